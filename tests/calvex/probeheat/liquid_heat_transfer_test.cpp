// The liquid side of a water probe: the friction factor and Nusselt number
// against the correlations evaluated here, the column march of WUEFLUID
// (leg share of a double U-tube, standing liquid, hydrostatics, friction) and
// the stamp of the liquid table its kept water cells belong to.
#include "calvex/probeheat/liquid_heat_transfer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "calvex/probeheat/probe_fluid.h"
#include "probeheat_test_support.h"

namespace calvex {
namespace {

using test::kCp;
using test::kEta;
using test::kLambda;
using test::kPi;
using test::kRho;

double laminar_pipe(double Re, double Pr, double dL) {
    const double X = 1.615 * std::cbrt(Re * Pr * dL);
    return std::cbrt(std::pow(3.66, 3) + std::pow(0.7, 3) + std::pow(X - 0.7, 3));
}

double turbulent_pipe(double Re, double Pr, double dL) {
    return 0.012 * (std::pow(Re, 0.87) - 280.0) * std::pow(Pr, 0.4) * (1.0 + std::pow(dL, 0.667));
}

TEST(LiquidCorrelations, NusseltAndFrictionByFlowRegime) {
    struct Case {
        const char* what;
        double Re, Pr, dL;
        double Nu;
    };
    const double dL = 0.025 / 90.0;
    const Case cases[] = {
        {"laminar only at 2000", 2000.0, 7.0, dL, laminar_pipe(2000.0, 7.0, dL)},
        {"half blend at 2300", 2300.0, 7.0, dL,
         0.5 * (laminar_pipe(2300.0, 7.0, dL) + turbulent_pipe(2300.0, 7.0, dL))},
        {"turbulent only at 2601", 2601.0, 7.0, dL, turbulent_pipe(2601.0, 7.0, dL)},
        {"developed laminar flow", 1e-12, 7.0, dL, 3.66},
        {"no flow", 0.0, 7.0, dL, 0.0},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(liquid_nusselt(c.Re, c.Pr, c.dL, false, 0.0), c.Nu, 1e-6 * (1.0 + c.Nu))
            << c.what;
    }
    // Gnielinski's simplified form at Re 1e4, Pr 7, d/L 3.2e-4.
    EXPECT_NEAR(liquid_nusselt(1e4, 7.0, 3.2e-4, false, 0.0), 71.94, 0.005);
    // Below Pr 1.5 the second form.
    EXPECT_NEAR(liquid_nusselt(1e4, 1.0, 3.2e-4, false, 0.0),
                0.0214 * (std::pow(1e4, 0.8) - 100.0) * (1.0 + std::pow(3.2e-4, 0.667)), 1e-5);

    EXPECT_DOUBLE_EQ(liquid_friction_factor(2300.0), 0.3164 / std::pow(2300.0, 0.25));
    EXPECT_DOUBLE_EQ(liquid_friction_factor(2299.0), 64.0 / 2299.0);
    EXPECT_EQ(liquid_friction_factor(0.0), 0.0);
}

// The Blasius factor with its fourth root as two square roots stays within
// two units in the last place of the form with pow, over the turbulent range
// (Re 2300 to 1e8, log-spaced, and the ends).
TEST(LiquidCorrelations, BlasiusRootWithinTwoUnitsOfPow) {
    for (int n = 0; n <= 4000; ++n) {
        const double Re = 2300.0 * std::pow(1e8 / 2300.0, n / 4000.0);
        const double expected = 0.3164 / std::pow(Re, 0.25);
        const double unit = std::nextafter(expected, 1.0) - expected;
        EXPECT_LE(std::abs(liquid_friction_factor(Re) - expected), 2.0 * unit) << "Re " << Re;
    }
}

// The stamp of a property table's values: kept while the same values come
// back bit for bit (a table holding a NaN too), raised by a change in the
// last bit, by the sign of a zero and by another length.
TEST(TableStampTest, RaisedByAnyChangeOfBits) {
    TableStamp t;
    std::vector<double> v = {0.0, 1.0, std::nan(""), 3.0};
    t.use(v);
    const long first = t.stamp;
    t.use(v);
    EXPECT_EQ(t.stamp, first);
    v[1] = std::nextafter(1.0, 2.0);
    t.use(v);
    EXPECT_EQ(t.stamp, first + 1);
    v[0] = -0.0;
    t.use(v);
    EXPECT_EQ(t.stamp, first + 2);
    v.pop_back();
    t.use(v);
    EXPECT_EQ(t.stamp, first + 3);
    t.use(v);
    EXPECT_EQ(t.stamp, first + 3);
}

TEST(LiquidCorrelations, AnnulusFollowsTheVdiMeans) {
    const double a = 0.46;
    const double Re = 1200.0, Pr = 9.0, dL = 4e-4;
    const double Nu1 = 3.66 + (4.0 - 0.102 / (a + 0.02)) * std::pow(a, 0.04);
    const double Nu2 = 1.615 * (1.0 + 0.14 * std::pow(a, 0.1)) * std::cbrt(Re * Pr * dL);
    EXPECT_NEAR(liquid_nusselt(Re, Pr, dL, true, a), std::cbrt(std::pow(Nu1, 3) + std::pow(Nu2, 3)),
                1e-9);
    // Turbulent: the pipe value times the annulus factor.
    const double f = (0.86 * std::pow(a, 0.84) + 1.0 - 0.14 * std::pow(a, 0.6)) / (1.0 + a);
    EXPECT_NEAR(liquid_nusselt(1e4, Pr, dL, true, a), turbulent_pipe(1e4, Pr, dL) * f, 1e-5);
}

class WaterColumnTest : public test::JobFolderTest {
  protected:
    void SetUp() override {
        JobFolderTest::SetUp();
        test::coaxial_probe(state, g);
    }
    void wuefluid(int i) {
        WUEFLUID(state, i, g.FLUESSTAB, g.R, g.DR, g.TITER, g.ZELLTYP, g.DZ, g.RA, g.SAEULE, g.TALT,
                 g.ZKO, g.WINKEL);
    }
    // Flow as the fluid column leaves it: IAUS from its head record, IEIN in
    // every cell.
    void circulate(double m) {
        g.s(18, 1, 1) = -m;
        for (int k = 1; k <= 10; ++k) g.s(6, k, 2) = m;
    }
    State state;
    test::ProbeGrid g;
};

TEST_F(WaterColumnTest, ColumnAtRestIsHydrostaticBothWays) {
    circulate(0.0);
    g.s(20, 1, 1) = 2e5;
    wuefluid(1);
    wuefluid(2);
    for (int k = 1; k <= 10; ++k) {
        const double centre = 2e5 + kRho * double(9.81f) * (10.0 * k - 5.0);
        EXPECT_NEAR(g.s(4, k, 1), centre, 1e-6) << k;
        EXPECT_NEAR(g.s(4, k, 2), centre, 1e-6) << k;
        // Standing liquid conducts and has no film coefficients.
        EXPECT_EQ(g.s(9, k, 2), 0.0);
        EXPECT_EQ(g.s(10, k, 2), 0.0);
        EXPECT_EQ(g.s(3, k, 2), kLambda);
        EXPECT_EQ(g.s(3, k, 1), kLambda);
    }
    EXPECT_NEAR(g.s(23, 10, 2), 2e5 + kRho * double(9.81f) * 100.0, 1e-6);
    EXPECT_NEAR(g.s(20, 1, 2), 2e5, 1e-6);
}

TEST_F(WaterColumnTest, FlowingLiquidAddsFrictionAndFilmCoefficients) {
    const double m = 0.5;
    circulate(m);
    g.s(20, 1, 1) = 2e5;
    wuefluid(1);
    wuefluid(2);
    // Central pipe, layer 1, worked out by hand: d = 0.04 m.
    const double d = 0.04;
    const double v = m / kRho / (kPi * 0.02 * 0.02);
    const double Re = kRho * v * d / kEta;
    const double lf = 0.3164 / std::pow(Re, 0.25);
    const double dp = kRho * (v * v / 2.0 * lf * 5.0 / d + double(4.905f) * 10.0);
    EXPECT_NEAR(g.s(7, 1, 1), v, 1e-12);
    EXPECT_NEAR(g.s(4, 1, 1), 2e5 + dp, 1e-6);
    EXPECT_NEAR(g.s(23, 1, 1), 2e5 + 2.0 * dp, 1e-6);
    const double Pr = kEta * kCp / kLambda;
    const double L = 90.0;
    EXPECT_NEAR(g.s(10, 1, 1), kLambda * liquid_nusselt(Re, Pr, d / L, false, 0.0) / d, 1e-9);
    EXPECT_EQ(g.s(9, 1, 1), 0.0);
    EXPECT_EQ(g.s(3, 1, 1), 0.0);
    // The annulus: both walls, the annulus form with a = 0.023 / 0.05.
    const double da = 2.0 * 0.027;
    const double va = m / kRho / (2.0 * kPi * 0.0365 * 0.027);
    const double Rea = kRho * va * da / kEta;
    const double alpha = kLambda * liquid_nusselt(Rea, Pr, da / L, true, 0.023 / 0.05) / da;
    EXPECT_NEAR(g.s(9, 5, 2), alpha, 1e-9);
    EXPECT_NEAR(g.s(10, 5, 2), alpha, 1e-9);
    // Marched against the flow, friction raises the pressure in both columns:
    // the inflow at the head stands above the outflow.
    EXPECT_GT(g.s(20, 1, 2), 2e5);
    // Turning point: the bottom face of IEIN carries the rising flow.
    EXPECT_EQ(g.s(21, 10, 2), m);
    EXPECT_EQ(g.s(18, 1, 2), m);
}

TEST_F(WaterColumnTest, TurningPointAtTheBottomAndACircuitClosedOverTheHead) {
    g.at(g.TALT, 2, 10) = 7.5;
    g.at(g.TALT, 1, 1) = 9.25;
    for (int k = 1; k <= 10; ++k) g.s(1, k, 1) = -3.0;
    circulate(0.2);
    // Density and viscosity that fall with the temperature; the bottom cell
    // of the rising column as if its own old temperature were that of the
    // turning liquid.
    g.FLUESSTAB[2] *= 1.05;
    g.FLUESSTAB[8] *= 2.0;
    g.at(g.TALT, 1, 10) = 7.5;
    wuefluid(1);
    const double v = g.s(7, 10, 1), alpha = g.s(10, 10, 1), p = g.s(4, 10, 1);
    g.at(g.TALT, 1, 10) = 40.0;
    wuefluid(1);
    // The rising liquid starts at the inflow's bottom: its properties are
    // taken there, while the cell keeps its own old temperature for the
    // storage of the ground field.
    EXPECT_EQ(g.at(g.TALT, 1, 10), 40.0);
    EXPECT_EQ(g.s(7, 10, 1), v);
    EXPECT_EQ(g.s(10, 10, 1), alpha);
    EXPECT_EQ(g.s(4, 10, 1), p);
    EXPECT_EQ(g.s(22, 10, 1), 7.5);
    EXPECT_EQ(g.s(22, 10, 2), 7.5);  // the bottom face of the inflow: the last rising cell
    EXPECT_EQ(g.s(19, 1, 2), 9.25);  // closed over the head: the outflow feeds the inflow
    EXPECT_EQ(g.s(19, 1, 1), g.at(g.TITER, 1, 1));
}

// The cells kept from the last evaluation give the fields the evaluation
// itself gives: on the same old temperatures and flow, after the old
// temperatures of some cells, the flow and the head pressure changed, and
// after the radii, the height or the inclination of a cell changed (the
// march of a copy without kept cells as the reference).
TEST_F(WaterColumnTest, KeptCellsGiveTheFieldsOfAFreshEvaluation) {
    State fresh;
    test::ProbeGrid reference;
    test::coaxial_probe(fresh, reference);
    state.water_cells.kma = state.ewscom.kma;
    state.water_cells.cells.assign(6 * static_cast<std::size_t>(state.ewscom.kma), {});
    const auto both = [&](const char* what) {
        for (int i : {1, 2}) {
            wuefluid(i);
            WUEFLUID(fresh, i, reference.FLUESSTAB, reference.R, reference.DR, reference.TITER,
                     reference.ZELLTYP, reference.DZ, reference.RA, reference.SAEULE,
                     reference.TALT, reference.ZKO, reference.WINKEL);
        }
        EXPECT_EQ(g.SAEULE, reference.SAEULE) << what;
    };
    const auto change = [&](auto&& edit) {
        edit(g);
        edit(reference);
    };
    change([](test::ProbeGrid& p) {
        p.FLUESSTAB[2] *= 1.05;  // density and viscosity that fall with the temperature
        p.FLUESSTAB[8] *= 2.0;
        p.s(18, 1, 1) = -0.3;
        for (int k = 1; k <= 10; ++k) p.s(6, k, 2) = 0.3;
        p.s(20, 1, 1) = 2e5;
    });
    both("first");
    both("the same inputs again");
    change([](test::ProbeGrid& p) {
        p.at(p.TALT, 1, 4) = 3.0;
        p.at(p.TALT, 2, 7) = 21.0;
    });
    both("old temperatures changed");
    change([](test::ProbeGrid& p) {
        p.s(18, 1, 1) = -0.0001;
        for (int k = 1; k <= 10; ++k) p.s(6, k, 2) = 0.0001;
        p.s(20, 1, 1) = 3e5;
    });
    both("flow and head pressure changed");
    change([](test::ProbeGrid& p) { p.at(p.DR, 2, 5) *= 0.9; });
    both("width of an annulus cell changed");
    change([](test::ProbeGrid& p) { p.at(p.RA, 1, 3) *= 1.1; });
    both("outer radius of a pipe cell changed");
    change([](test::ProbeGrid& p) { p.at(p.DZ, 2, 6) *= 0.5; });
    both("height of a cell changed");
    change([](test::ProbeGrid& p) { p.WINKEL[7] = 30.0; });
    both("inclination of a layer changed");
}

TEST_F(WaterColumnTest, DoubleUTubeLegCarriesHalfTheFlow) {
    EWSCOM& e = state.ewscom;
    e.KREISTYP = -25;
    e.IAUS = 2;
    e.IEIN = 1;
    for (int k = 1; k <= 10; ++k) {
        g.s(1, k, 1) = -1.0;
        g.s(1, k, 2) = -2.0;
        g.s(6, k, 1) = 0.2;
    }
    g.s(18, 1, 2) = -0.2;
    wuefluid(2);
    wuefluid(1);
    EXPECT_NEAR(g.s(7, 3, 1), 0.1 / kRho / (kPi * 0.02 * 0.02), 1e-12);
    EXPECT_EQ(g.s(6, 3, 1), 0.2);
    EXPECT_EQ(g.s(18, 3, 1), 0.2);
    // Both legs are pipes: no inner-wall coefficient.
    EXPECT_NEAR(g.s(7, 3, 2), 0.1 / kRho / (2.0 * kPi * 0.0365 * 0.027), 1e-12);
    EXPECT_EQ(g.s(6, 3, 2), -0.2);
    EXPECT_EQ(g.s(9, 3, 2), 0.0);
    EXPECT_GT(g.s(10, 3, 2), 0.0);
}

TEST_F(WaterColumnTest, OneCellColumnTakesItsOwnHeightAsLength) {
    state.ewscom.kmai = {1, 1, 0, 0, 0};
    state.ewscom.kmab = 1;
    g.s(18, 1, 1) = -0.05;
    wuefluid(1);
    const double d = 0.04;
    const double v = 0.05 / kRho / (kPi * 0.02 * 0.02);
    const double Re = kRho * v * d / kEta;
    EXPECT_NEAR(g.s(10, 1, 1),
                kLambda * liquid_nusselt(Re, kEta * kCp / kLambda, d / 10.0, false, 0.0) / d, 1e-9);
}

}  // namespace
}  // namespace calvex
