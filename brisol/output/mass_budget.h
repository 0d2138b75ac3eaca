// Transport budgets after a step (MASSBUDGET): the mass-rate and cumulative
// mass budgets per boundary type in the listing, with heat the heat-flow,
// cumulative heat and frost budgets; one row per step in massflux.dat,
// heatflux.dat, wellflux.dat and boundflux.dat (headings once per run) and
// the one-line summaries of name.MAS. It prints what MASSINVENT left.
#pragma once

#include <span>
#include <string>

#include "brisol/model/records.h"
#include "brisol/output/mass_inventory.h"

namespace brisol {

/// KPER, KSTP the stress period and time step, NTRANS the transport part
/// steps done so far, IOUT the listing, MASUNIT name.MAS (written when
/// ZEITCOM.CHKMAS), TOTIM the total elapsed time, names the component names.
void MASSBUDGET(State& st, int KPER, int KSTP, int NTRANS, int IOUT, int MASUNIT, double TOTIM,
                const MassTotals& totals, std::span<const std::string> names);

}  // namespace brisol
