// LESSTFR, LESTAB8R, LESTAB3R and INTPOLR. The tables are checked against
// the 200 values of the liquid property array and against each other before
// they are stored, so that a damaged Calvex.stf stops the run with the
// record named instead of writing beyond the array.
#include "calvex/ringpipe/ring_pipe_properties.h"

#include <algorithm>
#include <vector>

#include "calvex/jobinput/dialog_console.h"
#include "calvex/jobinput/job_error_file.h"
#include "calvex/jobinput/property_data_file.h"
#include "calvex/jobinput/value_check.h"
#include "common/console.h"
#include "common/constants.h"
#include "common/list_input.h"
#include "common/one_based.h"
#include "common/paths.h"
#include "common/stop.h"

namespace calvex::ringpipe {
using common::at;
using common::KELVIN_OFFSET_SINGLE;

namespace console = common::console;

namespace {

constexpr std::string_view kDataFile = "Calvex.stf";
constexpr const char* kReadErrorFormat =
    "(1X,'Lesefehler in LESSTFR: Datei ',A,', Zeile ',I8,': ',A)";
constexpr const char* kTableTooLarge = "Tabellen grösser als 200 Werte";
constexpr const char* kFewColumns = "weniger als 5 Spalten oder keine Zeilen";
constexpr const char* kWaterDiffers = "Wassertabelle passt nicht zur Ethanol/Glykol-Tabelle";
constexpr const char* kSecondEta = "zweite Ethanol/Glykol-Tabelle";
constexpr const char* kUnreadable = "Wert nicht lesbar";
constexpr const char* kBeyondData = "Tabelle reicht über das Ende der Daten";
constexpr const char* kNoLiquidTable =
    "keine Ethanol/Glykol-Tabelle #eta (die Stoffwerte des Wassers)";
constexpr const char* kMaterialWarning =
    "(1X,'WARNUNG: Materialnummer ',I6,' (erlaubt 1...10) in ',A,', Zeile ',I8,"
    "' wird übergangen !')";
constexpr std::string_view kRowError = "Error during READ in REAL*8 field ";
constexpr std::string_view kIntpolError = "ERROR in INTPOL, p1>p2 oder T1>T2 !";
constexpr int kMaterialLines = 100;
constexpr int kLiquidColumns = 5;
// The single-precision 0.001 widened to double, which differs from the double 0.001 from about the
// eighth significant digit on. Writing 0.001 here would shift the converted viscosities slightly.
constexpr double kViscosityFactor = double(0.001f);

// Does not return, and the callers rely on that: the code after a check uses the sizes and values
// without testing them again.
[[noreturn]] void refuse(std::string_view reason, int line) {
    console::write_formatted(kReadErrorFormat, {kDataFile, line, reason});
    wait_for_enter();
    common::stop_run(common::EXIT_ERROR);
}

// Reads `count` free-format reals from one record into the values at
// `first`, `first + stride`, ...; values read before a failure stay.
bool read_row(std::string_view record, std::span<double> table, std::size_t first,
              std::size_t stride, int count) {
    // The targets refer to the table cells themselves, one stride apart, so a record fills a row
    // of a column-major table without an intermediate copy.
    std::vector<common::ReadTarget> targets;
    targets.reserve(static_cast<std::size_t>(count));
    for (int c = 0; c < count; ++c) targets.emplace_back(table[first + stride * at(c + 1)]);
    // Any status other than IO_ERROR passes here, while the size, date and material records insist
    // on IO_OK.
    return common::read_list(record, targets) != common::IO_ERROR;
}

// Liquid tables: temperature, then density, specific heat, conductivity and
// viscosity, which must be positive.
Range liquid_column(int c) {
    return c >= 2 && c <= kLiquidColumns ? Range::positive : Range::finite;
}

void check_liquid_value(double value, int c, int line) {
    if (!in_range(value, liquid_column(c)))
        refuse(out_of_range("Spalte " + std::to_string(c), value, liquid_column(c)), line);
}

// Accepts the key wholly in lower or wholly in upper case; a mixed form such as Eta matches
// neither. The conversion below holds for the letters a to z, so `lower` must contain nothing
// else.
bool is_keyword(std::string_view key, std::string_view lower) {
    std::string upper(lower);
    for (char& c : upper) c = static_cast<char>(c - 'a' + 'A');
    return key == lower || key == upper;
}

// State carried from one keyword to the next. next_free is the 1-based position in STOFFR after
// the stored mixture table, and eta_start = 0 means that no mixture has been read, so the mixture
// table must precede the water table in the data.
struct Walk {
    State& state;
    std::span<const std::string> lines;
    int count;
    std::span<double> STOFFR;
    int next_free = 1;
    int eta_start = 0;
    int eta_rows = 0, eta_columns = 0;

