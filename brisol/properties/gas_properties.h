// Densities and viscosity of the gas phase (or of the oil phase in the
// liquid-oil model): the gas components mixed with the job's default gas.
#pragma once

#include <span>

#include "brisol/model/records.h"
#include "brisol/properties/cell_property.h"
#include "brisol/model/property_records.h"

namespace brisol {

/// Gas density (kg/m3) of the cell at its gas pressure (held at 1.0E4 Pa or above).
double rhog(const State& st, PropertyTables& pt, std::span<const double> P, int cell,
            std::span<const double> C);

/// Point form of rhog: one pressure (Pa) and a component vector.
double rhogp(const State& st, PropertyTables& pt, double P, std::span<const double> vec);

/// Density of gas component k in the cell.
double rhogk(const State& st, PropertyTables& pt, std::span<const double> P, int cell,
             std::span<const double> C, int k);

/// Density of the cell's gas mixture at standard conditions (1.0E5 Pa, 273.16 K).
double rhogn(const State& st, PropertyTables& pt, int cell, std::span<const double> C);

/// Point form of rhogn.
double rhognp(const State& st, PropertyTables& pt, std::span<const double> vec);

/// Gas viscosity of the cell.
double etag(const State& st, PropertyTables& pt, std::span<const double> P, int cell,
            std::span<const double> C);

/// Point form of etag.
double etagp(const State& st, PropertyTables& pt, double P, std::span<const double> vec);

}  // namespace brisol
