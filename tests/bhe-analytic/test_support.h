// Helpers of the bhe-analytic tests: a scratch working directory, a scripted
// console, and file readers.
#pragma once

#include "tests/support/test_files.h"
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/console.h"

namespace bhe_test {

/// A fresh directory that is the working directory while the object lives.
class ScratchDirectory {
public:
    explicit ScratchDirectory(const std::string& name) {
        path_ = std::filesystem::path(TEST_BINARY_DIR) / "scratch" / name;
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(path_);
    }
    ~ScratchDirectory() { std::filesystem::current_path(previous_); }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_, previous_;
};

/// Feeds typed answers to the console and collects what it writes (CP1252).
class ScriptedConsole {
public:
    explicit ScriptedConsole(const std::string& answers) : in_(answers) {
        common::console::redirect_for_tests(&in_, &out_);
    }
    ~ScriptedConsole() { common::console::redirect_for_tests(nullptr, nullptr); }
    std::string output() const { return out_.str(); }

private:
    std::istringstream in_;
    std::ostringstream out_;
};

using test_files::read_file;

inline std::vector<std::string> read_lines(const std::filesystem::path& file) {
    return test_files::lines_of(read_file(file));
}

/// Number of times `what` occurs in `text`.
inline int count_of(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + 1)) ++n;
    return n;
}

}  // namespace bhe_test
