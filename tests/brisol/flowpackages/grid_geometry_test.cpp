// The barrier list and the grid geometry: barrier records and their listing,
// connection factors worked out by hand, location errors, cell-centre
// elevations and thicknesses, inactive thin cells, row and column coordinates.
#include "brisol/flowpackages/grid_geometry.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "brisol/flowpackages/hfb1.h"
#include "flow_test_support.h"

namespace {

using flowtest::FlowTest;
using flowtest::LISTING;

constexpr int IN = 18;

std::string count_record(int n) {
    char r[16];
    std::snprintf(r, sizeof r, "%10d\n", n);
    return r;
}
std::string barrier(int r1, int c1, int r2, int c2, double factor) {
    char r[64];
    std::snprintf(r, sizeof r, "%10d%10d%10d%10d%10g\n", r1, c1, r2, c2, factor);
    return r;
}

// A grid of NLAY x NROW x NCOL cells with uniform properties that each test
// adjusts, and the barrier tables.
class FlowGeometry : public FlowTest {
protected:
    int NLAY = 1, NROW = 1, NCOL = 1;
    std::vector<double> YROW, XCOL, DELC, DELR, HY, CCFAC, CRFAC, TRPY, TOP, BOT, BARRIERS;
    std::vector<int> IBOUND;
    std::array<int, 200> LAYCON{};
    std::array<int, 200> NBARLAY{};

