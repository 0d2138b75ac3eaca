// Liquid densities and viscosity: fallbacks, laws, mixing and dissolved CO2.
#include "brisol/properties/liquid_properties.h"

#include <gtest/gtest.h>

#include "property_fixture.h"

namespace brisol::testing {
namespace {

class PropsLiquidTest : public PropertyTest {
protected:
    void SetUp() override {
        PropertyTest::SetUp();
        // Two cells; component 1 a salt, 2 dissolved carbon dioxide, 3 a tracer
        // without a density law; the temperature last when heat is on.
        grid(1, 2, 1, 3, false);
        STOFFDAT& sd = st->STOFFDAT;
        sd.MAXFRAC[0] = 0.0;
        sd.DENS[0] = 1000.0;
        sd.VISC[0] = 1.0E-3;
        sd.MAXFRAC[1] = 0.2;
        sd.DENS[1] = 1150.0;
        sd.VISC[1] = 2.0E-3;
        sd.MAXFRAC[2] = 0.08;
        sd.DENS[2] = 1010.0;
        sd.VISC[2] = 1.1E-3;
        sd.MAXFRAC[3] = 0.0;
        for (int k = 1; k <= 3; ++k) st->KOMPLIST.LIQLIST[std::size_t(k - 1)] = k;
        st->TEMPKON.TCONST = 20.0;
        P = {1.0E5, 5.05E6};
    }
    void heat(bool on) {
        grid(1, 2, 1, 3, on);
        C.assign(std::size_t(st->STEUERCOM.NCELLCOMP), 0.0);
    }
    void set_laws() {
        DensityLaws& L = st->STOFFDAT.LAWS;
        L.RHP_P0 = 1.0E5;
        L.RHP_PMAX = 1.0E7;
        L.RHP_RHO0 = 1000.0;
        L.RHP_RHOMAX = 1005.0;
        L.RHP_ETA0 = 1.0E-3;
        L.RHP_ETAMAX = 1.2E-3;
        L.RHT_T0 = 20.0;
        L.RHT_TMAX = 100.0;
        L.RHT_RHO0 = 1000.0;
        L.RHT_RHOMAX = 960.0;
        L.RHT_ETA0 = 1.0E-3;
        L.RHT_ETAMAX = 0.3E-3;
    }
    double& c(int k, int cell) { return C[std::size_t((k - 1) * st->STEUERCOM.NCELL + cell - 1)]; }

