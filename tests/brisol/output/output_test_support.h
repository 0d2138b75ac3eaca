// Helpers of the result-output tests: a scratch directory per test, the
// lines of a written file and the numbers of one line.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "brisol/model/records.h"

namespace brisol::testing {

/// An empty scratch directory named after the running test.
inline std::filesystem::path fresh_scratch_dir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const auto dir = std::filesystem::path(TEST_BINARY_DIR) / "scratch" /
                     (std::string(info->test_suite_name()) + "." + info->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

/// Makes `dir` the output directory of the run.
inline void set_output_dir(State& state, const std::filesystem::path& dir) {
    state.NAMENCOM.OUTPATH = dir.string() + "/";
    state.STEUERCOM.NOUTPATH = int(state.NAMENCOM.OUTPATH.size()) + 1;
}

/// The lines of a text file (none when it is missing).
inline std::vector<std::string> file_lines(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::vector<std::string> out;
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

/// The blank-separated numbers of one line.
inline std::vector<double> line_numbers(const std::string& line) {
    std::istringstream in(line);
    std::vector<double> v;
    for (double x; in >> x;) v.push_back(x);
    return v;
}

}  // namespace brisol::testing
