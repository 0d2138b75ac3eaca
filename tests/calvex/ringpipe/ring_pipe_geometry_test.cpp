// BOHRGEOMR on the example ring-pipe job, with radii, depths and start
// temperatures worked out by hand, the geometry line, the start flags, the
// waste heat of both modes and the second call after a "mat" block; and
// MATDIAR with its answers and the material block of the job file.
#include "calvex/ringpipe/ring_pipe_geometry.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>

#include "calvex/ringpipe/ring_pipe_materials.h"
#include "ring_pipe_test_support.h"

namespace calvex::ringpipe {
namespace {

using test::ConsoleScript;
using test::contains;

const std::string kJobFile = "title Ringrohr\nline 2\nline 3\n";

class GeometryTest : public test::JobFolderTest {
  protected:
    void SetUp() override {
        JobFolderTest::SetUp();
        test::example_grid(state, run);
        test::write_file("ring.dia", kJobFile);
    }
    std::optional<common::Stop> geometry(const std::string& answers = "A\n\n") {
        ConsoleScript console(answers);
        auto stop = test::run_to_stop([&] { BOHRGEOMR(state, run); });
        output = console.output();
        return stop;
    }
    std::size_t cell(int i, int k) const { return GridIndex(r).cell(i, k); }
    std::size_t ring(int j, int i, int k) const { return GridIndex(r).ring(j, i, k); }
    State state;
    EWSCOMR& r = state.ewscomr;
    RingPipeRun run;
    std::string output;
};

TEST_F(GeometryTest, GridAndStartStateByHand) {
    ASSERT_FALSE(geometry());
    const auto& a = run.a;
    // Borehole rings: inside of the central pipe, up to the inner edge of the
    // ring pipes plus a tenth of their diameter, the borehole wall.
    const double R2 = (0.11 - 0.032) / 2 + 0.0032;
    const double q1 = std::sqrt(0.076 / R2);  // IRING - NKOL - 1 = 2 steps per factor
    const double outer = 3.0 * std::sqrt(2.4 / (2450.0 * 900.0) * 61 * 86400.0);
    for (int k : {1, 7, 14}) {
        SCOPED_TRACE(k);
        EXPECT_DOUBLE_EQ(a.RAUSS[cell(1, k)], 0.0257);
        EXPECT_DOUBLE_EQ(a.RAUSS[cell(2, k)], R2);
        EXPECT_DOUBLE_EQ(a.RAUSS[cell(3, k)], 0.076);
        EXPECT_NEAR(a.RAUSS[cell(5, k)], 0.076 * q1 * q1, 1e-12);
        EXPECT_NEAR(a.RAUSS[cell(10, k)], 0.076 * std::pow(q1, 7), 1e-12);
        EXPECT_NEAR(a.RAUSS[cell(20, k)], outer, 1e-9) << "three diffusion lengths";
        EXPECT_NEAR(a.DRAD[cell(2, k)], R2 - 0.0315, 1e-15) << "the pipe wall is no ring";
        EXPECT_NEAR(a.RMITTE[cell(2, k)], R2 - (R2 - 0.0315) / 2, 1e-15);
        EXPECT_DOUBLE_EQ(a.DRAD[cell(1, k)], 0.0257);
    }
    // Layers: 10 m to the probe bottom; growth after layer 12 with dzg =
    // (300 - 120 - 5) 0.5 / (1.5^2 - 1) = 70 m, then 105 m: bottom at 295 m.
    EXPECT_EQ(a.DZ[cell(4, 1)], 10.0);
    EXPECT_EQ(a.ZMITTE[cell(4, 12)], -115.0);
    EXPECT_EQ(a.DZ[cell(4, 13)], 70.0);
    EXPECT_EQ(a.ZMITTE[cell(4, 13)], -155.0);
    EXPECT_EQ(a.DZ[cell(4, 14)], 105.0);
    EXPECT_EQ(a.ZMITTE[cell(4, 14)], -242.5);
    // Start temperatures: 10 + 0.03 K/m at the layer top, 0.033 K/m below.
    EXPECT_DOUBLE_EQ(a.TAUS[cell(9, 3)], 10.6);
    EXPECT_DOUBLE_EQ(a.TAUS[cell(9, 13)], 13.0 + double(0.033f) * 60.0);
    EXPECT_EQ(a.TAUS[ring(5, 2, 3)], a.TAUS[cell(2, 3)]);
    EXPECT_DOUBLE_EQ(r.TMAXR, 13.0 + double(0.033f) * 147.5);
    EXPECT_EQ(r.TMINR, -3.0);
    // Backfill in the borehole down to the probe bottom, rock elsewhere.
    EXPECT_EQ(a.LAMU[cell(3, 10)], 2.0);
    EXPECT_EQ(a.LAMF[cell(3, 10)], 2.0);
    EXPECT_EQ(a.LAMU[cell(3, 11)], 2.4);
    EXPECT_EQ(a.LAMF[cell(4, 1)], 3.12);
    EXPECT_EQ(a.PORR[cell(2, 2)], 0.18);
    // Defaults and the fluid column records: injection into the central pipe.
    EXPECT_EQ(run.job.ANLTYP, "hz");
    EXPECT_EQ(r.ISTROEM, 25);
    EXPECT_EQ(r.IKOLP, 1);
    EXPECT_EQ(r.IKOLM, 3);
    EXPECT_EQ(r.iringmax, 6);
    EXPECT_EQ(r.kmai[5], 10);
    EXPECT_EQ(r.MATNRR, (std::array<int, 3>{2, 2, 9}));
    EXPECT_DOUBLE_EQ(r.RRING, 0.055);
    FlrecView f = run.a.flrec(r.kma);
    EXPECT_EQ(f(1, 14, 1), -1.0);
    EXPECT_EQ(f(1, 14, 3), -2.0);
    EXPECT_EQ(f(7, 5, 3), 0.032);
    EXPECT_EQ(f(17, 5, 3), 0.38);
    EXPECT_EQ(f(18, 9, 3), -0.5);
    EXPECT_EQ(f(21, 9, 1), 0.5);
    EXPECT_EQ(f(24, 2, 1), 2.0);
    EXPECT_DOUBLE_EQ(r.KENNWPR[0], double(7.935f));
    EXPECT_EQ(r.GENAU, 0.1);
    EXPECT_EQ(r.ITMAXR, 10);
    EXPECT_EQ(r.IKOLP0, 1);
    EXPECT_EQ(r.QABW0, 0.0);
    // The geometry line, on the console and in the error file.
    const std::string line =
        "\n ACHTUNG:  Abstand Bohrlochradius - Ringrohr-Aussen =  5.0E+00 mm !\n"
        "           r-Bohrloch, r-Ring, r-Ringrohr, r-Innen =  7.6E+01  5.5E+01  1.6E+01  "
        "3.2E+01  mm\n"
        "           (Bohrlochradius entspricht immer Aussenradius von i =  3)\n";
    EXPECT_TRUE(contains(output, line));
    EXPECT_FALSE(contains(output, "Prüfe die Geometrie"));
}

TEST_F(GeometryTest, StartFlagsAsTheTableGivesThem) {
    ASSERT_FALSE(geometry());
    const auto& F = run.a.IFAUS;
    for (int k = 1; k <= 14; ++k) {
        SCOPED_TRACE(k);
        for (int j = 1; j <= 8; ++j) {
            const int ring1 = k == 1 ? 1 : k == 11 ? 0 : j == 1 ? 1 : 0;
            EXPECT_EQ(F[ring(j, 1, k)], ring1);
            EXPECT_EQ(F[ring(j, 2, k)], k == 11 ? 0 : 1);
            EXPECT_EQ(F[ring(j, 3, k)], k == 11 ? 0 : 1);
            EXPECT_EQ(F[ring(j, 4, k)], 1);
            EXPECT_EQ(F[ring(j, 6, k)], k == 1 ? -8888 : 1);
        }
        EXPECT_EQ(F[cell(6, k)], 0);
        EXPECT_EQ(F[cell(7, k)], k == 1 ? -8888 : 1);
    }
}

TEST_F(GeometryTest, WasteHeatOfBothModes) {
    // Value mode: a cooling period hands its cooling over as waste heat.
    r.IALLEW = 1;
    run.a.QPER = {6000, -2000};
    ASSERT_FALSE(geometry());
    EXPECT_EQ(run.a.QABWPER[1], 2000.0);
    EXPECT_EQ(run.a.IBETR[1], -3);
    EXPECT_EQ(run.a.QPER[1], WASTE_HEAT_PERIOD_LOAD);
    EXPECT_EQ(run.a.QABWPER[0], 0.0);
    // A second call (after a "mat" block) keeps it.
    run.keywords[FLAG_MAT - 1] = FLAG_MAT;
    ASSERT_FALSE(geometry());
    EXPECT_EQ(run.a.QABWPER[1], 2000.0);

    // Monthly mode with "abw": October lies outside M1..M2 and gets none;
    // November inside with a tiny cooling load takes its monthly value.
    r.IALLEW = 0;
    run.keywords = {};
    run.keywords[FLAG_ABW - 1] = FLAG_ABW;
    run.job.MONKG = {10, 11, 0, 0, 0, 0};
    run.a.MONPER = {2015, 2015, 9, 11};
    run.a.QPER = {6000, -5e-6};
    run.a.IBETR = {-2, -2};
    run.a.QABWMON.assign(12, 0.0);
    run.a.QABWMON[10] = 750;
    ASSERT_FALSE(geometry());
    EXPECT_EQ(run.a.QABWPER[0], 0.0);
    EXPECT_EQ(run.a.QABWPER[1], 750.0);
    EXPECT_EQ(run.a.IBETR[1], -3);
    // Without "abw" every period takes QABW.
    run.keywords = {};
    r.QABW = 300;
    ASSERT_FALSE(geometry());
    EXPECT_EQ(run.a.QABWPER, (std::vector<double>{300, 300}));
}

TEST_F(GeometryTest, SecondCallWithMatRunsOnlyTheMaterials) {
    ASSERT_FALSE(geometry());
    const std::vector<double> radii = run.a.RAUSS;
    run.keywords[FLAG_MAT - 1] = FLAG_MAT;
    r.MATNRR = {5, 5, 11};
    r.MATDATR[4] = {7900, 500, 15, 1.5e-5};
    r.MATDATR[0] = {950, 1900, 0.42, 7e-6};  // the property data of material 1
    ASSERT_FALSE(geometry("m\n1 5 9\n"));
    EXPECT_FALSE(contains(output, "ACHTUNG:  Abstand")) << "no second geometry line";
    EXPECT_TRUE(contains(output, " Nr. für Zentralrohr, Nr. für Ringrohre, Nr. für Verfüllung ?"));
    EXPECT_EQ(r.MATNRR, (std::array<int, 3>{1, 5, 9})) << "11 gave the defaults, then m";
    EXPECT_EQ(run.a.RAUSS, radii);
    FlrecView f = run.a.flrec(r.kma);
    EXPECT_EQ(f(17, 3, 3), 15.0);
    EXPECT_EQ(f(24, 14, 3), 5.0);
    EXPECT_EQ(run.a.LAMU[cell(3, 1)], 2.0) << "the backfill is not rebuilt";
}

TEST_F(GeometryTest, NegativeDistanceAsksToCheck) {
    run.job.DRING = 0.13;  // ring pipes reach 1 mm beyond the borehole wall
    ASSERT_FALSE(geometry("A\n\n\n"));
    EXPECT_TRUE(contains(output, "Abstand Bohrlochradius - Ringrohr-Aussen = -5.0E+00 mm !"));
    EXPECT_TRUE(contains(output, " Prüfe die Geometrie, wenn OK, dann weiter mit ENTER !\n"));
    EXPECT_DOUBLE_EQ(run.a.RAUSS[cell(2, 1)], (0.13 - 0.032) / 2 + 0.0032);
}

class MaterialDialogTest : public GeometryTest {
  protected:
    std::optional<common::Stop> dialog(const std::string& answers) {
        ConsoleScript console(answers);
        auto stop = test::run_to_stop([&] { MATDIAR(state, M[0], M[1], M[2]); });
        output = console.output();
        return stop;
    }
    std::array<int, 3> M = {1, 2, 9};
};

TEST_F(MaterialDialogTest, AnswersAndTheJobFileBlock) {
    r.MATNAMR[0] = "PE-HD";
    r.MATDATR[0] = {950, 1900, 0.42, 7e-6};
    ASSERT_FALSE(dialog("\n"));
    EXPECT_FALSE(contains(output, "Materialarten der Rohre \n"));
    const std::string block =
        "--- Verwendete Materialarten der Rohre/Verfüllung -----------------\n"
        " Nr.  Dichte(kg/m3)  sp.Waerme(J/kgK) W.-Leitf.(W/mK) Rauigkeit(m)     Name             "
        "Verwendung\n"
        " 1     9.500E+02       1.900E+03       4.200E-01       7.000E-06       PE-HD            "
        "Zentralrohr\n";
    EXPECT_EQ(test::read_file("ring.dia").substr(0, kJobFile.size() + 1), kJobFile + "\n")
        << "appended after an empty record";
    EXPECT_TRUE(contains(test::read_file("ring.dia"), block));
    EXPECT_TRUE(contains(output, " Zentralrohr:  1   9.500E+02   1.900E+03   4.200E-01   7.000E-06"));
    EXPECT_FALSE(contains(output, "müssen die Nr. unterschiedlich sein"));

    // Answer s: the values of the three uses; a conductivity of 0 is kept as
    // 1e-30; the old block is replaced, and the same number twice warns.
    ASSERT_FALSE(dialog("s\n3 1 2 0 0\n3 1 2 0.5 0\n11 1 1 1 1\n9 2000 900 2 0\n\n"));
    EXPECT_EQ(M, (std::array<int, 3>{3, 3, 9}));
    EXPECT_EQ(r.MATDATR[2], (std::array<double, 4>{1, 2, 0.5, 0})) << "the second set wins";
    EXPECT_TRUE(contains(output, "müssen die Nr. unterschiedlich sein"));
    const std::string file = test::read_file("ring.dia");
    EXPECT_EQ(file.find("--- Verwendete"), file.rfind("--- Verwendete")) << "one block";
    EXPECT_TRUE(contains(file, " 3     1.000E+00       2.000E+00       5.000E-01"));
    ASSERT_FALSE(dialog("s\n4 1 2 0 0\n5 1 2 0 0\n6 1 2 0 0\n"));
    EXPECT_EQ(r.MATDATR[3][2], 1e-30);
    EXPECT_FALSE(state.units.is_open(r.IUDIAR)) << "the job file is closed";
}

// A material the job uses that the property data do not hold (a row of
// zeros) once gave pipes of no heat capacity: the dialog stops naming it and
// leaves the job file as it was.
TEST_F(MaterialDialogTest, AMaterialWithoutValuesStopsNamingIt) {
    r.MATDATR[0] = {0, 0, 0, 0};
    const auto stop = dialog("\n");
    ASSERT_TRUE(stop);
    EXPECT_EQ(stop->status, common::EXIT_ERROR);
    EXPECT_TRUE(contains(output, common::console::utf8_to_cp1252(
                                     " FEHLER: Material Nr.  1 des Jobs ohne Stoffwerte in den "
                                     "Stoffdaten \"Calvex.stf\" !\n")))
        << output;
    EXPECT_EQ(test::read_file("ring.dia"), kJobFile);
}

// A job file whose new contents cannot be written (a full disk, here a file
// size limit) stays as it was, no temporary <job>.dia.neu is left behind,
// and the run stops naming the file (once the temporary stayed).
TEST_F(MaterialDialogTest, AJobFileThatCannotBeRewrittenStaysWhole) {
    r.MATNAMR[0] = "PE-HD";
    r.MATDATR[0] = {950, 1900, 0.42, 7e-6};
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{kJobFile.size(), kJobFile.size()};
        setrlimit(RLIMIT_FSIZE, &limit);
        const auto stop = dialog("\n");
        int fault = 0;
        if (!stop || stop->status != common::EXIT_ERROR) fault |= 1;
        if (std::filesystem::exists("ring.dia.neu")) fault |= 2;
        if (test::read_file("ring.dia") != kJobFile) fault |= 4;
        if (!contains(output, " FEHLER: Datei ") || !contains(output, "ring.dia nicht ersetzt: "))
            fault |= 8;
        _exit(fault);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status) & 1, 0) << "the run stops with status 1";
    EXPECT_EQ(WEXITSTATUS(status) & 2, 0) << "no temporary is left";
    EXPECT_EQ(WEXITSTATUS(status) & 4, 0) << "the job file is whole";
    EXPECT_EQ(WEXITSTATUS(status) & 8, 0) << "the message names the file";
    EXPECT_FALSE(std::filesystem::exists("ring.dia.neu"));
    EXPECT_EQ(test::read_file("ring.dia"), kJobFile);
}

}  // namespace
}  // namespace calvex::ringpipe
