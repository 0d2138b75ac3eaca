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
#include "common/kernels.h"
#include "common/same_bits.h"
#include "common/stop.h"

namespace calvex {
using common::HALF_GRAVITY;

namespace {

constexpr double kLaminarPipeCube = 49.37090069055557;  // 3.66^3 + 0.7^3
constexpr double kStanding = 1e-5;                      // m/s: below it the liquid stands

using common::same_bits;

using Cell = WaterCellMemo::Entry;
constexpr int kBatch = 16;  // cells evaluated together

// The shape values of a cell (`pipe`: the central pipe, whose flow area is
// its disc) from its radii, height, inclination and the pipe length L.
void shape_cell(Cell& x, bool pipe, bool annulus, double r, double dr, double ra, double dz,
                double angle, double L, double PI) {
    x.shaped = true;
    x.valid = false;
    x.annulus = annulus;
    x.R = r;
    x.DR = dr;
    x.RA = ra;
    x.DZ = dz;
    x.angle = angle;
    x.L = L;
    x.PI = PI;
    x.A = pipe ? PI * dr * dr : 2.0 * PI * r * dr;
    x.d = 2.0 * dr;
    x.a = (ra - dr) / ra;
    x.gravity = HALF_GRAVITY * dz * cos_degrees(angle);
    x.nusselt = nusselt_shape(x.d / L, annulus, x.a);
}

// liquid_nusselt, inlined where the batch of cells calls it.
[[gnu::always_inline]] inline double nusselt_of(double Re, double Pr, const NusseltShape& shape) {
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

// The flow values of cells x[0 .. n) (n <= kBatch) from their shape and
// their flow inputs T, m and down: the liquid properties at T, the velocity,
// the pressure step of half the cell and the wall fields 3, 9 and 10: four
// cells at a time in vector lanes (common::simd::pipe_flow, pipe_film), the
// Nusselt numbers cell by cell; each cell's arithmetic is that of one cell
// alone.
void evaluate_cells(State& state, std::span<const double> FLUESSTAB, Cell* const* x, int n) {
    static_assert(kBatch == LiquidRows::size);
    if (n < 1) return;
    LiquidRows rows;
    double T[kBatch], m[kBatch], A[kBatch], d[kBatch];
    double property[4][kBatch], v[kBatch], Re[kBatch], Pr[kBatch], friction[kBatch], Nu[kBatch];
    for (int j = 0; j < n; ++j) T[j] = x[j]->T;
    liquid_rows(state, std::span<const double>(T, static_cast<std::size_t>(n)), rows, FLUESSTAB);
    for (int j = 0; j < n; ++j) {
        m[j] = x[j]->m;
        A[j] = x[j]->A;
        d[j] = x[j]->d;
    }
    // The lanes past n of the last block repeat cell 0 (their values unused).
    const int lanes = (n + 3) & ~3;
    for (int j = n; j < lanes; ++j) {
        T[j] = T[0];
        m[j] = m[0];
        A[j] = A[0];
        d[j] = d[0];
        rows.tL[j] = rows.tL[0];
        rows.tU[j] = rows.tU[0];
        for (int p = 0; p < 4; ++p) {
            rows.lo[p][j] = rows.lo[p][0];
            rows.hi[p][j] = rows.hi[p][0];
        }
    }
    const common::simd::PipeFlowIn in{T,
                                      rows.tL,
                                      rows.tU,
                                      {rows.lo[0], rows.lo[1], rows.lo[2], rows.lo[3]},
                                      {rows.hi[0], rows.hi[1], rows.hi[2], rows.hi[3]},
                                      m,
                                      A,
                                      d};
    const common::simd::PipeFlowOut out{
        {property[0], property[1], property[2], property[3]}, v, Re, Pr, friction};
    common::simd::pipe_flow(in, out, n);
    double dz[kBatch], gravity[kBatch], inner[kBatch], dp[kBatch], S3[kBatch], S9[kBatch],
        S10[kBatch];
    for (int j = 0; j < n; ++j) {
        const Cell& c = *x[j];
        Nu[j] = nusselt_of(Re[j], Pr[j], c.nusselt);
        dz[j] = c.DZ;
        gravity[j] = c.down ? c.gravity : -c.gravity;
        inner[j] = c.annulus ? 1.0 : 0.0;
    }
    for (int j = n; j < lanes; ++j) {
        Nu[j] = Nu[0];
        dz[j] = dz[0];
        gravity[j] = gravity[0];
        inner[j] = inner[0];
    }
    const common::simd::PipeFilmIn film{property[0], property[2], v,       friction, Nu,
                                        dz,          d,           gravity, inner};
    common::simd::pipe_film(film, {dp, S3, S9, S10}, n, kStanding);
    for (int j = 0; j < n; ++j) {
        Cell& c = *x[j];
        c.v = v[j];
        c.rho = property[0][j];
        c.cp = property[1][j];
        c.dp = dp[j];
        c.S3 = S3[j];
        c.S9 = S9[j];
        c.S10 = S10[j];
    }
}

}  // namespace

// The fourth root of Blasius' form as two square roots, each correctly
// rounded: within one unit in the last place of pow(Re, 0.25), at a
// fraction of its cost.
double liquid_friction_factor(double Re) {
    if (Re >= 2300.0) return 0.3164 / std::sqrt(std::sqrt(Re));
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
    return nusselt_of(Re, Pr, shape);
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
    const CellField<const double> TITER{TITER_, ima}, DZ{DZ_, ima}, ZKO{ZKO_, ima};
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
    const BottomTurn turn = turn_and_head_writes(e, TITER, S, TALT_field);
    const int turn_layer = turn.layer;
    const double turn_T = turn.T;

    const int kb = kmai(i);
    if (kb < 1) return;
    // Pipe length from the node of layer 1 to the node of the last layer; a
    // one-cell column takes its own height.
    double L = ZKO(1, 1) - ZKO(1, kb) + (DZ(1, 1) - DZ(1, kb)) / 2.0;
    if (kb == 1) L = DZ(i, 1);

    // The march: column IAUS (liquid rising) from the head down, IEIN
    // (liquid flowing down) from the bottom up; each cell with its flow
    // (kg/s, this leg's share) and whether it flows with gravity. The
    // column's fields are read through pointers to its layer 1 (one layer
    // further on: `ima` values, or one record in SAEULE).
    const int head_code = static_cast<int>(S(1, 1, i));
    const bool rising = head_code < -1;
    const bool falling = head_code == 0 || head_code == -1;
    if (!rising && !falling) return;
    const std::size_t kma = static_cast<std::size_t>(e.kma);
    const std::size_t stride = static_cast<std::size_t>(ima);
    const std::size_t last =
        static_cast<std::size_t>(kb - 1) * stride + static_cast<std::size_t>(i - 1);
    VERIFY(kb <= e.kma && last < R_.size() && last < DR_.size() && last < RA_.size() &&
               last < DZ_.size() && last < TALT_.size() && last < ZELLTYP_.size() &&
               static_cast<std::size_t>(kb) <= WINKEL.size() &&
               static_cast<std::size_t>(i) * kma * SAEULE_RECORD <= SAEULE_.size(),
           "WUEFLUID: the water column lies outside its fields");
    const std::size_t col = static_cast<std::size_t>(i - 1);
    const double* const Rc = R_.data() + col;
    const double* const DRc = DR_.data() + col;
    const double* const RAc = RA_.data() + col;
    const double* const DZc = DZ_.data() + col;
    const double* const Tc = TALT_.data() + col;
    const int* const Zc = ZELLTYP_.data() + col;
    double* const Sc = SAEULE_.data() + col * kma * SAEULE_RECORD;
    const auto at = [stride](std::size_t k) { return (k - 1) * stride; };
    const auto field = [](int f, std::size_t k) {
        return static_cast<std::size_t>(f - 1) + SAEULE_RECORD * (k - 1);
    };
    // The old temperature the cell's liquid has (the turning liquid in the
    // bottom cell of IAUS).
    const int turn_k = i == e.IAUS ? turn_layer : 0;
    const double turn_t = turn_T;
    const auto old_T = [Tc, at, turn_k, turn_t](int k) {
        return k == turn_k ? turn_t : Tc[at(static_cast<std::size_t>(k))];
    };
    const double m0 = Sc[field(18, 1)];
    const double m0w = m0 * w;
    const double pi = e.PI;
    const double length = L;

    // Each cell's shape and flow values from the memo while their inputs
    // stand (compared bit for bit): the shape while the radii, height,
    // inclination and the pipe length do, the flow values while also the old
    // temperature and the flow do. The cells whose flow inputs changed are
    // evaluated together before the march. Without a memo, each cell is
    // evaluated as the march reaches it.
    WaterCellMemo& memo = state.water_cells;
    memo.table.use(FLUESSTAB);
    Cell* const cells =
        memo.kma == e.kma && i >= 1 && static_cast<std::size_t>(i) * kma <= memo.cells.size()
            ? memo.cells.data() + col * kma
            : nullptr;
    const auto shape_of = [&](std::size_t k, Cell& x) __attribute__((always_inline)) {
        const std::size_t n = at(k);
        const double r = Rc[n], dr = DRc[n], ra = RAc[n], dz = DZc[n];
        const double angle = WINKEL[k - 1];
        if (!(x.shaped && x.annulus == annulus && same_bits(x.R, r) && same_bits(x.DR, dr) &&
              same_bits(x.RA, ra) && same_bits(x.DZ, dz) && same_bits(x.angle, angle) &&
              same_bits(x.L, length) && same_bits(x.PI, pi)))
            shape_cell(x, i == 1, annulus, r, dr, ra, dz, angle, length, pi);
    };
    if (cells != nullptr) {
        Cell* batch[kBatch] = {};
        int n = 0;
        const auto flush = [&] {
            evaluate_cells(state, FLUESSTAB, batch, n);
            for (int j = 0; j < n; ++j) {
                Cell& x = *batch[j];
                // Kept only where STOFFE has nothing to report, so that a
                // report is repeated as before.
                x.valid = x.T >= -200.0 && x.T <= 1e10;
            }
            n = 0;
        };
        const int first = rising ? 1 : kb;
        const int step = rising ? 1 : -1;
        for (int k = first; k >= 1 && k <= kb; k += step) {
            const std::size_t kk = static_cast<std::size_t>(k);
            if (Zc[at(kk)] <= 0) continue;
            Cell& x = cells[kk - 1];
            shape_of(kk, x);
            const double m = rising ? m0w : Sc[field(6, kk)] * w;
            const double T = old_T(k);
            if (x.valid && x.table == memo.table.stamp && x.down == rising && same_bits(x.T, T) &&
                same_bits(x.m, m))
                continue;
            x.T = T;
            x.m = m;
            x.down = rising;
            x.table = memo.table.stamp;
            batch[n++] = &x;
            if (n == kBatch) flush();
        }
        flush();
    }

    // The values of cell k (from the memo, or evaluated here) and the fields
    // they give: 3, 7, 9, 10 and the centre pressure from the entry-face
    // pressure p; p becomes the exit-face pressure.
    Cell scratch;
    const auto evaluated = [&](std::size_t k) -> const Cell& {
        if (cells != nullptr) return cells[k - 1];
        shape_of(k, scratch);
        scratch.T = old_T(static_cast<int>(k));
        scratch.m = rising ? m0w : Sc[field(6, k)] * w;
        scratch.down = rising;
        Cell* const one = &scratch;
        evaluate_cells(state, FLUESSTAB, &one, 1);
        return scratch;
    };
    const auto cell = [Sc, field](std::size_t k, const Cell& x, double& p) {
        Sc[field(7, k)] = x.v;
        const double centre = p + x.dp;
        Sc[field(4, k)] = centre;
        Sc[field(3, k)] = x.S3;
        Sc[field(9, k)] = x.S9;
        Sc[field(10, k)] = x.S10;
        p = centre + x.dp;
    };

    if (rising) {
        // Liquid rising: marched from the head pressure down to the bottom.
        double p = Sc[field(20, 1)];
        double last_T = old_T(kb);
        for (int k = 1; k <= kb; ++k) {
            const std::size_t kk = static_cast<std::size_t>(k);
            if (Zc[at(kk)] <= 0) continue;
            Sc[field(6, kk)] = m0;
            cell(kk, evaluated(kk), p);
            const double T = old_T(k);
            Sc[field(23, kk)] = p;
            Sc[field(21, kk)] = m0;
            Sc[field(22, kk)] = T;
            last_T = T;
            if (k < kb) {
                Sc[field(20, kk + 1)] = p;
                Sc[field(18, kk + 1)] = m0;
                Sc[field(19, kk + 1)] = T;
            }
        }
        if (e.IEIN >= 1 && kmai(i) >= 1) {
            S(23, kmai(i), e.IEIN) = p;
            S(22, kmai(i), e.IEIN) = last_T;
            S(21, kmai(i), e.IEIN) = e.ITURN == e.kmab ? 0.0 : -m0;
        }
    } else {
        // Liquid flowing down: marched from the bottom face up to the head.
        double p = e.IEIN >= 1 ? S(23, kmai(e.IEIN), e.IEIN) : 0.0;
        const int turn = e.ITURN;
        for (int k = kb; k >= 1; --k) {
            const std::size_t kk = static_cast<std::size_t>(k);
            if (Zc[at(kk)] <= 0) continue;
            const double m = Sc[field(6, kk)];
            cell(kk, evaluated(kk), p);
            if (k >= turn) {
                Sc[field(20, kk)] = p;
                Sc[field(18, kk)] = m;
                if (k > 1) {
                    const double T = old_T(k);
                    Sc[field(19, kk)] = T;
                    Sc[field(23, kk - 1)] = p;
                    Sc[field(21, kk - 1)] = m;
                    Sc[field(22, kk - 1)] = T;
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
