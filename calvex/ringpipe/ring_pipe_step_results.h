// OUTPUT1R, the results of a reported time step of technology r: angular
// means, frost and reference radii, the reach of 1 K and the head
// temperature; the plant balance (ground power, air heat exchanger, cooling,
// heat pump, drive and pump, energies, seasonal factors, next target); the
// daily means, the .dat day line and the day series; then the result tables
// and the probe-file sums. Powers are per probe.
#pragma once

#include <span>

#include "calvex/model/calvex_records.h"
#include "calvex/ringpipe/ring_pipe_run.h"

namespace calvex::ringpipe {

/// Positions of the driver's result accumulators (MWh).
enum Accumulator : std::size_t {
    WTOTAL = 0, WKAELTE = 1, WWP = 2, WERD = 3, YEAR_HEAT = 4, YEAR_DRIVE = 5, YEAR_COLD = 6
};

/// The plant balance of one step: what it reads besides the record and
/// what it hands back. Powers handed back in kW.
struct PlantStep {
    // Inputs.
    double dt = 0;        ///< step length, s
    int code = 0;         ///< operation code of the period (-4, -3, other)
    int month = 0;        ///< month of the period, 1..12 (0: none)
    double Tr = 0;        ///< return temperature: inlet limit of the air heat exchanger, °C
    double Tm = 0;        ///< mean of the outermost ring's top and probe-bottom temperature, °C
    double loop_heat = 0; ///< heat the head of the closed loop (code -3) added to the water, W
    // Inputs and results.
    double TKOPF = 0;     ///< head temperature, °C
    // Results.
    double pressure = 0;  ///< pressure value, bar
    double mass_flow = 0; ///< liquid mass flow at the top of column IKOLP, kg/s
    double Ptot = 0;      ///< delivered heat, kW
    double Pd = 0;        ///< drive power: heat pump, characteristic drive and pump, kW
    double Pk = 0;        ///< cooling power, kW
    double Pe = 0;        ///< cooling value of the probe file, kW
    double Qspuel = 0;    ///< circulation, l/s
    double f = 1;         ///< ground share factor of the air heat exchanger
};

/// The plant balance: reads and writes the record fields of the balance,
/// the accumulators and the results `res`; `flrec` of layer 1 and the
/// liquid table for STOFFE.
void plant_balance(State& state, PlantStep& p, FlrecView flrec, std::span<const double> liquid,
                   std::array<double, 7>& acc, RingResults& res);

/// The field part of the step results: angular means of the inner rings
/// (TAUS, TSUMW), frost and reference radii (value 26 of FLREC, FROMAX,
/// FROGOK), the reach of 1 K (RW1K) and the head temperature loop.TKOPF.
void step_fields(State& state, RingPipeRun& run);

/// The results of the step just solved (driver arrays and loop values).
void OUTPUT1R(State& state, RingPipeRun& run);

}  // namespace calvex::ringpipe
