// Writing to Brisol's listing and the untyped wait that its messages use.
#pragma once

#include <string_view>

#include "brisol/model/records.h"

namespace brisol {

/// Writes one record to a listing unit when that unit is open (a listing
/// unit of 0, before the listing record is read, writes nothing).
void write_listing(State& state, int unit, std::string_view record);

/// Waits for one typed line that is not evaluated (goes on at end of input).
void wait_for_line();

}  // namespace brisol
