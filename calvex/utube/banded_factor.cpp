// The factorization of the band solver: the system copied into band
// storage, eliminated without pivoting, and its factors turned into the
// blocks of the substitutions. Row-indexed storage positions are 1-based:
// position p is element p - 1.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "calvex/utube/banded_stages.h"

namespace calvex::band {
namespace {

constexpr double kSingular = 1e-12;    // a pivot this small against its row counts as zero

// Band widths of the system below and above the diagonal; whether every
// coupling has the sign opposite to the diagonal of its row (all diagonals of
// one sign).
struct Shape {
    int lower = 0, upper = 0;
    bool sign_pattern = true;
};

Shape shape_of(int n, std::span<const double> SA, std::span<const int> IA) {
    Shape s;
    const bool negative = SA[0] < 0.0;
    for (int i = 0; i < n; ++i) {
        const double d = SA[at(i)];
        if (negative ? !(d < 0.0) : !(d > 0.0)) s.sign_pattern = false;
        for (int p = IA[at(i)]; p < IA[at(i + 1)]; ++p) {
            const int j = IA[at(p - 1)] - 1;
            if (j < i) s.lower = std::max(s.lower, i - j);
            if (j > i) s.upper = std::max(s.upper, j - i);
            const double v = SA[at(p - 1)];
            if (negative ? v < 0.0 : v > 0.0) s.sign_pattern = false;
        }
    }
    return s;
}

// y(j) -= l x(j), j < m, four at a time.
[[gnu::always_inline]] inline void subtract_multiple(double* y, const double* x, double l, int m) {
    using common::simd::load4;
    const Quad f = common::simd::broadcast4(l);
    int j = 0;
    for (; j + 3 < m; j += 4) common::simd::store4(y + j, load4(y + j) - f * load4(x + j));
    for (; j < m; ++j) y[j] -= l * x[j];
}

// The blocks of set s from the band a of its factors (row i's element
// (i, j) at a[i w + j - i + lower], the upper factor divided by the pivot,
// the reciprocal pivot on the diagonal). Rows past n, up to the last
// block's end, are rows of the identity.
void build_blocks(BandFactorSet& s, const double* a, int n, int bl, int bu) {
    const int w = bl + bu + 1;
    const auto L = [&](int i, int j) {
        return i < n && j >= 0 && j < i && i - j <= bl ? a[at(i) * at(w) + at(j - i + bl)] : 0.0;
    };
    const auto U = [&](int i, int j) {
        return i < n && j < n && j > i && j - i <= bu ? a[at(i) * at(w) + at(bl + j - i)] : 0.0;
    };
    const auto reciprocal = [&](int i) { return i < n ? a[at(i) * at(w) + at(bl)] : 1.0; };
    // The triangular block D by whole columns (zeros outside the triangle);
    // then G column by column, zero columns up to the stored ones, its
    // leading columns that are zero counted by whole fours.
    const auto store = [](float* col, const double(&d)[8][8]) {
        for (int c = 0; c < 8; ++c)
            for (int r = 0; r < 8; ++r) *col++ = static_cast<float>(d[r][c]);
    };
    const auto skip = [](const float* g, int width) {
        int t = 0;
        while (t < width &&
               std::all_of(g + 8 * t, g + 8 * t + 8, [](float v) { return v == 0.0f; }))
            ++t;
        return t;
    };
    const PassShape fw = pass_shape(n, bl), bw = pass_shape(n, bu);
    for (int k = 0; k < fw.blocks; ++k) {
        const int r0 = 8 * k;
        // The inverse of the unit lower diagonal block, column by column.
        double inv[8][8] = {};
        for (int c = 0; c < 8; ++c)
            for (int r = c; r < 8; ++r) {
                double v = r == c ? 1.0 : 0.0;
                for (int m = c; m < r; ++m) v -= L(r0 + r, r0 + m) * inv[m][c];
                inv[r][c] = v;
            }
        float* col = s.forward.data() + at(k) * at(fw.stored);
        store(col, inv);
        float* g = col + 64;
        for (int t = 0; t < bl; ++t) {
            const int j = static_cast<int>(coupled_first(k, bl, false)) + t;
            for (int r = 0; r < 8; ++r) {
                double v = 0.0;
                for (int m = 0; m <= r; ++m) v += inv[r][m] * L(r0 + m, j);
                g[8 * t + r] = static_cast<float>(-v);
            }
        }
        std::fill(g + 8 * bl, g + 8 * fw.columns, 0.0f);
        s.forward_skipped[at(k)] = skip(g, bl) / 4 * 4;
    }
    for (int k = 0; k < bw.blocks; ++k) {
        const int r0 = 8 * k;
        // The inverse of the unit upper diagonal block, column by column,
        // and that times the reciprocal pivots.
        double inv[8][8] = {};
        for (int c = 0; c < 8; ++c)
            for (int r = c; r >= 0; --r) {
                double v = r == c ? 1.0 : 0.0;
                for (int m = r + 1; m <= c; ++m) v -= U(r0 + r, r0 + m) * inv[m][c];
                inv[r][c] = v;
            }
        double scaled[8][8];
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 8; ++c) scaled[r][c] = inv[r][c] * reciprocal(r0 + c);
        float* col = s.backward.data() + at(k) * at(bw.stored);
        store(col, scaled);
        float* g = col + 64;
        for (int t = 0; t < bu; ++t) {
            const int j = static_cast<int>(coupled_first(k, bu, true)) - t;
            for (int r = 0; r < 8; ++r) {
                double v = 0.0;
                for (int m = r; m < 8; ++m) v += inv[r][m] * U(r0 + m, j);
                g[8 * t + r] = static_cast<float>(-v);
            }
        }
        std::fill(g + 8 * bu, g + 8 * bw.columns, 0.0f);
        s.backward_skipped[at(k)] = skip(g, bu) / 4 * 4;
    }
}

// Elimination without pivoting in the band of f, then the blocks of the
// substitutions.
bool factor_blocks(BandedFactors& f, BandFactorSet& s, int n, std::span<const double> SA,
                   std::span<const int> IA, const Shape& shape) {
    const int bl = shape.lower, bu = shape.upper, w = bl + bu + 1;
    double* a = f.band.data();
    std::fill(a, a + at(n) * at(w), 0.0);
    double* scale = work_of(f);  // the sum |A(i, j)| of each row
    for (int i = 0; i < n; ++i) {
        double* row = a + at(i) * at(w) + at(bl - i);  // row[j] is element (i, j)
        row[i] += SA[at(i)];
        scale[i] = std::abs(SA[at(i)]);
        for (int p = IA[at(i)]; p < IA[at(i + 1)]; ++p) {
            row[IA[at(p - 1)] - 1] += SA[at(p - 1)];
            scale[i] += std::abs(SA[at(p - 1)]);
        }
    }
    for (int k = 0; k < n; ++k) {
        const double* pivot_row = a + at(k) * at(w) + at(bl);
        const double pivot = pivot_row[0];
        // A pivot lost in the round-off of its row: the system is singular.
        if (!(std::abs(pivot) > kSingular * scale[k]) || !std::isfinite(pivot)) return false;
        const int last = std::min(n - 1, k + bl), length = std::min(n - 1, k + bu) - k;
        for (int i = k + 1; i <= last; ++i) {
            double* row = a + at(i) * at(w) + at(k - i + bl);  // row[0] is element (i, k)
            const double l = row[0] / pivot;
            row[0] = l;
            if (l == 0.0) continue;
            subtract_multiple(row + 1, pivot_row + 1, l, length);
        }
    }
    // Each row of the upper factor divided by its pivot, the pivot replaced
    // by its reciprocal.
    for (int k = 0; k < n; ++k) {
        double* row = a + at(k) * at(w) + at(bl);
        const double inverse = 1.0 / row[0];
        row[0] = inverse;
        const int length = std::min(n - 1, k + bu) - k;
        for (int j = 1; j <= length; ++j) row[j] *= inverse;
    }
    build_blocks(s, a, n, bl, bu);
    return true;
}

}  // namespace

