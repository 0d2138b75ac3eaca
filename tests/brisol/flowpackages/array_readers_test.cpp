// Array readers: every control-record form (constant, formatted on the package
// unit or another unit, unformatted), multiplier and print code, with the
// listing records they write; the integer print layouts against gfortran
// records; the stops for a unit the job file list did not open; and values
// that are not finite or not in the reader's range.
#include "brisol/flowpackages/array_readers.h"

#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "flow_test_support.h"
#include "golden_layer.h"

namespace {

using flowtest::FlowTest;
using flowtest::LISTING;

constexpr int PKG = 11;     // package unit
constexpr int DATA = 33;    // formatted data unit
constexpr int BINARY = 34;  // unformatted data unit
// The label fills 24 columns, 16 blanks and 8 letters. The expected listing records below depend
// on that width, so a replacement label must be padded on the left to the same length.
const std::string LABEL = "                RECHARGE";

// A control record: LOCAT (I10), constant or multiplier (10 columns), format
// text (20 columns), print code (I10).
std::string control(int locat, const std::string& constant, const std::string& format, int iprn) {
    // The four fields take 10 + 10 + 20 + 10 = 50 columns. The printf widths are minimums, so a
    // constant longer than 10 characters would push the format text and print code out of their
    // columns; "-1234.5678" and "2147483648" fit exactly.
    char record[80];
    std::snprintf(record, sizeof record, "%10d%10s%-20s%10d", locat, constant.c_str(),
                  format.c_str(), iprn);
    // No line end is added: callers append it when they write the file, and the stop tests compare
    // the bare string with the record echoed in the listing.
    return record;
}

// Values in fields of 10 columns, one record.
std::string fields(const std::vector<double>& values) {
    std::string record;
    char field[32];
    for (double v : values) {
        // The width is a minimum and %g keeps six significant digits, so a value needing more
        // digits would not come back equal, and one needing more than 10 columns would shift the
        // fields after it. The tests use short numbers such as 2.5 or -100.
        std::snprintf(field, sizeof field, "%10g", v);
        record += field;
    }
    return record + "\n";
}

std::string blanks(int n) { return std::string(std::size_t(n), ' '); }
// Pads a format text to the 20 columns it has in the listing: "(3F10.0)" has 8 characters and gets
// 12 blanks. A text over 20 characters would make the count negative, which becomes a huge size in
// blanks() and throws.
std::string fmt20(const std::string& f) { return f + blanks(20 - int(f.size())); }

// A binary file: one header record, then the layer record.
template <class T>
std::string unformatted_layer(const std::vector<T>& values) {
    std::string file;
    // The text has 15 characters and its terminating null makes 16. The content does not matter to
    // these tests; the record is there because the readers have to pass over one record before the
    // layer.
    const char header[16] = "header of layer";
    flowtest::append_unformatted_record(file, header, sizeof header);
    // The record length is in bytes: six doubles give 48, six ints give 24. T therefore has to be
    // the element type the reader under test expects, double for the real readers and int for the
    // integer ones.
    flowtest::append_unformatted_record(file, values.data(), std::int32_t(values.size() * sizeof(T)));
    return file;
}

using FlowReaders = FlowTest;

// Every case runs one reader on a 2 x 3 array, then compares the array and the records this one
// call added to the listing. The data are stored row by row, so {1, 2, 3, 4, 5, 6} means row 1 is
// 1, 2, 3.
TEST_F(FlowReaders, ControlRecordForms) {
    struct Case {
        const char* what;
        std::string package;   // records of the package unit
        std::string data;      // records of the data unit 33 ("" = none)
        bool binary;           // unit 34 gets an unformatted layer of 1..6
        int K;
        bool without_layer;    // LESREAL2DR
        std::vector<double> values;
        std::vector<std::string> description;  // listing records before any print
        bool printed;
    };
    // Start of the record for a constant: the carriage control "0", then the label in columns 54
    // to 77. The cases append the value in 15 columns, for example "   2.500000    " with seven
    // significant digits and four trailing blanks, followed by the layer where there is one.
    const std::string cst = "0" + blanks(52) + LABEL + " =";
    // Start of the heading for an array read from a file: the label in columns 31 to 54, above a
    // row of dashes that also begins in column 31.
    const std::string head30 = blanks(30) + LABEL;
    // The number of dashes depends on the form of the heading. For a formatted layer it equals the
    // text: 24 + 13 + 24 + 15 + 20 = 96. For an unformatted layer it is 73 although the text has
    // 70 characters, and it stays 60 when the label is left out. Keep these numbers as they are
    // rather than computing them from the text.
    const Case cases[] = {
        {"constant with layer; its print code prints nothing",
         control(0, "2.5", "", 1) + "\n", "", false, 1, false, std::vector<double>(6, 2.5),
         {cst + "   2.500000     FOR LAYER  1"}, false},
        {"constant without layer (K = 0)", control(0, "-1234.5678", "", -1) + "\n", "", false, 0,
         false, std::vector<double>(6, -1234.5678), {cst + "  -1234.568    "}, false},
        {"constant zero", control(0, "", "", 0) + "\n", "", false, 3, false,
         std::vector<double>(6, 0.0), {cst + "   0.000000     FOR LAYER  3"}, false},
        {"formatted on the package unit, multiplier 0 keeps the values",
         control(PKG, "0.", "(3F10.0)", -1) + "\n" + fields({1.5, 2.5, 3.5}) + fields({4, 5, 6}), "",
         false, 2, false, {1.5, 2.5, 3.5, 4, 5, 6},
         {"0", "", "", head30 + " FOR LAYER  2 WILL BE READ ON UNIT 11 USING FORMAT: " + fmt20("(3F10.0)"),
          blanks(30) + std::string(96, '-')},
         false},
        {"formatted on another unit, multiplier 2, printed",
         control(DATA, "2.0", "(3F10.0)", 12) + "\n", fields({1, 2, 3}) + fields({4, 5, 6}), false, 1,
         false, {2, 4, 6, 8, 10, 12},
         {"0", "", "", head30 + " FOR LAYER  1 WILL BE READ ON UNIT 33 USING FORMAT: " + fmt20("(3F10.0)"),
          blanks(30) + std::string(96, '-')},
         true},
        {"one row over two records", control(DATA, "", "(2F10.0)", -1) + "\n",
         fields({1, 2}) + fields({3}) + fields({4, 5}) + fields({6}), false, 1, false,
         {1, 2, 3, 4, 5, 6}, {}, false},
        {"formatted without layer", control(DATA, "", "(3F10.0)", -1) + "\n",
         fields({1, 2, 3}) + fields({4, 5, 6}),
         false, 0, false, {1, 2, 3, 4, 5, 6},
         {"0", "", "", head30 + " WILL BE READ ON UNIT 33 USING FORMAT: " + fmt20("(3F10.0)"),
          blanks(30) + std::string(83, '-')},
         false},
        {"unformatted with layer", control(-BINARY, "10.", "", -1) + "\n", "", true, 4, false,
         {10, 20, 30, 40, 50, 60},
         {"0", "", "", head30 + ", LAYER  4 WILL BE READ UNFORMATTED ON UNIT 34",
          blanks(30) + std::string(73, '-')},
         false},
        {"unformatted without layer (real readers name no label)",
         control(-BINARY, "", "", -1) + "\n", "", true, 2, true, {1, 2, 3, 4, 5, 6},
         {"0", "", "", blanks(30) + " WILL BE READ UNFORMATTED ON UNIT 34",
          blanks(30) + std::string(60, '-')},
         false},
        {"LESREAL2DR lists no layer", control(0, "7", "", -1) + "\n", "", false, 5, true,
         std::vector<double>(6, 7.0), {cst + "   7.000000    "}, false},
    };
    // The unit numbers are the same in every case, so each pass opens its own files and closes
    // them at the end. The listing stays open and grows from case to case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        input(PKG, "package.dat", c.package);
        if (!c.data.empty()) input(DATA, "data.dat", c.data);
        if (c.binary)
            input(BINARY, "layer.bin", unformatted_layer(std::vector<double>{1, 2, 3, 4, 5, 6}),
                  common::Form::binary);
        // Position in the growing listing before the call; comparing from here keeps records of
        // earlier cases out of the check.
        const std::size_t before = listing().size();
        // No case expects -99, so a cell the reader skipped shows up in the comparison.
        std::vector<double> a(6, -99.0);
        if (c.without_layer)
            brisol::LESREAL2DR(state, a, LABEL, 2, 3, c.K, PKG, LISTING);
        else
            brisol::LESREAL2D(state, a, LABEL, 2, 3, c.K, PKG, LISTING);
        // The comparison is exact. For -1234.5678 this means the reader must convert the text to
        // the same double as the compiler does for the literal.
        EXPECT_EQ(a, c.values);
        std::vector<std::string> written = listing_from(before);
        // An empty description means that the case checks the values alone. That is so for the row
        // spread over two records, where format (2F10.0) takes 2 values and then 1 for each row of
        // 3.
        if (!c.description.empty()) {
            // Must be an ASSERT: with fewer records the iterator range in the next check would run
            // past the end of the vector.
            ASSERT_GE(written.size(), c.description.size());
            EXPECT_EQ(std::vector<std::string>(written.begin(), written.begin() + std::ptrdiff_t(c.description.size())),
                      c.description);
            if (c.printed) {
                // empty record, one number line, dots, two rows
                ASSERT_EQ(written.size(), c.description.size() + 5);
                EXPECT_EQ(written[c.description.size()], "");
                // A row record starts with the carriage control "0" and the row number in three
                // columns, so "0  2" shows that the last record belongs to the second and final
                // row.
                EXPECT_EQ(written.back().substr(0, 4), "0  2");
            } else {
                EXPECT_EQ(written.size(), c.description.size());
            }
        }
        units().close(PKG);
        units().close(DATA);
        units().close(BINARY);
    }
}

