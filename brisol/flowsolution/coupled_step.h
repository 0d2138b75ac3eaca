// The coupled time step (IPS3DM): part time steps, the P/C iteration of flow
// and transport, the flow iteration with its failure ladder, and the well
// and boundary terms of the flow system evaluated from the array table.
//
// The flow rows receive the part-step length times SECPERUNIT (seconds);
// every other time here is in the model time unit.
#pragma once

#include <functional>
#include <vector>

#include "brisol/flowsolution/flow_system.h"
#include "brisol/flowsolution/sparse_solver.h"
#include "brisol/flowsolution/step_control.h"
#include "brisol/flowsolution/transport_pass.h"
#include "brisol/model/property_records.h"
#include "brisol/model/records.h"

namespace brisol {

/// Work vectors and kept values of the coupled step, sized once for the run by
/// size_coupled_step_work (nothing is allocated inside a time step). The
/// system and solver vectors are the array table's SYSVEC vectors (one value
/// per unknown); the vectors below them are the coupled step's own, sized by
/// what the phase model and the transport need (one element where unused).
struct CoupledStepWork {
    /// Flow system vectors (SYSVEC1..5) and solver work (the halves of SYSVEC6, SYSVEC7,
    /// SYSAUX); a liquid run that shares its solver vectors binds some elsewhere
    /// (size_coupled_step_work).
    std::span<double> rhs, x0, rhsout, residual, x;
    std::span<double> p, pt, r, z;
    std::vector<double> rt, zt, pivots;          ///< further solver work
    std::vector<double> acc;                     ///< Newton accumulator (two-phase)
    /// Scratch shared by work that never overlaps in time: the Courant
    /// slices of the step control, the banded system of a solve and the
    /// value counts of the Tecplot concentration files at a print stop.
    std::vector<double> scratch;
    std::span<double> next, further;             ///< a symmetric system in banded form (scratch)
    std::vector<int> further_column;             ///< its further columns
    std::vector<double> plpass, pgpass;          ///< pass copies of the pressures
    /// Iteration bases; plit holds one element in a liquid run without
    /// transport, whose base is the old level or the iterate itself.
    std::vector<double> plit, pgit, swit;
    /// Pressure rise of each cell (Pa, gas and liquid alike) that the phase
    /// change of the vaporable component leaves for the next part step; one
    /// element in runs without one.
    std::vector<double> phase_dp;
    std::vector<unsigned char> forms;  ///< forms of the liquid rows' drains, rivers and cells (FlowSystemArrays)
    /// Liquid rows kept from one assembly for the next (a liquid run without
    /// transport; empty otherwise) and the matrix generation whose
    /// factorisation the banded arrays hold (SolverWork::factored).
    FlowRowsKept kept_rows;
    FaceSectionsKept face_sections;  ///< face sections kept between formed-thickness assemblies
    /// The liquid's faces to the next row and column are level (level_faces of
    /// ZCENTRE, which the start-up fixes; set by size_coupled_step_work).
    bool level_faces = false;
    FactorNote factored;
    std::vector<double> jperturb, jresidual;     ///< Newton perturbation and residual
    std::vector<double> jwork1, jwork2, jwork3, jrecord;    ///< Newton row work and row buffer
    std::span<double> courant_work;  ///< 8 x NCELL Courant slices (scratch) when Courant numbers are formed
    std::span<double> output_work;   ///< value counts of the Tecplot concentration files (scratch)
    std::vector<int> zmark;                                 ///< Courant work marks
    std::vector<unsigned char> saturation_unknown;  ///< two-phase: 1 where a gas unknown is a saturation
    std::vector<int> ICOUR;                                 ///< Courant suppression codes
    std::vector<double> doublet;                            ///< doublet marks of the wells
    std::vector<int> errperiod;                             ///< period of a reported well factor
    std::vector<int> shortperiod;  ///< period of a reported short two-phase production well
    StepControlValues control;  ///< values of the time-step control, kept cell included
    double DTPARTCUR = 0.0;     ///< current part-step length (negative: a cell lost its gas)
    /// Length of the last accepted part step of the run (model time units); in
    /// two-phase runs it bounds the first part step of the next time step.
    double last_part_step = 0.0;
    /// x holds the last liquid flow solution (the change from the old level
    /// in the current numbering), the start of the next liquid solve; false
    /// after a failed solve, a renumbering or a transport solve in x.
    bool warm_start = false;
    /// Factor of the last part step's start (the change kept in x scaled to
    /// its rows), taken again for a part step of the same length; < 0 when
    /// none was formed since x last started from zero.
    double start_factor = -1.0;
    double warm_length = 0.0;  ///< part-step length (model time units) of the solution in x
    int solver_events = 0;      ///< solver-accuracy events of the run
    int dry_cells = 0;          ///< dry-cell switches of the liquid model in this pass
    int lowp_cells = 0;         ///< cells with gas pressure below 10 Pa, last write-back

    /// The solver's work vectors.
    SolverWork solver_work() {
        return {p, pt, r, rt, z, zt, pivots, next, further, further_column};
    }
};

/// Binds the system and solver vectors to the array table and sizes the
/// work vectors for the grid, the phase model, the transport and the lists.
void size_coupled_step_work(State& st, CoupledStepWork& w);

/// What the coupled step calls in other subsystems; the time-step driver fills
/// the table. `transport` returns true when it shortened the part step and the
/// P/C pass must start again.
struct CoupledStepServices {
    std::function<void(double tend, double dtpart)> package_updates;  ///< constant heads, cyclic recharge
    std::function<bool(CoupledStepState& cs)> transport;  ///< components and temperature
    std::function<void(double time)> observation;               ///< fill and observation rows
    std::function<void(double time, double dtpart)> minmax;     ///< minimum files
    std::function<void(double dtpart)> part_end;  ///< transport budget of each finished part step
    std::function<void()> reaction;                             ///< reaction step
};

/// Well and boundary terms of the current state (WELLTERMS over the array table).
void well_terms_of_state(State& st, PropertyTables& pt, CoupledStepWork& w, int refresh);

/// Dry-cell check of the liquid model: a cell whose saturated thickness fell
/// to 1 % of the cell is switched off for transport and recorded, a recorded
/// cell that is wet again switched on; with recharge the uppermost active
/// layer of each column (IRCH block 1, reset from block 2) moves below the
/// cells switched off. Returns the number of switches.
int dry_cell_check(State& st);

/// Start of a part time step of a two-phase run with a phase-changing
/// component (IGASPART, the gas side of the vaporable component, above 0):
/// the current, old-level and iteration-base saturations take the first
/// block of FELD025, the concentrations the second slice of FELD064, and the
/// gas and liquid pressures of those levels rise by phase_dp, all of which
/// the phase change of the previous part step left. Other runs: nothing.
void adopt_phase_change_state(State& st, CoupledStepWork& w);

/// One time step of the coupled model from SIMTIME - STEPLEN to SIMTIME.
/// `relax` is the tolerance-relaxation counter of the time-step driver,
/// `retries` the solver-retry counter (set to 0 on entry).
void IPS3DM(State& st, PropertyTables& pt, CoupledStepWork& w, const CoupledStepServices& sv,
            int& relax, int& retries);

}  // namespace brisol
