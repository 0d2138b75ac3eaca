// The sparse products against dense products, the norms, and the solver
// against exact solutions and a dense preconditioned conjugate-gradient
// iteration (the biconjugate-gradient iteration with r~ = r is the same
// method on a symmetric matrix).
#include "brisol/flowsolution/sparse_solver.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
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

// Inverse of M by Gauss-Jordan elimination with partial pivoting.
Dense inverse(Dense M) {
    const std::size_t n = M.size();
    Dense I(n, std::vector<double>(n, 0.0));
    for (std::size_t i = 0; i < n; ++i) I[i][i] = 1.0;
    for (std::size_t c = 0; c < n; ++c) {
        std::size_t piv = c;
        for (std::size_t r = c + 1; r < n; ++r)
            if (std::abs(M[r][c]) > std::abs(M[piv][c])) piv = r;
        std::swap(M[c], M[piv]);
        std::swap(I[c], I[piv]);
        const double d = M[c][c];
        for (std::size_t k = 0; k < n; ++k) M[c][k] /= d, I[c][k] /= d;
        for (std::size_t r = 0; r < n; ++r) {
            if (r == c || M[r][c] == 0.0) continue;
            const double f = M[r][c];
            for (std::size_t k = 0; k < n; ++k) M[r][k] -= f * M[c][k], I[r][k] -= f * I[c][k];
        }
    }
    return I;
}

// The preconditioner of the solver, formed densely: pivots P_i = a_ii - sum
// over k < i of a_ik (a_ki + f_k) / P_k (f_k the other upper entries of row
// k), a pivot changing sign or below a hundredth of its diagonal replaced by
// the diagonal, and M = (P + L) P^-1 (P + U).
Dense preconditioner(const Dense& A) {
    const std::size_t n = A.size();
    std::vector<double> P(n);
    for (std::size_t i = 0; i < n; ++i) {
        double d = A[i][i];
        for (std::size_t k = 0; k < i; ++k) {
            if (A[i][k] == 0.0) continue;
            double fill = 0.0;
            for (std::size_t j = k + 1; j < n; ++j)
                if (j != i) fill += A[k][j];
            d -= A[i][k] * (A[k][i] + fill) / P[k];
        }
        if (!(d * A[i][i] > 0.0) || std::abs(d) < 0.01 * std::abs(A[i][i])) d = A[i][i];
        P[i] = d;
    }
    Dense lower(n, std::vector<double>(n, 0.0)), upper = lower, M = lower;
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < n; ++j) {
            if (j < i) lower[i][j] = A[i][j];
            if (j > i) upper[i][j] = A[i][j];
            if (j == i) lower[i][j] = upper[i][j] = P[i];
        }
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < n; ++j)
            for (std::size_t k = 0; k < n; ++k) M[i][j] += lower[i][k] * upper[k][j] / P[k];
    return M;
}

// One iterate of the reference iteration: the unknowns and the residual.
struct Iterate {
    std::vector<double> x, r;
};

