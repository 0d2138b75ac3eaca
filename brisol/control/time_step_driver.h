// The time-step driver NEXT: opens the stress periods, advances the step,
// runs the coupled step, the head fields, the step budgets, the restart save,
// the print-stop dialog, the level copies and the next print-stop question.
#pragma once

#include <array>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "brisol/flowpackages/package_budgets.h"
#include "brisol/flowpackages/stress_services.h"
#include "brisol/control/transport_binding.h"
#include "brisol/flowsolution/coupled_step.h"
#include "brisol/model/records.h"
#include "brisol/output/mass_inventory.h"

namespace brisol {

/// What NEXT keeps from one call to the next and the routines it calls in
/// other subsystems (a test replaces them); created once after the start-up.
struct TimeStepDriver {
    explicit TimeStepDriver(State& state);

    CoupledStepWork work;          ///< work vectors of the coupled step
    TransportWork transport;       ///< work arrays and services of the transport pass
    int period_indicator = 0;      ///< tolerance-relaxation counter of the coupled step
    int solver_retries = 0;        ///< solver retries of the last coupled step
    /// Step index of the time weighting of the transport budget: 0 until a
    /// part step has booked rates after the initial inventory or an adjusted
    /// start time (weights 1), then 1.
    int inventory_step = 0;
    std::array<std::array<double, 22>, 4> part_sums{};  ///< columns 5, 6, 9, 10 times part length
    /// QFIXIN, QFIXOUT, QWIN, QWOUT of each quantity times part length.
    std::array<std::array<double, MAXCOMP>, 4> part_qsums{};
    /// Constant-head masses in and out of the step's finished part steps:
    /// liquid in, out, gas in, out (kg).
    std::array<double, 4> head_masses{};
    /// Package terms (wells to head-dependent boundaries) of the step's
    /// finished part steps as a budget table: columns 1 and 2 the masses in
    /// and out (kg); a transient step books them as its mean rates.
    std::array<std::string, 20> part_names;
    std::array<std::array<double, 4>, 20> part_terms{};
    int part_nbil = 1;
    double part_time = 0.0;          ///< length of the finished part steps
    int step_parts = 0;              ///< part steps of the current time step
    long run_parts = 0;              ///< part steps of the run
    bool long_run_noted = false;     ///< the note of a run of very many part steps given
    /// FELD049 holds the liquid heads of the current single-phase state: the
    /// last part step's budget formed them and nothing has changed the state since.
    bool part_heads = false;
    /// Drain, river and boundary lists (and the boundary companion list) with
    /// the flows at the end of a part step.
    std::vector<double> part_drn, part_riv, part_ghb, part_ghb2;
    std::vector<double> well_row;  ///< totalwell.dat row (6 MAXWELLNO + 1 values)
    std::vector<double> obs_work, obs_row, tec_x, tec_y, tec_counts;
    std::span<double> tec_work;  ///< value counts of the Tecplot concentration files (the coupled step's scratch)
    std::vector<double> bnd_flow, riv_flow;  ///< computed boundary and river flows per record
    std::vector<double> conc_saved;  ///< concentrations kept while the output fills excluded cells
    std::vector<double> probe_work;  ///< five values per probe well for ews_alle.dat
    MassTotals mass_totals;          ///< totals of the transport budget (MASSINVENT to MASSBUDGET)
    std::vector<double> zone_csum;  ///< concentration-times-flow sums of the boundary-budget zones
    StressServices stress;                   ///< routines of the stress-period input
    /// Stress-period input (STRESSINPUT with `stress`).
    std::function<void(State&)> stress_input;
    /// The coupled step of one time step.
    std::function<void(State&, TimeStepDriver&)> coupled_step;
    /// Storage, constant-head and face budget of one phase ('l' or 'g'),
    /// `initial` 1 at the inventory call before the first step.
    std::function<void(State&, int initial, char phase)> face_budget;
};

/// Releases the retardation factors (CONC2 keeps one element) of a liquid run
/// that never transports, of a fixed liquid and without a restart file: once
/// the start-up is done their only reader is the constant-head density, which
/// a fixed liquid takes whatever the concentrations. Called once the initial
/// state is formed (its last start-up reader) and again before the step's
/// work arrays are formed.
void release_retardation_factors(State& state);

/// One time step; STEPNO 0 after the last step of a period, -1 after the last.
void NEXT(State& state, TimeStepDriver& driver);

/// Head fields of step 10: liquid head into FELD049, previous-step head into
/// BUFF, fresh-water head into SYSVEC8 (no-flow value where not computed).
void head_fields(State& state);

/// The liquid head of the current pressures into `head`, the previous-step
/// head into `prev` and the fresh-water head into `fresh`; an empty span is
/// left out.
void head_fields(State& state, std::span<double> head, std::span<double> prev,
                 std::span<double> fresh);

/// The evapotranspiration budget term "_             ET" from the liquid head
/// field `head` and the ET rate, surface and extinction depth per column,
/// over a time of DELT.
void et_budget(State& state, BudgetTable table, std::span<const double> head, double DELT);

/// The next print-stop question (PRINTSTOP in PERIODNO + 1 .. NPERmod after it).
void next_print_stop(State& state);

/// The print-stop dialog with its Tecplot outputs and the forgotten-output question.
void print_stop_dialog(State& state, TimeStepDriver& driver);

}  // namespace brisol
