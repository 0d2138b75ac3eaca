// Tests of the ring-pipe time step on the small synthetic grid, run step
// after step by a harness: a uniform field stays uniform, a closed grid with
// the water loop circulating conserves its energy (or gains the waste heat),
// the heat balance of a constant-load run with an open and a closed loop,
// a capped waste heat, the very small and the empty step, the operating-time return, the cold
// return, the repeated step without circulation, the range report, the
// guarded heat-pump and cooling corrections, the solver warning, and steady
// radial conduction against the logarithmic profile, the ground at about 1 m
// from a 100 m probe against the line source of its layer's rate; and the
// daily means of the step results over a day of a pause and an operating
// segment.
#include "calvex/ringpipe/ring_pipe_time_step.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "calvex/ringpipe/ring_pipe_assembly.h"
#include "calvex/ringpipe/ring_pipe_driver.h"
#include "calvex/ringpipe/ring_pipe_link_index.h"
#include "calvex/ringpipe/ring_pipe_links.h"
#include "calvex/ringpipe/ring_pipe_step_results.h"
#include "calvex/ringpipe/ring_pipe_tables.h"
#include "calvex_test_support.h"
#include "ring_pipe_grid_fixture.h"

namespace calvex::ringpipe {
namespace {

struct Harness {
    test::RingGrid grid;
    RingPipeRun run;
    State& state = grid.state;
    EWSCOMR& r = grid.r;
    explicit Harness(bool closed = false, int istroem = 25, int kma = 5, int kmab = 2)
        : grid(istroem, kma, kmab) {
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

// The heat the water takes is measured where it leaves the probe: the top
// cell of the central pipe, or of a ring pipe (angular cell njrohr of ring
// NKOL; cell 1 of that ring is backfill).
TEST(RingPipeTimeStep, HeatingControlMeetsTheLoadOrHoldsTheMinimum) {
    for (int istroem : {25, -25}) {
        for (double load : {300.0, 50000.0}) {
            Harness h(false, istroem);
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
            const std::size_t out = h.r.IKOLM == 1 ? g.ring(1, 1, 1) : g.ring(h.r.njrohr, h.r.NKOL, 1);
            const double Qc = (h.run.a.TAUS[out] - Ti) * Cw;
            EXPECT_GE(h.r.TINJ, h.r.TINJMIN) << load;
            if (load < 1000) {
                EXPECT_NEAR(Qc, load, 0.01 * load) << "the water's heat meets the load within 1 %, " << istroem;
            } else {
                EXPECT_EQ(h.r.TINJ, h.r.TINJMIN) << "an unreachable load holds the minimum, " << istroem;
            }
            EXPECT_EQ(console.output().find("Konvergenz"), std::string::npos) << istroem;
        }
    }
}

bool all_finite(const std::vector<double>& v) {
    for (double x : v)
        if (!std::isfinite(x)) return false;
    return true;
}

std::size_t count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t p = text.find(part); p != std::string::npos; p = text.find(part, p + 1)) ++n;
    return n;
}

TEST(RingPipeTimeStep, ClosedLoopGainsTheWasteHeatInBothArrangements) {
    for (int istroem : {25, -25}) {
        Harness h(true, istroem);
        h.r.MZIRK0 = 0.2;
        h.r.ISTATR = -3;
        h.r.QABW0 = 100.0;
        test::ConsoleScript console("");
        const double before = h.energy();
        h.step();
        EXPECT_NEAR(h.energy() - before, 100.0 * 3600, 0.01 * 100.0 * 3600) << istroem;
    }
}

// Heat into the active cells from the fixed cells of the top layer, W, at
// the new temperatures: the vertical links of the fixed cells and the radial
// link of the first ring outside the borehole to the fixed ring beyond it.
double boundary_flow(Harness& h) {
    const EWSCOMR& r = h.r;
    const GridIndex g(r);
    const LinkIndex L(r);
    const RingPipeArrays& a = h.run.a;
    double q = 0.0;
    const auto add = [&](std::size_t fixed, std::size_t cell, double G) {
        if (a.IFAUS[fixed] < 0 && a.IFAUS[cell] > 0) q += G * (a.TAUS[fixed] - a.TAUS[cell]);
    };
    for (int i = r.IRING + 1; i <= r.ima; ++i) add(g.cell(i, 1), g.cell(i, 2), a.LKAUS[L.outer(i, 1, 2)]);
    for (int i = 2; i <= r.IRING; ++i)
        for (int j = 1; j <= r.JMA; ++j) {
            add(g.ring(j, i, 1), g.ring(j, i, 2), a.LKAUS[L.ring(j, i, 1, 2)]);
            add(g.ring(j, i, 1), g.ring(j, i - 1, 1), a.LKAUS[L.ring(j, i - 1, 1, 1)]);
        }
    return q;
}

// A constant-load run of twelve hourly steps on the grid with its fixed top
// layer: per step and over the run, the change of the heat held in the cells
// equals the heat from the fixed cells plus the heat the water brought, m c
// (inflow - outflow) with an open loop, the head's waste heat with a closed
// one; within 0.05 % of the water's heat. (Each cell stores C (T - T0)
// against its own start temperature; the closed loop's inflow is solved
// with the outflow, not taken from the previous iteration.)
TEST(RingPipeTimeStep, HeatBalanceOfAConstantLoadRun) {
    for (int istroem : {25, -25}) {
        for (bool closed : {false, true}) {
            Harness h(false, istroem);
            h.r.MZIRK0 = 0.2;
            h.r.GENAU = 1e-3;
            h.r.TINJ = h.r.TINJ0 = h.r.TINJMIN = 1.0;
            if (closed) {
                h.r.ISTATR = -3;
                h.r.QSTRESS = h.r.QSTRESS0 = -1e-10;
                h.r.QABW0 = 300.0;
            } else {
                h.r.QSTRESS = h.r.QSTRESS0 = 300.0;
            }
            h.run.a.ZEITV.clear();
            for (int n = 1; n <= 12; ++n) h.run.a.ZEITV.push_back(3600.0 * n);
            test::ConsoleScript console(std::string(20, '\n'));
            const std::string where = std::to_string(istroem) + (closed ? " closed" : " open");
            double held = 0.0, fixed = 0.0, water = 0.0;
            for (int n = 0; n < 12; ++n) {
                const double before = h.energy();
                h.step();
                const double dE = h.energy() - before;
                const double dQ = 3600.0 * boundary_flow(h);
                const double Tout = return_top_temperature(h.r, h.run.a.TAUS);
                const double Tin = h.run.a.flrec(h.r.kma)(19, 1, h.r.IKOLP);
                const double dW = 3600.0 * (closed ? h.run.loop.loop_heat : 0.2 * 4000.0 * (Tin - Tout));
                EXPECT_NEAR(dE, dQ + dW, 5e-4 * std::abs(dW)) << where << ", step " << n + 1;
                held += dE;
                fixed += dQ;
                water += dW;
            }
            EXPECT_NEAR(held, fixed + water, 5e-4 * std::abs(water)) << where;
            EXPECT_NEAR(water, (closed ? 300.0 : -300.0) * 12 * 3600, 0.01 * 300.0 * 12 * 3600) << where;
            EXPECT_EQ(console.output().find("Konvergenz"), std::string::npos) << where;
        }
    }
}

// The rise of the heat held in the solved cells over a step from T0: each
// cell's heat capacity at its start and end temperatures (as the solve
// takes it) times its change.
double held_rise(Harness& h, const std::vector<double>& T0) {
    RingPipeArrays& a = h.run.a;
    const GridIndex g(h.r);
    const std::vector<double> T = a.TAUS;
    a.TAUSALT = T0;
    a.TAUSIT = T;
    double E = 0;
    for (int k = 1; k <= h.r.kma; ++k)
        for (int i = 1; i <= h.r.ima; ++i)
            for (int j = 1; j <= (i == 1 ? 1 : i <= h.r.IRING ? h.r.JMA : 1); ++j) {
                const std::size_t q = i <= h.r.IRING ? g.ring(j, i, k) : g.cell(i, k);
                if (a.IFAUS[q] > 0) E += cell_heat_capacity(h.state, a, j, i, k) * (T[q] - T0[q]);
            }
    a.TAUSALT = T;
    return E;
}

// A liquid whose specific heat falls by 10 J/(kg K) a kelvin (4500 - 10 T):
// the water carries heat at one specific heat a step, the mean at the inflow
// and at the return column's top at the step's start, each limited to the
// lowest inflow temperature. Per step, in both arrangements, the heat held
// in the cells rises by the heat from the fixed cells less m c (outflow -
// inflow), and the step books that heat as the borehole's (what passed its
// wall and what its fill, pipes and water gave up).
TEST(RingPipeTimeStep, WaterCarriesHeatAtOneSpecificHeatAStep) {
    const auto cp = [](double T) { return 4500.0 - 10.0 * T; };
    for (int istroem : {25, -25}) {
        Harness h(false, istroem);
        h.run.a.STOFFR[4] = 5000.0;  // at -50 °C
        h.run.a.STOFFR[5] = 3000.0;  // at 150 °C
        h.r.MZIRK0 = 0.2;
        h.r.GENAU = 1e-3;
        h.r.TINJ = h.r.TINJ0 = h.r.TINJMIN = 1.0;
        h.r.QSTRESS = h.r.QSTRESS0 = 300.0;
        h.run.a.ZEITV.clear();
        for (int n = 1; n <= 6; ++n) h.run.a.ZEITV.push_back(3600.0 * n);
        test::ConsoleScript console(std::string(20, '\n'));
        for (int n = 0; n < 6; ++n) {
            const std::vector<double> T0 = h.run.a.TAUS;
            const double Tr0 = return_top_temperature(h.r, T0);
            h.step();
            const double Tin = h.run.a.flrec(h.r.kma)(19, 1, h.r.IKOLP);
            const double Tout = return_top_temperature(h.r, h.run.a.TAUS);
            const double c = (cp(std::max(1.0, Tin)) + cp(std::max(1.0, Tr0))) / 2.0;
            const double water = 3600.0 * 0.2 * c * (Tout - Tin);
            const std::string at = std::to_string(istroem) + ", step " + std::to_string(n + 1);
            ASSERT_GT(Tout - Tin, 0.1) << at;
            EXPECT_NEAR(held_rise(h, T0), 3600.0 * boundary_flow(h) - water, 1e-5 * water) << at;
            EXPECT_NEAR(h.run.loop.borehole_heat, water, 1e-5 * water) << at;
        }
    }
}

// A closed loop whose waste heat would take the inflow above the highest
// admissible temperature: the inflow is held there, no cell is clamped, and
// the heat booked is the heat the water took, which the grid's balance
// confirms; the period keeps the waste heat asked for and fed in.
TEST(RingPipeTimeStep, CappedWasteHeatIsTheHeatTheWaterTook) {
    for (int istroem : {25, -25}) {
        Harness h(false, istroem);
        h.r.MZIRK0 = 0.2;
        h.r.GENAU = 1e-3;
        h.r.ISTATR = -3;
        h.r.QSTRESS = h.r.QSTRESS0 = -1e-10;
        h.r.QABW0 = 5000.0;  // 6.25 K warmer water at 0.2 kg/s
        h.r.TMAXR = 9.0;
        h.run.a.ZEITV.clear();
        for (int n = 1; n <= 12; ++n) h.run.a.ZEITV.push_back(3600.0 * n);
        test::ConsoleScript console(std::string(20, '\n'));
        double held = 0.0, fixed = 0.0, water = 0.0;
        for (int n = 0; n < 12; ++n) {
            const double before = h.energy();
            h.step();
            held += h.energy() - before;
            fixed += 3600.0 * boundary_flow(h);
            water += 3600.0 * h.run.loop.loop_heat;
            EXPECT_LE(*std::max_element(h.run.a.TAUS.begin(), h.run.a.TAUS.end()), 9.0 + 1e-9) << istroem;
            EXPECT_GT(h.run.loop.loop_heat, 0.0) << istroem;
            EXPECT_LT(h.run.loop.loop_heat, 5000.0) << istroem;
        }
        EXPECT_NEAR(held, fixed + water, 5e-4 * water) << istroem;
        EXPECT_NEAR(h.run.loop.waste_heat_asked, 5000.0 * 12 * 3600, 1e-6) << istroem;
        EXPECT_NEAR(h.run.loop.waste_heat_given, water, 1e-6 * water) << istroem;
        EXPECT_EQ(console.output().find("min/max"), std::string::npos) << istroem;
    }
}

TEST(RingPipeTimeStep, ColdReturnSwitchesTheCirculationOffFromTheFourthStep) {
    struct Case {
        int before;
        double outflow;
        int after;
        bool on;
    };
    const Case cases[] = {{0, 2.0, 1, true}, {2, 2.0, 3, true}, {3, 2.0, 4, false}, {3, 4.95, 3, true}};
    for (const Case& t : cases) {
        Harness h;
        h.r.QSTRESS = h.r.QSTRESS0 = 300;
        h.r.MZIRK0 = 0.2;
        h.r.TINJMIN = -3;
        h.r.NRUECK = t.before;
        h.run.a.flrec(h.r.kma)(19, 1, h.r.IKOLM) = t.outflow;
        test::ConsoleScript console(std::string(10, '\n'));
        h.step();
        EXPECT_EQ(h.r.NRUECK, t.after) << t.before << " " << t.outflow;
        EXPECT_EQ(h.r.MZIRK, t.on ? 0.2 : 0.0) << t.before << " " << t.outflow;
        const double lowest = *std::min_element(h.run.a.TAUS.begin(), h.run.a.TAUS.end());
        if (t.on)
            EXPECT_LT(lowest, 4.9) << "the loop took heat";
        else
            EXPECT_NEAR(lowest, 5.0, 1e-9) << "no circulation, no heat taken";
    }
}

TEST(RingPipeTimeStep, ReturnNoColderThanTheInjectionRedoesTheStepWithoutCirculation) {
    Harness redo, still;
    for (Harness* h : {&redo, &still}) {
        h->run.a.TAUS[h->grid.cell(8, 3)] = h->run.a.TAUSALT[h->grid.cell(8, 3)] = 9.0;
        h->r.QSTRESS = h->r.QSTRESS0 = 300;
        h->r.TINJ = h->r.TINJ0 = h->r.TINJMIN = 8.0;  // warmer than the ground: no heat can be taken
    }
    redo.r.MZIRK0 = 0.2;
    still.r.MZIRK0 = 0.0;
    test::ConsoleScript console(std::string(20, '\n'));
    redo.step();
    still.step();
    EXPECT_EQ(redo.r.MZIRK, 0.0);
    double most = 0;
    for (std::size_t c = 0; c < redo.run.a.TAUS.size(); ++c)
        most = std::max(most, std::abs(redo.run.a.TAUS[c] - still.run.a.TAUS[c]));
    EXPECT_LT(most, 1e-5) << "the result is that of the step without circulation";
    EXPECT_LT(redo.run.a.TAUS[redo.grid.cell(8, 3)], 9.0);
}

TEST(RingPipeTimeStep, ClampedCellsAreReportedInTheFormOfTheirRegion) {
    struct Case {
        int j, i;  // the hot cell (the cold one is outer cell 10 of layer 3)
        const char* minimum;
        const char* maximum;
    };
    const Case cases[] = {
        {1, 8, " Minimum: i,k =  10    3,  T = ", " Maximum: i,k =   8    3,  T = "},
        {2, 5, " Minimum: j,i,k =   1   10    3,  T = ", " Maximum: j,i,k =   2    5    3,  T = "},
    };
    for (const Case& t : cases) {
        Harness h;
        h.r.ITMAXR = 1;
        const GridIndex g(h.r);
        const std::size_t hot = t.i <= h.r.IRING ? g.ring(t.j, t.i, 3) : g.cell(t.i, 3), cold = g.cell(10, 3);
        h.run.a.TAUS[hot] = h.run.a.TAUSALT[hot] = 300.0;
        h.run.a.TAUS[cold] = h.run.a.TAUSALT[cold] = -80.0;
        test::ConsoleScript console("");
        h.step();
        const std::string out = console.output();
        int clamped = 0;  // cells left at a bound
        for (int k = 1; k <= h.r.kma; ++k)
            for (int i = 1; i <= h.r.ima; ++i)
                for (int j = 1; j <= (i <= h.r.IRING ? h.r.JMA : 1); ++j)
                    if (std::abs(h.run.a.TAUS[i <= h.r.IRING ? g.ring(j, i, k) : g.cell(i, k)]) == 50.0) ++clamped;
        EXPECT_GE(clamped, 2);
        const std::string n = std::to_string(clamped);
        EXPECT_NE(out.find("ERROR in min/max.Temp (subroutine Feldout): Zeit=  4.16667E-02, it=   1, in " +
                           std::string(6 - n.size(), ' ') + n + " Zellen"),
                  std::string::npos)
            << out;
        EXPECT_NE(out.find(t.minimum), std::string::npos) << out;
        EXPECT_NE(out.find(t.maximum), std::string::npos) << out;
        EXPECT_EQ(h.r.NWARNR, 1);
        EXPECT_EQ(h.run.a.TAUS[hot], 50.0) << "the clamped value stays";
        EXPECT_EQ(h.run.a.TAUS[cold], -50.0);
    }
}

TEST(RingPipeTimeStep, HeatPumpCorrectionWithoutCirculationOrGroundLoad) {
    struct Case {
        double mzirk, outflow, v;
        int nschrz, imodus;
        double tinj;
    };
    const Case cases[] = {
        {0.0, 5.0, -1.0, 1, -1, 16.0},  // cooling delivery, no circulation
        {0.0, 5.0, 1.0, 2, 1, 16.0},    // heat pump heating, no circulation: T* = TKLIMAX
        {0.2, 20.0, 0.0, 1, 0, 16.0},   // the characteristic gives no ground load
    };
    for (const Case& t : cases) {
        Harness h;
        h.r.IALLEW = 0;
        h.r.IZYKL = -1;
        h.r.IZYKPOS = 1;
        h.run.a.ZYKTAB[0] = 2.0;
        h.run.a.PERWERT[1] = t.v;
        h.run.loop.NZYK = 2;
        h.r.SCHRITTZ = 1;
        h.run.loop.NSCHRZ = t.nschrz;
        h.r.QSTRESS = h.r.QSTRESS0 = -500;
        h.r.MZIRK0 = t.mzirk;
        h.r.TKLIMAX = 16;
        h.r.TINJMIN = -3;
        h.r.TVORLP = 35;
        h.run.a.flrec(h.r.kma)(19, 1, h.r.IKOLM) = t.outflow;
        test::ConsoleScript console(std::string(10, '\n'));
        h.step();
        EXPECT_EQ(h.r.PANTR, 0.0) << t.mzirk << " " << t.v;
        EXPECT_EQ(h.r.QERD, 0.0) << t.mzirk << " " << t.v;
        EXPECT_EQ(h.r.IMODUS, t.imodus) << t.mzirk << " " << t.v;
        if (t.mzirk == 0.0) {
            EXPECT_EQ(h.r.TINJ, t.tinj) << t.v;
        }
        EXPECT_TRUE(std::isfinite(h.r.TINJ));
        EXPECT_TRUE(all_finite(h.run.a.TAUS));
    }
}

TEST(RingPipeTimeStep, CoolingDeliveryOfNothingKeepsTheInjectionTemperature) {
    Harness h;
    h.r.QSTRESS = h.r.QSTRESS0 = -500;
    h.r.MZIRK0 = 0.2;
    h.r.TINJ = h.r.TINJ0 = 5.0;  // the ground's temperature: the loop delivers nothing
    h.r.TKLIMAX = 20;
    h.r.TMINR = h.r.TMAXR = 5.0;  // the field stays exactly at TINJ
    test::ConsoleScript console(std::string(10, '\n'));
    h.step();
    EXPECT_EQ(h.r.TINJ, 5.0);
    EXPECT_EQ(h.run.loop.IT, 1) << "nothing delivered, nothing to correct";
    EXPECT_TRUE(all_finite(h.run.a.TAUS));
}

TEST(RingPipeTimeStep, EmptyAndVerySmallStepsIterateOnlyAfterTheFirstMessage) {
    struct Case {
        double dt;
        int iklein;
        bool message, iterates;
    };
    const Case cases[] = {
        {0.0, 0, true, false}, {0.0, 1, false, false}, {-5.0, 1, false, false},
        {1e-6, 0, true, false}, {1e-6, 1, false, true},
    };
    for (const Case& t : cases) {
        Harness h;
        h.run.loop.previous_time = 3600;
        h.run.a.ZEITV = {3600 + t.dt};
        h.r.IKLEIN = t.iklein;
        h.run.a.TAUS[h.grid.cell(8, 3)] = 9.0;
        test::ConsoleScript console("\n");
        h.step();
        EXPECT_EQ(console.output().find("Zeitschritt sehr klein") != std::string::npos, t.message) << t.dt;
        EXPECT_EQ(h.run.a.TAUS[h.grid.cell(8, 3)] < 9.0, t.iterates) << t.dt;
        EXPECT_TRUE(all_finite(h.run.a.TAUS)) << t.dt;
        EXPECT_EQ(h.r.IKLEIN, 1) << t.dt;
    }
}

TEST(RingPipeTimeStep, SolverWithoutConvergenceWarnsOncePerStep) {
    Harness h;
    h.r.GENAU = 0.0;  // the solver's tolerance cannot be met
    h.r.ITMAXR = 3;
    h.run.a.TAUS[h.grid.cell(8, 3)] = h.run.a.TAUSALT[h.grid.cell(8, 3)] = 9.0;
    test::ConsoleScript console(std::string(10, '\n'));
    h.step();
    const std::string out = console.output();
    EXPECT_EQ(count(out, "WARNUNG in Feldout: Gleichungsl"), 1u) << out;
    EXPECT_EQ(h.r.NWARNR, 1);
    EXPECT_TRUE(all_finite(h.run.a.TAUS));
}

// Steady radial conduction in one layer between two held radii (all other
// layers held at the logarithmic profile): the free cells lie on the profile
// and the held inner ring passes (T1 - T2) 2 pi lambda DZ / ln(r2/r1). In a
// probe layer the ground outside the pipe ring, below the probe everything
// from ring 2 out conducts as plain ground.
TEST(RingPipeTimeStep, SteadyRadialConductionFollowsTheLogarithm) {
    struct Case {
        int k, inner, outer;
    };
    const Case cases[] = {{2, 4, 9}, {4, 2, 9}};
    for (const Case& t : cases) {
        Harness h;
        h.r.GENAU = 1e-10;
        h.r.ITMAXR = 50;
        h.run.a.ZEITV = {1e13};
        RingPipeArrays& a = h.run.a;
        const GridIndex g(h.r);
        const double T1 = 11.0, T2 = 1.0;
        const auto rm = [&](int i) { return a.RMITTE[g.cell(i, t.k)]; };
        const double span = std::log(rm(t.outer) / rm(t.inner));
        const auto exact = [&](int i) {
            if (i <= t.inner) return T1;
            if (i >= t.outer) return T2;
            return T1 + (T2 - T1) * std::log(rm(i) / rm(t.inner)) / span;
        };
        for (int k = 1; k <= h.r.kma; ++k)
            for (int i = 1; i <= h.r.ima; ++i)
                for (int j = 1; j <= (i <= h.r.IRING ? h.r.JMA : 1); ++j) {
                    const std::size_t q = i <= h.r.IRING ? g.ring(j, i, k) : g.cell(i, k);
                    a.TAUS[q] = a.TAUSALT[q] = a.TAUSIT[q] = exact(i);
                    if (a.IFAUS[q] != 0 && !(k == t.k && i > t.inner && i < t.outer)) a.IFAUS[q] = -8888;
                }
        test::ConsoleScript console(std::string(10, '\n'));
        h.step();
        for (int i = t.inner + 1; i < t.outer; ++i)
            for (int j = 1; j <= (i <= h.r.IRING ? h.r.JMA : 1); ++j) {
                const std::size_t q = i <= h.r.IRING ? g.ring(j, i, t.k) : g.cell(i, t.k);
                EXPECT_NEAR(a.TAUS[q], exact(i), 1e-6) << "layer " << t.k << " ring " << i << " angle " << j;
            }
        const LinkIndex L(h.r);
        double Q = 0;
        for (int j = 1; j <= h.r.JMA; ++j)
            Q += a.LKAUS[L.ring(j, t.inner, t.k, 1)] * (T1 - a.TAUS[g.ring(j, t.inner + 1, t.k)]);
        const double R = (T1 - T2) / Q, dz = a.DZ[g.cell(t.inner, t.k)];
        EXPECT_NEAR(R, span / (2 * h.r.PI * 2.0 * dz), 1e-6 * R) << "layer " << t.k;
    }
}

// A 100 m probe (ten layers of 10 m) heating with 3000 W for ten days in
// six-hour steps: the ground at about 1 m from the axis in the sixth layer
// follows the infinite line source of the mean rate at which that layer
// gives heat into the borehole (the conduction from ring NKOL + 1 into ring
// NKOL, as the probe file splits it).
TEST(RingPipeTimeStep, GroundAtMidDepthFollowsTheLineSourceOfItsLayer) {
    Harness h(false, 25, 12, 10);
    EWSCOMR& r = h.r;
    RingPipeArrays& a = h.run.a;
    constexpr int kSteps = 40, kLayer = 6;
    constexpr double kDt = 21600.0, kLoad = 3000.0;
    a.ZEITV.clear();
    for (int n = 1; n <= kSteps; ++n) a.ZEITV.push_back(kDt * n);
    for (double& T : a.TAUS) T = 10.0;
    a.TAUSALT = a.TAUSIT = a.TAUS;
    r.QSTRESS = r.QSTRESS0 = kLoad;
    r.MZIRK0 = 0.2;
    r.TINJ = r.TINJ0 = 5.0;
    r.TINJMIN = -3.0;
    r.GENAU = 1e-4;
    const std::vector<double> start = a.TAUS;
    const GridIndex g(r);
    const LinkIndex links(r);
    test::ConsoleScript console(std::string(100, '\n'));
    double layer = 0.0;  // J given into the borehole by the sixth layer
    for (int n = 1; n <= kSteps; ++n) {
        h.step();
        for (int j = 1; j <= r.JMA; ++j)
            layer += a.LKAUS[links.ring(j, r.NKOL, kLayer, 1)] *
                     (a.TAUS[g.ring(j, r.NKOL + 1, kLayer)] - a.TAUS[g.ring(j, r.NKOL, kLayer)]) * kDt;
    }
    int i1 = r.IRING + 1;
    for (int i = r.IRING + 1; i <= r.ima; ++i)
        if (std::abs(a.RMITTE[g.cell(i, kLayer)] - 1.0) < std::abs(a.RMITTE[g.cell(i1, kLayer)] - 1.0))
            i1 = i;
    const std::size_t c = g.cell(i1, kLayer);
    const double radius = a.RMITTE[c];
    const double volume = 2.0 * r.PI * radius * a.DRAD[c] * a.DZ[c];
    const double lambda = a.LAMU[c];
    const double alpha = lambda / (cell_heat_capacity(h.state, a, 1, i1, kLayer) / volume);
    const double t = kSteps * kDt;
    const double q = layer / t / a.DZ[c];  // W/m
    const double drop = q / (4.0 * r.PI * lambda) * -std::expint(-radius * radius / (4.0 * alpha * t));
    EXPECT_NEAR(start[c] - a.TAUS[c], drop, 0.05 * drop) << "r = " << radius << " m, q = " << q << " W/m";
}

// The monthly mode with a day of two segments of two steps (3 h each): the
// pause segment circulates nothing, the operating segment takes heat from
// the 5 °C ground. At each day end the day values are the means of the
// day's four reported steps, pauses included, and the second day's means
// hold none of the first day.
class RingPipeDailyMeans : public test::JobFolderTest {};

TEST_F(RingPipeDailyMeans, DayValuesAreTheMeansOverTheWholeDay) {
    Harness h;
    EWSCOMR& r = h.r;
    RingPipeArrays& a = h.run.a;
    RingPipeLoop& L = h.run.loop;
    r.IALLEW = 0;
    r.IZYKL = 1;
    r.IZYKPOS = 2;
    a.ZYKTAB[0] = 2;  // days of the period
    a.ZYKTAB[1] = 2;  // segments per day
    a.ZYKTAB[2] = a.ZYKTAB[3] = 0.5;
    L.NZYK = 2;
    r.SCHRITTZ = 2;
    a.segment_steps = {2};
    a.day_factor = {2};
    a.NSCHRP = {8};
    a.IBETR = {-2};
    a.ZEITV.clear();
    for (int n = 1; n <= 8; ++n) a.ZEITV.push_back(10800.0 * n);
    r.QSTRESS = r.QSTRESS0 = r.QBEDARF = 300;
    r.MZIRK0 = 0.2;
    r.ISTATR = -2;
    r.TINJ = r.TINJ0 = 3.0;
    r.TINJMIN = -3.0;
    r.GENAU = 1e-4;
    r.KENNWPR = {4, 0, 0};
    r.FWP = 1;
    r.TVORLP = 35;
    r.TWTL = -1e10;
    r.TLUFT = -1e10;
    r.iprint = 1;
    r.NSONDEN = 1;
    r.LJOBR = 4;
    h.state.job_name = "job";
    r.QGEOVOR = -1e20;
    L.day_counter = 4;
    L.day_start = true;
    for (int unit : {UNIT_RING_ALLE, UNIT_RING_DAT, UNIT_RING_KUM, UNIT_RING_TAG})
        ASSERT_EQ(h.state.units.open(unit, "unit" + std::to_string(unit), common::OpenStatus::replace), 0);
    test::ConsoleScript console(std::string(20, '\n'));
    for (int n = 0; n < 8; ++n) {
        begin_step(h.state, h.run);
        FeldoutR(h.state, h.run);
        OUTPUT1R(h.state, h.run);
        end_step(h.state, h.run);
    }
    h.state.units.close_all();
    // The step lines give each step's own values; the day lines their means.
    std::vector<std::vector<double>> steps, day_lines;
    for (const auto& [file, out] : {std::pair{"unit200", &steps}, std::pair{"unit152", &day_lines}}) {
        for (std::string line : test::read_records(file)) {
            for (char& c : line)
                if (c == 'D') c = 'E';
            std::istringstream in(line);
            std::vector<double> v;
            for (double x; in >> x;) v.push_back(x);
            if (v.size() == 19) out->push_back(v);
        }
    }
    ASSERT_EQ(steps.size(), 8u);
    ASSERT_EQ(day_lines.size(), 2u);
    for (int d = 0; d < 2; ++d) {
        double Pgeo = 0, Ptot = 0, Tv = 0;
        for (int n = 4 * d; n < 4 * d + 4; ++n) {
            Pgeo += steps[n][2] / 4;
            Ptot += steps[n][4] / 4;
            Tv += steps[n][6] / 4;
        }
        EXPECT_EQ(steps[4 * d][2], 0.0) << "a pause step gives no ground heat";
        EXPECT_GT(steps[4 * d + 3][2], 0.05) << "an operating step takes heat";
        EXPECT_NEAR(day_lines[d][2], Pgeo, 0.011 * Pgeo) << "day " << d + 1;
        EXPECT_NEAR(day_lines[d][4], Ptot, 0.011 * Ptot) << "day " << d + 1;
        EXPECT_NEAR(day_lines[d][6], Tv, 0.011 * Tv) << "day " << d + 1;
    }
}

}  // namespace
}  // namespace calvex::ringpipe
