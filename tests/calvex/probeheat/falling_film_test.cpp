// The falling film and the liquid pool on the CO2 evaporator fixture: the
// film column at 2 MPa throughout (saturation -24 °C, r = 284 kJ/kg), a
// radial resistance of 0.01 K/W to the ground at -14 °C, so that every
// wetted layer takes 1000 W and evaporates 1000 / 284000 kg/s.
#include <gtest/gtest.h>

#include <cmath>

#include "calvex/probeheat/refrigerant_side.h"
#include "probeheat_test_support.h"

namespace calvex {
namespace {

constexpr double kR = 2.84e5;
constexpr double kLayerHeat = 1000.0;
constexpr double kMe = kLayerHeat / kR;

class FallingFilmTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test::evaporator_probe(state, g);
        EWSCOM& e = state.ewscom;
        test::film_settings(e);
        e.FUELLMASSE = 0.0;
        test::co2_property(state, g.STOFFTAB, 8, 1e-4);  // liquid viscosity
        for (int k = 1; k <= 10; ++k) {
            for (int c = 1; c <= 3; ++c) g.s(4, k, c) = 2e6;
            g.leitw(3, k, 1) = 0.01;
            g.at(g.TRELAX, 4, k) = -14.0;
            g.at(g.TALT, 4, k) = -14.0;
            g.at(g.TITER, 4, k) = -13.0;
        }
        g.EWSSUMTAB.assign(11 * 7, 0.0);
    }
    void run_film(double m0, double mreq = 0.0) {
        g.s(18, 1, 3) = m0;
        film(state, 3, g.STOFFTAB, g.ZELLTYP, g.SAEULE, g.RA, g.DR, g.R, g.DZ, g.TITER, g.ZKO,
             g.LEITW, g.TALT, g.TEMP, g.FAKFILM, g.WINKEL, layer_out, Tsat_last, g.TRELAX, mreq,
             g.EWSSUMTAB);
    }
    double sums(int row, int col) { return g.EWSSUMTAB[static_cast<std::size_t>((col - 1) * 11 + row - 1)]; }
    double column_sum() {
        double s = 0.0;
        for (int k = 1; k <= 10; ++k) s += sums(k, 2);
        return s;
    }
    State state;
    test::ProbeGrid g;
    int layer_out = -1;
    double Tsat_last = 0.0;
};

TEST_F(FallingFilmTest, FilmToTheBottom) {
    run_film(0.05);
    const EWSCOM& e = state.ewscom;
    EXPECT_NEAR(e.QIST, 10.0 * kLayerHeat, 1e-8);
    EXPECT_NEAR(e.QWAND, 10.0 * kLayerHeat, 1e-8);
    EXPECT_NEAR(e.QFILM, 10.0 * 600.0, 1e-8);  // at TVMIN -20 °C
    EXPECT_NEAR(e.MREST, 0.05 - 10.0 * kMe, 1e-15);
    EXPECT_EQ(e.LFILM, 100.0);
    EXPECT_NEAR(e.LFILMREQ, 100.0 * (1.0 + e.MREST / 0.05), 1e-12);
    EXPECT_EQ(e.KFILMEND, 10);
    EXPECT_EQ(e.KFILM, 11);  // no fill mass: no pool
    EXPECT_NEAR(column_sum(), e.QIST, 1e-8);
    EXPECT_NEAR(sums(11, 2), e.QIST, 1e-8);
    EXPECT_NEAR(sums(5, 4), -24.0, 1e-12);
    EXPECT_NEAR(Tsat_last, -24.0, 1e-12);

    // Nusselt film in layer 1 and the geometry it leaves.
    const double ml = 0.05, mout = 0.05 - kMe, mm = (ml + mout) / 2.0;
    const double delta = std::pow(3.0 * mm * 1e-4 / (900.0 * double(9.81f) * 900.0 * test::kPi * 0.07),
                                  double(0.3333f));
    EXPECT_NEAR(g.s(11, 1, 3), delta, 1e-15);
    EXPECT_NEAR(g.s(7, 1, 3), mm / (2.0 * 900.0 * delta * test::kPi * (0.07 - delta / 2.0)), 1e-12);
    EXPECT_NEAR(g.at(g.RA, 2, 1), 0.07 - delta, 1e-15);
    EXPECT_NEAR(g.at(g.R, 3, 1), 0.07 - delta / 2.0, 1e-15);
    EXPECT_EQ(g.s(6, 1, 3), mout);
    // Film and middle cells are taken out at saturation; layer 1's middle
    // cell carries no vapour from above and is bridged.
    EXPECT_EQ(g.type(3, 5), -99);
    EXPECT_EQ(g.type(2, 5), -99);
    EXPECT_EQ(g.at(g.TALT, 3, 5), -24.0);
    EXPECT_EQ(g.type(2, 1), -11);
    // Half of each layer's vapour passes into the inner column; the rest
    // turns into it at the bottom, and all of it leaves at the head.
    EXPECT_NEAR(g.s(12, 1, 2), kMe, 1e-15);
    EXPECT_NEAR(g.s(13, 1, 2), -0.5 * kMe, 1e-15);
    EXPECT_NEAR(g.s(21, 10, 2), 5.0 * kMe, 1e-14);
    EXPECT_NEAR(g.s(21, 10, 1), -5.0 * kMe, 1e-14);
    EXPECT_NEAR(g.s(18, 1, 1), -10.0 * kMe, 1e-14);
}

