// The admissible range on a row of three cells (1 x 1 x 3), its check and
// the clipping, and the three cell-field helpers.
#include "brisol/transport/concentration_range.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace brisol_test {
namespace {

using namespace brisol;

// Holds the fields CNMINMAX reads and writes for one row, with defaults that describe a system
// without flow, sources or decay. A test changes a few of them and calls run(). `res` lives on
// between calls, so a test that wants fresh counts assigns a new RangeResult.
struct Row {
    State state;
    std::vector<int> ibound = std::vector<int>(3, 1), icbund = std::vector<int>(6, 1),
                     sup = std::vector<int>(3, 0), none_i;
    std::vector<double> zero = std::vector<double>(3, 0.0), rate = std::vector<double>(3, 0.0),
                        qcol = std::vector<double>(3, 0.0), wells, flows;
    std::vector<double> old = {0.4, 0.2, 0.1}, cur = {0.4, 0.2, 0.1};
    std::vector<double> cnmin = std::vector<double>(3), cnmax = std::vector<double>(3);
    std::vector<double> work = std::vector<double>(6);
    RangeResult res;
    Row() {
        preset_records(state);
        auto& sc = state.STEUERCOM;
        sc.NLAY = sc.NROW = 1;
        sc.NCOL = 3;
        sc.NCELL = 3;
        sc.N_ncomp = 1;
        sc.N_comptot = 1;
        sc.IHEAT = 0;
        state.KOMPLIST.LIQLIST[0] = 1;
        // With the maximum fraction at 1 the cap lies above the values used here. EPS is the
        // tolerance of 0.01 that the check and clip tests work with.
        state.STOFFDAT.MAXFRAC[1] = 1.0;
        state.STOFFDAT.EPS[0] = 0.01;
        wells.assign(24, 0.0);
    }
    // Has to refer to the vectors of this Row: the marks that CNMINMAX sets in SUP are read back
    // from `sup`.
    RangeSources sources() {
        RangeSources s;
        s.IBOUND = ibound;
        s.ICBUND = icbund;
        s.SUP = sup;
        s.WELLS = wells;
        s.WELLGASRATE = flows;
        // One vector of zeros serves for six flow fields, so water moves along the columns alone,
        // through qcol.
        s.QROWL = s.QLAYL = s.QROWG = s.QLAYG = s.QCOLG = zero;
        s.QCOLL = qcol;
        s.RATE = rate;
        // With a step of 1 the decay rate ln 2 halves a value.
        s.DT = 1.0;
        s.START = work;
        return s;
    }
    void run(int mode) { CNMINMAX(state, 1, mode, 0, old, cur, sources(), cnmin, cnmax, res); }
};

TEST(ConcentrationRange, RangeCases) {
    struct Case {
        const char* what;
        int mode;
        std::function<void(Row&)> setup;
        std::vector<double> lo, hi;
    };
    // 0.95 in single precision. The factors 1.1 and 1.01 are written out below in the same way,
    // since the comparison allows just a few units in the last place.
    const double f95 = 0.949999988079071;
    const std::vector<Case> cases = {
        {"no flow: the old values, lower bound at 95 percent", 0, [](Row&) {},
         {0.4 * f95, 0.2 * f95, 0.1 * f95}, {0.4, 0.2, 0.1}},
        // The range of a cell takes in the ranges of the cells that feed it, the
        // whole way upstream, and the mirrored row gives the mirrored range.
        {"inflow from the left neighbour", 0, [](Row& r) { r.qcol = {1.0, 1.0, 0.0}; },
         {0.4 * f95, 0.2 * f95, 0.1 * f95}, {0.4, 0.4, 0.4}},
        {"the mirrored row: inflow from the right neighbour", 0,
         [](Row& r) {
             r.old = r.cur = {0.1, 0.2, 0.4};
             // Entry j is the flow between cells j and j+1, and a negative one runs towards the
             // lower column. Cell 3 with 0.4 thus feeds cell 2, which feeds cell 1.
             r.qcol = {-1.0, -1.0, 0.0};
         },
         {0.1 * f95, 0.2 * f95, 0.4 * f95}, {0.4, 0.4, 0.4}},
        {"a fixed-head cell feeding its neighbour takes in the water of value 0", 0,
         [](Row& r) {
             // Cell 1 gives off 1.0 and receives nothing from the row, so the balance comes from
             // outside with value 0. That lower bound travels on to cells 2 and 3.
             r.ibound[0] = -1;
             r.qcol = {1.0, 1.0, 0.0};
         },
         {0.0, 0.0, 0.0}, {0.4, 0.4, 0.4}},
        {"a fixed-head cell that passes its inflow out keeps its range", 0,
         [](Row& r) {
             // Cell 3 receives 1.0 from cell 2, so no outside water is needed to balance it and no
             // bound drops to 0.
             r.ibound[2] = -1;
             r.qcol = {1.0, 1.0, 0.0};
         },
         {0.4 * f95, 0.2 * f95, 0.1 * f95}, {0.4, 0.4, 0.4}},
        {"codes 7, 17 and 27 have no upper bound", 0, [](Row& r) { r.sup = {7, 17, 27}; },
         {0, 0, 0}, {1e20, 1e20, 1e20}},
        {"code 7 given anywhere: 10 percent up, lower bound 0", 0,
         [](Row& r) { r.state.STEUERCOM.ICODEFLAG = 1; },
         {0, 0, 0}, {0.4 * 1.100000023841858, 0.2 * 1.100000023841858, 0.1 * 1.100000023841858}},
        {"a negative source concentration widens only to 0", 0,
         [](Row& r) {
             r.state.PAKETCOM.WELLON = true;
             r.state.STEUERCOM.NWELLS = 1;
             r.wells = std::vector<double>(24, 0.0);
             // The first three entries place the well in column 2, the fourth is its inflow and
             // entry 5 its concentration. The lower bound of that cell becomes 0, not -5.
             r.wells[0] = r.wells[1] = 1;
             r.wells[2] = 2;
             r.wells[3] = 1.0;
             r.wells[5] = -5.0;
         },
         {0.4 * f95, 0.0, 0.1 * f95}, {0.4, 0.2, 0.1}},
        {"own-cell decay widens in mode 1 only", 1,
         [](Row& r) {
             r.state.ZEITCOM.IREACT = 1;
             // exp(-ln 2 * 1) = 0.5, so the minimum of cell 1 falls from 0.4 to 0.2 before the 95
             // percent are taken; the maximum stays.
             r.rate = {std::log(2.0), 0.0, 0.0};
         },
         {0.2 * f95, 0.2 * f95, 0.1 * f95}, {0.4, 0.2, 0.1}},
        {"decay ignored in mode 0", 0,
         [](Row& r) {
             r.state.ZEITCOM.IREACT = 1;
             r.rate = {std::log(2.0), 0.0, 0.0};
         },
         {0.4 * f95, 0.2 * f95, 0.1 * f95}, {0.4, 0.2, 0.1}},
        {"the cap of the maximum mass fraction", 0,
         [](Row& r) { r.state.STOFFDAT.MAXFRAC[1] = 0.25; },
         {0.4 * f95, 0.2 * f95, 0.1 * f95}, {0.25 * 1.0099999904632568, 0.2, 0.1}},
        {"no maximum mass fraction: no cap, the maximum never below the minimum", 0,
         [](Row& r) {
             r.state.STOFFDAT.MAXFRAC[1] = 0.0;
             r.qcol = {1.0, 1.0, 0.0};
         },
         {0.4 * f95, 0.2 * f95, 0.1 * f95}, {0.4, 0.4, 0.4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new Row for each case, so that no setting leaks into the next.
        Row r;
        c.setup(r);
        r.run(c.mode);
        for (int n = 0; n < 3; ++n) {
            EXPECT_DOUBLE_EQ(r.cnmin[std::size_t(n)], c.lo[std::size_t(n)]) << n;
            EXPECT_DOUBLE_EQ(r.cnmax[std::size_t(n)], c.hi[std::size_t(n)]) << n;
        }
    }
}

TEST(ConcentrationRange, CheckCountsMarksAndReportsTheWorstCell) {
    Row r;
    // Mode 0 sets the bounds that the mode 2 calls below check against. The codes set afterwards
    // do not change them: cell 1 with code 7 still counts as outside 0.4.
    r.run(0);
    EXPECT_DOUBLE_EQ(r.res.upper, 0.4);
    EXPECT_DOUBLE_EQ(r.res.lower, 0.1 * 0.949999988079071);
    r.sup = {7, 0, 1005};
    // Cells 1 and 3 exceed their maxima 0.4 and 0.1 by more than 0.01. Cell 2 lies on the limit
    // and is not counted.
    r.cur = {0.5, r.cnmin[1] - 0.01, 0.9};  // cell 2 exactly at cnmin - tol
    r.run(2);
    EXPECT_EQ(r.res.outside, 2);
    EXPECT_EQ(r.res.marked, 0);  // code 7 and a marked code are not marked
    EXPECT_EQ(r.sup, (std::vector<int>{7, 0, 1005}));
    EXPECT_EQ(r.res.col, 3);
    EXPECT_DOUBLE_EQ(r.res.value, 0.9);
    // The excess of cell 3 over its own maximum is divided by the largest maximum of the row:
    // 0.8/0.4 = 2, against 0.1/0.4 for cell 1.
    EXPECT_DOUBLE_EQ(r.res.deviation, (0.9 - 0.1) / 0.4);
    r.sup = {0, 0, 0};
    r.cur = {0.5, 0.2, 0.1};
    r.res = RangeResult{};
    r.run(2);
    EXPECT_EQ(r.res.outside, 1);
    EXPECT_EQ(r.res.marked, 1);
    // Marking turns code 0 into 1000.
    EXPECT_EQ(r.sup[0], 1000);
    EXPECT_DOUBLE_EQ(r.res.upper, 0.4);
    // A nonzero fourth-list entry exempts the component from the check.
    r.state.KOMPLIST.BOUNDLIST[0] = 1;
    r.res = RangeResult{};
    r.run(2);
    EXPECT_EQ(r.res.outside, 0);
}

TEST(ConcentrationRange, ClipCases) {
    Row r;
    std::vector<double> lo = {0.1, 0.1, 0.1}, hi = {0.5, 0.5, 0.5};
    std::vector<int> icb = {1, 1, 0};
    // 0.05 is further than the tolerance 0.01 below the bound and is raised to 0.1; 0.09 lies on
    // the limit and stays. Cell 3 has code 0, so neither array is touched there and c2 keeps its
    // -1.
    std::vector<double> c = {0.05, 0.1 - 0.01, 0.9}, c2(3, -1.0);
    r.state.STEUERCOM.NCELL = 3;
    CNCLIP(r.state, c, c2, icb, 1, lo, hi);
    EXPECT_EQ(c, (std::vector<double>{0.1, 0.1 - 0.01, 0.9}));
    EXPECT_EQ(c2, (std::vector<double>{0.1, 0.1 - 0.01, -1.0}));
    icb = {1, 1, 1};
    // At the upper side 0.51 is on the limit and stays, while 0.6 and 0.7 are cut to 0.5.
    c = {0.6, 0.7, 0.51};
    CNCLIP(r.state, c, c2, icb, 1, lo, hi);
    EXPECT_EQ(c, (std::vector<double>{0.5, 0.5, 0.51}));
    r.state.STEUERCOM.ICODEFLAG = 1;  // code 7 given: no upper clip
    c = {0.6, 0.05, 0.51};
    CNCLIP(r.state, c, c2, icb, 1, lo, hi);
    EXPECT_EQ(c, (std::vector<double>{0.6, 0.1, 0.51}));
}

TEST(ConcentrationRange, CellFieldHelpers) {
    std::vector<int> codes = {-1, 1, -2};
    std::vector<double> src = {1, 2, 3}, a(3), b(3), c(3);
    copy_fixed_values(codes, src, a, b, c);
    // Cells with a negative code take the source value, the other one gets 0.
    EXPECT_EQ(a, (std::vector<double>{1, 0, 3}));
    EXPECT_EQ(c, (std::vector<double>{1, 0, 3}));

    std::vector<int> c1 = {1, 1, 1}, c2 = {1, 1, 0}, dom = {1, -2, 1, 1, 2, 3};
    std::vector<double> value = {0.95, 0.1, 0.99}, thr = {1.0, 1.0};
    int switches = 0, positive = -1;
    // Cell 1 is within 0.1 of its threshold 1.0 and its index turns negative; cell 2 is far below
    // and turns positive again. Cell 3 would qualify with 0.99 but has a 0 in c2, so it keeps its
    // index. The second half of dom stays as it was.
    switch_domain_indices(c1, c2, value, thr, 0.1, dom, switches, positive);
    EXPECT_EQ(dom, (std::vector<int>{-1, 2, 1, 1, 2, 3}));
    EXPECT_EQ(switches, 2);
    EXPECT_EQ(positive, 1);

    STEUERCOM sc;
    sc.NLAY = 1;
    sc.NROW = 1;
    sc.NCOL = 2;
    std::vector<int> marks = {0, -666};
    double result = 9, zero = 9;
    // The first index is the column. Cell 2 carries -666 and leaves both outputs at 9; cell 1 with
    // mark 0 gets the value 5 and a zero.
    marked_cell_value(sc, marks, 2, 1, 1, 5.0, result, zero);
    EXPECT_EQ(result, 9.0);
    marked_cell_value(sc, marks, 1, 1, 1, 5.0, result, zero);
    EXPECT_EQ(result, 5.0);
    EXPECT_EQ(zero, 0.0);
}

}  // namespace
}  // namespace brisol_test
