// The closing start-up questions recorded in and replayed from batch.con,
// and the result and observation files it opens.
#include "brisol/control/closing_start_up.h"

#include "brisol/model/property_records.h"

#include "control_test_support.h"

namespace {

using brisol_test::ControlTest;
namespace fs = std::filesystem;

// The tests switch between recording and replay by setting IBATCH themselves, without BATCHINIT.
// One test can therefore record its answers, reopen the same batch.con and check that replay leads
// to the same state.
class ClosingTest : public ControlTest {
  protected:
    // batch.con for recording (its control record first) or for replaying it.
    void batch(bool replay) {
        auto& units = state().units;
        const int unit = state().EINHEITCOM.batchunit;
        // The unit may still be open from the preceding phase or loop pass, and it is about to be
        // opened again with another status.
        units.close(unit);
        if (!replay) {
            ASSERT_EQ(units.open(unit, "batch.con", common::OpenStatus::replace), 0);
            units.write_record(unit, "INACTIVE batch control");
            state().STEUERCOM.IBATCH = 0;
        } else {
            ASSERT_EQ(units.open(unit, "batch.con", common::OpenStatus::old_file), 0);
            // Reading the control record moves the unit to the first answer. Its text is not
            // looked at, so a file marked INACTIVE is replayed here all the same.
            std::string control;
            units.read_record(unit, control);
            state().STEUERCOM.IBATCH = unit;
        }
    }
    // Closes the unit first so that the file is complete, then drops the control record, so r[0]
    // is the first answer. The file must have that record, and batch(true) has to reopen the unit
    // before anything is replayed.
    std::vector<std::string> records() {
        state().units.close(state().EINHEITCOM.batchunit);
        auto r = lines_of(read_file("batch.con"));
        r.erase(r.begin());
        return r;
    }
};

TEST_F(ClosingTest, TimeUnitWords) {
    // Codes outside 1 to 5, here 0 and 6, give seconds. The words are all four characters wide,
    // hence the blank after "day".
    const std::vector<std::pair<int, std::string>> cases{
        {0, "sec."}, {1, "sec."}, {2, "min."}, {3, "hour"}, {4, "day "}, {5, "year"}, {6, "sec."}};
    for (const auto& [code, word] : cases) EXPECT_EQ(brisol::time_unit_word(code), word) << code;
}

TEST_F(ClosingTest, StartTimeWithoutTransportRecordsZeroAndItsReplaySetsZero) {
    // With transport off nothing is asked, but a record is still written so that the sequence of
    // answers in batch.con stays the same. Recording leaves TRANSSTART at -1, while replay takes
    // the recorded 0, so the two runs end with different values.
    state().SCHALTER.TRANS = 'n';
    batch(false);
    brisol::transport_start_time(state(), "day ");
    EXPECT_EQ(state().STOFFDAT.TRANSSTART, -1.0);
    EXPECT_FALSE(output_has("Start time of transport simulation"));
    const auto r = records();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].substr(0, 3), " 0.");
    EXPECT_NE(r[0].find("! Start time in day"), std::string::npos);
    batch(true);
    brisol::transport_start_time(state(), "day ");
    EXPECT_EQ(state().STOFFDAT.TRANSSTART, 0.0);
}

TEST_F(ClosingTest, StartTimeAnswers) {
    struct Case { std::string typed; double start; };
    // An empty line means 0. Text that is no number is refused and asked again, and so are NaN and
    // the infinities, although they can be read as reals: the last case takes its fourth line, 4.
    for (const Case& c : {Case{"\n", 0.0}, Case{"abc\n2.5\n", 2.5}, Case{"  7\n", 7.0},
                          Case{"NaN\nInf\n-Infinity\n4\n", 4.0}}) {
        state().SCHALTER.TRANS = 'y';
        batch(false);
        set_answers(c.typed);
        brisol::transport_start_time(state(), "day ");
        EXPECT_EQ(state().STOFFDAT.TRANSSTART, c.start) << c.typed;
        batch(true);
        // Put back to -1 so that the value checked next can only come from the replayed record.
        // Refused tries must not have been recorded, or replay would meet them first.
        state().STOFFDAT.TRANSSTART = -1.0;
        brisol::transport_start_time(state(), "day ");
        EXPECT_EQ(state().STOFFDAT.TRANSSTART, c.start) << "replayed " << c.typed;
    }
}

