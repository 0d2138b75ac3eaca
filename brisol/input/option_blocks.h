// The option pass over name.rho (IPINS2): iteration and accuracy values,
// density and viscosity laws, the permeability function of salt, the
// path-dependent dispersivity per stress period, the suppression fields and
// the budget zones; missing blocks get their defaults afterwards.
#pragma once

#include <span>
#include <string_view>

#include "brisol/model/records.h"
#include "brisol/model/pending_record_fields.h"

namespace brisol {

/// Reads the blocks ite, eps, rho, rhp, rht, per, pat, sup, vel and bud up to
/// the eof header: suppression codes into `icellwk` (7 input, 17 velocity),
/// the pat table (column c of period n at [(c - 1) nper + n - 1]), the zone of
/// each cell into `zones` and the zone signs into `zonetypes` (MAXBUDGET + 1).
/// a1, a2, ibound and phreeqcindex are not read; `pending`: see its header.
void IPINS2(State& state, PendingRecordFields& pending, double& a1, double& a2,
            std::span<int> icellwk, std::span<int> ibound, int reacttype,
            std::span<int> phreeqcindex, std::string_view rhoname, std::span<double> pattable,
            int nper, std::span<int> zones, std::span<int> zonetypes);

}  // namespace brisol
