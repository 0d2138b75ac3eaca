// Replaying and recording dialog answers in the batch control file.
#include "brisol/model/batch_answers.h"

#include <filesystem>
#include <system_error>

#include "brisol/model/listing.h"
#include "common/console.h"

namespace brisol {

namespace console = common::console;

void keep_batch_copy(State& state) {
    const int unit = state.EINHEITCOM.batchunit;
    // Flushed first because the copy below goes through the file's path and would miss records
    // still held in the unit's buffer.
    state.units.flush(unit);
    const auto file = state.units.file_of(unit);
    if (!file) return;
    std::error_code ec;
    // With the error code passed in, a failed copy throws nothing and the dialog goes on without a
    // backup; an earlier .bak is replaced.
    std::filesystem::copy_file(*file, file->string() + ".bak",
                               std::filesystem::copy_options::overwrite_existing, ec);
}

void BATCHREAD(State& state, int& type, int& ivalue, double& rvalue, char& cvalue) {
    const int unit = state.EINHEITCOM.batchunit;
    int status = common::IO_OK;
    std::string letter;
    switch (type) {
        case 1:
            status = state.units.read_list(unit, {ivalue});
            break;
        case 2:
            status = state.units.read_list(unit, {rvalue});
            break;
        case 3:
            status = state.units.read_list(unit, {common::ReadTarget(letter, 1)});
            // An empty answer becomes a blank; on a failed read cvalue keeps the caller's value.
            if (status == common::IO_OK) cvalue = letter.empty() ? ' ' : letter[0];
            break;
        default:
            // Any other type reads nothing and leaves type and IBATCH as they were.
            return;
    }
    if (status == common::IO_OK) return;
    console::write_line();
    if (status == common::IO_END) {
        console::write_line(" ****** END of BATCH-file,  Go on in dialogue mode     !");
    } else {
        console::write_line(" ****** ERROR in BATCH-file,  Go on in dialogue mode     !");
        keep_batch_copy(state);
        // Steps back onto the unreadable record so that the next batch_record replaces it; the
        // copy must come before that write. At the end of the file there is no record to replace.
        state.units.backspace(unit);
    }
    wait_for_line();
    type = -1;
    state.STEUERCOM.IBATCH = 0;
}

void batch_record(State& state, std::initializer_list<common::FVal> values) {
    // During replay the answer came from this same unit, so writing here would disturb the records
    // still to be read.
    if (state.STEUERCOM.IBATCH != 0) return;
    state.units.write_list(state.EINHEITCOM.batchunit, values);
}

void batch_record_formatted(State& state, std::string_view format,
                            std::initializer_list<common::FVal> values) {
    if (state.STEUERCOM.IBATCH != 0) return;
    state.units.write(state.EINHEITCOM.batchunit, format, values);
}

}  // namespace brisol
