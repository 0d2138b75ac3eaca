// Package budgets: hand-worked mass rates of water of 1000 kg/m3.
#include "brisol/flowpackages/package_budgets.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "brisol/model/property_records.h"
#include "brisol/model/well_record.h"
#include "tests/brisol/flowpackages/flow_test_support.h"

namespace {

using namespace flowtest;

class PackageBudgetTest : public FlowTest {
protected:
    void SetUp() override {
        FlowTest::SetUp();
        brisol::STEUERCOM& sc = state.STEUERCOM;
        sc.NROW = 1;
        sc.NCOL = 2;
        sc.NLAY = 2;
        sc.NCELL = 4;
        sc.N_ncomp = 1;
        sc.N_comptot = 1;
        sc.IHEAT = 0;
        sc.IDUAL = 0;
        sc.NCELLCOMP = 4;
        sc.NPhase = 0;
        state.STOFFDAT.DENS[0] = 1000.0;
        state.STOFFDAT.VISC[0] = 1.0E-3;
        HNEW.assign(4, 2.0E5);
        HEAD.assign(4, 20.0);
        CONC.assign(4, 0.0);
        IBOUND = {1, 1, 1, 1};
    }
    brisol::BudgetTable table() {
        return {state.ZEITCOM.BILNAM, state.ZEITCOM.BILVAL, state.ZEITCOM.NBIL};
    }
    const std::array<double, 4>& term(int t) { return state.ZEITCOM.BILVAL[std::size_t(t - 1)]; }