TEST_F(ClosingTest, FailedStartTimeReplayGoesOnAtTheKeyboard) {
    state().SCHALTER.TRANS = 'y';
    // Only the control record, so the first replayed answer already meets the end of the file.
    // This question reports that as an error and goes on with the typed 3.
    write_file("batch.con", "INACTIVE batch control\n");
    batch(true);
    set_answers("3\n");
    brisol::transport_start_time(state(), "day ");
    EXPECT_TRUE(output_has("ERROR in BATCH-file at \"Start time\", Go on in dialog mode !"));
    EXPECT_EQ(state().STEUERCOM.IBATCH, 0);
    EXPECT_EQ(state().STOFFDAT.TRANSSTART, 3.0);
}

TEST_F(ClosingTest, StartTimeReplayThatIsNotANumberGoesOnAtTheKeyboard) {
    state().SCHALTER.TRANS = 'y';
    // A replayed value has to pass the same test as a typed one: NaN is refused here too and the
    // question goes to the keyboard.
    write_file("batch.con", "INACTIVE batch control\n NaN      ! Start time in day\n");
    batch(true);
    set_answers("3\n");
    brisol::transport_start_time(state(), "day ");
    EXPECT_TRUE(output_has("ERROR in BATCH-file at \"Start time\", Go on in dialog mode !"));
    EXPECT_EQ(state().STOFFDAT.TRANSSTART, 3.0);
}

TEST_F(ClosingTest, RestartAnswersAndTheirReplay) {
    struct Case { std::string typed; std::string letters; bool further; };
    // The four letters hold the answers in order. The two middle ones are asked only after r or R
    // and are otherwise set to n. An unknown first answer such as x becomes w, and R in a middle
    // position becomes r, while the first and last letters keep their case: R, R, R and an empty
    // line give "Rrrn".
    const std::vector<Case> cases{
        {"\n\n", "wnnn", false},   {"x\ny\n", "wnny", false}, {"n\nY\n", "nnnY", false},
        {"R\nR\nR\n\n", "Rrrn", true}, {"r\nN\nx\ny\n", "rNxy", true}};
    for (const Case& c : cases) {
        state().SCHALTER.TRANS = 'y';
        state().STEUERCOM.NPhase = 2;
        // The file must exist, because answering r with a missing one stops the run. Transport on
        // and two phases are set so that both further questions can come up.
        write_file(state().NAMENCOM.RESTARTNAME = "job.sav", "x");
        batch(false);
        set_answers(c.typed + "\n");
        brisol::restart_dialog(state());
        EXPECT_EQ(state().NAMENCOM.RESTARTSW, c.letters) << c.typed;
        EXPECT_EQ(output_has("Read concentrations (r=read,N=No) ?"), c.further) << c.typed;
        EXPECT_EQ(output_has("Read gas pressure, saturation"), c.further) << c.typed;
        const auto r = records();
        // Three records hold four letters: the third carries the last two together, so for "wnny"
        // it begins with "ny".
        ASSERT_EQ(r.size(), 3u);
        EXPECT_EQ(r[0].substr(0, 1), c.letters.substr(0, 1));
        EXPECT_EQ(r[2].substr(0, 2), c.letters.substr(2, 2));
        batch(true);
        set_answers("\n");
        // Placeholders in all four positions show that replay sets every letter, including those
        // whose questions were not asked.
        state().NAMENCOM.RESTARTSW = "????";
        brisol::restart_dialog(state());
        EXPECT_EQ(state().NAMENCOM.RESTARTSW, c.letters) << "replayed " << c.typed;
    }
}

TEST_F(ClosingTest, ReadingAMissingRestartFileStops) {
    state().SCHALTER.TRANS = 'n';
    state().STEUERCOM.NPhase = 0;
    state().NAMENCOM.RESTARTNAME = "absent.sav";
    batch(false);
    set_answers("r\n\n\n");
    // The answer r makes the file necessary, so its absence ends the run with status 1 and the
    // message names the file.
    EXPECT_EQ(run([&] { brisol::restart_dialog(state()); }), 1);
    EXPECT_TRUE(output_has(" SAVE file  not existing !\n file name = absent.sav "));
    EXPECT_FALSE(output_has("Read gas pressure"));
}

