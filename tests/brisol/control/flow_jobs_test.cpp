// Jobs end to end in the test process: the start-up from the job files, then
// the time-step driver until the run ends. The heads of observation.dat, the
// fluid budgets of flowrate.dat, the transport and heat budgets and the
// values of the .obs files are compared with closed forms and balances
// worked out by hand.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "job_run_fixture.h"

namespace brisol_test {
namespace {

class FlowJob : public JobRunTest {
  protected:
    // The obs files of the row's cells in `columns` (cell 1 fixed at 1000
    // mg/kg, x the distance from its centre in cells of 0.25 m) from time
    // t_min on against `expected`(x, t) in C/C0 within `tol`; returns the
    // rows compared.
    int compare_row(std::initializer_list<int> columns, double t_min,
                    const std::function<double(double, double)>& expected, double tol) {
        int compared = 0;
        for (const int column : columns) {
            const std::string number = std::to_string(column);
            const std::string file =
                "  1_  1_" + std::string(3 - std::min<std::size_t>(3, number.size()), ' ') +
                number + ".obs";
            const auto r = rows(file);
            EXPECT_GE(r.size(), 10u) << file;
            const double x = 0.25 * (column - 1);
            for (const auto& row : r) {
                if (row[0] < t_min) continue;
                EXPECT_NEAR(row.back() / 1000.0, expected(x, row[0]), tol)
                    << file << " at t = " << row[0];
                ++compared;
            }
        }
        return compared;
    }
    // Runs a case whose period record in `file` (length `length` as written,
    // `from` steps, factor 1) is rewritten to `steps` steps.
    int run_in_steps(const std::string& name, const std::string& length, int from, int steps,
                     const std::string& file = "job.bas") {
        copy_case(name);
        std::string bas = read_file(dir_ / file);
        char record[40];
        std::snprintf(record, sizeof record, "%s%10d       1.0", length.c_str(), from);
        const std::size_t at = bas.find(record);
        EXPECT_NE(at, std::string::npos) << record;
        if (at == std::string::npos) return 0;
        const std::size_t size = std::string(record).size();
        std::snprintf(record, sizeof record, "%s%10d       1.0", length.c_str(), steps);
        bas.replace(at, size, record);
        std::ofstream(dir_ / file, std::ios::binary) << bas;
        return run_job();
    }
    std::vector<double> last_observation() {
        const auto r = rows("observation.dat");
        return r.empty() ? std::vector<double>{} : r.back();
    }
    // True when the last flowrate.dat row holds a rate within `tol` of `rate`.
    bool has_rate(double rate, double tol) {
        const auto r = rows("flowrate.dat");
        if (r.empty()) return false;
        for (double v : r.back())
            if (std::fabs(v - rate) <= tol) return true;
        return false;
    }
    // Last flowrate.dat row: constant-head rate in and out (the second term,
    // after storage) and the rate discrepancy, sum in minus sum out.
    void expect_constant_heads(double in, double out, double tol) {
        const auto r = rows("flowrate.dat");
        ASSERT_FALSE(r.empty());
        const std::vector<double>& v = r.back();
        ASSERT_GE(v.size(), 5u);
        const std::size_t terms = (v.size() - 1) / 4;
        EXPECT_NEAR(v[3], in, tol);
        EXPECT_NEAR(v[4], out, tol);
        double sum = 0.0;
        for (std::size_t t = 0; t < terms; ++t) sum += v[1 + 2 * t] - v[2 + 2 * t];
        EXPECT_NEAR(sum, 0.0, tol) << read_file(dir_ / "flowrate.dat");
    }
    using Series = std::vector<std::vector<std::vector<double>>>;
    // The rows of the observation files `files`, one series per file.
    Series series(std::initializer_list<const char*> files) {
        Series all;
        for (const char* file : files) all.push_back(rows(file));
        return all;
    }
    // The observation files `files` of an upright job hold the times of the
    // row job's series `row`, one file each, and its last values within `tol`.
    void expect_same_series(const Series& row, std::initializer_list<const char*> files, double tol) {
        std::size_t p = 0;
        for (const char* file : files) {
            const auto col = rows(file);
            ASSERT_LT(p, row.size());
            ASSERT_EQ(col.size(), row[p].size()) << file;
            for (std::size_t r = 0; r < col.size(); ++r) {
                EXPECT_DOUBLE_EQ(col[r][0], row[p][r][0]) << file;
                EXPECT_NEAR(col[r].back(), row[p][r].back(), tol) << file << " at t = " << col[r][0];
            }
            ++p;
        }
    }
    void expect_heads(const std::function<double(int)>& h, double tol) {
        const std::vector<double> row = last_observation();
        ASSERT_EQ(row.size(), 12u) << read_file(dir_ / "observation.dat");
        for (int j = 1; j <= 11; ++j) EXPECT_NEAR(row[std::size_t(j)], h(j), tol) << j;
    }
};

// A liquid run without transport keeps its start-of-step level in HOLD
// (release_step_start_level), or, in a step of several part steps, in FELD050,
// or in its first step nowhere until it is formed from the start heads. The
// full path, FELD050 filled at the start and the shared level turned off,
// writes FELD050 at every step's end. All three give the same result files,
// byte for byte but for the cpu-time lines. A regression guard of the shared
// level against the full path.
TEST_F(FlowJob, StartOfStepLevelInHoldGivesTheFullPathsResults) {
    const auto numbers_of = [](const std::string& text) {
        std::string kept;
        for (const auto& line : lines_of(text)) {
            std::string lower = line;
            for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
            if (lower.find("cpu") == std::string::npos && lower.find("seconds") == std::string::npos &&
                lower.find("expense") == std::string::npos && lower.find("time used") == std::string::npos)
                kept += line + "\n";
        }
        return kept;
    };
    using Start = brisol::FELDDESK::StepStart;
    int several[3] = {0, 0, 0};
    for (const char* job : {"theis", "recharge", "drains_falling_head", "slow_transient",
                            "river_below_bottom", "pumped_below_top"}) {
        SCOPED_TRACE(job);
        std::vector<std::pair<std::string, std::string>> files[3];
        // 0: as the run goes, 1: without the start heads, 2: the full path.
        for (int path = 0; path < 3; ++path) {
            for (const auto& entry : fs::directory_iterator(dir_)) fs::remove_all(entry.path());
            copy_case(job);
            state_ = std::make_unique<brisol::State>();
            brisol::preset_records(*state_);
            set_answers(read_file(dir_ / "answers.txt"));
            int& parted = several[path];
            const int status = run([&] {
                brisol::INITJOB(state());
                brisol::TimeStepDriver driver(state());
                brisol::FELDDESK& f = state().FELDDESK;
                EXPECT_TRUE(f.hold_keeps_step_start);
                if (path >= 1) f.start_from_heads = false;
                if (path == 2) {
                    std::copy(f.HOLD.begin(), f.HOLD.end(), f.FELD050.begin());
                    f.hold_keeps_step_start = false;
                    f.step_start = Start::FELD050;
                }
                const auto step = driver.coupled_step;
                driver.coupled_step = [step, &parted](brisol::State& s, brisol::TimeStepDriver& d) {
                    step(s, d);
                    const Start at = s.FELDDESK.step_start;
                    if (s.FELDDESK.hold_keeps_step_start && at != Start::HOLD) ++parted;
                };
                while (state().NAMENCOM.STEPNO >= 0) brisol::NEXT(state(), driver);
                state().units.close_all();
            });
            ASSERT_EQ(status, -1) << stop_message_;
            for (const auto& entry : fs::directory_iterator(dir_))
                if (entry.is_regular_file())
                    files[path].emplace_back(entry.path().filename().string(),
                                             numbers_of(read_file(entry.path())));
            std::sort(files[path].begin(), files[path].end());
        }
        for (int path = 1; path < 3; ++path) {
            ASSERT_EQ(files[path].size(), files[0].size());
            for (std::size_t k = 0; k < files[0].size(); ++k) {
                EXPECT_EQ(files[path][k].first, files[0][k].first);
                EXPECT_TRUE(files[path][k].second == files[0][k].second)
                    << path << " " << files[0][k].first;
            }
        }
    }
    // The first step of a run starts with a short part step: each shared
    // path met steps of several part steps, the full path none.
    EXPECT_GT(several[0], 0);
    EXPECT_GT(several[1], 0);
    EXPECT_EQ(several[2], 0);
}

// 0.002 m3/s from column 6 of a row between heads of 20 m: 1 m per cell
// towards the well, already in the first row at 1/100 of the step.
TEST_F(FlowJob, PumpingWellExample) {
    copy_example("pumping_well");
    ASSERT_EQ(run_job(), -1) << stop_message_ << "\n" << output();
    const auto obs = rows("observation.dat");
    ASSERT_EQ(obs.size(), 2u);
    EXPECT_NEAR(obs[0][0], 100.0, 1.0E-9);
    EXPECT_NEAR(obs[1][0], 1.0E4, 1.0E-6);
    auto h = [](int j) { return 20.0 - (5 - std::abs(j - 6)); };
    for (int j = 1; j <= 11; ++j) EXPECT_NEAR(obs[0][std::size_t(j)], h(j), 1.0E-4) << j;
    expect_heads(h, 1.0E-4);
    EXPECT_TRUE(has_rate(2.0, 1.0E-6)) << read_file(dir_ / "flowrate.dat");
    expect_constant_heads(2.0, 0.0, 1.0E-6);
    // The whole-model inventory at the start and after the step: nine active
    // cells of 100 x 100 x 10 m, porosity 0.3, water of 1000 kg/m3 (the two
    // fixed-head cells are no part of it), also in this steady state.
    const auto budget = rows("budget_0.dat");
    ASSERT_EQ(budget.size(), 2u) << read_file(dir_ / "budget_0.dat");
    EXPECT_EQ(budget[0][0], 0.0);
    EXPECT_NEAR(budget[1][0], 1.0E4, 1.0E-6);
    for (const auto& row : budget) EXPECT_NEAR(row[1], 9 * 1.0E5 * 0.3 * 1000.0, 1.0);
}

// The pumping well at 0.025 m3/s, 12.5 times the example's rate: 12.5 m per
// cell towards the well, down to -42.5 m in a layer whose bottom is at 0 m.
// The confined rows keep that closed form, and every time step warns once, on
// the console and in the listing, of the seven cells (columns 3 to 9) whose
// heads lie below their bottoms, the first at column 3. The example's own
// rate keeps every head above the bottom and gives no warning.
TEST_F(FlowJob, HeadsBelowTheCellBottomsAreReported) {
    struct Case {
        const char* rate;
        int steps;
        double slope;
    };
    const std::string warning =
        " WARNING: heads below the cell bottoms in       7 cells, first cell k, i, j ="
        "    1    1    3, stress period   1, time step";
    for (const Case& c :
         {Case{"    -0.002", 1, 1.0}, Case{"    -0.025", 1, 12.5}, Case{"    -0.025", 3, 12.5}}) {
        SCOPED_TRACE(std::string(c.rate) + " in " + std::to_string(c.steps));
        TearDown();
        SetUp();
        copy_example("pumping_well");
        replace_in("pump.wel", "    -0.002", c.rate);
        replace_in("pump.bas", "    1.0E+4         1       1.0",
                   "    1.0E+4         " + std::to_string(c.steps) + "       1.0");
        const std::size_t from = output().size();
        ASSERT_EQ(run_job(), -1) << stop_message_ << "\n" << output();
        const auto& f = state().FELDDESK;
        for (int j = 1; j <= 11; ++j) {
            const double h = (f.HNEW[std::size_t(j - 1)] - 1.0E5) / (1000.0 * double(9.81f)) + 5.0;
            EXPECT_NEAR(h, 20.0 - c.slope * (5 - std::abs(j - 6)), 1.0E-4) << j;
        }
        // Once per time step, numbered 1, 2, 3, on the console and in the listing.
        const int expected = c.slope > 10.0 ? c.steps : 0;
        const std::string console = output().substr(from);
        for (const std::string& text : {console, read_file(dir_ / "pump.lst")}) {
            int count = 0;
            for (std::size_t at = text.find("heads below"); at != std::string::npos;
                 at = text.find("heads below", at + 1))
                ++count;
            EXPECT_EQ(count, expected) << text;
            for (int step = 1; step <= expected; ++step) {
                char number[16];
                std::snprintf(number, sizeof number, "%6d\n", step);
                EXPECT_NE(text.find(warning + number), std::string::npos) << step;
            }
        }
    }
}

// The same job in days (rate and period converted, K in m/s): the same heads,
// rates 86400 times.
TEST_F(FlowJob, PumpingWellInDays) {
    copy_case("pumping_well_days");
    ASSERT_EQ(run_job(), -1) << stop_message_ << "\n" << output();
    expect_heads([](int j) { return 20.0 - (5 - std::abs(j - 6)); }, 1.0E-4);
    EXPECT_TRUE(has_rate(172800.0, 1.0E-2)) << read_file(dir_ / "flowrate.dat");
}

// 1 kg/s along a row of 11 cells between 20 m and 10 m: 1 m per cell in
// observation.dat and in each point's .obs file, whose faces towards the next
// column carry 1 kg/s over 100 m x 10 m (1e-3 kg/(m2 s)), the row and layer
// faces nothing, and whose cells between the ends take in what they give.
TEST_F(FlowJob, SteadyRowBetweenFixedHeads) {
    copy_case("constant_heads");
    ASSERT_EQ(run_job(), -1) << stop_message_ << "\n" << output();
    expect_heads([](int j) { return 21.0 - j; }, 1.0E-4);
    expect_constant_heads(1.0, 1.0, 1.0E-6);
    for (int j = 1; j <= 11; ++j) {
        const std::string file = "  1_  1_" + std::string(j < 10 ? "  " : " ") +
                                 std::to_string(j) + ".obs";
        SCOPED_TRACE(file);
        const auto r = rows(file);
        ASSERT_EQ(r.size(), rows("observation.dat").size());
        const std::vector<double>& v = r.back();
        ASSERT_EQ(v.size(), 13u);
        EXPECT_NEAR(v[1], 21.0 - j, 1.0E-4);  // h
        EXPECT_NEAR(v[2], 21.0 - j, 1.0E-4);  // fresh-water head
        for (const std::size_t c : {3u, 4u, 7u, 8u}) EXPECT_EQ(v[c], 0.0) << c;
        EXPECT_NEAR(v[5], j > 1 ? 1.0E-3 : 0.0, 1.0E-8);   // qy-
        EXPECT_NEAR(v[6], j < 11 ? 1.0E-3 : 0.0, 1.0E-8);  // qy+
        if (j > 1 && j < 11) {
            EXPECT_NEAR(v[9], 0.0, 1.0E-6);  // q
        }
    }
}

// 1e-8 m/s on 100 m columns between heads of 20 m: h = 20 + 0.05 (j - 1)(11 - j);
// nine active columns take 0.9 kg/s.
TEST_F(FlowJob, RechargeParabola) {
    copy_case("recharge");
    ASSERT_EQ(run_job(), -1) << stop_message_ << "\n" << output();
    expect_heads([](int j) { return 20.0 + 0.05 * (j - 1) * (11 - j); }, 1.0E-4);
    EXPECT_TRUE(has_rate(0.9, 1.0E-6)) << read_file(dir_ / "flowrate.dat");
    expect_constant_heads(0.0, 0.9, 1.0E-6);
}

// An outlet of conductance 1e-3 m2/s at level 10 m in column 11, 20 m in
// column 1: ten aquifer faces of 1e-3 m2/s and the outlet in series carry
// 10 m / 11000 s/m2 = 9.09091e-4 m3/s.
TEST_F(FlowJob, OutletAsDrainRiverAndBoundary) {
    for (const char* kind : {"outlet_drain", "outlet_river", "outlet_boundary"}) {
        SCOPED_TRACE(kind);
        TearDown();
        SetUp();
        copy_case(kind);
        ASSERT_EQ(run_job(), -1) << stop_message_ << "\n" << output();
        expect_heads([](int j) { return 20.0 - 0.909091 * (j - 1); }, 5.0E-4);  // E11.4 rows
        EXPECT_TRUE(has_rate(0.909091, 1.0E-6)) << read_file(dir_ / "flowrate.dat");
    }
}

// 100 s in four steps of factor 2 without storage: a row after the first
// part step (1/100 of the first step) and after every step, all linear.
TEST_F(FlowJob, StepsWithoutStorage) {
    copy_case("steps_no_storage");
    ASSERT_EQ(run_job(), -1) << stop_message_ << "\n" << output();
    const auto obs = rows("observation.dat");
    const std::vector<double> times{0.0666667, 6.66667, 20.0, 46.6667, 100.0};
    ASSERT_EQ(obs.size(), times.size()) << read_file(dir_ / "observation.dat");
    for (std::size_t r = 0; r < obs.size(); ++r) {
        EXPECT_NEAR(obs[r][0], times[r], 1.0E-5 * times[r]) << r;
        EXPECT_NEAR(obs[r][1], 15.0, 1.0E-4) << r;
    }
}

// 41 x 41 cells of 10 m, 20 m on the outer ring, 0.01 m3/s from the centre:
// the centre lies Q/(4C) = 2.5 m below its neighbours, and between 50 m and
// 100 m the heads follow Thiem, Q ln 2 / (2 pi T) = 1.1032 m.
TEST_F(FlowJob, WellInASquareFollowsThiem) {
    copy_case("thiem");
    ASSERT_EQ(run_job(), -1) << stop_message_ << "\n" << output();
    const std::vector<double> row = last_observation();
    ASSERT_EQ(row.size(), 12u);
    EXPECT_NEAR(row[2] - row[1], 2.5, 2.5E-3);
    EXPECT_NEAR(row[11] - row[6], 1.1032, 0.02 * 1.1032);
}


// The last row of massflux.dat by column title: the cumulative IN and OUT of
// the term titled `title` (the second occurrence of a title, in capitals).
struct MassFlux {
    std::vector<std::string> titles;
    std::vector<double> last;
    std::pair<double, double> cumulative(const std::string& title) const {
        const std::size_t terms = titles.size() / 2;
        for (std::size_t t = terms; t < titles.size(); ++t)
            if (titles[t] == title) return {last[1 + 2 * t], last[2 + 2 * t]};
        ADD_FAILURE() << "no column " << title;
        return {0.0, 0.0};
    }
};

MassFlux mass_flux(const std::string& text) {
    const std::vector<std::string> l = test_files::lines_of(text);
    MassFlux m;
    if (l.size() < 3) return m;
    for (std::size_t p = 14; p < l[1].size(); p += 28) {
        std::string t = l[1].substr(p, 28);
        t.erase(0, t.find_first_not_of(' '));
        t.erase(t.find_last_not_of(' ') + 1);
        m.titles.push_back(t);
    }
    std::istringstream in(l.back());
    for (double x; in >> x;) m.last.push_back(x);
    EXPECT_EQ(m.last.size(), 1 + 2 * m.titles.size());
    return m;
}

// The river inflow job of 1.6e5 s in one step and in four: however many part
// steps a step holds, the budget books each at its own rates. Mass that entered
// 1000 kg/m3 x Q x 1e-3 x t = 13333 kg; the row holds, from the .obs files, 0.3
// x 1000 m3 x 1000 kg/m3 x C per cell; what left through the boundary is the
// difference, and the budget closes.
TEST_F(FlowJob, TracerBudgetClosesOverFewLongSteps) {
    const double Q = 10.0 / 120.0, t_end = 1.6E5;
    for (const int steps : {1, 4}) {
        SCOPED_TRACE(steps);
        TearDown();
        SetUp();
        ASSERT_EQ(run_in_steps("river_inflow", "  160000.0", 64, steps), -1) << stop_message_ << "\n" << output();
        double stored = 0.0;
        for (int column = 1; column <= 11; ++column) {
            const std::string file = "  1_  1_" + std::string(column < 10 ? "  " : " ") +
                                     std::to_string(column) + ".obs";
            const auto r = rows(file);
            ASSERT_FALSE(r.empty()) << file;
            EXPECT_NEAR(r.back()[0], t_end, 1.0E-6 * t_end);
            stored += 0.3 * 1000.0 * 1000.0 * r.back().back() * 1.0E-6;
        }
        const MassFlux m = mass_flux(read_file(dir_ / "massflux.dat"));
        const double entered = 1000.0 * Q * 1.0E-3 * t_end;
        const auto [in, none] = m.cumulative("RIVERS");
        EXPECT_NEAR(in, entered, 1.0E-4 * entered);
        EXPECT_EQ(none, 0.0);
        const auto [zero, out] = m.cumulative("HEAD DEPENDENT BOUNDARYS");
        EXPECT_EQ(zero, 0.0);
        EXPECT_NEAR(in + out, stored, 2.0E-3 * entered) << "stored " << stored;
        const auto mas = rows("job.MAS");
        ASSERT_FALSE(mas.empty());
        EXPECT_LT(std::fabs(mas.back()[4]), 0.01) << read_file(dir_ / "job.MAS");
    }
}

// The river job made transient: storage in every cell, all heads at 11 m at
// the start, 4 steps of 40000 s that the Courant limit splits into part steps
// while the heads still rise. Every step's flowrate.dat row must close, rates
// and cumulative masses: the river and boundary terms book what their part
// steps moved, as the storage term does. The job keeps its own pressure
// accuracy: near the steady state the solver's residual test, not a finer
// tolerance, keeps the through-flow balanced.
TEST_F(FlowJob, TransientRiverBudgetClosesOverPartSteps) {
    copy_case("river_inflow");
    replace_in("job.bas", "  160000.0        64       1.0", "  160000.0         4       1.0");
    replace_in("job.bas",
               "   19.17   18.33   17.50   16.67   15.83   15.00   14.17   13.33   12.50   11.67   10.83",
               "   11.00   11.00   11.00   11.00   11.00   11.00   11.00   11.00   11.00   11.00   11.00");
    // Transient; the storage factor before the conductivity, the second one after the bottom.
    replace_in("job.bcf", "         1         0   -1.0E30", "         0         0   -1.0E30");
    replace_in("job.bcf", "         0    1.0E-2\n         0       0.0\n",
               "         0       0.1\n         0    1.0E-2\n         0       0.0\n         0       1.0\n");
    ASSERT_EQ(run_job(), -1) << stop_message_ << "\n" << output();
    const auto r = rows("flowrate.dat");
    ASSERT_EQ(r.size(), 4u) << read_file(dir_ / "flowrate.dat");
    const std::size_t terms = (r.back().size() - 1) / 4;
    ASSERT_GE(terms, 4u);
    double stored_first = 0.0;
    for (const std::vector<double>& v : r) {
        double in = 0.0, out = 0.0, cin = 0.0, cout = 0.0;
        for (std::size_t t = 0; t < terms; ++t) {
            in += v[1 + 2 * t], out += v[2 + 2 * t];
            cin += v[1 + 2 * terms + 2 * t], cout += v[2 + 2 * terms + 2 * t];
        }
        if (stored_first == 0.0) stored_first = v[2];
        EXPECT_LT(std::fabs(in - out), 1.0E-5 * in) << "at " << v[0];
        EXPECT_LT(std::fabs(cin - cout), 1.0E-5 * cin) << "at " << v[0];
    }
    // The first step fills the storage at a rate that is a fair part of the inflow.
    EXPECT_GT(stored_first, 1.0) << read_file(dir_ / "flowrate.dat");
}

// The Ogata-Banks row in one step of 60 days (100 part steps of 0.6 days on 0.25 m cells): the
// tracer enters from the fixed-value first cell, the one exchange the transport rows
// weight between the two levels of a part step, the first part step against the
// step's start, and the budget closes within 0.05 %.
TEST_F(FlowJob, FixedValueInletBudgetOfOneLongStep) {
    ASSERT_EQ(run_in_steps("tracer_ogata_banks", "      60.0", 60, 1, "tracer.bas"), -1)
        << stop_message_ << "\n" << output();
    const MassFlux m = mass_flux(read_file(dir_ / "massflux.dat"));
    EXPECT_GT(m.cumulative("CONSTANT CONCENTRATION").first, 100.0);
    const auto mas = rows("tracer.MAS");
    ASSERT_EQ(mas.size(), 1u);
    EXPECT_LT(std::fabs(mas.back()[4]), 0.05) << read_file(dir_ / "tracer.MAS");
}

// Four rows of 21 cells of 0.25 m between fixed-head columns, the inlet heads
// falling along the column (10.03 to 10.00 m): the tracer enters from fixed
// values in rows 1 and 2 of the inlet, whose rows 3 and 4 are fixed-head
// transport unknowns; or from a block of fixed values three columns deep, of
// which two columns lie inside the model. The tracer those cells give
// (advection along the inlet column and into the model, dispersion, the
// cross-dispersion of the two-dimensional flow) and what the fixed heads take
// out are booked: the inventory of budget_0.dat (the cells' own masses) grows
// by the booked net inflow, and every step of the .MAS closes within 1e-3 %.
TEST_F(FlowJob, PartlyFixedInletBooksEveryExchange) {
    struct Case {
        const char* what;
        bool block;
    };
    for (const Case& c : {Case{"fixed values in part of the inlet column", false},
                          Case{"a fixed-value block reaching into the model", true}}) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        copy_case("partly_fixed_inlet");
        if (c.block) {
            const std::string inlet = "-1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1\n";
            const std::string block = "-1 -1 -1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1\n";
            replace_in("tracer.btn", inlet, block);
            replace_in("tracer.btn", inlet, block);
            const std::string start = "1. 0. 0. 0. 0. 0. 0. 0. 0. 0. 0. 0. 0. 0. 0. 0. 0. 0. 0. 0. 0.\n";
            const std::string full = "1. 1. 1. 0. 0. 0. 0. 0. 0. 0. 0. 0. 0. 0. 0. 0. 0. 0. 0. 0. 0.\n";
            replace_in("tracer.btn", start, full);
            replace_in("tracer.btn", start, full);
        }
        ASSERT_EQ(run_job(), -1) << stop_message_ << "\n" << output();
        const MassFlux m = mass_flux(read_file(dir_ / "massflux.dat"));
        const auto [fixed_in, fixed_out] = m.cumulative("CONSTANT CONCENTRATION");
        const auto [head_in, head_out] = m.cumulative("CONSTANT HEAD");
        const double in = fixed_in + head_in, out = fixed_out + head_out;
        EXPECT_GT(in, 500.0);
        EXPECT_LT(out, -400.0);
        const auto b0 = rows("budget_0.dat");
        ASSERT_EQ(b0.size(), 61u);
        EXPECT_NEAR(b0.back()[4] - b0.front()[4], in + out, 1.0E-5 * in);
        const auto mas = rows("tracer.MAS");
        ASSERT_EQ(mas.size(), 60u);
        for (const auto& r : mas) EXPECT_LT(std::fabs(r[4]), 1.0E-3) << "at " << r[0];
    }
}

// A well injecting 1 m3/d at 100 mg/kg (0.1 in units of 1e-3 kg/kg) for 10 days in
// the middle of a row of 21 cells whose ends the tracer does not reach, in one
// step and in ten: 1.0 kg well IN in massflux.dat and job.MAS, 1.0 kg of mobile
// component in budget_0.dat, a discrepancy below 0.01 %.
TEST_F(FlowJob, WellInjectionBudget) {
    for (const int steps : {1, 10}) {
        SCOPED_TRACE(steps);
        TearDown();
        SetUp();
        ASSERT_EQ(run_in_steps("well_injection", "      10.0", 1, steps), -1) << stop_message_ << "\n" << output();
        const MassFlux m = mass_flux(read_file(dir_ / "massflux.dat"));
        EXPECT_NEAR(m.cumulative("LIQUID-WELLS").first, 1.0, 1.0E-6);
        const auto mas = rows("job.MAS");
        ASSERT_EQ(mas.size(), std::size_t(steps));
        EXPECT_NEAR(mas.back()[0], 10.0, 1.0E-9);
        EXPECT_NEAR(mas.back()[1], 1.0, 1.0E-6);
        EXPECT_LT(std::fabs(mas.back()[4]), 0.01);
        const auto b0 = rows("budget_0.dat");
        ASSERT_EQ(b0.size(), std::size_t(steps + 1));
        EXPECT_EQ(b0.front()[4], 0.0);
        EXPECT_NEAR(b0.back()[4], 1.0, 1.0E-4);  // Mob.Comp. (kg), to the solver closure
        // The ends stay clean: nothing left through the fixed heads.
        EXPECT_NEAR(m.cumulative("CONSTANT HEAD").second, 0.0, 1.0E-9);
    }
}

// The tracer column example, one step of 100 days with sorption (R = 1 +
// 1800 x 1e-4 / 0.3 = 1.6): the tracer that left through the fixed-head cell
// is what the row lost, its mobile and adsorbed mass at the start (1.6 times
// the mobile mass; the start inventory counts no adsorbed mass) less both at
// the end. The front, 22.5 m down the row after 100 days, has sent less than
// a hundredth of it through the outlet; at least half a percent.
TEST_F(FlowJob, TracerColumnBudgetOfOneLongStep) {
    copy_example("tracer_column");
    ASSERT_EQ(run_job(), -1) << stop_message_ << "\n" << output();
    const auto b0 = rows("budget_0.dat");
    ASSERT_EQ(b0.size(), 2u);
    const double before = 1.6 * b0[0][4], after = b0[1][4] + b0[1][6];
    EXPECT_NEAR(b0[1][6], 0.6 * b0[1][4], 1.0E-6 * b0[1][4]);
    const MassFlux m = mass_flux(read_file(dir_ / "massflux.dat"));
    const auto [in, out] = m.cumulative("CONSTANT HEAD");
    EXPECT_EQ(in, 0.0);
    EXPECT_GT(-out, 0.005 * before);
    EXPECT_NEAR(-out, before - after, 1.0E-3 * (before - after));
    const auto mas = rows("tracer.MAS");
    ASSERT_EQ(mas.size(), 1u);
    EXPECT_LT(std::fabs(mas.back()[4]), 0.01) << read_file(dir_ / "tracer.MAS");
}

// The tracer column example with transport switched off in its job file: its
// transport packages (dispersion, reactions, source/sink mixing) still read
// their files into the arrays they fill, which a run without transport holds
// at full length only for them, and the flow between the fixed heads of 10
// and 9.5 m over the four cell distances is linear, 10 - 0.125 (j - 1) m.
TEST_F(FlowJob, RunWithoutTransportReadsItsTransportPackages) {
    copy_example("tracer_column");
    replace_in("tracer.rho", "n t c y m", "n t c n m");
    ASSERT_EQ(run_job(), -1) << stop_message_ << "\n" << output();
    const std::string listing = read_file(dir_ / "tracer.lst");
    EXPECT_NE(listing.find("LONG. DISPERSIVITY (AL)  =   1.000000"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "massflux.dat"));
    const std::vector<double> heads = last_observation();
    ASSERT_EQ(heads.size(), 3u) << read_file(dir_ / "observation.dat");
    EXPECT_NEAR(heads[0], 100.0, 1.0E-9);
    EXPECT_NEAR(heads[1], 9.875, 1.0E-6);
    EXPECT_NEAR(heads[2], 9.625, 1.0E-6);
}

// The tracer and heat column examples in their one step of 100 days, with the
// observation rows of every part step. The flow between the fixed heads of 10
// and 9.5 m over 40 m (K 1e-4 m/s, 8.64 m/d) is q = 0.108 m/d, and a cell of
// 10 m with porosity 0.3 allows the Courant step 0.75 x 0.3 x 10 m / q =
// 20.833 d. The first part step of the run is a hundredth of the step; the
// rest, 99 d, then goes in the fewest equal part steps within that limit:
// five of 19.8 d. Without a source no value leaves the range of the inlet and
// the start (tracer 0..1e5, temperature 10..30 °C). The heat column gets a
// probe well of rate 0 (its probe file tests/support/ews.7, whose heat flows
// the rate caps to nothing): the first step of the period with a probe well
// keeps the same part steps and writes the same observation rows.
TEST_F(FlowJob, ColumnTakesItsPartStepsAtTheCourantLimit) {
    struct Case {
        const char* example;
        bool probe;
    };
    const double courant = 0.75 * 0.3 * 10.0 / (1.0E-4 * 86400.0 * 0.5 / 40.0);
    ASSERT_NEAR(courant, 20.8333, 1.0E-4);
    const int parts = 1 + int(std::ceil(99.0 / courant));
    ASSERT_EQ(parts, 6);
    for (const Case& c :
         {Case{"tracer_column", false}, Case{"heat_column", false}, Case{"heat_column", true}}) {
        SCOPED_TRACE(std::string(c.example) + (c.probe ? " with a probe well" : ""));
        TearDown();
        SetUp();
        copy_example(c.example);
        replace_in("batch.con", "n  ! Crank", "N  ! Crank");
        if (c.probe) {
            fs::copy_file(fs::path(SUITE_SOURCE_DIR) / "tests/support/ews.7", dir_ / "ews.7");
            replace_in("heat.bas", "\n 11  0  0", "\n 11 12  0");
            write_file(dir_ / "heat.nam", read_file(dir_ / "heat.nam") + " 12  heat.wel\n");
            write_file(dir_ / "heat.wel",
                       "         1         0\n         1\n         1         1         3       "
                       "0.0ews.7\n");
        }
        ASSERT_EQ(run_job(), -1) << stop_message_ << "\n" << output();
        if (c.probe) {
            EXPECT_EQ(state().STEUERZUS.NPROBE, 1);
        }
        const bool heat = std::string(c.example) == "heat_column";
        for (const char* file : {"  1_  1_  2.obs", "  1_  1_  4.obs"}) {
            const auto r = rows(file);
            ASSERT_EQ(r.size(), std::size_t(parts)) << file << "\n" << read_file(dir_ / file);
            for (int k = 0; k < parts; ++k) {
                const double t = 1.0 + 99.0 * k / (parts - 1);
                EXPECT_NEAR(r[std::size_t(k)][0], t, 1.0E-6 * t) << file;
                const std::vector<double>& v = r[std::size_t(k)];
                const double tracer = heat ? v[v.size() - 2] : v.back();
                EXPECT_GE(tracer, 0.0) << file << " at t = " << t;
                EXPECT_LE(tracer, 1.0E5) << file << " at t = " << t;
                if (heat) {
                    EXPECT_GE(v.back(), 10.0) << file << " at t = " << t;
                    EXPECT_LE(v.back(), 30.0) << file << " at t = " << t;
                }
            }
        }
        const auto obs = rows("observation.dat");
        ASSERT_EQ(obs.size(), std::size_t(parts)) << read_file(dir_ / "observation.dat");
        EXPECT_NEAR(obs.back()[0], 100.0, 1.0E-9);
        const auto& f = state().FELDDESK;
        for (std::size_t cell = 0; cell < 5; ++cell) {
            EXPECT_GE(f.CONC[cell], 0.0) << cell;
            EXPECT_LE(f.CONC[cell], 1.0E5 * (1.0 + 1.0E-9)) << cell;
            if (heat) {
                EXPECT_GE(f.CONC[5 + cell], 10.0 - 1.0E-9) << cell;
                EXPECT_LE(f.CONC[5 + cell], 30.0 + 1.0E-9) << cell;
            }
        }
        // One budget row per quantity of the step, each closed.
        const auto mas = rows(heat ? "heat.MAS" : "tracer.MAS");
        ASSERT_EQ(mas.size(), heat ? 2u : 1u);
        for (const auto& row : mas) EXPECT_LT(std::fabs(row[4]), 0.01);
    }
}

// A time step whose part steps pass 10000 says once what limits them. The
// tracer column's Courant step is 20.833 d (ColumnTakesItsPartStepsAtTheCourantLimit):
// one step of 150000 d takes some 7200 part steps and says nothing, one of
// 220000 d some 10560 and warns once, on the console and in the listing, naming the
// liquid flow's Courant limit at cell (1, 1, 2), the first inner cell; two
// such steps warn once each.
TEST_F(FlowJob, ManyPartStepsNameTheirCourantLimit) {
    struct Case {
        const char* period;
        int steps, warnings;
    };
    const std::string warning = " WARNING: more than  10000 part time steps in time step";
    const std::string cause =
        "          part time step 2.080E+01, reductions  0, restricted by "
        "flow-liquid at cell k, i, j =    1    1    2";
    for (const Case& c : {Case{"  150000.0         1", 1, 0}, Case{"  220000.0         1", 1, 1},
                          Case{"  440000.0         2", 2, 2}}) {
        SCOPED_TRACE(c.period);
        TearDown();
        SetUp();
        copy_example("tracer_column");
        replace_in("tracer.bas", "     100.0         1", c.period);
        const std::size_t from = output().size();
        ASSERT_EQ(run_job(), -1) << stop_message_;
        for (const std::string& text : {output().substr(from), read_file(dir_ / "tracer.lst")}) {
            int count = 0;
            for (std::size_t at = text.find(warning); at != std::string::npos;
                 at = text.find(warning, at + 1)) {
                ++count;
                const std::size_t end = text.find('\n', at);
                EXPECT_EQ(text.substr(end + 1, cause.size()), cause);
                const std::string step = common::format_line("(I6)", {count});
                EXPECT_EQ(text.substr(at + warning.size(), 6), step);
            }
            EXPECT_EQ(count, c.warnings);
        }
    }
}

// Without the answer for every part step the observation rows come every n-th
// part step and with the last part step of each time step. The heat column
// with its probe well in two steps of 470 days: the second takes 23 part
// steps within the Courant step of 20.833 d (22.56 rounded up), its rows come
// every (23 + 1) / 10 = 2 part steps, and the 23rd, the step's end, writes its
// row all the same.
TEST_F(FlowJob, EveryTimeStepWritesItsObservationRows) {
    copy_example("heat_column");
    fs::copy_file(fs::path(SUITE_SOURCE_DIR) / "tests/support/ews.7", dir_ / "ews.7");
    replace_in("heat.bas", "\n 11  0  0", "\n 11 12  0");
    write_file(dir_ / "heat.nam", read_file(dir_ / "heat.nam") + " 12  heat.wel\n");
    write_file(dir_ / "heat.wel",
               "         1         0\n         1\n         1         1         3       0.0ews.7\n");
    replace_in("heat.bas", "     100.0         1       1.0", "     940.0         2       1.0");
    ASSERT_EQ(run_job(), -1) << stop_message_ << "\n" << output();
    for (const char* file : {"  1_  1_  2.obs", "  1_  1_  4.obs", "observation.dat"}) {
        const auto r = rows(file);
        ASSERT_FALSE(r.empty()) << file;
        for (const double t : {470.0, 940.0}) {
            bool found = false;
            for (const auto& row : r) found = found || std::fabs(row[0] - t) < 1.0E-6 * t;
            EXPECT_TRUE(found) << file << " has no row at t = " << t << "\n"
                               << read_file(dir_ / file);
        }
    }
}

}  // namespace
}  // namespace brisol_test

