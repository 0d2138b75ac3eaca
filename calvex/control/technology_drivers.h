// The drivers of the two probe technologies, called once by the main program.
#pragma once

#include "calvex/ringpipe/ring_pipe_driver.h"  // SIMULR, technology r
#include "calvex/utube/utube_driver.h"          // SIMULU, technology u

namespace calvex {

using ringpipe::SIMULR;

}  // namespace calvex
