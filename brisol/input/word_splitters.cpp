// Word splitters of the job file readers, the species data file and the
// layered result writers. Columns are counted from 0 here; a line shorter
// than its fixed length reads as if filled with blanks.
#include "brisol/input/word_splitters.h"

#include <cstdint>
#include <string>

#include "brisol/model/listing.h"
#include "common/console.h"
#include "common/edit_format.h"
#include "common/paths.h"
#include "common/stop.h"

namespace brisol {
namespace console = common::console;

namespace {

bool is_separator(char c) { return c == ' ' || c == ','; }

// A line of fixed length: characters beyond the text are blanks.
class FixedLine {
  public:
    // Keeps a view of the text, so the string must outlive the object and must not be reassigned
    // while it is being scanned.
    FixedLine(std::string_view text, std::size_t length) : text_(text), length_(length) {}
    char at(std::size_t p) const { return p < text_.size() && p < length_ ? text_[p] : ' '; }
    std::size_t length() const { return length_; }
    // Passes over separators from p; false when no word begins before the
    // last column (a word beginning in the last column is not taken).
    bool next_word(std::size_t& p) const {
        while (p + 1 < length_ && is_separator(at(p))) ++p;
        // A length of 0, which LESZEILE80 gets from a blank line, gives false at once.
        return p + 1 < length_;
    }

