// LESINPR: the additional input file <job>.inp of a ring-pipe job
// (technology r). Same file format and keywords as technology u; the blocks
// write the ring-pipe record, its material table with roughness, and the
// ring-pipe driver's arrays.
#pragma once

#include <array>
#include <string>

#include "calvex/jobinput/additional_input_u.h"
#include "calvex/model/calvex_records.h"
#include "calvex/model/ring_pipe_records.h"

namespace calvex {

/// Reads <job>.inp (".inp" written at LJOBR of the job name, left there)
/// into the ring-pipe arrays and EWSCOMR; the dimensions come from MODDIMR.
/// The waste-heat list has 12 entries.
void LESINPR(State& state, EWSCOMR& ewscomr, const MODDIMR& moddimr, AdditionalInputArrays& arrays,
             FieldReaderMemory& memory);

}  // namespace calvex
