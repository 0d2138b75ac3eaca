// INJCMAX and SRCCMEAN. Record fields are numbered from 1: layer, row,
// column, rate (wells), concentration of quantity k in field 5 + k of a well,
// 6 + k of a boundary and 7 + k of a river record.
#include "brisol/transport/value_ranges.h"

#include <algorithm>
#include <cstdlib>

#include "brisol/input/job_file_syntax.h"
#include "common/one_based.h"

namespace brisol {
using common::at;

namespace {

// The cell of a record (absolute layer); false when a number is not positive.
bool record_cell(const STEUERCOM& sc, const double* rec, std::size_t& n) {
    // The layer number counts by its absolute value, so -3 and 3 name the same layer. All three
    // numbers are cut towards zero, so 0.7 becomes 0 and the record is refused. On false, n keeps
    // its former value and must not be used.
    const int k = std::abs(int(rec[0])), i = int(rec[1]), j = int(rec[2]);
    if (k <= 0 || i <= 0 || j <= 0) return false;
    n = cell_index(sc, k, i, j);
    return true;
}

// The cell of column (i, j) in the recharge or evapotranspiration layer.
std::size_t layer_cell(const STEUERCOM& sc, std::span<const int> layer, std::size_t col) {
    // With a single layer the layer list is not read at all. Otherwise it holds layer numbers from
    // 1, while col counts from 0 over one layer: layer 3 of a 10 x 20 grid and col 5 give 2 * 200
    // + 5 = 405.
    const int k = sc.NLAY == 1 ? 1 : layer[col];
    return std::size_t(k - 1) * std::size_t(sc.NROW) * std::size_t(sc.NCOL) + col;
}

}  // namespace

void INJCMAX(State& state, int KPER, std::span<const double> CONC, std::span<const double> RECH,
             std::span<const int> IRCH, std::span<const double> CRCH,
             std::span<const int> ICBUND, std::span<const double> WELLS) {
    const STEUERCOM& sc = state.STEUERCOM;
    auto& lo = state.BILANZCOM.CLOW;
    auto& hi = state.BILANZCOM.CHIGH;
    const int N = sc.N_comptot, m = sc.N_ncomp;
    const std::size_t cells = std::size_t(sc.NCELL), area = std::size_t(sc.NROW * sc.NCOL);
    // Only the first period resets the ranges. Later calls go on widening what BILANZCOM still
    // holds, so the periods have to be run in ascending order.
    if (KPER < 2) {
        for (int k = 1; k <= m; ++k) lo[at(k)] = hi[at(k)] = 0.0;
        if (N > m) {  // the temperature's range starts empty
            lo[at(N)] = 1e10;
            hi[at(N)] = -1e10;
        }
    }
    if (state.PAKETCOM.WELLON)
        for (int r = 0; r < sc.NWELLS; ++r) {
            const double* rec = &WELLS[std::size_t(r) * std::size_t(N + 23)];
            std::size_t n = 0;
            if (!record_cell(sc, rec, n)) continue;
            // Only a well with a positive rate raises the component bounds, and they are capped at
            // 1: a bound of 0.2 and a well value of 1.3 give 1.0.
            if (ICBUND[n] > 0 && rec[3] > 0 && m > 0) {
                for (int k = 1; k <= m; ++k)
                    hi[at(k)] = std::min(1.0, std::max(hi[at(k)], rec[4 + k]));
                const int c = state.STOFFDAT.ICONTROL, g = state.STOFFDAT.IGASPART;
                // This stands after the loop over k because the bound of component c must already
                // include this well before it is copied to g.
                if (sc.ICOMPBOTH > 0 && c > 0 && g > 0) hi[at(g)] = hi[at(c)];
            }
            // The second slice of ICBUND, offset by the number of cells, decides for quantity N,
            // whereas the components use the first slice.
            if (m < N && ICBUND[cells + n] > 0) {
                hi[at(N)] = std::max(hi[at(N)], rec[4 + N]);
                lo[at(N)] = std::min(lo[at(N)], rec[4 + N]);
            }
        }
    if (state.PAKETCOM.RCHON)
        for (std::size_t col = 0; col < area; ++col) {
            if (RECH[col] <= 0) continue;
            if (ICBUND[layer_cell(sc, IRCH, col)] == 0) continue;
            // Recharge raises the bound of only those components whose LIQLIST entry is their own
            // number. CRCH holds one full areal slice per component.
            for (int k = 1; k <= m; ++k)
                if (state.KOMPLIST.LIQLIST[at(k)] == k)
                    hi[at(k)] = std::max(hi[at(k)], CRCH[at(k) * area + col]);
        }
    // From the second period on the range is already preset and includes the initial field, so
    // CONC is not looked at again.
    if (KPER >= 2) return;
    for (int k = 1; k <= N; ++k)
        for (std::size_t n = 0; n < cells; ++n) {
            const double c = CONC[at(k) * cells + n];
            // These limits are the neutral start values of a minimum and a maximum. The tests
            // after the branches skip a bound that still has its neutral value.
            double low = 1e10, high = -1e10;
            if (k <= m) {
                if (ICBUND[n] == 0) continue;
                // A component is cut to the range 0 to 1 before it widens anything: -0.01 counts
                // as 0 for the lower bound, and 1.2 counts as 1 for the upper bound.
                low = std::max(0.0, c);
                high = std::min(1.0, c);
            } else {
                if (ICBUND[cells + n] == 0) continue;
                low = std::min(1e10, c);
                high = std::max(-1e10, c);
            }
            if (low < 1e10) lo[at(k)] = std::min(lo[at(k)], low);
            if (high > -1e10) hi[at(k)] = std::max(hi[at(k)], high);
        }
}

void SRCCMEAN(State& state, std::span<const double> CONC, std::span<const double> RECH,
              std::span<const int> IRCH, std::span<const double> CRCH,
              std::span<const double> EVTR, std::span<const int> IEVT,
              std::span<const double> CEVT, std::span<const int> IBOUND,
              std::span<const int> ICBUND, std::span<const double> WELLS,
              std::span<const double> BNDS, std::span<const double> BNDFLOW,
              std::span<const double> RIVR, std::span<const double> RIVFLOW) {
    const STEUERCOM& sc = state.STEUERCOM;
    const PAKETCOM& pk = state.PAKETCOM;
    const int N = sc.N_comptot;
    const std::size_t cells = std::size_t(sc.NCELL), area = std::size_t(sc.NROW * sc.NCOL);
    // Each quantity has its own sum and count, shared by the cell loop and all source types below.
    // A source record therefore weighs as much as one cell, whatever its flow.
    for (int j = 1; j <= N; ++j) {
        const std::size_t q = std::size_t(j - 1);
        double s = 0.0;
        int count = 0;
        // Sources without a positive concentration are left out of the count as well as the sum:
        // source values 0.2, 0 and 0.4 add 0.6 with a count of 2.
        auto add = [&](double v) {
            if (v > 0) {
                s += v;
                ++count;
            }
        };
        for (std::size_t n = 0; n < cells; ++n)
            if (ICBUND[n] != 0) {
                s += CONC[q * cells + n];
                ++count;
            }
        auto open_cell = [&](std::size_t n) { return IBOUND[n] > 0 && ICBUND[n] != 0; };
        // Field numbers start at 1 but rec at 0, hence the -1: for wells (offset 5) quantity 2 is
        // field 7 and is read from rec[6].
        auto records = [&](std::span<const double> list, int nrec, int reclen, int offset,
                           std::span<const double> flow, bool wells) {
            for (int r = 0; r < nrec; ++r) {
                const double* rec = &list[std::size_t(r) * std::size_t(reclen)];
                std::size_t n = 0;
                if (!record_cell(sc, rec, n) || !open_cell(n)) continue;
                // A well carries its rate in its own record and is called with an empty flow list,
                // so flow may be indexed only when wells is false.
                if ((wells ? rec[3] : flow[std::size_t(r)]) > 0) add(rec[offset + j - 1]);
            }
        };
        if (pk.WELLON) records(WELLS, sc.NWELLS, N + 23, 5, {}, true);
        if (pk.GHBON) records(BNDS, sc.NBOUND, N + 7, 6, BNDFLOW, false);
        // Rivers, recharge and evapotranspiration contribute only to a quantity whose LIQLIST
        // entry is its own number.
        if (state.KOMPLIST.LIQLIST[q] == j) {
            if (pk.RIVERON) records(RIVR, sc.NRIVER, N + 7, 7, RIVFLOW, false);
            for (std::size_t col = 0; col < area; ++col) {
                // A run without transport or source/sink mixing keeps no
                // recharge or evapotranspiration concentrations (all 0 in a
                // full array).
                if (pk.RCHON && RECH[col] > 0 && q * area + col < CRCH.size() &&
                    open_cell(layer_cell(sc, IRCH, col)))
                    add(CRCH[q * area + col]);
                if (pk.EVTON && EVTR[col] > 0 && q * area + col < CEVT.size() &&
                    open_cell(layer_cell(sc, IEVT, col)))
                    add(CEVT[q * area + col]);
            }
        }
        // Without a contribution the mean is 0 and the lower limit takes over: EPS = 0.01 then
        // gives CREF = 0.00001.
        const double mean = count > 0 ? s / count : 0.0;
        state.STOFFDAT.CREF[q] = std::max(mean, 0.001 * state.STOFFDAT.EPS[q]);
    }
}

}  // namespace brisol
