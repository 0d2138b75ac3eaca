// The rows of the ground-field assembly that the full-grid pass (SYSTEMAUFBAU)
// and the compacted assembly share: the general row with its transport
// terms, the plain ground row without its cases, and the test that tells
// the two apart. Included by the assembly's own sources only.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <span>
#include <utility>

#include "calvex/jobinput/fluid_properties.h"
#include "calvex/jobinput/refrigerant_properties.h"
#include "calvex/model/calvex_records.h"
#include "calvex/utube/cell_types.h"
#include "calvex/utube/utube_arrays.h"
#include "common/simd.h"
#include "common/stop.h"

namespace calvex::assembly {

constexpr int kSurfaceCell = 8888;

struct Assembly {
    State& state;
    EWSCOM& e;
    UTubeArrays& a;
    std::span<const double> stofftab, fluesstab;
    std::span<const double> titer;  // the latest iterate (or the old level in a repeated pass)
    int ima, kma, cells;
    // The full-grid storage the rows go into.
    double* SA;
    int* IA;
    double* B;
    PropertyMemo* memo = nullptr;  // the liquid properties kept for the step (its table in use), if any
    double dt = 0.0;          // the step length, s
    int i = 0, k = 0, n = 0;  // the current row

    std::size_t c(int ci, int ck) const { return a.cell(ci, ck); }
    int type(int ci, int ck) const { return a.ZELLTYP[c(ci, ck)]; }
    int code(int ck, int col) const { return static_cast<int>(a.saeule(1, ck, col)); }

    // STOFFE(js, t) of the liquid, from the memo of the step when it has it.
    double liquid(int js, double t) const {
        if (memo == nullptr || memo->entries.empty() || !(t >= -200.0 && t <= 1e10))
            return STOFFE(state, js, t, fluesstab);
        const std::uint64_t bits = std::bit_cast<std::uint64_t>(t);
        const std::size_t at =
            static_cast<std::size_t>((bits ^ (bits >> 29) ^ (static_cast<std::uint64_t>(js) << 7)) *
                                     0x9E3779B97F4A7C15ull >> 40) &
            (memo->entries.size() - 1);
        PropertyMemo::Entry& x = memo->entries[at];
        if (x.step == memo->step && x.T == bits && x.js == js && x.table == memo->table.stamp)
            return x.value;
        const double value = STOFFE(state, js, t, fluesstab);
        x = PropertyMemo::Entry{bits, js, memo->step, memo->table.stamp, value};
        return value;
    }

