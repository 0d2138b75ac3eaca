// End-to-end Brisol jobs: each case runs the program in a fresh copy of its
// input folder (tests/jobs/brisol/<case>/input, else examples/brisol/<case>)
// with answers.txt as standard input, standard output and error captured in
// console.txt, and compares with tests/jobs/brisol/<case>/expected/:
//   status          the exit status
//   contains/<file> records that must appear, one after the other as a block,
//                   in the file of that name in the work folder
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

std::string file_text(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> records_of(const fs::path& file) {
    std::vector<std::string> records;
    std::istringstream in(file_text(file));
    for (std::string r; std::getline(in, r);) records.push_back(r);
    return records;
}

// Runs `program` in `workdir`, standard input from `input`, standard output
// and error into `output`; returns the exit status (-1 when it did not start
// or did not end normally).
int run_program(const fs::path& program, const fs::path& workdir, const fs::path& input,
                const fs::path& output) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, workdir.c_str());
    posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    const std::string path = program.string();
    std::vector<char*> argv{const_cast<char*>(path.c_str()), nullptr};
    pid_t pid = 0;
    const int started = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) return -1;
    int wstatus = 0;
    if (waitpid(pid, &wstatus, 0) != pid || !WIFEXITED(wstatus)) return -1;
    return WEXITSTATUS(wstatus);
}

// Position of `block` as consecutive records in `records`, or npos.
std::size_t find_block(const std::vector<std::string>& records,
                       const std::vector<std::string>& block) {
    if (block.size() > records.size()) return std::string::npos;
    for (std::size_t i = 0; i + block.size() <= records.size(); ++i)
        if (std::equal(block.begin(), block.end(), records.begin() + std::ptrdiff_t(i))) return i;
    return std::string::npos;
}

class BrisolJob : public ::testing::TestWithParam<const char*> {};

TEST_P(BrisolJob, RunsAsExpected) {
    const std::string name = GetParam();
    const fs::path cases = fs::path(SUITE_SOURCE_DIR) / "tests/jobs/brisol" / name;
    fs::path input = cases / "input";
    if (!fs::exists(input)) input = fs::path(SUITE_SOURCE_DIR) / "examples/brisol" / name;
    ASSERT_TRUE(fs::is_directory(input)) << input;
    const fs::path work = fs::path(TEST_BINARY_DIR) / "jobs" / name;
    fs::remove_all(work);
    fs::create_directories(work);
    fs::copy(input, work, fs::copy_options::recursive);
    if (!fs::exists(work / "answers.txt")) std::ofstream(work / "answers.txt");

    const int status =
        run_program(BRISOL_PROGRAM, work, work / "answers.txt", work / "console.txt");
    const fs::path expected = cases / "expected";
    EXPECT_EQ(std::to_string(status) + "\n", file_text(expected / "status"))
        << "console of the run:\n"
        << file_text(work / "console.txt");
    for (const auto& entry : fs::directory_iterator(expected / "contains")) {
        const fs::path produced = work / entry.path().filename();
        ASSERT_TRUE(fs::exists(produced)) << produced << " was not written";
        EXPECT_NE(find_block(records_of(produced), records_of(entry.path())), std::string::npos)
            << produced << " does not hold the records of " << entry.path();
    }
}

INSTANTIATE_TEST_SUITE_P(Jobs, BrisolJob, ::testing::Values("drained_aquifer", "tracer_column", "shell_transport",
                                                            "shell_without_btn"));

}  // namespace