    const std::string& record(int L) const { return lines[at(L)]; }

    // Rows and columns of a table (record L + 1) and the check that its rows
    // lie within the data.
    void table_size(int L, int& rows, int& columns) {
        if (common::read_list(record(L + 1), {rows, columns}) != common::IO_OK)
            refuse(kUnreadable, L + 1);
        if (columns < kLiquidColumns || rows < 1) refuse(kFewColumns, L + 1);
        // The rows follow the size record: with the keyword in record 10 and 5 rows they occupy
        // records 12 to 16, so count must be at least 16.
        if (L + 1 + rows > count) refuse(kBeyondData, L + 1);
    }

    void date(int L) {
        const auto& expected = state.stoffdir.IDATUM;
        int day = 0, month = 0, year = 0;
        if (common::read_list(record(L + 1), {day, month, year}) != common::IO_OK)
            refuse(kUnreadable, L + 1);
        // A differing date is reported and waits for the user, then the walk goes on; an
        // unreadable date record stops the run.
        if (day != expected[0] || month != expected[1] || year != expected[2]) {
            console::write_line();
            console::write_line(std::string(" ERROR: falsche thermodynamische Daten in \"") +
                                std::string(kDataFile) + "\" !");
            console::write_line();
            wait_for_enter();
        }
    }

    void eta(int L) {
        if (eta_start != 0) refuse(kSecondEta, L);
        int rows = 0, columns = 0;
        table_size(L, rows, columns);
        // Checked before anything is stored. In an array of 200 values, 40 rows of 5 columns just
        // fit, but a water table of the same size needs room behind them, which limits both to 20
        // rows of 5 columns.
        if (next_free - 1 + rows * columns > static_cast<int>(STOFFR.size()))
            refuse(kTableTooLarge, L + 1);
        state.stoffdir.NZEILFL = rows;
        state.stoffdir.NSPALTFL = columns;
        int line = L + 2;
        LESTAB8R(STOFFR.subspan(at(next_free)), "Ethanol", line, rows, columns, lines);
        // LESTAB8R reports a row that does not read and carries on, so the stored values are
        // checked once more here, cell by cell, with the record they came from.
        for (int i = 1; i <= rows; ++i)
            for (int c = 1; c <= columns; ++c)
                check_liquid_value(
                    STOFFR[at(next_free) + at(i) + at(c) * static_cast<std::size_t>(rows)], c,
                    L + 1 + i);
        eta_start = next_free;
        eta_rows = rows;
        eta_columns = columns;
        next_free += rows * columns;
    }

