// The time-step driver on a row of three cells with its stress input and
// coupled step replaced: step lengths and the end of the run, one period of
// one step with its print stop, a continued job, the transport start cases,
// the next print stop, the head fields, the evapotranspiration budget, the
// totalwell.dat row and a NaN or Infinity that arises in the run.
#include "brisol/control/time_step_driver.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "brisol/control/closing_start_up.h"
#include "brisol/control/finite_state.h"
#include "brisol/flowpackages/package_budgets.h"
#include "brisol/model/array_allocation.h"
#include "control_test_support.h"

namespace brisol_test {
namespace {

using brisol::TimeStepDriver;

class TimeStepDriverTest : public ControlTest {
  protected:
    void SetUp() override {
        ControlTest::SetUp();
        auto& s = state();
        auto& sc = s.STEUERCOM;
        sc.NROW = sc.NLAY = 1;
        sc.NCOL = 3;
        sc.NCELL = 3;
        sc.N_ncomp = sc.N_comptot = 1;
        sc.NCELLCOMP = 3;
        sc.IHEAT = 0;
        sc.IDUAL = 0;
        sc.NPhase = 0;
        sc.MAXBUDGET = 0;
        sc.ITMUNI = 1;
        s.SCHALTER.TRANS = 'n';
        s.STOFFDAT.DENS[0] = 1000.0;
        s.STOFFDAT.VISC[0] = 1.0E-3;
        s.PAKETCOM.IUNIT[0] = 11;
        s.ZEITCOM.NPERmod = 1;
        brisol::allocate_component_names(s);
        brisol::allocate_common_arrays(s);
        brisol::allocate_well_arrays(s, 1);
        brisol::allocate_boundary_lists(s);
        brisol::allocate_phase_arrays(s);
        std::fill(s.FELDDESK.IBOUND.begin(), s.FELDDESK.IBOUND.end(), 1);
        std::fill(s.FELDDESK.HNEW.begin(), s.FELDDESK.HNEW.end(), 2.0E5);
        brisol::result_files(s);
        s.units.open(s.EINHEITCOM.batchunit, "batch.con", common::OpenStatus::replace);
    }
    // Periods of `nsteps` steps of factor `mult` over `length`; the coupled
    // step only counts and records the step length.
    void periods(int nsteps, double mult, double length) {
        driver = std::make_unique<TimeStepDriver>(state());
        driver->stress_input = [=](brisol::State& s) {
            auto& z = s.ZEITCOM;
            z.NSTEPS = nsteps;
            z.STEPMULT = mult;
            z.PERLENGTH = length;
            double sum = 0.0;
            for (int k = 0; k < nsteps; ++k) sum += std::pow(mult, k);
            z.STEPLEN = length / sum;
            z.PERTIM = 0.0;
        };
        driver->coupled_step = [this](brisol::State& s, TimeStepDriver&) {
            lengths.push_back(s.ZEITCOM.STEPLEN);
            ends.push_back(s.ZEITCOM.SIMTIME);
            s.ZEITCOM.STEPCOUNT += 1;
        };
        driver->face_budget = [this](brisol::State&, int initial, char phase) {
            budgets.push_back(std::to_string(initial) + phase);
        };
    }
    void run_all() {
        while (state().NAMENCOM.STEPNO >= 0) brisol::NEXT(state(), *driver);
    }

