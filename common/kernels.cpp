// Vector kernels over plain arrays, written once for both targets.
#include "common/kernels.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "common/constants.h"
#include "common/simd.h"

namespace common::simd {
namespace {

// Two sets of lanes, so that the comparisons of neighbouring blocks do not
// wait for each other (the largest value does not depend on the order).
template <bool copied>
[[gnu::always_inline]] inline double largest_loop(const double* x, int n, double* copy) {
    // Both sets start at zero, so an empty array, or one holding nothing but values that are not
    // numbers, yields 0.0.
    Quad m = {0.0, 0.0, 0.0, 0.0}, m1 = m;
    int i = 0;
    // Three stages share the index i. With n = 13 the first loop takes values 0 to 7, the second 8
    // to 11 and the last one value 12; below 8 values the first loop is skipped.
    for (; i + 7 < n; i += 8) {
        const Quad v = load4(x + i), v1 = load4(x + i + 4);
        if constexpr (copied) {
            store4(copy + i, v);
            store4(copy + i + 4, v1);
        }
        m = max4(m, abs4(v));
        m1 = max4(m1, abs4(v1));
    }
    for (; i + 3 < n; i += 4) {
        const Quad v = load4(x + i);
        if constexpr (copied) store4(copy + i, v);
        m = max4(m, abs4(v));
    }
    // The two sets of lanes are joined only here, so the loop of four can go on using m alone.
    double most = std::max(max_of(m), max_of(m1));
    for (; i < n; ++i) {
        if constexpr (copied) copy[i] = x[i];
        // The running value has to stay the first argument: std::max returns its first argument
        // unless that compares less than the second, so a NaN in x is dropped. With the arguments
        // swapped the NaN would be taken over as the largest.
        most = std::max(most, std::abs(x[i]));
    }
    return most;
}

// The test for a copy is made once here and picks a loop compiled with or without the stores, so
// no block has to test the pointer.
[[gnu::always_inline]] inline double largest_with(const double* x, int n, double* copy) {
    return copy != nullptr ? largest_loop<true>(x, n, copy) : largest_loop<false>(x, n, copy);
}

// Applies the step and gathers both maxima in one pass. `change` and `xmax` are overwritten and
// not continued from their values on entry, so n = 0 sets both to 0.0.
[[gnu::always_inline]] inline void step_with(double* x, const double* dx, int n, double& change,
                                             double& xmax, double* copy) {
    const Quad zero = {0.0, 0.0, 0.0, 0.0};
    Quad c = zero, m = zero, c1 = zero, m1 = zero;
    int i = 0;
    for (; i + 7 < n; i += 8) {
        // v is the value after the step, so one sum serves the store, the copy and the maximum; x
        // is not loaded again after the store.
        const Quad d = load4(dx + i), v = load4(x + i) + d;
        const Quad d1 = load4(dx + i + 4), v1 = load4(x + i + 4) + d1;
        store4(x + i, v);
        store4(x + i + 4, v1);
        if (copy != nullptr) {
            store4(copy + i, v);
            store4(copy + i + 4, v1);
        }
        c = max4(c, abs4(d));
        m = max4(m, abs4(v));
        c1 = max4(c1, abs4(d1));
        m1 = max4(m1, abs4(v1));
    }
    for (; i + 3 < n; i += 4) {
        const Quad d = load4(dx + i), v = load4(x + i) + d;
        store4(x + i, v);
        if (copy != nullptr) store4(copy + i, v);
        c = max4(c, abs4(d));
        m = max4(m, abs4(v));
    }
    // The outputs are first set from the lanes and then carried on as running maxima by the loop
    // over the last values, so this has to come before that loop.
    change = std::max(max_of(c), max_of(c1));
    xmax = std::max(max_of(m), max_of(m1));
    for (; i < n; ++i) {
        // x[i] is updated first because the copy and `xmax` below take the new value, while
        // `change` looks at the step alone.
        x[i] += dx[i];
        if (copy != nullptr) copy[i] = x[i];
        change = std::max(change, std::abs(dx[i]));
        xmax = std::max(xmax, std::abs(x[i]));
    }
}

// Each value formed apart (additions alike on both paths), x read before
// `to` is written; the largest difference does not depend on the order.
// One loop for each use: with or without the shift, the difference, the
// store.
template <bool shifted, bool measured, bool stored>
[[gnu::always_inline]] inline double moved_loop(const double* first, const double* found,
                                                const double* then, const double* x, double* to,
                                                int n) {
    Quad m = {0.0, 0.0, 0.0, 0.0};
    int i = 0;
    for (; i + 3 < n; i += 4) {
        Quad s = load4(first + i);
        // The difference is formed first, so equal `found` and `then` leave `first` exactly as it
        // was. With first = 1 and both others 1e17 this gives 1, whereas (first + found) - then
        // would give 0, the 1 being lost in rounding.
        if constexpr (shifted) s = s + (load4(found + i) - load4(then + i));
        if constexpr (measured) m = max4(m, abs4(s - load4(x + i)));
        if constexpr (stored) store4(to + i, s);
    }
    // Without `measured` the lanes stay zero and the function returns 0.0.
    double most = max_of(m);
    for (; i < n; ++i) {
        double s = first[i];
        if constexpr (shifted) s = s + (found[i] - then[i]);
        if constexpr (measured) most = std::max(most, std::abs(s - x[i]));
        if constexpr (stored) to[i] = s;
    }
    return most;
}

[[gnu::always_inline]] inline double moved_with(const double* first, const double* found,
                                                const double* then, const double* x, double* to,
                                                int n) {
    // The three optional pointers form a number of three bits: `then` 4, `x` 2, `to` 1. With
    // `then` and `to` given but no `x`, use = 4 + 1 = 5, the loop that shifts and stores without
    // measuring. `found` is read only in the shifted loops, so it plays no part when `then` is
    // null.
    const int use = (then != nullptr ? 4 : 0) + (x != nullptr ? 2 : 0) + (to != nullptr ? 1 : 0);
    switch (use) {
        case 1: return moved_loop<false, false, true>(first, found, then, x, to, n);
        case 2: return moved_loop<false, true, false>(first, found, then, x, to, n);
        case 3: return moved_loop<false, true, true>(first, found, then, x, to, n);
        // A shift that is neither measured nor stored has no effect, so the arrays are not read;
        // the same holds for the default case, where all three pointers are null.
        case 4: return 0.0;
        case 5: return moved_loop<true, false, true>(first, found, then, x, to, n);
        case 6: return moved_loop<true, true, false>(first, found, then, x, to, n);
        case 7: return moved_loop<true, true, true>(first, found, then, x, to, n);
        default: return 0.0;
    }
}

// Two sets of lanes as above; the bound is tested after each block of 64
// values. The largest quotient does not depend on the order: none is
// negative, and one that is not a number never replaces the largest.
[[gnu::always_inline]] inline double relative_with(const double* a, const double* b, int n,
                                                   double bound) {
    Quad m = {0.0, 0.0, 0.0, 0.0}, m1 = m;
    int i = 0;
    for (; i + 7 < n; i += 8) {
        const Quad b0 = load4(b + i), b1 = load4(b + i + 4);
        // No guard is needed for b = 0: a nonzero difference over zero gives an Infinity, which
        // becomes the largest and reaches a finite bound, while 0 / 0 gives a NaN, which is passed
        // over.
        m = max4(m, abs4(load4(a + i) - b0) / abs4(b0));
        m1 = max4(m1, abs4(load4(a + i + 4) - b1) / abs4(b1));
        // i moves in steps of 8, so i % 64 is 56 at the last block of each 64 values: the first
        // test comes after values 0 to 63, the next after 64 to 127. Testing each block would cost
        // a reduction over the lanes every time.
        if (i % 64 == 56) {
            const double most = max_of(max4(m, m1));
            // The value returned here covers only the values read so far, so it may lie below the
            // true largest; a caller may only conclude that the bound has been reached.
            if (most >= bound) return most;
        }
    }
    double most = max_of(max4(m, m1));
    // Fewer than eight values are left, so they are taken without another test of the bound.
    for (; i < n; ++i) most = std::max(most, std::abs(a[i] - b[i]) / std::abs(b[i]));
    return most;
}

// A sum holding a value that is not finite is not finite (an Infinity and
// its opposite give a NaN), and a sum of finite values is not finite only
// when it overflows. Blocks of 256 values are summed (eight sets of lanes,
// so that neighbouring additions do not wait for each other and a block's
// test comes seldom) and their sums tested, then the rest by fours; from
// the first block whose sum is not finite the values are searched one by
// one, which finds the first value that is not finite whether or not that
// block holds it.
[[gnu::always_inline]] inline long first_not_finite_with(const double* x, std::size_t n) {
    // Eight sets of four lanes take 32 values a round, so a block of 256 is one round of loads
    // followed by seven rounds of additions. The block size has to stay a multiple of 32 for the
    // inner loop to end exactly at the block's end.
    constexpr std::size_t kBlock = 256;
    std::size_t from = 0;
    for (; from + kBlock <= n; from += kBlock) {
        // The sums start from the block's first 32 values instead of zeros, which is why the loop
        // below begins at from + 32.
        Quad s0 = load4(x + from), s1 = load4(x + from + 4);
        Quad s2 = load4(x + from + 8), s3 = load4(x + from + 12);
        Quad s4 = load4(x + from + 16), s5 = load4(x + from + 20);
        Quad s6 = load4(x + from + 24), s7 = load4(x + from + 28);
        for (std::size_t i = from + 32; i < from + kBlock; i += 32) {
            s0 += load4(x + i);
            s1 += load4(x + i + 4);
            s2 += load4(x + i + 8);
            s3 += load4(x + i + 12);
            s4 += load4(x + i + 16);
            s5 += load4(x + i + 20);
            s6 += load4(x + i + 24);
            s7 += load4(x + i + 28);
        }
        const Quad s = ((s0 + s1) + (s2 + s3)) + ((s4 + s5) + (s6 + s7));
        // Leaving here keeps `from` at the start of the block that failed, so from + kBlock <= n
        // still holds. The test after the loop relies on this to tell a failed block from the
        // normal end.
        if (!std::isfinite((s[0] + s[1]) + (s[2] + s[3]))) break;
    }
    // True only when every whole block had a finite sum (or there was none). After a failed block
    // this part is skipped and the search starts at that block.
    if (from + kBlock > n) {
        // The rest after the last whole block, summed by fours in the same
        // way: a finite sum leaves only its last values (fewer than four).
        Quad s0 = {0.0, 0.0, 0.0, 0.0}, s1 = s0;
        // With n = 607 the whole blocks end at 512; eleven steps of eight bring i to 600 and one
        // of four to 604, leaving values 604 to 606 for the search.
        std::size_t i = from;
        for (; i + 8 <= n; i += 8) {
            s0 += load4(x + i);
            s1 += load4(x + i + 4);
        }
        // The comma joins both actions under the one condition: the four values are added and i
        // moves past them, or neither happens.
        if (i + 4 <= n) s0 += load4(x + i), i += 4;
        const Quad s = s0 + s1;
        // `from` advances only when this sum is finite. Otherwise it stays at the start of the
        // rest, so the search below covers all the values that were summed.
        if (std::isfinite((s[0] + s[1]) + (s[2] + s[3]))) from = i;
    }
    // The sums only choose where this search begins; the answer comes from testing single values.
    // A sum that merely overflowed therefore costs time but gives no false index: the search runs
    // to the end and returns -1 if all values are finite.
    for (std::size_t i = from; i < n; ++i)
        if (!std::isfinite(x[i])) return static_cast<long>(i);
    return -1;
}

// Rows of four or more values by blocks of eight and four in two sets of
// lanes, the last four of a row taken again where its values are not a
// multiple of four; shorter rows value by value.
[[gnu::always_inline]] inline void rows_range_with(const double* x, std::size_t stride,
                                                   std::size_t count, std::size_t rows,
                                                   double& lo, double& hi) {
    // The bounds start at the opposite infinities, so the first number met replaces them. In each
    // update below the new value stands first in the comparison and the old bound is the fallback,
    // so a NaN, which compares false, leaves the bound alone.
    Quad l0 = broadcast4(HUGE_VAL), h0 = broadcast4(-HUGE_VAL), l1 = l0, h1 = h0;
    double ls = HUGE_VAL, hs = -HUGE_VAL;
    for (std::size_t r = 0; r < rows; ++r) {
        // Only the first `count` values of each row are read; with a larger stride the values
        // between the rows do not enter the range.
        const double* row = x + r * stride;
        if (count >= 4) {
            std::size_t c = 0;
            for (; c + 8 <= count; c += 8) {
                const Quad t0 = load4(row + c), t1 = load4(row + c + 4);
                l0 = t0 < l0 ? t0 : l0;
                h0 = t0 > h0 ? t0 : h0;
                l1 = t1 < l1 ? t1 : l1;
                h1 = t1 > h1 ? t1 : h1;
            }
            if (c + 4 <= count) {
                const Quad t = load4(row + c);
                l0 = t < l0 ? t : l0;
                h0 = t > h0 ? t : h0;
                c += 4;
            }
            // With count = 10 the block of eight ends at c = 8 and no block of four fits, so
            // values 6 to 9 are loaded. Taking 6 and 7 twice cannot change a minimum or maximum.
            // The load stays inside the row because this branch requires count >= 4.
            if (c < count) {
                const Quad t = load4(row + count - 4);
                l1 = t < l1 ? t : l1;
                h1 = t > h1 ? t : h1;
            }
        } else {
            // Rows of fewer than four values have no full load within the row, so they use the
            // scalar bounds `ls` and `hs`, which are merged with the lanes after the last row.
            for (std::size_t c = 0; c < count; ++c) {
                const double t = row[c];
                ls = t < ls ? t : ls;
                hs = t > hs ? t : hs;
            }
        }
    }
    const Quad l = l1 < l0 ? l1 : l0, h = h1 > h0 ? h1 : h0;
    for (int i = 0; i < 4; ++i) {
        // The four lanes are folded into the scalar bounds, which may already hold results of
        // short rows. If no row was long enough for the lanes, they still hold the infinities and
        // change nothing.
        ls = l[i] < ls ? l[i] : ls;
        hs = h[i] > hs ? h[i] : hs;
    }
    lo = ls;
    hi = hs;
}

constexpr double G = GRAVITY;
// This lies slightly below the double 0.95, so a fraction of exactly 0.95 in double precision
// counts as above the limit.
constexpr double WS_TABLE = 0.949999988079071;  // single-precision 0.95

// The body of storage_terms over the vector types. A block of four full
// cells takes the full lanes' operations alone (the selects would give
// them); UNIT_STEP: a step of one second, whose quotients by dt are the
// dividends themselves.
template <bool UNIT_STEP>
[[gnu::always_inline]] inline int storage_terms_body(const StorageTermsIn& in, int count,
                                                     double* diag, double* rhs, double* ws,
                                                     LaneBits lanes) {
    constexpr double WS_BLEND = 0.050000011920928955;  // 1 - WS_TABLE in single precision
    // The blending weight of a full cell, formed by the same quotient as the general weight below
    // with s = 1. It is kept as a quotient, and the terms with (1.0 - w) are kept with it, so the
    // short path for full blocks gives the same bits as the general one.
    constexpr double W_FULL = (1.0 - WS_TABLE) / WS_BLEND;
    const Quad zero = broadcast4(0.0), one = broadcast4(1.0);
    const Quad rho_g = broadcast4(in.rho * G);
    const Quad rho0_g = broadcast4(in.rho0 * G), dt = broadcast4(UNIT_STEP ? 1.0 : in.dt);
    const Quad table_div = broadcast4(G * in.dt), rsum = broadcast4(in.rho + in.rho);
    const Quad p0 = broadcast4(ATMOSPHERIC_PRESSURE);
    auto sel = [](auto m, const Quad& a, const Quad& b) { return m ? a : b; };
    int i = 0;
    // Only whole blocks are done and there is no loop for the rest: count = 10 returns 8, and the
    // caller has to form cells 8 and 9 itself.
    for (; i + 4 <= count; i += 4) {
        const Quad dz = load4(in.dz + i), p_old = load4(in.p_old + i);
        const Quad S2 = load4(in.S2 + i), btw = load4(in.btw + i);
        // A lane is full when the old pressure puts the level above the cell's top. With dz = 2
        // and rho g = 10000 the limit is an excess of 10000 over p0; an excess of 15000 gives the
        // level 1 + 1.5 = 2.5, which would be cut to 2. The factor 1 + 1.0E-12 leaves borderline
        // cells to the clamps below, so rounding cannot make the two ways disagree.
        const auto full = (dz > zero) & ((p_old - p0) > dz / 2.0 * rho_g * (1.0 + 1.0E-12));
        // 15 is the four lane bits all set; a single lane that is not full sends the whole block
        // through the selects.
        if (lanes(reinterpret_cast<QuadBits>(full)) == 15u) {
            const Quad table = S2 / table_div, w = broadcast4(W_FULL);
            // The final + 0.0 turns a negative zero into a positive one and leaves other values as
            // they are. The order of the factors matches the general path, since regrouping them
            // could change the last bits.
            const Quad E = load4(in.S1 + i) /
                               (rho0_g * load4(in.delc + i) * load4(in.delr + i)) * rsum / 2.0 +
                           0.0;
            store4(diag + i, -btw * S2 * w * E / dt - (1.0 - w) * table);
            store4(rhs + i, -p_old * S2 * dz * w * E / dt - (1.0 - w) * p_old * table);
            store4(ws + i, one);
            continue;
        }
        // std::clamp(v, lo, hi) lane by lane: v < lo ? lo : hi < v ? hi : v.
        const Quad level = dz / 2.0 + (p_old - p0) / rho_g;
        // The saturated height, held between 0 and dz. A dry lane, whose level is negative, gets
        // 0, and a lane already found full takes dz directly.
        const Quad b = sel(full, dz, sel(level < zero, zero, sel(dz < level, dz, level)));
        // A lane with dz = 0 divides by zero here; the select on dz > zero in the next step
        // discards that quotient and sets the fraction to 0.
        const Quad f = b / dz;
        const Quad fr = sel(dz > zero, sel(f < zero, zero, sel(one < f, one, f)), zero);
        const Quad s = sel(full, one, fr);
        const Quad table = S2 / table_div;
        // The weight rises from 0 at the limit to about 1 at s = 1: s = 0.975 gives roughly 0.025
        // / 0.05 = 0.5. Below the limit it is negative, which does no harm because the selects on
        // `elastic` then take the other form.
        const Quad w = sel(s == one, broadcast4(W_FULL), (s - WS_TABLE) / WS_BLEND);
        const Quad E = load4(in.S1 + i) / (rho0_g * load4(in.delc + i) * load4(in.delr + i)) *
                           rsum / 2.0 +
                       0.0;
        const auto elastic = s > WS_TABLE;
        // Both storage forms are computed for all four lanes and one is chosen per lane. At or
        // below the limit only the water-table term remains, in `diag` and, times the old
        // pressure, in `rhs`.
        store4(diag + i, sel(elastic, -btw * S2 * w * E / dt - (1.0 - w) * table, -table));
        store4(rhs + i, sel(elastic, -p_old * S2 * b * w * E / dt - (1.0 - w) * p_old * table,
                            -table * p_old));
        store4(ws + i, s);
    }
    return i;
}

// The lanes of a block of four as bits 0 .. 3 of the block's place, the
// cells past the last whole block one by one (each the same comparisons).
// The range of the old level: ws above 0.95 (ws not null), or the bit
// `elastic` of the cell's flags (FLAGGED).
template <bool FLAGGED>
[[gnu::always_inline]] inline std::uint64_t storage_splits_with(
    const int* code, const double* dz, const double* p_old, const double* ws,
    const unsigned char* flags, unsigned char elastic, const double* p, double rho, int count,
    LaneBits lanes) {
    const Quad zero = broadcast4(0.0), table = broadcast4(WS_TABLE);
    const Quad p0 = broadcast4(ATMOSPHERIC_PRESSURE), rho_g = broadcast4(rho * G);
    const QuadInts none = {0, 0, 0, 0};
    // Used only for the cells after the last whole block. Just one of `ws` and `flags` is read, so
    // the callers below can pass null for the other.
    const auto in_range = [&](int i) {
        return FLAGGED ? (flags[i] & elastic) != 0 : ws[i] > WS_TABLE;
    };
    std::uint64_t bits = 0;
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        const Quad d = load4(dz + i), po = load4(p_old + i), pi = load4(p + i);
        const Quad top = p0 + rho_g * d / 2.0;
        // An elastic cell's old pressure can lie a little below `top`, since its range begins at a
        // fraction of about 0.95. The smaller of the two is used, so a cell whose pressure has not
        // fallen below its old value is not reported.
        const Quad split = top < po ? top : po;
        QuadBits range;
        if constexpr (!FLAGGED) {
            range = load4(ws + i) > table;
        } else {
            // The flag bytes are gathered into integer lanes and compared with zero, as the masked
            // bit may be any bit of the byte; the mask is then widened to match the lanes of
            // doubles.
            const QuadInts f = {flags[i] & elastic, flags[i + 1] & elastic,
                                flags[i + 2] & elastic, flags[i + 3] & elastic};
            range = widen(f != none);
        }
        // With excesses over p0 of 10000 for `top` and 15000 for the old pressure, an elastic lane
        // is reported once p falls below 10000. A lane in the water-table range is reported once p
        // rises above 10000, whatever its old pressure was.
        const QuadBits fall = range ? (pi < split) : (pi > top);
        const QuadBits on = widen(load_ints4(code + i) > none) & (d > zero) & fall;
        // The lanes are converted to 64 bits before the shift, since i can reach 60. Lane 2 of the
        // block at i = 8 becomes bit 10. A count above 64 would shift past the width of the
        // result, so callers have to split longer ranges.
        bits |= std::uint64_t(lanes(on)) << i;
    }
    for (; i < count; ++i) {
        const double top = ATMOSPHERIC_PRESSURE + rho * G * dz[i] / 2.0;
        const double split = top < p_old[i] ? top : p_old[i];
        if (code[i] > 0 && dz[i] > 0.0 && (in_range(i) ? p[i] < split : p[i] > top))
            bits |= std::uint64_t(1) << i;
    }
    return bits;
}

// By blocks of 16 cells, the lanes of a block gathered without a branch.
// MARKED false: no cell is marked, and the marks are not read.
template <bool MARKED>
[[gnu::always_inline]] inline bool dry_cells_may_switch_of(const int* ibound, const int* code,
                                                           const int* mark, const double* head,
                                                           const double* thick, double fraction,
                                                           std::size_t n, LaneBits lanes) {
    const QuadInts none = {0, 0, 0, 0}, dried = {-2, -2, -2, -2};
    const Quad f = broadcast4(fraction);
    std::size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        // The mask gathers 16 cells and is tested once, so a hit is noticed only at the end of its
        // block. That suffices because the answer is a yes or no, not a position.
        QuadBits may = {0, 0, 0, 0};
        for (std::size_t q = i; q < i + 16; q += 4) {
            const QuadInts c = load_ints4(code + q);
            const QuadInts on = (load_ints4(ibound + q) != none) & (c != none);
            QuadInts marked = none;
            if constexpr (MARKED) marked = load_ints4(mark + q) == dried;
            // The condition "marked, or code > 0 and head low" is written as (marked or code > 0)
            // and (marked or head low), which is equivalent. This keeps the integer tests and the
            // tests on doubles in separate groups, so that only masks need widening. A cell with a
            // negative code can thus count only through its mark.
            may |= widen(on & (marked | (c > none))) &
                   (widen(marked) | (load4(head + q) <= f * load4(thick + q)));
        }
        if (lanes(may) != 0) return true;
    }
    for (; i < n; ++i)
        if (ibound[i] != 0 && code[i] != 0 &&
            ((MARKED && mark[i] == -2) || (code[i] > 0 && head[i] <= fraction * thick[i])))
            return true;
    return false;
}

