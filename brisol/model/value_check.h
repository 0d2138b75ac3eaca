// The check of a value that a reader takes from an input file: it must be a
// finite number within the physical range of its quantity. A reader that
// meets any other value stops the run with one message naming the reader,
// the file, the record and the value, so that no NaN or meaningless number
// reaches the equations.
#pragma once

#include <limits>
#include <string>
#include <string_view>

#include "brisol/model/records.h"

namespace brisol {

/// The admissible values of a quantity; NaN and +-Inf are never admissible.
struct ValueRange {
    double lower = -std::numeric_limits<double>::infinity();
    double upper = std::numeric_limits<double>::infinity();
    bool lower_included = true;
    bool upper_included = true;
    std::string_view text = "finite";  ///< how the message states the range
};

inline constexpr ValueRange ANY_FINITE{};
inline constexpr ValueRange POSITIVE{0.0, std::numeric_limits<double>::infinity(), false, true,
                                     "> 0"};
inline constexpr ValueRange NOT_NEGATIVE{0.0, std::numeric_limits<double>::infinity(), true, true,
                                         ">= 0"};
inline constexpr ValueRange FRACTION{0.0, 1.0, true, true, "in 0..1"};
inline constexpr ValueRange AT_LEAST_ONE{1.0, std::numeric_limits<double>::infinity(), true, true,
                                         ">= 1"};

/// True when `value` is finite and lies in `range`.
bool admissible(double value, const ValueRange& range);

/// Where a value was read: the reader named in the message, the unit of its
/// file, and the record (-1: the record the unit read last, 0: none named).
struct InputPlace {
    std::string_view reader;
    int unit = 0;
    long record = -1;
};

/// The file open on `unit` as a message names it (relative to the working
/// directory when it lies below it); "unit nn" when no file is open there.
std::string input_file_name(const State& state, int unit);

/// Stops the run when `value` is not admissible: writes
///   " ERROR in <reader>: file <file>, record <n>: <what> = <value> is not <range> !"
/// to the listing IOUT (when open) and to the console and stops with status 1.
void check_input_value(State& state, int IOUT, const InputPlace& place, std::string_view what,
                       double value, const ValueRange& range = ANY_FINITE);

/// The number as the message shows it: an integral value as an integer, any
/// other (NaN and Infinity too) in the form 1PE13.6 without leading blanks.
std::string value_text(double value);

}  // namespace brisol
