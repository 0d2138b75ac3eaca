// OUTPUT1, the results of a time step of technology u: frost and 1 K radii,
// the heat of ground and air, the heat pump's drive power and COP, cooling,
// energies, yearly sums and performance factors, the demand of the next
// step, the interval means with the evaporator table and the run history;
// then the result tables (ERGWASSER or ERGDIREKT) and the coupling sums.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "calvex/model/calvex_records.h"
#include "calvex/utube/result_formats.h"
#include "calvex/utube/utube_arrays.h"
#include "calvex/utube/utube_run.h"

namespace calvex {

/// The values of one result row, powers in kW, energies in MWh.
struct ResultRow {
    double pressure = 0;   ///< head pressure or pressure difference, bar
    double Qdampf = 0;     ///< vapour mass flow, kg/s
    double Pgeoth = 0;     ///< ground power QIST, kW
    double Pwp = 0;        ///< drive power with the pump, kW
    double Ptotal = 0;     ///< total power P, kW
    double Tkopf = 0;      ///< head temperature, °C
    double Tvorlauf = 0;   ///< flow temperature passed on, °C
    double Pgeopot = 0;    ///< potential ground power QFILM, kW
    double Pkaelte = 0;    ///< cooling power, kW (negative)
    double TWkopf = 0;     ///< head water temperature, °C
    double Qzirk = 0;      ///< circulation rate, l/s
};

/// What the per-step results and the table writers keep for the whole run.
struct ResultState {
    // Run sums, MWh, and the yearly sums since the last reset.
    double W_total = 0, W_erdreich = 0, W_kaelte = 0, W_wp = 0;
    double year_heat = 0, year_drive = 0, year_cooling = 0, days = 0;
    double JAZ_total = 0, JAZ_heat = 0, JAZ_primary = 0;  ///< performance factors
    double Ausl = 0;                 ///< printed utilisation, %
    double FRO_max = 0, FRO_GOK = 0, RW_1K = 0;  ///< radii, m
    double floor = 0;                ///< effective evaporation floor of the period, °C
    double period_flow = 0;          ///< outlet flow of the period's operating point, kg/s
    // Interval sums (monthly mode): five of every step, three gated, the rate.
    std::array<double, 5> sum1{};
    int n1 = 0;
    std::array<double, 3> sum2{};
    int n2 = 0;
    double sum3 = 0;
    int n3 = 0;
    ResultRow step, interval;        ///< the step's values and the interval means
    // Run history: entries n, times in days, three values per entry.
    int history = 0;
    int history_last = 0;
    int IWPWARN = 0;                 ///< heat-pump warning of the period
    // Table writers.
    double next_year_mark = 0;       ///< next time of a <job>.win row, s
    std::array<double, 4> TRTSUMME{};  ///< the sums of the thermal-response comparison
    std::array<double, 4> month_energy{};  ///< energies at the last monthly row, MWh
    double month_time = 0;           ///< time of the last monthly row, s
    std::string console_header;      ///< the tables' console header, formatted once
    std::string console_header_format;  ///< the format it was formatted with (its text)
    std::vector<std::string> records;             ///< the records of a row, kept from step to step
    common::KeptERecord water_record{kWaterRowFields};  ///< the last water row (step or interval)
    common::KeptERecord dat_record{kDatRowFields};      ///< the last row of <job>.dat
};

/// The place of the step in the run.
struct StepPlace {
    int ISTEP = 1, JSTEP = 1, KPER = 1;
    int period_steps = 1;     ///< NSTEP of the period
    double time = 0, DT = 0;  ///< end time and length of the step, s
    int NREST = 0;            ///< print countdown
    int NTAGSCHRITT = 0;      ///< step index of the averaging window
    int phases = 1;           ///< e
    int steps_per_period = 1; ///< s
    std::string_view plant = "  ";
};

/// Units of the result tables.
inline constexpr int UNIT_RESULTS_ALL = 200;
inline constexpr int UNIT_RESULTS_DAT = 150;
inline constexpr int UNIT_RESULTS_KUM = 151;
inline constexpr int UNIT_RESULTS_TAG = 152;

/// Results of the step just computed; writes the table rows and adds the
/// step to the coupling sums.
void OUTPUT1(State& state, UTubeRun& run, UTubeArrays& a, ResultState& r, const StepPlace& s);

/// Stops the run (exit status 1) when a value of the step's result row or a
/// run or yearly sum is NaN or Infinity, before a table receives it.
void check_step_results(State& state, const ResultState& r, const StepPlace& s);

/// The table writer for water circulation and the one for refrigerant probes
/// (same arguments); `r.step` and `r.interval` hold the rows.
void ERGWASSER(State& state, UTubeRun& run, UTubeArrays& a, ResultState& r, const StepPlace& s);
void ERGDIREKT(State& state, UTubeRun& run, UTubeArrays& a, ResultState& r, const StepPlace& s);

/// Thermal response test comparison of the step: adds to the four sums and
/// writes the row; at the last period the root-mean-square summary.
void TRTSUMME(State& state, UTubeRun& run, ResultState& r, const StepPlace& s);

}  // namespace calvex
