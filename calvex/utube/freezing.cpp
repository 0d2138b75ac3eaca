// Surface cells and the freezing state at the end of a time step.
#include "calvex/utube/freezing.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "calvex/utube/cell_types.h"
#include "common/constants.h"

namespace calvex {
using common::JOULE_PER_MWH;

namespace {

const double kTenth = double(0.1f);
const double kLatentPerEnergyUnit = double(0.18611111f);  // 670e6 / 3.6e9

bool ground_below(int code) { return code > 0 || code == FREEZING || code == THAWING; }

// The heat (in units of 3.6e9 J) that the held surface cell (i, 1) passed
// sideways in the step to its active neighbours of layer 1, as the system of
// the step took it: conductance times the held temperature less the new one.
double sideways(const UTubeArrays& a, int i, int ima, double DT) {
    double q = 0.0;
    const double held = a.TEMP[a.cell(i, 1)];
    for (int j : {i - 1, i + 1}) {
        if (j < 1 || j > ima || a.ZELLTYP[a.cell(j, 1)] <= 0) continue;
        const double g = a.LEITW[a.cell(std::min(i, j), 1)];
        q += g * (held - a.TEMP[a.cell(j, 1)]) * DT;
    }
    return q / JOULE_PER_MWH;
}

}  // namespace

double latent_heat(const EWSCOM& e, const UTubeArrays& a, std::size_t n) {
    return e.PI * 670e6 * a.POR[n] * a.R[n] * a.DR[n] * a.DZ[n];
}

void surface_cells(EWSCOM& e, UTubeArrays& a, double DT, double& ENERGSUM) {
    e.QOBERFL = 0.0;
    e.AOBERFL = 0.0;
    if (e.NSAEUL >= e.ima || e.kma < 2) return;
    const double tf = a.TGEFR[1];
    for (int i = e.NSAEUL + 1; i <= e.ima; ++i) {
        const std::size_t top = a.cell(i, 1), below = a.cell(i, 2);
        if (a.ZELLTYP[top] == SURFACE_HELD && DT > 0.0) {
            // A held cell also feeds its active neighbours of the top layer
            // (the top cell of the borehole): every face counts in the sums.
            const double Q = sideways(a, i, e.ima, DT);
            ENERGSUM += Q;
            e.QOBERFL += Q * JOULE_PER_MWH / DT;
        }
        if (!ground_below(a.ZELLTYP[below])) continue;
        if (a.ZELLTYP[top] == SURFACE_HELD) {
            const double dT = std::max(0.0, a.TEMP[top] - a.TEMP[below]);
            const double l2 = a.TALT[below] >= tf - kTenth ? a.WLG[below] : a.WLF[below];
            const double l1 = a.WLG[top];
            const double K = 2.0 * l2 * l1 / (l2 * a.DZ[top] + l1 * a.DZ[below]);
            double Q = dT * a.R[below] * a.DR[below] * K * DT * 2.0 * e.PI / JOULE_PER_MWH;
            const double latent =
                a.POR[below] * kLatentPerEnergyUnit * a.R[below] * a.DR[below] * a.DZ[below] * e.PI;
            if (a.TEMP[below] < tf - e.GENAU && a.TALT[below] > tf) Q += latent;
            if (a.TEMP[below] > tf && a.TALT[below] < tf - e.GENAU) Q -= latent;
            ENERGSUM += Q;
            const double area = a.R[below] * a.DR[below] * 2.0 * e.PI;
            e.AOBERFL += area;
            e.QOBERFL += Q * JOULE_PER_MWH / DT;
            if (Q * JOULE_PER_MWH / DT / area > 100.0) a.ZELLTYP[top] = SURFACE_FREE;
        } else if (a.ZELLTYP[top] == SURFACE_FREE && a.TEMP0[top] <= a.TEMP[top]) {
            a.TEMP[top] = a.TEMP0[top];
            a.ZELLTYP[top] = SURFACE_HELD;
        }
    }
}

namespace {

using Quad = double __attribute__((vector_size(32)));
using QuadBits = long long __attribute__((vector_size(32)));

// The heat inflow of the step into ground cell n = (i, k) from its
// neighbours (LEITW as conductances), a bridged neighbour stepped over.
struct Inflow {
    const EWSCOM& e;
    const UTubeArrays& a;
    const int* Z;
    const double* TITER;
    const double* radial;
    const double* vertical;
    int ima, kma;
    std::size_t w;
    double DT;

