// The batch control file: recording, activation, replay and its fall-backs.
#include "brisol/control/batch_control.h"

#include "common/edit_format.h"
#include "common/list_input.h"
#include "common/paths.h"
#include "control_test_support.h"

namespace {

using brisol_test::ControlTest;
namespace fs = std::filesystem;

// Held as a std::string so that it compares directly with the lines read back from batch.con and
// can stand as a first record in the control table below.
const std::string kInactive(brisol::BATCH_INACTIVE_RECORD);

// One question of a dialog, asked the way every dialog of the program asks:
// replayed while IBATCH is set, else typed and recorded with its comment.
struct Question {
    int type;  // 1 integer, 2 real, 3 letter
    const char* comment;
};

struct Answer {
    int i = 0;
    double r = 0.0;
    char c = ' ';
};

// Works on a copy of the type because BATCHREAD reports through that argument: it stays as it was
// when a value was read and becomes -1 when replay has ended. In that case the same question falls
// through to the keyboard, so no answer is skipped at the change of mode.
Answer ask(brisol::State& s, const Question& q) {
    Answer a;
    int type = q.type;
    if (s.STEUERCOM.IBATCH != 0) {
        brisol::BATCHREAD(s, type, a.i, a.r, a.c);
        if (type != -1) return a;
    }
    const std::string typed = common::console::read_required();
    if (q.type == 1) {
        (void)common::read_list(typed, {a.i});
        brisol::batch_record(s, {a.i, q.comment});
    } else if (q.type == 2) {
        (void)common::read_list(typed, {a.r});
        brisol::batch_record(s, {a.r, q.comment});
    } else {
        // An empty line counts as the letter 'n', and of a longer word only the first character is
        // kept.
        a.c = typed.empty() ? 'n' : typed[0];
        // The view is given its length of 1 because a.c is a single character with no terminating
        // zero behind it.
        brisol::batch_record(s, {std::string_view(&a.c, 1), q.comment});
    }
    return a;
}

const Question kDialog[] = {{1, "               Next Stop after stress period ?"},
                            {2, "                  ! Start time in day "},
                            {3, "                  ! Heat exchange at ground"}};

class BatchTest : public ControlTest {
  protected:
    // Unit 5005 is also the value IBATCH takes while replay is on, which is why the tests compare
    // it with 5005 and not with 1.
    void init() { brisol::BATCHINIT(state(), 5005); }
    std::vector<std::string> batch_lines() {
        // The unit is still open here, so its records have to be flushed before the file is read
        // by name.
        state().units.flush(5005);
        return lines_of(read_file("batch.con"));
    }
    // A keyboard run of the three questions, leaving batch.con behind.
    void record_run(const std::string& typed) {
        // The answers must be in place before the questions are asked, and the units are closed at
        // the end so that the next step can rewrite batch.con and open it afresh.
        set_answers(typed);
        init();
        for (const auto& q : kDialog) ask(state(), q);
        state().units.close_all();
    }
    // Changes the control record alone and writes the answers back as they were. The file must
    // already hold at least one line, and it must not be open on a unit.
    void set_first_record(const std::string& record) {
        auto lines = lines_of(read_file("batch.con"));
        lines[0] = record;
        std::string text;
        for (const auto& l : lines) text += l + "\n";
        write_file("batch.con", text);
    }
};

TEST_F(BatchTest, NewFileRecordsEveryAnswerWithItsComment) {
    record_run("7\n2.5\ny\n");
    const auto lines = lines_of(read_file("batch.con"));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0],
              "INACTIVE batch control Brisol, (inactive batch), replace \"INACTIVE\" through "
              "\"ACTIVE\" for activating    !");
    EXPECT_EQ(lines[1], common::list_directed_line({7, kDialog[0].comment}));
    EXPECT_EQ(lines[2], common::list_directed_line({2.5, kDialog[1].comment}));
    EXPECT_EQ(lines[3], common::list_directed_line({"y", kDialog[2].comment}));
    // Value first, then the text naming the question.
    EXPECT_NE(lines[1].find("Next Stop after stress period ?"), std::string::npos);
    int value = 0;
    // One target is given, so the read ends after the number and the question text behind it does
    // no harm. This is what lets a recorded line be replayed.
    EXPECT_EQ(common::read_list(lines[1], {value}), common::IO_OK);
    EXPECT_EQ(value, 7);
}

