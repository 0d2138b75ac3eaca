// COPKENN and LOGINTPOL.
#include "calvex/utube/plant_curves.h"

#include <cmath>

namespace calvex {

namespace {

const double kFixedFrom = double(56.67f);
const double kFixedB = double(0.06596f);
const double kFixedC = double(6.6186f);
constexpr double kFixedA = 3.7163e-5;
constexpr double kFloor = 1.01;

}  // namespace

double COPKENN(const std::array<double, 3>& c, double dT) {
    if (!(dT > 0.0)) return 1.0;
    const double cop = dT > kFixedFrom ? (kFixedA * dT - kFixedB) * dT + kFixedC
                                       : (c[2] * dT + c[1]) * dT + c[0];
    if (std::isnan(cop)) return cop;
    return cop > kFloor ? cop : kFloor;
}

double LOGINTPOL(double y1, double y2, double x1, double x2, double x) {
    if (!(y1 > 0.0) || !(y2 > 0.0)) return 0.0;
    if (x1 == x2) return y2;
    const double l1 = std::log(y1);
    return std::exp(l1 + (std::log(y2) - l1) * (x - x1) / (x2 - x1));
}

}  // namespace calvex
