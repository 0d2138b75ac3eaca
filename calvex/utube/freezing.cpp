// Surface cells and the freezing state at the end of a time step.
#include "calvex/utube/freezing.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "calvex/utube/cell_types.h"
#include "common/constants.h"
#include "common/simd.h"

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

double freezing_capacity(const EWSCOM& e, const UTubeArrays& a, std::size_t n, int i, double T) {
    const std::vector<unsigned char>& plain = a.couplings.plain;
    const std::size_t column = static_cast<std::size_t>(i);
    const bool probe_links = column < plain.size() && plain[column] == 0;
    if (probe_links && n < a.storage_capacity.size() && a.storage_capacity[n] > 0.0)
        return a.storage_capacity[n];
    const double tf = a.TGEFR[n / static_cast<std::size_t>(e.ima)];
    const double thawed = a.CGW[n] * a.ROG[n], frozen = a.CGF[n] * a.ROF[n];
    const double v = 2.0 * e.PI * a.R[n] * a.DR[n] * a.DZ[n];
    return v * ((T > tf ? thawed : frozen) + (a.TALT[n] > tf ? thawed : frozen)) / 2.0;
}

bool surface_cells(EWSCOM& e, UTubeArrays& a, double DT, double& ENERGSUM) {
    e.QOBERFL = 0.0;
    e.AOBERFL = 0.0;
    if (e.NSAEUL >= e.ima || e.kma < 2) return false;
    bool wrote = false;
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
            // With its sign: the ground below may give heat to the surface.
            const double dT = a.TEMP[top] - a.TEMP[below];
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
            wrote = true;
        }
    }
    return wrote;
}

namespace {

using namespace common::simd;  // the vector types and their helpers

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

// The inflow terms of the four neighbours from `neighbour` on through their
// faces g, in the lanes where they are cells (type not 0), +0 elsewhere. A
// function of its own, always inlined: a lambda would be called apart in an
// unoptimised build, across the boundary of the wide target.
[[gnu::always_inline]] inline Quad inflow_term(const Inflow& f, std::size_t neighbour,
                                               const double* g, const Quad& freezing) {
    const QuadBits there = widen(load_ints4(f.Z + neighbour) != QuadInts{0, 0, 0, 0});
    const Quad zero = {0.0, 0.0, 0.0, 0.0};
    return there ? (load4(f.TITER + neighbour) - freezing) * load4(g) : zero;
}

// The inflows of the cells i = from .. to of layer k into Q, four at a time
// where no radial neighbour is bridged: each lane the arithmetic of
// Inflow::of (a term it leaves out adds +0, which changes no sum that
// starts from +0).
[[gnu::always_inline]] inline void inflows_with(const Inflow& f, int k, int from, int to, double tf,
                                                double* Q) {
    const std::size_t layer = static_cast<std::size_t>(k - 1) * f.w;
    const Quad zero = {0.0, 0.0, 0.0, 0.0};
    const Quad freezing = broadcast4(tf);
    const Quad step = broadcast4(f.DT);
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
        Quad q = zero;
        q += inflow_term(f, n - 1, f.radial + n - 1, freezing);
        q += inflow_term(f, n + 1, f.radial + n, freezing);
        if (k > 1) q += inflow_term(f, n - f.w, f.vertical + n - f.w, freezing);
        if (k < f.kma) q += inflow_term(f, n + f.w, f.vertical + n, freezing);
        q *= step;
        store4(Q + n, q);
    }
    for (; i <= to; ++i) {
        const std::size_t n = layer + static_cast<std::size_t>(i - 1);
        Q[n] = f.of(i, k, n, tf);
    }
}

COMMON_SIMD_KERNEL(void, inflows,
                   (const Inflow& f, int k, int from, int to, double tf, double* Q),
                   (f, k, from, to, tf, Q), inflows_with(f, k, from, to, tf, Q))

}  // namespace

