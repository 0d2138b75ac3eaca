// Result tables (console and <stem>.dat) and the Tecplot zones of solution l.
#pragma once

#include <span>

#include "bhe-analytic/analytic_records.h"

namespace bhe {

/// Writes the result table of the chosen solution to <stem>.dat (unit 10) and,
/// line by line, to the console; for solution l then one Tecplot point zone
/// per save time into <stem>_2D_<n>.dat (unit 10 + n), the radius varying fastest.
void ERGTABELLE(const ANAPARAM& p, common::UnitTable& units, std::span<const double> RADII,
                std::span<const double> DEPTHS, std::span<const double> RESULT,
                std::span<const double> FIELD2D);

}  // namespace bhe
