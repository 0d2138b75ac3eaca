// The probe-file sums of technology r: EWSSUMMER splits each reported step's
// ground power and cooling value over the probe layers in proportion to the
// heat conducted from ring NKOL+1 into the outermost flow space and adds it to
// the period sums; EWSAUSGABER turns the sums into period means, appends the
// four-line block to ews.<n> and clears them.
#pragma once

#include <span>

#include "calvex/model/calvex_records.h"
#include "calvex/ringpipe/ring_pipe_run.h"

namespace calvex::ringpipe {

/// Mode 0 splits the step over the layers (columns 2, 3 and 6 of EWSSUM,
/// the samples in NTEMP); any other mode adds the step of length dt (s).
/// `cells`, `links` and `temperatures` are the driver's whole IFAUS/IFRING,
/// LKAUS/LKRING and TAUS/TRING arrays. Pe is the probe-file cooling value,
/// Pd the drive power and Ptot the delivered heat, all in kW.
void EWSSUMMER(State& state, int mode, std::span<const int> cells, std::span<const double> links,
               std::span<const double> temperatures, std::span<double> EWSSUM, double Pe,
               double dt, double Pd, double Ptot, double ARBZTOT, std::span<int> NTEMP);

/// The block of period KPER ending at t (s); tprev (the previous period end)
/// becomes t. MONPER holds nstress x 2 values, the month in column 2.
void EWSAUSGABER(State& state, double t, double& tprev, std::span<double> EWSSUM,
                 std::span<int> NTEMP, std::span<const int> MONPER, int KPER);

/// The period end of the driver: the block of loop.KPER at the time of the
/// last step.
void EWSAUSGABER(State& state, RingPipeRun& run);

}  // namespace calvex::ringpipe
