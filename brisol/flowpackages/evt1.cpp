// The evapotranspiration package allocation.
#include "brisol/flowpackages/evt1.h"

#include "brisol/flowpackages/array_readers.h"
#include "brisol/flowpackages/package_input.h"
#include "brisol/flowpackages/stress_lists.h"
#include "brisol/model/cell_widths.h"
#include "common/stop.h"

namespace brisol {

namespace {
// Prepares the evapotranspiration input. EVT1ALLOC reads the option that decides how the layer of
// each vertical column is found. For a stress period, evapotranspiration_stress_step then reads or
// keeps surface, rate and extinction depth, and fills the layer index IAREA2 according to that
// option. All arrays come from one unit in a fixed order, so the sequence of the blocks must
// follow the file.
constexpr std::string_view FMT_BANNER =
    "(1X,'EVT1 -- EVAPOTRANSPIRATION PACKAGE, VERSION 1,',' 9/1/87',' INPUT READ FROM UNIT',I3)";
constexpr std::string_view FMT_RECORD = "(2I10)";
constexpr std::string_view FMT_OPTION1 = "(1X,'OPTION 1 -- EVAPOTRANSPIRATION FROM TOP LAYER')";
constexpr std::string_view FMT_OPTION2 =
    "(1X,'OPTION 2 -- EVAPOTRANSPIRATION FROM ONE SPECIFIED',' NODE IN EACH VERTICAL COLUMN')";
constexpr std::string_view FMT_OPTION3 =
    "(1X,'OPTION 3 -- Evapotranspiration from ','highest active node in each vertical column')";
constexpr std::string_view FMT_ILLEGAL = "(1X,'ILLEGAL ET OPTION CODE. SIMULATION ABORTING')";
constexpr std::string_view FMT_CBC_SAVED = "(1X,'CELL-BY-CELL FLOW TERMS WILL BE SAVED ON UNIT',I3)";
constexpr std::string_view FMT_FLAGS = "(4I10)";
constexpr std::string_view FMT_REUSE_SURF = "(' ','REUSING SURF FROM LAST STRESS PERIOD')";
constexpr std::string_view FMT_REUSE_EVTR = "(' ','REUSING EVTR FROM LAST STRESS PERIOD')";
constexpr std::string_view FMT_REUSE_EXDP = "(' ','REUSING EXDP FROM LAST STRESS PERIOD')";
constexpr std::string_view FMT_REUSE_IEVT = "(' ','REUSING IEVT FROM LAST STRESS PERIOD')";
constexpr std::string_view LABEL_SURF = "              ET SURFACE";
constexpr std::string_view LABEL_EVTR = " EVAPOTRANSPIRATION RATE";
constexpr std::string_view LABEL_EXDP = "        EXTINCTION DEPTH";
constexpr std::string_view LABEL_IEVT = "          ET LAYER INDEX";
}  // namespace

void EVT1ALLOC(State& state, int& NEVTOP, int IN, int IOUT, int& IEVTCB) {
    state.units.write(IOUT, FMT_BANNER, {IN});
    read_package_values(state, IOUT, "EVT1ALLOC", IN, FMT_RECORD, {NEVTOP, IEVTCB});
    switch (NEVTOP) {
        case 1: write_text(state, IOUT, FMT_OPTION1); break;
        case 2: write_text(state, IOUT, FMT_OPTION2); break;
        case 3: write_text(state, IOUT, FMT_OPTION3); break;
        // An unknown option ends the run, with the same text in the listing and as the stop
        // message.
        default: {
            const std::string message = common::format_line(FMT_ILLEGAL, std::span<const common::FVal>{});
            state.units.write_record(IOUT, message);
            common::stop_run(common::EXIT_ERROR, message);
        }
    }
    if (IEVTCB > 0) state.units.write(IOUT, FMT_CBC_SAVED, {IEVTCB});
}

void evapotranspiration_stress_step(State& state) {
    const auto& sc = state.STEUERCOM;
    auto& f = state.FELDDESK;
    const int unit = state.PAKETCOM.IUNIT[4];
    const int IOUT = state.PAKETCOM.IOUT;
    // Without a further record all arrays, including the layer index, keep the values of the
    // previous period.
    if (!next_record_exists(state, IOUT, "EVT1STRESS", unit)) return;
    int insurf = 0, inevtr = 0, inexdp = 0, inievt = 0;
    read_package_values(state, IOUT, "EVT1STRESS", unit, FMT_FLAGS,
                        {insurf, inevtr, inexdp, inievt});
    const std::size_t area = std::size_t(sc.NROW) * std::size_t(sc.NCOL);
    // For each of the flags a negative value keeps the stored array, while 0 or more reads a new
    // one.
    if (insurf < 0)
        write_text(state, IOUT, FMT_REUSE_SURF);
    else
        LESREAL2D(state, f.FELD091, LABEL_SURF, sc.NROW, sc.NCOL, 0, unit, IOUT, ANY_FINITE,
                  HEAD_RANGE);
    if (inevtr < 0) {
        write_text(state, IOUT, FMT_REUSE_EVTR);
    } else {
        LESREAL2D(state, f.FELD110, LABEL_EVTR, sc.NROW, sc.NCOL, 0, unit, IOUT, NOT_NEGATIVE,
                  per_time_unit(FLUX_PER_SECOND, sc.SECPERUNIT, false, "m"));
        // The rate per area becomes a rate per cell: 0.002 on a cell of 50 by 20 gives 2. This
        // belongs in the reading branch only, because a reused array already holds the product and
        // would be multiplied by the area twice.
        const CellWidths widths = CellWidths::of(f, sc);
        for (std::size_t p = 0; p < area; ++p) f.FELD110[p] *= widths.dy(p) * widths.dx(p);
    }
    if (inexdp < 0)
        write_text(state, IOUT, FMT_REUSE_EXDP);
    else
        LESREAL2D(state, f.FELD109, LABEL_EXDP, sc.NROW, sc.NCOL, 0, unit, IOUT, NOT_NEGATIVE,
                  DEPTH_BOUND);
    const int option = state.PAKETCOM.NEVTOP;
    // Only option 2 takes layer numbers from the file; for the other options inievt has no effect
    // and no index array is read.
    if (option == 2) {
        if (inievt < 0) {
            write_text(state, IOUT, FMT_REUSE_IEVT);
        } else {
            LESINT2D(state, f.IAREA2, LABEL_IEVT, sc.NROW, sc.NCOL, 0, unit, IOUT);
            check_layer_indices(state, IOUT, "EVT1STRESS", f.IAREA2);
        }
        return;
    }
    // Option 1 sets layer 1 everywhere. Option 3 searches again at each stress period that has a
    // record, so the index follows cells that have become active or inactive.
    for (std::size_t p = 0; p < area; ++p)
        f.IAREA2[p] = option == 1 ? 1 : highest_active_layer(state, p);
}

}  // namespace brisol
