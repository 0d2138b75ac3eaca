// The run of bhe-analytic (see program_run.h).
#include "bhe-analytic/program_run.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "bhe-analytic/analytic_solutions.h"
#include "bhe-analytic/input_dialog.h"
#include "bhe-analytic/result_graph.h"
#include "bhe-analytic/result_tables.h"
#include "common/console.h"
#include "common/graphics_canvas.h"
#include "common/edit_format.h"
#include "common/paths.h"
#include "common/stop.h"

namespace bhe {

namespace {

// Fills grid(1) = first, grid(k) = min(grid(k-1) + step, last).
void fill_grid(std::span<double> grid, double first, double step, double last) {
    // The clamp applies from the second point on, so first=0, step=4, last=10 over four points
    // gives 0, 4, 8, 10, and any further points repeat last.
    for (std::size_t k = 0; k < grid.size(); ++k) grid[k] = k == 0 ? first : std::min(grid[k - 1] + step, last);
}

// Counts below 1 become 0, because a negative int cast to size_t would turn into a huge length.
std::size_t count_of(int n) { return n < 1 ? 0 : static_cast<std::size_t>(n); }

}  // namespace

// Fills the grids that the chosen solution needs and writes the time in days to column 1 of
// RESULT. It may change p.NR, and the spans must already hold NT, NR and NZ entries, since first()
// does not check the length.
void ZEITGITTER(ANAPARAM& p, std::span<double> TIME, std::span<double> RADII,
                std::span<double> DEPTHS, std::span<double> RESULT) {
    fill_grid(TIME.first(count_of(p.NT)), p.TMIN, p.DT, p.TMAX);
    if (p.CHOICE == 'u' || p.CHOICE == 'k') p.NR = 3;
    if (p.CHOICE == 'q' || p.CHOICE == 'l') fill_grid(RADII.first(count_of(p.NR)), p.RMIN, p.DR, p.RMAX);
    if (p.CHOICE == 'l') fill_grid(DEPTHS.first(count_of(p.NZ)), p.ZMIN, p.DZ, p.ZMAX);
    if (p.CHOICE == 't') {
        p.NR = 1;
        RADII[0] = p.RB;
    }
    // RESULT is stored column by column with NT rows each, so its first NT elements are column 1.
    for (int k = 1; k <= p.NT; ++k) RESULT[k - 1] = TIME[k - 1] / SECONDS_PER_DAY;
}

// Both texts start as 40 blanks; with NR of 2 or less the second one stays blank.
std::array<std::string, 2> legend_texts(const ANAPARAM& p) {
    std::array<std::string, 2> text{std::string(40, ' '), std::string(40, ' ')};
    const bool probe = p.CHOICE == 'u' || p.CHOICE == 'k';
    const bool field = p.CHOICE == 'q' || p.CHOICE == 'l';
    if (p.NR > 2) {
        if (probe) {
            text[0] = common::fixed_length("P,kW----, Kopf-Temp.,°C ooo", 40);
            text[1] = common::fixed_length("Sohlentemperatur", 40);
        } else if (field) {
            text[0] = common::fixed_length("Temp.°C,in Radius 1---, 2 oooo", 40);
            text[1] = common::fixed_length("Temp.°C,in Radius 3---, 4 oooo", 40);
        }
    } else {
        if (p.CHOICE == 't') text[0] = common::fixed_length("Leistung,kW", 40);
        if (field) text[0] = common::fixed_length("Temp.°C,in Radius 1 ---,2ooo", 40);
    }
    return text;
}

// Rearranges the RESULT table into curves for two axes, PLOTY1 and PLOTY2, over a shared PLOTX. NR
// must be final here, as it decides which columns are read.
GraphCurves LEGENDE(const ANAPARAM& p, std::span<const double> RESULT) {
    GraphCurves g;
    // Row and column count from 1: with NT=5, row 2 of column 3 is element 2*5+1 = 11.
    const auto result = [&](int row, int column) {
        return RESULT[static_cast<std::size_t>(column - 1) * p.NT + (row - 1)];
    };
    g.NCOL = std::min(p.NR, 2);
    g.NCURVE = p.NR >= 2 ? 2 : 1;
    int s = 0;
    g.NPLOT = p.NT;
    // A first time of zero has no logarithm, so that row is dropped and s shifts each later read
    // down by one row. Only row 1 is tested.
    if (p.NT >= 1 && result(1, 1) <= 0) {  // the time axis is logarithmic
        g.NPLOT = p.NT - 1;
        s = 1;
    }
    const std::size_t n = count_of(g.NPLOT);
    g.PLOTX.assign(n, 0.0);
    g.PLOTY1.assign(n * static_cast<std::size_t>(g.NCOL), 0.0);
    g.PLOTY2.assign(n * static_cast<std::size_t>(g.NCOL), 0.0);
    // Here the curve index runs fastest, unlike in RESULT: with NCOL=2, curve 2 at point 3 is
    // element 1+2*2 = 5.
    const auto y1 = [&](int c, int j) -> double& { return g.PLOTY1[(c - 1) + static_cast<std::size_t>(g.NCOL) * (j - 1)]; };
    const auto y2 = [&](int c, int j) -> double& { return g.PLOTY2[(c - 1) + static_cast<std::size_t>(g.NCOL) * (j - 1)]; };
    for (int j = 1; j <= g.NPLOT; ++j) {
        g.PLOTX[j - 1] = result(j + s, 1);
        if (p.NR > 2) {
            y2(1, j) = result(j + s, 2);
            y1(1, j) = result(j + s, 3);
            y2(2, j) = result(j + s, 4);
            // With NR=3 the table ends at column 4, so that column serves both axes.
            y1(2, j) = p.NR > 3 ? result(j + s, 5) : result(j + s, 4);
        } else {
            y2(1, j) = y1(1, j) = result(j + s, 2);
            if (p.NR == 2) y2(2, j) = y1(2, j) = result(j + s, 3);
        }
    }
    return g;
}

void require_finite_results(const ANAPARAM& p, std::span<const double> RESULT,
                            std::span<const double> FIELD2D) {
    const std::size_t rows = count_of(p.NT);
    for (std::size_t i = 0; i < RESULT.size(); ++i) {
        if (std::isfinite(RESULT[i])) continue;
        // With 5 rows, i=7 gives row 2 (counted from 0) and column 2. NT=0 cannot divide by zero
        // as long as RESULT is then empty, which is how ANAMAIN sizes it.
        const std::size_t row = i % rows, column = i / rows + 1;
        common::stop_run(common::EXIT_ERROR,
                         " FEHLER: Ergebnis nicht endlich bei t = " +
                             common::format_line("(1P,E10.3)", {RESULT[row]}) + " Tage, Spalte " +
                             std::to_string(column) + ", Eingaben prüfen !");
    }
    for (double v : FIELD2D)
        if (!std::isfinite(v))
            common::stop_run(common::EXIT_ERROR,
                             " FEHLER: R-Z-Temperaturfeld nicht endlich, Eingaben prüfen !");
}

// Points evaluated per time step; long long keeps the product of radii and depths from overflowing
// int.
long long grid_points(const ANAPARAM& p) {
    const long long radii = std::max(p.NR, 0), depths = std::max(p.NZ, 0);
    switch (p.CHOICE) {
        case 'q': return radii;
        case 'l': return radii * depths;
        case 'u':
        case 'k': return 101;
        default: return 1;
    }
}

void long_run_notice(const ANAPARAM& p) {
    const long long points = grid_points(p);
    // The product is formed in double, so large counts cannot overflow. The notice only informs
    // and the run goes on.
    if (!(double(std::max(p.NT, 0)) * double(points) > LONG_RUN_POINTS)) return;
    common::console::write_line();
    common::console::write_line(" HINWEIS: Die Lösung rechnet " + std::to_string(p.NT) +
                                " Zeitpunkte auf " + std::to_string(points) +
                                " Gitterpunkten, die Rechnung dauert entsprechend lange !");
}

void ANAMAIN(ProgramState& state) {
    ANAPARAM& p = state.anaparam;
    // 1. Dialog.
    p.NR = 1;
    p.UNITTEMP = 0;
    int length = 0;
    // The dialog has to come first, since its choice and counts size all the arrays below.
    ANAEINGABE(state, length);
    long_run_notice(p);

    // 2. Arrays of the run.
    const bool layer = p.CHOICE == 'l';
    // ZEITGITTER sets the same value, but only after RESULT has been allocated, so NR must be 3
    // already here.
    if (p.CHOICE == 'u' || p.CHOICE == 'k') p.NR = 3;
    std::vector<double> TIME(count_of(p.NT));
    // One column for the time plus NR result columns.
    std::vector<double> RESULT(count_of(p.NT) * (count_of(p.NR) + 1), 0.0);
    // At least one element, because ZEITGITTER writes RADII[0] for choice 't'.
    std::vector<double> RADII(std::max<std::size_t>(count_of(p.NR), 1));
    std::vector<double> DEPTHS(layer ? count_of(p.NZ) : 1);
    std::vector<double> FIELD2D(layer ? 9 * count_of(p.NR) * count_of(p.NZ) : 1, 0.0);

    // 3. to 5. Grids, solution, tables.
    ZEITGITTER(p, TIME, RADII, DEPTHS, RESULT);
    ANALOES(p, state.units, TIME, RADII, DEPTHS, RESULT, FIELD2D);
    // These overwrite what the solution left in the first row, so they must follow ANALOES;
    // without a time row there is no element to write.
    if ((p.CHOICE == 'u' || p.CHOICE == 'k') && p.NT >= 1) {
        RESULT[2 * count_of(p.NT)] = p.TB;       // row 1, column 3: outlet = inlet
        RESULT[3 * count_of(p.NT)] = p.TMITTEL;  // row 1, column 4: undisturbed mean
    }
    // Checked before the tables and the graph, so a value that is not finite stops the run instead
    // of reaching them.
    require_finite_results(p, RESULT, FIELD2D);
    ERGTABELLE(p, state.units, RADII, DEPTHS, RESULT, FIELD2D);

    // 6. to 9. Legends, curves, picture name, graph.
    const std::array<std::string, 2> LEGENDTEXT = legend_texts(p);
    GraphCurves curves = LEGENDE(p, RESULT);
    // The stem is cut to the length reported by the dialog and stripped of trailing blanks, so
    // that ".bmp" follows the name directly.
    const std::string stem(common::trim_right(p.STEM.substr(0, static_cast<std::size_t>(length))));
    const std::string picture_name = common::fixed_length(stem + ".bmp", 100);
    common::GraphicsCanvas window;
    ANAGRAFIK(curves.NCURVE, curves.NPLOT, curves.PLOTX, curves.PLOTY1, curves.PLOTY2, p.STEM, window,
              picture_name, p.CHOICE, curves.NCOL, LEGENDTEXT);

    // 10. Wait for Enter; the stop closes the result files.
    common::console::read_line();
}

}  // namespace bhe
