// End-to-end Brisol jobs: each case runs the program in a fresh copy of its
// input folder (tests/jobs/brisol/<case>/input, else examples/brisol/<case>)
// with answers.txt as standard input, standard output and error captured in
// console.txt, and compares with tests/jobs/brisol/<case>/expected/:
//   status          the exit status
//   contains/<file> records that must appear, one after the other as a block,
//                   in the file of that name in the work folder
// and the heat column example changed one place at a time: bad input values
// stopped with their reader's message, a run continued from its restart file
// against the straight run, damaged restart files refused; and values beyond
// their plausible bounds in other examples stopped the same way.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/result_compare.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

std::string file_text(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> records_of(const fs::path& file) {
    std::vector<std::string> records;
    std::istringstream in(file_text(file));
    for (std::string r; std::getline(in, r);) records.push_back(r);
    return records;
}

// Runs `program` in `workdir`, standard input from `input`, standard output
// and error into `output`; returns the exit status (-1 when it did not start
// or did not end normally).
int run_program(const fs::path& program, const fs::path& workdir, const fs::path& input,
                const fs::path& output) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, workdir.c_str());
    posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    const std::string path = program.string();
    std::vector<char*> argv{const_cast<char*>(path.c_str()), nullptr};
    pid_t pid = 0;
    const int started = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) return -1;
    int wstatus = 0;
    if (waitpid(pid, &wstatus, 0) != pid || !WIFEXITED(wstatus)) return -1;
    return WEXITSTATUS(wstatus);
}

// Position of `block` as consecutive records in `records`, or npos.
std::size_t find_block(const std::vector<std::string>& records,
                       const std::vector<std::string>& block) {
    if (block.size() > records.size()) return std::string::npos;
    for (std::size_t i = 0; i + block.size() <= records.size(); ++i)
        if (std::equal(block.begin(), block.end(), records.begin() + std::ptrdiff_t(i))) return i;
    return std::string::npos;
}

class BrisolJob : public ::testing::TestWithParam<const char*> {};

TEST_P(BrisolJob, RunsAsExpected) {
    const std::string name = GetParam();
    const fs::path cases = fs::path(SUITE_SOURCE_DIR) / "tests/jobs/brisol" / name;
    fs::path input = cases / "input";
    if (!fs::exists(input)) input = fs::path(SUITE_SOURCE_DIR) / "examples/brisol" / name;
    ASSERT_TRUE(fs::is_directory(input)) << input;
    const fs::path work = fs::path(TEST_BINARY_DIR) / "jobs" / name;
    fs::remove_all(work);
    fs::create_directories(work);
    fs::copy(input, work, fs::copy_options::recursive);
    if (!fs::exists(work / "answers.txt")) std::ofstream(work / "answers.txt");

    const int status =
        run_program(BRISOL_PROGRAM, work, work / "answers.txt", work / "console.txt");
    const fs::path expected = cases / "expected";
    EXPECT_EQ(std::to_string(status) + "\n", file_text(expected / "status"))
        << "console of the run:\n"
        << file_text(work / "console.txt");
    for (const auto& entry : fs::directory_iterator(expected / "contains")) {
        const fs::path produced = work / entry.path().filename();
        ASSERT_TRUE(fs::exists(produced)) << produced << " was not written";
        EXPECT_NE(find_block(records_of(produced), records_of(entry.path())), std::string::npos)
            << produced << " does not hold the records of " << entry.path();
    }
}

INSTANTIATE_TEST_SUITE_P(Jobs, BrisolJob, ::testing::Values("drained_aquifer", "tracer_column", "shell_transport",
                                                            "shell_without_btn"));


// The pumping-well line along the row holds the heads of the closed form:
// 1 m per cell towards the well, Darcy velocity K dh/dx = 1e-6 m/s on every face.
void check_pumping_well(const fs::path& dir) {
    std::string rows;
    char row[160];
    for (int j = 1; j <= 11; ++j) {
        const double h = 20.0 - (5 - std::abs(j - 6));
        const double w = j < 6 ? 1.0E-6 : j < 11 ? -1.0E-6 : 0.0;
        std::snprintf(row, sizeof row, "%g %g %g %g %g 0 0\n", 100.0 * j - 50.0, h, 20.0 - h, h, w);
        rows += row;
    }
    const std::vector<std::string> line = records_of(dir / "heads_y.dat");
    ASSERT_EQ(line.size(), 13u);
    EXPECT_EQ(line[1], " ZONE T = \"   1/2\"  I =   11 F = Point");
    std::string written;
    for (std::size_t l = 2; l < line.size(); ++l) written += line[l] + "\n";
    EXPECT_EQ(result_compare::compare(rows, written), "");
}

// Numbers of a record, read as far as they go.
std::vector<double> numbers_of(const std::string& record) {
    std::vector<double> v;
    std::istringstream in(record);
    for (double x; in >> x;) v.push_back(x);
    return v;
}

