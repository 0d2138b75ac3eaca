// Routines of other parts of Brisol that the start-up and the time-step
// driver call, declared with their own argument lists (State& first).
//
// Each definition in pending_routines.cpp stops the run with a message that
// names the routine ("<name> is not available yet"). When a subsystem lands,
// its routines move to its own header and their definitions here are deleted.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "brisol/model/records.h"
#include "brisol/model/substance_tables.h"

namespace brisol {

// ---- the control's own later steps --------------------------------------------

/// The closing steps of the start-up, after the thermodynamic tables: start
/// times, restart dialog, initial state, numbering, result files, questions.
void initjob_closing_steps(State& state);

// ---- budgets, transport and reactions of a time step ----------------------------

/// Storage, constant-head and face budget of phase 'l' or 'g' (initial 1: the inventory only).



}  // namespace brisol
