// HEATEQ: the conductance of a resting fluid by hand, an insulated box that
// keeps its heat, no coupling towards a fixed cell that receives the outflow,
// thermal dispersion of a flowing liquid, and conduction from a fixed-temperature
// cell into a resting column against the erfc solution along a row and down
// a column of layers.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/brisol/transport/heat_box.h"

namespace {

using brisol_test::HeatBox;

TEST(Heateq, RestingFluidConductanceByHand) {
    struct Case {
        int dir;  // 0 row face, 1 column face, 2 layer face
        double w1, w2, expect;
    } cases[] = {{0, 1.0, 2.0, 12.0 / 7.0}, {1, 1.0, 2.0, 12.0 / 7.0}, {0, 1.0, 1.0, 2.4},
                 {1, 1.0, 1.0, 2.4},         {2, 1.0, 1.0, 2.4}};
    for (const Case& cs : cases) {
        HeatBox b(cs.dir == 2 ? 2 : 1, cs.dir == 0 ? 2 : 1, cs.dir == 1 ? 2 : 1);
        b.lambda = {2.0, 3.0};
        std::vector<double> w = {cs.w1, cs.w2};
        if (cs.dir == 0) b.dr = w;
        if (cs.dir == 1) b.dcw = w;
        if (cs.dir == 2) b.dzz = w, b.zc = {0.5, -0.5};
        b.heat_assemble();
        EXPECT_NEAR(b.cond[std::size_t(cs.dir) * b.n], cs.expect, 1e-12) << cs.dir;
        // The coupling enters both rows with the fully implicit weight.
        EXPECT_NEAR(b.SA[0], -cs.expect - b.retard[0] / b.dt, 1e-9);
    }
}

double heat(const HeatBox& b) {
    double s = 0.0;
    for (std::size_t m = 0; m < b.n; ++m) s += b.retard[m] * b.c[m];
    return s;
}

TEST(Heateq, InsulatedBoxKeepsItsHeat) {
    HeatBox b(2, 3, 3);
    for (std::size_t m = 0; m < b.n; ++m) b.c[m] = 5.0 + double(m % 7) * 3.0;
    b.lambda[4] = 0.5, b.lambda[11] = 7.0;
    b.dt = 3.0e5;
    const double h0 = heat(b);
    for (int s = 0; s < 5; ++s) b.heat_step();
    EXPECT_NEAR(heat(b), h0, 1e-8 * h0);
    EXPECT_GT(b.c[0], 5.0);  // heat moved
}

TEST(Heateq, FixedNeighbourReceivingOutflowHasNoCoupling) {
    HeatBox b(1, 1, 3);
    b.icbund[2] = -1;
    b.c = {20.0, 20.0, 10.0};
    b.qc = {1.0, 1.0, 0.0};  // flow towards the fixed cell
    b.heat_assemble();
    // Row 2: the conduction to cell 3 is absent, only the advective outflow
    // (implicit, upstream weight) and the coupling with cell 1 remain.
    const double K = b.cond[b.n + 1];
    EXPECT_GT(K, 0.0);
    const double storage = b.retard[1] / b.dt;
    const double Kleft = b.cond[b.n + 0];
    const double rhs_expect = -storage * 20.0;
    EXPECT_NEAR(b.rhs[1], rhs_expect, 1e-6);
    // Without the flow the fixed cell couples.
    b.qc = {0.0, 0.0, 0.0};
    b.heat_assemble();
    EXPECT_NEAR(b.SA[1], -storage - Kleft - K, 1e-9);
    EXPECT_NEAR(b.rhs[1], -storage * 20.0 - K * 10.0, 1e-6);
}

TEST(Heateq, LiquidOnlyModelAddsThermalDispersion) {
    // A flowing liquid adds (rho c) alpha |v| to the conduction.
    for (int np : {0}) {
        HeatBox b(1, 1, 2);
        b.st.STEUERCOM.NPhase = np;
        b.al.assign(b.n, 1.0);
        b.qc = {1000.0, 0.0};  // 1 m/time unit of water
        b.heat_assemble();
        const double K = b.cond[b.n];
        EXPECT_NEAR(K, 2.0 + 4.2e6 * 1.0, 1e-6);  // lambda + (rho c) alpha v
    }
}

// Conduction from a fixed-temperature cell into a resting column of 0.25 m
// cells against T0 + dT erfc(x / (2 sqrt(kappa t))), x measured from the
// fixed cell's face, on which its very large conductivity puts its temperature.
void conduction_column(int dir) {
    const int N = 120;
    const double dx = 0.25;
    HeatBox b(dir == 2 ? N : 1, dir == 0 ? N : 1, dir == 1 ? N : 1);
    std::vector<double> w(b.n, dx);
    if (dir == 0) b.dr = w;
    if (dir == 1) b.dcw = w;
    if (dir == 2) b.dzz = w;
    for (std::size_t m = 0; m < b.n; ++m) b.zc[m] = -(double(m) + 0.5) * dx;
    const double C = b.retard[0], kappa = 2.0 / C;
    b.c.assign(b.n, 10.0);
    b.icbund[0] = -1, b.c[0] = 30.0;
    b.lambda[0] = 1.0e9;
    b.dt = 1.0e4;
    const int steps = 400;
    for (int s = 0; s < steps; ++s) b.heat_step();
    const double t = b.dt * steps;
    double worst = 0.0;
    for (std::size_t m = 1; m < 40; ++m) {
        const double x = (double(m) - 0.5) * dx;
        const double T = 10.0 + 20.0 * std::erfc(x / (2.0 * std::sqrt(kappa * t)));
        worst = std::max(worst, std::abs(b.c[m] - T));
    }
    EXPECT_LT(worst, 0.05) << "direction " << dir;
}

TEST(Heateq, ConductionAlongARowAgainstErfc) { conduction_column(0); }
TEST(Heateq, ConductionAlongAColumnAgainstErfc) { conduction_column(1); }
TEST(Heateq, ConductionDownALayerColumnAgainstErfc) { conduction_column(2); }

}  // namespace
