// The cell quantities of a Tecplot output kind (1 liquid, 11 gas, 2 two-phase,
// 4 temperature, 5 permeability) and the dialog's label text of each kind.
// Quantities are formed cell by cell, or stored as blocks of one value per
// cell; passive cells get -1e30 in every quantity.
#pragma once

#include <functional>
#include <span>
#include <string>

#include "brisol/model/face_areas.h"
#include "brisol/model/layer_values.h"

namespace brisol {

/// The per-cell fields the quantities are computed from (cell m at [m-1]).
struct TecplotFields {
    int NROW = 0, NCOL = 0, NLAY = 0;
    std::span<const int> codes;                            ///< 0 passive, < 0 fixed
    /// Face areas (m2); area_lay may end with the layers above the last
    /// (whose cells have a face below): the last layer's are not read then.
    /// Where `formed` is set the spans are empty and the areas are formed from it.
    std::span<const double> area_row, area_col, area_lay;
    std::span<const double> pl, pg, Sw, h, hfresh;         ///< pressures (Pa), saturation, heads (m)
    std::span<const double> ql_row, ql_col, ql_lay;        ///< liquid face mass flows, towards higher index
    std::span<const double> qg_row, qg_col, qg_lay;        ///< gas face mass flows
    /// Start flow variable, then start temperature; one element: the start
    /// flow variable of every cell (no temperature).
    std::span<const double> start;
    std::span<const double> T;                             ///< cell temperature (deg C); empty without heat
    std::span<const double> perm_h;                        ///< permeability
    LayerValues leak_v;                                    ///< leakance, per cell or per layer
    std::span<const double> dz;                            ///< thickness
    LayerValues porosity;                                  ///< transport porosity, per cell or per layer
    double tu = 1.0;                                       ///< seconds per model time unit
    std::function<double(int)> rho_l, rho_g;               ///< densities of cell m (kg/m3)
    const FormedFaces* formed = nullptr;            ///< the face areas where not held
};

/// The number of quantities of `kind` (0 for the concentration kind and unknown kinds).
int tecplot_quantity_count(int kind);

/// The quantities of `kind` at cell m (1-based) into row[0 .. count): what
/// tecplot_quantities stores for the cell. The files are written from these
/// cell by cell, without a buffer of every value.
void tecplot_cell_quantities(int kind, const TecplotFields& f, int m, std::span<double> row);

/// Computes the quantities of `kind` into `work` (cleared first); returns
/// the number of blocks (0 for the concentration kind and unknown kinds).
int tecplot_quantities(int kind, const TecplotFields& f, std::span<double> work);

/// The label text of `kind` (230 characters, labels from column 57 on).
std::string tecplot_labels(int kind);

}  // namespace brisol
