// The vapour columns WUEKM and the flooding limit FLUTPKT on the CO2
// fixture (constant properties), values worked out from the correlations.
#include <gtest/gtest.h>

#include <cmath>

#include "calvex/probeheat/refrigerant_side.h"
#include "probeheat_test_support.h"

namespace calvex {
namespace {

double f(float v) { return double(v); }

class VapourColumnTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test::evaporator_probe(state, g);
        state.ewscom.KFILM = 11;
        state.ewscom.NFLUT = -1;
        state.ewscom.PI = test::kPi;
    }
    void wuekm(int i) {
        WUEKM(state, i, g.STOFFTAB, g.R, g.DR, g.RA, g.TITER, g.ZELLTYP, g.SAEULE, g.DZ, g.ZKO,
              g.ROLLE, g.WINKEL, g.TALT);
    }
    State state;
    test::ProbeGrid g;
};

// Layer by layer: the share of the middle column and the radii that follow.
TEST_F(VapourColumnTest, SplitOfTheFreeCrossSection) {
    // Layer 1: share 0.1. Layer 2 (film column narrowed to 0.051 m): share
    // capped at 0.95. Layer 3: r within 1 mm of RA(IKM2). Layer 4: r^2 below
    // 1e-8, the inner column keeps 1 mm. Layer 5: no vapour.
    g.s(18, 1, 1) = -0.018;
    g.s(14, 1, 2) = 0.002;
    g.s(14, 2, 2) = 0.02;
    g.at(g.RA, 3, 2) = 0.051;
    g.s(14, 3, 1) = -1.0;
    g.s(14, 4, 2) = 3.0;
    g.type(1, 6) = 0;
    state.ewscom.KFILM = 8;
    wuekm(2);
    struct Expect {
        double r, dr2;
        int type2;
    };
    const double mm = f(0.001f);  // the least width, a single-precision literal
    const double r1 = std::sqrt(0.0025 - 0.0049 * 0.1);
    const double r2 = std::sqrt(0.0025 - 0.051 * 0.051 * f(0.95f));
    const Expect expect[] = {
        {r1, 0.05 - r1, 1}, {r2, 0.05 - r2, 1}, {0.05 - mm, mm, 1}, {mm, 0.05 - mm, -11}};
    for (int k = 1; k <= 4; ++k) {
        const Expect& x = expect[k - 1];
        EXPECT_NEAR(g.at(g.RA, 1, k), x.r, 1e-12) << k;
        EXPECT_NEAR(g.at(g.DR, 2, k), x.dr2, 1e-12) << k;
        EXPECT_NEAR(g.at(g.DR, 1, k), x.r, 1e-12) << k;
        EXPECT_NEAR(g.at(g.R, 1, k), x.r / 2.0, 1e-12) << k;
        EXPECT_NEAR(g.at(g.R, 2, k), 0.05 - x.dr2 / 2.0, 1e-12) << k;
        EXPECT_EQ(g.type(2, k), x.type2) << k;
    }
    EXPECT_EQ(g.type(2, 5), -11);  // share capped, still no room
    EXPECT_EQ(g.at(g.RA, 1, 5), mm);
    // Layers 6 and 7 carry nothing: bridged, radii kept; a code-0 cell stays.
    EXPECT_EQ(g.type(1, 6), 0);
    EXPECT_EQ(g.type(2, 6), -11);
    EXPECT_EQ(g.type(1, 7), -11);
    EXPECT_EQ(g.type(2, 7), -11);
    EXPECT_EQ(g.at(g.RA, 1, 6), 0.02);
    EXPECT_EQ(g.at(g.RA, 1, 7), 0.02);
}

// An inner vapour column outside the axis (columns 2, 3, 4) so that its
// heat transfer coefficient is stored: one layer, Pr exactly 1.5.
class InnerColumnTest : public VapourColumnTest {
  protected:
    void SetUp() override {
        VapourColumnTest::SetUp();
        EWSCOM& e = state.ewscom;
        e.IKM1 = 2;
        e.IKM2 = 3;
        e.IKM3 = 4;
        e.NSAEUL = 4;
        e.kmai = {10, 10, 10, 10, 0};
        e.KFILM = 2;
        for (int k = 1; k <= 10; ++k) {
            g.s(1, k, 2) = 2.0;
            g.s(1, k, 3) = 3.0;
            g.s(1, k, 4) = 1.0;
            g.at(g.TALT, 2, k) = -10.0;
            g.at(g.TITER, 2, k) = 0.5 * k;
        }
        test::co2_property(state, g.STOFFTAB, 9, eta);
        test::co2_property(state, g.STOFFTAB, 7, 3072.0);
        test::co2_property(state, g.STOFFTAB, 11, lambda);
        g.s(20, 1, 2) = 2e6;  // saturation -24 °C
    }
    // The mass flow whose Reynolds number comes out as `Re` exactly.
    double flow_for(double Re) {
        const double rho = 90.0, R = 0.0365, DR = 0.027;
        double m = Re * test::kPi * R * eta;
        for (int n = 0; n < 100; ++n) {
            const double w = m / rho / (2.0 * test::kPi * R * DR);
            const double got = rho * w * (2.0 * DR) / eta;
            if (got == Re) break;
            m = std::nextafter(m, got < Re ? 1.0 : 0.0);
        }
        return m;
    }
    const double eta = std::ldexp(1.0, -16);
    const double lambda = std::ldexp(1.0, -5);
};

