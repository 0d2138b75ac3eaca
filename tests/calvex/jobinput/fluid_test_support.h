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
