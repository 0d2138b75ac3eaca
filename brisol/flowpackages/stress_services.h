// The routines of other subsystems that the stress-period input calls once
// per stress period: the restart load (SAVFILE, restart_file.h), the
// transport and heat stress input and the probe file reader. The simulation
// control binds them (the transport and heat routines sit above this
// package); a test can hand in its own table to run periods without them.
#pragma once

#include "brisol/model/records.h"
#include "brisol/model/restart_file.h"

namespace brisol {

/// The routines STRESSINPUT calls that other subsystems provide. Every
/// entry but the restart load must be bound before a period is read.
struct StressServices {
    void (*savfile)(State&, int, double&, int&) = ::brisol::SAVFILE;
    /// MT3D-style source and sink concentrations of the period (unit, IOUT, KPER).
    void (*ssm1rp)(State&, int, int, int) = nullptr;
    /// Stress block of the transport job file for the period (KPER, NPERmod).
    void (*ipins4)(State&, int, int) = nullptr;
    /// Mean source concentration per component.
    void (*srccmean)(State&) = nullptr;
    /// Period block of every probe file ews.<n> (IOUT, NPERmod, KPER, PERLEN).
    void (*q3d_lesen)(State&, int, int, int, double) = nullptr;
};

}  // namespace brisol
