// The drivers of the two probe technologies, called once by the main program.
#pragma once

#include <span>
#include <string>

#include "calvex/model/calvex_records.h"
#include "calvex/utube/utube_driver.h"  // SIMULU, technology u

namespace calvex {

/// Technology r (ring of pipes with water circulation): runs the whole job
/// with the `count` property records before the marker record (count is -1
/// when the property data hold no marker).
void SIMULR(State& state, int LPFAD, int LJOB, int count, std::span<const std::string> records);

}  // namespace calvex
