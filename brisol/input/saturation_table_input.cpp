// The relative-permeability file reader FELDTAB: datasets given as tables or
// as Brooks-Corey or van Genuchten-Mualem parameters become rows of SATTAB,
// each dataset sorted by saturation between an added lower and upper row,
// with its characteristic saturations. Bad datasets (numbers out of 1..100,
// rows beyond the 1000th, unreadable or out-of-range values: saturations
// above 1 or not numbers, relative permeabilities outside 0..1, correlation
// parameters that give no usable curve) stop the run after their message.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include "brisol/input/field_readers.h"
#include "brisol/input/job_file_syntax.h"
#include "brisol/input/word_splitters.h"
#include "brisol/model/listing.h"
#include "brisol/model/property_records.h"
#include "brisol/model/value_check.h"
#include "common/console.h"
#include "common/edit_format.h"
#include "common/list_input.h"
#include "common/lower_case.h"
#include "common/one_based.h"
#include "common/stop.h"

namespace brisol {
namespace console = common::console;
using common::at;

inline constexpr std::string_view FMT_FELDTAB_FILE =
    "(' ERROR in FELDTAB/file \"name.inp\": row=',I5,', last dataset=',I4,/,'       word=',A100,"
    "/,' Check RelPerm-datafile \"name.inp\" and STOP !')";
inline constexpr std::string_view FMT_DATASET_LOW =
    "(1X,'ERROR in',A20,', Dataset=',I3,' has a wrong number <= 0 !')";
inline constexpr std::string_view FMT_DATASET_HIGH =
    "(1X,'ERROR in',A20,', Dataset=',I3,' has a wrong number > 100 !')";
inline constexpr std::string_view FMT_DATASET_EMPTY =
    "(1X,'ERROR in',A20,', Dataset=',I3,' is empty or no max.row number !')";
inline constexpr std::string_view FMT_DATASET_ORDER =
    "(1X,'ERROR in',A20,', Dataset=',I3,' not equal order number=',I3,' !')";
inline constexpr std::string_view FMT_BROOKS_GENUCH =
    "(' ERROR in subroutine BROOKS-GENUCH, dataset = ',I2,', RelPerm data false !')";
inline constexpr std::string_view FMT_RELPERM_NO_ZERO =
    "(' *****  WARNING in RelPerm-tabs, dataset = ',I3,'!',/,' Relative WATER permeability "
    "with the LOWEST  water saturation must be 0.  and',/,' relative GAS   permeability with "
    "the HIGHEST water saturation must be 0. !')";
inline constexpr std::string_view FMT_RELPERM_MANY_ZERO =
    "(' *****  WARNING in RelPerm-tabs, dataset = ',I3,'!',/,' Relative WATER permeability = "
    "0. in more than one row,   or',/,' relative GAS   permeability = 0. in more than one row !')";
inline constexpr std::string_view FMT_TOTAL_ROWS =
    "(1X,'ERROR in',A20,', total row number =',I4,', only 1000 possible !')";
inline constexpr std::string_view FMT_KIND_TABLE =
    "(1X,'Dataset =',I3,', Relperm/Pcap after Tab - data input !')";
inline constexpr std::string_view FMT_KIND_BROOKS =
    "(1X,'Dataset =',I3,', Relperm/Pcap after Brooks/Corey - correlation !')";
inline constexpr std::string_view FMT_KIND_GENUCHTEN =
    "(1X,'Dataset =',I3,', Relperm/Pcap after vanGenuchten/Mualem - correlation !')";
inline constexpr std::string_view FMT_MIN_SATURATION =
    "(1X,'Dataset =',I3,', Minimum saturation = ',1P,E10.3,' is lower than 1.d-5 !')";
inline constexpr std::string_view FMT_MAX_SATURATION =
    "(1X,'Dataset =',I3,', Maximum saturation = ',1P,E10.3,' is higher than 0.99999 !')";
/// A generated row: saturation, gas and liquid relative permeability, capillary pressure.
inline constexpr std::string_view FMT_GENERATED_ROW =
    "(1P,E12.5,',',1P,E12.5,',',1P,E12.5,',',1P,E12.5)";

namespace {

// Bounds the lines read where a dataset header may stand. The rows inside a dataset are read by an
// inner loop and are limited by MAXSATROWS instead.
constexpr int MAX_LINES = 500000;
// The single-precision 1.1 widened to double is about 1.1000000238, not 1.1. Writing 1.1 would
// change the added rows' pressures from the eighth digit on.
constexpr double PC_FACTOR = double(1.1f);  // the added rows' capillary-pressure step

// These numbers are stored in TABTYPE and are read back at the end of FELDTAB to choose the
// message for each dataset.
enum Kind : int { TABLE = 0, BROOKS_COREY = 1, VAN_GENUCHTEN = 2 };

// Carries what the helpers share during one FELDTAB call: the state, the tables being filled, the
// file position and the title for messages. It holds references, so it must not outlive that call.
struct Reader {
    State& state;
    SATTAB& t;
    std::string title;  // fieldname as A20
    int unit;
    int& linecount;
    int fileline = 0;  // number of the last line read from the file

