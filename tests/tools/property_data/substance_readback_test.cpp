// The shipped data/ChemischeSpezies.dat read back by Brisol's own readers
// (chemspec, THERMTAB) and lookups (ZGTAB, STOFFA, TSAT, the solubility of
// GASLOES), against the evaluator and the solubility model it was fitted to.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "brisol/properties/dissolved_gas.h"
#include "brisol/properties/real_gas.h"
#include "brisol/properties/substance_data.h"
#include "brisol/properties/thermo_tables.h"
#include "tests/brisol/properties/property_fixture.h"
#include "tools/property_data/fluid.h"
#include "tools/property_data/solubility.h"

namespace brisol::testing {
namespace {

class SpeciesReadBack : public PropertyTest {
  protected:
    // A job with carbon dioxide as gas (component 1, the "co2" gas record),
    // dissolved carbon dioxide (2) and water (3), reading the shipped file.
    void SetUp() override {
        PropertyTest::SetUp();
        grid(1, 1, 1, 3, false);
        st->STEUERCOM.NPhase = 2;
        st->STEUERCOM.IREALGAS = 1;
        st->KOMPLIST.GASLIST[0] = 1;
        st->KOMPLIST.LIQLIST[1] = 2;
        st->KOMPLIST.LIQLIST[2] = 3;
        open_listing();
        set_input(std::string(20, '\n'));
        ScopedEnv env("BRISOL_DATA", std::string(SUITE_SOURCE_DIR) + "/data");
        SpeciesData& sp = pt->SPECIES;
        chemspec(*st, *pt, 0, MAXCOMP0, sp.molmasse, sp.spezi, lines, nlines, lcp, lth, lrg, 8500,
                 6, 2, 2015);
        lines.assign(std::size_t(std::max(lrg, 1) + 10), std::string());
        chemspec(*st, *pt, 1, MAXCOMP0, sp.molmasse, sp.spezi, lines, nlines, lcp, lth, lrg, 8500,
                 6, 2, 2015);
        ASSERT_EQ(sp.GASNAME[102], "co2");
        sp.GASDATA[1] = sp.GASDATA[102];
        const std::vector<std::string> names = {"co2(g)", "co2(s)", "wasser"};
        THERMTAB(*st, *pt, 0, names, 7, nlines, lines, lcp, lth, lrg, 8500);
        THERMTAB(*st, *pt, 1, names, 7, nlines, lines, lcp, lth, lrg, 8500);
        ASSERT_EQ(lines_taken(), 0) << console();
        co2 = std::make_unique<property_data::Fluid>(std::string(PROPERTY_DATA_FLUIDS_DIR) +
                                                     "/CarbonDioxide.json");
    }

    double Z(double T, double p) const {
        const property_data::FluidState s = co2->state_Tp(T, p);
        return p * co2->molar_mass() / (s.rho * co2->gas_constant() * T);
    }

    std::vector<std::string> lines;
    int nlines = 0, lcp = 0, lth = 0, lrg = 0;
    std::unique_ptr<property_data::Fluid> co2;
};

TEST_F(SpeciesReadBack, RealGasFactorOfCarbonDioxide) {
    ASSERT_GT(pt->SPECIES.GASTABIDX[0][ZG_COLS], 0);
    // 320 K and 5 MPa are table points: only the printed digits differ.
    EXPECT_NEAR(ZGTAB(*st, *pt, 1, 5e6, 320.0, pt->SPECIES.GASDATA[1]), Z(320.0, 5e6), 1e-6);
    // Between the points (10 K and 10 bar apart) bilinear interpolation of
    // this smooth gas region stays within 3e-3.
    EXPECT_NEAR(ZGTAB(*st, *pt, 1, 4.5e6, 325.0, pt->SPECIES.GASDATA[1]), Z(325.0, 4.5e6), 3e-3);
}

TEST_F(SpeciesReadBack, LiquidDensityAndSaturationOfCarbonDioxide) {
    // 20 C and 100 bar are table points of the p-T table (T(K) = t + 273.16).
    const double rho = co2->state_Tp(293.16, 1e7).rho;
    EXPECT_NEAR(STOFFA(*st, *pt, KIND_LIQUID_DENS, 20.0, 1e7, 1), rho, 1e-6 * rho);
    // The saturation curve, 2.5 K between points: within 0.02 K.
    EXPECT_NEAR(TSAT(*st, *pt, 1, 50e5), co2->saturation_p(50e5).T - 273.16, 0.02);
}

TEST_F(SpeciesReadBack, SolubilityOfCarbonDioxideInWater) {
    // The coefficients are power laws in p fitted to the model at five
    // temperatures (25 C one of them): at 25 C and 10 MPa the fit lies 0.7 % off.
    const double model = property_data::co2_mass_fraction_spycher(298.16, 1e7, true);
    EXPECT_NEAR(co2_solubility(*pt, 100.0, 25.0, 0.0), model, 0.015 * model);
    // Between two temperature rows, on the gas branch (0.5 % off; over the
    // whole range of 10 to 100 C and 5 to 300 bar the fit stays within 15 %).
    const double gas = property_data::co2_mass_fraction_spycher(303.16, 3e6, false);
    EXPECT_NEAR(co2_solubility(*pt, 30.0, 30.0, 0.0), gas, 0.02 * gas);
    // The model itself agrees with the measured solubility at 25 C and 10 MPa
    // (mole fraction 0.024 to 0.026 in the data Spycher et al. fitted).
    const double x = property_data::co2_mole_fraction_spycher(298.15, 1e7, true);
    EXPECT_GT(x, 0.024);
    EXPECT_LT(x, 0.026);
}

}  // namespace
}  // namespace brisol::testing
