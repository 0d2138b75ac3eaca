// Tests of the field output: the scale factors and lines of the text tables,
// the Tecplot zones of TECRZ and TECRZR (missing cells, the temperature rise),
// and the dialog AUSGDIA driven over the console. Expected record lines come
// from gfortran with the same edit formats.
#include "calvex/utube/field_output.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "calvex/utube/utube_arrays.h"
#include "utube_test_support.h"

namespace calvex {
namespace {

using test::ConsoleScript;
using test::contains;
using test::lines;

// A grid of ima x kma cells: R = 0.5 i, ZKO = -1.5 k, field = 10 k + i,
// every cell of code 1.
class FieldOutputTest : public test::UTubeJobTest {
  protected:
    // Sets ima and kma in the job state as well as the arrays, because at() and saeule() take
    // their strides from there. It has to run before either of them, and a second call drops
    // whatever a test has changed in the arrays.
    void grid(int ima, int kma) {
        EWSCOM& e = state.ewscom;
        e.ima = ima;
        e.kma = kma;
        const std::size_t n = static_cast<std::size_t>(ima * kma);
        R.assign(n, 0.0);
        RA.assign(n, 0.0);
        field.assign(n, 0.0);
        ZELLTYP.assign(n, 1);
        // ZKO holds one layer more than the other arrays; the loop below fills layers 1 to kma, so
        // the extra one stays 0.
        ZKO.assign(static_cast<std::size_t>(ima * (kma + 1)), 0.0);
        SAEULE.assign(static_cast<std::size_t>(SAEULE_FIELDS * SAEULE_COLUMNS * kma), 0.0);
        for (int k = 1; k <= kma; ++k) {
            for (int i = 1; i <= ima; ++i) {
                R[at(i, k)] = 0.5 * i;
                RA[at(i, k)] = 0.5 * i + 0.25;
                ZKO[at(i, k)] = -1.5 * k;
                field[at(i, k)] = 10.0 * k + i;
            }
        }
    }
    // Turns the 1-based (i, k) into a 0-based index, layer after layer: with ima = 3, cell (1, 2)
    // is index 3. The width is read from the state at each call, so changing ewscom.ima afterwards
    // moves every later access.
    std::size_t at(int i, int k) const {
        return static_cast<std::size_t>((k - 1) * state.ewscom.ima + i - 1);
    }
    // The value number f runs fastest, then the layer, then the column: with kma = 3, layer 1 of
    // column 2 starts at 3 * SAEULE_FIELDS. All three arguments count from 1.
    double& saeule(int f, int k, int c) {
        return SAEULE[static_cast<std::size_t>(f - 1) +
                      SAEULE_FIELDS *
                          static_cast<std::size_t>((k - 1) + state.ewscom.kma * (c - 1))];
    }
    // Does not open the unit itself, since TECRZ takes the file name. At the default time 0 the
    // tests expect the file to hold just the zone of the latest call, which lets a test use one
    // name repeatedly.
    void tecrz(const std::string& name, int i1, int i2, int k1, int k2, int kind,
               double time = 0.0) {
        TECRZ(state, name, UNIT_FIELD_OUTPUT, i1, i2, k1, k2, R, ZKO, field, time, ZELLTYP, kind);
    }
    // AUSGRZ into a fresh file; returns its lines.
    std::vector<std::string> table(int i1, int i2, int k1, int k2, int kind, double& radial,
                                   double& vertical) {
        // AUSGRZ gets a unit number and no name, so the file must be open before the call. Opening
        // with replace keeps lines of a preceding call out of the result.
        EXPECT_EQ(state.units.open(UNIT_FIELD_OUTPUT, "table.txt", common::OpenStatus::replace), 0);
        AUSGRZ(state, ZELLTYP, R, ZKO, field, i1, i2, k1, k2, kind, SAEULE, UNIT_FIELD_OUTPUT,
               radial, vertical, RA);
        // AUSGRZ is expected to close the unit; the records are read back through the file name
        // directly afterwards.
        EXPECT_FALSE(state.units.is_open(UNIT_FIELD_OUTPUT));
        return test::read_records("table.txt");
    }
    // R, RA, ZKO, field and ZELLTYP share the index of at(), so a test can move the radius or
    // depth of a single cell. SAEULE has its own layout, reached through saeule().
    std::vector<double> R, RA, ZKO, field, SAEULE;
    std::vector<int> ZELLTYP;
};

TEST_F(FieldOutputTest, TemperatureTableScalesByTheAspectRatioOfTheWindow) {
    grid(3, 2);
    // Only column 1 is lowered: -1.5 - (-101.5) = 100. Columns 2 and 3 keep a height of 1.5 m, so
    // the expected factors come out only when the height is taken in the window's first column.
    ZKO[at(1, 2)] = -101.5;  // window height 100 m
    struct Case {
        double radius;  // R(i2, 1)
        int k2;
        double radial, vertical;
    };
    // The last two cases have a window of a single layer and therefore no height to divide by;
    // both factors must stay 1 for the smallest and the largest radius alike.
    const Case cases[] = {
        {20.0, 2, 2.0, 1.0},    {10.0, 2, 10.0, 1.0},   {5.0, 2, 20.0, 1.0},
        {0.9, 2, 100.0, 1.0},   {0.45, 2, 200.0, 1.0},  {0.05, 2, 1000.0, 1.0},
        {50.0, 2, 1.0, 1.0},    {500.0, 2, 1.0, 1.0},   {600.0, 2, 1.0, 2.0},
        {2000.0, 2, 1.0, 10.0}, {6000.0, 2, 1.0, 20.0}, {20000.0, 2, 1.0, 100.0},
        {0.05, 1, 1.0, 1.0},    {20000.0, 1, 1.0, 1.0},
    };
    for (const Case& c : cases) {
        // Layer 2 keeps its radius of 1.5, so the factor has to come from the radius in layer 1.
        R[at(3, 1)] = c.radius;
        // The factors go in by reference and are read back after the call. They start at 1 each
        // time so that the result of the preceding case cannot pass for the new one.
        double radial = 1.0, vertical = 1.0;
        table(1, 3, 1, c.k2, FIELD_TEMPERATURE, radial, vertical);
        EXPECT_EQ(radial, c.radial) << c.radius << " " << c.k2;
        EXPECT_EQ(vertical, c.vertical) << c.radius << " " << c.k2;
        // The drawdown table keeps the factors 1.
        radial = vertical = 1.0;
        table(1, 3, 1, c.k2, FIELD_DRAWDOWN, radial, vertical);
        EXPECT_EQ(radial, 1.0);
        EXPECT_EQ(vertical, 1.0);
    }
}

// The column is the outer loop and the layer the inner one: cells (1,1), (2,2), (3,1), (3,2). Of
// the six cells, (2,1) drops out for its code 0 and (1,2) for its radius 0. Only the first line
// carries the two factors at its end.
TEST_F(FieldOutputTest, TemperatureTableListsTheCellsColumnByColumn) {
    grid(3, 2);
    // Radius and depth of (3, 1) differ from those of its column and layer neighbours, which shows
    // that each line takes both from its own cell.
    R[at(3, 1)] = 2.5;
    ZKO[at(3, 1)] = -5.0;
    field[at(3, 1)] = 11.125;
    ZELLTYP[at(2, 1)] = 0;                // no cell
    R[at(1, 2)] = 0.0;                    // on the axis
    double radial = 1.0, vertical = 1.0;  // ratio 2.5 / 1.5: no factor
    const std::vector<std::string> lines = table(1, 3, 1, 2, FIELD_TEMPERATURE, radial, vertical);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "  5.00000E-01  -1.50000E+00   1.10000E+01      1.000E+00  1.000E+00");
    EXPECT_EQ(lines[1], "  1.00000E+00  -3.00000E+00   2.20000E+01");
    EXPECT_EQ(lines[2], "  2.50000E+00  -5.00000E+00   1.11250E+01");
    EXPECT_EQ(lines[3], "  1.50000E+00  -3.00000E+00   2.30000E+01");
}

// For this kind the third and fourth window arguments are value numbers of SAEULE, not layers. The
// layers listed come from kmai and the cell codes.
TEST_F(FieldOutputTest, ProbeRecordTableListsTheLayersOfEachColumn) {
    grid(3, 3);
    state.ewscom.NSAEUL = 2;
    state.ewscom.kmai = {2, 1, 0, 0, 0};
    // Each value names its own origin: 3.11 is value 3 of layer 1 in column 1, and 4.21 is value 4
    // of layer 1 in column 2. A mixed-up index therefore shows in the printed digits.
    for (int c = 1; c <= 2; ++c)
        for (int k = 1; k <= 3; ++k)
            for (int f = 1; f <= 26; ++f) saeule(f, k, c) = f + 0.01 * k + 0.1 * c;
    // Value 2 is the wall thickness. With RA(2, 1) = 1.25 it makes the outer radius 1.75 expected
    // in the second table.
    saeule(2, 1, 2) = 0.5;
    // kmai gives column 1 two layers, but layer 2 has code 0 there and is left out, so both
    // columns end up with one line.
    ZELLTYP[at(1, 2)] = 0;
    double radial = 1.0, vertical = 1.0;
    std::vector<std::string> lines = table(1, 2, 3, 4, FIELD_PROBE_RECORDS, radial, vertical);
    const std::vector<std::string> expected = {
        "  Radius,m        z,m         Daten",
        "",
        " 5.00000E-01  -1.50000E+00     3.110E+00  4.110E+00",
        "",
        " 1.00000E+00  -1.50000E+00     3.210E+00  4.210E+00",
    };
    EXPECT_EQ(lines, expected);
    // From value 25 on: depth, outer probe radius (RA of column 2 and its
    // wall) and the values, the fourth on a line of its own.
    lines = table(2, 2, 25, 26, FIELD_PROBE_RECORDS, radial, vertical);
    // Values 25 and 26 of layer 1 in column 2 are 25 + 0.01 + 0.2 = 25.21 and 26.21. Three numbers
    // fill a line, which pushes the 26.21 onto the next.
    const std::vector<std::string> frost = {
        "     z,m        Aussenradius,m  Frostradius,m",
        "",
        "-1.500E+00       1.750E+00       2.521E+01",
        " 2.621E+01",
    };
    EXPECT_EQ(lines, frost);
}

TEST_F(FieldOutputTest, TecplotZoneOfOneCell) {
    grid(3, 2);
    tecrz("one.plt", 2, 2, 1, 1, FIELD_TEMPERATURE);
    EXPECT_FALSE(state.units.is_open(UNIT_FIELD_OUTPUT));
    const std::vector<std::string> expected = {
        " VARIABLES = \"R\" \"Z\" \"Temperatur, Grd.C\"",
        " ZONE T = \"   1  \" I =    1 K =    1 J =  1 F = Point",
        "  1.00000E+00 -1.50000E+00  1.20000E+01",
    };
    EXPECT_EQ(test::read_records("one.plt"), expected);
    // Another time appends a zone without a variables line.
    tecrz("one.plt", 1, 3, 2, 2, FIELD_TEMPERATURE, 1.0);
    const std::vector<std::string> lines = test::read_records("one.plt");
    // Three lines from the first call, then one zone line and the three cells of layer 2.
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[3], " ZONE T = \"   1  \" I =    3 K =    1 J =  1 F = Point");
    EXPECT_EQ(lines[6], "  1.50000E+00 -3.00000E+00  2.30000E+01");
}

