// Placeholder of the technology driver that is not part of the program yet:
// it stops the run, naming itself.
#include "calvex/control/technology_drivers.h"
#include "common/stop.h"

namespace calvex {

void SIMULR(State&, int, int, int, std::span<const std::string>) {
    common::stop_run(common::EXIT_ERROR, "SIMULR is not available yet");
}

}  // namespace calvex
