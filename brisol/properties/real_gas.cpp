// The real-gas factor: table interpolation or the Peng-Robinson equation,
// whose cubic in Z is solved in closed form (the root of lowest Gibbs energy).
#include "brisol/properties/real_gas.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>

#include "brisol/model/listing.h"
#include "brisol/properties/property_access.h"
#include "brisol/properties/thermo_tables.h"
#include "common/console.h"
#include "common/constants.h"

namespace brisol {

namespace {

constexpr std::string_view FMT_NO_ROWS =
    "(1X,'ERROR in ZGTAB: component ',I3,' no data existing !')";
constexpr std::string_view FMT_NO_CONVERGENCE =
    "('WARNING: No convergence in Peng-Robinson, t,p,z=',3(1P,E10.3,1X))";

constexpr double RGAS = 8.314472;  // J/(mol K)

// ln of the fugacity coefficient of the Peng-Robinson gas at factor Z: of two
// roots the one with the smaller value has the lower Gibbs energy.
double ln_fugacity(double Z, double A, double B) {
    const double s2 = std::sqrt(2.0);
    return Z - 1.0 - std::log(Z - B) -
           A / (2.0 * s2 * B) * std::log((Z + (1.0 + s2) * B) / (Z + (1.0 - s2) * B));
}

// The real-gas factor of the Peng-Robinson cubic
//   Z^3 - (1 - B) Z^2 + (A - 3 B^2 - 2 B) Z - (A B - B^2 - B^3) = 0,
// solved in closed form and polished by Newton steps; of three real roots
// above B the one of lowest Gibbs energy (vapour or liquid, whichever is
// stable). NaN when no root lies above B.
double peng_robinson_root(double A, double B) {
    const double c2 = -(1.0 - B);
    const double c1 = A - 3.0 * B * B - 2.0 * B;
    const double c0 = -(A * B - B * B - B * B * B);
    const auto f = [&](double x) { return ((x + c2) * x + c1) * x + c0; };
    const auto df = [&](double x) { return (3.0 * x + 2.0 * c2) * x + c1; };
    const double p = c1 - c2 * c2 / 3.0;
    const double q = 2.0 * c2 * c2 * c2 / 27.0 - c2 * c1 / 3.0 + c0;
    const double disc = q * q / 4.0 + p * p * p / 27.0;
    double roots[3];
    int count = 0;
    if (disc > 0.0) {
        const double r = std::sqrt(disc);
        roots[count++] = std::cbrt(-q / 2.0 + r) + std::cbrt(-q / 2.0 - r) - c2 / 3.0;
    } else if (p < 0.0) {
        const double m = 2.0 * std::sqrt(-p / 3.0);
        const double phi =
            std::acos(std::clamp(3.0 * q / (p * m), -1.0, 1.0));  // 3q / (2p) sqrt(-3/p)
        const double pi = std::acos(-1.0);
        for (int k = 0; k < 3; ++k)
            roots[count++] = m * std::cos((phi - 2.0 * pi * k) / 3.0) - c2 / 3.0;
    } else {
        roots[count++] = -c2 / 3.0;  // triple root
    }
    double best = std::numeric_limits<double>::quiet_NaN();
    double best_g = 0.0;
    for (int k = 0; k < count; ++k) {
        double x = roots[k];
        for (int i = 0; i < 4; ++i) {
            const double d = df(x);
            if (d == 0.0) break;
            x -= f(x) / d;
        }
        if (!(x > B) || !std::isfinite(x)) continue;
        const double g = ln_fugacity(x, A, B);
        if (std::isnan(best) || g < best_g) {
            best = x;
            best_g = g;
        }
    }
    return best;
}

}  // namespace

double ZGTAB(const State& st, PropertyTables& pt, int c, double P, double T,
             const std::array<double, 7>& gas) {
    const double Pp = std::min(std::max(P, 1.0E4), 1.0E8);
    const double Tp = std::min(std::max(T, 250.0), 700.0);
    if (st.STEUERCOM.IREALGAS == 0 || st.STEUERCOM.NPhase == 3) return st.STEUERZUS.ZCONST;

    if (c >= 1 && c <= NGASTABIDX) {
        const auto& idx = pt.SPECIES.GASTABIDX[std::size_t(c - 1)];
        const int I = idx[ZG_COLS];
        if (I >= 1) {
            const int J = (idx[ZG_LAST] - idx[ZG_FIRST] + 1) / I;
            if (J >= 1) {
                double R = 0.0;
                INTPOL(st, pt, R, KIND_REALGAS, Tp - common::KELVIN_OFFSET, Pp,
                       std::span<const double>(pt.ZGTABFELD.ZGVALUES)
                           .subspan(std::size_t(idx[ZG_FIRST] - 1), std::size_t(I * J)),
                       I, J, c);
                return R;
            }
            // A table without rows cannot be read: report it and use the equation.
            common::console::write_formatted(FMT_NO_ROWS, {c});
            wait_for_line();
        }
    }

    const double M = gas[GAS_MOLMASS];
    const double Pc = gas[GAS_PCRIT];
    const double Tc = gas[GAS_TCRIT];
    const double w = gas[GAS_ACENTRIC];
    const double rhon = gas[GAS_RHONORM];
    const double b = 0.6468326637120001 * Tc / Pc;
    const double a = 31.6088588544144 * Tc * Tc / Pc;
    const double kappa = w <= double(0.49f)
                             ? 0.37464 + 1.54226 * w - 0.26992 * w * w
                             : 0.379642 + 1.48503 * w - 0.164423 * w * w + 0.016666 * w * w * w;
    const double s = 1.0 + kappa * (1.0 - std::sqrt(Tp / Tc));
    const double aT = a * s * s;
    const double V0 = 0.001 * M / rhon * 1.0E5 / Pp * Tp / 273.16;

    const double RT = RGAS * Tp;
    const double z = peng_robinson_root(aT * Pp / (RT * RT), b * Pp / RT);
    if (std::isfinite(z)) return z;
    // No root (critical data missing or not positive): the warning and the
    // ideal start value.
    const double z0 = Pp * V0 / (RGAS * Tp);
    common::console::write_formatted(FMT_NO_CONVERGENCE, {Tp, P, z0});
    return z0;
}

}  // namespace brisol
