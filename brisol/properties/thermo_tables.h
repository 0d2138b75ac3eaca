// Thermodynamic tables of the gas components: building them from the species
// data file (THERMTAB) and the lookups INTPOL, TSAT and STOFFA.
//
// A table is a matrix of I columns and J rows stored row after row: row 1
// holds an unused corner value and the I - 1 temperatures (°C, rising), rows
// 2 to J a pressure (Pa, rising) and the values at the temperatures of row 1.
// Negative values mark missing entries.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "brisol/model/records.h"
#include "brisol/model/property_records.h"

namespace brisol {

/// Property kinds of STOFFA and INTPOL.
enum PropertyKind : int {
    KIND_VAPORISATION = 1,  ///< heat of vaporisation (J/kg)
    KIND_LIQUID_HEAT = 2,   ///< liquid-side heat value (J/kg)
    KIND_GAS_HEAT = 3,      ///< gas-side value; STOFFA: specific heat (J/(kg K))
    KIND_LIQUID_VISC = 4,   ///< liquid viscosity
    KIND_GAS_VISC = 5,      ///< gas viscosity
    KIND_LIQUID_DENS = 6,   ///< liquid density (kg/m3)
    KIND_GAS_DENS = 7,      ///< gas density (kg/m3)
    KIND_REALGAS = 8,       ///< real-gas factor
};

/// Builds the thermodynamic tables from the stored lines of the species data
/// file. Pass 0 counts the table places and links the carbon dioxide
/// components (ICO2, the vaporable pair in PAIRLINK, their count in
/// ICOMPBOTH); pass 1 fills SATTHERM, GASTHERM, CRITTP and SOLCOEF and reads
/// the real-gas factor tables from the file open on `unit`. `COMPNAMES` are the
/// job's component names; `nlines` is the file's line count.
void THERMTAB(State& st, PropertyTables& pt, int pass, std::span<const std::string> COMPNAMES,
              int listing_unit, int nlines, const std::vector<std::string>& lines, int LCPLUFT,
              int LTHERMO, int LREALGA, int unit);

/// Bilinear interpolation of kind k at temperature T (°C) and pressure P (Pa)
/// in the matrix `table` of I columns and J rows, for component c. Missing
/// values fall back to the job's data; kinds 6 and 7 are carried beyond the
/// table by the real-gas law. R is -1 when the point cannot be placed.
void INTPOL(const State& st, PropertyTables& pt, double& R, int k, double T, double P,
            std::span<const double> table, int I, int J, int c);

/// Saturation temperature (°C) of component c at pressure P (Pa).
double TSAT(const State& st, const PropertyTables& pt, int c, double P);

/// Property of kind k of component c at temperature T (°C) and pressure P (Pa).
double STOFFA(const State& st, PropertyTables& pt, int k, double T, double P, int c);

/// The specific-heat table lookup of gas component c (J/(kg K)) at T (°C) and
/// P (Pa). A component without a table takes the specific heat of its gas
/// record, or 1000 J/(kg K) when that is not set either.
double specific_heat_of_gas(const State& st, PropertyTables& pt, int c, double T, double P);

}  // namespace brisol
