// The band solver's refinement: residuals of the ground-field system (row
// by row, or along the diagonals of its pattern), the iterative refinement
// with a set of factors, and the choice among the sets kept. Row-indexed
// storage positions are 1-based: position p is element p - 1.
#include "calvex/utube/banded_solver.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include <immintrin.h>

#include "calvex/utube/banded_stages.h"
#include "common/stop.h"

namespace calvex {
namespace {

using band::apply_padded;
using band::at;
using band::factor;
using band::wide;
using band::work_of;

constexpr int kSteps = 8;              // refinement steps with one set of factors at most
constexpr double kContraction = 0.25;  // a step must shrink the correction at least so
constexpr int kStepsStillWorthIt = 4;  // further steps that the factors may take before renewal
constexpr double kBoundMargin = 10.0;  // the residual bound must lie this far below tol
constexpr double kRoundOff = 1e-14;    // backward error of a solution to working precision

// What the first residual of a solve also finds out about the system.
struct Survey {
    bool pattern = true;  ///< the sign pattern of shape_of
    double norm = 0.0;    ///< the largest row sum of |A|
    double bmax = 0.0;    ///< the largest |b(i)|
};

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

// Four lanes for the loops of the processors with wide registers (whose
// functions alone take and return them).
using Quad = double __attribute__((vector_size(32)));
using Mask = long long __attribute__((vector_size(32)));

[[gnu::target("avx2"), gnu::always_inline]] inline Quad load4(const double* p) {
    Quad v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
[[gnu::target("avx2"), gnu::always_inline]] inline void store4(double* p, Quad v) {
    std::memcpy(p, &v, sizeof v);
}
[[gnu::target("avx2"), gnu::always_inline]] inline Quad abs4(Quad v) {
    return reinterpret_cast<Quad>(reinterpret_cast<Mask>(v) & 0x7fffffffffffffffLL);
}
// std::max(m, v) (std::min(m, v)) lane by lane: a v that is not a number
// leaves m.
[[gnu::target("avx2"), gnu::always_inline]] inline Quad max4(Quad m, Quad v) {
    return m < v ? v : m;
}
[[gnu::target("avx2"), gnu::always_inline]] inline Quad min4(Quad m, Quad v) {
    return v < m ? v : m;
}
[[gnu::target("avx2"), gnu::always_inline]] inline double max_of(Quad m) {
    return std::max(std::max(m[0], m[1]), std::max(m[2], m[3]));
}
[[gnu::target("avx2"), gnu::always_inline]] inline double min_of(Quad m) {
    return std::min(std::min(m[0], m[1]), std::min(m[2], m[3]));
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
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i differs4(const double* a,
                                                                    const double* b) {
    return _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(a)),
                            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b)));
}
__attribute__((target("avx2"))) void refill_wide(BandDiagonals& d, const double* a, int count) {
    const double* kept = d.couplings.data();
    int q = 0;
    for (; q + 15 < count; q += 16) {
        const __m256i x =
            _mm256_or_si256(_mm256_or_si256(differs4(a + q, kept + q), differs4(a + q + 4, kept + q + 4)),
                            _mm256_or_si256(differs4(a + q + 8, kept + q + 8),
                                            differs4(a + q + 12, kept + q + 12)));
        if (!_mm256_testz_si256(x, x)) refill(d, a, q, q + 16);
    }
    refill(d, a, q, count);
}

