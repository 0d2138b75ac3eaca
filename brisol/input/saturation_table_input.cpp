// The table reader of relative permeabilities and capillary pressures, which
// the matrix reader calls. Until it is built it stops the run, naming itself.
#include "brisol/input/field_readers.h"
#include "common/stop.h"

namespace brisol {

void FELDTAB(State& /*state*/, SATTAB& /*tables*/, std::string_view /*fieldname*/,
             int /*inpunit*/, int& /*linecount*/) {
    common::stop_run(common::EXIT_ERROR, "FELDTAB is not available yet");
}

}  // namespace brisol