bool factor(BandedFactors& f, BandFactorSet& s, int n, std::span<const double> SA,
            std::span<const int> IA) {
    s.n = 0;
    s.contracting = false;
    ++f.factorizations;
    const Shape shape = shape_of(n, SA, IA);
    if (n > f.capacity || shape.lower > f.reach || shape.upper > f.reach) return false;
    if (!factor_blocks(f, s, n, SA, IA, shape)) return false;
    s.n = n;
    s.lower = shape.lower;
    s.upper = shape.upper;
    s.sign_pattern = shape.sign_pattern;
    double* ones = work_of(f);
    std::fill(ones, ones + n, 1.0);
    apply_padded(s, ones, single_work_of(f), f.reach, 1.0);
    s.inverse_norm = 0.0;
    for (int i = 0; i < n; ++i) s.inverse_norm = std::max(s.inverse_norm, std::abs(ones[i]));
    if (!std::isfinite(s.inverse_norm)) {
        s.n = 0;
        return false;
    }
    const std::size_t stored = at(IA[at(n)] - 1);
    std::copy(SA.begin(), SA.begin() + static_cast<std::ptrdiff_t>(stored), s.SA.begin());
    std::copy(IA.begin(), IA.begin() + static_cast<std::ptrdiff_t>(stored), s.IA.begin());
    s.contracting = true;
    return true;
}

}  // namespace calvex::band
