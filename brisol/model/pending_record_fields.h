// Program-wide values that the readers of name.rho set or read but that the
// control records (brisol/model/records.h) do not carry yet.
//
// STAND-IN: one instance lives in brisol::State (pending_fields) and is passed
// by reference to the readers that need it. When these fields move into the control
// records, this header and the extra argument of those readers go away.
#pragma once

#include <array>
#include <string>

namespace brisol {

/// Values of the option blocks and of the stress section that have no place
/// in the control records yet (see the header comment).
struct PendingRecordFields {};

}  // namespace brisol
