// Band factorization and iterative refinement of the ground-field system.
// Row-indexed storage positions are 1-based: position p is element p - 1.
#include "calvex/utube/banded_solver.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include <immintrin.h>

#include "common/stop.h"

namespace calvex {
namespace {

constexpr int kSteps = 8;              // refinement steps with one set of factors at most
constexpr double kContraction = 0.25;  // a step must shrink the correction at least so
constexpr int kStepsStillWorthIt = 4;  // further steps that the factors may take before renewal
constexpr double kBoundMargin = 10.0;  // the residual bound must lie this far below tol
constexpr double kRoundOff = 1e-14;    // backward error of a solution to working precision
constexpr double kSingular = 1e-12;    // a pivot this small against its row counts as zero

std::size_t at(int i) {
    return static_cast<std::size_t>(i);
}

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

// Whether the processor has the wide registers (and fused multiply-adds).
bool wide() {
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
}
bool wide_fused() {
    static const bool fma = wide() && __builtin_cpu_supports("fma");
    return fma;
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

// y(j) -= l x(j), j < m, four at a time.
[[gnu::always_inline]] inline void subtract_multiple(double* y, const double* x, double l, int m) {
    const Quad f = {l, l, l, l};
    int j = 0;
    for (; j + 3 < m; j += 4) {
        Quad a, b;
        std::memcpy(&a, y + j, sizeof a);
        std::memcpy(&b, x + j, sizeof b);
        a -= f * b;
        std::memcpy(y + j, &a, sizeof a);
    }
    for (; j < m; ++j) y[j] -= l * x[j];
}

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
struct PassShape {
    int blocks = 0;  // blocks of eight rows
    int width = 0;   // the band width of the pass
    int stored = 0;  // values stored a block: 48 of D, 8 a column of G
};

PassShape pass_shape(int n, int width) {
    return {(n + 7) / 8, width, 48 + 8 * width};
}

// v(t) of block k: forward 8 k - width + t, backward 8 k + 7 + width - t.
[[gnu::always_inline]] inline std::ptrdiff_t coupled_first(int k, int width, bool backward) {
    return backward ? 8 * std::ptrdiff_t{k} + 7 + width : 8 * std::ptrdiff_t{k} - width;
}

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
    // The triangular block D by columns, those of a half in its rows 4 to 7
    // (forward) or 0 to 3 (backward); then G column by column, its leading
    // columns that are zero counted.
    const auto store = [](float* col, const double(&d)[8][8], bool backward) {
        for (int c = 0; c < 8; ++c) {
            const bool half = backward ? c < 4 : c >= 4;
            const int from = half && !backward ? 4 : 0, to = half && backward ? 4 : 8;
            for (int r = from; r < to; ++r) *col++ = static_cast<float>(d[r][c]);
        }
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
        store(col, inv, false);
        float* g = col + 48;
        for (int t = 0; t < bl; ++t) {
            const int j = static_cast<int>(coupled_first(k, bl, false)) + t;
            for (int r = 0; r < 8; ++r) {
                double v = 0.0;
                for (int m = 0; m <= r; ++m) v += inv[r][m] * L(r0 + m, j);
                g[8 * t + r] = static_cast<float>(-v);
            }
        }
        s.forward_skipped[at(k)] = skip(g, bl);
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
        store(col, scaled, true);
        float* g = col + 48;
        for (int t = 0; t < bu; ++t) {
            const int j = static_cast<int>(coupled_first(k, bu, true)) - t;
            for (int r = 0; r < 8; ++r) {
                double v = 0.0;
                for (int m = r; m < 8; ++m) v += inv[r][m] * U(r0 + m, j);
                g[8 * t + r] = static_cast<float>(-v);
            }
        }
        s.backward_skipped[at(k)] = skip(g, bu);
    }
}

// The residual and correction in f.r: reach zeros before them, and their
// blocks of eight on whole cache lines (a block's stores are then read back
// by the next block without delay).
double* work_of(BandedFactors& f) {
    const auto address = reinterpret_cast<std::uintptr_t>(f.r.data() + f.reach);
    return f.r.data() + f.reach + (64 - address % 64) % 64 / sizeof(double);
}

// x := M^-1 x with the factors of set s; v holds the n values of x between
// `reach` zeros before them and as many (and those up to the end of the
// last block) after them, which the substitutions read.
void apply_padded(const BandFactorSet& s, double* v, int reach,
                  BandKernel kernel = BandKernel::wide) {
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

// Copies the system into band storage and factors it into set s; false on
// a zero or non-finite pivot or a coupling beyond the storage's reach.
bool factor(BandedFactors& f, BandFactorSet& s, int n, std::span<const double> SA,
            std::span<const int> IA) {
    s.n = 0;
    s.contracting = false;
    ++f.factorizations;
    const Shape shape = shape_of(n, SA, IA);
    if (n > f.capacity || shape.lower > f.reach || shape.upper > f.reach) return false;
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
    s.n = n;
    s.lower = bl;
    s.upper = bu;
    s.sign_pattern = shape.sign_pattern;
    build_blocks(s, a, n, bl, bu);
    double* ones = work_of(f);
    std::fill(ones, ones + n, 1.0);
    apply_padded(s, ones, f.reach);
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

void apply_band_factors(BandedFactors& f, int set, std::span<double> x, BandKernel kernel) {
    const BandFactorSet& s = f.sets[at(set)];
    double* v = work_of(f);
    std::copy(x.begin(), x.begin() + s.n, v);
    apply_padded(s, v, f.reach, kernel);
    std::copy(v, v + s.n, x.begin());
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
