// Tests of the PHREEQC cell data: names and cell index read by IPINS3_0, and
// the phr block of the main pass with its start values.
#include <gtest/gtest.h>

#include "component_test_support.h"

namespace brisol_test {
namespace {

// Tests the two readings of the phr data. index_pass() runs IPINS3_0, which fills lmphreeq,
// namephreeq and n_phreeq, and pass(0) then reads the start values into phrvalues. The order is
// job(), index_pass(), sizing phrvalues for the cells found, and pass(0), since the layout of
// phrvalues rests on the number of PHREEQC cells.
class PhreeqcTest : public ComponentTest {
  protected:
    // The grid has 2 layers of 2 rows and 3 columns, so cells 0 to 5 are layer 1 and cells 6 to 11
    // layer 2. names_count is the number of names IPINS3_0 asks for; it need not agree with the
    // text, which TooFewNamesBeforeEnde uses. Ten empty answers are queued so that a pause finds a
    // line to read.
    void job(const std::string& text, int names_count) {
        configure(2, 2, 3, 2, false);  // 12 cells
        component(1, "water", 'l');
        component(2, "ca", 'l');
        fields.NLIQ = 2;
        phreeqc(names_count, 0);
        use_rho(text);
        set_answers(std::string(10, '\n'));
    }
    void index_pass() { brisol::IPINS3_0(state(), pending, "job.rho", lmphreeq, namephreeq); }
    int nphreeq() { return state().STEUERCOM.n_phreeq; }
};

// A sub-block "beginn 0" holds the cell index, and a number above 0 holds the start values of that
// name. The index line gives layer 1 to 1, rows 1 to 2 and columns 1 to 3 the value 1, which makes
// 1 x 2 x 3 = 6 cells.
const std::string NAMES_AND_INDEX =
    "#phr-PHREEQC-additional data\n"
    "beginn names\nCa\nMg\nende\n"
    "beginn 0 b\n1 1 1 2 1 3 1\nende\n";

TEST_F(PhreeqcTest, NamesAndCellIndexGiveTheNumberOfPhreeqcCells) {
    // The second phr block covers both layers and would give 12 cells if it were read.
    job(NAMES_AND_INDEX + "#phr\nbeginn 0 b\n1 2 1 2 1 3 1\nende\n#eof\n", 2);
    index_pass();
    EXPECT_EQ(nphreeq(), 6);  // layer 1, rows 1-2, columns 1-3; the second block is not read
    for (int c = 0; c < 6; ++c) EXPECT_EQ(lmphreeq[static_cast<std::size_t>(c)], 1);
    for (int c = 6; c < 12; ++c) EXPECT_EQ(lmphreeq[static_cast<std::size_t>(c)], 0);
    EXPECT_EQ(namephreeq[0], fixed("Ca", 100));
    EXPECT_EQ(namephreeq[1], fixed("Mg", 100));
    EXPECT_EQ(output(), "");
    // The shared text has 8 lines, so row 9 is the header of the second block.
    EXPECT_EQ(state().STEUERCOM.LROW, 9);  // the scan ended right after the index
}

TEST_F(PhreeqcTest, CellIndexInMatrixForm) {
    write_file("index.dat", "layer 1\n1 0 1\n0 0 0\nstandard\n2\n");
    // The index is taken from "beginn -1" just as from "beginn 0", and the text needs no end
    // header because the index is found first.
    job("#PHR\nbeginn -1 m\nindex.dat\nende\n", 0);
    index_pass();
    // Two cells of layer 1 are not zero, and the standard value 2 fills the six of layer 2. A cell
    // counts when its value is not zero, not just when it is 1.
    EXPECT_EQ(nphreeq(), 8);
    EXPECT_EQ(lmphreeq[0], 1);
    EXPECT_EQ(lmphreeq[1], 0);
    EXPECT_EQ(lmphreeq[11], 2);
}

TEST_F(PhreeqcTest, NamesWithoutIndexAreReportedAndTheRunGoesOn) {
    job("#phr\nbeginn nam\nCa\nMg\nende\n#eof\n", 2);
    index_pass();
    EXPECT_TRUE(contains(output(), " ERROR: PHREEQC-cell-index not found in file \"name.rho\" !"));
    EXPECT_TRUE(contains(listing(), "PHREEQC-cell-index not found"));
    EXPECT_EQ(nphreeq(), 0);
    EXPECT_EQ(lines_consumed(), 1);
}

TEST_F(PhreeqcTest, NoPhreeqcDataAndNoEndHeaderStopsTheRun) {
    job("#ccw\nbeginn 1 b\n1 1 1 1 1 1 5.\nende\n", 2);
    // Wrapped in run() because a stop is expected; the other tests call index_pass() directly, as
    // it has to return there.
    EXPECT_EQ(run([&] { index_pass(); }), 1);
    const std::string expected =
        " ERROR during READ: no PHREEQC-Index found in \"name.rho\"! or\n"
        " ICOMP > 0 or block/matrix-character false !";
    EXPECT_TRUE(contains(output(), expected)) << output();
    EXPECT_TRUE(contains(listing(), expected));
    EXPECT_EQ(lines_consumed(), 1);
}

TEST_F(PhreeqcTest, TooFewNamesBeforeEnde) {
    // Three names asked, two given: "ende" becomes name 3, the closing read
    // meets the index line, and the index is then passed over.
    job("#phr\nbeginn nam\nCa\nMg\nende\nbeginn 0 b\n1 1 1 2 1 3 1\nende\n#eof\n", 3);
    index_pass();
    // The closing "ende" is expected after the third name, but row 6 holds "beginn 0 b". The
    // message therefore names number 4, one past the names asked for.
    EXPECT_EQ(namephreeq[2], fixed("ende", 100));
    EXPECT_TRUE(contains(output(),
                         " ERROR during READ: namephreeq no =   4, row l=     6\n"
                         " namephreeq(i) = "))
        << output();
    EXPECT_TRUE(contains(output(), "PHREEQC-cell-index not found"));
    EXPECT_EQ(nphreeq(), 0);
}

TEST_F(PhreeqcTest, FalseFormLetterOfTheIndex) {
    job("#phr\nbeginn 0 x\nbeginn 0 b\n1 1 1 1 1 1 1\nende\n", 0);
    index_pass();
    // The file name is padded to 80 characters: 7 for "job.rho" and 73 blanks.
    const std::string expected = " ERROR during READ in real*8 field job.rho" +
                                 std::string(73, ' ') +
                                 "\n name = PHREEQC-cell-index  , Icomp =    0, row l=     2, "
                                 "Missing/false format: x, block (b) or matrix (m) ?";
    EXPECT_TRUE(contains(output(), expected)) << output();
    // The sub-block with the false letter is dropped and the scan goes on, so the single cell
    // comes from the next one.
    EXPECT_EQ(nphreeq(), 1);
}

TEST_F(PhreeqcTest, StartValuesOfTheMainPass) {
    // The start values of name 2 go to slice 2, one value per PHREEQC cell
    // in the order rows, columns, layers; IPINS3_0 passes the line over.
    const std::string text = "#ccw\n#cmd\n" + NAMES_AND_INDEX +
                             "beginn 2 b\n1 1 1 1 1 3 5.0\n1 1 2 2 3 3 7.0\nende\n#eof\n";
    job(text, 2);
    index_pass();
    // The size of phrvalues and the offsets below rest on six cells, so going on with another
    // count would make no sense.
    ASSERT_EQ(nphreeq(), 6);
    // Room for 2 names in 2 sets of 6 cells. Name 2 of the first set lies at 6 to 11 and the
    // second set starts at 12. The -1 marks values that nobody wrote.
    phrvalues.assign(2 * 2 * 6, -1.0);
    pass(0);
    // The places fill in the order in which the lines give values: three times 5.0, then the 7.0,
    // and the last two places are set to 0.
    EXPECT_EQ(std::vector<double>(phrvalues.begin() + 6, phrvalues.begin() + 12),
              (std::vector<double>{5.0, 5.0, 5.0, 7.0, 0.0, 0.0}));
    EXPECT_EQ(phrvalues[0], -1.0);   // name 1 has no start values
    EXPECT_EQ(phrvalues[12], -1.0);  // the second set is not touched
    EXPECT_FALSE(contains(output(), "DATA NOT EXISTING"));
}

TEST_F(PhreeqcTest, StartValuesBeyondThePhreeqcCellsAreNotStored) {
    const std::string text = "#ccw\n#cmd\n" + NAMES_AND_INDEX +
                             "beginn 1 b\n1 1 1 2 1 3 5.0\n1 1 1 1 1 1 7.0\nende\n#eof\n";
    // The first line already gives six values, one for each PHREEQC cell. The 7.0 would be the
    // seventh and would land in phrvalues[6], the first place of name 2.
    job(text, 2);
    index_pass();
    phrvalues.assign(2 * 2 * 6, -1.0);
    pass(0);
    EXPECT_EQ(std::vector<double>(phrvalues.begin(), phrvalues.begin() + 6),
              (std::vector<double>(6, 5.0)));
    EXPECT_EQ(phrvalues[6], -1.0);  // slice 2 keeps its values
    // Counted, not just searched for, because the error must be reported once.
    EXPECT_EQ(
        count_of(output(), " ERROR in FELDIN8P: lmphreeq has more than n_phreeq NONZERO-cells !"),
        1);
}

TEST_F(PhreeqcTest, StartValuesFromAMatrixFile) {
    write_file("mg.dat", "layer 1\n1. 2. 3.\n4. 5. 6.\nstandard layer 2\n9.\n");
    const std::string text = "#ccw\n#cmd\n" + NAMES_AND_INDEX + "beginn 2 m\nmg.dat\nende\n";
    job(text, 2);
    index_pass();
    phrvalues.assign(2 * 2 * 6, -1.0);
    pass(0);
    // Layer 2 has no PHREEQC cells, so its standard value 9 is neither stored nor reported as too
    // many values.
    EXPECT_EQ(std::vector<double>(phrvalues.begin() + 6, phrvalues.begin() + 12),
              (std::vector<double>{1., 2., 3., 4., 5., 6.}));
    EXPECT_FALSE(contains(output(), "ERROR"));
}

TEST_F(PhreeqcTest, PhrBlockWithoutSubBlocksIsReported) {
    job("#ccw\n#cmd\n" + NAMES_AND_INDEX + "#eof\n", 2);
    index_pass();
    // The cells found by index_pass() remain, while the main pass gets a file whose phr block
    // holds nothing but a comment. With cells present, that is reported as missing data.
    use_rho("#ccw\n#cmd\n#phr\nc nothing here\n#eof\n");
    pass(0);
    EXPECT_TRUE(contains(output(), " DATA NOT EXISTING in block phr-PHREEQC-a  SET default"));
}

TEST_F(PhreeqcTest, PhrBlockIsNotNeededWithoutPhreeqcCells) {
    job("#ccw\n#cmd\n#eof\n", 2);
    // index_pass() is not called, so no PHREEQC cells have been found and the missing phr block is
    // no reason for a notice.
    pass(0);
    EXPECT_FALSE(contains(output(), "DATA NOT EXISTING"));
}

}  // namespace
}  // namespace brisol_test
