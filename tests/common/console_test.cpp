// The console: code page conversion, answers at the end of input, and a real
// program driven through its standard input.
#include "common/console.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "common/stop.h"
#include "tests/support/pseudo_terminal.h"

// Tests the console at two levels. The in-process cases convert bytes between CP1252 and UTF-8, or
// swap the console's streams for string streams and look at what was read, written or thrown. The
// driver cases start a separate program, feed its standard input from a file or a pseudo-terminal,
// and compare its exit status and its whole standard output. The stream redirection belongs to the
// console module, not to the fixture, so a test has to set it before its first console call, and
// the fixture takes it back afterwards.
extern char** environ;

namespace {

namespace fs = std::filesystem;
namespace console = common::console;

// Both directions are checked on each pair, so only text that survives the round trip belongs
// here; a character that turns into "?" would fail the way back.
struct CodePageCase {
    std::string cp1252;
    std::string utf8;
};

// Byte escapes are not re-encoded by the compiler, so both columns are exact bytes.
const CodePageCase kCodePage[] = {
    {"plain ASCII 09 ~", "plain ASCII 09 ~"},
    {"\xB0" "C", "\xC2\xB0" "C"},                // degree sign
    {"\xE4\xF6\xFC\xC4\xDF", "\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x84\xC3\x9F"},  // äöüÄß
    {"\x80", "\xE2\x82\xAC"},                   // euro sign
    {"\x9F", "\xC5\xB8"},                       // Y with diaeresis
    {"\x96\x97", "\xE2\x80\x93\xE2\x80\x94"},  // en and em dash
    {"\x81\x8D\x8F\x90\x9D", "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"},  // undefined bytes
    {"\xA0\xFF", "\xC2\xA0\xC3\xBF"},
};

TEST(ConsoleCodePage, ConvertsBothWays) {
    for (const auto& c : kCodePage) {
        EXPECT_EQ(console::cp1252_to_utf8(c.cp1252), c.utf8);
        EXPECT_EQ(console::utf8_to_cp1252(c.utf8), c.cp1252);
    }
    std::string every_byte;
    // The counter is an int because a char type could not reach 256 to end the loop. Zero is left
    // out. The round trip includes the five bytes CP1252 leaves undefined, which map to the code
    // points of the same value (0x81 becomes C2 81).
    for (int b = 1; b < 256; ++b) every_byte += static_cast<char>(b);
    EXPECT_EQ(console::utf8_to_cp1252(console::cp1252_to_utf8(every_byte)), every_byte);
}

// Two rules meet here: malformed UTF-8 passes through byte for byte, while a well-formed character
// outside the code page becomes a single "?", whatever its length. So the five bytes of the last
// case shrink to two, but E4 followed by "r", a lead byte lacking its continuation, stays.
TEST(ConsoleCodePage, TypedBytesThatAreNotUtf8StayAsTheyAre) {
    const std::pair<std::string, std::string> cases[] = {
        {"\xE4" "rger", "\xE4" "rger"},          // a CP1252 answer typed as such
        {"ab\xC3", "ab\xC3"},                    // sequence cut at the end
        {"\xC3(", "\xC3("},                      // lead byte without continuation
        {"\xC0\xAF", "\xC0\xAF"},                // overlong form
        {"\xED\xA0\x80", "\xED\xA0\x80"},        // surrogate
        {"\xE2\x98\x83", "?"},                   // valid, but not in the code page
        {"\xF0\x9F\x98\x80!", "?!"},             // four-byte sequence
    };
    for (const auto& [typed, expected] : cases) {
        EXPECT_EQ(console::utf8_to_cp1252(typed), expected);
    }
}

class ConsoleTest : public ::testing::Test {
protected:
    // Replacing the text does not reset the stream's end-of-file state, so clear() is needed
    // before a stream that was read to its end can be used again. Output is not emptied and adds
    // up over several calls.
    void feed(const std::string& typed) {
        in_.str(typed);
        in_.clear();
        console::redirect_for_tests(&in_, &out_);
    }
    // Runs before the fixture's members are destroyed, so the console is not left pointing at dead
    // streams.
    void TearDown() override { console::redirect_for_tests(nullptr, nullptr); }

