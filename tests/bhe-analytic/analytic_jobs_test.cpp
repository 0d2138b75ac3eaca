// End-to-end jobs: bhe-analytic runs in a copy of each job folder of
// tests/jobs/bhe-analytic with its typed answers on standard input; the
// results are compared with values worked out independently.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "test_support.h"
#include "tests/support/pseudo_terminal.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct JobRun {
    fs::path dir;
    int status = -1;
    std::string output;  // console output (UTF-8)
};

// Copies the job folder and runs the program there: answers.txt on standard
// input (typed at a pseudo-terminal when `terminal`), standard output into
// console.txt; `arguments` go on the command line. `prepare` may change the
// copy first.
JobRun run_job(const std::string& name, const std::function<void(const fs::path&)>& prepare = {},
               const std::string& copy_name = {}, bool terminal = false,
               const std::vector<std::string>& arguments = {}) {
    JobRun run;
    run.dir = fs::path(TEST_BINARY_DIR) / "jobs" / (copy_name.empty() ? name : copy_name);
    fs::remove_all(run.dir);
    fs::create_directories(run.dir);
    fs::copy(fs::path(JOBS_DIR) / name, run.dir, fs::copy_options::recursive);
    if (prepare) prepare(run.dir);
    const std::string in = (run.dir / "answers.txt").string(), out = (run.dir / "console.txt").string();
    test_terminal::Keyboard keyboard;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (terminal) {
        if (keyboard.slave() < 0) return run;
        posix_spawn_file_actions_adddup2(&actions, keyboard.slave(), 0);
    } else {
        posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
    }
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    const fs::path previous = fs::current_path();
    fs::current_path(run.dir);
    std::string exe = BHE_ANALYTIC_EXE;
    std::vector<std::string> words = arguments;
    std::vector<char*> argv = {exe.data()};
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int started = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), environ);
    fs::current_path(previous);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) return run;
    if (terminal) {
        keyboard.release_slave();
        keyboard.type(bhe_test::read_file(in));
    }
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    run.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    run.output = bhe_test::read_file(run.dir / "console.txt");
    return run;
}

// The numbers of each line of a result table (the header lines give none).
std::vector<std::vector<double>> numbers(const fs::path& file) {
    std::vector<std::vector<double>> rows;
    for (const auto& line : bhe_test::read_lines(file)) {
        std::istringstream s(line);
        std::vector<double> row;
        for (double v; s >> v;) row.push_back(v);
        if (!row.empty() && s.eof()) rows.push_back(row);
    }
    return rows;
}

void expect_picture(const fs::path& file) {
    const std::string b = bhe_test::read_file(file);
    ASSERT_GE(b.size(), 54u);
    EXPECT_EQ(b.substr(0, 2), "BM");
    EXPECT_EQ(b.size(), 54u + 2404u * 601u);
}

TEST(AnalyticJobs, ChekalyukHeatFlow) {
    const JobRun run = run_job("chekalyuk");
    ASSERT_EQ(run.status, 0) << run.output;
    const auto rows = numbers(run.dir / "EWS-Leistung.dat");
    ASSERT_EQ(rows.size(), 10u);  // days 1..10; the row of time 0 is not written
    // Q = 2 pi lambda (Tm - TB) L / ln(1 + sqrt(pi a t) / rb), a = 2 / 2.5e6,
    // Tm = 10 + 0.5 * 0.03 * 100, rb = 0.075, pi as 3.1415.
    for (std::size_t j = 0; j < rows.size(); ++j) {
        const double t = (j + 1) * 86400.0;
        const double q = 6.283 * 2 * 11.5 * 100 / std::log(1 + std::sqrt(3.1415 * 8e-7 * t) / 0.075) / 1000;
        EXPECT_EQ(rows[j][0], j + 1.0);
        EXPECT_NEAR(rows[j][1], q, 5e-4 * q) << "day " << j + 1;
    }
    EXPECT_NEAR(rows[9][1], 4.773, 1e-3);  // the hand calculation of the unit test
    expect_picture(run.dir / "EWS-Leistung.bmp");
    EXPECT_NE(run.output.find("Program finished."), std::string::npos);
}