// The tracer line along the row at the end of the run holds in cells 2 and 4
// the concentrations of the observation points there (their last record).
void check_tracer_column(const fs::path& dir) {
    const std::vector<std::string> line = records_of(dir / "conc_y.dat");
    ASSERT_EQ(line.size(), 7u);
    for (const int j : {2, 4}) {
        SCOPED_TRACE(j);
        const std::vector<std::string> obs = records_of(dir / ("  1_  1_  " + std::to_string(j) + ".obs"));
        ASSERT_FALSE(obs.empty());
        const std::vector<double> observed = numbers_of(obs.back());
        const std::vector<double> written = numbers_of(line[std::size_t(j) + 1]);
        ASSERT_EQ(written.size(), 2u);
        ASSERT_FALSE(observed.empty());
        EXPECT_NEAR(observed.front(), 100.0, 1e-9);  // the end of the run, day 100
        EXPECT_NEAR(written[1], observed.back(), 1e-4 * std::fabs(observed.back()));
        EXPECT_GT(written[1], 1000.0);
    }
}

// The temperature line along the row at the end of the run: the fixed first
// cell at 30 °C, then falling towards the 10 °C of the start, never outside.
void check_heat_column(const fs::path& dir) {
    const std::vector<std::string> line = records_of(dir / "conc_y.dat");
    ASSERT_EQ(line.size(), 7u);
    double previous = 30.0;
    for (std::size_t j = 1; j <= 5; ++j) {
        const std::vector<double> v = numbers_of(line[j + 1]);
        ASSERT_EQ(v.size(), 3u) << line[j + 1];
        if (j == 1) {
            EXPECT_NEAR(v[2], 30.0, 1e-9);
        }
        EXPECT_LE(v[2], previous + 1e-9) << j;
        EXPECT_GE(v[2], 10.0) << j;
        previous = v[2];
    }
    EXPECT_GT(previous, 10.0);  // the warm water has reached the last cell
    // Heat balance of the run (heatflux.dat, cumulative MJ in and out of each
    // term): the warm water leaves through the fixed head of the last cell,
    // which is a temperature unknown, and what it carries out closes the
    // balance with the fixed temperature and the storage.
    const std::vector<std::string> heat = records_of(dir / "heatflux.dat");
    ASSERT_GE(heat.size(), 3u);
    const std::vector<double> h = numbers_of(heat.back());
    ASSERT_EQ(h.size(), 21u) << heat.back();
    double in = 0.0, out = 0.0;
    for (std::size_t t = 11; t < 21; t += 2) in += h[t], out -= h[t + 1];
    EXPECT_GT(-h[14], 0.2 * h[11]) << heat.back();  // out through the fixed head
    EXPECT_NEAR(in, out, 1.0E-6 * in) << heat.back();
}

struct ExampleTecplot {
    const char* name;                       ///< folder under examples/brisol/
    std::vector<const char*> files;         ///< Tecplot files its batch.con writes
    void (*check)(const fs::path&) = nullptr;  ///< values of the written files
};

std::ostream& operator<<(std::ostream& out, const ExampleTecplot& e) { return out << e.name; }

class BrisolExampleJob : public ::testing::TestWithParam<ExampleTecplot> {};

// Each example answers its print stop from its batch.con: run from the
// keyboard (answers.txt, no batch.con) the dialog records that batch.con, and
// the shipped one replayed with no keyboard writes the same Tecplot files.
TEST_P(BrisolExampleJob, TecplotFilesReplayFromBatchCon) {
    const ExampleTecplot& e = GetParam();
    const fs::path example = fs::path(SUITE_SOURCE_DIR) / "examples/brisol" / e.name;
    const fs::path root = fs::path(TEST_BINARY_DIR) / "jobs" / (std::string(e.name) + "_tecplot");
    const fs::path typed = root / "keyboard", replay = root / "replay";
    fs::remove_all(root);
    for (const fs::path& dir : {typed, replay}) {
        fs::create_directories(dir);
        fs::copy(example, dir, fs::copy_options::recursive);
    }
    fs::remove(typed / "batch.con");
    ASSERT_EQ(run_program(BRISOL_PROGRAM, typed, typed / "answers.txt", typed / "console.txt"), 0)
        << file_text(typed / "console.txt");
    std::string recorded = file_text(typed / "batch.con");
    ASSERT_EQ(recorded.rfind("INACTIVE", 0), 0u);
    EXPECT_EQ(recorded.substr(2), file_text(example / "batch.con")) << "batch.con is not the recorded dialog";
    ASSERT_EQ(run_program(BRISOL_PROGRAM, replay, "/dev/null", replay / "console.txt"), 0)
        << file_text(replay / "console.txt");
    for (const char* name : e.files) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(fs::exists(typed / name));
        EXPECT_EQ(file_text(replay / name), file_text(typed / name));
    }
    if (e.check) e.check(typed);
}

