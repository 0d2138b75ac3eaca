// ZEITREGIMER: the value mode with its step times, the calendar periods of
// the monthly mode, the load-hour factors and monthly shares, the operating
// codes, the annual hours worked out by hand, and the refused regimes.
#include "calvex/ringpipe/ring_pipe_time_regime.h"

#include "calvex/utube/time_regime.h"
#include "calvex_test_support.h"

namespace calvex::ringpipe {
namespace {

using test::ConsoleScript;
using test::contains;

class ZeitregimerTest : public ::testing::Test {
  protected:
    // nstress periods, NZYK segments of SCHRITTZ steps; density 1000 kg/m3.
    void set_up(int nstress, int nzyk, int steps, int total) {
        r.nstress = nstress;
        r.SCHRITTZ = steps;
        run.loop.NZYK = nzyk;
        r.NZSMAX = total;
        r.ima = 20;
        r.kma = 4;
        r.JMA = 8;
        r.TMINR = 1e20;
        r.TMAXR = -1e20;
        r.ITSY = 1;
        derive_sizes(r);
        allocate_ring_pipe_arrays(r, run.a);
        run.a.STOFFR.assign(200, 0.0);
        state.stoffdir.NZEILFL = 2;
        state.stoffdir.NSPALTFL = 5;
        const double table[] = {-20, 100, 1000, 1000, 4000, 4000, 0.5, 0.5, 0.001, 0.001};
        std::copy(std::begin(table), std::end(table), run.a.STOFFR.begin());
        run.job.SPDATR.assign(5 * static_cast<std::size_t>(nstress), 0.0);
        run.job.ANLTYP = "hz";
        run.job.typprint = 'n';
    }
    std::optional<common::Stop> build(const std::string& answers = "") {
        ConsoleScript console(answers);
        auto stop = test::run_to_stop([&] { ZEITREGIMER(state, run); });
        output = console.output();
        return stop;
    }
    double days(int step) const { return run.a.ZEITV[static_cast<std::size_t>(step - 1)] / 86400.0; }
    State state;
    EWSCOMR& r = state.ewscomr;
    RingPipeRun run;
    std::string output;
};

TEST_F(ZeitregimerTest, ValueModeStepsAndCodes) {
    set_up(4, 1, 10, 1040);
    r.IALLEW = 1;
    r.QABW = 500;
    run.job.ANLTYP = "kz";
    const double rows[4][5] = {{10, 6, 5, 16, 0.5},
                               {20, 0, 8, 16, 0.5},
                               {40, -4e-9, 8, 16, 0.5},
                               {50, -3, 2, 18, 1.0}};
    for (int p = 1; p <= 4; ++p)
        for (int c = 1; c <= 5; ++c) run.job.spdatr(c, p) = rows[p - 1][c - 1];
    ASSERT_FALSE(build());
    EXPECT_EQ(run.total_steps, 40);
    for (int j = 1; j <= 10; ++j) EXPECT_NEAR(days(j), j, 1e-12);
    for (int j = 11; j <= 20; ++j) EXPECT_NEAR(days(j), j, 1e-12);
    for (int j = 21; j <= 30; ++j) EXPECT_NEAR(days(j), 20 + 2 * (j - 20), 1e-12);
    EXPECT_EQ(days(30), 40.0) << "a period ends exactly at its end time";
    EXPECT_EQ(run.a.TPEREND[2], 40 * 86400.0);
    EXPECT_EQ(run.a.QPER[0], 6000.0);
    EXPECT_EQ(run.a.NSCHRP[3], 10);
    EXPECT_EQ(run.a.PERWERT[3], 2.0);
    EXPECT_EQ(run.a.MONPER[0], 1);
    EXPECT_EQ(run.a.MONPER[4], 1);
    EXPECT_DOUBLE_EQ(run.job.spdatr(5, 4), 1.0) << "1 l/s at 1000 kg/m3 is 1 kg/s";
    EXPECT_EQ(r.TMINR, 2.0);
    EXPECT_EQ(r.TMAXR, 8.0);
    EXPECT_EQ(r.IZYKL, 0);
    // Plant k in the value mode: heating -2, no load 0, a tiny cooling load
    // with waste heat -3, cooling -4.
    EXPECT_EQ(run.a.IBETR, (std::vector<int>{-2, 0, -3, -4}));
    EXPECT_EQ(r.MONTAB2[5], 1.0);
    run.job.ANLTYP = "hz";
    ASSERT_FALSE(build());
    EXPECT_EQ(run.a.IBETR, (std::vector<int>{-2, 0, -2, -2}));
}

TEST_F(ZeitregimerTest, MonthlyModeFromTwentiethOfJanuary) {
    set_up(2, 2, 10, 2000);
    run.job.ITAG0 = 20;
    run.job.IMON0 = 1;
    run.job.IJAHR0 = 2015;
    run.job.TLAUF = 40;
    run.job.BELSTH = 5102;
    r.QHEIZ = 6000;
    r.TINJMIN = -3;
    r.TVORLMAX = 45;
    r.TVORLKG = 35;
    ASSERT_FALSE(build());
    EXPECT_EQ(run.a.TPEREND[0], 12 * 86400.0) << "20 to 31 January";
    EXPECT_EQ(run.a.TPEREND[1], 40 * 86400.0);
    EXPECT_EQ(run.a.NSCHRP[0], 12 * 2 * 10);
    EXPECT_EQ(run.a.NSCHRP[1], 28 * 2 * 10);
    EXPECT_EQ(run.a.MONPER[2], 1);
    EXPECT_EQ(run.a.MONPER[3], 2);
    EXPECT_EQ(run.a.MONPER[0], 2015);
    // BELSTH 5102 h: the factor is capped at 1.632, not 2.
    EXPECT_DOUBLE_EQ(r.MONTAB1[0], 1.632 * double(0.6125f));
    EXPECT_EQ(r.MONTAB2[0], 1e-5);
    // The profile record: 12 days, 2 segments, pause then operation.
    const double s = 1.632 * double(0.6125f);
    EXPECT_EQ(run.a.ZYKTAB[0], 12.0);
    EXPECT_EQ(run.a.ZYKTAB[1], 2.0);
    EXPECT_NEAR(run.a.ZYKTAB[2], 1.0 - s, 1e-12);
    EXPECT_NEAR(run.a.ZYKTAB[3], s, 1e-12);
    EXPECT_EQ(run.a.ZYKTAB[4], 28.0) << "the second record follows the first";
    EXPECT_EQ(run.a.ZYKTAB[5], 2.0);
    // Step 10 of the first day ends the pause, step 20 the day.
    EXPECT_NEAR(days(10), 1.0 - s, 1e-12);
    EXPECT_NEAR(days(20), 1.0, 1e-12);
    EXPECT_EQ(days(240), 12.0);
    EXPECT_EQ(days(800), 40.0);
    EXPECT_EQ(run.a.QPER[0], 6000.0);
    EXPECT_EQ(run.a.PERWERT[0], -3.0);
    EXPECT_EQ(run.a.IBETR[0], -2);
    EXPECT_EQ(run.a.flow_temperature[0], 45.0);
    EXPECT_EQ(run.a.day_factor[0], 2);
    EXPECT_EQ(run.a.segment_steps[0], 10);
    EXPECT_EQ(r.IZYKL, 1);
    // The last end of a January operating segment: day 31 of the run.
    EXPECT_NEAR(r.TWINR, 12 * 86400.0, 1e-3);
    EXPECT_EQ(peak_time_in_year(800.0), 70 * 86400.0);
}

TEST_F(ZeitregimerTest, AnnualHoursByHand) {
    // Plant h at 2551 h: the sum of the monthly shares times the month hours.
    set_up(12, 2, 10, 8000);
    run.job.ITAG0 = 1;
    run.job.IMON0 = 1;
    run.job.IJAHR0 = 2015;
    run.job.TLAUF = 365;
    run.job.BELSTH = 2551;
    ASSERT_FALSE(build());
    EXPECT_TRUE(contains(output,
                         "\n Jahresbetriebsstunden =  2.551E+03 h,  (Standard=2551.), davon "
                         "wärme-dominant gesteuert =  2.551E+03 h,  kälte-dominant =  0.000E+00 "
                         "h\n\n"));
    // Plant k, cooling May to September at 1918 h: K = 0.2375 744 + 0.4541667
    // 720 + 0.6125 744 + 0.5708333 744 + 0.4458333 720 = 1705 h, H = 2551 h
    // less those months' heating = 2297 h.
    run.job.ANLTYP = "kz";
    run.job.BELSTH = 2551;
    run.job.BELSTX = 1918;
    run.job.MONKG = {5, 9, 0, 0, 0, 0};
    r.QKUEHL = -3000;
    r.QHEIZ = 6000;
    ASSERT_FALSE(build());
    EXPECT_TRUE(contains(output, "Jahresbetriebsstunden =  4.002E+03 h,  (Standard=2551.), davon "
                                 "wärme-dominant gesteuert =  2.297E+03 h,  kälte-dominant =  "
                                 "1.705E+03 h"));
    EXPECT_EQ(run.a.QPER[5], -3000.0) << "June is a cooling month";
    EXPECT_EQ(run.a.IBETR[5], -4);
    EXPECT_EQ(r.WMONAT[5], 1e20);
    EXPECT_DOUBLE_EQ(r.WMONAT[0], 1e-5 / double(0.6125f) * 1000.0 * 3000.0);
    EXPECT_EQ(run.a.flow_temperature[5], 0.0) << "TVORLKG of the cooling months";
}

TEST_F(ZeitregimerTest, SurfaceHeatingAndMissingMonths) {
    set_up(12, 2, 5, 8000);
    run.job.ITAG0 = 1;
    run.job.IMON0 = 1;
    run.job.IJAHR0 = 2015;
    run.job.TLAUF = 365;
    run.job.BELSTO = 637;
    run.job.ANLTYP = "oz";
    run.job.MONKG = {1, 2, 0, 0, 0, 0};
    r.QHEIZ = 6000;
    ASSERT_FALSE(build());
    EXPECT_EQ(run.job.MONKG[0], 5);
    EXPECT_EQ(run.job.MONKG[1], 9);
    EXPECT_EQ(r.MONTAB1[5], 1e-5) << "no surface heating in June";
    EXPECT_EQ(run.a.QPER[5], 0.0) << "plant o carries no load in M1..M2";
    EXPECT_EQ(run.a.IBETR[5], 0);

    // With the law block the months stay; a month it left out counts as 1e-5.
    run.job.MONKG = {1, 2, 0, 0, 0, 0};
    run.keywords[27] = 28;
    r.MONTAB1 = {0.5, 0.5, -1e-5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5};
    run.job.BELSTO = 637;
    ASSERT_FALSE(build());
    EXPECT_EQ(run.job.MONKG[0], 1);
    EXPECT_EQ(r.MONTAB1[2], 1e-5);
    EXPECT_EQ(run.a.QPER[0], 0.0);
    EXPECT_EQ(run.a.QPER[2], 6000.0);
}

TEST_F(ZeitregimerTest, Refusals) {
    set_up(2, 1, 10, 1020);
    r.IALLEW = 1;
    run.job.spdatr(1, 1) = 10;
    run.job.spdatr(1, 2) = 10;
    auto stop = build("\n");
    ASSERT_TRUE(stop);
    EXPECT_TRUE(contains(output, "ERROR in ZEITREGIME: Endzeit  1.00000E+01 d der Stressperiode      2"));

    run.job.spdatr(1, 2) = 20;
    r.ITSY = 0;
    stop = build("\n");
    ASSERT_TRUE(stop);
    EXPECT_TRUE(contains(output, "ITSY = 0 (Systemdruck)"));

    // The calendar walk makes more periods than counted.
    set_up(1, 2, 10, 2000);
    r.IALLEW = 0;
    run.job.ITAG0 = 1;
    run.job.IMON0 = 1;
    run.job.TLAUF = 40;
    run.job.BELSTH = 2551;
    stop = build();
    ASSERT_TRUE(stop);
    EXPECT_EQ(stop->status, common::EXIT_ERROR);
    EXPECT_TRUE(contains(output, "  ERROR in ZEITREGIME nstress !\n"));
}

}  // namespace
}  // namespace calvex::ringpipe
