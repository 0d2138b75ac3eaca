// The solutions t, q and l against values worked out independently: a hand
// calculation of Chekalyuk's formula, the exponential integral of the C++
// library for the line source, and the error function for Lauwerier.
#include "bhe-analytic/analytic_solutions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using bhe::ANAPARAM;

// E1(x) = -Ei(-x).
double e1_reference(double x) { return -std::expint(-x); }

TEST(Expint1, MatchesTheLibraryExponentialIntegral) {
    // Abramowitz and Stegun: |error| about 2e-7 for x <= 1 (5.1.53, with its
    // eight-digit coefficients), and a relative error below 5e-8 of x e^x E1(x)
    // above 1 (5.1.56).
    for (double x : {1e-6, 1e-3, 0.01, 0.1, 0.5, 0.9999, 1.0}) {
        SCOPED_TRACE(x);
        EXPECT_NEAR(bhe::EXPINT1(x), e1_reference(x), 2.5e-7);
    }
    for (double x : {1.0001, 2.0, 5.0, 10.0, 30.0, 50.0}) {
        SCOPED_TRACE(x);
        EXPECT_NEAR(bhe::EXPINT1(x) / e1_reference(x), 1.0, 5e-8);
    }
    // Far out the library loses accuracy; the asymptotic series
    // x e^x E1(x) = sum (-1)^k k! / x^k is exact to 1e-15 at x = 150.
    const double x = 150;
    double series = 0, term = 1;
    for (int k = 0; k < 10; ++k) {
        series += term;
        term *= -(k + 1) / x;
    }
    EXPECT_NEAR(bhe::EXPINT1(x) * x * std::exp(x), series, 5e-8);
    // The exponential factor vanishes from 200 on.
    EXPECT_EQ(bhe::EXPINT1(200.0), 0.0);
    EXPECT_EQ(bhe::EXPINT1(1e6), 0.0);
}

TEST(Experfc, MatchesExpTimesErfc) {
    struct Case {
        double x, y;
    };
    // |x| <= 3: A&S 7.1.26, absolute error of erfc below 1.5e-7.
    for (Case c : std::vector<Case>{{0, 0}, {0.3, 0}, {1, 0}, {2.5, 0}, {3, 0}, {-0.7, 0}, {-2, 0},
                                    {1, 2}, {0.5, -3}, {-1, 1}}) {
        SCOPED_TRACE(testing::Message() << c.x << " " << c.y);
        EXPECT_NEAR(bhe::EXPERFC(c.x, c.y), std::exp(c.y) * std::erfc(c.x), 1.5e-7 * std::exp(c.y));
    }
    // |x| > 3: the cut continued fraction, relative error below 3e-5.
    for (Case c : std::vector<Case>{{3.2, 0}, {4, 0}, {6, 10}, {9, 50}}) {
        SCOPED_TRACE(testing::Message() << c.x << " " << c.y);
        const double ref = std::exp(c.y) * std::erfc(c.x);
        EXPECT_NEAR(bhe::EXPERFC(c.x, c.y) / ref, 1.0, 3e-5);
    }
    // Exponents beyond 100 in magnitude give the limits instead of overflow.
    EXPECT_EQ(bhe::EXPERFC(-1, 200), 0.0);
    EXPECT_EQ(bhe::EXPERFC(11, 0), 0.0);
    EXPECT_DOUBLE_EQ(bhe::EXPERFC(-11, 0), 2.0);
}

// Ground of the examples: conductivity 2 W/(m K), 2500 kg/m3, 1000 J/(kg K): a = 8e-7 m2/s.
ANAPARAM ground(char choice) {
    ANAPARAM p;
    p.CHOICE = choice;
    p.LAMBDA = 2.0;
    p.RHOG = 2500;
    p.CG = 1000;
    p.PORG = 0;
    p.LPROBE = 100;
    p.T0 = 10;
    p.GRAD = 0.03;
    p.TMITTEL = 11.5;
    p.TB = 0;
    p.LAMCEM = double(0.8f);
    return p;
}

struct Grids {
    std::vector<double> time, radii, depths, result, field;
};

// Grids of the given times (days) and radii; column 1 of RESULT holds the days.
Grids grids(ANAPARAM& p, const std::vector<double>& days, const std::vector<double>& radii,
            const std::vector<double>& depths = {0.0}) {
    Grids g;
    p.NT = static_cast<int>(days.size());
    p.NR = static_cast<int>(radii.size());
    p.NZ = static_cast<int>(depths.size());
    for (double d : days) g.time.push_back(d * 86400);
    g.radii = radii;
    g.depths = depths;
    g.result.assign(days.size() * (radii.size() + 1), 0.0);
    for (std::size_t i = 0; i < days.size(); ++i) g.result[i] = days[i];
    g.field.assign(9 * radii.size() * depths.size(), -1.0);
    return g;
}

