// SIMULU, the driver of technology u (U-tube, double U-tube, coaxial and
// direct-evaporator probes), with the steps of its run that stand on their
// own: the flood-point and print-stop questions and the end of the run.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "calvex/model/calvex_records.h"

namespace calvex {

/// Runs a technology-u job. `count` property records of technology u (those
/// after the marker record) are handed over in `records`; the job name,
/// LJOB, LPFAD and TEXTTAB are in `state`.
void SIMULU(State& state, int count, std::span<const std::string> records);

/// The EWSCOM presets of the driver before the job input.
void preset_utube(State& state);

/// The question's file name: `name` right-aligned in 10, 20, ... 80
/// characters by LJOB (<= 7, <= 17, ... <= 67, else 80), cut to the width.
std::string file_question_name(std::string_view name, int LJOB);

/// Writes `extension` at `position` (1-based) of the name and returns the
/// name up to its end.
std::string put_extension(std::string& name, int position, std::string_view extension);

/// Opens the result tables with the fluid suffix behind the job name
/// (_tag.res, _alle.res, .dat, .kum and, in the monthly mode, .win), raises
/// LJOB by 4 and returns the result-name buffer (the job path with the
/// suffix, "_alle.res" behind it).
std::string open_result_files(State& state);

/// Memory demand of the run in megabytes.
double memory_demand(const EWSCOM& e, int property_count);

/// The restart question: s, l (the file must exist, else a message, a typed
/// line and a stop) or n.
char restart_question(const std::string& restart_file);

/// The flood-point question of a refrigerant probe with an inner refrigerant
/// column: asked once, the verdict written to <job>.err at every call.
void flood_point_question(State& state);

/// The print-stop question (after the flood-point question, which is
/// repeated with it on an answer that is no integer): the period 1..nstress;
/// 0, a blank answer or a value beyond nstress gives nstress.
int print_stop_question(State& state);

/// Closes <job>_alle.res, the error file and the coupling file, and points to
/// the error file when warnings were written.
void end_utube_run(State& state);

}  // namespace calvex