[[gnu::always_inline]] inline bool dry_cells_may_switch_with(const int* ibound, const int* code,
                                                             const int* mark, const double* head,
                                                             const double* thick, double fraction,
                                                             std::size_t n, LaneBits lanes) {
    // Without marks the loop is compiled with no access to `mark`, so the null pointer is passed
    // on but not dereferenced.
    if (mark == nullptr)
        return dry_cells_may_switch_of<false>(ibound, code, mark, head, thick, fraction, n, lanes);
    return dry_cells_may_switch_of<true>(ibound, code, mark, head, thick, fraction, n, lanes);
}

[[gnu::always_inline]] inline int cells_below_bottoms_with(const int* ibound, const int* code,
                                                           const double* p, const double* thick,
                                                           double p0, double weight, std::size_t n,
                                                           LaneBits lanes) {
    const QuadInts none = {0, 0, 0, 0};
    const Quad zero = broadcast4(0.0), p04 = broadcast4(p0), w4 = broadcast4(weight);
    const Quad half = broadcast4(0.5);
    int count = 0;
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        // The level above the cell's bottom: half the thickness plus the pressure height at the
        // centre. With weight = 10000 and thick = 2, p - p0 = -10000 gives 0, which is not below,
        // and -12000 gives -0.2, which is.
        const Quad level = (load4(p + i) - p04) / w4 + half * load4(thick + i);
        const QuadBits on = widen((load_ints4(ibound + i) > none) & (load_ints4(code + i) >= none));
        // The comparison is negated instead of written as level < zero, because a NaN fails both
        // and has to be counted. The set bits of the lane mask are the cells to add.
        count += std::popcount(lanes(on & ~(level >= zero)));
    }
    for (; i < n; ++i) {
        const bool below = !((p[i] - p0) / weight + 0.5 * thick[i] >= 0.0);
        // Plain & between the tests avoids branches; each is 0 or 1, so the product of the masks
        // can be added directly.
        count += int((ibound[i] > 0) & (code[i] >= 0) & below);
    }
    return count;
}