// The same columns around their pipe (column 1 of
// outer radius 0.02 m and wall 3 mm, so a = 0.023 m): a share that leaves r
// inside the pipe wall keeps the inner vapour column 1 mm wide.
TEST_F(InnerColumnTest, SplitAroundAPipeKeepsTheInnerColumnOneMillimetre) {
    // Layer 1: share f = 0.1216 of IKM2, r^2 = 0.07^2 - (0.2^2 - 0.023^2) f.
    g.s(14, 1, 3) = 0.1216;
    g.s(18, 1, 2) = -0.8784;
    wuekm(3);
    const double a = 0.023;
    const double r2 = 0.0049 - (0.04 - a * a) * (0.1216 / 1.0);
    ASSERT_GT(r2, f(1e-8f));
    ASSERT_LT(std::sqrt(r2), a) << "the share leaves r inside the pipe";
    const double r = a + f(0.001f);
    EXPECT_NEAR(g.at(g.RA, 2, 1), r, 1e-15);
    EXPECT_NEAR(g.at(g.DR, 2, 1), f(0.001f), 1e-15);
    EXPECT_NEAR(g.at(g.DR, 3, 1), 0.07 - r, 1e-15);
    EXPECT_NEAR(g.at(g.R, 2, 1), r - f(0.001f) / 2.0, 1e-15);
    EXPECT_NEAR(g.at(g.R, 3, 1), 0.07 - (0.07 - r) / 2.0, 1e-15);
    EXPECT_EQ(g.type(3, 1), 1) << "the middle column keeps its cell";
    EXPECT_GT(g.at(g.DR, 2, 1), 0.0);
}

TEST_F(InnerColumnTest, FrictionPressuresAndHeatTransfer) {
    for (double Re : {2300.0, 4600.0}) {
        SetUp();
        const double m = flow_for(Re);
        g.s(18, 1, 2) = g.s(14, 1, 2) = -m;
        state.ewscom.QIST = 1.0;
        wuekm(2);
        const double dh = 0.054;
        const double w = m / 90.0 / (2.0 * test::kPi * 0.0365 * 0.027);
        EXPECT_NEAR(g.s(7, 1, 2), w, 1e-15 + 1e-12 * w);
        const double zeta = f(0.3164f) / std::pow(Re, f(0.25f));  // Blasius at 2300 too
        const double dp = (w * w / 2.0 * zeta / dh + f(9.81f)) * 90.0 * 10.0 / 2.0;
        for (int c = 2; c <= 4; ++c) {
            EXPECT_EQ(g.s(20, 1, c), 2e6);
            EXPECT_NEAR(g.s(4, 1, c), 2e6 + dp, 1e-8);
            EXPECT_NEAR(g.s(23, 1, c), 2e6 + 2.0 * dp, 1e-8);
        }
        const double a = (0.05 - 0.027) / 0.05;
        double Nu = 0.0;
        if (Re > 2300.0) {
            Nu = f(0.012f) * (std::pow(Re, f(0.87f)) - 280.0) * std::pow(1.5, f(0.4f)) *
                 (1.0 + f(0.86f) * std::pow(a, f(0.84f)) - f(0.14f) * std::pow(a, f(0.6f))) /
                 (1.0 + a);
        } else {
            const double x = Re * 1.5 * dh / 90.0;  // flow length 90 m
            const double Nu2 = f(1.615f) * std::cbrt(x) * (1.0 + f(0.14f) * std::pow(a, f(0.1f)));
            const double Nu1 =
                f(3.66f) + (4.0 - f(0.102f) / (a + f(0.02f))) * std::pow(a, f(0.04f));
            Nu = std::cbrt(Nu1 * Nu1 * Nu1 + Nu2 * Nu2 * Nu2);
        }
        const double alpha = lambda * Nu / (2.0 * 0.027);
        EXPECT_NEAR(g.s(9, 1, 2), alpha, 1e-6 * alpha) << Re;
        EXPECT_EQ(g.s(3, 1, 2), 0.0);
        EXPECT_EQ(g.s(19, 1, 2), 1.0);  // TITER one layer down
        EXPECT_EQ(g.s(22, 1, 3), g.at(g.TITER, 3, 1));
        // Vapour leaves at the head 14 K above saturation.
        EXPECT_NEAR(state.ewscom.QUEBERH, 3072.0 * m * 14.0, 1e-9);
        // Inventory of the three ring cells of the layer.
        double mass = 0.0;
        const double R[] = {0.0365, 0.0625, 0.135}, DR[] = {0.027, 0.015, 0.13},
                     rho[] = {90.0, 90.0, 900.0};
        for (int c = 0; c < 3; ++c) mass += 2.0 * test::kPi * R[c] * DR[c] * rho[c];
        EXPECT_NEAR(state.ewscom.MFUELL, 10.0 * mass, 1e-9);
    }
}

