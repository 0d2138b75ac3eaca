// The run of bhe-analytic from the first question to the end.
#pragma once

#include <array>
#include <span>
#include <string>
#include <vector>

#include "bhe-analytic/analytic_records.h"

namespace bhe {

/// The curves of the graph, taken from the result table.
struct GraphCurves {
    int NPLOT = 0;               ///< number of points
    int NCOL = 1;                ///< values per point in PLOTY1 and PLOTY2
    int NCURVE = 1;              ///< number of curve groups
    std::vector<double> PLOTX;   ///< time of each point, days
    std::vector<double> PLOTY1;  ///< marker values, NCOL x NPLOT, first index fastest
    std::vector<double> PLOTY2;  ///< line values, NCOL x NPLOT, first index fastest
};

/// Builds the time grid (and the radius and depth grids), each ending exactly
/// at its last value, and puts the days into column 1 of RESULT.
void ZEITGITTER(ANAPARAM& p, std::span<double> TIME, std::span<double> RADII,
                std::span<double> DEPTHS, std::span<double> RESULT);

/// The legend texts of the graph (40 characters each).
std::array<std::string, 2> legend_texts(const ANAPARAM& p);

/// Takes the curves of the graph from RESULT, leaving out a first row at time 0.
GraphCurves LEGENDE(const ANAPARAM& p, std::span<const double> RESULT);

/// Stops the run (status 1) at the first result that is not a finite number,
/// naming its time and column, so that no table or picture holds NaN or
/// Infinity; the dialog's ranges keep the solutions finite, this is the guard.
void require_finite_results(const ANAPARAM& p, std::span<const double> RESULT,
                            std::span<const double> FIELD2D);

/// The work (time points times grid points) from which a run is named a long
/// one: 5E6 points take a second or more on one core.
inline constexpr double LONG_RUN_POINTS = 5.0e6;

/// The grid points the solution evaluates at each time point: 1 for t, the
/// radii for q, radii x depths for l, and for u and k the 101 depths of the
/// profile that every pass of a time point evaluates.
long long grid_points(const ANAPARAM& p);

/// Says on the console that a run of more than LONG_RUN_POINTS time points
/// times grid points will take long; a smaller run is not named.
void long_run_notice(const ANAPARAM& p);

/// The whole run: dialog, grids, solution, tables, graph and picture, then a
/// wait for one typed line.
void ANAMAIN(ProgramState& state);

}  // namespace bhe
