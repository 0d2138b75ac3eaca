// U-tube and coaxial probes: the heat transfer coefficient against the
// published correlations, and the closed-form solution against the energy
// balance of the probe and its limits.
#include "bhe-analytic/circulating_water.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "bhe-analytic/analytic_solutions.h"
#include "test_support.h"

namespace {

using bhe::ANAPARAM;
using bhe::WUEROHR;

constexpr double CONDUCTIVITY = double(0.58f);  // water, as the routine takes it

// Water properties the routine assumes: viscosity 1.792e-3 - 3.96e-5 T, 4220 J/(kg K), 0.58 W/(m K).
double prandtl(double T) { return (double(1.792e-3f) - double(3.96e-5f) * T) * 4220 / CONDUCTIVITY; }

// The flow giving Reynolds number Re in a pipe of diameter d at temperature T.
double flow_for(double Re, double d, double area, double T) {
    const double eta = double(1.792e-3f) - double(3.96e-5f) * T;
    return Re * eta / (1000 * d) * area;
}

// Gnielinski's full correlation for turbulent pipe flow (VDI Heat Atlas), with
// the same entrance factor 1 + (d/L)^(2/3).
double gnielinski(double Re, double Pr, double d_over_L) {
    const double xi = std::pow(1.8 * std::log10(Re) - 1.5, -2.0);
    return (xi / 8) * (Re - 1000) * Pr / (1 + 12.7 * std::sqrt(xi / 8) * (std::pow(Pr, 2.0 / 3) - 1)) *
           (1 + std::pow(d_over_L, 2.0 / 3));
}

TEST(Wuerohr, TurbulentShortFormsFollowGnielinski) {
    // The short forms (Pr above and below 1.5) were published as fits of the
    // full correlation; they stay within 10 % of it over the turbulent range.
    const double d = 0.0268, L = 100, area = 0.7853749990463257 * d * d;
    for (double T : {10.0, 42.0}) {  // Pr 10.2 and 0.94
        for (double Re : {3000.0, 1e4, 3e4, 1e5, 1e6}) {
            SCOPED_TRACE(testing::Message() << "T " << T << " Re " << Re);
            const double alpha = WUEROHR(flow_for(Re, d, area, T), d, area, T, 0, 0, L);
            const double Nu = alpha * d / CONDUCTIVITY;
            EXPECT_NEAR(Nu / gnielinski(Re, prandtl(T), d / L), 1.0, 0.10);
        }
    }
}

TEST(Wuerohr, ShortFormByHand) {
    // Re = 1e4, T = 10 °C: Pr = 1.396e-3 * 4220 / 0.58 = 10.157;
    // Nu = 0.012 (1e4^0.87 - 280) 10.157^0.4 (1 + (0.0268/100)^0.667)
    //    = 0.012 * 2739.95 * 2.5276 * 1.00415 = 83.45.
    const double d = 0.0268, area = 0.7853749990463257 * d * d;
    const double alpha = WUEROHR(flow_for(1e4, d, area, 10), d, area, 10, 0, 0, 100);
    EXPECT_NEAR(alpha * d / CONDUCTIVITY, 83.45, 0.1);
}

TEST(Wuerohr, LaminarLimitsOfThePlainPipe) {
    const double d = 0.02, area = 0.7853749990463257 * d * d;
    // A long pipe: fully developed flow at constant wall temperature, Nu = 3.66.
    const double long_pipe = WUEROHR(flow_for(100, d, area, 10), d, area, 10, 0, 0, 1e7);
    EXPECT_NEAR(long_pipe * d / CONDUCTIVITY, 3.66, 0.01);
    // A short pipe: Leveque's entrance solution 1.615 (Re Pr d/L)^(1/3).
    const double Gz = 2000 * prandtl(10) * d / 0.001;
    const double short_pipe = WUEROHR(flow_for(2000, d, area, 10), d, area, 10, 0, 0, 0.001);
    EXPECT_NEAR(short_pipe * d / CONDUCTIVITY / (1.615 * std::cbrt(Gz)), 1.0, 0.01);
}

TEST(Wuerohr, AnnulusForms) {
    const double d_h = 0.02, area = 1e-3;
    // Laminar, fully developed (very long): VDI's annulus with both walls at one temperature,
    // 3.66 + (4 - 0.102/(0.5 + 0.02)) 0.5^0.04 = 7.3598 for a diameter ratio of 0.5.
    const double laminar = WUEROHR(flow_for(100, d_h, area, 10), d_h, area, 10, 0.06, 0.03, 1e9);
    EXPECT_NEAR(laminar * d_h / CONDUCTIVITY, 7.3598, 0.002);
    // Turbulent: the plain-pipe value times (1 + 0.86 a^0.84 - 0.14 a^0.6) / (1 + a),
    // by hand 0.92542 for a = 0.5.
    const double q = flow_for(2e4, d_h, area, 10);
    EXPECT_NEAR(WUEROHR(q, d_h, area, 10, 0.06, 0.03, 100) / WUEROHR(q, d_h, area, 10, 0, 0, 100),
                0.92542, 1e-4);
}

TEST(Wuerohr, NoFlowNoCoefficient) {
    EXPECT_EQ(WUEROHR(0, 0.02, 3e-4, 10, 0, 0, 100), 0.0);
    EXPECT_EQ(WUEROHR(1e-5 * 3e-4, 0.02, 3e-4, 10, 0, 0, 100), 0.0);  // v = 1e-5 m/s
}

// A probe of 100 m in ground of 2.1 W/(m K), water entering at 0 °C.
ANAPARAM probe(char choice, double flow) {
    ANAPARAM p;
    p.CHOICE = choice;
    p.LAMBDA = 2.1;
    p.RHOG = 2600;
    p.CG = 850;
    p.RHOF = 1000;
    p.CF = 4280;
    p.T0 = 10;
    p.GRAD = 0.03;
    p.TB = 0;
    p.LPROBE = 100;
    p.TMITTEL = 11.5;
    p.RB = 0.08;
    p.DCEM = 0.03;
    p.LAMCEM = 2.1;
    p.VFLOW = flow;
    if (choice == 'u') {
        p.RO1 = p.RO2 = 0.016;
        p.WALL1 = p.WALL2 = 0.0026;
        p.LAMP1 = p.LAMP2 = 0.42;
    } else {
        p.RO1 = 0.05;
        p.WALL1 = 0.0035;
        p.LAMP1 = 52;
        p.RO2 = 0.021;
        p.WALL2 = 0.0036;
        p.LAMP2 = 0.42;
    }
    return p;
}

// Heat from the undisturbed ground into the water, W: the integral over the
// probe of D (Tg - T_water), with T_water the mean of both legs for the U-tube
// and the annulus (the injection channel) for the coaxial probe.
double ground_heat(const bhe::ProbeSolution& s, const ANAPARAM& p) {
    const int n = 20000;
    const double h = p.LPROBE / n;
    double sum = 0;
    for (int i = 0; i <= n; ++i) {
        const double z = -i * h;
        const double Tg = p.T0 - p.GRAD * z;
        const double water = p.CHOICE == 'u' ? (s.T_inj(z) + s.T_aus(z)) / 2 : s.T_inj(z);
        sum += (i == 0 || i == n ? 0.5 : 1.0) * h * s.D * (Tg - water);
    }
    return sum;
}

class ProbeBalance : public testing::TestWithParam<char> {};

TEST_P(ProbeBalance, PowerEqualsCapacityFlowTimesWarming) {
    for (double flow : {1e-5, 3e-4, 1e-3}) {
        for (double days : {1.0, 30.0, 3650.0}) {
            SCOPED_TRACE(testing::Message() << "flow " << flow << " days " << days);
            ANAPARAM p = probe(GetParam(), flow);
            const bhe::ProbeSolution s = bhe::probe_pass(p, bhe::ground_quantities(p), days * 86400, 5, 5);
            EXPECT_NEAR(s.H, 1000 * flow * 4280, 1e-9);
            const double power = s.H * (s.outlet() - p.TB);
            EXPECT_NEAR(ground_heat(s, p) / power, 1.0, 1e-6);
            // Water enters at TB, leaves at the outlet temperature, and both
            // channels meet at the bottom.
            EXPECT_NEAR(s.T_inj(0), p.TB, 1e-9);
            EXPECT_NEAR(s.T_aus(0), s.outlet(), 1e-9);
            EXPECT_NEAR(s.T_inj(-p.LPROBE), s.T_aus(-p.LPROBE), 1e-9);
            EXPECT_NEAR(s.bottom(), s.T_inj(-p.LPROBE), 1e-9);
        }
    }
}

TEST_P(ProbeBalance, VerySmallFlowTakesTheGroundTemperatureAtTheBottom) {
    for (double flow : {1e-6, 1e-7, 1e-8}) {
        SCOPED_TRACE(flow);
        ANAPARAM p = probe(GetParam(), flow);
        const bhe::ProbeSolution s = bhe::probe_pass(p, bhe::ground_quantities(p), 30 * 86400, 5, 5);
        ASSERT_TRUE(std::isfinite(s.outlet()));
        // The water at the bottom has the undisturbed ground temperature, and the
        // power vanishes with the flow (the water cannot warm beyond the ground).
        EXPECT_NEAR(s.bottom(), p.T0 + p.GRAD * p.LPROBE, 0.05);
        const double power = s.H * (s.outlet() - p.TB);
        EXPECT_GT(power, 0);
        EXPECT_LT(power, s.H * (p.T0 + p.GRAD * p.LPROBE - p.TB));
    }
}

TEST_P(ProbeBalance, VeryLongTimeFollowsTheGroundResistance) {
    // With a large flow the water stays at TB, so P = L (Tm - TB) / (R_b + R_g(t))
    // with R_g(t) = ln(1 + sqrt(pi a t) / r) / (2 pi lambda). The borehole
    // resistance found after 10 days predicts the power after 10000 years.
    const ANAPARAM p = probe(GetParam(), 0.05);
    const bhe::GroundQuantities g = bhe::ground_quantities(p);
    const double r = GetParam() == 'u' ? p.RB : g.r_w;
    const auto R_g = [&](double t) {
        return std::log(1 + std::sqrt(3.1415 * g.a * t / (r * r))) / (6.283 * p.LAMBDA);
    };
    const auto power = [&](double t) {
        const bhe::ProbeSolution s = bhe::probe_pass(p, g, t, 0.1, 0.1);
        return s.H * (s.outlet() - p.TB);
    };
    const double dT_L = (p.TMITTEL - p.TB) * p.LPROBE;
    const double t_short = 10 * 86400.0, t_long = 1e4 * 365 * 86400.0;
    const double R_b = dT_L / power(t_short) - R_g(t_short);
    EXPECT_GT(R_b, 0);
    EXPECT_LT(R_b, 0.2);
    EXPECT_NEAR(power(t_long) / (dT_L / (R_b + R_g(t_long))), 1.0, 2e-3);
    EXPECT_LT(power(t_long), power(t_short));
}

INSTANTIATE_TEST_SUITE_P(UTubeAndCoaxial, ProbeBalance, testing::Values('u', 'k'));

TEST(ProbeRun, TableRowsAndTheProfileOfTheLastPass) {
    bhe_test::ScratchDirectory dir("probe_run");
    for (char choice : {'u', 'k'}) {
        SCOPED_TRACE(choice);
        ANAPARAM p = probe(choice, 3e-4);
        p.NT = 3;
        p.NR = 3;
        p.UNITTEMP = bhe::UNIT_PROFILE;
        common::UnitTable units;
        ASSERT_EQ(units.open(bhe::UNIT_PROFILE, "profile.temp", common::OpenStatus::replace), 0);
        units.write_record(bhe::UNIT_PROFILE, "header");
        std::vector<double> time = {0, 86400, 2 * 86400}, radii(3), depths(1), field(1);
        std::vector<double> result(3 * 4, -99);
        for (int i = 0; i < 3; ++i) result[i] = time[i] / 86400;
        bhe::ANALOES(p, units, time, radii, depths, result, field);
        units.close(bhe::UNIT_PROFILE);
        EXPECT_EQ(result[3], 0.0);   // row 1: power 0
        EXPECT_EQ(result[6], 11.5);  // row 1, column 3: the undisturbed mean, until the run sets TB
        for (int i = 1; i < 3; ++i) {
            const double H = 1000 * 3e-4 * 4280;
            EXPECT_NEAR(result[6 + i], p.TB + result[3 + i] * 1000 / H, 1e-9);  // outlet = TB + P/H
            EXPECT_GT(result[9 + i], result[6 + i] - 1.0);
        }
        const auto lines = bhe_test::read_lines("profile.temp");
        ASSERT_EQ(lines.size(), 102u);
        EXPECT_EQ(lines[0], "header");
        EXPECT_EQ(lines[1].size(), 39u);
        double z = 0, T_inj = 0, T_aus = 0;
        ASSERT_EQ(std::sscanf(lines[1].c_str(), "%lf %lf %lf", &z, &T_inj, &T_aus), 3);
        EXPECT_EQ(z, 0.0);
        EXPECT_NEAR(T_inj, p.TB, 1e-4);
        EXPECT_NEAR(T_aus, result[6 + 2], 1e-3);  // the outlet of the last time
        ASSERT_EQ(std::sscanf(lines[101].c_str(), "%lf", &z), 1);
        EXPECT_EQ(z, -100.0);
    }
}

TEST(ProbeRun, SingleTimeLeavesOnlyTheHeader) {
    bhe_test::ScratchDirectory dir("probe_single");
    ANAPARAM p = probe('u', 3e-4);
    p.NT = 1;
    p.NR = 3;
    p.UNITTEMP = bhe::UNIT_PROFILE;
    common::UnitTable units;
    ASSERT_EQ(units.open(bhe::UNIT_PROFILE, "profile.temp", common::OpenStatus::replace), 0);
    units.write_record(bhe::UNIT_PROFILE, "header");
    std::vector<double> time = {0}, radii(3), depths(1), field(1), result(4, 0.0);
    bhe::ANALOES(p, units, time, radii, depths, result, field);
    units.close(bhe::UNIT_PROFILE);
    EXPECT_EQ(bhe_test::read_lines("profile.temp").size(), 1u);
}

}  // namespace