    void water(int L) {
        int rows = 0, columns = 0;
        table_size(L, rows, columns);
        // The mixing below pairs the cells of both tables by position, which needs the same number
        // of rows and columns.
        if (eta_start == 0 || rows != eta_rows || columns != eta_columns)
            refuse(kWaterDiffers, L + 1);
        const int n = rows * columns;
        const auto cell = [rows](int i, int c) {
            return at(i) + at(c) * static_cast<std::size_t>(rows);
        };
        if (next_free - 1 + n > static_cast<int>(STOFFR.size())) refuse(kTableTooLarge, L + 1);
        state.stoffdir.NZEILFL = rows;
        state.stoffdir.NSPALTFL = columns;
        double& share = state.stoffdir.PGLYKOL;
        // PGLYKOL must arrive in percent and is written back as a fraction: 30 becomes 0.3, and
        // 120 is held at 1. Running this on an already converted share would divide it by 100
        // again.
        share = std::clamp(share / 100.0, 0.0, 1.0);
        const double F = share;
        std::span<double> mix = STOFFR.subspan(at(eta_start), static_cast<std::size_t>(n));
        // The pure-water values are working data behind the mixture table; next_free does not move
        // past them, and the result ends up in the mixture's place.
        std::span<double> pure = STOFFR.subspan(at(next_free), static_cast<std::size_t>(n));
        for (int i = 1; i <= rows; ++i) {
            std::string text = common::fixed_length(record(L + 1 + i), PROPERTY_RECORD_LENGTH);
            LineWords words;
            LESZEILE250(text, words);
            for (int c = 1; c <= columns; ++c) {
                double value = 0.0;
                // Unlike a row read through LESTAB8R, a word that is not a number stops the run at
                // once, so no partly read water row reaches the mixing.
                if (!common::parse_fortran_real(common::trim(words[at(c)]), value))
                    refuse(kUnreadable, L + 1 + i);
                check_liquid_value(value, c, L + 1 + i);
                pure[cell(i, c)] = value;
            }
        }
        // Both tables are brought to J/(kg K) and Pa s before they are combined, so the mixed
        // table needs no further conversion.
        for (int i = 1; i <= rows; ++i) {
            mix[cell(i, 3)] *= 1000.0;
            pure[cell(i, 3)] *= 1000.0;
            mix[cell(i, 5)] *= kViscosityFactor;
            pure[cell(i, 5)] *= kViscosityFactor;
        }
        // Linear by share: with F = 0.3, densities of 1050 and 1000 give 0.3 * 1050 + 0.7 * 1000 =
        // 1015. The temperature column is mixed as well and keeps its values where both tables
        // list the same temperatures.
        for (std::size_t k = 0; k < mix.size(); ++k) mix[k] = F * mix[k] + (1.0 - F) * pure[k];
    }

