// Routines of other parts of Brisol that the stress-period input calls once
// per stress period: the restart load (SAVFILE, restart_file.h), the transport and heat stress input
// and the probe file reader. Their owners (simulation control, transport
// input, heat transport) replace these definitions; until then each stops the
// run with "<NAME> is not available yet".
//
// StressServices bundles them so that STRESSINPUT calls them through one
// table; a test can hand in its own table to run periods without them.
#pragma once

#include "brisol/model/records.h"
#include "brisol/model/restart_file.h"

namespace brisol {

/// MT3D-style source and sink concentrations of the period.
void SSM1RP(State& state, int unit, int IOUT, int KPER);

/// Stress block of the transport job file for the period (well values,
/// boundary concentrations, temperatures).
void IPINS4(State& state, int KPER, int NPERmod);

/// Mean source concentration per component.
void SRCCMEAN(State& state);

/// Period block of every probe file ews.<n> on unit 7000 + n.
void q3d_lesen(State& state, int IOUT, int NPERmod, int KPER, double PERLEN);

/// The routines STRESSINPUT calls that other subsystems provide.
struct StressServices {
    void (*savfile)(State&, int, double&, int&) = ::brisol::SAVFILE;
    void (*ssm1rp)(State&, int, int, int) = SSM1RP;
    void (*ipins4)(State&, int, int) = IPINS4;
    void (*srccmean)(State&) = SRCCMEAN;
    void (*q3d_lesen)(State&, int, int, int, double) = ::brisol::q3d_lesen;
};

}  // namespace brisol