// The table turns into a rise when the values of the window lie below GENAU. The signs are then
// changed in the caller's field itself, not in a copy, and only inside the window.
TEST_F(FieldOutputTest, DrawdownBelowTheAccuracyEverywhereIsWrittenAsARise) {
    grid(3, 2);
    state.ewscom.GENAU = 0.1;
    struct Case {
        std::array<double, 3> layer1;  // window: layer 1, columns 1..3
        bool rise;
    };
    const Case cases[] = {
        {{-0.5, 0.05, -2.0}, true},
        {{-0.5, 0.1, -2.0}, false},   // one value not below the bound
        {{-1e25, 0.05, -2.0}, true},  // values up to -1e20 do not count
        {{-1e25, -1e21, -1e30}, true},
    };
    for (const Case& c : cases) {
        // Refilled for each case because the preceding call may have left the values with changed
        // signs.
        for (int i = 1; i <= 3; ++i) field[at(i, 1)] = c.layer1[static_cast<std::size_t>(i - 1)];
        // Cell (1, 2) lies in layer 2, outside the window, and must keep its value and sign.
        const double outside = field[at(1, 2)];
        tecrz("drawdown.plt", 1, 3, 1, 1, FIELD_DRAWDOWN);
        const std::vector<std::string> lines = test::read_records("drawdown.plt");
        // Two heading lines and three cells. The count stays the same from case to case, so each
        // call at time 0 starts the file anew.
        ASSERT_EQ(lines.size(), 5u);
        EXPECT_EQ(lines[0], c.rise ? " VARIABLES = \"R\" \"Z\" \"Temperaturerhoehung, K\""
                                   : " VARIABLES = \"R\" \"Z\" \"Temperaturabsenkung, K\"");
        for (int i = 1; i <= 3; ++i) {
            const double v = c.layer1[static_cast<std::size_t>(i - 1)];
            EXPECT_EQ(field[at(i, 1)], c.rise ? -v : v);
        }
        EXPECT_EQ(field[at(1, 2)], outside);
    }
    // The file still holds the last case. Its very large negative values change sign like the
    // others: -1e25 is written as 1e25.
    EXPECT_EQ(test::read_records("drawdown.plt")[2], "  5.00000E-01 -1.50000E+00  1.00000E+25");
    field[at(1, 1)] = -0.5;
    field[at(2, 1)] = 0.05;
    field[at(3, 1)] = -2.0;
    tecrz("drawdown.plt", 1, 3, 1, 1, FIELD_DRAWDOWN);
    EXPECT_EQ(test::read_records("drawdown.plt")[3], "  1.00000E+00 -1.50000E+00 -5.00000E-02");
}

