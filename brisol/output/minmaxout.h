// Minimum files <job>_<k>.min: per step and transported quantity the smallest
// and the largest value over the active cells, their positions and local
// Courant numbers; with heat, the check of the admissible temperature range.
#pragma once

#include <span>

#include "brisol/model/property_records.h"
#include "brisol/model/records.h"

namespace brisol {

/// Local Courant number of cell m (k, i, j) for quantity n: the larger of the
/// in- and outflow sums (recharge, faces divided by rho, wells, drains,
/// rivers, boundaries) times dt over dx dy b R; 0 when that divisor is not positive.
double local_courant(const State& state, int m, int n, double rho, double dt,
                     std::span<const double> QX, std::span<const double> QY,
                     std::span<const double> QZ, std::span<const double> DX,
                     std::span<const double> DY, std::span<const double> B,
                     std::span<const double> R, std::span<const double> RECH,
                     std::span<const int> IRCH, std::span<const double> WELLLIST,
                     std::span<const double> DRNLIST, std::span<const double> RIVLIST,
                     std::span<const double> GHBLIST);

/// Appends one row per quantity whose system has unknowns to its minimum file
/// (opened and headed on the first call, STEUERCOM.MINFIRST); warns about
/// temperatures outside the admissible range when the user chose to be
/// interrupted (listing copy in time step 1 of the period) and waits for
/// RETURN. Cell arrays per cell (DX, DY, B the cell extents and saturated
/// thickness), C and R per quantity slice, CODES two blocks of cell codes.
void MINMAXOUT(State& state, PropertyTables& pt, double time, double dt,
               std::span<const double> C, std::span<const double> PL,
               std::span<const double> QX, std::span<const double> QY,
               std::span<const double> QZ, std::span<const double> DX,
               std::span<const double> DY, std::span<const double> B,
               std::span<const double> R, std::span<const int> CODES,
               std::span<const int> lmcc, std::span<const double> RECH,
               std::span<const int> IRCH, std::span<const double> WELLLIST,
               std::span<const double> DRNLIST, std::span<const double> RIVLIST,
               std::span<const double> GHBLIST, int nunkc, int nunkt, int kper, int kstp);

}  // namespace brisol
