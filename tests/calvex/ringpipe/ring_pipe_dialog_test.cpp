// EWinputdiaR: scripted dialogs whose job file LESDIAR reads back into the
// same job (monthly mode, value mode, air conditioning), and the defaults and
// corrections of single answers as one table.
#include "calvex/ringpipe/ring_pipe_dialog.h"

#include "calvex/ringpipe/ring_pipe_job_file.h"
#include "ring_pipe_test_support.h"

namespace calvex::ringpipe {
namespace {

using test::ConsoleScript;
using test::contains;

// Scripted answers for one complete dialog, one field for each question or group of questions. The
// defaults describe a valid monthly job, so a test changes only the fields it is about. A field
// may hold several answer lines separated by a line feed, which is how a refused answer is
// followed by its replacement.
struct Answers {
    std::string name = "Sonde_Nord", drive = "e 1 0.5", probe = "7 2.5", plant = "h 1800";
    std::string mode = "m", load = "j", share = "25", inlet = "z";
    std::string powers = "6 -3 0 16 0 0.5 45 35", date = "1 10 2015";
    std::string periods = "61";  // mode m: the run time; mode v: count and rows
    std::string months;          // plant k only
    std::string depth = "100 10 13", borehole = "152 63 5.8", ring = "32 2.9 5 4 8";
    std::string grid = "v\n20 10 14", rock = "18 2450 900 2.4", frozen = "2450 900 3.1";
    std::string observations = "1\n0.2 -50 j";
    std::string extra;  // answers of the angular check
    // Joins the fields in the order in which the dialog asks, so a question added or moved there
    // has to be added or moved here too. An empty field still gives an empty line, which is a
    // blank answer.
    std::string text() const {
        std::string s;
        for (const std::string* a : {&name, &drive, &probe, &plant, &mode}) s += *a + "\n";
        // Value mode has neither the load answer nor the start date, so both lines are left out.
        // With an empty mode, mode[0] is the terminating null and not 'v', so the script follows
        // the monthly path, matching the dialog's default.
        if (mode[0] != 'v') s += load + "\n";
        s += share + "\n" + inlet + "\n" + powers + "\n";
        if (mode[0] != 'v') s += date + "\n";
        s += periods + "\n";
        // Left out altogether when empty, because a blank line here would be taken as the answer
        // to the next question and shift all that follow.
        if (!months.empty()) s += months + "\n";
        for (const std::string* a : {&depth, &borehole, &ring, &grid, &rock, &frozen, &observations})
            s += *a + "\n";
        // Added without a line feed, so text in extra must bring its own. An empty extra therefore
        // leaves no surplus line in the script.
        return s + extra;
    }
};

// Runs the dialog on a scripted console and keeps its state, its output and the number of unread
// script lines for the checks. The members are public because the table test reads them through a
// DialogTest reference from its lambdas.
class DialogTest : public test::JobFolderTest {
  public:
    void SetUp() override {
        JobFolderTest::SetUp();
        reset();
    }
    // A fresh job in the same folder.
    void reset() {
        // A finished dialog leaves the job file open on unit 0, so the units are closed before the
        // next job uses the same file names. Only run is replaced by a new object; state is kept,
        // and prepare sets its presets again.
        state.units.close_all();
        run = RingPipeRun{};
        prepare(state, run.job);
    }
    // Static because it serves two states: the one the dialog fills and the fresh one that reads
    // the file back. Both start from the same presets, so the comparison is between equal starting
    // points.
    static void prepare(State& s, RingPipeJob& job) {
        test::set_job(s, "ring");
        preset_ring_pipe(s, 1, s.ewscom.LJOB);
        // The period table gets its full size at once, filled with zeros, since the number of
        // periods is known only after the dialog has asked for it.
        job.SPDATR.assign(static_cast<std::size_t>(SPDATR_PERIODS) * SPDATR_COLUMNS, 0.0);
    }
    // Returns the stop that ended the dialog, or nothing when it ran to its end;
    // ASSERT_FALSE(ask(a)) thus demands a normal end. Output and unread are set in both cases.
    std::optional<common::Stop> ask(const Answers& a) {
        ConsoleScript console(a.text());
        auto stop = test::run_to_stop([&] { EWinputdiaR(state, run); });
        output = console.output();
        unread = console.unread_lines();
        return stop;
    }
    // Reads the job file written by the dialog into a fresh state.
    void read_back(State& s, RingPipeJob& job) {
        // These are the units of the fixture, not those of s: the dialog's job file has to be
        // closed, and so fully written, before the reader opens it. Checks on units left open by
        // the dialog must come before this call.
        state.units.close_all();
        prepare(s, job);
        ConsoleScript console("\n\n\n\n\n");
        LESDIAR(s, job);
    }
    void flush_job_file() { state.units.flush(0); }
    State state;
    EWSCOMR& r = state.ewscomr;
    RingPipeRun run;
    std::string output;
    int unread = 0;
};

// Compares the job as the dialog left it with the job read from the file. Integers and letters
// must agree exactly; most real values may differ by a few units in the last place, as they passed
// through text and unit conversions.
void expect_same_job(const State& s1, const RingPipeJob& j1, const State& s2,
                     const RingPipeJob& j2) {
    const EWSCOMR& a = s1.ewscomr;
    const EWSCOMR& b = s2.ewscomr;
    EXPECT_EQ(common::trim_right(s1.TEXTTAB[0]), common::trim_right(s2.TEXTTAB[0]));
    // The first element names std::pair and so fixes the element type of the list; the bare braces
    // after it convert to that type. Integers and reals therefore need separate lists.
    for (auto [x, y] : {std::pair{a.IANTRIEB, b.IANTRIEB}, {a.NSONDEN, b.NSONDEN},
                        {a.NSONDE3D, b.NSONDE3D}, {a.ITSY, b.ITSY}, {a.IALLEW, b.IALLEW},
                        {a.ISTLEIST, b.ISTLEIST}, {a.nstress, b.nstress}, {a.innstp, b.innstp},
                        {a.ima, b.ima}, {a.kmab, b.kmab}, {a.kma, b.kma}, {a.JMA, b.JMA},
                        {a.NROHR, b.NROHR}, {a.njrohr, b.njrohr}, {a.NOBS, b.NOBS},
                        {a.IMEDIUMR, b.IMEDIUMR}, {j1.ITAG0, j2.ITAG0}, {j1.IMON0, j2.IMON0},
                        {j1.IJAHR0, j2.IJAHR0}})
        EXPECT_EQ(x, y);
    for (auto [x, y] :
         {std::pair{a.REINZUG, b.REINZUG}, {a.TVERLUST, b.TVERLUST}, {a.QHEIZ, b.QHEIZ},
          {a.TINJMIN, b.TINJMIN}, {a.QKUEHL, b.QKUEHL}, {a.TKLIMAX, b.TKLIMAX},
          {a.TKLIMAX2, b.TKLIMAX2}, {a.QABW, b.QABW}, {a.ZIRKRATE, b.ZIRKRATE},
          {a.TVORLMAX, b.TVORLMAX}, {a.TVORLKG, b.TVORLKG}, {a.PROZGLY, b.PROZGLY},
          {a.BETRSTD, b.BETRSTD}, {a.TMINR, b.TMINR}, {a.TMAXR, b.TMAXR},
          {s1.stoffdir.PGLYKOL, s2.stoffdir.PGLYKOL}, {j1.TLAUF, j2.TLAUF}, {j1.SONDL, j2.SONDL},
          {j1.TOBER, j2.TOBER}, {j1.TSOHLE, j2.TSOHLE}, {j1.RBOHR, j2.RBOHR},
          {j1.RZENTI, j2.RZENTI}, {j1.DWZENT, j2.DWZENT}, {j1.DAEINZ, j2.DAEINZ},
          {j1.DWEINZ, j2.DWEINZ}, {j1.DRING, j2.DRING}, {j1.PORG, j2.PORG}, {j1.ROGU, j2.ROGU},
          {j1.CGU, j2.CGU}, {j1.WLGU, j2.WLGU}, {j1.ROGF, j2.ROGF}, {j1.CGF, j2.CGF},
          {j1.WLGF, j2.WLGF}, {j1.BELSTH, j2.BELSTH}, {j1.BELSTO, j2.BELSTO},
          {j1.BELSTX, j2.BELSTX}})
        EXPECT_DOUBLE_EQ(x, y);
    EXPECT_EQ(j1.ANLTYP, j2.ANLTYP);
    EXPECT_EQ(j1.MODBUCH, j2.MODBUCH);
    EXPECT_EQ(j1.typprint, j2.typprint);
    EXPECT_EQ(j1.MONKG, j2.MONKG);
    // The period rows are compared only if IALLEW is not 0. Periods and columns count from 1, with
    // five columns a period.
    for (int i = 1; i <= a.nstress && a.IALLEW != 0; ++i)
        for (int c = 1; c <= 5; ++c) EXPECT_DOUBLE_EQ(j1.spdatr(c, i), j2.spdatr(c, i));
    for (int i = 0; i < a.NOBS; ++i) EXPECT_EQ(a.OBSPUNKTR[i], b.OBSPUNKTR[i]);
}

TEST_F(DialogTest, RoundTripsThroughTheJobFile) {
    Answers monthly;
    Answers values;
    values.mode = "v 5";
    // The first line is the number of periods, then comes one row of five numbers for each.
    values.periods = "2\n10 6 5 16 0.5\n20 -3 8 18 0.25";
    values.observations = "0";
    Answers cooling;
    cooling.plant = "k 2000";
    cooling.load = "k\n12.5";
    cooling.powers = "6 -3 -4 16 1.5 0.5 50 30";
    cooling.months = "5 9 3 4 10 11";
    // The air-conditioning job must stay last: the checks after the loop read the state that the
    // final pass leaves behind.
    for (const Answers* a : {&monthly, &values, &cooling}) {
        SCOPED_TRACE(a->mode + " " + a->plant);
        reset();
        ASSERT_FALSE(ask(*a));
        EXPECT_EQ(unread, 0);
        EXPECT_TRUE(state.units.is_open(UNIT_ERROR_FILE));
        EXPECT_TRUE(state.units.is_open(0)) << "<job>.dia stays open on IUDIAR";
        EXPECT_EQ(r.IUDIAR, 0);
        // The job file is still open on unit 0, so its buffered records must be flushed before the
        // test reads it by name.
        state.units.flush(0);
        for (const std::string& line : test::read_records("ring.dia")) EXPECT_EQ(line.size(), 200u);
        EXPECT_TRUE(std::filesystem::exists("ring_temporaer.dia"));
        State again;
        RingPipeJob job;
        read_back(again, job);
        expect_same_job(state, run.job, again, job);
    }
    // The record of the air-conditioning job, converted.
    EXPECT_EQ(r.QKUEHL, -4000.0);
    // Powers are typed in kW and held in W: 1.5 becomes 1500, and the cooling power -4 becomes
    // -4000.
    EXPECT_EQ(r.QABW, 1500.0);
    EXPECT_EQ(run.job.MONKG, (std::array<int, 6>{5, 9, 3, 4, 10, 11}));
    EXPECT_EQ(r.BETRSTD, 12.5);
    // The circulation is typed in l/s and held in m3/s: 0.5 / 1000 = 5e-4.
    EXPECT_DOUBLE_EQ(r.ZIRKRATE, 5e-4);
    // From the answers in mm: borehole radius 152 / 2 = 76, less the pipe radius 32 / 2 = 16 and
    // the distance 5, gives 55, so the ring diameter is 0.11 m.
    EXPECT_DOUBLE_EQ(run.job.DRING, 2 * (0.076 - 0.016 - 0.005));
}

TEST_F(DialogTest, BlankAnswersTakeTheDefaults) {
    Answers a;
    a.name = a.drive = a.probe = a.plant = a.mode = a.load = a.share = a.inlet = "";
    a.powers = a.date = a.grid = a.rock = a.frozen = a.observations = "";
    // Run time, probe length, borehole and ring pipes must be given (a run
    // of 0 days is one the job file reader refuses).
    a.periods = "\n61";
    // The leading line feed is a blank answer that the dialog must refuse before it takes the 100.
    // Only the length is given, so both temperatures fall to their defaults.
    a.depth = "\n100";
    a.borehole = "\n152 63 5.8";
    a.ring = "\n32 2.9 5 4";
    ASSERT_FALSE(ask(a)) << output;
    EXPECT_EQ(unread, 0);
    EXPECT_EQ(common::trim_right(state.TEXTTAB[0]), "Name_nicht_vorgegeben");
    EXPECT_EQ(r.IANTRIEB, 0);
    EXPECT_EQ(r.NSONDEN, 1);
    EXPECT_EQ(r.TVERLUST, 0.0);
    EXPECT_TRUE(contains(output, " Lesefehler bei Temperaturverlust Kopfwärmetauscher: = 0 K gesetzt !\n"));
    EXPECT_EQ(r.NSONDE3D, 0);
    EXPECT_EQ(run.job.ANLTYP, "hi");
    EXPECT_EQ(run.job.BELSTH, 2550.0);
    EXPECT_TRUE(contains(output, " Standard 2550 h gewählt !\n"));
    EXPECT_EQ(run.job.MODBUCH, 'm');
    EXPECT_EQ(r.BETRSTD, -1.0);
    EXPECT_EQ(r.PROZGLY, 20.0);
    EXPECT_TRUE(contains(output, " ERROR: in Prozentanteil Ethanol/Glykol in Wasser, wird = 20. gesetzt !"));
    EXPECT_EQ(r.QHEIZ, 0.0);
    EXPECT_EQ(r.TKLIMAX, 0.0);
    EXPECT_EQ(r.TVORLMAX, 45.0);
    EXPECT_EQ(r.TVORLKG, 35.0);
    EXPECT_EQ(run.job.ITAG0, 1);
    EXPECT_EQ(run.job.IMON0, 1);
    EXPECT_EQ(run.job.IJAHR0, 2014);
    EXPECT_EQ(run.job.TLAUF, 61.0);
    EXPECT_EQ(run.job.TOBER, 10.0);
    // 10 + 0.03 x 100, about 13 degrees at the bottom. The gradient is a single-precision constant
    // widened to double, and the expected value is formed the same way.
    EXPECT_DOUBLE_EQ(run.job.TSOHLE, 10 + double(0.03f) * 100);
    EXPECT_EQ(r.ima, 51);
    EXPECT_EQ(r.kmab, 50);
    EXPECT_EQ(r.kma, 70);
    EXPECT_EQ(run.job.PORG, 0.2);
    EXPECT_EQ(run.job.ROGU, 2600.0);
    EXPECT_EQ(run.job.CGU, 850.0);
    EXPECT_EQ(run.job.WLGU, 2.1) << "the blank answer stands for the text 2.1";
    // About 2.73. The comparison is exact, so the factor must be the widened 1.3f; a double 1.3
    // would differ around the eighth digit.
    EXPECT_EQ(run.job.WLGF, double(1.3f) * 2.1);
    EXPECT_EQ(run.job.ROGF, 2600.0);
    EXPECT_EQ(r.NOBS, 0);
    EXPECT_EQ(r.JMA, 8) << "raised to twice the pipes";
}

// Each case edits a copy of the default answers, runs the whole dialog and checks the outcome. A
// case whose answer is refused must also supply the line that is accepted afterwards.
TEST_F(DialogTest, SingleAnswersAsATable) {
    struct Case {
        std::string what;
        std::function<void(Answers&)> change;
        std::function<void(DialogTest&)> check;
    };
    const Case cases[] = {
        {"gas by word 1, with the notice", [](Answers& a) { a.drive = "g 2 1"; },
         [](DialogTest& t) {
             EXPECT_EQ(t.r.IANTRIEB, 1);
             EXPECT_TRUE(contains(t.output, "*** ACHTUNG: Bei Gas/Dieselantrieb"));
             EXPECT_TRUE(contains(t.output, "Sondenanzahl grösser als 1 !"));
         }},
        {"gas by word 1 against an e: no notice", [](Answers& a) { a.drive = "gas 1 1.5 ende"; },
         [](DialogTest& t) {
             EXPECT_EQ(t.r.IANTRIEB, 1);
             EXPECT_EQ(t.r.TVERLUST, 1.5);
             EXPECT_FALSE(contains(t.output, "*** ACHTUNG: Bei Gas/Dieselantrieb"));
         }},
        {"electric with an e", [](Answers& a) { a.drive = "elektro 1 0"; },
         [](DialogTest& t) { EXPECT_EQ(t.r.IANTRIEB, 0); }},
        {"load hours of plant o", [](Answers& a) { a.plant = "o 5000"; a.powers = "6 -3 0 0"; },
         [](DialogTest& t) {
             // 5000 h lies outside the range named in the message, so the default replaces it
             // without a second question.
             EXPECT_EQ(t.run.job.BELSTO, 637.0);
             EXPECT_TRUE(contains(t.output, "(kleiner 1575 und grösser 0 !)\n Standard 637 h gewählt !"));
         }},
        {"4100 h stay", [](Answers& a) { a.plant = "h 4100"; },
         [](DialogTest& t) { EXPECT_EQ(t.run.job.BELSTH, 4100.0); }},
        {"101 periods are asked again; power 0 with circulation",
         [](Answers& a) {
             a.mode = "v";
             a.periods = "101\n1\n10 0 8 16 0.5";
         },
         [](DialogTest& t) {
             EXPECT_TRUE(contains(t.output, " ACHTUNG: Stressperiodenanzahl grössser als 100 !\n"
                                            " Verringere Anzahl !\n"));
             // A power of 0 is stored as a tiny negative number when water circulates, here at 0.5
             // l/s; the constant is again a widened float.
             EXPECT_EQ(t.run.job.spdatr(2, 1), -double(1e-5f));
             EXPECT_EQ(t.run.job.TLAUF, 10.0);
             EXPECT_EQ(t.run.job.ITAG0, 0) << "no start date in mode v";
         }},
        {"JMA 6", [](Answers& a) { a.ring = "32 2.9 5 4 6"; },
         [](DialogTest& t) {
             // JMA has to be NROHR x njrohr with at least two cells a pipe: with 4 pipes, 6 rises
             // to 4 x 2 = 8, while 10 in the next case falls to 8.
             EXPECT_EQ(t.r.JMA, 8);
             EXPECT_EQ(t.r.njrohr, 2);
         }},
        {"JMA 10", [](Answers& a) { a.ring = "32 2.9 5 4 10"; },
         [](DialogTest& t) {
             EXPECT_EQ(t.r.JMA, 8);
             EXPECT_EQ(t.r.njrohr, 2);
         }},
        {"the angular check lowers njrohr",
         [](Answers& a) {
             a.ring = "32 2.9 5 4 400";
             a.extra = "\n";
         },
         [](DialogTest& t) {
             // phi_p = 32 / (6.283 (76 - 5)); c = 1 + 10 (1 - 4 phi_p) / (4 phi_p).
             const double p = 0.032 / (double(6.283f) * 0.071);
             // p is about 0.0717, so 4p is 0.287 and the expression gives 1 + 10 x 0.713 / 0.287 =
             // 25.85, cut to 25. The 100 cells a pipe asked for (400 / 4) thus become 25, and JMA
             // becomes 100.
             const int n = static_cast<int>(1 + 10 * (1 - 4 * p) / (4 * p));
             EXPECT_EQ(t.r.njrohr, n);
             EXPECT_EQ(t.r.JMA, 4 * n);
             t.flush_job_file();
             EXPECT_TRUE(contains(test::read_file("ring.dia"), "   4 400"))
                 << "the job file keeps the JMA asked";
             EXPECT_TRUE(contains(t.output, "*** ERROR: Anzahl der Winkelzellen JMA zu groß !"));
         }},
        {"more pipes than the ring can hold are asked again",
         [](Answers& a) { a.ring = "32 2.9 5 99999 8\n32 2.9 5 4 8"; },
         [](DialogTest& t) {
             EXPECT_TRUE(contains(t.output, " FEHLER: Anzahl der Einzelrohre NROHR = 99999 passt "
                                            "nicht in das Bohrloch"))
                 << t.output;
             EXPECT_EQ(t.r.NROHR, 4);
             EXPECT_EQ(t.r.JMA, 8);
         }},
        {"observation point in a pipe (j) and between (n)",
         [](Answers& a) { a.observations = "2\n0.2 -50 j\n0.2 -50 n"; },
         [](DialogTest& t) {
             // The third number holds the answer on the pipe: j is stored as 2, n as 1.
             EXPECT_EQ(t.r.OBSPUNKTR[0], (std::array<double, 3>{0.2, -50, 2}));
             EXPECT_EQ(t.r.OBSPUNKTR[1][2], 1.0);
         }},
        {"probe number above 99 and a bad grid are asked again",
         [](Answers& a) {
             a.probe = "120\n12 0";
             // Two grids are refused before the third is taken: the first differs from it only in
             // ima (10 instead of 20), the second only in kma, whose 9 is less than the 10 of
             // kmab.
             a.grid = "v\n10 10 14\n20 10 9\n20 10 14";
         },
         [](DialogTest& t) {
             EXPECT_EQ(t.r.NSONDE3D, 12);
             EXPECT_EQ(t.r.ima, 20);
         }},
        {"a capture radius of 1e300 is refused and asked again",
         [](Answers& a) { a.probe = "7 1e300\n7 2.5"; },
         [](DialogTest& t) {
             EXPECT_TRUE(contains(t.output, "Einzugsradius = 1e+300 (erlaubt: -1e+06 bis 1e+06)"))
                 << t.output;
             EXPECT_EQ(t.r.REINZUG, 2.5);
         }},
        {"rock values beyond their bounds are refused and asked again; 0 takes the default",
         [](Answers& a) {
             // The first line fails on the density and the second on the porosity of 150 %. The
             // third is accepted, its density 0 standing for the default 2600.
             a.rock = "18 1e300 900 2.4\n150 2450 900 2.4\n18 0 900 2.4";
             a.frozen = "2450 2147483648 3.1\n2450 900 3.1";
         },
         [](DialogTest& t) {
             EXPECT_TRUE(contains(t.output, "Dichte des Gesteins = 1e+300 (erlaubt: > 0 bis 1e+05)"))
                 << t.output;
             EXPECT_TRUE(contains(t.output, " = 150 (erlaubt: 0 bis 100)")) << t.output;
             EXPECT_TRUE(contains(t.output, " = 2.14748e+09 (erlaubt: > 0 bis 1e+05)")) << t.output;
             EXPECT_EQ(t.run.job.ROGU, 2600.0);
             EXPECT_EQ(t.run.job.PORG, 0.18);
             EXPECT_EQ(t.run.job.CGF, 900.0);
         }},
        {"an observation point beyond its bounds is asked again",
         [](Answers& a) { a.observations = "1\n1e300 -50 j\n0.2 -50 j"; },
         [](DialogTest& t) {
             EXPECT_TRUE(contains(t.output, "Radius des Observationspunktes = 1e+300 (erlaubt: 0 bis "
                                            "10000)"))
                 << t.output;
             EXPECT_EQ(t.r.OBSPUNKTR[0][0], 0.2);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        Answers a;
        c.change(a);
        // A dialog that stops early ends the whole test here, so the cases after it do not run.
        ASSERT_FALSE(ask(a));
        // Nothing left over shows that the refused lines and their replacements were both
        // consumed.
        EXPECT_EQ(unread, 0);
        c.check(*this);
    }
}

}  // namespace
}  // namespace calvex::ringpipe
