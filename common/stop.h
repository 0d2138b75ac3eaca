// Stopping a run: the one exception type of the suite and the main wrapper.
//
// A routine that must end the program (an input error after its message, a
// broken invariant, console input that ended) throws `Stop`. Only `run_main`
// catches it: it closes every open unit so that no written record is lost,
// prints the end-of-run line and returns the exit status
//   0 normal end, 1 stop on an error, 2 console input ended or refused (and a
//   command line the programs do not take).
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace common {

class UnitTable;

enum ExitStatus : int { EXIT_NORMAL = 0, EXIT_ERROR = 1, EXIT_INPUT_ENDED = 2, EXIT_USAGE = 2 };

/// Thrown to end the run; `message` (may be empty) is written to the console by run_main.
struct Stop {
    int status = EXIT_ERROR;
    std::string message;
};

/// Ends the run with the given exit status; a non-empty message is printed first.
[[noreturn]] void stop_run(int status = EXIT_ERROR, std::string_view message = {});

/// Ends the run because standard input ended where an answer was required.
[[noreturn]] void stop_input_ended();

/// Reports a broken invariant (a bug, not bad input) and stops with status 1.
[[noreturn]] void verify_failed(const char* file, int line, std::string_view what);

/// The programs take no command-line arguments (the job folder is the working
/// directory, the answers come on standard input). With any argument this
/// writes the one-line usage of `program` to standard error and returns
/// false; the caller then exits with status 2 before it touches a file.
bool without_arguments(int argc, const char* const* argv, std::string_view program);

/// Runs a program body: switches on flush-to-zero, catches Stop, closes all
/// units of `units`, prints the end-of-run line and returns the exit status.
/// Any other exception, and a unit whose records cannot be written on
/// closing, is reported and gives status 1.
int run_main(UnitTable& units, const std::function<void()>& body);

}  // namespace common

#define VERIFY(cond, msg)                                      \
    do {                                                       \
        if (!(cond)) ::common::verify_failed(__FILE__, __LINE__, (msg)); \
    } while (0)
