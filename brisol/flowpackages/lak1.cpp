// The lake package allocation.
#include "brisol/flowpackages/lak1.h"

#include "brisol/flowpackages/package_input.h"
#include "brisol/model/listing.h"

namespace brisol {

namespace {
// Reads the maximum number of lake nodes, and continues without lakes, after a warning, when the
// count can't be read.
constexpr std::string_view FMT_BANNER = "('0','LAK1 -- Lake PACKAGE',' INPUT READ FROM UNIT',I3)";
constexpr std::string_view FMT_RECORD = "(I10)";
constexpr std::string_view FMT_SIZE = "(1X,'MAXIMUM OF',I5,' Lake NODES')";
constexpr std::string_view FMT_NO_LAKE = "(1X,'WARNING: No LAKE cells     !')";
}  // namespace

void LAK1ALLOC(State& state, int& MXLAKE, int& NLAKE, int& LAKEUNIT, int IOUT, int& LAKEON) {
    state.units.write(IOUT, FMT_BANNER, {LAKEUNIT});
    require_open_unit(state, IOUT, "LAK1ALLOC", LAKEUNIT);
    std::string record;
    int status = state.units.read_record(LAKEUNIT, record);
    int count = 0;
    // The record is decoded only if it was read, so one status covers both a missing and an
    // unreadable count.
    if (status == common::IO_OK) status = common::read_formatted(record, FMT_RECORD, {count});
    if (status != common::IO_OK) {
        to_listing_then_console(state, IOUT, FMT_NO_LAKE, {});
        // NLAKE and LAKEON keep the caller's values on this path; only the maximum and the unit
        // are cleared.
        MXLAKE = 0;
        LAKEUNIT = 0;
        return;
    }
    MXLAKE = count;
    NLAKE = 0;
    // LAKEON is only set here, not reset: a count of 0 leaves it as it was.
    if (MXLAKE > 0) LAKEON = 1;
    state.units.write(IOUT, FMT_SIZE, {MXLAKE});
}

}  // namespace brisol
