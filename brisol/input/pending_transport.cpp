// Stand-in for the transport library's storage coefficients, which the
// transport library replaces: it stops the run, naming the routine.
#include "brisol/input/pending_transport.h"

#include "common/stop.h"

namespace brisol {

void COMPMASS(State& /*state*/, int /*quantity*/, std::span<const double> /*conc*/,
              std::span<const double> /*concb*/, std::span<const double> /*concim*/,
              std::span<const double> /*swat*/, std::span<const double> /*phitr*/,
              std::span<const double> /*phiim*/, std::span<const double> /*sp1*/,
              std::span<const double> /*sp2*/, std::span<const double> /*transfer*/,
              std::span<const double> /*bulkdens*/) {
    common::stop_run(common::EXIT_ERROR, "COMPMASS is not available yet");
}

}  // namespace brisol
