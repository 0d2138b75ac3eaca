// The PHREEQC example job examples/brisol/calcite_equilibrium run end to end:
// the name file's output path ".\", components named "Ca" and "C" in
// name.rho against the template's "Ca xxxx1", an observation point in a
// PHREEQC cell and the print-stop Tecplot files. With the stand-in PHREEQC of
// the tests (no chemistry: what goes in comes back) the PHREEQC columns hold
// known values; against the real PHREEQC 3 (named by PHREEQC, which ctest
// sets when the suite built or found it) the results agree with PHREEQC alone
// on the same water: calcite and CO2(g) at log P -3.5 in pure water at 25 °C.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/outside_program.h"
#include "tests/support/test_files.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using test_files::lines_of;
using test_files::read_file;

const double F = double(1.0E-6f);              // concentration unit of the files
const double M_CA = 0.040078, M_C = 0.012011;  // kg/mol, data/ChemischeSpezies.dat

// An environment variable set for one scope, its earlier value restored after.
struct ScopedEnv {
    std::string name;
    std::unique_ptr<std::string> before;
    ScopedEnv(std::string n, const std::string& value) : name(std::move(n)) {
        if (const char* old = std::getenv(name.c_str()))
            before = std::make_unique<std::string>(old);
        ::setenv(name.c_str(), value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (before)
            ::setenv(name.c_str(), before->c_str(), 1);
        else
            ::unsetenv(name.c_str());
    }
};

// Runs Brisol in `dir`, standard input from `input`, both output streams into
// console.txt; returns the exit status (-1 when it did not end normally).
int run_brisol(const fs::path& dir, const fs::path& input) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
    const fs::path console = dir / "console.txt";
    posix_spawn_file_actions_addopen(&actions, 1, console.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    const std::string program = BRISOL_PROGRAM;
    std::vector<char*> argv{const_cast<char*>(program.c_str()), nullptr};
    pid_t pid = 0;
    const int started = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) return -1;
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

std::vector<double> numbers_of(const std::string& record) {
    std::vector<double> v;
    std::istringstream in(record);
    for (double x; in >> x;) v.push_back(x);
    return v;
}

// The names between the quotes of a VARIABLES record, in order; the first
// value column shares its quotes with the "MOBIL/IM/PH:" heading.
std::vector<std::string> variables_of(const std::string& record) {
    std::vector<std::string> names;
    for (std::size_t a = record.find('"'); a != std::string::npos;) {
        const std::size_t b = record.find('"', a + 1);
        if (b == std::string::npos) break;
        std::string name = record.substr(a + 1, b - a - 1);
        if (name.rfind("MOBIL/IM/PH: ", 0) == 0) name.erase(0, 13);
        name.erase(name.find_last_not_of(' ') + 1);
        if (!name.empty()) names.push_back(name);
        a = record.find('"', b + 1);
    }
    return names;
}

// The example in a fresh folder with `database` as its phreeqc.dat.
struct ExampleRun {
    fs::path dir;
    explicit ExampleRun(const std::string& name, const std::string& database_text = "# stand-in\n",
                        const fs::path& database = {}) {
        dir = fs::path(TEST_BINARY_DIR) / "phreeqc_jobs" / name;
        fs::remove_all(dir);
        fs::create_directories(dir);
        fs::copy(fs::path(SUITE_SOURCE_DIR) / "examples/brisol/calcite_equilibrium", dir,
                 fs::copy_options::recursive);
        if (database.empty())
            test_files::write_file(dir / "phreeqc.dat", database_text);
        else
            fs::copy_file(database, dir / "phreeqc.dat");
    }
    int run(const fs::path& input = {}) {
        return run_brisol(dir, input.empty() ? dir / "answers.txt" : input);
    }
    std::string console() const { return read_file(dir / "console.txt"); }
    std::vector<std::string> lines(const std::string& file) const {
        return lines_of(read_file(dir / file));
    }
};

// A job of tests/jobs/brisol in a fresh folder with `database` as its phreeqc.dat.
struct JobRun : ExampleRun {
    JobRun(const std::string& name, const std::string& tag, const fs::path& database = {})
        : ExampleRun(tag) {
        fs::remove_all(dir);
        fs::create_directories(dir);
        fs::copy(fs::path(SUITE_SOURCE_DIR) / "tests/jobs/brisol" / name / "input", dir,
                 fs::copy_options::recursive);
        if (database.empty())
            test_files::write_file(dir / "phreeqc.dat", "# stand-in\n");
        else
            fs::copy_file(database, dir / "phreeqc.dat");
    }
};

// The budget blocks of a listing: per "TIME STEP MASS RATE budget" (rates)
// or "TOTAL MASS BUDGET" (cumulative) block its discrepancy in per cent and
// the IN and OUT of each term by name.
struct BudgetBlock {
    bool rates = false;
    double discrepancy = 0.0;
    std::map<std::string, std::pair<double, double>> terms;
};
std::vector<BudgetBlock> budget_blocks(const std::vector<std::string>& listing) {
    std::vector<BudgetBlock> blocks;
    for (const std::string& line : listing) {
        const bool rates = line.find("TIME STEP MASS RATE budget") != std::string::npos;
        if (rates || line.find("TOTAL MASS BUDGET") != std::string::npos) {
            blocks.push_back(BudgetBlock{rates, 0.0, {}});
            continue;
        }
        if (blocks.empty()) continue;
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::string name = line.substr(0, colon);
        name.erase(0, name.find_first_not_of(' '));
        const std::vector<double> v = numbers_of(line.substr(colon + 1));
        if (name == "DISCREPANCY (PERCENT)" && !v.empty()) blocks.back().discrepancy = v[0];
        else if (v.size() >= 2) blocks.back().terms[name] = {v[0], v[1]};
    }
    return blocks;
}

// The stand-in runs as PHREEQC for one scope.
struct StandIn {
    ScopedEnv program{"PHREEQC", STANDIN_PHREEQC};
};

// Components, immobile part and PHREEQC quantities of the example, as the
// Tecplot concentration files name their columns.
const std::vector<std::string> kConcColumns = {"ca", "c", "Calcite", "pH"};

// The concentration files of the print stop carry the PHREEQC quantities of
// the job (Calcite and pH) after the components, the observation file of the
// point in PHREEQC cell 2 names and writes them too, and the exchange folder
// lies in the job folder (the output path ".\" of orvane.nam).
TEST(PhreeqcExampleJob, RunsEndToEndWithTheStandIn) {
    StandIn standin;
    ExampleRun job("standin");
    ASSERT_EQ(job.run(), 0) << job.console();
    const std::string console = job.console();
    for (const char* absent : {"PHREEQC failed", "Komponente", "verschlüsselte", "not convergent"})
        EXPECT_EQ(console.find(absent), std::string::npos) << absent << "\n" << console;

    int folders = 0;
    for (const auto& e : fs::directory_iterator(job.dir))
        if (e.is_directory() && e.path().filename().string().rfind("phreeqc.", 0) == 0) {
            ++folders;
            EXPECT_TRUE(fs::exists(e.path() / "temp.sel")) << e.path();
        }
    EXPECT_EQ(folders, 1);

    // What the stand-in hands back: the water as handed (no Ca, no C), the
    // calcite of the start values (10 mol) and the template's pH 7.
    const std::vector<double> expected = {0.0, 0.0, 10.0 / F, 7.0 / F};
    for (const char* file : {"conc_y.dat", "conc_xy.dat"}) {
        SCOPED_TRACE(file);
        const std::vector<std::string> lines = job.lines(file);
        ASSERT_GE(lines.size(), 3u);
        std::vector<std::string> names = variables_of(lines[0]);
        const std::size_t coords = std::string(file) == "conc_y.dat" ? 1 : 2;
        ASSERT_EQ(names.size(), coords + kConcColumns.size()) << lines[0];
        EXPECT_EQ(std::vector<std::string>(names.begin() + std::ptrdiff_t(coords), names.end()),
                  kConcColumns);
        for (std::size_t r = 2; r < lines.size(); ++r) {
            const std::vector<double> v = numbers_of(lines[r]);
            ASSERT_EQ(v.size(), coords + expected.size()) << lines[r];
            for (std::size_t q = 0; q < expected.size(); ++q)
                EXPECT_NEAR(v[coords + q], expected[q], 1e-5 * expected[q]) << lines[r];
        }
    }

    const std::vector<std::string> obs = job.lines("  1_  1_  2.obs");
    ASSERT_GE(obs.size(), 3u);
    const std::size_t labels = obs[1].find("MOBIL-C:_");
    ASSERT_NE(labels, std::string::npos) << obs[1];
    std::istringstream names(obs[1].substr(labels + 9));
    std::vector<std::string> written;
    for (std::string w; names >> w;) written.push_back(w);
    EXPECT_EQ(written, kConcColumns) << obs[1];
    const std::vector<double> last = numbers_of(obs.back());
    ASSERT_EQ(last.size(), 13u + expected.size()) << obs.back();
    EXPECT_DOUBLE_EQ(last[0], 2.0);  // the end of the run, day 2
    for (std::size_t q = 0; q < expected.size(); ++q)
        EXPECT_NEAR(last[13 + q], expected[q], 1e-4 * expected[q]) << obs.back();
}

// Typed at the keyboard (answers.txt, no batch.con) the dialog records the
// shipped batch.con, and that batch.con replayed writes the same files.
TEST(PhreeqcExampleJob, BatchConIsTheRecordedDialog) {
    StandIn standin;
    ExampleRun typed("typed"), replay("replay");
    fs::remove(typed.dir / "batch.con");
    ASSERT_EQ(typed.run(), 0) << typed.console();
    const std::string recorded = read_file(typed.dir / "batch.con");
    ASSERT_EQ(recorded.rfind("INACTIVE", 0), 0u);
    EXPECT_EQ(recorded.substr(2), read_file(replay.dir / "batch.con"));
    ASSERT_EQ(replay.run("/dev/null"), 0) << replay.console();
    for (const char* file : {"heads_y.dat", "conc_y.dat", "conc_xy.dat"}) {
        ASSERT_TRUE(fs::exists(typed.dir / file)) << file;
        EXPECT_EQ(read_file(replay.dir / file), read_file(typed.dir / file)) << file;
    }
}

// Ca and C (1.66 and 3.64 mmol/kgw) enter a row of 20 PHREEQC cells without
// dispersion from a fixed-value inlet at Courant 1, ahead of them a C peak of
// 100 mg/kg in cell 6; the pass over all components (PHREEQC with
// suppression) leaves C outside its admissible range in cells it has already
// suppressed, so the end of the pass clips them (tolerance 1e-6 mg/kg). The
// stand-in PHREEQC changes nothing: every time step's transport budget
// closes within 1e-3 % only when the clipped mass is booked (a step misses
// 0.8 % without it), and the clipped C is the only mass that leaves through
// the fixed-value term.
TEST(PhreeqcColumnJob, ClippedMassIsBooked) {
    StandIn standin;
    JobRun job("clipped_column", "clipped");
    ASSERT_EQ(job.run(), 0) << job.console();
    const std::vector<BudgetBlock> blocks = budget_blocks(job.lines("column.lst"));
    int steps = 0;
    for (const BudgetBlock& b : blocks) {
        if (!b.rates) continue;
        ++steps;
        EXPECT_LT(std::fabs(b.discrepancy), 1.0E-3) << "time step " << steps;
    }
    EXPECT_EQ(steps, 10);
    ASSERT_FALSE(blocks.empty());
    const BudgetBlock& total = blocks.back();
    ASSERT_FALSE(total.rates);
    EXPECT_LT(std::fabs(total.discrepancy), 1.0E-4);
    ASSERT_TRUE(total.terms.count("CONSTANT CONCENTRATION"));
    EXPECT_GT(total.terms.at("CONSTANT CONCENTRATION").second, 0.005);  // kg clipped
}

// The selected-output rows of a PHREEQC run whose column `key` holds `value`,
// each as a map of heading to number.
std::vector<std::map<std::string, double>> sel_rows(const fs::path& sel, const std::string& key,
                                                    double value) {
    std::vector<std::map<std::string, double>> rows;
    const std::vector<std::string> lines = lines_of(read_file(sel));
    if (lines.empty()) return rows;
    std::istringstream head(lines.front());
    std::vector<std::string> names;
    for (std::string w; head >> w;) names.push_back(w);
    for (std::size_t r = 1; r < lines.size(); ++r) {
        std::istringstream row(lines[r]);
        std::map<std::string, double> v;
        std::string w;
        for (std::size_t k = 0; k < names.size() && row >> w; ++k) {
            char* end = nullptr;
            const double x = std::strtod(w.c_str(), &end);
            if (end && *end == '\0') v[names[k]] = x;
        }
        if (v.count(key) && v[key] == value) rows.push_back(v);
    }
    return rows;
}

// Against PHREEQC 3's own TRANSPORT: water at log P(CO2) -2 and calcite
// saturation (Ca 1.66, C 3.64 mmol/kgw) enters 40 cells of 1 m that hold
// gypsum (0.03 mol) and calcite in their water, 20 pore volumes in 20 steps
// of one day (Courant 1), the same dispersivity in both programs; pH, Ca, C
// and S of every cell after the last step. In gypsum water (Ca and S near
// 15 mmol/kgw) PHREEQC's charge-balance pH turns any difference between the
// face values of Ca and S into an alkalinity error, so the totals share one
// limiting: at grid Peclet 1 every cell lies within 0.1 pH; without
// dispersion the cells behind the water front and those it has not reached
// lie within 0.12 pH and 0.15 mmol/kgw of C (each total limited on its own
// they swung from cell to cell, up to 4.5 pH and 5.6 mmol/kgw off), and only
// the four cells at the front's leading edge, whose water holds under
// 0.1 mmol/kgw of C in PHREEQC, lie up to 0.6 pH off.
TEST(PhreeqcColumnJob, GypsumCalciteColumnFollowsPhreeqcTransport) {
    const char* program = std::getenv("PHREEQC");
    const char* database = std::getenv("PHREEQC_DATABASE");
    if (!database || !*database) database = REAL_PHREEQC_DATABASE;
    if (!program || !*program || !fs::exists(program) || !*database || !fs::exists(database)) {
        if (std::getenv("CI")) FAIL() << "PHREEQC 3 not found (PHREEQC, PHREEQC_DATABASE)";
        GTEST_SKIP() << "PHREEQC 3 not found: set PHREEQC and PHREEQC_DATABASE";
    }
    const double M_S = 0.03206;  // kg/mol, data/ChemischeSpezies.dat
    struct Case {
        const char* what;
        const char* dispersivity;
    };
    for (const Case& c : {Case{"grid Peclet 1", "1.0"}, Case{"no dispersion", "0.0"}}) {
        SCOPED_TRACE(c.what);
        // PHREEQC alone.
        const fs::path alone = fs::path(TEST_BINARY_DIR) / "phreeqc_jobs" / "column_alone";
        fs::remove_all(alone);
        test_files::write_file(
            alone / "column.phrq",
            std::string("SELECTED_OUTPUT\n  -file column.sel\n  -high_precision true\n"
                        "  -totals Ca C S\nSOLUTION 0\n  temp 25\n  pH 7 charge\n"
                        "EQUILIBRIUM_PHASES 0\n  Calcite 0 10\n  CO2(g) -2 10\nSAVE solution 0\n"
                        "END\nSOLUTION 1\n  temp 25\n  pH 7 charge\nEQUILIBRIUM_PHASES 1\n"
                        "  Calcite 0 10\n  Gypsum 0 0.03\nSAVE solution 1\n"
                        "SAVE equilibrium_phases 1\nEND\nCOPY solution 1 2-40\n"
                        "COPY equilibrium_phases 1 2-40\nEND\nTRANSPORT\n  -cells 40\n"
                        "  -shifts 20\n  -lengths 1\n  -time_step 86400\n"
                        "  -flow_direction forward\n  -boundary_conditions flux flux\n"
                        "  -dispersivities ") +
                c.dispersivity +
                "\n  -diffusion_coefficient 0\n  -punch_cells 1-40\n  -punch_frequency 20\nEND\n");
        const auto ran = common::run_outside_program({program, "column.phrq", "column.out", database},
                                                     alone, alone / "column.scr", true, 600.0);
        ASSERT_TRUE(ran.started && ran.exit_status == 0) << ran.error;
        std::map<int, std::map<std::string, double>> ref;
        for (auto& r : sel_rows(alone / "column.sel", "step", 20.0))
            if (r.count("dist_x")) ref[int(r["dist_x"] + 0.5)] = r;
        ASSERT_EQ(ref.size(), 40u);

        // Brisol with PHREEQC: cells 2 to 41 of the row are PHREEQC's cells 1 to 40.
        JobRun job("gypsum_column", std::string("gypsum_") + c.dispersivity, database);
        std::string dsp = read_file(job.dir / "column.dsp");
        dsp.replace(0, dsp.find('\n'), std::string("         0       ") + c.dispersivity);
        test_files::write_file(job.dir / "column.dsp", dsp);
        ASSERT_EQ(job.run(), 0) << job.console();
        EXPECT_EQ(job.console().find("PHREEQC failed"), std::string::npos);
        const std::vector<std::string> lines = job.lines("conc_y.dat");
        ASSERT_EQ(lines.size(), 44u);
        const bool peclet = std::string(c.dispersivity) != "0.0";
        for (int cell = 1; cell <= 40; ++cell) {
            SCOPED_TRACE("cell " + std::to_string(cell));
            const std::vector<double> v = numbers_of(lines[std::size_t(cell) + 2]);
            ASSERT_EQ(v.size(), 7u) << lines[std::size_t(cell) + 2];
            const double solutes = (v[1] + v[2] + v[3]) * 1.0E-6;  // mg/kg of Ca, C and S
            auto mmol = [&](double mg, double M) { return mg * 1.0E-3 / M / (1.0 - solutes); };
            std::map<std::string, double>& r = ref[cell];
            const bool edge = !peclet && cell >= 21 && cell <= 24;
            EXPECT_NEAR(v[6] * F, r["pH"], peclet ? 0.1 : edge ? 0.6 : 0.12);
            if (!peclet && !edge) {
                EXPECT_NEAR(mmol(v[2], M_C), 1000.0 * r["C"], 0.15);
            }
            EXPECT_NEAR(mmol(v[1], M_CA), 1000.0 * r["Ca"], 5.0);
            EXPECT_NEAR(mmol(v[3], M_S), 1000.0 * r["S"], 5.0);
        }
    }
}

// PHREEQC failing at every call: the run goes on without reaction results to
// its end, and then stops with status 1, saying so in its last line.
TEST(PhreeqcExampleJob, NoReactionStepSucceededEndsWithStatusOne) {
    StandIn standin;
    ScopedEnv fail("STANDIN_EXIT", "3");
    ExampleRun job("failing");
    EXPECT_EQ(job.run(), 1);
    const std::vector<std::string> lines = lines_of(job.console());
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2],
              " ***** ERROR: PHREEQC failed in all 2 reaction steps, no reaction result was "
              "taken: exit status 1 !")
        << job.console();
    EXPECT_EQ(lines.back(), " Program finished.");
    EXPECT_NE(job.console().find("PHREEQC failed in    3 of total     3 calls"), std::string::npos);
    EXPECT_TRUE(fs::exists(job.dir / "conc_y.dat"));  // the run went on to its print stop
}

