// Tests of the grid pass of SYSTEMAUFBAU: rows worked out by hand (surface
// inflow, the mean capacity across the freezing point, a known neighbour on
// the right-hand side, no vertical coupling to a bridged cell, the capacity
// of the first column outside a water U-tube), the stop at a probe column
// with a fluid code, and steady radial conduction assembled, compacted and
// solved against 10 ln(r / 0.1) / ln 100.
#include "calvex/utube/system_assembly.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "calvex/utube/cell_types.h"
#include "calvex/utube/field_update.h"
#include "calvex/utube/sparse_solver.h"
#include "utube_test_support.h"

namespace calvex {
namespace {

class AssemblyTest : public test::UTubeJobTest {
  protected:
    // An ima x kma grid of ground cells: R 1, DR 0.5, DZ 2, rho c 2e6
    // unfrozen and 1e6 frozen, freezing point -100 (never frozen).
    void make_grid(int ima, int kma, const std::vector<int>& types) {
        EWSCOM& e = state.ewscom;
        e.ima = ima;
        e.kma = kma;
        e.NBAND = 6;
        e.nstress = 1;
        e.MAXSTEP = 1;
        e.PI = double(3.14159f);
        e.THETA = 1.0;
        allocate_utube_arrays(e, a);
        a.ZELLTYP = types;
        for (std::size_t c = 0; c < a.R.size(); ++c) {
            a.R[c] = 1.0;
            a.RA[c] = 1.25;
            a.DR[c] = 0.5;
            a.DZ[c] = 2.0;
            a.ROG[c] = 2000.0;
            a.CGW[c] = 1000.0;
            a.ROF[c] = 1000.0;
            a.CGF[c] = 1000.0;
            a.TALT[c] = 5.0;
            a.TITER[c] = 5.0;
        }
        std::fill(a.TGEFR.begin(), a.TGEFR.end(), -100.0);
        liquid = test::liquid_table(state, 1000.0);
    }
    void assemble(double dt) {
        NACHBARTAB(state.ewscom, a);
        SYSTEMAUFBAU(state, a, dt, std::vector<double>(10, 0.0), liquid);
    }
    double off_diagonal(int n, int slot) { return a.SA[a.IA[n - 1] + slot - 1]; }
    int column(int n, int slot) { return a.IA[a.IA[n - 1] + slot - 1]; }
    double volume() const { return 2.0 * state.ewscom.PI * 1.0 * 0.5 * 2.0; }

