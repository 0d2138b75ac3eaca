// FLUIDBUDGET and TIMESUMMARY: listing blocks and flowrate.dat as written by
// gfortran for the same formats, worked totals and discrepancies.
#include "brisol/flowpackages/fluid_budget.h"

#include <gtest/gtest.h>

#include "tests/brisol/flowpackages/flow_test_support.h"

namespace {

using namespace flowtest;

class FluidBudgetTest : public FlowTest {
protected:
    void SetUp() override {
        FlowTest::SetUp();
        ASSERT_EQ(units().open(7555, (dir() / "flowrate.dat").string(),
                               common::OpenStatus::replace), 0);
    }
    std::vector<std::string> flowrate() {
        units().flush(7555);
        return file_records(dir() / "flowrate.dat");
    }
    void term(int t, const std::string& name, double cin, double cout, double rin, double rout) {
        state.ZEITCOM.BILNAM[std::size_t(t - 1)] = name;
        state.ZEITCOM.BILVAL[std::size_t(t - 1)] = {cin, cout, rin, rout};
    }
    void run(int nbil, double totim = 5.0) {
        brisol::FLUIDBUDGET(state, LISTING, nbil, state.ZEITCOM.BILNAM, state.ZEITCOM.BILVAL, 2, 3,
                            17, totim, state.BILANZCOM.MASSBUDSTATE);
    }
};

TEST_F(FluidBudgetTest, NoTermsWritesNothing) {
    run(1);
    EXPECT_TRUE(listing().empty());
    EXPECT_TRUE(flowrate().empty());
    EXPECT_EQ(state.BILANZCOM.MASSBUDSTATE, 0);
}

TEST_F(FluidBudgetTest, ListingBlocksAndFlowrateRows) {
    term(1, "    Liqu\xED" "d-WELLS", 20.0, 0.0, 1.0, 0.0);
    term(2, "          DRAINS", 0.0, 19.8, 0.0, 0.99);
    run(3);
    const std::vector<std::string> L = listing();
    ASSERT_EQ(L.size(), 31u);
    const std::string blank37(37, ' ');
    EXPECT_EQ(L[2], "           TIME STEP FLUID MASS budget for entire model after STEP       17,"
                    " TIME STEP     2 IN STRESS PERIOD   3");
    EXPECT_EQ(L[3], std::string(21, ' ') + std::string(77, '-'));
    EXPECT_EQ(L[5], std::string(58, ' ') + "IN [kg/time]" + std::string(17, ' ') + "OUT [kg/time]");
    EXPECT_EQ(L[7], blank37 + "    Liqu\xED" "d-WELLS:   1.0000000E+00" + std::string(13, ' ') +
                        "  0.0000000E+00");
    EXPECT_EQ(L[10], std::string(30, ' ') + "                [TOTAL]:   1.0000000E+00" +
                         std::string(13, ' ') + "  9.9000000E-01");
    EXPECT_EQ(L[12], std::string(40, ' ') + "                  NET (IN - OUT):   1.0000000E-02");
    // 100 x 0.01 / 0.995 = 1.005
    EXPECT_EQ(L[13], std::string(40, ' ') + "           DISCREPANCY (PERCENT):    1.01    ");
    EXPECT_EQ(L[17], "                     TOTAL FLUID MASS budget for entire model after STEP"
                     "       17, TIME STEP     2 in STRESS PERIOD   3");
    EXPECT_EQ(L[20], std::string(58, ' ') + "IN [kg]" + std::string(22, ' ') + "OUT [kg]");
    EXPECT_EQ(L[23], blank37 + "          DRAINS:   0.0000000E+00" + std::string(13, ' ') +
                         "  1.9800000E+01");
    EXPECT_EQ(L[28], std::string(40, ' ') + "           DISCREPANCY (PERCENT):    1.01    ");
    // The rates miss their balance by more than 1 %: the step is named.
    const std::string warning = " WARNING: time step    2 of stress period   3 not balanced, fluid"
                                " mass discrepancy (PERCENT):   1.01     !";
    EXPECT_EQ(L[30], warning);
    EXPECT_EQ(console(), std::vector<std::string>{warning});

    const std::vector<std::string> F = flowrate();
    ASSERT_EQ(F.size(), 3u);
    EXPECT_EQ(F[0], "  mass-flowrate (kg/time):  in   -  out  *** TOTAL CUMULATIVE MASS (kg):  IN  - OUT");
    EXPECT_EQ(F[1], "      time        " "    Liqu\xED" "d-WELLS" "            " "          DRAINS"
                    "            " "    Liqu\xED" "d-WELLS" "            " "          DRAINS");
    EXPECT_EQ(F[2], " 5.00000E+00   1.00000E+00   0.00000E+00   0.00000E+00   9.90000E-01  "
                    " 2.00000E+01   0.00000E+00   0.00000E+00   1.98000E+01");
    EXPECT_EQ(state.BILANZCOM.MASSBUDSTATE, -1);
    run(3);  // header once, one row per step
    EXPECT_EQ(flowrate().size(), 4u);
}

// A rate discrepancy above 1 % either way is reported on the console and in
// the listing; one within 1 % (or in the cumulative masses only) is not.
TEST_F(FluidBudgetTest, OnlyAStepWhoseRatesMissTheirBalanceIsReported) {
    struct Case {
        double rin, rout, cin, cout;
        bool reported;
    };
    for (const Case& c : {Case{1.0, 0.995, 1.0, 1.0, false}, Case{1.0, 0.98, 1.0, 1.0, true},
                          Case{0.98, 1.0, 1.0, 1.0, true}, Case{1.0, 1.0, 1.0, 0.5, false}}) {
        const std::size_t before = console().size();
        term(1, "     STORAGE-liq", c.cin, 0.0, c.rin, 0.0);
        term(2, "          DRAINS", 0.0, c.cout, 0.0, c.rout);
        run(3);
        EXPECT_EQ(console().size() - before, c.reported ? 1u : 0u) << c.rin << " " << c.rout;
        EXPECT_EQ(listing().back().find(" WARNING: time step") == 0, c.reported);
    }
}

// Round-off is not reported: a step whose in - out lies within 1e-6 of the
// run's mean throughput (cumulative in + out over 2 TOTIM), or within 1e-9
// kg/s (a model at rest), is not named even at a large percentage; an
// imbalance above both is, also when all flows of the run are small.
TEST_F(FluidBudgetTest, RoundOffAgainstTheRunsThroughputIsNotReported) {
    struct Case {
        const char* what;
        double rin, rout, cin, cout, totim, secperunit;
        bool reported;
    };
    for (const Case& c : {
             // the gas box late in its run: -36 % of 6e-16 kg/s after 1008 kg in 1e6 s
             Case{"gas box", 5.0068476e-16, 7.2274326e-16, 1008.3265, 1008.3265, 1.0e6, 1.0, false},
             // a column at rest: -61 % of 4e-14 kg/s, the run's flows round-off too
             Case{"at rest", 2.7e-14, 5.0e-14, 3.0e-11, 3.1e-11, 1.0e3, 1.0, false},
             // the same in days: the floor is 1e-9 kg/s, 8.64e-5 kg/d
             Case{"at rest, days", 2.3e-9, 4.3e-9, 3.0e-6, 3.1e-6, 10.0, 86400.0, false},
             // 10 % of 1e-6 kg/s in a run of the same flows: reported
             Case{"small flows", 1.0e-6, 0.9e-6, 1.0e-3, 0.9e-3, 1.0e3, 1.0, true},
             // 2 % of a step whose flows are 1e-3 of the run's mean: 2e-5 of it, reported
             Case{"late step", 1.0, 0.98, 1.0e3, 1.0e3, 1.0, 1.0, true},
             // 2 % of a step whose flows are 1e-5 of the run's mean: 2e-7 of it
             Case{"tail", 10.0, 9.8, 1.0e6, 1.0e6, 1.0, 1.0, false},
         }) {
        state.STEUERCOM.SECPERUNIT = c.secperunit;
        const std::size_t before = console().size();
        term(1, "     STORAGE-liq", c.cin, 0.0, c.rin, 0.0);
        term(2, "          DRAINS", 0.0, c.cout, 0.0, c.rout);
        run(3, c.totim);
        EXPECT_EQ(console().size() - before, c.reported ? 1u : 0u) << c.what;
        EXPECT_EQ(listing().back().find(" WARNING: time step") == 0, c.reported) << c.what;
    }
}

TEST_F(FluidBudgetTest, ZeroRatesGiveDiscrepancyZero) {
    term(1, "     STORAGE-liq", 0.0, 0.0, 0.0, 0.0);
    run(2);
    const std::vector<std::string> L = listing();
    EXPECT_EQ(L[12], std::string(40, ' ') + "           DISCREPANCY (PERCENT):    0.00    ");
}

TEST_F(FluidBudgetTest, TwelveTermsGiveOneHeaderRecordAndRowsOf49Numbers) {
    for (int t = 1; t <= 12; ++t) term(t, "          TERM" + std::to_string(10 + t), t, t, t, t);
    run(13);
    const std::vector<std::string> F = flowrate();
    ASSERT_EQ(F.size(), 3u);
    EXPECT_EQ(F[1].size(), 12u + 24u * 28u - 6u);  // no trailing blanks
    EXPECT_EQ(F[2].size(), 49u * 14u - 2u);
}

TEST_F(FluidBudgetTest, TimeSummaryInAnUndefinedUnitAndInYears) {
    brisol::TIMESUMMARY(state, 4, 2, 1.5, 3.0, 10.0, 0, LISTING, 1.0, 2.0);
    std::vector<std::string> L = listing();
    ASSERT_EQ(L.size(), 7u);
    EXPECT_EQ(L[0], "0");
    EXPECT_EQ(L[3], "          TIME SUMMARY AT END OF TIME STEP    4 IN STRESS PERIOD  2");
    EXPECT_EQ(L[4], std::string(21, ' ') + "     TIME STEP LENGTH =    1.50000    ");
    EXPECT_EQ(L[6], std::string(21, ' ') + "TOTAL SIMULATION TIME =    10.0000    ");
    brisol::TIMESUMMARY(state, 4, 2, 1.0, 1.0, 1.0, 5, LISTING, 12345.678, 0.0);
    L = listing_from(7);
    ASSERT_EQ(L.size(), 10u);
    EXPECT_EQ(L[4], std::string(27, ' ') + "    SECONDS        MINUTES         HOURS" +
                        std::string(10, ' ') + "DAYS           YEARS");
    EXPECT_EQ(L[5], std::string(27, ' ') + std::string(75, '-'));
    EXPECT_EQ(L[8], " TOTAL SIMULATION TIME        0.315576E+08    525960.        8766.00    "
                    "    365.250        1.00000    ");
    EXPECT_EQ(L[9], " Total expense (unknowns*solveriterations+coeff.), P=  1.2345678D+04, C=  "
                    "0.0000000D+00");
}

}  // namespace
