// The substitutions of the band solver with a set of factors, block by
// block of eight rows: the kernel of the wide registers and the plain one.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include <immintrin.h>

#include "calvex/utube/banded_stages.h"

namespace calvex::band {
namespace {

// The substitutions by blocks of eight rows. A pass of band width `width`
// forms, block by block (forward: from the first, backward: from the
// last), out = sum_c D(:, c) in(c) + sum_t G(:, t) v(t) over the `width`
// unknowns v(t) of the blocks before it that its rows couple to, G the
// negated coupling blocks, the farthest unknown first (its leading columns
// that are zero skipped). The products enter four partial sums in turn by
// fused multiply-adds in double precision, alike in both kernels (the same
// results): a block waits for the one before it through two products and
// two sums. D is triangular: of the forward pass's columns 4 to 7 only
// rows 4 to 7 are stored, of the backward pass's columns 0 to 3 only rows
// 0 to 3. The columns are stored in single precision, which halves the
// bytes the passes stream; the refinement, whose residuals are formed in
// double precision with A itself, takes the difference as it takes that
// between A and the factored matrix.
//
// s + a x with a column a of eight values (or of four, the lanes of one
// register), fused.
struct Eight {
    __m256d lo, hi;
};
[[gnu::target("avx2,fma"), gnu::always_inline]] inline void add_four(__m256d& s, const float* a,
                                                                     const double* x) {
    s = _mm256_fmadd_pd(_mm256_cvtps_pd(_mm_loadu_ps(a)), _mm256_broadcast_sd(x), s);
}
[[gnu::target("avx2,fma"), gnu::always_inline]] inline void add_column(Eight& s, const float* a,
                                                                       const double* x) {
    const __m256d v = _mm256_broadcast_sd(x);
    s.lo = _mm256_fmadd_pd(_mm256_cvtps_pd(_mm_loadu_ps(a)), v, s.lo);
    s.hi = _mm256_fmadd_pd(_mm256_cvtps_pd(_mm_loadu_ps(a + 4)), v, s.hi);
}

// One pass over v, which has `width` zeros before its first and after its
// last block.
__attribute__((target("avx2,fma"))) void substitute_wide(const float* columns, const int* skipped,
                                                         const PassShape& p, bool backward,
                                                         double* v) {
    const __m256d zero = _mm256_setzero_pd();
    const std::ptrdiff_t step = backward ? -1 : 1;
    for (int b = 0; b < p.blocks; ++b) {
        const int k = backward ? p.blocks - 1 - b : b;
        const float* col = columns + at(k) * at(p.stored);
        double* in = v + 8 * std::ptrdiff_t{k};
        Eight s0 = {zero, zero}, s1 = s0, s2 = s0, s3 = s0;
        if (backward) {
            add_four(s0.lo, col, in);
            add_four(s1.lo, col + 4, in + 1);
            add_four(s2.lo, col + 8, in + 2);
            add_four(s3.lo, col + 12, in + 3);
            add_column(s0, col + 16, in + 4);
            add_column(s1, col + 24, in + 5);
            add_column(s2, col + 32, in + 6);
            add_column(s3, col + 40, in + 7);
        } else {
            add_column(s0, col, in);
            add_column(s1, col + 8, in + 1);
            add_column(s2, col + 16, in + 2);
            add_column(s3, col + 24, in + 3);
            add_four(s0.hi, col + 32, in + 4);
            add_four(s1.hi, col + 36, in + 5);
            add_four(s2.hi, col + 40, in + 6);
            add_four(s3.hi, col + 44, in + 7);
        }
        // Column t enters sum t mod 4.
        int t = skipped[k];
        col += 48 + 8 * t;
        const double* x = v + coupled_first(k, p.width, backward) + t * step;
        if (t % 4 == 1 && t < p.width) add_column(s1, col, x), ++t, col += 8, x += step;
        if (t % 4 == 2 && t < p.width) add_column(s2, col, x), ++t, col += 8, x += step;
        if (t % 4 == 3 && t < p.width) add_column(s3, col, x), ++t, col += 8, x += step;
        for (; t + 3 < p.width; t += 4, col += 32, x += 4 * step) {
            add_column(s0, col, x);
            add_column(s1, col + 8, x + step);
            add_column(s2, col + 16, x + 2 * step);
            add_column(s3, col + 24, x + 3 * step);
        }
        if (t < p.width) add_column(s0, col, x);
        if (t + 1 < p.width) add_column(s1, col + 8, x + step);
        if (t + 2 < p.width) add_column(s2, col + 16, x + 2 * step);
        _mm256_storeu_pd(in,
                         _mm256_add_pd(_mm256_add_pd(s0.lo, s1.lo), _mm256_add_pd(s2.lo, s3.lo)));
        _mm256_storeu_pd(in + 4,
                         _mm256_add_pd(_mm256_add_pd(s0.hi, s1.hi), _mm256_add_pd(s2.hi, s3.hi)));
    }
}

// The same operations lane by lane.
void substitute_plain(const float* columns, const int* skipped, const PassShape& p, bool backward,
                      double* v) {
    const std::ptrdiff_t step = backward ? -1 : 1;
    for (int b = 0; b < p.blocks; ++b) {
        const int k = backward ? p.blocks - 1 - b : b;
        const float* col = columns + at(k) * at(p.stored);
        double* in = v + 8 * std::ptrdiff_t{k};
        double s[4][8] = {};
        for (int c = 0; c < 8; ++c) {
            const bool half = backward ? c < 4 : c >= 4;
            const int from = half && !backward ? 4 : 0, to = half && backward ? 4 : 8;
            for (int l = from; l < to; ++l)
                s[c % 4][l] = std::fma(double(col[l - from]), in[c], s[c % 4][l]);
            col += half ? 4 : 8;
        }
        const double* x = v + coupled_first(k, p.width, backward);
        col += 8 * skipped[k];
        for (int t = skipped[k]; t < p.width; ++t, col += 8)
            for (int l = 0; l < 8; ++l)
                s[t % 4][l] = std::fma(double(col[l]), x[t * step], s[t % 4][l]);
        for (int l = 0; l < 8; ++l) in[l] = (s[0][l] + s[1][l]) + (s[2][l] + s[3][l]);
    }
}

}  // namespace

double* work_of(BandedFactors& f) {
    const auto address = reinterpret_cast<std::uintptr_t>(f.r.data() + f.reach);
    return f.r.data() + f.reach + (64 - address % 64) % 64 / sizeof(double);
}

void apply_padded(const BandFactorSet& s, double* v, int reach, BandKernel kernel) {
    const int n = s.n;
    const PassShape fw = pass_shape(n, s.lower), bw = pass_shape(n, s.upper);
    std::fill(v + n, v + 8 * fw.blocks + reach, 0.0);
    if (kernel == BandKernel::wide && wide_fused()) {
        substitute_wide(s.forward.data(), s.forward_skipped.data(), fw, false, v);
        substitute_wide(s.backward.data(), s.backward_skipped.data(), bw, true, v);
    } else {
        substitute_plain(s.forward.data(), s.forward_skipped.data(), fw, false, v);
        substitute_plain(s.backward.data(), s.backward_skipped.data(), bw, true, v);
    }
}

}  // namespace calvex::band

namespace calvex {

using band::apply_padded;
using band::at;
using band::work_of;

void apply_band_factors(BandedFactors& f, int set, std::span<double> x, BandKernel kernel) {
    const BandFactorSet& s = f.sets[at(set)];
    double* v = work_of(f);
    std::copy(x.begin(), x.begin() + s.n, v);
    apply_padded(s, v, f.reach, kernel);
    std::copy(v, v + s.n, x.begin());
}

}  // namespace calvex
