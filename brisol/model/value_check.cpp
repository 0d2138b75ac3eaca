// The finite-and-in-range check of input values and its message.
#include "brisol/model/value_check.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <filesystem>
#include <system_error>
#include <utility>

#include "brisol/model/listing.h"
#include "common/console.h"
#include "common/edit_format.h"
#include "common/paths.h"
#include "common/stop.h"

namespace brisol {

// Tests a number taken from an input file against a range and stops the run with one message when
// it fails. check_input_value asks admissible first and returns at once for a good value, so the
// file name and record are looked up only for a rejected one. Ranges whose limits depend on the
// job are built by the functions returning ScaledRange, which converts to the ValueRange that the
// check takes. The test for finite values comes before the comparisons, since an included infinite
// bound would otherwise let Infinity pass.
bool admissible(double value, const ValueRange& range) {
    if (!std::isfinite(value)) return false;
    const bool above = range.lower_included ? value >= range.lower : value > range.lower;
    const bool below = range.upper_included ? value <= range.upper : value < range.upper;
    return above && below;
}

// range_.text is a view into text_, so it is set only once text_ exists, and a member-wise copy
// would view another object's string. nonfinite_text is not owned and must outlive the object.
ScaledRange::ScaledRange(double lower, double upper, bool lower_included, std::string text,
                         std::string_view nonfinite_text)
    : text_(std::move(text)), range_{lower, upper, lower_included, true, {}} {
    range_.text = text_;
    range_.nonfinite_text = nonfinite_text;
}

ScaledRange per_time_unit(double per_second, double SECPERUNIT, bool signed_values,
                          std::string_view unit) {
    // 1E4 a second with SECPERUNIT 86400 gives 8.64E8; a SECPERUNIT of zero or less counts as 1.
    const double bound = per_second * (SECPERUNIT > 0.0 ? SECPERUNIT : 1.0);
    const std::string b = std::string(common::trim(common::format_line("(1PE9.2)", {bound})));
    const std::string s = std::string(common::trim(common::format_line("(1PE9.2)", {per_second})));
    std::string text = signed_values ? "within -" + b + ".." + b : "at most " + b;
    text += " (" + s + " " + std::string(unit) + " a second)";
    return ScaledRange(signed_values ? -bound : -std::numeric_limits<double>::infinity(), bound,
                       true, std::move(text));
}

ScaledRange list_length_range(int NCELL) {
    // Computed in double because twice a large NCELL can overflow an int; 500 cells give 2000.
    const double limit = 2.0 * double(std::max(NCELL, 0)) + 1000.0;
    return ScaledRange(0.0, limit, true,
                       "in 0.." + value_text(limit) + " (two a cell of the grid and 1000 more)");
}

// 0.001f lies slightly above 0.001, so 1/factor is about 999.99995 and would reject 1000; the
// extra 1E-6 lifts the bound to about 1000.001.
ScaledRange mass_fraction_range(double factor) {
    // The factors are single-precision literals (0.001f): a mass fraction of
    // exactly 1 must pass their rounding.
    const double bound = (1.0 + 1.0e-6) / (factor > 0.0 ? factor : 1.0);
    const std::string b = std::string(common::trim(common::format_line("(1PE9.2)", {bound})));
    return ScaledRange(-bound, bound, true, "within -" + b + ".." + b + " (a mass fraction of 1)",
                       "finite");
}

ScaledRange upper_bound(double upper, std::string_view why) {
    return ScaledRange(-std::numeric_limits<double>::infinity(), upper, true,
                       "at most " + value_text(upper) + " (" + std::string(why) + ")");
}

std::string input_file_name(const State& state, int unit) {
    const auto path = state.units.file_of(unit);
    if (!path) return "unit " + std::to_string(unit);
    std::error_code ec;
    const std::filesystem::path cwd = std::filesystem::current_path(ec);
    if (!ec) {
        const std::filesystem::path rel = path->lexically_relative(cwd);
        // A leading ".." means the file lies outside the working directory; the path is then given
        // as stored.
        if (!rel.empty() && *rel.begin() != "..") return rel.generic_string();
    }
    return path->generic_string();
}

std::string value_text(double value) {
    // The limit of 1E15 keeps the cast within long long; 3.0 gives "3" and 2.5 gives
    // "2.500000E+00".
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1.0e15)
        return std::to_string(static_cast<long long>(value));
    return std::string(common::trim(common::format_line("(1PE13.6)", {value})));
}

void check_input_value(State& state, int IOUT, const InputPlace& place, std::string_view what,
                       double value, const ValueRange& range) {
    if (admissible(value, range)) return;
    const long record = place.record < 0 ? state.units.record_number(place.unit) : place.record;
    std::string text =
        " ERROR in " + std::string(place.reader) + ": file " + input_file_name(state, place.unit);
    if (record > 0) text += ", record " + std::to_string(record);
    std::string_view stated = range.text;
    // Infinity also exceeds a finite upper bound, so this case is settled first and upper_text is
    // left to finite values.
    if (!std::isfinite(value)) {
        if (!range.nonfinite_text.empty()) stated = range.nonfinite_text;
    } else if (!range.upper_text.empty() &&
               (range.upper_included ? value > range.upper : value >= range.upper)) {
        stated = range.upper_text;
    }
    text += ": " + std::string(what) + " = " + value_text(value) + " is not " +
            std::string(stated) + " !";
    to_listing_then_console(state, IOUT, text);
    common::stop_run(common::EXIT_ERROR);
}

}  // namespace brisol
