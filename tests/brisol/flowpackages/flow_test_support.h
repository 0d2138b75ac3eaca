// Test fixture of the flow package tests: a state with a listing file, input
// files written into a fresh directory and opened on their units, the console
// captured, and helpers for the listing records and for stops.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "brisol/model/records.h"
#include "common/console.h"
#include "common/stop.h"
#include "common/units.h"

namespace flowtest {

namespace fs = std::filesystem;

inline constexpr int LISTING = 16;  ///< listing unit of the tests

/// The records of a text file (without line ends).
inline std::vector<std::string> file_records(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<std::string> records;
    std::string line;
    while (std::getline(in, line)) records.push_back(line);
    return records;
}

/// The records of a text (split at '\n').
inline std::vector<std::string> text_records(const std::string& text) {
    std::vector<std::string> records;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) records.push_back(line);
    return records;
}

/// One record of a sequential unformatted file: length, bytes, length.
inline void append_unformatted_record(std::string& file, const void* data, std::int32_t size) {
    file.append(reinterpret_cast<const char*>(&size), sizeof size);
    file.append(static_cast<const char*>(data), std::size_t(size));
    file.append(reinterpret_cast<const char*>(&size), sizeof size);
}

class FlowTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "_" + info->name();
        for (char& c : name)
            if (c == '/') c = '_';
        dir_ = fs::path(TEST_BINARY_DIR) / "scratch" / name;
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        common::console::redirect_for_tests(&console_in_, &console_out_);
        ASSERT_EQ(units().open(LISTING, (dir_ / "listing.lst").string(), common::OpenStatus::replace), 0);
    }
    void TearDown() override {
        units().close_all();
        common::console::redirect_for_tests(nullptr, nullptr);
        fs::remove_all(dir_);
    }

    common::UnitTable& units() { return state.units; }

    /// Writes `content` to file `name` of the test directory and opens it on `unit`.
    void input(int unit, const std::string& name, const std::string& content,
               common::Form form = common::Form::formatted) {
        const fs::path file = dir_ / name;
        std::ofstream(file, std::ios::binary) << content;
        ASSERT_EQ(units().open(unit, file.string(), common::OpenStatus::old_file, form), 0)
            << units().last_error();
    }

    /// The records written to the listing so far.
    std::vector<std::string> listing() {
        units().flush(LISTING);
        return file_records(dir_ / "listing.lst");
    }
    /// The listing records from number `first` (0-based) on.
    std::vector<std::string> listing_from(std::size_t first) {
        std::vector<std::string> all = listing();
        return {all.begin() + std::ptrdiff_t(std::min(first, all.size())), all.end()};
    }
    /// The records written to the console so far.
    std::vector<std::string> console() { return text_records(console_out_.str()); }

    /// Runs `body`, which must stop the run; returns the stop.
    common::Stop expect_stop(const std::function<void()>& body) {
        try {
            body();
        } catch (const common::Stop& stop) {
            return stop;
        }
        ADD_FAILURE() << "the run did not stop";
        return {};
    }

    const fs::path& dir() const { return dir_; }

    brisol::State state;

private:
    fs::path dir_;
    std::istringstream console_in_;
    std::ostringstream console_out_;
};

}  // namespace flowtest
