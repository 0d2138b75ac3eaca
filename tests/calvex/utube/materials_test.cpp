// Tests of MATDIA (answers, numbers asked again, new values, the material
// block of the job file) and WAERMEKAP (pore water and ice by hand).
#include "calvex/utube/materials.h"

#include <gtest/gtest.h>

#include "fluid_test_support.h"
#include "utube_test_support.h"

namespace calvex {
namespace {

using test::ConsoleScript;
using test::contains;

// Serves both to seed an old block and to recognise the written one, so the tests of the job file
// depend on this exact text.
constexpr const char* kBlockTitle =
    "--- Verwendete Materialarten der Rohre/Verfüllung -----------------";

// Within one test the property table in `state`, the numbers in M and job.dia carry over from one
// dialog call to the next, so a second call starts from what the first left behind. `output` and
// `unread` hold the last call only.
class MaterialDialogTest : public test::UTubeJobTest {
  protected:
    // Feeds MATDIA the scripted lines and returns the stop it ended with, or nothing if it ran to
    // its end; ASSERT_FALSE(dialog(...)) therefore means a normal return.
    std::optional<common::Stop> dialog(const std::string& answers) {
        ConsoleScript console(answers);
        const auto stop = test::run_to_stop([&] { MATDIA(state, M); });
        output = console.output();
        unread = console.unread_lines();
        return stop;
    }
    // Material numbers by space: central pipe, other pipes, backfill. In the table of these tests
    // material n has the density 1000 n, the heat capacity 100 n and the conductivity 0.1 n, so a
    // printed row shows which material it came from.
    std::array<int, 3> M = {2, 1, 9};
    std::string output;
    int unread = 0;
};

TEST_F(MaterialDialogTest, AcceptingAnswers) {
    // An unknown letter and an empty line accept the table just as "A" does, and all four are
    // stored as 'a'.
    for (const char* answer : {"A", "a", "x", ""}) {
        SCOPED_TRACE(answer);
        // Cleared in every round, as the 'a' of the round before would otherwise satisfy the check
        // below.
        state.ewscom.MATANTWORT = ' ';
        ASSERT_FALSE(dialog(test::lines({answer, "unread"})));
        EXPECT_EQ(state.ewscom.MATANTWORT, 'a');
        EXPECT_EQ(M, (std::array<int, 3>{2, 1, 9}));
        EXPECT_EQ(unread, 1) << "nothing asked further";
        EXPECT_FALSE(contains(output, " Materialarten der Rohre \n"));
    }
    const std::string table =
        " Material der Rohre bei Wasser-Zirkulation\n"
        "             Raum Nr.  Dichte,kg/m3  sp.Waerme Leitfaehigk. Material\n"
        " Zentralrohr:  1   2   2.000E+03   2.000E+02   2.000E-01     Mat 2          \n"
        " Aussenrohre:  2   1   1.000E+03   1.000E+02   1.000E-01     Mat 1          \n"
        " Verfüllung:   3   9   9.000E+03   9.000E+02   9.000E-01     Mat 9          \n"
        " ACHTUNG: wenn Materialdaten geändert werden, beachte, dass Nr. auch geändert werden "
        "muss !\n\n\n"
        " Materialarten/Daten akzeptiert (A) oder\n"
        " Vorgabe anderer Materialarten (m) oder Vorgabe neuer Stoffwerte (s), (A,m,s) ?\n";
    // Compared as a whole, so that any additional output fails too; this is the output of the last
    // round, the empty answer.
    EXPECT_EQ(output, table);
    // Four runs have written to the same job file by now, yet it holds a single block: each run
    // replaces the block of the one before.
    const auto records = test::read_records("job.dia");
    EXPECT_EQ(records, (std::vector<std::string>{
                           "first line", "", kBlockTitle,
                           "Raum Nr.  Dichte(kg/m3)  sp.Waerme(J/kgK) W.-Leitf.(W/mK)   Name    "
                           "   Verwendung",
                           " 1   2     2.000E+03       2.000E+02       2.000E-01       Mat 2     "
                           "       Zentralrohr oder \"innerer\" U-Schenkel",
                           " 2   1     1.000E+03       1.000E+02       1.000E-01       Mat 1     "
                           "       Andere Rohre",
                           " 3   9     9.000E+03       9.000E+02       9.000E-01       Mat 9     "
                           "       Verfüllung"}));
}

// A job file with a block gets it replaced; a second run leaves the file as
// it is, byte by byte.
TEST_F(MaterialDialogTest, BlockReplacedAndRerunUnchanged) {
    // The seeded block has no blank line before it and only two rows.
    test::write_file("job.dia", std::string("first line\n") + kBlockTitle + "\nold row\nold row\n");
    ASSERT_FALSE(dialog("\n"));
    const std::string once = test::read_file("job.dia");
    // The first line, the title, the column heading and three rows: both old rows are gone and no
    // blank line was put in.
    EXPECT_EQ(test::read_records("job.dia").size(), 6u) << once;
    EXPECT_EQ(test::read_records("job.dia")[1], kBlockTitle);
    ASSERT_FALSE(dialog("\n"));
    EXPECT_EQ(test::read_file("job.dia"), once);
    EXPECT_FALSE(std::filesystem::exists("job.dia.neu"));
}

// Valid numbers run from 1 to 10. The 11 and the 0 each cause the whole line to be asked for
// again, so the prompt appears three times and only the third line reaches M. IMEDIUM 1 also
// changes the labels and the space numbers of the rows.
TEST_F(MaterialDialogTest, OtherNumbersAskedAgainOutsideTheTable) {
    state.ewscom.IMEDIUM = 1;
    ASSERT_FALSE(dialog(test::lines({"m", "11, 1, 9", "3, 0, 9", "4, 1, 10"})));
    EXPECT_EQ(M, (std::array<int, 3>{4, 1, 10}));
    EXPECT_EQ(state.ewscom.MATANTWORT, 'm');
    EXPECT_EQ(
        test::occurrences(output, " Nr. für Verdampfer, Nr. für Rohre, Nr. für Verfüllung ?\n"), 3);
    EXPECT_TRUE(contains(output, "  10   1.000E+04   1.000E+03   1.000E+00  Mat 10         \n"));
    const auto err = error_file();
    EXPECT_TRUE(test::any_line_is(err, " Endgültige Auswahl der Materialarten:"));
    EXPECT_TRUE(test::any_line_is(
        err, " Verdampferrohr:  1   4   4.000E+03   4.000E+02   4.000E-01     Mat 4          "));
    // Refrigerant rows of the job file: spaces 3, 4, 5.
    EXPECT_TRUE(test::any_line_is(test::read_records("job.dia"),
                                  " 5  10     1.000E+04       1.000E+03       1.000E+00       Mat "
                                  "10           Verfüllung"));
}

// A material the job uses that the property data do not hold (a row of
// zeros) once gave pipes of no heat capacity and 0.0 MWh: the dialog stops
// naming it and leaves the job file as it was; other numbers chosen in the
// dialog are taken.
TEST_F(MaterialDialogTest, AMaterialWithoutValuesStopsNamingIt) {
    // Rows count from 0, so this empties material 9, the backfill in M.
    state.ewscom.mattab.rows[8] = {0.0, 0.0, 0.0};
    const std::string before = test::read_file("job.dia");
    const auto stop = dialog(test::lines({"A", ""}));
    ASSERT_TRUE(stop);
    EXPECT_EQ(stop->status, common::EXIT_ERROR);
    EXPECT_TRUE(contains(output, common::console::utf8_to_cp1252(
                                     " FEHLER: Material Nr.  9 des Jobs ohne Stoffwerte in den "
                                     "Stoffdaten \"Calvex.stf\" !\n")))
        << output;
    EXPECT_EQ(test::read_file("job.dia"), before);
    // Material 9 is still empty, but the job no longer uses it: only the numbers finally chosen
    // need values.
    ASSERT_FALSE(dialog(test::lines({"m", "2, 1, 10"})));
    EXPECT_EQ(M, (std::array<int, 3>{2, 1, 10}));
}

// One line per space gives a number and three values, separated by commas or blanks. The
// unreadable "x" and the number 12 outside the table each repeat the prompt of their own space,
// hence two prompts for each kind of pipe. The numbers entered also become the new choice in M,
// and the values overwrite those rows of the table.
TEST_F(MaterialDialogTest, NewValuesAndConductivityZero) {
    ASSERT_FALSE(dialog(test::lines({"S", "3, 1500, 1000, x", "3 1500 1000 0.35", "12 1 1 1",
                                     "5, 940, 2000, 0.4", "9, 1800, 950, 0"})));
    EXPECT_EQ(M, (std::array<int, 3>{3, 5, 9}));
    const auto& rows = state.ewscom.mattab.rows;
    EXPECT_EQ(rows[2], (std::array<double, 3>{1500, 1000, 0.35}));
    EXPECT_EQ(rows[4], (std::array<double, 3>{940, 2000, 0.4}));
    EXPECT_EQ(rows[8][2], 1e-30) << "a conductivity of 0 is raised";
    EXPECT_EQ(
        test::occurrences(output, " Nr. Zentralrohr, 3 x Datenwerte nach obiger Reihenfolge ?\n"),
        2);
    EXPECT_EQ(
        test::occurrences(output, " Nr. andere Rohre, 3 x Datenwerte nach obiger Reihenfolge ?\n"),
        2);
}

// Both pipe spaces use material 2. The empty line accepts the table, "enter" is consumed by the
// wait after the warning, and one line stays unread.
TEST_F(MaterialDialogTest, EqualNumbersWarnAndWait) {
    M = {2, 2, 9};
    ASSERT_FALSE(dialog(test::lines({"", "enter", "unread"})));
    EXPECT_TRUE(contains(output,
                         "\n ACHTUNG: Wenn man die Materialeigenschaften direkt in der Datei "
                         "geändert hatte, müssen die Nr. unterschiedlich sein !\n"
                         "          ändere Nr. oder ändere Materialarten im Dialog !, weiter mit "
                         "RETURN\n"));
    EXPECT_EQ(unread, 1);
    EXPECT_EQ(test::read_records("job.dia").size(), 7u) << "the block is written first";
}

TEST(WAERMEKAP, PoreWaterAndIce) {
    // phi 0.2, rock 850 J/(kg K), 2600 kg/m3 unfrozen and frozen:
    // 850 * 0.8 + 0.2 * 4190000 / 2600 = 1002.31, 850 * 0.8 + 0.2 * 1930000 / 2600 = 828.46.
    std::vector<double> CGW = {850, 850, 850, 850, 850};
    std::vector<double> CGF = {850, 850, 850, 850, 850};
    // One case per cell: ordinary rock, pores only, no pores, a porosity above 1, and a density of
    // 0.
    const std::vector<double> POR = {0.2, 1.0, 0.0, 1.5, 0.2};
    const std::vector<double> ROG = {2600, 2000, 2600, 2600, 0};
    const std::vector<double> ROF = {2600, 1000, 2600, 2600, 0};
    WAERMEKAP(CGW, CGF, POR, ROG, ROF);
    EXPECT_NEAR(CGW[0], 1002.3077, 1e-4);
    EXPECT_NEAR(CGF[0], 828.4615, 1e-4);
    // At porosity 1 the rock term vanishes, leaving 4190000 / 2000 = 2095 thawed and 1930000 /
    // 1000 = 1930 frozen; the unequal densities show that each state divides by its own.
    EXPECT_DOUBLE_EQ(CGW[1], 4190000.0 / 2000);
    EXPECT_DOUBLE_EQ(CGF[1], 1930000.0 / 1000);
    EXPECT_EQ(CGW[2], 850.0);
    // The formula would give 850 * (-0.5) + 1.5 * 1930000 / 2600 = 688.46 here, so 850 shows that
    // a porosity above 1 leaves the cell unchanged.
    EXPECT_EQ(CGF[3], 850.0);
    EXPECT_EQ(CGW[4], 850.0) << "a density of 0 leaves the cell";
}

}  // namespace
}  // namespace calvex