// The body of face_flows over the vector types. A closed face's lanes are
// formed as well and then left out by the masks; the quotient of the change
// is formed only for a block holding a face whose change may exceed the
// largest so far (a change below that times the flow, less its rounding,
// cannot), so the bound is the largest of all lanes so far.
[[gnu::always_inline]] inline void face_flows_body(const FaceFlowsIn& in, std::size_t count,
                                                   std::size_t step, double* q, double& qmax,
                                                   double& change, LaneBits lanes) {
    constexpr double SHRINK = 1.0 - 1.0E-12;
    const Quad zero = broadcast4(0.0), scale4 = broadcast4(in.scale), tol4 = broadcast4(in.tol);
    const QuadInts none = {0, 0, 0, 0};
    // The maxima continue from the values of `qmax` and `change` on entry, so several calls can
    // gather into the same pair. The caller has to set both before the first call.
    Quad most = broadcast4(qmax), moved = broadcast4(change);
    double bound = change;
    // The inputs in locals: the stores of the flows cannot change them.
    const int* const code = in.code;
    const double *const open_at = in.open, *const cond = in.cond, *const grav = in.grav;
    const double* const p = in.p;
    const double scale = in.scale, tol = in.tol;
    const bool measure = in.measure;
    std::size_t i = 0;
    // The loads at i + step mean that `code` and `p` must hold count + step values, while `q` and
    // the other arrays need only `count`.
    for (; i + 4 <= count; i += 4) {
        const QuadInts shut =
            (load_ints4(code + i) == none) | (load_ints4(code + i + step) == none);
        // Written as the negation of <= so that a NaN in `open` leaves the face open, as the test
        // in the scalar loop below does.
        const QuadBits open = ~widen(shut) & ~(load4(open_at + i) <= zero);
        const Quad v = scale4 * (-load4(cond + i) * (load4(p + i + step) - load4(p + i)) -
                                 load4(grav + i));
        // The previous flow has to be loaded before the store, which overwrites it in place.
        const Quad previous = load4(q + i);
        store4(q + i, open ? v : zero);
        const Quad L = max4(abs4(v), abs4(previous));
        // Closed faces enter as zero, so neither their computed flow nor the previous flow they
        // may have held raises `qmax`.
        most = max4(most, open ? L : zero);
        if (measure) {
            const Quad d = abs4(v - previous);
            // The product avoids a division for most comparisons it can settle: with bound = 0.5
            // and L = 10, a change d = 3 cannot exceed the largest so far and is dropped. SHRINK
            // lowers the limit slightly, so a quotient barely above the bound is not lost to
            // rounding in the product.
            const QuadBits may = open & (L > tol4) & (d > broadcast4(bound) * L * SHRINK);
            if (lanes(may) != 0) {
                // Quotients of lanes outside `may` are replaced by zero, including any formed from
                // L = 0. max4 then keeps the earlier largest where a let-through quotient turns
                // out no bigger.
                moved = max4(moved, may ? d / L : zero);
                // The bound rises with the largest quotient found, so later blocks need the
                // division less often.
                bound = max_of(moved);
            }
        }
    }
    double m = max_of(most), c = max_of(moved);
    for (; i < count; ++i) {
        const double previous = q[i];
        // The flow is cleared before the tests, so a closed face is left at zero when the loop
        // moves on; `previous` has been saved just above for the open ones.
        q[i] = 0.0;
        if (code[i] == 0 || open_at[i] <= 0.0 || code[i + step] == 0) continue;
        const double v = scale * (-cond[i] * (p[i + step] - p[i]) - grav[i]);
        q[i] = v;
        const double L = std::max(std::abs(v), std::abs(previous));
        m = std::max(m, L);
        const double d = std::abs(v - previous);
        // Here c is both the running largest and the bound, so the quotient is formed under the
        // same condition as in the lanes.
        if (measure && L > tol && d > c * L * SHRINK) c = std::max(c, d / L);
    }
    qmax = m;
    change = c;
}

