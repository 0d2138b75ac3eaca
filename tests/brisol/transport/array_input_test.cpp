// Layer array readers: every read code with its listing heading, multipliers,
// blocks, zones, free and unformatted input; the refusals (zones, blocks,
// format texts, short binary records, unreadable data); the real and integer
// prints against records written by gfortran (golden/make_golden.f90); ARRCONST.
#include "brisol/transport/array_input.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/brisol/flowpackages/flow_test_support.h"
#include "tests/brisol/flowpackages/golden_layer.h"

namespace {

using flowtest::FlowTest;
using flowtest::LISTING;

// The number is also spelled out in the expected headings as "UNIT   11" and in one refusal
// message as "unit  11", so a change here has to be made in those texts too.
constexpr int IN = 11;      // package unit
// The reader finds this unit through the read code: control code -34 means unformatted data on
// unit 34. The -34 in the tables below and this constant must therefore change together.
constexpr int BINARY = 34;  // unformatted data unit
// Padded to 24 characters because the headings echo the blanks as they are. Most refusal messages
// show the name trimmed, while the one about a format text shows it with its blanks.
const std::string LABEL = "INITIAL CONCENTRATION   ";

// Builds the control record in fixed columns: read code in 1-10, constant in 11-20, format text in
// 21-40, print code in 41-50. The widths are minimums, so a constant over 10 or a format over 20
// characters would push the later fields out of their columns. An empty constant or format leaves
// a blank field.
std::string control(int code, const std::string& constant, const std::string& format, int print) {
    char record[80];
    std::snprintf(record, sizeof record, "%10d%10s%-20s%10d", code, constant.c_str(),
                  format.c_str(), print);
    return record;
}
// The count must not be negative: it is converted to an unsigned size, and -1 would become a huge
// length that std::string refuses with an exception.
std::string blanks(int n) {
    return std::string(std::size_t(n), ' ');
}
std::string dashes(int indent, int n) {
    return blanks(indent) + std::string(std::size_t(n), '-');
}
// The headings show the whole 20-column format field between quotes, so "(3F10.0)" with its 8
// characters is followed by 12 blanks. A text of more than 20 characters would ask blanks() for a
// negative count.
std::string quoted(const std::string& f) {
    return "\"" + f + blanks(20 - int(f.size())) + "\"";
}

// Makes a file of two records, a 16-byte header and then all values in one record. The element
// type sets the length of the second: six doubles give 48 bytes, six floats or ints 24. The
// single-precision refusal below relies on that difference.
template <class T>
std::string unformatted(const std::vector<T>& values) {
    std::string file;
    // Fifteen letters and the closing null fill the 16 bytes exactly; a longer text would not
    // compile.
    const char header[16] = "header of array";
    flowtest::append_unformatted_record(file, header, sizeof header);
    flowtest::append_unformatted_record(file, values.data(),
                                        std::int32_t(values.size() * sizeof(T)));
    return file;
}

using TransportArrays = FlowTest;

// One table of control records for a 2 x 3 array (print code -1 throughout):
// the values and the listing records each read code gives.
TEST_F(TransportArrays, ReadCodesFillTheArrayAndEchoTheirHeading) {
    struct Case {
        const char* what;
        bool integer;
        // Layer number handed to the reader. With 0 the heading drops its "FOR LAYER" part and,
        // for most codes, gets another indent and underline length, so nearly every code appears
        // here with and without a layer.
        int K;
        std::string records;
        std::string binary;  // unit 34, unformatted ("" = none)
        // Row by row, columns running fastest: row i, column j is entry (i - 1) * 3 + j - 1.
        // Integer results are compared as doubles too, which is exact for these small numbers.
        std::vector<double> values;
        // Every record the call adds to the listing, in order. A print of the array after reading
        // would add more and fail the comparison, which is why the print code is -1 except where
        // code 0 ignores it.
        std::vector<std::string> listing;
    };
    const std::string name = blanks(0) + LABEL;
    // Block "1 2 2 3 7.5" covers rows 1-2 and columns 2-3, so entries 1, 2, 4 and 5 become 7.5 and
    // the others keep the -1 set before the call. With zone values 10 and 20, the codes 0, 1, 2.9
    // give 0, 10, 20. Under "(2F5.0)" a row of three columns needs two records, and the next row
    // starts on a new one: "1 2" and "3", then "4 5" and "6".
    const Case cases[] = {
        {"code 0 with constant 2.5; its print code 1 is ignored",
         false,
         2,
         control(0, "2.5", "", 1) + "\n",
         "",
         std::vector<double>(6, 2.5),
         {blanks(39) + name + " =   2.500000     FOR LAYER    2"}},
        {"code 0 without a layer",
         false,
         0,
         control(0, "-3", "", -1) + "\n",
         "",
         std::vector<double>(6, -3.0),
         {blanks(39) + name + " =  -3.000000    "}},
        {"code 100, constant 0 keeps the values",
         false,
         2,
         control(100, "0.", "(3F10.0)", -1) +
             "\n       1.5       2.5       3.5\n         4         5         6\n",
         "",
         {1.5, 2.5, 3.5, 4, 5, 6},
         {"",
          blanks(21) + name +
              " FOR LAYER    2 READ ON UNIT   11 USING FORMAT: " + quoted("(3F10.0)"),
          dashes(21, 77)}},
        {"code 100, constant 2 doubles them (heading for K <= 0)",
         false,
         0,
         control(100, "2.", "(3F10.0)", -1) +
             "\n         1         2         3\n         4         5         6\n",
         "",
         {2, 4, 6, 8, 10, 12},
         {"", blanks(27) + name + " READ ON UNIT   11 USING FORMAT: " + quoted("(3F10.0)"),
          dashes(27, 77)}},
        {"code 57 reads from the input unit like 100",
         false,
         1,
         control(57, "", "(2F5.0)", -1) + "\n    1    2\n    3\n    4    5\n    6\n",
         "",
         {1, 2, 3, 4, 5, 6},
         {"",
          blanks(21) + name +
              " FOR LAYER    1 READ ON UNIT   11 USING FORMAT: " + quoted("(2F5.0)"),
          dashes(21, 77)}},
        {"code 101: one block, a reversed block changes nothing, the rest keeps its values",
         false,
         3,
         control(101, "", "", -1) + "\n2\n1 2 2 3 7.5\n2 1 1 1 9\n",
         "",
         {-1, 7.5, 7.5, -1, 7.5, 7.5},
         {"", blanks(29) + name + " FOR LAYER    3 READ ON UNIT   11 USING BLOCK FORMAT",
          dashes(29, 72)}},
        {"code 101 without a layer",
         false,
         0,
         control(101, "", "", -1) + "\n1\n1 1 1 3 2\n",
         "",
         {2, 2, 2, -1, -1, -1},
         {"", blanks(35) + name + " READ ON UNIT   11 USING BLOCK FORMAT", dashes(35, 59)}},
        {"code 102, real zones: code 0 gives 0, 2.9 gives zone 2",
         false,
         1,
         control(102, "", "(3F5.0)", -1) + "\n2\n10. 20.\n    0    1  2.9\n    2    1    0\n",
         "",
         {0, 10, 20, 20, 10, 0},
         {"", blanks(29) + name + " FOR LAYER    1 READ ON UNIT   11 USING ZONAL FORMAT",
          dashes(29, 72)}},
        {"code 102, integer zones over two records",
         true,
         0,
         control(102, "", "(3I3)", -1) + "\n3\n5\n6 7\n  0  3  2\n  1  1  0\n",
         "",
         {0, 7, 6, 5, 5, 0},
         {"", blanks(35) + name + " READ ON UNIT   11 USING ZONAL FORMAT", dashes(35, 59)}},
        {"code 103, free format over records",
         false,
         2,
         control(103, "", "", -1) + "\n1 2\n3,4 5\n6\n",
         "",
         {1, 2, 3, 4, 5, 6},
         {"", blanks(29) + name + " FOR LAYER    2 READ ON UNIT   11 USING FREE FORMAT",
          dashes(29, 71)}},
        {"code 103 without a layer",
         true,
         0,
         control(103, "2", "", -1) + "\n1 2 3 4 5 6\n",
         "",
         {2, 4, 6, 8, 10, 12},
         {"", blanks(35) + name + " READ ON UNIT   11 USING FREE FORMAT", dashes(35, 58)}},
        {"negative code: 8-byte reals on unit 34",
         false,
         2,
         control(-34, "", "", -1) + "\n",
         unformatted(std::vector<double>{1.25, 2, 3, 4, 5, 6}),
         {1.25, 2, 3, 4, 5, 6},
         {"", blanks(33) + name + " FOR LAYER    2 READ UNFORMATTED ON UNIT   34", dashes(33, 65)}},
        {"negative code without a layer",
         false,
         0,
         control(-34, "", "", -1) + "\n",
         unformatted(std::vector<double>{1, 2, 3, 4, 5, 6}),
         {1, 2, 3, 4, 5, 6},
         {"", blanks(40) + name + " READ UNFORMATTED ON UNIT   34", dashes(40, 52)}},
        {"negative code, IARRAY: 4-byte integers, its own indents",
         true,
         2,
         control(-34, "", "", -1) + "\n",
         unformatted(std::vector<int>{1, 2, 3, 4, 5, 6}),
         {1, 2, 3, 4, 5, 6},
         {"", blanks(31) + name + " FOR LAYER    2 READ UNFORMATTED ON UNIT   34", dashes(33, 65)}},
        {"negative code, IARRAY without a layer",
         true,
         0,
         control(-34, "", "", -1) + "\n",
         unformatted(std::vector<int>{1, 2, 3, 4, 5, 6}),
         {1, 2, 3, 4, 5, 6},
         {"", blanks(40) + name + " READ UNFORMATTED ON UNIT   34", dashes(38, 52)}},
    };
    // All cases share one fixture and one growing listing. Each case therefore notes the listing's
    // length before it reads and compares only the records added since.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        input(IN, "package.dat", c.records);
        if (!c.binary.empty()) input(BINARY, "array.bin", c.binary, common::Form::binary);
        const std::size_t before = listing().size();
        std::vector<double> values;
        if (c.integer) {
            // The -1 marks cells the reader leaves untouched; the block cases expect to find it
            // again outside their blocks.
            std::vector<int> a(6, -1);
            brisol::IARRAY(state, a, LABEL, 2, 3, c.K, IN, LISTING);
            values.assign(a.begin(), a.end());
        } else {
            std::vector<double> a(6, -1.0);
            brisol::RARRAY(state, a, LABEL, 2, 3, c.K, IN, LISTING);
            values = a;
        }
        EXPECT_EQ(values, c.values);
        EXPECT_EQ(listing_from(before), c.listing);
        // Both units are released so that the next case can attach new files to the same numbers.
        // Unit 34 is closed even after cases that attached nothing to it.
        units().close(IN);
        units().close(BINARY);
    }
}

