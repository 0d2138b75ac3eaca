// The cell property function interface shared by the liquid and gas property
// functions: the phase pressure array (Pa, one value per cell), the linear
// cell number (1-based, layer by layer, row by row, column fastest) and the
// concentration array (N_comptot slices of NCELL values, slice k holding
// quantity k, the temperature in °C last when heat is on).
//
// The generic phase routines receive a density function and its
// one-component form as plain function pointers of these types and call them
// with the state and the property tables they were given.
#pragma once

#include <span>

#include "brisol/model/records.h"
#include "brisol/model/property_records.h"

namespace brisol {

/// A property of a cell: rhol, rhog, etal, etag.
using CellPropertyFn = double (*)(const State& st, PropertyTables& pt, std::span<const double> P,
                                  int cell, std::span<const double> C);

/// A property of one component k in a cell: rholk, rhogk.
using ComponentPropertyFn = double (*)(const State& st, PropertyTables& pt,
                                       std::span<const double> P, int cell,
                                       std::span<const double> C, int k);

/// A property at one pressure (Pa) and a component vector of N_comptot values
/// (the temperature last when heat is on): rholp, rhogp, etagp.
using PointPropertyFn = double (*)(const State& st, PropertyTables& pt, double P,
                                   std::span<const double> vec);

}  // namespace brisol
