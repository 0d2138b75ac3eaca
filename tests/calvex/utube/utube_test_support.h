// Test helpers for technology u: a job folder with <job>.err open, a liquid
// table of constant density, the working arrays of a small grid, and the
// material table of the property data.
#pragma once

#include <string>
#include <vector>

#include "calvex/utube/utube_arrays.h"
#include "calvex_test_support.h"

namespace calvex::test {

/// A liquid table of two rows (-50 and 50 °C) with the density rho.
inline std::vector<double> liquid_table(State& state, double rho) {
    state.stoffdir.NZEILFL = 2;
    state.stoffdir.NSPALTFL = 5;
    std::vector<double> t = {-50.0, 50.0, rho, rho, 4200.0, 4200.0, 0.6, 0.6, 1e-3, 1e-3};
    t.resize(200, 0.0);
    return t;
}

/// Ten materials: material n has density 1000 n, specific heat 100 n and
/// conductivity 0.1 n, named "Mat n" (15 characters).
inline void fill_materials(MATTAB& t) {
    for (int n = 1; n <= MATERIAL_COUNT; ++n) {
        t.rows[static_cast<std::size_t>(n - 1)] = {1000.0 * n, 100.0 * n, 0.1 * n};
        t.names[static_cast<std::size_t>(n - 1)] =
            common::fixed_length("Mat " + std::to_string(n), MATERIAL_NAME_LENGTH);
    }
}

/// A job "job" in a fresh folder with job.err open on unit 9991 and an empty
/// job file job.dia.
class UTubeJobTest : public JobFolderTest {
  protected:
    void SetUp() override {
        JobFolderTest::SetUp();
        write_file("job.dia", "first line\n");
        fresh_state();
    }
    // The records cleared, the job set, job.err open again and the materials
    // filled: a water job (for the next case of a table).
    void fresh_state() {
        state.units.close_all();
        state.ewscom = EWSCOM{};
        state.stoffdir = STOFFDIR{};
        set_job(state, "job");
        ASSERT_EQ(state.units.open(UNIT_ERROR_FILE, "job.err", common::OpenStatus::replace), 0);
        fill_materials(state.ewscom.mattab);
        state.ewscom.IMEDIUM = -1;
    }
    void TearDown() override {
        state.units.close_all();
        JobFolderTest::TearDown();
    }
    std::vector<std::string> error_file() {
        state.units.flush(UNIT_ERROR_FILE);
        return read_records("job.err");
    }
    State state;
};

inline bool any_line_is(const std::vector<std::string>& lines, const std::string& line) {
    for (const std::string& l : lines) {
        if (l == line) return true;
    }
    return false;
}

}  // namespace calvex::test
