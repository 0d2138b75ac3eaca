// Starting an outside program and waiting for it.
//
// The program is started with an argument vector (posix_spawn), never through
// a shell, so blanks, quotes, ';' and '$' in arguments arrive unchanged.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace common {

struct ProgramResult {
    bool started = false;    ///< false when the program could not be started
    bool timed_out = false;  ///< the program was ended after the time limit
    int exit_status = -1;    ///< the exit status; 128 + n when ended by signal n
    std::string error;       ///< why it could not be started or did not end normally
};

/// Runs argv[0] (looked up in PATH when it has no '/') with the arguments
/// argv[1..] in `workdir` (the current directory when empty) and waits for it.
/// Standard output and error go to `output_file` when one is given (it must
/// be a regular file or not exist); with `null_input` standard input is the
/// null device (a program asking for a typed line then reads its end instead
/// of waiting). The program leads a process group of its own. With
/// `time_limit` > 0 (seconds) a program still running after it is killed
/// together with its process group (what it started, unless that left the
/// group) and reaped, and the result says `timed_out`.
ProgramResult run_outside_program(const std::vector<std::string>& argv,
                                  const std::filesystem::path& workdir = {},
                                  const std::filesystem::path& output_file = {},
                                  bool null_input = false, double time_limit = 0.0);

}  // namespace common
