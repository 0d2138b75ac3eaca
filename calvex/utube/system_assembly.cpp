// The ground-field assembly: the grid pass, in which every row reads
// -(C/dt + sum G) T + sum G T(neighbour) = -C/dt T0 with the known
// temperatures of inactive neighbours on the right-hand side, and the
// transport pass, which adds the heat the fluid carries along the probe
// columns (upwind) with the inflow conditions of the water circuit.
#include "calvex/utube/system_assembly.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <immintrin.h>

#include "calvex/jobinput/fluid_properties.h"
#include "calvex/jobinput/refrigerant_properties.h"
#include "calvex/utube/cell_types.h"
#include "calvex/utube/field_update.h"
#include "common/stop.h"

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
    // The full-grid storage the rows go into.
    double* SA;
    int* IA;
    double* B;
    PropertyMemo* memo = nullptr;  // the liquid properties kept for the step, if any
    double dt = 0.0;          // the step length, s
    int i = 0, k = 0, n = 0;  // the current row

    std::size_t c(int ci, int ck) const { return a.cell(ci, ck); }
    int type(int ci, int ck) const { return a.ZELLTYP[c(ci, ck)]; }
    int code(int ck, int col) const { return static_cast<int>(a.saeule(1, ck, col)); }

    // STOFFE(js, t) of the liquid, from the memo of the step when it has it.
    double liquid(int js, double t) const {
        if (memo == nullptr || memo->entries.empty() || !(t >= -200.0 && t <= 1e10))
            return STOFFE(state, js, t, fluesstab);
        const std::uint64_t bits = std::bit_cast<std::uint64_t>(t);
        const std::size_t at =
            static_cast<std::size_t>((bits ^ (bits >> 29) ^ (static_cast<std::uint64_t>(js) << 7)) *
                                     0x9E3779B97F4A7C15ull >> 40) &
            (memo->entries.size() - 1);
        PropertyMemo::Entry& x = memo->entries[at];
        if (x.step == memo->step && x.T == bits && x.js == js && x.table == fluesstab.data())
            return x.value;
        const double value = STOFFE(state, js, t, fluesstab);
        x = PropertyMemo::Entry{bits, js, memo->step, fluesstab.data(), value};
        return value;
    }

    // STOFFE(js, TALT(m)) of the liquid for js 2 or 3, kept per cell for the step.
    double liquid_old(int js, std::size_t m) const {
        const double t = a.TALT[m];
        return keeps_cell(t) ? kept_liquid(js, m, t) : liquid(js, t);
    }
    // Whether the properties at a cell's old temperature t are kept per cell
    // (a memo sized for the grid, t inside the tables' reach).
    bool keeps_cell(double t) const {
        return memo != nullptr && memo->cells.size() >= 2 * static_cast<std::size_t>(cells) &&
               t >= -200.0 && t <= 1e10;
    }
    double kept_liquid(int js, std::size_t m, double t) const {
        const std::uint64_t bits = std::bit_cast<std::uint64_t>(t);
        PropertyMemo::Entry& x = memo->cells[2 * m + static_cast<std::size_t>(js - 2)];
        if (x.step == memo->step && x.T == bits && x.table == fluesstab.data()) return x.value;
        const double value = STOFFE(state, js, t, fluesstab);
        x = PropertyMemo::Entry{bits, js, memo->step, fluesstab.data(), value};
        return value;
    }
    // v times the density and the specific heat of the liquid at TALT(m), in
    // this order, the properties as liquid_old gives them.
    double liquid_storage(double v, std::size_t m) const {
        const double t = a.TALT[m];
        if (!keeps_cell(t)) return v * liquid(2, t) * liquid(3, t);
        return v * kept_liquid(2, m, t) * kept_liquid(3, m, t);
    }
    double cw_old(std::size_t m) const { return liquid_old(3, m); }
    // The specific heat with which the water circuit carries heat in the
    // step: one value for every cell of the loop (so that the transport
    // neither makes nor loses heat between cells), the per-cell value where
    // the step gave none.
    double cw_loop(std::size_t m) const { return e.CWKREIS > 0.0 ? e.CWKREIS : cw_old(m); }
    double cw_loop_in(double t) const { return e.CWKREIS > 0.0 ? e.CWKREIS : cw(t); }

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
                const double rw = liquid_old(2, m);
                const double cw = liquid_old(3, m);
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
        if (f <= 0) return liquid_storage(v, m);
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

    // The grid pass of row n, whose five slots start at position `slots`
    // (from 0): storage, the radial couplings of its column's recipe, then
    // the vertical ones (the upper face first). An active neighbour (or a
    // bridged one sideways) takes the slot, a known one puts its temperature
    // on the right-hand side.
    void grid_row(std::size_t slots) {
        const std::size_t m = c(i, k);
        bool surface = false;
        const double C = storage(surface);
        const double cap = C / dt;
        // Kept for the heat books of the borehole (the step's storage terms).
        if (m < a.storage_capacity.size()) a.storage_capacity[m] = C;
        double diagonal = -cap;
        double rhs = -cap * a.TALT[m];
        if (surface && k == 1 && a.ZELLTYP[m] == kSurfaceCell) {
            rhs -= 10.0 * 2.0 * e.PI * a.R[m] * a.DR[m];
        }
        const int* const Z = a.ZELLTYP.data();
        const int* const NB = a.NACHBAR.data();
        const double* const L = a.LEITW.data();
        const double* const T = titer.data();
        const double* const T0 = a.TALT.data();
        const double theta = e.THETA;
        const std::size_t cells_z = static_cast<std::size_t>(cells);
        const auto link = [&](int s, int entry, std::size_t nb, double g, bool vertical_face) {
            const int z = Z[nb];
            if (z > 0 || (z == BRIDGED_CELL && !vertical_face)) {
                diagonal -= theta * g;
                SA[slots + static_cast<std::size_t>(s)] = theta * g;
                IA[slots + static_cast<std::size_t>(s)] =
                    NB[static_cast<std::size_t>(entry - 1) * cells_z + m];
            } else if (z < 0 && z != BRIDGED_CELL) {
                diagonal -= theta * g;
                rhs -= theta * g * T[nb];
            }
            // The explicit part (nothing while THETA is 1, the only weight in use).
            if (theta != 1.0) rhs -= (1.0 - theta) * g * T0[nb];
        };
        const CouplingRecipe& r = a.couplings;
        const std::size_t layer = static_cast<std::size_t>(k - 1) * static_cast<std::size_t>(ima);
        const std::size_t pairs = 2 * cells_z + 2 * static_cast<std::size_t>(k - 1);
        const CouplingRecipe::Link* x = r.links.data() + r.first[static_cast<std::size_t>(i - 1)];
        const CouplingRecipe::Link* const end = r.links.data() + r.first[static_cast<std::size_t>(i)];
        for (; x != end; ++x) {
            const double g = x->rpaar ? L[pairs + static_cast<std::size_t>(x->face_column - 1)]
                                      : L[layer + static_cast<std::size_t>(x->face_column - 1)];
            link(x->slot, x->entry, layer + static_cast<std::size_t>(x->column - 1), g, false);
        }
        const std::size_t up = m - static_cast<std::size_t>(ima);
        if (k > 1) link(0, 1, up, std::max(0.0, L[cells_z + up]), true);
        if (k < kma) link(4, 4, m + static_cast<std::size_t>(ima), std::max(0.0, L[cells_z + m]), true);
        SA[m] = diagonal;
        B[m] = rhs;
    }

    // --- Fluid transport of the probe columns (second pass) ---
    int p0 = 0;  // first slot of row n (1-based storage position)
    double& slot(int s) { return SA[static_cast<std::size_t>(p0 + s - 1)]; }
    void enter(int s, int entry, double g) {
        slot(s) += g;
        IA[static_cast<std::size_t>(p0 + s - 1)] = a.NACHBAR[nachbar_index(entry, n, cells)];
    }
    double& diagonal() { return SA[static_cast<std::size_t>(n - 1)]; }
    double& rhs() { return B[static_cast<std::size_t>(n - 1)]; }
    double cw(double t) const { return liquid(3, t); }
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
        const std::size_t m = c(i, k);
        const double t0 = a.TALT[m];
        const int last = e.kmai[static_cast<std::size_t>(i - 1)];
        if (k == e.ITURN) {
            const double tin = a.saeule(19, k, i);
            const double G = cw_loop_in(tin) * flow(e.ITURN);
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
                    const double X = air_conditioning_limit(Q, period);
                    rhs() = b0 - X;
                    // The inflow temperature this gives, for the results.
                    e.cooled_inflow = G > 0.0 ? tout + X / G : tout;
                }
            }
        } else if (k >= 2) {
            const double G = cw_loop(m) * flow(k - 1);
            const int above = type(i, k - 1);
            if (above > 0) {
                enter(0, 1, G);
            } else if (above < 0) {
                rhs() -= G * titer[c(i, k - 1)];
            }
        }
        if (k < last) {
            if (type(i, k + 1) != 0) diagonal() -= cw_loop(m) * flow(k);
        } else {
            diagonal() -= cw_loop(m) * flow(k);
        }
    }

    void rising_column() {
        const int last = e.kmai[static_cast<std::size_t>(i - 1)];
        if (k == 1 || type(i, k - 1) != 0) diagonal() += cw_loop(c(i, k)) * flow(k);
        if (k < last) {
            const double G = cw_loop(c(i, k + 1)) * flow(k + 1);
            const int below = type(i, k + 1);
            if (below > 0) {
                enter(4, 4, -G);
            } else if (below < 0) {
                rhs() += G * titer[c(i, k + 1)];
            }
        } else if (e.IEIN > 0 && code(1, e.IEIN) == -1) {
            enter(4, 4, -cw_loop(c(e.IEIN, k)) * flow(k));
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
                p0 = IA[static_cast<std::size_t>(n - 1)];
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

};

// The radial couplings of a cell of column i by the probe type, in the order
// of the assembly: the inner side, then the outer side. add(slot, entry,
// neighbour column, face column, from RPAAR) for each.
template <class Add>
void radial_links(const EWSCOM& e, int i, int ima, Add add) {
    const int t = std::abs(e.KREISTYP), nn = e.NSAEUL;
    const int lo = std::min(e.IAUS, e.IEIN), hi = std::max(e.IAUS, e.IEIN);
    const bool t78 = t == 7 || t == 8 || t == 28;
    if (i >= 2) {
        if (t <= 4 || t == 6 || (t == 5 && i != e.IAUS && i != e.IEIN) ||
            (t78 && i != hi && i != nn + 1)) {
            add(2, 2, i - 1, i - 1, false);
        }
        if (t == 7 && i == nn + 1 && i != hi) add(2, 2, i - 2, i - 2, false);
        if ((t == 8 || t == 28) && i == nn + 1 && i != hi) add(1, 5, i - 2, i - 2, false);
        if (t == 7 && i == hi) add(2, 2, hi - 1, hi, false);
        // The pipe set in cement (type 28) and the water pipe of type 8
        // exchange with the first backfill column through their own slice.
        if ((t == 8 || t == 28) && i == nn + 1) add(2, 2, hi, hi, false);
        if (t == 25 && i == nn + 1) {
            add(2, 2, nn, hi, true);
            add(1, 5, lo, lo, true);
        } else if (t == 25 && i > nn + 1) {
            add(2, 2, i - 1, i - 1, false);
        }
        if (e.KREISTYP == 5 && i == e.IKM1 && e.IKM1 > 2) add(1, 5, i - 2, i - 2, false);
    }
    if (i < ima) {
        const int f = (t > 6 && i == lo) ? i + 2 : i + 1;
        if (t < 5 || t == 6 || (e.KREISTYP == 5 && e.IKM1 != i + 2) || (t78 && i != hi)) {
            add(3, 3, f, i, false);
        }
        if (e.KREISTYP == 5 && e.IKM1 == i + 2) add(3, 3, i + 2, i, false);
        if (t == 7 && i == lo) add(1, 5, hi, hi, false);
        if ((t == 8 || t == 28) && i == hi) add(3, 3, hi + 1, hi, false);
        if (t == 25) {
            if (i > nn) {
                add(3, 3, i + 1, i, false);
            } else if (i == lo) {
                add(3, 3, nn + 1, lo, true);
            } else if (i == hi) {
                add(3, 3, nn + 1, hi, true);
            }
        }
    }
}

// The recipe of the radial couplings for the probe type and column roles of
// EWSCOM, made again when one of them changed. A coupling toward a column
// outside the grid is left out.
void prepare_couplings(const EWSCOM& e, CouplingRecipe& r, int ima, int kma) {
    const std::array<int, 7> key{e.KREISTYP, e.NSAEUL, e.IAUS, e.IEIN, e.IKM1, ima, kma};
    if (r.made && r.key == key) return;
    r.key = key;
    r.made = true;
    r.first.assign(static_cast<std::size_t>(ima) + 1, 0);
    r.links.clear();
    for (int i = 1; i <= ima; ++i) {
        r.first[static_cast<std::size_t>(i - 1)] = static_cast<int>(r.links.size());
        radial_links(e, i, ima, [&](int slot, int entry, int column, int face, bool pair) {
            if (column >= 1 && column <= ima) r.links.push_back({slot, entry, column, face, pair});
        });
    }
    r.first[static_cast<std::size_t>(ima)] = static_cast<int>(r.links.size());
    r.plain.assign(static_cast<std::size_t>(ima) + 1, 0);
    r.plain_cell.assign(static_cast<std::size_t>(ima) + 1, 0);
    r.capacity.assign(static_cast<std::size_t>(ima) + 1, 0.0);
    for (int i = 1; i <= ima; ++i) {
        std::vector<CouplingRecipe::Link> want;
        if (i >= 2) want.push_back({2, 2, i - 1, i - 1, false});
        if (i < ima) want.push_back({3, 3, i + 1, i, false});
        const int f = r.first[static_cast<std::size_t>(i - 1)];
        const int count = r.first[static_cast<std::size_t>(i)] - f;
        bool same = count == static_cast<int>(want.size());
        for (int l = 0; same && l < count; ++l) {
            const CouplingRecipe::Link& x = r.links[static_cast<std::size_t>(f + l)];
            const CouplingRecipe::Link& y = want[static_cast<std::size_t>(l)];
            same = x.slot == y.slot && x.entry == y.entry && x.column == y.column &&
                   x.face_column == y.face_column && x.rpaar == y.rpaar;
        }
        r.plain[static_cast<std::size_t>(i)] = same ? 1 : 0;
    }
}

// The grid pass of the rows of plain ground cells (storage by the mean
// rule, the plain radial links of their column, THETA 1), cell m of column
// i and layer k: the same arithmetic as the general row, without its cases.
struct PlainRows {
    const double* R;
    const double* DR;
    const double* DZ;
    const double* CGW;
    const double* ROG;
    const double* CGF;
    const double* ROF;
    const double* L;
    const double* T;
    const double* T0;
    const int* Z;
    const int* NB;
    double* SA;
    int* IA;
    double* B;
    double pi, dt;
    int ima, kma;
    std::size_t cells;

    // One row: diagonal, right-hand side and the five slots with their columns.
    struct Row {
        double diagonal, rhs;
        double s[5];
        int c[5];
    };

    // The storage term C / dt of cell m.
    double capacity(std::size_t m, double tf) const {
        const double v = 2.0 * pi * R[m] * DR[m] * DZ[m];
        const double thawed = CGW[m] * ROG[m];
        const double frozen = CGF[m] * ROF[m];
        const double C = v * ((T[m] > tf ? thawed : frozen) + (T0[m] > tf ? thawed : frozen)) / 2.0;
        return C / dt;
    }

    // The row of cell m with its storage term cap.
    [[gnu::always_inline]] void values(std::size_t m, int i, int k, double cap, Row& r) const {
        double diagonal = -cap;
        double rhs = -cap * T0[m];
        if (k == 1 && Z[m] == kSurfaceCell) rhs -= 10.0 * 2.0 * pi * R[m] * DR[m];
        double s0 = 0.0, s2 = 0.0, s3 = 0.0, s4 = 0.0;
        int c0 = 0, c2 = 0, c3 = 0, c4 = 0;
        if (i >= 2) {
            const double g = L[m - 1];
            const int z = Z[m - 1];
            if (z > 0 || z == BRIDGED_CELL) {
                diagonal -= g;
                s2 = g;
                c2 = NB[cells + m];
            } else if (z < 0) {
                diagonal -= g;
                rhs -= g * T[m - 1];
            }
        }
        if (i < ima) {
            const double g = L[m];
            const int z = Z[m + 1];
            if (z > 0 || z == BRIDGED_CELL) {
                diagonal -= g;
                s3 = g;
                c3 = NB[2 * cells + m];
            } else if (z < 0) {
                diagonal -= g;
                rhs -= g * T[m + 1];
            }
        }
        const std::size_t w = static_cast<std::size_t>(ima);
        if (k > 1) {
            const double g = std::max(0.0, L[cells + m - w]);
            const int z = Z[m - w];
            if (z > 0) {
                diagonal -= g;
                s0 = g;
                c0 = NB[m];
            } else if (z < 0 && z != BRIDGED_CELL) {
                diagonal -= g;
                rhs -= g * T[m - w];
            }
        }
        if (k < kma) {
            const double g = std::max(0.0, L[cells + m]);
            const int z = Z[m + w];
            if (z > 0) {
                diagonal -= g;
                s4 = g;
                c4 = NB[3 * cells + m];
            } else if (z < 0 && z != BRIDGED_CELL) {
                diagonal -= g;
                rhs -= g * T[m + w];
            }
        }
        r.diagonal = diagonal;
        r.rhs = rhs;
        r.s[0] = s0;
        r.s[1] = 0.0;
        r.s[2] = s2;
        r.s[3] = s3;
        r.s[4] = s4;
        r.c[0] = c0;
        r.c[1] = 0;
        r.c[2] = c2;
        r.c[3] = c3;
        r.c[4] = c4;
    }

    // The row of cell m written into the full-grid storage, its slots from
    // position `slots` (from 0).
    void row(std::size_t m, std::size_t slots, int i, int k, double cap) const {
        Row r;
        values(m, i, k, cap, r);
        for (int t = 0; t < 5; ++t) {
            SA[slots + static_cast<std::size_t>(t)] = r.s[t];
            IA[slots + static_cast<std::size_t>(t)] = r.c[t];
        }
        SA[m] = r.diagonal;
        B[m] = r.rhs;
    }
};

PlainRows plain_rows(const Assembly& s, double dt) {
    const UTubeArrays& a = s.a;
    return PlainRows{a.R.data(),     a.DR.data(),   a.DZ.data(),      a.CGW.data(),
                     a.ROG.data(),   a.CGF.data(),  a.ROF.data(),     a.LEITW.data(),
                     s.titer.data(), a.TALT.data(), a.ZELLTYP.data(), a.NACHBAR.data(),
                     s.SA,           s.IA,          s.B,              s.e.PI,
                     dt,             s.ima,         s.kma,            static_cast<std::size_t>(s.cells)};
}

// Whether the row of cell m (column i, layer k) is a plain ground row.
struct PlainTest {
    const EWSCOM& e;
    const UTubeArrays& a;
    bool implicit = e.THETA == 1.0;
    bool type25 = std::abs(e.KREISTYP) == 25;
    bool operator()(std::size_t m, int i, int k) const {
        const int probe_cells = i <= e.NSAEUL ? e.kmai[static_cast<std::size_t>(i - 1)] : 0;
        return implicit && a.ZELLTYP[m] >= 1 && a.couplings.plain[static_cast<std::size_t>(i)] &&
               (i > e.NSAEUL || k > probe_cells) && !(type25 && i == e.NSAEUL + 1);
    }
};

// How a face of a direct row enters it.
enum : unsigned char {
    kNone = 0,     // no coupling
    kEntry = 1,    // a compacted entry
    kDropped = 2,  // a coupling on the diagonal whose column the compaction drops
    kKnown = 3     // the neighbour's known temperature on the right-hand side
};

// The faces of a plain row in the order the diagonal takes them (inner,
// outer, upper, lower) and the storage slot of each.
constexpr int kFaceSlot[4] = {2, 3, 0, 4};

CompactedRows::Layout layout_of(const EWSCOM& e) {
    CompactedRows::Layout l;
    l.THETA = e.THETA;
    l.KREISTYP = e.KREISTYP;
    l.NSAEUL = e.NSAEUL;
    l.IAUS = e.IAUS;
    l.IEIN = e.IEIN;
    l.IKM1 = e.IKM1;
    for (std::size_t c = 0; c < l.kmai.size(); ++c) l.kmai[c] = e.kmai[c];
    return l;
}

// Works out the compacted rows from the plan that the compaction of the
// full-grid system just used: its key holds that system's pattern.
void make_compacted_rows(const EWSCOM& e, UTubeArrays& a) {
    CompactedRows& d = a.compacted;
    const CompactionPlan& plan = a.compaction;
    d.n = 0;
    const int cells = a.ima * a.kma;
    if (plan.n <= 0 || plan.n != e.ngg || plan.cells != cells || d.cells != cells) return;
    const std::size_t c = static_cast<std::size_t>(cells);
    const std::size_t w = static_cast<std::size_t>(a.ima);
    std::fill(d.unknown.begin(), d.unknown.begin() + static_cast<std::ptrdiff_t>(c), -1);
    d.run_count = 0;
    for (int j = 0; j < plan.n; ++j) {
        const int m = plan.unknown_cell[static_cast<std::size_t>(j)] - 1;
        d.unknown[static_cast<std::size_t>(m)] = j;
        CompactedRows::Run* const last =
            d.run_count > 0 ? &d.runs[static_cast<std::size_t>(d.run_count - 1)] : nullptr;
        if (last != nullptr && last->m + last->count == m) {
            ++last->count;
        } else {
            d.runs[static_cast<std::size_t>(d.run_count++)] = CompactedRows::Run{j, m, 1};
        }
    }
    const PlainTest plain{e, a};
    d.direct_rows = 0;
    d.grid_rows = 0;
    for (int k = 1; k <= a.kma; ++k) {
        for (int i = 1; i <= a.ima; ++i) {
            const std::size_t m = a.cell(i, k);
            const int j = d.unknown[m];
            if (j < 0) continue;
            const bool is_plain = plain(m, i, k);
            if (is_plain) {
                // Direct when every entry of the compacted row is one slot of
                // the row's own, in the order upper, inner, outer, lower.
                CompactedRows::Direct r;
                r.m = static_cast<int>(m);
                r.j = j;
                r.k = k;
                r.surface = k == 1 && a.ZELLTYP[m] == kSurfaceCell;
                const std::size_t slots = c + 1 + 5 * m;  // slot 0, from 0
                const int* const Z = a.ZELLTYP.data();
                for (int f = 0; f < 4; ++f) {
                    const int slot = kFaceSlot[f];
                    const bool radial = f < 2;
                    const bool inside = f == 0 ? i >= 2 : f == 1 ? i < a.ima : f == 2 ? k > 1 : k < a.kma;
                    r.link[f] = kNone;
                    r.entry[f] = -1;
                    r.column[f] = 0;
                    if (!inside) continue;
                    const std::size_t nb = f == 0 ? m - 1 : f == 1 ? m + 1 : f == 2 ? m - w : m + w;
                    const int z = Z[nb];
                    const bool coupled = radial ? z > 0 || z == BRIDGED_CELL : z > 0;
                    const bool known = radial ? !coupled && z < 0 : !coupled && z < 0 && z != BRIDGED_CELL;
                    if (known) r.link[f] = kKnown;
                    if (!coupled) continue;
                    const int col = plan.key[c + slots + static_cast<std::size_t>(slot)];
                    r.link[f] = col >= 1 && col <= plan.n ? kEntry : kDropped;
                    r.column[f] = col;
                }
                bool direct = true;
                int last = -1;
                for (int x = plan.row_start[static_cast<std::size_t>(j)];
                     x < plan.row_start[static_cast<std::size_t>(j + 1)] && direct; ++x) {
                    const int slot =
                        plan.source[static_cast<std::size_t>(plan.first[static_cast<std::size_t>(x)])] -
                        static_cast<int>(slots) - 1;
                    const int order = slot == 0 ? 0 : slot == 2 ? 1 : slot == 3 ? 2 : slot == 4 ? 3 : -1;
                    const int f = order == 0 ? 2 : order == 1 ? 0 : order == 2 ? 1 : 3;
                    direct = plan.count[static_cast<std::size_t>(x)] == 1 && order > last &&
                             r.link[f] == kEntry &&
                             r.column[f] == plan.column[static_cast<std::size_t>(x)];
                    r.entry[f] = x;
                    last = order;
                }
                for (int f = 0; f < 4; ++f) direct = direct && (r.link[f] != kEntry || r.entry[f] >= 0);
                if (direct) {
                    r.interior = !r.surface;
                    for (int f = 0; f < 4; ++f) r.interior = r.interior && r.link[f] == kEntry;
                    d.direct[static_cast<std::size_t>(d.direct_rows++)] = r;
                    continue;
                }
            }
            d.grid_cell[static_cast<std::size_t>(d.grid_rows)] = static_cast<int>(m);
            d.grid_plain[static_cast<std::size_t>(d.grid_rows)] = is_plain ? 1 : 0;
            d.grid_i[static_cast<std::size_t>(d.grid_rows)] = i;
            d.grid_k[static_cast<std::size_t>(d.grid_rows)] = k;
            ++d.grid_rows;
        }
    }
    // The groups of four interior rows side by side; the other direct rows
    // one by one.
    d.group_count = 0;
    d.single_count = 0;
    for (int r = 0; r < d.direct_rows;) {
        const auto fits = [&](int q) {
            if (q + 3 >= d.direct_rows) return false;
            const CompactedRows::Direct& f = d.direct[static_cast<std::size_t>(q)];
            for (int l = 0; l < 4; ++l) {
                const CompactedRows::Direct& x = d.direct[static_cast<std::size_t>(q + l)];
                const int e0 = f.entry[2] + 4 * l;
                if (!x.interior || x.m != f.m + l || x.j != f.j + l || x.k != f.k ||
                    x.entry[2] != e0 || x.entry[0] != e0 + 1 || x.entry[1] != e0 + 2 ||
                    x.entry[3] != e0 + 3 || x.column[0] - 1 != x.j - 1 || x.column[1] - 1 != x.j + 1 ||
                    x.j - (x.column[2] - 1) != f.j - (f.column[2] - 1) ||
                    (x.column[3] - 1) - x.j != (f.column[3] - 1) - f.j)
                    return false;
            }
            return true;
        };
        if (fits(r)) {
            const CompactedRows::Direct& f = d.direct[static_cast<std::size_t>(r)];
            d.groups[static_cast<std::size_t>(d.group_count++)] =
                CompactedRows::Group{r, f.j - (f.column[2] - 1), (f.column[3] - 1) - f.j};
            r += 4;
        } else {
            d.single[static_cast<std::size_t>(d.single_count++)] = r;
            ++r;
        }
    }
    d.known_count = 0;
    for (std::size_t m = 0; m < c; ++m)
        if (a.ZELLTYP[m] < 0 && a.ZELLTYP[m] != BRIDGED_CELL)
            d.known[static_cast<std::size_t>(d.known_count++)] = static_cast<int>(m);
    d.inputs_kept = false;
    std::copy(a.ZELLTYP.begin(), a.ZELLTYP.begin() + static_cast<std::ptrdiff_t>(c), d.ZELLTYP.begin());
    d.capacities_formed = false;
    d.layout = layout_of(e);
    d.tables = a.tables.built;
    d.n = plan.n;
    d.plan = plan.made;
}

// The storage terms C of the direct rows, formed when the rows were worked
// out and again when PI changed: the arithmetic of PlainRows::capacity
// (before its division by the step length) for each of the three cases. The
// geometry and rock values of plain ground cells stay for the run (only the
// probe's own cells change their widths), which the debug build checks.
void form_capacities(UTubeArrays& a, double pi) {
    CompactedRows& d = a.compacted;
    const std::size_t c = static_cast<std::size_t>(d.cells);
    const std::vector<double>* const fields[7] = {&a.R, &a.DR, &a.DZ, &a.CGW, &a.ROG, &a.CGF, &a.ROF};
    const bool same = d.capacities_formed &&
                      std::bit_cast<std::uint64_t>(pi) == std::bit_cast<std::uint64_t>(d.capacity_pi);
#ifndef NDEBUG
    for (std::size_t f = 0; f < 7 && same; ++f)
        for (int r = 0; r < d.direct_rows; ++r) {
            const std::size_t m = static_cast<std::size_t>(d.direct[static_cast<std::size_t>(r)].m);
            VERIFY(std::bit_cast<std::uint64_t>((*fields[f])[m]) ==
                       std::bit_cast<std::uint64_t>(d.capacity_inputs[f * c + m]),
                   "form_capacities: the geometry or rock values of a plain ground cell changed");
        }
#endif
    if (same) return;
    for (std::size_t f = 0; f < 7; ++f)
        std::copy(fields[f]->begin(), fields[f]->begin() + static_cast<std::ptrdiff_t>(c),
                  d.capacity_inputs.begin() + static_cast<std::ptrdiff_t>(f * c));
    for (int r = 0; r < d.direct_rows; ++r) {
        const std::size_t m = static_cast<std::size_t>(d.direct[static_cast<std::size_t>(r)].m);
        const double v = 2.0 * pi * a.R[m] * a.DR[m] * a.DZ[m];
        const double thawed = a.CGW[m] * a.ROG[m];
        const double frozen = a.CGF[m] * a.ROF[m];
        double* const C = d.capacity.data() + static_cast<std::size_t>(r);
        C[0] = v * (frozen + frozen) / 2.0;
        C[c] = v * (thawed + frozen) / 2.0;
        C[2 * c] = v * (thawed + thawed) / 2.0;
    }
    d.capacity_pi = pi;
    d.capacities_formed = true;
}

// Accumulates whether x and y differ bit for bit.
[[gnu::always_inline]] inline void note(std::uint64_t& differs, double x, double y) {
    differs |= std::bit_cast<std::uint64_t>(x) ^ std::bit_cast<std::uint64_t>(y);
}

using Quad = double __attribute__((vector_size(32)));
using QuadBits = long long __attribute__((vector_size(32)));

// The record fields of the probe columns 1 .. columns that the assembly of
// a water probe reads: the fluid code (field 1), the wall thickness (2) and
// the flow (6), the inlet temperature aside. Kept (`keep`) or compared with
// those kept (noting a difference in `differs`); true when a fluid code is
// positive.
template <bool keep>
bool read_records(UTubeArrays& a, int columns, double* kept, std::uint64_t& differs) {
    bool refrigerant_state = false;
    std::size_t at = 0;
    for (int col = 1; col <= columns; ++col) {
        const double* record = &a.saeule(1, 1, col);
        for (int k = 1; k <= a.kma; ++k, record += SAEULE_FIELDS, at += 3) {
            const double code = record[0], wall = record[1], flow = record[5];
            refrigerant_state |= static_cast<int>(code) > 0;
            if constexpr (keep) {
                kept[at] = code;
                kept[at + 1] = wall;
                kept[at + 2] = flow;
            } else {
                note(differs, kept[at], code);
                note(differs, kept[at + 1], wall);
                note(differs, kept[at + 2], flow);
            }
        }
    }
    return refrigerant_state;
}

// Which cells of the latest iterate T lie above their layer's freezing
// point, layer by layer: a byte for each four cells (bit l for the l-th),
// then a byte for each cell of the layer's rest; kept (`keep`) or compared
// with those kept. `four` gives the byte of the cells t[0 .. 3].
template <bool keep, class Four>
[[gnu::always_inline]] inline void thawed_with(const double* T, const double* TGEFR,
                                               unsigned char* kept, std::size_t w, int kma,
                                               std::uint64_t& differs, Four four) {
    unsigned changed = 0;
    std::size_t at = 0;
    const auto take = [&](unsigned bits) {
        if constexpr (keep) {
            kept[at] = static_cast<unsigned char>(bits);
        } else {
            changed |= bits ^ kept[at];
        }
        ++at;
    };
    for (int k = 1; k <= kma; ++k) {
        const double tf = TGEFR[k - 1];
        const double* const t = T + static_cast<std::size_t>(k - 1) * w;
        std::size_t i = 0;
        for (; i + 4 <= w; i += 4) take(four(t + i, tf));
        for (; i < w; ++i) take(t[i] > tf ? 1u : 0u);
    }
    differs |= changed;
}

[[gnu::target("avx2"), gnu::always_inline]] inline unsigned thawed_four_wide(const double* t,
                                                                            double tf) {
    return static_cast<unsigned>(
        _mm256_movemask_pd(_mm256_cmp_pd(_mm256_loadu_pd(t), _mm256_set1_pd(tf), _CMP_GT_OQ)));
}
template <bool keep>
__attribute__((target("avx2"))) void thawed_wide(const double* T, const double* TGEFR,
                                                 unsigned char* kept, std::size_t w, int kma,
                                                 std::uint64_t& differs) {
    thawed_with<keep>(T, TGEFR, kept, w, kma, differs, thawed_four_wide);
}
template <bool keep>
void thawed_narrow(const double* T, const double* TGEFR, unsigned char* kept, std::size_t w,
                   int kma, std::uint64_t& differs) {
    thawed_with<keep>(T, TGEFR, kept, w, kma, differs, [](const double* t, double tf) {
        unsigned bits = 0;
        for (int l = 0; l < 4; ++l) bits |= (t[l] > tf ? 1u : 0u) << l;
        return bits;
    });
}

// The inputs of the compacted assembly of a water probe that CompactedRows
// keeps, kept (`keep`) or compared with those kept (true when all are the
// same, bit for bit).
template <bool keep>
bool inputs_with(const EWSCOM& e, UTubeArrays& a, double dt, int KPER, std::span<const double> titer,
                 std::span<const double> STOFFTAB, std::span<const double> FLUESSTAB) {
    CompactedRows& d = a.compacted;
    const std::size_t c = static_cast<std::size_t>(d.cells);
    CompactedRows::Scalars v;
    std::memset(&v, 0, sizeof v);
    v.dt = dt;
    v.PI = e.PI;
    v.THETA = e.THETA;
    v.QMOTOR = e.QMOTOR;
    v.MKREIS = e.MKREIS;
    v.TKLIMAX = e.TKLIMAX;
    v.QSOND = e.QSOND;
    v.CWKREIS = e.CWKREIS;
    v.KUEHLMON = e.KUEHLMON;
    v.AuslastungKaelte = e.AuslastungKaelte;
    v.AuslastungWaerme = e.AuslastungWaerme;
    v.KPER = KPER;
    v.KREISTYP = e.KREISTYP;
    v.NSAEUL = e.NSAEUL;
    v.IAUS = e.IAUS;
    v.IEIN = e.IEIN;
    v.IKM1 = e.IKM1;
    v.IKM2 = e.IKM2;
    v.ITURN = e.ITURN;
    v.kmab = e.kmab;
    v.IMODUS = e.IMODUS;
    v.nstress = e.nstress;
    v.ngg = e.ngg;
    v.IMEDIUM = e.IMEDIUM;
    v.kmai = e.kmai;
    const std::size_t month = static_cast<std::size_t>(e.nstress + KPER - 1);
    v.month = month < a.JAHRMONAT.size() ? a.JAHRMONAT[month] : 0;
    // The outlet's latest temperature enters the air-conditioning limit only.
    if (e.IAUS >= 1 && e.IAUS <= SAEULE_COLUMNS && static_cast<int>(a.saeule(1, 1, e.IAUS)) == -4)
        v.outlet = titer[a.cell(e.IAUS, 1)];
    if (e.IEIN >= 1 && e.IEIN <= SAEULE_COLUMNS && e.ITURN >= 1 && e.ITURN <= a.kma)
        v.inlet = a.saeule(19, e.ITURN, e.IEIN);
    v.titer = titer.data();
    v.stofftab = STOFFTAB.data();
    v.fluesstab = FLUESSTAB.data();
    const int columns = std::min(e.NSAEUL + 1, SAEULE_COLUMNS);
    const std::size_t leitw = std::min(a.LEITW.size(), d.kept_LEITW.size());
    if constexpr (keep) {
        std::memcpy(&d.scalars, &v, sizeof v);
        std::copy(a.TALT.begin(), a.TALT.begin() + static_cast<std::ptrdiff_t>(c), d.kept_TALT.begin());
        std::copy(a.LEITW.begin(), a.LEITW.begin() + static_cast<std::ptrdiff_t>(leitw),
                  d.kept_LEITW.begin());
        std::copy(a.TGEFR.begin(), a.TGEFR.end(), d.kept_TGEFR.begin());
    } else {
        if (std::memcmp(&v, &d.scalars, sizeof v) != 0 ||
            std::memcmp(a.TALT.data(), d.kept_TALT.data(), c * sizeof(double)) != 0 ||
            std::memcmp(a.LEITW.data(), d.kept_LEITW.data(), leitw * sizeof(double)) != 0 ||
            std::memcmp(a.TGEFR.data(), d.kept_TGEFR.data(), a.TGEFR.size() * sizeof(double)) != 0)
            return false;
    }
    std::uint64_t differs = 0;
    const bool refrigerant_state = read_records<keep>(a, columns, d.kept_records.data(), differs);
    static const bool wide = __builtin_cpu_supports("avx2");
    (wide ? thawed_wide<keep> : thawed_narrow<keep>)(titer.data(), a.TGEFR.data(), d.kept_thawed.data(),
                                                     static_cast<std::size_t>(a.ima), a.kma, differs);
    // A positive fluid code: the storage term reads more.
    if (!keep && refrigerant_state) return false;
    for (int q = 0; q < d.known_count; ++q) {
        const double x = titer[static_cast<std::size_t>(d.known[static_cast<std::size_t>(q)])];
        if constexpr (keep) {
            d.kept_known[static_cast<std::size_t>(q)] = x;
        } else {
            note(differs, d.kept_known[static_cast<std::size_t>(q)], x);
        }
    }
    return differs == 0;
}

bool inputs_of(const EWSCOM& e, UTubeArrays& a, double dt, int KPER, std::span<const double> titer,
               std::span<const double> STOFFTAB, std::span<const double> FLUESSTAB, bool keep) {
    return keep ? inputs_with<true>(e, a, dt, KPER, titer, STOFFTAB, FLUESSTAB)
                : inputs_with<false>(e, a, dt, KPER, titer, STOFFTAB, FLUESSTAB);
}


// The groups of four direct rows side by side: the arithmetic of each lane
// is that of the single row below (so the same values), the four rows'
// entries written row after row.
template <bool compare>
[[gnu::always_inline]] inline void groups_with(const CompactedRows& d, double* entries, double* SA,
                                               double* X, double* B, const double* L,
                                               const double* T, const double* T0, const double* TF,
                                               const double* capacity, double dt, std::size_t c,
                                               std::size_t w, std::uint64_t& differs,
                                               std::uint64_t& coupled) {
    const auto load = [](Quad& q, const double* p) { std::memcpy(&q, p, sizeof q); };
    const Quad zero = {0.0, 0.0, 0.0, 0.0};
    const Quad step = {dt, dt, dt, dt};
    QuadBits changed = {0, 0, 0, 0};
    const auto put = [&](double* p, const Quad& q) {
        if constexpr (compare) {
            QuadBits old, now;
            std::memcpy(&old, p, sizeof old);
            std::memcpy(&now, &q, sizeof now);
            changed |= old ^ now;
        }
        std::memcpy(p, &q, sizeof q);
    };
    // The couplings compared with those they replace whether or not the
    // system is.
    QuadBits moved = {0, 0, 0, 0};
    const auto put_coupling = [&](double* p, const Quad& q) {
        QuadBits old, now;
        std::memcpy(&old, p, sizeof old);
        std::memcpy(&now, &q, sizeof now);
        moved |= old ^ now;
        std::memcpy(p, &q, sizeof q);
    };
    for (int g = 0; g < d.group_count; ++g) {
        const CompactedRows::Group& group = d.groups[static_cast<std::size_t>(g)];
        const CompactedRows::Direct& first = d.direct[static_cast<std::size_t>(group.r)];
        const std::size_t m = static_cast<std::size_t>(first.m);
        const std::size_t j = static_cast<std::size_t>(first.j);
        const double tf = TF[first.k - 1];
        const Quad freezing = {tf, tf, tf, tf};
        Quad t, t0, both_frozen, one, neither, g0, g1, v2, v3, x, xu, xi, xo, xd;
        load(t, T + m);
        load(t0, T0 + m);
        const QuadBits thawed = t > freezing, thawed0 = t0 > freezing;
        const double* const C = capacity + static_cast<std::size_t>(group.r);
        load(both_frozen, C);
        load(one, C + c);
        load(neither, C + 2 * c);
        const Quad storage = (thawed & thawed0) ? neither : (thawed | thawed0) ? one : both_frozen;
        const Quad cap = storage / step;
        Quad diagonal = -cap;
        const Quad rhs = -cap * t0;
        load(g0, L + m - 1);
        load(g1, L + m);
        load(v2, L + c + m - w);
        load(v3, L + c + m);
        const Quad g2 = zero < v2 ? v2 : zero;
        const Quad g3 = zero < v3 ? v3 : zero;
        diagonal -= g0;
        diagonal -= g1;
        diagonal -= g2;
        diagonal -= g3;
        put(SA + j, diagonal);
        load(x, X + j);
        load(xu, X + j - static_cast<std::size_t>(group.up));
        load(xi, X + j - 1);
        load(xo, X + j + 1);
        load(xd, X + j + static_cast<std::size_t>(group.down));
        Quad b = rhs;
        b -= diagonal * x;
        b -= g2 * xu;
        b -= g0 * xi;
        b -= g1 * xo;
        b -= g3 * xd;
        put(B + j, b);
        // Row l's entries are upper, inner, outer, lower: lane l of g2, g0, g1, g3.
        const Quad a01 = __builtin_shuffle(g2, g0, QuadBits{0, 4, 1, 5});
        const Quad b01 = __builtin_shuffle(g1, g3, QuadBits{0, 4, 1, 5});
        const Quad a23 = __builtin_shuffle(g2, g0, QuadBits{2, 6, 3, 7});
        const Quad b23 = __builtin_shuffle(g1, g3, QuadBits{2, 6, 3, 7});
        double* const e = entries + first.entry[2];
        put_coupling(e, __builtin_shuffle(a01, b01, QuadBits{0, 1, 4, 5}));
        put_coupling(e + 4, __builtin_shuffle(a01, b01, QuadBits{2, 3, 6, 7}));
        put_coupling(e + 8, __builtin_shuffle(a23, b23, QuadBits{0, 1, 4, 5}));
        put_coupling(e + 12, __builtin_shuffle(a23, b23, QuadBits{2, 3, 6, 7}));
    }
    const std::uint64_t entries_moved =
        static_cast<std::uint64_t>(moved[0] | moved[1] | moved[2] | moved[3]);
    coupled |= entries_moved;
    if constexpr (compare)
        differs |= entries_moved |
                   static_cast<std::uint64_t>(changed[0] | changed[1] | changed[2] | changed[3]);
}

template <bool compare>
__attribute__((target("avx2"))) void groups_wide(const CompactedRows& d, double* entries, double* SA,
                                                 double* X, double* B, const double* L,
                                                 const double* T, const double* T0,
                                                 const double* TF, const double* capacity, double dt,
                                                 std::size_t c, std::size_t w, std::uint64_t& differs,
                                                 std::uint64_t& coupled) {
    groups_with<compare>(d, entries, SA, X, B, L, T, T0, TF, capacity, dt, c, w, differs, coupled);
}
template <bool compare>
void groups_narrow(const CompactedRows& d, double* entries, double* SA, double* X, double* B,
                   const double* L, const double* T, const double* T0, const double* TF,
                   const double* capacity, double dt, std::size_t c, std::size_t w,
                   std::uint64_t& differs, std::uint64_t& coupled) {
    groups_with<compare>(d, entries, SA, X, B, L, T, T0, TF, capacity, dt, c, w, differs, coupled);
}

// The groups in the wider registers of processors that have them (the same
// operations: the same values).
template <bool compare>
void direct_groups(const CompactedRows& d, double* entries, double* SA, double* X, double* B,
                   const double* L, const double* T, const double* T0, const double* TF,
                   const double* capacity, double dt, std::size_t c, std::size_t w,
                   std::uint64_t& differs, std::uint64_t& coupled) {
    static const bool wide = __builtin_cpu_supports("avx2");
    if (wide) {
        groups_wide<compare>(d, entries, SA, X, B, L, T, T0, TF, capacity, dt, c, w, differs,
                             coupled);
    } else {
        groups_narrow<compare>(d, entries, SA, X, B, L, T, T0, TF, capacity, dt, c, w, differs,
                               coupled);
    }
}

// The direct rows into the compacted storage (`compare`: noting in
// `differs` whether a value changed), noting in `coupled` whether a
// coupling changed.
template <bool compare>
void direct_rows(UTubeArrays& a, const PlainRows& plain, const double* T, double dt,
                 std::uint64_t& differs, std::uint64_t& coupled) {
    const CompactedRows& d = a.compacted;
    const CompactionPlan& plan = a.compaction;
    const int n = plan.n;
    const std::size_t c = static_cast<std::size_t>(d.cells);
    double* const SA = a.SA.data();
    double* const X = a.XVEK.data();
    double* const B = a.BVEK.data();
    double* const entries = SA + n + 1;
    const double* const L = a.LEITW.data();
    const double* const T0 = a.TALT.data();
    const double* const TF = a.TGEFR.data();
    const double* const capacity = d.capacity.data();
    const std::size_t w = static_cast<std::size_t>(a.ima);
    const auto put = [&](double& at, double v) {
        if constexpr (compare) note(differs, at, v);
        at = v;
    };
    const auto put_coupling = [&](double& at, double v) {
        note(coupled, at, v);
        if constexpr (compare) note(differs, at, v);
        at = v;
    };
    direct_groups<compare>(d, SA + n + 1, SA, X, B, L, T, T0, TF, capacity, dt, c, w, differs, coupled);
    for (int s = 0; s < d.single_count; ++s) {
        const int r = d.single[static_cast<std::size_t>(s)];
        const CompactedRows::Direct& row = d.direct[static_cast<std::size_t>(r)];
        const std::size_t m = static_cast<std::size_t>(row.m);
        const double tf = TF[row.k - 1];
        const double cap = capacity[static_cast<std::size_t>(r) +
                                    c * static_cast<std::size_t>((T[m] > tf ? 1 : 0) + (T0[m] > tf ? 1 : 0))] /
                           dt;
        const std::size_t j = static_cast<std::size_t>(row.j);
        double diagonal = -cap;
        double rhs = -cap * T0[m];
        const double g0 = L[m - 1];
        const double g1 = L[m];
        if (row.interior) {
            // All four faces compacted entries, no surface inflow.
            const double g2 = std::max(0.0, L[c + m - w]);
            const double g3 = std::max(0.0, L[c + m]);
            diagonal -= g0;
            diagonal -= g1;
            diagonal -= g2;
            diagonal -= g3;
            put(SA[j], diagonal);
            double b = rhs;
            b -= diagonal * X[j];
            put_coupling(entries[row.entry[2]], g2);
            put_coupling(entries[row.entry[0]], g0);
            put_coupling(entries[row.entry[1]], g1);
            put_coupling(entries[row.entry[3]], g3);
            b -= g2 * X[row.column[2] - 1];
            b -= g0 * X[row.column[0] - 1];
            b -= g1 * X[row.column[1] - 1];
            b -= g3 * X[row.column[3] - 1];
            put(B[j], b);
            continue;
        }
        if (row.surface) rhs -= 10.0 * 2.0 * plain.pi * a.R[m] * a.DR[m];
        double g[4] = {g0, g1, 0.0, 0.0};
        if (row.link[2] != kNone) g[2] = std::max(0.0, L[c + m - w]);
        if (row.link[3] != kNone) g[3] = std::max(0.0, L[c + m]);
        const std::size_t nb[4] = {m - 1, m + 1, m - w, m + w};
        for (int f = 0; f < 4; ++f) {
            const unsigned char link = row.link[f];
            if (link == kNone) continue;
            diagonal -= g[f];
            if (link == kKnown) rhs -= g[f] * T[nb[f]];
        }
        put(SA[j], diagonal);
        double b = rhs;
        b -= diagonal * X[j];
        // The entries in the order of their columns: upper, inner, outer, lower.
        for (int f : {2, 0, 1, 3}) {
            if (row.link[f] != kEntry) continue;
            put_coupling(entries[row.entry[f]], g[f]);
            b -= g[f] * X[row.column[f] - 1];
        }
        put(B[j], b);
    }
}

// The compacted system formed in place: the direct rows straight into their
// places, the others through full-grid storage and compacted by the plan
// (`compare`: noting in `differs` whether a value changed; in `coupled`
// whether a coupling of a direct row did). False when the pattern of those
// others is not the plan's.
template <bool compare>
bool form_in_place(State& state, UTubeArrays& a, double dt, std::span<const double> STOFFTAB,
                   std::span<const double> FLUESSTAB, int KPER, std::span<const double> titer,
                   std::uint64_t& differs, std::uint64_t& coupled) {
    EWSCOM& e = state.ewscom;
    CompactedRows& d = a.compacted;
    const CompactionPlan& plan = a.compaction;
    const int cells = a.ima * a.kma;
    const std::size_t c = static_cast<std::size_t>(cells);
    const auto put = [&](double& at, double v) {
        if constexpr (compare) note(differs, at, v);
        at = v;
    };
    Assembly s{state,
               e,
               a,
               STOFFTAB,
               FLUESSTAB,
               titer,
               a.ima,
               a.kma,
               cells,
               d.SA.data(),
               d.IA.data(),
               d.B.data(),
               &a.properties};
    s.dt = dt;
    prepare_couplings(e, a.couplings, s.ima, s.kma);
    e.QKLIMA = 0.0;
    const int n = d.n;
    double* const SA = a.SA.data();
    double* const X = a.XVEK.data();
    double* const B = a.BVEK.data();
    double* const entries = SA + n + 1;
    // The start: the old temperatures of the unknowns.
    const double* const T0 = a.TALT.data();
    for (int r = 0; r < d.run_count; ++r) {
        const CompactedRows::Run& run = d.runs[static_cast<std::size_t>(r)];
        double* const x = X + run.j;
        const double* const t0 = T0 + run.m;
        if constexpr (compare)
            for (int q = 0; q < run.count; ++q) note(differs, x[q], t0[q]);
        std::copy(t0, t0 + run.count, x);
    }
#ifndef NDEBUG
    for (int j = 0; j < n; ++j)
        VERIFY(std::bit_cast<std::uint64_t>(X[j]) ==
                   std::bit_cast<std::uint64_t>(T0[plan.unknown_cell[static_cast<std::size_t>(j)] - 1]),
               "form_in_place: the runs of unknowns miss an unknown");
#endif
    const PlainRows plain = plain_rows(s, dt);
    // The direct rows: the arithmetic of PlainRows::values, the residual
    // as the compaction forms it.
    form_capacities(a, e.PI);
    direct_rows<compare>(a, plain, s.titer.data(), dt, differs, coupled);
    // The other rows through the full-grid storage, as SYSTEMAUFBAU forms them.
    for (int r = 0; r < d.grid_rows; ++r) {
        const std::size_t m = static_cast<std::size_t>(d.grid_cell[static_cast<std::size_t>(r)]);
        const int i = d.grid_i[static_cast<std::size_t>(r)];
        const int k = d.grid_k[static_cast<std::size_t>(r)];
        const std::size_t slots = c + 1 + 5 * m;
        d.IA[m] = static_cast<int>(slots) + 1;
        if (d.grid_plain[static_cast<std::size_t>(r)] != 0) {
            plain.row(m, slots, i, k, plain.capacity(m, a.TGEFR[static_cast<std::size_t>(k - 1)]));
            continue;
        }
        s.i = i;
        s.k = k;
        s.n = static_cast<int>(m) + 1;
        for (std::size_t p = slots; p < slots + 5; ++p) {
            d.SA[p] = 0.0;
            d.IA[p] = 0;
        }
        s.grid_row(slots);
    }
    s.transport(KPER);
    // Their pattern must be the plan's; then they are compacted as the plan
    // compacts them.
    for (int r = 0; r < d.grid_rows; ++r) {
        const std::size_t m = static_cast<std::size_t>(d.grid_cell[static_cast<std::size_t>(r)]);
        const std::size_t slots = c + 1 + 5 * m;
        for (std::size_t p = slots; p < slots + 5; ++p)
            if (d.IA[p] != plan.key[c + p]) return false;
    }
    for (int r = 0; r < d.grid_rows; ++r) {
        const std::size_t m = static_cast<std::size_t>(d.grid_cell[static_cast<std::size_t>(r)]);
        const std::size_t j = static_cast<std::size_t>(d.unknown[m]);
        const double diagonal = d.SA[m];
        put(SA[j], diagonal);
        double b = d.B[m];
        b -= diagonal * X[j];
        for (int x = plan.row_start[j]; x < plan.row_start[j + 1]; ++x) {
            const int* src = plan.source.data() + plan.first[static_cast<std::size_t>(x)];
            double v = d.SA[static_cast<std::size_t>(src[0] - 1)];
            for (int q = 1; q < plan.count[static_cast<std::size_t>(x)]; ++q)
                v += d.SA[static_cast<std::size_t>(src[q] - 1)];
            put(entries[x], v);
            b -= v * X[plan.column[static_cast<std::size_t>(x)] - 1];
        }
        put(B[j], b);
    }
    return true;
}

}  // namespace

