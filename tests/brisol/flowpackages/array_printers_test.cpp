// Layer printers: the column-number lines by the rules of their layout, and
// the row records of all twelve print codes against records written by gfortran.
#include "brisol/flowpackages/array_printers.h"

#include <cstdio>
#include <string>
#include <vector>

#include "flow_test_support.h"
#include "golden_layer.h"

namespace {

using flowtest::FlowTest;
using flowtest::LISTING;

// Column numbers right-aligned in `width` positions after `lead` blanks, as one
// record: the reading of the column-number layout for numbers below 1000.
std::string number_line(int lead, int width, int first, int last) {
    std::string line = " " + std::string(std::size_t(lead), ' ');
    char field[32];
    for (int j = first; j <= last; ++j) {
        std::snprintf(field, sizeof field, "%*d", width, j);
        line += field;
    }
    return line;
}

std::string dots(int count) { return " " + std::string(std::size_t(count), '.'); }

using FlowPrinters = FlowTest;

TEST_F(FlowPrinters, ColumnNumbersOverTwoLines) {
    // 25 columns in the layout of print code 3: 15 numbers of 8 positions per line.
    brisol::PRTCOLNUM(state, 1, 25, 3, 15, 8, LISTING);
    EXPECT_EQ(listing(), (std::vector<std::string>{"", number_line(3, 8, 1, 15),
                                                   number_line(3, 8, 16, 25), dots(128)}));
}

TEST_F(FlowPrinters, ColumnNumberCases) {
    struct Case {
        int N1, N2, S, P, D;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        // code 1, 11 columns: one line, W = 121
        {1, 11, 0, 11, 11, {"", number_line(0, 11, 1, 11), dots(126)}},
        // three-digit numbers
        {95, 105, 3, 20, 6, {"", number_line(3, 6, 95, 105), dots(3 + 11 * 6 + 5)}},
        // wider than 130 positions: no number lines, 130 dots
        {1, 25, 0, 11, 14, {"", dots(130)}},
        // numbers above 999 show their last three digits
        {998, 1001, 0, 10, 12,
         {"", "          998" + std::string(9, ' ') + "999" + std::string(9, ' ') + "000" +
                  std::string(9, ' ') + "001",
          dots(53)}},
    };
    for (const Case& c : cases) {
        const std::size_t before = listing().size();
        brisol::PRTCOLNUM(state, c.N1, c.N2, c.S, c.P, c.D, LISTING);
        EXPECT_EQ(listing_from(before), c.expected) << c.N1 << ".." << c.N2;
    }
}

// Every print code: the empty record, the column-number lines and the dots,
// then the row records exactly as gfortran writes them with the code's format.
TEST_F(FlowPrinters, AllPrintCodesMatchGfortranRecords) {
    struct Layout {
        int S, P, D;
    };
    const Layout layouts[12] = {{0, 11, 11}, {0, 9, 14}, {3, 15, 8}, {3, 15, 8},
                                {3, 15, 8},  {3, 15, 8}, {3, 20, 6}, {3, 20, 6},
                                {3, 20, 6},  {3, 20, 6}, {3, 20, 6}, {0, 10, 12}};
    const std::vector<double> layer = flowtest::golden_real_layer();
    for (int code = 1; code <= 12; ++code) {
        const std::size_t before = listing().size();
        brisol::PRTWRAP2D(state, layer, "   INITIAL HEAD ", 0, 0, flowtest::GOLDEN_NCOL,
                          flowtest::GOLDEN_NROW, 0, code, LISTING);
        const std::vector<std::string> printed = listing_from(before);

        const Layout& l = layouts[code - 1];
        const int lines = (flowtest::GOLDEN_NCOL - 1) / l.P + 1;
        std::vector<std::string> expected{""};
        for (int line = 0; line < lines; ++line) {
            const int first = 1 + line * l.P;
            const int last = std::min(first + l.P - 1, flowtest::GOLDEN_NCOL);
            const int W = l.S + std::min(flowtest::GOLDEN_NCOL, l.P) * l.D;
            if (W > 130) break;
            expected.push_back(number_line(l.S, l.D, first, last));
        }
        const int W = l.S + std::min(flowtest::GOLDEN_NCOL, l.P) * l.D;
        expected.push_back(dots(std::min(W + 5, 130)));
        char name[32];
        std::snprintf(name, sizeof name, "prtwrap_code%02d.txt", code);
        for (const std::string& r : flowtest::file_records(flowtest::golden_file(name)))
            expected.push_back(r);
        EXPECT_EQ(printed, expected) << "print code " << code;
    }
}

TEST_F(FlowPrinters, CodesOutsideOneToTwelvePrintAsTwelve) {
    const std::vector<double> layer = flowtest::golden_real_layer();
    brisol::PRTWRAP2D(state, layer, "", 0, 0, 25, 3, 0, 12, LISTING);
    const std::vector<std::string> reference = listing();
    for (int code : {0, 13, -5}) {
        const std::size_t before = listing().size();
        brisol::PRTWRAP2DB(state, layer, "", 0, 0, 25, 3, 0, code, LISTING);
        EXPECT_EQ(listing_from(before), reference) << "print code " << code;
    }
}

TEST_F(FlowPrinters, RowThatFillsItsFirstRecordIsFollowedByAnEmptyRecord) {
    std::vector<double> layer(12);
    for (int j = 0; j < 12; ++j) layer[std::size_t(j)] = j + 1;
    // 11 columns in code 1: one record of 11 values, then an empty record.
    brisol::PRTWRAP2D(state, layer, "", 0, 0, 11, 1, 0, 1, LISTING);
    std::vector<std::string> rows = listing_from(3);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].substr(0, 16), "0  1    1.00    ");
    EXPECT_EQ(rows[0].size(), std::size_t(1 + 3 + 2 + 10 + 10 * 11));
    EXPECT_EQ(rows[1], "");

    // 12 columns: the twelfth value goes to a continuation record (and the
    // column numbers take two lines).
    const std::size_t before = listing().size();
    brisol::PRTWRAP2D(state, layer, "", 0, 0, 12, 1, 0, 1, LISTING);
    rows = listing_from(before + 4);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1], "     " + std::string(" ") + "  12.0    ");  // 5 blanks, 1 blank, G10.3
}

TEST_F(FlowPrinters, RowNumberAboveNineHundredNinetyNineFillsItsField) {
    std::vector<double> layer(1000, 1.0);
    brisol::PRTWRAP2D(state, layer, "", 0, 0, 1, 1000, 0, 12, LISTING);
    const std::vector<std::string> all = listing();
    EXPECT_EQ(all[all.size() - 2].substr(0, 4), "0999");
    EXPECT_EQ(all.back().substr(0, 4), "0***");
}

// The page header of a layer printed with its layer number (a layout of this
// code base; every caller prints without it). Regression guard.
TEST_F(FlowPrinters, PageHeaderOnlyWithALayerNumber) {
    const std::vector<double> layer{1.0, 2.0};
    brisol::PRTWRAP2D(state, layer, "            HEAD", 2, 1, 2, 1, 3, 12, LISTING);
    const std::vector<std::string> all = listing();
    ASSERT_GE(all.size(), 3u);
    EXPECT_EQ(all[0], "1");
    EXPECT_EQ(all[1], "              HEAD IN LAYER   3 AT END OF TIME STEP   2 IN STRESS PERIOD   1");
    EXPECT_EQ(all[2], "  " + std::string(75, '-'));
    EXPECT_EQ(all[3], "");
}

}  // namespace
