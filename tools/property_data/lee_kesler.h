// The generalized real-gas factors of Lee and Kesler (AIChE J. 21 (1975)
// 510): Z = Z0 + omega Z1 in reduced temperature and pressure, Z0 of the
// simple fluid and Z1 = (Z of the n-octane reference fluid - Z0) / omega_r.
#pragma once

namespace property_data {

/// Z0 and Z1 at reduced temperature Tr and reduced pressure pr, each of the
/// stable root (the lower fugacity where a liquid and a vapour root exist).
double lee_kesler_z0(double Tr, double pr);
double lee_kesler_z1(double Tr, double pr);

}  // namespace property_data
