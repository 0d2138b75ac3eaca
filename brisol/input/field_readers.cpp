// Block-line field readers of name.rho: real, profile, PHREEQC, integer,
// marker, Tcell and per-layer vector fields.
#include "brisol/input/field_readers.h"

#include <algorithm>
#include <string>
#include <vector>

#include "brisol/input/job_file_syntax.h"
#include "brisol/input/word_splitters.h"
#include "brisol/model/listing.h"
#include "brisol/model/value_check.h"
#include "common/console.h"
#include "common/edit_format.h"
#include "common/list_input.h"
#include "common/paths.h"
#include "common/stop.h"

namespace brisol {
namespace console = common::console;

namespace {

using Items = std::initializer_list<common::FVal>;

// A read-error report: one list-directed record to the listing, then one to the console.
void report(State& state, Items listing, Items on_console) {
    // The two item lists stay separate because some reports word the listing and the console line
    // slightly differently.
    write_listing(state, state.STEUERCOM.LSTUNIT, common::list_directed_line(listing));
    console::write_line(common::list_directed_line(on_console));
}

void report_both(State& state, Items items) { report(state, items, items); }

// Gives 0 unless columns, rows and layers are all positive. The fill loops then do nothing and the
// length checks built on this count pass even for empty arrays.
std::size_t cells_of(const State& state) {
    const auto& sc = state.STEUERCOM;
    return sc.NCOL > 0 && sc.NROW > 0 && sc.NLAY > 0 ? static_cast<std::size_t>(sc.NCELL) : 0;
}

// Sets the first NCELL entries and leaves a longer array's tail alone. The length check comes
// before the first write, so a field that is too short is not partly filled.
template <class T>
void fill_cells(State& state, std::span<T> field, T value) {
    const std::size_t n = cells_of(state);
    VERIFY(field.size() >= n, "cell field shorter than NCELL");
    for (std::size_t c = 0; c < n; ++c) field[c] = value;
}

// What follows the six range numbers on a line: nothing, a real or an integer. With none, the
// range itself is the whole message, as in FELDIN4, where the mode decides the code.
enum class Value { none, real, integer };

// Start values of the PHREEQC quantities (amounts in mol, indices, pH): of
// the size PHREEQC results have.
constexpr ValueRange PHREEQC_START_RANGE{-1.0e6, 1.0e6, true, true, "within -1E6..1E6", {},
                                          "finite"};

// The values of one block line.
struct BlockValues {
    // Index bounds in the order k, i, j. They belong to the values carried from line to line, so a
    // line cut short by '/' takes over the bounds it does not give.
    CellRange range;
    double real = 0.0;
    int integer = 0;
};

// A value of a field line of name.rho must be finite; else the run stops
// with the message that names name.rho, the row and the field.
void check_rho_value(State& state, int unit, std::string_view title, int row, double value,
                     const ValueRange& range = ANY_FINITE) {
    // The title is trimmed because callers pad it with blanks to a fixed width.
    check_input_value(state, state.STEUERCOM.LSTUNIT, {"IPINS3/4", unit, row},
                      std::string(common::trim(title)), value, range);
}

// The line loop shared by the block-line readers: reads data lines up to the
// field's end, reads their values list-directed (into a copy, so that a line
// that fails to read changes nothing), applies the range rules and hands the
// line to `apply`; a failing line goes to `failed` with its row.
template <class Failed, class Apply>
void read_block_lines(State& state, int unit, FieldEnd end, int limit, Value kind,
                      std::string_view title, Failed&& failed, Apply&& apply,
                      const ValueRange& range = ANY_FINITE) {
    BlockValues values;  // kept from line to line, as a read stopped by '/' leaves them
    std::string line;
    // Lines that fail to read count towards the limit too. If the limit is reached before an end
    // line or header, the loop simply stops and the rest stays unread.
    for (int n = 0; n < limit; ++n) {
        int row = 0;
        if (next_field_line(state, unit, end, line, row) != FieldLine::data) return;
        // Work on a copy: if the read fails halfway, the numbers already stored in v are dropped
        // and the next line still inherits from the last good one.
        BlockValues v = values;
        // A reference into v, so whatever the range rules change below is seen by apply and
        // carried to the next line.
        CellRange& r = v.range;
        int status = common::IO_OK;
        // Example of the carrying: after "1 2 1 5 1 5 0.3", a line "3 3 /" sets k to 3..3 and
        // keeps i 1..5, j 1..5 and the value 0.3, provided the range rules left those bounds
        // unchanged.
        if (kind == Value::real)
            status = read_list_continuing(state, unit, line,
                                          {r.k1, r.k2, r.i1, r.i2, r.j1, r.j2, v.real});
        else if (kind == Value::integer)
            status = read_list_continuing(state, unit, line,
                                          {r.k1, r.k2, r.i1, r.i2, r.j1, r.j2, v.integer});
        else
            status = read_list_continuing(state, unit, line, {r.k1, r.k2, r.i1, r.i2, r.j1, r.j2});
        if (status == common::IO_END) return;  // name.rho ends within the line's values
        // A failed line is reported and skipped. It changes no cell, and reading goes on with the
        // next line.
        if (status != common::IO_OK) {
            failed(row);
            continue;
        }
        // Checks the number as written in the file, before apply multiplies it by any factor, so
        // `range` must be given in file units. Integer values get no check here.
        if (kind == Value::real) check_rho_value(state, unit, title, row, v.real, range);
        apply_range_rules(state, r, title, row);
        // Stored after the range rules, so a following short line inherits the adjusted bounds,
        // not the ones typed.
        values = v;
        apply(v, row);
    }
}

std::string t20(std::string_view title) { return fixed_text(title, TITLE_LENGTH); }

// Finds the letter in either case. `lower` must be a lower-case letter, since the upper-case form
// is computed from its distance to 'a'.
bool has_letter(std::string_view text, char lower) {
    const char upper = static_cast<char>(lower - 'a' + 'A');
    return text.find(lower) != std::string_view::npos || text.find(upper) != std::string_view::npos;
}

// The fracture-permeability code of a cell from the line's value v and the
// option letters p, t, k, n, f (t and f only with heat).
int fracture_code(int v, std::string_view options, int IHEAT) {
    // Builds a signed decimal code with one place per option. With heat on, v = 3 and options
    // "ptk" give 3 + 10 + 100 = 113; v = -2 and "pk" give -2 - 100 = -102. The places stay
    // distinct while v lies within -9..9.
    int code = 0;
    // A value of 0 has sign 0, so the code is 0 whatever options are set.
    const int sign = v > 0 ? 1 : (v < 0 ? -1 : 0);
    // Only p carries the size of v; the other letters use its sign alone. Without p, v = 3 and "k"
    // give 100.
    if (has_letter(options, 'p') && v != 0) code = v;
    if (IHEAT != 0 && has_letter(options, 't')) code += 10 * sign;
    if (has_letter(options, 'k')) code += 100 * sign;
    if (has_letter(options, 'n')) code += 1000 * sign;
    if (IHEAT != 0 && has_letter(options, 'f')) code += 10000 * sign;
    return code;
}

}  // namespace

// The default is written even when readflag is negative; such a call only resets the field.
// Contrast FELDIN8A, which leaves the field untouched in that case.
void FELDIN8B(State& state, std::span<double> field, double dflt, std::string_view title,
              int readflag, int unit, int component, const ValueRange& range) {
    fill_cells(state, field, dflt);
    if (readflag < 0) return;
    const std::string t = t20(title);
    read_block_lines(
        state, unit, FieldEnd::end_line, REAL_FIELD_LINES, Value::real, title,
        [&](int row) {
            if (component >= 1)
                report(state,
                       {"Error during READ in IPINS3/4, real*8 field ", t, " Component=",
                        component, ",row l=", row},
                       {"Error during READ in IPINS3/4,real*8 field ", t, " Component=",
                        component, ", row l=", row});
            else
                report_both(state,
                            {"Error during READ in IPINS3/4, real*8 field ", t, ", row l=", row});
        },
        [&](const BlockValues& v, int) {
            // Lines are applied in file order, so where two ranges overlap the later line wins.
            for_each_cell(state.STEUERCOM, v.range, [&](std::size_t c) { field[c] = v.real; });
        },
        range);
}

namespace {

// The read-error report of FELDIN8A (and of FELDIN8W with a component).
void report_feldin8a(State& state, const std::string& t, int component, int row) {
    // Component numbers start at 1; a smaller number means the field belongs to no single
    // component, and the message leaves it out.
    if (component >= 1)
        report(state,
               {"Error during READ in IPINS3/4, REAL*8 field ", t, " Component=", component,
                ", row l=", row},
               {"Error during READ in REAL*8 field ", t, " Component=", component, ", row l=",
                row});
    else
        report(state, {"Error during READ inIPINS3/4, REAL*8 field ", t, ", row l=", row},
               {"Error during READ in IPINS3/4, REAL*8 field ", t, ", row l=", row});
}

}  // namespace

// readflag has three cases: negative leaves the field as it is and reads nothing, 0 fills in the
// default before reading, and a positive flag lets the lines overwrite existing values while
// uncovered cells keep theirs.
void FELDIN8A(State& state, std::span<double> field, double dflt, std::string_view title,
              int readflag, int unit, int component, double factor, const ValueRange& range) {
    if (readflag < 0) return;
    if (readflag == 0) fill_cells(state, field, dflt);
    const std::string t = t20(title);
    read_block_lines(
        state, unit, FieldEnd::end_line, REAL_FIELD_LINES, Value::real, title,
        [&](int row) { report_feldin8a(state, t, component, row); },
        [&](const BlockValues& v, int) {
            // The factor applies to values read, not to the default, which must therefore already
            // be in model units. With a factor of 1E-6, a line value of 250 is stored as 2.5E-4.
            for_each_cell(state.STEUERCOM, v.range,
                          [&](std::size_t c) { field[c] = v.real * factor; });
        },
        range);
}

// Fills cells from a quadratic profile over elevation: c0 at z0, with slope a and curvature b in
// the distance d below z0. Mode 0 uses the formula everywhere; any other mode holds c0 at and
// above z0; a positive mode also limits the result to 0..1. The concentration blocks call it with
// mode 1.
void FELDIN8W(State& state, int mode, std::span<double> field, double dflt,
              std::string_view title, int readflag, int unit, int component, double factor,
              std::span<const double> zref, std::span<const double> /*thickness*/) {
    fill_cells(state, field, dflt);
    if (readflag < 0) return;
    VERIFY(zref.size() >= cells_of(state), "reference elevation shorter than NCELL");
    const std::string t = t20(title);
    const auto failed = [&](int row) {
        if (component >= 1)
            report_feldin8a(state, t, component, row);
        else
            report_both(state, {"Error during READ in IPINS3/4 or IPINS2PHASE, REAL*8 field ", t,
                                ", row l=", row});
    };
    std::string line;
    ZeileWords words;
    for (int n = 0; n < REAL_FIELD_LINES; ++n) {
        int row = 0;
        if (next_field_line(state, unit, FieldEnd::end_line, line, row) != FieldLine::data) return;
        // Splits the line into ten words: six bounds, then z0, c0, a and b. Unlike the shared line
        // loop, this reader neither continues on the next line nor inherits values from the line
        // before.
        ZEILE(line, words, 10);
        CellRange r;
        // These pointers fix the word order: words 0 to 5 go to the bounds and words 6 to 9 to the
        // reals.
        int* ints[6] = {&r.k1, &r.k2, &r.i1, &r.i2, &r.j1, &r.j2};
        double z0 = 0, c0 = 0, a = 0, b = 0;
        double* reals[4] = {&z0, &c0, &a, &b};
        bool ok = true;
        for (int w = 0; w < 10 && ok; ++w) {
            const std::string& word = words[static_cast<std::size_t>(w)];
            ok = w < 6 ? common::read_list(word, {*ints[w]}) == common::IO_OK
                       : common::read_list(word, {*reals[w - 6]}) == common::IO_OK;
        }
        if (!ok) {  // a word that does not read, or fewer than ten words
            failed(row);
            continue;
        }
        // The four coefficients need only be finite; the profile built from them is limited later,
        // and only in a positive mode.
        for (const double x : {z0, c0, a, b}) check_rho_value(state, unit, title, row, x);
        apply_range_rules(state, r, title, row);
        const double base = c0 * factor;
        for_each_cell(state.STEUERCOM, r, [&](std::size_t c) {
            const double d = z0 - zref[c];
            // Example with z0 = 100, c0 = 1000, a = 50, b = 2, factor 1E-6: a cell at 90 has d =
            // 10, so (2*10 + 50)*10 = 700 and the value is 1700E-6 = 0.0017. A cell at 105 has d =
            // -5 and, in mode 1, gets the base 0.001.
            double value = mode != 0 && d <= 0 ? base : (b * d + a) * d * factor + base;
            // The limits apply after the factor, so they bound the stored mass fraction and not
            // the number in the file.
            if (mode > 0) value = value > 1.0 ? 1.0 : (value < 0.0 ? 0.0 : value);
            field[c] = value;
        });
    }
}

// The vector is compact: it holds one entry per PHREEQC cell met, not one per grid cell. Entries
// are filled in the order the lines reach such cells, so the order of lines and ranges decides
// which entry a value lands in.
void FELDIN8P(State& state, std::span<double> vector, double dflt, std::string_view title,
              int /*readflag*/, int unit, int component, double /*factor*/,
              std::span<const int> lmphreeq) {
    const auto& sc = state.STEUERCOM;
    const std::size_t nphreeq = static_cast<std::size_t>(std::max(sc.n_phreeq, 0));
    VERIFY(vector.size() >= nphreeq, "PHREEQC vector shorter than n_phreeq");
    VERIFY(lmphreeq.size() >= cells_of(state), "lmphreeq shorter than NCELL");
    // Entries that no line reaches keep the default.
    for (std::size_t e = 0; e < nphreeq; ++e) vector[e] = dflt;
    const std::string t = t20(title);
    // Runs on across all lines of the block: if the first line meets two PHREEQC cells, the second
    // line starts at the third entry.
    std::size_t count = 0;
    read_block_lines(
        state, unit, FieldEnd::end_line, REAL_FIELD_LINES, Value::real, title,
        [&](int row) {
            if (component >= 1)
                report_both(state, {"Error during READ in IPINS3/4, REAL*8 field ", t,
                                    " Component=", component, ", row l=", row});
            else
                report_both(state,
                            {"Error during READ in IPINS3/4, REAL*8 field ", t, ", row l=", row});
        },
        [&](const BlockValues& v, int) {
            const CellRange& r = v.range;
            // The nesting, with k fastest, then j, then i, is part of the entry order; changing it
            // would assign values to other entries.
            for (int i = r.i1; i <= r.i2; ++i)
                for (int j = r.j1; j <= r.j2; ++j)
                    for (int k = r.k1; k <= r.k2; ++k) {
                        // A cell with index 0 or below takes no entry and does not advance the
                        // count. Only the sign of the index matters here, not its size.
                        if (lmphreeq[cell_index(sc, k, i, j)] <= 0) continue;
                        // The count is tested before the write, so surplus cells give a console
                        // message and never write past n_phreeq.
                        if (++count <= nphreeq)
                            vector[count - 1] = v.real;
                        else
                            console::write_line(common::list_directed_line(
                                {" ERROR in FELDIN8P: lmphreeq has more than n_phreeq "
                                 "NONZERO-cells !"}));
                    }
        },
        PHREEQC_START_RANGE);
}

// Unlike FELDIN8A, this field ends at the next header and not at an end line. It also resets to
// the default for any readflag, and the default is not scaled by the factor.
void FELDIN8H(State& state, std::span<double> field, double dflt, std::string_view title,
              int readflag, int unit, int component, double factor) {
    fill_cells(state, field, dflt);
    if (readflag < 0) return;
    const std::string t = t20(title);
    read_block_lines(
        state, unit, FieldEnd::header, INTEGER_FIELD_LINES, Value::real, title,
        [&](int row) {
            if (component >= 1)
                report_both(state, {"Error during READ in real*8 field ", t, " Component=",
                                    component, ", row l = ", row});
            else
                report_both(state, {"Error during READ in real*8 field ", t, ", row l=", row});
        },
        [&](const BlockValues& v, int) {
            for_each_cell(state.STEUERCOM, v.range,
                          [&](std::size_t c) { field[c] = v.real * factor; });
        });
}

namespace {

void report_integer_field(State& state, std::string_view title, int row) {
    report_both(state, {"Error during READ in INTEGER*4 field ", t20(title), ", row l=", row});
}

}  // namespace

void FELDIN4F(State& state, std::span<int> field, int dflt, std::string_view title, int readflag,
              int unit) {
    // A positive flag keeps the old codes under the new lines; 0 or a negative flag resets them
    // first.
    if (readflag <= 0) fill_cells(state, field, dflt);
    if (readflag < 0) return;
    // The title is more than message text here: "Frac-Perm" in it switches on the option coding,
    // so renaming that field would store plain integers instead.
    const bool fracture = title.find("Frac-Perm") != std::string_view::npos;
    read_block_lines(
        state, unit, FieldEnd::end_line, INTEGER_FIELD_LINES, Value::integer, title,
        [&](int row) { report_integer_field(state, title, row); },
        [&](const BlockValues& v, int) {
            // The code depends on the line and the run options, not on the cell, so it is worked
            // out once per line.
            const int value = fracture ? fracture_code(v.integer, state.STEUERZUS.PTFOPTIONS,
                                                       state.STEUERCOM.IHEAT)
                                       : v.integer;
            for_each_cell(state.STEUERCOM, v.range, [&](std::size_t c) { field[c] = value; });
        });
}

// Marks cells by range alone, with codes set by mode: 0 writes 7, a negative mode writes 17, a
// positive mode writes 0. Cells no line covers fall back to dflt, except the codes of the other
// kind noted below. linecount is added to, not reset, so the caller must set its start value.
void FELDIN4(State& state, std::span<int> field, int dflt, std::string_view title, int readflag,
             int unit, int& linecount, int mode) {
    const std::size_t n = cells_of(state);
    VERIFY(field.size() >= n, "cell field shorter than NCELL");
    for (std::size_t c = 0; c < n; ++c) {
        // Each mode spares the code that the other one writes, so that the two kinds can be read
        // one after the other into the same array.
        if (mode == 0 && field[c] == 17) continue;
        if (mode < 0 && field[c] == 7) continue;
        field[c] = dflt;
    }
    if (readflag < 0) return;
    read_block_lines(
        state, unit, FieldEnd::header, INTEGER_FIELD_LINES, Value::none, title,
        [&](int row) {
            // Failed lines count as well, so linecount tells how many lines were met, not how many
            // took effect.
            ++linecount;
            report_integer_field(state, title, row);
        },
        [&](const BlockValues& v, int) {
            ++linecount;
            for_each_cell(state.STEUERCOM, v.range, [&](std::size_t c) {
                // Code 7 has priority in a negative mode. Codes 7, 17, 3 with dflt 0 become 7, 0,
                // 0 at the reset, and a line over all three gives 7, 17, 17. In mode 0 a covered
                // 17 does become 7.
                if (mode == 0)
                    field[c] = 7;
                else if (mode < 0)
                    field[c] = field[c] == 7 ? 7 : 17;
                else
                    field[c] = 0;
            });
            // Set once a line has been applied, so a block with no readable line leaves the flag
            // as it was.
            if (mode <= 0) state.STEUERCOM.ICODEFLAG = 1;
        });
}

// There is no default fill: cells outside the lines keep their codes. A value of 1 or more sets
// the temperature code, 0 takes the code back from copysource and clears the marker, and a
// negative value sets the marker without touching the code.
void FELDIN4T(State& state, std::span<int> cellcodes, std::string_view title, int unit,
              std::span<const int> copysource, std::span<int> markers) {
    const std::size_t n = cells_of(state);
    // The Picard markers serve the two-phase model; a model of fewer phases
    // may pass none.
    const bool two_phase = state.STEUERCOM.NPhase >= 2;
    // Tells whether the marker array covers the grid; if not, the marker reset below is left out.
    const bool marked = markers.size() >= n;
    VERIFY(cellcodes.size() >= n && copysource.size() >= n && (marked || !two_phase),
           "Tcell arrays shorter than NCELL");
    read_block_lines(
        state, unit, FieldEnd::header, INTEGER_FIELD_LINES, Value::integer, title,
        [&](int row) { report_integer_field(state, title, row); },
        [&](const BlockValues& v, int) {
            for_each_cell(state.STEUERCOM, v.range, [&](std::size_t c) {
                if (v.integer >= 1) {
                    cellcodes[c] = TCELL_CODE;
                } else if (v.integer == 0) {
                    cellcodes[c] = copysource[c];
                    if (marked) markers[c] = 0;
                } else if (two_phase) {
                    // Needs no length test of its own, because the check above requires a full
                    // marker array whenever there are two phases or more.
                    markers[c] = 1;
                }
            });
        });
}

// `value` works both ways: on entry it is the default for all n entries, on return the last value
// read. If no line is read, it comes back unchanged.
void FELDVEK(State& state, std::span<double> vector, int n, std::string_view title, int unit,
             double& value, const ValueRange& range) {
    const std::size_t count = static_cast<std::size_t>(std::max(n, 0));
    VERIFY(vector.size() >= count, "vector shorter than n");
    for (std::size_t e = 0; e < count; ++e) vector[e] = value;
    const std::string t = t20(title);
    std::string line;
    int from = 0, to = 0;
    for (int lines = 0; lines < REAL_FIELD_LINES; ++lines) {
        int row = 0;
        if (next_field_line(state, unit, FieldEnd::end_line, line, row) != FieldLine::data) return;
        // Copies again, so that a failed read leaves the bounds and value to inherit as they were.
        int f = from, l = to;
        double x = value;
        const int status = read_list_continuing(state, unit, line, {f, l, x});
        if (status == common::IO_END) return;
        if (status != common::IO_OK) {
            report_both(state, {"Error during READ in FELDVEK ", t, ", row l=", row});
            wait_for_line();
            continue;
        }
        check_rho_value(state, unit, title, row, x, range);
        // Bounds count from 1 and are cut to 1..n: with n = 5, "0 9 2.5" fills entries 1 to 5. The
        // cut bounds are what the next short line inherits. If the first bound exceeds the last,
        // no entry changes, but the value still carries on.
        from = std::max(f, 1);
        to = std::min(l, n);
        value = x;
        for (int e = from; e <= to; ++e) vector[static_cast<std::size_t>(e - 1)] = value;
    }
}

}  // namespace brisol
