// Tests of the preparation IVOR on a coaxial water probe laid out by
// BOHRGEOM: the widened limits and the accuracy dialog, the control listing
// <job>.kon, the geometry check and its stop, the injection layer, the
// iteration settings, the fill-mass check of a refrigerant film column, the
// observation cells, the header of ews.<n>, and a whole preparation.
#include "calvex/utube/preparation.h"
#include "calvex/utube/restart_file.h"

#include <gtest/gtest.h>

#include <cmath>

#include "calvex/jobinput/fluid_properties.h"
#include "calvex/jobinput/property_data_file.h"
#include "calvex/jobinput/refrigerant_properties.h"
#include "calvex/utube/borehole_layout.h"
#include "calvex/utube/probe_coupling_file.h"
#include "fluid_test_support.h"
#include "utube_test_support.h"

namespace calvex {
namespace {

using test::ConsoleScript;
using test::contains;

// Exercises the steps of IVOR one at a time and then as a whole, on a probe that BOHRGEOM has
// already laid out. SetUp leaves the grid in the arrays a, the scalars in state.ewscom and the
// kept temperature limits in run; the tests alter a few of these values, call a step and read back
// the same shared state, the console text and the files written. Steps that ask questions get
// their answers from a ConsoleScript that must exist before the call. Since the steps overwrite
// their own inputs, tests that loop over cases set those inputs again for each case.
class PreparationTest : public test::UTubeJobTest {
  protected:
    // A coaxial water probe of 100 m (type 2) in ten layers of 10 m, six
    // layers below, 21 columns; a fixed answer for the material dialog.
    void SetUp() override {
        // The order matters: the job values go into the common block first, the arrays are
        // allocated from that block, and BOHRGEOM then fills them. The limits are kept last
        // because they come out of the layout.
        UTubeJobTest::SetUp();
        EWSCOM& e = state.ewscom;
        JobValues& job = run.job;
        test::coaxial_water_job(e, job);
        e.PI = double(3.14159f);
        allocate_utube_arrays(e, a);
        a.TPEND[0] = 3650 * 86400.0;
        ConsoleScript console("\n\n\n\n");
        ASSERT_FALSE(test::run_to_stop([&] { BOHRGEOM(state, job, a, 0); }));
        run.Tminn_kept = e.Tminn;
        run.Tmaxx_kept = e.Tmaxx;
    }

    // Runs the whole of IVOR on scripted answers. The result is empty when the preparation ran
    // through and holds the stop otherwise; the console text is left in output in both cases.
    std::optional<common::Stop> prepare(const std::string& answers) {
        ConsoleScript console(answers);
        const auto stop = test::run_to_stop([&] { IVOR(state, run, a); });
        output = console.output();
        return stop;
    }

    std::size_t cell(int i, int k) const { return a.cell(i, k); }

