// CO2-water mutual solubility (Spycher, Pruess and Ennis-King 2003, Geochim.
// Cosmochim. Acta 67, 3015-3031): their equations 5 to 13 with the
// Redlich-Kwong parameters and equilibrium constants of their table 1 and 2,
// the water content of the CO2 phase neglected in the mixing rule.
#include "tools/property_data/solubility.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

namespace property_data {

namespace {

constexpr double kR = 83.1447;       // bar cm3/(mol K)
constexpr double kVCO2 = 32.6;       // cm3/mol, partial molar volume of CO2
constexpr double kVH2O = 18.1;       // cm3/mol
constexpr double kBCO2 = 27.80;      // cm3/mol
constexpr double kBH2O = 18.18;      // cm3/mol
constexpr double kAH2OCO2 = 7.89e7;  // bar cm6 K^0.5 / mol2

// Real roots of V^3 + a V^2 + b V + c = 0 (Cardano).
std::vector<double> cubic_roots(double a, double b, double c) {
    const double q = (a * a - 3 * b) / 9, r = (2 * a * a * a - 9 * a * b + 27 * c) / 54;
    std::vector<double> roots;
    if (r * r < q * q * q) {
        const double th = std::acos(r / std::sqrt(q * q * q));
        const double s = -2 * std::sqrt(q);
        roots = {s * std::cos(th / 3) - a / 3, s * std::cos((th + 2 * M_PI) / 3) - a / 3,
                 s * std::cos((th - 2 * M_PI) / 3) - a / 3};
    } else {
        const double A = -std::copysign(std::cbrt(std::abs(r) + std::sqrt(r * r - q * q * q)), r);
        const double B = A == 0 ? 0 : q / A;
        roots = {A + B - a / 3};
    }
    return roots;
}

}  // namespace

double co2_mole_fraction_spycher(double T, double p, bool liquid_co2) {
    const double P = p / 1e5;  // bar
    const double t = T - 273.15;
    const double aCO2 = 7.54e7 - 4.13e4 * T;
    // Molar volume of the CO2 phase from the Redlich-Kwong equation.
    const double sT = std::sqrt(T);
    const std::vector<double> roots =
        cubic_roots(-kR * T / P, -(kR * T * kBCO2 / P - aCO2 / (P * sT) + kBCO2 * kBCO2),
                    -aCO2 * kBCO2 / (P * sT));
    double V = liquid_co2 ? *std::min_element(roots.begin(), roots.end())
                          : *std::max_element(roots.begin(), roots.end());
    V = std::max(V, kBCO2 * 1.0001);
    const double lnV = std::log(V / (V - kBCO2));
    const double lnVb = std::log((V + kBCO2) / V);
    const double lnZ = std::log(P * V / (kR * T));
    const double RT15 = kR * std::pow(T, 1.5);
    auto ln_phi = [&](double bk, double aik) {
        return lnV + bk / (V - kBCO2) - 2 * aik / (RT15 * kBCO2) * lnVb +
               aCO2 * bk / (RT15 * kBCO2 * kBCO2) * (lnVb - kBCO2 / (V + kBCO2)) - lnZ;
    };
    const double phiCO2 = std::exp(ln_phi(kBCO2, aCO2));
    const double phiH2O = std::exp(ln_phi(kBH2O, kAH2OCO2));
    const double log_K_H2O = -2.209 + 3.097e-2 * t - 1.098e-4 * t * t + 2.048e-7 * t * t * t;
    const double log_K_CO2 = liquid_co2 ? 1.169 + 1.368e-2 * t - 5.380e-5 * t * t
                                        : 1.189 + 1.304e-2 * t - 5.446e-5 * t * t;
    const double A =
        std::pow(10.0, log_K_H2O) / (phiH2O * P) * std::exp((P - 1) * kVH2O / (kR * T));
    const double B =
        phiCO2 * P / (55.508 * std::pow(10.0, log_K_CO2)) * std::exp(-(P - 1) * kVCO2 / (kR * T));
    const double y_H2O = (1 - B) / (1 / A - B);
    return B * (1 - y_H2O);
}

double co2_mass_fraction_spycher(double T, double p, bool liquid_co2) {
    const double x = co2_mole_fraction_spycher(T, p, liquid_co2);
    return x * 44.0095 / (x * 44.0095 + (1 - x) * 18.01528);
}

}  // namespace property_data
