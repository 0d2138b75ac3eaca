// Transport budget of a row of three 1 m cells: a fixed cell, an active cell
// and a specified-head cell, with wells, recharge, ET, a drain, a river and a
// gas boundary at the active cell; heat pumps and the probe-field rows.
#include "brisol/transport/transport_budget.h"

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "brisol/model/well_record.h"
#include "brisol/transport/probe_field_rows.h"
#include "tests/brisol/properties/property_fixture.h"

namespace brisol::testing {
namespace {

double water(const State&, PropertyTables&, std::span<const double>, int, std::span<const double>) {
    return 1000.0;
}

constexpr double G = double(9.81f);

class TransportBudgetTest : public PropertyTest {
  public:
    void SetUp() override {
        PropertyTest::SetUp();
        grid(1, 3, 1, 1, false);
        st->STOFFDAT.DENS[0] = st->STOFFDAT.DENS[1] = 1000.0;
        st->STOFFDAT.RHOGAS0 = 1.25;
        st->STEUERCOM.SECPERUNIT = 1.0;
        st->KOMPLIST.LIQLIST[0] = 1;
        st->SCHALTER.TRANS = 'y';
        conc = {0.5, 0.2, 0.1};
        ones.assign(3, 1.0);
        zero.assign(3, 0.0);
        retard.assign(3, 0.3);
        rate = {0.0, 0.01, 0.0};
        qc = {4.0, 3.0, 0.0};  // into the active cell from the fixed one, out to the CHD cell
        fc = {0.5, 0.2, 0.0};
        dc = {2.0, 5.0, 0.0};
        pressure.assign(3, 1000.0 * G * 10.0);  // head 10 m at the centre elevation 0
        icbund = {-1, 1, -999999991};
        ibound = {-1, 1, -1};
        rech.assign(3, 0.0);
        irch.assign(3, 1);
        crch.assign(3, 0.7);
        evtr.assign(3, 0.0);
        surf.assign(3, 9.0);
        exdp.assign(3, 2.0);
        ievt.assign(3, 1);
        cevt.assign(3, 0.1);
        sp1.assign(3, 0.0);
    }
    SsmPhaseArgs args() {
        SsmPhaseArgs a;
        a.c = 1;
        a.DELT = 2.0;
        a.time = 1.0;
        a.delr = a.delc = a.thick = ones;
        a.zcentre = zero;
        a.conc = conc;
        a.retard = retard;
        a.rate = rate;
        a.decay = decay;
        a.qr = a.ql = a.fr = a.fl = a.dr = a.dl = zero;
        a.qc = qc, a.fc = fc, a.dc = dc;
        a.pressure = pressure;
        a.PG = pressure;
        a.density = water;
        a.icbund = icbund;
        a.ibound = ibound;
        a.icbund_heat = icbund;
        a.rech = rech, a.irch = irch, a.crch = crch;
        a.evtr = evtr, a.surf = surf, a.exdp = exdp, a.ievt = ievt, a.cevt = cevt;
        a.well = well, a.drain = drain, a.river = river, a.ghb = ghb;
        a.sp1 = sp1;
        return a;
    }
    void run() { SSMPHASE(*st, *pt, args()); }
    // One well in the active cell with liquid and gas rates q, qg at value cw.
    void one_well(double q, double qg, double cw) {
        const WellFields wf{1};
        well.assign(std::size_t(wf.length()), 0.0);
        wf.at(well, 1, WellFields::WLAY) = 1;
        wf.at(well, 1, WellFields::WROW) = 1;
        wf.at(well, 1, WellFields::WCOL) = 2;
        wf.at(well, 1, WellFields::WQLIQ) = q;
        wf.at(well, 1, wf.WQGAS()) = qg;
        wf.at(well, 1, wf.WCOMP(1)) = cw;
        st->STEUERCOM.NWELLS = 1;
        st->PAKETCOM.WELLON = true;
    }
    const std::array<double, 22>& in() { return st->BILANZCOM.TRANSBIL[0]; }
    const std::array<double, 22>& out() { return st->BILANZCOM.TRANSBIL[1]; }
    // One list row at the active cell (layer, row 1, column 2).
    static std::vector<double> row(double layer, double f4, double f5, double f6, double f7,
                                   double f8) {
        return {layer, 1, 2, f4, f5, f6, f7, f8};
    }