    std::istringstream in_;
    std::ostringstream out_;
};

TEST_F(ConsoleTest, LinesLoseTheirLineEnds) {
    feed("first\r\nsecond\n\nlast without end");
    EXPECT_EQ(console::read_line(), "first");
    EXPECT_EQ(console::read_line(), "second");
    EXPECT_EQ(console::read_line(), "");
    // A blank line is an empty string and not the end of input; only a read that finds nothing at
    // all gives nullopt. The last line counts although it has no line end.
    EXPECT_FALSE(console::input_ended());
    EXPECT_EQ(console::read_line(), "last without end");
    EXPECT_EQ(console::read_line(), std::nullopt);
    EXPECT_TRUE(console::input_ended());
}

TEST_F(ConsoleTest, EndOfInputNeverHangs) {
    feed("");
    console::pause(" Go on with RETURN !");
    EXPECT_EQ(out_.str(), " Go on with RETURN !\n");
    // At the end of input an optional answer looks like a bare RETURN, so the caller's default
    // applies; a required answer has no default and stops instead.
    EXPECT_EQ(console::read_answer(), "");
    try {
        console::read_required();
        // FAIL returns from the test and does not throw here, so the handler below cannot swallow
        // it.
        FAIL() << "read_required returned at the end of input";
    } catch (const common::Stop& stop) {
        EXPECT_EQ(stop.status, common::EXIT_INPUT_ENDED);
        EXPECT_EQ(stop.message, "console input ended");
    }
}

TEST_F(ConsoleTest, TypedLineBeyondOneMebibyteStops) {
    // The limit counts characters without the line end: exactly MAX_ANSWER passes, one more stops.
    // The second line has no line end, so the limit must also hold for a line cut off by the end
    // of input.
    feed(std::string(console::MAX_ANSWER, 'a') + "\n" + std::string(console::MAX_ANSWER + 1, 'b'));
    EXPECT_EQ(console::read_line()->size(), console::MAX_ANSWER);
    try {
        console::read_line();
        FAIL() << "an over-long line was read";
    } catch (const common::Stop& stop) {
        EXPECT_EQ(stop.status, common::EXIT_ERROR);
        EXPECT_EQ(stop.message, "ERROR: console input line longer than 1 MiB");
    }
}

TEST_F(ConsoleTest, PauseTakesExactlyOneLine) {
    feed("ignored\nanswer\n");
    console::pause(" Weiter mit ENTER !");
    EXPECT_EQ(console::read_required(), "answer");
}

TEST_F(ConsoleTest, FormattedAndListDirectedWrites) {
    feed("");
    console::write(" Value:");
    console::write_formatted("(I5,2X,A)", {42, "ok"});
    // One descriptor for two values: the format is used again for the second value and starts a
    // new line, giving "  1" and "  2" on lines of their own.
    console::write_formatted("(I3)", {1, 2});
    console::write_list({7});
    EXPECT_EQ(out_.str(), " Value:   42  ok\n  1\n  2\n" + common::list_directed_line({7}) + "\n");
}

// Runs the console driver with `typed` as its standard input.
struct DriverRun {
    // Stays -1 when the program cannot be started or is ended by a signal, which no expected
    // status equals.
    int status = -1;
    std::string output;
};

// The folder carries the running test's name, so different tests do not overwrite each other's
// files. Only standard output is caught; anything the program sent to standard error would not be
// compared.
DriverRun run_driver(const std::string& typed, bool terminal = false) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const fs::path dir = fs::path(TEST_BINARY_DIR) / (std::string("console_") + info->name());
    fs::create_directories(dir);
    const fs::path input = dir / "typed.txt", output = dir / "stdout.txt";
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // child opens the file.
    std::ofstream(input, std::ios::binary) << typed;

