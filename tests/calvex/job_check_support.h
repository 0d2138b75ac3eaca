// Helpers of the programs that check a finished Calvex job folder: the
// numbers of a table line and a failure count with its messages.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace calvex::job_check {

/// The numbers of a line (D exponents read as E); empty when a word is no number.
inline std::vector<double> numbers(std::string line) {
    for (char& c : line)
        if (c == 'D') c = 'E';
    std::istringstream in(line);
    std::vector<double> v;
    std::string word;
    while (in >> word) {
        char* end = nullptr;
        const double x = std::strtod(word.c_str(), &end);
        if (end == word.c_str() || *end != '\0') return {};
        v.push_back(x);
    }
    return v;
}

inline int failures = 0;

/// Prints `what` and counts a failure unless `ok`.
inline void check(bool ok, const std::string& what) {
    if (!ok) {
        std::printf("%s\n", what.c_str());
        ++failures;
    }
}

}  // namespace calvex::job_check
