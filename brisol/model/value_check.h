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
    /// How the message states the upper bound alone, for a value above it
    /// (empty: `text`).
    std::string_view upper_text = {};
    /// How the message states the range for NaN and Infinity (empty: `text`).
    std::string_view nonfinite_text = {};
};

inline constexpr ValueRange ANY_FINITE{};
inline constexpr ValueRange POSITIVE{0.0, std::numeric_limits<double>::infinity(), false, true,
                                     "> 0"};
inline constexpr ValueRange NOT_NEGATIVE{0.0, std::numeric_limits<double>::infinity(), true, true,
                                         ">= 0"};
inline constexpr ValueRange FRACTION{0.0, 1.0, true, true, "in 0..1"};
inline constexpr ValueRange AT_LEAST_ONE{1.0, std::numeric_limits<double>::infinity(), true, true,
                                         ">= 1"};

/// Heads, elevations, stages and boundary heads (m; a gas boundary's or a
/// pressure entry's value in bar): no real aquifer lies beyond +-1E5.
inline constexpr ValueRange HEAD_RANGE{-1.0e5, 1.0e5, true, true, "within -1E5..1E5"};
/// The upper bound of depths (m) that a layer or a well can have (checked
/// after their lower bound).
inline constexpr ValueRange DEPTH_BOUND{-std::numeric_limits<double>::infinity(), 1.0e5, true,
                                        true, "at most 1E5"};
/// Temperatures (°C) of a real job: from absolute zero to 1000 °C.
inline constexpr ValueRange TEMPERATURE_RANGE{-273.15, 1000.0, true,   true,
                                              "within -273.15..1000", {}, "finite"};
/// Marks of missing values or of cells outside the model (the inactive
/// concentration): any finite value within +-1E30.
inline constexpr ValueRange MARK_RANGE{-1.0e30, 1.0e30, true, true, "within -1E30..1E30", {}, "finite"};
/// The upper bound of the step multiplier TSMULT (checked after > 0): the step
/// lengths of a period then stay finite for any step count.
inline constexpr ValueRange STEP_MULTIPLIER_BOUND{-std::numeric_limits<double>::infinity(), 100.0,
                                                  true, true, "at most 100"};

// Limits a second: a quantity read per model time unit may reach its limit
// times the seconds of that unit (SECPERUNIT).
/// Liquid well rates: +-1E4 m3/s, beyond the largest river.
inline constexpr double WELL_RATE_PER_SECOND = 1.0e4;
/// Gas well rates: +-1E6 m3 at standard conditions a second.
inline constexpr double GAS_RATE_PER_SECOND = 1.0e6;
/// Heat and probe well rates (a heat flow, a probe's cap): +-1E15 a second.
inline constexpr double HEAT_RATE_PER_SECOND = 1.0e15;
/// Recharge and evapotranspiration fluxes: +-1 m/s, which no real flux reaches.
inline constexpr double FLUX_PER_SECOND = 1.0;
/// Conductances of drains, rivers and head-dependent boundaries: 0 to 1E10 m2/s.
inline constexpr double CONDUCTANCE_PER_SECOND = 1.0e10;
/// Length of a stress period and the simulated time: at most a million years.
inline constexpr double LONGEST_TIME_SECONDS = 3.1536e13;

/// A range whose bounds and text are made at run time (a limit per second over
/// the model time unit, a count limit of the grid). It owns its text, so it
/// is neither copied nor moved.
class ScaledRange {
  public:
    ScaledRange(double lower, double upper, bool lower_included, std::string text,
                std::string_view nonfinite_text = {});
    ScaledRange(const ScaledRange&) = delete;
    ScaledRange& operator=(const ScaledRange&) = delete;
    operator const ValueRange&() const { return range_; }

  private:
    std::string text_;
    ValueRange range_;
};

/// The bound of a quantity read per model time unit whose magnitude may reach
/// `per_second` times SECPERUNIT: within -bound..bound, or with
/// `signed_values` false at most the bound (its lower limit checked before).
/// The text names the bound in the model time unit and per second.
ScaledRange per_time_unit(double per_second, double SECPERUNIT, bool signed_values,
                          std::string_view unit);

/// A maximum list length that allocates its lists: 0 to twice the cells of
/// the grid and 1000 more.
ScaledRange list_length_range(int NCELL);

/// A concentration of a file whose values times `factor` are mass fractions:
/// within -1/factor..1/factor, a mass fraction of 1 either way.
ScaledRange mass_fraction_range(double factor);

/// The upper bound `upper` with the text "at most <upper> (<why>)".
ScaledRange upper_bound(double upper, std::string_view why);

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