INSTANTIATE_TEST_SUITE_P(
    Examples, BrisolExampleJob,
    ::testing::Values(
        ExampleTecplot{"pumping_well",
                       {"heads_xy.dat", "heads_y.dat", "heads_3d.dat", "perm_xy.dat", "perm_y", "perm_3d.dat"},
                       check_pumping_well},
        ExampleTecplot{"drained_aquifer",
                       {"heads_xy.dat", "heads_x.dat", "heads_3d.dat", "heads_3d_lay1.dat", "heads_3d_lay2.dat",
                        "conc_xz.dat", "conc_z.dat", "conc_3d.dat", "conc_3d_lay1.dat", "conc_3d_lay2.dat",
                        "perm_yz.dat", "perm_3d.dat"}},
        ExampleTecplot{"liquid_column",
                       {"heads_xy.dat", "heads_3d.dat", "conc_xy.dat", "conc_3d.dat", "perm_y.dat"}},
        ExampleTecplot{"tracer_column",
                       {"heads_y.dat", "heads_3d.dat", "conc_y.dat", "conc_3d.dat", "perm_y.dat", "perm_3d.dat"},
                       check_tracer_column},
        ExampleTecplot{"heat_column",
                       {"heads_y.dat", "heads_3d.dat", "conc_y.dat", "conc_3d.dat", "perm_y.dat", "perm_3d.dat"},
                       check_heat_column}),
    [](const ::testing::TestParamInfo<ExampleTecplot>& info) { return std::string(info.param.name); });

// ---- the heat column of examples/brisol changed one place at a time -----------

// A copy of examples/brisol/heat_column in the work folder `name`.
fs::path heat_column_copy(const std::string& name) {
    const fs::path work = fs::path(TEST_BINARY_DIR) / "jobs" / name;
    fs::remove_all(work);
    fs::create_directories(work);
    fs::copy(fs::path(SUITE_SOURCE_DIR) / "examples/brisol/heat_column", work,
             fs::copy_options::recursive);
    return work;
}

// Replaces the first occurrence of `from` in the file by `to`.
void change(const fs::path& file, const std::string& from, const std::string& to) {
    std::string text = file_text(file);
    const std::size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from << " not in " << file;
    text.replace(at, from.size(), to);
    std::ofstream(file, std::ios::binary) << text;
}

struct BadInput {
    const char* name;
    const char* file;
    std::string from, to;
    std::string message;  // a record of the console
};

std::ostream& operator<<(std::ostream& out, const BadInput& b) {
    return out << b.name;
}

class BrisolBadInput : public ::testing::TestWithParam<BadInput> {};

// One value of the example job made meaningless: the run stops with the
// reader's message naming the file, the record and the value, status 1,
// instead of running on to NaN results with status 0.
TEST_P(BrisolBadInput, StopsWithTheReadersMessage) {
    const BadInput& b = GetParam();
    const fs::path work = heat_column_copy(std::string("bad_") + b.name);
    change(work / b.file, b.from, b.to);
    EXPECT_EQ(run_program(BRISOL_PROGRAM, work, work / "answers.txt", work / "console.txt"), 1);
    EXPECT_NE(file_text(work / "console.txt").find(b.message + "\n"), std::string::npos)
        << file_text(work / "console.txt");
    const std::vector<std::string> listing = records_of(work / "heat.lst");
    EXPECT_NE(std::find(listing.begin(), listing.end(), b.message), listing.end());
}

INSTANTIATE_TEST_SUITE_P(
    HeatColumn, BrisolBadInput,
    ::testing::Values(
        BadInput{"DelrNegative", "heat.bcf", "         0      10.0\n         0      10.0\n",
                 "         0    -100.0\n         0      10.0\n",
                 " ERROR in LESREAL1D: file heat.bcf, record 4: DELR = -100 is not > 0 !"},
        BadInput{"NoStressPeriod", "heat.bas", "         1         1         5         1         4",
                 "         1         1         5         0         4",
                 " ERROR in BAS1DEF: file heat.bas, record 3: number of stress periods NPER = 0 is "
                 "not >= 1 !"},
        BadInput{"PeriodLengthZero", "heat.bas", "     100.0         1       1.0",
                 "       0.0         1       1.0",
                 " ERROR in STRESSINPUT: file heat.bas, record 11: period length PERLEN = 0 is not "
                 "> 0 !"},
        BadInput{"InitialHeadNotANumber", "heat.bas", "   10.00    9.90    9.80",
                 "   10.00     NaN    9.80",
                 " ERROR in BAS1READ: file heat.bas, record 10: INITIAL HEAD of layer 1, row 1, "
                 "column 2 = NaN is not finite !"},
        BadInput{"PorosityAboveOne", "heat.btn", "         0      0.30", "         0      1.30",
                 " ERROR in RARRAY: file heat.btn, record 11: EFFECTIVE POROSITY of layer 1 = "
                 "1.300000E+00 is not in 0..1 !"},
        BadInput{
            "SpecificHeatZero", "heat.rho", "1 1 1 1 1 5 4200.", "1 1 1 1 1 5 0.",
            " ERROR in IPINS3/4: file heat.rho, record 12: spec.heat of water, = 0 is not > 0 !"}),
    [](const ::testing::TestParamInfo<BadInput>& info) { return std::string(info.param.name); });

