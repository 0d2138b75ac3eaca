// Plane and line files on a 2 x 3 x 2 grid with hand-set values: every row
// is checked against the cell the walk must reach, formatted by printf.
#include "brisol/output/tecplot_files.h"

#include "common/console.h"
#include "common/edit_format.h"
#include "common/outside_program.h"
#include "tests/support/result_compare.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

namespace brisol {
namespace {

// Cells count columns first, then rows, then layers: m = ((k - 1) * NROW + i - 1) * NCOL + j, so
// row 1, column 2 of layer 2 is cell 8. CELLS has to stay the product of the other three. The cell
// lists further down are typed by hand for this size, so a change here means working them out
// again.
constexpr int NROW = 2, NCOL = 3, NLAY = 2, CELLS = 12;

// One small grid whose coordinates tell the cells apart: the row picks x, the column picks y, and
// z differs in every cell. Its constructor gives all cells code 1; tests that want a passive cell
// set its code to 0 themselves.
struct Fixture {
    std::vector<double> x{20.0, 10.0};
    std::vector<double> y{5.0, 15.0, 25.0};
    std::vector<double> z;
    std::vector<int> codes = std::vector<int>(CELLS, 1);
    TecplotGrid grid;
    Fixture() {
        // The loops run in cell-number order, which makes z[m - 1] the height of cell m. Cell 8 (k
        // = 2, j = 2) gets 100 - 40 + 2 = 62.
        for (int k = 1; k <= NLAY; ++k)
            for (int i = 1; i <= NROW; ++i)
                for (int j = 1; j <= NCOL; ++j) z.push_back(100.0 - 20.0 * k + j);
        // Has to come after the loops, because the grid is built from z and z is still empty
        // before them.
        grid = {NROW, NCOL, NLAY, x, y, z};
    }
    // Turns a cell number back into row and column and returns the coordinate of the given name. H
    // and X both mean the row coordinate, R and Y both the column coordinate. Any other letter
    // gives the height, including the blank that line cases carry as their second name.
    double coord(char name, int m) const {
        // For m = 8: j = 7 % 3 + 1 = 2 and i = 7 / 3 % 2 + 1 = 1. The last modulo drops the layer,
        // so cells 2 and 8 share row and column.
        const int j = (m - 1) % NCOL + 1, i = (m - 1) / NCOL % NROW + 1;
        if (name == 'H' || name == 'X') return x[i - 1];
        if (name == 'R' || name == 'Y') return y[j - 1];
        return z[m - 1];
    }
};

// The files of a test run go to a folder of their own, removed when the
// run ends (the files derived from them, such as layer files and batch
// backups, land beside them).
std::string path_for(const std::string& tag) {
    struct Folder {
        // The process id in the name keeps test programs running at the same time out of each
        // other's files.
        std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                    ("tecplot_files_" + std::to_string(::getpid()));
        Folder() { std::filesystem::create_directories(dir); }
        ~Folder() {
            // With an error code remove_all reports failure instead of throwing, which matters in
            // a destructor that runs at program exit.
            std::error_code ignored;
            std::filesystem::remove_all(dir, ignored);
        }
    };
    // Built at the first call and destroyed at program exit, so every test shares one folder. The
    // same tag gives the same path again: loops that reuse a tag overwrite their earlier file and
    // must read it before the next round.
    static const Folder folder;
    return (folder.dir / (tag + ".dat")).string();
}

// Reads in binary mode so that comparisons see the exact bytes, line ends included. A file that
// can't be opened gives an empty string, which then fails the comparison.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Coordinate field, 16 wide with 8 decimals: 20.0 becomes two blanks and 2.00000000E+01.
std::string e16(double v) {
    char b[40];
    std::snprintf(b, sizeof b, "%16.8E", v);
    return b;
}
// Value field, 12 wide with 5 decimals, together with the two blanks that follow each value. Those
// blanks also follow the last value, so the row builders have to trim the end.
std::string e12(double v) {
    char b[40];
    std::snprintf(b, sizeof b, "%12.5E  ", v);
    return b;
}

// Builds an expected plane or line row without using the writer's own formatting. Three blanks
// stand between the last coordinate and the first value in both forms; on a line c2 is ignored, so
// callers may pass anything there.
std::string row_text(bool plane, double c1, double c2, const std::vector<double>& vals) {
    std::string r = e16(c1) + (plane ? "  " + e16(c2) + "   " : "   ");
    for (double v : vals) r += e12(v);
    // Trailing blank edits are not written at the end of a record.
    return r.substr(0, r.find_last_not_of(' ') + 1);
}

// Brings a header to its fixed record length. A longer text would be cut at n, not rejected.
std::string padded(std::string s, std::size_t n) {
    s.resize(n, ' ');
    return s;
}

// One cut through the grid and the file it must give. The numbers after the code in a cut are the
// first and last row, column and layer. Where the first axis of a plane holds a single position
// the two axes trade places: rows 1 to 2 at column 2 of layer 2 give H before R, I = 2, J = 1 and
// cells 8 and 11.
struct CutCase {
    TecplotCut cut;
    char first, second;     // coordinate names, second blank on lines
    int I, J;               // declared extents (J 0 on lines)
    std::vector<int> cells; // cells in row order
};

const std::vector<CutCase>& cut_cases() {
    // Other tests take entry 0 as the full plane of layer 1 with R before H, so that entry has to
    // stay first.
    static const std::vector<CutCase> cases = {
        {{"xy", 1, 2, 1, 3, 1, 1}, 'R', 'H', 3, 2, {1, 2, 3, 4, 5, 6}},
        {{"xy", 1, 2, 2, 2, 2, 2}, 'H', 'R', 2, 1, {8, 11}},
        {{"xz", 1, 2, 2, 2, 1, 2}, 'H', 'Z', 2, 2, {2, 5, 8, 11}},
        {{"xz", 2, 2, 3, 3, 1, 2}, 'Z', 'H', 2, 1, {6, 12}},
        {{"yz", 1, 1, 1, 3, 1, 2}, 'R', 'Z', 3, 2, {1, 2, 3, 7, 8, 9}},
        {{"yz", 2, 2, 1, 1, 1, 2}, 'Z', 'R', 2, 1, {4, 10}},
        {{"x ", 1, 2, 2, 2, 2, 2}, 'X', ' ', 2, 0, {8, 11}},
        {{"y ", 2, 2, 1, 3, 1, 1}, 'Y', ' ', 3, 0, {4, 5, 6}},
        {{"z ", 1, 1, 3, 3, 1, 2}, 'Z', ' ', 2, 0, {3, 9}},
    };
    return cases;
}

// The zone record of a case after its title: I and J on planes, I on lines.
std::string zone_of(const std::string& title, const CutCase& c) {
    char counts[40];
    // J = 0 marks a line, whose zone record has no J at all. A plane one cell deep still states J
    // = 1.
    if (c.J > 0) std::snprintf(counts, sizeof counts, "I = %4d J = %4d F = Point\n", c.I, c.J);
    else std::snprintf(counts, sizeof counts, "I = %4d F = Point\n", c.I);
    return title + counts;
}

// Flow file: two values per cell, value 1 = m, value 2 = 100 + m.
std::vector<double> flow_values() {
    // All of value 1 comes first, then all of value 2: value v of cell m sits at (v - 1) * CELLS +
    // m - 1. For cell 8 that means w[7] = 8 and w[19] = 108, so a wrong cell or a wrong value
    // shows up in the row.
    std::vector<double> w(2 * CELLS);
    for (int m = 1; m <= CELLS; ++m) {
        w[m - 1] = m;
        w[CELLS + m - 1] = 100.0 + m;
    }
    return w;
}

// Builds the expected first record. The coordinate names and the blanks after them fill 38 columns
// on planes and 20 on lines, the same columns that tecflow_labels leaves blank.
std::string flow_header(const CutCase& c) {
    const bool plane = c.J > 0;
    std::string s = plane ? std::string(" VARIABLES=\"") + c.first + "\"         \"" + c.second +
                                "\"            "
                          : std::string(" VARIABLES=\"") + c.first + "\"      ";
    // The string is split after \xB0 because C is a hex digit too and would otherwise be read as
    // part of the escape.
    s += "\"Temperature,\xB0" "C\" \"Temperature drop,K\"";
    return padded(s, 230) + "\n";
}

TEST(TecflowTest, EveryPlaneAndLineWalksTheCellsInTheDeclaredOrder) {
    const Fixture f;
    const std::vector<double> w = flow_values();
    for (const CutCase& c : cut_cases()) {
        SCOPED_TRACE(c.cut.code + " first " + c.first);
        const std::string path = path_for("flow");
        common::UnitTable units;
        ASSERT_EQ(units.open(2810, path, common::OpenStatus::replace), 0);
        TECFLOW(f.codes, 0, 2, f.grid, w, c.cut, units, 2810, 3, 1, 4);
        // TECFLOW closes the unit itself, so the file is complete on disk when slurp reads it.
        EXPECT_FALSE(units.is_open(2810));
        std::string expect = flow_header(c);
        expect += zone_of(" ZONE T = \"   3/1\"  ", c);
        // Row order is part of the check: the hand-set cell list drives the expected rows, and a
        // writer that visits the right cells in another order fails.
        for (int m : c.cells)
            expect += row_text(c.J > 0, f.coord(c.first, m), f.coord(c.second, m), {double(m), 100.0 + m}) + "\n";
        EXPECT_EQ(slurp(path), expect);
    }
}

// A plane or line row is what the row's format writes for its items (tiny
// values as 0): every count of values from none to beyond the format's
// repeat (whose further values go on in a new record), signs, zeros and
// magnitudes that take three exponent digits or none fitting the field.
TEST(TecflowTest, RowsAreWhatTheirFormatsWrite) {
    // Both 1e-120 and -3.0E-101 lie below 1e-99 in size and must come out as 0, while 1.0E100
    // keeps its three-digit exponent. -9.999995e-7 sits on the rounding edge at five decimals,
    // where a carry can change the exponent.
    const std::vector<double> pool = {1.0, -2.5, 0.0, 1e-120, 123456.789, -9.999995e-7,
                                      1.0E100, -3.0E-101, 47.0, 0.5E-3, 6.02E23};
    for (const bool plane : {true, false}) {
        const std::string format = plane ? "(2(1P,E16.8,2X),1X,200(1P,E12.5,2X))"
                                         : "(1P,E16.8,3X,200(1P,E12.5,2X))";
        // 200 and 201 lie on either side of the format's repeat count; 0 leaves a row with
        // coordinates alone.
        for (const std::size_t count : {0, 1, 2, 7, 199, 200, 201, 205}) {
            SCOPED_TRACE(std::to_string(plane) + " " + std::to_string(count));
            std::vector<double> values(count);
            // Steps of 7 through 11 values reach every pool entry once in any 11 neighbouring
            // columns, and adding count shifts the start. With count = 2 the row holds pool[2] and
            // pool[9].
            for (std::size_t k = 0; k < count; ++k) values[k] = pool[(k * 7 + count) % pool.size()];
            const std::string path = path_for("row");
            common::UnitTable units;
            ASSERT_EQ(units.open(2810, path, common::OpenStatus::replace), 0);
            write_tecplot_row(units, 2810, plane, -12.5, 3.0E-7, values);
            // write_tecplot_row leaves the unit open, unlike the file writers, so the test closes
            // it before reading the file.
            units.close(2810);
            std::vector<common::FVal> items = {-12.5};
            // The second coordinate is passed to the writer in both forms, but a line has no field
            // for it and must not show it.
            if (plane) items.emplace_back(3.0E-7);
            for (const double v : values) items.emplace_back(std::fabs(v) < 1e-99 ? 0.0 : v);
            std::string expect;
            for (const std::string& r : common::format_records(format, items)) expect += r + "\n";
            EXPECT_EQ(slurp(path), expect);
        }
    }
}

TEST(TecflowTest, CapitalsDeclareAPointListOfTheRowsWrittenAndTinyValuesAreZero) {
    Fixture f;
    f.codes[4] = 0;  // cell 5 passive
    std::vector<double> w = flow_values();
    w[CELLS + 1] = 1e-120;  // value 2 of cell 2
    const std::string path = path_for("flow_cap");
    common::UnitTable units;
    ASSERT_EQ(units.open(2810, path, common::OpenStatus::replace), 0);
    // The 1 after the codes selects the form written for capitals, in which passive cells get no
    // row. With gaps the rows no longer fill a 3 x 2 grid, so the zone gives only I, here 5 of the
    // 6 cells.
    TECFLOW(f.codes, 1, 2, f.grid, w, {"xy", 1, 2, 1, 3, 1, 1}, units, 2810, 12, 10, 4);
    const CutCase& c = cut_cases()[0];
    std::string expect = flow_header(c) + " ZONE T = \"  12/10\"  I =    5 F = Point\n";
    for (int m : {1, 2, 3, 4, 6})
        expect += row_text(true, f.coord('R', m), f.coord('H', m), {double(m), m == 2 ? 0.0 : 100.0 + m}) + "\n";
    EXPECT_EQ(slurp(path), expect);
    EXPECT_NE(slurp(path).find("0.00000E+00"), std::string::npos);
}

// The blanks between labels differ from one axis code to the next even for the same kind, so the
// expected texts are typed out and not built. Kind 5, for example, has one blank between its
// labels for xy and two for xz.
TEST(TecflowTest, LabelsStartAtTheirColumnWithTheTableBlankCounts) {
    struct Case { int kind; std::string code; std::string labels; };
    const std::vector<Case> cases = {
        {1, "xy", "\"Hydr-head,m\" \"Drawdown,m\"  \"Fresh-head,m\"  \"Wy,m/time\"  \"Wx,m/time\"   \"Wz,m/time\""},
        {1, "yz", "\"Hydr-head,m\"  \"Drawdown,m\" \"Fresh-head,m\" \"Wy,m/time\"   \"Wx,m/time\"    \"Wz,m/time\""},
        {11, "z ", "\"Pgas,barabs\" \"P-drop,bar\"  \"Wy,m/time\"   \"Wx,m/time\"  \"Wz,m/time\""},
        {2, "x ", "\"Pl,barabs\"   \"Pl-drop,bar\" \"Pg,barabs\"       \"Sw\"     \"E-Gas,MJ/m3\"  \"Wly,m/time\"  "
                  "\"Wlx,m/time\"  \"Wlz,m/time\"  \"Wgy,m/time\"  \"Wgx,m/time\"  \"Wgz,m/time\"  \"Hydr-Head,m\""},
        {5, "xy", "\"Horic.Perm,mD\" \"vert.Transmissibility,mD/m\""},
        {5, "xz", "\"Horic.Perm,mD\"  \"vert.Transmissibility,mD/m\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // A blank second letter in the code marks a line, which names one coordinate and so starts
        // its labels at a smaller offset.
        const std::size_t lead = c.code[1] == ' ' ? 20 : 38;
        EXPECT_EQ(tecflow_labels(c.kind, c.code), padded(std::string(lead, ' ') + c.labels, 230));
    }
}

// Concentrations: Na liquid, Calcit solid, Tracer in no list, temperature
// liquid; immobile region on; one PHREEQC column for cell 1 only.
struct ConcFixture : Fixture {
    KOMPLIST lists;
    std::vector<std::string> names{"Na", "Calcit", "Tracer", "Temperature-long-name"};
    std::vector<std::string> pnames{"pH"};
    std::vector<int> pcells{1};
    std::vector<double> C = std::vector<double>(4 * CELLS), Cim = std::vector<double>(3 * CELLS);
    std::vector<double> R{7.0e-3};
    ConcentrationColumns cols;
    ConcFixture() {
        // List entries hold component numbers counted from 1, and the list they stand in decides
        // the column. Component 3 is in neither list, so its 99.0 must never reach a file.
        lists.LIQLIST[0] = 1;
        lists.SOLIDLIST[1] = 2;
        lists.LIQLIST[3] = 4;
        for (int m = 1; m <= CELLS; ++m) {
            // Stored amounts are the expected ones times a unit factor, 1e-3 for liquids and 1e-2
            // for solids. Cell 5 stores 0.005 for Na and 0.1 for Calcit, which must be written as
            // 5 and 10. Temperature is stored as it is written.
            C[m - 1] = m * 1e-3;
            C[CELLS + m - 1] = 2 * m * 1e-2;
            C[2 * CELLS + m - 1] = 99.0;
            C[3 * CELLS + m - 1] = 10.0 + m;
            Cim[m - 1] = 3 * m * 1e-3;
        }
        C[3 * CELLS + 1] = 1e-120;  // temperature of cell 2
        // cols is given the address of lists, so the fixture has to stay alive and in place while
        // a writer uses cols.
        cols = {3, 4, 1, true, &lists, 1e-3, 1e-2, names, pnames, pcells, C, Cim, R};
    }
    // Columns in file order: mobile Na, Calcit, temperature, immobile Na, pH. Calcit has no
    // immobile column because it is a solid. Only cell 1 has a pH, 7.0e-3 / 1e-3 = 7; the others
    // carry -1e30. Cell 5 gives 5, 10, 15, 15, -1e30.
    std::vector<double> expected(int m) const {
        return {double(m), 2.0 * m, m == 2 ? 0.0 : 10.0 + m, 3.0 * m, m == 1 ? 7.0 : -1e30};
    }
};

// The prefix opens the quote that closes after the first Na, so prefix and name form one variable
// name. Component names are cut or filled to 11 characters, which turns Temperature-long-name into
// Temperature.
std::string conc_header(const CutCase& c) {
    std::string s = c.J > 0 ? std::string(" VARIABLES = \"") + c.first + "\"      \"" + c.second + "\" \"MOBIL/IM/PH:"
                            : std::string(" VARIABLES = \"") + c.first + "\" \"MOBIL/IM/PH:";
    s += " Na         \" \"Calcit     \" \"Temperature\" \"Na         \" \"pH         \"";
    return padded(s, 1000) + "\n";
}

TEST(TecconcTest, EveryPlaneAndLineNamesExactlyTheColumnsItsRowsCarry) {
    const ConcFixture f;
    // Starts at -5 so that a count of 5 can only come from the writer.
    std::vector<double> work(CELLS, -5.0);
    for (const CutCase& c : cut_cases()) {
        SCOPED_TRACE(c.cut.code + " first " + c.first);
        const std::string path = path_for("conc");
        common::UnitTable units;
        ASSERT_EQ(units.open(2810, path, common::OpenStatus::replace), 0);
        TECCONC(f.codes, 0, f.grid, work, c.cut, units, 2810, 7, 2, f.cols);
        EXPECT_FALSE(units.is_open(2810));
        std::string expect = conc_header(c);
        expect += zone_of(" ZONE T = \"   7/  2 \" ", c);
        for (int m : c.cells) {
            expect += row_text(c.J > 0, f.coord(c.first, m), f.coord(c.second, m), f.expected(m)) + "\n";
            // For each cell written, work holds the number of value columns in its row, which must
            // match the five names in the header.
            EXPECT_EQ(work[m - 1], 5.0);
        }
        EXPECT_EQ(slurp(path), expect);
    }
}

TEST(TecconcTest, CapitalsLeaveOutPassiveCellsAndSecondCallRepeatsTheHeader) {
    ConcFixture f;
    f.codes[0] = 0;
    std::vector<double> work(CELLS);
    for (int call = 1; call <= 2; ++call) {
        const std::string path = path_for("conc_cap");
        common::UnitTable units;
        ASSERT_EQ(units.open(2810, path, common::OpenStatus::replace), 0);
        TECCONC(f.codes, 1, f.grid, work, {"xy", 1, 2, 1, 3, 1, 1}, units, 2810, 1, call, f.cols);
        const std::string text = slurp(path);
        // 1001 is the padded header of 1000 characters plus its line end.
        EXPECT_EQ(text.substr(0, 1001), conc_header(cut_cases()[0]));
        // The call number is set in a field of three; the two blanks typed here fit a single digit
        // only.
        std::string expect = conc_header(cut_cases()[0]) + " ZONE T = \"   1/  " + std::to_string(call) +
                             " \" I =    5 F = Point\n";
        for (int m : {2, 3, 4, 5, 6})
            expect += row_text(true, f.coord('R', m), f.coord('H', m), f.expected(m)) + "\n";
        EXPECT_EQ(text, expect);
    }
}


// Layered files: a State whose batch unit records the typed answers.
struct LayeredFixture : Fixture {
    State state;
    std::istringstream in;
    std::ostringstream console;
    std::string batch = path_for("batch");
    LayeredFixture(const std::string& typed, const std::string& replay = "", bool replaying = false) : in(typed) {
        preset_records(state);
        { std::ofstream(batch, std::ios::binary) << replay; }
        // The replay text has to be on disk before the unit is opened on it, hence the stream that
        // closes at once on the line above.
        state.units.open(state.EINHEITCOM.batchunit, batch);
        state.STEUERCOM.IBATCH = replaying ? 1 : 0;
        common::console::redirect_for_tests(&in, &console);
    }
    // The console must be released here, while in and console still exist; afterwards it would
    // point to destroyed streams.
    ~LayeredFixture() {
        state.units.close_all();
        common::console::redirect_for_tests(nullptr, nullptr);
    }
    std::string recorded() {
        // The batch unit is still open at this point, so what has been recorded is flushed before
        // the file is read.
        state.units.flush(state.EINHEITCOM.batchunit);
        return slurp(batch);
    }
};

// Expected row of a block file (three coordinates) or a layer file (two). Cell 1 in a layer file
// gives 5, 20 and the value 1 as wide fields, then the gap, then 101 as a narrow field. The gap is
// 1 blank in flow files and 10 in concentration files.
std::string block_row(const std::vector<double>& coords, const std::vector<double>& vals, int gap) {
    // Three wide fields; in a layer file the first value takes the third.
    std::string r;
    std::size_t n = 0;
    for (double c : coords) r += e16(c) + "  ";
    if (coords.size() == 2 && !vals.empty()) r += e16(vals[n++]) + "  ";
    r += std::string(static_cast<std::size_t>(gap), ' ');
    for (; n < vals.size(); ++n) r += e12(vals[n]);
    return r.substr(0, r.find_last_not_of(' ') + 1);
}

// The 56 leading blanks are the room the three coordinate names of a block file take. Tests use
// substr(56) to get the labels alone.
const std::string kLabels = std::string(56, ' ') + "\"Temperature,\xB0" "C\" \"Temperature drop,K\"";

// Block files: axis-order code, coordinate names, declared extents, cells in row order.
struct BlockCase { int code; std::string names; int I, J, K; std::vector<int> cells; };
const std::vector<BlockCase>& block_cases() {
    static const std::vector<BlockCase> cases = {
        {123, "RHZ", 3, 2, 2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {132, "HRZ", 2, 3, 2, {1, 4, 2, 5, 3, 6, 7, 10, 8, 11, 9, 12}},
        {213, "RZH", 3, 2, 2, {1, 2, 3, 7, 8, 9, 4, 5, 6, 10, 11, 12}},
        {231, "HZR", 2, 2, 3, {1, 4, 7, 10, 2, 5, 8, 11, 3, 6, 9, 12}},
        {312, "ZRH", 2, 3, 2, {1, 7, 2, 8, 3, 9, 4, 10, 5, 11, 6, 12}},
        {321, "ZHR", 2, 2, 3, {1, 7, 4, 10, 2, 8, 5, 11, 3, 9, 6, 12}},
    };
    return cases;
}

TEST(TeclayflowTest, EveryAxisOrderWalksTheBlockInItsDeclaredOrder) {
    const std::vector<BlockCase>& cases = block_cases();
    const std::vector<double> w = flow_values();
    for (const BlockCase& c : cases) {
        SCOPED_TRACE(c.code);
        // A negative first layer asks for the block file alone, so no layer file may appear. The
        // answer is recorded with its sign, ready to be replayed.
        LayeredFixture f("-1 2\n");
        int flag = 0;
        const std::string path = path_for("block");
        TECLAYFLOW(f.state, 2810, f.grid, path, 3, flag, w, 2, kLabels, c.code);
        std::string head = std::string(" VARIABLES=\"") + c.names[0] + "\"            \"" + c.names[1] +
                           "\"               \"" + c.names[2] + "\"         " + kLabels.substr(56);
        char zone[80];
        std::snprintf(zone, sizeof zone, " ZONE T = \"   3/3 \" I = %4d J = %4d K = %4d F = Point", c.I, c.J, c.K);
        std::string expect = padded(head, 230) + "\n" + zone + "\n";
        for (int m : c.cells)
            expect += block_row({f.coord(c.names[0], m), f.coord(c.names[1], m), f.coord(c.names[2], m)},
                                {double(m), 100.0 + m}, 1) + "\n";
        EXPECT_EQ(slurp(path), expect);
        EXPECT_FALSE(std::filesystem::exists(layer_file_name(path, 1)));
        EXPECT_EQ(f.recorded(), "          -1           2                        ! Tecplot, from layer k1 to k2\n");
    }
}

TEST(TeclayflowTest, LayerFilesShiftTheLabelsAndNameTheLayer) {
    // An empty answer takes the default, layers 1 to 2 with a file for each.
    LayeredFixture f("\n");
    int flag = 0;
    // Two dots in the name on purpose: the layer name is cut at the first one, so the files end in
    // lay_lay1.dat and lay_lay2.dat.
    const std::string path = path_for("lay.flow.dat");
    TECLAYFLOW(f.state, 2810, f.grid, path, 3, flag, flow_values(), 2, kLabels, 123);
    for (int k = 1; k <= 2; ++k) {
        const std::string file = layer_file_name(path, k);
        std::string expect = padded(" VARIABLES=\"R\"            \"H\"       " + kLabels.substr(56), 230) + "\n" +
                             " ZONE T = \"   3/" + std::to_string(k) + " \" I =    2 J =    3 F = Point\n";
        // In layer files the row index runs fastest although R is named first, so layer 1 goes
        // through cells 1, 4, 2, 5, 3, 6.
        for (int j = 1; j <= 3; ++j)
            for (int i = 1; i <= 2; ++i) {
                const int m = ((k - 1) * 2 + i - 1) * 3 + j;
                expect += block_row({f.y[j - 1], f.x[i - 1]}, {double(m), 100.0 + m}, 1) + "\n";
            }
        EXPECT_EQ(slurp(file), expect);
    }
}

// The dot in a folder name such as run.v2 is no extension, and both slash and backslash end the
// folder part. A name without an extension still gets .dat.
TEST(TecplotLayersTest, LayerFileNamesReplaceTheExtensionOfTheFileNamePartOnly) {
    EXPECT_EQ(layer_file_name("out/flow.dat", 7), "out/flow_lay7.dat");
    EXPECT_EQ(layer_file_name("out/flow.dat", 12), "out/flow_lay12.dat");
    EXPECT_EQ(layer_file_name("run.v2/flow", 3), "run.v2/flow_lay3.dat");
    EXPECT_EQ(layer_file_name("run.v2\\a.b.c", 1), "run.v2\\a_lay1.dat");
}

TEST(TecplotLayersTest, RefusedRangesAreAskedAgainAndBatchErrorsFallBackToTheKeyboard) {
    {
        // With two layers the first four answers are refused: first layer too high, reversed,
        // below 1, last layer too high. -2 2 is accepted as layer 2 without layer files, and only
        // that answer is recorded.
        LayeredFixture f("3\n2 1\n0 2\n1 3\n-2 2\n");
        int flag = 0;
        const LayerRange r = tecplot_layer_range(f.state, 2, flag);
        EXPECT_EQ(r.k1, 2);
        EXPECT_EQ(r.k2, 2);
        EXPECT_FALSE(r.layer_files);
        EXPECT_EQ(f.recorded(), "          -2           2                        ! Tecplot, from layer k1 to k2\n");
    }
    {
        LayeredFixture f("", "1 2\n", true);
        int flag = 1;
        const LayerRange r = tecplot_layer_range(f.state, 2, flag);
        EXPECT_EQ(r.k1, 1);
        EXPECT_EQ(r.k2, 2);
        EXPECT_EQ(flag, 1);
    }
    {
        // The replayed 1 5 goes beyond layer 2. The call must then drop both its flag and IBATCH
        // to 0 and take the next answer, 1 1, from the keyboard.
        LayeredFixture f("1 1\n", "1 5\n", true);
        int flag = 1;
        const LayerRange r = tecplot_layer_range(f.state, 2, flag);
        EXPECT_EQ(r.k2, 1);
        EXPECT_EQ(flag, 0);
        EXPECT_EQ(f.state.STEUERCOM.IBATCH, 0);
        EXPECT_NE(f.console.str().find("ERROR in BATCH-file at TECPLOT-layering , Go on in dialog mode     !"),
                  std::string::npos);
    }
    {
        // A batch file that has ended counts as an empty answer, not as an error: the defaults
        // hold and the flag stays 1.
        LayeredFixture f("", "", true);
        int flag = 1;
        const LayerRange r = tecplot_layer_range(f.state, 2, flag);
        EXPECT_EQ(r.k1, 1);
        EXPECT_EQ(r.k2, 2);
        EXPECT_EQ(flag, 1);
    }
    {
        // A single layer gets no file of its own even without a typed answer, and the record shows
        // this as -1 1.
        LayeredFixture f("");
        int flag = 0;
        const LayerRange r = tecplot_layer_range(f.state, 1, flag);
        EXPECT_FALSE(r.layer_files);
        EXPECT_EQ(f.recorded(), "          -1           1                        ! Tecplot, from layer k1 to k2\n");
    }
}

TEST(TeclayconcTest, BlockAndLayerFilesNameEachColumnAndCloseTheirQuotes) {
    LayeredFixture f("\n");
    ConcFixture c;
    std::vector<double> work(CELLS);
    int flag = 0;
    const std::string path = path_for("conc_block.dat");
    TECLAYCONC(f.state, 2810, c.grid, c.cols, path, 5, flag, work, 132);
    const std::string names = "Na         \" \"Calcit     \" \"Temperature\" \"Na         \" \"pH         \"";
    // Unlike the planes and lines, this header ends right after the last name, with no padding.
    std::string expect = " VARIABLES = \"H\"         \"R\"               \"Z\"  \"MOBILE/IM/PHREEQC:" + names + "\n" +
                         " ZONE T = \"   5/3 \" I =    2 J =    3 K =    2 F = Point\n";
    for (int m : {1, 4, 2, 5, 3, 6, 7, 10, 8, 11, 9, 12})
        expect += block_row({c.coord('H', m), c.coord('R', m), c.coord('Z', m)}, c.expected(m), 10) + "\n";
    EXPECT_EQ(slurp(path), expect);
    std::string layer = " VARIABLES = \"R\"         \"H\"  \"MOBILE/IM/PHREEQC:" + names + "\n" +
                        " ZONE T = \"   5/2 \" I =    2 J =    3 F = Point\n";
    // Layer files keep their own order, R named first and rows fastest, whatever axis code the
    // block file uses.
    for (int j = 1; j <= 3; ++j)
        for (int i = 1; i <= 2; ++i) {
            const int m = (2 + i - 1) * 3 + j;
            layer += block_row({c.y[j - 1], c.x[i - 1]}, c.expected(m), 10) + "\n";
        }
    EXPECT_EQ(slurp(layer_file_name(path, 2)), layer);
    // The counts are those of the last file: layer 2.
    EXPECT_EQ(work[0], 0.0);
    EXPECT_EQ(work[11], 5.0);
}


// Reader test: every file kind the fixture writes, opened by VTK's Tecplot
// reader (python3-vtk9). Zones of one row of points, which that reader skips,
// are checked by its variable names and their rows by the suite's comparator.
struct ReaderFile {
    std::string path;
    int I = 0, J = 1, K = 1;
    std::vector<std::string> names;
    std::vector<std::vector<double>> rows;
};

// The names VTK 9.1 reports: "/" as "_", the first n left out for n names X, Y or Z.
std::vector<std::string> reader_names(const std::vector<std::string>& written) {
    std::size_t coords = 0;
    // Names are counted wherever they stand but dropped from the front. For H, R, Z and two values
    // the count is 1, so H goes and Z stays.
    for (const std::string& n : written) coords += n == "X" || n == "Y" || n == "Z";
    std::vector<std::string> out;
    for (std::size_t c = coords; c < written.size(); ++c) {
        std::string n = written[c];
        for (char& ch : n) if (ch == '/') ch = '_';
        out.push_back(n);
    }
    return out;
}

// Prints the expected rows as plain numbers with 8 decimals; the comparator, not a byte
// comparison, judges them against the file.
std::string number_rows(const std::vector<std::vector<double>>& rows) {
    std::string text;
    char b[40];
    for (const auto& row : rows) {
        for (double v : row) {
            std::snprintf(b, sizeof b, " %.8E", v);
            text += b;
        }
        text += "\n";
    }
    return text;
}

TEST(TecplotReaderTest, EveryFileKindOpensWithItsPointsWhereTheCellsAre) {
    // Looks only at the system paths, so a VTK installed elsewhere skips the test as well.
    if (!std::filesystem::exists("/usr/bin/python3") ||
        !std::filesystem::exists("/usr/lib/python3/dist-packages/vtkmodules"))
        GTEST_SKIP() << "python3-vtk9 is not installed";
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("tecplot_reader_" + std::to_string(::getpid()));
    // Clears what an earlier run with the same process id may have left behind.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::vector<ReaderFile> files;
    const std::vector<std::string> temps{"Temperature,\xB0" "C", "Temperature drop,K"};
    // Names as expected back from the reader, without the blanks that fill them to 11 characters
    // in the file.
    const std::vector<std::string> conc{"Na", "Calcit", "Temperature", "Na", "pH"};
    auto coord_names = [](std::string s) {
        std::vector<std::string> n;
        for (char c : s) n.push_back(std::string(1, c));
        return n;
    };
    // Notes a file for the check after all writing is done. The rows are built from the cell list
    // and a fresh Fixture, not read back from the file.
    auto add = [&](const std::string& path, int I, int J, int K, std::vector<std::string> names,
                   const std::vector<int>& cells, const std::string& coords,
                   const std::function<std::vector<double>(int)>& values) {
        ReaderFile r{path, I, J, K, std::move(names), {}};
        const Fixture f;
        for (int m : cells) {
            std::vector<double> row;
            for (char c : coords) row.push_back(f.coord(c, m));
            for (double v : values(m)) row.push_back(v);
            r.rows.push_back(row);
        }
        files.push_back(std::move(r));
    };
    // Joins coordinate and value names; first is put in front of the first value name only, as the
    // concentration headers do.
    auto with = [](std::vector<std::string> a, const std::vector<std::string>& b, const std::string& first = "") {
        for (std::size_t n = 0; n < b.size(); ++n) a.push_back(n == 0 && !first.empty() ? first + b[n] : b[n]);
        return a;
    };
    const auto flow = [](int m) { return std::vector<double>{double(m), 100.0 + m}; };
    const ConcFixture cf;
    const auto concv = [&cf](int m) { return cf.expected(m); };
    const std::vector<double> w = flow_values();
    int n = 0;
    // Every file gets its own number because the reader opens them all at the end; a reused path
    // would lose the earlier ones.
    auto next_path = [&] { return (dir / ("file" + std::to_string(++n) + ".dat")).string(); };

    // Planes and lines of both writers, then their capital-mode point lists.
    for (const CutCase& c : cut_cases()) {
        const std::string coords = c.J > 0 ? std::string{c.first, c.second} : std::string{c.first};
        for (int writer = 0; writer < 2; ++writer) {
            const std::string path = next_path();
            common::UnitTable units;
            ASSERT_EQ(units.open(2810, path, common::OpenStatus::replace), 0);
            std::vector<double> work(CELLS);
            if (writer == 0) {
                TECFLOW(cf.codes, 0, 2, cf.grid, w, c.cut, units, 2810, 3, 1, 4);
                add(path, c.I, std::max(c.J, 1), 1, with(coord_names(coords), temps), c.cells, coords, flow);
            } else {
                TECCONC(cf.codes, 0, cf.grid, work, c.cut, units, 2810, 7, 2, cf.cols);
                add(path, c.I, std::max(c.J, 1), 1, with(coord_names(coords), conc, "MOBIL/IM/PH: "), c.cells,
                    coords, concv);
            }
        }
    }
    {
        Fixture f;
        f.codes[4] = 0;
        std::vector<double> wc = w;
        wc[CELLS + 1] = 1e-120;
        const std::string path = next_path();
        common::UnitTable units;
        ASSERT_EQ(units.open(2810, path, common::OpenStatus::replace), 0);
        TECFLOW(f.codes, 1, 2, f.grid, wc, {"xy", 1, 2, 1, 3, 1, 1}, units, 2810, 12, 10, 4);
        add(path, 5, 1, 1, with({"R", "H"}, temps), {1, 2, 3, 4, 6}, "RH",
            [](int m) { return std::vector<double>{double(m), m == 2 ? 0.0 : 100.0 + m}; });
        ConcFixture c;
        c.codes[0] = 0;
        std::vector<double> work(CELLS);
        const std::string cpath = next_path();
        // The same unit number can be opened again because TECFLOW has closed it.
        ASSERT_EQ(units.open(2810, cpath, common::OpenStatus::replace), 0);
        // Passive cell 1 is not in column 2, so all four cells of this plane are written, yet as a
        // list with I = 4 instead of a 2 x 2 zone.
        TECCONC(c.codes, 1, c.grid, work, {"xz", 1, 2, 2, 2, 1, 2}, units, 2810, 1, 1, c.cols);
        add(cpath, 4, 1, 1, with({"H", "Z"}, conc, "MOBIL/IM/PH: "), {2, 5, 8, 11}, "HZ", concv);
    }
    // Block files of every axis order and the layer files of both layered writers.
    const std::vector<int> layer_cells[2] = {{1, 4, 2, 5, 3, 6}, {7, 10, 8, 11, 9, 12}};
    for (const BlockCase& b : block_cases()) {
        for (int writer = 0; writer < 2; ++writer) {
            // Only axis code 123 takes the default answer and so writes layer files; the other
            // codes write the block alone.
            LayeredFixture lf(b.code == 123 ? "\n" : "-1 2\n");
            int flag = 0;
            const std::string path = next_path();
            std::vector<double> work(CELLS);
            const bool layers = b.code == 123;
            if (writer == 0) {
                TECLAYFLOW(lf.state, 2810, cf.grid, path, 3, flag, w, 2, kLabels, b.code);
                add(path, b.I, b.J, b.K, with(coord_names(b.names), temps), b.cells, b.names, flow);
            } else {
                TECLAYCONC(lf.state, 2810, cf.grid, cf.cols, path, 5, flag, work, b.code);
                add(path, b.I, b.J, b.K, with(coord_names(b.names), conc, "MOBILE/IM/PHREEQC:"), b.cells,
                    b.names, concv);
            }
            for (int k = 1; layers && k <= 2; ++k) {
                if (writer == 0)
                    add(layer_file_name(path, k), 2, 3, 1, with({"R", "H"}, temps), layer_cells[k - 1], "RH", flow);
                else
                    add(layer_file_name(path, k), 2, 3, 1, with({"R", "H"}, conc, "MOBILE/IM/PHREEQC:"),
                        layer_cells[k - 1], "RH", concv);
            }
        }
    }

    // The manifest, the reader, then names and rows of every file.
    std::string manifest;
    for (const ReaderFile& r : files) {
        // Fields are parted by tabs because the names contain blanks and commas.
        manifest += "file\t" + r.path + "\t" + std::to_string(r.I) + "\t" + std::to_string(r.J) + "\t" +
                    std::to_string(r.K) + "\nnames";
        for (const std::string& name : r.names) manifest += "\t" + name;
        manifest += "\n";
        char b[40];
        for (const auto& row : r.rows) {
            manifest += "row";
            for (double v : row) {
                // 17 significant digits carry a double through text without loss.
                std::snprintf(b, sizeof b, "\t%.17g", v);
                manifest += b;
            }
            manifest += "\n";
        }
    }
    { std::ofstream(dir / "manifest.txt", std::ios::binary) << manifest; }
    const common::ProgramResult run = common::run_outside_program(
        {"/usr/bin/python3", std::string(TEST_SOURCE_DIR) + "/tecplot_reader_check.py",
         (dir / "manifest.txt").string(), (dir / "names.txt").string()},
        {}, dir / "reader.log", true);
    ASSERT_TRUE(run.started) << run.error;
    EXPECT_EQ(run.exit_status, 0) << slurp((dir / "reader.log").string());
    std::istringstream names_in(slurp((dir / "names.txt").string()));
    for (const ReaderFile& r : files) {
        SCOPED_TRACE(r.path);
        std::string line;
        // The names file has one line per manifest entry in the same order: the path, then the
        // names found.
        ASSERT_TRUE(std::getline(names_in, line));
        std::vector<std::string> got;
        std::istringstream fields(line);
        for (std::string field; std::getline(fields, field, '\t');) got.push_back(field);
        ASSERT_FALSE(got.empty());
        EXPECT_EQ(got[0], r.path);
        EXPECT_EQ(std::vector<std::string>(got.begin() + 1, got.end()), reader_names(r.names));
        const std::vector<std::string> lines = [&] {
            std::vector<std::string> l;
            std::istringstream in(slurp(r.path));
            for (std::string s; std::getline(in, s);) l.push_back(s);
            return l;
        }();
        ASSERT_GE(lines.size(), 2u);
        std::string rows;
        // The first two lines are the header and the zone record; point rows start at the third.
        for (std::size_t l = 2; l < lines.size(); ++l) rows += lines[l] + "\n";
        EXPECT_EQ(result_compare::compare(number_rows(r.rows), rows), "");
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace brisol