// Iterates 1, 2, ... of the preconditioned biconjugate-gradient iteration
// (r~ = r; on a symmetric matrix the conjugate-gradient iteration) from x.
std::vector<Iterate> reference_iterates(const Dense& A, const std::vector<double>& b,
                                        std::vector<double> x, int count) {
    const std::size_t n = b.size();
    const Dense Minv = inverse(preconditioner(A));
    std::vector<double> r = b, p(n), pt(n);
    const std::vector<double> Ax = dense_product(A, x, false);
    for (std::size_t i = 0; i < n; ++i) r[i] -= Ax[i];
    std::vector<double> rt = r;
    std::vector<Iterate> out;
    double rho_prev = 0.0;
    for (int k = 0; k < count; ++k) {
        const std::vector<double> z = dense_product(Minv, r, false);
        const std::vector<double> zt = dense_product(Minv, rt, true);
        double rho = 0.0;
        for (std::size_t i = 0; i < n; ++i) rho += z[i] * rt[i];
        const double beta = k == 0 ? 0.0 : rho / rho_prev;
        for (std::size_t i = 0; i < n; ++i) {
            p[i] = z[i] + beta * p[i];
            pt[i] = zt[i] + beta * pt[i];
        }
        rho_prev = rho;
        const std::vector<double> q = dense_product(A, p, false), qt = dense_product(A, pt, true);
        double sigma = 0.0;
        for (std::size_t i = 0; i < n; ++i) sigma += q[i] * pt[i];
        const double alpha = sigma != 0.0 ? rho / sigma : 0.0;
        for (std::size_t i = 0; i < n; ++i) {
            x[i] += alpha * p[i];
            r[i] -= alpha * q[i];
            rt[i] -= alpha * qt[i];
        }
        out.push_back({x, r});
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
        // Contents on entry do not matter, not even NaN.
        const double junk = std::numeric_limits<double>::quiet_NaN();
        const bool keep = keep_factors && work.size() == 7 && work[6].size() >= n;
        if (keep)
            for (std::size_t v = 0; v < 6; ++v) work[v].assign(n, junk);
        else
            work.assign(7, std::vector<double>(n, junk));
        if (offset.empty()) offset.assign(n, 0.0);
        SolverWork w{work[0], work[1], work[2], work[3], work[4], work[5], work[6]};
        if (compact && keep) {
            next.assign(next.size(), junk);  // free between solves
            w.next = next, w.further = further, w.further_column = further_column;
        } else if (compact) {
            next.assign(n, junk);
            further.assign(4 * n, junk);
            further_column.assign(4 * n + 2, -7);
            w.next = next, w.further = further, w.further_column = further_column;
        }
        w.saturation = saturation;
        Result r;
        LBCGSOLVE(*st, s.n, b, x, s.SA, s.IA, r.code, w, tolAbs, r.xMax, r.dxMax, xLimit, s.L,
                  int(s.SA.size()), itmax, 0, offset, useOffset);
        r.x = x;
        return r;
    }

    std::vector<std::vector<double>> work;
    bool compact = false;  // hand the solver the banded arrays of a symmetric system
    /// The banded arrays and pivots as the last solve left them (a system
    /// of at most as many rows), not fresh ones.
    bool keep_factors = false;
    std::vector<unsigned char> saturation;  // the marks of SolverWork::saturation
    std::vector<double> next, further;
    std::vector<int> further_column;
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

// The rows of a flow system on an nx x ny (x nz) grid: face conductances c
// between neighbours, storage s on the diagonal, negative diagonal as in
// the flow rows (sum of inflows minus storage change).
Dense flow_rows(int nx, int ny, double c, double s, int nz = 1) {
    const int n = nx * ny * nz, layer = nx * ny;
    Dense A(std::size_t(n), std::vector<double>(std::size_t(n), 0.0));
    for (int i = 0; i < n; ++i) {
        const int x = i % nx, y = i % layer / nx, z = i / layer;
        double& d = A[std::size_t(i)][std::size_t(i)];
        d = -s;
        for (const int j : {x > 0 ? i - 1 : -1, x + 1 < nx ? i + 1 : -1, y > 0 ? i - nx : -1,
                            y + 1 < ny ? i + nx : -1, z > 0 ? i - layer : -1,
                            z + 1 < nz ? i + layer : -1}) {
            if (j < 0) continue;
            A[std::size_t(i)][std::size_t(j)] = c;
            d -= c;
        }
    }
    return A;
}

// The code the solver returns for the reference iterates: the first
// iteration whose change passes the change test and whose rows all have a
// residual below the larger of 1e-5 of the start residual's largest value
// and a tenth of tolAbs times the diagonal; after itmax + 1 iterations
// itmax + 1 or -itmax.
int expected_code(const Dense& A, const std::vector<double>& b, const std::vector<double>& x0,
                  const std::vector<Iterate>& it, double tolAbs, double xLimit, int itmax) {
    const std::vector<double> Ax = dense_product(A, x0, false);
    double r0 = 0.0, dmax = 0.0;
    for (std::size_t i = 0; i < b.size(); ++i) {
        r0 = std::max(r0, std::abs(b[i] - Ax[i]));
        dmax = std::max(dmax, std::abs(A[i][i]));
    }
    const double limit =
        std::max(SOLVER_RESIDUAL_REDUCTION * r0, 1.0E-13 * dmax * std::max(largest(x0), 1.0));
    // A symmetric system also closes the sum of its residuals against half the
    // start residual's summed magnitudes, or down to the rows' rounding.
    bool symmetric = true;
    double through = 0.0, rounding = 0.0;
    for (std::size_t i = 0; i < b.size(); ++i) {
        through += 0.5 * std::abs(b[i] - Ax[i]);
        rounding += std::abs(A[i][i]) * std::max(std::abs(x0[i]), 1.0);
        for (std::size_t j = 0; j < b.size(); ++j) symmetric = symmetric && A[i][j] == A[j][i];
    }
    const double sum_limit = std::max(SOLVER_SUM_RESIDUAL * through, 1.0E-13 * rounding);
    std::vector<double> prev = x0;
    for (int k = 1; k <= itmax + 1; ++k) {
        const Iterate& c = it.at(std::size_t(k - 1));
        const double dx = largest_change(c.x, prev), xm = largest(c.x);
        prev = c.x;
        bool balanced = true;
        for (std::size_t i = 0; i < b.size(); ++i)
            if (std::abs(c.r[i]) > std::max(limit, SOLVER_ROW_RESIDUAL * tolAbs * std::abs(A[i][i])))
                balanced = false;
        const bool change = dx < tolAbs || (xm < xLimit && dx < xm / 100.0);
        double sum = 0.0;
        for (const double ri : c.r) sum += ri;
        const bool closed = !symmetric || std::abs(sum) <= sum_limit;
        if (k <= itmax && balanced && change && closed) return k;
        if (k == itmax + 1) return dx <= tolAbs && balanced ? itmax + 1 : -itmax;
    }
    return 0;
}

// The symmetric flow rows of a plane and of three layers with a cell left
// out, a symmetric system with more neighbours than seven-point rows (the
// diagonal neighbours of a plane) and a non-symmetric system (an upwinded
// advection term beside the conductances), stored with their rows in
// rising and in falling column order, with and without the banded arrays
// for a symmetric system: every code, iterate and result of the sparse
// solver is that of the dense reference iteration.
TEST_F(SolverTest, SolverFollowsTheReferenceIteration) {
    Dense advection = flow_rows(4, 3, 1.0, 0.05);
    for (std::size_t i = 1; i < advection.size(); ++i) {
        advection[i][i - 1] += 0.6;  // inflow from the previous cell
        advection[i - 1][i - 1] -= 0.6;
    }
    const Dense flow = flow_rows(5, 4, 2.0E-4, 1.0E-6);
    // Three layers of 4 x 3 without cell 5: the row numbers close up, so
    // that the neighbours of a row lie at varying distances.
    Dense layers = flow_rows(4, 3, 2.0E-4, 1.0E-6, 3);
    for (auto& row : layers) row.erase(row.begin() + 5);
    layers.erase(layers.begin() + 5);
    Dense diagonal = flow_rows(4, 4, 1.0, 0.1);
    for (int i = 0; i < 16; ++i)
        for (const int j : {i % 4 < 3 && i < 12 ? i + 5 : -1, i % 4 > 0 && i < 12 ? i + 3 : -1}) {
            if (j < 0) continue;
            diagonal[std::size_t(i)][std::size_t(j)] = diagonal[std::size_t(j)][std::size_t(i)] = 0.5;
            diagonal[std::size_t(i)][std::size_t(i)] -= 0.5;
            diagonal[std::size_t(j)][std::size_t(j)] -= 0.5;
        }
    const std::vector<std::pair<const Dense*, const char*>> systems = {
        {&flow, "flow"}, {&layers, "layers"}, {&diagonal, "diagonal"}, {&advection, "advection"}};
    for (const auto& [A, name] : systems) {
        const std::size_t n = A->size();
        std::vector<double> exact(n);
        for (std::size_t i = 0; i < n; ++i) exact[i] = 100.0 + double(i * i % 7) - 3.0 * double(i);
        const std::vector<double> b = dense_product(*A, exact, false);
        const std::vector<double> zero(n, 0.0);
        const std::vector<Iterate> it = reference_iterates(*A, b, zero, int(n) + 3);
        for (int variant = 0; variant < 4; ++variant) {
            const bool reverse = variant % 2 == 1;
            compact = variant >= 2;
            SCOPED_TRACE(std::string(name) + (reverse ? ", falling columns" : "") +
                         (compact ? ", banded arrays" : ""));
            const Sparse s = to_sparse(*A, reverse);
            // Solved to the exact values (near the tolerance rounding may
            // shift the last iteration by one).
            Result r = solve(s, b, zero, 1.0E-10, 0.0, 2000);
            EXPECT_NEAR(r.code, expected_code(*A, b, zero, it, 1.0E-10, 0.0, 2000), 1);
            EXPECT_GE(r.code, 1);
            for (std::size_t i = 0; i < n; ++i) EXPECT_NEAR(r.x[i], exact[i], 1.0E-7) << i;
            // A start vector that solves the system: one iteration without change.
            r = solve(s, b, exact, 1.0E-9, 0.0, 2000);
            EXPECT_EQ(r.code, 1);
            EXPECT_NEAR(r.dxMax, 0.0, 1.0E-9);
            // Small itmax: itmax + 1 iterations, the reference's third iterate, -itmax.
            r = solve(s, b, zero, 1.0E-14, 0.0, 2);
            EXPECT_EQ(r.code, -2);
            for (std::size_t i = 0; i < n; ++i) EXPECT_NEAR(r.x[i], it[2].x[i], 1.0E-9) << i;
            EXPECT_NEAR(r.dxMax, largest_change(it[2].x, it[1].x), 1.0E-9);
            // The change tolerance between two iterates' changes, and the
            // relative criterion alone: the codes of the reference.
            for (int k = 1; k + 1 < 5; ++k) {
                const double dk = largest_change(it[std::size_t(k)].x, it[std::size_t(k - 1)].x);
                for (const double tol : {dk * 1.000001, dk * 0.999999})
                    for (const int itmax : {k, 2000}) {
                        r = solve(s, b, zero, tol, 0.0, itmax);
                        EXPECT_EQ(r.code, expected_code(*A, b, zero, it, tol, 0.0, itmax))
                            << k << " " << tol << " " << itmax;
                    }
            }
            r = solve(s, b, zero, 0.0, 1.0E30, 2000);
            EXPECT_EQ(r.code, expected_code(*A, b, zero, it, 0.0, 1.0E30, 2000));
            EXPECT_GT(r.code, 1);
        }
    }
}

// The end test asks for the residual besides the change: on the flow rows
// of a closed 20 x 20 grid of weak storage fed at one corner, an early
// iteration changes the unknowns by less than a tolerance (tol) whose tenth
// times the diagonals its residuals still exceed. The solve does not end
// there; it goes on until the residuals are down too. An iteration limit
// that makes that iteration the last reports the failure (-itmax). The row
// storage and the banded arrays alike.
TEST_F(SolverTest, ASmallChangeWithALargeResidualGoesOn) {
    const Dense A = flow_rows(20, 20, 1.0E-4, 1.0E-9);
    const std::size_t n = A.size();
    std::vector<double> b(n, 0.0);
    b[0] = -1.0E-3;
    const std::vector<double> zero(n, 0.0);
    const std::vector<Iterate> it = reference_iterates(A, b, zero, 40);
    // The first iteration whose change lies below a tenth of the tolerance
    // its residuals need: the tolerance between the two.
    int k0 = 0;
    double tol = 0.0;
    for (int k = 1; k <= 20 && k0 == 0; ++k) {
        double needed = 0.0;
        for (std::size_t i = 0; i < n; ++i)
            needed = std::max(needed, std::abs(it[std::size_t(k - 1)].r[i]) /
                                          (SOLVER_ROW_RESIDUAL * std::abs(A[i][i])));
        const double dx = largest_change(it[std::size_t(k - 1)].x,
                                         k > 1 ? it[std::size_t(k - 2)].x : zero);
        if (dx < needed / 10.0) k0 = k, tol = std::sqrt(dx * needed);
    }
    ASSERT_GT(k0, 0);
    const Sparse s = to_sparse(A);
    for (const bool banded : {false, true}) {
        SCOPED_TRACE(banded ? "banded arrays" : "row storage");
        compact = banded;
        const Result r = solve(s, b, zero, tol, 0.0, 2000);
        EXPECT_GT(r.code, k0);
        EXPECT_EQ(r.code, expected_code(A, b, zero, it, tol, 0.0, 2000));
        const std::vector<double> Ax = dense_product(A, r.x, false);
        for (std::size_t i = 0; i < n; ++i)
            EXPECT_LE(std::abs(b[i] - Ax[i]),
                      1.001 * SOLVER_ROW_RESIDUAL * tol * std::abs(A[i][i]))
                << i;
        const Result last = solve(s, b, zero, tol, 0.0, k0 - 1);
        EXPECT_EQ(last.code, -(k0 - 1));
        EXPECT_LE(last.dxMax, tol);
    }
}

// A nearly closed plane (storage 1e-9 beside conductances of 1e-4) drained at
// one corner, solved to a change tolerance whose row test passes while the
// level of the whole plane still drifts: the solver goes on until the sum of
// the true residuals b - A x, the imbalance of the plane, lies within
// SOLVER_SUM_RESIDUAL of the throughput (half the summed start residual).
// The row storage and the banded arrays alike.
TEST_F(SolverTest, SummedResidualClosesAgainstTheThroughput) {
    const Dense A = flow_rows(20, 20, 1.0E-4, 1.0E-9);
    const std::size_t n = A.size();
    std::vector<double> b(n, 0.0);
    b[0] = -1.0E-3;
    b[n - 1] = 4.0E-4;
    const std::vector<double> zero(n, 0.0);
    for (int variant = 0; variant < 6; ++variant) {
        const double tol = variant % 3 == 0 ? 1.0E-2 : variant % 3 == 1 ? 1.0 : 100.0;
        compact = variant >= 3;
        SCOPED_TRACE(std::to_string(tol) + (compact ? ", banded arrays" : ""));
        const Result r = solve(to_sparse(A), b, zero, tol, 0.0, 2000);
        ASSERT_GE(r.code, 1);
        ASSERT_LE(r.code, 2000);
        const std::vector<double> Ax = dense_product(A, r.x, false);
        double sum = 0.0, through = 0.0;
        for (std::size_t i = 0; i < n; ++i) sum += b[i] - Ax[i], through += 0.5 * std::abs(b[i]);
        EXPECT_LE(std::abs(sum), 1.01 * SOLVER_SUM_RESIDUAL * through);
    }
}

// On a tridiagonal matrix the incomplete factorisation is the full one:
// one iteration solves the system.
// A solve on the banded arrays that the last solve left (of the three layers
// with a cell left out) forms the rows that keep their shape in place and
// the others anew: after a change of any one entry (by one unit in the last
// place), of every entry, of the entries' order or of the rows, the code,
// the solution and the arrays are bit for bit those of a solve on fresh
// arrays (a system that is no longer symmetric takes the row storage).
// Regression guard of the kept factorisation against a fresh one.
TEST_F(SolverTest, KeptFactorisationGivesTheFreshOnesResults) {
    Dense layers = flow_rows(4, 3, 2.0E-4, 1.0E-6, 3);
    for (auto& row : layers) row.erase(row.begin() + 5);
    layers.erase(layers.begin() + 5);
    const std::size_t n = layers.size();
    const auto nudge = [](double& v) { v = std::nextafter(v, 0.0); };
    struct Case {
        const char* name;
        std::size_t i, j;  // the entry changed (and its partner), none where i == n
        bool reverse = false, drop = false, fewer = false, one_sided = false;
        double scale = 1.0;  // of every entry
    };
    const Case cases[] = {
        {"unchanged", n, n},
        {"first diagonal", 0, 0},
        {"middle diagonal", 17, 17},
        {"last diagonal", n - 1, n - 1},
        {"an entry to the next row", 12, 13},
        {"an entry to the next grid row", 12, 16},
        {"an entry to the next layer", 2, 13},
        {"an entry left out", 12, 16, false, true},
        {"falling columns", n, n, true},
        {"one row fewer", n, n, false, false, true},
        {"one entry of a pair (not symmetric)", 12, 16, false, false, false, true},
        {"one entry to the next row (not symmetric)", 12, 13, false, false, false, true},
        {"every entry", n, n, false, false, false, false, 1.5},
    };
    const auto bits = [](const std::vector<double>& v, std::size_t count) {
        std::vector<std::uint64_t> b(count);
        for (std::size_t k = 0; k < count; ++k) b[k] = std::bit_cast<std::uint64_t>(v[k]);
        return b;
    };
    compact = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Dense A = layers;
        if (c.i < n) {
            ASSERT_NE(A[c.i][c.j], 0.0);
            if (c.drop) {
                A[c.i][c.i] += A[c.i][c.j], A[c.j][c.j] += A[c.i][c.j];
                A[c.i][c.j] = A[c.j][c.i] = 0.0;
            } else {
                nudge(A[c.i][c.j]);
                if (!c.one_sided) A[c.j][c.i] = A[c.i][c.j];
            }
        }
        for (auto& row : A)
            for (double& v : row) v *= c.scale;
        if (c.fewer) {
            A.pop_back();
            for (auto& row : A) row.pop_back();
        }
        const std::size_t m = A.size();
        std::vector<double> exact(n);
        for (std::size_t i = 0; i < n; ++i) exact[i] = 100.0 + double(i * i % 7) - 3.0 * double(i);
        keep_factors = false;
        solve(to_sparse(layers), dense_product(layers, exact, false), std::vector<double>(n, 0.0),
              1.0E-10, 0.0, 2000);
        exact.resize(m);
        const std::vector<double> b = dense_product(A, exact, false);
        const std::vector<double> zero(m, 0.0);
        const Sparse s = to_sparse(A, c.reverse);
        keep_factors = true;
        const Result kept = solve(s, b, zero, 1.0E-10, 0.0, 2000);
        const std::vector<std::uint64_t> kept_pivots = bits(work[6], m),
                                         kept_further = bits(further, 4 * m);
        keep_factors = false;
        const Result fresh = solve(s, b, zero, 1.0E-10, 0.0, 2000);
        EXPECT_GE(fresh.code, 1);
        EXPECT_EQ(kept.code, fresh.code);
        EXPECT_EQ(bits(kept.x, m), bits(fresh.x, m));
        EXPECT_EQ(std::bit_cast<std::uint64_t>(kept.dxMax), std::bit_cast<std::uint64_t>(fresh.dxMax));
        EXPECT_EQ(kept_pivots, bits(work[6], m));
        // The slots and pivots (the iteration's vector w lies in `next`),
        // of use only on a symmetric system.
        if (!c.one_sided) {
            EXPECT_EQ(kept_further, bits(further, 4 * m));
        }
    }
}

