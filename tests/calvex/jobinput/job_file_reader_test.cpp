// LESDIA: reading the job file back, its corrections, fallbacks, echo and
// the stops on values it cannot do without.
#include "calvex/jobinput/job_file_reader.h"

#include <algorithm>
#include <cmath>

#include "calvex/jobinput/job_dialog.h"
#include "calvex_test_support.h"

namespace calvex {
namespace {

using test::ConsoleScript;
using test::contains;
using test::run_to_stop;
namespace fs = std::filesystem;

// Waits of the echo of a monthly water job without notices: after the powers
// and after the grid.
constexpr int kEchoWaits = 2;

// Fixture for tests that feed a job file to LESDIA and check the values, echo text and stops that
// come back. A test takes the records of the water probe job, changes some of them, writes them
// with write_job and reads them with read or read_to_stop into the shared state and job. Each
// further read in the same test needs fresh first, because a read leaves files open and values
// set. Record index n is line n + 1 of the file, so records[39] is the line a message calls Zeile
// 40.
class JobFileReaderTest : public test::JobFolderTest {
  protected:
    void SetUp() override {
        test::JobFolderTest::SetUp();
        fresh(state, job);
    }
    // Static and with its targets as parameters, so that the round trip can prepare a second State
    // beside the fixture's own. The files are closed first, while the old units still know them;
    // the records are then replaced by default ones, which also sets counters such as NWARN back
    // to 0 between the cases of a loop.
    static void fresh(State& s, JobValues& j) {
        s.units.close_all();
        s.ewscom = EWSCOM();
        s.stoffdir = STOFFDIR();
        j = JobValues();
        test::set_job(s, "sonde");
        test::prepare_job_input(s, j);
    }
    // The job file of the water probe dialog (one record per element).
    static std::vector<std::string> water_job() {
        // The same data file the dialog test compares its output with, so the reader is tested on
        // the layout the dialog writes. The tests address records by fixed index: 2 name, 10
        // plant, 17 medium, 25 circulation, 32 to 36 powers, 44 mode, 45 period count and run
        // time, 55 probe, 57 grid, 63 and 68 pipes, 75 and 81 rock, 83 point count, and the points
        // from 84 on.
        return test::read_records(fs::path(TEST_SOURCE_DIR) / "data" / "koaxialsonde_wasser.dia");
    }
    // Replaces the whole of sonde.dia. The records go out as they are, without padding to 200
    // characters, so these tests also need the reader to accept short records.
    static void write_job(const std::vector<std::string>& records) {
        std::string text;
        for (const std::string& r : records) text += r + "\n";
        test::write_file("sonde.dia", text);
    }
    // Reads sonde.dia with `waits` typed lines for the waits of the echo.
    std::string read(int waits = kEchoWaits, int* unread = nullptr) {
        // A string of `waits` newlines is that many empty typed lines, one for each ENTER. If
        // unread comes back as 0, the echo has taken all of them; a larger number means it waited
        // less often than the test expects.
        ConsoleScript console(std::string(static_cast<std::size_t>(waits), '\n'));
        LESDIA(state, job);
        if (unread) *unread = console.unread_lines();
        return console.output();
    }
    // For jobs that should be refused. Returns the stop, or nothing when the job reads to its end,
    // and fills out with the console text in both cases, so a failed check can show it.
    std::optional<common::Stop> read_to_stop(std::string& out) {
        // Twenty lines are far more than the two to four waits the echo takes in these tests. A
        // case therefore need not know how many waits come before its stop, and a stop for ended
        // input cannot be mistaken for the expected one.
        ConsoleScript console(std::string(20, '\n'));
        const auto stop = run_to_stop([&] { LESDIA(state, job); });
        out = console.output();
        return stop;
    }
    State state;
    JobValues job;
};

// ---------------------------------------------------------------------------
// Round trip: dialog, then LESDIA, gives the dialog's values at the precision
// of the file's formats.

struct Precision {
    // Each tolerance is half a unit of the last digit the format writes, taken at a mantissa of 1,
    // where the relative rounding error is largest. E9.2 with 1P writes d.dd, so the error is at
    // most 0.005 of the mantissa; E10.3 has one digit more and E12.5 three more.
    double e92 = 5e-3;   // (1P,E9.2): three significant digits
    double e103 = 5e-4;  // (1P,E10.3)
    double e125 = 5e-6;  // (1P,E12.5)
    // For values that come back with no rounding to a short format. The margin covers only the
    // last bits of double arithmetic, such as in converting 152 mm diameter to the radius 0.076 m.
    double free = 1e-12;
};

// The tolerance is relative above 1 and absolute below, so an expected 0 does not demand a margin
// of 0. With 5e-3, a power of 8.2 may differ by 0.041, while any value between -1 and 1 may differ
// by 0.005.
void expect_close(double read, double asked, double relative, const char* what) {
    EXPECT_NEAR(read, asked, relative * std::max(1.0, std::fabs(asked))) << what;
}

// Comparisons that a round trip leaves out because dialog and reader arrive at the value in
// different ways. Both default to false, so a case written with {} compares everything.
struct Exceptions {
    bool ITURN = false;          // the dialog sets it only when it asks the circulation
    bool temperatures = false;  // the reader widens the range by other rules
};

// Compares the job as the dialog left it (a, ja) with the job read back (b, jb). Counts, switches
// and letters must be equal; real values may differ by the rounding of the format they were
// written in. A value moved to another format in the job file needs its tolerance changed here as
// well. The checks are EXPECT ones, so one run lists all differing values.
void expect_same_job(const State& a, const JobValues& ja, const State& b, const JobValues& jb,
                     Exceptions x) {
    const EWSCOM& d = a.ewscom;  // from the dialog
    const EWSCOM& r = b.ewscom;  // read back
    const Precision p;
    EXPECT_EQ(r.IANLSW, d.IANLSW);
    EXPECT_EQ(r.IANTRIEB, d.IANTRIEB);
    EXPECT_EQ(r.NSONDEN, d.NSONDEN);
    expect_close(r.DTKOPF, d.DTKOPF, p.e103, "DTKOPF");
    EXPECT_EQ(r.NSONDE3D, d.NSONDE3D);
    expect_close(r.REINZUG, d.REINZUG, p.e103, "REINZUG");
    EXPECT_EQ(r.IMODUS, d.IMODUS);
    EXPECT_EQ(r.ITSY, d.ITSY);
    expect_close(r.BETRSTD, d.BETRSTD, p.free, "BETRSTD");
    EXPECT_EQ(r.NZSCHRITT, d.NZSCHRITT);
    EXPECT_EQ(r.IMEDIUM, d.IMEDIUM);
    expect_close(r.FUELLMASSE, d.FUELLMASSE, p.e103, "FUELLMASSE");
    // Compared exactly, unlike the other real values: the shares in the round trips are whole
    // numbers such as 20 and 25, which the short format of the medium record holds without
    // rounding.
    EXPECT_EQ(b.stoffdir.PGLYKOL, a.stoffdir.PGLYKOL);
    expect_close(r.ZINJ, d.ZINJ, p.e103, "ZINJ");
    if (!x.ITURN) {
        EXPECT_EQ(r.ITURN, d.ITURN);
    }
    expect_close(r.QHEIZ, d.QHEIZ, p.e92, "QHEIZ");
    expect_close(r.TVMIN, d.TVMIN, p.e92, "TVMIN");
    expect_close(r.QKAELTE, d.QKAELTE, p.e92, "QKAELTE");
    expect_close(r.TVMAX, d.TVMAX, p.e92, "TVMAX");
    expect_close(r.TKLIMAX, d.TKLIMAX, p.e92, "TKLIMAX");
    expect_close(r.QABWAERME, d.QABWAERME, p.e92, "QABWAERME");
    expect_close(r.ZIRKRATE, d.ZIRKRATE, p.e103, "ZIRKRATE");
    expect_close(r.TVORLMAX, d.TVORLMAX, p.e92, "TVORLMAX");
    expect_close(r.TVORLMIN, d.TVORLMIN, p.e92, "TVORLMIN");
    if (!x.temperatures) {
        expect_close(r.Tmaxx, d.Tmaxx, p.e92, "Tmaxx");
        expect_close(r.Tminn, d.Tminn, p.e92, "Tminn");
    }
    EXPECT_EQ(r.IANTSTEU, d.IANTSTEU);
    expect_close(r.FILMEFF, d.FILMEFF, p.free, "FILMEFF");
    EXPECT_EQ(r.nstress, d.nstress);
    EXPECT_EQ(r.ima, d.ima);
    EXPECT_EQ(r.kmab, d.kmab);
    EXPECT_EQ(r.kma, d.kma);
    EXPECT_EQ(r.NOBS, d.NOBS);
    // The loop runs over the dialog's count, not the reader's. If the reader lost a point, the
    // check of NOBS above fails and the missing point then shows up here as a differing value too.
    for (int i = 0; i < d.NOBS; ++i) {
        expect_close(r.OBSPKT[i][0], d.OBSPKT[i][0], p.e103, "OBSPKT r");
        expect_close(r.OBSPKT[i][1], d.OBSPKT[i][1], p.e103, "OBSPKT z");
    }

    EXPECT_EQ(jb.ANLTYP, ja.ANLTYP);
    // Plant o keeps its yearly hours in BSTDO, the other plants in BSTDHK. Only the one belonging
    // to the plant letter is compared, since the job file has a single field for the hours and the
    // other variable is not restored from it.
    const double hours_a = ja.ANLTYP[0] == 'o' ? ja.BSTDO : ja.BSTDHK;
    const double hours_b = jb.ANLTYP[0] == 'o' ? jb.BSTDO : jb.BSTDHK;
    expect_close(hours_b, hours_a, p.e103, "hours");
    EXPECT_EQ(jb.BSTDKUEHL, ja.BSTDKUEHL);
    EXPECT_EQ(jb.MODBUCH, ja.MODBUCH);
    EXPECT_EQ(jb.MEDBUCH, ja.MEDBUCH);
    EXPECT_EQ(jb.TAG, ja.TAG);
    EXPECT_EQ(jb.MONAT, ja.MONAT);
    EXPECT_EQ(jb.JAHR, ja.JAHR);
    expect_close(jb.TLAUF, ja.TLAUF, p.e125, "TLAUF");
    EXPECT_EQ(jb.SPSCHALT, ja.SPSCHALT);
    EXPECT_EQ(jb.MONATE, ja.MONATE);
    // The first element spells out std::tuple because the type of the list is deduced from it; the
    // bare braces after it convert to that type. Whatever pair is moved to the front must carry
    // the std::tuple. The name in the third place goes into the failure text, as the values alone
    // would not tell which variable differs.
    for (auto [rb, ra, what] : {std::tuple{jb.LSONDE, ja.LSONDE, "LSONDE"},
                                {jb.TOBEN, ja.TOBEN, "TOBEN"},
                                {jb.TUNTEN, ja.TUNTEN, "TUNTEN"},
                                {jb.RBOHR, ja.RBOHR, "RBOHR"},
                                {jb.RROHR, ja.RROHR, "RROHR"},
                                {jb.DWROHR, ja.DWROHR, "DWROHR"},
                                {jb.RINNEN, ja.RINNEN, "RINNEN"},
                                {jb.DWINNEN, ja.DWINNEN, "DWINNEN"},
                                {jb.RAUSSEN, ja.RAUSSEN, "RAUSSEN"},
                                {jb.DWAUSSEN, ja.DWAUSSEN, "DWAUSSEN"},
                                {jb.GPOROS, ja.GPOROS, "GPOROS"},
                                {jb.GDICHTE, ja.GDICHTE, "GDICHTE"},
                                {jb.GCP, ja.GCP, "GCP"},
                                {jb.GLAMBDA, ja.GLAMBDA, "GLAMBDA"},
                                {jb.GDICHTEF, ja.GDICHTEF, "GDICHTEF"},
                                {jb.GCPF, ja.GCPF, "GCPF"},
                                {jb.GLAMBDAF, ja.GLAMBDAF, "GLAMBDAF"}}) {
        expect_close(rb, ra, p.free, what);
    }
    // Rows and columns of the period table count from 1. Only the nstress rows in use are
    // compared; rows beyond the count carry no meaning for the job.
    for (int i = 1; i <= d.nstress; ++i) {
        for (int c = 1; c <= STRESS_COLUMNS; ++c)
            expect_close(jb.stress(i, c), ja.stress(i, c), p.e125, "STRESSW");
    }
}

// One case of the round trip: the answers typed into the dialog and what is expected of the reader
// afterwards. The mode letter also becomes the last part of the test's name, so it has to differ
// between the cases and consist of letters or digits.
struct RoundTrip {
    const char* mode;
    std::string answers;
    int waits;  // typed lines the echo waits for
    Exceptions exceptions;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter. Without it the
// struct would be listed as raw bytes in test listings and failures.
void PrintTo(const RoundTrip& c, std::ostream* os) {
    *os << c.mode;
}

// Takes the parameter through WithParamInterface rather than TestWithParam, because the fixture
// already brings the GoogleTest base class and TestWithParam would add a second one.
class RoundTripTest : public JobFileReaderTest, public ::testing::WithParamInterface<RoundTrip> {};

TEST_P(RoundTripTest, ReadsBackWhatTheDialogAsked) {
    const RoundTrip& c = GetParam();
    std::string mes = "c Zeit(s) Tin Tout Rate\n";
    for (int i = 1; i <= 9; ++i)
        mes += std::to_string(1800 * i) + " " + std::to_string(15 - i % 4) + ".25 11.5 0.45\n";
    test::write_file("trt.mes", mes);
    {
        ConsoleScript console(c.answers);
        EWinputdia(state, job);
        // An answer left over would mean the dialog asked fewer questions than the script expects,
        // so that later answers may have gone to the wrong question. The values compared below
        // would then prove little.
        EXPECT_EQ(console.unread_lines(), 0) << c.mode;
    }
    // The dialog leaves the job file open on unit 0. It must be closed here, so that its last
    // buffered records are on disk before the second State opens the file by the same name.
    state.units.close_all();

    // A second, empty State and job: the first pair keeps the dialog's values for the comparison,
    // and nothing the reader fails to set can be hidden by a value left from the dialog.
    State back;
    JobValues back_job;
    fresh(back, back_job);
    {
        ConsoleScript console(std::string(static_cast<std::size_t>(c.waits), '\n'));
        LESDIA(back, back_job);
        EXPECT_EQ(console.unread_lines(), 0)
            << c.mode << ": the echo waits " << c.waits << " times";
    }
    expect_same_job(state, job, back, back_job, c.exceptions);
    // Line 1 of TEXTTAB now holds the whole name record: the name's first 25
    // characters (a comma written as a blank), then ", " and the values.
    std::string name = common::fixed_length(state.TEXTTAB[0], 25);
    // The comma is what separates the name from the values in this record, so one inside the name
    // cannot stay. "Koaxialsonde Musterhaus, 100 m" is cut to 25 characters, ending in its comma
    // and a blank; the comma becomes a blank too, and the record's own ", " fills places 26 and
    // 27.
    std::replace(name.begin(), name.end(), ',', ' ');
    EXPECT_EQ(back.TEXTTAB[0].substr(0, 27), name + ", ");
    EXPECT_TRUE(back.units.is_open(0));
    EXPECT_TRUE(back.units.is_open(UNIT_ERROR_FILE));
}

// One case for each way the periods are given. Many answers are chosen with digits that a lost
// decimal or a swapped field would change, such as 8.2, 13.7 and -75.5. The lambda at the end
// turns the mode into the name suffix, so a single mode can be run with a filter ending in /m, /v
// or /t.
INSTANTIATE_TEST_SUITE_P(
    EachMode, RoundTripTest,
    ::testing::Values(
        // Monthly periods: the coaxial water probe of the example.
        RoundTrip{"m",
                  test::lines({"Koaxialsonde Musterhaus, 100 m",
                               "e, 1, 0",
                               "1, 5.",
                               "h, 1800",
                               "m",
                               "k",
                               "7.5",
                               "w, 20",
                               "Z, 12",
                               "8.2, -3.1, 0, 0, 16, 0.7, 0.55, 47, 33",
                               "15, 10, 2015",
                               "3650",
                               "100, 10, 13.7, 90",
                               "152, 114.3, 6.3",
                               "63, 5.8",
                               "f",
                               "18, 2450, 900, 2.4",
                               "",
                               "2",
                               "0.5, -50",
                               "2.0, -75.5"}),
                  kEchoWaits,
                  {}},
        // All periods given: the propane direct evaporator, plant k with cooling.
        RoundTrip{"v",
                  test::propane_probe_answers(),
                  kEchoWaits + 2,
                  {.ITURN = true}},  // + the period table and the gas/diesel note
        // Thermal response test with water: periods from the measurement file.
        RoundTrip{"t",
                  test::lines({"TRT Musterweg",
                               "",
                               "3, 2.5",
                               "k, 1200",
                               "t",
                               "w, 25",
                               "u",
                               "5, 0, 0, 0, 0, 0, 0.4, 0, 0",
                               "6",
                               "trt.mes",
                               "1",
                               "",
                               "100,0,0,0",
                               "150, 0, 0",
                               "32, 2.9, 32, 2.9",
                               "g",
                               "",
                               "",
                               "1",
                               "0.07 -20"}),
                  kEchoWaits + 1,
                  {.temperatures = true}}),  // + the period table
    [](const auto& info) { return std::string(info.param.mode); });

// ---------------------------------------------------------------------------
// Corrections and fallbacks of the reader.

TEST_F(JobFileReaderTest, PlantHoursOutsideTheirRange) {
    auto records = water_job();
    // Hours of 0 for plant o. The warning expected below prints 3140 and not the 0 of the record,
    // and the value kept is 637, so the 0 has been replaced before the hours are checked against
    // the limit of 1575.
    records[10] = "o,  0.000E+00";
    write_job(records);
    int unread = -1;
    std::string out = read(kEchoWaits + 1, &unread);
    EXPECT_EQ(unread, 0);  // the warning of plant o waits
    EXPECT_EQ(job.BSTDO, 637.0);
    EXPECT_TRUE(contains(
        out, " WARNUNG: Belastungsstunden =  3.140E+03, (kleiner 1575 und grösser 0 !)\n"));

    // Hours of 0 and hours out of range end at different values: 0 gives 2551 without a warning,
    // 4101 gives 2550 with one. The plant letter is put into lower case, and w comes back as h,
    // whereas the dialog keeps w for the same answer.
    const std::tuple<const char*, char, double, bool> cases[] = {
        {"h,  0.000E+00", 'h', 2551.0, false},
        {"k,  4.101E+03", 'k', 2550.0, true},
        {"w,  3.000E+03", 'h', 3000.0, false},
        {"K,  1.000E+03", 'k', 1000.0, false}};
    for (const auto& [record, plant, hours, warning] : cases) {
        // Needed before each case: the read before it left its files open and its hours in job,
        // and a value the reader did not set would otherwise pass as the result of this record.
        fresh(state, job);
        records[10] = record;
        write_job(records);
        out = read();
        EXPECT_EQ(job.ANLTYP[0], plant) << record;
        EXPECT_EQ(job.BSTDHK, hours) << record;
        EXPECT_EQ(contains(out, "(kleiner 4101 und grösser 0 !)\n Standard 2550 h gewählt !\n"),
                  warning)
            << record;
    }
}

TEST_F(JobFileReaderTest, MediumLetterAsWritten) {
    auto records = water_job();
    // Case matters here: w is water and takes the share written in the record, W counts like any
    // unknown letter as propane. For every medium other than water the share is 10 whatever the
    // file says, as the rows with 3.0 show.
    const std::tuple<const char*, int, double> cases[] = {
        {"w  1.500E+01", -1, 15.0},  // the percentage as written (0..100)
        {"P  1.000E+01", 1, 10.0},
        {"W  1.000E+01", 1, 10.0},
        {"a  3.000E+00", 0, 10.0},
        {"x  3.000E+00", 1, 10.0}};
    for (const auto& [record, medium, share] : cases) {
        fresh(state, job);
        records[17] = record;
        write_job(records);
        read();
        EXPECT_EQ(state.ewscom.IMEDIUM, medium) << record;
        EXPECT_EQ(state.stoffdir.PGLYKOL, share) << record;
        // The letter is kept exactly as the file has it, even where IMEDIUM was settled by the
        // fallback: x stays x although the medium is treated as propane.
        EXPECT_EQ(job.MEDBUCH, record[0]);
    }
}

TEST_F(JobFileReaderTest, PowersAndFlowTemperatures) {
    auto records = water_job();
    // Record 34 begins with TKLIMAX, here -200, and record 36 holds the highest and lowest flow
    // temperature, here 50 and -1. Both second-rate values are replaced rather than refused:
    // TKLIMAX by 12, the lowest flow temperature by the highest.
    records[34] = "-2.00E+02   0.00E+00";
    records[36] = " 5.00E+01  -1.00E+00";
    write_job(records);
    read();
    EXPECT_EQ(state.ewscom.TVORLMIN, 50.0);  // negative: the maximum
    EXPECT_EQ(state.ewscom.TKLIMAX, 12.0);   // below -100
    // The lower end of the temperature range is the evaporation temperature of record 32, -3,
    // which this test leaves alone.
    EXPECT_EQ(state.ewscom.Tminn, -3.0);
    EXPECT_EQ(state.ewscom.Tmaxx, 12.0);  // water: TKLIMAX counts

    fresh(state, job);
    // With both flow temperatures 0 the defaults 45 and 35 apply. This differs from the negative
    // minimum above, which takes over the given maximum of 50.
    records[36] = " 0.00E+00   0.00E+00";
    write_job(records);
    read();
    EXPECT_EQ(state.ewscom.TVORLMAX, 45.0);
    EXPECT_EQ(state.ewscom.TVORLMIN, 35.0);
}

TEST_F(JobFileReaderTest, HoursPerDay) {
    auto records = water_job();
    // The hours are the fourth item of the mode record. 24 is stored 1/86400 lower, as the dialog
    // does it too; 0 and a word that is no number both give -1; a tiny positive value such as
    // 1e-10 is kept and not taken for 0. A capital M is accepted as the monthly mode.
    const std::pair<const char*, double> cases[] = {{" m 1 t 24", 23.999988425925928},
                                                    {" m 1 t 0", -1.0},
                                                    {" m 1 t viele", -1.0},
                                                    {" m 1 t 8.5", 8.5},
                                                    {" M 1 l 1e-10", 1e-10}};
    for (const auto& [record, hours] : cases) {
        fresh(state, job);
        records[44] = record;
        write_job(records);
        read();
        EXPECT_EQ(state.ewscom.BETRSTD, hours) << record;
        EXPECT_EQ(state.ewscom.IMODUS, 0);
    }
    // Stands after the loop, so it holds for the last case alone, the record with l as its third
    // item.
    EXPECT_EQ(state.ewscom.IANTSTEU, 1);
}

TEST_F(JobFileReaderTest, ModeTReadsAllItsPeriodRows) {
    auto records = water_job();
    // 500 periods, well above the 100 the dialog allows in mode v, to show that the rows of a
    // response test are not cut at that number.
    records[44] = " t 1 l -1.";
    records[45] = " 500   1.00000E+01  n       0";
    std::vector<std::string> block = {" Daten je vorgegebene Stressperiode ", " Endzeit(sec) ...",
                                      "  T-output ..."};
    // Rows in the layout the dialog writes: end time, power, inlet and outlet temperature,
    // circulation rate. End time and sign of the power depend on the row number, so single rows
    // can be checked: row 500 ends at 600 * 500 = 300000 s, and row 499, being odd, has -100.
    for (int i = 1; i <= 500; ++i) {
        block.push_back(common::format_line("(5(1P,E12.5,2X))",
                                            {600.0 * i, i % 2 ? -100.0 : 100.0, 12.0, 10.5, 0.3}));
    }
    // The three heading records and the rows belong directly behind the count record, index 45.
    // All later records move down by 503 places, and the reader finds them only if it takes
    // exactly as many rows as the count says.
    records.insert(records.begin() + 46, block.begin(), block.end());
    write_job(records);
    read(kEchoWaits + 1);
    EXPECT_EQ(state.ewscom.nstress, 500);
    EXPECT_EQ(state.ewscom.IMODUS, -1);
    EXPECT_EQ(state.ewscom.NSONDEN, 1);
    EXPECT_EQ(job.stress(500, 1), 300000.0);
    EXPECT_EQ(job.stress(499, 2), -100.0);
    EXPECT_EQ(state.ewscom.Tmaxx, 16.0);
    EXPECT_EQ(state.ewscom.NOBS, 2);  // the records after the rows are in place
}

TEST_F(JobFileReaderTest, ObservationPoints) {
    auto records = water_job();
    // The count record is index 83. Cutting the file to 84 records keeps it and drops the two
    // points of the example, so the rows added next are the only points in the file.
    records[83] = " 25  = Anzahl Observationspunkte";
    records.resize(84);
    for (int i = 1; i <= 25; ++i)
        records.push_back(
            common::format_line("(I2,2X,1P,E10.3,2X,1P,E10.3)", {i, 0.1 * i, -1.0 * i}));
    write_job(records);
    read();
    // 25 points are announced and present, but 20 are kept. The last one kept is row 20 with
    // radius 0.1 * 20 = 2.0, which shows that the first rows are taken and the surplus dropped
    // from the end.
    EXPECT_EQ(state.ewscom.NOBS, 20);
    EXPECT_DOUBLE_EQ(state.ewscom.OBSPKT[19][0], 2.0);

    // Fewer rows than the count: the count becomes the rows read, with a
    // warning on the console and in the error file.
    fresh(state, job);
    // Three points announced, two rows, then the end of the file. Unlike a file that ends in an
    // earlier record, this does not stop the reader.
    records.resize(84);
    records[83] = " 3  = Anzahl Observationspunkte";
    records.push_back(" 1   5.000E-01  -5.000E+01");
    records.push_back(" 2   2.000E+00  -5.000E+01");
    write_job(records);
    const std::string out = read();
    EXPECT_EQ(state.ewscom.NOBS, 2);
    EXPECT_EQ(state.ewscom.NWARN, 1);
    const std::string warning =
        " WARNUNG: nur  2 von  3 Observationspunkten in sonde.dia gefunden, Anzahl "
        "Observationspunkte =  2 !";
    EXPECT_TRUE(contains(out, warning + "\n"));
    EXPECT_TRUE(contains(out, "  Nr. =  2 Radius =  2.000E+00  Tiefe = -5.000E+01 m\n"));
    // The error file is still open after the read, so the warning may sit in its buffer until the
    // flush. The comparison with the whole file also shows that nothing else was reported.
    state.units.flush_all();
    EXPECT_EQ(test::read_file("sonde.err"), warning + "\n");
}

// A block as it can follow the observation points: a blank record, two headings, then one row per
// pipe or filling space with the running number, the material number, density, heat capacity,
// conductivity, name and use. Behind the 86 records of the water job the rows have the indexes 89
// to 91. The first row is split into two string literals without a comma between them and is still
// one record.
const std::vector<std::string> kMaterialBlock = {
    "",
    "--- Verwendete Materialarten der Rohre/Verfüllung -----------------",
    "Raum Nr.  Dichte(kg/m3)  sp.Waerme(J/kgK) W.-Leitf.(W/mK)   Name       Verwendung",
    " 1   1   9.500E+02       1.900E+03       4.200E-01        PE-HD            Zentralrohr oder "
    "\"innerer\" U-Schenkel",
    " 2   4   7.850E+03       4.800E+02       5.000E+01        Stahl            Andere Rohre",
    " 3   9   2.000E+03       9.000E+02       2.000E+00        Thermozement     Verfüllung",
};

TEST_F(JobFileReaderTest, MaterialBlock) {
    auto records = water_job();
    records.insert(records.end(), kMaterialBlock.begin(), kMaterialBlock.end());
    write_job(records);
    // Set after the fixture has cleared the state and before the read, so the check at the end can
    // tell a row that was left alone from one that was reset.
    state.ewscom.mattab.rows[1] = {1.0, 2.0, 3.0};
    read();
    const MATTAB& m = state.ewscom.mattab;
    EXPECT_EQ(m.numbers, (std::array<int, 3>{1, 4, 9}));
    // Material numbers count from 1, the table from 0: number 4, steel, is rows[3], and number 9
    // has its name in names[8], padded with blanks to 15 characters.
    EXPECT_EQ(m.rows[3], (std::array<double, 3>{7850.0, 480.0, 50.0}));
    EXPECT_EQ(m.names[8], "Thermozement   ");
    EXPECT_EQ(m.rows[1], (std::array<double, 3>{1.0, 2.0, 3.0}));  // not named by the file: kept
}

TEST_F(JobFileReaderTest, WithoutMaterialBlockTheTableIsUntouched) {
    write_job(water_job());
    // Numbers and a row as an earlier choice of materials would leave them. A job file that ends
    // after its points says nothing about materials and must not reset them.
    state.ewscom.mattab.numbers = {2, 3, 7};
    state.ewscom.mattab.rows[6] = {1800.0, 1200.0, 0.8};
    read();
    EXPECT_EQ(state.ewscom.mattab.numbers, (std::array<int, 3>{2, 3, 7}));
    EXPECT_EQ(state.ewscom.mattab.rows[6], (std::array<double, 3>{1800.0, 1200.0, 0.8}));
}

TEST_F(JobFileReaderTest, MaterialNumberOutsideTheTableEndsTheBlockWithAWarning) {
    auto records = water_job();
    records.insert(records.end(), kMaterialBlock.begin(), kMaterialBlock.end());
    records[records.size() - 2] =
        " 2  11   7.850E+03       4.800E+02       5.000E+01        Stahl            Andere Rohre";
    write_job(records);
    const std::string out = read();
    const MATTAB& m = state.ewscom.mattab;
    EXPECT_EQ(m.numbers, (std::array<int, 3>{1, 0, 0}));
    EXPECT_EQ(m.rows[0], (std::array<double, 3>{950.0, 1900.0, 0.42}));
    EXPECT_EQ(state.ewscom.NWARN, 1);
    EXPECT_TRUE(
        contains(out,
                 " WARNUNG: Materialnummer     11 (erlaubt 1...10) in sonde.dia, Zeile       91, "
                 "Materialblock nicht weiter gelesen !\n"));
}

TEST_F(JobFileReaderTest, NameRecordWithoutCommaAndInstallationSwitch) {
    auto records = water_job();
    // Without a comma there is no name to skip, and the three values are read from the start of
    // the record: drive 1, two probes, loss 3.5. The record itself then becomes the text line,
    // without its leading blanks.
    records[2] = "   1    2  3.500E+00";
    write_job(records);
    int unread = -1;
    std::string out = read(kEchoWaits + 1, &unread);
    // Both notices appear here, yet the echo takes only one wait more than usual. With the
    // electric drive the probe notice has that wait to itself, as the second case below shows.
    EXPECT_EQ(unread, 0);  // the gas/diesel note waits; the probe notice does not
    EXPECT_EQ(state.ewscom.IANTRIEB, 1);
    EXPECT_EQ(state.ewscom.NSONDEN, 2);
    EXPECT_EQ(state.ewscom.DTKOPF, 3.5);
    EXPECT_EQ(state.TEXTTAB[1].substr(0, 20), common::fixed_length("1    2  3.500E+00", 20));
    EXPECT_TRUE(contains(out, "Sondenanzahl grösser als 1"));
    EXPECT_TRUE(contains(out, "Bei Gas/Dieselantrieb"));

    const std::tuple<const char*, int, int> cases[] = {
        {"Marbekon 14-20 6-12       ,    0    1  0.000E+00", 14, kEchoWaits},
        {"Halle 6-12                ,    0    2  0.000E+00", 0,
         kEchoWaits + 1},  // the probe notice waits
        {"x                         ,    0    1 -1.000E+00", 0, kEchoWaits}};  // loss to 0
    // The switch is found in the name part of the record, as the dialog finds it in the typed
    // plant name; numbers such as 6-12 count only beside the right word, so the second case gives
    // 0. A negative head loss is set to 0 and not refused.
    for (const auto& [record, switch_value, waits] : cases) {
        fresh(state, job);
        records[2] = record;
        write_job(records);
        out = read(waits, &unread);
        EXPECT_EQ(unread, 0) << record;
        EXPECT_EQ(state.ewscom.IANLSW, switch_value) << record;
    }
    // These three hold for the last case only, whose loss of -1 was replaced.
    EXPECT_EQ(state.ewscom.IANTRIEB, 0);
    EXPECT_EQ(state.ewscom.NSONDEN, 1);
    EXPECT_EQ(state.ewscom.DTKOPF, 0.0);
}

TEST_F(JobFileReaderTest, FileWithoutProbeRecordReadsAsProbeZero) {
    auto records = water_job();
    // Removing the probe record moves every later record up by one. The reader has to notice that
    // the plant record stands in its place and must not consume it; the two observation points at
    // the end show that it is still in step there.
    records.erase(records.begin() + 3);
    write_job(records);
    read();
    EXPECT_EQ(state.ewscom.NSONDE3D, 0);
    EXPECT_EQ(job.ANLTYP, "hz");
    EXPECT_EQ(state.ewscom.NOBS, 2);
}

TEST_F(JobFileReaderTest, TitleInTheSecondRecord) {
    auto records = water_job();
    // The first record holds none of the words the reader looks for, so the file is accepted by
    // its second one. That the grid, far down in the file, reads correctly shows that the records
    // after the title are counted the same way.
    records[0] = "Testdatei";
    records[1] = " Daten für 2D (r-z) ...";
    write_job(records);
    read();
    EXPECT_EQ(state.ewscom.ima, 21);
}

TEST_F(JobFileReaderTest, EchoOfTheWaterProbe) {
    write_job(water_job());
    // The echo repeats the questions of the dialog with the values from the file in place of typed
    // answers. The pieces checked are spread over the output, from the name record to the grid and
    // pipe lines.
    const std::string out = read();
    EXPECT_TRUE(contains(out,
                         "  Name+Antriebsart(0=E, 1=G/D), Anzahl, Temperaturverlust ?\n"
                         " Koaxialsonde Musterhaus  ,    0    1  0.000E+00\n"
                         " Nummer der Sonde in 3D-Modell =  1, Einzugsradius = 5.000E+00\n"));
    EXPECT_TRUE(contains(
        out, "\n Belastungsstunden/Jahr (Default bei \"h/k\": 2550, bei \"o\": 637)  ?\n h"));
    EXPECT_TRUE(contains(out, "\nz   0.000E+00\n"));
    EXPECT_TRUE(contains(out, " Endzeit = "));
    EXPECT_TRUE(
        contains(out,
                 "   Aussendurchmesser (mm) und Wanddicke (mm) von U-Rohr oder Zentralrohr \n"
                 "   (\"inneres\" U-Rohr oder Zentralrohr) \n"));
    EXPECT_TRUE(contains(out,
                         "\n\n Radial =   21, vertikal bis Tiefe =   30, Total-vertikal =   50\n"
                         " Weiter mit ENTER !\n"));
    EXPECT_TRUE(contains(
        out, " Bohrloch-, Verdampfer/zem.Rohr-Durchm, Wand= 1.520E+02   1.143E+02   6.300E+00\n"));
    EXPECT_FALSE(contains(out, "Keine Speicherung"));
}

// ---------------------------------------------------------------------------
// Stops.

TEST_F(JobFileReaderTest, ValueThatDoesNotReadStopsNamingFileAndLine) {
    auto records = water_job();
    // A month given as a word in the date record. The reader cannot ask again as the dialog does,
    // and it takes no default for a date, so it stops.
    records[39] = " 1 Oktober 2015";
    write_job(records);
    std::string out;
    const auto stop = read_to_stop(out);
    ASSERT_TRUE(stop);
    EXPECT_EQ(stop->status, common::EXIT_ERROR);
    EXPECT_TRUE(contains(
        out, " Lesefehler in LESDIA: Datei sonde.dia, Zeile       40: Wert nicht lesbar\n"))
        << out;

    fresh(state, job);
    records = water_job();
    records.resize(60);
    write_job(records);
    const auto truncated = read_to_stop(out);
    ASSERT_TRUE(truncated);
    EXPECT_TRUE(contains(out, ", Zeile       61: Datei endet vorher\n")) << out;
}

TEST_F(JobFileReaderTest, MoreStressPeriodsThanThePeriodTableHoldsStop) {
    auto records = water_job();
    records[44] = " t 1 l -1.";
    records[45] = "100001   1.00000E+01  n       0";
    write_job(records);
    std::string out;
    const auto stop = read_to_stop(out);
    ASSERT_TRUE(stop);
    EXPECT_EQ(stop->status, common::EXIT_ERROR);
    EXPECT_TRUE(contains(out, ", Zeile       46: mehr als 100000 Stressperioden\n")) << out;
}

// A value that is not a number or lies outside its physical range stops the
// reader with its read-error message, naming the line the value stands on
// (also within the five records of the powers); once such values ran on to
// tables of NaN with exit status 0.
struct BadValue {
    const char* what;
    std::vector<std::pair<std::size_t, std::string>> records;  ///< index, new text
    std::string reason;                                        ///< ", Zeile n: ..." of the message
    bool with_materials = false;
};

// Each case puts one bad value into an otherwise valid job and expects the message with its line,
// its name, the value and the permitted range. Limits written as > 0 exclude 0 itself, the others
// include their ends. NaN and Infinity are texts that read as numbers, so only the range check can
// catch them, and NaN makes every comparison false: a test that merely asks whether the value is
// too small or too large would let it through.
TEST_F(JobFileReaderTest, ValueOutsideItsRangeStopsNamingTheLine) {
    const BadValue cases[] = {
        {"capture radius infinite",
         {{3, "1, Infinity"}},
         ", Zeile        4: Einzugsradius = Infinity (erlaubt: -1e+06 bis 1e+06)"},
        {"heating power NaN",
         {{32, " NaN  -3.00E+00"}},
         ", Zeile       33: Wärmeleistung = NaN (erlaubt: -1e+06 bis 1e+06)"},
        {"negative circulation rate in the fourth power record",
         {{35, " -5.000E-01"}},
         ", Zeile       36: Zirkulationsrate = -0.5 (erlaubt: 0 bis 1e+06)"},
        {"evaporation temperature below absolute zero",
         {{32, " 8.00E+00  -3.00E+02"}},
         ", Zeile       33: minimale Verdampfungstemperatur = -300 (erlaubt: > -273.15 bis 500 °C)"},
        {"total run time 0",
         {{45, "   0   0.00000E+00  n       0"}},
         ", Zeile       46: Gesamtlaufzeit = 0 (erlaubt: > 0 bis 100000 Tage)"},
        {"probe length 0",
         {{55, " 0. 10. 13. 100."}},
         ", Zeile       56: Verdampferlänge = 0 (erlaubt: > 0 bis 10000)"},
        {"film efficiency 0",
         {{55, " 100. 10. 13. 0."}},
         ", Zeile       56: Filmeffizienz = 0 (erlaubt: > 0 bis 100)"},
        {"negative borehole diameter",
         {{63, " -152. 114.3 6.3"}},
         ", Zeile       64: Bohrlochdurchmesser = -152 (erlaubt: > 0 bis 10000)"},
        {"wall as thick as the pipe",
         {{63, " 152. 114.3 57.15"}},
         ", Zeile       64: Wanddicke nicht kleiner als der halbe Rohrdurchmesser"},
        {"water pipe diameter NaN",
         {{68, " NaN 5.8 0. 0."}},
         ", Zeile       69: Aussendurchmesser inneres Wasserrohr = NaN (erlaubt: 0 bis 10000)"},
        {"porosity 150 %",
         {{75, " 150. 2450. 900. 2.4"}},
         ", Zeile       76: Porosität = 150 (erlaubt: 0 bis 100)"},
        {"rock density 0",
         {{75, " 18. 0. 900. 2.4"}},
         ", Zeile       76: Dichte des Gesteins = 0 (erlaubt: > 0 bis 1e+05)"},
        {"rock conductivity NaN",
         {{75, " 18. 2450. 900. nan"}},
         ", Zeile       76: Wärmeleitfähigkeit des Gesteins = NaN (erlaubt: > 0 bis 1e+05)"},
        {"frozen heat capacity 0",
         {{81, " 2450. 0. 3.12"}},
         ", Zeile       82: spez.Wärmekapazität des gefrorenen Gesteins = 0 (erlaubt: > 0 bis 1e+05)"},
        {"observation radius negative",
         {{84, " 1  -5.000E-01  -5.000E+01"}},
         ", Zeile       85: Radius des Observationspunktes = -0.5 (erlaubt: 0 bis 10000)"},
        // Huge finite values: a ground temperature of 1e300 once booked
        // 4.2e297 MWh, a probe length or an end time of 1e300 gave NaN.
        {"ground temperature 1e300",
         {{55, " 100. 1e300 13. 100."}},
         ", Zeile       56: Erdtemperatur oben = 1e+300 (erlaubt: > -273.15 bis 500 °C)"},
        {"bottom temperature 501 °C",
         {{55, " 100. 10. 501. 100."}},
         ", Zeile       56: Erdtemperatur unten = 501 (erlaubt: > -273.15 bis 500 °C)"},
        {"probe length 1e300",
         {{55, " 1e300 10. 13. 100."}},
         ", Zeile       56: Verdampferlänge = 1e+300 (erlaubt: > 0 bis 10000)"},
        {"total run time 1e300",
         {{45, "   0   1e300  n       0"}},
         ", Zeile       46: Gesamtlaufzeit = 1e+300 (erlaubt: > 0 bis 100000 Tage)"},
        {"heating power 1e300",
         {{32, " 1e300  -3.00E+00"}},
         ", Zeile       33: Wärmeleistung = 1e+300 (erlaubt: -1e+06 bis 1e+06)"},
        {"borehole diameter 2147483648 mm",
         {{63, " 2147483648. 114.3 6.3"}},
         ", Zeile       64: Bohrlochdurchmesser = 2.14748e+09 (erlaubt: > 0 bis 10000)"},
        {"rock heat capacity 1e300",
         {{75, " 18. 2450. 1e300 2.4"}},
         ", Zeile       76: spez.Wärmekapazität des Gesteins = 1e+300 (erlaubt: > 0 bis 1e+05)"},
        {"drive type 7",
         {{2, "Koaxialsonde Musterhaus  ,    7    1  0.000E+00"}},
         ", Zeile        3: Antriebsart = 7 (erlaubt: 0 oder 1)"},
        {"probe count 2147483647",
         {{2, "Koaxialsonde Musterhaus  ,    0    2147483647  0.000E+00"}},
         ", Zeile        3: Sondenanzahl = 2147483647 (erlaubt: 1 bis 10000)"},
        // A negative drive or a probe count below 1 was once taken as 0 and 1.
        {"drive type -1",
         {{2, "Koaxialsonde Musterhaus  ,    -1    1  0.000E+00"}},
         ", Zeile        3: Antriebsart = -1 (erlaubt: 0 oder 1)"},
        {"probe count 0",
         {{2, "Koaxialsonde Musterhaus  ,    0    0  0.000E+00"}},
         ", Zeile        3: Sondenanzahl = 0 (erlaubt: 1 bis 10000)"},
        {"probe count -5",
         {{2, "Koaxialsonde Musterhaus  ,    0    -5  0.000E+00"}},
         ", Zeile        3: Sondenanzahl = -5 (erlaubt: 1 bis 10000)"},
        {"glycol share 150 %",
         {{17, "w  1.500E+02"}},
         ", Zeile       18: Glykolanteil = 150 (erlaubt: 0 bis 100)"},
        {"glycol share -1 %",
         {{17, "w  -1."}},
         ", Zeile       18: Glykolanteil = -1 (erlaubt: 0 bis 100)"},
        // Water has no saturation table: a head pressure (ITSY 0) once gave
        // 49220 range messages and 556 MWh from a 6 kW plant in 10 days.
        {"head pressure for water",
         {{44, " m 0 t -1."}},
         ", Zeile       45: ITSY = 0 (erlaubt bei Wasser: 1, Systemtemperatur)"},
        {"ITSY 2",
         {{44, " m 2 t -1."}},
         ", Zeile       45: ITSY = 2 (erlaubt: 0 oder 1)"},
        {"head loss 1e300",
         {{2, "Koaxialsonde Musterhaus  ,    0    1  1e300"}},
         ", Zeile        3: Temperaturverlust = 1e+300 (erlaubt: -1e+06 bis 1e+06)"},
        {"material density 0",
         {{90,
           " 2   4   0.000E+00       4.800E+02       5.000E+01        Stahl            Andere"}},
         ", Zeile       91: Dichte des Materials = 0 (erlaubt: > 0 bis 1e+05)",
         true},
    };
    for (const BadValue& c : cases) {
        SCOPED_TRACE(c.what);
        fresh(state, job);
        auto records = water_job();
        // The materials are added before the case's own records, since the case that changes index
        // 90 needs the block to be there; the water job alone ends at index 85.
        if (c.with_materials)
            records.insert(records.end(), kMaterialBlock.begin(), kMaterialBlock.end());
        for (const auto& [index, text] : c.records) records.at(index) = text;
        write_job(records);
        std::string out;
        const auto stop = read_to_stop(out);
        // An ASSERT, because the next line looks into the stop. When a case reads without one, the
        // remaining cases are not run; the trace names the case concerned.
        ASSERT_TRUE(stop);
        EXPECT_EQ(stop->status, common::EXIT_ERROR);
        // The line break at the end belongs to the check: the message has to end with the stated
        // reason.
        EXPECT_TRUE(contains(out, " Lesefehler in LESDIA: Datei sonde.dia" + c.reason + "\n"))
            << out;
    }
}

// A grid whose arrays no machine holds (2.4e7 MBytes) stops the reader at
// its line before any array is allocated; it once stopped in std::bad_alloc.
TEST_F(JobFileReaderTest, GridBeyondTheMemoryStopsBeforeAllocating) {
    auto records = water_job();
    // 99999 columns also exceed the limit of 10000, but the expected message is the one on memory,
    // so the size of the arrays is judged first. The text compared breaks off before the available
    // memory, which depends on the machine.
    records.at(57) = " 99999 30 50";
    write_job(records);
    std::string out;
    const auto stop = read_to_stop(out);
    ASSERT_TRUE(stop);
    EXPECT_EQ(stop->status, common::EXIT_ERROR);
    EXPECT_TRUE(contains(out, " Lesefehler in LESDIA: Datei sonde.dia, Zeile       58: Gitter ima = "
                              "99999, kma = 50: die Felder brauchen etwa 2.4e+07 MBytes, verfügbar "
                              "sind "))
        << out;
}

// The period rows of mode v: an end time that does not rise, and a row
// value that is not a number, stop at the row's line.
TEST_F(JobFileReaderTest, PeriodRowsOutsideTheirRangeStop) {
    // Only the second of three rows is varied, in its end time and circulation rate. The first
    // case repeats the first row's end time of 10, which shows that an equal time is refused and
    // not just a smaller one.
    const struct {
        const char* what;
        double end2, circulation2;
        std::string reason;
    } cases[] = {
        {"end time not rising", 10.0, 0.3,
         ", Zeile       51: Endzeit nicht grösser als die der Periode davor"},
        {"negative circulation rate", 20.0, -0.3,
         ", Zeile       51: Zirkulationsrate = -0.3 (erlaubt: 0 bis 1e+06)"},
        {"end time 1e300", 1e300, 0.3,
         ", Zeile       51: Endzeit = 1e+300 (erlaubt: > 0 bis 100000 Tage)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fresh(state, job);
        auto records = water_job();
        records[44] = " v 1 l -1. 4";
        records[45] = "   3   3.00000E+01  n       4";
        std::vector<std::string> block = {" Daten je vorgegebene Stressperiode ", " Endzeit ...",
                                          " ..."};
        block.push_back(common::format_line("(5(1P,E12.5,2X))", {10.0, 5.0, 12.0, 10.5, 0.3}));
        block.push_back(
            common::format_line("(5(1P,E12.5,2X))", {c.end2, 5.0, 12.0, 10.5, c.circulation2}));
        block.push_back(common::format_line("(5(1P,E12.5,2X))", {30.0, 5.0, 12.0, 10.5, 0.3}));
        records.insert(records.begin() + 46, block.begin(), block.end());
        write_job(records);
        std::string out;
        const auto stop = read_to_stop(out);
        ASSERT_TRUE(stop);
        EXPECT_TRUE(contains(out, " Lesefehler in LESDIA: Datei sonde.dia" + c.reason + "\n"))
            << out;
    }
}

// Values the plant cannot take stop the reader with the line they stand on:
// a negative heat or cooling power of the plant (record 33, where the powers
// begin), a cooling period for a plant that only heats (the period row of
// the heating direct evaporator), and grid dimensions that lay out no grid
// or more than 10000 columns or layers (record 58). The tiny power that gives a circulation without load its
// direction is no cooling.
TEST_F(JobFileReaderTest, ValuesThePlantCannotTakeStopNamingTheLine) {
    const auto heating = test::read_records(fs::path(TEST_SOURCE_DIR) / "data" /
                                            "direktverdampfer_propan_heizung.dia");
    // One record replaced in a complete job. Each case carries its own copy of the job, because
    // the cooling case needs the plant that only heats and the others use the water probe.
    struct Case {
        std::vector<std::string> records;
        std::size_t record;
        std::string text;
        std::string message;  // "" when the job reads
    };
    const std::string power = "Zeile       33: negative Wärme- oder Kälteleistung der Anlage";
    const std::string grid =
        "Zeile       58: Gitter: ima und kmab mindestens 1, kmab höchstens kma";
    // Several limits are tested from both sides: kmab may equal kma (50 of 50) but not exceed it
    // (51 of 50), and 10000 layers read while 10001 do not. In the heating job a power of -5 is
    // refused and -1e-05 accepted.
    const Case cases[] = {
        {water_job(), 32, " -8.00E+00  -3.00E+00", power},
        {water_job(), 33, " -1.00E+00   0.00E+00", power},
        {heating, 50, " 2.00000E+01  -5.00000E+00   0.00000E+00   0.00000E+00   0.00000E+00",
         "Zeile       51: Kälteleistung (< 0) nur bei Klimatisierung (Anlagentyp k) möglich"},
        {heating, 50, " 2.00000E+01  -1.00000E-05   0.00000E+00   0.00000E+00   2.00000E-01", ""},
        {water_job(), 57, " 21 0 50", grid},
        {water_job(), 57, " 21 -3 50", grid},
        {water_job(), 57, " 21 51 50", grid},
        {water_job(), 57, " 0 30 50", grid},
        {water_job(), 57, " 21 50 50", ""},
        {water_job(), 57, " 21 30 99999", "Zeile       58: Gitter: ima und kma höchstens 10000"},
        {water_job(), 57, " 21 30 10001", "Zeile       58: Gitter: ima und kma höchstens 10000"},
        {water_job(), 57, " 21 30 10000", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        fresh(state, job);
        std::vector<std::string> records = c.records;
        records[c.record] = c.text;
        write_job(records);
        std::string out;
        const auto stop = read_to_stop(out);
        if (c.message.empty()) {
            EXPECT_FALSE(stop) << out;
            continue;
        }
        // Reports the missing stop and goes on with the next case. An ASSERT here would end the
        // whole test, and without the check the lines below would look into an empty stop.
        if (!stop) {
            ADD_FAILURE() << "read without a stop";
            continue;
        }
        EXPECT_EQ(stop->status, common::EXIT_ERROR);
        EXPECT_TRUE(contains(
            out, common::console::utf8_to_cp1252(" Lesefehler in LESDIA: Datei sonde.dia, " +
                                                 c.message + "\n")))
            << out;
    }
}

// The water pipes the circulation flows through need a bore and a wall:
// a U-tube job of pipe diameter 0 once ran to tables of NaN with status 0.
// Pipes the plant does not use may stay 0 (the dialog asks none for them).
TEST_F(JobFileReaderTest, WaterPipesTheCirculationFlowsThroughMustBeGiven) {
    const std::string missing =
        " Lesefehler in LESDIA: Datei sonde.dia, Zeile       69: Wasserrohr mit Durchmesser oder "
        "Wanddicke 0 für diese Zirkulation\n";
    // The four pipe values are diameter and wall of the inner pipe, then of the outer one.
    // Circulation z needs only the first pair, so 63, 5.8, 0, 0 reads; u and g need both pairs, so
    // a single 0 among the values they use stops the reader.
    const struct {
        const char* plant;
        const char* circulation;
        const char* pipes;
        bool reads;
    } cases[] = {
        {"h,  1.800E+03", "z,  0.000E+00", " 63. 5.8 0. 0.", true},
        {"h,  1.800E+03", "z,  0.000E+00", " 0. 0. 0. 0.", false},
        {"h,  1.800E+03", "z,  0.000E+00", " 63. 0. 0. 0.", false},
        {"h,  1.800E+03", "u,  0.000E+00", " 32. 2.9 32. 2.9", true},
        {"h,  1.800E+03", "u,  0.000E+00", " 0. 2.9 32. 2.9", false},
        {"h,  1.800E+03", "u,  0.000E+00", " 32. 2.9 0. 0.", false},
        {"k,  1.800E+03", "g,  0.000E+00", " 32. 2.9 0. 2.9", false},
        // Plant o heats without a water loop: its pipes stay 0.
        {"o,  6.000E+02", "z,  0.000E+00", " 0. 0. 0. 0.", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.plant) + " " + c.circulation + " " + c.pipes);
        fresh(state, job);
        auto records = water_job();
        // Plant, circulation and pipes together decide whether a 0 is allowed, so all three
        // records are set in every case and none is left from the case before.
        records[10] = c.plant;
        records[25] = c.circulation;
        records[68] = c.pipes;
        write_job(records);
        std::string out;
        const auto stop = read_to_stop(out);
        if (c.reads) {
            EXPECT_FALSE(stop) << out;
            continue;
        }
        ASSERT_TRUE(stop);
        EXPECT_EQ(stop->status, common::EXIT_ERROR);
        EXPECT_TRUE(contains(out, common::console::utf8_to_cp1252(missing))) << out;
    }
}

TEST_F(JobFileReaderTest, MissingOrWrongFileStops) {
    std::string out;
    // No job file has been written yet, so the read stops at opening it. The name in the message
    // is filled to 80 characters: 9 for sonde.dia and 71 blanks.
    auto stop = read_to_stop(out);
    ASSERT_TRUE(stop);
    EXPECT_EQ(stop->status, common::EXIT_ERROR);
    EXPECT_TRUE(contains(out, " ERROR: File not existing: sonde.dia" + std::string(71, ' ') + "\n"))
        << out;

    fresh(state, job);
    // The file exists now, but neither of its two lines contains a word that marks a job for these
    // probes. The reader must refuse it by its title, before it takes any value from it.
    test::write_file("sonde.dia", "Ringrohrsonde\nzweite Zeile\n");
    stop = read_to_stop(out);
    ASSERT_TRUE(stop);
    EXPECT_TRUE(contains(
        out,
        " ERROR: falsche Datei \" *.dia \", nicht für U-Rohr/Koaxial/Direktverdampfer geeignet !\n"
        "        (in erster Zeile muss irgendwo stehen:  U-Rohr/Koaxial)\n"));
}

}  // namespace
}  // namespace calvex