TEST_F(InnerColumnTest, NoHeadSuperheatForInflowAndNoPressuresInEmptyCells) {
    g.s(18, 1, 2) = g.s(14, 1, 2) = 0.001;
    wuekm(2);
    EXPECT_EQ(state.ewscom.QUEBERH, 0.0);
    EXPECT_EQ(state.ewscom.MFUELL, 0.0);  // nothing evaporated
    SetUp();
    state.ewscom.KFILM = 11;
    state.ewscom.NFLUT = 0;
    state.ewscom.MFLUT = 0.5;
    for (int k = 1; k <= 10; ++k) g.type(2, k) = 0;
    wuekm(2);
    for (int k = 1; k <= 10; ++k) EXPECT_EQ(g.s(4, k, 2), 0.0);
    EXPECT_EQ(state.ewscom.QFLUT, 0.0);
    EXPECT_EQ(state.ewscom.MFLUT, 0.5);
    // Flooding switched off: QFLUT 0, MFLUT kept.
    SetUp();
    state.ewscom.MFLUT = 0.5;
    g.s(18, 1, 2) = g.s(14, 1, 2) = -0.001;
    g.s(6, 1, 4) = 0.01;
    wuekm(2);
    EXPECT_EQ(state.ewscom.QFLUT, 0.0);
    EXPECT_EQ(state.ewscom.MFLUT, 0.5);
}

class FloodingTest : public VapourColumnTest {
  protected:
    void flutpkt() {
        Q1 = Q2 = Q3 = 0.0;
        FLUTPKT(state, 1, 1, -10.0, 2e6, -0.01, g.STOFFTAB, g.RA, g.SAEULE, Q1, Q2, Q3);
    }
    double Q1 = 0, Q2 = 0, Q3 = 0;
};

TEST_F(FloodingTest, TienChungLimitAndItsMean) {
    g.s(14, 1, 1) = -0.01;
    g.s(6, 1, 3) = 0.01;  // liquid film arrives
    flutpkt();
    const double g_ = f(9.81f), sigma = 0.00434, rho_l = 900.0, rho_v = 90.0;
    const double drho = rho_l - rho_v;
    const double A = test::kPi * 0.02 * 0.02;
    const double r = 3.2e5 - 0.4 * (3.2e5 - 2.3e5);  // at 2 MPa on the fixture line
    const double Bo = 2.0 * 0.02 * std::sqrt(g_ * drho / sigma);
    const double C = std::sqrt(3.2) * std::tanh(0.5 * std::pow(Bo, 0.25));
    const double tien_chung = C * C * r * A * std::pow(g_ * sigma * drho, 0.25) /
                              std::pow(std::pow(rho_v, -0.25) + std::pow(rho_l, -0.25), 2);
    EXPECT_NEAR(Q1, tien_chung, 5e-4 * tien_chung);
    EXPECT_EQ(Q2, 0.0);  // no film thickness given
    EXPECT_GT(Q3, 0.0);
    EXPECT_NEAR(state.ewscom.QFLUT, (Q1 + Q3) / 3.0, 1e-9);
    EXPECT_NEAR(state.ewscom.MFLUT, state.ewscom.QFLUT / r, 1e-15);
}

TEST_F(FloodingTest, LiquidNotDenserThanVapourLeavesTheFilmCorrelation) {
    test::co2_property(state, g.STOFFTAB, 3, 90.0);
    g.s(14, 1, 1) = -0.01;
    g.s(6, 1, 3) = 0.01;
    g.s(11, 1, 3) = 0.001;
    g.s(7, 1, 3) = 0.1;
    flutpkt();
    EXPECT_EQ(Q1, 0.0);
    EXPECT_EQ(Q3, 0.0);
    EXPECT_GT(Q2, 0.0);
    EXPECT_EQ(state.ewscom.QFLUT, Q2 / 3.0);
    // No vapour flow: nothing is evaluated and MFLUT is kept.
    state.ewscom.MFLUT = 0.7;
    Q2 = 0.0;
    FLUTPKT(state, 1, 1, -10.0, 2e6, 0.01, g.STOFFTAB, g.RA, g.SAEULE, Q1, Q2, Q3);
    EXPECT_EQ(Q2, 0.0);
    EXPECT_EQ(state.ewscom.MFLUT, 0.7);
}

}  // namespace
}  // namespace calvex
