// DISPTENSOR on a 3 x 3 x 1 grid of 1 m cells with a constant density:
// fields that carry no cross flow, the gates, zero dispersivity and fixed cells.
#include "brisol/transport/cross_dispersion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace brisol_test {
namespace {

using namespace brisol;

struct Grid {
    State state;
    std::vector<double> al = std::vector<double>(9, 1.0), trpt = {0.1}, trpv = {0.1},
                        ones = std::vector<double>(9, 1.0), c = std::vector<double>(9, 1.0),
                        qrow = std::vector<double>(9, 1.0), qcol = std::vector<double>(9, 1.0),
                        qlay = std::vector<double>(9, 0.0), impl = std::vector<double>(9, 0.0),
                        rhs = std::vector<double>(9, 0.0), none;
    std::vector<int> icb = std::vector<int>(9, 1), sup = std::vector<int>(9, 0);
    double fixin = 0, fixout = 0, runmax = 0;
    Grid() {
        preset_records(state);
        auto& sc = state.STEUERCOM;
        sc.NLAY = 1;
        sc.NROW = sc.NCOL = 3;
        sc.NCELL = 9;
        state.STOFFDAT.EPS[0] = 1e-3;
        state.STOFFDAT.CREF[0] = 1e-3;
    }
    // c(i, j) from a function of row and column.
    void field(const std::function<double(int, int)>& g) {
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j) c[std::size_t((i - 1) * 3 + j - 1)] = g(i, j);
    }
    void run(int level = 1, int iter = 1) {
        CrossDispersionFields f{al, al, trpt, trpv, ones, ones, ones, c, qrow, qcol, qlay,
                                icb, sup, c, none, none};
        DISPTENSOR(state, f, impl, rhs, fixin, fixout, iter, 0.5, runmax, false, 1, level,
                   [](std::span<const double>, int, std::span<const double>) { return 1000.0; });
    }
    double centre() const { return impl[4]; }
};