namespace {

// Whether the sweep can change nothing in a cell but its inflow: it is no
// cell in phase change, and a ground cell without latent heat drawn (+0)
// above the freezing point tf at the end of this step and the last. Such a
// cell neither starts to freeze nor settles to another account, whatever its
// inflow.
bool cell_stays(int code, double T, double before, double H, double tf) {
    const bool ground = code > 0 && code != SURFACE_FREE;
    const bool warm = std::bit_cast<std::uint64_t>(H) == 0 && T > tf && before > tf;
    return !(code == FREEZING || code == THAWING || (ground && !warm));
}

// The layers whose cells i = from .. ima all stay are passed over: the first
// layer from k on with a cell that does not, kma + 1 when there is none.
// Four cells at a time (the last four of a layer taken again where its
// cells are not a multiple of four), each lane the test of cell_stays; a
// layer's lanes tested together by the target's `lanes`.
[[gnu::always_inline]] inline int next_layer_with(const UTubeArrays& a, int k, int kma, int ima,
                                                  int from, LaneBits lanes) {
    const std::size_t w = static_cast<std::size_t>(ima);
    const int count = ima - from + 1;
    const std::vector<double>& last = last_step_temperature(a);
    if (count < 4) {
        for (; k <= kma; ++k) {
            const double tf = a.TGEFR[static_cast<std::size_t>(k - 1)];
            const std::size_t layer = static_cast<std::size_t>(k - 1) * w;
            bool stays = true;
            for (int i = from; i <= ima; ++i) {
                const std::size_t n = layer + static_cast<std::size_t>(i - 1);
                stays = stays && cell_stays(a.ZELLTYP[n], a.TEMP[n], last[n], a.EISDAT[n], tf);
            }
            if (!stays) return k;
        }
        return kma + 1;
    }
    const QuadInts freezing = {FREEZING, FREEZING, FREEZING, FREEZING};
    const QuadInts thawing = {THAWING, THAWING, THAWING, THAWING};
    const QuadInts free_surface = {SURFACE_FREE, SURFACE_FREE, SURFACE_FREE, SURFACE_FREE};
    const QuadInts none = {0, 0, 0, 0};
    for (; k <= kma; ++k) {
        const Quad tf = broadcast4(a.TGEFR[static_cast<std::size_t>(k - 1)]);
        const std::size_t first =
            static_cast<std::size_t>(k - 1) * w + static_cast<std::size_t>(from - 1);
        const int* const Z = a.ZELLTYP.data() + first;
        const double* const T = a.TEMP.data() + first;
        const double* const before = last.data() + first;
        const double* const H = a.EISDAT.data() + first;
        // The cells in phase change, and the ground cells that are not warm
        // (tested only where a lane of the four is not warm).
        QuadInts phase = none;
        QuadBits needs = {0, 0, 0, 0};
        for (int c = 0; c < count; c += 4) {
            if (c + 4 > count) c = count - 4;
            const QuadInts z = load_ints4(Z + c);
            phase |= (z == freezing) | (z == thawing);
            const QuadBits warm = (common::simd::load_bits4(H + c) == QuadBits{0, 0, 0, 0}) &
                                  (load4(T + c) > tf) & (load4(before + c) > tf);
            if (lanes(warm) != 0xF) needs |= widen((z > none) & (z != free_surface)) & ~warm;
        }
        if ((lanes(needs) | lanes(widen(phase))) != 0) return k;
    }
    return kma + 1;
}

COMMON_SIMD_KERNEL(int, next_layer, (const UTubeArrays& a, int k, int kma, int ima, int from),
                   (a, k, kma, ima, from), next_layer_with(a, k, kma, ima, from, lanes))

}  // namespace

