// SIEDEN on a fixture pool of three layers at the CO2 boiling line, with its
// warning when the iteration limit comes first, and FILMKOND condensing the
// vapour of the inner column on a cold wall until it runs out.
#include "calvex/probeheat/boiling_condensation.h"

#include <gtest/gtest.h>

#include <cmath>

#include "common/edit_format.h"
#include "fluid_test_support.h"
#include "probeheat_test_support.h"

namespace calvex {
namespace {

// Saturation temperature and evaporation enthalpy of the fixture line
// between 1 and 3.5 MPa.
double tsat(double p) {
    return -40.0 + (p - 1e6) / 2.5e6 * 40.0;
}
double rsat(double p) {
    return 3.2e5 + (p - 1e6) / 2.5e6 * (2.3e5 - 3.2e5);
}

// A type-3 evaporator: refrigerant columns 1 to 3, the wall column 3, the
// ground column 4; radial resistance 0.1 K/W from column 3 outward.
class RefrigerantWallTest : public test::JobFolderTest {
  protected:
    void SetUp() override {
        JobFolderTest::SetUp();
        test::evaporator_probe(state, g);
        EWSCOM& e = state.ewscom;
        e.FILMEFF = 1.0;
        e.FKERN = 0.5;
        for (int k = 1; k <= 10; ++k) {
            g.leitw(3, k, 1) = 0.1;
            g.at(g.TRELAX, 4, k) = 5.0;
        }
        test::open_error_file(state);
    }
    State state;
    test::ProbeGrid g;
    const double head = 900.0 * double(4.905f) * 10.0;  // half a pool cell, Pa
};

TEST_F(RefrigerantWallTest, PoolHeatFlowAndEvaporationByHand) {
    EWSCOM& e = state.ewscom;
    e.KFILM = 8;
    e.ITMAX = 5;
    e.QFILM = 1.0;
    const double p0 = 1e6 + 30.0 / 40.0 * 2.5e6;  // saturation at T0 = -10 °C
    g.s(4, 7, 3) = p0 - head;                     // the last film layer ends at p0
    double Q = 0.0, Qref = 0.0;
    for (int n = 0; n < 3; ++n) {
        Q += (5.0 - tsat(p0 + (2 * n + 1) * head)) / 0.1;
        Qref += (5.0 - (-12.0)) / 0.1;
    }
    const double r = rsat(p0 + 6.0 * head);
    test::ConsoleScript console("");
    double mpool = 0.0, qpool = 0.0;
    SIEDEN(state, 1, 3, g.STOFFTAB, g.ZELLTYP, g.SAEULE, g.DZ, g.TITER, g.LEITW, g.TALT, mpool,
           qpool, -10.0, g.TRELAX, -12.0);
    EXPECT_NEAR(mpool, Q / r, 1e-12);
    EXPECT_NEAR(qpool, Q, 1e-6);
    EXPECT_NEAR(e.QFILM, 1.0 + Qref, 1e-9);
    EXPECT_EQ(console.output(), "");
    for (int c = 1; c <= 3; ++c) {
        EXPECT_EQ(g.type(c, 7), 1);
        EXPECT_EQ(g.type(c, 9), -99);
        EXPECT_NEAR(g.s(4, 9, c), p0 + 3.0 * head, 1e-6);
        EXPECT_NEAR(g.s(5, 9, c), tsat(p0 + 3.0 * head), 1e-9);
        EXPECT_NEAR(g.at(g.TITER, c, 9), tsat(p0 + 3.0 * head), 1e-9);
    }
}

TEST_F(RefrigerantWallTest, PoolThatDoesNotSettleWarns) {
    EWSCOM& e = state.ewscom;
    e.KFILM = 8;
    e.ITMAX = 1;
    const double p0 = 1e6 + 30.0 / 40.0 * 2.5e6;
    g.s(4, 7, 3) = p0 - head + 4e5;  // the pass starts 0.4 MPa above the estimate
    double estimate = 0.0, Q = 0.0;
    for (int n = 0; n < 3; ++n) {
        estimate += (5.0 - tsat(p0 + (2 * n + 1) * head)) / 0.1;
        Q += (5.0 - tsat(p0 + 4e5 + (2 * n + 1) * head)) / 0.1;
    }
    test::ConsoleScript console("");
    double mpool = 0.0, qpool = 0.0;
    SIEDEN(state, 0, 3, g.STOFFTAB, g.ZELLTYP, g.SAEULE, g.DZ, g.TITER, g.LEITW, g.TALT, mpool,
           qpool, -10.0, g.TRELAX, -12.0);
    const std::string warning = common::format_line(
        "(' WARNUNG: Keine Konvergenz in SIEDEN, qmax, qmaxi =',1P,E10.3,1P,E10.3,' kW')",
        {Q / 1000.0, estimate / 1000.0});
    EXPECT_EQ(console.output(), warning + "\n");
    EXPECT_TRUE(test::any_line_contains(test::error_file(state), warning));
    EXPECT_NEAR(qpool, Q, 1e-6);
    EXPECT_EQ(g.type(1, 9), 1);  // mark 0 takes nothing out
}

TEST_F(RefrigerantWallTest, CondensateFilmTakesNoMoreThanArrives) {
    EWSCOM& e = state.ewscom;
    e.ZKOPF = 0.0;
    const double m0 = 1e-4;
    const double p = 3e6;  // -8 °C, r = 248 kJ/kg
    g.s(18, 1, 1) = m0;
    for (int k = 1; k <= 10; ++k) {
        g.s(4, k, 1) = p;
        g.leitw(3, k, 1) = 1.0;
        g.at(g.TALT, 3, k) = g.at(g.TALT, 4, k) = -20.0;
    }
    const double r = rsat(p);
    const double per_layer = 12.0 / r;  // (Tsat - Twall) / R over r
    int layer_out = -1;
    test::ConsoleScript console("");
    FILMKOND(state, 3, g.STOFFTAB, g.ZELLTYP, g.SAEULE, g.RA, g.DR, g.R, g.DZ, g.TITER, g.ZKO,
             g.LEITW, g.TALT, g.TEMP, g.WINKEL, layer_out);
    // Two full layers, then the rest in layer 3, where the vapour runs out.
    EXPECT_NEAR(g.s(8, 1, 3), per_layer, 1e-15);
    EXPECT_NEAR(g.s(8, 2, 3), per_layer, 1e-15);
    EXPECT_NEAR(g.s(8, 3, 3), m0 - 2.0 * per_layer, 1e-15);
    EXPECT_EQ(g.s(8, 4, 3), 0.0);
    EXPECT_NEAR(g.s(21, 10, 3), m0, 1e-15);
    EXPECT_NEAR(e.QIST, -r * m0, 1e-9);
    EXPECT_EQ(e.MREST, 0.0);
    EXPECT_EQ(e.KFILMEND, 3);
    const double share = (m0 - 2.0 * per_layer) / per_layer;
    EXPECT_NEAR(e.ZFILMEND, -25.0 + 5.0 - 10.0 * share, 1e-9);
    EXPECT_NEAR(e.LFILM, 20.0 + 10.0 * share, 1e-9);
    EXPECT_NEAR(e.QFILM, 120.0, 1e-9);
    EXPECT_NEAR(e.QWAND, 36.0, 1e-9);
    // The condensate film of layer 1 (liquid density 900, viscosity 1 Pa s).
    const double mean = per_layer / 2.0;
    const double delta =
        std::pow(3.0 * mean * 1.0 / (900.0 * double(9.81f) * 900.0 * 0.07 * test::kPi), 0.3333);
    EXPECT_NEAR(g.s(11, 1, 3), delta, 1e-15);
    EXPECT_NEAR(g.at(g.RA, 2, 1), 0.07 - delta, 1e-15);
    // Film cells taken out down to the film end, bridged below it; the vapour
    // columns without flow below the film end are bridged too.
    EXPECT_EQ(g.type(3, 3), -99);
    EXPECT_EQ(g.type(2, 3), -99);
    EXPECT_EQ(g.type(3, 4), -11);
    EXPECT_EQ(g.type(1, 3), 1);
    EXPECT_EQ(g.type(1, 4), -11);
    EXPECT_EQ(layer_out, 3);
}

}  // namespace
}  // namespace calvex
