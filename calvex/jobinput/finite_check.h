// The check that a Calvex run carries numbers only: a fluid temperature,
// power, heat sum or ground temperature that has become NaN or Infinity in a
// time step stops the run (exit status 1) with a message naming the quantity,
// the cell where there is one, the stress period and the step, before any
// result file receives the value. Both technologies share it.
#pragma once

#include <span>
#include <string_view>

#include "common/units.h"

namespace calvex {

/// A named scalar of a step's results.
struct StepValue {
    std::string_view name;  ///< as the message names it ("Eintrittstemperatur TEIN")
    double value = 0.0;
};

/// The index of the first value that is NaN or infinite; -1 when all are numbers.
long first_not_finite(std::span<const double> values);

/// The stop on a value that is no number: " FEHLER: <quantity> = NaN im
/// Zeitschritt <step> der Stressperiode <period>, ..." to the console and
/// <job>.err, then exit status 1.
[[noreturn]] void stop_not_finite(common::UnitTable& units, std::string_view quantity, double value,
                                  int period, int step);

/// Stops on the first of `values` that is not finite.
void check_step_values(common::UnitTable& units, std::span<const StepValue> values, int period,
                       int step);

/// Stops on the first value of a per-cell field that is not finite, naming
/// its cell (i, k) of a grid of `ima` radial cells; a value beyond
/// ima * kma is named by its ring cell (j, i, k) of `jma` angles and `rings`
/// rings (technology r), or by its position when `jma` is 0.
void check_field(common::UnitTable& units, std::span<const double> values, std::string_view quantity,
                 int ima, int kma, int jma, int rings, int period, int step);

/// Stops on the first value of a probe-column table (records of `fields`
/// values per layer, kma layers per column) that is not finite, naming the
/// field f, the layer k and the column c.
void check_columns(common::UnitTable& units, std::span<const double> values,
                   std::string_view quantity, int fields, int kma, int period, int step);

/// Stops on the first value of a table stored column by column with `rows`
/// rows that is not finite, naming its row and column.
void check_table(common::UnitTable& units, std::span<const double> values, std::string_view quantity,
                 int rows, int period, int step);

}  // namespace calvex
