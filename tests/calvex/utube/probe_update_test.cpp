// Tests of the probe update: when it runs, the lumping of bridged cells, the
// film reduction factor and the conductances of a taken-out film column.
#include "calvex/utube/probe_update.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "calvex/utube/cell_types.h"
#include "utube_test_support.h"

namespace calvex {
namespace {

// Checks the probe update on tiny grids whose results can be worked out by hand. LEITW changes
// meaning along the way: bridge_cells reads and lumps it as radial resistances,
// radial_conductances then inverts it in place, and SONDAKT assembles the matrix diagonal SA from
// the conductances. Each test calls grid() first, since it sizes the shared arrays and fills the
// liquid table, and then sets LEITW itself where its values matter.
class ProbeUpdateTest : public test::UTubeJobTest {
  protected:
    // Expects ima * kma entries in types, because the vector replaces ZELLTYP whole.
    void grid(int ima, int kma, int nsaeul, const std::vector<int>& types) {
        EWSCOM& e = state.ewscom;
        e.ima = ima, e.kma = kma, e.kmab = kma, e.nstress = 1, e.NBAND = 6, e.NROLLE = 7;
        e.NSAEUL = nsaeul;
        // Single-precision value, so expected storage terms must use e.PI and not
        // std::numbers::pi.
        e.PI = double(3.14159f);
        e.THETA = 1.0;
        for (int c = 0; c < nsaeul; ++c) e.kmai[static_cast<std::size_t>(c)] = kma;
        allocate_utube_arrays(e, a);
        a.ZELLTYP = types;
        // Unit radius, width and height reduce the cell volume 2 * PI * R * DR * DZ to 2 * PI.
        for (auto* v : {&a.R, &a.DR, &a.DZ, &a.RA}) std::fill(v->begin(), v->end(), 1.0);
        for (auto* v : {&a.ROG, &a.ROF}) std::fill(v->begin(), v->end(), 1000.0);
        for (auto* v : {&a.CGW, &a.CGF}) std::fill(v->begin(), v->end(), 1000.0);
        liquid = test::liquid_table(state, 1000.0);
    }
    UTubeArrays a;
    std::vector<double> liquid;
};

TEST_F(ProbeUpdateTest, TwoBridgedCellsShareTheLumpedResistance) {
    grid(4, 1, 3, {1, BRIDGED_CELL, BRIDGED_CELL, 1});
    a.LEITW[0] = 1.0, a.LEITW[1] = 2.0, a.LEITW[2] = 3.0, a.LEITW[3] = 5.0;
    std::vector<double> T = {10.0, 0.0, 0.0, 16.0};
    a.TALT = {4.0, 0.0, 0.0, 10.0};
    bridge_cells(state.ewscom, a, T);
    // The faces 1 + 2 + 3 = 6 are in series, and each one carries the sum; face 4 lies beyond the
    // bridge and keeps 5.
    EXPECT_EQ((std::vector<double>(a.LEITW.begin(), a.LEITW.begin() + 4)),
              (std::vector<double>{6.0, 6.0, 6.0, 5.0}));
    // Linear in resistance between the outer cells: the drop 16 - 10 = 6 gives 10 + 6 * 1/6 = 11
    // here and 10 + 6 * 3/6 = 13 in the next cell.
    EXPECT_DOUBLE_EQ(T[1], 10.0 + 6.0 / 6.0);
    EXPECT_DOUBLE_EQ(T[2], 10.0 + 6.0 / 2.0);
    EXPECT_DOUBLE_EQ(a.TALT[1], 4.0 + 1.0);
    EXPECT_DOUBLE_EQ(a.TALT[2], 4.0 + 3.0);
    radial_conductances(state.ewscom, a);
    for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(a.LEITW[static_cast<std::size_t>(i)], 1.0 / 6.0);
    EXPECT_DOUBLE_EQ(a.LEITW[3], 0.2);

    // Bridged cells out to the grid edge: the lumped connection reaches ima.
    grid(3, 1, 3, {1, BRIDGED_CELL, BRIDGED_CELL});
    a.LEITW[0] = 1.0, a.LEITW[1] = 2.0, a.LEITW[2] = 3.0;
    std::vector<double> U = {1.0, 0.0, 7.0};
    bridge_cells(state.ewscom, a, U);
    // Only 1 + 2 = 3 counts, as the last bridged cell is itself the end point with its 7 degrees.
    EXPECT_DOUBLE_EQ(a.LEITW[0], 3.0) << "faces 1 and 2 up to column ima";
    EXPECT_DOUBLE_EQ(U[1], 1.0 + 1.0 / 3.0 * 6.0);
}

TEST_F(ProbeUpdateTest, FilmReductionFactor) {
    EXPECT_EQ(film_factor(0.0, 5, 10), 1.0);
    EXPECT_EQ(film_factor(4.5, 5, 10), 0.01);
    // This is 0.01 in single precision widened to double, while 4.5 degrees gives the double 0.01;
    // the exact comparisons keep the two apart.
    EXPECT_EQ(film_factor(5.0, 5, 10), 0.009999999776482582);
    EXPECT_EQ(film_factor(5.0, 1, 10), 1.0) << "the top tenth keeps its conductance";
    EXPECT_EQ(film_factor(5.0, 2, 19), 0.009999999776482582) << "19 / 10 = 1 layer on top";
    // The angle is multiplied by 20 before the cosine, so 4.5 degrees already reaches 90 and the
    // lower bound.
    EXPECT_NEAR(film_factor(1.0, 5, 10), std::cos(20.0 * std::numbers::pi / 180.0), 1e-15);
}

TEST_F(ProbeUpdateTest, TakenOutFilmCellConductance) {
    // Film column 2 of two probe columns, ten layers inclined by 3 degrees.
    std::vector<int> types(30, 1);
    grid(3, 10, 2, types);
    EWSCOM& e = state.ewscom;
    e.IKM3 = 2;
    e.FILMEFF = 1.0;
    std::fill(a.WINKEL.begin(), a.WINKEL.end(), 3.0);
    std::fill(a.LEITW.begin(), a.LEITW.begin() + 30, 2.0);
    a.ZELLTYP[a.cell(2, 1)] = -99;  // top tenth
    a.ZELLTYP[a.cell(2, 5)] = -99;
    radial_conductances(e, a);
    // 3 degrees times 20 is 60, so the factor is 0.5 and layer 5 ends at 0.5 * 1/2 = 0.25.
    const double c = std::cos(60.0 * std::numbers::pi / 180.0);
    EXPECT_DOUBLE_EQ(a.LEITW[a.cell(2, 1)], 0.5);
    EXPECT_DOUBLE_EQ(a.LEITW[a.cell(2, 5)], c * 0.5);
    // Same column but not marked -99, so only the reciprocal applies; the next check does the same
    // for a neighbouring column.
    EXPECT_DOUBLE_EQ(a.LEITW[a.cell(2, 6)], 0.5);
    EXPECT_DOUBLE_EQ(a.LEITW[a.cell(1, 5)], 0.5);
}

TEST_F(ProbeUpdateTest, RepeatedPassUpdatesTheProbeUntilTwoIterationsBeforeTheLimit) {
    grid(2, 1, 1, {1, 1});
    EWSCOM& e = state.ewscom;
    e.ITMAX = 10;
    std::fill(a.LEITW.begin(), a.LEITW.end(), 1.0);
    NACHBARTAB(e, a);
    ProbeUpdateStep s;
    s.DT = 100.0;
    s.FLUESSTAB = liquid;
    int IAKT = 1;
    // Has to run before the full update, because the diagonal below counts on LEITW still being 1.
    s.iteration = e.ITMAX - 1;
    EXPECT_FALSE(test::run_to_stop([&] { SONDAKT(state, a, s, a.TALT, IAKT); }))
        << "the assembly alone";
    // Storage uses the water's 4200 instead of the 1000 filled in by grid(); the final 1 is the
    // coupling to column 2.
    EXPECT_DOUBLE_EQ(a.SA[0], -2.0 * e.PI * 1000.0 * 4200.0 / 100.0 - 1.0) << "water cell";
    s.iteration = e.ITMAX - 2;
    EXPECT_FALSE(test::run_to_stop([&] { SONDAKT(state, a, s, a.TALT, IAKT); }))
        << "the full update";
    EXPECT_NE(a.LEITW[0], 1.0) << "the full update computes the borehole resistance anew";
    IAKT = 0;
    s.iteration = e.ITMAX;
    EXPECT_FALSE(test::run_to_stop([&] { SONDAKT(state, a, s, a.TITER, IAKT); }));
}

// A grid without probe columns: the update leaves the ground conductances
// as they were (no borehole resistance, no ground faces computed anew) and
// assembles the system with them.
TEST_F(ProbeUpdateTest, GridWithoutProbeColumnsKeepsItsConductances) {
    grid(3, 1, 0, {1, 1, 1});
    EWSCOM& e = state.ewscom;
    e.ITMAX = 10;
    e.IMEDIUM = 1;
    a.LEITW[0] = 2.0, a.LEITW[1] = 4.0;  // W/K between columns 1-2 and 2-3
    NACHBARTAB(e, a);
    ProbeUpdateStep s;
    s.DT = 100.0;
    s.FLUESSTAB = liquid;
    int IAKT = 0;
    EXPECT_FALSE(test::run_to_stop([&] { SONDAKT(state, a, s, a.TITER, IAKT); }));
    EXPECT_EQ(a.LEITW[0], 2.0);
    EXPECT_EQ(a.LEITW[1], 4.0);
    const double storage = 2.0 * e.PI * 1000.0 * 1000.0 / 100.0;
    // Each diagonal is minus the storage minus the sum of its faces: 2, then 2 + 4 = 6, then 4.
    EXPECT_DOUBLE_EQ(a.SA[0], -storage - 2.0);
    EXPECT_DOUBLE_EQ(a.SA[1], -storage - 6.0);
    EXPECT_DOUBLE_EQ(a.SA[2], -storage - 4.0);
}

}  // namespace
}  // namespace calvex
