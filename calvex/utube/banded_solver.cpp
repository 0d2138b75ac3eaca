// Band factorization and iterative refinement of the ground-field system.
// Row-indexed storage positions are 1-based: position p is element p - 1.
#include "calvex/utube/banded_solver.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <utility>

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

// r = b - A x; returns the largest |r(i)| (not a number when one is not),
// and fills `survey` when given. Each row's products are summed before they
// are taken from b(i) - A(i, i) x(i).
double residual(int n, std::span<const double> SA, std::span<const int> IA,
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

double largest_of(std::span<const double> x, int n) {
    double m = 0.0;
    for (int i = 0; i < n; ++i) m = std::max(m, std::abs(x[at(i)]));
    return m;
}

using Quad = double __attribute__((vector_size(32)));

// The sum of a(j) x(j), j < m, in eight partial sums (those of the elements
// j = 0 .. 7 modulo 8), two independent chains of four.
[[gnu::always_inline]] inline double dot(const double* a, const double* x, int m) {
    Quad s = {0.0, 0.0, 0.0, 0.0}, t = {0.0, 0.0, 0.0, 0.0};
    int j = 0;
    for (; j + 7 < m; j += 8) {
        Quad a0, x0, a1, x1;
        std::memcpy(&a0, a + j, sizeof a0);
        std::memcpy(&x0, x + j, sizeof x0);
        std::memcpy(&a1, a + j + 4, sizeof a1);
        std::memcpy(&x1, x + j + 4, sizeof x1);
        s += a0 * x0;
        t += a1 * x1;
    }
    if (j + 3 < m) {
        Quad a0, x0;
        std::memcpy(&a0, a + j, sizeof a0);
        std::memcpy(&x0, x + j, sizeof x0);
        s += a0 * x0;
        j += 4;
    }
    s += t;
    double s0 = s[0];
    for (; j < m; ++j) s0 += a[j] * x[j];
    return (s0 + s[1]) + (s[2] + s[3]);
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

// s += a(0..3) x(0..3).
[[gnu::always_inline]] inline void add_products(Quad& s, const double* a, const double* x) {
    Quad p, q;
    std::memcpy(&p, a, sizeof p);
    std::memcpy(&q, x, sizeof q);
    s += p * q;
}

// dot for a length L known in advance: the same sums in the same order,
// written out.
template <int L>
[[gnu::always_inline]] inline double dot_of(const double* a, const double* x) {
    Quad s = {0.0, 0.0, 0.0, 0.0}, t = {0.0, 0.0, 0.0, 0.0};
    constexpr int eights = L / 8;
    [&]<std::size_t... B>(std::index_sequence<B...>) {
        ((add_products(s, a + 8 * B, x + 8 * B), add_products(t, a + 8 * B + 4, x + 8 * B + 4)), ...);
    }(std::make_index_sequence<eights>{});
    constexpr bool four = 8 * eights + 3 < L;
    if constexpr (four) add_products(s, a + 8 * eights, x + 8 * eights);
    constexpr int rest = 8 * eights + (four ? 4 : 0);
    s += t;
    double s0 = s[0];
    [&]<std::size_t... R>(std::index_sequence<R...>) {
        ((s0 += a[rest + R] * x[rest + R]), ...);
    }(std::make_index_sequence<L - rest>{});
    return (s0 + s[1]) + (s[2] + s[3]);
}

// The rows of the forward and the backward pass whose sums run over the
// whole band, for the dot length L = band width - 2.
template <int L>
[[gnu::always_inline]] inline void forward_rows(const double* a, int w, int from, int n, double* v) {
    constexpr int bl = L + 2;
    for (int i = from; i < n; ++i) {
        const double* row = a + at(i) * at(w);
        v[i] = ((v[i] - dot_of<L>(row, v + i - bl)) - row[bl - 2] * v[i - 2]) - row[bl - 1] * v[i - 1];
    }
}
template <int L>
[[gnu::always_inline]] inline void backward_rows(const double* a, int w, int bl, int from, int to,
                                                 double* v) {
    for (int i = from; i >= to; --i) {
        const double* row = a + at(i) * at(w) + at(bl);
        v[i] = ((v[i] * row[0] - dot_of<L>(row + 3, v + i + 3)) - row[2] * v[i + 2]) -
               row[1] * v[i + 1];
    }
}

// The longest dot length written out.
constexpr int kLongestFixed = 30;

// Runs forward_rows (backward_rows) for the dot length `length`; false
// when it is not one written out.
template <std::size_t... L>
[[gnu::always_inline]] inline bool forward_fixed(std::index_sequence<L...>, int length,
                                                 const double* a, int w, int from, int n, double* v) {
    return ((length == static_cast<int>(L) ? (forward_rows<static_cast<int>(L)>(a, w, from, n, v), true)
                                           : false) ||
            ...);
}
template <std::size_t... L>
[[gnu::always_inline]] inline bool backward_fixed(std::index_sequence<L...>, int length,
                                                  const double* a, int w, int bl, int from, int to,
                                                  double* v) {
    return ((length == static_cast<int>(L)
                 ? (backward_rows<static_cast<int>(L)>(a, w, bl, from, to, v), true)
                 : false) ||
            ...);
}

// x := M^-1 x with the factors. Each row's sum over the unknowns found
// earlier is formed apart from the two found just before, which enter it
// last, so that the sum need not wait for them. The rows whose sums run
// over the whole band take the written-out sums.
[[gnu::always_inline]] inline void apply_with(const BandFactorSet& f, double* v) {
    const int n = f.n, bl = f.lower, bu = f.upper, w = bl + bu + 1;
    const double* a = f.lu.data();
    if (n > 1 && bl >= 1) v[1] -= a[at(w) + at(bl - 1)] * v[0];
    // Forward: the rows above bl one by one, the full rows from bl on.
    const bool fixed_forward = bl >= 2 && bl - 2 <= kLongestFixed;
    const int stop = fixed_forward ? std::min(n, bl) : n;
    for (int i = 2; i < stop; ++i) {
        const int j0 = std::max(0, i - bl);
        const double* row = a + at(i) * at(w) + at(j0 - i + bl);
        const int m = i - j0;
        if (m >= 2) {
            v[i] = ((v[i] - dot(row, v + j0, m - 2)) - row[m - 2] * v[i - 2]) -
                   row[m - 1] * v[i - 1];
        } else if (m == 1) {
            v[i] -= row[0] * v[i - 1];
        }
    }
    if (fixed_forward && stop < n)
        forward_fixed(std::make_index_sequence<kLongestFixed + 1>{}, bl - 2, a, w, std::max(stop, 2),
                      n, v);
    // Backward: the rows below the last bu (or none) one by one, the full
    // rows above them at once, then the rest.
    const int full_to = n - 1 - bu;  // the last row whose sum runs over the whole band
    int i = n - 1;
    for (; i > full_to && i >= 0; --i) {
        const double* row = a + at(i) * at(w) + at(bl);
        const int m = std::min(n - 1, i + bu) - i;
        if (m >= 2) {
            v[i] = ((v[i] * row[0] - dot(row + 3, v + i + 3, m - 2)) - row[2] * v[i + 2]) -
                   row[1] * v[i + 1];
        } else if (m == 1) {
            v[i] = v[i] * row[0] - row[1] * v[i + 1];
        } else {
            v[i] *= row[0];
        }
    }
    if (i >= 0 && bu >= 2 && bu - 2 <= kLongestFixed &&
        backward_fixed(std::make_index_sequence<kLongestFixed + 1>{}, bu - 2, a, w, bl, i, 0, v))
        i = -1;
    for (; i >= 0; --i) {
        const double* row = a + at(i) * at(w) + at(bl);
        const int m = std::min(n - 1, i + bu) - i;
        if (m >= 2) {
            v[i] = ((v[i] * row[0] - dot(row + 3, v + i + 3, m - 2)) - row[2] * v[i + 2]) -
                   row[1] * v[i + 1];
        } else if (m == 1) {
            v[i] = v[i] * row[0] - row[1] * v[i + 1];
        } else {
            v[i] *= row[0];
        }
    }
}

// The same operations in the wider registers of processors that have them
// (the same sums in the same order: the same results).
__attribute__((target("avx2"))) void apply_wide(const BandFactorSet& f, double* v) {
    apply_with(f, v);
}
void apply_narrow(const BandFactorSet& f, double* v) {
    apply_with(f, v);
}

void apply_inverse(const BandFactorSet& f, std::span<double> x) {
    static const bool wide = __builtin_cpu_supports("avx2");
    if (wide) {
        apply_wide(f, x.data());
    } else {
        apply_narrow(f, x.data());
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
    double* a = s.lu.data();
    std::fill(a, a + at(n) * at(w), 0.0);
    double* scale = f.r.data();  // the sum |A(i, j)| of each row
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
    std::span<double> ones(f.r.data(), at(n));
    std::fill(ones.begin(), ones.end(), 1.0);
    apply_inverse(s, ones);
    s.inverse_norm = 0.0;
    for (double v : ones) s.inverse_norm = std::max(s.inverse_norm, std::abs(v));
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
Refined refine(const BandFactorSet& f, bool fresh, int n, std::span<const double> SA,
               std::span<const int> IA, std::span<const double> b, std::span<double> x,
               std::span<double> r, double tol, Survey& survey, bool& surveyed) {
    // The residual bounds the error of a system of the sign pattern (whose
    // inverse has one sign throughout, so that its norm is |M^-1 (1, ..., 1)|)
    // while the factors are those of the system or have contracted on it.
    double previous = 0.0;
    double xmax = -1.0;  // largest |x(i)|, found when needed
    for (int k = 1; k <= kSteps; ++k) {
        const double largest = residual(n, SA, IA, b, x, r, surveyed ? nullptr : &survey);
        surveyed = true;
        if (!std::isfinite(largest)) return Refined::not_contracting;
        // A residual at the round-off of b - A x leaves nothing to solve.
        if (xmax < 0.0) xmax = largest_of(x, n);
        if (largest <= kRoundOff * (survey.bmax + survey.norm * xmax)) return Refined::settled;
        const bool bounded = survey.pattern && f.sign_pattern;
        if (bounded && kBoundMargin * f.inverse_norm * largest <= tol) return Refined::settled;
        apply_inverse(f, r);
        double change = 0.0;
        xmax = 0.0;
        for (int i = 0; i < n; ++i) {
            x[at(i)] += r[at(i)];
            change = std::max(change, std::abs(r[at(i)]));
            xmax = std::max(xmax, std::abs(x[at(i)]));
        }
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
    for (BandFactorSet& s : f.sets) {
        s = BandFactorSet{};
        s.lu.assign(at(f.capacity) * at(2 * f.reach + 1), 0.0);
        s.SA.assign(6 * at(f.capacity) + 2, 0.0);
        s.IA.assign(6 * at(f.capacity) + 2, 0);
    }
    f.r.assign(at(f.capacity), 0.0);
}

bool solve_banded(BandedFactors& f, int n, std::span<const double> SA, std::span<const int> IA,
                  std::span<const double> b, std::span<double> x, double tol, bool repeated) {
    if (n <= 0) return true;
    if (n > f.capacity || IA[0] != n + 2 || at(IA[at(n)]) > f.sets[0].SA.size() + 1) return false;
    ++f.solves;
    if (repeated && f.settled) {
        // The set it would try first again, whose residual tests accept x.
        f.last_use[at(f.settled_set)] = f.solves;
        return true;
    }
    f.settled = false;
    std::span<double> r(f.r.data(), at(n));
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
        const Refined end = refine(s, fresh, n, SA, IA, b, x, r, tol, survey, surveyed);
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