    // STOFFE(js, TALT(m)) of the liquid for js 2 or 3, kept per cell for the step.
    double liquid_old(int js, std::size_t m) const {
        const double t = a.TALT[m];
        return keeps_cell(t) ? kept_liquid(js, m, t) : liquid(js, t);
    }
    // Whether the properties at a cell's old temperature t are kept per cell
    // (a memo sized for the grid, t inside the tables' reach).
    bool keeps_cell(double t) const {
        return memo != nullptr && memo->cells.size() >= 2 * static_cast<std::size_t>(cells) &&
               t >= -200.0 && t <= 1e10;
    }
    double kept_liquid(int js, std::size_t m, double t) const {
        const std::uint64_t bits = std::bit_cast<std::uint64_t>(t);
        PropertyMemo::Entry& x = memo->cells[2 * m + static_cast<std::size_t>(js - 2)];
        if (x.step == memo->step && x.T == bits && x.table == memo->table.stamp) return x.value;
        const double value = STOFFE(state, js, t, fluesstab);
        x = PropertyMemo::Entry{bits, js, memo->step, memo->table.stamp, value};
        return value;
    }
    // The density and the heat capacity of the liquid at TALT(m), as
    // liquid_old gives them. Where the cell keeps neither, both come from one
    // look-up of the table's rows (STOFFE's values, t lying inside the
    // tables' reach).
    std::pair<double, double> liquid_pair_old(std::size_t m) const {
        return liquid_pair_old(m, water_index(m));
    }
    // The place of cell m in the water cells' memo (column by column).
    std::size_t water_index(std::size_t m) const {
        if (ima <= 0) return ~std::size_t{0};
        return (m % static_cast<std::size_t>(ima)) * static_cast<std::size_t>(kma) +
               m / static_cast<std::size_t>(ima);
    }
    // What liquid_pair_old asks alike of every cell of one assembly: whether
    // the memo keeps cells, whether the water cells' memo holds the values
    // of the table in use (its stamps are those of the assembly's start)
    // and whether reuses are verified.
    struct LiquidReach {
        bool cells = false;
        bool water = false;
        bool verify = false;
    };
    LiquidReach liquid_reach() const {
        LiquidReach r;
        r.cells = memo != nullptr && memo->cells.size() >= 2 * static_cast<std::size_t>(cells);
        const WaterCellMemo& w = state.water_cells;
        if (r.cells && w.kma == kma && ima > 0) {
            if (memo->shared_at != memo->table.stamp || memo->shared_water_at != w.table.stamp) {
                memo->shared = w.table.values == memo->table.values;
                memo->shared_at = memo->table.stamp;
                memo->shared_water_at = w.table.stamp;
            }
            r.water = memo->shared;
        }
        r.verify = common::simd::verify_caches();
        return r;
    }
    // The reach of the assembly under way, when its rows set one.
    const LiquidReach* reach = nullptr;
    // liquid_pair_old of cell m, whose place in the water cells' memo is `at`.
    std::pair<double, double> liquid_pair_old(std::size_t m, std::size_t at) const {
        if (reach != nullptr) return liquid_pair_old(m, at, *reach);
        return liquid_pair_old(m, at, liquid_reach());
    }
    // The same with the reach `r` of the assembly.
    [[gnu::always_inline]] std::pair<double, double> liquid_pair_old(std::size_t m, std::size_t at,
                                                                     const LiquidReach& r) const {
        const double t = a.TALT[m];
        if (!(r.cells && t >= -200.0 && t <= 1e10)) return {liquid(2, t), liquid(3, t)};
        const std::uint64_t bits = std::bit_cast<std::uint64_t>(t);
        PropertyMemo::Entry& rho = memo->cells[2 * m];
        PropertyMemo::Entry& cp = memo->cells[2 * m + 1];
        const long step = memo->step, table = memo->table.stamp;
        const auto kept = [&](const PropertyMemo::Entry& x) {
            return x.step == step && x.T == bits && x.table == table;
        };
        if (kept(rho) || kept(cp)) return {kept_liquid(2, m, t), kept_liquid(3, m, t)};
        double rv = 0.0, cv = 0.0;
        if (!(r.water && water_cell(at, t, r.verify, rv, cv))) {
            const LiquidProperties q = liquid_properties(state, t, fluesstab);
            rv = q.rho;
            cv = q.cp;
        }
        rho = PropertyMemo::Entry{bits, 2, step, table, rv};
        cp = PropertyMemo::Entry{bits, 3, step, table, cv};
        return {rv, cv};
    }
    // The density and heat capacity that the probe update's water columns
    // (WUEFLUID) evaluated for the cell at place `at` of their memo at t (its
    // table holding the values of the one in use, as the reach found); false
    // when they have none. A water probe's assembly follows its probe update
    // at the same old temperatures. Checked against the table under `verify`.
    bool water_cell(std::size_t at, double t, bool verify, double& rho, double& cp) const {
        const WaterCellMemo& w = state.water_cells;
        if (at >= w.cells.size()) return false;
        const WaterCellMemo::Entry& x = w.cells[at];
        if (!x.valid || x.table != w.table.stamp ||
            std::bit_cast<std::uint64_t>(x.T) != std::bit_cast<std::uint64_t>(t))
            return false;
        rho = x.rho;
        cp = x.cp;
        if (verify) {
            const LiquidProperties q = liquid_properties(state, t, fluesstab);
            VERIFY(std::bit_cast<std::uint64_t>(q.rho) == std::bit_cast<std::uint64_t>(rho) &&
                       std::bit_cast<std::uint64_t>(q.cp) == std::bit_cast<std::uint64_t>(cp),
                   "liquid_storage: the water cell's properties differ from the table's");
        }
        return true;
    }
    // v times the density and the heat capacity of the liquid at TALT(m).
    double liquid_storage(double v, std::size_t m) const {
        const auto [rho, cp] = liquid_pair_old(m);
        return v * rho * cp;
    }
    double cw_old(std::size_t m) const { return liquid_old(3, m); }
    // The specific heat with which the water circuit carries heat in the
    // step: one value for every cell of the loop (so that the transport
    // neither makes nor loses heat between cells), the per-cell value where
    // the step gave none.
    double cw_loop(std::size_t m) const { return e.CWKREIS > 0.0 ? e.CWKREIS : cw_old(m); }
    double cw_loop_in(double t) const { return e.CWKREIS > 0.0 ? e.CWKREIS : cw(t); }

    double rho_c(double t) const {
        const std::size_t m = c(i, k);
        return t > a.TGEFR[static_cast<std::size_t>(k - 1)] ? a.CGW[m] * a.ROG[m]
                                                            : a.CGF[m] * a.ROF[m];
    }

