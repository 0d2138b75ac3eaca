// Recharge and evapotranspiration of a stress period (rates times the cell
// area, the layer that takes the flux, reuse and the cyclic code), the
// recharge option record and the seasonal recharge of a time step at the
// times of a 365-day year worked out by hand.
#include <string>
#include <vector>

#include "brisol/flowpackages/evt1.h"
#include "brisol/flowpackages/rch1.h"
#include "brisol/model/value_check.h"
#include "stress_test_support.h"

namespace {

using flowtest::f10;
using flowtest::i10;
using flowtest::StressTest;

// Unit numbers of the two input files; setup stores them in IUNIT, input() attaches the test files
// to them, and the option record is expected to report "UNIT 18".
constexpr int RCH = 18, EVT = 15;

// A control record of a constant layer (LOCAT 0) of the array readers.
std::string constant(const char* value) {
    // Two fields of ten columns: the locator 0, then the value. No rows follow, because the reader
    // gives the value to every cell of the array, so one such record stands for a whole recharge,
    // surface or layer array.
    return f10({"0", value});
}

// Fixture of one-row grids whose cells all have an area of 5000 m2, so an expected flux is the
// rate in the file times 5000. RECH and IRCH are each two equal blocks laid end to end; block 1 is
// the working copy and block 2 keeps the base recharge or the layer found.
class Areal : public StressTest {
  protected:
    // One layer row of `ncol` columns over `nlay` layers; every cell 100 x 50.
    void setup(int nlay, int ncol, int option) {
        // The packages are known before the arrays are allocated, as in the start-up.
        state.PAKETCOM.IUNIT[7] = RCH;
        state.PAKETCOM.IUNIT[4] = EVT;
        grid(nlay, 1, ncol);
        auto& f = state.FELDDESK;
        std::fill(f.DYCELL.begin(), f.DYCELL.end(), 100.0);  // width along the row
        std::fill(f.DXCELL.begin(), f.DXCELL.end(), 50.0);   // width along the column
        // Both packages get the same option, so a test may drive either of them after one setup
        // call.
        state.PAKETCOM.NRCHOP = option;
        state.PAKETCOM.NEVTOP = option;
        // The period number matters: the first period also fills block 1 of the recharge layers,
        // later ones touch block 2 only.
        state.ZEITCOM.PERIODNO = 1;
    }
    // Returns a copy of block b, counted from 1. The block length is half the array, so it follows
    // the grid: with two columns, RECH has 4 values and block 2 covers indices 2 and 3.
    std::vector<double> block(int b) {
        const auto& r = state.FELDDESK.RECH;
        const std::size_t a = r.size() / 2;
        return {r.begin() + std::ptrdiff_t(a * std::size_t(b - 1)),
                r.begin() + std::ptrdiff_t(a * std::size_t(b))};
    }
    // Same split as block(), for the layer numbers that say which cell of a column takes the
    // recharge.
    std::vector<int> layers(int b) {
        const auto& r = state.FELDDESK.IRCH;
        const std::size_t a = r.size() / 2;
        return {r.begin() + std::ptrdiff_t(a * std::size_t(b - 1)),
                r.begin() + std::ptrdiff_t(a * std::size_t(b))};
    }
};

TEST_F(Areal, RechargeRateTimesTheCellAreaInBlockOne) {
    setup(1, 1, 1);
    // Code 0 asks for a new array: 1.E-8 x 100 x 50 = 5.0E-5 is what the step has to store.
    input(RCH, "model.rch", i10({0, 0}) + constant("1.E-8"));
    brisol::recharge_stress_step(state);
    EXPECT_DOUBLE_EQ(block(1)[0], 5.0E-5);
    // No cyclic period yet: block 1 holds the base, block 2 is not written.
    EXPECT_EQ(block(2)[0], 0.0);
    EXPECT_FALSE(state.ZEITCOM.rech_base_kept);
    EXPECT_EQ(layers(1), std::vector<int>{1});
    // INRECH holds the code of the record just read, here 0 for a newly read array; a cyclic reuse
    // leaves -99 there.
    EXPECT_EQ(state.ZEITCOM.INRECH, 0);
}

// Periods read, reused, reused cyclic (block 2 takes the base of block 1),
// reused after a seasonal step emptied block 1 (restored), read again (both).
TEST_F(Areal, BaseBlockKeptFromTheFirstCyclicPeriodOn) {
    setup(1, 1, 1);
    // The first number of each record steers the recharge: 0 reads an array, -1 reuses the last
    // one, and -99 reuses it as cyclic. Only the two records with 0 are followed by array data.
    input(RCH, "model.rch",
          i10({0, 0}) + constant("1.E-8") + i10({-1, -1}) + i10({-99, -1}) + i10({-1, -1}) +
              i10({0, 0}) + constant("2.E-8"));
    struct Period {
        bool seasonal_before;  // block 1 emptied as the seasonal step may leave it
        double one, two;
        bool kept;
    };
    // Block 2 stays 0 until the third period, whose -99 copies 5.0E-5 into it. In the fourth,
    // block 1 starts at 0 and is refilled from block 2. The fifth reads 2.E-8 x 5000 = 1.0E-4 and
    // writes both blocks, although its code is not cyclic, because the base is kept from the third
    // period on.
    const Period periods[] = {{false, 5.0E-5, 0.0, false},
                              {false, 5.0E-5, 0.0, false},
                              {false, 5.0E-5, 5.0E-5, true},
                              {true, 5.0E-5, 5.0E-5, true},
                              {false, 1.0E-4, 1.0E-4, true}};
    int period = 0;
    for (const Period& p : periods) {
        state.ZEITCOM.PERIODNO = ++period;
        // Without this zero the fourth period would pass even if block 1 were simply left alone;
        // emptying it shows that a plain reuse takes the kept base.
        if (p.seasonal_before) state.FELDDESK.RECH[0] = 0.0;
        brisol::recharge_stress_step(state);
        EXPECT_DOUBLE_EQ(block(1)[0], p.one) << "period " << period;
        EXPECT_DOUBLE_EQ(block(2)[0], p.two) << "period " << period;
        EXPECT_EQ(state.ZEITCOM.rech_base_kept, p.kept) << "period " << period;
    }
}

TEST_F(Areal, CyclicReuseWritesBothRecordsAndRestoresBlockOne) {
    setup(1, 1, 1);
    // 99 reads an array and makes it cyclic at once; -99 then reuses that array, still cyclic.
    input(RCH, "model.rch", i10({99, 0}) + constant("1.E-8") + i10({-99, -1}));
    brisol::recharge_stress_step(state);
    state.FELDDESK.RECH[0] = 0.0;  // as the seasonal step may leave it
    // The listing grows over both periods, so its length is noted here to compare the second
    // period's records alone.
    const std::size_t before = listing().size();
    state.ZEITCOM.PERIODNO = 2;
    brisol::recharge_stress_step(state);
    EXPECT_EQ(listing_from(before),
              (std::vector<std::string>{
                  "0REUSING RECH FROM LAST STRESS PERIOD",
                  " Cyclic recharge, half a year: 2*rech, half a year: rech=0.  !"}));
    EXPECT_EQ(block(1), block(2));
    // The stress step stores the plain base, 5.0E-5 and not twice that, although the listing
    // speaks of 2*rech; the doubling belongs to RCH1CYCLIC in the time step.
    EXPECT_DOUBLE_EQ(block(1)[0], 5.0E-5);
    EXPECT_EQ(state.ZEITCOM.INRECH, -99);
}

TEST_F(Areal, CyclicPeriodStartingInTheSecondHalfYear) {
    setup(1, 1, 1);
    // 0.6 of a year lies in the dry half, so the stress step empties block 1 itself and only block
    // 2 shows the 5.0E-5 that was read.
    state.ZEITCOM.YEARPOS = 0.6;
    input(RCH, "model.rch", i10({99, 0}) + constant("1.E-8"));
    brisol::recharge_stress_step(state);
    EXPECT_EQ(block(1)[0], 0.0);
    EXPECT_DOUBLE_EQ(block(2)[0], 5.0E-5);
    EXPECT_EQ(listing().back(), " Cyclic recharge, half a year: 2*rech, half a year: rech=0.  !");
}

TEST_F(Areal, RechargeFileEndedReusesEverything) {
    // Option 2 is needed to see the second record: layer numbers are input there, whereas a reuse
    // under option 1 reports RECH alone.
    setup(1, 1, 2);
    input(RCH, "model.rch", "");
    brisol::recharge_stress_step(state);
    EXPECT_EQ(listing(), (std::vector<std::string>{"0REUSING RECH FROM LAST STRESS PERIOD",
                                                   "0REUSING IRCH FROM LAST STRESS PERIOD"}));
}

TEST_F(Areal, RechargeLayerOfTheThreeOptions) {
    // Column 1: only layer 3 active; column 2: no active cell.
    for (int option : {1, 2, 3}) {
        // A fresh grid for each option, so that layers found under the previous option cannot
        // satisfy the checks of the next.
        setup(3, 2, option);
        auto& ib = state.FELDDESK.IBOUND;
        std::fill(ib.begin(), ib.end(), 0);
        ib[4] = 1;  // layer 3, column 1
        // Only option 2 has a layer array in the file. Its constant 2 names a layer that is
        // inactive in both columns, which shows that the number read is taken without a search.
        input(RCH, "model.rch",
              i10({0, 0}) + constant("1.") + (option == 2 ? f10({"0", "2"}) : "") + i10({-1, -1}));
        brisol::recharge_stress_step(state);
        // Option 1 gives layer 1 whatever the codes say. Option 3 searches downwards and finds
        // layer 3 in column 1; column 2 has no active cell and falls back to layer 1.
        const std::vector<int> found =
            option == 1 ? std::vector<int>{1, 1} : std::vector<int>{3, 1};
        if (option == 2) {
            EXPECT_EQ(layers(1), (std::vector<int>{2, 2})) << "the layers read stay in block 1";
            EXPECT_EQ(layers(2), (std::vector<int>{2, 2})) << "and are the input numbers";
        } else if (option == 1) {
            EXPECT_EQ(layers(1), found) << "layer 1 in the first period";
            EXPECT_EQ(layers(2), (std::vector<int>{0, 0})) << "option 1 leaves block 2 alone";
        } else {
            EXPECT_EQ(layers(2), found) << option;
            EXPECT_EQ(layers(1), found) << "copied in the first period, option " << option;
        }
        // In a later period only block 2 follows the boundary codes.
        ib[4] = 0;
        // The active cell of column 1 moves from layer 3 to layer 1. Under option 3 block 2
        // therefore turns from {3, 1} into {1, 1}, while block 1 keeps the result of the first
        // period.
        ib[0] = 1;
        state.ZEITCOM.PERIODNO = 2;
        brisol::recharge_stress_step(state);
        if (option == 3) {
            EXPECT_EQ(layers(2), (std::vector<int>{1, 1}));
            EXPECT_EQ(layers(1), (std::vector<int>{3, 1}));
        }
        if (option == 2) {
            EXPECT_EQ(layers(1), (std::vector<int>{2, 2}));
        }
    }
}

TEST_F(Areal, EvapotranspirationReadReusedAndMultipliedOnce) {
    setup(1, 1, 2);
    // Four codes steer surface, rate, extinction depth and layer in that order, and the arrays
    // follow in the same order. The second record reuses all four.
    input(EVT, "model.evt",
          i10({0, 0, 0, 0}) + constant("10.") + constant("2.E-3") + constant("1.5") +
              f10({"0", "1"}) + i10({-1, -1, -1, -1}));
    brisol::evapotranspiration_stress_step(state);
    auto& f = state.FELDDESK;
    EXPECT_EQ(f.FELD091[0], 10.0);
    EXPECT_DOUBLE_EQ(f.FELD110[0], 10.0);  // 2e-3 x 100 x 50
    EXPECT_EQ(f.FELD109[0], 1.5);
    EXPECT_EQ(f.IAREA2[0], 1);
    const std::size_t before = listing().size();
    brisol::evapotranspiration_stress_step(state);
    EXPECT_EQ(
        listing_from(before),
        (std::vector<std::string>{
            " REUSING SURF FROM LAST STRESS PERIOD", " REUSING EVTR FROM LAST STRESS PERIOD",
            " REUSING EXDP FROM LAST STRESS PERIOD", " REUSING IEVT FROM LAST STRESS PERIOD"}));
    // Still 10 after the reuse; applying the cell area again would give 10 x 5000 = 50000.
    EXPECT_DOUBLE_EQ(f.FELD110[0], 10.0);
    brisol::evapotranspiration_stress_step(state);  // end of the file: silent
    EXPECT_EQ(listing().size(), before + 4);
}

TEST_F(Areal, EvapotranspirationLayerOfOptionThree) {
    setup(3, 2, 3);
    auto& ib = state.FELDDESK.IBOUND;
    std::fill(ib.begin(), ib.end(), 0);
    ib[4] = 1;
    // Nothing is read, yet the layers are still determined from IBOUND: 3 for column 1 and the
    // fallback 1 for the column without an active cell.
    input(EVT, "model.evt", i10({-1, -1, -1, -1}));
    brisol::evapotranspiration_stress_step(state);
    EXPECT_EQ(state.FELDDESK.IAREA2, (std::vector<int>{3, 1}));
}

TEST_F(Areal, LayerIndexOutsideTheGridStops) {
    for (const bool recharge : {true, false}) {
        // Two layers make 1 and 2 the valid indices. Recharge tries 3, just above the range, and
        // evapotranspiration 0, just below it.
        setup(2, 1, 2);
        if (recharge)
            input(RCH, "model.rch", i10({0, 0}) + constant("1.") + f10({"0", "3"}));
        else
            input(EVT, "model.evt", i10({-1, -1, -1, 0}) + f10({"0", "0"}));
        const common::Stop stop = expect_stop([&] {
            if (recharge)
                brisol::recharge_stress_step(state);
            else
                brisol::evapotranspiration_stress_step(state);
        });
        EXPECT_EQ(stop.status, common::EXIT_ERROR);
        EXPECT_EQ(console().back(),
                  recharge ? " ERROR in RCH1STRESS: layer index     3 of row    1, column    1 "
                             "lies outside the grid"
                           : " ERROR in EVT1STRESS: layer index     0 of row    1, column    1 "
                             "lies outside the grid");
    }
}

// Fluxes beyond 1 m a second (scaled to the model time unit), extinction
// depths beyond 1E5 m and surfaces beyond +-1E5 m stop the reader with its
// message; a negative recharge (a withdrawal) within the bound is taken.
TEST_F(Areal, ValueBeyondItsBoundStops) {
    struct Case {
        bool recharge;
        std::string file;
        // The bound of a flux is 1 m a second times this number, so a model in days (86400)
        // accepts up to 8.64E+04 per day.
        double secperunit;
        std::string message;  // empty: taken
    };
    // The value -86400 lies exactly on the bound of a model in days and is accepted, while 99999
    // exceeds it. The evapotranspiration codes of 0 pick the arrays read: {0, -1, 0, -1} reads the
    // surface and then the extinction depth, so the surface 10 has to pass before the depth is
    // refused.
    const Case cases[] = {
        {true, i10({0, 0}) + constant("1e300"), 1.0,
         ": RECHARGE = 1.000000+300 is not within -1.00E+00..1.00E+00 (1.00E+00 m a second) !"},
        {true, i10({0, 0}) + constant("-86400."), 86400.0, ""},
        {true, i10({0, 0}) + constant("99999"), 86400.0,
         ": RECHARGE = 99999 is not within -8.64E+04..8.64E+04 (1.00E+00 m a second) !"},
        {false, i10({0, 0, -1, -1}) + constant("10.") + constant("2147483648"), 1.0,
         ": EVAPOTRANSPIRATION RATE = 2147483648 is not at most 1.00E+00 (1.00E+00 m a second) !"},
        {false, i10({0, -1, 0, -1}) + constant("10.") + constant("1e300"), 1.0,
         ": EXTINCTION DEPTH = 1.000000+300 is not at most 1E5 !"},
        {false, i10({0, -1, -1, -1}) + constant("-1.5e5"), 1.0,
         ": ET SURFACE = -150000 is not within -1E5..1E5 !"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        setup(1, 1, 1);
        state.STEUERCOM.SECPERUNIT = c.secperunit;
        const int unit = c.recharge ? RCH : EVT;
        input(unit, c.recharge ? "model.rch" : "model.evt", c.file);
        const auto step = [&] {
            if (c.recharge)
                brisol::recharge_stress_step(state);
            else
                brisol::evapotranspiration_stress_step(state);
        };
        if (c.message.empty()) {
            step();
            // The bound applies to the rate as read, before the area: the stored flux is -86400 x
            // 5000 = -4.32E8, far beyond it.
            EXPECT_DOUBLE_EQ(block(1)[0], -86400.0 * 100.0 * 50.0);
        } else {
            const common::Stop stop = expect_stop(step);
            EXPECT_EQ(stop.status, common::EXIT_ERROR);
            const std::string reader = c.recharge ? "LESREAL2DR" : "LESREAL2D";
            // Asked after the stop, so this is the record the reader had reached, which its
            // message must name.
            const long record = units().record_number(unit);
            EXPECT_EQ(console().back(), " ERROR in " + reader + ": file " +
                                            brisol::input_file_name(state, unit) + ", record " +
                                            std::to_string(record) + c.message);
        }
        units().close(unit);
    }
}

TEST_F(Areal, RechargeOptions) {
    struct Case {
        int option;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {1, {" OPTION 1 -- RECHARGE TO TOP LAYER"}},
        {2,
         {" OPTION 2 -- RECHARGE TO ONE SPECIFIED NODE IN EACH VERTICAL COLUMN",
          " CELL-BY-CELL FLOW TERMS WILL BE RECORDED ON UNIT 55"}},
        {3, {" OPTION 3 -- RECHARGE TO HIGHEST ACTIVE NODE IN EACH VERTICAL COLUMN"}},
    };
    for (const Case& c : cases) {
        setup(1, 1, 1);
        // Second field is the unit for cell-by-cell flows; 55 adds a listing line, 0 adds none.
        input(RCH, "model.rch", i10({c.option, c.option == 2 ? 55 : 0}));
        const std::size_t before = listing().size();
        int option = 0, cbc = 0;
        brisol::RCH1ALLOC(state, option, RCH, flowtest::LISTING, cbc);
        std::vector<std::string> expected = {
            "0RCH1 -- RECHARGE PACKAGE, VERSION 1, 9/1/87 INPUT READ FROM UNIT 18"};
        expected.insert(expected.end(), c.lines.begin(), c.lines.end());
        EXPECT_EQ(listing_from(before), expected);
        EXPECT_EQ(option, c.option);
    }
    setup(1, 1, 1);
    // Options run from 1 to 3, so 4 is the first code past the end.
    input(RCH, "model.rch", i10({4, 0}));
    int option = 0, cbc = 0;
    const common::Stop stop =
        expect_stop([&] { brisol::RCH1ALLOC(state, option, RCH, flowtest::LISTING, cbc); });
    EXPECT_EQ(stop.status, common::EXIT_ERROR);
    EXPECT_EQ(stop.message, " ILLEGAL OPTION CODE. SIMULATION ABORTING");
}

struct CyclicCase {
    const char* name;
    double totim, delt;  // days
    double position;
    // True if the recharge must be twice the base, false if it must be zero.
    bool doubled;
};

// Day 182 is at 0.4986 of the year and still wet, day 183 at 0.5014 is dry. A fraction within
// 5.0E-9 of a whole year counts as 0, so rounding in the time sum cannot leave the position just
// below 1. A negative time wraps round: -0.25 becomes 0.75.
const CyclicCase kCyclic[] = {
    {"Day182", 182.0, 1.0, 182.0 / 365.0, true},
    {"Day183", 183.0, 1.0, 183.0 / 365.0, false},
    {"WholeYear", 365.0, 1.0, 0.0, true},
    {"JustBelowAWholeYear", 365.0 * (1.0 - 5.0E-9), 1.0, 0.0, true},
    {"NegativeQuarterYear", -0.25 * 365.0, 1.0, 0.75, false},
    // f = 0.49995: above 0.5 - 0.0001 x (one year) but below 0.5 - 0.0001 / 365.
    {"YearLongStepMovesTheSwitch", 0.49995 * 365.0, 365.0, 0.49995, false},
    {"DayStepKeepsTheSwitch", 0.49995 * 365.0, 1.0, 0.49995, true},
};

class Cyclic : public ::testing::TestWithParam<CyclicCase> {};

TEST_P(Cyclic, SeasonalRecharge) {
    const CyclicCase& c = GetParam();
    const std::vector<double> base = {1.0, -3.0};
    // Neither 9.0 nor the position -1.0 below is a possible result, so a value left unwritten
    // fails the test.
    std::vector<double> rech = {9.0, 9.0};
    double position = -1.0;
    brisol::RCH1CYCLIC(rech, 1, 2, base, position, 86400.0, c.delt, c.totim);
    EXPECT_NEAR(position, c.position, 1e-9);
    // Doubling for half a year and zero for the other half keep the yearly sum of the base. A
    // withdrawal keeps its sign: -3 becomes -6.
    EXPECT_EQ(rech, c.doubled ? (std::vector<double>{2.0, -6.0}) : (std::vector<double>{0.0, 0.0}));
}

INSTANTIATE_TEST_SUITE_P(RCH1CYCLIC, Cyclic, ::testing::ValuesIn(kCyclic),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
