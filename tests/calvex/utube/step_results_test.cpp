// OUTPUT1 on a coaxial water probe of ten layers with a hand-set field: the
// heat by cp·ṁ·ΔT, the drive powers, the ground heat through the borehole
// wall, the coupling sums, RW-1K, the yearly reset and the result rows.
#include "calvex/utube/step_results.h"

#include <gtest/gtest.h>

#include <cmath>

#include "calvex/jobinput/refrigerant_properties.h"
#include "calvex/utube/plant_curves.h"
#include "calvex/utube/probe_coupling_file.h"
#include "calvex/utube/utube_run.h"
#include "utube_test_support.h"

namespace calvex {
namespace {

using test::contains;

// Columns: 1 inflow pipe, 2 annulus (outlet), 3 and 4 ground. Every layer:
// inflow 5 °C, annulus 8 °C, ground 9 and 10 °C, wall conductance 10 W/K.
class StepResultsTest : public test::UTubeJobTest {
  protected:
    void SetUp() override {
        UTubeJobTest::SetUp();
        EWSCOM& e = state.ewscom;
        test::coaxial_loop(e);
        e.IMODUS = 1;
        e.iprint = 1;
        e.NSONDEN = 1;
        e.NSONDE3D = 1;
        e.MKREIS = 0.5;
        e.QSOND = e.QSOND0 = e.QNENN = 8000.0;
        e.ZSTEUER = -99;
        e.TVMIN = -3.0;
        e.SEKTAG = 86400.0;
        e.GENAU = 0.01;
        e.ETAEL = 1.0;
        allocate_utube_arrays(e, a);
        run.FLUESSTAB = test::liquid_table(state, 1000.0);  // cp 4200 J/(kg K)
        for (int k = 1; k <= 10; ++k) {
            const double t[] = {5.0, 8.0, 9.0, 10.0};
            for (int i = 1; i <= 4; ++i) {
                a.TEMP[a.cell(i, k)] = t[i - 1];
                a.R[a.cell(i, k)] = 0.02 * i;
                a.ZELLTYP[a.cell(i, k)] = 1;
            }
            a.LEITW[a.cell(2, k)] = 10.0;
            a.saeule(1, k, 2) = -2.0;
            a.saeule(19, k, 1) = 5.0;
        }
        a.TEMP0 = a.TEMP;
        a.saeule(20, 1, 1) = 1e5;  // 1 bar across the loop
        a.TVORLAUF[0] = 45.0;
        a.JAHRMONAT = {2015, 10};
        state.TEXTTAB.assign(TEXTTAB_LINES, std::string(TEXTTAB_WIDTH, ' '));
        for (int unit : {UNIT_RESULTS_ALL, UNIT_RESULTS_DAT, UNIT_RESULTS_KUM, UNIT_RESULTS_TAG})
            ASSERT_EQ(state.units.open(unit, "out" + std::to_string(unit),
                                       common::OpenStatus::replace),
                      0);
        place.DT = 3600.0;
        place.time = 3600.0;
    }
    // The step's solve left the hand-set field (no freezing update moved a
    // cell after it).
    void step() {
        test::ConsoleScript console("");
        a.solved_temperature = a.TEMP;
        OUTPUT1(state, run, a, r, place);
        output = console.output();
    }
    std::vector<std::string> file(int unit) {
        state.units.flush(unit);
        return test::read_records("out" + std::to_string(unit));
    }
    double& sum(int row, int column) {
        return sums_entry(a.EWSSUMTAB, state.ewscom.kmab, row, column);
    }
    UTubeRun run;
    UTubeArrays a;
    ResultState r;
    StepPlace place;
    std::string output;
};

// cp·ṁ·ΔT = 4200 · 0.5 · 3 = 6.3 kW; lift 45 - 5 = 40 K gives the COP
// 7.935 - 0.0845 · 40 = 4.555 and the drive 6.3 / 3.555 kW; the pump moves
// 0.5 / 1000 / 0.9 m³/s against 1 bar. Ten layers of 10 W/K across 1 K over
// an hour take 100 W · 1 h = 1e-4 MWh from the ground.
TEST_F(StepResultsTest, WaterStepByHand) {
    step();
    const double cop = double(7.935f) + double(-0.0845f) * 40.0;
    const double drive = 6300.0 / (cop - 1.0), pump = 1e5 * 0.5 / 1000.0 / 0.9;
    EXPECT_NEAR(r.step.Pgeoth, 6.3, 1e-12);
    EXPECT_NEAR(r.step.Pwp, (drive + pump) / 1000.0, 1e-9);
    EXPECT_NEAR(r.step.Ptotal, r.step.Pgeoth + r.step.Pwp, 1e-9);
    EXPECT_NEAR(r.W_total, (6300.0 + drive + pump) * 3600.0 / 3.6e9, 1e-12);
    EXPECT_NEAR(r.W_wp, (drive + pump) * 3600.0 / 3.6e9, 1e-12);
    EXPECT_GT(r.W_erdreich, 0.0) << "ground heat booked with the sign of W-total";
    EXPECT_NEAR(r.W_erdreich, 1e-4, 1e-15);
    EXPECT_DOUBLE_EQ(r.step.Tkopf, 8.0) << "head water temperature of the outlet";
    EXPECT_NEAR(r.step.Qzirk, 0.5, 1e-12) << "l/s";
    EXPECT_EQ(r.RW_1K, 0.0) << "no column changed by 1 K";
}

// A rest step of the daily operation (no circulation, head code -3) delivers
// no heat. The operating step's heat is left in kW; taken as a few watts it
// would raise the next step's demand about 500-fold (1 + 0.5 (QNENN / P - 1)).
TEST_F(StepResultsTest, RestStepDeliversNoHeat) {
    EWSCOM& e = state.ewscom;
    step();
    ASSERT_NEAR(r.step.Pgeoth, 6.3, 1e-12);
    const double demand = e.QSOND, total = r.W_total;
    for (int k = 1; k <= 10; ++k) a.saeule(1, k, 2) = -3.0;
    e.MKREIS = 0.0;
    place.ISTEP = 2;
    place.time = 7200.0;
    step();
    EXPECT_EQ(r.step.Pgeoth, 0.0);
    EXPECT_EQ(r.step.Ptotal, 0.0);
    EXPECT_EQ(r.step.Pgeopot, 0.0);
    EXPECT_EQ(r.W_total, total) << "no heat delivered in the rest step";
    EXPECT_EQ(e.QSOND, demand) << "the demand of the next step stays";
}

// The coupling sums of a water step: the layer shares (10 W each) scaled to
// QIST sum to the period total; no cooling, so line b and total 2 stay 0.
TEST_F(StepResultsTest, CouplingSumsKeepTheirInvariants) {
    step();
    const double dt = 3600.0;
    double layers = 0.0;
    for (int k = 1; k <= 10; ++k) {
        EXPECT_DOUBLE_EQ(sum(k, 2), 10.0) << "layer share of the first call";
        EXPECT_DOUBLE_EQ(sum(k, 3), 8.0) << "layer temperature of the annulus";
        layers += sum(k, 1);
        EXPECT_EQ(sum(k, 5), 0.0);
    }
    EXPECT_NEAR(layers, sum(1, 7), 1e-6);
    EXPECT_NEAR(sum(1, 7), 6300.0 * dt, 1e-6);
    EXPECT_NEAR(sum(6, 7), (r.step.Pgeoth + r.step.Pwp) * 1000.0 * dt, 1e-6)
        << "P-total = Pgeoth + P-wp";
    EXPECT_EQ(sum(11, 3), 1.0) << "one counted step";
    EXPECT_EQ(sum(2, 7), 0.0);
    EXPECT_EQ(sum(8, 7), 0.0);
    // A second step adds once more: the first call of EWSSUMME clears the
    // shares, the second adds.
    place.ISTEP = 2;
    place.time = 7200.0;
    step();
    layers = 0.0;
    for (int k = 1; k <= 10; ++k) layers += sum(k, 1);
    EXPECT_NEAR(layers, 2.0 * 6300.0 * dt, 1e-6);
    EXPECT_EQ(sum(11, 3), 2.0);
}

// RW-1K is the radius of the outermost column whose mean change over the
// layers reaches 1 K.
TEST_F(StepResultsTest, RadiusOfOneKelvin) {
    for (int k = 1; k <= 10; ++k) a.TEMP0[a.cell(4, k)] = 10.0 + (k == 1 ? 9.99 : 0.0);
    step();
    EXPECT_EQ(r.RW_1K, 0.0) << "mean change 0.999 K";
    for (int k = 1; k <= 10; ++k) a.TEMP0[a.cell(4, k)] = 11.0;
    step();
    EXPECT_DOUBLE_EQ(r.RW_1K, a.R[a.cell(4, 1)]);
}

// The yearly sums restart once more than 365 days are counted.
TEST_F(StepResultsTest, YearlySumsRestartAfter365Days) {
    r.days = 365.0;
    r.year_heat = 50.0;
    r.year_drive = 10.0;
    step();
    EXPECT_GT(r.year_heat, 50.0) << "365 days are not yet more than a year";
    r.days = 365.0 + 1e-9;
    step();
    EXPECT_NEAR(r.year_heat, r.W_total / 2.0, 1e-15) << "restarted with this step";
    EXPECT_NEAR(r.JAZ_heat, r.year_heat / r.year_drive, 1e-12);
}


// Monthly mode with a positive gate, three phases a day of one step each:
// the second group (head water temperature) takes the step of phase 1 only
// and starts afresh after each interval end, so the second day's interval
// mean is that day's value, not one carried from the day before.
TEST_F(StepResultsTest, GatedDailyMeansStartAfreshEachDay) {
    EWSCOM& e = state.ewscom;
    e.IMODUS = 0;
    a.TKOPF[static_cast<std::size_t>(e.nstress)] = 1.0;  // heating period: gated window
    place.phases = 3;
    place.steps_per_period = 1;
    const double heads[] = {8.0, 12.0};
    for (int day = 0; day < 2; ++day) {
        a.TEMP[a.cell(2, 1)] = heads[day];
        for (int j = 1; j <= 3; ++j) {
            place.NTAGSCHRITT = j;
            place.NREST = j == 3 ? 0 : 1;  // the interval ends with the day
            place.ISTEP = 3 * day + j;
            place.time = 3600.0 * place.ISTEP;
            step();
        }
        EXPECT_DOUBLE_EQ(r.interval.TWkopf, heads[day]) << "day " << day + 1;
        EXPECT_DOUBLE_EQ(r.interval.Tkopf, heads[day]) << "day " << day + 1;
    }
}

const std::string kWaterHeader =
    "   Zeit,d    Druck,bar  Pgeoth    P-wp     P-total,kW T-kopf  T-Vorlauf,°C"
    " P-kaelte,kW Qzirk,l/s  W-total W-erdreich W-Kaelte,MWh FRO-max   RW-1K,m"
    "    W-wp,MWh  Arbzahl-tot Arbz-Wae  FRO-GOK,m, Prim-JAZ";

// The rows of the hand step above, formatted by gfortran with the row layout.
TEST_F(StepResultsTest, WaterTablesByteForByte) {
    step();
    const std::string row =
        " 4.16667E-02  1.00E+00  6.30E+00  1.83E+00  8.13E+00  8.00E+00  4.50E+01 -0.00E+00"
        "      5.00E-01  8.13E-03  1.00E-04  0.00E+00  0.0000E+00  0.0000E+00  1.8277E-03"
        " 4.45E+00 4.45E+00  0.0000E+00 4.45E+00";
    EXPECT_EQ(file(UNIT_RESULTS_ALL), (std::vector<std::string>{kWaterHeader, row}));
    EXPECT_EQ(file(UNIT_RESULTS_TAG), (std::vector<std::string>{kWaterHeader, row}))
        << "the interval row carries the step's pressure";
    EXPECT_EQ(output, kWaterHeader + "\n" + row + "\n");
    // October: 1/24 day of 31 extrapolates the month by 744.
    EXPECT_EQ(file(UNIT_RESULTS_KUM),
              (std::vector<std::string>{
                  "   Zeit,d    Monat Waerme,MWh  Erdwaerme  Kaelte,MWh  W-Pumpe,MWh  T-Ansaug "
                  "Tk-Vorlauf,°C",
                  " 4.16667E-02  10   6.0470E+00  7.4400E-02  0.0000E+00  1.3598E+00   8.00E+00 "
                  "  8.00E+00"}));
}

// Three identical probes triple the powers and energies, nothing else.
TEST_F(StepResultsTest, ThreeProbesScalePowersAndEnergies) {
    state.ewscom.NSONDEN = 3;
    step();
    EXPECT_EQ(file(UNIT_RESULTS_ALL).at(1),
              " 4.16667E-02  1.00E+00  1.89E+01  5.48E+00  2.44E+01  8.00E+00  4.50E+01 -0.00E+00"
              "      5.00E-01  2.44E-02  3.00E-04  0.00E+00  0.0000E+00  0.0000E+00  5.4831E-03"
              " 4.45E+00 4.45E+00  0.0000E+00 4.45E+00");
}

// A November row after half the month doubles the energies; after 29.9 days
// (the month length less 0.1 in single precision) the factor is 1.
TEST_F(StepResultsTest, MonthlyRowExtrapolatesAShortMonth) {
    a.JAHRMONAT = {2015, 11};
    struct Case {
        double days;
        const char* row;
    };
    for (const Case& c :
         {Case{15.0, " 4.16667E-02  11   1.6255E-02  2.0000E-04  0.0000E+00  3.6554E-03   8.00E+00"
                     "   8.00E+00"},
          Case{29.9, " 4.16667E-02  11   8.1277E-03  1.0000E-04  0.0000E+00  1.8277E-03   8.00E+00"
                     "   8.00E+00"}}) {
        SCOPED_TRACE(c.days);
        r = ResultState{};
        r.month_time = place.time - c.days * 86400.0;
        step();
        EXPECT_EQ(file(UNIT_RESULTS_KUM).back(), c.row);
    }
}

// iprint 3 on water writes the rows without the file headers; on a
// refrigerant probe it is refused with the message and status 1.
TEST_F(StepResultsTest, PrintMode3) {
    state.ewscom.iprint = 3;
    step();
    const auto all = file(UNIT_RESULTS_ALL);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].substr(0, 12), " 4.16667E-02");
    EXPECT_TRUE(contains(output, kWaterHeader)) << "the console keeps its header";
    state.ewscom.KREISTYP = 3;
    test::ConsoleScript console("\n");
    const auto stop = test::run_to_stop([&] { ERGDIREKT(state, run, a, r, place); });
    ASSERT_TRUE(stop);
    EXPECT_EQ(stop->status, common::EXIT_ERROR);
    EXPECT_TRUE(contains(console.output(), " ERROR: \"iprint\" falsch (1,2 oder 3)  !\n"));
}