// A symmetric system written row by row into the banded arrays by its
// caller (put_banded_row; SA then the diagonals alone) gives the solve and
// the product of its row storage bit for bit; rows that do not fit are
// refused. Regression guard of the caller's banded form.
// The further columns store a row's second upper column only up to the last
// row that has one and its second lower slot only from the first row that
// has one: the columns read back are those stored, and the values outside
// those ranges (the pages of a first and last layer) are never written,
// even after rows stored anew from the middle on.
TEST(FurtherColumnsTest, SecondSlotsStoredOnlyWhereTheRowsHaveThem) {
    const std::size_t n = 10;
    const int last = int(n) - 1, empty = 2 * last;
    struct Row {
        int c0, c1, l0, l1;
    };
    // Rows 2..5 with two upper entries (row 4 without), rows 4..7 with two lower ones.
    std::vector<Row> rows(n, Row{last, last, empty, empty});
    for (int i : {2, 3, 5}) rows[std::size_t(i)].c0 = i + 2, rows[std::size_t(i)].c1 = i + 3;
    for (int i : {4, 5, 7}) rows[std::size_t(i)].l0 = 2 * (i - 4), rows[std::size_t(i)].l1 = 2 * (i - 2) + 1;
    const int untouched = -7;
    std::vector<int> v(4 * n + 2, untouched);
    const FurtherColumns cols{v.data(), n};
    for (std::size_t i = 0; i < n; ++i) cols.store(i, rows[i].c0, rows[i].c1, rows[i].l0, rows[i].l1);
    const auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        for (std::size_t i = 0; i < n; ++i) {
            EXPECT_EQ(cols.upper0(i), rows[i].c0) << i;
            EXPECT_EQ(cols.upper1(i), rows[i].c1) << i;
            EXPECT_EQ(cols.lower0(i), rows[i].l0) << i;
            EXPECT_EQ(cols.lower1(i), rows[i].l1) << i;
        }
        EXPECT_EQ(cols.upper_end(), 6);
        EXPECT_EQ(cols.lower_begin(), 4);
        for (std::size_t i = 6; i < n; ++i) EXPECT_EQ(v[n + i], untouched) << i;
        for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(v[3 * n + i], untouched) << i;
    };
    check("stored from the first row");
    cols.restart_at(3);
    for (std::size_t i = 3; i < n; ++i) cols.store(i, rows[i].c0, rows[i].c1, rows[i].l0, rows[i].l1);
    check("stored anew from row 3");
}

