// IPINS1 on small name.rho files: the con lines and their switches, salt and
// budget headers, component names and phases, the gas check, the numbered
// copy name_error.rho and the PHREEQC lookup.
#include "brisol/input/job_control_blocks.h"

#include <sys/stat.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "common/paths.h"
#include "input_test_support.h"

namespace brisol_test {
namespace {

using namespace brisol;

// Sets an environment variable for the lifetime of the object.
class ScopedEnv {
  public:
    // Setting to null removes the variable, so a test can also run with PHREEQC absent. The value
    // may be a temporary, as setenv copies it before the constructor returns.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        // The old value must be copied before the change, because setenv or unsetenv may
        // invalidate the pointer that getenv returned. An unfilled old_ records that the variable
        // did not exist, which differs from existing with no text.
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    // Runs also when a failed ASSERT leaves the test early, so a changed PATH does not leak into
    // later tests. Two objects in one scope are undone in reverse order of their declaration.
    ~ScopedEnv() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

  private:
    // The pointer is kept without a copy, so the name must outlive the object; the tests pass
    // string literals.
    const char* name_;
    std::optional<std::string> old_;
};

// Each test writes a small job.rho, runs IPINS1 on it through ipins1() and then compares the
// records in state(), the names, the console text and the listing. Several tests run a table of
// cases on one State, so values of an earlier case remain unless the test or IPINS1 resets them.
class JobControlBlocks : public InputTest {
  protected:
    // The base class must run first, as it creates the job directory and the State. The 100 names
    // are filled with x at 70 characters, so a name that later reads as blank proves that IPINS1
    // cleared it.
    void SetUp() override {
        InputTest::SetUp();
        names_.assign(100, std::string(70, 'x'));
    }
    // Gives -1 when IPINS1 returned normally and the exit status when it stopped. After a stop,
    // stop_message() holds the text; names_ is handed over to be filled.
    int ipins1() {
        return run([&] { IPINS1(state(), "job.rho", names_); });
    }
    // The number k counts from 1 like the component numbers in name.rho, while the vector counts
    // from 0. The padding to 70 characters is cut off for the comparison.
    std::string name(int k) { return std::string(common::trim_right(names_[k - 1])); }
    // The block takes rows 1 to 3 when it opens the file: header, letters, numbers. A block
    // appended to it therefore starts at row 4, which is where the row numbers in the expected
    // messages come from.
    static std::string con(const std::string& line1, const std::string& line2) {
        return "#con-control\n" + line1 + "\n" + line2 + "\n";
    }
    // The mode 0755 makes the script executable; a plain text file would not count as a program in
    // the search for phreeqc.
    static void make_program(const fs::path& path) {
        write_file(path, "#!/bin/sh\nexit 0\n");
        ::chmod(path.c_str(), 0755);
    }
    std::vector<std::string> names_;
};

// One complete file is checked record by record, so that a shift in the words of the con lines
// shows up as a wrong value in a neighbouring field.
TEST_F(JobControlBlocks, FixtureSetsSwitchesCountsNamesAndPhases) {
    use_fixture("job_control.rho");
    // A stop would leave the records half filled, so the test ends here and prints the message of
    // the stop.
    ASSERT_EQ(ipins1(), -1) << stop_message();
    const auto& st = state();
    EXPECT_EQ(st.SCHALTER.PHREEQCSW, 'n');
    EXPECT_EQ(st.SCHALTER.FLOWALL, 't');
    EXPECT_EQ(st.SCHALTER.STEPMODE, 'c');
    EXPECT_EQ(st.SCHALTER.TRANS, 'y');
    EXPECT_EQ(st.SCHALTER.TWEIGHT, 'm');
    EXPECT_EQ(st.STEUERCOM.JOBCTL, 0);
    EXPECT_EQ(st.STEUERCOM.N_ncomp, 2);
    EXPECT_EQ(st.STEUERCOM.IHEAT, 1);
    // The total is the 2 components plus 1 for the temperature, because heat is switched on.
    EXPECT_EQ(st.STEUERCOM.N_comptot, 3);
    EXPECT_EQ(st.STEUERCOM.IDUAL, 0);
    EXPECT_EQ(st.STEUERCOM.NPhase, 0);
    EXPECT_EQ(st.PHRQZAHL.NPHREEQ, 0);
    EXPECT_EQ(st.TEMPKON.YORIGIN, 10.5);
    EXPECT_EQ(st.TEMPKON.XORIGIN, 20.5);
    EXPECT_EQ(st.TEMPKON.TCONST, 12.0);
    EXPECT_EQ(st.TEMPKON.TWELLBASE, 10.0);
    EXPECT_EQ(st.TEMPKON.TREF, 8.0);
    EXPECT_EQ(st.STEUERZUS.ZCONST, 1.5);
    EXPECT_FALSE(st.ZEITCOM.PHREEQCEXE);
    EXPECT_EQ(st.STEUERCOM.ISALT, 1);  // the sal header after #eof is still read
    EXPECT_EQ(st.STEUERCOM.MAXBUDGET, 3);
    EXPECT_EQ(st.STEUERCOM.IREALGAS, 0);
    EXPECT_EQ(name(1), "nacl");
    EXPECT_EQ(name(2), "co2(g)");
    // A stored name keeps the full width of 70, padded with blanks, and does not shrink to its
    // text.
    EXPECT_EQ(names_[0].size(), 70u);
    EXPECT_EQ(name(3), "");
    // The lists are indexed by component number minus 1 and hold the number itself: component 1 is
    // a liquid, component 2 a gas, and a list without the component holds 0.
    EXPECT_EQ(st.KOMPLIST.LIQLIST[0], 1);
    EXPECT_EQ(st.KOMPLIST.GASLIST[1], 2);
    EXPECT_EQ(st.KOMPLIST.LIQLIST[1], 0);
    EXPECT_EQ(st.KOMPLIST.LIQLIST[2], 3);  // the temperature is entered as liquid
    EXPECT_EQ(output(), "");
}

// A copied line is one blank, the row number right-aligned in six columns, a blank and a slash,
// then the text at a fixed length of 240.
TEST_F(JobControlBlocks, NumberedCopyPrefixesEveryLineWithItsRow) {
    use_fixture("job_control.rho");
    ASSERT_EQ(ipins1(), -1);
    const auto original = lines_of(read_file("job.rho"));
    const auto copy = lines_of(read_file("job_error.rho"));
    // The loop below indexes the original with the length of the copy, so unequal lengths must end
    // the test first.
    ASSERT_EQ(copy.size(), original.size());
    for (std::size_t r = 0; r < copy.size(); ++r) {
        const std::string number = std::to_string(r + 1);
        EXPECT_EQ(copy[r], " " + std::string(6 - number.size(), ' ') + number + " /" +
                               common::fixed_length(original[r], 240));
    }
    // A literal check beside the computed one: the prefix takes 9 characters and "#con-control "
    // another 13, which makes 22.
    EXPECT_EQ(copy[2].substr(0, 22), "      3 /#con-control ");
}

// In the second line, word 1 is the component count, word 2 heat, word 3 double porosity, word 4
// the phase, word 8 the constant temperature, words 9 and 10 the well and reference temperatures
// and word 11 zconst. Missing words read as 0, but a zconst of 0 becomes 1.
TEST_F(JobControlBlocks, ConLineCombinations) {
    struct Case {
        const char* what;
        std::string line1, line2;
        int jobctl;
        char trans;
        int ncomp, comptot, heat, dual, phase;
        double tconst, twellbase, tref, zconst;
        bool attention;
    };
    // The phase letter gives l = 0, g = 1 and o = 3, and a line that ends before it gives 2.
    // Without transport a count of 5 falls to 1 and a constant temperature of -1e10 becomes 10
    // degrees. A zconst of 0.5 is kept, whereas 3 comes out as 1.
    const std::vector<Case> cases = {
        {"capital T: permeability change", "n T c y m", "1 n n l", 99, 'y', 1, 1, 0, 0, 0, 0, 0, 0,
         1, true},
        {"lower-case t", "n t c y m", "1 n n l", 0, 'y', 1, 1, 0, 0, 0, 0, 0, 0, 1, false},
        {"four words: gas, words 5 to 11 read as 0", "n s c y m", "2 y n g", 0, 'y', 2, 3, 1, 0, 1,
         0, 0, 0, 1, false},
        {"three words: liquid-gas", "n s c y m", "2 y n", 0, 'y', 2, 3, 1, 0, 2, 0, 0, 0, 1, false},
        {"double porosity, oil, heat t", "n s c y m", "3 t d o 0 0 0 15 -1e10 -1e10 3", 0, 'y', 3,
         4, 1, 1, 3, 15, 0, 0, 1, false},
        {"no transport: one quantity, 10 degrees", "n G c n m", "5 n n l 0 0 0 -1e10", 99, 'n', 1,
         1, 0, 0, 0, 10, 0, 0, 1, true},
        {"transport letter x becomes n", "n s c x m", "2 n n l 0 0 0 -1e10 0 0 0.5", 0, 'n', 1, 1,
         0, 0, 0, 10, 0, 0, 0.5, false},
        {"transport keeps a constant temperature as written", "n s c y m",
         "2 n n l 0 0 0 -1e10", 0, 'y', 2, 2, 0, 0, 0, -1e10, 0, 0, 1, false},
        {"a word of 22 characters reads as 0", "n s c y m",
         "2 n n l 0 0 0 1234567890123456789012", 0, 'y', 2, 2, 0, 0, 0, 0, 0, 0, 1, false},
        {"commas, capitals", "N,S,C,Y,M", "2,N,N,L", 99, 'y', 2, 2, 0, 0, 0, 0, 0, 0, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one State, so the presets are restored to keep switches of the previous
        // case out. The listing unit is set after that, because the preset would otherwise decide
        // it.
        brisol::preset_records(state());
        state().STEUERCOM.LSTUNIT = LISTING;
        // Unit 600 is released before use_rho opens the rewritten job.rho on it.
        state().units.close(RHO);
        use_rho(con(c.line1, c.line2));
        // Besides the answers this empties the captured console text, so the ATTENTION check sees
        // the current case and not an earlier one.
        set_answers("");
        ASSERT_EQ(ipins1(), -1) << stop_message();
        const auto& st = state();
        EXPECT_EQ(st.STEUERCOM.JOBCTL, c.jobctl);
        EXPECT_EQ(st.SCHALTER.FLOWALL, 't');
        EXPECT_EQ(st.SCHALTER.TRANS, c.trans);
        EXPECT_EQ(st.STEUERCOM.N_ncomp, c.ncomp);
        EXPECT_EQ(st.STEUERCOM.N_comptot, c.comptot);
        EXPECT_EQ(st.STEUERCOM.IHEAT, c.heat);
        EXPECT_EQ(st.STEUERCOM.IDUAL, c.dual);
        EXPECT_EQ(st.STEUERCOM.NPhase, c.phase);
        EXPECT_EQ(st.PHRQZAHL.NPHREEQ, 0);
        EXPECT_EQ(st.TEMPKON.TCONST, c.tconst);
        EXPECT_EQ(st.TEMPKON.TWELLBASE, c.twellbase);
        EXPECT_EQ(st.TEMPKON.TREF, c.tref);
        EXPECT_EQ(st.STEUERZUS.ZCONST, c.zconst);
        EXPECT_EQ(st.STEUERCOM.MAXBUDGET, 0);
        // Comparing the search result with the flag tests both directions: the text must appear
        // for a capital second letter, and must be absent for a small one.
        EXPECT_EQ(contains(output(), " ATTENTION: You have prepared the job for permeability "
                                     "change with capital \"ANTP\" in file name.rho !\n"
                                     " Pay attention to input data under ##stress !\n\n"),
                  c.attention);
    }
}

// The second word asks for heat while the fourth letter of the first line switches transport off.
// The message goes to console and listing, and one typed line is taken before the run stops with
// status 1.
TEST_F(JobControlBlocks, HeatWithoutTransportStops) {
    use_rho(con("n s c n m", "1 y n l"));
    set_answers("\n");
    EXPECT_EQ(ipins1(), 1);
    EXPECT_EQ(output(), " ERROR: Heat flow simulation need TRANSPORT-option !\n");
    EXPECT_TRUE(contains(listing(), " ERROR: Heat flow simulation need TRANSPORT-option !\n"));
    EXPECT_EQ(lines_consumed(), 1);
}

// Three cases are recognised by their console text, the conversion error by the message carried in
// the stop. The limit case counts the temperature too: 100 components plus heat make 101
// quantities.
TEST_F(JobControlBlocks, FatalConErrors) {
    struct Case {
        const char* what;
        std::string rho;
        std::string output;  // part of the console output
        std::string stop;    // part of the stop message
    };
    const std::vector<Case> cases = {
        {"con block missing", "#nam\n1 a l\n",
         " ****  FATAL ERROR: keyword \"CON\" (job control) not existing in file job.rho !", ""},
        {"second con line missing", "#con\nn s c y m\n",
         " ****  FATAL ERROR: during data input of keyword \"CON\" ! ", ""},
        {"component count not a number", con("n s c y m", "two y n l"), "",
         "Input conversion error in IPINS1, row l = 3: \"two"},
        {"more than 100 quantities", con("n s c y m", "100 y n l"),
         " ****  FATAL ERROR: keyword \"CON\": at most 100 components (99 with heat) !", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        state().units.close(RHO);
        use_rho(c.rho);
        // Provides a typed line in case the error waits for RETURN before it stops.
        set_answers("\n");
        EXPECT_EQ(ipins1(), 1);
        EXPECT_TRUE(contains(output(), c.output)) << output();
        EXPECT_TRUE(contains(stop_message(), c.stop)) << stop_message();
    }
    // The numbered copy is written before a missing con block stops the run.
    EXPECT_TRUE(fs::exists("job_error.rho"));
}

// A sal header gives 1 and takes precedence over sol and cto in either order; sol or cto alone
// gives -1. Mixed case as in "#Sal" is not recognised and leaves 0.
TEST_F(JobControlBlocks, SaltHeaders) {
    struct Case {
        std::string headers;
        int isalt;
    };
    const std::vector<Case> cases = {
        {"", 0}, {"#cto\n", -1}, {"#SOL\n", -1}, {"#sal\n#sol\n#cto\n", 1},
        {"#cto\n#SAL\n", 1}, {"#Sal\n", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.headers);
        state().units.close(RHO);
        // The headers stand before the con block here, so their position relative to it must not
        // matter. The records are not preset between cases: the 0 expected for "#Sal" right after
        // a 1 requires IPINS1 to reset ISALT itself.
        use_rho(c.headers + con("n s c y m", "1 n n l"));
        ASSERT_EQ(ipins1(), -1);
        EXPECT_EQ(state().STEUERCOM.ISALT, c.isalt);
    }
}

// The number may follow the header after a blank or a comma, or stand on the next line. Values are
// held between 0 and 9: 12 becomes 9 with a warning, -2 becomes 0 silently.
TEST_F(JobControlBlocks, BudgetHeader) {
    struct Case {
        std::string header;
        int maxbudget;
        std::string message;
        // Number of typed lines the case takes from the console.
        int waits;
    };
    const std::vector<Case> cases = {
        {"#bud-zones 3\n", 3, "", 0},
        {"#BUD, 4\n", 4, "", 0},
        {"#bud-zones\n5\n", 5, "", 0},  // the value from the next line
        {"#bud-zones 12\n", 9,
         " WARNING: Maximum budget number must be lower than 10, Brisol has set equal 9 !\n", 1},
        {"#bud-zones -2\n", 0, "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.header);
        state().units.close(RHO);
        use_rho(con("n s c y m", "1 n n l") + c.header);
        // Two lines are offered although at most one is expected, so that a second pause would
        // show as a count of 2.
        set_answers("\n\n");
        ASSERT_EQ(ipins1(), -1);
        EXPECT_EQ(state().STEUERCOM.MAXBUDGET, c.maxbudget);
        EXPECT_EQ(output(), c.message);
        EXPECT_EQ(lines_consumed(), c.waits);
    }
}

// The word after the header is no number, which is reported for row 4, behind the three con rows.
// IPINS1 still returns normally, but the scan does not go on to later blocks.
TEST_F(JobControlBlocks, UnreadableBudgetHeaderEndsTheScan) {
    use_rho(con("n s c y m", "2 n n l") + "#bud budget zones\n#nam\n1 a l\n");
    set_answers("\n");
    ASSERT_EQ(ipins1(), -1);
    EXPECT_EQ(output(), " ERROR during Input from file " + common::fixed_length("job.rho", 80) +
                            "\n  Read-error in IPINS1 in row l =           4\n");
    EXPECT_TRUE(contains(listing(), " Read-error in IPINS1, row l =           4\n"));
    EXPECT_EQ(name(1), "");  // the nam block after it is not read
    EXPECT_EQ(lines_consumed(), 1);
    // The numbered copy is complete with its 6 rows, 3 of con, 1 of bud and 2 of nam, even though
    // the scan ended at row 4.
    EXPECT_EQ(lines_of(read_file("job_error.rho")).size(), 6u);
}

// The lines are in no numerical order, as the leading number decides where a name goes, and names
// are stored in lower case. With nam at row 4, the line for component 101 is row 8; it is skipped
// with a message and the line after it is still read.
TEST_F(JobControlBlocks, NamesPhasesAndTheGasCheck) {
    use_rho(con("n s c y m", "4 n n g") +
            "#nam-Names of Components\n"
            "3 CO2(g) G\n"
            "1 h2s(g) g\n"
            "2 Calcite s\n"
            "101 far l\n"
            "4 methan(g) g\n"
            "#eof\n");
    set_answers("\n");
    ASSERT_EQ(ipins1(), -1) << stop_message();
    EXPECT_EQ(name(3), "co2(g)");
    // Entry 2 belongs to component 3, as the lists are indexed by number minus 1.
    EXPECT_EQ(state().KOMPLIST.GASLIST[2], 3);
    EXPECT_EQ(state().KOMPLIST.SOLIDLIST[1], 2);
    EXPECT_EQ(state().STEUERCOM.IREALGAS, -102);  // h2s(g) and methan(g)
    const std::string warning =
        "\n WARNING: component h2s(g)     is not in thermodynamics data bank !\n"
        "          all gas components used as ideal gas ! \n";
    EXPECT_TRUE(contains(output(), warning)) << output();
    EXPECT_TRUE(contains(listing(), warning));
    EXPECT_TRUE(contains(output(), " WARNING: component methan(g)  is not"));
    EXPECT_TRUE(contains(output(), " ERROR in IPINS1: component number         101  outside 1 to "
                                   "100, row l =           8 , line ignored !"))
        << output();
    EXPECT_EQ(lines_consumed(), 1);
}

// A comment ends the block instead of being passed over, so component 2 stays unnamed, while a
// second nam header opens a further block and component 3 is read.
TEST_F(JobControlBlocks, NamBlockEndsAtACommentOrHeaderAndRejectsBlankLines) {
    use_rho(con("n s c y m", "3 n n l") + "#nam\n1 a l\nc names end\n2 b l\n#nam\n3 c g\n");
    ASSERT_EQ(ipins1(), -1);
    EXPECT_EQ(name(1), "a");
    EXPECT_EQ(name(2), "");  // after the comment, outside the block
    EXPECT_EQ(name(3), "c");

    // The second file has the same con block, with a blank line inside nam at row 6. It is read as
    // a component line and fails, so the run stops rather than ending the block.
    state().units.close(RHO);
    use_rho(con("n s c y m", "3 n n l") + "#nam\n1 a l\n\n2 b l\n");
    EXPECT_EQ(ipins1(), 1);
    EXPECT_TRUE(contains(stop_message(), "Input conversion error in IPINS1, row l = 6")) << stop_message();
}

// The two names differ in case in the file and clash because they are compared in lower case. The
// whole console text is compared, so no other gas warning may come before the stop.
TEST_F(JobControlBlocks, GasComponentNamedTwiceStops) {
    use_rho(con("n s c y m", "3 n n g") + "#nam\n1 co2(g) g\n2 CO2(g) g\n3 n2(g) g\n");
    set_answers("\n");
    EXPECT_EQ(ipins1(), 1);
    EXPECT_EQ(output(), "\n Fatal ERROR: component co2(g)     more than once !\n\n");
    EXPECT_TRUE(contains(listing(), " Fatal ERROR: component co2(g)     more than once !"));
    EXPECT_EQ(lines_consumed(), 1);
}

// Covers the search order: the variable PHREEQC is taken first, and PATH is used when that
// variable is not set.
TEST_F(JobControlBlocks, PhreeqcIsFoundByTheEnvironmentVariableOrOnThePath) {
    // The path must be absolute, because the search passes over relative PATH entries.
    const fs::path bin = fs::absolute("bin");
    make_program(bin / "phreeqc");
    // The database belongs in the job directory, which is the working directory, and not beside
    // the program.
    write_file("phreeqc.dat", "database\n");
    {
        SCOPED_TRACE("environment variable");
        ScopedEnv env("PHREEQC", (bin / "phreeqc").c_str());
        use_rho(con("y s c y m", "2 n n l 7"));
        ASSERT_EQ(ipins1(), -1);
        EXPECT_TRUE(state().ZEITCOM.PHREEQCEXE);
        // The fifth word of the second con line is the PHREEQC count; it is expected here with the
        // switch on.
        EXPECT_EQ(state().PHRQZAHL.NPHREEQ, 7);
        EXPECT_EQ(output(), " PHREEQC is starting from path \"" + (bin / "phreeqc").string() + "\" !\n\n");
    }
    {
        SCOPED_TRACE("PATH");
        ScopedEnv env("PHREEQC", nullptr);
        // The relative entry comes first and must be passed over without ending the search.
        ScopedEnv path("PATH", ("relative:" + bin.string()).c_str());
        EXPECT_EQ(find_phreeqc(), bin / "phreeqc");
    }
    {
        SCOPED_TRACE("a program in the working directory is not taken");
        make_program("phreeqc");
        ScopedEnv env("PHREEQC", nullptr);
        // Both the dot and the empty entry between the colons mean the working directory, where a
        // matching program now lies; neither may find it.
        ScopedEnv path("PATH", ".::/nonexistent");
        EXPECT_EQ(find_phreeqc(), std::nullopt);
    }
    {
        SCOPED_TRACE("a variable that names no program");
        // The program is on the PATH in bin, yet nothing is found: a variable that is set wrongly
        // is not replaced by a PATH search.
        ScopedEnv env("PHREEQC", "/nonexistent/phreeqc");
        ScopedEnv path("PATH", bin.c_str());
        EXPECT_EQ(find_phreeqc(), std::nullopt);
    }
}

// Program and database are checked separately: each case lacks one of the two and has the other,
// so the message shows which check stopped the run.
TEST_F(JobControlBlocks, PhreeqcMissingStops) {
    const fs::path bin = fs::absolute("bin");
    make_program(bin / "phreeqc");
    struct Case {
        const char* what;
        std::string program;
        bool database;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"no program", "/nonexistent/phreeqc", true,
         " **** WARNING: phreeqc should exist on the PATH (or in the file named by the environment "
         "variable PHREEQC) !\n"},
        {"no database", (bin / "phreeqc").string(), false,
         " **** ERROR: phreeqc.dat MUST exist in the job directory  !\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The first case leaves a database behind, and the second needs it to be gone.
        fs::remove("phreeqc.dat");
        if (c.database) write_file("phreeqc.dat", "database\n");
        // Lives for one pass of the loop, so the old value is back before the next case sets its
        // own.
        ScopedEnv env("PHREEQC", c.program.c_str());
        state().units.close(RHO);
        use_rho(con("y s c y m", "2 n n l 7"));
        set_answers("\n");
        EXPECT_EQ(ipins1(), 1);
        EXPECT_EQ(output(), c.message);
        EXPECT_TRUE(contains(listing(), c.message));
        // The flag stays false after the stop, also when the program itself was found and just the
        // database is missing.
        EXPECT_FALSE(state().ZEITCOM.PHREEQCEXE);
        EXPECT_EQ(lines_consumed(), 1);
    }
}

}  // namespace
}  // namespace brisol_test
