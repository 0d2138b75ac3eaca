// COPKENN and LOGINTPOL.
#include "calvex/utube/plant_curves.h"

#include <algorithm>
#include <cmath>

namespace calvex {

namespace {

// Provides the heat pump curves as plain functions of their arguments, with no state kept between
// calls: the COP over the temperature lift, an interpolation along an exponential, and the heat
// recovered from a drive engine with the flow temperature it reaches.
const double kFixedFrom = double(56.67f);
const double kFixedB = double(0.06596f);
const double kFixedC = double(6.6186f);
constexpr double kFixedA = 3.7163e-5;
constexpr double kFloor = 1.01;

}  // namespace

double COPKENN(const std::array<double, 3>& c, double dT) {
    if (!(dT > 0.0)) return 1.0;
    // At dT = 60 the fixed curve applies and gives about 2.79, whatever c holds.
    const double cop = dT > kFixedFrom ? (kFixedA * dT - kFixedB) * dT + kFixedC
                                       : (c[2] * dT + c[1]) * dT + c[0];
    if (std::isnan(cop)) return cop;
    return cop > kFloor ? cop : kFloor;
}

double LOGINTPOL(double y1, double y2, double x1, double x2, double x) {
    if (!(y1 > 0.0) || !(y2 > 0.0)) return 0.0;
    if (x1 == x2) return y2;
    const double l1 = std::log(y1);
    // Linear in the logarithm: halfway between 1 and 100 the result is 10.
    return std::exp(l1 + (std::log(y2) - l1) * (x - x1) / (x2 - x1));
}

EngineHeat engine_heat(double eta, double drive, double Tv, double Ts, double P) {
    // The share is recomputed from the engine heat of the step in every pass.
    const double W = (1.0 / eta - 1.0) * double(0.85f) * drive;
    const double a = double(0.33f) * std::clamp((395.0 - Tv) / 400.0, 0.0, 1.0);
    const double b = std::clamp((90.0 - Tv) / 30.0, 0.0, 1.0);
    const double c = double(0.333f) * (395.0 - Tv) / 400.0;
    const double k = P > 0.0 ? (Tv - Ts) / P : 0.0;
    const double d = double(0.022f) * k;
    double x = double(0.67f), Q = 0.0, dT = 0.0;
    // The share x drops from 0.67 in steps of 0.1 until the temperature is at most 90 or x is 0,
    // which limits the loop to eight passes.
    for (;;) {
        Q = W * (x * b + a);
        dT = ((90.0 - Tv) * x / 30.0 + c) * k * Q / (d * Q + 1.0);
        if (Tv + dT <= 90.0 || x <= 0.0) break;
        x = std::max(0.0, x - double(0.1f));
    }
    return {Q, dT > 0.0 && x > 0.0 ? Tv + dT : Tv};
}

}  // namespace calvex
