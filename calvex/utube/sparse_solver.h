// The ground field's linear system in row-indexed sparse storage and the
// operations on it: the two matrix products, the vector norm and blend of the
// solver family, the diagonally preconditioned biconjugate-gradient solver
// (LINBCGUS; the time step takes it for the systems its band factors cannot
// take) and its general form with a selectable test (LINBCGU). Storage
// positions are 1-based: position p is element p - 1.
#pragma once

#include <span>

namespace calvex {

/// y = A x. Checks IA(1) = n + 2 first ("Mismatch vector IA in DSPRSAX",
/// with a pause) and forms the product all the same.
void DSPRSAX(std::span<const double> A, std::span<const int> IA, std::span<const double> X,
             std::span<double> B, int N);

/// y = A^T x, with the same check ("Mismatch vector IA in DSPRSTX").
void DSPRSTX(std::span<const double> A, std::span<const int> IA, std::span<const double> X,
             std::span<double> B, int N);

/// For itol > 3 the largest |x(i)| (n >= 1), otherwise the Euclidean norm
/// (0 for n <= 0).
double VNORM(int n, std::span<const double> x, int itol);

/// out(i) = w a(i) + (1 - w) b(i), i = 1 .. n; out may be a or b.
void VRELAX(std::span<const double> a, std::span<const double> b, double w, std::span<double> out,
            int n);

/// The six work vectors of the solvers, each of length n at least.
struct SolverWork {
    std::span<double> p, pt, r, rt, z, zt;  ///< p, p~, r, r~, z, z~
};

/// The six work vectors cut from one block of 6 * cells values, each
/// `cells` long.
SolverWork solver_work(std::span<double> block, int cells);

/// Solves A x = b from the start vector x until the largest change of an
/// unknown in one iteration is at most tol, or the residual has come down to
/// the round-off of forming b - A x (normwise backward error 1e-14); SA(n + 1)
/// holds the step factor. iter: iterations done, or -999 when more than 2000
/// were needed (at most 2001 run), a change is not a number or the method
/// broke down (a step of 0 with the residual still standing). A zero
/// diagonal element is a broken invariant of the assembly. itol is accepted
/// for the family's interface and not evaluated.
void LINBCGUS(int n, std::span<const double> b, std::span<double> x, int itol,
              std::span<const double> SA, std::span<const int> IA, int& iter,
              const SolverWork& work, double tol, double& xmax, double& dxmax);

/// The general form: itol 1 to 4 selects the error estimate err (residual,
/// preconditioned residual, or the estimated error of x in the Euclidean or
/// maximum norm); the loop ends when err <= tol. Any other itol prints
/// "illegal ITOL in LINBCGU", pauses and returns with iter = 0, x unchanged.
void LINBCGU(int n, std::span<const double> b, std::span<double> x, int itol,
             std::span<const double> SA, std::span<const int> IA, int& iter, const SolverWork& work,
             double tol, double& xmax, double& err);

}  // namespace calvex
