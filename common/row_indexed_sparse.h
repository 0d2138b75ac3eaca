// Products of a matrix in row-indexed sparse storage, the layout of both
// programs' iterative solvers (positions 1-based, position k is element k - 1):
// SA(1..n) the diagonal, IA(1) = n + 2, and IA(i)..IA(i + 1) - 1 the
// off-diagonal entries of row i, their values in SA, their columns in IA.
// Inline: the solvers call them in every iteration.
#pragma once

#include <span>

namespace common {

/// b = A x over n rows; row sums in storage order, the diagonal first.
inline void row_indexed_product(std::span<const double> SA, std::span<const int> IA,
                                std::span<const double> x, std::span<double> b, int n) {
    for (int i = 0; i < n; ++i) {
        double s = SA[i] * x[i];
        for (int k = IA[i]; k < IA[i + 1]; ++k) s += SA[k - 1] * x[IA[k - 1] - 1];
        b[i] = s;
    }
}

/// b = A^T x over n rows: the diagonal terms, then each row's entries added
/// to the rows of their columns in storage order.
inline void row_indexed_transposed_product(std::span<const double> SA, std::span<const int> IA,
                                           std::span<const double> x, std::span<double> b, int n) {
    for (int i = 0; i < n; ++i) b[i] = SA[i] * x[i];
    for (int i = 0; i < n; ++i)
        for (int k = IA[i]; k < IA[i + 1]; ++k) b[IA[k - 1] - 1] += SA[k - 1] * x[i];
}

}  // namespace common
