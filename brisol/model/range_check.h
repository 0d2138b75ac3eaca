// The outcome of a value-range check of one quantity over the grid: how many
// cells lay outside the admissible range, how many were marked, and the worst
// cell with its value, deviation and bounds. The range checks fill it; the
// transport pass reads it to decide on a repeat.
#pragma once

namespace brisol {

/// Counters and worst cell of a check; `deviation` is also the running maximum.
struct RangeResult {
    int outside = 0, marked = 0;
    int col = 0, row = 0, lay = 0;
    double value = 0.0, deviation = 0.0, upper = 0.0, lower = 0.0;
};

}  // namespace brisol
