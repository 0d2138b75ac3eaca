// Well index, WELLLAYER and the total wells: hand-worked values.
#include "brisol/flowsolution/well_terms.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "brisol/properties/gas_properties.h"
#include "brisol/properties/liquid_properties.h"
#include "brisol/properties/saturation_tables.h"
#include "tests/brisol/flowsolution/flowsolution_fixture.h"

namespace brisol::testing {
namespace {

// DELR x DELC / 3.1416 = 100: rE = 10 m.
const double DR = 10.0 * double(3.1416f);
const double DC = 10.0;

struct IndexCase {
    const char* name;
    double skin, radius, hori, limit;
    double F;     // expected well factor (0: not checked)
    double WI;    // expected index (per K)
    bool bad;
    const char* record;  // expected error record of row 3, "" for none
};

TEST(WellIndex, TableOfVerticalAndHorizontalWells) {
    const double K = 2.0E-12, BOT = 10.0;
    const IndexCase cases[] = {
        {"vertical", 0.0, 0.1, 0.0, 0.0, 4.1051702, double(6.2832f) * BOT / 4.1051702, false, ""},
        {"no limit", 0.0, 0.1, 0.0, -1.0E30, 0.0, 0.0, false, ""},
        {"strong negative skin", -4.2, 0.1, 0.0, 0.0, 0.0, 0.0, true,
         " ERROR in well-no=   3, rE= 1.000E+01, rB= 1.000E-01, skin=-4.200E+00"},
        {"radius 0 with a limit", 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, true,
         " ERROR in well-no=   3, rE= 1.000E+01, rB= 0.000E+00, skin= 0.000E+00"},
        {"horizontal", 0.0, 0.1, 100.0, 0.0, 0.3937, double(6.2832f) * BOT / 0.39365, false, ""},
        {"horizontal, skin -0.5", -0.5, 0.1, 100.0, 0.0, 0.0, 0.0, true,
         " ERROR in well-no=   3, rE= 1.000E+01, rB= 6.746E+00, skin=-5.000E-01"},
    };
    for (const IndexCase& c : cases) {
        SCOPED_TRACE(c.name);
        const WellIndex w = well_index(K, DR, DC, BOT, c.limit, c.skin, c.radius, c.hori, 1.0);
        EXPECT_EQ(w.bad, c.bad);
        if (c.F != 0.0) {
            EXPECT_NEAR(w.F, c.F, 1.0E-4);
        }
        EXPECT_NEAR(w.WI / K, c.WI, c.WI * 2.0E-4 + 1.0E-12);
        if (c.bad) {
            EXPECT_EQ(w.WI, 0.0);
            EXPECT_EQ(well_index_error_record(3, w, c.skin), c.record);
        }
    }
    // The vertical factor exactly: ln 100 - 0.5.
    const WellIndex v = well_index(K, DR, DC, BOT, 0.0, 0.0, 0.1, 0.0, 1.0);
    EXPECT_NEAR(v.rE, 10.0, 1.0E-12);
    EXPECT_NEAR(v.F, std::log(100.0) - 0.5, 1.0E-12);
    EXPECT_DOUBLE_EQ(v.WI, K * double(6.2832f) * BOT / v.F);
    // The horizontal example: a = 50.00016, R = 6.7455.
    const WellIndex h = well_index(K, DR, DC, BOT, 0.0, 0.0, 0.1, 100.0, 1.0);
    EXPECT_NEAR(h.radius, 6.7455, 1.0E-4);
}

class WellLayerTest : public FlowSolutionTest {};

TEST_F(WellLayerTest, LayerOneAndTheTenPercentBand) {
    grid(1, 1, 2);
    std::vector<double> HY{1.0, 1.0}, BOT{2.0, 2.0}, Vcont(2, 0.0);
    // u = 0.5*2/1 + 0.5*2/1 = 2; Kv = Vcont * 1 * 2.
    struct {
        double vcont, beta;
    } cases[] = {
        {0.5, 1.0},                       // Kv = K
        {0.54, 1.0},                      // 8 % above: within the band
        {0.45, 1.0},                      // 10 % below: Kv < K
        {0.56, std::sqrt(1.0 / 1.12)},    // 12 % above
        {2.0, 0.5},                       // Kv = 4 K
    };
    for (const auto& c : cases) {
        Vcont[0] = c.vcont;
        EXPECT_NEAR(WELLLAYER(*st, 1, 1, 2, HY, BOT, LayerValues{Vcont}), c.beta, 1.0E-12)
            << c.vcont;
        EXPECT_EQ(WELLLAYER(*st, 1, 1, 1, HY, BOT, LayerValues{Vcont}), 1.0);
    }
}

// The leakance held one value a layer gives each cell the anisotropy of the
// same leakance held per cell, bit for bit: on a grid of 2 x 3 cells a layer,
// every cell of layer 2 reads the value of layer 1.
TEST_F(WellLayerTest, LeakancePerLayerReadsAsPerCell) {
    grid(2, 3, 2);
    std::vector<double> HY(12, 1.0), BOT(12, 2.0), per_cell(12, 0.0);
    std::fill_n(per_cell.begin(), 6, 2.0);
    const std::vector<double> per_layer{2.0, 0.0};
    const LayerValues cells = LayerValues::of(per_cell, true, st->STEUERCOM);
    const LayerValues layers = LayerValues::of(per_layer, false, st->STEUERCOM);
    for (int i = 1; i <= 2; ++i)
        for (int j = 1; j <= 3; ++j) {
            const double beta = WELLLAYER(*st, j, i, 2, HY, BOT, cells);
            EXPECT_EQ(beta, 0.5) << i << ' ' << j;  // Kv = 4 K
            EXPECT_EQ(std::bit_cast<std::uint64_t>(WELLLAYER(*st, j, i, 2, HY, BOT, layers)),
                      std::bit_cast<std::uint64_t>(beta))
                << i << ' ' << j;
        }
}

// Total wells on a 1 x 3 grid, two-phase pressures (Pa) so that the
// well-bottom values are pressures; injection rows (kr = 1).
class TotalWellTest : public FlowSolutionTest {
  public:
    void SetUp() override {
        FlowSolutionTest::SetUp();
        grid(1, 3, 1, 2);
        wf.nc = st->STEUERCOM.N_comptot;
        HNEW = {2.0E5, 2.0E5, 3.0E5};
        PG = HNEW;
        SW.assign(3, 1.0);
        IROCK.assign(3, 1);
        BOT.assign(3, 10.0);
        TOP.assign(3, 0.0);
        HY = {1.0E-12, 1.0E-12, 3.0E-12};
        HEATCOND.assign(3, 2.0);
        CONC.assign(3 * std::size_t(wf.nc), 0.0);
        IBOUND.assign(6, 1);
        ICODE.assign(12, 1);
        WORK.assign(2 * 9, 0.0);
    }
    void rows(int n) {
        st->STEUERCOM.NWELLS = n;
        WELL.assign(std::size_t(n * wf.length()), 0.0);
        for (int r = 1; r <= n; ++r) {
            f(r, WellFields::WLAY) = 1;
            f(r, WellFields::WROW) = 1;
            f(r, WellFields::WCOL) = r;
            f(r, wf.WLIMIT()) = -1.0E30;
            f(r, wf.WBOTTOM()) = -1.0E30;
            f(r, wf.WTOTNO()) = 1;
        }
    }
    double& f(int n, int field) { return wf.at(WELL, n, field); }
    double& rec(int t, int field) { return WORK[std::size_t(t - 1) * 9 + std::size_t(field - 1)]; }
    void run(int mode, double dt = 0.0) {
        WELLPMEAN(*st, *pt, mode, WORK, WELL, SW, IROCK, BOT, HNEW, PG, CONC, IBOUND, ICODE, TOP,
                  HEATCOND, HY, dt);
    }

