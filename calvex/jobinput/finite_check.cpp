// The NaN and Infinity check of Calvex's time steps and its message.
#include "calvex/jobinput/finite_check.h"

#include <cmath>
#include <string>

#include "calvex/jobinput/job_error_file.h"
#include "calvex/jobinput/value_check.h"
#include "common/kernels.h"
#include "common/stop.h"

namespace calvex {

// The index counts from 0, and the checks below take any negative result as "all finite".
long first_not_finite(std::span<const double> values) {
    return common::simd::first_not_finite(values.data(), values.size());
}

void stop_not_finite(common::UnitTable& units, std::string_view quantity, double value, int period,
                     int step) {
    write_console_and_error_file(units, "");
    write_console_and_error_file(
        units, " FEHLER: " + std::string(quantity) + " = " + value_text(value) + " im Zeitschritt " +
                   std::to_string(step) + " der Stressperiode " + std::to_string(period) +
                   ", die Rechnung liefert dort keine Zahl und wird abgebrochen !");
    // Must not return: this function is declared [[noreturn]], and the checks below have no code
    // to handle coming back.
    common::stop_run(common::EXIT_ERROR);
}

void check_step_values(common::UnitTable& units, std::span<const StepValue> values, int period,
                       int step) {
    // The order of the span decides which quantity is named when several are bad, since the first
    // one ends the run.
    for (const StepValue& v : values)
        if (!std::isfinite(v.value)) stop_not_finite(units, v.name, v.value, period, step);
}

void check_field(common::UnitTable& units, std::span<const double> values, std::string_view quantity,
                 int ima, int kma, int jma, int rings, int period, int step) {
    const long bad = first_not_finite(values);
    if (bad < 0) return;
    // Converted only after the sign test, as -1 would turn into a huge unsigned index.
    const std::size_t m = static_cast<std::size_t>(bad);
    const std::size_t I = static_cast<std::size_t>(ima > 0 ? ima : 1);
    const std::size_t cells = I * static_cast<std::size_t>(kma > 0 ? kma : 0);
    std::string where;
    // The radial index i runs fastest, then k: with ima=10 and kma=5, index 23 is cell i=4, k=3.
    if (m < cells) {
        where = " der Zelle (i=" + std::to_string(m % I + 1) + ", k=" + std::to_string(m / I + 1) + ")";
    } else if (jma > 0 && rings > 0) {
        // Ring cells follow the grid cells, with j fastest, then i, then k. With cells=50, jma=4
        // and rings=3, index 70 gives n=20 and so j=1, i=3, k=2.
        const std::size_t n = m - cells, J = static_cast<std::size_t>(jma),
                          R = static_cast<std::size_t>(rings);
        where = " der Ringzelle (j=" + std::to_string(n % J + 1) + ", i=" +
                std::to_string((n / J) % R + 1) + ", k=" + std::to_string(n / (J * R) + 1) + ")";
    } else {
        where = " an Stelle " + std::to_string(m + 1);
    }
    stop_not_finite(units, std::string(quantity) + where, values[m], period, step);
}

void check_columns(common::UnitTable& units, std::span<const double> values,
                   std::string_view quantity, int fields, int kma, int period, int step) {
    const long bad = first_not_finite(values);
    if (bad < 0) return;
    const std::size_t m = static_cast<std::size_t>(bad);
    const std::size_t F = static_cast<std::size_t>(fields > 0 ? fields : 1);
    const std::size_t K = static_cast<std::size_t>(kma > 0 ? kma : 1);
    // Fields run fastest, then layers, then columns: with fields=3 and kma=4, index 17 is value 3
    // of layer 2 in column 2.
    stop_not_finite(units,
                    std::string(quantity) + " (Wert " + std::to_string(m % F + 1) + ", Schicht k=" +
                        std::to_string((m / F) % K + 1) + ", Säule " +
                        std::to_string(m / (F * K) + 1) + ")",
                    values[m], period, step);
}

void check_table(common::UnitTable& units, std::span<const double> values, std::string_view quantity,
                 int rows, int period, int step) {
    const long bad = first_not_finite(values);
    if (bad < 0) return;
    const std::size_t m = static_cast<std::size_t>(bad);
    const std::size_t R = static_cast<std::size_t>(rows > 0 ? rows : 1);
    // Rows run fastest: with rows=8, index 19 is row 4, column 3.
    stop_not_finite(units,
                    std::string(quantity) + " (Zeile " + std::to_string(m % R + 1) + ", Spalte " +
                        std::to_string(m / R + 1) + ")",
                    values[m], period, step);
}

}  // namespace calvex
