// LESINPR: the additional input file <job>.inp of a ring-pipe job
// (technology r). Same file format and keywords as technology u; the blocks
// write the ring-pipe record EWSCOMR of the state, its material table with
// roughness, and the ring-pipe driver's arrays.
#pragma once

#include "calvex/jobinput/additional_input_arrays.h"
#include "calvex/jobinput/input_field_readers.h"
#include "calvex/model/calvex_records.h"

namespace calvex {

/// Reads <job>.inp (".inp" written at LJOBR of the job name, left there)
/// into the driver's arrays and state.ewscomr, whose dimensions size the
/// fields. The waste-heat list has 12 entries; the flow-space table holds six
/// spaces. A start month outside 1..12 (the value mode leaves it at 0) counts
/// as month 1 for the air temperatures.
void LESINPR(State& state, AdditionalInputArrays& arrays, FieldReaderMemory& memory);

}  // namespace calvex