// A direct evaporator whose vapour leaves the head 5 K above the feed
// temperature: the superheat cp m (Th - Tf) added to the delivered heat takes
// the specific heat of the vapour at the mean temperature and the head
// pressure (the property library's liquid value differs by an eighth).
TEST_F(StepResultsTest, SuperheatTakesTheVapourSpecificHeat) {
    EWSCOM& e = state.ewscom;
    test::prepare_directory(state);
    std::vector<std::string> lines = test::property_lines({"#dat", "21 10 2014", "--"});
    for (const std::string& l : test::propane_boiling_line()) lines.push_back(l);
    for (const std::string& l : test::liquid_block()) lines.push_back(l);
    lines.push_back(common::fixed_length("#eof", PROPERTY_RECORD_LENGTH));
    run.STOFFTAB.assign(STOFFTAB_SIZE, 0.0);
    std::vector<double> liquid(FLUIDTAB_SIZE, 0.0);
    ASSERT_FALSE(test::run_to_stop([&] {
        LESSTF2(state, run.STOFFTAB, liquid, MEDIUM_PROPANE, lines, e.mattab,
                static_cast<int>(lines.size()));
    }));
    e.IMEDIUM = MEDIUM_PROPANE;
    e.KREISTYP = 3;
    e.NSAEUL = 3;
    e.IAUS = e.IEIN = 0;
    e.IKM1 = 1, e.IKM2 = 2, e.IKM3 = 3;
    e.KFILM0 = 0;
    e.NSONDE3D = 0;
    e.TLUFTSTART = -1e10;
    e.MKREIS = 0.0;
    e.kmai = {10, 10, 10, 0, 0};
    const double m = 0.01, p = 4.746e5, Th = 5.0, Tf = 0.0;
    a.saeule(18, 1, 1) = -m;  // vapour leaving the head
    a.saeule(18, 1, 3) = m;   // liquid fed to the film
    a.saeule(20, 1, 1) = p;
    a.TEMP[a.cell(1, 1)] = Th;
    a.TEMP[a.cell(3, 1)] = Tf;
    e.QIST = 5000.0;
    step();
    double t = 0.5 * (Th + Tf), pv = p;
    const double vapour = STOFFA(state, 5, t, pv, run.STOFFTAB, 1);
    double tl = 0.5 * (Th + Tf), pl = p;
    const double liquid_cp = STOFFA(state, 5, tl, pl, run.STOFFTAB, 0);
    ASSERT_GT(std::abs(liquid_cp - vapour), 0.1 * vapour);
    EXPECT_NEAR(r.step.Pgeoth, (5000.0 + vapour * m * (Th - Tf)) / 1000.0, 1e-12);
}

