// Two-phase runs whose part steps meet hard states (a front entering rock near
// its residual water saturation, a cell reaching 1 - Sgr, a flood without
// capillarity) run to their end time with each phase's mass closing against
// its boundary terms; the oil-water flood follows the Buckley-Leverett
// solution of its own curves; the dominating-phase answer chooses the face
// rule; a production well of low mobility says what it delivers.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "two_phase_run_fixture.h"

namespace brisol_test {
namespace {

// Two-phase runs whose states were hard for the face rule and the part-step
// control; each runs to its end time with each phase's mass closing within
// 1e-6 of its inventory, every step's budget within 0.01 % and every
// saturation within 0..1:
//  - the oil-water flood of 50 cells of 1 m, water at 1e-6 m3/s into oil
//    (800 kg/m3, 2 mPa s) at Sw 0.15 (Swr 0.10), in 20 steps, whose profile
//    follows Buckley-Leverett (expect_buckley_leverett);
//  - the closed column of 20 layers of 0.25 m (Brooks-Corey Swr 0.15, Sgr
//    0.05, pd 0.05 bar) whose water sinks to its bottom cells;
//  - the water flood of tests/jobs/brisol/water_flood (water at 20 m and Sw
//    0.95 = 1 - Sgr in cell 1, gas at 1 bar) with Brooks-Corey capillarity
//    (Swr 0.1, Sgr 0.05, pd 0.05 bar) into rock at Sw 0.15, in 200 steps of
//    5000 s, and the same flood without capillarity into rock at Sw 0.12 and
//    0.15, and at the residual 0.1 with a primary storage of 1e-6 (whose
//    elastic mass budget_0.dat does not hold: its listing's budget closes at
//    every step). Water keeps entering cells whose gas is at its residual saturation:
//    a face once carried their trapped gas on (the face saturation was the
//    mean of the two cells) so that Sw climbed past 1, and a capillary row at
//    Sw above 1 - Sgr took pg - pl as 0 where the curve gives 0.05 bar.
TEST_F(TwoPhaseRun, HardTwoPhaseRunsEnd) {
    struct Case {
        const char* name;
        const char* job;
        std::function<void()> setup;
        double end;
        bool inventory = true;  // budget_0.dat holds the whole mass
    };
    const std::string bc = "dataset 1 brooks-corey\n0.1 0.05 2.0 0.05 0.5\nende\n";
    const auto start_at = [&](const char* sw) {
        replace_in("job.rho", "1 1 1 1 2 11 0.1\n", "1 1 1 1 2 11 " + std::string(sw) + "\n");
    };
    const Case cases[] = {
        {"oil-water flood, 20 steps", "oil_water_flood", [] {}, 3.6E4},
        {"closed capillary-gravity column", "two_phase_column", [] {}, 1.0E6},
        {"flood with capillarity, 200 steps", "water_flood",
         [&] {
             write_file(dir_ / "job.inp", bc);
             start_at("0.15");
             replace_in("job.bas", "    1.0E06        20       1.3", "    1.0E06       200       1.0");
         },
         1.0E6},
        {"flood without capillarity at Sw 0.12", "water_flood", [&] { start_at("0.12"); }, 1.0E6},
        {"flood without capillarity at Sw 0.15", "water_flood", [&] { start_at("0.15"); }, 1.0E6},
        {"flood without capillarity at Sw 0.1 with storage", "water_flood",
         [&] {
             replace_in("job.bcf", "         0       0.0\n         0    1.0E-4",
                        "         0    1.0E-6\n         0    1.0E-4");
         },
         1.0E6, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        copy_case(c.job);
        c.setup();
        const std::size_t from = output().size();
        ASSERT_EQ(run_job(), -1) << stop_message_ << "\n" << output().substr(from);
        const auto budget = rows("budget_0.dat");
        ASSERT_FALSE(budget.empty());
        EXPECT_NEAR(budget.back()[0], c.end, 1.0E-6 * c.end);
        if (c.inventory) expect_masses_close(1.0E-6);
        for (const double d : step_discrepancies(read_file(dir_ / "job.lst")))
            EXPECT_LT(std::fabs(d), 1.0E-2);
        const brisol::FELDDESK& f = state().FELDDESK;
        const std::size_t n = std::size_t(state().STEUERCOM.NCELL);
        if (std::string(c.job) == "oil_water_flood") expect_buckley_leverett(f.SWAT);
        for (std::size_t m = 0; m < n; ++m) {
            if (f.IBOUND[m] <= 0 || f.IBOUND[n + m] <= 0) continue;
            EXPECT_GE(f.SWAT[m], 0.0) << m + 1;
            EXPECT_LE(f.SWAT[m], 1.0) << m + 1;
        }
    }
}

// The answer at the dominating-phase question decides the face relative
// permeabilities: a capital letter takes the upstream cell's alone, a small
// one the limiter. On the oil-water flood (20
// steps) pure upwinding smears the Buckley-Leverett shock over more cells, so
// the first cell still at the initial saturation lies further out, while the
// same water has entered (the masses close either way). Half the flood's
// time (10 steps) keeps the run short.
TEST_F(TwoPhaseRun, CapitalDominatingAnswerUpwindsTheFaceSaturation) {
    struct Profile {
        std::vector<double> sw;
        std::string listing;
    };
    const auto flood = [&](char letter) {
        TearDown();
        SetUp();
        copy_case("oil_water_flood");
        replace_in("job.bas", " 3.600E+04        20", " 1.800E+04        10");
        // The ninth answer is the dominating phase.
        std::vector<std::string> answers = lines_of(read_file(dir_ / "answers.txt"));
        answers.resize(std::max<std::size_t>(answers.size(), 9));
        answers[8] = std::string(1, letter);
        std::string text;
        for (const std::string& a : answers) text += a + "\n";
        write_file(dir_ / "answers.txt", text);
        const std::size_t from = output().size();
        EXPECT_EQ(run_job(), -1) << stop_message_ << "\n" << output().substr(from);
        expect_masses_close(1.0E-6);
        const std::vector<double>& sw = state().FELDDESK.SWAT;
        return Profile{std::vector<double>(sw.begin(), sw.begin() + 50),
                       read_file(dir_ / "job.lst")};
    };
    const Profile limiter = flood('n');
    const Profile upwind = flood('N');
    EXPECT_EQ(limiter.listing.find("UPWIND in 2-phase flow !"), std::string::npos);
    EXPECT_NE(upwind.listing.find("UPWIND in 2-phase flow !"), std::string::npos);
    // First cell (from the inflow) within 0.01 of the initial Sw 0.15.
    const auto reach = [](const std::vector<double>& sw) {
        std::size_t c = 0;
        while (c < sw.size() && sw[c] > 0.16) ++c;
        return c;
    };
    std::string both;
    for (std::size_t c = 0; c < 50; ++c)
        both += std::to_string(c + 1) + " " + std::to_string(limiter.sw[c]) + " " +
                std::to_string(upwind.sw[c]) + "\n";
    EXPECT_GT(reach(upwind.sw), reach(limiter.sw)) << both;
    double stored_limiter = 0.0, stored_upwind = 0.0;
    for (std::size_t c = 0; c < 50; ++c) stored_limiter += limiter.sw[c], stored_upwind += upwind.sw[c];
    // Water's density follows its pressure: the stored volumes agree within 1e-4.
    EXPECT_NEAR(stored_upwind, stored_limiter, 1.0E-4 * stored_limiter) << both;
}

// A production well of -2e-6 m3/s in the middle of a closed row of 30 cells of
// 10 x 10 x 10 m (gas at 1 bar over water, Brooks-Corey Swr 0.1, Sgr 0.05,
// lambda 2) takes each phase at its rate times the phase's relative
// permeability: at Sw 0.5 (Se = 0.4/0.85) water krl = Se^4 = 0.0490 of the
// 2e-3 kg/s the rate asks, gas the rate x krg = (1 - Se)^2 (1 - Se^4) = 0.2665
// x the gas density 1.275 x 273.16 / 283.16 kg/m3. Less than a tenth of the
// asked mass: one warning, on the console and in the listing, with the masses
// and the saturation. At Sw 0.9 the water alone (krl 0.78) gives no warning.
TEST_F(TwoPhaseRun, ProductionWellOfLowMobilitySaysWhatItDelivers) {
    const std::string head = " WARNING: production well    1 at cell k, i, j =    1    1   15 delivers";
    for (const char* sw : {"0.5", "0.9"}) {
        SCOPED_TRACE(sw);
        TearDown();
        SetUp();
        copy_case("two_phase_production");
        replace_in("job.rho", "1 1 1 1 1 30 0.5\n", "1 1 1 1 1 30 " + std::string(sw) + "\n");
        const std::size_t from = output().size();
        ASSERT_EQ(run_job(), -1) << stop_message_ << "\n" << output().substr(from);
        state().units.close_all();
        const std::string console = output().substr(from), listing = read_file(dir_ / "job.lst");
        const std::size_t at = console.find(head);
        if (std::string(sw) == "0.9") {
            EXPECT_EQ(at, std::string::npos) << console;
            EXPECT_EQ(listing.find(head), std::string::npos);
            continue;
        }
        ASSERT_NE(at, std::string::npos) << console;
        EXPECT_EQ(console.find(head, at + 1), std::string::npos);  // once in the period
        const std::size_t in_listing = listing.find(head);
        ASSERT_NE(in_listing, std::string::npos);
        EXPECT_EQ(listing.find(head, in_listing + 1), std::string::npos);
        double water = 0.0, gas = 0.0, asked = 0.0;
        ASSERT_EQ(std::sscanf(console.c_str() + at + head.size(),
                              "%lf kg of water and%lf kg of gas per time unit of the%lf", &water,
                              &gas, &asked),
                  3);
        const double Se = 0.4 / 0.85;
        const double krl = std::pow(Se, 4.0), krg = (1.0 - Se) * (1.0 - Se) * (1.0 - std::pow(Se, 4.0));
        EXPECT_NEAR(asked, 2.0E-3, 1.0E-9);
        EXPECT_NEAR(water, 2.0E-3 * krl, 0.01 * 2.0E-3 * krl);
        EXPECT_NEAR(gas, 2.0E-6 * krg * 1.275 * 273.16 / 283.16, 0.01 * 2.0E-6 * krg * 1.275);
        EXPECT_NE(console.find("at Sw = 0.500: each phase is taken at the rate times its relative "
                               "permeability", at),
                  std::string::npos);
        expect_masses_close(1.0E-6);
    }
}

}  // namespace
}  // namespace brisol_test
