// Number formatting of the generated tables: shortest-looking %g text with a
// given number of significant digits, never "-0", rows joined by blanks.
#pragma once

#include <cstdio>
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

}  // namespace property_data
