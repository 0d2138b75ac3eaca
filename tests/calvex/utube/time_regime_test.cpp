// Tests of ZEITZAEHL and ZEITREGIME: step counts by period count and mode,
// the calendar walk, the load diagram's annual hours, critical limits, head
// codes, pressure heads, the time vector and its bounds.
#include "calvex/utube/time_regime.h"

#include <gtest/gtest.h>

#include <cmath>

#include "calvex/jobinput/property_data_file.h"
#include "utube_test_support.h"

namespace calvex {
namespace {

using test::ConsoleScript;
using test::contains;

constexpr double kDay = 86400.0;

TEST(ZEITZAEHL, StepsPerPeriodAndDay) {
    struct Case {
        int mode;  // 0 monthly, 1 v, -1 t
        char letter;
        int nstress;  // given (value by value)
        int user_steps;
        int day, month;
        double end;    // days
        double hours;  // per day, in
        std::string plant;
        int d, e, nstress_out, maxstep;
        double hours_out;
    };
    const Case cases[] = {
        {1, 'v', 5, 0, 1, 1, 0, -1, "h", 100, 1, 5, 1500, -1},
        {1, 'v', 6, 0, 1, 1, 0, -1, "h", 50, 1, 6, 1300, -1},
        {1, 'v', 12, 0, 1, 1, 0, -1, "h", 50, 1, 12, 1600, -1},
        {1, 'v', 13, 0, 1, 1, 0, -1, "h", 20, 1, 13, 1260, -1},
        {1, 'v', 50, 0, 1, 1, 0, -1, "h", 20, 1, 50, 2000, -1},
        {1, 'v', 51, 0, 1, 1, 0, -1, "h", 10, 1, 51, 1510, -1},
        {1, 'v', 120, 0, 1, 1, 0, -1, "h", 10, 1, 120, 2200, -1},
        {1, 'v', 121, 0, 1, 1, 0, -1, "h", 5, 1, 121, 1605, -1},
        {1, 'v', 240, 0, 1, 1, 0, -1, "h", 5, 1, 240, 2200, -1},
        {1, 'v', 241, 0, 1, 1, 0, -1, "h", 2, 1, 241, 1482, -1},
        {1, 'v', 500, 0, 1, 1, 0, -1, "h", 2, 1, 500, 2000, -1},
        {1, 'v', 501, 0, 1, 1, 0, -1, "h", 1, 1, 501, 1501, -1},
        {-1, 't', 3, 0, 1, 1, 0, 8, "h", 1, 1, 3, 1003, 8},  // t: one step per period
        {-1, 't', 3, 7, 1, 1, 0, 8, "h", 7, 1, 3, 1021, 8},  // user steps replace it
        {1, 'v', 5, 24, 1, 1, 0, 8, "k", 24, 1, 5, 1120, 8},
        // Monthly: 12, 31 and 7 days from 20 December: 240 + 620 + 140 steps.
        {0, 'm', 0, 0, 20, 12, 50, 24, "h", 10, 2, 3, 2000, 0.9999884259259261},
        {0, 'm', 0, 0, 15, 1, 10, 0, "h", 10, 2, 1, 1200, 1e-10},
        {0, 'm', 0, 0, 15, 1, 10, 6, "h", 10, 2, 1, 1200, 0.25},
        {0, 'm', 0, 0, 15, 1, 10, -1, "h", 5, 8, 1, 1400, -1},
        // 31 April: the first period is 1 day, then May to July and 7 days of August.
        {0, 'm', 0, 0, 31, 4, 100, 6, "h", 10, 2, 5, 3000, 0.25},
        // Plant o keeps its hours and makes 10 steps a day.
        {0, 'm', 0, 0, 1, 3, 31, 6, "o", 5, 2, 1, 1310, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + c.letter + " n=" + std::to_string(c.nstress) +
                     " start " + std::to_string(c.day) + "." + std::to_string(c.month) + " hours " +
                     std::to_string(c.hours));
        int nstress = c.nstress;
        int maxstep = 0, d = 0, e = 0;
        double hours = c.hours;
        ZEITZAEHL(c.day, c.month, c.end, nstress, maxstep, d, e, c.mode, hours, c.plant, c.letter,
                  c.user_steps);
        EXPECT_EQ(d, c.d);
        EXPECT_EQ(e, c.e);
        EXPECT_EQ(nstress, c.nstress_out);
        EXPECT_EQ(maxstep, c.maxstep);
        EXPECT_DOUBLE_EQ(hours, c.hours_out);
    }
}

// One ZEITREGIME build of a job after ZEITZAEHL, with lists sized as the
// driver sizes them and a liquid of density 998 kg/m3.
class TimeRegimeTest : public test::UTubeJobTest {
  protected:
    void SetUp() override {
        UTubeJobTest::SetUp();
        init();
    }

