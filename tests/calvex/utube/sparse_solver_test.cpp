// Tests of the row-indexed sparse storage: the products against dense
// products, VNORM and VRELAX, and both solvers against direct solves by
// Gaussian elimination, with their zero right-hand side, iteration limit,
// index-array mismatch and illegal selector.
#include "calvex/utube/sparse_solver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "calvex_test_support.h"
#include "tests/calvex/sparse_test_support.h"
#include "common/stop.h"

namespace calvex {
namespace {

using test::ConsoleScript;

using test::Dense;
using test::dense_product;
using test::direct_solve;
using test::Sparse;
using test::to_sparse;

// A 1-D conduction row set: diagonal -(2 + 0.1), couplings 1 (n = 50).
Dense tridiagonal(int n) {
    Dense a(static_cast<std::size_t>(n), std::vector<double>(static_cast<std::size_t>(n), 0.0));
    for (int i = 0; i < n; ++i) {
        a[i][i] = -2.1;
        if (i > 0) a[i][i - 1] = 1.0;
        if (i + 1 < n) a[i][i + 1] = 1.0;
    }
    return a;
}

// A 3 x 4 grid, five-point, with upwind-like unequal couplings (not
// symmetric).
Dense grid_system() {
    const int nx = 3, ny = 4, n = nx * ny;
    Dense a(n, std::vector<double>(n, 0.0));
    for (int j = 0; j < ny; ++j) {
        for (int i = 0; i < nx; ++i) {
            const int c = j * nx + i;
            a[c][c] = 5.0 + 0.3 * c;
            if (i > 0) a[c][c - 1] = -1.6;
            if (i + 1 < nx) a[c][c + 1] = -0.4;
            if (j > 0) a[c][c - nx] = -1.2;
            if (j + 1 < ny) a[c][c + nx] = -0.7;
        }
    }
    return a;
}

std::vector<double> rhs(int n) {
    std::vector<double> b(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) b[i] = std::sin(1.0 + i) * 10.0 - 0.5 * i;
    return b;
}

struct Solve {
    std::vector<double> x;
    int iter = 12345;
    double xmax = -1.0, dxmax = -1.0;
};

Solve solve_bcgus(const Sparse& s, const std::vector<double>& b, std::vector<double> x0,
                  double tol) {
    const int n = static_cast<int>(b.size());
    std::vector<double> block(static_cast<std::size_t>(6 * n));
    Solve out;
    out.x = std::move(x0);
    LINBCGUS(n, b, out.x, 1, s.SA, s.IA, out.iter, solver_work(block, n), tol, out.xmax, out.dxmax);
    return out;
}

int count_lines(const std::string& text, const std::string& line) {
    int count = 0;
    for (std::size_t p = text.find(line); p != std::string::npos; p = text.find(line, p + 1)) {
        ++count;
    }
    return count;
}

TEST(SparseProducts, MatchDenseProducts) {
    const Dense a = grid_system();
    const Sparse s = to_sparse(a);
    const int n = static_cast<int>(a.size());
    const std::vector<double> x = rhs(n);
    std::vector<double> y(static_cast<std::size_t>(n));
    for (bool transpose : {false, true}) {
        if (transpose) {
            DSPRSTX(s.SA, s.IA, x, y, n);
        } else {
            DSPRSAX(s.SA, s.IA, x, y, n);
        }
        const std::vector<double> want = dense_product(a, x, transpose);
        for (int i = 0; i < n; ++i) EXPECT_NEAR(y[i], want[i], 1e-12) << transpose << " " << i;
    }
}

TEST(VNORM, MaximumAndEuclidean) {
    const std::vector<double> x = {3.0, -4.0, 0.0};
    struct Case {
        int n, itol;
        double want;
    };
    const Case cases[] = {{3, 4, 4.0}, {3, 5, 4.0}, {3, 1, 5.0}, {3, 3, 5.0},
                          {1, 4, 3.0}, {0, 1, 0.0}, {-1, 2, 0.0}};
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(VNORM(c.n, x, c.itol), c.want) << c.n << c.itol;
}

TEST(VRELAX, BlendsInPlace) {
    const std::vector<double> a = {2.0, 4.0, -6.0};
    std::vector<double> b = {0.0, 1.0, 2.0};
    VRELAX(a, b, 0.5, b, 3);
    EXPECT_EQ(b, (std::vector<double>{1.0, 2.5, -2.0}));
    std::vector<double> out = {9.0, 9.0, 9.0};
    VRELAX(a, b, 1.0, out, 2);  // a plain copy of the first two
    EXPECT_EQ(out, (std::vector<double>{2.0, 4.0, 9.0}));
    VRELAX(a, b, 0.25, out, 0);  // nothing
    EXPECT_EQ(out, (std::vector<double>{2.0, 4.0, 9.0}));
}

TEST(LINBCGUS, MatchesDirectSolves) {
    for (const Dense& a : {tridiagonal(50), grid_system()}) {
        const int n = static_cast<int>(a.size());
        const std::vector<double> b = rhs(n);
        const std::vector<double> want = direct_solve(a, b);
        const Solve s = solve_bcgus(to_sparse(a), b, std::vector<double>(n, 1.0), 1e-12);
        ASSERT_GT(s.iter, 0) << n;
        double xmax = 0.0;
        for (int i = 0; i < n; ++i) {
            EXPECT_NEAR(s.x[i], want[i], 1e-8) << n << " " << i;
            xmax = std::max(xmax, std::abs(s.x[i]));
        }
        EXPECT_NEAR(s.xmax, xmax, 1e-12);
    }
}

TEST(LINBCGUS, ZeroRightHandSideGivesZeroAtOnce) {
    const Dense a = grid_system();
    const int n = static_cast<int>(a.size());
    std::vector<double> b(static_cast<std::size_t>(n), 0.0);
    b[3] = 1e-50;  // still zero
    const Solve s = solve_bcgus(to_sparse(a), b, std::vector<double>(n, 7.0), 1e-12);
    EXPECT_EQ(s.x, std::vector<double>(n, 0.0));
    EXPECT_EQ(s.iter, 12345);  // results not set
    EXPECT_EQ(s.xmax, -1.0);
}

TEST(LINBCGUS, SolvedStartEndsAfterOneIteration) {
    const Dense a = tridiagonal(50);
    const std::vector<double> b = rhs(50);
    const std::vector<double> exact = direct_solve(a, b);
    const Solve s = solve_bcgus(to_sparse(a), b, exact, 1e-9);
    EXPECT_EQ(s.iter, 1);
    for (int i = 0; i < 50; ++i) EXPECT_NEAR(s.x[i], exact[i], 1e-9);
}

// Two cells that only exchange with each other (no storage): singular, and
// with heat put into both no solution exists.
Dense singular_pair() {
    return {{-1.0, 1.0}, {1.0, -1.0}};
}

// A rod of 3000 cells without storage between two fixed ends, in row-indexed
// storage with `gap` unused positions: so ill-conditioned that 2001
// iterations leave its residual far above round-off.
Sparse long_rod(int gap) {
    const int n = 3000;
    Sparse s;
    s.SA.assign(static_cast<std::size_t>(n + 1 + gap), -2.0);
    s.IA.assign(static_cast<std::size_t>(n + 1 + gap), 0);
    s.SA[n] = 1.0;
    for (int i = 0; i < n; ++i) {
        s.IA[i] = static_cast<int>(s.SA.size()) + 1;
        for (int j : {i + 1, i - 1}) {
            if (j < 0 || j >= n) continue;
            s.SA.push_back(1.0);
            s.IA.push_back(j + 1);
        }
    }
    s.IA[n] = static_cast<int>(s.SA.size()) + 1;
    return s;
}

// IA(1) = n + 3 (one unused position) keeps the products right but prints
// the messages: one A x for the start residual, then one A p and one A^T p~
// per iteration. A solve that does not come near its solution runs 2001
// iterations.
TEST(LINBCGUS, IndexMismatchMessagesAndIterationLimit) {
    const Dense a = grid_system();
    const int n = static_cast<int>(a.size());
    const std::vector<double> b = rhs(n);
    const std::vector<double> want = direct_solve(a, b);
    {
        ConsoleScript console("\n\n\n");
        const Solve r = solve_bcgus(to_sparse(a, 1.0, 1), b, std::vector<double>(n, 0.0), 1e-12);
        ASSERT_GT(r.iter, 0);
        for (int i = 0; i < n; ++i) EXPECT_NEAR(r.x[i], want[i], 1e-8);
        EXPECT_EQ(count_lines(console.output(), "Mismatch vector IA in DSPRSAX\n"), r.iter + 1);
        EXPECT_EQ(count_lines(console.output(), "Mismatch vector IA in DSPRSTX\n"), r.iter);
        EXPECT_EQ(console.unread_lines(), 0);
    }
    {
        ConsoleScript console("");
        const Solve r = solve_bcgus(long_rod(1), rhs(3000), std::vector<double>(3000, 0.0), 1e-300);
        EXPECT_EQ(r.iter, -999);
        EXPECT_EQ(count_lines(console.output(), "Mismatch vector IA in DSPRSAX\n"), 2002);
        EXPECT_EQ(count_lines(console.output(), "Mismatch vector IA in DSPRSTX\n"), 2001);
    }
}

// Beside the change test, the residual: a tolerance that no change can meet
// (below zero, or below the round-off of the solution) still ends the solve
// once the residual is at the round-off of b - A x, with the solution; a
// system without a solution and one holding a value that is not a number
// still fail (-999), the latter at once.
TEST(LINBCGUS, ResidualAtRoundOffEndsTheSolve) {
    for (const Dense& a : {tridiagonal(50), grid_system()}) {
        const int n = static_cast<int>(a.size());
        const std::vector<double> b = rhs(n);
        const std::vector<double> want = direct_solve(a, b);
        for (double tol : {-1.0, 1e-30}) {
            const Solve r = solve_bcgus(to_sparse(a), b, std::vector<double>(n, 0.0), tol);
            EXPECT_GT(r.iter, 0) << n << " " << tol;
            for (int i = 0; i < n; ++i) EXPECT_NEAR(r.x[i], want[i], 1e-10) << n << " " << i;
        }
        const Solve solved = solve_bcgus(to_sparse(a), b, want, 1e-30);
        EXPECT_EQ(solved.iter, 1) << "started from the solution";
    }
    EXPECT_EQ(solve_bcgus(to_sparse(singular_pair()), {1.0, 1.0}, {0.0, 0.0}, 1e-12).iter, -999)
        << "a breakdown does not pass for convergence";
    Dense poisoned = grid_system();
    poisoned[2][5] = std::nan("");
    const Solve r = solve_bcgus(to_sparse(poisoned), rhs(12), std::vector<double>(12, 0.0), 1e-12);
    EXPECT_EQ(r.iter, -999);
}

TEST(LINBCGUS, ZeroDiagonalIsABrokenInvariant) {
    Dense a = grid_system();
    a[4][4] = 0.0;
    const std::vector<double> b = rhs(12);
    try {
        solve_bcgus(to_sparse(a), b, std::vector<double>(12, 0.0), 1e-12);
        FAIL() << "no stop";
    } catch (const common::Stop& stop) {
        EXPECT_NE(stop.message.find("unknown 5"), std::string::npos) << stop.message;
    }
}

TEST(LINBCGU, EveryErrorEstimateSolves) {
    const Dense a = grid_system();
    const int n = static_cast<int>(a.size());
    const std::vector<double> b = rhs(n);
    const std::vector<double> want = direct_solve(a, b);
    const Sparse s = to_sparse(a);
    std::vector<double> block(static_cast<std::size_t>(6 * n));
    for (int itol = 1; itol <= 4; ++itol) {
        std::vector<double> x(static_cast<std::size_t>(n), 0.0);
        int iter = 0;
        double xmax = 0.0, err = 1.0;
        LINBCGU(n, b, x, itol, s.SA, s.IA, iter, solver_work(block, n), 1e-13, xmax, err);
        EXPECT_GT(iter, 0) << itol;
        EXPECT_LE(err, 1e-13) << itol;
        for (int i = 0; i < n; ++i) EXPECT_NEAR(x[i], want[i], 1e-8) << itol << " " << i;
    }
}

TEST(LINBCGU, IllegalSelectorPausesAndSolvesNothing) {
    const Dense a = grid_system();
    const Sparse s = to_sparse(a);
    std::vector<double> block(6 * 12);
    std::vector<double> x(12, 3.0);
    int iter = 7;
    double xmax = 0.0, err = 0.0;
    ConsoleScript console("\n");
    LINBCGU(12, rhs(12), x, 5, s.SA, s.IA, iter, solver_work(block, 12), 1e-10, xmax, err);
    EXPECT_EQ(console.output(), "illegal ITOL in LINBCGU\n");
    EXPECT_EQ(console.unread_lines(), 0);
    EXPECT_EQ(iter, 0);
    EXPECT_EQ(x, std::vector<double>(12, 3.0));
}

}  // namespace
}  // namespace calvex
