// Shared syntax of the transport job file name.rho and the row counter LROW.
#include "brisol/input/job_file_syntax.h"

#include <algorithm>

#include "brisol/model/listing.h"
#include "common/console.h"
#include "common/list_input.h"
#include "common/lower_case.h"
#include "common/paths.h"
#include "common/stop.h"

namespace brisol {
namespace console = common::console;

// Lines of the job file are fetched, classified and turned into words, numbers and cell ranges,
// while LROW in the shared state moves in step with the position of the unit. List reads and field
// reads both fetch through read_rho_line, and a line is given back through step_back_rho, so row
// numbers stay right only while callers use these instead of moving the unit themselves. A rewind
// has to come first, since it gives LROW its starting value.
void rewind_rho(State& state, int unit) {
    state.units.rewind(unit);
    state.STEUERCOM.LROW = 1;
}

// A failed read returns before LROW or `row` is touched, so only delivered lines count. With LROW
// at 5, a good read sets `row` to 5 and leaves LROW at 6.
int read_rho_line(State& state, int unit, std::string& line, int& row) {
    const int status = state.units.read_record(unit, line);
    if (status != common::IO_OK) return status;
    row = state.STEUERCOM.LROW++;
    return common::IO_OK;
}

void step_back_rho(State& state, int unit) {
    state.units.backspace(unit);
    --state.STEUERCOM.LROW;
}

int read_list_continuing(State& state, int unit, std::string_view first,
                         std::span<const common::ReadTarget> targets) {
    bool first_given = false;
    // The first call hands over the text already read without touching LROW; each later call reads
    // a new line and counts it.
    const common::RecordSource source = [&](std::string& record) {
        if (!first_given) {
            first_given = true;
            record.assign(first);
            return true;
        }
        int row = 0;
        return read_rho_line(state, unit, record, row) == common::IO_OK;
    };
    return common::read_list(source, targets);
}

int read_list_continuing(State& state, int unit, std::string_view first,
                         std::initializer_list<common::ReadTarget> targets) {
    return read_list_continuing(state, unit, first,
                                std::span<const common::ReadTarget>(targets.begin(), targets.size()));
}

int read_rho_list(State& state, int unit, std::span<const common::ReadTarget> targets, int& row) {
    row = state.STEUERCOM.LROW;
    const common::RecordSource source = [&](std::string& record) {
        int r = 0;
        return read_rho_line(state, unit, record, r) == common::IO_OK;
    };
    return common::read_list(source, targets);
}

int read_rho_list(State& state, int unit, std::initializer_list<common::ReadTarget> targets,
                  int& row) {
    return read_rho_list(state, unit,
                         std::span<const common::ReadTarget>(targets.begin(), targets.size()), row);
}

char column_of(std::string_view line, std::size_t col) {
    // Testing `col >= 1` first keeps the unsigned `col - 1` from wrapping when `col` is 0.
    return col >= 1 && col <= line.size() ? line[col - 1] : ' ';
}

bool is_header_line(std::string_view line) { return column_of(line, 1) == '#'; }

bool is_comment_line(std::string_view line) {
    const char c = column_of(line, 1);
    return c == 'c' || c == 'C' || c == '*';
}

bool is_blank_line(std::string_view line) {
    for (std::size_t col = 1; col <= 10; ++col)
        if (column_of(line, col) != ' ') return false;
    return true;
}

bool is_end_line(std::string_view line) {
    // Only four characters are compared, so "ende 5" also ends a field, while a shorter "end" is
    // padded to "end " and does not.
    const std::string first4 = fixed_text(line, 4);
    return first4 == "ende" || first4 == "ENDE" || first4 == "Ende";
}

std::string header_keyword(std::string_view line) {
    return {column_of(line, 2), column_of(line, 3), column_of(line, 4)};
}

bool keyword_matches(std::string_view line, std::string_view keyword) {
    if (!is_header_line(line)) return false;
    // Cutting to the keyword's length lets "co" match both "#co" and "#con"; a three-letter
    // keyword needs all three columns.
    const std::string written = header_keyword(line).substr(0, keyword.size());
    const std::string lower = common::lower_copy(keyword);
    std::string upper = lower;
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return written == lower || written == upper;
}

bool keyword_matches_any_case(std::string_view line, std::string_view keyword) {
    if (!is_header_line(line)) return false;
    return common::lower_copy(header_keyword(line).substr(0, keyword.size())) ==
           common::lower_copy(keyword);
}

FieldLine next_field_line(State& state, int unit, FieldEnd end, std::string& line, int& row) {
    for (;;) {
        if (read_rho_line(state, unit, line, row) != common::IO_OK) return FieldLine::end_of_file;
        if (is_comment_line(line)) continue;
        if (column_of(line, 1) == ' ') {
            if (is_blank_line(line)) continue;
            return FieldLine::data;  // text in columns 2-10: never an end line
        }
        if (end == FieldEnd::end_line && is_end_line(line)) return FieldLine::end;
        // A "#" line ends the field only in header mode; in end_line mode it is returned as data,
        // just as "ende" is data in header mode. After the step back, `line` and `row` still
        // describe the header.
        if (end == FieldEnd::header && is_header_line(line)) {
            step_back_rho(state, unit);
            return FieldLine::end;
        }
        return FieldLine::data;
    }
}

bool is_begin_word(std::string_view word) {
    const std::string first6 = fixed_text(word, 6);
    return first6 == "beginn" || first6 == "BEGINN" || first6 == "Beginn";
}

BeginLine read_begin_line(std::string_view line) {
    BeginLine result;
    ZEILE(line, result.words, 3);
    result.begins = is_begin_word(result.words[0]);
    result.number_read =
        common::read_list(result.words[1], {common::ReadTarget(result.number)}) == common::IO_OK;
    result.form = result.words[2][0];
    return result;
}

std::string matrix_file_name(const State& state, std::string_view item) {
    const std::string_view name = common::trim_right(item);
    const std::size_t dot = name.find('.');
    // The dot and three characters after it are kept: "field.data" has its dot at 5, so 9
    // characters remain, "field.dat". The min below covers names that are shorter still.
    const std::size_t keep = dot == std::string_view::npos ? 3 : dot + 4;
    std::string full = state.NAMENCOM.INPATH;
    full += name.substr(0, std::min(keep, name.size()));
    common::check_name_length(full, NAME_LENGTH, "matrix file named in name.rho");
    return full;
}

void apply_range_rules(State& state, CellRange& r, std::string_view title, int row) {
    const auto& sc = state.STEUERCOM;
    // Lower bounds are settled first because the upper ones are raised to them. With NLAY 5, a k1
    // and k2 of 0 both become 1; a k1 and k2 of 9 give k1 = 5 and leave k2 at 9, which triggers
    // the warning.
    r.k1 = std::min(std::max(r.k1, 1), sc.NLAY);
    r.i1 = std::min(std::max(r.i1, 1), sc.NROW);
    r.j1 = std::min(std::max(r.j1, 1), sc.NCOL);
    r.k2 = std::max(r.k2, r.k1);
    r.i2 = std::max(r.i2, r.i1);
    r.j2 = std::max(r.j2, r.j1);
    if (r.k2 > sc.NLAY || r.i2 > sc.NROW || r.j2 > sc.NCOL) {
        // Formatted before the bounds are lowered, so that each pair shows the grid limit and then
        // the bound as requested.
        const auto records =
            common::format_records(FMT_RANGE_WARNING, {fixed_text(title, TITLE_LENGTH), row,
                                                       sc.NLAY, r.k2, sc.NROW, r.i2, sc.NCOL,
                                                       r.j2});
        to_console_then_listing(state, records);
        wait_for_line();
        // Lowering cannot empty the range, since the lower bounds already lie within the grid.
        r.k2 = std::min(r.k2, sc.NLAY);
        r.i2 = std::min(r.i2, sc.NROW);
        r.j2 = std::min(r.j2, sc.NCOL);
    }
}

std::string fixed_text(std::string_view text, std::size_t n) { return common::fixed_length(text, n); }

void stop_conversion_error(std::string_view reader, int row, std::string_view text) {
    common::stop_run(common::EXIT_ERROR,
                     "Input conversion error in " + std::string(reader) + ", row l = " +
                         std::to_string(row) + ": \"" + std::string(common::trim_right(text)) +
                         "\" cannot be read as the value required there");
}

}  // namespace brisol
