// Jobs whose time steps change the state only a little (a well under a
// leaky layer near its steady state, a well in a layer of small storage,
// small wells in a large two-layer model, water pressed into a closed box of
// gas): every time step's fluid mass
// budget in the listing closes to 1e-4 of its rates, and the heads or the
// masses match values worked out independently (Hantush's leaky well, Theis,
// MODFLOW-2005 on the same model, a hand mass balance).
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "job_run_fixture.h"

namespace brisol_test {
namespace {

// Theis's well function W(u) = E1(u) by its series.
double well_function(double u) {
    double w = -0.5772156649015329 - std::log(u), term = 1.0;
    for (int k = 1; k < 60; ++k) {
        term *= -u / k;
        w -= term / k;
    }
    return w;
}

struct Case {
    const char* name;
    int steps;
    std::function<void()> independent;  // the comparison with the independent values
};

class BalancedStepJob : public JobRunTest {
  protected:
    // Drawdowns 20 m - h of the three observation cells (60, 100 and 200 m
    // from the well) in the last observation row, against `expected` within 1.5 %.
    void expect_drawdowns(double time, const double (&expected)[3]) {
        const auto obs = rows("observation.dat");
        ASSERT_FALSE(obs.empty());
        const std::vector<double>& row = obs.back();
        ASSERT_EQ(row.size(), 4u);
        EXPECT_NEAR(row[0], time, 1.0E-6 * time);
        for (std::size_t p = 0; p < 3; ++p)
            EXPECT_NEAR(20.0 - row[p + 1], expected[p], 0.015 * expected[p]) << p;
    }
};

TEST_F(BalancedStepJob, EveryStepOfASlowlyChangingJobIsBalanced) {
    const double T = 1.0E-3, Q = 0.01;  // m2/s, m3/s
    const Case cases[] = {
        // 101 x 101 cells of 20 m, T 1e-3 m2/s, under a layer fixed at 20 m
        // behind a leakance of 1e-8 1/s (B = sqrt(T / leakance) = 316 m),
        // 0.01 m3/s for 1e6 s: Hantush's steady drawdown Q / (2 pi T) K0(r / B).
        {"leaky_well", 20,
         [&] {
             const double B = std::sqrt(T / 1.0E-8);
             double s[3];
             int p = 0;
             for (const double r : {60.0, 100.0, 200.0})
                 s[p++] = Q / (2.0 * M_PI * T) * std::cyl_bessel_k(0.0, r / B);
             expect_drawdowns(1.0E6, s);
         }},
        // 101 x 101 cells of 20 m, T 1e-3 m2/s, storage coefficient 1e-5,
        // 0.01 m3/s over 1000 s in 40 steps of factor 1.1: Theis,
        // s = Q W(r^2 S / (4 T t)) / (4 pi T).
        {"theis_small_storage", 40,
         [&] {
             double s[3];
             int p = 0;
             for (const double r : {60.0, 100.0, 200.0})
                 s[p++] = Q / (4.0 * M_PI * T) * well_function(r * r * 1.0E-5 / (4.0 * T * 1000.0));
             expect_drawdowns(1000.0, s);
         }},
        // Two confined layers of 100 x 100 cells of 20 m (the flow benchmark of
        // scripts/bench_flow_model.py with a tenth of its well and recharge
        // rates), ten days in 20 steps: a slow transient over 20 000 rows,
        // whose rows' residuals each pass the solver's row test while their
        // sum alone, over all rows, would leave a step 0.017 % unbalanced. The
        // head of the observation cell (layer 2, row 26, column 26, a pumped
        // cell) against MODFLOW-2005 run on the same model: 49.613495 m.
        {"slow_transient", 20,
         [&] {
             const auto obs = rows("observation.dat");
             ASSERT_FALSE(obs.empty());
             ASSERT_EQ(obs.back().size(), 2u);
             EXPECT_NEAR(obs.back()[0], 8.64E5, 1.0);
             EXPECT_NEAR(obs.back()[1], 49.613495, 1.0E-3);
         }},
        // 11 cells of 10 x 10 x 10 m, porosity 0.3, Sw 0.5 under gas at 1 bar
        // and 10 °C, closed for both phases; 5e-4 m3/s of water for 1e4 s:
        // the water inventory grows by exactly the 5000 kg injected (from
        // 1.65e6 kg), the gas keeps its 1650 m3 x 1e5 Pa x 1.275e-5 kg/(m3 Pa)
        // x 273.16 / 283.16 = 2029.45 kg.
        {"two_phase_injection", 20,
         [&] {
             const auto budget = rows("budget_0.dat");
             ASSERT_GE(budget.size(), 2u);
             const double gas = 1650.0 * 1.0E5 * 1.275E-5 * 273.16 / 283.16;
             EXPECT_NEAR(budget.front()[1], 1.65E6, 1.0E-6);
             EXPECT_NEAR(budget.back()[0], 1.0E4, 1.0E-6);
             EXPECT_NEAR(budget.back()[1] - budget.front()[1], 5000.0, 0.1);
             EXPECT_NEAR(budget.front()[3], gas, 0.01);
             EXPECT_NEAR(budget.back()[3], gas, 0.01);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        copy_case(c.name);
        ASSERT_EQ(run_job(), -1) << stop_message_ << "\n" << output();
        const std::vector<double> d = step_discrepancies(read_file(dir_ / "job.lst"));
        ASSERT_EQ(d.size(), std::size_t(c.steps));
        for (std::size_t s = 0; s < d.size(); ++s) EXPECT_LT(std::fabs(d[s]), 1.0E-2) << "step " << s + 1;
        c.independent();
    }
}

}  // namespace
}  // namespace brisol_test
