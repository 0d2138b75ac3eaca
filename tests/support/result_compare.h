// The comparator of fixed-width result files: the files are split into
// blank-separated tokens line by line; a token that reads as a number
// (Fortran E or D exponent) must agree within the suite's tolerance, every
// other token must match exactly.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace result_compare {

inline constexpr double kRelative = 1e-4;  ///< relative tolerance of the suite
inline constexpr double kAbsolute = 1e-8;  ///< absolute tolerance (values near 0)

inline std::optional<double> number(std::string token) {
    std::replace(token.begin(), token.end(), 'D', 'E');
    std::replace(token.begin(), token.end(), 'd', 'e');
    if (!token.empty() && token.back() == ',') token.pop_back();
    if (token.empty()) return std::nullopt;
    char* end = nullptr;
    const double v = std::strtod(token.c_str(), &end);
    if (end != token.c_str() + token.size()) return std::nullopt;
    return v;
}

inline std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

/// The first difference as a message, "" when the texts agree.
inline std::string compare(const std::string& expected, const std::string& actual) {
    const auto a = lines_of(expected), b = lines_of(actual);
    if (a.size() != b.size())
        return "line count " + std::to_string(b.size()) + ", expected " + std::to_string(a.size());
    for (std::size_t l = 0; l < a.size(); ++l) {
        std::istringstream sa(a[l]), sb(b[l]);
        std::vector<std::string> ta, tb;
        for (std::string t; sa >> t;) ta.push_back(t);
        for (std::string t; sb >> t;) tb.push_back(t);
        const std::string where = "line " + std::to_string(l + 1) + ": ";
        if (ta.size() != tb.size()) return where + "token count differs";
        for (std::size_t i = 0; i < ta.size(); ++i) {
            const auto x = number(ta[i]), y = number(tb[i]);
            if (x && y) {
                const double tol = std::max(kAbsolute, kRelative * std::max(std::abs(*x), std::abs(*y)));
                if (!(std::abs(*x - *y) <= tol)) return where + tb[i] + ", expected " + ta[i];
            } else if (ta[i] != tb[i]) {
                return where + "'" + tb[i] + "', expected '" + ta[i] + "'";
            }
        }
    }
    return "";
}

}  // namespace result_compare
