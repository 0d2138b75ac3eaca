// Tests of the heat and grid blocks: heat properties in model units, the
// start temperature profile, bulk density, freezing temperature, temperature
// cell codes, the cell increments with the rescaled storage, and properties
// that are not positive.
#include <gtest/gtest.h>

#include "component_test_support.h"

namespace brisol_test {
namespace {

// Every heat block present except those in `omit`, so that only the blocks a
// test is about can be reported missing.
std::string heat_blocks(const std::string& extra, std::initializer_list<std::string> omit = {}) {
    // The two leading headers and up to seven empty heat headers come before extra, which shifts
    // its row numbers. With one heat block in extra there are 2 + 6 = 8 rows in front, so its
    // header is row 9 and its first data line behind beginn is row 11.
    std::string text = "#ccw\n#cmd\n";
    for (const char* b : {"shw", "shm", "tem", "hco", "bul", "tce", "fro"}) {
        bool skip = false;
        for (const auto& o : omit) skip = skip || o == b;
        // A block is left out when extra already brings it, since a second, empty header of the
        // same name would stand in front of the one under test. The search includes the # so that
        // the bare letters in a title do not match.
        if (!skip && extra.find(std::string("#") + b) == std::string::npos)
            text += std::string("#") + b + "\n";
    }
    return text + extra + "#eof\n";
}

// Two layers of 2 x 2 cells with water as the one component and heat switched on. Quantities are
// stored one behind the other in slices of 8 cells, so water is slice 1 and heat is slice 2 in
// each array.
class HeatBlockTest : public ComponentTest {
  protected:
    // configure has to come first because it sizes the arrays, so tests change single values after
    // job(). The ten empty answers are more than the pauses expected, and lines_consumed tells how
    // many were used.
    void job(const std::string& text) {
        configure(2, 2, 2, 1, true);
        component(1, "water", 'l');
        fields.NLIQ = 2;
        use_rho(text);
        set_answers(std::string(10, '\n'));
    }
    std::vector<double> temperature() { return slice(conc, 2); }
};

TEST_F(HeatBlockTest, HeatConductivityPerModelTimeUnit) {
    // 2.0 W/(m K) in a model in days: 2.0 x 86400 per day.
    job(heat_blocks("#hco\nbeginn 2 b\n1 2 1 2 1 2 2.0\nende\n"));
    pass(0);
    for (const double v : slice(diffus, 2)) EXPECT_EQ(v, 172800.0);
    EXPECT_FALSE(contains(output(), "DATA NOT EXISTING"));
    EXPECT_EQ(lines_consumed(), 0);
}

// Without its block the conductivity takes the default 2.1 W/(m K), with one message and one
// pause.
TEST_F(HeatBlockTest, MissingHeatConductivityInAModelInSeconds) {
    job(heat_blocks("", {"hco"}));
    // One second per time unit leaves the default unscaled; in a model in days a factor of 86400
    // would be applied, as in the test above.
    state().STEUERCOM.SECPERUNIT = 1.0;
    pass(0);
    for (const double v : slice(diffus, 2)) EXPECT_EQ(v, 2.1);
    EXPECT_EQ(count_of(output(), "DATA NOT EXISTING"), 1);
    EXPECT_EQ(lines_consumed(), 1);
}

TEST_F(HeatBlockTest, SpecificHeatsInBlockAndMatrixForm) {
    // The matrix file has a text line in front of each layer. Layer 1 gives a single number for
    // all its cells, and layer 2 gives one number per cell, row by row.
    write_file("shm.dat", "standard layer 1\n820.\nlayer 2\n900. 910.\n920. 930.\n");
    job(
        heat_blocks("#shw\nbeginn 2 b\n1 2 1 2 1 2 4180.\nende\n"
                    "#shm\nbeginn 2 m\nshm.dat\nende\n"));
    pass(0);
    for (const double v : slice(sorp1, 2)) EXPECT_EQ(v, 4180.0);
    EXPECT_EQ(slice(sorp2, 2),
              (std::vector<double>{820., 820., 820., 820., 900., 910., 920., 930.}));
}

// The block has two parts, profile lines up to the first ende and then ordinary block lines up to
// the second. The later part wins where they overlap.
TEST_F(HeatBlockTest, TemperatureProfileThenBlockLines) {
    // Profile mode 0 over layer 1: 10 + 0.03 d with d = 100 - z; layer 2 keeps
    // the constant temperature of the con line; then cell (1,1,1) becomes 12.5.
    job(
        heat_blocks("#tem\nbeginn 2 f\n1 1 1 2 1 2 100. 10. 0.03 0.\nende\n"
                    "\n1 1 1 1 1 1 12.5\nende\n"));
    state().TEMPKON.TCONST = 8.0;
    // The depths below 100 are 100, 50, 20 and 0, which gives 13, 11.5, 10.6 and 10. The 13 is
    // replaced by the block line's 12.5.
    zcentre = {0., 50., 80., 100., 0., 0., 0., 0.};
    pass(0);
    const auto t = temperature();
    EXPECT_EQ(t[0], 12.5);
    EXPECT_NEAR(t[1], 11.5, 1e-12);
    EXPECT_NEAR(t[2], 10.6, 1e-12);
    EXPECT_NEAR(t[3], 10.0, 1e-12);
    for (int c = 4; c < 8; ++c) EXPECT_EQ(t[static_cast<std::size_t>(c)], 8.0);
    EXPECT_FALSE(contains(output(), "Error"));
}

// Here no block lines follow the profile. The reader meets the #hco header instead and must hand
// it back, otherwise the conductivity 1 x 86400 would not be read.
TEST_F(HeatBlockTest, TemperatureProfileEndsAtTheNextHeader) {
    job(
        heat_blocks("#tem\nbeginn 2 f\n1 2 1 2 1 2 0. 15. 0. 0.\nende\n#hco\nbeginn 2 b\n"
                    "1 2 1 2 1 2 1.\nende\n"));
    pass(0);
    for (const double v : temperature()) EXPECT_EQ(v, 15.0);
    for (const double v : slice(diffus, 2)) EXPECT_EQ(v, 86400.0);
}

// Other missing blocks are set to a default, but a missing temperature block prints its message
// and leaves the values already in the array.
TEST_F(HeatBlockTest, MissingTemperatureKeepsItsValues) {
    job(heat_blocks("", {"tem"}));
    // The temperature starts behind the 8 water cells.
    std::fill(conc.begin() + 8, conc.end(), 9.0);
    pass(0);
    EXPECT_TRUE(contains(output(), " DATA NOT EXISTING in block tem-temperatu  SET"));
    for (const double v : temperature()) EXPECT_EQ(v, 9.0);
}

// The layer range 2 to 5 is cut to the two layers of the grid, and layer 1 takes the default 2200.
TEST_F(HeatBlockTest, BulkDensityPerLayer) {
    job(heat_blocks("#bul\nbeginn 0 b\n2 5 1900.\nende\n"));
    pass(0);
    EXPECT_EQ(bulkdens, (std::vector<double>{2200.0, 1900.0}));
}

// With an isotherm the density is left to the sorption input. The 1900 in the heat block must be
// passed over without a message, and the values set before the pass must remain.
TEST_F(HeatBlockTest, BulkDensityIsNotReadWithSorption) {
    isothm = 1;
    job(heat_blocks("#bul\nbeginn 0 b\n1 2 1900.\nende\n#sp1\n"));
    bulkdens = {1500.0, 1600.0};
    pass(0);
    EXPECT_EQ(bulkdens, (std::vector<double>{1500.0, 1600.0}));
    EXPECT_FALSE(contains(output(), "DATA NOT EXISTING"));
}

// Cells without a line get -1.0E20, a temperature no cell can reach, so they do not freeze.
TEST_F(HeatBlockTest, FreezingTemperatureOfLayerOne) {
    job(heat_blocks("#fro\nbeginn 2 b\n1 1 1 2 1 2 -1.5\nende\n"));
    pass(0);
    for (int c = 0; c < 4; ++c) EXPECT_EQ(tfreeze[static_cast<std::size_t>(c)], -1.5);
    for (int c = 4; c < 8; ++c) EXPECT_EQ(tfreeze[static_cast<std::size_t>(c)], -1.0E20);
}

// The heat codes start as a copy of the flow codes 1 to 8. The first line sets two cells to the
// temperature code, and the 0 of the second line gives cell (2,1,1) its flow code 5 back and
// clears its marker. These lines follow the header without a beginn.
TEST_F(HeatBlockTest, TemperatureCellCodesStartAsTheFlowCodes) {
    job(heat_blocks("#tce\n1 1 1 1 1 2 1\n2 2 1 1 1 1 0\n"));
    for (std::size_t c = 0; c < 8; ++c) cellcodes[c] = static_cast<int>(c) + 1;
    tcemarker.assign(8, 3);
    pass(0);
    EXPECT_EQ(std::vector<int>(cellcodes.begin() + 8, cellcodes.begin() + 16),
              (std::vector<int>{-98765, -98765, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(tcemarker[4], 0);
    EXPECT_EQ(tcemarker[0], 3);
}

TEST_F(HeatBlockTest, HeatBlocksAreNotReadWithoutHeat) {
    configure(1, 2, 2, 1, false);
    component(1, "water", 'l');
    fields.NLIQ = 1;
    use_rho("#ccw\n#cmd\n#hco\nbeginn 2 b\n1 1 1 2 1 2 2.\nende\n#eof\n");
    pass(0);
    for (const double v : slice(diffus, 2)) EXPECT_EQ(v, 0.0);  // the cells after the last slice
    EXPECT_EQ(output(), "");
}

// Specific heats, heat conductivities, bulk densities and cell increments
// given in the block lines are positive numbers: any other value stops the
// run with the message naming name.rho, the row, the field and the value.
TEST_F(HeatBlockTest, PropertiesThatAreNotPositiveStop) {
    // first_pass chooses the pass that reads the block: cell increments belong to pass 1 and the
    // heat properties to pass 0.
    struct Case {
        std::string blocks;
        bool first_pass;
        std::string message;
    };
    const Case cases[] = {
        {heat_blocks("#shw\nbeginn 2 b\n1 2 1 2 1 2 0.\nende\n"), false,
         "record 11: spec.heat of water, = 0 is not > 0 !"},
        {heat_blocks("#shm\nbeginn 2 b\n1 2 1 2 1 2 -900.\nende\n"), false,
         "record 11: spec.heat of matrix, = -900 is not > 0 !"},
        {heat_blocks("#hco\nbeginn 2 b\n1 2 1 2 1 2 2.\n1 1 1 1 1 1 NaN\nende\n"), false,
         "record 12: Heat conductivity, W = NaN is not > 0 !"},
        {heat_blocks("#bul\nbeginn 0 b\n1 2 0.\nende\n"), false,
         "record 11: Bulk density, kg/m3 = 0 is not > 0 !"},
        {"#dx\nbeginn 0 b\n1 1 1 1 1 1 -100.\nende\n#eof\n", true,
         "record 3: dx - cell increment = -100 is not > 0 !"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // A stopped run leaves files open and arrays half read, so the fixture is rebuilt for each
        // case before job() sets it up again.
        TearDown();
        SetUp();
        job(c.blocks);
        const int status = run([&] { pass(c.first_pass ? 1 : 0); });
        EXPECT_EQ(status, common::EXIT_ERROR);
        EXPECT_TRUE(contains(output(), " ERROR in IPINS3/4: file job.rho, " + c.message + "\n"))
            << output();
    }
}

// One layer of 2 x 2 cells without heat; the cells start as 10 x 10. sc1 has one storage value per
// cell and sc2 has two, so sc2 shows which half is rescaled.
class IncrementTest : public ComponentTest {
  protected:
    void job(const std::string& text) {
        configure(1, 2, 2, 1, false);
        sc1.assign(4, 40.0);
        sc2.assign(8, 8.0);
        use_rho(text);
        set_answers(std::string(5, '\n'));
    }
};

// Storage goes with the cell area: 40 x (5 x 10) / (10 x 10) = 20. In sc2 the first half follows,
// 8 to 4, while the second half keeps its 8.0. The remark goes to console and listing and waits
// once.
TEST_F(IncrementTest, HalvedIncrementHalvesTheStorageAndIsRemarked) {
    job("#dx -x-increment\nbeginn 0 b\n1 1 1 1 1 1 5.0\nende\n#eof\n");
    pass(1);
    EXPECT_EQ(dxcell, (std::vector<double>{5.0, 10.0, 10.0, 10.0}));
    EXPECT_EQ(dycell, (std::vector<double>(4, 10.0)));
    EXPECT_EQ(sc1, (std::vector<double>{20.0, 40.0, 40.0, 40.0}));
    EXPECT_EQ(sc2, (std::vector<double>{4.0, 8.0, 8.0, 8.0, 8.0, 8.0, 8.0, 8.0}));
    EXPECT_EQ(state().STEUERCOM.NINCREMENT, 1);
    const std::string remark =
        "\n REMARK: Cell increments DX or DY are changed with input data of file name.rho !\n"
        "         For flow simulation: the VERTICAL flow use the harmonic mean of "
        "\"HORICONTAL conductivity * flow area\"\n"
        "                              for computing the flow area\n"
        "         Check and correct \"Vcont-values in name.bcf\" if vertical not equal "
        "horicontal conductivity !\n";
    EXPECT_TRUE(contains(output(), remark)) << output();
    EXPECT_TRUE(contains(listing(), remark));
    EXPECT_EQ(lines_consumed(), 1);
}

TEST_F(IncrementTest, UpperCaseHeaderAndASecondBlock) {
    // DY reads like dy; the second block does not copy the flow grid again.
    job("#DY\nbeginn 0 b\n1 1 1 1 1 2 4.0\nende\n"
        "#dy\nbeginn 0 b\n1 1 2 2 2 2 6.0\nende\n"
        "#Dx mixed case is no keyword\nbeginn 0 b\n1 1 1 2 1 2 1.0\nende\n");
    pass(1);
    // The second block changes one cell and leaves the 4.0 of the first block in place. The block
    // with the mixed-case header is skipped, so dx stays 10 and the counter stops at 2.
    EXPECT_EQ(dycell, (std::vector<double>{4.0, 4.0, 10.0, 6.0}));
    EXPECT_EQ(dxcell, (std::vector<double>(4, 10.0)));
    EXPECT_EQ(state().STEUERCOM.NINCREMENT, 2);
    const std::vector<double> expected{16.0, 16.0, 40.0, 24.0};  // 40 / (10 x 10) x 10 x dy
    for (std::size_t c = 0; c < 4; ++c) EXPECT_DOUBLE_EQ(sc1[c], expected[c]);
}

// In pass 0 the increment block is passed over, with no change, no count and no remark.
TEST_F(IncrementTest, IncrementsAreReadInTheFirstPassOnly) {
    job("#dx\nbeginn 0 b\n1 1 1 1 1 1 5.0\nende\n#ccw\n#cmd\n");
    pass(0);
    EXPECT_EQ(dxcell, (std::vector<double>(4, 10.0)));
    EXPECT_EQ(state().STEUERCOM.NINCREMENT, 0);
    EXPECT_FALSE(contains(output(), "REMARK"));
}

// Without a beginn line there is no component number, so it is still 0 when the data arrive and
// the line is refused. The block is not counted as read, but the remark still comes, which makes
// two pauses.
TEST_F(IncrementTest, DataLineWithoutBeginn) {
    job("#dx\n1 1 1 1 1 1 5.0\n#eof\n");
    pass(1);
    // The file name is padded to 80 characters in this message, 7 letters and 73 blanks.
    const std::string expected = " ERROR during READ in real*8 field job.rho" +
                                 std::string(73, ' ') +
                                 "\n Component=   0, row l=     2, Component number < 2 !";
    EXPECT_TRUE(contains(output(), expected)) << output();
    EXPECT_EQ(dxcell, (std::vector<double>(4, 10.0)));
    EXPECT_EQ(state().STEUERCOM.NINCREMENT, 0);
    EXPECT_TRUE(contains(output(), "REMARK: Cell increments"));  // the block was met
    EXPECT_EQ(lines_consumed(), 2);
}

}  // namespace
}  // namespace brisol_test