// The refrigerant tables, iprint 1 and 2, file and console, written from a
// hand-filled row (golden rows by gfortran).
TEST_F(StepResultsTest, DirectEvaporatorTablesByteForByte) {
    const std::string head = "   Zeit,d    Pdampf,bar Qdampf,kg/s Pgeoth    P-wp   P-total,kW ";
    struct Case {
        int iprint;
        std::string file_header, file_row, console_header, console_row;
    };
    const Case cases[] = {
        {1,
         head + "T-kopf  T-Vorlauf,°C Pgeo-pot,kW Ausl,%   W-total   W-erdreich W-Kaelte,MWh "
                "FRO-max RW-1K,m   W-wp,MWh  Arbzahl-tot Arbz-Wae  FRO-GOK,m, Prim-JAZ",
         " 5.00000E-01  2.50E+00  1.20E-02  5.10E+00  1.20E+00  6.30E+00 -2.50E+00  4.50E+01"
         "  7.00E+00  8.00E+01  1.5000E+00  1.2000E+00 -3.0000E-01 5.00E-02 1.25E+00  3.0000E-01"
         " 4.00E+00 5.00E+00 2.00E-02 3.50E+00",
         head + "T-kopf  T-Vorlauf,°C Pgeo-pot,kW Ausl,%    W-total   W-Kaelte,MWh FRO-max,m",
         " 5.00000E-01  2.50E+00  1.20E-02  5.10E+00  1.20E+00  6.30E+00 -2.50E+00  4.50E+01"
         "  7.00E+00  8.00E+01  1.5000E+00 -3.0000E-01 5.00E-02"},
        {2,
         head + "T-kopf  T-Vorlauf,°C P-kaelte,kW TWkopf Qtirk,l/s   Ausl,%   W-total   "
                "W-erdreich W-Kaelte,MWh FRO-max RW-1K,m  W-wp,MWh  Arbzahl-tot Arbz-Wae  "
                "FRO-GOK,m, Prim-JAZ",
         " 5.00000E-01  2.50E+00  1.20E-02  5.10E+00  1.20E+00  6.30E+00 -2.50E+00  4.50E+01"
         " -1.50E+00  1.20E+01  4.00E-01  8.00E+01  1.5000E+00  1.2000E+00 -3.0000E-01 5.00E-02"
         " 1.25E+00  3.0000E-01 4.00E+00 5.00E+00 2.00E-02 3.50E+00",
         head + " T-kopf T-Vorlauf,°C P-kaelte,kW TWkopf Qzirk,l/s   Ausl,%   W-total   "
                "W-Kaelte,MWh FRO-max,m",
         " 5.00000E-01  2.50E+00  1.20E-02  5.10E+00  1.20E+00  6.30E+00 -2.50E+00  4.50E+01"
         " -1.50E+00  1.20E+01  4.00E-01  8.00E+01  1.5000E+00 -3.0000E-01 5.00E-02"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.iprint);
        for (int unit : {UNIT_RESULTS_ALL, UNIT_RESULTS_TAG})
            ASSERT_EQ(state.units.open(unit, "out" + std::to_string(unit),
                                       common::OpenStatus::replace),
                      0);
        state.ewscom.iprint = c.iprint;
        state.ewscom.KREISTYP = 3;
        r = ResultState{};
        r.step = {2.5, 0.012, 5.1, 1.2, 6.3, -2.5, 45.0, 7.0, -1.5, 12.0, 0.4};
        r.interval = r.step;
        r.Ausl = 80.0;
        r.W_total = 1.5, r.W_erdreich = 1.2, r.W_kaelte = -0.3, r.W_wp = 0.3;
        r.FRO_max = 0.05, r.RW_1K = 1.25, r.FRO_GOK = 0.02;
        r.JAZ_total = 4.0, r.JAZ_heat = 5.0, r.JAZ_primary = 3.5;
        place.time = 43200.0;
        test::ConsoleScript console("");
        ERGDIREKT(state, run, a, r, place);
        EXPECT_EQ(file(UNIT_RESULTS_ALL), (std::vector<std::string>{c.file_header, c.file_row}));
        EXPECT_EQ(file(UNIT_RESULTS_TAG), (std::vector<std::string>{c.file_header, c.file_row}));
        EXPECT_EQ(console.output(), c.console_header + "\n" + c.console_row + "\n");
    }
}

