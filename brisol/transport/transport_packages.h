// The advection, sink and source mixing, dispersion and reaction packages of
// the MT3D-style transport input: their start-up records, echoed with the
// banners of MT3D 1.8, and the start-up steps around them.
#pragma once

#include <span>

#include "brisol/model/records.h"

namespace brisol {

/// Courant number allowed without an active advection package (single precision).
inline constexpr double COURANT_DEFAULT = double(0.7f);

/// Reads the Courant number (mt3d.in layout: columns 11-20 of record 1; shell
/// layout: a skipped record, then columns 31-40) into both places.
void ADV1ALLOC(State& state, int unit, int IOUT, double& courant, double& courantlimit,
               int SHELLMODE);

/// Reads the source and sink switches (record 1) and the maximum number of
/// point sinks and sources (record 2) when `unit` is positive; clears the
/// switches first (the river switch keeps its value, lake nodes switch it on)
/// and lists those that are on. Without the package the maximum is 0.
void SSM1AL(State& state, int unit, int IOUT, int& MXSS, int& npelkolakes, int& pelkocount,
            int& nlakenodes);

/// Longitudinal dispersivity per layer, the two ratios and the diffusion
/// coefficient per layer (read into `work`, NLAY values, then spread to the cells).
void DSPREAD(State& state, int unit, int IOUT, int NCOL, int NROW, int NLAY,
             std::span<double> ALDISP, std::span<double> TRPT, std::span<double> TRPV,
             std::span<double> DIFFUS, std::span<double> work);

/// Sorption type and first-order reaction switch (record 1); sets the
/// salt-dissolution switch from the job file's salt switch ISALT.
void RCT1ALLOC(State& state, int unit, int IOUT, int& ISOTHM, int& IREACT, int ISALT);

/// Bulk densities and sorption constants (sorption type positive), rate
/// constants (reaction switch positive), per layer into `work` (4 x NLAY
/// values), then spread to the cells of the first component.
void RCT1READ(State& state, int unit, int IOUT, int NCOL, int NROW, int NLAY, int ISOTHM,
              int IREACT, std::span<double> BULKDENS, std::span<double> SP1, std::span<double> SP2,
              std::span<double> RC1, std::span<double> RC2, std::span<double> work);

/// Start-up step: ADV1ALLOC when advection is on and has a unit, otherwise
/// the Courant number 0.7 in both places.
void advection_definition(State& state);

/// Start-up step: SSM1AL (unit -1 when mixing is off), then every source and
/// sink switch that is still off is switched on when the flow model has that
/// package.
void sink_source_definition(State& state);

}  // namespace brisol
