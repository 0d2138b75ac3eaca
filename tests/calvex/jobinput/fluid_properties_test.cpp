// The liquid and saturation operations of the fluid property library on
// fixture tables whose values are known (fixtures/water_glycol.lines and
// fixtures/ammonia.lines).
#include "calvex/jobinput/fluid_properties.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "calvex/jobinput/refrigerant_properties.h"
#include "common/kernels.h"
#include "fluid_test_support.h"

namespace calvex {
namespace {

using test::ConsoleScript;
using test::contains;

constexpr double kMilli = double(0.001f);  // the viscosity factor of the liquid tables

class LiquidTest : public test::FluidJobTest {
  protected:
    void SetUp() override {
        FluidJobTest::SetUp();
        state.stoffdir.PGLYKOL = 30.0;
        ConsoleScript console("");
        ASSERT_FALSE(load(MEDIUM_WATER, test::fixture_lines("water_glycol.lines")));
    }
    double stoffe(int js, double T) { return STOFFE(state, js, T, arrays.FLUIDTAB); }
};

// The mixed table is 0.3 glycol + 0.7 water, row by row; between rows the
// interpolation is linear, outside the table the end row answers.
TEST_F(LiquidTest, MixedTableIsInterpolatedLinearlyAndClampedAtItsEnds) {
    EXPECT_EQ(state.stoffdir.NZEILFL, 3);
    EXPECT_EQ(state.stoffdir.NSPALTFL, 5);
    EXPECT_DOUBLE_EQ(state.stoffdir.PGLYKOL, 0.3);
    struct Case {
        int js;
        double T;
        double expected;
    };
    const Case cases[] = {
        {2, -10.0, 0.3 * 1050 + 0.7 * 1000},  // exactly the first row
        {2, 0.0, 0.5 * (1015.0 + 1012.0)},    // half way between rows 1 and 2
        {2, -40.0, 1015.0},                   // below the table
        {2, 55.0, 0.3 * 1030 + 0.7 * 996},    // above the table
        {3, 10.0, 0.3 * 3600 + 0.7 * 4200},   // kJ/(kg K) read as J/(kg K)
        {4, 20.0, 0.5 * ((0.3 * 0.42 + 0.7 * 0.58) + (0.3 * 0.44 + 0.7 * 0.61))},
        {5, 30.0, 0.3 * 2.0 * kMilli + 0.7 * 0.8 * kMilli},  // mPa s read as Pa s
        {5, 25.0,
         0.75 * (0.3 * 2.0 + 0.7 * 0.8) * kMilli + 0.25 * (0.3 * 3.0 + 0.7 * 1.3) * kMilli},
    };
    ConsoleScript console("");
    for (const Case& c : cases) {
        SCOPED_TRACE("js " + std::to_string(c.js) + " T " + std::to_string(c.T));
        EXPECT_NEAR(stoffe(c.js, c.T), c.expected, 1e-12 * std::abs(c.expected));
    }
    EXPECT_EQ(console.output(), "");
    EXPECT_TRUE(test::error_file(state).empty());
}

TEST_F(LiquidTest, WrongPropertyIndexPausesAndGivesZero) {
    for (int js : {1, 6}) {
        ConsoleScript console("\n");
        EXPECT_EQ(stoffe(js, 10.0), 0.0);
        EXPECT_TRUE(contains(console.output(), " ERROR in STOFFE, js<2 oder js>5  !\n"));
        EXPECT_EQ(console.unread_lines(), 0) << "the pause reads one line";
    }
    EXPECT_TRUE(test::error_file(state).empty());
}

// The look-up itself goes on; the step that met the temperature then stops
// the run (exit status 1), naming the first such temperature, the step and
// the period. A step without one passes.
TEST_F(LiquidTest, TemperatureOutOfRangeIsReportedOnBothOutputsAndStillAnswered) {
    ConsoleScript console("");
    const auto before = test::run_to_stop([&] { check_liquid_range(state, 1, 1); });
    EXPECT_FALSE(before);
    EXPECT_DOUBLE_EQ(stoffe(2, -250.0), 1015.0);
    EXPECT_NEAR(stoffe(3, 2e10), 0.3 * 3700 + 0.7 * 4180, 1e-9);
    const std::string message = " FEHLER in STOFFE, T < -200 oder unendlich  !";
    EXPECT_EQ(console.output(), message + "\n" + message + "\n");
    EXPECT_EQ(test::error_file(state), std::vector<std::string>(2, message));
    const auto stop = test::run_to_stop([&] { check_liquid_range(state, 2, 7); });
    ASSERT_TRUE(stop);
    EXPECT_EQ(stop->status, common::EXIT_ERROR);
    const std::string end =
        " FEHLER: Temperatur der Zirkulationsflüssigkeit = -250 °C im Zeitschritt 7 der "
        "Stressperiode 2 liegt ausserhalb der Stofftabelle (-200 bis 1e10 °C), die Rechnung wird "
        "abgebrochen !";
    EXPECT_EQ(test::error_file(state).back(), end);
    EXPECT_TRUE(contains(console.output(), end + "\n"));
}

// The four properties from one look-up are those of the four calls, bit
// for bit, inside, between and beyond the rows, and a temperature out of
// range is reported once for each property, as the four calls report it.
TEST_F(LiquidTest, AllFourPropertiesAtOnceAreThoseOfFourCalls) {
    ConsoleScript console("");
    for (double T : {-40.0, -10.0, -3.7, 0.0, 10.0, 25.0, 29.999, 55.0,
                     std::numeric_limits<double>::quiet_NaN()}) {
        const LiquidProperties q = liquid_properties(state, T, arrays.FLUIDTAB);
        const double expected[] = {stoffe(2, T), stoffe(3, T), stoffe(4, T), stoffe(5, T)};
        const double got[] = {q.rho, q.cp, q.lambda, q.eta};
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ(std::bit_cast<std::uint64_t>(got[j]),
                      std::bit_cast<std::uint64_t>(expected[j]))
                << "js " << j + 2 << " T " << T;
    }
    EXPECT_EQ(console.output(), "");
    const LiquidProperties q = liquid_properties(state, -250.0, arrays.FLUIDTAB);
    EXPECT_EQ(q.rho, 1015.0);
    const std::string message = " FEHLER in STOFFE, T < -200 oder unendlich  !";
    EXPECT_EQ(test::error_file(state), std::vector<std::string>(4, message));
}

// The properties of several temperatures at once (their rows, interpolated
// lane by lane by common::simd::pipe_flow) are those of one call for each,
// bit for bit, in the same order of reports: temperatures inside, between
// and beyond the rows, not a number, and out of range amid them.
TEST_F(LiquidTest, PropertiesOfSeveralTemperaturesAreThoseOfOneCallEach) {
    ConsoleScript console("");
    const double temperatures[] = {-3.7, 25.0, -250.0, 29.999, -40.0, 55.0, 0.0,
                                   std::numeric_limits<double>::quiet_NaN(), 2e10, 10.0};
    constexpr std::size_t n = std::size(temperatures);
    std::vector<LiquidProperties> one(n);
    for (std::size_t j = 0; j < n; ++j)
        one[j] = liquid_properties(state, temperatures[j], arrays.FLUIDTAB);
    const std::vector<std::string> reports = test::error_file(state);
    EXPECT_EQ(reports.size(), 8u);  // four for each of the two out of range
    LiquidRows rows;
    liquid_rows(state, temperatures, rows, arrays.FLUIDTAB);
    constexpr int lanes = (int(n) + 3) & ~3;
    double T[lanes], flow[lanes], q[4][lanes], v[lanes], Re[lanes], Pr[lanes], f[lanes];
    for (int j = 0; j < lanes; ++j) {
        const int from = j < int(n) ? j : 0;
        T[j] = temperatures[from];
        flow[j] = 1.0;
        rows.tL[j] = rows.tL[from];
        rows.tU[j] = rows.tU[from];
        for (int p = 0; p < 4; ++p) {
            rows.lo[p][j] = rows.lo[p][from];
            rows.hi[p][j] = rows.hi[p][from];
        }
    }
    common::simd::pipe_flow({T,
                             rows.tL,
                             rows.tU,
                             {rows.lo[0], rows.lo[1], rows.lo[2], rows.lo[3]},
                             {rows.hi[0], rows.hi[1], rows.hi[2], rows.hi[3]},
                             flow,
                             flow,
                             flow},
                            {{q[0], q[1], q[2], q[3]}, v, Re, Pr, f}, int(n));
    for (std::size_t j = 0; j < n; ++j) {
        const double want[] = {one[j].rho, one[j].cp, one[j].lambda, one[j].eta};
        for (int p = 0; p < 4; ++p)
            EXPECT_EQ(std::bit_cast<std::uint64_t>(q[p][j]), std::bit_cast<std::uint64_t>(want[p]))
                << "js " << p + 2 << " T " << temperatures[j];
    }
    std::vector<std::string> twice = reports;
    twice.insert(twice.end(), reports.begin(), reports.end());
    EXPECT_EQ(test::error_file(state), twice);
    liquid_rows(state, std::span<const double>(), rows, arrays.FLUIDTAB);
    EXPECT_EQ(test::error_file(state), twice);
}

class AmmoniaTest : public test::FluidJobTest {
  protected:
    void SetUp() override {
        FluidJobTest::SetUp();
        ConsoleScript console("");
        ASSERT_FALSE(load(MEDIUM_AMMONIA, test::fixture_lines("ammonia.lines")));
    }
    double tvamo(double p, double& r) { return TVAMO(state, p, arrays.STOFFTAB, r); }
    double pvamo(double T) { return PVAMO(state, T, arrays.STOFFTAB); }
    double stamo(int j, double T, double p, int iphase) {
        return STAMO(state, j, T, p, arrays.STOFFTAB, iphase);
    }
    double intpol(int j, double T, double p, int iphase) {
        const PropertyTable grid = slot_table(state.stoffdir, arrays.STOFFTAB, j);
        double y = 0.0;
        INTPOL(state, T, p, grid.values, grid.rows, grid.columns, arrays.STOFFTAB, y, iphase, j);
        return y;
    }
};

TEST_F(AmmoniaTest, SaturationTemperatureAndEvaporationEnthalpy) {
    ConsoleScript console("");
    double r = -1.0;
    // 8 bar lies half way between the rows of 7 and 9 bar.
    EXPECT_DOUBLE_EQ(tvamo(8e5, r), 30.0);
    EXPECT_DOUBLE_EQ(r, 0.5 * ((1490.0 - 300.0) + (1500.0 - 400.0)) * 1000.0);
    EXPECT_DOUBLE_EQ(tvamo(12e6, r), 132.0);
    EXPECT_EQ(r, 0.0);
    EXPECT_EQ(console.output(), "");
    EXPECT_TRUE(test::error_file(state).empty());
}

// Saturation pressure and temperature are inverse on the boiling line.
TEST_F(AmmoniaTest, PressureAndTemperatureRoundTrip) {
    ConsoleScript console("");
    for (double T : {-40.0, -25.0, 0.0, 7.5, 20.0, 33.0, 40.0, 99.0}) {
        const double p = pvamo(T);
        EXPECT_DOUBLE_EQ(p, (1.0 + (T + 40.0) / 10.0) * 1e5) << T;
        double r = 0.0;
        EXPECT_NEAR(tvamo(p, r), T, 1e-12) << T;
    }
    EXPECT_EQ(pvamo(140.0), 11280000.0);
    EXPECT_TRUE(test::error_file(state).empty());
}

TEST_F(AmmoniaTest, PressureBelowTheTableIsReportedInTheErrorFileOnly) {
    ConsoleScript console("");
    double p = 5e4;
    double r = 0.0;
    EXPECT_DOUBLE_EQ(TVAMO(state, p, arrays.STOFFTAB, r), -40.0);  // answered for 1e5 Pa
    EXPECT_EQ(p, 5e4);
    EXPECT_EQ(console.output(), "");
    EXPECT_EQ(test::error_file(state),
              std::vector<std::string>{" FEHLER in TVAMO, p < 1. oder > 1000 bar   !"});
}

TEST_F(AmmoniaTest, PressureThatIsNotANumberBecomesTheUpperLimitSilently) {
    ConsoleScript console("");
    double p = std::numeric_limits<double>::quiet_NaN();
    double r = 1.0;
    EXPECT_EQ(TVAMO(state, p, arrays.STOFFTAB, r), 132.0);
    EXPECT_EQ(p, 1e8);
    EXPECT_EQ(r, 0.0);
    EXPECT_EQ(console.output(), "");
    EXPECT_TRUE(test::error_file(state).empty());
}

TEST_F(AmmoniaTest, SaturationPressureRangeOfTemperatures) {
    ConsoleScript console("");
    const std::string message = " FEHLER in PVAMO, T < -xmat(2,2) oder > 500.  !";
    EXPECT_EQ(pvamo(-300.0), 1e5);  // not reported: the first row answers
    EXPECT_TRUE(test::error_file(state).empty());
    EXPECT_EQ(pvamo(-600.0), 1e5);  // reported, answered for -100
    EXPECT_EQ(pvamo(600.0), 11280000.0);
    EXPECT_EQ(test::error_file(state), (std::vector<std::string>{message, message}));
    EXPECT_EQ(console.output(), "");
}

// On a row STAMO answers the row's value; between rows the factor is the
// square root of the product of the pressure and temperature fractions.
TEST_F(AmmoniaTest, SaturationLinePropertiesUseTheSquareRootFactor) {
    ConsoleScript console("");
    EXPECT_DOUBLE_EQ(stamo(3, 20.0, 7e5, 0), 610.0);
    EXPECT_DOUBLE_EQ(stamo(4, 20.0, 7e5, 1), 1490e3);
    EXPECT_DOUBLE_EQ(stamo(5, 40.0, 9e5, 0), 4.9e3);
    EXPECT_DOUBLE_EQ(stamo(6, 40.0, 9e5, 1), 28.0 * double(0.001f));
    EXPECT_DOUBLE_EQ(stamo(7, 0.0, 5e5, 0), 190.0 * double(1e-6f));
    EXPECT_DOUBLE_EQ(stamo(3, 30.0, 8e5, 0), 610.0 - 30.0 * 0.5);
    EXPECT_DOUBLE_EQ(stamo(3, 30.0, 7.5e5, 0), 610.0 - 30.0 * std::sqrt(0.25 * 0.5));
    EXPECT_EQ(console.output(), "");

    stamo(3, 30.0, 1e-4, 0);
    EXPECT_TRUE(contains(console.output(), " FEHLER in STAMO, p oder T falsch  !"));
    EXPECT_TRUE(test::any_line_contains(test::error_file(state), "FEHLER in STAMO"));
}

// The grids are linear in T and p: inside the liquid region the bilinear
// interpolation is exact; outside the grid the border rows answer.
TEST_F(AmmoniaTest, GridInterpolationIsExactOnBilinearTablesAndClampsOutside) {
    ConsoleScript console("");
    const double T = 20.0;
    const double p = 15e5;
    EXPECT_DOUBLE_EQ(intpol(3, T, p, 0), 700.0 - T + 0.5 * 15.0);
    EXPECT_DOUBLE_EQ(intpol(4, T, p, 0), (200.0 + 4.0 * T + 15.0) * 1000.0);
    EXPECT_DOUBLE_EQ(intpol(5, T, p, 0), (4.5 + 0.01 * T) * 1000.0);
    EXPECT_DOUBLE_EQ(intpol(6, T, p, 0), (500.0 - T) * 0.001);
    EXPECT_DOUBLE_EQ(intpol(7, T, p, 0), (200.0 - T) * 1e-6);
    // Below the first temperature and above the last pressure: the corner
    // (20 bar, -40 C), still liquid.
    EXPECT_DOUBLE_EQ(intpol(3, -60.0, 25e5, 0), 750.0);
    EXPECT_EQ(console.output(), "");
}

TEST_F(AmmoniaTest, GridCornersBeyondTheSaturationLineTakeTheSaturatedValue) {
    ConsoleScript console("");
    // Vapour at (20 C, 15 bar): both rows (10 and 20 bar, saturation 50 and
    // 100 C) lie at or below their saturation temperatures, so all corners are
    // the dew-line values at (50 C, 10 bar) = 11 + 39/6 and (100 C, 20 bar) = 50.
    EXPECT_DOUBLE_EQ(intpol(3, 20.0, 15e5, 1), 17.5 + (50.0 - 17.5) * 0.5);
    // Liquid at (60 C, 15 bar): only the corner (10 bar, 80 C) lies beyond the
    // boiling line and takes the boiling-line value at (50 C, 10 bar) = 560.
    const double y1 = 665.0 + (560.0 - 665.0) * 0.5;
    const double y2 = 670.0 + (630.0 - 670.0) * 0.5;
    EXPECT_DOUBLE_EQ(intpol(3, 60.0, 15e5, 0), y1 + (y2 - y1) * 0.5);
    // Through STOFFA, the ammonia entry.
    double Tv = 60.0;
    double pv = 15e5;
    EXPECT_DOUBLE_EQ(STOFFA(state, 3, Tv, pv, arrays.STOFFTAB, 0), y1 + (y2 - y1) * 0.5);
    EXPECT_EQ(console.output(), "");
}

TEST_F(AmmoniaTest, SlotsFollowTheDirectoryOrder) {
    const STOFFDIR& dir = state.stoffdir;
    // The tables were read in the order ams, amt, amr, amz, AMC, amw, amv.
    int start = 1;
    for (int slot = 1; slot <= 7; ++slot) {
        SCOPED_TRACE(slot);
        EXPECT_EQ(slot_start(dir, slot), start);
        start += dir.NZEIL[static_cast<std::size_t>(slot - 1)] *
                 dir.NSPALT[static_cast<std::size_t>(slot - 1)];
    }
    EXPECT_EQ(dir.NANF[0], slot_start(dir, 1));
    EXPECT_EQ(dir.NANF[2], slot_start(dir, 2));
    EXPECT_EQ(dir.NANF[3], slot_start(dir, 3));
    EXPECT_EQ(dir.NZEIL[0], 5);
    EXPECT_EQ(dir.NSPALT[0], 11);
    EXPECT_EQ(dir.NZEIL[4], 5);  // the block written #AMC is read
}

}  // namespace
}  // namespace calvex
