// Lee-Kesler equation for the simple fluid and the reference fluid, solved
// for the reduced volume: all roots bracketed on a logarithmic scan and
// bisected; of two roots the one of lower fugacity is the stable phase.
#include "tools/property_data/lee_kesler.h"

#include <cmath>
#include <vector>

namespace property_data {

namespace {

// Each call combines one constant set with Tr into temperature-dependent coefficients, finds the
// reduced volumes where pr V / Tr equals Z(V), and returns pr V / Tr at the chosen one. The volume
// search and the fugacity comparison use the same coefficients, so both describe one isotherm.
// Nothing is kept between calls.
struct Constants {
    double b1, b2, b3, b4, c1, c2, c3, c4, d1, d2, beta, gamma;
};
constexpr Constants kSimple = {0.1181193, 0.265728, 0.154790,    0.030323,    0.0236744, 0.0186984,
                               0.0,       0.042724, 0.155488e-4, 0.623689e-4, 0.65392,   0.060167};
constexpr Constants kReference = {0.2026579,  0.331511,     0.027655, 0.203488,
                                  0.0313385,  0.0503618,    0.016901, 0.041577,
                                  0.48736e-4, 0.0740336e-4, 1.226,    0.03754};
constexpr double kOmegaReference = 0.3978;

struct Coefficients {
    double B, C, D, c4, beta, gamma, Tr;
};

Coefficients coefficients(const Constants& k, double Tr) {
    return {k.b1 - k.b2 / Tr - k.b3 / (Tr * Tr) - k.b4 / (Tr * Tr * Tr),
            k.c1 - k.c2 / Tr + k.c3 / (Tr * Tr * Tr),
            k.d1 + k.d2 / Tr,
            k.c4,
            k.beta,
            k.gamma,
            Tr};
}

double Z_of_V(const Coefficients& c, double V) {
    const double g = c.gamma / (V * V);
    return 1 + c.B / V + c.C / (V * V) + c.D / std::pow(V, 5) +
           c.c4 / (c.Tr * c.Tr * c.Tr * V * V) * (c.beta + g) * std::exp(-g);
}

// E is the volume integral of the exponential term in Z. As V grows, g goes to 0 and E vanishes,
// so the result tends to 0, the ideal-gas value.
double ln_fugacity_coefficient(const Coefficients& c, double V) {
    const double Z = Z_of_V(c, V);
    const double g = c.gamma / (V * V);
    const double E =
        c.c4 / (2 * c.Tr * c.Tr * c.Tr * c.gamma) * (c.beta + 1 - (c.beta + 1 + g) * std::exp(-g));
    return Z - 1 - std::log(Z) + c.B / V + c.C / (2 * V * V) + c.D / (5 * std::pow(V, 5)) + E;
}

double stable_Z(const Constants& k, double Tr, double pr) {
    const Coefficients c = coefficients(k, Tr);
    auto g = [&](double V) { return pr * V / Tr - Z_of_V(c, V); };
    std::vector<double> roots;
    // Tr and pr must be positive: V1 is a hundred times the ideal-gas volume and the scan steps
    // geometrically. For Tr = pr = 1, V1 is 100 and each step multiplies V by 10^(4/2000), about
    // 1.0046.
    const double V0 = 0.01, V1 = 100.0 * Tr / pr;
    const int n = 2000;
    double a = V0, ga = g(a);
    for (int i = 1; i <= n; ++i) {
        const double b = V0 * std::pow(V1 / V0, double(i) / n), gb = g(b);
        if ((ga < 0) != (gb < 0)) {
            double lo = a, hi = b, glo = ga;
            for (int it = 0; it < 200 && hi - lo > 1e-15 * hi; ++it) {
                const double mid = 0.5 * (lo + hi), gm = g(mid);
                if ((gm < 0) == (glo < 0)) {
                    lo = mid;
                    glo = gm;
                } else {
                    hi = mid;
                }
            }
            roots.push_back(0.5 * (lo + hi));
        }
        a = b;
        ga = gb;
    }
    // The scan runs upward, so front is the densest root and back the most dilute. A middle root,
    // mechanically unstable, is never considered.
    double V = roots.back();
    if (roots.size() > 1 &&
        ln_fugacity_coefficient(c, roots.front()) < ln_fugacity_coefficient(c, roots.back()))
        V = roots.front();
    return pr * V / Tr;
}

}  // namespace

double lee_kesler_z0(double Tr, double pr) {
    return stable_Z(kSimple, Tr, pr);
}

// Each fluid picks its own stable root, so near saturation the difference can span a phase change.
double lee_kesler_z1(double Tr, double pr) {
    return (stable_Z(kReference, Tr, pr) - stable_Z(kSimple, Tr, pr)) / kOmegaReference;
}

}  // namespace property_data
