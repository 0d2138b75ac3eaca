// The word splitters over their edge cases: long words, too many words,
// blank lines, commas and the last column.
#include "brisol/input/word_splitters.h"

#include <string>
#include <vector>

#include "common/paths.h"
#include "input_test_support.h"

namespace brisol_test {
namespace {

using brisol::FINDZIFFER;

// Passes single lines to the splitters and checks the stored words, the console text and, for most
// of them, the returned line or the typed lines consumed. ZEILE is called through run() because it
// can stop, which shows as status 1, while the other splitters are called directly and must return
// even after an error message. Stored words carry trailing blanks, so comparisons go through
// trimmed() or trim_right. trimmed() drops empty words only at the end of the list, so an empty
// word in the middle still causes a mismatch.
template <std::size_t N>
std::vector<std::string> trimmed(const std::array<std::string, N>& words) {
    std::vector<std::string> out;
    for (const auto& w : words) out.emplace_back(common::trim_right(w));
    while (!out.empty() && out.back().empty()) out.pop_back();
    return out;
}

const std::string W20(20, 'a');
// The 21st character differs from the rest, so a word cut at 20 characters is easily told from one
// kept whole.
const std::string W21 = std::string(20, 'b') + "c";
// The five trailing letters show whether the part beyond 20 characters is dropped or becomes a
// word of its own.
const std::string W25 = std::string(20, 'd') + "eeeee";

// Adds nothing to InputTest; it gives these tests their own suite name.
class WordSplitters : public InputTest {};

struct ZeileCase {
    const char* what;
    std::string line;
    int n;
    std::vector<std::string> words;  // trimmed, trailing blanks dropped
    int status;                      // -1: returned; 1: stopped
    std::string message;             // part of the console output ("" = none at all)
};

TEST_F(WordSplitters, ZeileTable) {
    const std::string ten = "1 2 3 4 5 6 7 8 9 10";
    // The line ends at column 240. A word that begins there (239 blanks, then z) is not stored,
    // while xyz in columns 238 to 240 is kept and the tail behind it is cut off. Asking for 11
    // words is accepted as long as the line holds ten; an eleventh word stops the run. In both
    // stopping cases the words stored so far remain, with the long one cut to 20 characters.
    const std::vector<ZeileCase> cases = {
        {"commas and blanks", "beginn,2 ,  b", 3, {"beginn", "2", "b"}, -1, ""},
        {"first n of five", "a b c d e", 2, {"a", "b"}, -1, ""},
        {"twenty characters", W20 + " x", 2, {W20, "x"}, -1, ""},
        {"blank line", "", 3, {}, -1, ""},
        {"n above ten, ten words", ten, 11, {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}, -1, ""},
        {"word in the last column", std::string(239, ' ') + "z", 2, {}, -1, ""},
        {"word up to the last column", std::string(237, ' ') + "xyz" + "tail", 2, {"xyz"}, -1, ""},
        {"21 characters", "ab " + W21, 3, {"ab", std::string(20, 'b')}, 1,
         " ERROR in ZEILE bei wort1(j)(iii), j=  2, iii= 21\n Text: ab " + W21},
        {"eleventh word", ten + " 11", 11, {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}, 1,
         " ERROR in ZEILE bei wort1(j)(iii), j= 11, iii=  1\n Text: " + ten + " 11"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Queued for every case, since a stopping case waits for one typed line before it ends.
        set_answers("\n");
        brisol::ZeileWords words;
        const int status = run([&] { brisol::ZEILE(c.line, words, c.n); });
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(trimmed(words), c.words);
        for (const auto& w : words) {
            // Each word has the full width of 70, including unused ones and those left behind by a
            // stop.
            EXPECT_EQ(w.size(), 70u);
        }
        if (c.message.empty()) {
            EXPECT_EQ(output(), "");
        } else {
            EXPECT_TRUE(contains(output(), c.message)) << output();
        }
        if (c.status == 1) {
            EXPECT_EQ(lines_consumed(), 1);  // waited for RETURN
        }
    }
}

TEST_F(WordSplitters, Zeile11CutsLongWordsAndDropsWordsBeyondTwenty) {
    brisol::Zeile11Words words;
    // The 30 letters are cut to 22 without a message, and the run of commas and blanks before last
    // produces no empty words.
    brisol::ZEILE11(std::string(30, 'q') + " next,,  ,last", words);
    EXPECT_EQ(trimmed(words), (std::vector<std::string>{std::string(22, 'q'), "next", "last"}));
    EXPECT_EQ(output(), "");

    std::string line;
    std::vector<std::string> expected;
    // Builds 21 words but expects only the first 20. The array still holds the words of the first
    // call, so the comparison also shows that they are overwritten.
    for (int i = 1; i <= 21; ++i) {
        line += std::to_string(i) + " ";
        if (i <= 20) expected.push_back(std::to_string(i));
    }
    brisol::ZEILE11(line, words);
    EXPECT_EQ(trimmed(words), expected);
    EXPECT_TRUE(contains(output(), "WARNUNG in ZEILE11: mehr als")) << output();
}

struct LesCase {
    const char* what;
    std::string line;
    std::vector<std::string> words;  // the words that are not "0" at the end
    std::string shifted;             // the returned line, trimmed
    std::string message;             // part of the console output ("" = none at all)
    int waits;                       // typed lines read
};

TEST_F(WordSplitters, Leszeile80Table) {
    // A word of 25 characters is split after 20, and the remaining eeeee becomes the next word. If
    // a comma follows later, reading resumes behind it, so both eeeee and x are lost and y is the
    // second word. Leading blanks are removed from the returned line, but a leading comma stays.
    const std::vector<LesCase> cases = {
        {"leading blanks", "   12 abc", {"12", "abc"}, "12 abc", "", 0},
        {"long word, no comma", W25 + " 7", {std::string(20, 'd'), "eeeee", "7"}, W25 + " 7",
         " WARNUNG:  Wortlänge > 20 !", 0},
        {"long word goes on behind the comma", W25 + " x, y", {std::string(20, 'd'), "y"},
         W25 + " x, y", " WARNUNG:  Wortlänge > 20 !", 0},
        {"eleven words", "1 2 3 4 5 6 7 8 9 10 11", {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"},
         "1 2 3 4 5 6 7 8 9 10 11", "WARNUNG in LESZEILE80: mehr als", 0},
        {"blank line", "", {}, "", "", 0},
        {"leading comma stays", " ,a", {"a"}, ",a", "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        set_answers("\n\n");
        // A copy, because LESZEILE80 changes the line it is given.
        std::string line = c.line;
        brisol::Words10 words;
        brisol::LESZEILE80(line, words);
        std::vector<std::string> got = trimmed(words);
        // Unused places hold "0" instead of blanks, so trimmed() does not remove them. They are
        // checked here and then cut off before the comparison.
        for (std::size_t j = c.words.size(); j < got.size(); ++j) {
            EXPECT_EQ(got[j], "0");
        }
        // The minimum keeps resize from adding empty words when fewer than expected were found.
        got.resize(std::min(got.size(), c.words.size()));
        EXPECT_EQ(got, c.words);
        EXPECT_EQ(line.size(), 80u);
        EXPECT_EQ(std::string(common::trim_right(line)), c.shifted);
        if (c.message.empty()) {
            EXPECT_EQ(output(), "");
        } else {
            EXPECT_TRUE(contains(output(), c.message)) << output();
        }
        // Warnings do not wait: the expected count is 0 in each case of this table.
        EXPECT_EQ(lines_consumed(), c.waits);
    }
}

TEST_F(WordSplitters, Leszeile200Table) {
    std::string twenty_one;
    for (int i = 1; i <= 21; ++i) twenty_one += "w" + std::to_string(i) + " ";
    std::vector<std::string> first20;
    for (int i = 1; i <= 20; ++i) first20.push_back("w" + std::to_string(i));
    // Unlike LESZEILE80, leading commas are removed along with the blanks. A word over 20
    // characters ends the splitting: its first 20 are stored, the y behind it is not, and the call
    // returns after one typed line. A blank line is an error that also waits once, whereas too
    // many words only give a warning.
    const std::vector<LesCase> cases = {
        {"twenty characters alone", W20, {W20}, W20, "", 0},
        {"blank line", "", {}, "", " ERROR in LESZEILE200: Wort ist leer !", 1},
        {"leading blanks and commas", " , ,a,b", {"a", "b"}, "a,b", "", 0},
        {"long word", "x " + W21 + " y", {"x", std::string(20, 'b')}, "x " + W21 + " y",
         "  ERROR in LESZEILE200, Wordlength > 20, shorten it\n Full row: x " + W21 + " y", 1},
        {"twenty-one words", twenty_one, first20, std::string(common::trim_right(twenty_one)),
         "WARNUNG in LESZEILE200: mehr als", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        set_answers("\n\n");
        std::string line = c.line;
        brisol::Words20 words;
        brisol::LESZEILE200(line, words);
        // Covers the whole array, so each place behind the expected words must hold "0".
        for (std::size_t j = 0; j < words.size(); ++j) {
            EXPECT_EQ(std::string(common::trim_right(words[j])),
                      j < c.words.size() ? c.words[j] : "0");
        }
        EXPECT_EQ(std::string(common::trim_right(line)), c.shifted);
        if (c.message.empty()) {
            EXPECT_EQ(output(), "");
        } else {
            EXPECT_TRUE(contains(output(), c.message)) << output();
        }
        EXPECT_EQ(lines_consumed(), c.waits);
    }
}

TEST_F(WordSplitters, Leszeile600CountsTheWordsItStores) {
    struct Case {
        int n;
        std::string line;
        int found;
        std::string message;
    };
    // A count of 25 is outside 1 to 20 and is reported, yet the two words are still split. The
    // overlong word counts as stored, so n comes back as 1.
    const std::vector<Case> cases = {
        {3, "a b c d e", 3, ""},
        {3, "a b", 2, ""},
        {25, "a b", 2, " ERROR in LESZEILE200: Wortanzahl ist  25, (zul.Bereich 1...20) !"},
        {2, W21, 1, "  ERROR in LESZEILE600, Wordlength > 20, shorten it\n Full row: " + W21},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        set_answers("\n");
        // Goes in as the number of words wanted and comes back as the number stored, hence a
        // variable of its own.
        int n = c.n;
        std::string line = c.line;
        brisol::Words100 words;
        brisol::LESZEILE600(n, line, words);
        EXPECT_EQ(n, c.found);
        // Indices start at 0, so words[found] is the first place behind the stored words. For "a b
        // c d e" with n = 3 it is words[3], which must not hold d.
        EXPECT_EQ(std::string(common::trim_right(words[static_cast<std::size_t>(c.found)])), "0");
        if (c.message.empty()) {
            EXPECT_EQ(output(), "");
        } else {
            EXPECT_TRUE(contains(output(), c.message)) << output();
        }
    }
}

TEST_F(WordSplitters, Findziffer) {
    // The result is the digit searched for, not its position, which would be 2 here; 0 means not
    // found.
    EXPECT_EQ(FINDZIFFER("a7b", 7), 7);
    EXPECT_EQ(FINDZIFFER("a7b", 5), 0);
    EXPECT_EQ(FINDZIFFER("abcdefghijk9", 9), 0);  // only the first 11 characters count
    EXPECT_EQ(FINDZIFFER("abcdefghij9", 9), 9);
}

}  // namespace
}  // namespace brisol_test
