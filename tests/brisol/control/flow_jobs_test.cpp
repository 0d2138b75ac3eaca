// Jobs end to end in the test process: the start-up from the job files, then
// the time-step driver until the run ends, with the storage and face budget
// of the block-centred flow package (not built yet) left out. The heads of
// observation.dat, the package budgets of the listing and the tracer of the
// .obs files are compared with closed forms worked out by hand.
#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "job_run_fixture.h"

namespace brisol_test {
namespace {

class FlowJob : public JobRunTest {
  protected:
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
    void expect_heads(const std::function<double(int)>& h, double tol) {
        const std::vector<double> row = last_observation();
        ASSERT_EQ(row.size(), 12u) << read_file(dir_ / "observation.dat");
        for (int j = 1; j <= 11; ++j) EXPECT_NEAR(row[std::size_t(j)], h(j), tol) << j;
    }
};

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

// The same job in days (rate and period converted, K in m/s): the same heads,
// rates 86400 times.
TEST_F(FlowJob, PumpingWellInDays) {
    copy_case("pumping_well_days");
    ASSERT_EQ(run_job(), -1) << stop_message_ << "\n" << output();
    expect_heads([](int j) { return 20.0 - (5 - std::abs(j - 6)); }, 1.0E-4);
    EXPECT_TRUE(has_rate(172800.0, 1.0E-2)) << read_file(dir_ / "flowrate.dat");
}

TEST_F(FlowJob, SteadyRowBetweenFixedHeads) {
    copy_case("constant_heads");
    ASSERT_EQ(run_job(), -1) << stop_message_ << "\n" << output();
    expect_heads([](int j) { return 21.0 - j; }, 1.0E-4);
    expect_constant_heads(1.0, 1.0, 1.0E-6);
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

TEST_F(FlowJob, TracerColumnAgainstOgataBanks) {
    // 41 cells of 1 m between fixed heads 10 m and 9.59 m (K 1e-4 m/s, porosity
    // 0.3, dispersivity 1 m); the first cell holds the tracer at 1 (mt3d.in
    // units: 1e-3 kg/kg, 1000 mg/kg), the last passes its inflow out. Points
    // at 5, 10 and 15 m from the first cell's centre against
    // C/C0 = (erfc((x - vt)/(2 sqrt(Dt))) + exp(vx/D) erfc((x + vt)/(2 sqrt(Dt))))/2.
    copy_case("tracer_ogata_banks");
    ASSERT_EQ(run_job(), -1) << stop_message_ << "\n" << output();
    const double q = 1.0E-4 * 86400.0 * 0.41 / 40.0;  // Darcy flux, m/d
    const double v = q / 0.3, D = 1.0 * v + 1.0E-9 * 86400.0;
    auto ogata_banks = [&](double x, double t) {
        const double s = 2.0 * std::sqrt(D * t);
        return 0.5 * (std::erfc((x - v * t) / s) + std::exp(v * x / D) * std::erfc((x + v * t) / s));
    };
    int compared = 0;
    for (const int column : {6, 11, 16}) {
        const std::string file = "  1_  1_" + std::string(column < 10 ? "  " : " ") +
                                 std::to_string(column) + ".obs";
        const auto r = rows(file);
        ASSERT_GE(r.size(), 10u) << file;
        const double x = column - 1.0;
        for (const auto& row : r) {
            if (row[0] < 24.0) continue;  // the front has not reached the far points
            EXPECT_NEAR(row.back() / 1000.0, ogata_banks(x, row[0]), 0.035)
                << file << " at t = " << row[0];
            ++compared;
        }
    }
    EXPECT_GE(compared, 18);
    // The tracer that entered stays in the row or leaves through the last
    // cell: the run's mass balance of tracer.MAS (30 steps of 2 days, rates
    // of each step's end) closes within 5 percent.
    const auto mas = rows("tracer.MAS");
    ASSERT_FALSE(mas.empty());
    EXPECT_NEAR(mas.back()[0], 60.0, 1e-9);
    EXPECT_GT(mas.back()[1], 100.0);  // kg: 2.66 kg a day over 60 days through a 30 m² face
    EXPECT_LT(std::fabs(mas.back()[4]), 5.0) << read_file(dir_ / "tracer.MAS");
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

}  // namespace
}  // namespace brisol_test
