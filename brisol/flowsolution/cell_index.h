// Conversion of a linear cell number into layer, row and column (CELL).
#pragma once

namespace brisol {

/// Row i, column j and layer k of cell |m| in a grid of imax rows, jmax
/// columns and kmax layers. A result outside the grid is reported, waited on
/// and stops the run: the callers would index their arrays with it.
void CELL(int m, int& i, int& j, int& k, int imax, int jmax, int kmax);

}  // namespace brisol
