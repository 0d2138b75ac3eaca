// Calvex, the borehole heat exchanger simulator.
#include <cstdio>

#include <unistd.h>

#include "calvex/control/heat_exchanger_main.h"
#include "common/stop.h"

int main(int argc, char** argv) {
    if (!common::without_arguments(argc, argv, "calvex")) return common::EXIT_USAGE;
    // A long run writes a row of results to the console each time step:
    // written in large blocks when the console goes to a file or a pipe
    // (a terminal keeps its line buffering).
    static char console_buffer[1 << 18];
    if (isatty(STDOUT_FILENO) == 0)
        std::setvbuf(stdout, console_buffer, _IOFBF, sizeof console_buffer);
    calvex::State state;
    return common::run_main(state.units, [&state] { calvex::EWSMAIN(state); });
}
