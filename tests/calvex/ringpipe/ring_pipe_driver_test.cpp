// The ring-pipe driver without its numerical core: sizes and memory demand
// worked out by hand, the console questions, the period start as a table of
// operating points, the step and period bookkeeping and the end of the run.
#include "calvex/ringpipe/ring_pipe_driver.h"
#include "calvex/utube/plant_curves.h"

#include <limits>

#include "calvex_test_support.h"

namespace calvex::ringpipe {
namespace {

using test::ConsoleScript;
using test::contains;

TEST(RingPipeSizes, OneGridByHand) {
    EWSCOMR r;
    r.ima = 20;
    r.kma = 14;
    r.kmab = 10;
    r.JMA = 8;
    r.nstress = 2;
    r.NZSMAX = 1200;
    derive_sizes(r);
    EXPECT_EQ(r.IRING, 6);
    EXPECT_EQ(r.iringmax, 6);
    EXPECT_EQ(r.NZELL, 280);
    EXPECT_EQ(r.NCELLK, 6 * 8 + 20 - 6);               // 62
    EXPECT_EQ(r.NVEKR, 280 + 6 * 8 * 14);              // 952
    EXPECT_EQ(r.NMAXR, 5 * 280 + 6 * 8 * 16 * 14 + 1);  // 12153
    EXPECT_EQ(r.NNBR, 4 * 280 + 7 * 8 * 14 * 14 + 1);   // 12097
    // Ni = 12097 + 1904 + 14 + 12153 = 26168; Nr = 6000 + 70 + 250200 + 12153
    // + 3920 + 17136 + 3*6*15*8 + 26*14*6 + 218 + 7 = 294048; demand =
    // (2000 * 30 + 4 * 26168 + 8 * 824048) / 1e6 = 6.757056 MBytes.
    EXPECT_NEAR(memory_demand(r, 30), 6.757056, 1e-9);
    r.ima = 40;
    derive_sizes(r);
    EXPECT_EQ(r.IRING, 10);
    r.ima = 2;
    r.iringmax = 0;
    derive_sizes(r);
    EXPECT_EQ(r.IRING, 0);
    EXPECT_EQ(r.NNBR, 4 * 2 * 14 + 1);

    RingPipeArrays a;
    r.ima = 20;
    r.kmab = 3;
    r.QABW = 2500;
    derive_sizes(r);
    allocate_ring_pipe_arrays(r, a);
    EXPECT_EQ(a.EWSSUM.size(), 70u) << "ten rows per column below nine layers";
    EXPECT_EQ(a.FLREC.size(), static_cast<std::size_t>(26 * 14 * 6));
    EXPECT_EQ(a.QABWPER, (std::vector<double>{2500, 2500}));
    EXPECT_EQ(a.QPER.size(), 3002u);
    free_ring_pipe_arrays(a);
    EXPECT_TRUE(a.TAUS.empty());
}

TEST(RingPipeQuestions, PrintStop) {
    const struct {
        std::string answers;
        int after, expected;
    } cases[] = {{"\n", 0, 5},   {"0\n", 0, 5},        {"999\n", 0, 5}, {"abc\n3\n", 0, 3},
                 {"", 0, 5},     {"2\n", 2, 5},        {"4\n", 2, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answers);
        ConsoleScript console(c.answers);
        EXPECT_EQ(print_stop_question(5, c.after), c.expected);
        EXPECT_TRUE(contains(console.output(), " Print-Stop bei Stress-Periode n (max.=    5) ?\n"));
    }
}

class RingPipeLoopTest : public test::JobFolderTest {
  protected:
    void SetUp() override {
        JobFolderTest::SetUp();
        test::set_job(state, "ring");
        preset_ring_pipe(state, 1, state.ewscom.LJOB);
        r.ima = 20;
        r.kma = 4;
        r.kmab = 3;
        r.JMA = 8;
        r.nstress = 3;
        r.NZSMAX = 20;
        r.NOBS = 0;
        derive_sizes(r);
        allocate_ring_pipe_arrays(r, run.a);
        r.IKOLP = r.IKOLP0 = 1;
        r.IKOLM = r.IKOLM0 = 3;
        r.kmai[0] = r.kmai[2] = 3;
        r.KENNWPR = {4.0, 0.0, 0.0};
        r.TWTLMIN = -100;
        r.TLUFT = -1e10;
        r.ZIRKRATE = 0.5;
        r.SCHRITTZ = 10;
        run.job.ANLTYP = "hz";
        run.job.SPDATR.assign(5 * 3, 0.0);
        for (int p = 0; p < 3; ++p) {
            run.a.flow_temperature[p] = 45;
            run.a.PERWERT[p] = 5;
            run.a.segment_steps[p] = 10;
            run.a.day_factor[p] = 1;
            run.a.MONPER[3 + p] = p + 1;
        }
        run.a.TAUS[0] = 10;
        before_first_period(state, run);
        run.loop.KPER = 1;
    }
    State state;
    EWSCOMR& r = state.ewscomr;
    RingPipeRun run;
};

TEST_F(RingPipeLoopTest, CopBranches) {
    const std::array<double, 3> c = {4.0, 0.01, 0.0};
    EXPECT_EQ(COPKENN(c, 0.0), 1.0);
    EXPECT_EQ(COPKENN(c, -5.0), 1.0);
    EXPECT_DOUBLE_EQ(COPKENN(c, 30.0), 4.3);
    // Above 56.67 K the fixed curve: (3.7163e-5 * 60 - 0.06596) * 60 + 6.6186.
    EXPECT_NEAR(COPKENN(c, 60.0), 2.7947868, 1e-6);
    EXPECT_DOUBLE_EQ(COPKENN(c, 56.0), 4.56);
    EXPECT_EQ(COPKENN({-5.0, 0.0, 0.0}, 10.0), 1.01);
}

// Period start by hand: TVORLP 45, TKLIMAX 0, TKOPF 10, so the lift is 40 K
// and COP 4 (c1 = 4): P = 8000 W, QVERD = -(3/4) 8000 = -6000 W; the
// operating point (lift 40 K, COP2 4) turns the 8000 W into 6000 W.
TEST_F(RingPipeLoopTest, PeriodStartElectricDrive) {
    run.a.QPER[0] = 8000;
    start_period(state, run);
    EXPECT_DOUBLE_EQ(r.QVERD, -6000.0);
    EXPECT_DOUBLE_EQ(r.QSTRESS, 6000.0);
    EXPECT_DOUBLE_EQ(r.QBEDARF, 6000.0);
    EXPECT_EQ(r.MZIRK0, 0.5);
    EXPECT_EQ(r.TINJ, 5.0);
    EXPECT_EQ(run.loop.day_counter, 10);
    // A lift of 0 or below leaves QVERD as it was.
    r.QVERD = -1234;
    run.a.flow_temperature[1] = 4;
    run.loop.KPER = 2;
    run.a.QPER[1] = 8000;
    start_period(state, run);
    EXPECT_EQ(r.QVERD, -1234.0);
    EXPECT_DOUBLE_EQ(r.QSTRESS, 0.0) << "COP2 = 1 = FWP";
}

// A temperature loss of the connection raises the lift of the operating
// point: TVERLUST 3 K with COP = 1 + 0.075 dT gives, at lift 45 - 5 + 3 =
// 43 K, COP2 4.225 and QSTRESS = 3.225/4.225 x 8000 W.
TEST_F(RingPipeLoopTest, PeriodStartTemperatureLossRaisesTheLift) {
    r.KENNWPR = {1.0, 0.075, 0.0};
    r.TVERLUST = 3.0;
    run.a.QPER[0] = 8000;
    start_period(state, run);
    EXPECT_DOUBLE_EQ(r.QSTRESS, 3.225 / 4.225 * 8000.0);
}

// Gas drive: a = (1/ETAM - 1)(395 - 45)/400, QSTRESS = (1 - (1 + a)/(4 + a)) 8000.
TEST_F(RingPipeLoopTest, PeriodStartGasDrive) {
    r.IANTRIEB = 1;
    run.a.QPER[0] = 8000;
    start_period(state, run);
    const double a = (1.0 / double(0.35f) - 1.0) * 350.0 / 400.0;
    EXPECT_DOUBLE_EQ(r.QSTRESS, (1.0 - (1.0 + a) / (4.0 + a)) * 8000.0);
}

// An air heat exchanger that covers the whole load sets the period's load to
// 0 in place.
TEST_F(RingPipeLoopTest, AirHeatExchangerTakesTheWholeLoad) {
    run.a.QPER[0] = 8000;
    r.TLUFT = 15;
    r.CWTL = 1000;
    start_period(state, run);
    EXPECT_EQ(r.QSTRESS, 0.0);
    EXPECT_EQ(run.a.QPER[0], 0.0);
    EXPECT_EQ(r.TWTL, 5.0);
    EXPECT_EQ(run.loop.inlet_limit, 5.0);
    r.CWTL = 100;  // 1000 W of 6000 W
    run.a.QPER[0] = 8000;
    start_period(state, run);
    EXPECT_DOUBLE_EQ(r.QSTRESS, 6000.0);
    EXPECT_EQ(r.TWTL, 5.0);
}

// Value mode: a cooling period exchanges the columns and the sign of
// ISTROEM; the next heating period exchanges them back.
TEST_F(RingPipeLoopTest, ValueModeColumnSwapAndBack) {
    r.IALLEW = 1;
    run.a.QPER[0] = 5000;
    run.a.QPER[1] = -3000;
    run.a.QPER[2] = 5000;
    for (int p = 1; p <= 3; ++p) {
        run.job.spdatr(3, p) = 8;
        run.job.spdatr(4, p) = 18;
        run.job.spdatr(5, p) = 0.4;
    }
    const int expected_p[] = {1, 3, 1};
    const int expected_stroem[] = {25, -25, 25};
    for (int p = 1; p <= 3; ++p) {
        run.loop.KPER = p;
        start_period(state, run);
        EXPECT_EQ(r.IKOLP, expected_p[p - 1]) << p;
        EXPECT_EQ(r.ISTROEM, expected_stroem[p - 1]) << p;
        EXPECT_EQ(r.WMON, 0.0);
    }
    EXPECT_EQ(r.ZIRKRATE, 0.4);
    run.loop.KPER = 2;
    start_period(state, run);
    EXPECT_EQ(r.TINJ, 18.0) << "cooling injects at the air-conditioning maximum";
    EXPECT_EQ(run.a.flrec(r.kma)(19, 1, 3), 18.0);
}

// The fluid column states by operating code, for the return column 3 with
// element 1 at 0.
TEST_F(RingPipeLoopTest, FluidColumnStates) {
    const struct {
        int code;
        double p1, p19, m1;
    } cases[] = {{0, 0, 5, 0}, {-2, -1, 5, -2}, {-4, -1, 5, -4}, {-3, -1, 5, -3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        std::fill(run.a.FLREC.begin(), run.a.FLREC.end(), 0.0);
        run.a.TAUSALT[2] = 7.5;
        run.a.IBETR[0] = c.code;
        run.a.QPER[0] = 1000;
        FlrecView f = run.a.flrec(r.kma);
        f(21, 3, 3) = 9;
        start_period(state, run);
        EXPECT_EQ(f(1, 1, 3), c.m1);
        EXPECT_EQ(f(1, 3, 3), c.m1) << "copied down the column";
        EXPECT_EQ(f(1, 1, 1), c.p1);
        EXPECT_EQ(f(6, 1, 3), -0.5);
        EXPECT_EQ(f(18, 1, 3), c.code == 0 ? 0.0 : -0.5);
        EXPECT_EQ(f(21, 3, 3), c.code == 0 ? 0.0 : 9.0);
        EXPECT_EQ(f(19, 1, 1), c.p19) << "the injection temperature follows";
    }
}

TEST_F(RingPipeLoopTest, ReportingFilter) {
    r.BETRSTD = 0.9999884259259261;  // 23.99 h and more; threshold 0.2 s / 10 steps
    EXPECT_TRUE(step_is_reported(r, 0.01, 1)) << "the first step is always reported";
    EXPECT_FALSE(step_is_reported(r, 0.01, 2));
    EXPECT_TRUE(step_is_reported(r, 1.0, 2));
    EXPECT_FALSE(step_is_reported(r, 1e-5, 1));
    r.BETRSTD = 0.5;
    EXPECT_TRUE(step_is_reported(r, 0.01, 2));
}

TEST_F(RingPipeLoopTest, DayCounterWithDayFactor) {
    r.IZYKL = 1;
    r.IZYKPOS = 2;
    run.a.ZYKTAB[1] = 3;
    run.a.segment_steps[0] = 2;
    run.a.day_factor[0] = 4;
    run.loop.NZYK = 2;
    run.a.QPER[0] = 1000;
    start_period(state, run);
    EXPECT_EQ(run.loop.day_counter, 8);
    for (int t = 1; t <= 8; ++t) {
        run.a.ZEITV[static_cast<std::size_t>(t - 1)] = 100.0 * t;
        begin_step(state, run);
        end_step(state, run);
    }
    EXPECT_EQ(run.loop.day_counter, 8) << "reloaded after the last step of the day";
    EXPECT_EQ(run.loop.ITZEIT, 9);
    EXPECT_EQ(run.loop.previous_time, 800.0);
    EXPECT_EQ(run.loop.NSCHRZ, 8);
    // The cycle entry moves to the next period's entry; the air temperature
    // month goes round after 12.
    r.TLUFT = 1;
    r.Lufttemperatur[0] = -4;
    run.loop.month_index = 12;
    advance_cycle_and_month(state, run);
    EXPECT_EQ(run.loop.NZYK, 3);
    EXPECT_EQ(r.IZYKPOS, 7);
    EXPECT_EQ(r.TLUFT, -4.0);
}

TEST_F(RingPipeLoopTest, HeatPumpWarningAndEndOfRun) {
    state.units.open(UNIT_ERROR_FILE, "ring.err", common::OpenStatus::replace);
    run.loop.heat_pump_flag = 1;
    run.loop.KPER = 2;
    {
        ConsoleScript console("");
        heat_pump_warning(state, run);
        EXPECT_EQ(console.output(), "\n **** WARNUNG Wärmepumpe: Heizungsvorlauf  4.5E+01 °C nicht "
                                    "erreichbar in Stressperiode =    2\n\n");
        EXPECT_EQ(run.loop.heat_pump_flag, 0);
        EXPECT_EQ(r.NWARNR, 1);
        heat_pump_warning(state, run);
        EXPECT_EQ(r.NWARNR, 1);
    }
    ConsoleScript console("");
    end_ring_pipe_run(state, run);
    EXPECT_FALSE(state.units.is_open(UNIT_ERROR_FILE));
    EXPECT_TRUE(contains(console.output(),
                         "**** Informationen / Fehler in Datei \"name.err\", bitte prüfen !"));
    EXPECT_TRUE(contains(test::read_file("ring.err"), "Wärmepumpe"));
    EXPECT_TRUE(run.a.FLREC.empty());
}

// A period without steps still reaches its period end, where the probe-file
// block is the first routine not available yet; print stop at the last period
// asks no further question.
TEST_F(RingPipeLoopTest, PeriodWithoutStepsEnds) {
    r.nstress = 1;
    run.a.MONPER[1] = 1;
    run.a.NSCHRP[0] = 0;
    run.loop.print_stop = 1;
    ConsoleScript console("n\nn\nn\n");
    const auto stop = test::run_to_stop([&] { run_periods(state, run); });
    EXPECT_FALSE(stop) << stop->message;
    EXPECT_TRUE(contains(console.output(), "Nächste Speicherung von Ringraum"));
    EXPECT_FALSE(contains(console.output(), "Print-Stop"));
}

// A ground or ring temperature, a fluid column value or the injection
// temperature that is NaN or Infinity after a step's solve stops the run
// with status 1, naming it, the period and the step; numbers pass.
TEST(RingPipeStepCheck, ValueThatIsNoNumberStopsNamingIt) {
    const double NaN = std::numeric_limits<double>::quiet_NaN();
    const double INF = std::numeric_limits<double>::infinity();
    const struct {
        const char* name;
        std::size_t taus;  ///< position in TAUS spoiled (beyond: none)
        std::size_t flrec; ///< position in FLREC spoiled (beyond: none)
        double TINJ;
        const char* message;
    } cases[] = {
        // 3 radial cells, 2 layers, then 2 angles of 2 rings per layer.
        {"ground cell", 4, 999, 5.0,
         " FEHLER: Erdreichtemperatur TAUS der Zelle (i=2, k=2) = NaN im Zeitschritt 7 der "
         "Stressperiode 2"},
        {"ring cell", 6 + 5, 999, 5.0,
         " FEHLER: Erdreichtemperatur TAUS der Ringzelle (j=2, i=1, k=2) = NaN im Zeitschritt 7"},
        {"fluid column", 999, 26 * 2 + 18, 5.0,
         " FEHLER: Sondenwert FLREC (Wert 19, Schicht k=1, "},
        {"injection temperature", 999, 999, INF,
         " FEHLER: Injektionstemperatur TINJ = Infinity im Zeitschritt 7 der Stressperiode 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        State state;
        EWSCOMR& r = state.ewscomr;
        r.ima = 3;
        r.kma = 2;
        r.JMA = 2;
        r.IRING = 2;
        r.NVEKR = 6 + 8;
        r.TINJ = 5.0;
        RingPipeRun run;
        run.loop.KPER = 2;
        run.loop.KSCHR = 7;
        run.a.TAUS.assign(14, 8.0);
        run.a.FLREC.assign(26 * 2 * 6, 0.0);
        ConsoleScript console("");
        EXPECT_FALSE(test::run_to_stop([&] { check_step_field(state, run); }));
        if (c.taus < run.a.TAUS.size()) run.a.TAUS[c.taus] = NaN;
        if (c.flrec < run.a.FLREC.size()) run.a.FLREC[c.flrec] = NaN;
        r.TINJ = c.TINJ;
        const auto stop = test::run_to_stop([&] { check_step_field(state, run); });
        ASSERT_TRUE(stop);
        EXPECT_EQ(stop->status, common::EXIT_ERROR);
        EXPECT_TRUE(contains(console.output(), c.message)) << console.output();
    }
}

}  // namespace
}  // namespace calvex::ringpipe