TEST_F(FallingFilmTest, DryOutInsideALayer) {
    const double m0 = 3.5 * kMe;
    run_film(m0);
    const EWSCOM& e = state.ewscom;
    EXPECT_EQ(e.KFILMEND, 4);
    const double share = 0.5;  // the last half layer's worth of liquid
    EXPECT_NEAR(e.ZFILMEND, -35.0 + 5.0 - 10.0 * share, 1e-9);
    EXPECT_NEAR(e.LFILM, 35.0, 1e-9);
    EXPECT_EQ(e.LFILMREQ, e.LFILM);
    EXPECT_NEAR(g.at(g.FAKFILM, 3, 4), 1.0 / share, 1e-9);
    EXPECT_EQ(g.at(g.FAKFILM, 3, 3), 1.0);
    EXPECT_NEAR(e.QIST, 3.5 * kLayerHeat, 1e-8);
    EXPECT_EQ(e.MREST, 0.0);
    EXPECT_NEAR(column_sum(), e.QIST, 1e-8);
    // Below the film end the dry film cells are bridged at the ground's
    // temperature; the wall still counts its heat at the cell temperature.
    EXPECT_EQ(g.type(3, 6), -11);
    EXPECT_EQ(g.at(g.TITER, 3, 6), -13.0);
    EXPECT_EQ(g.at(g.TALT, 3, 6), -14.0);
}

TEST_F(FallingFilmTest, HeatInjectionCondensesAndTakesOutTheInnerColumn) {
    for (int k = 1; k <= 10; ++k) g.at(g.TRELAX, 4, k) = -34.0;
    run_film(0.01);
    EXPECT_EQ(state.ewscom.QIST, 0.0);
    EXPECT_NEAR(column_sum(), -10.0 * kLayerHeat, 1e-8);
    EXPECT_NEAR(g.s(8, 3, 2), kMe, 1e-15);
    EXPECT_GT(g.s(18, 3, 1), 0.0);  // the inner column's vapour flows down
    EXPECT_EQ(g.type(1, 3), -99);
    EXPECT_EQ(g.type(3, 3), -99);
}

TEST_F(FallingFilmTest, NothingInjectedBridgesTheFilmColumn) {
    run_film(0.0);
    for (int k = 1; k <= 10; ++k) {
        EXPECT_EQ(g.type(3, k), -11) << k;
        EXPECT_EQ(g.at(g.TITER, 3, k), -13.0) << k;
        EXPECT_EQ(sums(k, 2), 0.0);
    }
    EXPECT_EQ(state.ewscom.QIST, 0.0);
    EXPECT_EQ(state.ewscom.LFILM, 0.0);
}

