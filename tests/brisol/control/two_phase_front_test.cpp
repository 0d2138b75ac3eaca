// The oil-water flood (tests/jobs/brisol/oil_water_flood) in 500 steps of 72 s
// follows the Buckley-Leverett solution of its curves as it does in 20 steps,
// with each phase's mass closing within 1e-6 of its inventory. Some 20 s in a
// release build: labelled slow.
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

}  // namespace
}  // namespace brisol_test
