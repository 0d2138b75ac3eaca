// Tests of the ring-pipe fluid heat transfer: friction and Nusselt numbers
// against the correlations coded here (Hagen-Poiseuille, Blasius, the short
// Gnielinski forms, the laminar mean Nusselt number), and the walk over both
// columns of a small grid: hydrostatic steps, friction, resting liquid,
// the U-turn and the closed loop.
#include "calvex/ringpipe/ring_pipe_fluid.h"

#include <gtest/gtest.h>

#include <cmath>

#include "calvex_test_support.h"

namespace calvex::ringpipe {
namespace {

double friction(double Re) { return Re <= 0 ? 0 : Re < 2300 ? 64 / Re : 0.3164 * std::pow(Re, -0.25); }

double nusselt(double Re, double Pr, double D, double L) {
    const double lam = std::pow(std::pow(3.66, 3) + std::pow(0.7, 3) +
                                    std::pow(1.615 * std::pow(Re * Pr * D / L, 1.0 / 3) - 0.7, 3),
                                1.0 / 3);
    const double k = Pr < 1.5 ? 0.0214 * (std::pow(Re, 0.8) - 100) : 0.012 * (std::pow(Re, 0.87) - 280);
    const double turb = k * std::pow(Pr, 0.4) * (1 + std::pow(D / L, 0.667));
    if (Re <= 0) return 0;
    if (Re <= 2000) return lam;
    if (Re <= 2600) return lam + (turb - lam) * (Re - 2000) / 600;
    return turb;
}

TEST(RingPipeFluid, Correlations) {
    for (double Re : {0.0, 500.0, 2299.9, 2300.0, 1e4})
        EXPECT_NEAR(friction_factor(Re), friction(Re), 1e-7 * (1 + friction(Re))) << Re;
    EXPECT_NEAR(friction_factor(2300.0), 0.3164 / std::pow(2300.0, 0.25), 1e-8);
    for (double Pr : {0.7, 1.5, 7.0}) {
        for (double Re : {0.0, 100.0, 2000.0, 2300.0, 2600.0, 2600.1, 1e4}) {
            const double want = nusselt(Re, Pr, 0.03, 50.0);
            EXPECT_NEAR(nusselt_number(Re, Pr, 0.03, 50.0), want, 1e-6 * (1 + want)) << Re << " " << Pr;
        }
    }
    // The blend is continuous at both ends.
    EXPECT_NEAR(nusselt_number(2000.0 + 1e-9, 7, 0.03, 50), nusselt_number(2000.0, 7, 0.03, 50), 1e-6);
}

// ima 9 (three ring rings of four angular cells), four layers, a probe of
// three; the water is injected into the central pipe (column 1) and returns
// through the two ring pipes (column 3). Water of constant properties.
struct Loop {
    State state;
    RingPipeArrays a;
    Loop(double angle, double rate) {
        EWSCOMR& r = state.ewscomr;
        r.ima = 9;
        r.kma = 4;
        r.kmab = 3;
        r.JMA = 4;
        r.NROHR = 2;
        r.njrohr = 2;
        r.NKOL = 3;
        r.IKOLP = 1;
        r.IKOLM = 3;
        r.PI = double(3.14159f);
        derive_sizes(r);
        for (int i = 0; i < r.IRING; ++i) r.kmai[static_cast<std::size_t>(i)] = 3;
        const std::size_t cells = static_cast<std::size_t>(r.ima * r.kma);
        a.DZ.assign(cells, 10.0);
        a.DRAD.assign(cells, 0.02);
        a.RMITTE.assign(cells, 0.01);
        a.ZMITTE.assign(cells + static_cast<std::size_t>(r.ima), 0.0);
        const GridIndex g(r);
        for (int k = 1; k <= r.kma; ++k) a.ZMITTE[g.depth(1, k)] = -5.0 - 10.0 * (k - 1);
        a.WINKEL.assign(static_cast<std::size_t>(r.kma), angle);
        a.IFAUS.assign(static_cast<std::size_t>(r.NVEKR), 1);
        a.TAUSALT.assign(static_cast<std::size_t>(r.NVEKR), 10.0);
        a.TAUSIT.assign(static_cast<std::size_t>(r.NVEKR), 7.0);
        a.FLREC.assign(static_cast<std::size_t>(26 * r.kma * 6), 0.0);
        FlrecView f = a.flrec(r.kma);
        for (int l = 1; l <= 3; ++l) {
            f(7, l, 3) = 0.032;
            f(2, l, 3) = 0.0029;
        }
        f(18, 1, 3) = -rate;
        f(20, 1, 3) = 1e5;
        state.stoffdir.NZEILFL = 2;
        state.stoffdir.NSPALTFL = 5;
        a.STOFFR = {-50, 150, 1000, 1000, 4000, 4000, 0.6, 0.6, 1e-3, 1e-3};
    }
    double f(int e, int l, int c) { return a.flrec(state.ewscomr.kma)(e, l, c); }
};

TEST(RingPipeFluid, RestingWaterCarriesOnlyItsWeight) {
    for (double angle : {0.0, 90.0}) {
        Loop t(angle, 0.0);
        WUEFLUIDR(t.state, t.a);
        const double step = angle == 0.0 ? 9.81 * 10 * 1000 : 0.0;  // per layer
        for (int l = 1; l <= 3; ++l) {
            EXPECT_NEAR(t.f(23, l, 3), 1e5 + l * step, 0.05) << angle << " " << l;
            EXPECT_NEAR(t.f(4, l, 3), 1e5 + (l - 0.5) * step, 0.05) << angle << " " << l;
            for (int c : {1, 3}) {
                EXPECT_EQ(t.f(10, l, c), 0.0);
                EXPECT_EQ(t.f(3, l, c), 0.6);
            }
        }
        EXPECT_NEAR(t.f(20, 1, 1), 1e5, 0.05) << "back up the injection column";
        EXPECT_EQ(t.f(22, 3, 3), 7.0) << "the current bottom temperature of the injection column";
    }
}

TEST(RingPipeFluid, FlowingWaterAgainstHandValues) {
    Loop t(0.0, 0.5);
    WUEFLUIDR(t.state, t.a);
    const double PI = double(3.14159f), rho = 1000, mu = 1e-3, Pr = 1e-3 * 4000 / 0.6, L = 20;
    // Central pipe: the full rate through radius 0.02; ring pipes: half each.
    const double Dc = 0.04, vc = 0.5 / rho / (PI * 0.02 * 0.02), Rec = rho * Dc * vc / mu;
    const double Dr = 0.032 - 2 * 0.0029, vr = 0.25 / rho / (PI * Dr * Dr / 4), Rer = rho * Dr * vr / mu;
    ASSERT_GT(Rec, 2600);
    ASSERT_GT(Rer, 2600);
    for (int l = 1; l <= 3; ++l) {
        EXPECT_NEAR(t.f(10, l, 1), 0.6 * nusselt(Rec, Pr, Dc, L) / Dc, 1e-3) << l;
        EXPECT_NEAR(t.f(10, l, 3), 0.6 * nusselt(Rer, Pr, Dr, L) / Dr, 1e-3) << l;
        EXPECT_EQ(t.f(3, l, 1), 0.0);
        EXPECT_EQ(t.f(6, l, 3), -0.5);
        EXPECT_EQ(t.f(6, l, 1), 0.5);
    }
    // Over the loop the weights cancel and friction alone is left.
    const double friction_loss = 3 * 10 * rho * 0.5 *
                                 (vc * vc * friction(Rec) / Dc + vr * vr * friction(Rer) / Dr);
    EXPECT_NEAR(t.f(20, 1, 1) - 1e5, friction_loss, 1e-3 * friction_loss);
    EXPECT_GT(t.f(23, 3, 3), 1e5 + 3 * 9.81 * 10 * 1000);
}

TEST(RingPipeFluid, UTurnAndClosedLoop) {
    Loop t(0.0, 0.5);
    const GridIndex g(t.state.ewscomr);
    t.a.TAUSALT[g.ring(1, 1, 3)] = 12.0;  // bottom of the injection column
    t.a.TAUSALT[g.ring(2, 3, 1)] = 4.0;   // top of the return column
    t.a.flrec(4)(1, 1, 3) = -3.0;
    const double own = t.a.TAUSALT[g.ring(2, 3, 3)];  // bottom of the return column
    ASSERT_NE(own, 12.0);
    WUEFLUIDR(t.state, t.a);
    EXPECT_EQ(t.a.TAUSALT[g.ring(2, 3, 3)], own) << "each cell keeps its own start temperature";
    EXPECT_EQ(t.f(5, 3, 3), own);
    EXPECT_EQ(t.f(19, 1, 1), 4.0);
    EXPECT_EQ(t.f(21, 3, 1), 0.5);
}

}  // namespace
}  // namespace calvex::ringpipe
