// LESDIA: reads a technology-u job back from its job file <job>.dia.
#pragma once

#include "calvex/model/calvex_records.h"

namespace calvex {

/// Reads <job>.dia into the same job values the dialog fills (with the
/// reader's own corrections), the material block into the material table,
/// and echoes every block on the console. On return <job>.dia is open on
/// unit IUDIA after the last record read and <job>.err on unit 9991. A value
/// that the reader has no fallback for and that does not read stops the run
/// with a message naming the file and the line.
void LESDIA(State& state, JobValues& job);

}  // namespace calvex
