// The drivers of the two probe technologies, called once by the main program.
#pragma once

#include <span>
#include <string>

#include "calvex/model/calvex_records.h"

namespace calvex {

/// Technology u (U-tube, double U-tube, coaxial, direct evaporator): runs the
/// whole job. `count` property records of technology u (those after the
/// marker record) are handed over in `records`; the job name, LJOB, LPFAD and
/// TEXTTAB are in `state`.
void SIMULU(State& state, int count, std::span<const std::string> records);

/// Technology r (ring of pipes with water circulation): runs the whole job
/// with the `count` property records before the marker record (count is -1
/// when the property data hold no marker).
void SIMULR(State& state, int LPFAD, int LJOB, int count, std::span<const std::string> records);

}  // namespace calvex
