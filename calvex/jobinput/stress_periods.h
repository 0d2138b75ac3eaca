// The stress periods of a technology-u job: asked one by one (STRESSEIN) or
// taken from a thermal response test file (STRESSDIA).
#pragma once

#include <string>

#include "calvex/model/calvex_records.h"

namespace calvex {

/// Asks the values of periods 1 to nstress (mode v) into the period table and
/// sets ITSY; widens Tminn and Tmaxx by the head temperatures given. A
/// cooling power (< 0) for a plant that cannot cool is asked again.
void STRESSEIN(State& state, JobValues& job);

/// True when the period power `kw` is a cooling load (< 0) that the plant of
/// letter `plant` has no use for: only air conditioning (k) cools. The
/// -1e-5 kW that gives a circulation without load its direction is no load.
bool cooling_without_meaning(char plant, double kw);

/// Mode t: for water reads every n-th measured point of the file `name`
/// (time s, input and output temperature, circulation rate) into the period
/// table and lowers nstress to the points stored when the file holds fewer
/// or a data line does not read (reported with its line number); for a
/// refrigerant asks the periods like STRESSEIN. A missing file stops the run.
void STRESSDIA(State& state, JobValues& job, const std::string& name);

}  // namespace calvex
