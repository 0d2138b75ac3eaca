// Two refrigerant-side operations beside the falling film that the run does
// not call: SIEDEN, the pool at the probe bottom iterated until its heat
// flow settles, and FILMKOND, a condensate film on the wall of a column fed
// by vapour from the inner refrigerant column.
#pragma once

#include <span>

#include "calvex/model/calvex_records.h"

namespace calvex {

/// The pool layers KFILM .. kmai(i) of column i: hydrostatic pressure from
/// the saturation pressure of T0 (or from the last film layer), heat flow from
/// the next column outward at the local saturation temperature, repeated up
/// to ITMAX passes until it settles. mpool (kg/s) and qpool (W) out; QFILM
/// grows by the heat flow at the reference temperature Tref. With mark 1 the
/// refrigerant cells of the pool layers are taken out (-99) at saturation.
void SIEDEN(State& state, int mark, int i, std::span<const double> STOFFTAB, std::span<int> ZELLTYP,
            std::span<double> SAEULE, std::span<const double> DZ, std::span<double> TITER,
            std::span<const double> LEITW, std::span<double> TALT, double& mpool, double& qpool,
            double T0, std::span<const double> TRELAX, double Tref);

/// One pass of vapour condensing on the wall of column i from the head down:
/// condensed mass flow per layer (at most what arrives), the condensate film
/// (thickness, velocity, geometry of the cells), the film end where the
/// vapour runs out, the vapour balance of IKM1 and IKM2. `layer_out` as the
/// film's: the layer above the first vapour cell without flow.
void FILMKOND(State& state, int i, std::span<const double> STOFFTAB, std::span<int> ZELLTYP,
              std::span<double> SAEULE, std::span<double> RA, std::span<double> DR,
              std::span<double> R, std::span<const double> DZ, std::span<double> TITER,
              std::span<const double> ZKO, std::span<const double> LEITW, std::span<double> TALT,
              std::span<double> TEMP, std::span<const double> WINKEL, int& layer_out);

}  // namespace calvex