double result(const Grids& g, const ANAPARAM& p, int row, int column) {
    return g.result[static_cast<std::size_t>(column - 1) * p.NT + (row - 1)];
}

void solve(ANAPARAM& p, Grids& g) {
    common::UnitTable units;
    bhe::ANALOES(p, units, g.time, g.radii, g.depths, g.result, g.field);
}

TEST(EffectiveRadius, ReplacesTheCementRingByGround) {
    ANAPARAM p = ground('q');
    p.RB = 0.08;
    EXPECT_EQ(bhe::ground_quantities(p).r_w, 0.08);  // no cement
    p.DCEM = 0.03;
    p.LAMCEM = 2.0;
    // Same conductivity as the ground: rb * (rb / (rb - d))^-1 = 0.08 * 0.05 / 0.08.
    EXPECT_NEAR(bhe::ground_quantities(p).r_w, 0.05, 1e-15);
    p.LAMCEM = 0;
    EXPECT_EQ(bhe::ground_quantities(p).r_w, 0.08);
    EXPECT_NEAR(bhe::ground_quantities(p).a, 8e-7, 1e-20);
}

TEST(Chekalyuk, HeatFlowByHand) {
    ANAPARAM p = ground('t');
    p.RB = 0.075;
    Grids g = grids(p, {0, 10}, {0.075});
    solve(p, g);
    EXPECT_EQ(result(g, p, 1, 2), 0.0);  // time 0
    // By hand: 86400 * 3.1415 * 8e-7 * 10 / 0.075^2 = 386.0275; sqrt = 19.64758;
    // ln(20.64758) = 3.027594; 6.283 * 2 * 11.5 * 100 = 14450.9 W K-free factor;
    // 14450.9 / 3.027594 / 1000 = 4.77306 kW.
    EXPECT_NEAR(result(g, p, 2, 2), 4.77306, 1e-5);
}

TEST(Chekalyuk, NoTemperatureDifferenceGivesNoHeatFlow) {
    ANAPARAM p = ground('t');
    p.RB = 0.075;
    p.TB = p.TMITTEL;
    Grids g = grids(p, {0, 1, 100}, {0.075});
    solve(p, g);
    for (int j = 1; j <= 3; ++j) EXPECT_EQ(result(g, p, j, 2), 0.0);
}

TEST(LineSource, MatchesTheExponentialIntegral) {
    ANAPARAM p = ground('q');
    p.RB = 0.08;
    p.DCEM = 0.03;
    p.LAMCEM = 2.0;  // r_w = 0.05
    p.POWER = 5000;
    const std::vector<double> days = {0, 1, 30, 365};
    const std::vector<double> radii = {0.08, 1.0, 5.0};
    Grids g = grids(p, days, radii);
    solve(p, g);
    const double a = 8e-7;
    // T = Tm - P / (4 pi lambda L) E1(r^2 / (4 a t)), with 4 pi taken as 12.566;
    // the radius equal to the borehole radius stands for the effective radius.
    const double drop = 5000 / (12.566 * 2.0 * 100);
    for (std::size_t j = 0; j < days.size(); ++j)
        for (std::size_t k = 0; k < radii.size(); ++k) {
            SCOPED_TRACE(testing::Message() << "day " << days[j] << " radius " << radii[k]);
            const double r = k == 0 ? 0.05 : radii[k];
            const double expected =
                days[j] == 0 ? 11.5 : 11.5 - drop * e1_reference(r * r / (4 * a * days[j] * 86400));
            EXPECT_NEAR(result(g, p, static_cast<int>(j) + 1, static_cast<int>(k) + 2), expected, 2e-6);
        }
}

TEST(LineSource, CoolingPowerRaisesTheTemperature) {
    ANAPARAM p = ground('q');
    p.RB = 0.08;
    p.POWER = -3000;
    Grids g = grids(p, {0, 10}, {0.5, 2.0});
    solve(p, g);
    EXPECT_GT(result(g, p, 2, 2), 11.5);
    EXPECT_GT(result(g, p, 2, 2), result(g, p, 2, 3));
    EXPECT_EQ(result(g, p, 1, 2), 11.5);
}

// Lauwerier: layer 2 m thick, 2.8e6 J/(m3 K) with porosity 0.1 of water 4.2e6,
// injection of 20 kW at 40 °C into ground of 11.5 °C.
ANAPARAM layer() {
    ANAPARAM p = ground('l');
    p.RB = 0.075;
    p.TB = 40;
    p.POWER = -20000;  // the sign is dropped
    p.MLAYER = 2;
    p.RHOL = 2800;
    p.CL = 1000;
    p.PORL = 0.1;
    p.RHOF = 1000;
    p.CF = 4200;
    return p;
}

