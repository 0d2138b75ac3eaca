// Stand-ins for the routines that the restart code, the transport input and
// the heat transport provide: each stops the run naming itself. The owners
// replace these definitions.
#include "brisol/flowpackages/stress_placeholders.h"

#include <string>

#include "common/stop.h"

namespace brisol {

namespace {
[[noreturn]] void pending(const char* name) {
    common::stop_run(common::EXIT_ERROR, std::string(name) + " is not available yet");
}
}  // namespace


void SSM1RP(State& /*state*/, int /*unit*/, int /*IOUT*/, int /*KPER*/) {
    pending("SSM1RP");
}

void IPINS4(State& /*state*/, int /*KPER*/, int /*NPERmod*/) {
    pending("IPINS4");
}

void SRCCMEAN(State& /*state*/) {
    pending("SRCCMEAN");
}

void q3d_lesen(State& /*state*/, int /*IOUT*/, int /*NPERmod*/, int /*KPER*/, double /*PERLEN*/) {
    pending("q3d_lesen");
}

}  // namespace brisol
