// Per-component values of the stress-period start of the transport: the
// range of values that can enter the model (INJCMAX, CLOW/CHIGH of BILANZCOM)
// and the characteristic concentration (SRCCMEAN, CREF of STOFFDAT).
#pragma once

#include <span>

#include "brisol/model/records.h"

namespace brisol {

/// Widens CLOW/CHIGH with injection wells, recharge and, at the first period
/// (which also presets them), the initial field. ICBUND holds the liquid
/// slice, then the gas slice; lists are record-major (N-comptot + 23 per well).
void INJCMAX(State& state, int KPER, std::span<const double> CONC, std::span<const double> RECH,
             std::span<const int> IRCH, std::span<const double> CRCH,
             std::span<const int> ICBUND, std::span<const double> WELLS);

/// CREF of every quantity: the mean over the active cells and the inflowing
/// sources of their positive values, at least 0.001 x EPS. BNDFLOW and
/// RIVFLOW are the computed flows of the boundary and river records.
void SRCCMEAN(State& state, std::span<const double> CONC, std::span<const double> RECH,
              std::span<const int> IRCH, std::span<const double> CRCH,
              std::span<const double> EVTR, std::span<const int> IEVT,
              std::span<const double> CEVT, std::span<const int> IBOUND,
              std::span<const int> ICBUND, std::span<const double> WELLS,
              std::span<const double> BNDS, std::span<const double> BNDFLOW,
              std::span<const double> RIVR, std::span<const double> RIVFLOW);

}  // namespace brisol