    // Returns the record at which step 1 goes on.
    int materials(int L, MaterialData& data, MaterialNames& names, const std::array<int, 3>& kept) {
        const int last = std::min(count, L + kMaterialLines);
        for (int j = L + 1; j <= last; ++j) {
            const std::string& text = record(j);
            const char first = text.empty() ? ' ' : text[0];
            if (first == 'c' || first == 'C') continue;
            // The caller's loop adds one to the returned record, so j - 1 makes it land on record
            // j and read the keyword there.
            if (first == '#' || text.find("eof") != std::string::npos) return j - 1;
            int number = 0;
            std::array<double, 4> values{};
            std::string name;
            if (common::read_list(text, {number, values[0], values[1], values[2], values[3],
                                         common::ReadTarget(name, MATERIAL_NAME_LENGTH)}) !=
                common::IO_OK)
                refuse(kUnreadable, j);
            // Tested before the number serves as an index. Such a record costs a warning and is
            // skipped, but the run goes on.
            if (number > RING_MATERIALS) {
                write_console_and_error_file(
                    state.units, common::format_line(kMaterialWarning, {number, kDataFile, j}));
                ++state.ewscomr.NWARNR;
                continue;
            }
            // Numbers below 1 and the three selected materials are passed over without a message,
            // so the slots of the selected ones keep what they already hold.
            if (number < 1 || std::find(kept.begin(), kept.end(), number) != kept.end()) continue;
            const struct {
                const char* what;
                Range range;
            } columns[] = {{"Dichte", Range::positive},
                           {"spez.Wärme", Range::positive},
                           {"Wärmeleitfähigkeit", Range::positive},
                           {"Rauhigkeit", Range::not_negative}};
            // All four values are checked before the slot is written, so a slot never receives
            // part of a faulty record. If a number occurs twice, the later record replaces the
            // earlier one.
            for (std::size_t v = 0; v < values.size(); ++v)
                if (!in_range(values[v], columns[v].range))
                    refuse(out_of_range(columns[v].what, values[v], columns[v].range), j);
            data[at(number)] = values;
            names[at(number)] = common::fixed_length(name, MATERIAL_NAME_LENGTH);
        }
        return last;
    }
};

// The bracket of x in v (0-based): at or beyond the ends of an ascending
// list both fall on the end; otherwise the first pair whose upper value is
// not below x (a list that does not ascend gives a descending pair).
void bracket(const std::vector<double>& v, double x, int& lo, int& hi) {
    const int n = static_cast<int>(v.size());
    const bool ascending = v.front() <= v.back();
    if (n == 1 || (ascending && x <= v.front())) {
        lo = hi = 0;
    } else if (ascending && x >= v.back()) {
        lo = hi = n - 1;
    } else {
        // The search ends at n - 2, so hi stays inside the list. For {0, 20, 40}, x = 30 gives the
        // pair 1 and 2; x = 20 gives 0 and 1, where the interpolation lands exactly on the upper
        // value.
        lo = 0;
        while (lo < n - 2 && x > v[static_cast<std::size_t>(lo + 1)]) ++lo;
        hi = lo + 1;
    }
}

// Linear between two points and constant beyond them: x1 = 20, x2 = 40, v1 = 1, v2 = 3 and x = 30
// give 1 + 2 / 20 * 10 = 2. A pair of no width, as bracket returns at the ends of a list, or a
// descending one yields v1 without a division.
double along(double x1, double x2, double v1, double v2, double x) {
    const double width = x2 - x1;
    if (width <= 0.0) return v1;
    return v1 + (v2 - v1) / width * std::clamp(x - x1, 0.0, width);
}

}  // namespace

// `line` moves on for a failed row too, so the following rows keep their place and the caller
// finds it just after the last row.
void LESTAB8R(std::span<double> table, std::string_view label, int& line, int rows, int columns,
              std::span<const std::string> lines) {
    for (int i = 1; i <= rows; ++i, ++line) {
        VERIFY(line >= 1 && at(line) < lines.size(), "LESTAB8R: row beyond the property lines");
        if (!read_row(lines[at(line)], table, at(i), static_cast<std::size_t>(rows), columns)) {
            console::write_line(std::string(kRowError) + std::string(label));
            wait_for_enter();
        }
    }
}

void LESTAB3R(std::span<double> table, std::string_view label, int& line, int rows, int values,
              int blocks, std::span<const std::string> lines) {
    const std::size_t R = static_cast<std::size_t>(rows);
    for (int b = 1; b <= blocks; ++b) {
        for (int j = 1; j <= rows; ++j, ++line) {
            VERIFY(line >= 1 && at(line) < lines.size(), "LESTAB3R: row beyond the property lines");
            // Start of row j in block b. With 4 rows and 3 values a block takes 12 cells, so row 1
            // of block 2 starts at offset 12 and its second value lies at 16. The blocks follow
            // one another in the records without a line between them.
            const std::size_t first = at(j) + at(b) * R * static_cast<std::size_t>(values);
            if (!read_row(lines[at(line)], table, first, R, values)) {
                console::write_line(std::string(kRowError) + std::string(label));
                wait_for_enter();
            }
        }
    }
}

// `kind` does not choose the table, which the caller hands over; it decides how the looked-up
// value is scaled afterwards. The lookup interpolates along the temperature at two pressures, then
// between these two results along the pressure.
void INTPOLR(int kind, double& result, double T, double p, std::span<const double> table, int rows,
             int columns) {
    VERIFY(rows >= 2 && columns >= 2 &&
               table.size() >= static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns),
           "INTPOLR: table smaller than its rows and columns");
    const auto value = [&](int i, int c) { return table[at(i) + at(c) * static_cast<std::size_t>(rows)]; };
    // The axes are taken out of the table's first row and first column, so index 0 here stands for
    // row or column 2; the corner cell belongs to neither axis.
    std::vector<double> temperatures, pressures;
    for (int c = 2; c <= columns; ++c) temperatures.push_back(value(1, c));
    for (int i = 2; i <= rows; ++i) pressures.push_back(value(i, 1));
    const double bar = p / common::PA_PER_BAR;
    int t1 = 0, t2 = 0, p1 = 0, p2 = 0;
    bracket(temperatures, T, t1, t2);
    bracket(pressures, bar, p1, p2);
    const double T1 = temperatures[static_cast<std::size_t>(t1)];
    const double T2 = temperatures[static_cast<std::size_t>(t2)];
    const double P1 = pressures[static_cast<std::size_t>(p1)];
    const double P2 = pressures[static_cast<std::size_t>(p2)];
    // Happens when an axis does not ascend. After the message the lookup still returns a value,
    // because a descending pair makes `along` take its first point.
    if (T1 > T2 || P1 > P2) {
        console::write_list({kIntpolError, T2, P2});
        wait_for_enter();
    }
    // Table positions: temperature bracket k -> column k + 2, pressure -> row k + 2.
    const double lower = along(T1, T2, value(p1 + 2, t1 + 2), value(p1 + 2, t2 + 2), T);
    const double upper = along(T1, T2, value(p2 + 2, t1 + 2), value(p2 + 2, t2 + 2), T);
    result = along(P1, P2, lower, upper, bar);
    // Outside the table the lookup has returned the edge value, which is carried on in proportion
    // to p / T. Half the lowest pressure halves the density; a table ending at 100 °C asked for
    // 200 °C gives the factor 373.15 / 473.15, about 0.79. Pressure and temperature factors
    // combine.
    if (kind == 2) {
        if (bar < pressures.front()) result *= bar / pressures.front();
        if (bar > pressures.back()) result *= bar / pressures.back();
        if (T < temperatures.front())
            result *= (temperatures.front() + KELVIN_OFFSET_SINGLE) / (T + KELVIN_OFFSET_SINGLE);
        if (T > temperatures.back())
            result *= (temperatures.back() + KELVIN_OFFSET_SINGLE) / (T + KELVIN_OFFSET_SINGLE);
    } else if (kind >= 3 && kind <= 5) {
        result *= 1000.0;
    }
}