TEST_F(ClosingTest, PrintStopAnswers) {
    struct Case { std::string typed; int stop; std::string line; };
    // With 5 stress periods an empty answer and the too large 99 both give 5, x is refused and
    // asked again, and a negative number is kept as it is and means no stop.
    const std::vector<Case> cases{{"\n", 5, " Check of PRINT-STOP at stress-period =    5"},
                                  {"99\n", 5, " Check of PRINT-STOP at stress-period =    5"},
                                  {"x\n2\n", 2, " Check of PRINT-STOP at stress-period =    2"},
                                  {"-3\n", -3, " No PRINT-STOP !"}};
    for (const Case& c : cases) {
        state().ZEITCOM.NPERmod = 5;
        batch(false);
        set_answers(c.typed);
        brisol::print_stop(state());
        EXPECT_EQ(state().STEUERCOM.PRINTSTOP, c.stop) << c.typed;
        EXPECT_TRUE(output_has(c.line)) << c.typed;
        batch(true);
        set_answers("\n");
        brisol::print_stop(state());
        EXPECT_EQ(state().STEUERCOM.PRINTSTOP, c.stop) << "replayed " << c.typed;
    }
}

// The answers typed above at a terminal, from a file: the refused one stops
// the run (status 2) instead of taking the next line as a new try.
TEST_F(ClosingTest, RefusedAnswerFromAFileStops) {
    // The second line of each input would be a valid answer. It is there to show that it is not
    // used once the first has been refused.
    struct Case {
        const char* what;
        std::string typed, refused;
        std::function<void()> ask;
    };
    const std::vector<Case> cases{
        {"start time", "abc\n2.5\n", "abc",
         [&] {
             state().SCHALTER.TRANS = 'y';
             brisol::transport_start_time(state(), "day ");
         }},
        {"print stop", "x\n2\n", "x",
         [&] {
             state().ZEITCOM.NPERmod = 5;
             brisol::print_stop(state());
         }},
    };
    for (const Case& c : cases) {
        batch(false);
        // The second argument marks the input as not coming from a terminal, which turns a refusal
        // from a new question into a stop.
        set_answers(c.typed, false);
        EXPECT_EQ(run(c.ask), common::EXIT_INPUT_ENDED) << c.what;
        EXPECT_EQ(stop_message_, "console input refused: \"" + c.refused +
                                     "\" (answers from a file or a pipe are not asked again)")
            << c.what;
    }
}

TEST_F(ClosingTest, GroundHeatAndInterruptionRecords) {
    auto& s = state();
    s.STEUERCOM.IHEAT = 1;
    // One layer and no probes: neither question applies, so no prompt appears, yet each routine
    // writes an "n" record to keep batch.con in step for replay.
    s.STEUERCOM.NLAY = 1;
    s.STEUERZUS.NPROBE = 0;
    batch(false);
    brisol::ground_heat(s);
    brisol::ews_interruption(s);
    EXPECT_EQ(s.ZEITCOM.GROUNDHEAT, 'n');
    EXPECT_FALSE(output_has("Heat exchange with atmosphere"));
    EXPECT_FALSE(output_has("Interrupt computation"));
    const auto r = records();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].substr(0, 2), " n");
    EXPECT_EQ(r[1].substr(0, 2), " n");
    batch(true);
    set_answers("\n\n");
    brisol::ground_heat(s);
    brisol::ews_interruption(s);
    // EWSBREAK is 1 for the answer n and, further down, -1 for y.
    EXPECT_EQ(s.STEUERZUS.EWSBREAK, 1);
    EXPECT_TRUE(output_has(" EWS-interruption if under/overflow of temperature = n"));
    // Two layers, probes: both questions asked.
    s.ZEITCOM.GROUNDHEAT = ' ';
    s.STEUERCOM.NLAY = 2;
    s.STEUERZUS.NPROBE = 1;
    // Cleared so that the -1 checked below must come from the typed answer and not from the replay
    // above.
    s.STEUERZUS.EWSBREAK = 0;
    batch(false);
    set_answers("Y\ny\n");
    // The capital Y is stored as a small y, unlike the letters of the restart dialog, which may
    // keep their case.
    brisol::ground_heat(s);
    brisol::ews_interruption(s);
    EXPECT_EQ(s.ZEITCOM.GROUNDHEAT, 'y');
    EXPECT_EQ(s.STEUERZUS.EWSBREAK, -1);
}

