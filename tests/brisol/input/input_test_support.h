// Shared fixture of the model-input tests: a fresh job directory as the
// working directory, name.rho written from a text and open on unit 600, the
// listing open on unit 7, typed answers from a string and the console
// output captured.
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

class InputTest : public ::testing::Test {
  protected:
    static constexpr int RHO = 600;
    static constexpr int LISTING = 7;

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
        auto& sc = state_->STEUERCOM;
        sc.LSTUNIT = LISTING;
        state_->PAKETCOM.IOUT = LISTING;
        ASSERT_EQ(state_->units.open(LISTING, "job.lst", common::OpenStatus::replace), 0);
        state_->SCHALTER.JOBNAME = "job";
        sc.LJOBNAME = 3;
        sc.NINPATH = 1;
        set_answers("");
    }
    void TearDown() override {
        state_->units.close_all();
        common::console::redirect_for_tests(nullptr, nullptr);
        fs::current_path(old_cwd_);
    }

    brisol::State& state() { return *state_; }

    /// Grid of nlay layers, nrow rows and ncol columns.
    void set_grid(int nlay, int nrow, int ncol) {
        auto& sc = state_->STEUERCOM;
        sc.NLAY = nlay;
        sc.NROW = nrow;
        sc.NCOL = ncol;
        sc.NCELL = nlay * nrow * ncol;
    }

    /// Writes job.rho with `text` and opens it on unit 600.
    void use_rho(const std::string& text) {
        write_file("job.rho", text);
        ASSERT_EQ(state_->units.open(RHO, "job.rho", common::OpenStatus::old_file), 0);
        state_->STEUERCOM.LROW = 1;
    }

    /// Copies a fixture of tests/brisol/input/fixtures as job.rho and opens it.
    void use_fixture(const std::string& name) {
        use_rho(read_file(fs::path(TEST_SOURCE_DIR) / "fixtures" / name));
    }

    /// Typed answers for the console, one per line.
    void set_answers(const std::string& answers) {
        in_ = std::make_unique<std::istringstream>(answers);
        out_.str("");
        common::console::redirect_for_tests(in_.get(), &out_);
    }

    /// Runs `body`; returns the exit status of a stop (-1 when it returned).
    int run(const std::function<void()>& body) {
        try {
            body();
        } catch (const common::Stop& stop) {
            stop_message_ = stop.message;
            return stop.status;
        }
        return -1;
    }

    /// Typed lines that were read so far (pauses and answers).
    int lines_consumed() const {
        const std::string& all = in_->str();
        const auto pos = in_->tellg();
        const std::size_t used = pos < 0 ? all.size() : static_cast<std::size_t>(pos);
        int n = 0;
        for (std::size_t p = 0; p < used && p < all.size(); ++p)
            if (all[p] == '\n') ++n;
        return n;
    }

    std::string output() const { return out_.str(); }
    std::string listing() {
        state_->units.flush(LISTING);
        return read_file("job.lst");
    }
    const std::string& stop_message() const { return stop_message_; }

    static void write_file(const fs::path& path, const std::string& text) {
        test_files::write_file(path, text);
    }
    static std::string read_file(const fs::path& path) { return test_files::read_file(path); }
    static std::vector<std::string> lines_of(const std::string& text) {
        return test_files::lines_of(text);
    }
    static bool contains(const std::string& text, const std::string& part) {
        return text.find(part) != std::string::npos;
    }

  private:
    fs::path dir_, old_cwd_;
    std::unique_ptr<brisol::State> state_;
    std::unique_ptr<std::istringstream> in_;
    std::ostringstream out_;
    std::string stop_message_;
};

}  // namespace brisol_test
