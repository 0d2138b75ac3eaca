// The refrigerant-side routines of the fluid column that are not built yet:
// the column at rest KMSAEULE and the pool balance SAEULBIL, the vapour
// columns WUEKM, the falling film `film`, and the four updates of the
// evaporation iteration between two passes. Each stops the run naming itself.
#pragma once

#include <span>

#include "calvex/model/calvex_records.h"

namespace calvex {

/// What an update asks of the fluid column: end the call, start the next
/// pass, or first check the iteration limit (the history step).
enum class PassUpdate { end_call, next_pass, limit_check };

/// The working values of one SONDFLUID call that the updates move.
struct EvaporationPass {
    double Tv = 0;    ///< evaporation temperature at the head, °C
    double Tlo = 0;   ///< lower bracket, °C
    double Thi = 0;   ///< upper bracket, °C
    double Tal = 0;   ///< second lower value, °C
    double mreq = 0;  ///< mass flow the demanded heat flow needs, kg/s
    int code = 0;     ///< state of the update: -1, -2, -3 go on; 0 and 1 end
    int bracket = 0;  ///< bracket switch: -1 switch to mass-flow mode, 1 after the history step
};

/// Refrigerant column at rest in IKM3: pressures, saturation temperatures,
/// vapour mass and liquid level from the extreme temperature T (in/out).
void KMSAEULE(State& state, std::span<const double> STOFFTAB, std::span<double> SAEULE,
              std::span<const double> RA, std::span<const double> DZ, std::span<const double> TALT,
              double& T, int extreme);

/// Pool balance of the refrigerant columns below the film end kf.
void SAEULBIL(State& state, std::span<const double> STOFFTAB, std::span<int> ZELLTYP,
              std::span<double> SAEULE, std::span<const double> RA, std::span<double> TITER,
              std::span<double> TALT, double dt, std::span<double> TEMP, std::span<const double> DZ,
              int kf, int direction, std::span<const double> ZKO);

/// Vapour side of the refrigerant column i.
void WUEKM(State& state, int i, std::span<const double> STOFFTAB, std::span<double> R,
           std::span<double> DR, std::span<double> RA, std::span<double> TITER,
           std::span<int> ZELLTYP, std::span<double> SAEULE, std::span<const double> DZ,
           std::span<const double> ZKO, std::span<const int> ROLLE, std::span<const double> WINKEL,
           std::span<double> TALT);

/// Falling film along the column i; `layer_out` the layer in which it ends
/// (0 or below when none), `Tsat_last` the saturation temperature of the
/// last film layer.
void film(State& state, int i, std::span<const double> STOFFTAB, std::span<int> ZELLTYP,
          std::span<double> SAEULE, std::span<double> RA, std::span<double> DR, std::span<double> R,
          std::span<const double> DZ, std::span<double> TITER, std::span<const double> ZKO,
          std::span<const double> LEITW, std::span<double> TALT, std::span<double> TEMP,
          std::span<double> FAKFILM, std::span<const double> WINKEL, int& layer_out,
          double& Tsat_last, std::span<double> TRELAX, double mreq, std::span<double> EWSSUMTAB);

/// The four updates of the evaporation iteration between two passes.
PassUpdate update_direct_condensation(State& state, EvaporationPass& pass,
                                      std::span<const double> TALT);
PassUpdate update_bisection(State& state, EvaporationPass& pass, std::span<const double> DZ,
                            int& IAKT);
PassUpdate update_mass_flow(State& state, EvaporationPass& pass, std::span<const double> DZ,
                            int& IAKT);
PassUpdate history_step(State& state, EvaporationPass& pass, std::span<const double> QPER,
                        std::span<const double> DZ, double time);

}  // namespace calvex
