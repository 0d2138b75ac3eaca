// WUEFLUID: the water columns of a probe. The column IAUS (liquid rising) is
// marched from the head pressure down, the column IEIN (liquid flowing down)
// from the bottom up, so that friction raises the pressure along the march;
// each cell gets its velocity, centre and face pressures and the heat
// transfer coefficients to its walls.
#include "calvex/probeheat/liquid_heat_transfer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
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

bool same_bits(double x, double y) {
    return std::bit_cast<std::uint64_t>(x) == std::bit_cast<std::uint64_t>(y);
}

using Cell = WaterCellMemo::Entry;
constexpr int kBatch = 16;  // cells evaluated together

// The flow values of cells x[0 .. n) (n <= kBatch) from their shape and
// their flow inputs T, m and down: the liquid properties at T, the velocity,
// the pressure step of half the cell and the wall fields 3, 9 and 10. Step
// by step over all the cells, so that the evaluations of several cells are
// under way at once; each cell's arithmetic is that of one cell alone.
void evaluate_cells(State& state, std::span<const double> FLUESSTAB, Cell* const* x, int n) {
    double lambda[kBatch], Re[kBatch], Pr[kBatch], friction[kBatch], Nu[kBatch];
    double rho[kBatch];
    for (int j = 0; j < n; ++j) {
        Cell& c = *x[j];
        const LiquidProperties q = liquid_properties(state, c.T, FLUESSTAB);
        c.v = std::abs(c.m / q.rho / c.A);
        Re[j] = q.rho * c.v * c.d / q.eta;
        Pr[j] = q.eta * q.cp / q.lambda;
        rho[j] = q.rho;
        lambda[j] = q.lambda;
    }
    for (int j = 0; j < n; ++j) friction[j] = liquid_friction_factor(Re[j]);
    for (int j = 0; j < n; ++j) Nu[j] = liquid_nusselt(Re[j], Pr[j], x[j]->nusselt);
    for (int j = 0; j < n; ++j) {
        Cell& c = *x[j];
        const double v = c.v;
        c.dp = rho[j] * (v * v / 2.0 * friction[j] * (c.DZ / 2.0) / c.d +
                         (c.down ? c.gravity : -c.gravity));
        const double alpha = lambda[j] * Nu[j] / c.d;
        if (v > kStanding) {
            c.S3 = 0.0;
            c.S10 = alpha;
            c.S9 = c.annulus ? alpha : 0.0;
        } else {
            c.S9 = 0.0;
            c.S10 = 0.0;
            c.S3 = lambda[j];
        }
    }
}

}  // namespace

double liquid_friction_factor(double Re) {
    if (Re >= 2300.0) return 0.3164 / std::pow(Re, 0.25);
    if (Re > 0.0) return 64.0 / Re;
    return 0.0;
}

NusseltShape nusselt_shape(double d_over_L, bool annulus, double a) {
    NusseltShape s;
    s.d_over_L = d_over_L;
    s.annulus = annulus;
    s.length_factor = 1.0 + std::pow(d_over_L, double(0.667f));
    if (annulus) {
        s.annulus_factor = (0.86 * std::pow(a, 0.84) + 1.0 - 0.14 * std::pow(a, 0.6)) / (1.0 + a);
        s.laminar_factor = 1.0 + 0.14 * std::pow(a, 0.1);
        const double N1 = 3.66 + (4.0 - 0.102 / (a + 0.02)) * std::pow(a, 0.04);
        s.laminar_cube = N1 * N1 * N1;
    }
    return s;
}