    UTubeRun run;
    UTubeArrays a;
    std::string output;
};

TEST_F(PreparationTest, WidenedLimitsAndTheAccuracyAnswers) {
    struct Case {
        std::string answers;
        double genau;
        bool all_iterations;
        // Counts how often the entry prompt appears, which tells a rejected entry that is asked
        // again from one that falls back to the proposal at once.
        int questions;  // accuracy entries asked
    };
    // The limits 5 and 15 are first widened by 1 K on each side, and the proposal is the widened
    // span over 1e5: (16 - 4) / 1e5 = 1.2e-4.
    const double proposal = 1.2e-4;
    // Enter counts as V, and case does not matter. After n, an entry without a number or with a
    // negative one yields the proposal, while an unreadable number brings the question back. The j
    // of such a failed entry is still kept, as the last case shows: the accuracy is the proposal
    // but all iterations are displayed.
    const Case cases[] = {
        {"V\n", proposal, false, 0},         {"\n", proposal, false, 0},
        {"a\n", 0.1, false, 0},              {"A\n", 0.1, false, 0},
        {"n\nj 0.001\n", 0.001, true, 1},    {"N\nj,0.001\n", 0.001, true, 1},
        {"n\nx\n", proposal, false, 1},      {"n\nn -2\n", proposal, false, 1},
        {"n\nn viel\nn 0.002\n", 0.002, false, 2},
        {"n\nj viel\n", proposal, true, 2},  // the input ends: an empty entry
    };
    for (const Case& c : cases) {
        EWSCOM& e = state.ewscom;
        // The dialog widens the limits in place, so without this reset they would grow by another
        // 2 K in span with each case.
        e.Tminn = 5.0;
        e.Tmaxx = 15.0;
        e.GENAU = 0.1;
        e.ITMAX = 100;
        e.ITMAXA = -100;
        ConsoleScript console(c.answers);
        ASSERT_FALSE(test::run_to_stop([&] { accuracy_dialog(state); })) << c.answers;
        EXPECT_EQ(e.Tminn, 4.0);
        EXPECT_EQ(e.Tmaxx, 16.0);
        EXPECT_NEAR(e.GENAU, c.genau, 1e-15) << c.answers;
        // The sign of ITMAXA carries the display choice: +ITMAX shows all iterations, -ITMAX does
        // not.
        EXPECT_EQ(e.ITMAXA, c.all_iterations ? 100 : -100) << c.answers;
        const std::string out = console.output();
        EXPECT_TRUE(contains(out,
                             "\n Genauigkeit =  1.000E-01 Grad, neuer Vorschlag =  1.200E-04 Grad\n"
                             " Vorgeschlagene (V) oder alte (a) Genauigkeit ohne Anzeige aller "
                             "Iterationen oder Neueingabe (n)  ?\n"))
            << out;
        EXPECT_EQ(test::occurrences(
                      out, " Eingabe: Anzeige aller Iterationen (j/N), Genauigkeit in Grad ?\n"),
                  c.questions)
            << c.answers;
    }
    // The proposal is bounded by GENAU and by 1e-6 K.
    EWSCOM& e = state.ewscom;
    // The proposal would again be 1.2e-4, but it may not be coarser than the accuracy already set,
    // so 1e-5 stays.
    e.Tminn = 5.0, e.Tmaxx = 15.0, e.GENAU = 1e-5;
    {
        ConsoleScript console("\n");
        accuracy_dialog(state);
    }
    EXPECT_EQ(e.GENAU, 1e-5);
    // Widening gives -1 to 1 and a proposal of 2e-5. The old accuracy 1e-7 caps it, and the floor
    // of 1e-6 is applied after that cap, so the floor wins.
    e.Tminn = 0.0, e.Tmaxx = 0.0, e.GENAU = 1e-7;
    {
        ConsoleScript console("\n");
        accuracy_dialog(state);
    }
    EXPECT_EQ(e.GENAU, 1e-6);
}

TEST_F(PreparationTest, ControlListing) {
    const std::string layer_heading =
        "     i    k     z(i,k)     dz(i,k)   dz(i-1,k)";
    {  // Enter: one empty line.
        ConsoleScript console("\n");
        EXPECT_EQ(control_listing(state, a), 'n');
        EXPECT_TRUE(contains(console.output(),
                             " *** Kontrollausgabe der Geometrie- und Bohrlochdaten  in File \" "
                             "name.kon \"   !\n Ausgabe aller Daten (a), nur bei Aenderung (e) "
                             "oder NEIN (N)  ?\n"));
        // The file is written even when no listing is wanted, so a reader finds one empty record
        // rather than no file.
        EXPECT_EQ(test::read_file("job.kon"), "\n");
    }
    {  // e on a regular grid: both "Keine ..." lines in place of the headings.
        ConsoleScript console("E\n");
        EXPECT_EQ(control_listing(state, a), 'e');
        EXPECT_EQ(test::read_records("job.kon"),
                  (std::vector<std::string>{
                      " Inputkontrolle von Geometrie und Bohrlochdaten", "",
                      "-- Gebirge, Aenderung von z oder dz = 0 --------", "",
                      " Keine Aenderungen z oder dz=0 festgestellt     !", "",
                      "-- Bohrloch, Kontrolle der Radius-Uberschneidungen -", "",
                      " Keine Radius-Ueberschneidungen festgestellt     !"}));
    }
    {  // a: every layer (17 ground columns each) and every probe column.
        ConsoleScript console("a\n");
        EXPECT_EQ(control_listing(state, a), 'a');
        const auto kon = test::read_records("job.kon");
        const int ns = state.ewscom.NSAEUL;
        const int ground = 21 - ns;
        // Five records lead to the first ground row: title, blank, section line, blank, heading.
        // After 16 layers of ground rows come four more up to the probe heading, then ten layers
        // for each of the NSAEUL probe columns.
        ASSERT_EQ(kon.size(), 5u + 16u * ground + 4u + 10u * ns);
        EXPECT_EQ(kon[4], layer_heading);
        // Column NSAEUL + 1 of layer 1: dz of column NSAEUL + 2 in the last field.
        const double z = a.ZKO[cell(ns + 1, 1)], dz = a.DZ[cell(ns + 1, 1)];
        // dz stands twice because neighbouring columns of an undisturbed layer have the same
        // thickness.
        EXPECT_EQ(kon[5], common::format_line("(1X,2I5,2X,3(1P,E10.3,1X))", {ns + 1, 1, z, dz, dz}));
        EXPECT_EQ(kon[5 + 16 * ground + 3],
                  "     i    k  Index Ri-innen Ri-aussen Rohr-aussen Ri+1-innen   Lambda   "
                  "Lambda-Rohr");
    }
    {  // e with a changed z in layer 3 and an overlap in probe column 2.
        // Moving a single node marks its whole layer as changed, so all ground columns of layer 3
        // are listed and no other layer.
        a.ZKO[cell(10, 3)] -= 1.0;
        a.RA[cell(2, 4)] -= 0.001;  // the inner edge of the annulus moves in layer 4
        ConsoleScript console("e\n");
        control_listing(state, a);
        const auto kon = test::read_records("job.kon");
        const int ns = state.ewscom.NSAEUL;
        const int ground = 21 - ns;
        ASSERT_EQ(kon.size(), 5u + ground + 4u + 10u);
        EXPECT_EQ(kon[5].substr(0, 11), common::format_line("(1X,2I5)", {ns + 1, 3}));
        // Stopped at the pair (9, 10): the last field is dz of column 9.
        EXPECT_EQ(kon[5].substr(kon[5].size() - 10),
                  common::format_line("(1P,E10.3)", {a.DZ[cell(9, 3)]}));
        // The overlap sits in layer 4, yet the probe column is listed in full from layer 1, which
        // accounts for the 10 rows in the count above.
        EXPECT_EQ(kon[5 + ground + 4].substr(0, 11), common::format_line("(1X,2I5)", {2, 1}));
    }
}

TEST_F(PreparationTest, GeometryErrorsAreListedAndStopTheRun) {
    a.DZ[cell(7, 5)] = 0.0;
    // Equal face radii leave column 12 no room after column 11, and this already counts as an
    // overlap. It is reported at the inner cell of the pair, (11, 2).
    a.RA[cell(12, 2)] = a.RA[cell(11, 2)];  // ground cell (11, 2) overlaps
    const int nwarn = state.ewscom.NWARN;
    ConsoleScript console("\n");
    const auto stop = test::run_to_stop([&] { geometry_check(state, a); });
    ASSERT_TRUE(stop);
    EXPECT_EQ(stop->status, common::EXIT_ERROR);
    EXPECT_TRUE(contains(console.output(),
                         "\n  Input - ERROR, Bitte in File \" name.err \"  nachsehen   !\n"
                         " DZ = 0 in    1 und Radius-Ueberschneidungen in    1 Elementen     !\n"));
    // Both kinds of error are collected before the stop and raise the warning count by one
    // together, not by one each.
    EXPECT_EQ(state.ewscom.NWARN, nwarn + 1);
    const auto err = error_file();
    // The error file may hold earlier records, so only the last seven, the two tables of this
    // check, are compared.
    const std::vector<std::string> tail(err.end() - 7, err.end());
    EXPECT_EQ(tail,
              (std::vector<std::string>{
                  " Fehlerhafte Koordinaten in i (Radius) und k (z-Koord)", "",
                  "   i (Radius)      k (z-Koordinate)   Delta-Z ",
                  "         7                5             0.000E+00", "",
                  "     i    k    r(i,k)   wand       r(i+1,k)    D-Rad(i+1,k)    ",
                  common::format_line("(1X,2I5,1X,4(1P,E10.3,1X))",
                                      {11, 2, a.RA[cell(11, 2)], 0.0, a.RA[cell(12, 2)],
                                       a.DR[cell(12, 2)]})}));
    // A regular grid passes.
    a.DZ[cell(7, 5)] = 10.0;
    // Ground faces have the same radius in each layer, so layer 1 supplies the value to restore.
    // Both faults have to be undone, as either one alone stops the run.
    a.RA[cell(12, 2)] = a.RA[cell(12, 1)];
    EXPECT_FALSE(test::run_to_stop([&] { geometry_check(state, a); }));
}

TEST_F(PreparationTest, InjectionLayerIsNeverZero) {
    EWSCOM& e = state.ewscom;
    struct Case {
        int type;
        int medium;
        double z;
        int iturn;
        bool warned;
    };
    // Layers of 10 m: layer 3 spans 20..30 m, layer 4 30..40 m.
    const Case cases[] = {
        {2, -1, 0.0, 1, false},   {2, -1, 25.0, 3, false}, {2, -1, -25.0, 3, false},
        {2, -1, 30.0, 3, false},  {2, -1, 500.0, 1, true}, {-2, -1, 25.0, 1, true},
        {25, -1, 25.0, 1, true},  {6, 1, 25.0, 1, true},
    };
    for (const Case& c : cases) {
        e.KREISTYP = c.type;
        e.IMEDIUM = c.medium;
        e.ZINJ = c.z;
        // 7 is the expected result of no case, so a call that left ITURN untouched would be
        // noticed.
        e.ITURN = 7;
        const int nwarn = e.NWARN;
        ConsoleScript console("");
        set_injection_layer(state, a);
        EXPECT_EQ(e.ITURN, c.iturn) << c.type << " " << c.z;
        EXPECT_EQ(e.NWARN, nwarn + (c.warned ? 1 : 0)) << c.type << " " << c.z;
        EXPECT_EQ(contains(console.output(), " WARNUNG: Injektion bei z = "), c.warned);
    }
    // The depth is printed as a negative coordinate: this line comes from the cases with +25, as
    // the case with -25 gives no warning.
    EXPECT_TRUE(test::any_line_is(error_file(),
                                  " WARNUNG: Injektion bei z = -2.500E+01 m nicht möglich oder in "
                                  "keiner Schicht, Injektion ab Schicht 1 !"));
}

TEST_F(PreparationTest, CirculationIterationsAndPrintLevel) {
    EWSCOM& e = state.ewscom;
    struct Case {
        int medium, aus, ein, modus, itmax;
        int mode, itmax_after, iprint, warnings;
    };
    // For water fewer than 50 iterations become 100, so 49 is raised and 50 stays; a refrigerant
    // keeps its 10. The upper limit of 749 holds for both and warns from 750 on. Mode 2 or 4 needs
    // water with IAUS 2 and IEIN 1, where IMODUS -1 selects 4. IMODUS -1 also sets the print level
    // to 4 when the mode is 1.
    const Case cases[] = {
        {-1, 2, 1, 0, 10, 2, 100, 2, 0},   {-1, 2, 1, -1, 60, 4, 60, 4, 0},
        {-1, 2, 0, 0, 49, 1, 100, 1, 0},   {-1, 0, 0, 1, 50, 1, 50, 1, 0},
        {1, 0, 0, 0, 10, 1, 10, 1, 0},     {1, 0, 0, -1, 749, 1, 749, 4, 0},
        {1, 0, 0, 0, 750, 1, 749, 1, 1},   {-1, 2, 1, 0, 5000, 2, 749, 2, 1},
    };
    for (const Case& c : cases) {
        e.IMEDIUM = c.medium;
        e.IAUS = c.aus;
        e.IEIN = c.ein;
        e.IMODUS = c.modus;
        e.ITMAX = c.itmax;
        // This is the circulation rate at the top of the first column. Only modes 2 and 4 take it
        // over into top_mass_flow, which is cleared beforehand so that a value from the previous
        // case cannot pass for a new one.
        a.saeule(18, 1, 1) = 0.25;
        run.top_mass_flow = 0.0;
        const int nwarn = e.NWARN;
        ConsoleScript console("");
        iteration_settings(state, run, a);
        EXPECT_EQ(e.circulation_mode, c.mode) << c.itmax;
        EXPECT_EQ(e.ITMAX, c.itmax_after) << c.itmax;
        EXPECT_EQ(e.ITMAXA, -c.itmax_after);
        EXPECT_EQ(e.iprint, c.iprint) << c.aus << c.ein << c.modus;
        EXPECT_EQ(e.NWARN, nwarn + c.warnings);
        EXPECT_EQ(run.top_mass_flow, c.mode == 2 || c.mode == 4 ? 0.25 : 0.0);
    }
    EXPECT_TRUE(test::any_line_is(error_file(),
                                  " WARNUNG: Iterationsanzahl   5000 zu gross, begrenzt auf  749 !"));
}

TEST_F(PreparationTest, FillMassAndLevelOfTheFilmColumn) {
    // The film column: column 3 of a refrigerant job at -2 °C evaporation.
    EWSCOM& e = state.ewscom;
    e.IMEDIUM = 1;  // propane: the density comes from its correlation
    e.IKM3 = 3;
    e.TVMIN = -2.0;
    // The tables have to be sized before LESSTF2 fills them, and filled before layer_mass asks for
    // a pressure or density.
    run.STOFFTAB.assign(40000, 0.0);
    run.FLUESSTAB.assign(200, 0.0);
    const auto lines = test::propane_lines();
    test::prepare_directory(state);
    const auto loaded = test::run_to_stop([&] {
        LESSTF2(state, run.STOFFTAB, run.FLUESSTAB, e.IMEDIUM, lines, e.mattab,
                static_cast<int>(lines.size()));
    });
    ASSERT_FALSE(loaded) << loaded->message;
    // Recomputes the mass of one full layer independently of the check: density at the mean of
    // evaporation and cell temperature and at the vapour pressure there, times the cylinder RA *
    // RA * PI * DZ.
    auto layer_mass = [&](int k) {
        const std::size_t n = cell(3, k);
        double T = 0.5 * (e.TVMIN + a.TEMP[n]);
        double p = PVAMO(state, T, run.STOFFTAB);
        return a.RA[n] * a.RA[n] * STOFFA(state, 3, T, p, run.STOFFTAB, 0) * e.PI * a.DZ[n];
    };
    double total = 0.0;
    for (int k = 1; k <= 10; ++k) total += layer_mass(k);
    double k7_to_10 = 0.0;
    for (int k = 7; k <= 10; ++k) k7_to_10 += layer_mass(k);
    ASSERT_GT(layer_mass(10), 0.0);

    struct Case {
        double mass;
        int level;
        double mass_after;
        int warnings;
        bool notice;
    };
    // The column fills from layer 10 upwards, and the level is the layer in which the given mass
    // is used up: the mass of layers 7 to 10 gives 7. Level 11 lies below the last layer and
    // stands for no level found. A level in layer 1 is not accepted, so the full mass already ends
    // at layer 2 and the fill mass is cut to that of layers 2 to 10.
    const Case cases[] = {
        {0.0, 11, 0.0, 1, false},                        // not given
        {layer_mass(10), 10, layer_mass(10), 0, true},  // exactly one layer's worth
        {k7_to_10, 7, k7_to_10, 0, true},
        {total, 2, total - layer_mass(1), 1, true},      // found only at layer 1
        {2.0 * total, 2, total - layer_mass(1), 1, true},  // too large
    };
    for (const Case& c : cases) {
        // The check may overwrite FUELLMASSE with the reduced mass, so it is set anew for each
        // case.
        e.FUELLMASSE = c.mass;
        const int nwarn = e.NWARN;
        ConsoleScript console("");
        fill_mass_check(state, run, a);
        EXPECT_EQ(e.KFILMPOT, c.level) << c.mass;
        EXPECT_NEAR(e.FUELLMASSE, c.mass_after, 1e-9 * total) << c.mass;
        EXPECT_EQ(e.NWARN, nwarn + c.warnings) << c.mass;
        EXPECT_EQ(contains(console.output(), " *** ACHTUNG: Kältemittel-Spiegel steht maximal"),
                  c.notice);
    }
    const auto err = error_file();
    EXPECT_TRUE(test::any_line_is(
        err, " ACHTUNG: Gesamtfüllmasse nicht vorgegeben, keine Kontrolle der Masse möglich !"));
    EXPECT_TRUE(test::any_line_is(err, " ERROR: Gesamtfüllmasse Kältemittel zu gross !"));
    EXPECT_TRUE(test::any_line_is(err, " Gesamtfüllmasse = Verdampfungsraum * Dichte gesetzt !"));
    double volume = 0.0;
    for (int k = 1; k <= 10; ++k)
        volume += a.RA[cell(3, k)] * a.RA[cell(3, k)] * e.PI * a.DZ[cell(3, k)];
    // The volume covers all ten layers, including layer 1, which the reduced fill mass leaves out.
    EXPECT_NEAR(e.evaporation_volume, volume, 1e-12);
    // Water never reaches the check.
    e.IMEDIUM = -1;
    e.FUELLMASSE = 0.0;
    const int nwarn = e.NWARN;
    fill_mass_check(state, run, a);
    // The last refrigerant case left level 2 behind, so 11 shows that the call sets the level for
    // water too, and without the warning that a zero mass gives a refrigerant.
    EXPECT_EQ(e.KFILMPOT, 11);
    EXPECT_EQ(e.NWARN, nwarn);
}

TEST_F(PreparationTest, ObservationCells) {
    EWSCOM& e = state.ewscom;
    // Node radii 1, 2, .. 21 m in layer 1; two columns and two layers equally
    // near: the first one wins.
    for (int i = 1; i <= 21; ++i) a.R[cell(i, 1)] = i;
    e.NOBS = 5;
    // Points go in as radius and z in metres and come back as column and layer in the same two
    // doubles. Radius 4.5 is as far from node 4 as from node 5, and the lower index is taken.
    e.OBSPKT[0] = {4.5, -10.0};  // between nodes -5 and -15
    // Beyond the grid the nearest node is still found, so a point at -1000 m lands in the deepest
    // layer, 16, without an error.
    e.OBSPKT[1] = {5.0, -1000.0};
    e.OBSPKT[2] = {0.0, 0.0};
    e.OBSPKT[3] = {1e6, -150.0};
    e.OBSPKT[4] = {0.005, -55.0};
    observation_indices(e, a);
    EXPECT_EQ(e.OBSPKT[0], (std::array<double, 2>{4.0, 1.0}));
    EXPECT_EQ(e.OBSPKT[1], (std::array<double, 2>{5.0, 16.0}));
    EXPECT_EQ(e.OBSPKT[2], (std::array<double, 2>{1.0, 1.0}));
    EXPECT_EQ(e.OBSPKT[3], (std::array<double, 2>{21.0, 14.0}));  // node -147.4
    EXPECT_EQ(e.OBSPKT[4][1], 6.0);
    // The U-tube rule: up to RA(2, 1) the two legs.
    e.KREISTYP = 25;
    e.NOBS = 3;
    // The previous call has replaced the metres by indices, so the points are entered again. A
    // negative radius selects leg 1 and a positive one leg 2, with RA(2, 1) itself still inside;
    // from there on the nearest node counts, 8 for 8.2.
    e.OBSPKT[0] = {-1.0, 0.0};
    e.OBSPKT[1] = {a.RA[cell(2, 1)], 0.0};
    e.OBSPKT[2] = {8.2, 0.0};
    observation_indices(e, a);
    EXPECT_EQ(e.OBSPKT[0][0], 1.0);
    EXPECT_EQ(e.OBSPKT[1][0], 2.0);
    EXPECT_EQ(e.OBSPKT[2][0], 8.0);
}

TEST_F(PreparationTest, CouplingFileHeaderByteForByte) {
    EXPECT_EQ(coupling_file_name(7), "ews.7");
    EXPECT_EQ(coupling_file_name(42), "ews.42");
    // The name has room for two digits only; a larger number is left out altogether.
    EXPECT_EQ(coupling_file_name(100), "ews.");
    // A fixture grid: one probe column and two ground columns of three layers.
    EWSCOM& e = state.ewscom;
    // Starts from an empty block so that the header depends only on the values set here, not on
    // the probe from SetUp.
    e = EWSCOM{};
    e.ima = 3, e.kma = 3, e.kmab = 2, e.nstress = 4, e.NSAEUL = 1, e.NSONDE3D = 7;
    e.REINZUG = 2.5, e.Tminn = 4.0, e.Tmaxx = 16.0;
    UTubeArrays g;
    g.ima = 3, g.kma = 3;
    // Cell (i, k) is element (k - 1) * 3 + i - 1. The header takes dz1 and the depths from column
    // 2, the first behind the probe column, and the temperatures from the outermost column 3. The
    // other numbers differ from the expected ones, so a wrong column shows up, and layer 3 lies
    // below kmab and must not appear.
    g.DZ = {9, 2, 3, 9, 9, 9, 9, 9, 9};
    g.ZKO = {-1, -1.5, -1, -4, -4.5, -4, -8, -8, -8, -9, -9, -9};
    g.TEMP = {0, 0, 10.25, 0, 0, -11.5, 0, 0, 99};
    write_coupling_header(state, g);
    EXPECT_EQ(e.IUEWS, 666);
    state.units.close(666);
    // The degree sign is the single byte B0. The literal is split after it because C is a hex
    // digit and would otherwise be read as part of the escape.
    EXPECT_EQ(test::read_file("ews.7"),
              "    4,   2, 2.50000D+00,  2.00000D+00,  4.00000D+00,  1.60000D+01,     nstress, "
              "kmab, Einzgsradius(m), dz1(m), Tminn, Tmaxx,  Zyk*** ?\n"
              "  Zeit/z      -1.50000D+00  -4.50000D+00  \n"
              "  T-E/\xB0" "C       1.02500D+01  -1.15000D+01  \n");
}

TEST_F(PreparationTest, WholePreparationOfTheCoaxialProbe) {
    EWSCOM& e = state.ewscom;
    e.NSONDE3D = 3;
    e.REINZUG = 5.0;
    e.ITMAX = 10;
    a.saeule(4, 1, 1) = 2.0;    // bar
    a.saeule(20, 1, 2) = 1.5;   // bar
    a.TGEFR.assign(16, 0.0);
    a.TEMP[cell(9, 4)] = -1.0;  // a frozen ground cell
    const double tmin = e.Tminn, tmax = e.Tmaxx;
    // Two empty answers serve the two dialogs: the accuracy proposal is accepted and the control
    // listing declined.
    ASSERT_FALSE(prepare("\n\n"));
    EXPECT_EQ(a.IMARKE, a.ZELLTYP);
    EXPECT_EQ(a.TEMP0, a.TEMP);
    EXPECT_EQ(a.TALT, a.TEMP);
    EXPECT_EQ(a.TLETZT, a.TEMP);
    EXPECT_EQ(e.ITURN, 1);
    EXPECT_EQ(a.saeule(4, 1, 1), 2e5);
    EXPECT_EQ(a.saeule(20, 1, 2), 1.5e5);
    EXPECT_EQ(a.saeule(1, 7, 2), a.saeule(1, 1, 2)) << "the head code down the column";
    const std::size_t n = cell(9, 4);
    // The frozen cell starts with a negative entry in proportion to its volume, while its unfrozen
    // neighbour one layer below starts at 0.
    EXPECT_DOUBLE_EQ(a.EISDAT[n], -(0.2 * e.PI * 670000000.0 * a.R[n] * a.DR[n] * a.DZ[n]));
    EXPECT_EQ(a.EISDAT[cell(9, 5)], 0.0);
    EXPECT_EQ(e.LFILMPOT, 0.0);
    // 17 is one more than the 16 layers of the grid.
    EXPECT_EQ(e.KSPIEGEL, 17);
    EXPECT_EQ(e.ITMAX, 100);
    EXPECT_EQ(e.ITMAXA, -100);
    EXPECT_EQ(e.circulation_mode, 2);
    EXPECT_EQ(e.iprint, 2);
    // The -1 degree cell was set after the layout had fixed the limits, and it does not enter
    // here: they are only widened by 1 K.
    EXPECT_EQ(e.Tminn, tmin - 1.0);
    EXPECT_EQ(e.Tmaxx, tmax + 1.0);
    EXPECT_DOUBLE_EQ(e.GENAU, (tmax - tmin + 2.0) / 1e5);
    EXPECT_EQ(test::read_file("job.kon"), "\n");
    state.units.close(666);
    // The preparation writes just the three header records; the period blocks are added later by
    // EWSAUSGABE.
    EXPECT_EQ(test::read_records("ews.3").size(), 3u);
}

TEST_F(PreparationTest, CompletionOfTheAdditionalInput) {
    EWSCOM& e = state.ewscom;
    run.input_mode = 'f';
    const std::vector<double> dr = a.DR, r = a.R;
    // zko: the boundaries of layers 1, 5 and 17 given, 10 m apart; rad: the
    // face radii as the layout left them.
    run.keywords[10] = 11;
    run.keywords[11] = 12;
    // ZKO holds layer boundaries at this point, and -1e10 marks those not given. The gaps are
    // divided evenly: 0 to -40 m over layers 1 to 4 gives 10 m each. Afterwards ZKO holds the
    // nodes, for example -65 m for layer 7.
    for (int i = 1; i <= 21; ++i)
        for (int k = 1; k <= 17; ++k)
            a.ZKO[a.cell(i, k)] = k == 1 || k == 5 || k == 17 ? -10.0 * (k - 1) : -1e10;
    complete_additional_input(state, run, a);
    for (int k = 1; k <= 16; ++k) {
        EXPECT_DOUBLE_EQ(a.DZ[a.cell(7, k)], 10.0) << k;
        EXPECT_DOUBLE_EQ(a.ZKO[a.cell(7, k)], -10.0 * (k - 1) - 5.0) << k;
        EXPECT_EQ(a.TGEFR[static_cast<std::size_t>(k - 1)], 0.0);
    }
    EXPECT_EQ(a.DR, dr) << "the layout's widths follow from its radii";
    EXPECT_EQ(a.R, r);
    // No tan block: the profile of the job over the new layers.
    EXPECT_DOUBLE_EQ(a.TEMP[a.cell(9, 4)], 10.0 + 3.0 / 100.0 * 35.0);
    EXPECT_DOUBLE_EQ(a.TEMP[a.cell(9, 12)], 13.0 + double(0.033f) * 15.0);
    EXPECT_EQ(e.Tmaxx, std::max(run.Tmaxx_kept, a.TEMP[a.cell(9, 16)]));

    // tan: column 8 given in layers 3 and 6 only.
    run.keywords = {};
    run.keywords[9] = 10;
    for (int k = 1; k <= 16; ++k) a.TEMP[a.cell(8, k)] = -1e10;
    a.TEMP[a.cell(8, 3)] = 11.0;
    a.TEMP[a.cell(8, 6)] = 14.0;
    // 20 lies above both given temperatures, so the 11 expected below can only come from the call.
    e.Tminn = 20.0;
    complete_additional_input(state, run, a);
    // Between the given layers the temperature is linear over 30 m, 1 K per layer. Below layer 6
    // it rises by 0.033 K per metre, which makes 17.3 at layer 16, 100 m deeper.
    EXPECT_DOUBLE_EQ(a.TEMP[a.cell(8, 4)], 12.0);
    EXPECT_DOUBLE_EQ(a.TEMP[a.cell(8, 5)], 13.0);
    EXPECT_DOUBLE_EQ(a.TEMP[a.cell(8, 1)], 11.0) << "missing top layers take the first given";
    EXPECT_NEAR(a.TEMP[a.cell(8, 16)], 14.0 + double(0.033f) * 100.0, 1e-12);
    EXPECT_NEAR(a.TEMP[a.cell(8, 11)], 14.0 + double(0.033f) * 50.0, 1e-12);
    EXPECT_EQ(e.Tminn, 11.0) << "the limits follow the temperatures set";
    // A job from the dialog completes nothing.
    run.input_mode = 'd';
    a.TEMP[a.cell(8, 4)] = -1e10;
    complete_additional_input(state, run, a);
    EXPECT_EQ(a.TEMP[a.cell(8, 4)], -1e10);
}

TEST_F(PreparationTest, RestartLoadTakesTheSavedGroundField) {
    run.restart_file = "job.sav";
    const std::vector<double> start = a.TEMP;
    a.TEMP[cell(15, 5)] = 7.25;
    run.ENERGSUM = 123.0;
    // The file has to be saved while the changed cell and the energy sum are in place; both are
    // then reset so that the values checked later can only come from loading.
    save_restart_file(state, run, a, 3);
    a.TEMP = start;
    run.ENERGSUM = 0.0;
    run.restart = 'l';
    ASSERT_FALSE(prepare("\n\n\n\n"));
    EXPECT_EQ(run.restart, 's') << "a loaded restart saves at the period ends";
    EXPECT_EQ(a.TEMP[cell(15, 5)], 7.25);
    EXPECT_EQ(a.TALT[cell(15, 5)], 7.25) << "the working copies start from the loaded field";
    // The loaded energy sum also becomes the reference for the monthly rows, so energy from before
    // the restart is not counted again.
    EXPECT_EQ(state.ewscom.energy_last_monthly_row, 123.0);
}

}  // namespace
}  // namespace calvex
