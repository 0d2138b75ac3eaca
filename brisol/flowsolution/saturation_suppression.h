// Suppression of the gas variable of water-filled cells and of the liquid
// variable of dry cells (SATSUPPRESS), decided at the start of a coupled step.
#pragma once

#include <span>

#include "brisol/model/property_records.h"
#include "brisol/model/records.h"

namespace brisol {

/// IDRYSUP > 0: lifts every suppression, marks the cells filled with liquid
/// up to SWGAS - SATMARGIN into which no gas-bearing neighbour sends gas
/// (ISUPP = 1), clamps saturations into [SATMARGIN, 1 - SATMARGIN], applies
/// the markers (-999; 999 for a dry cell of the recharge layer) and lifts them
/// again where a well, river or boundary feeds the suppressed phase (999).
/// IDRYSUP < 0: only lifts and counts; 0: nothing. Counts NLIQACT, NGASACT
/// and the changes NSUPCHG. QLROW..QLLAY are not used; QG* are the gas face
/// flows toward the next row, column and layer (positive leaving the cell).
void SATSUPPRESS(State& st, const PropertyTables& pt, int IDRYSUP, std::span<int> IBOUNDL,
                 std::span<int> ISUPP, std::span<double> SW, std::span<int> IBOUNDG,
                 std::span<const double> QLROW, std::span<const double> QLCOL,
                 std::span<const double> QLLAY, std::span<const double> QGROW,
                 std::span<const double> QGCOL, std::span<const double> QGLAY, std::span<int> IROCK,
                 std::span<const int> IRCH, std::span<const double> WELL,
                 std::span<const double> RIVR, std::span<const double> BNDS);

/// SATSUPPRESS in the mode IDRYSUP on the model's own arrays: the liquid and
/// gas codes of IBOUND, the dry marks of FELD128, the face flows, domains,
/// recharge layers and the well, river and boundary lists.
void SATSUPPRESS(State& st, const PropertyTables& pt, int IDRYSUP);

}  // namespace brisol
