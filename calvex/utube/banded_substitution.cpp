// The substitutions of the band solver with a set of factors, block by
// block of eight rows: one kernel over the vector types of common/simd.h,
// compiled for the baseline (each product and sum rounded apart) and on
// x86-64 for AVX2 with FMA (each product fused with its sum).
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "calvex/utube/banded_stages.h"

namespace calvex::band {
namespace {

using common::simd::Splat4;
using common::simd::store4;
using common::simd::Widen4;

// The substitutions by blocks of eight rows. A pass of band width `width`
// forms, block by block (forward: from the first, backward: from the
// last), out = sum_c D(:, c) in(c) + sum_t G(:, t) v(t) over the `width`
// unknowns v(t) of the blocks before it that its rows couple to, G the
// negated coupling blocks, the farthest unknown first (its leading columns
// that are zero skipped). The products enter four partial sums in turn by
// fused multiply-adds in double precision: a block waits for the one before it through two products and
// two sums. D is triangular: of the forward pass's columns 4 to 7 only
// rows 4 to 7 are stored, of the backward pass's columns 0 to 3 only rows
// 0 to 3. The columns are stored in single precision, which halves the
// bytes the passes stream; the refinement, whose residuals are formed in
// double precision with A itself, takes the difference as it takes that
// between A and the factored matrix.
//
// s + a x with a column a of eight values (or of four, the lanes of one
// register): rounded apart on the baseline, fused where the target has FMA.
// The target's own conversion and broadcast instructions come in as `widen`
// and `splat`.
struct Eight {
    Quad lo, hi;
};
struct Loads {
    Widen4 widen;
    Splat4 splat;
};
[[gnu::always_inline]] inline void add_four(Loads l, Quad& s, const float* a, const double* x) {
    s = l.widen(a) * l.splat(x) + s;
}
[[gnu::always_inline]] inline void add_column(Loads l, Eight& s, const float* a,
                                              const double* x) {
    const Quad v = l.splat(x);
    s.lo = l.widen(a) * v + s.lo;
    s.hi = l.widen(a + 4) * v + s.hi;
}

// One pass over v, which has `width` zeros before its first and after its
// last block.
template <bool backward>
[[gnu::always_inline]] inline void substitute_with(Loads loads, const float* columns,
                                                   const int* skipped, const PassShape& p,
                                                   double* v) {
    const Quad zero = {0.0, 0.0, 0.0, 0.0};
    constexpr std::ptrdiff_t step = backward ? -1 : 1;
    const int blocks = p.blocks, width = p.width;
    const std::size_t stored = at(p.stored);
    for (int b = 0; b < blocks; ++b) {
        const int k = backward ? blocks - 1 - b : b;
        const float* col = columns + at(k) * stored;
        double* in = v + 8 * std::ptrdiff_t{k};
        Eight s0 = {zero, zero}, s1 = s0, s2 = s0, s3 = s0;
        if constexpr (backward) {
            add_four(loads, s0.lo, col, in);
            add_four(loads, s1.lo, col + 4, in + 1);
            add_four(loads, s2.lo, col + 8, in + 2);
            add_four(loads, s3.lo, col + 12, in + 3);
            add_column(loads, s0, col + 16, in + 4);
            add_column(loads, s1, col + 24, in + 5);
            add_column(loads, s2, col + 32, in + 6);
            add_column(loads, s3, col + 40, in + 7);
        } else {
            add_column(loads, s0, col, in);
            add_column(loads, s1, col + 8, in + 1);
            add_column(loads, s2, col + 16, in + 2);
            add_column(loads, s3, col + 24, in + 3);
            add_four(loads, s0.hi, col + 32, in + 4);
            add_four(loads, s1.hi, col + 36, in + 5);
            add_four(loads, s2.hi, col + 40, in + 6);
            add_four(loads, s3.hi, col + 44, in + 7);
        }
        // Column t enters sum t mod 4 (t is never negative).
        int t = skipped[k];
        col += 48 + 8 * t;
        const double* x = v + coupled_first(k, width, backward) + t * step;
        if ((t & 3) == 1 && t < width) add_column(loads, s1, col, x), ++t, col += 8, x += step;
        if ((t & 3) == 2 && t < width) add_column(loads, s2, col, x), ++t, col += 8, x += step;
        if ((t & 3) == 3 && t < width) add_column(loads, s3, col, x), ++t, col += 8, x += step;
        for (; t + 3 < width; t += 4, col += 32, x += 4 * step) {
            add_column(loads, s0, col, x);
            add_column(loads, s1, col + 8, x + step);
            add_column(loads, s2, col + 16, x + 2 * step);
            add_column(loads, s3, col + 24, x + 3 * step);
        }
        if (t < width) add_column(loads, s0, col, x);
        if (t + 1 < width) add_column(loads, s1, col + 8, x + step);
        if (t + 2 < width) add_column(loads, s2, col + 16, x + 2 * step);
        store4(in, (s0.lo + s1.lo) + (s2.lo + s3.lo));
        store4(in + 4, (s0.hi + s1.hi) + (s2.hi + s3.hi));
    }
}

#if defined(__x86_64__)
// The wide kernel: the same body compiled for AVX2 with FMA, where the
// compiler fuses each product with its sum.
COMMON_SIMD_FUSED void substitute_wide(const float* columns, const int* skipped,
                                       const PassShape& p, bool backward, double* v) {
    const Loads loads{common::simd::widen4_wide, common::simd::splat4_wide};
    if (backward)
        substitute_with<true>(loads, columns, skipped, p, v);
    else
        substitute_with<false>(loads, columns, skipped, p, v);
}
#endif

// One pass by the run's path.
void substitute(const float* columns, const int* skipped, const PassShape& p, bool backward,
                double* v) {
#if defined(__x86_64__)
    if (common::simd::wide()) {
        substitute_wide(columns, skipped, p, backward, v);
        return;
    }
#endif
    const Loads loads{common::simd::widen4, common::simd::splat4};
    if (backward)
        substitute_with<true>(loads, columns, skipped, p, v);
    else
        substitute_with<false>(loads, columns, skipped, p, v);
}

}  // namespace

double* work_of(BandedFactors& f) {
    const auto address = reinterpret_cast<std::uintptr_t>(f.r.data() + f.reach);
    return f.r.data() + f.reach + (64 - address % 64) % 64 / sizeof(double);
}

void apply_padded(const BandFactorSet& s, double* v, int reach) {
    const int n = s.n;
    const PassShape fw = pass_shape(n, s.lower), bw = pass_shape(n, s.upper);
    std::fill(v + n, v + 8 * fw.blocks + reach, 0.0);
    substitute(s.forward.data(), s.forward_skipped.data(), fw, false, v);
    substitute(s.backward.data(), s.backward_skipped.data(), bw, true, v);
}

}  // namespace calvex::band

namespace calvex {

using band::apply_padded;
using band::at;
using band::work_of;

void apply_band_factors(BandedFactors& f, int set, std::span<double> x) {
    const BandFactorSet& s = f.sets[at(set)];
    double* v = work_of(f);
    std::copy(x.begin(), x.begin() + s.n, v);
    apply_padded(s, v, f.reach);
    std::copy(v, v + s.n, x.begin());
}

}  // namespace calvex
