// Mass and heat inventory of the cells (MASSINVENT): component, gas and heat
// masses into the budget-zone records and, after a step, the storage terms of
// the transport budget table, its time weighting, cumulative sums, totals and
// discrepancies. The table has 22 terms x 12 columns; outflows are negative.
#pragma once

#include <span>

#include "brisol/model/property_records.h"
#include "brisol/model/records.h"

namespace brisol {

/// Value of term t (1..22) in column c (1..12) of the transport budget table:
/// columns 1-4 TRANSCUM, 5-10 TRANSBIL, 11-12 TRANSHEATPREV of BILANZCOM.
double& transport_budget(BILANZCOM& b, int t, int c);

/// Discrepancy of a budget pair (IN >= 0, OUT <= 0) in percent; 0 for 0/0.
double budget_discrepancy(double in, double out);

/// Time weighting of term t: in columns 5, 6, 9, 10 value := f v + (1 - f)
/// previous, with v the value before and previous (columns 7, 8, 11, 12) := v.
void weight_budget_term(BILANZCOM& b, int t, double f);

/// Totals of the transport budget left for the budget listing (OUT negative).
struct MassTotals {
    double CUMIN = 0.0;      ///< cumulative mass IN (kg)
    double CUMOUT = 0.0;     ///< cumulative mass OUT (kg)
    double CUMDISC = 0.0;    ///< cumulative mass discrepancy (%)
    double RATEIN = 0.0;     ///< mass rate IN (kg per model time unit)
    double RATEOUT = 0.0;    ///< mass rate OUT
    double RATEDISC = 0.0;   ///< mass-rate discrepancy (%)
    double HCUMIN = 0.0;     ///< cumulative heat IN (MJ)
    double HCUMOUT = 0.0;    ///< cumulative heat OUT (MJ)
    double HCUMDISC = 0.0;   ///< cumulative heat discrepancy (%)
    double HRATEIN = 0.0;    ///< heat rate IN (MJ per model time unit)
    double HRATEOUT = 0.0;   ///< heat rate OUT
    double HRATEDISC = 0.0;  ///< heat-rate discrepancy (%)
};

/// Cell arrays of the inventory (per cell in layer, row, column order; "NC"
/// arrays hold N_comptot slices of NCELL, the temperature last).
struct MassInventArrays {
    std::span<const double> DX, DY, DZ;  ///< cell extents (m)
    std::span<const double> PORO;        ///< porosity
    std::span<const double> PORIM;       ///< immobile porosity (dual-domain mode)
    std::span<const double> S, So, St;   ///< liquid saturation: end, start, transport step
    std::span<const double> PL, PLold;   ///< liquid pressure at the end and start (Pa)
    std::span<const double> PG, PGold;   ///< gas pressure at the end and start (Pa)
    std::span<const double> Cn, Co;      ///< concentrations at the end and start (NC)
    std::span<const double> CIMn, CIMo;  ///< immobile concentrations at the end and start (NC)
    std::span<const double> R;           ///< storage coefficient per component (NC)
    std::span<const double> EXCH;        ///< immobile exchange coefficient (NC; 0 = none)
    std::span<const double> BULKDENS;    ///< bulk density per layer (kg/m3)
    std::span<const double> CPM;         ///< matrix specific heat (NC, temperature slice)
    std::span<const double> CPW;         ///< specific heat of water (NC, temperature slice)
    std::span<const int> CODES;          ///< transport codes: mass block, temperature block
    std::span<const int> ZONECODE;       ///< budget-zone code of every cell
    std::span<const int> ZONEFLAG;       ///< flag of zone z at [z - 1]
    std::span<double> BUDTAB;            ///< zone records, the whole model after them
    std::span<const double> LATENT;      ///< latent heat content of the pore water per cell (J)
    std::span<const double> SP1, SP2;    ///< sorption constants (NC; empty: the immobile water sorbs nothing)
};

/// mode 1: inventory only (the start state as both levels); mode 0: after a
/// step of length DELT (model time units); the change of the latent heat of
/// freezing pore water counts as heat storage of the fluid. IDISSGAS is the
/// dissolved-gas component, IBOTH the component in both the liquid and the gas
/// list (0 = none); STEPINDEX 0 makes both time weights 1.
void MASSINVENT(State& st, PropertyTables& pt, int mode, const MassInventArrays& a, int IDISSGAS,
                int IBOTH, int STEPINDEX, double DELT, MassTotals& totals);

}  // namespace brisol
