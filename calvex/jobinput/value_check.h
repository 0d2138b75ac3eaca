// The physical ranges of the values Calvex reads from its files (job files,
// the additional input file, the property data) and the reason a reader's
// message gives for a value outside them. Each reader stops with its own
// message, naming its file and line; this is the one test they share.
#pragma once

#include <string>
#include <string_view>

namespace calvex {

enum class Range {
    finite,        ///< any number (not NaN, not infinite)
    positive,      ///< > 0: densities, heat capacities, conductivities, diameters, lengths
    not_negative,  ///< >= 0: walls, flows, fill masses
    fraction,      ///< 0 to 1: porosity as a fraction
    percent,       ///< 0 to 100: porosity in percent
    efficiency,    ///< above 0, at most 100 (percent)
    celsius,       ///< a temperature in °C, above absolute zero
};

/// True when `value` is a finite number within `range`.
bool in_range(double value, Range range);

/// The reason for a value outside its range, "<what> = <value> (erlaubt: > 0)".
std::string out_of_range(std::string_view what, double value, Range range);

/// The value as a message shows it: NaN, Infinity, -Infinity or its digits.
std::string value_text(double value);

}  // namespace calvex