// An example job with one value beyond what any real job uses (finite, but
// huge or sizing a list the grid cannot use): the run stops at once with the
// reader's message naming the file, the record and the value, status 1,
// instead of running on to a result built from that value.
struct OutOfRange {
    const char* name;
    const char* example;
    const char* file;
    std::string from, to;
    const char* listing;
    std::string message;
    std::string also_from = {}, also_to = {};  ///< a second change of the same file
};

std::ostream& operator<<(std::ostream& out, const OutOfRange& b) { return out << b.name; }

class BrisolOutOfRange : public ::testing::TestWithParam<OutOfRange> {};

TEST_P(BrisolOutOfRange, StopsWithTheReadersMessage) {
    const OutOfRange& b = GetParam();
    const fs::path work = fs::path(TEST_BINARY_DIR) / "jobs" / (std::string("range_") + b.name);
    fs::remove_all(work);
    fs::create_directories(work);
    fs::copy(fs::path(SUITE_SOURCE_DIR) / "examples/brisol" / b.example, work,
             fs::copy_options::recursive);
    change(work / b.file, b.from, b.to);
    if (!b.also_from.empty()) change(work / b.file, b.also_from, b.also_to);
    EXPECT_EQ(run_program(BRISOL_PROGRAM, work, work / "answers.txt", work / "console.txt"), 1);
    EXPECT_NE(file_text(work / "console.txt").find(b.message + "\n"), std::string::npos)
        << file_text(work / "console.txt");
    const std::vector<std::string> listing = records_of(work / b.listing);
    EXPECT_NE(std::find(listing.begin(), listing.end(), b.message), listing.end());
}

