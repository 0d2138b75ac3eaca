// Helpers of the programs that check a finished Calvex job folder: the lines
// of a result file, the numbers of a table line, the table rows of a file and
// a failure count with its messages.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fstream>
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

/// The lines of a file (empty when it cannot be read).
inline std::vector<std::string> lines_of(const std::string& path) {
    std::vector<std::string> out;
    std::ifstream in(path, std::ios::binary);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

/// The lines of a file that hold exactly n numbers, as numbers.
inline std::vector<std::vector<double>> rows(const std::string& path, std::size_t n) {
    std::vector<std::vector<double>> out;
    for (const std::string& line : lines_of(path)) {
        std::vector<double> v = numbers(line);
        if (v.size() == n) out.push_back(v);
    }
    return out;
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
