// The time-variant specified-head package allocation.
#include "brisol/flowpackages/chd1.h"

#include "brisol/flowpackages/package_input.h"

namespace brisol {

namespace {
constexpr std::string_view FMT_RECORD = "(I10)";
constexpr std::string_view FMT_BANNER =
    "('0','CHD1 -- CHD PACKAGE, VERSION 1, 09/23/87',' INPUT READ FROM UNIT',I3)";
constexpr std::string_view FMT_SIZE =
    "(1X,'A TOTAL OF',I5,' CONSTANT-HEAD CELLS MAY BE',' SPECIFIED EACH STRESS PERIOD.')";
constexpr std::string_view FMT_NO_FILE =
    "(1X,'WARNING: File \"name.ch\" for time dependent head ','boundary condition not existing"
    "    !'/' Set boundary heads constant = initial condition     !')";
}  // namespace

void CHD1ALLOC(State& state, int& NCHDS, int& MXCHD, int& IN, int IOUT) {
    // A file that is missing, empty or unreadable switches the package off.
    std::string record;
    int status = state.units.is_open(IN) ? state.units.read_record(IN, record) : common::IO_END;
    int count = 0;
    if (status == common::IO_OK) status = common::read_formatted(record, FMT_RECORD, {count});
    if (status != common::IO_OK) {
        write_listing_and_console(state, IOUT, FMT_NO_FILE, {});
        IN = 0;
        return;
    }
    MXCHD = count;
    state.units.write(IOUT, FMT_BANNER, {IN});
    state.units.write(IOUT, FMT_SIZE, {MXCHD});
    NCHDS = 0;
}

}  // namespace brisol