    // Reads the next line of the file (240 characters); false at its end.
    bool next(std::string& line) {
        // Any status other than success ends the file here, and fileline stays at the last line
        // that was read. A caller reporting a missing row therefore names fileline + 1.
        if (state.units.read_record(unit, line) != common::IO_OK) return false;
        ++fileline;
        line = fixed_text(line, ZEILE_LINE);
        return true;
    }

    // The row is the line number in the file, not the position in the table, so the message still
    // points to the right place after a table has been sorted.
    [[noreturn]] void read_error(int row) {
        to_listing_then_console(state, common::list_directed_line(
                                           {"Error during READ in FELDTAB ", title, ", tab-row=", row}));
        wait_for_line();
        common::stop_run(common::EXIT_ERROR);
    }
    [[noreturn]] void stop_after(std::string_view format, std::initializer_list<common::FVal> v) {
        to_console_then_listing(state, common::format_records(format, v));
        wait_for_line();
        common::stop_run(common::EXIT_ERROR);
    }
};

// Word `n` (from 1) of a line as ZEILE11 splits it, read list-directed.
template <class T>
bool read_word(const Zeile11Words& words, int n, T& value) {
    // Reads into a local first, so a failed read leaves the caller's value untouched. FELDTAB
    // relies on this for its defaults.
    T v{};
    if (common::read_list(words[static_cast<std::size_t>(n - 1)], {common::ReadTarget(v)}) !=
        common::IO_OK)
        return false;
    value = v;
    return true;
}

Zeile11Words split(std::string_view line) {
    Zeile11Words words;
    ZEILE11(line, words);
    return words;
}

// The lower bound of -1E300 stands for "no lower limit". generate_rows has already refused
// exponents that are too small for the chosen correlation, so just the upper limit works here.
constexpr ValueRange EXPONENT_RANGE{-1.0e300, 100.0, true, true, "finite", "at most 100"};
constexpr ValueRange ENTRY_PRESSURE_RANGE{0.0, 1.0e3, true, true, ">= 0", "at most 1E3 (bar)"};
constexpr ValueRange ALPHA_RANGE{-1.0e300, 1.0e6, true, true, "finite", "at most 1E6"};
constexpr ValueRange CONNECTIVITY_RANGE{-100.0, 100.0, true, true, "within -100..100", {},
                                        "finite"};
/// Capillary pressures of a table (bar).
constexpr ValueRange CAPILLARY_PRESSURE_RANGE{-1.0e3, 1.0e3, true, true,
                                              "within -1E3..1E3 (bar)"};

// The 21 rows of a correlation, as the texts that the storing step reads.
std::vector<std::string> generate_rows(Reader& r, int kind, int k, const std::string& line,
                                       int row) {
    // The parameter line holds Swr, Sgr, the exponent (lambda or n), pd or alpha, the connectivity
    // exponent and, optionally, one for the gas. The curve is sampled at equal saturation steps
    // and written as text, so store_dataset treats it like a table.
    const Zeile11Words w = split(line);
    double p[5] = {};
    for (int n = 1; n <= 5; ++n)
        if (!read_word(w, n, p[n - 1])) r.read_error(row);
    double lg = 0.0;
    // A sixth word that is missing, unreadable or 0 makes the gas use the fifth word's exponent.
    if (!read_word(w, 6, lg) || lg == 0.0) lg = p[4];
    const double swr = p[0], sgr = p[1];
    const double c = 1.0 - sgr - swr;
    // The range c between the residual saturations is a divisor and has to lie above 0 and at most
    // at 1. Van Genuchten needs n > 1, because m = 1 - 1/n would otherwise not be positive, and
    // alpha > 0, because the pressure is divided by it. NaN passes plain comparisons, hence the
    // separate finite tests.
    const bool unusable =
        !std::all_of(std::begin(p), std::end(p), [](double x) { return std::isfinite(x); }) ||
        !std::isfinite(lg) || c <= 0.0 || c > 1.0 ||
        (kind == BROOKS_COREY ? p[2] <= 0.0 : (p[2] <= 1.0 || p[3] <= 0.0));
    if (unusable) {
        console::write_formatted(FMT_BROOKS_GENUCH, {k});
        wait_for_line();
        common::stop_run(common::EXIT_ERROR);
    }
    // The parameters a real soil or rock has: the exponent (lambda, or n) at
    // most 100, the entry pressure (pd, bar) in 0..1E3 or alpha (1/bar) at
    // most 1E6, the connectivity exponents within -100..100.
    const InputPlace place{"FELDTAB", r.unit, row};
    const int IOUT = r.state.STEUERCOM.LSTUNIT;
    check_input_value(r.state, IOUT, place, kind == BROOKS_COREY ? "lambda" : "n", p[2],
                      EXPONENT_RANGE);
    if (kind == BROOKS_COREY)
        check_input_value(r.state, IOUT, place, "entry pressure pd", p[3], ENTRY_PRESSURE_RANGE);
    else
        check_input_value(r.state, IOUT, place, "alpha", p[3], ALPHA_RANGE);
    check_input_value(r.state, IOUT, place, "connectivity exponent", p[4], CONNECTIVITY_RANGE);
    check_input_value(r.state, IOUT, place, "gas connectivity exponent", lg, CONNECTIVITY_RANGE);
    const double margin = r.t.SATMARGIN;
    std::vector<std::string> rows;
    // Each row's saturation from its number, the last one exactly 1 - Sgr
    // (Se = 1): summed steps would miss it by rounding and leave the gas a
    // tiny permeability at the highest saturation.
    for (int i = 1; i <= 21; ++i) {
        // With Swr = 0.2 and Sgr = 0.1, c is 0.7 and the step 0.035: row 1 lies at 0.2, row 2 at
        // 0.235 and row 21 at 0.9.
        const double s = i == 21 ? 1.0 - sgr : swr + c * double(i - 1) / 20.0;
        const double se = i == 21 ? 1.0 : std::min(1.0, (s - swr) / c);
        // Takes the place of the effective saturation in the pressure formulas when se is 0, where
        // they would divide by zero. In row 1, s equals Swr and c is at most 1, so it comes to
        // margin / c.
        const double floor_t = std::max(margin, (s - swr + margin) / c);
        double krl = 0.0, krg = 0.0, pc = 0.0;
        if (kind == BROOKS_COREY) {
            const double lambda = p[2], pd = p[3];
            // With lambda = 2 the exponent is 4. At se = 0.5 this gives krl = 0.0625 and pc = pd /
            // 0.5^0.5, about 1.41 pd.
            const double eps = (2.0 + 3.0 * lambda) / lambda;
            krl = std::pow(se, eps);
            krg = (1.0 - se) * (1.0 - se) * (1.0 - std::pow(se, eps));
            pc = se > 0.0 ? pd / std::pow(se, 1.0 / lambda) : pd / std::pow(floor_t, 1.0 / lambda);
        } else {
            const double n = p[2], alpha = p[3], l = p[4];
            const double m = 1.0 - 1.0 / n;
            if (se > 0.0) {
                // With n = 2, m is 0.5. At se = 0.5, sm is 0.25 and inner is 1 - 0.75^0.5, about
                // 0.134; with l = 0.5, krl is then about 0.0127 and pc = 3^0.5 / alpha, about 1.73
                // / alpha.
                const double sm = std::pow(se, 1.0 / m);
                const double inner = 1.0 - std::pow(1.0 - sm, m);
                krl = std::pow(se, l) * inner * inner;
                krg = std::pow(1.0 - se, lg) * std::pow(1.0 - sm, 2.0 * m);
                pc = std::pow(std::pow(se, -1.0 / m) - 1.0, 1.0 / n) / alpha;
            } else {
                krl = 0.0;
                krg = 1.0;
                pc = std::pow(std::pow(floor_t, -1.0 / m) - 1.0, 1.0 / n) / alpha;
            }
        }
        krl = std::clamp(krl, 0.0, 1.0);
        krg = std::clamp(krg, 0.0, 1.0);
        // The column order is the one store_dataset reads: saturation, gas, liquid, pressure. The
        // format keeps six significant digits, so the stored values are rounded to that.
        rows.push_back(common::format_line(FMT_GENERATED_ROW, {s, krg, krl, pc}));
        if (s >= 1.0) break;
    }
    return rows;
}

// The order of a table's rows by saturation (positions in the file order);
// equal saturations keep their file order.
std::vector<std::size_t> order_rows(Reader& r, const std::vector<std::string>& rows,
                                    const std::vector<int>& lines) {
    std::vector<double> w(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (!read_word(split(rows[i]), 1, w[i])) {
            to_listing_then_console(r.state, common::list_directed_line(
                                                 {"Error during READ in ORDER, RelPerm, tab-row=",
                                                  r.state.STEUERCOM.LROW}));
            wait_for_line();
            common::stop_run(common::EXIT_ERROR);
        }
        // A saturation above 1 or not a number cannot be placed.
        if (!(std::isfinite(w[i]) && w[i] <= 1.0)) r.read_error(lines[i]);
    }
    std::vector<std::size_t> ordered;
    // Repeated search for the smallest saturation left. The strict comparison keeps the first of
    // equal rows, and a picked row is set to 100, beyond the limit of 1, so it is not picked
    // again. Saturations 0.5, 0.2, 0.5 give the positions 1, 0, 2.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        std::size_t pick = rows.size();
        double least = 10.0;
        for (std::size_t q = 0; q < rows.size(); ++q)
            if (w[q] <= 1.0 && w[q] < least) {
                least = w[q];
                pick = q;
            }
        ordered.push_back(pick);
        w[pick] = 100.0;
    }
    return ordered;
}

// Stores the ordered or generated rows of dataset k from row r0 + 1 on and
// adds its lower and upper rows; returns the last row used.
int store_dataset(Reader& r, int k, int r0, const std::vector<std::string>& rows,
                  const std::vector<int>& lines, bool table) {
    SATTAB& t = r.t;
    const auto& sc = r.state.STEUERCOM;
    const std::size_t d = static_cast<std::size_t>(k - 1);
    const int n = static_cast<int>(rows.size());
    // Rows are numbered from 1, with j0 as the lower added row, the data in j0 + 1 to j0 + n and
    // the upper added row after them. For r0 = 0 and n = 3 the data fill rows 2 to 4, the added
    // rows are 1 and 5, and 5 is returned as the next r0.
    const int j0 = r0 + 1;
    double pmax = -1.0e300;
    int gas_zero = 0, liquid_zero = 0;
    for (int i = 1; i <= n; ++i) {
        const std::size_t j = at(j0 + i);
        const Zeile11Words w = split(rows[static_cast<std::size_t>(i - 1)]);
        if (!read_word(w, 1, t.TABSW[j]) || !read_word(w, 2, t.TABKRG[j]) ||
            !read_word(w, 3, t.TABKRL[j]) || !read_word(w, 4, t.TABPC[j]))
            r.read_error(lines[static_cast<std::size_t>(i - 1)]);
        // Relative permeabilities lie in 0..1, capillary pressures are finite.
        const InputPlace place{"FELDTAB", r.unit, lines[static_cast<std::size_t>(i - 1)]};
        const int IOUT = sc.LSTUNIT;
        check_input_value(r.state, IOUT, place, "gas relative permeability", t.TABKRG[j], FRACTION);
        check_input_value(r.state, IOUT, place, "liquid relative permeability", t.TABKRL[j],
                          FRACTION);
        // A table's own rows also keep to the saturations and capillary
        // pressures of a real rock (a correlation's rows may rise far higher
        // next to the residual saturation).
        check_input_value(r.state, IOUT, place, "capillary pressure", t.TABPC[j]);
        if (table) {
            check_input_value(r.state, IOUT, place, "saturation", t.TABSW[j], FRACTION);
            check_input_value(r.state, IOUT, place, "capillary pressure", t.TABPC[j],
                              CAPILLARY_PRESSURE_RANGE);
        }
        // The highest pressure of the dataset decides below whether the lower added row gets a
        // raised pressure.
        pmax = std::max(pmax, t.TABPC[j]);
        // Words 5 and 6 are looked at only when NTENSID is positive. The smallest positive fifth
        // word goes to SWGASMIN and the last positive sixth word to PCSCALE. Generated rows have
        // four words and leave both at their start values.
        if (sc.NTENSID > 0) {
            double v5 = 0.0, v6 = 0.0;
            if (read_word(w, 5, v5) && v5 > 0.0) t.SWGASMIN[d] = std::min(t.SWGASMIN[d], v5);
            if (read_word(w, 6, v6) && v6 > 0.0) t.PCSCALE[d] = v6;
        }
        if (t.TABKRG[j] <= 0.0) {
            ++gas_zero;
            // SWKRG0 is one value for the whole file: the lowest saturation in any dataset at
            // which the gas permeability is 0. FELDTAB resets it once, before the first dataset.
            t.SWKRG0 = std::min(t.SWKRG0, t.TABSW[j]);
        }
        if (t.TABKRL[j] <= 0.0) ++liquid_zero;
    }
    const int j1 = j0 + 1, jn = j0 + n;
    bool swgas_found = false, swres_found = false;
    // The rows rise in saturation, so the first one without gas permeability gives the lowest
    // saturation at which gas stands still. This search and the next run before the end rows are
    // moved by the margin, so they take the saturations as given.
    for (int j = j1; j <= jn && !swgas_found; ++j)
        if (t.TABKRG[at(j)] < 1.0e-20) {
            t.SWGAS[d] = t.TABSW[at(j)];
            swgas_found = true;
        }
    // Searches downwards for the highest saturation at which the liquid stands still. With
    // saturations 0.2, 0.3, 0.5 and liquid permeabilities 0, 0, 0.1, SWRES becomes 0.3.
    for (int j = jn; j >= j1 && !swres_found; --j)
        if (t.TABKRL[at(j)] < 1.0e-20) {
            t.SWRES[d] = t.TABSW[at(j)];
            swres_found = true;
        }
    for (int j = j1; j <= jn; ++j) {
        t.TABKRL[at(j)] = std::clamp(t.TABKRL[at(j)], 0.0, 1.0);
        t.TABKRG[at(j)] = std::clamp(t.TABKRG[at(j)], 0.0, 1.0);
    }
    // Lets an added row supply SWRES or SWGAS when no data row did. Those start at 1E10 and -1E10,
    // so after both calls SWRES is the lower added row's saturation and SWGAS the upper one's.
    const auto limits_from = [&](int j) {
        if (!swres_found) t.SWRES[d] = std::min(t.SWRES[d], t.TABSW[at(j)]);
        if (!swgas_found) t.SWGAS[d] = std::max(t.SWGAS[d], t.TABSW[at(j)]);
        if (t.TABKRG[at(j)] <= 0.0) t.SWKRG0 = std::min(t.SWKRG0, t.TABSW[at(j)]);
    };
    const double margin = t.SATMARGIN;
    // Lower added row.
    t.TABKRG[at(j0)] = t.TABKRG[at(j1)];
    t.TABKRL[at(j0)] = 0.0;
    // The first data row is lifted to the margin before the added row is derived from it, which
    // leaves room for a smaller, still positive saturation below.
    t.TABSW[at(j1)] = std::max(margin, t.TABSW[at(j1)]);
    // Normally one margin below the first row. When that row sits at the margin itself, the
    // difference would be 0, and the tenth of its saturation is taken instead.
    t.TABSW[at(j0)] = std::max(t.TABSW[at(j1)] / 10.0, t.TABSW[at(j1)] - margin);
    t.TABPC[at(j0)] = t.TABPC[at(j1)];
    // The pressure is raised by a tenth towards the dry end only where the first row's pressure
    // matters. With a maximum of 10, a first pressure of 0.05 lies under the limit of 0.1 and is
    // copied unchanged.
    if (t.TABPC[at(j1)] > pmax / 100.0 && t.TABPC[at(j1)] > sc.PCAPMIN)
        t.TABPC[at(j0)] *= PC_FACTOR;
    limits_from(j0);
    // Upper added row.
    const int ju = jn + 1;
    t.TABKRL[at(ju)] = t.TABKRL[at(jn)];
    t.TABKRG[at(ju)] = 0.0;
    // Mirrors the lower end: the last data row is first brought down to 1 - margin, then the added
    // row is set one margin above it and held at 0.99999 at most.
    t.TABSW[at(jn)] = std::min(1.0 - margin, t.TABSW[at(jn)]);
    t.TABSW[at(ju)] = std::min(0.99999, t.TABSW[at(jn)] + margin);
    t.TABPC[at(ju)] = t.TABPC[at(jn)];
    // Pressure falls as saturation rises, so the upper row divides by the factor where the lower
    // one multiplies. A pressure at or below PCAPMIN is copied unchanged.
    if (t.TABPC[at(jn)] > sc.PCAPMIN) t.TABPC[at(ju)] /= PC_FACTOR;
    limits_from(ju);
    // A negative start value means that no scale was read; the neutral factor 1 replaces it.
    if (t.PCSCALE[d] <= 0.0) t.PCSCALE[d] = 1.0;
    t.TABFIRST[d] = j0;
    t.TABLAST[d] = ju;
    // The counts cover the data rows, not the two added ones. A dataset passes both tests silently
    // when it has exactly one zero of each permeability; otherwise it is reported and still used.
    if (liquid_zero == 0 || gas_zero == 0)
        to_console_then_listing(r.state, common::format_records(FMT_RELPERM_NO_ZERO, {k}));
    if (liquid_zero > 1 || gas_zero > 1)
        to_console_then_listing(r.state, common::format_records(FMT_RELPERM_MANY_ZERO, {k}));
    return ju;
}

bool has(const std::string& text, std::string_view part) {
    return text.find(part) != std::string::npos;
}

}  // namespace

