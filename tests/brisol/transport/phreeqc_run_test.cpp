// PHRQRUN on a two-cell job with the stand-in PHREEQC: temp.phrq against
// golden files (checked by hand against the template rules), the start of the
// program, its failures and its time limit, the read-back into CP and QP and
// the results that cannot be taken.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iostream>

#include "brisol/transport/phreeqc_template.h"
#include "tests/brisol/transport/phreeqc_fixture.h"

namespace brisol_test {
namespace {

using namespace brisol;
using test_files::read_file;

const std::vector<std::string> kTemplate = {
    "TITLE two cells",
    "SELECTED_OUTPUT",
    "  -file      whatever.sel   # replaced",
    "  -high_precision true",
    "  -totals Na Cl",
    "  -equilibrium_phases Halite",
    "USER_PUNCH",
    "  -headings k_Rexite",
    "  10 PUNCH 1",
    "SOLUTION 1",
    "  units mmol/kgw",
    "  Na xxxx1 charge",
    "  Cl     xxxx2",
    "  # this step is a comment; -equilibrium_phases stay as they are",
    "SOLUTION_MASTER_SPECIES",
    "  Xex  Xex+  0  Xex  10",
    "EQUILIBRIUM_PHASES 1",
    "  Halite 0 zzzz1",
    "KINETICS 1",
    "Rexite",
    "  -m zzzz2",
    "  -steps 3600 in 10",
    "  -steps 3600",
    "  -steps 3600 in",
    "END",
};

// Loads the template through the program's own readers. The calls depend on each other: the file
// must exist before unit 580 is opened on it, PHRLINES must count the lines before the array can
// be sized from L, and PHRTEMPLATE fills that array last. A test can then change the state freely
// before it calls run().
struct TwoCells : PhreeqcJob {
    explicit TwoCells(const std::string& name)
        : PhreeqcJob(name, 2, {"Na", "Cl"}, {0.02299, 0.03545}, {"Halite", "Rexite"}) {
        state.STEUERCOM.SECPERUNIT = 3600.0;
        std::string text;
        for (const auto& line : kTemplate) text += line + "\n";
        test_files::write_file(dir / "job.phr", text);
        state.units.open_or_stop(580, (dir / "job.phr").string(), common::OpenStatus::old_file);
        int L = 0;
        PHRLINES(state, 580, L);
        state.STEUERCOM.NPHRLINE = L;
        state.FELDDESK.PHRLINES.assign(2 * std::size_t(L), "");
        std::string sel, input;
        PHRTEMPLATE(state, 580, L, state.FELDDESK.PHRLINES, sel, input);
        // CP is indexed (cell, component) and QP (cell, reactant), in the order of the names given
        // to the constructor: CP(1, 2) is Cl in cell 1, QP(2, 1) is Halite in cell 2. The eight
        // values differ from each other, so a swapped index shows up in temp.phrq and in the
        // read-back.
        CP(1, 1) = 0.001, CP(2, 1) = 0.002, CP(1, 2) = 0.003, CP(2, 2) = 0.004;
        QP(1, 1) = 0.5, QP(2, 1) = 0.25, QP(1, 2) = 0.1, QP(2, 2) = 0.2;
    }
    int run(double dt = 1.0) {
        // Starts at a value no test expects, so a PHRQRUN that leaves c unset cannot pass for a
        // success.
        int c = 99;
        double e = 0;
        PHRQRUN(state, dt, c, e);
        // Prints the program's messages and the screen output of the child, since an unexpected
        // status alone says little about the cause. Cases that expect a failure print this too.
        if (c != 0) std::cerr << out.str() << test_files::read_file(exchange("temp.scr"));
        return c;
    }
};

TEST(PhreeqcRun, TemplateToInputFileInTwoSteps) {
    TwoCells job("golden");
    // A factor other than 1 separates a value that was read back from one that was merely left
    // alone: Na in cell 1 goes out as 0.001 and has to return as 0.002.
    ScopedEnv factor("STANDIN_FACTOR", "2");
    EXPECT_EQ(job.run(), 0);
    EXPECT_EQ(read_file(job.exchange("temp.phrq")),
              read_file(fs::path(TEST_SOURCE_DIR) / "golden/two_cells_mode1.phrq"));
    // Read back: totals and Halite doubled by the stand-in, k_Rexite 1.
    EXPECT_DOUBLE_EQ(job.CP(1, 1), 0.002);
    EXPECT_DOUBLE_EQ(job.CP(2, 2), 0.008);
    EXPECT_DOUBLE_EQ(job.QP(1, 1), 1.0);
    EXPECT_DOUBLE_EQ(job.QP(2, 1), 0.5);
    EXPECT_DOUBLE_EQ(job.QP(2, 2), 1.0);
    EXPECT_EQ(job.state.PHRQZAHL.PHRMODE, 2);
    // Next step, mode 2: the zzzz values come from the previous temp.sel.
    job.QP(1, 1) = job.QP(2, 1) = -7.0;
    // The -7 is a marker: if QP were still the source for zzzz1, it would stand in temp.phrq and
    // the comparison below would fail.
    EXPECT_EQ(job.run(), 0);
    EXPECT_EQ(read_file(job.exchange("temp.phrq")),
              read_file(fs::path(TEST_SOURCE_DIR) / "golden/two_cells_mode2.phrq"));
}

TEST(PhreeqcRun, StartsTheProgramWithAnArgumentVector) {
    TwoCells job("start");
    // A program path with blanks, quotes, ';' and '$' is started as it is.
    const fs::path odd = job.dir / "odd \"dir\"; $HOME" / "phreeqc";
    // A shell would split this path at the blank, end the command at the semicolon and expand
    // $HOME. The copy can only be found if the path reaches the system call unchanged, and arg 0
    // in the log then shows it character for character.
    fs::create_directories(odd.parent_path());
    fs::copy_file(STANDIN_PHREEQC, odd);
    job.state.ZEITCOM.PHREEQCPATH = odd.string();
    ScopedEnv log("STANDIN_LOG", (job.dir / "log").string());
    // An ASSERT, because without a successful start there may be no log to read.
    ASSERT_EQ(job.run(), 0);
    const std::string text = read_file(job.dir / "log");
    EXPECT_NE(text.find("arg 0 [" + odd.string() + "]"), std::string::npos) << text;
    // One search across three log lines checks the order of the arguments as well as their text.
    // The first two names are relative, so they only work together with the working directory
    // checked next.
    EXPECT_NE(text.find("arg 1 [temp.phrq]\narg 2 [temp.out]\narg 3 [" +
                        job.state.ZEITCOM.PHREEQCDB + "]"),
              std::string::npos);
    EXPECT_NE(text.find("cwd [" + job.state.PHRQZAHL.PHRDIR + "]"), std::string::npos);
    EXPECT_NE(text.find("stdin []"), std::string::npos);
    EXPECT_TRUE(fs::exists(job.exchange("temp.out")));
}

// Separates two outcomes: a run that fails returns c = -1 and lets the caller go on, while a run
// that reports success but leaves no temp.sel stops the program.
TEST(PhreeqcRun, FailedRunsAreFailedSteps) {
    struct Case {
        const char* what;
        const char* env;
        const char* value;
        std::function<void(TwoCells&)> setup;
        // Compared only when stops is false, since a stop leaves no status to compare. The 0 in
        // the row with the missing temp.sel is therefore just a filler.
        int status;  // expected c
        bool stops;
    };
    const std::vector<Case> cases = {
        {"non-zero exit", "STANDIN_EXIT", "3", nullptr, -1, false},
        {"program exits 1", nullptr, nullptr,
         [](TwoCells& j) { j.state.ZEITCOM.PHREEQCPATH = "/bin/false"; }, -1, false},
        {"database removed", nullptr, nullptr,
         [](TwoCells& j) { fs::remove(j.state.ZEITCOM.PHREEQCDB); }, -1, false},
        {"no program", nullptr, nullptr,
         [](TwoCells& j) { j.state.ZEITCOM.PHREEQCPATH = (j.dir / "none").string(); }, -1, false},
        {"no output: temp.sel missing", "STANDIN_NOTHING", "1", nullptr, 0, true},
        {"early end", "STANDIN_EARLY", "1", nullptr, -1, false},
    };
    for (const auto& k : cases) {
        // The address difference is the index of the case, which gives the jobs the names fail0 to
        // fail5 and so keeps them apart.
        TwoCells job(std::string("fail") + std::to_string(&k - cases.data()));
        // Held by pointer because only some cases set a variable; it still ends with the loop
        // body, before the next case starts.
        std::unique_ptr<ScopedEnv> env;
        if (k.env) env = std::make_unique<ScopedEnv>(k.env, k.value);
        if (k.setup) k.setup(job);
        int c = 0;
        // A result of 0 or more from stops() counts as a stop; c then keeps its 0, because the
        // assignment is never reached.
        const int stop = job.stops([&] { c = job.run(); });
        EXPECT_EQ(stop >= 0, k.stops) << k.what;
        if (!k.stops) {
            EXPECT_EQ(c, k.status) << k.what;
        }
        // The conditional is needed because building a std::string from a null pointer is
        // undefined, and several cases have no env.
        if (std::string(k.env ? k.env : "") == "STANDIN_EARLY") {
            EXPECT_NE(job.out.str().find("early End of \"temp.sel\" !"), std::string::npos);
        }
        if (k.stops) {
            EXPECT_NE(job.out.str().find("Keine Datei temp.sel vorhanden"), std::string::npos)
                << k.what;
        }
        // The early end is left out because the child exits with 0 there: the fault is found while
        // temp.sel is read, not in the call, and has its own message.
        if (k.status == -1 && std::string(k.env ? k.env : "") != "STANDIN_EARLY") {
            EXPECT_NE(job.out.str().find("ERROR in PHREEQC-call, err-no.= "), std::string::npos)
                << k.what;
            EXPECT_DOUBLE_EQ(job.CP(1, 1), 0.001) << k.what;  // no read-back
        }
    }
}

TEST(PhreeqcRun, StaleSelectedOutputIsNeverTakenAsAResult) {
    TwoCells job("stale");
    ASSERT_EQ(job.run(), 0);
    ASSERT_TRUE(fs::exists(job.exchange("temp.sel")));
    // The next run fails: the previous temp.sel is gone, nothing is read back.
    ScopedEnv fail("STANDIN_EXIT", "1");
    // The first run had factor 1 and left 0.001 here. With 0.123 in its place, a read-back from
    // the old file would be seen.
    job.CP(1, 1) = 0.123;
    EXPECT_EQ(job.run(), -1);
    EXPECT_FALSE(fs::exists(job.exchange("temp.sel")));
    EXPECT_DOUBLE_EQ(job.CP(1, 1), 0.123);
}

// The job has two components and two reactants, so valid numbers are 1 and 2. The name on the line
// must also belong to the number: "Cl xxxx1" is refused because component 1 is Na, and "Rexite 0
// zzzz1" because reactant 1 is Halite.
TEST(PhreeqcRun, BadPlaceholdersStop) {
    struct Case {
        const char* line;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"  Na xxxxa", "Falsche Kodierung - überprüfe PHREEQC-Inputfile"},
        {"  Na xxxx3", "Der in der Datei *.phr verschlüsselte Parameter"},
        {"  Cl xxxx1", "Der in der Datei *.phr verschlüsselte Parameter"},
        {"  Na xxxx0", "unterschiedliche Vorgaben bezüglich der Temperatur !"},
        {"  Halite 0 zzzz3", "Der in der Datei *.phr verschlüsselte Parameter"},
        {"  Halite 0 zzzz0", "muss >0 sein und mit der entsprechenden Zahl des Parameters !"},
        {"  Rexite 0 zzzz1", "Der in der Datei *.phr verschlüsselte Parameter"},
        {"  Halite 0 zzzz", "Falsche Kodierung"},
    };
    for (const auto& k : cases) {
        TwoCells job("bad");
        job.set_template({"SOLUTION 1", k.line, "END"});
        // The lambda drops the status of run(), since only the stop and its exit code count here.
        EXPECT_EQ(job.stops([&] { job.run(); }), common::EXIT_ERROR) << k.line;
        EXPECT_NE(job.out.str().find(k.message), std::string::npos) << k.line << job.out.str();
    }
}

TEST(PhreeqcRun, ImmobileRegionSolutionsOneToTwoN) {
    PhreeqcJob job("immobile", 2, {"Na", "Cl"}, {0.02299, 0.03545});
    job.state.STEUERCOM.IDUAL = 1;
    // "SOLUTION 1" has 10 characters, so after 40 blanks the mark IMMOBIL or MOBIL starts in
    // column 51. The lines expected from temp.phrq below keep it there: 30 characters of text and
    // 20 blanks.
    job.set_template({"SELECTED_OUTPUT", "-file               temp.sel", "  -high_precision true",
                      "  -totals Na Cl", "SOLUTION 1" + std::string(40, ' ') + "IMMOBIL",
                      "  Na xxxx1", "  Cl xxxx2", "END",
                      "SOLUTION 2" + std::string(40, ' ') + "MOBIL", "  Na xxxx1", "  Cl xxxx2",
                      "END"});
    auto& f = job.state.FELDDESK;
    // Cells run fastest in this array: with two cells, CPI(2, 1) is element 1 and CPI(1, 2) is
    // element 2.
    auto CPI = [&](int n, int m) -> double& { return f.PHRCIMM[std::size_t(2 * (m - 1) + n - 1)]; };
    for (int n = 1; n <= 2; ++n)
        for (int m = 1; m <= 2; ++m) {
            // Gives 0.003, 0.004, 0.005 and 0.006 in CP and a tenth of each in CPI, eight
            // different values, so each one can be traced to its cell, component and region.
            job.CP(n, m) = 0.001 * (n + 2 * m);
            CPI(n, m) = 0.0001 * (n + 2 * m);
        }
    // No reactants: each solution comes back as handed, so a mix-up shows.
    int c = 9;
    double e = 0.0;
    PHRQRUN(job.state, 1.0, c, e);
    ASSERT_EQ(c, 0) << job.out.str();
    const std::string phrq = read_file(job.exchange("temp.phrq"));
    // Cell 1 of the mobile region is solution N + 1 = 3. Its Na is 0.001 * (1 + 2) = 0.003 mol,
    // written as 3 mmol.
    EXPECT_NE(phrq.find("SOLUTION     3  Zelle        1" + std::string(20, ' ') +
                        "MOBIL\n  Na 0.300000E+01"),
              std::string::npos)
        << phrq;
    EXPECT_NE(phrq.find("SOLUTION     2  Zelle        2" + std::string(20, ' ') +
                        "IMMOBIL\n  Na 0.400000E+00"),
              std::string::npos);
    // IMMOBIL solutions 1..N back into CPI, MOBIL solutions N + 1..2N into CP.
    for (int n = 1; n <= 2; ++n)
        for (int m = 1; m <= 2; ++m) {
            // A tolerance instead of equality, because the value was scaled by 1000, written as
            // text and divided again, which can change the last bit.
            EXPECT_NEAR(CPI(n, m), 0.0001 * (n + 2 * m), 1e-15) << n << m;
            EXPECT_NEAR(job.CP(n, m), 0.001 * (n + 2 * m), 1e-15) << n << m;
        }
}

// The placeholder yyyy0 stands for three things, told apart by its line: the volume from PHRVP,
// the pressure from PHRPP and the temperature. The second pass adds heat, which brings a fourth
// column in CP.
TEST(PhreeqcRun, GasPlaceholders) {
    for (const bool heat : {false, true}) {
        SCOPED_TRACE(heat);
        PhreeqcJob job("gas", 1, {"Na", "Cl", "CO2(g)"}, {0.02299, 0.03545, 0.044});
        auto& sc = job.state.STEUERCOM;
        sc.NPhase = 1;  // gas model: every cell has a gas phase
        sc.IHEAT = heat ? 1 : 0;
        sc.N_comptot = heat ? 4 : 3;
        // Has to follow the change of N_comptot: with heat, CP(1, 4) needs the fourth column.
        job.size_arrays();
        // The second block of entries in PHRCELLS belongs to the gas model; with one cell it
        // starts at index 1, and -1 marks the cell.
        job.state.FELDDESK.PHRCELLS[1] = -1;
        job.set_template({"SELECTED_OUTPUT", "-file               temp.sel", "  -totals Na Cl",
                          "  -gases CO2(g)", "SOLUTION 1", "  Na xxxx1", "GAS_PHASE 1",
                          "  -fixed_volume", "  -volume yyyy0 vol", "  -pressure yyyy0 # press",
                          "  -temperature yyyy0 temp", "  CO2(g) yyyy2", "END"});
        for (int m = 1; m <= 3; ++m) job.CP(1, m) = 0.1 * m;
        // The temperature takes the column after the three components.
        if (heat) job.CP(1, 4) = 25.0;
        job.state.FELDDESK.PHRVP[0] = 2.0;
        job.state.FELDDESK.PHRPP[0] = 3.0;
        int c = 9;
        double e = 0.0;
        PHRQRUN(job.state, 1.0, c, e);
        EXPECT_EQ(c, 0) << job.out.str();
        EXPECT_EQ(job.state.PHRQZAHL.GASMODE, 2);
        const std::string phrq = read_file(job.exchange("temp.phrq"));
        // The temperature is the 25 from CP(1, 4) with heat and 10 without. For yyyy2 the expected
        // text holds CP(1, 3) = 0.3 with heat and CP(1, 2) = 0.2 without.
        const std::string expected =
            std::string("GAS_PHASE    1\n  -fixed_volume\n") +
            "  -volume 0.200000E+01 vol\n  -pressure 0.300000E+01 # press\n" + "  -temperature " +
            (heat ? "0.250000E+02" : "0.100000E+02") + " temp\n  CO2(g) " +
            (heat ? "0.300000E+00" : "0.200000E+00") + "\n";
        EXPECT_NE(phrq.find(expected), std::string::npos) << phrq;
    }
}

TEST(PhreeqcRun, AnExtraColumnChangesNothing) {
    TwoCells job("column");
    ScopedEnv column("STANDIN_COLUMN", "extra");
    // The factor is 1 here, so a column taken for another shows as a change in CP or QP.
    EXPECT_EQ(job.run(), 0);
    EXPECT_DOUBLE_EQ(job.CP(2, 2), 0.004);
    EXPECT_DOUBLE_EQ(job.QP(2, 1), 0.25);
}

// Component names are stored lower-cased (name.rho's reader lower-cases them),
// PHREEQC's names are written in any case: the placeholder check and the
// selected-output columns compare them without regard to case.
TEST(PhreeqcRun, NamesMeetPhreeqcTextWithoutRegardToCase) {
    PhreeqcJob job("case", 2, {"na", "cl"}, {0.02299, 0.03545}, {"halite"});
    job.set_template({"SELECTED_OUTPUT", "-file               temp.sel", "  -high_precision true",
                      "  -totals Na Cl", "  -equilibrium_phases Halite", "SOLUTION 1", "  Na xxxx1",
                      "  Cl xxxx2", "EQUILIBRIUM_PHASES 1", "  Halite 0 zzzz1", "END"});
    job.CP(1, 1) = 0.001, job.CP(2, 1) = 0.002, job.CP(1, 2) = 0.003, job.CP(2, 2) = 0.004;
    job.QP(1, 1) = 0.5, job.QP(2, 1) = 0.25;
    ScopedEnv factor("STANDIN_FACTOR", "2");
    int c = 9;
    double e = 0.0;
    PHRQRUN(job.state, 1.0, c, e);
    ASSERT_EQ(c, 0) << job.out.str();
    EXPECT_DOUBLE_EQ(job.CP(1, 1), 0.002);  // Na doubled
    EXPECT_DOUBLE_EQ(job.CP(2, 2), 0.008);  // Cl doubled
    EXPECT_DOUBLE_EQ(job.QP(2, 1), 0.5);    // Halite doubled
    // "Komponente" begins the complaint about a component without a column, so its absence shows
    // that na and cl were matched with Na and Cl.
    EXPECT_EQ(job.out.str().find("Komponente"), std::string::npos) << job.out.str();
}

// A result that cannot be a result fails the call (counted as an unreadable
// row, +cell) and nothing of it is taken: values that are not finite or
// beyond any concentration, and a header without a component's column.
TEST(PhreeqcRun, ImplausibleResultsFailTheCall) {
    // The expected messages show the number in a field of 12 characters: NaN has nine blanks
    // before it, and an exponent of three digits drops the E, so 1e300 reads 1.00000+300.
    struct Case {
        const char* what;
        const char* total;  // text of every total, or none
        bool drop_totals;   // the template asks for no totals
        const char* message;
    };
    const std::vector<Case> cases = {
        {"total 1e300", "1e300", false, "value  1.00000+300 of Na in solution 1 is no result"},
        {"total -1e300", "-1e300", false, "of Na in solution 1 is no result"},
        {"total 2000 mol/kgw", "2000", false, "value  2.00000E+03 of Na"},
        {"total nan", "nan", false, "value          NaN of Na"},
        {"total inf", "inf", false, "value     Infinity of Na"},
        {"no totals column", nullptr, true, "Komponente Na"},
    };
    for (const auto& k : cases) {
        TwoCells job(std::string("implausible") + std::to_string(&k - cases.data()));
        std::unique_ptr<ScopedEnv> total;
        if (k.total) total = std::make_unique<ScopedEnv>("STANDIN_TOTAL", k.total);
        if (k.drop_totals) job.state.FELDDESK.PHRLINES[4].assign(100, ' ');  // "  -totals Na Cl"
        EXPECT_EQ(job.run(), 1) << k.what;                                   // +cell 1
        EXPECT_NE(job.out.str().find(k.message), std::string::npos) << k.what << job.out.str();
        EXPECT_DOUBLE_EQ(job.CP(1, 1), 0.001) << k.what;  // as handed
        EXPECT_DOUBLE_EQ(job.QP(1, 1), 0.5) << k.what;
    }
}

// PHREEQC that does not return within the time limit is ended and the run
// stops with its message; a time limit that is not a positive number of
// seconds is refused.
TEST(PhreeqcRun, PhreeqcThatDoesNotReturnIsEnded) {
    {
        TwoCells job("timeout");
        ScopedEnv sleep("STANDIN_SLEEP", "60");
        ScopedEnv limit(PHREEQC_TIMEOUT_VARIABLE, "0.5");
        ScopedEnv log("STANDIN_LOG", (job.dir / "log").string());
        EXPECT_EQ(job.stops([&] { job.run(); }), common::EXIT_ERROR);
        EXPECT_NE(job.out.str().find(" ERROR: PHREEQC has not returned within 0.5 s and was "
                                     "ended, STOP !"),
                  std::string::npos)
            << job.out.str();
        EXPECT_NE(job.out.str().find("BRISOL_PHREEQC_TIMEOUT"), std::string::npos);
        long pid = 0;
        // Skips the four characters of "pid " at the start of the log.
        std::istringstream(read_file(job.dir / "log").substr(4)) >> pid;
        // Guards the next call: kill with a pid of 0 addresses the test's own process group and
        // would succeed.
        ASSERT_GT(pid, 0);
        // Signal 0 only asks whether the process exists. A child that was ended but not waited for
        // would still exist, so ESRCH proves both.
        EXPECT_EQ(::kill(pid_t(pid), 0), -1);  // ended and reaped
        EXPECT_EQ(errno, ESRCH);
    }
    // Zero and a negative number read but are not positive, "one hour" does not read as a number,
    // and 1e999 is too large for a double.
    for (const char* value : {"0", "-5", "one hour", "1e999"}) {
        TwoCells job("badlimit");
        ScopedEnv limit(PHREEQC_TIMEOUT_VARIABLE, value);
        EXPECT_EQ(job.stops([&] { job.run(); }), common::EXIT_ERROR) << value;
        EXPECT_NE(job.out.str().find(" ERROR: BRISOL_PHREEQC_TIMEOUT must be a positive number "
                                     "of seconds: \"" +
                                     std::string(value) + "\" !"),
                  std::string::npos)
            << value << job.out.str();
    }
    // Valid only here, after the ScopedEnv objects above are gone and the variable is no longer
    // set by them.
    EXPECT_DOUBLE_EQ(phreeqc_time_limit(), 3600.0);  // the default
}

// FIFOs never block a call: one left under an exchange name before the run is
// replaced, and a selected output that PHREEQC leaves as a FIFO stops the run.
TEST(PhreeqcRun, FifosUnderTheExchangeNamesDoNotBlock) {
    ::alarm(60);  // a blocked open would hang the test: end it instead
    {
        TwoCells job("fifo_planted");
        // Opening a FIFO waits for the other end, so a run that opened these names as they are
        // would hang in its first open.
        for (const char* name : {"temp.phrq", "temp.out", "temp.scr"})
            ASSERT_EQ(::mkfifo(job.exchange(name).c_str(), 0600), 0) << name;
        EXPECT_EQ(job.run(), 0);
        EXPECT_TRUE(fs::is_regular_file(job.exchange("temp.phrq")));
        EXPECT_TRUE(fs::is_regular_file(job.exchange("temp.scr")));
    }
    {
        TwoCells job("fifo_sel");
        // The child exits with 0, so only the type of temp.sel gives the fault away; it has to be
        // checked before the file is opened for reading.
        ScopedEnv fifo("STANDIN_FIFO", "1");
        EXPECT_EQ(job.stops([&] { job.run(); }), common::EXIT_ERROR);
        EXPECT_NE(job.out.str().find("temp.sel is not a regular file, STOP !"), std::string::npos)
            << job.out.str();
    }
    ::alarm(0);
}

}  // namespace
}  // namespace brisol_test