namespace brisol_test {
namespace {

// 151 x 151 cells of 20 m, storage coefficient 1e-4 (SF1 of the confined
// layer, which the start-up reads per layer thickness), SF2 1, T = 1e-3 m2/s, 0.01
// m3/s from the centre over 1e4 s in 100 steps of factor 1.05: drawdowns at
// 60, 100 and 200 m within 1 % of Theis, s = Q W(u) / (4 pi T).
TEST_F(FlowJob, TransientWellFollowsTheis) {
    copy_case("theis");
    ASSERT_EQ(run_job(), -1) << stop_message_ << "\n" << output();
    const std::vector<double> row = last_observation();
    ASSERT_EQ(row.size(), 4u);
    EXPECT_NEAR(row[0], 1.0E4, 1.0E-6);
    const double theis[3] = {3.2963, 2.4960, 1.4506};
    for (int p = 0; p < 3; ++p)
        EXPECT_NEAR(20.0 - row[std::size_t(p + 1)], theis[p], 0.01 * theis[p]) << p;
    // Cumulative masses: what the well took came from storage (and the ring),
    // discrepancy below 0.1 %.
    const auto r = rows("flowrate.dat");
    ASSERT_FALSE(r.empty());
    const std::vector<double>& v = r.back();
    const std::size_t terms = (v.size() - 1) / 4;
    ASSERT_GE(terms, 3u);
    double in = 0.0, out = 0.0;
    for (std::size_t t = 0; t < terms; ++t)
        in += v[1 + 2 * terms + 2 * t], out += v[2 + 2 * terms + 2 * t];
    EXPECT_NEAR(out, 0.01 * 1000.0 * 1.0E4, 100.0);
    EXPECT_LT(std::fabs(in - out), 1.0E-3 * out) << read_file(dir_ / "flowrate.dat");
}

// The Theis job of small storage (101 x 101 cells of 20 m, 0.01 m3/s from
// the centre, 1000 s in 40 steps growing by 1.1) with a second period of
// 1000 s in 10 steps with the well off. Each liquid solve after the first
// starts from the last solve's change scaled to the new rows, the first of
// the second period from the old level; the pressures at the end agree with
// the same run solved to a pressure accuracy 1000 times finer within the
// job's own accuracy (eps-P 1 Pa). A regression guard of the start values,
// which the solver's closure keeps out of the results.
TEST_F(FlowJob, MovedStartKeepsThePressuresOfATightSolve) {
    std::vector<double> p[2];
    for (int tight = 0; tight < 2; ++tight) {
        SCOPED_TRACE(tight == 1 ? "eps-P 1e-3 Pa" : "eps-P 1 Pa");
        TearDown();
        SetUp();
        copy_case("theis_small_storage");
        replace_in("job.bas", "       101         1         1", "       101         2         1");
        replace_in("job.bas", "    1000.0        40      1.10",
                   "    1000.0        40      1.10\n    1000.0        10      1.10");
        replace_in("job.wel", "   -0.0100\n",
                   "   -0.0100\n         1\n         1        51        51       0.0\n");
        if (tight == 1) replace_in("job.rho", "1.E-5 1. 0. 0.", "1.E-8 1. 0. 0.");
        ASSERT_EQ(run_job(), -1) << stop_message_ << "\n" << output();
        EXPECT_NEAR(state().ZEITCOM.SIMTIME, 2000.0, 1.0E-6);
        const auto& h = state().FELDDESK.HNEW;
        p[tight].assign(h.begin(), h.begin() + 101 * 101);
    }
    // The centre still lies below the ring of active cells next to the
    // fixed edge, recovering from its drawdown of some 0.7 bar.
    EXPECT_GT(p[1][101 + 1] - p[1][50 * 101 + 50], 1.0E3);
    double worst = 0.0;
    for (std::size_t m = 0; m < p[0].size(); ++m)
        worst = std::max(worst, std::fabs(p[0][m] - p[1][m]));
    EXPECT_LT(worst, 1.0) << "Pa";
}

// Ogata-Banks C/C0 at x and t for the pore velocity v, dispersion D and
// retardation R: (erfc((Rx - vt)/(2 sqrt(DRt))) + exp(vx/D) erfc((Rx + vt)/(2 sqrt(DRt))))/2.
double ogata_banks(double x, double t, double v, double D, double R) {
    const double s = 2.0 * std::sqrt(D * R * t);
    const double far = v * x / D < 700.0 ? std::exp(v * x / D) * std::erfc((R * x + v * t) / s) : 0.0;
    return 0.5 * (std::erfc((R * x - v * t) / s) + far);
}

TEST_F(FlowJob, TracerColumnAgainstOgataBanks) {
    // 161 cells of 0.25 m between fixed heads 10 m and 9.59 m 40 m apart (K
    // 1e-4 m/s, porosity 0.3, dispersivity 1 m, diffusion 1e-9 m2/d); the
    // first cell holds the tracer at 1 (mt3d.in units: 1e-3 kg/kg, 1000
    // mg/kg), the last passes its inflow out; 60 steps of a day. Points at 5,
    // 10 and 15 m from the first cell's centre against Ogata-Banks.
    copy_case("tracer_ogata_banks");
    ASSERT_EQ(run_job(), -1) << stop_message_ << "\n" << output();
    const double q = 1.0E-4 * 86400.0 * 0.41 / 40.0;  // Darcy flux, m/d
    const double v = q / 0.3, D = 1.0 * v + 1.0E-9;
    const int compared = compare_row({21, 41, 61}, 24.0, [&](double x, double t) {
        return ogata_banks(x, t, v, D, 1.0);
    }, 0.02);
    EXPECT_GE(compared, 100);
    // The tracer that entered stays in the row or leaves through the last
    // cell: the run's mass balance of tracer.MAS (60 steps of a day, rates
    // of each step's end) closes within 5 percent.
    const auto mas = rows("tracer.MAS");
    ASSERT_FALSE(mas.empty());
    EXPECT_NEAR(mas.back()[0], 60.0, 1e-9);
    EXPECT_GT(mas.back()[1], 100.0);  // kg: 2.66 kg a day over 60 days through a 30 m² face
    EXPECT_LT(std::fabs(mas.back()[4]), 5.0) << read_file(dir_ / "tracer.MAS");
}

// The same row with linear sorption, bulk density 1800 kg/m3 and K1 =
// 1.6667e-4 m3/kg: retardation R = 1 + 1800 K1 / 0.3 = 2, the front moves at
// v/R and spreads with D/R.
TEST_F(FlowJob, SorbingTracerColumnAgainstRetardedOgataBanks) {
    copy_case("tracer_retarded");
    ASSERT_EQ(run_job(), -1) << stop_message_ << "\n" << output();
    const double q = 1.0E-4 * 86400.0 * 0.41 / 40.0;
    const double v = q / 0.3, D = 1.0 * v + 1.0E-9;
    const double R = 1.0 + 1800.0 * 1.6667E-4 / 0.3;
    // Points at 3, 5 and 8 m; the front reaches 8.9 m after 60 days, not 17.7 m.
    const int compared = compare_row({13, 21, 33}, 10.0, [&](double x, double t) {
        return ogata_banks(x, t, v, D, R);
    }, 0.02);
    EXPECT_GE(compared, 150);
    const auto far = rows("  1_  1_ 33.obs");
    ASSERT_FALSE(far.empty());
    EXPECT_LT(far.back().back() / 1000.0, 0.8);  // without sorption 0.97
}

// The row at rest (equal heads, no dispersivity): the tracer spreads from the
// fixed first cell by diffusion alone, Dm = 0.864 m2/d (1e-5 m2/s), against
// C/C0 = erfc(x / (2 sqrt(Dm t))) at 2, 5 and 10 m; then the same upright.
TEST_F(FlowJob, RestingColumnAgainstDiffusion) {
    copy_case("diffusion_row");
    ASSERT_EQ(run_job(), -1) << stop_message_ << "\n" << output();
    const double Dm = 0.864;
    const int compared = compare_row({9, 21, 41}, 4.0, [&](double x, double t) {
        return std::erfc(x / (2.0 * std::sqrt(Dm * t)));
    }, 0.02);
    EXPECT_GE(compared, 170);
    // The same row turned upright: 161 layers of 0.25 m under equal heads,
    // the top layer fixed. The layer faces couple as the column faces do, so
    // every value matches the row's (within the 5 digits of the obs files).
    const Series row = series({"  1_  1_  9.obs", "  1_  1_ 21.obs", "  1_  1_ 41.obs"});
    TearDown();
    SetUp();
    copy_case("diffusion_column");
    ASSERT_EQ(run_job(), -1) << stop_message_ << "\n" << output();
    expect_same_series(row, {"  9_  1_  1.obs", " 21_  1_  1.obs", " 41_  1_  1.obs"}, 1.0E-4 * 1000.0);
}

// The resting row with a second component that neither diffuses nor enters
// (diffusion 0, start value 0): the budget of the tracer is worked out with
// the tracer's own dispersion conductances, so the run books the inflow of
// the one-component row, and the row holds the mass that entered by diffusion,
// 0.3 x 1000 kg/m3 x 30 m2 x 1e-3 x 2 sqrt(Dm t / pi) = 73 kg after 60 days.
// The inflow booked exceeds it: the first long part step (0.99 d, diffusion
// number 13.7 under the weighting 0.5) swings the first cell above the fixed
// value, and what flows back is booked on the other side of the term.
TEST_F(FlowJob, BudgetUsesEachComponentsOwnConductances) {
    copy_case("diffusion_row");
    ASSERT_EQ(run_job(), -1) << stop_message_ << "\n" << output();
    const auto one = rows("tracer.MAS");
    ASSERT_FALSE(one.empty());
    TearDown();
    SetUp();
    copy_case("diffusion_two_components");
    ASSERT_EQ(run_job(), -1) << stop_message_ << "\n" << output();
    const auto two = rows("tracer.MAS");
    ASSERT_FALSE(two.empty());
    EXPECT_NEAR(two.back()[0], 60.0, 1e-9);
    const double entered = 9.0 * 2.0 * std::sqrt(0.864 * 60.0 / M_PI);
    EXPECT_NEAR(two.back()[1], one.back()[1], 1.0E-6 * entered) << read_file(dir_ / "tracer.MAS");
    EXPECT_GT(two.back()[1], 0.85 * entered);
    const auto b0 = rows("budget_0.dat");
    ASSERT_FALSE(b0.empty());
    EXPECT_NEAR(b0.back()[4], entered, 0.03 * entered);  // what the row now holds
}

// Five resting cells of mobile water (porosity 0.3) at 1000 mg/kg beside
// clean immobile water (porosity 0.1), transfer coefficient a = 1e-7 1/s =
// 8.64e-3 per day: the total 0.3 Cm + 0.1 Cim stays 300 (x 1000 mg/kg) and
// the difference d = Cm - Cim decays with k = a (1/0.3 + 1/0.1): implicit in
// each step, d(t) = d(t_prev) / (1 + k (t - t_prev)), close to exp(-k t): in
// steps of one day (k dt = 0.115) it lags by up to 0.020, 15.2 in Cim.
// Cm = (0.3 + 0.1 d)/0.4 and Cim = 0.3 (1 - d)/0.4.
TEST_F(FlowJob, ImmobileWaterTakesUpTheTracer) {
    copy_case("immobile_exchange");
    ASSERT_EQ(run_job(), -1) << stop_message_ << "\n" << output();
    const double k = 1.0E-7 * 86400.0 * (1.0 / 0.3 + 1.0 / 0.1);
    int compared = 0;
    for (const char* file : {"  1_  1_  1.obs", "  1_  1_  3.obs", "  1_  1_  5.obs"}) {
        const auto r = rows(file);
        ASSERT_GE(r.size(), 60u) << file;
        double d = 1.0, t = 0.0;
        for (const auto& row : r) {
            ASSERT_GE(row.size(), 2u);
            d /= 1.0 + k * (row[0] - t);
            t = row[0];
            const double cm = row[row.size() - 2], cim = row.back();
            EXPECT_NEAR(0.3 * cm + 0.1 * cim, 300.0, 0.01) << file << " at t = " << t;
            EXPECT_NEAR(cim, 1000.0 * 0.3 * (1.0 - d) / 0.4, 0.5) << file << " at t = " << t;
            EXPECT_NEAR(cim, 1000.0 * 0.3 * (1.0 - std::exp(-k * t)) / 0.4, 17.0)
                << file << " at t = " << t;
            ++compared;
        }
        EXPECT_NEAR(t, 60.0, 1e-9);
    }
    EXPECT_GE(compared, 180);
}

// The same five resting cells (150 m3 of pores at 1e-3 kg/kg: 45 kg of
// tracer) with clean immobile water that sorbs nothing, or that sorbs
// linearly (K1 1e-4 m3/kg, bulk density 1800 kg/m3: W = 0.18 beside phi_im
// 0.1). Nothing enters or leaves: mobile, immobile and adsorbed mass of
// budget_0.dat add up to 45 kg at every step, the adsorbed mass is W / phi_im
// times the immobile solute, the booked storage release of the mobile water
// is what it lost, and every step of the .MAS closes within 1e-3 %.
TEST_F(FlowJob, ImmobileExchangeBudgetCloses) {
    struct Case {
        const char* what;
        double k1;
    };
    for (const Case& c : {Case{"no sorption", 0.0}, Case{"linear sorption", 1.0E-4}}) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        copy_case("immobile_exchange");
        if (c.k1 > 0.0) replace_in("tracer.rct", "         0       0.0\n", "         0    1.0E-4\n");
        ASSERT_EQ(run_job(), -1) << stop_message_ << "\n" << output();
        const double W = 1800.0 * c.k1;
        const auto b0 = rows("budget_0.dat");
        ASSERT_EQ(b0.size(), 61u);
        for (const auto& r : b0) {
            EXPECT_NEAR(r[4] + r[5] + r[6], 45.0, 1.0E-5) << "at " << r[0];
            EXPECT_NEAR(r[6], W / 0.1 * r[5], 1.0E-7 * r[5]) << "at " << r[0];
        }
        EXPECT_GT(b0.back()[5], 5.0);
        const auto mas = rows("tracer.MAS");
        ASSERT_EQ(mas.size(), 60u);
        for (const auto& r : mas) EXPECT_LT(std::fabs(r[4]), 1.0E-3) << "at " << r[0];
        EXPECT_NEAR(mas.back()[1], b0.front()[4] - b0.back()[4], 1.0E-6 * 45.0);
    }
}

// A tracer of 1000 mg/kg (1e-3 kg/kg) enters a clean row of 11 cells of 10 m
// through a river in column 1 (stage 20 m) or a head-dependent boundary there
// (head 20 m) and leaves through the other kind in column 11 (level 10 m): the
// inlet, ten faces and the outlet, 0.1 m2/s each in series, carry 10/120 m3/s.
// After four pore volumes (3300 m3 of pores, 1.6e5 s in 64 steps, Courant
// number 0.69 below the job's 0.75) every cell holds the inlet value within
// 1 %, no value ever left 0..C0, and the mass that entered is
// 1000 kg/m3 x Q x 1e-3 x t = 13333 kg within 2 %.
TEST_F(FlowJob, TracerEntersThroughRiverOrBoundary) {
    const double Q = 10.0 / 120.0, t_end = 1.6E5, C0 = 1000.0;
    for (const char* kind : {"river_inflow", "boundary_inflow"}) {
        SCOPED_TRACE(kind);
        TearDown();
        SetUp();
        copy_case(kind);
        ASSERT_EQ(run_job(), -1) << stop_message_ << "\n" << output();
        EXPECT_TRUE(has_rate(1000.0 * Q, 1.0E-3)) << read_file(dir_ / "flowrate.dat");
        for (int column = 1; column <= 11; ++column) {
            const std::string file = "  1_  1_" + std::string(column < 10 ? "  " : " ") +
                                     std::to_string(column) + ".obs";
            const auto r = rows(file);
            ASSERT_GE(r.size(), 10u) << file;
            EXPECT_NEAR(r.back()[0], t_end, 1.0E-6 * t_end) << file;
            EXPECT_NEAR(r.back().back(), C0, 0.01 * C0) << file << "\n" << read_file(dir_ / file);
            for (const auto& row : r) {
                EXPECT_GE(row.back(), 0.0) << file << " at t = " << row[0];
                EXPECT_LE(row.back(), C0 * (1.0 + 1.0E-6)) << file << " at t = " << row[0];
            }
        }
        const auto mas = rows("job.MAS");
        ASSERT_FALSE(mas.empty());
        EXPECT_NEAR(mas.back()[0], t_end, 1.0E-6 * t_end);
        const double entered = 1000.0 * Q * 1.0E-3 * t_end;
        EXPECT_NEAR(mas.back()[1], entered, 0.02 * entered) << read_file(dir_ / "job.MAS");
    }
}

// Steady flow (the flow-at-all-steps letter of a steady state) with time
// steps beyond the Courant limit of the .adv file: every part step keeps
// within CRALLOW x pore volume / through-flow, and the tracer stays within
// 0..C0. The river job takes 20 steps of 8000 s (Courant 2.2 against 0.75;
// limit 0.75 x 300 m3 / (1/12 m3/s) = 2700 s); the Ogata-Banks row takes 10
// steps of 6 days on 0.25 m cells (Courant 7; limit 0.75 x 0.3 x 0.25 m / q = 0.64 d) and still
// follows the closed form of TracerColumnAgainstOgataBanks within 0.05.
TEST_F(FlowJob, SteadyFlowTransportKeepsThePartStepsWithinTheCourantLimit) {
    auto replace_in = [&](const std::string& file, const std::string& from, const std::string& to) {
        std::string text = read_file(dir_ / file);
        const std::size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << file;
        write_file(dir_ / file, text.replace(at, from.size(), to));
    };
    // Observation times of a .obs file and the longest part step between them.
    auto longest_part_step = [&](const std::vector<std::vector<double>>& r) {
        double longest = 0.0;
        for (std::size_t i = 1; i < r.size(); ++i) longest = std::max(longest, r[i][0] - r[i - 1][0]);
        return longest;
    };
    {
        SCOPED_TRACE("river_inflow");
        copy_case("river_inflow");
        replace_in("job.bas", "  160000.0        64       1.0", "  160000.0        20       1.0");
        ASSERT_EQ(run_job(), -1) << stop_message_ << "\n" << output();
        const double C0 = 1000.0, limit = 0.75 * 300.0 / (10.0 / 120.0);
        for (int column = 1; column <= 11; ++column) {
            const std::string file = "  1_  1_" + std::string(column < 10 ? "  " : " ") +
                                     std::to_string(column) + ".obs";
            const auto r = rows(file);
            ASSERT_GE(r.size(), 60u) << file;
            EXPECT_LE(longest_part_step(r), limit) << file;
            EXPECT_NEAR(r.back()[0], 1.6E5, 1.0E-6 * 1.6E5) << file;
            EXPECT_NEAR(r.back().back(), C0, 0.01 * C0) << file;
            for (const auto& row : r) {
                EXPECT_GE(row.back(), 0.0) << file << " at t = " << row[0];
                EXPECT_LE(row.back(), C0 * (1.0 + 1.0E-6)) << file << " at t = " << row[0];
            }
        }
        // Each part step booked at its own rates: 1000 kg/m3 x Q x 1e-3 x t entered.
        const auto mas = rows("job.MAS");
        ASSERT_EQ(mas.size(), 20u);
        const double entered = 1000.0 * (10.0 / 120.0) * 1.0E-3 * 1.6E5;
        EXPECT_NEAR(mas.back()[1], entered, 1.0E-4 * entered) << read_file(dir_ / "job.MAS");
    }
    TearDown();
    SetUp();
    {
        SCOPED_TRACE("tracer_ogata_banks");
        copy_case("tracer_ogata_banks");
        replace_in("tracer.bas", "      60.0        60       1.0", "      60.0        10       1.0");
        ASSERT_EQ(run_job(), -1) << stop_message_ << "\n" << output();
        const double q = 1.0E-4 * 86400.0 * 0.41 / 40.0;
        const double v = q / 0.3, D = 1.0 * v + 1.0E-9;
        for (const int column : {21, 41, 61}) {
            const std::string file = "  1_  1_" + std::string(column < 10 ? "  " : " ") +
                                     std::to_string(column) + ".obs";
            const auto r = rows(file);
            ASSERT_GE(r.size(), 30u) << file;
            EXPECT_LE(longest_part_step(r), 0.75 * 0.3 * 0.25 / q) << file;
            for (const auto& row : r) {
                EXPECT_GE(row.back(), 0.0) << file << " at t = " << row[0];
                EXPECT_LE(row.back(), 1000.0 * (1.0 + 1.0E-6)) << file << " at t = " << row[0];
                if (row[0] > 0.0) {
                    EXPECT_NEAR(row.back() / 1000.0, ogata_banks(0.25 * (column - 1.0), row[0], v, D, 1.0), 0.05)
                        << file << " at t = " << row[0];
                }
            }
        }
    }
}

// The storage coefficients of the transport enter the Courant numbers: a
// linear sorption of RHOB x Kd = 1800 x 1.6667e-4 = 0.3 (retardation 2 at
// porosity 0.3) halves the total Courant number of the first report of the
// river job against the same job without sorption.
TEST_F(FlowJob, SorptionHalvesTheCourantNumbersOfTheReport) {
    auto first_total_courant = [&](bool sorbed) {
        TearDown();
        SetUp();
        copy_case("river_inflow");
        if (sorbed) {
            std::string rct = read_file(dir_ / "job.rct");
            const std::string from = "         0       0.0\n";
            const std::size_t at = rct.find(from);  // the first sorption constant
            EXPECT_NE(at, std::string::npos);
            write_file(dir_ / "job.rct", rct.replace(at, from.size(), "         0 1.6667E-4\n"));
        }
        const std::size_t before = output().size();
        EXPECT_EQ(run_job(), -1) << stop_message_;
        const std::string out = output();
        const std::size_t at = out.find(" total Courant=", before);
        EXPECT_NE(at, std::string::npos);
        return at == std::string::npos ? 0.0 : std::stod(out.substr(at + 15, 10));
    };
    const double plain = first_total_courant(false), sorbed = first_total_courant(true);
    ASSERT_GT(plain, 0.0);
    EXPECT_NEAR(sorbed / plain, 0.5, 1.0E-3);
}

}  // namespace
}  // namespace brisol_test

