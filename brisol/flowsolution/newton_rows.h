// The forward-difference Newton Jacobian of the two-phase flow system (jacobi)
// and its one-cell rows: the water row (pknewtonl), the gas row (pknewtong)
// and the capillary row (PKNEWTONPC). Each row routine returns the row's
// coefficients in the order of the compacted storage and its right-hand side,
// evaluated at the current (possibly perturbed) fields.
#pragma once

#include <span>

#include "brisol/flowsolution/flow_system.h"

namespace brisol {

/// One row evaluation: the record and right-hand side it returns, the row's
/// cell and the face selectors in the sign form of the perturbed cell.
struct NewtonRow {
    std::span<double> record;                ///< entry 1 the diagonal, then the stored entries
    double rhs = 0.0;                        ///< right-hand side of the row (out)
    int iteration = 1;                       ///< flow iteration of the step (1 the first)
    int status = 0;                          ///< cleared before the call
    int i = 0, j = 0, k = 0;                 ///< row, column and layer of the row's cell
    int li = 0;                              ///< row of the compacted system
    int m = 0;                               ///< cell number
    int selrow = 0, selcol = 0, sellay = 0;  ///< face selectors set by jacobi
    std::span<double> faceC;                 ///< face work record: conductances of the six faces
    std::span<double> faceG;                 ///< face work record: gravity terms of the six faces
};

/// Water row of cell m (positive water code): the terms of FLOWROWLIQ with the
/// faces the selectors admit recomputed and the others taken as stored; wells
/// switch to their limit only where the head flow cannot deliver the rate
/// (all rate wells from the ite maximum minus 3 on). A record whose length
/// differs from the compacted row stops the run after a pause.
void pknewtonl(State& st, PropertyTables& pt, double dt, FlowSystemArrays& a, NewtonRow& row);

/// Gas row of cell m (positive gas code), the one-cell form of FLOWROWGAS in
/// its storage order; the krg scaling value of the cell holds for the call.
void pknewtong(State& st, PropertyTables& pt, double dt, FlowSystemArrays& a, NewtonRow& row);

/// Capillary row of cell m: SATSCALE s, -1, +1 and Pc(S) + s S (empty
/// unless both codes and the domain are positive).
void PKNEWTONPC(State& st, PropertyTables& pt, FlowSystemArrays& a, NewtonRow& row);

/// Row routine of a block (1 water, 2 gas, 3 capillary rows).
using NewtonRowRoutine = void (*)(State&, PropertyTables&, double dt, FlowSystemArrays&, NewtonRow&,
                                  int block);

/// pknewtonl, pknewtong or PKNEWTONPC by the block.
void newton_row(State& st, PropertyTables& pt, double dt, FlowSystemArrays& a, NewtonRow& row,
                int block);

/// Work arrays of jacobi. The fields are those FlowSystemArrays' levels view;
/// jacobi perturbs them and restores them bit for bit.
struct JacobiArrays {
    std::span<double> perturb;   ///< perturbation vector (n; all zero on return)
    std::span<double> residual;  ///< residual b - A (x + dx) of the Picard system (out)
    std::span<double> dx;        ///< correction accumulated over the step (cleared on iteration 1)
    std::span<double> work1, work2, work3;  ///< at least max(24, record length) each
    std::span<double> record;               ///< row buffer (at least 14)
    std::span<double> PL, PG, SW;           ///< current iterate of the fields
    std::span<const int> IROCK;  ///< three slices; slice 3 non-zero: the cell is not perturbed
};

/// Replaces the compacted Picard system of `a` (SA, IA, rhs, x0 over a.ngg
/// rows; the row table one block size into IBOUND) by the forward-difference
/// Jacobian of its rows and returns the residual. Pressures are perturbed on
/// the first iteration or where they moved by eps-P from the old level,
/// saturations strictly inside their domain's limits (downward where the
/// step would reach SWGAS).
void jacobi(State& st, PropertyTables& pt, double dt, int iteration, FlowSystemArrays& a,
            JacobiArrays& w, NewtonRowRoutine rows = newton_row);

}  // namespace brisol
