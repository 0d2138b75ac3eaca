// LESINP: the additional input file <job>.inp of a technology-u job, whose
// keyword blocks override cell fields, coordinates, flow spaces, per-period
// and per-layer vectors and values of EWSCOM after the job set-up.
#pragma once

#include "calvex/jobinput/additional_input_arrays.h"
#include "calvex/jobinput/input_field_readers.h"
#include "calvex/model/calvex_records.h"

namespace calvex {

/// Reads <job>.inp (".inp" written at LJOB of the job name) into the arrays
/// and EWSCOM; dimensions, IMEDIUM and iringmax come from EWSCOM. Messages go
/// to the console and <job>.err; a missing file or an unreadable line of the
/// scan stops the run.
void LESINP(State& state, AdditionalInputArrays& arrays, FieldReaderMemory& memory);

}  // namespace calvex
