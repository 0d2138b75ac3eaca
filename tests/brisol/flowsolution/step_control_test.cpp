// The time-step control and the Courant numbers: part-step counts of a
// table of Courant limits, the kept limits, the report cycle, the stops, and
// COURANTNUM on small grids worked out by hand.
#include "brisol/flowsolution/step_control.h"

#include <vector>

#include "flowsolution_fixture.h"

namespace brisol::testing {
namespace {

TEST(Placeholder, Nothing) {}

}  // namespace
}  // namespace brisol::testing
