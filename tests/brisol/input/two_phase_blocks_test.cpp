// The two-phase blocks of name.rho: every block in its forms on a 2-layer,
// 3-column grid, the defaults of missing blocks with their messages and one
// pause, the gas-only model, header spellings and the evaporation words.
#include <string>
#include <vector>

#include "brisol/input/two_phase_blocks.h"
#include "brisol/model/property_records.h"
#include "input_test_support.h"

namespace brisol_test {
namespace {

using namespace brisol;

// Runs IPINS2PHASE on small name.rho texts and compares the filled arrays, the console text and
// the number of typed lines it consumed. SetUp gives six cells (2 layers, 1 row, 3 columns) and
// known start values, a test then queues answers and supplies the rho text, and read() passes the
// member arrays in to be changed in place. The answers and the text must therefore be set before
// read(), and the arrays are only worth checking after it.
class TwoPhaseBlocks : public InputTest {
  protected:
    void SetUp() override {
        InputTest::SetUp();
        set_grid(2, 1, 3);
        state().STEUERCOM.NPhase = 2;
        // The first six entries are the liquid codes, layer by layer, and the last six are the gas
        // codes. The 9s are a marker that no expected result contains, so a gas code that was not
        // written stands out.
        ibound_ = {1, 1, -1, 1, 0, 1, 9, 9, 9, 9, 9, 9};
        pgas_.assign(6, 0.0);
        swat_.assign(6, 0.0);
        rpdom_.assign(6, 0);
        zcentre_ = {5, 5, 5, 1, 1, 1};
        thick_.assign(6, 2.0);
    }
    // Rebuilds the fixture inside one test, so that a table case does not inherit arrays or state
    // from the case before it.
    void fresh() {
        TearDown();
        SetUp();
    }
    int read() {
        return run([&] {
            // The 999.99 comes back with its sign changed: cells that a pressure block leaves out
            // are expected as -999.99.
            IPINS2PHASE(state(), "job.rho", pgas_, swat_, ibound_, 999.99, rpdom_, zcentre_, thick_);
        });
    }
    std::vector<int> gas_codes() const { return {ibound_.begin() + 6, ibound_.end()}; }
    std::vector<int> ibound_, rpdom_;
    std::vector<double> pgas_, swat_, zcentre_, thick_;
};

const std::string ISW_MISSING =
    " DATA NOT EXISTING in block isw-IBOUND-Ga  SET Index Gas/Oil = Index Liquid !\n";
const std::string PG_MISSING =
    " DATA NOT EXISTING in block pgas-Pressure  SET Gas-Pressure = Liquid Pressure !\n";
const std::string SW_MISSING =
    " DATA NOT EXISTING in block sw-Saturation  Saturation and/or Relperm not existing ! \n";
const std::string RP_MISSING =
    " DATA NOT EXISTING in block rp- Rel.Perm.  Saturation and/or Relperm not existing ! \n";
const std::string DOM_MISSING =
    " DATA NOT EXISTING in block dom - domains  USE RelPerm/Cap. domain = 1 !\n";

// The file name is padded to 80 characters: the 7 of job.rho plus 73 blanks.
std::string file_line() { return " File: job.rho" + std::string(80 - 7, ' ') + "\n"; }

TEST_F(TwoPhaseBlocks, EveryBlockInItsForm) {
    write_file("rp.inp", "dataset 1 brooks\n0.1 0.05 2.0 0.05 0.5\n");
    use_fixture("two_phase_job.rho");
    ASSERT_EQ(read(), -1);
    EXPECT_EQ(gas_codes(), (std::vector<int>{1, 1, 0, 0, 0, 0}));
    EXPECT_EQ(pgas_, (std::vector<double>{250000.0, -999.99, -999.99, -999.99, -999.99, 100000.0}));
    EXPECT_EQ(swat_, (std::vector<double>{1.0, 0.0, 0.5, 0.7, 0.7, 0.0}));
    EXPECT_EQ(rpdom_, (std::vector<int>{1, 1, 1, 1, 1, 1}));  // the dom block after #eof is not read
    EXPECT_EQ(state().STEUERZUS.EVAPSWITCH, 2);
    EXPECT_EQ(state().properties->SATTAB.NDATASET, 1);
    EXPECT_EQ(state().properties->SATTAB.TABTYPE[0], 1);
    EXPECT_FALSE(contains(output(), "DATA NOT EXISTING"));
    EXPECT_FALSE(contains(output(), "ERROR"));
    EXPECT_EQ(lines_consumed(), 0);
}

TEST_F(TwoPhaseBlocks, NoTwoPhaseBlocksGiveFiveDefaultsAndOnePause) {
    set_answers("\n\n\n");
    use_rho("#ite\n1 2 3\n#eof\n");
    ASSERT_EQ(read(), -1);
    const std::string f = file_line();
    // Each default prints the file line again before its own message, and the order isw, pgas, sw,
    // rp, dom is part of the expectation.
    EXPECT_EQ(output(), f + ISW_MISSING + f + PG_MISSING + f + SW_MISSING + f + RP_MISSING + f +
                            DOM_MISSING);
    EXPECT_TRUE(contains(listing(), ISW_MISSING + f + PG_MISSING));
    // Three answers are queued but one is used, so the five defaults share a single pause.
    EXPECT_EQ(lines_consumed(), 1);
    // Without an isw block the gas codes equal the six liquid codes, including the -1 and the 0.
    EXPECT_EQ(gas_codes(), (std::vector<int>{1, 1, -1, 1, 0, 1}));
    EXPECT_EQ(pgas_, std::vector<double>(6, -1.0));
    EXPECT_EQ(rpdom_, std::vector<int>(6, 0));
}

TEST_F(TwoPhaseBlocks, GasOnlyModelCopiesTheLiquidCodes) {
    set_answers("\n\n");
    state().STEUERCOM.NPhase = 1;
    // The isw block would set code 5 in layers 1 to 2, row 1, columns 1 to 3. With NPhase 1 it has
    // no effect and the missing-block message still appears. The pressure line covers only layer
    // 1, row 1, column 2, which is index 1, and 3.0 becomes 300000.
    use_rho("#isw\nbeginn 0 b\n1 2 1 1 1 3 5\nende\n#PG\nbeginn 0 b\n1 1 1 1 2 2 3.0\nende\n");
    ASSERT_EQ(read(), -1);
    EXPECT_EQ(gas_codes(), (std::vector<int>{1, 1, -1, 1, 0, 1}));
    EXPECT_EQ(pgas_, (std::vector<double>{-999.99, 300000.0, -999.99, -999.99, -999.99, -999.99}));
    EXPECT_EQ(output(), file_line() + ISW_MISSING);
    EXPECT_EQ(lines_consumed(), 1);
}

TEST_F(TwoPhaseBlocks, EvaporationWordsOfTheSaturationLine) {
    struct Case { const char* words; int evap; };
    for (const Case& c : {Case{"", 0}, Case{"evaporation", 1}, Case{"VAPORISATION", -1},
                          Case{"Evaporation vaporisation", 2}, Case{"evaporisation", 2}}) {
        SCOPED_TRACE(c.words);
        // Needed before each case, because EVAPSWITCH and the saturations would otherwise keep the
        // previous result.
        fresh();
        use_rho(std::string("#isw\n#sw\nbeginn 0 b ") + c.words +
                "\n1 1 1 1 1 1 0.5\nende\n#pg\n#rp\n#dom\n");
        ASSERT_EQ(read(), -1);
        EXPECT_EQ(state().STEUERZUS.EVAPSWITCH, c.evap);
        // The additional words on the beginn line must not disturb the reading of the block's
        // data.
        EXPECT_EQ(swat_[0], 0.5);
    }
}

TEST_F(TwoPhaseBlocks, ProfileFormsOfPressureAndSaturation) {
    // Reference level 10 m: cell centres at 5 m (layer 1) and 1 m (layer 2).
    use_rho("#isw\n#pg\nbeginn 0 f\n1 2 1 1 1 3 10 1.0 0.1 0.0\nende\n"
            "#sw\nbeginn 0 F\n1 2 1 1 1 3 10 0.2 0.1 0.0\nende\n#rp\n#dom\n");
    ASSERT_EQ(read(), -1);
    for (std::size_t c = 0; c < 3; ++c) {
        // The four numbers after the cell range start with reference level 10, value 1.0 and
        // gradient 0.1. Layer 1 lies 10 - 5 = 5 m below the level, giving 1.5 and, times 1.0e5,
        // 150000; layer 2 lies 9 m below, giving 190000.
        EXPECT_DOUBLE_EQ(pgas_[c], (0.1 * 5.0 + 1.0) * 1.0e5);
        EXPECT_DOUBLE_EQ(pgas_[c + 3], (0.1 * 9.0 + 1.0) * 1.0e5);
        // The same rule without the pressure factor: 0.2 + 0.1 * 5 = 0.7.
        EXPECT_DOUBLE_EQ(swat_[c], 0.7);
        EXPECT_EQ(swat_[c + 3], 1.0);  // 1.1 limited to 1
    }
}

TEST_F(TwoPhaseBlocks, BadBeginLinesAreReportedAndTheScanGoesOn) {
    set_answers("\n\n\n\n");
    // isw in the profile form, a dom block whose beginn word is missing, and a
    // sw block with an unknown form (reported without a pause).
    use_rho("#isw\nbeginn 0 f\n#dom\n\n#sw\nbeginn 0 x\n#pg\nbeginn 0 b\nende\n#rp\n");
    ASSERT_EQ(read(), -1);
    // The field name is filled up to 80 characters, here 10 plus 70 blanks. The row l counts the
    // lines of the rho text from 1, so the faulty beginn line behind #isw is row 2.
    const std::string isw = std::string(" ERROR during READ in real*8 field Ibound-Gas") +
                            std::string(70, ' ') + "\n Component=   0, row l=     2, Missing/false format= f, block (b) or matrix (m) ?\n";
    const std::string dom = std::string(" ERROR during READ in real*8 field Domain no.RelPerm/Ca") +
                            std::string(60, ' ') + "\n Component=   0, row l=     4 Component number < 2 !\n";
    const std::string sw = std::string(" ERROR during READ in real*8 field Water Saturation") +
                           std::string(64, ' ') + "\n Component=   0, row l=     6, Missing/false format= x, block (b) or matrix (m) ?\n";
    EXPECT_EQ(output(), isw + dom + sw);
    // Only the isw and dom errors wait for a typed line.
    EXPECT_EQ(lines_consumed(), 2);
    // The pg block follows all three errors and is still read; having no data lines, it leaves the
    // fill value in all six cells.
    EXPECT_EQ(pgas_, std::vector<double>(6, -999.99));
}

}  // namespace
}  // namespace brisol_test
