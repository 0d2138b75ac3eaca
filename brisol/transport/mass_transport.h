// The mass transport equation of one component in the phase that carries it
// over one (part) time step, in kg of component per model time unit: storage
// with density changes, advection through the PARA face values, dispersion
// conductances, phase equilibrium of linked components, the immobile region,
// first-order decay, recharge, evapotranspiration and the stress packages.
// Each row reads (sum of inflows) - (storage change) = 0, unknowns on the left.
#pragma once

#include <span>

#include "brisol/model/property_records.h"
#include "brisol/model/records.h"
#include "brisol/properties/cell_property.h"
#include "brisol/transport/advective_faces.h"

namespace brisol {

/// The arguments of MASSEQ that it uses, by role (the numbers are the
/// positions of its argument list). "Slice" arrays hold NCELL values of
/// component k, "all" arrays N_comptot slices; cell arrays NCELL values
/// (column fastest), column-and-row arrays NROW x NCOL, layer arrays NLAY.
/// Face arrays hold at each cell its face towards the next row (r), column (c)
/// or layer (l); mass flows are positive towards the higher index.
struct MasseqArgs {
    double dt = 0.0;                      ///< 1: step length (model time units)
    std::span<const double> diffus;       ///< 2: diffusion coefficient, slice
    std::span<const double> altrans;      ///< 3: dispersivity of the transverse terms
    std::span<const double> trpt, trpv;   ///< 4, 5: transverse ratios per layer
    std::span<const double> theta;        ///< 6: porosity
    std::span<const double> delr, delc, thick;  ///< 7-9: row width, column width, thickness
    std::span<const double> retard;       ///< 10: storage coefficients, all
    std::span<double> cold;               ///< 11: old-level mass fraction, slice (of cold_all)
    std::span<double> rhs;                ///< 12: right-hand side (out)
    std::span<double> SA;                 ///< 13: matrix values (out)
    std::span<int> IA;                    ///< 14: row pointers and columns (out)
    std::span<const double> qr, qc, ql;   ///< 15-17: phase mass flows
    std::span<const int> icbund;          ///< 18: concentration code of the phase
    std::span<double> fr, fc, fl;         ///< 19-21: face values, slice (out of ADVFACES)
    std::span<const int> supp;            ///< 22: suppression code (negative: excluded)
    std::span<const int> ibound;          ///< 23: flow boundary code
    std::span<double> pnew;               ///< 24: phase pressure, new level (Pa)
    std::span<const double> pold;         ///< 25: phase pressure, old level
    std::span<const double> ccur;         ///< 27: current mass fraction, slice
    int imoffset = 0;                     ///< 30: offset of the immobile unknowns
    std::span<const double> rech;         ///< 31: recharge rate
    std::span<const int> irch;            ///< 32: recharge layer
    std::span<const double> crch;         ///< 33: recharge mass fraction, slice
    std::span<const double> evtr;         ///< 34: maximum evapotranspiration rate
    std::span<const double> evtc;         ///< 35: largest mass fraction it removes, slice
    std::span<const int> ievt;            ///< 36: evapotranspiration layer
    std::span<const double> riv, well, ghb, drn;  ///< 37-40: river, well, boundary, drain lists
    int isotherm = 0;                     ///< 41: immobile sorption type
    std::span<const double> rhob;         ///< 42: bulk density per layer
    std::span<const double> sp1, sp2;     ///< 43, 44: sorption constants, all
    std::span<const double> rate;         ///< 45: first-order decay rate, all
    std::span<const double> surf, exdp;   ///< 47, 48: ET surface and extinction depth
    int decay = 0;                        ///< 49: 1 = decay on
    std::span<const double> zcentre;      ///< 50: cell-centre elevation
    std::span<const double> far, fac, fal;  ///< 51-53: face areas of FACEVAL6
    std::span<const double> fcell;        ///< 54: cell factor of FACEVAL6, recharge factor
    std::span<double> cond;               ///< 55: conductances, blocks column, row, layer (out)
    std::span<const double> allong;       ///< 56: longitudinal dispersivity
    std::span<const int> nbr;             ///< 57: neighbour unknowns, six blocks
    std::span<double> x0;                 ///< 58: start vector (out)
    int k = 0;                            ///< 60: component
    std::span<double> cold_all;           ///< 61: old-level concentrations, all
    CellPropertyFn density = nullptr;     ///< 62: rhol or rhog
    int heatflag = 0;                     ///< 63: 0 for components
    std::span<const double> crch_all;     ///< 64: recharge concentrations, all
    std::span<const double> sw, swold;    ///< 65, 66: liquid saturation, new and old
    std::span<const double> thetaim;      ///< 67: immobile porosity
    std::span<const double> transfer;     ///< 68: mobile-immobile transfer rate, slice
    std::span<double> cimold_all;         ///< 69: old-level immobile concentrations, all
    std::span<double> cnew_all;           ///< 70: concentrations of the new-level densities
    std::span<const double> ccur_all;     ///< 74: current concentrations, all
    std::span<const int> rpdom;           ///< 76: rock-type domain
    std::span<double> cimdens_all;        ///< 77: concentrations of the immobile derivatives
    std::span<const double> cimcur;       ///< 79: current immobile mass fraction, slice
    ComponentPropertyFn compdensity = nullptr;  ///< 82: rholk or rhogk
    std::span<const double> cprev_all;    ///< 83: concentrations of the level before the old
    // Values of the coupled step.
    int iteration = 0;          ///< coupled iteration counter (not positive in the first)
    double stepmarker = 0.0;    ///< plus or minus the current part time step
    int excluded = 0;           ///< component excluded from the transport ("nocomp"); 0 none
    /// Shared limiting of the face values (ADVFACES mode 2): per face towards
    /// the next row, column and layer the share of the downstream value that
    /// every liquid total takes; empty: the component's own limiting.
    std::span<double> share_r{}, share_c{}, share_l{};
    /// Scratch of NCELL values: the largest downstream share of each row's
    /// outflow faces in the implicit advection; empty: the shares unlimited.
    std::span<double> downshare{};
    /// The face values of the last assembly kept with their inputs (null: none).
    KeptFaces* kept_faces = nullptr;
};

/// The ADVFACES arguments of MASSEQ's face values (the old level of component
/// a.k), without shared limiting.
AdvFacesArgs masseq_faces(const MasseqArgs& a, std::size_t n);

/// MASSEQ: clears and fills rhs, SA, IA, x0, the conductances and the face
/// values (through ADVFACES), and overwrites the old level of cells whose
/// linked component is solved earlier (phase equilibrium).
void MASSEQ(const State& st, PropertyTables& pt, const MasseqArgs& a);

}  // namespace brisol
