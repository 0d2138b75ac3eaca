// The probe coupling file ews.<n> that Brisol reads as the heat source of a
// well: its name and its three header lines (the period blocks follow at the
// stress-period ends with the same number format).
#pragma once

#include <string>

#include "calvex/model/calvex_records.h"
#include "calvex/utube/utube_arrays.h"

namespace calvex {

inline constexpr int UNIT_COUPLING_FILE = 666;

/// "ews." followed by n (one digit up to 9, two up to 99, nothing beyond).
std::string coupling_file_name(int n);

/// Opens ews.<NSONDE3D> in the working directory on unit 666 (replacing an
/// old file), sets IUEWS and writes the three header lines: counts, capture
/// radius, dz of the first ground column and the limits; the node depths of
/// the first ground column; the temperatures of column ima (layers 1..kmab).
void write_coupling_header(State& state, const UTubeArrays& a);

}  // namespace calvex
