// The field readers of <job>.inp and their common line protocol.
#include "calvex/jobinput/input_field_readers.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <filesystem>
#include <system_error>
#include <type_traits>
#include <vector>

#include "calvex/jobinput/dialog_console.h"
#include "calvex/jobinput/job_error_file.h"
#include "common/console.h"
#include "common/list_input.h"
#include "common/paths.h"
#include "common/stop.h"

namespace calvex {

namespace console = common::console;

namespace {

// Range messages: console and <job>.err.
constexpr std::string_view kFeld1dRange = "(1X,'ERROR in field ',A30,' n > ndim !')";
// FELD1DP reports with this text too, so a change to it shows in both readers.
constexpr std::string_view kFeld1diRange = "(1X,'ERROR in field ',A30,' n>ndim !')";
constexpr std::string_view kFeldikRange = "(1X,'ERROR in field ',A30,'   i>ima oder k>kma !')";
constexpr std::string_view kFeldikiRange = "(1X,'ERROR in field ',A30,' i>ima oder k>kma !')";
constexpr std::string_view kFeldschichtRange = "(1X,'ERROR in field ',A30,'   k>kmab !')";
constexpr std::string_view kFeldkoordRange =
    "(1X,'ERROR in field ',A30,'   i > ima oder k > kma+1 !')";

constexpr std::string_view kRealReadError = "Error during READ in REAL*4 field ";
constexpr std::string_view kIntegerReadError = "Error during READ in INTEGER*4 field ";

constexpr std::string_view kZBottom =
    "(1X,'Z-Koordinate erfordert Modell-Unterkante als (k=kma+1)-Wert  !')";
constexpr std::string_view kZTop =
    "(1X,'Z-Koordinate erfordert Modell-Oberkante als (k=1) Wert  !')";
constexpr std::string_view kROuter =
    "(1X,'R-Koordinate erfordert Modell-Aussenradius (i=ima) Wert  !')";
constexpr std::string_view kROuterValue = "(' max.Radius = ',1PE10.3)";
constexpr std::string_view kRInner =
    "(1X,'R-Koordinate erfordert ersten Modell-Innenradius (i=1) Wert  !')";
constexpr std::string_view kRInnerValue = "(' Radius rad(iringmax,1) = ',1PE10.3)";

constexpr std::string_view kSequenceTooLong = "FEHLER in FELDSEQ, nsequenz > 100     !";
constexpr std::string_view kSequenceEmpty =
    "FEHLER in FELDSEQ, Summe oder Wiederholungen der Sequenz <= 0     !";
constexpr std::string_view kSequenceListFull = "FEHLER in FELDSEQ, Liste der Sequenzen voll     !";
constexpr std::string_view kPeriodWithoutEnd = "FEHLER in Stressperioden (=0.)";

constexpr std::string_view kValueErrorFormat =
    "(1X,'Lesefehler in ',A,': Datei ',A,', Zeile ',I8,': ',A)";

// The limit lies far above the preset, so testing for a level that was not given needs no exact
// comparison of doubles.
constexpr double kUnsetZ = -1e10;
constexpr double kUnsetZLimit = -1e9;

std::string name30(std::string_view name) {
    return common::fixed_length(name, FIELD_NAME_LENGTH);
}

void range_message(FieldReaderContext& ctx, std::string_view format, std::string_view name) {
    write_console_and_error_file(ctx.units, common::format_line(format, {name30(name)}));
}

void read_error_message(std::string_view text, std::string_view name) {
    console::write_list({text, name30(name)});
}

}  // namespace

// The caller sets lines_read to 0 at the start of a block and passes the same variable for each
// line. Comment lines, blank lines and the closing header count towards the limit as well; at the
// limit the function returns false without reading another record.
bool next_block_line(common::UnitTable& units, int unit, std::string& record, int& lines_read) {
    while (lines_read < FIELD_LINE_LIMIT) {
        if (units.read_record(unit, record) != common::IO_OK) return false;
        ++lines_read;
        // An empty record has to stand for a blank here: record[0] of an empty string is the null
        // character, which would fail the blank test below and pass the line on as data.
        const char first = record.empty() ? ' ' : record[0];
        if (first == 'c' || first == 'C' || first == '*') continue;
        if (first == '#') {
            // The header has already been consumed at this point; stepping back one record lets
            // the caller read it again as the start of the next block.
            units.backspace(unit);
            return false;
        }
        // Only the first ten characters decide, so a line whose values start in column 11 or later
        // is passed over like an empty one.
        if (first == ' ' && common::trim(common::fixed_length(record, 10)).empty()) continue;
        return true;
    }
    return false;
}

void check_block_value(common::UnitTable& units, int unit, std::string_view reader, double value,
                       Range range, std::string_view what) {
    if (in_range(value, range)) return;
    // The file as the job names it: relative to the job's working directory.
    const auto file = units.file_of(unit);
    std::error_code ec;
    // proximate with an error code does not throw for a failed lookup; in that case the message
    // shows the full file name instead, and an empty name when the unit has no file.
    const std::filesystem::path shown = file ? std::filesystem::proximate(*file, ec) : "";
    const long line = units.record_number(unit);
    console::write_formatted(
        kValueErrorFormat,
        {reader, (ec || !file ? file.value_or("") : shown).string(), static_cast<int>(line),
         out_of_range(common::trim_right(what), value, range)});
    wait_for_enter();
    common::stop_run(common::EXIT_ERROR);
}

int read_block_values(common::UnitTable& units, int unit, const std::string& record,
                      std::span<const common::ReadTarget> targets) {
    bool first = true;
    // Hands out the record that is already in memory first and only then reads on from the unit.
    // With the targets i1, i2 and value, a line "1 5" therefore takes its value from the next
    // record. Such continuation records bypass next_block_line: they are neither tested for
    // comments or headers nor counted in lines_read.
    const common::RecordSource source = [&](std::string& out) {
        if (first) {
            first = false;
            out = record;
            return true;
        }
        return units.read_record(unit, out) == common::IO_OK;
    };
    return common::read_list(source, targets);
}

namespace {

bool next_data_line(FieldReaderContext& ctx, std::string& record, int& lines_read) {
    return next_block_line(ctx.units, ctx.unit, record, lines_read);
}

int read_values(FieldReaderContext& ctx, const std::string& record,
                std::span<const common::ReadTarget> targets) {
    return read_block_values(ctx.units, ctx.unit, record, targets);
}

// The loop of every range reader: reads each data line into `targets` and
// hands it to `apply`. A line that cannot be read gets the message; it is
// applied with the values of the line before, or passed over when no line was
// applied before it.
template <class Apply>
void read_lines(FieldReaderContext& ctx, std::string_view name, std::string_view error_text,
                std::initializer_list<common::ReadTarget> targets, Apply apply) {
    std::string record;
    int lines_read = 0;
    // Tells whether the targets hold the values of an applied line; until then they hold only the
    // caller's initial values, which must not be stored.
    bool applied = false;
    // The targets refer to local variables of the calling reader, which its apply lambda captures
    // by reference; that is why apply takes no arguments. The variables live outside the loop and
    // are not reset between lines, so a later unreadable line can fall back on them.
    const std::span<const common::ReadTarget> list(targets.begin(), targets.size());
    while (next_data_line(ctx, record, lines_read)) {
        const int status = read_values(ctx, record, list);
        // The file ended inside the line: the incomplete line is dropped without a message and
        // apply is not called for it.
        if (status == common::IO_END) return;
        if (status != common::IO_OK) {
            read_error_message(error_text, name);
            if (!applied) continue;
        }
        applied = true;
        apply();
    }
}

// Both ends are 1-based and inclusive. For a dimension of at least 1 the two functions below
// return 1 <= lo <= hi <= dimension, so each data line assigns at least one entry.
struct IndexRange {
    int lo;
    int hi;
};

// The 1-D range: a reversed range keeps the second index, indices below 1 count as 1.
IndexRange range_1d(int i1, int i2, int ndim) {
    // With ndim = 10 the pair 8, 15 gives 8..10, the reversed pair 7, 3 gives 3..3, and 12, 15
    // gives 10..10. The outer min keeps lo inside the vector when both indices are too large.
    const int lo = std::min(ndim, std::max(1, std::min(i1, i2)));
    return {lo, std::min(ndim, std::max(lo, i2))};
}

// The 2-D range of one index: a reversed range keeps the first index.
IndexRange range_2d(int i1, int i2, int n) {
    // With n = 10 the reversed pair 7, 3 gives 7..7, where range_1d gives 3..3; the two rules are
    // not interchangeable.
    const int lo = std::max(1, std::min(i1, n));
    return {lo, std::max(lo, std::min(i2, n))};
}

// Offset of the 1-based cell (i, k) with i running fastest: for ima = 5, cell (3, 2) is at 1 * 5 +
// 2 = 7. The factors are widened before the multiplication so that the product is not formed in
// int.
std::size_t cell(int ima, int i, int k) {
    return static_cast<std::size_t>(k - 1) * static_cast<std::size_t>(ima) +
           static_cast<std::size_t>(i - 1);
}

// The count is a long long so that callers can form products such as ima * kma without int
// overflow. A target larger than needed is accepted.
template <class T>
void check_size(std::span<T> target, long long values, const char* what) {
    VERIFY(values >= 0 && target.size() >= static_cast<std::size_t>(values), what);
}

// The value of a data line against the range of its block (integers are not checked).
template <class T>
void check_value(FieldReaderContext& ctx, std::string_view reader, const T& value, Range range,
                 std::string_view name) {
    // read_1d and read_2d are also instantiated for int, where this call is left out at compile
    // time.
    if constexpr (std::is_floating_point_v<T>)
        check_block_value(ctx.units, ctx.unit, reader, value, range, name);
}

// Shared body of FELD1D, FELD1D_marked and FELD1DI. `mark` is called with the 1-based index after
// each store. Lines apply in file order, so a later line overwrites an earlier one where they
// overlap, and entries that no line covers keep their content.
template <class T, class Mark>
void read_1d(FieldReaderContext& ctx, std::span<T> vector, std::string_view name, int ndim,
             std::string_view range_format, Mark mark, Range value_range = Range::finite) {
    VERIFY(ndim >= 1, "a vector of the additional input has no entries");
    check_size(vector, ndim, "vector of the additional input smaller than its length");
    int i1 = 0;
    int i2 = 0;
    T value{};
    read_lines(ctx, name, kRealReadError, {i1, i2, value}, [&] {
        check_value(ctx, "FELD1D", value, value_range, name);
        // Only an i2 above ndim is reported; an index below 1 is clipped silently. The message
        // does not hold back the line: "8 15 value" with ndim = 10 is reported and still fills
        // 8..10.
        if (i2 > ndim) range_message(ctx, range_format, name);
        const IndexRange r = range_1d(i1, i2, ndim);
        for (int n = r.lo; n <= r.hi; ++n) {
            vector[static_cast<std::size_t>(n - 1)] = value;
            mark(n);
        }
    });
}

template <class T>
void read_2d(FieldReaderContext& ctx, std::span<T> field, std::string_view name,
             std::string_view error_text, std::string_view range_format,
             Range value_range = Range::finite) {
    // One factor is widened first, so the product is computed in long long.
    check_size(field, static_cast<long long>(ctx.ima) * ctx.kma,
               "cell field smaller than ima x kma");
    int i1 = 0;
    int i2 = 0;
    int k1 = 0;
    int k2 = 0;
    T value{};
    read_lines(ctx, name, error_text, {i1, i2, k1, k2, value}, [&] {
        check_value(ctx, "FELDIK", value, value_range, name);
        if (i2 > ctx.ima || k2 > ctx.kma) range_message(ctx, range_format, name);
        const IndexRange ri = range_2d(i1, i2, ctx.ima);
        const IndexRange rk = range_2d(k1, k2, ctx.kma);
        // The first index runs in the inner loop because neighbouring i are adjacent in memory.
        for (int k = rk.lo; k <= rk.hi; ++k) {
            for (int i = ri.lo; i <= ri.hi; ++i) field[cell(ctx.ima, i, k)] = value;
        }
    });
}

// Interpolates linearly in each column between neighbouring given levels. With 100 at k = 1 and 60
// at k = 5 the step is 10, and levels 2 to 4 become 90, 80 and 70. Levels before the first or
// after the last given one have no second support and keep the preset.
void fill_z_gaps(std::span<double> z, int ima, int levels) {
    for (int i = 1; i <= ima; ++i) {
        int above = 0;
        for (int k = 1; k <= levels; ++k) {
            const double zk = z[cell(ima, i, k)];
            if (zk < kUnsetZLimit) continue;
            if (above > 0 && k - above > 1) {
                const double z0 = z[cell(ima, i, above)];
                const double step = (z0 - zk) / (k - above);
                // The last pass, j = k - above, writes the given level itself again, with the same
                // value apart from rounding.
                for (int j = 1; j <= k - above; ++j) z[cell(ima, i, above + j)] = z0 - j * step;
            }
            above = k;
        }
    }
}

// Interpolates geometrically along each layer, with a constant ratio q between neighbouring radii.
// With 1 at i = 2 and 8 at i = 5, q is the cube root of 8 = 2, and cells 3 and 4 become 2 and 4.
// Radii of 0 or less are skipped as not given, so the logarithm always gets a positive quotient.
void fill_r_gaps(std::span<double> r, int ima, int kma) {
    for (int k = 1; k <= kma; ++k) {
        int inside = 0;
        for (int i = 1; i <= ima; ++i) {
            const double ri = r[cell(ima, i, k)];
            if (ri <= 0.0) continue;
            if (inside > 0 && i - inside > 1) {
                const double q = std::exp(std::log(ri / r[cell(ima, inside, k)]) / (i - inside));
                for (int j = 1; j <= i - inside; ++j)
                    r[cell(ima, inside + j, k)] = r[cell(ima, inside + j - 1, k)] * q;
            }
            inside = i;
        }
    }
}

// Writes to the console only, not to <job>.err as range_message does, and then waits. It changes
// no state; the caller itself has to skip the line.
void refuse_sequence(std::string_view message) {
    console::write_list({message});
    wait_for_enter();
}

}  // namespace

void FELD1D(FieldReaderContext& ctx, std::span<double> vector, std::string_view name, int ndim,
            Range range) {
    read_1d(
        ctx, vector, name, ndim, kFeld1dRange, [](int) {}, range);
}

// Marks are only ever set to 1, never cleared, so the caller has to zero `given` beforehand if it
// is to show the entries of this block alone.
void FELD1D_marked(FieldReaderContext& ctx, std::span<double> vector,
                   std::span<unsigned char> given, std::string_view name, int ndim, Range range) {
    check_size(given, ndim, "mark vector smaller than its length");
    read_1d(
        ctx, vector, name, ndim, kFeld1dRange,
        [&](int n) { given[static_cast<std::size_t>(n - 1)] = 1; }, range);
}

void FELDIK(FieldReaderContext& ctx, std::span<double> field, double default_value,
            std::string_view name, std::string_view keyword, Range range) {
    check_size(field, static_cast<long long>(ctx.ima) * ctx.kma,
               "cell field smaller than ima x kma");
    // Without this keyword the cells that no line covers keep the values they had before the call,
    // so the block then acts as a partial update.
    if (keyword == "tan") {
        std::fill(field.begin(), field.begin() + static_cast<std::ptrdiff_t>(ctx.ima) * ctx.kma,
                  default_value);
    }
    read_2d(ctx, field, name, kRealReadError, kFeldikRange, range);
}

// Positions of the template: 1 a, 2 d, 3 b, 15..17 e1..e3, 18..20 c1..c3;
// the others stay 0. Layers beyond the probe (kmab) are clipped.
void FELDSCHICHT(FieldReaderContext& ctx, int N, std::span<double> table, std::string_view name) {
    VERIFY(N >= 1 && N <= FLOW_SPACES, "flow space outside 1..6");
    check_size(table, static_cast<long long>(FLOW_SPACE_VALUES) * ctx.kma * N,
               "flow-space table too small");
    // A reference into the kept memory: the template outlives the call with the values of the last
    // applied line.
    std::array<double, LAYER_TEMPLATE_VALUES>& layer = ctx.memory.layer_template;
    int k1 = 0;
    int k2 = 0;
    double a = 0, b = 0, c1 = 0, c2 = 0, c3 = 0, d = 0, e1 = 0, e2 = 0, e3 = 0;
    read_lines(ctx, name, kRealReadError, {k1, k2, a, b, c1, c2, c3, d, e1, e2, e3}, [&] {
        // The nine values are checked before the template is touched; the message names the block,
        // not the single value.
        for (double v : {a, b, c1, c2, c3, d, e1, e2, e3})
            check_value(ctx, "FELDSCHICHT", v, Range::amount, name);
        layer[0] = a;
        layer[1] = d;
        layer[2] = b;
        layer[14] = e1;
        layer[15] = e2;
        layer[16] = e3;
        layer[17] = c1;
        layer[18] = c2;
        layer[19] = c3;
        if (k2 > ctx.kmab || k2 > ctx.kma) range_message(ctx, kFeldschichtRange, name);
        const int top = std::min(ctx.kmab, ctx.kma);
        // Leaves only the lambda, not the reader: the line is consumed without being stored.
        // Without this test lo would become 0 and the offset below would start before the first
        // layer.
        if (top < 1) return;
        const int lo = std::min(top, std::max(1, k1));
        const int hi = std::max(lo, std::min(k2, top));
        for (int k = lo; k <= hi; ++k) {
            // Records are ordered by flow space, then by layer. For N = 2, kma = 10 and k = 3 the
            // record starts at (1 * 10 + 2) * 26 = 312.
            const std::size_t start =
                (static_cast<std::size_t>(N - 1) * static_cast<std::size_t>(ctx.kma) +
                 static_cast<std::size_t>(k - 1)) *
                FLOW_SPACE_VALUES;
            // The template has 25 values and a record 26, so the last value of each record keeps
            // its content.
            std::copy(layer.begin(), layer.end(),
                      table.begin() + static_cast<std::ptrdiff_t>(start));
        }
    });
}

// Kind z: levels below -1e9 are not given (preset -1e10); kind r: radii of 0
// or less are not given (preset 0). A missing outer radius is replaced by the
// old one when the outermost given radius lies well outside the borehole
// (beyond iringmax + 5) and is smaller than it.
void FELDKOORD(FieldReaderContext& ctx, std::span<double> z, std::span<double> r,
               std::string_view name, char kind) {
    const int ima = ctx.ima;
    const int kma = ctx.kma;
    // Any kind other than 'z' is handled as radii.
    const bool z_kind = kind == 'z';
    VERIFY(ima >= 1 && kma >= 1, "FELDKOORD without a grid");
    double old_outer = 0.0;
    if (z_kind) {
        check_size(z, static_cast<long long>(ima) * (kma + 1),
                   "z coordinates smaller than ima x (kma+1)");
        // The whole grid is reset, so coordinates from before the call are lost and every level
        // must come from this block or from the gap filling.
        std::fill(z.begin(), z.begin() + static_cast<std::ptrdiff_t>(ima) * (kma + 1), kUnsetZ);
    } else {
        check_size(r, static_cast<long long>(ima) * kma, "radii smaller than ima x kma");
        // Has to be saved before the fill below clears the radii; the outer radius of layer 1
        // stands for all layers.
        old_outer = r[cell(ima, ima, 1)];
        std::fill(r.begin(), r.begin() + static_cast<std::ptrdiff_t>(ima) * kma, 0.0);
    }
    // Extremes of the indices as typed, taken before clipping so that the checks after the loop
    // can see missing or excessive indices. In a block without data lines the two maxima stay 0,
    // which triggers the messages about the missing lower edge or outer radius.
    int largest_k2 = 0;
    int smallest_k1 = 1000000;
    int largest_i2 = 0;
    int smallest_i1 = 1000000;
    int i1 = 0;
    int i2 = 0;
    int k1 = 0;
    int k2 = 0;
    double value = 0.0;
    read_lines(ctx, name, kRealReadError, {i1, i2, k1, k2, value}, [&] {
        check_value(ctx, "FELDKOORD", value, Range::amount, name);
        largest_k2 = std::max(largest_k2, k2);
        smallest_k1 = std::min(smallest_k1, k1);
        largest_i2 = std::max(largest_i2, i2);
        smallest_i1 = std::min(smallest_i1, i1);
        if (i2 > ima || k2 > kma + 1) range_message(ctx, kFeldkoordRange, name);
        const int i1c = std::min(ima, std::max(1, i1));
        const int i2c = std::min(ima, std::max(i1c, i2));
        // Layers are clipped to kma + 1 because the z coordinates have one level more than there
        // are layers.
        const int k1c = std::min(kma + 1, std::max(1, k1));
        const int k2c = std::min(kma + 1, std::max(k1c, k2));
        if (z_kind) {
            // A line gives the z value of level k2 alone; k1 matters only for the clipping and the
            // checks. The levels between are left to fill_z_gaps.
            for (int i = i1c; i <= i2c; ++i) z[cell(ima, i, k2c)] = value;
        } else {
            // The radii have only kma layers, so the loop is cut there although k2c may be kma +
            // 1. Only column i2 is set; the columns before it are left to fill_r_gaps.
            for (int k = k1c; k <= std::min(k2c, kma); ++k) r[cell(ima, i2c, k)] = value;
        }
    });

    bool reported = false;
    if (z_kind) {
        if (largest_k2 <= kma) {
            write_console_and_error_file(ctx.units, common::format_line(kZBottom, {}));
            reported = true;
        }
        if (smallest_k1 <= 0) {
            write_console_and_error_file(ctx.units, common::format_line(kZTop, {}));
            reported = true;
        }
    } else {
        if (largest_i2 < ima) {
            bool repaired = false;
            bool decided = false;
            // Searches layer 1 inwards from the outer edge. Example: ima = 20, iringmax = 4, old
            // radius 500, outermost given radius 300 at i = 15. As 300 < 500 and 15 > 9, column 20
            // gets 500 in all layers. Had that radius been at i = 8, nothing would be restored and
            // the message below would follow.
            for (int i = ima; i >= 1 && !decided; --i) {
                const double ri = r[cell(ima, i, 1)];
                if (ri <= 0.0) continue;
                if (ri < old_outer && i > ctx.iringmax + 5) {
                    for (int k = 1; k <= kma; ++k) r[cell(ima, ima, k)] = old_outer;
                    repaired = decided = true;
                } else if (ri >= old_outer) {
                    decided = true;
                }
            }
            if (!repaired) {
                write_console_and_error_file(ctx.units, common::format_line(kROuter, {}));
                write_console_and_error_file(ctx.units,
                                             common::format_line(kROuterValue, {old_outer}));
                reported = true;
            }
        }
        if (smallest_i1 <= 0) {
            // Clamped so that the index for the message stays inside the grid whatever iringmax
            // holds.
            const int ring = std::clamp(ctx.iringmax, 1, ima);
            write_console_and_error_file(ctx.units, common::format_line(kRInner, {}));
            write_console_and_error_file(
                ctx.units, common::format_line(kRInnerValue, {r[cell(ima, ring, 1)]}));
            reported = true;
        }
    }
    // One wait covers all messages of the checks above.
    if (reported) wait_for_enter();
    // The gaps are filled last because a restored outer radius serves as the outer support of the
    // interpolation. This also runs after a reported problem.
    if (z_kind) {
        fill_z_gaps(z, ima, kma + 1);
    } else {
        fill_r_gaps(r, ima, kma);
    }
}

void FELD1DI(FieldReaderContext& ctx, std::span<int> vector, std::string_view name, int ndim) {
    read_1d(ctx, vector, name, ndim, kFeld1diRange, [](int) {});
}

void FELDIKI(FieldReaderContext& ctx, std::span<int> field, std::string_view name) {
    read_2d(ctx, field, name, kIntegerReadError, kFeldikiRange);
}

// Has its own loop body because each line fills two vectors at once; clipping and order of
// assignment are those of read_1d.
void FELD1DP(FieldReaderContext& ctx, std::span<double> vector, std::span<int> ivector,
             std::string_view name, int ndim) {
    VERIFY(ndim >= 1, "a vector of the additional input has no entries");
    check_size(vector, ndim, "vector of the additional input smaller than its length");
    check_size(ivector, ndim, "vector of the additional input smaller than its length");
    int i1 = 0;
    int i2 = 0;
    double value = 0.0;
    int ivalue = 0;
    read_lines(ctx, name, kRealReadError, {i1, i2, value, ivalue}, [&] {
        check_value(ctx, "FELD1DP", value, Range::amount, name);
        if (i2 > ndim) range_message(ctx, kFeld1diRange, name);
        const IndexRange r = range_1d(i1, i2, ndim);
        for (int n = r.lo; n <= r.hi; ++n) {
            vector[static_cast<std::size_t>(n - 1)] = value;
            ivector[static_cast<std::size_t>(n - 1)] = ivalue;
        }
    });
}

void FELDTEXT(FieldReaderContext& ctx, std::span<std::string> table, std::string_view, int& count) {
    // Entries of the table from count onwards are not cleared and may hold older text.
    count = 0;
    std::string record;
    int lines_read = 0;
    while (next_data_line(ctx, record, lines_read)) {
        // When the table is full the loop still reads on, so that the unit ends up at the next
        // header. The line protocol applies to text as well: lines starting with c, C or * are not
        // stored.
        if (count < TEXT_TABLE_LINES && static_cast<std::size_t>(count) < table.size()) {
            table[static_cast<std::size_t>(count)] = common::fixed_length(record, TEXT_LINE_LENGTH);
            ++count;
        }
    }
}

// The period number is clipped to 1..nstress before anything is stored; a
// line whose sequence is longer than the store, sums to 0 or less, gives no
// positive repetition count or does not fit the list is refused after its
// message (its values are still read, so the block stays in step).
void FELDSEQ(FieldReaderContext& ctx, std::string_view name, std::span<double> end_times,
             std::span<double> sequences, std::span<int> steps, std::span<int> period_integers) {
    const int nstress = ctx.nstress;
    VERIFY(nstress >= 1, "FELDSEQ without stress periods");
    check_size(end_times, nstress, "period end times smaller than nstress");
    check_size(steps, nstress, "period steps smaller than nstress");
    check_size(period_integers, nstress, "period integers smaller than nstress");
    // Zero marks a period without an accepted line; the loop at the end relies on it.
    std::fill(end_times.begin(), end_times.begin() + nstress, 0.0);
    std::array<double, SEQUENCE_STORE>& store = ctx.memory.sequence;
    // End time of the last accepted line, from which the length of the next period is measured.
    // Lines must therefore come in ascending time; a refused line leaves it unchanged.
    double t_prev = 0.0;
    // Next free position in `sequences`. Records are appended in line order, not placed by period
    // number.
    std::size_t p = 0;
    int n = 0;
    double tend = 0.0;
    int b = 0;
    int nseq = 0;
    // Receives the values of a sequence too long for the store, only to move the unit past them.
    std::vector<double> overlong;
    std::vector<common::ReadTarget> targets;

    std::string record;
    int lines_read = 0;
    bool applied = false;
    while (next_data_line(ctx, record, lines_read)) {
        const common::ReadTarget head[] = {n, tend, b, nseq};
        const int status = read_values(ctx, record, head);
        // Leaves the loop rather than the function, so that the check for periods without an end
        // time still runs.
        if (status == common::IO_END) break;
        if (status != common::IO_OK) {
            read_error_message(kRealReadError, name);
            if (!applied) continue;
        }
        applied = true;
        const int period = std::max(1, std::min(n, nstress));
        // Stored before the sequence is examined, so a refused line still sets its period integer,
        // while end time and steps are set only on acceptance.
        period_integers[static_cast<std::size_t>(period - 1)] = b;

        const bool too_long = nseq > SEQUENCE_STORE;
        if (too_long) refuse_sequence(kSequenceTooLong);
        // A negative nseq counts as 0; then no values are read and the line is refused further
        // down.
        const int count = std::max(0, nseq);
        targets.clear();
        if (too_long) {
            // Sized before the targets are taken, since they refer to its elements and a later
            // reallocation would leave them dangling.
            overlong.assign(static_cast<std::size_t>(count), 0.0);
            for (double& v : overlong) targets.emplace_back(v);
        } else {
            for (int v = 0; v < count; ++v)
                targets.emplace_back(store[static_cast<std::size_t>(v)]);
        }
        if (count > 0) {
            // The values are read straight from the unit, so these records are neither filtered as
            // comments nor counted in lines_read.
            const int values = ctx.units.read_list(ctx.unit, targets);
            if (values == common::IO_END) break;
            if (values != common::IO_OK) {
                read_error_message(kRealReadError, name);
                continue;
            }
        }
        if (too_long) continue;

        double sum = 0.0;
        for (int v = 0; v < count; ++v) sum += store[static_cast<std::size_t>(v)];
        const double diff = tend - t_prev;
        // Example: t_prev = 10, tend = 40 and values 1, 2, 4 give diff = 30, sum = 7 and q = 4.29.
        // The remainder exceeds 1e-4, so 5 repetitions are taken. A remainder of up to 1e-4 counts
        // as rounding and adds none.
        const double q = sum > 0.0 ? diff / sum : 0.0;
        double repeats = std::trunc(q);
        const double cut_off = q - repeats;
        if (cut_off > 1e-4) {
            repeats += 1.0;
        } else if (cut_off < -1e-4) {
            repeats -= 1.0;
        }
        // The negated comparison also catches a repetition count that is not a number. The INT_MAX
        // limit keeps both the conversion to int and the product count * v below representable.
        if (count < 1 || sum <= 0.0 || !(repeats >= 1.0) || repeats * count > INT_MAX) {
            refuse_sequence(kSequenceEmpty);
            continue;
        }
        // A record needs two leading entries besides its values. The loop goes on after a refusal,
        // so a later, shorter sequence may still fit.
        if (p + 2 + static_cast<std::size_t>(count) > sequences.size()) {
            refuse_sequence(kSequenceListFull);
            continue;
        }
        const int v = static_cast<int>(repeats);
        // Scales the values so that v repetitions fill the period exactly: in the example 30 / (7
        // * 5) = 0.857, which turns the sum 7 into 6, and 5 * 6 = 30. The period then has 3 * 5 =
        // 15 steps.
        const double factor = diff / (sum * v);
        for (int s = 0; s < count; ++s) store[static_cast<std::size_t>(s)] *= factor;
        end_times[static_cast<std::size_t>(period - 1)] = tend;
        steps[static_cast<std::size_t>(period - 1)] = count * v;
        // The record is v, count and the scaled values, each written once; in the example 5, 3 and
        // three values, so p moves on by 5.
        sequences[p] = v;
        sequences[p + 1] = count;
        std::copy(store.begin(), store.begin() + count,
                  sequences.begin() + static_cast<std::ptrdiff_t>(p + 2));
        p += 2 + static_cast<std::size_t>(count);
        t_prev = tend;
    }
    // Stops at the first period without a positive end time, so the message appears at most once
    // per call.
    for (int k = 0; k < nstress; ++k) {
        if (end_times[static_cast<std::size_t>(k)] <= 0.0) {
            refuse_sequence(kPeriodWithoutEnd);
            break;
        }
    }
}

}  // namespace calvex
