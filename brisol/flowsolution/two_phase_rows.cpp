// FACEUPWIND, FLOWROWLIQ, FLOWROWGAS and the row terms they share with the
// Newton rows. A face flow into cell m from n is C (p_n - p_m) + G, with C and
// G stored once, at the lower-numbered cell; fixed neighbours move their
// old-level pressure to the right-hand side. Column numbers follow the
// numbering of the unknowns: liquid pressures, gas unknowns (the saturation
// of a suppressed cell), then the saturations with a capillary row.
#include "brisol/flowsolution/two_phase_rows.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "brisol/flowsolution/two_phase_terms.h"
#include "brisol/properties/cell_helpers.h"
#include "brisol/properties/gas_properties.h"
#include "brisol/properties/liquid_properties.h"
#include "brisol/properties/saturation_tables.h"
#include "common/constants.h"
#include "common/one_based.h"
#include "common/stop.h"

namespace brisol {
using common::at;

namespace {

// The limited upstream value of FACEUPWIND; value(cell) gives a cell's value.
// The upstream cell's value moves toward the downstream one by min(r, (1 +
// r) / 4, 1), r the ratio of the value's change into the upstream cell to its
// change across the face (the monotonised central limiter, which keeps a
// shock within about one cell where van Leer's r / (1 + r) spread it over
// two): 0 where the upstream cell holds an extreme (a phase without mobility
// there sends none) or a fixed cell lies downstream. An upstream cell without a cell behind it (grid edge, inactive
// cell) takes its change from what it is fed there: inflow(cell) gives the
// value of the fluid injected into it, entering half a cell behind its centre,
// or nothing (r = 0).
template <class Value, class Inflow>
double limited_face_value(const State& st, int i, int j, int k, std::span<const int> codes,
                          std::span<const double> P, const Value& value, const Inflow& inflow,
                          std::span<const double> DELC, std::span<const double> DELR,
                          std::span<const double> DZ, std::span<const double> Z, double rhof) {
    const CellGrid g(st.STEUERCOM);
    // Cell numbers start at 1, and a negative index marks the direction of the face. With 5 rows
    // and 10 columns, i = -2, j = 3, k = 1 gives m = 13 and the face to cell 23 in the next row.
    const int m = ((std::abs(k) - 1) * g.nrow + (std::abs(i) - 1)) * g.ncol + std::abs(j);
    int step = 0, index = 0, count = 0;
    std::span<const double> ext;
    if (i < 0) {
        step = g.ncol, index = -i, count = g.nrow, ext = DELC;
    } else if (j < 0) {
        step = 1, index = -j, count = g.ncol, ext = DELR;
    } else if (k < 0) {
        step = g.ncol * g.nrow, index = -k, count = g.nlay, ext = DZ;
    } else {
        return value(m);
    }
    const auto code = [&](int c) { return codes[std::size_t(c - 1)]; };
    const int n = m + step;
    // Gradient of the phase potential between the two cell centres. It is used for its sign alone:
    // positive means that the lower-numbered cell m lies upstream.
    const double gmn = 2.0 *
                       ((P[std::size_t(m - 1)] - P[std::size_t(n - 1)]) +
                        (Z[std::size_t(m - 1)] - Z[std::size_t(n - 1)]) * rhof * common::GRAVITY) /
                       (ext[std::size_t(m - 1)] + ext[std::size_t(n - 1)]);
    if (gmn == 0.0) return value(m);
    // up: the upstream cell, down: the other, behind: beyond up.
    int up = m, down = n, behind = m - step;
    // The index test must come before the code test, since it keeps code() from reading a cell
    // outside the grid. A downstream cell with a code below 1 switches the limiting off.
    bool limited = code(n) >= 1, has_behind = index > 1 && code(m - step) != 0;
    if (gmn < 0.0) {
        up = n, down = m, behind = n + step;
        // With the flow reversed, n sits at index + 1 and the cell behind it at index + 2, which
        // exists only while index < count - 1.
        limited = code(m) >= 1, has_behind = index < count - 1 && code(n + step) != 0;
    }
    const double vu = value(up);
    if (st.STEUERCOM.UPWIND2PH != 0 || !limited) return vu;
    const double across = value(down) - vu;
    // Equal values on both sides leave nothing to limit, and r would divide by zero.
    if (across == 0.0) return vu;
    double r = 0.0;
    if (has_behind) {
        r = (vu - value(behind)) / across;
    } else {
        const std::optional<double> fed = inflow(up);
        if (!fed) return vu;
        // The fed value sits half a cell behind the centre, so its change is doubled to compare
        // with a change over a whole cell distance.
        r = 2.0 * (vu - *fed) / across;
    }
    // With 0.8 behind, 0.6 upstream and 0.2 downstream, across is -0.4 and r is 0.5; the smallest
    // of 0.5, 0.375 and 1 moves the value to 0.45. A negative r, an extreme in the upstream cell,
    // returns the upstream value itself.
    return r > 0.0 ? vu + std::min({r, 0.25 * (1.0 + r), 1.0}) * across : vu;
}

}  // namespace

namespace rowterms {

namespace {

// Face block of direction dir in the column, row, layer layout of CF and GF.
std::size_t face_block(int dir, int n) {
    return std::size_t(dir == 1 ? n : dir == 2 ? 0 : 2 * n);
}

}  // namespace

// The context refers to the caller's state, tables and arrays and does not own them, so writes
// through a const Ctx reach them. The gas model is every run with NPhase below 2.
Ctx::Ctx(State& s, PropertyTables& p, double step, FlowSystemArrays& arrays)
    : st(s),
      pt(p),
      dt(step),
      a(arrays),
      g(s.STEUERCOM),
      n(g.ncell),
      nc(s.STEUERCOM.N_comptot),
      spu(s.STEUERCOM.SECPERUNIT),
      satscale(s.STOFFDAT.PSCALE),
      twophase(s.STEUERCOM.NPhase >= 2) {
    // Gas and two-phase runs keep their cell widths per cell (widths_by_row_and_column).
    VERIFY(arrays.geometry.widths.per_cell, "two-phase rows: cell widths not held per cell");
}

// Number of neighbour d (1 to 6) of cell m. In two-phase runs the gas lists follow the six liquid
// blocks: with n = 100, gas, d = 2 and m = 5 the entry is 600 + 100 + 4 = 704. The gas model has
// one set, at the start.
int Ctx::list(Phase ph, int d, int m) const {
    const std::size_t base = ph == Phase::gas && twophase ? std::size_t(6 * n) : 0;
    return a.neighbours[base + std::size_t((d - 1) * n + m - 1)];
}

std::span<const double> Ctx::P(Phase ph) const {
    return ph == Phase::liquid ? std::span<const double>(a.levels.PL) : a.levels.PG;
}

std::span<const double> Ctx::Pold(Phase ph) const {
    return ph == Phase::liquid ? std::span<const double>(a.levels.PLold)
                               : std::span<const double>(a.levels.PGold);
}

// Each phase needs 3 n face values, one block of n per direction. The gas values follow those of
// the liquid in two-phase runs and start at 0 in the gas model, so the two must not be read with
// the other's base.
std::span<double> Ctx::CF(Phase ph) const {
    const std::size_t base = ph == Phase::gas && twophase ? std::size_t(3 * n) : 0;
    return a.CF.subspan(base, std::size_t(3 * n));
}

std::span<double> Ctx::GF(Phase ph) const {
    const std::size_t base = ph == Phase::gas && twophase ? std::size_t(3 * n) : 0;
    return a.GF.subspan(base, std::size_t(3 * n));
}

// Density at the current pressure and composition. Terms that need the old level call rhol or rhog
// themselves with PLold, PGold or Cold.
double density(const Ctx& c, Phase ph, int m) {
    return ph == Phase::liquid ? rhol(c.st, c.pt, c.P(ph), m, c.a.levels.C)
                               : rhog(c.st, c.pt, c.P(ph), m, c.a.levels.C);
}

double viscosity(const Ctx& c, Phase ph, int m) {
    return ph == Phase::liquid ? etal(c.st, c.pt, c.P(ph), m, c.a.levels.C)
                               : etag(c.st, c.pt, c.P(ph), m, c.a.levels.C);
}

// Writes one shared slot of the saturation tables, so the value holds for the cell set last. Code
// that needs krg of another cell has to call this again just before krg. Without a scaling
// component (NTENSID of 0 or less) the slot gets 0.
void set_krg_scaling(const Ctx& c, int m) {
    const int k = c.st.STEUERCOM.NTENSID;
    c.pt.SATTAB.PCSCALE[MAXDOMAINS] =
        k > 0 ? c.a.levels.C[std::size_t(k - 1) * std::size_t(c.n) + std::size_t(m - 1)] : 0.0;
}

namespace {

// Saturation of the fluid that wells inject into cell m when they inject one
// phase only: water enters at the domain's upper saturation limit (the other
// phase immobile), gas at its lower one; nothing when the cell takes both
// phases or none.
std::optional<double> injected_saturation(const Ctx& c, int m) {
    const STEUERCOM& sc = c.st.STEUERCOM;
    // Without rock numbers the domain, and with it the saturation limits, cannot be looked up.
    if (!c.st.PAKETCOM.WELLON || sc.NWELLS <= 0 || c.a.IROCK.empty()) return std::nullopt;
    const auto len = std::size_t(23 + c.nc);
    bool water = false, gas = false;
    for (int w = 0; w < sc.NWELLS; ++w) {
        const std::span<const double> rec = c.a.lists.WELL.subspan(std::size_t(w) * len, len);
        if (record_cell(c.g, rec) != m) continue;
        // Only injection into a phase that is active in the cell counts, and the flags gather over
        // all wells of the cell: one water well and one gas well together give no fed value.
        water = water || (rec[4] > 0.0 && c.liq(m) > 0);
        gas = gas || (rec[std::size_t(5 + c.nc)] > 0.0 && c.gas(m) > 0);
    }
    if (water == gas) return std::nullopt;
    const std::size_t d = std::size_t(std::abs(c.D(m)) - 1);
    // Domain 0 is caught here as well: 0 - 1 becomes the largest size_t and fails the range test
    // before the tables are indexed.
    if (d >= std::size_t(MAXDOMAINS)) return std::nullopt;
    return water ? c.pt.SATTAB.SWGAS[d] : c.pt.SATTAB.SWRES[d];
}

}  // namespace

// Coefficients of the face between cell m and its higher-numbered neighbour in direction dir (1
// next row, 2 next column, 3 next layer). rho and eta are those of cell m, so the caller computes
// them once for its three faces. The neighbour must exist; this is not tested here.
PhaseFace phase_face(const Ctx& c, Phase ph, int m, int dir, double rho, double eta,
                     bool scaling_per_cell) {
    const CellGrid& g = c.g;
    const FlowGeometry& geo = c.a.geometry;
    const FaceFactors& ff = c.a.faces;
    const int step = dir == 1 ? g.ncol : dir == 2 ? 1 : g.ncol * g.nrow;
    const std::span<const double> ext =
        dir == 1 ? geo.widths.DXCELL : dir == 2 ? geo.widths.DYCELL : geo.THICK;
    const int nb = m + step;
    const double rn = density(c, ph, nb), en = viscosity(c, ph, nb);
    const double dm = at(ext, m), dn = at(ext, nb);
    // Means weighted by cell extent: densities 1000 and 900 in cells of length 1 and 3 give (1000
    // + 2700) / 4 = 925.
    const double rbar = (rho * dm + rn * dn) / (dm + dn);
    const double ebar = (eta * dm + en * dn) / (dm + dn);
    // Twice the face relative permeability (the sum of the two cells' shares).
    double kr2 = 0.0;
    if (c.twophase) {
        // Each cell's own relative permeability of the phase, limited over
        // the upstream cell by the phase potential.
        const std::span<const int> codes =
            c.a.IBOUND.subspan(ph == Phase::liquid ? 0 : std::size_t(c.n), std::size_t(c.n));
        const auto kr_at = [&](int cell, double S) {
            if (ph == Phase::liquid) return krl(c.st, c.pt, c.D(cell), S);
            // The shared scaling slot has to follow the cell, because the limiter asks for the
            // values of up to three different cells in turn.
            if (scaling_per_cell) set_krg_scaling(c, cell);
            return krg(c.st, c.pt, c.a.IROCK.empty() ? 1 : c.D(cell), S);
        };
        const auto kr_of = [&](int cell) { return kr_at(cell, at(c.a.levels.SW, cell)); };
        // Relative permeability that the injected fluid would have in this cell, taken with the
        // cell's own domain. It lets the limiter see a front entering from a well where no cell
        // lies behind.
        const auto kr_fed = [&](int cell) -> std::optional<double> {
            const std::optional<double> S = injected_saturation(c, cell);
            if (!S) return std::nullopt;
            return kr_at(cell, *S);
        };
        const int i = g.row(m), j = g.column(m), k = g.layer(m);
        // The negated index tells the limiter which face is meant. The factor 2 makes one limited
        // value count like the sum of two cells' shares, which the formulas for C below expect.
        kr2 = 2.0 * limited_face_value(c.st, dir == 1 ? -i : i, dir == 2 ? -j : j,
                                       dir == 3 ? -k : k, codes, c.P(ph), kr_of, kr_fed,
                                       geo.widths.DXCELL, geo.widths.DYCELL, geo.THICK,
                                       geo.ZCENTRE, rbar);
    } else {
        // The gas model's pores hold gas only (S = 0).
        const int dmm = c.a.IROCK.empty() ? 1 : c.D(m);
        const int dnn = c.a.IROCK.empty() ? 1 : c.D(nb);
        if (scaling_per_cell) set_krg_scaling(c, m);
        kr2 = krg(c.st, c.pt, dmm, 0.0);
        // The slot still holds the scaling of m here and must be changed before the neighbour's
        // krg.
        if (scaling_per_cell) set_krg_scaling(c, nb);
        kr2 += krg(c.st, c.pt, dnn, 0.0);
    }
    PhaseFace f;
    const std::span<const double> fm = dir == 1 ? ff.fy : dir == 2 ? ff.fx : ff.fz;
    const std::span<const double> am(dir == 1 ? ff.ay : dir == 2 ? ff.ax : ff.az);
    if (dir == 3) {
        // The 0.5 turns the doubled relative permeability back into a single one; cell
        // permeabilities do not enter here, so the vertical conductance has to come from the face
        // factor.
        f.C = kr2 * 0.5 * (rbar / ebar) * fm[ff.layer_index(std::size_t(m - 1), g.layer(m))] *
              at(am, m);
        f.set = true;
    } else {
        const double km = at(geo.PERM, m), kn = at(geo.PERM, nb);
        const double D = dm * kn + dn * km;
        // Harmonic mean of the permeabilities, its factor 2 already contained in kr2. Equal cells
        // with permeability k, length d and relative permeability 1 give 2 k k / (2 d k) = k / d.
        // D is 0 when both permeabilities are 0, and the test avoids that division.
        if (D > 0.0) {
            f.C = kr2 * km * kn * (rbar / ebar) / D *
                  fm[ff.row_column_index(std::size_t(m - 1), g.layer(m))] * at(am, m);
            f.set = true;
        }
    }
    // Gravity share of the flow into m. For a hydrostatic pair, p_n - p_m = -(z_n - z_m) G rbar,
    // it cancels C (p_n - p_m) exactly and the face carries no flow.
    f.G = (at(geo.ZCENTRE, nb) - at(geo.ZCENTRE, m)) * G * f.C * rbar;
    return f;
}

// Computes the faces of m toward its higher-numbered neighbours and leaves the other three to
// those cells. It has to run for fixed cells too, since an active neighbour with a higher number
// reads its face from here.
void store_faces(const Ctx& c, Phase ph, int m, double rho, double eta, bool scaling_per_cell) {
    const CellGrid& g = c.g;
    const int steps[3] = {g.ncol, 1, g.ncol * g.nrow};
    const bool inside[3] = {g.row(m) < g.nrow, g.column(m) < g.ncol, g.layer(m) < g.nlay};
    const std::span<double> CF = c.CF(ph), GF = c.GF(ph);
    for (int dir = 1; dir <= 3; ++dir) {
        // The grid-edge test stands first, so that no code is read beyond the last cell.
        if (!inside[dir - 1] || c.code(ph, m + steps[dir - 1]) == 0) continue;
        const PhaseFace f = phase_face(c, ph, m, dir, rho, eta, scaling_per_cell);
        const std::size_t k = face_block(dir, c.n) + std::size_t(m - 1);
        if (f.set) CF[k] = f.C;
        GF[k] = f.G;
    }
}

// Reads a face back from the lower-numbered cell mlow. The row of a cell also needs faces kept at
// its lower neighbours, so store_faces must have run over the grid before rows are built.
PhaseFace stored_face(const Ctx& c, Phase ph, int mlow, int dir) {
    const std::size_t k = face_block(dir, c.n) + std::size_t(mlow - 1);
    PhaseFace f;
    f.C = c.CF(ph)[k];
    f.G = c.GF(ph)[k];
    f.set = true;
    return f;
}

// Storage, recharge and evaporation of the water row of cell m. The row reads: inflows - W (p -
// p_old) - K (S - S_old) = 0, so known sources go to the right-hand side with a minus sign and
// terms in p lower the diagonal.
CellTerms water_cell_terms(const Ctx& c, int m) {
    const State& st = c.st;
    const FlowGeometry& geo = c.a.geometry;
    const FlowLevels& lv = c.a.levels;
    const AreaInput& ar = c.a.area;
    const CellGrid& g = c.g;
    const double rho0 = st.STOFFDAT.DENS[0];
    const double rho = rhol(st, c.pt, lv.PL, m, lv.C);
    const double rho_old = rhol(st, c.pt, lv.PLold, m, lv.Cold);
    const double rbar = 0.5 * (rho + rho_old);
    const double p = at(lv.PL, m), p_old = at(lv.PLold, m);
    const double S = at(lv.SW, m), S_old = at(lv.SWold, m);
    const double dz = at(geo.THICK, m), z = at(geo.ZCENTRE, m), S2 = at(c.a.S2, m);
    const double dx = at(geo.widths.DXCELL, m), dy = at(geo.widths.DYCELL, m);
    // Mass stored per unit of pressure, from the storage coefficient and the compressibility of
    // the water; the saturation is averaged over the step in W.
    const double E = at(c.a.S1, m) / (rho0 * G * dx * dy) * rbar +
                     drhodp(st, c.pt, lv.PLold, m, lv.Cold, 'l');
    const double W = dz * S2 * (S + S_old) / 2.0 * E / c.dt;
    CellTerms t;
    t.diag = -W;
    t.rhs = -W * p_old;
    if (c.gas(m) >= 1) {
        const double K = rbar * dz * S2 / c.dt;
        t.rhs -= S_old * K;
        // The saturation unknown is scaled, S = satscale times the unknown, hence the factor in
        // its coefficient while the right-hand side holds the unscaled S_old.
        t.coupling = -c.satscale * K;
    }
    if (st.SCHALTER.TRANS == 'y')
        t.rhs += (rhol(st, c.pt, lv.PLold, m, lv.C) - rho_old) * std::clamp(S_old, 0.0, 1.0) * S2 *
                 dz / c.dt;
    const int i = g.row(m), j = g.column(m), k = g.layer(m);
    const std::size_t areal = std::size_t((i - 1) * g.ncol + j - 1);
    if (st.PAKETCOM.RCHON) {
        // A grid of one layer does not read the layer list.
        const int layer = g.nlay < 2 ? 1 : ar.IRCH[areal];
        if (layer == k) {
            const double R = ar.RECH[areal] / c.spu;
            // Only positive recharge in a flagged cell brings the density of its own
            // concentrations; otherwise the cell's mean density is used.
            const double rdens = (R > 0.0 && ar.densflag[std::size_t(m - 1)] != 0)
                                     ? rhol0(st, c.pt, lv.PL, int(areal) + 1, ar.CRCH)
                                     : rbar;
            t.rhs -= R * rdens;
        }
    }
    if (st.PAKETCOM.EVTON) {
        const int layer = g.nlay < 2 ? 1 : ar.IEVT[areal];
        if (layer == k) {
            const double surf = ar.SURF[areal], X = ar.EXDP[areal];
            const double Em = ar.EVTR[areal] / c.spu;
            const double h = (p - common::ATMOSPHERIC_PRESSURE) / (rho * G) + z;
            // Full rate above the surface, falling linearly to 0 at depth X. With surf = 10, X = 2
            // and h = 9 half the rate is lost. In the linear range h is written out in p, which
            // splits the loss between diagonal and right-hand side.
            if (h > surf) {
                t.rhs += rho0 * Em;
            } else if (h > surf - X) {
                t.diag -= rho0 * Em / (X * rbar * G);
                t.rhs -= rho0 * Em * (surf - X - z + P0_OVER_G / rbar) / X;
            }
        }
    }
    return t;
}

// The order of the tests decides: domain 0 wins over everything else in two-phase runs, and a
// negative domain counts as suppressed only where the water is active too. Both passes of
// FLOWROWGAS call this and rely on the same answer.
GasKind gas_kind(const Ctx& c, int m) {
    if (!c.twophase) return GasKind::gas_model;
    const int d = c.D(m);
    if (d == 0) return GasKind::none;
    if (c.liq(m) <= 0) return GasKind::gas_only;
    return d > 0 ? GasKind::coupled : GasKind::suppressed;
}

// Storage of the gas row of cell m. Gas fills what the water leaves, so a rising saturation pushes
// gas out: the saturation terms carry the opposite sign to those of the water row. The caller must
// put acc, diag and coupling into the columns that fit the kind.
GasCellTerms gas_cell_terms(const Ctx& c, int m, GasKind kind) {
    const State& st = c.st;
    const FlowGeometry& geo = c.a.geometry;
    const FlowLevels& lv = c.a.levels;
    const double rg = rhog(st, c.pt, lv.PG, m, lv.C);
    const double rg_old = rhog(st, c.pt, lv.PGold, m, lv.Cold);
    const double rbar = 0.5 * (rg + rg_old);
    const double dz = at(geo.THICK, m), S2 = at(c.a.S2, m);
    const double pg_old = at(lv.PGold, m);
    GasCellTerms t;
    double S_old = 0.0;
    if (kind != GasKind::none) {
        // The gas model holds no water: its pores are full of gas (S = 0).
        const double S = kind == GasKind::gas_model ? 0.0 : at(lv.SW, m);
        S_old = kind == GasKind::gas_model ? 0.0 : at(lv.SWold, m);
        const double rho0 = st.STOFFDAT.DENS[0];
        const double dx = at(geo.widths.DXCELL, m), dy = at(geo.widths.DYCELL, m);
        // The gas share of the pores, averaged over the step, scales the whole pressure term:
        // saturations 0.2 and 0.4 leave 0.7.
        const double Eg = (1.0 - (S + S_old) / 2.0) *
                          (at(c.a.S1, m) / (rho0 * G * dx * dy) * rbar +
                           drhodp(st, c.pt, lv.PGold, m, lv.Cold, 'g')) *
                          dz * S2 / c.dt;
        const double Kg = rbar * dz * S2 / c.dt;
        t.acc = -Eg;
        t.x0 = pg_old;
        switch (kind) {
            case GasKind::coupled:
                t.rhs = S_old * Kg - pg_old * Eg;
                t.coupling = c.satscale * Kg;
                break;
            case GasKind::suppressed:
                // The unknown of this row is the scaled saturation, so its start value is S_old /
                // satscale and not a pressure. acc still belongs to a pressure and goes to the
                // water column.
                t.x0 = S_old / c.satscale;
                t.diag = c.satscale * Kg;
                t.rhs = S_old * Kg - pg_old * Eg;
                break;
            default:
                t.rhs = -pg_old * Eg;
                break;
        }
    } else if (kind == GasKind::none) {
        // Without storage terms the old saturation is still needed for the composition term below.
        S_old = at(lv.SWold, m);
    }
    if (st.SCHALTER.TRANS == 'y') {
        // The clamp keeps the gas share within 0 to 1 when the old saturation overshoots; -0.01
        // gives 1 and not 1.01.
        const double F = c.twophase ? std::clamp(1.0 - S_old, 0.0, 1.0) : 1.0;
        t.rhs += (rhog(st, c.pt, lv.PGold, m, lv.C) - rg_old) * F * dz * S2 / c.dt;
    }
    return t;
}

// Moves the filled slots to the front and returns their number, or copies the slots unchanged and
// returns 7 when no sorting is asked for or the first six columns already increase. In that case
// empty slots stay in place, so 7 does not mean seven entries.
int gas_storage_order(const Slots& in, bool sort, Slots& out) {
    int last = 0;
    bool increasing = true;
    for (std::size_t t = 0; t < 6; ++t) {
        if (in.col[t] <= 0) continue;
        if (in.col[t] <= last) increasing = false;
        last = in.col[t];
    }
    if (!sort || increasing) {
        out = in;
        return 7;
    }
    out = Slots{};
    std::array<bool, 7> stored{};
    int pos = 0;
    for (int pass = 0; pass < 7; ++pass) {
        for (std::size_t t = 0; t < 7; ++t) {
            if (stored[t] || in.col[t] <= 0) continue;
            std::size_t u = t;
            for (std::size_t v = 6; v > t; --v) {
                if (!stored[v] && in.col[v] > 0 && in.col[v] < in.col[t]) {
                    u = v;
                    break;
                }
            }
            // Column and value move together. With columns 8 and 3 in the first two slots, 3 is
            // stored first and 8 in the next pass.
            out.col[std::size_t(pos)] = in.col[u];
            out.val[std::size_t(pos)] = in.val[u];
            ++pos;
            stored[u] = true;
        }
    }
    return pos;
}

// Cell number of a list record, 0 when it names no cell. The sign of the layer is dropped because
// the packages use it as a switch: layer -2, row 1, column 3 in a grid of 5 rows and 10 columns
// gives (1 * 5 + 0) * 10 + 3 = 53.
int record_cell(const CellGrid& g, std::span<const double> rec) {
    const int k = std::abs(int(rec[0])), i = int(rec[1]), j = int(rec[2]);
    if (k == 0 || i <= 0 || j <= 0) return 0;
    VERIFY(k <= g.nlay && i <= g.nrow && j <= g.ncol, "list entry outside the grid");
    return ((k - 1) * g.nrow + (i - 1)) * g.ncol + j;
}

namespace {

// Head-control rule of a well: the limit (pressure pw) takes over only where
// the head flow qh cannot deliver the rate flow qr.
bool limit_controls(double qh, double qr) {
    // A wanted rate of 5 with a head flow of 3 hands over to the limit; with a head flow of -1 the
    // rate stays, since the signs differ. A head flow of 0 keeps the rate as well, which the
    // callers use to switch the limit off.
    return (qh > 0.0 && qr > qh) || (qh < 0.0 && qr < qh);
}

// Calls body(record, cell) for the well records of cells whose code of the
// phase is positive (only > 0: of that cell alone).
template <class Body>
void for_wells(const Ctx& c, Phase ph, int only, Body body) {
    const STEUERCOM& sc = c.st.STEUERCOM;
    if (!c.st.PAKETCOM.WELLON || sc.NWELLS <= 0) return;
    const auto len = std::size_t(23 + c.nc);
    for (int w = 0; w < sc.NWELLS; ++w) {
        // The record is handed over writable, so that the body can count in it the calls in which
        // the limit controlled.
        const std::span<double> rec = c.a.lists.WELL.subspan(std::size_t(w) * len, len);
        const int m = record_cell(c.g, rec);
        if (m == 0 || (only > 0 && m != only) || c.code(ph, m) <= 0) continue;
        body(rec, m);
    }
}

}  // namespace

// Passes the water sources to add(m, d, r): d belongs to the pressure of the cell, r to the
// right-hand side. An inflow q enters as r = -q, and an inflow A (B - p) as d = -A, r = -A B.
// Fixed cells are passed over.
void water_boundaries(const Ctx& c, const BoundaryForm& form, int only, AddTerm add) {
    State& st = c.st;
    const STEUERCOM& sc = st.STEUERCOM;
    const PAKETCOM& pk = st.PAKETCOM;
    const FlowLevels& lv = c.a.levels;
    const std::span<const double> z = c.a.geometry.ZCENTRE;
    const int nc = c.nc;
    for_wells(c, Phase::liquid, only, [&](std::span<double> rec, int m) {
        const double rho_inj =
            rholp(st, c.pt, common::ATMOSPHERIC_PRESSURE, rec.subspan(5, std::size_t(nc)));
        // The well rate is a volume; the density at atmospheric pressure and the well's own
        // concentrations makes it a mass, for withdrawal too.
        const double qr = rec[4] / c.spu * rho_inj;
        const double PI = rec[std::size_t(11 + nc)] / c.spu;
        double qh = 0.0, pw = 0.0;
        if (PI > 0.0 && st.STOFFDAT.ICONTROL <= 0 &&
            (!form.newton || form.iteration < sc.MAXITER - 3)) {
            const double v = rec[std::size_t(6 + nc)];
            // A positive layer number marks the limit as a head, which is turned into a pressure
            // at the cell centre; otherwise it is a pressure already.
            pw = rec[0] > 0.0 ? (v - at(z, m)) * G * rhol(st, c.pt, lv.PLold, m, lv.C) +
                                    common::ATMOSPHERIC_PRESSURE
                              : v;
            qh = PI * (pw - at(lv.PL, m));
            if (std::abs(qh) < 1.0E-20) qh = 0.0;
        }
        if (limit_controls(qh, qr)) {
            add(m, -PI, -PI * pw);
            ++c.a.headwells;
            // Newton rows are evaluated again and again, so the counter in the record moves only
            // in the other form.
            if (!form.newton) rec[std::size_t(20 + nc)] += 1.0;
        } else {
            add(m, 0.0, -qr);
        }
    });
    const auto len7 = std::size_t(7 + nc);
    // A package term of a head formulation C (H - h) in pressure form, the
    // level H corrected by the capillary pressure and the outflow weighted by kr.
    auto each = [&](bool on, int count, std::span<const double> list, auto body) {
        if (!on || count <= 0) return;
        for (int e = 0; e < count; ++e) {
            const std::span<const double> rec = list.subspan(std::size_t(e) * len7, len7);
            // Records without a positive layer are not water boundaries; gas_boundaries takes the
            // negative ones of the head-dependent list.
            if (rec[0] <= 0.0) continue;
            const int m = record_cell(c.g, rec);
            if (m == 0 || (only > 0 && m != only) || c.liq(m) <= 0) continue;
            const double rho = rhol(st, c.pt, lv.PLold, m, lv.C);
            // The head that chooses between inflow and outflow uses the old pressure, so iterating
            // on the new pressure does not move it.
            const double ho =
                (at(lv.PLold, m) - common::ATMOSPHERIC_PRESSURE) / (rho * G) + at(z, m);
            const int d = std::abs(c.D(m));
            const double kr = krl(st, c.pt, d, at(lv.SW, m));
            const double pc =
                pcapsw(st, c.pt, form.newton ? 0 : 1, at(lv.PG, m), d, at(lv.SWold, m));
            body(m, rec, rho, ho, kr, pc / (rho * G));
        }
    };
    auto term = [&](int m, double C, double H, double rho, double w) {
        // The inflow rho C w (H - h) with h = p / (rho G) - P0_OVER_G / rho + z: the part with p
        // becomes the coefficient, the rest changes sign on its way to the right-hand side.
        add(m, -w * C / G, (rho * (at(z, m) - H) - P0_OVER_G) * C * w);
    };
    each(pk.DRAINON, sc.NDRAIN, c.a.lists.DRAI,
         [&](int m, std::span<const double> rec, double rho, double ho, double kr, double hc) {
             const double d = rec[3] - hc;
             // A drain takes water and gives none, so a head at or below its level adds no term.
             if (d < ho) term(m, rec[4] / c.spu, d, rho, kr);
         });
    each(pk.RIVERON, sc.NRIVER, c.a.lists.RIVR,
         [&](int m, std::span<const double> rec, double rho, double ho, double kr, double hc) {
             const double s = rec[3], Cr = rec[4] / c.spu, rb = rec[5];
             // Stage 10 and bed 8 with no capillary correction: a head of 11 drains to the river
             // weighted by kr, a head of 9 is fed without that weight, and at 7 the inflow stays
             // at its largest, 2 Cr rho, independent of the pressure.
             if (s - hc < ho)
                 term(m, Cr, s - hc, rho, kr);
             else if (rb - hc <= ho)
                 term(m, Cr, s - hc, rho, 1.0);
             else
                 add(m, 0.0, -(s - rb) * Cr * rho);
         });
    each(pk.GHBON, sc.NBOUND, c.a.lists.BNDS,
         [&](int m, std::span<const double> rec, double rho, double ho, double kr, double hc) {
             const double hb = rec[3], Cb = rec[4] / c.spu;
             // Outflow uses the level corrected by the capillary pressure and the weight kr;
             // inflow takes the given level at full weight.
             if (hb - hc < ho)
                 term(m, Cb, hb - hc, rho, kr);
             else
                 term(m, Cb, hb, rho, 1.0);
         });
}

// The gas counterpart of water_boundaries, with the same meaning of d and r. add_water may be
// null; the water row is then left alone.
void gas_boundaries(const Ctx& c, const BoundaryForm& form, int only, AddTerm add_gas,
                    AddTerm* add_water) {
    State& st = c.st;
    const STEUERCOM& sc = st.STEUERCOM;
    const PAKETCOM& pk = st.PAKETCOM;
    const FlowLevels& lv = c.a.levels;
    const int nc = c.nc;
    for_wells(c, Phase::gas, only, [&](std::span<double> rec, int m) {
        const double rate = rec[std::size_t(5 + nc)] / c.spu;
        const double PI = rec[std::size_t(11 + nc)] / c.spu;
        const double pw = rec[std::size_t(6 + nc)];
        // Injected gas has the composition of the record, withdrawn gas that of the cell.
        const double rho_s = rate > 0.0 ? rhognp(st, c.pt, rec.subspan(5, std::size_t(nc)))
                                        : rhogn(st, c.pt, m, lv.C);
        bool limit = false;
        if (!form.newton) {
            // Outside Newton a pressure limit applies as soon as it is given, without comparing it
            // with the rate; the Newton form compares the two flows at the current gas pressure.
            limit = rec[0] < 0.0 && PI > 0.0;
        } else if (rec[0] < 0.0 && PI > 0.0) {
            double qh = PI * (pw - at(lv.PG, m));
            if (std::abs(qh) < 1.0E-20) qh = 0.0;
            limit = limit_controls(qh, rate * rho_s);
        }
        if (limit) {
            add_gas(m, -PI, -PI * pw);
            if (!form.newton) {
                ++c.a.headwells;
                rec[std::size_t(20 + nc)] += 1.0;
            }
        } else {
            add_gas(m, 0.0, -rate * rho_s);
        }
    });
    if (pk.GHBON && sc.NBOUND > 0) {
        const auto len7 = std::size_t(7 + nc);
        for (int e = 0; e < sc.NBOUND; ++e) {
            const std::span<const double> rec = c.a.lists.BNDS.subspan(std::size_t(e) * len7, len7);
            if (rec[0] >= 0.0) continue;
            const int m = record_cell(c.g, rec);
            if (m == 0 || (only > 0 && m != only) || c.gas(m) <= 0) continue;
            const double rho_s = rhognp(st, c.pt, rec.subspan(6, std::size_t(nc)));
            // The inflow is C rho_s (Pb - 1.0E-5 p), so an entry of 0.2 gives Pb = 1.2 and no flow
            // at a cell pressure of 120000.
            const double C = rec[4] / c.spu, Pb = rec[3] + 1.0;
            add_gas(m, -C * 1.0E-5 * rho_s, -C * Pb * rho_s);
            if (add_water && !c.a.IROCK.empty() && std::abs(c.D(m)) > 999)
                (*add_water)(m, -C * 1.0E-5 * rho_s, -C * Pb * rho_s);
        }
    }
}

}  // namespace rowterms

using namespace rowterms;

// The limiter on a plain array V of cell values, numbered from 1. No fluid is fed in, so an
// upstream cell without a cell behind it returns its own value.
void FACEUPWIND(const State& st, double& result, int i, int j, int k, std::span<const int> codes,
                std::span<const double> P, std::span<const double> V, std::span<const double> DELC,
                std::span<const double> DELR, std::span<const double> DZ, std::span<const double> Z,
                double rhof) {
    result = limited_face_value(
        st, i, j, k, codes, P, [&](int c) { return V[std::size_t(c - 1)]; },
        [](int) { return std::optional<double>(); }, DELC, DELR, DZ, Z, rhof);
}

// Builds the water rows in three passes that must stay in order: faces for the whole grid, then
// the rows that read them, then the boundaries, which add to finished rows. Coupling terms are
// added to their slots, so SA has to start from 0.
void FLOWROWLIQ(State& st, PropertyTables& pt, double dt, FlowSystemArrays& a) {
    const Ctx c(st, pt, dt, a);
    const int n = c.n;
    auto SA = [&](int k) -> double& { return a.SA[std::size_t(k - 1)]; };
    auto IA = [&](int k) -> int& { return a.IA[std::size_t(k - 1)]; };
    auto rhs = [&](int k) -> double& { return a.rhs[std::size_t(k - 1)]; };
    int nliq = 0, ngas = 0;
    for (int m = 1; m <= n; ++m) {
        if (c.liq(m) > 0) ++nliq;
        if (c.gas(m) > 0) ++ngas;
    }
    // Pass 1: cell terms and face values.
    int G2 = 0, S3 = 0;  // gas unknowns and capillary-row saturations up to m
    for (int m = 1; m <= n; ++m) {
        if (c.gas(m) > 0) ++G2;
        if (c.liq(m) > 0 && c.gas(m) > 0 && c.D(m) > 0) ++S3;
        // Code 0 is left out, while a negative code still stores its faces below but gets no row
        // terms.
        if (c.liq(m) == 0) continue;
        const double rho = density(c, Phase::liquid, m);
        const double eta = viscosity(c, Phase::liquid, m);
        if (c.liq(m) > 0) {
            const CellTerms t = water_cell_terms(c, m);
            SA(m) = t.diag;
            rhs(m) = t.rhs;
            a.x0[std::size_t(m - 1)] = a.levels.PLold[std::size_t(m - 1)];
            if (c.has_saturation(m)) {
                // The seventh slot of the row is kept for the saturation. With n = 100 and m = 2
                // the row starts at 309 and the slot is 315.
                const int k = 3 * n + 2 + 7 * (m - 1) + 6;
                SA(k) += t.coupling;
                // With a capillary row the saturation comes after all pressures and gas unknowns;
                // otherwise it takes the place of the cell's gas unknown.
                IA(k) = c.D(m) > 0 ? nliq + ngas + S3 : nliq + G2;
            }
        }
        store_faces(c, Phase::liquid, m, rho, eta, false);
    }
    // Pass 2: rows.
    IA(1) = 3 * n + 2;
    auto stored = [&](int mlow, int dir, bool) { return stored_face(c, Phase::liquid, mlow, dir); };
    for (int m = 1; m <= n; ++m) {
        const int q = IA(m);
        // The pointer is set for inactive cells too, as every row needs the end of the one before
        // it.
        IA(m + 1) = q + 7;
        if (c.liq(m) <= 0) continue;
        double diag = SA(m), r = rhs(m);
        Slots s;
        stencil(c, Phase::liquid, m, stored, diag, r, s);
        // Six slots only: the seventh already holds the coupling from pass 1 and must survive.
        for (int t = 0; t < 6; ++t) {
            SA(q + t) = s.val[std::size_t(t)];
            IA(q + t) = s.col[std::size_t(t)];
        }
        SA(m) = diag;
        rhs(m) = r;
    }
    // Pass 3: wells, drains, rivers, head-dependent boundaries.
    auto add = [&](int m, double d, double r) {
        SA(m) += d;
        rhs(m) += r;
    };
    water_boundaries(c, BoundaryForm{}, 0, add);
}

// Builds the gas rows, in two-phase runs behind the water rows and otherwise as the only block.
// FLOWROWLIQ sets the first row pointer of the two-phase block, so it belongs before this call.
void FLOWROWGAS(State& st, PropertyTables& pt, double dt, FlowSystemArrays& a, int block) {
    const Ctx c(st, pt, dt, a);
    VERIFY(c.twophase == (block == 1), "FLOWROWGAS: block does not fit the phase model");
    const int n = c.n;
    const int slots = c.twophase ? 7 : 6;
    const int first = c.twophase ? n : 0;                   // rows first + m
    // Continues where the water rows end: with n = 100 the first gas slot is 302 + 700 = 1002. The
    // gas model has n rows of six slots, starting at n + 2.
    const int q1 = c.twophase ? 3 * n + 2 + 7 * n : n + 2;  // first slot of row first + 1
    auto SA = [&](int k) -> double& { return a.SA[std::size_t(k - 1)]; };
    auto IA = [&](int k) -> int& { return a.IA[std::size_t(k - 1)]; };
    auto rhs = [&](int k) -> double& { return a.rhs[std::size_t(k - 1)]; };
    auto slot0 = [&](int m) { return q1 + slots * (m - 1); };
    int nliq = 0, ngas = 0;
    for (int m = 1; m <= n; ++m) {
        if (c.liq(m) > 0) ++nliq;
        if (c.gas(m) > 0) ++ngas;
    }
    // Pass 1: storage and face values.
    int S3 = 0;
    for (int m = 1; m <= n; ++m) {
        if (c.twophase && c.liq(m) > 0 && c.gas(m) > 0 && c.D(m) > 0) ++S3;
        if (c.gas(m) == 0) continue;
        set_krg_scaling(c, m);
        const double rho = density(c, Phase::gas, m);
        const double eta = viscosity(c, Phase::gas, m);
        if (c.gas(m) > 0) {
            const int r = first + m;
            const GasKind kind = gas_kind(c, m);
            const GasCellTerms t = gas_cell_terms(c, m, kind);
            rhs(r) = t.rhs;
            a.x0[std::size_t(r - 1)] = t.x0;
            switch (kind) {
                case GasKind::coupled:
                    // The storage term waits in the diagonal until pass 2 takes it out again.
                    SA(r) = t.acc;
                    SA(slot0(m) + 6) += t.coupling;
                    IA(slot0(m) + 6) = nliq + ngas + S3;
                    break;
                case GasKind::gas_model:
                case GasKind::gas_only:
                    SA(r) = t.acc;
                    break;
                case GasKind::suppressed:
                    SA(r) += t.diag;
                    // The diagonal belongs to the saturation here, so the pressure term is parked
                    // in the fourth slot until pass 2.
                    SA(slot0(m) + 3) = t.acc;
                    break;
                default:
                    break;
            }
        }
        store_faces(c, Phase::gas, m, rho, eta, true);
    }
    // Pass 2: rows.
    if (!c.twophase) IA(1) = n + 2;
    auto stored = [&](int mlow, int dir, bool) { return stored_face(c, Phase::gas, mlow, dir); };
    int L = 0;  // water unknowns up to m
    for (int m = 1; m <= n; ++m) {
        if (c.liq(m) > 0) ++L;
        const int r = first + m;
        const int q = slot0(m);
        // The pointer left by the water rows must meet this block exactly, or columns and values
        // would be read from the wrong rows.
        VERIFY(!c.twophase || IA(r) == 0 || IA(r) == q, "FLOWROWGAS: gas rows out of place");
        IA(r) = q;
        IA(r + 1) = q + slots;
        if (c.gas(m) <= 0) continue;
        const GasKind kind = gas_kind(c, m);
        double acc = 0.0;
        if (kind == GasKind::gas_model || kind == GasKind::coupled || kind == GasKind::gas_only) {
            acc = SA(r);
            SA(r) = 0.0;
        } else if (kind == GasKind::suppressed) {
            acc = SA(q + 3);
            // The parking slot is cleared before the neighbours are written, since it would
            // otherwise keep the storage term as a value of its own.
            SA(q + 3) = 0.0;
        }
        double rr = rhs(r);
        Slots s;
        stencil(c, Phase::gas, m, stored, acc, rr, s);
        if (kind == GasKind::suppressed) {
            // The collected pressure coefficient goes to the water pressure of the same cell,
            // column L, while the diagonal keeps the saturation term.
            s.col[6] = L;
            s.val[6] = acc;
        } else if (kind != GasKind::none) {
            SA(r) = acc;
        }
        Slots o;
        const int count = gas_storage_order(s, c.twophase && a.sortgas != 0, o);
        // An empty seventh slot is not written, which saves the saturation coupling that pass 1
        // stored there for a coupled cell.
        const int written = count == 7 ? (o.col[6] > 0 ? 7 : 6) : count;
        for (int t = 0; t < written; ++t) {
            SA(q + t) = o.val[std::size_t(t)];
            IA(q + t) = o.col[std::size_t(t)];
        }
        rhs(r) = rr;
    }
    // Pass 3: wells and gas boundaries.
    auto add_gas = [&](int m, double d, double r) {
        const int row = first + m;
        int pos = row;
        // In a suppressed cell the pressure coefficient is not on the diagonal, and sorting may
        // have moved it, so it is found by its column number, the count of water unknowns up to m.
        // The right-hand side stays with the row.
        if (gas_kind(c, m) == GasKind::suppressed) {
            int Lm = 0;
            for (int k = 1; k <= m; ++k) Lm += c.liq(k) > 0 ? 1 : 0;
            for (int k = IA(row); k < IA(row + 1); ++k)
                if (IA(k) == Lm) pos = k;
        }
        SA(pos) += d;
        rhs(row) += r;
    };
    auto add_water = [&](int m, double d, double r) {
        SA(m) += d;
        rhs(m) += r;
    };
    AddTerm water(add_water);
    gas_boundaries(c, BoundaryForm{}, 0, add_gas, &water);
}

}  // namespace brisol
