// The river package allocation.
#include "brisol/flowpackages/riv1.h"

#include <algorithm>

#include "brisol/flowpackages/package_input.h"
#include "brisol/flowpackages/stress_lists.h"
#include "brisol/model/value_check.h"
#include "common/stop.h"

namespace brisol {

namespace {
// The '0' or 1X opening a listing format fills the first column, which Fortran listings reserve
// for carriage control.
constexpr std::string_view FMT_BANNER =
    "('0','RIV1 -- RIVER PACKAGE, VERSION 1, 9/1/87',' INPUT READ FROM UNIT',I3)";
constexpr std::string_view FMT_RECORD = "(2I10)";
constexpr std::string_view FMT_SIZE = "(1X,'MAXIMUM OF',I5,' RIVER NODES')";
constexpr std::string_view FMT_CBC_RECORDED = "(1X,'CELL-BY-CELL FLOWS WILL BE RECORDED ON UNIT',I3)";
constexpr std::string_view FMT_CBC_PRINTED = "(1X,'CELL-BY-CELL FLOWS WILL BE PRINTED')";
constexpr std::string_view FMT_COUNT_RECORD = "(I10)";
constexpr std::string_view FMT_REUSE = "('0','REUSING RIVER REACHES FROM LAST STRESS PERIOD')";
constexpr std::string_view FMT_TOO_MANY = "('0','NRIVER(',I4,') IS GREATER THAN MXRIVR(',I4,')')";
constexpr std::string_view FMT_COUNT = "('0',//1X,I5,' RIVER REACHES')";
constexpr std::string_view FMT_HEADER =
    "('0',15X,'LAYER',5X,'ROW',5X,'COL   ','  STAGE     CONDUCTANCE   BOTTOM ELEVATION   RIVER "
    "REACH'/16X,80('-'))";
// Six fields of ten columns each. F10.0 honours a decimal point in the field and takes digits
// without one as a whole number.
constexpr std::string_view FMT_REACH_RECORD = "(3I10,3F10.0)";
constexpr std::string_view FMT_REACH_LINE = "(16X,I4,I9,I8,G13.4,G14.4,G19.4,I10)";
}  // namespace

void RIV1ALLOC(State& state, int& MXRIVR, int& NRIVER, int IN, int IOUT, int& IRIVCB) {
    state.units.write(IOUT, FMT_BANNER, {IN});
    read_package_values(state, IOUT, "RIV1ALLOC", IN, FMT_RECORD, {MXRIVR, IRIVCB});
    // Listed before the check, so the listing shows the value even when the check refuses it.
    state.units.write(IOUT, FMT_SIZE, {MXRIVR});
    check_input_value(state, IOUT, {"RIV1ALLOC", IN}, "maximum number of river reaches MXRIVR",
                      MXRIVR, list_length_range(state.STEUERCOM.NCELL));
    if (IRIVCB > 0) state.units.write(IOUT, FMT_CBC_RECORDED, {IRIVCB});
    if (IRIVCB < 0) write_text(state, IOUT, FMT_CBC_PRINTED);
    // The first stress period starts without reaches, and the count stays 0 if the file has no
    // further record.
    NRIVER = 0;
}

// Reads the reaches of a stress period into rows NLAKE + 1 onward; the first NLAKE rows are left
// untouched. At end of file or with a negative count, both the list and NRIVER keep their values
// from the previous period.
void RIV1STRESS(State& state, std::span<double> RIVR, int& NRIVER, int MXRIVR, int IN, int IOUT,
                int NCOMPTOT, int NLAKE) {
    if (!next_record_exists(state, IOUT, "RIV1STRESS", IN)) return;
    int itmp = 0;
    read_package_values(state, IOUT, "RIV1STRESS", IN, FMT_COUNT_RECORD, {itmp});
    if (itmp < 0) {
        write_text(state, IOUT, FMT_REUSE);
        return;
    }
    // The count covers the lake rows as well: NLAKE = 3 and five reaches give NRIVER = 8, read
    // into rows 4 to 8.
    NRIVER = itmp + NLAKE;
    // Must precede the loop, which writes rows through a raw pointer with no bound of its own.
    if (NRIVER > MXRIVR) {
        stop_after_listing(state, IOUT, common::format_line(FMT_TOO_MANY, {NRIVER, MXRIVR}));
    }
    state.units.write(IOUT, FMT_COUNT, {itmp});
    if (itmp == 0) return;
    write_text(state, IOUT, FMT_HEADER);
    // Row length in reals, the same 7 plus components that the budget routines use to step through
    // the list.
    const std::size_t width = std::size_t(NCOMPTOT + 7);
    for (int k = NLAKE + 1; k <= NRIVER; ++k) {
        const std::string record = read_package_record(state, IOUT, "RIV1STRESS", IN);
        int layer = 0, row = 0, column = 0;
        double stage = 0.0, cond = 0.0, bottom = 0.0;
        if (common::read_formatted(record, FMT_REACH_RECORD,
                                   {layer, row, column, stage, cond, bottom}) != common::IO_OK)
            stop_on_read_error(state, IOUT, "RIV1STRESS", IN, common::IO_ERROR);
        // The stage is raised to at least the bottom, but the checks look at the number as read. A
        // stage of 9.5 over a bottom of 10 is stored and listed as 10 and checked as 9.5.
        const double stage_read = stage;
        stage = std::max(stage, bottom);
        // Written ahead of the checks so that a refused reach is visible in the listing.
        state.units.write(IOUT, FMT_REACH_LINE, {layer, row, column, stage, cond, bottom, k});
        check_list_cell(state, IOUT, "RIV1STRESS", k, layer, row, column, record, false);
        const InputPlace place{"RIV1STRESS", IN};
        check_input_value(state, IOUT, place, "river stage", stage_read);
        check_input_value(state, IOUT, place, "conductance", cond, NOT_NEGATIVE);
        check_input_value(state, IOUT, place, "bottom elevation", bottom);
        check_input_value(state, IOUT, place, "river stage", stage_read, HEAD_RANGE);
        check_input_value(state, IOUT, place, "conductance", cond,
                          per_time_unit(CONDUCTANCE_PER_SECOND, state.STEUERCOM.SECPERUNIT, false,
                                        "m2"));
        check_input_value(state, IOUT, place, "bottom elevation", bottom, HEAD_RANGE);
        // Rows are numbered from 1: with a width of 9, reach 4 starts at offset 27.
        double* entry = RIVR.data() + std::size_t(k - 1) * width;
        entry[0] = layer;
        entry[1] = row;
        entry[2] = column;
        entry[3] = stage;
        entry[4] = cond;
        entry[5] = bottom;
        // Field 7 is the flow that RIV1BUDGET reads, cleared for the new reach. The composition
        // values behind it are not set here.
        entry[6] = 0.0;
    }
}

}  // namespace brisol