TEST_F(SolverTest, RowsPutIntoTheBandedArraysSolveAsTheirRowStorage) {
    Dense layers = flow_rows(4, 3, 2.0E-4, 1.0E-6, 3);
    for (auto& row : layers) row.erase(row.begin() + 5);
    layers.erase(layers.begin() + 5);
    const auto put_rows = [&](const Dense& A, std::vector<double>& up, std::vector<int>& cols) {
        const int n = int(A.size());
        up.assign(4 * A.size(), 0.0);
        cols.assign(4 * A.size() + 2, 0);
        const BandedEntries b = banded_entries(up, cols, n);
        long long unpaired = 0;
        for (int i = 0; i < n; ++i) {
            std::vector<int> c;
            std::vector<double> v;
            for (int j = 0; j < n; ++j)
                if (j != i && A[std::size_t(i)][std::size_t(j)] != 0.0)
                    c.push_back(j), v.push_back(A[std::size_t(i)][std::size_t(j)]);
            if (!put_banded_row(b, i, c.data(), v.data(), int(c.size()), unpaired)) return false;
        }
        return unpaired == 0;
    };
    const auto bits = [](const std::vector<double>& v) {
        std::vector<std::uint64_t> b(v.size());
        for (std::size_t k = 0; k < v.size(); ++k) b[k] = std::bit_cast<std::uint64_t>(v[k]);
        return b;
    };
    const std::size_t n = layers.size();
    std::vector<double> exact(n);
    for (std::size_t i = 0; i < n; ++i) exact[i] = 100.0 + double(i * i % 7) - 3.0 * double(i);
    const Sparse s = to_sparse(layers);
    const std::vector<double> b = dense_product(layers, exact, false);
    compact = true;
    const Result rows = solve(s, b, std::vector<double>(n, 0.0), 1.0E-10, 0.0, 2000);
    std::vector<double> up;
    std::vector<int> cols;
    ASSERT_TRUE(put_rows(layers, up, cols));
    // The product of the banded entries, the diagonal first, then by column.
    std::vector<double> want(n), got(n);
    DSPRSAX(s.SA, s.IA, exact, want, int(n), 0);
    banded_entries_product(s.SA, banded_entries(up, cols, int(n)), exact, got, int(n));
    EXPECT_EQ(bits(got), bits(want));
    // The solve, from arrays whose other values are junk.
    const double junk = std::numeric_limits<double>::quiet_NaN();
    work.assign(7, std::vector<double>(n, junk));
    next.assign(n, junk);
    further = up;
    for (std::size_t k = 2 * n; k < 3 * n; ++k) further[k] = junk;  // the pivots' place
    further_column = cols;
    // The banded arrays hold the pivots: the row storage's inverse pivots are not given.
    SolverWork w{work[0], work[1], work[2], work[3], work[4], work[5], {}, next, further,
                 further_column};
    w.banded_entries = true;
    const std::vector<double> diagonals(s.SA.begin(), s.SA.begin() + std::ptrdiff_t(n));
    const std::vector<int> no_rows(1, 0);
    Result banded;
    banded.x.assign(n, 0.0);
    LBCGSOLVE(*st, int(n), b, banded.x, diagonals, no_rows, banded.code, w, 1.0E-10, banded.xMax,
              banded.dxMax, 0.0, s.L, int(n), 2000, 0, std::vector<double>(n, 0.0), -1);
    EXPECT_GE(rows.code, 1);
    EXPECT_EQ(banded.code, rows.code);
    EXPECT_EQ(bits(banded.x), bits(rows.x));
    EXPECT_EQ(std::bit_cast<std::uint64_t>(banded.dxMax), std::bit_cast<std::uint64_t>(rows.dxMax));
    // Rows that do not fit.
    struct Misfit {
        const char* name;
        std::size_t i, j;
        bool one_sided;
    };
    const Misfit misfits[] = {
        {"an entry without its partner above", 13, 1, true},
        {"an entry without its partner below", 1, 13, true},
        {"a third further entry above", 0, 8, false},
        {"partners of unequal value", 12, 16, true},
    };
    for (const Misfit& m : misfits) {
        SCOPED_TRACE(m.name);
        Dense A = layers;
        A[m.i][m.j] = A[m.i][m.j] != 0.0 ? std::nextafter(A[m.i][m.j], 0.0) : -1.0E-9;
        if (!m.one_sided) A[m.j][m.i] = A[m.i][m.j];
        EXPECT_FALSE(put_rows(A, up, cols));
    }
}

