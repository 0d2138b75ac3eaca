// Assembly of the flow system of one flow iteration (FLOWSYSTEM) and the rows
// of the single-phase liquid model (FLOWROW1PH).
//
// Rows balance kg/s with pressures in Pa and the step length in seconds; the
// list rates, conductances, recharge and evapotranspiration rates are per
// model time unit and enter the rows divided by SECPERUNIT.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "brisol/flowsolution/face_sections.h"
#include "brisol/model/cell_widths.h"
#include "brisol/model/face_areas.h"
#include "brisol/model/layer_values.h"
#include "brisol/model/property_records.h"
#include "brisol/model/records.h"

namespace brisol {

/// Per-cell geometry (m) and the horizontal permeability (m2).
struct FlowGeometry {
    CellWidths widths;                ///< extents toward the next row and column (DXCELL, DYCELL)
    std::span<const double> THICK;    ///< cell thickness (THICK)
    std::span<const double> ZCENTRE;  ///< cell-centre elevation (ZCENTRE)
    std::span<const double> PERM;     ///< horizontal permeability (block 1 of PERM)
};

/// Pressure (Pa), saturation and concentration fields of the old time level
/// and of the current iterate.
struct FlowLevels {
    std::span<double> PLold;        ///< liquid pressure, old level (raised and restored by drhodp)
    std::span<double> PL;           ///< liquid pressure, current iterate
    std::span<double> PGold;        ///< gas pressure, old level (raised and restored by drhodp)
    std::span<const double> PG;     ///< gas pressure, current iterate
    std::span<const double> SWold;  ///< water saturation, old level
    std::span<const double> SW;     ///< water saturation, current iterate
    std::span<const double> C;      ///< current concentrations (NCELLCOMP, temperature last)
    std::span<const double> Cold;   ///< old-level concentrations
};

/// Direction multipliers of the faces and what TRANSPART refreshes.
struct FaceFactors {
    /// Multipliers of the faces to the next row, next column and layer below
    /// (FELD090 first NCELL, FELD089, VCONT).
    std::span<const double> fy, fx, fz;
    std::span<double> ay, ax, az;  ///< face flow-area factors (m2; COND1..3)
    /// Time-weighted saturated thickness (m; HINPUT), read where IBOUND > 0; THICK
    /// itself where btw_is_thick, which TRANSPART then leaves unwritten.
    std::span<double> btw;
    bool btw_is_thick = false;
    /// fy and fx hold one value a layer, element k - 1 for layer k
    /// (connection_factors_per_layer), else one value a cell.
    bool per_layer = false;
    /// Index into fy and fx of cell c (0-based) of layer k (1-based).
    std::size_t row_column_index(std::size_t c, int k) const {
        return per_layer ? std::size_t(k - 1) : c;
    }
    /// fz holds one value a layer, element k - 1 for layer k
    /// (FELDDESK::leakance_per_layer), else one value a cell.
    bool fz_per_layer = false;
    /// Index into fz of cell c (0-based) of layer k (1-based).
    std::size_t layer_index(std::size_t c, int k) const {
        return fz_per_layer ? std::size_t(k - 1) : c;
    }
    /// Where COND1..3 are not held (FELDDESK::faces_from_geometry): ay, ax and
    /// az are empty and the rows form the sections from the geometry; TRANSPART
    /// is not called (a liquid at full thickness) unless `thin` is given.
    bool formed = false;
    FormedFaces sections{};
    /// Where the formed sections follow the saturated thicknesses btw: the
    /// thin cells' bits (FELDDESK::thin_cells), which TRANSPART refreshes with btw.
    std::span<std::uint64_t> thin{};
};

/// Areal (NROW x NCOL) recharge and evapotranspiration arrays and the per-cell
/// density flag (non-zero: the density follows the concentrations).
struct AreaInput {
    std::span<const double> RECH;   ///< recharge rate (per model time unit)
    std::span<const int> IRCH;      ///< recharge layer
    std::span<const double> CRCH;   ///< recharge concentrations (N_comptot slices)
    std::span<const int> IEVT;      ///< evapotranspiration layer
    std::span<const double> EVTR;   ///< maximum evapotranspiration rate (per model time unit)
    std::span<const double> SURF;   ///< evapotranspiration surface (m)
    std::span<const double> EXDP;   ///< extinction depth (m)
    std::span<const int> densflag;  ///< per cell: density from the concentrations
};

/// Lists of the stress period (layouts of the array table).
struct BoundaryLists {
    std::span<double> WELL;        ///< wells, 23 + N_comptot values each
    std::span<const double> DRAI;  ///< drains, 7 + N_comptot values each
    std::span<const double> RIVR;  ///< rivers, 7 + N_comptot values each
    std::span<const double> BNDS;  ///< head-dependent boundaries, 7 + N_comptot values each
};

/// The compacted liquid rows of the last assembly of a fixed liquid with
/// full-thickness faces and no transport, kept for the next one: the face
/// sections (TRANSPART), face conductances and gravity terms (CF, GF) and the
/// off-diagonal values and columns of the rows depend only on the inputs
/// that the change record FlowInputChanges covers, the liquid's density and
/// viscosity and the sign of each cell's liquid code. An assembly that finds
/// the key unchanged forms only the cell and list terms, the diagonals, the
/// right-hand sides and the residuals. The rows' diagonals as handed to the
/// solver stay in SA from one assembly to the next (no other routine writes
/// SA in a run that keeps rows). Sized by the coupled step (empty: no rows
/// are kept).
struct FlowRowsKept {
    std::vector<signed char> codes;  ///< sign of each cell's liquid code (NCELL)
    /// A list term on a diagonal: its row (1-based), the diagonal before it
    /// and the term taken off it.
    struct DiagonalTerm {
        int row = 0;
        double before = 0.0, term = 0.0;
    };
    /// The list terms of the last assembly on the diagonals, in the order
    /// taken (sized for the lists; `terms_noted` of them, all where
    /// `terms_complete`): the next assembly of kept rows takes them off SA
    /// again, so that SA holds the diagonals of faces and cell terms alone.
    std::vector<DiagonalTerm> terms;
    int terms_noted = 0;
    int terms_before = 0;  ///< terms noted by the assembly before, while one is under way
    bool terms_complete = true;
    /// In the assembly under way: the diagonals of faces and cell terms or
    /// the terms on them (row, value, order) differ from the last assembly's
    /// (where neither does, neither do the diagonals handed to the solver).
    bool diagonals_moved = false, terms_moved = false;
    /// Per cell, 1 where a neighbour of the grid has a fixed level (code < 0)
    /// by `codes`, formed with them (NCELL; shorter: every cell is checked).
    std::vector<unsigned char> fixed_nearby;
    unsigned long long inputs = 0;   ///< FlowInputChanges::generation of the rows (0: none kept)
    double rho = 0.0, eta = 0.0;     ///< the fixed liquid's density and viscosity
    int nincrement = 0;              ///< NINCREMENT of the face sections
    int rows = 0;                    ///< rows (liquid unknowns)
    bool keep_zero = false;          ///< zero values kept (Newton system)
    int last = 0;                    ///< last used position of the compacted storage
    /// Generations of the matrix in SA and IA and of its entries off the
    /// diagonal (SolverWork): moved on by every assembly whose matrix (or
    /// entries off the diagonal) may differ from the one before (0: not known).
    unsigned long long matrix = 0;
    unsigned long long offdiagonal = 0;
    unsigned long long count = 0;    ///< generations handed out
    /// Whether `diag` holds the diagonals of faces and cell terms alone (no
    /// list term on them, no evapotranspiration, every cell's storage form
    /// kept in `forms` and its diagonal independent of the old level), and
    /// the step length (s) they were formed for: kept rows of the same step
    /// length whose cells keep their forms take them as they stand.
    bool plain = false;
    double dt = 0.0;
    /// The last assembly took the kept diagonals and added no term to them.
    bool diagonals_taken = false;
};

/// Everything FLOWSYSTEM reads and writes, grouped by role.
struct FlowSystemArrays {
    FlowGeometry geometry;
    FlowLevels levels;
    FaceFactors faces;
    AreaInput area;
    LayerValues S1;  ///< primary storage (specific storage times cell area)
    LayerValues S2;  ///< porosity-area array
    BoundaryLists lists;
    std::span<int> IBOUND;       ///< liquid codes, gas codes, then the row table (IBOUND)
    std::span<const int> IROCK;  ///< rock-type domain (negative: saturation suppressed)
    /// The flow numbering: liquid model the row of each cell (IFACE6), gas model six
    /// neighbour lists of NCELL (IFACE6), two-phase twelve, liquid then gas (ICELL12).
    std::span<int> neighbours;
    int nL = 0, nG = 0, nS = 0;  ///< counts of liquid, gas and saturation unknowns
    int sortgas = 0;             ///< sort switch of the gas rows (the numbering sets none)
    // Outputs.
    std::span<double> SA;      ///< sparse values (SVALUES, NMAT long)
    std::span<int> IA;         ///< sparse index vector (ICOLIDX)
    std::span<double> rhs;     ///< right-hand side
    std::span<double> x0;      ///< start vector: the old level of every unknown
    std::span<double> CF;      ///< face conductances: column, row, layer blocks (kg/(s Pa); FACE1)
    std::span<double> GF;      ///< face gravity terms, same blocks (kg/s; FACE2)
    std::span<double> rhsout;  ///< right-hand side handed to the solver
    std::span<double> residual;  ///< residual of the current iterate
    std::span<double> rho, eta;  ///< cell work: liquid density and viscosity of the iterate
    int ngg = 0;                 ///< total number of unknowns
    int last = 0;                ///< last used position of the compacted storage
    int headwells = 0;           ///< head-controlled well terms (the coupled step's counter)
    /// Forms the liquid rows chose on the iterate, one byte each: drains
    /// (1: draining; MXDRN slots), rivers (1: following the head; MXRIVR
    /// slots), cells (their StorageForm). Empty: not kept.
    std::span<unsigned char> forms;
    /// Half the summed magnitudes (kg/s) of the liquid rows' recharge,
    /// evapotranspiration, well, drain, river and boundary terms at the
    /// iterate (0 where the rows do not form it).
    double throughput = 0.0;
    /// Set by FLOWSYSTEM for the solver "lbcg": the liquid rows are written
    /// compacted (as VERDIL leaves them, with its residual and count check)
    /// where the count of unknowns holds; `compacted` tells that they were.
    bool compact = false;
    bool compacted = false;
    /// The solver's banded arrays (SolverWork::further, further_column) of a
    /// liquid run without transport: the compacted liquid rows, symmetric,
    /// go there in place of SA and IA (empty: they go to SA and IA).
    /// `banded` tells that they went there, SA then holding the diagonals
    /// alone and IA nothing.
    std::span<double> further;
    std::span<int> further_column;
    bool banded = false;
    /// The liquid's faces to the next row and column join cells of one
    /// centre elevation (level_faces): their gravity terms are +0, which the
    /// rows neither store in GF nor read (its pages stay with the system).
    bool level = false;
    /// Rows kept from the last assembly (null: none are kept) and whether
    /// FLOWROW1PH forms only their cell terms (set by FLOWSYSTEM where the key holds).
    FlowRowsKept* kept = nullptr;
    /// The face sections of the last formed-thickness assembly (TRANSPART; null: none kept).
    FaceSectionsKept* sections = nullptr;
    bool reuse = false;
};

/// Whether every face of a liquid model to the next row and the next column
/// joins cells of the same centre elevation (ZCENTRE, fixed from the
/// start-up on), so that its gravity term is +0. False for the gas and
/// two-phase models, whose rows write all faces.
bool level_faces(const State& st, std::span<const double> ZCENTRE);

/// Rows of the single-phase liquid model: one per cell, six off-diagonal
/// slots. Drains, rivers and each cell's storage take their form at the
/// iterate's pressures (kept in `forms` where it is long enough).
void FLOWROW1PH(State& st, PropertyTables& pt, double dt, FlowSystemArrays& a);

/// Number of drains, rivers and cells whose form at the liquid pressures of
/// `a` (the solution just written back) differs from the form the rows were
/// built with (`a.forms`); 0 when no forms are kept. A step whose forms
/// still change is iterated, so that its rows and its budget take one form.
int liquid_form_changes(State& st, PropertyTables& pt, const FlowSystemArrays& a);

/// Diagonal (SATSCALE s) and right-hand side of a capillary row at the
/// saturation Sw and gas pressure pg (Pa) of domain d > 0: the slope s =
/// max(1e-10, -dPc/dS), the right-hand side Pc + Sw s (a flat stretch keeps
/// its Pc).
struct CapillaryTerms {
    double diag = 0.0;
    double rhs = 0.0;
};
CapillaryTerms capillary_terms(const State& st, const PropertyTables& pt, double pg, int d,
                               double Sw);

/// Capillary rows 2 NCELL + m of the two-phase models: p_g - p_l + s S =
/// Pc(Sw) + s Sw, the capillary relation linearised at the current saturation
/// with the slope s = max(1e-10, -dPc/dS); two slots per row (liquid and gas
/// unknown of the cell), empty where the cell has no saturation unknown.
void capillary_rows(const State& st, const PropertyTables& pt, FlowSystemArrays& a);

/// Clears and assembles the flow system of the phase model for the step
/// length dt (s) and, with the solver "lbcg", compacts it through VERDIL.
void FLOWSYSTEM(State& st, PropertyTables& pt, double dt, FlowSystemArrays& a);

}  // namespace brisol