// The body of pipe_flow over the vector types; root: the square root of
// the target (sqrt4 or sqrt4_wide).
[[gnu::always_inline]] inline void pipe_flow_body(const PipeFlowIn& in, const PipeFlowOut& out,
                                                  int count, Sqrt4 root) {
    const Quad zero = broadcast4(0.0);
    // There is no loop for single cells at the end: count = 5 processes cells 0 to 7. Inputs are
    // read and outputs written past `count` up to the next multiple of four, so nothing else may
    // be kept in those places.
    for (int i = 0; i < count; i += 4) {
        const Quad T = load4(in.T + i), tL = load4(in.tL + i);
        const Quad dx = load4(in.tU + i) - tL;
        const auto same = dx == zero;
        // The distance from the lower row is held between 0 and dx, so temperatures outside the
        // rows take the nearer row's value. With rows at 20 and 30 and properties 1 and 2, T = 24
        // gives 1 + 1 / 10 * 4 = 1.4, and T = 35 gives 2.
        const Quad s = max4(zero, min4(dx, T - tL));
        Quad q[4];
        for (int p = 0; p < 4; ++p) {
            const Quad lo = load4(in.lo[p] + i);
            // When both rows have the same temperature the quotient divides by zero; the select
            // drops that result and keeps `lo`.
            q[p] = same ? lo : lo + (load4(in.hi[p] + i) - lo) / dx * s;
            store4(out.property[p] + i, q[p]);
        }
        // The meaning of the four properties rests on their position alone, so the tables behind
        // `lo`, `hi` and `property` have to keep this order.
        const Quad rho = q[0], cp = q[1], lambda = q[2], eta = q[3];
        // The magnitude drops the direction of the flow and keeps the Reynolds number from turning
        // negative for positive properties, which the square roots below depend on.
        const Quad v = abs4(load4(in.m + i) / rho / load4(in.A + i));
        const Quad Re = rho * v * load4(in.d + i) / eta;
        store4(out.v + i, v);
        store4(out.Re + i, Re);
        store4(out.Pr + i, eta * cp / lambda);
        // Formed for all lanes, also where it does not apply; at Re = 0 it is an Infinity, which
        // the select below discards.
        const Quad blasius = 0.3164 / root(root(Re));
        // Re = 10000 gives 0.3164 / 10 = 0.03164 and Re = 1000 gives 64 / 1000 = 0.064. The last
        // choice avoids dividing by zero in a liquid at rest, and a Reynolds number that is not a
        // number also ends there with 0.
        store4(out.friction + i, Re >= 2300.0 ? blasius : Re > zero ? 64.0 / Re : zero);
    }
}