TEST_F(SolverTest, TridiagonalSystemInOneIteration) {
    const int n = 8;
    const Dense A = tridiagonal(n);
    std::vector<double> exact(n);
    for (int i = 0; i < n; ++i) exact[std::size_t(i)] = 1.0 + i * i;
    const std::vector<double> b = dense_product(A, exact, false);
    const Result r = solve(to_sparse(A), b, std::vector<double>(std::size_t(n), 0.0), 1.0E9, 0.0,
                           2000);
    EXPECT_EQ(r.code, 1);
    for (int i = 0; i < n; ++i) EXPECT_NEAR(r.x[std::size_t(i)], exact[std::size_t(i)], 1e-12);
}

// The first system of an oil-water flood on 199 cells without capillary
// pressure, each cell's gas row solving for its saturation: water rows of
// conductance 1.59e-9 (water at Sw 0.15 nearly immobile) coupled to the
// cell's saturation by -4.17e-5, oil rows of conductance 8.94e-8 with the
// saturation's storage 3.33e-5 on their diagonal; the last cell beside a
// fixed one, 1e-3 kg/s of water into the first. Lumping the dropped fill of
// the saturation columns into the pressure pivots left them 1e4 times the
// pressure rows' own scale: the iteration ran to its maximum. Marked as
// saturations, those columns keep their fill out of the pivots and the
// solution closes every row within a few iterations.
TEST_F(SolverTest, FloodWithoutCapillarityConvergesWithItsSaturationsMarked) {
    const int cells = 199;
    const double cw = 1.5927624191284697e-09, kw = 4.1666666666666665e-05;
    const double cg = 8.9361702127659572e-08, kg = 3.3333333333333335e-05;
    const std::size_t n = std::size_t(2 * cells);
    Dense A(n, std::vector<double>(n, 0.0));
    for (std::size_t m = 0; m < std::size_t(cells); ++m) {
        const std::size_t x = std::size_t(cells) + m;
        for (const auto& [row, c] : {std::pair{m, cw}, std::pair{x, cg}}) {
            if (m > 0) A[row][m - 1] = c;
            if (m + 1 < std::size_t(cells)) A[row][m + 1] = c;
            A[row][m] = m == 0 ? -c : -2.0 * c;
        }
        A[m][x] = -kw;
        A[x][x] = kg;
    }
    std::vector<double> b(n, 0.0);
    b[0] = -1.0E-3;
    const std::vector<double> zero(n, 0.0);
    const Sparse s = to_sparse(A);
    EXPECT_EQ(solve(s, b, zero, 9.0E-4, 0.0, 2000).code, -2000);
    saturation.assign(n, 0);
    std::fill(saturation.begin() + cells, saturation.end(), 1);
    const Result r = solve(s, b, zero, 9.0E-4, 0.0, 2000);
    ASSERT_GE(r.code, 1);
    EXPECT_LE(r.code, 20);
    const std::vector<double> Ax = dense_product(A, r.x, false);
    for (std::size_t i = 0; i < n; ++i)
        EXPECT_LE(std::abs(b[i] - Ax[i]),
                  1.0E-8 + SOLVER_ROW_RESIDUAL * 9.0E-4 * std::abs(A[i][i]))
            << i;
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

// The row storage and the banded arrays alike.
TEST_F(SolverTest, NanInTheRightHandSideStopsTheSolve) {
    open_listing();
    const Sparse s = to_sparse(tridiagonal(5));
    std::vector<double> b = {1.0, 1.0, std::numeric_limits<double>::quiet_NaN(), 1.0, 1.0};
    for (const bool banded : {false, true}) {
        SCOPED_TRACE(banded ? "banded arrays" : "row storage");
        compact = banded;
        const Result r = solve(s, b, std::vector<double>(5, 0.0), 1e-8, 0.0, 2000);
        EXPECT_EQ(r.code, -88888);
    }
    EXPECT_EQ(count_of(console(), "ERROR: NAN in kc-array ="), 2) << console();
    // The factorisation carries the NaN of row 3 into every unknown: the first is number 1.
    EXPECT_EQ(count_of(console(), "vector_x            , type =    8, number=     1"), 2)
        << console();
    EXPECT_EQ(count_of(listing_text(), "ERROR: NAN in kc-array ="), 2);
}

class LinbcguTest : public SolverTest {
  protected:
    int run(const Sparse& s, const std::vector<double>& b, std::vector<double>& x, int itol,
            int& dryflag, double tol = 1e-10) {
        const auto n = std::size_t(s.n);
        work.assign(7, std::vector<double>(n, 0.0));
        SolverWork w{work[0], work[1], work[2], work[3], work[4], work[5], work[6]};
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
