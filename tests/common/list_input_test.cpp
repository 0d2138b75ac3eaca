// List-directed reads against what gfortran reads from the same records
// (golden/list_input_golden.txt), plus the rules gfortran 12 does not show.
#include "common/list_input.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

namespace {

using common::IO_END;
using common::IO_ERROR;
using common::IO_OK;
using common::ReadTarget;
using common::RecordSource;

// Checks list-directed reads two ways: against a table of recorded gfortran results and against
// literals written in the tests. For a table row, load_golden builds a GoldenCase, source_over
// serves its records, initial_slot and target_of prepare storage for read_list to fill, and
// expect_slot compares that storage with the recorded text. The record index lives outside the
// source and is shared by the successive READs of a case, so the groups must run in order. The
// later tests cover record use, single numbers and typed answers.
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string::npos ? end : end - start));
        if (end == std::string::npos) return parts;
        start = end + 1;
    }
}

// An escaped character other than n, r, t or x stands for itself, so a doubled backslash gives
// one, and a lone backslash at the end is kept. After \x two characters are consumed: in "\x41b",
// "41" becomes 'A', i moves on by 2 and the loop continues at 'b'. With no hex digit after the x,
// stoi throws.
std::string unescape(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        char c = text[++i];
        if (c == 'n')
            out += '\n';
        else if (c == 'r')
            out += '\r';
        else if (c == 't')
            out += '\t';
        else if (c == 'x') {
            out += char(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else
            out += c;
    }
    return out;
}

// The records of a file's bytes as a text unit hands them over: split at '\n',
// a CR before it left in place, a last record without '\n' kept.
std::vector<std::string> records_of(const std::string& bytes) {
    std::vector<std::string> records = split(bytes, '\n');
    // A final '\n' leaves one empty piece behind it, which is no record. Just one is dropped:
    // "1\n\n" splits into "1", "", "" and keeps the blank second record. Empty input gives no
    // records at all.
    if (!records.empty() && records.back().empty()) records.pop_back();
    return records;
}

// Both arguments are captured by reference and must outlive the source. Keeping next with the
// caller lets a test see how many records were taken; at the end it stays put and out is left
// unchanged.
RecordSource source_over(const std::vector<std::string>& records, std::size_t& next) {
    return [&records, &next](std::string& out) {
        if (next >= records.size()) return false;
        out = records[next++];
        return true;
    };
}

struct GoldenCase {
    std::string name;
    std::vector<std::vector<std::string>> groups;  // target kinds of each READ
    std::string input;
    // One status for each group, at the same index.
    std::vector<std::string> statuses;
    // One flat list over all groups, with an entry for each target even where the READ failed.
    std::vector<std::string> values;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// GoldenCase.
void PrintTo(const GoldenCase& c, std::ostream* os) {
    *os << c.name;
}

// A row holds, separated by tabs, the name, the target kinds, the input, the statuses and then the
// values. The row is split before the input is unescaped, so a tab inside the input must be
// written as \t. A file that cannot be opened gives an empty list, not an error.
std::vector<GoldenCase> load_golden() {
    std::ifstream in(TEST_SOURCE_DIR "/golden/list_input_golden.txt", std::ios::binary);
    std::vector<GoldenCase> cases;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> f = split(line, '\t');
        GoldenCase c;
        c.name = f.at(0);
        // "i r;a8" means two READs, the first with two targets and the second with one. A blank
        // group becomes a READ without items.
        for (const std::string& group : split(f.at(1), ';')) {
            std::istringstream words(group);
            std::vector<std::string> kinds;
            for (std::string w; words >> w;) kinds.push_back(w);
            c.groups.push_back(kinds);
        }
        c.input = unescape(f.at(2));
        c.statuses = split(f.at(3), ',');
        // f.at(3) has already thrown for a shorter row, so begin() + 4 is at most end(); a row
        // without values gives an empty list.
        c.values.assign(f.begin() + 4, f.end());
        cases.push_back(c);
    }
    return cases;
}

using Slot = std::variant<int, std::int64_t, double, bool, std::string>;

// The start values are recognizable, so a target that a READ passes over can be seen to keep its
// value. Only the first letter picks the type; for text the rest is the length, so length 10 gives
// "init" and six blanks.
Slot initial_slot(const std::string& kind) {
    switch (kind[0]) {
        case 'i':
            return -7;
        case 'k':
            return std::int64_t{-7};
        case 'r':
            return -7.25;
        case 'l':
            return false;
        default:
            return std::string(std::stoul(kind.substr(1)), ' ').replace(0, 4, "init");
    }
}

// The slot's current type selects the ReadTarget constructor. The target writes into the slot
// itself, so the slot must stay where it is until the read is done.
ReadTarget target_of(Slot& slot, const std::string& kind) {
    return std::visit(
        [&kind](auto& x) -> ReadTarget {
            using T = std::decay_t<decltype(x)>;
            // decltype(x) is a reference here; without decay_t the comparison with std::string
            // would never hold.
            if constexpr (std::is_same_v<T, std::string>)
                return ReadTarget(x, std::stoul(kind.substr(1)));
            else
                return ReadTarget(x);
        },
        slot);
}

// The type held by the slot decides how the golden text is read. Text is compared inside brackets,
// which the golden value carries too, so trailing blanks show up in a failure message.
void expect_slot(const Slot& slot, const std::string& golden, std::size_t index) {
    SCOPED_TRACE("target " + std::to_string(index + 1) + ", expected " + golden);
    if (const int* i = std::get_if<int>(&slot))
        EXPECT_EQ(*i, std::stoll(golden));
    else if (const std::int64_t* k = std::get_if<std::int64_t>(&slot))
        EXPECT_EQ(*k, std::stoll(golden));
    else if (const bool* l = std::get_if<bool>(&slot))
        EXPECT_EQ(*l ? "T" : "F", golden);
    else if (const std::string* s = std::get_if<std::string>(&slot))
        EXPECT_EQ("[" + *s + "]", unescape(golden));
    else {
        double x = std::get<double>(slot);
        // The first 16 characters are the hex bits of the double, and what follows them is
        // ignored: 3FF0000000000000 is 1.0.
        std::uint64_t bits = std::stoull(golden.substr(0, 16), nullptr, 16);
        double expected = std::bit_cast<double>(bits);
        // A NaN matches whatever its payload. Other values must agree in every bit, so 0.0 and
        // -0.0 differ.
        if (std::isnan(expected))
            EXPECT_TRUE(std::isnan(x));
        else
            EXPECT_EQ(std::bit_cast<std::uint64_t>(x), bits) << "got " << x;
    }
}

class GoldenListRead : public ::testing::TestWithParam<GoldenCase> {};

// Each READ of the case runs on the same record source, as successive reads of
// one unit; the values are compared bit for bit unless gfortran reported an
// error (Fortran leaves the targets undefined then).
TEST_P(GoldenListRead, ReadsWhatGfortranReads) {
    const GoldenCase& c = GetParam();
    std::vector<std::string> records = records_of(c.input);
    std::size_t next = 0;
    RecordSource source = source_over(records, next);
    // This must stop the test, because the loop indexes statuses by group.
    ASSERT_EQ(c.groups.size(), c.statuses.size());
    std::size_t value_index = 0;
    for (std::size_t g = 0; g < c.groups.size(); ++g) {
        const std::vector<std::string>& kinds = c.groups[g];
        std::vector<Slot> slots;
        // All slots are in place before the first target is made; a later push_back could move
        // them and leave targets pointing at old storage.
        for (const std::string& kind : kinds) slots.push_back(initial_slot(kind));
        std::vector<ReadTarget> targets;
        for (std::size_t t = 0; t < kinds.size(); ++t)
            targets.push_back(target_of(slots[t], kinds[t]));
        int status = common::read_list(source, targets);
        const std::string expected = c.statuses[g];
        // A status word other than OK and END counts as an expected error.
        EXPECT_EQ(status, expected == "OK"    ? IO_OK
                          : expected == "END" ? IO_END
                                              : IO_ERROR)
            << "READ " << g + 1;
        // After END the values are still compared, so targets the input did not reach must hold
        // what gfortran left in them.
        if (expected != "ERROR")
            for (std::size_t t = 0; t < slots.size(); ++t)
                expect_slot(slots[t], c.values.at(value_index + t), t);
        // Advances after an error too: if a first READ with two targets fails, the next READ's
        // values still start at index 2.
        value_index += kinds.size();
    }
    // Catches a row with surplus values, which the comparisons above would not notice.
    EXPECT_EQ(value_index, c.values.size());
}

INSTANTIATE_TEST_SUITE_P(Gfortran, GoldenListRead, ::testing::ValuesIn(load_golden()),
                         [](const ::testing::TestParamInfo<GoldenCase>& info) {
                             // GoogleTest accepts only letters, digits and underscores here, and
                             // each name must be unique.
                             return info.param.name;
                         });

// A table that fails to load yields no cases and so no failed comparison; this lower limit makes
// the loss visible.
TEST(GoldenTable, IsPresent) {
    EXPECT_GT(load_golden().size(), 100u);
}

// gfortran 12 also takes ';' as a separator under DECIMAL='POINT'; the standard
// (and these programs) take only blanks and commas.
TEST(ListRead, SemicolonIsNoSeparator) {
    // "1;2" is taken as one item, which is no integer, while for text the same character is simply
    // part of the word.
    int i = -7, j = -7;
    EXPECT_EQ(common::read_list("1;2", {i, j}), IO_ERROR);
    std::string word;
    EXPECT_EQ(common::read_list("a;b c", {word}), IO_OK);
    EXPECT_EQ(word, "a;b");
}

TEST(ListRead, TextTargetWithoutLengthTakesTheValueAsItIs) {
    std::string a = "old", b = "old", c = "old";
    // The literal is broken after \xB0 because the C would otherwise be read as another hex digit.
    // The quoted value keeps its trailing blank, and the input ends after the comma, so c is not
    // assigned.
    EXPECT_EQ(common::read_list("Temp\xB0"
                                "C  'with blank ' ,",
                                {a, b, c}),
              IO_END);
    EXPECT_EQ(a,
              "Temp\xB0"
              "C");
    EXPECT_EQ(b, "with blank ");
    EXPECT_EQ(c, "old");
}

// A read takes no record beyond the one that completes it, and each read
// begins with a new record.
TEST(ListRead, PullsOnlyTheRecordsItNeeds) {
    // The first READ takes 1 and 2 and drops the 3. The second passes the empty record, takes 4,
    // then 5 from the next record and drops the 6, which leaves next at 4. The third takes 7 and
    // the last finds no record.
    std::vector<std::string> records = {"1 2 3", "", "4", "5 6", "7"};
    std::size_t next = 0;
    RecordSource source = source_over(records, next);
    int a = 0, b = 0, c = 0;
    const ReadTarget two[] = {a, b};
    const ReadTarget one[] = {c};
    EXPECT_EQ(common::read_list(source, two), IO_OK);
    EXPECT_EQ(next, 1u);
    EXPECT_EQ(common::read_list(source, two), IO_OK);
    EXPECT_EQ(next, 4u);
    EXPECT_EQ(a, 4);
    EXPECT_EQ(b, 5);
    EXPECT_EQ(common::read_list(source, one), IO_OK);
    EXPECT_EQ(c, 7);
    EXPECT_EQ(common::read_list(source, one), IO_END);
}

TEST(ListRead, InternalRecordEndsAfterOneRecord) {
    double x = 0, y = -1;
    EXPECT_EQ(common::read_list("  2.5D-1\r", {x}), IO_OK);
    EXPECT_EQ(x, 0.25);
    // The missing second item ends the read, but x has already been assigned by then.
    EXPECT_EQ(common::read_list("3.0", {x, y}), IO_END);
    EXPECT_EQ(x, 3.0);
    EXPECT_EQ(y, -1);
    EXPECT_EQ(common::read_list("", {x}), IO_END);
    EXPECT_EQ(common::read_list("", {}), IO_OK);  // a READ without items passes one record
}

TEST(ParseFortranReal, AcceptsWholeNumbersOnly) {
    struct Case {
        const char* text;
        bool ok;
        double value;
    };
    // A sign after the digits starts an exponent even without a letter: "1+3" is 1 times 10 to the
    // 3, or 1000.
    const Case cases[] = {
        {"4.37906-100", true, 4.37906e-100},
        {"1.5D+03", true, 1500.0},
        {"-2.5e-1", true, -0.25},
        {"  12  ", true, 12.0},
        {"7.", true, 7.0},
        {".5", true, 0.5},
        {"1+3", true, 1000.0},
        {"12\r", true, 12.0},
        {"1 2", false, 0},
        {"", false, 0},
        {"   ", false, 0},
        {"abc", false, 0},
        {"1.5x", false, 0},
        {"1,5", false, 0},
        {"1e", false, 0},
        {"d5", false, 0},
        {"'1'", false, 0},
        {"-", false, 0},
    };
    for (const Case& c : cases) {
        double value = -99;
        EXPECT_EQ(common::parse_fortran_real(c.text, value), c.ok) << c.text;
        // Refused text must leave the variable at -99, not at zero or a partial result.
        EXPECT_EQ(value, c.ok ? c.value : -99) << c.text;
    }
    double value = 0;
    EXPECT_TRUE(common::parse_fortran_real("-Inf", value));
    EXPECT_EQ(value, -INFINITY);
    EXPECT_TRUE(common::parse_fortran_real("nan", value));
    EXPECT_TRUE(std::isnan(value));
}

// A typed answer must be a finite number: NaN, infinity and a value beyond
// the range of a double are refused like a word that is no number, while
// the file reader keeps reading them as gfortran does.
TEST(TypedAnswer, NonFiniteRealsAreRefused) {
    struct Case {
        const char* text;
        bool ok;
        double value;
    };
    // The limits are tested from both sides: the largest double passes and -1.8D308 overflows,
    // while 4.9e-324, the smallest positive double, is not refused for being tiny.
    const Case cases[] = {
        {"nan", false, 0},          {"NaN(1)", false, 0},        {"-Inf", false, 0},
        {"infinity", false, 0},     {"1e999", false, 0},         {"-1.8D308", false, 0},
        {"1.7976931348623157e308", true, 1.7976931348623157e308},
        {"4.9e-324", true, 4.9e-324}, {"2.5", true, 2.5},        {"abc", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        double value = -99;
        EXPECT_EQ(common::parse_answer_real(c.text, value), c.ok);
        EXPECT_EQ(value, c.ok ? c.value : -99);
        double first = -99, second = -99;
        // With the text in second place, a valid first item must not hide a refused one after it.
        const std::string answer = std::string("1, ") + c.text;
        EXPECT_EQ(common::read_answer_list(answer, {first, second}), c.ok ? IO_OK : IO_ERROR);
        if (c.ok) {
            EXPECT_EQ(second, c.value);
        }
    }
    int count = 0;
    // One target is satisfied by the 3, so the x behind it does no harm.
    EXPECT_EQ(common::read_answer_list("3 x", {count}), IO_OK);  // integers as before
    EXPECT_EQ(count, 3);
    double x = 0;
    EXPECT_EQ(common::read_list("1e999", {x}), IO_OK);
    EXPECT_EQ(x, INFINITY);
}

TEST(ParseFortranInt, AcceptsSignedDigitsOnly) {
    struct Case {
        const char* text;
        bool ok;
        long long value;
    };
    // The lowest value is written as a subtraction because 9223372036854775808 does not fit a long
    // long before the minus is applied.
    const Case cases[] = {
        {"42", true, 42},
        {" -17 ", true, -17},
        {"+0", true, 0},
        {"9223372036854775807", true, 9223372036854775807LL},
        {"-9223372036854775808", true, -9223372036854775807LL - 1},
        {"9223372036854775808", false, 0},
        {"1.0", false, 0},
        {"1e3", false, 0},
        {"12a", false, 0},
        {"+", false, 0},
        {"", false, 0},
        {"1 2", false, 0},
    };
    for (const Case& c : cases) {
        long long value = -99;
        EXPECT_EQ(common::parse_fortran_int(c.text, value), c.ok) << c.text;
        EXPECT_EQ(value, c.ok ? c.value : -99) << c.text;
    }
}

}  // namespace
