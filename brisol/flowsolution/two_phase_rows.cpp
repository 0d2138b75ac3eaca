// Placeholders of the two-phase water rows and the gas rows: a liquid model
// never reaches them; any other phase model stops here with a clear message.
#include "brisol/flowsolution/two_phase_rows.h"

#include "common/stop.h"

namespace brisol {

void FLOWROWLIQ(State&, PropertyTables&, double, FlowSystemArrays&) {
    common::stop_run(common::EXIT_ERROR, "FLOWROWLIQ is not available yet");
}

void FLOWROWGAS(State&, PropertyTables&, double, FlowSystemArrays&, int) {
    common::stop_run(common::EXIT_ERROR, "FLOWROWGAS is not available yet");
}

}  // namespace brisol
