// The sparse products against dense products, the norms, and the solver
// against exact solutions and a dense preconditioned conjugate-gradient
// iteration (the biconjugate-gradient iteration with r~ = r is the same
// method on a symmetric matrix).
#include "brisol/flowsolution/sparse_solver.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "flowsolution_fixture.h"

namespace brisol::testing {
namespace {

using Dense = std::vector<std::vector<double>>;

// Row-indexed storage of a dense matrix; `reverse` stores each row's
// off-diagonal entries in falling column order.
struct Sparse {
    std::vector<double> SA;
    std::vector<int> IA;
    int n = 0;
    int L = 0;
};

Sparse to_sparse(const Dense& A, bool reverse = false) {
    Sparse s;
    s.n = int(A.size());
    s.SA.assign(std::size_t(s.n + 1), 0.0);
    s.IA.assign(std::size_t(s.n + 1), 0);
    for (int i = 0; i < s.n; ++i) s.SA[std::size_t(i)] = A[std::size_t(i)][std::size_t(i)];
    for (int i = 0; i < s.n; ++i) {
        s.IA[std::size_t(i)] = int(s.SA.size()) + 1;
        std::vector<int> cols;
        for (int j = 0; j < s.n; ++j)
            if (j != i && A[std::size_t(i)][std::size_t(j)] != 0.0) cols.push_back(j);
        if (reverse) std::reverse(cols.begin(), cols.end());
        for (int j : cols) {
            s.SA.push_back(A[std::size_t(i)][std::size_t(j)]);
            s.IA.push_back(j + 1);
        }
    }
    s.IA[std::size_t(s.n)] = int(s.SA.size()) + 1;
    // SA/IA must hold one slot at position n + 1 even when there is no entry.
    if (s.SA.size() < std::size_t(s.n + 1)) s.SA.resize(std::size_t(s.n + 1));
    s.L = s.IA[std::size_t(s.n)] - 1;
    return s;
}

std::vector<double> dense_product(const Dense& A, const std::vector<double>& x, bool transposed) {
    std::vector<double> b(x.size(), 0.0);
    for (std::size_t i = 0; i < x.size(); ++i)
        for (std::size_t j = 0; j < x.size(); ++j) b[i] += (transposed ? A[j][i] : A[i][j]) * x[j];
    return b;
}

Dense tridiagonal(int n) {
    Dense A(std::size_t(n), std::vector<double>(std::size_t(n), 0.0));
    for (int i = 0; i < n; ++i) {
        A[std::size_t(i)][std::size_t(i)] = 2.0;
        if (i > 0) A[std::size_t(i)][std::size_t(i - 1)] = -1.0;
        if (i + 1 < n) A[std::size_t(i)][std::size_t(i + 1)] = -1.0;
    }
    return A;
}

// Iterates x_1, x_2, ... of Jacobi-preconditioned conjugate gradients from x0.
std::vector<std::vector<double>> pcg_iterates(const Dense& A, const std::vector<double>& b,
                                              std::vector<double> x, int count) {
    const std::size_t n = b.size();
    std::vector<double> r = b, z(n), p(n);
    const std::vector<double> Ax = dense_product(A, x, false);
    for (std::size_t i = 0; i < n; ++i) r[i] -= Ax[i];
    auto precond = [&] {
        for (std::size_t i = 0; i < n; ++i) z[i] = r[i] / A[i][i];
    };
    precond();
    p = z;
    double rz = 0.0;
    for (std::size_t i = 0; i < n; ++i) rz += r[i] * z[i];
    std::vector<std::vector<double>> out;
    for (int k = 0; k < count; ++k) {
        const std::vector<double> Ap = dense_product(A, p, false);
        double pAp = 0.0;
        for (std::size_t i = 0; i < n; ++i) pAp += p[i] * Ap[i];
        const double alpha = pAp != 0.0 ? rz / pAp : 0.0;
        for (std::size_t i = 0; i < n; ++i) {
            x[i] += alpha * p[i];
            r[i] -= alpha * Ap[i];
        }
        out.push_back(x);
        precond();
        double rz_new = 0.0;
        for (std::size_t i = 0; i < n; ++i) rz_new += r[i] * z[i];
        const double beta = rz != 0.0 ? rz_new / rz : 0.0;
        rz = rz_new;
        for (std::size_t i = 0; i < n; ++i) p[i] = z[i] + beta * p[i];
    }
    return out;
}

double largest_change(const std::vector<double>& a, const std::vector<double>& b) {
    double d = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i) d = std::max(d, std::abs(a[i] - b[i]));
    return d;
}

double largest(const std::vector<double>& a) {
    double d = 0.0;
    for (double v : a) d = std::max(d, std::abs(v));
    return d;
}

class SolverTest : public FlowSolutionTest {
  protected:
    struct Result {
        int code = 0;
        double xMax = 0.0;
        double dxMax = 0.0;
        std::vector<double> x;
    };

