// Shared fixture of the control tests: a fresh job directory as the working
// directory, typed answers from a string, console output captured, and a
// State with its start-up presets.
#pragma once

#include "tests/support/test_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "brisol/model/records.h"
#include "common/console.h"
#include "common/stop.h"

namespace brisol_test {

namespace fs = std::filesystem;

class ControlTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "_" + info->name();
        for (char& c : name)
            if (c == '/') c = '_';
        dir_ = fs::path(TEST_BINARY_DIR) / "work" / name;
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        old_cwd_ = fs::current_path();
        fs::current_path(dir_);
        state_ = std::make_unique<brisol::State>();
        brisol::preset_records(*state_);
        set_answers("");
    }
    void TearDown() override {
        state_->units.close_all();
        common::console::redirect_for_tests(nullptr, nullptr);
        fs::current_path(old_cwd_);
    }

    /// Typed answers for the console, one per line; `terminal` false when
    /// they stand for answers from a file.
    void set_answers(const std::string& answers, bool terminal = true) {
        in_ = std::make_unique<std::istringstream>(answers);
        common::console::redirect_for_tests(in_.get(), &out_, terminal);
    }

    /// Runs `body`; returns the exit status of a stop (-1 when it returned)
    /// and keeps the stop's message.
    int run(const std::function<void()>& body) {
        try {
            body();
        } catch (const common::Stop& stop) {
            stop_message_ = stop.message;
            return stop.status;
        }
        return -1;
    }

    static void write_file(const fs::path& path, const std::string& text) {
        test_files::write_file(path, text);
    }
    static std::string read_file(const fs::path& path) { return test_files::read_file(path); }
    static std::vector<std::string> lines_of(const std::string& text) {
        return test_files::lines_of(text);
    }
    std::string output() const { return out_.str(); }
    bool output_has(const std::string& text) const {
        return out_.str().find(text) != std::string::npos;
    }

    brisol::State& state() { return *state_; }

    fs::path dir_;
    fs::path old_cwd_;
    std::unique_ptr<brisol::State> state_;
    std::unique_ptr<std::istringstream> in_;
    std::ostringstream out_;
    std::string stop_message_;
};

}  // namespace brisol_test
