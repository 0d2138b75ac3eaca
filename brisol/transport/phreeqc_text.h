// Text helpers of the PHREEQC coupling: template lines are handled by their
// first word (compared without case) and by columns counted from that word's
// first letter, so an indented keyword keeps its letters.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace brisol::phreeqc_text {

/// The first word of a line (up to a blank or tab), lower-cased, and its offset.
struct FirstWord {
    std::size_t offset = 0;  ///< 0-based position of the word's first letter
    std::string word;        ///< lower-cased; empty for a blank line
};
FirstWord first_word(std::string_view line);

/// Whether the first word of `line` is `keyword` (lower case), or begins with
/// it when `prefix` is set.
bool first_word_is(std::string_view line, std::string_view keyword, bool prefix = false);

/// Writes `text` into `line` from 1-based column `column` relative to the
/// 0-based `offset`, padding the line with blanks where it is shorter.
void put_at(std::string& line, std::size_t offset, std::size_t column, std::string_view text);

/// `line` without its trailing blanks.
std::string trimmed(std::string_view line);

/// Whether `text` holds `part`, letters compared without regard to case
/// (component names are stored lower-cased, PHREEQC text is written in any case).
bool contains_ignoring_case(std::string_view text, std::string_view part);

/// Whether `a` and `b` are equal, letters compared without regard to case.
bool equal_ignoring_case(std::string_view a, std::string_view b);

/// `text` cut or padded with blanks to `width` characters.
std::string padded(std::string_view text, std::size_t width);

}  // namespace brisol::phreeqc_text