// In layer 1, cells 1 and 2 both take the 13 of cell 3, while cell 4 has nothing to its right and
// gets -1e30. The replacement goes to the file for missing cells only; a cell with a code prints
// its own value.
TEST_F(FieldOutputTest, MissingCellsTakeTheValueOfTheNextCellToTheRight) {
    grid(4, 2);
    // Layer 1: codes 0 0 1 0; layer 2: 0 1 1 1 with a marker value in column 2.
    for (int i : {1, 2, 4}) ZELLTYP[at(i, 1)] = 0;
    ZELLTYP[at(1, 2)] = 0;
    // The code here is 1, so the cell prints its -5e29 unchanged. It does not lend that value to
    // the missing cell on its left, which passes over it and takes 23 from column 3.
    field[at(2, 2)] = -5e29;
    tecrz("missing.plt", 1, 4, 1, 2, FIELD_TEMPERATURE);
    const std::vector<std::string> expected = {
        " VARIABLES = \"R\" \"Z\" \"Temperatur, Grd.C\"",
        " ZONE T = \"   1  \" I =    4 K =    2 J =  1 F = Point",
        "  5.00000E-01 -1.50000E+00  1.30000E+01",
        "  1.00000E+00 -1.50000E+00  1.30000E+01",
        "  1.50000E+00 -1.50000E+00  1.30000E+01",
        "  2.00000E+00 -1.50000E+00 -1.00000E+30",
        "  5.00000E-01 -3.00000E+00  2.30000E+01",
        "  1.00000E+00 -3.00000E+00 -5.00000E+29",
        "  1.50000E+00 -3.00000E+00  2.30000E+01",
        "  2.00000E+00 -3.00000E+00  2.40000E+01",
    };
    EXPECT_EQ(test::read_records("missing.plt"), expected);
    // The search ends at the window's last column.
    tecrz("missing.plt", 1, 2, 1, 1, FIELD_TEMPERATURE);
    // Column 3 holds 13 but lies one column beyond this window, so both cells are written as
    // -1e30.
    const std::vector<std::string> lines = test::read_records("missing.plt");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[2], "  5.00000E-01 -1.50000E+00 -1.00000E+30");
}