    // A fresh state and job for the next case of a table.
    void reset() {
        fresh_state();
        job = JobValues{};
        blocks = {};
        init();
    }

    void init() {
        FLUESSTAB = test::liquid_table(state, 998.0);
        job.STRESSW.assign(static_cast<std::size_t>(MAX_STRESS_PERIODS) * STRESS_COLUMNS, 0.0);
        job.ANLTYP = "hz";
        job.BSTDHK = 2551;
        job.BSTDKUEHL = 1918;
        job.BSTDO = 637;
        job.SPSCHALT = 'n';
        job.JAHR = 2014;
        EWSCOM& e = state.ewscom;
        e.Tmaxx = -1e20;
        e.Tminn = 1e20;
        e.IMEDIUM = -1;
        e.ITSY = 1;
        e.QHEIZ = 10.0;
        e.TVMIN = -3.0;
        e.TVORLMAX = 45.0;
        e.TVORLMIN = 35.0;
        e.BETRSTD = -1.0;
    }

    // Counts, sizes and builds; returns the stop when the build stops.
    std::optional<common::Stop> build(std::size_t tstep_size = 0) {
        EWSCOM& e = state.ewscom;
        ZEITZAEHL(job.TAG, job.MONAT, job.TLAUF, e.nstress, e.MAXSTEP, d, phases, e.IMODUS,
                  e.BETRSTD, job.ANLTYP, job.MODBUCH, e.NZSCHRITT);
        const std::size_t n = static_cast<std::size_t>(e.nstress);
        NSTEP.assign(n, 0);
        TPEND.assign(n, 0);
        QPER.assign(n + 3000, 0);
        TKOPF.assign(2 * n, 0);
        TSTEP.assign(static_cast<std::size_t>(e.MAXSTEP) + 10, -7.0);
        IPERART.assign(n, 99);
        PHASENLISTE.assign(102 * n, 0);
        NPHASE.assign(n, 0);
        NPSTEP.assign(n, 0);
        TVORLAUF.assign(n, 0);
        JAHRMONAT.assign(2 * n, 0);
        const std::size_t size = tstep_size > 0 ? tstep_size : static_cast<std::size_t>(e.MAXSTEP);
        lists = TimeRegimeLists{NSTEP,
                                TPEND,
                                QPER,
                                TKOPF,
                                std::span(TSTEP).first(size),
                                IPERART,
                                PHASENLISTE,
                                NPHASE,
                                NPSTEP,
                                TVORLAUF,
                                JAHRMONAT,
                                0};
        return test::run_to_stop(
            [&] { ZEITREGIME(state, job, d, phases, lists, STOFFTAB, FLUESSTAB, blocks); });
    }

    void value_by_value(std::initializer_list<std::array<double, 5>> rows) {
        state.ewscom.IMODUS = 1;
        job.MODBUCH = 'v';
        int p = 0;
        for (const auto& row : rows) {
            ++p;
            for (int c = 1; c <= 5; ++c) job.stress(p, c) = row[static_cast<std::size_t>(c - 1)];
        }
        state.ewscom.nstress = p;
    }

