// Minimum gas pressure of the liquid-gas model after a pressure solution
// (PGASMIN): the vapour pressure of water at the cell's temperature.
#pragma once

#include <span>

#include "brisol/model/property_records.h"
#include "brisol/model/records.h"

namespace brisol {

/// Raises the gas pressure of every active cell (IBOUND > 0) below its
/// minimum (WATPSAT at its temperature, at least 100 Pa inside the table) to
/// that minimum, shrinks the gas saturation so that the cell's gas mass stays,
/// and sets the liquid pressure to the raised gas pressure minus the
/// capillary pressure at the new saturation (at least 1 Pa). The copies get
/// the same values. Without a vapour-pressure table the minimum is 100 Pa,
/// reported once per run. TFLAG non-zero: the cell carries its own temperature.
void PGASMIN(State& st, PropertyTables& pt, std::span<double> PL, std::span<double> PG,
             std::span<double> SW, std::span<const double> C, std::span<const int> IROCK,
             std::span<double> PLc, std::span<double> PGc, std::span<double> SWc,
             std::span<const int> IBOUND, std::span<const int> TFLAG);

}  // namespace brisol