TEST_F(FlowReaders, SecondNameReadsTheSame) {
    input(PKG, "package.dat", control(0, "3.25", "", -1) + "\n");
    std::vector<double> a(6);
    brisol::LESREAL2DC(state, a, LABEL, 2, 3, 1, PKG, LISTING);
    EXPECT_EQ(a, std::vector<double>(6, 3.25));
    // 3.25 is shown as 3.250000, again seven significant digits in 15 columns, and the layer
    // number follows in three columns.
    EXPECT_EQ(listing().back(), "0" + blanks(52) + LABEL + " =   3.250000     FOR LAYER  1");
}

// The integer layer of 3 rows x 25 columns read from a formatted file and
// printed in each print code: rows as gfortran writes them. Codes above 5
// print in the layout of code 0.
TEST_F(FlowReaders, IntegerPrintCodesMatchGfortranRecords) {
    // The 75 values are stored row by row, so row i and column j, both counted from 0, are at i *
    // 25 + j. The golden print files hold this same layer, so both must change together.
    const std::vector<int> layer = flowtest::golden_int_layer();
    std::string data;
    for (int i = 0; i < 3; ++i) {
        char field[16];
        for (int j = 0; j < 25; ++j) {
            std::snprintf(field, sizeof field, "%6d", layer[std::size_t(i * 25 + j)]);
            data += field;
        }
        data += "\n";
    }
    struct Layout {
        int S, P, D;
    };
    // As used below, P is the number of values on a line, D the columns each takes and S the
    // columns added once per line. Code 0 thus puts 10 values of 12 columns on a line and needs
    // three lines for 25 columns.
    const Layout layouts[6] = {{0, 10, 12}, {4, 60, 2}, {4, 40, 3}, {4, 30, 4}, {4, 25, 5}, {4, 20, 6}};
    for (int iprn : {0, 1, 2, 3, 4, 5, 7}) {
        SCOPED_TRACE(iprn);
        input(PKG, "package.dat", control(DATA, "", "(25I6)", iprn) + "\n");
        input(DATA, "ints.dat", data);
        std::vector<int> a(75);
        // Taken before the read, because the reader first writes five description records ("0",
        // two empty ones, the heading and the dashes) and these are skipped below by before + 5.
        const std::size_t before = listing().size();
        brisol::LESINT2D(state, a, LABEL, 3, 25, 1, PKG, LISTING);
        EXPECT_EQ(a, layer);
        const int code = iprn > 5 ? 0 : iprn;
        const Layout& l = layouts[code];
        const std::vector<std::string> all = listing_from(before + 5);
        // Column numbers: the same layout as the real printers, checked by count.
        const int lines = 24 / l.P + 1;
        // The print consists of one empty record, the lines of column numbers, one line of dots
        // and the rows. The number lines are 25 / P rounded up: 24 / 10 + 1 = 3 for code 0, 24 /
        // 25 + 1 = 1 for code 4. The size is asserted first because the checks below index by it.
        ASSERT_EQ(all.size(), std::size_t(1 + lines + 1) + flowtest::file_records(flowtest::golden_file("intprint_code" + std::to_string(code) + ".txt")).size());
        EXPECT_EQ(all[0], "");
        // Code 1 gives 4 + 25 * 2 + 5 = 59 dots and code 0 gives 0 + 10 * 12 + 5 = 125. The limit
        // of 130 takes effect for code 4, where the sum is 4 + 25 * 5 + 5 = 134.
        EXPECT_EQ(all[std::size_t(lines + 1)], " " + std::string(std::size_t(std::min(l.S + std::min(25, l.P) * l.D + 5, 130)), '.'));
        const std::vector<std::string> rows(all.begin() + lines + 2, all.end());
        EXPECT_EQ(rows, flowtest::file_records(flowtest::golden_file("intprint_code" + std::to_string(code) + ".txt")));
        units().close(PKG);
        units().close(DATA);
    }
}

