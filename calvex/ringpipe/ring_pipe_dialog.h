// EWinputdiaR, the console dialog of a technology-r job: every job value is
// asked in order with its defaults and corrections, the job is written as
// <job>.dia (through <job>_temporaer.dia) and the values are converted into
// the units of the simulation.
#pragma once

#include "calvex/model/calvex_records.h"
#include "calvex/ringpipe/ring_pipe_run.h"

namespace calvex::ringpipe {

/// Asks the job, fills state.ewscomr, run.job, TEXTTAB lines 1 to 3 and the
/// ethanol/glycol share of the property directory, and writes <job>.dia
/// (every record 200 characters). On return <job>.err is open on unit 9991
/// and <job>.dia on unit IUDIAR, positioned after its last record.
void EWinputdiaR(State& state, RingPipeRun& run);

/// Writes the records of the job file for the job as held before the unit
/// conversions (kW, l/s, mm as entered) to `unit`: from the title to the
/// observation points. `antsteu` is the control letter of the control record.
void write_ring_job_records(State& state, const RingPipeJob& job, int unit, char antsteu);

}  // namespace calvex::ringpipe
