// The NaN and Infinity checks of technology u (see step_check.h and
// check_step_results in step_results.h).
#include "calvex/utube/step_check.h"

#include <algorithm>
#include <array>
#include <span>

#include "calvex/jobinput/finite_check.h"
#include "calvex/jobinput/fluid_properties.h"
#include "calvex/utube/step_results.h"

namespace calvex {

// Hands a step's numbers to the shared finite checks, each with the German label it is reported
// under. After a solve the inlet scalars are tested first, then the ground field, the probe
// columns and the liquid range, so a stop on a bad scalar comes before the fields are read. The
// heat sums and the finished result row have entry points of their own, called at other moments.
void check_step_field(State& state, const UTubeArrays& a, int KPER, int JSTEP) {
    const EWSCOM& e = state.ewscom;
    const std::array<StepValue, 2> scalars = {{{"Eintrittstemperatur TEIN", e.TEIN},
                                               {"Entzugsleistung QIST (W)", e.QIST}}};
    check_step_values(state.units, scalars, KPER, JSTEP);
    // The smaller of array size and cell count keeps the span inside TEMP, and a negative NZELLEN
    // counts as 0: 1000 values with NZELLEN 800 check 800.
    const std::size_t n = std::min(a.TEMP.size(), static_cast<std::size_t>(std::max(e.NZELLEN, 0)));
    check_field(state.units, std::span<const double>(a.TEMP).first(n), "Erdreichtemperatur TEMP",
                e.ima, e.kma, 0, 0, KPER, JSTEP);
    check_columns(state.units, a.SAEULE, "Sondenwert SAEULE", SAEULE_FIELDS, e.kma, KPER, JSTEP);
    check_liquid_range(state, KPER, JSTEP);
}

void check_period_sums(State& state, const UTubeArrays& a, int KPER, int JSTEP) {
    // The row count is the size divided by 7, so an incomplete last row would not be counted.
    check_table(state.units, a.EWSSUMTAB, "Wärmesumme der Sondendatei EWSSUMTAB",
                static_cast<int>(a.EWSSUMTAB.size() / 7), KPER, JSTEP);
}

void check_step_results(State& state, const ResultState& r, const StepPlace& s) {
    const ResultRow& w = r.step;
    // Eleven values come from the step row and nine are running totals, so the row must be filled
    // before the call.
    const std::array<StepValue, 20> values = {{
        {"Druck (bar)", w.pressure},
        {"Dampfmassenstrom (kg/s)", w.Qdampf},
        {"Erdwärmeleistung (kW)", w.Pgeoth},
        {"Antriebsleistung (kW)", w.Pwp},
        {"Heizleistung (kW)", w.Ptotal},
        {"Kopftemperatur (°C)", w.Tkopf},
        {"Vorlauftemperatur (°C)", w.Tvorlauf},
        {"potentielle Erdwärmeleistung (kW)", w.Pgeopot},
        {"Kälteleistung (kW)", w.Pkaelte},
        {"Kopfwassertemperatur (°C)", w.TWkopf},
        {"Umlaufmenge (l/s)", w.Qzirk},
        {"Wärme gesamt (MWh)", r.W_total},
        {"Wärme aus dem Erdreich (MWh)", r.W_erdreich},
        {"Kälte (MWh)", r.W_kaelte},
        {"Antriebsenergie (MWh)", r.W_wp},
        {"Jahreswärme (MWh)", r.year_heat},
        {"Jahresantriebsenergie (MWh)", r.year_drive},
        {"Jahreskälte (MWh)", r.year_cooling},
        {"Jahresarbeitszahl", r.JAZ_total},
        {"Auslastung (%)", r.Ausl},
    }};
    check_step_values(state.units, values, s.KPER, s.JSTEP);
}

}  // namespace calvex
