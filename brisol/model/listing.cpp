// Writing to Brisol's listing, to the console and the listing together, and
// the untyped wait.
#include "brisol/model/listing.h"

#include "common/console.h"

namespace brisol {

namespace console = common::console;

namespace {

// Sends each message to the console and to a listing unit, finishing all records on one before
// starting the other. The format overloads build the records first, the overloads without a unit
// take it from STEUERCOM.LSTUNIT, and both pass on to the overloads that take a unit and finished
// records. Every listing record goes through write_listing, which decides whether it is written;
// the console output does not depend on that.
void to_console(std::span<const std::string> records) {
    for (const std::string& r : records) console::write_line(r);
}

}  // namespace

void wait_for_line() {
    (void)console::read_line();
}

void write_listing(State& state, int unit, std::string_view record) {
    // The test for a positive number comes first, so is_open is not asked about unit 0 or a
    // negative one. For a unit that is not open the record is dropped silently.
    if (unit > 0 && state.units.is_open(unit)) state.units.write_record(unit, record);
}

void write_listing(State& state, int unit, std::span<const std::string> records) {
    // The open test is repeated for each record; an empty list writes nothing.
    for (const std::string& r : records) write_listing(state, unit, r);
}

void to_console_then_listing(State& state, int unit, std::span<const std::string> records) {
    to_console(records);
    write_listing(state, unit, records);
}

void to_console_then_listing(State& state, int unit, std::string_view record) {
    console::write_line(record);
    write_listing(state, unit, record);
}

void to_console_then_listing(State& state, int unit, std::string_view format,
                             std::initializer_list<common::FVal> values) {
    // Formatting runs once, before the first output, so console and listing get the same text.
    to_console_then_listing(state, unit, common::format_records(format, values));
}

void to_console_then_listing(State& state, std::span<const std::string> records) {
    // LSTUNIT is read at the moment of the call: while it is still 0, the message reaches the
    // console alone.
    to_console_then_listing(state, state.STEUERCOM.LSTUNIT, records);
}

void to_console_then_listing(State& state, std::string_view record) {
    to_console_then_listing(state, state.STEUERCOM.LSTUNIT, record);
}

void to_console_then_listing(State& state, std::string_view format,
                             std::initializer_list<common::FVal> values) {
    to_console_then_listing(state, common::format_records(format, values));
}

void to_listing_then_console(State& state, int unit, std::span<const std::string> records) {
    // With three records the listing receives 1, 2 and 3 before the console receives 1.
    write_listing(state, unit, records);
    to_console(records);
}

void to_listing_then_console(State& state, int unit, std::string_view record) {
    write_listing(state, unit, record);
    console::write_line(record);
}

void to_listing_then_console(State& state, int unit, std::string_view format,
                             std::initializer_list<common::FVal> values) {
    to_listing_then_console(state, unit, common::format_records(format, values));
}

void to_listing_then_console(State& state, std::span<const std::string> records) {
    to_listing_then_console(state, state.STEUERCOM.LSTUNIT, records);
}

void to_listing_then_console(State& state, std::string_view record) {
    to_listing_then_console(state, state.STEUERCOM.LSTUNIT, record);
}

void to_listing_then_console(State& state, std::string_view format,
                             std::initializer_list<common::FVal> values) {
    to_listing_then_console(state, common::format_records(format, values));
}

}  // namespace brisol
