// SIMULU, the driver of technology u (U-tube, double U-tube, coaxial and
// direct-evaporator probes), with the steps of its run that stand on their
// own: the flood-point and print-stop questions and the end of the run.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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

/// What the driver keeps for the whole run besides EWSCOM and its arrays and
/// hands to the preparation and the stress-period loop.
struct UTubeRun {
    JobValues job;                   ///< the job values of the dialog or the job file
    std::array<int, 40> keywords{};  ///< keyword table of <job>.inp: entry j is j when read
    char input_mode = ' ';           ///< f: the job came from the job file
    char inp_letter = ' ';           ///< f: <job>.inp is read
    char restart = 'n';              ///< s, l or n
    std::string restart_file;        ///< <job><suffix>.sav
    int KPER = 0;                    ///< current stress period (a restart save writes it)
    std::string result_name;         ///< job path with the fluid suffix (result tables)
    int d = 0;                       ///< steps per phase
    int phases = 0;                  ///< phases per day
    double Tmaxx_kept = 0;         ///< Tmaxx after the time regime (restored before a restart load)
    double Tminn_kept = 0;         ///< Tminn after the time regime
    double ENERGSUM = 0;           ///< running energy total, stored in the restart file
    double top_mass_flow = 0;      ///< mass flow into the water circuit at the head, kg/s
    int print_stop = 0;            ///< first print-stop period
    std::vector<double> STOFFTAB;  ///< refrigerant property tables
    std::vector<double> FLUESSTAB;  ///< liquid property table
};

struct UTubeArrays;

/// The preparation before the time loop (calvex/utube/preparation.cpp).
void IVOR(State& state, UTubeRun& run, UTubeArrays& a);

/// The stress periods with their time steps (calvex/utube/stress_period_loop.cpp).
void run_stress_periods(State& state, UTubeRun& run, UTubeArrays& a);

/// Whether time step ISTEP of length DT (s) gives the observation line and
/// the result rows: only with probe columns, never for 1e-5 s or less, and
/// not for a pause step shorter than (1 - share) 172800 s / steps per phase
/// when the plant runs above 0.999 of the day (share: BETRSTD as the time
/// regime converted it), except the run's first step.
bool step_gives_output(int NSAEUL, double DT, double share, int ISTEP, int steps_per_phase);

}  // namespace calvex
