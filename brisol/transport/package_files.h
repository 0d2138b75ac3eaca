// The transport package files of the mt3d.in layout: mt3d.in in the input
// directory names the basic transport file and, one line each, the files of
// the advection, dispersion, sink and source mixing and reaction packages
// that the basic transport file switches on. (In the shell layout the job
// file list names them and nothing here runs.)
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "brisol/model/records.h"

namespace brisol {

/// Package units: basic transport, advection, dispersion, reactions, mixing.
inline constexpr int BTN_UNIT = 2025;
inline constexpr int ADV_UNIT = 2026;
inline constexpr int DSP_UNIT = 2027;
inline constexpr int RCT_UNIT = 2028;
inline constexpr int SSM_UNIT = 2029;

/// The input path: the first NINPATH - 1 characters of NAMENCOM.INPATH.
std::string transport_input_path(const State& state);

/// The file name an mt3d.in line gives: from the start of the line (leading
/// blanks skipped) to the end of the first blank-separated word whose
/// file-name part (after its last '\' or '/') holds a '.', keeping the three
/// characters after that '.'; "" when no word has one.
std::string mt3d_file_name(std::string_view line);

/// Opens mt3d.in (input path + "mt3d.in") on `unit` and the basic transport
/// file named by its first line that holds ".bt" (within the first 50
/// characters of the first 100 lines) on unit 2025; mt3d.in stays open after
/// that line. A missing mt3d.in, a missing ".bt" line, a line without a file
/// name or a missing file stop the run with their messages.
void MT3DIN(State& state, int unit);

/// Opens the files of the switched-on packages (advection, dispersion,
/// mixing, reactions: one further mt3d.in line each) and closes mt3d.in.
void MT3DOPEN(State& state, int unit, const std::array<bool, 4>& switches);

/// Shell layout: the job file list must name a basic transport file (.btn);
/// otherwise a message naming the job file list stops the run.
void require_shell_btn(State& state);

/// The interactive file opener (no input reader calls it): asks for the name
/// of the file for `unit` (positive formatted, negative binary on -unit; 0 is
/// refused) or, with a description, for that file, and asks again until the
/// named file opens. Returns the name opened.
std::string open_file_interactively(State& state, int unit, std::string_view description);

}  // namespace brisol