// Refused input: the reader's message naming the array (and its layer) or the
// record, in the listing and as the stop message; status 1.
TEST_F(TransportArrays, BadInputStopsWithTheReadersMessage) {
    // Zone z holds the value z, so an accepted array shows its own zone codes again. The first
    // number of each text is the zone count, 200 or 201.
    std::string zones200 = "200\n", zones201 = "201\n";
    for (int z = 1; z <= 201; ++z) {
        if (z <= 200) zones200 += std::to_string(z) + " ";
        zones201 += std::to_string(z) + " ";
    }
    struct Case {
        const char* what;
        bool integer;
        std::string records;
        std::string binary;
        std::string message;  // the last listing record and the stop message
    };
    // The messages carry the full path, so the expected texts are put together from the fixture's
    // own directory.
    const std::string file = (dir() / "package.dat").string();
    const Case cases[] = {
        {"a block outside the array", false, control(101, "", "", -1) + "\n1\n1 3 1 1 5\n", "",
         " ERROR in RARRAY: block 1 of \"INITIAL CONCENTRATION\" of layer 1 (rows 1-3, columns "
         "1-1) lies "
         "outside the array of 2 rows and 3 columns; file " +
             file + ", line 3"},
        {"a zone code above the zone count", false,
         control(102, "", "(3F5.0)", -1) + "\n2\n1 2\n    0    3    1\n    1    1    1\n", "",
         " ERROR in RARRAY: zone code 3.000000 of row 1, column 2 of \"INITIAL CONCENTRATION\" of "
         "layer 1 "
         "lies outside 0..2; file " +
             file + ", line 4"},
        {"a negative integer zone code", true,
         control(102, "", "(3I3)", -1) + "\n1\n4\n  0 -1  1\n  1  1  1\n", "",
         " ERROR in IARRAY: zone code -1 of row 1, column 2 of \"INITIAL CONCENTRATION\" of layer "
         "1 lies "
         "outside 0..1; file " +
             file + ", line 4"},
        {"201 real zones", false, control(102, "", "(3F5.0)", -1) + "\n" + zones201 + "\n", "",
         "ERROR: MAXIMUM NUMBER OF ZONES EXCEEDED"},
        {"21 integer zones", true, control(102, "", "(3I3)", -1) + "\n21\n", "",
         "ERROR: MAXIMUM NUMBER OF ZONES EXCEEDED"},
        {"a format text with an unknown descriptor", false, control(100, "", "(3Q10.0)", -1) + "\n",
         "",
         " ERROR in RARRAY: format text \"(3Q10.0)\" of \"" + LABEL +
             "\" on unit  11 is not an input format for reals: unknown edit descriptor"},
        {"a single-precision binary file", false, control(-34, "", "", -1) + "\n",
         unformatted(std::vector<float>{1, 2, 3, 4, 5, 6}),
         " ERROR in RARRAY: the record of \"INITIAL CONCENTRATION\" of layer 1 in file " +
             (dir() / "array.bin").string() + " holds 24 bytes, not 48 (8-byte values)"},
        {"an unreadable value", false,
         control(100, "", "(3F10.0)", -1) + "\n         1       abc\n", "",
         " ERROR in RARRAY: unreadable record reading \"INITIAL CONCENTRATION\" of layer 1; file " +
             file + ", line 2"},
        {"the file ends inside the records", false, control(103, "", "", -1) + "\n1 2 3\n", "",
         " ERROR in RARRAY: end of file reading \"INITIAL CONCENTRATION\" of layer 1; file " +
             file + ", line 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        input(IN, "package.dat", c.records);
        if (!c.binary.empty()) input(BINARY, "array.bin", c.binary, common::Form::binary);
        std::vector<double> a(6, -1.0);
        std::vector<int> ia(6, -1);
        // Reads as layer 1 of 2 rows and 3 columns, the numbers that the expected messages quote.
        const common::Stop stop = expect_stop([&] {
            if (c.integer)
                brisol::IARRAY(state, ia, LABEL, 2, 3, 1, IN, LISTING);
            else
                brisol::RARRAY(state, a, LABEL, 2, 3, 1, IN, LISTING);
        });
        EXPECT_EQ(stop.status, common::EXIT_ERROR);
        const std::vector<std::string> all = listing();
        // The message is searched for, not compared with the last record, because the zone limit
        // message is followed by a second record with advice.
        EXPECT_NE(std::find(all.begin(), all.end(), c.message), all.end()) << c.message;
        units().close(IN);
        units().close(BINARY);
    }
    // 200 real zones are accepted.
    input(
        IN, "package.dat",
        control(102, "", "(3F5.0)", -1) + "\n" + zones200 + "\n  200    1    0\n    2    3    4\n");
    // Goes through RARRAYINI, where the other real reads of these tests use RARRAY. Exactly 200
    // zones is the upper edge of the accepted range, and code 200 picks the last of them.
    std::vector<double> a(6);
    brisol::RARRAYINI(state, a, LABEL, 2, 3, 1, IN, LISTING);
    EXPECT_EQ(a, (std::vector<double>{200, 1, 0, 2, 3, 4}));
    units().close(IN);
    // 20 integer zones are accepted.
    std::string zones20 = "20\n";
    // Values are ten times the zone number, so a reader that returned the codes themselves would
    // be noticed: codes 20, 1, 0 must give 200, 10, 0.
    for (int z = 1; z <= 20; ++z) zones20 += std::to_string(10 * z) + " ";
    input(IN, "package.dat",
          control(102, "", "(3I3)", -1) + "\n" + zones20 + "\n 20  1  0\n  2  3  4\n");
    std::vector<int> twenty(6);
    brisol::IARRAY(state, twenty, LABEL, 2, 3, 1, IN, LISTING);
    EXPECT_EQ(twenty, (std::vector<int>{200, 10, 0, 20, 30, 40}));
    units().close(IN);
    // The zone limit message names the reader to be enlarged.
    input(IN, "package.dat", control(102, "", "(3I3)", -1) + "\n21\n");
    std::vector<int> ia(6);
    expect_stop([&] { brisol::IARRAY(state, ia, LABEL, 2, 3, 1, IN, LISTING); });
    // The stop leaves two records at the end of the listing, the limit message and then the
    // advice, so they are checked from the back.
    const std::vector<std::string> all = listing();
    EXPECT_EQ(all[all.size() - 2], "ERROR: MAXIMUM NUMBER OF ZONES EXCEEDED");
    EXPECT_EQ(all.back(), "PLEASE INCREASE [NZMAX] IN SUBROUTINE [IARRAY]");
}

// The real prints of the 3 x 25 test layer in every code, wrap and strip form:
// the row records as gfortran writes them, under the column numbers.
TEST_F(TransportArrays, RealPrintsMatchGfortranRecords) {
    const std::vector<double> layer = flowtest::golden_real_layer();
    // Values per printed line for codes 1 to 12, at index code - 1. In strip form this is also the
    // width of a strip.
    const int per_line[12] = {11, 9, 15, 15, 15, 15, 20, 20, 20, 20, 20, 10};
    for (int code = -12; code <= 12; ++code) {
        if (code == 0) continue;
        SCOPED_TRACE(code);
        const int a = std::abs(code);
        char file[40];
        std::snprintf(file, sizeof file, "prtlayt_%s_code%02d.txt", code > 0 ? "wrap" : "strip", a);
        const std::vector<std::string> golden = flowtest::file_records(flowtest::golden_file(file));
        const std::size_t before = listing().size();
        // The printers take columns before rows (25, 3), the opposite of the readers. Layer 0
        // suppresses the heading, so only column numbers, dots and rows are printed.
        brisol::PRTLAYT(state, layer, LABEL, 0, 0, 0, 25, 3, 0, code, LISTING);
        std::vector<std::string> rows;
        int number_blocks = 0;
        for (const std::string& r : listing_from(before)) {
            // The empty record, the column numbers and the dots above each block.
            if (r.empty()) {
                ++number_blocks;
            } else if (r.find_first_not_of(" 0123456789") != std::string::npos &&
                       r.find_first_not_of(" .") != std::string::npos) {
                // A row of reals holds both digits and decimal points, so it passes both tests;
                // column numbers fail the first and dots the second.
                rows.push_back(r);
            }
        }
        EXPECT_EQ(rows, golden);
        EXPECT_EQ(number_blocks, code > 0 ? 1 : (25 - 1) / per_line[a - 1] + 1);
    }
    // Codes 0 and 40 print as 12; -3 prints in strips of 15 columns.
    std::size_t before = listing().size();
    brisol::PRTLAYT2(state, layer, LABEL, 0, 0, 0, 25, 3, 0, 0, LISTING);
    const std::vector<std::string> code0 = listing_from(before);
    before = listing().size();
    brisol::PRTLAYT(state, layer, LABEL, 0, 0, 0, 25, 3, 0, 40, LISTING);
    EXPECT_EQ(listing_from(before), code0);
    before = listing().size();
    brisol::PRTLAYT(state, layer, LABEL, 0, 0, 0, 25, 3, 0, 12, LISTING);
    EXPECT_EQ(listing_from(before), code0);
    before = listing().size();
    brisol::PRTLAYT(state, layer, LABEL, 0, 0, 0, 25, 3, 0, -3, LISTING);
    const std::vector<std::string> strips = listing_from(before);
    // Two strips (columns 1-15 and 16-25), each with an empty record, the column numbers, the dots
    // and three rows. The check must stop the test on failure, since entries 1 and 7 are read
    // next.
    ASSERT_EQ(strips.size(), 2u * (1 + 1 + 1 + 3));
    // Column numbers start after four blanks, the width of the row number, and take 8 characters
    // each.
    std::string numbers = "    ";
    for (int j = 1; j <= 15; ++j) {
        char field[16];
        std::snprintf(field, sizeof field, "%8d", j);
        numbers += field;
    }
    EXPECT_EQ(strips[1], numbers);
    // Entry 6 is the empty record that opens the second strip, so entry 7 holds its column
    // numbers, which go on from 16.
    EXPECT_EQ(strips[7].substr(0, 4 + 8), "          16");
}

TEST_F(TransportArrays, LayerHeadingsOfThePrinters) {
    const std::vector<double> layer(4, 1.0);
    // Only the first 16 characters of the label reach the heading, so "IGNORED" must not appear.
    // The numbers after it are transport step 7, time step 2 and stress period 3, then 2 columns,
    // 2 rows, layer 1 and print code 1.
    brisol::PRTLAYT(state, layer, "CONCENTRATIONS  IGNORED", 7, 2, 3, 2, 2, 1, 1, LISTING);
    std::vector<std::string> all = listing();
    EXPECT_EQ(all[0], "");
    EXPECT_EQ(
        all[1],
        blanks(21) + "CONCENTRATIONS  " +
            " IN LAYER    1 AT END OF TRANSPORT STEP    7, TIME STEP    2, STRESS PERIOD    3");
    EXPECT_EQ(all[2], dashes(21, 77));
    const std::size_t before = all.size();
    const std::vector<int> ints{1, -2, 3, 4};
    // A short label is padded to 16 characters. With transport step 0 the heading names only the
    // time step and the stress period, and has its own indent and underline.
    brisol::print_integer_layer(state, ints, "ICBUND", 0, 5, 6, 2, 2, 2, 3, LISTING);
    all = listing_from(before);
    EXPECT_EQ(all[1], blanks(35) + "ICBUND          " +
                          " IN LAYER    2 FOR TIME STEP    5, STRESS PERIOD    6");
    EXPECT_EQ(all[2], dashes(35, 63));
    EXPECT_EQ(all.back(),
              "   2    3   4");  // code 3: the row number, a blank, I3 fields after a blank
}

// IARRAY's prints of the 3 x 25 integer test layer, codes 0 to 5 (7 as 0).
TEST_F(TransportArrays, IntegerPrintsMatchGfortranRecords) {
    const std::vector<int> layer = flowtest::golden_int_layer();
    // The print code 0 is only a placeholder that the loop overwrites; all 75 values follow in one
    // free-format record.
    std::string records = control(103, "", "", 0) + "\n";
    for (int v : layer) records += std::to_string(v) + " ";
    records += "\n";
    for (int code : {0, 1, 2, 3, 4, 5, 7}) {
        SCOPED_TRACE(code);
        std::string r = records;
        char field[16];
        std::snprintf(field, sizeof field, "%10d", code);
        // Offset 40 is where the print code field starts, after 10 + 10 + 20 characters, so the
        // rest of the record stays in place.
        r.replace(40, 10, field);
        input(IN, "package.dat", r);
        std::vector<int> a(75);
        const std::size_t before = listing().size();
        brisol::IARRAY(state, a, LABEL, 3, 25, 0, IN, LISTING);
        EXPECT_EQ(a, layer);
        const std::vector<std::string> golden = flowtest::file_records(
            flowtest::golden_file("intlayt_code" + std::to_string(code > 5 ? 0 : code) + ".txt"));
        const std::vector<std::string> all = listing_from(before);
        // Without this check the iterator arithmetic below could step before the start of the
        // listing.
        ASSERT_GE(all.size(), golden.size());
        // The golden file holds only the printed array, so it is compared with the tail of the
        // listing; the reader's own heading comes before it.
        EXPECT_EQ(std::vector<std::string>(all.end() - std::ptrdiff_t(golden.size()), all.end()),
                  golden);
        units().close(IN);
    }
}

TEST(TransportArrayConstant, WithinTheSinglePrecisionTolerance) {
    std::vector<double> a(12, 3.0);
    EXPECT_TRUE(brisol::ARRCONST(a, 3, 2, 2));
    // Deviations of 1e-6 to either side of 3 still count as constant; the 2e-5 set in entry 7
    // further down does not.
    a[11] = 3.0 + 1.0e-6;
    a[4] = 3.0 - 1.0e-6;
    EXPECT_TRUE(brisol::ARRCONST(a, 3, 2, 2));
    a[7] = 3.0 + 2.0e-5;
    EXPECT_FALSE(brisol::ARRCONST(a, 3, 2, 2));
    // With an extent of zero there are no cells to compare, so the answer is true although entry 7
    // still deviates.
    EXPECT_TRUE(brisol::ARRCONST(a, 0, 2, 2));
    EXPECT_TRUE(brisol::ARRCONST(a, 3, 2, 0));
}

}  // namespace
