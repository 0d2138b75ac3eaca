// SATSUPPRESS: reached only by two-phase jobs; until it is built it stops the
// run with a message naming it.
#include "brisol/flowsolution/saturation_suppression.h"

#include "common/stop.h"

namespace brisol {

void SATSUPPRESS(State& /*state*/) {
    common::stop_run(common::EXIT_ERROR, "SATSUPPRESS is not available yet");
}

}  // namespace brisol
