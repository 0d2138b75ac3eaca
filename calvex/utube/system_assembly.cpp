// The ground-field assembly: the grid pass, in which every row reads
// -(C/dt + sum G) T + sum G T(neighbour) = -C/dt T0 with the known
// temperatures of inactive neighbours on the right-hand side, and the
// transport pass, which adds the heat the fluid carries along the probe
// columns (upwind) with the inflow conditions of the water circuit.
#include "calvex/utube/system_assembly.h"

#include <algorithm>
#include <cstdlib>

#include "calvex/jobinput/fluid_properties.h"
#include "calvex/jobinput/refrigerant_properties.h"
#include "calvex/utube/cell_types.h"

namespace calvex {
namespace {

constexpr int kSurfaceCell = 8888;

struct Assembly {
    State& state;
    EWSCOM& e;
    UTubeArrays& a;
    std::span<const double> stofftab, fluesstab;
    std::span<const double> titer;  // the latest iterate (or the old level in a repeated pass)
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
            a.BVEK[static_cast<std::size_t>(n - 1)] -= theta * g * titer[c(ci, ck)];
        }
        // The explicit part (nothing while THETA is 1, the only weight in use).
        if (theta != 1.0)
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
                return vn * (rw * cw * sa + rho_c(titer[m]) * (sb - sa)) / sb;
            }
            surface = true;
            return v * (rho_c(titer[m]) + rho_c(t0)) / 2.0;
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
        // The pipe set in cement (type 28) and the water pipe of type 8
        // exchange with the first backfill column through their own slice.
        if ((t == 8 || t == 28) && i == nn + 1) couple(2, 2, hi, k, radial(hi), false);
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
        if ((t == 8 || t == 28) && i == hi) couple(3, 3, hi + 1, k, radial(hi), false);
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

    // --- Fluid transport of the probe columns (second pass) ---
    int p0 = 0;  // first slot of row n (1-based storage position)
    double& slot(int s) { return a.SA[static_cast<std::size_t>(p0 + s - 1)]; }
    void enter(int s, int entry, double g) {
        slot(s) += g;
        a.IA[static_cast<std::size_t>(p0 + s - 1)] = a.NACHBAR[nachbar_index(entry, n, cells)];
    }
    double& diagonal() { return a.SA[static_cast<std::size_t>(n - 1)]; }
    double& rhs() { return a.BVEK[static_cast<std::size_t>(n - 1)]; }
    double cw(double t) const { return STOFFE(state, 3, t, fluesstab); }
    double cv(double t, double p) const { return STOFFA(state, 5, t, p, stofftab, 1); }
    double saturation(double p) const {
        double r = 0.0;
        return TVAMO(state, p, stofftab, r);
    }
    // Vapour specific heat of cell (i, ck) at its pressure and its TALT
    // raised to at least its saturation temperature + 0.1 K.
    double cv_of(int ck) const {
        const double p = a.saeule(4, ck, i);
        return cv(std::max(saturation(p) + double(0.1f), a.TALT[c(i, ck)]), p);
    }
    double flow(int ck) const { return a.saeule(6, ck, i); }

    // The limit X of the air-conditioning heat Q taken at the head.
    double air_conditioning_limit(double& Q, int period) const {
        if (e.IMODUS != 0) return e.QSOND > 0.0 ? 0.0 : Q;
        const std::size_t at = static_cast<std::size_t>(e.nstress + period - 1);
        const int mo = at < a.JAHRMONAT.size() ? std::clamp(a.JAHRMONAT[at], 1, 12) : 1;
        const std::size_t m = static_cast<std::size_t>(mo - 1);
        const double L = e.KUEHLMON[m];
        if (e.QSOND == 0.0) return 0.0;
        if (e.QSOND > 0.0) {
            const double ak = e.AuslastungKaelte[m], aw = e.AuslastungWaerme[m];
            if (ak <= 2e-5 || aw <= 2e-5) return 0.0;
            Q *= std::min(1.0, ak / aw);
            e.QKLIMA = Q;
            if (Q <= L) return L > 0.0 ? Q : 0.0;
            return L;
        }
        if (L <= 0.0) return 0.0;
        return Q <= L ? Q : L;
    }

    void inflow_column(int period) {
        const double t0 = a.TALT[c(i, k)];
        const int last = e.kmai[static_cast<std::size_t>(i - 1)];
        if (k == e.ITURN) {
            const double tin = a.saeule(19, k, i);
            const double G = cw(tin) * flow(e.ITURN);
            if (e.IAUS > 0) {
                const int h = code(1, e.IAUS);
                if (h >= -2) rhs() -= G * tin;
                if (h == -3) enter(0, 1, G);
                if (h <= -3 && G > 0.0 && e.QMOTOR != 0.0 && e.kmab >= 1 &&
                    e.NSAEUL + 3 <= ima) {
                    double mean = 0.0;
                    for (int l = 1; l <= e.kmab; ++l) mean += a.TALT[c(e.NSAEUL + 3, l)];
                    mean /= e.kmab;
                    e.QKLIMA = mean;
                    if (t0 < mean) rhs() -= e.QMOTOR;
                }
                if (h == -4 && e.MKREIS > 0.0) {
                    const double tout = titer[c(e.IAUS, 1)];
                    double Q = std::max(0.0, (e.TKLIMAX - tout) * G);
                    e.QKLIMA = Q;
                    const double b0 = rhs() - tout * G;
                    rhs() = b0 - air_conditioning_limit(Q, period);
                }
            }
        } else if (k >= 2) {
            const double G = cw(t0) * flow(k - 1);
            const int above = type(i, k - 1);
            if (above > 0) {
                enter(0, 1, G);
            } else if (above < 0) {
                rhs() -= G * titer[c(i, k - 1)];
            }
        }
        if (k < last) {
            if (type(i, k + 1) != 0) diagonal() -= cw(t0) * flow(k);
        } else {
            diagonal() -= cw(t0) * flow(k);
        }
    }