TEST_F(BatchTest, ActiveFileReplaysTheWholeDialogWithInputClosed) {
    record_run("7\n2.5\ny\n");
    // The record still contains "inactive" further on, at position 31, yet it replays: the first
    // "activ", at position 1, decides.
    set_first_record("ACTIVE batch control Brisol, (inactive batch), replace");
    set_answers("");  // standard input closed: any keyboard read would stop the run
    init();
    auto& s = state();
    EXPECT_EQ(s.STEUERCOM.IBATCH, 5005);
    Answer a1, a2, a3;
    // A result of -1 means the lambda ran to its end without stopping the program; a stop would
    // return its exit status.
    ASSERT_EQ(run([&] {
                  a1 = ask(s, kDialog[0]);
                  a2 = ask(s, kDialog[1]);
                  a3 = ask(s, kDialog[2]);
              }),
              -1)
        << output();
    EXPECT_EQ(a1.i, 7);
    EXPECT_DOUBLE_EQ(a2.r, 2.5);
    EXPECT_EQ(a3.c, 'y');
    // Replay is still on after the last answer. The end of the file is noticed only when a further
    // question is asked.
    EXPECT_EQ(s.STEUERCOM.IBATCH, 5005);
    EXPECT_EQ(output(), "");
    EXPECT_EQ(batch_lines().size(), 4u);  // replay leaves the file as it was
}

TEST_F(BatchTest, EndOfFileGoesOnInDialogueModeAndAppends) {
    // Two answers for three questions, so the third call meets the end of the file.
    write_file("batch.con", "ACTIVE\n 3 ! first\n 4.5 ! second\n");
    set_answers("\nz\n");  // the pause, then the typed letter
    init();
    auto& s = state();
    EXPECT_EQ(ask(s, kDialog[0]).i, 3);
    EXPECT_DOUBLE_EQ(ask(s, kDialog[1]).r, 4.5);
    EXPECT_EQ(ask(s, kDialog[2]).c, 'z');
    EXPECT_EQ(s.STEUERCOM.IBATCH, 0);
    EXPECT_EQ(output(), "\n ****** END of BATCH-file,  Go on in dialogue mode     !\n");
    // The typed letter follows the two replayed records, which keep their original text and are
    // not reformatted.
    const auto lines = batch_lines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1], " 3 ! first");
    EXPECT_EQ(lines[2], " 4.5 ! second");
    EXPECT_EQ(lines[3], common::list_directed_line({"z", kDialog[2].comment}));
}

TEST_F(BatchTest, ReadErrorKeepsACopyAndRecordsFromTheBadRecord) {
    // The second record has no number before its comment, so reading an integer fails there. The
    // third is readable but is not replayed, because the error has already switched to the
    // keyboard.
    write_file("batch.con", "ACTIVE\n 3 ! first\n ! only a comment\n y ! third\n");
    const std::string before = read_file("batch.con");
    set_answers("\n8\ny\n");
    init();
    auto& s = state();
    EXPECT_EQ(ask(s, kDialog[0]).i, 3);
    EXPECT_EQ(ask(s, {1, "! second"}).i, 8);  // unreadable integer: typed instead
    EXPECT_EQ(ask(s, kDialog[2]).c, 'y');
    EXPECT_EQ(output(), "\n ****** ERROR in BATCH-file,  Go on in dialogue mode     !\n");
    const auto lines = batch_lines();
    // Still four lines: the typed 8 took the place of the bad record and the typed letter that of
    // the old third one, so nothing was appended behind them.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1], " 3 ! first");
    EXPECT_EQ(lines[2], common::list_directed_line({8, "! second"}));
    EXPECT_EQ(read_file("batch.con.bak"), before);  // the recorded answers are not lost
}

TEST_F(BatchTest, OneAnswerRecordResetsTheFile) {
    // A control record with a single answer is rejected even though it says ACTIVE; two answers,
    // as in the end-of-file test, are accepted.
    write_file("batch.con", "ACTIVE batch\n 5 ! the only answer\n");
    init();
    EXPECT_EQ(state().STEUERCOM.IBATCH, 0);
    EXPECT_EQ(output(),
              "  Batch control file \"batch.CON\" incorrect     !\n"
              "  Delete it and start with keyboard input     !\n");
    EXPECT_EQ(batch_lines(), std::vector<std::string>{kInactive});
}

