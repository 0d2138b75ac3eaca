// End-to-end Brisol jobs: each case runs the program in a fresh copy of its
// input folder (tests/jobs/brisol/<case>/input, else examples/brisol/<case>)
// with answers.txt as standard input, standard output and error captured in
// console.txt, and compares with tests/jobs/brisol/<case>/expected/:
//   status          the exit status
//   contains/<file> records that must appear, one after the other as a block,
//                   in the file of that name in the work folder
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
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

}  // namespace
