// The values of a constant-head cell during a stress period, as a table over
// the time within the period and the phase models: heads turned into
// pressures at the cell centre, pressures in bar, saturations interpolated or
// taken from the cell, the capillary pressure of the cell's domain (one table
// row pair: 0.5 bar at S = 0, 0.1 bar at S = 1) and the gas-pressure floor.
// Every expected value is worked out by hand.
#include <string>
#include <vector>

#include "brisol/flowpackages/chd1.h"
#include "brisol/model/property_records.h"
#include "stress_test_support.h"

namespace {

using flowtest::StressTest;

constexpr double G = 9.8100004196167;
constexpr double RHO = 1000.0, Z = 2.0, HNOFLO = -999.0;
constexpr double KEEP_L = 7.0, KEEP_G = 8.0, KEEP_S = 0.9, CELL_SW = 0.25;

double head_pressure(double h) {
    return RHO * G * (h - Z) + 100000.0;
}

struct HeadCase {
    const char* name;
    int nphase;
    char dom;
    double layer, h0, h1, s0, s1;
    double elapsed;     // in a period of length 10
    double pl, pg, sw;  // expected current values (KEEP_* = untouched)
    int gascode = 1;
};

const HeadCase kHeads[] = {
    {"LiquidHeadAtTheStart", 0, 'n', 1, 12, 22, 0, 0, 0, head_pressure(12), KEEP_G, CELL_SW},
    {"LiquidHeadHalfway", 0, 'n', 1, 12, 22, 0, 0, 5, head_pressure(17), KEEP_G, CELL_SW},
    {"LiquidHeadAtTheEnd", 0, 'n', 1, 12, 22, 0, 0, 10, head_pressure(22), KEEP_G, CELL_SW},
    {"BeyondThePeriodEndValue", 0, 'n', 1, 12, 22, 0, 0, 15, head_pressure(22), KEEP_G, CELL_SW},
    {"HeadAtTheCentreIsOneBar", 0, 'n', 1, 2, 2, 0, 0, 5, 100000.0, KEEP_G, CELL_SW},
    {"LiquidPressureInBar", 0, 'n', -1, 2, 3, 0, 0, 5, 250000.0, KEEP_G, CELL_SW},
    {"GasPressureInBar", 1, 'n', -1, 2, 2, 0, 0, 5, KEEP_L, 200000.0, CELL_SW},
    {"GasHead", 1, 'n', 1, 12, 12, 0, 0, 5, KEEP_L, head_pressure(12), CELL_SW},
    // Two-phase: pc(0.5) = 0.3 bar, pc(0.25) = 0.4 bar.
    {"TwoPhasePressureEntry", 2, 'n', -1, 2, 2, 0.5, 0.5, 5, 170000.0, 200000.0, 0.5},
    {"TwoPhaseSaturationHalfway", 2, 'n', -1, 2, 2, 0.0, 1.0, 5, 170000.0, 200000.0, 0.5},
    // pcapsw limited to 1 Pa below the reference 1 Pa gives no capillary pressure.
    {"LiquidDominates", 2, 'l', 1, 12, 12, 0.5, 0.5, 5, head_pressure(12), head_pressure(12), 0.5},
    {"GasDominates", 2, 'g', 1, 12, 12, 0.5, 0.5, 5, head_pressure(12) - 30000.0, head_pressure(12),
     0.5},
    {"NoDecision", 2, 'n', 1, 12, 12, 0.5, 0.5, 5, head_pressure(12), head_pressure(12), 0.5},
    {"MissingSaturationTakesTheCells", 2, 'n', -1, 2, 2, -1.0, 0.5, 5, 160000.0, 200000.0, CELL_SW},
    // P = -1 bar: pc limited to P - 1 Pa, so PL = 1 Pa; the gas pressure gets 1 bar.
    {"GasPressureNotPositive", 2, 'n', -1, -1, -1, 0.5, 0.5, 5, 1.0, 100000.0, 0.5},
    {"InactiveGasCodeGivesHNOFLO", 2, 'n', -1, 2, 2, 0.5, 0.5, 5, HNOFLO, 200000.0, 0.5, 0},
};

class ChdHead : public StressTest, public ::testing::WithParamInterface<HeadCase> {};

TEST_P(ChdHead, ValuesOfTheStep) {
    const HeadCase& c = GetParam();
    grid(1, 1, 1, c.nphase);
    auto& f = state.FELDDESK;
    auto& t = state.properties->SATTAB;
    t.TABSW[0] = 0.0;
    t.TABSW[1] = 1.0;
    t.TABPC[0] = 0.5;
    t.TABPC[1] = 0.1;
    t.TABFIRST[0] = 1;
    t.TABLAST[0] = 2;
    f.RPDOM[0] = -1;  // the domain is the absolute value
    state.STOFFDAT.DENS[0] = RHO;
    f.ZCENTRE[0] = Z;
    if (c.nphase >= 1) f.IBOUND[1] = c.gascode;
    brisol::FieldLevels liquid{f.HNEW, f.FELD049, f.FELD048, f.FELD050, f.HOLD};
    brisol::FieldLevels gas{f.PGAS, f.FELD032, f.FELD031, f.FELD030, f.FELD029};
    brisol::FieldLevels sat{f.SWAT, f.FELD027, f.FELD026, f.FELD025, f.FELD024};
    for (auto& a : liquid) a[0] = KEEP_L;
    for (auto& a : gas) a[0] = KEEP_G;
    for (auto& a : sat) a[0] = KEEP_S;
    f.SWAT[0] = CELL_SW;
    const std::vector<double> chds = {c.layer, 1, 1, c.h0, c.h1, c.s0, c.s1};
    brisol::CHD1HEAD(state, 1, chds, f.IBOUND, liquid, 10.0, c.elapsed, 1, 1, 1, f.CONC,
                     f.CELLCODES, f.ZCENTRE, c.nphase, sat, 1, gas, c.dom, f.RPDOM, f.CONC2,
                     HNOFLO);
    for (std::size_t a = 0; a < 5; ++a) {
        EXPECT_DOUBLE_EQ(liquid[a][0], c.pl) << "liquid level " << a;
        if (c.nphase >= 1) {
            EXPECT_DOUBLE_EQ(gas[a][0], c.pg) << "gas level " << a;
        }
    }
    if (c.nphase >= 2) {
        EXPECT_EQ(f.SWAT[0], c.sw);
        EXPECT_EQ(f.FELD024[0], c.sw == CELL_SW ? KEEP_S : c.sw);
    }
}

INSTANTIATE_TEST_SUITE_P(CHD1HEAD, ChdHead, ::testing::ValuesIn(kHeads),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
