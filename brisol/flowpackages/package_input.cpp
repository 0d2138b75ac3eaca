// Reads of the flow package files that stop the run on a failure, and the
// record layout of unformatted array files.
#include "brisol/flowpackages/package_input.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "brisol/model/listing.h"
#include "common/console.h"
#include "common/paths.h"
#include "common/stop.h"

namespace brisol {

namespace {

// The four-column field supplies the blanks after "unit" in the messages: unit 12 becomes "  12".
std::string unit_field(int unit) { return common::format_line("(I4)", {unit}); }

}  // namespace

// Only IO_END is reported as end of file; any other status counts as an unreadable record. The
// listing is written first because stop_run does not return.
void stop_on_read_error(State& state, int IOUT, std::string_view routine, int unit, int status) {
    std::string message = " ERROR in ";
    message += routine;
    message += status == common::IO_END ? ": end of file on unit" : ": unreadable record on unit";
    message += unit_field(unit);
    write_listing(state, IOUT, message);
    common::stop_run(common::EXIT_ERROR, message);
}

// Called ahead of each package read, so that a unit without a file gets its own message instead of
// being reported as a failed read.
void require_open_unit(State& state, int IOUT, std::string_view routine, int unit) {
    if (state.units.is_open(unit)) return;
    std::string message = " ERROR in ";
    message += routine;
    message += ": no file is open on unit";
    message += unit_field(unit);
    write_listing(state, IOUT, message);
    common::stop_run(common::EXIT_ERROR, message);
}

// The record is returned as text, which lets a caller decode it and still quote it in a later
// message, as RIV1STRESS does.
std::string read_package_record(State& state, int IOUT, std::string_view routine, int unit) {
    require_open_unit(state, IOUT, routine, unit);
    std::string record;
    const int status = state.units.read_record(unit, record);
    if (status != common::IO_OK) stop_on_read_error(state, IOUT, routine, unit, status);
    return record;
}

void read_package_values(State& state, int IOUT, std::string_view routine, int unit,
                         std::string_view format, std::span<const common::ReadTarget> targets) {
    require_open_unit(state, IOUT, routine, unit);
    const int status = state.units.read(unit, format, targets);
    if (status != common::IO_OK) stop_on_read_error(state, IOUT, routine, unit, status);
}

// Lets callers list targets in braces. The span only points at the list's elements, which live
// until the call ends, so it must not be kept.
void read_package_values(State& state, int IOUT, std::string_view routine, int unit,
                         std::string_view format,
                         std::initializer_list<common::ReadTarget> targets) {
    read_package_values(state, IOUT, routine, unit, format,
                        std::span<const common::ReadTarget>(targets.begin(), targets.size()));
}

// No values are handed over, so the format may hold only literal text and layout.
void write_text(State& state, int unit, std::string_view format) {
    state.units.write(unit, format, std::span<const common::FVal>{});
}

namespace {

// The reader's message and the control record to the listing, the message to
// the console; the run stops with the record.
[[noreturn]] void stop_on_control_record(State& state, int IOUT, const std::string& message,
                                         std::string_view record) {
    const std::string echo = " Control record: " + std::string(record);
    write_listing(state, IOUT, message);
    write_listing(state, IOUT, echo);
    common::console::write_line(message);
    common::stop_run(common::EXIT_ERROR, echo);
}

}  // namespace

void check_data_unit(State& state, int IOUT, std::string_view routine, std::string_view label,
                     int unit, std::string_view record, common::Form form) {
    const std::optional<common::Form> open = state.units.form_of(unit);
    // An optional without a value equals no form, so a unit that is not open fails this test too
    // and goes on to the message.
    if (open == form) return;
    std::string message = " ERROR in ";
    message += routine;
    message += ": unit";
    message += unit_field(unit);
    message += " named for \"";
    message += label;
    // The unopened case is tested first; after it, the form that was asked for tells which
    // mismatch to report.
    message += !open ? "\" is not a file of the job file list"
               : form == common::Form::binary ? "\" is not an unformatted (binary) file"
                                              : "\" is not a formatted file";
    stop_on_control_record(state, IOUT, message, record);
}

std::string check_data_format(State& state, int IOUT, std::string_view routine,
                              std::string_view label, int unit, std::string_view format,
                              common::InputKind kind, std::string_view record) {
    const std::string reason = common::input_format_error(format, kind);
    // An empty reason means the format is accepted. The caller gets its own trimmed copy, which
    // does not depend on the record's text.
    if (reason.empty()) return std::string(common::trim(format));
    std::string message = " ERROR in ";
    message += routine;
    message += ": format text \"";
    message += common::trim(format);
    message += "\" of \"";
    message += label;
    message += "\" on unit";
    message += unit_field(unit);
    message += kind == common::InputKind::real ? " is not an input format for reals: "
                                               : " is not an input format for integers: ";
    message += reason;
    // This call does not return, which is why no return statement follows.
    stop_on_control_record(state, IOUT, message, record);
}

int read_unformatted_record(common::UnitTable& units, int unit, std::vector<unsigned char>& data) {
    // The lengths are used as read, with no byte swap, so the host must have the byte order of the
    // files.
    static_assert(std::endian::native == std::endian::little,
                  "unformatted array files are little-endian");
    std::int32_t length = 0;
    int status = units.read_value(unit, length);
    // Only here can IO_END reach the caller, as the file then ends between records. Once a length
    // has been read, any failure means a damaged record and gives IO_ERROR.
    if (status != common::IO_OK) return status;
    // A negative length would turn into a huge size in the resize below.
    if (length < 0) return common::IO_ERROR;
    data.resize(std::size_t(length));
    // A record of length 0 is valid: data becomes empty and the trailing length follows at once.
    if (length > 0) {
        status = units.read_bytes(unit, data.data(), data.size());
        if (status != common::IO_OK) return common::IO_ERROR;
    }
    std::int32_t trailer = 0;
    // The two lengths must agree: 12 data bytes take 4 + 12 + 4 = 20 bytes in the file. On a
    // mismatch data is already overwritten, so callers must look at the status before using it.
    if (units.read_value(unit, trailer) != common::IO_OK || trailer != length)
        return common::IO_ERROR;
    return common::IO_OK;
}

}  // namespace brisol
