// LESWORT80 and the reading of single words.
#include "calvex/jobinput/answer_words.h"

#include "common/console.h"
#include "common/list_input.h"
#include "common/paths.h"

namespace calvex {

namespace {

// Cuts a typed answer line into fixed-width words and turns single words into numbers or letters.
// LESWORT80 does the cutting and rewrites the caller's line on the way; the read_word overloads
// each take one word and report failure by their return value, so the caller decides whether to
// ask again. No state is kept between calls.
constexpr std::size_t kLineLength = 80;
constexpr const char* kWordTooLong = " Wordlength > 20, shorten it";

bool is_separator(char c) {
    return c == ' ' || c == ',';
}

}  // namespace

// Words are copied left-aligned into 20-character slots preset with "0"; the
// last position of the line never starts a word.
void LESWORT80(std::string& line, Words& words) {
    const std::string missing = common::fixed_length("0", WORD_LENGTH);
    for (std::string& word : words) word = missing;
    line = common::fixed_length(line, kLineLength);

    // The bound on shift ends the loop for a line of separators only. The blank added for each
    // removed character keeps the length at 80, which the indexing below relies on.
    for (std::size_t shift = 0; shift < kLineLength && is_separator(line[0]); ++shift) {
        line.erase(0, 1);
        line.push_back(' ');
    }

    int count = 0;
    std::size_t pos = 0;
    while (pos < kLineLength - 1 && count < WORD_COUNT) {
        // Neighbouring separators give no empty word: "5,,7" fills words 0 and 1, and word 2 keeps
        // its "0".
        if (is_separator(line[pos])) {
            ++pos;
            continue;
        }
        std::size_t end = pos;
        while (end < kLineLength && !is_separator(line[end])) ++end;
        const std::string_view word = std::string_view(line).substr(pos, end - pos);
        words[count] = common::fixed_length(word, WORD_LENGTH);
        ++count;
        if (word.size() > WORD_LENGTH) {
            common::console::pause(kWordTooLong);
            return;
        }
        pos = end + 1;
    }
}

bool read_word(std::string_view word, int& value) {
    // Reading into a copy leaves value untouched when the read fails partway.
    int x = value;
    if (common::read_list(common::trim(word), {x}) != common::IO_OK) return false;
    value = x;
    return true;
}

bool read_word(std::string_view word, double& value) {
    double x = value;
    if (common::read_answer_list(common::trim(word), {x}) != common::IO_OK) return false;
    value = x;
    return true;
}

bool read_word(std::string_view word, char& value) {
    std::string x(1, value);
    if (common::read_list(common::trim(word), {common::ReadTarget(x, 1)}) != common::IO_OK)
        return false;
    value = x[0];
    return true;
}

bool word_is_blank(std::string_view word) {
    return common::trim(word).empty();
}

}  // namespace calvex
