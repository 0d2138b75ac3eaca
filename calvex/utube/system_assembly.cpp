// The grid pass of the ground-field assembly. Every row reads
// -(C/dt + sum G) T + sum G T(neighbour) = -C/dt T0; known temperatures of
// inactive neighbours go to the right-hand side.
#include "calvex/utube/system_assembly.h"

#include <algorithm>
#include <cstdlib>

#include "calvex/jobinput/fluid_properties.h"
#include "calvex/jobinput/refrigerant_properties.h"
#include "calvex/utube/cell_types.h"
#include "common/stop.h"

namespace calvex {
namespace {

constexpr int kSurfaceCell = 8888;

struct Assembly {
    State& state;
    EWSCOM& e;
    UTubeArrays& a;
    std::span<const double> stofftab, fluesstab;
    int ima, kma, cells;
    int i = 0, k = 0, n = 0;  // the current row

    std::size_t c(int ci, int ck) const { return a.cell(ci, ck); }
    int type(int ci, int ck) const { return a.ZELLTYP[c(ci, ck)]; }
    double radial(int ci) const { return a.LEITW[c(ci, k)]; }
    double vertical(int ci, int ck) const {
        return a.LEITW[static_cast<std::size_t>(cells) + c(ci, ck)];
    }
    double rpaar(int col) const {
        return a.LEITW[2 * static_cast<std::size_t>(cells) +
                       static_cast<std::size_t>(2 * (k - 1) + col - 1)];
    }
    int code(int ck, int col) const { return static_cast<int>(a.saeule(1, ck, col)); }

    // Couples row n through slot s (entry e of NACHBAR) to cell (ci, ck).
    void couple(int s, int entry, int ci, int ck, double g, bool vertical_face) {
        if (ci < 1 || ci > ima) return;
        const int z = type(ci, ck);
        const double theta = e.THETA;
        if (z > 0 || (z == BRIDGED_CELL && !vertical_face)) {
            const int pos = a.IA[static_cast<std::size_t>(n - 1)] + s;
            a.SA[static_cast<std::size_t>(n - 1)] -= theta * g;
            a.SA[static_cast<std::size_t>(pos - 1)] = theta * g;
            a.IA[static_cast<std::size_t>(pos - 1)] = a.NACHBAR[nachbar_index(entry, n, cells)];
        } else if (z < 0 && z != BRIDGED_CELL) {
            a.SA[static_cast<std::size_t>(n - 1)] -= theta * g;
            a.BVEK[static_cast<std::size_t>(n - 1)] -= theta * g * a.TITER[c(ci, ck)];
        }
        a.BVEK[static_cast<std::size_t>(n - 1)] -= (1.0 - theta) * g * a.TALT[c(ci, ck)];
    }

    double rho_c(double t) const {
        const std::size_t m = c(i, k);
        return t > a.TGEFR[static_cast<std::size_t>(k - 1)] ? a.CGW[m] * a.ROG[m]
                                                            : a.CGF[m] * a.ROF[m];
    }

    // The storage term C of the current cell; `surface` tells whether the
    // mean rule gave it (the only case with surface inflow).
    double storage(bool& surface) {
        surface = false;
        const std::size_t m = c(i, k);
        const double v = 2.0 * e.PI * a.R[m] * a.DR[m] * a.DZ[m];
        const double t0 = a.TALT[m];
        const int probe_cells = i <= e.NSAEUL ? e.kmai[static_cast<std::size_t>(i - 1)] : 0;
        if (i > e.NSAEUL || k > probe_cells) {
            if (std::abs(e.KREISTYP) == 25 && i == e.NSAEUL + 1) {
                if (code(k, i) > 0) return 0.0;
                const int lo = std::min(e.IAUS, e.IEIN), hi = std::max(e.IAUS, e.IEIN);
                const double rw = STOFFE(state, 2, t0, fluesstab);
                const double cw = STOFFE(state, 3, t0, fluesstab);
                const double ra_lo = a.RA[c(lo, k)], ra_hi = a.RA[c(hi, k)];
                const double sa = ra_lo * ra_lo + ra_hi * ra_hi;
                const double sb = a.RA[m] * a.RA[m];
                const double pa = a.RA[c(e.IAUS, k)] + a.saeule(2, k, e.IAUS);
                const double pe = a.RA[c(e.IEIN, k)] + a.saeule(2, k, e.IEIN);
                const double vn = std::max(1e-10, v - e.PI * a.DZ[m] * (pa * pa + pe * pe));
                return vn * (rw * cw * sa + rho_c(a.TITER[m]) * (sb - sa)) / sb;
            }
            surface = true;
            return v * (rho_c(a.TITER[m]) + rho_c(t0)) / 2.0;
        }
        const int f = code(k, i);
        if (f <= 0) return v * STOFFE(state, 2, t0, fluesstab) * STOFFE(state, 3, t0, fluesstab);
        if (f > 6 || f == 5) return 0.0;
        double p = a.saeule(4, k, i);
        double r = 0.0;
        const double ts = TVAMO(state, p, stofftab, r);
        const bool vapour = f >= 2 && f <= 4;
        double t = vapour ? std::max(ts + double(0.1f), t0) : std::min(ts - double(0.1f), t0);
        const int phase = vapour ? 1 : 0;
        const double rho = STOFFA(state, 3, t, p, stofftab, phase);
        return v * rho * STOFFA(state, 5, t, p, stofftab, phase);
    }

