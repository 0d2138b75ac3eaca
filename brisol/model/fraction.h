// Fractions of a cell (saturations, shares of a phase): a value held within
// 0 to 1, as the property, budget and output routines read them.
#pragma once

#include <algorithm>

namespace brisol {

/// x held within 0 and 1 (a NaN stays NaN).
inline double clamp01(double x) {
    return std::clamp(x, 0.0, 1.0);
}

}  // namespace brisol