// A cell counts as present through its own code or through angular cell 1 of the per-angle table.
// Cell (1, 2) has code 1 and a table entry of 0 and still prints 21; cell (1, 1) has code 0 and
// prints 11 thanks to its entry.
TEST_F(FieldOutputTest, RingPipeTwinCountsCellsOfThePerAngleTable) {
    grid(3, 2);
    for (int i = 1; i <= 3; ++i) ZELLTYP[at(i, 1)] = 0;
    ZELLTYP[at(3, 2)] = 0;
    // From here on at() would reckon with a width of 99, so all single cells are set before this
    // line.
    state.ewscom.ima = 99;  // TECRZR takes the grid of technology r
    // With this bound a value of 0.5 would still be labelled a rise. The last check below expects
    // the other label and so tells the two bounds apart.
    state.ewscom.GENAU = 1e9;
    EWSCOMR& r = state.ewscomr;
    r.ima = 3;
    r.JMA = 4;
    r.IRING = 2;
    r.GENAU = 0.1;
    // Four angular cells, two ring columns and two layers, 16 entries in all. The table covers the
    // IRING columns only, not the whole width of the grid.
    std::vector<int> per_angle(static_cast<std::size_t>(r.JMA * r.IRING * 2), 0);
    // The angular cell runs fastest, then the column, then the layer: entry (2, 2, 1) is index 1 +
    // 4 * 1 = 5.
    auto entry = [&](int j, int i, int k) -> int& {
        return per_angle[static_cast<std::size_t>((j - 1) + r.JMA * ((i - 1) + r.IRING * (k - 1)))];
    };
    entry(1, 1, 1) = 5;  // present through the angular cell 1
    entry(2, 2, 1) = 1;  // only angular cell 2: not counted
    entry(1, 2, 2) = 1;  // column 3 lies outside the ring region
    TECRZR(state, "ring.plt", UNIT_FIELD_OUTPUT, 1, 3, 1, 2, R, ZKO, field, 0.0, ZELLTYP,
           FIELD_TEMPERATURE, per_angle);
    const std::vector<std::string> expected = {
        " VARIABLES = \"R\" \"Z\" \"Temperatur, Grd.C\"",
        " ZONE T = \"   1  \" I =    3 K =    2 J =  1 F = Point",
        "  5.00000E-01 -1.50000E+00  1.10000E+01",
        "  1.00000E+00 -1.50000E+00 -1.00000E+30",
        "  1.50000E+00 -1.50000E+00 -1.00000E+30",
        "  5.00000E-01 -3.00000E+00  2.10000E+01",
        "  1.00000E+00 -3.00000E+00  2.20000E+01",
        "  1.50000E+00 -3.00000E+00 -1.00000E+30",
    };
    EXPECT_EQ(test::read_records("ring.plt"), expected);
    // The accuracy bound of technology r decides the drawdown label.
    for (double& v : field) v = 0.05;
    TECRZR(state, "ring.plt", UNIT_FIELD_OUTPUT, 1, 3, 1, 2, R, ZKO, field, 0.0, ZELLTYP,
           FIELD_DRAWDOWN, per_angle);
    EXPECT_EQ(test::read_records("ring.plt")[0],
              " VARIABLES = \"R\" \"Z\" \"Temperaturerhoehung, K\"");
    // Every cell is set again, since the preceding call wrote a rise and may have changed the
    // signs. 0.5 is not below the bound of 0.1, which brings back the other label.
    for (double& v : field) v = 0.5;
    TECRZR(state, "ring.plt", UNIT_FIELD_OUTPUT, 1, 3, 1, 2, R, ZKO, field, 0.0, ZELLTYP,
           FIELD_DRAWDOWN, per_angle);
    EXPECT_EQ(test::read_records("ring.plt")[0],
              " VARIABLES = \"R\" \"Z\" \"Temperaturabsenkung, K\"");
}

