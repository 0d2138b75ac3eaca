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
    celsius,       ///< a temperature in °C, above absolute zero, at most MAX_CELSIUS
    amount,        ///< at most MAX_AMOUNT in size: powers kW, pressures bar, depths m
    amount_not_negative,  ///< 0 to MAX_AMOUNT: fill masses kg, circulation rates l/s
    length,        ///< above 0, at most MAX_LENGTH: probe lengths m, diameters mm
    length_or_zero,  ///< 0 to MAX_LENGTH: walls and pipes that may be absent (mm), radii m
    material,      ///< above 0, at most MAX_MATERIAL: densities, heat capacities, conductivities
    days,          ///< above 0, at most MAX_DAYS: end times of periods and runs
    seconds,       ///< above 0, at most MAX_DAYS in seconds: measured times
    gauge_bar,     ///< 0 to 999 bar above atmospheric: head pressures within the saturation table
};

/// The bounds of the ranges: no real job comes near them, and a value within
/// them cannot overflow the sums of a run (power times step, heat content).
inline constexpr double MAX_CELSIUS = 500.0;
inline constexpr double MAX_AMOUNT = 1.0e6;
inline constexpr double MAX_LENGTH = 1.0e4;
inline constexpr double MAX_MATERIAL = 1.0e5;
inline constexpr double MAX_DAYS = 1.0e5;

/// True when `value` is a finite number within `range`.
bool in_range(double value, Range range);

/// The reason for a value outside its range, "<what> = <value> (erlaubt: > 0)".
std::string out_of_range(std::string_view what, double value, Range range);

/// The value as a message shows it: NaN, Infinity, -Infinity or its digits.
std::string value_text(double value);

/// The memory of this machine, MBytes (a very large value when it cannot be
/// told), or the memory limit of the process when it is lower: a grid whose
/// arrays need more cannot be allocated.
double machine_megabytes();

/// About the memory the arrays of technology u take for a ground grid of
/// `ima` x `kma` cells, MBytes (an upper estimate): 2.4 kB a cell and 48 bytes
/// a cell for each radial cell, the width of the band solver's factors.
double utube_grid_megabytes(long long ima, long long kma);

/// The reason a reader gives for a grid whose arrays do not fit into this
/// machine: "<grid>: die Felder brauchen etwa <n> MBytes, verfügbar sind <m> MBytes".
/// The most radial columns or layers a technology u grid takes: no probe
/// needs more, and a count beyond it is a typing slip that would run for
/// minutes on gigabytes.
inline constexpr int kGridCountMax = 10000;

std::string grid_too_large(std::string_view grid, double megabytes);

}  // namespace calvex
