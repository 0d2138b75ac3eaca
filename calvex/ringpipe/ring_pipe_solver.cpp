// The biconjugate-gradient solver of technology r. It keeps nothing between
// calls and allocates nothing: the six work vectors come from the caller.
#include "calvex/ringpipe/ring_pipe_solver.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "calvex/jobinput/job_error_file.h"
#include "calvex/utube/sparse_solver.h"
#include "common/console.h"
#include "common/edit_format.h"
#include "common/stop.h"

namespace calvex::ringpipe {
namespace {

// Solves the sparse system A X = B with two iterations that share the diagonal of A as
// preconditioner. LINBCGU starts from the caller's X and runs a residual and a shadow residual
// side by side, which needs products with A and with its transpose; solve_stabilised starts from
// zero and needs A alone. Both overwrite the work vectors they are given, and their result codes
// tell the caller how the iteration ended. NANTEST stands apart and ends the run when a vector
// holds a NaN.
constexpr int kIterationLimit = 2000;
constexpr double kZeroRhs = 1e-50;
constexpr double kTiny = 1e-100;

double dot(std::span<const double> a, std::span<const double> b, int n) {
    double s = 0.0;
    for (int i = 0; i < n; ++i) s += a[i] * b[i];
    return s;
}

bool all_within(std::span<const double> v, int n, double bound) {
    for (int i = 0; i < n; ++i) {
        if (std::abs(v[i]) > bound) return false;
    }
    return true;
}

}  // namespace

// Divides without a test, so the diagonal elements A[0] to A[N-1] must be nonzero.
void DIAGSOL(int N, std::span<const double> B, std::span<double> X, std::span<const double> A) {
    for (int i = 0; i < N; ++i) X[i] = B[i] / A[i];
}

void DSPRSMV(int N, std::span<const double> X, std::span<double> B, int transpose,
             std::span<const int> IA, std::span<const double> A) {
    if (transpose != 0) {
        DSPRSTX(A, IA, X, B, N);
    } else {
        DSPRSAX(A, IA, X, B, N);
    }
}

void LINBCGU(int N, std::span<const double> B, std::span<double> X, int ITOL,
             std::span<const double> A, std::span<const int> IA, int& ITER, std::span<double> p,
             std::span<double> pt, std::span<double> r, std::span<double> rt, std::span<double> z,
             std::span<double> zt, double TOL, double& XMAX, double& ERR) {
    if (N < 1) return;
    if (ITOL < 1 || ITOL > 4) {
        common::console::pause("illegal ITOL in LINBCGU");
        ITER = 0;
        return;
    }
    // A right side of nothing but zeros, up to 1e-50, has the answer X = 0. ITER, XMAX and ERR
    // stay as the caller set them.
    if (all_within(B, N, kZeroRhs)) {
        std::fill(X.begin(), X.begin() + N, 0.0);
        return;
    }
    DSPRSAX(A, IA, X, r, N);
    for (int i = 0; i < N; ++i) {
        r[i] = B[i] - r[i];
        rt[i] = r[i];
    }
    double bnrm = 0.0;
    double znrm = 0.0;
    if (ITOL > 1) {
        // z is only borrowed here for the scaled right side; its norm must be taken before the
        // next DIAGSOL overwrites z.
        DIAGSOL(N, B, z, A);
        bnrm = VNORM(N, z, ITOL);
    }
    DIAGSOL(N, r, z, A);
    if (ITOL > 2) znrm = VNORM(N, z, ITOL);

    double bkden = 0.0;
    for (int iter = 1;; ++iter) {
        DIAGSOL(N, rt, zt, A);
        const double bknum = dot(z, rt, N);
        if (iter == 1) {
            for (int j = 0; j < N; ++j) {
                p[j] = z[j];
                pt[j] = zt[j];
            }
        } else {
            // A vanished previous product gives bk = 0, which starts the search directions afresh
            // from z and zt.
            const double bk = std::abs(bkden) > kTiny ? bknum / bkden : 0.0;
            for (int j = 0; j < N; ++j) {
                p[j] = bk * p[j] + z[j];
                pt[j] = bk * pt[j] + zt[j];
            }
        }
        bkden = bknum;
        // From here z holds A p, until the DIAGSOL after the update turns it back into the scaled
        // residual.
        DSPRSAX(A, IA, p, z, N);
        const double akden = dot(z, pt, N);
        // A breakdown with a residual left cannot make progress: its own code,
        // not a converged solve.
        if (std::abs(akden) <= kTiny && !all_within(r, N, kZeroRhs)) {
            ITER = LINBCGU_BREAKDOWN;
            return;
        }
        // A[N] scales the step: with bknum 6, akden 3 and A[N] 0.5, ak is 1.
        const double ak = std::abs(akden) > kTiny ? bknum / akden * A[N] : 0.0;
        DSPRSTX(A, IA, pt, zt, N);
        double xmax = 0.0;
        double dxmax = 0.0;
        for (int j = 0; j < N; ++j) {
            rt[j] -= ak * zt[j];
            r[j] -= ak * z[j];
            const double dx = ak * p[j];
            X[j] += dx;
            xmax = std::max(xmax, std::abs(X[j]));
            dxmax = std::max(dxmax, std::abs(dx));
        }
        XMAX = xmax;
        DIAGSOL(N, r, z, A);
        // Written as a negation so that a NaN norm also ends the solve. X has already had one
        // update by now.
        if (ITOL > 1 && !(bnrm > 0.0)) {
            ITER = -99;
            return;
        }
        bool tested = true;
        if (ITOL == 1) {
            ERR = dxmax;
        } else if (ITOL == 2) {
            ERR = VNORM(N, z, ITOL) / bnrm;
        } else {
            const double zm1 = znrm;
            znrm = VNORM(N, z, ITOL);
            if (std::abs(zm1 - znrm) > 1e-14 * znrm) {
                // The drop of the scaled residual predicts the error left. From 1.0 to 0.1, with
                // |ak| times the norm of p at 0.9, ERR is 0.1 / 0.9 * 0.9 = 0.1; an X of norm 10
                // makes it 0.01. An estimate above half the norm of X is not tested, and ERR then
                // only reports the residual.
                ERR = znrm / std::abs(zm1 - znrm) * std::abs(ak) * VNORM(N, p, ITOL);
                const double xnrm = VNORM(N, X, ITOL);
                if (ERR <= 0.5 * xnrm) {
                    ERR /= xnrm;
                } else {
                    ERR = znrm / bnrm;
                    tested = false;
                }
            } else {
                ERR = znrm / bnrm;
                tested = false;
            }
        }
        if (tested && ERR <= TOL) {
            // Iteration 2001 still runs, but even if it converges it is reported as -999.
            ITER = iter > kIterationLimit ? -999 : iter;
            return;
        }
        if (iter > kIterationLimit) {
            ITER = -999;
            return;
        }
    }
}

int solve_stabilised(int N, std::span<const double> B, std::span<double> X,
                     std::span<const double> A, std::span<const int> IA, std::span<double> r,
                     std::span<double> rh, std::span<double> p, std::span<double> v,
                     std::span<double> s, std::span<double> t, double TOL) {
    if (N < 1) return 0;
    std::fill(X.begin(), X.begin() + N, 0.0);
    const auto scaled_max = [&](std::span<const double> w) {
        double m = 0.0;
        for (int i = 0; i < N; ++i) m = std::max(m, std::abs(w[i] / A[i]));
        return m;
    };
    for (int i = 0; i < N; ++i) {
        r[i] = B[i];
        rh[i] = B[i];
        p[i] = v[i] = 0.0;
    }
    if (!(scaled_max(r) > TOL)) return 0;
    double rho = 1.0, alpha = 1.0, omega = 1.0;
    for (int iter = 1; iter <= kIterationLimit; ++iter) {
        const double rho_new = dot(rh, r, N);
        if (!(std::abs(rho_new) > kTiny) || !(std::abs(omega) > kTiny)) {
            // The shadow residual lost its hold: start again from the residual.
            for (int i = 0; i < N; ++i) {
                rh[i] = r[i];
                p[i] = v[i] = 0.0;
            }
            rho = alpha = omega = 1.0;
            // Right after the reset this product is the squared length of r; if even that is tiny,
            // a restart cannot help.
            if (!(std::abs(dot(rh, r, N)) > kTiny)) return -999;
            continue;
        }
        const double beta = rho_new / rho * (alpha / omega);
        rho = rho_new;
        for (int i = 0; i < N; ++i) {
            // Needs omega and v of the previous iteration, so it must come before v is recomputed.
            p[i] = r[i] + beta * (p[i] - omega * v[i]);
            t[i] = p[i] / A[i];
        }
        DSPRSAX(A, IA, t, v, N);
        const double rv = dot(rh, v, N);
        alpha = std::abs(rv) > kTiny ? rho / rv : 0.0;
        for (int i = 0; i < N; ++i) {
            X[i] += alpha * t[i];
            s[i] = r[i] - alpha * v[i];
        }
        if (!(scaled_max(s) > TOL)) {
            for (int i = 0; i < N; ++i) r[i] = s[i];
            return iter;
        }
        for (int i = 0; i < N; ++i) t[i] = s[i] / A[i];
        DSPRSAX(A, IA, t, r, N);  // r holds A t until the new residual is formed
        const double tt = dot(r, r, N);
        // This omega makes the new residual as short as it can be along A t. A zero makes the next
        // iteration restart.
        omega = tt > kTiny ? dot(r, s, N) / tt : 0.0;
        for (int i = 0; i < N; ++i) {
            X[i] += omega * t[i];
            r[i] = s[i] - omega * r[i];
        }
        // Tested ahead of the residual, because std::max in scaled_max passes over NaN elements
        // and a NaN residual could look small.
        if (!std::isfinite(omega) || !std::isfinite(alpha)) return -999;
        if (!(scaled_max(r) > TOL)) return iter;
    }
    return -999;
}

void NANTEST(common::UnitTable& units, int N, std::span<const double> V) {
    for (int i = 0; i < N; ++i) {
        // Only NaN counts; an infinite value passes.
        if (!std::isnan(V[i])) continue;
        write_console_and_error_file(units, " ERROR: NAN in Solver, nicht behebbarer Fehler, STOP !");
        write_console_and_error_file(
            units, " Variable i = " + common::format_line("(I6)", {i + 1}) + " Prüfe Eingabedaten !");
        (void)common::console::read_line();
        common::stop_run(common::EXIT_ERROR);
    }
}

}  // namespace calvex::ringpipe
