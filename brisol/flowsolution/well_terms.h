// The well model's geometric well index, the anisotropy factor of horizontal
// wells (WELLLAYER) and the total wells (WELLPMEAN): rows with one positive
// "totno=" number share the total rate by their flow potential and one mean
// well-bottom pressure; the records hold 9 reals per total well.
#pragma once

#include <span>
#include <string>

#include "brisol/model/cell_widths.h"
#include "brisol/model/layer_values.h"
#include "brisol/model/property_records.h"
#include "brisol/model/records.h"
#include "brisol/model/well_record.h"

namespace brisol {

/// Fields of a total-well record (1-based, 9 reals per total well).
enum TotalWellField : int {
    TQTOTAL = 1, TKSUM = 2, TCSUM = 3, TPMEAN = 4, TNMEMB = 5,
    TQLIQ = 6, TQGAS = 7, TVLIQ = 8, TVGAS = 9
};

/// Anisotropy factor beta of the cell at (column j, row i, layer k):
/// sqrt(K / Kv) when the vertical permeability from Vcont (per cell or per
/// layer) exceeds K by 10 % or more, else 1 (always 1 in layer 1).
double WELLLAYER(const State& st, int j, int i, int k, std::span<const double> HY,
                 std::span<const double> BOT, const LayerValues& Vcont);

/// Geometric well index of one row: rE, the radius of the error record, the
/// well factor F and WI = 6.2832 K BOT / F (0 without a limit or when bad).
struct WellIndex {
    double rE = 0.0;
    double radius = 0.0;
    double F = 0.0;
    double WI = 0.0;
    bool bad = false;  ///< F <= 0, or a borehole radius <= 0 with a limit
};

/// Well index for permeability (or heat conductivity) K; beta from WELLLAYER
/// (horizontal wells only). A vertical well has F = ln(rE/rw) + s - 0.5, a
/// horizontal well of length L = WHORI > 0 F = ln(rE/R) + s.
WellIndex well_index(double K, double DELR, double DELC, double BOT, double WLIMIT, double WSKIN,
                     double WRADIUS, double WHORI, double beta);

/// The " ERROR in well-no=" record of a bad well factor of row n.
std::string well_index_error_record(int n, const WellIndex& w, double WSKIN);

/// Total wells: mode 0 (start of a stress period: total rates and means),
/// mode 1 (share the total rates among the member rows), mode -1 (accumulate
/// rates and volumes over a part time step of length dt).
void WELLPMEAN(State& st, PropertyTables& pt, int mode, std::span<double> WELLWORK,
               std::span<double> WELL, std::span<const double> SW, std::span<const int> IROCK,
               std::span<const double> BOT, std::span<const double> HNEW,
               std::span<const double> PG, std::span<const double> CONC,
               std::span<const int> IBOUND, std::span<const int> ICODE,
               std::span<const double> TOP, std::span<const double> HEATCOND,
               std::span<const double> HY, double dt);

}  // namespace brisol

namespace brisol {

/// The drain, river and head-dependent boundary terms of the current stress
/// period: flows (positive into the model, per model time unit) and the
/// concentrations of outflow, stored in the lists; gas boundaries scale their
/// conductance by the density, viscosity and kr ratios to the reference state.
void boundary_terms(State& st, PropertyTables& pt, std::span<const double> TOP,
                    std::span<const double> HNEW, std::span<const int> IBOUND,
                    std::span<const double> CONC, std::span<double> DRAI,
                    std::span<double> RIVR, std::span<double> BNDS, std::span<const int> ICODE,
                    std::span<const int> IROCK, std::span<const double> SW,
                    std::span<double> PG, std::span<double> PGREF,
                    std::span<const double> SWREF, std::span<double> BNDSB);

/// Two-phase liquid production wells whose last evaluation delivers less than
/// a tenth of the mass the rate asks (water and gas against |rate| x the
/// well water's standard density):
/// each phase is taken at the rate times its relative permeability, so a well
/// in a cell of low mobility delivers little. One warning per row and stress
/// period, on the console and in the listing; MARKS holds, per row, the period
/// last warned.
void warn_short_production_wells(State& st, PropertyTables& pt, std::span<int> MARKS);

/// Well terms of the flow equation for every row of the well list (liquid,
/// gas and heat wells; probe rows stay unchanged), the total-well sharing and
/// the boundary terms. Rates and conductances are per model time unit.
/// ERRPERIOD holds, per row, the stress period whose bad well factor has
/// been reported (one record per row and period). DOUBLET: the doublet marks.
/// HSAT, the saturated thickness, may be empty: BOT where IBOUND != 0, else 0.
void WELLTERMS(State& st, PropertyTables& pt, std::span<const double> TOP,
               std::span<double> HNEW, std::span<const int> IBOUND, std::span<double> CONC,
               std::span<double> DRAI, std::span<double> RIVR, std::span<double> BNDS,
               std::span<const int> ICODE, std::span<double> WELL, std::span<double> CONC1,
               std::span<double> CONC2, const CellWidths& widths, std::span<const double> BOT,
               std::span<const double> HSAT, std::span<const int> IROCK,
               std::span<const double> SW, std::span<double> PG, std::span<double> PGREF,
               std::span<const double> HY, std::span<const double> SWREF,
               std::span<double> BNDSB, std::span<double> CONC3, std::span<const int> ISUPP,
               std::span<const double> HEATCOND, int refresh, std::span<double> WELLWORK,
               const LayerValues& Vcont, std::span<double> DOUBLET,
               std::span<int> ERRPERIOD);

}  // namespace brisol
