// What every reader of the transport job file name.rho shares: reading its
// lines with the row counter LROW, the kinds of lines (block header, comment,
// blank line, end line), keywords, the "beginn" line of an introduced field,
// matrix file names, the range rules of block lines and the cell order.
//
// LROW is the number of the next line to be read: a reader sets it to 1 when
// it rewinds name.rho, every line read adds 1 and every step back subtracts
// 1, so each line counts once however often it is read. Lines are numbered
// from 1 as in the numbered copy name_error.rho; every "row l =" message
// gives the number of the line in question. Columns are counted from 1.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "brisol/model/records.h"
#include "brisol/input/word_splitters.h"
#include "common/edit_format.h"

namespace brisol {

/// Length of a name.rho line as the readers take it (A240).
inline constexpr std::size_t RHO_LINE = 240;
/// Length of a file name (CHARACTER*80).
inline constexpr std::size_t NAME_LENGTH = 80;
/// Length of a field title in messages (CHARACTER*20).
inline constexpr std::size_t TITLE_LENGTH = 20;

// ---- reading name.rho -----------------------------------------------------------

/// Rewinds name.rho on `unit` and sets LROW to 1.
void rewind_rho(State& state, int unit);

/// Reads the next line: IO_OK with `row` the line's number (LROW advanced),
/// IO_END at the end of the file, IO_ERROR when the record cannot be read.
int read_rho_line(State& state, int unit, std::string& line, int& row);

/// Steps back over the line read last, so that it is read again (LROW - 1).
void step_back_rho(State& state, int unit);

/// List-directed read beginning with `first`, a line already read and
/// counted; when it holds too few values the following lines are read (and
/// counted). Returns IO_OK, IO_END or IO_ERROR.
int read_list_continuing(State& state, int unit, std::string_view first,
                         std::span<const common::ReadTarget> targets);
int read_list_continuing(State& state, int unit, std::string_view first,
                         std::initializer_list<common::ReadTarget> targets);

/// List-directed read beginning with the next line; `row` is that line's number.
int read_rho_list(State& state, int unit, std::span<const common::ReadTarget> targets, int& row);
int read_rho_list(State& state, int unit, std::initializer_list<common::ReadTarget> targets,
                  int& row);

// ---- kinds of lines -------------------------------------------------------------

/// Character `col` (from 1) of the line; a blank beyond its end.
char column_of(std::string_view line, std::size_t col);

/// Column 1 is "#": a block header.
bool is_header_line(std::string_view line);
/// Column 1 is "c", "C" or "*": a comment, passed over everywhere.
bool is_comment_line(std::string_view line);
/// Columns 1 to 10 are all blank: passed over (text in columns 2-10 makes an ordinary line).
bool is_blank_line(std::string_view line);
/// Columns 1 to 4 are "ende", "ENDE" or "Ende" (end of forms b, f and m).
bool is_end_line(std::string_view line);

/// Columns 2 to 4 of a header line, as written (3 characters).
std::string header_keyword(std::string_view line);

/// The header line carries `keyword` (two or three letters) written all in
/// lower or all in upper case; a two-letter keyword is matched on columns 2-3.
bool keyword_matches(std::string_view line, std::string_view keyword);

/// The same in any case (the keyword is lower-cased before it is compared).
bool keyword_matches_any_case(std::string_view line, std::string_view keyword);

// ---- field lines ----------------------------------------------------------------

/// How a field ends: at an end line ("ende", forms b and f) or at the next
/// header line, which is given back so that the scan reads it (header-delimited fields).
enum class FieldEnd { end_line, header };

enum class FieldLine { data, end, end_of_file };

/// Reads up to the next data line of a field, passing over comment and blank
/// lines. FieldLine::end at the end line (counted) or at the next header line
/// (stepped back over, so not counted); FieldLine::data with `line` and its `row`.
FieldLine next_field_line(State& state, int unit, FieldEnd end, std::string& line, int& row);

// ---- introduced fields ----------------------------------------------------------

/// The word opens a field: "beginn", "BEGINN" or "Beginn" on its first six characters.
bool is_begin_word(std::string_view word);

/// An introduced field's opening line: "beginn", a number n and a form letter.
struct BeginLine {
    ZeileWords words;        ///< the first three words (ZEILE)
    bool begins = false;     ///< word 1 is a "beginn" word
    bool number_read = false;  ///< word 2 read as an integer
    int number = 0;          ///< word 2: the component number or the block's index
    char form = ' ';         ///< first character of word 3: b/B block, m/M matrix, f/F profile
};

/// Splits `line` into three words with ZEILE and reads them (ZEILE stops the
/// run on a word over 20 characters).
BeginLine read_begin_line(std::string_view line);

// ---- matrix files ---------------------------------------------------------------

/// The matrix file of a file-name item: the item cut three characters after
/// its first "." (a name without "." keeps its first three characters),
/// prefixed with INPATH. A full name over 80 characters is refused (stop).
std::string matrix_file_name(const State& state, std::string_view item);

// ---- cell ranges ----------------------------------------------------------------

/// A range of cells: layers k1..k2, rows i1..i2, columns j1..j2 (from 1).
struct CellRange {
    int k1 = 0, k2 = 0, i1 = 0, i2 = 0, j1 = 0, j2 = 0;
};

/// Warning of a block line whose upper bounds exceed the grid.
inline constexpr std::string_view FMT_RANGE_WARNING =
    "(1X,'WARNING during READ in field ',A20,', row = ',I5,', one of the maximum grid "
    "numbers too big !',/,' kma/red = ',I3,'/',I3,', ima/red = ',I3,'/',I3,', jma/red = ',"
    "I3,'/',I3,/,' Go on with RETURN  or STOP and correct it !')";

/// The range rules of a block line: lower bounds into the grid, upper bounds
/// at least the lower ones; upper bounds beyond the grid write FMT_RANGE_WARNING
/// (console, then listing), wait for a typed line and are lowered to the grid.
/// Afterwards the range is never empty.
void apply_range_rules(State& state, CellRange& range, std::string_view title, int row);

/// Position (from 0) of the cell of layer k, row i, column j in a cell field.
inline std::size_t cell_index(const STEUERCOM& sc, int k, int i, int j) {
    return static_cast<std::size_t>(j - 1) +
           static_cast<std::size_t>(i - 1) * static_cast<std::size_t>(sc.NCOL) +
           static_cast<std::size_t>(k - 1) * static_cast<std::size_t>(sc.NCOL) *
               static_cast<std::size_t>(sc.NROW);
}

/// Calls f(index) for every cell of the range, layers outermost, columns innermost.
template <class F>
void for_each_cell(const STEUERCOM& sc, const CellRange& r, F&& f) {
    for (int k = r.k1; k <= r.k2; ++k)
        for (int i = r.i1; i <= r.i2; ++i)
            for (int j = r.j1; j <= r.j2; ++j) f(cell_index(sc, k, i, j));
}

// ---- messages -------------------------------------------------------------------

/// A text as a CHARACTER*n value: blank-padded or cut to n characters.
std::string fixed_text(std::string_view text, std::size_t n);

/// Ends the run after a value of name.rho that does not convert (a word
/// where a number or a letter is required): names the reader, the row and the text.
[[noreturn]] void stop_conversion_error(std::string_view reader, int row, std::string_view text);

}  // namespace brisol
