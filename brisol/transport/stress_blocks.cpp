// IPINS4 and its section readers. Every line read counts in LROW; a data
// line is uncounted while it is examined and counted again once it was read,
// so that a line that cannot be read keeps the number of the next one. A
// value read that is not finite (a well radius that is not positive where
// the well model needs it) stops the run naming name.rho, the row and the value.
#include "brisol/transport/stress_blocks.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "brisol/input/field_readers.h"
#include "brisol/input/job_file_syntax.h"
#include "brisol/input/word_splitters.h"
#include "brisol/model/listing.h"
#include "brisol/model/value_check.h"
#include "common/console.h"
#include "common/constants.h"
#include "common/edit_format.h"
#include "common/list_input.h"
#include "common/lower_case.h"
#include "common/paths.h"

namespace brisol {

namespace {

namespace console = common::console;

// Reads the sub-blocks of a stress period line by line and stores their values in the caller's
// arrays. Each reader takes its lines from next_data_line, which passes over comments and leaves
// the unit just behind the end line it stops at. Field lines fill rectangles of a layer slice;
// record lines are matched by cell to the records of a list, where the marker array keeps two
// lines from filling the same record. The readers share the row counter LROW, which the messages
// and value checks report. A missing bottom-hole value is held as -1E30, and the tests take
// anything at or below -1E20 as missing.
constexpr double MISSING = -1.0E30;
// Upper limit for the lines of one section, comments and blank lines included; once it is reached
// the section ends as if an end line had been read.
constexpr int SECTION_LINES = 500000;
// This is 3.1416 as a single-precision number holds it, so the equivalent radius differs from one
// with the full pi by about one part in a million.
constexpr double PI_SINGLE = 3.1415998935699463;

// The edit descriptors of these formats take the values in the order of the argument list at the
// call. FMT_SKIN, for example, needs the record number, k, i, j and the proposed skin, so a format
// and its call must be changed together.
constexpr std::string_view FMT_NO_CELL_DATA =
    "(/,' WARNING: Input of data \"',A20,'\", STRESS = ',I4,/,' from file \"name.rho\" failed, "
    "because no cell data.  Check stress period input data !')";
constexpr std::string_view FMT_RECORD_ERROR =
    "(' Error during READ in SSMSTRESS in ',A20,', row =',I6)";
constexpr std::string_view FMT_WELL_SHORT =
    "(' WARNING: Input of well data in file \"name.rho\" is not sufficient for well-cell: k=',"
    "I4,', i=',I4,',j= ',I4,' !',/,' Correct it or continue without wellbottom "
    "pressure/temperature, Skin and well-radius ! ',/)";
constexpr std::string_view FMT_SKIN =
    "(' WARNING: Skin too negative in: no=',I4,', k,i,j = ',3I4,', proposed Skin=',1PE10.3)";

bool read_int(std::string_view word, int& v) {
    return common::read_list(word, {v}) == common::IO_OK;
}
bool read_real(std::string_view word, double& v) {
    return common::read_list(word, {v}) == common::IO_OK;
}

// Strips blanks only, not tabs. A word of nothing but blanks becomes empty, which PTFREAD takes as
// a value that was not given.
std::string trimmed(std::string_view s) {
    const auto b = s.find_first_not_of(' ');
    if (b == std::string_view::npos) return "";
    return std::string(s.substr(b, s.find_last_not_of(' ') - b + 1));
}

// The line rules of the sections: comments and lines blank in columns 1-10
// are passed over, an end line or the end of the file ends the section. A
// data line is returned uncounted.
bool next_data_line(State& state, int unit, std::string& line, int& lines_read) {
    int row = 0;
    while (lines_read < SECTION_LINES) {
        if (read_rho_line(state, unit, line, row) != common::IO_OK) return false;
        ++lines_read;
        if (is_blank_line(line) || is_comment_line(line)) continue;
        // The end line stays counted in LROW, since the next section starts behind it.
        if (is_end_line(line)) return false;
        // Takes back the count of this line, so a message written before the caller counts it
        // again names the right row.
        --state.STEUERCOM.LROW;
        return true;
    }
    return false;
}

// The sizes a real job's stress block values keep to.
constexpr ValueRange CONCENTRATION_BOUND{-1.0e6, 1.0e6, true, true, "within -1E6..1E6"};
constexpr ValueRange TEMPERATURE_BOUND{-273.15, 1000.0, true, true, "within -273.15..1000"};
constexpr ValueRange BOTTOM_HOLE_BOUND{-1.0e12, 1.0e12, true, true, "within -1E12..1E12"};
constexpr ValueRange SKIN_BOUND{-1.0e4, 1.0e4, true, true, "within -1E4..1E4"};
// The lower side is open in practice because a radius that matters has already passed the POSITIVE
// check.
constexpr ValueRange RADIUS_BOUND{-1.0e300, 1.0e3, true, true, "at most 1000"};

// True if quantity m (from 1) is listed for the liquid or the gas. A quantity in neither list gets
// 0 in the record, whatever the line says.
bool carried(const State& state, int m) {
    const auto at = std::size_t(m - 1);
    return state.KOMPLIST.LIQLIST[at] != 0 || state.KOMPLIST.GASLIST[at] != 0;
}

// The values of a record line: concentrations and temperatures, and for a
// well its bottom-hole value and skin, must be finite; the radius of a well
// whose bottom-hole value is given must be positive (the well model divides
// by it). Then each must be of a size a real job uses: concentrations within
// +-1E6 mg/kg (a mass fraction of 1), temperatures within -273.15..1000 °C, a
// given bottom-hole value within +-1E12, the skin within +-1E4, the radius at
// most 1000 m. A counted line is the row before LROW, an uncounted one LROW.
void check_line_values(State& state, int unit, bool well, std::span<const double> work, int nvals,
                       bool counted) {
    const STEUERCOM& sc = state.STEUERCOM;
    const int N = sc.N_comptot;
    const InputPlace place{"SSMSTRESS", unit, sc.LROW - (counted ? 1 : 0)};
    for (int v = 0; v < nvals; ++v) {
        const int m = v + 2;
        std::string what;
        if (m <= N)
            what = m <= sc.N_ncomp ? "concentration of component " + std::to_string(m)
                                   : std::string("temperature");
        else
            what = m == N + 1 ? "bottom-hole value" : m == N + 2 ? "skin" : "well radius";
        // work starts with c2, so the bottom-hole value is at index N - 1, the skin at N and the
        // radius at N + 1. The radius only has to be positive when a bottom-hole value is given.
        const bool radius = well && m == N + 3 && work[std::size_t(N - 1)] > -1.0E20;
        const double value = work[std::size_t(v)];
        // The finite or positive check comes before the size check, so a NaN is reported as such
        // and not as a value out of range.
        check_input_value(state, sc.LSTUNIT, place, what, value, radius ? POSITIVE : ANY_FINITE);
        const ValueRange& bound = m <= sc.N_ncomp ? CONCENTRATION_BOUND
                                  : m <= N        ? TEMPERATURE_BOUND
                                  : m == N + 1    ? BOTTOM_HOLE_BOUND
                                  : m == N + 2    ? SKIN_BOUND
                                                  : RADIUS_BOUND;
        // A bottom-hole value at or below -1E20 marks a well without one.
        if (m == N + 1 && value <= -1.0E20) continue;
        if (m == N + 3 && !radius) continue;
        check_input_value(state, sc.LSTUNIT, place, what, value, bound);
    }
}

// Works through the record lines in four steps: split the line into words, read cell and values
// into work, find a free record of the same cell, then store. Lines that fail in the cell or the
// concentrations store nothing, while a well line short only in its last three values still stores
// its concentrations. With an empty list it returns before reading a line and leaves given and
// marker as they were.
void record_reader(State& state, bool well, std::span<double> list, int reclen, int count,
                   std::string_view title, int unit, std::span<double> work, int first,
                   double factor, int& given, int ncomp, int KPER, const CellWidths& widths,
                   std::span<const double> conc,
                   std::span<int> marker) {
    const std::string t20 = fixed_text(title, TITLE_LENGTH);
    if (count < 1) {
        to_console_then_listing(state, FMT_NO_CELL_DATA, {t20, KPER});
        wait_for_line();
        return;
    }
    const STEUERCOM& sc = state.STEUERCOM;
    const int N = sc.N_comptot;
    std::fill(marker.begin(), marker.begin() + count, 0);
    given = 0;
    std::fill(work.begin(), work.begin() + (N + 2), MISSING);
    // W is the number of words of a full line and V the number of values behind k i j. With N = 4
    // a well line has W = 9 and V = 6 (c2 c3 c4 p skin rw), another line W = 6 and V = 3.
    const int W = (N == 0 ? 3 : N + 2) + (well ? 3 : 0);
    const int V = W - 3;
    std::vector<std::string> words(std::size_t(std::max(W, N + 5)));
    int lines_read = 0, skin_warnings = 0;
    std::string line;
    while (next_data_line(state, unit, line, lines_read)) {
        std::string text = common::lower_copy(fixed_text(line, 600));
        int found = W;
        LESZEILE600(found, text, words);
        int k = 0, i = 0, j = 0, nvals = 0;
        bool cell_read = false, complete = false, probe = false;
        if (found >= V) {
            cell_read = read_int(words[0], k) && read_int(words[1], i) && read_int(words[2], j);
            // The text was put in lower case before, so the probe mark is found in any spelling of
            // case. It is looked for before the values, because a probe line need not hold numbers
            // there.
            if (cell_read && text.find("ews.") != std::string::npos) {
                probe = true;
            } else if (cell_read) {
                while (nvals < V && read_real(words[std::size_t(3 + nvals)],
                                              work[std::size_t(nvals)]))
                    ++nvals;
                complete = nvals == V && !(well && found < W);
            }
        }
        // A line is counted again only if it is a probe line or gave all its V values;
        // check_line_values is told which case holds, to name the right row.
        if (probe || nvals == V) ++state.STEUERCOM.LROW;
        if (!probe && !complete) {
            // nvals below N - 1 means that a concentration or the temperature is missing. For
            // lines other than well lines V equals N - 1, so an incomplete one always ends here.
            if (!cell_read || nvals < N - 1) {
                to_listing_then_console(state, FMT_RECORD_ERROR, {t20, sc.LROW});
                continue;  // nothing of the line is stored
            }
            to_listing_then_console(state, FMT_WELL_SHORT, {k, std::abs(i), j});
            // Marking the bottom-hole value as missing turns off the radius check and the skin
            // test below. With N = 4, a line that ends after p has nvals = 4, keeps c2 to c4 and
            // loses p.
            work[std::size_t(N - 1)] = MISSING;
        }
        if (!probe) check_line_values(state, unit, well, work, nvals, nvals == V);
        // The first unmarked record of the cell takes the line.
        int r = 0;
        for (int q = 1; q <= count && r == 0; ++q) {
            const double* rec = &list[std::size_t(q - 1) * std::size_t(reclen)];
            // Signs in the list are ignored because they carry the kind of a record. With two
            // wells in one cell, the first line goes to the first record and the second line to
            // the next one, so the order of lines matters.
            if (marker[std::size_t(q - 1)] == 0 && std::abs(int(rec[0])) == std::abs(k) &&
                std::abs(int(rec[1])) == std::abs(i) && std::abs(int(rec[2])) == j)
                r = q;
        }
        // No free record in this cell: the line is dropped without a message and is not counted in
        // given.
        if (r == 0) continue;
        marker[std::size_t(r - 1)] = r;
        ++given;
        if (probe) continue;  // a probe well keeps its fields
        double* rec = &list[std::size_t(r - 1) * std::size_t(reclen)];
        auto field = [&](int f) -> double& { return rec[f - 1]; };
        const std::size_t cell = cell_index(sc, std::abs(k), std::abs(i), j);
        if (ncomp >= 2 && N >= 2)
            for (int m = 2; m <= N; ++m) {
                double v = 0.0;
                if (carried(state, m)) {
                    v = work[std::size_t(m - 2)];
                    if (m <= sc.N_ncomp) {
                        v *= factor;
                    } else {
                        // By the code TBOUNDHI keeps the lowest and TBOUNDLO the highest
                        // temperature read: after 10 and 80, TBOUNDHI is at most 10 and TBOUNDLO
                        // at least 80.
                        state.NAMENCOM.TBOUNDHI = std::min(state.NAMENCOM.TBOUNDHI, v);
                        state.NAMENCOM.TBOUNDLO = std::max(state.NAMENCOM.TBOUNDLO, v);
                    }
                }
                field(first + m - 2) = v;
                if (!well) continue;
                // The copy must be taken before the next statement, which can replace field 5 + m
                // by the concentration of the cell when field 4 is negative.
                if (field(2) > 0) field(m + 22) = field(5 + m);
                if (field(2) > 0 && m <= sc.N_ncomp && field(4) < 0)
                    field(5 + m) = conc[std::size_t(m - 1) * std::size_t(sc.NCELL) + cell];
            }
        if (!well) continue;
        field(N + 10) = MISSING;
        field(N + 12) = MISSING;
        double P = work[std::size_t(N - 1)];
        // The test leaves the missing mark exactly at MISSING instead of scaling it like a
        // pressure.
        if (field(1) < 0 && P > -1.0E20) P *= common::PA_PER_BAR;
        field(N + 7) = P;
        field(N + 8) = work[std::size_t(N)];
        field(N + 9) = work[std::size_t(N + 1)];
        // The skin test needs a bottom-hole value, and the radius is known to be positive only
        // then, so the logarithm below is defined.
        if (field(N + 7) > -1.0E20 && field(N + 19) <= 0) {
            const double re = std::sqrt(widths.dx(cell) * widths.dy(cell) / PI_SINGLE);
            const double x = std::log(re / field(N + 9));
            // The sum ln(re/rw) + skin - 0.5 must stay above 0. For a 100 m by 100 m cell and rw =
            // 0.1 m, re is 56.4 m and x is 6.335; a skin of -6 gives -0.165 and is replaced by 1.5
            // - 6.335 = -4.835, which brings the sum to exactly 1.
            if (field(N + 8) - 0.5 + x <= 0) {
                const double proposed = 1.5 - x;
                to_console_then_listing(state, FMT_SKIN,
                                        {r, std::abs(k), std::abs(i), j, proposed});
                field(N + 8) = proposed;
                ++skin_warnings;
            }
        }
    }
    if (skin_warnings > 0) {
        console::write_line(common::list_directed_line({" Go on with RETURN !"}));
        wait_for_line();
    }
}

}  // namespace

// Lines are applied in file order, so a later block overwrites an earlier one where they overlap,
// and cells outside the blocks keep what slice held. The layer bounds k1 and k2 must be present in
// the line but are not used.
void FELDIN8S(State& state, std::span<double> slice, double /*unused*/, std::string_view title,
              int unit, int component, double factor) {
    const STEUERCOM& sc = state.STEUERCOM;
    const std::string t20 = fixed_text(title, TITLE_LENGTH);
    std::string line;
    int lines_read = 0;
    while (next_data_line(state, unit, line, lines_read)) {
        int k1 = 0, k2 = 0, i1 = 0, i2 = 0, j1 = 0, j2 = 0;
        double value = 0.0;
        if (common::read_list(line, {k1, k2, i1, i2, j1, j2, value}) != common::IO_OK) {
            const int row = sc.LROW;
            if (component >= 1) {
                write_listing(state, sc.LSTUNIT,
                              common::list_directed_line({"Error during READ in IPINS4 real*8 field ",
                                                          t20, " Component=", component,
                                                          ", row l=", row}));
                console::write_line(common::list_directed_line(
                    {"Error during READ in IPINS4, real*8 field ", t20, " Component=", component,
                     ", row l=", row}));
            } else {
                write_listing(state, sc.LSTUNIT,
                              common::list_directed_line({"Error during READ in IPINS4,  real*8 field ",
                                                          t20, ", row l=", row}));
                console::write_line(common::list_directed_line(
                    {"Error during READ in IPINS4, real*8 field ", t20, ", row l=", row}));
            }
            continue;
        }
        // The checks see the value as written in the file, before factor is applied, so the bounds
        // hold in the units of the input.
        check_input_value(state, sc.LSTUNIT, {"FELDIN8S", unit, sc.LROW},
                          std::string(common::trim(title)), value);
        check_input_value(state, sc.LSTUNIT, {"FELDIN8S", unit, sc.LROW},
                          std::string(common::trim(title)), value,
                          component > sc.N_ncomp ? TEMPERATURE_BOUND : CONCENTRATION_BOUND);
        ++state.STEUERCOM.LROW;
        // Each upper bound is raised to its lower bound, so a block covers at least one cell. With
        // 50 rows, i1 = 40 and i2 = 99 give rows 40 to 50, and 0 0 gives row 1.
        i1 = std::clamp(i1, 1, sc.NROW);
        i2 = std::min(std::max(i2, i1), sc.NROW);
        j1 = std::clamp(j1, 1, sc.NCOL);
        j2 = std::min(std::max(j2, j1), sc.NCOL);
        for (int i = i1; i <= i2; ++i)
            for (int j = j1; j <= j2; ++j)
                slice[std::size_t(j - 1) + std::size_t(i - 1) * std::size_t(sc.NCOL)] =
                    value * factor;
    }
}

// The test on "Well" is case-sensitive and is the sole switch between the two line forms;
// elsewhere the title only serves the messages.
void SSMSTRESS(State& state, std::span<double> list, int reclen, int count,
               std::string_view title, int unit, std::span<double> work, int first,
               double factor, int& given, int ncomp, int KPER, const CellWidths& widths,
               std::span<const double> conc,
               std::span<int> marker) {
    record_reader(state, title.starts_with("Well"), list, reclen, count, title, unit, work,
                  first, factor, given, ncomp, KPER, widths, conc, marker);
}

// Adds no step of its own, so with a title that lacks the leading "Well" the pressure, skin and
// radius would stay unread.
void SSMSTRESSWEL(State& state, std::span<double> list, int reclen, int count,
                  std::string_view title, int unit, std::span<double> work, int first,
                  double factor, int& given, int ncomp, int KPER, const CellWidths& widths,
                  std::span<const double> conc,
                  std::span<int> marker) {
    // The title selects the well behaviour, as in SSMSTRESS.
    SSMSTRESS(state, list, reclen, count, title, unit, work, first, factor, given, ncomp, KPER,
              widths, conc, marker);
}

// Only the first letter of a line selects its group, and lines with another letter are passed
// over. Unlike the other readers it counts a line at once, before looking at its words.
void PTFREAD(State& state, std::string_view title, int unit, int& /*row*/, int /*IOUT*/) {
    auto& P = state.STEUERZUS.PTFVALUE;
    std::string line;
    int lines_read = 0;
    while (next_data_line(state, unit, line, lines_read)) {
        ++state.STEUERCOM.LROW;
        const std::string text = common::lower_copy(fixed_text(line, RHO_LINE));
        ZeileWords words;
        ZEILE(text, words, 10);
        // w counts the words from 1. A missing word and one that cannot be read both give the
        // default, without a message.
        auto value = [&](int w, double dflt) {
            double v = dflt;
            const std::string word = trimmed(words[std::size_t(w - 1)]);
            if (word.empty() || !read_real(word, v)) v = dflt;
            return v;
        };
        switch (words[0][0]) {
            case 'k':
            case 'n':
                P[10] = value(2, 1.0);
                P[11] = value(3, 1.0);
                break;
            case 'p':
                // Words 2 to 7 go to P[0] to P[5]; the seventh value goes to P[12], because P[6]
                // to P[11] belong to the t and k lines.
                for (int w = 2; w <= 7; ++w) P[std::size_t(w - 2)] = value(w, 0.0);
                P[12] = value(8, 0.0);
                break;
            case 't':
                // For "t 10 20 30 40" P[6] becomes 10 and P[9] becomes 40.
                for (int w = 2; w <= 5; ++w) P[std::size_t(w + 4)] = value(w, 0.0);
                break;
            default:
                break;
        }
    }
    (void)title;
}

}  // namespace brisol
