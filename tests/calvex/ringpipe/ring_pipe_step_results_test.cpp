// The plant balance of a ring-pipe step on hand-made column records: water
// of constant density 1000 kg/m3 and heat capacity 4000 J/(kg K), a COP of
// 4 at every lift, 0.5 kg/s through the loop and a head pressure difference
// of 0.5 bar; and the field part (angular means, radii, reach of 1 K, head
// temperature) on a small grid. Every expected value is worked out by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "calvex/ringpipe/ring_pipe_step_results.h"
#include "calvex_test_support.h"

namespace calvex::ringpipe {
namespace {

class PlantBalance : public ::testing::Test {
  protected:
    void SetUp() override {
        state.ewscomr = EWSCOMR{};
        std::fill(flrec.begin(), flrec.end(), 0.0);
        acc = {};
        res = RingResults{};
        p = PlantStep{};
        EWSCOMR& r = state.ewscomr;
        state.stoffdir.NZEILFL = 2;
        state.stoffdir.NSPALTFL = 5;
        r.IKOLM = 1;
        r.IKOLP = 2;
        r.IMODUS = 0;
        r.IALLEW = 1;
        r.MZIRK = 0.5;
        r.TINJMIN = -3;
        r.TVERLUST = 2;
        r.TVORLP = 35;
        r.KENNWPR = {4, 0, 0};
        r.FWP = 1;
        r.ETAKW = 0.4;
        r.ETAM = 0.3;
        r.QSTRESS = r.QSTRESS0 = r.QBEDARF = 5000;
        r.TWTL = -1e10;
        F(1, 1, 1) = -2;
        F(19, 1, 2) = 5;    // injection at the top
        F(19, 1, 1) = 8;    // return at the top
        F(18, 1, 2) = 0.5;
        F(6, 1, 1) = 0.5;
        F(20, 1, 2) = 150000;
        F(20, 1, 1) = 100000;
        p.dt = 3600;
        p.TKOPF = 7;
        p.Tm = 10;
    }
    void run() { plant_balance(state, p, F, liquid, acc, res); }

