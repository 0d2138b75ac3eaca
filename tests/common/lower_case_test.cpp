// Lower-casing: only A to Z change, within the routine's range and never beyond.
#include "common/lower_case.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct LowerNCase {
    const char* text;
    int n;
    const char* expected;
};

TEST(LowerCase, LOWERNCases) {
    const LowerNCase cases[] = {
        {"Ite", 3, "ite"},
        {"ÄB", 2, "Äb"},  // the accented capital is one byte and stays
        {"Ite", 0, "Ite"},
        {"Ite", -5, "Ite"},
        {"NAMe", 2, "naMe"},           // only the first n characters
        {"ABC", 80, "abc"},            // n beyond the text: up to its end
        {"@AZ[`az{", 8, "@az[`az{"},   // the bytes next to A and Z stay
        {"X1 Y-9Z", 7, "x1 y-9z"},     // digits, blanks and punctuation stay
        {"ÀÉÖÜß", 5, "ÀÉÖÜß"},         // capitals with diacritics stay
    };
    for (const auto& c : cases) {
        std::string text = c.text;
        common::LOWERN(text, c.n);
        EXPECT_EQ(text, c.expected) << "text " << c.text << ", n " << c.n;
    }
}

TEST(LowerCase, LowerLetterChangesOnlyAToZOfAllBytes) {
    for (int b = 0; b < 256; ++b) {
        const char c = static_cast<char>(b);
        const char expected = b >= 'A' && b <= 'Z' ? static_cast<char>(b - 'A' + 'a') : c;
        EXPECT_EQ(common::lower_letter(c), expected) << "byte " << b;
    }
}

TEST(LowerCase, LOWERNOnBufferChangesOnlyTheFirstNUpToItsEnd) {
    char buffer[] = "ABCDEF";
    common::LOWERN(buffer, 3);
    EXPECT_STREQ(buffer, "abcDEF");
    common::LOWERN(buffer, 0);
    EXPECT_STREQ(buffer, "abcDEF");
    char short_text[] = "XY";
    common::LOWERN(short_text, 80);  // ends at the text's end, nothing beyond is touched
    EXPECT_STREQ(short_text, "xy");
}

struct FixedCase {
    void (*lower)(std::string&);
    const char* routine;
    std::string text;
    std::string expected;
};

TEST(LowerCase, FixedLengthCases) {
    const std::string alphabet80 = [] {
        std::string s;
        for (int i = 0; i < 80; ++i) s += static_cast<char>('A' + i % 26);
        return s;
    }();
    std::string lower80;
    for (char c : alphabet80) lower80 += static_cast<char>(c + 32);

    const FixedCase cases[] = {
        {common::LOWER1, "LOWER1", "XY", "xY"},
        {common::LOWER1, "LOWER1", "Ä", "Ä"},
        {common::LOWER1, "LOWER1", "", ""},
        {common::LOWER2, "LOWER2", "XYZ", "xyZ"},  // position 3 unchanged
        {common::LOWER2, "LOWER2", "9Y", "9y"},
        {common::LOWER80, "LOWER80", alphabet80, lower80},  // exactly 80: all of it
        {common::LOWER80, "LOWER80", alphabet80 + "QR", lower80 + "QR"},  // never beyond 80
        {common::LOWER80, "LOWER80", "Ort 12 ÄÖÜ XY", "ort 12 ÄÖÜ xy"},
        {common::LOWER80, "LOWER80", std::string("AB\0CD", 5), std::string("ab\0cd", 5)},
    };
    for (const auto& c : cases) {
        std::string text = c.text;
        c.lower(text);
        EXPECT_EQ(text, c.expected) << c.routine << " on " << c.text;
    }
}

TEST(LowerCase, LowerCopyLeavesTheSourceAlone) {
    const std::string source = "#NAM-Names of Components ÄÖ";
    EXPECT_EQ(common::lower_copy(source), "#nam-names of components ÄÖ");
    EXPECT_EQ(source, "#NAM-Names of Components ÄÖ");
}

}  // namespace