    // The storage term C of the current cell; `surface` tells whether the
    // mean rule gave it (the only case with surface inflow).
    double storage(bool& surface);
    // The storage term of cell m of the column that holds the pipes of
    // probe type 25 (the current row's), at place `at` of the water cells'
    // memo: the liquid in the pipes at the cell's old temperature, the
    // filling around them at its latest one.
    [[gnu::always_inline]] double filled_storage(std::size_t m, std::size_t at,
                                                 const LiquidReach& r) const {
        if (code(k, i) > 0) return 0.0;
        const double v = 2.0 * e.PI * a.R[m] * a.DR[m] * a.DZ[m];
        const int lo = std::min(e.IAUS, e.IEIN), hi = std::max(e.IAUS, e.IEIN);
        const auto [rw, cw] = liquid_pair_old(m, at, r);
        const double ra_lo = a.RA[c(lo, k)], ra_hi = a.RA[c(hi, k)];
        const double sa = ra_lo * ra_lo + ra_hi * ra_hi;
        const double sb = a.RA[m] * a.RA[m];
        const double pa = a.RA[c(e.IAUS, k)] + a.saeule(2, k, e.IAUS);
        const double pe = a.RA[c(e.IEIN, k)] + a.saeule(2, k, e.IEIN);
        const double vn = std::max(1e-10, v - e.PI * a.DZ[m] * (pa * pa + pe * pe));
        return vn * (rw * cw * sa + rho_c(titer[m]) * (sb - sa)) / sb;
    }

    // The grid pass of row n, whose five slots start at position `slots`
    // (from 0): storage, the radial couplings of its column's recipe, then
    // the vertical ones (the upper face first). An active neighbour (or a
    // bridged one sideways) takes the slot, a known one puts its temperature
    // on the right-hand side.
    void grid_row(std::size_t slots);

    // --- Fluid transport of the probe columns (second pass) ---
    // The values of row n the transport adds to: its five slots with their
    // columns, its diagonal and its right-hand side (in full-grid storage,
    // or in the row a compacted assembly forms on its own).
    double* row_slots = nullptr;
    int* row_columns = nullptr;
    double* row_diagonal = nullptr;
    double* row_rhs = nullptr;
    double& slot(int s) { return row_slots[s]; }
    void enter(int s, int entry, double g) {
        slot(s) += g;
        row_columns[s] = a.NACHBAR[nachbar_index(entry, n, cells)];
    }
    double& diagonal() { return *row_diagonal; }
    double& rhs() { return *row_rhs; }
    double cw(double t) const { return liquid(3, t); }
    double cv(double t, double p) const { return STOFFA(state, 5, t, p, stofftab, 1); }
    double saturation(double p) const {
        double r = 0.0;
        return TVAMO(state, p, stofftab, r);
    }
    // Vapour specific heat of cell (i, ck) at its pressure and its TALT
    // raised to at least its saturation temperature + 0.1 K.
    double cv_of(int ck) const {
        const double p = a.saeule(4, ck, i);
        return cv(std::max(saturation(p) + double(0.1f), a.TALT[c(i, ck)]), p);
    }
    double flow(int ck) const { return a.saeule(6, ck, i); }

    // The limit X of the air-conditioning heat Q taken at the head.
    double air_conditioning_limit(double& Q, int period) const;

    // The transport terms of a row of the inflow column, the rising column
    // and a refrigerant column.
    void inflow_column(int period);
    void rising_column();
    // A lateral coupling toward the neighbour on side `side` (+1 outer, -1 inner).
    void lateral(int side, double g);
    void refrigerant_column();
    // The transport terms of row n of column i, layer k (a row of a probe
    // column whose cell is active and whose fluid code is not 0), added to
    // the row the pointers above name.
    void transport_row(int period);
    // The transport terms of every probe-column row (the second pass).
    void transport(int period);
};

// The grid pass of the rows of plain ground cells (storage by the mean
// rule, the plain radial links of their column, THETA 1), cell m of column
// i and layer k: the same arithmetic as the general row, without its cases.
struct PlainRows {
    const double* R;
    const double* DR;
    const double* DZ;
    const double* CGW;
    const double* ROG;
    const double* CGF;
    const double* ROF;
    const double* L;
    const double* T;
    const double* T0;
    const int* Z;
    const int* NB;
    double* SA;
    int* IA;
    double* B;
    double pi, dt;
    int ima, kma;
    std::size_t cells;

    // One row: diagonal, right-hand side and the five slots with their columns.
    struct Row {
        double diagonal, rhs;
        double s[5];
        int c[5];
    };

    // The storage term C / dt of cell m.
    double capacity(std::size_t m, double tf) const {
        const double v = 2.0 * pi * R[m] * DR[m] * DZ[m];
        const double thawed = CGW[m] * ROG[m];
        const double frozen = CGF[m] * ROF[m];
        const double C = v * ((T[m] > tf ? thawed : frozen) + (T0[m] > tf ? thawed : frozen)) / 2.0;
        return C / dt;
    }

