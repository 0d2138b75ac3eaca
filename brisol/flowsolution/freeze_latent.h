// Freezing and thawing of the pore water with heat transport, in enthalpy
// form: the latent heat is part of the cell's own storage in the temperature
// rows, and after each temperature solve the phase relation (liquid above the
// freezing temperature, frozen below it, at it while the content lies between
// its bounds) is applied to every cell's heat content; the three frost sums.
#pragma once

#include <span>

#include "brisol/model/property_records.h"
#include "brisol/model/records.h"

namespace brisol {

/// The arrays FREEZELATENT reads and writes, per cell (NCELL values; "all"
/// arrays N_comptot slices). Energies in J, capacities in J/K.
struct FreezeArgs {
    std::span<double> tcur;               ///< solved temperature, slice (set to the phase relation)
    std::span<const int> code;            ///< temperature code (positive: an unknown)
    std::span<const double> cpliq;        ///< liquid specific heat, all
    std::span<const double> sw;           ///< water saturation
    std::span<const double> theta;        ///< porosity
    std::span<const double> thetaim;      ///< immobile porosity
    std::span<const double> S2;           ///< porosity times plan area (m2)
    std::span<const double> tfreeze;      ///< freezing temperature (below -1e19: none)
    std::span<const double> pliq;         ///< liquid pressure (Pa)
    std::span<const double> delr, delc, thick;  ///< cell sizes
    std::span<const double> rhob;         ///< bulk density per layer
    std::span<double> latent;             ///< latent-heat content (J; 0 all liquid, negative frozen)
    std::span<const double> cprock;       ///< rock specific heat, all (temperature slice used)
    std::span<const double> tref;         ///< reference temperature per cell
    std::span<const double> ccur_all;     ///< current concentrations, all
    std::span<const double> cap;          ///< sensible heat capacity of each row (HEATEQ)
    std::span<double> gain;               ///< apparent latent capacity of each row; consumed
    std::span<int> hold;                  ///< out: 1 where the cell is in phase change
};

/// FREEZELATENT: the solved rows hold the latent content latent + gain (T - T_f);
/// the cell's heat content E = cap (T - T_f) + that content is kept and split
/// by the phase relation into temperature and latent content. Cells that are
/// no unknowns, code 8888, dry cells and cells without a freezing temperature
/// keep their values. Also the sums NAMENCOM.FROSTSUM = (H_lat, H_sens, H_ref)
/// in MJ over the temperature unknowns. Returns the largest temperature
/// change (K) the relation made: 0 when the solve already satisfied it.
double FREEZELATENT(State& st, PropertyTables& pt, const FreezeArgs& a);

}  // namespace brisol
