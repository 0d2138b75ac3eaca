// Budget of the block-centred flow package for one phase (BCF2BUDGET): the
// mass released from or taken into storage, the flow between constant-head
// and active cells, the fluid masses of the budget zones; and the face flows
// and flow-weighted concentrations of the boundary-budget zones (BCF2FACEQ).
// The storage booked is the storage the flow rows of the phase model solve.
#pragma once

#include <span>

#include "brisol/flowpackages/package_budgets.h"
#include "brisol/model/cell_widths.h"
#include "brisol/model/layer_values.h"
#include "brisol/model/property_records.h"
#include "brisol/model/records.h"

namespace brisol {

/// Cell arrays of one budget call (per cell in layer, row, column order
/// unless said). Face flows are kg per model time unit as QFLUXPHASE stores
/// them: positive leaving the cell toward the next row, column and layer.
struct BCF2BudgetArrays {
    std::span<const int> IBOUND;       ///< codes of the phase (gas block for the gas phase)
    std::span<const int> IBOUNDOTHER;  ///< codes of the other phase (two-phase models)
    std::span<const double> P;         ///< current pressure of the phase (Pa)
    std::span<double> Pold;            ///< start-of-step pressure (raised and restored by drhodp)
    std::span<const double> SW;        ///< current liquid saturation (two-phase models)
    std::span<const double> SWold;     ///< liquid saturation at the start of the step
    std::span<const double> SWINV;     ///< inventory liquid saturation (the well terms' one)
    CellWidths widths;                 ///< row widths (DXCELL) and column widths (DYCELL)
    std::span<const double> THICK;     ///< cell thickness
    LayerValues SC1;                   ///< primary storage (per cell or per layer)
    LayerValues SC2;                   ///< secondary storage (porosity times cell area)
    /// Saturated thickness (time-weighted, m); empty: THICK where IBOUND != 0, else 0.
    std::span<const double> HSAT;
    std::span<const int> densflag;     ///< not 0: densities follow the state
    std::span<const double> C;         ///< current concentrations (N_comptot slices)
    std::span<const double> Cold;      ///< concentrations at the start of the step
    std::span<const double> CIM;       ///< immobile concentrations (dual-domain models)
    std::span<const double> IMFRAC;    ///< immobile fraction (dual-domain models)
    std::span<const int> IROCK;        ///< rock-type domain (two-phase gas storage none where 0)
    std::span<const double> QROW, QCOL, QLAY;  ///< face flows of the phase
    /// Concentrations carried by the flow toward the next row, column and
    /// layer (N_comptot slices of NCELL each).
    std::span<const double> CROW, CCOL, CLAY;
    std::span<const int> ZONECODE;  ///< budget-zone code of every cell (block 2 of FELD128)
    std::span<const int> ZONEFLAG;  ///< type switch of zone z at [z - 1] (BUDZONEIDX)
    std::span<double> BUDTAB;       ///< zone records, the whole model after them
    /// Magnitude sums B1..B6 of the boundary-budget zones: B_k of zone z at
    /// [(k - 1) x 9 + z - 1] (FELD013).
    std::span<double> BSUM;
    /// Concentration-times-flow sums: quantity c of zone z in direction d
    /// (1 row, 2 column, 3 layer) at [((z - 1) NQ + c - 1) x 3 + d - 1]; its
    /// length ZCAP sets NQ.
    std::span<double> CSUM;
    /// Porosity of the transport model (read in flow-only runs too); when
    /// given, the liquid model's fluid mass is rn x porosity x cell area x
    /// saturated thickness, also where SC2 holds a storage other than the pore area.
    LayerValues PORO{};
    /// Constant-head masses in and out (kg) summed part step by part step
    /// over a transient step; empty: the face flows of the step's end times DELT.
    std::span<const double> CHMASS{};
    /// The saturated thickness of cell m (1-based).
    double hsat(int m) const {
        const auto c = std::size_t(m - 1);
        if (!HSAT.empty()) return HSAT[c];
        return IBOUND[c] != 0 ? THICK[c] : 0.0;
    }
};

/// Flow (kg per model time unit) from the constant-head cells of the phase
/// into active cells (CHIN) and out of them (CHOUT), from the face flows.
void constant_head_flows(const State& st, const BCF2BudgetArrays& a, double& CHIN, double& CHOUT);

/// Budget of phase "l" or "g" (any other letter books zeros). mode 0: storage
/// and constant-head terms into the table and the zone inventories; mode 1:
/// the inventories only. DELT in model time units; KSTP, KPER the step and
/// stress period numbers.
void BCF2BUDGET(State& st, PropertyTables& pt, int mode, char phase, BudgetTable table,
                BCF2BudgetArrays& a, double DELT, int KSTP, int KPER);

/// Face flows of the cells of the boundary-budget zones and their mean
/// concentrations, for the phase of the budget call.
void BCF2FACEQ(State& st, char phase, BCF2BudgetArrays& a, double DELT, int KSTP, int KPER);

/// Number of quantities whose mean concentrations the zone sums hold room for.
int budget_quantities(const State& st, std::size_t ZCAP);

}  // namespace brisol
