// Time-step control of the coupled step (STEPCONTROL) and the Courant numbers
// with the Courant suppression codes of the cells (COURANTNUM).
//
// Times are in the model time unit; the face flows are the mass flows per model
// time unit that QFLUXPHASE stores, so every Courant step is a model-time length.
#pragma once

#include <array>
#include <span>
#include <string>

#include "brisol/model/cell_widths.h"
#include "brisol/model/layer_values.h"
#include "brisol/model/property_records.h"
#include "brisol/model/records.h"

namespace brisol {

/// Cell arrays that STEPCONTROL hands on to COURANTNUM (one value per cell unless said).
struct CourantArrays {
    LayerValues PORO;              ///< transport porosity (per cell or per layer)
    std::span<const double> SORB;  ///< storage coefficient of each quantity (N_comptot slices; empty: 0)
    CellWidths widths;            ///< row and column widths (DXCELL, DYCELL; m)
    std::span<const double> BOT;  ///< cell thickness (m)
    std::span<const double> QLROW, QLCOL, QLLAY;  ///< liquid face flows (kg per time unit)
    std::span<const double> QGROW, QGCOL, QGLAY;  ///< gas face flows (empty: none)
    std::span<const int> IBOUND;     ///< flow codes (liquid, then gas in two-phase runs)
    std::span<const int> ICODE;      ///< transport codes: slice 1 mass, slice 2 heat
    std::span<const double> SW;      ///< liquid saturation (two-phase runs)
    LayerValues PVF;                 ///< storage factor of the flow Courant step (SC2)
    std::span<const int> IROCK;      ///< rock-type code
    std::span<const double> PL, PG;  ///< phase pressures of the density functions (Pa)
    std::span<const double> CONC;    ///< concentrations and temperature
    std::span<const double> RECH;    ///< recharge per column (block 1)
    std::span<const int> IRCH;       ///< recharge layer per column (block 1)
    std::span<const double> CRCH;    ///< recharge concentrations (N_comptot slices)
    std::span<const double> WELL, DRAI, RIVR, BNDS;  ///< stress-period lists
    std::span<const double> PROBEHEAT;  ///< probe heat table, 6 reals per probe well and layer
    std::span<int> ICOUR;               ///< Courant suppression code per cell (in/out)
    std::span<int> ZMARK;               ///< work mark per cell
    std::span<double> WORK;             ///< 8 x NCELL work slices
};

/// The values STEPCONTROL exchanges with the coupled step, and the
/// controlling cell it keeps from one call to the next.
struct StepControlValues {
    double TSTART = 0.0, TEND = 0.0;  ///< interval of the coupled step
    double DTPART = 0.0;              ///< current part time step; on return the one to use
    int NSUB = 0;                     ///< part time steps of the interval
    double DTLIM = 0.0;               ///< limit kept from the previous call
    int NKEEP = 0;                    ///< further part steps under the previous Courant limit
    double DTFLOWLIM = 1.0E-20;       ///< Courant limit of the flow alone
    double COUREFF = 0.0, COURTOT = 0.0;  ///< effective and total Courant number
    double QMAXFLOW = 0.0;                ///< largest flow rate through a cell
    std::array<int, 4> ICRITCELL{};       ///< row, column, layer, reference of the limiting cell
    std::array<int, 3> IVELCELL{};        ///< row, column, layer of the velocity-suppressed cell
    int NSUPIN = 0, NSUPVEL = 0, NSUPZERO = 0;  ///< cells excluded by input, velocity, zero test
    int NSUPVEL0 = 0;                           ///< NSUPVEL when the controlling cell was taken
    int NUNKNOWN = 0;                           ///< unknowns of all phases (printed)
    int ISTEP = 0;                              ///< part time steps of the run (printed)
    int KPER = 0, KSTP = 0;                     ///< stress period and time step (printed)
    double CPUSTEP = 0.0;  ///< CPU seconds since the previous report point
    double CPUNOW = 0.0;   ///< CPU time the coupled step read before the call (s)
    int IREPORT = 0;       ///< report cycle of the caller; -1 after a report
    int NLOWER = 0;        ///< reductions of the current time step
    int NHOLD = 0;         ///< hold counter of the caller
    int IFIXSTEP = 0;      ///< non-zero: fixed part time step
    int IPASS = 1;         ///< part-step number of the caller
    int IDRYSUP = 0;       ///< dry-cell suppression state of the step
    int NCHANGE = 0;       ///< cells whose zero-suppression state changed (COURANTNUM)
    // Kept between calls.
    std::array<int, 4> KEPTCELL{};          ///< controlling cell of the last report
    std::string SAVEDPROC = "no restrict";  ///< process name COURANTNUM keeps
};

/// Courant limit of one COURANTNUM call: the working limit C, the printed
/// Courant step CSTEP and the count of evaluated (active) cells.
struct CourantLimit {
    double C = 0.0;
    double CSTEP = 0.0;
    int NACTIVE = 0;
};

/// Divides the interval TSTART..TEND into NSUB equal part time steps under the
/// Courant limit, the kept limit DTLIM and the current DTPART; rescales the
/// Courant numbers and prints the time-step report when the cycle asks for it.
/// More part steps than a 32-bit count holds stop the run (exit 1).
void STEPCONTROL(State& st, PropertyTables& pt, StepControlValues& v, const CourantArrays& a);

/// Courant steps of flow and transport over the interval DT, the controlling
/// cell and process (CRITPROC), the per-cell Courant numbers in WORK and the
/// suppression codes ICOUR; lim.C returns the part-time-step limit.
void COURANTNUM(State& st, PropertyTables& pt, double DT, StepControlValues& v, CourantLimit& lim,
                const CourantArrays& a);

}  // namespace brisol
