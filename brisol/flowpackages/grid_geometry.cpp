// Connection factors with flow barriers, cell-centre elevations and
// thicknesses, and the row and column coordinates.
#include "brisol/flowpackages/grid_geometry.h"

#include <algorithm>
#include <string>
#include <vector>

#include "brisol/flowpackages/hfb1.h"
#include "brisol/flowpackages/package_input.h"
#include "brisol/model/listing.h"
#include "brisol/model/value_check.h"
#include "common/console.h"
#include "common/stop.h"

namespace brisol {

namespace {
// Turns the grid input into the geometry and connection factors. DZCHECK first fills the factors,
// then replaces TOP and BOT and switches off thin cells, forms the coordinates, and last lets the
// barriers reduce the factors. Since TOP and BOT are overwritten in place, a second call on the
// same arrays would give wrong elevations. The barrier table must be in the layout of HFB1READ:
// rows in layer order, with the count of each layer in NBARLAY.
constexpr std::string_view FMT_THIN_CELL =
    "(1X,'layer thickness <= 0 in cell j = ',I3,' i = ',I3,' k = ',I3)";
constexpr std::string_view FMT_THIN_SUMMARY =
    "(1X,'Flow: Number of cells with dz <= 0 : ',I5/' Go on with these cells SET passive ?'/)";
constexpr std::string_view FMT_LOCATION_ERROR =
    "(1X,'ERROR DETECTED IN LOCATION DATA  OF BARRIER NO.',I4)";

// Factor of a connection of transmission T (already scaled by F) in series
// with a barrier of conductivity/width c. A barrier of 0 on a connection that
// is already closed keeps it closed (instead of 0/0).
double barrier_factor(double c, double T, double F) {
    // In series the connection is c * T * F / (c + T * F); dividing by T leaves the factor to
    // store. With c = 1, T = 3 and F = 1 the factor is 0.25, and T times it gives 0.75 = 1 * 3 /
    // (1 + 3).
    const double denominator = c + T * F;
    return denominator == 0.0 ? 0.0 : c * F / denominator;
}
}  // namespace

void DZCHECK(State& state, std::span<double> YROW, std::span<double> XCOL,
             std::span<const double> DELC, std::span<const double> DELR,
             std::span<const double> HY, std::span<double> CCFAC, std::span<double> CRFAC,
             std::span<const double> TRPY, std::span<double> TOP, std::span<double> BOT,
             std::span<double> BARRIERS, int NHFB, int IOUT, std::span<int> IBOUND,
             std::span<const int> NBARLAY) {
    const int NLAY = state.STEUERCOM.NLAY, NROW = state.STEUERCOM.NROW, NCOL = state.STEUERCOM.NCOL;
    const std::size_t layer = std::size_t(std::max(NROW, 0)) * std::size_t(std::max(NCOL, 0));
    const std::size_t nodes = layer * std::size_t(std::max(NLAY, 0));
    // TRPY needs one value per layer, the other three one per cell; the address comparison tells
    // them apart.
    for (const auto* a : {&DELC, &DELR, &HY, &TRPY})
        VERIFY(a->size() >= (a == &TRPY ? std::size_t(std::max(NLAY, 0)) : nodes),
               "DZCHECK: input arrays shorter than the grid");
    VERIFY(CCFAC.size() >= nodes && CRFAC.size() >= nodes && TOP.size() >= nodes &&
               BOT.size() >= nodes && IBOUND.size() >= nodes,
           "DZCHECK: cell arrays shorter than the grid");
    VERIFY(YROW.size() >= std::size_t(std::max(NROW, 0)) && XCOL.size() >= std::size_t(std::max(NCOL, 0)),
           "DZCHECK: coordinate arrays shorter than the grid");
    auto at = [&](int k, int i, int j) { return cell_index(NCOL, NROW, k, i, j); };

    // Without barriers the factors are those of the layer: one value a
    // layer, the rest left as it is.
    if (NHFB <= 0) {
        // The index here is a layer, not a cell. The test on the layer size avoids writing when
        // the grid has no cells and the arrays may be empty.
        for (std::size_t k = 0; k < std::size_t(std::max(NLAY, 0)) && layer > 0; ++k) {
            CCFAC[k] = 1.0;
            CRFAC[k] = TRPY[k];
        }
    } else {
        // Cells are numbered layer by layer, so the division gives the layer: with 10 cells a
        // layer, cell 23 takes TRPY[2]. Every cell needs its own factor here because a barrier
        // changes single connections.
        for (std::size_t n = 0; n < nodes; ++n) {
            CCFAC[n] = 1.0;
            CRFAC[n] = TRPY[n / layer];
        }
    }

    int thin = 0;
    for (int K = 1; K <= NLAY; ++K)
        for (int I = 1; I <= NROW; ++I)
            for (int J = 1; J <= NCOL; ++J) {
                const std::size_t n = at(K, I, J);
                // Both values are copied first, since the next line overwrites the top that the
                // thickness still needs. Top 10 and bottom 4 give centre 7 and thickness 6.
                const double t = TOP[n], b = BOT[n];
                TOP[n] = (t + b) * 0.5;
                BOT[n] = t - b;
                // Cells that are already inactive are neither counted nor listed, though their TOP
                // and BOT are converted as well.
                if (t - b <= 0.0 && IBOUND[n] != 0) {
                    ++thin;
                    IBOUND[n] = 0;
                    state.units.write(IOUT, FMT_THIN_CELL, {J, I, K});
                }
            }
    if (thin > 0) to_listing_then_console(state, IOUT, FMT_THIN_SUMMARY, {thin});
    // A model whose every cell lies at or below its own bottom has nothing
    // left to compute: its tops and bottoms are refused.
    if (thin > 0 && std::none_of(IBOUND.begin(), IBOUND.begin() + std::ptrdiff_t(nodes),
                                 [](int code) { return code != 0; })) {
        to_listing_then_console(
            state, IOUT,
            " ERROR in DZCHECK: file " + input_file_name(state, state.PAKETCOM.IUNIT[0]) +
                ": every cell of the model has its top at or below its bottom, no cell is left "
                "to compute !");
        common::stop_run(common::EXIT_ERROR);
    }

    if (NROW > 0 && NCOL > 0) {
        // Runs upwards from the last row, with the widths of column 1 in layer 1. Rows of 10, 20
        // and 30 give 15 for row 3, 15 + 25 = 40 for row 2 and 40 + 15 = 55 for row 1.
        YROW[std::size_t(NROW - 1)] = DELC[at(1, NROW, 1)] / 2;
        for (int i = NROW - 1; i >= 1; --i)
            YROW[std::size_t(i - 1)] = YROW[std::size_t(i)] + (DELC[at(1, i + 1, 1)] + DELC[at(1, i, 1)]) / 2;
        // Runs from the first column, with the widths of row 1 in layer 1: columns of 10 and 20
        // give 5 and 20.
        XCOL[0] = DELR[at(1, 1, 1)] / 2;
        for (int j = 2; j <= NCOL; ++j)
            XCOL[std::size_t(j - 1)] = XCOL[std::size_t(j - 2)] + (DELR[at(1, 1, j - 1)] + DELR[at(1, 1, j)]) / 2;
    }

    if (NLAY <= 0) return;
    VERIFY(NBARLAY.size() >= std::size_t(NLAY) || NHFB <= 0, "DZCHECK: barrier count table too short");
    std::vector<std::string> errors;
    int n = 0;  // running barrier number
    for (int K = 1; K <= NLAY && NHFB > 0; ++K) {
        // A negative count is taken as no barriers.
        const int count = std::max(NBARLAY[std::size_t(K - 1)], 0);
        for (int b = 0; b < count; ++b) {
            // Counted before any skip below, because n also selects the table row; a barrier
            // without effect still uses up its row.
            ++n;
            VERIFY(n <= NHFB && BARRIERS.size() >= std::size_t(n) * BARRIER_VALUES,
                   "DZCHECK: barrier counts exceed the barrier table");
            double* row = &BARRIERS[std::size_t(n - 1) * BARRIER_VALUES];
            // Smaller indices first makes the first cell the one that holds the connection to its
            // next column or row. Cells (3,4) and (2,4) become (2,4) and (3,4).
            const int r1 = int(std::min(row[0], row[2])), r2 = int(std::max(row[0], row[2]));
            const int c1 = int(std::min(row[1], row[3])), c2 = int(std::max(row[1], row[3]));
            VERIFY(r1 >= 1 && r2 <= NROW && c1 >= 1 && c2 <= NCOL, "DZCHECK: barrier outside the grid");
            row[0] = r1;
            row[1] = c1;
            row[2] = r2;
            row[3] = c2;
            const double c = row[4];
            if (r1 == r2 && c2 == c1 + 1) {
                // Barrier between two columns of one row.
                const std::size_t m1 = at(K, r1, c1), m2 = at(K, r1, c2);
                // Without conductivity in the first cell, or with a sum of 0 below, the factor
                // stays as it is and T is not divided by 0.
                if (HY[m1] <= 0.0) continue;
                const double s = DELR[m1] * HY[m2] + DELR[m2] * HY[m1];
                if (s <= 0.0) continue;
                // Harmonic mean of the conductivities over the distance between the centres:
                // widths of 10 with HY 2 and 6 give s = 80 and T = 24 / 80 = 0.3, that is 3 / 10.
                const double T = 2.0 * HY[m1] * HY[m2] / s;
                // The current factor goes in, so several barriers on one connection add up in
                // series. With c = T = 0.3 the first lowers a factor of 1 to 0.5, a second equal
                // one to 1/3.
                CRFAC[m1] = barrier_factor(c, T, CRFAC[m1]);
            } else if (c1 == c2 && r2 == r1 + 1) {
                // Barrier between two rows of one column.
                const std::size_t m1 = at(K, r1, c1), m2 = at(K, r2, c1);
                if (HY[m1] == 0.0) continue;
                const double s = DELC[m1] * HY[m2] + DELC[m2] * HY[m1];
                if (s <= 0.0) continue;
                const double T = 2.0 * HY[m1] * HY[m2] / s;
                // The factor belongs to the cell with the smaller row, as the connection to the
                // next row.
                CCFAC[m1] = barrier_factor(c, T, CCFAC[m1]);
            } else {
                // Collected instead of stopping at once, so that one run lists all misplaced
                // barriers.
                errors.push_back(common::format_line(FMT_LOCATION_ERROR, {n}));
                state.units.write_record(IOUT, errors.back());
            }
        }
    }
    if (!errors.empty()) {
        // Writes all but the last message, which goes to stop_run as its text.
        for (std::size_t e = 0; e + 1 < errors.size(); ++e) common::console::write_line(errors[e]);
        common::stop_run(common::EXIT_ERROR, errors.back());
    }
}

}  // namespace brisol
