// The value ranges of Calvex's readers (see value_check.h).
#include "calvex/jobinput/value_check.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include <sys/resource.h>
#include <unistd.h>

#include "common/constants.h"

namespace calvex {

namespace {

// Decides whether a value read from input lies within a named range, and builds the text that
// explains a refusal; a second part estimates the memory of a ground grid and words the message
// for one that is too large. The tests and the messages are separate: out_of_range and
// grid_too_large check nothing themselves, so a caller tests first and asks for the text
// afterwards. The bounds stand twice, as numbers in in_range and as words in range_text, and must
// be changed together.
std::string_view range_text(Range range) {
    switch (range) {
        case Range::finite:
            return "eine endliche Zahl";
        case Range::positive:
            return "> 0";
        case Range::not_negative:
            return ">= 0";
        case Range::fraction:
            return "0 bis 1";
        case Range::percent:
            return "0 bis 100";
        case Range::efficiency:
            return "> 0 bis 100";
        case Range::celsius:
            return "> -273.15 bis 500 °C";
        case Range::amount:
            return "-1e+06 bis 1e+06";
        case Range::amount_not_negative:
            return "0 bis 1e+06";
        case Range::length:
            return "> 0 bis 10000";
        case Range::length_or_zero:
            return "0 bis 10000";
        case Range::material:
            return "> 0 bis 1e+05";
        case Range::days:
            return "> 0 bis 100000 Tage";
        case Range::seconds:
            return "> 0 bis 8.64e+09 s";
        case Range::gauge_bar:
            return "0 bis 999 bar";
    }
    return {};
}

}  // namespace

bool in_range(double value, Range range) {
    // Needed for the ranges without an upper bound: infinity would pass > 0 and >= 0, and
    // Range::finite has no further test.
    if (!std::isfinite(value)) return false;
    switch (range) {
        case Range::finite:
            return true;
        case Range::positive:
            return value > 0.0;
        case Range::not_negative:
            return value >= 0.0;
        case Range::fraction:
            return value >= 0.0 && value <= 1.0;
        case Range::percent:
            return value >= 0.0 && value <= 100.0;
        case Range::efficiency:
            return value > 0.0 && value <= 100.0;
        case Range::celsius:
            return value > common::ABSOLUTE_ZERO_CELSIUS && value <= MAX_CELSIUS;
        case Range::amount:
            return std::fabs(value) <= MAX_AMOUNT;
        case Range::amount_not_negative:
            return value >= 0.0 && value <= MAX_AMOUNT;
        case Range::length:
            return value > 0.0 && value <= MAX_LENGTH;
        case Range::length_or_zero:
            return value >= 0.0 && value <= MAX_LENGTH;
        case Range::material:
            return value > 0.0 && value <= MAX_MATERIAL;
        case Range::days:
            return value > 0.0 && value <= MAX_DAYS;
        case Range::seconds:
            // With 86400 s a day the bound is 1e5 * 86400 = 8.64e9 s, the figure range_text
            // prints.
            return value > 0.0 && value <= MAX_DAYS * common::SECONDS_PER_DAY;
        case Range::gauge_bar:
            return value >= 0.0 && value <= 999.0;
    }
    return false;
}

std::string value_text(double value) {
    // NaN and infinities are spelled out here because printf's own spelling of them differs
    // between platforms.
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

std::string out_of_range(std::string_view what, double value, Range range) {
    return std::string(what) + " = " + value_text(value) +
           " (erlaubt: " + std::string(range_text(range)) + ")";
}

double machine_megabytes() {
    double bytes = std::numeric_limits<double>::max();
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long page = sysconf(_SC_PAGE_SIZE);
    // sysconf gives -1 on failure, which leaves the very large start value. Multiplying as doubles
    // keeps the byte count from overflowing a long.
    if (pages > 0 && page > 0) bytes = double(pages) * double(page);
    // A limit of the process's memory counts as this machine's.
    for (int resource : {RLIMIT_AS, RLIMIT_DATA}) {
        rlimit limit{};
        // The soft limit counts, and only when one is set; the smallest of the physical memory and
        // both limits remains.
        if (getrlimit(resource, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
            bytes = std::min(bytes, double(limit.rlim_cur));
    }
    return bytes / 1.0e6;
}

double utube_grid_megabytes(long long ima, long long kma) {
    // Negative counts become 0 and so give 0 MBytes; the conversion before the product avoids
    // integer overflow.
    const double cells = double(std::max(ima, 0LL)) * double(std::max(kma, 0LL));
    // Memory grows with the square of ima but linearly with kma: 100 x 200 cells give 20000 *
    // (2400 + 4800) / 1e6 = 144 MBytes, 200 x 200 already 480.
    return cells * (2400.0 + 48.0 * double(std::max(ima, 0LL))) / 1.0e6;
}

std::string grid_too_large(std::string_view grid, double megabytes) {
    char text[128];
    // The available memory is queried anew for the message.
    std::snprintf(text, sizeof text, ": die Felder brauchen etwa %.3g MBytes, verfügbar sind %.0f MBytes",
                  megabytes, machine_megabytes());
    return std::string(grid) + text;
}

}  // namespace calvex