// The result table lies on a full device: its records cannot be written,
// at the latest when the file is closed. The run must say so and end with
// status 1, never report success with a cut file.
TEST(AnalyticJobs, ResultTableOnAFullDeviceIsAWriteError) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no full device on this machine";
    const JobRun run = run_job(
        "chekalyuk", [](const fs::path& dir) { fs::create_symlink("/dev/full", dir / "EWS-Leistung.dat"); },
        "chekalyuk_full_device");
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("ERROR: cannot write to file /dev/full on unit 10: No space left on device"),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("Program finished."), std::string::npos);
}

// The depth-profile file lies on a full device: the write failure is
// reported as every writer reports it, with status 1 (it once read back as
// "record longer than 1 MiB").
TEST(AnalyticJobs, ProfileFileOnAFullDeviceIsAWriteError) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no full device on this machine";
    const JobRun run = run_job(
        "u_tube",
        [](const fs::path& dir) { fs::create_symlink("/dev/full", dir / "EWS-U-Rohr,Leistung-Temp.temp"); },
        "u_tube_full_device");
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("ERROR: cannot write to file /dev/full on unit 11: No space left on device"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("longer than"), std::string::npos) << run.output;
}

// The ground of the Chekalyuk and line-source solutions is saturated rock:
// at a porosity of 0.3 its heat capacity holds 0.3 of water (1 g/cm3,
// 4.28 kJ/(kg K)) and 0.7 of rock (2.6 g/cm3, 0.85 kJ/(kg K)); without the
// water the power at 30 days was 3.978 kW instead of 4.311 kW. Closed forms
// evaluated here with full-precision pi.
TEST(AnalyticJobs, SaturatedGroundAtPorosityPointThree) {
    const double C = 0.3 * 1000 * 4280 + 0.7 * 2600 * 850;  // J/(m3 K)
    const double a = 2.1 / C, Tm = 10 + 0.5 * 0.03 * 100, L = 100;
    const double pi = std::acos(-1.0), day = 86400.0;
    {
        const JobRun run = run_job(
            "chekalyuk",
            [](const fs::path& dir) {
                std::ofstream(dir / "answers.txt") << "t\n30 1\n\n2.1 2.6 0.3 0.85\n10 0.03 0\n100 150\n\n";
            },
            "chekalyuk_porosity");
        ASSERT_EQ(run.status, 0) << run.output;
        const auto rows = numbers(run.dir / "EWS-Leistung.dat");
        ASSERT_EQ(rows.size(), 30u);
        const double q = 2 * pi * 2.1 * Tm * L / std::log(1 + std::sqrt(pi * a * 30 * day) / 0.075) / 1000;
        EXPECT_NEAR(q, 4.311, 1e-3);
        EXPECT_NEAR(rows[29][1], q, 5e-4 * q);
    }
    {
        const JobRun run = run_job(
            "line_source",
            [](const fs::path& dir) {
                std::ofstream(dir / "answers.txt")
                    << "q\n30,1\n\n2.1 2.6 0.3 0.85\n10 0.03 0\n100 160 0 2.1\n5 0.08 3.08 1\n\n\n";
            },
            "line_source_porosity");
        ASSERT_EQ(run.status, 0) << run.output;
        const auto rows = numbers(run.dir / "EWS-Temperaturen.dat");
        ASSERT_EQ(rows.size(), 31u);
        for (std::size_t k = 1; k <= 3; ++k) {
            const double r = 0.08 + (k - 1);
            const double T = Tm - 5000 / (4 * pi * 2.1 * L) * -std::expint(-r * r / (4 * a * 30 * day));
            EXPECT_NEAR(rows[30][k], T, 5e-4 * std::abs(T)) << "radius " << r;
        }
    }
}

