// CHD1, the time-variant specified-head package: allocation (maximum number
// of constant-head cells per stress period), the cells of a stress period
// from the file "name.ch" (line or block form, fixed or switched back to
// active with "aktiv"), and the heads, pressures and saturations of the fixed
// cells at each time step, interpolated over the period.
#pragma once

#include <array>
#include <span>

#include "brisol/model/records.h"

namespace brisol {

/// Reads MXCHD, then writes the banner and the size line and sets NCHDS to 0.
/// An empty or unreadable file gives the warning pair on the console and the
/// listing and sets the unit IN (element 20 of IUNIT) to 0: the package is off
/// for the run.
void CHD1ALLOC(State& state, int& NCHDS, int& MXCHD, int& IN, int IOUT);

/// One state field at its five levels (the current array first).
using FieldLevels = std::array<std::span<double>, 5>;

/// Reads the constant-head cells of a stress period into CHDS (MXCHD entries
/// of 7 reals: layer with its sign, row, column, start and end head, start and
/// end saturation) and NCHDS, changes the boundary codes of the listed cells
/// (counted in NCHANGED), gives "aktiv" cells their start state and lists
/// every cell. BLOCK is the work table of the block form (8 reals per entry).
/// SWC holds the four companion saturation arrays, PG1 the companion gas pressure.
void CHD1RP(State& state, std::span<double> CHDS, int& NCHDS, int MXCHD, std::span<int> IBOUND,
            int NCOL, int NROW, int NLAY, int IN, int IOUT, int NPhase, int NODES, int& NCHANGED,
            std::span<int> ISUPP, std::span<double> SW, std::span<double> HNEW,
            std::span<double> HOLD, std::span<const double> CONC, std::span<const double> CONC2,
            std::span<const double> DENS, std::span<const int> ICODE, std::span<const double> TOP,
            std::span<double> PG, std::span<double> PG1,
            const std::array<std::span<double>, 4>& SWC, std::span<double> BLOCK);

/// Sets the fixed cells of CHDS for the time `elapsed` within a period of
/// length PERLEN (the fraction limited to 0..1): heads (positive layer) or
/// pressures in bar (negative layer) into the liquid (NPhase 0), the gas
/// (NPhase 1) or both pressure fields with the capillary pressure of the
/// cell's domain and the saturation (two-phase), in Pa at all five levels.
void CHD1HEAD(State& state, int NCHDS, std::span<const double> CHDS, std::span<const int> IBOUND,
              const FieldLevels& liquid, double PERLEN, double elapsed, int NCOL, int NROW,
              int NLAY, std::span<const double> CONC, std::span<const int> ICODE,
              std::span<const double> TOP, int NPhase, const FieldLevels& saturation, int NODES,
              const FieldLevels& gas, char DOMPHASE, std::span<const int> IROCK,
              std::span<const double> CONC2, double HNOFLO);

}  // namespace brisol
