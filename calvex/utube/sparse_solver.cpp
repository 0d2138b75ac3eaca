// Row-indexed sparse products and the biconjugate-gradient solvers of the
// ground field. No storage is allocated here: the work vectors come from the
// caller.
#include "calvex/utube/sparse_solver.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "common/console.h"
#include "common/row_indexed_sparse.h"
#include "common/simd.h"
#include "common/stop.h"

namespace calvex {
namespace {

constexpr int kIterationLimit = 2000;
constexpr double kZeroRhs = 1e-50;
constexpr double kTiny = 1e-100;
constexpr double kRoundOff = 1e-14;  // backward error of a solution to working precision

// z(i) = r(i) / diagonal(i).
void precondition(std::span<const double> SA, std::span<const double> r, std::span<double> z,
                  int n) {
    for (int i = 0; i < n; ++i) z[i] = r[i] / SA[i];
}

double dot(std::span<const double> a, std::span<const double> b, int n) {
    double s = 0.0;
    for (int i = 0; i < n; ++i) s += a[i] * b[i];
    return s;
}

bool right_hand_side_zero(std::span<const double> b, std::span<double> x, int n) {
    for (int i = 0; i < n; ++i) {
        if (std::abs(b[i]) > kZeroRhs) return false;
    }
    for (int i = 0; i < n; ++i) x[i] = 0.0;
    return true;
}

void check_diagonal(std::span<const double> SA, int n) {
    for (int i = 0; i < n; ++i) {
        VERIFY(SA[i] != 0.0, "zero diagonal element of ground-field unknown " +
                                 std::to_string(i + 1) + " reached the solver");
    }
}

// r = b - A x, r~ = r, z = r / diagonal.
void start_residual(int n, std::span<const double> b, std::span<const double> x,
                    std::span<const double> SA, std::span<const int> IA, const SolverWork& w) {
    DSPRSAX(SA, IA, x, w.r, n);
    for (int i = 0; i < n; ++i) {
        w.r[i] = b[i] - w.r[i];
        w.rt[i] = w.r[i];
    }
    precondition(SA, w.r, w.z, n);
}

// One biconjugate-gradient step (the search directions, the step alpha and the
// update of x and both residuals); returns alpha. xmax and dxmax are the
// largest |x(i)| and |alpha p(i)| of the update, rmax the largest |r(i)|.
double bcg_step(int n, int it, std::span<double> x, std::span<const double> SA,
                std::span<const int> IA, const SolverWork& w, double& bden, double& xmax,
                double& dxmax, double& rmax) {
    precondition(SA, w.rt, w.zt, n);
    const double bnum = dot(w.z, w.rt, n);
    if (it == 1) {
        for (int i = 0; i < n; ++i) {
            w.p[i] = w.z[i];
            w.pt[i] = w.zt[i];
        }
    } else {
        const double beta = std::abs(bden) > kTiny ? bnum / bden : 0.0;
        for (int i = 0; i < n; ++i) {
            w.p[i] = beta * w.p[i] + w.z[i];
            w.pt[i] = beta * w.pt[i] + w.zt[i];
        }
    }
    bden = bnum;
    DSPRSAX(SA, IA, w.p, w.z, n);
    const double aden = dot(w.z, w.pt, n);
    const double alpha = std::abs(aden) > kTiny ? bnum / aden * SA[n] : 0.0;
    DSPRSTX(SA, IA, w.pt, w.zt, n);
    xmax = 0.0;
    dxmax = 0.0;
    rmax = 0.0;
    for (int i = 0; i < n; ++i) {
        const double dx = alpha * w.p[i];
        x[i] += dx;
        w.r[i] -= alpha * w.z[i];
        w.rt[i] -= alpha * w.zt[i];
        xmax = std::max(xmax, std::abs(x[i]));
        dxmax = std::max(dxmax, std::abs(dx));
        rmax = std::max(rmax, std::abs(w.r[i]));
    }
    precondition(SA, w.r, w.z, n);
    return alpha;
}

// The end test of both solvers: done when the estimate is within tol or
// after the iteration past the limit; iter is -999 beyond the limit.
bool finished(double estimate, double tol, int it, int& iter) {
    if (estimate > tol && it <= kIterationLimit) return false;
    iter = it > kIterationLimit ? -999 : it;
    return true;
}

// The largest row sum of |A|: with it the residual is judged against the
// round-off of forming b - A x.
double row_sum_norm(std::span<const double> SA, std::span<const int> IA, int n) {
    double largest = 0.0;
    for (int i = 0; i < n; ++i) {
        double s = std::abs(SA[i]);
        for (int k = IA[i]; k < IA[i + 1]; ++k) s += std::abs(SA[k - 1]);
        largest = std::max(largest, s);
    }
    return largest;
}

}  // namespace

void DSPRSAX(std::span<const double> A, std::span<const int> IA, std::span<const double> X,
             std::span<double> B, int N) {
    if (IA[0] != N + 2) common::console::pause("Mismatch vector IA in DSPRSAX");
    common::row_indexed_product(A, IA, X, B, N);
}

void DSPRSTX(std::span<const double> A, std::span<const int> IA, std::span<const double> X,
             std::span<double> B, int N) {
    if (IA[0] != N + 2) common::console::pause("Mismatch vector IA in DSPRSTX");
    common::row_indexed_transposed_product(A, IA, X, B, N);
}

double VNORM(int n, std::span<const double> x, int itol) {
    if (itol > 3) {
        double m = std::abs(x[0]);
        for (int i = 1; i < n; ++i) m = std::max(m, std::abs(x[i]));
        return m;
    }
    double s = 0.0;
    for (int i = 0; i < n; ++i) s += x[i] * x[i];
    return std::sqrt(s);
}

void VRELAX(std::span<const double> a, std::span<const double> b, double w, std::span<double> out,
            int n) {
    // Element by element (out may be a or b), two at a time.
    using common::simd::Pair;
    const double* const pa = a.data();
    const double* const pb = b.data();
    double* const po = out.data();
    const double v = 1.0 - w;
    const Pair wa = {w, w}, wb = {v, v};
    int i = 0;
    for (; i + 1 < n; i += 2)
        common::simd::store2(po + i, wa * common::simd::load2(pa + i) + wb * common::simd::load2(pb + i));
    for (; i < n; ++i) po[i] = w * pa[i] + v * pb[i];
}

SolverWork solver_work(std::span<double> block, int cells) {
    const auto c = static_cast<std::size_t>(cells);
    return {block.subspan(0, c),     block.subspan(c, c),     block.subspan(2 * c, c),
            block.subspan(3 * c, c), block.subspan(4 * c, c), block.subspan(5 * c, c)};
}

void LINBCGUS(int n, std::span<const double> b, std::span<double> x, int /*itol*/,
              std::span<const double> SA, std::span<const int> IA, int& iter,
              const SolverWork& work, double tol, double& xmax, double& dxmax) {
    if (n <= 0) return;
    if (right_hand_side_zero(b, x, n)) return;
    check_diagonal(SA, n);
    start_residual(n, b, x, SA, IA, work);
    // Beside the change test: a residual at the round-off of b - A x (a
    // normwise backward error below kRoundOff) has nothing left to solve,
    // whatever tol asks. A change that is not a number is no convergence.
    double bmax = 0.0;
    for (int i = 0; i < n; ++i) bmax = std::max(bmax, std::abs(b[i]));
    const double norm = row_sum_norm(SA, IA, n);
    double bden = 0.0, rmax = 0.0;
    for (int it = 1;; ++it) {
        const double alpha = bcg_step(n, it, x, SA, IA, work, bden, xmax, dxmax, rmax);
        if (rmax <= kRoundOff * (bmax + norm * xmax)) {
            iter = it;
            return;
        }
        // A change that is not a number, or a breakdown that leaves x as it
        // is (alpha 0) with the residual still standing, is no convergence.
        if (!std::isfinite(dxmax) || !std::isfinite(rmax) || alpha == 0.0) {
            iter = -999;
            return;
        }
        if (finished(dxmax, tol, it, iter)) return;
    }
}

void LINBCGU(int n, std::span<const double> b, std::span<double> x, int itol,
             std::span<const double> SA, std::span<const int> IA, int& iter, const SolverWork& work,
             double tol, double& xmax, double& err) {
    if (n <= 0) return;
    if (itol < 1 || itol > 4) {
        common::console::pause("illegal ITOL in LINBCGU");
        iter = 0;
        return;
    }
    if (right_hand_side_zero(b, x, n)) return;
    check_diagonal(SA, n);
    // |b| for itol 1, |b^| (b divided by the diagonal) otherwise; the
    // preconditioned start residual is formed after b^ used z as scratch.
    double bnrm;
    if (itol == 1) {
        bnrm = VNORM(n, b, itol);
    } else {
        precondition(SA, b, work.z, n);
        bnrm = VNORM(n, work.z, itol);
    }
    start_residual(n, b, x, SA, IA, work);
    double znrm = VNORM(n, work.z, itol);
    double bden = 0.0;
    double dxmax = 0.0, rmax = 0.0;
    for (int it = 1;; ++it) {
        const double alpha = bcg_step(n, it, x, SA, IA, work, bden, xmax, dxmax, rmax);
        if (itol == 1) {
            err = VNORM(n, work.r, itol) / bnrm;
        } else if (itol == 2) {
            err = VNORM(n, work.z, itol) / bnrm;
        } else {
            const double z0 = znrm;
            znrm = VNORM(n, work.z, itol);
            if (std::abs(z0 - znrm) > 1e-14 * znrm) {
                err = znrm / std::abs(z0 - znrm) * std::abs(alpha) * VNORM(n, work.p, itol);
                const double xnrm = VNORM(n, x, itol);
                if (err <= 0.5 * xnrm) {
                    err /= xnrm;
                } else {
                    err = znrm / bnrm;
                }
            } else {
                err = znrm / bnrm;
            }
        }
        if (finished(err, tol, it, iter)) return;
    }
}

}  // namespace calvex