    WellFields wf;
    std::vector<double> WELL, WORK, HNEW, PG, SW, BOT, TOP, HY, HEATCOND, CONC;
    std::vector<int> IROCK, IBOUND, ICODE;
};

TEST_F(TotalWellTest, EqualMembersShareHalfEachAndAnInactiveMemberKeepsItsRate) {
    rows(3);
    f(1, WellFields::WQIN) = 4.0;
    f(2, WellFields::WQIN) = 2.0;
    f(3, WellFields::WQIN) = 7.0;
    IBOUND[2] = 0;  // cell of row 3 inactive
    // Equal conductances, equal cell pressures, a common well bottom.
    for (int r = 1; r <= 3; ++r) {
        f(r, wf.WCONDL()) = 5.0;
        f(r, wf.WBOTTOM()) = 2.5E5;
    }
    run(0);
    EXPECT_EQ(st->STEUERCOM.NTOTWELL, 1);
    EXPECT_DOUBLE_EQ(rec(1, TQTOTAL), 6.0);
    EXPECT_DOUBLE_EQ(rec(1, TPMEAN), 2.5E5);
    EXPECT_DOUBLE_EQ(rec(1, TNMEMB), 2.0);
    EXPECT_DOUBLE_EQ(rec(1, TCSUM), 2 * 5.0 * 0.5E5);
    run(1);
    EXPECT_DOUBLE_EQ(f(1, WellFields::WQIN), 3.0);
    EXPECT_DOUBLE_EQ(f(2, WellFields::WQIN), 3.0);
    EXPECT_DOUBLE_EQ(f(3, WellFields::WQIN), 7.0);
    EXPECT_DOUBLE_EQ(rec(1, TQTOTAL), 6.0);  // mode 1 keeps the total rate
}

TEST_F(TotalWellTest, SharesByPermeabilityWithoutConductances) {
    rows(3);
    for (int r = 1; r <= 3; ++r) f(r, WellFields::WQIN) = 10.0 / 3.0;
    // No well-bottom values: TPMEAN -1e30, pm = WLIMIT (none): shares kh.
    run(0);
    EXPECT_EQ(rec(1, TPMEAN), -1.0E30);
    EXPECT_EQ(rec(1, TNMEMB), 0.0);
    run(1);
    EXPECT_NEAR(f(1, WellFields::WQIN), 2.0, 1e-12);
    EXPECT_NEAR(f(2, WellFields::WQIN), 2.0, 1e-12);
    EXPECT_NEAR(f(3, WellFields::WQIN), 6.0, 1e-12);
}

TEST_F(TotalWellTest, MembersUseTheirOwnLimitWithoutWellBottomValues) {
    rows(2);
    f(1, WellFields::WQIN) = 1.0;
    f(2, WellFields::WQIN) = 1.0;
    f(1, wf.WLIMIT()) = 3.0E5;  // pm - p = 1e5
    f(2, wf.WLIMIT()) = 5.0E5;  // pm - p = 3e5
    run(0);
    run(1);
    // TKSUM = kh (1e5 + 3e5); shares 1/4 and 3/4 of 2.
    EXPECT_NEAR(f(1, WellFields::WQIN), 0.5, 1e-12);
    EXPECT_NEAR(f(2, WellFields::WQIN), 1.5, 1e-12);
}

TEST_F(TotalWellTest, WellBottomMembersWithoutConductanceAreNormalised) {
    rows(2);
    f(1, WellFields::WQIN) = 1.0;
    f(2, WellFields::WQIN) = 3.0;
    f(1, WellFields::WQLIQ) = 0.5;
    f(1, wf.WBOTTOM()) = 2.5E5;  // mean 2.5e5 over one member
    run(0);
    run(1);
    // TCSUM 0; TKSUM = kh (0.5e5 + 0.5e5) for both rows in cells at 2e5.
    EXPECT_NEAR(f(1, WellFields::WQIN), 2.0, 1e-12);
    EXPECT_NEAR(f(2, WellFields::WQIN), 2.0, 1e-12);
    EXPECT_NEAR(f(1, WellFields::WQLIQ), 1.0, 1e-12);  // rescaled with the rate
}

TEST_F(TotalWellTest, NegativeNumberAddsItsRateButNoPressure) {
    rows(3);
    for (int r = 1; r <= 3; ++r) f(r, WellFields::WQIN) = 1.0;
    f(1, wf.WBOTTOM()) = 2.4E5;
    f(2, wf.WBOTTOM()) = 2.4E5;
    f(3, wf.WTOTNO()) = -1;
    f(3, wf.WBOTTOM()) = 9.0E5;
    run(0);
    EXPECT_DOUBLE_EQ(rec(1, TQTOTAL), 3.0);
    EXPECT_DOUBLE_EQ(rec(1, TNMEMB), 2.0);
    EXPECT_DOUBLE_EQ(rec(1, TPMEAN), 2.4E5);
    run(1);
    EXPECT_NEAR(f(1, WellFields::WQIN), 1.5, 1e-12);
    EXPECT_NEAR(f(2, WellFields::WQIN), 1.5, 1e-12);
    EXPECT_DOUBLE_EQ(f(3, WellFields::WQIN), 1.0);  // takes no share
    f(3, WellFields::WQLIQ) = 4.0;
    run(-1, 2.0);
    EXPECT_DOUBLE_EQ(rec(1, TQLIQ), 4.0);
    EXPECT_DOUBLE_EQ(rec(1, TVLIQ), 8.0);
}

TEST_F(TotalWellTest, AccumulationWithZeroStepChangesFieldsSixAndSevenOnly) {
    rows(2);
    f(1, WellFields::WQIN) = 1.0;
    f(2, WellFields::WQIN) = 1.0;
    f(2, wf.WTOTNO()) = 0;  // never touched
    run(0);
    f(1, WellFields::WQLIQ) = 2.0;
    f(1, wf.WQGAS()) = 3.0;
    f(2, WellFields::WQLIQ) = 100.0;
    std::vector<double> before = WORK;
    run(-1, 0.0);
    for (int k = 1; k <= 9; ++k) {
        if (k == TQLIQ || k == TQGAS) continue;
        EXPECT_EQ(rec(1, k), before[std::size_t(k - 1)]) << k;
    }
    EXPECT_DOUBLE_EQ(rec(1, TQLIQ), 2.0);
    EXPECT_DOUBLE_EQ(rec(1, TQGAS), 3.0);
    EXPECT_DOUBLE_EQ(f(2, WellFields::WQIN), 1.0);
}

}  // namespace
}  // namespace brisol::testing

