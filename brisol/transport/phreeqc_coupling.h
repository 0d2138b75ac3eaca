// The PHREEQC coupling of the transport: the per-cell state handed to and
// taken from PHREEQC (PHRSTATE, PHRSTATEINI), one PHREEQC run over the cells
// (PHRQRUN with its placeholder checks) and the pause after a chosen number
// of runs.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "brisol/model/records.h"

namespace brisol {

/// Failure code of PHRQRUN for an ion balance above IONLIMIT.
inline constexpr int PHR_ION_BALANCE = -10000000;

/// The environment variable that sets the time limit of one PHREEQC call
/// (seconds, a positive number), and the limit when it is not set.
inline constexpr const char* PHREEQC_TIMEOUT_VARIABLE = "BRISOL_PHREEQC_TIMEOUT";
inline constexpr double PHREEQC_TIMEOUT_DEFAULT = 3600.0;

/// The time limit of one PHREEQC call in seconds; a value of the variable
/// that is not a positive number stops the run with its message.
double phreeqc_time_limit();

/// The cell fields that PHRSTATE exchanges with the PHREEQC cell arrays: the
/// current state (C, Cim, pg, Sw) and the old levels its densities use.
struct PhreeqcStateFields {
    std::span<double> C, Cim, pw, pg, Sw;
    std::span<const double> Cold, Cimold, pwold, pgold;
};

/// mode 1: the cell state into CP, CPI, PP, VP (molalities, partial
/// pressures, temperature); 0 or -1: the results back into C and Cim, with
/// -1 also the saturation or gas pressure and, in BILANZCOM.QCLIP, the mass
/// that the negative liquid totals (handed over as none) gain. `gasswitch` 1
/// presets the gas flags.
void PHRSTATE(State& state, int mode, const PhreeqcStateFields& fields, int gasswitch);

/// PHRSTATE on the start-up's level-4 fields with the gas-flag switch 1.
void PHRSTATEINI(State& state, int mode);

/// The list of PHREEQC cells (cells with a positive PHREEQC index, in cell
/// order) into PHRCELLS; n_phreeq becomes their number.
void rebuild_phreeqc_cells(State& state);

/// Writes temp.phrq in the exchange folder, runs PHREEQC there for step length
/// `dt` (model time units) and reads temp.sel back into CP, CPI, QP, PP, VP.
/// Mode PHRQZAHL.PHRMODE (1: rebuild the cell list, check the zzzz codes;
/// 2: zzzz values from the previous temp.sel); 2 after a read-back. `status`:
/// 0, +cell for an unreadable row, a missing column or a value that is no
/// result (not finite, or beyond any concentration), -cell for an empty or
/// short temp.sel or a failed run, PHR_ION_BALANCE when `maxerror` exceeds
/// IONLIMIT. PHREEQC still running after phreeqc_time_limit() is ended and
/// the run stops.
void PHRQRUN(State& state, double dt, int& status, double& maxerror);

/// xxxx with code c in template `line`: checks the code and returns the
/// value of PHREEQC cell n from `values` (CP or CPI layout).
double PHRPARCHECK(State& state, std::string_view line, int c, int n,
                   std::span<const double> values);

/// zzzz with code b in template `line` (mode 1): checks the code and returns QP(n, b).
double PHRCODECHECK(State& state, std::string_view line, int b, int n);

/// The pause after the chosen number of PHREEQC runs: counts the run and,
/// when PHRBREAK is 0, asks after how many runs to pause next (blank or
/// end of input: 1000000). The answer is not recorded in batch.con.
void phreeqc_pause(State& state);

}  // namespace brisol
