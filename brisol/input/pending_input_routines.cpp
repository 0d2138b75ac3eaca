// Placeholders for model-input routines that later work provides: each stops
// the run with a message that names the routine.
#include "brisol/input/field_readers.h"
#include "common/stop.h"

namespace brisol {

void FELDTAB(State& /*state*/, SATTAB& /*tables*/, std::string_view /*fieldname*/,
             int /*inpunit*/, int& /*linecount*/) {
    common::stop_run(common::EXIT_ERROR, "FELDTAB is not available yet");
}

}  // namespace brisol
