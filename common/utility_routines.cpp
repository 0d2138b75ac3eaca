// Small services shared across the simulator: the NaN test of solver
// values with its report, filling an integer array with ones, and opening a
// result file in the output directory for appending.
#include "common/utility_routines.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <string>

#include "common/console.h"
#include "common/paths.h"
#include "common/stop.h"

namespace common {

namespace {

/// The NaN report of one value, with the dry-cell suppression value.
constexpr std::string_view kNanValueFormat =
    "(' ERROR: NAN in kc-array = ',I2,2X,A20,', type = ',I4,', number=',I6,"
    "', dry cell suppression = ',I4)";

/// The NaN report of an array: the first element that is a NaN.
constexpr std::string_view kNanArrayFormat =
    "(' ERROR: NAN in kc-array = ',I2,2X,A20,', type = ',I4,', number=',I6)";

// A NaN by its bit pattern: all exponent bits set and a mantissa that is not
// zero (the infinities have a zero mantissa and are not reported).
bool is_nan_bits(double value) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    constexpr std::uint64_t exponent = 0x7FF0000000000000ULL;
    constexpr std::uint64_t mantissa = 0x000FFFFFFFFFFFFFULL;
    return (bits & exponent) == exponent && (bits & mantissa) != 0;
}

// Writes the report's records and an empty line, first to the console, then
// to the listing unit.
void write_nan_report(const NanReport& report, std::string_view format,
                      std::span<const FVal> values) {
    console::write_formatted(format, values);
    console::write_line();
    report.units.write(report.LSTUNIT, format, values);
    report.units.write_record(report.LSTUNIT, "");
}

// The index (1-based) of the first NaN among the first `count` values; 0 when none.
int first_nan(std::span<const double> values, int count) {
    if (count < 1) return 0;
    VERIFY(static_cast<std::size_t>(count) <= values.size(),
           "NANCHECKN: count " + std::to_string(count) + " beyond the array of " +
               std::to_string(values.size()) + " elements");
    for (int i = 0; i < count; ++i) {
        if (is_nan_bits(values[static_cast<std::size_t>(i)])) return i + 1;
    }
    return 0;
}

}  // namespace

void NANCHECK(const NanReport& report, int type, int /*count1*/, int /*count4*/, int /*count8*/,
              int ivalue, double avalue, double dvalue, std::string_view name, bool& found,
              int kcindex, int number) {
    found = false;
    double value = 0.0;
    switch (type) {
        case 1: value = static_cast<double>(ivalue); break;
        case 4: value = avalue; break;
        case 8: value = dvalue; break;
        default: return;
    }
    if (!is_nan_bits(value)) return;
    found = true;
    const std::string name20 = fixed_length(name, 20);
    const FVal values[] = {kcindex, std::string_view(name20), type, number, report.SUPPRESS};
    write_nan_report(report, kNanValueFormat, values);
}

void NANCHECKN(const NanReport& report, int type, int count1, int count4, int count8,
               std::span<const int> iarray, std::span<const double> aarray,
               std::span<const double> darray, std::string_view name, bool& found, int kcindex) {
    found = false;
    int index = 0;
    switch (type) {
        case 1:  // integers are never NaN
            VERIFY(count1 < 1 || static_cast<std::size_t>(count1) <= iarray.size(),
                   "NANCHECKN: count " + std::to_string(count1) + " beyond the integer array");
            break;
        case 4: index = first_nan(aarray, count4); break;
        case 8: index = first_nan(darray, count8); break;
        default: return;
    }
    if (index == 0) return;
    found = true;
    const std::string name20 = fixed_length(name, 20);
    const FVal values[] = {kcindex, std::string_view(name20), type, index};
    write_nan_report(report, kNanArrayFormat, values);
    console::read_line();  // wait for one typed line, not evaluated
}

void IFILL1(std::span<int> iarray, int n, int m) {
    const long long count = static_cast<long long>(n) * m;
    if (count < 1) return;
    VERIFY(static_cast<unsigned long long>(count) <= iarray.size(),
           "IFILL1: " + std::to_string(count) + " elements asked of an array of " +
               std::to_string(iarray.size()));
    std::fill_n(iarray.begin(), count, 1);
}

// The file is opened at its end: the records already there stay, however many
// they are, and the next write appends.
int OPENAPPEND(UnitTable& units, int unit, std::string_view name, std::string_view OUTPATH,
               int NOUTPATH) {
    const std::size_t path_length =
        std::min(OUTPATH.size(), static_cast<std::size_t>(std::max(NOUTPATH - 1, 0)));
    std::string file(OUTPATH.substr(0, path_length));
    const std::size_t dot = name.find('.');
    file += (dot == std::string_view::npos) ? name : name.substr(0, dot + 4);
    units.open_or_stop(unit, file, OpenStatus::unknown, Form::formatted, Position::append);
    return IO_END;
}

}  // namespace common