namespace brisol::testing {
namespace {

// One liquid-only cell (centre 0 m, 10 m thick, rE 10 m, K 1e-12 m2, water of
// 1000 kg/m3 and 1e-3 Pa s) at head 20 m, and a vertical well of radius 0.1 m.
class LiquidWellTest : public FlowSolutionTest {
  public:
    void SetUp() override {
        FlowSolutionTest::SetUp();
        grid(1, 1, 1, 0);
        st->STEUERCOM.N_comptot = 1;
        st->PAKETCOM.WELLON = true;
        st->KOMPLIST.LIQLIST[0] = 1;
        wf.nc = 1;
        TOP = {0.0};
        BOT = {10.0};
        DELR = {DR};
        DELC = {DC};
        HSAT = {10.0};
        HY = {1.0E-12};
        HNEW = {1.0E5 + 1000.0 * G * 20.0};
        PG = {1.0E5};
        SW = {1.0};
        CONC = {0.25};
        CONC1 = CONC2 = CONC3 = CONC;
        IBOUND = {1, 1};
        ICODE = {1, 1, 1, 1};
        IROCK = {1};
        ISUPP = {0};
        HEATCOND = {0.0};
        Vcont = {0.0};
        PGREF = PG;
        SWREF = SW;
        DOUBLET.assign(4, 0.0);
        ERR.assign(4, 0);
        st->STEUERCOM.NWELLS = 1;
        WELL.assign(std::size_t(wf.length()), 0.0);
        f(WellFields::WLAY) = 1;
        f(WellFields::WROW) = 1;
        f(WellFields::WCOL) = 1;
        f(wf.WRADIUS()) = 0.1;
        f(wf.WLIMIT()) = -1.0E30;
    }
    double& f(int field) { return wf.at(WELL, 1, field); }
    void run() {
        WELLTERMS(*st, *pt, TOP, HNEW, IBOUND, CONC, DRAI, RIVR, BNDS, ICODE, WELL, CONC1, CONC2,
                  CellWidths{DELC, DELR}, BOT, HSAT, IROCK, SW, PG, PGREF, HY, SWREF, BNDSB, CONC3,
                  ISUPP, HEATCOND, 0, WORK, LayerValues{Vcont}, DOUBLET, ERR);
    }
    // One row (conductance 2) in the drain (0), river (1) or boundary (2)
    // list alone, evaluated; returns that list.
    std::vector<double>& boundary_row(int list, double layer, double level, double bottom) {
        std::vector<double> row{layer, 1, 1, level, 2.0, 777.0, 777.0, 777.0};
        if (list == 1) row[5] = bottom;
        DRAI = RIVR = BNDS = BNDSB = std::vector<double>(8, 0.0);
        std::vector<double>& L = list == 0 ? DRAI : list == 1 ? RIVR : BNDS;
        L = row;
        st->STEUERCOM.NDRAIN = list == 0;
        st->STEUERCOM.NRIVER = list == 1;
        st->STEUERCOM.NBOUND = list == 2;
        run();
        return L;
    }
    // Conductance per second of the cell: WI / eta * rho.
    static double conductance() {
        return 1.0E-12 * double(6.2832f) * 10.0 / (std::log(100.0) - 0.5) / 1.0E-3 * 1000.0;
    }
    static constexpr double G = double(9.81f);

