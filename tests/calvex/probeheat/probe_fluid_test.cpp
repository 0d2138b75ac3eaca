// The fluid column SONDFLUID: a water probe's single pass with its
// circulation, an injection at depth, and the refrigerant passes as far as
// the routines they call are built (the vapour column in one pass, the pass
// history, the exit step, the placeholders that stop the run).
#include "calvex/probeheat/probe_fluid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "probeheat_test_support.h"

namespace calvex {
namespace {

class FluidColumnTest : public test::JobFolderTest {
  protected:
    void SetUp() override {
        JobFolderTest::SetUp();
        test::coaxial_probe(state, g);
        for (int k = 1; k <= 10; ++k) {
            g.at(g.TITER, 1, k) = g.at(g.TITER, 2, k) = 12.0;
            g.at(g.TALT, 3, k) = 9.0 + 0.5 * k;  // highest at the bottom: 14 °C
        }
    }
    void sondfluid(int mode, std::string_view letters = "hz") {
        SONDFLUID(state, 3600.0, g.TITER, g.STOFFTAB, g.FLUESSTAB, g.SAEULE, g.DZ, g.ZELLTYP, g.R,
                  g.DR, g.RA, g.ZKO, g.LEITW, g.ROLLE, g.TALT, g.QPER, 1, 86400.0, g.TEMP, g.TLETZT,
                  g.WINKEL, 1, g.FAKFILM, IAKT, mode, letters, g.TRELAX, g.EWSSUMTAB);
    }
    State state;
    test::ProbeGrid g;
    int IAKT = 0;
};

TEST_F(FluidColumnTest, WaterProbeCarriesTheCirculationInEveryCell) {
    state.ewscom.MWASSER = state.ewscom.MKREIS = 0.4;
    g.s(20, 1, 1) = 1e5;
    sondfluid(FLUID_FULL);
    for (int k = 1; k <= 10; ++k) {
        for (int f : {6, 18, 21}) {
            EXPECT_EQ(g.s(f, k, 2), 0.4) << f << " " << k;
            EXPECT_EQ(g.s(f, k, 1), -0.4) << f << " " << k;
        }
        EXPECT_EQ(g.s(5, k, 1), 12.0);
        EXPECT_GT(g.s(10, k, 1), 0.0);  // WUEFLUID ran for both columns
        EXPECT_GT(g.s(9, k, 2), 0.0);
    }
    EXPECT_EQ(state.ewscom.TMAXS, 14.0);
    EXPECT_EQ(IAKT, 0);
    EXPECT_EQ(state.ewscom.ITERV, 0);
    // The single pass leaves the ground bracket alone.
    sondfluid(FLUID_SINGLE_PASS);
    EXPECT_EQ(state.ewscom.TMAXS, state.ewscom.TVMIN);
}

TEST_F(FluidColumnTest, InjectionAtDepthCarriesTheCirculationFromItsLayerDown) {
    EWSCOM& e = state.ewscom;
    e.MWASSER = e.MKREIS = 0.3;
    e.ITURN = 4;
    g.s(20, 1, 1) = 1e5;
    sondfluid(FLUID_FULL);
    for (int k = 1; k <= 3; ++k) {
        EXPECT_EQ(g.s(6, k, 2), 0.0) << k;
        EXPECT_EQ(g.s(18, k, 2), 0.0) << k;
    }
    for (int k = 4; k <= 10; ++k) {
        for (int f : {6, 18, 21}) EXPECT_EQ(g.s(f, k, 2), 0.3) << f << " " << k;
        EXPECT_GT(g.s(9, k, 2), 0.0) << k;
    }
    for (int k = 1; k <= 10; ++k) EXPECT_EQ(g.s(18, k, 1), -0.3);
}

class RefrigerantColumnTest : public FluidColumnTest {
  protected:
    void SetUp() override {
        FluidColumnTest::SetUp();
        test::evaporator_probe(state, g);
        state.ewscom.MKM = 0.01;
        state.ewscom.nstress = 2;
        for (int k = 1; k <= 10; ++k) {
            for (int c = 1; c <= 3; ++c) g.s(9, k, c) = g.s(10, k, c) = 100.0;
            g.at(g.TALT, 4, k) = 11.0;
            g.at(g.TEMP, 4, k) = 11.5;
        }
    }
    std::optional<common::Stop> run(int mode, std::string_view letters = "h ") {
        return test::run_to_stop([&] { sondfluid(mode, letters); });
    }
};

// Saturation temperature on the fixture boiling line below 3.5 MPa.
double co2_saturation(double p) {
    return -40.0 + (p - 1e6) / 2.5e6 * 40.0;
}

TEST_F(RefrigerantColumnTest, SinglePassBuildsTheVapourColumnAndReturns) {
    state.ewscom.QSOND = -2000.0;
    g.ROLLE = {0, 0, 0, 3, 0, 0, 0};
    ASSERT_FALSE(run(FLUID_SINGLE_PASS));
    const double p0 = 1e6 + 35.0 / 40.0 * 2.5e6;  // saturation pressure at TVMIN = -5 °C
    const double r = 3.2e5 + 35.0 / 40.0 * (2.3e5 - 3.2e5);
    for (int k = 1; k <= 10; ++k) {
        const double p = p0 + 90.0 * double(4.905f) * 10.0 * (2 * k - 1);
        EXPECT_NEAR(g.s(4, k, 3), p, 1e-6) << k;
        EXPECT_NEAR(g.s(5, k, 3), co2_saturation(p), 1e-9) << k;
        // Nothing injected into the film column: the refrigerant cells are
        // bridged at the temperature of the ground outside.
        EXPECT_EQ(g.type(2, k), -11);
        EXPECT_EQ(g.at(g.TALT, 2, k), 11.0);
        EXPECT_EQ(g.at(g.TEMP, 2, k), 11.5);
    }
    EXPECT_EQ(g.s(9, 1, 2), 100.0);  // cleared from layer 2 on in the first step
    EXPECT_EQ(g.s(9, 2, 2), 0.0);
    EXPECT_EQ(g.s(10, 5, 1), 0.0);
    EXPECT_EQ(state.ewscom.ITERV, 1);
    EXPECT_NEAR(state.ewscom.MVERD, 2000.0 / r, 1e-15);
    EXPECT_EQ(g.QPER[2], 0.0);  // no history in the single pass
}

TEST_F(RefrigerantColumnTest, PlantAtRestEndsAfterOnePassWithItsHistory) {
    EWSCOM& e = state.ewscom;
    e.QSOND = 0.0;
    e.IFMIN = 1;
    e.LFILMREQ = 7.0;
    g.ROLLE = {0, 0, 0, 0, 0, 1, 0};  // role 6 has no work here
    // Below the probe, untouched by the pass.
    g.at(g.DR, 1, 11) = 0.0;
    g.at(g.DR, 1, 12) = 0.0;
    g.type(1, 12) = -99;
    ASSERT_FALSE(run(FLUID_FULL));
    EXPECT_EQ(g.QPER[2], 7.0);
    EXPECT_EQ(g.QPER[3], 0.0);   // MVERD: nothing demanded
    EXPECT_EQ(g.QPER[4], -5.0);  // Tv
    EXPECT_EQ(g.QPER[5], 0.0);   // MREST
    EXPECT_EQ(g.QPER[6], 0.0);
    // Cells without radial width are bridged; a taken-out cell stays out.
    EXPECT_EQ(g.type(1, 11), -11);
    EXPECT_EQ(g.type(1, 12), -99);
    EXPECT_EQ(g.type(4, 11), 1);
}

TEST_F(RefrigerantColumnTest, HistoryBeyondItsArrayStops) {
    state.ewscom.QSOND = 0.0;
    state.ewscom.IFMIN = 1;
    g.QPER.assign(5, 0.0);
    const auto stop = run(FLUID_FULL);
    ASSERT_TRUE(stop);
    EXPECT_EQ(stop->status, common::EXIT_ERROR);
}

// A CO2 evaporator of 100 m with the ground at +5 or -5 °C behind a
// resistance of 0.01 K/W per layer, run to the end of the evaporation
// iteration: the film must just fit the potential length.
class EvaporatorRunTest : public RefrigerantColumnTest {
  protected:
    void SetUp() override {
        RefrigerantColumnTest::SetUp();
        EWSCOM& e = state.ewscom;
        test::film_settings(e);
        e.TVMAX = 20.0;
        e.ITMAX = 20;
        e.NFLUT = -1;
        g.QPER.assign(static_cast<std::size_t>(e.nstress + 4 * (e.ITMAX + 1)), 0.0);
        g.EWSSUMTAB.assign(11 * 7, 0.0);
        ground(-5.0);
    }
    void ground(double T) {
        for (int k = 1; k <= 10; ++k) {
            g.leitw(3, k, 1) = 0.01;
            g.at(g.TRELAX, 4, k) = g.at(g.TALT, 4, k) = T;
            for (int c = 1; c <= 3; ++c) g.at(g.TALT, c, k) = g.at(g.TITER, c, k) = T;
        }
    }
    double last_pass_Tv() const {
        return g.QPER[static_cast<std::size_t>(state.ewscom.nstress + 4 * (state.ewscom.ITERV - 1) + 2)];
    }
    double film_heat() const {
        double q = 0.0;
        for (int k = 1; k <= 10; ++k) q += g.EWSSUMTAB[static_cast<std::size_t>(11 + k - 1)];
        return q;
    }
};

TEST_F(EvaporatorRunTest, EvaporationTemperatureSettlesWhereTheFilmFits) {
    EWSCOM& e = state.ewscom;
    e.QSOND = 5000.0;
    ASSERT_FALSE(run(FLUID_FULL));
    EXPECT_EQ(e.IFMIN, 0);
    EXPECT_GT(e.ITERV, 1);
    EXPECT_LT(e.ITERV, e.ITMAX);
    // Fits within half the lowest cell, nothing left over, at the demand.
    EXPECT_GE(e.LFILMREQ, 95.0);
    EXPECT_LE(e.LFILMREQ, 100.0);
    EXPECT_EQ(e.MREST, 0.0);
    // At -10 °C each layer would take 500 W; the rising pressure down the
    // column needs a colder head.
    EXPECT_GT(last_pass_Tv(), -12.0);
    EXPECT_LT(last_pass_Tv(), -10.0);
    EXPECT_NEAR(e.QIST, e.QSOND, 0.02 * e.QSOND);
    EXPECT_NEAR(film_heat(), e.QIST, 1e-9 * e.QIST);
    // The heat through the wall at saturation differs from the film's only
    // by the dry part of the last wetted layer, at most a tenth of the ten.
    EXPECT_GE(e.QWAND, e.QIST);
    EXPECT_LE(e.QWAND - e.QIST, e.QWAND / 10.0);
    for (double v : g.SAEULE) ASSERT_FALSE(std::isnan(v));
    // All evaporated vapour leaves at the head through the inner column.
    EXPECT_NEAR(-g.s(18, 1, 1), e.MVERD, 1e-12);
}

TEST_F(EvaporatorRunTest, BelowTvminTheMassFlowIsIteratedInstead) {
    EWSCOM& e = state.ewscom;
    e.TVMIN = -5.0;  // above the bracket limit of -10 °C
    ground(5.0);
    e.QSOND = 20000.0;  // the ground gives about 9.3 kW at -5 °C
    ASSERT_FALSE(run(FLUID_FULL));
    EXPECT_EQ(e.IFMIN, 1);
    EXPECT_EQ(IAKT, 1);
    EXPECT_EQ(e.IKONV, 1);
    EXPECT_EQ(last_pass_Tv(), -5.0);
    EXPECT_GT(e.LFILMREQ, 95.0 - 1e-9);
    EXPECT_LT(e.LFILMREQ, 105.0);
    // The ground's heat at the saturation temperatures down the column: the
    // vapour head raises layer k by 90 kg/m3 g/2 10 m (2k - 1) at 1.6e-5 K/Pa.
    double wall = 0.0;
    for (int k = 1; k <= 10; ++k)
        wall += (5.0 - (-5.0 + 1.6e-5 * 90.0 * double(4.905f) * 10.0 * (2 * k - 1))) / 0.01;
    EXPECT_NEAR(e.QIST, wall, 0.05 * wall);  // the film may leave half a layer dry
    EXPECT_NEAR(film_heat(), e.QIST, 1e-9 * e.QIST);
}

}  // namespace
}  // namespace calvex
