// The NaN and Infinity stop of Calvex's time steps: the quantity, the cell,
// the period and the step in the message, exit status 1, and no stop while
// every value is a number.
#include "calvex/jobinput/finite_check.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <vector>

#include "calvex_test_support.h"
#include "common/simd.h"

namespace calvex {
namespace {

using test::ConsoleScript;
using test::run_to_stop;

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double INF = std::numeric_limits<double>::infinity();

struct FieldCase {
    const char* name;
    std::size_t bad;   ///< 0-based position of the value that is no number
    double value;
    int jma, rings;
    const char* message;
};

// A grid of 3 radial cells and 2 layers (6 cells), for technology r with
// 2 angles and 2 rings behind them (8 ring cells).
constexpr FieldCase kFieldCases[] = {
    {"first_cell", 0, NaN, 0, 0,
     " FEHLER: Erdreichtemperatur der Zelle (i=1, k=1) = NaN im Zeitschritt 4 der "
     "Stressperiode 2, die Rechnung liefert dort keine Zahl und wird abgebrochen !"},
    {"second_layer", 4, INF, 0, 0,
     " FEHLER: Erdreichtemperatur der Zelle (i=2, k=2) = Infinity im Zeitschritt 4 der "
     "Stressperiode 2"},
    {"ring_cell", 6 + 7, -INF, 2, 2,
     " FEHLER: Erdreichtemperatur der Ringzelle (j=2, i=2, k=2) = -Infinity im Zeitschritt 4"},
    {"ring_cell_first_layer", 6 + 2, NaN, 2, 2,
     " FEHLER: Erdreichtemperatur der Ringzelle (j=1, i=2, k=1) = NaN"},
};

class FiniteFieldTest : public ::testing::TestWithParam<FieldCase> {};

TEST_P(FiniteFieldTest, StopsNamingTheCellPeriodAndStep) {
    const FieldCase& c = GetParam();
    std::vector<double> field(14, 8.5);
    field[c.bad] = c.value;
    common::UnitTable units;
    ConsoleScript console("");
    const auto stop = run_to_stop([&] {
        check_field(units, field, "Erdreichtemperatur", 3, 2, c.jma, c.rings, 2, 4);
    });
    ASSERT_TRUE(stop);
    EXPECT_EQ(stop->status, common::EXIT_ERROR);
    EXPECT_NE(console.output().find(c.message), std::string::npos) << console.output();
}

INSTANTIATE_TEST_SUITE_P(Cases, FiniteFieldTest, ::testing::ValuesIn(kFieldCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FiniteCheck, NumbersPassAtTheirExtremes) {
    const std::vector<double> field = {std::numeric_limits<double>::max(),
                                       -std::numeric_limits<double>::max(),
                                       std::numeric_limits<double>::denorm_min(), 0.0, -0.0};
    common::UnitTable units;
    ConsoleScript console("");
    const auto stop = run_to_stop([&] {
        check_field(units, field, "T", 5, 1, 0, 0, 1, 1);
        check_columns(units, field, "S", 5, 1, 1, 1);
        const std::array<StepValue, 2> v = {{{"a", 1e300}, {"b", -1e-300}}};
        check_step_values(units, v, 1, 1);
    });
    EXPECT_FALSE(stop);
    EXPECT_EQ(first_not_finite(field), -1);
}

// The first value that is no number, wherever it lies in the blocks the
// search tests together (at a block's first or last place, in the rest
// behind the last whole block, among its last values that fill no four, in
// a field shorter than a block or than four values), with a
// second one behind it, and for NaN and both infinities; the largest
// numbers and denormals beside it are numbers, also in a field whose block
// sums overflow and that holds no other value; by the wide and the plain
// kernels.
TEST(FiniteCheck, FirstNotFiniteAcrossBlocks) {
    for (const common::simd::Path path : {common::simd::Path::wide, common::simd::Path::plain}) {
        const common::simd::ForcedPath forced(path);
        for (const std::size_t size : {std::size_t{3}, std::size_t{10}, std::size_t{1000},
                                       std::size_t{1003}}) {
            std::vector<double> field(size, std::numeric_limits<double>::max());
            for (std::size_t i = 0; i < size; i += 7) field[i] = -std::numeric_limits<double>::max();
            EXPECT_EQ(first_not_finite(field), -1) << size;
        }
        for (const double bad : {NaN, std::numeric_limits<double>::infinity(),
                                 -std::numeric_limits<double>::infinity()})
            for (const std::size_t size :
                 {std::size_t{3}, std::size_t{10}, std::size_t{1000}, std::size_t{1003}})
                for (const std::size_t at : {0, 2, 5, 63, 64, 127, 130, 255, 256, 511, 512, 767,
                                             768, 959, 960, 998, 999, 1000, 1002}) {
                    if (at >= size) continue;
                    std::vector<double> field(size, std::numeric_limits<double>::max());
                    for (std::size_t i = 0; i < size; i += 3)
                        field[i] = -std::numeric_limits<double>::denorm_min();
                    field[at] = bad;
                    if (at + 70 < size) field[at + 70] = NaN;
                    EXPECT_EQ(first_not_finite(field), static_cast<long>(at))
                        << bad << " at " << at
                        << (common::simd::wide() ? ", wide kernels" : ", plain kernels");
                }
    }
}

TEST(FiniteCheck, ColumnValueNamesFieldLayerAndColumn) {
    // 26 values per layer, 3 layers per column: position 26 * 3 + 26 + 18 is
    // value 19 of layer 2 of column 2.
    std::vector<double> columns(26 * 3 * 2, 1.0);
    columns[26 * 3 + 26 + 18] = NaN;
    common::UnitTable units;
    ConsoleScript console("");
    const auto stop = run_to_stop([&] { check_columns(units, columns, "Sondenwert", 26, 3, 7, 12); });
    ASSERT_TRUE(stop);
    EXPECT_EQ(stop->status, common::EXIT_ERROR);
    // The console shows the column's word in UTF-8: the test looks at both sides of it.
    EXPECT_NE(console.output().find(" FEHLER: Sondenwert (Wert 19, Schicht k=2, "), std::string::npos)
        << console.output();
    EXPECT_NE(console.output().find(" 2) = NaN im Zeitschritt 12 der Stressperiode 7"),
              std::string::npos)
        << console.output();
}

TEST(FiniteCheck, ScalarStopsAtTheFirstThatIsNoNumber) {
    const std::array<StepValue, 3> v = {{{"Heizleistung (kW)", 12.0},
                                         {"Waerme gesamt (MWh)", INF},
                                         {"Kaelte (MWh)", NaN}}};
    common::UnitTable units;
    ConsoleScript console("");
    const auto stop = run_to_stop([&] { check_step_values(units, v, 3, 1); });
    ASSERT_TRUE(stop);
    EXPECT_EQ(stop->status, common::EXIT_ERROR);
    EXPECT_NE(console.output().find(" FEHLER: Waerme gesamt (MWh) = Infinity im Zeitschritt 1 der "
                                    "Stressperiode 3"),
              std::string::npos)
        << console.output();
    EXPECT_EQ(console.output().find("Kaelte"), std::string::npos);
}

}  // namespace
}  // namespace calvex
