// DISPTENSOR: the cross terms of the dispersion tensor of one quantity in one
// phase, evaluated explicitly with the current values and returned per cell
// as the net cross flow (implicit share theta, explicit share 1 - theta).
#pragma once

#include <functional>
#include <span>

#include "brisol/model/records.h"

namespace brisol {

/// Density of a cell (kg/m3) from the pressure array, the cell number (from 1)
/// and the concentration array: rhol or rhog bound to their tables.
using DensityFunction =
    std::function<double(std::span<const double> P, int cell, std::span<const double> C)>;

/// The cell arrays DISPTENSOR reads (one value per cell unless noted).
struct CrossDispersionFields {
    std::span<const double> ALT;   ///< dispersivity of the transverse part (m)
    std::span<const double> ALL;   ///< dispersivity of the longitudinal part (m)
    std::span<const double> TRPT;  ///< horizontal transverse ratio per layer
    std::span<const double> TRPV;  ///< vertical transverse ratio per layer
    std::span<const double> DI, DJ, DK;  ///< cell sizes along rows, columns, layers (m)
    std::span<const double> C;           ///< the quantity's values
    std::span<const double> QROW, QCOL, QLAY;  ///< phase mass flows towards the next index
    std::span<const int> ICB;                  ///< the phase's concentration boundary codes
    std::span<const int> SUP;                  ///< cell suppression codes
    std::span<const double> CALL;              ///< concentration array of the density function
    std::span<const double> P;                 ///< pressure array of the density function
    std::span<const double> CP;                ///< specific heat of the temperature (J/(kg K))
};

/// Adds the cross flow of quantity q: IMPL = theta N, RHS += (1 - theta) N at
/// iteration 1; fixin/fixout total the cross flows into and out of fixed cells;
/// runmax = max(runmax, |RHS + theta N|). Level 2 and 3 leave out marked cells.
void DISPTENSOR(State& state, const CrossDispersionFields& f, std::span<double> IMPL,
                std::span<double> RHS, double& fixin, double& fixout, int iter, double theta,
                double& runmax, bool temperature, int q, int level,
                const DensityFunction& density);

/// Whether `level` leaves out a cell of suppression code `sup` (level 3 a code
/// above 100; level 2, unless the cross dispersion is iterated, above 1000).
bool level_gated(const State& state, int sup, int level);

/// The terms DISPTENSOR gives at `level` at iteration 1, from those it gave
/// at the lower level `from` at iteration 1 with the same weighting theta and
/// the same fields: the cells that `level` leaves out besides those of `from`
/// carry none; every other cell's terms are the same.
void CROSSREGATE(const State& state, std::span<const int> ICB, std::span<const int> SUP,
                 std::span<double> IMPL, std::span<double> RHS, double theta, int from, int level);

}  // namespace brisol
