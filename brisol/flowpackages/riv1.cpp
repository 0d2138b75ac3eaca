// The river package allocation.
#include "brisol/flowpackages/riv1.h"

#include "brisol/flowpackages/package_input.h"

namespace brisol {

namespace {
constexpr std::string_view FMT_BANNER =
    "('0','RIV1 -- RIVER PACKAGE, VERSION 1, 9/1/87',' INPUT READ FROM UNIT',I3)";
constexpr std::string_view FMT_RECORD = "(2I10)";
constexpr std::string_view FMT_SIZE = "(1X,'MAXIMUM OF',I5,' RIVER NODES')";
constexpr std::string_view FMT_CBC_RECORDED = "(1X,'CELL-BY-CELL FLOWS WILL BE RECORDED ON UNIT',I3)";
constexpr std::string_view FMT_CBC_PRINTED = "(1X,'CELL-BY-CELL FLOWS WILL BE PRINTED')";
}  // namespace

void RIV1ALLOC(State& state, int& MXRIVR, int& NRIVER, int IN, int IOUT, int& IRIVCB) {
    state.units.write(IOUT, FMT_BANNER, {IN});
    read_package_values(state, IOUT, "RIV1ALLOC", IN, FMT_RECORD, {MXRIVR, IRIVCB});
    state.units.write(IOUT, FMT_SIZE, {MXRIVR});
    if (IRIVCB > 0) state.units.write(IOUT, FMT_CBC_RECORDED, {IRIVCB});
    if (IRIVCB < 0) write_text(state, IOUT, FMT_CBC_PRINTED);
    NRIVER = 0;
}

}  // namespace brisol
