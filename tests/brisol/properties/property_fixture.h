// Test fixture of the property library: a program state with a small grid,
// the property tables, a scripted console and a scratch directory.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "brisol/model/records.h"
#include "brisol/model/property_records.h"
#include "common/console.h"

namespace brisol::testing {

namespace fs = std::filesystem;

class PropertyTest : public ::testing::Test {
protected:
    void SetUp() override {
        st = std::make_unique<State>();
        pt = std::make_unique<PropertyTables>();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = fs::path(TEST_BINARY_DIR) / "scratch" /
              (std::string(info->test_suite_name()) + "." + info->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        set_input("");
    }

    void TearDown() override {
        common::console::redirect_for_tests(nullptr, nullptr);
        st->units.close_all();
    }

    /// Typed lines for the console (each wait takes one).
    void set_input(const std::string& text) {
        input.str(text);
        input.clear();
        output.str("");
        common::console::redirect_for_tests(&input, &output);
    }

    /// Number of typed lines taken so far from a script of newline-ended lines.
    int lines_taken() {
        const std::string all = input.str();
        const auto pos = input.tellg();
        const auto end = pos < 0 ? all.end() : all.begin() + std::streamoff(pos);
        return int(std::count(all.begin(), end, '\n'));
    }

    std::string console() const { return output.str(); }

    /// Grid and components: heat adds the temperature as the last quantity.
    void grid(int nrow, int ncol, int nlay, int ncomp, bool heat) {
        STEUERCOM& sc = st->STEUERCOM;
        sc.NROW = nrow;
        sc.NCOL = ncol;
        sc.NLAY = nlay;
        sc.NCELL = nrow * ncol * nlay;
        sc.N_ncomp = ncomp;
        sc.IHEAT = heat ? 1 : 0;
        sc.N_comptot = ncomp + (heat ? 1 : 0);
        sc.NCELLCOMP = sc.NCELL * sc.N_comptot;
        sc.IDUAL = 0;
    }

    /// Opens a listing file on unit 7.
    void open_listing() {
        listing = dir / "listing.lst";
        ASSERT_EQ(st->units.open(7, listing.string(), common::OpenStatus::replace), 0);
        st->STEUERCOM.LSTUNIT = 7;
    }

    std::string listing_text() {
        st->units.flush(7);
        std::ifstream f(listing);
        std::stringstream ss;
        ss << f.rdbuf();
        return ss.str();
    }

    void write_file(const fs::path& path, const std::string& text) {
        fs::create_directories(path.parent_path());
        std::ofstream f(path, std::ios::binary);
        f << text;
    }

    std::unique_ptr<State> st;
    std::unique_ptr<PropertyTables> pt;
    fs::path dir;
    fs::path listing;
    std::istringstream input;
    std::ostringstream output;
};

/// Sets an environment variable for the lifetime of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (old_.empty())
            ::unsetenv(name_);
        else
            ::setenv(name_, old_.c_str(), 1);
    }

private:
    const char* name_;
    std::string old_;
};

}  // namespace brisol::testing
