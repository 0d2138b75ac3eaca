// Minimum files: Mi0, positions, local Courant numbers by hand, the
// temperature band and its warning, the file names.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/brisol/output/output_test_support.h"
#include "brisol/output/minmaxout.h"
#include "brisol/properties/liquid_properties.h"
#include "common/console.h"

namespace brisol {
namespace {

namespace fs = std::filesystem;

class MinmaxoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        st = std::make_unique<State>();
        pt = std::make_unique<PropertyTables>();
        dir = testing::fresh_scratch_dir();
        testing::set_output_dir(*st, dir);
        st->SCHALTER.JOBNAME = "j1";
        st->STEUERCOM.LJOBNAME = 2;
        st->STEUERCOM.LSTUNIT = 16;
        st->STOFFDAT.DENS.fill(1000.0);
        st->units.open(16, (dir / "listing").string(), common::OpenStatus::replace);
        input.str("\n\n");
        common::console::redirect_for_tests(&input, &output);
        grid(1, 2);
    }
    void TearDown() override {
        common::console::redirect_for_tests(nullptr, nullptr);
        st->units.close_all();
    }
    void grid(int ncomp, int ntot) {
        auto& sc = st->STEUERCOM;
        sc.NLAY = 1, sc.NROW = 1, sc.NCOL = 3, sc.NCELL = 3;
        sc.N_ncomp = ncomp, sc.N_comptot = ntot;
        const std::size_t n = 3;
        C.assign(n * std::size_t(ntot), 0.0), R.assign(n * std::size_t(ntot), 1.0);
        PL.assign(n, 1e5), Q0.assign(n, 0.0), QY.assign(n, 0.0);
        DX.assign(n, 1.0), DY.assign(n, 1.0), B.assign(n, 1.0);
        CODES.assign(2 * n, 1), lmcc = {7, 8, 9};
        RECH.assign(n, 0.0), IRCH.assign(n, 1);
    }
    void call(int nunkt = 0, int kstp = 1) {
        MINMAXOUT(*st, *pt, 1.5, 2.0, C, PL, Q0, QY, Q0, DX, DY, B, R, CODES, lmcc, RECH, IRCH,
                  WELL, DRN, RIV, GHB, 1, nunkt, 4, kstp);
    }
    std::vector<std::string> lines(const std::string& name) {
        st->units.flush_all();
        auto out = testing::file_lines(dir / name);
        return out;
    }
    static std::vector<double> numbers(const std::string& l) { return testing::line_numbers(l); }

    std::unique_ptr<State> st;
    std::unique_ptr<PropertyTables> pt;
    fs::path dir;
    std::istringstream input;
    std::ostringstream output;
    std::vector<double> C, R, PL, Q0, QY, DX, DY, B, RECH, WELL, DRN, RIV, GHB;
    std::vector<int> CODES, lmcc, IRCH;
};

// Mi0 counts the lowerings of the running minimum to a negative value.
TEST_F(MinmaxoutTest, Mi0CountsNegativeLowerings) {
    struct Case { std::vector<double> c; int mi0; int jmin, jmax; };
    const Case cases[] = {{{-1, -2, -3}, 3, 3, 1}, {{-3, -2, -1}, 1, 1, 3}, {{4, 4, 4}, 0, 1, 1}};
    for (const auto& c : cases) {
        SetUp();
        std::copy(c.c.begin(), c.c.end(), C.begin());
        call();
        const auto f = lines("j1_1.min");
        ASSERT_EQ(f.size(), 2u);
        EXPECT_EQ(f[0], "         Zeit        C-min  Mi0      COURANT   j   i   k   lmcc         "
                        "C-max      COURANT    j   i   k   lmcc");
        const auto v = numbers(f[1]);
        ASSERT_EQ(v.size(), 14u);
        EXPECT_EQ(v[2], c.mi0);
        EXPECT_EQ(v[4], c.jmin);
        EXPECT_EQ(v[7], lmcc[std::size_t(c.jmin - 1)]);
        EXPECT_EQ(v[10], c.jmax);
        EXPECT_EQ(v[13], lmcc[std::size_t(c.jmax - 1)]);
        EXPECT_EQ(lines("j1_2.min").size(), 1u);  // the temperature system has no unknowns
        st->units.close_all();
    }
}