// The thermal response comparison: only the last step of the period adds
// (three user steps give the summary of the third); outlets of 999.99 add
// nothing and give the zero summary.
TEST_F(StepResultsTest, ThermalResponseSummary) {
    run.job.STRESSW.assign(STRESS_COLUMNS, 0.0);
    run.job.stress(1, 3) = 5.0;   // inflow, °C
    run.job.stress(1, 5) = 0.5;   // flow, kg/s
    struct Case {
        double Tout;
        const char* summary;
    };
    const Case cases[] = {
        // |11 - 10| K beside 10 - 5 K; 4200 · 1 · 0.5 W beside 4200 · 5 · 0.5 W.
        {10.0,
         " mittl.Temperatur-Fehler=  1.000E+00 °C, treibende T-Diff.=  5.000E+00 °C, proz.Fehler="
         "  2.000E+01 %\n mittl. Leistungs-Fehler=  2.100E+00 kW, gemessene Leist. =  1.050E+01 kW,"
         " proz.Fehler=  2.000E+01 %\n"},
        {999.99,
         " mittl.Temperatur-Fehler=  0.000E+00 °C, treibende T-Diff.=  1.000E-12 °C, proz.Fehler="
         "  0.000E+00 %\n mittl. Leistungs-Fehler=  0.000E+00 kW, gemessene Leist. =  1.000E-12 kW,"
         " proz.Fehler=  0.000E+00 %\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Tout);
        run.job.stress(1, 4) = c.Tout;
        r = ResultState{};
        place.period_steps = 3;
        std::string shown;
        for (int j = 1; j <= 3; ++j) {
            place.JSTEP = j;
            r.step.Tkopf = j < 3 ? 20.0 : 11.0;
            test::ConsoleScript console("");
            TRTSUMME(state, run, r, place);
            shown += console.output();
        }
        EXPECT_EQ(test::occurrences(shown, "mittl.Temperatur-Fehler"), 1);
        EXPECT_TRUE(contains(shown, c.summary)) << shown;
    }
}

// The frost radius of a layer whose ground temperature rises with ln r is
// exact through the log-linear interpolation: T = -1 + ln(r / 0.1) between
// r = 0.1 and 1 m freezes (0 °C) at r = 0.1·e. A cell within GENAU/10 of the
// freezing point gives its own radius; a layer that stays warm gives 0.
TEST_F(StepResultsTest, FrostRadiusOfALogarithmicProfile) {
    a.TGEFR.assign(10, 0.0);
    for (int k = 1; k <= 10; ++k) {
        a.R[a.cell(3, k)] = 0.1;
        a.R[a.cell(4, k)] = 1.0;
    }
    a.TEMP[a.cell(3, 1)] = -1.0;
    a.TEMP[a.cell(4, 1)] = -1.0 + std::log(10.0);
    a.TEMP[a.cell(3, 5)] = 0.0005;  // within 0.001 of the freezing point
    a.TEMP[a.cell(4, 5)] = 3.0;
    step();
    const double r1 = 0.1 * std::exp(1.0);
    EXPECT_NEAR(a.saeule(26, 1, 1), r1, 1e-12);
    EXPECT_DOUBLE_EQ(a.saeule(26, 5, 1), 0.1);
    EXPECT_EQ(a.saeule(26, 2, 1), 0.0) << "9 and 10 °C never reach 0 °C";
    EXPECT_NEAR(r.FRO_GOK, r1, 1e-12);
    EXPECT_NEAR(r.FRO_max, r1, 1e-12);
}

// The radii whether or not the range of the whole field admits a
// temperature: a warm field with the thresholds far off gives 0 in every
// layer (over what the records held), one layer's freezing point within
// the tolerance of a ground cell gives that cell's radius, and a Tkenn
// between the ground cells of every layer an interpolated radius in each.
TEST_F(StepResultsTest, RadiiWhetherOrNotTheFieldAdmitsATemperature) {
    EWSCOM& e = state.ewscom;
    ASSERT_GE(e.NSAEUL, 2);
    struct Case {
        int layer;       // the layer whose TGEFR moves to 9.0005 (0: none)
        double Tkenn;
        double frost, kenn;  // the radii of layer `layer` (or 1), -1: between 0.06 and 0.08
    };
    const Case cases[] = {{0, -50.0, 0.0, 0.0}, {7, -50.0, 0.06, 0.0}, {0, 9.5, 0.0, -1.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layer);
        a.TGEFR.assign(10, 0.0);
        if (c.layer > 0) a.TGEFR[static_cast<std::size_t>(c.layer - 1)] = 9.0005;
        e.Tkenn = c.Tkenn;
        for (int k = 1; k <= 10; ++k) a.saeule(26, k, 1) = a.saeule(26, k, 2) = 7.0;
        r = ResultState{};
        step();
        for (int k = 1; k <= 10; ++k) {
            const bool it = k == std::max(c.layer, 1) || c.layer == 0;
            const double frost = it ? c.frost : 0.0;
            EXPECT_EQ(a.saeule(26, k, 1), frost) << k;
            if (c.kenn < 0.0) {
                EXPECT_GT(a.saeule(26, k, 2), 0.06) << k;
                EXPECT_LT(a.saeule(26, k, 2), 0.08) << k;
            } else {
                EXPECT_EQ(a.saeule(26, k, 2), 0.0) << k;
            }
        }
        EXPECT_EQ(r.FRO_max, c.frost);
    }
}

// The engine heat of a gas drive: at Tv 60 °C the first share x = 0.67
// lifts the flow above 90 °C, so x = 0.57 is taken; at 95 °C no share keeps
// it below 90 °C, the loop ends at x = 0 and passes Tv on with the heat of
// x = 0. Drive 9 kW, P 10 kW, source -40 °C, efficiency 0.35.
TEST(EngineHeat, ShareFallsUntilTheFlowStaysAt90) {
    const double eta = double(0.35f), drive = 9000.0, Ts = -40.0, P = 10000.0;
    const double W = (1.0 / eta - 1.0) * double(0.85f) * drive;
    auto lift = [&](double Tv, double x, double Q) {
        const double k = (Tv - Ts) / P;
        return ((90.0 - Tv) * x / 30.0 + double(0.333f) * (395.0 - Tv) / 400.0) * k * Q /
               (double(0.022f) * k * Q + 1.0);
    };
    const double x = double(0.67f) - double(0.1f);
    const double Q60 = W * (x + double(0.33f) * 335.0 / 400.0);
    const EngineHeat h60 = engine_heat(eta, drive, 60.0, Ts, P);
    EXPECT_NEAR(h60.Qm, Q60, 1e-6);
    EXPECT_NEAR(h60.Tvorlauf, 60.0 + lift(60.0, x, Q60), 1e-9);
    EXPECT_LE(h60.Tvorlauf, 90.0);
    EXPECT_GT(60.0 + lift(60.0, double(0.67f), W * (double(0.67f) + double(0.33f) * 335.0 / 400.0)),
              90.0);
    const EngineHeat h95 = engine_heat(eta, drive, 95.0, Ts, P);
    EXPECT_NEAR(h95.Qm, W * double(0.33f) * 300.0 / 400.0, 1e-6);
    EXPECT_EQ(h95.Tvorlauf, 95.0);
}

// The load factor is the running mean of the film load, bounded to its
// start value and 0.99; a load of 0.05 % or less is not counted, and a load
// of 0 counts as 100 %.
TEST_F(StepResultsTest, LoadFactorBounds) {
    struct Case {
        double load;  // LFILM / LFILMPOT
        double start, sum;
        int count;
        double FKERN;
        int counted;
    };
    const Case cases[] = {
        {0.1, 0.5, 0.5, 1, 0.5, 2},     // mean 0.3 lifted to the start value
        {0.8, 0.5, 0.5, 1, 0.65, 2},    // mean (0.5 + 0.8) / 2
        {1.0, 0.5, 10.0, 10, 0.99, 11}, // mean 1 capped
        {0.0, 0.5, 0.5, 1, 0.75, 2},    // 0 counts as 100 %
        {0.0004, 0.5, 0.5, 1, 0.7, 1},  // 0.04 % left out
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.load);
        EWSCOM& e = state.ewscom;
        e.IMEDIUM = 1;
        e.LFILMPOT = 1000.0;
        e.LFILM = c.load * 1000.0;
        e.THETA0 = c.start;
        e.LASTSUMME = c.sum;
        e.LASTZAHL = c.count;
        e.FKERN = 0.7;
        step();
        EXPECT_NEAR(e.FKERN, c.FKERN, 1e-12);
        EXPECT_EQ(e.LASTZAHL, c.counted);
    }
}