[[gnu::always_inline]] inline void pipe_film_with(const PipeFilmIn& in, const PipeFilmOut& out,
                                                  int count, double standing) {
    const Quad zero = broadcast4(0.0);
    for (int i = 0; i < count; i += 4) {
        const Quad v = load4(in.v + i), d = load4(in.d + i), lambda = load4(in.lambda + i);
        // With rho = 1000, v = 2, friction = 0.02, dz = 1, d = 0.1 and no gravity term this is
        // 1000 * (2 * 0.02 * 0.5 / 0.1) = 200. It is formed for standing liquid too; only the wall
        // fields depend on `standing`.
        store4(out.dp + i, load4(in.rho + i) * (v * v / 2.0 * load4(in.friction + i) *
                                                     (load4(in.dz + i) / 2.0) / d +
                                                 load4(in.gravity + i)));
        const Quad alpha = lambda * load4(in.Nu + i) / d;
        // A velocity equal to `standing` counts as standing, and so does one that is not a number.
        // Each lane then gets either the conduction value in S3 or the film values, not both.
        const auto flowing = v > standing;
        store4(out.S3 + i, flowing ? zero : lambda);
        store4(out.S10 + i, flowing ? alpha : zero);
        store4(out.S9 + i, flowing & (load4(in.inner + i) != zero) ? alpha : zero);
    }
}

