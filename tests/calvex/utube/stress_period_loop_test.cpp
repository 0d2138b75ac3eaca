// The stress-period loop of technology u: the output rule of a step as a
// table, and short water jobs run through SIMULU that meet the loop's edge
// cases: a period without steps, a step of a few microseconds, and the
// one-second pause of a plant that runs 24 hours a day, whose heat pump
// keeps drawing its demand from the ground.
#include "calvex/utube/stress_period_loop.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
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

// Period sequences of a 50 m U-tube, plants h and k: value by value
// (10-day periods of six steps) with periods without load, the circulation
// on or off, heating and cooling and cooling powers of the plant; and
// monthly (September and October, 12 operating hours a day) with September
// a cooling month, with or without a cooling power, with the heat pump at
// night or in the month as well. In every period the rise of W-erdreich (the
// ground's heat, from the period's row of <job>.kum, which scales a period
// to the days of its month) equals the heat the fluid carried (the period's
// mean Pgeoth of the probe file times its length, which the step rows'
// Pgeoth give as well) within 1 % of the sequence's largest period heat;
// the cooling booked (.kum, probe file) is the heat the fluid carried into
// the ground in a cooling period and nothing otherwise; a period without
// load books no heat, delivers no power, and its fluid warms back toward the
// ground.
class PeriodSequenceTest : public test::JobFolderTest {
  protected:
    struct Sequence {
        const char* name;
        char plant;
        double cooling_power;  // kW, of the plant
        std::vector<std::string> rows;  // value by value: the period rows
        std::vector<char> kinds;  // h heating, c cooling, o without load (pump on), x pump off
        const char* months = nullptr;  // monthly from 1 September: the cooling months M1 .. M6
    };

    void run(const Sequence& q) {
        fresh();
        const std::string plant = std::string(1, q.plant) + ", 1800";
        const std::string values =
            "6, -3, " + std::to_string(q.cooling_power) + ", 0, 16, 0, 0.4, 45, 35";
        std::vector<std::string> answers = {"D", "U-Rohr Perioden, 50 m", "e, 1, 0", "2, 5.", plant};
        if (q.months == nullptr) {
            for (const std::string& a : {std::string("v, 6"), std::string("w, 0"), std::string("u"),
                                         values, std::to_string(q.rows.size())})
                answers.push_back(a);
            for (const std::string& r : q.rows) answers.push_back(r);
        } else {
            for (const char* a : {"m", "k", "12", "w, 0", "u"}) answers.push_back(a);
            for (const std::string& a : {values, std::string("1, 9, 2015"), std::string("61"),
                                         std::string(q.months)})
                answers.push_back(a);
        }
        for (const char* a : {"50, 10, 11.5, 100", "152, 0, 0", "32, 2.9, 32, 2.9", "g",
                              "18, 2450, 900, 2.4", "", "0", "n", "a", "", "n", "n", "V", "", "n",
                              "n", "n"})
            answers.push_back(a);
        std::string typed;
        for (const std::string& a : answers) typed += a + "\n";
        test::ConsoleScript console(typed);
        const auto lines = property_lines();
        const auto stop =
            test::run_to_stop([&] { SIMULU(state(), static_cast<int>(lines.size()), lines); });
        state().units.close_all();
        ASSERT_FALSE(stop) << stop->message << console.output();
        EXPECT_EQ(console.unread_lines(), 0) << q.name;
        check(q);
    }