// The coupling sums: water clears and recomputes the layer shares before it
// adds (two calls); a refrigerant of type 5 only adds (one call, the shares
// of the table stay); type 6 recomputes them too. An idle refrigerant step
// (no head flow, so no heat) is not counted.
TEST_F(StepResultsTest, CouplingSumCallsByCircuitType) {
    struct Case {
        int IMEDIUM, KREISTYP;
        double share, counted;
    };
    for (const Case& c : {Case{-1, 2, 10.0, 1.0}, Case{1, 5, 3.0, 0.0}, Case{1, 6, 0.0, 0.0}}) {
        SCOPED_TRACE(c.KREISTYP);
        state.ewscom.IMEDIUM = c.IMEDIUM;
        state.ewscom.KREISTYP = c.KREISTYP;
        std::fill(a.EWSSUMTAB.begin(), a.EWSSUMTAB.end(), 0.0);
        for (int k = 1; k <= 10; ++k) sum(k, 2) = 3.0;
        step();
        for (int k = 1; k <= 10; ++k) EXPECT_DOUBLE_EQ(sum(k, 2), c.share) << k;
        EXPECT_EQ(sum(11, 3), c.counted);
    }
}

// <job>.win takes the interval row only at the peak mark (within 0.01 s),
// then the mark moves on by 365 days.
TEST_F(StepResultsTest, YearlyRowsAtThePeakMark) {
    state.ewscom.IURES = 160;
    ASSERT_EQ(state.units.open(160, "out160", common::OpenStatus::replace), 0);
    r.next_year_mark = 7200.0;
    struct Case {
        int ISTEP;
        double time;
        std::size_t rows;
        double mark;
    };
    for (const Case& c : {Case{1, 3600.0, 1, 7200.0}, Case{2, 7200.0 - 0.005, 2, 7200.0 + 31536000.0},
                          Case{3, 10800.0, 2, 7200.0 + 31536000.0}}) {
        SCOPED_TRACE(c.ISTEP);
        place.ISTEP = c.ISTEP;
        place.time = c.time;
        step();
        const auto win = file(160);
        ASSERT_EQ(win.size(), c.rows);
        EXPECT_EQ(win[0], kWaterHeader);
        EXPECT_DOUBLE_EQ(r.next_year_mark, c.mark);
    }
    EXPECT_EQ(file(160)[1].substr(0, 12), " 8.33333E-02");
}

