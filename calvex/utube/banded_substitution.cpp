// The substitutions of the band solver with a set of factors, block by
// block of eight rows in single precision: one kernel over the vector types
// of common/simd.h, compiled for the baseline (each product and sum rounded
// apart) and on x86-64 for AVX2 with FMA (each product fused with its sum).
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "calvex/utube/banded_stages.h"
#include "common/kernels.h"

namespace calvex::band {
namespace {

using common::simd::load4;
using common::simd::load8f;
using common::simd::narrow_store4;
using common::simd::Octet;
using common::simd::Splat8f;
using common::simd::store4;
using common::simd::store8f;

// The substitutions by blocks of eight rows. A pass of band width `width`
// forms, block by block (forward: from the first, backward: from the
// last), out = sum_c D(:, c) in(c) + sum_t G(:, t) w(t) over the `width`
// unknowns w(t) of the blocks before it that its rows couple to, G the
// negated coupling blocks, the farthest unknown first (its leading columns
// that are zero skipped by fours; the stored columns past the width, zero,
// are not taken: their products would add exact zeros to sums that are never
// -0, and a value that is not a number or infinite reaches every row of
// the block through its diagonal block, which is stored whole with its
// zeros). The factors are kept in single
// precision, and so are the values and sums of the passes: a column is one
// product-sum of eight lanes, into four partial sums in turn (a block waits
// for the one before it through two products and two sums; it takes that
// block's values from the register of its sums, not back from w). The forward pass takes its
// values from x times a power of two that brings the largest near 1, the
// backward pass returns them to x divided by it; the refinement, whose
// residuals are formed in double precision with A itself, takes the
// rounding as it takes the difference between A and the factored matrix.
//
// s + a w with a column a of eight values: rounded apart on the baseline,
// fused where the target has FMA. The target's own broadcast and
// conversion instructions come in as `splat` and `low`, `high` (the low and
// the high four lanes of a block's sums widened).
struct Loads {
    Splat8f splat;
    common::simd::WidenHalf low, high;
};
[[gnu::always_inline]] inline void add_column(Loads l, Octet& s, const float* a, const float* w) {
    s = load8f(a) * l.splat(w) + s;
}
// The same with the value of w in all lanes of v.
[[gnu::always_inline]] inline void near_column(Octet& s, const float* a, const Octet& v) {
    s = load8f(a) * v + s;
}

// Columns a pass takes one after another without a loop at most: the
// coupling columns of a block past the first of them, counted from the
// end, enter at their place of an unrolled run.
constexpr int kRun = 32;

// The value of w the column m from the end takes, m at most 8: that of the
// block formed just before (forward: its lane 8 - m, backward: its lane
// m - 1), from its sums' register; `low` and `high` hold that register's
// low and high four lanes in both halves.
template <bool backward, int m>
[[gnu::always_inline]] inline Octet nearest(const Octet& low, const Octet& high) {
    constexpr int lane = backward ? m - 1 : 8 - m;
    return common::simd::lane_of_halves<lane % 4>(lane < 4 ? low : high);
}

// Column m from the end of a run of `left` columns, `left` being `rest`
// modulo 4: it enters sum (left - m) mod 4. The last eight take the values
// of the block before from its register, the others from w.
#define CALVEX_BAND_COLUMN(m)                                                            \
    case m:                                                                              \
        add_column(loads, s[((rest - (m)) % 4 + 4) % 4], end - 8 * (m), x_end - (m) * step); \
        [[fallthrough]];
#define CALVEX_BAND_NEAREST(m)                                                           \
    case m:                                                                              \
        near_column(s[((rest - (m)) % 4 + 4) % 4], end - 8 * (m),                        \
                    nearest<backward, m>(low, high));                                    \
        [[fallthrough]];

// One pass over w, which has `width` zeros before its first and after its
// last block; x (double precision, scaled by `scale` into w) is read by the
// forward pass and written by the backward one. `rest`: the width modulo 4.
template <bool backward, int rest>
[[gnu::always_inline]] inline void substitute_with(Loads loads, const float* columns,
                                                   const int* skipped, const PassShape& p,
                                                   float* w, double* xv, double scale) {
    const Octet zero = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    constexpr std::ptrdiff_t step = backward ? -1 : 1;
    const int blocks = p.blocks, width = p.width;
    const std::size_t stored = at(p.stored);
    const Quad factor = common::simd::broadcast4(scale);
    // The sums of the block formed last, zeros before the first (as w holds
    // them on either side).
    Octet last = zero;
    for (int b = 0; b < blocks; ++b) {
        const int k = backward ? blocks - 1 - b : b;
        const float* col = columns + at(k) * stored;
        float* in = w + 8 * std::ptrdiff_t{k};
        double* out = xv + 8 * std::ptrdiff_t{k};
        if constexpr (!backward) {
            narrow_store4(in, load4(out) * factor);
            narrow_store4(in + 4, load4(out + 4) * factor);
        }
        Octet s[4] = {zero, zero, zero, zero};
        add_column(loads, s[0], col, in);
        add_column(loads, s[1], col + 8, in + 1);
        add_column(loads, s[2], col + 16, in + 2);
        add_column(loads, s[3], col + 24, in + 3);
        add_column(loads, s[0], col + 32, in + 4);
        add_column(loads, s[1], col + 40, in + 5);
        add_column(loads, s[2], col + 48, in + 6);
        add_column(loads, s[3], col + 56, in + 7);
        // Column t enters sum t mod 4 (t is never negative, the first a
        // multiple of 4).
        const int t = skipped[k];
        col += 64 + 8 * t;
        const float* x = w + coupled_first(k, width, backward) + t * step;
        int left = width - t;
        for (; left > kRun; left -= 4, col += 32, x += 4 * step) {
            add_column(loads, s[0], col, x);
            add_column(loads, s[1], col + 8, x + step);
            add_column(loads, s[2], col + 16, x + 2 * step);
            add_column(loads, s[3], col + 24, x + 3 * step);
        }
        if (left > 0) {
            const Octet low = common::simd::half_of<0>(last), high = common::simd::half_of<1>(last);
            const float* const end = col + 8 * left;
            const float* const x_end = x + left * step;
            switch (left) {
                CALVEX_BAND_COLUMN(32)
                CALVEX_BAND_COLUMN(31)
                CALVEX_BAND_COLUMN(30)
                CALVEX_BAND_COLUMN(29)
                CALVEX_BAND_COLUMN(28)
                CALVEX_BAND_COLUMN(27)
                CALVEX_BAND_COLUMN(26)
                CALVEX_BAND_COLUMN(25)
                CALVEX_BAND_COLUMN(24)
                CALVEX_BAND_COLUMN(23)
                CALVEX_BAND_COLUMN(22)
                CALVEX_BAND_COLUMN(21)
                CALVEX_BAND_COLUMN(20)
                CALVEX_BAND_COLUMN(19)
                CALVEX_BAND_COLUMN(18)
                CALVEX_BAND_COLUMN(17)
                CALVEX_BAND_COLUMN(16)
                CALVEX_BAND_COLUMN(15)
                CALVEX_BAND_COLUMN(14)
                CALVEX_BAND_COLUMN(13)
                CALVEX_BAND_COLUMN(12)
                CALVEX_BAND_COLUMN(11)
                CALVEX_BAND_COLUMN(10)
                CALVEX_BAND_COLUMN(9)
                CALVEX_BAND_NEAREST(8)
                CALVEX_BAND_NEAREST(7)
                CALVEX_BAND_NEAREST(6)
                CALVEX_BAND_NEAREST(5)
                CALVEX_BAND_NEAREST(4)
                CALVEX_BAND_NEAREST(3)
                CALVEX_BAND_NEAREST(2)
                CALVEX_BAND_NEAREST(1)
                default: break;
            }
        }
        last = (s[0] + s[1]) + (s[2] + s[3]);
        store8f(in, last);
        if constexpr (backward) {
            store4(out, loads.low(last) * factor);
            store4(out + 4, loads.high(last) * factor);
        }
    }
}

#undef CALVEX_BAND_COLUMN
#undef CALVEX_BAND_NEAREST

// The pass by its direction and the width modulo 4.
[[gnu::always_inline]] inline void substitute_by(Loads loads, const float* columns,
                                                 const int* skipped, const PassShape& p,
                                                 bool backward, float* w, double* x,
                                                 double scale) {
    switch ((backward ? 4 : 0) + p.width % 4) {
        case 0: substitute_with<false, 0>(loads, columns, skipped, p, w, x, scale); break;
        case 1: substitute_with<false, 1>(loads, columns, skipped, p, w, x, scale); break;
        case 2: substitute_with<false, 2>(loads, columns, skipped, p, w, x, scale); break;
        case 3: substitute_with<false, 3>(loads, columns, skipped, p, w, x, scale); break;
        case 4: substitute_with<true, 0>(loads, columns, skipped, p, w, x, scale); break;
        case 5: substitute_with<true, 1>(loads, columns, skipped, p, w, x, scale); break;
        case 6: substitute_with<true, 2>(loads, columns, skipped, p, w, x, scale); break;
        default: substitute_with<true, 3>(loads, columns, skipped, p, w, x, scale); break;
    }
}

#if defined(__x86_64__)
// The wide kernel: the same body compiled for AVX2 with FMA, where the
// compiler fuses each product with its sum.
COMMON_SIMD_FUSED void substitute_wide(const float* columns, const int* skipped,
                                       const PassShape& p, bool backward, float* w, double* x,
                                       double scale) {
    substitute_by({common::simd::splat8f_wide, common::simd::widen_half_wide<0>,
                   common::simd::widen_half_wide<1>}, columns, skipped, p,
                  backward, w, x, scale);
}
#endif

// One pass by the run's path.
void substitute(const float* columns, const int* skipped, const PassShape& p, bool backward,
                float* w, double* x, double scale) {
#if defined(__x86_64__)
    if (common::simd::wide()) {
        substitute_wide(columns, skipped, p, backward, w, x, scale);
        return;
    }
#endif
    substitute_by({common::simd::splat8f, common::simd::widen_half<0>,
                   common::simd::widen_half<1>}, columns, skipped, p, backward, w,
                  x, scale);
}

}  // namespace

double* work_of(BandedFactors& f) {
    const auto address = reinterpret_cast<std::uintptr_t>(f.r.data() + f.reach);
    return f.r.data() + f.reach + (64 - address % 64) % 64 / sizeof(double);
}

float* single_work_of(BandedFactors& f) {
    const auto address = reinterpret_cast<std::uintptr_t>(f.w.data() + f.reach);
    return f.w.data() + f.reach + (64 - address % 64) % 64 / sizeof(float);
}

void apply_padded(const BandFactorSet& s, double* v, float* w, int reach, double magnitude) {
    const int n = s.n;
    const PassShape fw = pass_shape(n, s.lower), bw = pass_shape(n, s.upper);
    std::fill(v + n, v + 8 * fw.blocks, 0.0);
    std::fill(w + 8 * fw.blocks, w + 8 * fw.blocks + reach, 0.0f);
    // A power of two (exact both ways) that brings the largest value into
    // [1, 2), far from the ends of the single-precision range.
    const int e = magnitude > 0.0 && std::isfinite(magnitude)
                      ? std::clamp(std::ilogb(magnitude), -1000, 1000)
                      : 0;
    substitute(s.forward.data(), s.forward_skipped.data(), fw, false, w, v, std::ldexp(1.0, -e));
    substitute(s.backward.data(), s.backward_skipped.data(), bw, true, w, v, std::ldexp(1.0, e));
}

}  // namespace calvex::band

namespace calvex {

using band::apply_padded;
using band::at;
using band::single_work_of;
using band::work_of;

void apply_band_factors(BandedFactors& f, int set, std::span<double> x) {
    const BandFactorSet& s = f.sets[at(set)];
    double* v = work_of(f);
    std::copy(x.begin(), x.begin() + s.n, v);
    apply_padded(s, v, single_work_of(f), f.reach, common::simd::largest_magnitude(v, s.n));
    std::copy(v, v + s.n, x.begin());
}

}  // namespace calvex
