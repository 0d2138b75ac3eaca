// The evapotranspiration package allocation.
#include "brisol/flowpackages/evt1.h"

#include "brisol/flowpackages/package_input.h"
#include "common/stop.h"

namespace brisol {

namespace {
constexpr std::string_view FMT_BANNER =
    "(1X,'EVT1 -- EVAPOTRANSPIRATION PACKAGE, VERSION 1,',' 9/1/87',' INPUT READ FROM UNIT',I3)";
constexpr std::string_view FMT_RECORD = "(2I10)";
constexpr std::string_view FMT_OPTION1 = "(1X,'OPTION 1 -- EVAPOTRANSPIRATION FROM TOP LAYER')";
constexpr std::string_view FMT_OPTION2 =
    "(1X,'OPTION 2 -- EVAPOTRANSPIRATION FROM ONE SPECIFIED',' NODE IN EACH VERTICAL COLUMN')";
constexpr std::string_view FMT_OPTION3 =
    "(1X,'OPTION 3 -- Evapotranspiration from ','highest active node in each vertical column')";
constexpr std::string_view FMT_ILLEGAL = "(1X,'ILLEGAL ET OPTION CODE. SIMULATION ABORTING')";
constexpr std::string_view FMT_CBC_SAVED = "(1X,'CELL-BY-CELL FLOW TERMS WILL BE SAVED ON UNIT',I3)";
}  // namespace

void EVT1ALLOC(State& state, int& NEVTOP, int IN, int IOUT, int& IEVTCB) {
    state.units.write(IOUT, FMT_BANNER, {IN});
    read_package_values(state, IOUT, "EVT1ALLOC", IN, FMT_RECORD, {NEVTOP, IEVTCB});
    switch (NEVTOP) {
        case 1: write_text(state, IOUT, FMT_OPTION1); break;
        case 2: write_text(state, IOUT, FMT_OPTION2); break;
        case 3: write_text(state, IOUT, FMT_OPTION3); break;
        default: {
            const std::string message = common::format_line(FMT_ILLEGAL, std::span<const common::FVal>{});
            state.units.write_record(IOUT, message);
            common::stop_run(common::EXIT_ERROR, message);
        }
    }
    if (IEVTCB > 0) state.units.write(IOUT, FMT_CBC_SAVED, {IEVTCB});
}

}  // namespace brisol
