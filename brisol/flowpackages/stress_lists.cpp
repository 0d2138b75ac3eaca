// Look-ahead, grid check and the list scheme of the stress-period readers.
#include "brisol/flowpackages/stress_lists.h"

#include <cstdlib>
#include <string>

#include "brisol/flowpackages/package_input.h"
#include "brisol/model/listing.h"
#include "brisol/model/value_check.h"
#include "common/stop.h"

namespace brisol {

namespace {
constexpr std::string_view FMT_OUTSIDE =
    "(' ERROR in ',A,': entry',I5,' lies outside the grid (layer, row, column =',3I6,')')";
constexpr std::string_view FMT_LAYER_INDEX =
    "(' ERROR in ',A,': layer index',I6,' of row',I5,', column',I5,' lies outside the grid')";
constexpr std::string_view FMT_NEGATIVE =
    "(' ERROR in ',A,': entry',I5,' has a negative ',A,' (layer, row, column =',3I6,')')";
constexpr std::string_view FMT_TEXT = "(' text=',A)";
constexpr std::string_view FMT_COUNT_RECORD = "(I10)";
constexpr std::string_view FMT_ENTRY_RECORD = "(3I10,2F10.0)";
constexpr std::string_view FMT_ENTRY_LINE = "(16X,I4,I9,I8,G13.4,G14.4,I8)";
}  // namespace

void stop_after_listing(State& state, int IOUT, const std::string& message) {
    state.units.write_record(IOUT, message);
    common::stop_run(common::EXIT_ERROR, message);
}

// Only the end of the file answers false; another bad status is handed to stop_on_read_error, so a
// damaged file is not taken for one whose list simply stays.
bool next_record_exists(State& state, int IOUT, std::string_view routine, int unit) {
    require_open_unit(state, IOUT, routine, unit);
    std::string record;
    const int status = state.units.read_record(unit, record);
    if (status == common::IO_END) return false;
    if (status != common::IO_OK) stop_on_read_error(state, IOUT, routine, unit, status);
    // Without this step back the caller's next read would miss the record just looked at, usually
    // the count of the period.
    state.units.backspace(unit);
    return true;
}

void check_cell_in_grid(State& state, int IOUT, std::string_view routine, int entry, int layer,
                        int row, int column, std::string_view record) {
    const auto& sc = state.STEUERCOM;
    // Signs are dropped for the test only. In a grid of 5 layers -3 passes as layer 3, while 0
    // fails; the messages below show the numbers as read.
    const int k = std::abs(layer), i = std::abs(row), j = std::abs(column);
    if (k >= 1 && k <= sc.NLAY && i >= 1 && i <= sc.NROW && j >= 1 && j <= sc.NCOL) return;
    to_listing_then_console(state, IOUT, FMT_OUTSIDE, {routine, entry, layer, row, column});
    to_listing_then_console(state, IOUT, FMT_TEXT, {record});
    common::stop_run(common::EXIT_ERROR);
}

void check_list_cell(State& state, int IOUT, std::string_view routine, int entry, int layer,
                     int row, int column, std::string_view record, bool signed_layer) {
    std::string_view negative;
    // Row and column are tested first, so an entry with a negative row and a negative layer is
    // reported for its row or column.
    if (row < 0 || column < 0)
        negative = "row or column";
    else if (layer < 0 && !signed_layer)
        negative = "layer";
    if (!negative.empty()) {
        to_listing_then_console(state, IOUT, FMT_NEGATIVE,
                                {routine, entry, negative, layer, row, column});
        to_listing_then_console(state, IOUT, FMT_TEXT, {record});
        common::stop_run(common::EXIT_ERROR);
    }
    // Zeros and numbers beyond the grid are not negative and are caught here.
    check_cell_in_grid(state, IOUT, routine, entry, layer, row, column, record);
}

void check_layer_indices(State& state, int IOUT, std::string_view routine,
                         std::span<const int> layers) {
    const auto& sc = state.STEUERCOM;
    for (int i = 1; i <= sc.NROW; ++i)
        for (int j = 1; j <= sc.NCOL; ++j) {
            // The array runs along the columns of a row first: with NCOL = 10, row 2 and column 3
            // are element 12. The first bad index ends the run.
            const int k = layers[std::size_t((i - 1) * sc.NCOL + j - 1)];
            if (k >= 1 && k <= sc.NLAY) continue;
            to_listing_then_console(state, IOUT, FMT_LAYER_INDEX, {routine, k, i, j});
            common::stop_run(common::EXIT_ERROR);
        }
}

int highest_active_layer(const State& state, std::size_t p) {
    const auto& sc = state.STEUERCOM;
    const std::size_t area = std::size_t(sc.NROW) * std::size_t(sc.NCOL);
    // Layers follow each other in blocks of NROW x NCOL. With 20 rows and 10 columns, position 12
    // in layer 3 is element 2 x 200 + 12 = 412. The search runs downwards, so the first hit is the
    // highest layer.
    for (int k = 1; k <= sc.NLAY; ++k)
        if (state.FELDDESK.IBOUND[std::size_t(k - 1) * area + p] > 0) return k;
    // A caller cannot tell this fallback from an active top layer and has to look at IBOUND if the
    // difference matters.
    return 1;
}

void read_boundary_list(State& state, int unit, int IOUT, int& count, int maximum,
                        std::span<double> list, const BoundaryListTexts& texts,
                        std::span<double> second) {
    // At the end of the file both count and list keep what the previous period left.
    if (!next_record_exists(state, IOUT, texts.routine, unit)) return;
    int itmp = 0;
    read_package_values(state, IOUT, texts.routine, unit, FMT_COUNT_RECORD, {itmp});
    if (itmp < 0) {
        write_text(state, IOUT, texts.reuse);
        return;
    }
    // From here on the old list is given up: a count of 0 empties it, and a larger one overwrites
    // it from entry 1.
    count = itmp;
    if (itmp > maximum) {
        stop_after_listing(state, IOUT, common::format_line(texts.too_many, {itmp, maximum}));
    }
    state.units.write(IOUT, texts.count, {itmp});
    if (itmp == 0) return;
    write_text(state, IOUT, texts.header);
    // Entry n starts at (n - 1) x width; with N_comptot = 2 the width is 9 and entry 3 starts at
    // element 18. The list must hold maximum x width reals, as the writes below go through a bare
    // pointer.
    const std::size_t width = std::size_t(state.STEUERCOM.N_comptot + 7);
    for (int n = 1; n <= itmp; ++n) {
        // The record is kept as text so that the cell checks can quote it in their messages.
        const std::string record = read_package_record(state, IOUT, texts.routine, unit);
        int k = 0, i = 0, j = 0;
        double head = 0.0, cond = 0.0;
        if (common::read_formatted(record, FMT_ENTRY_RECORD, {k, i, j, head, cond}) !=
            common::IO_OK)
            stop_on_read_error(state, IOUT, texts.routine, unit, common::IO_ERROR);
        state.units.write(IOUT, FMT_ENTRY_LINE, {k, i, j, head, cond, n});
        // The message text doubles as the switch: a list that has one accepts negative layers.
        const bool gas_entries = !texts.gas_entry.empty();
        check_list_cell(state, IOUT, texts.routine, n, k, i, j, record, gas_entries);
        if (gas_entries && k < 0 && state.STEUERCOM.NPhase == 0) {
            to_listing_then_console(state, IOUT, texts.gas_entry, {n});
            common::stop_run(common::EXIT_ERROR);
        }
        const InputPlace place{texts.routine, unit};
        // Both values pass their basic checks before the size limits are applied, which settles
        // which message a record with several bad values gets.
        check_input_value(state, IOUT, place, texts.head_name, head);
        check_input_value(state, IOUT, place, "conductance", cond, NOT_NEGATIVE);
        check_input_value(state, IOUT, place, texts.head_name, head, HEAD_RANGE);
        check_input_value(state, IOUT, place, "conductance", cond,
                          per_time_unit(CONDUCTANCE_PER_SECOND, state.STEUERCOM.SECPERUNIT, false,
                                        "m2"));
        double* entry = list.data() + std::size_t(n - 1) * width;
        // The indices are stored as reals with their signs, so a gas boundary stays recognisable
        // by its negative layer.
        entry[0] = k;
        entry[1] = i;
        entry[2] = j;
        entry[3] = head;
        entry[4] = cond;
        entry[6] = 0.0;
        if (!second.empty()) {
            if (k < 0) entry[5] = head;
            double* ref = second.data() + std::size_t(n - 1) * width;
            // The copy relies on fields 1 to 5 having been stored just above. The second list uses
            // the same entry width.
            for (int f = 0; f < 5; ++f) ref[f] = entry[f];
            ref[5] = 0.0;
        }
    }
}

}  // namespace brisol