// The dialog of a coaxial water probe (columns 1 and 2) in the folder sub.
class FieldDialogTest : public FieldOutputTest {
  protected:
    // The order matters: the grid has to exist before saeule() writes into it. The job lies in a
    // subfolder so that the tests can see where the named files are put.
    void SetUp() override {
        FieldOutputTest::SetUp();
        std::filesystem::create_directories("sub");
        test::set_job(state, "sub/job");
        grid(4, 3);
        EWSCOM& e = state.ewscom;
        e.IMEDIUM = -1;
        e.NSAEUL = 2;
        e.kmai = {2, 2, 0, 0, 0};
        e.IEIN = 2;
        e.IAUS = 1;
        e.Tkenn = -2.5;
        // Value 1 of layer 1 is the circuit code behind the legend's water lines: -1 in column 2
        // prints the injection, -3 in column 1 the closed circuit.
        saeule(1, 1, 2) = -1.0;
        saeule(1, 1, 1) = -3.0;
        job_path = common::fixed_length("sub/job_h2o", JOB_NAME_LENGTH);
    }
    // Runs the dialog for stress period 3 on the given answers. A question asked too often runs
    // out of input and shows as a stop; one asked too seldom leaves lines unread. Both fail the
    // test, so the answers must match the questions exactly.
    std::string dialog(const std::string& answers, int kind) {
        ConsoleScript console(answers);
        const auto stop = test::run_to_stop(
            [&] { AUSGDIA(state, 3, field, ZELLTYP, RA, R, ZKO, kind, R, R, SAEULE, job_path); });
        EXPECT_FALSE(stop.has_value());
        EXPECT_EQ(console.unread_lines(), 0);
        return console.output();
    }
    static int count(const std::string& text, const std::string& part) {
        int n = 0;
        for (std::size_t at = text.find(part); at != std::string::npos;
             at = text.find(part, at + 1))
            ++n;
        return n;
    }
    std::string job_path;
};