// The closed form, evaluated independently: x = pi rho^2 / sqrt(J theta) in the
// layer, T = Tm + (TB - Tm) erfc(x), with pi taken as 3.1415.
double lauwerier_reference(double r, double z, double t) {
    const double pi = 3.1415, lambda = 2.0, M = 2.0, Tm = 11.5, TB = 40;
    const double C_g = 2500.0 * 1000;                       // porosity 0 of the ground
    const double C_L = 0.9 * 2800 * 1000 + 0.1 * 1000 * 4200;
    const double a = lambda / C_g;
    const double E = 20000 / (lambda * M * (TB - Tm));
    const double J = E / (M * M);
    const double theta = a * E * t - pi * C_L / C_g * r * r;
    if (theta <= 0) return Tm;
    const double rho = r / M;
    double x;
    if (std::abs(z) <= M / 2)
        x = pi * rho * rho / std::sqrt(J * theta);
    else
        x = ((std::abs(z) - M / 2) * E / M + 2 * pi * rho * rho) / (2 * std::sqrt(J * theta));
    return Tm + (TB - Tm) * std::erfc(x);
}

TEST(Lauwerier, MatchesTheClosedForm) {
    ANAPARAM p = layer();
    p.NSAVE = 1;
    p.SAVETIME = {30};
    const std::vector<double> days = {0, 10, 60, 365};
    const std::vector<double> radii = {0.05, 1, 3, 6};
    const std::vector<double> depths = {0, 0.9, 2, 4};
    Grids g = grids(p, days, radii, depths);
    solve(p, g);
    EXPECT_EQ(p.POWER, 20000);
    EXPECT_EQ(p.SAVETIME[0], -30);  // a used save time is negated
    for (std::size_t j = 0; j < days.size(); ++j)
        for (std::size_t k = 0; k < radii.size(); ++k) {
            SCOPED_TRACE(testing::Message() << "day " << days[j] << " radius " << radii[k]);
            // At time 0 radii inside the borehole hold TB, the others the ground temperature;
            // the step from 10 to 60 days is the save step and shows the save time.
            const double t_d = j == 2 ? 30 : days[j];
            const double expected = days[j] == 0 ? (radii[k] <= 0.075 ? 40 : 11.5)
                                                 : lauwerier_reference(radii[k], 0.9, t_d * 86400);
            EXPECT_NEAR(result(g, p, static_cast<int>(j) + 1, 1), t_d, 1e-12);
            EXPECT_NEAR(result(g, p, static_cast<int>(j) + 1, static_cast<int>(k) + 2), expected, 1e-5);
        }
    // The field of the save time, over radius and depth.
    for (std::size_t k = 0; k < radii.size(); ++k)
        for (std::size_t l = 0; l < depths.size(); ++l) {
            SCOPED_TRACE(testing::Message() << "radius " << radii[k] << " depth " << depths[l]);
            const double value = g.field[9 * (k + radii.size() * l)];
            EXPECT_NEAR(value, lauwerier_reference(radii[k], depths[l], 30 * 86400.0), 1e-5);
        }
    // The temperature inside the layer does not depend on the depth.
    EXPECT_EQ(g.field[9 * (1 + radii.size() * 0)], g.field[9 * (1 + radii.size() * 1)]);
}

TEST(Lauwerier, SaveTimesNotReachedStayZero) {
    ANAPARAM p = layer();
    p.NSAVE = 4;
    // 0 and negative never count, 500 lies beyond the end, and of 20 and 25 within
    // one step only the first in input order is taken.
    p.SAVETIME = {0, -5, 500, 20, 25};
    Grids g = grids(p, {0, 10, 30}, {1.0}, {0.0});
    p.NSAVE = 5;
    solve(p, g);
    for (int save : {1, 2, 3, 5}) EXPECT_EQ(g.field[save - 1], 0.0) << "save " << save;
    EXPECT_NEAR(g.field[3], lauwerier_reference(1.0, 0.0, 20 * 86400.0), 1e-5);
    EXPECT_EQ(p.SAVETIME[3], -20);
    EXPECT_EQ(p.SAVETIME[4], 25);
}

TEST(Lauwerier, NoInjectionPowerKeepsTheGroundTemperature) {
    ANAPARAM p = layer();
    p.POWER = 0;
    Grids g = grids(p, {0, 10}, {0.5, 2});
    solve(p, g);
    EXPECT_EQ(result(g, p, 2, 2), 11.5);
    EXPECT_EQ(result(g, p, 2, 3), 11.5);
}

}  // namespace