    Result solve(const Sparse& s, const std::vector<double>& b, std::vector<double> x,
                 double tolAbs, double xLimit, int itmax, std::vector<double> offset = {},
                 int useOffset = -1) {
        const auto n = std::size_t(s.n);
        work.assign(6, std::vector<double>(n, -7.0));  // contents on entry do not matter
        if (offset.empty()) offset.assign(n, 0.0);
        SolverWork w{work[0], work[1], work[2], work[3], work[4], work[5]};
        Result r;
        LBCGSOLVE(*st, s.n, b, x, s.SA, s.IA, r.code, w, tolAbs, r.xMax, r.dxMax, xLimit, s.L,
                  int(s.SA.size()), itmax, 0, offset, useOffset);
        r.x = x;
        return r;
    }

    std::vector<std::vector<double>> work;
};

TEST_F(SolverTest, ProductsMatchDenseProductsWithUnorderedRows) {
    const Dense A = {
        {4.0, 1.0, 0.0, -2.0}, {0.5, 3.0, 7.0, 0.0}, {0.0, -1.0, 5.0, 2.5}, {3.0, 0.0, -4.0, 6.0}};
    const Sparse s = to_sparse(A, true);
    const std::vector<double> x = {1.0, -2.0, 0.5, 3.0};
    for (int transposed : {0, 1}) {
        std::vector<double> b(4, 99.0), c(4, 99.0);
        if (transposed)
            DSPRSTX(s.SA, s.IA, x, b, 4, int(s.SA.size()));
        else
            DSPRSAX(s.SA, s.IA, x, b, 4, int(s.SA.size()));
        BCGMATVEC(4, x, c, transposed, s.IA, s.SA, int(s.SA.size()));
        const std::vector<double> expected = dense_product(A, x, transposed != 0);
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_DOUBLE_EQ(b[i], expected[i]) << transposed << " row " << i;
            EXPECT_DOUBLE_EQ(c[i], expected[i]) << transposed << " row " << i;
        }
    }
}

TEST_F(SolverTest, AWrongFirstStartPointerStopsEveryProduct) {
    Sparse s = to_sparse(tridiagonal(3));
    s.IA[0] = 3;  // should be n + 2 = 5
    const std::vector<double> x = {1.0, 1.0, 1.0};
    std::vector<double> b(3);
    for (const char* routine : {"DSPRSAX", "DSPRSTX", "LBCGSOLVE"}) {
        set_input("\n");
        const std::string text = expect_stop([&] {
            if (std::string(routine) == "DSPRSAX")
                DSPRSAX(s.SA, s.IA, x, b, 3, int(s.SA.size()));
            else if (std::string(routine) == "DSPRSTX")
                DSPRSTX(s.SA, s.IA, x, b, 3, int(s.SA.size()));
            else
                solve(s, x, x, 1e-8, 0.0, 10);
        });
        const std::string expected = std::string(" Mismatch vector IA in ") +
                                     (std::string(routine) == "DSPRSTX" ? "DSPRSTX" : "DSPRSAX") +
                                     "\n";
        EXPECT_EQ(text, expected) << routine;
    }
}

TEST_F(SolverTest, PreconditionerAndNorms) {
    const std::vector<double> SA = {2.0, -4.0, 0.5};
    const std::vector<double> b = {1.0, 2.0, -3.0};
    std::vector<double> x(3);
    BCGPRECOND(3, b, x, SA);
    EXPECT_EQ(x, (std::vector<double>{0.5, -0.5, -6.0}));
    const std::vector<double> v = {3.0, -4.0, 0.0};
    struct Case {
        int n, itol;
        double expected;
    };
    for (const Case& c : {Case{3, 1, 5.0}, Case{3, 3, 5.0}, Case{3, -3, 5.0}, Case{3, 4, 4.0},
                          Case{3, -4, 4.0}, Case{1, 4, 3.0}, Case{0, 1, 0.0}, Case{-2, 4, 0.0}})
        EXPECT_DOUBLE_EQ(VNORM(c.n, v, c.itol), c.expected) << c.n << " " << c.itol;
}

