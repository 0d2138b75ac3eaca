// Mass inventory: cell masses and heat by hand, zone membership, storage
// signs, the time weighting over two steps, discrepancies, and the adsorbed
// and immobile terms of several components.
#include "brisol/output/mass_inventory.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "brisol/model/property_records.h"

namespace brisol {
namespace {

class MassInventTest : public ::testing::Test {
  protected:
    static constexpr int N = 2;  // two cells of 1 m3 in one row
    void SetUp() override {
        auto& sc = st->STEUERCOM;
        sc.NLAY = 1, sc.NROW = 1, sc.NCOL = N, sc.NCELL = N;
        components(1, 0);
        sc.NPhase = 0, sc.IDUAL = 0, sc.MAXBUDGET = 0;
        sc.cno = sc.cnoad = 0.5;
        st->SCHALTER.TRANS = 'y';
        st->STOFFDAT.DENS[0] = 1000.0;
        st->STOFFDAT.VISC[0] = 1.0E-3;
        for (int k = 1; k <= 2; ++k) {
            st->STOFFDAT.DENS[std::size_t(k)] = 1000.0;
            st->STOFFDAT.VISC[std::size_t(k)] = 1.0E-3;
            st->STOFFDAT.MAXFRAC[std::size_t(k)] = 1.0;
        }
        st->TEMPKON.TCONST = 10.0;
        st->KOMPLIST.LIQLIST[0] = 1;
        one.assign(N, 1.0);
        PORO.assign(N, 0.25);
        zero.assign(N, 0.0);
        P.assign(N, 2.0E5);
        BULK = {2000.0};
        CODES.assign(2 * N, 1);
        ZONECODE.assign(N, 0);
        ZONEFLAG.assign(10, 0);
    }
    void components(int ncomp, int heat) {
        auto& sc = st->STEUERCOM;
        sc.N_ncomp = ncomp, sc.IHEAT = heat, sc.N_comptot = ncomp + heat;
        sc.NCELLCOMP = N * sc.N_comptot;
        const std::size_t nc = std::size_t(sc.NCELLCOMP);
        Cn.assign(nc, 0.0), Co.assign(nc, 0.0), CIMn.assign(nc, 0.0), CIMo.assign(nc, 0.0);
        R.assign(nc, 0.25), EXCH.assign(nc, 0.0), CPM.assign(nc, 0.0), CPW.assign(nc, 0.0);
        BUDTAB.assign(10 * std::size_t(12 + 3 * sc.N_comptot), 0.0);
        if (heat) st->KOMPLIST.LIQLIST[std::size_t(sc.N_comptot - 1)] = sc.N_comptot;
    }
    MassInventArrays arrays() {
        return {one,  one, one, PORO,  PORIM,    one,      one,    one, P,
                P,    P,   P,   Cn,    Co,       CIMn,     CIMo,   R,   EXCH,
                BULK, CPM, CPW, CODES, ZONECODE, ZONEFLAG, BUDTAB, {},  SP1, SP2};
    }
    void run(int mode, int stepindex = 1, double dt = 1.0) {
        MASSINVENT(*st, *st->properties, mode, arrays(), 0, 0, stepindex, dt, totals);
    }
    double rec(int z, int v) {
        return BUDTAB[std::size_t(z - 1) * std::size_t(12 + 3 * st->STEUERCOM.N_comptot) +
                      std::size_t(v - 1)];
    }
    double& table(int t, int c) { return transport_budget(st->BILANZCOM, t, c); }
    double& C(std::vector<double>& v, int q, int m) { return v[std::size_t((q - 1) * N + m - 1)]; }
    // Cell 1 goes from 1e-3 to 2e-3 in every component; cell 2 holds none.
    void one_cell_change() {
        for (int q = 1; q <= st->STEUERCOM.N_ncomp; ++q) C(Co, q, 1) = 1.0E-3, C(Cn, q, 1) = 2.0E-3;
    }