TEST_F(FlowReaders, IntegerFormsAndMultiplier) {
    // Constant with layer: right-aligned in 15 columns.
    input(PKG, "package.dat",
          control(0, "-3", "", 1) + "\n" + control(-BINARY, "2", "", -1) + "\n" +
              control(-BINARY, "", "", -1) + "\n");
    // Two layers in one file, each with its own header record. The unit stays open between the
    // calls, so the second unformatted read continues where the first ended. The three calls below
    // must keep the order of the control records.
    input(BINARY, "layer.bin",
          unformatted_layer(std::vector<int>{1, 2, 3, 4, 5, 6}) +
              unformatted_layer(std::vector<int>{7, 8, 9, 10, 11, 12}),
          common::Form::binary);
    std::vector<int> a(6);
    // Despite its name this reader fills an integer array. It uses up the first control record, a
    // constant, and leaves the binary unit untouched.
    brisol::LESREAL2DB(state, a, LABEL, 2, 3, 2, PKG, LISTING);
    EXPECT_EQ(a, std::vector<int>(6, -3));
    EXPECT_EQ(listing().back(), "0" + blanks(52) + LABEL + " =             -3 FOR LAYER  2");

    brisol::LESINT2D(state, a, LABEL, 2, 3, 1, PKG, LISTING);
    EXPECT_EQ(a, (std::vector<int>{2, 4, 6, 8, 10, 12}));

    const std::size_t before = listing().size();
    // The blank multiplier leaves the values as stored. Getting 7 to 12 also proves that the unit
    // was not rewound after the first layer.
    brisol::LESINT2DR(state, a, LABEL, 2, 3, 1, PKG, LISTING);
    EXPECT_EQ(a, (std::vector<int>{7, 8, 9, 10, 11, 12}));
    // The reader without a layer number still names the label here, unlike LESREAL2DR, whose
    // unformatted heading in ControlRecordForms begins with blanks alone.
    EXPECT_EQ(listing_from(before),
              (std::vector<std::string>{"0", "", "",
                                        blanks(30) + LABEL + " WILL BE READ UNFORMATTED ON UNIT 34",
                                        blanks(30) + std::string(60, '-')}));
}

