// The transport budget of one quantity in one phase after a time step: what
// it exchanges through storage, decay, fixed cells, recharge, ET, wells,
// drains, rivers and head-dependent boundaries, booked into TRANSBIL and the
// per-quantity accumulators; the well step books heat-pump and borehole heat
// exchanger heat and writes the probe-field rows at the end of a period.
#pragma once

#include <span>

#include "brisol/model/property_records.h"
#include "brisol/model/records.h"
#include "brisol/properties/cell_property.h"

namespace brisol {

/// The arrays of one budget call. Cell arrays hold NCELL values (column
/// fastest); "all" arrays N_comptot slices of them; column arrays NROW x NCOL
/// ("all": N_comptot slices). Face arrays hold at each cell its face towards
/// the next row (r), column (c) or layer (l), flows positive that way.
struct SsmPhaseArgs {
    int c = 0;       ///< quantity (c > N_ncomp: the temperature)
    int offset = 1;  ///< 1: the full pass; larger: the gas-phase heat pass only
    char phase = 'l';  ///< 'l' liquid call, 'g' gas call
    bool fixed_only = false;  ///< book the exchange with fixed-value cells (term 6) alone
    double DELT = 0.0;  ///< step length (model time units)
    double time = 0.0;  ///< simulated time
    std::span<const double> delr, delc, thick, zcentre;  ///< cell sizes and centre elevation
    std::span<const double> conc;    ///< concentrations, all
    std::span<const double> retard;  ///< storage coefficients, all
    std::span<const double> rate;    ///< first-order rate constants, all
    int decay = 0;                   ///< 1: first-order reaction on
    std::span<const double> qr, qc, ql;  ///< phase face mass flows
    std::span<const double> fr, fc, fl;  ///< advective face values of c
    std::span<const double> dr, dc, dl;  ///< dispersive face conductances of c
    std::span<const double> pressure;    ///< phase pressure (Pa)
    std::span<const double> PG;          ///< gas pressure (Pa)
    CellPropertyFn density = nullptr;    ///< rhol or rhog
    std::span<const int> icbund;         ///< transport code of the phase
    std::span<const int> ibound;         ///< flow code of the phase
    std::span<const int> icbund_heat;    ///< transport code of the heat (heat wells)
    std::span<const double> rech;        ///< recharge rate of each column
    std::span<const int> irch;           ///< recharge layer of each column
    std::span<const double> crch;        ///< recharge concentrations, all columns
    std::span<const double> evtr, surf, exdp;  ///< ET rate, surface, extinction depth
    std::span<const int> ievt;           ///< ET layer of each column
    std::span<const double> cevt;        ///< ET concentrations, all columns
    std::span<double> well;              ///< well list (23 + N_comptot per row)
    std::span<const double> drain, river, ghb;  ///< boundary lists (7 + N_comptot per row)
    std::span<const double> sp1;         ///< first sorption parameters, all (heat: cp of water)
    // The probe field (heat liquid call only).
    int probeunit = -1;                  ///< unit of ews_total.dat; -1 none
    std::span<double> ewsper;            ///< EWSPER: 10 (2W + 2) values per period
    int probes = 0;                      ///< W, probe wells of the field
    int kper = 0, kstp = 0, nstp = 0;    ///< period, step and steps of the period
    double perlen = 0.0;                 ///< period length (model time units)
    std::span<double> work;              ///< five values per probe (ews_alle.dat)
};

/// True when the call is the second of its quantity in one budget (the gas
/// call of a quantity also booked in the liquid call): the step rates of the
/// exchange with fixed cells and of the wells are then added to, not cleared.
bool second_phase_call(const State& st, const SsmPhaseArgs& a);

/// Budget entries of quantity c in the call's phase (see SsmPhaseArgs).
void SSMPHASE(State& st, PropertyTables& pt, const SsmPhaseArgs& a);

/// The well step of the full pass: liquid and gas wells, heat wells, heat
/// pumps and borehole heat exchangers, and at the last step of a period the
/// probe results and the rows of ews_total.dat and ews_alle.dat.
void ssm_wells(State& st, PropertyTables& pt, const SsmPhaseArgs& a);

/// The probe results of the period and the rows of ews_total.dat and
/// ews_alle.dat (heat quantity, last step of a period, probe unit set).
void ssm_probe_results(State& st, const SsmPhaseArgs& a);

}  // namespace brisol
