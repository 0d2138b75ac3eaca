// Placeholders for routines that other parts of Brisol provide: each stops the
// run with a message naming the routine, so that nothing pretends to work.
#include "brisol/control/pending_routines.h"

#include <string>

#include "common/stop.h"

namespace brisol {
namespace {

[[noreturn, maybe_unused]] void pending(const char* name) {
    common::stop_run(common::EXIT_ERROR, std::string(name) + " is not available yet");
}

}  // namespace


}  // namespace brisol
