// The column at rest KMSAEULE and the pool balance SAEULBIL on the CO2
// evaporator fixture: constant densities (liquid 900, vapour 90 kg/m3), a
// linear boiling line, ten layers of 10 m, the film column of radius 0.07 m.
#include <gtest/gtest.h>

#include <cmath>

#include "calvex/probeheat/refrigerant_side.h"
#include "probeheat_test_support.h"

namespace calvex {
namespace {

double saturation_pressure(double T) { return 1e6 + (T + 40.0) / 40.0 * 2.5e6; }
double saturation_temperature(double p) { return -40.0 + (p - 1e6) / 2.5e6 * 40.0; }

class ColumnAtRestTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test::evaporator_probe(state, g);
        for (int k = 1; k <= 10; ++k) g.at(g.TALT, 3, k) = -10.0;
    }
    double kmsaeule(double T, int extreme = 0) {
        KMSAEULE(state, g.STOFFTAB, g.SAEULE, g.RA, g.DZ, g.TALT, T, extreme);
        return T;
    }
    State state;
    test::ProbeGrid g;
    const double head = 10.0 * double(4.905f) * 90.0;                 // half-cell vapour head
    const double vapour_layer = test::kPi * 10.0 * 90.0 * 0.07 * 0.07;  // kg per layer
    const double liquid_layer = test::kPi * 10.0 * 900.0 * 0.07 * 0.07;
};

TEST_F(ColumnAtRestTest, ColdestCellHoldsTheSaturationPressure) {
    g.at(g.TALT, 3, 4) = -20.0;
    EXPECT_EQ(kmsaeule(-5.0), -20.0);
    const double p0 = saturation_pressure(-20.0);
    for (int k = 1; k <= 10; ++k) {
        // One half-cell head per layer upward from layer 4, two downward.
        const double p = k <= 4 ? p0 - head * (4 - k) : p0 + 2.0 * head * (k - 4);
        const double top = k <= 4 ? p - head : p - head;
        const double bottom = p + head;
        EXPECT_NEAR(g.s(4, k, 3), p, 1e-6) << k;
        EXPECT_NEAR(g.s(20, k, 3), top, 1e-6) << k;
        EXPECT_NEAR(g.s(23, k, 3), bottom, 1e-6) << k;
        EXPECT_NEAR(g.s(19, k, 3), saturation_temperature(top), 1e-9) << k;
        EXPECT_NEAR(g.s(22, k, 3), saturation_temperature(bottom), 1e-9) << k;
        EXPECT_EQ(g.s(5, k, 3), g.at(g.TALT, 3, k));
    }
    EXPECT_EQ(state.ewscom.KSPIEGEL, 11);  // no fill mass
}

TEST_F(ColumnAtRestTest, AllCellsWarmerSweepDownFromTheHead) {
    EXPECT_EQ(kmsaeule(-20.0), -20.0);
    const double p0 = saturation_pressure(-20.0);
    for (int k = 1; k <= 10; ++k) {
        EXPECT_NEAR(g.s(20, k, 3), p0 + 2.0 * head * (k - 1), 1e-6) << k;
        EXPECT_NEAR(g.s(4, k, 3), p0 + head * (2 * k - 1), 1e-6) << k;
    }
    // The warmest cell with switch 1: the level is left alone.
    state.ewscom.KSPIEGEL = 3;
    g.at(g.TALT, 3, 7) = -4.0;
    EXPECT_EQ(kmsaeule(-20.0, 1), -4.0);
    EXPECT_NEAR(g.s(4, 7, 3), saturation_pressure(-4.0), 1e-6);
    EXPECT_EQ(state.ewscom.KSPIEGEL, 3);
}

TEST_F(ColumnAtRestTest, FillMassSetsTheLiquidLevel) {
    struct Case {
        double fill;
        int level;
    };
    const double vapour = 10.0 * vapour_layer;
    const Case cases[] = {
        {vapour * (1 - 1e-9), 11},          // all vapour: no level
        {vapour + 2.5 * liquid_layer, 8},   // two and a half layers of liquid
        {vapour + 3.0 * liquid_layer * (1 - 1e-12), 8},
        {vapour + 20.0 * liquid_layer, 11},  // more than the column holds
    };
    for (const Case& c : cases) {
        state.ewscom.FUELLMASSE = c.fill;
        kmsaeule(-20.0);
        EXPECT_EQ(state.ewscom.KSPIEGEL, c.level) << c.fill;
    }
}

class PoolBalanceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test::evaporator_probe(state, g);
        state.ewscom.KFILM = 8;
        for (int k = 1; k <= 10; ++k) {
            for (int c = 1; c <= 3; ++c) {
                g.s(22, k, c) = -8.0;
                g.s(4, k, c) = 2e6;
            }
            g.at(g.TALT, 3, k) = 2.0 * (k - 4);  // pool layers 5..7: 2, 4, 6 °C
        }
    }
    void saeulbil(int kf, int direction = 1) {
        SAEULBIL(state, g.STOFFTAB, g.ZELLTYP, g.SAEULE, g.RA, g.TITER, g.TALT, 3600.0, g.TEMP,
                 g.DZ, kf, direction, g.ZKO);
    }
    State state;
    test::ProbeGrid g;
    const double pool_volume = 3.0 * test::kPi * 10.0 * 0.07 * 0.07;
};

TEST_F(PoolBalanceTest, PoolTemperatureMixesFilmEndAndPool) {
    struct Case {
        int kf;
        int direction;
        double x;  // share of the pool volume the step's flow fills
        double Tp;
    };
    const Case cases[] = {
        {7, 1, 0.0, -8.0},              // film ends at KFILM - 1: no pool, Tp = Tf
        {9, 1, 0.0, 0.0},               // film ends deeper than the pool: nothing written
        {4, 1, 1.5, -8.0},              // filled by the step's flow
        {4, 1, 0.0, 4.0},               // no flow: the pool mean
        {4, 1, 0.25, -8.0 + 12.0 * 0.75},
        {4, 0, 0.5, -2.0},              // injection: liquid density, film column's flow
    };
    for (const Case& c : cases) {
        SetUp();
        const double rho = c.direction == 1 ? 90.0 : 900.0;
        const int column = c.direction == 1 ? 2 : 3;
        g.s(21, c.kf, column) = c.x * rho * pool_volume / 3600.0;
        saeulbil(c.kf, c.direction);
        for (int k = 1; k <= 10; ++k) {
            const bool written = k >= c.kf && k <= 7;
            for (int col = 1; col <= 3; ++col) {
                if (written) {
                    EXPECT_NEAR(g.s(5, k, col), c.Tp, 1e-9) << c.kf << " " << c.x << " " << k;
                    EXPECT_NEAR(g.s(22, k, col), c.Tp, 1e-9) << k;
                    EXPECT_NEAR(g.at(g.TITER, col, k), c.Tp, 1e-9) << k;
                    EXPECT_NEAR(g.at(g.TALT, col, k), c.Tp, 1e-9) << k;
                    EXPECT_NEAR(g.at(g.TEMP, col, k), c.Tp, 1e-9) << k;
                    EXPECT_EQ(g.type(col, k), -11) << k;
                } else {
                    EXPECT_EQ(g.type(col, k), 1) << c.kf << " " << k;
                    EXPECT_EQ(g.s(22, k, col), -8.0);
                }
            }
            if (written) {
                EXPECT_NEAR(g.s(19, k, 1), c.Tp, 1e-9);
            }
        }
    }
}

TEST_F(PoolBalanceTest, PoolColderThanTheFilmEndTakesTheFilmEnd) {
    for (int k = 5; k <= 7; ++k) g.at(g.TALT, 3, k) = -12.0;
    saeulbil(4);
    EXPECT_EQ(g.s(5, 5, 3), -8.0);
}

TEST_F(PoolBalanceTest, WaterCircuitCellsTakeTheConductivityOfThePool) {
    test::co2_property(state, g.STOFFTAB, 11, 0.02);  // vapour conductivity
    test::co2_property(state, g.STOFFTAB, 10, 0.1);   // liquid conductivity
    state.ewscom.IAUS = 5;
    state.ewscom.IEIN = 6;
    saeulbil(6, 1);
    EXPECT_EQ(g.s(3, 6, 1), 0.02);
    EXPECT_EQ(g.s(3, 7, 3), 0.02);
    EXPECT_EQ(g.type(2, 7), -11);
    saeulbil(6, 0);
    EXPECT_EQ(g.s(3, 6, 2), 0.1);
}

}  // namespace
}  // namespace calvex
