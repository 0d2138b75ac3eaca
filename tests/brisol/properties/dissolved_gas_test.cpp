// Dissolved carbon dioxide: the solubility table and the per-cell partitioning.
#include "brisol/properties/dissolved_gas.h"

#include <gtest/gtest.h>

#include <cmath>

#include "brisol/properties/liquid_properties.h"
#include "property_fixture.h"

namespace brisol::testing {
namespace {

// Three cells; component 1 the gas (co2(g)), 2 the dissolved carbon dioxide.
class PropsGasloesTest : public PropertyTest {
protected:
    void SetUp() override {
        PropertyTest::SetUp();
        grid(1, 3, 1, 2, false);
        STOFFDAT& sd = st->STOFFDAT;
        sd.DENS[0] = 1000.0;
        sd.MAXFRAC[0] = 0.0;
        sd.DENS[1] = 1.95;
        sd.MAXFRAC[1] = 1.0;
        sd.MAXFRAC[2] = 0.08;
        sd.RHOGAS0 = 1.276;
        sd.ICO2 = 2;
        sd.IGASPART = 1;
        sd.ICONTROL = 0;
        st->KOMPLIST.GASLIST[0] = 1;
        st->KOMPLIST.LIQLIST[1] = 2;
        st->SCHALTER.TRANS = 'y';
        st->STEUERCOM.NPhase = 2;
        st->STEUERZUS.ZCONST = 1.0;
        st->TEMPKON.TCONST = 20.0;
        // The gas has a table of missing values only: its density is the ideal gas's.
        THERMO90& th = pt->THERMO90;
        th.GASTHERM.fill(TABLE_MARKER);
        th.GASFIRST[0] = 1;
        th.GASI[0] = 3;
        th.GASJ[0] = 3;
        th.NGASPLACES = 63;
        th.CRITTP[0] = {31.0, 73.8E5};
        // Breakpoints 10..50 °C, thresholds above every pressure (columns 3 and 4):
        // 10 per mille at 1 MPa and 50 at 10 MPa; row 2 twice that.
        for (int r = 0; r < 5; ++r) th.SOLCOEF[std::size_t(r)] = {1.0E4, 10.0 + 10.0 * r, 10.0, 50.0, 10.0, 50.0};
        th.SOLCOEF[1][2] = 20.0;
        th.SOLCOEF[1][3] = 100.0;
        th.SOLCOEF[5] = {0.1, 0.0, 1.0, 0.7, 1.0, 0.4};
        SATTAB& t = pt->SATTAB;
        t.SWRES[0] = 0.1;
        t.SWGAS[0] = 0.9;
        sw = {0.5, 0.5, 0.5};
        c = {1.0, 1.0, 1.0, 0.0, 0.0, 0.0};
    }
    void run() {
        GASLOES(*st, *pt, c, sw, ones, ones, ones, poro, poro, cimm, p, p, code, dom, c);
    }
    std::vector<double> sw, c;
    std::vector<double> ones = {1.0, 1.0, 1.0};
    std::vector<double> poro = {0.2, 0.2, 0.2};
    std::vector<double> cimm = std::vector<double>(6, 0.0);
    std::vector<double> p = {1.0E7, 1.0E7, 1.0E7};
    std::vector<int> code = {1, 1, 1};
    std::vector<int> dom = {1, 1, -1};
};

TEST_F(PropsGasloesTest, SolubilityFromTheTable) {
    const PropertyTables& t = *pt;
    // 0.1 bar and below: nothing dissolves.
    EXPECT_EQ(co2_solubility(t, 0.1, 20.0, 0.0), 0.0);
    EXPECT_EQ(co2_solubility(t, 50.0, -150.0, 0.0), 0.0);
    // At 1 and 10 MPa the coefficients themselves (per mille); power law between.
    EXPECT_NEAR(co2_solubility(t, 10.0, 5.0, 0.0), 0.010, 1e-12);
    EXPECT_NEAR(co2_solubility(t, 100.0, 5.0, 0.0), 0.050, 1e-12);
    EXPECT_NEAR(co2_solubility(t, 31.6227766, 5.0, 0.0), 0.010 * std::sqrt(5.0), 1e-9);
    // T1 exactly: row 1 alone; above it the interpolation towards row 2 starts at row 1.
    EXPECT_NEAR(co2_solubility(t, 10.0, 10.0, 0.0), 0.010, 1e-12);
    EXPECT_NEAR(co2_solubility(t, 10.0, 10.001, 0.0), 0.010 + 1.0E-6, 1e-12);
    EXPECT_NEAR(co2_solubility(t, 10.0, 15.0, 0.0), 0.015, 1e-12);
    // 95 per mille is capped at 0.08.
    pt->THERMO90.SOLCOEF[0][2] = 95.0;
    EXPECT_NEAR(co2_solubility(t, 10.0, 5.0, 0.0), 0.08, 1e-12);
    pt->THERMO90.SOLCOEF[0][2] = 10.0;
    // Salting-out below and above the salinity threshold.
    EXPECT_NEAR(co2_solubility(t, 10.0, 5.0, 0.03), 0.010 * (1.0 - 0.3 / double(0.3f) * 0.03), 1e-12);
    EXPECT_NEAR(co2_solubility(t, 10.0, 5.0, 0.2), 0.010 * (1.0 - 0.6 / double(0.3f) * 0.2), 1e-12);
}

// Coefficients that are not positive give no solubility, never NaN.
TEST_F(PropsGasloesTest, NonPositiveCoefficientsGiveNoSolubility) {
    for (const double coefficient : {0.0, -5.0}) {
        pt->THERMO90.SOLCOEF[0][2] = coefficient;
        EXPECT_EQ(co2_solubility(*pt, 10.0, 5.0, 0.0), 0.0) << coefficient;
        EXPECT_EQ(co2_solubility(*pt, 31.6227766, 5.0, 0.0), 0.0) << coefficient;
    }
    pt->THERMO90.SOLCOEF[0][3] = -50.0;  // the 10-MPa coefficient
    pt->THERMO90.SOLCOEF[0][2] = 10.0;
    EXPECT_EQ(co2_solubility(*pt, 100.0, 5.0, 0.0), 0.0);
}

// A cell without liquid (X = 0) takes up gas capacity but cannot hold
// dissolved carbon dioxide: its concentration becomes 0, nothing is divided by 0.
TEST_F(PropsGasloesTest, CellWithoutLiquidMassDividesByNothing) {
    code = {1, 0, 0};
    sw = {0.0, 0.5, 0.5};
    c[3] = 0.02;
    run();
    EXPECT_EQ(c[3], 0.0);
    EXPECT_TRUE(std::isfinite(sw[0])) << sw[0];
    EXPECT_TRUE(std::isfinite(c[0])) << c[0];
    EXPECT_EQ(c[0], 1.0);
}

TEST_F(PropsGasloesTest, UndersaturatedCellDissolvesGas) {
    code = {1, 0, 0};
    const double rho_l = rhol(*st, *pt, p, 1, c);
    run();
    // The capacity of the liquid at 100 bar and 20 °C is filled from the gas.
    const double S = co2_solubility(*pt, 100.0, 20.0, 0.0);
    const double Vp = 0.2;
    const double Vc = std::min(0.5 * Vp * 2.0 / (0.9 + 0.1), Vp * 0.5);
    const double dissolved = 1000.0 * S * Vc;  // all of it comes from the gas
    EXPECT_NEAR(c[3], dissolved / (rho_l * 0.5 * Vp), 1e-12);
    EXPECT_GT(sw[0], 0.5);  // the gas volume shrinks
    EXPECT_LT(sw[0], 1.0);
    EXPECT_EQ(c[0], 1.0);   // the only gas component stays the whole gas
}

TEST_F(PropsGasloesTest, OversaturatedCellReleasesIntoTheGasAboveItsSaturationTemperature) {
    code = {1, 0, 0};
    c[3] = 0.08;
    const double rho_l = rhol(*st, *pt, p, 1, c);
    run();
    const double S = co2_solubility(*pt, 100.0, 20.0, 0.0);
    const double Vp = 0.2;
    EXPECT_NEAR(c[3], 1000.0 * S * 0.5 * Vp / (rho_l * 0.5 * Vp), 1e-12);
    EXPECT_LT(sw[0], 0.5);  // gas released
    EXPECT_GE(sw[0], 0.1);
    // A large surplus at low gas density: the saturation keeps its residual floor.
    sw = {0.12, 0.5, 0.5};
    c[3] = 0.08;
    p = {1.0E6, 1.0E7, 1.0E7};
    run();
    EXPECT_GE(sw[0], 0.1);
    EXPECT_LT(c[3], 0.08);
}

TEST_F(PropsGasloesTest, InactiveAndLowPressureCellsAreLeftAlone) {
    c = {1.0, 1.0, 1.0, 0.05, 0.0, 0.0};
    code = {0, 0, 1};
    p = {1.0E7, 1.0E7, 1.0E4};
    run();
    // Cell 1 has transport code 0: its oversaturated liquid stays as it is.
    EXPECT_EQ(c[3], 0.05);
    EXPECT_EQ(sw[0], 0.5);
    // Cell 3 lies at 0.1 bar: solubility 0 and nothing dissolved, unchanged.
    EXPECT_EQ(c[5], 0.0);
    EXPECT_EQ(c[2], 1.0);
    EXPECT_EQ(sw[2], 0.5);
}

TEST_F(PropsGasloesTest, SaturatedCellIsLeftUnchanged) {
    // Full of water, no gas, nothing dissolved: capacity and content are both 0.
    sw = {1.0, 1.0, 1.0};
    c = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    run();
    EXPECT_EQ(sw, (std::vector<double>{1.0, 1.0, 1.0}));
    EXPECT_EQ(c, (std::vector<double>(6, 0.0)));
}

}  // namespace
}  // namespace brisol::testing
