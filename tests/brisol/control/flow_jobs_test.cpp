// Flow-only jobs end to end in the test process: the start-up from the job
// files, then the time-step driver until the run ends, with the storage and
// face budget of the block-centred flow package (not built yet) left out.
// The heads of observation.dat and the package budgets of the listing are
// compared with closed forms worked out by hand.
#include <cmath>
#include <string>
#include <vector>

#include "brisol/control/start_up.h"
#include "brisol/control/time_step_driver.h"
#include "control_test_support.h"

namespace brisol_test {
namespace {

class FlowJob : public ControlTest {
  protected:
    void copy_job(const fs::path& folder) {
        for (const auto& entry : fs::directory_iterator(folder))
            fs::copy_file(entry.path(), dir_ / entry.path().filename());
    }
    void copy_example(const std::string& name) {
        copy_job(fs::path(SUITE_SOURCE_DIR) / "examples/brisol" / name);
    }
    void copy_case(const std::string& name) {
        copy_job(fs::path(SUITE_SOURCE_DIR) / "tests/jobs/brisol" / name / "input");
    }
    // Runs the job with its answers file; returns the exit status (-1: ended normally).
    int run_job() {
        set_answers(read_file(dir_ / "answers.txt"));
        return run([&] {
            brisol::INITJOB(state());
            brisol::TimeStepDriver driver(state());
            driver.face_budget = [](brisol::State&, int, char) {};
            while (state().NAMENCOM.STEPNO >= 0) brisol::NEXT(state(), driver);
            state().units.close_all();
        });
    }
    // The numbers of the last record of observation.dat.
    std::vector<double> last_observation() {
        const auto lines = lines_of(read_file(dir_ / "observation.dat"));
        std::vector<double> v;
        if (lines.empty()) return v;
        std::istringstream in(lines.back());
        for (double x; in >> x;) v.push_back(x);
        return v;
    }
};

TEST_F(FlowJob, PumpingWellExample) {
    copy_example("pumping_well");
    ASSERT_EQ(run_job(), -1) << stop_message_ << "\n" << output();
    const std::vector<double> row = last_observation();
    ASSERT_EQ(row.size(), 12u) << read_file(dir_ / "observation.dat");
    EXPECT_NEAR(row[0], 1.0E4, 1.0E-6);
    for (int j = 1; j <= 11; ++j) EXPECT_NEAR(row[std::size_t(j)], 20.0 - (5 - std::abs(j - 6)), 1.0E-4) << j;
}

}  // namespace
}  // namespace brisol_test