    std::vector<double> P;
    std::vector<double> C = std::vector<double>(6, 0.0);
};

// The mixing rule of the dissolved carbon dioxide written per kilogram of
// solution: the water's volume plus the apparent molar volume of the gas,
// which is the water's molar volume times (1 + A1 + A2 P).
double co2_water_per_kilogram(double w, double T, double P, double rho0) {
    const double TK = T + 273.16;
    const double A1 = 0.0003838402 * TK * TK - 0.5595385 * TK + 304.29268 - 72044.305 / TK +
                      6300338.8 / (TK * TK);
    const double A2 = -5.7709332E-6 * TK * TK + 0.0082764653 * TK - 4.3813556 + 1014.4907 / TK -
                      86777.045 / (TK * TK);
    const double Vw = 18.01528 / rho0 * 1.0E-3;                    // m3/mol
    const double Vphi = Vw * (1.0 + A1 + A2 * std::max(P / 1.0E6, 0.01));
    const double volume = (1.0 - w) / rho0 + w / 44.0095E-3 * Vphi;  // m3 per kg
    return 1.0 / volume;
}

// A vaporable liquid of 800 kg/m3 (component 3, linked to its own table) at
// 30 wt% in water: 1/rho = 0.3/800 + 0.7/1000, rho = 930.23 kg/m3, from the
// cell form, the recharge form and the point form alike.
TEST_F(PropsLiquidTest, VaporableLiquidCountsItsMassFractionOnce) {
    heat(false);
    st->STEUERCOM.ICOMPBOTH = 3;
    THERMO90& th = pt->THERMO90;
    th.PAIRLINK[2] = 3;
    th.GASTHERM.fill(TABLE_MARKER);
    const double table[9] = {0.0, 0.0, 100.0, 1.0E5, 800.0, 800.0, 1.0E6, 800.0, 800.0};
    std::copy(table, table + 9, th.GASTHERM.begin() + 5 * 9);  // kind 6: liquid density
    th.GASFIRST[2] = 1;
    th.GASI[2] = 3;
    th.GASJ[2] = 3;
    th.NGASPLACES = 63;
    const double curve[6] = {0.0, 50.0, 100.0, 1.0E5, 5.0E5, 1.0E6};
    std::copy(curve, curve + 6, th.SATTHERM.begin());
    th.SATFIRST[2] = 1;
    th.SATN[2] = 3;
    st->STOFFDAT.MAXFRAC[3] = 1.0;
    c(3, 1) = 0.3;
    const double expected = 1.0 / (0.3 / 800.0 + 0.7 / 1000.0);
    EXPECT_NEAR(expected, 930.23, 0.005);
    const struct {
        const char* form;
        double rho;
    } cases[] = {{"rhol", rhol(*st, *pt, P, 1, C)},
                 {"rhol0", rhol0(*st, *pt, P, 1, C)},
                 {"rholp", rholp(*st, *pt, P[0], std::vector<double>{0.0, 0.0, 0.3})}};
    for (const auto& k : cases) EXPECT_NEAR(k.rho, expected, 1e-9) << k.form;
    EXPECT_TRUE(console().empty()) << console();
}

TEST_F(PropsLiquidTest, NegativeCellAndCellZeroGiveTheBaseValues) {
    heat(true);
    set_laws();
    c(1, 1) = 0.1;
    c(4, 1) = 80.0;
    for (int cell : {0, -1, -2}) {
        EXPECT_EQ(rhol(*st, *pt, P, cell, C), 1000.0) << cell;
        EXPECT_EQ(etal(*st, *pt, P, cell, C), 1.0E-3) << cell;
    }
}

TEST_F(PropsLiquidTest, PressureLawWithoutComponents) {
    heat(false);
    set_laws();
    for (int k = 1; k <= 3; ++k) st->KOMPLIST.LIQLIST[std::size_t(k - 1)] = 0;
    // 1 + (1005 - 1000) / 1000 / (1e7 - 1e5) (5.05e6 - 1e5) = 1.0025
    EXPECT_NEAR(rhol(*st, *pt, P, 2, C), 1000.0 * 1.0025, 1e-9);
    EXPECT_NEAR(rhol(*st, *pt, P, 1, C), 1000.0, 1e-12);
    // Above the second reference pressure the law is held.
    P[1] = 5.0E7;
    EXPECT_NEAR(rhol(*st, *pt, P, 2, C), 1005.0, 1e-9);
    EXPECT_NEAR(etal(*st, *pt, P, 2, C), 1.2E-3, 1e-15);
}

TEST_F(PropsLiquidTest, TemperatureLawScaledByTheVaporableShare) {
    heat(true);
    set_laws();
    for (int k = 1; k <= 3; ++k) st->KOMPLIST.LIQLIST[std::size_t(k - 1)] = 0;
    st->STOFFDAT.ICONTROL = 1;
    c(1, 1) = 0.25;
    c(4, 1) = 60.0;
    // 1 + (1 - 0.25) (960 - 1000) / 1000 / 80 (60 - 20)
    EXPECT_NEAR(rhol(*st, *pt, P, 1, C), 1000.0 * (1.0 - 0.75 * 0.02), 1e-9);
    // rholk and rhol0 take the law without the vaporable share.
    EXPECT_NEAR(rholk(*st, *pt, P, 1, C, 1), 1000.0 * 0.98, 1e-9);
    // Equal reference temperatures switch the law off.
    st->STOFFDAT.LAWS.RHT_TMAX = 20.0;
    EXPECT_NEAR(rhol(*st, *pt, P, 1, C), 1000.0, 1e-12);
    // The cell temperature is held at 500 °C.
    st->STOFFDAT.LAWS.RHT_TMAX = 600.0;
    c(4, 1) = 800.0;
    const double at500 = rhol(*st, *pt, P, 1, C);
    c(4, 1) = 500.0;
    EXPECT_DOUBLE_EQ(rhol(*st, *pt, P, 1, C), at500);
}

TEST_F(PropsLiquidTest, DissolvedCarbonDioxideAtFivePercentAndTwentyDegrees) {
    const double rho = rho_co2_water(0.05, 20.0, 1.0E5, 1000.0);
    EXPECT_NEAR(rho, co2_water_per_kilogram(0.05, 20.0, 1.0E5, 1000.0), 1e-3);
    // About 1 % denser than the water, not the 5 % of a molar volume near 1.8 cm3/mol.
    EXPECT_GT(rho, 1005.0);
    EXPECT_LT(rho, 1020.0);
    // Hand calculation: V = 1.80438 at 293.16 K and 0.1 MPa, x = 0.021, Vw = 18.015 cm3/mol.
    EXPECT_NEAR(rho, 1013.24, 0.05);
    for (double T : {5.0, 50.0, 80.0}) {
        for (double Pa : {1.0E5, 1.0E7}) {
            EXPECT_NEAR(rho_co2_water(0.03, T, Pa, 998.0), co2_water_per_kilogram(0.03, T, Pa, 998.0),
                        2e-3)
                << T << " " << Pa;
        }
    }
    EXPECT_DOUBLE_EQ(rho_co2_water(0.0, 20.0, 1.0E5, 998.0), 998.0);
    // 300 °C and 400 °C both use TK = 500 K; 5000 Pa uses 0.01 MPa.
    EXPECT_DOUBLE_EQ(rho_co2_water(0.05, 300.0, 1.0E6, 1000.0),
                     rho_co2_water(0.05, 400.0, 1.0E6, 1000.0));
    EXPECT_DOUBLE_EQ(rho_co2_water(0.05, 20.0, 5000.0, 1000.0),
                     rho_co2_water(0.05, 20.0, 1.0E4, 1000.0));
    EXPECT_NE(rho_co2_water(0.05, 80.0, 1.0E6, 1000.0), rho_co2_water(0.05, 79.0, 1.0E6, 1000.0));
}

TEST_F(PropsLiquidTest, CarbonDioxideComponentReplacesTheBaseDensity) {
    heat(false);
    st->STOFFDAT.ICO2 = 2;
    c(2, 1) = 0.05;
    c(2, 2) = 0.5;  // above the reference concentration 0.08
    const double expected = rho_co2_water(0.05, 20.0, 1.0E5, 1000.0);
    EXPECT_DOUBLE_EQ(rhol(*st, *pt, P, 1, C), expected);
    EXPECT_DOUBLE_EQ(rholk(*st, *pt, P, 1, C, 2), expected);
    EXPECT_DOUBLE_EQ(rhol(*st, *pt, P, 2, C), rho_co2_water(0.08, 20.0, 5.05E6, 1000.0));
    // Recharge water carries no carbon dioxide.
    std::vector<double> crch = {0.0, 0.0, 0.05, 0.05, 0.0, 0.0};
    EXPECT_DOUBLE_EQ(rhol0(*st, *pt, P, 1, crch), 1000.0);
    const double vec[3] = {0.0, 0.05, 0.0};
    EXPECT_DOUBLE_EQ(rholp(*st, *pt, 1.0E5, vec), 1000.0);
}

// A run without transport keeps one element of the recharge concentrations:
// the recharge density takes them as 0 in every column, as a full array of zeros.
TEST_F(PropsLiquidTest, RechargeWithoutConcentrationsTakesThemAsZero) {
    heat(false);
    set_laws();
    st->STOFFDAT.MAXFRAC[0] = 0.01;
    const std::vector<double> none(1, 0.0), zeros(6, 0.0);
    for (int column : {1, 2}) {
        SCOPED_TRACE(column);
        EXPECT_EQ(rhol0(*st, *pt, P, column, none), rhol0(*st, *pt, P, column, zeros));
    }
    EXPECT_NE(rhol0(*st, *pt, P, 1, none), rhol0(*st, *pt, P, 2, none));  // by the pressure law
}

TEST_F(PropsLiquidTest, ComponentDensitiesAndLinearViscosity) {
    heat(false);
    set_laws();
    // rholk: the component's density under the pressure law; not liquid: the base.
    EXPECT_NEAR(rholk(*st, *pt, P, 2, C, 1), 1150.0 * 1.0025, 1e-9);
    st->KOMPLIST.LIQLIST[0] = 0;
    EXPECT_NEAR(rholk(*st, *pt, P, 2, C, 1), 1000.0 * 1.0025, 1e-9);
    st->KOMPLIST.LIQLIST[0] = 1;
    // etal: linear between the base and the reference concentration, held there.
    struct Case {
        double c, eta;
    } cases[] = {{0.1, 1.5E-3}, {0.2, 2.0E-3}, {0.4, 2.0E-3}, {1.0E-21, 1.0E-3}, {-0.1, 1.0E-3}};
    for (const Case& k : cases) {
        c(1, 1) = k.c;
        EXPECT_NEAR(etal(*st, *pt, P, 1, C), k.eta, 1e-15) << k.c;
    }
    // A tracer whose reference concentration equals the base one changes nothing.
    c(1, 1) = 0.0;
    c(3, 1) = 0.5;
    EXPECT_NEAR(etal(*st, *pt, P, 1, C), 1.0E-3, 1e-15);
    EXPECT_NEAR(rhol(*st, *pt, P, 1, C), 1000.0, 1e-12);
}

}  // namespace
}  // namespace brisol::testing