// The difference of two comparisons gives 1, 0 or -1 without a branch: 5 gives 1 - 0 and -3 gives
// 0 - 1. This lets the block loop below be turned into vector operations.
[[gnu::always_inline]] inline signed char sign_of(int v) {
    return static_cast<signed char>((v > 0) - (v < 0));
}

// By blocks of 16, the differences of a block gathered without a branch.
[[gnu::always_inline]] inline bool signs_differ_with(const int* code, const signed char* sign,
                                                     std::size_t n) {
    unsigned char differ = 0;
    std::size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        // The exclusive or of two equal signs is 0, so the gathered byte stays 0 only if all 16
        // agree. The stored signs have to be exactly -1, 0 or 1; another value differs from any
        // result of sign_of.
        unsigned char d = 0;
        for (std::size_t q = 0; q < 16; ++q)
            d |= static_cast<unsigned char>(sign_of(code[i + q]) ^ sign[i + q]);
        differ |= d;
    }
    for (; i < n; ++i) differ |= static_cast<unsigned char>(sign_of(code[i]) != sign[i]);
    return differ != 0;
}
[[gnu::always_inline]] inline bool copy_finding_with(const int* from, int* to, std::size_t n,
                                                     int value) {
    const QuadInts v = {value, value, value, value};
    QuadInts found = {0, 0, 0, 0};
    std::size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        // The 16 values are loaded once and used for both the copy and the comparison, so the
        // search needs no second pass over `from`.
        const QuadInts a = load_ints4(from + i), b = load_ints4(from + i + 4);
        const QuadInts c = load_ints4(from + i + 8), d = load_ints4(from + i + 12);
        store_ints4(to + i, a);
        store_ints4(to + i + 4, b);
        store_ints4(to + i + 8, c);
        store_ints4(to + i + 12, d);
        found |= ((a == v) | (b == v)) | ((c == v) | (d == v));
    }
    // A lane that matched anywhere has its bits set, so joining the four lanes tells whether
    // `value` occurred. The copy goes on to the end after a match.
    bool any = (found[0] | found[1] | found[2] | found[3]) != 0;
    for (; i < n; ++i) {
        to[i] = from[i];
        // Once a match is known only the comparison is skipped; the copy stands on its own line so
        // that it happens for every value.
        any = any || from[i] == value;
    }
    return any;
}
// Blocks of four, then the rest cell by cell; MARKED: the weight of a cell
// follows its mark.
template <bool MARKED>
[[gnu::always_inline]] inline void liquid_heads_loop(const int* code, const int* marks,
                                                     const double* z, const double* p, double p0,
                                                     double plain, double coded, double inactive,
                                                     double* h, std::size_t n) {
    const QuadInts none = {0, 0, 0, 0};
    const Quad p04 = broadcast4(p0), plain4 = broadcast4(plain), coded4 = broadcast4(coded);
    const Quad inactive4 = broadcast4(inactive);
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        Quad weight = plain4;
        // The weight is chosen before the division, so one quotient serves both kinds of cell.
        if constexpr (MARKED) weight = widen(load_ints4(marks + i) != none) ? coded4 : plain4;
        const Quad v = (load4(p + i) - p04) / weight + load4(z + i);
        // The head of a cell with code 0 is computed with the others and then replaced. For an
        // active cell, p - p0 = 20000, a weight of 10000 and z = 5 give 2 + 5 = 7.
        store4(h + i, widen(load_ints4(code + i) == none) ? inactive4 : v);
    }
    for (; i < n; ++i) {
        // MARKED stands first so that `marks`, which is null in the other instance, is not read
        // there.
        const double weight = MARKED && marks[i] != 0 ? coded : plain;
        const double v = (p[i] - p0) / weight + z[i];
        h[i] = code[i] == 0 ? inactive : v;
    }
}

