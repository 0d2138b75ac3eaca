// The time-step control and the Courant numbers: part-step counts of a
// table of limits, the kept limit, the report cycle, the stops, and
// COURANTNUM on a row of three cells whose steps are worked out by hand.
#include "brisol/flowsolution/step_control.h"

#include <cmath>
#include <limits>
#include <vector>

#include "flowsolution_fixture.h"

namespace brisol::testing {
namespace {

class StepControlTest : public FlowSolutionTest {
  public:
    // A row of three cells of 10 m x 10 m x 2 m, pore factor PVF 0.2 x 100 m2,
    // porosity 0.2, one component; liquid flow q (kg per time unit) along the row.
    void model(double q = 0.0) {
        grid(1, 3, 1);
        st->SCHALTER.TRANS = 'n';
        st->STOFFDAT.COURANT = 0.7;
        st->STEUERCOM.TSTEPCTL = 0.0;
        st->STEUERCOM.ITERSCHEME = 1;
        st->STEUERCOM.NPCIT = -10000;
        st->NAMENCOM.ITERLETTERS = "no restrict";
        poro.assign(3, 0.2);
        sorb.assign(3, 0.0);
        ext.assign(3, 10.0);
        bot.assign(3, 2.0);
        pvf.assign(3, 0.2 * 100.0);
        qrow.assign(3, 0.0);
        qcol = {q, q, 0.0};
        qlay.assign(3, 0.0);
        ibound.assign(3, 1);
        icode = {1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        pl.assign(3, 2.0E5);
        conc.assign(3, 5.0);
        rech.assign(3, 0.0);
        irch.assign(3, 1);
        well.assign(24, 0.0);
        icour.assign(3, 0);
        zmark.assign(3, 0);
        work.assign(24, 0.0);
        irock.assign(3, 1);
        v = StepControlValues{};
        v.TSTART = 0.0;
        v.TEND = 10.0;
        v.DTPART = 10.0;
        v.DTLIM = 10.0;
        v.IREPORT = 4;
    }
    CourantArrays arrays() {
        CourantArrays a;
        a.PORO = poro, a.SORB = sorb, a.widths = {ext, ext}, a.BOT = bot;
        a.QLROW = qrow, a.QLCOL = qcol, a.QLLAY = qlay;
        a.IBOUND = ibound, a.ICODE = icode, a.PVF = pvf, a.IROCK = irock;
        a.PL = pl, a.CONC = conc, a.RECH = rech, a.IRCH = irch, a.CRCH = rech;
        a.WELL = well;
        a.ICOUR = icour, a.ZMARK = zmark, a.WORK = work;
        return a;
    }
    void control() { STEPCONTROL(*st, *pt, v, arrays()); }

    std::vector<double> poro, sorb, ext, bot, pvf, qrow, qcol, qlay, pl, conc, rech, well, work;
    std::vector<int> ibound, icode, irch, icour, zmark, irock;
    StepControlValues v;
};

// A kept limit DT / NR gives the count with the tolerance of 0.1.
TEST_F(StepControlTest, PartStepCountsOfATableOfLimits) {
    struct Case { double NR; int count; };
    for (const Case c : {Case{1.05, 1}, Case{1.2, 2}, Case{3.05, 3}, Case{3.2, 4}}) {
        model();
        v.NKEEP = 1;
        v.DTLIM = 10.0 / c.NR;
        control();
        EXPECT_EQ(v.NSUB, c.count) << c.NR;
        EXPECT_NEAR(v.DTPART, c.count == 1 ? 10.0 : 10.0 / c.count, 1.0E-12) << c.NR;
        EXPECT_EQ(v.DTLIM, v.DTPART) << c.NR;
    }
}

TEST_F(StepControlTest, AnEmptyIntervalReportsAndChangesNothing) {
    model();
    v.TEND = v.TSTART;
    v.DTPART = 3.0, v.NSUB = 7, v.DTLIM = 2.0;
    set_input("\n");
    control();
    EXPECT_NE(console().find(" **********  ERROR, time step <= 0 !!!!! "), std::string::npos);
    EXPECT_EQ(lines_taken(), 1);
    EXPECT_EQ(v.DTPART, 3.0);
    EXPECT_EQ(v.NSUB, 7);
    EXPECT_EQ(v.DTLIM, 2.0);
}

// Flow only: no Courant computation, the kept limit governs.
TEST_F(StepControlTest, TheKeptLimitGoverns) {
    model();
    v.DTLIM = 4.0;
    control();
    EXPECT_EQ(v.NSUB, 3);
    EXPECT_NEAR(v.DTPART, 10.0 / 3.0, 1.0E-12);
    EXPECT_LE(v.DTPART, 4.0);
}

TEST_F(StepControlTest, ReportCycleAndKeptPartSteps) {
    // Reported (IREPORT 9): NKEEP 5 falls to the 3 part steps, IREPORT -1.
    model();
    v.NKEEP = 5;
    v.DTLIM = 10.0 / 2.9;
    v.IREPORT = 9;
    control();
    EXPECT_EQ(v.NSUB, 3);
    EXPECT_EQ(v.NKEEP, 3);
    EXPECT_EQ(v.IREPORT, -1);
    EXPECT_NE(console().find(" ** Time step control, only flow ** stress period="),
              std::string::npos);
    // Not reported (IREPORT 4, two part steps): NKEEP and IREPORT stay.
    model();
    set_input("");
    v.NKEEP = 5;
    v.DTLIM = 10.0 / 1.9;
    control();
    EXPECT_EQ(v.NSUB, 2);
    EXPECT_EQ(v.NKEEP, 5);
    EXPECT_EQ(v.IREPORT, 4);
    EXPECT_EQ(console(), "");
}

// Flow only: a report prints and returns Courant numbers of 0; without a
// report they come back as CRALLOW.
TEST_F(StepControlTest, FlowOnlyCourantNumbers) {
    model();
    v.IREPORT = -1;
    control();
    EXPECT_EQ(v.COUREFF, 0.0);
    EXPECT_EQ(v.COURTOT, 0.0);
    EXPECT_NE(console().find(" total Courant= 0.000E+00, eff.Courant= 0.000E+00"),
              std::string::npos);
    EXPECT_NE(console().find(" intern step=       0  initial time= 0.000E+00  end time= 1.000E+01"),
              std::string::npos);
    model();
    v.DTLIM = 5.0;
    control();
    EXPECT_EQ(v.NSUB, 2);
    EXPECT_EQ(v.COUREFF, 0.7);
    EXPECT_EQ(v.COURTOT, 0.7);
}

// The stop names the part step, the reductions and what restricted it last,
// on the console and in the listing.
TEST_F(StepControlTest, MorePartStepsThanThirtyTwoBitsStop) {
    model();
    open_listing();
    v.DTLIM = 1.0E-15;
    st->NAMENCOM.ITERLETTERS = "solverP-red";
    v.ICRITCELL = {1, 2, 1, 0};
    const std::string out = expect_stop([&] { control(); });
    EXPECT_NE(out.find(" ####  TOO MANY PART TIME STEPS ( > 1.E30)"), std::string::npos);
    const std::string stop =
        " Number of subtime steps too large, check the job input !\n"
        "          part time step 1.000E-15, reductions  0, restricted by solverP-red at cell k, "
        "i, j =    1    1    2\n";
    EXPECT_NE(out.find(stop), std::string::npos) << out;
    EXPECT_NE(listing_text().find(stop), std::string::npos);
}

// A uniform field under zero suppression: every active cell excluded; the
// repeat with IPASS 1 and then the error with a pause.
TEST_F(StepControlTest, AllCellsZeroSuppressedTwiceThenTheError) {
    model(10.0);
    st->SCHALTER.TRANS = 'y';
    st->STEUERCOM.TSTEPCTL = -0.5;
    st->STOFFDAT.EPS[0] = 1.0E-3;
    st->STOFFDAT.REFCONC[0] = 1.0;
    st->KOMPLIST.LIQLIST[0] = 1;
    v.IPASS = 2;
    set_input("\n");
    control();
    EXPECT_EQ(count_of(console(), " All active cells ZERO-suppressed, Neglect suppression !"), 2);
    EXPECT_EQ(count_of(console(), " ERROR in ZERO suppression !"), 1);
    EXPECT_EQ(lines_taken(), 1);
    EXPECT_EQ(v.IPASS, 1);
    EXPECT_EQ(v.NSUPZERO, 3);
}

// ---- COURANTNUM ----------------------------------------------------------------

TEST_F(StepControlTest, NoFlowLeavesTheWholeInterval) {
    model(0.0);
    CourantLimit lim{10.0, 1.0E20, 0};
    COURANTNUM(*st, *pt, 10.0, v, lim, arrays());
    EXPECT_EQ(lim.C, 10.0);
    EXPECT_EQ(lim.CSTEP, 10.0);
    EXPECT_EQ(lim.NACTIVE, 3);
    EXPECT_EQ(v.COUREFF, 0.7);  // without transport: CRALLOW
    EXPECT_EQ(st->NAMENCOM.ITERLETTERS, "no restrict");
}

// Flow q = 10 kg per time unit (0.01 m3) along the row: the through-flow of
// every cell is 0.01, its flow step 0.7 x 20 x 2 / 0.01 = 2800; with DT 1e4
// all three tie and the first cell controls.
TEST_F(StepControlTest, FlowStepAndATieTakesTheFirstCell) {
    model(10.0);
    CourantLimit lim{1.0E4, 1.0E20, 0};
    COURANTNUM(*st, *pt, 1.0E4, v, lim, arrays());
    EXPECT_NEAR(lim.CSTEP, 2800.0, 1.0E-9);
    EXPECT_NEAR(lim.C, 1.0E4, 1.0E-9);  // flow only: the limit stays DT
    EXPECT_EQ(v.ICRITCELL, (std::array<int, 4>{1, 1, 1, 0}));
    EXPECT_EQ(st->NAMENCOM.ITERLETTERS, "flow-liquid");
    EXPECT_NEAR(v.QMAXFLOW, 0.01, 1.0E-15);
    // Outflow Courant number of cell 1: 0.01 x DT / (0.2 x 200 m3) = 2.5.
    EXPECT_NEAR(work[3 * 3 + 0], 2.5, 1.0E-12);
}

// With transport the transport step limits: TRANS 'y' makes CSTEP the limit.
TEST_F(StepControlTest, TransportTakesTheCourantStep) {
    model(10.0);
    st->SCHALTER.TRANS = 'y';
    CourantLimit lim{1.0E4, 1.0E20, 0};
    COURANTNUM(*st, *pt, 1.0E4, v, lim, arrays());
    EXPECT_NEAR(lim.C, 2800.0, 1.0E-9);
    EXPECT_EQ(st->NAMENCOM.ITERLETTERS, "flow-liquid");
}

// A cell without storage factor (confined or steady-state layer) takes its
// pore volume from the transport porosity: 0.2 x 10 x 10 x 2 m3 gives the
// same flow step 0.7 x 40 / 0.01 = 2800 as a storage factor of 0.2 x 100.
// A storage coefficient of twice the porosity (retardation 2) halves the
// Courant numbers of the cell but not its step, which the flow step limits.
TEST_F(StepControlTest, PoreVolumeWithoutStorageFactorAndRetardation) {
    for (const double R : {1.0, 2.0}) {
        model(10.0);
        st->SCHALTER.TRANS = 'y';
        st->KOMPLIST.LIQLIST[0] = 1;
        pvf.assign(3, 0.0);
        sorb.assign(3, R * 0.2);
        CourantLimit lim{1.0E4, 1.0E20, 0};
        COURANTNUM(*st, *pt, 1.0E4, v, lim, arrays());
        EXPECT_NEAR(lim.C, 2800.0, 1.0E-9) << R;
        EXPECT_EQ(v.ICRITCELL, (std::array<int, 4>{1, 1, 1, 0})) << R;
        // Outflow Courant number of cell 1: 0.01 x DT / (0.2 x R x 200 m3).
        EXPECT_NEAR(work[3 * 3 + 0], 2.5 / R, 1.0E-12) << R;
        EXPECT_NEAR(work[0], 2800.0 * R, 1.0E-9) << R;  // transport step x retardation
    }
}

// A two-phase flow-only run under Newton iteration without step reduction
// keeps C = DT; after a reduction the flow Courant step 2800 applies.
TEST_F(StepControlTest, TwoPhaseNewtonWithoutReductionKeepsTheInterval) {
    for (const int NLOWER : {0, 1}) {
        model(10.0);
        st->STEUERCOM.NPhase = 2;
        st->STEUERCOM.ITERSCHEME = 2;
        domain({{0.0, 1.0, 0.0, 0.0}, {1.0, 0.0, 1.0, 0.0}}, 0.0, 1.0);
        ibound.assign(6, 1);
        std::vector<double> sw(3, 1.0), pg(3, 2.0E5), none(3, 0.0);
        CourantArrays a = arrays();
        a.SW = sw, a.PG = pg, a.QGROW = none, a.QGCOL = none, a.QGLAY = none;
        v.NLOWER = NLOWER;
        v.DTFLOWLIM = 1.0E4;  // as STEPCONTROL sets it before the computation
        CourantLimit lim{1.0E4, 1.0E4, 0};
        COURANTNUM(*st, *pt, 1.0E4, v, lim, a);
        EXPECT_NEAR(lim.C, NLOWER == 0 ? 1.0E4 : 2800.0, 1.0E-9) << NLOWER;
        EXPECT_NEAR(lim.CSTEP, 2800.0, 1.0E-9) << NLOWER;
    }
}

// Two-phase cells limit the step by the water they hold, as the gas step by
// the gas: at Sw 0.5 the flow step of q = 10 is 0.5 x 2800 = 1400. An interval
// shorter than that sets no limit (the flow cannot pass the water in it), so
// the part step of a slowly moving two-phase model is not a share of the
// interval.
TEST_F(StepControlTest, TwoPhaseFlowStepIsThatOfTheWaterHeld) {
    struct Case { double DT, CSTEP; };
    for (const Case c : {Case{1.0E4, 1400.0}, Case{2000.0, 1400.0}, Case{1000.0, 1000.0}}) {
        model(10.0);
        st->STEUERCOM.NPhase = 2;
        domain({{0.0, 1.0, 0.0, 0.0}, {1.0, 0.0, 1.0, 0.0}}, 0.0, 1.0);
        ibound.assign(6, 1);
        std::vector<double> sw(3, 0.5), pg(3, 2.0E5), none(3, 0.0);
        CourantArrays a = arrays();
        a.SW = sw, a.PG = pg, a.QGROW = none, a.QGCOL = none, a.QGLAY = none;
        v.TEND = c.DT;
        CourantLimit lim{c.DT, c.DT, 0};
        COURANTNUM(*st, *pt, c.DT, v, lim, a);
        EXPECT_NEAR(lim.CSTEP, c.CSTEP, 1.0E-9) << c.DT;
    }
}

TEST_F(StepControlTest, SuppressionParameterCases) {
    // 0: no suppression pass; NSUPIN keeps its value.
    model(10.0);
    st->SCHALTER.TRANS = 'y';
    icour = {1007, 0, 0};
    v.NSUPIN = 42;
    CourantLimit lim{1.0E4, 1.0E20, 0};
    COURANTNUM(*st, *pt, 1.0E4, v, lim, arrays());
    EXPECT_EQ(v.NSUPIN, 42);
    EXPECT_EQ(icour, (std::vector<int>{1007, 0, 0}));
    // Positive: codes normalised and input cells counted, no zero suppression.
    model(10.0);
    st->SCHALTER.TRANS = 'y';
    st->STEUERCOM.TSTEPCTL = 0.5;
    icour = {1007, 0, 25};
    COURANTNUM(*st, *pt, 1.0E4, v, lim, arrays());
    EXPECT_EQ(icour, (std::vector<int>{7, 0, 17}));
    EXPECT_EQ(v.NSUPIN, 1);
    EXPECT_EQ(v.NSUPZERO, 0);
    // Negative with a uniform field: every ordinary cell -1 ...
    model(10.0);
    st->SCHALTER.TRANS = 'y';
    st->STEUERCOM.TSTEPCTL = -0.5;
    st->STOFFDAT.EPS[0] = 1.0E-3;
    st->STOFFDAT.REFCONC[0] = 1.0;
    st->KOMPLIST.LIQLIST[0] = 1;
    COURANTNUM(*st, *pt, 1.0E4, v, lim, arrays());
    EXPECT_EQ(icour, (std::vector<int>{-1, -1, -1}));
    EXPECT_EQ(v.NSUPZERO, 3);
    // ... and an injecting well of another concentration releases its cell.
    st->PAKETCOM.WELLON = true;
    st->STEUERCOM.NWELLS = 1;
    well[0] = 1, well[1] = 1, well[2] = 2, well[3] = 1.0, well[4] = 1.0, well[5] = 9.0;
    COURANTNUM(*st, *pt, 1.0E4, v, lim, arrays());
    EXPECT_EQ(icour[1] % 5000, 0);
    EXPECT_EQ(v.NSUPZERO, 0);  // the released block around the well: all three cells
}

// A probe well whose cell temperature lies within 0.001 of the run's
// temperature range (the lowest probe temperature for heat drawn, the highest
// for heat put in) limits the step to DT/100; the bounds are the run-wide
// range that the probe files widen.
TEST_F(StepControlTest, ProbeCellAtItsRoomLimitsToAHundredth) {
    struct Case { double QH, low, high, C; };
    for (const Case c : {Case{-100.0, 10.9995, -99990.0, 100.0}, Case{100.0, 99990.0, 9.0005, 100.0},
                         Case{-100.0, -5.0, 20.0, 1.0E4}}) {
        model(0.0);
        PropertyTest::grid(1, 3, 1, 1, true);  // one component and the temperature
        st->SCHALTER.TRANS = 'y';
        conc = {5.0, 5.0, 5.0, 10.0, 10.0, 10.0};
        sorb.assign(6, 1.0E6);
        icode = {1, 2, 3, 1, 2, 3, 0, 0, 0, 0, 0, 0};
        st->STEUERZUS.NPROBE = 1;
        st->PAKETCOM.WELLON = true;
        st->STEUERCOM.NWELLS = 1;
        well.assign(25, 0.0);
        well[0] = 1, well[1] = 1, well[2] = -2;
        std::vector<double> probe(12, 0.0);
        probe[2] = c.QH;  // heat flow of the layer
        CourantArrays a = arrays();
        a.PROBEHEAT = probe;
        st->NAMENCOM.TBOUNDHI = c.low;   // lowest probe temperature of the run
        st->NAMENCOM.TBOUNDLO = c.high;  // highest probe temperature of the run
        CourantLimit lim{1.0E4, 1.0E20, 0};
        COURANTNUM(*st, *pt, 1.0E4, v, lim, a);
        // The third case has room 16 K: H = 1e6 x 200 x 0.7 x 16 is far above L x 100.
        EXPECT_DOUBLE_EQ(lim.C, c.C) << c.QH << " " << c.low << " " << c.high;
    }
}

}  // namespace
}  // namespace brisol::testing
