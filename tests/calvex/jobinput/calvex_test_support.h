// Test helpers for Calvex's job input: a fresh working directory per test,
// scripted console answers, files written and read as records, and a run
// that ends with a stop.
#pragma once

#include "tests/support/test_files.h"
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "calvex/model/calvex_records.h"
#include "common/console.h"
#include "common/paths.h"
#include "common/stop.h"

namespace calvex::test {

namespace fs = std::filesystem;

/// Typed answers for the console (CP1252, as the test sources are compiled)
/// and the console output of the test.
class ConsoleScript {
  public:
    /// `terminal` false when the answers stand for answers from a file.
    explicit ConsoleScript(const std::string& answers, bool terminal = true) : in_(answers) {
        common::console::redirect_for_tests(&in_, &out_, terminal);
    }
    ~ConsoleScript() { common::console::redirect_for_tests(nullptr, nullptr); }
    std::string output() const { return out_.str(); }
    /// Number of typed lines not read.
    int unread_lines() {
        int count = 0;
        std::string line;
        while (std::getline(in_, line)) ++count;
        return count;
    }

  private:
    std::istringstream in_;
    std::ostringstream out_;
};

/// A fresh, empty working directory for each test.
class JobFolderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "." + info->name();
        for (char& c : name) {
            if (c == '/') c = '_';
        }
        dir_ = fs::path(TEST_BINARY_DIR) / "work" / name;
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        previous_ = fs::current_path();
        fs::current_path(dir_);
    }
    void TearDown() override { fs::current_path(previous_); }
    const fs::path& dir() const { return dir_; }

  private:
    fs::path dir_;
    fs::path previous_;
};

/// Runs `body`; the stop it ends with, or nullopt when it returns.
inline std::optional<common::Stop> run_to_stop(const std::function<void()>& body) {
    try {
        body();
    } catch (const common::Stop& stop) {
        return stop;
    }
    return std::nullopt;
}

using test_files::read_file;
using test_files::write_file;

/// The records of a text file, without their line ends.
inline std::vector<std::string> read_records(const fs::path& path) {
    return test_files::lines_of(read_file(path));
}

/// Writes a property data file: the record count (4 bytes, little-endian)
/// and each record blank-padded to 250 bytes.
inline void write_property_file(const fs::path& path, const std::vector<std::string>& records,
                                std::int32_t count = -1) {
    if (path.has_parent_path()) fs::create_directories(path.parent_path());
    const std::uint32_t n =
        static_cast<std::uint32_t>(count >= 0 ? count : std::int32_t(records.size()));
    std::ofstream out(path, std::ios::binary);
    const unsigned char header[4] = {
        static_cast<unsigned char>(n), static_cast<unsigned char>(n >> 8),
        static_cast<unsigned char>(n >> 16), static_cast<unsigned char>(n >> 24)};
    out.write(reinterpret_cast<const char*>(header), 4);
    for (const std::string& record : records)
        out << common::fixed_length(record, PROPERTY_RECORD_LENGTH);
}

/// Sets the job name of `state` from a plain name record ("sonde",
/// "Projekt/job": no trailing blanks or dot), as the main program would, and
/// allocates TEXTTAB.
inline void set_job(State& state, const std::string& record) {
    const std::size_t slash = record.find_last_of("\\/");
    state.ewscom.LJOB = static_cast<int>(record.size()) + 1;
    state.ewscom.LPFAD = slash == std::string::npos ? 1 : static_cast<int>(slash) + 2;
    state.job_name = common::fixed_length(record, JOB_NAME_LENGTH);
    state.job_name.replace(record.size(), 4, ".dia");
    state.TEXTTAB.assign(TEXTTAB_LINES, std::string(TEXTTAB_WIDTH, ' '));
}

/// The driver's presets before the job input, with the period table allocated.
inline void prepare_job_input(State& state, JobValues& job) {
    state.ewscom.Tmaxx = -1.0e20;
    state.ewscom.Tminn = 1.0e20;
    state.ewscom.IANLSW = 0;
    job.STRESSW.assign(static_cast<std::size_t>(MAX_STRESS_PERIODS) * STRESS_COLUMNS, 0.0);
}

/// Joins lines with line ends (a script of typed answers).
inline std::string lines(std::initializer_list<std::string> items) {
    std::string text;
    for (const std::string& item : items) text += item + "\n";
    return text;
}

inline bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

/// Dialog answers for a direct evaporator with propane for air conditioning:
/// direct condensation, two stress periods given with the head temperature.
inline std::string propane_probe_answers() {
    return lines({"Direktverdampfer Propan Halle 3",
                  "g, 2, 1.5",
                  "12, 8",
                  "k, 2000",
                  "v, 24",
                  "p, 12.5",
                  "d",
                  "10, -5, 6, 5, 18, 1.5, 50, 30",
                  "l",
                  "2",
                  "t",
                  "180, 10, -2",
                  "365, -6, 4, 20",
                  "80, 0, 0, 50",
                  "130, 48.3, 3.7",
                  "32, 2.9",
                  "v",
                  "40, 30, 30",
                  "",
                  "2700, 800, 0",
                  "1",
                  "0.1, -40"});
}

}  // namespace calvex::test