    void check(const Sequence& q) {
        const auto steps = rows("u_rohr_h2o_alle.res");
        std::vector<std::vector<double>> months, blocks;
        std::vector<double> ends;
        for (const std::string& line : test::read_records("u_rohr_h2o.kum")) {
            const std::vector<double> v = numbers(line);
            if (v.size() == 8) months.push_back(v);
        }
        for (const std::string& line : test::read_records("ews.2")) {
            if (line.rfind("  Gesamt...", 0) == 0) blocks.push_back(numbers(line.substr(11)));
            const std::vector<double> v = numbers(line);
            if (line.find(',') == std::string::npos && line.rfind("  ", 0) != 0 && v.size() >= 3)
                ends.push_back(v[0]);
        }
        const std::size_t n = q.kinds.size();
        ASSERT_EQ(months.size(), n) << q.name;
        ASSERT_EQ(blocks.size(), n) << q.name;
        ASSERT_EQ(ends.size(), n) << q.name;
        if (q.months == nullptr) {
            ASSERT_EQ(steps.size(), 6 * n) << q.name;
        }
        constexpr double kMWh = 3.6e9;
        constexpr int kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        double scale = 0.0;
        for (std::size_t p = 0; p < n; ++p) {
            const double seconds = ends[p] - (p == 0 ? 0.0 : ends[p - 1]);
            scale = std::max(scale, std::abs(blocks[p][0]) * seconds / kMWh);
        }
        constexpr std::size_t kPgeoth = 2, kPtotal = 4, kTkopf = 5, kPkaelte = 7, kQzirk = 8;
        std::size_t first = 0;  // the period's first step row
        for (std::size_t p = 0; p < n; ++p) {
            const std::string at = std::string(q.name) + ", period " + std::to_string(p + 1);
            const double start = p == 0 ? 0.0 : ends[p - 1], seconds = ends[p] - start;
            std::size_t last = first;  // behind the period's last step row
            while (last < steps.size() && steps[last][0] * 86400.0 <= ends[p] + 1.0) ++last;
            ASSERT_GT(last, first) << at;
            // The program's month scale of a period shorter than its month.
            const int month = static_cast<int>(months[p][1]);
            ASSERT_TRUE(month >= 1 && month <= 12) << at;
            const float length = float(kMonthDays[month - 1]), days = float(seconds / 86400.0);
            const double kScale = days > 0.0f && days < length - 0.1f ? double(length / days) : 1.0;
            const double wall = months[p][3] / kScale, cooled = months[p][4] / kScale;
            const double fluid = blocks[p][0] * seconds / kMWh;
            const double cooling = blocks[p][1] * seconds / kMWh;
            double stepped = 0.0, before = start;
            for (std::size_t j = first; j < last; ++j) {
                stepped += steps[j][kPgeoth] * 1e3 * (steps[j][0] * 86400.0 - before) / kMWh;
                before = steps[j][0] * 86400.0;
            }
            EXPECT_NEAR(stepped, fluid, 0.005 * scale) << at;
            EXPECT_NEAR(wall, fluid, 0.01 * scale)
                << at << ": wall " << wall << " MWh, fluid " << fluid << " MWh";
            EXPECT_NEAR(cooled, cooling, 1e-4 * scale) << at;
            const char kind = q.kinds[p];
            if (kind == 'c') {
                EXPECT_LT(fluid, -0.1 * scale) << at;
                EXPECT_NEAR(cooling, fluid, 0.01 * scale) << at;
            } else {
                EXPECT_EQ(cooling, 0.0) << at;
                for (std::size_t j = first; j < last; ++j)
                    EXPECT_EQ(steps[j][kPkaelte], 0.0) << at << ", step " << j + 1;
            }
            if (kind == 'h') {
                EXPECT_GT(fluid, 0.1 * scale) << at;
            }
            if (kind == 'o' || kind == 'x') {
                EXPECT_EQ(fluid, 0.0) << at;
                for (std::size_t j = first; j < last; ++j) {
                    EXPECT_EQ(steps[j][kPgeoth], 0.0) << at << ", step " << j + 1;
                    EXPECT_EQ(steps[j][kPtotal], 0.0) << at << ", step " << j + 1;
                    EXPECT_EQ(steps[j][kQzirk] > 0.0, kind == 'o') << at << ", step " << j + 1;
                }
                // After a heating or cooling period the fluid returns toward
                // the ground's 10-11.5 °C.
                if (p > 0) {
                    const double head = steps[first][kTkopf], end = steps[last - 1][kTkopf];
                    EXPECT_LT(std::abs(end - 10.5), std::abs(steps[first - 1][kTkopf] - 10.5)) << at;
                    EXPECT_LE(std::abs(end - 10.5), std::abs(head - 10.5) + 0.01) << at;
                }
            }
            first = last;
        }
        EXPECT_EQ(first, steps.size()) << q.name;
    }

    // A fresh state and job in the test's folder.
    void fresh() {
        held = std::make_unique<State>();
        test::set_job(state(), "u_rohr");
    }
    State& state() { return *held; }
    static std::vector<std::string> property_lines() {
        std::vector<std::string> lines;
        for (const std::string& l : test::jobinput_fixture("water_glycol.lines")) {
            if (l.rfind("#mat", 0) == 0) break;
            lines.push_back(l);
        }
        for (const std::string& l : test::refrigerant_materials()) lines.push_back(l);
        return lines;
    }
    std::unique_ptr<State> held;
};

TEST_F(PeriodSequenceTest, HeatOfEveryPeriodIsTheHeatTheFluidCarried) {
    const Sequence sequences[] = {
        {"pump on without load between heating", 'h', 0.0,
         {"10, 2, -3, 16, 0.4", "20, 0, -30, 16, 0.4", "30, 2, -3, 16, 0.4"}, {'h', 'o', 'h'}},
        {"pump off without load, then heating", 'h', 0.0,
         {"10, 0, 0, 16, 0", "20, 6, -3, 16, 0.4"}, {'x', 'h'}},
        {"heating plant with a cooling power, pump off between", 'h', 2.0,
         {"10, 2, -3, 16, 0.4", "20, 0, 0, 16, 0", "30, 2, -3, 16, 0.4"}, {'h', 'x', 'h'}},
        {"air conditioning without cooling power", 'k', 0.0,
         {"10, -2, 16, 16, 0.4", "20, 2, -3, 16, 0.4", "30, 0, 20, 16, 0.4"}, {'c', 'h', 'o'}},
        {"air conditioning with a cooling power", 'k', 3.0,
         {"10, 2, -3, 16, 0.4", "20, -2, 16, 16, 0.4", "30, 0, 10, 16, 0.4"}, {'h', 'c', 'o'}},
        {"monthly air conditioning without cooling power", 'k', 0.0, {}, {'c', 'h'}, "5, 9"},
        {"monthly air conditioning, heat pump at night in September", 'k', 3.0, {}, {'h', 'h'},
         "5, 9, 9, 9"},
        {"monthly air conditioning with heat pump months", 'k', 3.0, {}, {'c', 'h'},
         "5, 9, 0, 0, 9, 9"},
    };
    for (const Sequence& q : sequences) run(q);
}

}  // namespace
}  // namespace calvex
