// STOFFHP with INTPOLH on an enthalpy block that is linear in T and p, and
// INTPOLA on a bilinear table beside the fixture CO2 boiling line: exact
// values, the one-phase branches, the messages with their waits.
#include "calvex/probeheat/further_properties.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "probeheat_test_support.h"

namespace calvex {
namespace {

double enthalpy(double T, double p) {
    return 3e5 + 1000.0 * T + 0.01 * p;
}

// Rows of (T, p, h) on the isotherms 0, 20 and 40 °C, not in order.
std::vector<double> enthalpy_block() {
    const double T[] = {20, 0, 40, 0, 20, 40, 0, 20, 40};
    const double p[] = {5e5, 1e5, 1e6, 1e6, 1e5, 5e5, 5e5, 1e6, 1e5};
    std::vector<double> v(27);
    for (int r = 0; r < 9; ++r) {
        v[static_cast<std::size_t>(r)] = T[r];
        v[static_cast<std::size_t>(9 + r)] = p[r];
        v[static_cast<std::size_t>(18 + r)] = enthalpy(T[r], p[r]);
    }
    return v;
}

TEST(PropaneEnthalpy, ExactOnALinearBlock) {
    const std::vector<double> block = enthalpy_block();
    struct Case {
        double T, p, h;
    };
    const Case cases[] = {
        {13.0, 7e5, enthalpy(13.0, 7e5)}, {20.0, 5e5, enthalpy(20.0, 5e5)},
        {0.0, 2e5, enthalpy(0.0, 2e5)},   {35.5, 1e6, enthalpy(35.5, 1e6)},
        {50.0, 3e5, enthalpy(40.0, 3e5)},  // above the last isotherm: that isotherm
        {20.0, 2e6, enthalpy(20.0, 1e6)},  // above the last pressure: the last row
    };
    for (const Case& c : cases) {
        double h = 0.0;
        INTPOLH(c.T, c.p, block, 9, 3, h);
        EXPECT_NEAR(h, c.h, 1e-6) << c.T << " " << c.p;
    }
}

TEST(PropaneEnthalpy, NothingFoundGives500) {
    test::ConsoleScript console("");
    double h = 0.0;
    INTPOLH(10.0, std::numeric_limits<double>::quiet_NaN(), enthalpy_block(), 9, 3, h);
    EXPECT_EQ(h, 500.0);
    EXPECT_EQ(console.output(), "ERROR in INTPOLH: keine Propanenthalpie gefunden !\n");
}

TEST(PropaneEnthalpy, StoffhpReadsTheTableHprAndWaitsOnPressureZero) {
    State state;
    std::vector<double> STOFFTAB(STOFFTAB_SIZE, 0.0);
    test::place_table(state, STOFFTAB, 8, 301, 9, 3, enthalpy_block());
    {
        test::ConsoleScript console("");
        EXPECT_NEAR(STOFFHP(state, 30.0, 8e5, STOFFTAB), enthalpy(30.0, 8e5), 1e-6);
        EXPECT_EQ(console.output(), "");
    }
    test::ConsoleScript console("\n\n");
    EXPECT_NEAR(STOFFHP(state, 30.0, 0.0, STOFFTAB), enthalpy(30.0, 1e5), 1e-6);
    EXPECT_EQ(console.output(), "ERROR: in STOFFHP, Druck =0 !\n");
    EXPECT_EQ(console.unread_lines(), 1);
}

double bilinear(double T, double p) {
    return 2.0 * T + 3e-5 * p + 1e-7 * T * p;
}

// Pressures in row 1 (from column 2), temperatures in column 1 (from row 2).
std::vector<double> pt_table(const std::vector<double>& temperatures,
                             const std::vector<double>& pressures) {
    const int rows = static_cast<int>(temperatures.size()) + 1;
    const int columns = static_cast<int>(pressures.size()) + 1;
    std::vector<double> v(static_cast<std::size_t>(rows * columns), 0.0);
    const auto at = [&](int r, int c) -> double& {
        return v[static_cast<std::size_t>((c - 1) * rows + (r - 1))];
    };
    for (int r = 2; r <= rows; ++r) at(r, 1) = temperatures[static_cast<std::size_t>(r - 2)];
    for (int c = 2; c <= columns; ++c) at(1, c) = pressures[static_cast<std::size_t>(c - 2)];
    for (int r = 2; r <= rows; ++r)
        for (int c = 2; c <= columns; ++c) at(r, c) = bilinear(at(r, 1), at(1, c));
    return v;
}

class PtTableTest : public test::JobFolderTest {
  protected:
    void SetUp() override {
        JobFolderTest::SetUp();
        test::co2_tables(state, STOFFTAB, 900.0, 90.0);
    }
    double intpola(const std::vector<double>& t, double T, double p, int iphase, int rows = 4,
                   int columns = 4) {
        double y = 0.0;
        INTPOLA(state, T, p, t, rows, columns, STOFFTAB, y, iphase);
        return y;
    }
    State state;
    std::vector<double> STOFFTAB = std::vector<double>(STOFFTAB_SIZE, 0.0);
};

TEST_F(PtTableTest, BilinearBelowTheBoilingLineAndOnePhaseAcrossIt) {
    test::ConsoleScript console("");
    // Saturation temperatures -24 °C at 2 MPa and -8 °C at 3 MPa.
    const std::vector<double> cold = pt_table({-50, -40, -30}, {1.5e6, 2e6, 3e6});
    EXPECT_NEAR(intpola(cold, -37.0, 2.4e6, 0), bilinear(-37.0, 2.4e6), 1e-9);
    // The vapour keeps to the upper isotherm when the lower one is liquid.
    EXPECT_NEAR(intpola(cold, -37.0, 2.4e6, 1), bilinear(-30.0, 2.4e6), 1e-9);
    // The liquid above the boiling line keeps to the lower isotherm.
    const std::vector<double> warm = pt_table({0, 10, 20}, {1.5e6, 2e6, 3e6});
    EXPECT_NEAR(intpola(warm, 13.0, 2.4e6, 0), bilinear(10.0, 2.4e6), 1e-9);
    // Beyond the table the end row and column are used twice.
    EXPECT_NEAR(intpola(warm, 25.0, 4e6, 1), bilinear(20.0, 3e6), 1e-9);
    EXPECT_EQ(console.output(), "");
}

TEST_F(PtTableTest, TablesOutOfOrderAreReportedWithAPause) {
    {
        // Pressures falling: p1 > p2, and so Tv1 > Tv2.
        test::ConsoleScript console("\n\n");
        (void)intpola(pt_table({-50, -40, -30}, {3e6, 2e6, 1.5e6}), -37.0, 2.4e6, 0);
        EXPECT_EQ(console.output(),
                  "ERROR in INTPOL, p1>p2 oder T1>T2 !\n Weiter mit ENTER !\n"
                  "ERROR in INTPOL, Tv1>Tv2 !\n Weiter mit ENTER !\n");
        EXPECT_EQ(console.unread_lines(), 0);
    }
    // A boiling line whose temperature falls with the pressure.
    const std::vector<double> line = {0, -10, -20, 1e6, 2e6, 3e6, 0, 0,   0,   0,  0,
                                      0, 0,   0,   0,   0,   0,   0, 2e5, 2e5, 2e5};
    test::place_table(state, STOFFTAB, 1, 1, 3, 7, line);
    test::ConsoleScript console("\n");
    (void)intpola(pt_table({-50, -40, -30}, {1.5e6, 2e6, 3e6}), -37.0, 2.4e6, 0);
    EXPECT_EQ(console.output(), "ERROR in INTPOL, Tv1>Tv2 !\n Weiter mit ENTER !\n");
}

}  // namespace
}  // namespace calvex