    State state;
    std::vector<double> flrec = std::vector<double>(2 * FLREC_VALUES, 0.0);
    FlrecView F{flrec, 1};
    std::vector<double> liquid{-50, 150, 1000, 1000, 4000, 4000, 0.6, 0.6, 1e-3, 1e-3};
    std::array<double, 7> acc{};
    RingResults res;
    PlantStep p;
};

// Ground 4000 W; lift 35 - (5 - 2) = 32 K, Pwp = 4000/3; pump 0.5e5 x 5e-4 / 0.9.
const double kPwp = 4000.0 / 3.0;
const double kPump = 0.5e5 * 0.5 / 1000.0 / double(0.9f);

TEST_F(PlantBalance, ElectricHeatPumpWithPumpEnergiesFactorsAndNextTarget) {
    run();
    const EWSCOMR& r = state.ewscomr;
    EXPECT_DOUBLE_EQ(r.QGEOVOR, 4000.0);
    EXPECT_DOUBLE_EQ(r.QGEOR, 4.0);
    EXPECT_DOUBLE_EQ(p.pressure, 0.5);
    EXPECT_DOUBLE_EQ(p.mass_flow, 0.5);
    EXPECT_DOUBLE_EQ(p.Qspuel, 0.5);
    const double Ptot = 4000.0 + kPwp + kPump, Pd = kPwp + kPump;
    EXPECT_NEAR(p.Ptot, Ptot / 1000.0, 1e-12);
    EXPECT_NEAR(p.Pd, Pd / 1000.0, 1e-12);
    EXPECT_NEAR(p.Ptot, r.QGEOR + p.Pd, 1e-12);  // the line identity of the tables
    EXPECT_DOUBLE_EQ(res.TVORLAUF, 35.0);
    EXPECT_NEAR(acc[WTOTAL], Ptot * 3600 / 3.6e9, 1e-15);
    EXPECT_NEAR(acc[WWP], Pd * 3600 / 3.6e9, 1e-15);
    EXPECT_EQ(acc[WTOTAL], acc[YEAR_HEAT]);
    EXPECT_NEAR(res.ARBZWAE, Ptot / Pd, 1e-12);
    EXPECT_NEAR(res.ARBZTOT, Ptot / Pd, 1e-12);
    EXPECT_NEAR(res.PRIMJAZ, 0.4 * Ptot / Pd, 1e-12);
    const double Pn = (1.0 - 1.0 / (Ptot / Pd)) * 5000.0;
    EXPECT_NEAR(r.QSTRESS, (5000.0 + Pn) / 2.0, 1e-9);
    EXPECT_DOUBLE_EQ(r.QBEDARF, 5000.0);
    EXPECT_DOUBLE_EQ(p.Pk, 0.0);
}

TEST_F(PlantBalance, NoLiftLeavesOnlyThePumpAsDrive) {
    state.ewscomr.TVORLP = 2;  // source 5 - 2 K reaches the flow temperature
    run();
    EXPECT_NEAR(p.Pd, kPump / 1000.0, 1e-12);
    EXPECT_DOUBLE_EQ(acc[WTOTAL], 0.0);
}

TEST_F(PlantBalance, GasDriveRaisesTheFlowTemperatureAndIsBoundAbove90) {
    EWSCOMR& r = state.ewscomr;
    r.IANTRIEB = 1;
    run();
    // Share 0.67 passes: 35 + dT stays below 90.
    const double P = 4000.0 + kPwp, k = 32.0 / P;
    const double Q = (1 / 0.3 - 1) * double(0.85f) * kPwp * (double(0.67f) + double(0.33f) * 0.9);
    const double dT = (55.0 * double(0.67f) / 30.0 + double(0.333f) * 0.9) * k * Q /
                      (double(0.022f) * k * Q + 1.0);
    EXPECT_NEAR(res.TVORLAUF, 35.0 + dT, 1e-9);
    EXPECT_NEAR(r.QMOTOR, Q, 1e-9);
    for (double Tv : {88.0, 95.0}) {
        SetUp();
        r.IANTRIEB = 1;
        r.TVORLP = Tv;
        run();
        if (Tv < 90) EXPECT_LE(res.TVORLAUF, 90.0);
        else EXPECT_DOUBLE_EQ(res.TVORLAUF, Tv);  // share 0 ends the search
    }
}

TEST_F(PlantBalance, AirHeatExchangerCases) {
    EWSCOMR& r = state.ewscomr;
    struct Case {
        double demand, Tr, QLUFT, QGEOR, TKOPF;
    };
    // Ground 4000 W, Tin 5, Tm 10, conductance 500 W/K, air 15 °C.
    const double Tc = 7500.0 / 1300.0, f = (10.0 - Tc) / 5.0;
    const std::vector<Case> cases{
        {4500, 0, 500, 4000, 7},                          // (a) the air covers the rest
        {8000, 0, 500 * (15 - Tc), 4000 * f, 7 - 5 + Tc},  // (b) ground share f
        {20000, 0, 7500, 4000, 0},                        // (c) inlet above Tr
        {20000, 6, 4500, 3200, 6},                        // (c) inlet below Tr: f = 0.8
    };
    for (const Case& c : cases) {
        SetUp();
        r.TWTL = 0;
        r.QLUFT = 0;
        r.CWTL = 500;
        r.TLUFT = 15;
        r.QBEDARF = c.demand;
        p.Tr = c.Tr;
        run();
        EXPECT_NEAR(r.QLUFT, c.QLUFT / 1000.0, 1e-9) << c.demand << " " << c.Tr;
        EXPECT_NEAR(r.QGEOR, c.QGEOR / 1000.0, 1e-9) << c.demand << " " << c.Tr;
        EXPECT_NEAR(p.TKOPF, c.TKOPF, 1e-9) << c.demand << " " << c.Tr;
        EXPECT_NEAR(p.f, c.QGEOR / 4000.0, 1e-9);
    }
}

TEST_F(PlantBalance, CoolingCodes) {
    EWSCOMR& r = state.ewscomr;
    struct Case {
        int code, IMODUS, IALLEW;
        double Pk, Pe;
    };
    // -4: (20 - 15) x 4000 x 0.5 = 10 kW; monthly mode caps it at 2 kW;
    // -3: the waste heat the water took, 2.1 kW of the 3 kW asked for (a
    // cap cut the rest, which is not booked).
    const std::vector<Case> cases{
        {-4, 0, 1, -10, -10}, {-4, 0, 0, -2, -10}, {-4, 1, 1, 0, 0}, {-3, 0, 1, -2.1, -2.1}, {0, 0, 1, 0, 0}};
    for (const Case& c : cases) {
        SetUp();
        r.QSTRESS = r.QSTRESS0 = 0;
        r.IMODUS = c.IMODUS;
        r.IALLEW = c.IALLEW;
        r.QABW0 = 3000;
        p.loop_heat = 2100;
        r.WMONAT[0] = 2000;
        F(19, 1, 2) = 20;
        p.TKOPF = 15;
        p.code = c.code;
        p.month = 1;
        run();
        EXPECT_NEAR(p.Pk, c.Pk, 1e-12) << c.code << " " << c.IMODUS << " " << c.IALLEW;
        EXPECT_NEAR(p.Pe, c.Pe, 1e-12) << c.code << " " << c.IMODUS << " " << c.IALLEW;
        EXPECT_NEAR(acc[WKAELTE], c.Pk * 3600 / 1000 / 3600, 1e-15);
    }
}

TEST_F(PlantBalance, YearlySumsRestartAfter365Days) {
    res.year_days = 365.5;
    acc = {1, 2, 3, 4, 10, 20, 30};
    run();
    const double Wd = (kPwp + kPump) * 3600 / 3.6e9;
    EXPECT_NEAR(acc[YEAR_DRIVE], Wd, 1e-15);
    EXPECT_NEAR(acc[WWP], 3 + Wd, 1e-12);
    EXPECT_DOUBLE_EQ(acc[YEAR_COLD], 0.0);
    EXPECT_NEAR(res.year_days, 3600.0 / 86400.0, 1e-15);
    EXPECT_GT(acc[WTOTAL], 1.0);
}

}  // namespace
}  // namespace calvex::ringpipe