    void inner_side() {
        if (i < 2) return;
        const int t = std::abs(e.KREISTYP), nn = e.NSAEUL;
        const int lo = std::min(e.IAUS, e.IEIN), hi = std::max(e.IAUS, e.IEIN);
        const bool t78 = t == 7 || t == 8 || t == 28;
        if (t <= 4 || t == 6 || (t == 5 && i != e.IAUS && i != e.IEIN) ||
            (t78 && i != hi && i != nn + 1)) {
            couple(2, 2, i - 1, k, radial(i - 1), false);
        }
        if (t == 7 && i == nn + 1 && i != hi) couple(2, 2, i - 2, k, radial(i - 2), false);
        if ((t == 8 || t == 28) && i == nn + 1 && i != hi)
            couple(1, 5, i - 2, k, radial(i - 2), false);
        if (t == 7 && i == hi) couple(2, 2, hi - 1, k, radial(hi), false);
        if (t == 8 && i == nn + 1) couple(2, 2, hi, k, radial(hi), false);
        if (t == 25 && i == nn + 1) {
            couple(2, 2, nn, k, rpaar(hi), false);
            couple(1, 5, lo, k, rpaar(lo), false);
        } else if (t == 25 && i > nn + 1) {
            couple(2, 2, i - 1, k, radial(i - 1), false);
        }
        if (e.KREISTYP == 5 && i == e.IKM1 && e.IKM1 > 2)
            couple(1, 5, i - 2, k, radial(i - 2), false);
    }

    void outer_side() {
        if (i >= ima) return;
        const int t = std::abs(e.KREISTYP), nn = e.NSAEUL;
        const int lo = std::min(e.IAUS, e.IEIN), hi = std::max(e.IAUS, e.IEIN);
        const bool t78 = t == 7 || t == 8 || t == 28;
        const int f = (t > 6 && i == lo) ? i + 2 : i + 1;
        if (t < 5 || t == 6 || (e.KREISTYP == 5 && e.IKM1 != i + 2) || (t78 && i != hi)) {
            couple(3, 3, f, k, radial(i), false);
        }
        if (e.KREISTYP == 5 && e.IKM1 == i + 2) couple(3, 3, i + 2, k, radial(i), false);
        if (t == 7 && i == lo) couple(1, 5, hi, k, radial(hi), false);
        if (t == 8 && i == hi) couple(3, 3, hi + 1, k, radial(hi), false);
        if (t == 25) {
            if (i > nn) {
                couple(3, 3, i + 1, k, radial(i), false);
            } else if (i == lo) {
                couple(3, 3, nn + 1, k, rpaar(lo), false);
            } else if (i == hi) {
                couple(3, 3, nn + 1, k, rpaar(hi), false);
            }
        }
    }

    void vertical_sides() {
        if (k > 1) couple(0, 1, i, k - 1, std::max(0.0, vertical(i, k - 1)), true);
        if (k < kma) couple(4, 4, i, k + 1, std::max(0.0, vertical(i, k)), true);
    }
};

}  // namespace

void SYSTEMAUFBAU(State& state, UTubeArrays& a, double dt, std::span<const double> STOFFTAB,
                  std::span<const double> FLUESSTAB) {
    EWSCOM& e = state.ewscom;
    Assembly s{state, e, a, STOFFTAB, FLUESSTAB, a.ima, a.kma, a.ima * a.kma};
    std::fill(a.SA.begin(), a.SA.end(), 0.0);
    std::fill(a.IA.begin(), a.IA.end(), 0);
    std::fill(a.BVEK.begin(), a.BVEK.begin() + s.cells, 0.0);
    std::fill(a.XVEK.begin(), a.XVEK.begin() + s.cells, 0.0);
    a.IA[0] = s.cells + 2;
    e.QKLIMA = 0.0;
    for (int k = 1; k <= s.kma; ++k) {
        for (int i = 1; i <= s.ima; ++i) {
            const int n = (k - 1) * s.ima + i;
            const std::size_t m = a.cell(i, k);
            s.i = i;
            s.k = k;
            s.n = n;
            a.XVEK[m] = a.TALT[m];
            if (a.ZELLTYP[m] >= 1) {
                bool surface = false;
                const double cap = s.storage(surface) / dt;
                a.SA[m] = -cap;
                a.BVEK[m] = -cap * a.TALT[m];
                if (surface && k == 1 && a.ZELLTYP[m] == kSurfaceCell) {
                    a.BVEK[m] -= 10.0 * 2.0 * e.PI * a.R[m] * a.DR[m];
                }
                s.inner_side();
                s.outer_side();
                s.vertical_sides();
            }
            a.IA[m + 1] = a.IA[m] + 5;
        }
    }
    for (int col = 1; col <= std::min(e.NSAEUL, SAEULE_COLUMNS); ++col) {
        if (a.saeule(1, 1, col) != 0.0) {
            common::stop_run(common::EXIT_ERROR,
                             "The fluid transport of the probe columns is not available yet");
        }
    }
}

}  // namespace calvex
