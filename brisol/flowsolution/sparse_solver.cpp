// Sparse products, preconditioners, norms and the biconjugate-gradient solvers.
//
// The solvers perform the products and the preconditioner inline on the
// caller's contiguous arrays and allocate nothing: they run for every flow
// iteration and every transport equation of every part time step.
//
// LBCGSOLVE preconditions with M = (P + L) P^-1 (P + U), L and U the strictly
// lower and upper entries of A itself and P the pivots of the modified
// incomplete factorisation: P_i = a_ii - sum over k < i of a_ik (a_ki + f_k) /
// P_k, f_k the other upper entries of row k (the fill that a full
// factorisation would make, kept on the diagonal so that M keeps A's row
// sums). On the seven-point rows of flow and transport this is the modified
// incomplete LU (on a symmetric matrix Cholesky) factorisation. On a
// symmetric matrix the biconjugate-gradient iteration with r~ = r is the
// conjugate-gradient iteration, which then runs without the shadow vectors.
#include "brisol/flowsolution/sparse_solver.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "brisol/model/listing.h"
#include "common/console.h"
#include "common/edit_format.h"
#include "common/row_indexed_sparse.h"
#include "common/stop.h"
#include "common/utility_routines.h"

namespace brisol {

namespace {

constexpr double TINY = 1.0E-100;  // guard of the coefficients beta and alpha

// A storage whose first start pointer is not n + 2 indexes every row wrongly:
// report it, wait for a line and stop.
void check_start_pointer(std::span<const int> IA, int n, const char* routine) {
    if (!IA.empty() && IA[0] == n + 2) return;
    common::console::write_line(std::string(" Mismatch vector IA in ") + routine);
    wait_for_line();
    common::stop_run(common::EXIT_ERROR);
}

inline void product(std::span<const double> SA, std::span<const int> IA, std::span<const double> x,
                    std::span<double> b, int n) {
    common::row_indexed_product(SA, IA, x, b, n);
}

inline void transposed_product(std::span<const double> SA, std::span<const int> IA,
                               std::span<const double> x, std::span<double> b, int n) {
    common::row_indexed_transposed_product(SA, IA, x, b, n);
}

inline double dot(std::span<const double> a, std::span<const double> b, int n) {
    double s = 0.0;
    for (int i = 0; i < n; ++i) s += a[i] * b[i];
    return s;
}

inline double offset_of(std::span<const double> offset, int useOffset, int i) {
    return useOffset > 0 ? offset[i] : 0.0;
}

common::NanReport nan_report(State& st) {
    return common::NanReport{st.units, st.STEUERCOM.LSTUNIT, st.STEUERCOM.SUPPRESS};
}

void check_sizes(int n, std::span<const double> b, std::span<const double> x, const SolverWork& w) {
    const auto need = static_cast<std::size_t>(std::max(n, 0));
    VERIFY(b.size() >= need && x.size() >= need && w.p.size() >= need && w.pt.size() >= need &&
               w.r.size() >= need && w.rt.size() >= need && w.z.size() >= need &&
               w.zt.size() >= need,
           "solver vectors shorter than the system");
}

// What both solvers share: one biconjugate-gradient iteration loop with the
// largest-change test; `itol_test` adds the norm test of LINBCGU (it returns
// true on convergence and may be empty).
template <class NormTest>
void bicg_iterations(State& st, int n, std::span<const double> b, std::span<double> x,
                     std::span<const double> SA, std::span<const int> IA, int& code,
                     const SolverWork& w, double tolAbs, double& xMax, double& dxMax, double xLimit,
                     int itmax, int kc, std::span<const double> offset, int useOffset,
                     const char* nan_name, NormTest itol_test) {
    check_start_pointer(IA, n, "DSPRSAX");
    product(SA, IA, x, w.r, n);
    for (int i = 0; i < n; ++i) {
        w.r[i] = b[i] - w.r[i];
        w.rt[i] = w.r[i];
        w.z[i] = w.r[i] / SA[i];
    }
    const common::NanReport report = nan_report(st);
    double rho_prev = 0.0;
    for (int k = 1;; ++k) {
        for (int i = 0; i < n; ++i) w.zt[i] = w.rt[i] / SA[i];
        const double rho = dot(w.z, w.rt, n);
        if (k == 1) {
            std::copy_n(w.z.begin(), n, w.p.begin());
            std::copy_n(w.zt.begin(), n, w.pt.begin());
        } else {
            const double beta = std::abs(rho_prev) > TINY ? rho / rho_prev : 0.0;
            for (int i = 0; i < n; ++i) {
                w.p[i] = beta * w.p[i] + w.z[i];
                w.pt[i] = beta * w.pt[i] + w.zt[i];
            }
        }
        rho_prev = rho;
        check_start_pointer(IA, n, "DSPRSAX");
        product(SA, IA, w.p, w.z, n);
        const double sigma = dot(w.z, w.pt, n);
        const double alpha = std::abs(sigma) > TINY ? rho / sigma : 0.0;
        check_start_pointer(IA, n, "DSPRSTX");
        transposed_product(SA, IA, w.pt, w.zt, n);
        dxMax = 0.0;
        xMax = 0.0;
        for (int i = 0; i < n; ++i) {
            const double x_old = x[i];
            x[i] = alpha * w.p[i] + x_old;
            bool found = false;
            common::NANCHECK(report, 8, 0, 0, 1, 0, 0.0, x[i], nan_name, found, kc, i + 1);
            if (found) {
                code = -88888;
                return;
            }
            dxMax = std::max(dxMax, std::abs(x[i] - x_old));
            xMax = std::max(xMax, std::abs(x[i] + offset_of(offset, useOffset, i)));
            w.r[i] -= alpha * w.z[i];
            w.rt[i] -= alpha * w.zt[i];
        }
        for (int i = 0; i < n; ++i) w.z[i] = w.r[i] / SA[i];
        const bool converged =
            dxMax < tolAbs || (xMax < xLimit && dxMax < xMax / 100.0) || itol_test(alpha);
        if (k <= itmax) {
            if (converged) {
                code = k;
                return;
            }
            continue;
        }
        code = dxMax <= tolAbs ? itmax + 1 : -itmax;
        return;
    }
}

// Diagonal system: x = b / diag and the largest magnitude of x (+ offset).
void diagonal_solve(int n, std::span<const double> b, std::span<double> x,
                    std::span<const double> SA, double& xMax, std::span<const double> offset,
                    int useOffset) {
    xMax = 0.0;
    for (int i = 0; i < n; ++i) {
        x[i] = b[i] / SA[i];
        xMax = std::max(xMax, std::abs(x[i] + offset_of(offset, useOffset, i)));
    }
}

// Weight of the dropped fill on the pivots: all of it (the modified
// incomplete factorisation, which keeps the row sums of A).
constexpr double FILL_WEIGHT = 1.0;

// What the factorisation learnt of the matrix.
struct Shape {
    bool symmetric = true;  // a_ij = a_ji for every stored entry
    bool ordered = true;    // every row holds its lower entries before its upper ones
    bool compact = false;   // the upper entries are held in the work's upper arrays
};

// Pivots P (stored inverted) of M = (P + L) P^-1 (P + U). A pivot that would
// change sign or shrink below a hundredth of its diagonal (a matrix far from
// an M-matrix) is the diagonal itself, the Jacobi preconditioner of that row.
// The upper entries are gathered into the work's upper arrays as long as
// they have room.
Shape factorise(std::span<const double> SA, std::span<const int> IA, int n,
                const SolverWork& w) {
    Shape shape;
    const std::span<double> pinv = w.pivots;
    long long lower = 0, upper = 0;
    const long long room = w.upper_start.size() > std::size_t(n)
                               ? (long long)std::min(w.upper.size(), w.upper_column.size())
                               : -1;
    for (int i = 0; i < n; ++i) {
        double d = SA[i];
        bool seen_upper = false;
        if (upper <= room && room >= 0) w.upper_start[std::size_t(i)] = int(upper);
        for (int k = IA[i]; k < IA[i + 1]; ++k) {
            const int j = IA[k - 1] - 1;
            if (j > i) {
                seen_upper = true;
                if (upper < room) {
                    w.upper[std::size_t(upper)] = SA[k - 1];
                    w.upper_column[std::size_t(upper)] = j;
                }
                ++upper;
                continue;
            }
            if (j == i) {
                shape.symmetric = shape.ordered = false;
                continue;
            }
            if (seen_upper) shape.ordered = false;
            ++lower;
            // Row j: its entry in column i and the sum of its other upper entries.
            const double a = SA[k - 1];
            double aji = 0.0, fill = 0.0;
            bool found = false;
            for (int kk = IA[j]; kk < IA[j + 1]; ++kk) {
                const int c = IA[kk - 1] - 1;
                if (c == i) {
                    aji = SA[kk - 1];
                    found = true;
                } else if (c > j) {
                    fill += SA[kk - 1];
                }
            }
            if (!found || aji != a) shape.symmetric = false;
            d -= a * pinv[j] * (aji + FILL_WEIGHT * fill);
        }
        const double diag = SA[i];
        if (!(d * diag > 0.0) || std::abs(d) < 0.01 * std::abs(diag)) d = diag;
        pinv[i] = 1.0 / d;
    }
    if (lower != upper) shape.symmetric = false;
    if (room >= 0 && upper <= room) {
        w.upper_start[std::size_t(n)] = int(upper);
        shape.compact = true;
    }
    return shape;
}

// The symmetric kernels on the upper entries U (a_ji = a_ij), each one pass
// over them. q = A p (rows of U forward, their transposes scattered into q,
// which the caller cleared); returns q . p.
double upper_product_dot(std::span<const double> SA, const SolverWork& w, int n,
                         std::span<const double> p, std::span<double> q) {
    const double* u = w.upper.data();
    const int* col = w.upper_column.data();
    const int* start = w.upper_start.data();
    const double* pp = p.data();
    double* qq = q.data();  // cleared by the caller
    double qp = 0.0;
    for (int i = 0; i < n; ++i) {
        const double pi = pp[i];
        double s = qq[i] + SA[i] * pi;
        for (int k = start[i]; k < start[i + 1]; ++k) {
            const int j = col[k];
            s += u[k] * pp[j];
            qq[j] += u[k] * pi;
        }
        qq[i] = s;
        qp += s * pi;
    }
    return qp;
}

// z = M^-1 r with M = (P + U^T) P^-1 (P + U): forward by columns (each final
// z_i scattered into the rows below), back by rows; returns z . r.
double upper_precondition(const SolverWork& w, int n, std::span<const double> r,
                          std::span<double> z) {
    const double* u = w.upper.data();
    const int* col = w.upper_column.data();
    const int* start = w.upper_start.data();
    const double* pv = w.pivots.data();
    double* zz = z.data();
    std::copy_n(r.begin(), n, zz);
    for (int i = 0; i < n; ++i) {
        const double zi = zz[i] * pv[i];
        zz[i] = zi;
        for (int k = start[i]; k < start[i + 1]; ++k) zz[col[k]] -= u[k] * zi;
    }
    double zr = 0.0;
    for (int i = n - 1; i >= 0; --i) {
        double s = 0.0;
        for (int k = start[i]; k < start[i + 1]; ++k) s += u[k] * zz[col[k]];
        zz[i] -= s * pv[i];
        zr += zz[i] * r[i];
    }
    return zr;
}

// z = M^-1 r: forward through the lower entries, back through the upper
// ones; returns z . r (the back sweep forms it on the way).
double precondition(std::span<const double> SA, std::span<const int> IA, int n,
                    std::span<const double> pinv, std::span<const double> r, std::span<double> z,
                    bool ordered) {
    const double* sa = SA.data();
    const int* ia = IA.data();
    const double* pv = pinv.data();
    double* zz = z.data();
    for (int i = 0; i < n; ++i) {
        double s = r[i];
        const int end = ia[i + 1] - 1;
        if (ordered) {
            for (int k = ia[i] - 1; k < end; ++k) {
                const int j = ia[k] - 1;
                if (j > i) break;
                s -= sa[k] * zz[j];
            }
        } else {
            for (int k = ia[i] - 1; k < end; ++k) {
                const int j = ia[k] - 1;
                if (j < i) s -= sa[k] * zz[j];
            }
        }
        zz[i] = s * pv[i];
    }
    double zr = 0.0;
    for (int i = n - 1; i >= 0; --i) {
        double s = 0.0;
        const int begin = ia[i] - 1;
        if (ordered) {
            for (int k = ia[i + 1] - 2; k >= begin; --k) {
                const int j = ia[k] - 1;
                if (j < i) break;
                s += sa[k] * zz[j];
            }
        } else {
            for (int k = begin; k < ia[i + 1] - 1; ++k) {
                const int j = ia[k] - 1;
                if (j > i) s += sa[k] * zz[j];
            }
        }
        zz[i] -= s * pv[i];
        zr += zz[i] * r[i];
    }
    return zr;
}

// q = A p; returns q . p.
double product_dot(std::span<const double> SA, std::span<const int> IA, int n,
                   std::span<const double> p, std::span<double> q) {
    const double* sa = SA.data();
    const int* ia = IA.data();
    const double* pp = p.data();
    double qp = 0.0;
    for (int i = 0; i < n; ++i) {
        double s = sa[i] * pp[i];
        const int end = ia[i + 1] - 1;
        for (int k = ia[i] - 1; k < end; ++k) s += sa[k] * pp[ia[k] - 1];
        q[i] = s;
        qp += s * pp[i];
    }
    return qp;
}

// z = M^-T r = (P + L^T)^-1 P (P + U^T)^-1 r, by columns (z starts as r):
// forward through the upper entries, then back through the lower ones.
void precondition_transposed(std::span<const double> SA, std::span<const int> IA, int n,
                             std::span<const double> pinv, std::span<const double> r,
                             std::span<double> z) {
    std::copy_n(r.begin(), n, z.begin());
    for (int i = 0; i < n; ++i) {
        z[i] *= pinv[i];
        const double zi = z[i];
        for (int k = IA[i]; k < IA[i + 1]; ++k) {
            const int j = IA[k - 1] - 1;
            if (j > i) z[j] -= SA[k - 1] * zi;
        }
    }
    for (int i = n - 1; i >= 0; --i) {
        const double zi = z[i];
        for (int k = IA[i]; k < IA[i + 1]; ++k) {
            const int j = IA[k - 1] - 1;
            if (j < i) z[j] -= SA[k - 1] * zi * pinv[j];
        }
    }
}

double largest_magnitude(std::span<const double> v, int n) {
    double m = 0.0;
    for (int i = 0; i < n; ++i) m = std::max(m, std::abs(v[i]));
    return m;
}

// x += alpha p and r -= alpha q; returns the largest change of x, NaN when
// an unknown became NaN.
double update(int n, double alpha, std::span<const double> p, std::span<const double> q,
              std::span<double> x, std::span<double> r) {
    double dxMax = 0.0;
    bool nan = false;
    for (int i = 0; i < n; ++i) {
        const double x_old = x[i];
        const double xi = alpha * p[i] + x_old;
        x[i] = xi;
        nan |= std::isnan(xi);
        dxMax = std::max(dxMax, std::abs(xi - x_old));
        r[i] -= alpha * q[i];
    }
    return nan ? std::numeric_limits<double>::quiet_NaN() : dxMax;
}

// The largest magnitude of x (plus the offset when it is used).
double magnitude(int n, std::span<const double> x, std::span<const double> offset,
                 int useOffset) {
    double m = 0.0;
    for (int i = 0; i < n; ++i) m = std::max(m, std::abs(x[i] + offset_of(offset, useOffset, i)));
    return m;
}

// True when every row's residual lies below `limit` or `rowlimit` times its diagonal.
bool rows_balanced(int n, std::span<const double> r, std::span<const double> SA, double limit,
                   double rowlimit) {
    bool unbalanced = false;
    for (int i = 0; i < n; ++i) {
        const double ri = std::abs(r[i]);
        unbalanced |= (ri > limit) & (ri > rowlimit * std::abs(SA[i]));
    }
    return !unbalanced;
}

// The preconditioned (bi)conjugate-gradient iteration of LBCGSOLVE.
void preconditioned_iterations(State& st, int n, std::span<const double> b, std::span<double> x,
                               std::span<const double> SA, std::span<const int> IA, int& code,
                               const SolverWork& w, double tolAbs, double& xMax, double& dxMax,
                               double xLimit, int itmax, int kc, std::span<const double> offset,
                               int useOffset) {
    check_start_pointer(IA, n, "DSPRSAX");
    const Shape shape = factorise(SA, IA, n, w);
    const bool compact = shape.symmetric && shape.compact;
    auto apply_preconditioner = [&] {
        return compact ? upper_precondition(w, n, w.r, w.z)
                       : precondition(SA, IA, n, w.pivots, w.r, w.z, shape.ordered);
    };
    product(SA, IA, x, w.r, n);
    double xstart = 0.0, dmax = 0.0;
    for (int i = 0; i < n; ++i) {
        w.r[i] = b[i] - w.r[i];
        xstart = std::max(xstart, std::abs(x[i] + offset_of(offset, useOffset, i)));
        dmax = std::max(dmax, std::abs(SA[i]));
    }
    // The residual of a row is small enough below the start residual's
    // largest value times the reduction, where the rows' rounding (a relative
    // 1e-13 of the unknowns' magnitude) hides it, or below the flow that a
    // tenth of the change tolerance in the row's own unknown drives.
    const double rlimit = std::max(SOLVER_RESIDUAL_REDUCTION * largest_magnitude(w.r, n),
                                   1.0E-13 * dmax * std::max(xstart, 1.0));
    const double rowlimit = SOLVER_ROW_RESIDUAL * tolAbs;
    const bool cg = shape.symmetric;
    // The shadow vectors serve a non-symmetric system only.
    VERIFY(cg || (w.pt.size() >= std::size_t(n) && w.rt.size() >= std::size_t(n) &&
                  w.zt.size() >= std::size_t(n)),
           "solver shadow vectors shorter than the system");
    if (!cg) std::copy_n(w.r.begin(), n, w.rt.begin());
    double rho = apply_preconditioner();
    const common::NanReport report = nan_report(st);
    double xmax_known = magnitude(n, x, offset, useOffset), drift = 0.0;
    double rho_prev = 0.0;
    for (int k = 1;; ++k) {
        if (!cg) {
            precondition_transposed(SA, IA, n, w.pivots, w.rt, w.zt);
            rho = dot(w.z, w.rt, n);
        }
        // p = z + beta p; the compact product gathers A p into z, which
        // this pass leaves cleared.
        const double beta = k == 1 ? 0.0 : std::abs(rho_prev) > TINY ? rho / rho_prev : 0.0;
        if (k == 1)
            std::copy_n(w.z.begin(), n, w.p.begin());
        else
            for (int i = 0; i < n; ++i) w.p[i] = beta * w.p[i] + w.z[i];
        if (compact) std::fill_n(w.z.begin(), n, 0.0);
        if (!cg) {
            if (k == 1)
                std::copy_n(w.zt.begin(), n, w.pt.begin());
            else
                for (int i = 0; i < n; ++i) w.pt[i] = beta * w.pt[i] + w.zt[i];
        }
        rho_prev = rho;
        check_start_pointer(IA, n, "DSPRSAX");
        double sigma =
            compact ? upper_product_dot(SA, w, n, w.p, w.z) : product_dot(SA, IA, n, w.p, w.z);
        if (!cg) {
            sigma = dot(w.z, w.pt, n);
            check_start_pointer(IA, n, "DSPRSTX");
            transposed_product(SA, IA, w.pt, w.zt, n);
        }
        const double alpha = std::abs(sigma) > TINY ? rho / sigma : 0.0;
        dxMax = update(n, alpha, w.p, w.z, x, w.r);
        if (std::isnan(dxMax)) {
            int at = 0;
            while (!std::isnan(x[std::size_t(at)])) ++at;
            bool found = false;
            common::NANCHECK(report, 8, 0, 0, 1, 0, 0.0, x[std::size_t(at)], "vector_x", found,
                             kc, at + 1);
            xMax = magnitude(n, x, offset, useOffset);
            code = -88888;
            return;
        }
        if (!cg)
            for (int i = 0; i < n; ++i) w.rt[i] -= alpha * w.zt[i];
        // The magnitude moves by at most the change of each iteration: it is
        // formed anew only where it may have fallen below the bound.
        drift += dxMax;
        if (xLimit > 0.0 && xmax_known - drift < xLimit) {
            xmax_known = magnitude(n, x, offset, useOffset);
            drift = 0.0;
        }
        const bool relative = drift == 0.0 && xmax_known < xLimit && dxMax < xmax_known / 100.0;
        const bool last = k > itmax;
        // The residual is tested where the change test passes (or at the end).
        const bool change = dxMax < tolAbs || relative;
        const bool balanced =
            (change || last) && rows_balanced(n, w.r, SA, rlimit, rowlimit);
        if ((change && balanced) || last) {
            xMax = drift == 0.0 ? xmax_known : magnitude(n, x, offset, useOffset);
            code = !last ? k : (dxMax <= tolAbs && balanced ? itmax + 1 : -itmax);
            return;
        }
        rho = apply_preconditioner();
    }
}

}  // namespace

void DSPRSAX(std::span<const double> SA, std::span<const int> IA, std::span<const double> x,
             std::span<double> b, int n, int /*nmax*/) {
    check_start_pointer(IA, n, "DSPRSAX");
    product(SA, IA, x, b, n);
}

void DSPRSTX(std::span<const double> SA, std::span<const int> IA, std::span<const double> x,
             std::span<double> b, int n, int /*nmax*/) {
    check_start_pointer(IA, n, "DSPRSTX");
    transposed_product(SA, IA, x, b, n);
}

void BCGMATVEC(int n, std::span<const double> x, std::span<double> b, int transposed,
               std::span<const int> IA, std::span<const double> SA, int nmax) {
    if (transposed != 0)
        DSPRSTX(SA, IA, x, b, n, nmax);
    else
        DSPRSAX(SA, IA, x, b, n, nmax);
}

void BCGPRECOND(int n, std::span<const double> b, std::span<double> x, std::span<const double> SA) {
    for (int i = 0; i < n; ++i) x[i] = b[i] / SA[i];
}

double VNORM(int n, std::span<const double> x, int itol) {
    if (n <= 0) return 0.0;
    if (std::abs(itol) > 3) {
        double m = 0.0;
        for (int i = 0; i < n; ++i) m = std::max(m, std::abs(x[i]));
        return m;
    }
    return std::sqrt(dot(x, x, n));
}

void LBCGSOLVE(State& st, int n, std::span<const double> b, std::span<double> x,
               std::span<const double> SA, std::span<const int> IA, int& code,
               const SolverWork& work, double tolAbs, double& xMax, double& dxMax, double xLimit,
               int L, int /*nmax*/, int itmax, int kc, std::span<const double> offset,
               int useOffset) {
    const auto need = static_cast<std::size_t>(std::max(n, 0));
    VERIFY(b.size() >= need && x.size() >= need, "solver vectors shorter than the system");
    code = 0;
    xMax = 0.0;
    if (n + 1 >= L) {
        diagonal_solve(n, b, x, SA, xMax, offset, useOffset);
        dxMax = 0.0;
        code = 1;
        return;
    }
    VERIFY(work.p.size() >= need && work.r.size() >= need && work.z.size() >= need &&
               work.pivots.size() >= need,
           "solver vectors shorter than the system");
    preconditioned_iterations(st, n, b, x, SA, IA, code, work, tolAbs, xMax, dxMax, xLimit, itmax,
                              kc, offset, useOffset);
}

void LINBCGU(State& st, int n, std::span<const double> b, std::span<double> x,
             std::span<const double> SA, std::span<const int> IA, int& code, const SolverWork& work,
             double tolAbs, double tol, double& xMax, double& dxMax, double xLimit, int L,
             int /*nmax*/, int itmax, int kc, std::span<const double> offset, int useOffset,
             int itol, int& dryflag, double& err) {
    err = 0.0;
    code = 0;
    xMax = 0.0;
    dxMax = 0.0;
    if (n < 1) return;
    check_sizes(n, b, x, work);
    const STEUERCOM& sc = st.STEUERCOM;
    bool any_rhs = false;
    for (int i = 0; i < n; ++i) {
        if (std::abs(b[i]) > 1.0E-25) any_rhs = true;
        if (std::abs(SA[i]) >= 1.0E-25 || std::abs(b[i]) <= 1.0E-25) continue;
        const std::string record = common::format_line(
            "(A,I5,A,I8,A,1PE12.4,A,1PE12.4,A,I3)",
            {"***** ERROR in SOLVER LINBCGU, kc-array = ", kc, " active cell number= ", i + 1,
             " Main diagonal = ", SA[i], ", right hand side = ", b[i],
             ", dry cell suppression = ", sc.SUPPRESS});
        to_console_then_listing(st, record);
        if (sc.NPhase >= 2 && sc.SUPPRESS > 0 && dryflag == 0) {
            dryflag = -sc.SUPPRESS;
            const char* repeat = " Repeat solving with changed dry cell suppression !";
            to_console_then_listing(st, repeat);
            code = -77777;
            return;
        }
        code = -1;
        wait_for_line();
        return;
    }
    if (!any_rhs) {
        std::fill_n(x.begin(), n, 0.0);
        code = 1;
        return;
    }
    if (n + 1 >= L) {
        diagonal_solve(n, b, x, SA, xMax, offset, 0);
        code = 1;
        return;
    }
    // Reference norms of the chosen test: of b (itol 1), of the preconditioned
    // b (itol 2 and |itol| >= 3); any other itol has none and no norm test.
    double bnrm = 0.0;
    const int mode = std::abs(itol);
    if (mode == 1) {
        bnrm = VNORM(n, b, itol);
    } else if (mode >= 2) {
        BCGPRECOND(n, b, work.z, SA);
        bnrm = VNORM(n, work.z, itol);
    }
    double znrm = 0.0;
    auto norm_test = [&](double alpha) {
        if (bnrm <= 0.0) return false;
        if (mode == 1) {
            err = VNORM(n, work.r, itol) / bnrm;
        } else if (mode == 2) {
            err = VNORM(n, work.z, itol) / bnrm;
        } else {
            const double zm1nrm = znrm;
            znrm = VNORM(n, work.z, itol);
            if (std::abs(zm1nrm - znrm) > 1.0E-14 * znrm) {
                const double dxnrm = std::abs(alpha) * VNORM(n, work.p, itol);
                err = znrm / std::abs(zm1nrm - znrm) * dxnrm;
                const double xnrm = VNORM(n, x, itol);
                if (err <= 0.5 * xnrm)
                    err /= xnrm;
                else
                    err = znrm / bnrm;
            } else {
                err = znrm / bnrm;
            }
        }
        return err <= tol;
    };
    if (mode >= 3) {
        // The norm of the preconditioned start residual opens the change test.
        check_start_pointer(IA, n, "DSPRSAX");
        product(SA, IA, x, work.r, n);
        for (int i = 0; i < n; ++i) work.zt[i] = (b[i] - work.r[i]) / SA[i];
        znrm = VNORM(n, work.zt, itol);
    }
    bicg_iterations(st, n, b, x, SA, IA, code, work, tolAbs, xMax, dxMax, xLimit, itmax, kc, offset,
                    useOffset, "vector x", norm_test);
}

}  // namespace brisol
