// The real-gas factor Z (p V = Z R T) of a gas component: from the
// component's real-gas factor table, or by the Peng-Robinson equation of state
// from its critical data; the job's constant factor for ideal gases.
#pragma once

#include <array>

#include "brisol/model/records.h"
#include "brisol/model/property_records.h"

namespace brisol {

/// Real-gas factor of component c at pressure P (Pa) and temperature T (K),
/// with the component's gas record `gas` (fields as GasField). P is held in
/// [1.0E4, 1.0E8] Pa and T in [250, 700] K.
double ZGTAB(const State& st, PropertyTables& pt, int c, double P, double T,
             const std::array<double, 7>& gas);

}  // namespace brisol
