// Write-back of the flow solution into the cell fields (feldoutps) and the
// restore of the new level from the old one when a step starts over (STATECOPY).
#pragma once

#include <span>

#include "brisol/model/records.h"

namespace brisol {

/// Largest changes of the unknowns against the current iterate: absolute, and
/// with its sign for the cell of the largest absolute change.
struct FlowChanges {
    double dPL = 0.0, dPG = 0.0, dS = 0.0;                 ///< largest |change|
    double signedPL = 0.0, signedPG = 0.0, signedS = 0.0;  ///< the same with their signs
};

/// Cells whose gas pressure came out below 10 Pa; position of the first.
struct LowPressureRecord {
    int count = 0;
    int layer = 0, row = 0, column = 0;
    int cell = 0;
    int unknown = 0;
};

/// Mode 0: writes x + x0 (Newton types of the two-phase models: the
/// accumulated increment acc + x0) into the pressure and saturation fields in
/// the order the unknowns were numbered, and measures the changes against the
/// iteration bases (PLit, PGit, SWit; the liquid model's PLit empty: against
/// the iterate PL holds before the write). A count of unknowns other than
/// nL + nG + nS stops the run.
void feldoutps(State& st, int mode, int nL, int nG, int nS, std::span<const double> x,
               std::span<double> PL, std::span<double> PG, std::span<double> SW,
               std::span<const int> IBOUND, std::span<const double> PLit,
               std::span<const double> PGit, std::span<const double> SWit,
               std::span<const double> x0, std::span<const int> IROCK, std::span<double> acc,
               FlowChanges& changes, LowPressureRecord& low);

/// Resets iterates and fields to the old level (gas from NPhase 1, saturations
/// and the solver vectors from NPhase 2; concentrations with transport on).
void STATECOPY(const State& st, std::span<double> PLit, std::span<double> PGit,
               std::span<double> SWit, std::span<const double> PLold, std::span<const double> PGold,
               std::span<const double> SWold, std::span<double> x, std::span<double> acc,
               std::span<double> C2, std::span<const double> Cold, std::span<double> PL,
               std::span<double> PG, std::span<double> SW, std::span<double> C);

}  // namespace brisol
