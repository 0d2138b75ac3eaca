// The observation file: the header names the cells of the points (column,
// layer; their radius and node depth), each step line the time, the surface
// heat flow in kW, the surface area and the temperatures of the points.
#include "calvex/utube/observation_file.h"

#include <array>
#include <string>
#include <vector>

#include "common/edit_format.h"
#include "common/stop.h"

namespace calvex {

namespace {

constexpr std::string_view kCellsFormat =
    "(1X,'Zeit, Tage oberer_Randfluss, i,k ',20(3X,F5.0,',',F5.0,4X))";
constexpr std::string_view kPositionsFormat =
    "(1X,'r,z in Meter  Q_in,kW, A_in,m2  ',20(1X,1P,E8.1,',',1P,E8.1))";
constexpr std::string_view kStepFormat =
    "(1P,E12.5,3X,2(1P,E9.2,1X),2X,1P,E12.5,19(3X,1P,E12.5,3X))";
// The blanks of the group of the last point end the record: the four after
// its layer in line 1, the three after each further temperature of a step.
constexpr std::string_view kTrailingCells = "    ";
constexpr std::string_view kTrailingStep = "   ";

// Position of the cell of observation point p in a cell field.
std::size_t point_cell(const EWSCOM& e, int p) {
    const auto& point = e.OBSPKT[static_cast<std::size_t>(p - 1)];
    const int i = static_cast<int>(point[0]);
    const int k = static_cast<int>(point[1]);
    VERIFY(i >= 1 && i <= e.ima && k >= 1 && k <= e.kma, "observation point outside the grid");
    return static_cast<std::size_t>(k - 1) * static_cast<std::size_t>(e.ima) +
           static_cast<std::size_t>(i - 1);
}

}  // namespace

void OBSAUS(State& state, int mode, std::span<const double> TEMP, double time,
            std::string_view restart_file, std::span<const double> R, std::span<const double> ZKO) {
    const EWSCOM& e = state.ewscom;
    const int m = e.NOBS;
    if (m <= 0) return;
    VERIFY(m <= MAX_OBSERVATION_POINTS, "more than 20 observation points");
    common::UnitTable& units = state.units;
    std::vector<common::FVal> values;
    if (mode == 0) {
        std::string name(restart_file.substr(0, static_cast<std::size_t>(e.LJOB - 1)));
        name += ".obs";
        units.open_or_stop(UNIT_OBSERVATION_FILE, name, common::OpenStatus::replace);
        for (int p = 1; p <= m; ++p) {
            const auto& point = e.OBSPKT[static_cast<std::size_t>(p - 1)];
            values.emplace_back(point[0]);
            values.emplace_back(point[1]);
        }
        units.write_record(UNIT_OBSERVATION_FILE,
                           common::format_line(kCellsFormat, values) + std::string(kTrailingCells));
        std::array<double, 2 * MAX_OBSERVATION_POINTS> positions{};
        for (int p = 1; p <= m; ++p) {
            const std::size_t c = point_cell(e, p);
            positions[2 * static_cast<std::size_t>(p - 1)] = R[c];
            positions[2 * static_cast<std::size_t>(p - 1) + 1] = ZKO[c];
        }
        write_observation_positions(units, std::span<const double>(positions).first(2 * m));
        return;
    }
    std::array<double, MAX_OBSERVATION_POINTS> point_values{};
    for (int p = 1; p <= m; ++p) point_values[static_cast<std::size_t>(p - 1)] = TEMP[point_cell(e, p)];
    write_observation_step(units, time, e.QOBERFL / 1000.0, e.AOBERFL,
                           std::span<const double>(point_values).first(m));
}

void write_observation_positions(common::UnitTable& units, std::span<const double> positions) {
    std::vector<common::FVal> values(positions.begin(), positions.end());
    units.write(UNIT_OBSERVATION_FILE, kPositionsFormat, values);
    units.write_record(UNIT_OBSERVATION_FILE, std::string(165, '-'));
}

void write_observation_step(common::UnitTable& units, double time, double heat_flow, double area,
                            std::span<const double> values) {
    // Kept from line to line, so that a long run writes them without allocating.
    thread_local std::vector<common::FVal> v;
    thread_local std::vector<std::string> records;
    v.clear();
    for (double x : {time, heat_flow, area}) v.emplace_back(x);
    for (double x : values) v.emplace_back(x);
    const std::size_t n = common::edit_format(kStepFormat).write_into(v, records);
    std::string& line = records[0];
    for (std::size_t i = 1; i < n; ++i) {
        line += '\n';
        line += records[i];
    }
    if (values.size() > 1) line += kTrailingStep;
    units.write_record(UNIT_OBSERVATION_FILE, line);
}

}  // namespace calvex
