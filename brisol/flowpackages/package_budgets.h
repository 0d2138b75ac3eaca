// Budgets of the boundary packages after a time step: the volumetric flows
// the well and boundary terms left in the lists (per model time unit) become
// mass rates by the density of the flowing fluid, summed in and out, and go
// into the budget table as one term (two for the wells in a gas model).
// The cell-by-cell unit, its flag and work buffer of the packages do nothing.
#pragma once

#include <array>
#include <span>
#include <string>

#include "brisol/model/property_records.h"
#include "brisol/model/records.h"

namespace brisol {

/// The budget table of a step (BILNAM, BILVAL, NBIL of the time control).
struct BudgetTable {
    std::array<std::string, 20>& BILNAM;
    std::array<std::array<double, 4>, 20>& BILVAL;
    int& NBIL;
};

/// Stores a term with the mass rates in and out of the step (non-negative)
/// at NBIL, adds rate x step length to its cumulative values, raises NBIL.
void add_budget_term(BudgetTable t, const char* name, double PIN, double POUT, double DELT);

/// Liquid well term, and the gas well term when NPhase is not 0. IBOUND holds
/// the liquid block (and the gas block after it in a two-phase model).
void WEL1BUDGET(State& st, PropertyTables& pt, int NWELLS, std::span<const double> WELL,
                std::span<const int> IBOUND, double DELT, BudgetTable table,
                std::span<const double> HNEW, std::span<const double> PG,
                std::span<const double> CONC);

/// Drain term: outflow only, at the density of the drained fluid.
void DRN1BUDGET(State& st, PropertyTables& pt, int NDRAIN, std::span<const double> DRAI,
                std::span<const int> IBOUND, double DELT, BudgetTable table,
                std::span<const double> HNEW, std::span<const double> HEAD);

/// Recharge term for option NRCHOP (1 top layer, 2 layer of IRCH, 3 highest
/// active cell); RECH, IRCH and CRCH per row and column.
void RCH1BUDGET(State& st, PropertyTables& pt, int NRCHOP, std::span<const double> RECH,
                std::span<const int> IRCH, std::span<const int> IBOUND, double DELT,
                BudgetTable table, std::span<const double> HNEW, std::span<const double> CONC,
                std::span<const double> CRCH);

/// River leakage term: cell liquid while the head is above the bottom, else river water.
void RIV1BUDGET(State& st, PropertyTables& pt, int NRIVER, std::span<const double> RIVR,
                std::span<const int> IBOUND, double DELT, BudgetTable table,
                std::span<const double> HNEW, std::span<const double> HEAD,
                std::span<const double> CONC);

/// Head-dependent boundary term (liquid rows by direction, gas rows at the
/// standard density of their own composition).
void GHB1BUDGET(State& st, PropertyTables& pt, int NBOUND, std::span<const double> BNDS,
                std::span<const int> IBOUND, double DELT, BudgetTable table,
                std::span<const double> HNEW, std::span<const double> CONC);

}  // namespace brisol