TEST_F(SolverTest, SolverCases) {
    const int n = 8;
    const Dense A = tridiagonal(n);
    const Sparse s = to_sparse(A);
    std::vector<double> exact(n);
    for (int i = 0; i < n; ++i) exact[std::size_t(i)] = 1.0 + i * i;
    const std::vector<double> b = dense_product(A, exact, false);
    const std::vector<double> zero(std::size_t(n), 0.0);
    const auto iterates = pcg_iterates(A, b, zero, n + 2);

    // Tridiagonal system against its exact solution.
    Result r = solve(s, b, zero, 1.0E-9, 0.0, 2000);
    EXPECT_GE(r.code, 1);
    EXPECT_LE(r.code, n + 1);
    for (int i = 0; i < n; ++i) EXPECT_NEAR(r.x[std::size_t(i)], exact[std::size_t(i)], 1e-9);

    // A start vector that solves the system: one iteration without change.
    r = solve(s, b, exact, 1.0E-9, 0.0, 2000);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.dxMax, 0.0);
    EXPECT_EQ(r.x, exact);

    // Small itmax: itmax + 1 iterations, then -itmax.
    r = solve(s, b, zero, 1.0E-12, 0.0, 2);
    EXPECT_EQ(r.code, -2);
    for (int i = 0; i < n; ++i) EXPECT_NEAR(r.x[std::size_t(i)], iterates[2][std::size_t(i)], 1e-9);

    // Changes of the reference iterates: dx[k] is the change of iteration k + 1.
    std::vector<double> dx;
    dx.push_back(largest_change(iterates[0], zero));
    for (std::size_t k = 1; k < iterates.size(); ++k)
        dx.push_back(largest_change(iterates[k], iterates[k - 1]));

    // The relative criterion alone (tolAbs 0): the first iteration whose
    // change is below a hundredth of the largest magnitude.
    int k_rel = 0;
    for (std::size_t k = 0; k < iterates.size() && k_rel == 0; ++k)
        if (dx[k] < largest(iterates[k]) / 100.0) k_rel = int(k) + 1;
    ASSERT_GT(k_rel, 1);
    r = solve(s, b, zero, 0.0, 1.0E30, 2000);
    EXPECT_EQ(r.code, k_rel);
    EXPECT_NEAR(r.dxMax, dx[std::size_t(k_rel - 1)], 1e-9);
    EXPECT_NEAR(r.xMax, largest(iterates[std::size_t(k_rel - 1)]), 1e-9);
    // With the bound below the magnitudes it never applies.
    r = solve(s, b, zero, 0.0, 1.0, 3);
    EXPECT_EQ(r.code, -3);

    // The last permitted iteration (itmax + 1 = 4) at or below tolAbs gives
    // itmax + 1; above it -itmax, even when the relative criterion holds.
    const double dx4 = dx[3];
    ASSERT_GT(dx[2], 1.01 * dx4);
    r = solve(s, b, zero, dx4 * 1.000001, 0.0, 3);
    EXPECT_EQ(r.code, 4);
    r = solve(s, b, zero, dx4 * 0.999999, 0.0, 3);
    EXPECT_EQ(r.code, -3);
    // A last iteration that meets only the relative criterion still fails.
    r = solve(s, b, zero, 0.0, 1.0E30, k_rel - 1);
    EXPECT_EQ(r.code, -(k_rel - 1));
}

TEST_F(SolverTest, DiagonalSystemIsSolvedWithoutIterating) {
    Dense A = {{2.0, 0.0, 0.0}, {0.0, -4.0, 0.0}, {0.0, 0.0, 0.5}};
    const Sparse s = to_sparse(A);
    ASSERT_EQ(s.L, s.n + 1);
    const Result r =
        solve(s, {1.0, 2.0, -3.0}, {9.0, 9.0, 9.0}, 1e-8, 0.0, 2000, {1.0, 10.0, 2.0}, 1);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.x, (std::vector<double>{0.5, -0.5, -6.0}));
    EXPECT_EQ(r.dxMax, 0.0);
    EXPECT_EQ(r.xMax, 9.5);  // |-0.5 + 10|
    EXPECT_EQ(
        solve(s, {1.0, 2.0, -3.0}, {9.0, 9.0, 9.0}, 1e-8, 0.0, 2000, {1.0, 10.0, 2.0}, 0).xMax,
        6.0);  // offset taken as 0
}

