// The services of the transport pass bound to the model arrays: storage
// coefficients, numbering, the old level, assembly of a liquid or gas
// component, cross dispersion, compaction, solve, write-back, range check,
// clipping, the restore of a reduction, the temperature with its freezing
// step and the phase change of two-phase runs.
#pragma once

#include <vector>

#include "brisol/flowsolution/coupled_step.h"
#include "brisol/flowsolution/transport_pass.h"
#include "brisol/model/records.h"
#include "brisol/transport/advective_faces.h"
#include "brisol/transport/kept_solve.h"

namespace brisol {

/// Work arrays of the transport pass, sized once for the run.
struct TransportWork {
    std::vector<int> lists, offsets;       ///< neighbour lists (2 x 6 NCELL) and offsets
    std::vector<double> impl, explicit_x;  ///< implicit and explicit cross dispersion
    /// The cross-dispersion terms of the last solve (rows) and their sum.
    std::vector<double> solvedcross;
    double solvedsum = 0.0;
    /// Dispersion conductances of every quantity, 3 NCELL each (next row,
    /// column, layer), kept for the budgets of the step.
    std::vector<double> cond;
    std::vector<double> cnmin, cnmax;      ///< admissible ranges (N_comptot slices)
    std::vector<double> rangework;         ///< bounds before the cell pass of a range (2 NCELL)
    std::vector<double> tground;           ///< ground temperature per layer at the probe well treated
    /// Gas rate of each well row and flow of each river and head-dependent
    /// boundary row, gathered from the lists for the admissible range.
    std::vector<double> wellgas, rivflow, bndflow;
    std::vector<double> soltol;            ///< running solver tolerance per quantity
    std::vector<double> qheat;             ///< latent heat of the phase change per cell (J)
    std::vector<double> imprev;            ///< immobile values before the solve (NCELL)
    std::vector<double> preclip;           ///< a quantity's values before its clipping (NCELL)
    /// Freezing pore water: the latent content at the old level (J), the
    /// rows' sensible and apparent latent capacities (J/K), the cells in
    /// phase change (1); NCELL each.
    std::vector<double> iceold, icecap, icegain;
    std::vector<int> icehold;
    /// The last component system as MASSEQ left it (values, indices, rhs and
    /// start vector), for a stage of the cascade that changes only the cross
    /// dispersion; `kept` the component it belongs to (0 none).
    std::vector<double> keptSA, keptrhs, keptx0;
    std::vector<int> keptIA;
    int kept = 0;
    KeptSolve solved;                      ///< the last solve with the system it solved
    KeptFaces faces;                       ///< MASSEQ's last face values with their inputs
    /// Shared limiting of the liquid totals of a PHREEQC run: per face the
    /// share of the downstream value (towards the next row, column, layer;
    /// NCELL each), and whether the pass uses it.
    std::vector<double> share;
    bool sharing = false;
    /// The largest downstream share of each row's outflow faces (NCELL, scratch of MASSEQ).
    std::vector<double> downshare;
    TransportServices services;            ///< the services bound to the arrays
    CoupledStepState* current = nullptr;   ///< values of the running coupled step
    double fixin = 0.0, fixout = 0.0, runmax = 0.0;  ///< cross-dispersion totals
    /// The quantity (0 none), level and weighting of the terms that impl and
    /// explicit_x hold from DISPTENSOR at iteration 1.
    int crossq = 0, crosslevel = 0;
    double crossweight = 0.0;
    int last = 0;                          ///< last used matrix position of VERDIL

    /// The conductances of quantity q (1-based) on a grid of n cells.
    std::span<double> conductances(int q, std::size_t n) {
        return std::span<double>(cond).subspan(3 * n * std::size_t(q - 1), 3 * n);
    }
};

/// Sizes the work arrays and binds the services to the arrays of `st` and
/// the work vectors of the coupled step.
void bind_transport(State& st, CoupledStepWork& w, TransportWork& t);

/// One transport pass of the coupled step: true when it shortened the part step.
bool run_transport(State& st, TransportWork& t, CoupledStepState& cs);

}  // namespace brisol