TEST_F(ClosingTest, ResultFilesAndHeaders) {
    auto& s = state();
    // Two budgets give the units 8601 and 8602, the number being added to 8600, and budget_0.dat
    // takes 8600 itself.
    s.STEUERCOM.MAXBUDGET = 2;
    s.STEUERCOM.NOBS = 2;
    s.STEUERZUS.MAXWELLNO = 3;
    s.SCHALTER.TRANS = 'y';
    s.STEUERCOM.IHEAT = 1;
    // With PROBEUNIT at 0 no ews_total.dat is expected, which is checked after the list of opened
    // files.
    s.BILANZCOM.PROBEUNIT = 0;
    s.FELDDESK.ICOLIDX.assign(4, 0);
    brisol::result_files(s);
    for (const auto& [unit, name] : std::vector<std::pair<int, std::string>>{
             {7555, "flowrate.dat"}, {10099, "observation.dat"}, {8601, "budget_1.dat"},
             {8602, "budget_2.dat"}, {8600, "budget_0.dat"}, {7556, "massflux.dat"},
             {7558, "wellflux.dat"}, {7557, "heatflux.dat"}, {7559, "boundflux.dat"},
             {7560, "totalwell.dat"}})
        EXPECT_EQ(s.units.unit_of(name), unit) << name;
    EXPECT_FALSE(fs::exists("ews_total.dat"));
    // The headers are compared by reading the files by name, so the units have to be closed first.
    s.units.close_all();
    EXPECT_EQ(read_file("observation.dat"), " Zeit,___Observ       1           2\n");
    const auto w = lines_of(read_file("totalwell.dat"));
    ASSERT_EQ(w.size(), 3u);
    // Each well has a block of 72 characters after the first 15, and its number stands in the
    // fifth column of the block: positions 20, 92 and 164 for wells 1, 2 and 3. The next line must
    // fill all blocks, 15 + 3 * 72 = 231 characters.
    EXPECT_EQ(w[1], " Well_number:      1" + std::string(68, ' ') + "   2" +
                        std::string(68, ' ') + "   3");
    EXPECT_EQ(w[2].size(), 15u + 3 * 72u);
}

// The transport series files are open from the start in every run that
// transports at some time: transport on, or off with a positive start time
// that switches it on later; a start time of 0 or none keeps a flow-only run
// without them.
TEST_F(ClosingTest, TransportSeriesFilesOpenForALateTransportStart) {
    const struct {
        char trans;
        double start;
        bool opened;
    } cases[] = {{'y', -1.0, true}, {'y', 25.0, true}, {'n', 25.0, true},
                 {'n', 0.0, false}, {'n', -1.0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(1, c.trans) + " " + std::to_string(c.start));
        auto& s = state();
        // Files left by the preceding case would make the existence checks meaningless, so they
        // are removed, after their units have been closed.
        s.units.close_all();
        for (const char* name : {"massflux.dat", "wellflux.dat", "boundflux.dat"}) fs::remove(name);
        s.SCHALTER.TRANS = c.trans;
        s.STOFFDAT.TRANSSTART = c.start;
        // Without heat the unit of heatflux.dat must stay closed in all five cases, even where
        // transport opens the others.
        s.STEUERCOM.IHEAT = 0;
        brisol::result_files(s);
        for (const auto& [unit, name] : std::vector<std::pair<int, std::string>>{
                 {7556, "massflux.dat"}, {7558, "wellflux.dat"}, {7559, "boundflux.dat"}}) {
            EXPECT_EQ(s.units.is_open(unit), c.opened) << name;
            EXPECT_EQ(fs::exists(name), c.opened) << name;
        }
        EXPECT_FALSE(s.units.is_open(7557));
    }
}

