// Word splitters: cut a line of fixed length into words separated by blanks
// and commas (several separators count as one) and store each word
// left-justified and blank-padded in a table of fixed-length entries, so that
// each word can then be read on its own (list-directed). An absent word is
// blank (ZEILE, ZEILE11) or "0" followed by blanks (the LESZEILE family).
// Words beyond a table's size are dropped with a warning on the console.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

namespace brisol {

/// Word tables: each entry is a CHARACTER*n value (exactly n characters).
using ZeileWords = std::array<std::string, 10>;    ///< ZEILE: 10 words of 70 characters
using Zeile11Words = std::array<std::string, 20>;  ///< ZEILE11: 20 words of 22 characters
using Words10 = std::array<std::string, 10>;       ///< LESZEILE80: 10 words of 20 characters
using Words20 = std::array<std::string, 20>;       ///< LESZEILE200: 20 words of 20 characters
using Words100 = std::array<std::string, 100>;     ///< LESZEILE600: 100 words of 20 characters

inline constexpr std::size_t ZEILE_LINE = 240;   ///< line length of ZEILE and ZEILE11
inline constexpr std::size_t ZEILE_WORD = 70;    ///< entry length of ZEILE's table
inline constexpr std::size_t ZEILE_KEPT = 20;    ///< longest word ZEILE accepts
inline constexpr std::size_t ZEILE11_WORD = 22;  ///< entry length (and kept length) of ZEILE11
inline constexpr std::size_t LESZEILE_WORD = 20; ///< entry length of the LESZEILE tables

/// ZEILE's message for a word over 20 characters or an eleventh word.
inline constexpr std::string_view FMT_ZEILE_ERROR =
    "(' ERROR in ZEILE bei wort1(j)(iii), j=',I3,', iii=',I3,/,' Text: ',A240)";
inline constexpr std::string_view FMT_LESZEILE_EMPTY = "(' ERROR in LESZEILE200: Wort ist leer !')";
inline constexpr std::string_view FMT_LESZEILE_COUNT =
    "(' ERROR in LESZEILE200: Wortanzahl ist ',I3,', (zul.Bereich 1...20) !')";
inline constexpr std::string_view FMT_FULL_ROW_200 = "(' Full row: ',A200)";
inline constexpr std::string_view FMT_FULL_ROW_600 = "(' Full row: ',A600)";

/// Fills words[0..n-1] with the first n words of the 240-character line; the
/// other entries are blank. A word over 20 characters, or an eleventh word
/// when n > 10, writes FMT_ZEILE_ERROR, waits for a typed line and stops the run.
void ZEILE(std::string_view line, ZeileWords& words, int n);

/// Fills the table with all words of the 240-character line, each cut to its
/// first 22 characters without a message; the other entries are blank.
void ZEILE11(std::string_view line, Zeile11Words& words);

/// Shifts the 80-character line left over its leading blanks (returned so)
/// and stores its words; absent words "0". A word over 20 characters is
/// warned ("WARNUNG:  Wortlänge > 20 !"), keeps 20 characters, and the scan
/// goes on behind the next comma of the line (without one: at its 21st character).
void LESZEILE80(std::string& line, Words10& words);

/// Shifts the 200-character line left over its leading blanks and commas and
/// stores its words; absent words "0". A blank line is reported with a wait;
/// a word over 20 characters is reported with the line and a wait, and the
/// split ends there (the long word keeps 20 characters).
void LESZEILE200(std::string& line, Words20& words);

/// As LESZEILE200 on 600 characters into 100 words, stopping after the n
/// words asked for; returns in n the number of words stored. An n outside 1
/// to 20 is reported (no wait) and used as asked.
void LESZEILE600(int& n, std::string& line, Words100& words);
/// LESZEILE600 into a table of any size (one entry per word a record holds).
void LESZEILE600(int& n, std::string& line, std::span<std::string> words);

/// d when one of the first 11 characters of text, read on its own as I1
/// (a blank reads as 0), gives d; otherwise 0.
int FINDZIFFER(std::string_view text, int d);

}  // namespace brisol