TEST_F(FlowReaders, VectorReader) {
    input(PKG, "package.dat",
          control(-5, "4.5", "(F10.0)", 1) + "\n" + control(DATA, "", "(10F8.0)", 1) + "\n");
    // The 25 values run from -2.5 to 9.5 in fields of 8 columns and make records of 10, 10 and 5
    // values, as (10F8.0) expects. The last record gets its line end after the loop, since 25 is
    // not a multiple of 10.
    input(DATA, "vector.dat", [] {
        std::string d;
        char field[16];
        for (int j = 1; j <= 25; ++j) {
            std::snprintf(field, sizeof field, "%8.2f", 0.5 * j - 3.0);
            d += field;
            if (j % 10 == 0) d += "\n";
        }
        return d + "\n";
    }());
    // A negative unit counts as a constant.
    std::vector<double> a(25);
    // The layer readers take a negative unit as unformatted; this reader takes unit -5 as a
    // constant and never needs the unit to be open.
    brisol::LESREAL1D(state, a, "                    DELR", 25, PKG, LISTING);
    EXPECT_EQ(a, std::vector<double>(25, 4.5));
    EXPECT_EQ(listing().back(), "0" + blanks(52) + "                    DELR =   4.500000    ");

    const std::size_t before = listing().size();
    brisol::LESREAL1D(state, a, "                    DELR", 25, PKG, LISTING);
    // Exact equality holds because multiples of 0.5 have an exact binary form and two decimals
    // write them in full.
    for (int j = 1; j <= 25; ++j) EXPECT_EQ(a[std::size_t(j - 1)], 0.5 * j - 3.0);
    // The vector heading has 79 dashes under a text of 24 + 24 + 15 + 20 = 83 characters, one more
    // length that does not follow from the text.
    std::vector<std::string> expected{
        "0", "", "",
        blanks(30) + "                    DELR WILL BE READ ON UNIT 33 USING FORMAT: " + fmt20("(10F8.0)"),
        blanks(30) + std::string(79, '-'), ""};
    const std::vector<std::string> golden = flowtest::file_records(flowtest::golden_file("vector_print.txt"));
    expected.insert(expected.end(), golden.begin(), golden.begin() + 3);
    EXPECT_EQ(listing_from(before), expected);
}

