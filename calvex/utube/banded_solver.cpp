// The band solver's refinement: the iterative refinement with a set of
// factors, and the choice among the sets kept. Row-indexed
// storage positions are 1-based: position p is element p - 1.
#include "calvex/utube/banded_solver.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "calvex/utube/banded_stages.h"
#include "common/kernels.h"
#include "common/stop.h"

namespace calvex {
namespace {

using band::apply_padded;
using band::at;
using band::factor;
using band::fill_diagonals;
using band::plan_diagonals;
using band::residual;
using band::Survey;
using band::work_of;

constexpr int kSteps = 8;              // refinement steps with one set of factors at most
constexpr double kContraction = 0.25;  // a step must shrink the correction at least so
constexpr int kStepsStillWorthIt = 4;  // further steps that the factors may take before renewal
// Factors whose steps shrink the correction less than a hundredfold may take
// two further steps only: fresh factors of a system that has drifted so far
// from theirs contract far more on it and on the systems that follow.
constexpr double kPoorContraction = 0.01;
constexpr int kStepsWhenPoor = 2;
// The residual bound of the error must lie within tol: a step below that
// could not move the solution by more than the solve's tolerance.
constexpr double kBoundMargin = 1.0;
constexpr double kRoundOff = 1e-14;    // backward error of a solution to working precision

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
// are those of A itself. The first residual of a solve fills `survey`; a step
// taken sets `stepped`.
Refined refine(const BandFactorSet& f, bool fresh, BandDiagonals* diagonals, float* w, int reach,
               int n,
               std::span<const double> SA, std::span<const int> IA, std::span<const double> b,
               std::span<double> x, std::span<double> r, double tol, Survey& survey,
               bool& surveyed, bool& stepped) {
    // The residual bounds the error of a system of the sign pattern (whose
    // inverse has one sign throughout, so that its norm is |M^-1 (1, ..., 1)|)
    // while the factors are those of the system or have contracted on it.
    double previous = 0.0;
    // The residuals along the diagonals read x between zeros: the start is
    // put there as its largest |x(i)| is found, the steps put x there too.
    double* const padded = diagonals != nullptr ? diagonals->x.data() + diagonals->reach : nullptr;
    double xmax = common::simd::largest_magnitude(x.data(), n, padded);
    if (padded != nullptr) std::fill(padded + n, padded + n + diagonals->reach, 0.0);
    for (int k = 1; k <= kSteps; ++k) {
        const double largest =
            residual(diagonals, n, SA, IA, b, x, r, surveyed ? nullptr : &survey, true);
        surveyed = true;
        if (!std::isfinite(largest)) return Refined::not_contracting;
        // A residual at the round-off of b - A x leaves nothing to solve.
        if (largest <= kRoundOff * (survey.bmax + survey.norm * xmax)) return Refined::settled;
        const bool bounded = survey.pattern && f.sign_pattern;
        if (bounded && kBoundMargin * f.inverse_norm * largest <= tol) return Refined::settled;
        apply_padded(f, r.data(), w, reach, largest);
        stepped = true;
        double change = 0.0;
        common::simd::add_step(x.data(), r.data(), n, change, xmax, padded);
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
                if (steps > kStepsStillWorthIt || (q > kPoorContraction && steps > kStepsWhenPoor))
                    return Refined::not_contracting;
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
// lies nearest. Only whether it lies below `bound` matters once it does
// not: then a value of at least `bound`.
double diagonal_distance(const BandFactorSet& s, int n, std::span<const double> SA, double bound) {
    return common::simd::largest_relative_difference(SA.data(), s.SA.data(), n, bound);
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
        s.forward.assign(blocks * at(64 + 8 * band::stored_columns(f.reach)), 0.0f);
        s.backward.assign(blocks * at(64 + 8 * band::stored_columns(f.reach)), 0.0f);
        s.forward_skipped.assign(blocks, 0);
        s.backward_skipped.assign(blocks, 0);
        s.SA.assign(6 * at(f.capacity) + 2, 0.0);
        s.IA.assign(6 * at(f.capacity) + 2, 0);
    }
    f.r.assign(blocks * 8 + 2 * at(f.reach) + 8, 0.0);
    f.w.assign(blocks * 8 + 2 * at(f.reach) + 16, 0.0f);
    f.band.assign(at(f.capacity) * at(2 * f.reach + 1), 0.0);
    BandDiagonals& d = f.diagonals;
    d = BandDiagonals{};
    d.reach = f.reach;
    const std::size_t groups = (at(f.capacity) + BandDiagonals::kGroup - 1) / BandDiagonals::kGroup;
    d.IA.assign(6 * at(f.capacity) + 2, 0);
    d.place.assign(6 * at(f.capacity) + 2, 0);
    d.lists.assign(groups * BandDiagonals::kMost, 0);
    d.list_offset.assign(groups * BandDiagonals::kMost, 0);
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
    f.x_as_given = false;
    if (n <= 0) return true;
    if (n > f.capacity || IA[0] != n + 2 || at(IA[at(n)]) > f.sets[0].SA.size() + 1) {
        f.diagonals.filled_at = -1;  // a system the values do not follow
        f.first_set_kept = false;
        return false;
    }
    ++f.solves;
    // The promise of `repeated` is checked by solving as without it: the
    // set tried first settles again at once.
    const bool verify = common::simd::verify_caches();
    const bool promised = repeated && f.settled;
    const int promised_set = f.settled_set;
    if (promised && !verify) {
        // The set it would try first again, whose residual tests accept x;
        // the couplings those of the last solve.
        f.last_use[at(f.settled_set)] = f.solves;
        if (f.diagonals.filled_at == f.solves - 1) f.diagonals.filled_at = f.solves;
        f.x_as_given = true;
        return true;
    }
    // The same system again after a solve that kept its first set: that set
    // and the survey of its first residual stand (the debug build finds
    // both anew and compares).
    const bool kept_first = repeated && f.first_set_kept;
    const Survey kept{f.kept_pattern, f.kept_norm, f.kept_bmax};
    f.settled = false;
    f.first_set_kept = false;
    std::span<double> r(work_of(f), at(n));
    plan_diagonals(f.diagonals, n, IA, f.pattern);
    BandDiagonals* diagonals = nullptr;
    if (f.diagonals.usable) {
        fill_diagonals(f.diagonals, n, SA, IA, f.solves, f.changed_rows, f.changed_count);
        diagonals = &f.diagonals;
    }
    constexpr int kSets = BandedFactors::kSets;
    // The usable set of the nearest diagonal first (of sets as near, the
    // first), otherwise fresh factors in the set used longest ago. The set
    // used last, the likeliest nearest, is measured first: a set that does
    // not come nearer than the nearest so far is not measured to its end.
    int use = -1;
    double nearest = HUGE_VAL;
    int candidates = 0, latest = -1;
    for (int j = 0; j < kSets; ++j) {
        if (!usable(f.sets[at(j)], n)) continue;
        ++candidates;
        if (latest < 0 || f.last_use[at(j)] > f.last_use[at(latest)]) latest = j;
    }
    if (kept_first && !verify) {
        use = f.settled_set;
    } else if (candidates == 1) {
        // A set without a rival needs no distance.
        use = latest;
    } else if (candidates > 1) {
        use = latest;
        nearest = diagonal_distance(f.sets[at(latest)], n, SA, HUGE_VAL);
        for (int j = 0; j < kSets; ++j) {
            if (j == latest || !usable(f.sets[at(j)], n)) continue;
            // A set before the nearest so far takes its place when as near,
            // one after it when nearer.
            const bool before = j < use;
            const double d = diagonal_distance(
                f.sets[at(j)], n, SA, before ? std::nextafter(nearest, HUGE_VAL) : nearest);
            if (before ? d <= nearest : d < nearest) {
                use = j;
                nearest = d;
            }
        }
    }
    VERIFY(!(verify && kept_first) || use == f.settled_set,
           "solve_banded: a repeated system did not take the set kept for it");
    if (verify && candidates > 1) {
        // The first set of the smallest distance, measured in full.
        int first = -1;
        double least = HUGE_VAL;
        for (int j = 0; j < kSets; ++j) {
            if (!usable(f.sets[at(j)], n)) continue;
            const double d = diagonal_distance(f.sets[at(j)], n, SA, HUGE_VAL);
            if (first < 0 || d < least) {
                first = j;
                least = d;
            }
        }
        VERIFY(first == use, "solve_banded: the set taken is not the first of the nearest");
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
    if (kept_first && !verify) {
        survey = kept;
        surveyed = true;
    }
    bool second_tried = false;
    bool stepped = false;  // x changed by a step or reset
    const bool first_fresh = fresh;
    for (;;) {
        BandFactorSet& s = f.sets[at(use)];
        const Refined end =
            refine(s, fresh, diagonals, band::single_work_of(f), f.reach, n, SA, IA, b, x, r, tol,
                   survey, surveyed, stepped);
        if (end != Refined::not_contracting) {
            f.last_use[at(use)] = f.solves;
            f.settled = end == Refined::settled && !first_fresh && !fresh && !second_tried;
            f.settled_set = use;
            f.first_set_kept = !first_fresh && !fresh && !second_tried;
            f.kept_pattern = survey.pattern;
            f.kept_norm = survey.norm;
            f.kept_bmax = survey.bmax;
            f.x_as_given = !stepped;
            VERIFY(!(verify && kept_first) ||
                       (survey.pattern == kept.pattern &&
                        std::bit_cast<std::uint64_t>(survey.norm) ==
                            std::bit_cast<std::uint64_t>(kept.norm) &&
                        std::bit_cast<std::uint64_t>(survey.bmax) ==
                            std::bit_cast<std::uint64_t>(kept.bmax)),
                   "solve_banded: a repeated system's survey differs from the one kept");
            VERIFY(!(verify && promised) || (f.settled && use == promised_set),
                   "solve_banded: a repeated system did not settle again with its set");
            return true;
        }
        if (fresh) {
            s.contracting = false;
            return false;
        }
        for (int i = 0; i < n; ++i) {
            if (!std::isfinite(x[at(i)])) {
                x[at(i)] = 0.0;
                stepped = true;
            }
        }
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