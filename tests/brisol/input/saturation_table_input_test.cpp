// The relative-permeability file reader: correlations against their formulas
// worked out here, table ordering and added rows, the surfactant values, the
// kind words, and every refused dataset or value with its message and stop.
#include <cmath>
#include <string>
#include <vector>

#include "brisol/input/field_readers.h"
#include "brisol/model/property_records.h"
#include "input_test_support.h"

namespace brisol_test {
namespace {

using namespace brisol;

// Runs FELDTAB on small files and compares the SATTAB record, the messages and the pauses with
// expected values. read() writes the text to rp.inp, opens it and lets FELDTAB fill the table of
// the current state; the tests then look at it through tab(). Datasets lie one behind the other in
// the table, each from TABFIRST to TABLAST, with an added row below and above its data rows. Tests
// that read several files call fresh() before the next read().
class Feldtab : public InputTest {
  protected:
    static constexpr int INP = 9500;
    // Take this reference after fresh(), which renews the state, and do not keep it across that
    // call.
    SATTAB& tab() { return state().properties->SATTAB; }

    // Writes rp.inp, opens it on 9500 and reads it; returns the exit status
    // of a stop (-1 when the reading returned).
    int read(const std::string& text) {
        // The file has to be written before the unit is opened, since old_file asks for an
        // existing one.
        write_file("rp.inp", text);
        EXPECT_EQ(state().units.open(INP, "rp.inp", common::OpenStatus::old_file), 0);
        return run([&] { FELDTAB(state(), tab(), "Pcap/RelPerm W-G", INP, linecount_); });
    }
    /// A fresh job directory and state for the next case of a table.
    void fresh() {
        // GoogleTest calls this pair once per test, so a loop over cases has to do it by hand,
        // closing the old job before it sets up the new one.
        TearDown();
        SetUp();
    }
    // Starts at a value no file can give, so a correct count shows that FELDTAB sets the counter
    // and does not add to it.
    int linecount_ = -5;
};

// Reads a number as the stored table holds it (the 6-digit text of a row).
double six_digits(double x) {
    // One digit before the point and five after it make six: 0.4609772 becomes "4.60977E-01".
    // Expected values need the same rounding, or the exact comparisons fail in the seventh digit.
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.5E", x);
    return std::stod(buf);
}

TEST_F(Feldtab, BrooksCoreyWorkedExample) {
    ASSERT_EQ(read("c Brooks-Corey, lambda 2\ndataset 1 brooks-corey\n0.1 0.05 2.0 0.05 0.5\n"), -1);
    const SATTAB& t = tab();
    EXPECT_EQ(t.NDATASET, 1);
    EXPECT_EQ(t.TABTYPE[0], 1);
    EXPECT_EQ(t.TABFIRST[0], 1);
    // 21 data rows and the two added ones make 23.
    EXPECT_EQ(t.TABLAST[0], 23);
    // Data rows 1, 11 and 21 are table rows 2, 12 and 22, stored from their texts.
    struct Row { int at; double sw, krg, krl, pc; };
    // Row 12 is the middle, Se = (0.525 - 0.1) / 0.85 = 0.5: the liquid value is 0.5^4 = 0.0625,
    // the gas value 0.5^2 * (1 - 0.0625) = 0.234375 and the pressure 0.05 / 0.5^(1/2) = 0.0707107.
    for (const Row& r : {Row{2, 1.00000E-01, 1.00000E+00, 0.0, 4.60977E-01},
                         Row{12, 5.25000E-01, 2.34375E-01, 6.25000E-02, 7.07107E-02},
                         Row{22, 9.50000E-01, 0.0, 1.00000E+00, 5.00000E-02}}) {
        SCOPED_TRACE(r.at);
        const std::size_t j = static_cast<std::size_t>(r.at - 1);
        EXPECT_EQ(t.TABSW[j], r.sw);
        EXPECT_EQ(t.TABKRG[j], r.krg);
        EXPECT_EQ(t.TABKRL[j], r.krl);
        EXPECT_EQ(t.TABPC[j], r.pc);
    }
    // Pc of data row 1: 0.05 / (0.01 / 0.85)^(1/2).
    EXPECT_EQ(t.TABPC[1], six_digits(0.05 / std::sqrt(0.01 / 0.85)));
    // The added lower row lies 0.01 below the first data row, with its permeabilities and 1.1
    // times its pressure. The added upper row lies 0.01 above the last one, with the pressure
    // divided by 1.1.
    EXPECT_DOUBLE_EQ(t.TABSW[0], 0.09);
    EXPECT_EQ(t.TABKRL[0], 0.0);
    EXPECT_EQ(t.TABKRG[0], 1.0);
    // The factor is the single-precision 1.1, which as a double is slightly more than 1.1, so the
    // plain constant would not compare equal.
    EXPECT_EQ(t.TABPC[0], 0.460977 * double(1.1f));
    EXPECT_DOUBLE_EQ(t.TABSW[22], 0.96);
    EXPECT_EQ(t.TABKRG[22], 0.0);
    EXPECT_EQ(t.TABPC[22], 0.05 / double(1.1f));
    EXPECT_EQ(t.SWRES[0], 0.1);
    EXPECT_EQ(t.SWGAS[0], 0.95);
    EXPECT_EQ(t.SWGAS0[0], 0.95);
    EXPECT_EQ(t.SWKRG0, 0.95);  // the last data row, exactly at 1 - Sgr
    EXPECT_EQ(t.PCSCALE[0], 1.0);
    // Compared whole, so the warnings about the table must be absent from the console too.
    EXPECT_EQ(output(), " Dataset =  1, Relperm/Pcap after Brooks/Corey - correlation !\n");
    EXPECT_FALSE(contains(listing(), "WARNING in RelPerm-tabs"));
    EXPECT_EQ(linecount_, 3);
    EXPECT_EQ(state().STEUERCOM.LROW, 2);
}

TEST_F(Feldtab, VanGenuchtenMualemRowsFollowTheirFormulas) {
    // Swr 0.1, Sgr 0.05, n 2, alpha 1/bar, L = Lg = 0.5 (sixth value 0).
    ASSERT_EQ(read("dataset 1 van Genuchten-Mualem\n0.1, 0.05, 2.0, 1.0, 0.5, 0\n"), -1);
    const SATTAB& t = tab();
    EXPECT_EQ(t.TABTYPE[0], 2);
    EXPECT_EQ(t.TABLAST[0], 23);
    // c is the movable range 1 - 0.05 - 0.1, and m is 1 - 1/n.
    const double swr = 0.1, c = 0.85, n = 2.0, m = 0.5, l = 0.5;
    for (int i = 1; i <= 21; ++i) {
        SCOPED_TRACE(i);
        // Data row i is table row i + 1, because the added lower row comes first. As a zero-based
        // index that is i itself.
        const std::size_t j = static_cast<std::size_t>(i);
        const double s = swr + c * (i - 1) / 20.0;
        const double se = (i - 1) / 20.0;
        double krl = 0.0, krg = 1.0, pc = 0.0;
        if (se > 0.0) {
            krl = std::pow(se, l) * std::pow(1.0 - std::pow(1.0 - std::pow(se, 1.0 / m), m), 2.0);
            krg = std::pow(1.0 - se, l) * std::pow(1.0 - std::pow(se, 1.0 / m), 2.0 * m);
            pc = std::sqrt(std::pow(se, -1.0 / m) - 1.0);
        } else {
            // At Se = 0 the pressure formula would divide by zero, so the first row takes a small
            // saturation instead. With c = 0.85 that is 0.01 / 0.85 = 0.01176, the larger of the
            // two values.
            const double tt = std::max(0.01, 0.01 / c);
            pc = std::pow(std::pow(tt, -1.0 / m) - 1.0, 1.0 / n);
        }
        EXPECT_EQ(t.TABSW[j], i == 21 ? 0.95 : six_digits(s));
        EXPECT_EQ(t.TABKRL[j], six_digits(krl));
        EXPECT_EQ(t.TABKRG[j], six_digits(krg));
        EXPECT_EQ(t.TABPC[j], six_digits(pc));
    }
    // Checks the middle row against plain numbers, independent of the loop: Se = 0.5 gives a gas
    // value of 0.5^0.5 * 0.75 = 0.53033 and a pressure of (4 - 1)^0.5 = 1.73205.
    EXPECT_EQ(t.TABSW[11], 0.525);
    EXPECT_EQ(t.TABKRG[11], 5.30330E-01);
    EXPECT_EQ(t.TABKRL[11], 1.26920E-02);
    EXPECT_EQ(t.TABPC[11], 1.73205);
    EXPECT_TRUE(contains(output(), "Dataset =  1, Relperm/Pcap after vanGenuchten/Mualem - correlation !"));
}

// Every generated table ends exactly at 1 - Sgr with the gas permeability 0
// and the liquid one 1 (Se = 1 in both correlations), so the program's own
// tables give no RelPerm-tabs warning; its rows lie at Swr + k c / 20.
TEST_F(Feldtab, GeneratedTablesEndExactlyAtTheResidualGas) {
    struct Case {
        const char* line;
        double swr, sgr;
    };
    for (const Case& c : {Case{"dataset 1 brooks-corey\n0.1 0.05 2.0 0.05 0.5\n", 0.1, 0.05},
                          Case{"dataset 1 brooks-corey\n0.17 0.13 0.7 0.2 0.5\n", 0.17, 0.13},
                          Case{"dataset 1 brooks-corey\n0.0 0.0 3.0 0.01 0.5\n", 0.0, 0.0},
                          Case{"dataset 1 genuchten\n0.1 0.05 2.0 1.0 0.5\n", 0.1, 0.05},
                          Case{"dataset 1 mualem\n0.23 0.07 1.6 3.0 0.5 2.0\n", 0.23, 0.07},
                          Case{"dataset 1 genuchten\n0.3 0.3 4.0 0.5 0.5\n", 0.3, 0.3}}) {
        SCOPED_TRACE(c.line);
        fresh();
        ASSERT_EQ(read(std::string(c.line) + "ende\n"), -1);
        const SATTAB& t = tab();
        ASSERT_EQ(t.TABLAST[0], 23);
        const double cc = 1.0 - c.sgr - c.swr;
        // Leaves out the first data row at index 1 and the last one at index 21, which is checked
        // below.
        for (int i = 2; i <= 20; ++i)
            EXPECT_EQ(t.TABSW[std::size_t(i)], six_digits(c.swr + cc * (i - 1) / 20.0)) << i;
        // A last row above 0.99 is lowered to 0.99, which leaves room for the added row. With Sgr
        // 0 the end at 1.0 becomes 0.99, with Sgr 0.05 the 0.95 stays.
        EXPECT_EQ(t.TABSW[21], six_digits(std::min(1.0 - c.sgr, 1.0 - 0.01)));
        EXPECT_EQ(t.TABKRG[21], 0.0);
        EXPECT_EQ(t.TABKRL[21], 1.0);
        EXPECT_EQ(t.SWGAS[0], six_digits(1.0 - c.sgr));  // before the last row is lowered
        EXPECT_FALSE(contains(output(), "WARNING in RelPerm-tabs")) << output();
        EXPECT_FALSE(contains(listing(), "WARNING"));
    }
}

TEST_F(Feldtab, TablesAreSortedBetweenAddedRows) {
    ASSERT_EQ(read("* two tables\n"
                   "dataset 1 4 rows\n"
                   "0.8 0.0 0.9 0.1\n0.2 0.9 0.0 2.0\n0.5 0.4 0.3 0.5\n0.5 0.35 0.31 0.6\n"
                   "\n"
                   "          text after ten blanks is passed over\n"
                   "DATASET 2, 2\n"
                   "0.005 1.0 0.0 1.0\n1.0 0.0 1.0 4.37906-100\n"
                   "ende\ndataset 3 brooks\n"),
              -1);
    const SATTAB& t = tab();
    // Two and not three, because "ende" closes the reading before the header of dataset 3.
    EXPECT_EQ(t.NDATASET, 2);
    EXPECT_EQ(t.TABFIRST[0], 1);
    // Four rows and two added ones fill 1 to 6, so the next dataset starts at 7 and its two rows
    // reach 10.
    EXPECT_EQ(t.TABLAST[0], 6);
    EXPECT_EQ(t.TABFIRST[1], 7);
    EXPECT_EQ(t.TABLAST[1], 10);
    // Dataset 1 is sorted from 0.8, 0.2, 0.5, 0.5; the two rows at 0.5 keep their order in the
    // file, as the gas values 0.4 and 0.35 show. In dataset 2 the data rows at 0.005 and 1.0 move
    // to 0.01 and 0.99, with the added rows at 0.001 and 0.99999 outside them.
    const std::vector<double> sw{0.19, 0.2, 0.5, 0.5, 0.8, 0.81, 0.001, 0.01, 0.99, 0.99999};
    const std::vector<double> krg{0.9, 0.9, 0.4, 0.35, 0.0, 0.0, 1.0, 1.0, 0.0, 0.0};
    const std::vector<double> krl{0.0, 0.0, 0.3, 0.31, 0.9, 0.9, 0.0, 0.0, 1.0, 1.0};
    const std::vector<double> pc{2.0 * double(1.1f), 2.0, 0.5, 0.6, 0.1, 0.1 / double(1.1f),
                                 1.0 * double(1.1f), 1.0, 4.37906E-100, 4.37906E-100};  // below PCAPMIN: kept
    for (std::size_t j = 0; j < sw.size(); ++j) {
        SCOPED_TRACE(j + 1);
        // Added saturations come from a sum or difference and may be off in the last bits, so they
        // are compared with a tolerance. The permeabilities are copied and have to match exactly.
        EXPECT_DOUBLE_EQ(t.TABSW[j], sw[j]);
        EXPECT_EQ(t.TABKRG[j], krg[j]);
        EXPECT_EQ(t.TABKRL[j], krl[j]);
        EXPECT_DOUBLE_EQ(t.TABPC[j], pc[j]);
    }
    // Fortran drops the letter E when an exponent needs three digits. A plain std::stod would stop
    // at the minus sign and return 4.37906.
    EXPECT_EQ(t.TABPC[8], 4.37906E-100);  // read back from its letterless exponent
    EXPECT_EQ(t.SWRES[0], 0.2);
    EXPECT_EQ(t.SWGAS[0], 0.8);
    // The limits keep the saturations of the file, 0.005 and 1.0, although the rows themselves
    // were moved to 0.01 and 0.99.
    EXPECT_EQ(t.SWRES[1], 0.005);
    EXPECT_EQ(t.SWGAS[1], 1.0);
    EXPECT_DOUBLE_EQ(t.SWKRG0, 0.8);
    EXPECT_EQ(output(),
              " Dataset =  1, Relperm/Pcap after Tab - data input !\n"
              " Dataset =  2, Relperm/Pcap after Tab - data input !\n"
              " Dataset =  2, Maximum saturation =  1.000E+00 is higher than 0.99999 !\n");
    EXPECT_EQ(linecount_, 6);
    EXPECT_EQ(state().STEUERCOM.LROW, 7);
}

TEST_F(Feldtab, SurfactantValuesOnlyWithTheSurfactantComponent) {
    struct Case { int ntensid; const char *row1, *row2; double swgas, swgas0, swgasmin, pcscale; bool maxline; };
    // The same extra columns are ignored with NTENSID 0. With NTENSID 2 the 0.9 and 3.0 of the
    // first row become SWGAS and PCSCALE, while SWGAS0 keeps the 0.8 of the table. If the columns
    // are left out, SWGAS becomes 1.0, and being above 0.99999 it brings the line about the
    // maximum saturation.
    for (const Case& c : {Case{0, "0.9 3.0", "0.95", 0.8, 0.8, 1.0, 1.0, false},
                          Case{2, "0.9 3.0", "0.95", 0.9, 0.8, 0.9, 3.0, false},
                          Case{2, "", "", 1.0, 0.8, 1.0, 1.0, true}}) {
        SCOPED_TRACE(c.ntensid);
        fresh();
        // Set after fresh(), which would otherwise throw the value away with the old state.
        state().STEUERCOM.NTENSID = c.ntensid;
        ASSERT_EQ(read(std::string("dataset 1 2\n0.2 0.9 0.0 2.0 ") + c.row1 +
                       "\n0.8 0.0 0.9 0.1 " + c.row2 + "\n"),
                  -1);
        EXPECT_DOUBLE_EQ(tab().SWGAS[0], c.swgas);
        EXPECT_DOUBLE_EQ(tab().SWGAS0[0], c.swgas0);
        EXPECT_DOUBLE_EQ(tab().SWGASMIN[0], c.swgasmin);
        EXPECT_DOUBLE_EQ(tab().PCSCALE[0], c.pcscale);
        EXPECT_EQ(contains(output(), "Maximum saturation ="), c.maxline);
    }
}

TEST_F(Feldtab, TableWarningsAndSaturationLines) {
    // Dataset 1 has a liquid permeability of 0 in two rows. Dataset 2 has 0.2 at its lowest
    // saturation and 0.1 for the gas at its highest, so no data row there is a zero point and the
    // added rows supply the limits.
    ASSERT_EQ(read("dataset 1 3\n0.0 1.0 0.0 1.0\n0.5 0.5 0.0 0.5\n0.9 0.0 1.0 0.0\n"
                   "dataset 2 2\n0.3 0.5 0.2 0.4\n0.8 0.1 0.9 0.1\n"),
              -1);
    EXPECT_EQ(tab().SWRES[0], 0.5);  // the highest row with liquid relative permeability 0
    EXPECT_DOUBLE_EQ(tab().SWRES[1], 0.29);  // none: the added lower row
    EXPECT_DOUBLE_EQ(tab().SWGAS[1], 0.81);  // none: the added upper row
    // The warnings of both datasets come before the summary lines. Dataset 1 has a row at
    // saturation 0 but gets no line about the minimum, since its SWRES is 0.5.
    EXPECT_EQ(output(),
              " *****  WARNING in RelPerm-tabs, dataset =   1!\n"
              " Relative WATER permeability = 0. in more than one row,   or\n"
              " relative GAS   permeability = 0. in more than one row !\n"
              " *****  WARNING in RelPerm-tabs, dataset =   2!\n"
              " Relative WATER permeability with the LOWEST  water saturation must be 0.  and\n"
              " relative GAS   permeability with the HIGHEST water saturation must be 0. !\n"
              " Dataset =  1, Relperm/Pcap after Tab - data input !\n"
              " Dataset =  2, Relperm/Pcap after Tab - data input !\n");
    // A data row at saturation 0 with liquid relative permeability 0 is the minimum.
    fresh();
    ASSERT_EQ(read("dataset 1 2\n0.0 1.0 0.0 1.0\n0.9 0.0 1.0 0.0\n"), -1);
    EXPECT_TRUE(contains(output(), " Dataset =  1, Minimum saturation =  0.000E+00 is lower than 1.d-5 !\n"));
}

TEST_F(Feldtab, KindWordsInAnyCase) {
    struct Case { const char* line; int type; };
    // The parameter row is valid for both correlations, so the type depends on the words alone. A
    // line with "corey" and "genuchten" counts as type 1.
    for (const Case& c : {Case{"DATASET 1 BROOKS-COREY", 1}, Case{"Dataset 1 Brooks", 1},
                          Case{"dataset 1 corey and genuchten", 1}, Case{"DATASET 1 MUALEM", 2},
                          Case{"dataSet 1 van GENUCHTEN", 2}}) {
        SCOPED_TRACE(c.line);
        fresh();
        ASSERT_EQ(read(std::string(c.line) + "\n0.1 0.05 2.0 0.05 0.5\n"), -1);
        EXPECT_EQ(tab().TABTYPE[0], c.type);
        EXPECT_EQ(tab().TABLAST[0], 23);
    }
}

TEST_F(Feldtab, EndLineFirstReadsNothing) {
    // The dataset after "ende" is a good one, so an empty result shows that it was not read.
    ASSERT_EQ(read("ende\ndataset 1 brooks\n0.1 0.05 2.0 0.05 0.5\n"), -1);
    EXPECT_EQ(tab().NDATASET, 0);
    EXPECT_EQ(output(), "");
}

TEST_F(Feldtab, NumberOutOfOrderGoesToItsPosition) {
    set_answers("\n");
    ASSERT_EQ(read("dataset 2 genuchten\n0.1 0.05 2.0 1.0 0.5\n"), -1);
    // The dataset is stored in the next free position, not under its own number: number 2 goes to
    // index 0. It is reported with a pause, but the reading goes on.
    EXPECT_EQ(tab().NDATASET, 1);
    EXPECT_EQ(tab().TABTYPE[0], 2);
    EXPECT_EQ(tab().TABTYPE[1], 0);
    EXPECT_EQ(tab().TABFIRST[0], 1);
    EXPECT_TRUE(contains(output(), " ERROR inPcap/RelPerm W-G    , Dataset=  2 not equal order number=  1 !\n"));
    EXPECT_EQ(lines_consumed(), 1);
}

TEST_F(Feldtab, RefusedDatasetsStopWithTheirMessage) {
    std::string thousand = "dataset 1 999\n";
    // 999 rows would fit by themselves; the two added rows make 1001 and exceed the 1000 places.
    for (int i = 0; i < 999; ++i) thousand += "0.5 0.5 0.5 0.1\n";
    struct Case { std::string file; std::string message; };
    const std::vector<Case> cases{
        {"dataset 0 brooks\n0.1 0.05 2 0.05 0.5\n",
         " ERROR inPcap/RelPerm W-G    , Dataset=  0 has a wrong number <= 0 !"},
        {"dataset 101 brooks\n0.1 0.05 2 0.05 0.5\n",
         " ERROR inPcap/RelPerm W-G    , Dataset=101 has a wrong number > 100 !"},
        {thousand, " ERROR inPcap/RelPerm W-G    , total row number =1001, only 1000 possible !"},
        {"dataset 1 2\n0.5 0.5 0.5 0.1\n1.2 0.0 1.0 0.0\n",
         " Error during READ in FELDTAB Pcap/RelPerm W-G    , tab-row=           3"},
        {"dataset 1 3\n0.5 0.5 0.5 0.1\n0.7 0.0 1.0 0.0\n",
         " Error during READ in FELDTAB Pcap/RelPerm W-G    , tab-row=           4"},
        {"dataset 1 2\n0.5 0.5 0.5 0.1\nNaN 0.0 1.0 0.0\n",
         " Error during READ in FELDTAB Pcap/RelPerm W-G    , tab-row=           3"},
        {"dataset 1 2\n-Inf 0.5 0.5 0.1\n0.7 0.0 1.0 0.0\n",
         " Error during READ in FELDTAB Pcap/RelPerm W-G    , tab-row=           2"},
        {"dataset 1 brooks\n0.1 0.05 NaN 0.05 0.5\n",
         " ERROR in subroutine BROOKS-GENUCH, dataset =  1, RelPerm data false !"},
        {"dataset 1 genuchten\n0.1 0.05 2.0 1.0 Inf\n",
         " ERROR in subroutine BROOKS-GENUCH, dataset =  1, RelPerm data false !"},
        {"dataset 1 2\n0.5 abc 0.5 0.1\n0.7 0.0 1.0 0.0\n",
         " Error during READ in FELDTAB Pcap/RelPerm W-G    , tab-row=           2"},
        {"dataset 1 2\n0.5 0.5 0.5\n0.7 0.0 1.0 0.0\n",
         " Error during READ in FELDTAB Pcap/RelPerm W-G    , tab-row=           2"},
        {"c\ndataset 1 brooks\n0.1 0.05 2.0 0.05\n",
         " Error during READ in FELDTAB Pcap/RelPerm W-G    , tab-row=           3"},
        {"dataset one 2\n",
         " Error during READ in FELDTAB Pcap/RelPerm W-G    , tab-row=           1"},
        {"dataset 1 2\nx.5 0.5 0.5 0.1\n0.7 0.0 1.0 0.0\n",
         " Error during READ in ORDER, RelPerm, tab-row=           3"},
        {"c comment\n\ndataset 1 1\n0.5 0 0 1\nTable 2 3\n",
         " ERROR in FELDTAB/file \"name.inp\": row=    5, last dataset=   1\n       word=table 2 "
         "3"},
        {"dataset 1 brooks\n0.6 0.5 2.0 0.05 0.5\n",
         " ERROR in subroutine BROOKS-GENUCH, dataset =  1, RelPerm data false !"},
        {"dataset 1 brooks\n0.1 0.05 0.0 0.05 0.5\n",
         " ERROR in subroutine BROOKS-GENUCH, dataset =  1, RelPerm data false !"},
        {"dataset 1 genuchten\n0.1 0.05 1.0 1.0 0.5\n",
         " ERROR in subroutine BROOKS-GENUCH, dataset =  1, RelPerm data false !"},
        {"dataset 1 genuchten\n0.1 0.05 2.0 0.0 0.5\n",
         " ERROR in subroutine BROOKS-GENUCH, dataset =  1, RelPerm data false !"},
        {"dataset 1 genuchten\n0.0 0.0 2.0 1.0 0.5\ndataset 2 mualem\n-0.1 0.05 2.0 1.0 0.5\n",
         " ERROR in subroutine BROOKS-GENUCH, dataset =  2, RelPerm data false !"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // A stop leaves the table partly filled, so the next case needs a new state.
        fresh();
        set_answers("\n\n");
        EXPECT_EQ(read(c.file), common::EXIT_ERROR);
        EXPECT_TRUE(contains(output(), c.message)) << output();
        // Two answers are queued and one is taken: these stops pause once, unlike those of the
        // next test.
        EXPECT_EQ(lines_consumed(), 1);
    }
}

// Relative permeabilities of a table lie in 0..1 and capillary pressures are
// finite: any other value stops the run with the message naming the file,
// the line and the value (no pause).
TEST_F(Feldtab, TableValuesOutsideTheirRangeStop) {
    struct Case {
        std::string file;
        std::string message;
    };
    // The record is the line in the file, comments included, which makes the last row of the
    // second case record 4. A saturation out of range is not among these cases: it ends in the
    // read error with a pause tested above.
    const std::vector<Case> cases{
        {"dataset 1 2\n0.5 1.5 0.5 0.1\n0.7 0.0 1.0 0.0\n",
         "record 2: gas relative permeability = 1.500000E+00 is not in 0..1 !"},
        {"c\ndataset 1 2\n0.5 0.5 0.5 0.1\n0.7 0.0 -0.1 0.0\n",
         "record 4: liquid relative permeability = -1.000000E-01 is not in 0..1 !"},
        {"dataset 1 2\n0.5 0.5 NaN 0.1\n0.7 0.0 1.0 0.0\n",
         "record 2: liquid relative permeability = NaN is not in 0..1 !"},
        {"dataset 1 2\n0.5 0.5 0.5 Inf\n0.7 0.0 1.0 0.0\n",
         "record 2: capillary pressure = Infinity is not finite !"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        fresh();
        EXPECT_EQ(read(c.file), common::EXIT_ERROR);
        EXPECT_TRUE(contains(output(), " ERROR in FELDTAB: file rp.inp, " + c.message + "\n"))
            << output();
        EXPECT_EQ(lines_consumed(), 0);
    }
}

TEST_F(Feldtab, EmptyTableIsReportedAndLeavesNoDataset) {
    ASSERT_EQ(read("dataset 1 0\ndataset 1 brooks\n0.1 0.05 2.0 0.05 0.5\n"), -1);
    EXPECT_TRUE(contains(output(), " ERROR inPcap/RelPerm W-G    , Dataset=  1 is empty or no max.row number !\n"));
    // The empty dataset is not counted, so the following one may use number 1 again without a
    // complaint about its order.
    EXPECT_EQ(tab().NDATASET, 1);
    EXPECT_EQ(tab().TABTYPE[0], 1);
    EXPECT_EQ(lines_consumed(), 0);
}

}  // namespace
}  // namespace brisol_test
