// Starting an outside program with an argument vector and waiting for its end.
#include "common/outside_program.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <system_error>

extern char** environ;

namespace common {

namespace {

std::string describe(int error) {
    return std::error_code(error, std::generic_category()).message();
}

// Owns the spawn file actions and the output file's descriptor for one start.
struct SpawnSetup {
    posix_spawn_file_actions_t actions;
    int output_fd = -1;
    SpawnSetup() { posix_spawn_file_actions_init(&actions); }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions);
        if (output_fd >= 0) ::close(output_fd);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
};

// Owns the spawn attributes of one start: the program leads a process group
// of its own, so that a time-out ends what it started too.
struct SpawnAttributes {
    posix_spawnattr_t attributes;
    SpawnAttributes() {
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes, 0);
    }
    ~SpawnAttributes() { posix_spawnattr_destroy(&attributes); }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;
};

// Waits for `pid`; with a time limit it polls, sleeping from 1 ms up to
// 50 ms between looks, and when the limit has passed kills the program's
// whole process group (a wrapper script's children with it) before reaping it.
pid_t wait_for(pid_t pid, int& status, double time_limit, bool& timed_out) {
    timed_out = false;
    if (time_limit <= 0.0) {
        pid_t waited;
        do {
            waited = ::waitpid(pid, &status, 0);
        } while (waited < 0 && errno == EINTR);
        return waited;
    }
    using clock = std::chrono::steady_clock;
    const auto deadline = clock::now() + std::chrono::duration<double>(time_limit);
    long nap_ns = 1000000;
    for (;;) {
        const pid_t waited = ::waitpid(pid, &status, WNOHANG);
        if (waited != 0 && !(waited < 0 && errno == EINTR)) return waited;
        if (clock::now() >= deadline) break;
        const timespec nap{0, nap_ns};
        ::nanosleep(&nap, nullptr);
        nap_ns = std::min(2 * nap_ns, 50000000L);
    }
    timed_out = true;
    if (::kill(-pid, SIGKILL) != 0) ::kill(pid, SIGKILL);
    pid_t waited;
    do {
        waited = ::waitpid(pid, &status, 0);
    } while (waited < 0 && errno == EINTR);
    return waited;
}

}  // namespace

// The output file is opened here, relative to this program's current directory
// (not `workdir`), so that an error opening it is reported before anything runs.
// A program name with '/' that is relative is made absolute the same way, since
// the child changes to `workdir` before it starts the program.
ProgramResult run_outside_program(const std::vector<std::string>& argv,
                                  const std::filesystem::path& workdir,
                                  const std::filesystem::path& output_file, bool null_input,
                                  double time_limit) {
    ProgramResult result;
    if (argv.empty() || argv[0].empty()) {
        result.error = "no program given";
        return result;
    }
    std::string program = argv[0];
    if (!workdir.empty() && program.find('/') != std::string::npos && program[0] != '/') {
        std::error_code ec;
        std::filesystem::path absolute = std::filesystem::absolute(program, ec);
        if (!ec) program = absolute.string();
    }

    SpawnSetup setup;
    if (!output_file.empty()) {
        // Without blocking: a FIFO that nobody reads would otherwise hold the open.
        setup.output_fd =
            ::open(output_file.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0644);
        if (setup.output_fd < 0) {
            result.error = "cannot open " + output_file.string() + ": " + describe(errno);
            return result;
        }
        struct stat st {};
        if (::fstat(setup.output_fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            result.error = "cannot open " + output_file.string() + ": not a regular file";
            return result;
        }
        const int flags = ::fcntl(setup.output_fd, F_GETFL);
        if (::ftruncate(setup.output_fd, 0) != 0 ||
            ::fcntl(setup.output_fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
            result.error = "cannot open " + output_file.string() + ": " + describe(errno);
            return result;
        }
        posix_spawn_file_actions_adddup2(&setup.actions, setup.output_fd, STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&setup.actions, setup.output_fd, STDERR_FILENO);
    }
    if (null_input)
        posix_spawn_file_actions_addopen(&setup.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (!workdir.empty()) posix_spawn_file_actions_addchdir_np(&setup.actions, workdir.c_str());

    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);

    SpawnAttributes attributes;
    pid_t pid = 0;
    int error = posix_spawnp(&pid, program.c_str(), &setup.actions, &attributes.attributes,
                             args.data(), environ);
    if (error != 0) {
        result.error = "cannot start " + argv[0] + ": " + describe(error);
        return result;
    }
    result.started = true;

    int status = 0;
    const pid_t waited = wait_for(pid, status, time_limit, result.timed_out);
    if (result.timed_out) {
        result.exit_status = -1;
        result.error = argv[0] + " still running after " + std::to_string(time_limit) + " s, ended";
        return result;
    }
    if (waited < 0) {
        result.error = "lost track of " + argv[0] + ": " + describe(errno);
        return result;
    }
    if (WIFEXITED(status)) {
        result.exit_status = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.exit_status = 128 + WTERMSIG(status);
        result.error = argv[0] + " ended by signal " + std::to_string(WTERMSIG(status));
    }
    return result;
}

}  // namespace common