    double of(int i, int k, std::size_t n, double tf) const {
        const std::size_t layer = n - static_cast<std::size_t>(i - 1);
        double q = 0.0;
        if (i > 1) {
            int in = i - 1;
            if (Z[n - 1] == BRIDGED_CELL) {
                const int m = NACHBARIN(i, k, a.ZELLTYP, ima);
                in = m > 0 && m < i - 1 ? m : 0;
            }
            if (in > 0) {
                const std::size_t c = layer + static_cast<std::size_t>(in - 1);
                if (Z[c] != 0) q += (TITER[c] - tf) * radial[c];
            }
        }
        if (i < ima) {
            int out = i + 1;
            if (Z[n + 1] == BRIDGED_CELL) {
                const int m = NACHBARAUS(i, k, a.ZELLTYP, ima);
                out = m > i + 1 ? m : 0;
            }
            if (out > 0) {
                const std::size_t c = layer + static_cast<std::size_t>(out - 1);
                if (Z[c] != 0) q += (TITER[c] - tf) * radial[c - 1];
            }
        }
        if (k > 1 && Z[n - w] != 0) q += (TITER[n - w] - tf) * vertical[n - w];
        if (k < kma && Z[n + w] != 0) q += (TITER[n + w] - tf) * vertical[n];
        return q * DT;
    }
};

// The inflows of the cells i = from .. to of layer k into Q, four at a time
// where no radial neighbour is bridged: each lane the arithmetic of
// Inflow::of (a term it leaves out adds +0, which changes no sum that
// starts from +0).
[[gnu::always_inline]] inline void inflows_with(const Inflow& f, int k, int from, int to, double tf,
                                                double* Q) {
    const std::size_t layer = static_cast<std::size_t>(k - 1) * f.w;
    const Quad zero = {0.0, 0.0, 0.0, 0.0};
    const Quad freezing = {tf, tf, tf, tf};
    const Quad step = {f.DT, f.DT, f.DT, f.DT};
    const auto load = [](Quad& q, const double* p) { std::memcpy(&q, p, sizeof q); };
    // Lanes of the cells c .. c + 3 that are cells at all (type not 0).
    using Int4 = int __attribute__((vector_size(16)));
    const auto present = [&](QuadBits& m, std::size_t c) {
        Int4 z;
        std::memcpy(&z, f.Z + c, sizeof z);
        const Int4 nonzero = z != Int4{0, 0, 0, 0};
        m = __builtin_convertvector(nonzero, QuadBits);
    };
    QuadBits there = {0, 0, 0, 0};
    int i = from;
    for (; i + 3 <= to; i += 4) {
        const std::size_t n = layer + static_cast<std::size_t>(i - 1);
        bool bridged = false;
        for (std::size_t l = 0; l < 4; ++l)
            bridged = bridged || f.Z[n + l - 1] == BRIDGED_CELL || f.Z[n + l + 1] == BRIDGED_CELL;
        if (bridged) {
            for (int l = 0; l < 4; ++l)
                Q[n + static_cast<std::size_t>(l)] = f.of(i + l, k, n + static_cast<std::size_t>(l), tf);
            continue;
        }
        Quad q = zero, t, g;
        load(t, f.TITER + n - 1);
        load(g, f.radial + n - 1);
        present(there, n - 1);
        q += there ? (t - freezing) * g : zero;
        load(t, f.TITER + n + 1);
        load(g, f.radial + n);
        present(there, n + 1);
        q += there ? (t - freezing) * g : zero;
        if (k > 1) {
            load(t, f.TITER + n - f.w);
            load(g, f.vertical + n - f.w);
            present(there, n - f.w);
            q += there ? (t - freezing) * g : zero;
        }
        if (k < f.kma) {
            load(t, f.TITER + n + f.w);
            load(g, f.vertical + n);
            present(there, n + f.w);
            q += there ? (t - freezing) * g : zero;
        }
        q *= step;
        std::memcpy(Q + n, &q, sizeof q);
    }
    for (; i <= to; ++i) {
        const std::size_t n = layer + static_cast<std::size_t>(i - 1);
        Q[n] = f.of(i, k, n, tf);
    }
}

__attribute__((target("avx2"))) void inflows_wide(const Inflow& f, int k, int from, int to,
                                                  double tf, double* Q) {
    inflows_with(f, k, from, to, tf, Q);
}
void inflows_narrow(const Inflow& f, int k, int from, int to, double tf, double* Q) {
    inflows_with(f, k, from, to, tf, Q);
}

}  // namespace

namespace {

// Whether the sweep can change nothing in a layer but the inflows: no cell
// in phase change, and every ground cell without latent heat drawn (+0) and
// above the freezing point tf at the end of this step and the last. Such a
// cell neither starts to freeze nor settles to another account, whatever its
// inflow. The `count` cells from Z, T, before (TLETZT) and H (EISDAT) on, four
// at a time.
[[gnu::always_inline]] inline bool layer_stays_with(const int* Z, const double* T,
                                                    const double* before, const double* H,
                                                    int count, double tf) {
    using Int4 = int __attribute__((vector_size(16)));
    const Quad freezing = {tf, tf, tf, tf};
    QuadBits needs = {0, 0, 0, 0};
    int c = 0;
    for (; c + 4 <= count; c += 4) {
        Int4 z;
        Quad t, b;
        QuadBits h;
        std::memcpy(&z, Z + c, sizeof z);
        std::memcpy(&t, T + c, sizeof t);
        std::memcpy(&b, before + c, sizeof b);
        std::memcpy(&h, H + c, sizeof h);
        const Int4 phase = (z == FREEZING) | (z == THAWING);
        const Int4 ground = (z > 0) & (z != SURFACE_FREE);
        const QuadBits warm = (h == 0) & (t > freezing) & (b > freezing);
        needs |= __builtin_convertvector(phase, QuadBits) |
                 (__builtin_convertvector(ground, QuadBits) & ~warm);
    }
    bool stays = (needs[0] | needs[1] | needs[2] | needs[3]) == 0;
    for (; c < count; ++c) {
        const int code = Z[c];
        const bool ground = code > 0 && code != SURFACE_FREE;
        const bool warm = std::bit_cast<std::uint64_t>(H[c]) == 0 && T[c] > tf && before[c] > tf;
        stays = stays && !(code == FREEZING || code == THAWING || (ground && !warm));
    }
    return stays;
}

__attribute__((target("avx2"))) bool layer_stays_wide(const int* Z, const double* T,
                                                      const double* before, const double* H,
                                                      int count, double tf) {
    return layer_stays_with(Z, T, before, H, count, tf);
}
bool layer_stays_narrow(const int* Z, const double* T, const double* before, const double* H,
                        int count, double tf) {
    return layer_stays_with(Z, T, before, H, count, tf);
}

}  // namespace

void freezing_state(EWSCOM& e, UTubeArrays& a, double DT, bool every_inflow) {
    const int ima = e.ima, kma = e.kma;
    const std::size_t cells = static_cast<std::size_t>(ima) * static_cast<std::size_t>(kma);
    const std::size_t w = static_cast<std::size_t>(ima);
    int* const Z = a.ZELLTYP.data();
    const double* const TEMP = a.TEMP.data();
    const double* const TLETZT = a.TLETZT.data();
    double* const H0 = a.EISDAT.data();
    double* const Q = a.EISDAT.data() + cells;
    const Inflow inflow{e, a, Z, a.TITER.data(), a.LEITW.data(), a.LEITW.data() + cells, ima, kma, w, DT};
    static const bool wide = __builtin_cpu_supports("avx2");
    bool held = false;  // a cell in phase change, to be held at the freezing point
    for (int k = 1; k <= kma; ++k) {
        const double tf = a.TGEFR[static_cast<std::size_t>(k - 1)];
        const std::size_t layer = static_cast<std::size_t>(k - 1) * w;
        if (!every_inflow) {
            const int from = std::max(e.NSAEUL + 1, 1);
            const std::size_t c = layer + static_cast<std::size_t>(from - 1);
            const auto stays = wide ? layer_stays_wide : layer_stays_narrow;
            if (stays(Z + c, TEMP + c, TLETZT + c, H0 + c, ima - from + 1, tf)) continue;
        }
        // The inflows first (no cell's type that the sweep changes decides
        // one), those of the cells with both radial neighbours side by side.
        const int first = std::max(e.NSAEUL + 1, 1);
        if (first <= ima) {
            Q[layer + static_cast<std::size_t>(first - 1)] =
                inflow.of(first, k, layer + static_cast<std::size_t>(first - 1), tf);
            if (ima > first)
                Q[layer + static_cast<std::size_t>(ima - 1)] =
                    inflow.of(ima, k, layer + static_cast<std::size_t>(ima - 1), tf);
            if (ima - 1 >= first + 1) {
                if (wide) {
                    inflows_wide(inflow, k, first + 1, ima - 1, tf, Q);
                } else {
                    inflows_narrow(inflow, k, first + 1, ima - 1, tf, Q);
                }
            }
        }
        int front = 0;
        for (int i = ima; i >= e.NSAEUL + 1; --i) {
            const std::size_t n = layer + static_cast<std::size_t>(i - 1);
            int& code = Z[n];
            if ((code <= 0 && code != FREEZING && code != THAWING) || code == SURFACE_FREE) {
                Q[n] = 0.0;
                continue;
            }
            const double q = Q[n];

            double H = H0[n];
            const double T = TEMP[n];
            // The latent heat and its margin, formed where a test needs them.
            double L = 0.0, margin = 0.0;
            bool formed = false;
            const auto latent = [&] {
                if (formed) return;
                L = latent_heat(e, a, n);
                margin = kTenth * L;
                formed = true;
            };
            auto settle = [&] {
                if (code == FREEZING) code = FROZEN;
                if (code == THAWING) code = THAWED;
            };
            if (T <= tf && (latent(), H + q <= -L)) {
                H = -L;
                settle();
            } else if (T >= tf && H + q >= 0.0) {
                H = 0.0;
                settle();
            }
            if (front == 0 || (i + 1 == front && i < ima)) {
                const double hf =
                    front == 0 ? 0.0 : H0[layer + static_cast<std::size_t>(front - 1)];
                const double before = TLETZT[n];
                if (T <= tf && before >= tf && q < 0.0 && (latent(), H > -L + margin) &&
                    (front == 0 || hf > -L + margin)) {
                    code = FREEZING;
                    front = i;
                } else if (T >= tf && before <= tf && q > 0.0 && (latent(), H < -margin) &&
                           (front == 0 || hf < -margin)) {
                    code = THAWING;
                    front = i;
                }
            }
            if (code == FREEZING || code == THAWING) {
                H += q;
                latent();
                if (H < -L - margin) code = FROZEN;
                if (H > margin) code = THAWED;
            }
            H0[n] = H;
            held = held || code == FREEZING || code == THAWING;
        }
    }
    if (!held) return;
    for (int k = 1; k <= kma; ++k) {
        const double tf = a.TGEFR[static_cast<std::size_t>(k - 1)];
        const std::size_t layer = static_cast<std::size_t>(k - 1) * w;
        for (int i = e.NSAEUL + 1; i <= ima; ++i) {
            const std::size_t n = layer + static_cast<std::size_t>(i - 1);
            if (Z[n] == FREEZING || Z[n] == THAWING) a.TEMP[n] = a.TITER[n] = tf;
        }
    }
}

}  // namespace calvex
