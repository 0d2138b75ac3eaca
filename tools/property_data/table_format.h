// Number formatting of the generated tables: %g text with a given number of
// significant digits, never "-0", rows joined by blanks; the line-length check.
#pragma once

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace property_data {

inline std::string fmt(double v, int digits = 6) {
    if (v == 0.0) v = 0.0;  // no negative zero
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.*g", digits, v);
    std::string s = buf;
    if (s == "-0") s = "0";
    return s;
}

inline std::string row(const std::vector<double>& values, int digits = 6) {
    std::string s;
    for (double v : values) {
        if (!s.empty()) s += ' ';
        s += fmt(v, digits);
    }
    return s;
}

/// Stops the generator when a line is longer than its reader takes.
inline void check_lengths(const std::vector<std::string>& lines, std::size_t limit,
                          const std::string& what) {
    for (const std::string& l : lines) {
        if (l.size() > limit)
            throw std::runtime_error(what + " longer than " + std::to_string(limit) +
                                     " characters: " + l);
    }
}

}  // namespace property_data
