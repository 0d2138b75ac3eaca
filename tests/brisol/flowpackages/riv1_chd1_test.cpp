// River reaches behind the lake reaches and the constant-head cells of a
// stress period in line and block form: stage raised to the bottom, the
// order of block cells, the boundary-code table of the two-phase models, the
// start state of an "aktiv" cell worked out by hand, and the input errors:
// refused signs and values that are not finite or not in range.
#include <string>
#include <vector>

#include "brisol/flowpackages/chd1.h"
#include "brisol/flowpackages/package_input.h"
#include "brisol/flowpackages/riv1.h"
#include "brisol/model/value_check.h"
#include "stress_test_support.h"

namespace {

using flowtest::f10;
using flowtest::i10;
using flowtest::StressTest;

// Unit numbers under which the river file and the constant-head file are attached and read.
constexpr int RIVERS = 14, CHD = 20;
// 9.81 rounded to single precision. The start pressures are compared exactly, and over 10 m of
// water of 1000 kg/m3 a plain 9.81 would differ by about 0.004 Pa.
constexpr double G = 9.8100004196167;

using Rivers = StressTest;

TEST_F(Rivers, ReachesFollowTheLakeRows) {
    grid(2, 3, 4);
    // The first record gives the number of reaches, each reach has layer, row, column, stage,
    // conductance and bottom. Reach one has its stage of 10 below its bottom of 12. The -1 and 7
    // are the count records of the second and third call.
    input(RIVERS, "model.riv",
          i10({2}) + f10({"1", "2", "3", "10.", "0.5", "12."}) +
              f10({"2", "3", "4", "15.", "1.E-3", "11."}) + i10({-1}) + i10({7}));
    auto& sc = state.STEUERCOM;
    auto& list = state.FELDDESK.RIVLIST;
    list[0] = 33.0;  // a lake row
    // The last argument is the number of lake rows already at the head of the list. The two
    // reaches read therefore become entries 4 and 5, and NRIVER counts lakes and reaches together:
    // 3 + 2 = 5.
    brisol::RIV1STRESS(state, list, sc.NRIVER, sc.MXRIVR, RIVERS, flowtest::LISTING, 2, 3);
    EXPECT_EQ(sc.NRIVER, 5);
    EXPECT_EQ(list[0], 33.0);
    const std::vector<double> reach4 = {1, 2, 3, 12, 0.5, 12, 0};
    const std::vector<double> reach5 = {2, 3, 4, 15, 1.0E-3, 11, 0};
    // Each entry occupies 9 values in the list, of which the first seven are compared. In entry 4
    // the stage is 12, raised from 10; in entry 5 the stage of 15 already exceeds the bottom of 11
    // and stays.
    for (int k = 1; k <= 7; ++k) {
        EXPECT_EQ(entry(list, 9, 4, k), reach4[std::size_t(k - 1)]) << k;
        EXPECT_EQ(entry(list, 9, 5, k), reach5[std::size_t(k - 1)]) << k;
    }
    EXPECT_EQ(listing(),
              (std::vector<std::string>{
                  "0", "", "     2 RIVER REACHES",
                  "0               LAYER     ROW     COL     STAGE     CONDUCTANCE   BOTTOM "
                  "ELEVATION   RIVER REACH",
                  std::string(16, ' ') + std::string(80, '-'),
                  "                   1        2       3    12.00        0.5000              12.00"
                  "             4",
                  "                   2        3       4    15.00        0.1000E-02          11.00"
                  "             5"}));
    brisol::RIV1STRESS(state, list, sc.NRIVER, sc.MXRIVR, RIVERS, flowtest::LISTING, 2, 3);
    EXPECT_EQ(listing().back(), "0REUSING RIVER REACHES FROM LAST STRESS PERIOD");
    // The reuse must not add the three lake rows a second time.
    EXPECT_EQ(sc.NRIVER, 5);
    const common::Stop stop = expect_stop([&] {
        brisol::RIV1STRESS(state, list, sc.NRIVER, sc.MXRIVR, RIVERS, flowtest::LISTING, 2, 3);
    });
    // The limit is checked against the total, 7 reaches plus 3 lake rows = 10, and the stop comes
    // from the count alone, since no reach records follow it.
    EXPECT_EQ(stop.message, "0NRIVER(  10) IS GREATER THAN MXRIVR(   6)");
}

// Marks the package file's name in an expected record.
std::vector<std::string> with_file(std::vector<std::string> records, const std::string& file) {
    const std::string mark = "@FILE@";
    // Replaces the first mark of a record and leaves records without one unchanged. The name is
    // filled in at run time because it comes from input_file_name().
    for (std::string& r : records)
        if (const auto at = r.find(mark); at != std::string::npos) r.replace(at, mark.size(), file);
    return records;
}

// Only positive layers, rows and columns name a reach; stage and bottom are
// finite, the conductance finite and not negative.
TEST_F(Rivers, InputErrorsStop) {
    struct Case {
        const char* what;
        std::string reach;
        std::vector<std::string> messages;
    };
    // A wrong sign is reported with the entry number and the text of the record, a wrong value
    // with the file and record 2, the one after the count. "NaN" and "Inf" are read as numbers, so
    // it is the check for finite values that refuses them. The bottom of -100001 is just past the
    // limit of 1E5.
    const Case cases[] = {
        {"negative layer",
         f10({"-1", "2", "3", "10.", "0.5", "9."}),
         {" ERROR in RIV1STRESS: entry    1 has a negative layer (layer, row, column =    -1     2"
          "     3)",
          " text=        -1         2         3       10.       0.5        9."}},
        {"negative row",
         f10({"1", "-2", "3", "10.", "0.5", "9."}),
         {" ERROR in RIV1STRESS: entry    1 has a negative row or column (layer, row, column =     "
          "1"
          "    -2     3)",
          " text=         1        -2         3       10.       0.5        9."}},
        {"stage NaN",
         f10({"1", "2", "3", "NaN", "0.5", "9."}),
         {" ERROR in RIV1STRESS: file @FILE@, record 2: river stage = NaN is not finite !"}},
        {"negative conductance",
         f10({"1", "2", "3", "10.", "-0.5", "9."}),
         {" ERROR in RIV1STRESS: file @FILE@, record 2: conductance = -5.000000E-01 is not >= 0 "
          "!"}},
        {"infinite bottom",
         f10({"1", "2", "3", "10.", "0.5", "Inf"}),
         {" ERROR in RIV1STRESS: file @FILE@, record 2: bottom elevation = Infinity is not finite "
          "!"}},
        {"stage beyond its bound",
         f10({"1", "2", "3", "1e300", "0.5", "9."}),
         {" ERROR in RIV1STRESS: file @FILE@, record 2: river stage = 1.000000+300 is not within "
          "-1E5..1E5 !"}},
        {"conductance beyond its bound",
         f10({"1", "2", "3", "10.", "2.e10", "9."}),
         {" ERROR in RIV1STRESS: file @FILE@, record 2: conductance = 20000000000 is not at most "
          "1.00E+10 (1.00E+10 m2 a second) !"}},
        {"bottom beyond its bound",
         f10({"1", "2", "3", "10.", "0.5", "-100001."}),
         {" ERROR in RIV1STRESS: file @FILE@, record 2: bottom elevation = -100001 is not within "
          "-1E5..1E5 !"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        grid(2, 3, 4);
        input(RIVERS, "model.riv", i10({1}) + c.reach);
        auto& sc = state.STEUERCOM;
        // The console collects the messages of all cases, so only those added from here on are
        // compared.
        const std::size_t before = console().size();
        const common::Stop stop = expect_stop([&] {
            // With no lake rows the first reach is entry 1, the number the messages give.
            brisol::RIV1STRESS(state, state.FELDDESK.RIVLIST, sc.NRIVER, sc.MXRIVR, RIVERS,
                               flowtest::LISTING, 2, 0);
        });
        EXPECT_EQ(stop.status, common::EXIT_ERROR);
        const std::vector<std::string> all = console();
        EXPECT_EQ(std::vector<std::string>(all.begin() + std::ptrdiff_t(before), all.end()),
                  with_file(c.messages, brisol::input_file_name(state, RIVERS)));
        units().close(RIVERS);
    }
}

// Fixture that passes the arrays of the model state to CHD1RP as the package expects them, so that
// a test only prepares a grid, a file and the cells it looks at.
class ConstantHeads : public StressTest {
  protected:
    void read() {
        auto& sc = state.STEUERCOM;
        auto& f = state.FELDDESK;
        // Taken anew at each call, as a test may set up several grids. CHDLIST must hold at least
        // 15 x MXCHD values: 7 for each entry, then a second area of 8 for each entry.
        const std::size_t n = std::size_t(sc.NCELL), mx = std::size_t(sc.MXCHD);
        std::span<double> chd(f.CHDLIST);
        // IBOUND goes in whole, because the codes of the gas phase lie behind those of the liquid.
        // FELD128 and CELLCODES are cut to NCELL, one value per cell. The order of the four
        // companion arrays in braces matters: the saturation test expects the second, FELD026, to
        // be treated differently from the others.
        brisol::CHD1RP(state, chd.first(7 * mx), sc.NCHDS, sc.MXCHD, f.IBOUND, sc.NCOL, sc.NROW,
                       sc.NLAY, CHD, flowtest::LISTING, sc.NPhase, sc.NCELL, changed,
                       std::span<int>(f.FELD128).first(n), f.SWAT, f.HNEW, f.HOLD, f.CONC, f.CONC2,
                       state.STOFFDAT.DENS, std::span<const int>(f.CELLCODES).first(n), f.ZCENTRE,
                       f.PGAS, f.FELD032, {f.FELD027, f.FELD026, f.FELD025, f.FELD024},
                       chd.subspan(7 * mx, 8 * mx));
    }
    // Value k of entry n, both counted from 1: layer, row, column, start head, end head, start
    // saturation, end saturation.
    double chds(int n, int k) { return entry(state.FELDDESK.CHDLIST, 7, n, k); }
    int changed = 0;
};

TEST_F(ConstantHeads, BlockFormGivesCellsInLayerRowColumnOrder) {
    grid(2, 3, 4);
    // The word "block" in the second field turns the count into a number of blocks. The line gives
    // first and last layer, row and column, then the heads: layers 1 to 2, row 3, columns 1 to 4
    // make 2 x 1 x 4 = 8 cells.
    input(CHD, "name.ch", f10({"1", "block"}) + "1 2 3 3 1 4 10. 11.\n");
    read();
    auto& sc = state.STEUERCOM;
    ASSERT_EQ(sc.NCHDS, 8);
    // The column runs fastest, then the layer: entry 4 is layer 1, column 4, and entry 5 is layer
    // 2, column 1.
    for (int n = 1; n <= 8; ++n) {
        EXPECT_EQ(chds(n, 1), n <= 4 ? 1 : 2);
        EXPECT_EQ(chds(n, 2), 3);
        EXPECT_EQ(chds(n, 3), (n - 1) % 4 + 1);
        EXPECT_EQ(chds(n, 4), 10.0);
        EXPECT_EQ(chds(n, 5), 11.0);
        // Active cells become fixed cells.
        EXPECT_EQ(
            state.FELDDESK.IBOUND[brisol::cell_index(4, 3, int(chds(n, 1)), 3, int(chds(n, 3)))],
            -1);
    }
    EXPECT_EQ(changed, 8);
    const std::vector<std::string> lst = listing();
    // Two leading lines, the count, the heading, the rule, eight cells at 5 to 12 and the three
    // lines of the notice at 13 to 15.
    ASSERT_EQ(lst.size(), 16u);
    EXPECT_EQ(lst[2], "     8 SPECIFIED-HEAD CELLS");
    EXPECT_EQ(lst[3],
              "0               LAYER     ROW     COL   STRT HEAD   ENDING HEAD      STRT      "
              "ENDING--water saturation");
    EXPECT_EQ(lst[4], std::string(16, ' ') + std::string(70, '-'));
    EXPECT_EQ(lst[5],
              " Boundary cell     1        3       1    10.00         11.00         0.000    "
              "     0.000    ");
    EXPECT_EQ(lst[12],
              " Boundary cell     2        3       4    10.00         11.00         0.000    "
              "     0.000    ");
    EXPECT_EQ(std::vector<std::string>(lst.begin() + 13, lst.end()),
              (std::vector<std::string>{
                  "",
                  " ATTENTION: in file \"name.ch\" change of active/boundary cell index in     8 "
                  "cells !",
                  ""}));
    // The console receives the notice alone; the table of cells goes to the listing only.
    EXPECT_EQ(console(), std::vector<std::string>(lst.begin() + 13, lst.end()));
}

TEST_F(ConstantHeads, BlockFormBeyondTheTableStops) {
    grid(2, 3, 4);
    // The first block fits with its 8 cells; the second adds 4 and passes the limit of 10. The
    // keyword is accepted in capitals too.
    input(CHD, "name.ch", f10({"2", "BLOCK"}) + "1 2 3 3 1 4 10. 11.\n1 1 1 1 1 4 10. 11.\n");
    const common::Stop stop = expect_stop([&] { read(); });
    EXPECT_EQ(stop.status, common::EXIT_ERROR);
    EXPECT_EQ(listing().back(),
              " FATAL ERROR in CHD1RP: NCHDS (   12) > MXCHD (   10) max. boundary cells ");
    // A stop must not leave a count behind, not even that of the block that fitted.
    EXPECT_EQ(state.STEUERCOM.NCHDS, 0);
}

TEST_F(ConstantHeads, AktivLineMakesAFixedCellActiveWithItsStartPressure) {
    grid(2, 3, 4);
    auto& f = state.FELDDESK;
    const std::size_t c1 = brisol::cell_index(4, 3, 1, 1, 1),
                      c2 = brisol::cell_index(4, 3, 2, 3, 4);
    f.IBOUND[c1] = -1;
    f.ZCENTRE[c1] = 2.0;
    state.STOFFDAT.DENS[0] = 1000.0;  // transport code 0: the solvent density
    // Cutting the line at 50 columns drops its line end, so the word "aktiv" follows the five
    // fields in the same record. The second entry has a negative layer, which marks its heads as a
    // pressure entry; the -1 is the count record for the second read.
    input(CHD, "name.ch",
          i10({2}) + f10({"1", "1", "1", "12.", "13."}).substr(0, 50) + "  aktiv\n" +
              f10({"-2", "3", "4", "2.", "3."}) + i10({-1}));
    read();
    EXPECT_EQ(f.IBOUND[c1], 1);
    // The start head of 12 and not the end head of 13 sets the pressure: density x G x (12 - 2)
    // for the height above the cell centre, plus 100000.
    EXPECT_EQ(f.HNEW[c1], 1000.0 * G * 10.0 + 100000.0);
    EXPECT_EQ(f.HOLD[c1], f.HNEW[c1]);
    EXPECT_EQ(f.IBOUND[c2], -1);
    EXPECT_EQ(state.STEUERCOM.NCHDS, 1);  // only the fixed cell is listed in CHDS
    // The list keeps the sign of the layer, so the pressure entry can still be told from a head
    // entry later.
    EXPECT_EQ(chds(1, 1), -2.0);
    EXPECT_EQ(chds(1, 4), 2.0);
    // Both directions count: cell 1 went from fixed to active, cell 2 from active to fixed.
    EXPECT_EQ(changed, 2);
    const std::vector<std::string> lst = listing();
    EXPECT_EQ(lst[5],
              " Now active cell   1        1       1    12.00         13.00         0.000    "
              "     0.000    ");
    EXPECT_EQ(lst[6],
              " Boundary cell    -2        3       4    2.000         3.000         0.000    "
              "     0.000    ");
    read();
    EXPECT_EQ(listing().back(), "0REUSING CONSTANT-HEAD CELLS FROM LAST STRESS PERIOD");
    // A reuse keeps the count of listed cells, 1, and not the 2 entries of the file.
    EXPECT_EQ(state.STEUERCOM.NCHDS, 1);
}

TEST_F(ConstantHeads, InputErrorsStop) {
    struct Case {
        const char* what;
        std::string file;
        std::vector<std::string> messages;
        // Only the saturation case needs a two-phase model; the others run with the default 0.
        int nphase = 0;
    };
    // Three fields with nothing after them, so the start head is missing altogether. The expected
    // message pads this text with 70 blanks to 100 columns.
    const std::string blank4 = f10({"1", "1", "1"}).substr(0, 30);
    const std::string outside = f10({"0", "1", "1", "5.", "5."}).substr(0, 50);
    // The count of 11 is refused before an entry is read, so that file needs no further lines.
    // Line form and block form are both tried, because the same checks have to hold in each. The
    // negative layer in the NaN case is legal, which leaves the head as the only reason to stop.
    const Case cases[] = {
        {"word 4 blank",
         i10({1}) + blank4 + "\n",
         {" ERROR during READ of boundary conditions (CHD1RP) in no =    1 !",
          " text=" + blank4 + std::string(70, ' ')}},
        {"layer 0",
         i10({1}) + outside + "\n",
         {" ERROR in CHD1RP: entry    1 lies outside the grid (layer, row, column =     0     1"
          "     1)",
          " text=" + outside}},
        {"more lines than the table",
         i10({11}),
         {" FATAL ERROR in CHD1RP: NCHDS (   11) > MXCHD (   10) max. boundary cells "}},
        // Only the layer carries a sign (a pressure entry); heads are finite,
        // saturations at most 1.
        {"negative row",
         i10({1}) + f10({"1", "-1", "1", "5.", "5."}),
         {" ERROR in CHD1RP: entry    1 has a negative row or column (layer, row, column =     1"
          "    -1     1)",
          " text=" + f10({"1", "-1", "1", "5.", "5."}).substr(0, 50)}},
        {"negative column in block form",
         f10({"1", "block"}) + "1 1 1 1 -2 -1 5. 5.\n",
         {" ERROR in CHD1RP: entry    1 has a negative row or column (layer, row, column =     1"
          "     1    -2)",
          " text=1 1 1 1 -2 -1 5. 5."}},
        {"start head NaN",
         i10({1}) + f10({"-1", "1", "1", "NaN", "5."}),
         {" ERROR in CHD1RP: file @FILE@, record 2: start head = NaN is not finite !"}},
        {"end head infinite in block form",
         f10({"1", "block"}) + "1 1 1 1 1 2 5. -Inf\n",
         {" ERROR in CHD1RP: file @FILE@, record 2: end head = -Infinity is not finite !"}},
        {"end head beyond its bound",
         i10({1}) + f10({"1", "1", "1", "5.", "2147483648"}),
         {" ERROR in CHD1RP: file @FILE@, record 2: end head = 2147483648 is not within -1E5..1E5 "
          "!"}},
        {"start saturation above 1",
         i10({1}) + f10({"1", "1", "1", "5.", "5.", "1.5", "0.5"}),
         {" ERROR in CHD1RP: file @FILE@, record 2: start saturation = 1.500000E+00 is not at "
          "most 1 !"},
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        grid(2, 3, 4, c.nphase);
        input(CHD, "name.ch", c.file);
        const std::size_t before = console().size();
        const common::Stop stop = expect_stop([&] { read(); });
        EXPECT_EQ(stop.status, common::EXIT_ERROR) << c.what;
        const std::vector<std::string> all = console();
        EXPECT_EQ(std::vector<std::string>(all.begin() + std::ptrdiff_t(before), all.end()),
                  with_file(c.messages, brisol::input_file_name(state, CHD)))
            << c.what;
    }
}

// The boundary codes of a two-phase cell: liquid code c1, gas code c2.
struct CodeCase {
    const char* name;
    int c1, c2;
    bool aktiv;
    int new1, new2;
    // Counts cells, not codes: when both codes of the cell change it is still 1.
    int changes;
    int isupp;  // marker afterwards (7 = untouched)
};

// One inactive phase makes the whole cell inactive, even with "aktiv". Without the word, two
// active codes both become -1, while a cell with a fixed phase keeps its codes, except that -999
// beside a fixed liquid becomes -1. With "aktiv" the fixed code loses its sign and goes to both
// phases: (2, -3) gives (3, 3) and (-4, 2) gives (4, 4).
const CodeCase kCodes[] = {
    {"BothInactive", 0, 0, false, 0, 0, 0, 7},
    {"OneInactive", 0, 3, false, 0, 0, 1, 7},
    {"OneInactiveAktiv", 3, 0, true, 0, 0, 1, 7},
    {"BothActiveFixed", 5, 5, false, -1, -1, 1, 0},
    {"BothActiveAktiv", 5, 5, true, 5, 5, 0, 7},
    {"GasFixedAktiv", 2, -3, true, 3, 3, 1, 7},
    {"LiquidFixedAktiv", -4, 2, true, 4, 4, 1, 7},
    {"SuppressedFixed", -1, -999, false, -1, -1, 0, 0},
    {"BothFixedStay", -2, -3, false, -2, -3, 0, 7},
    {"GasFixedStays", 4, -3, false, 4, -3, 0, 7},
};

// ConstantHeads is already a GoogleTest fixture, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class TwoPhaseCodes : public ConstantHeads, public ::testing::WithParamInterface<CodeCase> {};

TEST_P(TwoPhaseCodes, CodeTable) {
    const CodeCase& c = GetParam();
    grid(1, 1, 2, 2);
    auto& f = state.FELDDESK;
    f.IBOUND[0] = c.c1;
    f.IBOUND[2] = c.c2;  // the gas block follows the NCELL liquid codes
    // A marker that differs from the 0 CHD1RP may write, so an untouched entry can be recognised.
    f.FELD128[0] = 7;
    // Seven fields fill 70 columns and the optional word comes straight after them. Its capital
    // letter shows that the case does not matter.
    input(CHD, "name.ch",
          i10({1}) + f10({"1", "1", "1", "4.", "5.", "0.3", "0.4"}).substr(0, 70) +
              (c.aktiv ? " Aktiv\n" : "\n"));
    read();
    EXPECT_EQ(f.IBOUND[0], c.new1);
    EXPECT_EQ(f.IBOUND[2], c.new2);
    EXPECT_EQ(changed, c.changes);
    EXPECT_EQ(f.FELD128[0], c.isupp);
    // An entry without "aktiv" is listed even if its cell ends up inactive; an activated one is
    // not.
    EXPECT_EQ(state.STEUERCOM.NCHDS, c.aktiv ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(CHD1RP, TwoPhaseCodes, ::testing::ValuesIn(kCodes),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConstantHeads, TwoPhaseSaturations) {
    grid(1, 1, 3, 2);
    auto& f = state.FELDDESK;
    state.STOFFDAT.DENS[0] = 1000.0;
    // Three different values, so each expected saturation can be traced to its cell.
    f.SWAT = {0.25, 0.6, 0.7};
    f.ZCENTRE = {0.0, 0.0, 1.0};
    // Cell 1 with saturations, cell 2 without (its SW is taken), cell 3 "aktiv"
    // with an unreadable saturation: reported, read again without saturations,
    // keeping those of the cell before.
    input(CHD, "name.ch",
          i10({3}) + f10({"1", "1", "1", "4.", "5.", "0.3", "0.4"}) +
              f10({"1", "1", "2", "4.", "5."}) +
              f10({"1", "1", "3", "11.", "5.", "x", "0.4"}).substr(0, 70) + " aktiv\n");
    read();
    EXPECT_EQ(chds(1, 6), 0.3);
    EXPECT_EQ(chds(1, 7), 0.4);
    // No saturations in the record: the cell's own 0.6 serves as both start and end value.
    EXPECT_EQ(chds(2, 6), 0.6);
    EXPECT_EQ(chds(2, 7), 0.6);
    EXPECT_EQ(f.FELD027[1], 0.6);
    EXPECT_EQ(f.FELD025[1], 0.6);
    EXPECT_EQ(f.FELD024[1], 0.6);
    EXPECT_EQ(f.FELD026[1], 0.0);  // the second companion is not set
    // The activated cell: start saturation 0.6 kept from cell 2, pressures from the head.
    EXPECT_EQ(f.SWAT[2], 0.6);
    EXPECT_EQ(f.FELD026[2], 0.6);
    // The head of 11 over a cell centre at 1 gives 10 m of water. Liquid pressure, gas pressure
    // and FELD032 all start from this one value.
    const double p = 1000.0 * G * (11.0 - 1.0) + 100000.0;
    EXPECT_EQ(f.HNEW[2], p);
    EXPECT_EQ(f.PGAS[2], p);
    EXPECT_EQ(f.FELD032[2], p);
    // The same message ends the run when the heads cannot be read; here it is only a report, as
    // the entry is still usable without its saturations.
    EXPECT_EQ(console().at(0), " ERROR during READ of boundary conditions (CHD1RP) in no =    3 !");
}

}  // namespace
