// IVORR on the example grid after BOHRGEOMR: angular shares by hand, the
// angular-cell stop, the listing <job>_h2o.kon, the coordinate stop, the
// accuracy dialog, observation cells, probe-file headers against text made
// by hand, start temperatures and depths of the additional input; and the
// restart file SAVTEMPR: round trips, its size, a refused grid, refused
// values, and a save that fails without harming the old file.
#include "calvex/ringpipe/ring_pipe_preparation.h"

#include <cmath>
#include <filesystem>
#include <limits>

#include "calvex/jobinput/job_dialog.h"
#include "calvex/ringpipe/ring_pipe_geometry.h"
#include "calvex/ringpipe/ring_pipe_restart.h"
#include "ring_pipe_test_support.h"

namespace calvex::ringpipe {
namespace {

using test::ConsoleScript;
using test::contains;

// Each test starts from the state that BOHRGEOMR leaves on the example grid. A test changes fields
// in state or run, calls prepare() with scripted console answers, then checks the arrays, the
// captured output and the files in the job folder.
class PreparationTest : public test::JobFolderTest {
  protected:
    void SetUp() override {
        JobFolderTest::SetUp();
        reset();
    }
    // A fresh grid in the same folder.
    void reset() {
        // Units are closed first because a test may call reset() after a prepare() that left files
        // open, and the same file names are opened again below.
        state.units.close_all();
        // The common block is assigned in place, so the reference r declared below stays bound to
        // the new values; the lines after BOHRGEOMR rely on that.
        state.ewscomr = EWSCOMR{};
        run = RingPipeRun{};
        test::example_grid(state, run);
        open_error_file(state);
        test::write_file("ring.dia", "Ringrohr\n");
        ConsoleScript console("A\n\n");
        BOHRGEOMR(state, run);
        // Both pairs of extremes start equal, but IVORR widens TMINR and TMAXR by 1 at each end
        // (span 21 instead of 19), while the probe file header still shows -3 and 16.
        r.TMINR0 = r.TMINR = -3;
        r.TMAXR0 = r.TMAXR = 16;
        // The name length grows by the four characters of "_h2o", in step with the result name set
        // next.
        r.LJOBR += 4;
        run.result_name = "ring_h2o";
        run.restart_file = "ring_h2o.sav";
    }
    // The listing and accuracy answers come first.
    std::optional<common::Stop> prepare(const std::string& answers = "n\nV\n") {
        // The script must stay alive while IVORR runs, and its output is copied before it goes out
        // of scope. The default answers are n for the listing and V for the proposed accuracy.
        // Tests that expect a stop end their script with an empty line instead.
        ConsoleScript console(answers);
        auto stop = test::run_to_stop([&] { IVORR(state, run); });
        output = console.output();
        return stop;
    }
    std::size_t cell(int i, int k) const { return GridIndex(r).cell(i, k); }
    std::string error_file() {
        // The error file is still open in the unit table, so buffered records have to be flushed
        // before the file is read from disk.
        state.units.flush(UNIT_ERROR_FILE);
        return test::read_file("ring.err");
    }
    // Returns a reference, so tests can plant start temperatures before IVORR and read the results
    // afterwards through the same call; Z below is read-only.
    double& T(int i, int k) { return run.a.TAUS[cell(i, k)]; }
    double Z(int i, int k) { return run.a.ZMITTE[cell(i, k)]; }
    State state;
    EWSCOMR& r = state.ewscomr;
    RingPipeRun run;
    std::string output;
};

TEST_F(PreparationTest, AngularSharesByHand) {
    // With 0.0591 m as the centre radius, phiS = 0.032 / 0.37134 = 0.0862 and phiN = (1 - 0.3447)
    // / 4 = 0.1638; four of each add up to 1. The rounded single-precision pi is deliberate: full
    // pi would shift phiS by about 7e-8, far beyond the tolerance of 1e-15.
    ASSERT_FALSE(prepare());
    // Ring 3 centre (0.076 + 0.0422) / 2; a 32 mm pipe in every second cell.
    const double phiS = 0.032 / (2 * double(3.14159f) * (0.076 + 0.0422) / 2);
    const double phiN = (1 - 4 * phiS) / 4;
    for (int j = 1; j <= 8; ++j) {
        EXPECT_NEAR(run.a.PHIANT[static_cast<std::size_t>(j - 1)], j % 2 == 0 ? phiS : phiN, 1e-15);
    }
    double sum = 0;
    for (double s : run.a.PHIANT) sum += s;
    EXPECT_NEAR(sum, 1.0, 1e-14);
    // One angular cell per pipe: every cell holds a pipe.
    r.njrohr = 1;
    // JMA is set together with njrohr because it is the number of pipes, four here, times the
    // cells per pipe.
    r.JMA = 4;
    ASSERT_FALSE(prepare());
    EXPECT_NEAR(run.a.PHIANT[0], phiS, 1e-15);
    EXPECT_NEAR(run.a.PHIANT[3], phiS, 1e-15);
}

TEST_F(PreparationTest, TooManyAngularCellsStop) {
    r.njrohr = 200;
    r.JMA = 800;
    const auto stop = prepare("\n");
    ASSERT_TRUE(stop);
    EXPECT_EQ(stop->status, common::EXIT_ERROR);
    const double phiS = 0.032 / (2 * double(3.14159f) * (0.076 + 0.0422) / 2);
    // Worked through: 10 * phiN / phiS + 1 = 10 * 1.901 + 1 = 20.01, cut to 20, so the message
    // proposes 20 cells per pipe and JMA = 80. The run still stops, but r.njrohr already holds the
    // reduced value.
    const int njrohr = static_cast<int>(10 / phiS * (1 - 4 * phiS) / 4 + 1);  // 20
    EXPECT_EQ(r.njrohr, njrohr);
    EXPECT_TRUE(contains(output, "*** ERROR: Anzahl der Winkelzellen JMA zu groß !\n"));
    EXPECT_TRUE(contains(output, common::format_line("(' Neue Werte: njrohr, jma =',2I5)",
                                                     {njrohr, 4 * njrohr})));
    EXPECT_TRUE(contains(error_file(), "    Anzahl Nichtsondenzellen wird verringert !"));
}

TEST_F(PreparationTest, ListingAnswers) {
    // The answers are given in capitals here and in small letters elsewhere; both are accepted.
    // The second prepare() runs on the same state and writes the listing file anew.
    ASSERT_FALSE(prepare("N\nV\n"));
    EXPECT_EQ(test::read_file("ring_h2o.kon"), "\n") << "emptied, nothing listed";
    // e on the undisturbed grid: no layer; ring 4 only, whose inner radius
    // (the borehole wall) lies a pipe wall inside ring 3's pipe (rB + sR).
    ASSERT_FALSE(prepare("E\nV\n"));
    const std::string e = test::read_file("ring_h2o.kon");
    EXPECT_TRUE(contains(e, " Inputkontrolle von Geometrie und Bohrlochdaten\n\n"
                            "-- Gebirge, Aenderung von z oder dz = 0 --------\n\n"
                            " Keine Aenderungen z oder dz=0 festgestellt     !\n\n"
                            "-- Bohrloch, Kontrolle der Radius-Uberschneidungen -\n\n"));
    EXPECT_TRUE(contains(e, "\n     4    1    0  7.600E-02  1.020E-01  1.020E-01  1.020E-01  "
                            "0.000E+00  0.000E+00\n"));
    // The selection is also called directly, so that the chosen rings and layers can be compared
    // as lists and not just through the printed text.
    const ListingSelection s = listing_selection(r, run.a, 'e');
    EXPECT_EQ(s.rings, (std::vector<int>{4}));
    EXPECT_TRUE(s.layers.empty());
    const ListingSelection all = listing_selection(r, run.a, 'a');
    EXPECT_EQ(all.rings, (std::vector<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(all.layers.size(), 14u);
    // One cell of zero height in one ring is enough to select its whole layer.
    run.a.DZ[cell(12, 5)] = 0;
    EXPECT_EQ(listing_selection(r, run.a, 'e').layers, (std::vector<int>{5}));
}

TEST_F(PreparationTest, ImpossibleCoordinatesStop) {
    run.a.DZ[cell(9, 5)] = 0;
    // Giving ring 12 the outer radius of ring 11 leaves it no width. Equal radii already count as
    // an overlap, and the error file reports it under the inner ring of the pair, i = 11, k = 3.
    run.a.RAUSS[cell(12, 3)] = run.a.RAUSS[cell(11, 3)];
    const auto stop = prepare("n\n\n");
    ASSERT_TRUE(stop);
    EXPECT_EQ(stop->status, common::EXIT_ERROR);
    EXPECT_TRUE(contains(output, " DZ = 0 in    1 und Radius-Ueberschneidungen in    1 Elementen     !\n"));
    const std::string err = error_file();
    EXPECT_TRUE(contains(err, " Fehlerhafte Koordinaten in i (Radius) und k (z-Koord)\n\n"));
    EXPECT_TRUE(contains(err, "\n         9                5             0.000E+00\n"));
    EXPECT_TRUE(contains(err, "\n    11    3"));
    EXPECT_EQ(r.NWARNR, 3);
}

TEST_F(PreparationTest, AccuracyDialog) {
    const struct {
        std::string answers;
        double genau;  // < 0: the proposal
        bool shown;
    } cases[] = {{"V\n", -1, false},          {"\n", -1, false},
                 {"a\n", 0.1, false},         {"n\nj 0.05\n", 0.05, true},
                 {"n\n\n", -1, false},        {"n\nn -1\n", -1, false},
                 {"n\nn abc\nj 0.2\n", 0.2, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answers);
        // IVORR widens the extremes in place, so each case needs a fresh grid to begin from the
        // same span of 19.
        reset();
        ASSERT_FALSE(prepare("n\n" + c.answers));
        // Computed after prepare(), hence from the widened span: 21 / 100000 = 2.1e-4, which lies
        // inside the limits 1e-6 and 0.1.
        const double proposal = std::max(1e-6, std::min(0.1, (r.TMAXR - r.TMINR) / 100000.0));
        EXPECT_DOUBLE_EQ(r.GENAU, c.genau < 0 ? proposal : c.genau);
        EXPECT_EQ(r.ITANZ, c.shown ? 10 : -10);
    }
    EXPECT_DOUBLE_EQ(r.TMAXR - r.TMINR, 21.0) << "the job's extremes -3 and 16 widened by 1";
    EXPECT_EQ(r.iprint, 2);
}

TEST_F(PreparationTest, ObservationCellsWithATie) {
    // IVORR replaces the coordinates in OBSPUNKTR by cell indices in the same slots: radius by
    // ring, depth by layer, and the third value by the angular cell. The third point is a tie as
    // well: -50 m lies midway between the centres -45 m and -55 m, and the upper layer 5 is taken.
    r.NOBS = 3;
    r.OBSPUNKTR[0] = {0.06, -10.0, 3};   // ring 3; -10 m lies midway: layer 1
    r.OBSPUNKTR[1] = {100.0, -1000.0, 2};  // far field: no angular cell
    r.OBSPUNKTR[2] = {0.0, -50.0, 4};    // central pipe: cell 1
    ASSERT_FALSE(prepare());
    EXPECT_EQ(r.OBSPUNKTR[0], (std::array<double, 3>{3, 1, 3}));
    EXPECT_EQ(r.OBSPUNKTR[1][0], 20.0);
    EXPECT_EQ(r.OBSPUNKTR[1][1], 14.0);
    EXPECT_EQ(r.OBSPUNKTR[1][2], -1.0);
    EXPECT_EQ(r.OBSPUNKTR[2], (std::array<double, 3>{1, 5, 1}));
}

TEST_F(PreparationTest, ProbeFileHeaders) {
    r.NSONDE3D = 7;
    r.REINZUG = 2.5;
    ASSERT_FALSE(prepare());
    // IVORR leaves the probe file open on unit 666, so the unit is closed before the text is read
    // back.
    EXPECT_EQ(r.IUEWSR, 666);
    state.units.close(666);
    const std::string legend =
        "    nstress, kmab, Einzgsradius(m), dz1(m), Tminn, Tmaxx,  Zyk*** ?    ! ACHTUNG: Daten "
        "sind mittlere Wärmeströme in gesamter Stressperiode\n";
    const std::string depths =
        "  Zeit/z      -5.00000D+00  -1.50000D+01  -2.50000D+01  -3.50000D+01  -4.50000D+01  "
        "-5.50000D+01  -6.50000D+01  -7.50000D+01  -8.50000D+01  -9.50000D+01\n";
    // The temperatures rise by 0.3 per 10 m layer, from 10.0 at -5 m to 12.7 at -95 m.
    const std::string temperatures =
        "  T-E/°C       1.00000D+01   1.03000D+01   1.06000D+01   1.09000D+01   1.12000D+01   "
        "1.15000D+01   1.18000D+01   1.21000D+01   1.24000D+01   1.27000D+01\n";
    EXPECT_EQ(test::read_file("ews.7"), "    2,  10, 2.50000D+00,  1.00000D+01, -3.00000D+00,  "
                                        "1.60000D+01, " + legend + depths + temperatures);
    reset();
    r.NSONDE3D = 12;
    r.REINZUG = 0;
    ASSERT_FALSE(prepare());
    state.units.close(666);
    EXPECT_EQ(test::read_file("ews.12"), "    2,  10, 0.00000D+00,  1.00000D+01, -3.00000D+00,  "
                                         "1.60000D+01, " + legend + depths + temperatures);
    EXPECT_EQ(probe_file_name(7), "ews.7");
}

TEST_F(PreparationTest, StartTemperaturesOfTheAdditionalInput) {
    // Source f together with the keyword flag tells IVORR that start temperatures were supplied. A
    // value of -1e10 marks a cell as not given; layer 1 keeps its value in every ring because the
    // filling starts from there.
    run.input_source = 'f';
    run.keywords[FLAG_TAN - 1] = FLAG_TAN;
    // Ring 2: layer 1 only; ring 9: layers 10 and 13 (of 70 m) given.
    for (int i = 1; i <= 20; ++i)
        for (int k = 2; k <= 14; ++k) T(i, k) = -1e10;
    T(2, 1) = 8;
    T(9, 10) = 13;
    T(9, 13) = 20;
    ASSERT_FALSE(prepare());
    // Below the last given layer the temperature grows by 0.033 K per metre of depth, counted from
    // that layer. The constant is single precision, and the tolerance of 1e-12 would expose the
    // double value.
    for (int k = 2; k <= 14; ++k)
        EXPECT_NEAR(T(2, k), 8 + double(0.033f) * (Z(2, 1) - Z(2, k)), 1e-12) << k;
    // Between layers 10 (-95 m) and 13 (-155 m) over depth: layer 12 at -115 m.
    EXPECT_NEAR(T(9, 12), 13 + 20.0 * 7.0 / 60.0, 1e-12);
    // 87.5 m below the last given centre: 20 + 0.033 * 87.5 = 22.89.
    EXPECT_NEAR(T(9, 14), 20 + double(0.033f) * (-155 + 242.5), 1e-12);
    // The completed temperatures must also reach the initial and the previous-step arrays, so that
    // the three agree at the start.
    EXPECT_EQ(run.a.TANF[cell(9, 12)], T(9, 12));
    EXPECT_EQ(run.a.TAUSALT[cell(9, 12)], T(9, 12));

    reset();
    run.input_source = 'f';
    run.keywords[FLAG_TAN - 1] = FLAG_TAN;
    // Without layer 1 a ring has nothing to start the filling from, so the run stops and names the
    // ring.
    T(4, 1) = -1e10;
    const auto stop = prepare("\n");
    ASSERT_TRUE(stop);
    EXPECT_TRUE(contains(output, "Starttemperatur (tan) der Schicht 1 fehlt in Ring i =    4"));
}

TEST_F(PreparationTest, DepthsOfTheAdditionalInput) {
    run.input_source = 'f';
    run.keywords[FLAG_ZKO - 1] = FLAG_ZKO;
    for (int i = 1; i <= 20; ++i) {
        // On entry ZMITTE holds layer boundaries, 15 for 14 layers, and IVORR turns them into
        // centres. With only 0 and -280 given, the boundaries are spaced evenly by 20 m: layer 3
        // reaches from -40 to -60 m, centre -50 m.
        for (int k = 1; k <= 15; ++k) run.a.ZMITTE[cell(i, k)] = -1e10;
        run.a.ZMITTE[cell(i, 1)] = 0;
        run.a.ZMITTE[cell(i, 15)] = -280;
    }
    ASSERT_FALSE(prepare());
    EXPECT_DOUBLE_EQ(run.a.DZ[cell(5, 3)], 20.0);
    EXPECT_DOUBLE_EQ(Z(5, 3), -50.0);
    // Temperatures over the given depths: 10 + 0.03 z to the probe bottom.
    EXPECT_DOUBLE_EQ(T(5, 3), 10 + 0.03 * 50);
    // Layer 12 has its centre at -230 m, 30 m below the tenth layer's lower edge at -200 m: 13 +
    // 0.033 * 30 = 13.99.
    EXPECT_DOUBLE_EQ(T(5, 12), 13 + double(0.033f) * (-200 + 230));

    reset();
    run.input_source = 'f';
    run.keywords[FLAG_ZKO - 1] = FLAG_ZKO;
    // The last boundary is needed as the lower end of the interpolation; a ring without it stops
    // the run.
    run.a.ZMITTE[cell(3, 15)] = -1e10;
    const auto stop = prepare("\n");
    ASSERT_TRUE(stop);
    EXPECT_TRUE(contains(output, "fehlt in Ring i =    3"));
}

// The restart file on grids with and without ring region.
class RestartTest : public test::JobFolderTest {
  protected:
    // Builds a grid without the geometry step and may be called repeatedly in a test to restore
    // valid contents. The sizes must be derived before the arrays are allocated from them.
    void grid(int ima, int kma, int JMA) {
        test::set_job(state, "ring");
        preset_ring_pipe(state, 1, state.ewscom.LJOB);
        r.ima = ima;
        r.kma = kma;
        r.JMA = JMA;
        r.nstress = 1;
        derive_sizes(r);
        allocate_ring_pipe_arrays(r, run.a);
        run.restart_file = "ring_h2o.sav";
        // The values keep rising across all arrays, so swapped or shifted data would show up in a
        // comparison. They are positive and finite and thus pass the checks on loading, and the
        // first and last temperatures are the minimum and maximum.
        double x = 0.5;
        for (auto* v : {&run.a.TAUS, &run.a.RAUSS, &run.a.RMITTE, &run.a.DRAD, &run.a.DZ,
                        &run.a.ZMITTE, &run.a.QLATA})
            for (double& y : *v) y = (x += 1.25);
        int n = 0;
        for (int& f : run.a.IFAUS) f = (n += 7) - 3000;
    }
    State state;
    EWSCOMR& r = state.ewscomr;
    RingPipeRun run;
};

TEST_F(RestartTest, SaveThenLoadIsBitIdentical) {
    // With ima = 2 there is no ring region, so the ring parts of the file must be empty.
    for (int ima : {20, 2}) {
        SCOPED_TRACE(ima);
        grid(ima, 3, 4);
        ASSERT_EQ(r.IRING > 0, ima == 20);
        const RingPipeArrays saved = run.a;
        char mode = 's';
        double ice = 1.0 / 3.0;
        SAVTEMPR(state, run, 3, mode, ice);
        const auto bytes = std::filesystem::file_size("ring_h2o.sav");
        EXPECT_EQ(bytes, restart_file_size(r));
        const std::size_t c = static_cast<std::size_t>(ima) * 3, g = r.JMA * r.IRING * 3u;
        // The size is added up independently of restart_file_size. For ima = 2: c = 6 and g = 0
        // give 12 + 48 + 192 + 64 + 24 + 96 = 436 bytes.
        EXPECT_EQ(bytes, 4 + 8 + 8 * c + 8 * g + 32 * c + 8 * ima * 4u + 4 * c + 16 * c + 4 * g + 16 * g);
        for (auto* v : {&run.a.TAUS, &run.a.RAUSS, &run.a.RMITTE, &run.a.DRAD, &run.a.DZ,
                        &run.a.ZMITTE, &run.a.QLATA})
            std::fill(v->begin(), v->end(), 0.0);
        std::fill(run.a.IFAUS.begin(), run.a.IFAUS.end(), 0);
        mode = 'l';
        ice = 0;
        // Reversed extremes make the load replace both with the range of the temperatures read.
        r.TMINR = 1e20;
        r.TMAXR = -1e20;
        ConsoleScript console("");
        // The call passes period 1, yet the message names period 3, which comes from the file.
        // After loading, the mode letter switches to s, so later calls with it save to the same
        // file.
        SAVTEMPR(state, run, 1, mode, ice);
        EXPECT_EQ(mode, 's');
        EXPECT_EQ(ice, 1.0 / 3.0);
        EXPECT_EQ(run.a.TAUS, saved.TAUS);
        EXPECT_EQ(run.a.RAUSS, saved.RAUSS);
        EXPECT_EQ(run.a.DZ, saved.DZ);
        EXPECT_EQ(run.a.ZMITTE, saved.ZMITTE);
        EXPECT_EQ(run.a.QLATA, saved.QLATA);
        EXPECT_EQ(run.a.IFAUS, saved.IFAUS);
        EXPECT_EQ(r.TMINR, saved.TAUS.front());
        EXPECT_EQ(r.TMAXR, saved.TAUS.back());
        EXPECT_TRUE(contains(console.output(),
                             " ATTENTION: Initiale Temperaturen... gelesen für Stress Periode    3 "
                             "von Datei \n ring_h2o.sav"));
        EXPECT_TRUE(contains(console.output(), "!\n ACHTUNG: nach dem Einlesen wird die Datei überschrieben !\n"));
    }
}

TEST_F(RestartTest, FileOfAnotherGridIsRefused) {
    grid(20, 3, 4);
    char mode = 's';
    double ice = 0;
    SAVTEMPR(state, run, 1, mode, ice);
    grid(20, 3, 8);
    mode = 'l';
    const std::vector<double> before = run.a.TAUS;
    ConsoleScript console("\n");
    const auto stop = test::run_to_stop([&] { SAVTEMPR(state, run, 1, mode, ice); });
    ASSERT_TRUE(stop);
    EXPECT_EQ(stop->status, common::EXIT_ERROR);
    EXPECT_TRUE(contains(console.output(), "    ERROR beim Lesen der Datei: \nring_h2o.sav"));
    EXPECT_EQ(run.a.TAUS, before) << "nothing loaded";
    // A save that cannot replace the file (a folder of its name) stops the
    // run with the file's name and leaves nothing behind.
    std::filesystem::remove("ring_h2o.sav");
    // The folder is given contents because an empty one could be deleted by a plain remove.
    std::filesystem::create_directories("ring_h2o.sav/inside");
    mode = 's';
    ConsoleScript quiet("");
    const auto failed = test::run_to_stop([&] { SAVTEMPR(state, run, 2, mode, ice); });
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->status, common::EXIT_ERROR);
    EXPECT_TRUE(contains(quiet.output(), " FEHLER: Datei ring_h2o.sav nicht ersetzt: "));
    // A save writes to the .neu file first and then puts it in place of the old one; after a
    // failed replacement that temporary file must be gone.
    EXPECT_FALSE(std::filesystem::exists("ring_h2o.sav.neu"));
    EXPECT_TRUE(std::filesystem::exists("ring_h2o.sav/inside"));
    std::filesystem::remove_all("ring_h2o.sav");
    mode = 'n';
    SAVTEMPR(state, run, 1, mode, ice);
    EXPECT_FALSE(std::filesystem::exists("ring_h2o.sav")) << "any other letter opens nothing";
}

// A save whose new file cannot be written (a folder in the way of the
// temporary file beside it) stops the run and leaves the old file whole.
TEST_F(RestartTest, FailedSaveKeepsTheOldFile) {
    grid(20, 3, 4);
    char mode = 's';
    double ice = 0;
    SAVTEMPR(state, run, 1, mode, ice);
    const std::string old = test::read_file("ring_h2o.sav");
    std::filesystem::create_directories("ring_h2o.sav.neu/inside");
    // The changed temperature makes the new contents differ from the old, so identical bytes
    // afterwards prove that the old file was left alone.
    run.a.TAUS[0] = 99.0;
    ConsoleScript console("");
    const auto stop = test::run_to_stop([&] { SAVTEMPR(state, run, 2, mode, ice); });
    ASSERT_TRUE(stop);
    EXPECT_EQ(stop->status, common::EXIT_ERROR);
    EXPECT_TRUE(contains(console.output(), " FEHLER: Datei ring_h2o.sav nicht ersetzt: "));
    EXPECT_EQ(test::read_file("ring_h2o.sav"), old);
}

// A file holding a value that is not finite or makes no sense is refused
// with the read error naming the file; the file is kept as it is.
TEST_F(RestartTest, NonFiniteOrMeaninglessValuesAreRefused) {
    // Each case names an array by member pointer and the element to spoil. Index 70 lies beyond
    // the 20 * 3 = 60 cells of the plain grid and so reaches the ring part of the temperatures.
    struct Case {
        const char* what;
        std::vector<double> RingPipeArrays::*field;
        std::size_t at;
        double value;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {"temperature NaN", &RingPipeArrays::TAUS, 5, nan},
        {"ring temperature +Inf", &RingPipeArrays::TAUS, 70, inf},
        {"temperature below absolute zero", &RingPipeArrays::TAUS, 3, -300.0},
        {"radius -Inf", &RingPipeArrays::RAUSS, 2, -inf},
        {"cell height 0", &RingPipeArrays::DZ, 4, 0.0},
        {"negative width", &RingPipeArrays::DRAD, 1, -0.1},
        {"depth NaN", &RingPipeArrays::ZMITTE, 7, nan},
        {"latent heat NaN", &RingPipeArrays::QLATA, 90, nan},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        grid(20, 3, 4);
        (run.a.*c.field)[c.at] = c.value;
        char mode = 's';
        double ice = 0;
        // Saving accepts the bad value without a stop; the refusal happens on loading.
        SAVTEMPR(state, run, 1, mode, ice);
        const std::string bytes = test::read_file("ring_h2o.sav");
        // Memory is refilled with valid values, so the refusal can come only from what the file
        // holds.
        grid(20, 3, 4);
        mode = 'l';
        ConsoleScript console("\n");
        const auto stop = test::run_to_stop([&] { SAVTEMPR(state, run, 1, mode, ice); });
        ASSERT_TRUE(stop);
        EXPECT_EQ(stop->status, common::EXIT_ERROR);
        EXPECT_TRUE(contains(console.output(), "    ERROR beim Lesen der Datei: \nring_h2o.sav"));
        EXPECT_EQ(test::read_file("ring_h2o.sav"), bytes);
    }
    // The ice sum is passed as an argument and is not one of the arrays, so it cannot go through
    // the table above.
    grid(20, 3, 4);  // and the ice sum
    char mode = 's';
    double ice = std::numeric_limits<double>::quiet_NaN();
    SAVTEMPR(state, run, 1, mode, ice);
    mode = 'l';
    ConsoleScript console("\n");
    const auto stop = test::run_to_stop([&] { SAVTEMPR(state, run, 1, mode, ice); });
    ASSERT_TRUE(stop);
    EXPECT_EQ(stop->status, common::EXIT_ERROR);
}

}  // namespace
}  // namespace calvex::ringpipe