TEST_F(ClosingTest, RepeatedObservationNameOpensNoSecondFile) {
    auto& s = state();
    s.STEUERCOM.NOBS = 2;
    // Both names are padded with blanks to 20 characters and are identical. The first gets unit
    // 1011; the second is reported and unit 1012 stays unopened.
    s.OBSTABLE.OBSNAME = {"  1_  1_  1.obs     ", "  1_  1_  1.obs     "};
    set_answers("\n");
    brisol::observation_files(s);
    EXPECT_TRUE(output_has(" Observation file name:   1_  1_  1.obs      more than once, correct it !"));
    EXPECT_TRUE(s.units.is_open(1011));
    EXPECT_FALSE(s.units.is_open(1012));
    EXPECT_EQ(s.STEUERCOM.NOBSDUP, 0);
}

}  // namespace

namespace {

// One row of three cells, liquid model: the face sections at full thickness
// (also with the flow-mode letter 'u') and the numbering of the unknowns.
class ClosingGridTest : public ClosingTest {
  protected:
    // Taken by value and moved into IBOUND, so the case tables of the callers keep their own copy.
    // Arrays with several blocks are sized as multiples of the three cells, for example 12 cell
    // codes for four blocks.
    void grid(std::vector<int> ibound) {
        auto& s = state();
        auto& sc = s.STEUERCOM;
        sc.NLAY = sc.NROW = 1;
        sc.NCOL = 3;
        sc.NCELL = 3;
        sc.NPhase = 0;
        sc.IDUAL = 0;
        sc.N_comptot = 1;
        sc.NCELLCOMP = 3;
        s.SCHALTER.STEPMODE = 'u';
        s.SCHALTER.TRANS = 'n';
        s.STOFFDAT.DENS[0] = 1000.0;
        auto& f = s.FELDDESK;
        f.DXCELL.assign(3, 10.0);
        f.DYCELL.assign(3, 5.0);
        // A different thickness in each cell, so that a value written to the wrong cell shows up.
        f.THICK = {2.0, 3.0, 4.0};
        f.CONC.assign(3, 0.0);
        f.HNEW.assign(3, 1.0e5);  // no water above mid-cell
        f.HOLD = f.HNEW;
        f.COND1.assign(6, 0.0);
        f.COND2.assign(6, 0.0);
        f.COND3.assign(6, 0.0);
        f.CELLCODES.assign(12, 0);
        f.IBOUND = std::move(ibound);
        // The value -1 cannot be a thickness; it makes visible that all three entries are written,
        // including the 0 of the inactive cell.
        f.HINPUT.assign(3, -1.0);
        f.SWAT.assign(1, 0.0);
        f.RPDOM.assign(9, 1);
        f.PERM.assign(12, 1.0e-12);
        f.IFACE6.assign(18, 0);
        f.ICELLWK.assign(3, 0);
        f.FELD128.assign(6, 0);
    }
};

TEST_F(ClosingGridTest, FaceSectionsUseTheFullThicknessOfAFlowOnlyJob) {
    grid({1, -1, 0});
    brisol::initial_face_sections(state());
    // The cell with code -1 gets its full 3.0 like an active one; only code 0 gives a section of
    // 0.
    EXPECT_EQ(state().FELDDESK.HINPUT, (std::vector<double>{2.0, 3.0, 0.0}));
}

TEST_F(ClosingGridTest, NumberingCountsTheActiveCells) {
    struct Case { std::vector<int> ibound; int nunkl; char flowall; };
    // Only positive codes count as unknowns: {1, -1, 0} has one and {0, -1, 0} has none. With none
    // left, FLOWALL is set to 't'.
    for (const Case& c : {Case{{1, -1, 0}, 1, ' '}, Case{{1, 1, 1}, 3, ' '},
                          Case{{0, -1, 0}, 0, 't'}}) {
        grid(c.ibound);
        // The state is shared by all passes, so the letter is cleared to show which case sets it.
        state().SCHALTER.FLOWALL = ' ';
        brisol::number_unknowns(state());
        EXPECT_EQ(state().ZEITCOM.NUNKL, c.nunkl);
        EXPECT_EQ(state().ZEITCOM.NUNKG + state().ZEITCOM.NUNKS, 0);
        EXPECT_EQ(state().SCHALTER.FLOWALL, c.flowall);
    }
}

}  // namespace

