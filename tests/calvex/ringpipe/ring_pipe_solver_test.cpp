// Tests of the ring-pipe solver: LINBCGU against Gaussian elimination on
// random non-symmetric diagonally dominant systems in all four error modes,
// its edge cases as one table, the products against dense products, the
// diagonal solve and the vector check.
#include "calvex/ringpipe/ring_pipe_solver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "calvex_test_support.h"
#include "tests/calvex/sparse_test_support.h"
#include "common/stop.h"

namespace calvex::ringpipe {
namespace {

using test::Dense;
using test::dense_product;
using test::direct_solve;
using test::Sparse;
using test::to_sparse;

// A random sparse non-symmetric matrix whose diagonal outweighs its row.
Dense random_system(int n, std::mt19937& gen) {
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    Dense a(n, std::vector<double>(n, 0.0));
    for (int i = 0; i < n; ++i) {
        double sum = 0.0;
        for (int j = 0; j < n; ++j) {
            if (j == i || u(gen) < 0.2) continue;
            a[i][j] = u(gen);
            sum += std::abs(a[i][j]);
        }
        a[i][i] = (u(gen) < 0 ? -1.0 : 1.0) * (sum + 0.5 + std::abs(u(gen)));
    }
    return a;
}

struct Solve {
    std::vector<double> x;
    int iter = 12345;
    double xmax = -1.0, err = -1.0;
};

Solve solve(const Sparse& s, const std::vector<double>& b, std::vector<double> x0, int itol,
            double tol) {
    const int n = static_cast<int>(b.size());
    std::vector<double> w(static_cast<std::size_t>(6 * n), 7.0);
    const auto v = [&](int k) { return std::span<double>(w).subspan(k * n, n); };
    Solve out;
    out.x = std::move(x0);
    LINBCGU(n, b, out.x, itol, s.SA, s.IA, out.iter, v(0), v(1), v(2), v(3), v(4), v(5), tol,
            out.xmax, out.err);
    return out;
}

int count_of(const std::string& text, const std::string& part) {
    int count = 0;
    for (std::size_t p = text.find(part); p != std::string::npos; p = text.find(part, p + 1)) {
        ++count;
    }
    return count;
}

TEST(RingPipeLINBCGU, MatchesDirectSolvesInEveryMode) {
    std::mt19937 gen(37);
    for (int trial = 0; trial < 12; ++trial) {
        const int n = 3 + trial;
        const Dense a = random_system(n, gen);
        std::vector<double> b(n);
        for (double& v : b) v = 10.0 * std::uniform_real_distribution<double>(-1, 1)(gen);
        const std::vector<double> want = direct_solve(a, b);
        for (int itol = 1; itol <= 4; ++itol) {
            const Solve s = solve(to_sparse(a), b, std::vector<double>(n, 0.3), itol, 1e-13);
            ASSERT_GT(s.iter, 0) << n << " " << itol;
            double xmax = 0.0;
            for (int i = 0; i < n; ++i) {
                EXPECT_NEAR(s.x[i], want[i], 1e-9) << n << " " << itol << " " << i;
                xmax = std::max(xmax, std::abs(s.x[i]));
            }
            EXPECT_DOUBLE_EQ(s.xmax, xmax);
            EXPECT_LE(s.err, 1e-13);
        }
    }
}

TEST(RingPipeLINBCGU, EdgeCases) {
    const Dense diag = {{2.0, 0.0, 0.0}, {0.0, -4.0, 0.0}, {0.0, 0.0, 0.5}};
    const Dense full = {{4.0, -1.0, 0.5}, {-2.0, 5.0, 1.0}, {0.3, -1.0, 3.0}};
    // p'A p vanishes for the first direction from x = 0: a breakdown.
    const Dense skew = {{1.0, 2.0}, {-2.0, -1.0}};
    const Dense huge = {{1e300, 0.0}, {0.0, 1e300}};
    struct Case {
        const char* name;
        Dense a;
        std::vector<double> b, x0, want;
        int itol = 1;
        double factor = 1.0, tol = 1e-12;
        int want_iter;
        bool err_untouched = false;
    };
    const Case cases[] = {
        {"zero right side", full, {1e-50, -1e-50, 0.0}, {1, 2, 3}, {0, 0, 0}, 1, 1, 1e-12, 12345,
         true},
        {"diagonal matrix", diag, {1.0, 2.0, 3.0}, {0, 0, 0}, {0.5, -0.5, 6.0}, 1, 1, 1e-12, 2},
        {"diagonal, first change within tol", diag, {1.0, 2.0, 3.0}, {0, 0, 0}, {0.5, -0.5, 6.0},
         1, 1, 10.0, 1},
        {"step factor 0", full, {1.0, 2.0, 3.0}, {1, 1, 1}, {1, 1, 1}, 1, 0.0, 1e-12, 1},
        {"no convergence", full, {1.0, 2.0, 3.0}, {0, 0, 0}, {}, 1, 1, -1.0, -999},
        {"breakdown", skew, {1.0, 1.0}, {0, 0}, {0, 0}, 1, 1, 1e-12, LINBCGU_BREAKDOWN},
        {"right-side norm zero", huge, {1e-45, 1e-45}, {1, 1}, {}, 2, 1, 1e-12, -99},
        {"ITOL above 4", full, {1.0, 2.0, 3.0}, {1, 1, 1}, {1, 1, 1}, 5, 1, 1e-12, 0},
        {"ITOL below 1", full, {1.0, 2.0, 3.0}, {1, 1, 1}, {1, 1, 1}, 0, 1, 1e-12, 0},
    };
    for (const Case& c : cases) {
        test::ConsoleScript console("");
        const Solve s = solve(to_sparse(c.a, c.factor), c.b, c.x0, c.itol, c.tol);
        EXPECT_EQ(s.iter, c.want_iter) << c.name;
        for (std::size_t i = 0; i < c.want.size(); ++i)
            EXPECT_NEAR(s.x[i], c.want[i], 1e-15) << c.name << " " << i;
        if (c.err_untouched) {
            EXPECT_EQ(s.err, -1.0) << c.name;
            EXPECT_EQ(s.xmax, -1.0) << c.name;
        }
        EXPECT_EQ(test::contains(console.output(), "illegal ITOL in LINBCGU"), c.want_iter == 0)
            << c.name;
    }
}

TEST(RingPipeLINBCGU, NonConvergenceRunsTwoThousandAndOneIterations) {
    // IA(1) wrong: one message before the iterations, one per product in each.
    const Dense a = {{4.0, -1.0, 0.5}, {-2.0, 5.0, 1.0}, {0.3, -1.0, 3.0}};
    const std::vector<double> b = {1.0, 2.0, 3.0};
    test::ConsoleScript console("");
    const Solve s = solve(to_sparse(a, 1.0, 2), b, {0, 0, 0}, 1, -1.0);
    EXPECT_EQ(s.iter, -999);
    EXPECT_EQ(count_of(console.output(), "Mismatch vector IA in DSPRSAX"), 1 + 2001);
    EXPECT_EQ(count_of(console.output(), "Mismatch vector IA in DSPRSTX"), 2001);
    const std::vector<double> want = direct_solve(a, b);  // the storage is still used as it is
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(s.x[i], want[i], 1e-12);
}

TEST(RingPipeSolverParts, ProductsAndDiagonalSolve) {
    std::mt19937 gen(11);
    const Dense a = random_system(9, gen);
    const Sparse s = to_sparse(a);
    std::vector<double> x(9), y(9);
    for (int i = 0; i < 9; ++i) x[i] = std::sin(1.0 + i);
    for (int transpose : {0, 1, -3}) {
        DSPRSMV(9, x, y, transpose, s.IA, s.SA);
        const std::vector<double> want = dense_product(a, x, transpose != 0);
        for (int i = 0; i < 9; ++i) EXPECT_NEAR(y[i], want[i], 1e-14) << transpose << " " << i;
    }
    DIAGSOL(9, x, y, s.SA);
    for (int i = 0; i < 9; ++i) EXPECT_DOUBLE_EQ(y[i], x[i] / a[i][i]);
}

// A pipe loop beside a wall column, in the signs the assembly gives (negative
// diagonal, positive couplings): water of capacity flow w runs down cells
// 0 .. n-1 and up n .. 2n-1, each upwind of the one before; every water cell
// conducts g to its wall cell (2n .. 3n-1), whose storage c ties it to its
// old temperature, and the wall cells conduct g to each other vertically.
Dense pipe_loop(int n, double w, double g, double c) {
    const int m = 3 * n;
    Dense a(m, std::vector<double>(m, 0.0));
    const auto wall = [&](int i) { return i < n ? 2 * n + i : 2 * n + (2 * n - 1 - i); };
    for (int i = 0; i < 2 * n; ++i) {
        a[i][i] = -(w + g);
        if (i > 0) a[i][i - 1] = w;
        a[i][wall(i)] += g;
        a[wall(i)][i] += g;
    }
    for (int k = 0; k < n; ++k) {
        const int r = 2 * n + k;
        a[r][r] = -(2.0 * g + c);
        if (k > 0) a[r][r - 1] = g, a[r][r] -= g;
        if (k + 1 < n) a[r][r + 1] = g, a[r][r] -= g;
    }
    return a;
}

// The stabilised solve, from X = 0 and on the six work vectors, against
// Gaussian elimination: random non-symmetric systems and pipe loops whose
// advection outweighs the conduction by up to 1e5 (the bound is on the
// residual over the diagonal, so the error stays within a few times it).
TEST(RingPipeSolver, StabilisedSolveMatchesGaussianElimination) {
    std::mt19937 gen(11);
    std::vector<Dense> systems;
    for (int n : {1, 7, 60, 250}) systems.push_back(random_system(n, gen));
    for (double w : {1.0, 1e3, 1e5}) systems.push_back(pipe_loop(40, w, 1.0, 1e-2));
    for (const Dense& a : systems) {
        const int n = static_cast<int>(a.size());
        std::vector<double> b(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) b[static_cast<std::size_t>(i)] = std::sin(1.0 + i) * a[i][i];
        const std::vector<double> want = direct_solve(a, b);
        const Sparse s = to_sparse(a);
        std::vector<double> w(static_cast<std::size_t>(6 * n), 7.0), x(static_cast<std::size_t>(n), 3.0);
        const auto v = [&](int k) { return std::span<double>(w).subspan(k * n, n); };
        const int iter = solve_stabilised(n, b, x, s.SA, s.IA, v(0), v(1), v(2), v(3), v(4), v(5), 1e-10);
        ASSERT_GE(iter, 0) << n;
        double worst = 0.0;
        for (int i = 0; i < n; ++i) worst = std::max(worst, std::abs(x[i] - want[i]));
        EXPECT_LT(worst, 1e-7) << "n = " << n << ", iterations " << iter;
    }
}

class RingPipeNANTEST : public test::JobFolderTest {};

TEST_F(RingPipeNANTEST, NamesThePositionAndStops) {
    common::UnitTable units;
    ASSERT_EQ(units.open(9991, "ring.err", common::OpenStatus::replace), 0);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<double> clean = {1.0, -2.0, 3.0, 1e300};
    test::ConsoleScript console("\n");
    NANTEST(units, 4, clean);  // returns
    const std::vector<double> bad = {1.0, 2.0, nan, nan};
    const auto stop = test::run_to_stop([&] { NANTEST(units, 4, bad); });
    ASSERT_TRUE(stop);
    EXPECT_EQ(stop->status, common::EXIT_ERROR);
    EXPECT_EQ(console.unread_lines(), 0);
    units.close(9991);
    const std::string lines =
        " ERROR: NAN in Solver, nicht behebbarer Fehler, STOP !\n"
        " Variable i =      3 Prüfe Eingabedaten !\n";
    EXPECT_TRUE(test::contains(console.output(), lines));
    EXPECT_EQ(test::read_file("ring.err"), lines);
}

}  // namespace
}  // namespace calvex::ringpipe
