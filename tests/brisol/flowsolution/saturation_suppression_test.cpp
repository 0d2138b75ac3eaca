// SATSUPPRESS on small columns and rows: marking, the inflow drop rule,
// clamping, the recharge layer, lifting by boundaries and the switch values.
#include "brisol/flowsolution/saturation_suppression.h"

#include <vector>

#include "flowsolution_fixture.h"

namespace brisol::testing {
namespace {

// A test calls cells() first, overwrites the arrays it cares about, then calls run(). In liq and
// gas, 1 is an active cell, -999 a suppressed one and 999 one held active by recharge or a
// boundary; supp holds 1 for suppressed gas, -1 for a dry cell and 0 for neither.
class SuppressionTest : public FlowSolutionTest {
  public:
    void cells(int nrow, int ncol, int nlay, std::vector<double> s) {
        // The grid comes first: NCELL and N_comptot, read below, size the arrays.
        grid(nrow, ncol, nlay, 2);
        const auto n = std::size_t(st->STEUERCOM.NCELL);
        SATTAB& t = pt->SATTAB;
        t.NDATASET = 1;
        // Gas is suppressed from a saturation of 0.95 on, that value included. Cells that are not
        // suppressed are kept within the margin, from 0.01 to 0.99.
        t.SWGAS[0] = 0.95;
        t.SATMARGIN = 0.01;
        liq.assign(n, 1);
        gas.assign(n, 1);
        supp.assign(n, 0);
        sw = s;
        qrow.assign(n, 0.0);
        qcol.assign(n, 0.0);
        qlay.assign(n, 0.0);
        // Two blocks of n entries: the current domain of each cell, then the one a river or
        // boundary puts back.
        irock.assign(2 * n, 1);
        irch.assign(std::size_t(nrow * ncol), 1);
        const int nc = st->STEUERCOM.N_comptot;
        // Room for a single record of each package, zeroed so that nothing of an earlier case
        // remains in it.
        well.assign(std::size_t(23 + nc), 0.0);
        river.assign(std::size_t(7 + nc), 0.0);
        ghb.assign(std::size_t(7 + nc), 0.0);
    }
    // The switch is sw_ because sw is the saturation array.
    void run(int sw_) {
        SATSUPPRESS(*st, *pt, sw_, liq, supp, sw, gas, {}, {}, {}, qrow, qcol, qlay, irock, irch,
                    well, river, ghb);
    }
    std::vector<int> liq, gas, supp, irock, irch;
    std::vector<double> sw, qrow, qcol, qlay, well, river, ghb;
};

TEST_F(SuppressionTest, MarkingAndClamping) {
    struct Case {
        const char* what;
        int nlay;
        std::vector<double> s;
        // An entry is the flow through the face below its cell, positive downwards: 1e-6 in the
        // first entry feeds gas to cell 2, -1e-6 feeds it to cell 1.
        std::vector<double> qlay;
        std::vector<int> gas;
        std::vector<int> supp, gas_after;
        std::vector<double> s_after;
        // ngasact includes the suppressed cells, hence 3 in the first case, but leaves out gas
        // codes of 0 and -1.
        int nsupchg, ngasact;
    };
    const Case cases[] = {
        {"fully saturated, no gas flow: every cell",
         3,
         {1.0, 1.0, 0.95},
         {0, 0, 0},
         {1, 1, 1},
         {1, 1, 1},
         {-999, -999, -999},
         {1.0, 1.0, 0.95},
         3,
         3},
        {"gas sent down from the cell above: not suppressed",
         2,
         {0.5, 1.0},
         {1e-6, 0},
         {1, 1},
         {0, 0},
         {1, 1},
         {0.5, 0.99},
         0,
         2},
        {"gas rising from the cell below: not suppressed",
         2,
         {1.0, 0.5},
         {-1e-6, 0},
         {1, 1},
         {0, 0},
         {1, 1},
         {0.99, 0.5},
         0,
         2},
        {"flows within 1e-10 do not count",
         2,
         {0.5, 1.0},
         {1e-10, 0},
         {1, 1},
         {0, 1},
         {1, -999},
         {0.5, 1.0},
         1,
         2},
        {"an inactive gas neighbour sends nothing",
         2,
         {0.5, 1.0},
         {1e-6, 0},
         {0, 1},
         {0, 1},
         {0, -999},
         {0.5, 1.0},
         1,
         1},
        {"a fixed gas variable is not suppressed; dry saturations clamp",
         2,
         {1.0, 0.0},
         {0, 0},
         {-1, 1},
         {0, 0},
         {-1, 1},
         {0.99, 0.01},
         0,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // cells() resets gas and the flows, so the values of the case must follow it.
        cells(1, 1, c.nlay, c.s);
        qlay = c.qlay;
        gas = c.gas;
        st->STEUERCOM.NSUPCHG = 0;
        run(1);
        EXPECT_EQ(supp, c.supp);
        EXPECT_EQ(gas, c.gas_after);
        EXPECT_EQ(sw, c.s_after);
        EXPECT_EQ(st->STEUERCOM.NSUPCHG, c.nsupchg);
        EXPECT_EQ(st->STEUERCOM.NGASACT, c.ngasact);
        EXPECT_EQ(st->STEUERCOM.NLIQACT, c.nlay);
    }
}

TEST_F(SuppressionTest, SwitchValuesAndLifting) {
    // 0: nothing changes, not even the counts.
    cells(1, 1, 2, {1.0, 1.0});
    // No count of a grid of two cells can give 77, so it shows that the switch 0 returns before
    // counting.
    st->STEUERCOM.NLIQACT = 77;
    run(0);
    EXPECT_EQ(st->STEUERCOM.NLIQACT, 77);
    EXPECT_EQ(supp, (std::vector<int>{0, 0}));
    // Suppressed, then a negative switch lifts every suppression and counts.
    run(1);
    EXPECT_EQ(gas, (std::vector<int>{-999, -999}));
    st->STEUERCOM.NSUPCHG = 0;
    // Lifting without a new marking: the saturations are still 1.0, yet both cells end active.
    run(-99);
    EXPECT_EQ(gas, (std::vector<int>{1, 1}));
    EXPECT_EQ(supp, (std::vector<int>{0, 0}));
    EXPECT_EQ(st->STEUERCOM.NSUPCHG, 2);
    EXPECT_EQ(st->STEUERCOM.NGASACT, 2);
    // A positive switch lifts and rebuilds: the cells stay suppressed.
    run(1);
    st->STEUERCOM.NSUPCHG = 0;
    run(1);
    EXPECT_EQ(gas, (std::vector<int>{-999, -999}));
    // Two liftings and two new markings; the count is of changes made, even where a cell ends as
    // it began.
    EXPECT_EQ(st->STEUERCOM.NSUPCHG, 4);
    EXPECT_EQ(st->STEUERCOM.NGASACT, 2);
}

TEST_F(SuppressionTest, DryCellsAndBoundaries) {
    // Dry markers: in the recharge layer 999 without counting, elsewhere -999.
    cells(1, 1, 2, {0.5, 0.5});
    st->PAKETCOM.RCHON = true;
    // The recharge of the only column enters layer 2, so cell 2 is the one held active.
    irch = {2};
    supp = {-1, -1};
    st->STEUERCOM.NSUPCHG = 0;
    run(1);
    EXPECT_EQ(liq, (std::vector<int>{-999, 999}));
    EXPECT_EQ(supp, (std::vector<int>{-1, 0}));
    EXPECT_EQ(st->STEUERCOM.NSUPCHG, 1);

    struct Case {
        const char* what;
        int package;  // 1 well, 2 river, 3 boundary
        // The record starts with layer, row and column; a negative layer means gas, and -2 is
        // still layer 2. For a boundary the sign decides whether a gas suppression is lifted.
        std::vector<double> rec;
        int marker;
        int liq_after, gas_after;
        int irock_after;
    };
    const Case cases[] = {
        {"gas well at the absolute layer lifts the gas suppression",
         1,
         {-2, 1, 1, 0, 0, 0, 1.0e-3},
         1,
         1,
         999,
         1},
        {"liquid injection lifts a dry cell", 1, {2, 1, 1, 0, 5.0e-3, 0, 0}, -1, 999, 1, 1},
        {"a river lifts a dry cell and restores its domain",
         2,
         {2, 1, 1, 0, 0, 0, 0, 0},
         -1,
         999,
         1,
         3},
        {"a gas boundary lifts the gas suppression", 3, {-2, 1, 1, 0, 0, 0, 0, 0}, 1, 1, 999, 3},
        {"a water boundary does not lift a gas suppression",
         3,
         {2, 1, 1, 0, 0, 0, 0, 0},
         1,
         1,
         -999,
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A positive marker is not preset: the saturation of 1.0 makes the run suppress the gas of
        // cell 2 itself. For a dry cell 0.5 stays below 0.95, so that only the -1 in supp counts.
        // cells() has set irch back to 1, which keeps cell 2 out of the recharge layer.
        cells(1, 1, 2, {0.5, c.marker > 0 ? 1.0 : 0.5});
        supp = {0, c.marker < 0 ? -1 : 0};
        // Cell 2 has -1 in the current block and 3 in the second, so a restored domain reads 3.
        irock = {1, -1, 1, 3};
        if (c.package == 1) {
            st->PAKETCOM.WELLON = true;
            st->STEUERCOM.NWELLS = 1;
            std::copy(c.rec.begin(), c.rec.end(), well.begin());
        } else if (c.package == 2) {
            st->PAKETCOM.RIVERON = true;
            st->STEUERCOM.NRIVER = 1;
            std::copy(c.rec.begin(), c.rec.end(), river.begin());
        } else {
            st->PAKETCOM.GHBON = true;
            st->STEUERCOM.NBOUND = 1;
            std::copy(c.rec.begin(), c.rec.end(), ghb.begin());
        }
        run(1);
        EXPECT_EQ(liq[1], c.liq_after);
        EXPECT_EQ(gas[1], c.gas_after);
        // A well leaves the -1 as it stands. A river or boundary puts back the 3, even the water
        // boundary that lifts no suppression.
        EXPECT_EQ(irock[1], c.package == 1 ? -1 : c.irock_after);
        // Where 999 was set the marker must be cleared too.
        if (c.liq_after == 999 || c.gas_after == 999) {
            EXPECT_EQ(supp[1], 0);
        }
    }
}

}  // namespace
}  // namespace brisol::testing
