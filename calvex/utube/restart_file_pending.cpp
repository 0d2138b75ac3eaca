// Stands in for the restart file until it is built: a load stops the run.
#include "calvex/utube/restart_file.h"

#include "common/stop.h"

namespace calvex {

void SAVTEMP(State&, UTubeRun&, UTubeArrays&, char&) {
    common::stop_run(common::EXIT_ERROR, "SAVTEMP is not available yet");
}

}  // namespace calvex
