// Text helpers of the PHREEQC coupling (first word, columns, padding).
#include "brisol/transport/phreeqc_text.h"

#include <algorithm>

#include "common/lower_case.h"

namespace brisol::phreeqc_text {

// Finds keywords in template lines and edits them by column. The word comes back lower-cased with
// its offset, which put_at can take as the origin of its columns; a blank line gives offset 0 and
// an empty word.
FirstWord first_word(std::string_view line) {
    FirstWord w;
    const std::size_t start = line.find_first_not_of(" \t\r");
    if (start == std::string_view::npos) return w;
    const std::size_t end = line.find_first_of(" \t\r", start);
    w.offset = start;
    w.word =
        common::lower_copy(line.substr(start, end == std::string_view::npos ? end : end - start));
    return w;
}

// Only the line's word is lower-cased here, so a keyword containing capitals would not match.
bool first_word_is(std::string_view line, std::string_view keyword, bool prefix) {
    const FirstWord w = first_word(line);
    if (prefix)
        return w.word.size() >= keyword.size() && w.word.compare(0, keyword.size(), keyword) == 0;
    return w.word == keyword;
}

void put_at(std::string& line, std::size_t offset, std::size_t column, std::string_view text) {
    // Offset 4 and column 49 give index 52. Columns start at 1; the line is lengthened first
    // because replace needs a valid position.
    const std::size_t at = offset + column - 1;
    if (line.size() < at + text.size()) line.resize(at + text.size(), ' ');
    line.replace(at, text.size(), text);
}

std::string trimmed(std::string_view line) {
    // Only blanks are cut; a trailing tab or carriage return stays, although first_word skips
    // both.
    const std::size_t end = line.find_last_not_of(' ');
    return end == std::string_view::npos ? std::string() : std::string(line.substr(0, end + 1));
}

bool contains_ignoring_case(std::string_view text, std::string_view part) {
    return common::lower_copy(text).find(common::lower_copy(part)) != std::string::npos;
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() && common::lower_copy(a) == common::lower_copy(b);
}

std::string padded(std::string_view text, std::size_t width) {
    std::string s(text.substr(0, std::min(text.size(), width)));
    s.resize(width, ' ');
    return s;
}

}  // namespace brisol::phreeqc_text