    void grid(int nlay, int nrow, int ncol) {
        NLAY = nlay;
        NROW = nrow;
        NCOL = ncol;
        state.STEUERCOM.NLAY = nlay;
        state.STEUERCOM.NROW = nrow;
        state.STEUERCOM.NCOL = ncol;
        const std::size_t n = std::size_t(nlay * nrow * ncol);
        YROW.assign(std::size_t(nrow), -1.0);
        XCOL.assign(std::size_t(ncol), -1.0);
        DELC.assign(n, 1.0);
        DELR.assign(n, 1.0);
        HY.assign(n, 1.0);
        CCFAC.assign(n, -1.0);
        CRFAC.assign(n, -1.0);
        TRPY.assign(std::size_t(nlay), 1.0);
        TOP.assign(n, 10.0);
        BOT.assign(n, 0.0);
        IBOUND.assign(n, 1);
        LAYCON.fill(3);
    }
    std::size_t at(int k, int i, int j) const {
        return std::size_t(((k - 1) * NROW + (i - 1)) * NCOL + (j - 1));
    }
    // Reads the barrier file (the counts of every layer and the records).
    void barriers(const std::string& file, int NHFB) {
        input(IN, "model.hfb", file);
        BARRIERS.assign(std::size_t(5 * NHFB), 0.0);
        brisol::HFB1READ(state, BARRIERS, IN, NLAY, LISTING, NHFB, LAYCON, NBARLAY);
        units().close(IN);
    }
    void check() {
        brisol::DZCHECK(state, YROW, XCOL, DELC, DELR, HY, CCFAC, CRFAC, TRPY, TOP, BOT, BARRIERS,
                        int(BARRIERS.size() / 5), LISTING, IBOUND, NBARLAY);
    }
};

// Without barriers the connection factors are those of the layer: one
// value a layer (1 to the next row, TRPY to the next column), the rest of
// the arrays left as they are; with a barrier, one value a cell.
TEST_F(FlowGeometry, ConnectionFactorsWithoutBarriersHoldOneValueALayer) {
    grid(3, 2, 2);
    TRPY = {0.5, 2.0, 4.0};
    check();
    EXPECT_EQ(std::vector<double>(CCFAC.begin(), CCFAC.begin() + 3),
              (std::vector<double>{1.0, 1.0, 1.0}));
    EXPECT_EQ(std::vector<double>(CRFAC.begin(), CRFAC.begin() + 3), TRPY);
    for (std::size_t c = 3; c < CCFAC.size(); ++c) {
        EXPECT_EQ(CCFAC[c], -1.0) << c;
        EXPECT_EQ(CRFAC[c], -1.0) << c;
    }
    grid(3, 2, 2);
    TRPY = {0.5, 2.0, 4.0};
    barriers(count_record(0) + count_record(1) + barrier(1, 1, 2, 1, 0.1) + count_record(0), 1);
    check();
    EXPECT_EQ(CRFAC[at(3, 2, 2)], 4.0);
    EXPECT_EQ(CCFAC[at(3, 2, 2)], 1.0);
    EXPECT_LT(CCFAC[at(2, 1, 1)], 1.0);
}

TEST_F(FlowGeometry, BarrierListListing) {
    grid(2, 3, 3);
    LAYCON[1] = 0;  // transmissivity caption in layer 2
    barriers(count_record(1) + barrier(2, 1, 2, 2, 0.1) + count_record(0), 2);
    std::vector<std::string> expected{
        "", "", "",
        " HORIZONTAL FLOW BARRIERS -- LISTED BY LAYERS.  WITHIN EACH LAYER, THE LOCATION OF A "
        "BARRIER IS IDENTIFIED BY",
        " THE 2 CELLS ON BOTH SIDES OF THE BARRIER.  THE ROW AND COLUMN NUMBER OF THE TWO CELLS "
        "ARE RESPECTIVELY ",
        " IROW1, ICOL1, AND IROW2, ICOL2.",
        "0    1 HORIZONTAL FLOW BARRIERS IN LAYER  1",
        std::string(21, ' ') + "IROW1     ICOL1     IROW2     ICOL2  HYD. COND./WIDTH  BARRIER NO.",
        std::string(21, ' ') + std::string(71, '-'),
        std::string(20, ' ') + "    2         1         2         2       0.1000              1",
        "0    0 HORIZONTAL FLOW BARRIERS IN LAYER  2"};
    EXPECT_EQ(listing(), expected);
    EXPECT_EQ(NBARLAY[0], 1);
    EXPECT_EQ(NBARLAY[1], 0);
    EXPECT_EQ(std::vector<double>(BARRIERS.begin(), BARRIERS.begin() + 5),
              (std::vector<double>{2, 1, 2, 2, 0.1}));

    const std::size_t before = listing().size();
    barriers(count_record(0) + count_record(1) + barrier(1, 3, 2, 3, 2.5e-4), 1);
    EXPECT_EQ(listing_from(before + 8)[0],
              std::string(21, ' ') + "IROW1     ICOL1     IROW2     ICOL2   TRANSMIS./WIDTH   BARRIER NO.");
    EXPECT_EQ(listing().back(),
              std::string(20, ' ') + "    1         3         2         3" + "     " + "  0.2500E-03" +
                  "          1");
}

TEST_F(FlowGeometry, BarrierOutsideTheGridOrBeyondTheTotalStops) {
    grid(1, 3, 3);
    struct Case {
        std::string record;
        int NHFB;
        std::string message;
    };
    const Case cases[] = {
        {barrier(3, 3, 4, 3, 0.1), 1,
         " ERROR in HFB1READ: barrier no.    1 of layer   1 lies outside the grid (NROW =    3, NCOL =    3)"},
        {barrier(1, 0, 1, 1, 0.1), 1,
         " ERROR in HFB1READ: barrier no.    1 of layer   1 lies outside the grid (NROW =    3, NCOL =    3)"},
        {barrier(1, 1, 1, 2, 0.1), 0,
         " ERROR in HFB1READ: barrier no.    1 of layer   1 exceeds the total of    0 barriers"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const std::size_t before = listing().size();
        const common::Stop stop = expect_stop([&] { barriers(count_record(1) + c.record, c.NHFB); });
        units().close(IN);
        EXPECT_EQ(stop.status, common::EXIT_ERROR);
        std::string record = c.record;
        record.pop_back();
        const std::vector<std::string> all = listing_from(before);
        ASSERT_GE(all.size(), 2u);
        EXPECT_EQ(all[all.size() - 2], c.message);
        EXPECT_EQ(all.back(), " Record: " + record);
        EXPECT_EQ(stop.message, " Record: " + record);
    }
}

// Hand calculation: T = 2 HY1 HY2 / (DELR1 HY2 + DELR2 HY1) and the factor of
// the connection c F / (c + T F).
TEST_F(FlowGeometry, BarrierFactorsByHand) {
    grid(1, 2, 3);
    TRPY[0] = 2.0;
    // Row 1, columns 1|2: DELR 10 and 30, HY 2 and 8: T = 32/140; F = TRPY = 2.
    DELR[at(1, 1, 1)] = 10;
    DELR[at(1, 1, 2)] = 30;
    HY[at(1, 1, 1)] = 2;
    HY[at(1, 1, 2)] = 8;
    // Column 3, rows 1|2: DELC 4 and 6, HY 3 and 3: T = 18/30 = 0.6; F = 1.
    DELC[at(1, 1, 3)] = 4;
    DELC[at(1, 2, 3)] = 6;
    HY[at(1, 1, 3)] = 3;
    HY[at(1, 2, 3)] = 3;
    barriers(count_record(2) + barrier(1, 2, 1, 1, 0.5) + barrier(2, 3, 1, 3, 0.3), 2);
    check();
    const double T = 32.0 / 140.0;
    EXPECT_NEAR(CRFAC[at(1, 1, 1)], 0.5 * 2.0 / (0.5 + T * 2.0), 1e-15);
    EXPECT_NEAR(CCFAC[at(1, 1, 3)], 1.0 / 3.0, 1e-15);
    // Untouched connections keep their start values.
    EXPECT_EQ(CRFAC[at(1, 1, 2)], 2.0);
    EXPECT_EQ(CCFAC[at(1, 1, 1)], 1.0);
    // The rows of the table are stored with the smaller row and column first.
    EXPECT_EQ(BARRIERS, (std::vector<double>{1, 1, 1, 2, 0.5, 1, 3, 2, 3, 0.3}));
}

TEST_F(FlowGeometry, ReversedBarrierReducesTheFactorOfTheSmallerColumn) {
    grid(1, 5, 3);
    barriers(count_record(1) + barrier(5, 3, 5, 2, 0.1), 1);
    check();
    EXPECT_EQ(std::vector<double>(BARRIERS.begin(), BARRIERS.begin() + 4), (std::vector<double>{5, 2, 5, 3}));
    // DELR 1, HY 1: T = 1; factor 0.1 / 1.1.
    EXPECT_NEAR(CRFAC[at(1, 5, 2)], 0.1 / 1.1, 1e-15);
    EXPECT_EQ(CRFAC[at(1, 5, 1)], 1.0);
    EXPECT_EQ(CRFAC[at(1, 5, 3)], 1.0);
}

TEST_F(FlowGeometry, BarriersOnOneConnectionCompound) {
    // Two barriers of c = 0.1 on a connection of T = 0.5 act in series:
    // c / (c + 2T) = 1/11.
    grid(1, 1, 2);
    for (double& d : DELR) d = 10.0;
    for (double& h : HY) h = 5.0;
    barriers(count_record(2) + barrier(1, 1, 1, 2, 0.1) + barrier(1, 2, 1, 1, 0.1), 2);
    check();
    EXPECT_NEAR(CRFAC[0], 1.0 / 11.0, 1e-15);
}

TEST_F(FlowGeometry, ClosedConnectionsStayClosed) {
    grid(1, 1, 2);
    // A barrier of 0 closes the connection; a second one of 0 keeps it closed
    // (0 x 0 / (0 + T x 0) is taken as 0, not as 0/0).
    barriers(count_record(2) + barrier(1, 1, 1, 2, 0.0) + barrier(1, 1, 1, 2, 0.0), 2);
    check();
    EXPECT_EQ(CRFAC[0], 0.0);
    // Anisotropy 0: the connection is closed before any barrier.
    grid(1, 1, 2);
    TRPY[0] = 0.0;
    barriers(count_record(1) + barrier(1, 1, 1, 2, 0.0), 1);
    check();
    EXPECT_EQ(CRFAC[0], 0.0);
    EXPECT_FALSE(std::isnan(CRFAC[0]));
}

TEST_F(FlowGeometry, BarrierSkippedWithoutConductivity) {
    grid(1, 2, 2);
    HY[at(1, 1, 1)] = -1.0;  // row barrier: skipped when HY of the first cell <= 0
    HY[at(1, 1, 2)] = -1.0;  // column barrier: only HY exactly 0 skips it
    barriers(count_record(2) + barrier(1, 1, 1, 2, 0.1) + barrier(1, 2, 2, 2, 0.1), 2);
    check();
    EXPECT_EQ(CRFAC[at(1, 1, 1)], 1.0);
    // s = DELC1 HY2 + DELC2 HY1 = 1 - 1 = 0: skipped as well.
    EXPECT_EQ(CCFAC[at(1, 1, 2)], 1.0);
}

TEST_F(FlowGeometry, DiagonalBarrierPairStopsAfterAllBarriers) {
    grid(2, 2, 2);
    barriers(count_record(2) + barrier(1, 1, 2, 2, 0.1) + barrier(1, 1, 1, 2, 0.1) +
                 count_record(1) + barrier(2, 1, 1, 2, 0.1),
             3);
    const std::size_t before = listing().size();
    const common::Stop stop = expect_stop([&] { check(); });
    EXPECT_EQ(stop.status, common::EXIT_ERROR);
    EXPECT_EQ(listing_from(before),
              (std::vector<std::string>{" ERROR DETECTED IN LOCATION DATA  OF BARRIER NO.   1",
                                        " ERROR DETECTED IN LOCATION DATA  OF BARRIER NO.   3"}));
    EXPECT_EQ(stop.message, " ERROR DETECTED IN LOCATION DATA  OF BARRIER NO.   3");
    // The good barrier between them was applied.
    EXPECT_NEAR(CRFAC[at(1, 1, 1)], 0.1 / 1.1, 1e-15);
}

// Top and bottom elevations of a 3-layer column: centres and thicknesses by hand.
TEST_F(FlowGeometry, CentreElevationsAndThicknesses) {
    grid(3, 1, 1);
    TOP = {100.0, 80.0, 50.0};
    BOT = {80.0, 50.0, 45.0};
    check();
    EXPECT_EQ(TOP, (std::vector<double>{90.0, 65.0, 47.5}));
    EXPECT_EQ(BOT, (std::vector<double>{20.0, 30.0, 5.0}));
    EXPECT_EQ(IBOUND, (std::vector<int>{1, 1, 1}));
    EXPECT_TRUE(listing().empty());
}

TEST_F(FlowGeometry, CellsWithoutThicknessBecomeInactive) {
    grid(3, 1, 2);
    TOP = {100, 100, 80, 80, 50, 50};
    BOT = {80, 80, 80, 50, 60, 45};
    IBOUND = {1, 1, -1, 1, 0, 1};  // layer 2 column 1: top = bottom; layer 3 column 1 inactive
    check();
    EXPECT_EQ(IBOUND, (std::vector<int>{1, 1, 0, 1, 0, 1}));
    EXPECT_EQ(BOT[4], -10.0);
    const std::vector<std::string> summary{" Flow: Number of cells with dz <= 0 :     1",
                                           " Go on with these cells SET passive ?", ""};
    std::vector<std::string> expected{" layer thickness <= 0 in cell j =   1 i =   1 k =   2"};
    expected.insert(expected.end(), summary.begin(), summary.end());
    EXPECT_EQ(listing(), expected);
    EXPECT_EQ(console(), summary);
}

TEST_F(FlowGeometry, RowAndColumnCoordinates) {
    grid(2, 3, 2);
    // Widths of layer 1 count: DELC of rows 2, 4, 6 and DELR of columns 10, 20.
    for (int k = 1; k <= 2; ++k)
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 2; ++j) {
                DELC[at(k, i, j)] = k == 1 ? 2.0 * i : 99.0;
                DELR[at(k, i, j)] = k == 1 ? 10.0 * j : 99.0;
            }
    check();
    EXPECT_EQ(YROW, (std::vector<double>{11.0, 8.0, 3.0}));
    EXPECT_EQ(XCOL, (std::vector<double>{5.0, 20.0}));
    // No barriers: the factors of the two layers.
    EXPECT_EQ(std::vector<double>(CRFAC.begin(), CRFAC.begin() + 2), std::vector<double>(2, 1.0));
    EXPECT_EQ(std::vector<double>(CCFAC.begin(), CCFAC.begin() + 2), std::vector<double>(2, 1.0));

    grid(1, 1, 1);
    DELC[0] = 7.0;
    check();
    EXPECT_EQ(YROW, std::vector<double>{3.5});
}

}  // namespace
