// The list scheme of the drain and head-dependent boundary packages over one
// table of cases: reuse, an empty list, the end of the file, a count above
// the maximum, the head of a negative layer in field 6, a cell outside the
// grid, the signs that are refused, the gas boundary of a liquid-only model,
// and values that are not finite or not in range. Expected records are
// written out by hand from the listing layouts.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "brisol/flowpackages/drn1.h"
#include "brisol/flowpackages/ghb1.h"
#include "brisol/model/value_check.h"
#include "stress_test_support.h"

namespace {

using flowtest::f10;
using flowtest::i10;
using flowtest::StressTest;

constexpr int DRAINS = 13, BOUNDS = 17;
constexpr int WIDTH = 9;  // 7 + N_comptot

const std::string DRAIN_HEADER =
    "0               LAYER     ROW     COL   ELEVATION   CONDUCTANCE   DRAIN NO.";
const std::string BOUND_HEADER =
    "0               LAYER     ROW     COL   ELEVATION   CONDUCTANCE   BOUND NO.";
const std::string RULE = std::string(16, ' ') + std::string(60, '-');

struct ListCase {
    const char* name;
    bool drains;       // else head-dependent boundaries
    std::string file;  // the period's records
    std::vector<std::string> listing;
    int count;                   // count after the step (the previous count is 2)
    std::vector<double> first;   // fields 1..7 of entry 1 afterwards
    std::vector<double> second;  // fields 1..6 of entry 1 of the reference list (bounds only)
    bool stops = false;
    int nphase = 0;  // phase model (0 liquid only)
};

// Stands for the package file's name in an expected record.
constexpr std::string_view FILE_MARK = "@FILE@";

// Entry 1 before the step: a previous period's list (field 6 holds 77).
const std::vector<double> PREVIOUS = {1, 1, 1, 5, 0.1, 77, 9};

const ListCase kCases[] = {
    {"DrainsRead",
     true,
     i10({2}) + f10({"1", "2", "3", "10.5", "0.002"}) + f10({"2", "3", "4", "-1.", "25."}),
     {"0", "", "     2 DRAINS", DRAIN_HEADER, RULE,
      "                   1        2       3    10.50        0.2000E-02       1",
      "                   2        3       4   -1.000         25.00           2"},
     2,
     {1, 2, 3, 10.5, 0.002, 77, 0},
     {}},
    {"ReuseRecordOnly",
     true,
     i10({-1}),
     {"0REUSING DRAINS FROM LAST STRESS PERIOD"},
     2,
     PREVIOUS,
     {}},
    {"CountZeroEmptiesTheList", true, i10({0}), {"0", "", "     0 DRAINS"}, 0, PREVIOUS, {}},
    {"EndOfFileKeepsTheListSilently", true, "", {}, 2, PREVIOUS, {}},
    {"CountAboveTheMaximum",
     true,
     i10({4}),
     {"0NDRAIN(   4) IS GREATER THAN MXDRN(   3)"},
     4,
     PREVIOUS,
     {},
     true},
    {"BoundsReuse",
     false,
     i10({-3}),
     {"0REUSING HEAD-DEPENDENT BOUNDS FROM LAST STRESS PERIOD"},
     2,
     PREVIOUS,
     {}},
    {"BoundsCountAboveTheMaximum",
     false,
     i10({5}),
     {"0NBOUND(   5) IS GREATER THAN MXBND(   3)"},
     5,
     PREVIOUS,
     {},
     true},
    {"NegativeLayerHeadInField6",
     false,
     i10({1}) + f10({"-2", "1", "1", "12.", "0.5"}),
     {"0", "", "     1 HEAD-DEPENDENT BOUNDARY NODES", BOUND_HEADER, RULE,
      "                  -2        1       1    12.00        0.5000           1"},
     1,
     {-2, 1, 1, 12, 0.5, 12, 0},
     {-2, 1, 1, 12, 0.5, 0},
     false,
     2},
    {"PositiveLayerLeavesField6",
     false,
     i10({1}) + f10({"2", "3", "4", "12.", "0.5"}),
     {"0", "", "     1 HEAD-DEPENDENT BOUNDARY NODES", BOUND_HEADER, RULE,
      "                   2        3       4    12.00        0.5000           1"},
     1,
     {2, 3, 4, 12, 0.5, 77, 0},
     {2, 3, 4, 12, 0.5, 0}},
    {"CellOutsideTheGrid",
     true,
     i10({1}) + f10({"1", "4", "1", "3.", "1."}),
     {"0", "", "     1 DRAINS", DRAIN_HEADER, RULE,
      "                   1        4       1    3.000         1.000           1",
      " ERROR in DRN1STRESS: entry    1 lies outside the grid (layer, row, column =     1     4"
      "     1)",
      " text=         1         4         1        3.        1."},
     1,
     PREVIOUS,
     {},
     true},
    {"LayerZeroIsOutside",
     false,
     i10({1}) + f10({"0", "1", "1", "3.", "1."}),
     {"0", "", "     1 HEAD-DEPENDENT BOUNDARY NODES", BOUND_HEADER, RULE,
      "                   0        1       1    3.000         1.000           1",
      " ERROR in GHB1STRESS: entry    1 lies outside the grid (layer, row, column =     0     1"
      "     1)",
      " text=         0         1         1        3.        1."},
     1,
     PREVIOUS,
     {},
     true},
    // Only the layer of a head-dependent boundary carries a sign (a gas
    // boundary), and only in a model with a gas phase; users index the cell
    // arrays with the values as stored.
    {"DrainNegativeRow",
     true,
     i10({1}) + f10({"1", "-2", "3", "10.5", "0.002"}),
     {"0", "", "     1 DRAINS", DRAIN_HEADER, RULE,
      "                   1       -2       3    10.50        0.2000E-02       1",
      " ERROR in DRN1STRESS: entry    1 has a negative row or column (layer, row, column =     1"
      "    -2     3)",
      " text=         1        -2         3      10.5     0.002"},
     1,
     PREVIOUS,
     {},
     true},
    {"DrainNegativeLayer",
     true,
     i10({1}) + f10({"-1", "2", "3", "10.5", "0.002"}),
     {"0", "", "     1 DRAINS", DRAIN_HEADER, RULE,
      "                  -1        2       3    10.50        0.2000E-02       1",
      " ERROR in DRN1STRESS: entry    1 has a negative layer (layer, row, column =    -1     2"
      "     3)",
      " text=        -1         2         3      10.5     0.002"},
     1,
     PREVIOUS,
     {},
     true,
     2},
    {"BoundNegativeColumn",
     false,
     i10({1}) + f10({"-1", "2", "-3", "12.", "0.5"}),
     {"0", "", "     1 HEAD-DEPENDENT BOUNDARY NODES", BOUND_HEADER, RULE,
      "                  -1        2      -3    12.00        0.5000           1",
      " ERROR in GHB1STRESS: entry    1 has a negative row or column (layer, row, column =    -1"
      "     2    -3)",
      " text=        -1         2        -3       12.       0.5"},
     1,
     PREVIOUS,
     {},
     true,
     2},
    {"GasBoundInLiquidModel",
     false,
     i10({1}) + f10({"-2", "1", "1", "12.", "0.5"}),
     {"0", "", "     1 HEAD-DEPENDENT BOUNDARY NODES", BOUND_HEADER, RULE,
      "                  -2        1       1    12.00        0.5000           1",
      " ERROR in GHB-data: bound-no.    1 is a gas-boundary !"},
     1,
     PREVIOUS,
     {},
     true},
    // Values: heads and elevations finite, conductances finite and >= 0.
    {"DrainElevationNaN",
     true,
     i10({1}) + f10({"1", "2", "3", "NaN", "0.002"}),
     {"0", "", "     1 DRAINS", DRAIN_HEADER, RULE,
      "                   1        2       3          NaN    0.2000E-02       1",
      " ERROR in DRN1STRESS: file @FILE@, record 2: drain elevation = NaN is not finite !"},
     1,
     PREVIOUS,
     {},
     true},
    {"BoundConductanceNegative",
     false,
     i10({1}) + f10({"1", "2", "3", "12.", "-0.5"}),
     {"0", "", "     1 HEAD-DEPENDENT BOUNDARY NODES", BOUND_HEADER, RULE,
      "                   1        2       3    12.00       -0.5000           1",
      " ERROR in GHB1STRESS: file @FILE@, record 2: conductance = -5.000000E-01 is not >= 0 !"},
     1,
     PREVIOUS,
     {},
     true},
    {"BoundHeadInfinite",
     false,
     i10({2}) + f10({"1", "2", "3", "12.", "0.5"}) + f10({"1", "1", "1", "-Inf", "0.5"}),
     {"0", "", "     2 HEAD-DEPENDENT BOUNDARY NODES", BOUND_HEADER, RULE,
      "                   1        2       3    12.00        0.5000           1",
      "                   1        1       1    -Infinity    0.5000           2",
      " ERROR in GHB1STRESS: file @FILE@, record 3: boundary head = -Infinity is not finite !"},
     2,
     {1, 2, 3, 12, 0.5, 77, 0},
     {},
     true},
    // Beyond the plausible bounds: heads within +-1E5 m, conductances at most
    // 1E10 m2 a second (the test grid's model time unit is the second).
    {"DrainConductanceBeyondItsBound",
     true,
     i10({1}) + f10({"1", "2", "3", "10.5", "2.e10"}),
     {"0", "", "     1 DRAINS", DRAIN_HEADER, RULE,
      "                   1        2       3    10.50        0.2000E+11       1",
      " ERROR in DRN1STRESS: file @FILE@, record 2: conductance = 20000000000 is not at most "
      "1.00E+10 (1.00E+10 m2 a second) !"},
     1,
     PREVIOUS,
     {},
     true},
    {"BoundHeadBeyondItsBound",
     false,
     i10({1}) + f10({"1", "2", "3", "2147483648", "0.5"}),
     {"0", "", "     1 HEAD-DEPENDENT BOUNDARY NODES", BOUND_HEADER, RULE,
      "                   1        2       3   0.2147E+10    0.5000           1",
      " ERROR in GHB1STRESS: file @FILE@, record 2: boundary head = 2147483648 is not within "
      "-1E5..1E5 !"},
     1,
     PREVIOUS,
     {},
     true},
};

class BoundaryLists : public StressTest, public ::testing::WithParamInterface<ListCase> {};

TEST_P(BoundaryLists, ListScheme) {
    const ListCase& c = GetParam();
    grid(2, 3, 4, c.nphase);
    auto& sc = state.STEUERCOM;
    auto& f = state.FELDDESK;
    const int unit = c.drains ? DRAINS : BOUNDS;
    state.PAKETCOM.IUNIT[c.drains ? 2 : 6] = unit;
    input(unit, "package.dat", c.file);
    std::vector<double>& list = c.drains ? f.DRNLIST : f.GHBLIST;
    for (int k = 1; k <= 7; ++k) list[std::size_t(k - 1)] = PREVIOUS[std::size_t(k - 1)];
    sc.NDRAIN = sc.NBOUND = 2;
    const std::size_t before = listing().size();

    const auto step = [&] {
        if (c.drains)
            brisol::drain_stress_step(state);
        else
            brisol::head_boundary_stress_step(state);
    };
    if (c.stops) {
        const common::Stop stop = expect_stop(step);
        EXPECT_EQ(stop.status, common::EXIT_ERROR);
    } else {
        step();
    }
    std::vector<std::string> expected = c.listing;
    for (std::string& record : expected)
        if (const auto at = record.find(FILE_MARK); at != std::string::npos)
            record.replace(at, FILE_MARK.size(), brisol::input_file_name(state, unit));
    EXPECT_EQ(listing_from(before), expected);
    EXPECT_EQ(c.drains ? sc.NDRAIN : sc.NBOUND, c.count);
    for (int k = 1; k <= 7; ++k)
        EXPECT_EQ(entry(list, WIDTH, 1, k), c.first[std::size_t(k - 1)]) << "field " << k;
    for (std::size_t k = 0; k < c.second.size(); ++k)
        EXPECT_EQ(f.GHBLIST2[k], c.second[k]) << "reference field " << k + 1;
}

INSTANTIATE_TEST_SUITE_P(DrainsAndBounds, BoundaryLists, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
