// Refrigerant properties: STOFFA, STOFFAPEC and INTPOL20 on generated
// propane and CO2 tables whose values follow known formulas, and the
// propane correlations against hand calculations and published data.
#include "calvex/jobinput/refrigerant_properties.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "calvex/jobinput/fluid_properties.h"
#include "common/constants.h"
#include "fluid_test_support.h"

namespace calvex {
namespace {

using test::ConsoleScript;
using test::contains;

std::string numbers(std::initializer_list<double> values) {
    std::string text;
    char buffer[32];
    for (double v : values) {
        std::snprintf(buffer, sizeof buffer, " %.12g", v);
        text += buffer;
    }
    return text;
}

// Propane boiling line of 40 rows (two density blocks of 20 pressures at 0
// and 40 C): reduced temperature 0.55 + 0.01 (r-1), reduced pressure
// 0.03 + 0.01 (r-1),
// liquid density 530 - 8 T + 2e-6 p, vapour density 5 + 1e-5 p - 0.05 T,
// evaporation enthalpy 420 - 2 (r-1) kJ/kg.
constexpr double kBlockT[2] = {0.0, 40.0};
double liquid_density(double T, double p) {
    return 530.0 - 8.0 * T + 2e-6 * p;
}
double vapour_density(double T, double p) {
    return 5.0 + 1e-5 * p - 0.05 * T;
}

std::vector<std::string> propane_lines() {
    std::vector<std::string> lines =
        test::property_lines({"#dat", "21 10 2014", "--", "#pst Propan", "40 7"});
    for (int r = 1; r <= 40; ++r) {
        const double T = kBlockT[(r - 1) / 20];
        const double P = 1e5 * ((r - 1) % 20 + 1);
        lines.push_back(common::fixed_length(
            numbers({0.55 + 0.01 * (r - 1), 0.03 + 0.01 * (r - 1), T, P, liquid_density(T, P),
                     vapour_density(T, P), 420.0 - 2.0 * (r - 1)}),
            PROPERTY_RECORD_LENGTH));
    }
    lines.push_back(common::fixed_length("--", PROPERTY_RECORD_LENGTH));
    for (const std::string& line : test::liquid_block()) lines.push_back(line);
    lines.push_back(common::fixed_length("#eof", PROPERTY_RECORD_LENGTH));
    return lines;
}

double row_temperature(int r) {
    return (0.55 + 0.01 * (r - 1)) * 369.9 - common::KELVIN_OFFSET_SINGLE;
}
double row_pressure(int r) {
    return (0.03 + 0.01 * (r - 1)) * 42.4 * 1e5;
}

class PropaneTest : public test::FluidJobTest {
  protected:
    void SetUp() override {
        FluidJobTest::SetUp();
        ConsoleScript console("");
        ASSERT_FALSE(load(MEDIUM_PROPANE, propane_lines()));
    }
    double stoffa(int j, double T, double p, int iphase) {
        return STOFFA(state, j, T, p, arrays.STOFFTAB, iphase);
    }
    double tvamo(double p, double& r) { return TVAMO(state, p, arrays.STOFFTAB, r); }
};

TEST_F(PropaneTest, BoilingLineFillsSlotsOneAndNine) {
    const STOFFDIR& dir = state.stoffdir;
    EXPECT_EQ(dir.NZEIL[0], 40);
    EXPECT_EQ(dir.NZEIL[8], 40);
    EXPECT_EQ(dir.NSPALT[0], 7);
    EXPECT_EQ(slot_start(dir, 1), slot_start(dir, 9));
}

TEST_F(PropaneTest, SaturationTemperatureOnTheRowsAndAtTheCriticalPoint) {
    ConsoleScript console("");
    double r = 0.0;
    for (int row : {1, 2, 17, 40}) {
        EXPECT_NEAR(tvamo(row_pressure(row), r), row_temperature(row), 1e-12) << row;
        EXPECT_NEAR(r, (420.0 - 2.0 * (row - 1)) * 1000.0, 1e-8) << row;
    }
    EXPECT_EQ(tvamo(4.24e6, r), 96.63999633789064);
    EXPECT_EQ(r, 0.0);
    EXPECT_EQ(PVAMO(state, 96.7, arrays.STOFFTAB), 4240000.0);
    EXPECT_EQ(console.output(), "");
}

TEST_F(PropaneTest, PressureAndTemperatureRoundTrip) {
    ConsoleScript console("");
    for (double T :
         {row_temperature(1), row_temperature(3) + 0.3, 0.0, 25.0, row_temperature(40) - 0.01}) {
        const double p = PVAMO(state, T, arrays.STOFFTAB);
        double r = 0.0;
        EXPECT_NEAR(tvamo(p, r), T, 1e-9) << T;
    }
}

TEST_F(PropaneTest, DensityFromTheBlocksWithItsLimits) {
    ConsoleScript console("");
    double r = 0.0;
    const double p = 5.5e5;
    const double Tsat = tvamo(p, r);
    const double K = common::KELVIN_OFFSET_SINGLE;
    EXPECT_NEAR(stoffa(3, 20.0, p, 0), liquid_density(20.0, p), 1e-9);
    EXPECT_NEAR(stoffa(3, 20.0, p, 1), (Tsat + K) * vapour_density(20.0, p) / (20.0 + K), 1e-9);
    // The liquid density never falls below the critical density.
    EXPECT_EQ(stoffa(3, 40.0, 5e5, 0), double(217.227f));
    // Above the critical pressure the saturation state is the critical point,
    // the pressure beyond the block's pressures takes its last row (20 bar),
    // and the vapour density is scaled by p / pc.
    const double pc = 4240000.0;
    const double w = (369.8 - K + K) * vapour_density(20.0, 2e6) / (20.0 + K);
    EXPECT_NEAR(stoffa(3, 20.0, 5e6, 1), w * 5e6 / pc, 1e-9);
    EXPECT_EQ(console.output(), "");
}

// At the saturation temperature the Watson rule gives the evaporation
// enthalpy of the boiling line; at and beyond the critical point the
// enthalpy vanishes and the liquid conductivity takes its critical value,
// finite numbers instead of a division by zero or a power of a negative base.
TEST_F(PropaneTest, EnthalpyAndConductivityAtAndBeyondTheCriticalPoint) {
    ConsoleScript console("");
    const int row = 12;
    EXPECT_DOUBLE_EQ(stoffa(4, row_temperature(row), row_pressure(row), 1),
                     (420.0 - 2.0 * (row - 1)) * 1000.0);
    for (const auto& [T, p] : {std::pair{20.0, 4.24e6}, std::pair{20.0, 6e6}, std::pair{120.0, 2e6},
                               std::pair{96.64, 1e6}}) {
        const double h = stoffa(4, T, p, 0);
        EXPECT_TRUE(std::isfinite(h)) << T << " " << p;
        EXPECT_EQ(h, 0.0) << T << " " << p;
    }
    const double critical = std::pow(10.0, -double(1.2127f));
    EXPECT_DOUBLE_EQ(stoffa(6, 120.0, 2e6, 0), critical);
    EXPECT_DOUBLE_EQ(stoffa(6, 96.64, 2e6, 0), critical);
    EXPECT_GT(stoffa(6, 96.0, 2e6, 0), critical);
}

// Hand calculations of the liquid correlations at 20 C (293.16 K).
TEST_F(PropaneTest, LiquidTransportPropertiesAt20C) {
    ConsoleScript console("");
    EXPECT_NEAR(stoffa(7, 20.0, 5e5, 0), 1.0515e-4, 1e-3 * 1.0515e-4);
    EXPECT_NEAR(stoffa(6, 20.0, 5e5, 0), 0.16180, 1e-3 * 0.16180);
}

TEST_F(PropaneTest, VapourTransportPropertiesAreNeverNegative) {
    ConsoleScript console("");
    EXPECT_EQ(stoffa(6, -260.0, 5e5, 1), 0.0);
    EXPECT_EQ(stoffa(7, -260.0, 5e5, 1), 0.0);
    EXPECT_GT(stoffa(6, 20.0, 5e5, 1), 0.0);
    EXPECT_GT(stoffa(7, 20.0, 5e5, 1), 0.0);
}

// The ideal-gas part of the specific heat, 4.1868 / M |c0 + c1 T + c2 T^2 +
// c3 T^3| (cal/(mol K) to J/(g K)), against the ideal-gas heat capacity of
// propane published by Chao, Wilhoit and Hall (J. Phys. Chem. Ref. Data 2,
// 1973; NIST Chemistry WebBook): 73.93 J/(mol K) at 300 K, 94.01 at 400 K. The
// polynomial is a coarse fit (within 10 %); a sum without the c2 T^2 term
// would be 22 % and 29 % too high, outside the tolerance.
TEST_F(PropaneTest, SpecificHeatFollowsThePublishedIdealGasHeatCapacity) {
    ConsoleScript console("");
    const double M = double(44.097f);
    const double vapour_part = 3.0 * double(8.315f) / M * 1000.0;
    const double liquid_part = 1.5 * double(8.315f) / M * 1000.0;
    for (const auto& [TK, published] : {std::pair{300.0, 73.93}, std::pair{400.0, 94.01}}) {
        const double T = TK - common::KELVIN_OFFSET_SINGLE;
        const double vapour = stoffa(5, T, 2e5, 1);
        const double ideal_gas = (vapour - vapour_part) * M / 1000.0;  // J/(mol K)
        EXPECT_NEAR(ideal_gas, published, 0.10 * published) << TK;
        EXPECT_NEAR(stoffa(5, T, 2e5, 0), vapour - vapour_part + liquid_part, 1e-9) << TK;
    }
}

TEST_F(PropaneTest, IndexAndRangeMessages) {
    {
        ConsoleScript console("\n");
        EXPECT_EQ(stoffa(2, 20.0, 5e5, 0), 0.0);
        EXPECT_TRUE(contains(console.output(), " ERROR in STOFFA j<3 oder j>7 !\n"));
        EXPECT_EQ(console.unread_lines(), 0);
    }
    ConsoleScript console("");
    double T = std::numeric_limits<double>::quiet_NaN();
    double p = 5e5;
    const double at_500 = stoffa(5, 500.0, 5e5, 1);
    EXPECT_EQ(STOFFA(state, 5, T, p, arrays.STOFFTAB, 1), at_500);
    EXPECT_EQ(T, 500.0);
    EXPECT_TRUE(test::error_file(state).empty());

    T = 20.0;
    p = 0.0;
    EXPECT_EQ(STOFFA(state, 5, T, p, arrays.STOFFTAB, 1), stoffa(5, 20.0, 1e5, 1));
    EXPECT_EQ(p, 0.0);
    // -300 passes the range test unchanged, -600 is reported and limited to -100.
    EXPECT_EQ(stoffa(5, -600.0, 5e5, 1), stoffa(5, -100.0, 5e5, 1));
    EXPECT_EQ(test::error_file(state),
              (std::vector<std::string>{" FEHLER in STOFFA, p oder T falsch  !",
                                        " FEHLER in STOFFA, p oder T falsch  !"}));
    EXPECT_EQ(console.output(), "");
}

TEST(StoffaAmmonia, WrongIndexPausesAndGivesZero) {
    State state;
    state.ewscom.IMEDIUM = MEDIUM_AMMONIA;
    std::vector<double> tab(10, 0.0);
    ConsoleScript console("\n");
    double T = 20.0;
    double p = 5e5;
    EXPECT_EQ(STOFFA(state, 8, T, p, tab, 0), 0.0);
    EXPECT_TRUE(contains(console.output(), " ERROR in STOFFA j<3 oder j>7  !\n"));
    EXPECT_EQ(console.unread_lines(), 0);
}

// CO2 block table of two blocks (0 and 20 C) of 20 pressures 6..101 bar:
// column c holds 100 c + T + p (p in bar), columns 5 to 7 in kJ.
double co2_value(int c, double T, double p_bar) {
    return 100.0 * c + T + p_bar;
}
double co2_scale(int c) {
    return c >= 5 && c <= 7 ? 1000.0 : 1.0;
}

std::vector<std::string> co2_lines() {
    std::vector<std::string> lines =
        test::property_lines({"#cst CO2", "3 7", "0.9 0.5 0 0 0 0 250", "0.95 0.7 0 0 0 0 200",
                              "0.99 0.9 0 0 0 0 100", "--", "#cwe CO2-Stoffwerte", "40 11"});
    for (int r = 1; r <= 40; ++r) {
        const double T = r <= 20 ? 0.0 : 20.0;
        const double p = 6.0 + 5.0 * ((r - 1) % 20);
        std::string row = numbers({T, p});
        for (int c = 3; c <= 11; ++c) row += numbers({co2_value(c, T, p)});
        lines.push_back(common::fixed_length(row, PROPERTY_RECORD_LENGTH));
    }
    lines.push_back(common::fixed_length("--", PROPERTY_RECORD_LENGTH));
    for (const std::string& line : test::liquid_block()) lines.push_back(line);
    return lines;
}

class Co2Test : public test::FluidJobTest {
  protected:
    void SetUp() override {
        FluidJobTest::SetUp();
        ConsoleScript console("");
        ASSERT_FALSE(load(MEDIUM_CO2, co2_lines()));
    }
    double stoffa(int j, double T, double p, int iphase) {
        return STOFFA(state, j, T, p, arrays.STOFFTAB, iphase);
    }
};

TEST_F(Co2Test, EveryPropertyOfBothPhasesFromItsColumn) {
    ConsoleScript console("");
    struct Case {
        int j;
        int liquid;
        int vapour;
    };
    const Case cases[] = {{3, 3, 4}, {4, 5, 5}, {5, 6, 7}, {6, 10, 11}, {7, 8, 9}};
    for (const Case& c : cases) {
        EXPECT_NEAR(stoffa(c.j, 10.0, 83.5e5, 0),
                    co2_value(c.liquid, 10.0, 83.5) * co2_scale(c.liquid), 1e-6)
            << c.j;
        EXPECT_NEAR(stoffa(c.j, 10.0, 83.5e5, 1),
                    co2_value(c.vapour, 10.0, 83.5) * co2_scale(c.vapour), 1e-6)
            << c.j;
    }
    // Limited to 100 C (beyond the blocks: the last block answers) and to
    // 1.01e7 Pa (the last pressure), without a message.
    EXPECT_NEAR(stoffa(3, 150.0, 2e7, 0), co2_value(3, 20.0, 101.0), 1e-9);
    EXPECT_NEAR(stoffa(3, -80.0, 1e6, 0), co2_value(3, 0.0, 10.0), 1e-9);
    EXPECT_EQ(console.output(), "");
    EXPECT_TRUE(test::error_file(state).empty());
}

TEST_F(Co2Test, WrongIndexWaitsForATypedLineAndGivesZero) {
    ConsoleScript console("\n");
    EXPECT_EQ(stoffa(9, 10.0, 8e6, 0), 0.0);
    EXPECT_EQ(console.output(), " ERROR in STOFFACo2 j<3 oder j>7 !\n");
    EXPECT_EQ(console.unread_lines(), 0);
}

// STOFFACo2 called on its own, on blocks at 80, 100 and 120 C whose column c
// holds 1000 c + T + p (p in bar): the temperature is limited to 100 C before
// the blocks are searched, so the block at 120 C is never reached; the
// pressure to 6 .. 101 bar; j = 2 and 8 are refused with a wait.
TEST(Co2Lookup, LimitsBeforeTheBlockSearchAndRefusesOtherIndices) {
    State state;
    state.ewscom.IMEDIUM = MEDIUM_CO2;
    const int rows = 60;
    std::vector<double> tab(static_cast<std::size_t>(rows * 11), 0.0);
    slot_start(state.stoffdir, 6) = 1;
    state.stoffdir.NZEIL[5] = rows;
    state.stoffdir.NSPALT[5] = 11;
    for (int r = 1; r <= rows; ++r) {
        const double T = 80.0 + 20.0 * ((r - 1) / 20);
        const double p = 6e5 + 5e5 * ((r - 1) % 20);
        const auto at = [&](int c) -> double& {
            return tab[static_cast<std::size_t>((c - 1) * rows + (r - 1))];
        };
        at(1) = T;
        at(2) = p;
        for (int c = 3; c <= 11; ++c) at(c) = 1000.0 * c + T + p / 1e5;
    }
    EXPECT_NEAR(STOFFACo2(state, 3, 120.0, 26e5, tab, 0), 3000.0 + 100.0 + 26.0, 1e-9);
    EXPECT_NEAR(STOFFACo2(state, 3, 90.0, 26e5, tab, 0), 3000.0 + 90.0 + 26.0, 1e-9);
    EXPECT_NEAR(STOFFACo2(state, 3, 90.0, 2e7, tab, 1), 4000.0 + 90.0 + 101.0, 1e-9);
    EXPECT_NEAR(STOFFACo2(state, 6, 90.0, 1e5, tab, 0), 10000.0 + 90.0 + 6.0, 1e-9);
    ConsoleScript console("\n\n");
    EXPECT_EQ(STOFFACo2(state, 8, 20.0, 5e6, tab, 0), 0.0);
    EXPECT_EQ(STOFFACo2(state, 2, 20.0, 5e6, tab, 0), 0.0);
    EXPECT_EQ(console.output(),
              " ERROR in STOFFACo2 j<3 oder j>7 !\n ERROR in STOFFACo2 j<3 oder j>7 !\n");
    EXPECT_EQ(console.unread_lines(), 0);
}

// A block table built by hand: blocks at 0, 10 and 30 C, 20 pressures
// 1..20 (arbitrary units), property column c holding c + 2 T + 0.5 p.
struct BlockTable {
    int rows;
    int columns = 11;
    std::vector<double> values;
    explicit BlockTable(int nrow, int offset = 0) : rows(nrow), columns(11 + offset) {
        values.assign(static_cast<std::size_t>(rows * columns), -999.0);
        const double temperatures[] = {0.0, 10.0, 30.0};
        for (int r = 1; r <= rows; ++r) {
            const double T = temperatures[std::min(2, (r - 1) / 20)];
            const double p = (r - 1) % 20 + 1;
            at(r, offset + 1) = T;
            at(r, offset + 2) = p;
            for (int c = offset + 3; c <= columns; ++c) at(r, c) = (c - offset) + 2.0 * T + 0.5 * p;
        }
    }
    double& at(int r, int c) { return values[static_cast<std::size_t>((c - 1) * rows + (r - 1))]; }
    double y(double T, double p, int iphase, int j, int k = 0) {
        double result = 0.0;
        INTPOL20(T, p, values, rows, columns, result, iphase, j, k);
        return result;
    }
};

double block_value(int c, double T, double p) {
    return c + 2.0 * T + 0.5 * p;
}

TEST(Intpol20, ExactInsideTheBlocks) {
    BlockTable table(60);
    EXPECT_DOUBLE_EQ(table.y(5.0, 7.25, 0, 3), block_value(3, 5.0, 7.25));
    EXPECT_DOUBLE_EQ(table.y(22.0, 1.5, 1, 3), block_value(4, 22.0, 1.5));
    EXPECT_DOUBLE_EQ(table.y(10.0, 20.0, 0, 6), block_value(10, 10.0, 20.0));
    EXPECT_DOUBLE_EQ(table.y(0.0, 1.0, 1, 7), block_value(9, 0.0, 1.0));
    // With the offset 2 of the propane boiling line.
    BlockTable shifted(40, 2);
    EXPECT_DOUBLE_EQ(shifted.y(4.0, 3.5, 0, 3, 2), block_value(3, 4.0, 3.5));
    EXPECT_DOUBLE_EQ(shifted.y(4.0, 3.5, 1, 3, 2), block_value(4, 4.0, 3.5));
}

// Outside the pressures of a block the nearest pressure row answers (the
// last one above them, not the first), outside the blocks the nearest block.
TEST(Intpol20, NearestRowAndBlockOutsideTheTable) {
    BlockTable table(60);
    EXPECT_DOUBLE_EQ(table.y(5.0, 25.0, 0, 3), block_value(3, 5.0, 20.0));
    EXPECT_DOUBLE_EQ(table.y(5.0, 0.2, 0, 3), block_value(3, 5.0, 1.0));
    EXPECT_DOUBLE_EQ(table.y(-20.0, 4.0, 0, 3), block_value(3, 0.0, 4.0));
    EXPECT_DOUBLE_EQ(table.y(80.0, 4.0, 0, 3), block_value(3, 30.0, 4.0));
    EXPECT_DOUBLE_EQ(table.y(80.0, 99.0, 1, 7), block_value(9, 30.0, 20.0));
}

// A single block answers for every temperature; a partial block at the end
// is never read (the values there are -999).
TEST(Intpol20, SingleAndPartialBlocks) {
    BlockTable single(20);
    EXPECT_DOUBLE_EQ(single.y(50.0, 2.5, 0, 3), block_value(3, 0.0, 2.5));
    BlockTable partial(45);
    for (int r = 41; r <= 45; ++r) {
        for (int c = 3; c <= 11; ++c) partial.at(r, c) = -999.0;
    }
    EXPECT_DOUBLE_EQ(partial.y(99.0, 2.5, 0, 3), block_value(3, 10.0, 2.5));
}

}  // namespace
}  // namespace calvex
