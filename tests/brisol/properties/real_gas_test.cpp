// The real-gas factor against the Peng-Robinson cubic solved independently,
// and against the table form.
#include "brisol/properties/real_gas.h"

#include <gtest/gtest.h>

#include <cmath>

#include "property_fixture.h"

namespace brisol::testing {
namespace {

constexpr double R = 8.314472;

// The largest real root of the Peng-Robinson cubic in Z (the gas root):
// Z^3 - (1 - B) Z^2 + (A - 3 B^2 - 2 B) Z - (A B - B^2 - B^3) = 0.
double peng_robinson_z(double P, double T, double Tc, double Pc, double kappa) {
    const double alpha = std::pow(1.0 + kappa * (1.0 - std::sqrt(T / Tc)), 2);
    const double a = 0.45723553 * R * R * Tc * Tc / Pc * alpha;
    const double b = 0.07779607 * R * Tc / Pc;
    const double A = a * P / (R * T * R * T);
    const double B = b * P / (R * T);
    auto f = [&](double z) {
        return ((z - (1.0 - B)) * z + (A - 3.0 * B * B - 2.0 * B)) * z - (A * B - B * B - B * B * B);
    };
    // Scan down from a large Z for the first sign change, then bisect.
    double hi = 5.0, lo = hi;
    const double step = 1e-4;
    while (lo > B && f(lo) > 0.0) lo -= step;
    hi = lo + step;
    for (int i = 0; i < 200; ++i) {
        const double mid = 0.5 * (lo + hi);
        (f(mid) > 0.0 ? hi : lo) = mid;
    }
    return 0.5 * (lo + hi);
}

double kappa_low(double w) { return 0.37464 + 1.54226 * w - 0.26992 * w * w; }
double kappa_high(double w) { return 0.379642 + 1.48503 * w - 0.164423 * w * w + 0.016666 * w * w * w; }

std::array<double, 7> gas(double M, double Pc, double Tc, double w, double rhon) {
    return {M, Pc, Tc, w, rhon, 2200.0, 0.0};
}

class PropsRealGasTest : public PropertyTest {
protected:
    void SetUp() override {
        PropertyTest::SetUp();
        st->STEUERCOM.IREALGAS = 1;
        st->STEUERCOM.NPhase = 2;
        st->STEUERZUS.ZCONST = 0.93;
    }
    const std::array<double, 7> methane = gas(16.04, 4.599E6, 190.56, 0.011, 0.717);
};

TEST_F(PropsRealGasTest, MethaneMatchesThePengRobinsonCubic) {
    struct Case {
        double P, T;
    } cases[] = {{1.0E5, 288.0}, {1.0E7, 300.0}, {3.0E6, 250.0}, {5.0E7, 600.0}};
    for (const Case& c : cases) {
        const double expected = peng_robinson_z(c.P, c.T, 190.56, 4.599E6, kappa_low(0.011));
        EXPECT_NEAR(ZGTAB(*st, *pt, 1, c.P, c.T, methane), expected, 2e-5) << c.P << " Pa " << c.T << " K";
    }
    EXPECT_NEAR(ZGTAB(*st, *pt, 1, 1.0E5, 288.0, methane), 1.0, 0.01);
    EXPECT_LT(ZGTAB(*st, *pt, 1, 1.0E7, 300.0, methane), 0.92);
    EXPECT_TRUE(console().empty());
}

TEST_F(PropsRealGasTest, HeavyComponentsUseThePublishedSecondKappa) {
    // A decane-like component just below and just above the branch point 0.49.
    const double Tc = 617.7, Pc = 2.11E6, P = 1.0E6, T = 700.0;
    for (double w : {0.49, 0.4901, 0.7}) {
        const double kappa = w <= double(0.49f) ? kappa_low(w) : kappa_high(w);
        const double expected = peng_robinson_z(P, T, Tc, Pc, kappa);
        EXPECT_NEAR(ZGTAB(*st, *pt, 1, P, T, gas(142.28, Pc, Tc, w, 6.26)), expected, 2e-5) << w;
    }
    // The coefficients -1.164423 and 1.016666 would give a visibly different factor.
    const double w = 0.7;
    const double slip = 0.379642 + 1.48503 * w - 1.164423 * w * w + 1.016666 * w * w * w;
    EXPECT_GT(std::abs(peng_robinson_z(P, T, Tc, Pc, slip) - peng_robinson_z(P, T, Tc, Pc, kappa_high(w))),
              1e-3);
}

TEST_F(PropsRealGasTest, PressureAndTemperatureAreHeld) {
    EXPECT_DOUBLE_EQ(ZGTAB(*st, *pt, 1, 1.0E3, 300.0, methane), ZGTAB(*st, *pt, 1, 1.0E4, 300.0, methane));
    EXPECT_NEAR(ZGTAB(*st, *pt, 1, 1.0E7, 800.0, methane), ZGTAB(*st, *pt, 1, 1.0E7, 700.0, methane), 1e-7);
    EXPECT_NEAR(ZGTAB(*st, *pt, 1, 1.0E9, 400.0, methane), ZGTAB(*st, *pt, 1, 1.0E8, 400.0, methane), 1e-7);
}

TEST_F(PropsRealGasTest, IdealGasesAndTheOilModelTakeTheConstantFactor) {
    st->STEUERCOM.IREALGAS = 0;
    EXPECT_EQ(ZGTAB(*st, *pt, 1, 1.0E7, 300.0, methane), 0.93);
    EXPECT_EQ(ZGTAB(*st, *pt, 1, 1.0E3, 900.0, methane), 0.93);
    st->STEUERCOM.IREALGAS = 1;
    st->STEUERCOM.NPhase = 3;
    EXPECT_EQ(ZGTAB(*st, *pt, 1, 1.0E7, 300.0, methane), 0.93);
}

TEST_F(PropsRealGasTest, TableOfThreeColumnsAndFiveRowsIsInterpolated) {
    // Temperatures 0 and 100 °C; pressures 1, 10, 50, 100 bar (in Pa).
    const double table[15] = {0.0,    0.0,  100.0,  //
                              1.0E5,  0.99, 0.995,  //
                              1.0E6,  0.9,  0.95,   //
                              5.0E6,  0.7,  0.8,    //
                              1.0E7,  0.5,  0.6};
    std::copy(table, table + 15, pt->ZGTABFELD.ZGVALUES.begin() + 4);
    auto& idx = pt->SPECIES.GASTABIDX[1];
    idx[ZG_FIRST] = 5;
    idx[ZG_LAST] = 19;
    idx[ZG_COLS] = 3;
    // At 25 °C and 3 MPa: along pressure 0.8 and 0.875, then a quarter of the way in T.
    EXPECT_NEAR(ZGTAB(*st, *pt, 2, 3.0E6, 298.16, methane), 0.8 + 0.25 * 0.075, 1e-9);
    // Beyond the table the end rows and columns hold (no Peng-Robinson iteration).
    EXPECT_NEAR(ZGTAB(*st, *pt, 2, 5.0E7, 650.0, methane), 0.6, 1e-12);
    EXPECT_NEAR(ZGTAB(*st, *pt, 2, 1.0E3, 200.0, methane), 0.99, 1e-12);
}

}  // namespace
}  // namespace brisol::testing
