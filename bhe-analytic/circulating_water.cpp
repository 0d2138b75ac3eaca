// Solutions u and k: probes with water circulating at a fixed inlet temperature
// and flow (see circulating_water.h).
//
// The ground's thermal resistance grows with time after the same logarithmic
// law as Chekalyuk's solution. The water's heat transfer depends on the mean
// water temperatures, so each time step is repeated until they settle.
#include "bhe-analytic/circulating_water.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "common/console.h"
#include "common/edit_format.h"

namespace bhe {

namespace {

// One line of the depth-profile file: depth m, injection and outlet temperature °C,
// each value followed by two blanks (quoted, so that the line keeps them).
constexpr std::string_view PROFILE_LINE = "(1P,3(E11.4,'  '))";
constexpr std::string_view PASS_WARNING =
    "(' WARNUNG: Wassertemperaturen nach',I4,' Durchläufen nicht konvergiert, Zeit, Tage =',1P,"
    "E12.5)";

// Cube root as the program takes it.
double cube_root(double x) { return std::exp(std::log(x) / 3); }

}  // namespace

double WUEROHR(double flow, double d_h, double area, double T, double d_out, double d_in,
               double length) {
    const double eta = double(1.792e-3f) - double(3.96e-5f) * T;
    const double v = flow / area;
    const double Re = 1000 * v * d_h / eta;
    const double Pr = eta * 4220 / double(0.58f);
    const bool annulus = d_in > 0;
    const double rho = annulus ? d_in / d_out : 0.0;
    double Nu;
    if (Re > 2300) {
        if (Pr < 1.5)
            Nu = double(0.0214f) * (std::pow(Re, double(0.8f)) - 100) * std::pow(Pr, double(0.4f));
        else
            Nu = double(0.012f) * (std::pow(Re, double(0.87f)) - 280) * std::pow(Pr, double(0.4f));
        Nu *= 1 + std::pow(d_h / length, double(0.667f));
        if (annulus)
            Nu *= (1 + double(0.86f) * std::pow(rho, double(0.84f)) -
                   double(0.14f) * std::pow(rho, double(0.6f))) /
                  (1 + rho);
    } else if (Re == 0) {
        Nu = 0;
    } else {
        double g = double(1.615f) * cube_root(Re * Pr * d_h / length);
        if (!annulus) {
            const double gm = g - double(0.7f);
            Nu = cube_root(gm * gm * gm + 49.37090069055557);
        } else {
            g *= 1 + double(0.14f) * std::pow(rho, double(0.1f));
            const double h = (4 - double(0.102f) / (rho + double(0.02f))) * std::pow(rho, double(0.04f)) +
                             double(3.66f);
            Nu = cube_root(g * g * g + h * h * h);
        }
    }
    return v > 1e-5 ? Nu * double(0.58f) / d_h : 0.0;
}

double ProbeSolution::T_inj(double z) const {
    const double M = u_tube ? z + (H / (2 * w) - z) * f_x - (1 - z * D / (2 * H)) * f_z : 0.0;
    return A1 * c1_bottom * std::exp(lambda1 * (z + L)) + A2 * c2 * std::exp(lambda2 * z) + T0 -
           GRAD * (z - M);
}

double ProbeSolution::T_aus(double z) const {
    return c1_bottom * std::exp(lambda1 * (z + L)) + c2 * std::exp(lambda2 * z) + T0 -
           GRAD * (z - kappa * H / w);
}

double ProbeSolution::outlet() const { return T0 + kappa * H * GRAD / w + c1() + c2; }

double ProbeSolution::bottom() const {
    double M_L = 0;
    if (u_tube) M_L = 1 - f_x * (1 + H / (2 * w * L)) + (f_z / L) * (1 + D * L / (2 * H));
    return T0 + GRAD * L * (1 - M_L) + A1 * c1_bottom + A2 * c2 * std::exp(-lambda2 * L);
}

ProbeSolution probe_pass(const ANAPARAM& p, const GroundQuantities& g, double t, double T_i_mean,
                         double T_o_mean) {
    ProbeSolution s;
    s.u_tube = p.CHOICE == 'u';
    s.T0 = p.T0;
    s.GRAD = p.GRAD;
    s.L = p.LPROBE;
    const double L = p.LPROBE;
    const double H = p.RHOF * p.VFLOW * p.CF;
    s.H = H;
    // P1 = K1 e^(-lambda1 L) and P2 = K2 e^(-lambda2 L) of the closed form.
    double K1, K2, G1, B0;
    if (s.u_tube) {
        // The dialog stores the one U pipe in both pipe slots.
        const double r_o = p.RO2, r_i = p.RO2 - p.WALL2;
        const double alpha = WUEROHR(p.VFLOW, 2 * r_i, PI_QUARTER_S * (2 * r_i) * (2 * r_i), T_i_mean,
                                     0.0, 0.0, L);
        const double film = alpha > 0 ? 1 / (2 * PI_S * r_i * alpha) : 0.0;
        double R_a = std::log(r_o / r_i) / (2 * SHANK_PI_S * p.LAMP2) + film;
        if (p.RB > 2 * r_o)
            R_a += std::log(p.RB / std::max(g.r_w, (2 * r_o + p.RB) / 2)) / (2 * SHANK_PI_S * p.LAMCEM);
        s.w = 1 / R_a;
        const double R_b = std::log(p.RB / std::max(g.r_w, 2 * r_o)) / (2 * PI_S * p.LAMCEM) +
                           std::log(r_o / r_i) / (2 * PI_S * p.LAMP2) + film;
        const double R_g = std::log(1 + std::sqrt(PI_S * g.a * t / (p.RB * p.RB))) / (TWO_PI_S * p.LAMBDA);
        s.D = 1 / (R_b + R_g);
        const double w = s.w, D = s.D;
        const double root = std::sqrt(w * D);
        s.lambda1 = -root / H;
        s.lambda2 = root / H;
        const double q = w - D / 4;
        s.f_x = (w + D / 4) / q;
        s.f_z = H / q;
        s.A1 = (w + D / 4 - root) / q;
        s.A2 = (w + D / 4 + root) / q;
        s.kappa = 0.5;
        K1 = (L / H) * (D / 2 - root);
        K2 = (L / H) * (D / 2 + root);
        G1 = L * p.GRAD * (1 - D / (4 * w));
        B0 = p.TB - p.T0 + p.GRAD * (s.f_z - s.f_x * H / (2 * w));
    } else {
        // Coaxial: the annulus takes RB - DCEM as the outer pipe's outer radius;
        // RO1 enters only the outer pipe's wall resistance.
        const double r_2o = p.RO2, r_2i = p.RO2 - p.WALL2;
        const double r_1i = p.RB - p.DCEM - p.WALL1;
        const double A_a = PI_S * (r_1i * r_1i - r_2o * r_2o);
        const double d_h = 4 * A_a / (TWO_PI_S * (r_1i + r_2o));
        const double alpha_a = WUEROHR(p.VFLOW, d_h, A_a, T_o_mean, r_1i, r_2o > 0 ? r_2o : 0.0, L);
        const double alpha_p = WUEROHR(p.VFLOW, 2 * r_2i, PI_QUARTER_S * (2 * r_2i) * (2 * r_2i),
                                       T_i_mean, 0.0, 0.0, L);
        double R_12 = std::log(r_2o / r_2i) / (TWO_PI_S * p.LAMP2);
        if (alpha_a > 0) R_12 += 1 / (2 * PI_S * r_2o * alpha_a);
        if (alpha_p > 0) R_12 += 1 / (2 * PI_S * r_2i * alpha_p);
        s.w = 1 / R_12;
        double R_1 = std::log(p.RO1 / (p.RO1 - p.WALL1)) / (TWO_PI_S * p.LAMP1);
        if (alpha_a > 0) R_1 += 1 / (2 * PI_S * r_1i * alpha_a);
        const double R_g = std::log(1 + std::sqrt(PI_S * g.a * t / (g.r_w * g.r_w))) / (TWO_PI_S * p.LAMBDA);
        s.D = 1 / (R_1 + R_g);
        const double w = s.w, D = s.D;
        const double gg = D / (2 * H);
        const double root = std::sqrt(gg * gg + w * D / (H * H));
        s.lambda1 = gg - root;
        s.lambda2 = gg + root;
        s.A1 = 1 + (H / w) * s.lambda1;
        s.A2 = 1 + (H / w) * s.lambda2;
        s.kappa = 1;
        K1 = s.lambda1;
        K2 = s.lambda2;
        G1 = p.GRAD;
        B0 = p.TB - p.T0;
    }
    // c1 = (B0 - A2 G1/P2) / (A1 - A2 P1/P2), c0 = A1 c1, c2 = (B0 - c0)/A2, with c1
    // held as c1 e^(-lambda1 L): the same constants, without the overflow of
    // e^(-lambda1 L) and the underflow of e^(-lambda2 L) at small flows.
    const double E2 = std::exp(-s.lambda2 * L);
    s.c1_bottom = (B0 * K2 * E2 - s.A2 * G1) /
                  (s.A1 * K2 * std::exp(-(s.lambda2 - s.lambda1) * L) - s.A2 * K1);
    s.c2 = (B0 - s.A1 * s.c1()) / s.A2;
    return s;
}

void circulating_water_solution(const ANAPARAM& p, const GroundQuantities& g,
                                common::UnitTable& units, std::span<const double> TIME,
                                const ResultTable& RESULT) {
    if (p.NT >= 1 && TIME[0] <= 0) {
        RESULT(1, 2) = 0;
        RESULT(1, 3) = p.TMITTEL;
    }
    const double L = p.LPROBE;
    double T_i = (p.TB + p.TMITTEL) / 2;  // mean of the injection channel
    double T_o = T_i;                     // mean of the outlet channel
    std::string header;
    for (int i = 2; i <= p.NT; ++i) {
        const double t = TIME[i - 1];
        for (int pass = 1;; ++pass) {
            const ProbeSolution s = probe_pass(p, g, t, T_i, T_o);
            const double T_out = s.outlet();
            RESULT(i, 3) = T_out;
            RESULT(i, 4) = s.bottom();
            RESULT(i, 2) = (T_out - p.TB) * s.H / 1000;
            if (p.UNITTEMP >= 1) {
                // A profile that could not be written stops the run here, as
                // every writer reports it, before the file is read back.
                units.flush(p.UNITTEMP);
                units.rewind(p.UNITTEMP);
                units.read_record(p.UNITTEMP, header);
            }
            double sum_inj = 0, sum_aus = 0;
            int n = 0;
            for (int k = 0; k < 10000; ++k) {
                const double z = -k * (L / 100);
                if (!(z >= -1.00001 * L)) break;
                const double T_inj = s.T_inj(z), T_aus = s.T_aus(z);
                if (p.UNITTEMP >= 1) units.write(p.UNITTEMP, PROFILE_LINE, {z, T_inj, T_aus});
                sum_inj += T_inj;
                sum_aus += T_aus;
                ++n;
            }
            const double T_i_new = n > 0 ? (sum_inj + p.TB) / (n + 1) : 0.0;
            const double T_o_new = n > 0 ? (sum_aus + T_out) / (n + 1) : 0.0;
            const bool again = std::abs(T_o_new - T_o) > std::abs(T_o) / 1000 ||
                               std::abs(T_i_new - T_i) > std::abs(T_i) / 1000;
            T_i = T_i_new;
            T_o = T_o_new;
            if (!again) break;
            if (pass == MAX_PROBE_PASSES) {
                common::console::write_line(
                    common::format_line(PASS_WARNING, {MAX_PROBE_PASSES, t / SECONDS_PER_DAY}));
                break;
            }
        }
    }
}

}  // namespace bhe