    void monthly(int day, int month, double days) {
        state.ewscom.IMODUS = 0;
        job.MODBUCH = 'm';
        job.TAG = day;
        job.MONAT = month;
        job.TLAUF = days;
    }

    JobValues job;
    std::vector<double> FLUESSTAB;
    std::vector<double> STOFFTAB = std::vector<double>(40000, 0.0);
    std::array<int, 40> blocks{};
    int d = 0, phases = 0;
    std::vector<int> NSTEP, IPERART, NPHASE, NPSTEP, JAHRMONAT;
    std::vector<double> TPEND, QPER, TKOPF, TSTEP, PHASENLISTE, TVORLAUF;
    TimeRegimeLists lists;
};

// The annual hours of the load diagram at load factor 1: heating table 2551 h
// (14.7 h x 31 + 13.7 h x 28 + ... + 13.2 h x 31), the surface table 637.3 h
// plus 1e-5 of the five months it leaves out.
TEST_F(TimeRegimeTest, AnnualHoursOfTheLoadDiagram) {
    {
        ConsoleScript console("");
        monthly(1, 1, 31);
        ASSERT_FALSE(build());
        const std::string line =
            "Jahresbetriebsstunden =  2.551E+03 h,  (Standard=2551.), davon wärme-dominant "
            "gesteuert =  2.551E+03 h,  kälte-dominant =  0.000E+00 h";
        EXPECT_TRUE(contains(console.output(), "\n" + line + "\n\n")) << console.output();
        EXPECT_TRUE(test::any_line_is(error_file(), line));
        EXPECT_DOUBLE_EQ(state.ewscom.AuslastungWaerme[0], double(14.7f) / 24);
        EXPECT_EQ(state.ewscom.IPHLISTE, 1);
    }
    reset();
    ConsoleScript console("");
    job.ANLTYP = "oz";
    monthly(1, 1, 31);
    ASSERT_FALSE(build());
    EXPECT_TRUE(contains(console.output(), "Jahresbetriebsstunden =  6.374E+02 h"))
        << console.output();
    EXPECT_EQ(state.ewscom.AuslastungWaerme[5], 1e-5);  // June is not in the surface table
    EXPECT_EQ(job.MONATE[0], 5);
    EXPECT_EQ(job.MONATE[1], 9);
}

// 20 December + 50 days at 24 h a day: periods of 12, 31 and 7 days in
// December, January and February; 240, 620 and 140 steps; the time vector
// ends at 50 days.
TEST_F(TimeRegimeTest, CalendarWalkOverTheYearEnd) {
    ConsoleScript console("");
    monthly(20, 12, 50);
    state.ewscom.BETRSTD = 24;
    ASSERT_FALSE(build());
    ASSERT_EQ(state.ewscom.nstress, 3);
    EXPECT_EQ(NSTEP, (std::vector<int>{240, 620, 140}));
    EXPECT_EQ(TPEND, (std::vector<double>{12 * kDay, 43 * kDay, 50 * kDay}));
    EXPECT_EQ(JAHRMONAT, (std::vector<int>{2014, 2015, 2015, 12, 1, 2}));
    EXPECT_EQ(lists.time_values, 1000);
    EXPECT_NEAR(TSTEP[999], 4320000.0, 1e-5);
    for (int p = 0; p < 3; ++p) {
        EXPECT_EQ(QPER[static_cast<std::size_t>(p)], 10000.0);
        EXPECT_EQ(TKOPF[static_cast<std::size_t>(p)], -3.0)
            << "the minimum evaporation temperature";
        EXPECT_EQ(NPHASE[static_cast<std::size_t>(p)], 2);
        EXPECT_EQ(NPSTEP[static_cast<std::size_t>(p)], 10);
        EXPECT_EQ(IPERART[static_cast<std::size_t>(p)], -2);
    }
    // Phase list of period 1: 12 days, 2 phases, pause and operation of a day.
    EXPECT_EQ(PHASENLISTE[0], 12.0);
    EXPECT_EQ(PHASENLISTE[1], 2.0);
    EXPECT_NEAR(PHASENLISTE[3], 0.9999884259259261, 1e-15);
    EXPECT_NEAR(PHASENLISTE[2] + PHASENLISTE[3], 1.0, 1e-15);
    EXPECT_EQ(PHASENLISTE[4], 31.0);
}

TEST_F(TimeRegimeTest, FirstPeriodOfADayBeyondTheMonth) {
    ConsoleScript console("");
    monthly(31, 4, 100);
    state.ewscom.BETRSTD = 6;
    ASSERT_FALSE(build());
    ASSERT_EQ(state.ewscom.nstress, 5);
    EXPECT_EQ(TPEND[0], 1 * kDay);
    EXPECT_EQ(TPEND[4], 100 * kDay);
    EXPECT_EQ(NSTEP[0], 20);
    EXPECT_EQ(NSTEP[4], 7 * 20);
}

// The peak of the heating table is January: the peak-load time is the end
// of the last operating phase of January.
TEST_F(TimeRegimeTest, PeakLoadTimeInTheMonthOfTheHighestLoad) {
    ConsoleScript console("");
    monthly(1, 1, 59);
    ASSERT_FALSE(build());
    EXPECT_NEAR(state.ewscom.TSPITZE, 31 * kDay, 1e-3);
}

TEST(PeakTimeInTheYear, ReducedBy365Days) {
    const std::pair<double, double> cases[] = {
        {400, 35}, {100, 100}, {0, 0}, {730.5, 0.5}, {365, 0}};
    for (const auto& [days, reduced] : cases) {
        SCOPED_TRACE(days);
        EXPECT_NEAR(peak_time_in_year(days), reduced * kDay, 1e-6);
    }
}

// A law block that left months unread (stored 0 or below) takes 1e-5 there,
// so that no phase of a day gets a negative length.
TEST_F(TimeRegimeTest, LoadBlockWithMissingMonthsMakesNoNegativeStep) {
    ConsoleScript console("");
    monthly(1, 1, 59);
    blocks[27] = 28;
    state.ewscom.AuslastungWaerme.fill(-1e-5);
    state.ewscom.AuslastungWaerme[0] = 0.5;
    ASSERT_FALSE(build());
    EXPECT_EQ(state.ewscom.AuslastungWaerme[1], 1e-5);
    for (int i = 1; i < lists.time_values; ++i)
        ASSERT_GT(TSTEP[static_cast<std::size_t>(i)], TSTEP[static_cast<std::size_t>(i - 1)]) << i;
    EXPECT_FALSE(contains(console.output(), "Zeitvektor"));
}

TEST_F(TimeRegimeTest, MonthlyBuildBeyondTheTimeVectorWritesNothingBeyondIt) {
    ConsoleScript console("");
    monthly(1, 1, 59);
    ASSERT_FALSE(build(100));  // room for 100 of the 2360 values
    EXPECT_EQ(lists.time_values, 100);
    EXPECT_EQ(TSTEP[100], -7.0);
    EXPECT_TRUE(contains(console.output(), "  ERROR in ZEITREGIME nstress !\n"));
}

TEST_F(TimeRegimeTest, EqualEndTimesStopTheRun) {
    ConsoleScript console("\n");
    value_by_value({{{10, 5, 8, 0, 0}}, {{10, 5, 8, 0, 0}}});
    state.ewscom.NZSCHRITT = 1;
    const auto stop = build();
    ASSERT_TRUE(stop);
    EXPECT_EQ(stop->status, common::EXIT_ERROR);
    const std::string message = "ERROR: Zeitvektor hat      1 Werte <= vorherige Zeit !";
    EXPECT_TRUE(contains(console.output(), "\n" + message + "\n")) << console.output();
    EXPECT_TRUE(test::any_line_is(error_file(), message));
    EXPECT_EQ(console.unread_lines(), 0) << "the stop waits for a typed line";
}

// Value by value: days to seconds, kW to W, l/s to kg/s, even steps.
TEST_F(TimeRegimeTest, ValueByValuePeriods) {
    ConsoleScript console("");
    value_by_value({{{10, 5, 8, 0, 0.5}}, {{30, -2, 6, 16, 0.25}}});
    state.ewscom.NZSCHRITT = 4;
    state.ewscom.ZIRKRATE = 0.0005;  // 0.5 l/s as m3/s
    ASSERT_FALSE(build());
    EXPECT_EQ(TPEND, (std::vector<double>{10 * kDay, 30 * kDay}));
    EXPECT_EQ(QPER[0], 5000.0);
    EXPECT_EQ(QPER[1], -2000.0);
    EXPECT_EQ(NSTEP, (std::vector<int>{4, 4}));
    EXPECT_NEAR(TSTEP[0], 2.5 * kDay, 1e-9);
    EXPECT_NEAR(TSTEP[4], 15 * kDay, 1e-9);
    EXPECT_NEAR(TSTEP[7], 30 * kDay, 1e-9);
    EXPECT_DOUBLE_EQ(job.stress(1, 5), 0.499);  // 0.5 l/s of 998 kg/m3
    EXPECT_DOUBLE_EQ(job.stress(2, 5), 0.2495);
    EXPECT_DOUBLE_EQ(state.ewscom.ZIRKRATE, 0.499);
    EXPECT_EQ(JAHRMONAT, (std::vector<int>{1, 1, 1, 1}));
    EXPECT_EQ(state.ewscom.AuslastungKaelte[6], 1.0);
    EXPECT_EQ(state.ewscom.Tminn, 6.0);
    EXPECT_EQ(state.ewscom.Tmaxx, 8.0);
    EXPECT_EQ(state.ewscom.IPHLISTE, 0);
}

// Monthly periods carry the plant's circulation in kg/s, not scaled again.
TEST_F(TimeRegimeTest, MonthlyPeriodsCarryThePlantCirculation) {
    ConsoleScript console("");
    monthly(1, 1, 59);
    state.ewscom.ZIRKRATE = 0.0005;
    ASSERT_FALSE(build());
    EXPECT_DOUBLE_EQ(job.stress(1, 5), 0.499);
    EXPECT_DOUBLE_EQ(job.stress(2, 5), 0.499);
}

TEST_F(TimeRegimeTest, HeadTemperatureNearTheCriticalPointIsLimited) {
    struct Case {
        int medium;
        double head, limited;
    };
    for (const Case& c : {Case{0, 125.0, 122.0}, Case{3, 25.0, 31.05 - 10.0}}) {
        SCOPED_TRACE(c.medium);
        reset();
        ConsoleScript console("\n");
        state.ewscom.IMEDIUM = c.medium;
        value_by_value({{{10, 5, c.head, 0, 0}}, {{20, 5, 0.0, 0, 0}}});
        state.ewscom.NZSCHRITT = 1;
        ASSERT_FALSE(build());
        EXPECT_DOUBLE_EQ(TKOPF[0], c.limited);
        EXPECT_EQ(TKOPF[1], 0.0);
        const std::string warning =
            "WARNUNG: Systemtemperatur zu nahe an kritischer Temperatur in    1 Stressperioden !";
        EXPECT_TRUE(contains(console.output(),
                             "\n" + warning +
                                 "\n Fortsetzung mit Systemtemperatur = kritische Temperatur - 10 "
                                 "°C möglich mit RETURN !\n"));
        EXPECT_TRUE(test::any_line_is(error_file(), warning));
        EXPECT_EQ(console.unread_lines(), 0) << "waits for ENTER";
        EXPECT_DOUBLE_EQ(state.ewscom.Tmaxx, c.limited);
    }
}

// A head pressure in bar overpressure becomes the saturation temperature of
// the boiling line: reduced pressures 0.05..0.24 against reduced temperatures
// 0.6..0.79 (propane: 369.9 K, 42.4 bar).
TEST_F(TimeRegimeTest, HeadPressureThroughTheBoilingLine) {
    state.stoffdir.IDATUM = {21, 10, 2014};
    state.stoffdir.NPROP = 40000;
    state.stoffdir.NLIQ = 200;
    std::vector<std::string> lines = {"#dat", "21 10 2014", "--", "#pst", "20 7"};
    for (int r = 0; r < 20; ++r)
        lines.push_back(std::to_string(0.6 + 0.01 * r) + " " + std::to_string(0.05 + 0.01 * r) +
                        " 500 20 300 100 350");
    for (const char* l :
         {"--", "#eta", "2 5", "-50 998 4.2 0.6 1", "50 998 4.2 0.6 1", "--", "#eof"})
        lines.push_back(l);
    for (std::string& l : lines) l = common::fixed_length(l, PROPERTY_RECORD_LENGTH);
    {
        ConsoleScript console("");
        ASSERT_FALSE(test::run_to_stop([&] {
            LESSTF2(state, STOFFTAB, FLUESSTAB, 1, lines, state.ewscom.mattab,
                    static_cast<int>(lines.size()));
        }));
    }
    ConsoleScript console("");
    state.ewscom.IMEDIUM = 1;
    state.ewscom.ITSY = 0;
    value_by_value({{{10, 5, 9.0, 0, 0}}});
    ASSERT_FALSE(build());
    const double pr = 10e5 / 42.4e5;
    EXPECT_NEAR(TKOPF[0], (0.6 + (pr - 0.05)) * 369.9 - double(273.16f), 1e-9);
}

// Head-condition codes by plant, fluid, mode and load.
TEST_F(TimeRegimeTest, HeadConditionCodes) {
    struct Case {
        const char* plant;
        int medium;
        double load;         // kW (value by value)
        double circulation;  // l/s of the row
        int code;
    };
    const Case
        cases[] =
            {
                {"kz", -1, -2, 0, -4}, {"kz", -1, 0, 0, 0},   {"kz", -1, 3, 0, -2},
                {"kz", 1, -2, 0, -4},  {"kz", 1, 0, 0, -3},   {"kz", 1, 3, 0, -3},
                {"kz", 1, 0, 0.2, -4},  // no load with circulation: a cooling load of -1e-20 kW
                {"kd", -1, 3, 0, -2},  {"kd", -1, 0, 0, 0},   {"kd", 1, -2, 0, 0},
                {"hz", -1, 3, 0, -2},  {"hz", -1, -3, 0, -2}, {"hz", -1, 0, 0, 0},
                {"hz", 1, 3, 0, 0},    {"oz", 2, -3, 0, 0},
            };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.plant) + " medium " + std::to_string(c.medium) + " load " +
                     std::to_string(c.load));
        reset();
        ConsoleScript console("");
        job.ANLTYP = c.plant;
        state.ewscom.IMEDIUM = c.medium;
        value_by_value({{{10, c.load, 5, 0, c.circulation}}});
        state.ewscom.NZSCHRITT = 1;
        ASSERT_FALSE(build());
        EXPECT_EQ(IPERART[0], c.code);
    }
    // Monthly, plant k: a cooling month gets -4; a heating month -2 (water)
    // or -3 (refrigerant), and -4 when the cooling load of its month is given.
    struct Monthly {
        int medium;
        int month;
        double cooling_load;  // AuslastungKaelte of the month, 0: block not read
        int code;
    };
    for (const Monthly& c : {Monthly{-1, 6, 0, -4}, Monthly{-1, 1, 0, -2}, Monthly{1, 1, 0, -3},
                             Monthly{-1, 1, 0.3, -4}, Monthly{1, 1, 0.3, -4}}) {
        SCOPED_TRACE("monthly " + std::to_string(c.month) + " medium " + std::to_string(c.medium));
        reset();
        ConsoleScript console("");
        job.ANLTYP = "kz";
        job.MONATE = {5, 9, 0, 0, 0, 0};
        state.ewscom.IMEDIUM = c.medium;
        if (c.cooling_load > 0) {
            blocks[28] = 29;
            state.ewscom.AuslastungKaelte.fill(c.cooling_load);
        }
        monthly(1, c.month, 20);
        ASSERT_FALSE(build());
        EXPECT_EQ(IPERART[0], c.code);
    }
}