namespace calvex::ringpipe {
namespace {

// Eight rings of one layer, three inner rings of four angular cells, two
// cells per ring pipe; ring centres at 0.1 i m.
class StepFields : public ::testing::Test {
  protected:
    void SetUp() override {
        EWSCOMR& r = state.ewscomr;
        r.ima = 8;
        r.kma = 1;
        r.kmab = 1;
        r.JMA = 4;
        r.IRING = r.iringmax = 3;
        r.NKOL = 2;
        r.njrohr = 2;
        r.GENAU = 0.01;
        r.Tkenn = 5;
        r.MZIRK = 0.5;
        r.kmai[2] = 1;
        RingPipeArrays& a = run.a;
        a.TAUS.assign(8 + 12, 10.0);
        for (int i = 4; i <= 8; ++i) a.TAUS[at(i)] = i == 4 ? 1.0 : -1.0;
        a.TANF = a.TAUS;
        a.TSUMW.assign(8, 0.0);
        a.RMITTE.resize(8);
        for (int i = 1; i <= 8; ++i) a.RMITTE[at(i)] = 0.1 * i;
        a.PHIANT = {0.1, 0.4, 0.1, 0.4};
        a.TGEFR = {0.0};
        a.FLREC.assign(FLREC_VALUES * 3, 0.0);
    }
    static std::size_t at(int i) { return static_cast<std::size_t>(i - 1); }
    double& TR(int j, int i) { return run.a.TAUS[8 + at(j) + 4 * at(i)]; }

    State state;
    RingPipeRun run;
};

TEST_F(StepFields, AngularMeansOverThePipeCellsOrAllCells) {
    for (int n : {2, 1}) {
        SetUp();
        state.ewscomr.njrohr = n;
        for (int j = 1; j <= 4; ++j) TR(j, 2) = j;
        step_fields(state, run);
        // njrohr 2: cells 2 and 4; the sums add the cell before each.
        const double mean = n == 2 ? (0.4 * 2 + 0.4 * 4) / 0.8 : 2.8;
        EXPECT_DOUBLE_EQ(run.a.TAUS[1], mean) << n;
        EXPECT_DOUBLE_EQ(run.a.TSUMW[1], 2.8) << n;
        EXPECT_DOUBLE_EQ(run.a.TAUS[0], TR(1, 1));
    }
}

TEST_F(StepFields, FrostAndReferenceRadiiAndTheReachOf1K) {
    step_fields(state, run);
    const RingResults& res = run.loop.results;
    FlrecView F = run.a.flrec(1);
    EXPECT_NEAR(res.FROMAX, std::sqrt(0.4 * 0.5), 1e-12);  // 1 °C at 0.4 m, -1 °C at 0.5 m
    EXPECT_DOUBLE_EQ(res.FROGOK, res.FROMAX);
    EXPECT_DOUBLE_EQ(F(26, 1, 1), res.FROMAX);
    EXPECT_NEAR(F(26, 1, 2), 0.3 * std::pow(0.4 / 0.3, 5.0 / 9.0), 1e-12);  // 10 to 1 °C past 5 °C
    EXPECT_DOUBLE_EQ(res.RW1K, 0.0);  // nothing changed since the start
    SetUp();
    run.a.TAUS[5] = 0.0001;  // within GENAU/10 of the freezing point at 0.6 m
    run.a.TANF[6] = 1.0;     // 2 K away from the start at 0.7 m
    step_fields(state, run);
    EXPECT_DOUBLE_EQ(run.loop.results.FROMAX, 0.6);
    EXPECT_DOUBLE_EQ(run.loop.results.RW1K, 0.7);
}

TEST_F(StepFields, HeadTemperatureOfBothFlowArrangements) {
    EWSCOMR& r = state.ewscomr;
    TR(1, 3) = 12;
    TR(2, 3) = 14;
    step_fields(state, run);
    EXPECT_DOUBLE_EQ(run.loop.TKOPF, run.a.TAUS[2]);  // no return column: ring iringmax
    r.IKOLM = 3;
    r.ISTROEM = -25;
    step_fields(state, run);
    EXPECT_DOUBLE_EQ(run.loop.TKOPF, 12.0);
    r.ISTROEM = 25;
    step_fields(state, run);
    EXPECT_DOUBLE_EQ(run.loop.TKOPF, 14.0);
}

}  // namespace
}  // namespace calvex::ringpipe
