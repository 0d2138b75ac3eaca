// The load on the ground of a heat pump that serves a load of technology r:
// a fixed-point iteration on the COP, whose lift depends on the cooling of
// the fluid in the evaporator and so on the ground load itself.
#pragma once

#include "calvex/model/ring_pipe_records.h"

namespace calvex::ringpipe {

/// PANTR: drive power, W (0 when the heat pump does not run or its COP does
/// not exceed the drive factor); QERD: load on the ground, W (negative:
/// taken from the ground). QB load, W; TV flow and TS probe-outlet
/// temperature, °C; CP specific heat, J/(kg K); M circulation rate, kg/s.
void LASTCOP(const EWSCOMR& r, double& PANTR, double QB, double TV, double TS, double CP,
             double M, double& QERD);

}  // namespace calvex::ringpipe
