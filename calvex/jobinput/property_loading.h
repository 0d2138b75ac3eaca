// Loading of the property data file Calvex.stf into the property line table.
#pragma once

#include <string>
#include <vector>

#include "calvex/model/calvex_records.h"

namespace calvex {

/// Finds Calvex.stf in the job's directory, else in the working directory,
/// else in the installed data folder (share/calvex beside the program's bin/,
/// common::installed_data_folder), opens it on unit 9997, sizes the property line table from the header and
/// loads it with LADESTF. A missing, unreadable or truncated file is reported
/// and stops the run.
void load_property_data(State& state);

/// Reads the header again from the start of unit 9997 (n is set from it),
/// reads the n records of 250 characters into `table`, sets m to the index of
/// the last record containing "###2D-Daten" (0: none) and closes the file.
void LADESTF(State& state, std::vector<std::string>& table, int& n, int& m);

}  // namespace calvex