    UTubeArrays a;
    std::vector<double> liquid;
};

TEST_F(AssemblyTest, SurfaceCellWithoutConductionGainsTenWattsPerSquareMetre) {
    make_grid(1, 1, {8888});
    assemble(100.0);
    const double c = volume() * 2e6;
    EXPECT_DOUBLE_EQ(a.SA[0], -c / 100.0);
    const double t = a.BVEK[0] / a.SA[0];  // the row solved
    EXPECT_NEAR(c / 100.0 * (t - 5.0), 10.0 * 2.0 * state.ewscom.PI * 1.0 * 0.5, 1e-9);
    EXPECT_EQ(a.IA[0], 3);
    EXPECT_EQ(a.IA[1], 8);
    EXPECT_EQ(a.XVEK[0], 5.0);
}

TEST_F(AssemblyTest, MeanCapacityAcrossTheFreezingPoint) {
    make_grid(1, 1, {1});
    a.TGEFR[0] = 0.0;
    a.TALT[0] = 1.0;    // unfrozen: 2e6
    a.TITER[0] = -1.0;  // frozen: 1e6
    assemble(10.0);
    EXPECT_DOUBLE_EQ(a.SA[0], -volume() * 1.5e6 / 10.0);
    EXPECT_DOUBLE_EQ(a.BVEK[0], -volume() * 1.5e6 / 10.0 * 1.0);  // no surface inflow for code 1
}

TEST_F(AssemblyTest, KnownNeighbourGoesToTheRightHandSide) {
    // Row 1: an active neighbour outward (2), a known one below (-999 at 7 C)
    // and a bridged one below cell 2, which gets no vertical coupling.
    make_grid(2, 2, {1, 1, -999, -11});
    const std::size_t nz = 4;
    a.LEITW[0] = 3.0;       // radial (1,1)-(2,1)
    a.LEITW[nz + 0] = 4.0;  // vertical (1,1)-(1,2)
    a.LEITW[nz + 1] = 6.0;  // vertical (2,1)-(2,2)
    a.TITER[2] = 7.0;
    assemble(1.0);
    const double cap = volume() * 2e6;
    EXPECT_DOUBLE_EQ(a.SA[0], -cap - 3.0 - 4.0);
    EXPECT_DOUBLE_EQ(a.BVEK[0], -cap * 5.0 - 4.0 * 7.0);
    EXPECT_EQ(off_diagonal(1, 3), 3.0);
    EXPECT_EQ(column(1, 3), 2);
    EXPECT_EQ(off_diagonal(1, 4), 0.0);  // no entry for the known cell
    EXPECT_EQ(column(1, 4), 0);
    EXPECT_DOUBLE_EQ(a.SA[1], -cap - 3.0);  // nothing from the bridged cell below
    EXPECT_DOUBLE_EQ(a.BVEK[1], -cap * 5.0);
    EXPECT_EQ(a.SA[2], 0.0);  // inactive rows stay zero, five slots each
    EXPECT_EQ(a.IA[3], a.IA[2] + 5);
    EXPECT_EQ(a.IA[4], a.IA[3] + 5);
}

TEST_F(AssemblyTest, FirstColumnOutsideAWaterUTube) {
    make_grid(3, 1, {1, 1, 1});
    EWSCOM& e = state.ewscom;
    e.KREISTYP = 25;
    e.NSAEUL = 2;
    e.IEIN = 1;
    e.IAUS = 2;
    e.kmai = {1, 1, 0, 0, 0};
    a.RA = {0.02, 0.02, 0.06};
    a.R[2] = 0.04;
    a.DR[2] = 0.04;
    for (int col = 1; col <= 2; ++col) a.saeule(2, 1, col) = 0.003;  // pipe walls
    // RPAAR of the two pipes, after the two slices of LEITW.
    a.LEITW[6 + 0] = 0.7;
    a.LEITW[6 + 1] = 0.9;
    assemble(50.0);
    const double pi = e.PI;
    const double v = 2.0 * pi * 0.04 * 0.04 * 2.0;
    const double sa = 0.02 * 0.02 * 2.0, sb = 0.06 * 0.06;
    const double vn = v - pi * 2.0 * (2.0 * 0.023 * 0.023);
    const double cap = vn * (1000.0 * 4200.0 * sa + 2e6 * (sb - sa)) / sb;
    EXPECT_NEAR(a.SA[2], -cap / 50.0 - 0.9 - 0.7, 1e-9);
    EXPECT_NEAR(a.BVEK[2], -cap / 50.0 * 5.0, 1e-9);
    EXPECT_EQ(off_diagonal(3, 2), 0.9);  // inner: pipe column 2
    EXPECT_EQ(column(3, 2), 2);
    EXPECT_EQ(off_diagonal(3, 1), 0.7);  // additional: pipe column 1
    EXPECT_EQ(column(3, 1), 1);
    // A water pipe cell: V rho c of the water.
    const double vp = 2.0 * pi * 1.0 * 0.5 * 2.0;
    EXPECT_NEAR(a.SA[0], -vp * 1000.0 * 4200.0 / 50.0 - 0.7, 1e-6);

    // The column's own code above 0: no storage term.
    a.saeule(1, 1, 3) = 1.0;
    assemble(50.0);
    EXPECT_NEAR(a.SA[2], -0.9 - 0.7, 1e-12);
}

TEST_F(AssemblyTest, ProbeColumnWithFluidStopsUntilTransportExists) {
    make_grid(2, 1, {1, 1});
    state.ewscom.NSAEUL = 1;
    state.ewscom.kmai = {1, 0, 0, 0, 0};
    a.saeule(1, 1, 1) = -1.0;
    const auto stop = test::run_to_stop([&] { assemble(1.0); });
    ASSERT_TRUE(stop.has_value());
    EXPECT_EQ(stop->message, "The fluid transport of the probe columns is not available yet");
}

// One layer of radial cells from 0.1 to 10 m (logarithmic), the end cells
// known at 0 and 10 C, a step of 1e12 s: assembled, compacted and solved, the
// nodes follow 10 ln(r / 0.1) / ln 100 (5 K at r = 1 m).
TEST_F(AssemblyTest, SteadyRadialConduction) {
    const int ima = 9;
    std::vector<int> types(ima, 1);
    types[0] = types[ima - 1] = -1000;
    make_grid(ima, 1, types);
    for (int i = 0; i < ima; ++i) {
        a.R[i] = 0.1 * std::pow(100.0, i / double(ima - 1));
        a.RA[i] = 0.1 * std::pow(100.0, (i + 0.5) / double(ima - 1));
        a.DR[i] = a.RA[i] - (i == 0 ? 0.05 : a.RA[i - 1]);
        a.WLG[i] = a.WLF[i] = 2.0;
        a.ROG[i] = 1.0;  // rho c 1000: the storage left after 1e12 s is below 1e-7 K
        a.TITER[i] = a.TALT[i] = 3.0;
    }
    a.TITER[0] = 0.0;
    a.TITER[ima - 1] = 10.0;
    LEITWERT(state.ewscom, a, a.TITER);
    for (int i = 0; i + 1 < ima; ++i) a.LEITW[i] = 1.0 / a.LEITW[i];  // as conductances
    assemble(1e12);
    const int ngg = state.ewscom.ngg;
    ASSERT_EQ(ngg, ima - 2);
    VERDI(a.IA, a.SA, a.XVEK, a.BVEK, a.ZELLTYP, ima, 1, ngg);
    a.SA[ngg] = 1.0;
    std::vector<double> t(a.XVEK.begin(), a.XVEK.begin() + ngg);
    int iter = 0;
    double xmax = 0, dxmax = 0;
    LINBCGUS(ngg, a.BVEK, t, 1, a.SA, a.IA, iter, solver_work(a.LINWORK, ngg), 1e-12, xmax, dxmax);
    ASSERT_GT(iter, 0);
    for (int j = 1; j <= ngg; ++j) {
        EXPECT_NEAR(t[j - 1], 10.0 * std::log(a.R[j] / 0.1) / std::log(100.0), 1e-6) << j;
    }
    EXPECT_NEAR(t[3], 5.0, 1e-6);
}

}  // namespace
}  // namespace calvex