    std::unique_ptr<State> st = std::make_unique<State>();
    std::vector<double> one, PORO, zero, P, BULK, Cn, Co, CIMn, CIMo, R, EXCH, CPM, CPW, BUDTAB;
    std::vector<double> PORIM{0.0, 0.0}, SP1{0.0, 0.0}, SP2{0.0, 0.0};
    std::vector<int> CODES, ZONECODE, ZONEFLAG;
    MassTotals totals;
};

TEST_F(MassInventTest, ComponentMassGoesToItsZones) {
    // V 1 m3, porosity 0.25, 1000 kg/m3, mass fraction 1e-3: 0.25 kg per cell.
    st->STEUERCOM.MAXBUDGET = 3;
    ZONEFLAG = {1, 1, -1, 0, 0, 0, 0, 0, 0, 4};
    ZONECODE = {12, 3};
    Cn = {1.0E-3, 1.0E-3};
    Co = Cn;
    run(1);
    EXPECT_NEAR(rec(1, 4), 0.25, 1e-12);
    EXPECT_NEAR(rec(2, 4), 0.25, 1e-12);
    EXPECT_EQ(rec(3, 4), 0.0);           // a zone flagged negative receives nothing
    EXPECT_NEAR(rec(4, 4), 0.5, 1e-12);  // the whole model: both cells
    EXPECT_EQ(rec(4, 6), 0.0);           // initial mode: no adsorbed mass
    for (int t = 1; t <= 22; ++t)
        for (int c = 1; c <= 12; ++c) EXPECT_EQ(table(t, c), 0.0);  // table untouched
}

TEST_F(MassInventTest, ZoneNumbersAsTheZoneInputWritesThem) {
    st->STEUERCOM.MAXBUDGET = 2;
    ZONEFLAG = {1, 1, 0, 0, 0, 0, 0, 0, 0, 0};
    ZONECODE = {1, 2};
    Cn = {1.0E-3, 2.0E-3};
    run(1);
    EXPECT_NEAR(rec(1, 4), 0.25, 1e-12);
    EXPECT_NEAR(rec(2, 4), 0.5, 1e-12);
    EXPECT_NEAR(rec(3, 4), 0.75, 1e-12);
}

TEST_F(MassInventTest, HeatOfACellByHand) {
    components(1, 1);
    // Water 1000 kg/m3 at 4200 J/(kg K), porosity 0.25, matrix 2000 kg/m3 at
    // 800 J/(kg K), 10 degrees: 10 (0.25 x 4.2e6 + 1.6e6) J = 26.5 MJ per cell.
    C(Cn, 2, 1) = C(Cn, 2, 2) = 10.0;
    C(CPW, 2, 1) = C(CPW, 2, 2) = 4200.0;
    C(CPM, 2, 1) = C(CPM, 2, 2) = 800.0;
    CODES[3] = 0;  // no heat of a cell with temperature code 0
    run(1);
    EXPECT_NEAR(rec(1, 10), 26.5, 1e-9);
}

TEST_F(MassInventTest, StorageSignsAndHeatStorageInMegajoules) {
    components(1, 1);
    C(Cn, 1, 1) = 2.0E-3, C(Co, 1, 1) = 1.0E-3;  // cell 1 gains solute
    C(Cn, 1, 2) = 1.0E-3, C(Co, 1, 2) = 3.0E-3;  // cell 2 loses it
    R.assign(R.size(), 0.25);                    // no sorption: R = porosity
    C(Cn, 2, 1) = 11.0, C(Co, 2, 1) = 10.0;
    C(CPW, 2, 1) = 4200.0, C(CPM, 2, 1) = 800.0;
    CODES[3] = 0;
    run(0, 0, 2.0);
    // 0.25 x 1000 x 1e-3 / 2 = 0.125 kg per time unit stored, 0.25 released.
    EXPECT_NEAR(table(19, 6), -0.125, 1e-12);
    EXPECT_NEAR(table(19, 5), 0.25, 1e-12);
    EXPECT_NEAR(table(20, 5), 0.0, 1e-15);
    // Fluid heat 0.25 x 4.2e6 J/K x 1 K / 2, matrix 1.6e6 / 2, into storage (OUT), in MJ.
    EXPECT_NEAR(table(19, 10), -0.525, 1e-9);
    EXPECT_NEAR(table(20, 10), -0.8, 1e-9);
    EXPECT_NEAR(table(19, 2), -0.25, 1e-12);  // cumulative over the step of 2
}

TEST_F(MassInventTest, TimeWeightingOverTwoSteps) {
    // Step index 0: weights 1; step 1: cnoad and cno 0.5.
    table(1, 5) = 10.0, table(2, 5) = 4.0;
    run(0, 0);
    EXPECT_DOUBLE_EQ(table(1, 5), 10.0);
    EXPECT_DOUBLE_EQ(table(1, 7), 10.0);
    EXPECT_DOUBLE_EQ(table(2, 5), 4.0);
    EXPECT_DOUBLE_EQ(table(2, 7), 4.0);
    table(1, 5) = 20.0, table(2, 5) = 8.0;
    run(0, 1);
    // Term 1: 0.5 x 20 + 0.5 x 10 = 15 (previous 20), then 0.5 x 15 + 0.5 x 20.
    EXPECT_DOUBLE_EQ(table(1, 5), 17.5);
    EXPECT_DOUBLE_EQ(table(1, 7), 15.0);
    EXPECT_DOUBLE_EQ(table(2, 5), 6.0);
    EXPECT_DOUBLE_EQ(table(2, 7), 8.0);
    EXPECT_DOUBLE_EQ(table(1, 6), 0.0);
    EXPECT_DOUBLE_EQ(table(1, 8), 0.0);
    EXPECT_DOUBLE_EQ(table(1, 1), 27.5);
    EXPECT_DOUBLE_EQ(totals.RATEIN, 23.5);
    EXPECT_DOUBLE_EQ(totals.CUMIN, 27.5 + 10.0);
    EXPECT_DOUBLE_EQ(totals.RATEDISC, 200.0);
}

TEST_F(MassInventTest, Discrepancies) {
    EXPECT_NEAR(budget_discrepancy(100.0, -98.0), 2.0202020, 1e-7);
    EXPECT_EQ(budget_discrepancy(0.0, 0.0), 0.0);
}

TEST_F(MassInventTest, AdsorbedStorageUsesEachComponentsCoefficient) {
    components(2, 0);
    st->KOMPLIST.LIQLIST[1] = 2;
    one_cell_change();
    C(R, 1, 1) = 1.25;  // sorbed share 1.0
    C(R, 2, 1) = 0.75;  // sorbed share 0.5
    run(0, 0);
    // Solute 0.25 kg and adsorbed (R - 0.25) x 1000 x 1e-3 per component, all stored.
    EXPECT_NEAR(table(19, 6), -0.5, 1e-12);
    EXPECT_NEAR(table(20, 6), -(1.0 + 0.5), 1e-12);
    EXPECT_NEAR(rec(1, 6), 1000.0 * 2.0E-3 * 1.0 + 1000.0 * 2.0E-3 * 0.5, 1e-12);
}

TEST_F(MassInventTest, ImmobileMassCountsOnceInDualDomainMode) {
    st->STEUERCOM.IDUAL = 1;
    PORIM = {0.1, 0.1};
    CIMn = {1.0E-3, 1.0E-3};
    Cn = {1.0E-3, 1.0E-3};
    run(1);
    // Without an immobile region of its own: V phim rho Cim = 0.1 kg per cell.
    EXPECT_NEAR(rec(1, 5), 0.2, 1e-12);
    EXPECT_NEAR(rec(1, 4), 0.5, 1e-12);
    // With one (exchange coefficient given): phim V rho Cim, once.
    std::fill(BUDTAB.begin(), BUDTAB.end(), 0.0);
    EXCH = {1.0, 1.0};
    run(1);
    EXPECT_NEAR(rec(1, 5), 0.2, 1e-12);
}

// A separate immobile region (exchange coefficient given) whose water goes
// from 1e-3 to 2e-3 in both cells of 1 m3, phi_im 0.1, the mobile water
// unchanged: its solute storage is phi_im V rho dC = 0.1 kg per cell. Its
// sorbed storage follows the immobile rows' sorption term W (linear: rhob K1 =
// 2000 x 1e-4 = 0.2): V W rho dC = 0.2 kg per cell, 0 without sorption, and
// the adsorbed inventory V W rho Cim. The mobile storage coefficient (0.25)
// plays no part in either.
TEST_F(MassInventTest, SeparateImmobileRegionStoresWhatItsRowsHold) {
    struct Case {
        int isotherm;
        double k1, sorbed;  // K1 (m3/kg) and the sorbed storage per cell (kg)
    };
    for (const Case& c : {Case{0, 0.0, 0.0}, Case{1, 0.0, 0.0}, Case{1, 1.0E-4, 0.2}}) {
        SCOPED_TRACE(testing::Message() << "isotherm " << c.isotherm << ", K1 " << c.k1);
        st->STEUERCOM.IDUAL = 1;
        st->ZEITCOM.ISOTHM = c.isotherm;
        st->BILANZCOM = BILANZCOM{};
        std::fill(BUDTAB.begin(), BUDTAB.end(), 0.0);
        PORIM = {0.1, 0.1};
        EXCH = {1.0, 1.0};
        SP1 = {c.k1, c.k1};
        Cn = Co = {1.0E-3, 1.0E-3};
        CIMo = {1.0E-3, 1.0E-3};
        CIMn = {2.0E-3, 2.0E-3};
        run(0, 0);
        EXPECT_NEAR(table(19, 6), -2.0 * 0.1, 1e-12);
        EXPECT_NEAR(table(19, 5), 0.0, 1e-12);
        EXPECT_NEAR(table(20, 6), -2.0 * c.sorbed, 1e-12);
        EXPECT_NEAR(table(20, 5), 0.0, 1e-12);
        EXPECT_NEAR(rec(1, 5), 2.0 * 0.1 * 1000.0 * 2.0E-3, 1e-12);
        EXPECT_NEAR(rec(1, 6), 2.0 * 2.0 * c.sorbed, 1e-12);
    }
}

}  // namespace
}  // namespace brisol