TEST_F(SolverTest, NanInTheRightHandSideStopsTheSolve) {
    open_listing();
    const Sparse s = to_sparse(tridiagonal(5));
    std::vector<double> b = {1.0, 1.0, std::numeric_limits<double>::quiet_NaN(), 1.0, 1.0};
    const Result r = solve(s, b, std::vector<double>(5, 0.0), 1e-8, 0.0, 2000);
    EXPECT_EQ(r.code, -88888);
    EXPECT_EQ(count_of(console(), "ERROR: NAN in kc-array ="), 1) << console();
    EXPECT_NE(console().find("vector_x            , type =    8, number=     3"), std::string::npos)
        << console();
    EXPECT_EQ(count_of(listing_text(), "ERROR: NAN in kc-array ="), 1);
}

class LinbcguTest : public SolverTest {
  protected:
    int run(const Sparse& s, const std::vector<double>& b, std::vector<double>& x, int itol,
            int& dryflag, double tol = 1e-10) {
        const auto n = std::size_t(s.n);
        work.assign(6, std::vector<double>(n, 0.0));
        SolverWork w{work[0], work[1], work[2], work[3], work[4], work[5]};
        const std::vector<double> offset(n, 0.0);
        int code = 0;
        double xMax = 0.0, dxMax = 0.0, err = 0.0;
        LINBCGU(*st, s.n, b, x, s.SA, s.IA, code, w, 1.0E-30, tol, xMax, dxMax, 0.0, s.L,
                int(s.SA.size()), 2000, 3, offset, -1, itol, dryflag, err);
        return code;
    }
};

TEST_F(LinbcguTest, ZeroDiagonalBesideARightHandSide) {
    open_listing();
    Dense A = tridiagonal(3);
    A[1][1] = 0.0;
    const Sparse s = to_sparse(A);
    const std::string error =
        "***** ERROR in SOLVER LINBCGU, kc-array =     3 active cell number=        2";
    const std::string repeat = " Repeat solving with changed dry cell suppression !";
    struct Case {
        int nphase, dryflag, code, dryflag_after;
        bool repeats, waits;
    };
    for (const Case& c : {Case{2, 0, -77777, -1, true, false}, Case{2, -1, -1, -1, false, true},
                          Case{0, 0, -1, 0, false, true}}) {
        st->STEUERCOM.NPhase = c.nphase;
        set_input("\n");
        std::vector<double> x(3, 0.0);
        int dryflag = c.dryflag;
        EXPECT_EQ(run(s, {1.0, 1.0, 1.0}, x, 1, dryflag), c.code);
        EXPECT_EQ(dryflag, c.dryflag_after);
        EXPECT_EQ(console().find(error), 0u) << console();
        EXPECT_EQ(console().find(repeat) != std::string::npos, c.repeats);
        EXPECT_EQ(input.peek() == EOF, c.waits);  // the pause took the typed line
    }
    EXPECT_EQ(count_of(listing_text(), "ERROR in SOLVER LINBCGU"), 3);
    EXPECT_EQ(count_of(listing_text(), repeat), 1);
}

TEST_F(LinbcguTest, AllZeroRightHandSideAndTheNormTests) {
    const Dense A = tridiagonal(6);
    const Sparse s = to_sparse(A);
    int dryflag = 0;
    std::vector<double> x(6, 5.0);
    EXPECT_EQ(run(s, std::vector<double>(6, 0.0), x, 1, dryflag), 1);
    EXPECT_EQ(x, std::vector<double>(6, 0.0));
    const std::vector<double> exact = {1.0, -2.0, 3.0, 0.5, 4.0, -1.0};
    const std::vector<double> b = dense_product(A, exact, false);
    for (int itol : {1, 2, 3, 4}) {
        x.assign(6, 0.0);
        const int code = run(s, b, x, itol, dryflag, 1.0E-12);
        EXPECT_GE(code, 1) << itol;
        EXPECT_LE(code, 7) << itol;
        for (std::size_t i = 0; i < 6; ++i) EXPECT_NEAR(x[i], exact[i], 1e-8) << itol;
    }
    std::vector<double> none;
    EXPECT_EQ(run(to_sparse(Dense{}), none, none, 1, dryflag), 0);  // n < 1
}

}  // namespace
}  // namespace brisol::testing
