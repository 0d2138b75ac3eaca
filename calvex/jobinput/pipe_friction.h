// Darcy friction factor of a pipe flow by flow regime, and the value limiter
// of the operating computations.
#pragma once

#include "calvex/model/calvex_records.h"

namespace calvex {

/// Darcy friction factor for the Reynolds number Re: laminar 64/Re up to 2300,
/// then Blasius, the smooth-pipe law of Prandtl and Kármán, the Colebrook
/// transition law or the rough-wall law. smooth nonzero: hydraulically smooth
/// pipe; otherwise k (wall roughness) and d (inner diameter, unit of k) give
/// the relative roughness. No flow (Re <= 0) gives 0.
double REIBZAHL(int smooth, double Re, double k, double d);


/// Limits `value` to 0..B (the bound B and quantity D of EWSCOM), reducing it by D/2 unless D is small against it;
/// flag 1 when it is left or reaches B, -1 when it was reduced. t1, t2 and t3
/// receive the minimum evaporation/injection temperature TVMIN.
void BEGRENZ(const EWSCOM& ewscom, int& flag, double& t1, double& value, double& t2,
             double& t3);

}  // namespace calvex