TEST(AnalyticJobs, LineSourceTemperatures) {
    const JobRun run = run_job("line_source");
    ASSERT_EQ(run.status, 0) << run.output;
    const auto rows = numbers(run.dir / "EWS-Temperaturen.dat");
    ASSERT_EQ(rows.size(), 31u);  // days 0..30
    const std::vector<double> radii = {0.08, 1.08, 2.08, 3.08};
    const auto lines = bhe_test::read_lines(run.dir / "EWS-Temperaturen.dat");
    EXPECT_EQ(lines.at(1), "   Radien,m     8.000E-02   1.080E+00   2.080E+00   3.080E+00  ");
    // T = Tm - P / (4 pi lambda L) E1(r^2 / (4 a t)); the borehole radius stands for
    // the effective radius 0.08 (0.08 / 0.05)^(-2/2) = 0.05 of the cemented borehole.
    for (int day = 0; day <= 30; ++day) {
        const auto& row = rows[day];
        ASSERT_EQ(row.size(), 5u);
        EXPECT_EQ(row[0], day);
        for (std::size_t k = 0; k < radii.size(); ++k) {
            const double r = k == 0 ? 0.05 : radii[k];
            const double T = day == 0 ? 11.5
                                      : 11.5 - 5000 / (12.566 * 2 * 100) *
                                                   -std::expint(-r * r / (4 * 8e-7 * day * 86400.0));
            EXPECT_NEAR(row[k + 1], T, 5e-4 * std::abs(T)) << "day " << day << " radius " << radii[k];
        }
    }
    expect_picture(run.dir / "EWS-Temperaturen.bmp");
}

struct ProbeJob {
    std::string name, stem, header;
    double mass_flow;  ///< kg/s
};

class ProbeJobs : public testing::TestWithParam<ProbeJob> {};

TEST_P(ProbeJobs, BalanceAndProfile) {
    const ProbeJob& job = GetParam();
    const JobRun run = run_job(job.name);
    ASSERT_EQ(run.status, 0) << run.output;
    const auto rows = numbers(run.dir / (job.stem + ".dat"));
    ASSERT_EQ(rows.size(), 21u);
    // Row 1: power 0, outlet equal to the inlet, bottom at the undisturbed mean.
    const double Tm = 10 + 0.5 * 0.03 * 100;
    EXPECT_EQ(rows[0][1], 0);
    EXPECT_EQ(rows[0][2], 0);
    EXPECT_NEAR(rows[0][3], Tm, 1e-3);
    // Power = mass flow x specific heat (4280 J/(kg K)) x warming of the water.
    for (std::size_t j = 1; j < rows.size(); ++j) {
        SCOPED_TRACE(j);
        EXPECT_GT(rows[j][1], 0);
        EXPECT_NEAR(rows[j][1], job.mass_flow * 4280 * rows[j][2] / 1000, 1e-3 * rows[j][1]);
        if (j >= 2) {
            EXPECT_LT(rows[j][1], rows[j - 1][1]);  // falls with time
        }
    }
    // The profile of the last time: 101 points from the inlet (TB = 0) at the top
    // to the bottom, where both channels meet at the bottom temperature of the table.
    const auto profile = bhe_test::read_lines(run.dir / (job.stem + ".temp"));
    ASSERT_EQ(profile.size(), 102u);
    EXPECT_EQ(profile[0], job.header);
    const auto points = numbers(run.dir / (job.stem + ".temp"));
    ASSERT_EQ(points.size(), 101u);
    EXPECT_EQ(points[0][0], 0);
    EXPECT_NEAR(points[0][1], 0, 1e-4);
    EXPECT_NEAR(points[0][2], rows[20][2], 2e-3);
    EXPECT_EQ(points[100][0], -100);
    EXPECT_NEAR(points[100][1], points[100][2], 2e-3);
    EXPECT_NEAR(points[100][1], rows[20][3], 2e-3);
    expect_picture(run.dir / (job.stem + ".bmp"));
}

