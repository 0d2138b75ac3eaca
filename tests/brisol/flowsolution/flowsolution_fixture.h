// Test fixture of the flow solution: a program state with a small grid, its
// property tables, a scripted console and a listing file.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "brisol/model/property_records.h"
#include "brisol/model/records.h"
#include "common/console.h"
#include "common/stop.h"

namespace brisol::testing {

namespace fs = std::filesystem;

class FlowSolutionTest : public ::testing::Test {
public:
    void SetUp() override {
        st = std::make_unique<State>();
        pt = st->properties.get();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = fs::path(TEST_BINARY_DIR) / "scratch" /
              (std::string(info->test_suite_name()) + "." + info->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        set_input("");
        st->STOFFDAT.DENS[0] = 1000.0;
        st->STOFFDAT.VISC[0] = 1.0E-3;
        st->TEMPKON.TCONST = 10.0;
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

    std::string console() const { return output.str(); }

    /// Grid of nrow x ncol x nlay cells, one component, no heat, phase model.
    void grid(int nrow, int ncol, int nlay, int nphase = 0) {
        STEUERCOM& sc = st->STEUERCOM;
        sc.NROW = nrow;
        sc.NCOL = ncol;
        sc.NLAY = nlay;
        sc.NCELL = nrow * ncol * nlay;
        sc.N_ncomp = 1;
        sc.IHEAT = 0;
        sc.N_comptot = 1;
        sc.NCELLCOMP = sc.NCELL;
        sc.IDUAL = 0;
        sc.NPhase = nphase;
    }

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

    /// Runs `body`, which must stop the run with status 1; returns the console text.
    template <class F>
    std::string expect_stop(F body) {
        try {
            body();
        } catch (const common::Stop& s) {
            EXPECT_EQ(s.status, common::EXIT_ERROR);
            last_stop = s.message;
            return console();
        }
        ADD_FAILURE() << "the run did not stop";
        return console();
    }

    static int count_of(const std::string& text, const std::string& part) {
        int n = 0;
        for (std::size_t p = text.find(part); p != std::string::npos; p = text.find(part, p + 1))
            ++n;
        return n;
    }

    std::unique_ptr<State> st;
    PropertyTables* pt = nullptr;
    fs::path dir;
    fs::path listing;
    std::istringstream input;
    std::ostringstream output;
    std::string last_stop;
};

}  // namespace brisol::testing
