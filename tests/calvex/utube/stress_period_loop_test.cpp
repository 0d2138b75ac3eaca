// The stress-period loop of technology u: the output rule of a step as a
// table, and short water jobs run through SIMULU that meet the loop's edge
// cases: a period without steps, a step of a few microseconds, and the
// one-second pause of a plant that runs 24 hours a day, whose heat pump
// keeps drawing its demand from the ground.
#include "calvex/utube/stress_period_loop.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "calvex/utube/utube_driver.h"
#include "utube_test_support.h"

namespace calvex {
namespace {

namespace fs = std::filesystem;

TEST(StepGivesOutput, Table) {
    constexpr double kFullDay = 0.9999884259259261;  // 24 h less one second
    struct Case {
        int NSAEUL;
        double DT, share;
        int ISTEP, d;
        bool output;
    } cases[] = {
        {2, 3600, 0.5, 5, 10, true},
        {0, 3600, 0.5, 5, 10, false},         // no probe column
        {2, 1e-5, 0.5, 5, 10, false},         // a step of 1e-5 s or less
        {2, 1e-5, 0.5, 1, 10, false},         // also as the first step
        {2, 1.1e-5, 0.5, 5, 10, true},
        {2, 0.0864, kFullDay, 5, 10, false},  // pause below (1 - share) 172800 / 10 = 0.2 s
        {2, 0.0864, kFullDay, 1, 10, true},   // the run's first step
        {2, 0.3, kFullDay, 5, 10, true},
        {2, 0.0864, 0.999, 5, 10, true},      // share not above 0.999
        {2, 0.0864, 0.9991, 5, 10, false},    // 0.1555 s
        {2, 0.0864, 24.0, 5, 10, true},       // hours of the value mode: no pause steps
        {2, 0.0864, -1.0, 5, 10, true},       // hours not given
    };
    for (const Case& c : cases)
        EXPECT_EQ(step_gives_output(c.NSAEUL, c.DT, c.share, c.ISTEP, c.d), c.output)
            << c.NSAEUL << " " << c.DT << " " << c.share << " " << c.ISTEP;
}

// The numbers of a table line (D exponents read as E).
std::vector<double> numbers(std::string line) {
    for (char& c : line)
        if (c == 'D') c = 'E';
    std::vector<double> v;
    std::istringstream in(line);
    for (double x; in >> x;) v.push_back(x);
    return v;
}

// The step rows of a result table (its lines of 19 numbers).
std::vector<std::vector<double>> rows(const std::string& file) {
    std::vector<std::vector<double>> out;
    for (const std::string& line : test::read_records(file)) {
        std::vector<double> v = numbers(line);
        if (v.size() == 19) out.push_back(v);
    }
    return out;
}

class LoopJobTest : public test::JobFolderTest {
  protected:
    // The coaxial water job of two months with its time records replaced:
    // start date, period mode with hours per day, period count and end time,
    // and the period rows of the modes v and t.
    void write_job(const std::string& start, const std::string& mode, const std::string& periods,
                   const std::vector<std::string>& period_rows) {
        std::ifstream in(fs::path(JOBINPUT_TEST_DIR) / "data" / "koaxialsonde_wasser_two_months.dia",
                         std::ios::binary);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        std::ofstream out("koaxialsonde_wasser.dia", std::ios::binary);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const std::string& line = lines[i];
            if (line == " 1 10 2015") {
                out << start << "\n";
            } else if (line == " m 1 t -1.") {
                out << mode << "\n";
            } else if (line.rfind("   0   6.10000E+01", 0) == 0) {
                out << periods << "\n";
                if (!period_rows.empty()) {
                    out << " Daten je vorgegebene Stressperiode\n Endzeit, Leistung, Kopftemperatur\n"
                           " Max.Temp., Zirkulationsrate\n";
                    for (const std::string& row : period_rows) out << row << "\n";
                }
            } else {
                out << line << "\n";
            }
        }
    }
    // Runs the job from its job file: ENTER after the echoes of the job
    // file (`pauses`), no .inp, materials accepted, no restart, no listing,
    // accuracy V, print stop at the last period, ENTER after the run's own
    // notices (`notices`) and no field output.
    void run_job(int pauses, int notices) {
        test::set_job(state, "koaxialsonde_wasser");
        std::string answers = "f\n" + std::string(static_cast<std::size_t>(pauses), '\n') +
                              test::lines({"n", "a", "n", "n", "V", ""}) +
                              std::string(static_cast<std::size_t>(notices), '\n') +
                              test::lines({"n", "n", "n"});
        test::ConsoleScript console(answers);
        const auto lines = property_lines();
        stop = test::run_to_stop([&] { SIMULU(state, static_cast<int>(lines.size()), lines); });
        output = console.output();
        unread = console.unread_lines();
        state.units.close_all();
    }
    // The water and glycol tables of the job-input fixture with the ten
    // materials of the shipped property file: the fixture itself leaves
    // material 9, the default backfill, empty, which would insulate the
    // probe from the ground (conductivity 1e-30, no heat capacity).
    static std::vector<std::string> property_lines() {
        std::vector<std::string> lines;
        for (const std::string& l : test::jobinput_fixture("water_glycol.lines")) {
            if (l.rfind("#mat", 0) == 0) break;
            lines.push_back(l);
        }
        for (const std::string& l : test::refrigerant_materials()) lines.push_back(l);
        return lines;
    }
    State state;
    std::optional<common::Stop> stop;
    std::string output;
    int unread = 0;
};

// 24 operating hours a day on 30 and 31 October, then half a day of November:
// each day has 10 pause steps of 0.0864 s and 10 operating steps (d 10, e 2).
// The pause steps give no row except the run's first; November has no step
// (NSTEP 0) and still ends with its probe-file block and the output stop.
TEST_F(LoopJobTest, PauseStepsOfAFullDayAndAPeriodWithoutSteps) {
    write_job(" 30 10 2015", " m 1 t 24.", "   0   2.50000E+00  n       0", {});
    run_job(2, 0);
    ASSERT_FALSE(stop) << stop->message << output;
    EXPECT_EQ(unread, 0);
    EXPECT_EQ(state.ewscom.nstress, 2);
    const auto steps = rows("koaxialsonde_wasser_h2o_alle.res");
    ASSERT_EQ(steps.size(), 21u) << "the first pause step and 2 x 10 operating steps";
    EXPECT_NEAR(steps[0][0], 0.1 / 86400.0, 1e-10) << "the first pause step, days";
    // Day d: a pause of 10 x 0.1 s, then 10 operating steps of 8639.9 s.
    for (int d = 1; d <= 2; ++d)
        for (int m = 1; m <= 10; ++m) {
            const double t = d - 1 + (1.0 + m * 8639.9) / 86400.0;
            EXPECT_NEAR(steps[static_cast<std::size_t>(10 * (d - 1) + m)][0], t, 1e-5 * t)
                << "day " << d << ", operating step " << m;
        }
    EXPECT_EQ(test::read_records("ews.1").size(), 3u + 4u * 2u) << "a block for each period";
    EXPECT_TRUE(test::contains(output, " Ausgabe nach Stressperiode   2  Zeit=  2.000E+00 Tagen \n"))
        << "period 2 ends at the last step's time";
}

// The same plant of 8 kW heating 24 hours a day draws from the ground what
// its heat pump demands in every operating step: Pgeoth = 8 kW (1 - 1/COP)
// with the step's working number, within the 5 % of the inlet-temperature
// control and the three digits of the table fields.
TEST_F(LoopJobTest, AFullDayPlantDrawsItsDemandInEveryStep) {
    write_job(" 30 10 2015", " m 1 t 24.", "   0   2.50000E+00  n       0", {});
    run_job(2, 0);
    ASSERT_FALSE(stop) << stop->message << output;
    const auto steps = rows("koaxialsonde_wasser_h2o_alle.res");
    ASSERT_EQ(steps.size(), 21u);
    constexpr std::size_t kPgeoth = 2, kPtotal = 4, kCOP = 16;
    for (std::size_t n = 1; n < steps.size(); ++n) {
        const std::vector<double>& row = steps[n];
        ASSERT_GT(row[kCOP], 1.0) << "step " << n;
        const double demand = 8.0 * (1.0 - 1.0 / row[kCOP]);
        EXPECT_NEAR(row[kPgeoth], demand, 0.06 * demand) << "step " << n << ", t=" << row[0];
        EXPECT_NEAR(row[kPtotal], 8.0, 0.05 * 8.0) << "step " << n;
    }
}

// Mode t (times in seconds, one step per period): the second period ends
// 5e-6 s after the first, so its step gives no row; the third step runs
// from that end to 7200 s. The probe file gets a block for each period.
TEST_F(LoopJobTest, AStepOfMicrosecondsGivesNoRow) {
    write_job(" 1 10 2015", " t 1 t -1.", "   3   0.00000E+00  n       0",
              {" 3600.  6. 0. 16. 0.5", " 3600.000005  6. 0. 16. 0.5", " 7200.  6. 0. 16. 0.5"});
    run_job(3, 1);  // the step's own notice of a very small step waits for ENTER
    ASSERT_FALSE(stop) << stop->message << output;
    EXPECT_EQ(unread, 0);
    const auto steps = rows("koaxialsonde_wasser_h2o_alle.res");
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_NEAR(steps[0][0], 3600.0, 1e-3) << "seconds in mode t";
    EXPECT_NEAR(steps[1][0], 7200.0, 1e-3);
    EXPECT_EQ(test::read_records("ews.1").size(), 3u + 4u * 3u);
}

}  // namespace
}  // namespace calvex