namespace {

// Before the initial PHREEQC run: temp.sel is reset only when it is a regular
// file, and cells passive for transport leave the PHREEQC cells.
TEST_F(ClosingTest, SelectedOutputResetBeforeTheInitialPhreeqcRun) {
    auto& s = state();
    s.STEUERCOM.NCELL = 3;
    s.STEUERCOM.NPhase = 0;
    s.STEUERCOM.IDUAL = 0;
    s.STEUERCOM.n_phreeq = 2;
    // The first block of three holds the codes 1, 0, 1, so the second cell is passive and its
    // entry in lmphreeq must turn from 2 into 0 while the others stay.
    s.FELDDESK.CELLCODES = {1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    s.FELDDESK.lmphreeq = {1, 2, 3};
    s.PHRQZAHL.PHRDIR = fs::current_path().string();  // the exchange folder
    write_file("temp.sel", "old results\n");
    // Without PHREEQC arrays the run stops when the cell list is built.
    EXPECT_EQ(run([&] { brisol::initial_phreeqc(s); }), 1);
    EXPECT_NE(stop_message_.find("more PHREEQC cells than the PHREEQC arrays hold"),
              std::string::npos);
    EXPECT_EQ(read_file("temp.sel"), " empty\n");
    EXPECT_EQ(s.FELDDESK.lmphreeq, (std::vector<int>{1, 0, 3}));
    EXPECT_EQ(s.PHRQZAHL.PHRBREAK, 1);
    s.units.close_all();
    // The name must be free, since creating the link fails if temp.sel still exists.
    fs::remove("temp.sel");
    write_file("elsewhere.sel", "kept\n");
    // A link does not count as a regular file even when its target is one. The run has to stop
    // before writing, which the unchanged text of elsewhere.sel confirms.
    fs::create_symlink("elsewhere.sel", "temp.sel");
    EXPECT_EQ(run([&] { brisol::initial_phreeqc(s); }), 1);
    EXPECT_EQ(stop_message_, " ERROR: " + (fs::current_path() / "temp.sel").string() +
                                 " is not a regular file, STOP !");
    EXPECT_EQ(read_file("elsewhere.sel"), "kept\n");
}

}  // namespace

namespace {

// The initial PHREEQC equilibration with stand-ins for PHRSTATEINI and
// PHRQRUN on a 3 x 3 x 1 grid, one PHREEQC value pair (P = 2): the run
// writes 7, 8 into the first half of PHRVALUES and its results 5.0 into the
// mobile concentrations; the values before the run are 1, 2.
class InitialPhreeqc : public ClosingTest {
  protected:
    void SetUp() override {
        // The base class must run first: grid() begins by closing the units of the state that
        // already exists.
        ClosingTest::SetUp();
        grid();
    }
    // A fresh state with the grid and the values before the run.
    void grid() {
        state_->units.close_all();
        state_ = std::make_unique<brisol::State>();
        // The new State needs its preset values before the grid is filled in; done later, the
        // presets could overwrite it.
        brisol::preset_records(*state_);
        modes.clear();
        // Emptied so that each case searches only its own messages. Otherwise a text from an
        // earlier pass could satisfy a check or break one that expects it to be absent.
        out_.str("");
        auto& s = state();
        auto& sc = s.STEUERCOM;
        sc.NLAY = 1, sc.NROW = sc.NCOL = 3, sc.NCELL = sc.NCELLCOMP = 9;
        sc.NPhase = 0, sc.IDUAL = 0, sc.n_phreeq = 1;
        s.PHRQZAHL.NPHREEQ = 2;
        auto& f = s.FELDDESK;
        f.CELLCODES.assign(18, 1);
        f.lmphreeq.assign(9, 0);
        f.lmphreeq[0] = 1;  // the one PHREEQC cell (n_phreeq 1)
        f.PHRCELLS.assign(2, 0);
        for (auto* v : {&f.FELD045, &f.FELD062, &f.CONC, &f.FELD065, &f.FELD064}) v->assign(9, 0.0);
        // Must follow the loop, which has just set FELD045 to 0 along with the other arrays. The
        // 1.0 differs from the 5.0 that stands for results of the run.
        f.FELD045.assign(9, 1.0);
        // Two values in two halves: the first half is what the run overwrites, and the second
        // starts at 0 and is expected to end as a copy of the first.
        f.PHRVALUES = {1.0, 2.0, 0.0, 0.0};
        s.PHRQZAHL.PHRDIR = fs::current_path().string();  // the exchange folder
    }
    // Runs the equilibration with PHRQRUN returning `status` and `maxerror`.
    void equilibrate(int status, double maxerror) {
        // Each call notes its mode, so the order can be checked: 1 before the run and 0 after it,
        // when the results are put into the concentrations.
        brisol::PhreeqcRoutines r;
        r.stateini = [this](brisol::State& s, int mode) {
            modes.push_back(mode);
            if (mode == 0) s.FELDDESK.FELD045.assign(9, 5.0);
        };
        // Writes 7 and 8 even when it returns a failing status. Only so can the test tell that the
        // old values 1 and 2 were put back.
        r.run = [status, maxerror](brisol::State& s, double, int& st, double& e) {
            s.PHRQZAHL.PHRBREAK -= 1;  // PHRQRUN counts the calls to the next pause
            s.FELDDESK.PHRVALUES[0] = 7.0, s.FELDDESK.PHRVALUES[1] = 8.0;
            st = status;
            e = maxerror;
        };
        brisol::initial_phreeqc(state(), r);
    }
    std::vector<int> modes;
};

TEST_F(InitialPhreeqc, RunStatuses) {
    struct Case {
        int status;
        double maxerror;
        int result, fails;
        std::vector<double> values;
        double conc;
        std::string message;
    };
    const std::string read = " (ERROR during READ Selected Output of PHREEQC !)";
    const std::string end = " (ERROR: END/Error of Selected Output of PHREEQC )";
    // A positive or negative status gives the failing cell by its absolute value: 5 on the 3 x 3
    // grid is row 2, column 2, since 5 = 3 + 2. The number 12 lies beyond the nine cells and
    // prints zeros. Status -10 is no failure but a warning: at an error of 60 the old values
    // return, at 40 the new ones stay, and the concentrations are taken in both.
    const std::vector<Case> cases{
        {0, 1.0, 2, 0, {7, 8, 7, 8}, 5.0, ""},
        {5, 0.0, 1, 1, {1, 2, 1, 2}, 0.0, " in cell k,i,j,m =   1    2    2      5"},
        {-5, 0.0, 1, 1, {1, 2, 1, 2}, 0.0, " in cell k,i,j,m =   1    2    2      5"},
        {-10, 60.0, 1, 0, {1, 2, 1, 2}, 5.0,
         " WARNING: PHREEQC has large ion balance error during initialization (INIT) "
         " max. error =  6.000E+01"},
        {-10, 40.0, 1, 0, {7, 8, 7, 8}, 5.0, " max. error =  4.000E+01"},
        {12, 0.0, 1, 1, {1, 2, 1, 2}, 0.0, " in cell k,i,j,m =   0    0    0     12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        grid();
        set_answers("\n\n");
        equilibrate(c.status, c.maxerror);
        auto& s = state();
        EXPECT_EQ(s.STEUERCOM.PHRRESULT, c.result);
        EXPECT_EQ(s.STEUERCOM.PHRFAILS, c.fails);
        EXPECT_EQ(s.FELDDESK.PHRVALUES, c.values);
        EXPECT_EQ(s.FELDDESK.CONC[8], c.conc);
        EXPECT_EQ(s.FELDDESK.FELD064[0], c.conc);
        // After a failure the call with mode 0 is left out, so the concentrations stay at 0.
        EXPECT_EQ(modes, (c.fails ? std::vector<int>{1} : std::vector<int>{1, 0}));
        EXPECT_TRUE(output_has(c.message)) << output();
        const bool failed = c.fails > 0;
        EXPECT_EQ(output_has("Go on without PHREEQC - calculation or STOP !"), failed);
        if (failed) {
            // The sign of the status selects the text: positive for an error while reading,
            // negative for an early end or error of the output.
            EXPECT_TRUE(output_has(c.status > 0 ? read : end));
        }
        EXPECT_EQ(s.PHRQZAHL.PHRCALLS, 1);
    }
}

TEST_F(InitialPhreeqc, PauseAnswers) {
    for (const auto& [typed, next] : std::vector<std::pair<std::string, int>>{
             {"\n", 1000000}, {"x\n", 1000000}, {"3\n", 3}}) {
        grid();
        set_answers(typed);
        equilibrate(0, 0.0);
        EXPECT_EQ(state().PHRQZAHL.PHRBREAK, next) << typed;
        EXPECT_TRUE(output_has(" Total number of PHREEQC-calls =            1")) << output();
        EXPECT_TRUE(output_has("INPUT: Next break after how many PHREEQC-calls"));
    }
}

}  // namespace

namespace {

// A column of three liquid-filled cells of the two-phase model, the lowest
// inactive: the suppression marks the two gas codes, only the two liquid
// unknowns stay, and the warning names the counts; the run goes on.
TEST_F(ClosingGridTest, SuppressionWarningsOfTheTwoPhaseNumbering) {
    struct Case { std::vector<int> liquid; int status; int nunkl; };
    for (const Case& c : {Case{{1, 1, 0}, -1, 2}}) {
        // Fills the common fields first; everything that differs for a column of three layers with
        // two phases is replaced below, IBOUND included.
        grid({});
        auto& s = state();
        auto& sc = s.STEUERCOM;
        sc.NROW = sc.NCOL = 1;
        sc.NLAY = 3;
        sc.NPhase = 2;
        sc.SUPPRESS = 1;
        s.properties->SATTAB.NDATASET = 1;
        // The cells are full of water, and 1.0 lies above the limit of 0.95 even with the margin
        // of 0.01 added, so gas is suppressed in the two active cells.
        s.properties->SATTAB.SWGAS[0] = 0.95;
        s.properties->SATTAB.SATMARGIN = 0.01;
        auto& f = s.FELDDESK;
        f.IBOUND = c.liquid;
        // The second block holds the gas codes and has to start right behind the three liquid
        // ones, before the array is extended to its full size.
        f.IBOUND.insert(f.IBOUND.end(), {1, 1, 0});
        f.IBOUND.resize(15 * 3, 0);  // three code blocks, then the row table
        f.ICOLIDX.assign(20 * 3 + 1, 0);
        f.SWAT.assign(3, 1.0);
        for (auto* v : {&f.VYL, &f.VXL, &f.VZL, &f.VYG, &f.VXG, &f.VZG}) v->assign(3, 0.0);
        f.RPDOM.assign(6, 1);
        f.IRCH.assign(1, 1);
        f.WELLLIST.assign(30, 0.0);
        f.RIVLIST.assign(10, 0.0);
        f.GHBLIST.assign(10, 0.0);
        f.ICELL12.assign(18 * 3, 0);
        f.ICELLWK.assign(9, 0);
        out_.str("");
        set_answers("\n");
        // The warning alone does not end the run: -1 means it came back normally, with two liquid
        // unknowns left to solve for.
        EXPECT_EQ(run([&] { brisol::number_unknowns(s); }), c.status) << stop_message_;
        EXPECT_TRUE(output_has(" WARNING: Multiple suppression of saturation due to initial "
                               "saturation + dominating phase !\n cell numbers: total, liquid, "
                               "gas, saturation=    3     " + std::to_string(c.nunkl) +
                               "     0     0")) << output();
        EXPECT_EQ(output_has(" ERROR: all cells suppressed, initial saturation and dominating "
                             "phase are incompatible !\tSTOP !!"), c.status == 1);
        // Suppressed gas cells carry -999, which keeps them apart from the lowest cell, whose code
        // 0 is left alone.
        EXPECT_EQ(std::vector<int>(f.IBOUND.begin() + 3, f.IBOUND.begin() + 6),
                  (std::vector<int>{-999, -999, 0}));
        EXPECT_EQ(sc.NSUPCHG, 0);
        EXPECT_EQ(s.ZEITCOM.NUNKL, c.nunkl);
    }
}

}  // namespace
