// WELLCONC on one cell of 1 m3 and 0.3 porosity: water (component 1) and its
// vapour (component 2) with a saturation curve of 50 to 150 °C and constant
// property tables. The latent heats are worked out from the table values the
// routine reads (TSAT, STOFFA); the mass moves between the phases by hand, and
// each phase's mass is evaluated with the densities the inventory takes.
#include "brisol/flowsolution/phase_change.h"

#include <functional>
#include <vector>

#include "brisol/model/well_record.h"
#include "brisol/properties/cell_helpers.h"
#include "brisol/properties/gas_properties.h"
#include "brisol/properties/liquid_properties.h"
#include "brisol/properties/thermo_tables.h"
#include "flowsolution_fixture.h"

namespace brisol::testing {
namespace {

class PhaseChangeTest : public FlowSolutionTest {
  public:
    void SetUp() override {
        FlowSolutionTest::SetUp();
        PropertyTest::grid(1, 1, 1, 2, true);
        auto& sc = st->STEUERCOM;
        sc.NPhase = 2;
        st->KOMPLIST.LIQLIST = {};
        st->KOMPLIST.GASLIST = {};
        st->KOMPLIST.LIQLIST[0] = 1;
        st->KOMPLIST.GASLIST[1] = 2;
        st->KOMPLIST.NGASCOMP = 1;
        st->STOFFDAT.ICONTROL = 1;
        st->STOFFDAT.IGASPART = 2;
        st->STOFFDAT.DENS[1] = 1000.0;
        st->STOFFDAT.MAXFRAC[1] = 1.0;
        st->STOFFDAT.RHOGAS0 = 1.2;
        st->STEUERZUS.ZCONST = 1.0;
        pt->SATTAB.SWRES[0] = 0.2;
        pt->SATTAB.SWGAS[0] = 0.9;
        auto& th = pt->THERMO90;
        th.SATN[1] = 2, th.SATFIRST[1] = 1;
        th.SATTHERM[0] = 50.0, th.SATTHERM[1] = 150.0, th.SATTHERM[2] = 1.0e4,
        th.SATTHERM[3] = 1.0e7;
        // Seven 3 x 3 matrices (corner and two temperatures, two pressures).
        th.GASFIRST[1] = 1, th.GASI[1] = 3, th.GASJ[1] = 3;
        const double values[7] = {2.0e6, 4.0e5, 2000.0, 1.0e-3, 1.0e-5, 950.0, 0.6};
        for (int k = 0; k < 7; ++k) {
            double* t = th.GASTHERM.data() + 9 * k;
            const double m[9] = {0.0, 0.0, 300.0, 1.0e3, values[k], values[k],
                                 1.0e8, values[k], values[k]};
            std::copy(m, m + 9, t);
        }
        th.NGASPLACES = 63;
        cph = {0.5, 0.0, 0.0}, conc1 = cph, sw = {0.5}, cim = {0.0, 0.0, 0.0};
        qheat = {-1.0}, pg = {2.0e5}, hnew = {2.0e5}, crock = {0.0, 0.0, 0.0};
        cliq = {0.0, 0.0, 4180.0}, rhorock = {0.0};
        well.assign(std::size_t(WellFields{3}.length()), 0.0);
    }
    double tsat() { return TSAT(*st, *pt, 2, pg[0]); }
    double h(double T) { return STOFFA(*st, *pt, 1, T, pg[0], 2); }
    double rho7(double T) { return STOFFA(*st, *pt, 7, T, pg[0], 2); }
    void temperature(double T) { cph[2] = conc1[2] = T; }
    void run() {
        WELLCONC(*st, *pt, cph, sw, ones, ones, ones, poro, ones, cim, hnew, qheat, ibound, 2.0,
                 well, pg, icode, irock, conc1, rhorock, crock, cliq, dp);
    }
    // Liquid and gas mass of the cell (kg) with the phase-change
    // concentrations, the pressures raised by dp once `raised`.
    double liquid(bool raised) {
        std::vector<double> p{hnew[0] + (raised ? dp[0] : 0.0)};
        return 0.3 * sw[0] * rhol(*st, *pt, p, 1, cph);
    }
    double gas(bool raised) {
        std::vector<double> p{pg[0] + (raised ? dp[0] : 0.0)};
        return 0.3 * (1.0 - sw[0]) * rhog(*st, *pt, p, 1, cph);
    }
    std::vector<double> cph, conc1, sw, cim, qheat, pg, hnew, crock, cliq, rhorock, well;
    std::vector<double> dp{-1.0};
    std::vector<double> ones{1.0}, poro{0.3};
    std::vector<int> ibound{1}, icode{1}, irock{1};
};

// Little liquid-held water evaporates at the saturation temperature: the
// liquid loses that mass alone, the gas holds it at a raised pressure.
TEST_F(PhaseChangeTest, EvaporationKeepsEachPhasesMass) {
    const double T = tsat();
    temperature(T);
    cph[0] = conc1[0] = 1.0e-4;  // little liquid-held water: a small latent heat
    rhorock = {2000.0}, crock[2] = 1000.0;
    const double L0 = liquid(false), G0 = gas(false);
    const double E = L0 * 1.0e-4;
    run();
    EXPECT_EQ(cph[0], 0.0);
    EXPECT_EQ(cph[1], 1.0);  // the only gas component
    EXPECT_NEAR(liquid(true), L0 - E, 1e-12 * L0);
    EXPECT_NEAR(gas(true), G0 + E, 1e-10 * G0);
    EXPECT_GT(dp[0], 0.0);
    EXPECT_EQ(pg[0], 2.0e5);  // the pressures come back unchanged
    EXPECT_EQ(hnew[0], 2.0e5);
    EXPECT_NEAR(qheat[0], -E * h(T), 1e-9 * E * h(T));
    EXPECT_EQ(conc1[2], T);
}

// Half the liquid is water 1 K above the saturation temperature: its latent
// heat is far above H / 100, so only the mass that the cell's heat of 1 K
// pays evaporates; the temperature is left to the heat equation.
TEST_F(PhaseChangeTest, LargeLatentHeatMovesWhatTheCellsHeatPays) {
    const double T = tsat() + 1.0;
    temperature(T);
    const double L0 = liquid(false), G0 = gas(false), A0 = L0 * cph[0];
    run();
    ASSERT_LT(qheat[0], 0.0);
    const double moved = A0 - liquid(true) * cph[0];
    EXPECT_NEAR(-qheat[0], moved * h(T), 1e-9 * moved * h(T));
    EXPECT_NEAR(liquid(true), L0 - moved, 1e-12 * L0);
    EXPECT_NEAR(gas(true), G0 + moved, 1e-9 * G0);
    // H of the cell as the routine forms it: liquid and gas heat capacity
    // over their saturations, no rock.
    const double cL = cpcell(*st, *pt, 3, hnew, 1, conc1, cliq);
    const double cG = cpgas(*st, *pt, conc1, 1, T, pg[0], 3);
    const double H = 0.5 * rhol(*st, *pt, hnew, 1, conc1) * cL + 0.5 * rhog(*st, *pt, pg, 1, conc1) * cG;
    EXPECT_NEAR(-qheat[0], H * 1.0, 1e-9 * H);
    EXPECT_EQ(conc1[2], T);
    EXPECT_EQ(cph[2], T);
    EXPECT_GT(cph[0], 0.0);  // the rest stays liquid-held
}

TEST_F(PhaseChangeTest, EvaporationNeverLeavesLessThanTheResidualSaturation) {
    temperature(tsat() + 1.0);
    cph[0] = conc1[0] = 0.9;
    rhorock = {2000.0}, crock[2] = 1.0e9;  // every latent heat is affordable
    run();
    EXPECT_NEAR(sw[0], 0.2, 1e-12);
    EXPECT_GT(cph[0], 0.0);
}

TEST_F(PhaseChangeTest, NoLiquidHeldComponent) {
    temperature(tsat() + 1.0);
    cph[0] = conc1[0] = 0.0;
    run();
    EXPECT_EQ(cph[1], 1.0);
    EXPECT_EQ(qheat[0], 0.0);
    EXPECT_EQ(sw[0], 0.5);
    EXPECT_EQ(dp[0], 0.0);
}

// The only gas component condenses below the saturation temperature: the
// liquid gains what the gas loses, and the gas keeps the mass it holds at
// the floor pressure of its density (1E4 Pa).
TEST_F(PhaseChangeTest, CondensationOfTheOnlyGasComponent) {
    const double T = tsat() - 10.0;
    temperature(T);
    rhorock = {2000.0}, crock[2] = 1.0e6;  // a large heat capacity keeps Q below H / 100
    const double L0 = liquid(false), G0 = gas(false), A0 = L0 * cph[0];
    run();
    const double D = liquid(true) - L0;
    ASSERT_GT(D, 0.0);
    EXPECT_NEAR(gas(true), G0 - D, 1e-9 * G0);
    EXPECT_NEAR(liquid(true) * cph[0], A0 + D, 1e-9 * L0);
    EXPECT_NEAR(pg[0] + dp[0], 1.0e4, 50.0);  // in the slightly smaller gas volume
    EXPECT_EQ(cph[1], 1.0);
    EXPECT_NEAR(qheat[0], D * h(T), 1e-9 * D * h(T));
}

TEST_F(PhaseChangeTest, CondensationBesideAnotherGasComponentStopsAtSlmax) {
    PropertyTest::grid(1, 1, 1, 3, true);
    st->KOMPLIST.GASLIST[2] = 3;
    st->KOMPLIST.NGASCOMP = 2;
    cph = {0.5, 0.6, 0.4, 0.0}, conc1 = cph, cim = {0, 0, 0, 0}, crock = {0, 0, 0, 0};
    cliq = {0, 0, 0, 4180.0};
    const double T = tsat() - 10.0;
    cph[3] = conc1[3] = T;
    rhorock = {2000.0}, crock[3] = 1.0e6;
    run();
    EXPECT_GT(sw[0], 0.5);
    EXPECT_LE(sw[0], 0.9);
    EXPECT_GT(qheat[0], 0.0);
}

TEST_F(PhaseChangeTest, InjectionWells) {
    // The cell is full of water and colder than the saturation temperature:
    // no phase change in the cell, QHEAT holds the wells' share alone.
    sw = {1.0};
    const double T = tsat() - 10.0;
    temperature(T);
    st->PAKETCOM.WELLON = true;
    st->STEUERCOM.NWELLS = 1;
    const WellFields wf{3};
    auto f = [&](int field) -> double& { return well[std::size_t(field - 1)]; };
    f(WellFields::WLAY) = 1, f(WellFields::WROW) = 1, f(WellFields::WCOL) = 1;
    f(WellFields::WQIN) = 2.0, f(WellFields::WQLIQ) = 2.0;
    f(wf.WCOMP(1)) = 1.0, f(wf.WCOMP(3)) = 40.0;
    run();
    EXPECT_EQ(qheat[0], 0.0);  // the whole rate stayed liquid
    f(WellFields::WQLIQ) = 1.5;
    run();
    const double hw = STOFFA(*st, *pt, 1, 40.0, hnew[0], 2);
    ASSERT_GT(hw, 0.0);
    std::vector<double> comp{1.0, 0.0, 40.0};
    EXPECT_NEAR(qheat[0], -hw * 0.5 * 1.0 * rholp(*st, *pt, 1.0e5, comp) * 2.0, 1e-6 * hw);
    EXPECT_EQ(cph[1], 0.0);
}

}  // namespace
}  // namespace brisol::testing
