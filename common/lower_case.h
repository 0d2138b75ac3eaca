// Lower-casing of keywords and answers before they are compared.
//
// Only the capitals A to Z change; every other byte (digits, blanks, letters
// with diacritics in code page 1252) stays as it is.
#pragma once

#include <string>
#include <string_view>

namespace common {

/// A capital A to Z lower-cased; every other byte as it is.
constexpr char lower_letter(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
}

/// Lower-cases the first n characters of text in place (n < 1: nothing;
/// n beyond the text's length: up to its end).
void LOWERN(std::string& text, int n);
void LOWERN(char* text, int n);

/// Fixed-length forms: character 1, characters 1 and 2, characters 1 to 80.
void LOWER1(std::string& text);
void LOWER2(std::string& text);
void LOWER80(std::string& text);

/// A lower-cased copy of the whole text.
std::string lower_copy(std::string_view text);

}  // namespace common
