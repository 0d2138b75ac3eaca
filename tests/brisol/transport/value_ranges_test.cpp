// INJCMAX and SRCCMEAN on a 1 x 2 x 2 grid (four cells) with one well in
// cell (1, 1, 1) and recharge on column (1, 2).
#include "brisol/transport/value_ranges.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace brisol_test {
namespace {

using namespace brisol;

// Checks how concentration ranges and reference concentrations are worked out from the initial
// field, the well and the recharge. Grid presets one small model in which nothing flows: the well
// and recharge rates are zero. A test changes the arrays it cares about, calls INJCMAX or
// SRCCMEAN, and reads CLOW, CHIGH or CREF out of the shared state. Arrays by component hold one
// block of four cells after the other, so with two mass components conc[8] is the temperature of
// the first cell.
struct Grid {
    State state;
    std::vector<double> conc, rech = std::vector<double>(4), crch, evtr = std::vector<double>(4),
                              cevt, wells, none;
    std::vector<int> irch = std::vector<int>(4, 1), ibound = std::vector<int>(4, 1),
                     icbund = std::vector<int>(8, 1);
    Grid(int ncomp, int heat) {
        preset_records(state);
        auto& sc = state.STEUERCOM;
        sc.NLAY = 1;
        sc.NROW = sc.NCOL = 2;
        sc.NCELL = 4;
        sc.N_ncomp = ncomp;
        sc.IHEAT = heat;
        sc.N_comptot = ncomp + heat;
        // An identity list: component m stands at position m, so the tests can use one number for
        // both.
        for (int m = 1; m <= sc.N_comptot; ++m) state.KOMPLIST.LIQLIST[std::size_t(m - 1)] = m;
        conc.assign(std::size_t(4 * sc.N_comptot), 0.2);
        crch.assign(std::size_t(4 * sc.N_comptot), 0.0);
        cevt = crch;
        // One well record: the cell in entries 0 to 2, the rate in entry 3 and the value of
        // component k in entry 4 + k. The temperature is therefore entry 7 with two mass
        // components and entry 6 with one.
        wells.assign(std::size_t(sc.N_comptot + 23), 0.0);
        wells[0] = wells[1] = wells[2] = 1.0;
        sc.NWELLS = 1;
        state.PAKETCOM.WELLON = true;
        for (auto& e : state.STOFFDAT.EPS) e = 1e-3;
    }
    void injcmax(int kper) { INJCMAX(state, kper, conc, rech, irch, crch, icbund, wells); }
    double lo(int k) { return state.BILANZCOM.CLOW[std::size_t(k - 1)]; }
    double hi(int k) { return state.BILANZCOM.CHIGH[std::size_t(k - 1)]; }
};

TEST(InjCMax, RangeCases) {
    struct Case {
        const char* what;
        int ncomp, heat;
        std::function<void(Grid&)> setup;
        std::function<void(Grid&)> check;
    };
    const std::vector<Case> cases = {
        {"injection above 1 raises a mass component to 1 only", 2, 1,
         [](Grid& g) {
             g.wells[3] = 5.0;
             g.wells[5] = 3.0;   // component 1
             g.wells[6] = 0.5;   // component 2
             g.wells[7] = 40.0;  // temperature
             g.conc[8] = 12.0;
         },
         [](Grid& g) {
             EXPECT_EQ(g.hi(1), 1.0);
             EXPECT_EQ(g.hi(2), 0.5);
             // The lower end is 0 although neither the field (0.2) nor the well (3.0) holds a
             // value that low.
             EXPECT_EQ(g.lo(1), 0.0);
             EXPECT_EQ(g.hi(3), 40.0);
             EXPECT_EQ(g.lo(3), 0.2);  // initial temperatures 0.2 and 12
         }},
        {"an extraction well widens only the temperature", 2, 1,
         [](Grid& g) {
             g.wells[3] = -5.0;
             g.wells[5] = 0.9;
             g.wells[7] = -3.0;
         },
         [](Grid& g) {
             EXPECT_EQ(g.hi(1), 0.2);
             EXPECT_EQ(g.lo(3), -3.0);
         }},
        {"a well in a cell without transport changes nothing", 2, 1,
         [](Grid& g) {
             // Entries 0 and 4 are the well's cell in the blocks of components 1 and 2.
             g.icbund[0] = g.icbund[4] = 0;
             g.wells[3] = 5.0;
             g.wells[5] = 0.9;
             g.wells[7] = 90.0;
         },
         [](Grid& g) {
             EXPECT_EQ(g.hi(1), 0.2);
             EXPECT_EQ(g.hi(3), 0.2);
         }},
        {"recharge is not clamped", 1, 0,
         [](Grid& g) {
             g.state.PAKETCOM.RCHON = true;
             g.rech[1] = 1.0;
             g.crch[1] = 2.5;
         },
         [](Grid& g) { EXPECT_EQ(g.hi(1), 2.5); }},
        {"without heat the last component starts at 0", 2, 0,
         [](Grid& g) { g.conc.assign(8, -0.5); },
         [](Grid& g) {
             // Taking in the field would give -0.5 at both ends.
             EXPECT_EQ(g.lo(2), 0.0);
             EXPECT_EQ(g.hi(2), 0.0);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Grid g(c.ncomp, c.heat);
        c.setup(g);
        g.injcmax(1);
        c.check(g);
    }
}

TEST(InjCMax, LaterPeriodsOnlyWiden) {
    Grid g(1, 1);
    g.injcmax(1);
    g.wells[3] = 1.0;
    g.wells[5] = 0.1;  // below the present maximum 0.2
    g.wells[6] = 30.0;
    g.conc.assign(8, 0.9);  // the field is taken in at the first period only
    g.injcmax(2);
    EXPECT_EQ(g.hi(1), 0.2);
    EXPECT_EQ(g.lo(1), 0.0);
    EXPECT_EQ(g.hi(2), 30.0);
    EXPECT_EQ(g.lo(2), 0.0);  // the well's 0 °C of the first period, whatever its rate
}

TEST(SrcCMean, MeansOverCellsAndInflowingSources) {
    Grid g(1, 0);
    std::vector<double> flows;
    // Captures by reference, so each call sees the changes made to g since the last one. The layer
    // list irch also serves for evapotranspiration.
    auto run = [&] {
        SRCCMEAN(g.state, g.conc, g.rech, g.irch, g.crch, g.evtr, g.irch, g.cevt, g.ibound,
                 g.icbund, g.wells, g.none, flows, g.none, flows);
    };
    // No active cells and no sources: the floor 0.001 x EPS.
    g.icbund.assign(8, 0);
    run();
    // EPS is preset to 1e-3, hence 1e-3 x 1e-3 = 1e-6.
    EXPECT_DOUBLE_EQ(g.state.STOFFDAT.CREF[0], 1e-6);
    // Four cells of 0.2, an injection of 0.6 and recharge of 1.0 in one column.
    g.icbund.assign(8, 1);
    g.wells[3] = 2.0;
    g.wells[5] = 0.6;
    g.state.PAKETCOM.RCHON = true;
    g.rech[3] = 1.0;
    g.crch[3] = 1.0;
    run();
    // (0.8 + 0.6 + 1.0) / 6 = 0.4. Each source counts once, like a cell; the injection rate of 2.0
    // is no weight.
    EXPECT_DOUBLE_EQ(g.state.STOFFDAT.CREF[0], (4 * 0.2 + 0.6 + 1.0) / 6);
}

}  // namespace
}  // namespace brisol_test
