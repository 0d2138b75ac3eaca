// OBSAUSR. A point of the angular zone whose angular cell lies outside
// 1..JMA reports 0; the positions and values of the points are kept in
// fixed buffers of 20 points.
#include "calvex/ringpipe/ring_pipe_observation.h"

#include <array>
#include <string>
#include <vector>

#include "calvex/ringpipe/ring_pipe_arrays.h"
#include "calvex/utube/observation_file.h"
#include "common/edit_format.h"
#include "common/paths.h"
#include "common/stop.h"

namespace calvex::ringpipe {

namespace {

// Writes and extends the text file that follows chosen grid points through a run. Both entry
// points share one name: the short one works out the time in days from the step counter and passes
// the run's arrays to the long one. A call with mode 0 has to come first, because it opens the
// unit that later calls append to. Points are stored as 1-based ring, layer and angle numbers held
// in doubles, and each later call looks their temperatures up again.
constexpr std::string_view kFirstLine =
    "  Wenn Observationspunkt innerhalb Winkeldiskretisierung: Daten im Ringrohr oder Mitte "
    "zwischen Ringrohren !";
constexpr std::string_view kCellsFormat =
    "(1X,'Zeit, Tage oberer_Randfluss, i,k ',20(5X,F3.0,',',F3.0,6X))";
constexpr std::string_view kTrailingCells = "      ";  // the 6X after the last point

// The cast cuts toward zero, so 3.9 gives 3; the stored numbers are expected to be whole already.
int index_of(double v) { return static_cast<int>(v); }

}  // namespace

void OBSAUSR(State& state, int mode, std::span<const double> temperatures, double time,
             std::string_view name_base, std::span<const double> RMITTE,
             std::span<const double> ZMITTE) {
    const EWSCOMR& r = state.ewscomr;
    const int m = std::min(r.NOBS, RING_OBSERVATION_POINTS);
    if (m <= 0) return;
    const GridIndex g(r);
    common::UnitTable& units = state.units;
    auto point = [&](int p) { return r.OBSPUNKTR[static_cast<std::size_t>(p - 1)]; };
    auto cell = [&](int p) {
        const int i = index_of(point(p)[0]), k = index_of(point(p)[1]);
        VERIFY(i >= 1 && i <= r.ima && k >= 1 && k <= r.kma, "observation point outside the grid");
        return g.cell(i, k);
    };
    if (mode == 0) {
        // The file name is built from the first LJOBR - 1 characters. Without the lower bound of
        // 0, a negative count would turn into a huge unsigned one and take the whole base.
        std::string name(name_base.substr(0, static_cast<std::size_t>(std::max(r.LJOBR - 1, 0))));
        name = std::string(common::trim_right(name)) + ".obs";
        units.open_or_stop(UNIT_OBSERVATION_FILE, name, common::OpenStatus::replace);
        units.write_record(UNIT_OBSERVATION_FILE, kFirstLine);
        std::vector<common::FVal> indices;
        std::array<double, 2 * RING_OBSERVATION_POINTS> positions{};
        for (int p = 1; p <= m; ++p) {
            indices.emplace_back(double(index_of(point(p)[0])));
            indices.emplace_back(double(index_of(point(p)[1])));
            // Radius and depth alternate: point 3 fills slots 4 and 5.
            positions[2 * static_cast<std::size_t>(p - 1)] = RMITTE[cell(p)];
            positions[2 * static_cast<std::size_t>(p - 1) + 1] = ZMITTE[cell(p)];
        }
        units.write_record(UNIT_OBSERVATION_FILE, common::format_line(kCellsFormat, indices) +
                                                      std::string(kTrailingCells));
        write_observation_positions(units, std::span<const double>(positions).first(2 * m));
        return;
    }
    std::array<double, RING_OBSERVATION_POINTS> values{};
    for (int p = 1; p <= m; ++p) {
        const int i = index_of(point(p)[0]), k = index_of(point(p)[1]);
        double v = 0.0;
        // Rings beyond IRING have one temperature per layer; rings up to IRING are read per angle
        // from the part of the array behind TAUS.
        if (i > r.IRING) {
            v = temperatures[cell(p)];
        } else {
            const int j = index_of(point(p)[2]);
            VERIFY(i >= 1 && k >= 1 && k <= r.kma, "observation point outside the grid");
            if (j >= 1 && j <= r.JMA) v = temperatures[g.ring(j, i, k)];
        }
        values[static_cast<std::size_t>(p - 1)] = v;
    }
    // Division by 1000 turns the heat flow from W into kW.
    write_observation_step(units, time, r.QEISP / 1000.0, r.AEIS,
                           std::span<const double>(values).first(m));
}

void OBSAUSR(State& state, RingPipeRun& run, int mode) {
    const EWSCOMR& r = state.ewscomr;
    double time = 0.0;
    if (mode != 0) {
        // ITZEIT counts from 1. A value of 0 wraps to a huge unsigned index, which the check below
        // stops.
        const std::size_t at = static_cast<std::size_t>(run.loop.ITZEIT - 1);
        VERIFY(at < run.a.ZEITV.size(), "step beyond ZEITV");
        time = run.a.ZEITV[at] / r.SEKTAG;
    }
    OBSAUSR(state, mode, run.a.TAUS, time, run.restart_file, run.a.RMITTE, run.a.ZMITTE);
}

}  // namespace calvex::ringpipe
