// Placeholders of the two-phase flow routines: each stops the run naming itself.
#include "brisol/flowsolution/pending_flow_routines.h"

#include <string>

#include "common/stop.h"

namespace brisol {
namespace {

[[noreturn]] void pending(const char* name) {
    common::stop_run(common::EXIT_ERROR, std::string(name) + " is not available yet");
}

}  // namespace

void jacobi(State& /*state*/) { pending("jacobi"); }
void PCAPFACE(State& /*state*/) { pending("PCAPFACE"); }
void PGASMIN(State& /*state*/) { pending("PGASMIN"); }

}  // namespace brisol
