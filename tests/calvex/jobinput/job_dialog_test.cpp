// EWinputdia: scripted dialogs and the job file they write.
#include "calvex/jobinput/job_dialog.h"

#include "calvex_test_support.h"

namespace calvex {
namespace {

using test::ConsoleScript;
using test::contains;
using test::run_to_stop;
namespace fs = std::filesystem;

class JobDialogTest : public test::JobFolderTest {
  protected:
    void SetUp() override {
        test::JobFolderTest::SetUp();
        fresh();
    }
    // A new job: the records cleared, the files closed, the driver's presets.
    void fresh() {
        state.units.close_all();
        state.ewscom = EWSCOM();
        state.stoffdir = STOFFDIR();
        job = JobValues();
        test::set_job(state, "sonde");
        test::prepare_job_input(state, job);
    }
    // Runs the whole dialog; the job file is flushed for reading.
    std::string run(const std::string& answers) {
        ConsoleScript console(answers);
        EWinputdia(state, job);
        state.units.flush_all();
        return console.output();
    }
    // Runs the dialog on answers that end early: the questions after them
    // take their defaults until the probe length, whose empty answer would be
    // asked again, so the run stops there with status 2.
    std::string run_until_input_ends(const std::string& answers) {
        ConsoleScript console(answers);
        const auto stop = run_to_stop([&] { EWinputdia(state, job); });
        EXPECT_TRUE(stop);
        if (stop) {
            EXPECT_EQ(stop->status, common::EXIT_INPUT_ENDED);
        }
        return console.output();
    }
    std::vector<std::string> job_file() const { return test::read_records(dir() / "sonde.dia"); }
    State state;
    JobValues job;
};

// Every record is 200 characters; its text (blanks cut off) is compared with
// the expected file, which holds one record per line.
void expect_job_file(const std::vector<std::string>& records, const std::string& expected_name) {
    const auto expected = test::read_records(fs::path(TEST_SOURCE_DIR) / "data" / expected_name);
    ASSERT_EQ(records.size(), expected.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(records[i].size(), 200u) << "record " << i + 1;
        EXPECT_EQ(common::trim_right(records[i]), common::trim_right(expected[i]))
            << "record " << i + 1;
    }
}

// A coaxial water probe (the example job): monthly periods by the annual curve.
const std::string kWaterProbe = test::lines({"Koaxialsonde Musterhaus, 100 m",
                                             "e, 1, 0",
                                             "1, 5.",
                                             "h, 1800",
                                             "m",
                                             "J",
                                             "w, 0",
                                             "z, 0",
                                             "8, -3, 0, 0, 16, 0, 0.5, 45, 35",
                                             "1, 10, 2015",
                                             "3650",
                                             "100, 10, 13, 100",
                                             "152, 114.3, 6.3",
                                             "63, 5.8",
                                             "g",
                                             "18, 2450, 900, 2.4",
                                             "",
                                             "2",
                                             "0.5, -50",
                                             "2.0, -50"});

TEST_F(JobDialogTest, WaterProbeWritesTheJobFileLayout) {
    const std::string out = run(kWaterProbe);
    const auto records = job_file();
    ASSERT_EQ(records.size(), 84u + 2u);  // monthly periods: no period block; two points
    // Value records in their edit formats.
    EXPECT_EQ(common::trim_right(records[2]),
              "Koaxialsonde Musterhaus  ,    0    1  0.000E+00");  // comma written as a blank
    EXPECT_EQ(common::trim_right(records[3]),
              "1, 5.000E+00   Nummer der Sonde in 3D-Modellierung, Einzugsradius (m)");
    EXPECT_EQ(common::trim_right(records[10]), "h,  1.800E+03");
    EXPECT_EQ(common::trim_right(records[17]), "w  0.000E+00");
    EXPECT_EQ(common::trim_right(records[25]), "z,  0.000E+00");
    EXPECT_EQ(common::trim_right(records[32]), " 8.00E+00  -3.00E+00");
    EXPECT_EQ(common::trim_right(records[35]), " 5.000E-01");  // 0.5 l/s
    EXPECT_EQ(common::trim_right(records[36]), " 4.50E+01   3.50E+01");
    EXPECT_EQ(common::trim_right(records[45]), "   0   3.65000E+03  n       0");
    EXPECT_EQ(common::trim_right(records[48]), "  0,  0,  0,  0,  0,  0,");
    EXPECT_EQ(common::trim_right(records[84]), " 1   5.000E-01  -5.000E+01");
    expect_job_file(records, "koaxialsonde_wasser.dia");

    // The temporary file stays on disk; the job file stays open on unit 0.
    EXPECT_TRUE(fs::exists("sonde_temporaer.dia"));
    EXPECT_TRUE(state.units.is_open(0));
    EXPECT_FALSE(state.units.is_open(1));
    EXPECT_TRUE(state.units.is_open(UNIT_ERROR_FILE));
    EXPECT_EQ(state.ewscom.IUDIA, 0);
    EXPECT_EQ(common::trim_right(state.job_name), "sonde.dia");

    // The job values.
    const EWSCOM& e = state.ewscom;
    EXPECT_EQ(e.IMEDIUM, -1);
    EXPECT_EQ(job.ANLTYP, "hz");
    EXPECT_EQ(e.ITURN, 1);
    EXPECT_EQ(e.ZIRKRATE, 0.0005);
    EXPECT_EQ(e.Tminn, -3.0);
    EXPECT_EQ(e.Tmaxx, 16.0);
    EXPECT_EQ(job.RBOHR, 0.076);
    EXPECT_DOUBLE_EQ(job.RROHR, 0.05085);
    EXPECT_DOUBLE_EQ(job.RINNEN, 0.0257);
    EXPECT_EQ(job.GPOROS, 0.18);
    EXPECT_EQ(job.GLAMBDAF, double(1.3f) * 2.4);
    EXPECT_EQ(e.NOBS, 2);
    EXPECT_EQ(job.TLAUF, 3650.0);
    EXPECT_EQ(state.TEXTTAB[0], common::fixed_length("Koaxialsonde Musterhaus, 100 m", 80));

    // Echo lines of the dialog.
    EXPECT_TRUE(contains(out,
                         "  Tiefe:  1.000E+02,  Temperaturen:  1.000E+01   1.300E+01\n"
                         "  Filmeffizienz:  1.000E+02 %\n"));
    EXPECT_TRUE(contains(
        out, " Bohrloch-, Verdampfer/zem.Rohr-Durchm, Wand= 1.520E+02   1.143E+02   6.300E+00\n"));
    EXPECT_TRUE(contains(out,
                         " Radien (m), Fließräume/Wand Innen- + Aussenrohr= 5.140E+01   5.800E+00  "
                         " 0.000E+00   0.000E+00\n"));
    EXPECT_TRUE(
        contains(out, " Radial =   21, vertikal bis Tiefe =   30, Total-vertikal =   50\n"));
}

const std::string kPropaneProbe = test::propane_probe_answers();

TEST_F(JobDialogTest, RefrigerantProbeWritesTheJobFileLayout) {
    const std::string out = run(kPropaneProbe);
    const auto records = job_file();
    ASSERT_EQ(records.size(), 87u + 2u + 1u);  // the period block with two rows; one point
    EXPECT_EQ(common::trim_right(records[2]), "Direktverdampfer Propan H,    1    2  1.500E+00");
    EXPECT_EQ(common::trim_right(records[3]),
              "12, 8.000E+00   Nummer der Sonde in 3D-Modellierung, Einzugsradius (m)");
    EXPECT_EQ(common::trim_right(records[10]), "k,  2.000E+03");
    EXPECT_EQ(common::trim_right(records[17]), "p  1.250E+01");
    EXPECT_EQ(common::trim_right(records[25]), "d,  0.000E+00");
    EXPECT_EQ(common::trim_right(records[34]), " 1.80E+01   1.50E+00");
    EXPECT_EQ(common::trim_right(records[35]), " 0.000E+00");
    EXPECT_EQ(common::trim_right(records[44]), " v 1 l -1.");
    EXPECT_EQ(common::trim_right(records[45]), "   2   3.65000E+02  n      24");
    EXPECT_EQ(common::trim_right(records[46]), " Daten je vorgegebene Stressperiode");
    EXPECT_EQ(common::trim_right(records[49]),
              " 1.80000E+02   1.00000E+01  -2.00000E+00   0.00000E+00   0.00000E+00");
    EXPECT_EQ(common::trim_right(records[50]),
              " 3.65000E+02  -6.00000E+00   4.00000E+00   2.00000E+01   0.00000E+00");
    expect_job_file(records, "direktverdampfer_propan.dia");

    const EWSCOM& e = state.ewscom;
    EXPECT_EQ(e.IANTRIEB, 1);
    EXPECT_EQ(e.NSONDEN, 2);
    EXPECT_EQ(e.IMEDIUM, 1);
    EXPECT_EQ(state.stoffdir.PGLYKOL, 10.0);
    EXPECT_EQ(e.IMODUS, 1);
    EXPECT_EQ(e.NZSCHRITT, 24);
    EXPECT_EQ(e.IANTSTEU, 1);
    EXPECT_EQ(e.ITSY, 1);
    EXPECT_EQ(e.ZIRKRATE, 0.0);
    EXPECT_EQ(e.Tminn, -5.0);
    EXPECT_EQ(e.Tmaxx, 18.0);
    EXPECT_EQ(job.TUNTEN, 10.0 + double(0.03f) * 80.0);
    EXPECT_EQ(e.FILMEFF, 50.0);
    EXPECT_EQ(e.kma, 31);
    EXPECT_EQ(job.GLAMBDA, 2.1);                  // the blank answer's text "2.1"
    EXPECT_EQ(job.GLAMBDAF, 2.0999999046325684);  // 0 replaced by the single-precision 2.1
    EXPECT_EQ(job.TLAUF, 365.0);
    EXPECT_EQ(job.RAUSSEN, 0.0);
    EXPECT_TRUE(contains(out, "\n*** ACHTUNG: Bei Gas/Dieselantrieb wird die Motorabwärme"));
    EXPECT_TRUE(contains(out, " *****   ACHTUNG: Sondenanzahl grösser als 1 !\n"));
    EXPECT_TRUE(contains(out,
                         " Radien (m), Fließräume/Wand Innen- + Aussenrohr= 2.620E+01   2.900E+00  "
                         " 0.000E+00   0.000E+00\n"));
}

// A thermal response test with water: the periods come from the measurement
// file, the total run time from its last stored time.
TEST_F(JobDialogTest, ThermalResponseTestTakesItsRunTimeFromTheLastMeasuredPoint) {
    std::string mes = "c Zeit(s) Tin Tout Rate\n";
    for (int i = 1; i <= 7; ++i) mes += std::to_string(3600 * i) + " 14.0 11.0 0.4\n";
    test::write_file("trt.mes", mes);
    run(test::lines({"TRT Musterweg", "", "", "h, 2000", "t", "w, 25", "u",
                     "5, 0, 0, 0, 0, 0, 0.4, 0, 0", "5", "trt.mes", "2", "100,0,0,0", "150, 0, 0",
                     "32, 2.9, 32, 2.9", "", "", "", ""}));
    const EWSCOM& e = state.ewscom;
    EXPECT_EQ(e.IMODUS, -1);
    EXPECT_EQ(e.nstress, 3);  // data lines 2, 4 and 6
    EXPECT_EQ(job.TLAUF, 6.0 * 3600.0 / 86400.0);
    EXPECT_EQ(e.IANTSTEU, 1);
    EXPECT_EQ(e.NSONDEN, 1);
    EXPECT_EQ(e.TKLIMAX, 0.0);    // the word "0" is not blank: no default 16
    EXPECT_EQ(e.TVORLMAX, 45.0);  // the word "0" gives 45 and 35
    EXPECT_EQ(e.TVORLMIN, 35.0);
    EXPECT_EQ(e.FILMEFF, 100.0);
    EXPECT_EQ(job.RROHR, 0.0);
    EXPECT_EQ(state.stoffdir.PGLYKOL, 25.0);
    EXPECT_EQ((std::array<int, 3>{e.ima, e.kmab, e.kma}), (std::array<int, 3>{51, 50, 70}));
    const auto records = job_file();
    ASSERT_EQ(records.size(), 87u + 3u);
    EXPECT_EQ(common::trim_right(records[44]), " t 1 l -1.");
    EXPECT_EQ(common::trim_right(records[45]), "   3   2.50000E-01  n       0");
    EXPECT_EQ(common::trim_right(records[47]),
              " Endzeit(sec), WÄRME/KÄLTEleistung (kW,>0:Wärme, <0:Kälte), T-input (°C)");
    EXPECT_EQ(common::trim_right(records[51]),
              " 2.16000E+04  -1.00000E+02   1.40000E+01   1.10000E+01   4.00000E-01");
}

// A measured line that does not read ends the periods with the points
// stored before it: the job file holds those rows only and the run lasts
// until the last of them.
TEST_F(JobDialogTest, ResponseTestWithABadLineKeepsThePointsReadBeforeIt) {
    test::write_file("trt.mes", "c Zeit(s) Tin Tout Rate\n3600 14 11 0.4\n7200 14 11 0.4\n"
                                "10800 14 11 0.4\n14400 l4 11 0.4\n18000 14 11 0.4\n");
    const std::string out =
        run(test::lines({"TRT Musterweg", "", "", "h, 2000", "t", "w, 25", "u",
                         "5, 0, 0, 0, 0, 0, 0.4, 0, 0", "5", "trt.mes", "1", "", "100,0,0,0",
                         "150, 0, 0", "32, 2.9, 32, 2.9", "", "", "", ""}));
    EXPECT_TRUE(contains(out, " ERROR beim Einlesen Mess-Datei in Zeile            5\n"
                              "  Vorletzte Zeile = 10800 14 11 0.4\n"));
    EXPECT_EQ(state.ewscom.nstress, 3);
    EXPECT_EQ(job.TLAUF, 10800.0 / 86400.0);
    const auto records = job_file();
    ASSERT_EQ(records.size(), 87u + 3u);
    EXPECT_EQ(common::trim_right(records[45]), "   3   1.25000E-01  n       0");
    EXPECT_EQ(common::trim_right(records[51]),
              " 1.08000E+04  -1.00000E+02   1.40000E+01   1.10000E+01   4.00000E-01");
}

TEST_F(JobDialogTest, ResponseTestRefusesMorePeriodsThanThePeriodTableHolds) {
    test::write_file("trt.mes", "60 10 9 0.3\n");
    const std::string out =
        run(test::lines({"x", "", "", "h, 2000", "t", "w, 0", "u", "", "100001", "3", "trt.mes",
                         "1", "100", "150", "32 2.9 32 2.9", "", "", "", ""}));
    EXPECT_TRUE(contains(
        out, " ACHTUNG: Stressperiodenanzahl grösser als 100000 !\n Verringere Anzahl !\n"));
    EXPECT_EQ(state.ewscom.nstress, 1);
}

TEST_F(JobDialogTest, ModeVAllowsAtMost100Periods) {
    std::vector<std::string> answers = {"x", "", "", "h, 2000", "v", "w, 0", "z", "", "101", "100"};
    for (int i = 1; i <= 100; ++i) answers.push_back(std::to_string(i) + " 1 5 0 0");
    for (const char* a : {"100", "150", "32 2.9", "", "", "", ""}) answers.push_back(a);
    std::string script;
    for (const auto& a : answers) script += a + "\n";
    const std::string out = run(script);
    EXPECT_TRUE(
        contains(out, " ACHTUNG: Stressperiodenanzahl grössser als 100 !\n Verringere Anzahl !\n"));
    EXPECT_EQ(state.ewscom.nstress, 100);
    EXPECT_EQ(job.TLAUF, 100.0);
    EXPECT_EQ(job_file().size(), 87u + 100u);
}

// The job file copy has no record limit: a long thermal response test keeps
// all its periods.
TEST_F(JobDialogTest, LongResponseTestIsCopiedWhole) {
    std::string mes;
    for (int i = 1; i <= 10500; ++i) mes += std::to_string(60 * i) + " 12 10 0.3\n";
    test::write_file("trt.mes", mes);
    const std::string out =
        run(test::lines({"x", "",      "",        "h, 2000", "t",    "w, 0", "u",
                         "",  "10500", "trt.mes", "1",       "100",  "150",  "32 2.9 32 2.9",
                         "",  "",      "",        "3",       "1 -1", "2 -2", "3 -3"}));
    EXPECT_FALSE(contains(out, "ERROR in EWinputdia"));
    const auto records = job_file();
    ASSERT_EQ(records.size(), 87u + 10500u + 3u);
    EXPECT_EQ(common::trim_right(records[45]).substr(0, 8), " 10500  ");  // wider than I4
    EXPECT_EQ(common::trim_right(records.back()), " 3   3.000E+00  -3.000E+00");
}

struct DriveCase {
    const char* answer;
    int IANTRIEB;
    int NSONDEN;
    double DTKOPF;
    bool note;
    bool probe_notice;
};

TEST_F(JobDialogTest, DriveProbeCountAndHeadLoss) {
    const DriveCase cases[] = {
        {"g, 2, 1.5", 1, 2, 1.5, true, true},
        {"diesel", 1, 1, 0.0, false, false},  // contains an e, but its first word begins with d
        {"elektro", 0, 1, 0.0, false, false},
        {"", 0, 1, 0.0, false, false},
        {"E, 0, -2", 0, 1, 0.0, false, false},
        {"g, x, 3", 1, 1, 0.0, true, false},  // the count does not read: the loss is not read
    };
    for (const DriveCase& c : cases) {
        fresh();
        const std::string out = run_until_input_ends(test::lines({"name", c.answer}));
        EXPECT_EQ(state.ewscom.IANTRIEB, c.IANTRIEB) << c.answer;
        EXPECT_EQ(state.ewscom.NSONDEN, c.NSONDEN) << c.answer;
        EXPECT_EQ(state.ewscom.DTKOPF, c.DTKOPF) << c.answer;
        EXPECT_EQ(contains(out, "Bei Gas/Dieselantrieb"), c.note) << c.answer;
        EXPECT_EQ(contains(out, "Sondenanzahl grösser als 1"), c.probe_notice) << c.answer;
        EXPECT_EQ(contains(out, "Lesefehler bei Temperaturverlust"),
                  std::string(c.answer) == "E, 0, -2");
    }
}

TEST_F(JobDialogTest, InstallationSwitchFromThePlantName) {
    const std::pair<const char*, int> cases[] = {{"Anlage Marbekon 14-20 6-12", 14},
                                                 {"marbekon 6-12", 6},
                                                 {"MARBEKON 16/19", 14},
                                                 {"marbekon", 1},
                                                 {"Halle 6-12", 0}};
    for (const auto& [name, switch_value] : cases) {
        fresh();
        run_until_input_ends(test::lines({name}));
        EXPECT_EQ(state.ewscom.IANLSW, switch_value) << name;
    }
}

TEST_F(JobDialogTest, ProbeNumberAndPlantHours) {
    // An empty answer means no probe file for the 3D model, not probe 1.
    std::string out = run_until_input_ends(test::lines({"n", "", "", "o, 2000"}));
    EXPECT_EQ(state.ewscom.NSONDE3D, 0);
    EXPECT_EQ(job.BSTDO, 637.0);
    EXPECT_EQ(job.ANLTYP[0], 'o');
    EXPECT_TRUE(
        contains(out,
                 " WARNUNG: Belastungsstunden =  2.000E+03, (kleiner 1575 und grösser 0 !)\n"
                 " Standard 637 h gewählt !\n"));

    const std::tuple<const char*, char, double, bool> cases[] = {{"k, 4100", 'k', 4100.0, false},
                                                                 {"k, 4101", 'k', 2550.0, true},
                                                                 {"x, 0", 'h', 2550.0, true},
                                                                 {"W, 3000", 'w', 3000.0, false}};
    for (const auto& [answer, plant, hours, warning] : cases) {
        fresh();
        out = run_until_input_ends(test::lines({"n", "", "x", answer}));
        EXPECT_EQ(job.ANLTYP[0], plant) << answer;
        EXPECT_EQ(job.BSTDHK, hours) << answer;
        EXPECT_EQ(contains(out, "(kleiner 4101 und grösser 0 !)\n Standard 2550 h gewählt !\n"),
                  warning)
            << answer;
        EXPECT_TRUE(contains(out, " Inputfehler, deshalb: keine 3D-Datenfile-Speicherung ! \n"));
    }
}

TEST_F(JobDialogTest, MediumAndDailyHours) {
    // Plant o with ammonia: no water loop, the first power form.
    run_until_input_ends(
        test::lines({"n", "", "", "o, 1000", "m", "k", "24", "A, -5", "7, -8, 0, 0"}));
    const EWSCOM& e = state.ewscom;
    EXPECT_EQ(e.BETRSTD, 23.999988425925928);
    EXPECT_EQ(e.IMEDIUM, 0);
    EXPECT_EQ(e.FUELLMASSE, 0.0);
    EXPECT_EQ(job.ANLTYP, "on");
    EXPECT_EQ(e.TVORLMAX, 45.0);
    EXPECT_EQ(e.TVORLMIN, 35.0);
    EXPECT_EQ((std::array<int, 3>{job.TAG, job.MONAT, job.JAHR}), (std::array<int, 3>{1, 1, 2014}));

    fresh();
    const std::string out = run_until_input_ends(
        test::lines({"n", "", "", "h, 1000", "m", "K", "0", "w, 150", "r, 12"}));
    EXPECT_EQ(state.ewscom.BETRSTD, 1.0e-10);
    EXPECT_EQ(state.stoffdir.PGLYKOL, 100.0);
    EXPECT_EQ(job.ANLTYP, "hg");  // no annulus embedding with water
    EXPECT_TRUE(
        contains(out, "WARNUNG: bei Wasserzirkulation keine Ringraumeinbettung möglich !\n"));

    fresh();
    run_until_input_ends(test::lines({"n", "", "", "h", "m", "", "x, 3"}));
    EXPECT_EQ(state.ewscom.IMEDIUM, 1);  // any other letter is propane
    EXPECT_EQ(job.MEDBUCH, 'p');
}

TEST_F(JobDialogTest, InjectionDepthOfAWaterLoop) {
    run_until_input_ends(test::lines({"n", "", "", "h", "m", "", "w", "x, 5", "z, tief"}));
    EXPECT_EQ(job.ANLTYP[1], 'z');
    EXPECT_EQ(state.ewscom.ZINJ, 0.0);
    state.units.flush_all();
    EXPECT_EQ(test::read_file("sonde.err"), "  Wasser-Injektion von der Oberfläche aus !\n");
}

TEST_F(JobDialogTest, AnswerThatDoesNotReadIsAskedAgain) {
    // A word that is not a number asks the question again (also the time
    // steps of mode v, which the dialog reads without a fallback).
    const std::string out =
        run_until_input_ends(test::lines({"n", "", "", "h, viele", "h, 100", "v, x", "v, 3", "w",
                                          "z", "8 -3 0 0 16 0 abc", "8 -3"}));
    EXPECT_EQ(job.BSTDHK, 100.0);
    EXPECT_EQ(state.ewscom.NZSCHRITT, 3);
    EXPECT_EQ(state.ewscom.QHEIZ, 8.0);
    std::size_t asked = 0;
    for (std::size_t at = out.find(" Anlagentyp DIREKT"); at != std::string::npos;
         at = out.find(" Anlagentyp DIREKT", at + 1)) {
        ++asked;
    }
    EXPECT_EQ(asked, 2u);
}

// The answers of the test above from a file: the first refused answer stops
// the dialog (status 2) with the refused line; the answer meant for the
// question asked again is never read as its new try.
TEST_F(JobDialogTest, RefusedAnswerFromAFileStops) {
    struct Case {
        std::vector<std::string> answers;
        std::string refused;
    };
    const std::vector<Case> cases = {
        {{"n", "", "", "h, viele", "h, 100"}, "h, viele"},
        {{"n", "", "", "h, 100", "v, x", "v, 3"}, "v, x"},
        {{"n", "", "", "h, 100", "v, 3", "w", "z", "8 -3 0 0 16 0 abc", "8 -3"},
         "8 -3 0 0 16 0 abc"},
    };
    for (const Case& c : cases) {
        fresh();
        std::string typed;
        for (const std::string& a : c.answers) typed += a + "\n";
        ConsoleScript console(typed, false);
        const auto stop = run_to_stop([&] { EWinputdia(state, job); });
        ASSERT_TRUE(stop) << c.refused;
        EXPECT_EQ(stop->status, common::EXIT_INPUT_ENDED);
        EXPECT_EQ(stop->message, "console input refused: \"" + c.refused +
                                     "\" (answers from a file or a pipe are not asked again)");
        EXPECT_EQ(console.unread_lines(), 1) << c.refused;
    }
}

// The plant's heat and cooling powers are amounts: a negative one is asked
// again with the message (it would otherwise run as the other operation).
// A given grid needs a radial column and a probe layer: ima or kmab below 1
// is asked again, and so is a grid whose arrays no machine holds.
TEST_F(JobDialogTest, NegativePlantPowersAndEmptyGridsAreAskedAgain) {
    const std::string refused = common::console::utf8_to_cp1252(
        " FEHLER: Wärme- und Kälteleistung der Anlage sind >= 0 einzugeben, Eingabe wiederholen !");
    std::string script = kWaterProbe;
    const std::string powers = "8, -3, 0, 0, 16, 0, 0.5, 45, 35\n";
    script.replace(script.find(powers), powers.size(),
                   "-8, -3, 0, 0, 16, 0, 0.5, 45, 35\n8, -3, -1, 0, 16, 0, 0.5, 45, 35\n" + powers);
    script.replace(script.find("g\n18, 2450"), 2,
                   "v\n21, 0, 50\n99999, 30, 50\n21, 30, 99999\n0, 30, 50\n21, 30, 50\n");
    const std::string out = run(script);
    EXPECT_NE(out.find(" FEHLER: Gitter ima = 99999, kma = 50: die Felder brauchen etwa 2.4e+07 MBytes"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find(common::console::utf8_to_cp1252(
                  " FEHLER: Gitter: ima und kma höchstens 10000, Eingabe wiederholen !")),
              std::string::npos)
        << out;
    std::size_t refusals = 0;
    for (std::size_t at = out.find(refused); at != std::string::npos;
         at = out.find(refused, at + 1))
        ++refusals;
    EXPECT_EQ(refusals, 2u);
    EXPECT_EQ(state.ewscom.QHEIZ, 8.0);
    EXPECT_EQ(state.ewscom.QKAELTE, 0.0);
    EXPECT_EQ(state.ewscom.ima, 21);
    EXPECT_EQ(state.ewscom.kmab, 30);
    EXPECT_EQ(state.ewscom.kma, 50);
}

TEST_F(JobDialogTest, EndOfInputInAQuestionAskedAgainStops) {
    // The borehole diameter 0 is refused; with no more answers the run stops.
    std::string script = kWaterProbe.substr(0, kWaterProbe.find("152, 114.3"));
    script += "0, 0, 0\n";
    ConsoleScript console(script);
    const auto stop = run_to_stop([&] { EWinputdia(state, job); });
    ASSERT_TRUE(stop);
    EXPECT_EQ(stop->status, common::EXIT_INPUT_ENDED);
    EXPECT_EQ(stop->message, "console input ended");
}

}  // namespace
}  // namespace calvex
