// Fluid heat transfer of the ring-pipe probe. The properties are taken at the
// start-of-step temperatures, so within a step only the circulation rate and
// the inflow temperature change the results.
#include "calvex/ringpipe/ring_pipe_fluid.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>

#include "calvex/jobinput/fluid_properties.h"
#include "calvex/jobinput/job_error_file.h"
#include "common/constants.h"
#include "common/one_based.h"

namespace calvex::ringpipe {
using common::at;

namespace {

// Computes flow, pressure and heat transfer layer by layer in the two fluid columns and stores
// them in their records. WUEFLUIDR walks the return column from the top down, hands pressure and
// rate over at the bottom and walks the injection column up again, in both cases against the flow.
// In each active layer the liquid properties give velocity and Reynolds number, and from these
// follow the friction for the pressure and the Nusselt number for the heat transfer. Rate and
// pressure at the top of the return column must be set before the call.
constexpr std::string_view kStoffeRange = " FEHLER in STOFFE, T < -200 oder unendlich  !";

struct Props {
    double rho, mu, cp, lambda;
};

// The four liquid properties at T; a temperature outside the table's sane
// range is reported once and used clamped.
Props properties(State& state, double T, std::span<const double> liq) {
    if (T < -200.0 || T > 1e10) {
        write_console_and_error_file(state.units, kStoffeRange);
        note_liquid_range(state, T);
        T = std::clamp(T, -200.0, 1e10);
    }
    // The property codes run 2, 5, 3, 4 because the braces fill Props by position: rho, mu, cp,
    // lambda.
    return {STOFFE(state, 2, T, liq), STOFFE(state, 5, T, liq), STOFFE(state, 3, T, liq),
            STOFFE(state, 4, T, liq)};
}

}  // namespace

// The two laws do not meet: at Re = 2300 the factor jumps from about 0.028 to 0.046. The first
// test keeps standing fluid from dividing by zero.
double friction_factor(double Re) {
    if (Re <= 0.0) return 0.0;
    if (Re < 2300.0) return 64.0 / Re;
    return double(0.3164f) / std::pow(Re, 0.25);
}

double nusselt_number(double Re, double Pr, double D, double L) {
    if (Re <= 0.0) return 0.0;
    double turbulent = 0.0;
    if (Re >= 2000.0) {
        const double entry = 1.0 + std::pow(D / L, double(0.667f));
        turbulent = Pr >= 1.5 ? double(0.012f) * (std::pow(Re, double(0.87f)) - 280.0) *
                                    std::pow(Pr, double(0.4f)) * entry
                              : double(0.0214f) * (std::pow(Re, double(0.8f)) - 100.0) *
                                    std::pow(Pr, double(0.4f)) * entry;
    }
    double laminar = 0.0;
    if (Re <= 2600.0) {
        // For a very long tube the cube root vanishes, g becomes -0.7 and the result tends to the
        // cube root of 49.03, about 3.66.
        const double g = double(1.615f) * std::cbrt(Re * Pr * D / L) - double(0.7f);
        laminar = std::cbrt(49.37090069055557 + g * g * g);
    }
    if (Re <= 2000.0) return laminar;
    // The weight runs from 0 at Re = 2000 to 1 at 2600, so the result has no jump; Re = 2300 takes
    // half of each. That is why both values are computed in this range.
    if (Re <= 2600.0) {
        const double w = (Re - 2000.0) / 600.0;
        return laminar * (1.0 - w) + turbulent * w;
    }
    return turbulent;
}

void WUEFLUIDR(State& state, RingPipeArrays& a) {
    const EWSCOMR& r = state.ewscomr;
    const GridIndex g(r);
    FlrecView f = a.flrec(r.kma);
    const std::span<const double> liq = a.STOFFR;
    const double PI = r.PI;
    const auto fluid_cell = [&](int c, int l) {
        return c == 1 ? g.ring(1, 1, l) : g.ring(r.njrohr, c, l);
    };
    const auto share = [&](int c) { return c == 1 ? 1.0 : 1.0 / r.NROHR; };
    const auto bottom = [&](int c) { return r.kmai[at(c)]; };
    const int M = r.IKOLM, P = r.IKOLP;

    if (f(1, 1, M) == -3.0) f(19, 1, P) = a.TAUSALT[fluid_cell(M, 1)];

    // Velocity, Reynolds number and friction factor of layer l of column c.
    struct Flow {
        double D, v, Re, fr;
    };
    const auto flow = [&](int c, int l, double mp, const Props& p) {
        Flow w{};
        double Af;
        if (c == 1) {
            // Ring 1 starts at the axis, so DRAD is the pipe's inner radius and RMITTE half of it:
            // the area below is pi times the radius squared.
            w.D = 2.0 * a.DRAD[g.cell(1, l)];
            Af = 2.0 * PI * a.RMITTE[g.cell(1, l)] * a.DRAD[g.cell(1, l)];
        } else {
            w.D = f(7, l, c) - 2.0 * f(2, l, c);
            Af = PI * w.D * w.D / 4.0;
        }
        w.v = mp / p.rho / Af;
        w.Re = p.rho * w.D * w.v / p.mu;
        w.fr = friction_factor(w.Re);
        return w;
    };
    // The tube length of column c; a single layer takes its fluid column.
    const auto tube_length = [&](int c) {
        const int kb = bottom(c);
        double L = (a.ZMITTE[g.depth(1, 1)] - a.ZMITTE[g.depth(1, kb)]) +
                   0.5 * (a.DZ[g.cell(1, 1)] - a.DZ[g.cell(1, kb)]);
        // With one layer both differences vanish; the sum of the layers then keeps D / L finite in
        // nusselt_number.
        if (L <= 0.0) {
            L = 0.0;
            for (int k = 1; k <= kb; ++k) L += a.DZ[g.cell(1, k)];
        }
        return L;
    };
    const auto heat_transfer = [&](int c, int l, const Flow& w, const Props& p) {
        const double Pr = p.mu * p.cp / p.lambda;
        const double Nu = nusselt_number(w.Re, Pr, w.D, tube_length(c));
        f(9, l, c) = 0.0;
        // A layer has either a transfer coefficient (value 10) or, when the fluid stands, its
        // plain conductivity (value 3); the other is set to 0.
        if (w.v > 1e-5) {
            f(10, l, c) = p.lambda * Nu / w.D;
            f(3, l, c) = 0.0;
        } else {
            f(10, l, c) = 0.0;
            f(3, l, c) = p.lambda;
        }
    };
    const auto head = [&](int l) { return std::cos(a.WINKEL[at(l)] * std::numbers::pi / 180.0); };

    double m = f(18, 1, M);
    double mp = std::abs(m) * share(M);
    double p = f(20, 1, M);
    for (int l = 1; l <= bottom(M); ++l) {
        const std::size_t cell = fluid_cell(M, l);
        if (a.IFAUS[cell] == 0) continue;
        const double T = a.TAUSALT[cell];
        f(5, l, M) = f(19, l, M) = f(22, l, M) = T;
        const Props q = properties(state, T, liq);
        f(6, l, M) = m;
        const Flow w = flow(M, l, mp, q);
        const double dz = a.DZ[g.cell(M, l)];
        // The pressure change over half a layer: p + dp is the value at the centre, p + 2 dp at
        // the lower edge. Standing water in a vertical layer of 10 m adds about 49 kPa to the
        // centre and 98 kPa to the edge. Friction adds too, as the walk runs against the flow.
        const double dp =
            (dz * common::HALF_GRAVITY * head(l) + 0.5 * w.v * w.v * dz * 0.5 * w.fr / w.D) * q.rho;
        f(4, l, M) = p + dp;
        p += 2.0 * dp;
        f(23, l, M) = p;
        f(21, l, M) = m;
        f(22, l, M) = T;
        if (l < bottom(M)) {
            f(20, l + 1, M) = p;
            f(18, l + 1, M) = m;
            f(19, l + 1, M) = T;
        }
        heat_transfer(M, l, w, q);
    }

    // The U-turn. The rate is read back at bottom(P), so both columns must end in the same layer,
    // as defaults() arranges. The temperature must follow the loop above, which has just written
    // the cell's own value there.
    f(23, bottom(M), P) = p;
    f(21, bottom(M), P) = -m;
    f(22, bottom(M), M) = a.TAUSIT[fluid_cell(P, bottom(P))];

    m = f(21, bottom(P), P);
    mp = std::abs(m) * share(P);
    for (int l = bottom(P); l >= 1; --l) {
        const std::size_t cell = fluid_cell(P, l);
        const double T = a.TAUSALT[cell];
        f(5, l, P) = f(22, l, P) = T;
        // The top layer is spared because its value 19 is the inflow temperature.
        if (l > 1) f(19, l, P) = T;
        if (a.IFAUS[cell] == 0) continue;
        const Props q = properties(state, T, liq);
        f(6, l, P) = m;
        const Flow w = flow(P, l, mp, q);
        const double dz = a.DZ[g.cell(P, l)];
        // Going up, the weight of the fluid is taken off while friction still adds.
        const double dp =
            (0.5 * w.v * w.v * dz * 0.5 * w.fr / w.D - dz * common::HALF_GRAVITY * head(l)) * q.rho;
        f(4, l, P) = p + dp;
        p += 2.0 * dp;
        f(20, l, P) = p;
        f(18, l, P) = m;
        if (l > 1) {
            f(23, l - 1, P) = p;
            f(21, l - 1, P) = m;
            f(22, l - 1, P) = T;
        }
        heat_transfer(P, l, w, q);
    }
}

}  // namespace calvex::ringpipe
