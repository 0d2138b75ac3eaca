// Budget of the block-centred flow package: storage against the mass change
// worked out by hand (pore volume times density change, water-table rise,
// saturation change), constant-head flows, zone inventories and the face
// flows and mean concentrations of boundary-budget zones.
#include "brisol/flowpackages/bcf2_budget.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "brisol/flowsolution/flow_system.h"
#include "brisol/model/property_records.h"
#include "brisol/properties/liquid_properties.h"
#include "brisol/properties/liquid_storage.h"
#include "brisol/properties/gas_properties.h"
#include "tests/brisol/flowpackages/flow_test_support.h"

namespace {

using namespace flowtest;

constexpr double G = double(9.81f);

class BCF2BudgetTest : public FlowTest {
  protected:
    static constexpr int N = 3;  // one row of three columns, one layer
    void SetUp() override {
        FlowTest::SetUp();
        brisol::STEUERCOM& sc = state.STEUERCOM;
        sc.NROW = 1;
        sc.NCOL = N;
        sc.NLAY = 1;
        sc.NCELL = N;
        sc.N_ncomp = 1;
        sc.N_comptot = 1;
        sc.NCELLCOMP = N;
        sc.IHEAT = 0;
        sc.IDUAL = 0;
        sc.NPhase = 0;
        sc.MAXBUDGET = 0;
        state.SCHALTER.TRANS = 'n';
        state.STOFFDAT.DENS[0] = 1000.0;
        state.STOFFDAT.VISC[0] = 1.0E-3;
        state.STOFFDAT.RHOGAS0 = 1.276;
        state.STOFFDAT.ETASATX = 1.8E-5;
        state.STEUERZUS.ZCONST = 1.0;
        state.TEMPKON.TCONST = 15.0;
        IBOUND.assign(N, 1);
        OTHER.assign(N, 1);
        P.assign(N, 5.0E5);
        Pold.assign(N, 5.0E5);
        SW.assign(N, 1.0);
        SWold.assign(N, 1.0);
        SWINV.assign(N, 1.0);
        DELR.assign(N, 100.0);
        DELC.assign(N, 100.0);
        THICK.assign(N, 10.0);
        SC1.assign(N, 0.0);
        SC2.assign(N, 2500.0);  // porosity 0.25 times the cell area
        HSAT.assign(N, 10.0);
        densflag.assign(N, 0);
        C.assign(N, 0.0);
        Cold.assign(N, 0.0);
        CIM.assign(N, 0.0);
        IMFRAC.assign(N, 0.0);
        IROCK.assign(N, 1);
        QROW.assign(N, 0.0);
        QCOL.assign(N, 0.0);
        QLAY.assign(N, 0.0);
        CROW.assign(N, 0.0);
        CCOL.assign(N, 0.0);
        CLAY.assign(N, 0.0);
        ZONECODE.assign(N, 0);
        ZONEFLAG.assign(10, 0);
        BUDTAB.assign(15 * 10, 0.0);
        BSUM.assign(54, 0.0);
        CSUM.assign(3 * 9, 0.0);
    }
    brisol::BudgetTable table() {
        return {state.ZEITCOM.BILNAM, state.ZEITCOM.BILVAL, state.ZEITCOM.NBIL};
    }
    const std::array<double, 4>& term(int t) { return state.ZEITCOM.BILVAL[std::size_t(t - 1)]; }
    brisol::BCF2BudgetArrays arrays() {
        return {IBOUND, OTHER,    P,        Pold,   SW,   SWold, SWINV, {DELC, DELR},
                THICK,  SC1,      SC2,      HSAT,   densflag, C, Cold,  CIM,
                IMFRAC, IROCK,    QROW,     QCOL,   QLAY, CROW,  CCOL,  CLAY,
                ZONECODE, ZONEFLAG, BUDTAB, BSUM,   CSUM};
    }
    void run(int mode, char phase, double DELT = 1.0, int KSTP = 2, int KPER = 1) {
        auto a = arrays();
        brisol::BCF2BUDGET(state, *pt, mode, phase, table(), a, DELT, KSTP, KPER);
    }
    double rec(int z, int slot) { return BUDTAB[std::size_t((z - 1) * 15 + slot - 1)]; }
    // A grid of nrow x ncol x nlay active cells, the arrays cleared, for the
    // tests that compare two forms of the same storage.
    void size_grid(int nrow, int ncol, int nlay) {
        const int n = nrow * ncol * nlay;
        brisol::STEUERCOM& sc = state.STEUERCOM;
        sc.NROW = nrow, sc.NCOL = ncol, sc.NLAY = nlay, sc.NCELL = n, sc.NCELLCOMP = n;
        for (auto* v : {&IBOUND, &OTHER, &IROCK}) v->assign(n, 1);
        densflag.assign(n, 0);
        ZONECODE.assign(n, 0);
        for (auto* v : {&P, &Pold, &SW, &SWold, &SWINV, &DELR, &DELC, &THICK, &SC1, &SC2, &HSAT,
                        &C, &Cold, &CIM, &IMFRAC, &QROW, &QCOL, &QLAY, &CROW, &CCOL, &CLAY})
            v->assign(n, 0.0);
    }
    // Levels of cell m that fill it, empty it and leave it partly saturated
    // by turns, above and below the top.
    void wave_levels(int m) {
        const std::size_t c = std::size_t(m);
        const double top = 1.0E5 + 1000.0 * G * 5.0;
        const double wave = std::sin(0.4 * m);
        Pold[c] = m % 3 == 0 ? top + 1.0E3 : 1.0E5 + 2.0E4 * std::abs(wave);
        P[c] = m % 3 == 0 ? top - 2.0E4 : Pold[c] + 500.0 * wave;
        HSAT[c] = 5.0 + 4.0 * std::abs(wave);
    }
    // The bits of the storage terms and the inventory of zone 1 of a liquid
    // budget over `a`.
    std::array<std::uint64_t, 5> storage_bits(brisol::BCF2BudgetArrays& a) {
        const auto bits = [](double x) { return std::bit_cast<std::uint64_t>(x); };
        std::fill(BUDTAB.begin(), BUDTAB.end(), 0.0);
        state.ZEITCOM.NBIL = 1;
        state.ZEITCOM.BILVAL = {};
        brisol::BCF2BUDGET(state, *pt, 0, 'l', table(), a, 2.0, 2, 1);
        return {bits(term(1)[0]), bits(term(1)[1]), bits(term(1)[2]), bits(term(1)[3]),
                bits(rec(1, 1))};
    }
    // Only the first cell takes part in the storage cases.
    void one_cell() { IBOUND = {1, 0, 0}; }