namespace brisol_test {
namespace {

// Heat jobs: a row of 41 cells of 1 m x 30 m x 1 m, porosity 0.3, water of
// 1000 kg/m3 and 4200 J/(kg K), rock of 2000 kg/m3 and 1000 J/(kg K), heat
// conductivity 2 W/(m K), 10 °C at the start; the first cell is held at
// 30 °C. Heat capacity C = 0.3 x 4.2e6 + 2e6 J/(m3 K), times in days.
constexpr double HEAT_C = 0.3 * 4.2E6 + 2.0E6;
constexpr double LAMBDA_DAY = 2.0 * 86400.0;

// The temperature of every row of an .obs file of column `column` (x m from
// the centre of the fixed cell) against `expected`(x, t) from `from` days on.
int compare_heat(const std::vector<std::vector<double>>& rows, int column, double from, double tol,
                 const std::function<double(double, double)>& expected) {
    int compared = 0;
    for (const auto& row : rows) {
        if (row[0] < from) continue;
        EXPECT_NEAR(row.back(), expected(column - 1.0, row[0]), tol)
            << "column " << column << " at t = " << row[0];
        ++compared;
    }
    return compared;
}

// Cumulative heat of heatflux.dat's last row (MJ): in through the fixed
// temperature, out through the fixed head, and the storage gain of fluid and rock.
struct HeatTotals {
    double in = 0.0, out = 0.0, stored = 0.0;
};

// Conduction into ground at 10 °C from a face held at 30 °C:
// T = 10 + 20 erfc(x / (2 sqrt(kappa t))), kappa = lambda / C (x in m, t in days).
double conduction_profile(double x, double t) {
    const double kappa = LAMBDA_DAY / HEAT_C;
    return 10.0 + 20.0 * std::erfc(x / (2.0 * std::sqrt(kappa * t)));
}

// Resting water between equal fixed heads: conduction from the fixed cell
// against T = 10 + 20 erfc(x / (2 sqrt(kappa t))), kappa = lambda / C, the
// boundary at the fixed cell's centre, within 0.05 K from 100 days on. The
// heat stored after 1000 days equals the sum of C V (T - 10) over the
// closed-form temperatures of the cells within 1 %.
TEST_F(FlowJob, HeatConductionAgainstErfc) {
    copy_case("heat_conduction");
    ASSERT_EQ(run_job(), -1) << stop_message_ << "\n" << output();
    const auto erfc_profile = conduction_profile;
    int compared = 0;
    for (const int column : {6, 11, 16}) {
        const std::string file = "  1_  1_" + std::string(column < 10 ? "  " : " ") +
                                 std::to_string(column) + ".obs";
        const auto r = rows(file);
        ASSERT_GE(r.size(), 50u) << file;
        EXPECT_NEAR(r.back()[0], 1000.0, 1e-9);
        compared += compare_heat(r, column, 100.0, 0.05, erfc_profile);
    }
    EXPECT_GE(compared, 120);
    const auto heat = rows("heatflux.dat");
    ASSERT_FALSE(heat.empty());
    const std::vector<double>& v = heat.back();
    ASSERT_EQ(v.size(), 21u);
    const double stored = -(v[17] + v[18] + v[19] + v[20]);
    double expected = 0.0;
    for (int j = 1; j <= 40; ++j) expected += HEAT_C * 30.0 * (erfc_profile(j, 1000.0) - 10.0);
    EXPECT_NEAR(stored, expected / 1.0E6, 0.01 * expected / 1.0E6) << read_file(dir_ / "heatflux.dat");
    EXPECT_GT(v[11], 0.0);  // the heat came in through the fixed temperature
    const double in = v[11] + v[13], out = -(v[12] + v[14]);
    EXPECT_NEAR(in - out, stored, 0.01 * stored) << read_file(dir_ / "heatflux.dat");
}

// The same conduction with budget zone 1 over columns 11 to 41: its boundary
// heat (kW) is the conduction through the face between columns 10 and 11,
// 30 m2 x lambda x dT/dx with the gradient of the erfc at x = 9.5 m, within
// 1.5 % from 500 days on; over every step from 100 days on the heat gained by
// the zone (column Heat, MJ) equals that rate times the step within 1e-4.
TEST_F(FlowJob, ZoneBoundaryHeatIsTheConductionIntoTheZone) {
    copy_case("heat_conduction");
    replace_in("tracer.rho", "#eof", "#bud-zones 1\n1 1 1 1 11 41 1\n#eof");
    ASSERT_EQ(run_job(), -1) << stop_message_ << "\n" << output();
    const auto zone = rows("budget_1.dat");
    ASSERT_GE(zone.size(), 51u) << read_file(dir_ / "budget_1.dat");
    const double kappa = LAMBDA_DAY / HEAT_C;
    int compared = 0;
    for (std::size_t r = 1; r < zone.size(); ++r) {
        ASSERT_EQ(zone[r].size(), 12u);
        const double t = zone[r][0], Q = zone[r][11];
        if (t < 100.0) continue;
        const double gained = zone[r][10] - zone[r - 1][10];
        const double booked = Q * (t - zone[r - 1][0]) * 86400.0 / 1000.0;
        EXPECT_NEAR(gained, booked, 1.0E-4 * gained) << "t = " << t;
        if (t < 500.0) continue;
        const double x = 9.5;
        const double gradient = 20.0 / std::sqrt(M_PI * kappa * t) * std::exp(-x * x / (4.0 * kappa * t));
        const double flux = 30.0 * 2.0 * gradient / 1000.0;
        EXPECT_NEAR(Q, flux, 0.015 * flux) << "t = " << t;
        ++compared;
    }
    EXPECT_GE(compared, 25);
}

// The same conduction down a column of 41 layers of 1 m (30 m x 1 m in plan,
// the top layer held at 30 °C): the layer faces conduct as the row faces do,
// so the column follows the same erfc within 0.05 K and the row's values.
TEST_F(FlowJob, HeatConductionDownAColumnAgainstErfc) {
    copy_case("heat_conduction");
    ASSERT_EQ(run_job(), -1) << stop_message_ << "\n" << output();
    const Series row = series({"  1_  1_  6.obs", "  1_  1_ 11.obs", "  1_  1_ 16.obs"});
    TearDown();
    SetUp();
    copy_case("heat_column");
    ASSERT_EQ(run_job(), -1) << stop_message_ << "\n" << output();
    const auto erfc_profile = conduction_profile;
    int compared = 0;
    const int layers[3] = {6, 11, 16};
    const char* upright[3] = {"  6_  1_  1.obs", " 11_  1_  1.obs", " 16_  1_  1.obs"};
    for (int p = 0; p < 3; ++p) compared += compare_heat(rows(upright[p]), layers[p], 100.0, 0.05, erfc_profile);
    EXPECT_GE(compared, 120);
    expect_same_series(row, {upright[0], upright[1], upright[2]}, 1.0E-4);
}

// The water of the tracer row (Darcy flux q = 1e-4 m/s x 0.41/40, dispersivity
// 1 m) carries the heat of the fixed cell: Ogata-Banks with the thermal
// retardation, v = (rho c)w q / C and D = (lambda + (rho c)w alpha q) / C,
// within 0.035 of the 20 K step from 10 days on. Heat balance of the run:
// in minus out equals the storage gain within 3 %, and the heat that left
// with the water at 10 °C is (rho c)w q A 10 K t within 2 %.
TEST_F(FlowJob, HeatAdvectionAgainstOgataBanks) {
    copy_case("heat_advection");
    ASSERT_EQ(run_job(), -1) << stop_message_ << "\n" << output();
    const double q = 1.0E-4 * 86400.0 * 0.41 / 40.0, rcw = 1000.0 * 4200.0;
    const double v = rcw * q / HEAT_C, D = (LAMBDA_DAY + rcw * 1.0 * q) / HEAT_C;
    auto ogata_banks = [&](double x, double t) {
        const double s = 2.0 * std::sqrt(D * t);
        return 10.0 + 10.0 * (std::erfc((x - v * t) / s) +
                              std::exp(v * x / D) * std::erfc((x + v * t) / s));
    };
    int compared = 0;
    for (const int column : {6, 11, 16}) {
        const std::string file = "  1_  1_" + std::string(column < 10 ? "  " : " ") +
                                 std::to_string(column) + ".obs";
        const auto r = rows(file);
        ASSERT_GE(r.size(), 50u) << file;
        compared += compare_heat(r, column, 10.0, 0.035 * 20.0, ogata_banks);
    }
    EXPECT_GE(compared, 130);
    const auto heat = rows("heatflux.dat");
    ASSERT_FALSE(heat.empty());
    const std::vector<double>& h = heat.back();
    ASSERT_EQ(h.size(), 21u);
    EXPECT_NEAR(h[0], 100.0, 1e-9);
    const double in = h[11] + h[13], out = -(h[12] + h[14]);
    const double stored = -(h[17] + h[18] + h[19] + h[20]);
    EXPECT_NEAR(in - out, stored, 0.03 * stored) << read_file(dir_ / "heatflux.dat");
    const double left = rcw * q * 30.0 * 10.0 * 100.0 / 1.0E6;
    EXPECT_NEAR(out, left, 0.02 * left);
}

}  // namespace
}  // namespace brisol_test