INSTANTIATE_TEST_SUITE_P(
    Examples, BrisolOutOfRange,
    ::testing::Values(
        OutOfRange{"WellRate", "pumping_well", "pump.wel", "    -0.002", "2147483648", "pump.lst",
                   " ERROR in WEL1STRESS: file pump.wel, record 3: well rate = 2147483648 is not "
                   "within -1.00E+04..1.00E+04 (1.00E+04 m3 a second) !"},
        OutOfRange{"InitialHead", "pumping_well", "pump.bas", "         0      20.0",
                   "         0     1e300", "pump.lst",
                   " ERROR in BAS1READ: file pump.bas, record 9: INITIAL HEAD of layer 1 = "
                   "1.000000+300 is not within -1E5..1E5 !"},
        OutOfRange{"DrainCount", "drained_aquifer", "aquifer.drn", "         2         0\n",
                   "2000000000         0\n", "aquifer.lst",
                   " ERROR in DRN1ALLOC: file aquifer.drn, record 1: maximum number of drains "
                   "MXDRN = 2000000000 is not in 0..1060 (two a cell of the grid and 1000 more) !"},
        OutOfRange{"BarrierCount", "drained_aquifer", "aquifer.hfb", "         2\n",
                   " 200000000\n", "aquifer.lst",
                   " ERROR in HFB1ALLOC: file aquifer.hfb, record 1: number of flow barriers NHFB "
                   "= 200000000 is not in 0..1060 (two a cell of the grid and 1000 more) !"},
        // The block-centred flow file: a conductivity or a top of 1e300 once
        // gave NaN in the solver with heads kept at 20 m and exit status 0, a
        // cell width of 2^31 m heads of -1.07e8 m, a top below the bottom of
        // every cell a run of dry cells only (a single cell so is set inactive).
        OutOfRange{"DryHead", "pumping_well", "pump.bcf", "   -1.0E30", "     1e300", "pump.lst",
                   " ERROR in BCF2ALLOC: file pump.bcf, record 1: head of dry cells HDRY = "
                   "1.000000+300 is not within -1E30..1E30 !"},
        OutOfRange{"Anisotropy", "pumping_well", "pump.bcf", " 3\n         0       1.0",
                   " 3\n         0     1e300", "pump.lst",
                   " ERROR in LESREAL1D: file pump.bcf, record 3: COLUMN TO ROW ANISOTROPY = "
                   "1.000000+300 is not at most 1E4 !"},
        OutOfRange{"CellWidth", "pumping_well", "pump.bcf", "         0     100.0",
                   "         02147483648", "pump.lst",
                   " ERROR in LESREAL1D: file pump.bcf, record 4: DELR = 2147483648 is not at "
                   "most 1E5 !"},
        OutOfRange{"CellHeight", "pumping_well", "pump.bcf",
                   "         0     100.0\n         0     100.0",
                   "         0     100.0\n         0     1e300", "pump.lst",
                   " ERROR in LESREAL1D: file pump.bcf, record 5: DELC = 1.000000+300 is not at "
                   "most 1E5 !"},
        OutOfRange{"Conductivity", "pumping_well", "pump.bcf", "         0    1.0E-4",
                   "         0     1e300", "pump.lst",
                   " ERROR in LESREAL2DC: file pump.bcf, record 6: HYD. COND. ALONG ROWS of layer "
                   "1 = 1.000000+300 is not at most 1.00E+04 (1.00E+04 m a second) !"},
        OutOfRange{"Bottom", "pumping_well", "pump.bcf", "         0       0.0",
                   "         02147483648", "pump.lst",
                   " ERROR in LESREAL2DC: file pump.bcf, record 7: BOTTOM of layer 1 = "
                   "2147483648 is not within -1E5..1E5 !"},
        OutOfRange{"Top", "pumping_well", "pump.bcf", "         0      10.0",
                   "         0     1e300", "pump.lst",
                   " ERROR in LESREAL2DC: file pump.bcf, record 8: TOP of layer 1 = 1.000000+300 "
                   "is not within -1E5..1E5 !"},
        OutOfRange{"TopBelowBottom", "pumping_well", "pump.bcf", "         0      10.0",
                   "         0      -1.0", "pump.lst",
                   " ERROR in DZCHECK: file pump.bcf: every cell of the model has its top at or "
                   "below its bottom, no cell is left to compute !"},
        OutOfRange{"BottomAboveTop", "pumping_well", "pump.bcf", "         0       0.0",
                   "         0   99999.0", "pump.lst",
                   " ERROR in DZCHECK: file pump.bcf: every cell of the model has its top at or "
                   "below its bottom, no cell is left to compute !"},
        OutOfRange{"DrainConductance", "drained_aquifer", "aquifer.drn", "       9.0       1.5",
                   "       9.0     1e300", "aquifer.lst",
                   " ERROR in DRN1STRESS: file aquifer.drn, record 3: conductance = 1.000000+300 "
                   "is not at most 8.64E+14 (1.00E+10 m2 a second) !"},
        OutOfRange{"PeriodLength", "heat_column", "heat.bas", "     100.0         1",
                   "     1e300         1", "heat.lst",
                   " ERROR in STRESSINPUT: file heat.bas, record 11: period length PERLEN = "
                   "1.000000+300 is not at most 365000000 (a million years) !"},
        // The transport files.
        OutOfRange{"CourantNumber", "tracer_column", "tracer.adv", "         0      0.75",
                   "         0     1e300", "tracer.lst",
                   " ERROR in ADV1ALLOC: file tracer.adv, record 1: Courant number = "
                   "1.000000+300 is not at most 100 !"},
        OutOfRange{"Dispersivity", "tracer_column", "tracer.dsp", "         0       1.0",
                   "         0      -1.0", "tracer.lst",
                   " ERROR in RARRAY: file tracer.dsp, record 1: LONG. DISPERSIVITY (AL) of "
                   "layer 1 = -1 is not >= 0 !"},
        OutOfRange{"InitialConcentration", "tracer_column", "tracer.btn", "100. 0. 0. 0. 0.",
                   "1e300 0. 0. 0. 0.", "tracer.lst",
                   " ERROR in RARRAY: file tracer.btn: INITIAL CONCENTRATION of layer 1, row 1, "
                   "column 1 = 1.000000+300 is not within -1.00E+03..1.00E+03 (a mass fraction "
                   "of 1) !"},
        OutOfRange{"SorptionType", "tracer_column", "tracer.rct", "         1         0",
                   "     99999         0", "tracer.lst",
                   " ERROR in RCT1ALLOC: file tracer.rct, record 1: sorption type ISOTHM = 99999 "
                   "is not in 0..6 !"},
        OutOfRange{"BulkDensity", "tracer_column", "tracer.rct", "         0    1800.0",
                   "         0     1e300", "tracer.lst",
                   " ERROR in RARRAY: file tracer.rct, record 2: BULK DENSITY (RHOB) = "
                   "1.000000+300 is not at most 1E5 !"},
        // The job file's blocks (a component count of 0 without heat broke an
        // invariant of the transport arrays).
        OutOfRange{"ComponentCount", "tracer_column", "tracer.rho", "1 n m l 0 0. 0. 10.",
                   "0 n m l 0 0. 0. 10.", "tracer.lst",
                   " ERROR in IPINS1: file tracer.rho, record 4: number of components N-ncomp = 0 "
                   "is not >= 1 !"},
        OutOfRange{"ConstantTemperature", "heat_column", "heat.rho", "1 y m l 0 0. 0. 10.",
                   "1 y m l 0 0. 0. 1e300", "heat.lst",
                   " ERROR in IPINS1: file heat.rho, record 4: constant temperature TCONST = "
                   "1.000000+300 is not within -273.15..1000 !"},
        OutOfRange{"Accuracy", "heat_column", "heat.rho", "n 1. 1.E-3", "n 1. 1e300", "heat.lst",
                   " ERROR in IPINS2: file heat.rho, record 9: accuracy of quantity 2 = "
                   "1.000000+300 is not within -100..100 !"},
        // The temperature's accuracy has no default for 0, which no step reaches.
        OutOfRange{"TemperatureAccuracy", "heat_column", "heat.rho", "n 1. 1.E-3", "n 1. 0.",
                   "heat.lst",
                   " ERROR in IPINS2: file heat.rho, record 9: accuracy of quantity 2 = 0 is not "
                   "above 0 in size (the temperature's, K) !"},
        OutOfRange{"SpecificHeat", "heat_column", "heat.rho", "1 1 1 1 1 5 4200.",
                   "1 1 1 1 1 5 2147483648", "heat.lst",
                   " ERROR in IPINS3/4: file heat.rho, record 12: spec.heat of water, = "
                   "2147483648 is not at most 1E5 !"},
        OutOfRange{"StartTemperature", "heat_column", "heat.rho", "1 1 1 1 1 1 30.",
                   "1 1 1 1 1 1 1e300", "heat.lst",
                   " ERROR in IPINS3/4: file heat.rho, record 21: Start Temperature, K = "
                   "1.000000+300 is not within -273.15..1000 !"},
        // (The PHREEQC example with PHREEQC switched off, so that it runs without it.)
        OutOfRange{"ImplicitWeight", "calcite_equilibrium", "calcite.rho", "20 0.5 0.5 0 50",
                   "20 1e300 0.5 0 50", "calcite.lst",
                   " ERROR in IPINS2: file calcite.rho, record 9: implicit weight of dispersion "
                   "= 1.000000+300 is not in 0..1 !",
                   "y t c y m", "n t c y m"},
        OutOfRange{"MaximumFraction", "calcite_equilibrium", "calcite.rho",
                   "1.E6 1.E6 1.E6 1.E6", "1.E6 1.E6 1e300 1.E6", "calcite.lst",
                   " ERROR in IPINS2: file calcite.rho, record 14: maximum fraction of component "
                   "1 = 1.000000+300 is not at most 1.00E+06 (a mass fraction of 1) !",
                   "y t c y m", "n t c y m"},
        OutOfRange{"GasPressure", "two_phase_box", "job.rho", "1 1 1 1 1 5 2.0",
                   "1 1 1 1 1 5 99999", "job.lst",
                   " ERROR in IPINS3/4: file job.rho, record 16: Initial Gas-Pressure = 99999 is "
                   "not at most 1E4 (bar) !"},
        // The relative-permeability and capillary-pressure tables.
        OutOfRange{"BrooksCoreyLambda", "two_phase_box", "job.inp", "0.1 0.05 2.0 0.05 0.5",
                   "0.1 0.05 1e300 0.05 0.5", "job.lst",
                   " ERROR in FELDTAB: file job.inp, record 3: lambda = 1.000000+300 is not at "
                   "most 100 !"}),
    [](const ::testing::TestParamInfo<OutOfRange>& info) { return std::string(info.param.name); });