// One Courant number by hand: near face 2000 kg in, far face 1000 kg out (over
// rho), recharge 0.5 and a well 3 in; dt 2 over dx dy b R = 2*5*0.5*2 = 10.
TEST_F(MinmaxoutTest, CourantNumberByHand) {
    CODES[0] = CODES[2] = 0;  // cell 2 alone is active
    C[1] = 2e-6;
    st->KOMPLIST.LIQLIST[0] = 1;
    QY[0] = 2000.0, QY[1] = 1000.0;
    DX[1] = 2.0, DY[1] = 5.0, B[1] = 0.5, R[1] = 2.0;
    st->PAKETCOM.RCHON = true;
    RECH[1] = 0.5;
    st->PAKETCOM.WELLON = true, st->STEUERCOM.NWELLS = 2;
    WELL.assign(2 * 25, 0.0);
    WELL[0] = 1, WELL[1] = 1, WELL[2] = 2, WELL[3] = 1, WELL[4] = 3.0;
    WELL[25] = -1, WELL[26] = 1, WELL[27] = 2, WELL[28] = 1, WELL[29] = 50.0;  // negative layer
    const double rho = rhol(*st, *pt, PL, 2, C);
    const double want = (2000.0 / rho + 0.5 + 3.0) * 2.0 / 10.0;
    EXPECT_NEAR(local_courant(*st, 2, 1, rho, 2.0, Q0, QY, Q0, DX, DY, B, R, RECH, IRCH, WELL,
                              DRN, RIV, GHB),
                want, 1e-14);
    call();
    const auto v = numbers(lines("j1_1.min")[1]);
    EXPECT_NEAR(v[1], 2.0, 1e-6);  // 2e-6 over F
    EXPECT_NEAR(v[3], want, 1e-5 * want);
    EXPECT_NEAR(v[9], want, 1e-5 * want);
    B[1] = 0.0;  // no positive divisor: Courant number 0
    EXPECT_EQ(local_courant(*st, 2, 1, rho, 2.0, Q0, QY, Q0, DX, DY, B, R, RECH, IRCH, WELL, DRN,
                            RIV, GHB),
              0.0);
}

// A quantity without an active cell: 1e10/u and -1e10/u with zero positions.
TEST_F(MinmaxoutTest, NoActiveCellShowsMarkers) {
    CODES[0] = CODES[1] = CODES[2] = 0;
    call();
    const auto v = numbers(lines("j1_1.min")[1]);
    const std::vector<double> want{1.5, 1e10, 0, 0, 0, 0, 0, 0, -1e10, 0, 0, 0, 0, 0};
    EXPECT_EQ(v, want);
}

// The band is open by 0.1 on both sides; the warning reaches the listing in
// time step 1 only; the markers skip the check.
TEST_F(MinmaxoutTest, TemperatureBandAndWarning) {
    st->NAMENCOM.TBOUNDHI = 10.0, st->NAMENCOM.TBOUNDLO = 20.0;
    st->STEUERZUS.EWSBREAK = -1;
    const auto temperatures = [&](double a, double b, double c) { C[3] = a, C[4] = b, C[5] = c; };
    temperatures(10.0 - double(0.1f), 15.0, 20.0 + double(0.1f));  // on the band's edges
    call(1, 1);
    EXPECT_TRUE(output.str().empty());
    temperatures(10.0 - double(0.1f), 5.0, 15.0);  // undershoot only, time step 1
    call(1, 1);
    const auto lst = lines("listing");
    ASSERT_EQ(lst.size(), 9u);
    EXPECT_EQ(lst[2], " WARNING: Heat flow has produced under/overflow of temperature at stress "
                      "period =     4 in     1 cells ");
    EXPECT_EQ(lst[4], "   Tmin= 5.000E+00, Tmin-admissible= 1.000E+01,  Tmax= 0.000E+00, "
                      "Tmax-admissible= 2.000E+01 \xB0" "C");
    temperatures(9.0, 5.0, 25.0);  // time step 2; cell 1 has temperature code 0
    CODES[3] = 0;
    output.str("");
    call(1, 2);
    const std::string console = output.str();
    EXPECT_NE(console.find("period =     4 in     2 cells "), std::string::npos) << console;
    EXPECT_NE(console.find("   Tmin= 5.000E+00, Tmin-admissible= 1.000E+01,  Tmax= 2.500E+01, "
                           "Tmax-admissible= 2.000E+01 \xC2\xB0" "C"),
              std::string::npos)
        << console;
    EXPECT_EQ(lines("listing").size(), 9u);  // not copied in time step 2
    EXPECT_EQ(input.tellg(), 2);             // each warning waited for one line
    st->NAMENCOM.TBOUNDHI = 99990.0;  // marker: no check
    output.str("");
    call(1, 1);
    EXPECT_TRUE(output.str().empty());
}

// File names: one digit below 10, two from 10 on.
TEST_F(MinmaxoutTest, FileNames) {
    grid(11, 12);
    call(1);
    EXPECT_TRUE(fs::exists(dir / "j1_1.min"));
    EXPECT_EQ(lines("j1_12.min").size(), 2u);
    EXPECT_EQ(st->STEUERCOM.MINFIRST, 1);
}

}  // namespace
}  // namespace brisol