TEST_F(FallingFilmTest, WettingFactorOfInclinedLayers) {
    state.ewscom.FILMEFF = 0.8;
    const double angle[] = {10.0, 0.0, 4.5, 5.0, 2.0};  // layers 1 to 5
    for (int k = 1; k <= 5; ++k) g.WINKEL[static_cast<std::size_t>(k - 1)] = angle[k - 1];
    run_film(0.05);
    const double phi[] = {1.0, 1.0, 0.01, 0.01, std::cos(40.0 * 3.14159265358979323846 / 180.0)};
    for (int k = 1; k <= 5; ++k) EXPECT_NEAR(sums(k, 2), 0.8 * phi[k - 1] * kLayerHeat, 1e-9) << k;
}

// Liquid density 950 - T kg/m3 (two temperature blocks of the table), so
// that a warmer wall drives natural convection in the pool.
class PoolTest : public FallingFilmTest {
  protected:
    void SetUp() override {
        FallingFilmTest::SetUp();
        const int start = slot_start(state.stoffdir, 6) - 1;
        for (int r = 0; r < 40; ++r)
            g.STOFFTAB[static_cast<std::size_t>(start + 2 * 40 + r)] = r < 20 ? 1000.0 : 850.0;
        test::co2_property(state, g.STOFFTAB, 10, 0.1);  // liquid conductivity
        state.ewscom.KFILM = 8;
        for (int k = 1; k <= 10; ++k) g.s(5, k, 3) = -24.0;
    }
    // Heat flow into pool layer k at pressure p of its centre.
    double pool_heat(double p, double Tw, double& r) {
        const double Tk = -24.0;
        const double rho = 950.0 - Tk, eta = 1e-4, lambda = 0.1;
        const double drho = (950.0 - Tk) - (950.0 - Tw);
        const double Tsat = p < 7.3834e6 ? (p <= 3.5e6 ? -40.0 + (p - 1e6) / 2.5e6 * 40.0
                                                       : 30.0 * (p - 3.5e6) / 3.7e6)
                                         : 304.21 - 273.16;
        r = p < 7.3834e6 ? 3.2e5 - (p - 1e6) / 2.5e6 * 0.9e5 : 0.0;
        if (drho <= 0.0) return 0.0;
        const double X = rho * double(9.81f) * drho / (eta * eta) * (eta / rho / lambda);
        const double alpha = double(1.4715f) * lambda * drho * std::pow(X, double(0.333f));
        const double Rt = 1.0 / (2.0 * alpha * 0.07 * 10.0 * test::kPi) + 0.01;
        return (Tw - (Tsat + 2.0)) / Rt;
    }
    void filmzelle(int mark) {
        FILMZELLE(state, mark, 3, g.STOFFTAB, g.ZELLTYP, g.SAEULE, g.RA, g.DZ, g.LEITW, g.TALT,
                  mpool, qpool, g.TEMP, g.TITER, g.TRELAX);
    }
    double mpool = -1, qpool = -1;
};

TEST_F(PoolTest, PoolLayersTakeHeatByNaturalConvection) {
    state.ewscom.QFILM = 5.0;
    filmzelle(1);
    EXPECT_EQ(state.ewscom.QFILM, 0.0);
    double p = 2e6, q = 0.0, m = 0.0;
    for (int k = 8; k <= 10; ++k) {
        p += 10.0 * double(4.905f) * 974.0;
        double r = 0.0;
        const double Q = pool_heat(p, -14.0, r);
        q += Q;
        m += Q / r;
        EXPECT_EQ(g.type(1, k), -99);
        EXPECT_EQ(g.type(3, k), -99);
        EXPECT_NEAR(g.s(4, k, 2), p, 1e-6);
        EXPECT_NEAR(g.at(g.TRELAX, 2, k), -40.0 + (p - 1e6) / 2.5e6 * 40.0 + 2.0, 1e-9);
        p += 10.0 * double(4.905f) * 974.0;
    }
    EXPECT_GT(q, 0.0);
    EXPECT_NEAR(qpool, q, 1e-9 * q);
    EXPECT_NEAR(mpool, m, 1e-9 * m);
    // Mark other than 1: the same heat, nothing taken out.
    SetUp();
    filmzelle(0);
    EXPECT_NEAR(qpool, q, 1e-9 * q);
    EXPECT_EQ(g.type(3, 9), 1);
    EXPECT_EQ(g.s(4, 9, 3), 2e6);
    EXPECT_EQ(g.s(5, 9, 3), -24.0);
}