// The restart file of the state after the last step, as numbers (the header
// apart): heads, velocities, conductances, permeabilities, then the blocks of
// gas, saturation and concentrations.
std::vector<double> saved_values(const fs::path& file) {
    const std::string bytes = file_text(file);
    std::vector<double> v((bytes.size() - 29) / sizeof(double));
    std::memcpy(v.data(), bytes.data() + 29, v.size() * sizeof(double));
    return v;
}

// The heat column at day 100, run straight (`halves` false) or as 2 x 50 days,
// the second half continued from the restart file of the first; `courant`
// replaces the example's advection Courant number.
std::vector<double> heat_column_at_day_100(const std::string& name, bool halves,
                                           const char* courant) {
    const fs::path job = heat_column_copy("restart_" + name);
    if (courant) change(job / "heat.adv", "0.75", courant);
    if (!halves) {
        EXPECT_EQ(run_program(BRISOL_PROGRAM, job, job / "answers.txt", job / "console.txt"), 0)
            << file_text(job / "console.txt");
        return saved_values(job / "heat.sav");
    }
    change(job / "heat.bas", "     100.0         1       1.0", "      50.0         1       1.0");
    EXPECT_EQ(run_program(BRISOL_PROGRAM, job, job / "answers.txt", job / "first.txt"), 0)
        << file_text(job / "first.txt");
    EXPECT_EQ(file_text(job / "heat.sav").size(), 29u + 160u * 5u + 24u * 10u);
    // The second half reads the pressures and the concentrations back.
    change(job / "batch.con", "w  ! Write/Read pressure", "r  ! Write/Read pressure");
    change(job / "batch.con", "n  ! Write/Read concentrations", "r  ! Write/Read concentrations");
    EXPECT_EQ(run_program(BRISOL_PROGRAM, job, "/dev/null", job / "second.txt"), 0)
        << file_text(job / "second.txt");
    const std::string second = file_text(job / "second.txt");
    EXPECT_NE(second.find(" ATTENTION: Initial CONCENTRATION/TEMPERATURE red "), std::string::npos);
    EXPECT_NE(second.find("Continuing job with saved data, start time =  5.00000E+01"),
              std::string::npos);
    EXPECT_EQ(file_text(job / "heat.sav.bak").size(), 29u + 160u * 5u + 24u * 10u);
    return saved_values(job / "heat.sav");
}