void PrintTo(const ProbeJob& job, std::ostream* os) {
    *os << job.name;
}

INSTANTIATE_TEST_SUITE_P(
    UTubeAndCoaxial, ProbeJobs,
    testing::Values(
        ProbeJob{"u_tube", "EWS-U-Rohr,Leistung-Temp",
                 "   z,m         T-inj.,\xB0" "C     T-aus,\xB0" "C,   U-Rohrsonde, letzte berechnete Zeit", 0.5},
        ProbeJob{"coaxial", "EWS-Koaxial_p_T",
                 "   z,m         T-inj.,\xB0" "C     T-aus,\xB0" "C,   Koaxialsonde, letzte berechnete Zeit", 2.0}),
    [](const testing::TestParamInfo<ProbeJob>& info) { return info.param.name; });

// Typed at a terminal, a refused answer is asked again: a time that is no
// number and one with a step of 0 are asked again, an over-long word is
// reported, a borehole without a diameter is refused.
TEST(AnalyticJobs, BadAnswersAtATerminalAreAskedAgain) {
    const JobRun run = run_job("bad_answers", {}, "bad_answers_terminal", true);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(bhe_test::count_of(run.output, " Zeit in Tagen:  Ende, Zeitschritt ?  "), 3);
    EXPECT_NE(run.output.find("  ERROR in LESZEILE100, Wordlength > 20, shorten it"), std::string::npos);
    EXPECT_NE(run.output.find(" FEHLER: Gesamtl\xC3\xA4nge und Bohrlochdurchmesser m\xC3\xBCssen gr\xC3\xB6\xC3\x9F"
                              "er als 0 sein"),
              std::string::npos);
    const auto rows = numbers(run.dir / "EWS-Leistung.dat");
    EXPECT_EQ(rows.size(), 5u);  // end time 5 days after the change of input
}

// Answers from a file: the first refused answer stops the run with its
// refusal and status 2, before any result file is written; it never takes
// the next line as a new try. The typed "zwei" at the gradient once took the
// probe line for the temperatures and gave 8100 °C with status 0; a step of
// 1e-300 days, 2^31 steps, and material values no solution can take once ran
// endlessly or gave results that are not numbers.
struct RefusedAnswer {
    std::string name;
    std::string answers;
    std::string message;  ///< the refusal, UTF-8
};

void PrintTo(const RefusedAnswer& c, std::ostream* os) {
    *os << c.name;
}

class RefusedAnswers : public testing::TestWithParam<RefusedAnswer> {};