[[gnu::always_inline]] inline void liquid_heads_with(const int* code, const int* marks,
                                                     const double* z, const double* p, double p0,
                                                     double plain, double coded, double inactive,
                                                     double* h, std::size_t n) {
    if (marks != nullptr)
        liquid_heads_loop<true>(code, marks, z, p, p0, plain, coded, inactive, h, n);
    else
        liquid_heads_loop<false>(code, marks, z, p, p0, plain, coded, inactive, h, n);
}

}  // namespace

// The macro takes the return type, the name, the parameters, the arguments to pass on and the
// expression to evaluate. Several expressions below use `lanes`, which is in no parameter list and
// so has to come from the macro. The header declares each kernel under its name and with _wide and
// _plain added, so a changed signature must be changed in all three.
COMMON_SIMD_KERNEL(double, largest_magnitude, (const double* x, int n, double* copy), (x, n, copy),
                   largest_with(x, n, copy))
COMMON_SIMD_KERNEL(void, add_step,
                   (double* x, const double* dx, int n, double& change, double& xmax, double* copy),
                   (x, dx, n, change, xmax, copy), step_with(x, dx, n, change, xmax, copy))

COMMON_SIMD_KERNEL(double, moved_start,
                   (const double* first, const double* found, const double* then,
                    const double* x, double* to, int n),
                   (first, found, then, x, to, n), moved_with(first, found, then, x, to, n))