void SYSTEMAUFBAU(State& state, UTubeArrays& a, double dt, std::span<const double> STOFFTAB,
                  std::span<const double> FLUESSTAB, int KPER, std::span<const double> TITER) {
    EWSCOM& e = state.ewscom;
    Assembly s{state,
               e,
               a,
               STOFFTAB,
               FLUESSTAB,
               TITER.empty() ? std::span<const double>(a.TITER) : TITER,
               a.ima,
               a.kma,
               a.ima * a.kma,
               a.SA.data(),
               a.IA.data(),
               a.BVEK.data()};
    s.dt = dt;
    prepare_couplings(e, a.couplings, s.ima, s.kma);
    e.QKLIMA = 0.0;
    a.compacted.ia_plan = 0;
    a.band.pattern = 0;
    a.band.changed_count = -1;
    // Every position of the storage is written: the rows of inactive cells
    // and the slots without a coupling hold zeros.
    const std::size_t cells = static_cast<std::size_t>(s.cells);
    const PlainRows plain = plain_rows(s, dt);
    const PlainTest is_plain_row{e, a};
    // Per layer: the storage terms of its plain cells first (a pass of
    // independent divisions), then the rows.
    double* const cap = a.couplings.capacity.data();
    unsigned char* const is_plain = a.couplings.plain_cell.data();
    for (int k = 1; k <= s.kma; ++k) {
        const double tf = a.TGEFR[static_cast<std::size_t>(k - 1)];
        const std::size_t layer = static_cast<std::size_t>(k - 1) * static_cast<std::size_t>(s.ima);
        for (int i = 1; i <= s.ima; ++i)
            is_plain[i] = is_plain_row(layer + static_cast<std::size_t>(i - 1), i, k);
        for (int i = 1; i <= s.ima; ++i)
            if (is_plain[i]) cap[i] = plain.capacity(layer + static_cast<std::size_t>(i - 1), tf);
        for (int i = 1; i <= s.ima; ++i) {
            const int n = (k - 1) * s.ima + i;
            const std::size_t m = a.cell(i, k);
            const std::size_t slots = cells + 1 + 5 * m;
            if (is_plain[i]) {
                a.IA[m] = static_cast<int>(slots) + 1;
                a.XVEK[m] = a.TALT[m];
                plain.row(m, slots, i, k, cap[i]);
                continue;
            }
            s.i = i;
            s.k = k;
            s.n = n;
            a.IA[m] = static_cast<int>(slots) + 1;
            for (std::size_t p = slots; p < slots + 5; ++p) {
                a.SA[p] = 0.0;
                a.IA[p] = 0;
            }
            a.XVEK[m] = a.TALT[m];
            if (a.ZELLTYP[m] >= 1) {
                s.grid_row(slots);
            } else {
                a.SA[m] = 0.0;
                a.BVEK[m] = 0.0;
            }
        }
    }
    a.SA[cells] = 0.0;
    a.IA[cells] = static_cast<int>(6 * cells) + 2;
    s.transport(KPER);
}