TEST_P(RefusedAnswers, StopTheRunFromAFile) {
    const RefusedAnswer& c = GetParam();
    const JobRun run = run_job(
        "input_ended",
        [&](const fs::path& dir) { std::ofstream(dir / "answers.txt") << c.answers; },
        "refused_" + c.name);
    EXPECT_EQ(run.status, 2) << run.output;
    EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
    EXPECT_NE(
        run.output.find("(answers from a file or a pipe are not asked again)\n Program finished."),
        std::string::npos)
        << run.output;
    for (const auto& entry : fs::directory_iterator(run.dir)) {
        const std::string file = entry.path().filename().string();
        EXPECT_TRUE(file == "answers.txt" || file == "console.txt") << file << " was written";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Dialog, RefusedAnswers,
    testing::Values(
        RefusedAnswer{"gradient_no_number", "u\n20 1\n\n\n\n10 zwei 0\n100 160 30 2.1\n\n\n",
                      "console input refused: \"10 zwei 0\""},
        RefusedAnswer{"tiny_time_step", "t\n10 1e-300\n",
                      " FEHLER: mehr als 100000 Zeitschritte, bitte neu eingeben  !"},
        RefusedAnswer{"two_to_the_31_steps", "t\n2147483648 1\n",
                      " FEHLER: mehr als 100000 Zeitschritte, bitte neu eingeben  !"},
        RefusedAnswer{"negative_end", "t\n-10 1\n",
                      " FEHLER: Ende darf nicht negativ sein, bitte neu eingeben  !"},
        RefusedAnswer{
            "tiny_conductivity", "t\n10 1\n\n1e-300 2.6 0 0.85\n",
            " FEHLER: W\xC3\xA4rmeleitf\xC3\xA4higkeit = 1e-300 W/(mK) liegt nicht im Bereich "
            "0.01 bis 1000, bitte neu eingeben  !"},
        RefusedAnswer{
            "ground_density_zero", "t\n10 1\n\n2 0 0 0.85\n",
            " FEHLER: Dichte = 0 g/cm3 liegt nicht im Bereich 0.1 bis 25, bitte neu eingeben  !"},
        RefusedAnswer{"ground_heat_capacity_zero", "q\n10 1\n\n2 2.6 0 0\n",
                      " FEHLER: spez.W\xC3\xA4rme = 0 kJ/(kg K) liegt nicht im Bereich 0.1 bis 20"},
        RefusedAnswer{"porosity_one", "t\n10 1\n\n2 2.6 1 0.85\n",
                      " FEHLER: Porosit\xC3\xA4t = 1 - liegt nicht im Bereich 0 bis unter 1"},
        RefusedAnswer{"layer_density_negative", "l\n10 1\n\n\n\n\n-2.6 0.2 0.85\n",
                      " FEHLER: Dichte = -2.6 g/cm3 liegt nicht im Bereich 0.1 bis 25"},
        RefusedAnswer{"fluid_heat_capacity_zero", "u\n10 1\n\n\n1 0\n",
                      " FEHLER: spez.W\xC3\xA4rme = 0 kJ/(kg K) liegt nicht im Bereich 0.1 bis 20"},
        RefusedAnswer{
            "pipe_conductivity_tiny", "u\n10 1\n\n\n\n\n\n1 32 2.6 1e-9\n",
            " FEHLER: Rohr-W\xC3\xA4rmeleitf\xC3\xA4higkeit = 1e-09 W/(mK) liegt nicht im Bereich"},
        RefusedAnswer{"radius_range_of_2_to_the_31_steps", "q\n10 1\n\n\n\n\n5 0.1 2147483648 1\n",
                      " FEHLER: mehr als 100000 Radius-Schritte, bitte neu eingeben  !"},
        // Values without a default and values no probe can have: answers that
        // ended before the power line, or gave fewer than four values there,
        // once ran with power 0 to a flat table and status 0; Rmin above Rmax,
        // a negative radius step or cement thickness, a borehole at 2.1e9 °C
        // and U-tube pipes wider than the borehole ran on to results.
        RefusedAnswer{"three_values_at_the_power", "q\n10 1\n\n\n\n\n5 0.1 3\n",
                      " FEHLER: Leistung fehlt (Leistung, min. Radius, max. Radius, Schrittweite)"},
        RefusedAnswer{"rmin_above_rmax", "q\n10 1\n\n\n\n\n5 3 1 1\n",
                      " FEHLER: Rmin = 3 m (mindestens der Bohrlochradius) gr\xC3\xB6\xC3\x9F" "er als Rmax = 1 m"},
        RefusedAnswer{"negative_radius_step", "l\n10 1\n\n\n\n\n\n\n\n\n5 0.1 3 -1\n",
                      " FEHLER: Schrittweite = -1 m negativ, bitte neu eingeben  !"},
        RefusedAnswer{"radius_step_zero", "q\n10 1\n\n\n\n\n5 0.08 3.08 0\n",
                      " FEHLER: Schrittweite = 0 m, die Radien kommen nicht bis Rmax, bitte neu "
                      "eingeben  !"},
        RefusedAnswer{"power_1e300", "q\n10 1\n\n\n\n\n1e300 0.1 3 1\n",
                      " FEHLER: Leistung = 1e+300 kW liegt nicht im Bereich -100000 bis 100000"},
        RefusedAnswer{"negative_cement", "q\n10 1\n\n\n\n100 160 -1 2.1\n",
                      " FEHLER: Zementdicke = -1 mm liegt nicht im Bereich 0 bis 10000"},
        RefusedAnswer{"borehole_temperature_2e9", "t\n10 1\n\n\n10 0.03 2.1e9\n",
                      " FEHLER: Bohrloch-/Injektionstemperatur TB = 2.1e+09 \xC2\xB0" "C liegt nicht im "
                      "Bereich -273.15 bis 500"},
        RefusedAnswer{"gradient_1e300", "t\n10 1\n\n\n10 1e300 0\n",
                      " FEHLER: geothermischer Gradient = 1e+300 K/m liegt nicht im Bereich -1 bis 1"},
        RefusedAnswer{"probe_length_1e300", "t\n10 1\n\n\n\n1e300 150\n",
                      " FEHLER: Gesamtl\xC3\xA4nge = 1e+300 m liegt nicht im Bereich 0 bis 10000"},
        RefusedAnswer{"end_time_1e6_days", "t\n1e6 100\n",
                      " FEHLER: Ende = 1e+06 Tage liegt nicht im Bereich 0 bis 100000"},
        RefusedAnswer{"u_pipes_wider_than_the_borehole", "u\n10 1\n\n\n\n\n\n1 90 2.6 0.42\n",
                      " FEHLER: U-Rohr passt nicht ins Bohrloch (2 x 90 mm nicht kleiner als 160 mm)"},
        RefusedAnswer{"u_pipe_diameter_2_to_the_31",
                      "u\n10 1\n\n\n\n\n\n1 2147483648 2.6 0.42\n",
                      " FEHLER: U-Rohr passt nicht ins Bohrloch (2 x 2.14748e+09 mm"},
        // A circulation of 2^31 l/s once gave 5.3e4 kW on day 1 and 0 kW on day 365.
        RefusedAnswer{"u_rate_2_to_the_31", "u\n10 1\n\n\n\n\n\n2147483648 32 2.9 0.42\n",
                      " FEHLER: Zirkulationsrate = 2.14748e+09 l/s liegt nicht im Bereich 0 bis "
                      "1000, bitte neu eingeben  !"},
        RefusedAnswer{"coaxial_rate_1e300", "k\n10 1\n\n\n\n\n\n1e300 114 3.5 52 42 3.6 0.42\n",
                      " FEHLER: Zirkulationsrate = 1e+300 l/s liegt nicht im Bereich 0 bis 1000"},
        RefusedAnswer{"coaxial_outer_pipe_wider_than_the_borehole",
                      "k\n10 1\n\n\n\n\n\n1 2147483648 3.5 52 42 3.6 0.42\n",
                      " FEHLER: Rohrdaten passen nicht"},
        RefusedAnswer{"table_of_too_many_values", "q\n100000 1\n\n\n\n\n5 0.1 10000 0.1\n",
                      " FEHLER: mehr als 10000000 Werte in der Ergebnistabelle (Zeiten x Radien), bitte "
                      "neu eingeben  !"},
        RefusedAnswer{"field_of_too_many_points",
                      "l\n10 1\n\n\n\n\n\n\n\n\n5 0.1 1000 1\nn\n1 0 1000 1\n",
                      " FEHLER: mehr als 100000 Punkte im R-Z-Feld (Radien x Tiefen), bitte neu "
                      "eingeben  !"}),
    [](const testing::TestParamInfo<RefusedAnswer>& info) { return info.param.name; });

// Answers that end where the power is asked stop the run with status 2, as
// Calvex does: the power has no default (they once gave a flat table of
// power 0 and status 0).
TEST(AnalyticJobs, AnswersEndingBeforeThePowerStop) {
    for (const std::string answers : {"q\n10 1\n\n\n\n\n", "l\n10 1\n\n\n\n\n\n\n\n"}) {
        SCOPED_TRACE(answers);
        const JobRun run = run_job(
            "input_ended", [&](const fs::path& dir) { std::ofstream(dir / "answers.txt") << answers; },
            "power_missing_" + answers.substr(0, 1));
        EXPECT_EQ(run.status, 2) << run.output;
        EXPECT_NE(run.output.find(" FEHLER: Leistung fehlt (Leistung, min. Radius, max. Radius, "
                                  "Schrittweite), bitte neu eingeben  !\nconsole input ended\n"),
                  std::string::npos)
            << run.output;
        EXPECT_FALSE(fs::exists(run.dir / "EWS-Temperaturen.dat"));
        EXPECT_FALSE(fs::exists(run.dir / "EWS-R-Z-Temperaturen.dat"));
    }
}

// The typed time that is refused at a terminal stops the same run when it comes from a file.
TEST(AnalyticJobs, BadAnswersFromAFileStopAtTheFirst) {
    const JobRun run = run_job("bad_answers");
    EXPECT_EQ(run.status, 2) << run.output;
    EXPECT_EQ(bhe_test::count_of(run.output, " Zeit in Tagen:  Ende, Zeitschritt ?  "), 1);
    EXPECT_NE(run.output.find("console input refused: \"zehn 1\""), std::string::npos)
        << run.output;
    EXPECT_FALSE(fs::exists(run.dir / "EWS-Leistung.dat"));
}

// The program takes no arguments: any argument gets the usage line and
// status 2, and no file is written (once "--help" ran a whole default job).
TEST(AnalyticJobs, AnArgumentGetsTheUsageAndTouchesNoFile) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--help"}, std::vector<std::string>{"job", "extra"}}) {
        const JobRun run =
            run_job("input_ended", {}, "arguments_" + std::to_string(args.size()), false, args);
        EXPECT_EQ(run.status, 2) << run.output;
        EXPECT_EQ(run.output,
                  "usage: bhe-analytic (run in the job folder, answers on standard input)\n");
        std::vector<std::string> files;
        for (const auto& entry : fs::directory_iterator(run.dir))
            files.push_back(entry.path().filename());
        std::sort(files.begin(), files.end());
        EXPECT_EQ(files, (std::vector<std::string>{"answers.txt", "console.txt"}));
    }
}

