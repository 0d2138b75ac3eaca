// Freezing and thawing of the pore water with heat transport: after each
// temperature solve the heat flowing into a cell at its freezing temperature
// is booked in the cell's latent-heat content while the cell is held at that
// temperature (a fixed-temperature code), and the three frost sums are formed.
#pragma once

#include <span>

#include "brisol/model/property_records.h"
#include "brisol/model/records.h"

namespace brisol {

/// The arrays FREEZELATENT reads and writes. Energies are in J, heat flows in
/// J per model time unit as the heat equation holds them; cell arrays NCELL
/// values, "all" arrays N_comptot slices, the conductances three blocks
/// (faces towards the next row, column, layer, as HEATEQ writes them).
struct FreezeArgs {
    double dt = 0.0;                      ///< length of the temperature step (model time units)
    std::span<double> tcur;               ///< current temperature, slice (clamped to T_f)
    std::span<const double> told;         ///< old-level temperature, slice
    std::span<const double> qr, qc, ql;   ///< liquid face mass flows (kg per time unit)
    std::span<int> code;                  ///< temperature code (phase-change states)
    std::span<const double> fr, fc, fl;   ///< advective face temperatures
    std::span<const double> well;         ///< well list
    std::span<const double> cpliq;        ///< liquid specific heat, all
    std::span<const double> cond;         ///< conduction conductances, three blocks
    std::span<const double> sw;           ///< water saturation
    std::span<const double> theta;        ///< porosity
    std::span<const double> thetaim;      ///< immobile porosity
    std::span<const double> S2;           ///< porosity times plan area (m2)
    std::span<const double> tfreeze;      ///< freezing temperature
    std::span<const double> pliq;         ///< liquid pressure (Pa)
    std::span<const double> delr, delc, thick;  ///< cell sizes
    std::span<const double> rhob;         ///< bulk density per layer
    std::span<const double> probe;        ///< probe blocks of the probe wells
    std::span<double> latent;             ///< latent-heat content (J; 0 all liquid)
    std::span<const double> cprock;       ///< rock specific heat, all (temperature slice used)
    std::span<const double> tref;         ///< reference temperature per cell
    std::span<const double> ccur_all;     ///< current concentrations, all
};

/// FREEZELATENT: phase-change states, latent-heat content, clamp, and the
/// sums NAMENCOM.FROSTSUM = (H_lat, H_sens, H_ref) in MJ.
void FREEZELATENT(State& st, PropertyTables& pt, const FreezeArgs& a);

}  // namespace brisol