TEST_F(FlowReaders, UnitNotOpenedByTheJobFileListStops) {
    // The sign selects the form, formatted for 77 and unformatted for -78, and both must be
    // refused. The message shows the unit without its sign, in four columns.
    for (int locat : {77, -78}) {
        SCOPED_TRACE(locat);
        const std::string record = control(locat, "1.", "(3F10.0)", 1);
        input(PKG, "package.dat", record + "\n");
        const std::size_t before = listing().size();
        std::vector<double> a(6);
        const common::Stop stop =
            expect_stop([&] { brisol::LESREAL2D(state, a, LABEL, 2, 3, 1, PKG, LISTING); });
        EXPECT_EQ(stop.status, common::EXIT_ERROR);
        const std::string unit = locat > 0 ? "  77" : "  78";
        // The slice holds exactly these two records, so the reader refuses the unit before it
        // writes any "WILL BE READ" heading. The label keeps its leading blanks in this message.
        EXPECT_EQ(listing_from(before),
                  (std::vector<std::string>{
                      " ERROR in LESREAL2D: unit" + unit + " named for \"" + LABEL +
                          "\" is not a file of the job file list",
                      " Control record: " + record}));
        EXPECT_EQ(stop.message, " Control record: " + record);
        // The reader must not connect the unit by itself, as a Fortran runtime may do with a
        // default file name when a unit is not open.
        EXPECT_FALSE(units().is_open(std::abs(locat)));
        units().close(PKG);
    }
}

TEST_F(FlowReaders, ReadFailuresStopWithTheReadersMessage) {
    // The package file ends before the control record.
    input(PKG, "package.dat", "");
    std::vector<int> ia(6);
    common::Stop stop = expect_stop([&] { brisol::LESINT2D(state, ia, LABEL, 2, 3, 1, PKG, LISTING); });
    EXPECT_EQ(stop.status, common::EXIT_ERROR);
    EXPECT_EQ(stop.message, " ERROR in LESINT2D: end of file on unit  11");
    EXPECT_EQ(listing().back(), stop.message);
    units().close(PKG);

    // A data file with too few rows.
    input(PKG, "package.dat", control(DATA, "", "(3F10.0)", -1) + "\n");
    // One row for an array of two: the first row can be read and the end of the file is met at the
    // second. The message names unit 33, where the data ran out, and not the package unit.
    input(DATA, "data.dat", fields({1, 2, 3}));
    std::vector<double> a(6);
    stop = expect_stop([&] { brisol::LESREAL2D(state, a, LABEL, 2, 3, 1, PKG, LISTING); });
    EXPECT_EQ(stop.message, " ERROR in LESREAL2D: end of file on unit  33");
    units().close(PKG);
    units().close(DATA);

    // A formatted layer without a format text.
    input(PKG, "package.dat", control(PKG, "", "", -1) + "\n");
    stop = expect_stop([&] { brisol::LESREAL2D(state, a, LABEL, 2, 3, 1, PKG, LISTING); });
    EXPECT_EQ(stop.status, common::EXIT_ERROR);
    // The message is the last record but one because the echo of the control record follows it.
    // The 20 blank columns of the format field appear as an empty text between the quotes.
    EXPECT_EQ(listing()[listing().size() - 2],
              " ERROR in LESREAL2D: format text \"\" of \"" + LABEL +
                  "\" on unit  11 is not an input format for reals: not in parentheses");
}

