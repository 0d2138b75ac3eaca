// The steps of the closing start-up that the time-step driver relies on, one
// routine each, in the order initjob_closing_steps runs them.
#pragma once

#include <functional>
#include <string>

#include "brisol/model/records.h"
#include "brisol/transport/phreeqc_coupling.h"

namespace brisol {

std::string time_unit_word(int itmuni);                          ///< "sec." .. "year"
void transport_start_time(State& s, const std::string& word);   ///< TRANSSTART and its record
void restart_dialog(State& s);                                   ///< RESTARTSW and its records
void initial_face_sections(State& s);  ///< TRANSPART at full thickness
void number_unknowns(State& s);  ///< NUNKL, NUNKG, NUNKS, NUNKH; FLOWALL
/// The PHREEQC routines the initial equilibration calls (tests put stand-ins here).
struct PhreeqcRoutines {
    std::function<void(State&, int)> stateini = PHRSTATEINI;
    std::function<void(State&, double, int&, double&)> run = PHRQRUN;
};
/// The initial PHREEQC equilibration and its pause question.
void initial_phreeqc(State& s, const PhreeqcRoutines& routines = {});
void print_stop(State& s);                                       ///< PRINTSTOP and its record
/// Asks a stress-period number after `prompt`: from batch.con while it is
/// active, else from the keyboard until an integer is typed (blank is 0). At the
/// end of input the run stops when `required`, otherwise the answer is 0.
int ask_period_number(State& s, const std::function<void()>& prompt, bool required);
void observation_files(State& s);  ///< one file per point, a repeated name none
void result_files(State& s);       ///< flowrate.dat, observation.dat, budget_N.dat, ...
void ground_heat(State& s);        ///< GROUNDHEAT and its record
void ews_interruption(State& s);   ///< EWSBREAK and its record

/// The closing steps of the start-up, after the thermodynamic tables: start
/// times, restart dialog, initial state, numbering, result files, questions.
void initjob_closing_steps(State& state);

}  // namespace brisol
