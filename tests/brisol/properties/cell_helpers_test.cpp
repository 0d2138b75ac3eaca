// Density derivatives (their step sizes), specific-heat factors, face values.
#include "brisol/properties/cell_helpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "brisol/properties/cell_property.h"
#include "brisol/properties/gas_properties.h"
#include "brisol/properties/liquid_properties.h"
#include "property_fixture.h"

namespace brisol::testing {
namespace {

class PropsCellHelpersTest : public PropertyTest {
protected:
    void SetUp() override {
        PropertyTest::SetUp();
        grid(1, 1, 1, 2, true);
        STOFFDAT& sd = st->STOFFDAT;
        sd.DENS[0] = 1000.0;
        sd.MAXFRAC[0] = 0.0;
        sd.MAXFRAC[1] = 0.08;
        sd.MAXFRAC[2] = 1.0;
        sd.DENS[2] = 1.95;
        sd.RHOGAS0 = 1.276;
        st->KOMPLIST.LIQLIST[0] = 1;
        st->KOMPLIST.GASLIST[1] = 2;
        st->KOMPLIST.NGASCOMP = 1;
        st->STOFFDAT.ICO2 = 1;
        st->SCHALTER.TRANS = 'y';
        st->STEUERCOM.NPhase = 2;
        st->STEUERZUS.ZCONST = 1.0;
        C = {0.0, 1.0, 20.0};
    }
    // A liquid pressure law whose slope stops at PMAX.
    void pressure_law(double pmax) {
        DensityLaws& L = st->STOFFDAT.LAWS;
        L.RHP_P0 = 0.0;
        L.RHP_PMAX = pmax;
        L.RHP_RHO0 = 1000.0;
        L.RHP_RHOMAX = 1000.0 + 1.0E-3 * pmax;  // 1e-6 per Pa relative
    }
    std::vector<double> P = {1.0E5};
    std::vector<double> C;
};

TEST_F(PropsCellHelpersTest, PressureStepIsTheLargerOf1000PaAndOnePercent) {
    const double rho = 1000.0;  // no dissolved gas: the base density
    // The law ends 500 Pa above the cell pressure: a step of 1000 Pa sees half the slope.
    P = {5.0E4};
    pressure_law(5.05E4);
    EXPECT_NEAR(drhodp(*st, *pt, P, 1, C, 'l'), rho * 1.0E-6 * 0.5, 1e-12);
    EXPECT_EQ(P[0], 5.0E4);
    P = {1.0E6};
    pressure_law(1.0E6 + 5000.0);
    EXPECT_NEAR(drhodp(*st, *pt, P, 1, C, 'l'), rho * 1.0E-6 * 0.5, 1e-9);
    EXPECT_EQ(P[0], 1.0E6);
}

TEST_F(PropsCellHelpersTest, PressureDerivativeOfEachPhase) {
    // No pressure law: no liquid compressibility.
    EXPECT_EQ(drhodp(*st, *pt, P, 1, C, 'l'), 0.0);
    // The ideal gas is linear in pressure.
    EXPECT_NEAR(drhodp(*st, *pt, P, 1, C, 'g'), 1.95 / 1.0E5 * 273.16 / (20.0 + 273.16), 1e-15);
    EXPECT_EQ(drhodp(*st, *pt, P, 1, C, 'x'), 0.0);
}

TEST_F(PropsCellHelpersTest, ConcentrationStepAndItsDirection) {
    // From 0 the step is 1.0E-4 upwards.
    const double up = (rho_co2_water(1.0E-4, 20.0, 1.0E5, 1000.0) - rho_co2_water(0.0, 20.0, 1.0E5, 1000.0)) / 1.0E-4;
    EXPECT_DOUBLE_EQ(drhodc(*st, *pt, P, 1, C, 1), up);
    // At the reference concentration the step goes downwards (upwards nothing would change).
    C[0] = 0.08;
    const double down = (rho_co2_water(0.08 - 8.0E-4, 20.0, 1.0E5, 1000.0) - rho_co2_water(0.08, 20.0, 1.0E5, 1000.0)) / -8.0E-4;
    EXPECT_NEAR(drhodc(*st, *pt, P, 1, C, 1), down, 1e-9 * std::abs(down));
    EXPECT_GT(down, 0.0);
    EXPECT_EQ(C[0], 0.08);
    // The only gas component has the content 1 whatever its concentration.
    EXPECT_EQ(drhodc(*st, *pt, P, 1, C, 2), 0.0);
}

TEST_F(PropsCellHelpersTest, TemperatureStepIsOneDegreeOrOnePercent) {
    DensityLaws& L = st->STOFFDAT.LAWS;
    L.RHT_T0 = 0.0;
    L.RHT_RHO0 = 1000.0;
    // The law ends half a step above the temperature: half the slope.
    for (double T : {20.0, 300.0}) {
        const double d = std::max(1.0, T / 100.0);
        L.RHT_TMAX = T + 0.5 * d;
        L.RHT_RHOMAX = 1000.0 - 1.0 * L.RHT_TMAX;  // -1 kg/m3 per K
        C[2] = T;
        const double rho0 = rho_co2_water(0.0, T, 1.0E5, 1000.0);
        EXPECT_NEAR(drhodc(*st, *pt, P, 1, C, 3), rho0 * -1.0E-3 * 0.5, 1e-9) << T;
        EXPECT_EQ(C[2], T);
    }
    // -N_comptot: the gas density's temperature derivative with the same step (3 K at 300 °C).
    C[2] = 300.0;
    const double g0 = rhog(*st, *pt, P, 1, C);
    C[2] = 303.0;
    const double g1 = rhog(*st, *pt, P, 1, C);
    C[2] = 300.0;
    EXPECT_NEAR(drhodc(*st, *pt, P, 1, C, -3), (g1 - g0) / 3.0, 1e-15);
    // A quantity beyond the components that is not the temperature.
    EXPECT_EQ(drhodc(*st, *pt, P, 1, C, 4), 0.0);
}

TEST_F(PropsCellHelpersTest, SpecificHeatFactors) {
    std::vector<double> CP = {0.0, 0.0, 4180.0};
    EXPECT_EQ(cpcell(*st, *pt, 1, P, 1, C, CP), 1.0);
    EXPECT_EQ(cpcell(*st, *pt, 2, P, 1, C, CP), 1.0);
    EXPECT_EQ(cpcell(*st, *pt, 3, P, 1, C, CP), 4180.0);  // no vaporable component
    // A vaporable pair: mixed with the gas's specific heat (no table: its gas record).
    st->STOFFDAT.ICONTROL = 1;
    st->STOFFDAT.IGASPART = 2;
    pt->SPECIES.GASDATA[2][GAS_CP] = 844.0;
    C[0] = 0.25;
    EXPECT_NEAR(cpcell(*st, *pt, 3, P, 1, C, CP), 0.75 * 4180.0 + 0.25 * 844.0, 1e-9);
    const double vec[3] = {0.5, 1.0, 20.0};
    EXPECT_NEAR(cpcellp(*st, *pt, 3, P, 1, vec, CP, C), 0.5 * 4180.0 + 0.5 * 844.0, 1e-9);
    // The temperature slot: the gas components weighted by their concentrations.
    EXPECT_NEAR(cpgas(*st, *pt, C, 1, 20.0, 1.0E5, 3), 844.0, 1e-9);
}

TEST_F(PropsCellHelpersTest, FaceValuesOnATwoByTwoGrid) {
    grid(2, 2, 1, 1, false);
    const std::vector<double> A = {1.0, 3.0, 1.0, 1.0}, B = {2.0, 2.0, 4.0, 2.0}, Cc = {1.0, 1.0, 1.0, 1.0};
    double rm, rp, cm, cp, lm, lp, cell;
    FACEVAL6(*st, 1, 1, 1, A, B, Cc, rm, rp, cm, cp, lm, lp, cell, {}, {}, {}, {}, 1);
    EXPECT_EQ(cell, 2.0);
    EXPECT_EQ(rm, 0.0);  // row 1: no row- neighbour
    EXPECT_EQ(cm, 0.0);
    EXPECT_EQ(lm, 0.0);
    EXPECT_EQ(lp, 0.0);
    // Row+ neighbour is cell 3: w = 1 / (1 + 1), face = w 2 + (1 - w) 4.
    EXPECT_DOUBLE_EQ(rp, 3.0);
    // Column+ neighbour is cell 2: w = 2 / (2 + 2), face = w 1 + (1 - w) 3.
    EXPECT_DOUBLE_EQ(cp, 2.0);
    const std::vector<double> R = {5.0, 6.0, 7.0, 8.0}, Q = {9.0, 10.0, 11.0, 12.0}, L = {1, 1, 1, 1},
                              D = {0.5, 0.5, 0.5, 0.5};
    st->STEUERCOM.NPhase = 0;
    FACEVAL6(*st, 2, 2, 1, A, B, Cc, rm, rp, cm, cp, lm, lp, cell, R, Q, L, D, 0);
    EXPECT_EQ(rp, 8.0);
    EXPECT_EQ(rm, 6.0);
    EXPECT_EQ(cp, 12.0);
    EXPECT_EQ(cm, 11.0);
    EXPECT_EQ(lm, 0.0);
    EXPECT_EQ(cell, 1.0 * 2.0 * 0.5);
    FACEVAL6(*st, 1, 1, 1, A, B, Cc, rm, rp, cm, cp, lm, lp, cell, R, Q, L, D, 0);
    EXPECT_EQ(rm, 0.0);
}

// The property functions are handed to the generic phase routines as plain
// function pointers of the interface types; a call through one is the call itself.
TEST_F(PropsCellHelpersTest, PropertyFunctionsPassAsProcedureArguments) {
    const CellPropertyFn cell_fns[] = {rhol, rhog, etal, etag};
    const ComponentPropertyFn component_fns[] = {rholk, rhogk};
    const PointPropertyFn point_fns[] = {rholp, rhogp, etagp};
    EXPECT_EQ(cell_fns[0](*st, *pt, P, 1, C), rhol(*st, *pt, P, 1, C));
    EXPECT_EQ(cell_fns[1](*st, *pt, P, 1, C), rhog(*st, *pt, P, 1, C));
    EXPECT_EQ(cell_fns[2](*st, *pt, P, 1, C), etal(*st, *pt, P, 1, C));
    EXPECT_EQ(cell_fns[3](*st, *pt, P, 1, C), etag(*st, *pt, P, 1, C));
    EXPECT_EQ(component_fns[0](*st, *pt, P, 1, C, 1), rholk(*st, *pt, P, 1, C, 1));
    EXPECT_EQ(component_fns[1](*st, *pt, P, 1, C, 2), rhogk(*st, *pt, P, 1, C, 2));
    EXPECT_EQ(point_fns[0](*st, *pt, 1.0E5, C), rholp(*st, *pt, 1.0E5, C));
    EXPECT_EQ(point_fns[1](*st, *pt, 1.0E5, C), rhogp(*st, *pt, 1.0E5, C));
    EXPECT_EQ(point_fns[2](*st, *pt, 1.0E5, C), etagp(*st, *pt, 1.0E5, C));
}

TEST_F(PropsCellHelpersTest, VectorHelpers) {
    EXPECT_EQ(vabs3(0.0, 0.0, 0.0), 1.0);
    EXPECT_EQ(vabs3(3.0, 4.0, 12.0), 13.0);
    EXPECT_EQ(vabs3(1e-31, 0.0, 0.0), 1.0);
    EXPECT_EQ(quad(-3.0), 9.0);
}

}  // namespace
}  // namespace brisol::testing
