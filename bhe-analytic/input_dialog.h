// The console dialog of bhe-analytic: choice of the solution, its inputs, the
// grid counts and the result files.
#pragma once

#include <array>
#include <string>

#include "bhe-analytic/analytic_records.h"

namespace bhe {

/// The ten answer words of 20 characters each.
using Words = std::array<std::string, 10>;

/// Lower-cases A to Z in the 100 characters of an answer line.
void LOWER100(std::string& line);

/// Splits the 100-character line into words of at most 20 characters at blanks
/// and commas. On entry n is the number of words wanted (1 to 10), on return
/// the number found; an all-blank line gives 0 and leaves the words alone,
/// otherwise words not found read "0". An over-long word is reported, waits
/// for Enter and ends the splitting.
void LESZEILE100(int& n, std::string& line, Words& words);

/// Reads one number from a word as free-format input does; false when the
/// word holds no number.
bool read_number(const std::string& word, double& value);

/// Number of grid points from first to last in steps of step: the points
/// first + k*step up to last, plus a shorter last step when last lies beyond
/// them (at most 100002 points).
int grid_count(double first, double step, double last);

/// Runs the dialog: fills the input record, counts the grids, opens the result
/// files, and returns in `length` the number of characters of the file stem.
void ANAEINGABE(ProgramState& state, int& length);

}  // namespace bhe
