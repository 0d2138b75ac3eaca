// The transport of every component and the temperature in one P/C pass of
// the coupled step: skips, phase choice, the sorbed third-list values, the
// single-gas shortcut, the component iteration with its three solve tries,
// the complement pair, negative-upwind suppression per component or for all
// components together, the cascades of the cross dispersion, the failure
// ladder that shortens the part time step, and the gas normalisation.
//
// The assembly, the cross dispersion, compaction, solve, write-back, the
// range check and the other array work of one quantity are services the
// coupled step binds to its arrays (MASSEQ, HEATEQ, DISPTENSOR, VERDIL,
// LBCGSOLVE, feldout, CNMINMAX, CNCLIP, FREEZELATENT, STATECOPY, ...).
#pragma once

#include <functional>
#include <span>
#include <string>

#include "brisol/model/property_records.h"
#include "brisol/model/records.h"
#include "brisol/model/range_check.h"

namespace brisol {

/// Values of the coupled step that the pass reads and changes.
struct CoupledStepState {
    double& DTPART;         ///< current part-time-step length
    int& NKEEP;             ///< part steps still to go
    int& NLOWER;            ///< reductions of this part step so far
    std::string& CRITPROC;  ///< the process that limited the step
    int IREPORT = 0;        ///< 0: report on the console
    int NPCIT = 1;          ///< P/C pass of the part step
    double time = 0.0;      ///< simulated time
    int negupwind = 1;      ///< NEG.UPWIND mode switch: 0 all components together
    int leading = 0;        ///< leading component of the complement pair (0 none)
    int complement = 0;     ///< its complement
    int solvertest = 0;     ///< solver test switch (1 after a looser solver target)
    int noconv = 0;         ///< accepted non-converged transport steps of the run
    std::span<double> soltol{};  ///< running solver tolerance per quantity
};

/// What one transport solve hands back to the pass.
struct TransportSolve {
    int code = 0;          ///< iterations, or negative: failed (-88888 NaN)
    double error = 0.0;    ///< achieved error of the solver
};

/// The work on the arrays, bound by the coupled step.
struct TransportServices {
    std::function<void(int q)> storage;             ///< COMPMASS of quantity q
    std::function<int()> number_components;         ///< NUMUNK of the components: unknowns
    std::function<int(int& flag)> number_temperature;  ///< NUMUNK of the temperature: unknowns
    std::function<void()> take_old_level;           ///< first pass: the old level is taken
    std::function<void()> phase_change;             ///< WELLCONC and GASLOES before the heat
    std::function<void(int q)> single_gas;          ///< the only gas component: 1 or 0
    std::function<void(int q)> third_list;          ///< sorbed values of a third-list component
    std::function<void(int q, int phase)> assemble;  ///< MASSEQ (1 liquid, 2 gas) or HEATEQ
    /// The shared limiting of the liquid totals for the pass (unbound: none).
    std::function<void()> share_faces;
    /// The system MASSEQ assembled last for component q, as it left the
    /// assembly (unbound: assembled again).
    std::function<void(int q)> reuse;
    /// DISPTENSOR at iteration g with weighting w and level; its rhs added.
    std::function<void(int q, int g, double w, int level, bool call)> cross;
    /// `cross` from the terms of q's last cross call, when its values, codes
    /// and flows have not changed since: false (nothing done) when those terms
    /// do not give the ones asked for (unbound: never).
    std::function<bool(int q, int g, double w, int level, bool call)> regate;
    /// Whether the system now assembled for q, with its cross dispersion,
    /// differs from the one solved last by too little to move any value by
    /// more than `closure` (unbound: always solved).
    std::function<bool(int q, double closure)> settled;
    /// The cross-dispersion terms of q booked as those of its last solve.
    std::function<void(int q)> keep_solved_cross;
    std::function<int(int q, int& ngg)> compact;     ///< VERDIL: > 0 when it renumbered
    std::function<TransportSolve(int q, int ngg, double tol, double soltol)> solve;
    std::function<double(int q, int ngg)> write_back;  ///< feldout; the largest change
    std::function<void()> complement;                ///< complement = 1 - leading component
    std::function<RangeResult(int q, int mode)> range;  ///< CNMINMAX
    std::function<void(int q)> clip;                 ///< CNCLIP
    std::function<void(int q)> renew_copy;           ///< iteration copy (VECMIX weight 1)
    /// FREEZELATENT on the temperatures just solved: the largest change the
    /// phase relation made (K); unbound: no latent heat iteration.
    std::function<double()> latent;
    std::function<void()> freeze;                    ///< FREEZELATENT and the immobile copy
    std::function<void()> normalise_gas;             ///< gas composition to the sum 1
    std::function<void()> restore;                   ///< STATECOPY of the old level
};

/// Outcome of a pass: done, or the part step was reduced and the P/C pass
/// restarts with the flow iteration.
enum class TransportOutcome { done, reduced };

/// The component loop of one P/C pass (nothing at all when TRANS is 'n').
TransportOutcome transport_pass(State& st, CoupledStepState& cs, const TransportServices& sv);

/// The failure ladder of a transport solve of quantity q (code of the solve,
/// its error and the largest change of the pass): warning, CRITPROC, NLOWER;
/// a reduction by 10, then by sqrt(10), restoring the old level; after the
/// tenth reduction the run goes on with the continuation warning.
TransportOutcome transport_failure(State& st, CoupledStepState& cs, const TransportServices& sv,
                                   int q, int code, double error, double dcmax);

/// Sorbed values of third-list component q (its liquid-list entry -l names
/// the liquid component) in every cell with a transport code and no PHREEQC
/// code: linear c K1 rho, Freundlich K1 c^K2, Langmuir K1 c rho / (K2 c rho
/// + 1), with c and rho those of component l (in dual-domain runs the
/// immobile ones where the immobile value is not 0), divided by (dt rate + 1)
/// with the kinetic switch 1 in active cells. `conc`, `concim`, `sp1`, `sp2`,
/// `rate` hold N_comptot slices; `pliq` and the codes one value per cell.
void third_list_values(const State& st, PropertyTables& pt, int q, int isotherm, int kinetic,
                       double dt, std::span<double> conc, std::span<const double> concim,
                       std::span<const double> sp1, std::span<const double> sp2,
                       std::span<const double> rate, std::span<const double> pliq,
                       std::span<const int> code, std::span<const int> phreeqc);

/// The only gas component q: 1 in every transport cell whose saturation is
/// below 1, 0 in the other transport cells.
void single_gas_values(const State& st, int q, std::span<double> conc, std::span<const double> sw,
                       std::span<const int> code);

/// Gas composition: in every active transport cell holding gas (two-phase:
/// saturation at most 0.999999; gas runs: always) the gas-list components are
/// divided by their sum when it exceeds 1e-10 (also `second`, the second
/// slice of the copy array, by its own sum when not empty); in two-phase cells
/// above 0.999999 the gas-list components but the vapour are set to 0 and
/// DTPART is made negative.
void normalise_gas_values(const State& st, std::span<double> conc, std::span<double> second,
                          std::span<const double> sw, std::span<const int> code, double& DTPART);

}  // namespace brisol
