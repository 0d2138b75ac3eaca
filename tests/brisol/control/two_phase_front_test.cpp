// The oil-water flood (tests/jobs/brisol/oil_water_flood) in 500 steps of 72 s
// follows the Buckley-Leverett solution of its curves as it does in 20 steps,
// on its cells of 1 m and on 200 cells of 0.25 m, with each phase's mass
// closing within 1e-6 of its inventory. Some 20 s in a release build:
// labelled slow.
#include <string>
#include <vector>

#include "two_phase_run_fixture.h"

namespace brisol_test {
namespace {

TEST_F(TwoPhaseRun, OilWaterFloodInShortStepsFollowsBuckleyLeverett) {
    copy_case("oil_water_flood");
    replace_in("job.bas", " 3.600E+04        20", " 3.600E+04       500");
    ASSERT_EQ(run_job(), -1) << stop_message_ << "\n" << output();
    expect_buckley_leverett(state().FELDDESK.SWAT);
    expect_masses_close(1.0E-6);
}

// The same 50 m on 200 cells of 0.25 m: the first system of its flow solve
// (water at Sw 0.15 nearly immobile, each gas row solving for its saturation)
// ran the solver to its maximum, and so did the step reductions after it, so
// the run stopped in its first time step. It now ends with both masses closed
// and follows Buckley-Leverett as on cells of 1 m.
TEST_F(TwoPhaseRun, OilWaterFloodOnQuarterMetreCellsEnds) {
    copy_case("oil_water_flood");
    const auto cells = [](int count, const char* last) {
        std::string row;
        for (int c = 1; c < count; ++c) row += "  1";
        return row + last;
    };
    replace_in("job.bas", "         1         1        50         1         1",
               "         1         1       200         1         1");
    replace_in("job.bas", "(50I3)                       3", "(200I3)                      3");
    replace_in("job.bas", cells(50, " -1"), cells(200, " -1"));
    replace_in("job.bas", " 3.600E+04        20", " 3.600E+04       500");
    replace_in("job.bcf", "         0    1.0000\n         0    0.0100",
               "         0    0.2500\n         0    0.0100");
    replace_in("job.btn", "         1         1        50         1",
               "         1         1       200         1");
    replace_in("job.btn", "         0    1.0000\n         0    0.0100",
               "         0    0.2500\n         0    0.0100");
    replace_in("job.btn", "         1         1        25", "         1         1       100");
    replace_in("job.btn", "         1         1        49", "         1         1       199");
    replace_in("job.rho", "1 1 1 1 1 49 1\n1 1 1 1 50 50 -1", "1 1 1 1 1 199 1\n1 1 1 1 200 200 -1");
    replace_in("job.rho", "1 1 1 1 1 50 1.0", "1 1 1 1 1 200 1.0");
    replace_in("job.rho", "1 1 1 1 1 50 0.15", "1 1 1 1 1 200 0.15");
    replace_in("job.rho", "1 1 1 1 1 50 1\n", "1 1 1 1 1 200 1\n");
    ASSERT_EQ(run_job(), -1) << stop_message_ << "\n" << output();
    expect_masses_close(1.0E-6);
    expect_buckley_leverett(state().FELDDESK.SWAT, 200);
}

}  // namespace
}  // namespace brisol_test