// The 3 here and in the name question is the stress period that dialog() passes.
constexpr const char* kFormQuestion =
    " File für ASCII (Excel, Surfer) oder TECPLOT nach Stressperiode =     3 (a/t/n) ? \n";
constexpr const char* kNameQuestion =
    " Stress=    3,  Name des Files (*.DAT, max.  20 Zeichen)  ? \n";
// The numbers follow from SetUp: 4 and 3 are the grid, i = 2 is NSAEUL and k = 2 comes from kmai.
// Changing any of these there changes this text.
constexpr const char* kInfo =
    " *** INFO zu Radien (max=   4) und Schichten (max=   3) ******\n"
    "        Äusserster Fliessraum der Wärmesonde bei i =   2\n"
    "        Sohle der Wärmesonde (unteres Ende) bei k =    2\n"
    "  Input Radius-Nr.i (von,bis) und Schicht-Nr.k(von,bis): i1,i2,k1,k2 (ENTER = "
    "Maximalwerte ?\n";

TEST_F(FieldDialogTest, TemperatureTableAndTecplotFileWithTheQuestionsAskedAgain) {
    // Step by step: x repeats the form question and A is accepted; the empty name and the one of
    // 21 letters repeat the name question; column 0 gives the range error; letters repeat the
    // window question without a message; the empty line writes the table. The second round writes
    // the Tecplot file for cell (2, 1), and n ends the dialog.
    const std::string out = dialog(lines({"x", "A", "", "abcdefghijklmnopqrstu", "t9.txt",
                                          "0,1,1,1", "a b c d", "", "T", "t9.plt", "2 2 1 1", "n"}),
                                   FIELD_TEMPERATURE);
    const std::string title = "\n Nächste Speicherung von Temperatur" + std::string(20, ' ') + "\n";
    EXPECT_TRUE(
        contains(out, title + kFormQuestion + kFormQuestion + kNameQuestion + kNameQuestion +
                          " FEHLER: Name des Files länger als  20 Zeichen !\n" + kNameQuestion +
                          kInfo + " FEHLER in Bereichsdaten, (i= 1...ima, k=1...kma)     !\n" +
                          kInfo + kInfo + title + kFormQuestion));
    // Three rounds: table, Tecplot file and the closing n. The form question comes once more for
    // the x, and the window question four times: three in the first round and one in the second.
    EXPECT_EQ(count(out, title), 3);
    EXPECT_EQ(count(out, kFormQuestion), 4);
    EXPECT_EQ(count(out, kInfo), 4);
    // The empty window means every cell.
    const std::vector<std::string> table = test::read_records("sub/t9.txt");
    // Four columns times three layers. The last line is cell (4, 3) with 10 * 3 + 4 = 34.
    ASSERT_EQ(table.size(), 12u);
    EXPECT_EQ(table[0], "  5.00000E-01  -1.50000E+00   1.10000E+01      1.000E+00  1.000E+00");
    EXPECT_EQ(table[11], "  2.00000E+00  -4.50000E+00   3.40000E+01");
    const std::vector<std::string> tecplot = test::read_records("sub/t9.plt");
    ASSERT_EQ(tecplot.size(), 3u);
    EXPECT_EQ(tecplot[2], "  1.00000E+00 -1.50000E+00  1.20000E+01");
    // The file belongs in the folder of the job path, not in the working directory.
    EXPECT_FALSE(std::filesystem::exists("t9.txt"));
}

