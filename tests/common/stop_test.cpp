// Stops and the main wrapper: exit status, the stop message, the end-of-run
// line, and floating point in flush-to-zero mode inside the body.
#include "common/stop.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cfloat>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>

#include "common/console.h"
#include "common/units.h"

namespace {

// Puts string streams in place of the console, so that a test can compare the printed text as one
// string. TearDown passes null pointers to drop the references to in_ and out_ before these
// members are destroyed.
class StopTest : public ::testing::Test {
protected:
    void SetUp() override { common::console::redirect_for_tests(&in_, &out_); }
    void TearDown() override { common::console::redirect_for_tests(nullptr, nullptr); }

    std::istringstream in_;
    std::ostringstream out_;
};

TEST_F(StopTest, StopRunCarriesStatusAndMessage) {
    try {
        common::stop_run(1, " ERROR: something is wrong");
        FAIL() << "stop_run returned";
    } catch (const common::Stop& stop) {
        EXPECT_EQ(stop.status, 1);
        EXPECT_EQ(stop.message, " ERROR: something is wrong");
    }
    try {
        common::stop_input_ended();
        FAIL() << "stop_input_ended returned";
    } catch (const common::Stop& stop) {
        EXPECT_EQ(stop.status, common::EXIT_INPUT_ENDED);
        EXPECT_EQ(stop.message, "console input ended");
    }
}

TEST_F(StopTest, VerifyNamesFileAndLineRelativeToTheSourceTree) {
    // VERIFY reports the line it stands on, two below this one. A line inserted between them makes
    // the expected message wrong.
    const int line = __LINE__ + 2;
    try {
        VERIFY(1 + 1 == 3, "arithmetic is broken");
        FAIL() << "VERIFY did not stop";
    } catch (const common::Stop& stop) {
        EXPECT_EQ(stop.status, common::EXIT_ERROR);
        EXPECT_EQ(stop.message, "INTERNAL ERROR at tests/common/stop_test.cpp:" +
                                    std::to_string(line) + ": arithmetic is broken");
    }
    EXPECT_NO_THROW(VERIFY(true, "never shown"));
}

struct RunCase {
    const char* what;
    std::function<void()> body;
    int status;
    // The whole console text, compared exactly. An empty string skips that comparison, for a
    // message that contains a line number and is searched for after the loop.
    std::string console;
};

TEST_F(StopTest, RunMainTurnsEachEndIntoItsStatus) {
    const RunCase cases[] = {
        {"normal end", [] { common::console::write_line(" done"); }, 0,
         " done\n Program finished.\n"},
        {"stop on error", [] { common::stop_run(1, " ERROR: bad input"); }, 1,
         " ERROR: bad input\n Program finished.\n"},
        {"stop without message", [] { common::stop_run(0); }, 0, " Program finished.\n"},
        {"console input ended", [] { common::stop_input_ended(); }, 2,
         "console input ended\n Program finished.\n"},
        {"other exception", [] { throw std::runtime_error("disk on fire"); }, 1,
         "ERROR: disk on fire\n Program finished.\n"},
        {"broken invariant", [] { VERIFY(false, "bug"); }, 1, ""},
    };
    for (const auto& c : cases) {
        // Each case expects its own end-of-run line and nothing from the case before, so the
        // console is redirected again and the collected text emptied.
        common::console::redirect_for_tests(&in_, &out_);
        out_.str("");
        common::UnitTable units;
        EXPECT_EQ(common::run_main(units, c.body), c.status) << c.what;
        if (!c.console.empty()) {
            EXPECT_EQ(out_.str(), c.console) << c.what;
        }
    }
    // out_ still holds the text of the last case, the broken invariant, so that case has to stay
    // at the end of the table.
    EXPECT_NE(out_.str().find("INTERNAL ERROR at tests/common/stop_test.cpp:"), std::string::npos);
    EXPECT_NE(out_.str().find(": bug\n Program finished.\n"), std::string::npos);
}

TEST_F(StopTest, EndOfRunLineIsWrittenOnce) {
    common::console::end_of_run();
    common::console::end_of_run();
    EXPECT_EQ(out_.str(), " Program finished.\n");
}

TEST_F(StopTest, BodyRunsWithFlushToZero) {
    // The floating-point environment is saved and put back so that a mode changed by run_main does
    // not reach the tests that follow.
    std::fenv_t saved;
    std::fegetenv(&saved);
    // Volatile keeps the compiler from working out the division beforehand, when the run-time mode
    // would not count. DBL_MIN / 4 is 2^-1024, which a double can still hold as a subnormal, so a
    // zero comes from flushing. The start value 1.0 also exposes a body that was not run.
    volatile double smallest_normal = DBL_MIN;
    double quarter = 1.0;
    common::UnitTable units;
    common::run_main(units, [&] { quarter = smallest_normal / 4.0; });
    std::fesetenv(&saved);
    EXPECT_EQ(quarter, 0.0) << "a result below the normal range must be flushed to zero";
}

}  // namespace
