// CNMINMAX, CNMINMAX2, CNCLIP and the cell-field helpers. Cells run layer by
// layer, row by row, column fastest; a face flow stored at a cell is the flow
// towards its neighbour of the next higher index.
#include "brisol/transport/concentration_range.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "brisol/input/job_file_syntax.h"
#include "common/stop.h"

namespace brisol {

namespace {

// Works out the lowest and highest value a component may take in each cell and compares or clips
// concentrations against them. CNMINMAX picks the boundary codes and flow field for a component
// and calls CNMINMAX2, which builds the ranges from old values, sources and inflowing neighbours
// and then looks for values outside them. CNCLIP uses such ranges to pull values back, so they
// have to be filled before it is called. The remaining helpers copy fixed values, switch domain
// indices and pick a value for a marked cell. BIG stands for "no bound".
constexpr double BIG = 1e20;

// Codes 7, 17 and every code above 6 with units digit 7: no upper bound.
bool no_upper_bound(int s) { return s > 6 && s % 10 == 7; }

// A member component stores its own number in its own slot: component 3 belongs to the list when
// entry 2 holds 3. The number c must be from 1 to MAXCOMP.
bool in_list(const std::array<int, MAXCOMP>& list, int c) { return list[std::size_t(c - 1)] == c; }

}  // namespace

// Mode 0 builds the ranges and returns their overall limits; mode 1 builds them and then checks
// CUR; a higher mode skips the building and checks CUR against the ranges the caller passes in.
// The check adds to res and marks cells in SUP.
void CNMINMAX2(State& state, int c, int mode, std::span<const double> OLD,
               std::span<const double> CUR, const RangeSources& src, std::span<const int> icb,
               bool gas, std::span<double> cnmin, std::span<double> cnmax, RangeResult& res) {
    const STEUERCOM& sc = state.STEUERCOM;
    const PAKETCOM& pk = state.PAKETCOM;
    const int N = sc.N_comptot;
    const std::size_t cells = std::size_t(sc.NCELL);
    const bool liquid = in_list(state.KOMPLIST.LIQLIST, c);
    const auto& qrow = gas ? src.QROWG : src.QROWL;
    const auto& qcol = gas ? src.QCOLG : src.QCOLL;
    const auto& qlay = gas ? src.QLAYG : src.QLAYL;
    auto SUP = src.SUP;
    if (mode <= 1) {
        std::copy_n(OLD.begin(), cells, cnmin.begin());
        std::copy_n(OLD.begin(), cells, cnmax.begin());
        // K and L collect the overall lowest and highest bounds. They start reversed so that the
        // first value replaces them.
        double K = BIG, L = -BIG;
        // Widens the range of the cell named in the first three entries of a source record. The
        // layer may carry a minus sign, which is dropped. Records with a zero index, and cells
        // that are inactive in the flow or not free in the transport, are passed over.
        auto source = [&](const double* rec, double v) {
            const int k = std::abs(int(rec[0])), i = int(rec[1]), j = int(rec[2]);
            if (k <= 0 || i <= 0 || j <= 0) return;
            const std::size_t n = cell_index(sc, k, i, j);
            if (src.IBOUND[n] == 0 || icb[n] <= 0) return;
            v = std::clamp(v, 0.0, BIG);
            cnmin[n] = std::min(cnmin[n], v);
            cnmax[n] = no_upper_bound(SUP[n]) ? BIG : std::max(cnmax[n], v);
            K = std::min(K, cnmin[n]);
            L = std::max(L, cnmax[n]);
        };
        if (pk.WELLON)
            for (int r = 0; r < sc.NWELLS; ++r) {
                // A well record is N + 23 numbers long, with the value of component c at 4 + c. A
                // change of the record layout has to be followed here.
                const double* rec = &src.WELLS[std::size_t(r) * std::size_t(N + 23)];
                // Only injection counts, because water that is taken out brings no new value into
                // the cell. A gas component goes by the separate gas rate instead of the rate in
                // the record.
                const bool in = liquid ? rec[3] > 0
                                       : in_list(state.KOMPLIST.GASLIST, c) &&
                                             src.WELLGASRATE[std::size_t(r)] > 0;
                if (in) source(rec, rec[4 + c]);
            }
        if (liquid && pk.RIVERON)
            for (int r = 0; r < sc.NRIVER; ++r)
                if (src.RIVFLOW[std::size_t(r)] > 0) {
                    // River and general-head records have the same length, N + 7, but the
                    // concentrations start one place later here: component 1 is at index 7,
                    // against 6 in the general-head record.
                    const double* rec = &src.RIVR[std::size_t(r) * std::size_t(N + 7)];
                    source(rec, rec[6 + c]);
                }
        if (liquid && pk.GHBON)
            for (int r = 0; r < sc.NBOUND; ++r)
                if (src.BNDFLOW[std::size_t(r)] > 0) {
                    const double* rec = &src.BNDS[std::size_t(r) * std::size_t(N + 7)];
                    source(rec, rec[5 + c]);
                }
        // A fixed-pressure cell that is a transport unknown and gives more water
        // to its neighbours than it receives from them takes the rest in through
        // its fixed pressure, and the transport rows give that water no mass: it
        // enters as a source of the value 0.
        if (liquid) {
            const std::size_t nr = std::size_t(sc.NROW), nc = std::size_t(sc.NCOL);
            const std::size_t nl = std::size_t(sc.NLAY);
            for (std::size_t n = 0; n < cells; ++n) {
                if (src.IBOUND[n] >= 0 || icb[n] <= 0) continue;
                const std::size_t j = n % nc, i = (n / nc) % nr, k = n / (nc * nr);
                double out = 0.0;
                // Adds up the flow out of the cell, inflow being negative. Faces at the grid edge
                // and faces to inactive cells add nothing.
                auto face = [&](bool has, std::size_t m, double q) {
                    if (has && icb[m] != 0) out += q;
                };
                // The flow over the lower face is stored at the neighbour and points into this
                // cell, hence the minus sign. Arguments are evaluated before the call, so the
                // condition must stand here too, or the first row would read before the array.
                // With 3 flowing in and 5 out, the net is 2 and the lower bound drops to 0.
                face(i > 0, n - nc, i > 0 ? -qrow[n - nc] : 0.0);
                face(i + 1 < nr, n + nc, qrow[n]);
                face(j > 0, n - 1, j > 0 ? -qcol[n - 1] : 0.0);
                face(j + 1 < nc, n + 1, qcol[n]);
                face(k > 0, n - nc * nr, k > 0 ? -qlay[n - nc * nr] : 0.0);
                face(k + 1 < nl, n + nc * nr, qlay[n]);
                if (out <= 0.0) continue;
                cnmin[n] = std::min(cnmin[n], 0.0);
                K = std::min(K, cnmin[n]);
                L = std::max(L, cnmax[n]);
            }
        }
        // The own range of every cell before the cell pass: its old value, its
        // point sources, and recharge and evapotranspiration in its layer.
        const std::size_t area = std::size_t(sc.NROW) * std::size_t(sc.NCOL);
        if (liquid)
            for (std::size_t n = 0; n < cells; ++n) {
                if (src.IBOUND[n] == 0) continue;
                const std::size_t col = n % area;
                const int k = int(n / area) + 1;
                auto widen = [&](std::span<const double> rate, std::span<const int> layer,
                                 std::span<const double> cin) {
                    if (rate[col] <= 0) return;
                    // With a single layer the layer array is not consulted; otherwise its entry,
                    // counted from 1, names the one layer of the column that is widened.
                    if ((sc.NLAY == 1 ? 1 : layer[col]) != k) return;
                    cnmin[n] = std::min(cnmin[n], cin[col]);
                    cnmax[n] = std::max(cnmax[n], cin[col]);
                };
                if (pk.RCHON) widen(src.RECH, src.IRCH, src.CRCH);
                if (pk.EVTON) widen(src.EVTR, src.IEVT, src.CEVT);
            }
        // The first half keeps the lower and the second half the upper own bounds. They need their
        // own storage because the passes overwrite cnmin and cnmax, and each pass must start again
        // from the unchanged own range.
        VERIFY(src.START.size() >= 2 * cells, "work array of the admissible range too short");
        const std::span<double> lo0 = src.START.first(cells), hi0 = src.START.subspan(cells, cells);
        std::copy_n(cnmin.begin(), cells, lo0.begin());
        std::copy_n(cnmax.begin(), cells, hi0.begin());
        // A maximum mass fraction of 0 or less (a tracer without one) caps nothing:
        // a cap of 0 would put every positive value outside the range.
        const double maxfrac = state.STOFFDAT.MAXFRAC[std::size_t(c)];
        // Leaves about one percent above the maximum: 0.36 gives a cap of about 0.3636.
        const double cap = maxfrac > 0.0 ? 1.0099999904632568 * maxfrac : BIG;
        const bool decay = state.ZEITCOM.IREACT == 1;
        // The range of a cell takes in the ranges of the neighbours that feed it,
        // so an implicit step may carry any upstream value to it. The cell pass
        // runs forwards and backwards in turn until no range changes: the result
        // is the same whichever way the water runs (a flow towards the higher
        // index is settled by the first pass, its mirror by the second).
        auto range_of = [&](std::size_t n) {
            // Turns the running index back into column, row and layer from 1. With 4 columns and 3
            // rows, index 17 is column 2, row 2, layer 2.
            const int j = int(n % std::size_t(sc.NCOL)) + 1;
            const int i = int((n / std::size_t(sc.NCOL)) % std::size_t(sc.NROW)) + 1;
            const int k = int(n / area) + 1;
            double lo = lo0[n], hi = hi0[n];
            if (mode == 1 && decay) {
                // With RATE times DT = 0.1 the factor is about 0.905, so an old value of 0.2
                // lowers the bound to about 0.181 and leaves the upper one at 0.2. A negative rate
                // gives a factor above 1 and raises the upper bound instead.
                const double e = std::exp(-src.RATE[n] * src.DT);
                hi = std::max(hi, std::max(1.0, e) * OLD[n]);
                lo = std::min(lo, std::min(1.0, e) * OLD[n]);
            }
            // Takes in both the neighbour's old value, with its decay, and its current range,
            // which already holds what came from further upstream. Neighbours with code 0 and
            // those that receive water from this cell are ignored.
            auto neighbour = [&](std::size_t m, bool inflow) {
                if (icb[m] == 0 || !inflow) return;
                const double e = std::exp(-src.RATE[m] * src.DT);
                hi = std::max(hi, std::max(1.0, e) * OLD[m]);
                lo = std::min(lo, std::min(1.0, e) * OLD[m]);
                hi = std::max(hi, cnmax[m]);
                lo = std::min(lo, cnmin[m]);
            };
            // Towards the lower index the flow is stored at the neighbour and is inflow when
            // positive; towards the higher index it is stored at this cell and is inflow when
            // negative.
            if (i > 1) { const auto m = cell_index(sc, k, i - 1, j); neighbour(m, qrow[m] > 0); }
            if (i < sc.NROW) neighbour(cell_index(sc, k, i + 1, j), qrow[n] < 0);
            if (j > 1) { const auto m = cell_index(sc, k, i, j - 1); neighbour(m, qcol[m] > 0); }
            if (j < sc.NCOL) neighbour(cell_index(sc, k, i, j + 1), qcol[n] < 0);
            if (k > 1) { const auto m = cell_index(sc, k - 1, i, j); neighbour(m, qlay[m] > 0); }
            if (k < sc.NLAY) neighbour(cell_index(sc, k + 1, i, j), qlay[n] < 0);
            // The cap comes before the margins below, so with ICODEFLAG of 1 or more the final
            // upper bound can be ten percent above it.
            hi = std::min(hi, cap);
            if (no_upper_bound(SUP[n])) {
                hi = BIG;
                lo = 0.0;
            } else if (sc.ICODEFLAG < 1) {
                // The margin widens the range a little: a lower bound of 0.2 becomes 0.19. In the
                // other branch an upper bound of 0.2 becomes 0.22 and the lower one is 0.
                lo = std::max(0.0, 0.949999988079071 * lo);
            } else {
                hi = 1.100000023841858 * hi;
                lo = 0.0;
            }
            // Comes last so that these two components have the full range 0 to 1 whatever the
            // sources, the cap or the code gave.
            if (c == state.STOFFDAT.ICONTROL || c == state.STOFFDAT.IGASPART) {
                hi = 1.0;
                lo = 0.0;
            }
            // An exact comparison is enough, because unchanged inputs give the same numbers again.
            // A pass without a change therefore means that the ranges have settled.
            const bool changed = lo != cnmin[n] || hi != cnmax[n];
            cnmin[n] = lo, cnmax[n] = hi;
            return changed;
        };
        // Feeding loops (circulating water) would lower a bound without end: the
        // passes stop after as many as the longest straight path needs.
        const int passes = 2 * (sc.NROW + sc.NCOL + sc.NLAY) + 2;
        // For 10 rows, 20 columns and 5 layers the limit is 72 passes; most of them are skipped
        // once nothing changes.
        for (int p = 0; p < passes; ++p) {
            bool changed = false;
            for (std::size_t s = 0; s < cells; ++s) {
                const std::size_t n = p % 2 == 0 ? s : cells - 1 - s;
                // Cells left out here keep their own range, and one with a nonzero code still
                // passes it on to the cells it feeds.
                if (icb[n] == 0 || SUP[n] < 0) continue;
                if (range_of(n)) changed = true;
            }
            if (!changed) break;
        }
        for (std::size_t n = 0; n < cells; ++n)
            if (icb[n] != 0 && SUP[n] >= 0) L = std::max(L, cnmax[n]), K = std::min(K, cnmin[n]);
        if (mode == 0) {
            res.upper = std::min(L, BIG);
            res.lower = std::max(K, 0.0);
            return;
        }
    }
    double G = 0.0;
    for (std::size_t n = 0; n < cells; ++n)
        if (icb[n] > 0 && SUP[n] >= 0) G = std::max(G, cnmax[n]);
    // G scales the deviations below. The lower limit prevents a division by zero when all bounds
    // are 0, and the upper one takes effect when a cell has the bound BIG.
    G = std::clamp(G, 1e-10, 1e10);
    // Components flagged in BOUNDLIST are not checked, but their ranges have been filled by now.
    if (state.KOMPLIST.BOUNDLIST[std::size_t(c - 1)] != 0) return;
    const double tol = state.STOFFDAT.EPS[std::size_t(c - 1)];
    for (int k = 1; k <= sc.NLAY; ++k)
        for (int i = 1; i <= sc.NROW; ++i)
            for (int j = 1; j <= sc.NCOL; ++j) {
                const std::size_t n = cell_index(sc, k, i, j);
                const int s = SUP[n];
                if (icb[n] <= 0 || s < 0) continue;
                const double x = CUR[n];
                double dev = 0.0;
                if (x < cnmin[n] - tol)
                    dev = std::abs(x - cnmin[n]);
                else if (x > cnmax[n] + tol)
                    dev = std::abs(x - cnmax[n]);
                else
                    continue;
                ++res.outside;
                // Marking adds 1000, so code 3 becomes 1003. That is above 30, so a later call
                // counts the cell as outside again but does not mark it twice. The units digit
                // stays the same, so 17 still means no upper bound as 1017.
                if (s <= 30 && s != 7) {
                    SUP[n] = s + 1000;
                    ++res.marked;
                }
                // Keeps the worst cell, and on a tie the first one found. A value of 0.12 over a
                // bound of 0.10 with G = 0.2 gives a deviation of 0.1.
                if (dev / G > res.deviation) {
                    res.col = j;
                    res.row = i;
                    res.lay = k;
                    res.value = x;
                    res.deviation = dev / G;
                    res.upper = cnmax[n];
                    res.lower = cnmin[n];
                }
            }
}

// A component in neither list is passed over. For liquids, special = 0 is the ordinary call; any
// other value lets only the component with that number through. Gas components ignore special.
void CNMINMAX(State& state, int c, int mode, int special, std::span<const double> OLD,
              std::span<const double> CUR, const RangeSources& src, std::span<double> cnmin,
              std::span<double> cnmax, RangeResult& res) {
    // Only the position and the value are cleared. The counts, the deviation and the bounds keep
    // what the caller put in, so the worst cell can be compared over several components.
    if (c == 1 || state.KOMPLIST.BOUNDSTARTSW != 0) {
        res.col = res.row = res.lay = 0;
        res.value = 0.0;
    }
    const std::size_t cells = std::size_t(state.STEUERCOM.NCELL);
    const auto liquid_slice = src.ICBUND.first(cells);
    if (in_list(state.KOMPLIST.LIQLIST, c)) {
        if (special == 0) {
            CNMINMAX2(state, c, mode, OLD, CUR, src, liquid_slice, false, cnmin, cnmax, res);
        } else if (special == c) {
            // With ICOMPBOTH above 0 the codes come from the second NCELL entries of ICBUND, which
            // must then hold twice the cell count; a negative value does nothing.
            const int both = state.STEUERCOM.ICOMPBOTH;
            if (both == 0)
                CNMINMAX2(state, c, mode, OLD, CUR, src, liquid_slice, false, cnmin, cnmax, res);
            else if (both > 0)  // the special pass: liquid flows over the gas slice
                CNMINMAX2(state, c, mode, OLD, CUR, src, src.ICBUND.subspan(cells, cells), false,
                          cnmin, cnmax, res);
        }
    } else if (in_list(state.KOMPLIST.GASLIST, c)) {
        CNMINMAX2(state, c, mode, OLD, CUR, src, liquid_slice, true, cnmin, cnmax, res);
    }
}

// A value is moved only when it misses its bound by more than the tolerance, and then onto the
// bound itself. Smaller misses stay as they are.
void CNCLIP(State& state, std::span<double> CONC, std::span<double> CONC2,
            std::span<const int> icb, int c, std::span<const double> cnmin,
            std::span<const double> cnmax) {
    const double tol = state.STOFFDAT.EPS[std::size_t(c - 1)];
    // With ICODEFLAG above 0 only the lower bound is enforced.
    const bool upper = state.STEUERCOM.ICODEFLAG <= 0;
    for (std::size_t n = 0; n < std::size_t(state.STEUERCOM.NCELL); ++n) {
        if (icb[n] <= 0) continue;
        double x = CONC[n];
        if (x < cnmin[n] - tol)
            x = cnmin[n];
        else if (upper && x > cnmax[n] + tol)
            x = cnmax[n];
        // CONC2 is overwritten in every cell with a positive code, clipped or not, so both fields
        // agree there afterwards. Other cells keep their values in both.
        CONC[n] = CONC2[n] = x;
    }
}

void copy_fixed_values(std::span<const int> codes, std::span<const double> source,
                       std::span<double> cnew, std::span<double> cold, std::span<double> citer) {
    for (std::size_t n = 0; n < codes.size(); ++n)
        if (codes[n] < 0) cnew[n] = cold[n] = citer[n] = source[n];
}

// The array domains has two halves: the current index of each cell, then the index to go back to,
// so it must be twice as long as codes1. positive starts anew in each call, while switches is
// added to what the caller passes.
void switch_domain_indices(std::span<const int> codes1, std::span<const int> codes2,
                           std::span<const double> value, std::span<const double> threshold,
                           double tol, std::span<int> domains, int& switches, int& positive) {
    const std::size_t n_cells = codes1.size();
    positive = 0;
    for (std::size_t n = 0; n < n_cells; ++n) {
        if (codes1[n] <= 0 || codes2[n] <= 0) continue;
        const int dom = std::abs(domains[n]);
        // Reaching the threshold of its domain, less the tolerance, makes the index negative. The
        // absolute value taken above keeps the domain number, so the same threshold is found in
        // the next call. Index 0 has no threshold and goes to the other branch.
        if (dom >= 1 && value[n] >= threshold[std::size_t(dom - 1)] - tol) {
            domains[n] = -dom;
            ++switches;
        } else {
            const int back = domains[n_cells + n];
            if (back != domains[n]) ++switches;
            domains[n] = back;
        }
        if (domains[n] > 0) ++positive;
    }
}

void marked_cell_value(const STEUERCOM& sc, std::span<const int> marks, int col, int row,
                       int lay, double given, double& result, double& zero) {
    // With this mark neither result nor zero is touched, so the caller must have set both
    // beforehand.
    if (marks[cell_index(sc, lay, row, col)] == -666) return;
    result = given;
    zero = 0.0;
}

}  // namespace brisol
