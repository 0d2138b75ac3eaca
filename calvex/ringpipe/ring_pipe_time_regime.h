// ZEITREGIMER, the time regime of technology r: the stress periods with
// their end times, loads, head temperatures, operating codes and steps, the
// step times of the whole run and, in the monthly mode, the calendar periods
// with their daily profiles.
#pragma once

#include "calvex/model/calvex_records.h"
#include "calvex/ringpipe/ring_pipe_run.h"

namespace calvex::ringpipe {

/// Builds the regime from the job (value mode: SPDATR period by period;
/// monthly mode: the calendar from the start date) into the driver's
/// per-period arrays and ZEITV, in seconds on return. Uses run.loop.NZYK and
/// SCHRITTZ of the step counting and the law/lak flags 28 and 29 of
/// run.keywords. Period ends that do not increase, more periods or steps
/// than counted and a head pressure (ITSY 0) stop the run with a message.
void ZEITREGIMER(State& state, RingPipeRun& run);

}  // namespace calvex::ringpipe
