// The block-line field readers on a 10 x 10 x 2 grid: defaults, ranges,
// read errors, values that are not numbers, profiles, PHREEQC cells, markers,
// Tcell codes and vectors.
#include "brisol/input/field_readers.h"

#include <functional>
#include <string>
#include <vector>

#include "brisol/input/job_file_syntax.h"
#include "input_test_support.h"

namespace brisol_test {
namespace {

using namespace brisol;

// Fixture with 2 layers of 10 rows and 10 columns, which makes 200 cells and is why most vectors
// here hold 200 values. A test puts field lines on unit RHO with use_rho, types replies with
// set_answers, calls one reader and compares the field and the console text.
class FieldReaders : public InputTest {
  protected:
    void SetUp() override {
        InputTest::SetUp();
        set_grid(2, 10, 10);
    }
    // Turns the 1-based layer, row and column of a field line into the 0-based position in a
    // vector. Columns run fastest, then rows, then layers: (1,1,2) is 1, (1,2,1) is 10 and (2,3,4)
    // is 100 + 20 + 3 = 123.
    std::size_t at(int k, int i, int j) { return cell_index(state().STEUERCOM, k, i, j); }
    // Reads one more line from where the last reader stopped, which shows whether that reader left
    // a header in place or swallowed it. The line is consumed, so a reader called afterwards
    // starts behind it. Any status other than IO_OK gives "<end>".
    std::string next_line() {
        std::string line;
        int row = 0;
        return read_rho_line(state(), RHO, line, row) == common::IO_OK ? line : "<end>";
    }
};

// A block line holds first and last layer, first and last row, first and last column, then the
// value. Lines are applied in order, so the second one replaces 5.0 by 7.0 in the single cell
// (2,3,4). The comment and the blank line between them must not count as errors.
TEST_F(FieldReaders, BlockRangeWithAnOverridingSingleCell) {
    use_rho("1 2 1 10 1 10 5.0\n"
            "c a comment among the lines\n"
            "\n"
            "2 2 3 3 4 4 7.0\n"
            "ende\n"
            "#next\n");
    // The start value -1 differs from the default 0.0 and from both line values, so a cell the
    // reader forgot would show up.
    std::vector<double> field(200, -1.0);
    FELDIN8B(state(), field, 0.0, "Conc-Field", 0, RHO, 1);
    for (int k = 1; k <= 2; ++k)
        for (int i = 1; i <= 10; ++i)
            for (int j = 1; j <= 10; ++j)
                EXPECT_EQ(field[at(k, i, j)], k == 2 && i == 3 && j == 4 ? 7.0 : 5.0);
    EXPECT_EQ(output(), "");
    EXPECT_EQ(next_line(), "#next");  // the reader stopped at its end line
}

// The upper limits 999 are cut to the 10 rows and 10 columns of the grid, so the line still takes
// effect on all of layer 1. Layer 2 is not on the line and gets the default 0.25.
TEST_F(FieldReaders, RangeOverTheGridWarnsWaitsAndSetsTheWholeLayer) {
    use_rho("1 1 1 999 1 999 1.5\nende\n");
    // One empty line answers the pause behind the warning; the count at the end proves that the
    // reader waited exactly once.
    set_answers("\n");
    std::vector<double> field(200, -1.0);
    FELDIN8B(state(), field, 0.25, "Perm-Field", 0, RHO, 0);
    for (int i = 1; i <= 10; ++i)
        for (int j = 1; j <= 10; ++j) {
            EXPECT_EQ(field[at(1, i, j)], 1.5);
            EXPECT_EQ(field[at(2, i, j)], 0.25);
        }
    // The title is padded to 20 characters in the message, so the ten blanks behind the ten
    // letters of Perm-Field belong to the expected text.
    EXPECT_TRUE(contains(output(), " WARNING during READ in field Perm-Field          , row =     1,"));
    // Each pair shows the grid's limit before the slash and the limit from the line behind it. The
    // layer pair 2/1 is printed too, although that limit is in range.
    EXPECT_TRUE(contains(output(), " kma/red =   2/  1, ima/red =  10/999, jma/red =  10/999"));
    EXPECT_TRUE(contains(listing(), " Go on with RETURN  or STOP and correct it !"));
    EXPECT_EQ(lines_consumed(), 1);
}

// Rows 2 and 3 both fail. The end word is recognised only at the start of a line, so the indented
// one is reported as an unreadable row and reading goes on to the 4.0 of the next line. Neither
// bad row stops the run or alters a cell.
TEST_F(FieldReaders, ALineThatFailsToReadIsReportedAndChangesNothing) {
    use_rho("1 1 1 1 1 1 3.0\n"
            "1 1 1 1 1 1 abc\n"
            "  ende\n"
            "2 2 1 1 1 1 4.0\n"
            "ende\n");
    std::vector<double> field(200, -1.0);
    FELDIN8B(state(), field, 0.0, "Conc-Field", 0, RHO, 2);
    EXPECT_EQ(field[at(1, 1, 1)], 3.0);
    EXPECT_EQ(field[at(2, 1, 1)], 4.0);
    EXPECT_EQ(field[at(1, 1, 2)], 0.0);
    // Listing and console texts differ in the original; both name the row.
    EXPECT_EQ(output(),
              " Error during READ in IPINS3/4,real*8 field Conc-Field           Component=          "
              " 2 , row l=           2\n"
              " Error during READ in IPINS3/4,real*8 field Conc-Field           Component=          "
              " 2 , row l=           3\n");
    EXPECT_TRUE(contains(listing(), " Error during READ in IPINS3/4, real*8 field Conc-Field      "
                                    "     Component=           2 ,row l=           2\n"));
}

// The wording differs between readers and with the component number, so each reader gets its own
// expected text. One bad line is run through all of them.
TEST_F(FieldReaders, ReadErrorMessagesOfTheMembers) {
    struct Case {
        const char* what;
        std::function<void()> call;
        std::string console;
    };
    std::vector<double> real(200);
    std::vector<int> integer(200);
    // All 200 cells are flagged and n_phreeq is set to 200 below, so FELDIN8P has an entry for
    // each cell and cannot add its own message about too many cells.
    std::vector<int> lm(200, 1);
    const std::string t = "Title               ";
    int count = 0;
    state().STEUERCOM.n_phreeq = 200;
    std::vector<double> vec(200);
    const std::vector<Case> cases = {
        {"FELDIN8B", [&] { FELDIN8B(state(), real, 0, "Title", 0, RHO, 0); },
         " Error during READ in IPINS3/4, real*8 field " + t + ", row l=           1"},
        {"FELDIN8A", [&] { FELDIN8A(state(), real, 0, "Title", 0, RHO, 3, 1.0); },
         " Error during READ in REAL*8 field " + t + " Component=           3 , row l=           1"},
        {"FELDIN8A, no component", [&] { FELDIN8A(state(), real, 0, "Title", 0, RHO, 0, 1.0); },
         " Error during READ in IPINS3/4, REAL*8 field " + t + ", row l=           1"},
        {"FELDIN8P", [&] { FELDIN8P(state(), vec, 0, "Title", 0, RHO, 0, 1.0, lm); },
         " Error during READ in IPINS3/4, REAL*8 field " + t + ", row l=           1"},
        {"FELDIN4F", [&] { FELDIN4F(state(), integer, 0, "Title", 0, RHO); },
         " Error during READ in INTEGER*4 field " + t + ", row l=           1"},
        {"FELDIN4", [&] { FELDIN4(state(), integer, 0, "Title", 0, RHO, count, 0); },
         " Error during READ in INTEGER*4 field " + t + ", row l=           1"},
        {"FELDIN8H", [&] { FELDIN8H(state(), real, 0, "Title", 0, RHO, 1, 1.0); },
         " Error during READ in real*8 field " + t + " Component=           1 , row l =            1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The unit stays open after a case, so it is closed before the next text is put on it.
        state().units.close(RHO);
        // The x stands where an integer limit belongs, so the line fails for integer and real
        // readers alike. Both ende and a header follow, so that readers stopping at either of them
        // find their end.
        use_rho("1 x 1 1 1 1 2\nende\n#end\n");
        set_answers("");
        c.call();
        // A part of the output is enough here, because a reader that runs on to the header may
        // have more to say about the ende line.
        EXPECT_TRUE(contains(output(), c.console + "\n")) << output();
    }
}

TEST_F(FieldReaders, Feldin8aReadFlags) {
    // Two blocks, each closed by its own ende. The first call must leave the unit alone, or the
    // second call would get the 3.0 meant for the third.
    use_rho("1 1 1 1 1 1 2.0\nende\n1 1 1 1 1 2 3.0\nende\n");
    std::vector<double> field(200, 9.0);
    FELDIN8A(state(), field, 0.0, "A", -1, RHO, 0, 10.0);  // neither fills nor reads
    EXPECT_EQ(field[0], 9.0);
    FELDIN8A(state(), field, 0.0, "A", 1, RHO, 0, 10.0);  // reads without filling
    EXPECT_EQ(field[0], 20.0);
    EXPECT_EQ(field[1], 9.0);
    FELDIN8A(state(), field, 0.0, "A", 0, RHO, 0, 10.0);  // fills and reads
    // The second block's line spans columns 1 and 2 and is scaled, 3.0 x 10 = 30. The next cell is
    // on no line and has lost its 9.0, which shows that the fill ran first.
    EXPECT_EQ(field[1], 30.0);
    EXPECT_EQ(field[2], 0.0);
}

// A value of a field line that is not a finite number stops the run with the
// message naming name.rho, the row and the field, in every real reader.
TEST_F(FieldReaders, ValuesThatAreNotNumbersStop) {
    // The field is a parameter of the call, so each case works on a fresh vector and a stopped
    // reader leaves nothing behind for the next one.
    struct Case {
        const char* reader;
        std::string lines;
        std::function<void(std::vector<double>&)> read;
        std::string message;
    };
    const std::vector<double> zref(200, 0.0);
    // FELDVEK takes this by reference as the default for layers without a line, so it must be a
    // variable and not a literal.
    double value = 1.0;
    const std::vector<Case> cases{
        {"FELDIN8B", "1 1 1 1 1 1 2.0\n1 1 1 1 1 1 NaN\nende\n",
         [&](std::vector<double>& f) { FELDIN8B(state(), f, 0.0, "Conc-Field", 0, RHO, 1); },
         "record 2: Conc-Field = NaN is not finite !"},
        {"FELDIN8A", "1 1 1 1 1 1 Inf\nende\n",
         [&](std::vector<double>& f) { FELDIN8A(state(), f, 0.0, "Perm", 0, RHO, 0, 2.0); },
         "record 1: Perm = Infinity is not finite !"},
        {"FELDIN8W", "1 1 1 1 1 1 100 NaN 0.01 0\nende\n",
         [&](std::vector<double>& f) {
             FELDIN8W(state(), 1, f, 0.5, "Profile", 0, RHO, 0, 1.0, zref);
         },
         "record 1: Profile = NaN is not finite !"},
        {"FELDVEK", "1 2 3.\n2 2 -Inf\nende\n",
         [&](std::vector<double>& f) { FELDVEK(state(), f, 2, "Bulk", RHO, value); },
         "record 2: Bulk = -Infinity is not finite !"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reader);
        state().units.close(RHO);
        use_rho(c.lines);
        std::vector<double> field(200, -1.0);
        // run turns the stop of the program into a return status, so the loop can go on with the
        // next reader.
        EXPECT_EQ(run([&] { c.read(field); }), common::EXIT_ERROR);
        // The record number counts the lines of the file, so a good first line followed by a bad
        // one gives record 2. Inf in the input is printed as Infinity, with its sign.
        EXPECT_TRUE(contains(output(), " ERROR in IPINS3/4: file job.rho, " + c.message + "\n"))
            << output();
    }
}

TEST_F(FieldReaders, ProfileValuesByMode) {
    // Cell centres: column 1 at 50, column 2 at 150, column 3 at -100.
    std::vector<double> zref(200, 0.0);
    // The centres depend on the column alone, so any row and layer may be picked for the checks
    // below.
    for (int k = 1; k <= 2; ++k)
        for (int i = 1; i <= 10; ++i) {
            zref[at(k, i, 1)] = 50;
            zref[at(k, i, 2)] = 150;
            zref[at(k, i, 3)] = -100;
        }
    // With reference elevation 100 and c0 = 0.2, z = 50 gives 0.01 x 50 + 0.2 = 0.7 in all modes.
    // At z = 150 the depth is -50: mode 0 goes on to -0.3, while modes 1 and -1 hold c0 = 0.2. At
    // z = -100 the sum is 2.2, which mode 1 limits to 1.0. atm100 is the value for z = -100.
    struct Case {
        int mode;
        double at50, at150, atm100;
    };
    // d = 100 - z; value = (b d + a) d factor + c0 factor with a = 0.01, b = 0.
    const std::vector<Case> cases = {{1, 0.7, 0.2, 1.0}, {0, 0.7, -0.3, 2.2}, {-1, 0.7, 0.2, 2.2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        state().units.close(RHO);
        use_rho("1 2 1 10 1 3 100 0.2 0.01 0\nende\n");
        std::vector<double> field(200, -1.0);
        FELDIN8W(state(), c.mode, field, 0.0, "Profile", 0, RHO, 0, 1.0, zref);
        EXPECT_DOUBLE_EQ(field[at(2, 7, 1)], c.at50);
        EXPECT_DOUBLE_EQ(field[at(2, 7, 2)], c.at150);
        EXPECT_DOUBLE_EQ(field[at(2, 7, 3)], c.atm100);
        // Column 4 lies outside the line's range 1 to 3 and keeps the default.
        EXPECT_EQ(field[at(2, 7, 4)], 0.0);
    }
}

// A profile line needs four words behind the six range numbers; this one has three. The line is
// reported like any other unreadable row and its cell keeps the default 0.5, not a value computed
// from three words.
TEST_F(FieldReaders, ProfileLineWithTooFewWordsIsAnErrorLine) {
    std::vector<double> zref(200, 0.0);
    use_rho("1 1 1 1 1 1 100 0.2 0.01\nende\n");
    std::vector<double> field(200, -1.0);
    FELDIN8W(state(), 1, field, 0.5, "Profile", 0, RHO, 0, 1.0, zref);
    EXPECT_EQ(field[0], 0.5);
    EXPECT_TRUE(contains(output(), " Error during READ in IPINS3/4 or IPINS2PHASE, REAL*8 field "
                                   "Profile             , row l=           1"));
}

// The seventh word, the first one behind the range, is longer than the 20 characters a word may
// have. This ends the run, unlike a missing word: the message names word 7 and character 21, the
// first one that does not fit.
TEST_F(FieldReaders, ProfileWordOverTwentyCharactersStopsTheRun) {
    std::vector<double> zref(200, 0.0);
    use_rho("1 1 1 1 1 1 100.000000000000000000000 0.2 0.01 0\nende\n");
    std::vector<double> field(200);
    set_answers("\n");
    EXPECT_EQ(run([&] { FELDIN8W(state(), 1, field, 0.5, "Profile", 0, RHO, 0, 1.0, zref); }), 1);
    EXPECT_TRUE(contains(output(), " ERROR in ZEILE bei wort1(j)(iii), j=  7, iii= 21"));
}

// The vector holds one entry per flagged cell, not one per grid cell. Four cells are flagged but
// n_phreeq allows three entries, so the fourth visited cell must be refused.
TEST_F(FieldReaders, PhreeqcCellsTakeEntriesInVisitingOrderAndNeverBeyondTheVector) {
    std::vector<int> lm(200, 0);
    lm[at(1, 1, 1)] = 1;
    lm[at(2, 1, 1)] = 1;
    lm[at(1, 1, 2)] = 1;
    lm[at(1, 2, 1)] = 1;
    state().STEUERCOM.n_phreeq = 3;
    // Visited rows outermost, then columns, then layers: (1,1,1), (2,1,1), (1,1,2), then (1,2,1).
    use_rho("1 2 1 2 1 2 4.0\nende\n");
    // The vector is one longer than n_phreeq. Its last -1.0 has to survive, as neither the fill
    // nor the fourth flagged cell may write there. The factor 99 passed below has no effect, the
    // entries are 4.0.
    std::vector<double> vec(4, -1.0);
    FELDIN8P(state(), vec, 0.0, "Phreeq", 0, RHO, 0, 99.0, lm);
    EXPECT_EQ(vec, (std::vector<double>{4.0, 4.0, 4.0, -1.0}));
    EXPECT_EQ(output(), "  ERROR in FELDIN8P: lmphreeq has more than n_phreeq NONZERO-cells !\n");

    state().units.close(RHO);
    use_rho("1 1 1 1 1 2 1.0\n2 2 1 1 1 1 2.0\nende\n");
    // The entry counter runs on from line to line. The first line takes entries 0 and 1 for its
    // two cells, and the second line gets entry 2, although its cell (2,1,1) would come second in
    // a single line over both layers.
    std::vector<double> vec2(3, -1.0);
    FELDIN8P(state(), vec2, 0.5, "Phreeq", 0, RHO, 0, 1.0, lm);
    EXPECT_EQ(vec2, (std::vector<double>{1.0, 1.0, 2.0}));
}

// Option letters add decimal digits to a code, which is then multiplied by the cell's value: p
// gives 1 and k gives 100, so pk with -1 is -101, and p with 7 is 7. All five letters make 11111;
// without heat the digits for 10 and 10000 drop out and 1101 is left. Case does not matter, and no
// letters or a value of 0 give 0.
TEST_F(FieldReaders, FracturePermeabilityCodes) {
    struct Case {
        std::string options;
        int heat;
        int v;
        int code;
    };
    const std::vector<Case> cases = {
        {"pk   ", 1, -1, -101}, {"     ", 1, -1, 0},   {"ptknf", 1, 1, 11111},
        {"PTKNF", 1, -1, -11111}, {"ptknf", 0, 1, 1101}, {"ptknf", 1, 0, 0}, {"p    ", 0, 7, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options + " " + std::to_string(c.v));
        state().units.close(RHO);
        use_rho("1 1 1 1 1 1 " + std::to_string(c.v) + "\nende\n");
        state().STEUERCOM.IHEAT = c.heat;
        state().STEUERZUS.PTFOPTIONS = c.options;
        // The start value 5 shows that the neighbour cell was filled with the default 0.
        std::vector<int> field(200, 5);
        FELDIN4F(state(), field, 0, "Frac-Perm.-Index", 0, RHO);
        EXPECT_EQ(field[0], c.code);
        EXPECT_EQ(field[1], 0);
    }
    // Without "Frac-Perm" in the title the cells take the value; flag > 0 keeps the rest.
    state().units.close(RHO);
    use_rho("1 1 1 1 1 1 -1\nende\n");
    std::vector<int> field(200, 5);
    FELDIN4F(state(), field, 0, "Codes", 1, RHO);
    EXPECT_EQ(field[0], -1);
    EXPECT_EQ(field[1], 5);
    FELDIN4F(state(), field, 3, "Codes", -1, RHO);  // fills only
    EXPECT_EQ(field[0], 3);
}

// These lines carry a range and no value; the mode decides the marker, 17 for mode -1 and 7 for
// mode 0. The block ends at the next header and not at ende. The steps build on each other through
// field and count, so their order matters.
TEST_F(FieldReaders, MarkerFieldsOfSupAndVel) {
    use_rho("1 1 1 1 1 3\n"
            "#sup-next\n"
            "1 1 1 1 2 5\n"
            "c comment\n"
            "1 1 2 2 1 1\n"
            "#eof\n");
    std::vector<int> field(200, 0);
    int count = 0;
    FELDIN4(state(), field, 0, "Velocity.-Suppr.", 0, RHO, count, -1);
    EXPECT_EQ(next_line(), "#sup-next");  // given back
    EXPECT_EQ(count, 1);
    EXPECT_EQ(state().STEUERCOM.ICODEFLAG, 1);
    EXPECT_EQ(field[at(1, 1, 3)], 17);
    FELDIN4(state(), field, 0, "Input-Courant.-Sup.", 0, RHO, count, 0);
    // The count adds up over the calls: 1 from the first block and 2 from the second, with the
    // comment line left out.
    EXPECT_EQ(count, 3);
    EXPECT_EQ(field[at(1, 1, 1)], 17);  // a 17 survives the fill of mode 0 ...
    EXPECT_EQ(field[at(1, 1, 2)], 7);   // ... and is marked 7 by a new line
    EXPECT_EQ(field[at(1, 1, 5)], 7);
    EXPECT_EQ(field[at(1, 2, 1)], 7);
    // mode -1 again: cells holding 7 keep it, the fill clears the 17s.
    state().units.rewind(RHO);
    FELDIN4(state(), field, 0, "Velocity.-Suppr.", 0, RHO, count, -1);
    // The fill had cleared this cell; it is 17 because the first line was read again. Cell (1,1,3)
    // is on the same line but keeps its 7, so a line of mode -1 does not replace that marker.
    EXPECT_EQ(field[at(1, 1, 1)], 17);
    EXPECT_EQ(field[at(1, 1, 3)], 7);
    EXPECT_EQ(field[at(1, 1, 4)], 7);
    // Without reading (flag < 0): only the fill, 7s kept by mode -1.
    FELDIN4(state(), field, 0, "Velocity.-Suppr.", -1, RHO, count, -1);
    EXPECT_EQ(field[at(1, 1, 1)], 0);
    EXPECT_EQ(field[at(1, 1, 3)], 7);
    // With mode 1 the fill spares nothing, so the last 7 goes as well.
    FELDIN4(state(), field, 0, "x", -1, RHO, count, 1);
    EXPECT_EQ(field[at(1, 1, 3)], 0);
}

// A value of -1 leaves the code at its old 9, 0 takes the code from copy, here 4, and 1 sets
// TCELL_CODE. Markers follow along: 0 clears the marker, and -1 sets it to 1 with two phases but
// leaves it alone with fewer.
TEST_F(FieldReaders, TcellCodes) {
    std::vector<int> copy(200, 4);
    // A model of fewer than two phases may pass no markers: the codes are read alike.
    struct Case { int phases; std::size_t markers; };
    for (const Case c : {Case{0, 200}, Case{2, 200}, Case{0, 0}}) {
        SCOPED_TRACE(testing::Message() << c.phases << " phases, " << c.markers << " markers");
        state().STEUERCOM.NPhase = c.phases;
        state().units.close(RHO);
        use_rho("1 1 1 1 1 1 -1\n1 1 1 1 2 2 0\n1 1 1 1 3 3 1\n#eof\n");
        std::vector<int> codes(200, 9), markers(c.markers, 5);
        FELDIN4T(state(), codes, "Tcell", RHO, copy, markers);
        EXPECT_EQ(codes[0], 9);
        EXPECT_EQ(codes[1], 4);
        EXPECT_EQ(codes[2], TCELL_CODE);
        EXPECT_EQ(codes[3], 9);
        // The case without markers has an empty vector, so the element checks below would read
        // outside it.
        if (c.markers == 0) continue;
        EXPECT_EQ(markers[0], c.phases >= 2 ? 1 : 5);
        EXPECT_EQ(markers[1], 0);
    }
}

// Limits beyond the five layers are cut without a message: 0 to 2 sets layers 1 and 2, and 4 to 99
// sets layers 4 and 5. Layer 3 has no line of its own, as row 2 is unreadable, and gets the
// default 1000.
TEST_F(FieldReaders, PerLayerVector) {
    use_rho("0 2 1500\n"
            "2 x 3\n"
            "4 99 2100.5\n"
            "ende\n");
    set_answers("\n");
    // One element more than the five layers, to show that the limit 99 does not write past the
    // last layer.
    std::vector<double> vec(6, -1.0);
    double value = 1000.0;
    FELDVEK(state(), vec, 5, "Bulk density", RHO, value);
    EXPECT_EQ(vec, (std::vector<double>{1500, 1500, 1000, 2100.5, 2100.5, -1.0}));
    // The default goes in through value and the last value read comes out, so a caller cannot use
    // it as the default again afterwards.
    EXPECT_EQ(value, 2100.5);
    EXPECT_EQ(output(), " Error during READ in FELDVEK Bulk density        , row l=           2\n");
    EXPECT_EQ(lines_consumed(), 1);
}

// This reader ends at the header without an ende and gives the header back. The factor 0.5 applies
// to the line's value, 2.0 x 0.5 = 1.0, but not to the default, which stays 1.0.
TEST_F(FieldReaders, HeaderDelimitedRealField) {
    use_rho("1 1 1 1 1 1 2.0\n#next\n");
    std::vector<double> field(200, 3.0);
    FELDIN8H(state(), field, 1.0, "H", 0, RHO, 0, 0.5);
    EXPECT_EQ(field[0], 1.0);
    EXPECT_EQ(field[1], 1.0);
    EXPECT_EQ(next_line(), "#next");
}

// The second line stops after four of its seven numbers and the file ends there. This counts as
// the end of the field and not as a read error: the first line's value stays and nothing is
// printed.
TEST_F(FieldReaders, EndOfFileWithinALinesValuesEndsTheField) {
    use_rho("1 1 1 1 1 1 2.0\n1 1 1 1\n");
    std::vector<double> field(200, 3.0);
    FELDIN8B(state(), field, 0.0, "B", 0, RHO, 0);
    EXPECT_EQ(field[0], 2.0);
    EXPECT_EQ(output(), "");
}

}  // namespace
}  // namespace brisol_test