  private:
    std::string_view text_;
    std::size_t length_;
};

void warn_words_dropped(std::string_view splitter, std::size_t table) {
    console::write_line(common::list_directed_line(
        {" WARNUNG in ", splitter, ": mehr als ", static_cast<int>(table),
         " Wörter, die weiteren Wörter werden übergangen !"}));
}

// The line without its leading blanks (and commas when asked), cut or padded to `length`.
std::string shifted_left(std::string_view line, std::size_t length, bool commas_too) {
    std::size_t m = 0;
    while (m < line.size() && m < length && (line[m] == ' ' || (commas_too && line[m] == ',')))
        ++m;
    // The shift comes before the cut, so characters beyond `length` can move in: with 5 leading
    // blanks, a 205-character line cut to 200 loses nothing.
    return common::fixed_length(line.substr(std::min(m, line.size())), length);
}

// Commas are not blanks here, so a line of commas alone gets no empty-line message, although it
// holds no word either.
bool is_blank_text(std::string_view line, std::size_t length) {
    for (std::size_t p = 0; p < line.size() && p < length; ++p)
        if (line[p] != ' ') return false;
    return true;
}

// The split of LESZEILE200 and LESZEILE600 on the shifted line: at most
// `wanted` words into the table; a long word ends the split with its report.
int split_long_line(std::string& line, std::span<std::string> words, std::size_t length,
                    std::size_t wanted, std::string_view name, std::string_view full_row_format) {
    // Returns the number of entries filled, counting a long word that ended the split. Every entry
    // must already have LESZEILE_WORD characters, since letters are stored by index.
    const std::size_t N = words.size();
    const FixedLine fixed(line, length);
    std::size_t p = 0, j = 0;
    while (j < wanted && fixed.next_word(p)) {
        // Reached only when a further word was found, so a line with exactly N words gives no
        // warning.
        if (j == N) {
            warn_words_dropped(name, N);
            break;
        }
        std::string& word = words[j++];
        std::size_t len = 0;
        while (p < length && !is_separator(fixed.at(p))) {
            // The separator test has already passed, so this is the 21st character of the word;
            // one of exactly 20 is accepted.
            if (len == LESZEILE_WORD) {
                console::write_line(common::list_directed_line(
                    {std::string(" ERROR in ") + std::string(name) +
                     ", Wordlength > 20, shorten it"}));
                console::write_formatted(full_row_format, {line});
                wait_for_line();
                return static_cast<int>(j);
            }
            word[len++] = fixed.at(p++);
        }
    }
    return static_cast<int>(j);
}

}  // namespace

void ZEILE(std::string_view line, ZeileWords& words, int n) {
    for (auto& w : words) w.assign(ZEILE_WORD, ' ');
    const FixedLine fixed(line, ZEILE_LINE);
    std::size_t p = 0;
    // j counts from 1 because the message prints it; the table index is j - 1.
    for (int j = 1; j <= n; ++j) {
        if (!fixed.next_word(p)) return;
        std::size_t len = 0;
        for (;;) {
            // Tested before the store, so nothing is written outside the table. A 25-character
            // third word reports j=3, iii=21; an eleventh word reports j=11, iii=1.
            if (len == ZEILE_KEPT || j > static_cast<int>(words.size())) {
                console::write_formatted(
                    FMT_ZEILE_ERROR,
                    {j, static_cast<int>(len) + 1, common::fixed_length(line, ZEILE_LINE)});
                wait_for_line();
                common::stop_run(common::EXIT_ERROR);
            }
            words[j - 1][len++] = fixed.at(p);
            if (p + 1 >= ZEILE_LINE) return;  // the word runs up to the last column
            if (is_separator(fixed.at(++p))) break;
        }
    }
}

void ZEILE11(std::string_view line, Zeile11Words& words) {
    for (auto& w : words) w.assign(ZEILE11_WORD, ' ');
    const FixedLine fixed(line, ZEILE_LINE);
    std::size_t p = 0, j = 0;
    while (fixed.next_word(p)) {
        if (j == words.size()) {
            warn_words_dropped("ZEILE11", words.size());
            return;
        }
        std::string& word = words[j++];
        // len runs on past the kept 22 characters so that p reaches the end of the word; otherwise
        // its remainder would be taken as the next word.
        for (std::size_t len = 0; p < ZEILE_LINE && !is_separator(fixed.at(p)); ++p, ++len)
            if (len < ZEILE11_WORD) word[len] = fixed.at(p);
    }
}

void LESZEILE80(std::string& line, Words10& words) {
    constexpr std::size_t length = 80;
    // Absent words are set to "0" beforehand; an entry is blanked only when a word is about to be
    // stored in it.
    for (auto& w : words) w = common::fixed_length("0", LESZEILE_WORD);
    std::size_t m = 0;
    while (m < line.size() && m < length && line[m] == ' ') ++m;
    line = shifted_left(line, length, false);
    // The shifted line is scanned as far as the original columns reach.
    const FixedLine fixed(line, length - m);
    std::size_t p = 0, j = 0;
    while (fixed.next_word(p)) {
        if (j == words.size()) {
            warn_words_dropped("LESZEILE80", words.size());
            return;
        }
        std::string& word = words[j++];
        word.assign(LESZEILE_WORD, ' ');
        for (std::size_t len = 0; p < fixed.length() && !is_separator(fixed.at(p)); ++p, ++len) {
            if (len == LESZEILE_WORD) {
                console::write_line(common::list_directed_line({" WARNUNG:  Wortlänge > 20 !"}));
                // Everything up to the comma is dropped, including blank-separated words:
                // "abcdefghijklmnopqrstuvwxyz 7,5" gives "abcdefghijklmnopqrst" and "5". With no
                // comma in the scanned part, p stays put and "uvwxyz" becomes the next word.
                const std::size_t comma = line.find(',', p);
                if (comma != std::string::npos && comma < fixed.length()) p = comma + 1;
                break;
            }
            word[len] = fixed.at(p);
        }
    }
}

void LESZEILE200(std::string& line, Words20& words) {
    constexpr std::size_t length = 200;
    // Tested before the shift. After the wait the routine goes on, and a blank line leaves every
    // word "0".
    if (is_blank_text(line, length)) {
        console::write_formatted(FMT_LESZEILE_EMPTY, {});
        wait_for_line();
    }
    line = shifted_left(line, length, true);
    for (auto& w : words) w.assign(LESZEILE_WORD, ' ');
    // SIZE_MAX sets no limit on the words asked for, so only the table size ends the split, with
    // its warning.
    const int found = split_long_line(line, words, length, SIZE_MAX, "LESZEILE200",
                                      FMT_FULL_ROW_200);
    for (std::size_t j = static_cast<std::size_t>(found); j < words.size(); ++j)
        words[j] = common::fixed_length("0", LESZEILE_WORD);
}

void LESZEILE600(int& n, std::string& line, Words100& words) {
    // The explicit span selects the other overload, which does the work for both.
    LESZEILE600(n, line, std::span<std::string>(words));
}

void LESZEILE600(int& n, std::string& line, std::span<std::string> words) {
    constexpr std::size_t length = 600;
    if (n < 1 || n > 20) console::write_formatted(FMT_LESZEILE_COUNT, {n});
    if (is_blank_text(line, length)) {
        console::write_formatted(FMT_LESZEILE_EMPTY, {});
        wait_for_line();
    }
    line = shifted_left(line, length, true);
    for (auto& w : words) w.assign(LESZEILE_WORD, ' ');
    // An n of 0 or less asks for no words: n comes back as 0 and the whole table is "0".
    const std::size_t wanted = n > 0 ? static_cast<std::size_t>(n) : 0;
    // n changes from words wanted to words stored: asking for 5 on a line with 3 returns 3, and
    // entries from index 3 on become "0".
    n = split_long_line(line, words, length, wanted, "LESZEILE600", FMT_FULL_ROW_600);
    for (std::size_t j = static_cast<std::size_t>(n); j < words.size(); ++j)
        words[j] = common::fixed_length("0", LESZEILE_WORD);
}

// A result of 0 means either that d was not found or that d is 0. "1 3" gives 3 for d = 3 and 0
// for d = 2.
int FINDZIFFER(std::string_view text, int d) {
    for (std::size_t p = 0; p < 11 && p < text.size(); ++p) {
        const char c = text[p];
        int digit = -1;
        if (c == ' ') digit = 0;
        else if (c >= '0' && c <= '9') digit = c - '0';
        // The test digit >= 0 keeps a character that is neither digit nor blank, marked -1, from
        // matching a d of -1.
        if (digit >= 0 && digit == d) return d;
    }
    return 0;
}

}  // namespace brisol
