// WUEFLUID: the water columns of a probe. The column IAUS (liquid rising) is
// marched from the head pressure down, the column IEIN (liquid flowing down)
// from the bottom up, so that friction raises the pressure along the march;
// each cell gets its velocity, centre and face pressures and the heat
// transfer coefficients to its walls.
#include "calvex/probeheat/liquid_heat_transfer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "calvex/jobinput/fluid_properties.h"
#include "calvex/probeheat/probe_fluid.h"
#include "calvex/probeheat/probe_grid.h"
#include "common/constants.h"

namespace calvex {
using common::HALF_GRAVITY;

namespace {

constexpr double kLaminarPipeCube = 49.37090069055557;  // 3.66^3 + 0.7^3
constexpr double kStanding = 1e-5;                      // m/s: below it the liquid stands

}  // namespace

double liquid_friction_factor(double Re) {
    if (Re >= 2300.0) return 0.3164 / std::pow(Re, 0.25);
    if (Re > 0.0) return 64.0 / Re;
    return 0.0;
}

double liquid_nusselt(double Re, double Pr, double d_over_L, bool annulus, double a) {
    if (Re <= 0.0) return 0.0;
    double Nu_t = 0.0;
    if (Re >= 2000.0) {
        if (Pr >= 1.5) {
            Nu_t =
                double(0.012f) * (std::pow(Re, double(0.87f)) - 280.0) * std::pow(Pr, double(0.4f));
        } else {
            Nu_t =
                double(0.0214f) * (std::pow(Re, double(0.8f)) - 100.0) * std::pow(Pr, double(0.4f));
        }
        Nu_t *= 1.0 + std::pow(d_over_L, double(0.667f));
        if (annulus) Nu_t *= (0.86 * std::pow(a, 0.84) + 1.0 - 0.14 * std::pow(a, 0.6)) / (1.0 + a);
    }
    double Nu_l = 0.0;
    if (Re <= 2600.0) {
        double X = 1.615 * std::cbrt(Re * Pr * d_over_L);
        if (annulus) {
            X *= 1.0 + 0.14 * std::pow(a, 0.1);
            const double N1 = 3.66 + (4.0 - 0.102 / (a + 0.02)) * std::pow(a, 0.04);
            Nu_l = std::cbrt(N1 * N1 * N1 + X * X * X);
        } else {
            Nu_l = std::cbrt(kLaminarPipeCube + (X - 0.7) * (X - 0.7) * (X - 0.7));
        }
    }
    if (Re <= 2000.0) return Nu_l;
    if (Re <= 2600.0) {
        const double s = (Re - 2000.0) / 600.0;
        return Nu_l * (1.0 - s) + Nu_t * s;
    }
    return Nu_t;
}

void WUEFLUID(State& state, int i, std::span<const double> FLUESSTAB, std::span<const double> R_,
              std::span<const double> DR_, std::span<const double> TITER_,
              std::span<const int> ZELLTYP_, std::span<const double> DZ_,
              std::span<const double> RA_, std::span<double> SAEULE_, std::span<const double> TALT_,
              std::span<const double> ZKO_, std::span<const double> WINKEL) {
    EWSCOM& e = state.ewscom;
    const int ima = e.ima;
    const CellField<const double> R{R_, ima}, DR{DR_, ima}, TITER{TITER_, ima}, DZ{DZ_, ima},
        RA{RA_, ima}, ZKO{ZKO_, ima};
    const CellField<const int> ZELLTYP{ZELLTYP_, ima};
    const CellField<const double> TALT_field{TALT_, ima};
    const ColumnState<double> S{SAEULE_, e.kma};
    const auto kmai = [&](int c) { return e.kmai[static_cast<std::size_t>(c - 1)]; };

    // Share of the flow and the pipe/annulus form of the column.
    const int type = std::abs(e.KREISTYP);
    const double w = e.KREISTYP == -25 ? 0.5 : 1.0;
    int h = i;
    if (type == 2 || type == 6) {
        h = std::min(e.IAUS, e.IEIN);
    } else if (type >= 7 && type != 25) {
        h = std::max(e.IAUS, e.IEIN);
    }
    const bool annulus = i > 1 && i != h;

    // Turning point at the probe bottom and the head of the circuit. The
    // bottom cell of IAUS takes the liquid turning from the bottom of IEIN:
    // its properties and face temperatures are those of that liquid. The old
    // temperature of the cell itself stays, as the storage term of the
    // ground field needs it.
    int turn_layer = 0;
    double turn_T = 0.0;
    const auto TALT = [&](int c, int k) {
        return c == e.IAUS && k == turn_layer ? turn_T : TALT_field(c, k);
    };
    if (e.IAUS >= 1 && e.IEIN >= 1) {
        const int kb_ein = kmai(e.IEIN);
        const int kb_aus = kmai(e.IAUS);
        if (kb_ein >= 1) S(22, kb_ein, e.IEIN) = TITER(e.IEIN, kb_ein);
        S(19, 1, e.IAUS) = TITER(e.IAUS, 1);
        if (kb_ein >= 1 && kb_aus >= 1) {
            S(22, kb_aus, e.IAUS) = TALT(e.IEIN, kb_ein);
            turn_T = TALT(e.IEIN, kb_ein);
            turn_layer = kb_aus;
        }
        if (static_cast<int>(S(1, 1, e.IAUS)) == -3) S(19, 1, e.IEIN) = TALT(e.IAUS, 1);
    }

    const int kb = kmai(i);
    if (kb < 1) return;
    // Pipe length from the node of layer 1 to the node of the last layer; a
    // one-cell column takes its own height.
    double L = ZKO(1, 1) - ZKO(1, kb) + (DZ(1, 1) - DZ(1, kb)) / 2.0;
    if (kb == 1) L = DZ(i, 1);

    // One cell: flow m (kg/s, this leg's share), entry-face pressure p_in;
    // writes fields 3, 7, 9, 10 and the centre pressure, returns the
    // exit-face pressure. `down` marches with gravity.
    WaterCellMemo& memo = state.water_cells;
    const bool kept = memo.kma == e.kma && i >= 1 &&
                      static_cast<std::size_t>(i) * static_cast<std::size_t>(e.kma) <= memo.cells.size();
    const auto cell = [&](int k, double m, double p_in, bool down) {
        const double T = TALT(i, k);
        const double A = i == 1 ? e.PI * DR(i, k) * DR(i, k) : 2.0 * e.PI * R(i, k) * DR(i, k);
        const double d = 2.0 * DR(i, k);
        const double a = (RA(i, k) - DR(i, k)) / RA(i, k);
        const double dz = DZ(i, k);
        const double angle = WINKEL[static_cast<std::size_t>(k - 1)];
        WaterCellMemo::Entry* const entry =
            kept ? &memo.cells[static_cast<std::size_t>(i - 1) * static_cast<std::size_t>(e.kma) +
                               static_cast<std::size_t>(k - 1)]
                 : nullptr;
        if (entry != nullptr && entry->valid && entry->table == FLUESSTAB.data() &&
            entry->down == down && entry->annulus == annulus && entry->T == T && entry->m == m &&
            entry->A == A && entry->d == d && entry->a == a && entry->DZ == dz &&
            entry->angle == angle && entry->L == L) {
            S(7, k, i) = entry->v;
            const double centre = p_in + entry->dp;
            S(4, k, i) = centre;
            S(3, k, i) = entry->S3;
            S(9, k, i) = entry->S9;
            S(10, k, i) = entry->S10;
            return centre + entry->dp;
        }
        const double rho = STOFFE(state, 2, T, FLUESSTAB);
        const double cp = STOFFE(state, 3, T, FLUESSTAB);
        const double lambda = STOFFE(state, 4, T, FLUESSTAB);
        const double eta = STOFFE(state, 5, T, FLUESSTAB);
        const double v = std::abs(m / rho / A);
        S(7, k, i) = v;
        const double Re = rho * v * d / eta;
        const double friction = liquid_friction_factor(Re);
        const double gravity = HALF_GRAVITY * dz * cos_degrees(angle);
        const double dp =
            rho * (v * v / 2.0 * friction * (dz / 2.0) / d + (down ? gravity : -gravity));
        const double centre = p_in + dp;
        S(4, k, i) = centre;
        const double Pr = eta * cp / lambda;
        const double Nu = liquid_nusselt(Re, Pr, d / L, annulus, a);
        const double alpha = lambda * Nu / d;
        if (v > kStanding) {
            S(3, k, i) = 0.0;
            S(10, k, i) = alpha;
            S(9, k, i) = annulus ? alpha : 0.0;
        } else {
            S(9, k, i) = 0.0;
            S(10, k, i) = 0.0;
            S(3, k, i) = lambda;
        }
        // Kept only where STOFFE has nothing to report, so that a report
        // is repeated as before.
        if (entry != nullptr && T >= -200.0 && T <= 1e10) {
            *entry = WaterCellMemo::Entry{true, FLUESSTAB.data(), down, annulus, T, m, A, d, a, dz,
                                          angle, L, v, dp, S(3, k, i), S(9, k, i), S(10, k, i)};
        }
        return centre + dp;
    };

    const int head_code = static_cast<int>(S(1, 1, i));
    if (head_code < -1) {
        // Liquid rising: marched from the head pressure down to the bottom.
        const double m0 = S(18, 1, i);
        double p = S(20, 1, i);
        double last_T = TALT(i, kb);
        for (int k = 1; k <= kb; ++k) {
            if (ZELLTYP(i, k) <= 0) continue;
            S(6, k, i) = m0;
            p = cell(k, m0 * w, p, true);
            S(23, k, i) = p;
            S(21, k, i) = m0;
            S(22, k, i) = TALT(i, k);
            last_T = TALT(i, k);
            if (k < kb) {
                S(20, k + 1, i) = p;
                S(18, k + 1, i) = m0;
                S(19, k + 1, i) = TALT(i, k);
            }
        }
        if (e.IEIN >= 1 && kmai(i) >= 1) {
            S(23, kmai(i), e.IEIN) = p;
            S(22, kmai(i), e.IEIN) = last_T;
            S(21, kmai(i), e.IEIN) = e.ITURN == e.kmab ? 0.0 : -m0;
        }
    } else if (head_code == 0 || head_code == -1) {
        // Liquid flowing down: marched from the bottom face up to the head.
        double p = e.IEIN >= 1 ? S(23, kmai(e.IEIN), e.IEIN) : 0.0;
        for (int k = kb; k >= 1; --k) {
            if (ZELLTYP(i, k) <= 0) continue;
            const double m = S(6, k, i);
            p = cell(k, m * w, p, false);
            if (k >= e.ITURN) {
                S(20, k, i) = p;
                S(18, k, i) = m;
                if (k > 1) {
                    S(19, k, i) = TALT(i, k);
                    S(23, k - 1, i) = p;
                    S(21, k - 1, i) = m;
                    S(22, k - 1, i) = TALT(i, k);
                }
            }
        }
        if (type == 2 && e.ITURN > 1) {
            for (int k = 1; k <= kb; ++k) {
                if (ZELLTYP(i, k) > 0) S(4, k, i) += S(20, 1, i);
            }
        }
    }
}

}  // namespace calvex
