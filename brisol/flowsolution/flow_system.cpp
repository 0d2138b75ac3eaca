// FLOWSYSTEM and FLOWROW1PH. Rows read (sum of inflows) - (storage change) = 0
// in kg/s; a face flow into cell m from n is C (p_n - p_m) + G, with the face
// conductance C and gravity term G stored once, at the lower-numbered cell.
// Fixed-pressure neighbours move their old-level pressure to the right-hand side.
#include "brisol/flowsolution/flow_system.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "brisol/flowsolution/cell_grid.h"
#include "brisol/flowsolution/face_sections.h"
#include "brisol/flowsolution/sparse_solver.h"
#include "brisol/flowsolution/two_phase_rows.h"
#include "brisol/flowsolution/unknown_numbering.h"
#include "brisol/model/array_allocation.h"
#include "brisol/model/zero_page_table.h"
#include "brisol/properties/cell_helpers.h"
#include "brisol/properties/liquid_properties.h"
#include "brisol/properties/liquid_storage.h"
#include "brisol/properties/saturation_tables.h"
#include "common/constants.h"
#include "common/kernels.h"
#include "common/one_based.h"
#include "common/same_bits.h"
#include "common/stop.h"

namespace brisol {
using common::at;
using common::ATMOSPHERIC_PRESSURE;

namespace {

// Small helpers of the per-cell loops, inlined so that their constant
// arguments fold away.
#define INLINE_ALWAYS __attribute__((always_inline))

constexpr double G = common::GRAVITY;
constexpr double P0_OVER_G = common::ATMOSPHERIC_PRESSURE / common::GRAVITY;
constexpr double WS_TABLE = 0.949999988079071;     // single-precision 0.95
// Bits of a kept cell form: the old level lies in the elastic range
// (saturated above 0.95); of those, it does not fill the cell, so that the
// storage diagonal follows the old level.
constexpr unsigned char ELASTIC_OLD_LEVEL = 0x80;
constexpr unsigned char PARTLY_FULL = 0x40;
constexpr unsigned char FORM_BITS = static_cast<unsigned char>(~(ELASTIC_OLD_LEVEL | PARTLY_FULL));

double saturated_fraction(double b, double dz) {
    return dz > 0.0 ? std::clamp(b / dz, 0.0, 1.0) : 0.0;
}

// Cell of a list record (layer, row, column stored as reals); 0 when a
// layer or row is not positive (switched off).
int list_cell(const CellGrid& g, std::span<const double> rec) {
    const int k = int(rec[0]), i = int(rec[1]), j = int(rec[2]);
    if (k <= 0 || i <= 0 || j <= 0) return 0;
    VERIFY(k <= g.nlay && i <= g.nrow && j <= g.ncol, "list entry outside the grid");
    return ((k - 1) * g.nrow + (i - 1)) * g.ncol + j;
}

// A drain takes water while the head h (m) of its cell lies above the drain elevation.
bool drain_flows(std::span<const double> rec, double h) { return rec[3] < h; }

// A river follows the head of its cell while the head h (m) lies at or above
// the river bottom; below it the leakage holds at its bottom value.
bool river_follows_head(std::span<const double> rec, double h) {
    return !(h <= rec[3] && h < rec[5]);
}

// The slices of the kept forms: drains, rivers, cells (null where `forms` is
// too short to hold them).
struct FormSlots {
    unsigned char* drains = nullptr;
    unsigned char* rivers = nullptr;
    unsigned char* cells = nullptr;
};
FormSlots form_slots(const STEUERCOM& sc, std::span<unsigned char> forms) {
    const auto nd = std::size_t(std::max(sc.MXDRN, 0)), nr = std::size_t(std::max(sc.MXRIVR, 0));
    if (forms.size() < nd + nr + std::size_t(std::max(sc.NCELL, 0))) return {};
    return {forms.data(), forms.data() + nd, forms.data() + nd + nr};
}

// Row (1-based) of cell m's diagonal and right-hand side: the cell itself,
// or in compacted rows the row FLOWROW1PH noted in rhsout, whose residual is
// then marked (NaN) to be formed again with the list terms.
struct RowOf {
    const double* rows = nullptr;
    double* residual = nullptr;
    int operator()(int m) const {
        if (!rows) return m;
        const int r = int(rows[m - 1]);
        residual[r] = std::numeric_limits<double>::quiet_NaN();
        return r + 1;
    }
};

// Takes `term` off the diagonal of row r (1-based) and notes it in the kept
// rows' record (FlowRowsKept::terms) with the diagonal before it, against
// the term the last assembly noted in its place.
void take_off_diagonal(FlowSystemArrays& a, int r, double term) {
    double& d = at(a.SA, r);
    if (FlowRowsKept* const k = a.kept) {
        const int t = k->terms_noted++;
        if (std::size_t(t) < k->terms.size()) {
            FlowRowsKept::DiagonalTerm& e = k->terms[std::size_t(t)];
            k->terms_moved |= t >= k->terms_before || e.row != r || !common::same_bits(e.term, term);
            e = {r, d, term};
        } else {
            k->terms_complete = false;
        }
    }
    d -= term;
}

// Boundary lists, wells: a rate, or where the head flow cannot deliver the
// rate asked for, a head-controlled term. Returns `sources` with the terms'
// magnitudes added; `diagonal_terms` counts the head-controlled terms.
double well_rows(State& st, PropertyTables& pt, const CellGrid& g, FlowSystemArrays& a,
                 std::span<const int> code, const FixedLiquid& fixed, const RowOf& row,
                 double sources, int& diagonal_terms) {
    const STEUERCOM& sc = st.STEUERCOM;
    const FlowGeometry& geo = a.geometry;
    const FlowLevels& lv = a.levels;
    const std::span<const double> pl(lv.PL.data(), lv.PL.size());
    const std::span<const double> plold(lv.PLold.data(), lv.PLold.size());
    const int nc = sc.N_comptot;
    const double spu = sc.SECPERUNIT;
    const auto len = std::size_t(23 + nc);
    for (int w = 0; w < sc.NWELLS; ++w) {
        const std::span<double> rec = a.lists.WELL.subspan(std::size_t(w) * len, len);
        const int m = list_cell(g, rec);
        if (m == 0 || at(code, m) <= 0) continue;
        const double rho_inj =
            rholp(st, pt, ATMOSPHERIC_PRESSURE, rec.subspan(5, std::size_t(nc)));
        const double qr = rec[4] / spu * rho_inj;
        const double PI = rec[std::size_t(11 + nc)] / spu;
        if (PI > 0.0) {
            // Head-controlled only where the head flow cannot deliver the
            // rate asked for (the well terms have already cut the current
            // rate down to the head flow of the previous pressures).
            const double rho_w = fixed.fixed ? fixed.rho : rhol(st, pt, plold, m, lv.C);
            const double pw =
                rho_w * G * (rec[std::size_t(6 + nc)] - at(geo.ZCENTRE, m)) + ATMOSPHERIC_PRESSURE;
            double qh = PI * (pw - at(pl, m));
            if (std::abs(qh) < 1.0E-20) qh = 0.0;
            const double qask = std::abs(rec[3]) > std::abs(rec[4]) ? rec[3] / spu * rho_inj : qr;
            if ((qh < 0.0 && qask < qh) || (qh > 0.0 && qask > qh)) {
                take_off_diagonal(a, row(m), PI);
                ++diagonal_terms;
                at(a.rhs, row(m)) -= PI * pw;
                sources += std::abs(PI * (pw - at(pl, m)));
                rec[std::size_t(20 + nc)] += 1.0;
                ++a.headwells;
                continue;
            }
        }
        at(a.rhs, row(m)) -= qr;
        sources += std::abs(qr);
    }
    return sources;
}

// Boundary lists: drains, rivers, head-dependent boundaries, with the forms
// the drains and rivers choose on the iterate. Returns `sources` with the
// terms' magnitudes added; `diagonal_terms` counts the terms on a diagonal.
double list_package_rows(const State& st, const CellGrid& g, FlowSystemArrays& a,
                         std::span<const int> code, const FixedLiquid& fixed,
                         const FormSlots& slots, const RowOf& row, double sources,
                         int& diagonal_terms) {
    const STEUERCOM& sc = st.STEUERCOM;
    const PAKETCOM& pk = st.PAKETCOM;
    const FlowGeometry& geo = a.geometry;
    const std::span<const double> pl(a.levels.PL.data(), a.levels.PL.size());
    const double spu = sc.SECPERUNIT;
    const double* rho_cell = a.rho.data();
    auto rho_of = [&](int c) { return fixed.fixed ? fixed.rho : rho_cell[c]; };
    // A package term C (H - h) in pressure form, times the density.
    auto head_term = [&](int m, double C, double H, double rho) {
        const double dr = C * ((at(geo.ZCENTRE, m) - H) * rho - P0_OVER_G);
        take_off_diagonal(a, row(m), C / G);
        ++diagonal_terms;
        at(a.rhs, row(m)) += dr;
        sources += std::abs(-C / G * at(pl, m) - dr);
    };
    const auto len7 = std::size_t(7 + sc.N_comptot);
    auto for_list = [&](bool on, int count, std::span<const double> list7, auto body) {
        if (!on || count <= 0) return;
        for (int e = 0; e < count; ++e) {
            const std::span<const double> rec = list7.subspan(std::size_t(e) * len7, len7);
            const int m = list_cell(g, rec);
            if (m == 0 || at(code, m) <= 0) continue;
            const double rho = rho_of(m - 1);
            const double h =
                (at(pl, m) - ATMOSPHERIC_PRESSURE) / (rho * G) + at(geo.ZCENTRE, m);
            body(e, m, rec, rho, h);
        }
    };
    for_list(pk.DRAINON, sc.NDRAIN, a.lists.DRAI,
             [&](int e, int m, std::span<const double> rec, double rho, double h) {
                 const bool on = drain_flows(rec, h);
                 if (slots.drains) slots.drains[e] = on;
                 if (on) head_term(m, rec[4] / spu, rec[3], rho);
             });
    for_list(pk.RIVERON, sc.NRIVER, a.lists.RIVR,
             [&](int e, int m, std::span<const double> rec, double rho, double h) {
                 const double s = rec[3], Cr = rec[4] / spu, rb = rec[5];
                 const bool head_form = river_follows_head(rec, h);
                 if (slots.rivers) slots.rivers[e] = head_form;
                 if (!head_form) {
                     at(a.rhs, row(m)) -= (s - rb) * Cr * rho;
                     sources += std::abs((s - rb) * Cr * rho);
                 } else {
                     head_term(m, Cr, s, rho);
                 }
             });
    for_list(pk.GHBON, sc.NBOUND, a.lists.BNDS,
             [&](int, int m, std::span<const double> rec, double rho, double) {
                 head_term(m, rec[4] / spu, rec[3], rho);
             });
    return sources;
}

// Whether the run mode lets the liquid rows be kept: a liquid of one phase
// without transport, rows compacted for the solver "lbcg", faces of the full
// cell thickness (TRANSPART's sections then follow the geometry alone).
bool rows_keepable(const State& st, const FlowSystemArrays& a) {
    const auto n = std::size_t(std::max(st.STEUERCOM.NCELL, 0));
    return a.kept && st.STEUERCOM.NPhase == 0 && a.compact && !run_transports(st) &&
           st.SCHALTER.TRANS != 'y' && st.SCHALTER.STEPMODE != 'u' &&
           a.kept->codes.size() >= n && a.IBOUND.size() >= n &&
           a.SA.size() >= n;
}

// `res` less row r's entries off the diagonal in the banded arrays times x,
// in increasing column order (the order of the compacted rows). An empty
// slot holds 0 and a column in range: against a start value x that is not
// negative (a pressure), its term leaves res as it is.
INLINE_ALWAYS inline double banded_row_residual(const BandedEntries& b, int r, double res,
                                                const double* x) {
    const std::size_t sr = 2 * std::size_t(r);
    const unsigned l0 = unsigned(b.columns.lower0(std::size_t(r))),
                   l1 = unsigned(b.columns.lower1(std::size_t(r)));
    res -= b.upper[l0] * x[l0 >> 1];
    res -= b.upper[l1] * x[l1 >> 1];
    if (r > 0) res -= b.east[r - 1] * x[r - 1];
    if (r + 1 < b.n) res -= b.east[r] * x[r + 1];
    res -= b.upper[sr] * x[unsigned(b.columns.upper0(std::size_t(r)))];
    res -= b.upper[sr + 1] * x[unsigned(b.columns.upper1(std::size_t(r)))];
    return res;
}

// Whether SA and IA hold the rows of the grid's cells (7 NCELL + 1 positions).
bool rows_stored(const FlowSystemArrays& a, int n) {
    return a.SA.size() >= std::size_t(7 * n + 1) && a.IA.size() >= std::size_t(7 * n + 1);
}

using common::same_bits;

signed char code_sign(int code) { return static_cast<signed char>((code > 0) - (code < 0)); }

// Whether the rows kept in a.kept are those the assembly would form: the
// change record, the fixed liquid, the face options and the sign of every
// cell's liquid code are those they were formed with.
bool kept_rows_hold(const State& st, PropertyTables& pt, const FlowSystemArrays& a) {
    if (!rows_keepable(st, a)) return false;
    const FlowRowsKept& k = *a.kept;
    const STEUERCOM& sc = st.STEUERCOM;
    if (k.inputs != st.flow_inputs.generation || k.nincrement != sc.NINCREMENT ||
        k.keep_zero != (sc.ITERSCHEME >= 2) || k.rows != a.nL + a.nG + a.nS)
        return false;
    const std::span<const double> pl(a.levels.PL.data(), a.levels.PL.size());
    const FixedLiquid fixed = fixed_liquid(st, pt, pl, a.levels.C);
    if (!fixed.fixed || !same_bits(fixed.rho, k.rho) || !same_bits(fixed.eta, k.eta)) return false;
    return !common::simd::signs_differ(a.IBOUND.data(), k.codes.data(),
                                       std::size_t(std::max(sc.NCELL, 0)));
}

// Notes in a.kept what the assembly just made: the key of rows formed anew
// (or none where the mode keeps no rows), and the generation of the matrix,
// moved on unless kept rows came out with the diagonals of the last matrix.
void note_kept_rows(const State& st, PropertyTables& pt, FlowSystemArrays& a) {
    FlowRowsKept& k = *a.kept;
    const std::span<const double> pl(a.levels.PL.data(), a.levels.PL.size());
    const FixedLiquid fixed = a.compacted && rows_keepable(st, a)
                                  ? fixed_liquid(st, pt, pl, a.levels.C)
                                  : FixedLiquid{};
    if (!fixed.fixed) {
        k.inputs = k.matrix = k.offdiagonal = 0;
        return;
    }
    const STEUERCOM& sc = st.STEUERCOM;
    const auto rows = std::size_t(a.nL + a.nG + a.nS);
    if (a.reuse) {
        // Diagonals taken as kept, with no list term on them, are those
        // kept; so are those of faces and cell terms that stand with the
        // same list terms on them.
        if (!k.diagonals_taken && (k.diagonals_moved || k.terms_moved)) k.matrix = ++k.count;
        return;
    }
    k.inputs = st.flow_inputs.generation;
    k.rho = fixed.rho;
    k.eta = fixed.eta;
    k.nincrement = sc.NINCREMENT;
    k.keep_zero = sc.ITERSCHEME >= 2;
    k.rows = int(rows);
    k.last = a.last;
    for (int c = 0; c < sc.NCELL; ++c) k.codes[std::size_t(c)] = code_sign(a.IBOUND[std::size_t(c)]);
    if (k.fixed_nearby.size() >= std::size_t(sc.NCELL)) {
        const CellGrid g(sc);
        const int layer_cells = g.ncol * g.nrow;
        const signed char* const sign = k.codes.data();
        int c = 0;
        for (int l = 1; l <= g.nlay; ++l)
        for (int i = 1; i <= g.nrow; ++i)
        for (int j = 1; j <= g.ncol; ++j, ++c) {
            const bool fixed_neighbour =
                (i > 1 && sign[c - g.ncol] < 0) || (i < g.nrow && sign[c + g.ncol] < 0) ||
                (j > 1 && sign[c - 1] < 0) || (j < g.ncol && sign[c + 1] < 0) ||
                (l > 1 && sign[c - layer_cells] < 0) || (l < g.nlay && sign[c + layer_cells] < 0);
            k.fixed_nearby[std::size_t(c)] = fixed_neighbour;
        }
    }
    k.matrix = k.offdiagonal = ++k.count;
}

}  // namespace

bool level_faces(const State& st, std::span<const double> ZCENTRE) {
    const CellGrid g(st.STEUERCOM);
    if (st.STEUERCOM.NPhase != 0 || ZCENTRE.size() < std::size_t(std::max(g.ncell, 0))) return false;
    // The difference of a finite number and its own bits is +0, and so is
    // the gravity term formed from it ((z_nb - z_c) G C rbar, C and rbar
    // finite and not negative).
    int c = 0;
    for (int k = 1; k <= g.nlay; ++k)
        for (int i = 1; i <= g.nrow; ++i)
            for (int j = 1; j <= g.ncol; ++j, ++c) {
                const double z = ZCENTRE[std::size_t(c)];
                if (!std::isfinite(z)) return false;
                if (j < g.ncol && !common::same_bits(ZCENTRE[std::size_t(c + 1)], z)) return false;
                if (i < g.nrow && !common::same_bits(ZCENTRE[std::size_t(c + g.ncol)], z))
                    return false;
            }
    return true;
}

void FLOWROW1PH(State& st, PropertyTables& pt, double dt, FlowSystemArrays& a) {
    const STEUERCOM& sc = st.STEUERCOM;
    const CellGrid g(sc);
    const int n = g.ncell;
    const double spu = sc.SECPERUNIT;
    const double rho0 = st.STOFFDAT.DENS[0];
    const FlowGeometry& geo = a.geometry;
    FlowLevels& lv = a.levels;
    const FaceFactors& f = a.faces;
    const AreaInput& ar = a.area;
    const std::span<const int> code(a.IBOUND.data(), std::size_t(n));
    VERIFY(a.CF.size() >= std::size_t(3 * n) && a.GF.size() >= std::size_t(3 * n) &&
               a.SA.size() >= std::size_t(n) && a.rhs.size() >= std::size_t(n) &&
               a.x0.size() >= std::size_t(n),
           "FLOWROW1PH: system arrays shorter than the grid");
    double* Cx = a.CF.data();
    double* Cy = Cx + n;
    double* Cz = Cx + 2 * n;
    double* Gx = a.GF.data();
    double* Gy = Gx + n;
    double* Gz = Gx + 2 * n;
    const std::span<const double> pl(lv.PL.data(), lv.PL.size());
    const std::span<const double> plold(lv.PLold.data(), lv.PLold.size());
    const bool trans = st.SCHALTER.TRANS == 'y';

    // Density and viscosity of the iterate, evaluated once per cell: each
    // face and list term of the cell reads them. A fixed liquid has one
    // value for every cell and both time levels.
    const FixedLiquid fixed = fixed_liquid(st, pt, pl, lv.C);
    if (!fixed.fixed) {
        VERIFY(a.rho.size() >= std::size_t(n) && a.eta.size() >= std::size_t(n),
               "FLOWROW1PH: cell work shorter than the grid");
        for (int m = 1; m <= n; ++m) {
            if (at(code, m) == 0) continue;
            at(a.rho, m) = rhol(st, pt, pl, m, lv.C);
            at(a.eta, m) = etal(st, pt, pl, m, lv.C);
        }
    }
    const double* rho_cell = a.rho.data();
    const double* eta_cell = a.eta.data();

    // Four passes in cell order: the cell terms, the faces to the next
    // row, column and layer (stored at the cell), the rows, each face into
    // the two rows it joins, and the rows' column numbers. Slots q..q+5 of a
    // row (q = n + 2 + 6 (m - 1) for cell m): layer above,
    // previous row, previous column, next column, next row, layer below.
    // Every position of the rows' storage and every face is written, so
    // nothing needs clearing beforehand. Each pass reads a dozen arrays or
    // so (one pass over all of them outruns the memory streams), through
    // local pointers that the stores cannot move; a fixed liquid takes its
    // one density and viscosity, so that the face means are that value.
    VERIFY(a.neighbours.size() >= std::size_t(n), "FLOWROW1PH: row numbers shorter than the grid");
    const std::size_t factors = std::size_t(f.per_layer ? g.nlay : n);
    VERIFY(geo.THICK.size() >= std::size_t(n) && geo.ZCENTRE.size() >= std::size_t(n) &&
               geo.PERM.size() >= std::size_t(n) && f.btw.size() >= std::size_t(n) &&
               a.S1.covers(std::size_t(n)) && a.S2.covers(std::size_t(n)) &&
               f.fx.size() >= factors && f.fy.size() >= factors &&
               f.fz.size() >= (f.fz_per_layer ? std::size_t(g.nlay) : std::size_t(n)) &&
               (f.formed || (f.ax.size() >= std::size_t(n) && f.ay.size() >= std::size_t(n) &&
                             f.az.size() >= std::size_t(n))) &&
               plold.size() >= std::size_t(n) && pl.size() >= std::size_t(n),
           "FLOWROW1PH: cell arrays shorter than the grid");
    const int* const row_of = a.neighbours.data();  // row of each cell (1-based), 0 where none
    const int* const ib = a.IBOUND.data();
    const double* const po = plold.data();
    const double* const pli = pl.data();
    const double* const thick = geo.THICK.data();
    // The extents toward the next row and column, per cell or per row and
    // column (CellWidths); `dx` and `dy` index them for cell c of row i, column j.
    const double* const delc = geo.widths.DXCELL.data();
    const double* const delr = geo.widths.DYCELL.data();
    const bool widths_per_cell = geo.widths.per_cell;
    const auto dx = [&](int c, int i) INLINE_ALWAYS { return delc[widths_per_cell ? c : i - 1]; };
    const auto dy = [&](int c, int j) INLINE_ALWAYS { return delr[widths_per_cell ? c : j - 1]; };
    const double* const perm = geo.PERM.data();
    const double* const zc = geo.ZCENTRE.data();
    const double* const btwv = f.btw.data();
    // The storage arrays per cell or per layer (LayerValues); `s1` and `s2`
    // index them for cell c of layer k.
    const double* const s1v = a.S1.values.data();
    const double* const s2v = a.S2.values.data();
    const bool s1_per_cell = a.S1.per_cell, s2_per_cell = a.S2.per_cell;
    const auto s1 = [&](int c, int k) INLINE_ALWAYS { return s1v[s1_per_cell ? c : k - 1]; };
    const auto s2 = [&](int c, int k) INLINE_ALWAYS { return s2v[s2_per_cell ? c : k - 1]; };
    const bool factors_per_layer = f.per_layer;
    const double* const fxv = f.fx.data();
    const double* const fyv = f.fy.data();
    const double* const fzv = f.fz.data();
    const bool fz_per_layer = f.fz_per_layer;
    const double* const axv = f.ax.data();
    const double* const ayv = f.ay.data();
    const double* const azv = f.az.data();
    // The sections of faces formed where they are not held (FaceFactors::formed).
    const bool formed = f.formed;
    const FormedFaces& sections_formed = f.sections;
    // Formed at the saturated thicknesses (FormedFaces::h).
    const bool formed_saturated = formed && !sections_formed.h.empty();
    double* const SA = a.SA.data();
    int* const IA = a.IA.data();
    double* const rhs = a.rhs.data();
    double* const x0v = a.x0.data();
    const int layer_cells = g.ncol * g.nrow;
    const bool rch = st.PAKETCOM.RCHON, evt = st.PAKETCOM.EVTON;
    const bool level = a.level;  // gravity terms of the faces to the next row and column +0
    // The forms the rows choose on the iterate, kept for the form test after the solve.
    const FormSlots slots = form_slots(sc, a.forms);
    unsigned char* const cell_forms = slots.cells;
    // Summed magnitudes (kg/s) of the recharge, evapotranspiration and list
    // terms at the iterate: the throughput the solver measures its summed
    // residual against.
    double sources = 0.0;
    // Rows written compacted for the solver "lbcg" (see FlowSystemArrays::compact),
    // with their residuals at the start vector as VERDIL forms them: the start
    // values go to their rows at once, the cell terms' diagonals wait in
    // `residual` until the rows take them, each cell's row number waits in
    // rhsout for the list terms. Kept rows (FLOWSYSTEM checked the sign of
    // every cell's code) count the active cells they were formed with.
    int rows = 0;
    if (a.reuse && a.kept)
        rows = a.kept->rows;
    else
        for (int c = 0; c < n; ++c) rows += ib[c] > 0;
    const bool compacting = a.compact && rows == a.nL + a.nG + a.nS;
    VERIFY(!compacting ||
               (a.rhsout.size() >= std::size_t(n) && a.residual.size() >= std::size_t(n)),
           "FLOWROW1PH: system vectors shorter than the rows");
    // Compacted rows of a symmetric system go to the solver's banded arrays
    // (FlowSystemArrays::banded): SA takes the diagonals alone, IA nothing.
    const BandedEntries band = compacting && !a.further.empty()
                                   ? banded_entries(a.further, a.further_column, rows)
                                   : BandedEntries{};
    const bool banded = band.n > 0;
    // A run whose rows go to the banded arrays alone stores no rows: where
    // the count of unknowns fails, they are numbered anew without them.
    const bool stored = rows_stored(a, n);
    VERIFY(banded || stored || (a.compact && !compacting && !a.further.empty()),
           "FLOWROW1PH: system arrays shorter than the grid");
    if (!banded && stored) at(a.IA, 1) = n + 2;
    const bool keep_zero = sc.ITERSCHEME >= 2;  // a Newton system keeps its zero values
    int w = rows + 1;                           // next position of the compacted storage (0-based)
    double* const resv = compacting ? a.residual.data() : nullptr;
    // Rows kept from the last assembly (FLOWSYSTEM checked their key): the
    // faces (pass 2) stand, the rows take their kept values and columns.
    const bool reuse = a.reuse && compacting && fixed.fixed;
    VERIFY(reuse == a.reuse, "FLOWROW1PH: kept rows of another system");
    // Kept rows take their kept diagonals (FlowRowsKept::diag) where those
    // are the ones the faces and cell terms would form: decided after the
    // cell terms, from the forms of the cells' storage (their bits moved,
    // any of them partly full) and the terms on a diagonal of the list rows.
    unsigned char forms_moved = 0, partly_full = 0;
    int diagonal_terms = 0;
    bool diagonals_kept = false;
    // Kept rows: whether a diagonal of faces and cell terms differs from the
    // last assembly's (SA holds those once the list terms are taken off).
    bool diagonals_moved = false;

    // Face terms kept from the last assembly: those of the cells whose
    // face sections and codes did not change (FaceSectionsKept marks) stand
    // where the fixed liquid is the same.
    FaceSectionsKept* const sections = a.sections;
    const bool faces_kept = sections && fixed.fixed && !reuse && sections->marked &&
                            sections->inputs == st.flow_inputs.generation &&
                            sections->faces == sections->inputs &&
                            same_bits(sections->rho, fixed.rho) &&
                            same_bits(sections->eta, fixed.eta) &&
                            sections->cells.size() >= std::size_t(n);
    const unsigned char* const marks = faces_kept ? sections->cells.data() : nullptr;
    // The faces without a positive section, for the face flows (FaceSectionsKept::closed).
    const std::size_t closed_words = (std::size_t(n) + 63) / 64;
    std::uint64_t* const closed = sections && f.formed && !sections->closed.empty()
                                      ? sections->closed.data()
                                      : nullptr;
    VERIFY(!closed || sections->closed.size() >= 3 * closed_words,
           "FLOWROW1PH: closed faces shorter than the grid");
    // Marks face c of slice (0 column, 1 row, 2 layer) closed where its section is not positive.
    const auto note_closed = [&](std::size_t slice, int c, double area) INLINE_ALWAYS {
        if (!closed) return;
        std::uint64_t& word = closed[slice * closed_words + (std::size_t(c) >> 6)];
        const std::uint64_t bit = std::uint64_t(1) << (unsigned(c) & 63u);
        word = area > 0.0 ? word & ~bit : word | bit;
    };
    if (sections && !reuse) {
        const bool formed = fixed.fixed && sections->inputs != 0 &&
                            sections->inputs == st.flow_inputs.generation;
        sections->faces = formed ? sections->inputs : 0;
        sections->rho = fixed.rho, sections->eta = fixed.eta;
    }

    auto pass = [&]<bool FIXED>() INLINE_ALWAYS {
        const double rho_f = fixed.rho, eta_f = fixed.eta;
        const double ratio_f = rho_f / eta_f;
        auto rho_at = [&](int c) { return FIXED ? rho_f : rho_cell[c]; };
        auto eta_at = [&](int c) { return FIXED ? eta_f : eta_cell[c]; };
        // Horizontal face from cell c to nb (0-based): permeabilities in
        // series over the extents em (of c) and enb (of nb); C and Gv are the face conductance
        // and gravity term.
        auto horizontal = [&](int c, int nb, double em, double enb, double fm, double am,
                              double rho, double eta, double& C, double& Gv) INLINE_ALWAYS {
            double rbar = rho_f, ratio = ratio_f;
            if constexpr (!FIXED) {
                const double rn = rho_at(nb), en = eta_at(nb);
                rbar = (rho * em + rn * enb) / (em + enb);
                ratio = rbar / ((eta * em + en * enb) / (em + enb));
            }
            const double km = perm[c], kn = perm[nb];
            const double D = em * kn + km * enb;
            C = D > 0.0 ? fm * am * 2.0 * km * kn * ratio / D : 0.0;
            Gv = (zc[nb] - zc[c]) * G * C * rbar;
        };
        // One direction's two faces of row c: the face to the next cell
        // (stored at c) and the face to the previous cell (stored there).
        // `own` false: the cell's own face is one below the last layer,
        // which holds +0 (pass 2) and would leave diag and r as they are: it
        // is not read.
        // GRAV false: the direction's gravity terms are +0 (FlowSystemArrays::
        // level) and not read; subtracting +0 changes nothing, adding it is kept.
        auto faces = [&]<bool GRAV>(int c, double* s, double& diag, double& r, const double* Cv,
                                    const double* Gv, int step, bool has_prev, bool has_next,
                                    int prev_slot, int next_slot, bool own) INLINE_ALWAYS {
            if (own) {
                diag -= Cv[c];
                if constexpr (GRAV) r -= Gv[c];
            }
            if (has_prev) {
                const int nb = c - step;
                diag -= Cv[nb];
                r += GRAV ? Gv[nb] : 0.0;
                s[prev_slot] = Cv[nb];
                if (ib[nb] < 0) r -= Cv[nb] * po[nb];
            } else {
                s[prev_slot] = 0.0;
            }
            if (has_next) {
                const int nb = c + step;
                s[next_slot] = Cv[c];
                if (ib[nb] < 0) r -= Cv[c] * po[nb];
            } else {
                s[next_slot] = 0.0;
            }
        };
        // The column numbers of one direction's two slots of row c: the
        // rows of the neighbours `step` cells before and after it, 0 outside
        // the grid and where a neighbour has no row.
        auto columns = [&](int c, int* col, bool has_prev, bool has_next, int prev_slot,
                           int next_slot, int step) INLINE_ALWAYS {
            col[prev_slot] = has_prev ? row_of[c - step] : 0;
            col[next_slot] = has_next ? row_of[c + step] : 0;
        };
        // The column numbers of the six slots of row c (row i, column j, layer k).
        auto row_columns = [&](int c, int i, int j, int k, int* col) INLINE_ALWAYS {
            columns(c, col, i > 1, i < g.nrow, 1, 4, g.ncol);
            columns(c, col, j > 1, j < g.ncol, 2, 3, 1);
            columns(c, col, k > 1, k < g.nlay, 0, 5, layer_cells);
        };
        // 1. Cell terms: storage, recharge and evapotranspiration into the
        // diagonal, the right-hand side and the start values.
        // A fixed liquid's storage terms in the form of the old level come
        // from fixed_storage by blocks of cells; a cell whose iterate splits
        // the form (storage_splits) takes liquid_storage_at.
        constexpr int BLOCK = 64;
        double block_diag[BLOCK], block_rhs[BLOCK], block_ws[BLOCK];
        CellWidthBlocks<BLOCK> block_widths(geo.widths);
        LayerValueBlock<BLOCK> block_s1(a.S1), block_s2(a.S2);
        std::uint64_t block_splits = 0;  // the cells of the block that split the form
        const FixedStorageIn storage_in{nullptr, nullptr, delc,  delr, thick,
                                        po,      btwv,    rho0,  rho_f, dt};
        int c = 0, row1 = 0;
        for (int k = 1; k <= g.nlay; ++k)
        for (int i = 1; i <= g.nrow; ++i)
        for (int j = 1; j <= g.ncol; ++j, ++c) {
            if constexpr (FIXED) {
                if (c % BLOCK == 0) {
                    FixedStorageIn in = storage_in;
                    for (const double** q : {&in.dz, &in.p_old, &in.btw}) *q += c;
                    in.S1 = block_s1.at(std::size_t(c), std::size_t(std::min(BLOCK, n - c)));
                    in.S2 = block_s2.at(std::size_t(c), std::size_t(std::min(BLOCK, n - c)));
                    block_widths.at(std::size_t(c), std::size_t(std::min(BLOCK, n - c)), in.delc,
                                    in.delr);
                    fixed_storage(in, std::min(BLOCK, n - c), block_diag, block_rhs, block_ws);
                    block_splits = common::simd::storage_splits(
                        ib + c, thick + c, po + c, block_ws, pli + c, rho_f, std::min(BLOCK, n - c));
                }
            }
            double diag = 0.0, r = 0.0, x0 = 0.0;
            if (ib[c] > 0) {
                const int m = c + 1;
                const double rho = rho_at(c);
                const double rho_old = FIXED ? rho_f : rhol(st, pt, plold, m, lv.Cold);
                const double p_old = po[c];
                const double dz = thick[c];
                const double btw = btwv[c];
                double drho = 0.0;
                if (!FIXED &&
                    saturated_fraction(liquid_saturated_thickness(dz, p_old, rho_old), dz) >
                        WS_TABLE)
                    drho = drhodp(st, pt, lv.PLold, m, lv.C, 'l');
                LiquidStorage s;
                if constexpr (FIXED) {
                    const int b = c % BLOCK;
                    s.ws = block_ws[b];
                    if ((block_splits >> b) & 1u)
                        s = liquid_storage_at(pli[c], s1(c, k), s2(c, k), rho0, dx(c, i),
                                              dy(c, j), rho, rho_old, drho, dz, p_old, btw, dt);
                    else
                        s.diag = block_diag[b], s.rhs = block_rhs[b];
                } else {
                    s = liquid_storage_at(pli[c], s1(c, k), s2(c, k), rho0, dx(c, i), dy(c, j),
                                          rho, rho_old, drho, dz, p_old, btw, dt);
                }
                if (cell_forms) {
                    const auto form = static_cast<unsigned char>(
                        static_cast<unsigned char>(s.form) |
                        (s.ws > WS_TABLE ? ELASTIC_OLD_LEVEL : 0) |
                        (s.ws > WS_TABLE && s.ws != 1.0 ? PARTLY_FULL : 0));
                    forms_moved |= static_cast<unsigned char>(form ^ cell_forms[c]);
                    partly_full |= form;
                    cell_forms[c] = form;
                }
                diag = s.diag;
                r = s.rhs;
                x0 = p_old;
                if (trans) {
                    const double rho_c = FIXED ? rho_f : rhol(st, pt, plold, m, lv.C);
                    r += (rho_c - rho_old) * s2(c, k) * btw / dt;
                }
                const int areal = (i - 1) * g.ncol + j;
                if (rch) {
                    const int layer = g.nlay < 2 ? 1 : at(ar.IRCH, areal);
                    if (layer == k) {
                        const double R = at(ar.RECH, areal) / spu;
                        double dens = rho;
                        if (R > 0.0 && at(ar.densflag, m) != 0)
                            dens = FIXED ? rho_f : rhol0(st, pt, pl, areal, ar.CRCH);
                        r -= R * dens;
                        sources += std::abs(R * dens);
                    }
                }
                if (evt) {
                    const int layer = g.nlay < 2 ? 1 : at(ar.IEVT, areal);
                    if (layer == k) {
                        const double z = zc[c];
                        const double surf = at(ar.SURF, areal);
                        const double X = at(ar.EXDP, areal);
                        const double Em = at(ar.EVTR, areal) / spu;
                        const double h = (pli[c] - ATMOSPHERIC_PRESSURE) / (rho * G) + z;
                        if (h > surf) {
                            r += rho0 * Em;
                            sources += rho0 * Em;
                        } else if (h > surf - X) {
                            diag -= rho0 * Em / (X * rho * G);
                            sources += rho0 * Em * std::clamp((h - surf + X) / X, 0.0, 1.0);
                            r -= rho0 * Em * (surf - X - z + P0_OVER_G / rho) / X;
                        }
                    }
                }
            }
            if (compacting) {
                resv[c] = diag;
                if (ib[c] > 0) x0v[row1++] = x0;
            } else {
                SA[c] = diag;
                x0v[c] = x0;
            }
            rhs[c] = r;
        }
        // The kept diagonals stand where the last assembly's were its faces
        // and cell terms alone, of the same step length, and every cell's
        // storage keeps its form in a range whose diagonal does not follow
        // the old level (see StorageForm, liquid_storage_terms).
        diagonals_kept = reuse && cell_forms && !evt && a.kept->plain &&
                         same_bits(a.kept->dt, dt) && forms_moved == 0 &&
                         (partly_full & PARTLY_FULL) == 0;
        // 2. The faces to the next row, column and layer, stored at the cell.
        // Cells whose marks show no change keep their faces (marks).
        // PER_CELL: the widths are held per cell (CellWidths::per_cell), else
        // per row and column. LAYER_FACTORS: fy, fx and fz all hold one value
        // a layer (FaceFactors::per_layer, fz_per_layer), read once a layer.
        auto face_terms = [&]<bool KEPT, bool PER_CELL, bool LAYER_FACTORS>() INLINE_ALWAYS {
            c = 0;
            for (int k = 1; k <= g.nlay && !reuse; ++k)
            for (int i = 1; i <= g.nrow; ++i) {
            // The widths of row i and of the next row where they are held per row.
            const double dx_row = PER_CELL ? 0.0 : delc[i - 1];
            const double dx_next = PER_CELL || i == g.nrow ? 0.0 : delc[i];
            for (int j = 1; j <= g.ncol; ++j, ++c) {
                // The face below follows the two cells' codes alone: where
                // they did not change it keeps its terms.
                bool layer_face = true;
                if constexpr (KEPT) {
                    const unsigned row = i < g.nrow ? marks[c + g.ncol] : 0u;
                    const unsigned column = j < g.ncol ? marks[c + 1] : 0u;
                    const unsigned layer = k < g.nlay ? marks[c + layer_cells] : 0u;
                    layer_face = ((marks[c] | layer) & 2u) != 0;
                    if (((marks[c] | row | column) & 1u) == 0 && !layer_face) continue;
                }
                double cy = 0.0, gy = 0.0, cx = 0.0, gx = 0.0, cz = 0.0, gz = 0.0;
                if (ib[c] != 0) {
                    // FaceFactors::row_column_index and layer_index.
                    const int fc = LAYER_FACTORS || factors_per_layer ? k - 1 : c;
                    const int fzc = LAYER_FACTORS || fz_per_layer ? k - 1 : c;
                    const double rho = rho_at(c);
                    const double eta = eta_at(c);
                    const double dx_c = PER_CELL ? delc[c] : dx_row;
                    const double dy_c = delr[PER_CELL ? c : j - 1];
                    // At saturated thicknesses: the cell or the one in the next row is thin.
                    const bool thin = formed_saturated &&
                                      (sections_formed.is_thin(std::size_t(c)) ||
                                       (i < g.nrow && sections_formed.is_thin(std::size_t(c + g.ncol))));
                    if (i < g.nrow && ib[c + g.ncol] != 0) {
                        const int nb = c + g.ncol;
                        const double dx_nb = PER_CELL ? delc[nb] : dx_next;
                        const double dy_nb = delr[PER_CELL ? nb : j - 1];
                        const double area =
                            formed_saturated
                                ? sections_formed.open_saturated(std::size_t(c), std::size_t(nb),
                                                                 dy_c, dy_nb, dx_c, dx_nb, thin)
                            : formed ? sections_formed.horizontal(std::size_t(c), std::size_t(nb),
                                                                  dy_c, dy_nb, dx_c, dx_nb)
                                     : ayv[c];
                        note_closed(1, c, area);
                        horizontal(c, nb, dx_c, dx_nb, fyv[fc], area, rho, eta, cy, gy);
                    }
                    if (j < g.ncol && ib[c + 1] != 0) {
                        const double dy_nb = delr[PER_CELL ? c + 1 : j];
                        const double dx_nb = PER_CELL ? delc[c + 1] : dx_row;
                        const double area =
                            formed_saturated
                                ? sections_formed.open_saturated(
                                      std::size_t(c), std::size_t(c + 1), dx_c, dx_nb, dy_c,
                                      dy_nb, thin || sections_formed.is_thin(std::size_t(c + 1)))
                            : formed ? sections_formed.horizontal(std::size_t(c),
                                                                  std::size_t(c + 1), dx_c, dx_nb,
                                                                  dy_c, dy_nb)
                                     : axv[c];
                        note_closed(0, c, area);
                        horizontal(c, c + 1, dy_c, dy_nb, fxv[fc], area, rho, eta, cx, gx);
                    }
                    if (layer_face && k < g.nlay && ib[c + layer_cells] != 0) {
                        const int nb = c + layer_cells;
                        const double area =
                            formed ? sections_formed.vertical(
                                         std::size_t(c), std::size_t(nb), dx_c * dy_c,
                                         (PER_CELL ? delc[nb] : dx_row) *
                                             delr[PER_CELL ? nb : j - 1])
                                   : azv[c];
                        note_closed(2, c, area);
                        double rbar = rho_f, ratio = ratio_f;
                        if constexpr (!FIXED) {
                            const double rn = rho_at(nb), en = eta_at(nb);
                            const double dm = thick[c], dn = thick[nb];
                            rbar = (rho * dm + rn * dn) / (dm + dn);
                            ratio = rbar / ((eta * dm + en * dn) / (dm + dn));
                        }
                        cz = fzv[fzc] * area * ratio;
                        gz = (zc[nb] - zc[c]) * G * cz * rbar;
                    }
                }
                // The gravity terms of level faces are zeros: they leave pages
                // of zeros untouched. The faces below the last layer are
                // neither written nor read: they keep the zeros of the
                // allocation, the pages of which are handed back.
                Cy[c] = cy, Cx[c] = cx;
                if (!level) {
                    store_keeping_zero_pages(Gy[c], gy);
                    store_keeping_zero_pages(Gx[c], gx);
                }
                if (k < g.nlay && layer_face) Cz[c] = cz, Gz[c] = gz;
            }
            }
        };
        auto face_terms_of = [&]<bool KEPT, bool PER_CELL>() INLINE_ALWAYS {
            if (factors_per_layer && fz_per_layer)
                face_terms.template operator()<KEPT, PER_CELL, true>();
            else
                face_terms.template operator()<KEPT, PER_CELL, false>();
        };
        if (FIXED && marks && widths_per_cell)
            face_terms_of.template operator()<true, true>();
        else if (FIXED && marks)
            face_terms_of.template operator()<true, false>();
        else if (widths_per_cell)
            face_terms_of.template operator()<false, true>();
        else
            face_terms_of.template operator()<false, false>();
        // The faces of the row of cell c (row i, column j, layer k) into its
        // diagonal, right-hand side and slots.
        auto row_faces = [&]<bool LEVEL>(int c, int i, int j, int k, double* s, double& diag,
                                         double& r) INLINE_ALWAYS {
            faces.template operator()<!LEVEL>(c, s, diag, r, Cy, Gy, g.ncol, i > 1, i < g.nrow, 1,
                                              4, true);
            faces.template operator()<!LEVEL>(c, s, diag, r, Cx, Gx, 1, j > 1, j < g.ncol, 2, 3,
                                              true);
            faces.template operator()<true>(c, s, diag, r, Cz, Gz, layer_cells, k > 1, k < g.nlay,
                                            0, 5, k < g.nlay);
        };
        // The right-hand side's part of one direction's two faces of row c
        // (the operations of `faces` on r, in their order). FIXED_NEAR false:
        // no neighbour of the cell has a fixed level, whose term is then not sought.
        auto face_rhs = [&]<bool GRAV, bool FIXED_NEAR>(int c, double& r, const double* Cv,
                                                        const double* Gv, int step, bool has_prev,
                                                        bool has_next, bool own) INLINE_ALWAYS {
            if constexpr (GRAV) {
                if (own) r -= Gv[c];
            }
            if (has_prev) {
                const int nb = c - step;
                r += GRAV ? Gv[nb] : 0.0;
                if (FIXED_NEAR && ib[nb] < 0) r -= Cv[nb] * po[nb];
            }
            if (FIXED_NEAR && has_next) {
                const int nb = c + step;
                if (ib[nb] < 0) r -= Cv[c] * po[nb];
            }
        };
        // The three directions' parts of the right-hand side of row c.
        auto row_rhs = [&]<bool LEVEL, bool FIXED_NEAR>(int c, int i, int j, int k, double& r)
                           INLINE_ALWAYS {
            face_rhs.template operator()<!LEVEL, FIXED_NEAR>(c, r, Cy, Gy, g.ncol, i > 1,
                                                             i < g.nrow, true);
            face_rhs.template operator()<!LEVEL, FIXED_NEAR>(c, r, Cx, Gx, 1, j > 1, j < g.ncol,
                                                             true);
            face_rhs.template operator()<true, FIXED_NEAR>(c, r, Cz, Gz, layer_cells, k > 1,
                                                           k < g.nlay, k < g.nlay);
        };
        // The row of each active cell c in turn: its faces into the
        // diagonal and right-hand side (KEPT_DIAGONAL: the right-hand side
        // alone, the diagonal the kept one), the residual begun with the
        // diagonal's term; `entries(row, s, res, i, j, k)` takes the entries
        // off the diagonal (slots s) into the row and the residual, then the
        // row's diagonal, right-hand side and residual are stored (COMPARED:
        // and compared with the diagonal SA held, into diagonals_moved).
        auto each_row_of = [&]<bool KEPT_DIAGONAL, bool LEVEL, bool COMPARED>(auto&& entries)
                               INLINE_ALWAYS {
            c = 0;
            int row = 0;
            double* const rows_of = a.rhsout.data();
            bool moved = false;  // a diagonal differs from the one SA holds
            // Which cells have a neighbour of fixed level (FlowRowsKept::fixed_nearby).
            const unsigned char* const nearby =
                KEPT_DIAGONAL && a.kept->fixed_nearby.size() >= std::size_t(n)
                    ? a.kept->fixed_nearby.data()
                    : nullptr;
            for (int k = 1; k <= g.nlay; ++k)
            for (int i = 1; i <= g.nrow; ++i)
            for (int j = 1; j <= g.ncol; ++j, ++c) {
                if (ib[c] <= 0) continue;
                double diag, r = rhs[c];
                double s[6];
                if constexpr (KEPT_DIAGONAL) {
                    diag = SA[row];
                    if (nearby && nearby[c] == 0)
                        row_rhs.template operator()<LEVEL, false>(c, i, j, k, r);
                    else
                        row_rhs.template operator()<LEVEL, true>(c, i, j, k, r);
                } else {
                    diag = resv[c];
                    row_faces.template operator()<LEVEL>(c, i, j, k, s, diag, r);
                }
                double res = r - diag * x0v[row];
                entries(row, s, res, i, j, k);
                if constexpr (COMPARED) moved |= !same_bits(SA[row], diag);
                SA[row] = diag;
                rhs[row] = r;
                resv[row] = res;
                rows_of[c] = double(row);
                ++row;
            }
            diagonals_moved |= moved;
        };
        auto each_row = [&]<bool KEPT_DIAGONAL, bool COMPARED = false>(auto&& entries)
                            INLINE_ALWAYS {
            if (level)
                each_row_of.template operator()<KEPT_DIAGONAL, true, COMPARED>(entries);
            else
                each_row_of.template operator()<KEPT_DIAGONAL, false, COMPARED>(entries);
        };
        if (reuse) {
            // 3. The kept rows: the faces into the diagonals and right-hand
            // sides as below, the residual from the kept values and columns.
            // The last assembly's list terms come off SA's diagonals first
            // (in reverse order), which then hold its faces and cell terms.
            const FlowRowsKept& kr = *a.kept;
            if (kr.terms_complete)
                for (int t = kr.terms_noted; t-- > 0;)
                    SA[kr.terms[std::size_t(t)].row - 1] = kr.terms[std::size_t(t)].before;
            else
                diagonals_moved = true;
            if (!banded) IA[0] = w + 1;  // the first row's start (the grid's was written above)
            auto kept_entries = [&](int row, const double*, double& res, int, int, int)
                                    INLINE_ALWAYS {
                if (banded) {
                    res = banded_row_residual(band, row, res, x0v);
                } else {
                    for (int p = IA[row] - 1, end = IA[row + 1] - 1; p < end; ++p)
                        res -= SA[p] * x0v[IA[p] - 1];
                }
            };
            // Diagonals formed anew are compared with the last ones for a
            // step length that stands; another step length moves them (a
            // factorisation formed anew from diagonals that stood after all
            // is the one kept).
            if (diagonals_kept) {
                each_row.template operator()<true>(kept_entries);
            } else if (same_bits(kr.dt, dt)) {
                each_row.template operator()<false, true>(kept_entries);
            } else {
                diagonals_moved = true;
                each_row.template operator()<false>(kept_entries);
            }
            w = a.kept->last;
            return;
        }
        if (compacting) {
            // 3. and 4. The rows, compacted: each face into both rows it
            // joins, the slots with a column (and, but for a Newton system,
            // a value) in slot order.
            // Locals, which the stores into the rows cannot move.
            int pos = w;
            const bool kz = keep_zero;
            long long unpaired = 0;
            each_row.template operator()<false>([&](int row, const double* s, double& res, int i,
                                                    int j, int k) INLINE_ALWAYS {
                int col[6];
                row_columns(c, i, j, k, col);
                if (banded) {
                    // The row's entries into the banded arrays (slots 0..2
                    // lie below the diagonal, 3..5 above it, in increasing
                    // column order), the residual and the count of
                    // positions as the compacted rows make them.
                    BandedRow br(band, row);
                    auto put = [&](double v, int col, bool below) INLINE_ALWAYS {
                        const bool kept = col > 0 && (kz || v != 0.0);
                        const double u = x0v[kept ? col - 1 : 0];
                        res = kept ? res - v * u : res;
                        pos += kept;
                        if (col > 0 && v != 0.0) {
                            if (below)
                                add_lower(band, br, col - 1, v);
                            else
                                add_upper(br, col - 1, v);
                        }
                    };
                    for (int slot = 0; slot < 6; ++slot) put(s[slot], col[slot], slot < 3);
                    unpaired += br.unpaired;
                    VERIFY(store_banded_row(band, br),
                           "FLOWROW1PH: liquid row outside the banded form");
                    return;
                }
                IA[row] = pos + 1;
                // Each slot is written at the next position, which moves on
                // past the kept ones (the storage holds 7 n + 1 positions and
                // a row at most 6 slots). A slot without a neighbour's row
                // (the grid's edges among them) has column 0.
                auto put = [&](double v, int col) INLINE_ALWAYS {
                    const bool kept = col > 0 && (kz || v != 0.0);
                    SA[pos] = v;
                    IA[pos] = col;
                    const double u = x0v[kept ? col - 1 : 0];
                    res = kept ? res - v * u : res;
                    pos += kept;
                };
                for (int slot = 0; slot < 6; ++slot) put(s[slot], col[slot]);
            });
            VERIFY(unpaired == 0, "FLOWROW1PH: liquid rows not symmetric");
            if (!banded) IA[rows] = pos + 1;
            w = pos;
            return;
        }
        if (!stored) return;
        // 3. The rows: each face into both rows it joins.
        c = 0;
        for (int k = 1; k <= g.nlay; ++k)
        for (int i = 1; i <= g.nrow; ++i)
        for (int j = 1; j <= g.ncol; ++j, ++c) {
            const int q = n + 2 + 6 * c;
            if (ib[c] > 0) {
                double diag = SA[c], r = rhs[c];
                if (level)
                    row_faces.template operator()<true>(c, i, j, k, SA + q - 1, diag, r);
                else
                    row_faces.template operator()<false>(c, i, j, k, SA + q - 1, diag, r);
                SA[c] = diag;
                rhs[c] = r;
            } else {
                std::fill_n(SA + q - 1, 6, 0.0);
            }
        }
        // 4. The rows' start positions and the column numbers of their slots.
        c = 0;
        for (int k = 1; k <= g.nlay; ++k)
        for (int i = 1; i <= g.nrow; ++i)
        for (int j = 1; j <= g.ncol; ++j, ++c) {
            const int q = n + 2 + 6 * c;
            IA[c + 1] = q + 6;
            int* col = IA + q - 1;
            if (ib[c] > 0) {
                row_columns(c, i, j, k, col);
            } else {
                std::fill_n(col, 6, 0);
            }
        }
    };
    if (fixed.fixed)
        pass.template operator()<true>();
    else
        pass.template operator()<false>();

    // The boundary lists: wells, drains, rivers, head-dependent boundaries,
    // whose terms on the diagonals are noted for the next assembly of kept rows.
    if (FlowRowsKept* const k = a.kept) {
        k->diagonals_moved = diagonals_moved;
        k->terms_before = k->terms_noted;
        k->terms_noted = 0;
        k->terms_moved = false;
        k->terms_complete = true;
    }
    const RowOf row{compacting ? a.rhsout.data() : nullptr, resv};
    if (st.PAKETCOM.WELLON && sc.NWELLS > 0)
        sources = well_rows(st, pt, g, a, code, fixed, row, sources, diagonal_terms);
    sources = list_package_rows(st, g, a, code, fixed, slots, row, sources, diagonal_terms);
    a.throughput = 0.5 * sources;
    a.compacted = compacting;
    if (a.kept) {
        // What the next assembly's kept diagonals need (FlowRowsKept::plain).
        FlowRowsKept& k = *a.kept;
        k.terms_moved |= k.terms_noted != k.terms_before || !k.terms_complete;
        k.plain = compacting && fixed.fixed && cell_forms && !evt && diagonal_terms == 0 &&
                  (partly_full & PARTLY_FULL) == 0;
        k.dt = dt;
        k.diagonals_taken = diagonals_kept && diagonal_terms == 0;
    }
    if (!compacting) return;
    // The residuals of the rows with list terms are formed again (in VERDIL's
    // order); a Picard system hands its residual to the solver.
    const bool correction = sc.ITERSCHEME <= 1;
    double* const rhsout = a.rhsout.data();
    for (int r = 0; r < rows; ++r) {
        if (std::isnan(resv[r])) {
            double res = rhs[r] - SA[r] * x0v[r];
            if (banded)
                res = banded_row_residual(band, r, res, x0v);
            else
                for (int k = IA[r]; k < IA[r + 1]; ++k) res -= SA[k - 1] * x0v[IA[k - 1] - 1];
            resv[r] = res;
        }
        rhsout[r] = correction ? resv[r] : rhs[r];
    }
    a.last = w;
    a.banded = banded;
}

int liquid_form_changes(State& st, PropertyTables& pt, const FlowSystemArrays& a) {
    const STEUERCOM& sc = st.STEUERCOM;
    const FormSlots slots = form_slots(sc, a.forms);
    if (!slots.cells || sc.NPhase != 0) return 0;
    const CellGrid g(sc);
    const FlowLevels& lv = a.levels;
    const std::span<const double> pl(lv.PL.data(), lv.PL.size());
    const std::span<const double> plold(lv.PLold.data(), lv.PLold.size());
    const FixedLiquid fixed = fixed_liquid(st, pt, pl, lv.C);
    int changes = 0;
    // The kept forms tell the range of the old level (the rows formed it).
    if (fixed.fixed) {
        // One density: every cell is tested without a branch, an inactive
        // one counting no change.
        const int* const code = a.IBOUND.data();
        const double* const dz = a.geometry.THICK.data();
        const double* const p_old = plold.data();
        const double* const p = pl.data();
        const unsigned char* const kept = slots.cells;
        const auto n = std::size_t(g.ncell);
        VERIFY(a.IBOUND.size() >= n && a.geometry.THICK.size() >= n && plold.size() >= n &&
                   pl.size() >= n,
               "liquid_form_changes: cell arrays shorter than the grid");
        // By blocks of 64 (storage_splits_flagged): a cell whose bit is set
        // takes the other form of its range, FALL or RISE; a block whose
        // kept forms are all the old level's counts its bits.
        constexpr int BLOCK = 64;
        for (int c0 = 0; c0 < g.ncell; c0 += BLOCK) {
            const int nb = std::min(BLOCK, g.ncell - c0);
            const std::uint64_t bits = common::simd::storage_splits_flagged(
                code + c0, dz + c0, p_old + c0, kept + c0, ELASTIC_OLD_LEVEL, p + c0, fixed.rho, nb);
            // The kept forms of the block gathered eight at a time.
            std::uint64_t kept_forms = 0;
            int b0 = 0;
            for (; b0 + 8 <= nb; b0 += 8) {
                std::uint64_t eight;
                std::memcpy(&eight, kept + c0 + b0, sizeof eight);
                kept_forms |= eight;
            }
            for (; b0 < nb; ++b0) kept_forms |= kept[c0 + b0];
            if ((kept_forms & (FORM_BITS * 0x0101010101010101ull)) == 0) {
                changes += std::popcount(bits);
                continue;
            }
            for (int b = 0; b < nb; ++b) {
                const int c = c0 + b;
                const StorageForm form = ((bits >> b) & 1u) == 0 ? StorageForm::OLD_LEVEL
                                         : (kept[c] & ELASTIC_OLD_LEVEL) != 0 ? StorageForm::FALL
                                                                               : StorageForm::RISE;
                changes += int(code[c] > 0) &
                           int(static_cast<unsigned char>(form) != (kept[c] & FORM_BITS));
            }
        }
    }
    for (int m = 1; !fixed.fixed && m <= g.ncell; ++m) {
        if (at(a.IBOUND, m) <= 0) continue;
        const double dz = at(a.geometry.THICK, m), p_old = at(plold, m);
        const double rho_old = fixed.fixed ? fixed.rho : rhol(st, pt, plold, m, lv.Cold);
        const unsigned char kept = slots.cells[m - 1];
        const StorageForm form = storage_form_in_range((kept & ELASTIC_OLD_LEVEL) != 0, dz, p_old,
                                                       rho_old, at(pl, m));
        changes += static_cast<unsigned char>(form) != (kept & FORM_BITS);
    }
    const PAKETCOM& pk = st.PAKETCOM;
    const auto len7 = std::size_t(7 + sc.N_comptot);
    auto each = [&](bool on, int count, std::span<const double> list7, const unsigned char* kept,
                    auto form) {
        if (!on || count <= 0) return;
        for (int e = 0; e < count; ++e) {
            const std::span<const double> rec = list7.subspan(std::size_t(e) * len7, len7);
            const int m = list_cell(g, rec);
            if (m == 0 || at(a.IBOUND, m) <= 0) continue;
            const double rho = fixed.fixed ? fixed.rho : rhol(st, pt, pl, m, lv.C);
            const double h =
                (at(pl, m) - ATMOSPHERIC_PRESSURE) / (rho * G) + at(a.geometry.ZCENTRE, m);
            changes += form(rec, h) != bool(kept[e]);
        }
    };
    each(pk.DRAINON, sc.NDRAIN, a.lists.DRAI, slots.drains, drain_flows);
    each(pk.RIVERON, sc.NRIVER, a.lists.RIVR, slots.rivers, river_follows_head);
    return changes;
}

CapillaryTerms capillary_terms(const State& st, const PropertyTables& pt, double pg, int d,
                               double Sw) {
    const double Pc = pcapsw(st, pt, 0, pg, d, Sw);
    const double s = std::max(1.0E-10, -dpcapds(st, pt, d, Sw));
    CapillaryTerms t;
    t.diag = st.STOFFDAT.PSCALE * s;
    // A flat stretch of the curve keeps its capillary pressure (lagged at the
    // iterate), so that the row never sets pg - pl to 0 where the curve does not.
    t.rhs = Pc + Sw * s;
    return t;
}

void capillary_rows(const State& st, const PropertyTables& pt, FlowSystemArrays& a) {
    const STEUERCOM& sc = st.STEUERCOM;
    const int n = sc.NCELL;
    // L and T are the liquid and gas unknown numbers of the cell: the running
    // counts of cells with a liquid and with a gas code above 0.
    int L = 0, T = 0;
    for (int m = 1; m <= n; ++m) {
        const int r = 2 * n + m;
        const bool liq = at(a.IBOUND, m) > 0;
        const bool gas = at(a.IBOUND, n + m) > 0;
        if (liq) ++L;
        if (gas) ++T;
        const int d = at(a.IROCK, m);
        if (liq && gas && d > 0) {
            at(a.x0, r) = at(a.levels.SWold, m) / st.STOFFDAT.PSCALE;
            const CapillaryTerms t =
                capillary_terms(st, pt, at(a.levels.PG, m), d, at(a.levels.SW, m));
            at(a.SA, r) = t.diag;
            at(a.rhs, r) = t.rhs;
            const int k = at(a.IA, r);
            at(a.SA, k) = -1.0;
            at(a.IA, k) = L;
            at(a.SA, k + 1) = 1.0;
            at(a.IA, k + 1) = a.nL + T;
        }
        at(a.IA, r + 1) = at(a.IA, r) + 2;
    }
}

void FLOWSYSTEM(State& st, PropertyTables& pt, double dt, FlowSystemArrays& a) {
    STEUERCOM& sc = st.STEUERCOM;
    const int n = sc.NCELL;
    // The liquid rows write every position they use; the other models clear first.
    if (sc.NPhase != 0) {
        std::fill(a.rhs.begin(), a.rhs.end(), 0.0);
        std::fill(a.SA.begin(), a.SA.end(), 0.0);
        std::fill(a.IA.begin(), a.IA.end(), 0);
        std::fill(a.CF.begin(), a.CF.end(), 0.0);
        std::fill(a.GF.begin(), a.GF.end(), 0.0);
        std::fill(a.x0.begin(), a.x0.end(), 0.0);
    }
    if (a.kept && sc.NPhase != 0) a.kept->inputs = a.kept->matrix = a.kept->offdiagonal = 0;
    pt.SATTAB.PCSCALE[MAXDOMAINS] = 0.0;  // the value krg reads, set per cell by the gas rows
    a.reuse = false;
    a.banded = false;
    switch (sc.NPhase) {
        case 0: {
            const FlowGeometry& geo = a.geometry;
            a.compact = st.SCHALTER.SOLVER == "lbcg";
            // Kept rows keep their face sections, which follow the geometry alone.
            a.reuse = kept_rows_hold(st, pt, a);
            // Sections formed from the geometry are not stored (FaceFactors::formed);
            // at saturated thicknesses these and the thin cells are (FaceFactors::thin).
            if (!a.reuse && a.faces.formed && a.faces.thin.empty()) {
                if (a.sections) a.sections->inputs = 0, a.sections->marked = false;
            } else if (!a.reuse)
                TRANSPART(st, pt, geo.widths, geo.THICK, a.levels.C, a.levels.PL,
                          a.faces.ay, a.faces.ax, a.faces.az, a.area.densflag, a.IBOUND,
                          a.faces.btw_is_thick ? std::span<double>() : a.faces.btw,
                          a.levels.PLold, a.levels.Cold, 0, a.levels.SW, a.IROCK, geo.PERM,
                          sc.NINCREMENT, a.sections, a.faces.thin);
            FLOWROW1PH(st, pt, dt, a);
            if (a.kept) note_kept_rows(st, pt, a);
            sc.EXPENSEP += n;
            if (a.compacted) {
                // The rows are compacted and counted as VERDIL leaves them.
                a.ngg = a.nL + a.nG + a.nS;
                sc.IRETRYFLOW = 0;
                sc.EXPENSEP += unknown_block_size(sc);
                return;
            }
            if (!rows_stored(a, n)) {
                // No rows to compact: the count check alone. The banded
                // arrays' columns, written anew by the next assembly (the
                // numbering moves the inputs' generation on), hold the
                // numbering's offsets.
                int rows = 0;
                for (int c = 0; c < n; ++c) rows += a.IBOUND[std::size_t(c)] > 0;
                a.ngg = a.nL + a.nG + a.nS;
                const bool renumbered =
                    liquid_count_mismatch(st, a.ngg, rows, a.IBOUND, a.neighbours,
                                          a.further_column, a.nL, a.nG, a.nS);
                VERIFY(renumbered, "FLOWSYSTEM: liquid rows neither compacted nor numbered anew");
                return;
            }
            break;
        }
        case 1:
            FLOWROWGAS(st, pt, dt, a, 0);
            sc.EXPENSEP += n;
            break;
        default: {
            FLOWROWLIQ(st, pt, dt, a);
            FLOWROWGAS(st, pt, dt, a, 1);
            capillary_rows(st, pt, a);
            sc.EXPENSEP += 2 * n;
            break;
        }
    }
    if (st.SCHALTER.SOLVER != "lbcg") return;
    a.ngg = a.nL + a.nG + a.nS;
    VERDIL(st, a.SA, a.IA, a.IBOUND, a.ngg, a.rhs, {}, 7, a.x0, 1, a.last, 1, a.nL, a.nG, a.nS,
           a.IROCK, 0, a.rhsout, a.neighbours, {}, a.IBOUND, a.residual);
}

}  // namespace brisol