TEST(AnalyticJobs, EndOfInputRunsTheDefaultsToTheEnd) {
    const JobRun run = run_job("input_ended");
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string stem = "EWS-U-Rohr,Leistung-Temp";
    EXPECT_EQ(numbers(run.dir / (stem + ".dat")).size(), 366u);
    EXPECT_EQ(bhe_test::read_lines(run.dir / (stem + ".temp")).size(), 102u);
    expect_picture(run.dir / (stem + ".bmp"));
    EXPECT_NE(run.output.find("Program finished."), std::string::npos);
}

// A borehole of 100 mm with 30 mm of cement leaves no room for the default
// pipes of the coaxial question; once input has ended the refused defaults
// would be asked for ever, so the run stops with status 2.
TEST(AnalyticJobs, EndOfInputAtARefusedCoaxialQuestionStops) {
    const JobRun run = run_job("coaxial_input_ended");
    EXPECT_EQ(run.status, 2) << run.output;
    EXPECT_EQ(bhe_test::count_of(run.output, "  Standardwerte: 1.0 /   40.00 / 3.5 / 52 (Stahl)"), 1);
    EXPECT_EQ(bhe_test::count_of(run.output, " FEHLER: Rohrdaten passen nicht"), 1);
    EXPECT_NE(run.output.find("console input ended\n Program finished."), std::string::npos)
        << run.output;
}

TEST(AnalyticJobs, EndTimeZeroGivesAnEmptyTableAndTheFrame) {
    const JobRun run = run_job("end_time_zero");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(bhe_test::read_lines(run.dir / "EWS-Leistung.dat"),
              std::vector<std::string>{"   Zeit,d      Erdw\xE4rmeleistung,kW"});
    expect_picture(run.dir / "EWS-Leistung.bmp");
}

}  // namespace