    WellFields wf;
    std::vector<double> WELL, WORK, TOP, BOT, DELR, DELC, HSAT, HY, HNEW, PG, SW, CONC, CONC1, CONC2,
        CONC3, HEATCOND, Vcont, PGREF, SWREF, DOUBLET, DRAI, RIVR, BNDS, BNDSB;
    std::vector<int> IBOUND, ICODE, IROCK, ISUPP, ERR;
};

TEST_F(LiquidWellTest, FixtureWaterHasTheHandValues) {
    EXPECT_DOUBLE_EQ(rhol(*st, *pt, HNEW, 1, CONC), 1000.0);
    EXPECT_DOUBLE_EQ(etal(*st, *pt, HNEW, 1, CONC), 1.0E-3);
}

TEST_F(LiquidWellTest, ProductionCasesInSecondsAndDays) {
    const double C = conductance();
    const double qPot10 = -1000.0 * G * 10.0 * C / 1000.0;  // limit head 10 m
    struct {
        const char* name;
        double spu, Q, limit, hsat;
        double qliq, bottom, cond;
    } cases[] = {
        {"no limit", 1.0, -2.0E-3, -1.0E30, 10.0, -2.0E-3, -1.0E30, 0.0},
        {"no limit, half saturated", 1.0, -2.0E-3, -1.0E30, 5.0, -1.0E-3, -1.0E30, 0.0},
        {"limit at the cell head", 1.0, -1.0E-6, 20.0, 10.0, 0.0, 20.0, C},
        {"given rate below the potential", 1.0, -1.0E-6, 10.0, 10.0, -1.0E-6,
         20.0 - 1.0E-6 * 1000.0 / C / (1000.0 * G), C},
        {"potential below the given rate", 1.0, -1.0E-2, 10.0, 10.0, qPot10, 10.0, C},
        {"the same in days", 86400.0, -1.0E-2 * 86400.0, 10.0, 10.0, qPot10 * 86400.0, 10.0,
         C * 86400.0},
        {"given rate in days", 86400.0, -1.0E-6 * 86400.0, 10.0, 10.0, -1.0E-6 * 86400.0,
         20.0 - 1.0E-6 * 1000.0 / C / (1000.0 * G), C * 86400.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        st->STEUERCOM.SECPERUNIT = c.spu;
        HSAT[0] = c.hsat;
        f(WellFields::WQIN) = c.Q;
        f(wf.WLIMIT()) = c.limit;
        f(wf.WCONDL()) = 0.0;
        run();
        EXPECT_NEAR(f(WellFields::WQLIQ), c.qliq, std::abs(c.qliq) * 1e-9 + 1e-18);
        EXPECT_NEAR(f(wf.WBOTTOM()), c.bottom, std::abs(c.bottom) * 1e-9);
        EXPECT_NEAR(f(wf.WCONDL()), c.cond, c.cond * 1e-9);
        EXPECT_EQ(f(wf.WQGAS()), 0.0);
    }
}

TEST_F(LiquidWellTest, InjectionWithTheLimitBelowTheHeadInjectsNothing) {
    f(WellFields::WQIN) = 1.0E-6;
    f(wf.WLIMIT()) = 10.0;
    run();
    EXPECT_EQ(f(WellFields::WQLIQ), 0.0);
    EXPECT_NEAR(f(wf.WBOTTOM()), 20.0, 1e-9);  // the cell head
    // A limit above the head lets the given rate in and reports the head that drives it.
    f(wf.WLIMIT()) = 30.0;
    run();
    EXPECT_DOUBLE_EQ(f(WellFields::WQLIQ), 1.0E-6);
    EXPECT_GT(f(wf.WBOTTOM()), 20.0);
    EXPECT_LT(f(wf.WBOTTOM()), 30.0);
}

TEST_F(LiquidWellTest, BadWellFactorIsReportedOncePerRowAndPeriodAndRunsWithoutIndex) {
    open_listing();
    f(WellFields::WQIN) = -1.0E-3;
    f(wf.WLIMIT()) = 10.0;
    f(wf.WSKIN()) = -4.2;
    st->ZEITCOM.PERIODNO = 1;
    run();
    run();
    EXPECT_EQ(count_of(console(), " ERROR in well-no=   1, rE= 1.000E+01"), 1);
    EXPECT_DOUBLE_EQ(f(WellFields::WQLIQ), -1.0E-3);  // WI 0: the given rate
    EXPECT_EQ(f(wf.WBOTTOM()), 10.0);
    st->ZEITCOM.PERIODNO = 2;
    run();
    EXPECT_EQ(count_of(console(), " ERROR in well-no="), 2);
    EXPECT_EQ(count_of(listing_text(), " ERROR in well-no="), 2);
}

TEST_F(LiquidWellTest, BoundaryTermsTable) {
    st->PAKETCOM.WELLON = false;
    st->PAKETCOM.DRAINON = st->PAKETCOM.RIVERON = st->PAKETCOM.GHBON = true;
    struct {
        const char* name;
        int list;  // 0 drain, 1 river, 2 boundary
        double layer, level, bottom;
        double flow;
    } cases[] = {
        {"drain above its elevation", 0, 1, 15.0, 0.0, -10.0},
        {"drain at its elevation", 0, 1, 20.0, 0.0, 0.0},
        {"drain below its elevation", 0, 1, 25.0, 0.0, 0.0},
        {"river head above the stage", 1, 1, 15.0, 5.0, -10.0},
        {"river head at the stage", 1, 1, 20.0, 5.0, 0.0},
        {"river head between stage and bottom", 1, 1, 25.0, 10.0, 10.0},
        {"river head below the bottom", 1, 1, 30.0, 22.0, 16.0},
        {"boundary inflow", 2, 1, 25.0, 0.0, 10.0},
        {"boundary outflow", 2, 1, 15.0, 0.0, -10.0},
        {"boundary in layer 0", 2, 0, 15.0, 0.0, 777.0},
    };
    for (int code : {1, 0}) {
        ICODE[0] = code;
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (code ? "" : ", ICODE 0"));
            const std::vector<double>& L = boundary_row(c.list, c.layer, c.level, c.bottom);
            const std::size_t flow = c.list == 1 ? 6 : 5;
            EXPECT_NEAR(L[flow], c.flow, 1e-9);
            // Outflow carries the cell's concentration, only from a transport cell.
            const double expected = c.flow < 0.0 && code != 0 ? 0.25 : 777.0;
            EXPECT_EQ(L[flow + 1], expected);
        }
    }
}


// The cell with an ideal gas of 1.25 kg/m3 at 1 bar and 0 °C (density
// 1.25e-5 p, standard density 1.25, viscosity 1.8e-5 Pa s) at 5 bar, water at
// head 20 m, and the saturation table of domain 1: krg 1, 0.4, 0 and krl 0,
// 0.2, 1 at SW 0.1, 0.5, 1; capillary pressure 1, 0.5, 0.1 bar.
class GasWellTest : public LiquidWellTest {
  public:
    void SetUp() override {
        LiquidWellTest::SetUp();
        st->TEMPKON.TCONST = 0.0;
        st->STOFFDAT.RHOGAS0 = 1.25;
        st->STOFFDAT.ETASATX = 1.8E-5;
        st->STEUERZUS.ZCONST = 1.0;
        domain({{0.1, 1.0, 0.0, 1.0}, {0.5, 0.4, 0.2, 0.5}, {1.0, 0.0, 1.0, 0.1}}, 0.1, 0.95);
        PG = {5.0E5};
        PGREF = PG;
        SW = {0.5};
        SWREF = SW;
    }
    void phases(int nph) { st->STEUERCOM.NPhase = nph; }
    // Geometric index per second (rE 10 m, rw 0.1 m, 10 m thick, K 1e-12 m2).
    static double WI() { return 1.0E-12 * double(6.2832f) * 10.0 / (std::log(100.0) - 0.5); }
    static double rho_gas(double p) { return 1.25E-5 * p; }
    static constexpr double ETAG = 1.8E-5;
    static constexpr double P = 5.0E5;
    static constexpr double PL = 1.0E5 + 1000.0 * G * 20.0;  // liquid pressure
};

TEST_F(GasWellTest, FixtureHasTheHandValues) {
    phases(2);
    EXPECT_DOUBLE_EQ(rhog(*st, *pt, PG, 1, CONC), 6.25);
    EXPECT_DOUBLE_EQ(rhogn(*st, *pt, 1, CONC), 1.25);
    EXPECT_DOUBLE_EQ(etag(*st, *pt, PG, 1, CONC), ETAG);
    EXPECT_DOUBLE_EQ(krg(*st, *pt, 1, 0.5), 0.4);
    EXPECT_DOUBLE_EQ(krl(*st, *pt, 1, 0.5), 0.2);
    EXPECT_DOUBLE_EQ(pcapsw(*st, *pt, 1, 5.0E5, 1, 0.5), 0.5E5);
}

TEST_F(GasWellTest, ProductionCases) {
    f(WellFields::WLAY) = -1;  // gas well
    // Limit 1 bar: gas conductance at the mean pressure 3 bar.
    const double CG1 = WI() / ETAG * rho_gas(3.0E5);
    const double qPot1 = (1.0E5 - P) * CG1 / 1.25;
    struct {
        const char* name;
        int nph;
        double spu, Q, limit;
        double qgas, bottom, condg, qliq, condl;
    } cases[] = {
        {"no limit, gas only", 1, 1.0, -0.1, -1.0E30, -0.1, -1.0E30, 0.0, 0.0, 0.0},
        {"no limit, two-phase takes krg", 2, 1.0, -0.1, -1.0E30, -0.04, -1.0E30, 0.0, 0.0, 0.0},
        {"limit at the cell pressure", 1, 1.0, -0.1, P, 0.0, P, WI() / ETAG * rho_gas(P), 0.0,
         0.0},
        {"given rate below the potential", 1, 1.0, -0.1, 1.0E5, -0.1, P - 0.1 * 1.25 / CG1, CG1,
         0.0, 0.0},
        {"potential below the given rate", 1, 1.0, -10.0, 1.0E5, qPot1, 1.0E5, CG1, 0.0, 0.0},
        {"the same in days", 1, 86400.0, -10.0 * 86400.0, 1.0E5, qPot1 * 86400.0, 1.0E5,
         CG1 * 86400.0, 0.0, 0.0},
        // Two-phase: krg 0.4 on the gas, and the liquid drawn to the well-bottom
        // pressure with WI / etal * rhol * krl.
        {"two-phase at the potential", 2, 1.0, -10.0, 1.0E5, 0.4 * qPot1, 1.0E5, 0.4 * CG1,
         (1.0E5 - PL) * WI() / 1.0E-3 * 1000.0 * 0.2 / 1000.0, WI() / 1.0E-3 * 1000.0 * 0.2},
        {"two-phase, well bottom above the liquid pressure", 2, 1.0, -0.1, P, 0.0, P,
         0.4 * WI() / ETAG * rho_gas(P), 0.0, WI() / 1.0E-3 * 1000.0 * 0.2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        phases(c.nph);
        st->STEUERCOM.SECPERUNIT = c.spu;
        f(WellFields::WQIN) = c.Q;
        f(wf.WLIMIT()) = c.limit;
        f(wf.WCONDL()) = f(wf.WCONDG()) = 0.0;
        run();
        EXPECT_NEAR(f(wf.WQGAS()), c.qgas, std::abs(c.qgas) * 1e-9);
        EXPECT_NEAR(f(wf.WBOTTOM()), c.bottom, std::abs(c.bottom) * 1e-9);
        EXPECT_NEAR(f(wf.WCONDG()), c.condg, c.condg * 1e-9);
        EXPECT_NEAR(f(WellFields::WQLIQ), c.qliq, std::abs(c.qliq) * 1e-9);
        EXPECT_NEAR(f(wf.WCONDL()), c.condl * c.spu, c.condl * c.spu * 1e-9);
    }
}

TEST_F(GasWellTest, InjectionCases) {
    f(WellFields::WLAY) = -1;
    phases(1);
    // Standard-volume conductance WI / etaS, etaS = etag rhogn / rhog(pM).
    auto C = [](double pM) { return WI() * rho_gas(pM) / (ETAG * 1.25); };
    for (double spu : {1.0, 86400.0}) {
        SCOPED_TRACE(spu);
        st->STEUERCOM.SECPERUNIT = spu;
        f(wf.WCONDG()) = 0.0;
        // Without a limit: the given rate at the limit value.
        f(WellFields::WQIN) = 0.5 * spu;
        f(wf.WLIMIT()) = -1.0E30;
        run();
        EXPECT_EQ(f(wf.WQGAS()), 0.5 * spu);
        EXPECT_EQ(f(wf.WBOTTOM()), -1.0E30);
        EXPECT_EQ(f(wf.WCONDG()), 0.0);
        // A limit below the cell pressure injects nothing.
        f(wf.WLIMIT()) = 4.0E5;
        run();
        EXPECT_EQ(f(wf.WQGAS()), 0.0);
        EXPECT_EQ(f(wf.WBOTTOM()), P);
        EXPECT_NEAR(f(wf.WCONDG()), C(4.5E5) * spu, C(4.5E5) * spu * 1e-9);
        // At the limit: qPot = (pLim - p) C0.
        f(wf.WLIMIT()) = 6.0E5;
        f(WellFields::WQIN) = 10.0 * spu;
        run();
        EXPECT_NEAR(f(wf.WQGAS()), 1.0E5 * C(5.5E5) * spu, 1.0E5 * C(5.5E5) * spu * 1e-9);
        EXPECT_EQ(f(wf.WBOTTOM()), 6.0E5);
        EXPECT_NEAR(f(wf.WCONDG()), C(5.5E5) * spu, C(5.5E5) * spu * 1e-9);
        // Below the limit: the iterated well pressure drives the given rate
        // with the stored conductance, near the root of
        // (pW - p) WI (pW + p) / 2 / (etag 1e5) = Q.
        f(wf.WLIMIT()) = 1.0E6;
        f(WellFields::WQIN) = 0.5 * spu;
        run();
        const double pW = f(wf.WBOTTOM());
        EXPECT_EQ(f(wf.WQGAS()), 0.5 * spu);
        EXPECT_NEAR((pW - P) * f(wf.WCONDG()), 0.5 * spu, 0.5 * spu * 1e-12);
        const double exact = std::sqrt(P * P + 2.0 * ETAG * 1.0E5 * 0.5 / WI());
        EXPECT_NEAR(pW, exact, 0.01 * exact);
        EXPECT_GT(pW, P);
        EXPECT_LT(pW, 1.0E6);
    }
}

TEST_F(GasWellTest, TwoPhaseCoProductionOfALiquidWellWithoutLimit) {
    phases(2);
    const double Q = -1.0E-3;
    struct {
        double sw, qliq, qgas;
    } cases[] = {
        {0.1, 0.0, Q * 5.0 * 1.0},  // at SWRES only gas (rhog / rhogn = 5)
        {0.5, Q * 0.2, Q * 5.0 * 0.4},
        {1.0, Q, 0.0},  // at or above SWGAS only liquid
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sw);
        SW[0] = c.sw;
        f(WellFields::WQIN) = Q;
        run();
        EXPECT_NEAR(f(WellFields::WQLIQ), c.qliq, 1e-15);
        EXPECT_NEAR(f(wf.WQGAS()), c.qgas, 1e-15);
        EXPECT_EQ(f(wf.WBOTTOM()), -1.0E30);
    }
}

TEST_F(GasWellTest, TwoPhaseLiquidWellAtItsLimitCoProducesGas) {
    phases(2);
    f(WellFields::WQIN) = -10.0;
    f(wf.WLIMIT()) = 10.0;  // 10 m: 198100 Pa at the well bottom
    run();
    const double C = WI() / 1.0E-3 * 1000.0 * 0.2;
    const double pLim = 1000.0 * G * 10.0 + 1.0E5;
    EXPECT_NEAR(f(WellFields::WQLIQ), (pLim - PL) * C / 1000.0, 1e-15);
    EXPECT_NEAR(f(wf.WBOTTOM()), pLim, 1e-6);
    const double CG = WI() * 0.4 * rho_gas((pLim + P) / 2.0) / ETAG;
    EXPECT_NEAR(f(wf.WCONDG()), CG, CG * 1e-9);
    EXPECT_NEAR(f(wf.WQGAS()), (pLim - P) * CG / 1.25, 1e-12);
}

TEST_F(GasWellTest, SuppressedCellsTakeTheWellOfTheSuppressedPhaseOnly) {
    const double Q = -1.0E-3;
    struct {
        const char* name;
        int nph, layer, slice, supp;
        bool acts;
    } cases[] = {
        {"liquid well, liquid suppressed", 2, 1, 0, -1, true},
        {"liquid well, gas suppressed", 2, 1, 0, 1, false},
        {"gas well, gas suppressed", 2, -1, 1, 1, true},
        {"gas well, liquid suppressed", 2, -1, 1, -1, false},
        {"liquid-only model", 0, 1, 0, -1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        phases(c.nph);
        IBOUND = {1, 1};
        IBOUND[std::size_t(c.slice)] = -999;
        ISUPP[0] = c.supp;
        f(WellFields::WLAY) = c.layer;
        f(WellFields::WQIN) = Q;
        run();
        const double q = c.layer > 0 ? f(WellFields::WQLIQ) : f(wf.WQGAS());
        if (c.acts)
            EXPECT_LT(q, 0.0);
        else
            EXPECT_EQ(q, 0.0);
        // A liquid well without a limit also takes the gas by krg; a gas well only gas.
        EXPECT_EQ(f(wf.WQGAS()) != 0.0, c.acts);
        if (c.layer < 0) {
            EXPECT_EQ(f(WellFields::WQLIQ), 0.0);
        }
    }
}

// Capillary lowering and krl of the two-phase boundary terms: the cell head
// is 20 m, the capillary head 0.5 bar / (1000 g) and krl 0.2.
TEST_F(GasWellTest, TwoPhaseBoundaryTermsTable) {
    phases(2);
    st->PAKETCOM.WELLON = false;
    st->PAKETCOM.DRAINON = st->PAKETCOM.RIVERON = st->PAKETCOM.GHBON = true;
    const double hc = 0.5E5 / 1000.0 / G;
    struct {
        const char* name;
        int list;
        double level, bottom, flow;
    } cases[] = {
        {"drain above the lowered elevation", 0, 22.0, 0.0, -2.0 * (20.0 - (22.0 - hc)) * 0.2},
        {"drain below the lowered elevation", 0, 26.0, 0.0, 0.0},
        {"river above the lowered stage", 1, 22.0, 10.0, 2.0 * (22.0 - hc - 20.0) * 0.2},
        {"river between the lowered stage and bottom", 1, 30.0, 22.0, 2.0 * (30.0 - hc - 20.0)},
        {"river below the lowered bottom", 1, 30.0, 26.0, 2.0 * (30.0 - 26.0)},
        {"boundary outflow", 2, 22.0, 0.0, 2.0 * (22.0 - hc - 20.0) * 0.2},
        {"boundary inflow takes the head as given", 2, 30.0, 0.0, 2.0 * (30.0 - 20.0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<double>& L = boundary_row(c.list, 1, c.level, c.bottom);
        EXPECT_NEAR(L[c.list == 1 ? 6 : 5], c.flow, 1e-9);
    }
}

TEST_F(GasWellTest, GasBoundaryScalesItsConductance) {
    phases(2);
    st->PAKETCOM.WELLON = false;
    st->PAKETCOM.GHBON = true;
    st->STEUERCOM.NBOUND = 1;
    BNDS = {-1, 1, 1, 0.0, 3.0, 777.0, 777.0, 777.0};
    BNDSB = BNDS;
    // Head 0 bar against 1 bar in the cell: no flow, the conductance unchanged.
    PG[0] = PGREF[0] = 1.0E5;
    run();
    EXPECT_EQ(BNDS[5], 0.0);
    EXPECT_NEAR(BNDS[4], 3.0, 1e-12);
    // 4 bar over 1 bar at a cell of 3 bar against a reference cell of 1 bar
    // and SW 1 (krg 0, taken as 1): C = 3 rho(4 bar) / rho(3 bar) krg(0.5),
    // flow = (4 + 1 - 3) C.
    BNDS[3] = 4.0;
    BNDSB = BNDS;
    PG[0] = 3.0E5;
    SWREF[0] = 1.0;
    run();
    const double Cnew = 3.0 * 4.0 / 3.0 * 0.4;
    EXPECT_NEAR(BNDS[4], Cnew, 1e-12);
    EXPECT_NEAR(BNDSB[4], Cnew, 1e-12);
    EXPECT_NEAR(BNDS[5], 2.0 * Cnew, 1e-12);
    EXPECT_EQ(PG[0], 3.0E5);  // the cell values are put back
    EXPECT_EQ(PGREF[0], 1.0E5);
}

// Phase change at injection wells: component 1 the vaporable liquid (1000
// kg/m3), component 2 its gas (2 kg/m3), temperature third; the saturation
// temperature is 50 °C at every pressure. The well injects composition
// (0.3, 0.8) at 20 °C.
class PhaseChangeWellTest : public GasWellTest {
  public:
    void SetUp() override {
        GasWellTest::SetUp();
        phases(2);
        st->STEUERCOM.IHEAT = 1;
        st->STEUERCOM.N_comptot = 3;
        st->STEUERCOM.NCELLCOMP = 3;
        wf.nc = 3;
        st->STOFFDAT.ICONTROL = 1;
        st->STOFFDAT.IGASPART = 2;
        st->STOFFDAT.DENS[1] = 1000.0;
        st->STOFFDAT.DENS[2] = 2.0;
        auto& th = pt->THERMO90;
        th.SATN[1] = 2, th.SATFIRST[1] = 1;
        th.SATTHERM[0] = th.SATTHERM[1] = 50.0;
        th.SATTHERM[2] = 1.0E3, th.SATTHERM[3] = 1.0E8;
        ICODE = {1, 1, 1, 1};
        WELL.assign(std::size_t(wf.length()), 0.0);
        f(WellFields::WLAY) = 1;
        f(WellFields::WROW) = 1;
        f(WellFields::WCOL) = 1;
        f(wf.WRADIUS()) = 0.1;
        f(wf.WCOMP(1)) = 0.3;
        f(wf.WCOMP(2)) = 0.8;
        f(wf.WCOMP(3)) = 20.0;
    }
    void cell(double T) {
        CONC = {0.0, 0.0, T};
        CONC1 = CONC2 = CONC3 = CONC;
    }
    void expect_slice(int q, double v) {
        for (const auto* A : {&CONC, &CONC1, &CONC2, &CONC3})
            EXPECT_EQ((*A)[std::size_t(q - 1)], v);
    }
};

TEST_F(PhaseChangeWellTest, InjectedGasCondensesInACoolerCell) {
    cell(30.0);
    f(WellFields::WLAY) = -1;
    f(WellFields::WQIN) = 0.5;
    f(wf.WLIMIT()) = 1.0E6;
    run();
    // The well bottom drives the whole rate; 80 % of it condenses.
    EXPECT_NEAR((f(wf.WBOTTOM()) - P) * f(wf.WCONDG()), 0.5, 1e-12);
    EXPECT_NEAR(f(WellFields::WQLIQ), 0.5 * 2.0 / 1000.0 * 0.8, 1e-15);
    EXPECT_NEAR(f(wf.WQGAS()), 0.5 * 0.2, 1e-15);
    EXPECT_EQ(f(wf.WPHASECHG()), -1.0);
    expect_slice(1, 0.3);
    expect_slice(3, 30.0);
    run();
    EXPECT_EQ(f(wf.WPHASECHG()), -2.0);
}

TEST_F(PhaseChangeWellTest, GasInAWarmerCellOfOneGasComponent) {
    st->KOMPLIST.GASLIST[1] = 2;
    cell(50.5);
    f(WellFields::WLAY) = -1;
    f(WellFields::WQIN) = 0.5;
    f(wf.WLIMIT()) = -1.0E30;
    f(wf.WPHASECHG()) = -1.0;
    run();
    EXPECT_EQ(f(wf.WQGAS()), 0.5);
    EXPECT_EQ(f(WellFields::WQLIQ), 0.0);
    expect_slice(2, 0.8);
    expect_slice(3, 51.0);  // held 1 K above the saturation temperature
    EXPECT_EQ(f(wf.WPHASECHG()), -1.0);
}

TEST_F(PhaseChangeWellTest, InjectedLiquidFlashesInAHotterCell) {
    cell(60.0);
    f(WellFields::WQIN) = 1.0E-6;
    f(wf.WLIMIT()) = 30.0;
    run();
    EXPECT_NEAR((f(wf.WBOTTOM()) - PL) * f(wf.WCONDL()) / 1000.0, 1.0E-6, 1e-18);
    EXPECT_NEAR(f(wf.WQGAS()), 1.0E-6 * 1000.0 / 2.0 * 0.3, 1e-18);
    EXPECT_NEAR(f(WellFields::WQLIQ), 0.7E-6, 1e-18);
    EXPECT_EQ(f(wf.WPHASECHG()), 1.0);
    expect_slice(2, 0.8);
}

TEST_F(PhaseChangeWellTest, NoPhaseChangeWithoutHeatOrVaporableComponent) {
    for (int variant = 0; variant < 3; ++variant) {
        SCOPED_TRACE(variant);
        SetUp();
        if (variant == 0) st->STEUERCOM.IHEAT = 0;  // the constant 0 °C is below 50 °C
        if (variant == 1) st->STOFFDAT.ICONTROL = 0;
        if (variant == 2) st->STOFFDAT.IGASPART = 0;
        cell(30.0);
        f(WellFields::WLAY) = -1;
        f(WellFields::WQIN) = 0.5;
        f(wf.WLIMIT()) = -1.0E30;
        run();
        EXPECT_EQ(f(wf.WQGAS()), 0.5);
        EXPECT_EQ(f(WellFields::WQLIQ), 0.0);
        EXPECT_EQ(f(wf.WPHASECHG()), 0.0);
        expect_slice(1, 0.0);
    }
}

// The same cell with heat: temperature 30 °C, heat conductivity 2.
class HeatWellTest : public LiquidWellTest {
  public:
    void SetUp() override {
        LiquidWellTest::SetUp();
        st->STEUERCOM.IHEAT = 1;
        st->STEUERCOM.N_comptot = 2;
        st->STEUERCOM.NCELLCOMP = 2;
        wf.nc = 2;
        CONC = {0.25, 30.0};
        CONC1 = CONC2 = CONC3 = CONC;
        HEATCOND = {2.0};
        WELL.assign(std::size_t(2 * wf.length()), 0.0);
        for (int n = 1; n <= 2; ++n) {
            wf.at(WELL, n, WellFields::WLAY) = 1;
            wf.at(WELL, n, WellFields::WROW) = 1;
            wf.at(WELL, n, WellFields::WCOL) = 1;
            wf.at(WELL, n, wf.WRADIUS()) = 0.1;
            wf.at(WELL, n, wf.WLIMIT()) = -1.0E30;
        }
    }
};

TEST_F(HeatWellTest, HeatWellCases) {
    f(WellFields::WROW) = -1;  // heat well
    const double WI = 2.0 * double(6.2832f) * 10.0 / (std::log(100.0) - 0.5);
    struct {
        const char* name;
        double Q, TLim, qliq, bottom, cond;
    } cases[] = {
        {"no limit", -100.0, -1.0E30, -100.0, 30.0, 0.0},
        {"extraction below the potential", -100.0, 10.0, -100.0, 30.0 - 100.0 / WI, WI},
        {"extraction at the potential", -1000.0, 10.0, -20.0 * WI, 10.0, WI},
        {"extraction with the limit above T", -100.0, 40.0, 0.0, 30.0, WI},
        {"injection below the potential", 100.0, 50.0, 100.0, 30.0 + 100.0 / WI, WI},
        {"injection at the potential", 1000.0, 50.0, 20.0 * WI, 50.0, WI},
        {"no rate", 0.0, 50.0, 0.0, 30.0, 0.0},
    };
    for (double spu : {1.0, 86400.0}) {  // heat conductances are already per model time unit
        st->STEUERCOM.SECPERUNIT = spu;
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            f(WellFields::WQIN) = c.Q;
            f(wf.WLIMIT()) = c.TLim;
            f(wf.WCONDL()) = 0.0;
            run();
            EXPECT_NEAR(f(WellFields::WQLIQ), c.qliq, 1e-9);
            EXPECT_NEAR(f(wf.WBOTTOM()), c.bottom, 1e-9);
            EXPECT_NEAR(f(wf.WCONDL()), c.cond, 1e-9);
        }
    }
}

TEST_F(HeatWellTest, DoubletShutOffWithThePartnerBeforeAndAfter) {
    st->SCHALTER.TRANS = 'y';
    st->STEUERCOM.NWELLS = 2;
    for (int stopping : {1, 2}) {
        SCOPED_TRACE(stopping);
        const int partner = 3 - stopping;
        for (int n = 1; n <= 2; ++n) {
            wf.at(WELL, n, WellFields::WQIN) = -1.0;
            wf.at(WELL, n, wf.WLINK()) = 0.0;
            wf.at(WELL, n, wf.WTSTOP()) = 0.0;
        }
        wf.at(WELL, stopping, wf.WLINK()) = partner;
        wf.at(WELL, stopping, wf.WTSTOP()) = 35.0;  // the cell at 30 °C has cooled to it
        run();
        EXPECT_EQ(wf.at(WELL, 1, WellFields::WQLIQ), 0.0);
        EXPECT_EQ(wf.at(WELL, 2, WellFields::WQLIQ), 0.0);
        EXPECT_EQ(DOUBLET[std::size_t(partner - 1)], partner);
        // Still warm: both produce.
        wf.at(WELL, stopping, wf.WTSTOP()) = 25.0;
        run();
        EXPECT_EQ(wf.at(WELL, 1, WellFields::WQLIQ), -1.0);
        EXPECT_EQ(wf.at(WELL, 2, WellFields::WQLIQ), -1.0);
    }
}

}  // namespace
}  // namespace brisol::testing
