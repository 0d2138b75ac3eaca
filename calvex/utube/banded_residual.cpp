// The residuals of the band solver, r = b - A x, row by row or along the
// diagonals of the system's pattern (contiguous loads), with what the first
// residual of a solve finds out about the system. Row-indexed storage
// positions are 1-based: position p is element p - 1.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "calvex/utube/banded_stages.h"
#include "common/stop.h"

namespace calvex::band {
namespace {

using namespace common::simd;  // the vector types and their helpers

// r = b - A x with the survey, for systems whose first diagonal is negative
// (or not): the couplings are of the pattern while the smallest (largest) of
// them is not below (above) 0.
template <bool negative>
double surveyed_residual(int n, const double* a, const int* ia, const double* bv,
                         const double* xv, double* r, Survey& s) {
    double largest = 0.0;
    bool finite = true;
    bool off_pattern = false;  // a diagonal of the wrong sign
    double extreme = 0.0;      // the smallest (largest) coupling, or 0
    for (int i = 0; i < n; ++i) {
        const double d = a[i];
        double sum = 0.0;
        double row = std::abs(d);
        off_pattern = off_pattern | (negative ? !(d < 0.0) : !(d > 0.0));
        const int end = ia[i + 1] - 1;
        for (int p = ia[i] - 1; p < end; ++p) {
            const double c = a[p];
            sum += c * xv[ia[p] - 1];
            row += std::abs(c);
            extreme = negative ? std::min(extreme, c) : std::max(extreme, c);
        }
        const double v = (bv[i] - d * xv[i]) - sum;
        r[i] = v;
        finite = finite & std::isfinite(v);
        largest = std::max(largest, std::abs(v));
        s.norm = std::max(s.norm, row);
        s.bmax = std::max(s.bmax, std::abs(bv[i]));
    }
    s.pattern = !off_pattern && !(negative ? extreme < 0.0 : extreme > 0.0);
    return finite ? largest : std::nan("");
}

// r = b - A x row by row; returns the largest |r(i)| (not a number when one
// is not), and fills `survey` when given. Each row's products are summed
// before they are taken from b(i) - A(i, i) x(i).
double rowwise_residual(int n, std::span<const double> SA, std::span<const int> IA,
                        std::span<const double> b, std::span<const double> x, std::span<double> r,
                        Survey* survey = nullptr) {
    const double* const a = SA.data();
    const int* const ia = IA.data();
    const double* const xv = x.data();
    if (survey != nullptr) {
        Survey s;
        const double largest =
            a[0] < 0.0 ? surveyed_residual<true>(n, a, ia, b.data(), xv, r.data(), s)
                       : surveyed_residual<false>(n, a, ia, b.data(), xv, r.data(), s);
        *survey = s;
        return largest;
    }
    double largest = 0.0;
    bool finite = true;
    for (int i = 0; i < n; ++i) {
        double sum = 0.0;
        const int end = ia[i + 1] - 1;
        for (int p = ia[i] - 1; p < end; ++p) sum += a[p] * xv[ia[p] - 1];
        const double v = (b[at(i)] - a[i] * xv[i]) - sum;
        r[at(i)] = v;
        finite = finite & std::isfinite(v);
        largest = std::max(largest, std::abs(v));
    }
    return finite ? largest : std::nan("");
}

// The couplings of the system into the diagonals of the plan: all of them
// after the plan was made, otherwise those that differ, bit for bit, from
// the couplings filled last (the systems of a run change in few of them).
void fill_all(BandDiagonals& d, const double* a, int count) {
    const int* place = d.place.data();
    double* values = d.values.data();
    int q = 0;
    // Four loaded before they are stored.
    for (; q + 3 < count; q += 4) {
        const double v0 = a[q], v1 = a[q + 1], v2 = a[q + 2], v3 = a[q + 3];
        const int p0 = place[q], p1 = place[q + 1], p2 = place[q + 2], p3 = place[q + 3];
        values[p0] = v0;
        values[p1] = v1;
        values[p2] = v2;
        values[p3] = v3;
    }
    for (; q < count; ++q) values[place[q]] = a[q];
    std::copy(a, a + count, d.couplings.data());
    d.filled = true;
}

std::uint64_t bits_of(double v) {
    std::uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// The couplings q .. end - 1 that differ from those kept, one by one.
[[gnu::always_inline]] inline void refill(BandDiagonals& d, const double* a, int q, int end) {
    double* kept = d.couplings.data();
    for (; q < end; ++q)
        if (bits_of(a[q]) != bits_of(kept[q])) {
            kept[q] = a[q];
            d.values[at(d.place[at(q)])] = a[q];
        }
}

// Sixteen couplings at a time compared with those kept; a block that
// differs is refilled one by one.
[[gnu::always_inline]] inline void refill_blocks_with(BandDiagonals& d, const double* a, int count) {
    const double* kept = d.couplings.data();
    int q = 0;
    for (; q + 15 < count; q += 16) {
        const QuadBits x = (load_bits4(a + q) ^ load_bits4(kept + q)) |
                           (load_bits4(a + q + 4) ^ load_bits4(kept + q + 4)) |
                           (load_bits4(a + q + 8) ^ load_bits4(kept + q + 8)) |
                           (load_bits4(a + q + 12) ^ load_bits4(kept + q + 12));
        if (any(x)) refill(d, a, q, q + 16);
    }
    refill(d, a, q, count);
}

COMMON_SIMD_KERNEL(void, refill_blocks, (BandDiagonals& d, const double* a, int count), (d, a, count),
                   refill_blocks_with(d, a, count))

}  // namespace

// Solve number `solve`: when the one before filled the values, the rows
// `changed` (unless -1 of them) are those whose couplings may differ.
void fill_diagonals(BandDiagonals& d, int n, std::span<const double> SA, std::span<const int> IA,
                    long solve, std::span<const int> rows, int changed) {
    const int first = IA[0] - 1, end = IA[at(n)] - 1;
    const double* a = SA.data() + first;
    const int count = end - first;
    const bool listed =
        d.filled && d.filled_at == solve - 1 && changed >= 0 && at(changed) <= rows.size();
    if (!d.filled) {
        fill_all(d, a, count);
    } else if (listed) {
        // The listed rows' couplings stored as they stand (those that did
        // not change are stored as they were); a row listed that is none of
        // the system's sends the fill to the comparison of all.
        const int* place = d.place.data();
        double* values = d.values.data();
        double* kept = d.couplings.data();
        for (int l = 0; l < changed; ++l) {
            const int i = rows[at(l)];
            if (i < 0 || i >= n) {
                refill_blocks(d, a, count);
                break;
            }
            const int end = IA[at(i + 1)] - 1 - first;
            for (int q = IA[at(i)] - 1 - first; q < end; ++q) {
                const double v = a[q];
                kept[q] = v;
                values[place[q]] = v;
            }
        }
    } else {
        refill_blocks(d, a, count);
    }
    d.filled_at = solve;
    if (common::simd::verify_caches()) {
        for (int q = 0; q < count; ++q)
            VERIFY(bits_of(d.values[at(d.place[at(q)])]) == bits_of(a[q]),
                   "fill_diagonals: a coupling differs from the system's");
    }
}

// Examines the pattern IA of n unknowns for the plan by diagonals, unless
// it is the pattern examined last. The diagonals run in the order of the
// rows' storage; the values off the pattern are 0.
// A nonzero stamp that is the one of the pattern examined last names that
// pattern.
void plan_diagonals(BandDiagonals& d, int n, std::span<const int> IA, long stamp) {
    const std::size_t stored = at(IA[at(n)] - 1);
    const auto same = [&] {
        return std::equal(IA.begin(), IA.begin() + static_cast<std::ptrdiff_t>(stored), d.IA.begin());
    };
    if (d.n == n && stamp != 0 && stamp == d.pattern) {
        if (common::simd::verify_caches()) {
            VERIFY(same(), "solve_banded: the pattern of a stamp differs from the one examined");
        }
        return;
    }
    if (d.n == n && same()) {
        d.pattern = stamp;
        return;
    }
    d.n = 0;
    d.pattern = 0;
    d.usable = false;
    d.filled = false;
    const int first = IA[0] - 1;
    const std::size_t room = (at(n) + BandDiagonals::kGroup - 1) / BandDiagonals::kGroup + 1;
    if (stored > d.IA.size() || room > d.value_start.size() ||
        at(IA[at(n)] - 1 - first) > d.place.size())
        return;
    std::copy(IA.begin(), IA.begin() + static_cast<std::ptrdiff_t>(stored), d.IA.begin());
    d.n = n;
    d.pattern = stamp;
    int direction = 0;  // +1: columns rising along a row, -1: falling
    int count = 0;
    std::array<int, BandDiagonals::kMost> offset{};
    for (int i = 0; i < n; ++i) {
        int last = 0;
        for (int p = IA[at(i)]; p < IA[at(i + 1)]; ++p) {
            const int o = IA[at(p - 1)] - 1 - i;
            if (o < -d.reach || o > d.reach) return;
            if (p > IA[at(i)]) {
                const int step = o > last ? 1 : o < last ? -1 : 0;
                if (step == 0 || (direction != 0 && step != direction)) return;
                direction = step;
            }
            last = o;
            if (std::find(offset.begin(), offset.begin() + count, o) == offset.begin() + count) {
                if (count == BandDiagonals::kMost) return;
                offset[at(count++)] = o;
            }
        }
    }
    std::sort(offset.begin(), offset.begin() + count);
    if (direction < 0) std::reverse(offset.begin(), offset.begin() + count);
    d.count = count;
    d.offset = offset;
    // Each group's diagonals, then the places of the couplings.
    constexpr int G = BandDiagonals::kGroup;
    const int groups = (n + G - 1) / G;
    int listed = 0, stored_values = 0;
    for (int g = 0; g < groups; ++g) {
        std::array<bool, BandDiagonals::kMost> has{};
        for (int i = g * G; i < std::min(n, (g + 1) * G); ++i)
            for (int p = IA[at(i)]; p < IA[at(i + 1)]; ++p) {
                const int o = IA[at(p - 1)] - 1 - i;
                has[at(std::find(offset.begin(), offset.begin() + count, o) - offset.begin())] =
                    true;
            }
        d.list_start[at(g)] = listed;
        d.value_start[at(g)] = stored_values;
        for (int k = 0; k < count; ++k)
            if (has[at(k)]) {
                d.list_offset[at(listed)] = offset[at(k)];
                d.lists[at(listed++)] = k;
                stored_values += G;
            }
    }
    d.list_start[at(groups)] = listed;
    d.value_start[at(groups)] = stored_values;
    std::fill(d.values.begin(), d.values.begin() + stored_values, 0.0);
    for (int i = 0; i < n; ++i) {
        const int g = i / G;
        for (int p = IA[at(i)]; p < IA[at(i + 1)]; ++p) {
            const int o = IA[at(p - 1)] - 1 - i;
            int slot = 0;
            while (d.offset[at(d.lists[at(d.list_start[at(g)] + slot)])] != o) ++slot;
            d.place[at(p - 1 - first)] = d.value_start[at(g)] + slot * G + i % G;
        }
    }
    d.usable = true;
}

namespace {

// What a residual along the diagonals finds besides r: its largest |r(i)|,
// whether all r(i) are finite and, for the survey, the largest row sum of
// |A|, the largest |b(i)|, the smallest (largest) coupling and whether a
// diagonal has the wrong sign.
struct Tally {
    double largest = 0.0, norm = 0.0, bmax = 0.0, extreme = 0.0;
    bool finite = true, off_pattern = false;
};

// Rows from .. to - 1 of residual() along the diagonals of the plan: each
// row's sums those of residual() (a diagonal of its group without a
// coupling in the row adds an exact zero to them), the survey's values the
// same. `negative` tells the sign of A's first diagonal; xp is x between
// the zeros (the diagonal's products take x from there too).
template <bool surveyed, bool negative>
[[gnu::always_inline]] inline void diagonal_rows(const BandDiagonals& d, int from, int to,
                                                 const double* a, const double* bv,
                                                 const double* xp, double* r, Tally& t) {
    constexpr int G = BandDiagonals::kGroup;
    for (int i = from; i < to; ++i) {
        const int g = i / G;
        const double* c = d.values.data() + d.value_start[at(g)] + i % G;
        double sum = 0.0, row = std::abs(a[i]);
        for (int l = d.list_start[at(g)]; l < d.list_start[at(g + 1)]; ++l, c += G) {
            sum += *c * xp[i + d.list_offset[at(l)]];
            if constexpr (surveyed) {
                row += std::abs(*c);
                t.extreme = negative ? std::min(t.extreme, *c) : std::max(t.extreme, *c);
            }
        }
        const double v = (bv[i] - a[i] * xp[i]) - sum;
        r[i] = v;
        t.finite = t.finite && std::isfinite(v);
        t.largest = std::max(t.largest, std::abs(v));
        if constexpr (surveyed) {
            t.off_pattern = t.off_pattern || (negative ? !(a[i] < 0.0) : !(a[i] > 0.0));
            t.norm = std::max(t.norm, row);
            t.bmax = std::max(t.bmax, std::abs(bv[i]));
        }
    }
}

// The same, a whole group at a time (four sets of four rows side by side)
// as far as they go, then row by row.
template <bool surveyed, bool negative>
[[gnu::always_inline]] inline void diagonal_groups_with(const BandDiagonals& d, int n,
                                                        const double* a, const double* bv,
                                                        const double* xp, double* r, Tally& t) {
    constexpr int G = BandDiagonals::kGroup;
    const Quad zero = {0.0, 0.0, 0.0, 0.0};
    Quad largest = zero, norm = zero, bmax = zero, extreme = zero;
    Quad spread = zero;
    QuadBits off_pattern = {0, 0, 0, 0};
    int i = 0;
    for (; i + G - 1 < n; i += G) {
        const int g = i / G;
        Quad sum[4] = {zero, zero, zero, zero}, row[4];
        if constexpr (surveyed) {
#pragma GCC unroll 4
            for (int q = 0; q < 4; ++q) row[q] = abs4(load4(a + i + 4 * q));
        }
        const double* c = d.values.data() + d.value_start[at(g)];
        for (int l = d.list_start[at(g)]; l < d.list_start[at(g + 1)]; ++l, c += G) {
            const double* x = xp + i + d.list_offset[at(l)];
#pragma GCC unroll 4
            for (int q = 0; q < 4; ++q) {
                const Quad cq = load4(c + 4 * q);
                sum[q] += cq * load4(x + 4 * q);
                if constexpr (surveyed) {
                    row[q] += abs4(cq);
                    extreme = negative ? min4(extreme, cq) : max4(extreme, cq);
                }
            }
        }
#pragma GCC unroll 4
        for (int q = 0; q < 4; ++q) {
            const int j = i + 4 * q;
            const Quad diag = load4(a + j), bi = load4(bv + j);
            const Quad v = (bi - diag * load4(xp + j)) - sum[q];
            store4(r + j, v);
            // v - v is 0 for a number, not a number otherwise; so is the sum.
            spread += v - v;
            largest = max4(largest, abs4(v));
            if constexpr (surveyed) {
                off_pattern |= negative ? ~(diag < zero) : ~(diag > zero);
                norm = max4(norm, row[q]);
                bmax = max4(bmax, abs4(bi));
            }
        }
    }
    t.largest = max_of(largest);
    const QuadBits finite = spread == zero;
    t.finite = (finite[0] & finite[1] & finite[2] & finite[3]) != 0;
    if constexpr (surveyed) {
        t.norm = max_of(norm);
        t.bmax = max_of(bmax);
        t.extreme = negative ? min_of(extreme) : max_of(extreme);
        t.off_pattern = (off_pattern[0] | off_pattern[1] | off_pattern[2] | off_pattern[3]) != 0;
    }
    diagonal_rows<surveyed, negative>(d, i, n, a, bv, xp, r, t);
}

// The kinds of pass: without the survey, with it for a first diagonal
// below 0, with it for one above.
enum Kind { kPlainRows, kSurveyedNegative, kSurveyedPositive };

COMMON_SIMD_KERNEL_ON(COMMON_SIMD_FUSED, void, diagonal_groups,
                   (Kind kind, const BandDiagonals& d, int n, const double* a, const double* bv,
                    const double* xp, double* r, Tally& t),
                   (kind, d, n, a, bv, xp, r, t),
                   (kind == kPlainRows
                        ? diagonal_groups_with<false, false>(d, n, a, bv, xp, r, t)
                        : kind == kSurveyedNegative
                              ? diagonal_groups_with<true, true>(d, n, a, bv, xp, r, t)
                              : diagonal_groups_with<true, false>(d, n, a, bv, xp, r, t)))

template <bool surveyed, bool negative>
double diagonal_residual(BandDiagonals& d, int n, const double* a, const double* bv,
                         const double* xv, double* r, Survey& s, bool padded) {
    double* xp = d.x.data() + d.reach;
    if (!padded) {
        std::copy(xv, xv + n, xp);
        std::fill(xp + n, xp + n + d.reach, 0.0);
    }
    Tally t;
    diagonal_groups(!surveyed ? kPlainRows : negative ? kSurveyedNegative : kSurveyedPositive, d, n, a,
                    bv, xp, r, t);
    if constexpr (surveyed) {
        s.pattern = !t.off_pattern && !(negative ? t.extreme < 0.0 : t.extreme > 0.0);
        s.norm = t.norm;
        s.bmax = t.bmax;
    }
    return t.finite ? t.largest : std::nan("");
}

}  // namespace

// r = b - A x; returns the largest |r(i)| (not a number when one is not),
// and fills `survey` when given. Each row's products are summed in the order
// of its storage before they are taken from b(i) - A(i, i) x(i): along the
// diagonals of the plan when there is one, otherwise row by row.
double residual(BandDiagonals* diagonals, int n, std::span<const double> SA,
                std::span<const int> IA, std::span<const double> b, std::span<const double> x,
                std::span<double> r, Survey* survey, bool padded) {
    if (diagonals == nullptr) return rowwise_residual(n, SA, IA, b, x, r, survey);
    BandDiagonals& d = *diagonals;
    const double* a = SA.data();
    Survey s;
    if (survey == nullptr)
        return diagonal_residual<false, false>(d, n, a, b.data(), x.data(), r.data(), s, padded);
    const double largest =
        a[0] < 0.0 ? diagonal_residual<true, true>(d, n, a, b.data(), x.data(), r.data(), s, padded)
                   : diagonal_residual<true, false>(d, n, a, b.data(), x.data(), r.data(), s, padded);
    *survey = s;
    return largest;
}

}  // namespace calvex::band
