// The borehole cross-section of BOHRWIDER against resistances worked out by
// hand: a coaxial probe, the U-tube legs, the embedded pipe, frozen ground,
// standing fluid, the vertical conductance, the nucleate-boiling factor of
// the film column and the closed film column of a plant at rest.
#include <gtest/gtest.h>

#include <cmath>

#include "calvex/probeheat/probe_fluid.h"
#include "probeheat_test_support.h"

namespace calvex {
namespace {

using test::kPi;

class CrossSectionTest : public test::JobFolderTest {
  protected:
    void SetUp() override {
        JobFolderTest::SetUp();
        test::coaxial_probe(state, g);
        for (int k = 1; k <= 10; ++k) {
            g.s(10, k, 1) = 500.0;  // central pipe, outer wall
            g.s(9, k, 2) = 300.0;   // annulus, inner wall
            g.s(10, k, 2) = 400.0;  // annulus, outer wall
        }
    }
    void bohrwider(int without_film = 1) {
        BOHRWIDER(state, g.ZELLTYP, g.WLG, g.WLF, g.RA, g.R, g.DR, g.DZ, g.TITER, g.TGEFR, g.LEITW,
                  g.SAEULE, g.STOFFTAB, without_film, g.FAKFILM, g.TRELAX, g.RPAAR);
    }
    State state;
    test::ProbeGrid g;
    const double N = kPi * 20.0;  // 2 pi times the mean height of a face
    // Central pipe: wall and outer film; annulus: inner film.
    const double pipe = std::log(0.023 / 0.02) / (0.4 * N) + 1.0 / (500.0 * 0.02 * N);
    const double inner_film = 1.0 / (300.0 * 0.023 * N);
    const double casing = std::log(0.055 / 0.05) / (0.4 * N) + 1.0 / (400.0 * 0.05 * N);
    double backfill(double lambda) const { return std::log(0.0625 / 0.055) / (lambda * N); }
};

TEST_F(CrossSectionTest, CoaxialProbeSumsItsLogarithmicAndFilmResistances) {
    g.at(g.LEITW, 4, 3) = 7.0;  // a ground face stays as it is
    bohrwider();
    for (int k : {1, 10}) {
        EXPECT_NEAR(g.leitw(1, k, 1), pipe + inner_film, 1e-12) << k;
        EXPECT_NEAR(g.leitw(2, k, 1), backfill(2.0) + casing, 1e-12) << k;
    }
    EXPECT_EQ(g.leitw(1, 11, 1), 0.0);
    EXPECT_EQ(g.at(g.LEITW, 4, 3), 7.0);
}

TEST_F(CrossSectionTest, FrozenFirstGroundCellAndStandingFluid) {
    g.TGEFR[4] = 10.0;  // layer 5: the ground cell at 10 °C is frozen
    for (int k = 1; k <= 10; ++k) {
        g.s(9, k, 2) = g.s(10, k, 2) = 0.0;
        g.s(3, k, 2) = 0.6;  // the annulus liquid stands
    }
    bohrwider();
    const double standing_inner = std::log(0.0365 / (0.0365 - 0.0135)) / (0.6 * N);
    const double standing_own = std::log(0.05 / 0.0365) / (0.6 * N);
    const double wall = std::log(0.055 / 0.05) / (0.4 * N);
    EXPECT_NEAR(g.leitw(1, 5, 1), pipe + standing_inner, 1e-12);
    EXPECT_NEAR(g.leitw(2, 5, 1), backfill(3.0) + wall + standing_own, 1e-12);
    EXPECT_NEAR(g.leitw(2, 4, 1), backfill(2.0) + wall + standing_own, 1e-12);
}

// A leg of the double U-tube is two pipes side by side: half the resistance
// of one (each pipe's own film and wall come in with the pipe's own flow).
TEST_F(CrossSectionTest, UTubeLegsGoToRpaarWithTheirShapeFactors) {
    for (int k = 1; k <= 10; ++k) g.s(9, k, 2) = 0.0;  // two pipes
    const double leg1 = pipe;
    const double leg2 = casing;
    for (int type : {25, -25}) {
        state.ewscom.KREISTYP = type;
        bohrwider();
        const double f = type == 25 ? double(1.789f) : double(1.8455f) / 2.0;
        EXPECT_NEAR(g.rpaar(1, 3), leg1 * f / kPi, 1e-12) << type;
        EXPECT_NEAR(g.rpaar(2, 3), leg2 * f / kPi, 1e-12) << type;
        EXPECT_EQ(g.leitw(1, 3, 1), 0.0);
        EXPECT_EQ(g.leitw(2, 3, 1), 0.0);
    }
}

TEST_F(CrossSectionTest, EmbeddedPipeAddsTheBackfillToBothColumns) {
    state.ewscom.KREISTYP = 28;
    bohrwider();
    EXPECT_NEAR(g.leitw(2, 2, 1), backfill(2.0) + 0.40546509623527527 / (2.0 * N) + casing, 1e-12);
    EXPECT_NEAR(g.leitw(1, 2, 1), pipe + inner_film + backfill(2.0), 1e-12);
}

TEST_F(CrossSectionTest, VerticalConductanceThroughFluidAndHalfWalls) {
    for (int k = 1; k <= 10; ++k) g.s(3, k, 1) = 0.6;
    bohrwider();
    // Central pipe: liquid disc of 0.02 m and the inner half of its wall.
    const double a1 = 0.02 * 0.02, a2 = 0.0215 * 0.0215 - 0.02 * 0.02;
    const double l1 = (0.6 * a1 + 0.4 * a2) / (a1 + a2);
    EXPECT_NEAR(g.leitw(1, 4, 2), 2.0 * kPi * l1 * l1 * 0.0215 * 0.0215 / (20.0 * l1), 1e-14);
    // Annulus: flowing liquid, its own half wall and the outer half of the
    // central pipe's wall.
    const double b1 = 0.05 * 0.05 - 0.023 * 0.023, b2 = 0.0525 * 0.0525 - 0.05 * 0.05;
    const double w1 = 0.023 * 0.023 - 0.0215 * 0.0215, w1d = 0.023 * 0.023 - 0.0185 * 0.0185;
    const double l2 = (0.4 * b2 + 0.4 * w1) / (b1 + b2 + w1d);
    const double Ri = 0.023 - 0.0015;
    EXPECT_NEAR(g.leitw(2, 4, 2), 2.0 * kPi * l2 * l2 * (0.0525 * 0.0525 - Ri * Ri) / (20.0 * l2),
                1e-14);
    EXPECT_EQ(g.leitw(1, 10, 2), 0.0);  // no probe cell below the bottom layer
}

// Refrigerant plants with a water circuit on five probe columns: the water
// pipe in the annulus (type 7) keeps the inner films of the next columns out
// and adds the outer film of its water column; the single U-tube (type 5)
// adds the inner film of column 3 to the smaller water column too.
TEST_F(CrossSectionTest, WaterCircuitsInsideARefrigerantProbe) {
    EWSCOM& e = state.ewscom;
    e.IMEDIUM = MEDIUM_CO2;
    e.NSAEUL = 5;
    e.kmai = {10, 10, 10, 10, 10};
    for (int k = 1; k <= 10; ++k) {
        for (int c = 1; c <= 5; ++c) {
            g.type(c, k) = 1;
            g.s(2, k, c) = 0.002 * c;
            g.s(17, k, c) = 0.5;
            g.s(9, k, c) = 100.0 * c;
            g.s(10, k, c) = 50.0 * c;
        }
    }
    const auto RA = [&](int c) { return g.at(g.RA, c, 1); };
    const auto own = [&](int c) {
        const double w = 0.002 * c;
        return std::log((RA(c) + w) / RA(c)) / (0.5 * N) + 1.0 / (50.0 * c * RA(c) * N);
    };
    const auto inner_of = [&](int c) { return 1.0 / (100.0 * c * (RA(c) - g.at(g.DR, c, 1)) * N); };
    const double R6 = g.at(g.R, 6, 1), DR6 = g.at(g.DR, 6, 1);
    const double half = std::log(R6 / (R6 - DR6 / 2.0)) / (2.0 * N);

    e.KREISTYP = 7;
    e.IAUS = 5;
    e.IEIN = 4;
    bohrwider();
    EXPECT_NEAR(g.leitw(4, 6, 1), own(4) + half, 1e-12);
    EXPECT_NEAR(g.leitw(5, 6, 1), half + own(5) + 1.0 / (200.0 * (RA(5) + 0.01) * N), 1e-12);
    EXPECT_NEAR(g.leitw(3, 6, 1), own(3), 1e-12);  // no inner films in type 7

    e.KREISTYP = 5;
    e.IAUS = 1;
    e.IEIN = 2;
    bohrwider();
    EXPECT_NEAR(g.leitw(1, 6, 1), own(1) + inner_of(2) + inner_of(3), 1e-12);
    EXPECT_NEAR(g.leitw(2, 6, 1), own(2) + inner_of(3), 1e-12);
}

// A type-3 evaporator whose film column 3 sits at the CO2 boiling line.
class BoilingTest : public CrossSectionTest {
  protected:
    void SetUp() override {
        CrossSectionTest::SetUp();
        test::evaporator_probe(state, g);
        for (int k = 1; k <= 10; ++k) {
            g.s(2, k, 3) = 0.004;
            g.s(17, k, 3) = 15.0;
            g.s(10, k, 3) = 2000.0;
            g.s(4, k, 3) = 3.5e6;  // saturation at 0 °C, r = 230 kJ/kg
            g.s(5, k, 3) = 0.0;
            g.at(g.TRELAX, 3, k) = 5.0;
            g.at(g.FAKFILM, 3, k) = 0.5;
        }
    }
    // Radial resistance of the film column in layer 2 at the demand q.
    double film_column(double q, int without_film = 1) {
        state.ewscom.QSOND = q;
        bohrwider(without_film);
        return g.leitw(3, 2, 1);
    }
};

// The superheat x(T) = 8 sigma (T + 273.16)^2 / (rho_v r db) at the mean
// temperature T0 - x/2, solved here by fixed-point iteration to the end.
double fixed_point_superheat(double rho_l, double rho_v) {
    const double sigma = 0.00434, r = 2.3e5;
    const double db = double(0.511f) * std::sqrt(2.0 * sigma / (double(9.81f) * (rho_l - rho_v)));
    double x = 0.0;
    for (int n = 0; n < 200; ++n) {
        const double TK = 0.0 - x / 2.0 + double(273.16f);
        x = 8.0 * sigma * TK * TK / (rho_v * r * db);
    }
    return x;
}

TEST_F(BoilingTest, HeatExtractionRaisesTheFilmResistanceByTheSuperheat) {
    const double plain = film_column(-100.0);
    const double boiling = film_column(100.0);
    const double x = fixed_point_superheat(900.0, 90.0);
    EXPECT_NEAR(boiling / plain, (x + 5.0) / 5.0, 0.01 * x / 5.0);
    EXPECT_GT(boiling / plain, 1.04);
}

TEST_F(BoilingTest, NoCorrectionWhereTheSuperheatIsNotDefined) {
    const double plain = film_column(-100.0);
    EXPECT_EQ(film_column(0.0), plain);  // no heat extraction
    // Above the critical pressure: no evaporation enthalpy.
    for (int k = 1; k <= 10; ++k) g.s(4, k, 3) = 8e6;
    EXPECT_EQ(film_column(100.0), plain);
    // Liquid no denser than the vapour: no departure diameter.
    for (int k = 1; k <= 10; ++k) g.s(4, k, 3) = 3.5e6;
    test::co2_tables(state, g.STOFFTAB, 90.0, 90.0);
    EXPECT_EQ(film_column(100.0), plain);
}

TEST_F(BoilingTest, FilmFactorsOrAClosedFilmColumn) {
    const double plain = film_column(-100.0);
    EXPECT_EQ(film_column(-100.0, 0), 0.5 * plain);
    EXPECT_EQ(film_column(1.0, 0), 1e20);
    EXPECT_EQ(film_column(-1.0, 0), 1e20);
    const double middle = g.leitw(2, 2, 1);
    film_column(-1.0, 1);
    EXPECT_EQ(g.leitw(2, 2, 1), middle);  // the other columns keep theirs
}

}  // namespace
}  // namespace calvex
