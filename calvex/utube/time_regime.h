// The time regime of a probe job: ZEITZAEHL counts the stress periods and
// time steps (technology r uses it too), ZEITREGIME lays out per stress
// period the end time, load, head temperature and code, steps, calendar month
// and day pattern, and the end time of every time step.
#pragma once

#include <span>
#include <string_view>

#include "calvex/model/calvex_records.h"
#include "common/units.h"

namespace calvex {

/// The work (time steps times cells of the grid) from which a run of
/// technology u is named a long one: 1E8 cell steps take some 5 to 20 s on
/// one core. Technology r, whose cell steps cost about ten times as much,
/// names its runs from RING_LONG_RUN_WORK on.
inline constexpr double LONG_RUN_WORK = 1.0e8;
inline constexpr double RING_LONG_RUN_WORK = 1.0e7;

/// Says on the console (and in <job>.err when it is open) that a run of
/// `steps` time steps on `cells` cells, more than `bound` cell steps, will
/// take long; a smaller run is not named.
void long_run_notice(common::UnitTable& units, long long steps, long long cells,
                     double bound = LONG_RUN_WORK);

/// Counts the periods and steps. Mode flag 0 (monthly): nstress from the
/// calendar walk from start day and month over `end_time` days, the hours per
/// day turned into a day fraction (not for plant o); else d steps by the
/// period count (1 for letter t, user steps when positive) and e = 1.
/// MAXSTEP is the total number of steps + 1000.
void ZEITZAEHL(int start_day, int start_month, double end_time, int& nstress, int& MAXSTEP, int& d,
               int& e, int mode_flag, double& hours_per_day, std::string_view plant_type,
               char mode_letter, int user_steps);

/// The per-period lists and the time vector that ZEITREGIME fills; the
/// driver sizes them (nstress entries, TKOPF and JAHRMONAT 2 * nstress,
/// PHASENLISTE 102 * nstress, TSTEP MAXSTEP).
struct TimeRegimeLists {
    std::span<int> NSTEP;           ///< time steps of period p
    std::span<double> TPEND;        ///< end time of period p, s (mode t: as given)
    std::span<double> QPER;         ///< load of period p, W (heating > 0, cooling < 0)
    std::span<double> TKOPF;        ///< head temperature of period p, °C; entry nstress + p: month
    std::span<double> TSTEP;        ///< end time of every step, s
    std::span<int> IPERART;         ///< head-condition code of period p: 0, -2, -3 or -4
    std::span<double> PHASENLISTE;  ///< monthly: per period days, e and its e phase fractions
    std::span<int> NPHASE;          ///< phases per day of period p
    std::span<int> NPSTEP;          ///< steps per phase of period p
    std::span<double> TVORLAUF;     ///< heating flow temperature of period p, °C
    std::span<int> JAHRMONAT;       ///< year (2p - 1) and month (2p) of period p
    int time_values = 0;            ///< values written into TSTEP
};

/// Builds the time regime from the job (dates, plant letters, ANTSTEU, the
/// period table, annual hours), the EWSCOM plant data and the load profile
/// (block codes 28 law and 29 lak positive when read). Converts the
/// circulation rate to kg/s, days to seconds and kW to W; fills IPHLISTE,
/// KUEHLMON, TSPITZE, TKRIT, PKRIT and widens Tminn, Tmaxx. A time vector
/// that does not increase is reported and stops the run after a typed line.
void ZEITREGIME(State& state, JobValues& job, int d, int e, TimeRegimeLists& lists,
                std::span<const double> STOFFTAB, std::span<const double> FLUESSTAB,
                std::span<const int> block_codes);

/// The peak-load time within the year, s: a time of 365 days or more is
/// reduced by 365 days until it lies strictly between 0 and 365 days (0 after
/// more than 1000 reductions).
double peak_time_in_year(double days);

}  // namespace calvex
