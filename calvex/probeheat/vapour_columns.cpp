// WUEKM and FLUTPKT: the rising vapour of the two inner refrigerant columns.
// Mass flows are positive downwards; pressures grow from the head down by
// friction and the vapour's own weight, the same in all three refrigerant
// columns of a layer. Literals are single precision as the routines use them.
#include <algorithm>
#include <cmath>

#include "calvex/jobinput/fluid_properties.h"
#include "calvex/jobinput/refrigerant_properties.h"
#include "calvex/probeheat/probe_grid.h"
#include "calvex/probeheat/refrigerant_side.h"
#include "common/constants.h"

namespace calvex {
using common::GRAVITY;

namespace {

// Works out the rising vapour in the columns IKM2 and IKM1 and the flooding limit at the head.
// WUEKM for IKM2 first divides the free cross-section, writing radii and widths that the call for
// IKM1 then uses, so IKM2 has to come first. Each call then marches from layer 1 to KFILM - 1,
// carrying pressure and mass flow downwards, and fills SAEULE with velocities, pressures and heat
// transfer values. The IKM1 call also sums the inventory MFUELL and has FLUTPKT set QFLUT and
// MFLUT from layer 1. QFLUT and QUEBERH are reset in every call, so the last call decides them.
constexpr double kSqrt2 = 1.4142135623730951;
constexpr double kLaminarBase = 49.37090069055557;  // 3.66^3 + 0.7^3
constexpr double kThird = double(1.0f / 3.0f);
constexpr double kMinWidth = double(0.001f);

// Widening a float literal keeps its rounding: f(0.1f) is 0.10000000149, not 0.1. Writing plain
// double literals instead would shift results in about the eighth digit.
constexpr double f(float v) { return double(v); }

// p is handed on by reference, so callers need a variable of their own; the heat of vaporisation r
// is dropped.
double saturation(State& state, double& p, std::span<const double> STOFFTAB) {
    double r = 0.0;
    return TVAMO(state, p, STOFFTAB, r);
}

}  // namespace

void WUEKM(State& state, int i, std::span<const double> STOFFTAB, std::span<double> R_,
           std::span<double> DR_, std::span<double> RA_, std::span<double> TITER_,
           std::span<int> ZELLTYP_, std::span<double> SAEULE_, std::span<const double> DZ_,
           std::span<const double> ZKO_, std::span<const int> /*ROLLE*/,
           std::span<const double> WINKEL, std::span<double> TALT_) {
    EWSCOM& e = state.ewscom;
    const CellField<double> R{R_, e.ima}, DR{DR_, e.ima}, RA{RA_, e.ima}, TITER{TITER_, e.ima};
    const CellField<const double> DZ{DZ_, e.ima}, ZKO{ZKO_, e.ima}, TALT{TALT_, e.ima};
    const CellField<int> ZELLTYP{ZELLTYP_, e.ima};
    const ColumnState<double> S{SAEULE_, e.kma};
    const int c1 = e.IKM1, c2 = e.IKM2, c3 = e.IKM3;
    const int last = e.KFILM - 1;
    const double pi = e.PI;

    // Split of the free cross-section between IKM1 and IKM2 by their vapour.
    if (i == c2 && last >= 1) {
        for (int k = 1; k <= last; ++k) {
            // The flow entering a layer is the one leaving the layer above; layer 1 takes it from
            // field 18.
            const auto top = [&](int c) { return k == 1 ? S(18, 1, c) : S(14, k - 1, c); };
            const double Ssum = (std::abs(top(c2)) + std::abs(S(14, k, c2)) + std::abs(top(c1)) +
                                 std::abs(S(14, k, c1))) /
                                2.0;
            // Without vapour there is no ratio to split by, so the radii keep their values and
            // only the cell codes change, except for cells coded 0.
            if (Ssum <= 0.0) {
                for (int c : {c2, c1})
                    if (ZELLTYP(c, k) != 0) ZELLTYP(c, k) = -11;
                continue;
            }
            const double q = k == 1 ? std::abs(S(14, 1, c2)) / 2.0
                                    : (std::abs(S(14, k - 1, c2)) + std::abs(S(14, k, c2))) / 2.0;
            const double share = std::min(f(0.95f), q / Ssum);
            double a = 0.0;
            if (c3 > 3) {
                a = RA(c3 - 3, k) + S(2, k, c3 - 3);
                if (e.KREISTYP == 5) a *= kSqrt2;
            }
            // Areas are divided by pi throughout. With both outer radii 0.03, a = 0.01 and share
            // 0.5, r2 is 0.0009 - 0.0008 * 0.5 = 0.0005, so r is 0.0224.
            const double r2 = RA(c2, k) * RA(c2, k) - (RA(c3, k) * RA(c3, k) - a * a) * share;
            double r = 0.0;
            if (r2 <= f(1e-8f)) {
                ZELLTYP(c2, k) = -11;
            } else {
                r = std::sqrt(r2);
            }
            // The inner vapour column keeps at least 1 mm, as the middle one does.
            r = std::max(r, a + kMinWidth);
            RA(c1, k) = r;
            // This limit is applied last, so the middle column takes precedence where the gap is
            // too narrow for 1 mm on both sides.
            if (RA(c2, k) - r > kMinWidth) {
                DR(c2, k) = RA(c2, k) - r;
            } else {
                r = RA(c2, k) - kMinWidth;
                RA(c1, k) = r;
                DR(c2, k) = kMinWidth;
            }
            DR(c1, k) = r - a;
            R(c2, k) = RA(c2, k) - DR(c2, k) / 2.0;
            R(c1, k) = r - (r - a) / 2.0;
        }
    }

    e.QFLUT = 0.0;
    if (i == c1) e.MFUELL = 0.0;
    double mtop = S(18, 1, i);
    double p = S(20, 1, i);
    double Q1 = 0.0, Q2 = 0.0, Q3 = 0.0;
    const int kb = e.kmai[static_cast<std::size_t>(i - 1)];
    const double L = (DZ(1, 1) - DZ(1, kb)) / 2.0 + (ZKO(1, 1) - ZKO(1, kb));

    // Counts liquid in IKM3 and vapour in the other two. R is the middle radius of the ring, so 2
    // pi R DR is its exact area: radii 0.02 and 0.03 give pi * 0.0005.
    const auto inventory = [&](int k) {
        if (i != c1 || e.QIST <= 0.0) return;
        double sum = 0.0;
        for (int c : {c3, c2, c1}) {
            double T = TALT(c, k);
            const double rho = STOFFA(state, 3, T, S(4, k, c), STOFFTAB, c == c3 ? 0 : 1);
            sum += 2.0 * pi * R(c, k) * DR(c, k) * rho;
        }
        e.MFUELL += DZ(i, k) * sum;
    };

    for (int k = 1; k <= last; ++k) {
        // Such a layer still counts in the inventory, but p and mtop pass through it unchanged.
        if (ZELLTYP(i, k) == 0) {
            inventory(k);
            continue;
        }
        const int code = static_cast<int>(S(1, k, i));
        // At least 0.1 K above saturation keeps the property calls on the vapour side.
        double Tv = std::max(saturation(state, p, STOFFTAB) + 0.1, TALT(i, k));
        const double rho = STOFFA(state, 3, Tv, p, STOFFTAB, 1);
        const double eta = STOFFA(state, 7, Tv, p, STOFFTAB, 1);
        const double m = (mtop + S(14, k, i)) / 2.0;

        const double w = std::abs(m) / rho / (2.0 * pi * R(i, k) * DR(i, k));
        S(7, k, i) = w;
        // The hydraulic diameter of a ring is twice its width, and for a full circle, where DR is
        // the radius, it is the diameter.
        const double dh = 2.0 * DR(i, k);
        const double Re = rho * w * dh / eta;
        double zeta = 0.0;
        // Laminar law below Re 2300, Blasius above: 0.064 at Re 1000, 0.0316 at Re 10000. At rest
        // zeta stays 0, which avoids dividing by zero.
        if (Re > 0.0) zeta = Re < 2300.0 ? 64.0 / Re : f(0.3164f) / std::pow(Re, f(0.25f));

        if (i == c1 && e.NFLUT >= 0 && k == 1)
            FLUTPKT(state, i, 1, Tv, p, m, STOFFTAB, RA_, SAEULE_, Q1, Q2, Q3);

        // Pressure rise over half a layer, hence the final division by 2; it is added once to
        // reach the middle and again to reach the lower face.
        const double dp = (w * w / 2.0 * zeta / dh +
                           GRAVITY * cos_degrees(WINKEL[static_cast<std::size_t>(k - 1)])) *
                          rho * DZ(c1, k) / 2.0;
        for (int c : {c3, c2, c1}) S(20, k, c) = p;
        p += dp;
        for (int c : {c3, c2, c1}) S(4, k, c) = p;
        // The last grid layer has no layer below it to read.
        if (k < e.kma) S(19, k, i) = TITER(i, k + 1);
        p += dp;
        for (int c : {c3, c2, c1}) S(23, k, c) = p;

        double pm = p - dp;
        double Tm = std::max(saturation(state, pm, STOFFTAB) + 0.1, TALT(i, k));
        const double cp = STOFFA(state, 5, Tm, pm, STOFFTAB, 1);
        const double lambda = STOFFA(state, 6, Tm, pm, STOFFTAB, 1);
        const double Pr = eta * cp / lambda;

        double alpha = 0.0;
        const bool flowing = w > f(1e-5f);
        if (flowing) {
            const double a = (RA(i, k) - DR(i, k)) / RA(i, k);
            double Nu = 0.0;
            if (Re > 2300.0) {
                Nu = Pr < f(1.5f) ? f(0.0214f) * (std::pow(Re, f(0.8f)) - 100.0) *
                                        std::pow(Pr, f(0.4f))
                                  : f(0.012f) * (std::pow(Re, f(0.87f)) - 280.0) *
                                        std::pow(Pr, f(0.4f));
                // Correction for a ring with inner to outer radius ratio a: the factor is 1 at a =
                // 0 and falls to 0.86 at a = 1.
                if (i > 1)
                    Nu *= (1.0 + f(0.86f) * std::pow(a, f(0.84f)) - f(0.14f) * std::pow(a, f(0.6f))) /
                          (1.0 + a);
            } else {
                const double x = Re * Pr * dh / L;
                double Nu2 = f(1.615f) * std::pow(x, kThird);
                if (i == 1) {
                    const double d = Nu2 - f(0.7f);
                    // The cubes blend the long-pipe limit with the entry effect. For x near 0 the
                    // bracket is 49.371 - 0.343 = 49.028, whose cube root is 3.66.
                    Nu = std::pow(kLaminarBase + d * d * d, kThird);
                } else {
                    Nu2 *= 1.0 + f(0.14f) * std::pow(a, f(0.1f));
                    const double Nu1 =
                        f(3.66f) + (4.0 - f(0.102f) / (a + f(0.02f))) * std::pow(a, f(0.04f));
                    Nu = std::pow(Nu1 * Nu1 * Nu1 + Nu2 * Nu2 * Nu2, kThird);
                }
            }
            alpha = lambda * Nu / (2.0 * DR(i, k));
        }
        // A layer carries either a heat transfer coefficient in field 9 or a conductivity in field
        // 3; the other one is zero.
        if (flowing && code == 2) {
            S(3, k, i) = 0.0;
            S(9, k, i) = i > 1 && DR(i, k) > 0.0 && Re > 0.0 ? alpha : 0.0;
        } else {
            S(3, k, i) = lambda;
            S(9, k, i) = 0.0;
        }
        S(10, k, i) = flowing && i == c2 && ZELLTYP(c3, k) == -11 ? alpha : 0.0;
        if (i == c1 && k <= e.KFILMEND && ZELLTYP(c1, k) == -11 && flowing)
            S(3, k, i) = S(9, k, i) = 0.0;

        // Has to follow the pressure steps, since the densities are taken at field 4 of this
        // layer.
        inventory(k);
        mtop = S(14, k, i);
    }
    if (last >= 1) S(22, last, c2) = S(22, last, i) = TITER(c2, last);

    e.QUEBERH = 0.0;
    if (S(18, 1, c1) < 0.0) {
        double ph = S(20, 1, i);
        const double Ts = saturation(state, ph, STOFFTAB);
        double Th = std::max(Ts + 0.1, (TALT(i, 1) + Ts) / 2.0);
        const double cp = STOFFA(state, 5, Th, ph, STOFFTAB, 1);
        // Flow is positive downwards, so vapour leaving at the head is negative and the minus sign
        // makes the heat positive. With -0.01 kg/s, cp 1000 and 3 K this gives 30 W.
        e.QUEBERH = std::max(0.0, -cp * S(18, 1, i) * (TALT(i, 1) - Ts));
    }
}

void FLUTPKT(State& state, int i, int /*layer*/, double T, double p, double m,
             std::span<const double> STOFFTAB, std::span<const double> RA_,
             std::span<double> SAEULE_, double& Q1, double& Q2, double& Q3) {
    EWSCOM& e = state.ewscom;
    const CellField<const double> RA{RA_, e.ima};
    const ColumnState<double> S{SAEULE_, e.kma};
    const int c3 = e.IKM3;
    const double pi = e.PI;

    const double ri = i < 2 ? 0.0 : RA(i - 1, 1) + S(2, 1, i - 1);
    const double rho_l = STOFFA(state, 3, T, p, STOFFTAB, 0);
    const double rho_v = STOFFA(state, 3, T, p, STOFFTAB, 1);
    const double mf = (m + S(14, 1, i)) / 2.0;
    const double A = pi * (RA(i, 1) * RA(i, 1) - ri * ri);
    const double wv = std::abs(mf) / rho_v / A;
    const double eta_v = STOFFA(state, 7, T, p, STOFFTAB, 1);
    const double eta_l = STOFFA(state, 7, T, p, STOFFTAB, 0);
    // Without vapour or film flow there is nothing to flood; QFLUT then keeps the 0 set by WUEKM.
    if (wv == 0.0 || !(S(6, 1, c3) > 0.0)) return;

    const double sigma = e.SIGMA[static_cast<std::size_t>(std::max(e.IMEDIUM, 0))];
    const double drho = rho_l - rho_v;
    double r = 0.0;
    // TVAMO is called only for the heat of vaporisation r, on a copy of p.
    double pr = p;
    (void)TVAMO(state, pr, STOFFTAB, r);

    if (rho_l > rho_v) {
        const double x = e.IMEDIUM < 0 ? 0.0 : 2.0 * RA(i, 1) * std::sqrt(GRAVITY * drho / sigma);
        // tanh levels off, so C stays below 1.789 for wide pipes; x = 16 gives 1.789 * tanh(1) =
        // 1.36. A negative IMEDIUM makes x and C zero, so Q1 is left as passed in.
        const double C = f(1.789f) * std::tanh(0.5 * std::pow(x, f(0.25f)));
        const double denominator = std::pow(rho_l, -f(0.25f)) + std::pow(rho_v, -f(0.25f));
        const double q = r * A * C * C * std::pow(sigma * GRAVITY * drho, f(0.25f)) /
                         (denominator * denominator);
        if (q > 0.0) Q1 = q;
    }

    const double delta = S(11, 1, c3);
    const double Rel = std::abs(rho_l * S(7, 1, c3) * delta / eta_l);
    if (delta > 0.0) {
        const bool turbulent = Rel > 400.0;
        const double K = turbulent ? f(157.7f) : f(58.2f);
        const double n = turbulent ? 0.5 : f(0.333f);
        // The floor of 8 keeps the bracket positive: 0.093 * 8^1.2 - 1 is about 0.13, while 7
        // would already give -0.04.
        const double w2 =
            eta_v * (14000.0 / K) * std::pow(rho_v / rho_l, f(0.4f)) *
            std::pow(eta_l / eta_v, f(0.6f)) * std::pow(Rel, n) *
            (f(0.093f) * std::pow(std::max(8.0, (RA(c3, 1) - delta) / delta), f(1.2f)) - 1.0) /
            (RA(i, 1) - ri) / rho_v;
        if (w2 > 0.0) Q2 = rho_v * r * A * w2;
    }

    if (rho_l > rho_v) {
        const double Ro = RA(c3, 1);
        const double V = S(6, 1, c3) / (rho_l * 2.0 * pi * Ro);
        const double F = std::pow(GRAVITY * std::pow(drho / sigma, 3), f(0.25f)) * V;
        const double Bo = GRAVITY * drho * (2.0 * Ro) * (2.0 * Ro) / sigma;
        const double K3 = F > 0.0 ? f(0.2576f) * std::pow(Bo, f(0.26f)) / std::pow(F, f(0.22f)) : 0.0;
        const double w3 =
            K3 / std::pow(Bo, f(0.25f)) * std::sqrt(f(19.62f) * drho * Ro / rho_v);
        if (w3 > 0.0) Q3 = rho_v * r * A * w3;
    }

    // The divisor is 3 even if a correlation gave no positive value: 900, 600 and 0 make 500.
    e.QFLUT = (Q1 + Q2 + Q3) / 3.0;
    e.MFLUT = e.QFLUT > f(0.001f) && r > 0.0 ? e.QFLUT / r : 0.0;
}

}  // namespace calvex
