// Program-wide values of the component pass that the control records do not
// carry yet.
#pragma once

#include <array>

#include "brisol/model/records.h"

namespace brisol {

/// Program-wide values of the component pass that the control records do not
/// carry yet. STAND-IN: one instance lives in brisol::State (component_pass) for
/// the whole run; when these fields move into STEUERCOM and KOMPLIST this struct goes away.
struct ComponentPassFields {
    int NLIQ = 0;    ///< liquid count: quantities whose liquid-list entry is their own number
    int NSOLID = 0;  ///< solid count: quantities whose solid-list entry is their own number
    std::array<double, MAXCOMP> CSTART{};  ///< start value of each component from nam (kg/kg)
};

}  // namespace brisol
