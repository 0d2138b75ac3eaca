// NUMUNK and VERDIL. The two-phase numbering and the compaction apply one and
// the same rule for which position carries an unknown (header), so that the
// count check agrees on the first call for every combination of codes.
#include "brisol/flowsolution/unknown_numbering.h"

#include <algorithm>
#include <string>

#include "brisol/flowsolution/cell_grid.h"
#include "brisol/model/listing.h"
#include "brisol/model/zero_page_table.h"
#include "common/console.h"
#include "common/edit_format.h"
#include "common/stop.h"

namespace brisol {

namespace {

constexpr const char* FMT_FLOW_MISMATCH = "(1X,A,I2,A)";
constexpr const char* FMT_TRANSPORT_MISMATCH = "(1X,A,I3,A,I2,A)";
constexpr const char* FMT_COUNT_HEADER = "(1X,A)";
constexpr const char* FMT_COUNTS = "(1X,8I9)";
constexpr const char* COUNT_HEADER =
    "      ngg       m1     nggl       m0     nggg       m2     nggs       m3";

// Renumberings in a row after which the run stops instead of trying again.
constexpr int MAX_RETRIES = 10;

bool two_phase(const STEUERCOM& sc) {
    return sc.NPhase == 2 || sc.NPhase == 3;
}

// Block-1 entry in list d (1..6) of cell m.
int& entry(std::span<int> lists, int ncell, int d, int m) {
    // The six lists lie one after the other with NCELL values each. With 100 cells, direction 3 of
    // cell 7 is index 2 * 100 + 7 - 1 = 206.
    return lists[std::size_t((d - 1) * ncell + m - 1)];
}

// Rows of the two-phase table: position, column, row and layer blocks.
void table_row(std::span<int> table, int bs, int r, int position, const CellGrid& g, int m) {
    table[std::size_t(r - 1)] = position;
    table[std::size_t(bs + r - 1)] = g.column(m);
    table[std::size_t(2 * bs + r - 1)] = g.row(m);
    table[std::size_t(3 * bs + r - 1)] = g.layer(m);
}

// Turns the neighbour positions of cell m into row numbers by subtracting the empty positions up
// to the neighbour. Codes 1, 0, 1 give offsets 0, 1, 1, so position 3 becomes row 2. The neighbour
// may lie behind m, so the offsets have to be complete before the first call, and a second call
// for the same cell would subtract twice.
void to_dense(std::span<int> lists, std::span<const int> offsets, int ncell, int m) {
    for (int d = 1; d <= 6; ++d) {
        int& q = entry(lists, ncell, d, m);
        if (q != 0) q = std::max(q - offsets[std::size_t(q - 1)], 0);
    }
}

// Works in two passes: the first counts and stores raw neighbour positions beside the running
// number of empty ones, the second makes them dense. An unknown is kept for a code of at least 1;
// in transport with keep 0 a negative exclusion flag removes it as well. In other calls excl is
// not read and may be empty. With no cells, count keeps its value.
void number_single_block(int& count, std::span<const int> codes, std::span<int> lists,
                         std::span<int> offsets, int mode, std::span<const int> excl, int keep,
                         const CellGrid& g) {
    const int n = g.ncell;
    if (n > 0) count = 0;
    const bool filter = mode == 0 && keep == 0;
    auto kept = [&](int m) {
        return codes[std::size_t(m - 1)] >= 1 && !(filter && excl[std::size_t(m - 1)] < 0);
    };
    // Every entry is set, 0 where no neighbour takes part; the zeros leave
    // pages of zeros (beyond the grid's top and bottom layer) untouched.
    int empty = 0;
    for (int m = 1; m <= n; ++m) {
        const bool own = kept(m);
        if (!own) ++empty;
        else ++count;
        for (int d = 1; d <= 6; ++d) {
            const int nb = own ? g.neighbour(m, d) : 0;
            store_keeping_zero_pages(entry(lists, n, d, m), nb != 0 && kept(nb) ? nb : 0);
        }
        offsets[std::size_t(m - 1)] = empty;
    }
    for (int m = 1; m <= n; ++m)
        if (kept(m)) to_dense(lists, offsets, n, m);
}

// The liquid flow numbering in one list of NCELL: the row (1-based) of each
// cell with a code above 0, else 0. Its rows read their neighbours' rows
// from it at the grid's offsets (FLOWROW1PH), the six lists' entries.
void number_liquid_rows(int& count, std::span<const int> codes, std::span<int> rows,
                        std::span<int> offsets, int n) {
    // One pass is enough here, because a cell's own row depends on the empty positions before it
    // and on no neighbour. Codes 1, 0, 1 give rows 1, 0, 2.
    if (n > 0) count = 0;
    int empty = 0;
    for (int m = 1; m <= n; ++m) {
        const bool own = codes[std::size_t(m - 1)] >= 1;
        if (!own) ++empty;
        else ++count;
        store_keeping_zero_pages(rows[std::size_t(m - 1)], own ? m - empty : 0);
        offsets[std::size_t(m - 1)] = empty;
    }
}

// Numbers the blocks in the order liquid, gas, capillary saturation, with r running through all
// three. VERDIL copies its rows in the same order, so row r of the table describes compacted row
// r. nggg and nggs are raised but not reset, and have to arrive as 0, as NUMUNK sets them.
void number_two_phase(State& st, int& nggl, std::span<const int> codes, std::span<int> lists1,
                      std::span<int> offsets, int& nggg, int& nggs, std::span<int> lists2,
                      std::span<int> table, std::span<const int> IROCK, const CellGrid& g) {
    const int n = g.ncell;
    const int bs = 3 * n;
    auto liq = [&](int m) { return codes[std::size_t(m - 1)] > 0; };
    auto gas = [&](int m) { return codes[std::size_t(n + m - 1)] > 0; };
    auto suppressed = [&](int m) { return liq(m) && gas(m) && IROCK[std::size_t(m - 1)] < 0; };
    if (n > 0) {
        nggl = 0;
        std::fill_n(lists1.begin(), 6 * n, 0);
        std::fill_n(lists2.begin(), 6 * n, 0);
    }
    // This count is not restarted at the second block, which makes the gas rows follow the liquid
    // ones. With three cells, liquid codes 1, 0, 1 and gas codes 1, 1, 0, the offsets are 0, 1, 1,
    // 1, 1, 2, and the gas unknown of cell 2, position 5, becomes row 4.
    int empty = 0;
    int r = 0;
    for (int m = 1; m <= n; ++m) {  // block 1: liquid pressures
        if (!liq(m)) {
            ++empty;
        } else {
            table_row(table, bs, ++r, m, g, m);
            ++nggl;
            for (int d = 1; d <= 6; ++d) {
                const int nb = g.neighbour(m, d);
                if (nb != 0 && liq(nb)) entry(lists1, n, d, m) = nb;
            }
        }
        offsets[std::size_t(m - 1)] = empty;
    }
    int nsupp = 0;
    for (int m = 1; m <= n; ++m) {  // block 2: gas pressures (saturations where suppressed)
        if (!gas(m)) {
            ++empty;
        } else {
            table_row(table, bs, ++r, n + m, g, m);
            if (suppressed(m)) {
                ++nggs;
                ++nsupp;
            } else {
                ++nggg;
            }
            for (int d = 1; d <= 6; ++d) {
                const int nb = g.neighbour(m, d);
                // A gas row needs its neighbour's pressure. The block-2 unknown of a suppressed
                // neighbour is a saturation, so the entry points to that cell's liquid pressure in
                // block 1 instead. Being suppressed requires a positive liquid code, so that
                // position does carry an unknown.
                if (nb != 0 && gas(nb)) entry(lists2, n, d, m) = suppressed(nb) ? nb : n + nb;
            }
        }
        offsets[std::size_t(n + m - 1)] = empty;
    }
    st.STEUERZUS.NSATSUPP = g.nlay > 0 ? nsupp : 0;
    for (int m = 1; m <= n; ++m) {  // block 3: saturations with a capillary row
        if (liq(m) && gas(m) && IROCK[std::size_t(m - 1)] > 0) {
            table_row(table, bs, ++r, 2 * n + m, g, m);
            ++nggs;
        }
    }
    for (int m = 1; m <= n; ++m) {
        if (liq(m)) to_dense(lists1, offsets, n, m);
        if (gas(m)) to_dense(lists2, offsets, n, m);
    }
}

// Copies row k of the uncompacted system to row m (both 1-based).
void copy_row(std::span<double> SA, std::span<int> IA, std::span<double> rhs, std::span<double> x,
              int k, int m) {
    // Works in place: the callers raise m at most once per position k, so m never exceeds k and a
    // row is read before it can be written over. Of the matrix, the diagonal and the start index
    // move; the off-diagonal entries stay where they are until VERDIL's last loop.
    rhs[std::size_t(m - 1)] = rhs[std::size_t(k - 1)];
    x[std::size_t(m - 1)] = x[std::size_t(k - 1)];
    SA[std::size_t(m - 1)] = SA[std::size_t(k - 1)];
    IA[std::size_t(m - 1)] = IA[std::size_t(k - 1)];
}

// A row ends where the next one starts. The last row has no successor, so its end is set from its
// number of slots. When a later block adds rows, its first copy writes its own start index over
// this value.
void close_last_row(std::span<int> IA, int m, int slots) {
    if (m > 0) IA[std::size_t(m)] = IA[std::size_t(m - 1)] + slots;
}

// The counts come in pairs of numbered and found: the total, then the liquid, gas and saturation
// unknowns. counter is the value before it is raised, so the first report of a series says 0
// times.
void report_mismatch(State& st, bool flow, int q, int counter, const int (&counts)[8]) {
    std::vector<std::string> records =
        flow ? common::format_records(
                   FMT_FLOW_MISMATCH,
                   {"WARNING in VERDIL-FLOW: variable numbers not consistent after", counter,
                    " times !"})
             : common::format_records(
                   FMT_TRANSPORT_MISMATCH,
                   {"ERROR in VERDIL-Transport (", q, "): variable numbers not consistent after",
                    counter, " times !"});
    records.push_back(common::format_line(FMT_COUNT_HEADER, {COUNT_HEADER}));
    records.push_back(common::format_line(
        FMT_COUNTS,
        {counts[0], counts[1], counts[2], counts[3], counts[4], counts[5], counts[6], counts[7]}));
    to_listing_then_console(st, records);
}

}  // namespace

void number_flow_unknowns(State& st, int& nggl, int& nggg, int& nggs) {
    FELDDESK& f = st.FELDDESK;
    const std::size_t n = std::size_t(st.STEUERCOM.NCELL);
    if (two_phase(st.STEUERCOM)) {
        const std::span<int> lists(f.ICELL12);
        // The codes and the row table are parts of one array. The numbering reads the first 2
        // NCELL values of IBOUND and writes from 3 NCELL on, so the two views do not collide.
        NUMUNK(st, nggl, f.IBOUND, lists.subspan(0, 6 * n), f.ICOLIDX, 1, {}, nggg, nggs,
               lists.subspan(6 * n, 6 * n),
               std::span<int>(f.IBOUND).subspan(std::size_t(unknown_block_size(st.STEUERCOM))),
               f.RPDOM, 0);
    } else {
        NUMUNK(st, nggl, f.IBOUND, f.IFACE6, f.ICELLWK, 1, {}, nggg, nggs, {}, {}, {}, 0);
    }
}

int mark_saturation_unknowns(const State& st, int ngg, std::span<unsigned char> marks) {
    const int n = st.STEUERCOM.NCELL;
    const std::span<const int> codes(st.FELDDESK.IBOUND);
    const std::span<const int> IROCK(st.FELDDESK.RPDOM);
    const std::size_t table = std::size_t(unknown_block_size(st.STEUERCOM));
    VERIFY(ngg >= 0 && marks.size() >= std::size_t(ngg) && codes.size() >= table + std::size_t(ngg),
           "mark_saturation_unknowns: arrays shorter than the unknowns");
    int count = 0;
    for (int r = 0; r < ngg; ++r) {
        const int p = codes[table + std::size_t(r)];
        bool saturation = false;
        // A suppressed saturation can stand in block 2 alone. With 100 cells, position 107 gives m
        // = 6, the index of cell 7.
        if (p > n && p <= 2 * n) {
            const std::size_t m = std::size_t(p - n - 1);
            saturation = codes[m] > 0 && codes[std::size_t(n) + m] > 0 && IROCK[m] < 0;
        }
        marks[std::size_t(r)] = saturation ? 1 : 0;
        count += saturation ? 1 : 0;
    }
    return count;
}

int unknown_block_size(const STEUERCOM& sc) {
    if (sc.NPhase == 0) return (1 + sc.IDUAL) * sc.NCELL;
    if (sc.NPhase == 1) return sc.NCELL;
    return 3 * sc.NCELL;
}

void NUMUNK(State& st, int& count, std::span<const int> codes, std::span<int> lists1,
            std::span<int> offsets, int mode, std::span<const int> excl, int& nggg, int& nggs,
            std::span<int> lists2, std::span<int> rowtable, std::span<const int> IROCK, int keep) {
    if (mode < 0) return;
    flow_inputs_changed(st);  // neighbour lists written anew (of the flow rows or others)
    const CellGrid g(st.STEUERCOM);
    // Cleared for the single-block numberings too, so that no gas or saturation count of an
    // earlier call remains.
    nggg = 0;
    nggs = 0;
    const auto n = std::size_t(g.ncell);
    if (mode >= 1 && two_phase(st.STEUERCOM)) {
        VERIFY(codes.size() >= 2 * n && lists1.size() >= 6 * n && lists2.size() >= 6 * n &&
                   offsets.size() >= 2 * n && rowtable.size() >= 12 * n && IROCK.size() >= n,
               "NUMUNK: arrays shorter than the two-phase numbering needs");
        number_two_phase(st, count, codes, lists1, offsets, nggg, nggs, lists2, rowtable, IROCK, g);
        return;
    }
    if (mode >= 1 && lists1.size() < 6 * n) {
        VERIFY(codes.size() >= n && lists1.size() >= n && offsets.size() >= n,
               "NUMUNK: arrays shorter than the numbering of the rows needs");
        number_liquid_rows(count, codes, lists1, offsets, g.ncell);
        return;
    }
    VERIFY(codes.size() >= n && lists1.size() >= 6 * n && offsets.size() >= n &&
               (mode != 0 || keep != 0 || excl.size() >= n),
           "NUMUNK: arrays shorter than the numbering needs");
    number_single_block(count, codes, lists1, offsets, mode, excl, keep, g);
}

bool liquid_count_mismatch(State& st, int ngg, int rows, std::span<const int> codes,
                           std::span<int> lists, std::span<int> offsets, int& nggl, int& nggg,
                           int& nggs) {
    int& counter = st.STEUERCOM.IRETRYFLOW;
    if (rows == ngg) {
        counter = 0;
        return false;
    }
    // All rows here are liquid, so rows stands for both the total and the liquid count, and
    // nothing is found for gas and saturation.
    const int counts[8] = {ngg, rows, nggl, rows, nggg, 0, nggs, 0};
    report_mismatch(st, true, 0, counter, counts);
    // counter holds the mismatches before this one: 0 at the first and 10 at the eleventh, which
    // stops the run. An agreement in between sets it back to 0.
    if (counter >= MAX_RETRIES) {
        wait_for_line();
        common::stop_run(common::EXIT_ERROR);
    }
    NUMUNK(st, nggl, codes, lists, offsets, 1, {}, nggg, nggs, {}, {}, {}, 0);
    ++counter;
    return true;
}

void VERDIL(State& st, std::span<double> SA, std::span<int> IA, std::span<const int> codes,
            int& ngg, std::span<double> rhs, std::span<const int> excl, int mode,
            std::span<double> unknowns, int compaction, int& last, int keep, int& nggl, int& nggg,
            int& nggs, std::span<const int> IROCK, int q, std::span<double> rhsout,
            std::span<int> flowlists, std::span<int> translists, std::span<int> codetable,
            std::span<double> residual) {
    VERIFY(compaction == 1, "VERDIL is defined for the compaction switch 1 only");
    STEUERCOM& sc = st.STEUERCOM;
    const int n = sc.NCELL;
    const bool flow = mode >= 1;
    const bool twoph = flow && two_phase(sc);
    const bool temperature = !flow && sc.IHEAT == 1 && q == sc.N_comptot && q > 0;
    const std::span<const int> own = temperature ? codes.subspan(std::size_t(n)) : codes;
    auto code = [&](int m) { return own[std::size_t(m - 1)]; };
    auto excluded = [&](int m) { return !flow && excl[std::size_t(m - 1)] < 0 && keep <= 0; };

    int m = 0;
    for (int k = 1; k <= n; ++k) {
        if (code(k) > 0 && !excluded(k)) copy_row(SA, IA, rhs, unknowns, k, ++m);
    }
    // Slots of a row: the six neighbours, and one more for the coupling in a two-phase or dual
    // system.
    close_last_row(IA, m, !flow ? 6 + sc.IDUAL : (twoph ? 7 : 6));
    int m0 = m, m2 = 0, m3 = 0;
    if (twoph) {
        auto liq = [&](int c) { return codes[std::size_t(c - 1)] > 0; };
        auto gas = [&](int c) { return codes[std::size_t(n + c - 1)] > 0; };
        auto irock = [&](int c) { return IROCK[std::size_t(c - 1)]; };
        const int before2 = m;
        for (int c = 1; c <= n; ++c) {
            if (!gas(c)) continue;
            copy_row(SA, IA, rhs, unknowns, n + c, ++m);
            if (liq(c) && irock(c) < 0)
                ++m3;
            else
                ++m2;
        }
        if (m > before2) close_last_row(IA, m, 7);
        const int before3 = m;
        for (int c = 1; c <= n; ++c) {
            if (liq(c) && gas(c) && irock(c) > 0) copy_row(SA, IA, rhs, unknowns, 2 * n + c, ++m);
        }
        if (m > before3) close_last_row(IA, m, 2);
        m3 += m - before3;
    }
    // Second block of the dual model, with rows from position NCELL + 1 on, for a quantity whose
    // list entry names itself. These rows are added to m0, so the report shows one figure for both
    // blocks.
    if (!flow && sc.IDUAL == 1 && q >= 1 && q <= sc.N_ncomp &&
        st.KOMPLIST.LIQLIST[std::size_t(q - 1)] == q) {
        const int before = m;
        for (int c = 1; c <= n; ++c) {
            if (code(c) > 0 && excl[std::size_t(c - 1)] >= 0)
                copy_row(SA, IA, rhs, unknowns, n + c, ++m);
        }
        if (m > before) close_last_row(IA, m, 1);
        m0 += m - before;
    }
    const int m1 = m0 + m2 + m3;
    // By now the rows have been moved in place, and NUMUNK writes its offsets into IA, so after
    // this return the system has to be assembled again. last, rhsout and residual are not set on
    // this path.
    if (m1 != ngg) {
        int& counter = flow ? sc.IRETRYFLOW : sc.IRETRYTRANS;
        const int counts[8] = {ngg, m1, nggl, m0, nggg, m2, nggs, m3};
        report_mismatch(st, flow, q, counter, counts);
        if (counter >= MAX_RETRIES) {
            wait_for_line();
            common::stop_run(common::EXIT_ERROR);
        }
        if (twoph) {
            const int bs = unknown_block_size(sc);
            NUMUNK(st, nggl, codes, flowlists, IA, 1, {}, nggg, nggs,
                   flowlists.subspan(std::size_t(6 * n)), codetable.subspan(std::size_t(bs)), IROCK,
                   0);
        } else if (flow) {
            NUMUNK(st, nggl, codes, flowlists, IA, 1, {}, nggg, nggs, {}, {}, {}, 0);
        } else {
            int unused2 = 0, unused3 = 0;
            NUMUNK(st, ngg, own, temperature ? translists.subspan(std::size_t(6 * n)) : translists,
                   IA, 0, excl, unused2, unused3, {}, {}, {}, keep);
        }
        ++counter;
        return;
    }
    (flow ? sc.IRETRYFLOW : sc.IRETRYTRANS) = 0;

    // Drop entries without a column and, except for a Newton flow system,
    // zero values; each compacted row then gives its residual (one pass).
    // A negative scheme is the Picard start of a Newton job (first part step of a run).
    const int rows = m1;
    const bool keep_zero = flow && sc.ITERSCHEME >= 2;
    // Transport and non-Newton flow systems receive b - A x as right-hand side, which makes them
    // systems for the change of the unknowns; a Newton flow system keeps its b. residual gets b -
    // A x in both cases.
    const bool correction = !flow || sc.ITERSCHEME <= 1;
    VERIFY(rhs.size() >= std::size_t(rows) && unknowns.size() >= std::size_t(rows) &&
               rhsout.size() >= std::size_t(rows) && residual.size() >= std::size_t(rows),
           "VERDIL: system vectors shorter than the rows");
    double* const sa = SA.data();
    int* const ia = IA.data();
    const double* const u = unknowns.data();
    // Indices are 1-based, and the diagonals with one closing index come first. With 3 rows the
    // entries start at 5.
    int w = rows + 2;
    for (int i = 1; i <= rows; ++i) {
        // Begin and end are read before ia[i - 1] is replaced, while ia[i] still holds the old
        // start of the next row. The entries are written back into the same arrays, which needs w
        // never to run ahead of k.
        const int begin = ia[i - 1];
        const int end = ia[i];
        ia[i - 1] = w;
        double res = rhs[std::size_t(i - 1)] - sa[i - 1] * u[i - 1];
        for (int k = begin; k < end; ++k) {
            // Columns are compacted row numbers, so the unknowns have to be compacted too, which
            // copy_row has done above.
            const int col = ia[k - 1];
            const double v = sa[k - 1];
            if (col > 0 && (keep_zero || v != 0.0)) {
                sa[w - 1] = v;
                ia[w - 1] = col;
                ++w;
                res -= v * u[col - 1];
            }
        }
        rhsout[std::size_t(i - 1)] = correction ? res : rhs[std::size_t(i - 1)];
        residual[std::size_t(i - 1)] = res;
    }
    IA[std::size_t(rows)] = w;
    last = w - 1;
    sc.EXPENSEP += unknown_block_size(sc);
}

}  // namespace brisol
