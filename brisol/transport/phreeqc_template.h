// The PHREEQC template name.phr: its line count (PHRLINES) and its loading
// into memory (PHRTEMPLATE), which also makes the private exchange folder in
// which PHREEQC's input, output and selected output live.
#pragma once

#include <span>
#include <string>

#include "brisol/model/records.h"

namespace brisol {

/// Most template lines accepted (a template of 100000 lines is refused).
inline constexpr int MAXPHRLINES = 99999;

/// Counts the records of the template on `unit` into `nlines` and rewinds it.
/// A read error at record i reports it, waits and keeps the i - 1 records
/// before it; a template that does not end within 99999 records stops the run.
void PHRLINES(State& state, int unit, int& nlines);

/// Reads the `nlines` template lines into lines[0 .. nlines - 1] (the second
/// half of `lines` is the working copy of PHRQRUN), rewrites the "-file"
/// line to temp.sel and tags the moles lines of KINETICS reactants with the
/// reactant's name. Makes the exchange folder (PHRQZAHL.PHRDIR) when there
/// is none yet. `selname` gets "temp.sel", `inputname` "temp.phrq".
void PHRTEMPLATE(State& state, int unit, int nlines, std::span<std::string> lines,
                 std::string& selname, std::string& inputname);

/// Refuses a template (its loaded lines) in which no line's first word is
/// SOLUTION: every PHREEQC cell's block starts at such a line. Writes
/// " ERROR: File "name.phr" has no SOLUTION block !", waits and stops.
void require_solution_block(std::span<const std::string> lines);

/// Makes the exchange folder (mode 0700, by mkdtemp) in the output
/// directory (the name file's path converted as every file name is) once and
/// reports its path on the console and the listing.
void make_exchange_folder(State& state);

}  // namespace brisol
