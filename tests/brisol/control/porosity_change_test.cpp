// PORCHANGE in the liquid model of an incompressible liquid: ct is the storage
// term cs = S/(rho g W1 W2) alone, and the fluid mass m theta (1 + cs dp) rho
// after the change, worked out here, equals theta rho before it.
#include "brisol/control/porosity_change.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "brisol/model/property_records.h"

#include "control_test_support.h"

namespace {

using brisol_test::ControlTest;

class PorosityChange : public ControlTest {
  protected:
    void SetUp() override {
        ControlTest::SetUp();
        auto& s = state();
        s.STEUERCOM.NCOL = s.STEUERCOM.NROW = s.STEUERCOM.NLAY = 1;
        s.STEUERCOM.NCELL = 1;
        s.STEUERCOM.N_ncomp = 1;
        s.STEUERCOM.IHEAT = 0;
        s.STEUERCOM.N_comptot = 1;
        s.STEUERCOM.NCELLCOMP = 1;
        s.STEUERCOM.NPhase = 0;
        s.STOFFDAT.DENS[0] = 1000.0;
        s.STOFFDAT.VISC[0] = 0.001;
        s.ZEITCOM.PORCOUNT = -1;
    }
    // Runs PORCHANGE on the one cell; returns dp.
    double change(double m, double p0) {
        int c = 1, k = 1, i = 1, j = 1;
        pl = {p0}, plp = {p0};
        brisol::PORCHANGE(state(), c, k, i, j, sc2, m, pl, plp, pg, pgp, sw, swp, sc1, dx, dy,
                          conc, dom);
        return pl[0] - p0;
    }
    std::vector<double> sc2{0.3 * 4.0, 0.3 * 4.0}, pl{0.0}, plp{0.0}, pg{0.0}, pgp{0.0};
    std::vector<double> sw{1.0}, swp{1.0}, sc1{1.0e-4}, dx{2.0}, dy{2.0}, conc{0.0};
    std::vector<int> dom{1};
};

TEST_F(PorosityChange, KeepsTheFluidMass) {
    const double cs = 1.0e-4 / (1000.0 * double(9.81f) * 4.0);
    for (double m : {0.9, 1.1}) {
        sc2 = {1.2, 1.2};
        const double theta0 = sc2[0];
        const double dp = change(m, 2.0e5);
        EXPECT_NEAR(sc2[0], m * theta0, 1e-15);
        const double mass_before = theta0, mass_after = sc2[0] * (1.0 + cs * dp);
        EXPECT_NEAR(mass_after, mass_before, 1e-12 * mass_before) << m;
        EXPECT_EQ(plp[0], pl[0]);
    }
}

TEST_F(PorosityChange, NeutralMultiplierAndTooBigChange) {
    EXPECT_EQ(change(1.0, 2.0e5), 0.0);
    EXPECT_EQ(state().ZEITCOM.PORCOUNT, -1);
    EXPECT_FALSE(output_has("WARNING in porosity change"));
    const double dp = change(0.9, 2.0e5);
    EXPECT_GT(dp, 9.0 * 2.0e5);
    EXPECT_EQ(state().ZEITCOM.PORCOUNT, 0);
    EXPECT_TRUE(output_has("WARNING in porosity change, too big change in pressure, k,i,j =   1   1   1"));
}

}  // namespace

namespace {

using brisol_test::ControlTest;

// The gas and two-phase models on one cell of the ideal gas: gas only divides
// pg by m, then adds dp = (1 - m)/(m cs) of the storage term alone (cg has
// the factor 1 - Sw = 0); every pressure takes the new gas pressure. Immobile
// gas (Sw >= SWGAS) keeps Sw; mobile gas ends within [SWRES, SWGAS].
class PorosityChangePhases : public ControlTest {};

TEST_F(PorosityChangePhases, GasOnlyAndTwoPhase) {
    struct Case { int nphase; double sw; double m; };
    const double cs = 1.0e-4 / (1000.0 * double(9.81f) * 4.0);
    for (const Case& c : {Case{1, 1.0, 0.9}, Case{2, 0.97, 0.9}, Case{2, 0.5, 0.9},
                          Case{2, 0.5, 1.1}, Case{2, 0.25, 0.5}}) {
        SCOPED_TRACE(std::to_string(c.nphase) + " " + std::to_string(c.sw) + " " +
                     std::to_string(c.m));
        auto& s = state();
        auto& sc = s.STEUERCOM;
        sc.NCOL = sc.NROW = sc.NLAY = 1, sc.NCELL = 1;
        sc.N_ncomp = 1, sc.IHEAT = 0, sc.N_comptot = 1, sc.NCELLCOMP = 1;
        sc.NPhase = c.nphase;
        s.STOFFDAT.DENS[0] = 1000.0;
        s.STOFFDAT.RHOGAS0 = 1.29;
        s.STEUERZUS.ZCONST = 1.0;
        s.properties->SATTAB.SWRES[0] = 0.2;
        s.properties->SATTAB.SWGAS[0] = 0.95;
        s.ZEITCOM.PORCOUNT = -1;
        std::vector<double> sc2{1.2, 1.2}, pl{2e5}, plp{2e5}, pg{2e5}, pgp{2e5}, sw{c.sw},
            swp{c.sw}, sc1{1.0e-4}, dx{2.0}, dy{2.0}, conc{0.0};
        std::vector<int> dom{1};
        int cell = 1, k = 1, i = 1, j = 1;
        double m = c.m;
        brisol::PORCHANGE(s, cell, k, i, j, sc2, m, pl, plp, pg, pgp, sw, swp, sc1, dx, dy,
                          conc, dom);
        EXPECT_NEAR(sc2[0], c.m * 1.2, 1e-15);
        for (double p : {plp[0], pg[0], pgp[0]}) EXPECT_EQ(p, pl[0]);
        if (c.nphase == 1) {
            EXPECT_NEAR(pl[0], 2e5 / c.m + (1.0 - c.m) / (c.m * cs), 1e-9 * pl[0]);
        } else if (c.sw >= 0.95) {
            EXPECT_EQ(sw[0], c.sw);
        } else {
            EXPECT_GE(sw[0], 0.2);
            EXPECT_LE(sw[0], 0.95);
            EXPECT_EQ(swp[0], sw[0]);
            EXPECT_NE(sw[0], c.sw);
        }
    }
}

}  // namespace
