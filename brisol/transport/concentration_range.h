// The admissible range of a component per cell (CNMINMAX, CNMINMAX2), its
// check against the current values, the clipping into it (CNCLIP) and three
// small cell-field helpers of the same family.
#pragma once

#include <span>

#include "brisol/model/records.h"
#include "brisol/model/range_check.h"

namespace brisol {

/// Everything the range reads besides the component's own arrays. Lists are
/// record-major; source concentration slices are those of the component.
struct RangeSources {
    std::span<const int> IBOUND;
    std::span<const int> ICBUND;  ///< liquid slice, then gas slice (2 x NCELL)
    std::span<int> SUP;           ///< cell suppression codes (marked +1000 by the check)
    std::span<const double> WELLS, WELLGASRATE, RIVR, RIVFLOW, BNDS, BNDFLOW;
    std::span<const double> RECH, CRCH, EVTR, CEVT;  ///< CRCH, CEVT: the component's slice
    std::span<const int> IRCH, IEVT;
    std::span<const double> QROWL, QCOLL, QLAYL;  ///< liquid face flows (next row, column, layer)
    std::span<const double> QROWG, QCOLG, QLAYG;  ///< gas face flows
    std::span<const double> RATE;                 ///< first-order rate constant per cell
    double DT = 0.0;                              ///< transport sub-step length
    std::span<double> START;  ///< work: lower, then upper bounds before the cell pass (2 x NCELL)
};

/// Mode 0 computes the range of component c, 1 computes and checks, 2 and
/// more only check; `special` selects the component's pass over the gas
/// slice of ICBUND (see the variant rules in the source).
void CNMINMAX(State& state, int c, int mode, int special, std::span<const double> OLD,
              std::span<const double> CUR, const RangeSources& src, std::span<double> cnmin,
              std::span<double> cnmax, RangeResult& res);

/// The range and check of CNMINMAX with the given face flows and ICBUND slice.
void CNMINMAX2(State& state, int c, int mode, std::span<const double> OLD,
               std::span<const double> CUR, const RangeSources& src, std::span<const int> icb,
               bool gas, std::span<double> cnmin, std::span<double> cnmax, RangeResult& res);

/// Clips the solved values of active cells into [cnmin, cnmax] (the upper
/// clip off once code 7 was given), writing both arrays.
void CNCLIP(State& state, std::span<double> CONC, std::span<double> CONC2,
            std::span<const int> icb, int c, std::span<const double> cnmin,
            std::span<const double> cnmax);

/// Fixed cells (code < 0) take the source value in the new, old and iteration arrays.
void copy_fixed_values(std::span<const int> codes, std::span<const double> source,
                       std::span<double> cnew, std::span<double> cold, std::span<double> citer);

/// Domain switch: cells active in both code arrays whose value reaches the
/// domain threshold minus tol get their index negated, the others their
/// index from the second half of `domains`; `switches` counts the changes,
/// `positive` returns the cells left with a positive index.
void switch_domain_indices(std::span<const int> codes1, std::span<const int> codes2,
                           std::span<const double> value, std::span<const double> threshold,
                           double tol, std::span<int> domains, int& switches, int& positive);

/// `given` and 0 unless cell (col, row, lay) carries -666 in `marks`, which
/// leaves both results as they were.
void marked_cell_value(const STEUERCOM& sc, std::span<const int> marks, int col, int row,
                       int lay, double given, double& result, double& zero);

}  // namespace brisol