    std::unique_ptr<brisol::PropertyTables> pt = std::make_unique<brisol::PropertyTables>();
    std::vector<double> HNEW, HEAD, CONC;
    std::vector<int> IBOUND;
};

TEST_F(PackageBudgetTest, WellsOfEveryKindInTheLiquidTerm) {
    const brisol::WellFields wf{1};
    struct Row {
        double lay, row, col, q;
    } rows[] = {
        {1, 1, 1, 2.0},    // injection: 2000 kg in
        {1, 1, 2, -0.5},   // production: 500 kg out
        {1, -1, 1, 7.0},   // heat well: nothing
        {1, 1, -1, 7.0},   // probe well: nothing
        {2, 1, 2, 9.0},    // cell inactive: nothing
    };
    IBOUND[3] = 0;
    std::vector<double> WELL(5 * std::size_t(wf.length()), 0.0);
    for (int n = 1; n <= 5; ++n) {
        wf.at(WELL, n, 1) = rows[n - 1].lay;
        wf.at(WELL, n, 2) = rows[n - 1].row;
        wf.at(WELL, n, 3) = rows[n - 1].col;
        wf.at(WELL, n, brisol::WellFields::WQLIQ) = rows[n - 1].q;
    }
    brisol::WEL1BUDGET(state, *pt, 5, WELL, IBOUND, 2.0, table(), HNEW, HNEW, CONC);
    EXPECT_EQ(state.ZEITCOM.NBIL, 2);  // one term in the liquid-only model
    EXPECT_EQ(state.ZEITCOM.BILNAM[0], "    Liqu\xED" "d-WELLS");
    EXPECT_DOUBLE_EQ(term(1)[2], 2000.0);
    EXPECT_DOUBLE_EQ(term(1)[3], 500.0);
    EXPECT_DOUBLE_EQ(term(1)[0], 4000.0);
    EXPECT_DOUBLE_EQ(term(1)[1], 1000.0);
}

TEST_F(PackageBudgetTest, DrainAtItsElevationAndAboveIt) {
    // 7 + 1 reals per drain: layer, row, column, elevation, C, flow, conc, spare.
    std::vector<double> DRAI{1, 1, 1, 20.0, 1.0, -3.0, 0.0, 0.0,  // head = elevation: nothing
                             1, 1, 2, 15.0, 1.0, -0.25, 0.0, 0.0};
    brisol::DRN1BUDGET(state, *pt, 2, DRAI, IBOUND, 1.0, table(), HNEW, HEAD);
    EXPECT_EQ(state.ZEITCOM.BILNAM[0], "_         DRAINS");
    EXPECT_DOUBLE_EQ(term(1)[2], 0.0);
    EXPECT_DOUBLE_EQ(term(1)[3], 250.0);
}

TEST_F(PackageBudgetTest, RechargeOptionThreeAndNegativeRecharge) {
    IBOUND = {0, 1, 0, 1};  // column 1 has no active cell
    std::vector<double> RECH{5.0, -0.002};
    std::vector<int> IRCH{1, 1};
    std::vector<double> CRCH{0.0, 0.0};
    brisol::RCH1BUDGET(state, *pt, 3, RECH, IRCH, IBOUND, 1.0, table(), HNEW, CONC, CRCH);
    EXPECT_EQ(state.ZEITCOM.BILNAM[0], "_       RECHARGE");
    EXPECT_DOUBLE_EQ(term(1)[2], 0.0);
    EXPECT_DOUBLE_EQ(term(1)[3], 2.0);  // -0.002 m3 at the cell's 1000 kg/m3
}

TEST_F(PackageBudgetTest, RiverAndHeadDependentBoundaryTerms) {
    std::vector<double> RIVR{1, 1, 1, 25.0, 1.0, 10.0, 0.5, 0.0,
                             1, 1, 2, 25.0, 1.0, 30.0, 0.25, 0.0};
    brisol::RIV1BUDGET(state, *pt, 2, RIVR, IBOUND, 1.0, table(), HNEW, HEAD, CONC);
    EXPECT_EQ(state.ZEITCOM.BILNAM[0], "   RIVER LEAKAGE");
    EXPECT_DOUBLE_EQ(term(1)[2], 750.0);
    std::vector<double> BNDS{1, 1, 1, 25.0, 1.0, 0.1, 0.0, 0.0,
                             1, 1, 2, 15.0, 1.0, -0.2, 0.0, 0.0,
                             0, 1, 2, 15.0, 1.0, -9.0, 0.0, 0.0};  // layer 0: skipped
    brisol::GHB1BUDGET(state, *pt, 3, BNDS, IBOUND, 1.0, table(), HNEW, CONC);
    EXPECT_EQ(state.ZEITCOM.NBIL, 3);
    EXPECT_EQ(state.ZEITCOM.BILNAM[1], " HEAD_DEP BOUNDS");
    EXPECT_DOUBLE_EQ(term(2)[2], 100.0);
    EXPECT_DOUBLE_EQ(term(2)[3], 200.0);
}

// A gas model of two gas components of different standard density: the gas
// well term takes the well gas going in and the cell gas coming out, a gas
// boundary its own composition both ways.
class GasBudgetTest : public PackageBudgetTest {
protected:
    void SetUp() override {
        PackageBudgetTest::SetUp();
        brisol::STEUERCOM& sc = state.STEUERCOM;
        sc.N_ncomp = 2;
        sc.N_comptot = 2;
        sc.NCELLCOMP = 8;
        sc.NPhase = 1;
        sc.IREALGAS = 0;
        state.SCHALTER.TRANS = 'y';
        state.STEUERZUS.ZCONST = 1.0;
        state.TEMPKON.TCONST = 15.0;
        brisol::STOFFDAT& sd = state.STOFFDAT;
        sd.RHOGAS0 = 1.276;
        sd.DENS[1] = 1.95;
        sd.DENS[2] = 1.25;
        sd.MAXFRAC[1] = sd.MAXFRAC[2] = 1.0;
        sd.VISC[1] = sd.VISC[2] = 1.8E-5;
        state.KOMPLIST.GASLIST[0] = 1;
        state.KOMPLIST.GASLIST[1] = 2;
        state.KOMPLIST.NGASCOMP = 2;
        CONC = {0, 0, 0, 0, 1, 1, 1, 1};  // every cell holds component 2
        IBOUND = {1, 1, 1, 1, 1, 1, 0, 1};  // liquid block, gas block
    }
};

TEST_F(GasBudgetTest, GasWellsInTheGasTermOnly) {
    const brisol::WellFields wf{2};
    struct Row {
        double lay, row, col, q;
    } rows[] = {
        {-1, 1, 1, 2.0},   // gas injection of component 1: 2 x 1.95 in
        {-1, 1, 2, -1.0},  // production of the cell gas: 1.25 out
        {-1, -1, 1, 5.0},  // heat well: nothing
        {-1, 1, -2, 5.0},  // probe well: nothing
        {-2, 1, 1, -4.0},  // gas cell inactive: nothing
    };
    for (int nphase : {1, 2}) {
        SCOPED_TRACE(nphase);
        state.STEUERCOM.NPhase = nphase;
        state.ZEITCOM.NBIL = 1;
        state.ZEITCOM.BILVAL = {};
        std::vector<double> WELL(5 * std::size_t(wf.length()), 0.0);
        for (int n = 1; n <= 5; ++n) {
            wf.at(WELL, n, 1) = rows[n - 1].lay;
            wf.at(WELL, n, 2) = rows[n - 1].row;
            wf.at(WELL, n, 3) = rows[n - 1].col;
            wf.at(WELL, n, wf.WCOMP(1)) = 1.0;
            wf.at(WELL, n, wf.WQGAS()) = rows[n - 1].q;
        }
        brisol::WEL1BUDGET(state, *pt, 5, WELL, IBOUND, 2.0, table(), HNEW, HNEW, CONC);
        ASSERT_EQ(state.ZEITCOM.NBIL, 3);
        EXPECT_EQ(state.ZEITCOM.BILNAM[0], "    Liqu\xED" "d-WELLS");
        EXPECT_EQ(term(1)[2], 0.0);
        EXPECT_EQ(state.ZEITCOM.BILNAM[1], "       Gas-WELLS");
        EXPECT_NEAR(term(2)[2], 3.9, 1e-12);
        EXPECT_NEAR(term(2)[3], 1.25, 1e-12);
        EXPECT_NEAR(term(2)[0], 7.8, 1e-12);
        EXPECT_NEAR(term(2)[1], 2.5, 1e-12);
    }
}

TEST_F(GasBudgetTest, GasBoundaryAtTheStandardDensityOfItsOwnGas) {
    // 7 + 2 reals: layer (negative: gas), row, column, head, C, flow, composition, spare.
    std::vector<double> BNDS{-1, 1, 1, 0.0, 1.0, 2.0, 1.0, 0.0, 0.0,   // in: 2 x 1.95
                             -1, 1, 2, 0.0, 1.0, -1.0, 1.0, 0.0, 0.0,  // out: 1.95, not the cell gas
                             0, 1, 2, 0.0, 1.0, -9.0, 1.0, 0.0, 0.0};  // layer 0: skipped
    brisol::GHB1BUDGET(state, *pt, 3, BNDS, IBOUND, 1.0, table(), HNEW, CONC);
    EXPECT_NEAR(term(1)[2], 3.9, 1e-12);
    EXPECT_NEAR(term(1)[3], 1.95, 1e-12);
}

}  // namespace
