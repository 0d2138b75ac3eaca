// FREEZELATENT: the phase relation applied to a solved cell keeps its heat
// content E = C (T - T_f) + latent + gain (T - T_f) and splits it into
// temperature and latent content (liquid, in phase change, frozen); cells
// that are no unknowns, code 8888, dry cells and cells without a freezing
// temperature keep their values; the frost sums over the unknowns.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "brisol/flowsolution/freeze_latent.h"

namespace {

// Two cells of 1 m x 1 m x 1 m, porosity 0.3 (latent_min = -3.355e8 x 0.3 J):
// cell 1 the one under test, cell 2 a fixed-temperature cell at -5 °C.
struct FreezeBox {
    brisol::State st;
    std::size_t n = 2;
    std::vector<double> tcur{0.0, -5.0}, cpl, sw, theta, thetaim, S2, tf, p, d, rhob{2000.0},
        latent, cpr, tref, cap, gain;
    std::vector<int> code{1, -1}, hold{0, 0};
    FreezeBox() {
        brisol::preset_records(st);
        auto& sc = st.STEUERCOM;
        sc.NLAY = 1, sc.NROW = 1, sc.NCOL = 2, sc.NCELL = 2;
        sc.N_ncomp = 0, sc.N_comptot = 1, sc.IHEAT = 1, sc.NPhase = 0;
        st.KOMPLIST.LIQLIST[0] = 1;
        st.STOFFDAT.DENS[0] = 1000.0;
        cpl.assign(n, 4200.0), sw.assign(n, 1.0), theta.assign(n, 0.3), thetaim.assign(n, 0.0);
        S2.assign(n, 0.3), tf.assign(n, 0.0), p.assign(n, 1.0e5), d.assign(n, 1.0);
        latent.assign(n, 0.0), cpr.assign(n, 1000.0), tref.assign(n, 10.0);
        cap.assign(n, 3.26e6), gain.assign(n, 0.0);
    }
    double call() {
        brisol::FreezeArgs a;
        a.tcur = tcur, a.code = code, a.cpliq = cpl, a.sw = sw, a.theta = theta;
        a.thetaim = thetaim, a.S2 = S2, a.tfreeze = tf, a.pliq = p;
        a.delr = d, a.delc = d, a.thick = d, a.rhob = rhob, a.latent = latent, a.cprock = cpr;
        a.tref = tref, a.ccur_all = tcur, a.cap = cap, a.gain = gain, a.hold = hold;
        return brisol::FREEZELATENT(st, *st.properties, a);
    }
};

constexpr double LMIN = -3.355e8 * 0.3;
constexpr double C = 3.26e6;

TEST(Freezelatent, SplitsTheHeatContentByThePhaseRelation) {
    struct Case {
        const char* what;
        double T, L, G, Tf;    // solved temperature, content, gain, freezing temperature
        double T1, L1;         // by hand
        int hold;
    } cases[] = {
        {"water cooled below T_f starts to freeze", -0.5, 0.0, 0.0, 0.0, 0.0, -0.5 * C, 1},
        {"water cooled past the whole latent heat", -40.0, 0.0, 0.0, 0.0,
         -40.0 - LMIN / C, LMIN, 0},
        {"a freezing cell takes its row's heat", -1.0e-4, -2.0e7, 1.0e10, 0.0, 0.0,
         -2.0e7 + 1.0e10 * -1.0e-4 + C * -1.0e-4, 1},
        {"a thawing cell ends liquid above T_f", 1.0e-4, -1.0e3, 1.0e10, 0.0,
         1.0e-4 + (-1.0e3 + 1.0e6) / C, 0.0, 0},
        {"a freezing cell ends frozen below T_f", -1.0e-3, LMIN + 1.0e5, 1.0e9, 0.0,
         -1.0e-3 + (1.0e5 - 1.0e6) / C, LMIN, 0},
        {"ice stays ice", -2.0, LMIN, 0.0, 0.0, -2.0, LMIN, 0},
        {"warm water stays", 3.0, 0.0, 0.0, 0.0, 3.0, 0.0, 0},
        {"freezing at -1 °C", -0.75, 0.0, 0.0, -1.0, -0.75, 0.0, 0},
        {"ice warmed above T_f thaws", 0.5, LMIN, 0.0, 0.0, 0.0, LMIN + 0.5 * C, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FreezeBox b;
        b.tcur[0] = c.T, b.latent[0] = c.L, b.gain[0] = c.G, b.tf[0] = c.Tf;
        const double E = C * (c.T - c.Tf) + c.L + c.G * (c.T - c.Tf);
        const double moved = b.call();
        EXPECT_NEAR(b.tcur[0], c.T1, 1e-12);
        EXPECT_NEAR(b.latent[0], c.L1, 1e-6);
        EXPECT_EQ(b.hold[0], c.hold);
        EXPECT_NEAR(moved, std::fabs(c.T1 - c.T), 1e-12);
        // The heat content is kept; the gain belongs to the solve just taken.
        EXPECT_NEAR(C * (b.tcur[0] - c.Tf) + b.latent[0], E, 1e-6);
        EXPECT_EQ(b.gain[0], 0.0);
        // A second call finds the relation satisfied.
        const double T = b.tcur[0], L = b.latent[0];
        EXPECT_EQ(b.call(), 0.0);
        EXPECT_EQ(b.tcur[0], T);
        EXPECT_EQ(b.latent[0], L);
        // The fixed cell at -5 °C holds no latent heat of the model.
        EXPECT_EQ(b.latent[1], 0.0);
        EXPECT_EQ(b.tcur[1], -5.0);
    }
}

TEST(Freezelatent, CellsOutsideThePhaseChangeKeepTheirValues) {
    struct Case {
        const char* what;
        int code;
        double theta, Tf, T;
    } cases[] = {
        {"code 8888", 8888, 0.3, 0.0, -0.5},
        {"a fixed-temperature cell", -1, 0.3, 0.0, -0.5},
        {"an inactive cell", 0, 0.3, 0.0, -0.5},
        {"a dry cell", 1, 0.0, 0.0, -0.5},
        {"no freezing temperature", 1, 0.3, -1.0e20, 12.345678901234},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FreezeBox b;
        b.code[0] = c.code, b.theta[0] = c.theta, b.S2[0] = c.theta, b.tf[0] = c.Tf;
        b.tcur[0] = c.T, b.latent[0] = -7.0;
        EXPECT_EQ(b.call(), 0.0);
        EXPECT_EQ(b.tcur[0], c.T);
        EXPECT_EQ(b.latent[0], -7.0);
        EXPECT_EQ(b.hold[0], 0);
    }
}

TEST(Freezelatent, SumsInMegajoulesOverTheUnknowns) {
    FreezeBox b;
    b.code[0] = 8888, b.tcur[0] = -2.0, b.latent[0] = LMIN;
    b.call();
    const double Cs = 2000.0 * 1000.0 + 0.3 * 1000.0 * 4200.0;
    // Cell 1 alone: the fixed cell at -5 °C is no part of the model's heat.
    EXPECT_NEAR(b.st.NAMENCOM.FROSTSUM[0], LMIN / 1e6, 1e-9);
    EXPECT_NEAR(b.st.NAMENCOM.FROSTSUM[1], -2.0 * Cs / 1e6, 1e-9);
    EXPECT_NEAR(b.st.NAMENCOM.FROSTSUM[2], 10.0 * Cs / 1e6, 1e-9);
    // A cell at 5 °C (below T_ref - 1) adds C (T_ref - T) to the third sum.
    b.code[1] = 1, b.tcur[1] = 5.0;
    b.call();
    EXPECT_NEAR(b.st.NAMENCOM.FROSTSUM[2], (10.0 * Cs + 5.0 * Cs) / 1e6, 1e-9);
}

}  // namespace
