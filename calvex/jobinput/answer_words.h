// The answer word splitter of Calvex and the free-format reading of one word.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace calvex {

inline constexpr int WORD_COUNT = 10;
inline constexpr int WORD_LENGTH = 20;

/// Ten words of 20 characters; a word the line does not fill holds "0".
using Words = std::array<std::string, WORD_COUNT>;

/// Splits an 80-character answer line at blanks and commas into ten words.
/// The line is made 80 characters long and its leading separators are
/// removed. A word longer than 20 characters is reported, kept cut to 20, and
/// ends the splitting; words after the tenth are ignored.
void LESWORT80(std::string& line, Words& words);

/// Free-format read of one word into a value; false (value unchanged) when
/// the word is not a number of that kind. A real must be finite: "nan",
/// "inf" and a value beyond the range of a double are not read.
bool read_word(std::string_view word, int& value);
bool read_word(std::string_view word, double& value);
/// Reads one letter (the word's first character, as a list-directed read of
/// one character does); false only for a word that holds no value.
bool read_word(std::string_view word, char& value);

/// True when the word is empty (the splitter writes "0" into a missing word,
/// so only a caller's own word can be blank).
bool word_is_blank(std::string_view word);

}  // namespace calvex