bool freezing_state(EWSCOM& e, UTubeArrays& a, double DT, bool every_inflow,
                    std::span<double> before) {
    const int ima = e.ima, kma = e.kma;
    const std::size_t cells = static_cast<std::size_t>(ima) * static_cast<std::size_t>(kma);
    const std::size_t w = static_cast<std::size_t>(ima);
    int* const Z = a.ZELLTYP.data();
    double* const TEMP = a.TEMP.data();
    double* const H0 = a.EISDAT.data();
    double* const Q = a.EISDAT.data() + cells;
    const Inflow inflow{e, a, Z, a.TITER.data(), a.LEITW.data(), a.LEITW.data() + cells, ima, kma, w, DT};
    bool changed = false;  // a cell's temperature or latent heat
    const int from = std::max(e.NSAEUL + 1, 1);
    for (int k = 1; k <= kma; ++k) {
        if (!every_inflow) {
            // The layers whose cells all stay are passed over (a sweep
            // changes the cells of its own layer only).
            k = next_layer(a, k, kma, ima, from);
            if (k > kma) break;
        }
        const double tf = a.TGEFR[static_cast<std::size_t>(k - 1)];
        const std::size_t layer = static_cast<std::size_t>(k - 1) * w;
        // The inflows first (no cell's type that the sweep changes decides
        // one), those of the cells with both radial neighbours side by side.
        const int first = from;
        if (first <= ima) {
            Q[layer + static_cast<std::size_t>(first - 1)] =
                inflow.of(first, k, layer + static_cast<std::size_t>(first - 1), tf);
            if (ima > first)
                Q[layer + static_cast<std::size_t>(ima - 1)] =
                    inflow.of(ima, k, layer + static_cast<std::size_t>(ima - 1), tf);
            if (ima - 1 >= first + 1) inflows(inflow, k, first + 1, ima - 1, tf, Q);
        }
        for (int i = ima; i >= e.NSAEUL + 1; --i) {
            const std::size_t n = layer + static_cast<std::size_t>(i - 1);
            int& code = Z[n];
            if ((code <= 0 && code != FREEZING && code != THAWING) || code == SURFACE_FREE) {
                Q[n] = 0.0;
                continue;
            }
            const double q = Q[n];
            const double H = H0[n];
            const double T = TEMP[n];
            if (code == FREEZING || code == THAWING) {
                // Held at the freezing point (as a restart file may hold it):
                // the inflow goes to the account until the cell is frozen or
                // thawed, what is left over to its sensible heat.
                const double L = latent_heat(e, a, n);
                const double account = H + q;
                double Hn = account;
                if (account <= -L) Hn = -L, code = FROZEN;
                if (account >= 0.0) Hn = 0.0, code = THAWED;
                const double C = freezing_capacity(e, a, n, i, T);
                if (Hn != account && C > 0.0) TEMP[n] = T + (account - Hn) / C;
                if (code == FREEZING || code == THAWING) TEMP[n] = tf;
                H0[n] = Hn;
                changed = true;
                continue;
            }
            // A cell the solve took below the freezing point with latent heat
            // left gives that heat first, one above it with ice left takes
            // it first: the phase change holds the heat that moved the cell
            // past the freezing point, the cell stays at it until its latent
            // heat is spent, and what is left over stays sensible heat.
            if (T >= tf && H == 0.0) continue;  // thawed
            const double L = latent_heat(e, a, n);
            if (T <= tf && H == -L) continue;  // frozen
            const double C = freezing_capacity(e, a, n, i, T);
            if (C <= 0.0) continue;
            const double E = H + C * (T - tf);
            const double Hn = std::clamp(E, -L, 0.0);
            TEMP[n] = Hn == E ? tf : T + (H - Hn) / C;
            H0[n] = Hn;
            changed = true;
        }
    }
    if (!changed) return false;
    if (!before.empty())
        std::copy_n(a.TITER.begin(), std::min(before.size(), a.TITER.size()), before.begin());
    for (int k = 1; k <= kma; ++k) {
        const std::size_t layer = static_cast<std::size_t>(k - 1) * w;
        for (int i = e.NSAEUL + 1; i <= ima; ++i) {
            const std::size_t n = layer + static_cast<std::size_t>(i - 1);
            a.TITER[n] = a.TEMP[n];
        }
    }
    return true;
}

}  // namespace calvex
