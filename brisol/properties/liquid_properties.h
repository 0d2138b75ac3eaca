// Densities and viscosity of the liquid phase: water with dissolved
// components, dissolved carbon dioxide, temperature and pressure laws.
#pragma once

#include <span>

#include "brisol/model/records.h"
#include "brisol/properties/cell_property.h"
#include "brisol/model/property_records.h"

namespace brisol {

/// Liquid density (kg/m3) of cell `cell`; a cell number of 0 or less gives the
/// base density of the job without any correction.
double rhol(const State& st, PropertyTables& pt, std::span<const double> P, int cell,
            std::span<const double> C);

/// Density of the recharge water entering at the areal position
/// p = (row - 1) NCOL + column; CRCH holds N_comptot slices of NROW NCOL values.
double rhol0(const State& st, PropertyTables& pt, std::span<const double> P, int p,
             std::span<const double> CRCH);

/// Point form of rhol0: one pressure (Pa) and a component vector.
double rholp(const State& st, PropertyTables& pt, double P, std::span<const double> vec);

/// Density of liquid component k in the cell.
double rholk(const State& st, PropertyTables& pt, std::span<const double> P, int cell,
             std::span<const double> C, int k);

/// Liquid viscosity of the cell (unit of the job's data); the base viscosity
/// for a cell number of 0 or less.
double etal(const State& st, PropertyTables& pt, std::span<const double> P, int cell,
            std::span<const double> C);

/// Density and viscosity of a liquid that no cell state changes: heat off,
/// neither pressure law in force, and no liquid component with a density or
/// viscosity of its own (no carbon dioxide, no table-linked component). Then
/// rhol, etal and drhodp give `rho`, `eta` and 0 for every cell and state, and
/// a per-cell loop may take these values instead of calling them.
struct FixedLiquid {
    bool fixed = false;
    double rho = 0.0;  ///< rhol of any cell (kg/m3)
    double eta = 0.0;  ///< etal of any cell
};

/// The fixed liquid of the job, its values evaluated once from cell 1 of the
/// pressures P and concentrations C; `fixed` false when any law may change them.
FixedLiquid fixed_liquid(const State& st, PropertyTables& pt, std::span<const double> P,
                         std::span<const double> C);

/// Density (kg/m3) of water with the mass fraction w of dissolved carbon
/// dioxide at T (°C) and P (Pa), for pure water of density rho0: the apparent
/// molar volume of the dissolved gas is the molar volume of the water times a
/// factor of temperature and pressure.
double rho_co2_water(double w, double T, double P, double rho0);

}  // namespace brisol
