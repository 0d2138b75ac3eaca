// The heat balance of one (part) time step in energy per model time unit:
// storage of rock and fluids with the boiling and condensation control, the
// density change with temperature, conduction plus thermal dispersion of both
// phases, advection by liquid and gas through the PARA face temperatures,
// recharge, evapotranspiration, wells and probes, drains, rivers, boundaries.
#pragma once

#include <span>

#include "brisol/model/property_records.h"
#include "brisol/model/records.h"

namespace brisol {

/// The arguments of HEATEQ that it uses, by role (the numbers are the positions
/// of its argument list). "Slice" arrays hold the NCELL temperature values,
/// "all" arrays N_comptot slices; face arrays at each cell its face towards
/// the next row (r), column (c) or layer (l), mass flows positive towards the
/// higher index; column-and-row arrays NROW x NCOL, layer arrays NLAY.
struct HeateqArgs {
    double dt = 0.0;                      ///< 1: step length (model time units)
    std::span<const double> lambda;       ///< 2: heat conductivity, slice
    std::span<const double> altrans;      ///< 3: dispersivity of the transverse terms
    std::span<const double> trpt, trpv;   ///< 4, 5: transverse ratios per layer
    std::span<const double> theta;        ///< 6: porosity
    std::span<const double> delr, delc, thick;  ///< 7-9: row width, column width, thickness
    std::span<const double> retard;       ///< 10: storage coefficients, all
    std::span<double> told;               ///< 11: old-level temperature, slice
    std::span<double> rhs;                ///< 12: right-hand side (out)
    std::span<double> SA;                 ///< 13: matrix values (out)
    std::span<int> IA;                    ///< 14: row pointers and columns (out)
    std::span<const double> qr, qc, ql;   ///< 15-17: liquid mass flows
    std::span<const int> icbund;          ///< 18: temperature code (liquid slice)
    std::span<double> fr, fc, fl;         ///< 19-21: liquid face temperatures (out)
    std::span<const int> supp;            ///< 22: suppression code (for ADVFACES)
    std::span<const int> ibound;          ///< 23: flow code, liquid half then gas half
    std::span<const double> pnew, pold;   ///< 24, 25: liquid pressure, new and old (Pa)
    std::span<double> tcur;               ///< 27: current temperature, slice
    std::span<const double> rech;         ///< 31: recharge rate
    std::span<const int> irch;            ///< 32: recharge layer
    std::span<const double> trch;         ///< 33: recharge temperature, slice
    std::span<const double> evtr;         ///< 34: maximum evapotranspiration rate
    std::span<const double> evtt;         ///< 35: largest temperature it removes, slice
    std::span<const int> ievt;            ///< 36: evapotranspiration layer
    std::span<const double> riv;          ///< 37: river list
    std::span<double> well;               ///< 38: well list (probe fields written)
    std::span<const double> ghb, drn;     ///< 39, 40: boundary and drain lists
    std::span<const double> rhob;         ///< 42: bulk density per layer
    std::span<const double> cpliq;        ///< 43: liquid specific heat, all
    std::span<const double> cprock;       ///< 44: rock specific heat, all
    std::span<const double> surf, exdp;   ///< 47, 48: ET surface and extinction depth
    std::span<const double> zcentre;      ///< 50: cell-centre elevation
    std::span<const double> far, fac, fal;  ///< 51-53: face arrays for ADVFACES
    std::span<const double> fcell;        ///< 54: cell factor, recharge outflow factor
    std::span<double> cond;               ///< 55: conductances, blocks row, column, layer (out)
    std::span<const double> allong;       ///< 56: longitudinal dispersivity
    std::span<const int> nbr;             ///< 57: neighbour unknowns, six blocks
    std::span<double> x0;                 ///< 58: start vector (out)
    std::span<double> cold_all;           ///< 61: old-level concentrations, all
    std::span<const double> crch_all;     ///< 63: recharge concentrations, all
    std::span<const double> sw, swold;    ///< 64, 65: liquid saturation, new and old
    std::span<double> ccur_all;           ///< 73: current concentrations, all
    std::span<double> latent;             ///< 80: latent heat per cell (J per step)
    std::span<const double> gqr, gqc, gql;  ///< 81-83: gas mass flows
    std::span<const double> pgnew, pgold;   ///< 84, 85: gas pressure, new and old (Pa)
    std::span<const int> icbund_gas;        ///< 87: gas slice of icbund (empty: the liquid one)
    std::span<double> gfr, gfc, gfl;        ///< 89-91: gas face temperatures (out)
    std::span<double> probe;                ///< 93: probe blocks of the probe wells
    std::span<double> tground;              ///< 95: ground temperature per layer (out)
    double time = 0.0;                      ///< 97: simulated time at the step start
    std::span<const double> tfrozen;        ///< 98: temperature of cells in a freezing state
    /// Latent heat of freezing pore water as storage of the cell (all empty:
    /// none): its content at the iterate and at the old level (J), the cells
    /// in phase change (1), and out the row's sensible capacity C V and the
    /// apparent latent capacity of a cell in phase change (J/K).
    std::span<const double> ice, ice_old;
    std::span<const int> ice_hold;
    std::span<double> ice_cap, ice_gain;
};

/// HEATEQ: clears and fills rhs, SA, IA, x0, the conductances and the face
/// temperatures; the boiling control may change the old and current
/// temperature, the vaporable mass fractions and the latent heat; the well
/// step writes the well and probe fields and NAMENCOM.HEATTIME1/HEATTIME2.
/// With the ice arrays, a row holds the storage change of the latent content
/// ice + gain (T - T_f) besides C V (T - T_old).
void HEATEQ(State& st, PropertyTables& pt, const HeateqArgs& a);

/// The well step of HEATEQ: ordinary wells, heat wells and probe wells; the
/// first call of a stress period in which a rate cuts a probe heat reports
/// each cut well with the share cut (console, then the listing).
/// `diag(m)` is the diagonal of the row of cell m (0-based).
void heat_well_step(State& st, PropertyTables& pt, const HeateqArgs& a);

/// Equivalent radius sqrt(delr delc / pi) of a cell, with the given pi.
double equivalent_radius(double delr, double delc, double pi);

/// Well conductance 2 pi lambda dz / D of a heat well, D = ln(re/rw) + skin
/// - 0.5; 1000 when D <= 0.
double heat_well_conductance(double lambda, double dz, double delr, double delc, double rw,
                             double skin);

/// Radius of influence sqrt(2.25 lambda t / C) of a probe; 0 when C <= 0.
double influence_radius(double lambda, double t, double C);

/// Scaling factor of a probe layer's heat flows QH, QC against the ground
/// temperature Tg: TE, TB the file's ground and borehole temperatures, TB1
/// the borehole temperature of model layer 1, tminp, tmaxp the file's
/// temperature limits, told the layer's old-level cell temperature.
double probe_scaling(double QH, double QC, double Tg, double TE, double TB, double TB1,
                     double tminp, double tmaxp, double told);

/// Heat time-step ratio of a layer flow q (J per time unit) against the heat
/// E = storage x volume x available span the cell can give or take in dt,
/// limited to [0.001, 1].
double heat_step_ratio(double q, double dt, double told, double tmin, double tmax,
                       double storage, double volume);

}  // namespace brisol