TEST_F(FieldDialogTest, ProbeRecordsWithLayoutLegendAndATextTableForT) {
    // Column 3 of the first window lies past the two probe columns, so the error appears and the
    // whole legend is printed a second time before the empty line is accepted.
    const std::string out =
        dialog(lines({"t", "r7.txt", "1 3 2 26", "", "n"}), FIELD_PROBE_RECORDS);
    const std::string block =
        " *** INFO zu Radien (max=   4) und Schichten (max=   3) ******\n"
        "        Wasser-Injektion,        Radius-Nr. =  2\n"
        "        Wasser-geschlossener Kreislauf, Radius-Nr. =  1\n"
        "\n"
        " INFO:  Bedeutung der Parameternummern j :\n"
        "     (2)  Wanddicke des Rohres, m\n"
        "     (3)  Wärmleitfähigkeit des Rohrmaterials, W/(m K)\n"
        "     (4)  Absolutdruck p (Pa)\n"
        "     (5)  Temperatur (Grad C) \n"
        "     (6)  Massenstrom Ammoniak-Flüssig (kg/s, abwärts=positiv, aufwärts=negativ)\n"
        "     (7)  Geschwindigkeit, m/s\n"
        "     (8)  Dampfstrom-Quelle (kg/s)\n"
        "     (9)  Wärmeübergangszahl-innen, W/(m2 K)\n"
        "     (10) Wärmeübergangszahl-aussen, W/(m2 K)\n"
        "     (11) Filmdicke, m\n"
        "     (12) Quellen an Ammoniakdampf, kg/s\n"
        "     (13) Senken an Ammoniakdampf, kg/s\n"
        "     (14) Massenstrom Gas, kg/s, abwärts=positiv\n"
        "     (15) Rohrmaterial außen, - Dichte, kg/m3\n"
        "     (16)                     - Spezifische Wärmekapazität, J/(kg K)\n"
        "     (17)                     - Wärmeleitfähigkeit, W/(m K)\n"
        "     (18) oberer Elementerand, Massenstrom, kg/s \n"
        "     (19) oberer Elementerand, Temperatur, Grad C\n"
        "     (20) oberer Elementerand, Druck, Pa absolut\n"
        "     (21) unterer Elementerand, Massenstrom, kg/s \n"
        "     (22) unterer Elementerand, Temperatur, Grad C\n"
        "     (23) unterer Elementerand, Druck, Pa absolut\n"
        "     (24) Quelle für Heissdampf, aus Injektionsrohr, kg/s\n"
        "     (25) mittlere Temperatur zwischen Raum iringmax und iringmax+1\n"
        "          (im äußersten Ringraum, i1 = i2 =  2 gespeichert !\n"
        "          (nach Wärmewiderständen gewogen gemittelt, diese Temperatur ist zum "
        "Vergleich mit Messwerten geeignet.)\n"
        "     (26) Frostradius in m (jeweils logarithmisch zwischen Zellmittelpunkten "
        "gemittelt)\n"
        "          (im ersten Ringraum, i1 = i2 = 1 gespeichert !)\n"
        "     (26) Kennradius (bei Kenntemperatur = -2.50E+00°C), in m \n"
        "          (im zweiten Ringraum, i1 = i2 = 2 gespeichert !)\n"
        " Input Ringraum-Radius-Nr.i (von,bis) und Parameter-Nr.j (von,bis):  i1,i2,j1,j2 "
        "(ENTER = Maximalwerte) ? \n";
    EXPECT_TRUE(contains(out, "\n Nächste Speicherung von Ringraum" + std::string(22, ' ') + "\n" +
                                  kFormQuestion + kNameQuestion + block +
                                  " FEHLER in Ringraumdaten, (i= 1...iringmax, j=2...25)     !\n" +
                                  block));
    EXPECT_EQ(count(out, block), 2);
    // The empty window: both columns, values 2 to 26, each layer of the column.
    const std::vector<std::string> table = test::read_records("sub/r7.txt");
    // The heading, then for each of the two columns an empty line and its two layers: 1 + 2 * 3.
    ASSERT_EQ(table.size(), 7u);
    EXPECT_EQ(table[0], "  Radius,m        z,m         Daten");
    EXPECT_EQ(table[1], "");
    EXPECT_EQ(table[4], "");
    EXPECT_EQ(table[2].substr(0, 28), " 5.00000E-01  -1.50000E+00  ");
    // The 25 values 2 to 26 stand on one line, 11 characters each, after 29 characters for radius,
    // depth and spacing: 304 in all.
    EXPECT_EQ(table[2].size(), 30u + 25u * 11u - 1u);
    EXPECT_FALSE(std::filesystem::exists("sub/r7.plt"));
}

