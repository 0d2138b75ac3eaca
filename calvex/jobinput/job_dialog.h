// EWinputdia: the console dialog of a technology-u job, which saves the
// answers in the job file <job>.dia.
#pragma once

#include <string>
#include <string_view>

#include "calvex/model/calvex_records.h"

namespace calvex {

/// Asks the job question by question, fills `state.ewscom`, the ethanol or
/// glycol percentage in `state.stoffdir`, TEXTTAB and `job`, and writes
/// <job>.dia through <job>_temporaer.dia. On return <job>.dia is open on unit
/// IUDIA after its last record and <job>.err is open on unit 9991. The driver
/// presets Tmaxx, Tminn and IANLSW and allocates the period table.
void EWinputdia(State& state, JobValues& job);

/// Opens <job>.err on unit 9991 for the job input.
void open_error_file(State& state);

/// Writes `extension` at position LJOB of the job name and returns the name
/// of that file (path, name and extension).
std::string job_file_name(State& state, std::string_view extension);

}  // namespace calvex