    // The row of cell m with its storage term cap.
    [[gnu::always_inline]] void values(std::size_t m, int i, int k, double cap, Row& r) const {
        double diagonal = -cap;
        double rhs = -cap * T0[m];
        if (k == 1 && Z[m] == kSurfaceCell) rhs -= 10.0 * 2.0 * pi * R[m] * DR[m];
        double s0 = 0.0, s2 = 0.0, s3 = 0.0, s4 = 0.0;
        int c0 = 0, c2 = 0, c3 = 0, c4 = 0;
        if (i >= 2) {
            const double g = L[m - 1];
            const int z = Z[m - 1];
            if (z > 0 || z == BRIDGED_CELL) {
                diagonal -= g;
                s2 = g;
                c2 = NB[cells + m];
            } else if (z < 0) {
                diagonal -= g;
                rhs -= g * T[m - 1];
            }
        }
        if (i < ima) {
            const double g = L[m];
            const int z = Z[m + 1];
            if (z > 0 || z == BRIDGED_CELL) {
                diagonal -= g;
                s3 = g;
                c3 = NB[2 * cells + m];
            } else if (z < 0) {
                diagonal -= g;
                rhs -= g * T[m + 1];
            }
        }
        const std::size_t w = static_cast<std::size_t>(ima);
        if (k > 1) {
            const double g = std::max(0.0, L[cells + m - w]);
            const int z = Z[m - w];
            if (z > 0) {
                diagonal -= g;
                s0 = g;
                c0 = NB[m];
            } else if (z < 0 && z != BRIDGED_CELL) {
                diagonal -= g;
                rhs -= g * T[m - w];
            }
        }
        if (k < kma) {
            const double g = std::max(0.0, L[cells + m]);
            const int z = Z[m + w];
            if (z > 0) {
                diagonal -= g;
                s4 = g;
                c4 = NB[3 * cells + m];
            } else if (z < 0 && z != BRIDGED_CELL) {
                diagonal -= g;
                rhs -= g * T[m + w];
            }
        }
        r.diagonal = diagonal;
        r.rhs = rhs;
        r.s[0] = s0;
        r.s[1] = 0.0;
        r.s[2] = s2;
        r.s[3] = s3;
        r.s[4] = s4;
        r.c[0] = c0;
        r.c[1] = 0;
        r.c[2] = c2;
        r.c[3] = c3;
        r.c[4] = c4;
    }

    // The row of cell m written into the full-grid storage, its slots from
    // position `slots` (from 0).
    void row(std::size_t m, std::size_t slots, int i, int k, double cap) const {
        Row r;
        values(m, i, k, cap, r);
        for (int t = 0; t < 5; ++t) {
            SA[slots + static_cast<std::size_t>(t)] = r.s[t];
            IA[slots + static_cast<std::size_t>(t)] = r.c[t];
        }
        SA[m] = r.diagonal;
        B[m] = r.rhs;
    }
};


inline PlainRows plain_rows(const Assembly& s, double dt) {
    const UTubeArrays& a = s.a;
    return PlainRows{a.R.data(),     a.DR.data(),   a.DZ.data(),      a.CGW.data(),
                     a.ROG.data(),   a.CGF.data(),  a.ROF.data(),     a.LEITW.data(),
                     s.titer.data(), a.TALT.data(), a.ZELLTYP.data(), a.NACHBAR.data(),
                     s.SA,           s.IA,          s.B,              s.e.PI,
                     dt,             s.ima,         s.kma,            static_cast<std::size_t>(s.cells)};
}

// Whether the row of cell m (column i, layer k) is a plain ground row.
struct PlainTest {
    const EWSCOM& e;
    const UTubeArrays& a;
    bool implicit = e.THETA == 1.0;
    bool type25 = std::abs(e.KREISTYP) == 25;
    bool operator()(std::size_t m, int i, int k) const {
        const int probe_cells = i <= e.NSAEUL ? e.kmai[static_cast<std::size_t>(i - 1)] : 0;
        return implicit && a.ZELLTYP[m] >= 1 && a.couplings.plain[static_cast<std::size_t>(i)] &&
               (i > e.NSAEUL || k > probe_cells) && !(type25 && i == e.NSAEUL + 1);
    }
};

// The recipe of the radial couplings for the probe type and column roles of
// EWSCOM, made again when one of them changed. A coupling toward a column
// outside the grid is left out.
void prepare_couplings(const EWSCOM& e, CouplingRecipe& r, int ima, int kma);

}  // namespace calvex::assembly