    int decay = 0;
    std::vector<double> conc, ones, zero, retard, rate, qc, fc, dc, pressure, rech, crch, evtr,
        surf, exdp, cevt, sp1, well, drain, river, ghb;
    std::vector<int> icbund, ibound, irch, ievt;
};

TEST_F(TransportBudgetTest, ExchangeWithFixedCellsByHand) {
    run();
    // Dispersion from the fixed cell: K 2, dC -0.3 into the cell (CONSTANT
    // CONCENTRATION); towards the CHD cell the flow leaves, so the face to the
    // fixed cell gives K 2 and dC 0.5 - 0.2 (CONSTANT HEAD). Advection 4 x 0.5
    // in, 3 x 0.2 out.
    EXPECT_NEAR(in()[5], 0.6 + 2.0, 1e-12);
    EXPECT_NEAR(out()[0], -0.6 - 0.6, 1e-12);
    const auto& b = st->BILANZCOM;
    EXPECT_NEAR(b.QFIXIN[0], 2.6, 1e-12);
    EXPECT_NEAR(b.QFIXOUT[0], 1.2, 1e-12);
    EXPECT_NEAR(b.EFIXIN[0], 5.2, 1e-12);
    EXPECT_NEAR(b.EFIXOUT[0], 2.4, 1e-12);
    // A second call clears the step's sums but keeps adding to the run's.
    run();
    EXPECT_NEAR(b.QFIXIN[0], 2.6, 1e-12);
    EXPECT_NEAR(b.EFIXIN[0], 10.4, 1e-12);
    // Without a flow code the cell keeps its dispersion but no advection.
    for (auto& r : st->BILANZCOM.TRANSBIL) r.fill(0.0);
    ibound[1] = 0;
    run();
    EXPECT_NEAR(in()[5], 0.6, 1e-12);
    EXPECT_NEAR(out()[0], -0.6, 1e-12);
}

TEST_F(TransportBudgetTest, FixedPressureCellOfTheTransportBooksItsOutflow) {
    // The last cell keeps its fixed pressure but is a transport unknown: the
    // 3 kg it receives per time unit leave the model with its value 0.1.
    icbund[2] = 1;
    run();
    EXPECT_NEAR(out()[0], -0.3, 1e-12);
    EXPECT_NEAR(in()[5], 0.6 + 2.0, 1e-12);
    EXPECT_NEAR(st->BILANZCOM.QFIXOUT[0], 0.3, 1e-12);
    // A fixed-pressure unknown that feeds the model books nothing.
    for (auto& r : st->BILANZCOM.TRANSBIL) r.fill(0.0);
    qc = {0.0, -3.0, 0.0};
    run();
    EXPECT_EQ(out()[0], 0.0);
}

TEST_F(TransportBudgetTest, StorageAndDecayEntries) {
    st->STOFFDAT.STORIN[0] = 3.0;
    st->STOFFDAT.STOROUT[0] = -1.0;
    decay = 1;
    run();
    EXPECT_EQ(in()[18], 3.0);
    EXPECT_EQ(out()[18], -1.0);
    // V rho R C k = 1 x 1000 x 0.3 x 0.2 x 0.01 (kg per time unit).
    EXPECT_NEAR(out()[8], -0.6, 1e-12);
    EXPECT_EQ(in()[8], 0.0);
    rate[1] = -0.01;  // production books into the inflow record
    run();
    EXPECT_NEAR(in()[8], 0.6, 1e-12);
}

TEST_F(TransportBudgetTest, RechargeAndEvapotranspirationTable) {
    st->PAKETCOM.RCHON = st->PAKETCOM.EVTON = true;
    struct {
        const char* name;
        double rech, evtr;
        int layer;
        double rin, rout, etin;
    } cases[] = {
        {"recharge in", 0.002, 0.0, 1, 1000.0 * 0.002 * 0.7, 0.0, 0.0},
        {"negative recharge at the cell density", -0.002, 0.0, 1, 0.0, 1000.0 * -0.002 * 0.2, 0.0},
        {"ET above the surface with the smaller concentration", 0.0, -0.001, 1, 0.0, 0.0,
         1000.0 * 0.001 * 0.1},
        {"positive ET books nothing", 0.0, 0.001, 1, 0.0, 0.0, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (auto& r : st->BILANZCOM.TRANSBIL) r.fill(0.0);
        rech[1] = c.rech;
        evtr[1] = c.evtr;
        run();
        EXPECT_NEAR(in()[6], c.rin, 1e-12);
        EXPECT_NEAR(out()[6], c.rout, 1e-12);
        EXPECT_NEAR(in()[7], c.etin, 1e-12);
    }
    // Within the extinction depth: rate (h - S + X) E / X with h 10, S 11, X 2.
    for (auto& r : st->BILANZCOM.TRANSBIL) r.fill(0.0);
    rech[1] = 0.0, evtr[1] = -0.001, surf[1] = 11.0;
    run();
    EXPECT_NEAR(in()[7], 1000.0 * 0.0005 * 0.1, 1e-12);
}

TEST_F(TransportBudgetTest, WellsDrainsRiversAndBoundaries) {
    const WellFields wf{1};
    well.assign(std::size_t(2 * wf.length()), 0.0);
    for (int w = 1; w <= 2; ++w) {
        wf.at(well, w, WellFields::WLAY) = 1;
        wf.at(well, w, WellFields::WROW) = 1;
        wf.at(well, w, WellFields::WCOL) = 2;
    }
    wf.at(well, 1, WellFields::WQLIQ) = 0.001;
    wf.at(well, 1, wf.WCOMP(1)) = 0.9;
    wf.at(well, 2, WellFields::WQLIQ) = -0.002;
    st->STEUERCOM.NWELLS = 2;
    drain = row(1, 0.0, 1.0, 0.5, 0.0, 0.0);  // a positive drain flow
    river = row(1, 0.0, 1.0, 0.0, 0.1, 0.4);
    ghb = row(-1, 0.0, 1.0, 0.2, 0.3, 0.0);   // a gas boundary
    st->STEUERCOM.NDRAIN = st->STEUERCOM.NRIVER = st->STEUERCOM.NBOUND = 1;
    auto& p = st->PAKETCOM;
    p.WELLON = p.DRAINON = p.RIVERON = p.GHBON = true;
    run();
    const auto& b = st->BILANZCOM;
    EXPECT_NEAR(in()[1], 0.001 * 1000.0 * 0.9, 1e-12);
    EXPECT_NEAR(out()[1], -0.002 * 1000.0 * 0.2, 1e-12);
    EXPECT_NEAR(b.QWIN[0], 0.9, 1e-12);
    EXPECT_NEAR(b.QWOUT[0], 0.4, 1e-12);
    EXPECT_NEAR(b.EWIN[0], 1.8, 1e-12);
    EXPECT_NEAR(b.EWOUT[0], 0.8, 1e-12);
    EXPECT_NEAR(out()[2], 0.5 * 1000.0 * 0.2, 1e-12);  // booked as outflow whatever its sign
    EXPECT_NEAR(in()[3], 0.1 * 0.4 * 1000.0, 1e-12);
    EXPECT_NEAR(in()[4], 0.2 * 0.3 * 1.25, 1e-12);     // the default gas density
    // Outflow of the river and the gas boundary.
    for (auto& r : st->BILANZCOM.TRANSBIL) r.fill(0.0);
    river[6] = -0.1;
    ghb[5] = -0.2;
    run();
    EXPECT_NEAR(out()[3], 0.2 * -0.1 * 1000.0, 1e-12);
    EXPECT_NEAR(out()[4], 0.2 * -0.2 * 1.25, 1e-12);
    EXPECT_EQ(in()[3], 0.0);
    // Heat and probe rows take no part in the mass budget.
    for (auto& r : st->BILANZCOM.TRANSBIL) r.fill(0.0);
    wf.at(well, 1, WellFields::WROW) = -1;
    wf.at(well, 2, WellFields::WCOL) = -2;
    run();
    EXPECT_EQ(in()[1], 0.0);
    EXPECT_EQ(out()[1], 0.0);
}

// A component in the liquid and the gas list: the gas call adds its well and
// fixed-cell rates to those of the liquid call instead of clearing them.
TEST_F(TransportBudgetTest, GasCallAddsToTheLiquidCallsRates) {
    one_well(0.001, 0.002, 0.9);
    const auto& b = st->BILANZCOM;
    auto call = [&](char phase) {
        SsmPhaseArgs a = args();
        a.phase = phase;
        SSMPHASE(*st, *pt, a);
        return std::pair{b.QWIN[0], b.QFIXIN[0]};
    };
    const auto [liquid_well, liquid_fix] = call('l');
    EXPECT_NEAR(liquid_well, 0.9, 1e-12);
    st->KOMPLIST.GASLIST[0] = 1;
    st->KOMPLIST.LIQLIST[0] = 0;  // gas only: the gas call is the first and clears
    const auto [gas_well, gas_fix] = call('g');
    EXPECT_GT(gas_well, 0.0);
    st->KOMPLIST.LIQLIST[0] = 1;
    call('l');
    const auto [both_well, both_fix] = call('g');
    EXPECT_NEAR(both_well, liquid_well + gas_well, 1e-12);
    EXPECT_NEAR(both_fix, liquid_fix + gas_fix, 1e-12);
}

// The fixed-value pass books the exchange with fixed cells alone: no storage,
// wells or run totals, the step rates of the fixed cells as in a full call.
TEST_F(TransportBudgetTest, FixedValuePassBooksTheFixedCellsAlone) {
    one_well(0.001, 0.0, 0.0);
    st->STOFFDAT.STORIN[0] = 7.0;
    SsmPhaseArgs a = args();
    a.fixed_only = true;
    SSMPHASE(*st, *pt, a);
    const auto& b = st->BILANZCOM;
    EXPECT_NEAR(in()[5], 2.6, 1e-12);
    EXPECT_EQ(in()[1], 0.0);
    EXPECT_EQ(in()[18], 0.0);
    EXPECT_EQ(b.QWIN[0], 0.0);
    EXPECT_EQ(b.EFIXIN[0], 0.0);
}

// The temperature as second quantity: water of 4180 J/(kg K) at 10 °C.
class HeatBudgetTest : public TransportBudgetTest {
  public:
    void SetUp() override {
        TransportBudgetTest::SetUp();
        grid(1, 3, 1, 1, true);
        conc = {0.0, 0.0, 0.0, 10.0, 10.0, 10.0};
        sp1 = {0.0, 0.0, 0.0, 4180.0, 4180.0, 4180.0};
        retard.assign(6, 0.0);
        rate.assign(6, 0.0);
        st->TEMPKON.TWELLBASE = 0.0;
        st->TEMPKON.TREF = 20.0;
        const WellFields wf{2};
        well.assign(std::size_t(wf.length()), 0.0);
        wf.at(well, 1, WellFields::WLAY) = 1;
        wf.at(well, 1, WellFields::WROW) = 1;
        wf.at(well, 1, WellFields::WCOL) = 2;
        wf.at(well, 1, WellFields::WQLIQ) = -0.001;
        wf.at(well, 1, wf.WLINK()) = -1;  // a heat-pump well
        st->STEUERCOM.NWELLS = 1;
        st->PAKETCOM.WELLON = true;
    }
    void run_heat() {
        SsmPhaseArgs a = args();
        a.c = 2;
        SSMPHASE(*st, *pt, a);
    }
};

TEST_F(HeatBudgetTest, HeatPumpWell) {
    run_heat();
    const auto& b = st->BILANZCOM;
    const double m = 1000.0 * 4180.0 * -0.001;
    EXPECT_NEAR(st->BILANZCOM.TRANSBIL[5][1], 10.0 * m, 1e-9);
    EXPECT_NEAR(st->BILANZCOM.TRANSBIL[5][20], 10.0 * m, 1e-9);
    // P = m (T - T0 - Tr) = 41800 W into the water, taken back from QWIN.
    const double P = m * (10.0 - 20.0);
    const double cop = 8.859999656677246 - 0.10339999943971634 * 10.0;
    EXPECT_NEAR(cop, 7.826, 1e-6);
    const double pel = P / (cop - 1.0);
    EXPECT_NEAR(b.QWIN[1], 0.0, 1e-15);
    EXPECT_NEAR(b.HPPEL, pel / 1.0E6, 1e-15);
    EXPECT_NEAR(b.HPQ, -(P + pel) / 1.0E6, 1e-15);
    EXPECT_NEAR(b.HPCOP, cop, 1e-12);
    EXPECT_EQ(b.NHPWELL, 1);
    EXPECT_NEAR(b.HPEEL, pel * 2.0 / 3.6E9, 1e-18);
    EXPECT_NEAR(b.HPCOPT, -b.HPE / b.HPEEL, 1e-12);
    // A COP of 1 or less: the heat is taken back, the pump books nothing.
    st->TEMPKON.TREF = 100.0;
    run_heat();
    EXPECT_NEAR(b.QWIN[1], 0.0, 1e-15);
    EXPECT_EQ(b.HPPEL, 0.0);
    EXPECT_EQ(b.HPQ, 0.0);
    EXPECT_EQ(b.NHPWELL, 0);
}

TEST_F(HeatBudgetTest, ProbeFieldRowsAtTheLastStepOfThePeriod) {
    // One borehole heat exchanger (probe 1) taking 1000 W from the ground
    // over one time unit; its probe file heats with -2000 J, 500 J of
    // electricity and a heating figure of 4.
    const WellFields wf{2};
    wf.at(well, 1, WellFields::WCOL) = -2;
    wf.at(well, 1, WellFields::WQLIQ) = -1000.0;
    wf.at(well, 1, wf.WLINK()) = 1;
    wf.at(well, 1, 2 + 15) = -1000.0;
    std::vector<double> ewsper(40, 0.0), work(5, 0.0);
    ewsper[0] = -2000.0, ewsper[2] = 500.0, ewsper[8] = 4.0;
    ASSERT_EQ(st->units.open(3001, (dir / "ews_total.dat").string(), common::OpenStatus::replace), 0);
    ASSERT_EQ(st->units.open(3002, (dir / "ews_alle.dat").string(), common::OpenStatus::replace), 0);
    SsmPhaseArgs a = args();
    a.c = 2;
    a.DELT = 1.0;
    a.probeunit = 3001, a.ewsper = ewsper, a.probes = 1, a.kper = 1, a.kstp = a.nstp = 1;
    a.perlen = 1.0, a.work = work;
    SSMPHASE(*st, *pt, a);
    // Copy 2 of the probe: m1 -1000, m3 = 0.5 x 500, m6 = 1000 + 250, COP 1.25 / 0.25.
    EXPECT_EQ(ewsper[20], -1000.0);
    EXPECT_EQ(ewsper[22], 250.0);
    EXPECT_EQ(ewsper[25], 1250.0);
    EXPECT_DOUBLE_EQ(ewsper[26], 5.0);
    EXPECT_EQ(ewsper[35], 1250.0);  // the field total
    EXPECT_DOUBLE_EQ(ewsper[36], 5.0);
    EXPECT_EQ(wf.at(well, 1, 2 + 16), -1000.0);
    st->units.flush(3001);
    st->units.flush(3002);
    auto line = [&](const char* name) {
        std::ifstream f(dir / name);
        std::string s;
        std::getline(f, s);
        return s.substr(0, s.find_last_not_of(' ') + 1);
    };
    EXPECT_EQ(line("ews_total.dat"),
              " 1.000000E+00   3.125E-01  3.472E-07  0.000E+00  0.000E+00  6.250E-02  6.944E-08"
              "  5.000E+00  5.000E+00  4.000E+02");
    EXPECT_EQ(line("ews_alle.dat"),
              " 1.000000E+00      3.125E-01  3.472E-07  0.000E+00  0.000E+00  5.000E+00");
}

}  // namespace
}  // namespace brisol::testing
