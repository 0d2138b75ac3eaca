// LESDIAR: reads a ring-pipe job back from its job file <job>.dia, echoes it
// on the console with three pauses and converts it to W, m3/s and m.
#pragma once

#include "calvex/model/calvex_records.h"
#include "calvex/ringpipe/ring_pipe_job.h"

namespace calvex::ringpipe {

/// Reads <job>.dia (".dia" at LJOBR of the job name) into state.ewscomr,
/// `job`, the plant name into TEXTTAB line 1 and the ethanol/glycol share
/// into STOFFDIR. On return <job>.err is open on unit 9991 and <job>.dia on
/// unit IUDIAR after the last record read. A missing file, a file of the
/// other technology, a value that does not read and a grid or count the
/// ring-pipe model cannot run stop the run with a message (status 1).
void LESDIAR(State& state, RingPipeJob& job);

/// The units of the simulation for a job as entered: powers kW to W, the
/// circulation rate l/s to m3/s, and DRING from the distance borehole wall to
/// the ring pipes to the diameter of the circle through the pipe centres.
void convert_job_units(EWSCOMR& r, RingPipeJob& job);

}  // namespace calvex::ringpipe
