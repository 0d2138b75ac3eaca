// The general-head boundary package allocation.
#include "brisol/flowpackages/ghb1.h"

#include "brisol/flowpackages/package_input.h"
#include "brisol/flowpackages/stress_lists.h"
#include "brisol/model/value_check.h"

namespace brisol {

namespace {
// Connects the general-head boundary package to the shared input routines. GHB1ALLOC reads the
// list limit and the cell-by-cell flag, while head_boundary_stress_step leaves the reading to
// read_boundary_list and supplies only the unit, counters, tables and texts.
constexpr std::string_view FMT_BANNER =
    "('0','GHB1 -- GHB PACKAGE, VERSION 1, 9/1/87',' INPUT READ FROM UNIT',I3)";
constexpr std::string_view FMT_RECORD = "(2I10)";
constexpr std::string_view FMT_SIZE = "(1X,'MAXIMUM OF',I5,' HEAD-DEPENDENT BOUNDARY NODES')";
constexpr std::string_view FMT_CBC_RECORDED = "(1X,'CELL-BY-CELL FLOW WILL BE RECORDED ON UNIT',I3)";
constexpr std::string_view FMT_CBC_PRINTED =
    "(1X,'CELL-BY-CELL FLOW WILL BE PRINTED WHEN ICBCFL NOT 0')";
// The texts are assigned by position, so their order must follow the members of BoundaryListTexts.
constexpr BoundaryListTexts BOUND_TEXTS{
    "GHB1STRESS",
    "('0','REUSING HEAD-DEPENDENT BOUNDS FROM LAST STRESS',' PERIOD')",
    "('0','NBOUND(',I4,') IS GREATER THAN MXBND(',I4,')')",
    "('0',//1X,I5,' HEAD-DEPENDENT BOUNDARY NODES')",
    "('0',15X,'LAYER',5X,'ROW',5X,'COL   ELEVATION   CONDUCTANCE   BOUND NO.'/16X,60('-'))",
    "boundary head",
    "(' ERROR in GHB-data: bound-no. ',I4,' is a gas-boundary !')"};
}  // namespace

void GHB1ALLOC(State& state, int& NBOUND, int& MXBND, int IN, int IOUT, int& IGHBCB) {
    state.units.write(IOUT, FMT_BANNER, {IN});
    read_package_values(state, IOUT, "GHB1ALLOC", IN, FMT_RECORD, {MXBND, IGHBCB});
    state.units.write(IOUT, FMT_SIZE, {MXBND});
    // The check comes after the listing line, so the listing already shows the value that a
    // message refers to.
    check_input_value(state, IOUT, {"GHB1ALLOC", IN},
                      "maximum number of head-dependent boundaries MXBND", MXBND,
                      list_length_range(state.STEUERCOM.NCELL));
    // A flag of 0 writes neither line.
    if (IGHBCB > 0) state.units.write(IOUT, FMT_CBC_RECORDED, {IGHBCB});
    if (IGHBCB < 0) write_text(state, IOUT, FMT_CBC_PRINTED);
    // No boundary is in force until a stress period has read its list.
    NBOUND = 0;
}

void head_boundary_stress_step(State& state) {
    auto& sc = state.STEUERCOM;
    // The array counts from 0, so element 6 is unit IUNIT(7).
    read_boundary_list(state, state.PAKETCOM.IUNIT[6], state.PAKETCOM.IOUT, sc.NBOUND, sc.MXBND,
                       state.FELDDESK.GHBLIST, BOUND_TEXTS, state.FELDDESK.GHBLIST2);
}

}  // namespace brisol
