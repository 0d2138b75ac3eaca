// The section readers of the stress blocks on a 10 x 10 x 2 grid with three
// quantities (two components and the temperature): block-form fields, record
// lines of boundaries and rivers, well lines with the skin check, ptf lines,
// and values that are not finite numbers.
#include "brisol/transport/stress_blocks.h"

#include <cmath>
#include <string>
#include <vector>

#include "brisol/input/job_file_syntax.h"
#include "tests/brisol/input/input_test_support.h"

namespace brisol_test {
namespace {

using namespace brisol;

// Shared grid, quantity lists and a one-layer target field for the readers; the well tests derive
// from it and add their own record layout.
class StressBlocks : public InputTest {
  protected:
    // The base SetUp runs first, then the grid and the three quantities are set, all of them
    // entered as liquid.
    void SetUp() override {
        InputTest::SetUp();
        set_grid(2, 10, 10);
        auto& sc = state().STEUERCOM;
        sc.N_ncomp = 2;
        sc.N_comptot = 3;
        sc.IHEAT = 1;
        for (int m = 1; m <= 3; ++m) state().KOMPLIST.LIQLIST[std::size_t(m - 1)] = m;
    }
    // One layer of 10 x 10 cells. The preset -1 shows which cells a reader left untouched.
    std::vector<double> slice = std::vector<double>(100, -1.0);
    // Row and column count from 1 and the column runs fastest: at(2, 3) is 2 + 10 = 12.
    std::size_t at(int i, int j) { return std::size_t(j - 1 + (i - 1) * 10); }
};

TEST_F(StressBlocks, BlockFormLinesKeepTheirBoundsInsideTheGrid) {
    // Each line gives layer, row and column ranges, then the value. Rows 0..3 and columns -2..2
    // are cut to 1..3 and 1..2; rows 9..99 and columns 10..40 are cut to 9..10 and 10. Without the
    // cut, the indices would leave the slice.
    use_rho("1 1 0 3 -2 2 5.0\n"
            "c comment\n"
            "1 1 9 99 10 40 2.0\n"
            "ende\n"
            "#next\n");
    // The last argument scales what is stored: 5.0 in the file becomes 5.0E-6 in the slice. The 2
    // before it is the component number that messages print.
    FELDIN8S(state(), slice, 0.0, "Recharge conc.,Comp.", RHO, 2, 1.0E-6);
    for (int i = 1; i <= 10; ++i)
        for (int j = 1; j <= 10; ++j) {
            // Cells covered by neither line must keep the preset, which also proves that the
            // comment line stores nothing.
            double expected = -1.0;
            if (i <= 3 && j <= 2) expected = 5.0 * 1.0E-6;
            if (i >= 9 && j == 10) expected = 2.0 * 1.0E-6;
            EXPECT_EQ(slice[at(i, j)], expected) << i << "," << j;
        }
    EXPECT_EQ(output(), "");
    EXPECT_EQ(state().STEUERCOM.LROW, 5);
}

TEST_F(StressBlocks, AnUnreadableBlockLineIsReportedUncountedAndStoresNothing) {
    // Six good range numbers and a value that is no number: the line must be dropped as a whole,
    // not stored with a default.
    use_rho("1 1 1 2 1 2 x\nende\n");
    FELDIN8S(state(), slice, 0.0, "Recharge conc.,Comp.", RHO, 2, 1.0);
    for (double v : slice) EXPECT_EQ(v, -1.0);
    EXPECT_EQ(output(), " Error during READ in IPINS4, real*8 field Recharge conc.,Comp. "
                        "Component=           2 , row l=           1\n");
    // The listing has no comma after IPINS4 while the console text has one, so the two strings
    // have to be checked separately.
    EXPECT_TRUE(contains(listing(), " Error during READ in IPINS4 real*8 field Recharge "
                                    "conc.,Comp. Component=           2 , row l=           1\n"));
    EXPECT_EQ(state().STEUERCOM.LROW, 2);  // the bad line is not counted, "ende" is
}

// Records of length N + 7 = 10: layer, row, column, then fields 4..10.
std::vector<double> records(std::initializer_list<std::array<int, 3>> cells, int reclen) {
    // Joins one record of reclen values per cell, with the position in the first three and 0
    // elsewhere. reclen must be at least 3; a layer may be negative.
    std::vector<double> list;
    for (const auto& c : cells) {
        std::vector<double> rec(std::size_t(reclen), 0.0);
        rec[0] = c[0];
        rec[1] = c[1];
        rec[2] = c[2];
        list.insert(list.end(), rec.begin(), rec.end());
    }
    return list;
}

TEST_F(StressBlocks, RiverLineStoresComponentAndTemperatureAndWidensTheRange) {
    use_rho("2 5 7 120 11\nende\n");
    // Only the second record matches the line's cell 2, 5, 7, so the first one shows what happens
    // to a record without a line.
    auto list = records({{1, 1, 1}, {2, 5, 7}}, 10);
    // Two layers of 100 cells give 200 widths, and three quantities on them give 600
    // concentrations.
    std::vector<double> work(5), cells(200, 1.0), conc(600);
    // The odd starting values -7 and, below, -1 prove that the reader resets the markers and the
    // count itself: the record without a line ends at 0, and given ends at 1.
    std::vector<int> marker(2, -7);
    int given = -1;
    // The 9 is the field, counted from 1, that takes the first value of a line; the temperature
    // follows in field 10. The concentration is scaled by 1.0E-6, the temperature is not.
    SSMSTRESS(state(), list, 10, 2, "River-concentrations", RHO, work, 9, 1.0E-6, given, 3, 1,
              brisol::CellWidths{cells, cells}, conc, marker);
    EXPECT_EQ(given, 1);
    EXPECT_EQ(marker[0], 0);
    EXPECT_EQ(marker[1], 2);
    EXPECT_DOUBLE_EQ(list[10 + 8], 120 * 1.0E-6);  // field 9
    EXPECT_EQ(list[10 + 9], 11.0);                 // field 10: 11 °C
    EXPECT_EQ(list[8], 0.0);
    EXPECT_EQ(state().NAMENCOM.TBOUNDHI, 11.0);  // running minimum
    EXPECT_EQ(state().NAMENCOM.TBOUNDLO, 11.0);  // running maximum
    EXPECT_EQ(output(), "");
}

TEST_F(StressBlocks, ACellListedTwiceTakesOneLinePerRecordAndDropsTheThird) {
    use_rho("3 4 5 1 0\n3 4 5 2 0\n3 4 5 3 0\nx y z\nende\n");
    auto list = records({{-3, 4, 5}, {1, 1, 1}, {3, 4, 5}}, 10);
    std::vector<double> work(5), cells(200, 1.0), conc(600);
    std::vector<int> marker(3);
    int given = 0;
    SSMSTRESS(state(), list, 10, 3, "GHB-concentrations", RHO, work, 8, 1.0, given, 3, 1,
              brisol::CellWidths{cells, cells}, conc, marker);
    // Counts the lines that found a record, not the lines read: the dropped third line and the
    // unreadable fourth add nothing.
    EXPECT_EQ(given, 2);
    EXPECT_EQ(list[7], 1.0);
    EXPECT_EQ(list[20 + 7], 2.0);
    EXPECT_EQ(list[10 + 7], 0.0);
    // The unreadable line is reported and skipped.
    EXPECT_EQ(output(), " Error during READ in SSMSTRESS in GHB-concentrations  , row =     4\n");
}

TEST_F(StressBlocks, NoRecordsWarnsAndWaits) {
    use_rho("1 1 1 5 5\nende\n");
    // The reader pauses after its warning, so one answer must be queued; the check at the end
    // confirms that exactly one is used.
    set_answers("\n");
    std::vector<double> list, work(5), cells(200), conc(600);
    std::vector<int> marker;
    int given = 0;
    SSMSTRESS(state(), list, 10, 0, "DRAIN-concentrations", RHO, work, 8, 1.0, given, 3, 4,
              brisol::CellWidths{cells, cells}, conc, marker);
    EXPECT_EQ(output(), "\n WARNING: Input of data \"DRAIN-concentrations\", STRESS =    4\n"
                        " from file \"name.rho\" failed, because no cell data.  Check stress "
                        "period input data !\n");
    EXPECT_EQ(lines_consumed(), 1);
}

class WellLines : public StressBlocks {
  protected:
    // A well record is 23 values longer than the number of quantities. Bottom-hole value, skin and
    // radius sit at fields 7, 8 and 9 counted after the quantities, so for three quantities at 10,
    // 11 and 12.
    static constexpr int REC = 3 + 23;
    std::vector<double> cells = std::vector<double>(200, 10.0);  // 10 m x 10 m cells
    // 0.25 is far from any scaled line value, so a stored 0.25 can only have come from the cell.
    std::vector<double> conc = std::vector<double>(600, 0.25);
    std::vector<double> work = std::vector<double>(5);
    std::vector<int> marker = std::vector<int>(4);
    int given = 0;
    // Values start at field 7 here, against 9 for rivers and 8 for the other boundaries in these
    // tests.
    void read(std::vector<double>& list, int count) {
        SSMSTRESSWEL(state(), list, REC, count, "Well-conc.+HBSRBHBR", RHO, work, 7, 1.0E-6,
                     given, 3, 1, brisol::CellWidths{cells, cells}, conc, marker);
    }
    // Record and field both count from 1: record 2, field 10 is index 26 + 9 = 35.
    double field(const std::vector<double>& list, int r, int f) {
        return list[std::size_t((r - 1) * REC + f - 1)];
    }
};

TEST_F(WellLines, MissingPressureSkinAndRadiusWarnsAndMarksThePressureMissing) {
    // The line ends after the temperature, so bottom-hole value, skin and radius are all absent.
    use_rho("1 2 3 50 12\nende\n");
    auto list = records({{1, 2, 3}}, REC);
    list[3] = 5.0;  // injection
    read(list, 1);
    EXPECT_EQ(output(), " WARNING: Input of well data in file \"name.rho\" is not sufficient for "
                        "well-cell: k=   1, i=   2,j=    3 !\n"
                        " Correct it or continue without wellbottom pressure/temperature, Skin "
                        "and well-radius ! \n\n");
    // With a positive rate the well takes the concentration of its line, not the 0.25 of the cell.
    EXPECT_DOUBLE_EQ(field(list, 1, 7), 50.0E-6);
    EXPECT_EQ(field(list, 1, 8), 12.0);
    EXPECT_DOUBLE_EQ(field(list, 1, 2 + 22), 50.0E-6);  // input concentration kept
    // -1.0E30 marks a well without a bottom-hole value; a plain 0 could be mistaken for a given
    // one.
    EXPECT_EQ(field(list, 1, 3 + 7), -1.0E30);           // bottom-hole pressure
    EXPECT_EQ(field(list, 1, 3 + 10), -1.0E30);
    EXPECT_EQ(field(list, 1, 3 + 12), -1.0E30);
    EXPECT_EQ(given, 1);
}

TEST_F(WellLines, SkinCheckGasWellProbeLineAndExtraction) {
    use_rho("1 1 1 10 20 2.0 -4 0.1\n"      // skin -4 with rw 0.1 m: proposed -2.533
            "-2 2 2 10 20 3.0 1 0.1\n"      // gas well: 3 bar
            "1 3 3 ews.1 probe well\n"      // probe: marked, untouched
            "1 4 4 10 20 1.0 0 0.1\n"       // extraction: the cell's concentration
            "ende\n");
    set_answers("\n");
    auto list = records({{1, 1, 1}, {-2, 2, 2}, {1, 3, 3}, {1, 4, 4}}, REC);
    // The fourth value of a record is the rate: positive injects, negative extracts. Records 1 and
    // 2 inject, record 4 extracts, and the probe in record 3 keeps 0.
    list[3] = 1.0;
    list[REC + 3] = 1.0;
    list[3 * REC + 3] = -1.0;
    // A value no line contains, to show that the probe line leaves its record alone.
    list[2 * REC + 6] = 77.0;
    read(list, 4);
    // The radius of a circle with the cell's 100 m2 is about 5.642 m; over 0.1 m its logarithm is
    // about 4.033, so the lowest skin is 1.5 - 4.033 = -2.533. The value of pi is deliberately
    // this one: the exact pi would move the result by about 1E-6, far over the 1e-12 allowed.
    const double x = std::log(std::sqrt(100.0 / 3.1415998935699463) / 0.1);
    EXPECT_NEAR(field(list, 1, 3 + 8), 1.5 - x, 1e-12);
    EXPECT_NEAR(field(list, 1, 3 + 8), -2.533, 5e-4);
    // Comparing the whole output also proves that the gas well, the probe and the extraction well
    // cause no message.
    EXPECT_EQ(output(), " WARNING: Skin too negative in: no=   1, k,i,j =    1   1   1, proposed "
                        "Skin=-2.533E+00\n  Go on with RETURN !\n");
    EXPECT_EQ(lines_consumed(), 1);
    // The negative layer makes this a gas well, whose value is given in bar: 3.0 becomes 3.0E5. A
    // liquid well keeps the value as written.
    EXPECT_EQ(field(list, 2, 3 + 7), 3.0E5);
    EXPECT_EQ(field(list, 2, 3 + 8), 1.0);
    EXPECT_EQ(field(list, 3, 7), 77.0);
    EXPECT_EQ(field(list, 3, 3 + 7), 0.0);
    EXPECT_EQ(field(list, 4, 7), 0.25);                 // extraction takes the cell's value
    EXPECT_DOUBLE_EQ(field(list, 4, 2 + 22), 10.0E-6);  // the input value is kept
    EXPECT_EQ(field(list, 4, 8), 20.0);                 // temperature as given
    // The probe line counts as given too, although it stores nothing.
    EXPECT_EQ(given, 4);
    EXPECT_EQ(state().NAMENCOM.TBOUNDHI, 20.0);
}

// Values of the record lines that are not finite numbers, and the radius of
// a well with a bottom-hole value that is not positive, stop the run naming
// name.rho, the row and the value; a well without a bottom-hole value may
// leave its radius 0.
TEST_F(WellLines, ValuesThatAreNotNumbersStop) {
    struct Case {
        const char* lines;
        bool well;
        std::string message;  // empty: the lines are taken
    };
    // Comment lines count as records, so the bad line after one is reported as record 2.
    const Case cases[] = {
        {"1 1 1 NaN 20 2.0 1 0.1\n", true,
         "record 1: concentration of component 2 = NaN is not finite !"},
        {"c a comment\n1 1 1 10 Inf 2.0 1 0.1\n", true,
         "record 2: temperature = Infinity is not finite !"},
        {"1 1 1 10 20 NaN 1 0.1\n", true, "record 1: bottom-hole value = NaN is not finite !"},
        {"1 1 1 10 20 2.0 -Inf 0.1\n", true, "record 1: skin = -Infinity is not finite !"},
        {"1 1 1 10 20 2.0 1 0.\n", true, "record 1: well radius = 0 is not > 0 !"},
        {"1 1 1 10 20 -1.E30 1 0.\n", true, ""},
        {"1 1 1 NaN 12\n", true, "record 1: concentration of component 2 = NaN is not finite !"},
        {"1 1 1 120 NaN\n", false, "record 1: temperature = NaN is not finite !"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        // Closes the unit left over from the previous case, so that this case reads its own lines.
        state().units.close(RHO);
        use_rho(std::string(c.lines) + "ende\n");
        set_answers("\n");
        auto list = records({{1, 1, 1}}, REC);
        // run gives -1 when the reader returns normally and the exit code when it stops the
        // program, so both outcomes can be checked in one loop.
        const int status = run([&] {
            if (c.well)
                read(list, 1);
            else
                SSMSTRESS(state(), list, 10, 1, "River-concentrations", RHO, work, 9, 1.0E-6, given,
                          3, 1, brisol::CellWidths{cells, cells}, conc, marker);
        });
        if (c.message.empty()) {
            EXPECT_EQ(status, -1);
            continue;
        }
        EXPECT_EQ(status, common::EXIT_ERROR);
        EXPECT_TRUE(contains(output(), " ERROR in SSMSTRESS: file job.rho, " + c.message + "\n"))
            << output();
    }
}

// Finite values beyond what a real job uses stop the run the same way:
// concentrations beyond +-1E6 mg/kg, temperatures outside -273.15..1000 °C, a
// given bottom-hole value beyond +-1E12, a skin beyond +-1E4, the radius of
// a well with a bottom-hole value beyond 1000 m. The mark -1E30 of a well
// without a bottom-hole value stays, with any radius.
TEST_F(WellLines, ValuesBeyondTheirBoundsStop) {
    struct Case {
        const char* lines;
        bool well;
        std::string message;  // empty: the lines are taken
    };
    // Most cases lie far outside a bound. The river line with 999999 and 1000 lies at the edge and
    // must be taken, which shows that the upper temperature bound itself is allowed. Exponents of
    // three digits are printed without the E, as 1.000000+300.
    const Case cases[] = {
        {"1 1 1 1e300 20 2.0 1 0.1\n", true,
         "record 1: concentration of component 2 = 1.000000+300 is not within -1E6..1E6 !"},
        {"1 1 1 10 2147483648 2.0 1 0.1\n", true,
         "record 1: temperature = 2147483648 is not within -273.15..1000 !"},
        {"1 1 1 10 -300 2.0 1 0.1\n", true,
         "record 1: temperature = -300 is not within -273.15..1000 !"},
        {"1 1 1 10 20 1e300 1 0.1\n", true,
         "record 1: bottom-hole value = 1.000000+300 is not within -1E12..1E12 !"},
        {"1 1 1 10 20 2.0 99999 0.1\n", true, "record 1: skin = 99999 is not within -1E4..1E4 !"},
        {"1 1 1 10 20 2.0 1 2147483648\n", true,
         "record 1: well radius = 2147483648 is not at most 1000 !"},
        {"1 1 1 10 20 -1.E30 1 99999\n", true, ""},
        {"1 1 1 999999 1000\n", false, ""},
        {"1 1 1 120 1e300\n", false,
         "record 1: temperature = 1.000000+300 is not within -273.15..1000 !"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        state().units.close(RHO);
        use_rho(std::string(c.lines) + "ende\n");
        set_answers("\n");
        auto list = records({{1, 1, 1}}, REC);
        // The river call reads with record length 10 from a list built for wells; with a single
        // record this stays inside its 26 values.
        const int status = run([&] {
            if (c.well)
                read(list, 1);
            else
                SSMSTRESS(state(), list, 10, 1, "River-concentrations", RHO, work, 9, 1.0E-6, given,
                          3, 1, brisol::CellWidths{cells, cells}, conc, marker);
        });
        if (c.message.empty()) {
            EXPECT_EQ(status, -1) << output();
            continue;
        }
        EXPECT_EQ(status, common::EXIT_ERROR);
        EXPECT_TRUE(contains(output(), " ERROR in SSMSTRESS: file job.rho, " + c.message + "\n"))
            << output();
    }
}

TEST_F(StressBlocks, BlockFormValueBeyondItsBoundStops) {
    // The bound applies to the number as written: scaled by 1.0E-6 it would be about 2147 and
    // pass.
    use_rho("1 1 1 1 1 2 3.0\n1 1 2 2 1 1 2147483648\nende\n");
    EXPECT_EQ(run([&] { FELDIN8S(state(), slice, 0.0, "Recharge conc.,Comp.", RHO, 2, 1.0E-6); }),
              common::EXIT_ERROR);
    EXPECT_TRUE(contains(output(),
                         " ERROR in FELDIN8S: file job.rho, record 2: Recharge conc.,Comp. "
                         "= 2147483648 is not within -1E6..1E6 !\n"))
        << output();
}

TEST_F(StressBlocks, BlockFormValueThatIsNotANumberStops) {
    // -Inf can be read as a number, unlike the x of the unreadable line, so it is not skipped with
    // a message but stops the run.
    use_rho("1 1 1 1 1 2 3.0\n1 1 2 2 1 1 -Inf\nende\n");
    EXPECT_EQ(run([&] { FELDIN8S(state(), slice, 0.0, "Recharge conc.,Comp.", RHO, 2, 1.0E-6); }),
              common::EXIT_ERROR);
    EXPECT_TRUE(contains(output(),
                         " ERROR in FELDIN8S: file job.rho, record 2: Recharge conc.,Comp. "
                         "= -Infinity is not finite !\n"))
        << output();
}

TEST_F(WellLines, ManyQuantitiesReadAWholeLongLine) {
    auto& sc = state().STEUERCOM;
    sc.N_ncomp = 97;
    sc.N_comptot = 98;
    for (int m = 1; m <= 98; ++m) state().KOMPLIST.LIQLIST[std::size_t(m - 1)] = m;
    // Three position words, 97 values for quantities 2 to 98 and three well values make the 103
    // words that the output must report.
    std::string line = "1 1 1";
    for (int m = 2; m <= 98; ++m) line += " " + std::to_string(m);
    line += " 2.0 1 0.1\n";  // 103 words
    use_rho(line + "ende\n");
    const int rec = 98 + 23;
    std::vector<double> list(std::size_t(rec), 0.0);
    list[0] = list[1] = list[2] = 1.0;
    std::vector<double> w(100), big(98 * 200);
    SSMSTRESSWEL(state(), list, rec, 1, "Well-conc.+HBSRBHBR", RHO, w, 7, 1.0, given, 98, 1,
                 brisol::CellWidths{cells, cells}, big, marker);
    // Quantity m is stored in field 5 + m, so quantity 2 lands in field 7, the start passed above,
    // and quantity 98 in field 103.
    EXPECT_EQ(list[5 + 98 - 1], 98.0);    // component 98
    EXPECT_EQ(list[98 + 7 - 1], 2.0);  // pressure of a liquid well as given
    EXPECT_EQ(list[98 + 9 - 1], 0.1);
    EXPECT_TRUE(contains(output(), "Wortanzahl ist 103"));
}

TEST_F(WellLines, AWordOverTwentyCharactersStopsTheSplit) {
    // The fourth word has 21 characters, one over the limit. The line is then reported as
    // unreadable and skipped, and the reader returns without counting it.
    use_rho("1 1 1 123456789012345678901 2\nende\n");
    set_answers("\n");
    auto list = records({{1, 1, 1}}, REC);
    read(list, 1);
    EXPECT_TRUE(contains(output(), " ERROR in LESZEILE600, Wordlength > 20, shorten it"));
    EXPECT_TRUE(contains(output(), " Error during READ in SSMSTRESS in Well-conc.+HBSRBHBR , row ="));
    EXPECT_EQ(given, 0);
}

TEST_F(StressBlocks, PtfLinesSetTheirParameters) {
    use_rho("p 1 2\nt 5 6 7 8\nk\nq 9 9\nende\n");
    auto& P = state().STEUERZUS.PTFVALUE;
    // Presets every parameter to -1, so the comparison below fails if PTFREAD leaves one unset;
    // those without a line must get a value too.
    P.fill(-1.0);
    int row = 0;
    PTFREAD(state(), "PTF-Data", RHO, row, LISTING);
    // The p line fills the first two entries and the t line the seventh to tenth. The 9s of the q
    // line appear nowhere.
    const std::array<double, 13> expected = {1, 2, 0, 0, 0, 0, 5, 6, 7, 8, 1, 1, 0};
    EXPECT_EQ(P, expected);
}

}  // namespace
}  // namespace brisol_test