// Plant k: nightly heating M3..M4 overlapping with heating only M5..M6.
TEST_F(TimeRegimeTest, OverlapOfTheHeatingMonths) {
    ConsoleScript console("");
    job.ANLTYP = "kz";
    job.MONATE = {5, 9, 6, 8, 7, 9};
    state.ewscom.QKAELTE = 5.0;
    monthly(1, 5, 31);
    ASSERT_FALSE(build());
    const std::string message =
        "ERROR: Überlappung in Wärmebetrieb bei Kältelieferung (nächtlich bzw. immer) in Monat  7";
    EXPECT_TRUE(contains(console.output(), "\n" + message + "\n")) << console.output();
    EXPECT_TRUE(test::any_line_is(error_file(), message));
    EXPECT_EQ(state.ewscom.NWARN, 1);
    // May lies in M1..M2 but not in M3..M4 nor M5..M6: a cooling load of -1e-20 kW.
    EXPECT_EQ(QPER[0], -1e-20 * 1000.0);
}

}  // namespace
}  // namespace calvex

namespace calvex {
namespace {

// A run of more than 1E8 cell steps (time steps times cells) is named a long
// one with its steps and cells; a run up to that work is not, however many
// steps it has. Technology r names its runs from 1E7 cell steps on: its
// monthly example (2440 steps on 952 cells) is not named, 99999 layers or
// 99999 steps a period are.
TEST(LongRunNotice, NamesARunBeyondTheWork) {
    const struct {
        long long steps, cells;
        bool named;
    } cases[] = {{6, 1050, false},        {95238, 1050, false},  // 99999900 cell steps
                 {95239, 1050, true},     {146000, 1050, true},  // the ten-year coaxial example
                 {262800, 1050, true},                           // 30 years of hours, coarse grid
                 {299997, 1, false}};
    for (const auto& c : cases) {
        common::UnitTable units;
        test::ConsoleScript console("");
        long_run_notice(units, c.steps, c.cells);
        const std::string text = " HINWEIS: Der Job rechnet " + std::to_string(c.steps) +
                                 " Zeitschritte auf " + std::to_string(c.cells) +
                                 " Zellen, die Rechnung dauert entsprechend lange !";
        EXPECT_EQ(console.output().find(text) != std::string::npos, c.named) << c.steps;
        if (!c.named) {
            EXPECT_EQ(console.output(), "") << c.steps;
        }
    }
}

TEST(LongRunNotice, TechnologyRNamesItsRunsFromItsOwnBound) {
    const struct {
        long long steps, cells;
        bool named;
    } cases[] = {{2440, 952, false}, {10504, 952, false}, {10505, 952, true},
                 {30, 6799932, true}, {299997, 952, true}};
    for (const auto& c : cases) {
        common::UnitTable units;
        test::ConsoleScript console("");
        long_run_notice(units, c.steps, c.cells, RING_LONG_RUN_WORK);
        EXPECT_EQ(console.output().find("die Rechnung dauert entsprechend lange") != std::string::npos,
                  c.named)
            << c.steps << " x " << c.cells;
    }
}

}  // namespace
}  // namespace calvex
