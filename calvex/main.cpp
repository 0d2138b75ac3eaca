// Calvex, the borehole heat exchanger simulator.
#include "calvex/control/heat_exchanger_main.h"
#include "common/stop.h"

int main(int argc, char** argv) {
    if (!common::without_arguments(argc, argv, "calvex")) return common::EXIT_USAGE;
    calvex::State state;
    return common::run_main(state.units, [&state] { calvex::EWSMAIN(state); });
}