TEST(CrossDispersion, FieldsWithoutCrossFlow) {
    struct Case {
        const char* what;
        std::function<void(Grid&)> setup;
    };
    const std::vector<Case> cases = {
        {"uniform field", [](Grid&) {}},
        {"flow along the columns", [](Grid& g) {
             g.qrow.assign(9, 0.0);
             g.field([](int i, int j) { return 1.0 + i * j; });
         }},
        {"horizontal ratio 1", [](Grid& g) {
             g.trpt = {1.0};
             g.field([](int i, int j) { return 1.0 + i * j; });
         }},
        {"zero dispersivity", [](Grid& g) {
             g.al.assign(9, 0.0);
             g.field([](int i, int j) { return 1.0 + i * j; });
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Grid g;
        c.setup(g);
        g.run();
        for (double v : g.impl) EXPECT_EQ(v, 0.0);
        for (double v : g.rhs) EXPECT_EQ(v, 0.0);
    }
}

TEST(CrossDispersion, LinearFieldUnderDiagonalFlowHasNoNetCrossFlowInside) {
    Grid g;
    g.field([](int i, int j) { return 1.0 + 0.5 * j + 2.0 * i; });
    g.run();
    EXPECT_NEAR(g.centre(), 0.0, 1e-9);
    EXPECT_NEAR(g.rhs[4], 0.0, 1e-9);
}

// c = 1 + i j, flows of 1 across every face, density 1000: each face has
// |vn| = |vt| = 0.001, Cd = 0.9 x 0.001 / sqrt(2); the row faces of the centre
// see diagonal means 3.5, 5 (lower) and 4.5, 7 (upper), so the row net is
// 1000 Cd (1.5 - 2.5), the same for the columns: N = -1.8 / sqrt(2).
TEST(CrossDispersion, BilinearFieldAgainstAHandValue) {
    Grid g;
    g.field([](int i, int j) { return 1.0 + i * j; });
    g.run();
    EXPECT_NEAR(g.centre(), 0.5 * -1.8 / std::sqrt(2.0), 1e-12);
    EXPECT_NEAR(g.rhs[4], 0.5 * -1.8 / std::sqrt(2.0), 1e-12);
}

// With the right neighbour fixed and the flow leaving towards it, the column
// net of the centre is 0; the row net stays -1000 Cd.
TEST(CrossDispersion, OutflowIntoAFixedCellCancelsThatDirection) {
    Grid g;
    g.field([](int i, int j) { return 1.0 + i * j; });
    g.icb[5] = -1;
    g.run();
    EXPECT_NEAR(g.centre(), 0.5 * -0.9 / std::sqrt(2.0), 1e-12);
    EXPECT_GT(g.fixin, 0.0);
}

TEST(CrossDispersion, GatesLeaveOutCells) {
    Grid base;
    base.field([](int i, int j) { return 1.0 + i * j; });
    base.run();
    ASSERT_NE(base.centre(), 0.0);
    EXPECT_DOUBLE_EQ(base.rhs[4], base.centre());  // theta 0.5: both shares equal
    EXPECT_GE(base.runmax, std::abs(2 * base.centre()));
    struct Case {
        const char* what;
        std::function<void(Grid&)> setup;
        int level;
        bool zero;
    };
    const std::vector<Case> cases = {
        {"concentration 0", [](Grid& g) { g.c[4] = 0.0; }, 1, true},
        {"level 3, code 101", [](Grid& g) { g.sup[4] = 101; }, 3, true},
        {"level 3, code 100", [](Grid& g) { g.sup[4] = 100; }, 3, false},
        {"level 2, code 1001", [](Grid& g) { g.sup[4] = 1001; }, 2, true},
        {"level 2, code 1001, letter i",
         [](Grid& g) {
             g.sup[4] = 1001;
             g.state.SCHALTER.DISPLETTER = 'i';
         },
         2, false},
        {"iteration 2 adds nothing to the right-hand side", [](Grid&) {}, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Grid g;
        g.field([](int i, int j) { return 1.0 + i * j; });
        c.setup(g);
        const bool second = std::string(c.what).starts_with("iteration");
        g.run(c.level, second ? 2 : 1);
        if (c.zero) {
            EXPECT_EQ(g.centre(), 0.0);
        } else {
            EXPECT_NE(g.centre(), 0.0);
        }
        if (second) {
            EXPECT_EQ(g.rhs[4], 0.0);
        }
    }
}

// The terms of a higher level follow bit for bit from a lower level's, for
// cells of codes in every band of the gates, with and without the iterated
// cross dispersion and at each weighting the cascade uses.
TEST(CrossDispersion, AHigherLevelFollowsFromALowerLevelsTerms) {
    const std::vector<int> codes = {0, 50, 101, 500, 1001, 2000, 100, 150, 1500};
    for (const char letter : {'n', 'i'})
        for (const double theta : {0.0, 0.25, 0.5})
            for (const auto& [from, level] : {std::pair{1, 2}, {1, 3}, {2, 3}}) {
                SCOPED_TRACE(std::string(1, letter) + " theta " + std::to_string(theta) +
                             " level " + std::to_string(from) + " to " + std::to_string(level));
                auto terms = [&](Grid& g, int at) {
                    g.state.SCHALTER.DISPLETTER = letter;
                    g.field([](int i, int j) { return 1.0 + i * j + 0.5 * i * i; });
                    g.sup = codes;
                    g.icb[8] = -1;  // a fixed cell: left as it is
                    CrossDispersionFields f{g.al,   g.al,  g.trpt, g.trpv, g.ones, g.ones,
                                            g.ones, g.c,   g.qrow, g.qcol, g.qlay, g.icb,
                                            g.sup,  g.c,   g.none, g.none};
                    DISPTENSOR(g.state, f, g.impl, g.rhs, g.fixin, g.fixout, 1, theta, g.runmax,
                               false, 1, at,
                               [](std::span<const double>, int, std::span<const double>) {
                                   return 1000.0;
                               });
                };
                Grid lower, direct;
                terms(lower, from);
                terms(direct, level);
                CROSSREGATE(lower.state, lower.icb, lower.sup, lower.impl, lower.rhs, theta, from,
                            level);
                int left_out = 0;
                for (std::size_t m = 0; m < 9; ++m) {
                    EXPECT_EQ(std::memcmp(&lower.impl[m], &direct.impl[m], sizeof(double)), 0) << m;
                    EXPECT_EQ(std::memcmp(&lower.rhs[m], &direct.rhs[m], sizeof(double)), 0) << m;
                    left_out += direct.rhs[m] == 0.0 && direct.impl[m] == 0.0 ? 1 : 0;
                }
                EXPECT_GT(left_out, 0);
                EXPECT_LT(left_out, 9);
            }
}

TEST(CrossDispersion, NeighbourWithoutTransportAndFixedNeighbours) {
    Grid g;
    g.field([](int i, int j) { return 1.0 + i * j; });
    g.icb[3] = 0;  // cell (2, 1): its face carries nothing
    g.icb[5] = -1;  // cell (2, 3) fixed, outflow towards it
    g.run();
    EXPECT_EQ(g.impl[3], 0.0);
    EXPECT_EQ(g.impl[5], 0.0);
    EXPECT_TRUE(std::isfinite(g.centre()));
    EXPECT_NE(g.fixin + g.fixout, 0.0);  // the face towards the fixed cell is booked
}

}  // namespace
}  // namespace brisol_test

namespace brisol_test {
namespace {

using namespace brisol;

// c = 1 + i^2 + 2 i j + 3 j^2 under flows of 1 across every face: the pure
// quadratic parts have no mixed difference and carry nothing; the diagonal
// ends of the centre give the row net 1000 Cd (c12 - c11 - c32 + c31)/2 and
// the column net 1000 Cd (c21 - c11 - c23 + c13)/2, each -4 x 1000 Cd / 2,
// with Cd = 0.9 x 0.001 / sqrt 2: N = -3.6 / sqrt 2 (the continuous value
// 2 rho Dxy d2c/dxdy with d2c/dxdy = 2).
TEST(CrossDispersion, QuadraticFieldAgainstAHandValue) {
    Grid g;
    g.field([](int i, int j) { return 1.0 + i * i + 2.0 * i * j + 3.0 * j * j; });
    g.run();
    const double N = -3.6 / std::sqrt(2.0);
    EXPECT_NEAR(g.centre(), 0.5 * N, 1e-12);
    EXPECT_NEAR(g.rhs[4], 0.5 * N, 1e-12);
}

// Cell (2, 1) of the first column, c = 1 + i j, row flow 3 stored at (1, 1),
// all other flows 1. At its row faces the transverse column velocity is
// 0.5 x (the one flow of the cell) / (area 0 + 1) / 1000 = 0.0005, half the
// 0.001 of the four-flow mean inside: Cd = 0.9 vn vt / |v| gives 1.35/sqrt 9.25
// (lower face, vn 0.003) and 0.45/sqrt 1.25 (upper face) times the gradient 1;
// the column face towards (2, 2) sees vt = 0.5 x 6 / 2 / 1000 = 0.0015 and the
// gradient 1.5: 2.025/sqrt 3.25 leaves the cell.
TEST(CrossDispersion, FirstColumnTakesHalfTheTransverseVelocity) {
    Grid g;
    g.field([](int i, int j) { return 1.0 + i * j; });
    g.qrow[0] = 3.0;
    g.run();
    const double N = 1.35 / std::sqrt(9.25) - 0.45 / std::sqrt(1.25) - 2.025 / std::sqrt(3.25);
    EXPECT_NEAR(g.impl[3], 0.5 * N, 1e-12);
}

}  // namespace
}  // namespace brisol_test
