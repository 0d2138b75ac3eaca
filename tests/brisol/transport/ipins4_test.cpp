// IPINS4 on small stress blocks of name.rho (2 x 2 x 1 grid; two components
// and the temperature unless a case changes them): header search, sub-block
// selection, component sections, options and the first-period report.
#include <functional>
#include <string>
#include <vector>

#include "brisol/transport/stress_blocks.h"
#include "tests/brisol/input/input_test_support.h"

namespace brisol_test {
namespace {

using namespace brisol;

// Fixture that can be rerun by hand: one test body drives all cases, so SetUp has to restore the
// arrays itself, and the check functions reach the results through a reference to this class.
class Ipins4 : public InputTest {
  public:
    using InputTest::contains;
    using InputTest::lines_consumed;
    using InputTest::listing;
    using InputTest::output;
    using InputTest::state;
    void SetUp() override {
        InputTest::SetUp();
        // One layer of 2 x 2 gives four cells, the slice length behind all array sizes and indices
        // below.
        set_grid(1, 2, 2);
        auto& sc = state().STEUERCOM;
        sc.N_ncomp = 2;
        sc.N_comptot = 3;
        sc.IHEAT = 1;
        for (int m = 1; m <= 3; ++m) state().KOMPLIST.LIQLIST[std::size_t(m - 1)] = m;
        state().PAKETCOM.RCHON = true;
        wells.clear();
        // Three quantities times four cells: component q of cell m (both from 1) sits at (q - 1) *
        // 4 + m - 1. The zeros let a check tell a value that was read from one that was not.
        crch.assign(12, 0.0);
        cevt.assign(12, 0.0);
        work.assign(8, 0.0);
        // Starts at 0 so that the default of 1, expected when no fra block is given, is visible as
        // a change.
        frac.assign(4, 0);
        iwork.assign(4, 0);
    }
    std::vector<double> wells, bnds, drai, rivr, crch, cevt, work;
    std::vector<int> frac, iwork;
    // SetUp does not reset these two, so a change made to them in one case would carry over to the
    // next.
    std::vector<double> cells = std::vector<double>(4, 1.0), conc = std::vector<double>(12);
    void call(int kper) {
        // The third argument stays 3 even in the cases that lower N_comptot.
        IPINS4(state(), kper, 3, wells, bnds, drai, rivr, crch, cevt, {}, "job.rho", work, frac,
               brisol::CellWidths{cells, cells}, conc, iwork);
    }
};

// One row of the table: setup changes the state after the fixture's SetUp and before the call,
// check looks at the arrays and messages after it.
struct Case {
    const char* what;
    std::string rho;
    int kper;
    std::function<void(State&)> setup;
    std::function<void(Ipins4&)> check;
};

// Ends before the number, so a check can either append the expected row or accept any row.
constexpr const char* READ_ERROR = " Read-error in IPINS4, row l =";
// Holds no stress header, so each case puts its own in front. The data line has three index pairs
// and then the value 7, here for the first cell.
constexpr const char* CRC2 = "#crc\nbeginn 2 b\n1 1 1 1 1 1 7\nende\n";

TEST_F(Ipins4, StressBlockCases) {
    auto none = [](State&) {};
    // Index 4 is the first cell of component 2, (2 - 1) * 4 + 0. The factor is the
    // single-precision 1.0E-6 widened to double; the double literal would differ by more than
    // EXPECT_DOUBLE_EQ allows.
    auto crc2_read = [](Ipins4& t) { EXPECT_DOUBLE_EQ(t.crch[4], 7 * double(1.0E-6f)); };
    auto crc2_not = [](Ipins4& t) { EXPECT_EQ(t.crch[4], 0.0); };
    const std::vector<Case> cases = {
        {"upper-case header", std::string("##STRESS,2\n") + CRC2, 2, none, crc2_read},
        {"capitalised header", std::string("##stress,1\n##Stress 2\n") + CRC2, 2, none,
         crc2_read},
        {"mixed-case header", std::string("##sTress,2\n") + CRC2, 2, none, crc2_not},
        {"#Crc selects nothing", "##stress,2\n#Crc\nbeginn 2 b\n1 1 1 1 1 1 7\nende\n", 2, none,
         crc2_not},
        {"two components with a comment between",
         std::string("##stress,2\n") + CRC2 + "c note\nbeginn 3 b\n1 1 2 2 2 2 9\nende\n#eof\n",
         2, none,
         [](Ipins4& t) {
             EXPECT_DOUBLE_EQ(t.crch[4], 7 * double(1.0E-6f));
             // Component 3, last cell: 2 * 4 + 3 = 11. Compared exactly because no scaling takes
             // place.
             EXPECT_EQ(t.crch[8 + 3], 9.0);  // the temperature with factor 1.0
             EXPECT_EQ(t.output(), "");
         }},
        {"a non-comment line uses up the repetition",
         std::string("##stress,2\n") + CRC2 + "xyz 2 b\nbeginn 3 b\n1 1 2 2 2 2 9\nende\n", 2,
         none,
         [](Ipins4& t) {
             EXPECT_DOUBLE_EQ(t.crch[4], 7 * double(1.0E-6f));
             // The xyz line was taken in place of the second section, so the temperature section
             // after it is not read.
             EXPECT_EQ(t.crch[8 + 3], 0.0);
         }},
        {"heat off skips component N-ncomp + 1",
         "##stress,2\n#crc\nbeginn 3 b\n1 1 1 1 1 1 9\nende\n#eof\n", 2,
         [](State& s) {
             s.STEUERCOM.IHEAT = 0;
             // With two components and no heat, section 3 is the temperature's; it must be passed
             // over without a value stored or a message.
             s.STEUERCOM.N_comptot = 2;
         },
         [](Ipins4& t) {
             for (double v : t.crch) EXPECT_EQ(v, 0.0);
             EXPECT_EQ(t.output(), "");
         }},
        {"component 0", "##stress,2\n#crc\nbeginn 0 b\n1 1 1 1 1 1 9\nende\n", 2, none,
         [](Ipins4& t) {
             // Row 3 is the beginn line, counted from the stress header as row 1.
             EXPECT_TRUE(Ipins4::contains(t.output(), std::string(READ_ERROR) + "           3\n"));
             EXPECT_TRUE(Ipins4::contains(t.listing(), " ERROR during Input from file \n name = job.rho\n"));
             // One of the three blank answers is used up, so the error stops for input once.
             EXPECT_EQ(t.lines_consumed(), 1);
         }},
        {"component x", "##stress,2\n#crc\nbeginn x b\n", 2, none,
         [](Ipins4& t) { EXPECT_TRUE(Ipins4::contains(t.output(), READ_ERROR)); }},
        {"period 1 without riv", "##stress,1\n#eof\n", 1,
         [](State& s) { s.PAKETCOM.RIVERON = true; s.PAKETCOM.RCHON = false; },
         [](Ipins4& t) {
             EXPECT_TRUE(Ipins4::contains(
                 t.output(), " Stress no. 1, File: job.rho"));
             EXPECT_TRUE(Ipins4::contains(
                 t.output(), "\n DATA NOT EXISTING in block riv-River concentrations, kg/kg"));
             EXPECT_TRUE(Ipins4::contains(t.output(), "\n SET default = 0.,  Go on !\n\n"));
             EXPECT_EQ(t.lines_consumed(), 1);
         }},
        {"period 1 without riv, lake cells", "##stress,1\n#eof\n", 1,
         [](State& s) {
             s.PAKETCOM.RIVERON = true;
             s.PAKETCOM.RCHON = false;
             // The only difference from the case before; with lake cells the missing river block
             // is not reported.
             s.STEUERCOM.NLAKE = 3;
         },
         [](Ipins4& t) { EXPECT_EQ(t.output(), ""); }},
        {"period 1 without fra", "##stress,1\n#crc\n#eof\n", 1, none,
         [](Ipins4& t) {
             EXPECT_EQ(t.frac, std::vector<int>(4, 1));
             EXPECT_EQ(t.output(), "");
         }},
        {"Pelko-lakes report see", "##stress,1\n#crc\n#eof\n", 1,
         [](State& s) { s.PAKETCOM.SOURCE7ON = true; },
         [](Ipins4& t) {
             EXPECT_TRUE(Ipins4::contains(t.output(), "block see-See concentrations, kg/kg"));
         }},
        {"option k with the capital preparation", "##stress,1,k\n#crc\n#eof\n", 1,
         [](State& s) { s.STEUERCOM.JOBCTL = 99; },
         [](Ipins4& t) {
             // Compared as a whole, so any further console message would fail the case.
             EXPECT_EQ(t.output(), "\n ATTENTION: Stress =    1, Permeability/Porosity change "
                                   "with input/pressure/temperature/freezing is working !\n\n");
             // The option letter comes first and blanks fill the field to five characters.
             EXPECT_EQ(t.state().STEUERZUS.PTFOPTIONS, "k    ");
         }},
        {"option n with the capital preparation", "##stress,1,N\n#crc\n#eof\n", 1,
         [](State& s) { s.STEUERCOM.JOBCTL = 99; },
         [](Ipins4& t) {
             // The header has a capital N, so the option is accepted in upper case too; this
             // message is looked for in the listing, not on the console.
             EXPECT_TRUE(Ipins4::contains(t.listing(), "\n ATTENTION: Stress =    1, Porosity "
                                                       "change with input is working !\n"));
             EXPECT_EQ(t.state().ZEITCOM.PORCOUNT, -1);
         }},
        {"option k without the preparation", "##stress,1,kp\n#crc\n#eof\n", 1, none,
         [](Ipins4& t) {
             EXPECT_TRUE(Ipins4::contains(
                 t.output(), " WARNING: Stress =    1, Permeability change with p/T/f/k/n  "
                             "not valid !\n          Because \"ANTP\" in input file "
                             "\"name.rho\" is not a capital !\n"));
             // Refused options are overwritten as a whole, so neither k nor p remains.
             EXPECT_EQ(t.state().STEUERZUS.PTFOPTIONS, "xxxxx");
             EXPECT_EQ(t.lines_consumed(), 1);
         }},
        {"##xyz,1 satisfies the period-1 search only", "##xyz,1\n#crc\n", 1, none,
         [](Ipins4& t) {
             EXPECT_FALSE(Ipins4::contains(t.output(), "not found"));
             // The header ends the search, yet the recharge block below it is not taken as data of
             // period 1 and is reported as absent.
             EXPECT_TRUE(Ipins4::contains(t.output(), "crc-Recharge"));
         }},
        {"period 1 missing", "##stress,2\n", 1, none,
         [](Ipins4& t) {
             EXPECT_TRUE(Ipins4::contains(t.output(), "\n WARNING: stress period 1 not found in "
                                                      "file \n name = job.rho\n\n"));
         }},
        {"flow-only run with one well", "##stress,1\n#eof\n", 1,
         [](State& s) {
             s.STEUERCOM.N_ncomp = 1;
             s.STEUERCOM.N_comptot = 1;
             s.STEUERCOM.IHEAT = 0;
             s.PAKETCOM.RCHON = false;
             s.PAKETCOM.WELLON = true;
             s.STEUERCOM.NWELLS = 1;
             s.SCHALTER.TRANS = 'n';
         },
         [](Ipins4& t) {
             const std::string out = t.output();
             const auto report = out.find("wel-Well concentrations, kg/kg");
             const auto warning = out.find(
                 "***** WARNING: In file name.rho limiting source/sink data not existing for "
                 "all cells !\n     Wells    - flow:    1,  additional parameter:    0\n");
             EXPECT_NE(report, std::string::npos);
             EXPECT_NE(warning, std::string::npos);
             // The order matters: the report of missing concentrations comes before the warning
             // about the limiting data.
             EXPECT_LT(report, warning);
             EXPECT_EQ(t.lines_consumed(), 1);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The framework calls SetUp once for the whole test, so each case tears down and sets up
        // again to start from a fresh state.
        TearDown();
        SetUp();
        use_rho(c.rho);
        set_answers("\n\n\n");
        c.setup(state());
        // Sized after setup, which fixes the counts: with N_comptot = 1 the single well gets 1 +
        // 23 = 24 fields. The other cases pass the array empty.
        if (state().STEUERCOM.NWELLS > 0) wells.assign(std::size_t(state().STEUERCOM.N_comptot + 23), 1.0);
        call(c.kper);
        c.check(*this);
    }
}

}  // namespace
}  // namespace brisol_test
