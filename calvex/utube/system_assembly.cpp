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

#include "calvex/utube/assembly_rows.h"

namespace calvex {
namespace assembly {

// Heat capacity C of the ring cell (i, k), from its volume 2 pi R DR DZ. surface becomes true for
// plain ground cells alone; grid_row_with relies on this to keep the surface heat away from probe
// and filled cells.
double Assembly::storage(bool& surface) {
    surface = false;
    const std::size_t m = c(i, k);
    const double v = 2.0 * e.PI * a.R[m] * a.DR[m] * a.DZ[m];
    const double t0 = a.TALT[m];
    const int probe_cells = i <= e.NSAEUL ? e.kmai[static_cast<std::size_t>(i - 1)] : 0;
    if (i > e.NSAEUL || k > probe_cells) {
        // The first column outside the probe holds water for type 25, so its capacity depends on
        // how far the liquid reaches. A caller that has set reach saves the call of liquid_reach
        // for each cell.
        if (std::abs(e.KREISTYP) == 25 && i == e.NSAEUL + 1) {
            if (reach != nullptr) return filled_storage(m, water_index(m), *reach);
            return filled_storage(m, water_index(m), liquid_reach());
        }
        surface = true;
        // Mean of the values at the iterate and at the old temperature, so that a capacity that
        // changes with temperature counts over the whole step: 2.0e6 and 2.2e6 give 2.1e6.
        return v * (rho_c(titer[m]) + rho_c(t0)) / 2.0;
    }
    // Codes up to 0 are liquid of the circuit, 2 to 4 vapour, 1 and 6 liquid refrigerant. Code 5
    // and codes above 6 store nothing, so their rows have no C/dt term.
    const int f = code(k, i);
    if (f <= 0) return liquid_storage(v, m);
    if (f > 6 || f == 5) return 0.0;
    double p = a.saeule(4, k, i);
    double r = 0.0;
    const double ts = TVAMO(state, p, stofftab, r);
    const bool vapour = f >= 2 && f <= 4;
    // Keeps the temperature at least a tenth of a degree on the proper side of saturation, so that
    // the property call stays within its phase: with saturation at 5 °C, vapour at 4 °C is
    // evaluated at about 5.1 °C. The constant is the single-precision 0.1 widened; a double 0.1
    // would alter the last digits of the results.
    double t = vapour ? std::max(ts + double(0.1f), t0) : std::min(ts - double(0.1f), t0);
    const int phase = vapour ? 1 : 0;
    const double rho = STOFFA(state, 3, t, p, stofftab, phase);
    return v * rho * STOFFA(state, 5, t, p, stofftab, phase);
}

namespace {

// Assembly::grid_row for the weight THETA of the step: `implicit` when it is
// 1, so that the couplings enter as they are and no explicit part is formed
// (the same values: a product with 1 is the factor, bit for bit).
template <bool implicit>
void grid_row_with(Assembly& s, std::size_t slots) {
    EWSCOM& e = s.e;
    UTubeArrays& a = s.a;
    const int i = s.i, k = s.k, ima = s.ima, kma = s.kma, cells = s.cells;
    double* const SA = s.SA;
    int* const IA = s.IA;
    const std::size_t m = s.c(i, k);
    bool surface = false;
    const double C = s.storage(surface);
    const double dt = s.dt;
    const double cap = C / dt;
    // Kept for the heat books of the borehole (the step's storage terms).
    if (m < a.storage_capacity.size()) a.storage_capacity[m] = C;
    double diagonal = -cap;
    double rhs = -cap * a.TALT[m];
    // A fixed heat input in proportion to the ring's top area. In this form of the balance, heat
    // entering a cell is subtracted on the right-hand side, which holds for the transport terms
    // too.
    if (surface && k == 1 && a.ZELLTYP[m] == kSurfaceCell) {
        rhs -= 10.0 * 2.0 * e.PI * a.R[m] * a.DR[m];
    }
    const int* const Z = a.ZELLTYP.data();
    const int* const NB = a.NACHBAR.data();
    const double* const L = a.LEITW.data();
    const double* const T = s.titer.data();
    const double* const T0 = a.TALT.data();
    const double theta = implicit ? 1.0 : e.THETA;
    const std::size_t cells_z = static_cast<std::size_t>(cells);
    // Adds one face to the row. An active neighbour becomes a matrix entry, and one with a known
    // temperature goes to the right-hand side. A bridged cell couples through a radial face, where
    // NACHBAR names the column to use, but not through a vertical one. A neighbour of type 0
    // changes nothing in the implicit case. The slots must hold zeros beforehand, since those
    // without a coupling are not written.
    const auto link = [&](int slot, int entry, std::size_t nb, double g, bool vertical_face) {
        const int z = Z[nb];
        if (z > 0 || (z == BRIDGED_CELL && !vertical_face)) {
            diagonal -= theta * g;
            SA[slots + static_cast<std::size_t>(slot)] = theta * g;
            IA[slots + static_cast<std::size_t>(slot)] =
                NB[static_cast<std::size_t>(entry - 1) * cells_z + m];
        } else if (z < 0 && z != BRIDGED_CELL) {
            diagonal -= theta * g;
            rhs -= theta * g * T[nb];
        }
        // The explicit part (nothing while THETA is 1, the only weight in use).
        if constexpr (!implicit) {
            if (theta != 1.0) rhs -= (1.0 - theta) * g * T0[nb];
        }
    };
    const CouplingRecipe& r = a.couplings;
    const std::size_t layer = static_cast<std::size_t>(k - 1) * static_cast<std::size_t>(ima);
    // LEITW holds the radial values of all cells, then the vertical ones, then two pair values per
    // layer. With 100 cells, the pair values of layer 3 start at index 204.
    const std::size_t pairs = 2 * cells_z + 2 * static_cast<std::size_t>(k - 1);
    const CouplingRecipe::Link* x = r.links.data() + r.first[static_cast<std::size_t>(i - 1)];
    const CouplingRecipe::Link* const end = r.links.data() + r.first[static_cast<std::size_t>(i)];
    for (; x != end; ++x) {
        const double g = x->rpaar ? L[pairs + static_cast<std::size_t>(x->face_column - 1)]
                                  : L[layer + static_cast<std::size_t>(x->face_column - 1)];
        link(x->slot, x->entry, layer + static_cast<std::size_t>(x->column - 1), g, false);
    }
    // For k = 1 this unsigned index wraps round, so it may be used only behind the test k > 1.
    const std::size_t up = m - static_cast<std::size_t>(ima);
    // A vertical value is stored with the cell above its face: the upper face reads it from the
    // cell above, the lower one from the cell itself. Both cells of a face thus see the same
    // value, which keeps the exchange balanced. Negative values count as no exchange.
    if (k > 1) link(0, 1, up, std::max(0.0, L[cells_z + up]), true);
    if (k < kma) link(4, 4, m + static_cast<std::size_t>(ima), std::max(0.0, L[cells_z + m]), true);
    SA[m] = diagonal;
    s.B[m] = rhs;
}

}  // namespace

void Assembly::grid_row(std::size_t slots) {
    if (e.THETA == 1.0) {
        grid_row_with<true>(*this, slots);
    } else {
        grid_row_with<false>(*this, slots);
    }
}

// Returns the heat the cooling circuit may put into the water, at most the month's limit L when
// IMODUS is 0. Q is changed in place for a heating probe (QSOND > 0): it is scaled by the ratio of
// the two utilisations, at most 1. With Q 1000, ak 0.2 and aw 0.5, Q becomes 400; a limit of 300
// then returns 300, while QKLIMA keeps 400.
double Assembly::air_conditioning_limit(double& Q, int period) const {
    if (e.IMODUS != 0) return e.QSOND > 0.0 ? 0.0 : Q;
    // The months stand in the second part of JAHRMONAT, after nstress other entries. A period
    // beyond the table counts as January, and the clamp keeps the index into the monthly arrays
    // valid.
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

// Water flows down here, so heat enters through the upper face with the temperature from above and
// leaves through the lower face with the cell's own. flow(k - 1) belongs to the upper face and
// flow(k) to the lower.
void Assembly::inflow_column(int period) {
    const std::size_t m = c(i, k);
    const double t0 = a.TALT[m];
    const int last = e.kmai[static_cast<std::size_t>(i - 1)];
    if (k == e.ITURN) {
        const double tin = a.saeule(19, k, i);
        const double G = cw_loop_in(tin) * flow(e.ITURN);
        // The outlet column's head code decides how the inflow is set: from -2 upwards the inlet
        // temperature is known, -3 couples the row to the circuit as an unknown, and -4 derives
        // the inflow from the outlet temperature of the iterate.
        if (e.IAUS > 0) {
            const int h = code(1, e.IAUS);
            if (h >= -2) rhs() -= G * tin;
            if (h == -3) enter(0, 1, G);
            if (h <= -3 && G > 0.0 && e.QMOTOR != 0.0 && e.kmab >= 1 &&
                e.NSAEUL + 3 <= ima) {
                double mean = 0.0;
                for (int l = 1; l <= e.kmab; ++l) mean += a.TALT[c(e.NSAEUL + 3, l)];
                mean /= e.kmab;
                // QKLIMA carries a temperature here, the mean of column NSAEUL + 3, not a power.
                // The motor heat is added only while the cell was colder than this mean at the
                // start of the step.
                e.QKLIMA = mean;
                if (t0 < mean) rhs() -= e.QMOTOR;
            }
            if (h == -4 && e.MKREIS > 0.0) {
                const double tout = titer[c(e.IAUS, 1)];
                // The most heat the water can take up before it reaches TKLIMAX. With an outlet of
                // 12, TKLIMAX 18 and G 500, Q is 3000; if the limit lets 2000 through, the inflow
                // is 12 + 2000 / 500 = 16. An outlet already warmer than TKLIMAX gives 0.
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
    // The last cell hands its water on to the rising column, so its outflow is taken off without
    // looking at a cell below.
    if (k < last) {
        if (type(i, k + 1) != 0) diagonal() -= cw_loop(m) * flow(k);
    } else {
        diagonal() -= cw_loop(m) * flow(k);
    }
}

// Mirror image of inflow_column: the water comes from below, so slot 4 takes the upwind neighbour.
// The signs fit a flow counted positive downwards; with a negative flow the diagonal falls and the
// entry -G is positive. Here flow(k) belongs to the upper face and flow(k + 1) to the lower.
void Assembly::rising_column() {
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
        // At the foot the water comes from the bottom cell of the inflow column, so the heat
        // capacity is taken there. The entry closes the loop between the two columns.
        enter(4, 4, -cw_loop(c(e.IEIN, k)) * flow(k));
    }
}

// Adds the heat carried in from the inner (-1) or outer (+1) neighbour, looking past a bridged
// cell to the next column. The diagonal is left alone; refrigerant_column adds that share itself.
// Without a neighbour on that side nothing is added.
void Assembly::lateral(int side, double g) {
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

// Carries heat with the refrigerant through the side, upper and lower faces. Flows count positive
// downwards, so the sign of each decides whether heat arrives with the neighbour's temperature or
// leaves with the cell's own. Each face uses the mean of two specific heats, since the value
// changes with temperature.
void Assembly::refrigerant_column() {
    const int last = e.kmai[static_cast<std::size_t>(i - 1)];
    const double t0 = a.TALT[c(i, k)];
    const double p = a.saeule(4, k, i);
    const double ts = saturation(p);
    const double tenth = double(0.1f);
    const double cA = cv(t0, p), cB = cv(std::max(ts + tenth, t0), p);
    const double cm = (cA + cB) / 2.0;
    const double f12 = a.saeule(12, k, i), f13 = a.saeule(13, k, i);
    // A downward flow at the head of column IKM1 marks condensing operation. The side exchange
    // then comes from the inner neighbour and only for columns beyond IKM1; otherwise it comes
    // from the outer one.
    const bool condensing = e.KREISTYP == 4 && e.IKM1 >= 1 && a.saeule(18, 1, e.IKM1) > 0.0;
    diagonal() += cm * f13;
    if (!condensing) {
        lateral(+1, cm * f12);
    } else if (i > e.IKM1) {
        lateral(-1, cm * f12);
    }
    // Upper face.
    const double F = a.saeule(18, k, i);
    // No cell lies above the head, so the temperature of an inward flow comes from the probe
    // record and goes to the right-hand side. An outward flow makes G negative and so lowers the
    // diagonal.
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
        // At the foot the two refrigerant columns meet: an upward flow in IKM1 brings the foot
        // temperature recorded for IKM2, and a downward flow in IKM2 leaves with the cell's own
        // temperature.
        const double G = Fd * (cA + cv(std::max(ts + tenth, a.saeule(22, k, i)), p)) / 2.0;
        if (G <= 0.0 && i == e.IKM1 && e.IKM2 >= 1) rhs() += G * a.saeule(22, k, e.IKM2);
        if (G > 0.0 && i == e.IKM2) diagonal() -= G;
    }
}

// Probe columns that carry no fluid, such as a pipe wall, match no branch and keep their grid row
// unchanged.
void Assembly::transport_row(int period) {
    if (i == e.IEIN) {
        inflow_column(period);
    } else if (i == e.IAUS) {
        rising_column();
    } else if ((i == e.IKM1 || i == e.IKM2) && i < e.NSAEUL) {
        refrigerant_column();
    }
}

// Adds to rows that the grid pass has already written, so it has to run after that pass and once
// per assembly; a second run would count the carried heat twice.
void Assembly::transport(int period) {
    for (int col = 1; col <= std::min(e.NSAEUL, SAEULE_COLUMNS); ++col) {
        const int last = e.kmai[static_cast<std::size_t>(col - 1)];
        for (int ck = 1; ck <= std::min(last, kma); ++ck) {
            i = col;
            k = ck;
            n = (ck - 1) * ima + col;
            if (type(i, k) <= 0 || code(k, i) == 0) continue;
            // IA holds the one-based position of the row's first slot, hence the -1 for the
            // pointers. The first of 100 cells has IA = 102 and its slots start at SA[101].
            const std::size_t p0 = static_cast<std::size_t>(IA[static_cast<std::size_t>(n - 1)]);
            row_slots = SA + p0 - 1;
            row_columns = IA + p0 - 1;
            row_diagonal = SA + (n - 1);
            row_rhs = B + (n - 1);
            transport_row(period);
        }
    }
}

namespace {

// The radial couplings of a cell of column i by the probe type, in the order
// of the assembly: the inner side, then the outer side. add(slot, entry,
// neighbour column, face column, from RPAAR) for each.
template <class Add>
void radial_links(const EWSCOM& e, int i, int ima, Add add) {
    const int t = std::abs(e.KREISTYP), nn = e.NSAEUL;
    // The two water pipes by position, whichever of them carries the inflow. Slot 1 with entry 5
    // is the extra coupling, for cells that have more than one neighbour on the same side.
    const int lo = std::min(e.IAUS, e.IEIN), hi = std::max(e.IAUS, e.IEIN);
    const bool t78 = t == 7 || t == 8 || t == 28;
    if (i >= 2) {
        if (t <= 4 || t == 6 || (t == 5 && i != e.IAUS && i != e.IEIN) ||
            (t78 && i != hi && i != nn + 1)) {
            add(2, 2, i - 1, i - 1, false);
        }
        // Column hi of type 7 exchanges with lo alone, so the first backfill column reaches past
        // it to i - 2, and lo in turn reaches out to i + 2 further down.
        if (t == 7 && i == nn + 1 && i != hi) add(2, 2, i - 2, i - 2, false);
        if ((t == 8 || t == 28) && i == nn + 1 && i != hi) add(1, 5, i - 2, i - 2, false);
        if (t == 7 && i == hi) add(2, 2, hi - 1, hi, false);
        // The pipe set in cement (type 28) and the water pipe of type 8
        // exchange with the first backfill column through their own slice.
        if ((t == 8 || t == 28) && i == nn + 1) add(2, 2, hi, hi, false);
        // Both pipes of type 25 touch the backfill directly. Each link is entered again from the
        // pipe's side below with the same face column; the two must agree, or heat would be lost
        // between the cells.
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

}  // namespace

// Builds the list of radial links once and keeps it while the key is unchanged. Any further value
// that radial_links comes to depend on has to join the key, or a stale list would stay in use.
void prepare_couplings(const EWSCOM& e, CouplingRecipe& r, int ima, int kma) {
    const std::array<int, 7> key{e.KREISTYP, e.NSAEUL, e.IAUS, e.IEIN, e.IKM1, ima, kma};
    if (r.made && r.key == key) return;
    r.key = key;
    r.made = true;
    // One entry more than there are columns: the links of column i run from first[i - 1] up to,
    // but not including, first[i], and an empty range means no links.
    r.first.assign(static_cast<std::size_t>(ima) + 1, 0);
    r.links.clear();
    for (int i = 1; i <= ima; ++i) {
        r.first[static_cast<std::size_t>(i - 1)] = static_cast<int>(r.links.size());
        // Neighbours outside the grid are dropped here, so radial_links may name them freely.
        radial_links(e, i, ima, [&](int slot, int entry, int column, int face, bool pair) {
            if (column >= 1 && column <= ima) r.links.push_back({slot, entry, column, face, pair});
        });
    }
    r.first[static_cast<std::size_t>(ima)] = static_cast<int>(r.links.size());
    // These three arrays are indexed by the column number from 1, so entry 0 is unused.
    r.plain.assign(static_cast<std::size_t>(ima) + 1, 0);
    r.plain_cell.assign(static_cast<std::size_t>(ima) + 1, 0);
    r.capacity.assign(static_cast<std::size_t>(ima) + 1, 0.0);
    for (int i = 1; i <= ima; ++i) {
        std::vector<CouplingRecipe::Link> want;
        if (i >= 2) want.push_back({2, 2, i - 1, i - 1, false});
        if (i < ima) want.push_back({3, 3, i + 1, i, false});
        const int f = r.first[static_cast<std::size_t>(i - 1)];
        const int count = r.first[static_cast<std::size_t>(i)] - f;
        // A column is plain when its links are exactly the ordinary inner and outer neighbour, in
        // this order and through their usual faces. One differing field is enough to rule it out.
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

}  // namespace assembly

using assembly::Assembly;
using assembly::PlainRows;
using assembly::PlainTest;
using assembly::plain_rows;
using assembly::prepare_couplings;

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
    // Has to come before the capacity and plain_cell pointers are taken below, because it may
    // allocate those arrays anew.
    prepare_couplings(e, a.couplings, s.ima, s.kma);
    // The transport pass sets QKLIMA in some branches only; without the reset, a value from an
    // earlier assembly would remain.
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
            // The diagonals fill SA[0] to SA[cells - 1], one unused position follows, then five
            // slots per cell. With 100 cells, the cell m = 2 has its slots at 111 to 115.
            const std::size_t slots = cells + 1 + 5 * m;
            if (is_plain[i]) {
                a.IA[m] = static_cast<int>(slots) + 1;
                a.XVEK[m] = a.TALT[m];
                // The five slots have not been cleared on this path, unlike below, so plain.row
                // has to write each of them itself.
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
    // End mark of the last row, one past its last slot and counted from 1: with 100 cells the last
    // slot is SA[600], position 601, so the mark is 602.
    a.IA[cells] = static_cast<int>(6 * cells) + 2;
    s.transport(KPER);
}

}  // namespace calvex