TEST_F(PoolTest, NoPoolColderWallAndSupercriticalPool) {
    state.ewscom.KFILM = 11;
    state.ewscom.QFILM = 5.0;
    filmzelle(1);
    EXPECT_EQ(qpool, 0.0);
    EXPECT_EQ(mpool, 0.0);
    EXPECT_EQ(state.ewscom.QFILM, 0.0);
    SetUp();
    for (int k = 1; k <= 10; ++k) g.at(g.TALT, 4, k) = -30.0;
    filmzelle(1);
    EXPECT_EQ(qpool, 0.0);
    EXPECT_EQ(mpool, 0.0);
    // Above the critical pressure: heat without mass.
    SetUp();
    g.s(4, 7, 3) = 8e6;
    for (int k = 1; k <= 10; ++k) g.at(g.TALT, 4, k) = 40.0;
    filmzelle(1);
    EXPECT_GT(qpool, 0.0);
    EXPECT_EQ(mpool, 0.0);
}

TEST_F(PoolTest, FillMassLeavesAPoolThatTheFilmReaches) {
    EWSCOM& e = state.ewscom;
    e.KFILMPOT = 8;
    e.FUELLMASSE = 1000.0;
    run_film(0.05, 0.05);
    EXPECT_EQ(e.KFILM, 8);
    EXPECT_EQ(e.KFILMEND, 10);
    EXPECT_EQ(e.LFILM, 100.0);
    EXPECT_EQ(e.LFILMREQ, 100.0);
    for (int k = 8; k <= 10; ++k)
        for (int c = 1; c <= 3; ++c) EXPECT_EQ(g.type(c, k), -99) << c << " " << k;
    EXPECT_GT(sums(8, 2), 0.0);  // the pool's evaporation in its top layer
    EXPECT_EQ(sums(9, 2), 0.0);
    EXPECT_NEAR(column_sum(), e.QIST, 1e-8);
    EXPECT_EQ(e.QFILM, 0.0);  // reset by the pool
}

// The pool cells are held at their pool temperature: the ground passes them,
// through the wall resistance times the film factor and at the latest
// iterate, exactly the heat the pool books, whether its convection (a wide
// demand) or the demand (r mreq, r = 284 kJ/kg at 2 MPa) bounds it; a wall
// colder than the pool evaporates nothing and passes nothing.
TEST_F(PoolTest, GroundPassesThePoolTheHeatItBooks) {
    EWSCOM& e = state.ewscom;
    const struct {
        double mreq;
        double wall;  // temperature of the pool layers' wall, °C
        double booked;  // W, negative: bounded by the convection only
    } cases[] = {{0.05, -14.0, -1.0}, {1e-4, -14.0, kR * 1e-4}, {0.05, -30.0, 0.0}};
    for (const auto& c : cases) {
        SetUp();
        e.KFILMPOT = 8;
        e.FUELLMASSE = 1000.0;
        for (int k = 8; k <= 10; ++k) g.at(g.TRELAX, 4, k) = g.at(g.TALT, 4, k) = c.wall;
        run_film(0.05, c.mreq);
        ASSERT_EQ(e.KFILM, 8) << c.mreq;
        double wall = 0.0;
        for (int k = 8; k <= 10; ++k)
            wall += (g.at(g.TRELAX, 4, k) - g.s(5, k, 3)) / (g.leitw(3, k, 1) * g.at(g.FAKFILM, 3, k));
        const double booked = sums(8, 2);
        EXPECT_NEAR(wall, booked, 1e-9 * std::max(1.0, booked)) << c.mreq << " " << c.wall;
        if (c.booked >= 0.0) EXPECT_NEAR(booked, c.booked, 1e-9 * std::max(1.0, c.booked));
        else EXPECT_GT(booked, 0.0);
        EXPECT_NEAR(column_sum(), e.QIST, 1e-8);
    }
}

}  // namespace
}  // namespace calvex
