// LESDIAR over the example job file and variations of single lines: title
// check, defaults and corrections, fallbacks, refused values with their
// message and status, the echo lines of fixed format and the conversions.
#include "calvex/ringpipe/ring_pipe_job_file.h"

#include "ring_pipe_test_support.h"

namespace calvex::ringpipe {
namespace {

using test::ConsoleScript;
using test::contains;

// Each test puts a variation of the example job on disk, runs LESDIAR on it with scripted console
// answers and checks the records, the console text or the stop. The state and job members live as
// long as one test, so a second read in the same test starts from what the first one left; some
// loops therefore reset counters or fields before each case.
class LesdiarTest : public test::JobFolderTest {
  protected:
    void SetUp() override {
        JobFolderTest::SetUp();
        test::set_job(state, "ringjob");
        state.ewscomr.LJOBR = state.ewscom.LJOB;
        state.ewscomr.IUDIAR = 0;
        // The two limits start at opposite extremes, so that any real temperature lies inside them
        // and the values checked later can only come from the job file.
        state.ewscomr.TMINR = 1e20;
        state.ewscomr.TMAXR = -1e20;
        // The period table has to have its full size before the read, since the rows of value mode
        // are checked in it afterwards.
        job.SPDATR.assign(static_cast<std::size_t>(SPDATR_PERIODS) * SPDATR_COLUMNS, 0.0);
    }
    // Replaces the lines of the example job whose numbers are the keys, then runs the reader. A
    // text containing line breaks takes up several lines and moves the later ones down, which
    // shifts the line numbers in messages. The result is empty when LESDIAR returns normally and
    // holds the stop otherwise; the console text goes to output in both cases. The default answers
    // are four ENTERs.
    std::optional<common::Stop> read(const std::map<int, std::string>& changes,
                                     const std::string& answers = "\n\n\n\n") {
        test::write_file("ringjob.dia", test::ring_job(changes));
        ConsoleScript console(answers);
        auto stop = test::run_to_stop([&] { LESDIAR(state, job); });
        output = console.output();
        return stop;
    }
    State state;
    RingPipeJob job;
    std::string output;
    EWSCOMR& r = state.ewscomr;
};

TEST_F(LesdiarTest, ExampleJobWithEchoAndConversions) {
    ASSERT_FALSE(read({}));
    EXPECT_EQ(common::trim_right(state.TEXTTAB[0]), "Ringrohrsonde_Musterhaus");
    EXPECT_EQ(job.ANLTYP, "hz");
    EXPECT_EQ(job.BELSTH, 1800.0);
    EXPECT_EQ(r.IMEDIUMR, -1);
    EXPECT_EQ(r.IALLEW, 0);
    EXPECT_EQ(r.nstress, 2);
    EXPECT_EQ(r.BETRSTD, -1.0);
    EXPECT_EQ(job.MONKG, (std::array<int, 6>{5, 9, 0, 0, 0, 0}));
    EXPECT_EQ(r.ima, 20);
    EXPECT_EQ(r.kmab, 10);
    EXPECT_EQ(r.kma, 14);
    // kW to W, l/s to m3/s, mm to m; DRING becomes the diameter of the
    // circle through the pipe centres: 2 (0.076 - 0.016 - 0.005) = 0.11 m.
    EXPECT_EQ(r.QHEIZ, 6000.0);
    // The file gives diameters and wall thicknesses in mm, the job holds radii in m: a bore of 152
    // mm becomes RBOHR = 0.076, and a central pipe of 63 mm with a 5.8 mm wall has the inner
    // radius 0.0315 - 0.0058 = 0.0257 m. The porosity turns from 18 percent into 0.18.
    EXPECT_EQ(r.QKUEHL, 0.0);
    EXPECT_DOUBLE_EQ(r.ZIRKRATE, 5e-4);
    EXPECT_DOUBLE_EQ(job.RBOHR, 0.076);
    EXPECT_DOUBLE_EQ(job.DWZENT, 0.0058);
    EXPECT_DOUBLE_EQ(job.RZENTI, 0.0315 - 0.0058);
    EXPECT_DOUBLE_EQ(job.DRING, 0.11);
    EXPECT_DOUBLE_EQ(job.PORG, 0.18);
    // The limits come from the two load lines echoed below: -3 stands beside the heating load, 16
    // beside the cooling load of 0.
    EXPECT_EQ(r.TMINR, -3.0);
    EXPECT_EQ(r.TMAXR, 16.0);
    EXPECT_EQ(r.NROHR, 4);
    // Four ring pipes with njrohr = 2 angular cells each.
    EXPECT_EQ(r.JMA, 8);
    EXPECT_EQ(r.njrohr, 2);
    EXPECT_EQ(r.NOBS, 0);
    EXPECT_TRUE(state.units.is_open(UNIT_ERROR_FILE));
    // SetUp set IUDIAR to 0, hence the unit number. LESDIAR leaves the file open when it returns,
    // so closing it is up to later code.
    EXPECT_TRUE(state.units.is_open(0)) << "the job file stays open on IUDIAR";
    // Echo lines of fixed format, as text.
    EXPECT_EQ(r.NSONDE3D, 1);
    EXPECT_TRUE(contains(output, "            0           1          1         0.00E+00"
                                 "                 0.00E+00\n"));
    EXPECT_TRUE(contains(output, " 6.00E+00  -3.00E+00\n 0.00E+00   1.60E+01\n"));
    EXPECT_TRUE(contains(output, "m    1       0\nt  -1.00000E+00\n"));
    EXPECT_TRUE(contains(output, "   2   6.10000E+01  n       0\n"));
    EXPECT_TRUE(contains(output, " 3.20000E+01   2.90000E+00   5.00000E+00     4   8\n"));
    EXPECT_TRUE(contains(output, "  0 = Anzahl Observationspunkte\n"));
    EXPECT_FALSE(contains(output, "***** Keine Speicherung für 3D !\n"));
}

TEST_F(LesdiarTest, TitleCheck) {
    ASSERT_FALSE(read({{1, "Calvex"}, {3, "Ringrohr-Job"}}));
    ASSERT_FALSE(read({{1, ""}, {2, "*** Ringrohr"}}));
    const auto stop = read({{1, " *****  Dialog - Eingabe für Calvex - U-Rohr/Koaxial  *****"}});
    ASSERT_TRUE(stop);
    EXPECT_EQ(stop->status, common::EXIT_ERROR);
    EXPECT_TRUE(contains(output,
                         " ERROR: falsche Datei \" *.dia \", nicht für Ringrohr/Wasserzirkulation "
                         "geeignet !\n        (in erster Zeile muss irgendwo stehen:  Ringrohr)\n"));
}

// Calls LESDIAR directly, because read() would create the very file that has to be absent.
TEST_F(LesdiarTest, MissingFile) {
    ConsoleScript console("\n");
    const auto stop = test::run_to_stop([&] { LESDIAR(state, job); });
    ASSERT_TRUE(stop);
    EXPECT_EQ(stop->status, common::EXIT_ERROR);
    EXPECT_TRUE(contains(console.output(), " ERROR: File not existing: ringjob.dia"));
}

// Without a usable number the hours fall back to 2551 for h and k; for o the fallback of 3140 h
// exceeds the limit of 1575, so 637 is taken with a warning. Too many hours for h give 2550, also
// with a warning. Capital letters count as small ones, and an unknown letter becomes h but keeps
// its hours.
TEST_F(LesdiarTest, PlantTypeAndLoadHours) {
    const struct {
        std::string line;
        char plant;
        double BELSTH, BELSTO;
        bool warning;
    } cases[] = {
        {" h", 'h', 2551, 0, false},     {" k", 'k', 2551, 0, false},
        {" o", 'o', 0, 637, true},       {" o 600", 'o', 0, 600, false},
        {" h 5000", 'h', 2550, 0, true}, {" H, x", 'h', 2551, 0, false},
        {" q 1000", 'h', 1000, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // Cleared so that hours left by the preceding case cannot pass for a result of this one;
        // the field of the plant type not chosen is expected to stay 0.
        job.BELSTH = job.BELSTO = 0;
        ASSERT_FALSE(read({{14, c.line}}, "\n\n\n\n\n"));
        EXPECT_EQ(job.ANLTYP[0], c.plant);
        EXPECT_EQ(job.BELSTH, c.BELSTH);
        EXPECT_EQ(job.BELSTO, c.BELSTO);
        EXPECT_EQ(job.BELSTX, 1918.0);
        EXPECT_EQ(contains(output, "WARNUNG: Belastungsstunden"), c.warning);
    }
    ASSERT_FALSE(read({{14, " o"}}, "\n\n\n\n\n"));
    EXPECT_TRUE(contains(output, " WARNUNG: Belastungsstunden =  3.140E+03, (kleiner 1575 und "
                                 "grösser 0 !)\n Standard 637 h gewählt !\n"));
}

// A zero stands for "not given". The maximum then becomes 45; the cooling value becomes 35 if the
// maximum was missing too, but follows a given maximum, as " 50 0" yielding 50 and 50 shows.
TEST_F(LesdiarTest, FlowTemperaturesControlAndPeriodLine) {
    const struct {
        std::string line;
        double max, cooling;
    } temperatures[] = {{" 0 0", 45, 35}, {" 50 0", 50, 50}, {" 0 30", 45, 30}};
    for (const auto& c : temperatures) {
        SCOPED_TRACE(c.line);
        ASSERT_FALSE(read({{33, c.line}}));
        EXPECT_EQ(r.TVORLMAX, c.max);
        EXPECT_EQ(r.TVORLKG, c.cooling);
    }
    // 23.995 hours come out as 24 h less 1/86400 h, just short of a full day. With the letter l
    // the typed 0 is not kept: the hours become -1 and ISTLEIST is 1.
    const struct {
        std::string line;
        double hours;
        int control;
    } hours[] = {{"t 23.995", 23.999988425925928, 0}, {"l 0", -1.0, 1}, {"T 12.5", 12.5, 0}};
    for (const auto& c : hours) {
        SCOPED_TRACE(c.line);
        ASSERT_FALSE(read({{42, c.line}}));
        EXPECT_EQ(r.BETRSTD, c.hours);
        EXPECT_EQ(r.ISTLEIST, c.control);
    }
    // The fourth value is optional: without it innstp is 0.
    ASSERT_FALSE(read({{45, " 3 100. x"}}));
    EXPECT_EQ(r.nstress, 3);
    EXPECT_EQ(job.TLAUF, 100.0);
    EXPECT_EQ(job.typprint, 'x');
    EXPECT_EQ(r.innstp, 0);
    ASSERT_FALSE(read({{45, " 3 100. x 7"}}));
    EXPECT_EQ(r.innstp, 7);
}

TEST_F(LesdiarTest, ValueModeRows) {
    std::map<int, std::string> changes = {{41, "v 1"}, {45, " 2 60 n 4"}};
    changes[46] = "\nDaten je vorgegebene Stressperiode \n x\n x\n 30 5 8 16 0.5\n 60 -4 9 18 0.6\n";
    ASSERT_FALSE(read(changes));
    EXPECT_EQ(r.IALLEW, 1);
    // The first index is the column, the second the period: the load of period 2, then the
    // circulation rate of period 1.
    EXPECT_EQ(job.spdatr(2, 2), -4.0);
    EXPECT_EQ(job.spdatr(5, 1), 0.5);
    EXPECT_EQ(r.TMAXR, 18.0) << "air-conditioning maximum of the cooling period";
    // Still the value of the heating line; the 8 and 9 in the period rows are higher and leave the
    // minimum alone.
    EXPECT_EQ(r.TMINR, -3.0);
    EXPECT_TRUE(contains(output, " 3.00000E+01   5.00000E+00   8.00000E+00   1.60000E+01"));
}

TEST_F(LesdiarTest, TwoValueMonthsLine) {
    // Only two of six months are given. The other four must become 0 without being fetched from
    // the following lines, or every later line would be read out of place; the probe length and
    // ima below show that the position is kept.
    ASSERT_FALSE(read({{48, "  5,  8"}}));
    EXPECT_EQ(job.MONKG, (std::array<int, 6>{5, 8, 0, 0, 0, 0}));
    EXPECT_EQ(job.SONDL, 100.0) << "the depth line is still found";
    EXPECT_EQ(r.ima, 20);
}

// A JMA that is no multiple of NROHR becomes NROHR * njrohr with a warning.
TEST_F(LesdiarTest, RingPipesAndAngularCells) {
    // Whole cells per pipe are kept: 10 / 4 gives 2, hence JMA = 8 with a warning, and 12 / 4
    // gives 3. Six cells would leave a single one per pipe; as with an unreadable entry, the
    // result is 2 per pipe, without a warning.
    const struct {
        std::string line;
        int JMA, njrohr;
        bool warning;
    } cases[] = {{" 32 2.9 5 4 6", 8, 2, false},
                 {" 32 2.9 5 4 10", 8, 2, true},
                 {" 32 2.9 5 4 12", 12, 3, false},
                 {" 32 2.9 5 4 x", 8, 2, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // The warning counter runs on over successive reads of the same state, so it is cleared
        // for each case.
        r.NWARNR = 0;
        ASSERT_FALSE(read({{66, c.line}}));
        EXPECT_EQ(r.JMA, c.JMA);
        EXPECT_EQ(r.njrohr, c.njrohr);
        EXPECT_EQ(r.NWARNR, c.warning ? 1 : 0);
    }
    ASSERT_FALSE(read({{66, " 32 2.9 5 4 10"}}));
    EXPECT_TRUE(contains(output, " WARNUNG: Gesamtwinkelzellen JMA =   10 kein Vielfaches von "
                                 "NROHR =   4, JMA =    8 gesetzt !\n"));
}

// Values the model cannot run with: the message names the file and the line.
TEST_F(LesdiarTest, RefusedValuesStopNamingTheLine) {
    const struct {
        int line;
        std::string text, message;
    } cases[] = {
        {45, "   100001  6.1E+01  n", "Zeile       45: mehr als 100000 Stressperioden"},
        {66, " 32 2.9 5 0 8", "Zeile       66: Anzahl der Einzelrohre NROHR kleiner 1"},
        // 99999 pipes of 32 mm on a ring of 71 mm radius; 99996 angular cells
        // whose system no storage index reaches.
        {66, " 32 2.9 5 99999 8",
         "Zeile       66: Anzahl der Einzelrohre NROHR = 99999 passt nicht in das Bohrloch (Rohre x "
         "Aussendurchmesser nicht kleiner als der Ringumfang)"},
        {66, " 32 2.9 5 4 99999",
         "Zeile       66: Gitter ima = 20, kma = 14, Winkelzellen JMA = 99996: die Felder brauchen "
         "etwa "},
        {57, " 14 10 14", "Zeile       57: ima kleiner 15"},
        {57, " 20 0 14", "Zeile       57: kmab kleiner 1"},
        {57, " 20 10 9", "Zeile       57: kma kleiner kmab"},
        {7, " 0 1 100 0 0", "Zeile        7: 3D-File-Nr. grösser 99"},
        {30, " abc 5", "Zeile       30: Wert nicht lesbar"},
        {41, "m x", "Zeile       41: Wert nicht lesbar"},
        // Values that are not numbers or lie outside their physical range.
        {7, "  0,   1,   1,   nan,   0.00E+00",
         "Zeile        7: Einzugsradius = NaN (erlaubt: -1e+06 bis 1e+06)"},
        {30, " NaN,  -3.00E+00",
         "Zeile       30: Wärmeleistung = NaN (erlaubt: -1e+06 bis 1e+06)"},
        {32, " 0.00E+00,  -5.00E-01", "Zeile       32: Zirkulationsrate = -0.5 (erlaubt: 0 bis 1e+06)"},
        {45, "   2   0.00000E+00  n       0", "Zeile       45: Gesamtlaufzeit = 0 (erlaubt: > 0 bis 100000 Tage)"},
        {54, " 0.  1.00000E+01  1.30000E+01", "Zeile       54: Sondenlänge = 0 (erlaubt: > 0 bis 10000)"},
        {54, " 1.0E+02  -3.0E+02  1.3E+01",
         "Zeile       54: Erdtemperatur oben = -300 (erlaubt: > -273.15 bis 500 °C)"},
        {61, " 0.  6.30000E+01  5.80000E+00",
         "Zeile       61: Bohrlochdurchmesser = 0 (erlaubt: > 0 bis 10000)"},
        {61, " 1.52E+02  6.3E+01  3.2E+01",
         "Zeile       61: Wanddicke nicht kleiner als der halbe Rohrdurchmesser"},
        {66, " 0.  2.9  5.  4  8",
         "Zeile       66: Aussendurchmesser der Einzelrohre = 0 (erlaubt: > 0 bis 10000)"},
        {73, " 1.01E+02  2.45E+03  9.0E+02  2.4E+00",
         "Zeile       73: Porosität = 101 (erlaubt: 0 bis 100)"},
        {73, " 1.8E+01  0.  9.0E+02  2.4E+00",
         "Zeile       73: Dichte des Gesteins = 0 (erlaubt: > 0 bis 1e+05)"},
        {79, " 2.45E+03  9.0E+02  -3.12",
         "Zeile       79: Wärmeleitfähigkeit des gefrorenen Gesteins = -3.12 (erlaubt: > 0 bis 1e+05)"},
        {81,
         "  0 = Anzahl Observationspunkte\n--- Verwendete Materialarten der Rohre ---\n"
         " Nr. Dichte cp lambda k Name\n 1 950 0 0.42 7e-06 'PE-HD' Zentralrohr",
         "Zeile       84: spez.Wärme des Materials = 0 (erlaubt: > 0 bis 1e+05)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto stop = read({{c.line, c.text}});
        ASSERT_TRUE(stop);
        EXPECT_EQ(stop->status, common::EXIT_ERROR);
        // Only the start of the message is compared, which lets the storage case end at "etwa "
        // without fixing the amount.
        EXPECT_TRUE(contains(output, " Lesefehler in LESDIAR: Datei ringjob.dia, " + c.message))
            << output;
    }
}

// Huge finite values stop the reader as the non-finite ones do: a period row
// (line 52 of a dialog's job file) or a ground temperature of 1e300 once ran
// on to tables of NaN; drive and probe count take only what a plant has.
TEST_F(LesdiarTest, HugeValuesStopNamingTheLine) {
    const auto rows = [](const std::string& second) {
        return std::map<int, std::string>{
            {41, "v 1"},
            {45, " 2 60 n 4"},
            {46, "\nDaten je vorgegebene Stressperiode \n x\n x\n 30 5 8 16 0.5\n" + second + "\n"}};
    };
    // Whole maps of changes are held here because the period rows need three altered lines at
    // once. 2147483648 is one more than a 32-bit signed integer can hold; the message shows it
    // rounded to six digits.
    const struct {
        std::map<int, std::string> changes;
        std::string message;
    } cases[] = {
        {rows(" 1e300 -4 9 18 0.6"), "Zeile       51: Endzeit = 1e+300 (erlaubt: > 0 bis 100000 Tage)"},
        {rows(" 60 1e300 9 18 0.6"), "Zeile       51: Leistung = 1e+300 (erlaubt: -1e+06 bis 1e+06)"},
        {rows(" 60 -4 1e300 18 0.6"),
         "Zeile       51: Kopftemperatur/-druck = 1e+300 (erlaubt: > -273.15 bis 500 °C)"},
        {rows(" 60 -4 9 18 2147483648"),
         "Zeile       51: Zirkulationsrate = 2.14748e+09 (erlaubt: 0 bis 1e+06)"},
        {{{54, " 1.0E+02  1e300  1.3E+01"}},
         "Zeile       54: Erdtemperatur oben = 1e+300 (erlaubt: > -273.15 bis 500 °C)"},
        {{{54, " 1e300  1.0E+01  1.3E+01"}}, "Zeile       54: Sondenlänge = 1e+300 (erlaubt: > 0 bis 10000)"},
        {{{7, "  7,   1,   1,   0.00E+00,   0.00E+00"}}, "Zeile        7: Antriebsart = 7 (erlaubt: 0 oder 1)"},
        {{{7, "  0,   99999,   1,   0.00E+00,   0.00E+00"}},
         "Zeile        7: Sondenanzahl = 99999 (erlaubt: 1 bis 10000)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const auto stop = read(c.changes);
        ASSERT_TRUE(stop);
        EXPECT_EQ(stop->status, common::EXIT_ERROR);
        EXPECT_TRUE(contains(output, " Lesefehler in LESDIAR: Datei ringjob.dia, " + c.message))
            << output;
    }
}

// Offers 25 points where 20 are kept. The surplus rows must still be read past, or the material
// block behind them would not be found.
TEST_F(LesdiarTest, ObservationPointsAndMaterialBlock) {
    std::string points = " 25 = Anzahl Observationspunkte\n";
    // Point i lies at depth -i, so the depth of the last stored point tells which row it came
    // from.
    for (int i = 1; i <= 25; ++i)
        points += " " + std::to_string(i) + "  0.5  -" + std::to_string(i) + "  2\n";
    const std::string block =
        "--- Verwendete Materialarten der Rohre/Verfüllung -----------------\n"
        " Nr. Dichte cp lambda k Name\n"
        " 1 950 1900 0.42 7e-06 'PE-HD' Zentralrohr\n"
        " 2 940 2000 0.38 7e-06 'PE-Xa' Ringrohre\n"
        " 9 2000 900 2 0 'Thermozement' Verfuellung";
    ASSERT_FALSE(read({{81, points + block}}));
    EXPECT_EQ(r.NOBS, 20);
    EXPECT_EQ(r.OBSPUNKTR[19], (std::array<double, 3>{0.5, -20, 2}));
    // The order is central pipe, ring pipes, backfill. Material n has its data at index n - 1:
    // density, heat capacity, conductivity, roughness.
    EXPECT_EQ(r.MATNRR, (std::array<int, 3>{1, 2, 9}));
    EXPECT_EQ(r.MATDATR[8], (std::array<double, 4>{2000, 900, 2, 0}));
    EXPECT_EQ(common::trim_right(r.MATNAMR[1]), "PE-Xa");
    EXPECT_TRUE(contains(output, " Nr. =20, Radius =  5.000E-01, Tiefe = -2.000E+01, "
                                 "Winkelzelle =   2\n"));

    // A material number outside 1..10 drops the block with a warning.
    r = EWSCOMR{};
    // The fresh record has lost what SetUp and the first read stored, including this entry, which
    // is taken again from ewscom. Without the fresh record the material numbers 1, 2, 9 of the
    // first read could hide a block that was dropped.
    r.LJOBR = state.ewscom.LJOB;
    std::string bad = block;
    // Turns material 2 into 11, the first number above the limit. The rows for 1 and 9 remain
    // valid, yet all three uses are expected to be 0: one bad number discards the whole block.
    bad.replace(bad.find(" 2 940"), 6, " 11 940");
    ASSERT_FALSE(read({{81, " 0 = Anzahl\n" + bad}}));
    EXPECT_EQ(r.MATNRR, (std::array<int, 3>{0, 0, 0}));
    EXPECT_EQ(r.NWARNR, 1);
    EXPECT_TRUE(contains(output, " WARNUNG: Materialnummer     11 (erlaubt 1...10)"));
    // The error file is still open at this point, so buffered text has to be written out before
    // the test reads it from disk.
    state.units.flush(UNIT_ERROR_FILE);
    EXPECT_TRUE(contains(test::read_file("ringjob.err"), "Materialnummer     11"));
}

}  // namespace
}  // namespace calvex::ringpipe
