// Dense test matrices for the row-indexed sparse storage of the Calvex
// solvers: conversion to the storage, dense products and a direct solve by
// Gaussian elimination as the independent oracle.
#pragma once

#include <cmath>
#include <utility>
#include <vector>

namespace calvex::test {

using Dense = std::vector<std::vector<double>>;

// A dense matrix in row-indexed storage, the off-diagonal entries of a row
// in descending column order (the products must not depend on it); `gap`
// unused positions before the first off-diagonal entry (IA(1) = n + 2 + gap).
struct Sparse {
    std::vector<double> SA;
    std::vector<int> IA;
};
inline Sparse to_sparse(const Dense& a, double omega = 1.0, int gap = 0) {
    const int n = static_cast<int>(a.size());
    Sparse s;
    s.SA.assign(static_cast<std::size_t>(n + 1 + gap), 0.0);
    s.IA.assign(static_cast<std::size_t>(n + 1 + gap), 0);
    for (int i = 0; i < n; ++i) s.SA[i] = a[i][i];
    s.SA[n] = omega;
    for (int i = 0; i < n; ++i) {
        s.IA[i] = static_cast<int>(s.SA.size()) + 1;
        for (int j = n - 1; j >= 0; --j) {
            if (j == i || a[i][j] == 0.0) continue;
            s.SA.push_back(a[i][j]);
            s.IA.push_back(j + 1);
        }
    }
    s.IA[n] = static_cast<int>(s.SA.size()) + 1;
    return s;
}

inline std::vector<double> dense_product(const Dense& a, const std::vector<double>& x, bool transpose) {
    const std::size_t n = a.size();
    std::vector<double> y(n, 0.0);
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j < n; ++j) y[i] += (transpose ? a[j][i] : a[i][j]) * x[j];
    }
    return y;
}

// Gaussian elimination with partial pivoting.
inline std::vector<double> direct_solve(Dense a, std::vector<double> b) {
    const std::size_t n = a.size();
    for (std::size_t c = 0; c < n; ++c) {
        std::size_t piv = c;
        for (std::size_t r = c + 1; r < n; ++r) {
            if (std::abs(a[r][c]) > std::abs(a[piv][c])) piv = r;
        }
        std::swap(a[c], a[piv]);
        std::swap(b[c], b[piv]);
        for (std::size_t r = c + 1; r < n; ++r) {
            const double f = a[r][c] / a[c][c];
            for (std::size_t k = c; k < n; ++k) a[r][k] -= f * a[c][k];
            b[r] -= f * b[c];
        }
    }
    std::vector<double> x(n);
    for (std::size_t i = n; i-- > 0;) {
        double s = b[i];
        for (std::size_t k = i + 1; k < n; ++k) s -= a[i][k] * x[k];
        x[i] = s / a[i][i];
    }
    return x;
}

}  // namespace calvex::test
