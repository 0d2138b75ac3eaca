// Routines of the transport library that the initial state calls before that
// library exists; the transport library's own header replaces this one.
#pragma once

#include <span>

#include "brisol/model/records.h"

namespace brisol {

/// Storage coefficient (initial mass) of quantity `quantity` in every active
/// cell, over the liquid, gas, sorbed and immobile parts.
void COMPMASS(State& state, int quantity, std::span<const double> conc,
              std::span<const double> concb, std::span<const double> concim,
              std::span<const double> swat, std::span<const double> phitr,
              std::span<const double> phiim, std::span<const double> sp1,
              std::span<const double> sp2, std::span<const double> transfer,
              std::span<const double> bulkdens);

}  // namespace brisol
