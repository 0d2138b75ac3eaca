// Face mass flows of one phase after a pressure solution (QFLUXPHASE) and the
// vector helpers of the coupled step.
#pragma once

#include <cstdint>
#include <span>

#include "brisol/model/records.h"

namespace brisol {

/// Face flows toward the next row, column and layer, stored at the cell on
/// the lower-index side, positive leaving it, in kg per model time unit (the
/// kg/s of the faces times SECPERUNIT). CFACE/GFACE: column, row, layer
/// blocks. A face counts when both codes are non-zero and its OPEN value is
/// positive (empty OPEN spans: every face between cells of non-zero code is
/// open). QFMAX is the largest flow, QFCHANGE the largest relative change
/// of flows above |QFTOL| (0 when |QFTOL| < 1e-10). QROWOLD, QCOLOLD and
/// QLAYOLD receive the flows of the previous call; empty spans keep none.
/// The liquid flows are VYL, VXL, VZL, the gas flows VYG, VXG, VZG. `level`
/// (FlowSystemArrays::level): the gravity terms of the column and row faces
/// are +0 and their blocks of GFACE are not read. The places of the faces
/// below the last layer (QLAY of its cells) are neither read nor written:
/// they hold the zeros of their allocation (or what a restart file brought).
/// `closed` (with empty OPEN spans): the faces whose bits it sets are not
/// open (FaceSectionsKept::closed: three slices of (NCELL + 63) / 64 words).
void QFLUXPHASE(const State& st, std::span<const int> IBOUND, std::span<const double> PPHASE,
                std::span<double> QROW, std::span<double> QCOL, std::span<double> QLAY,
                std::span<const double> OPENROW, std::span<const double> OPENCOL,
                std::span<const double> OPENLAY, std::span<const double> CFACE,
                std::span<const double> GFACE, std::span<double> QROWOLD, std::span<double> QCOLOLD,
                std::span<double> QLAYOLD, double& QFMAX, double QFTOL, double& QFCHANGE,
                bool level = false, const std::uint64_t* closed = nullptr);

/// X3(i) = W X1(i) + (1 - W) X2(i), i = 1..N.
void VECMIX(std::span<const double> X1, std::span<const double> X2, double W, std::span<double> X3,
            int N);

/// Y(i) = 1 - X(i), i = 1..N.
void VECONEMINUS(std::span<const double> X, std::span<double> Y, int N);

/// Reports on the console and the listing `unit` that the run goes on with a
/// solution that did not converge.
void WARNNOCONV(State& st, int unit);

}  // namespace brisol
