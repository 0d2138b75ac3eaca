// Tests of the band solve of the ground-field system against Gaussian
// elimination with pivoting: fresh factors, factors of an earlier system that
// still contract (kept) or no longer do (renewed), the factors of each kind of
// system taken back in turn, the end at the round-off of the residual, and
// the systems it leaves to the other solver, and the repeated call that
// returns what solving again would; the factors and substitutions of both
// kernel paths, systems stored in either order, their pattern changing,
// and systems that change in few couplings.
#include "calvex/utube/banded_solver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "common/simd.h"
#include "tests/calvex/sparse_test_support.h"

namespace calvex {
namespace {

using test::Dense;
using test::direct_solve;
using test::Sparse;
using test::to_sparse;

// A grid of nx x ny cells numbered layer by layer, as the compacted ground
// field: storage c on the diagonal, conductances toward the neighbours
// (unequal, as upwind transport makes them), every coupling within nx.
Dense grid(int nx, int ny, double c, double skew = 1.0) {
    const int n = nx * ny;
    Dense a(static_cast<std::size_t>(n), std::vector<double>(static_cast<std::size_t>(n), 0.0));
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            const int m = j * nx + i;
            double sum = c * (1.0 + 0.01 * m);
            auto couple = [&](int other, double g) {
                a[m][other] = g;
                sum += g;
            };
            if (i > 0) couple(m - 1, 2.0 * skew);
            if (i + 1 < nx) couple(m + 1, 2.0);
            if (j > 0) couple(m - nx, 0.5 + 0.02 * i);
            if (j + 1 < ny) couple(m + nx, 0.5 * skew);
            a[m][m] = -sum;
        }
    return a;
}

std::vector<double> rhs(int n) {
    std::vector<double> b(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) b[i] = 10.0 * std::sin(0.7 * i) - 3.0;
    return b;
}

double largest_difference(const std::vector<double>& x, const std::vector<double>& y) {
    double d = 0.0;
    for (std::size_t i = 0; i < x.size(); ++i) d = std::max(d, std::abs(x[i] - y[i]));
    return d;
}

struct BandSolve : ::testing::Test {
    bool solve(const Dense& a, const std::vector<double>& b, std::vector<double>& x, double tol) {
        const Sparse s = to_sparse(a);
        return solve_banded(f, static_cast<int>(b.size()), s.SA, s.IA, b, x, tol);
    }
    BandedFactors f;
};

// Fresh factors solve in one step: the solution of a grid system (and of one
// whose couplings do not all have one sign) to the round-off.
TEST_F(BandSolve, FreshFactorsSolveTheSystem) {
    size_banded_factors(f, 60, 6);
    Dense mixed = grid(6, 10, 0.2);
    mixed[7][8] = -0.3;  // a coupling of the diagonal's sign
    for (const Dense& a : {grid(6, 10, 0.2), mixed}) {
        f = BandedFactors{};
        size_banded_factors(f, 60, 6);
        const std::vector<double> b = rhs(60);
        std::vector<double> x(60, 0.0);
        ASSERT_TRUE(solve(a, b, x, 1e-8));
        EXPECT_LT(largest_difference(x, direct_solve(a, b)), 1e-11);
        EXPECT_EQ(f.factorizations, 1);
    }
}

// The factors of a system serve the next, slightly changed one (storage 1 %
// up) without a new factorization; a system changed much (storage ten times
// smaller, the flow the other way) gets new factors. Each solution lies
// within the tolerance of the direct one.
TEST_F(BandSolve, FactorsAreKeptWhileTheyContract) {
    size_banded_factors(f, 60, 6);
    const std::vector<double> b = rhs(60);
    std::vector<double> x(60, 0.0);
    ASSERT_TRUE(solve(grid(6, 10, 0.2), b, x, 1e-8));
    const Dense near = grid(6, 10, 0.202);
    ASSERT_TRUE(solve(near, b, x, 1e-8));
    EXPECT_EQ(f.factorizations, 1);
    EXPECT_LT(largest_difference(x, direct_solve(near, b)), 1e-8);
    const Dense far = grid(6, 10, 0.02, 4.0);
    ASSERT_TRUE(solve(far, b, x, 1e-8));
    EXPECT_EQ(f.factorizations, 2);
    EXPECT_LT(largest_difference(x, direct_solve(far, b)), 1e-8);
}

// Systems of three kinds in turn (as a pump running, standing and running
// at another rate make them), each a little changed from its last turn: each
// kind is factored once and its factors serve its later turns. Every
// solution lies within the tolerance of the direct one.
TEST_F(BandSolve, EachKindOfSystemTakesItsOwnFactorsBack) {
    size_banded_factors(f, 60, 6);
    const std::vector<double> b = rhs(60);
    std::vector<double> x(60, 0.0);
    for (int turn = 0; turn < 4; ++turn) {
        const double drift = 1.0 + 0.002 * turn;
        for (const Dense& a : {grid(6, 10, 0.2 * drift), grid(6, 10, 0.02 * drift, 4.0),
                               grid(6, 10, 2.0 * drift, 0.25)}) {
            ASSERT_TRUE(solve(a, b, x, 1e-8)) << "turn " << turn;
            EXPECT_LT(largest_difference(x, direct_solve(a, b)), 1e-8) << "turn " << turn;
        }
    }
    EXPECT_EQ(f.factorizations, 3);
}

// A start that is the solution, or a tolerance no change can meet: the solve
// ends at the round-off of the residual.
TEST_F(BandSolve, EndsAtTheRoundOffOfTheResidual) {
    size_banded_factors(f, 60, 6);
    const Dense a = grid(6, 10, 0.2);
    const std::vector<double> b = rhs(60);
    std::vector<double> x(60, 0.0);
    ASSERT_TRUE(solve(a, b, x, -1.0));
    EXPECT_LT(largest_difference(x, direct_solve(a, b)), 1e-11);
    ASSERT_TRUE(solve(a, b, x, -1.0));
}

// The same system and its solution given again: the repeated call returns
// the solution as solving again would, bit for bit and with the same state
// of the factor sets, whether the last solve settled (kept factors accepted
// by the residual bound) or not (fresh factors, ended by the size of the
// step), and whether the system is one of the sign pattern or not. Whether a
// solve returned its start as it came is told as solving again tells it, and
// a start so returned is the solution bit for bit.
TEST_F(BandSolve, RepeatedCallReturnsWhatSolvingAgainWould) {
    Dense mixed = grid(6, 10, 0.2);
    mixed[7][8] = -0.3;
    struct Case {
        const char* what;
        std::vector<Dense> before;  // solved first, in turn
        bool settled;               // whether the last of them settled
        bool as_given;              // whether the last of them returned its start as it came
    };
    const Case cases[] = {
        {"fresh factors", {grid(6, 10, 0.2)}, false, false},
        {"kept factors, ended by the step", {grid(6, 10, 0.2), grid(6, 10, 0.202)}, false, false},
        {"kept factors, the bound", {grid(6, 10, 0.2), grid(6, 10, 0.2000002)}, true, false},
        {"kept factors, mixed signs", {mixed, mixed}, true, true},
        {"two kinds in turn", {grid(6, 10, 0.2), grid(6, 10, 0.02, 4.0), grid(6, 10, 0.2000001)}, false,
         false},
    };
    const std::vector<double> b = rhs(60);
    for (const Case& c : cases) {
        f = BandedFactors{};
        size_banded_factors(f, 60, 6);
        std::vector<double> x(60, 0.0);
        for (const Dense& a : c.before) ASSERT_TRUE(solve(a, b, x, 1e-8)) << c.what;
        EXPECT_EQ(f.settled, c.settled) << c.what;
        EXPECT_EQ(f.x_as_given, c.as_given) << c.what;
        const Sparse s = to_sparse(c.before.back());
        BandedFactors again = f;
        std::vector<double> x_again = x;
        ASSERT_TRUE(solve_banded(again, 60, s.SA, s.IA, b, x_again, 1e-8, false)) << c.what;
        std::vector<double> x_repeated = x;
        ASSERT_TRUE(solve_banded(f, 60, s.SA, s.IA, b, x_repeated, 1e-8, true)) << c.what;
        EXPECT_EQ(x_repeated, x_again) << c.what;
        EXPECT_EQ(f.last_use, again.last_use) << c.what;
        EXPECT_EQ(f.factorizations, again.factorizations) << c.what;
        EXPECT_EQ(f.settled, again.settled) << c.what;
        EXPECT_EQ(f.settled_set, again.settled_set) << c.what;
        EXPECT_EQ(f.first_set_kept, again.first_set_kept) << c.what;
        EXPECT_EQ(f.kept_norm, again.kept_norm) << c.what;
        EXPECT_EQ(f.kept_bmax, again.kept_bmax) << c.what;
        EXPECT_EQ(f.kept_pattern, again.kept_pattern) << c.what;
        EXPECT_EQ(f.x_as_given, again.x_as_given) << c.what;
        if (f.x_as_given) {
            EXPECT_EQ(x_repeated, x) << c.what;
        }
    }
}

// Left to the other solver: a singular system, a value that is
// not a number, a coupling beyond the band the storage holds, a system larger
// than the storage.
TEST_F(BandSolve, SystemsItCannotSolve) {
    size_banded_factors(f, 60, 6);
    std::vector<double> x(60, 0.0);
    EXPECT_FALSE(solve(grid(6, 10, 0.0), rhs(60), x, 1e-8)) << "no storage: singular";
    Dense poisoned = grid(6, 10, 0.2);
    poisoned[30][31] = std::nan("");
    std::fill(x.begin(), x.end(), 0.0);
    EXPECT_FALSE(solve(poisoned, rhs(60), x, 1e-8));
    Dense wide = grid(6, 10, 0.2);
    wide[0][59] = 0.1;
    EXPECT_FALSE(solve(wide, rhs(60), x, 1e-8));
    BandedFactors small;
    size_banded_factors(small, 30, 6);
    const Sparse s = to_sparse(grid(6, 10, 0.2));
    const std::vector<double> b = rhs(60);
    EXPECT_FALSE(solve_banded(small, 60, s.SA, s.IA, b, x, 1e-8));
}

// A right-hand side that is no number in one row, in a group of rows the
// residual takes at once and in the rows after the last group: the residual
// tells, on both kernel paths, and the solve leaves the system to the other
// solver, while the same factors solve the system again once b is whole.
TEST(BandResidual, ARowThatIsNoNumberEndsTheSolve) {
    const Dense a = grid(6, 10, 0.2);
    const Sparse s = to_sparse(a);
    const std::vector<double> b = rhs(60);
    const std::vector<double> direct = direct_solve(a, b);
    const double values[] = {HUGE_VAL, -HUGE_VAL, std::nan("")};
    for (const common::simd::Path path : {common::simd::Path::wide, common::simd::Path::plain}) {
        const common::simd::ForcedPath forced(path);
        for (const int row : {5, 47, 50})
            for (const double v : values) {
                SCOPED_TRACE("row " + std::to_string(row) + ", " + std::to_string(v) +
                             (common::simd::wide() ? ", wide" : ", plain"));
                BandedFactors f;
                size_banded_factors(f, 60, 6);
                std::vector<double> x(60, 0.0);
                ASSERT_TRUE(solve_banded(f, 60, s.SA, s.IA, b, x, 1e-10));
                std::vector<double> poisoned = b;
                poisoned[static_cast<std::size_t>(row)] = v;
                std::fill(x.begin(), x.end(), 0.0);
                EXPECT_FALSE(solve_banded(f, 60, s.SA, s.IA, poisoned, x, 1e-10));
                std::fill(x.begin(), x.end(), 0.0);
                ASSERT_TRUE(solve_banded(f, 60, s.SA, s.IA, b, x, 1e-10));
                EXPECT_LT(largest_difference(x, direct), 1e-9);
            }
    }
}

// Solves s x = b from x = 0 with factors of a reach of 21 sized for n rows
// and returns the set that holds the factors of s (-1 when the solve fails).
int solved_set(BandedFactors& f, int n, const Sparse& s, const std::vector<double>& b,
               std::vector<double>& x) {
    size_banded_factors(f, n, 21);
    x.assign(static_cast<std::size_t>(n), 0.0);
    if (!solve_banded(f, n, s.SA, s.IA, b, x, 1e-8)) return -1;
    int set = 0;
    while (f.sets[static_cast<std::size_t>(set)].n != n) ++set;
    return set;
}

// The substitutions by blocks of eight rows on both kernel paths (fused
// multiply-adds on the wide one), for bands narrower and wider than a block
// and orders that are no multiple of eight: each solves the factored system
// to the precision of factors kept in single precision, and the solutions
// of the two paths' solves agree within the solve's tolerance.
TEST(BandSubstitution, BothKernelPathsSolveTheFactoredSystem) {
    struct Case {
        int nx, ny;
        double skew;
    };
    const Case cases[] = {{6, 10, 1.0}, {21, 7, 2.0}, {3, 5, 0.5},
                          {9, 4, 1.0},  {1, 12, 3.0}, {17, 3, 1.0}};
    for (const Case& c : cases) {
        const int n = c.nx * c.ny;
        const Dense a = grid(c.nx, c.ny, 0.1, c.skew);
        const Sparse s = to_sparse(a);
        const std::vector<double> b = rhs(n);
        const std::vector<double> direct = direct_solve(a, b);
        double largest = 0.0;
        for (double v : direct) largest = std::max(largest, std::abs(v));
        std::vector<double> solved[2];
        for (const common::simd::Path path : {common::simd::Path::wide, common::simd::Path::plain}) {
            const common::simd::ForcedPath forced(path);
            const bool wide = common::simd::wide();
            SCOPED_TRACE(std::to_string(c.nx) + " x " + std::to_string(c.ny) +
                         (wide ? ", wide" : ", plain"));
            BandedFactors f;
            std::vector<double> x;
            const int set = solved_set(f, n, s, b, x);
            ASSERT_GE(set, 0);
            std::vector<double> once = b;
            apply_band_factors(f, set, once);
            EXPECT_LT(largest_difference(once, direct), 1e-6 * largest);
            EXPECT_LT(largest_difference(x, direct), 1e-7);
            solved[wide ? 0 : 1] = x;
        }
        if (common::simd::wide_capable()) {
            EXPECT_LT(largest_difference(solved[0], solved[1]), 2e-8) << c.nx << " x " << c.ny;
        }
    }
}

// The substitutions as the factors' layout describes them, one row at a
// time: per block of eight rows four partial sums, column c of the diagonal
// block into sum c mod 4, then coupling column t (from the first not
// skipped) into sum t mod 4, each product fused with its sum when `fused`;
// the block's value (s0 + s1) + (s2 + s3). The forward pass takes x times
// 2^-e in single precision, the backward pass returns its values times 2^e.
std::vector<double> substituted(const BandFactorSet& s, std::vector<double> x, bool fused) {
    const int n = s.n, blocks = (n + 7) / 8;
    double magnitude = 0.0;
    for (double v : x) magnitude = std::max(magnitude, std::abs(v));
    const int e = magnitude > 0.0 ? std::clamp(std::ilogb(magnitude), -1000, 1000) : 0;
    const int reach = std::max(s.lower, s.upper);
    // w(j) at place reach + j, zeros on either side.
    std::vector<float> w(static_cast<std::size_t>(8 * blocks + 2 * reach + 8), 0.0f);
    const auto at_w = [&](std::ptrdiff_t j) -> float& {
        return w[static_cast<std::size_t>(reach + j)];
    };
    for (int i = 0; i < n; ++i) at_w(i) = static_cast<float>(x[i] * std::ldexp(1.0, -e));
    const auto add = [fused](float sum, float a, float v) {
        return fused ? std::fma(a, v, sum) : sum + a * v;
    };
    for (const bool backward : {false, true}) {
        const int width = backward ? s.upper : s.lower;
        const std::size_t stored = static_cast<std::size_t>(64 + 8 * ((width + 3) / 4 * 4));
        const std::vector<float>& columns = backward ? s.backward : s.forward;
        const std::vector<int>& skipped = backward ? s.backward_skipped : s.forward_skipped;
        for (int b = 0; b < blocks; ++b) {
            const int k = backward ? blocks - 1 - b : b;
            const float* col = columns.data() + static_cast<std::size_t>(k) * stored;
            float value[8];
            for (int r = 0; r < 8; ++r) {
                float sum[4] = {0.0f, 0.0f, 0.0f, 0.0f};
                for (int c = 0; c < 8; ++c)
                    sum[c % 4] = add(sum[c % 4], col[8 * c + r], at_w(8 * k + c));
                for (int t = skipped[static_cast<std::size_t>(k)]; t < width; ++t) {
                    const std::ptrdiff_t j = backward ? 8 * k + 7 + width - t : 8 * k - width + t;
                    sum[t % 4] = add(sum[t % 4], col[64 + 8 * t + r], at_w(j));
                }
                value[r] = (sum[0] + sum[1]) + (sum[2] + sum[3]);
            }
            for (int r = 0; r < 8; ++r) at_w(8 * k + r) = value[r];
        }
    }
    for (int i = 0; i < n; ++i) x[i] = static_cast<double>(at_w(i)) * std::ldexp(1.0, e);
    return x;
}

bool bits_differ(const std::vector<double>& a, const std::vector<double>& b) {
    return a.size() != b.size() ||
           !std::equal(a.begin(), a.end(), b.begin(), [](double x, double y) {
               return std::bit_cast<std::uint64_t>(x) == std::bit_cast<std::uint64_t>(y);
           });
}

// Regression guard of the kernels' order of sums: on both paths the
// substitutions equal the row-by-row transcription above bit for bit (the
// values of the block before taken from registers, the others from memory),
// for bands narrower than a block, as wide as one, wider than the unrolled
// run, and orders that are no multiple of eight.
TEST(BandSubstitution, BlocksSumTheirColumnsInTheirOrder) {
    struct Case {
        int nx, ny;
        double skew;
    };
    const Case cases[] = {{6, 10, 1.0}, {8, 9, 2.0}, {21, 7, 2.0}, {3, 5, 0.5},
                          {1, 12, 3.0}, {17, 3, 1.0}, {38, 3, 1.5}, {13, 6, 0.7}};
    for (const Case& c : cases) {
        const int n = c.nx * c.ny;
        const Sparse s = to_sparse(grid(c.nx, c.ny, 0.1, c.skew));
        const std::vector<double> b = rhs(n);
        for (const common::simd::Path path : {common::simd::Path::wide, common::simd::Path::plain}) {
            if (path == common::simd::Path::wide && !common::simd::wide_capable()) continue;
            const common::simd::ForcedPath forced(path);
            SCOPED_TRACE(std::to_string(c.nx) + " x " + std::to_string(c.ny) +
                         (common::simd::wide() ? ", wide" : ", plain"));
            BandedFactors f;
            size_banded_factors(f, n, 40);
            std::vector<double> x(static_cast<std::size_t>(n), 0.0);
            ASSERT_TRUE(solve_banded(f, n, s.SA, s.IA, b, x, 1e-8));
            int set = 0;
            while (f.sets[static_cast<std::size_t>(set)].n != n) ++set;
            std::vector<double> once = b;
            apply_band_factors(f, set, once);
            const BandFactorSet& factors = f.sets[static_cast<std::size_t>(set)];
            // The wide path fuses its products where the compiler contracts
            // them (an optimized build); unoptimized, it rounds them apart.
            std::vector<double> expected = substituted(factors, b, common::simd::wide());
            if (common::simd::wide() && bits_differ(once, expected)) {
                const std::vector<double> apart = substituted(factors, b, false);
                if (!bits_differ(once, apart)) expected = apart;
            }
            for (int i = 0; i < n; ++i)
                ASSERT_EQ(std::bit_cast<std::uint64_t>(once[i]),
                          std::bit_cast<std::uint64_t>(expected[i]))
                    << "row " << i << ": " << once[i] << " against " << expected[i];
        }
    }
}

// The substitutions run in single precision on the values scaled by a power
// of two: a right-hand side far outside the single-precision range (or in
// its denormals) is solved to the same relative precision as one near 1,
// on both kernel paths.
TEST(BandSubstitution, RightHandSidesOfAnyMagnitude) {
    const int nx = 21, ny = 6, n = nx * ny;
    const Dense a = grid(nx, ny, 0.1, 2.0);
    const Sparse s = to_sparse(a);
    const std::vector<double> b = rhs(n);
    const std::vector<double> direct = direct_solve(a, b);
    double largest = 0.0;
    for (double v : direct) largest = std::max(largest, std::abs(v));
    for (const common::simd::Path path : {common::simd::Path::wide, common::simd::Path::plain}) {
        const common::simd::ForcedPath forced(path);
        BandedFactors f;
        std::vector<double> x;
        const int set = solved_set(f, n, s, b, x);
        ASSERT_GE(set, 0);
        for (const double scale : {1.0, 1e-300, 1e-42, 1e40, 1e300}) {
            SCOPED_TRACE(std::to_string(scale) + (common::simd::wide() ? ", wide" : ", plain"));
            std::vector<double> once = b;
            for (double& v : once) v *= scale;
            apply_band_factors(f, set, once);
            double worst = 0.0;
            for (int i = 0; i < n; ++i)
                worst = std::max(worst, std::abs(once[i] / scale - direct[i]));
            EXPECT_LT(worst, 1e-6 * largest);
        }
    }
}

// The rows' couplings stored falling (as to_sparse stores them), rising, or
// in either order row by row; one set of factors takes them in turn, and a
// pattern that loses a coupling and gets it back. Each solution lies within
// the tolerance of the direct one.
TEST_F(BandSolve, SystemsStoredInAnyOrderAndChangingPatterns) {
    // Row j's couplings in the opposite order.
    const auto reversed = [](Sparse s, int j) {
        std::reverse(s.SA.begin() + s.IA[j] - 1, s.SA.begin() + s.IA[j + 1] - 1);
        std::reverse(s.IA.begin() + s.IA[j] - 1, s.IA.begin() + s.IA[j + 1] - 1);
        return s;
    };
    const Dense a = grid(6, 10, 0.2);
    Dense lost = grid(6, 10, 0.2002);
    lost[7][8] = 0.0;
    Sparse rising = to_sparse(grid(6, 10, 0.2001));
    for (int j = 0; j < 60; ++j) rising = reversed(rising, j);
    struct Case {
        const char* what;
        Dense a;
        Sparse s;
    };
    const Case cases[] = {
        {"falling", a, to_sparse(a)},
        {"rising", grid(6, 10, 0.2001), rising},
        {"one row rising", a, reversed(to_sparse(a), 13)},
        {"a coupling lost", lost, to_sparse(lost)},
        {"and back", a, to_sparse(a)},
    };
    size_banded_factors(f, 60, 6);
    const std::vector<double> b = rhs(60);
    std::vector<double> x(60, 0.0);
    for (const Case& c : cases) {
        ASSERT_TRUE(solve_banded(f, 60, c.s.SA, c.s.IA, b, x, 1e-8)) << c.what;
        EXPECT_LT(largest_difference(x, direct_solve(c.a, b)), 1e-8) << c.what;
    }
}

// Systems of one pattern, each differing from the one before in a few
// couplings (none, the first stored, the last, one in the middle, those of
// a whole layer), the pattern named by a stamp, the rows changed told or
// not (or told with a row that is none of the system's); then a pattern that loses a coupling and gets it back, each under a
// stamp of its own. Each solution is that of its own system, bit for bit
// the one of a solver that takes every coupling and the pattern anew.
TEST_F(BandSolve, SystemsChangingInFewCouplings) {
    Dense a = grid(6, 10, 0.2);
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> couplings;  // scaled by 1.01
        long stamp;
        std::vector<int> rows = {-1};  // the rows told as changed; -1: none told
    };
    std::vector<std::pair<int, int>> layer;
    std::vector<int> layer_rows;
    for (int m = 24; m < 30; ++m) {
        layer.push_back({m, m - 6});
        layer_rows.push_back(m);
    }
    const Case cases[] = {
        {"the first system", {}, 5},
        {"the same again", {}, 5, {}},
        {"the first coupling stored", {{0, 6}}, 5},
        {"the last", {{59, 58}}, 5, {59}},
        {"one in the middle", {{30, 31}}, 5, {12, 30}},
        {"a layer's", layer, 5},
        {"a layer's, told", layer, 5, layer_rows},
        {"without the stamp", {{31, 30}}, 0},
        {"a coupling lost", {}, 6},
        {"and back", {}, 7},
        // A row told that is none of the system's: the list is not taken,
        // all couplings are compared (the first row's change is not told).
        {"a row told beyond the system", {{20, 21}, {40, 41}}, 7, {40, 60}},
        {"a row told before the first", {{21, 20}, {41, 40}}, 7, {41, -3, 12}},
    };
    size_banded_factors(f, 60, 6);
    const std::vector<double> b = rhs(60);
    std::vector<double> x(60, 0.0);
    const double lost = a[17][18];
    for (const Case& c : cases) {
        for (const auto& [i, j] : c.couplings) a[i][j] *= 1.01;
        if (c.stamp == 6) a[17][18] = 0.0;
        if (c.stamp == 7) a[17][18] = lost;
        const Sparse s = to_sparse(a);
        BandedFactors anew = f;
        anew.diagonals.n = 0;  // no pattern examined
        anew.pattern = 0;
        std::vector<double> x_anew = x;
        f.pattern = c.stamp;
        const bool told = c.rows.empty() || c.rows[0] >= 0;
        f.changed_count = told ? static_cast<int>(c.rows.size()) : -1;
        if (told) std::copy(c.rows.begin(), c.rows.end(), f.changed_rows.begin());
        ASSERT_TRUE(solve_banded(f, 60, s.SA, s.IA, b, x, 1e-8)) << c.what;
        ASSERT_TRUE(solve_banded(anew, 60, s.SA, s.IA, b, x_anew, 1e-8)) << c.what;
        EXPECT_EQ(x, x_anew) << c.what;
        EXPECT_LT(largest_difference(x, direct_solve(a, b)), 1e-8) << c.what;
    }
}

// Kept factors serve a system drifted a little from theirs, on which their
// steps shrink the correction more than a hundredfold; on one drifted
// further they would take more than two further steps of a poorer
// contraction, and are renewed. Each solution lies within the tolerance of
// the direct one.
TEST_F(BandSolve, FactorsThatContractPoorlyAreRenewed) {
    struct Case {
        double storage;      // of the second system; the first's is 0.2
        int factorizations;  // after both solves
    };
    for (const Case c : {Case{0.2004, 1}, Case{0.205, 2}}) {
        f = BandedFactors{};
        size_banded_factors(f, 60, 6);
        const std::vector<double> b = rhs(60);
        std::vector<double> x(60, 0.0);
        ASSERT_TRUE(solve(grid(6, 10, 0.2), b, x, 1e-8));
        std::vector<double> b2 = b;
        for (double& v : b2) v *= 1.5;
        const Dense drifted = grid(6, 10, c.storage);
        ASSERT_TRUE(solve(drifted, b2, x, 1e-8)) << c.storage;
        EXPECT_EQ(f.factorizations, c.factorizations) << c.storage;
        EXPECT_LT(largest_difference(x, direct_solve(drifted, b2)), 1e-8) << c.storage;
    }
}

}  // namespace
}  // namespace calvex
