// Placeholders of the technology-r routines not built yet.
#include "calvex/ringpipe/ring_pipe_pending.h"

#include "common/stop.h"

namespace calvex::ringpipe {

namespace {

[[noreturn]] void not_available(const char* name) {
    common::stop_run(common::EXIT_ERROR, std::string(name) + " is not available yet");
}

}  // namespace

void OUTPUT1R(State&, RingPipeRun&) { not_available("OUTPUT1R"); }

}  // namespace calvex::ringpipe
