// REIBZAHL against the laws it is built from, each solved here independently
// by bisection, and the limiter BEGRENZ.
#include "calvex/jobinput/pipe_friction.h"

#include <cmath>
#include <functional>
#include <limits>

#include "calvex_test_support.h"

namespace calvex {
namespace {

using test::ConsoleScript;

// The root of f on [lo, hi] (f changes sign there), to full precision.
double bisect(const std::function<double(double)>& f, double lo, double hi) {
    double flo = f(lo);
    for (int i = 0; i < 200; ++i) {
        const double mid = 0.5 * (lo + hi);
        const double fmid = f(mid);
        if ((fmid < 0) == (flo < 0)) {
            lo = mid;
            flo = fmid;
        } else {
            hi = mid;
        }
    }
    return 0.5 * (lo + hi);
}

// Prandtl-Kármán: 1/sqrt(l) = 2 log10(Re sqrt(l)) - 0.8.
double prandtl_karman(double Re) {
    return bisect(
        [Re](double l) {
            return 1.0 / std::sqrt(l) - 2.0 * std::log10(Re * std::sqrt(l)) + double(0.8f);
        },
        1e-4, 1.0);
}

// Colebrook: 1/sqrt(l) = -2 log10(2.51 / (Re sqrt(l)) + 0.269 k/d).
double colebrook(double Re, double relative_roughness) {
    return bisect(
        [=](double l) {
            return 1.0 / std::sqrt(l) + 2.0 * std::log10(double(2.51f) / (Re * std::sqrt(l)) +
                                                         double(0.269f) * relative_roughness);
        },
        1e-4, 1.0);
}

TEST(Reibzahl, LaminarUpTo2300IsHagenPoiseuille) {
    ConsoleScript console("");
    for (double Re : {1.0, 640.0, 2299.9, 2300.0}) {
        EXPECT_DOUBLE_EQ(REIBZAHL(1, Re, 0.0, 0.0), 64.0 / Re) << Re;
        EXPECT_DOUBLE_EQ(REIBZAHL(0, Re, 0.1, 0.02), 64.0 / Re) << Re;
    }
    EXPECT_NEAR(REIBZAHL(1, 2300.0, 0, 0), 0.027826, 1e-6);
    EXPECT_EQ(console.output(), "");
}

TEST(Reibzahl, NoFlowGivesZeroInsteadOfDividingByZero) {
    for (double Re : {0.0, -5.0}) {
        const double lambda = REIBZAHL(1, Re, 0.0, 0.0);
        EXPECT_TRUE(std::isfinite(lambda));
        EXPECT_EQ(lambda, 0.0);
    }
}

TEST(Reibzahl, SmoothPipeAboveTheLaminarRegime) {
    ConsoleScript console("");
    for (double Re : {2300.5, 1e4, 1e5, 1e7}) {
        EXPECT_NEAR(REIBZAHL(1, Re, 0, 0), prandtl_karman(Re), 3e-4 * prandtl_karman(Re)) << Re;
    }
    EXPECT_EQ(console.output(), "") << "a converging iteration prints nothing";
}

// Relative roughness with Re k/d < 65: Blasius up to Re = 100000, the smooth
// law above; 65 to 1300 the Colebrook law; above 1300 the rough-wall law,
// which does not depend on Re.
TEST(Reibzahl, RegimesOfARoughPipe) {
    ConsoleScript console("");
    EXPECT_DOUBLE_EQ(REIBZAHL(0, 1e5, 0.0, 0.02), double(0.3164f) / std::pow(1e5, 0.25));
    EXPECT_NEAR(REIBZAHL(0, 1e5, 0.0, 0.02), 0.01779, 1e-5);
    EXPECT_DOUBLE_EQ(REIBZAHL(0, 100001.0, 0.0, 0.02), REIBZAHL(1, 100001.0, 0.0, 0.0));
    EXPECT_DOUBLE_EQ(REIBZAHL(0, 5e4, 1e-5, 0.02),
                     double(0.3164f) / std::pow(5e4, 0.25));  // s = 25
    // Roughness over diameter as exact binary fractions: k = 1 or 5, d = 1024.
    struct Case {
        double Re;
        double k;
    };
    for (const Case& c :
         {Case{66560.0, 1.0}, Case{102400.0, 1.0}, Case{1331200.0, 1.0}, Case{204800.0, 5.0}}) {
        // s = Re k/d = 65, 100, 1300, 1000: Colebrook.
        const double expected = colebrook(c.Re, c.k / 1024.0);
        EXPECT_NEAR(REIBZAHL(0, c.Re, c.k, 1024.0), expected, 2e-3 * expected) << c.Re;
    }
    const double rough = 1.0 / std::pow(2.0 * std::log10(double(3.715f) * 1024.0), 2);
    EXPECT_DOUBLE_EQ(REIBZAHL(0, 1331201.0, 1.0, 1024.0), rough);
    EXPECT_DOUBLE_EQ(REIBZAHL(0, 1e8, 1.0, 1024.0), rough);
    EXPECT_EQ(console.output(), "");
}

TEST(Reibzahl, IterationThatDoesNotConvergeIsReported) {
    ConsoleScript console("");
    const double lambda = REIBZAHL(1, std::numeric_limits<double>::quiet_NaN(), 0.0, 0.0);
    EXPECT_TRUE(std::isnan(lambda));
    EXPECT_EQ(console.output(), " Reibungszahl nicht konvergent !\n");
}

TEST(Begrenz, LimitsTheValueToTheBound) {
    EWSCOM ewscom;
    ewscom.TVMIN = -3.5;
    struct Case {
        double B, D, value;
        int flag;
        double result;
    };
    const Case cases[] = {
        {0.0, 5.0, 7.0, 1, 0.0},      // no bound: the value is limited to 0
        {-2.0, 5.0, 7.0, 1, 0.0},     // a negative bound: flag 1, limited to 0
        {10.0, 0.05, 7.0, 1, 7.0},    // D small against the value: left
        {10.0, 4.0, 7.0, -1, 5.0},    // reduced by D/2
        {10.0, 20.0, 7.0, -1, 0.0},   // reduced below 0: limited to 0
        {10.0, -6.0, 7.0, 1, 10.0},   // D <= 0 and the raised value >= 0.99 B: the bound
        {10.0, -2.0, 7.0, -1, 8.0},   // D <= 0, below 0.99 B
        {10.0, 6.0, 25.0, -1, 10.0},  // above the bound after the reduction
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.B) + " " + std::to_string(c.D) + " " +
                     std::to_string(c.value));
        ewscom.B = c.B;
        ewscom.D = c.D;
        int flag = 0;
        double value = c.value;
        double t1 = 0, t2 = 0, t3 = 0;
        BEGRENZ(ewscom, flag, t1, value, t2, t3);
        EXPECT_EQ(flag, c.flag);
        EXPECT_DOUBLE_EQ(value, c.result);
        EXPECT_EQ(t1, -3.5);
        EXPECT_EQ(t2, -3.5);
        EXPECT_EQ(t3, -3.5);
    }
}

}  // namespace
}  // namespace calvex
