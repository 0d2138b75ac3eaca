// The initial state IPVOR: what the input readers left in the model arrays
// becomes the state the first time step starts from (pressures in Pa,
// permeabilities in m², start concentrations, copies of every working array),
// checked, with the start-up questions of the model.
//
// One routine for every phase model: an array the phase model does not have
// is passed as a one-element scratch span and never touched; in the liquid
// model `iboundgas` is `ibound` itself.
#pragma once

#include <span>
#include <string>

#include "brisol/model/records.h"

namespace brisol {

/// The arrays and values of IPVOR in the order of its argument list (those it
/// does not use left out). Cell arrays hold NCELL values; per-quantity arrays
/// N_comptot blocks of NCELL values (block b of an array = cells (b-1) NCELL ..).
struct IpvorArrays {
    std::span<double> pliq, pliq1, conc, conc1, conc2, conc3, zcentre;
    std::span<double> perm;  ///< 4 blocks: permeability, its reference copy, PRESSMULT, THERMADD
    std::span<double> pliq2;
    double pmeanout = 0.0;  ///< out: mean initial pressure (Pa)
    double refout = 0.0;    ///< out: reference value of the last quantity
    std::span<double> pliq3, phitr;
    std::span<double> conc4;  ///< 3 concentration-sized blocks
    std::span<double> conc5, conc6, conc7;
    std::span<int> ibound;
    std::span<int> icbund;  ///< 4 blocks: icbund, HEATCODE, FRACCODE, SAVEDCODE
    double advval = 0.0;
    std::span<double> aldisp;  ///< 2 blocks
    std::span<double> pliq4;
    std::span<double> vcont;  ///< 2 blocks: leakance, anisotropy factor / reference copy
    std::span<double> thickness;
    int isotherm = 0;  ///< 1 linear, 2 Freundlich, 3 Langmuir
    std::span<double> concb, sp1, sp2, bulkdens;
    std::span<std::string> names;  ///< component names (70 characters)
    std::span<double> headin, pgas, pgas1, pgas2, pgas3, swat, swat1, swat2, swat3;
    double hnoflo = 0.0;
    std::span<int> suppmark, iboundgas;
    std::span<double> swat4, phiim, concim, transfer, concim1, concim2;
    std::span<int> rpdom;  ///< 3 blocks: domain, -, Picard-matrix flag
    std::span<double> pgas4, concim3, concim4;
    std::span<double> molmasse;     ///< species molar masses, then the components'
    std::span<std::string> spezi;   ///< species names, then the components'
    std::span<double> swatphr, sc1;
    std::span<double> sc2;  ///< 2 blocks: storage, its reference copy
    std::span<double> dxcell, dycell;
    std::span<double> pstart;  ///< 2 blocks: start head or pressure, initial temperature
    double inactconc = 0.0;
    std::span<double> latent, tfreeze;
    std::span<double> diffus;  ///< N_comptot + 1 blocks
    /// Storage coefficients of quantity q (COMPMASS of the transport library,
    /// which sits above this one: the caller hands it in).
    void (*compmass)(State& state, int q, const IpvorArrays& a) = nullptr;
};

/// Prepares and checks the initial state: stages A to D in order.
void IPVOR(State& state, IpvorArrays& a);

/// The stages IPVOR runs in this order. A: pressures, start concentrations,
/// leakances and permeabilities; B: names, accuracies, Crank-Nicholson factors,
/// porosities; C: phase start values, dominating phase, iteration scheme, cell
/// codes and capillary pressure; D: transport checks up to the initial masses
/// (ipvor_transport_checks), then everything after them (ipvor_final_arrays).
void ipvor_stage_a(State& state, IpvorArrays& a);
void ipvor_stage_b(State& state, IpvorArrays& a);
void ipvor_stage_c(State& state, IpvorArrays& a);
void ipvor_transport_checks(State& state, IpvorArrays& a);
void ipvor_final_arrays(State& state, IpvorArrays& a);

/// ORDERCODE of a grid: its directions by size (1 column, 2 row, 3 layer).
int grid_order_code(int ncol, int nrow, int nlay);

}  // namespace brisol
