// The solutions t, q and l and their special functions (see analytic_solutions.h).
#include "bhe-analytic/analytic_solutions.h"

#include <algorithm>
#include <cmath>

#include "bhe-analytic/circulating_water.h"

namespace bhe {

// Both heat capacities weight fluid and rock by porosity, so RHOF and CF count even for solutions
// without circulating water. With PORG = 0, the fluid term drops out and C_g is RHOG * CG, for
// example 2600 * 850 = 2.21e6.
GroundQuantities ground_quantities(const ANAPARAM& p) {
    GroundQuantities g;
    g.C_g = p.PORG * p.RHOF * p.CF + (1 - p.PORG) * p.RHOG * p.CG;
    g.a = p.LAMBDA / g.C_g;
    g.C_L = (1 - p.PORL) * p.RHOL * p.CL + p.PORL * p.RHOF * p.CF;
    // Without cement the borehole radius stands unchanged. With it, the radius shrinks or grows by
    // the ratio of the two conductivities. With RB = 0.08, DCEM = 0.03 and both conductivities
    // 2.1, the exponent is -1 and r_w = 0.08 / 1.6 = 0.05, the inner radius of the ring.
    if (p.DCEM <= 0 || p.LAMCEM <= 0)
        g.r_w = p.RB;
    else
        g.r_w = p.RB * std::pow(p.RB / (p.RB - p.DCEM), -p.LAMBDA / p.LAMCEM);
    return g;
}

// x must be positive, because the small branch takes log(x) and the large one divides by x. Up to
// 1 a logarithm plus a polynomial is used, above 1 a ratio of two polynomials times exp(-x) / x.
double EXPINT1(double x) {
    if (x <= 1) {
        constexpr double a0 = -0.57721566, a1 = 0.99999193, a2 = -0.24991055, a3 = 0.05519968,
                         a4 = -0.00976004, a5 = 0.00107857;
        return -std::log(x) + a0 + x * (a1 + x * (a2 + x * (a3 + x * (a4 + x * a5))));
    }
    const double e = std::abs(x) >= 200 ? 0.0 : std::exp(-x);
    const double num = (((x + 8.5733287401) * x + 18.0590169730) * x + 8.6347608925) * x + 0.2677737343;
    const double den = (((x + 9.5733223454) * x + 25.6329561486) * x + 21.0996530827) * x + 3.9584969228;
    return e / x * num / den;
}

double EXPERFC(double x, double y) {
    if (std::abs(y) > 100 && x <= 0) return 0;
    // The two exponents are joined before exp is taken, since exp(y) alone could overflow while
    // erfc(x) alone vanishes.
    const double c = y - x * x;
    if (std::abs(c) > 100 && x >= 0) return 0;
    double d = 0;
    if (c >= -100) {
        const double s = std::abs(x);
        double f;
        if (s <= 3) {
            const double tau = 1 / (1 + 0.3275911 * s);
            f = tau * (0.254829592 +
                       tau * (-0.284496736 + tau * (1.421413741 + tau * (-1.453152027 + tau * 1.061405429))));
        } else {
            // Continued fraction of erfc, cut off with the denominator s + 1 + 2.5/s.
            f = 0.564189612865448 / (s + 0.5 / (s + 1 / (s + 1.5 / (s + 2 / (s + 1 + 2.5 / s)))));
        }
        d = std::exp(c) * f;
    }
    // Only |x| was approximated, so a negative x uses erfc(-s) = 2 - erfc(s). EXPERFC(0, 0) gives
    // d = 1, as tau is 1 and the coefficients add up to about 1.
    return x < 0 ? 2 * std::exp(y) - d : d;
}

namespace {

// Heat flow of a borehole at fixed wall temperature after Chekalyuk, kW.
void chekalyuk(const ANAPARAM& p, const GroundQuantities& g, const ResultTable& RESULT) {
    for (int j = 1; j <= p.NT; ++j) {
        // Column 1 must already hold the times in days; DAY_PI_S carries the factor 86400 that
        // turns them into seconds. At time 0 the logarithm would be 0 and the quotient infinite,
        // hence the separate branch.
        const double t_d = RESULT(j, 1);
        if (t_d <= 0) {
            RESULT(j, 2) = 0;
            continue;
        }
        RESULT(j, 2) = TWO_PI_S * p.LAMBDA * (p.TMITTEL - p.TB) * p.LPROBE /
                       std::log(1 + std::sqrt(DAY_PI_S * g.a * t_d / (g.r_w * g.r_w))) / 1000;
    }
}

// Temperature around a line source of constant power; a positive power extracts heat.
void line_source(const ANAPARAM& p, const GroundQuantities& g, std::span<const double> RADII,
                 const ResultTable& RESULT) {
    const double H_q = p.POWER / (FOUR_PI_S * p.LAMBDA * p.LPROBE);
    for (int k = 1; k <= p.NR; ++k) {
        const double r = RADII[k - 1];
        // A radius within 0.01 % of RB means the borehole wall, where the cement counts, so r_w
        // replaces it.
        const double r2 = std::abs(r - p.RB) < 1e-4 * p.RB ? g.r_w * g.r_w : r * r;
        for (int j = 1; j <= p.NT; ++j) {
            const double t_d = RESULT(j, 1);
            if (t_d <= 0) {
                RESULT(j, 1 + k) = p.TMITTEL;
                continue;
            }
            const double u = r2 / (4 * SECONDS_PER_DAY * g.a * t_d);
            RESULT(j, 1 + k) = p.TMITTEL - H_q * EXPINT1(u);
        }
    }
}

// Temperatures of a layer into which water is injected, with conduction into
// the rock above and below (Lauwerier), at the grid times and the save times.
void lauwerier(ANAPARAM& p, const GroundQuantities& g, std::span<const double> TIME,
               std::span<const double> RADII, std::span<const double> DEPTHS,
               const ResultTable& RESULT, const FieldTable& FIELD2D) {
    p.POWER = std::abs(p.POWER);
    const double P = p.POWER;
    const double dT = p.TB - p.TMITTEL;
    const double E = std::abs(P / (p.LAMBDA * p.MLAYER * dT));
    const double J = E / (p.MLAYER * p.MLAYER);
    const double K = PI_S * g.C_L / g.C_g;
    const double beta = g.a * E;
    if (p.NZ >= 1 && p.NR >= 1) std::fill(FIELD2D.data.begin(), FIELD2D.data.end(), 0.0);
    for (int i = 1; i <= p.NT; ++i) {
        double t = TIME[i - 1];
        const double t_prev = i > 1 ? TIME[i - 2] : 0.0;
        // At most one save time is taken per step. It replaces the step's time, and negating it
        // keeps later steps from matching it again. With daily steps and a save time of 182.5, the
        // step from 182 to 183 is computed at 182.5 days, and its result row shows that time too.
        int save = 0;
        for (int j = 1; j <= p.NSAVE; ++j) {
            const double s = SECONDS_PER_DAY * p.SAVETIME[j - 1];
            if (s > 0 && s > t_prev && s <= t) {
                save = j;
                p.SAVETIME[j - 1] = -p.SAVETIME[j - 1];
                t = s;
                break;
            }
        }
        for (int k = 1; k <= p.NR; ++k) {
            const double r = RADII[k - 1];
            const double theta = std::max(0.0, beta * t - K * r * r);
            const double rho = r / p.MLAYER;
            const double T_start = r <= p.RB ? p.TB : p.TMITTEL;
            for (int l = 1; l <= p.NZ; ++l) {
                const double z = DEPTHS[l - 1];
                double T;
                if (t <= 0) {
                    T = T_start;
                } else if (theta > 0) {
                    const double root = std::sqrt(J * theta);
                    // Inside the layer x depends on the radius alone; outside, the distance from
                    // the layer's edge is added. At |z| = MLAYER / 2 both forms give the same x,
                    // so the temperature has no jump there.
                    const double x = std::abs(z) <= p.MLAYER / 2
                                         ? PI_S * rho * rho / root
                                         : ((std::abs(z) - p.MLAYER / 2) * E / p.MLAYER +
                                            TWO_PI_S * rho * rho) /
                                               (2 * root);
                    T = p.TMITTEL + dT * EXPERFC(x, 0);
                } else {
                    T = p.TMITTEL;  // the front has not reached r yet
                }
                // Each depth that passes overwrites the row, so the last one in the grid remains.
                // With MLAYER = 1 and depths 0, 1, 2, only depth 0 passes.
                if (z <= p.MLAYER / 2) {
                    RESULT(i, 1) = t / SECONDS_PER_DAY;
                    RESULT(i, 1 + k) = T;
                }
                if (save > 0) FIELD2D(save, k, l) = T;
            }
        }
    }
}

}  // namespace

void ANALOES(ANAPARAM& p, common::UnitTable& units, std::span<const double> TIME,
             std::span<const double> RADII, std::span<const double> DEPTHS,
             std::span<double> RESULT, std::span<double> FIELD2D) {
    // The derived quantities are computed before the dispatch because each solution needs them.
    // The default branch serves both u and k.
    const GroundQuantities g = ground_quantities(p);
    const ResultTable result{RESULT, p.NT};
    switch (p.CHOICE) {
        case 't': chekalyuk(p, g, result); break;
        case 'q': line_source(p, g, RADII, result); break;
        case 'l': lauwerier(p, g, TIME, RADII, DEPTHS, result, FieldTable{FIELD2D, p.NR}); break;
        default: circulating_water_solution(p, g, units, TIME, result); break;
    }
}

}  // namespace bhe