// A restart keeps the state but starts the part-step control afresh: the
// first part step of a run is 1/100 of its time step, and the part steps then
// grow to the Courant limit. The heads (a steady flow) come out the same to
// the last bit. With part steps bound by a small Courant number from the
// first on, the concentrations agree within 1e-5 of their value (only the
// part steps around day 50 are split differently). With the example's own
// Courant number the two runs take other part steps, so their concentrations
// differ by time discretisation: each value moves by less than the straight
// run's own distance from the fine-step run.
TEST(BrisolRestart, ContinuedRunReproducesTheStraightRun) {
    const std::vector<double> fine = heat_column_at_day_100("straight_fine", false, "0.01");
    const std::vector<double> fine_halves = heat_column_at_day_100("halves_fine", true, "0.01");
    const std::vector<double> a = heat_column_at_day_100("straight", false, nullptr);
    const std::vector<double> b = heat_column_at_day_100("halves", true, nullptr);
    for (const std::vector<double>* v : {&fine_halves, &a, &b})
        ASSERT_EQ(v->size(), 20u * 5u + 3u * 10u);
    for (std::size_t i = 0; i < 15 * 5; ++i) {
        EXPECT_EQ(a[i], b[i]) << "water block value " << i + 1;
        EXPECT_EQ(fine[i], fine_halves[i]) << "water block value " << i + 1;
    }
    for (std::size_t c = 0; c < 5; ++c) {
        SCOPED_TRACE("cell " + std::to_string(c + 1));
        for (const std::size_t at : {100 + c, 105 + c}) {  // tracer, temperature
            EXPECT_NEAR(fine[at], fine_halves[at], 1.0E-5 * std::abs(fine[at]));
            EXPECT_LE(std::abs(a[at] - b[at]), std::abs(a[at] - fine[at]) + 1.0E-12);
        }
    }
    // The inflow cell and the straight run's own error are not trivial.
    EXPECT_GT(std::abs(a[102] - fine[102]), 1.0E-3);
}

// A restart file that is not the job's stops the continued run with status 1
// before it uses a value, and is left as it is: a truncated one, one of
// another grid (a longer file), one with a header shorter than 29 bytes.
TEST(BrisolRestartFile, DamagedFileStopsTheRunAndIsKept) {
    const fs::path job = heat_column_copy("restart_damaged");
    change(job / "heat.bas", "     100.0         1       1.0", "      50.0         1       1.0");
    ASSERT_EQ(run_program(BRISOL_PROGRAM, job, job / "answers.txt", job / "first.txt"), 0);
    change(job / "batch.con", "w  ! Write/Read pressure", "r  ! Write/Read pressure");
    const std::string saved = file_text(job / "heat.sav");
    const struct {
        std::string file;
        std::string message;
    } cases[] = {
        {saved.substr(0, 500),
         " ERROR: sav-file heat.sav holds 500 bytes; its header and the current grid of 5 cells "
         "need 1069 !"},
        {saved + std::string(160, '\0'),
         " ERROR: sav-file heat.sav holds 1229 bytes; its header and the current grid of 5 cells "
         "need 1069 !"},
        {saved.substr(0, 28), " ERROR during READ of first row of sav-file !"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        std::ofstream(job / "heat.sav", std::ios::binary) << c.file;
        EXPECT_EQ(run_program(BRISOL_PROGRAM, job, "/dev/null", job / "second.txt"), 1);
        const std::vector<std::string> console = records_of(job / "second.txt");
        EXPECT_NE(std::find(console.begin(), console.end(), c.message), console.end())
            << file_text(job / "second.txt");
        const std::vector<std::string> listing = records_of(job / "heat.lst");
        EXPECT_NE(std::find(listing.begin(), listing.end(), c.message), listing.end());
        EXPECT_EQ(file_text(job / "heat.sav"), c.file);
    }
}

}  // namespace

