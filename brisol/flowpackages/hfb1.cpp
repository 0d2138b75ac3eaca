// The horizontal flow barrier package: allocation and the barrier list.
#include "brisol/flowpackages/hfb1.h"

#include <algorithm>
#include <string>

#include "brisol/flowpackages/package_input.h"
#include "brisol/model/value_check.h"
#include "common/console.h"
#include "common/stop.h"

namespace brisol {

namespace {
// Reads the horizontal flow barriers in two stages. HFB1ALLOC reads the total NHFB, which sizes
// the table, so it has to come first; HFB1READ then fills the table layer by layer and keeps the
// count of each layer in NBARLAY. A table row holds no layer number, so a barrier's layer follows
// only from its position together with these counts. DZCHECK walks the table in the same order.
constexpr std::string_view FMT_BANNER =
    "('0','HFB1 -- HORIZONTAL FLOW BARRIER PACKAGE, VERSION 1',', 06/13/86',' INPUT READ FROM "
    "UNIT',I3)";
constexpr std::string_view FMT_COUNT = "(I10)";
constexpr std::string_view FMT_SIZE = "(1X,'A TOTAL OF',I5,' HORIZONTAL FLOW BARRIERS')";

constexpr std::string_view FMT_EXPLANATION =
    "(///1X,'HORIZONTAL FLOW BARRIERS -- LISTED BY ','LAYERS.  WITHIN EACH LAYER, THE LOCATION "
    "OF A BARRIER IS ','IDENTIFIED BY'/1X,'THE 2 CELLS ON BOTH SIDES OF THE BARRIER.  ','THE ROW "
    "AND COLUMN NUMBER OF THE TWO CELLS ARE RESPECTIVELY '/1X,'IROW1, ICOL1, AND IROW2, ICOL2.')";
constexpr std::string_view FMT_LAYER_COUNT = "('0',I5,' HORIZONTAL FLOW BARRIERS IN LAYER',I3)";
constexpr std::string_view FMT_CAPTION_CONDUCTIVITY =
    "(1X,20X,'IROW1',5X,'ICOL1',5X,'IROW2',5X,'ICOL2',2X,'HYD. COND./WIDTH',2X,'BARRIER NO.')";
constexpr std::string_view FMT_CAPTION_TRANSMISSIVITY =
    "(1X,20X,'IROW1',5X,'ICOL1',5X,'IROW2',5X,'ICOL2',3X,'TRANSMIS./WIDTH',3X,'BARRIER NO.')";
constexpr std::string_view FMT_CAPTION_RULE = "(1X,20X,71('-'))";
// The value stands in columns 41 to 50; F10.0 assumes no decimals, so 25 is read as 25, while a
// written decimal point counts as it stands.
constexpr std::string_view FMT_BARRIER = "(4I10,F10.0)";
constexpr std::string_view FMT_BARRIER_LINE = "(1X,19X,I5,3I10,5X,G12.4,I11)";
constexpr std::string_view FMT_TOO_MANY_LAYERS =
    "(1X,'ERROR in HFB1READ: NLAY =',I5,', the barrier count table has room for',I4,"
    "' layers only')";
constexpr std::string_view FMT_TOO_MANY =
    "(1X,'ERROR in HFB1READ: barrier no.',I5,' of layer',I4,' exceeds the total of',I5,"
    "' barriers')";
constexpr std::string_view FMT_OUTSIDE =
    "(1X,'ERROR in HFB1READ: barrier no.',I5,' of layer',I4,' lies outside the grid (NROW =',"
    "I5,', NCOL =',I5,')')";

// Writes the message and the record to the listing and the console and stops.
[[noreturn]] void barrier_error(State& state, int IOUT, const std::string& message,
                                const std::string& record) {
    // The calls in HFB1READ rely on this function not returning: going on after a surplus barrier
    // would write behind the last table row.
    const std::string echo = " Record: " + record;
    state.units.write_record(IOUT, message);
    state.units.write_record(IOUT, echo);
    common::console::write_line(message);
    common::stop_run(common::EXIT_ERROR, echo);
}

// Grid indices count from 1, so 0 is refused and count itself is accepted.
bool inside(int index, int count) { return index >= 1 && index <= count; }
}  // namespace

void HFB1ALLOC(State& state, int& NHFB, int IN, int IOUT) {
    state.units.write(IOUT, FMT_BANNER, {IN});
    read_package_values(state, IOUT, "HFB1ALLOC", IN, FMT_COUNT, {NHFB});
    state.units.write(IOUT, FMT_SIZE, {NHFB});
    // The barrier table is allocated from this count (a barrier lies between two cells).
    check_input_value(state, IOUT, {"HFB1ALLOC", IN}, "number of flow barriers NHFB", NHFB,
                      list_length_range(state.STEUERCOM.NCELL));
}

void HFB1READ(State& state, std::span<double> BARRIERS, int IN, int NLAY, int IOUT, int NHFB,
              std::span<const int> LAYCON, std::span<int> NBARLAY) {
    constexpr std::string_view routine = "HFB1READ";
    const int NROW = state.STEUERCOM.NROW, NCOL = state.STEUERCOM.NCOL;
    VERIFY(BARRIERS.size() >= std::size_t(BARRIER_VALUES) * std::size_t(std::max(NHFB, 0)),
           "HFB1READ: barrier table shorter than 5 x NHFB");
    // NBARLAY has a fixed number of entries, so a grid with more layers stops before the first
    // count is read.
    if (NLAY > MAXBARRIERLAYERS) {
        const std::string message =
            common::format_line(FMT_TOO_MANY_LAYERS, {NLAY, MAXBARRIERLAYERS});
        state.units.write_record(IOUT, message);
        common::stop_run(common::EXIT_ERROR, message);
    }
    VERIFY(NBARLAY.size() >= std::size_t(std::max(NLAY, 0)) && LAYCON.size() >= std::size_t(std::max(NLAY, 0)),
           "HFB1READ: layer tables shorter than NLAY");

    write_text(state, IOUT, FMT_EXPLANATION);
    int n = 0;  // running barrier number over all layers
    for (int K = 1; K <= NLAY; ++K) {
        int count = 0;
        read_package_values(state, IOUT, routine, IN, FMT_COUNT, {count});
        NBARLAY[std::size_t(K - 1)] = count;
        state.units.write(IOUT, FMT_LAYER_COUNT, {count, K});
        // A layer without barriers gets its count line but no caption. A negative count passes
        // this test but reads no record, and DZCHECK takes it as 0.
        if (count == 0) continue;
        const int type = LAYCON[std::size_t(K - 1)];
        // The layer type changes only the caption; the value is read and stored in the same way
        // for every type.
        write_text(state, IOUT, (type == 1 || type == 3) ? FMT_CAPTION_CONDUCTIVITY
                                                          : FMT_CAPTION_TRANSMISSIVITY);
        write_text(state, IOUT, FMT_CAPTION_RULE);
        for (int b = 1; b <= count; ++b) {
            // The whole record is kept as text so that an error message can echo it.
            const std::string record = read_package_record(state, IOUT, routine, IN);
            int IROW1 = 0, ICOL1 = 0, IROW2 = 0, ICOL2 = 0;
            double factor = 0.0;
            const int status =
                common::read_formatted(record, FMT_BARRIER, {IROW1, ICOL1, IROW2, ICOL2, factor});
            if (status != common::IO_OK) stop_on_read_error(state, IOUT, routine, IN, status);
            ++n;
            // Checks the running number before the row is addressed. With NHFB = 5 and two layers
            // of 3 barriers, the third barrier of layer 2 is number 6 and stops the run. Fewer
            // barriers than NHFB are accepted; the rows left over are not written here.
            if (n > NHFB)
                barrier_error(state, IOUT, common::format_line(FMT_TOO_MANY, {n, K, NHFB}), record);
            // Only the range is checked here; whether the two cells are neighbours is tested in
            // DZCHECK.
            if (!inside(IROW1, NROW) || !inside(IROW2, NROW) || !inside(ICOL1, NCOL) ||
                !inside(ICOL2, NCOL))
                barrier_error(state, IOUT, common::format_line(FMT_OUTSIDE, {n, K, NROW, NCOL}),
                              record);
            state.units.write(IOUT, FMT_BARRIER_LINE, {IROW1, ICOL1, IROW2, ICOL2, factor, n});
            // Rows follow each other without gaps: barrier 3 starts at element 10.
            double* row = &BARRIERS[std::size_t(n - 1) * BARRIER_VALUES];
            // The indices are stored as doubles next to the factor, which is exact for whole
            // numbers of this size; DZCHECK converts them back to int.
            row[0] = IROW1;
            row[1] = ICOL1;
            row[2] = IROW2;
            row[3] = ICOL2;
            row[4] = factor;
        }
    }
}

}  // namespace brisol
