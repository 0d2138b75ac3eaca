// The real-gas factor: table interpolation or the Peng-Robinson equation,
// solved by a relaxed fixed-point iteration on the molar volume.
#include "brisol/properties/real_gas.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "brisol/properties/property_access.h"
#include "brisol/properties/thermo_tables.h"
#include "common/console.h"

namespace brisol {

namespace {

constexpr std::string_view FMT_NO_ROWS =
    "(1X,'ERROR in ZGTAB: component ',I3,' no data existing !')";
constexpr std::string_view FMT_NO_CONVERGENCE =
    "('WARNING: No convergence in Peng-Robinson, t,p,z=',3(1P,E10.3,1X))";

constexpr double RGAS = 8.314472;  // J/(mol K)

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
                INTPOL(st, pt, R, KIND_REALGAS, Tp - 273.16, Pp,
                       std::span<const double>(pt.ZGTABFELD.ZGVALUES)
                           .subspan(std::size_t(idx[ZG_FIRST] - 1), std::size_t(I * J)),
                       I, J, c);
                return R;
            }
            // A table without rows cannot be read: report it and use the equation.
            common::console::write_formatted(FMT_NO_ROWS, {c});
            props::wait_for_line();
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
    auto G = [&](double V) { return RGAS * Tp / (V - b) - aT / (V * V + 2.0 * b * V - b * b); };
    const double V0 = 0.001 * M / rhon * 1.0E5 / Pp * Tp / 273.16;

    double t = 0.4;
    for (int attempt = 0; attempt < 100; ++attempt) {
        double V = V0;
        double previous = Pp;
        for (int i = 1; i <= 1000; ++i) {
            const double g_now = G(V);
            const double g = 1.0 / g_now;
            double Vi = V;
            const bool crossed = (g_now > Pp && previous <= Pp) || (g_now < Pp && previous > Pp);
            if (crossed && g != pt.ZGINVP)
                Vi = pt.ZGVOLUME + (V - pt.ZGVOLUME) / (g - pt.ZGINVP) * (1.0 / Pp - pt.ZGINVP);
            const double next = g_now <= Pp ? V / ((Pp / g_now - 1.0) * t + 1.0)
                                            : V * ((g_now / Pp - 1.0) * t + 1.0);
            if (i > 1 && std::abs(Pp - g_now) < 1.0E-6 * Pp) return Pp * Vi / (RGAS * Tp);
            pt.ZGVOLUME = Vi;
            pt.ZGINVP = g;
            previous = g_now;
            V = next;
        }
        t *= 0.95;
    }
    const double z0 = Pp * V0 / (RGAS * Tp);
    common::console::write_formatted(FMT_NO_CONVERGENCE, {Tp, P, z0});
    return z0;
}

}  // namespace brisol
