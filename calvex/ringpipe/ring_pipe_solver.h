// The sparse solver of the ring-pipe time step: a diagonally preconditioned
// biconjugate-gradient iteration on row-indexed sparse storage (A(N+1) is the
// step factor), with the selector of the two products, the diagonal solve and
// the vector check. Storage positions are 1-based: position p is element p - 1.
#pragma once

#include <span>

#include "common/units.h"

namespace calvex::ringpipe {

/// ITER after a breakdown (|akden| <= 1e-100 with a residual left).
inline constexpr int LINBCGU_BREAKDOWN = -98;

/// Solves A X = B from the first guess X. ITOL 1: ERR is the largest change
/// of any X(i) in the iteration; 2: the preconditioned residual over its start;
/// 3 and 4: the estimated error of X (Euclidean or largest-value norm). ITER:
/// iterations done; -999 beyond 2000; -99 for a non-positive right-side norm
/// (ITOL 2 to 4); LINBCGU_BREAKDOWN. Any ITOL outside 1..4 prints "illegal ITOL
/// in LINBCGU", pauses and returns with ITER = 0 and X unchanged.
void LINBCGU(int N, std::span<const double> B, std::span<double> X, int ITOL,
             std::span<const double> A, std::span<const int> IA, int& ITER, std::span<double> p,
             std::span<double> pt, std::span<double> r, std::span<double> rt, std::span<double> z,
             std::span<double> zt, double TOL, double& XMAX, double& ERR);

/// The solve of a system on which LINBCGU fails (ITER -999 or a breakdown):
/// stabilised biconjugate gradients with the diagonal as preconditioner,
/// from X = 0, on the six work vectors of LINBCGU. Done when the residual
/// divided by the diagonal is nowhere above TOL; returns the iterations, or
/// -999 when 2000 do not reach that (X then holds the last iterate).
int solve_stabilised(int N, std::span<const double> B, std::span<double> X,
                     std::span<const double> A, std::span<const int> IA, std::span<double> r,
                     std::span<double> rh, std::span<double> p, std::span<double> v,
                     std::span<double> s, std::span<double> t, double TOL);

/// B = A X, or the transposed product when `transpose` is nonzero.
void DSPRSMV(int N, std::span<const double> X, std::span<double> B, int transpose,
             std::span<const int> IA, std::span<const double> A);

/// X(i) = B(i) / A(i), i = 1 .. N.
void DIAGSOL(int N, std::span<const double> B, std::span<double> X, std::span<const double> A);

/// Stops the run at the first value of the vector that is not a number, naming
/// its position on the console and in <job>.err after a pause.
void NANTEST(common::UnitTable& units, int N, std::span<const double> V);

}  // namespace calvex::ringpipe
