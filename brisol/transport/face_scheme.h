// The PARA face scheme: the advective value of a transported quantity at one
// cell face from the upstream cell, two points behind it and the downstream
// cell, positions measured along the flow from the upstream cell centre. The
// advection weight cnoad selects the scheme: 0 A, 0.5 B, 1 C (PARASLOPE), and
// values between them blend two schemes linearly.
#pragma once

#include "brisol/model/records.h"

namespace brisol {

/// Face value cf of one face. `mode` (1 upwind, 2 limited linear, 3
/// parabolic) may be lowered and is returned lowered; `Pe` comes back as its
/// absolute value. A cnoad outside 0..1 stops the run with its message.
void PARA(const State& st, int& mode, double xf, double x0, double x1, double x2, double xd,
          double c0, double c1, double c2, double cd, double& Pe, double& cf);

/// Scheme C alone (the slope scheme of cnoad 1), with the arguments of PARA.
void PARASLOPE(const State& st, int& mode, double xf, double x0, double x1, double x2, double xd,
               double c0, double c1, double c2, double cd, double& Pe, double& cf);

}  // namespace brisol
