// Tests of the time step Feldout on the paths that need no fluid side: the
// first tiny step of a period (message, no iteration, end of step), a rest
// step of the daily operation (nothing done), the probe update reached by a
// step that iterates, and ground steps that only assemble and solve.
#include "calvex/utube/time_step.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "calvex/utube/cell_types.h"
#include "common/simd.h"
#include "utube_test_support.h"

namespace calvex {
namespace {

using test::ConsoleScript;
using test::contains;

class TimeStepTest : public test::UTubeJobTest {
  protected:
    // A coaxial water probe of two layers in a grid of 4 x 3 cells.
    void SetUp() override {
        UTubeJobTest::SetUp();
        EWSCOM& e = state.ewscom;
        e.ima = 4, e.kma = 3, e.kmab = 2, e.nstress = 1, e.NBAND = 6, e.NROLLE = 7;
        e.MAXSTEP = 3, e.NZELLEN = 12, e.NSAEUL = 2, e.IEIN = 1, e.IAUS = 2, e.ITURN = 1;
        e.KREISTYP = 2, e.kmai = {2, 2, 0, 0, 0}, e.IMODUS = 1, e.ITMAX = 10;
        e.SEKTAG = 86400.0, e.PI = double(3.14159f), e.THETA = 1.0, e.GENAU = 0.01;
        e.KOPFCODE = -2, e.MWASSER = 0.5, e.TEIN = 4.0, e.ZSTEUER = -99;
        allocate_utube_arrays(e, a);
        std::fill(a.ZELLTYP.begin(), a.ZELLTYP.end(), 1);
        a.NSTEP[0] = 2;
        a.TSTEP = {86400.0, 2 * 86400.0, 3 * 86400.0};
        for (int k = 1; k <= 2; ++k) {
            a.saeule(1, k, 1) = -1.0;
            a.saeule(1, k, 2) = -2.0;
        }
        for (auto* v : {&a.R, &a.DR, &a.DZ, &a.RA, &a.POR}) std::fill(v->begin(), v->end(), 0.5);
        std::fill(a.TEMP.begin(), a.TEMP.end(), 8.0);
        std::fill(a.TLETZT.begin(), a.TLETZT.end(), 7.0);
        a.IMARKE = a.ZELLTYP;
        run.FLUESSTAB = test::liquid_table(state, 1000.0);
        run.STOFFTAB.assign(100, 0.0);
        NACHBARTAB(e, a);
    }
    UTubeRun run;
    UTubeArrays a;
};

TEST_F(TimeStepTest, FirstTinyStepOfAPeriodIsNotIterated) {
    TimeStep s;
    s.DT = 1e-6;
    int iteration = 0, nph = 0;
    ConsoleScript console("\n");
    ASSERT_FALSE(test::run_to_stop([&] { Feldout(state, run, a, s, iteration, nph); }));
    EXPECT_TRUE(contains(console.output(),
                         " ERROR: Zeitschritt sehr klein in Stressperiode    1, dt =  1.000E-06 s, "
                         "weiter mit ENTER\n"));
    EXPECT_TRUE(test::any_line_is(
        error_file(),
        " ERROR: Zeitschritt sehr klein in Stressperiode    1, dt =  1.000E-06 s, weiter mit ENTER"));
    EXPECT_EQ(state.ewscom.NKLEINDT, 1);
    EXPECT_EQ(iteration, 0) << "no iteration";
    EXPECT_EQ(last_step_temperature(a), a.TEMP) << "the end of the step";
    EXPECT_EQ(a.TALT, a.TEMP);
    EXPECT_EQ(a.TITER, a.TEMP) << "the next step's first iteration starts from the field";
    EXPECT_EQ(a.saeule(18, 1, 1), 0.5) << "the head conditions were set";
    // The next tiny step of the period is computed: the probe update runs.
    ConsoleScript again("");
    ASSERT_FALSE(test::run_to_stop([&] { Feldout(state, run, a, s, iteration, nph); }));
    EXPECT_GE(iteration, 1);
    EXPECT_EQ(state.ewscom.NKLEINDT, 1) << "the message is given once per period";
}

TEST_F(TimeStepTest, RestStepOfTheDailyOperationReturnsAtOnce) {
    // Operating fraction 0.99999, 10 steps per phase, 0.1 s: 0.17 s > dt.
    state.ewscom.BETRSTD = 0.99999;
    TimeStep s;
    s.DT = 0.1;
    s.steps_per_phase = 10;
    int iteration = 0, nph = 0;
    ASSERT_FALSE(test::run_to_stop([&] { Feldout(state, run, a, s, iteration, nph); }));
    EXPECT_EQ(last_step_temperature(a), std::vector<double>(12, 7.0)) << "not updated";
    EXPECT_EQ(iteration, 1);
}

// A refrigerant job at rest (no flows) with one iteration per step keeps
// the conductances of the last probe update and only assembles and solves
// the ground field: one layer of ground columns between a cell held at 0 °C
// at 0.1 m and one held at 10 °C at 10 m.
class GroundStepTest : public test::UTubeJobTest {
  protected:
    void SetUp() override {
        UTubeJobTest::SetUp();
        EWSCOM& e = state.ewscom;
        e.ima = 9, e.kma = 1, e.kmab = 1, e.nstress = 1, e.NBAND = 6, e.NROLLE = 7;
        e.MAXSTEP = 2, e.NZELLEN = 9, e.NSAEUL = 0, e.IMEDIUM = 1, e.IMODUS = 1;
        e.ITMAX = 1, e.KFILMPOT = 2, e.SEKTAG = 86400.0, e.PI = double(3.14159f);
        e.THETA = 1.0, e.GENAU = 1e-6, e.Tminn = -100.0, e.Tmaxx = 100.0, e.SAEND = 1.0;
        allocate_utube_arrays(e, a);
        a.NSTEP[0] = 1;
        a.TSTEP = {1e12, 2e12};
        std::fill(a.ZELLTYP.begin(), a.ZELLTYP.end(), 1);
        for (int i = 0; i < 9; ++i) {
            a.R[i] = 0.1 * std::pow(100.0, i / 8.0);
            a.RA[i] = 0.1 * std::pow(100.0, (i + 0.5) / 8.0);
            a.DR[i] = a.RA[i] - (i == 0 ? 0.05 : a.RA[i - 1]);
            a.DZ[i] = 2.0;
            a.WLG[i] = a.WLF[i] = 2.0;
            a.ROG[i] = a.ROF[i] = 1.0;
            a.CGW[i] = a.CGF[i] = 1000.0;
        }
        std::fill(a.TGEFR.begin(), a.TGEFR.end(), -100.0);
        run.FLUESSTAB = test::liquid_table(state, 1000.0);
        run.STOFFTAB.assign(100, 0.0);
    }
    void start(double t) {
        for (auto* v : {&a.TEMP, &a.TALT, &a.TITER, &a.TLETZT, &a.TEMP0, &a.TRELAX})
            std::fill(v->begin(), v->end(), t);
        LEITWERT(state.ewscom, a, a.TEMP);
        for (int i = 0; i < 8; ++i) a.LEITW[i] = 1.0 / a.LEITW[i];  // conductances
        NACHBARTAB(state.ewscom, a);
        a.IMARKE = a.ZELLTYP;
    }
    UTubeRun run;
    UTubeArrays a;
};

TEST_F(GroundStepTest, UniformFieldWithoutLoadStaysUniform) {
    start(10.0);
    TimeStep s;
    s.DT = 86400.0;
    s.ISTEP = 2;
    int iteration = 0, nph = 0;
    ConsoleScript console("");
    ASSERT_FALSE(test::run_to_stop([&] { Feldout(state, run, a, s, iteration, nph); }));
    for (double t : a.TEMP) EXPECT_NEAR(t, 10.0, 1e-8);
    EXPECT_EQ(last_step_temperature(a), a.TEMP);
}

TEST_F(GroundStepTest, LongStepReachesTheSteadyRadialProfile) {
    start(3.0);
    a.ZELLTYP[0] = a.ZELLTYP[8] = -1;
    a.TEMP0[0] = 0.0;
    a.TEMP0[8] = 10.0;
    a.TEMP[0] = a.TALT[0] = a.TITER[0] = 0.0;
    a.TEMP[8] = a.TALT[8] = a.TITER[8] = 10.0;
    NACHBARTAB(state.ewscom, a);
    a.IMARKE = a.ZELLTYP;
    TimeStep s;
    s.DT = 1e12;
    int iteration = 0, nph = 0;
    ConsoleScript console("");
    ASSERT_FALSE(test::run_to_stop([&] { Feldout(state, run, a, s, iteration, nph); }));
    for (int i = 1; i < 8; ++i)
        EXPECT_NEAR(a.TEMP[i], 10.0 * std::log(a.R[i] / 0.1) / std::log(100.0), 1e-6) << i;
    EXPECT_NEAR(a.TEMP[4], 5.0, 1e-6) << "r = 1 m";
    EXPECT_EQ(a.TALT, a.TEMP);
}

// The long step of the steady profile with an accuracy bound below zero:
// no change can meet it, but the solves end at the round-off of their
// residual, without the solver warning.
TEST_F(GroundStepTest, SolvedSystemEndsWithoutTheSolverWarning) {
    start(3.0);
    a.ZELLTYP[0] = a.ZELLTYP[8] = -1;
    a.TEMP[0] = a.TALT[0] = a.TITER[0] = a.TEMP0[0] = 0.0;
    a.TEMP[8] = a.TALT[8] = a.TITER[8] = a.TEMP0[8] = 10.0;
    NACHBARTAB(state.ewscom, a);
    a.IMARKE = a.ZELLTYP;
    state.ewscom.GENAU = -1.0;
    state.ewscom.ITMAX = 2;
    TimeStep s;
    s.DT = 1e12;
    int iteration = 0, nph = 0;
    ConsoleScript console("");
    ASSERT_FALSE(test::run_to_stop([&] { Feldout(state, run, a, s, iteration, nph); }));
    EXPECT_NEAR(a.TEMP[4], 5.0, 1e-6) << "r = 1 m";
    for (const std::string& line : error_file())
        EXPECT_EQ(line.find("Gleichungslöser"), std::string::npos) << line;
    EXPECT_EQ(state.ewscom.NWARN, 0);
}

// A face conductance that is not a number makes a system no solver can
// solve: both solves of the step fail, which writes one counted warning.
TEST_F(GroundStepTest, SolverWithoutConvergenceIsReportedOnce) {
    start(3.0);
    a.ZELLTYP[0] = a.ZELLTYP[8] = -1;
    a.TEMP[0] = a.TALT[0] = a.TITER[0] = a.TEMP0[0] = 0.0;
    a.TEMP[8] = a.TALT[8] = a.TITER[8] = a.TEMP0[8] = 10.0;
    NACHBARTAB(state.ewscom, a);
    a.IMARKE = a.ZELLTYP;
    a.LEITW[3] = std::nan("");
    state.ewscom.ITMAX = 2;  // two solves, both without convergence
    TimeStep s;
    s.DT = 1e12;
    int iteration = 0, nph = 0;
    const int nwarn = state.ewscom.NWARN;
    ConsoleScript console("");
    ASSERT_FALSE(test::run_to_stop([&] { Feldout(state, run, a, s, iteration, nph); }));
    const auto err = error_file();
    int count = 0;
    for (const std::string& line : err)
        if (line == " WARNUNG: Gleichungslöser ohne Konvergenz (> 2000 Iterationen), Stress=   1, "
                    "Schritt=    1, Zeit= 1.15741E+07 d")
            ++count;
    EXPECT_EQ(count, 1) << "one warning per time step";
    EXPECT_EQ(state.ewscom.NWARN, nwarn + 1);
}

// The first solves of a run whose solutions repeat with a cycle of four
// steps and drift by 0.25 a step: step t finds found(t) and solves to
// first(t). The cycle's start predicts first(t) from the step a cycle ago.
struct CycleRun {
    static constexpr int kCells = 3;
    static double found(int t, int j) { return std::sin(t % 4 + j) + 0.25 * t; }
    static double first(int t, int j) { return std::cos(t % 4 - j) + 0.25 * t; }
    CycleStart c;
    CycleRun() {
        c.found.assign(CycleStart::kDepth * kCells, 0.0);
        c.first.assign(CycleStart::kDepth * kCells, 0.0);
    }
    // Step t of a system of `pattern`: the start taken.
    std::array<double, kCells> step(int t, long pattern, bool solved = true,
                                    std::array<int, 2> cycles = {4, 8}) {
        std::array<double, kCells> x{};
        for (int j = 0; j < kCells; ++j) x[j] = found(t, j);
        take_cycle_start(c, x, kCells, pattern, kCells, cycles);
        const std::array<double, kCells> start = x;
        for (int j = 0; j < kCells; ++j) x[j] = first(t, j);
        note_first_solution(c, x, kCells, pattern, kCells, solved);
        return start;
    }
};

TEST(CycleStart, StartsFromTheFirstSolutionACycleAgoMovedByTheDrift) {
    CycleRun run;
    for (int t = 0; t < 5; ++t) {
        const auto start = run.step(t, 7);
        // Before a cycle has been noted the solution found is the start.
        for (int j = 0; j < CycleRun::kCells; ++j) EXPECT_EQ(start[j], CycleRun::found(t, j)) << t;
    }
    for (int t = 5; t < 12; ++t) {
        const auto start = run.step(t, 7);
        for (int j = 0; j < CycleRun::kCells; ++j)
            EXPECT_NEAR(start[j], CycleRun::first(t, j), 1e-12) << t << " " << j;
    }
    // Both cycles (four and eight steps) predict; the solution found misses.
    EXPECT_NE(run.c.taken, 0);
    EXPECT_LT(run.c.miss[1], 1e-12);
    EXPECT_LT(run.c.miss[2], 1e-12);
    EXPECT_GT(run.c.miss[0], 0.1);
}

TEST(CycleStart, OtherPatternOrFailedSolveKeepsTheSolutionFound) {
    struct Case {
        long pattern;  // of the step after ten steps of pattern 7
        bool failed;   // the ten steps' last solve did not solve
    };
    for (const Case& k : {Case{8, false}, Case{0, false}, Case{7, true}}) {
        CycleRun run;
        for (int t = 0; t < 9; ++t) run.step(t, 7);
        run.step(9, 7, !k.failed);
        const auto start = run.step(10, k.pattern);
        for (int j = 0; j < CycleRun::kCells; ++j)
            EXPECT_EQ(start[j], CycleRun::found(10, j)) << k.pattern << " " << k.failed;
    }
}

// Cycles longer than the ring holds: the solution found is the only start,
// taken without being measured.
TEST(CycleStart, CyclesBeyondTheRingTakeTheSolutionFoundUnmeasured) {
    CycleRun run;
    for (int t = 0; t < 12; ++t) {
        const auto start = run.step(t, 7, true, {CycleStart::kDepth, 2 * CycleStart::kDepth});
        for (int j = 0; j < CycleRun::kCells; ++j) EXPECT_EQ(start[j], CycleRun::found(t, j)) << t;
        EXPECT_EQ(run.c.taken, 0);
        for (double miss : run.c.miss) EXPECT_EQ(miss, HUGE_VAL) << t;
    }
}

TEST(CycleStart, SkippedStepKeepsTheRowsOfTheSteps) {
    CycleRun run;
    for (int t = 0; t < 9; ++t) run.step(t, 7);
    skip_cycle_step(run.c);  // step 9 without a solution
    const auto after_skip = run.step(10, 7);
    for (int j = 0; j < CycleRun::kCells; ++j)
        EXPECT_EQ(after_skip[j], CycleRun::found(10, j));
    const auto next = run.step(11, 7);
    for (int j = 0; j < CycleRun::kCells; ++j)
        EXPECT_NEAR(next[j], CycleRun::first(11, j), 1e-12);
}

// A water probe's step end leaves TLETZT's values in TALT only: they are
// read from TALT until a writer of TALT keeps them in TLETZT first.
TEST(LastStepTemperatureTest, TaltStandsForTletztUntilKept) {
    EWSCOM e;
    e.ima = 2, e.kma = 2, e.nstress = 1, e.NBAND = 6;
    UTubeArrays a;
    allocate_utube_arrays(e, a);
    const std::vector<double> last = {1.0, 2.0, 3.0, 4.0};
    a.TALT = last;
    // Verifying, TLETZT is kept all the same (and checked against TALT).
    a.TLETZT = common::simd::verify_caches() ? last : std::vector<double>(4, 9.0);
    a.tletzt_in_talt = true;
    EXPECT_EQ(last_step_temperature(a), last);
    keep_last_step_temperature(a);
    EXPECT_FALSE(a.tletzt_in_talt);
    EXPECT_EQ(a.TLETZT, last);
    a.TALT[0] = 7.0;  // the writer
    EXPECT_EQ(last_step_temperature(a), last);
    keep_last_step_temperature(a);  // nothing more to keep
    EXPECT_EQ(a.TLETZT, last);
}

}  // namespace
}  // namespace calvex
