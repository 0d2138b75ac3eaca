// Sparse products, preconditioner, norms and the biconjugate-gradient solvers.
//
// The solvers perform the products and the preconditioner inline on the
// caller's contiguous arrays and allocate nothing: they run for every flow
// iteration and every transport equation of every part time step.
#include "brisol/flowsolution/sparse_solver.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "brisol/model/listing.h"
#include "common/console.h"
#include "common/edit_format.h"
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
    for (int i = 0; i < n; ++i) {
        double s = SA[i] * x[i];
        for (int k = IA[i]; k < IA[i + 1]; ++k) s += SA[k - 1] * x[IA[k - 1] - 1];
        b[i] = s;
    }
}

inline void transposed_product(std::span<const double> SA, std::span<const int> IA,
                               std::span<const double> x, std::span<double> b, int n) {
    for (int i = 0; i < n; ++i) b[i] = SA[i] * x[i];
    for (int i = 0; i < n; ++i)
        for (int k = IA[i]; k < IA[i + 1]; ++k) b[IA[k - 1] - 1] += SA[k - 1] * x[i];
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
    check_sizes(n, b, x, work);
    code = 0;
    xMax = 0.0;
    if (n + 1 >= L) {
        diagonal_solve(n, b, x, SA, xMax, offset, useOffset);
        dxMax = 0.0;
        code = 1;
        return;
    }
    bicg_iterations(st, n, b, x, SA, IA, code, work, tolAbs, xMax, dxMax, xLimit, itmax, kc, offset,
                    useOffset, "vector_x", [](double) { return false; });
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
        common::console::write_line(record);
        write_listing(st, sc.LSTUNIT, record);
        if (sc.NPhase >= 2 && sc.SUPPRESS > 0 && dryflag == 0) {
            dryflag = -sc.SUPPRESS;
            const char* repeat = " Repeat solving with changed dry cell suppression !";
            common::console::write_line(repeat);
            write_listing(st, sc.LSTUNIT, repeat);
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
