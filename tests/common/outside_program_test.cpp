// Outside programs start from an argument vector, never through a shell.
#include "common/outside_program.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Starts real processes through run_outside_program and judges them by the returned result, the
// output file and, for time limits, the process table. Most runs use one helper program, whose
// first argument can select a behaviour such as an exit status, a signal or a long sleep. Each
// test works in a fresh directory that is removed afterwards. Where a process must be gone, it
// first leaves its pid in a file, which the test reads after the call returns.
const std::string kEcho = ECHO_ARGS_PATH;

class OutsideProgram : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and test name keep tests that run at the same time out of each other's
        // directory.
        dir_ = fs::path(TEST_BINARY_DIR) /
               ("outside_program_test_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A directory left by an earlier run under the same process id would bring old files into
        // the test.
        fs::remove_all(dir_);
        // The blank in the name is deliberate: the working directory must survive it as well.
        fs::create_directories(dir_ / "work dir");
    }
    void TearDown() override { fs::remove_all(dir_); }

    // A file that cannot be opened reads as empty text, so a missing output fails the comparison
    // and throws nothing.
    static std::string contents(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    fs::path dir_;
};

TEST_F(OutsideProgram, ArgumentsArriveUnchanged) {
    // A shell would change nearly all of these by splitting, expanding or removing quotes, and
    // would drop the empty one.
    const std::vector<std::string> args = {"two words",
                                           "'single'",
                                           "\"double\"",
                                           "x; touch injected",
                                           "$HOME",
                                           "${PATH}",
                                           "`touch injected`",
                                           "$(touch injected)",
                                           "*",
                                           "a|b&c>d<e",
                                           "back\\slash",
                                           "tab\there",
                                           "",
                                           "  ",
                                           "\xE4\xB0" /* CP1252 bytes */,
                                           "--not-an-option"};
    std::vector<std::string> argv = {kEcho};
    argv.insert(argv.end(), args.begin(), args.end());
    const fs::path out = dir_ / "echo.txt";

    common::ProgramResult r = common::run_outside_program(argv, dir_, out);
    ASSERT_TRUE(r.started) << r.error;
    EXPECT_EQ(r.exit_status, 0);
    std::string expected;
    // The length in front makes blanks and empty arguments visible: "two words" is expected as
    // "9:two words" and the empty argument as "0:".
    for (const std::string& a : args) expected += std::to_string(a.size()) + ":" + a + "\n";
    EXPECT_EQ(contents(out), expected);
    // A command run by a shell would leave its file in the child's directory; the second check
    // covers the caller's own.
    EXPECT_FALSE(fs::exists(dir_ / "injected"));
    EXPECT_FALSE(fs::exists("injected"));
}

TEST_F(OutsideProgram, ExitStatusComesBack) {
    // 0 and 255 are the ends of the range an exit status can carry.
    for (int status : {0, 3, 255}) {
        common::ProgramResult r =
            common::run_outside_program({kEcho, "--exit", std::to_string(status)});
        EXPECT_TRUE(r.started) << r.error;
        EXPECT_EQ(r.exit_status, status);
    }
    common::ProgramResult r = common::run_outside_program({kEcho, "--signal"});
    EXPECT_TRUE(r.started);
    // Death by signal is reported as 128 plus the signal number, here 143, and the program still
    // counts as started.
    EXPECT_EQ(r.exit_status, 128 + 15);
    EXPECT_NE(r.error.find("signal 15"), std::string::npos) << r.error;
}

TEST_F(OutsideProgram, BareNameIsLookedUpInPath) {
    EXPECT_EQ(common::run_outside_program({"true"}).exit_status, 0);
    EXPECT_EQ(common::run_outside_program({"false"}).exit_status, 1);
}

TEST_F(OutsideProgram, MissingProgramIsNotStarted) {
    // The first name has no slash and fails in the PATH search; the second is a path to a file
    // that does not exist. Both errors must name the program.
    for (const std::string& program :
         {std::string("no_such_program_listio"), (dir_ / "no_such_program").string()}) {
        common::ProgramResult r = common::run_outside_program({program, "arg"});
        EXPECT_FALSE(r.started) << program;
        EXPECT_NE(r.error.find(program), std::string::npos) << r.error;
    }
    EXPECT_FALSE(common::run_outside_program({}).started);
    EXPECT_FALSE(common::run_outside_program({kEcho}, dir_ / "no such dir").started);
}

// The child runs in the given directory; a relative program path and the
// output file are taken from the caller's current directory.
TEST_F(OutsideProgram, RunsInTheWorkingDirectory) {
    const fs::path work = dir_ / "work dir";
    const fs::path out = dir_ / "cwd.txt";
    std::string relative = fs::relative(kEcho, fs::current_path()).string();
    // If the helper lies in the current directory, the relative path is a bare name and would be
    // looked up in PATH; "./" keeps it a path.
    if (relative.find('/') == std::string::npos) relative = "./" + relative;

    common::ProgramResult r = common::run_outside_program({relative, "--cwd"}, work, out);
    ASSERT_TRUE(r.started) << r.error;
    EXPECT_EQ(r.exit_status, 0);
    // canonical resolves symbolic links, as the directory reported by the child does.
    EXPECT_EQ(contents(out), fs::canonical(work).string() + "\n");
}

