// Restart files: SAVFILE writes the model state to <name>.sav (or the step
// file <name>_step.sav) and reads it back, as the restart letters RESTARTSW
// say. A binary byte stream: a 29-byte header, then the water, gas,
// saturation, concentration and PHREEQC blocks (29 + 160 N + 24 C + 8 P bytes).
#pragma once

#include "brisol/model/records.h"

namespace brisol {

/// Writes (RESTARTSW position 1 'w') or reads ('r', 'R') the restart file on
/// `unit`: > 0 the main file (and with position 4 'y' the copy <name>.sav<p>
/// on unit + 2), < 0 the step file on -unit (`unit` becomes positive). The
/// arrays are the model arrays of FELDDESK; a read stores the saved time in
/// `time`. After every call with position 1 not 'n', positions 1 to 3 are 'w'.
void SAVFILE(State& state, int& unit, int period, double& time, int step);

/// The restart load of a stress period's start: SAVFILE on `unit` with the
/// current stress period.
void SAVFILE(State& state, int unit, double& time, int& step);

/// Name of the restart file of `unit` (< 0: the step file) and of the
/// per-period copy of `period`.
std::string restart_file_name(const State& state, int unit);
std::string restart_copy_name(const State& state, int period);

}  // namespace brisol
