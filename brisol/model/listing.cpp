// Writing to Brisol's listing and the untyped wait.
#include "brisol/model/listing.h"

#include "common/console.h"

namespace brisol {

void wait_for_line() {
    (void)common::console::read_line();
}

void write_listing(State& state, int unit, std::string_view record) {
    if (unit > 0 && state.units.is_open(unit)) state.units.write_record(unit, record);
}

}  // namespace brisol
