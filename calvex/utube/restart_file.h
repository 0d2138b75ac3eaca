// The temperature restart file <job>.sav of technology u: the state of the
// ground grid as a little-endian byte stream (no record markers): the period
// KPER (4 bytes), ENERGSUM (8), per cell TEMP, RA, R, DR, DZ (5 x 8), the
// whole ZKO (ima x (kma + 1) x 8), ZELLTYP (4 per cell) and both slices of
// EISDAT (2 x 8 per cell): 12 + 60 n + 8 ima (kma + 1) bytes for n cells.
#pragma once

#include <cstdint>
#include <string>

#include "calvex/model/calvex_records.h"
#include "calvex/utube/utube_arrays.h"
#include "calvex/utube/utube_run.h"

namespace calvex {

inline constexpr int UNIT_RESTART_FILE = 9885;

/// Size in bytes of the restart file of a grid of ima x kma cells.
std::uintmax_t restart_file_size(int ima, int kma);

/// The temporary file a save writes before it replaces the restart file.
std::string restart_temporary_name(const std::string& restart_file);

/// Writes the state of `arrays` and run.ENERGSUM with the period `KPER` to
/// run.restart_file: through a temporary file beside it that then replaces
/// it, so that an interrupted save leaves the previous state whole. The
/// period-end save of the stress-period loop calls it.
void save_restart_file(State& state, const UTubeRun& run, const UTubeArrays& arrays, int KPER);

/// Letter s saves (period run.KPER), letter l loads run.restart_file into
/// `arrays` and run.ENERGSUM: it widens Tminn and Tmaxx to the loaded
/// temperatures, writes the load notice, raises NWARN by 1 and turns the
/// letter into s. A file of another size than this grid's, or one that
/// cannot be read, gives the read error, a wait and a stop (status 1). Any
/// other letter opens and closes the file when it exists.
void SAVTEMP(State& state, UTubeRun& run, UTubeArrays& arrays, char& letter);

}  // namespace calvex