// ---- the tracer column whose transport a start time switches on ----------------

// The tracer column with transport off in name.rho, every cell at 100 mg/kg
// from the component's start value, ten steps of 10 days and a transport
// start time of 25 days in batch.con: the steps up to day 30 are flow only,
// transport runs from the step that starts after day 25 to the end of the run.
// The series files are there from that step on, and the tracer balances by
// hand: the five cells of 10 m x 10 m x 30 m at porosity 0.3 hold
// 4500 m3 x 1000 kg/m3 x 1e-4 = 450 kg in solution and, at a bulk density of
// 1800 kg/m3 and Kd 1e-4 m3/kg, 15000 m3 x 1800 kg/m3 x 1e-4 m3/kg x 0.1 kg/m3
// = 270 kg adsorbed; water enters tracer-free through the first fixed head and
// leaves through the last, Q = K A dh/dx = 1e-4 m/s x 300 m2 x 0.0125 =
// 32.4 m3/d, so the first transport step carries out 3.24 kg/d; and at every
// row what is left plus what went out is 720 kg.
TEST(BrisolLateTransport, TracerColumnStartingAfterFlowOnlyStepsKeepsItsMass) {
    const fs::path work = fs::path(TEST_BINARY_DIR) / "jobs" / "tracer_column_late_transport";
    fs::remove_all(work);
    fs::create_directories(work);
    fs::copy(fs::path(SUITE_SOURCE_DIR) / "examples/brisol/tracer_column", work,
             fs::copy_options::recursive);
    change(work / "tracer.rho", "n t c y m", "n t c n m");
    change(work / "tracer.rho", "1 tracer l\n", "1 tracer l 1 0 0 100.\n");
    change(work / "tracer.bas", "     100.0         1       1.0", "     100.0        10       1.0");
    change(work / "batch.con", "                   0.                  ! Start time",
           "                  25.                  ! Start time");
    ASSERT_EQ(run_program(BRISOL_PROGRAM, work, work / "answers.txt", work / "console.txt"), 0)
        << file_text(work / "console.txt");
    const std::vector<std::string> console = records_of(work / "console.txt");
    ASSERT_FALSE(console.empty());
    EXPECT_EQ(console.back(), " Program finished.");

    // massflux.dat: the rates, then the cumulative masses, IN and OUT (OUT
    // negative) of constant concentration, constant head, decay, solute and
    // adsorbed storage.
    const std::vector<std::string> mass = records_of(work / "massflux.dat");
    ASSERT_EQ(mass.size(), 2u + 7u) << file_text(work / "massflux.dat");
    EXPECT_NE(mass[1].find("CONSTANT HEAD"), std::string::npos) << mass[1];
    const std::vector<std::string> zone = records_of(work / "budget_0.dat");
    ASSERT_EQ(zone.size(), 2u + 11u) << file_text(work / "budget_0.dat");
    EXPECT_NE(zone[1].find("Mob.Comp."), std::string::npos) << zone[1];
    const std::vector<std::string> summary = records_of(work / "tracer.MAS");
    ASSERT_EQ(summary.size(), 1u + 7u);
    for (std::size_t r = 0; r < 7; ++r) {
        SCOPED_TRACE(r);
        const std::vector<double> m = numbers_of(mass[2 + r]);
        ASSERT_EQ(m.size(), 21u) << mass[2 + r];
        const double t = 40.0 + 10.0 * double(r);
        EXPECT_NEAR(m[0], t, 1.0E-9);
        if (r == 0) {
            EXPECT_NEAR(-m[4], 3.24, 1.0E-3 * 3.24) << mass[2];
        }
        EXPECT_EQ(m[13], 0.0);  // nothing entered with the water
        const double out = -m[14];
        EXPECT_GT(out, 3.0 * (t - 30.0));
        // To the six digits of the file.
        EXPECT_NEAR(m[17] + m[18] + m[19] + m[20], out, 1.0E-5 * out);  // from storage
        // The zone row of the same time: the tracer left in the model.
        const std::vector<double> z = numbers_of(zone[2 + 4 + r]);
        ASSERT_GE(z.size(), 7u) << zone[2 + 4 + r];
        EXPECT_NEAR(z[0], t, 1.0E-9);
        EXPECT_NEAR(z[4] + z[6] + out, 720.0, 1.0E-5 * 720.0) << zone[2 + 4 + r];
        EXPECT_LT(std::fabs(numbers_of(summary[1 + r]).back()), 1.0E-6) << summary[1 + r];
    }
    // The flow-only rows before: the fluid columns alone.
    for (std::size_t r = 0; r < 4; ++r) EXPECT_EQ(numbers_of(zone[2 + r]).size(), 4u) << zone[2 + r];
}
