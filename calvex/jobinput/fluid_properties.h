// The fluid property library of Calvex: liquid properties of the water/brine
// loop, saturation temperature and pressure of the refrigerants, properties on
// the ammonia saturation lines and in the ammonia p-T grids.
//
// The tables live in STOFFTAB and FLUIDTAB (owned by the technology-u driver,
// filled once by the property data readers) and are located through STOFFDIR.
// Every table is stored column by column: row r, column c of a table of R rows
// starting at index a (from 1) is element a + (c-1)*R + (r-1). Temperatures
// are in degrees Celsius, pressures in Pa, the properties in SI units.
#pragma once

#include <span>

#include "calvex/model/calvex_records.h"

namespace calvex {

inline constexpr int STOFFTAB_SIZE = 40000;  ///< NPROP as the driver sets it
inline constexpr int FLUIDTAB_SIZE = 200;    ///< NLIQ as the driver sets it
inline constexpr int SLOT_COUNT = 9;

// Fluid selectors (IMEDIUM).
inline constexpr int MEDIUM_WATER = -1;
inline constexpr int MEDIUM_AMMONIA = 0;
inline constexpr int MEDIUM_PROPANE = 1;
inline constexpr int MEDIUM_ETHANE = 2;
inline constexpr int MEDIUM_CO2 = 3;

// Critical points of the saturation operations.
inline constexpr double AMMONIA_CRITICAL_T = 132.0;       ///< degrees C
inline constexpr double AMMONIA_CRITICAL_P = 11280000.0;  ///< Pa
inline constexpr double PROPANE_CRITICAL_P = 4240000.0;   ///< Pa
inline constexpr double ETHANE_CRITICAL_P = 5010200.0;    ///< Pa
inline constexpr double CO2_CRITICAL_P = 7383400.0;       ///< Pa
inline constexpr double PROPANE_CRITICAL_TK = 369.8;      ///< K (saturation state)
inline constexpr double ETHANE_CRITICAL_TK = 305.89;      ///< K
inline constexpr double CO2_CRITICAL_TK = 304.21;         ///< K

/// Critical temperature (degrees C) and pressure (Pa) of a refrigerant
/// selector 1..3 (propane, ethane, CO2).
double critical_temperature_celsius(int medium);
double critical_pressure(int medium);

/// One table of the property arrays: its values (column by column) and size.
struct PropertyTable {
    std::span<const double> values;
    int rows = 0;
    int columns = 0;

    bool empty() const { return rows < 1 || columns < 1; }
    /// Row r, column c, both from 1.
    double at(int r, int c) const {
        return values[static_cast<std::size_t>(c - 1) * static_cast<std::size_t>(rows) +
                      static_cast<std::size_t>(r - 1)];
    }
    /// Column c (from 1) as a contiguous run of `rows` values.
    std::span<const double> column(int c) const {
        return values.subspan(static_cast<std::size_t>(c - 1) * static_cast<std::size_t>(rows),
                              static_cast<std::size_t>(rows));
    }
};

/// Start index (from 1) of slot 1..9 in STOFFTAB; NANF holds the slots in the
/// order 1, 9, 2, 3, 4, 5, 6, 7, 8.
int& slot_start(STOFFDIR& dir, int slot);
int slot_start(const STOFFDIR& dir, int slot);

/// The table of slot 1..9 (empty when the property data did not hold it).
PropertyTable slot_table(const STOFFDIR& dir, std::span<const double> STOFFTAB, int slot);

/// The liquid table at the start of FLUIDTAB.
PropertyTable liquid_table(const STOFFDIR& dir, std::span<const double> FLUIDTAB);

/// Property js (2 density, 3 specific heat, 4 conductivity, 5 dynamic
/// viscosity) of the circulating liquid at T, clamped to the table's ends.
double STOFFE(State& state, int js, double T, std::span<const double> liq);

/// Keeps the first liquid temperature (°C) found outside STOFFE's range.
void note_liquid_range(State& state, double T);

/// Stops the run (exit status 1) when a liquid temperature outside STOFFE's
/// range was met, naming it, the step and the stress period: the step's
/// properties came from the end rows of the table.
void check_liquid_range(State& state, int period, int step);

/// The four liquid properties of STOFFE at T.
struct LiquidProperties {
    double rho = 0.0;     ///< density, kg/m3 (js 2)
    double cp = 0.0;      ///< specific heat, J/(kg K) (js 3)
    double lambda = 0.0;  ///< conductivity, W/(m K) (js 4)
    double eta = 0.0;     ///< dynamic viscosity, Pa s (js 5)
};

/// STOFFE's properties 2 to 5 at T from one look-up of the row pair: the
/// values and range reports of the four calls.
LiquidProperties liquid_properties(State& state, double T, std::span<const double> liq);

/// The rows of the liquid table around each of up to LiquidRows::size
/// temperatures, property by property, for an interpolation lane by lane
/// (common::simd::pipe_flow): the rows' temperatures tL, tU and the values
/// lo, hi of properties 2 to 5. A temperature outside STOFFE's range takes
/// liquid_properties' values (and its reports) as lo, with tL = tU.
struct LiquidRows {
    static constexpr int size = 16;
    double tL[size], tU[size];
    double lo[4][size], hi[4][size];
};
void liquid_rows(State& state, std::span<const double> T, LiquidRows& out,
                 std::span<const double> liq);

/// Saturation temperature (degrees C) and evaporation enthalpy r (J/kg) of
/// the refrigerant `medium` at a pressure p already within 1e5..1e8 Pa, as
/// TVAMO answers them but without its checks and messages.
double saturation_temperature(const State& state, int medium, double p, std::span<const double> tab,
                              double& r);

/// Saturation temperature of the selected refrigerant at pressure p; r gets
/// the evaporation enthalpy (J/kg). A p that is not a number is set to 1e8 in
/// the caller's variable.
double TVAMO(State& state, double& p, std::span<const double> tab, double& r);

/// Saturation pressure of the selected refrigerant at temperature T.
double PVAMO(State& state, double T, std::span<const double> tab);

/// Property j (3..7) on the ammonia boiling line (iphase 0) or dew line
/// (iphase 1) near (T, p).
double STAMO(State& state, int j, double T, double p, std::span<const double> tab, int iphase);

/// Property j of phase iphase at (T, p) in an ammonia p-T grid of nrow x ncol
/// values starting at `grid`, never mixing the two phases.
void INTPOL(State& state, double T, double p, std::span<const double> grid, int nrow, int ncol,
            std::span<const double> tab, double& y, int iphase, int j);

}  // namespace calvex
