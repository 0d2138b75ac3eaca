// The batch control file batch.con: recording and replaying dialog answers.
#include "brisol/control/batch_control.h"

#include <filesystem>
#include <system_error>

#include "brisol/control/name_file.h"
#include "common/console.h"
#include "common/lower_case.h"
#include "common/paths.h"

namespace brisol {

namespace console = common::console;

namespace {

constexpr std::size_t kControlLength = 100;  // the control record is read as A100

std::string batch_file_name(const State& state) {
    return state.NAMENCOM.INPATH.substr(0, static_cast<std::size_t>(state.STEUERCOM.NINPATH - 1)) +
           "batch.con";
}

// Position (1-based) of the first "activ" that starts within positions 1 to
// 50 of the control text; 0 when there is none.
std::size_t first_activ(std::string_view control) {
    const std::size_t at = control.find("activ");
    if (at == std::string_view::npos || at >= 50) return 0;
    return at + 1;
}

void start_recording(State& state, int batchunit) {
    state.units.write_record(batchunit, BATCH_INACTIVE_RECORD);
    state.STEUERCOM.IBATCH = 0;
}

}  // namespace

void BATCHINIT(State& state, int batchunit) {
    auto& units = state.units;
    std::string control =
        common::fixed_length("INACTIVE batch control Brisol, (inactive batch)", kControlLength);
    const std::string name = batch_file_name(state);
    const bool existed = common::UnitTable::exists(name);
    units.open_or_stop(batchunit, name, common::OpenStatus::unknown);

    bool unreadable = false;
    if (existed) {
        std::string record;
        if (units.read_record(batchunit, record) != common::IO_OK) {
            unreadable = true;
        } else {
            control = common::fixed_length(record, kControlLength);
            common::LOWERN(control, static_cast<int>(kControlLength));
        }
    }

    const std::size_t at = first_activ(control);
    if (at >= 3 && common::lower_copy(control.substr(at - 3, 2)) == "in") {
        units.rewind(batchunit);  // discards all older records
        start_recording(state, batchunit);
        return;
    }
    if (unreadable) {
        start_recording(state, batchunit);
        return;
    }
    // Active: at least two answer records must follow.
    std::string answer;
    if (units.read_record(batchunit, answer) != common::IO_OK ||
        units.read_record(batchunit, answer) != common::IO_OK) {
        console::write_line(
            common::list_directed_line({" Batch control file \"batch.CON\" incorrect     !"}));
        console::write_line(
            common::list_directed_line({" Delete it and start with keyboard input     !"}));
        units.rewind(batchunit);
        start_recording(state, batchunit);
        return;
    }
    units.backspace(batchunit);
    units.backspace(batchunit);
    state.STEUERCOM.IBATCH = batchunit;
}

}  // namespace brisol