TEST_F(OutsideProgram, OutputFileTakesBothStreamsAndIsRewritten) {
    const fs::path out = dir_ / "out.txt";
    // The old text is longer than the new output, so a file that was not truncated would show its
    // tail. The temporary stream is closed at the end of this statement, before the program runs.
    std::ofstream(out) << "an older and much longer content\nthat must go\n";
    common::ProgramResult r =
        common::run_outside_program({kEcho, "--stderr", "to stderr"}, {}, out);
    ASSERT_TRUE(r.started) << r.error;
    EXPECT_EQ(contents(out), "out\nto stderr\n");

    // The parent directory is missing and is not created, so the run is refused with the output
    // path in the error.
    const fs::path unwritable = dir_ / "missing" / "out.txt";
    r = common::run_outside_program({kEcho, "x"}, {}, unwritable);
    EXPECT_FALSE(r.started);
    EXPECT_NE(r.error.find(unwritable.string()), std::string::npos) << r.error;
}

// A program still running at the time limit is killed and reaped; one that
// ends in time is not touched by the limit.
TEST_F(OutsideProgram, TimeLimitEndsTheProgram) {
    const fs::path pidfile = dir_ / "pid";
    common::ProgramResult r =
        common::run_outside_program({kEcho, "--sleep", pidfile.string()}, {}, {}, false, 0.3);
    EXPECT_TRUE(r.started);
    EXPECT_TRUE(r.timed_out);
    EXPECT_NE(r.error.find("still running after"), std::string::npos) << r.error;
    long pid = 0;
    std::ifstream(pidfile) >> pid;
    // Must stop the test: kill with pid 0 would address the test's own process group and succeed.
    ASSERT_GT(pid, 0);
    // Signal 0 delivers nothing and only asks whether the process exists. It also succeeds for a
    // zombie, so ESRCH shows that the child was reaped too.
    EXPECT_EQ(::kill(pid_t(pid), 0), -1);  // gone, and no zombie left
    EXPECT_EQ(errno, ESRCH);

    r = common::run_outside_program({kEcho, "--exit", "4"}, {}, {}, false, 30.0);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_status, 4);
}

// True when process `pid` has ended: no such process, or one that is only
// waiting to be reaped (a zombie, state Z in /proc).
bool process_ended(long pid) {
    // Another failure, such as a lack of permission, means that the process still exists.
    if (::kill(pid_t(pid), 0) != 0) return errno == ESRCH;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    std::getline(stat, text);
    // The state follows the program name in parentheses, and that name may itself contain blanks
    // or ')'. Searching from the end finds the right one: in "12 (a) b) Z 1" the state is two
    // places after the last ')'. If the process vanishes before the file is read, the text is
    // empty and the answer is false until the next look.
    const std::size_t close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'Z';
}

// A wrapper script whose child sleeps: at the time limit the script's whole
// process group ends, its child with it, not the script alone.
TEST_F(OutsideProgram, TimeLimitEndsTheChildrenOfAWrapperScript) {
    const fs::path pidfile = dir_ / "child.pid";
    const fs::path script = dir_ / "wrapper.sh";
    // The script puts the helper in the background and waits for it, so both are alive at the
    // limit. The stream must be closed before the script is started, since Linux refuses to
    // execute a file that is open for writing.
    std::ofstream(script) << "#!/bin/sh\n'" << kEcho << "' --sleep '" << pidfile.string()
                          << "' &\nwait\n";
    fs::permissions(script, fs::perms::owner_all);
    // The longer limit gives the shell time to start the child and the child time to write its
    // pid.
    const common::ProgramResult r =
        common::run_outside_program({script.string()}, {}, {}, false, 1.0);
    EXPECT_TRUE(r.started);
    EXPECT_TRUE(r.timed_out);
    long pid = 0;
    std::ifstream(pidfile) >> pid;
    ASSERT_GT(pid, 0) << "the child did not start within the time limit";
    bool ended = false;
    // The sleeper is not the test's own child and cannot be waited for, so it is polled: 200
    // looks, 10 ms apart, or about 2 seconds.
    for (int look = 0; look < 200 && !ended; ++look) {
        ended = process_ended(pid);
        if (!ended) ::usleep(10000);
    }
    EXPECT_TRUE(ended) << "the sleeping child " << pid << " of the wrapper still runs";
    // Keeps a failed test from leaving the sleeper behind. Once it has ended it is not signalled,
    // because its pid may already belong to another process.
    if (!ended) ::kill(pid_t(pid), SIGKILL);
}

// An output file that is a FIFO is refused at once instead of blocking the open.
TEST_F(OutsideProgram, OutputFileThatIsAFifoIsRefused) {
    const fs::path fifo = dir_ / "out.fifo";
    // Nobody opens this FIFO for reading, so an ordinary open for writing would wait forever.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ::alarm(20);  // a blocking open would hang the test: end it instead
    const common::ProgramResult r = common::run_outside_program({kEcho, "x"}, {}, fifo);
    ::alarm(0);
    EXPECT_FALSE(r.started);
    EXPECT_NE(r.error.find(fifo.string()), std::string::npos) << r.error;
}

}  // namespace
