// The syntax shared by the name.rho readers: keywords and their case, kinds
// of lines, the row counter, "beginn" lines, matrix file names and the
// range rules of block lines.
#include "brisol/input/job_file_syntax.h"

#include <string>
#include <vector>

#include "input_test_support.h"

namespace brisol_test {
namespace {

using namespace brisol;

// The class adds nothing to the fixture, but its name becomes part of the work directory, which
// keeps these tests apart from those of other suites.
class JobFileSyntax : public InputTest {};

// The keyword must start right behind a # in column 1 and is compared over its own length, so "pg"
// accepts "#pgas" while "sw" does not accept "#isw". A line shorter than the keyword, such as
// "#na", is no match.
TEST_F(JobFileSyntax, KeywordsInLowerOrUpperCaseOnlyUnlessAnyCaseIsAsked) {
    struct Case {
        const char* line;
        const char* keyword;
        bool exact;     // all lower or all upper
        bool any_case;  // lower-cased first
    };
    const std::vector<Case> cases = {
        {"#nam-Names of Components", "nam", true, true},
        {"#NAM-Names of Components", "nam", true, true},
        {"#Nam-Names of Components", "nam", false, true},
        {"#PHR-PHREEQC-additional data", "phr", true, true},
        {"#Phr-PHREEQC-additional data", "phr", false, true},
        {"#pgas-Pressure", "pg", true, true},
        {"#PG-Pressure", "pg", true, true},
        {"#Pg-Pressure", "pg", false, true},
        {"#sw-Saturation", "sw", true, true},
        {"#isw-IBOUND-Gas", "sw", false, false},
        {"#isw-IBOUND-Gas", "isw", true, true},
        {"#eof-end of file", "eof", true, true},
        {"#EOF", "eof", true, true},
        {"##stress", "str", false, false},
        {"nam", "nam", false, false},
        {" #nam", "nam", false, false},
        {"#na", "nam", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(keyword_matches(c.line, c.keyword), c.exact);
        EXPECT_EQ(keyword_matches_any_case(c.line, c.keyword), c.any_case);
    }
}

// A line with no flag set is a data line. The end word must start in column 1 and is known in
// three spellings, ende, ENDE and Ende. Blankness is judged by the leading columns: 12 blanks
// before numbers make a blank line, 5 do not.
TEST_F(JobFileSyntax, KindsOfLines) {
    struct Case {
        std::string line;
        bool comment, blank, end, header;
    };
    const std::vector<Case> cases = {
        {"c comment", true, false, false, false},
        {"C Comment", true, false, false, false},
        {"* star", true, false, false, false},
        {"ende", false, false, true, false},
        {"ENDE of the field", false, false, true, false},
        {"Ende", false, false, true, false},
        {"end", false, false, false, false},
        {"eNDE", false, false, false, false},
        {"  ende", false, false, false, false},
        {std::string(12, ' ') + "1 2 3", false, true, false, false},
        {std::string(5, ' ') + "1 2 3", false, false, false, false},
        {"", false, true, false, false},
        {"#eof-end of file", false, false, false, true},
    };
    for (const auto& c : cases) {
        // The brackets make leading blanks visible in a failure message.
        SCOPED_TRACE("[" + c.line + "]");
        EXPECT_EQ(is_comment_line(c.line), c.comment);
        EXPECT_EQ(is_blank_line(c.line), c.blank);
        EXPECT_EQ(is_end_line(c.line), c.end);
        EXPECT_EQ(is_header_line(c.line), c.header);
    }
}

// LROW is the row that will be read next, while the row handed back is that of the line just
// delivered. The test follows both through one file with two ways of ending a field.
TEST_F(JobFileSyntax, FieldLinesPassOverCommentsAndCountEveryLineOnce) {
    use_rho("1 1 1 1 1 1 5.0\n"    // 1
            "c comment\n"          // 2
            "* star\n"             // 3
            "            9 9\n"    // 4: columns 1-10 blank
            "  ende\n"             // 5: indented, a data line
            "ENDE\n"               // 6
            "2 2 2 2 2 2\n"        // 7
            "#sup-next block\n");  // 8
    auto& st = state();
    std::string line;
    int row = 0;
    ASSERT_EQ(next_field_line(st, RHO, FieldEnd::end_line, line, row), FieldLine::data);
    EXPECT_EQ(row, 1);
    // Rows 2 to 4, two comments and a blank line, are passed over but counted, which gives row 5.
    ASSERT_EQ(next_field_line(st, RHO, FieldEnd::end_line, line, row), FieldLine::data);
    EXPECT_EQ(row, 5);
    EXPECT_EQ(line, "  ende");
    // The end line is consumed, so after row 6 the counter stands at 7.
    EXPECT_EQ(next_field_line(st, RHO, FieldEnd::end_line, line, row), FieldLine::end);
    EXPECT_EQ(st.STEUERCOM.LROW, 7);

    // A header-delimited field gives the header back to the scan.
    ASSERT_EQ(next_field_line(st, RHO, FieldEnd::header, line, row), FieldLine::data);
    EXPECT_EQ(row, 7);
    // Header row 8 is read to detect the end and then given back, so LROW is 8 again and the next
    // read delivers that same line.
    EXPECT_EQ(next_field_line(st, RHO, FieldEnd::header, line, row), FieldLine::end);
    EXPECT_EQ(st.STEUERCOM.LROW, 8);
    ASSERT_EQ(read_rho_line(st, RHO, line, row), common::IO_OK);
    EXPECT_EQ(line, "#sup-next block");
    EXPECT_EQ(row, 8);
    // The header has been taken by read_rho_line, so nothing is left and the result is the end of
    // the file, not the end of the field.
    EXPECT_EQ(next_field_line(st, RHO, FieldEnd::header, line, row), FieldLine::end_of_file);
}

// Seven values are asked for and the first line has two, so reading goes on: 3 fills i1, then 4,
// 5, 6 and 7.5 fill i2, j1, j2 and v. Three rows are used and LROW must be 4.
TEST_F(JobFileSyntax, ValuesContinueOnTheNextLinesWhichAreCounted) {
    use_rho("1 2\n3\n4 5 6 7.5\nnext\n");
    auto& st = state();
    std::string line;
    int row = 0;
    ASSERT_EQ(read_rho_line(st, RHO, line, row), common::IO_OK);
    CellRange r;
    double v = 0;
    ASSERT_EQ(read_list_continuing(st, RHO, line, {r.k1, r.k2, r.i1, r.i2, r.j1, r.j2, v}),
              common::IO_OK);
    EXPECT_EQ(r.j2, 6);
    EXPECT_EQ(v, 7.5);
    EXPECT_EQ(st.STEUERCOM.LROW, 4);
    ASSERT_EQ(read_rho_line(st, RHO, line, row), common::IO_OK);
    EXPECT_EQ(row, 4);
    // Reading row 4 had moved the counter on; the step back must undo both file position and
    // count, or later messages would name wrong rows.
    step_back_rho(st, RHO);
    EXPECT_EQ(st.STEUERCOM.LROW, 4);
    rewind_rho(st, RHO);
    EXPECT_EQ(st.STEUERCOM.LROW, 1);
}

// Keyword, number and form letter are judged independently: "begin 1 b" is no begin line but its
// number and form are still read, and "beginn x b" loses the number alone. Longer words such as
// "beginnen" are accepted, and the form letter keeps its case.
TEST_F(JobFileSyntax, BeginLines) {
    struct Case {
        const char* line;
        bool begins, number_read;
        int number;
        char form;
    };
    const std::vector<Case> cases = {
        {"beginn 3 m", true, true, 3, 'm'},
        {"BEGINN,2,B", true, true, 2, 'B'},
        {"Beginn  1  f  profile", true, true, 1, 'f'},
        {"beginnen 4 b", true, true, 4, 'b'},
        {"begin 1 b", false, true, 1, 'b'},
        {"bEginn 1 b", false, true, 1, 'b'},
        {"beginn x b", true, false, 0, 'b'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const BeginLine b = read_begin_line(c.line);
        EXPECT_EQ(b.begins, c.begins);
        EXPECT_EQ(b.number_read, c.number_read);
        // Without a readable number the field has no agreed value, so it is not compared.
        if (c.number_read) {
            EXPECT_EQ(b.number, c.number);
        }
        EXPECT_EQ(b.form, c.form);
    }
}

// The cut is counted from the first dot: in "a.b.cde" the dot is character 2, so 5 characters
// remain. Without a dot the count starts at 0, and "perm" is cut to "per". A name of 84 characters
// stops the run.
TEST_F(JobFileSyntax, MatrixFileNamesAreCutThreeCharactersAfterTheDot) {
    state().NAMENCOM.INPATH = "jobs/";
    EXPECT_EQ(matrix_file_name(state(), "perm.datxyz"), "jobs/perm.dat");
    EXPECT_EQ(matrix_file_name(state(), "perm"), "jobs/per");
    EXPECT_EQ(matrix_file_name(state(), "a.b.cde   "), "jobs/a.b.c");
    const int status = run([&] { matrix_file_name(state(), std::string(80, 'x') + ".dat"); });
    EXPECT_EQ(status, 1);
}

// A start of 0 becomes 1, and an end that is 0 or below its start becomes the start, so 3 to 1
// turns into 3 to 3. Numbers beyond the grid are cut to its size. The warning depends on the end
// as written: start 5 with end 0 is cut silently, 5 to 5 warns.
TEST_F(JobFileSyntax, RangeRules) {
    set_grid(2, 10, 10);
    struct Case {
        CellRange in, out;
        bool warned;
    };
    const std::vector<Case> cases = {
        {{0, 0, 0, 0, 0, 0}, {1, 1, 1, 1, 1, 1}, false},
        {{1, 2, 3, 1, 4, 4}, {1, 2, 3, 3, 4, 4}, false},
        {{1, 1, 1, 999, 1, 999}, {1, 1, 1, 10, 1, 10}, true},
        {{5, 5, 1, 1, 1, 1}, {2, 2, 1, 1, 1, 1}, true},   // beyond the grid: the last layer
        {{5, 0, 12, 0, 11, 0}, {2, 2, 10, 10, 10, 10}, false},
    };
    for (const auto& c : cases) {
        set_answers("\n");
        CellRange r = c.in;
        // The field name and row 12 serve the warning text and do not affect the range.
        apply_range_rules(state(), r, "Test-Field", 12);
        EXPECT_EQ(r.k1, c.out.k1);
        EXPECT_EQ(r.k2, c.out.k2);
        EXPECT_EQ(r.i1, c.out.i1);
        EXPECT_EQ(r.i2, c.out.i2);
        EXPECT_EQ(r.j1, c.out.j1);
        EXPECT_EQ(r.j2, c.out.j2);
        EXPECT_EQ(!output().empty(), c.warned);
        EXPECT_EQ(lines_consumed(), c.warned ? 1 : 0);
    }
    // The warning shows the grid size before the slash and the number as read behind it, so 999
    // must still appear although the range has been cut to 10.
    set_answers("\n");
    CellRange r{1, 1, 1, 999, 1, 999};
    apply_range_rules(state(), r, "Test-Field", 12);
    const std::string warning =
        " WARNING during READ in field Test-Field          , row =    12, one of the maximum "
        "grid numbers too big !\n"
        " kma/red =   2/  1, ima/red =  10/999, jma/red =  10/999\n"
        " Go on with RETURN  or STOP and correct it !\n";
    EXPECT_EQ(output(), warning);
    EXPECT_TRUE(contains(listing(), warning));
}

}  // namespace
}  // namespace brisol_test
