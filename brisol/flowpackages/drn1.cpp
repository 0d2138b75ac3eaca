// The drain package allocation.
#include "brisol/flowpackages/drn1.h"

#include "brisol/flowpackages/package_input.h"
#include "brisol/flowpackages/stress_lists.h"
#include "brisol/model/value_check.h"

namespace brisol {

namespace {
// Sizes the drain table and fills it by stress period. DRN1ALLOC reads the maximum, and
// drain_stress_step passes it with the table and the package's texts to the shared list reader,
// which updates NDRAIN.
constexpr std::string_view FMT_BANNER =
    "('0','DRN1 -- DRAIN PACKAGE, VERSION 1, 9/1/87',' INPUT READ FROM UNIT',I3)";
constexpr std::string_view FMT_RECORD = "(2I10)";
constexpr std::string_view FMT_SIZE = "(1X,'MAXIMUM OF',I5,' DRAINS')";
constexpr std::string_view FMT_CBC_RECORDED = "(1X,'CELL-BY-CELL FLOWS WILL BE RECORDED ON UNIT',I3)";
constexpr std::string_view FMT_CBC_PRINTED =
    "(1X,'CELL-BY-CELL FLOWS WILL BE PRINTED WHEN ICBCFL NOT 0')";
// The entries are positional, so their order must match the members of BoundaryListTexts.
constexpr BoundaryListTexts DRAIN_TEXTS{
    "DRN1STRESS",
    "('0','REUSING DRAINS FROM LAST STRESS PERIOD')",
    "('0','NDRAIN(',I4,') IS GREATER THAN MXDRN(',I4,')')",
    "('0',//1X,I5,' DRAINS')",
    "('0',15X,'LAYER',5X,'ROW',5X,'COL   ELEVATION   CONDUCTANCE   DRAIN NO.'/16X,60('-'))",
    "drain elevation"};
}  // namespace

void DRN1ALLOC(State& state, int& NDRAIN, int& MXDRN, int IN, int IOUT, int& IDRNCB) {
    state.units.write(IOUT, FMT_BANNER, {IN});
    read_package_values(state, IOUT, "DRN1ALLOC", IN, FMT_RECORD, {MXDRN, IDRNCB});
    state.units.write(IOUT, FMT_SIZE, {MXDRN});
    // The size is listed before it is checked, so a value out of range still shows in the listing.
    check_input_value(state, IOUT, {"DRN1ALLOC", IN}, "maximum number of drains MXDRN", MXDRN,
                      list_length_range(state.STEUERCOM.NCELL));
    // A positive flag is itself the unit number, a negative one selects printing, and 0 lists
    // neither line.
    if (IDRNCB > 0) state.units.write(IOUT, FMT_CBC_RECORDED, {IDRNCB});
    if (IDRNCB < 0) write_text(state, IOUT, FMT_CBC_PRINTED);
    NDRAIN = 0;
}

void drain_stress_step(State& state) {
    auto& sc = state.STEUERCOM;
    read_boundary_list(state, state.PAKETCOM.IUNIT[2], state.PAKETCOM.IOUT, sc.NDRAIN, sc.MXDRN,
                       state.FELDDESK.DRNLIST, DRAIN_TEXTS);
}

}  // namespace brisol
