// The coupled example examples/coupled/calvex_brisol run by its own driver:
// Calvex writes the probe file ews.7, Brisol's heat job reads it through its
// probe well. Whatever heat Calvex computed, the heat that Brisol's budget
// books through the well in each stress period is the probe file's heat flow
// of that period (line a, heating, and line c, cooling, times the period
// length) within the printed precision of both files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/test_files.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// Runs `argv` in `workdir` with standard input closed and standard output
// and error into `output`; the exit status (-1 when it did not start or end).
int run(const std::vector<std::string>& args, const fs::path& workdir, const fs::path& output) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, workdir.c_str());
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int started = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) return -1;
    int wstatus = 0;
    if (waitpid(pid, &wstatus, 0) != pid || !WIFEXITED(wstatus)) return -1;
    return WEXITSTATUS(wstatus);
}

// The numbers of a line from column `from` on (Fortran D exponents read as E).
std::vector<double> numbers(std::string line, std::size_t from = 0) {
    std::replace(line.begin(), line.end(), 'D', 'E');
    std::istringstream in(line.size() > from ? line.substr(from) : std::string());
    std::vector<double> v;
    for (double x; in >> x;) v.push_back(x);
    return v;
}

// One period block of a probe file: its end time (s) and the total heating
// and cooling flows (W), the last values of lines a and c.
struct ProbePeriod {
    double end = 0.0, heating = 0.0, cooling = 0.0;
};

std::vector<ProbePeriod> probe_periods(const fs::path& file) {
    const std::vector<std::string> l = test_files::lines_of(test_files::read_file(file));
    std::vector<ProbePeriod> periods;
    for (std::size_t b = 3; b + 3 < l.size(); b += 4) {
        const std::vector<double> a = numbers(l[b]), c = numbers(l[b + 2], 14);
        if (a.size() < 2 || c.empty()) break;
        periods.push_back({a.front(), a.back(), c.back()});
    }
    return periods;
}

TEST(CoupledJob, BrisolBooksTheProbeFileHeatOfEveryPeriod) {
    const fs::path dir = fs::path(TEST_BINARY_DIR) / "work" / "CoupledJob";
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::copy(fs::path(SUITE_SOURCE_DIR) / "examples/coupled/calvex_brisol", dir,
             fs::copy_options::recursive);
    const int status = run({"/bin/bash", "run.sh", CALVEX_PROGRAM, BRISOL_PROGRAM,
                            std::string(SUITE_SOURCE_DIR) + "/data/Calvex.stf"},
                           dir, dir / "console.txt");
    ASSERT_EQ(status, 0) << test_files::read_file(dir / "console.txt");

    const std::vector<ProbePeriod> file = probe_periods(dir / "calvex/ews.7");
    ASSERT_EQ(file.size(), 3u) << test_files::read_file(dir / "calvex/ews.7");
    // heatflux.dat: the time (days), then (in, out) of each term as a rate
    // (MW) and then cumulative (MJ); the wells are the third term.
    const std::vector<std::string> flux =
        test_files::lines_of(test_files::read_file(dir / "brisol/heatflux.dat"));
    ASSERT_GE(flux.size(), 3u);
    ASSERT_NE(flux[1].find("wells"), std::string::npos) << flux[1];
    double before = 0.0, start = 0.0;
    for (const ProbePeriod& p : file) {
        SCOPED_TRACE(p.end);
        std::vector<double> row;
        for (const std::string& line : flux) {
            const std::vector<double> v = numbers(line);
            if (!v.empty() && std::fabs(v[0] * 86400.0 - p.end) < 1.0) row = v;
        }
        ASSERT_EQ(row.size(), 25u) << "no row at the end of the period";
        const std::size_t terms = 6;
        const double cumulative = row[1 + 2 * terms + 2 * 2] + row[2 + 2 * terms + 2 * 2];  // MJ
        const double booked = cumulative - before;
        // Heating flows take heat from the ground, cooling flows put it in.
        const double expected = -(p.heating + p.cooling) * (p.end - start) / 1.0E6;
        EXPECT_NE(expected, 0.0);
        EXPECT_NEAR(booked, expected,
                    5.0E-6 * (std::fabs(cumulative) + std::fabs(before) + std::fabs(expected)));
        // The rate of the period's last step: the file's mean flow of the period.
        const double rate = row[1 + 2 * 2] + row[2 + 2 * 2];  // MW
        EXPECT_NEAR(rate, -(p.heating + p.cooling) / 1.0E6,
                    5.0E-6 * std::fabs(p.heating + p.cooling) / 1.0E6);
        before = cumulative, start = p.end;
    }
}

}  // namespace
