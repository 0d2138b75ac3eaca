// Placeholders of the technology drivers that are not part of the program yet:
// each stops the run, naming itself.
#include "calvex/control/technology_drivers.h"
#include "common/stop.h"

namespace calvex {

void SIMULU(State&, int, std::span<const std::string>) {
    common::stop_run(common::EXIT_ERROR, "SIMULU is not available yet");
}

void SIMULR(State&, int, int, int, std::span<const std::string>) {
    common::stop_run(common::EXIT_ERROR, "SIMULR is not available yet");
}

}  // namespace calvex