namespace brisol_test {
namespace {

// One closed cell of 1 m3 (porosity 0.3, the water and rock of the heat
// jobs, C = 3.26e6 J/(m3 K)) held at its head, freezing at 0 °C, with a heat
// well of 1e6 J per day over 120 days in 600 steps: cooling from 2 °C, or the
// frozen cell warmed from -2 °C. By hand: 6.52 MJ of sensible heat to 0 °C,
// then the latent heat 3.355e8 x 0.3 = 100.65 MJ at 0 °C, then the rest of
// the 120 MJ with the cell's heat capacity: 0 °C -/+ 12.83 MJ / 3.26 MJ/K =
// -/+3.9356 °C at the end. The latent heat is storage of the cell's own row,
// so the steps that enter and leave the phase change keep every step's heat.
// The heat budget books the well's 120 MJ and closes through the latent heat.
TEST_F(FlowJob, HeatWellCoolsAClosedCellThroughTheFreezingOfItsWater) {
    struct Case {
        const char* what;
        double T0, Q;
    };
    const double C = 0.3 * 4.2E6 + 2.0E6, L = 3.355E8 * 0.3, step = 0.2 * 1.0E6;
    for (const Case& c :
         {Case{"cooled from 2 C", 2.0, -1.0E6}, Case{"warmed from -2 C", -2.0, 1.0E6}}) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        copy_case("heat_well_freezing");
        if (c.Q > 0.0) {
            const auto replace = [&](const std::string& file, const std::string& from,
                                     const std::string& to) {
                std::string text = read_file(dir_ / file);
                const std::size_t at = text.find(from);
                ASSERT_NE(at, std::string::npos) << file;
                write_file(dir_ / file, text.replace(at, from.size(), to));
            };
            replace("tracer.rho", "1 1 1 1 1 1 2.\n", "1 1 1 1 1 1 -2.\n");
            replace("tracer.wel", "    -1.0E6 heat well", "     1.0E6 heat well");
        }
        ASSERT_EQ(run_job(), -1) << stop_message_ << "\n" << output();
        const double sign = c.Q < 0.0 ? -1.0 : 1.0;
        const double t_in = C * std::fabs(c.T0) / std::fabs(c.Q);  // days to 0 °C
        const double t_out = (C * std::fabs(c.T0) + L) / std::fabs(c.Q);
        const auto r = rows("  1_  1_  1.obs");
        ASSERT_EQ(r.size(), 600u);
        for (const auto& row : r) {
            const double t = row[0], T = row.back();
            if (t <= t_in - 0.2) {
                EXPECT_NEAR(T, c.T0 + c.Q * t / C, 1.0E-4) << "t = " << t;
            } else if (t >= t_in + 0.2 && t <= t_out - 0.2) {
                EXPECT_EQ(T, 0.0) << "t = " << t;
            } else if (t >= t_out + 0.2) {
                EXPECT_NEAR(T, sign * std::fabs(c.Q) * (t - t_out) / C, 2.0 * step / C)
                    << "t = " << t;
            }
        }
        EXPECT_NEAR(r.back().back(), sign * (1.2E8 - C * std::fabs(c.T0) - L) / C, 2.0 * step / C);
        // The last whole-run heat budget of the listing (MJ) and the frost sums.
        const std::vector<std::string> lst = lines_of(read_file(dir_ / "tracer.lst"));
        double wells[2] = {}, fluid[2] = {}, matrix[2] = {}, latent = 1.0;
        for (std::size_t i = 0; i < lst.size(); ++i) {
            const auto pair = [&](const char* title, double* v) {
                const std::size_t at = lst[i].find(title);
                if (at == std::string::npos) return;
                std::istringstream in(lst[i].substr(at + std::string(title).size()));
                in >> v[0] >> v[1];
            };
            if (lst[i].find("TOTAL HEAT budget") != std::string::npos) {
                for (std::size_t j = i; j < std::min(lst.size(), i + 16); ++j) {
                    std::swap(i, j);
                    pair("WELLS:", wells);
                    pair("HEAT STORAGE (FLUID):", fluid);
                    pair("HEAT STORAGE (MATRIX):", matrix);
                    std::swap(i, j);
                }
            }
            if (lst[i].find("Total Frost Budget") != std::string::npos && i + 1 < lst.size())
                std::istringstream(lst[i + 1]) >> latent;
        }
        EXPECT_NEAR(c.Q < 0.0 ? wells[1] : wells[0], 120.0, 1.0E-6);
        EXPECT_EQ(c.Q < 0.0 ? wells[0] : wells[1], 0.0);
        const double into = fluid[1] + matrix[1] - fluid[0] - matrix[0];  // heat stored
        EXPECT_NEAR(into, sign * 120.0, 2.0 * step / 1.0E6) << read_file(dir_ / "tracer.lst");
        // The sensible heat of the matrix: 2e6 J/(m3 K) x the temperature change.
        const double dT = r.back().back() - c.T0;
        EXPECT_NEAR(matrix[1] - matrix[0], 2.0 * dT, 1.0E-4);
        EXPECT_NEAR(latent, c.Q < 0.0 ? -L / 1.0E6 : 0.0, 1.0E-3);
    }
}

// Resting water at 5 °C freezing at 0 °C from the first cell held at -10 °C
// (rows, rock and water of the heat jobs; latent heat 3.355e8 J/m3 of the
// pore water, porosity 0.3). Neumann's solution for equal properties in both
// regions: the front X = 2 eta sqrt(kappa t), with eta from
// 10 e^-eta2 / erf(eta) - 5 e^-eta2 / erfc(eta) = eta sqrt(pi) L / C, and in
// the unfrozen water T = 5 - 5 erfc(x / (2 sqrt(kappa t))) / erfc(eta). The
// ice of the frost budget (latent energy over 3.355e8 x 0.3 x 30 m3 per cell;
// the fixed cell holds none, its neighbour begins 0.5 m from its centre)
// gives the front within 0.12 m every 200 days (steps of 20 days on cells of
// 1 m, the first in part steps of 0.2 and 19.8 days); the temperatures of
// columns 11 and 16 lie within 0.1 K from 200 days on.
TEST_F(FlowJob, FreezingFrontAgainstNeumann) {
    copy_case("heat_freezing");
    ASSERT_EQ(run_job(), -1) << stop_message_ << "\n" << output();
    const double kappa = LAMBDA_DAY / HEAT_C, L = 3.355E8 * 0.3;
    auto f = [&](double e) {
        return 10.0 * std::exp(-e * e) / std::erf(e) - 5.0 * std::exp(-e * e) / std::erfc(e) -
               e * std::sqrt(M_PI) * L / HEAT_C;
    };
    double lo = 1.0E-6, hi = 3.0;
    for (int i = 0; i < 200; ++i) (f((lo + hi) / 2.0) > 0.0 ? lo : hi) = (lo + hi) / 2.0;
    const double eta = lo;
    EXPECT_NEAR(eta, 0.3294, 1e-4);
    // The frost sums of the listing, after each time step of 20 days.
    const std::vector<std::string> listing = lines_of(read_file(dir_ / "tracer.lst"));
    int step = 0, fronts = 0;
    for (std::size_t i = 0; i + 1 < listing.size(); ++i) {
        const std::string& l = listing[i];
        const std::size_t at = l.find("TOTAL HEAT budget after TRANSPORT STEP");
        if (at != std::string::npos) step = std::stoi(l.substr(l.find("TIME STEP", at + 30) + 9));
        if (l.find("Total Frost Budget") == std::string::npos || step % 10 != 0) continue;
        std::istringstream in(listing[i + 1]);
        double latent = 0.0;
        in >> latent;
        const double t = 20.0 * step;
        const double front = -latent / (L * 30.0 / 1.0E6) + 0.5;
        EXPECT_NEAR(front, 2.0 * eta * std::sqrt(kappa * t), 0.12) << "t = " << t;
        ++fronts;
    }
    EXPECT_EQ(fronts, 5);
    int compared = 0;
    for (const int column : {11, 16}) {
        const auto r = rows("  1_  1_ " + std::to_string(column) + ".obs");
        ASSERT_GE(r.size(), 50u);
        compared += compare_heat(r, column, 200.0, 0.1, [&](double x, double t) {
            return 5.0 - 5.0 * std::erfc(x / (2.0 * std::sqrt(kappa * t))) / std::erfc(eta);
        });
    }
    EXPECT_GE(compared, 80);
}

// A column of 160 cells of 0.05 m (the rock and water of the heat jobs) at
// 2 °C freezing at 0 °C from its first cell held at -5 °C, for 60 days in
// steps of one day and of a quarter day. Neumann's solution for equal
// properties in both phases: the front X = 2 eta sqrt(kappa t) with eta from
// 5 e^-eta2 / erf(eta) - 2 e^-eta2 / erfc(eta) = eta sqrt(pi) L / C, the ice
// T = -5 + 5 erf(s) / erf(eta) and the water T = 2 - 2 erfc(s) / erfc(eta),
// s = x / (2 sqrt(kappa t)), x from the centre of the held cell. The front
// from the ice of the frost budget (3.355e8 x 0.3 x 30 m3 per metre, beyond
// the 0.025 m of the held cell) lies within 1.5 % of X from day 10 on, within
// 0.5 % at the end and closer at the shorter step; the temperatures within
// 0.3 K (the cell at the front holds 0 °C while it freezes) and within 0.02 K
// ahead of the front; every heat budget of the listing closes within 0.1 %.
TEST_F(FlowJob, FreezingColumnKeepsItsHeatAgainstNeumann) {
    const double kappa = LAMBDA_DAY / HEAT_C, L = 3.355E8 * 0.3;
    auto f = [&](double e) {
        return 5.0 * std::exp(-e * e) / std::erf(e) - 2.0 * std::exp(-e * e) / std::erfc(e) -
               e * std::sqrt(M_PI) * L / HEAT_C;
    };
    double lo = 1.0E-6, hi = 3.0;
    for (int i = 0; i < 200; ++i) (f((lo + hi) / 2.0) > 0.0 ? lo : hi) = (lo + hi) / 2.0;
    const double eta = lo;
    EXPECT_NEAR(eta, 0.2556, 1e-4);
    auto neumann = [&](double x, double t) {
        const double s = x / (2.0 * std::sqrt(kappa * t));
        return s < eta ? -5.0 + 5.0 * std::erf(s) / std::erf(eta)
                       : 2.0 - 2.0 * std::erfc(s) / std::erfc(eta);
    };
    double last_error[2] = {1.0, 1.0};
    const int steps[2] = {60, 240};
    for (int c = 0; c < 2; ++c) {
        SCOPED_TRACE(std::to_string(steps[c]) + " steps");
        TearDown();
        SetUp();
        ASSERT_EQ(run_in_steps("freezing_column", "      60.0", 60, steps[c], "tracer.bas"), -1)
            << stop_message_ << "\n" << output();
        const std::vector<std::string> listing = lines_of(read_file(dir_ / "tracer.lst"));
        int step = 0;
        bool heat = false;
        double t = 0.0;
        for (std::size_t i = 0; i + 1 < listing.size(); ++i) {
            const std::string& l = listing[i];
            const std::size_t at = l.find("TOTAL HEAT budget after TRANSPORT STEP");
            if (at != std::string::npos) {
                heat = true;
                step = std::stoi(l.substr(l.find("TIME STEP", at + 30) + 9));
            }
            const std::size_t d = l.find("DISCREPANCY (PERCENT):");
            if (heat && d != std::string::npos) {
                EXPECT_LE(std::fabs(std::stod(l.substr(d + 22))), 0.1) << l;
                heat = false;
            }
            if (l.find("Total Frost Budget") == std::string::npos) continue;
            double latent = 0.0;
            std::istringstream(listing[i + 1]) >> latent;
            t = 60.0 * step / steps[c];
            const double front = 0.025 - latent / (L * 30.0 / 1.0E6);
            const double X = 2.0 * eta * std::sqrt(kappa * t);
            if (t >= 10.0) {
                EXPECT_NEAR(front, X, 0.015 * X) << "t = " << t;
            }
            last_error[c] = std::fabs(front - X) / X;
        }
        EXPECT_NEAR(t, 60.0, 1e-9);
        for (const int column : {11, 21, 31, 41}) {
            const auto r = rows("  1_  1_ " + std::to_string(column) + ".obs");
            ASSERT_FALSE(r.empty());
            EXPECT_NEAR(r.back()[0], 60.0, 1e-9);
            const double x = 0.05 * (column - 1);
            for (const auto& row : r) {
                if (row[0] < 2.0) continue;
                EXPECT_NEAR(row.back(), neumann(x, row[0]), column >= 31 ? 0.02 : 0.3)
                    << "column " << column << " at t = " << row[0];
            }
        }
    }
    EXPECT_LT(last_error[0], 0.005);
    EXPECT_LT(last_error[1], last_error[0]);
}

}  // namespace
}  // namespace brisol_test