// Every value a real reader hands on, after its multiplier, is finite and
// within the reader's range (a width > 0 and so on): any other stops the run
// with the message naming the file, the record, the array and the cell.
TEST_F(FlowReaders, ValuesOutsideTheRangeStop) {
    struct Case {
        const char* what;
        std::string control;
        std::string data;  // formatted data unit; empty: none
        bool vector;
        brisol::ValueRange range;
        std::string message;  // after the file name
    };
    std::vector<double> bad(6, 1.0);
    // Index 4 of a 2 x 3 layer stored by rows is 1 * 3 + 1, hence the "row 2, column 2" in the
    // message expected for the unformatted case.
    bad[4] = std::numeric_limits<double>::quiet_NaN();
    // The record number counts in the file that holds the value: the package file for a constant,
    // the data file for a formatted array. An unformatted file gets no record number. A NaN
    // compares false with any number, so a range test written as "value <= 0" would let it
    // through; the NaN cases guard against that.
    const Case cases[] = {
        {"width -100", control(DATA, "1.", "(3F10.0)", -1), fields({10, 10, -100}), true,
         brisol::POSITIVE, ", record 1: DELR(3) = -100 is not > 0 !"},
        {"width 0 by the multiplier", control(DATA, "0.", "(3F10.0)", -1), fields({0, 1, 2}), true,
         brisol::POSITIVE, ", record 1: DELR(1) = 0 is not > 0 !"},
        {"constant vector NaN", control(0, "NaN", "", -1), "", true, brisol::POSITIVE,
         ", record 1: DELR = NaN is not > 0 !"},
        {"layer value infinite", control(DATA, "1.", "(3F10.0)", -1),
         fields({1, 2, 3}) + "         1       Inf         3\n", false, brisol::ANY_FINITE,
         ", record 2: RECHARGE of layer 1, row 2, column 2 = Infinity is not finite !"},
        {"layer multiplier makes it negative", control(DATA, "-2.", "(3F10.0)", -1),
         fields({1, 2, 3}) + fields({4, 5, 6}), false, brisol::NOT_NEGATIVE,
         ", record 1: RECHARGE of layer 1, row 1, column 1 = -2 is not >= 0 !"},
        {"constant layer negative", control(0, "-1.", "", -1), "", false, brisol::NOT_NEGATIVE,
         ", record 1: RECHARGE of layer 1 = -1 is not >= 0 !"},
        {"unformatted layer NaN", control(-BINARY, "1.", "", -1), "", false, brisol::ANY_FINITE,
         ": RECHARGE of layer 1, row 2, column 2 = NaN is not finite !"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        input(PKG, "package.dat", c.control + "\n");
        // The unit whose file the message has to name: the package file when the value is a
        // constant, otherwise the file the values come from.
        int unit = PKG;
        if (!c.data.empty()) {
            input(DATA, "data.dat", c.data);
            unit = DATA;
        }
        // The search finds the unit field of a control record for -BINARY. It works because no
        // other case has the characters "-34" in its record; a new case with a constant such as
        // -34 would be taken for a binary one.
        if (c.control.find("-34") != std::string::npos) {
            input(BINARY, "layer.bin", unformatted_layer(bad), common::Form::binary);
            unit = BINARY;
        }
        std::vector<double> a(6, -7.0);
        const common::Stop stop = expect_stop([&] {
            if (c.vector)
                brisol::LESREAL1D(state, a, "                    DELR", 3, PKG, LISTING, c.range);
            else
                brisol::LESREAL2D(state, a, LABEL, 2, 3, 1, PKG, LISTING, c.range);
        });
        EXPECT_EQ(stop.status, common::EXIT_ERROR);
        const std::string message = " ERROR in " +
                                    std::string(c.vector ? "LESREAL1D" : "LESREAL2D") + ": file " +
                                    brisol::input_file_name(state, unit) + c.message;
        EXPECT_EQ(listing().back(), message);
        EXPECT_EQ(console().back(), message);
        // This closes the listing as well, so it has to be opened again below. Opening it as an
        // existing file positioned for append keeps the records written so far, and the next case
        // can go on writing.
        units().close_all();
        ASSERT_EQ(
            units().open(LISTING, (dir() / "listing.lst").string(), common::OpenStatus::old_file,
                         common::Form::formatted, common::Position::append),
            0);
    }
}

// Control records whose format text cannot read the array, or whose unit is
// of the wrong form: the reader's message naming the routine and the unit in
// the listing and on the console, the record echoed, a stop with status 1;
// nothing of the data file is read.
TEST_F(FlowReaders, BadControlRecordsStopWithTheReadersMessage) {
    struct Case {
        bool integer;  // LESINT2D, else LESREAL2D
        int locat;
        const char* format;
        std::string message;  // after " ERROR in <routine>: "
    };
    const std::string real = "format text \"";
    // The last two cases use a unit that is open, but as a formatted file, while the negative
    // number asks for an unformatted read. The others have a format text that is refused for its
    // syntax, its field width or a descriptor that does not fit the type of the array.
    const Case cases[] = {
        {false, DATA, "(3F10)", real + "(3F10)\" of \"" + LABEL + "\" on unit  33 is not an input format for reals: F needs .d"},
        {false, DATA, "(FREE)", real + "(FREE)\" of \"" + LABEL + "\" on unit  33 is not an input format for reals: number expected"},
        {false, DATA, "(3I10)", real + "(3I10)\" of \"" + LABEL + "\" on unit  33 is not an input format for reals: I edit descriptor for real values"},
        {true, DATA, "(5F10.0)", real + "(5F10.0)\" of \"" + LABEL + "\" on unit  33 is not an input format for integers: real edit descriptor for integer values"},
        {false, DATA, "(3A10)", real + "(3A10)\" of \"" + LABEL + "\" on unit  33 is not an input format for reals: edit descriptor A not allowed in an input format"},
        {false, DATA, "(3F0.0)", real + "(3F0.0)\" of \"" + LABEL + "\" on unit  33 is not an input format for reals: zero field width"},
        {true, DATA, "(3I0)", real + "(3I0)\" of \"" + LABEL + "\" on unit  33 is not an input format for integers: zero field width"},
        {false, DATA, "()", real + "()\" of \"" + LABEL + "\" on unit  33 is not an input format for reals: no data edit descriptor"},
        {false, DATA, "('x',3F10.0)", real + "('x',3F10.0)\" of \"" + LABEL + "\" on unit  33 is not an input format for reals: quoted text in an input format"},
        {false, DATA, "3F10.0", real + "3F10.0\" of \"" + LABEL + "\" on unit  33 is not an input format for reals: not in parentheses"},
        {false, -DATA, "", "unit  33 named for \"" + LABEL + "\" is not an unformatted (binary) file"},
        {true, -DATA, "", "unit  33 named for \"" + LABEL + "\" is not an unformatted (binary) file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        const std::string record = control(c.locat, c.integer ? "1" : "1.", c.format, 1);
        input(PKG, "package.dat", record + "\n");
        input(DATA, "data.dat", fields({1, 2, 3}) + fields({4, 5, 6}));
        std::vector<double> a(6, -1.0);
        std::vector<int> ia(6, -1);
        const common::Stop stop = expect_stop([&] {
            if (c.integer)
                brisol::LESINT2D(state, ia, LABEL, 2, 3, 1, PKG, LISTING);
            else
                brisol::LESREAL2D(state, a, LABEL, 2, 3, 1, PKG, LISTING);
        });
        const std::string message =
            std::string(" ERROR in ") + (c.integer ? "LESINT2D: " : "LESREAL2D: ") + c.message;
        EXPECT_EQ(stop.status, common::EXIT_ERROR);
        // The stop carries the echoed record, while the message with the reason is the last
        // console record and the last but one in the listing.
        EXPECT_EQ(stop.message, " Control record: " + record);
        const std::vector<std::string> all = listing();
        ASSERT_GE(all.size(), 2u);
        EXPECT_EQ(all[all.size() - 2], message);
        EXPECT_EQ(all.back(), " Control record: " + record);
        EXPECT_EQ(console().back(), message);
        // Both arrays are checked in each case although the reader gets one of them. The data file
        // does hold two good rows, so cells still at -1 show that the format and the unit are
        // checked before any value is stored.
        EXPECT_EQ(a, std::vector<double>(6, -1.0));
        EXPECT_EQ(ia, std::vector<int>(6, -1));
        units().close(PKG);
        units().close(DATA);
    }
}

}  // namespace