COMMON_SIMD_KERNEL(double, largest_relative_difference,
                   (const double* a, const double* b, int n, double bound), (a, b, n, bound),
                   relative_with(a, b, n, bound))
COMMON_SIMD_KERNEL(long, first_not_finite, (const double* x, std::size_t n), (x, n),
                   first_not_finite_with(x, n))

COMMON_SIMD_KERNEL(void, rows_range,
                   (const double* x, std::size_t stride, std::size_t count, std::size_t rows,
                    double& lo, double& hi),
                   (x, stride, count, rows, lo, hi), rows_range_with(x, stride, count, rows, lo, hi))

COMMON_SIMD_KERNEL(int, storage_terms,
                   (const StorageTermsIn& in, int count, double* diag, double* rhs, double* ws),
                   (in, count, diag, rhs, ws),
                   in.dt == 1.0 ? storage_terms_body<true>(in, count, diag, rhs, ws, lanes)
                                : storage_terms_body<false>(in, count, diag, rhs, ws, lanes))

COMMON_SIMD_KERNEL(std::uint64_t, storage_splits,
                   (const int* code, const double* dz, const double* p_old, const double* ws,
                    const double* p, double rho, int count),
                   (code, dz, p_old, ws, p, rho, count),
                   storage_splits_with<false>(code, dz, p_old, ws, nullptr, 0, p, rho, count,
                                              lanes))

COMMON_SIMD_KERNEL(std::uint64_t, storage_splits_flagged,
                   (const int* code, const double* dz, const double* p_old,
                    const unsigned char* flags, unsigned char elastic, const double* p,
                    double rho, int count),
                   (code, dz, p_old, flags, elastic, p, rho, count),
                   storage_splits_with<true>(code, dz, p_old, nullptr, flags, elastic, p, rho,
                                             count, lanes))

COMMON_SIMD_KERNEL(bool, dry_cells_may_switch,
                   (const int* ibound, const int* code, const int* mark, const double* head,
                    const double* thick, double fraction, std::size_t n),
                   (ibound, code, mark, head, thick, fraction, n),
                   dry_cells_may_switch_with(ibound, code, mark, head, thick, fraction, n, lanes))

COMMON_SIMD_KERNEL(int, cells_below_bottoms,
                   (const int* ibound, const int* code, const double* p, const double* thick,
                    double p0, double weight, std::size_t n),
                   (ibound, code, p, thick, p0, weight, n),
                   cells_below_bottoms_with(ibound, code, p, thick, p0, weight, n, lanes))

COMMON_SIMD_KERNEL(void, face_flows,
                   (const FaceFlowsIn& in, std::size_t count, std::size_t step, double* q,
                    double& qmax, double& change),
                   (in, count, step, q, qmax, change),
                   face_flows_body(in, count, step, q, qmax, change, lanes))

COMMON_SIMD_KERNEL(void, liquid_heads,
                   (const int* code, const int* marks, const double* z, const double* p,
                    double p0, double plain, double coded, double inactive, double* h,
                    std::size_t n),
                   (code, marks, z, p, p0, plain, coded, inactive, h, n),
                   liquid_heads_with(code, marks, z, p, p0, plain, coded, inactive, h, n))

COMMON_SIMD_KERNEL(bool, signs_differ, (const int* code, const signed char* sign, std::size_t n),
                   (code, sign, n), signs_differ_with(code, sign, n))

COMMON_SIMD_KERNEL(bool, copy_finding, (const int* from, int* to, std::size_t n, int value),
                   (from, to, n, value), copy_finding_with(from, to, n, value))

COMMON_SIMD_WIDE void pipe_flow_wide(const PipeFlowIn& in, const PipeFlowOut& out, int count) {
    // pipe_flow is written out by hand because its two forms differ in one argument, the square
    // root. The shared body is forced inline, so it is compiled separately inside each form.
    pipe_flow_body(in, out, count, sqrt4_wide);
}
void pipe_flow_plain(const PipeFlowIn& in, const PipeFlowOut& out, int count) {
    pipe_flow_body(in, out, count, sqrt4);
}
// The choice is made on each call, and both forms share one body, so a change to the formulas
// belongs in pipe_flow_body and not here.
void pipe_flow(const PipeFlowIn& in, const PipeFlowOut& out, int count) {
    if (wide()) {
        pipe_flow_wide(in, out, count);
    } else {
        pipe_flow_plain(in, out, count);
    }
}

// The film needs no square root, so the same expression serves both targets and the macro is
// enough.
COMMON_SIMD_KERNEL(void, pipe_film,
                   (const PipeFilmIn& in, const PipeFilmOut& out, int count, double standing),
                   (in, out, count, standing), pipe_film_with(in, out, count, standing))

}  // namespace common::simd
