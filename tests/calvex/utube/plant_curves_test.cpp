// COPKENN along the default characteristic and the fixed curve, and the
// log-linear interpolation LOGINTPOL (values worked out by hand).
#include "calvex/utube/plant_curves.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace calvex {
namespace {

// Checks COPKENN over the lift and LOGINTPOL between two points against hand-worked numbers,
// including inputs that lead to a fixed result.
TEST(Copkenn, DefaultCharacteristicFixedCurveAndFloor) {
    const std::array<double, 3> c{double(7.935f), double(-0.0845f), 0.0};
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double lift, cop;
    };
    // Up to 56.66 the coefficients apply: 7.935 - 0.0845 * 20 = 6.245. At 56.67 another curve has
    // taken over, since the line would still give 3.146 there.
    for (const Case& k : {Case{0.0, 1.0}, Case{-3.0, 1.0}, Case{nan, 1.0}, Case{20.0, 6.2450},
                          Case{56.66, 3.1472}, Case{56.67, 3.0000}, Case{60.0, 2.7948}}) {
        EXPECT_NEAR(COPKENN(c, k.lift), k.cop, 5e-5) << "lift " << k.lift;
    }
    const std::array<double, 3> zero{0.0, 0.0, 0.0};
    for (double lift : {0.5, 20.0, 56.66}) EXPECT_EQ(COPKENN(zero, lift), 1.01);
}

TEST(Logintpol, LogLinearAndItsGuards) {
    // Halfway between 4 at 0 and 1 at 2 lies the geometric mean, sqrt(4 * 1) = 2.
    EXPECT_NEAR(LOGINTPOL(4.0, 1.0, 0.0, 2.0, 1.0), 2.0, 1e-14);
    EXPECT_EQ(LOGINTPOL(0.0, 1.0, 0.0, 2.0, 1.0), 0.0);
    EXPECT_EQ(LOGINTPOL(4.0, -1.0, 0.0, 2.0, 1.0), 0.0);
    EXPECT_EQ(LOGINTPOL(std::nan(""), 1.0, 0.0, 2.0, 1.0), 0.0);
    EXPECT_EQ(LOGINTPOL(4.0, 3.0, 1.0, 1.0, 1.0), 3.0);
}

}  // namespace
}  // namespace calvex
