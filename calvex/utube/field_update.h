// The ground-field system between assembly and solve: VERDI compacts the
// full-grid storage to the active unknowns, the residual turns it into a
// system for the correction, and FELDNEU turns the solved correction back
// into a clipped temperature field with its largest change. NANZAEHL counts
// values that are not numbers.
#pragma once

#include <span>

namespace calvex {

/// Compacts in place: rows of the active cells (ZELLTYP > 0) become the
/// unknowns 1 .. ngg, entries whose column is outside 1 .. ngg are dropped,
/// repeated columns summed into the first, and every row sorted by column.
/// A count mismatch is reported on the console with a pause.
void VERDI(std::span<int> IA, std::span<double> SA, std::span<double> XVEK, std::span<double> BVEK,
           std::span<const int> ZELLTYP, int ima, int kma, int ngg);

/// BVEK := BVEK - A XVEK over the compacted system of ngg unknowns.
void residual(std::span<const int> IA, std::span<const double> SA, std::span<const double> XVEK,
              std::span<double> BVEK, int ngg);

/// The results of FELDNEU; cells are (i, k), (0, 0) when none.
struct FieldUpdate {
    double delta = 0.0;  ///< largest change against TITER, K
    int idelta = 0, kdelta = 0;
    int clipped = 0;         ///< cells clipped to a bound
    int clip_iteration = 0;  ///< iteration of the last clipping
    double lowest = 0.0;     ///< lowest clipped value (Tminn when none), °C
    int ilow = 0, klow = 0;
    double highest = 0.0;  ///< highest clipped value (Tmaxx when none), °C
    int ihigh = 0, khigh = 0;
};

/// TEMP = XVEK + DXVEK for every active cell, clipped to [Tminn, Tmaxx];
/// Delta only over cells whose ZELLTYP equals IMARKE. A count mismatch with
/// ngg is reported on the console with a pause.
FieldUpdate FELDNEU(std::span<const int> ZELLTYP, std::span<double> TEMP,
                    std::span<const double> TITER, std::span<const double> XVEK,
                    std::span<const double> DXVEK, std::span<const int> IMARKE, int iteration,
                    int ima, int kma, int ngg, double Tminn, double Tmaxx);

/// Adds 1 to count when x is not a number.
void NANZAEHL(double x, int& count);

}  // namespace calvex
