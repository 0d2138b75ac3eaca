// Refrigerant properties: ammonia from its p-T grids, CO2 from its block
// table, propane and ethane from the density blocks of their boiling line and
// built-in correlations.
#include "calvex/jobinput/refrigerant_properties.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "calvex/jobinput/fluid_properties.h"
#include "calvex/jobinput/job_error_file.h"
#include "common/console.h"
#include "common/constants.h"
#include "common/stop.h"

namespace calvex {

namespace {

constexpr std::string_view kStoffaRange = " FEHLER in STOFFA, p oder T falsch  !";
constexpr std::string_view kStoffaIndexAmmonia = " ERROR in STOFFA j<3 oder j>7  !";
constexpr std::string_view kStoffaIndex = " ERROR in STOFFA j<3 oder j>7 !";
constexpr std::string_view kStoffaIndexCo2 = " ERROR in STOFFACo2 j<3 oder j>7 !";

constexpr int kBlockRows = 20;

// Built-in constants of propane and ethane (single-precision literals).
struct Refrigerant {
    double Tc;              ///< critical temperature, K
    double pc;              ///< critical pressure, Pa
    double M;               ///< molar mass, g/mol
    double rhoc;            ///< critical density, kg/m3
    double c0, c1, c2, c3;  ///< ideal-gas heat capacity polynomial, cal/(mol K)
};

constexpr Refrigerant kPropane{double(369.8f),      PROPANE_CRITICAL_P, double(44.097f),
                               double(217.227f),    double(1.6119f),    double(0.064229f),
                               double(-2.901e-05f), double(2.53e-08f)};
constexpr Refrigerant kEthane{double(305.89f),     ETHANE_CRITICAL_P, double(30.07f),
                              double(203.176f),    double(1.2174f),   double(0.042866f),
                              double(-1.704e-05f), double(2.27e-08f)};

constexpr double kGasConstant = double(8.315f);
constexpr double kCalorie = double(4.1868f);
constexpr double kWatsonExponent = double(0.38f);
constexpr double kConductivityExponent = double(2.0f / 7.0f);

// Property columns of a block table, relative to the offset k:
// [j][0] liquid, [j][1] vapour.
constexpr int kBlockColumn[8][2] = {{0, 0}, {0, 0}, {0, 0},   {3, 4},
                                    {5, 5}, {6, 7}, {10, 11}, {8, 9}};

// Evaporation enthalpy at TK by the Watson rule from r at the saturation
// temperature. At and above the critical point the evaporation enthalpy
// vanishes: 0 instead of a division by zero or a power of a negative base.
double watson_enthalpy(const Refrigerant& f, double TK, double Tsat, double r) {
    const double above = 1.0 - TK / f.Tc;
    const double at_saturation = 1.0 - (Tsat + common::KELVIN_OFFSET_SINGLE) / f.Tc;
    if (r == 0.0 || above <= 0.0 || at_saturation <= 0.0) return 0.0;
    return r * std::pow(above / at_saturation, kWatsonExponent);
}

// Specific heat from the ideal-gas polynomial c0 + c1 T + c2 T^2 + c3 T^3
// (cal/(mol K)) plus a R/M with a = 1.5 for the liquid and 3 for the vapour.
double specific_heat(const Refrigerant& f, double TK, int iphase) {
    const double a = iphase == 0 ? 1.5 : 3.0;
    const double polynomial = f.c0 + TK * (f.c1 + f.c2 * TK + f.c3 * TK * TK);
    return (a * kGasConstant / f.M + kCalorie / f.M * std::abs(polynomial)) * 1000.0;
}

// Liquid conductivity; at and above the critical temperature the value at
// the critical point (reduced temperature 1).
double liquid_conductivity(const Refrigerant& f, double TK) {
    const double base = std::max(0.0, 1.0 - TK / f.Tc);
    return std::pow(10.0,
                    double(0.6611f) * std::pow(base, kConductivityExponent) - double(1.2127f));
}

double vapour_conductivity(double TK) {
    return std::max(0.0, (double(7.876e-08f) * TK + double(6.6409e-05f)) * TK - double(0.00869f));
}

double liquid_viscosity(double TK) {
    return double(0.001f) *
           std::pow(10.0, double(297.12f) / TK - double(3.1759f) +
                              (double(0.0095453f) - double(1.8781e-05f) * TK) * TK);
}

double vapour_viscosity(double TK) {
    return std::max(0.0, ((double(0.32722f) - double(1.0672e-04f) * TK) * TK - double(5.462f)) *
                             double(1e-07f));
}

double propane_ethane(State& state, const Refrigerant& f, int medium, int j, double T, double p,
                      std::span<const double> tab, int iphase) {
    if (j < 3 || j > 7) {
        common::console::write_line(kStoffaIndex);
        pause_for_enter();
        return 0.0;
    }
    const double TK = T + common::KELVIN_OFFSET_SINGLE;
    double r = 0.0;
    const double Tsat = p >= f.pc ? critical_temperature_celsius(medium)
                                  : saturation_temperature(state, medium, p, tab, r);
    switch (j) {
        case 3: {
            const PropertyTable line = slot_table(state.stoffdir, tab, 1);
            double v = 0.0;
            INTPOL20(T, p, line.values, line.rows, line.columns, v, iphase, 3, 2);
            if (iphase == 0) return std::max(v, f.rhoc);
            const double w = (Tsat + common::KELVIN_OFFSET_SINGLE) * std::min(v, f.rhoc) / TK;
            return p > f.pc ? w * p / f.pc : w;
        }
        case 4:
            return watson_enthalpy(f, TK, Tsat, r);
        case 5:
            return specific_heat(f, TK, iphase);
        case 6:
            return iphase == 0 ? liquid_conductivity(f, TK) : vapour_conductivity(TK);
        default:
            return iphase == 0 ? liquid_viscosity(TK) : vapour_viscosity(TK);
    }
}

}  // namespace

// The CO2 branch of STOFFAPEC: its block table within -50..100 C and
// 6e5..1.01e7 Pa, limited there without a message.
double STOFFACo2(State& state, int j, double T, double p, std::span<const double> tab, int iphase) {
    if (j < 3 || j > 7) {
        common::console::write_line(kStoffaIndexCo2);
        (void)common::console::read_line();
        return 0.0;
    }
    const double Tl = std::clamp(T, -50.0, 100.0);
    const double pl = std::clamp(p, 6e5, 1.01e7);
    const PropertyTable table = slot_table(state.stoffdir, tab, 6);
    double y = 0.0;
    INTPOL20(Tl, pl, table.values, table.rows, table.columns, y, iphase, j, 0);
    return y;
}

double STOFFA(State& state, int j, double& T, double& p, std::span<const double> tab, int iphase) {
    if (std::isnan(p)) p = 1e8;
    if (std::isnan(T)) T = 500.0;
    double pl = p;
    double Tl = T;
    if (p < 1e5 || p > 1e8 || T < -500.0 || T > 500.0) {
        write_error_file(state.units, kStoffaRange);
        pl = std::clamp(p, 1e5, 1e8);
        Tl = std::clamp(T, -100.0, 500.0);
    }
    if (state.ewscom.IMEDIUM != MEDIUM_AMMONIA) return STOFFAPEC(state, j, Tl, pl, tab, iphase);
    if (j < 3 || j > 7) {
        common::console::write_line(kStoffaIndexAmmonia);
        pause_for_enter();
        return 0.0;
    }
    const PropertyTable grid = slot_table(state.stoffdir, tab, j);
    double y = 0.0;
    INTPOL(state, Tl, pl, grid.values, grid.rows, grid.columns, tab, y, iphase, j);
    return y;
}

// Selectors without refrigerant constants (water/brine) answer 0.
double STOFFAPEC(State& state, int j, double T, double p, std::span<const double> tab, int iphase) {
    switch (state.ewscom.IMEDIUM) {
        case MEDIUM_CO2:
            return STOFFACo2(state, j, T, p, tab, iphase);
        case MEDIUM_PROPANE:
            return propane_ethane(state, kPropane, MEDIUM_PROPANE, j, T, p, tab, iphase);
        case MEDIUM_ETHANE:
            return propane_ethane(state, kEthane, MEDIUM_ETHANE, j, T, p, tab, iphase);
        default:
            return 0.0;
    }
}

// The lower block is the first whose temperature and the next block's
// enclose T; the pressure rows are found in the lower block and used in both.
void INTPOL20(double T, double p, std::span<const double> block, int nrow, int ncol, double& y,
              int iphase, int j, int k) {
    VERIFY(j >= 3 && j <= 7, "INTPOL20: property index outside 3..7");
    const int c = k + kBlockColumn[j][iphase == 0 ? 0 : 1];
    VERIFY(nrow >= kBlockRows && c <= ncol && k >= 0, "INTPOL20: the block table is not loaded");
    const PropertyTable t{
        block.first(static_cast<std::size_t>(nrow) * static_cast<std::size_t>(ncol)), nrow, ncol};
    const int blocks = nrow / kBlockRows;
    const int tc = k + 1;
    const int pcol = k + 2;
    const auto block_temperature = [&](int b) { return t.at(kBlockRows * b + 1, tc); };

    int lower = -1;
    for (int b = 0; b + 1 < blocks; ++b) {
        if (block_temperature(b) <= T && T <= block_temperature(b + 1)) {
            lower = b;
            break;
        }
    }
    const bool inside = lower >= 0;
    if (!inside) lower = !(T > block_temperature(0)) ? 0 : blocks - 1;
    const int r0 = kBlockRows * lower + 1;

    int s1 = !(p > t.at(r0, pcol)) ? r0 : r0 + kBlockRows - 1;
    int s2 = s1;
    for (int m = 0; m <= kBlockRows - 2; ++m) {
        if (t.at(r0 + m, pcol) <= p && p <= t.at(r0 + m + 1, pcol)) {
            s1 = r0 + m;
            s2 = s1 + 1;
            break;
        }
    }
    const double dp = t.at(s2, pcol) - t.at(s1, pcol);
    const double pressure_step = p - t.at(s1, pcol);
    const auto at_pressure = [&](int offset) {
        const double y1 = t.at(s1 + offset, c);
        return dp != 0.0 ? y1 + (t.at(s2 + offset, c) - y1) / dp * pressure_step : y1;
    };
    const double ylow = at_pressure(0);
    if (!inside) {
        y = ylow;
        return;
    }
    const double yhigh = at_pressure(kBlockRows);
    const double T0 = t.at(r0, tc);
    const double dT = t.at(r0 + kBlockRows, tc) - T0;
    y = dT != 0.0 ? ylow + (T - T0) * (yhigh - ylow) / dT : ylow;
}

}  // namespace calvex
