// BETRIEBSPKT, the operating point of the heat pump at the start of a stress
// period: the heat demanded from the probe (COP conversion and air cap), the
// refrigerant mass flow, the period's flows and inflow temperatures in the
// probe-column records and the head condition of the water circuit.
#pragma once

#include <string_view>

#include "calvex/model/calvex_records.h"
#include "calvex/utube/utube_arrays.h"
#include "calvex/utube/utube_run.h"

namespace calvex {

/// What BETRIEBSPKT returns for the period.
struct OperatingPoint {
    double outlet_flow = 0.0;  ///< prescribed mass flow at the outlet, kg/s
    double floor = 0.0;        ///< effective evaporation floor max(WTLTEMP, TVMIN), °C
};

/// Sets the operating point of period p (1-based). The per-period arrays are
/// those of `a` (TKOPF: lowest evaporation temperature, QPER: heat power in W,
/// TVORLAUF, ABWAERME, IPERART, JAHRMONAT), the period table is run.job's;
/// `plant` holds the plant and circulation letters; `lift_base` is the
/// temperature subtracted from the flow temperature for the lift when it is
/// positive (the period's TVMIN otherwise). ROLLE is the column flag list.
OperatingPoint BETRIEBSPKT(State& state, UTubeRun& run, UTubeArrays& a, int p,
                           std::string_view plant, double lift_base);

}  // namespace calvex
