// Message output of the property routines.
#include "brisol/properties/property_access.h"

#include "common/console.h"

namespace brisol::props {

// Sends ready-made message lines to the listing unit, the console or both, one write per record in
// vector order, and can read a console line to hold the run.
void to_listing(State& st, const std::vector<std::string>& records) {
    const int unit = st.STEUERCOM.LSTUNIT;
    // With unit 0 or a unit not open the records are dropped silently, so callers need no check.
    if (unit == 0 || !st.units.is_open(unit)) return;
    for (const std::string& record : records) st.units.write_record(unit, record);
}

void to_console(const std::vector<std::string>& records) {
    for (const std::string& record : records) common::console::write_line(record);
}

// The flag sets only the order; the console gets the records even when the listing drops them.
void to_both(State& st, bool listing_first, const std::vector<std::string>& records) {
    if (listing_first) {
        to_listing(st, records);
        to_console(records);
    } else {
        to_console(records);
        to_listing(st, records);
    }
}

// The line's content is discarded; ZGTAB calls this after reporting a table without rows, before
// going on to the Peng-Robinson equation.
void wait_for_line() { (void)common::console::read_line(); }

}  // namespace brisol::props
