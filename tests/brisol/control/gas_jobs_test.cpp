// Gas-only and two-phase jobs end to end in the test process, from the job
// files of tests/jobs/brisol/ and examples/brisol/ to the end of the run. The pressures, the mass
// inventory of budget_0.dat and the cumulative budget of flowrate.dat are
// compared with hand calculations: ideal gas at constant temperature.
#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>
#include <vector>

#include "job_run_fixture.h"

namespace brisol_test {
namespace {

using GasJob = JobRunTest;

// Ideal gas (no rho block: air, 1.275 kg/m3 at 1 bar and 0 °C) at 10 °C in
// 11 closed cells of 10 x 10 x 10 m, porosity 0.3: five cells at 2 bar, six
// at 1 bar. The mass is proportional to the sum of the pressures, so the box
// comes to the mean, 16/11 bar = 1.454545 bar, holding
// 16 bar x 300 m3 x 1.275e-5 kg/(m3 Pa) x 273.16 / 283.16 = 5903.87 kg.
TEST_F(GasJob, ClosedGasBoxComesToTheMeanPressure) {
    copy_case("gas_box");
    ASSERT_EQ(run_job(), -1) << stop_message_ << "\n" << output();
    const double p_mean = 16.0 / 11.0 * 1.0E5;
    const std::vector<double>& pg = state().FELDDESK.PGAS;
    ASSERT_EQ(pg.size(), 11u);
    for (std::size_t c = 0; c < pg.size(); ++c) EXPECT_NEAR(pg[c], p_mean, 0.01) << c;
    EXPECT_NEAR(std::accumulate(pg.begin(), pg.end(), 0.0), 16.0E5, 0.1);  // 6e-8 of the mass

    // The gas inventory at the start and at the end.
    const double mass = 16.0E5 * 300.0 * 1.275E-5 * 273.16 / 283.16;
    const auto budget = rows("budget_0.dat");
    ASSERT_GE(budget.size(), 2u) << read_file(dir_ / "budget_0.dat");
    EXPECT_EQ(budget.front()[0], 0.0);
    EXPECT_NEAR(budget.front()[3], mass, 1.0E-6 * mass);
    EXPECT_NEAR(budget.back()[0], 1.0E6, 1.0E-6);
    EXPECT_NEAR(budget.back()[3], mass, 1.0E-6 * mass);

    // Cumulative gas storage: what the high side gave up the low side took,
    // at least the hand value 5 x (2 - 16/11) bar x 300 m3 x 1.22997e-5 kg/(m3 Pa).
    const auto rates = rows("flowrate.dat");
    ASSERT_FALSE(rates.empty());
    const std::vector<double>& last = rates.back();
    ASSERT_EQ(last.size(), 9u) << read_file(dir_ / "flowrate.dat");
    const double moved = 5.0 * (2.0E5 - p_mean) * 300.0 * 1.275E-5 * 273.16 / 283.16;
    EXPECT_GE(last[5], moved * (1.0 - 1.0E-5));
    EXPECT_NEAR(last[5] - last[6], 0.0, 1.0E-6 * moved);
    EXPECT_EQ(last[7], 0.0);
    EXPECT_EQ(last[8], 0.0);
    // Late steps balance storage rates of 1e-16 kg/s to some per cent: round-off
    // against the run's 1008 kg, not reported as an unbalanced step.
    const std::string listing = read_file(dir_ / "job.lst");
    EXPECT_NE(listing.find("TIME STEP FLUID MASS budget"), std::string::npos);
    EXPECT_EQ(listing.find("not balanced"), std::string::npos);
}

// The same box half filled with water (the two-phase example) (Sw 0.5, Brooks-Corey: Swr 0.1,
// Sgr 0.05, lambda 2, entry pressure 0.05 bar) over 1e7 s: the gas comes to a
// uniform pressure, 0.5 x 16 bar x 300 m3 over the gas volume 5.5 x 300 m3 =
// 16/11 bar, the water keeps its mean saturation 0.5, and every cell holds
// capillary equilibrium, pg - pl = Pc(Sw) between the table rows at 0.4825
// (0.05/sqrt(0.45) bar) and 0.525 (0.05/sqrt(0.5) bar). Both phases keep
// their mass: 1.65e6 kg of water, 2951.93 kg of gas.
class ClosedTwoPhaseBox : public GasJob {
  protected:
    void check_box() {
        const auto& f = state().FELDDESK;
        const double pc0 = 0.05 / std::sqrt(0.45) * 1.0E5, pc1 = 0.05 / std::sqrt(0.5) * 1.0E5;
        double sw = 0.0;
        for (std::size_t c = 0; c < 11; ++c) {
            const double S = f.SWAT[c];
            ASSERT_GT(S, 0.4825) << c;
            ASSERT_LT(S, 0.525) << c;
            sw += S / 11.0;
            EXPECT_NEAR(f.PGAS[c], 16.0 / 11.0 * 1.0E5, 1.0) << c;
            const double pc = pc0 + (S - 0.4825) / 0.0425 * (pc1 - pc0);
            EXPECT_NEAR(f.PGAS[c] - f.HNEW[c], pc, 0.5) << c;
        }
        EXPECT_NEAR(sw, 0.5, 1.0E-6);

        const double water = 11 * 300.0 * 0.5 * 1000.0;
        const double gas = 16.0E5 * 0.5 * 300.0 * 1.275E-5 * 273.16 / 283.16;
        const auto budget = rows("budget_0.dat");
        ASSERT_GE(budget.size(), 2u);
        EXPECT_NEAR(budget.front()[1], water, 1.0E-3);
        EXPECT_NEAR(budget.front()[3], gas, 1.0E-3);
        EXPECT_NEAR(budget.back()[0], 1.0E7, 1.0E-3);
        EXPECT_NEAR(budget.back()[1], water, 0.1);  // 6e-8 of the water
        EXPECT_NEAR(budget.back()[3], gas, 0.01);   // 3e-6 of the gas
        // Storage released and taken up by each phase over the run: what one part
        // of the box gave the other took (constant-head terms 0).
        const auto rates = rows("flowrate.dat");
        ASSERT_FALSE(rates.empty());
        const std::vector<double>& last = rates.back();
        ASSERT_EQ(last.size(), 17u) << read_file(dir_ / "flowrate.dat");
        EXPECT_GT(last[9], 500.0);
        EXPECT_NEAR(last[9] - last[10], 0.0, 0.05);  // water, 5e-5 of the exchange
        EXPECT_GT(last[13], 250.0);
        EXPECT_NEAR(last[13] - last[14], 0.0, 0.01);  // gas, 2e-5 of the exchange
        for (std::size_t t : {11u, 12u, 15u, 16u}) EXPECT_EQ(last[t], 0.0) << t;
        // Its print stop, answered from the batch.con, writes a Tecplot line:
        // x, Pl, Pl drop, Pg (bar), Sw of each cell.
        const auto line = rows("box_row.dat");
        ASSERT_EQ(line.size(), 11u) << read_file(dir_ / "box_row.dat");
        for (std::size_t c = 0; c < line.size(); ++c) {
            EXPECT_NEAR(line[c][0], 5.0 + 10.0 * double(c), 1.0E-9);
            EXPECT_NEAR(line[c][1], f.HNEW[c] / 1.0E5, 1.0E-5) << c;
            EXPECT_NEAR(line[c][3], 1.45455, 1.0E-5) << c;
            EXPECT_NEAR(line[c][4], f.SWAT[c], 1.0E-5) << c;
        }
    }
};

// The example as shipped, 30 steps of factor 1.3, at its own pressure
// accuracy: once the slow capillary redistribution changes the pressures by
// less than the solver tolerance, the residual end test keeps the linear
// solver going, so the redistribution does not stall and both balances close.
TEST_F(ClosedTwoPhaseBox, KeepsBothPhases) {
    copy_example("two_phase_box");
    ASSERT_EQ(run_job(), -1) << stop_message_ << "\n" << output();
    check_box();
}

// The whole 1e7 s in one time step, with the observation rows of every part
// step: the part steps grow back after the reductions of the start, 3.16 times
// after a reduction and up to ten times otherwise, as far as the gas flow's
// Courant limit lets them (6e3 s while the pressures differ, 4e6 s at the
// end), and the box comes to the same state with both balances kept. A part
// step held at its last length after a reduction would take some 9000 of 1e3 s.
TEST_F(ClosedTwoPhaseBox, OneLongStepGrowsItsPartSteps) {
    copy_example("two_phase_box");
    replace_in("job.bas", "    1.0E07        30       1.3", "    1.0E07         1       1.0");
    replace_in("batch.con", "n  ! Crank", "N  ! Crank");
    ASSERT_EQ(run_job(), -1) << stop_message_ << "\n" << output();
    const auto obs = rows("observation.dat");
    ASSERT_GE(obs.size(), 5u);
    EXPECT_LE(obs.size(), 20u) << read_file(dir_ / "observation.dat");
    EXPECT_NEAR(obs.back()[0], 1.0E7, 1.0E-3);
    // The first part step is at most a hundredth of the step, every later one
    // at most ten times the one before.
    double previous = 0.0, last = 1.0E5 / 10.0, longest = 0.0;
    for (const auto& row : obs) {
        const double part = row[0] - previous;
        EXPECT_LE(part, 10.0 * last + 3.0E-5 * row[0]) << row[0];  // times of six digits
        longest = std::max(longest, part);
        previous = row[0];
        last = part;
    }
    EXPECT_GT(longest, 1.0E6);
    check_box();
}

// A warm closed two-phase box with heat (3 cells of 10 x 10 x 10 m, porosity
// 0.3, Sw 0.5, 20 °C, gas of carbon dioxide at 2 bar) whose liquid holds 10 mg/kg
// of carbon dioxide: the thermodynamic tables link the liquid and the gas member
// (the vaporable pair), and at 20 °C, far above the saturation temperature of
// carbon dioxide at 2 bar, the first heat step evaporates all of it. The
// liquid-held mass at the start is the mass fraction 1e-5 times the liquid
// inventory; afterwards the box rests: every inventory stays as it is.
TEST_F(GasJob, WarmBoxEvaporatesItsLiquidCarbonDioxide) {
    copy_case("vapour_box");
    fs::copy_file(fs::path(SUITE_SOURCE_DIR) / "data/ChemischeSpezies.dat",
                  dir_ / "ChemischeSpezies.dat");
    ASSERT_EQ(run_job(), -1) << stop_message_ << "\n" << output();
    EXPECT_EQ(state().STOFFDAT.ICONTROL, 2);
    EXPECT_EQ(state().STOFFDAT.IGASPART, 1);
    const auto budget = rows("budget_0.dat");
    ASSERT_EQ(budget.size(), 6u) << read_file(dir_ / "budget_0.dat");
    // Columns: time, mobile liquid, immobile liquid, gas, ..., liquefied gas, heat.
    const std::vector<double>& start = budget.front();
    EXPECT_NEAR(start[9], 1.0E-5 * start[1], 1.0E-6 * start[9]);
    const std::vector<double>& after = budget[1];
    EXPECT_EQ(after[9], 0.0);
    EXPECT_GT(after[3], start[3] + start[9] * 0.999);  // the gas took at least the vapour
    for (std::size_t c = 0; c < 3; ++c) {
        EXPECT_EQ(state().FELDDESK.CONC[3 + c], 0.0) << c;
        EXPECT_LT(state().FELDDESK.SWAT[c], 0.5) << c;
        EXPECT_NEAR(state().FELDDESK.CONC[6 + c], 20.0, 1.0E-6) << c;
    }
    for (std::size_t r = 2; r < budget.size(); ++r)
        for (std::size_t k : {1u, 3u, 9u, 10u})
            EXPECT_NEAR(budget[r][k], after[k], 1.0E-9 * std::max(1.0, after[k])) << r << " " << k;
}

// The same box: each phase keeps its mass through the evaporation (no inflow,
// no outflow). The liquid loses the liquid-held carbon dioxide alone, the gas
// gains it at a pressure raised so that its pore volume holds it, and the
// heat stays: the carbon dioxide carries the gas's specific heat in either
// phase, and at 20 °C it takes no latent heat from the tables.
TEST_F(GasJob, WarmBoxKeepsWaterAndCarbonDioxide) {
    copy_case("vapour_box");
    fs::copy_file(fs::path(SUITE_SOURCE_DIR) / "data/ChemischeSpezies.dat",
                  dir_ / "ChemischeSpezies.dat");
    ASSERT_EQ(run_job(), -1) << stop_message_ << "\n" << output();
    const auto budget = rows("budget_0.dat");
    ASSERT_EQ(budget.size(), 6u);
    const std::vector<double>& start = budget.front();
    const double E = start[9];  // liquid-held carbon dioxide, kg
    ASSERT_GT(E, 5.0);
    for (std::size_t r = 1; r < budget.size(); ++r) {
        EXPECT_NEAR(budget[r][1], start[1] - E, 1.0E-3) << r;   // mobile liquid
        EXPECT_NEAR(budget[r][3], start[3] + E, 1.0E-3) << r;   // gas
        EXPECT_EQ(budget[r][9], 0.0) << r;
        EXPECT_NEAR(budget[r][10], start[10], 1.0E-6 * start[10]) << r;  // heat, MJ
    }
    // The gas pressure rose by about E over the gas held (2 bar, 1654 kg).
    for (std::size_t c = 0; c < 3; ++c)
        EXPECT_NEAR(state().FELDDESK.PGAS[c], 2.0E5 * (1.0 + E / start[3]), 2.0E5 * 1.0E-4) << c;
    EXPECT_EQ(read_file(dir_ / "job.lst").find("not balanced"), std::string::npos);
}

// The box with fixed-pressure end cells for both phases (gas 2 bar at the
// first, 1 bar at the last, Sw 0.5): water and gas flow through it over steps
// of several part steps each. Per phase, the mass the end cells gave minus
// what they took equals the growth of the cell inventory of budget_0.dat, and
// the storage booked for it, in every row of flowrate.dat (six digits) and in
// the cumulative terms of the last step (within 2e-5 of the mass exchanged).
// The first step, L = 1e6 x 0.3 / (1.3^20 - 1) = 1586.88 s, starts with a part
// step of L/100 and the next is capped at ten times it: observation rows at
// 0.01 L and 0.11 L.
TEST_F(GasJob, TwoPhaseThroughFlowBalancesEachPhase) {
    copy_case("two_phase_through");
    ASSERT_EQ(run_job(), -1) << stop_message_ << "\n" << output();
    const auto budget = rows("budget_0.dat");
    const auto rates = rows("flowrate.dat");
    ASSERT_GE(budget.size(), 2u) << read_file(dir_ / "budget_0.dat");
    ASSERT_EQ(rates.size(), budget.size() - 1) << read_file(dir_ / "flowrate.dat");
    struct Phase {
        const char* name;
        std::size_t mass, storage, head;  // budget_0.dat and flowrate.dat columns
    };
    for (const Phase& ph : {Phase{"water", 1, 9, 11}, Phase{"gas", 3, 13, 15}}) {
        for (std::size_t r = 0; r < rates.size(); ++r) {
            const std::vector<double>& row = rates[r];
            ASSERT_EQ(row.size(), 17u);
            const double through = row[ph.head] - row[ph.head + 1];
            const double gained = budget[r + 1][ph.mass] - budget.front()[ph.mass];
            const double stored = row[ph.storage + 1] - row[ph.storage];
            const double scale = row[ph.head] + row[ph.head + 1];
            ASSERT_GT(scale, 0.0) << ph.name << " row " << r;
            EXPECT_NEAR(through, gained, 5.0E-5 * scale) << ph.name << " row " << r;
            EXPECT_NEAR(through, stored, 5.0E-5 * scale) << ph.name << " row " << r;
        }
    }
    const auto obs = rows("observation.dat");
    ASSERT_GE(obs.size(), 2u) << read_file(dir_ / "observation.dat");
    const double L = 1.0E6 * 0.3 / (std::pow(1.3, 20) - 1.0);
    EXPECT_NEAR(obs[0][0], 0.01 * L, 1.0E-5 * L);
    EXPECT_NEAR(obs[1][0], 0.11 * L, 1.0E-5 * L);
    const auto& z = state().ZEITCOM;
    auto term = [&](const std::string& name) {
        for (int t = 0; t + 1 < z.NBIL; ++t)
            if (z.BILNAM[std::size_t(t)] == name) return z.BILVAL[std::size_t(t)];
        ADD_FAILURE() << name;
        return z.BILVAL[0];
    };
    for (const auto& [storage, head] :
         {std::pair{"LIQUID:  STORAGE", "L:_CONSTANT HEAD"},
          std::pair{"   GAS:  STORAGE", "G:_CONSTANT HEAD"}}) {
        const auto st = term(storage), ch = term(head);
        EXPECT_NEAR(ch[0] - ch[1], st[1] - st[0], 2.0E-5 * (ch[0] + ch[1])) << head;
    }
}

// A water flood of a gas-filled row (tests/jobs/brisol/water_flood): water at
// a fixed 20 m head and saturation 0.95 in cell 1, gas at 1 bar, the other
// cells at the residual water saturation 0.1, no liquid storage. The
// two-phase rows cannot carry it: at the residual saturation the water has no
// mobility and no storage, and its pressure row no diagonal, so the solution
// is not a number. A step reduction does not mend it: once the ladder of
// reductions has been gone through the run stops (exit 1) and names the
// cause, the cells and the first of them, on the console and in the listing,
// instead of reducing the step to nothing. That holds for Corey curves without
// capillary pressure, with a flat curve of 0.1 bar, and with Brooks-Corey
// capillarity (which names the immobile water alone). Above the residual
// saturation, or with storage, the flood runs to its end
// (TwoPhaseRun.HardTwoPhaseRunsEnd).
TEST_F(GasJob, WaterFloodWithoutCapillarityStopsNamingTheCause) {
    struct Case {
        const char* name;
        const char* table;  // replacement rows' Pc (bar), or a correlation
        std::vector<std::string> lines;
    };
    const std::string flat =
        " capillary pressure flat or zero in      9 cells, first cell k, i, j =    1    1    2";
    const std::string immobile =
        " water at its residual saturation, without mobility and liquid storage, in      9 cells, "
        "first cell k, i, j =    1    1    2";
    const std::string nan =
        " ERROR: the two-phase pressure solution is not a number at time 0.0000E+00";
    for (const Case& c :
         {Case{"zero Pc", "0.0", {nan, immobile, flat}}, Case{"flat Pc", "0.1", {nan, immobile, flat}},
          Case{"Brooks-Corey", "bc", {nan, immobile}}}) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        copy_case("water_flood");
        if (std::string(c.table) == "bc") {
            write_file(dir_ / "job.inp", "dataset 1 brooks-corey\n0.1 0.05 2.0 0.05 0.5\nende\n");
        } else if (std::string(c.table) != "0.0") {
            // The job's Corey rows, Se = k / 10, with the capillary pressure of the case.
            std::string inp = "dataset 1 11 rows\n";
            for (int k = 0; k <= 10; ++k) {
                char row[80];
                std::snprintf(row, sizeof row, "%.3f %.2f %.2f %s\n", 0.1 + 0.085 * k,
                              (1.0 - 0.1 * k) * (1.0 - 0.1 * k), 0.01 * k * k, c.table);
                inp += row;
            }
            write_file(dir_ / "job.inp", inp + "ende\n");
        }
        const std::size_t from = output().size();
        EXPECT_EQ(run_job(), 1) << output().substr(from);
        state().units.close_all();  // as the program's end does after a stop
        const std::string console = output().substr(from), listing = read_file(dir_ / "job.lst");
        for (const std::string* text : {&console, &listing}) {
            std::size_t at = 0;
            for (const std::string& line : c.lines) {
                at = text->find(line, at);
                EXPECT_NE(at, std::string::npos) << line << "\n" << *text;
                if (at == std::string::npos) break;
            }
            EXPECT_EQ(c.lines.back() == flat,
                      text->find("capillary pressure flat") != std::string::npos);
            EXPECT_NE(text->find(" No step reduction mends this: the run stops."),
                      std::string::npos);
            EXPECT_EQ(text->find("Number of subtime steps too large"), std::string::npos);
        }
        // The stop comes after the ladder: the first part step of the run is
        // shortened with a looser tolerance, a later one reduced.
        const std::size_t stop = console.find(" ERROR: the two-phase pressure solution");
        const std::size_t first = console.find("starting time step reduced !");
        const std::size_t later = console.find("*** Time step reduction=");
        EXPECT_TRUE(std::min(first, later) < stop) << console;
    }
}

}  // namespace
}  // namespace brisol_test
