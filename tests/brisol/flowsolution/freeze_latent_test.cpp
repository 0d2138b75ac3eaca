// FREEZELATENT: a cell cooled at a constant heat outflow holds at the freezing
// temperature for 3.35e8 V theta / |w| (two cell shapes of one volume, in
// days and in seconds), the codes at the ends of a phase change, code 8888,
// the tolerance of the clamp, a dry cell and the ordinary-well term.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "brisol/flowsolution/freeze_latent.h"
#include "brisol/model/well_record.h"

namespace {

// Two cells in a row: cell 1 the one that freezes, cell 2 a fixed-temperature
// neighbour at -10 °C coupled by the conductance K (J per time unit and K).
struct FreezeBox {
    brisol::State st;
    std::size_t n = 2;
    std::vector<double> tcur{0.0, -10.0}, told{1.0, -10.0}, zero, cpl, cond, sw, theta, thetaim,
        S2, tf, p, dr, dc, dz, rhob{2000.0}, latent, cpr, tref, well;
    std::vector<int> code{1, -1};
    double dt = 1.0;
    FreezeBox(double side, double height, double K) {
        brisol::preset_records(st);
        auto& sc = st.STEUERCOM;
        sc.NLAY = 1, sc.NROW = 1, sc.NCOL = 2, sc.NCELL = 2;
        sc.N_ncomp = 0, sc.N_comptot = 1, sc.IHEAT = 1, sc.NPhase = 0;
        st.KOMPLIST.LIQLIST[0] = 1;
        st.STOFFDAT.DENS[0] = 1000.0;
        zero.assign(n, 0.0), cpl.assign(n, 4200.0), cond.assign(3 * n, 0.0);
        cond[n + 0] = K;  // column face between the two cells
        sw.assign(n, 1.0), theta.assign(n, 0.3), thetaim.assign(n, 0.0);
        S2.assign(n, 0.3 * side * side), tf.assign(n, 0.0), p.assign(n, 1.0e5);
        dr.assign(n, side), dc.assign(n, side), dz.assign(n, height);
        latent.assign(n, 0.0), cpr.assign(n, 1000.0), tref.assign(n, 10.0);
    }
    brisol::FreezeArgs args() {
        brisol::FreezeArgs a;
        a.dt = dt, a.tcur = tcur, a.told = told, a.qr = zero, a.qc = zero, a.ql = zero;
        a.code = code, a.fr = zero, a.fc = zero, a.fl = zero, a.well = well, a.cpliq = cpl;
        a.cond = cond, a.sw = sw, a.theta = theta, a.thetaim = thetaim, a.S2 = S2;
        a.tfreeze = tf, a.pliq = p, a.delr = dr, a.delc = dc, a.thick = dz, a.rhob = rhob;
        a.latent = latent, a.cprock = cpr, a.tref = tref, a.ccur_all = tcur;
        return a;
    }
    void call() { brisol::FREEZELATENT(st, *st.properties, args()); }
    // Cools the cell step by step (the solve would take it below 0 °C while
    // its code is an unknown) and returns the time it is held at T_f.
    double hold_time() {
        tcur[0] = -0.5;
        double held = 0.0;
        for (int s = 0; s < 100000; ++s) {
            call();
            if (code[0] == -999) {
                EXPECT_EQ(tcur[0], 0.0);
                held += dt;
                told[0] = tcur[0];
            } else {
                break;
            }
        }
        return held;
    }
};

TEST(Freezelatent, HoldsAtFreezingForTheLatentHeatOverTheOutflow) {
    struct Case {
        double side, height, K, dt;
    } cases[] = {
        {1.0, 4.0, 100.0, 1.0e4},          // 1 m x 1 m x 4 m, time in seconds
        {2.0, 1.0, 100.0, 1.0e4},          // 2 m x 2 m x 1 m, the same volume
        {1.0, 4.0, 100.0 * 86400.0, 1.0e4 / 86400.0},  // the first in days
    };
    for (const Case& c : cases) {
        FreezeBox b(c.side, c.height, c.K);
        b.dt = c.dt;
        const double w = -10.0 * c.K;  // J per time unit towards the neighbour
        const double expect = 3.35e8 * 4.0 * 0.3 / std::abs(w);
        const double held = b.hold_time();
        EXPECT_NEAR(held, expect, c.dt * 1.0001) << c.side;
        EXPECT_EQ(b.code[0], 999);
        EXPECT_NEAR(b.latent[0], -3.35e8 * 4.0 * 0.3, 1e-6 * 3.35e8);
    }
}

TEST(Freezelatent, CodesAtTheEndsAndTheClamp) {
    // -999 completes to 999 when the content has reached its minimum.
    FreezeBox b(1.0, 1.0, 0.0);
    const double Lmin = -3.35e8 * 0.3;
    b.code[0] = -999, b.tcur[0] = -1.0, b.told[0] = 0.0, b.latent[0] = Lmin;
    b.call();
    EXPECT_EQ(b.code[0], 999);
    // -1000 completes to 1000 when a thawing cell is all liquid again.
    b.code[0] = -1000, b.tcur[0] = 1.0, b.told[0] = 0.0, b.latent[0] = 0.0;
    b.call();
    EXPECT_EQ(b.code[0], 1000);
    // 8888 never starts, but its content is clamped.
    b.code[0] = 8888, b.tcur[0] = -1.0, b.told[0] = 1.0, b.latent[0] = -5.0;
    b.call();
    EXPECT_EQ(b.code[0], 8888);
    EXPECT_EQ(b.latent[0], Lmin);
    // Within 0.01 K of T_f the content stays unless it is positive.
    b.code[0] = 8888, b.tcur[0] = 0.005, b.latent[0] = -7.0;
    b.call();
    EXPECT_EQ(b.latent[0], -7.0);
    b.latent[0] = 3.0;
    b.call();
    EXPECT_EQ(b.latent[0], 0.0);
    // A dry cell has no latent heat and does not stay in phase change.
    FreezeBox d(1.0, 1.0, 100.0);
    d.theta.assign(2, 0.0), d.S2.assign(2, 0.0);
    d.tcur[0] = -0.5;
    d.call();
    EXPECT_NE(d.code[0], -999);
    EXPECT_EQ(d.latent[0], 0.0);
}

TEST(Freezelatent, OrdinaryWellEntersLikeAFace) {
    FreezeBox b(1.0, 1.0, 0.0);
    b.st.PAKETCOM.WELLON = true, b.st.STEUERCOM.NWELLS = 1;
    const brisol::WellFields wf{1};
    b.well.assign(std::size_t(wf.length()), 0.0);
    b.well[0] = 1, b.well[1] = 1, b.well[2] = 1;
    b.well[4] = 0.001, b.well[5] = 5.0;  // 1 l per time unit of water at 5 °C
    b.code[0] = -999, b.tcur[0] = 0.0, b.told[0] = 0.0, b.latent[0] = -1.0e6;
    b.call();
    ASSERT_EQ(b.code[0], -999);
    EXPECT_NEAR(b.latent[0], -1.0e6 + 1000.0 * 0.001 * (5.0 * 4200.0 + 335500.0), 1e-6);
    // Production takes the water at the cell temperature, held at T_f.
    b.well[4] = -0.001, b.latent[0] = -1.0, b.code[0] = -999, b.tcur[0] = 0.0;
    b.call();
    EXPECT_NEAR(b.latent[0], -1.0 - 1000.0 * 0.001 * 335500.0, 1e-6);
    // Injection colder than T_f brings nothing.
    b.well[4] = 0.001, b.well[5] = -3.0, b.latent[0] = -1.0, b.code[0] = -999;
    b.call();
    EXPECT_NEAR(b.latent[0], -1.0, 1e-12);
}

TEST(Freezelatent, SumsInMegajoules) {
    FreezeBox b(1.0, 1.0, 0.0);
    b.code[0] = 8888, b.tcur[0] = -2.0, b.latent[0] = -3.35e8 * 0.3;
    b.tcur[1] = 5.0, b.code[1] = 1;
    b.call();
    const double C = 2000.0 * 1000.0 + 0.3 * 1000.0 * 4200.0;
    EXPECT_NEAR(b.st.NAMENCOM.FROSTSUM[0], -3.35e8 * 0.3 / 1e6, 1e-9);
    EXPECT_NEAR(b.st.NAMENCOM.FROSTSUM[1], -2.0 * C / 1e6, 1e-9);
    // Cell 1: C (T_ref - T_f); cell 2 (5 °C < T_ref - 1): C (T_ref - T).
    EXPECT_NEAR(b.st.NAMENCOM.FROSTSUM[2], (10.0 * C + 5.0 * C) / 1e6, 1e-9);
}

}  // namespace
