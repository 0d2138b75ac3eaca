// Tests of the ring-pipe time step on the small synthetic grid, run step
// after step by a harness: a uniform field stays uniform, a closed grid with
// the water loop circulating conserves its energy, the very small step and
// the operating-time return.
#include "calvex/ringpipe/ring_pipe_time_step.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

#include "calvex/ringpipe/ring_pipe_assembly.h"
#include "calvex_test_support.h"
#include "ring_pipe_grid_fixture.h"

namespace calvex::ringpipe {
namespace {

struct Harness {
    test::RingGrid grid;
    RingPipeRun run;
    State& state = grid.state;
    EWSCOMR& r = grid.r;
    explicit Harness(bool closed = false) {
        r.nstress = 1;
        r.IALLEW = 1;
        r.TMINR = -50;
        r.TMAXR = 50;
        r.SCHRITTF = 1;
        r.GENAU = 1e-6;
        r.ITMAXR = 30;
        r.TINJ = r.TINJMIN = 5;
        std::swap(run.a, grid.a);
        run.a.ZEITV = {3600, 7200, 10800, 14400};
        run.a.PERWERT.assign(2, 0.0);
        run.a.MONPER.assign(2, 1);
        run.a.ZYKTAB.assign(102, 0.0);
        run.loop.KPER = 1;
        run.loop.ITZEIT = 1;
        if (closed) {  // no fixed cells: the grid exchanges no heat
            for (int& f : run.a.IFAUS)
                if (f == -8888) f = 1;
        }
    }
    void step() {
        FeldoutR(state, run);
        run.loop.previous_time = run.a.ZEITV[static_cast<std::size_t>(run.loop.ITZEIT - 1)];
        ++run.loop.ITZEIT;
    }
    // Sum of C T over the cells with an equation.
    double energy() {
        const GridIndex g(r);
        double E = 0;
        for (int k = 1; k <= r.kma; ++k)
            for (int i = 1; i <= r.ima; ++i)
                for (int j = 1; j <= (i <= r.IRING ? r.JMA : 1); ++j) {
                    if (i == 1 && j > 1) continue;
                    const std::size_t q = i <= r.IRING ? g.ring(j, i, k) : g.cell(i, k);
                    if (run.a.IFAUS[q] <= 0) continue;
                    E += cell_heat_capacity(state, run.a, j, i, k) * run.a.TAUS[q];
                }
        return E;
    }
};

TEST(RingPipeTimeStep, UniformFieldStaysUniform) {
    Harness h;
    test::ConsoleScript console("");
    for (int n = 0; n < 3; ++n) h.step();
    for (int k = 1; k <= h.r.kma; ++k)
        for (int i = 1; i <= h.r.ima; ++i) EXPECT_NEAR(h.run.a.TAUS[h.grid.cell(i, k)], 5.0, 1e-6) << i << " " << k;
    EXPECT_EQ(console.output(), "");
    EXPECT_EQ(h.r.NWARNR, 0);
}

TEST(RingPipeTimeStep, ClosedLoopConservesEnergy) {
    Harness h(true);
    h.r.MZIRK0 = 0.2;  // kg/s round the loop
    h.r.ISTATR = -3;   // the water leaving the return column feeds the injection column
    const GridIndex g(h.r);
    h.run.a.TAUS[g.ring(1, 1, 1)] = h.run.a.TAUSALT[g.ring(1, 1, 1)] = 25.0;
    h.run.a.TAUS[g.ring(3, 4, 2)] = h.run.a.TAUSALT[g.ring(3, 4, 2)] = -2.0 + 5.0;
    test::ConsoleScript console("");
    const double before = h.energy();
    double moved = 0;
    for (int n = 0; n < 3; ++n) {
        std::vector<double> old = h.run.a.TAUS;
        h.step();
        for (std::size_t c = 0; c < old.size(); ++c) moved += std::abs(h.run.a.TAUS[c] - old[c]);
    }
    EXPECT_GT(moved, 1.0) << "heat moved";
    EXPECT_NEAR(h.energy(), before, 1e-6 * std::abs(before));
    EXPECT_GT(h.run.a.TAUS[g.ring(2, 3, 2)], 5.0) << "the circulation carried heat into the ring pipes";
}

TEST(RingPipeTimeStep, VerySmallStepIsReportedOnceAndNotIterated) {
    Harness h;
    h.run.a.ZEITV = {1e-6, 2e-6, 3600};
    h.run.a.TAUS[h.grid.cell(8, 3)] = 9.0;
    test::ConsoleScript console("\n");
    h.step();
    EXPECT_NE(console.output().find(" ERROR: Zeitschritt sehr klein in Stressperiode    1, dt =  1.000E-06 s"),
              std::string::npos);
    EXPECT_EQ(h.r.IKLEIN, 1);
    EXPECT_EQ(h.run.a.TAUS[h.grid.cell(8, 3)], 9.0);
    h.step();  // the second small step of the period iterates
    EXPECT_LT(h.run.a.TAUS[h.grid.cell(8, 3)], 9.0);
}

TEST(RingPipeTimeStep, ShortStepOfANearlyFullDayReturnsAtOnce) {
    Harness h;
    h.r.BETRSTD = 0.9995;
    h.r.SCHRITTZ = 1;
    h.run.a.ZEITV = {60, 120};
    h.run.a.TAUS[h.grid.cell(8, 3)] = 9.0;
    h.step();
    EXPECT_EQ(h.run.a.TAUS[h.grid.cell(8, 3)], 9.0);
    EXPECT_EQ(h.run.a.TAUSALT[h.grid.cell(8, 3)], 5.0) << "no end copies";
}

TEST(RingPipeTimeStep, HeatingControlMeetsTheLoadOrHoldsTheMinimum) {
    for (double load : {300.0, 50000.0}) {
        Harness h;
        h.r.QSTRESS = h.r.QSTRESS0 = load;
        h.r.MZIRK0 = 0.2;
        h.r.TINJ = h.r.TINJ0 = 3.0;
        h.r.TINJMIN = -3.0;
        h.r.GENAU = 1e-4;
        test::ConsoleScript console(std::string(10, '\n'));
        h.step();
        const GridIndex g(h.r);
        const double Cw = 0.2 * 4000;
        const double Ti = h.run.a.flrec(h.r.kma)(19, 1, h.r.IKOLP);
        const double Qc = (h.run.a.TAUS[g.ring(1, h.r.IKOLM, 1)] - Ti) * Cw;
        EXPECT_GE(h.r.TINJ, h.r.TINJMIN) << load;
        if (load < 1000) {
            EXPECT_NEAR(Qc, load, 0.01 * load) << "the ground heat met within 1 %";
        } else {
            EXPECT_EQ(h.r.TINJ, h.r.TINJMIN) << "an unreachable load holds the minimum";
        }
    }
}

}  // namespace
}  // namespace calvex::ringpipe
