// Readers of the technology-u property lines of Calvex.stf (the records
// after "###2D-Daten"): keyword blocks of tables, a date and the material
// table, turned into STOFFTAB, FLUIDTAB and their directory STOFFDIR.
//
// LESSTF1 reads the ammonia tables, LESSTF2 those of water/brine, propane,
// ethane and CO2. Before a table is stored its size, its columns and the room
// left in the property array are checked; after the walk the tables the fluid
// needs must be there. Faults in the property data stop the run with a message.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

#include "calvex/model/calvex_records.h"

namespace calvex {

inline constexpr int LINE_WORDS = 25;
using LineWords = std::array<std::string, LINE_WORDS>;

/// Property data reader of ammonia jobs (IMEDIUM 0).
void LESSTF1(State& state, std::span<double> STOFFTAB, std::span<double> FLUIDTAB, int IMEDIUM,
             std::span<const std::string> lines, MATTAB& mattab, int count);

/// Property data reader of water/brine, propane, ethane and CO2 jobs.
void LESSTF2(State& state, std::span<double> STOFFTAB, std::span<double> FLUIDTAB, int IMEDIUM,
             std::span<const std::string> lines, MATTAB& mattab, int count);

/// Reads an R x C table from property line i on into `block` (column by
/// column); i advances by R. Rows 2..R are multiplied by `scale` in columns
/// 2..C; mode 0 converts a p-T grid (column 1 x 1e5), 1 a liquid table
/// (column 3 x 1000, column 5 x 0.001), -1 an ammonia saturation line. A row
/// that does not read stops the run.
void LESTAB(std::span<double> block, std::string_view title, int& i,
            std::span<const std::string> lines, int R, int C, double scale, int mode);

/// Reads a table in reduced coordinates: mode -1 a saturation line (column 1
/// x Tc - 273.16, column 2 x pc x 1e5, column 7 x 1000), mode 0 a reduced grid
/// (row 1 x pc x 1e5, then column 1 x Tc - 273.16). A row that does not read
/// is reported and passed over; returns the number of rows stored, which lie
/// together at the start of `block`.
int LESSIED(std::span<double> block, std::string_view title, int& i,
            std::span<const std::string> lines, int R, int C, int mode, double Tc, double pc);

/// Reads the propane gas enthalpy table (column 2 x 1e5, column 3 x 1000) as
/// LESSIED reads; returns the number of rows stored.
int LESHPR(std::span<double> block, std::string_view title, int& i,
           std::span<const std::string> lines, int R, int C);

/// Reads the water table into waterTable, turns the share (percent) into the
/// fraction 0..1 and mixes: eta := f * eta + (1 - f) * water, value by value.
void LESWAS1(double& share, std::span<double> etaTable, std::span<double> waterTable,
             std::string_view title, int& i, std::span<const std::string> lines, int R, int C);
void LESWAS2(double& share, std::span<double> etaTable, std::span<double> waterTable,
             std::string_view title, int& i, std::span<const std::string> lines, int R, int C,
             double scale, int mode);

/// Splits a 250-character line at runs of blanks and commas into 25 words
/// ("0" where the line has no more words); the line loses its leading blanks
/// and commas. Words are kept whole, so a long number is never cut.
void LESZEILE250(std::string& line, LineWords& words);

}  // namespace calvex