// Solve number `solve`: when the one before filled the values, the rows
// `changed` (unless -1 of them) are those whose couplings may differ.
void fill_diagonals(BandDiagonals& d, int n, std::span<const double> SA, std::span<const int> IA,
                    long solve, std::span<const int> rows, int changed) {
    const int first = IA[0] - 1, end = IA[at(n)] - 1;
    const double* a = SA.data() + first;
    const int count = end - first;
    bool listed = d.filled && d.filled_at == solve - 1 && changed >= 0 && at(changed) <= rows.size();
    for (int l = 0; listed && l < changed; ++l) listed = rows[at(l)] >= 0 && rows[at(l)] < n;
    if (!d.filled) {
        fill_all(d, a, count);
    } else if (listed) {
        for (int l = 0; l < changed; ++l) {
            const int i = rows[at(l)];
            refill(d, a, IA[at(i)] - 1 - first, IA[at(i + 1)] - 1 - first);
        }
    } else if (wide()) {
        refill_wide(d, a, count);
    } else {
        refill(d, a, 0, count);
    }
    d.filled_at = solve;
#ifndef NDEBUG
    for (int q = 0; q < count; ++q)
        VERIFY(bits_of(d.values[at(d.place[at(q)])]) == bits_of(a[q]),
               "fill_diagonals: a coupling differs from the system's");
#endif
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
#ifndef NDEBUG
        VERIFY(same(), "solve_banded: the pattern of a stamp differs from the one examined");
#endif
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
// the zeros.
template <bool surveyed, bool negative>
[[gnu::always_inline]] inline void diagonal_rows(const BandDiagonals& d, int from, int to,
                                                 const double* a, const double* bv,
                                                 const double* xv, const double* xp, double* r,
                                                 Tally& t) {
    constexpr int G = BandDiagonals::kGroup;
    for (int i = from; i < to; ++i) {
        const int g = i / G;
        const double* c = d.values.data() + d.value_start[at(g)] + i % G;
        double sum = 0.0, row = std::abs(a[i]);
        for (int l = d.list_start[at(g)]; l < d.list_start[at(g + 1)]; ++l, c += G) {
            sum += *c * xp[i + d.offset[at(d.lists[at(l)])]];
            if constexpr (surveyed) {
                row += std::abs(*c);
                t.extreme = negative ? std::min(t.extreme, *c) : std::max(t.extreme, *c);
            }
        }
        const double v = (bv[i] - a[i] * xv[i]) - sum;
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
// as far as they go.
template <bool surveyed, bool negative>
__attribute__((target("avx2"))) void diagonal_rows_wide(const BandDiagonals& d, int n,
                                                        const double* a, const double* bv,
                                                        const double* xv, const double* xp,
                                                        double* r, Tally& t) {
    constexpr int G = BandDiagonals::kGroup;
    const Quad zero = {0.0, 0.0, 0.0, 0.0};
    Quad largest = zero, norm = zero, bmax = zero, extreme = zero;
    Mask finite = {-1, -1, -1, -1}, off_pattern = {0, 0, 0, 0};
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
            const double* x = xp + i + d.offset[at(d.lists[at(l)])];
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
            const Quad v = (bi - diag * load4(xv + j)) - sum[q];
            store4(r + j, v);
            finite &= (v - v) == zero;
            largest = max4(largest, abs4(v));
            if constexpr (surveyed) {
                off_pattern |= negative ? ~(diag < zero) : ~(diag > zero);
                norm = max4(norm, row[q]);
                bmax = max4(bmax, abs4(bi));
            }
        }
    }
    t.largest = max_of(largest);
    t.finite = (finite[0] & finite[1] & finite[2] & finite[3]) != 0;
    if constexpr (surveyed) {
        t.norm = max_of(norm);
        t.bmax = max_of(bmax);
        t.extreme = negative ? min_of(extreme) : max_of(extreme);
        t.off_pattern = (off_pattern[0] | off_pattern[1] | off_pattern[2] | off_pattern[3]) != 0;
    }
    diagonal_rows<surveyed, negative>(d, i, n, a, bv, xv, xp, r, t);
}

template <bool surveyed, bool negative>
double diagonal_residual(BandDiagonals& d, bool wide, int n, const double* a, const double* bv,
                         const double* xv, double* r, Survey& s, bool padded) {
    double* xp = d.x.data() + d.reach;
    if (!padded) {
        std::copy(xv, xv + n, xp);
        std::fill(xp + n, xp + n + d.reach, 0.0);
    }
    Tally t;
    if (wide) {
        diagonal_rows_wide<surveyed, negative>(d, n, a, bv, xv, xp, r, t);
    } else {
        diagonal_rows<surveyed, negative>(d, 0, n, a, bv, xv, xp, r, t);
    }
    if constexpr (surveyed) {
        s.pattern = !t.off_pattern && !(negative ? t.extreme < 0.0 : t.extreme > 0.0);
        s.norm = t.norm;
        s.bmax = t.bmax;
    }
    return t.finite ? t.largest : std::nan("");
}

// r = b - A x; returns the largest |r(i)| (not a number when one is not),
// and fills `survey` when given. Each row's products are summed in the order
// of its storage before they are taken from b(i) - A(i, i) x(i): along the
// diagonals of the plan when there is one, otherwise row by row.
double residual(BandDiagonals* diagonals, int n, std::span<const double> SA,
                std::span<const int> IA, std::span<const double> b, std::span<const double> x,
                std::span<double> r, Survey* survey = nullptr, bool padded = false) {
    if (diagonals == nullptr) return rowwise_residual(n, SA, IA, b, x, r, survey);
    BandDiagonals& d = *diagonals;
    const double* a = SA.data();
    Survey s;
    if (survey == nullptr)
        return diagonal_residual<false, false>(d, wide(), n, a, b.data(), x.data(), r.data(), s, padded);
    const double largest =
        a[0] < 0.0
            ? diagonal_residual<true, true>(d, wide(), n, a, b.data(), x.data(), r.data(), s, padded)
            : diagonal_residual<true, false>(d, wide(), n, a, b.data(), x.data(), r.data(), s, padded);
    *survey = s;
    return largest;
}

// The largest |x(i)|.
// Two sets of lanes, so that the comparisons of neighbouring blocks do not
// wait for each other (the largest value does not depend on the order).
__attribute__((target("avx2"))) double largest_wide(const double* x, int n) {
    Quad m = {0.0, 0.0, 0.0, 0.0}, m1 = m;
    int i = 0;
    for (; i + 7 < n; i += 8) {
        m = max4(m, abs4(load4(x + i)));
        m1 = max4(m1, abs4(load4(x + i + 4)));
    }
    for (; i + 3 < n; i += 4) m = max4(m, abs4(load4(x + i)));
    double most = std::max(max_of(m), max_of(m1));
    for (; i < n; ++i) most = std::max(most, std::abs(x[i]));
    return most;
}
double largest_of(std::span<const double> x, int n) {
    if (wide()) return largest_wide(x.data(), n);
    double most = 0.0;
    for (int i = 0; i < n; ++i) most = std::max(most, std::abs(x[at(i)]));
    return most;
}

// x += dx; the largest |dx(i)| and the largest |x(i)| after it; the new x
// also into `copy` when given.
__attribute__((target("avx2"))) void step_wide(double* x, const double* dx, int n, double& change,
                                               double& xmax, double* copy) {
    const Quad zero = {0.0, 0.0, 0.0, 0.0};
    Quad c = zero, m = zero, c1 = zero, m1 = zero;
    int i = 0;
    for (; i + 7 < n; i += 8) {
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
    change = std::max(max_of(c), max_of(c1));
    xmax = std::max(max_of(m), max_of(m1));
    for (; i < n; ++i) {
        x[i] += dx[i];
        if (copy != nullptr) copy[i] = x[i];
        change = std::max(change, std::abs(dx[i]));
        xmax = std::max(xmax, std::abs(x[i]));
    }
}
void step(double* x, const double* dx, int n, double& change, double& xmax, double* copy) {
    if (wide()) {
        step_wide(x, dx, n, change, xmax, copy);
        return;
    }
    change = 0.0;
    xmax = 0.0;
    for (int i = 0; i < n; ++i) {
        x[i] += dx[i];
        if (copy != nullptr) copy[i] = x[i];
        change = std::max(change, std::abs(dx[i]));
        xmax = std::max(xmax, std::abs(x[i]));
    }
}

// How far A lies from the matrix M the set was factored from: the largest
// row sum of |A - M| against the row's diagonal of M (about the contraction
// the factors of M can reach on A); infinite when the set holds none of that
// pattern. Position n + 1 (the step factor of the other solver) is no part
// of the matrix.
double distance(const BandFactorSet& s, int n, std::span<const double> SA,
                std::span<const int> IA) {
    if (s.n != n) return HUGE_VAL;
    const std::size_t stored = at(IA[at(n)] - 1);
    if (!std::equal(IA.begin(), IA.begin() + static_cast<std::ptrdiff_t>(stored), s.IA.begin()))
        return HUGE_VAL;
    double d = 0.0;
    for (int i = 0; i < n; ++i) {
        double row = std::abs(SA[at(i)] - s.SA[at(i)]);
        for (int p = IA[at(i)] - 1; p < IA[at(i + 1)] - 1; ++p)
            row += std::abs(SA[at(p)] - s.SA[at(p)]);
        d = std::max(d, row / std::abs(s.SA[at(i)]));
    }
    return d;
}

// How a refinement ended: solved with the last x accepted by the residual
// tests (`settled`), solved by the size of its last step, or not contracting.
enum class Refined { settled, solved, not_contracting };

// The iterative refinement of x with the factors of set f: `fresh` when they
// are those of A itself. The first residual of a solve fills `survey`.
Refined refine(const BandFactorSet& f, bool fresh, BandDiagonals* diagonals, int reach, int n,
               std::span<const double> SA, std::span<const int> IA, std::span<const double> b,
               std::span<double> x, std::span<double> r, double tol, Survey& survey,
               bool& surveyed) {
    // The residual bounds the error of a system of the sign pattern (whose
    // inverse has one sign throughout, so that its norm is |M^-1 (1, ..., 1)|)
    // while the factors are those of the system or have contracted on it.
    double previous = 0.0;
    double xmax = -1.0;  // largest |x(i)|, found when needed
    // The steps put x between the zeros of the residual along the diagonals too.
    double* const padded = diagonals != nullptr ? diagonals->x.data() + diagonals->reach : nullptr;
    for (int k = 1; k <= kSteps; ++k) {
        const double largest =
            residual(diagonals, n, SA, IA, b, x, r, surveyed ? nullptr : &survey, k > 1);
        surveyed = true;
        if (!std::isfinite(largest)) return Refined::not_contracting;
        // A residual at the round-off of b - A x leaves nothing to solve.
        if (xmax < 0.0) xmax = largest_of(x, n);
        if (largest <= kRoundOff * (survey.bmax + survey.norm * xmax)) return Refined::settled;
        const bool bounded = survey.pattern && f.sign_pattern;
        if (bounded && kBoundMargin * f.inverse_norm * largest <= tol) return Refined::settled;
        apply_padded(f, r.data(), reach);
        double change = 0.0;
        step(x.data(), r.data(), n, change, xmax, padded);
        if (!std::isfinite(change)) return Refined::not_contracting;
        if (k >= 2) {
            // Fresh factors solved the system in the first step. With the
            // factors of an earlier system the steps contract by q: the
            // error left is about q / (1 - q) times the last change.
            if (fresh && change <= tol) return Refined::solved;
            const double q = change / previous;
            if (q <= kContraction && change * q / (1.0 - q) <= tol) return Refined::solved;
            if (!fresh) {
                if (!(q <= kContraction)) return Refined::not_contracting;
                const double steps = std::log(tol * (1.0 - q) / (change * q)) / std::log(q);
                if (steps > kStepsStillWorthIt) return Refined::not_contracting;
            }
        }
        previous = change;
    }
    return Refined::not_contracting;
}

bool usable(const BandFactorSet& s, int n) {
    return s.n == n && s.contracting;
}

// The largest difference between the diagonal of A and that of the matrix
// the set was factored from, against the latter: the cheap guess which set
// lies nearest.
double diagonal_distance(const BandFactorSet& s, int n, std::span<const double> SA) {
    double d = 0.0;
    for (int i = 0; i < n; ++i)
        d = std::max(d, std::abs(SA[at(i)] - s.SA[at(i)]) / std::abs(s.SA[at(i)]));
    return d;
}

}  // namespace

void size_banded_factors(BandedFactors& f, int cells, int reach) {
    f.capacity = std::max(cells, 0);
    f.reach = std::max(reach, 0);
    f.solves = 0;
    f.last_use.fill(0);
    const std::size_t blocks = (at(f.capacity) + 7) / 8;
    for (BandFactorSet& s : f.sets) {
        s = BandFactorSet{};
        s.forward.assign(blocks * at(48 + 8 * f.reach), 0.0f);
        s.backward.assign(blocks * at(48 + 8 * f.reach), 0.0f);
        s.forward_skipped.assign(blocks, 0);
        s.backward_skipped.assign(blocks, 0);
        s.SA.assign(6 * at(f.capacity) + 2, 0.0);
        s.IA.assign(6 * at(f.capacity) + 2, 0);
    }
    f.r.assign(blocks * 8 + 2 * at(f.reach) + 8, 0.0);
    f.band.assign(at(f.capacity) * at(2 * f.reach + 1), 0.0);
    BandDiagonals& d = f.diagonals;
    d = BandDiagonals{};
    d.reach = f.reach;
    const std::size_t groups = (at(f.capacity) + BandDiagonals::kGroup - 1) / BandDiagonals::kGroup;
    d.IA.assign(6 * at(f.capacity) + 2, 0);
    d.place.assign(6 * at(f.capacity) + 2, 0);
    d.lists.assign(groups * BandDiagonals::kMost, 0);
    d.list_start.assign(groups + 1, 0);
    d.value_start.assign(groups + 1, 0);
    d.values.assign(groups * BandDiagonals::kMost * BandDiagonals::kGroup, 0.0);
    d.x.assign(at(f.capacity) + 2 * at(d.reach), 0.0);
    d.couplings.assign(6 * at(f.capacity) + 2, 0.0);
    f.changed_rows.assign(at(f.capacity), 0);
    f.changed_count = -1;
}

bool solve_banded(BandedFactors& f, int n, std::span<const double> SA, std::span<const int> IA,
                  std::span<const double> b, std::span<double> x, double tol, bool repeated) {
    if (n <= 0) return true;
    if (n > f.capacity || IA[0] != n + 2 || at(IA[at(n)]) > f.sets[0].SA.size() + 1) {
        f.diagonals.filled_at = -1;  // a system the values do not follow
        return false;
    }
    ++f.solves;
    if (repeated && f.settled) {
        // The set it would try first again, whose residual tests accept x;
        // the couplings those of the last solve.
        f.last_use[at(f.settled_set)] = f.solves;
        if (f.diagonals.filled_at == f.solves - 1) f.diagonals.filled_at = f.solves;
        return true;
    }
    f.settled = false;
    std::span<double> r(work_of(f), at(n));
    plan_diagonals(f.diagonals, n, IA, f.pattern);
    BandDiagonals* diagonals = nullptr;
    if (f.diagonals.usable) {
        fill_diagonals(f.diagonals, n, SA, IA, f.solves, f.changed_rows, f.changed_count);
        diagonals = &f.diagonals;
    }
    constexpr int kSets = BandedFactors::kSets;
    // The usable set of the nearest diagonal first, otherwise fresh factors
    // in the set used longest ago.
    int use = -1;
    double nearest = HUGE_VAL;
    int candidates = 0;
    for (int j = 0; j < kSets; ++j) candidates += usable(f.sets[at(j)], n) ? 1 : 0;
    for (int j = 0; j < kSets; ++j) {
        if (!usable(f.sets[at(j)], n)) continue;
        // A set without a rival needs no distance.
        const double d = candidates > 1 ? diagonal_distance(f.sets[at(j)], n, SA) : 0.0;
        if (use < 0 || d < nearest) {
            use = j;
            nearest = d;
        }
    }
    const auto oldest = [&] {
        int j = 0;
        for (int i = 1; i < kSets; ++i)
            if (f.last_use[at(i)] < f.last_use[at(j)]) j = i;
        return j;
    };
    bool fresh = false;
    if (use < 0) {
        use = oldest();
        if (!factor(f, f.sets[at(use)], n, SA, IA)) return false;
        fresh = true;
    }
    Survey survey;
    bool surveyed = false;
    bool second_tried = false;
    const bool first_fresh = fresh;
    for (;;) {
        BandFactorSet& s = f.sets[at(use)];
        const Refined end =
            refine(s, fresh, diagonals, f.reach, n, SA, IA, b, x, r, tol, survey, surveyed);
        if (end != Refined::not_contracting) {
            f.last_use[at(use)] = f.solves;
            f.settled = end == Refined::settled && !first_fresh && !fresh && !second_tried;
            f.settled_set = use;
            return true;
        }
        if (fresh) {
            s.contracting = false;
            return false;
        }
        for (int i = 0; i < n; ++i)
            if (!std::isfinite(x[at(i)])) x[at(i)] = 0.0;
        // These factors no longer contract on A: once, the usable set whose
        // matrix lies nearer to A as a whole; otherwise fresh factors.
        int next = -1;
        if (!second_tried) {
            double best = distance(s, n, SA, IA);
            for (int j = 0; j < kSets; ++j) {
                if (j == use || !usable(f.sets[at(j)], n)) continue;
                const double d = distance(f.sets[at(j)], n, SA, IA);
                if (d < best) {
                    next = j;
                    best = d;
                }
            }
        }
        if (next >= 0) {
            second_tried = true;
            use = next;
            continue;
        }
        // Not the set just tried first: it solved a system most recently
        // among those still kept for their kind.
        f.last_use[at(use)] = f.solves;
        use = oldest();
        if (!factor(f, f.sets[at(use)], n, SA, IA)) return false;
        fresh = true;
    }
}

}  // namespace calvex