// The thermal response mode (iprint 4) times its tables in seconds: water
// writes its own header and row, then the comparison row; a refrigerant
// writes the comparison header and rows only. Golden lines by gfortran.
TEST_F(StepResultsTest, ThermalResponseTablesInSeconds) {
    const std::string water_header =
        "   t,sec.    Druck,bar  Pgeoth    P-wp     P-total,kW T-kopf  T-Vorlauf,°C"
        " P-kaelte,kW Qzirk,l/s  W-total W-erdreich W-Kaelte,MWh FRO-max   RW-1K,m"
        "    W-wp,MWh  Arbzahl-tot Arbz-Wae  FRO-GOK,m, Prim-JAZ";
    const std::string water_row =
        " 3.60000E+03  1.00E+00  6.30E+00  1.83E+00  8.13E+00  8.00E+00  4.50E+01 -0.00E+00"
        "      5.00E-01  8.13E-03  1.00E-04  0.00E+00  0.0000E+00  0.0000E+00  1.8277E-03"
        " 4.45E+00 4.45E+00  0.0000E+00 4.45E+00";
    const std::string response_header =
        "   t,sec.     T-Out-sim   T-Out-mess  T-Input,°C  P-sim.,kW   P-Mess,kW  Spuelrate,kg/s";
    // Simulated 8 °C against measured 10 °C from 5 °C at 0.5 kg/s.
    const std::string response_row =
        " 3.60000E+03  8.000E+00   1.000E+01   5.000E+00  -4.2000E+00  1.0500E+01  5.0000E-01";
    run.job.STRESSW.assign(STRESS_COLUMNS, 0.0);
    run.job.stress(1, 3) = 5.0;
    run.job.stress(1, 4) = 10.0;
    run.job.stress(1, 5) = 0.5;
    state.ewscom.iprint = 4;
    place.period_steps = 2;  // no summary yet
    step();
    EXPECT_EQ(file(UNIT_RESULTS_ALL),
              (std::vector<std::string>{water_header, water_row, response_row}));
    EXPECT_EQ(output, water_header + "\n" + water_row + "\n" + response_row + "\n");
    for (int unit : {UNIT_RESULTS_ALL, UNIT_RESULTS_TAG})
        ASSERT_EQ(state.units.open(unit, "out" + std::to_string(unit), common::OpenStatus::replace),
                  0);
    state.ewscom.KREISTYP = 3;
    r.step.Tkopf = 8.0;
    test::ConsoleScript console("");
    ERGDIREKT(state, run, a, r, place);
    EXPECT_EQ(file(UNIT_RESULTS_ALL), (std::vector<std::string>{response_header, response_row}));
}

}  // namespace
}  // namespace calvex
