// The NaN and Infinity check of the time-step driver and its message.
#include "brisol/control/finite_state.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "brisol/model/listing.h"
#include "brisol/model/value_check.h"
#include "common/kernels.h"
#include "common/paths.h"
#include "common/stop.h"

namespace brisol {

namespace {

// The step, period and simulated time the message names.
std::string step_text(const State& state) {
    return "time step " + std::to_string(state.NAMENCOM.STEPNO) + " of stress period " +
           std::to_string(state.ZEITCOM.PERIODNO) + " (time " +
           value_text(state.ZEITCOM.SIMTIME) + ")";
}

// Ends the check that found the value: nothing after a call runs, so the callers need no return of
// their own. The message goes out before stop_run, because the run ends there with the error
// status.
[[noreturn]] void stop_on(State& state, const std::string& what, double value,
                          std::string_view where) {
    to_listing_then_console(
        state, state.PAKETCOM.IOUT,
        " ERROR: " + what + " = " + value_text(value) + " in " + step_text(state) + ", " +
            std::string(where) + ": the solution holds no number there, the run stops !");
    common::stop_run(common::EXIT_ERROR);
}

// The first value of `values` that is not finite, as an index; -1 when all are.
long first_not_finite(std::span<const double> values) {
    // Callers test the result for a negative value before casting it to std::size_t; a cast -1
    // would become a huge index.
    return common::simd::first_not_finite(values.data(), values.size());
}

std::string cell_text(const State& state, std::size_t m) {
    const auto& sc = state.STEUERCOM;
    // The index is zero-based with columns running fastest, then rows, then layers. With NROW = 10
    // and NCOL = 20, area is 200 and m = 425 gives layer 3, remainder 25, so row 2 and column 6,
    // all counted from 1.
    const std::size_t area = std::size_t(sc.NROW) * std::size_t(sc.NCOL);
    const std::size_t k = m / area + 1, i = (m % area) / std::size_t(sc.NCOL) + 1,
                      j = m % std::size_t(sc.NCOL) + 1;
    return "cell (layer " + std::to_string(k) + ", row " + std::to_string(i) + ", column " +
           std::to_string(j) + ")";
}

void check_cells(State& state, std::span<const double> values, std::string_view quantity,
                 std::string_view where) {
    // Only the first bad cell in storage order is named, since the run stops on it.
    const long bad = first_not_finite(values);
    if (bad < 0) return;
    stop_on(state, std::string(quantity) + " of " + cell_text(state, std::size_t(bad)),
            values[std::size_t(bad)], where);
}

// Component slices: the quantity named by its number, the temperature last.
void check_slices(State& state, std::span<const double> values, std::string_view quantity,
                  std::string_view where) {
    const auto& sc = state.STEUERCOM;
    const long bad = first_not_finite(values);
    if (bad < 0) return;
    const std::size_t n = std::size_t(sc.NCELL);
    // The array holds one block of NCELL values per component. With NCELL = 200, index 450 gives q
    // = 2 and m = 50, so component 3; it is called the temperature instead when IHEAT is 1 and
    // N_comptot is 3.
    const std::size_t q = std::size_t(bad) / n, m = std::size_t(bad) % n;
    const bool temperature = sc.IHEAT == 1 && int(q) + 1 == sc.N_comptot;
    const std::string name = temperature ? std::string(quantity) + " temperature"
                                         : std::string(quantity) + " concentration of component " +
                                               std::to_string(q + 1);
    stop_on(state, name + " of " + cell_text(state, m), values[std::size_t(bad)], where);
}

}  // namespace

void check_finite_state(State& state, std::string_view where) {
    const auto& sc = state.STEUERCOM;
    const auto& f = state.FELDDESK;
    // A negative count would turn into a huge size in the cast, so it is raised to 0 first.
    const std::size_t n = std::size_t(std::max(sc.NCELL, 0));
    // span::first must not be asked for more elements than the span has, so a field shorter than
    // the count is looked at only as far as it reaches.
    const auto first = [](const std::vector<double>& a, std::size_t count) {
        return std::span<const double>(a).first(std::min(count, a.size()));
    };
    // The order decides what the message names: pressures come before saturations and
    // concentrations, so if several fields are bad the pressure is reported.
    check_cells(state, first(f.HNEW, n), "liquid pressure", where);
    if (sc.NPhase > 0) check_cells(state, first(f.PGAS, n), "gas pressure", where);
    if (sc.NPhase >= 2) check_cells(state, first(f.SWAT, n), "water saturation", where);
    // Without transport the concentration fields are not looked at.
    if (state.SCHALTER.TRANS != 'y') return;
    const std::size_t nc = std::size_t(std::max(sc.NCELLCOMP, 0));
    check_slices(state, first(f.CONC, nc), "mobile", where);
    if (sc.IDUAL == 1) check_slices(state, first(f.CIMM, nc), "immobile", where);
}

void check_finite_budget(State& state) {
    const auto& zc = state.ZEITCOM;
    static constexpr const char* COLUMNS[] = {"cumulative in", "cumulative out", "rate in",
                                              "rate out"};
    // The entry at index NBIL - 1 is left out: NBIL = 5 checks entries 0 to 3. The second
    // condition keeps the index inside BILVAL if NBIL is larger than the table.
    for (int t = 0; t + 1 < zc.NBIL && t < int(zc.BILVAL.size()); ++t)
        for (std::size_t c = 0; c < 4; ++c) {
            // Index c also picks the text in COLUMNS, so that list must keep the column order of
            // BILVAL.
            const double v = zc.BILVAL[std::size_t(t)][c];
            if (std::isfinite(v)) continue;
            std::string name(common::trim(zc.BILNAM[std::size_t(t)]));
            stop_on(state, "fluid budget term \"" + name + "\", " + COLUMNS[c], v,
                    "before the fluid budget is written");
        }
}

}  // namespace brisol