    std::unique_ptr<brisol::PropertyTables> pt = std::make_unique<brisol::PropertyTables>();
    std::vector<int> IBOUND, OTHER, densflag, IROCK, ZONECODE, ZONEFLAG;
    std::vector<double> P, Pold, SW, SWold, SWINV, DELR, DELC, THICK, SC1, SC2, HSAT, C, Cold, CIM,
        IMFRAC, QROW, QCOL, QLAY, CROW, CCOL, CLAY, BUDTAB, BSUM, CSUM;
};

TEST_F(BCF2BudgetTest, LiquidStorageIsTheMassChangeOfTheCell) {
    // The pore volume is 0.25 x 1e5 m3 = 25000 m3.
    const double rise = 1000.0;
    struct Case {
        const char* what;
        double p_old, p, S1, rhomax, in, out;
    } cases[] = {
        // Water table at mid-cell rising by 1000 Pa: S2 dh rho = S2 dp / g stored.
        {"water table", 1.0E5, 1.0E5 + rise, 0.0, 1000.0, 0.0, 2500.0 * rise / G},
        // Full cell, rigid pores, water 5 kg/m3 denser at 1e7 Pa than at 1e5 Pa:
        // the pore volume times the density change is released.
        {"compressible water", 5.0E5, 4.0E5, 0.0, 1005.0,
         25000.0 * 1000.0 * 5.0 / 1000.0 / 9.9E6 * 1.0E5, 0.0},
        // Full cell, incompressible water, specific storage 1e-4 1/m (S1 = 1e-4 x area):
        // b S1 S2 / (g A) per Pa, over the pore volume.
        {"elastic pores", 5.0E5, 4.0E5, 1.0, 1000.0, 2500.0 * 10.0 * 1.0 / (G * 1.0E4) * 1.0E5,
         0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        one_cell();
        state.ZEITCOM.NBIL = 1;
        state.ZEITCOM.BILVAL = {};
        auto& L = state.STOFFDAT.LAWS;
        L.RHP_P0 = 1.0E5;
        L.RHP_PMAX = 1.0E7;
        L.RHP_RHO0 = 1000.0;
        L.RHP_RHOMAX = c.rhomax;
        Pold[0] = c.p_old;
        P[0] = c.p;
        SC1[0] = c.S1;
        // A job in days books the same masses, its rates per day.
        state.STEUERCOM.SECPERUNIT = 86400.0;
        run(0, 'l', 2.0);
        EXPECT_EQ(state.ZEITCOM.BILNAM[0], "LIQUID:  STORAGE");
        EXPECT_NEAR(term(1)[0], c.in, 1e-7 * (c.in + c.out));
        EXPECT_NEAR(term(1)[1], c.out, 1e-7 * (c.in + c.out));
        EXPECT_NEAR(term(1)[2], c.in / 2.0, 1e-7 * (c.in + c.out));
        EXPECT_NEAR(term(1)[3], c.out / 2.0, 1e-7 * (c.in + c.out));
    }
}

// A fixed liquid over 150 cells (two blocks of 64 and a rest): water tables
// rising and falling, full cells releasing and storing elastically, levels
// that cross the top within the step (each part of the step in its own
// form), inactive and constant-head cells. Storage in, storage out and the
// inventory are the cells' terms summed in cell order, to the last bit.
TEST_F(BCF2BudgetTest, FixedLiquidSumsTheCellsInOrder) {
    const int n = 150;
    brisol::STEUERCOM& sc = state.STEUERCOM;
    sc.NCOL = n, sc.NCELL = n, sc.NCELLCOMP = n;
    state.ZEITCOM.NBIL = 1;
    state.ZEITCOM.BILVAL = {};
    for (auto* v : {&IBOUND, &OTHER, &densflag, &IROCK, &ZONECODE}) v->assign(n, 1);
    densflag.assign(n, 0);
    ZONECODE.assign(n, 0);
    for (auto* v : {&P, &Pold, &SW, &SWold, &SWINV, &DELR, &DELC, &THICK, &SC1, &SC2, &HSAT, &C,
                    &Cold, &CIM, &IMFRAC, &QROW, &QCOL, &QLAY, &CROW, &CCOL, &CLAY})
        v->assign(n, 0.0);
    const double top = 1.0E5 + 1000.0 * G * 5.0;  // the top of a 10 m cell at mid-cell pressure 1e5
    for (int m = 0; m < n; ++m) {
        const std::size_t c = std::size_t(m);
        THICK[c] = 10.0, DELR[c] = 100.0, DELC[c] = 100.0, SC2[c] = 2500.0;
        SC1[c] = 1.0 + 0.01 * (m % 7);
        const double wave = std::sin(0.4 * m);
        switch (m % 5) {
            case 0: Pold[c] = 1.0E5 + 2.0E4 * std::abs(wave), P[c] = Pold[c] + 500.0 * wave; break;
            case 1: Pold[c] = top + 1.0E5, P[c] = Pold[c] + 2.0E4 * wave; break;  // full
            case 2: Pold[c] = top + 1.0E3, P[c] = top - 2.0E4; break;            // falls below the top
            case 3: Pold[c] = top - 1.0E4, P[c] = top + 3.0E4; break;            // rises above it
            default: Pold[c] = P[c] = 1.0E5; break;                              // no change
        }
        HSAT[c] = 5.0 + 4.0 * std::abs(wave);
    }
    IBOUND[3] = 0, IBOUND[64] = -1, IBOUND[130] = 0, IBOUND[149] = -1;
    ASSERT_TRUE(brisol::fixed_liquid(state, *pt, P, C).fixed);
    run(1, 'l');  // the inventory only
    double M0 = 0.0;
    for (int m = 0; m < n; ++m)
        if (IBOUND[std::size_t(m)] > 0) M0 += 1000.0 * SC2[std::size_t(m)] * HSAT[std::size_t(m)];
    EXPECT_EQ(rec(1, 1), M0);
    std::fill(BUDTAB.begin(), BUDTAB.end(), 0.0);
    run(0, 'l', 2.0);
    double in = 0.0, out = 0.0;
    for (int m = 0; m < n; ++m) {
        const std::size_t c = std::size_t(m);
        if (IBOUND[c] <= 0) continue;
        const brisol::LiquidStorage ls =
            brisol::liquid_storage_at(P[c], SC1[c], SC2[c], 1000.0, DELC[c], DELR[c], 1000.0,
                                      1000.0, 0.0, THICK[c], Pold[c], HSAT[c], 1.0);
        const double dM = -(ls.rhs - ls.diag * P[c]);
        if (dM >= 0.0)
            in += dM;
        else
            out -= dM;
    }
    EXPECT_GT(in, 0.0);
    EXPECT_GT(out, 0.0);
    EXPECT_EQ(term(1)[0], in);
    EXPECT_EQ(term(1)[1], out);
    EXPECT_EQ(term(1)[2], in / 2.0);
    EXPECT_EQ(term(1)[3], out / 2.0);
    EXPECT_EQ(rec(1, 1), M0);
}

// Widths held one a row and one a column (CellWidths::per_cell off) give the
// storage terms and the inventory, bit for bit, of the same widths spread
// over every cell, with and without the transport porosity, on blocks of
// cells that run across rows.
TEST_F(BCF2BudgetTest, WidthsPerRowAndColumnGiveTheTermsOfWidthsPerCell) {
    const int nrow = 6, ncol = 25, n = nrow * ncol;
    size_grid(nrow, ncol, 1);
    std::vector<double> rows, columns, poro(std::size_t(n), 0.3);
    for (int i = 0; i < nrow; ++i) rows.push_back(20.0 + 7.0 * i);
    for (int j = 0; j < ncol; ++j) columns.push_back(50.0 + 3.0 * (j % 4) + j);
    for (int m = 0; m < n; ++m) {
        const std::size_t c = std::size_t(m);
        DELC[c] = rows[c / std::size_t(ncol)], DELR[c] = columns[c % std::size_t(ncol)];
        THICK[c] = 10.0, SC1[c] = 1.0 + 0.01 * (m % 7), SC2[c] = 0.25 * DELC[c] * DELR[c];
        wave_levels(m);
    }
    IBOUND[3] = 0, IBOUND[64] = -1;
    ASSERT_TRUE(brisol::fixed_liquid(state, *pt, P, C).fixed);
    for (const bool with_poro : {false, true}) {
        SCOPED_TRACE(with_poro);
        std::array<std::uint64_t, 5> result[2];
        for (const bool per_cell : {true, false}) {
            auto a = arrays();
            if (!per_cell)
                a.widths = {rows, columns, std::size_t(ncol), std::size_t(nrow), false};
            if (with_poro) a.PORO = poro;
            result[per_cell] = storage_bits(a);
        }
        EXPECT_NE(result[1][0], 0u);
        EXPECT_EQ(result[0], result[1]);
    }
}

// Storage and porosity held one value a layer (LayerValues per layer) give
// the storage terms and the inventory, bit for bit, of the same values spread
// over every cell, with and without the transport porosity, on blocks of
// cells that run across the layers.
TEST_F(BCF2BudgetTest, StoragePerLayerGivesTheTermsOfStoragePerCell) {
    const int nrow = 6, ncol = 25, nlay = 2, plane = nrow * ncol, n = plane * nlay;
    size_grid(nrow, ncol, nlay);
    const std::vector<double> s1 = {1.5, 0.02}, s2 = {1250.0, 600.0}, poro_layers = {0.3, 0.15};
    std::vector<double> poro(static_cast<std::size_t>(n));
    for (int m = 0; m < n; ++m) {
        const std::size_t c = std::size_t(m), k = c / std::size_t(plane);
        DELC[c] = 50.0, DELR[c] = 25.0 + double(m % 3);
        THICK[c] = 10.0, SC1[c] = s1[k], SC2[c] = s2[k], poro[c] = poro_layers[k];
        wave_levels(m);
    }
    IBOUND[3] = 0, IBOUND[164] = -1;
    ASSERT_TRUE(brisol::fixed_liquid(state, *pt, P, C).fixed);
    for (const bool with_poro : {false, true}) {
        SCOPED_TRACE(with_poro);
        std::array<std::uint64_t, 5> result[2];
        for (const bool per_cell : {true, false}) {
            auto a = arrays();
            if (with_poro) a.PORO = poro;
            if (!per_cell) {
                a.SC1 = brisol::LayerValues(s1, plane, false);
                a.SC2 = brisol::LayerValues(s2, plane, false);
                if (with_poro) a.PORO = brisol::LayerValues(poro_layers, plane, false);
            }
            result[per_cell] = storage_bits(a);
        }
        EXPECT_NE(result[1][0], 0u);
        EXPECT_EQ(result[0], result[1]);
    }
}

// A steady state books no storage change, but its cells hold fluid: the
// inventory of zone 1 and of the whole model is rho x SC2 x h per cell.
TEST_F(BCF2BudgetTest, SteadyStateBooksZeroStorageAndItsInventory) {
    state.STEUERCOM.ISS = 1;
    state.STEUERCOM.MAXBUDGET = 1;
    ZONEFLAG[0] = 1;
    ZONECODE = {1, 1, 1};
    P[0] = 1.0E5;
    const std::size_t record = 12 + 3;  // 12 leading values and 3 per quantity
    run(1, 'l');
    EXPECT_EQ(state.ZEITCOM.NBIL, 1);
    EXPECT_DOUBLE_EQ(BUDTAB[0], 3 * 1000.0 * 2500.0 * 10.0);
    EXPECT_DOUBLE_EQ(BUDTAB[record], 3 * 1000.0 * 2500.0 * 10.0);
    std::fill(BUDTAB.begin(), BUDTAB.end(), 0.0);
    run(0, 'l');
    EXPECT_EQ(state.ZEITCOM.NBIL, 3);  // storage and constant head, both zeros
    for (int t = 1; t <= 2; ++t)
        for (double v : term(t)) EXPECT_EQ(v, 0.0);
    EXPECT_EQ(state.ZEITCOM.BILNAM[1], "L:_CONSTANT HEAD");
    EXPECT_DOUBLE_EQ(BUDTAB[0], 3 * 1000.0 * 2500.0 * 10.0);
}

TEST_F(BCF2BudgetTest, ConstantHeadFlowsInAndOut) {
    IBOUND = {-1, 1, -1};
    QCOL = {3.0, 2.0, 0.0};  // 3 from cell 1 into cell 2, 2 from cell 2 into cell 3
    run(0, 'l', 4.0);
    EXPECT_EQ(state.ZEITCOM.BILNAM[1], "L:_CONSTANT HEAD");
    EXPECT_DOUBLE_EQ(term(2)[2], 3.0);
    EXPECT_DOUBLE_EQ(term(2)[3], 2.0);
    EXPECT_DOUBLE_EQ(term(2)[0], 12.0);
    EXPECT_DOUBLE_EQ(term(2)[1], 8.0);
}

TEST_F(BCF2BudgetTest, ZoneCodesListTheZonesOfACell) {
    state.STEUERCOM.MAXBUDGET = 3;
    ZONEFLAG = {1, 1, 1, 4, 0, 0, 0, 0, 0, 0};
    ZONECODE = {21, 0, -3};
    HSAT = {4.0, 2.0, 1.0};
    run(1, 'l');
    // Mobile liquid rho0 x SC2 x saturated thickness: 1e7, 5e6, 2.5e6 kg.
    EXPECT_DOUBLE_EQ(rec(1, 1), 1.0E7);
    EXPECT_DOUBLE_EQ(rec(2, 1), 1.0E7);
    EXPECT_DOUBLE_EQ(rec(3, 1), 0.0);
    EXPECT_DOUBLE_EQ(rec(4, 1), 1.75E7);  // the whole model holds every active cell
    EXPECT_EQ(state.ZEITCOM.NBIL, 1);     // inventory only: no terms
}

TEST_F(BCF2BudgetTest, TwoPhaseTermsAndTheirStorage) {
    state.STEUERCOM.NPhase = 2;
    one_cell();
    // Water incompressible, pores rigid: the water stored is rho Vp dS; the
    // gas stored Vp ((1 - S) rhog - (1 - So) rhog_old) of the ideal gas.
    SWold[0] = 0.6;
    SW[0] = 0.5;
    SWINV[0] = 0.5;
    Pold[0] = 2.0E5;
    P[0] = 3.0E5;
    run(0, 'l');
    run(0, 'g');
    ASSERT_EQ(state.ZEITCOM.NBIL, 5);
    EXPECT_EQ(state.ZEITCOM.BILNAM[0], "LIQUID:  STORAGE");
    EXPECT_EQ(state.ZEITCOM.BILNAM[1], "L:_CONSTANT HEAD");
    EXPECT_EQ(state.ZEITCOM.BILNAM[2], "   GAS:  STORAGE");
    EXPECT_EQ(state.ZEITCOM.BILNAM[3], "G:_CONSTANT HEAD");
    const double Vp = 25000.0;
    EXPECT_NEAR(term(1)[0], 1000.0 * Vp * 0.1, 1e-6);  // water released
    EXPECT_EQ(term(1)[1], 0.0);
    const double rg = brisol::rhog(state, *pt, P, 1, C);
    const double rgo = brisol::rhog(state, *pt, Pold, 1, Cold);
    const double gas = Vp * ((1.0 - 0.5) * rg - (1.0 - 0.6) * rgo);
    EXPECT_NEAR(term(3)[1], gas, 1e-6 * gas);  // gas taken into storage
    EXPECT_EQ(term(3)[0], 0.0);
}

TEST_F(BCF2BudgetTest, BoundaryZoneFlowsAndMeanConcentrations) {
    state.STEUERCOM.MAXBUDGET = 1;
    state.SCHALTER.TRANS = 'y';
    state.KOMPLIST.LIQLIST[0] = 1;
    ZONEFLAG[0] = -1;
    ZONECODE = {1, 0, 0};
    QCOL = {4.0, 0.0, 0.0};
    QROW = {-1.0, 0.0, 0.0};
    CCOL = {2.0E-6, 0.0, 0.0};
    CROW = {6.0E-6, 0.0, 0.0};
    // Step 1 of period 1: rates, no cumulative masses.
    run(0, 'l', 10.0, 1, 1);
    EXPECT_DOUBLE_EQ(rec(1, 1), 4.0);  // column
    EXPECT_DOUBLE_EQ(rec(1, 2), 1.0);  // minus the flow toward the next row
    EXPECT_DOUBLE_EQ(rec(1, 7), 0.0);
    EXPECT_DOUBLE_EQ(BSUM[0], 1.0);  // B1(1): row magnitudes
    EXPECT_DOUBLE_EQ(BSUM[9], 4.0);  // B2(1): column magnitudes
    // The concentrations of the first step carry no flow: the sums stay 0
    // and the mean is the sum divided by the unit factor, 0.
    EXPECT_DOUBLE_EQ(rec(1, 13), 0.0);
    // A later step: cumulative masses and flow-weighted means in mg/kg.
    std::fill(BSUM.begin(), BSUM.end(), 0.0);
    std::fill(CSUM.begin(), CSUM.end(), 0.0);
    state.ZEITCOM.NBIL = 1;
    run(0, 'l', 10.0, 2, 1);
    EXPECT_DOUBLE_EQ(rec(1, 7), 40.0);
    EXPECT_DOUBLE_EQ(rec(1, 8), 10.0);
    EXPECT_NEAR(rec(1, 13), 2.0E-6 / state.STEUERCOM.CONCFACT, 1e-9);  // column
    EXPECT_NEAR(rec(1, 14), 6.0E-6 / state.STEUERCOM.CONCFACT, 1e-9);  // row
    EXPECT_DOUBLE_EQ(rec(1, 15), 0.0);                                 // no layer flow
}

TEST_F(BCF2BudgetTest, GasMeanWithoutFlowKeepsTheSum) {
    state.STEUERCOM.NPhase = 1;
    state.STEUERCOM.MAXBUDGET = 1;
    state.SCHALTER.TRANS = 'y';
    state.KOMPLIST.GASLIST[0] = 1;
    ZONEFLAG[0] = -1;
    ZONECODE = {1, 0, 0};
    CSUM[1] = 3.0E-6;  // a column sum without a column flow
    auto a = arrays();
    brisol::BCF2FACEQ(state, 'g', a, 1.0, 2, 1);
    EXPECT_DOUBLE_EQ(rec(1, 13), 3.0E-6);
    // The liquid rule divides the same sum by the unit factor.
    state.KOMPLIST.LIQLIST[0] = 1;
    brisol::BCF2FACEQ(state, 'l', a, 1.0, 2, 1);
    EXPECT_NEAR(rec(1, 13), 3.0E-6 / state.STEUERCOM.CONCFACT, 1e-9);
}

TEST_F(BCF2BudgetTest, MeansBeyondTheSumsRoomAreMarked) {
    state.STEUERCOM.MAXBUDGET = 1;
    state.SCHALTER.TRANS = 'y';
    state.KOMPLIST.LIQLIST[0] = 1;
    ZONEFLAG[0] = -1;
    ZONECODE = {1, 0, 0};
    CSUM.assign(2, 0.0);  // room for no quantity
    auto a = arrays();
    brisol::BCF2FACEQ(state, 'l', a, 1.0, 2, 1);
    for (int s = 13; s <= 15; ++s) EXPECT_EQ(rec(1, s), -1.0E30);
}

}  // namespace

namespace {

// A converged transient step closes: one cell recharged at R per day, its
// liquid row (FLOWROW1PH) solved for the new pressure, the budget's storage
// equals the recharge mass, on the water table and in a confined cell.
TEST_F(BCF2BudgetTest, StorageOfTheSolvedRowEqualsTheRecharge) {
    for (double p_old : {1.0E5, 1.0E6}) {
        SCOPED_TRACE(p_old);
        brisol::STEUERCOM& sc = state.STEUERCOM;
        sc.NCOL = 1, sc.NCELL = 1, sc.NCELLCOMP = 1, sc.SECPERUNIT = 86400.0;
        state.PAKETCOM.RCHON = true;
        state.ZEITCOM.NBIL = 1;
        state.ZEITCOM.BILVAL = {};
        const double R = 0.2;  // m3 per day
        std::vector<double> delc{10.0}, delr{10.0}, thick{10.0}, z{0.0}, perm{1.0E-12};
        std::vector<double> plold{p_old}, pl{p_old}, conc{0.0}, ones{1.0}, zero{0.0};
        std::vector<double> ay{0.0}, ax{0.0}, az{0.0};
        std::vector<double> btw{p_old > 2.0E5 ? 10.0 : 5.0};
        std::vector<double> s1{1.0E-4 * 100.0}, s2{0.25 * 100.0}, rech{R};
        std::vector<int> irch{1}, flag{0}, ibound{1}, irock{1}, nb(12, 0), ia(9, 0);
        std::vector<double> sa(9, 0.0), rhs{0.0}, x0{0.0}, cf(3, 0.0), gf(3, 0.0), list(30, 0.0);
        brisol::FlowSystemArrays f;
        f.geometry = {{delc, delr}, thick, z, perm};
        f.levels = {plold, pl, {}, {}, {}, {}, conc, conc};
        f.faces = {ones, ones, ones, ay, ax, az, btw};
        f.area = {rech, irch, conc, irch, zero, zero, zero, flag};
        f.S1 = s1;
        f.S2 = s2;
        f.lists = {list, list, list, list};
        f.IBOUND = ibound;
        f.IROCK = irock;
        f.neighbours = nb;
        f.SA = sa;
        f.IA = ia;
        f.rhs = rhs;
        f.x0 = x0;
        f.CF = cf;
        f.GF = gf;
        std::vector<double> rho{0.0}, eta{0.0};
        f.rho = rho;
        f.eta = eta;
        const double DELT = 1.0;
        brisol::FLOWROW1PH(state, *pt, DELT * sc.SECPERUNIT, f);
        const double p = rhs[0] / sa[0];  // the row of a lone cell
        ASSERT_GT(p, p_old);

        IBOUND = {1};
        P = {p};
        Pold = {p_old};
        DELR = delr, DELC = delc, THICK = thick, SC1 = s1, SC2 = s2, HSAT = btw;
        densflag = {0};
        C = Cold = {0.0};
        run(0, 'l', DELT);
        EXPECT_NEAR(term(1)[3], R * 1000.0, 1e-9 * R * 1000.0);  // kg per day into storage
        EXPECT_EQ(term(1)[2], 0.0);
    }
}

}  // namespace
