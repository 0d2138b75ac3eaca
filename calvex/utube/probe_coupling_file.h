// The probe coupling file ews.<n> that Brisol reads as the heat source of a
// well: its name and its three header lines (the period blocks follow at the
// stress-period ends with the same number format).
#pragma once

#include <span>
#include <string>

#include "calvex/model/calvex_records.h"
#include "calvex/utube/utube_arrays.h"

namespace calvex {

inline constexpr int UNIT_COUPLING_FILE = 666;

/// "ews." followed by n (one digit up to 9, two up to 99, nothing beyond).
std::string coupling_file_name(int n);

/// Opens ews.<NSONDE3D> in the working directory on unit 666 (replacing an
/// old file), sets IUEWS and writes the three header lines: counts, capture
/// radius, dz of the first ground column and the limits; the node depths of
/// the first ground column; the temperatures of column ima (layers 1..kmab).
void write_coupling_header(State& state, const UTubeArrays& a);

/// The coupling sums table EWSSUMTAB: rows max(kmab + 1, 10) by 7 columns,
/// stored column by column; entry (row, column), both 1-based.
double& sums_entry(std::span<double> EWSSUMTAB, int kmab, int row, int column);

/// The four lines of a period block at `time` (s) from the sums table of
/// `kmab` layers: layer heating means, mean temperatures (the last 0),
/// layer cooling means (each with the total last) and the ten totals.
void write_period_block(common::UnitTable& units, int unit, double time,
                        std::span<const double> sums, int kmab);

/// The warning of a sums call below 9 layers, and the refusal of a block
/// below 10 layers at `time` (s), both on the console and in <job>.err.
void warn_few_layers(common::UnitTable& units);
void refuse_period_block(common::UnitTable& units, double time);

/// Adds the step to the coupling sums. Mode 0 divides the probe's exchange
/// of the step over the layers (columns 2, 4 and 6); mode 1 scales the shares
/// to QIST (kW) and the cooling power (kW) and adds them, weighted with DT,
/// with the layer temperatures and the ten period totals. `drive` is the
/// drive power with the pump (W), `P` the total heat output (kW).
void EWSSUMME(State& state, int mode, std::span<const int> ZELLTYP, std::span<const double> LEITW,
              std::span<const double> TEMP, std::span<double> EWSSUMTAB, double cooling,
              double DT, double drive, double P, double total_factor,
              std::span<const double> RPAAR);

/// Writes the block of period KPER (end time TVOR, s) from the sums and
/// clears them; TPERVOR becomes TVOR. Below 10 layers only a notice.
void EWSAUSGABE(State& state, double TVOR, double& TPERVOR, std::span<double> EWSSUMTAB,
                std::span<const int> JAHRMONAT, int KPER);

}  // namespace calvex
