// Budget-zone membership and the zone records of the budgets: a cell's zone
// code lists its zones by decimal digits (code 21: zones 1 and 2); the record
// of zone z (1..MAXBUDGET, the whole model at MAXBUDGET + 1) holds 12 leading
// values and 3 values per transported quantity.
#pragma once

#include <cstddef>
#include <span>

namespace brisol {

/// True when the zone code is positive and one of its decimal digits is z.
inline bool cell_in_zone(int code, int z) {
    if (code <= 0 || z <= 0) return false;
    for (; code > 0; code /= 10)
        if (code % 10 == z) return true;
    return false;
}

/// Value `slot` (1-based) of zone record z (1-based) in BUDTAB.
inline double& zone_value(std::span<double> BUDTAB, int N_comptot, int z, int slot) {
    return BUDTAB[std::size_t(z - 1) * std::size_t(12 + 3 * N_comptot) + std::size_t(slot - 1)];
}

}  // namespace brisol
