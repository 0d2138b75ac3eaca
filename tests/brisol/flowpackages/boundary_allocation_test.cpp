// FlowAllocation routines of the boundary packages: banner, size line and option
// lines of each, maxima beyond what the grid can use, the illegal
// evapotranspiration option, and the lake and constant-head files that are
// empty or missing.
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "brisol/flowpackages/cal1.h"
#include "brisol/flowpackages/chd1.h"
#include "brisol/flowpackages/drn1.h"
#include "brisol/flowpackages/evt1.h"
#include "brisol/flowpackages/ghb1.h"
#include "brisol/flowpackages/hfb1.h"
#include "brisol/flowpackages/lak1.h"
#include "brisol/flowpackages/riv1.h"
#include "brisol/flowpackages/wel1.h"
#include "brisol/model/value_check.h"
#include "flow_test_support.h"

namespace {

using flowtest::FlowTest;
using flowtest::LISTING;

// Writes one record of ten-column integers. The largest 32-bit value, 2147483647, fills its field
// exactly, so neighbouring fields stay in their columns.
std::string i10(std::initializer_list<int> values) {
    std::string record;
    char field[16];
    for (int v : values) {
        std::snprintf(field, sizeof field, "%10d", v);
        record += field;
    }
    return record + "\n";
}

using FlowAllocation = FlowTest;

TEST_F(FlowAllocation, BannersSizesAndOptions) {
    // The calls below capture these by reference, so they have to outlive the table. The packages
    // take the list maximum and the current count in different orders, and each call puts them in
    // place so that the loop can check one maximum for all.
    int count = 5, maximum = -1, flag = 0, unit = 0, extra2 = 0, extra3 = 0, on = 0;
    struct Case {
        const char* what;
        int unit;
        std::string record;
        // Receives the unit by value. A package that may change its unit gets a copy in the outer
        // variable instead, where the result can still be seen after the call.
        std::function<void(brisol::State&, int)> call;
        std::vector<std::string> lines;
        // Expected results. For evapotranspiration, maximum holds the option code; for a package
        // that returns no flag, flag keeps the 0 set before the call.
        int maximum, flag;
    };
    // The second number of a record is mostly the cell-by-cell flag: positive names a unit,
    // negative asks for printing, 0 adds no line. Evapotranspiration with -4 lists nothing about
    // flows either, yet the flag comes back as -4. Barriers, constant heads and lakes have one
    // number, and calibration has three.
    const Case cases[] = {
        {"drains, recorded", 13, i10({10, 53}),
         [&](brisol::State& s, int u) { brisol::DRN1ALLOC(s, count, maximum, u, LISTING, flag); },
         {"0DRN1 -- DRAIN PACKAGE, VERSION 1, 9/1/87 INPUT READ FROM UNIT 13",
          " MAXIMUM OF   10 DRAINS", " CELL-BY-CELL FLOWS WILL BE RECORDED ON UNIT 53"},
         10, 53},
        {"drains, printed", 13, i10({2, -1}),
         [&](brisol::State& s, int u) { brisol::DRN1ALLOC(s, count, maximum, u, LISTING, flag); },
         {"0DRN1 -- DRAIN PACKAGE, VERSION 1, 9/1/87 INPUT READ FROM UNIT 13",
          " MAXIMUM OF    2 DRAINS", " CELL-BY-CELL FLOWS WILL BE PRINTED WHEN ICBCFL NOT 0"},
         2, -1},
        {"rivers", 14, i10({4, -1}),
         [&](brisol::State& s, int u) { brisol::RIV1ALLOC(s, maximum, count, u, LISTING, flag); },
         {"0RIV1 -- RIVER PACKAGE, VERSION 1, 9/1/87 INPUT READ FROM UNIT 14",
          " MAXIMUM OF    4 RIVER NODES", " CELL-BY-CELL FLOWS WILL BE PRINTED"},
         4, -1},
        {"rivers, no flag", 14, i10({0, 0}),
         [&](brisol::State& s, int u) { brisol::RIV1ALLOC(s, maximum, count, u, LISTING, flag); },
         {"0RIV1 -- RIVER PACKAGE, VERSION 1, 9/1/87 INPUT READ FROM UNIT 14",
          " MAXIMUM OF    0 RIVER NODES"},
         0, 0},
        {"head-dependent boundaries", 17, i10({7, 40}),
         [&](brisol::State& s, int u) { brisol::GHB1ALLOC(s, count, maximum, u, LISTING, flag); },
         {"0GHB1 -- GHB PACKAGE, VERSION 1, 9/1/87 INPUT READ FROM UNIT 17",
          " MAXIMUM OF    7 HEAD-DEPENDENT BOUNDARY NODES",
          " CELL-BY-CELL FLOW WILL BE RECORDED ON UNIT 40"},
         7, 40},
        {"head-dependent boundaries, printed", 17, i10({7, -2}),
         [&](brisol::State& s, int u) { brisol::GHB1ALLOC(s, count, maximum, u, LISTING, flag); },
         {"0GHB1 -- GHB PACKAGE, VERSION 1, 9/1/87 INPUT READ FROM UNIT 17",
          " MAXIMUM OF    7 HEAD-DEPENDENT BOUNDARY NODES",
          " CELL-BY-CELL FLOW WILL BE PRINTED WHEN ICBCFL NOT 0"},
         7, -2},
        {"evapotranspiration option 1", 15, i10({1, 50}),
         [&](brisol::State& s, int u) { brisol::EVT1ALLOC(s, maximum, u, LISTING, flag); },
         {" EVT1 -- EVAPOTRANSPIRATION PACKAGE, VERSION 1, 9/1/87 INPUT READ FROM UNIT 15",
          " OPTION 1 -- EVAPOTRANSPIRATION FROM TOP LAYER",
          " CELL-BY-CELL FLOW TERMS WILL BE SAVED ON UNIT 50"},
         1, 50},
        {"evapotranspiration option 2", 15, i10({2, 0}),
         [&](brisol::State& s, int u) { brisol::EVT1ALLOC(s, maximum, u, LISTING, flag); },
         {" EVT1 -- EVAPOTRANSPIRATION PACKAGE, VERSION 1, 9/1/87 INPUT READ FROM UNIT 15",
          " OPTION 2 -- EVAPOTRANSPIRATION FROM ONE SPECIFIED NODE IN EACH VERTICAL COLUMN"},
         2, 0},
        {"evapotranspiration option 3", 15, i10({3, -4}),
         [&](brisol::State& s, int u) { brisol::EVT1ALLOC(s, maximum, u, LISTING, flag); },
         {" EVT1 -- EVAPOTRANSPIRATION PACKAGE, VERSION 1, 9/1/87 INPUT READ FROM UNIT 15",
          " OPTION 3 -- Evapotranspiration from highest active node in each vertical column"},
         3, -4},
        {"barriers", 18, i10({3}),
         [&](brisol::State& s, int u) { brisol::HFB1ALLOC(s, maximum, u, LISTING); },
         {"0HFB1 -- HORIZONTAL FLOW BARRIER PACKAGE, VERSION 1, 06/13/86 INPUT READ FROM UNIT 18",
          " A TOTAL OF    3 HORIZONTAL FLOW BARRIERS"},
         3, 0},
        {"constant heads", 20, i10({25}),
         [&](brisol::State& s, int u) {
             // CHD1ALLOC sets its unit to 0 when the file is missing or empty, so it works on the
             // outer variable and not on the lambda's parameter.
             unit = u;
             brisol::CHD1ALLOC(s, count, maximum, unit, LISTING);
         },
         {"0CHD1 -- CHD PACKAGE, VERSION 1, 09/23/87 INPUT READ FROM UNIT 20",
          " A TOTAL OF   25 CONSTANT-HEAD CELLS MAY BE SPECIFIED EACH STRESS PERIOD."},
         25, 0},
        {"calibration points (three numbers, the first listed)", 22, i10({4, 8, 9}),
         [&](brisol::State& s, int u) { brisol::CAL1ALLOC(s, maximum, u, LISTING, extra2, extra3, on); },
         {"0CAL1 -- CALIBRATION PACKAGE INPUT READ FROM UNIT 22", " # OF CAL POINTS :    4"}, 4, 0},
        {"lakes", 590, i10({12}),
         [&](brisol::State& s, int u) {
             // Same arrangement as for the constant heads; as the last case, it leaves the 590
             // that is checked after the loop.
             unit = u;
             brisol::LAK1ALLOC(s, maximum, count, unit, LISTING, on);
         },
         {"0LAK1 -- Lake PACKAGE INPUT READ FROM UNIT590", " MAXIMUM OF   12 Lake NODES"}, 12, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        input(c.unit, "package.dat", c.record);
        // Not zero on purpose, so that the 0 expected after the loop must come from the lake call.
        count = 5;
        flag = 0;
        // Cleared for each case, so the switch checked at the end shows the last case alone.
        on = 0;
        const std::size_t before = listing().size();
        c.call(state, c.unit);
        // The whole block of new lines is compared, so an option line that should not appear fails
        // the case as well as one that is absent.
        EXPECT_EQ(listing_from(before), c.lines);
        EXPECT_EQ(maximum, c.maximum);
        EXPECT_EQ(flag, c.flag);
        units().close(c.unit);
    }
    // Set by the calibration case from the second and third numbers of its record. They are not
    // reset in the loop and no later case touches them, so they can be checked here.
    EXPECT_EQ(extra2, 8);
    EXPECT_EQ(extra3, 9);
    EXPECT_EQ(on, 1);       // the lake switch (and before it the calibration switch)
    EXPECT_EQ(count, 0);    // the current lake count
    EXPECT_EQ(unit, 590);
    // With valid input these routines report to the listing and leave the console alone.
    EXPECT_TRUE(console().empty());
}

// A maximum list length sizes the package's list before any entry is read:
// one beyond what a grid of 11 cells can use (two a cell and 1000 more: 1022)
// stops the allocation with the reader's message naming the file, the record
// and the value, before anything is allocated; 1022 itself is taken.
TEST_F(FlowAllocation, MaximumBeyondTheGridStops) {
    // Three dimensions and a cell count that agree: 1 * 1 * 11 = 11 cells, which gives the bound 2
    // * 11 + 1000 = 1022.
    state.STEUERCOM.NLAY = 1, state.STEUERCOM.NROW = 1, state.STEUERCOM.NCOL = 11;
    state.STEUERCOM.NCELL = 11;
    // Output arguments shared by the calls. The loop checks maximum alone; the others are there
    // because the signatures ask for them.
    int count = 0, maximum = 0, flag = 0, nfiles = 0, periods = 0, layers = 0, probes = 0;
    std::vector<int> probeflags(99, 0);
    struct Case {
        const char* what;
        int unit, value;
        std::function<void(brisol::State&, int)> call;
        std::string message;  // empty: taken
    };
    // Common end of the messages. The literals in front of it are joined by the compiler first,
    // and the string is then appended to the result.
    const std::string range = " is not in 0..1022 (two a cell of the grid and 1000 more) !";
    // The values probe both ends of the range: 1022 is taken, 1023 and the negative ones are
    // refused, and 2147483647 shows that a number at the limit of an int is still reported as
    // written.
    const Case cases[] = {
        {"drains", 13, 200000000,
         [&](brisol::State& s, int u) { brisol::DRN1ALLOC(s, count, maximum, u, LISTING, flag); },
         " ERROR in DRN1ALLOC: file @FILE@, record 1: maximum number of drains MXDRN = "
         "200000000" + range},
        {"drains at the bound", 13, 1022,
         [&](brisol::State& s, int u) { brisol::DRN1ALLOC(s, count, maximum, u, LISTING, flag); },
         ""},
        {"drains negative", 13, -1,
         [&](brisol::State& s, int u) { brisol::DRN1ALLOC(s, count, maximum, u, LISTING, flag); },
         " ERROR in DRN1ALLOC: file @FILE@, record 1: maximum number of drains MXDRN = -1" +
             range},
        {"rivers", 14, 1023,
         [&](brisol::State& s, int u) { brisol::RIV1ALLOC(s, maximum, count, u, LISTING, flag); },
         " ERROR in RIV1ALLOC: file @FILE@, record 1: maximum number of river reaches MXRIVR = "
         "1023" + range},
        {"head-dependent boundaries", 17, 2147483647,
         [&](brisol::State& s, int u) { brisol::GHB1ALLOC(s, count, maximum, u, LISTING, flag); },
         " ERROR in GHB1ALLOC: file @FILE@, record 1: maximum number of head-dependent "
         "boundaries MXBND = 2147483647" + range},
        {"wells", 12, 99999,
         [&](brisol::State& s, int u) {
             brisol::WEL1ALLOC(s, maximum, count, u, LISTING, flag, 1, nfiles, periods, layers, 1,
                               1, 11, probes, probeflags, 1, "");
         },
         " ERROR in WEL1ALLOC: file @FILE@, record 1: maximum number of wells MXWELL = 99999" +
             range},
        {"constant heads", 20, 200000000,
         [&](brisol::State& s, int u) { brisol::CHD1ALLOC(s, count, maximum, u, LISTING); },
         " ERROR in CHD1ALLOC: file @FILE@, record 1: maximum number of constant-head cells "
         "MXCHD = 200000000" + range},
        {"constant heads at the bound", 20, 1022,
         [&](brisol::State& s, int u) { brisol::CHD1ALLOC(s, count, maximum, u, LISTING); }, ""},
        {"flow barriers", 18, 200000000,
         [&](brisol::State& s, int u) { brisol::HFB1ALLOC(s, maximum, u, LISTING); },
         " ERROR in HFB1ALLOC: file @FILE@, record 1: number of flow barriers NHFB = 200000000" +
             range},
        {"flow barriers negative", 18, -5,
         [&](brisol::State& s, int u) { brisol::HFB1ALLOC(s, maximum, u, LISTING); },
         " ERROR in HFB1ALLOC: file @FILE@, record 1: number of flow barriers NHFB = -5" + range},
        {"calibration points", 22, 2147483647,
         [&](brisol::State& s, int u) {
             // The last three arguments just receive results here; no expectation reads them.
             brisol::CAL1ALLOC(s, maximum, u, LISTING, count, flag, periods);
         },
         " ERROR in CAL1ALLOC: file @FILE@, record 1: number of calibration points NCAL = "
         "2147483647" + range},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The 0 is the cell-by-cell flag for packages that read one; the others leave it unused.
        input(c.unit, "package.dat", i10({c.value, 0}));
        std::string message = c.message;
        // The name under which the file was opened is asked for at run time, after input() has
        // connected the unit, and takes the place of the six characters of the mark. The cases
        // that are taken have no message and skip this.
        if (const auto at = message.find("@FILE@"); at != std::string::npos)
            message.replace(at, 6, brisol::input_file_name(state, c.unit));
        // An empty message marks a maximum that must be accepted: the call returns and hands back
        // the value from the file.
        if (message.empty()) {
            c.call(state, c.unit);
            EXPECT_EQ(maximum, c.value);
        } else {
            // The stop is caught so that the remaining cases can run. The message has to be the
            // last line on the console and in the listing, so the user sees it in both places.
            const common::Stop stop = expect_stop([&] { c.call(state, c.unit); });
            EXPECT_EQ(stop.status, common::EXIT_ERROR);
            EXPECT_EQ(console().back(), message);
            EXPECT_EQ(listing().back(), message);
        }
        // Reached after a stop too, so the unit is free for the next case, which often uses the
        // same one.
        units().close(c.unit);
    }
}

TEST_F(FlowAllocation, IllegalEvapotranspirationOptionStops) {
    // Options 1 to 3 are the legal codes, so 4 is the first value above them.
    input(15, "model.evt", i10({4, 0}));
    int option = 0, flag = 0;
    const common::Stop stop = expect_stop([&] { brisol::EVT1ALLOC(state, option, 15, LISTING, flag); });
    EXPECT_EQ(stop.status, common::EXIT_ERROR);
    EXPECT_EQ(stop.message, " ILLEGAL ET OPTION CODE. SIMULATION ABORTING");
    EXPECT_EQ(listing().back(), stop.message);
}

TEST_F(FlowAllocation, EmptyLakeFileSwitchesTheLakesOff) {
    // A file without any record and one whose first record is not a number are treated alike: a
    // warning and no lakes, not a stop.
    for (const std::string content : {"", "no number\n"}) {
        input(590, "model.lak", content);
        // MXLAKE and unit start at other values than the expected 0, so the checks prove that the
        // call cleared them. The switch starts at 0 and has to stay there.
        int MXLAKE = 9, NLAKE = 3, unit = 590, on = 0;
        const std::size_t before = listing().size();
        brisol::LAK1ALLOC(state, MXLAKE, NLAKE, unit, LISTING, on);
        EXPECT_EQ(MXLAKE, 0);
        EXPECT_EQ(unit, 0);
        EXPECT_EQ(on, 0);
        EXPECT_EQ(listing_from(before),
                  (std::vector<std::string>{"0LAK1 -- Lake PACKAGE INPUT READ FROM UNIT590",
                                            " WARNING: No LAKE cells     !"}));
        EXPECT_EQ(console().back(), " WARNING: No LAKE cells     !");
        // Closed by its number, because unit has been set to 0 by the call and no longer names the
        // file.
        units().close(590);
    }
}

TEST_F(FlowAllocation, MissingOrEmptyConstantHeadFileSwitchesThePackageOff) {
    const std::vector<std::string> warning{
        " WARNING: File \"name.ch\" for time dependent head boundary condition not existing    !",
        " Set boundary heads constant = initial condition     !"};
    // First an empty file on the unit, then no file opened at all. Both give the same two warnings
    // and the run goes on.
    for (bool open : {true, false}) {
        SCOPED_TRACE(open);
        if (open) input(20, "name.ch", "");
        int NCHDS = 0, MXCHD = 0, unit = 20;
        const std::size_t before = listing().size();
        // The console keeps the lines of the first pass, so its length is noted just like that of
        // the listing.
        const std::size_t console_before = console().size();
        brisol::CHD1ALLOC(state, NCHDS, MXCHD, unit, LISTING);
        // Unit 0 is how the caller learns that the package is off.
        EXPECT_EQ(unit, 0);
        EXPECT_EQ(MXCHD, 0);
        // The warnings are all that is listed. Unlike the lake package, no banner comes before
        // them.
        EXPECT_EQ(listing_from(before), warning);
        const std::vector<std::string> shown = console();
        EXPECT_EQ(std::vector<std::string>(shown.begin() + std::ptrdiff_t(console_before), shown.end()), warning);
        // Uses the number again because unit is now 0. In the second pass it runs although that
        // pass opened nothing.
        units().close(20);
    }
}

}  // namespace
