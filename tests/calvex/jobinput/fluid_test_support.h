// Test helpers for the fluid property library and the readers of the
// property lines and of <job>.inp: fixture property lines, the property
// arrays as the technology-u driver allocates them, and <job>.err.
#pragma once

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "calvex/model/calvex_records.h"
#include "calvex/jobinput/fluid_properties.h"
#include "calvex/jobinput/property_data_file.h"
#include "calvex_test_support.h"
#include "common/edit_format.h"
#include "common/paths.h"

namespace calvex::test {

/// The lines of a fixture file of property lines, each 250 characters.
inline std::vector<std::string> fixture_lines(const std::string& name) {
    std::vector<std::string> lines;
    std::ifstream in(fs::path(TEST_SOURCE_DIR) / "fixtures" / name, std::ios::binary);
    EXPECT_TRUE(in.good()) << "missing fixture " << name;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(common::fixed_length(line, PROPERTY_RECORD_LENGTH));
    }
    return lines;
}

/// Property lines from texts, each 250 characters.
inline std::vector<std::string> property_lines(std::initializer_list<std::string> texts) {
    std::vector<std::string> lines;
    for (const std::string& text : texts)
        lines.push_back(common::fixed_length(text, PROPERTY_RECORD_LENGTH));
    return lines;
}

/// A liquid table block ("eta"), which every job needs for the density of
/// its liquid: T, density, specific heat kJ/(kg K), conductivity, viscosity mPa s.
inline std::vector<std::string> liquid_block() {
    return property_lines({"#eta", "2 5", "-20  1000  4.2  0.56  1.8", " 40   990  4.2  0.62  0.7",
                           "--"});
}

/// A propane boiling line "pst" of 40 rows whose saturation pressure is
/// linear in T: reduced temperature 0.55 + 0.01 (r - 1) and pressure
/// 0.03 + 0.01 (r - 1), so p = (T / 369.9 K - 0.52) x 42.4 bar; two density
/// blocks at 0 and 40 C over 1 .. 20 bar (liquid 530 - 8 T + 2e-6 p, vapour
/// 5 + 1e-5 p - 0.05 T) and r = 420 - 2 (r - 1) kJ/kg. Ends with "--".
inline std::vector<std::string> propane_boiling_line() {
    std::vector<std::string> lines = property_lines({"#pst Propan", "40 7"});
    for (int r = 1; r <= 40; ++r) {
        const double T = r <= 20 ? 0.0 : 40.0;
        const double P = 1e5 * ((r - 1) % 20 + 1);
        const std::vector<common::FVal> row{0.55 + 0.01 * (r - 1), 0.03 + 0.01 * (r - 1), T, P,
                                            530.0 - 8.0 * T + 2e-6 * P, 5.0 + 1e-5 * P - 0.05 * T,
                                            420.0 - 2.0 * (r - 1)};
        lines.push_back(common::fixed_length(common::list_directed_line(row), PROPERTY_RECORD_LENGTH));
    }
    lines.push_back(common::fixed_length("--", PROPERTY_RECORD_LENGTH));
    return lines;
}

/// STOFFTAB and FLUIDTAB as the driver allocates them, with the directory
/// presets of the driver.
struct PropertyArrays {
    std::vector<double> STOFFTAB = std::vector<double>(STOFFTAB_SIZE, 0.0);
    std::vector<double> FLUIDTAB = std::vector<double>(FLUIDTAB_SIZE, 0.0);
};

inline void prepare_directory(State& state) {
    state.stoffdir.NPROP = STOFFTAB_SIZE;
    state.stoffdir.NLIQ = FLUIDTAB_SIZE;
    state.stoffdir.IDATUM = {21, 10, 2014};
}

/// Opens job.err in the working directory on unit 9991.
inline void open_error_file(State& state) {
    ASSERT_EQ(state.units.open(UNIT_ERROR_FILE, "job.err", common::OpenStatus::replace), 0);
}

/// The records written to job.err so far.
inline std::vector<std::string> error_file(State& state) {
    state.units.flush(UNIT_ERROR_FILE);
    return read_records("job.err");
}

inline bool any_line_contains(const std::vector<std::string>& lines, const std::string& part) {
    for (const std::string& line : lines) {
        if (contains(line, part)) return true;
    }
    return false;
}

/// Number of times `part` occurs in `text`.
inline int occurrences(const std::string& text, const std::string& part) {
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos;
         at = text.find(part, at + part.size()))
        ++count;
    return count;
}

/// A job whose property arrays are loaded from `lines` by the reader of the
/// medium, in a fresh working directory with <job>.err open.
class FluidJobTest : public JobFolderTest {
  protected:
    void SetUp() override {
        JobFolderTest::SetUp();
        prepare_directory(state);
        open_error_file(state);
    }

    std::optional<common::Stop> load(int medium, const std::vector<std::string>& lines) {
        state.ewscom.IMEDIUM = medium;
        return run_to_stop([&] {
            if (medium == MEDIUM_AMMONIA) {
                LESSTF1(state, arrays.STOFFTAB, arrays.FLUIDTAB, medium, lines, state.ewscom.mattab,
                        static_cast<int>(lines.size()));
            } else {
                LESSTF2(state, arrays.STOFFTAB, arrays.FLUIDTAB, medium, lines, state.ewscom.mattab,
                        static_cast<int>(lines.size()));
            }
        });
    }

    State state;
    PropertyArrays arrays;
};

}  // namespace calvex::test