// The ammonia lines come from IKM1 to IKM3, each naming its column. With IEIN and IAUS at 0, the
// circuit codes that SetUp left in SAEULE print no water line.
TEST_F(FieldDialogTest, LayoutLinesOfAType3Evaporator) {
    EWSCOM& e = state.ewscom;
    e.IMEDIUM = 1;
    e.NSAEUL = 3;
    e.kmai = {2, 2, 2, 0, 0};
    e.IEIN = e.IAUS = 0;
    e.IKM1 = 1;
    e.IKM2 = 2;
    e.IKM3 = 3;
    const std::string out = dialog(lines({"a", "r.txt", "", "n"}), FIELD_PROBE_RECORDS);
    EXPECT_TRUE(contains(out,
                         " *** INFO zu Radien (max=   4) und Schichten (max=   3) ******\n"
                         "        Ammoniak-Heissgas,               Radius-Nr. =  1\n"
                         "        Ammoniak-Kaltgas,                Radius-Nr. =  2\n"
                         "        Ammoniak-Film,                   Radius-Nr. =  3\n"
                         "\n INFO:  Bedeutung der Parameternummern j :\n"));
    EXPECT_TRUE(contains(out, "(im äußersten Ringraum, i1 = i2 =  3 gespeichert !\n"));
    // The heading, then an empty line and two layers for each of the three columns.
    EXPECT_EQ(test::read_records("sub/r.txt").size(), 1u + 3u * 3u);
}

// Each case switches on other lines of the layout. Column 2 keeps its code -1 from SetUp, hence
// the injection line in all three, while column 1 prints nothing for -1, production for -2 and the
// circuit with its two temperatures for -4.
TEST_F(FieldDialogTest, LayoutLinesOfTheFurtherColumnsAndCircuits) {
    struct Case {
        int IKMZ, injection_end, IKM1, hot_gas_end, IKM3, KFILM0;
        double code_out;
        std::string lines;
    };
    const Case cases[] = {
        {4, 7, 0, 0, 0, 0, -1.0,
         "        Ammoniak-Flüssig-Injektionsrohr, Radius-Nr. =  4, Rohrende bei Schicht-Nr. =  "
         "7\n"
         "        Wasser-Injektion,        Radius-Nr. =  2\n"},
        {0, 0, 3, 12, 5, 2, -2.0,
         "        Ammoniak-Heissgas im Rohr,       Radius-Nr. =  3, Rohrende bei Schicht-Nr. = "
         "12\n"
         "        Ammoniak-Film, keine Verdampf.   Radius-Nr. =  5, Verdampfungsbeginn bei "
         "Schicht-Nr. =  2\n"
         "        Wasser-Injektion,        Radius-Nr. =  2\n"
         "        Wasser-Produktion,       Radius-Nr. =  1\n"},
        {0, 0, 0, 0, 0, 0, -4.0,
         "        Wasser-Injektion,        Radius-Nr. =  2\n"
         "        Wasser-geschlossenere Kreislauf mit Klimatisierung, Radius-Nr. =  1\n"
         "        T-Klima-Vorlauf= 1.800E+01, T-Klima-Rücklauf= 1.200E+01\n"},
    };
    // Value 19 of layer 1 supplies the temperatures of the third case: 18 from column 1 as
    // Vorlauf, 12 from column 2 as Rücklauf.
    saeule(19, 1, 1) = 18.0;
    saeule(19, 1, 2) = 12.0;
    for (const Case& c : cases) {
        // The state lasts from case to case, so every field is assigned each time, zeros included;
        // otherwise a line of the preceding case would appear again.
        EWSCOM& e = state.ewscom;
        e.IKMZ = c.IKMZ;
        e.injection_end_layer = c.injection_end;
        e.IKM1 = c.IKM1;
        e.hot_gas_end_layer = c.hot_gas_end;
        e.IKM3 = c.IKM3;
        e.KFILM0 = c.KFILM0;
        saeule(1, 1, 1) = c.code_out;
        const std::string out = dialog(lines({"a", "r.txt", "", "n"}), FIELD_PROBE_RECORDS);
        // The expected lines are tied to the heading before them and the legend after them, so an
        // additional or missing line fails as well.
        EXPECT_TRUE(contains(out, "(max=   3) ******\n" + c.lines +
                                      "\n INFO:  Bedeutung der Parameternummern j :\n"))
            << out;
    }
}

// The empty name makes the dialog ask again, and no answer is left. The helper dialog() cannot be
// used here because it expects the run to end without a stop.
TEST_F(FieldDialogTest, EndOfInputAtAQuestionAskedAgainStops) {
    ConsoleScript console(lines({"a", ""}));
    const auto stop = test::run_to_stop([&] {
        AUSGDIA(state, 3, field, ZELLTYP, RA, R, ZKO, FIELD_DRAWDOWN, R, R, SAEULE, job_path);
    });
    ASSERT_TRUE(stop.has_value());
    EXPECT_EQ(stop->status, common::EXIT_INPUT_ENDED);
}

}  // namespace
}  // namespace calvex
