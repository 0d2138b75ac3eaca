// EWSMAIN, Calvex's main program: job name from Calvex.nam, technology
// question, property data, and the hand-over to the technology driver.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "calvex/model/calvex_records.h"

namespace calvex {

/// The main program: runs once from start-up to the return of the driver.
void EWSMAIN(State& state);

// The steps of the main program, in the order it runs them.

/// Reads the first record of Calvex.nam (left open on unit 1001); a missing,
/// empty or unreadable name file is reported and stops the run.
std::string read_name_file(State& state);

/// Scans a name record from its end: LJOB just after the last non-blank
/// character (on a final dot, which is dropped), LPFAD just after the last
/// directory separator ('\' or '/'; 1 without one). LJOB is 0 for a blank record.
void parse_job_name(std::string_view record, int& LJOB, int& LPFAD);

/// Parses and checks the name record and sets the 180-character job name
/// with ".dia" at LJOB; a name that fails a check is reported and stops.
void set_job_name(State& state, std::string_view record);

/// Asks for the technology until the answer begins with u or r (any case)
/// and returns that letter in lower case.
char ask_technology();

/// Prints the description of the chosen technology and the job name.
void confirm_technology(const State& state, char technology);

/// The property records a technology is handed: for u those after the marker
/// record (count n - m), for r those before it (count m - 1, which is -1 and
/// no record when there is no marker).
std::span<const std::string> records_for_technology(const PropertyLineTable& table, char technology,
                                                    int& count);

}  // namespace calvex