double liquid_nusselt(double Re, double Pr, const NusseltShape& shape) {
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
        Nu_t *= shape.length_factor;
        if (shape.annulus) Nu_t *= shape.annulus_factor;
    }
    double Nu_l = 0.0;
    if (Re <= 2600.0) {
        double X = 1.615 * std::cbrt(Re * Pr * shape.d_over_L);
        if (shape.annulus) {
            X *= shape.laminar_factor;
            Nu_l = std::cbrt(shape.laminar_cube + X * X * X);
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

double liquid_nusselt(double Re, double Pr, double d_over_L, bool annulus, double a) {
    return liquid_nusselt(Re, Pr, nusselt_shape(d_over_L, annulus, a));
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

    // The cells of the march, each with its flow m (kg/s, this leg's share)
    // and whether it flows with gravity (`down`): column IAUS from the head
    // down, IEIN from the bottom up.
    const int head_code = static_cast<int>(S(1, 1, i));
    const bool rising = head_code < -1;
    const bool falling = head_code == 0 || head_code == -1;
    const auto march = [&](auto&& visit) {
        if (rising) {
            const double m = S(18, 1, i) * w;
            for (int k = 1; k <= kb; ++k)
                if (ZELLTYP(i, k) > 0) visit(k, m, true);
        } else if (falling) {
            for (int k = kb; k >= 1; --k)
                if (ZELLTYP(i, k) > 0) visit(k, S(6, k, i) * w, false);
        }
    };

    // Each cell's shape and flow values, from the memo while their inputs
    // stand (compared bit for bit): the shape while the radii, height,
    // inclination and the pipe length do, the flow values while also the old
    // temperature and the flow do. Without a memo, each cell is evaluated
    // as the march reaches it.
    WaterCellMemo& memo = state.water_cells;
    const bool kept = memo.kma == e.kma && i >= 1 &&
                      static_cast<std::size_t>(i) * static_cast<std::size_t>(e.kma) <=
                          memo.cells.size();
    Cell scratch;
    const auto prepare = [&](int k, double m, bool down) -> Cell& {
        const double r = R(i, k), dr = DR(i, k), ra = RA(i, k), dz = DZ(i, k);
        const double angle = WINKEL[static_cast<std::size_t>(k - 1)];
        Cell& x = kept ? memo.cells[static_cast<std::size_t>(i - 1) *
                                        static_cast<std::size_t>(e.kma) +
                                    static_cast<std::size_t>(k - 1)]
                       : scratch;
        if (!(kept && x.shaped && x.annulus == annulus && same_bits(x.R, r) &&
              same_bits(x.DR, dr) && same_bits(x.RA, ra) && same_bits(x.DZ, dz) &&
              same_bits(x.angle, angle) && same_bits(x.L, L) && same_bits(x.PI, e.PI))) {
            x.shaped = kept;
            x.valid = false;
            x.annulus = annulus;
            x.R = r;
            x.DR = dr;
            x.RA = ra;
            x.DZ = dz;
            x.angle = angle;
            x.L = L;
            x.PI = e.PI;
            x.A = i == 1 ? e.PI * dr * dr : 2.0 * e.PI * r * dr;
            x.d = 2.0 * dr;
            x.a = (ra - dr) / ra;
            x.gravity = HALF_GRAVITY * dz * cos_degrees(angle);
            x.nusselt = nusselt_shape(x.d / L, annulus, x.a);
        }
        const double T = TALT(i, k);
        if (!(kept && x.valid && x.table == FLUESSTAB.data() && x.down == down &&
              same_bits(x.T, T) && same_bits(x.m, m))) {
            x.T = T;
            x.m = m;
            x.down = down;
            x.table = FLUESSTAB.data();
            // Kept only where STOFFE has nothing to report, so that a report
            // is repeated as before.
            x.valid = false;
            x.fresh = true;
        }
        return x;
    };
    if (kept) {
        Cell* batch[kBatch] = {};
        int n = 0;
        const auto flush = [&] {
            evaluate_cells(state, FLUESSTAB, batch, n);
            for (int j = 0; j < n; ++j) {
                Cell& x = *batch[j];
                x.fresh = false;
                x.valid = x.T >= -200.0 && x.T <= 1e10;
            }
            n = 0;
        };
        march([&](int k, double m, bool down) {
            Cell& x = prepare(k, m, down);
            if (!x.fresh) return;
            batch[n++] = &x;
            if (n == kBatch) flush();
        });
        flush();
    }

    // One cell of the march: entry-face pressure p_in; writes fields 3, 7,
    // 9, 10 and the centre pressure, returns the exit-face pressure.
    const auto cell = [&](int k, double m, double p_in, bool down) {
        const Cell* x = &scratch;
        if (kept) {
            x = &memo.cells[static_cast<std::size_t>(i - 1) * static_cast<std::size_t>(e.kma) +
                            static_cast<std::size_t>(k - 1)];
        } else {
            Cell* const one = &prepare(k, m, down);
            evaluate_cells(state, FLUESSTAB, &one, 1);
        }
        S(7, k, i) = x->v;
        const double centre = p_in + x->dp;
        S(4, k, i) = centre;
        S(3, k, i) = x->S3;
        S(9, k, i) = x->S9;
        S(10, k, i) = x->S10;
        return centre + x->dp;
    };

    if (rising) {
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
    } else if (falling) {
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