    test_terminal::Keyboard keyboard;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (terminal) {
        posix_spawn_file_actions_adddup2(&actions, keyboard.slave(), 0);
    } else {
        posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
    }
    // A file rather than a pipe: the child cannot block on a full pipe while the parent waits for
    // it to end.
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    // argv takes pointers to non-const char, hence a writable copy of the path.
    char program[] = CONSOLE_DRIVER;
    char* argv[] = {program, nullptr};
    pid_t pid = 0;
    DriverRun run;
    const int rc = posix_spawn(&pid, program, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return run;
    if (terminal) {
        // Must follow the spawn, because the child's descriptor 0 is duplicated from the slave
        // while the file actions run.
        keyboard.release_slave();
        keyboard.type(typed);
    }
    int wstatus = 0;
    // Waiting comes before reading, so the output file is complete when it is opened.
    if (waitpid(pid, &wstatus, 0) == pid && WIFEXITED(wstatus)) run.status = WEXITSTATUS(wstatus);
    std::ifstream in(output, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    run.output = all.str();
    fs::remove_all(dir);
    return run;
}

struct DriverCase {
    const char* what;
    std::string typed;
    int status;
    std::string output;
};

// The driver's last line in UTF-8.
const std::string kHighBytes =
    "\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F side by side, the euro \xE2\x82\xAC amid text, "
    "\xC2\xB0\n";

TEST(ConsoleDriver, AnswersFromStandardInput) {
    const std::string asked = " Go on with RETURN !\n Number of layers (5): ";
    // Typed text is not echoed into the output, so the reply follows its question on the same
    // line. In the refusal case the pause takes the blank line, "x" is refused, and the program
    // stops with "7" still unread.
    const DriverCase cases[] = {
        {"all answers typed", "\n7\nMy Job\n", 0,
         asked + " layers = [7]\n Name of the job:  job = [My Job]\n"
                 " Temperature in \xC2\xB0"
                 "C\n" + kHighBytes + " Program finished.\n"},
        {"CRLF line ends", "\r\n7\r\nMy Job\r\n", 0,
         asked + " layers = [7]\n Name of the job:  job = [My Job]\n"
                 " Temperature in \xC2\xB0"
                 "C\n" + kHighBytes + " Program finished.\n"},
        {"a UTF-8 answer comes back unchanged",
         "\n\nGr\xC3\xBC\xC3\x9F"
         "e",
         0,
         asked + " layers = [5]\n Name of the job:  job = [Gr\xC3\xBC\xC3\x9F"
                 "e]\n"
                 " Temperature in \xC2\xB0"
                 "C\n" + kHighBytes + " Program finished.\n"},
        {"input ends at the required question", "\n\n", 2,
         asked + " layers = [5]\n Name of the job: console input ended\n Program finished.\n"},
        {"empty input: the pause goes on, the default is taken, then the stop", "", 2,
         asked + " layers = [5]\n Name of the job: console input ended\n Program finished.\n"},
        {"a refused answer from a file stops: the next line is no new try", "\nx\n7\nMy Job\n", 2,
         asked + " not a number !\nconsole input refused: \"x\" (answers from a file or a pipe are "
                 "not asked again)\n Program finished.\n"},
        {"a refused last line without its line end", "\nx", 2,
         asked + " not a number !\nconsole input refused: \"x\" (answers from a file or a pipe are "
                 "not asked again)\n Program finished.\n"},
    };
    for (const auto& c : cases) {
        const DriverRun run = run_driver(c.typed);
        EXPECT_EQ(run.status, c.status) << c.what;
        EXPECT_EQ(run.output, c.output) << c.what;
    }
}

// Typed at a terminal, a refused answer is asked again; the end of the
// typing at the question asked again stops as the end of any input does.
TEST(ConsoleDriver, AnswersTypedAtATerminal) {
    // Only finds out whether a pseudo-terminal can be opened; every run below makes its own.
    test_terminal::Keyboard probe;
    if (probe.slave() < 0) GTEST_SKIP() << "no pseudo-terminals on this machine";
    const std::string asked = " Go on with RETURN !\n Number of layers (5): ";
    // In the second case the pause takes the blank line, "x" is refused and the question returns.
    // The read then meets the end and yields an empty answer, so the default 5 is taken, and the
    // required name stops the program with status 2.
    const DriverCase cases[] = {
        {"asked again, then answered", "\nx\n7\nMy Job\n", 0,
         asked +
             " not a number !\n Number of layers (5):  layers = [7]\n Name of the job:  job = [My "
             "Job]\n Temperature in \xC2\xB0"
             "C\n" + kHighBytes + " Program finished.\n"},
        {"the typing ends at the question asked again", "\nx\n", 2,
         asked + " not a number !\n Number of layers (5):  layers = [5]\n Name of the job: console "
                 "input ended\n Program finished.\n"},
    };
    for (const auto& c : cases) {
        const DriverRun run = run_driver(c.typed, true);
        EXPECT_EQ(run.status, c.status) << c.what;
        EXPECT_EQ(run.output, c.output) << c.what;
    }
}

// In-process callers (the dialogs' unit tests) say whether their scripted
// answers stand for a terminal or for a file.
TEST_F(ConsoleTest, AskAgainReturnsOnlyAtATerminal) {
    // An empty stop means that ask_again has to return; otherwise it holds the exact message
    // expected.
    struct Case {
        const char* what;
        bool terminal;
        std::string typed;
        int reads;
        std::optional<std::string> stop;
    } cases[] = {
        {"terminal", true, "x\ny\n", 1, std::nullopt},
        {"file", false, "x\ny\n", 1,
         "console input refused: \"x\" (answers from a file or a pipe are not asked again)"},
        {"file, input ended", false, "", 1, "console input ended"},
        {"terminal, input ended", true, "", 1, "console input ended"},
        {"a long refused line is cut", false, std::string(100, 'z') + "\n", 1,
         "console input refused: \"" + std::string(60, 'z') +
             "...\" (answers from a file or a pipe are not asked again)"},
    };
    for (const Case& c : cases) {
        in_.str(c.typed);
        in_.clear();
        // Set up by hand instead of through feed, which cannot pass the terminal flag.
        console::redirect_for_tests(&in_, &out_, c.terminal);
        // The answer has to be read first, since ask_again quotes the last one in its message, cut
        // to 60 characters plus dots when longer.
        for (int i = 0; i < c.reads; ++i) console::read_answer();
        try {
            console::ask_again();
            // Reached only when ask_again returned, so a case that expects a stop fails here.
            EXPECT_FALSE(c.stop) << c.what;
        } catch (const common::Stop& stop) {
            // An ASSERT, because the message is dereferenced below and an unexpected stop must
            // leave the test first.
            ASSERT_TRUE(c.stop) << c.what << ": " << stop.message;
            EXPECT_EQ(stop.status, common::EXIT_INPUT_ENDED) << c.what;
            EXPECT_EQ(stop.message, *c.stop) << c.what;
        }
    }
}

}  // namespace
