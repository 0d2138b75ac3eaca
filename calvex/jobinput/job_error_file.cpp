// Console and error-file output shared by the property library and the
// readers of the additional input file.
#include "calvex/jobinput/job_error_file.h"

#include "calvex/model/calvex_records.h"
#include "common/console.h"

namespace calvex {

namespace {

constexpr std::string_view kPressEnter = " Weiter mit ENTER !";

}  // namespace

void write_error_file(common::UnitTable& units, std::string_view record) {
    // The check for an open unit sits here alone. The formatted overloads and the console variants
    // all end in this call, so a message may be sent before open_error_file has run.
    if (units.is_open(UNIT_ERROR_FILE)) units.write_record(UNIT_ERROR_FILE, record);
}

void write_error_file(common::UnitTable& units, std::string_view format,
                      std::span<const common::FVal> values) {
    // A format can yield several records. Each one goes on as finished text to the one-record
    // overload, so its characters are not taken as a format again.
    for (const std::string& r : common::format_records(format, values)) write_error_file(units, r);
}

void write_error_file(common::UnitTable& units, std::string_view format,
                      std::initializer_list<common::FVal> values) {
    // The span points into the caller's brace list, which lives until the end of the call
    // expression, so the callee must not keep it.
    write_error_file(units, format, std::span<const common::FVal>(values.begin(), values.size()));
}

void write_console_and_error_file(common::UnitTable& units, std::string_view record) {
    common::console::write_line(record);
    write_error_file(units, record);
}

void write_console_and_error_file(common::UnitTable& units, std::string_view format,
                                  std::span<const common::FVal> values) {
    // Console and file take turns record by record, so a message of several records has the same
    // order in both.
    for (const std::string& r : common::format_records(format, values))
        write_console_and_error_file(units, r);
}

void write_console_and_error_file(common::UnitTable& units, std::string_view format,
                                  std::initializer_list<common::FVal> values) {
    write_console_and_error_file(units, format,
                                 std::span<const common::FVal>(values.begin(), values.size()));
}

void pause_for_enter() {
    common::console::pause(kPressEnter);
}

}  // namespace calvex
