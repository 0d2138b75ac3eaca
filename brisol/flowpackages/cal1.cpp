// The calibration point package allocation.
#include "brisol/flowpackages/cal1.h"

#include "brisol/flowpackages/package_input.h"
#include "brisol/flowpackages/stress_lists.h"
#include "brisol/model/value_check.h"

namespace brisol {

namespace {
// Takes the number of calibration points at allocation and later stores the points as layer, row
// and column triples in CALLIST. The count must come first, because the table is sized from it and
// the later step reads one record per point.
constexpr std::string_view FMT_BANNER =
    "('0','CAL1 -- ','CALIBRATION PACKAGE',' INPUT READ FROM UNIT',I3)";
constexpr std::string_view FMT_RECORD = "(3I10)";
constexpr std::string_view FMT_SIZE = "(1X,'# OF CAL POINTS :',I5)";
constexpr std::string_view FMT_POINTS_HEADER = "(1X,'CALIBRATION POINTS'/1X,18('-'))";
constexpr std::string_view FMT_POINT = "(1X,3I8)";
}  // namespace

void CAL1ALLOC(State& state, int& NCAL, int IN, int IOUT, int& NCAL2, int& NCAL3, int& CALON) {
    state.units.write(IOUT, FMT_BANNER, {IN});
    read_package_values(state, IOUT, "CAL1ALLOC", IN, FMT_RECORD, {NCAL, NCAL2, NCAL3});
    state.units.write(IOUT, FMT_SIZE, {NCAL});
    // The point table is allocated from this count.
    check_input_value(state, IOUT, {"CAL1ALLOC", IN}, "number of calibration points NCAL", NCAL,
                      list_length_range(state.STEUERCOM.NCELL));
    CALON = 1;
}

void calibration_points_step(State& state) {
    auto& zc = state.ZEITCOM;
    const int unit = state.PAKETCOM.IUNIT[21];
    const int IOUT = state.PAKETCOM.IOUT;
    if (zc.ICALSW != 0) {
        write_text(state, IOUT, FMT_POINTS_HEADER);
        auto& points = state.FELDDESK.CALLIST;
        for (int n = 1; n <= state.STEUERCOM.NCALPT; ++n) {
            const std::string record = read_package_record(state, IOUT, "CAL1STRESS", unit);
            int k = 0, i = 0, j = 0;
            // A record that does not decode as three integers ends in the read error stop before
            // anything is listed or stored.
            if (common::read_formatted(record, FMT_RECORD, {k, i, j}) != common::IO_OK)
                stop_on_read_error(state, IOUT, "CAL1STRESS", unit, common::IO_ERROR);
            state.units.write(IOUT, FMT_POINT, {k, i, j});
            check_cell_in_grid(state, IOUT, "CAL1STRESS", n, k, i, j, record);
            // Point n fills three neighbouring elements from index 3(n - 1), so point 2 takes 3, 4
            // and 5.
            points[std::size_t(3 * (n - 1))] = k;
            points[std::size_t(3 * (n - 1) + 1)] = i;
            points[std::size_t(3 * (n - 1) + 2)] = j;
        }
    }
    // The switch is cleared even when NCALPT is 0, so a later call does not touch the unit.
    zc.ICALSW = 0;
}

}  // namespace brisol
