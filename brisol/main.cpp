// Brisol, the porous-media simulator: the program's entry point.
#include <memory>

#include "brisol/control/start_up.h"
#include "common/stop.h"

int main(int argc, char** argv) {
    if (!common::without_arguments(argc, argv, "brisol")) return common::EXIT_USAGE;
    auto state = std::make_unique<brisol::State>();
    return common::run_main(state->units, [&] { brisol::SIMMAIN(*state); });
}