// Reads header after header; each is followed by its table rows or by one parameter line. The rows
// are sorted or generated, then store_dataset appends them behind those of the previous dataset,
// with r0 as the last row in use. The characteristic saturations are completed once the whole file
// has been read.
void FELDTAB(State& state, SATTAB& tables, std::string_view fieldname, int inpunit,
             int& linecount) {
    Reader r{state, tables, fixed_text(fieldname, TITLE_LENGTH), inpunit, linecount};
    SATTAB& t = tables;
    linecount = 1;
    t.SWKRG0 = 1.0;
    // These start values go into the slots of all possible datasets, because the file may hold
    // fewer. 1.0 is the start for a minimum search and -1E10 marks a scale that was not given.
    for (int d = 0; d < MAXDOMAINS; ++d) {
        t.TABTYPE[static_cast<std::size_t>(d)] = 0;
        t.SWGASMIN[static_cast<std::size_t>(d)] = 1.0;
        t.PCSCALE[static_cast<std::size_t>(d)] = -1.0e10;
    }
    t.TABSW.fill(0.0);
    t.TABPC.fill(0.0);
    t.TABKRL.fill(0.0);
    t.TABKRG.fill(0.0);
    int k = 0, r0 = 0, last_number = 0;
    std::string line;
    for (int count = 0; count < MAX_LINES; ++count) {
        if (!r.next(line)) break;
        if (is_end_line(line)) break;
        const bool skipped = is_comment_line(line) || is_blank_line(line);
        ++linecount;
        if (skipped) continue;
        std::string lower = line;
        common::LOWERN(lower, static_cast<int>(ZEILE_LINE));
        // A line that is neither blank nor a comment has to be a header here. If a header
        // announces 3 rows and 4 follow, the fourth lands here and stops the run.
        if (!has(lower, "dataset"))
            r.stop_after(FMT_FELDTAB_FILE, {r.fileline, last_number, fixed_text(lower, 100)});
        const Zeile11Words words = split(lower);
        int d = 0;
        if (!read_word(words, 2, d)) r.read_error(r.fileline);
        last_number = d;
        if (d < 1) r.stop_after(FMT_DATASET_LOW, {r.title, d});
        if (d > MAXDOMAINS) r.stop_after(FMT_DATASET_HIGH, {r.title, d});
        // A correlation keeps n = 1, its single parameter line. A table has to give its row count
        // as the third word.
        int kind = TABLE, n = 1;
        if (has(lower, "brooks") || has(lower, "corey"))
            kind = BROOKS_COREY;
        else if (has(lower, "genuchten") || has(lower, "mualem"))
            kind = VAN_GENUCHTEN;
        else if (!read_word(words, 3, n) || n < 1) {
            to_console_then_listing(state, FMT_DATASET_EMPTY, {r.title, d});
            // The dataset is left out and does not raise k, so a following header with the next
            // number no longer matches k and is reported as out of order.
            continue;
        }
        ++k;
        // A wrong order is reported but does not stop the run, and the dataset is stored under its
        // position k, not under d. Headers numbered 1 and 3 fill slots 1 and 2.
        if (k != d) {
            to_console_then_listing(state, FMT_DATASET_ORDER, {r.title, d, k});
            wait_for_line();
        }
        // Needed although d was tested above: repeated numbers can push k past the limit while d
        // stays within it.
        if (k > MAXDOMAINS) r.stop_after(FMT_DATASET_HIGH, {r.title, k});
        const std::size_t slot = static_cast<std::size_t>(k - 1);
        // The two extra rows are the added ones, so a correlation needs 23. Testing before
        // store_dataset runs keeps its writes inside the table arrays.
        const int rows_needed = (kind == TABLE ? n : 21) + 2;
        if (r0 + rows_needed > MAXSATROWS)
            r.stop_after(FMT_TOTAL_ROWS, {r.title, r0 + rows_needed});
        t.TABTYPE[slot] = kind;
        // Opposite extremes, so that the min and max in store_dataset take the first saturation
        // offered.
        t.SWRES[slot] = 1.0e10;
        t.SWGAS[slot] = -1.0e10;
        std::vector<std::string> texts;
        std::vector<int> lines;
        for (int i = 0; i < n; ++i) {
            if (!r.next(line)) r.read_error(r.fileline + 1);
            ++state.STEUERCOM.LROW;
            texts.push_back(line);
            lines.push_back(r.fileline);
        }
        std::vector<std::string> rows;
        if (kind == TABLE) {
            std::vector<int> ordered_lines;
            // The line numbers are reordered together with the rows, so a bad value found later is
            // still reported at its own line in the file.
            for (const std::size_t q : order_rows(r, texts, lines)) {
                rows.push_back(texts[q]);
                ordered_lines.push_back(lines[q]);
            }
            lines = ordered_lines;
        } else {
            rows = generate_rows(r, kind, k, texts[0], lines[0]);
            // Generated rows have no line of their own and refer to the parameter line they came
            // from.
            lines.assign(rows.size(), lines[0]);
        }
        r0 = store_dataset(r, k, r0, rows, lines, kind == TABLE);
    }
    t.NDATASET = k;
    for (int d = 1; d <= k; ++d) {
        const std::size_t s = static_cast<std::size_t>(d - 1);
        const int kind = t.TABTYPE[s];
        console::write_formatted(kind == BROOKS_COREY    ? FMT_KIND_BROOKS
                                 : kind == VAN_GENUCHTEN ? FMT_KIND_GENUCHTEN
                                                         : FMT_KIND_TABLE,
                                 {d});
        // Keeps the value found from the permeabilities before the next step may raise SWGAS to
        // SWGASMIN. Without a positive fifth word SWGASMIN is still 1, and SWGAS then becomes at
        // least 1.
        t.SWGAS0[s] = t.SWGAS[s];
        if (state.STEUERCOM.NTENSID > 0) t.SWGAS[s] = std::max(t.SWGASMIN[s], t.SWGAS[s]);
        // These two messages go to the console and change nothing. They are tested after SWGAS was
        // raised, so they show the values the run goes on with.
        if (t.SWRES[s] <= 1.0e-5) console::write_formatted(FMT_MIN_SATURATION, {d, t.SWRES[s]});
        if (t.SWGAS[s] >= 0.99999) console::write_formatted(FMT_MAX_SATURATION, {d, t.SWGAS[s]});
    }
}

}  // namespace brisol
