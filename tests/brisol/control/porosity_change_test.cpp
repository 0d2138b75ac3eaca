// PORCHANGE in the liquid model of an incompressible liquid: ct is the storage
// term cs = S/(rho g W1 W2) alone, and the fluid mass m theta (1 + cs dp) rho
// after the change, worked out here, equals theta rho before it.
#include "brisol/control/porosity_change.h"

#include <gtest/gtest.h>

#include <vector>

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
