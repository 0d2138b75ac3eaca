// The refrigerant side of a direct-evaporator probe: the column at rest
// KMSAEULE and the pool balance SAEULBIL, the vapour columns WUEKM with the
// flooding limit FLUTPKT, the falling film `film` with the liquid pool
// FILMZELLE, and the updates of the evaporation iteration that the fluid
// column runs between two passes (with the bisection step TVBISEKT).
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

/// Refrigerant column at rest in IKM3: from the coldest (extreme 0) or
/// warmest (extreme not 0) cell, T in/out, the saturation pressure runs up
/// and down the vapour column; the fill mass left over by the vapour sets
/// the liquid level KSPIEGEL (extreme not 1).
void KMSAEULE(State& state, std::span<const double> STOFFTAB, std::span<double> SAEULE,
              std::span<const double> RA, std::span<const double> DZ, std::span<double> TALT,
              double& T, int extreme);

/// Pool balance of the refrigerant columns below the film end kf down to
/// KFILM - 1: saturation at the film end mixed with the pool's mean by the
/// share of its volume the step's flow fills (direction 1 extraction, 0
/// injection); the layers get that temperature and code -11.
void SAEULBIL(State& state, std::span<const double> STOFFTAB, std::span<int> ZELLTYP,
              std::span<double> SAEULE, std::span<const double> RA, std::span<double> TITER,
              std::span<double> TALT, double dt, std::span<double> TEMP, std::span<const double> DZ,
              int kf, int direction, std::span<const double> ZKO);

/// Vapour side of the refrigerant column i (IKM2 or IKM1): the split of the
/// free cross-section (IKM2), velocities, friction and pressures of the three
/// refrigerant columns, heat transfer coefficients, the flooding limit and the
/// inventory MFUELL (IKM1), the head superheat QUEBERH.
void WUEKM(State& state, int i, std::span<const double> STOFFTAB, std::span<double> R,
           std::span<double> DR, std::span<double> RA, std::span<double> TITER,
           std::span<int> ZELLTYP, std::span<double> SAEULE, std::span<const double> DZ,
           std::span<const double> ZKO, std::span<const int> ROLLE, std::span<const double> WINKEL,
           std::span<double> TALT);

/// Flooding limit of layer 1 of the vapour column i at the state (T, p) of
/// its top and the layer's mean mass flow m: three correlations (Q1..Q3 in
/// and out, W), their mean QFLUT and the mass flow MFLUT it evaporates.
void FLUTPKT(State& state, int i, int layer, double T, double p, double m,
             std::span<const double> STOFFTAB, std::span<const double> RA,
             std::span<double> SAEULE, double& Q1, double& Q2, double& Q3);

/// Falling film along the column i from the head down: heat and evaporation
/// per layer, film thickness, film end or pool (FILMZELLE), vapour sources
/// and flows of IKM2 and IKM1, cell codes; columns 2 and 4 of EWSSUMTAB.
/// `layer_out` the layer above the first flowless vapour cell (unchanged
/// when none), `Tsat_last` the saturation temperature of the last layer.
void film(State& state, int i, std::span<const double> STOFFTAB, std::span<int> ZELLTYP,
          std::span<double> SAEULE, std::span<double> RA, std::span<double> DR, std::span<double> R,
          std::span<const double> DZ, std::span<double> TITER, std::span<const double> ZKO,
          std::span<const double> LEITW, std::span<double> TALT, std::span<double> TEMP,
          std::span<double> FAKFILM, std::span<const double> WINKEL, int& layer_out,
          double& Tsat_last, std::span<double> TRELAX, double mreq, std::span<double> EWSSUMTAB);

/// Liquid pool of column i from KFILM down: hydrostatic pressure, pool at
/// saturation + 2 K, natural-convection heat from the wall; mpool (kg/s) and
/// qpool (W) out. With mark 1 the pool cells are taken out (-99).
void FILMZELLE(State& state, int mark, int i, std::span<const double> STOFFTAB,
               std::span<int> ZELLTYP, std::span<double> SAEULE, std::span<const double> RA,
               std::span<const double> DZ, std::span<const double> LEITW, std::span<double> TALT,
               double& mpool, double& qpool, std::span<double> TEMP, std::span<double> TITER,
               std::span<double> TRELAX);

/// The updates of the evaporation iteration between two passes: direct
/// condensation towards the mean probe temperature, bisection of the
/// evaporation temperature, the mass flow at TVMIN, and at the iteration
/// limit the history step (with its warning at the end).
PassUpdate update_direct_condensation(State& state, EvaporationPass& pass,
                                      std::span<const double> TALT);
PassUpdate update_bisection(State& state, EvaporationPass& pass, std::span<const double> DZ,
                            int& IAKT);
PassUpdate update_mass_flow(State& state, EvaporationPass& pass, std::span<const double> DZ,
                            int& IAKT);
PassUpdate history_step(State& state, EvaporationPass& pass, std::span<const double> QPER,
                        std::span<const double> DZ, double time);

/// The bisection update on its arguments (state code 0 when it ends the
/// call, else -1; bracket -1 asks for mass-flow mode); returns the progress
/// ITERV / n, n = 2 when ITMAX / 2 is below 3, else ITMAX / 2 - 1.
double TVBISEKT(State& state, double& Tv, double mreq, double h, double& Tal, double& Thi,
                int& code, int& bracket);

}  // namespace calvex