bool assemble_compacted(State& state, UTubeArrays& a, double dt, std::span<const double> STOFFTAB,
                        std::span<const double> FLUESSTAB, int KPER,
                        std::span<const double> TITER, bool compare, bool keep_inputs) {
    EWSCOM& e = state.ewscom;
    CompactedRows& d = a.compacted;
    const CompactionPlan& plan = a.compaction;
    const int cells = a.ima * a.kma;
    const std::size_t c = static_cast<std::size_t>(cells);
    // The full path: the full-grid system compacted, and the rows worked out
    // anew from the plan it used.
    const auto full = [&] {
        SYSTEMAUFBAU(state, a, dt, STOFFTAB, FLUESSTAB, KPER, TITER);
        compact_system_residual(a.compaction, a.IA, a.SA, a.XVEK, a.BVEK, a.ZELLTYP, a.ima, a.kma,
                                e.ngg);
        d.ia_plan = plan.n > 0 ? plan.made : 0;
        a.band.pattern = d.ia_plan;
        a.band.changed_count = -1;
        make_compacted_rows(e, a);
        return false;
    };
    const std::span<const double> titer = TITER.empty() ? std::span<const double>(a.TITER) : TITER;
    if (d.n <= 0 || d.n != e.ngg || d.plan != plan.made || plan.n != d.n || d.cells != cells ||
        d.tables != a.tables.built || !(d.layout == layout_of(e)) ||
        !std::equal(a.ZELLTYP.begin(), a.ZELLTYP.begin() + static_cast<std::ptrdiff_t>(c),
                    d.ZELLTYP.begin()))
        return full();
    // A water probe's assembly that would read what the last one read leaves
    // the system as that one formed it (the debug build forms it all the
    // same and checks that it is).
    const bool water = e.IMEDIUM < 0;
    bool unchanged = compare && water && d.inputs_kept &&
                     inputs_of(e, a, dt, KPER, titer, STOFFTAB, FLUESSTAB, false);
#ifdef NDEBUG
    if (unchanged) {
        e.QKLIMA = d.QKLIMA;
        e.cooled_inflow = d.cooled_inflow;
        a.band.changed_count = 0;
        return true;
    }
#endif
    // The couplings of the direct rows stand where the last system's stood
    // while IA holds the plan's index vector.
    const bool same_places = d.ia_plan == plan.made;
    std::uint64_t differs = 0, coupled = 0;
    if (!(compare ? form_in_place<true>(state, a, dt, STOFFTAB, FLUESSTAB, KPER, titer, differs, coupled)
                  : form_in_place<false>(state, a, dt, STOFFTAB, FLUESSTAB, KPER, titer, differs,
                                         coupled)))
        return full();
    const int n = d.n;
    // The index vector of the compacted system, unless IA holds the plan's.
    const std::size_t stored = static_cast<std::size_t>(n) + 1 +
                               static_cast<std::size_t>(plan.row_start[static_cast<std::size_t>(n)]);
#ifndef NDEBUG
    VERIFY(d.ia_plan != plan.made ||
               std::equal(plan.compacted_ia.begin(),
                          plan.compacted_ia.begin() + static_cast<std::ptrdiff_t>(stored), a.IA.begin()),
           "assemble_compacted: IA was written outside the assembly");
#endif
    if (d.ia_plan != plan.made) {
        std::copy(plan.compacted_ia.begin(),
                  plan.compacted_ia.begin() + static_cast<std::ptrdiff_t>(stored), a.IA.begin());
        d.ia_plan = plan.made;
        differs = 1;
    }
    // The solver takes the plan for the stamp of the pattern, and the rows
    // through the full-grid storage for those whose couplings may differ
    // from the last system's while the faces stay.
    a.band.pattern = d.ia_plan;
    a.band.changed_count = -1;
    if (same_places && coupled == 0 &&
        static_cast<std::size_t>(d.grid_rows) <= a.band.changed_rows.size()) {
        for (int r = 0; r < d.grid_rows; ++r)
            a.band.changed_rows[static_cast<std::size_t>(r)] =
                d.unknown[static_cast<std::size_t>(d.grid_cell[static_cast<std::size_t>(r)])];
        a.band.changed_count = d.grid_rows;
    }
    const bool same = compare && differs == 0;
#ifndef NDEBUG
    VERIFY(!unchanged || same, "assemble_compacted: the same inputs gave another system");
#endif
    unchanged = false;
    d.inputs_kept = water && keep_inputs;
    if (d.inputs_kept) {
        inputs_of(e, a, dt, KPER, titer, STOFFTAB, FLUESSTAB, true);
        d.QKLIMA = e.QKLIMA;
        d.cooled_inflow = e.cooled_inflow;
    }
    return same;
}

}  // namespace calvex
