// A propane evaporator whose property tables come from Calvex.stf records
// (the boiling line "pst" and the liquid block "eta" after the marker), run
// through the fluid column to the end of its evaporation iteration.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "calvex/jobinput/property_data_file.h"
#include "calvex/probeheat/probe_fluid.h"
#include "common/edit_format.h"
#include "common/paths.h"
#include "fluid_test_support.h"
#include "probeheat_test_support.h"

namespace calvex {
namespace {

// The boiling line of the fluid tests with the liquid block.
std::vector<std::string> propane_records() {
    std::vector<std::string> lines = test::property_lines({"#dat", "21 10 2014", "--"});
    for (const std::string& line : test::propane_boiling_line()) lines.push_back(line);
    for (const std::string& line : test::liquid_block()) lines.push_back(line);
    lines.push_back(common::fixed_length("#eof", PROPERTY_RECORD_LENGTH));
    return lines;
}

class PropaneEvaporatorTest : public test::FluidJobTest {
  protected:
    void SetUp() override {
        FluidJobTest::SetUp();
        test::ConsoleScript console("");
        ASSERT_FALSE(load(MEDIUM_PROPANE, propane_records()));
        const STOFFDIR loaded = state.stoffdir;
        test::evaporator_probe(state, g);  // the CO2 fixture's grid and columns
        state.stoffdir = loaded;
        g.STOFFTAB = arrays.STOFFTAB;
        EWSCOM& e = state.ewscom;
        e.IMEDIUM = MEDIUM_PROPANE;
        test::film_settings(e);
        e.MKM = 0.01;
        e.nstress = 2;
        e.TVMAX = 20.0;
        e.ITMAX = 20;
        e.NFLUT = -1;
        e.QSOND = 6000.0;  // more than the 5 kW the ground gives at the -10 °C bracket limit
        g.QPER.assign(static_cast<std::size_t>(e.nstress + 4 * (e.ITMAX + 1)), 0.0);
        g.EWSSUMTAB.assign(11 * 7, 0.0);
        for (int k = 1; k <= 10; ++k) {
            g.leitw(3, k, 1) = 0.01;
            g.at(g.TRELAX, 4, k) = -5.0;
            for (int c = 1; c <= 4; ++c)
                g.at(g.TALT, c, k) = g.at(g.TITER, c, k) = g.at(g.TLETZT, c, k) = -5.0;
        }
    }
    test::ProbeGrid g;
    int IAKT = 0;
};

TEST_F(PropaneEvaporatorTest, FilmTakesTheDemandedHeatThroughTheWall) {
    test::ConsoleScript console("");
    SONDFLUID(state, 3600.0, g.TITER, g.STOFFTAB, g.FLUESSTAB, g.SAEULE, g.DZ, g.ZELLTYP, g.R,
              g.DR, g.RA, g.ZKO, g.LEITW, g.ROLLE, g.TALT, g.QPER, 1, 86400.0, g.TEMP, g.TLETZT,
              g.WINKEL, 1, g.FAKFILM, IAKT, FLUID_FULL, "h ", g.TRELAX, g.EWSSUMTAB);
    const EWSCOM& e = state.ewscom;
    for (double v : g.SAEULE) ASSERT_FALSE(std::isnan(v));
    EXPECT_GE(e.LFILMREQ, 95.0);
    EXPECT_LT(e.ITERV, e.ITMAX);
    EXPECT_EQ(console.output(), "");  // converged: no warning
    EXPECT_LE(e.LFILMREQ, 100.0);
    EXPECT_EQ(e.MREST, 0.0);
    EXPECT_NEAR(e.QIST, e.QSOND, 0.03 * e.QSOND);
    double layers = 0.0;
    for (int k = 1; k <= 10; ++k) layers += g.EWSSUMTAB[static_cast<std::size_t>(11 + k - 1)];
    EXPECT_NEAR(layers, e.QIST, 1e-9 * e.QIST);
    EXPECT_NEAR(g.EWSSUMTAB[11 + 10], e.QIST, 1e-9 * e.QIST);
    EXPECT_GE(e.QWAND, e.QIST);
    EXPECT_LE(e.QWAND - e.QIST, e.QWAND / 10.0);
    // About 600 W per layer: the head near -11 °C.
    const double Tv = g.QPER[static_cast<std::size_t>(e.nstress + 4 * (e.ITERV - 1) + 2)];
    EXPECT_LT(Tv, -10.0);
    EXPECT_GT(Tv, -12.5);
    EXPECT_NEAR(-g.s(18, 1, 1), e.MVERD, 1e-12);
}

}  // namespace
}  // namespace calvex
