// Terms of the water and gas rows that the assembled rows (FLOWROWLIQ,
// FLOWROWGAS) and the one-cell Newton rows (pknewtonl, pknewtong) share, so
// that both forms of a row agree term by term: cell storage, face
// conductances, the stencil, the entry order and the boundary terms.
#pragma once

#include <array>
#include <span>

#include "brisol/flowsolution/cell_grid.h"
#include "brisol/flowsolution/flow_system.h"
#include "common/constants.h"

namespace brisol::rowterms {

// Gravity and the atmosphere's pressure over it, as the rows write them.
inline constexpr double G = common::GRAVITY;
inline constexpr double P0_OVER_G = common::ATMOSPHERIC_PRESSURE / common::GRAVITY;

enum class Phase { liquid, gas };

/// The arrays and counts of one assembly, seen from one phase. block 0: the
/// gas model (gas rows 1..NCELL, six slots), 1: the two-phase models.
struct Ctx {
    State& st;
    PropertyTables& pt;
    double dt;  ///< step length (s)
    FlowSystemArrays& a;
    CellGrid g;
    int n;            ///< cell count
    int nc;           ///< N_comptot
    double spu;       ///< SECPERUNIT
    double satscale;  ///< SATSCALE (PSCALE)
    bool twophase;

    Ctx(State& s, PropertyTables& p, double step, FlowSystemArrays& arrays);
    int liq(int m) const { return a.IBOUND[std::size_t(m - 1)]; }
    int gas(int m) const { return a.IBOUND[std::size_t(n + m - 1)]; }
    int D(int m) const { return a.IROCK[std::size_t(m - 1)]; }
    /// Code of the phase (the gas model's gas codes are the second block too).
    int code(Phase ph, int m) const { return ph == Phase::liquid ? liq(m) : gas(m); }
    /// The cell's gas unknown is its saturation (no capillary row).
    bool suppressed(int m) const { return liq(m) > 0 && gas(m) > 0 && D(m) < 0; }
    /// The cell carries a saturation unknown (capillary row or suppressed).
    bool has_saturation(int m) const { return liq(m) > 0 && gas(m) > 0 && D(m) != 0; }
    /// Neighbour list d (1..6) of the phase at cell m.
    int list(Phase ph, int d, int m) const;
    std::span<const double> P(Phase ph) const;
    std::span<const double> Pold(Phase ph) const;
    std::span<double> CF(Phase ph) const;  ///< face conductances of the phase (3 NCELL)
    std::span<double> GF(Phase ph) const;  ///< face gravity terms of the phase (3 NCELL)
};

/// Density and viscosity of the phase in cell m at the current iterate.
double density(const Ctx& c, Phase ph, int m);
double viscosity(const Ctx& c, Phase ph, int m);

/// Sets the value krg reads for a cell: the scaling quantity's concentration
/// there, or 0 without one.
void set_krg_scaling(const Ctx& c, int m);

/// Conductance (kg/(s Pa)) and gravity term (kg/s) of the face from cell m
/// toward direction dir (1 next row, 2 next column, 3 layer below), at the
/// current iterate; rho/eta are cell m's values. A horizontal face whose
/// permeability denominator is not positive keeps C = 0 (set = false).
/// `scaling_per_cell`: the krg scaling value is set before each cell's krg.
struct PhaseFace {
    double C = 0.0;
    double G = 0.0;
    bool set = false;
};
PhaseFace phase_face(const Ctx& c, Phase ph, int m, int dir, double rho, double eta,
                     bool scaling_per_cell);

/// Diagonal, right-hand side and saturation-coupling value of a cell's water
/// row from its storage, recharge and evapotranspiration (positive water code).
struct CellTerms {
    double diag = 0.0;
    double rhs = 0.0;
    double coupling = 0.0;  ///< coefficient of the cell's saturation unknown
};
CellTerms water_cell_terms(const Ctx& c, int m);

/// Gas row of a cell: how its diagonal, pressure and saturation coefficients
/// are placed (two-phase models).
enum class GasKind {
    gas_model,   ///< gas model: pressure diagonal with the storage of gas-filled pores
    coupled,     ///< D > 0 with a water unknown: pressure diagonal and saturation coupling
    gas_only,    ///< no water unknown: pressure diagonal
    suppressed,  ///< D < 0: saturation diagonal, pressure coefficient on the water unknown
    none         ///< D = 0: no storage, the pressure coefficient is dropped
};
GasKind gas_kind(const Ctx& c, int m);

/// Storage and transport terms of a gas row (positive gas code): `acc` the
/// start of the pressure coefficient, `diag` the saturation coefficient of a
/// suppressed cell, `coupling` that of a coupled cell.
struct GasCellTerms {
    double acc = 0.0;
    double diag = 0.0;
    double rhs = 0.0;
    double coupling = 0.0;
    double x0 = 0.0;  ///< start value of the row's unknown
};
GasCellTerms gas_cell_terms(const Ctx& c, int m, GasKind kind);

/// The six neighbour slots of a row in storage order: layer above, previous
/// row, previous column, next column, next row, layer below. Faces toward
/// cells outside the grid are skipped; each existing face subtracts its
/// conductance from `diag`, moves its gravity term and, for a fixed
/// neighbour, its known old-level pressure to `rhs`. `face(mlow, dir, prev)`
/// returns the face stored at the lower cell mlow (prev: mlow is the neighbour).
struct Slots {
    std::array<int, 7> col{};
    std::array<double, 7> val{};
};
template <class FaceFn>
void stencil(const Ctx& c, Phase ph, int m, FaceFn face, double& diag, double& rhs, Slots& s) {
    const CellGrid& g = c.g;
    const int layer = g.ncol * g.nrow;
    const std::span<const double> pold = c.Pold(ph);
    struct Side {
        int slot, list, dir, step;
        bool prev, exists;
    };
    const Side sides[6] = {
        {0, 5, 3, layer, true, g.layer(m) > 1},      {1, 1, 1, g.ncol, true, g.row(m) > 1},
        {2, 3, 2, 1, true, g.column(m) > 1},         {3, 4, 2, 1, false, g.column(m) < g.ncol},
        {4, 2, 1, g.ncol, false, g.row(m) < g.nrow}, {5, 6, 3, layer, false, g.layer(m) < g.nlay}};
    for (const Side& sd : sides) {
        if (!sd.exists) continue;
        const int nb = sd.prev ? m - sd.step : m + sd.step;
        const PhaseFace f = face(sd.prev ? nb : m, sd.dir, sd.prev);
        diag -= f.C;
        rhs += sd.prev ? f.G : -f.G;
        s.col[std::size_t(sd.slot)] = c.list(ph, sd.list, m);
        s.val[std::size_t(sd.slot)] = f.C;
        if (c.code(ph, nb) < 0) rhs -= f.C * pold[std::size_t(nb - 1)];
    }
}

/// Computes and stores the faces of cell m toward the next row, column and
/// layer whose neighbour's code of the phase is not 0.
void store_faces(const Ctx& c, Phase ph, int m, double rho, double eta, bool scaling_per_cell);

/// Stored-face provider: the face values of the last full assembly.
PhaseFace stored_face(const Ctx& c, Phase ph, int mlow, int dir);

/// Orders the seven gas-row entries for storage: unsorted (or already
/// increasing) slots 1..6 then 7; with the sort switch on otherwise by the
/// passes that move smaller columns forward. Entries with a column <= 0 stay
/// in place unsorted and are left out sorted. Returns the count stored.
int gas_storage_order(const Slots& in, bool sort, Slots& out);

/// A non-owning reference to a callable void(int m, double ddiag, double drhs):
/// adds a boundary term to the row of cell m.
class AddTerm {
  public:
    template <class F>
    AddTerm(F& f)
        : obj_(&f),
          call_([](void* o, int m, double d, double r) { (*static_cast<F*>(o))(m, d, r); }) {}
    void operator()(int m, double d, double r) const { call_(obj_, m, d, r); }

  private:
    void* obj_;
    void (*call_)(void*, int, double, double);
};

/// How a boundary term is formed: the assembled rows (capillary pressure
/// limited below the gas pressure, per-well counts) or a Newton row (no
/// limit, no per-well count, every water well a rate well from the ite
/// maximum minus 3 on, gas wells by the head-flow rule).
struct BoundaryForm {
    bool newton = false;
    int iteration = 1;
};

/// Water-row terms of the stress-period lists for cells with a positive
/// water code; `only` > 0 restricts them to records of that cell.
void water_boundaries(const Ctx& c, const BoundaryForm& form, int only, AddTerm add);

/// Gas-row terms of the wells and the gas boundaries (negative layer) for
/// cells with a positive gas code; `add_gas` receives the change of the
/// pressure coefficient, `add_water` (assembled rows only) the boundary that
/// a cell whose |domain| exceeds 999 also receives in its water row.
void gas_boundaries(const Ctx& c, const BoundaryForm& form, int only, AddTerm add_gas,
                    AddTerm* add_water);

/// Cell of a list record (layer from its absolute value, stored as reals);
/// 0 when layer, row or column give no cell.
int record_cell(const CellGrid& g, std::span<const double> rec);

}  // namespace brisol::rowterms