TEST_F(BatchTest, MissingFileIsCreatedInactive) {
    init();
    EXPECT_EQ(state().STEUERCOM.IBATCH, 0);
    EXPECT_EQ(batch_lines(), std::vector<std::string>{kInactive});
}

TEST_F(BatchTest, EmptyFileGetsTheInactiveRecord) {
    write_file("batch.con", "");
    init();
    EXPECT_EQ(state().STEUERCOM.IBATCH, 0);
    EXPECT_EQ(batch_lines(), std::vector<std::string>{kInactive});
}

TEST_F(BatchTest, FileLivesInTheInputPath) {
    fs::create_directories("job");
    state().NAMENCOM.INPATH = "job\\";
    // INPATH holds four characters and NINPATH is 5, one more than its length. The backslash has
    // to work as a folder separator on this platform too.
    state().STEUERCOM.NINPATH = 5;
    init();
    state().units.close_all();
    EXPECT_TRUE(fs::exists("job/batch.con"));
    EXPECT_FALSE(fs::exists("batch.con"));
}

struct ControlCase {
    const char* name;
    std::string record1;
    bool replays;
};

// Replay is refused when the first "activ", in upper or lower case, follows directly on "in" and
// starts early enough. With 47 leading x it starts at position 50 and the file is inactive; with
// 49 it starts at 52 and is no longer seen, so the file replays. A record without the word replays
// as well.
const ControlCase kControlCases[] = {
    {"ActiveWithoutIn", "ACTIVE batch control Brisol, (inactive batch)", true},
    {"InactiveRecord", kInactive, false},
    {"InactiveLowerCase", "inactive", false},
    {"MixedCaseIn", "iNActive answers", false},
    {"Deactivated", "deactivated", true},
    {"ActivAtPositionTwo", " active", true},
    {"NoActivAtAll", "replay these answers", true},
    {"ActivBeyondPositionFifty", std::string(50, 'x') + "inactive", true},
    {"ActivAtPositionFiftyTwo", std::string(49, 'x') + "inactive", true},
    {"InactivAtPositionFifty", std::string(47, 'x') + "inactive", false},
};

void PrintTo(const ControlCase& c, std::ostream* os) {
    *os << c.name;
}

class BatchControlRecordTest : public BatchTest,
                               public ::testing::WithParamInterface<ControlCase> {};

TEST_P(BatchControlRecordTest, DecidesBetweenReplayAndRecording) {
    const auto& c = GetParam();
    // Two answers are needed, since a file with only one would be reset whatever its control
    // record says.
    write_file("batch.con", c.record1 + "\n 5 ! one\n n ! two\n");
    init();
    auto& s = state();
    if (c.replays) {
        EXPECT_EQ(s.STEUERCOM.IBATCH, 5005);
        int type = 1, i = 0;
        double r = 0.0;
        char ch = ' ';
        brisol::BATCHREAD(s, type, i, r, ch);
        // An unchanged type is the sign of a successful read; -1 would mean that replay had ended.
        EXPECT_EQ(type, 1);
        EXPECT_EQ(i, 5);  // positioned before the first answer
        type = 3;
        brisol::BATCHREAD(s, type, i, r, ch);
        EXPECT_EQ(ch, 'n');
    } else {
        EXPECT_EQ(s.STEUERCOM.IBATCH, 0);
        EXPECT_EQ(batch_lines(), std::vector<std::string>{kInactive});  // older records discarded
    }
}

// The case names become part of the test names, so they must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(FirstRecords, BatchControlRecordTest, ::testing::ValuesIn(kControlCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BatchTest, ReplayedAnswerFormsAndUnknownType) {
    write_file("batch.con", "ACTIVE\n\n 5  ! number\nyes ! a longer word\n");
    init();
    auto& s = state();
    int type = 1, i = 0;
    double r = 0.0;
    char c = ' ';
    brisol::BATCHREAD(s, type, i, r, c);  // the blank record is passed over
    EXPECT_EQ(i, 5);
    // Had this call consumed a record, "yes" would be gone and the letter read below could not
    // return 'y'.
    type = 7;  // reads nothing
    brisol::BATCHREAD(s, type, i, r, c);
    EXPECT_EQ(type, 7);
    type = 3;
    brisol::BATCHREAD(s, type, i, r, c);
    EXPECT_EQ(c, 'y');
    EXPECT_EQ(s.STEUERCOM.IBATCH, 5005);
}

}  // namespace
