// The field readers of <job>.inp: the line protocol, the clipped ranges and
// their messages, the layer records, the coordinates with their gap filling,
// the text block and the stress-period sequences.
#include "calvex/jobinput/input_field_readers.h"

#include <cmath>

#include "calvex/model/calvex_records.h"
#include "fluid_test_support.h"

namespace calvex {
namespace {

using test::ConsoleScript;
using test::contains;

// Each test writes its data as one block of job.inp, runs a reader on it and then checks that the
// reader left the file in front of the next header. Sentinel values placed in the target arrays
// beforehand show which entries the reader touched.
class FieldReaderTest : public test::JobFolderTest {
  protected:
    // The base set-up has to run first, because job.err is opened relative to the working
    // directory it prepares.
    void SetUp() override {
        JobFolderTest::SetUp();
        test::open_error_file(state);
    }
    // Writes the block (a header line, then `data`, then the header #end)
    // and positions the file after its header.
    void open_block(const std::string& data) {
        // `data` must end with its own newline, otherwise #end would become the tail of the last
        // data line and the reader would find no header to stop at.
        test::write_file("job.inp", "#blk\n" + data + "#end\nafter\n");
        ASSERT_EQ(state.units.open(UNIT_ADDITIONAL_INPUT, "job.inp", common::OpenStatus::old_file),
                  0);
        std::string header;
        // Consumes #blk, so the reader under test starts on the first data line.
        ASSERT_EQ(state.units.read_record(UNIT_ADDITIONAL_INPUT, header), common::IO_OK);
    }
    // The reader must stop in front of the next header.
    void expect_at_next_header() {
        std::string record;
        // Getting #end here means that the reader consumed every data line but not the header.
        ASSERT_EQ(state.units.read_record(UNIT_ADDITIONAL_INPUT, record), common::IO_OK);
        EXPECT_EQ(record, "#end");
        // Frees the unit, so that one test can call open_block several times.
        state.units.close(UNIT_ADDITIONAL_INPUT);
    }
    // A test that changes the extents does so before calling this. The reader memory belongs to
    // the fixture and so outlives a single context.
    FieldReaderContext context() {
        return FieldReaderContext{
            state.units, UNIT_ADDITIONAL_INPUT, ima, kma, kmab, nstress, iringmax, memory};
    }
    // Runs one complete FELD1D cycle on a vector of `ndim` entries preset to -1, a value that no
    // test line supplies.
    std::vector<double> feld1d(const std::string& data, int ndim) {
        std::vector<double> v(static_cast<std::size_t>(ndim), -1.0);
        open_block(data);
        FieldReaderContext ctx = context();
        FELD1D(ctx, v, "Lufttemperatur", ndim);
        expect_at_next_header();
        return v;
    }

