// The property data of technology r: LESSTFR reads the liquid table of the
// circulating water (ethanol/glycol mixture and pure water, mixed by the
// job's share) and the free slots of the material table from the records of
// Calvex.stf before the marker; LESTAB8R, LESTAB3R and INTPOLR are its table
// readers and the bilinear lookup in a gas property table.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

#include "calvex/model/calvex_records.h"

namespace calvex::ringpipe {

using MaterialData = std::array<std::array<double, 4>, RING_MATERIALS>;
using MaterialNames = std::array<std::string, RING_MATERIALS>;

/// Walks records 1..count of `lines` by keyword (dat, eta, was, mat, eof):
/// STOFFR gets the liquid table from position 1 (columns temperature,
/// density, specific heat J/(kg K), conductivity, viscosity Pa s), the
/// directory its rows and columns and the share as a fraction; materials
/// other than the three selected numbers fill MATDATR and MATNAMR. Faults of
/// the tables stop the run naming Calvex.stf and the record.
void LESSTFR(State& state, std::span<const std::string> lines, int count,
             std::span<double> STOFFR, MaterialData& MATDATR, MaterialNames& MATNAMR, int MATNRR1,
             int MATNRR2, int MATNRR3);

/// Reads `rows` records from record `line` on (1-based; advanced by one per
/// row), each as free-format reals for `columns` columns, into `table`
/// column after column. A row that does not read is reported with `label`
/// and a wait; its values read so far stay.
void LESTAB8R(std::span<double> table, std::string_view label, int& line, int rows, int columns,
              std::span<const std::string> lines);

/// The same for `blocks` blocks of `rows` records with `values` values each:
/// A(j, v, b) at (j - 1) + (v - 1) rows + (b - 1) rows values.
void LESTAB3R(std::span<double> table, std::string_view label, int& line, int rows, int values,
              int blocks, std::span<const std::string> lines);

/// Bilinear lookup of property `kind` at T (°C) and p (Pa) in a gas table of
/// rows x columns (column-major): row 1 the temperatures, column 1 the
/// pressures in bar. Density (kind 2) is scaled as an ideal gas outside the
/// table, kinds 3 to 5 are multiplied by 1000.
void INTPOLR(int kind, double& result, double T, double p, std::span<const double> table, int rows,
             int columns);

}  // namespace calvex::ringpipe
