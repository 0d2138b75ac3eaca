// Lower-casing of keywords and answers: only the capitals A to Z change, so
// letters with diacritics and every other byte of code page 1252 stay as they are.
#include "common/lower_case.h"

#include <algorithm>

namespace common {

// A C buffer ends at its n-th character or at a NUL before it.
void LOWERN(char* text, int n) {
    for (int i = 0; i < n && text[i] != '\0'; ++i) text[i] = lower_letter(text[i]);
}

void LOWERN(std::string& text, int n) {
    if (n < 1) return;
    // A text holds its own length: every byte of the range counts, a NUL included.
    const std::size_t count = std::min(text.size(), static_cast<std::size_t>(n));
    std::transform(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(count), text.begin(),
                   lower_letter);
}

void LOWER1(std::string& text) { LOWERN(text, 1); }

void LOWER2(std::string& text) { LOWERN(text, 2); }

void LOWER80(std::string& text) { LOWERN(text, 80); }

std::string lower_copy(std::string_view text) {
    std::string copy(text);
    std::transform(copy.begin(), copy.end(), copy.begin(), lower_letter);
    return copy;
}

}  // namespace common
