// Test helpers for technology u: a job folder with <job>.err open, a liquid
// table of constant density, the working arrays of a small grid, the
// material table of the property data, and the property lines of a propane job.
#pragma once

#include <string>
#include <vector>

#include "calvex/utube/utube_arrays.h"
#include "calvex_test_support.h"
#include "fluid_test_support.h"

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

/// A fixture of property lines of the job-input tests, 250 characters each.
inline std::vector<std::string> jobinput_fixture(const std::string& name) {
    std::vector<std::string> lines;
    for (const std::string& line :
         read_records(std::filesystem::path(JOBINPUT_TEST_DIR) / "fixtures" / name))
        lines.push_back(common::fixed_length(line, PROPERTY_RECORD_LENGTH));
    return lines;
}

/// The ten materials of the refrigerant jobs (PE pipes, backfill 9) and #eof.
inline std::vector<std::string> refrigerant_materials() {
    return property_lines({"#mat", " 1  950  1900  0.42  'PE-HD'", " 2  940  2000  0.38  'PE-Xa'",
                           " 3  1380  900  0.16  'PVC-U'", " 4  7850  480  50  'Stahl'",
                           " 5  7900  500  15  'Edelstahl'", " 6  8930  385  390  'Kupfer'",
                           " 7  1800  1200  0.8  'Bentonit'", " 8  1900  1000  1  'Zement'",
                           " 9  2000  900  2  'Thermozement'", " 10  2000  800  2.35  'Quarzsand'",
                           "#eof"});
}

/// Property lines of a propane job: date, boiling line, liquid and materials.
inline std::vector<std::string> propane_lines() {
    std::vector<std::string> lines = property_lines({"#dat", "21 10 2014", "--", "#pst", "20 7"});
    for (int r = 0; r < 20; ++r)
        lines.push_back(common::fixed_length(std::to_string(0.6 + 0.01 * r) + " " +
                                                 std::to_string(0.05 + 0.01 * r) +
                                                 " 500 20 300 100 350",
                                             PROPERTY_RECORD_LENGTH));
    lines.push_back(common::fixed_length("--", PROPERTY_RECORD_LENGTH));
    for (const std::string& l : liquid_block()) lines.push_back(l);
    for (const std::string& l : refrigerant_materials()) lines.push_back(l);
    return lines;
}

/// The job of a coaxial water probe of 100 m ("hz") in a borehole of 0.1 m
/// with room for every layout: 21 columns, ten layers down to the probe
/// bottom and six below, ten years of operation in one period.
inline void coaxial_water_job(EWSCOM& e, JobValues& job) {
    e.ima = 21;
    e.kmab = 10;
    e.kma = 16;
    e.nstress = 1;
    e.NBAND = 6;
    e.NROLLE = 7;
    e.MAXSTEP = 10;
    e.IMEDIUM = -1;
    e.Tminn = 1e20;
    e.Tmaxx = -1e20;
    e.TVMIN = -3;
    e.TVMAX = 5;
    e.TKLIMAX = 16;
    e.FILMEFF = 100;
    e.ZIRKRATE = 0.5;
    e.ITURN = 1;
    job.ANLTYP = "hz";
    job.LSONDE = 100;
    job.TOBEN = 10;
    job.TUNTEN = 13;
    job.RBOHR = 0.1;
    job.RROHR = 0.04;
    job.DWROHR = 0.004;
    job.RINNEN = 0.01;
    job.DWINNEN = 0.002;
    job.RAUSSEN = 0.06;
    job.DWAUSSEN = 0.004;
    job.GPOROS = 0.2;
    job.GDICHTE = 2600;
    job.GCP = 850;
    job.GLAMBDA = 2.1;
    job.GDICHTEF = 2700;
    job.GCPF = 800;
    job.GLAMBDAF = 2.7;
}

/// A coaxial water loop of one period on a small grid: column 1 the inflow
/// pipe, column 2 the annulus (outlet), columns 3 and 4 ground; ten layers.
inline void coaxial_loop(EWSCOM& e) {
    e.ima = 4;
    e.kma = e.kmab = 10;
    e.nstress = 1;
    e.MAXSTEP = 10;
    e.NROLLE = 7;
    e.NZELLEN = e.ima * e.kma;
    e.NSAEUL = 2;
    e.IEIN = 1;
    e.IAUS = 2;
    e.KREISTYP = 2;
    e.IMEDIUM = -1;
    e.kmai = {10, 10, 0, 0, 0};
    e.KENNWP = {double(7.935f), double(-0.0845f), 0.0};
}

inline bool any_line_is(const std::vector<std::string>& lines, const std::string& line) {
    for (const std::string& l : lines) {
        if (l == line) return true;
    }
    return false;
}

}  // namespace calvex::test
