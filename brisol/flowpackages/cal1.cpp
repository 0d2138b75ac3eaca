// The calibration point package allocation.
#include "brisol/flowpackages/cal1.h"

#include "brisol/flowpackages/package_input.h"

namespace brisol {

namespace {
constexpr std::string_view FMT_BANNER =
    "('0','CAL1 -- ','CALIBRATION PACKAGE',' INPUT READ FROM UNIT',I3)";
constexpr std::string_view FMT_RECORD = "(3I10)";
constexpr std::string_view FMT_SIZE = "(1X,'# OF CAL POINTS :',I5)";
}  // namespace

void CAL1ALLOC(State& state, int& NCAL, int IN, int IOUT, int& NCAL2, int& NCAL3, int& CALON) {
    state.units.write(IOUT, FMT_BANNER, {IN});
    read_package_values(state, IOUT, "CAL1ALLOC", IN, FMT_RECORD, {NCAL, NCAL2, NCAL3});
    state.units.write(IOUT, FMT_SIZE, {NCAL});
    CALON = 1;
}

}  // namespace brisol
