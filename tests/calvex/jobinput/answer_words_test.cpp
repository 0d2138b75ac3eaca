// LESWORT80 and the reading of single words.
#include "calvex/jobinput/answer_words.h"

#include "calvex_test_support.h"

namespace calvex {
namespace {

using test::ConsoleScript;

// `position` counts from 1 and must lie within `line`. Calls nest: at(80, 'z', at(1, 'a')) gives
// 80 characters with a first and z last.
std::string at(int position, char c, std::string line = std::string(80, ' ')) {
    line[static_cast<std::size_t>(position - 1)] = c;
    return line;
}

struct SplitCase {
    const char* what;
    std::string line;
    std::vector<std::string> words;  // the expected words; the rest must be "0"
    std::string line_after;          // the line's start after the call ("" = not checked)
    bool reports_long_word;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// SplitCase; failures then show the case's name.
void PrintTo(const SplitCase& c, std::ostream* os) {
    *os << c.what;
}

class Lesword80Test : public ::testing::TestWithParam<SplitCase> {};

TEST_P(Lesword80Test, SplitsIntoTenWordsOf20Characters) {
    const SplitCase& c = GetParam();
    ConsoleScript console("\n");
    // LESWORT80 changes the line it is given, so it works on a copy of the constant parameter.
    std::string line = c.line;
    Words words;
    LESWORT80(line, words);
    // Holds for shorter and longer input alike: the empty line is filled up, the one of 84
    // characters is cut.
    ASSERT_EQ(line.size(), 80u);
    for (std::size_t i = 0; i < words.size(); ++i) {
        // Words past the expected list must be "0", so a case also fails when too many words are
        // found.
        const std::string expected = i < c.words.size() ? c.words[i] : "0";
        EXPECT_EQ(words[i], common::fixed_length(expected, 20)) << c.what << ", word " << i + 1;
    }
    if (!c.line_after.empty()) {
        EXPECT_EQ(line.substr(0, c.line_after.size()), c.line_after);
    }
    EXPECT_EQ(test::contains(console.output(), " Wordlength > 20, shorten it\n"),
              c.reports_long_word);
    // The report waits for one typed line.
    EXPECT_EQ(console.unread_lines(), c.reports_long_word ? 0 : 1);
}

const std::string k20 = "abcdefghijklmnopqrst";

// With 21 letters the first 20 are kept and the splitting ends, so 5 and 6 do not appear. After 78
// blanks only a and b fit, at positions 79 and 80.
INSTANTIATE_TEST_SUITE_P(
    EdgeCases, Lesword80Test,
    ::testing::Values(
        SplitCase{"empty line", "", {}, "", false},
        SplitCase{"commas and blanks", ",,  12.5,,3 , x", {"12.5", "3", "x"}, "12.5,,3 , x", false},
        SplitCase{"position 80 never starts a word", at(80, 'z', at(1, 'a')), {"a"}, "", false},
        SplitCase{"word in 78 to 80", std::string(77, ' ') + "xyz", {"xyz"}, "xyz", false},
        SplitCase{"word of exactly 20", k20 + " 7", {k20, "7"}, "", false},
        SplitCase{"word of 21 ends the splitting", "1 " + k20 + "u 5 6", {"1", k20}, "", true},
        SplitCase{"more than ten words",
                  "1 2 3 4 5 6 7 8 9 10 11 12",
                  {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"},
                  "",
                  false},
        SplitCase{"a long eleventh word is not reported",
                  "1 2 3 4 5 6 7 8 9 10 " + k20 + "uvw",
                  {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"},
                  "",
                  false},
        SplitCase{
            "longer line is cut at 80", std::string(78, ' ') + "abcdef", {"ab"}, "ab", false}));

TEST(ReadWord, ReadsNumbersAndLettersAsAFreeFormatReadDoes) {
    int i = -7;
    EXPECT_TRUE(read_word("12                  ", i));
    EXPECT_EQ(i, 12);
    EXPECT_FALSE(read_word("1.5", i));  // not an integer
    EXPECT_EQ(i, 12);                   // unchanged
    EXPECT_FALSE(read_word("abc", i));

    double x = 0.0;
    // D marks the exponent as E does: 2.5 * 10^3 = 2500.
    EXPECT_TRUE(read_word("2.5D3", x));
    EXPECT_DOUBLE_EQ(x, 2500.0);
    // "0" also stands for a word not given, so success alone does not show that something was
    // typed.
    EXPECT_TRUE(read_word("0", x));
    EXPECT_EQ(x, 0.0);
    EXPECT_FALSE(read_word("zwei", x));
    EXPECT_EQ(x, 0.0);

    char c = ' ';
    // A character takes just the first letter of the word; a word not given yields '0', not a
    // blank.
    EXPECT_TRUE(read_word("diesel", c));
    EXPECT_EQ(c, 'd');
    EXPECT_TRUE(read_word("0", c));
    EXPECT_EQ(c, '0');
}

}  // namespace
}  // namespace calvex
