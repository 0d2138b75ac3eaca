// Messages of the job input and of the property library that go to the
// console, to the job's error file <job>.err (unit 9991), or to both.
#pragma once

#include <initializer_list>
#include <span>
#include <string_view>

#include "common/edit_format.h"
#include "common/units.h"

namespace calvex {

/// Writes one record to <job>.err. The error file is open from the job input
/// to the end of the run; before it is opened the record goes nowhere.
void write_error_file(common::UnitTable& units, std::string_view record);
/// Writes the records of a formatted write to <job>.err.
void write_error_file(common::UnitTable& units, std::string_view format,
                      std::span<const common::FVal> values);
void write_error_file(common::UnitTable& units, std::string_view format,
                      std::initializer_list<common::FVal> values);

/// Writes one line to the console and the same record to <job>.err.
void write_console_and_error_file(common::UnitTable& units, std::string_view record);
/// Writes each record of a formatted write to the console and to <job>.err.
void write_console_and_error_file(common::UnitTable& units, std::string_view format,
                                  std::span<const common::FVal> values);
void write_console_and_error_file(common::UnitTable& units, std::string_view format,
                                  std::initializer_list<common::FVal> values);

/// The pause of the property library: asks for ENTER and waits for one typed
/// line (at the end of console input it goes on).
void pause_for_enter();

}  // namespace calvex
