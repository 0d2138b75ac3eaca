// Write-back of a transport solution: the solved corrections plus the values
// at the start of the solution become the new values of the quantity's cell
// field, with the phase rules of the two-phase models for components that
// live in the gas phase; the largest change goes to the convergence test.
#pragma once

#include <span>

#include "brisol/model/records.h"

namespace brisol {

/// Phase class of quantity q for the write-back (0 outside the two-phase
/// models and with a phase-rule switch other than 0): 1 liquid-list
/// component; gas-list components 2, or -2 for the vapour as the only gas
/// component, 0 for the vapour beside other gas components and for CO2; 0 else.
int transport_phase_class(const State& st, int q, int phaserule);

/// feldout: mode 0 (the only mode) writes x + x0 of the ngg system cells (code
/// >= 1, and for a component not excluded by a negative flag) into `field`,
/// returns the largest |new - previous| in dmax and its signed difference in
/// dsigned (the first cell that reaches it). A count other than ngg prints
/// the counting error, waits for a typed line and stops with status 1.
void feldout(const State& st, int mode, int ngg, std::span<const double> x,
             std::span<double> field, std::span<const int> code, std::span<double> prev,
             std::span<const int> excl, std::span<const double> x0, double& dmax,
             double& dsigned, int q, std::span<const double> sw, int phaserule);

}  // namespace brisol
