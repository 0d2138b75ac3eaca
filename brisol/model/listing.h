// Writing to Brisol's listing, to the console and the listing together, and
// the untyped wait that its messages use.
//
// A message goes to the console and to the listing unit (STEUERCOM.LSTUNIT
// unless a unit is given) either console first or listing first, as each
// routine writes it; every record of the message goes to one before the other.
#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "brisol/model/records.h"
#include "common/edit_format.h"

namespace brisol {

/// Writes one record, or several, to a listing unit when that unit is open (a
/// listing unit of 0, before the listing record is read, writes nothing).
void write_listing(State& state, int unit, std::string_view record);
void write_listing(State& state, int unit, std::span<const std::string> records);

/// Writes records to the console, then the same records to the listing.
void to_console_then_listing(State& state, std::span<const std::string> records);
void to_console_then_listing(State& state, std::string_view record);
void to_console_then_listing(State& state, std::string_view format,
                             std::initializer_list<common::FVal> values);
void to_console_then_listing(State& state, int unit, std::span<const std::string> records);
void to_console_then_listing(State& state, int unit, std::string_view record);
void to_console_then_listing(State& state, int unit, std::string_view format,
                             std::initializer_list<common::FVal> values);

/// Writes records to the listing, then the same records to the console.
void to_listing_then_console(State& state, std::span<const std::string> records);
void to_listing_then_console(State& state, std::string_view record);
void to_listing_then_console(State& state, std::string_view format,
                             std::initializer_list<common::FVal> values);
void to_listing_then_console(State& state, int unit, std::span<const std::string> records);
void to_listing_then_console(State& state, int unit, std::string_view record);
void to_listing_then_console(State& state, int unit, std::string_view format,
                             std::initializer_list<common::FVal> values);

/// Waits for one typed line that is not evaluated (goes on at end of input).
void wait_for_line();

}  // namespace brisol
