// The real-gas factor against the Peng-Robinson cubic solved independently,
// and against the table form.
#include "brisol/properties/real_gas.h"

#include <gtest/gtest.h>

#include <cmath>

#include "property_fixture.h"

namespace brisol::testing {
namespace {

constexpr double R = 8.314472;

// The Peng-Robinson cubic in Z,
//   Z^3 - (1 - B) Z^2 + (A - 3 B^2 - 2 B) Z - (A B - B^2 - B^3) = 0,
// solved by scanning Z from B to 5 for every sign change and bisecting each;
// of several roots the one with the smallest fugacity coefficient (lowest
// Gibbs energy) is the stable phase.
double peng_robinson_z(double P, double T, double Tc, double Pc, double kappa) {
    const double alpha = std::pow(1.0 + kappa * (1.0 - std::sqrt(T / Tc)), 2);
    const double a = 0.45723553 * R * R * Tc * Tc / Pc * alpha;
    const double b = 0.07779607 * R * Tc / Pc;
    const double A = a * P / (R * T * R * T);
    const double B = b * P / (R * T);
    auto f = [&](double z) {
        return ((z - (1.0 - B)) * z + (A - 3.0 * B * B - 2.0 * B)) * z - (A * B - B * B - B * B * B);
    };
    auto ln_phi = [&](double z) {
        const double s2 = std::sqrt(2.0);
        return z - 1.0 - std::log(z - B) -
               A / (2.0 * s2 * B) * std::log((z + (1.0 + s2) * B) / (z + (1.0 - s2) * B));
    };
    double best = -1.0, best_phi = 0.0;
    const double step = 1e-5;
    for (double lo = B + step; lo < 5.0; lo += step) {
        const double hi = lo + step;
        if ((f(lo) > 0.0) == (f(hi) > 0.0)) continue;
        double l = lo, h = hi;
        for (int i = 0; i < 100; ++i) {
            const double mid = 0.5 * (l + h);
            ((f(mid) > 0.0) == (f(h) > 0.0) ? h : l) = mid;
        }
        const double z = 0.5 * (l + h);
        if (best < 0.0 || ln_phi(z) < best_phi) {
            best = z;
            best_phi = ln_phi(z);
        }
    }
    return best;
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

// States where the cubic has three real roots: the stable one is taken.
// CO2 at 6 MPa and 293.15 K is liquid (Z = 0.151, about 719 kg/m3; the vapour
// root would be 0.464), water at 1 MPa and 450 K as well; CO2 at 4 MPa, below
// its vapour pressure, is a vapour.
TEST_F(PropsRealGasTest, ThreeRootsGiveTheStablePhase) {
    const auto co2 = gas(44.0095, 7.3773E6, 304.1282, 0.22394, 1.95115);
    const auto water = gas(18.01528, 2.2064E7, 647.096, 0.3443, 0.79321);
    const struct {
        const char* what;
        std::array<double, 7> data;
        double P, T, hand;
    } cases[] = {{"CO2 liquid", co2, 6.0E6, 293.15, 0.151},
                 {"water liquid", water, 1.0E6, 450.0, 0.0},
                 {"CO2 vapour", co2, 4.0E6, 293.15, 0.0}};
    for (const auto& c : cases) {
        const double z = ZGTAB(*st, *pt, 1, c.P, c.T, c.data);
        const double w = c.data[3];
        const double kappa = w <= double(0.49f) ? kappa_low(w) : kappa_high(w);
        EXPECT_NEAR(z, peng_robinson_z(c.P, c.T, c.data[2], c.data[1], kappa), 2e-5) << c.what;
        if (c.hand > 0.0) {
            EXPECT_NEAR(z, c.hand, 0.001) << c.what;
        }
    }
    // The CO2 liquid: rho = P M / (Z R T).
    const double z = ZGTAB(*st, *pt, 1, 6.0E6, 293.15, co2);
    EXPECT_NEAR(6.0E6 * 44.0095E-3 / (z * R * 293.15), 719.0, 3.0);
    EXPECT_LT(ZGTAB(*st, *pt, 1, 1.0E6, 450.0, water), 0.02);
    EXPECT_GT(ZGTAB(*st, *pt, 1, 4.0E6, 293.15, co2), 0.6);
    EXPECT_TRUE(console().empty());
}

// Without critical data the equation has no root: the warning and the ideal
// start factor 0.001 M / rho_n 1e5 / (273.16 R) = 0.98500 for methane's data.
TEST_F(PropsRealGasTest, MissingCriticalDataGiveTheWarningAndTheIdealFactor) {
    const double z = ZGTAB(*st, *pt, 1, 1.0E7, 300.0, gas(16.04, 0.0, 0.0, 0.0, 0.717));
    EXPECT_NEAR(z, 0.001 * 16.04 / 0.717 * 1.0E5 / (273.16 * R), 1e-12);
    EXPECT_NEAR(z, 0.98500, 1e-5);
    EXPECT_EQ(console(),
              "WARNING: No convergence in Peng-Robinson, t,p,z= 3.000E+02  1.000E+07  9.850E-01\n");  // a closing 1X writes nothing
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

// A table of three columns and two values has no row: its message, one
// wait, and the Peng-Robinson factor instead.
TEST_F(PropsRealGasTest, EmptyTableIsReportedAndTheEquationIsUsed) {
    auto& idx = pt->SPECIES.GASTABIDX[1];
    idx[ZG_FIRST] = 5;
    idx[ZG_LAST] = 6;
    idx[ZG_COLS] = 3;
    set_input("\n");
    const double z = ZGTAB(*st, *pt, 2, 1.0E7, 300.0, methane);
    EXPECT_EQ(console(), " ERROR in ZGTAB: component   2 no data existing !\n");
    EXPECT_EQ(lines_taken(), 1);
    EXPECT_NEAR(z, peng_robinson_z(1.0E7, 300.0, 190.56, 4.599E6, kappa_low(0.011)), 2e-5);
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
