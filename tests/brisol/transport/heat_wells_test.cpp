// The well step of the heat equation: the radii, the heat-well conductance,
// the probe scaling branches and the heat time-step ratio by hand, and a probe
// well, a heat well and an injection well through HEATEQ.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "brisol/model/well_record.h"
#include "common/console.h"
#include "tests/brisol/transport/heat_box.h"

namespace {

using brisol_test::HeatBox;

TEST(HeatWells, FormulasByHand) {
    EXPECT_NEAR(brisol::equivalent_radius(10.0, 10.0, double(3.1415f)),
                std::sqrt(100.0 / 3.1414999961853027), 1e-12);
    EXPECT_NEAR(brisol::heat_well_conductance(2.0, 10.0, 10.0, 10.0, 0.1, 0.0), 35.571, 5e-4);
    EXPECT_EQ(brisol::heat_well_conductance(2.0, 10.0, 0.1, 0.1, 1.0, 0.0), 1000.0);  // D <= 0
    EXPECT_NEAR(brisol::influence_radius(2.0, 1.0e6, 2.6e6), 1.316, 5e-4);
    EXPECT_EQ(brisol::influence_radius(2.0, 1.0e6, 0.0), 0.0);
    // Heat time-step ratio limited to 0.001..1.
    EXPECT_EQ(brisol::heat_step_ratio(-1.0, 1.0, 10.0, 0.0, 20.0, 1.0, 1.0), 1.0);
    EXPECT_NEAR(brisol::heat_step_ratio(-110.0, 1.0, 10.0, 0.0, 20.0, 1.0, 1.0), 0.1, 1e-12);
    EXPECT_EQ(brisol::heat_step_ratio(-1.0e9, 1.0, 10.0, 0.0, 20.0, 1.0, 1.0), 0.001);
}

TEST(HeatWells, ScalingFactorBranches) {
    struct Case {
        double QH, QC, Tg, TE, TB, TB1, tmin, tmax, told, f;
    } cases[] = {
        {-1, 0, 12, 10, 5, 5, -5, 30, 12, 7.0 / 5.0},  // taking heat, dT/dTfile
        {-1, 0, 12, 5, 5, 5, -5, 30, 12, 10.0},        // dTfile <= 0, dT > 0
        {-1, 0, 4, 5, 5, 5, -5, 30, 12, 0.0},          // dTfile <= 0, dT <= 0
        {-1, 0, 12, 10, 5, 5, 11, 30, 12, 0.0},        // cell at Tmin,p + 1
        {0, 1, 8, 5, 10, 40, -5, 30, 8, 2.0 / 5.0},    // putting heat in
        {0, 1, 8, 5, 10, 10, -5, 30, 8, 1.0},          // limit above TB1: dT to dTfile
        {0, 1, 8, 10, 10, 10, -5, 30, 8, 10.0},        // dTfile >= 0, dT < 0
        {0, 1, 8, 5, 10, 10, -5, 9, 8, 0.0},           // cell at Tmax,p - 1
        {0, 0, 8, 5, 10, 10, -5, 30, 8, 0.0},          // no flow
        {-1, 0, 60, 10, 5, 5, -5, 30, 60, 10.0},       // limited to 10
    };
    for (const Case& c : cases)
        EXPECT_NEAR(brisol::probe_scaling(c.QH, c.QC, c.Tg, c.TE, c.TB, c.TB1, c.tmin, c.tmax, c.told),
                    c.f, 1e-12)
            << c.QH << " " << c.Tg << " " << c.tmin;
}

struct WellBox : HeatBox {
    brisol::WellFields wf{1};
    WellBox(int nlay_, int nwells) : HeatBox(nlay_, 1, 1) {
        st.PAKETCOM.WELLON = true;
        st.STEUERCOM.NWELLS = nwells;
        well.assign(std::size_t(nwells * wf.length()), 0.0);
        for (int w = 1; w <= nwells; ++w) wf.at(well, w, wf.WLIMIT()) = -1.0e30;
        st.STEUERZUS.NLAYCOPY = nlay_;
        probe.assign(std::size_t(brisol::probe_block_length(nlay_, nlay_)), 0.0);
    }
    double& field(int w, int f) { return wf.at(well, w, f); }
};

TEST(HeatWells, ProbeWellCarriesFlowsOfInactiveLayersDownAndCaps) {
    WellBox b(3, 1);
    b.field(1, 1) = 1, b.field(1, 2) = 1, b.field(1, 3) = -1;
    b.field(1, b.wf.WLINK()) = 1;
    b.field(1, 4) = -30.0;  // cap: 30 of the 60 the layers ask
    b.icbund[0] = 0;        // layer 1 does not take part: its flow goes to layer 2
    b.st.NAMENCOM.TBOUNDHI = -100.0, b.st.NAMENCOM.TBOUNDLO = 100.0;
    auto v = [&](int L, int k) -> double& { return b.probe[std::size_t(6 * (L - 1) + k)]; };
    for (int L = 1; L <= 3; ++L) v(L, 1) = 10.0, v(L, 3) = 5.0, v(L, 2) = -20.0;  // TE, TB, QH
    b.probe[18] = -50.0, b.probe[24] = 80.0;  // Tmin,p and Tmax,p
    b.c = {10.0, 10.0, 10.0};
    b.heat_assemble();
    // f = 1 in every layer; FH over layers 2, 3 = -40 (layer 1 adds nothing): s = 0.75.
    EXPECT_NEAR(v(2, 5), -40.0 * 0.75, 1e-9);
    EXPECT_NEAR(v(3, 5), -20.0 * 0.75, 1e-9);
    EXPECT_NEAR(b.field(1, 5), -45.0, 1e-9);
    EXPECT_NEAR(b.field(1, 16), -45.0, 1e-9);
    const double storage = b.retard[1] / b.dt * 10.0;
    EXPECT_NEAR(b.rhs[1], -storage + 30.0, 1e-6);
    EXPECT_EQ(b.st.NAMENCOM.HEATTIME1, 1.0);
}

// A probe of 2.4 kW (one layer, the time unit a day: 2.0736e8 J per day)
// under three rates: 34.56 (0.4 l/s typed in m3/d) passes 34.56 J per day,
// 1.0368e8 half the heat, 1e12 all of it. A cut is reported once per stress
// period, on the console, with the rate, the probe heat in kW and the share.
TEST(HeatWells, ProbeWellCapCutIsReportedOncePerPeriodWithItsShare) {
    struct Case {
        double rate, applied;
        const char* report;  // nullptr: no report
    };
    const std::string head = " WARNING: probe well ews.7 (layer   1, row   1, column   1, stress period";
    for (const Case& c :
         {Case{34.56, -34.56, "): its rate  3.456E+01 (J per time unit) caps the probe heat of  "
                              "2.400E+00 kW, 100.0 % of it cut !"},
          Case{1.0368e8, -1.0368e8, "): its rate  1.037E+08 (J per time unit) caps the probe heat "
                                    "of  2.400E+00 kW,  50.0 % of it cut !"},
          Case{1.0e12, -2.0736e8, nullptr}}) {
        std::istringstream in;
        std::ostringstream out;
        common::console::redirect_for_tests(&in, &out);
        WellBox b(1, 1);
        b.st.STEUERCOM.SECPERUNIT = 86400.0;
        b.field(1, 1) = 1, b.field(1, 2) = 1, b.field(1, 3) = -1;
        b.field(1, b.wf.WLINK()) = 7;
        b.field(1, 4) = c.rate;
        b.st.NAMENCOM.TBOUNDHI = -100.0, b.st.NAMENCOM.TBOUNDLO = 100.0;
        b.probe[1] = 10.0, b.probe[3] = 5.0, b.probe[2] = -2400.0 * 86400.0;  // TE, TB, QH
        b.probe[18] = -50.0, b.probe[24] = 80.0;
        b.c = {10.0};
        for (int period : {1, 1, 2}) {
            b.st.ZEITCOM.PERIODNO = period;
            b.heat_assemble();
            EXPECT_NEAR(b.probe[5], c.applied, 1e-6 * std::abs(c.applied)) << c.rate;
        }
        std::string expected;
        if (c.report != nullptr)
            expected = head + "   1" + c.report + "\n" + head + "   2" + c.report + "\n";
        common::console::redirect_for_tests(nullptr, nullptr);
        EXPECT_EQ(out.str(), expected) << c.rate;
    }
}

TEST(HeatWells, HeatWellOfOppositeSignExchangesNothing) {
    WellBox b(1, 1);
    b.field(1, 1) = 1, b.field(1, 2) = -1, b.field(1, 3) = 1;
    b.field(1, b.wf.WLIMIT()) = 5.0;  // well colder than the cell: P < 0
    b.field(1, b.wf.WRADIUS()) = 0.1;
    b.field(1, 4) = 100.0;            // asks to put heat in
    b.heat_assemble();
    EXPECT_NEAR(b.rhs[0], -b.retard[0] / b.dt * 10.0, 1e-9);
    EXPECT_NEAR(b.SA[0], -b.retard[0] / b.dt, 1e-12);
}

TEST(HeatWells, InjectionAtTheReferenceTemperatureAddsNoHeat) {
    for (double Tr : {0.0, 12.5}) {
        WellBox b(1, 1);
        b.st.TEMPKON.TREF = Tr;
        b.field(1, 1) = 1, b.field(1, 2) = 1, b.field(1, 3) = 1;
        b.field(1, 4) = 1.0, b.field(1, 5) = 1.0, b.field(1, 6) = Tr;
        b.heat_assemble();
        EXPECT_NEAR(b.rhs[0], -b.retard[0] / b.dt * 10.0, 1e-9) << Tr;
    }
}

}  // namespace
