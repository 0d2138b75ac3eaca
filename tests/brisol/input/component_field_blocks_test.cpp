// Tests of the per-component field blocks of the main pass: forms, counting
// of data lines, conversions to model units and the dim copy rule.
#include <gtest/gtest.h>

#include "component_test_support.h"

namespace brisol_test {
namespace {

// Exact comparisons such as 100.0 * CONCFACT need this widened value, because a plain double
// 1.0E-6 differs from it at about the ninth digit.
constexpr double CONCFACT = 9.999999974752427E-7;  // 1.0E-6 as a single-precision constant

// Each test writes the blocks through job(), calls pass(0) and compares the filled arrays cell by
// cell. A slice holds four cells row by row: indices 0 and 1 are row 1, 2 and 3 are row 2. Data
// lines give layer, row and column ranges and then the value, so "1 1 1 1 1 2 100." sets indices 0
// and 1.
class FieldBlockTest : public ComponentTest {
  protected:
    // Two rows, two columns, `ncomp` liquid components, no heat; the nam block
    // is not given, so the lists are those of the job control pass.
    void job(int ncomp, const std::string& blocks) {
        // This resets IDUAL and refills the arrays, so a test must set IDUAL, zcentre or start
        // values after job(). isothm and ireact are not touched and may be set before it.
        configure(1, 2, 2, ncomp, false);
        for (int k = 1; k <= ncomp; ++k) component(k, "c" + std::to_string(k), 'l');
        // Without a nam block nothing counts the liquid components, so the count is set here to
        // agree with the lists.
        fields.NLIQ = ncomp;
        use_rho(blocks + "#eof\n");
        set_answers(std::string(10, '\n'));
    }
};

TEST_F(FieldBlockTest, ConcentrationsInBlockAndMatrixForm) {
    // One value after the title line is enough for the matrix form to fill all four cells.
    write_file("conc2.dat", "Standard\n50.\n");
    job(2,
        "#ccw\n"
        "beginn 1 b\n1 1 1 1 1 2 100.\nende\n"
        "beginn 2 m\nconc2.dat\nende\n"
        "beginn 1 b\n1 1 1 2 1 2 7.\nende\n"
        "#cmd\n");
    pass(0);
    // Row 2 stays 0.0, which shows that the 7. of the third field was not read.
    EXPECT_EQ(slice(conc, 1), (std::vector<double>{100.0 * CONCFACT, 100.0 * CONCFACT, 0.0, 0.0}));
    EXPECT_EQ(slice(conc, 2), (std::vector<double>(4, 50.0 * CONCFACT)));
    // The block ended after two fields: the third beginn line was passed over.
    EXPECT_EQ(
        count_of(output(), " WARNING: Water component 1 is overwritten from file \"name.rho\" !"),
        1);
    EXPECT_TRUE(contains(listing(), "Water component 1 is overwritten"));
    EXPECT_FALSE(contains(output(), "DATA NOT EXISTING"));
}

TEST_F(FieldBlockTest, LinesOfAnIgnoredComponentCountAsDataLines) {
    // Component 3 of a two-component job: its line and the next one are the
    // two data lines of the block, so nothing is read.
    job(2, "#ccw\nbeginn 3 b\n1 1 1 2 1 2 100.\nbeginn 1 b\n1 1 1 2 1 2 5.\nende\n#cmd\n");
    pass(0);
    EXPECT_EQ(slice(conc, 1), (std::vector<double>(4, 0.0)));
    // This is component 2. Component 3 has no slice in conc, which is sized for two components.
    EXPECT_EQ(slice(conc, 3 - 1), (std::vector<double>(4, 0.0)));
}

TEST_F(FieldBlockTest, ConcentrationProfileForm) {
    // c0 0.2, a 0.01 (as mg/kg times 1.0E-6), z0 = 100: depth 50 gives 0.7,
    // a cell above z0 keeps c0, a deep cell is limited to 1.
    job(1, "#ccw\nbeginn 1 f\n1 1 1 2 1 2 100. 200000. 10000. 0.\nende\n#cmd\n");
    // With c = c0 + a * (z0 - z), the third cell would get 0.2 + 0.01 * 200 = 2.2 and is cut to 1.
    // The fourth lies exactly at z0 and keeps c0.
    zcentre = {50.0, 150.0, -100.0, 100.0};
    pass(0);
    const auto c = slice(conc, 1);
    EXPECT_NEAR(c[0], 0.7, 1e-7);
    EXPECT_NEAR(c[1], 0.2, 1e-7);
    EXPECT_EQ(c[2], 1.0);
    EXPECT_NEAR(c[3], 0.2, 1e-7);
}

TEST_F(FieldBlockTest, RatesPerSecondBecomeRatesPerModelTimeUnit) {
    isothm = 1;
    ireact = 1;
    job(2,
        "#cmd\nbeginn 2 b\n1 1 1 2 1 2 1.e-9\nende\n"
        "#sp1\nbeginn 1 b\n1 1 1 2 1 2 0.5\nende\n"
        "#rc1\nbeginn 1 b\n1 1 1 2 1 2 2.e-6\nende\n"
        "#rc2\nbeginn 1 b\n1 1 1 2 1 2 3.e-6\nende\n"
        "#ccw\n");
    pass(0);
    // 1.0E-9 per second times 86400 seconds per day gives 8.64E-5.
    for (const double v : slice(diffus, 2)) EXPECT_DOUBLE_EQ(v, 8.64e-5);
    for (const double v : slice(diffus, 1)) EXPECT_EQ(v, 0.0);
    for (const double v : slice(sorp1, 1)) EXPECT_EQ(v, 0.5);
    for (const double v : slice(rate1, 1)) EXPECT_DOUBLE_EQ(v, 2.0e-6 * 86400.0);
    // Unlike rc1, the rc2 value is expected as written, without the time factor.
    for (const double v : slice(rate2, 1)) EXPECT_EQ(v, 3.0e-6);
    // Linear sorption needs no sp2 block.
    EXPECT_FALSE(contains(output(), "DATA NOT EXISTING"));
}

TEST_F(FieldBlockTest, MatrixFormOfAPerComponentField) {
    // The title line is skipped and values are read on across line ends: row 1 stands on one line,
    // row 2 is split over two.
    write_file("diff.mat", "layer 1\n1.e-9 2.e-9\n3.e-9\n4.e-9\n");
    job(1, "#cmd\nbeginn 1 m\ndiff.mat\nende\n#ccw\n");
    pass(0);
    const auto d = slice(diffus, 1);
    EXPECT_DOUBLE_EQ(d[0], 1.0e-9 * 86400.0);
    EXPECT_DOUBLE_EQ(d[1], 2.0e-9 * 86400.0);
    EXPECT_DOUBLE_EQ(d[2], 3.0e-9 * 86400.0);
    EXPECT_DOUBLE_EQ(d[3], 4.0e-9 * 86400.0);
}

TEST_F(FieldBlockTest, FalseFormLetterKeepsTheSliceUnscaled) {
    job(2, "#cmd\nbeginn 2 x\n1 1 1 2 1 2 1.e-9\nende\n#ccw\n");
    // The marker value 3.0 fills the slice of component 2. Had the slice been scaled after the
    // failed read, it would hold 3.0 * 86400.
    std::fill(diffus.begin() + 4, diffus.begin() + 8, 3.0);
    pass(0);
    const std::string expected =
        " ERROR during READ IPINS3, in real*8 field job.rho" + std::string(73, ' ') +
        "\n Component=   2, row l=     2, Missing/false format= x, block (b) or matrix (m) ?";
    EXPECT_TRUE(contains(output(), expected)) << output();
    EXPECT_TRUE(contains(listing(), expected));
    EXPECT_EQ(slice(diffus, 2), (std::vector<double>(4, 3.0)));
    EXPECT_EQ(lines_consumed(), 1);
}

TEST_F(FieldBlockTest, CmdBlockEndsAtAnIndentedHeader) {
    job(2, "#cmd\n  #ccw-indented\nbeginn 1 b\n1 1 1 2 1 2 1.\nende\n");
    pass(0);
    // If the block ran on past the indented header, these cells would hold 1. * 86400.
    EXPECT_EQ(slice(diffus, 1), (std::vector<double>(4, 0.0)));
}

// Each case needs three entries in first_cells, in model units, since the test indexes them for
// components 1 to 3 without a bounds check.
struct DimCase {
    const char* what;
    const char* block;
    std::vector<double> first_cells;  // cell 1 of components 1 to 3 afterwards
};

class DimCopyRule : public FieldBlockTest, public ::testing::WithParamInterface<DimCase> {};

// The source of the copy is the first component whose first cell is not zero, and only components
// without a beginn line receive it. In own_data_is_kept, component 1 has data in row 2 only, so
// component 3 copies component 2 while component 1 keeps its 0.0.
TEST_P(DimCopyRule, ComponentsWithoutTheirOwnLineCopyTheFirstGivenOne) {
    const auto& c = GetParam();
    job(3, std::string("#ccw\n#cmd\n#dim\n") + c.block);
    state().STEUERCOM.IDUAL = 1;
    pass(0);
    for (int k = 1; k <= 3; ++k)
        EXPECT_DOUBLE_EQ(slice(dimtrans, k)[0], c.first_cells[static_cast<std::size_t>(k - 1)])
            << "component " << k;
}

// Equals the SECPERUNIT set by configure(), by which the dim values are multiplied.
constexpr double DAY = 86400.0;

// The what text becomes part of the test name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    Ipins3, DimCopyRule,
    ::testing::Values(
        DimCase{"first_component_only",
                "beginn 1 b\n1 1 1 2 1 2 1.e-8\nende\n",
                {1.e-8 * DAY, 1.e-8 * DAY, 1.e-8 * DAY}},
        DimCase{"first_cell_zero_gives_no_copy",
                "beginn 1 b\n1 1 2 2 1 2 1.e-8\nende\n",
                {0.0, 0.0, 0.0}},
        DimCase{"third_component_only",
                "beginn 3 b\n1 1 1 2 1 2 2.e-8\nende\n",
                {2.e-8 * DAY, 2.e-8 * DAY, 2.e-8 * DAY}},
        DimCase{"own_data_is_kept",
                "beginn 1 b\n1 1 2 2 1 2 1.e-8\nende\nbeginn 2 b\n1 1 1 2 1 2 3.e-8\nende\n",
                {0.0, 3.e-8 * DAY, 3.e-8 * DAY}}),
    [](const auto& info) { return std::string(info.param.what); });

// Complements the cases above, which look at cell 1 only: index 2 is the first cell of row 2,
// where component 1 has its own value.
TEST_F(FieldBlockTest, DimCopyRuleKeepsOwnRowsOfAComponentWithAZeroFirstCell) {
    job(2,
        "#ccw\n#cmd\n#dim\nbeginn 1 b\n1 1 2 2 1 2 1.e-8\nende\n"
        "beginn 2 b\n1 1 1 2 1 2 3.e-8\nende\n");
    state().STEUERCOM.IDUAL = 1;
    pass(0);
    EXPECT_DOUBLE_EQ(slice(dimtrans, 1)[2], 1.e-8 * DAY);  // not overwritten by component 2
}

TEST_F(FieldBlockTest, PimBlock) {
    job(1, "#ccw\n#cmd\n#pim\nc comment\nbeginn 0 b\n1 1 1 2 1 1 0.1\nende\n#dim\n#cic\n");
    state().STEUERCOM.IDUAL = 1;
    pass(0);
    // The line covers both rows but only column 1, hence indices 0 and 2. The value is stored
    // without conversion.
    EXPECT_EQ(porimm, (std::vector<double>{0.1, 0.0, 0.1, 0.0}));
}

TEST_F(FieldBlockTest, PimBlockWithATextLineEndsAndCountsAsMet) {
    job(1, "#ccw\n#cmd\n#pim\nsome text\nbeginn 0 b\n1 1 1 2 1 2 0.1\nende\n#dim\n#cic\n");
    // A start value other than 0.0 shows that the field is left alone, not cleared, when the text
    // line ends the block.
    porimm.assign(4, 0.3);
    state().STEUERCOM.IDUAL = 1;
    pass(0);
    EXPECT_EQ(porimm, (std::vector<double>(4, 0.3)));
    EXPECT_FALSE(contains(output(), "DATA NOT EXISTING"));
}

TEST_F(FieldBlockTest, MissingImmobileConcentrationsCopyTheMobileOnes) {
    job(2, "#ccw\nbeginn 1 b\n1 1 1 2 1 2 100.\nende\n#cmd\n#pim\n#dim\n");
    state().STEUERCOM.IDUAL = 1;
    component(2, "calcite", 's');
    // component() only adds a list entry, so the liquid entry that job() made for component 2 has
    // to be removed by hand.
    state().KOMPLIST.LIQLIST[1] = 0;
    // A solid component is what makes the cic block expected; the next test leaves the count at 0
    // and gets no message.
    fields.NSOLID = 1;
    pass(0);
    EXPECT_TRUE(
        contains(output(), " DATA NOT EXISTING in block cic-Component  SET default values !"));
    // The copy is taken after the conversion of conc, so cimm is not multiplied by CONCFACT a
    // second time.
    EXPECT_EQ(cimm, conc);
    EXPECT_EQ(cimm[0], 100.0 * CONCFACT);
}

TEST_F(FieldBlockTest, NoSolidComponentNeedsNoImmobileConcentrations) {
    job(1, "#ccw\n#cmd\n#pim\n#dim\n");
    state().STEUERCOM.IDUAL = 1;
    pass(0);
    EXPECT_FALSE(contains(output(), "DATA NOT EXISTING"));
}

}  // namespace
}  // namespace brisol_test