    State state;
    FieldReaderMemory memory;
    // Small extents make clipping easy to provoke: a cell field has 5 x 3 = 15 entries, stored
    // with i running fastest.
    int ima = 5;
    int kma = 3;
    int kmab = 2;
    int nstress = 4;
    int iringmax = 3;
};

// The name is padded to 30 characters and `ending` is compared to the blank: FELD1D writes " n >
// ndim !" but FELD1DI writes " n>ndim !".
std::string range_message(const std::string& name, const std::string& ending) {
    return " ERROR in field " + common::fixed_length(name, 30) + ending;
}

// Entries of the vector that the block set to 2.5 (from 1).
std::vector<int> entries_set(const std::vector<double>& v) {
    std::vector<int> set;
    for (std::size_t i = 0; i < v.size(); ++i) {
        // Exact comparison is sound because 2.5 has an exact binary representation and is stored,
        // not computed.
        if (v[i] == 2.5) set.push_back(static_cast<int>(i + 1));
    }
    return set;
}

TEST_F(FieldReaderTest, OneDimensionalRangesAreClipped) {
    struct Case {
        std::string line;
        std::vector<int> set;
        bool message;
    };
    // With 12 entries, a start of 0 is raised to 1 silently, while an end beyond 12 is cut with a
    // message. A reversed range sets its first index alone, and 20 to 30 collapses to entry 12.
    // The silent cases must stay in front: job.err accumulates over the loop, and they expect it
    // to be still empty.
    const Case cases[] = {
        {"3 7 2.5", {3, 4, 5, 6, 7}, false},
        {"0 4 2.5", {1, 2, 3, 4}, false},
        {"7 3 2.5", {3}, false},
        {"5 99 2.5", {5, 6, 7, 8, 9, 10, 11, 12}, true},
        {"20 30 2.5", {12}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ConsoleScript console("");
        EXPECT_EQ(entries_set(feld1d(c.line + "\n", 12)), c.set);
        const std::string message = range_message("Lufttemperatur", " n > ndim !");
        EXPECT_EQ(console.output(), c.message ? message + "\n" : "");
        EXPECT_EQ(test::error_file(state).empty(), !c.message);
        if (c.message) {
            EXPECT_EQ(test::error_file(state).back(), message);
        }
    }
}

// Comment lines and lines whose first ten characters are blank are passed
// over; a line of nine blanks and numbers is data; a data line with too few
// numbers continues on the next line.
TEST_F(FieldReaderTest, LineProtocol) {
    ConsoleScript console("");
    // The line with twelve leading blanks would set entry 1 if it were taken as data. "4" and "5
    // 2.5" join to the range 4 to 5, and the last line shows commas as separators.
    const std::vector<double> v = feld1d(
        "c comment\n"
        "* comment\n"
        "C 1 12 9.0\n"
        "            1 1 2.5\n"
        "         2 2 2.5\n"
        "\n"
        "4\n"
        "5 2.5\n"
        "7,8,2.5\n",
        12);
    EXPECT_EQ(entries_set(v), (std::vector<int>{2, 4, 5, 7, 8}));
    EXPECT_EQ(console.output(), "");
}

// An unreadable first line is passed over with its message; a later one
// keeps the values of the line before for what it could not deliver.
TEST_F(FieldReaderTest, UnreadableLines) {
    ConsoleScript console("");
    // The third line delivers only its start index 1; the end 6 and the value 2.5 remain from the
    // line before, so entries 1 to 6 are set.
    const std::vector<double> v = feld1d("x 4 1.0\n4 6 2.5\n1 y\n", 12);
    EXPECT_EQ(entries_set(v), (std::vector<int>{1, 2, 3, 4, 5, 6}));
    const std::string message =
        " Error during READ in REAL*4 field " + common::fixed_length("Lufttemperatur", 30) + "\n";
    EXPECT_EQ(console.output(), message + message);
    // Read errors go to the console alone, whereas range errors are also written to job.err.
    EXPECT_TRUE(test::error_file(state).empty());
}

// The reader meets #end at once and must neither change the vector nor consume the header.
TEST_F(FieldReaderTest, NoDataLineReadsNothing) {
    ConsoleScript console("");
    EXPECT_EQ(entries_set(feld1d("", 12)), std::vector<int>{});
}

TEST_F(FieldReaderTest, CellFieldsAndTheTemperaturePreset) {
    ConsoleScript console("");
    std::vector<double> field(static_cast<std::size_t>(ima * kma), 1.0);
    const auto at = [&](int i, int k) {
        return field[static_cast<std::size_t>((k - 1) * ima + i - 1)];
    };
    // The first line sets i = 5 in rows 1 to 3 to 7. The second is cut from i = 9 to 5 and fills
    // row 3 with 4, replacing the 7 in cell (5,3), so later lines win.
    open_block("5 2 1 3 7.0\n1 9 3 3 4.0\n");
    FieldReaderContext ctx = context();
    FELDIK(ctx, field, -1e10, "Waermeleitf.ungefroren", "wlg");
    expect_at_next_header();
    for (int k = 1; k <= kma; ++k) EXPECT_EQ(at(5, k), k == 3 ? 4.0 : 7.0);
    EXPECT_EQ(at(4, 1), 1.0)
        << "a reversed range sets the first index alone; other cells keep their values";
    for (int i = 1; i <= ima; ++i) EXPECT_EQ(at(i, 3), 4.0);
    EXPECT_EQ(console.output(),
              range_message("Waermeleitf.ungefroren", "   i>ima oder k>kma !") + "\n");

    open_block("2 3 1 1 10.0\n");
    // With "tan" the whole field is first set to the preset -1e10, which wipes the values of the
    // block before; with "wlg" the same argument had no effect on cells not named.
    FELDIK(ctx, field, -1e10, "Anfangstemperatur", "tan");
    expect_at_next_header();
    EXPECT_EQ(at(2, 1), 10.0);
    EXPECT_EQ(at(3, 1), 10.0);
    EXPECT_EQ(at(1, 1), -1e10);
    EXPECT_EQ(at(5, 3), -1e10);
}

TEST_F(FieldReaderTest, IntegerReaders) {
    ConsoleScript console("");
    std::vector<int> cells(static_cast<std::size_t>(ima * kma), 1);
    // Cells (2,2) and (3,2) lie at offsets (2 - 1) x 5 + 1 = 6 and 7. The last line is cut from i
    // = 8 to 5, so its final cell is offset 4.
    open_block("2 3 2 2 5\n1 1 1 1 x\n4 8 1 1 6\n");
    FieldReaderContext ctx = context();
    FELDIKI(ctx, cells, "Logische Matrix");
    expect_at_next_header();
    EXPECT_EQ(cells[static_cast<std::size_t>(ima + 1)], 5);
    EXPECT_EQ(cells[static_cast<std::size_t>(ima + 2)], 5);
    EXPECT_EQ(cells[0], 5) << "the unreadable line keeps the value of the line before";
    EXPECT_EQ(cells[4], 6);
    EXPECT_EQ(console.output(), " Error during READ in INTEGER*4 field " +
                                    common::fixed_length("Logische Matrix", 30) + "\n" +
                                    range_message("Logische Matrix", " i>ima oder k>kma !") + "\n");

    ConsoleScript console2("");
    std::vector<int> periods(4, 0);
    open_block("2 9 3\n");
    FELD1DI(ctx, periods, "Index-Ethanol", nstress);
    expect_at_next_header();
    EXPECT_EQ(periods, (std::vector<int>{0, 3, 3, 3}));
    EXPECT_EQ(console2.output(), range_message("Index-Ethanol", " n>ndim !") + "\n");

    std::vector<double> values(4, 0.0);
    std::vector<int> ivalues(4, 0);
    // One line carries a range, a real and an integer; the two values go to separate arrays over
    // the same range.
    open_block("1 2 1.5 7\n");
    FELD1DP(ctx, values, ivalues, "Paar", 4);
    expect_at_next_header();
    EXPECT_EQ(values, (std::vector<double>{1.5, 1.5, 0, 0}));
    EXPECT_EQ(ivalues, (std::vector<int>{7, 7, 0, 0}));
}

// The template takes a, d, b, e1..e3, c1..c3 at positions 1, 2, 3, 15..17,
// 18..20; its other positions hold 0; value 26 of a record is not touched.
TEST_F(FieldReaderTest, LayerRecordsOfAFlowSpace) {
    // Both extents must be set before the table is sized and the context built. Keeping kmab below
    // kma makes layers 41 to 45 exist in the table although the reader may not fill them.
    kma = 45;
    kmab = 40;
    ConsoleScript console("");
    std::vector<double> table(static_cast<std::size_t>(FLOW_SPACE_VALUES * kma * FLOW_SPACES), 7.0);
    // Returns a view, not a copy, so later calls see what the reader has changed since. Records
    // are ordered by layer k within flow space N.
    const auto record = [&](int k, int N) {
        return std::span<const double>(table).subspan(
            static_cast<std::size_t>(((N - 1) * kma + (k - 1)) * FLOW_SPACE_VALUES),
            FLOW_SPACE_VALUES);
    };
    // After the layer range the line gives a, b, c1..c3, d, e1..e3, an order that differs from the
    // positions in the record: d = 4 goes to position 2 and the e values go in front of the c
    // values.
    open_block("1 40 1 2 31 32 33 4 51 52 53\n");
    FieldReaderContext ctx = context();
    FELDSCHICHT(ctx, 2, table, "Ringraum 1");
    expect_at_next_header();
    std::vector<double> expected(FLOW_SPACE_VALUES, 0.0);
    expected[0] = 1;
    expected[1] = 4;
    expected[2] = 2;
    expected[14] = 51;
    expected[15] = 52;
    expected[16] = 53;
    expected[17] = 31;
    expected[18] = 32;
    expected[19] = 33;
    expected[25] = 7.0;
    for (int k : {1, 20, 40})
        EXPECT_EQ(std::vector<double>(record(k, 2).begin(), record(k, 2).end()), expected) << k;
    EXPECT_EQ(record(41, 2)[0], 7.0);
    EXPECT_EQ(record(1, 1)[0], 7.0);
    EXPECT_EQ(console.output(), "");

    // The range is cut at kmab = 40, not at kma = 45, so layer 41 keeps its 7.
    open_block("30 45 9 2 31 32 33 4 51 52 53\n");
    FELDSCHICHT(ctx, 1, table, "Zentralraum");
    expect_at_next_header();
    EXPECT_EQ(record(30, 1)[0], 9.0);
    EXPECT_EQ(record(40, 1)[0], 9.0);
    EXPECT_EQ(record(41, 1)[0], 7.0);
    EXPECT_EQ(record(29, 1)[0], 7.0);
    EXPECT_EQ(console.output(), range_message("Zentralraum", "   k>kmab !") + "\n");
    EXPECT_EQ(memory.layer_template[0], 9.0) << "the template is kept for the next call";
}

class CoordinateTest : public FieldReaderTest {
  protected:
    void SetUp() override {
        FieldReaderTest::SetUp();
        ima = 21;
        kma = 30;
        // z has one level more than r has rows, because kma layers are bounded by kma + 1 levels.
        // The differing start values 5 and 1 reveal a write to the wrong array.
        z.assign(static_cast<std::size_t>(ima * (kma + 1)), 5.0);
        r.assign(static_cast<std::size_t>(ima * kma), 1.0);
    }
    double Z(int i, int k) const { return z[static_cast<std::size_t>((k - 1) * ima + i - 1)]; }
    double R(int i, int k) const { return r[static_cast<std::size_t>((k - 1) * ima + i - 1)]; }
    void read(const std::string& data, char kind) {
        open_block(data);
        FieldReaderContext ctx = context();
        FELDKOORD(ctx, z, r, kind == 'z' ? "z-Koordinate, m" : "Aussenradien", kind);
        expect_at_next_header();
    }
    std::vector<double> z;
    std::vector<double> r;
};

TEST_F(CoordinateTest, LevelsAreFilledLinearly) {
    ConsoleScript console("");
    // Only levels 1 and 31 are given, 30 steps apart, so each step is -100/30 and level 16 lies at
    // -50.
    read("1 21 1 1 0.0\n1 21 31 31 -100.0\n", 'z');
    for (int i : {1, 11, 21}) {
        for (int k = 1; k <= kma + 1; ++k)
            EXPECT_NEAR(Z(i, k), -(k - 1) * 100.0 / 30.0, 1e-12) << i << " " << k;
    }
    EXPECT_EQ(console.output(), "");
    EXPECT_EQ(R(1, 1), 1.0) << "the radii are not touched";
}

TEST_F(CoordinateTest, MissingLevels) {
    {
        ConsoleScript console("");
        // With only the bottom given there is nothing to interpolate from: the levels above hold
        // the mark -1e10 and no message appears.
        read("1 21 31 31 -100.0\n", 'z');
        EXPECT_EQ(console.output(), "");
        EXPECT_EQ(Z(5, 1), -1e10);
        EXPECT_EQ(Z(5, 30), -1e10);
        EXPECT_EQ(Z(5, 31), -100.0);
    }
    ConsoleScript console("\n");
    // Index 0 is raised to level 1, where the value is stored; both messages are expected all the
    // same.
    read("1 21 0 0 0.0\n", 'z');
    EXPECT_EQ(Z(3, 1), 0.0);
    const std::string bottom = " Z-Koordinate erfordert Modell-Unterkante als (k=kma+1)-Wert  !";
    const std::string top = " Z-Koordinate erfordert Modell-Oberkante als (k=1) Wert  !";
    EXPECT_EQ(console.output(), bottom + "\n" + top + "\n");
    EXPECT_EQ(console.unread_lines(), 0) << "the messages wait for a typed line";
    // Equality with the whole list also proves that the first reading added nothing to job.err.
    EXPECT_EQ(test::error_file(state), (std::vector<std::string>{bottom, top}));
}

TEST_F(CoordinateTest, RadiiAreFilledGeometrically) {
    ConsoleScript console("");
    read("1 1 1 30 0.05\n21 21 1 30 50.0\n", 'r');
    // From 0.05 to 50 is a factor of 1000 over 20 intervals, so neighbouring radii have the
    // constant ratio q, about 1.41.
    const double q = std::pow(1000.0, 1.0 / 20.0);
    for (int k : {1, 30}) {
        for (int i = 1; i <= ima; ++i)
            EXPECT_NEAR(R(i, k), 0.05 * std::pow(q, i - 1), 1e-12 * R(i, k)) << i;
    }
    EXPECT_EQ(console.output(), "");
    EXPECT_EQ(Z(1, 1), 5.0);
}

TEST_F(CoordinateTest, MissingOuterRadius) {
    {
        // The outermost given radius lies beyond iringmax + 5 and is smaller
        // than the old outer radius: the old one is put back, silently.
        ConsoleScript console("");
        // The old outer radius is set in row 1 only, yet row 30 is expected to end at 100 as well.
        r[static_cast<std::size_t>(ima - 1)] = 100.0;
        read("1 1 1 30 0.05\n15 15 1 30 20.0\n", 'r');
        EXPECT_EQ(console.output(), "");
        for (int k : {1, 30}) {
            EXPECT_NEAR(R(21, k), 100.0, 1e-12);
            // Column 18 is 3 of the 6 intervals between 15 and 21, and the ratio is 100 / 20 = 5,
            // which gives 20 x sqrt(5), about 44.7.
            EXPECT_NEAR(R(18, k), 20.0 * std::pow(5.0, 3.0 / 6.0), 1e-9);
        }
    }
    ConsoleScript console("\n");
    // The first reading overwrote the radii, so the old outer radius has to be set up again.
    r.assign(r.size(), 1.0);
    r[static_cast<std::size_t>(ima - 1)] = 100.0;
    // Column 6 is not beyond iringmax + 5 = 8, so the old radius 100 is only reported, not put
    // back. Column iringmax = 3 lies in the gap between the given columns and is therefore still 0
    // when printed.
    read("0 1 1 30 0.05\n6 6 1 30 20.0\n", 'r');
    EXPECT_EQ(console.output(),
              " R-Koordinate erfordert Modell-Aussenradius (i=ima) Wert  !\n"
              " max.Radius =  1.000E+02\n"
              " R-Koordinate erfordert ersten Modell-Innenradius (i=1) Wert  !\n"
              " Radius rad(iringmax,1) =  0.000E+00\n");  // before the gaps are filled
    EXPECT_EQ(R(21, 1), 0.0) << "no radius beyond the last given one";
}

TEST_F(FieldReaderTest, TextLines) {
    std::string data;
    for (int i = 1; i <= 12; ++i) data += "Zeile " + std::to_string(i) + "\n";
    // Ten leading blanks make this line count as blank, so it takes no place in the table.
    data = "          blank start: empty\n" + data;
    open_block(data);
    std::vector<std::string> table(10);
    int count = -1;
    FieldReaderContext ctx = context();
    // The table holds 10 of the 12 lines; the surplus ones must still be read, or the file would
    // not stand at #end.
    FELDTEXT(ctx, table, "Text", count);
    expect_at_next_header();
    EXPECT_EQ(count, 10);
    EXPECT_EQ(table[0], common::fixed_length("Zeile 1", 80));
    EXPECT_EQ(table[9], common::fixed_length("Zeile 10", 80));
}

class SequenceTest : public FieldReaderTest {
  protected:
    // Set nstress before calling this, as it sizes the arrays for the periods. `list` is a plain
    // store shared by the sequences of all periods.
    void read(const std::string& data) {
        open_block(data);
        end.assign(static_cast<std::size_t>(nstress), -1.0);
        steps.assign(static_cast<std::size_t>(nstress), 0);
        periods.assign(static_cast<std::size_t>(nstress), 0);
        list.assign(40, -1.0);
        FieldReaderContext ctx = context();
        FELDSEQ(ctx, "Sequenz", end, list, steps, periods);
        expect_at_next_header();
    }
    std::vector<double> end;
    std::vector<double> list;
    std::vector<int> steps;
    std::vector<int> periods;
};

// 30 / (1 + 1 + 2) = 7.5 is cut to 7 and raised to 8 repetitions, the
// sequence scaled by 30 / 32; 28 / 4 = 7 exactly keeps the sequence.
TEST_F(SequenceTest, WholeRepetitionsFillEachPeriod) {
    nstress = 2;
    ConsoleScript console("");
    // Each period has a line with its number, end time, an integer and the sequence length, then
    // the sequence. Period 2 lasts 58 - 30 = 28. Steps are repetitions times length: 8 x 3 = 24
    // and 7 x 3 = 21.
    read("1 30. 5 3\n1 1 2\n2 58. 6 3\n1 1 2\n");
    EXPECT_EQ(end, (std::vector<double>{30.0, 58.0}));
    EXPECT_EQ(steps, (std::vector<int>{24, 21}));
    EXPECT_EQ(periods, (std::vector<int>{5, 6}));
    const std::vector<double> stored(list.begin(), list.begin() + 10);
    // Sequences are stored back to back as repetitions, length, values; the second one starts
    // right after the five entries of the first. All the numbers are exact in binary, so plain
    // equality works.
    EXPECT_EQ(stored, (std::vector<double>{8, 3, 0.9375, 0.9375, 1.875, 7, 3, 1, 1, 2}));
    EXPECT_EQ(console.output(), "");
}

// A period number beyond the periods is clipped before anything is stored;
// a sequence longer than the store, or one that sums to 0, is refused with a
// message, its values still read; a period left without an end time is
// reported at the end.
TEST_F(SequenceTest, RefusedLines) {
    nstress = 3;
    // One value more than the limit of 100. If the refused values were not read, they would be
    // taken for the next period line.
    std::string longest = "2 10. 4 101\n";
    for (int i = 0; i < 101; ++i) longest += "1 ";
    longest += "\n";
    ConsoleScript console("");
    // Period 9 becomes period 3, and its 5 steps come from 10 / 2, so its start counts as 0 and
    // not as the preset -1. The line refused for its zero sum still leaves its integer 8 in
    // `periods`, but no end time or steps.
    read("9 10. 7 1\n2.\n" + longest + "2 20. 8 2\n0 0\n");
    EXPECT_EQ(end, (std::vector<double>{0.0, 0.0, 10.0}));
    EXPECT_EQ(steps, (std::vector<int>{0, 0, 5}));
    EXPECT_EQ(periods, (std::vector<int>{0, 8, 7}));
    EXPECT_EQ(console.output(),
              " FEHLER in FELDSEQ, nsequenz > 100     !\n"
              " FEHLER in FELDSEQ, Summe oder Wiederholungen der Sequenz <= 0     !\n"
              " FEHLER in Stressperioden (=0.)\n");
}

}  // namespace
}  // namespace calvex