    std::unique_ptr<TimeStepDriver> driver;
    std::vector<double> lengths, ends;
    std::vector<std::string> budgets;
};

TEST_F(TimeStepDriverTest, StepLengthsOfAPeriodAndTheEndOfTheRun) {
    periods(4, 2.0, 100.0);
    state().STEUERCOM.PRINTSTOP = 5;  // no print stop in this run
    set_answers("");
    ASSERT_EQ(run([&] { run_all(); }), -1) << stop_message_;
    const std::vector<double> expected{100.0 / 15.0, 200.0 / 15.0, 400.0 / 15.0, 800.0 / 15.0};
    ASSERT_EQ(lengths.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(lengths[i], expected[i], 1.0E-12) << i;
    const std::vector<double> end{6.6667, 20.0, 46.667, 100.0};
    for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(ends[i], end[i], 1.0E-3) << i;
    EXPECT_EQ(state().NAMENCOM.STEPNO, -1);
    EXPECT_EQ(state().ZEITCOM.PERIODNO, 1);
    // The inventory before the first step, then one face budget per step.
    EXPECT_EQ(budgets, (std::vector<std::string>{"1l", "0l", "0l", "0l", "0l"}));
    EXPECT_TRUE(output_has("  Simulation started, wait for next information !"));
    EXPECT_EQ(state().ZEITCOM.NBIL, 1);
}

// Three periods of two steps whose coupled step leaves a liquid solution
// to start from: the first solve of each period starts from the old level
// (a period's lists drive a change of their own), the second step's from
// the first step's change.
TEST_F(TimeStepDriverTest, EachPeriodStartsItsFirstSolveFromTheOldLevel) {
    periods(2, 1.0, 10.0);
    state().ZEITCOM.NPERmod = 3;
    state().STEUERCOM.PRINTSTOP = 4;  // no print stop in this run
    std::vector<int> warm;
    driver->coupled_step = [&warm](brisol::State& s, TimeStepDriver& d) {
        warm.push_back(d.work.warm_start ? 1 : 0);
        d.work.warm_start = true;
        s.ZEITCOM.STEPCOUNT += 1;
    };
    set_answers("");
    ASSERT_EQ(run([&] { run_all(); }), -1) << stop_message_;
    EXPECT_EQ(state().ZEITCOM.PERIODNO, 3);
    EXPECT_EQ(warm, (std::vector<int>{0, 1, 0, 1, 0, 1}));
}

// One period of one step with PRINTSTOP 1: the print-stop dialog runs (its
// Tecplot questions answered "e", the forgotten-output questions "n") and
// the next print-stop question does not.
TEST_F(TimeStepDriverTest, OnePeriodOfOneStepWithItsPrintStop) {
    periods(1, 1.0, 10.0);
    state().STEUERCOM.PRINTSTOP = 1;
    set_answers("e\nn\nn\n");
    ASSERT_EQ(run([&] { run_all(); }), -1) << stop_message_;
    EXPECT_EQ(state().NAMENCOM.STEPNO, -1);
    EXPECT_TRUE(output_has("Did you forget any output (y/N) ?"));
    EXPECT_TRUE(output_has("Last stress:  Did you forget any output (y/N) ?"));
    EXPECT_FALSE(output_has("INTERRUPT after stress period-no."));
    EXPECT_FALSE(output_has("ERROR in time-management"));
}

// A step counter outside the period's steps is reported once, with its wait,
// and the run stops instead of repeating the error at every step.
TEST_F(TimeStepDriverTest, TimeManagementErrorStopsTheRun) {
    periods(3, 1.0, 30.0);
    state().STEUERCOM.PRINTSTOP = 5;
    driver->coupled_step = [](brisol::State& s, TimeStepDriver&) {
        s.ZEITCOM.STEPCOUNT += 1;
        s.ZEITCOM.NSTEPS = 0;  // a broken period record
    };
    set_answers("\n");
    EXPECT_EQ(run([&] { run_all(); }), 1);
    EXPECT_TRUE(output_has("ERROR in time-management (NEXT) !"));
    EXPECT_NE(stop_message_.find("time step 1 outside 1..0 of stress period 1"), std::string::npos)
        << stop_message_;
}

// A NaN or Infinity that arises in a time step stops the run with status 1
// and a message naming the quantity, the cell or budget term and the step,
// before the budgets and result files receive it: a pressure of the coupled
// step, and a budget term that overflowed.
TEST_F(TimeStepDriverTest, NotANumberInTheRunStopsNamingWhere) {
    struct Case {
        const char* what;
        bool budget;
        std::string message;
    };
    const Case cases[] = {
        {"pressure", false,
         " ERROR: liquid pressure of cell (layer 1, row 1, column 2) = NaN in time step 2 of "
         "stress period 1 (time 20), after the coupled step: the solution holds no number "
         "there, the run stops !"},
        {"budget", true,
         " ERROR: fluid budget term \"STORAGE\", cumulative in = Infinity in time step 2 of "
         "stress period 1 (time 20), before the fluid budget is written: the solution holds no "
         "number there, the run stops !"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        periods(3, 1.0, 30.0);
        state().STEUERCOM.PRINTSTOP = 5;
        state().BILANZCOM.BUDFLAG = 1;
        driver->coupled_step = [&](brisol::State& s, TimeStepDriver&) {
            s.ZEITCOM.STEPCOUNT += 1;
            if (!c.budget && s.NAMENCOM.STEPNO == 2)
                s.FELDDESK.HNEW[1] = std::numeric_limits<double>::quiet_NaN();
        };
        driver->face_budget = [&](brisol::State& s, int initial, char) {
            if (initial != 0) return;
            const double rate = c.budget && s.NAMENCOM.STEPNO == 2 ? 1.0e308 : 1.0;
            brisol::add_budget_term({s.ZEITCOM.BILNAM, s.ZEITCOM.BILVAL, s.ZEITCOM.NBIL},
                                    "STORAGE", rate, 0.0, 1.0e10);
        };
        set_answers("");
        EXPECT_EQ(run([&] { run_all(); }), 1);
        EXPECT_TRUE(output_has(c.message + "\n")) << output();
        EXPECT_EQ(state().NAMENCOM.STEPNO, 2);
        state().units.close_all();
        const std::string rates = read_file("flowrate.dat");
        EXPECT_EQ(rates.find("Inf"), std::string::npos);
        EXPECT_EQ(rates.find("NaN"), std::string::npos);
    }
}

// The finite-value check of a field longer than its test blocks: a value that
// is no number is found at the start, at both ends of a block and in the
// short rest; the largest, the smallest and negative zero are numbers.
TEST_F(TimeStepDriverTest, NotFiniteValueFoundAnywhereInALongField) {
    constexpr std::size_t n = 1100;
    constexpr double inf = std::numeric_limits<double>::infinity();
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    auto& s = state();
    s.STEUERCOM.NCOL = int(n);
    s.STEUERCOM.NCELL = int(n);
    auto& p = s.FELDDESK.HNEW;
    p.assign(n, 2.0E5);
    p[3] = std::numeric_limits<double>::max();
    p[600] = std::numeric_limits<double>::denorm_min();
    p[1030] = -0.0;
    p[1099] = -std::numeric_limits<double>::max();
    ASSERT_EQ(run([&] { brisol::check_finite_state(s, "here"); }), -1) << stop_message_;
    struct Case { std::size_t cell; double value; };
    for (const Case c : {Case{0, nan}, Case{511, inf}, Case{512, -inf}, Case{1023, nan},
                         Case{1024, -nan}, Case{1099, inf}}) {
        const double kept = p[c.cell];
        p[c.cell] = c.value;
        EXPECT_EQ(run([&] { brisol::check_finite_state(s, "here"); }), 1) << c.cell;
        EXPECT_TRUE(output_has("liquid pressure of cell (layer 1, row 1, column " +
                               std::to_string(c.cell + 1) + ") = "))
            << c.cell;
        p[c.cell] = kept;
    }
}

// A continued job: RESTARTTIME 500 and "n" adds the restart time; a transport
// start of 300 before it is cleared.
TEST_F(TimeStepDriverTest, ContinuedJobKeepsItsStartTime) {
    periods(1, 1.0, 10.0);
    state().STEUERCOM.PRINTSTOP = 5;
    state().ZEITCOM.RESTARTTIME = 500.0;
    state().STOFFDAT.TRANSSTART = 300.0;
    set_answers("n\n");
    ASSERT_EQ(run([&] { run_all(); }), -1) << stop_message_;
    EXPECT_DOUBLE_EQ(state().ZEITCOM.SIMTIME, 510.0);
    EXPECT_EQ(state().STOFFDAT.TRANSSTART, 0.0);
    EXPECT_TRUE(output_has(" **** ATTENTION: Continuing job with saved data, start time =  5.00000E+02!"));
    EXPECT_EQ(state().ZEITCOM.RESTARTTIME, 0.0);  // cleared before the coupled step
}

// A new start time that is not a number is asked again (the question, then the time).
TEST_F(TimeStepDriverTest, ContinuedJobStartTimeNotANumberIsAskedAgain) {
    periods(1, 1.0, 10.0);
    state().STEUERCOM.PRINTSTOP = 5;
    state().ZEITCOM.RESTARTTIME = 500.0;
    set_answers("y\nNaN\ny\n200\n\n");
    ASSERT_EQ(run([&] { run_all(); }), -1) << stop_message_;
    EXPECT_DOUBLE_EQ(state().ZEITCOM.SIMTIME, 210.0);
    const std::string out = output(), question = " **** ATTENTION: Continuing job with saved data";
    const auto first = out.find(question);
    ASSERT_NE(first, std::string::npos);
    EXPECT_NE(out.find(question, first + 1), std::string::npos);
}

// Transport on, continued at 100 before a start of 300: the warning and a wait.
TEST_F(TimeStepDriverTest, ContinuedBeforeTheTransportStartWarns) {
    // The start-up has read the transport switch and start before the driver is built.
    state().SCHALTER.TRANS = 'y';
    state().STOFFDAT.TRANSSTART = 300.0;
    periods(1, 1.0, 10.0);
    state().STEUERCOM.PRINTSTOP = 5;
    state().ZEITCOM.RESTARTTIME = 100.0;
    driver->coupled_step = [](brisol::State& s, TimeStepDriver&) {
        s.ZEITCOM.STEPCOUNT += 1;
        s.SCHALTER.TRANS = 'n';  // the coupled step switches transport off by time
    };
    set_answers("n\n\n");
    // The inventory of the transported masses follows the warning; with the
    // transport switched off by time the step books no transport budget.
    ASSERT_EQ(run([&] { run_all(); }), -1) << stop_message_;
    EXPECT_EQ(state().STOFFDAT.TRANSSTART, 300.0);
    EXPECT_TRUE(output_has("start time for transport simulation"));
}

// No restart, a transport start of 300 after the first step: the flow-only line first.
TEST_F(TimeStepDriverTest, TransportStartAfterTheFirstStepRunsFlowOnly) {
    periods(1, 1.0, 10.0);
    state().STEUERCOM.PRINTSTOP = 5;
    state().STOFFDAT.TRANSSTART = 300.0;
    set_answers("");
    ASSERT_EQ(run([&] { run_all(); }), -1) << stop_message_;
    const std::string out = output();
    const auto a = out.find(" **** ATTENTION: ONLY flow simulation due to START TIME greater than actual time !");
    const auto b = out.find("  Simulation started, wait for next information !");
    ASSERT_NE(a, std::string::npos);
    ASSERT_NE(b, std::string::npos);
    EXPECT_LT(a, b);
}

// The retardation factors are released where nothing reads them after the
// start-up: a fixed liquid that never transports and writes or reads no
// restart file.
TEST_F(TimeStepDriverTest, RetardationFactorsReleasedWhereNothingReadsThem) {
    struct Case {
        const char* name;
        char trans, restart;
        double maxfrac;  // of component 1: a density law where it differs from the base's 0
        bool released;
    };
    for (const Case c : {Case{"fixed liquid", 'n', 'n', 0.0, true},
                         Case{"transport", 'y', 'n', 0.0, false},
                         Case{"restart file written", 'n', 'w', 0.0, false},
                         Case{"restart file read", 'n', 'R', 0.0, false},
                         Case{"density law of the component", 'n', 'n', 0.2, false}}) {
        SCOPED_TRACE(c.name);
        auto& s = state();
        s.SCHALTER.TRANS = c.trans;
        s.NAMENCOM.RESTARTSW = std::string(1, c.restart) + "nnn";
        s.STOFFDAT.MAXFRAC[1] = c.maxfrac;
        s.STOFFDAT.DENS[1] = 1200.0;
        s.KOMPLIST.LIQLIST[0] = 1;
        s.FELDDESK.CONC2.assign(3, 1.0);
        brisol::release_retardation_factors(s);
        EXPECT_EQ(s.FELDDESK.CONC2.size(), c.released ? 1u : 3u);
    }
}

TEST_F(TimeStepDriverTest, NextPrintStopAnswers) {
    struct Case { const char* answer; int expected; };
    for (const Case c : {Case{"\n", 4}, Case{"0\n", 4}, Case{"2\n", 4}, Case{"7\n", 4},
                         Case{"3\n", 3}}) {
        state().ZEITCOM.PERIODNO = 2;
        state().ZEITCOM.NPERmod = 4;
        set_answers(c.answer);
        ASSERT_EQ(run([&] { brisol::next_print_stop(state()); }), -1);
        EXPECT_EQ(state().STEUERCOM.PRINTSTOP, c.expected) << c.answer;
    }
    EXPECT_TRUE(output_has(" Now.STRESS period =    2, max.stress period =    4"));
    EXPECT_TRUE(output_has(" INTERRUPT after stress period-no. ? (no <    3 == STOP at last stress period) "));
}

// p 2e5 Pa, rho 1000, z 0: h = 1e5 / (1000 x 9.81f) and 1e5 / 9810.
TEST_F(TimeStepDriverTest, HeadFields) {
    brisol::populate_step_arrays(state());  // as the steps' work does before the first step
    auto& f = state().FELDDESK;
    state().STEUERCOM.HNOFLO = -999.0;
    f.IBOUND = {1, 0, -1};
    f.FELD050.assign(3, 1.0E5);
    brisol::head_fields(state());
    EXPECT_NEAR(f.FELD049[0], 10.193679482, 1.0E-9);
    EXPECT_NEAR(f.SYSVEC8[0], 10.19367992, 1.0E-8);
    EXPECT_EQ(f.FELD049[1], -999.0);
    EXPECT_EQ(f.SYSVEC8[1], -999.0);
    EXPECT_NEAR(f.BUFF[2], 0.0, 1.0E-12);
}

// R 1e-8, S 10, X 2: heads 10, 9 and 8 give -1e-5, -5e-6 and 0 kg per time unit.
TEST_F(TimeStepDriverTest, EvapotranspirationBudget) {
    auto& s = state();
    auto& f = s.FELDDESK;
    s.PAKETCOM.NEVTOP = 1;
    f.FELD110.assign(3, 1.0E-8);
    f.FELD091.assign(3, 10.0);
    f.FELD109.assign(3, 2.0);
    f.FELD049 = {10.0, 9.0, 8.0};
    s.ZEITCOM.STEPLEN = 2.0;
    s.ZEITCOM.NBIL = 1;
    brisol::et_budget(s, brisol::BudgetTable{s.ZEITCOM.BILNAM, s.ZEITCOM.BILVAL, s.ZEITCOM.NBIL},
                      s.FELDDESK.FELD049, s.ZEITCOM.STEPLEN);
    EXPECT_EQ(s.ZEITCOM.BILNAM[0], "_             ET");
    EXPECT_NEAR(s.ZEITCOM.BILVAL[0][3], 1.5E-5, 1.0E-18);
    EXPECT_NEAR(s.ZEITCOM.BILVAL[0][1], 3.0E-5, 1.0E-18);
    EXPECT_EQ(s.ZEITCOM.BILVAL[0][0], 0.0);
    EXPECT_EQ(s.ZEITCOM.NBIL, 2);
    // Option 3 takes the layer of IEVT: layer 2 does not exist in this grid.
    s.PAKETCOM.NEVTOP = 3;
    f.IAREA2 = {2, 1, 1};
    s.ZEITCOM.NBIL = 1;
    brisol::et_budget(s, brisol::BudgetTable{s.ZEITCOM.BILNAM, s.ZEITCOM.BILVAL, s.ZEITCOM.NBIL},
                      s.FELDDESK.FELD049, s.ZEITCOM.STEPLEN);
    EXPECT_NEAR(s.ZEITCOM.BILVAL[0][3], 5.0E-6, 1.0E-18);
}

// The totalwell.dat row: time, then per group four rates, the mean pressure
// in bar and the member count.
TEST_F(TimeStepDriverTest, TotalwellRow) {
    auto& s = state();
    s.STEUERZUS.MAXWELLNO = 1;
    s.FELDDESK.WELLWORK = {0.0, 0.0, 0.0, 2.5E5, -3.0, 1.0, 2.0, 3.0, 4.0};
    s.units.open(s.EINHEITCOM.TOTALWELLUNIT, "totalwell.dat", common::OpenStatus::replace);
    periods(1, 1.0, 10.0);
    s.STEUERCOM.PRINTSTOP = 5;
    set_answers("");
    ASSERT_EQ(run([&] { run_all(); }), -1) << stop_message_;
    s.units.close_all();
    const auto lines = lines_of(read_file("totalwell.dat"));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(),
              " 1.000000E+01   1.000E+00   2.000E+00   3.000E+00   4.000E+00   2.500E+00   3.000E+00");
}

}  // namespace
}  // namespace brisol_test
