// PHRSTATEINI and PHRQRUN: reached only by PHREEQC jobs; until they are built
// each stops the run with a message naming it.
#include "brisol/transport/phreeqc_coupling.h"

#include "common/stop.h"

namespace brisol {

void PHRSTATEINI(State& /*state*/, int /*mode*/) {
    common::stop_run(common::EXIT_ERROR, "PHRSTATEINI is not available yet");
}

void PHRQRUN(State& /*state*/, double /*dt*/, int& /*status*/, double& /*maxerror*/) {
    common::stop_run(common::EXIT_ERROR, "PHRQRUN is not available yet");
}

}  // namespace brisol
