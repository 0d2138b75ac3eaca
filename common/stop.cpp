// Stopping a run and the main wrapper that turns a stop into the exit status.
#include "common/stop.h"

#include <exception>
#include <iostream>
#include <string>

#include "common/clock.h"
#include "common/console.h"
#include "common/units.h"

namespace common {

namespace {

// The source file named relative to the source tree, so that a report of a
// broken invariant does not carry the build machine's directories.
std::string_view source_relative(const char* file) {
    std::string_view name(file ? file : "");
#ifdef SUITE_SOURCE_DIR
    const std::string_view root(SUITE_SOURCE_DIR);
    if (!root.empty() && name.substr(0, root.size()) == root) {
        name.remove_prefix(root.size());
        while (!name.empty() && name.front() == '/') name.remove_prefix(1);
    }
#endif
    // A build that hands the compiler relative paths (a compiler cache does)
    // gives names such as "../../common/stop.cpp": drop the leading steps.
    while (name.substr(0, 3) == "../" || name.substr(0, 2) == "./")
        name.remove_prefix(name.front() == '.' && name[1] == '/' ? 2 : 3);
    return name;
}

}  // namespace

void stop_run(int status, std::string_view message) {
    throw Stop{status, std::string(message)};
}

void stop_input_ended() { throw Stop{EXIT_INPUT_ENDED, "console input ended"}; }

void verify_failed(const char* file, int line, std::string_view what) {
    std::string message = "INTERNAL ERROR at ";
    message += source_relative(file);
    message += ':';
    message += std::to_string(line);
    message += ": ";
    message += what;
    throw Stop{EXIT_ERROR, std::move(message)};
}

bool without_arguments(int argc, const char* const* argv, std::string_view program) {
    (void)argv;
    if (argc <= 1) return true;
    std::cerr << "usage: " << program << " (run in the job folder, answers on standard input)\n";
    return false;
}

int run_main(UnitTable& units, const std::function<void()>& body) {
    int status = EXIT_NORMAL;
    try {
        enable_flush_to_zero();
        body();
    } catch (const Stop& stop) {
        if (!stop.message.empty()) console::write_line(stop.message);
        status = stop.status;
    } catch (const std::exception& error) {
        console::write_line(std::string("ERROR: ") + error.what());
        status = EXIT_ERROR;
    } catch (...) {
        console::write_line("ERROR: unknown exception");
        status = EXIT_ERROR;
    }
    // Closing writes the buffered records: a failure there (disk full) is a
    // write error of the run, whatever its end was.
    try {
        units.close_all();
    } catch (const Stop& stop) {
        console::write_line(stop.message);
        status = EXIT_ERROR;
    }
    console::end_of_run();
    return status;
}

}  // namespace common
