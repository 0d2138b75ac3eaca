// ERGWASSERR, the result tables of technology r: the step line to the
// console and <job>_h2o_alle.res, the day lines to <job>_h2o_tag.res and the
// yearly ones to <job>_h2o.win, the monthly lines to <job>_h2o.kum and the
// headers of these files and of <job>_h2o.dat. Powers and energies arrive
// per probe and are multiplied by NSONDEN here.
#pragma once

#include <string>

#include "calvex/model/calvex_records.h"

namespace calvex::ringpipe {

inline constexpr int UNIT_RING_ALLE = 200;
inline constexpr int UNIT_RING_DAT = 150;
inline constexpr int UNIT_RING_KUM = 151;
inline constexpr int UNIT_RING_TAG = 152;

/// The values of a step line, per probe: powers kW, energies MWh.
struct RingStepValues {
    double pressure = 0;  ///< pressure value, bar
    double Pgeoth = 0;    ///< ground power QGEOR
    double Pwp = 0;       ///< drive power: heat pump, characteristic drive and pump
    double Ptotal = 0;    ///< delivered heat
    double Tkopf = 0;     ///< head temperature, °C
    double Tvorlauf = 0;  ///< delivered flow temperature, °C
    double Pkaelte = 0;   ///< cooling power
    double Qspuel = 0;    ///< circulation, l/s
    double Wtotal = 0, Werd = 0, Wkaelte = 0;  ///< cumulative heat, ground heat, cold
    double FROmax = 0, RW1K = 0;               ///< largest frost radius, reach of 1 K, m
    double Wwp = 0;                            ///< cumulative drive energy
    double ARBZTOT = 0, ARBZWAE = 0;           ///< yearly seasonal factors
    double FROGOK = 0;                         ///< frost radius of the top layer, m
    double PRIMJAZ = 0;                        ///< primary-energy seasonal factor
};

/// Where the step lies: step counter of the run, day-end flag (<= 0 at the
/// last step of a day), end time (s), step within the period and the
/// period's steps and calendar month (0 when none).
struct RingStepPlace {
    int ITZEIT = 1;
    int day_end = 1;
    double time = 0;
    int KSCHR = 1;
    int period_steps = 1;
    int month = 0;
};

/// Writes the tables of one reported step; blanks characters LJOBR to
/// LJOBR + 3 of `job_path` at the first step. A print level outside 1..4
/// stops the run after a pause.
void ERGWASSERR(State& state, const RingStepPlace& s, const RingStepValues& v,
                std::string& job_path);

}  // namespace calvex::ringpipe