namespace {

void walk_property_lines(State& state, std::span<const std::string> lines, int count,
                         std::span<double> STOFFR, MaterialData& MATDATR, MaterialNames& MATNAMR,
                         int MATNRR1, int MATNRR2, int MATNRR3) {
    Walk walk{state, lines, count, STOFFR};
    const std::array<int, 3> kept = {MATNRR1, MATNRR2, MATNRR3};
    std::string keyword;
    // A keyword stays in force until the next record starting with #, so a plain record met by
    // this loop is handled under the last keyword. Records of a table have to be jumped over for
    // that reason.
    for (int L = 1; L <= count; ++L) {
        const std::string& text = lines[at(L)];
        const char first = text.empty() ? ' ' : text[0];
        if (first == '#') {
            keyword = text.substr(1, 3);
        } else if (first == 'c' || first == 'C' || first == '*') {
            continue;
        }
        if (is_keyword(keyword, "eof")) return;
        if (is_keyword(keyword, "dat")) {
            if (L == count) return;
            walk.date(L);
            L += 2;
        } else if (is_keyword(keyword, "eta")) {
            if (L == count) return;
            walk.eta(L);
            // Together with the loop's own step this resumes at L + 3 + rows. With the keyword in
            // record 10 and 5 rows the table ends at 16 and the walk goes on at 18, so a keyword
            // must not stand directly after the last row.
            L += 2 + state.stoffdir.NZEILFL;
        } else if (is_keyword(keyword, "was")) {
            if (L == count) return;
            walk.water(L);
            L += 2 + state.stoffdir.NZEILFL;
        } else if (is_keyword(keyword, "mat")) {
            L = walk.materials(L, MATDATR, MATNAMR, kept);
        }
    }
}

}  // namespace

// Every ring-pipe job circulates water: without the liquid table the run
// would have no water properties, so its absence stops the run here.
void LESSTFR(State& state, std::span<const std::string> lines, int count, std::span<double> STOFFR,
             MaterialData& MATDATR, MaterialNames& MATNAMR, int MATNRR1, int MATNRR2, int MATNRR3) {
    VERIFY(count >= 0 && static_cast<std::size_t>(count) <= lines.size(),
           "LESSTFR: more lines than handed over");
    // Cleared first, so that the check after the walk sees sizes set by this walk and not ones
    // left from an earlier call.
    state.stoffdir.NZEILFL = 0;
    state.stoffdir.NSPALTFL = 0;
    walk_property_lines(state, lines, count, STOFFR, MATDATR, MATNAMR, MATNRR1, MATNRR2, MATNRR3);
    if (state.stoffdir.NZEILFL < 1 || state.stoffdir.NSPALTFL < kLiquidColumns)
        refuse(kNoLiquidTable, count);
}

}  // namespace calvex::ringpipe