// The selected output of a PHREEQC run: the last row's values by heading.
std::map<std::string, double> last_row(const fs::path& sel) {
    const std::vector<std::string> lines = lines_of(read_file(sel));
    std::map<std::string, double> values;
    if (lines.size() < 2) return values;
    std::istringstream head(lines.front()), row(lines.back());
    std::vector<std::string> names;
    for (std::string w; head >> w;) names.push_back(w);
    for (std::size_t k = 0; k < names.size(); ++k) {
        std::string w;
        if (!(row >> w)) break;
        char* end = nullptr;
        const double v = std::strtod(w.c_str(), &end);
        if (end && *end == '\0') values[names[k]] = v;
    }
    return values;
}

// Against PHREEQC 3: every cell of the example ends with the water that
// PHREEQC alone gives for the same system (pH 8.289, Ca 0.503 mmol/kgw).
TEST(PhreeqcExampleJob, AgreesWithPhreeqcAlone) {
    const char* program = std::getenv("PHREEQC");
    const char* database = std::getenv("PHREEQC_DATABASE");
    if (!database || !*database) database = REAL_PHREEQC_DATABASE;
    if (!program || !*program || !fs::exists(program) || !*database || !fs::exists(database)) {
        if (std::getenv("CI")) FAIL() << "PHREEQC 3 not found (PHREEQC, PHREEQC_DATABASE)";
        GTEST_SKIP() << "PHREEQC 3 not found: set PHREEQC and PHREEQC_DATABASE";
    }
    // PHREEQC alone.
    const fs::path alone = fs::path(TEST_BINARY_DIR) / "phreeqc_jobs" / "alone";
    fs::remove_all(alone);
    test_files::write_file(alone / "alone.phrq",
                           "SELECTED_OUTPUT\n  -file alone.sel\n  -high_precision true\n"
                           "  -totals Ca C\nSOLUTION 1\n  temp 25\n  pH 7 charge\n"
                           "EQUILIBRIUM_PHASES 1\n  Calcite 0 10\n  CO2(g) -3.5 10\nEND\n");
    const auto ran = common::run_outside_program({program, "alone.phrq", "alone.out", database},
                                                 alone, alone / "alone.scr", true, 600.0);
    ASSERT_TRUE(ran.started && ran.exit_status == 0) << ran.error;
    std::map<std::string, double> w = last_row(alone / "alone.sel");
    ASSERT_TRUE(w.count("pH") && w.count("Ca") && w.count("C")) << read_file(alone / "alone.sel");
    EXPECT_NEAR(w["pH"], 8.289, 0.002);
    EXPECT_NEAR(1000.0 * w["Ca"], 0.503, 0.002);

    // Brisol with PHREEQC.
    ExampleRun job("real", "", database);
    ASSERT_EQ(job.run(), 0) << job.console();
    EXPECT_EQ(job.console().find("PHREEQC failed"), std::string::npos) << job.console();
    const std::vector<double> expected = {w["Ca"] * M_CA / F, w["C"] * M_C / F, w["pH"] / F};
    const std::vector<std::string> lines = job.lines("conc_y.dat");
    ASSERT_EQ(lines.size(), 5u);
    for (std::size_t r = 2; r < lines.size(); ++r) {
        const std::vector<double> v = numbers_of(lines[r]);
        ASSERT_EQ(v.size(), 5u) << lines[r];
        EXPECT_NEAR(v[1], expected[0], 1e-4 * expected[0]) << lines[r];  // ca, mg/kg
        EXPECT_NEAR(v[2], expected[1], 1e-4 * expected[1]) << lines[r];  // c, mg/kg
        EXPECT_NEAR(v[4], expected[2], 1e-5 * expected[2]) << lines[r];  // pH / F
        // Calcite: 10 mol less what went into solution.
        EXPECT_NEAR(v[3], (10.0 - w["Ca"]) / F, 1e-5 * 10.0 / F) << lines[r];
    }
}

}  // namespace