    void rising_column() {
        const int last = e.kmai[static_cast<std::size_t>(i - 1)];
        if (k == 1 || type(i, k - 1) != 0) diagonal() += cw(a.TALT[c(i, k)]) * flow(k);
        if (k < last) {
            const double G = cw(a.TALT[c(i, k + 1)]) * flow(k + 1);
            const int below = type(i, k + 1);
            if (below > 0) {
                enter(4, 4, -G);
            } else if (below < 0) {
                rhs() += G * titer[c(i, k + 1)];
            }
        } else if (e.IEIN > 0 && code(1, e.IEIN) == -1) {
            enter(4, 4, -cw(a.TALT[c(e.IEIN, k)]) * flow(k));
        }
    }

    // A lateral coupling toward the neighbour on side `side` (+1 outer, -1 inner).
    void lateral(int side, double g) {
        const int j = i + side;
        if (j < 1 || j > ima) return;
        const int s = side > 0 ? 3 : 2, entry = side > 0 ? 3 : 2;
        const int z = type(j, k);
        if (z > 0) {
            enter(s, entry, g);
        } else if (z == BRIDGED_CELL) {
            const int m = side > 0 ? NACHBARAUS(i, k, a.ZELLTYP, ima)
                                   : NACHBARIN(i, k, a.ZELLTYP, ima);
            if (m <= 0) return;
            if (type(m, k) > 0) {
                enter(s, entry, g);
            } else if (type(m, k) < 0) {
                rhs() -= g * titer[c(m, k)];
            }
        } else if (z < 0) {
            rhs() -= g * titer[c(j, k)];
        }
    }

    void refrigerant_column() {
        const int last = e.kmai[static_cast<std::size_t>(i - 1)];
        const double t0 = a.TALT[c(i, k)];
        const double p = a.saeule(4, k, i);
        const double ts = saturation(p);
        const double tenth = double(0.1f);
        const double cA = cv(t0, p), cB = cv(std::max(ts + tenth, t0), p);
        const double cm = (cA + cB) / 2.0;
        const double f12 = a.saeule(12, k, i), f13 = a.saeule(13, k, i);
        const bool condensing = e.KREISTYP == 4 && e.IKM1 >= 1 && a.saeule(18, 1, e.IKM1) > 0.0;
        diagonal() += cm * f13;
        if (!condensing) {
            lateral(+1, cm * f12);
        } else if (i > e.IKM1) {
            lateral(-1, cm * f12);
        }
        // Upper face.
        const double F = a.saeule(18, k, i);
        if (k == 1) {
            const double f19 = a.saeule(19, k, i);
            const double G = F * (cv(std::max(ts + tenth, f19), p) + cA) / 2.0;
            if (F > 0.0) {
                rhs() -= G * f19;
            } else {
                diagonal() += G;
            }
        } else {
            const double G = F * ((F > 0.0 ? cB : cv_of(k - 1)) + cA) / 2.0;
            const int above = type(i, k - 1);
            if (F > 0.0 && above > 0) {
                enter(0, 1, G);
            } else if (F > 0.0 && above < 0) {
                rhs() -= G * titer[c(i, k - 1)];
            } else if (F <= 0.0 && above != 0) {
                diagonal() += G;
            }
        }
        // Lower face.
        const double Fd = a.saeule(21, k, i);
        if (k < last) {
            const double G = Fd * (cA + (Fd <= 0.0 ? cv_of(k + 1) : cB)) / 2.0;
            const int below = type(i, k + 1);
            if (Fd <= 0.0 && below > 0) {
                enter(4, 4, -G);
            } else if (Fd <= 0.0 && below < 0) {
                rhs() += G * titer[c(i, k + 1)];
            } else if (Fd > 0.0 && below != 0) {
                diagonal() -= G;
            }
        } else {
            const double G = Fd * (cA + cv(std::max(ts + tenth, a.saeule(22, k, i)), p)) / 2.0;
            if (G <= 0.0 && i == e.IKM1 && e.IKM2 >= 1) rhs() += G * a.saeule(22, k, e.IKM2);
            if (G > 0.0 && i == e.IKM2) diagonal() -= G;
        }
    }

    void transport(int period) {
        for (int col = 1; col <= std::min(e.NSAEUL, SAEULE_COLUMNS); ++col) {
            const int last = e.kmai[static_cast<std::size_t>(col - 1)];
            for (int ck = 1; ck <= std::min(last, kma); ++ck) {
                i = col;
                k = ck;
                n = (ck - 1) * ima + col;
                if (type(i, k) <= 0 || code(k, i) == 0) continue;
                p0 = a.IA[static_cast<std::size_t>(n - 1)];
                if (i == e.IEIN) {
                    inflow_column(period);
                } else if (i == e.IAUS) {
                    rising_column();
                } else if ((i == e.IKM1 || i == e.IKM2) && i < e.NSAEUL) {
                    refrigerant_column();
                }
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
                  std::span<const double> FLUESSTAB, int KPER, std::span<const double> TITER) {
    EWSCOM& e = state.ewscom;
    Assembly s{state,     e,    a,    STOFFTAB,         FLUESSTAB,
               TITER.empty() ? std::span<const double>(a.TITER) : TITER,
               a.ima,     a.kma, a.ima * a.kma};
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
    s.transport(KPER);
}

}  // namespace calvex
