// The property records of Calvex.stf: the technology-r records, the marker
// and the technology-u keyword blocks (liquids, materials, the propane,
// ethane, CO2 and ammonia tables) in the layouts and units the property
// readers convert.
//
// Temperatures in degrees C are those of the programs, T(K) = t + 273.16 (in
// single precision); reduced coordinates divide by the readers' own critical
// constants, so that their conversion gives the true temperature and pressure
// back. Where a table point lies on the other side of the saturation line than
// the phase of its column, the column holds the saturated state of that phase
// at the point's pressure.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>

#include "tools/property_data/fluid.h"
#include "tools/property_data/lee_kesler.h"
#include "tools/property_data/table_format.h"
#include "tools/property_data/table_writers.h"

namespace property_data {

namespace {

// The float literal is rounded before it is widened, so this is about 273.1600037 and not 273.16;
// writing it as a plain double would move each table temperature by that last bit.
constexpr double kKelvin = double(273.16f);
// Number of pressures under each grid temperature. Both block lists below must hold exactly this
// many: the announced row counts are multiples of it, and boiling_line_with_grid indexes the
// refrigerant list with r % kBlock.
constexpr int kBlock = 20;

// Reduced-coordinate constants of the readers.
constexpr double kPropaneTc = 369.9, kPropanePc = 42.4e5;  // "pst" of the second reader
constexpr double kEthaneTc = 305.89, kEthanePc = 50.102e5;
constexpr double kCo2Tc = 304.21, kCo2Pc = 73.834e5;
constexpr double kPropaneReaderPc = 4240000.0;  // p >= this: critical state in the reader

// The pressures (bar) of the 20-row blocks.
const std::vector<double> kRefrigerantBlockBar = {1,  1.5, 2,  3,  4,  5,  6,  7,  8,  9,
                                                  10, 12,  14, 16, 18, 20, 25, 30, 35, 40};
// The lowest value lies above the triple-point pressure of CO2 (about 5.2 bar), so a saturation
// state exists up to the critical pressure near 74 bar. From 75 bar on phase_state knows no
// phases, and the liquid and vapour columns hold the same numbers.
const std::vector<double> kCo2BlockBar = {6,  8,  10, 12, 15, 20, 25, 30, 35, 40,
                                          45, 50, 55, 60, 65, 70, 75, 80, 90, 101};

// The published pure ethylene glycol table (T, density, cp, conductivity, viscosity).
const std::vector<std::vector<double>> kGlycol = {
    {-20, 1142, 2.2, 0.236, 170}, {-10, 1136, 2.25, 0.239, 95},  {0, 1130, 2.29, 0.242, 57.4},
    {10, 1122, 2.34, 0.246, 33},  {20, 1113, 2.38, 0.249, 19.9}, {30, 1107, 2.43, 0.252, 13.2},
    {40, 1100, 2.47, 0.255, 9.1}, {50, 1093, 2.52, 0.257, 6.6},  {60, 1085, 2.56, 0.259, 5},
    {80, 1071, 2.65, 0.261, 3.1}, {100, 1057, 2.74, 0.263, 2}};

// Units are kg/m3, J/(kg K), W/(m K) and m, written without conversion.
struct Material {
    int number;
    double density, heat, conductivity, roughness;
    const char* name;
};
// The roughness column reaches only the technology-r records; the entries with 0 are written as 0
// there.
const Material kMaterials[] = {
    {1, 950, 1900, 0.42, 7e-06, "PE-HD"},     {2, 940, 2000, 0.38, 7e-06, "PE-Xa"},
    {3, 1380, 900, 0.16, 7e-06, "PVC-U"},     {4, 7850, 480, 50, 4.5e-05, "Stahl"},
    {5, 7900, 500, 15, 1.5e-05, "Edelstahl"}, {6, 8930, 385, 390, 1.5e-06, "Kupfer"},
    {7, 1800, 1200, 0.8, 0, "Bentonit"},      {8, 1900, 1000, 1, 0, "Zement"},
    {9, 2000, 900, 2, 0, "Thermozement"},     {10, 2000, 800, 2.35, 0, "Quarzsand"}};

// Pressure of the liquid-water table: liquid from -20 to 100 degrees C.
constexpr double kWaterTablePressure = 2e5;

// The Fluid constructor throws when the file cannot be opened or parsed, so a bad directory stops
// calvex_records before it has returned any record.
std::unique_ptr<Fluid> load(const std::string& dir, const std::string& name) {
    return std::make_unique<Fluid>(dir + "/" + name + ".json");
}

// The closing record starts with c, the same prefix as the comment records of part_head; the
// number of data rows is announced at the head of a block, not here.
void block_end(std::vector<std::string>& out, const std::string& text) {
    out.push_back("c ---- Ende " + text);
}

void date_block(std::vector<std::string>& out) {
    out.push_back("#dat Datum der Stoffdaten");
    // A fixed text and not the clock, so repeated runs over the same fluid files give the same
    // records.
    out.push_back("21 10 2014");
    block_end(out, "Datum");
}

// Water is tabulated at the temperatures of the glycol table, so a row added to kGlycol also adds
// a water row, and both count records follow from its size.
void liquid_blocks(std::vector<std::string>& out, const Fluid& water) {
    const std::string columns = "T(C), Dichte(kg/m3), cp(kJ/kgK), Lambda(W/mK), Viskositaet(mPa s)";
    out.push_back("#eta Ethylenglykol: " + columns);
    // Rows and columns of the block, here 11 and 5.
    out.push_back(row({double(kGlycol.size()), 5.0}));
    for (const auto& r : kGlycol) out.push_back(row(r));
    block_end(out, "Ethylenglykol");
    out.push_back("#was Wasser (IAPWS-95, IAPWS 2008/2011, bei 2 bar): " + columns);
    out.push_back(row({double(kGlycol.size()), 5.0}));
    for (const auto& r : kGlycol) {
        const double T = r[0] + kKelvin;
        // At 2 bar water boils near 120 C, so the 100 C row is still liquid. Asking for the liquid
        // phase goes straight to the liquid root, also at -20 C, where the liquid is metastable
        // and the density search starts from the triple-point density.
        const FluidState s = water.state_Tp(T, kWaterTablePressure, Phase::liquid);
        // The fluid works in SI units: cp goes from J to kJ and viscosity from Pa s to mPa s.
        out.push_back(row({r[0], s.rho, s.cp / 1000, water.conductivity(T, s.rho),
                           water.viscosity(T, s.rho) * 1000},
                          7));
    }
    block_end(out, "Wasser");
}

// One flag switches the heading and the data together, so the announced columns match the values:
// true for technology r, false for technology u.
void material_block(std::vector<std::string>& out, bool roughness) {
    out.push_back(
        roughness
            ? "#mat Materialien: Nr., Dichte(kg/m3), cp(J/kgK), Lambda(W/mK), Rauhigkeit(m), Name"
            : "#mat Materialien: Nr., Dichte(kg/m3), cp(J/kgK), Lambda(W/mK), Name");
    // Unlike the other tables this block has neither a count record nor a closing line; the next
    // record starting with # follows directly.
    for (const Material& m : kMaterials) {
        std::vector<double> v = {m.density, m.heat, m.conductivity};
        if (roughness) v.push_back(m.roughness);
        // Number 4 becomes two blanks, the digit and a blank, four characters and the terminating
        // zero; the buffer has room for numbers of up to six digits.
        char head[8];
        std::snprintf(head, sizeof head, "%3d ", m.number);
        out.push_back(std::string(head) + row(v) + " '" + m.name + "'");
    }
}

// Temperatures of n saturation states from T0 to T1 (K), evenly spaced.
std::vector<double> spaced(double T0, double T1, int n) {
    // Both ends are included and n must be at least 2, since n - 1 divides. The propane line from
    // 228 to 369.5 K with 260 states has steps of 141.5 / 259 = 0.546 K.
    std::vector<double> T(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) T[std::size_t(i)] = T0 + (T1 - T0) * i / (n - 1);
    return T;
}

// Boiling line of propane or ethane with the density grid of 20-row blocks
// in columns 3 to 6 (the vapour column is divided by the ideal-gas scaling
// the reader applies from the saturation temperature).
void boiling_line_with_grid(std::vector<std::string>& out, const Fluid& f, const char* keyword,
                            const std::string& title, double Tc, double pc, double T_low,
                            double T_high, const std::vector<double>& grid_T) {
    // Two independent tables share these rows: the boiling line in columns 1, 2 and 7, and the p-T
    // grid in columns 3 to 6. The grid sets the length, so 13 propane temperatures give 260 rows,
    // and the boiling line is spread over as many.
    const int rows = kBlock * int(grid_T.size());
    out.push_back(std::string("#") + keyword + " " + title + ": T/Tc (Tc = " + fmt(Tc) +
                  " K), p/pc (pc = " + fmt(pc / 1e5) +
                  " bar), Gitter T(C), p(Pa), Dichte fl./gasf. (kg/m3), r (kJ/kg)");
    out.push_back(row({double(rows), 7.0}));
    const std::vector<double> Tsat = spaced(T_low, T_high, rows);
    for (int r = 0; r < rows; ++r) {
        // Tsat moves on with each row and has nothing to do with the grid point beside it. T_high
        // has to stay below the critical temperature, or saturation_T throws.
        const Saturation sat = f.saturation_T(Tsat[std::size_t(r)]);
        // Pressure runs fastest. Propane row r = 45 has 45 / 20 = 2, the third temperature (-20
        // C), and 45 % 20 = 5, the sixth pressure (5 bar).
        const double t = grid_T[std::size_t(r / kBlock)];
        const double T = t + kKelvin;
        const double p = kRefrigerantBlockBar[std::size_t(r % kBlock)] * 1e5;
        // At -20 C and 5 bar propane is liquid, so this state is the real one, while the vapour
        // state below is saturated vapour at 5 bar, near 2 C.
        const FluidState liquid = phase_state(f, T, p, Phase::liquid);
        const FluidState vapour = phase_state(f, T, p, Phase::vapour);
        const double Ts = p < kPropaneReaderPc ? f.saturation_p(p).T : f.T_critical();
        // The factor T / Ts takes the grid temperature even where the vapour state is the
        // saturated one. With T 10 % above Ts the stored density is 10 % above the real one, and
        // multiplying by Ts / T gives it back.
        out.push_back(row(
            {sat.T / Tc, sat.p / pc, t, p, liquid.rho, vapour.rho * T / Ts, sat.hvap() / 1000}, 9));
    }
    block_end(out, title);
}

// Points on the liquid side of the boiling line carry the enthalpy of saturated vapour at their
// pressure, so the table holds gas values throughout. Temperatures and pressures run in the same
// order as in the grid of the boiling-line block.
void gas_enthalpy_block(std::vector<std::string>& out, const Fluid& propane,
                        const std::vector<double>& grid_T) {
    out.push_back("#hpr Propan-Enthalpie-Gas: T(C), p(bar), h(kJ/kg)");
    out.push_back(row({double(kBlock * grid_T.size()), 3.0}));
    for (double t : grid_T) {
        for (double bar : kRefrigerantBlockBar) {
            const FluidState s = phase_state(propane, t + kKelvin, bar * 1e5, Phase::vapour);
            out.push_back(row({t, bar, s.h / 1000}, 8));
        }
    }
    block_end(out, "Propan-Enthalpie-Gas");
}

// A grid block: the keyword line, the counts, row 1 with the column keys,
// then one row per row key with value(row key, column key).
void grid_block(std::vector<std::string>& out, const std::string& keyword_line,
                const std::vector<double>& row_keys, const std::vector<double>& column_keys,
                const std::function<double(double, double)>& value) {
    out.push_back(keyword_line);
    // The counts include the key row and the key column: 28 reduced temperatures by 21 reduced
    // pressures are announced as 29 and 22.
    out.push_back(row({double(row_keys.size() + 1), double(column_keys.size() + 1)}));
    // The leading zero fills the corner above the row keys, so that each column key stands over
    // its own values.
    std::vector<double> head = {0.0};
    head.insert(head.end(), column_keys.begin(), column_keys.end());
    out.push_back(row(head));
    for (double key : row_keys) {
        std::vector<double> r = {key};
        // The row key is the first argument. It is a temperature for the real-gas grids but a
        // pressure for the ammonia grids, so the callback's parameter order has to follow the
        // order of the two key lists.
        for (double column : column_keys) r.push_back(value(key, column));
        out.push_back(row(r, 6));
    }
}

// The generalized real-gas factor grids Z0 and Z1 (Lee-Kesler) in reduced
// coordinates: row 1 reduced pressures, column 1 reduced temperatures; the
// reader scales them with the critical point of the job's fluid.
void real_gas_grids(std::vector<std::string>& out) {
    const std::vector<double> pr = {0.01, 0.02, 0.05, 0.1, 0.15, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7,
                                    0.8,  0.9,  1.0,  1.2, 1.5,  2.0, 3.0, 5.0, 7.0, 10.0};
    // The steps shrink to 0.01 around Tr = 1, where Z changes fastest near the critical point; a
    // coarser grid there would spoil interpolation between the points.
    const std::vector<double> Tr = {0.55, 0.6,  0.65, 0.7, 0.75, 0.8,  0.85, 0.9, 0.93, 0.95,
                                    0.97, 0.98, 0.99, 1.0, 1.01, 1.02, 1.05, 1.1, 1.15, 1.2,
                                    1.3,  1.4,  1.5,  1.7, 2.0,  2.5,  3.0,  4.0};
    // Z0 and Z1 get identical keys, so the two grids can be combined point by point as Z0 + omega
    // Z1.
    for (int which = 0; which < 2; ++which) {
        grid_block(out,
                   which == 0 ? "#pz0 Propan/Ethan Z0 (Lee, Kesler 1975, einfaches Fluid): "
                                "Zeile 1 p/pc, Spalte 1 T/Tc"
                              : "#pz1 Propan/Ethan-Z1 (Lee, Kesler 1975, Abweichungsfunktion, "
                                "Z = Z0 + omega Z1): Zeile 1 p/pc, Spalte 1 T/Tc",
                   Tr, pr, [&](double t, double p) {
                       return which == 0 ? lee_kesler_z0(t, p) : lee_kesler_z1(t, p);
                   });
        block_end(out, which == 0 ? "Z0" : "Z1");
    }
}

void co2_blocks(std::vector<std::string>& out, const Fluid& co2) {
    const int rows = 176;
    out.push_back(
        "#cst CO2-Siedelinie: T/Tc (Tc = 304.21 K), p/pc (pc = 73.834 bar), "
        "Dichte fl./gasf. (kg/m3), h fl./gasf. (kJ/kg), r (kJ/kg)");
    out.push_back(row({double(rows), 7.0}));
    // Both ends keep inside the range saturation_T accepts, from the triple point up to but not
    // including the critical point. The 176 states lie about 0.5 K apart.
    for (double T : spaced(co2.T_triple() + 0.008, co2.T_critical() - 0.2, rows)) {
        const Saturation sat = co2.saturation_T(T);
        // Reduced by the reader's constants and not by the critical point of the equation of
        // state: 303.93 K gives 303.93 / 304.21 = 0.9991.
        out.push_back(row({T / kCo2Tc, sat.p / kCo2Pc, sat.liquid.rho, sat.vapour.rho,
                           sat.liquid.h / 1000, sat.vapour.h / 1000, sat.hvap() / 1000},
                          9));
    }
    block_end(out, "CO2-Siedelinie");
    out.push_back(
        "#cwe CO2-Stoffwerte: T(C), p(bar), Dichte fl./gasf. (kg/m3), h (kJ/kg), "
        "cp fl./gasf. (kJ/kgK), Viskositaet fl./gasf. (Pa s), Lambda fl./gasf. (W/mK)");
    std::vector<double> temperatures;
    for (int t = -50; t <= 100; t += 5) temperatures.push_back(t);
    // 31 temperatures times 20 pressures, 620 rows of 11 columns.
    out.push_back(row({double(kBlock * temperatures.size()), 11.0}));
    for (double t : temperatures) {
        const double T = t + kKelvin;
        for (double bar : kCo2BlockBar) {
            const double p = bar * 1e5;
            // At -50 C and 6 bar CO2 is a gas, since it boils near -53 C at that pressure. L is
            // then saturated liquid at about -53 C, V the gas at -50 C, and S equals V.
            const FluidState L = phase_state(co2, T, p, Phase::liquid);
            const FluidState V = phase_state(co2, T, p, Phase::vapour);
            const FluidState S = co2.state_Tp(T, p);
            // The single enthalpy column takes the stable state S, so it jumps at the boiling
            // line. The transport properties use L.T and V.T, because a saturated fill-in state
            // has its own temperature and pairing its density with T would mix two states.
            out.push_back(row({t, bar, L.rho, V.rho, S.h / 1000, L.cp / 1000, V.cp / 1000,
                               co2.viscosity(L.T, L.rho), co2.viscosity(V.T, V.rho),
                               co2.conductivity(L.T, L.rho), co2.conductivity(V.T, V.rho)},
                              7));
        }
    }
    block_end(out, "CO2-Stoffwerte");
}

// One ammonia saturation line of 11 columns.
void ammonia_line(std::vector<std::string>& out, const Fluid& nh3, const char* keyword,
                  const std::string& title, bool vapour) {
    std::vector<double> temperatures;
    // The last value, 132 C or 405.16 K, is just below the critical temperature of ammonia (about
    // 405.6 K); one more step of 2 K would make saturation_T throw.
    for (int t = -40; t <= 132; t += 2) temperatures.push_back(t);
    out.push_back(std::string("#") + keyword + " " + title +
                  ": T(C), p(bar), Dichte(kg/m3), h(kJ/kg), s(kJ/kgK), cp(kJ/kgK), "
                  "Oberflaechenspannung(mN/m), Lambda(mW/mK), Viskositaet(muPa s), "
                  "a(1e-7 m2/s), nu(1e-7 m2/s)");
    out.push_back(row({double(temperatures.size()), 11.0}));
    for (double t : temperatures) {
        const double T = t + kKelvin;
        const Saturation sat = nh3.saturation_T(T);
        // Both lines are built from the same saturation states, so row by row they agree in
        // temperature, pressure and surface tension and differ only in the phase columns.
        const FluidState& s = vapour ? sat.vapour : sat.liquid;
        const double lambda = nh3.conductivity(T, s.rho), eta = nh3.viscosity(T, s.rho);
        // The last two columns are derived from the others, a = lambda / (rho cp) and nu = eta /
        // rho, in units of 1e-7 m2/s: eta = 1.7e-4 Pa s and rho = 640 kg/m3 give 2.66e-7 m2/s,
        // written as 2.66.
        out.push_back(row({t, sat.p / 1e5, s.rho, s.h / 1000, s.s / 1000, s.cp / 1000,
                           nh3.surface_tension(T) * 1000, lambda * 1000, eta * 1e6,
                           lambda / (s.rho * s.cp) * 1e7, eta / s.rho * 1e7},
                          8));
    }
    block_end(out, title);
}

// An ammonia p-T grid: row 1 temperatures, column 1 pressures (bar).
template <class Value>
void ammonia_grid(std::vector<std::string>& out, const Fluid& nh3, const char* keyword,
                  const std::string& title, Value value) {
    std::vector<double> temperatures;
    // 24 temperatures by 28 pressures, announced by grid_block as 29 and 25.
    for (int t = -50; t <= 180; t += 10) temperatures.push_back(t);
    const std::vector<double> bars = {1,  1.5, 2,  2.5, 3,  3.5, 4,  5,  6,  7,  8,  9,  10, 12,
                                      14, 16,  18, 20,  25, 30,  35, 40, 50, 60, 70, 80, 90, 100};
    // These grids hold the stable state only, without saturated fill-in: at 10 bar ammonia boils
    // near 25 C, so the 20 C column is liquid and the 30 C column vapour. The five grids use the
    // same pressures, and Fluid's saturation cache spares them the repeated solves.
    grid_block(out, std::string("#") + keyword + " " + title + ": Zeile 1 T(C), Spalte 1 p(bar)",
               bars, temperatures,
               [&](double bar, double t) { return value(nh3.state_Tp(t + kKelvin, bar * 1e5)); });
    block_end(out, title);
}

// The head of each part: one comment line naming the generator, then the
// date block, then comment lines on the equations and conventions.
void part_head(std::vector<std::string>& out, const std::string& part) {
    out.push_back("c Calvex.stf: Stoffdaten " + part +
                  ", geschrieben von tools/property_data/make_property_data aus den "
                  "Referenz-Zustandsgleichungen (Helmholtz-Form) in tools/property_data/fluids.");
    date_block(out);
    // The text is spread over several records because write_calvex_file keeps 250 characters of
    // each and cuts off the rest.
    out.push_back(
        "c Zustandsgleichungen: Wasser IAPWS-95 (Wagner, Pruss 2002); Propan Lemmon, "
        "McLinden, Wagner 2009; Ethan Buecker, Wagner 2006; CO2 Span, Wagner 1996; "
        "Ammoniak Gao, Wu, Bell, Lemmon 2020.");
    out.push_back(
        "c Transport: Wasser IAPWS 2008 (Huber et al. 2009) und IAPWS 2011 (Huber et al. "
        "2012); Propan Vogel et al. 1998, Marsh, Perkins, Ramires 2002; Ethan Friend, "
        "Ingham, Ely 1991;");
    out.push_back(
        "c CO2 Laesecke, Muzny 2017, Huber et al. 2016; Ammoniak Fenghour et al. 1995, "
        "Tufeu et al. 1984. Ethylenglykol: veroeffentlichte Tabelle des reinen Glykols.");
    out.push_back(
        "c Bezugszustand der Enthalpien: Kaeltemittel IIR (h = 200 kJ/kg, s = 1 kJ/(kg K) "
        "fuer siedende Fluessigkeit bei 0 C); Wasser IAPWS-95 (u = 0, s = 0 fuer "
        "Fluessigkeit am Tripelpunkt).");
    out.push_back(
        "c Temperaturen in C mit T(K) = t + 273.16. Tabellenpunkte jenseits der "
        "Siedelinie: die Spalten einer Phase halten den Saettigungszustand dieser Phase "
        "beim Druck des Punktes.");
}

}  // namespace

// Builds the records in memory and writes nothing. The order is fixed: technology r with liquids
// and materials, its end record, the marker, then technology u, which repeats head, liquids and
// materials before the refrigerant tables.
std::vector<std::string> calvex_records(const std::string& dir) {
    const auto water = load(dir, "Water");
    const auto propane = load(dir, "n-Propane");
    const auto ethane = load(dir, "Ethane");
    const auto co2 = load(dir, "CarbonDioxide");
    const auto nh3 = load(dir, "Ammonia");
    // Must run before the first enthalpy is taken. The reference is true 0 C, 273.15 K, while a
    // table row at t = 0 is computed at 273.16 K, so saturated liquid ammonia appears there with
    // about 200.05 instead of 200 kJ/kg. Water is left out and keeps the zero point of its own
    // equation.
    for (Fluid* f : {propane.get(), ethane.get(), co2.get(), nh3.get()})
        f->set_reference(273.15, 200e3, 1e3);

    std::vector<std::string> out;
    part_head(out, "fuer Technologie r");
    liquid_blocks(out, *water);
    material_block(out, true);
    out.push_back("#eof");
    out.push_back("###2D-Daten  (ab hier: Daten fuer Technologie u)");
    part_head(out, "fuer Technologie u");
    liquid_blocks(out, *water);
    material_block(out, false);

    std::vector<double> propane_T, ethane_T;
    for (int t = -40; t <= 80; t += 10) propane_T.push_back(t);
    // 18 temperatures, which makes the ethane block 360 rows long.
    for (int t = -90; t <= 80; t += 10) ethane_T.push_back(t);
    boiling_line_with_grid(out, *propane, "pst", "Propan-Siedelinie", kPropaneTc, kPropanePc, 228.0,
                           369.5, propane_T);
    gas_enthalpy_block(out, *propane, propane_T);
    real_gas_grids(out);
    boiling_line_with_grid(out, *ethane, "est", "Ethan-Siedelinie", kEthaneTc, kEthanePc, 182.0,
                           ethane->T_critical() - 0.4, ethane_T);
    co2_blocks(out, *co2);
    ammonia_line(out, *nh3, "ams", "Ammoniak-Siedelinie", false);
    ammonia_line(out, *nh3, "amt", "Ammoniak-Taulinie", true);
    ammonia_grid(out, *nh3, "amr", "Ammoniak-Dichte (kg/m3)",
                 [](const FluidState& s) { return s.rho; });
    ammonia_grid(out, *nh3, "amz", "Ammoniak-Enthalpie (kJ/kg)",
                 [](const FluidState& s) { return s.h / 1000; });
    ammonia_grid(out, *nh3, "amc", "Ammoniak-Waermekapazitaet (kJ/kgK)",
                 [](const FluidState& s) { return s.cp / 1000; });
    // Conductivity and viscosity are functions of temperature and density, so these callbacks take
    // both from the state and need the fluid itself; grid_block has finished calling them before
    // nh3 goes out of scope.
    ammonia_grid(out, *nh3, "amw", "Ammoniak-Waermeleitfaehigkeit (mW/mK)",
                 [&](const FluidState& s) { return nh3->conductivity(s.T, s.rho) * 1000; });
    ammonia_grid(out, *nh3, "amv", "Ammoniak-Viskositaet (muPa s)",
                 [&](const FluidState& s) { return nh3->viscosity(s.T, s.rho) * 1e6; });
    out.push_back("#eof");
    // The limit is one below the 250 characters of a file record, which leaves room for a blank at
    // the end of each.
    check_lengths(out, 249, "property record");
    return out;
}

// Layout: a 4-byte record count, then records of exactly 250 characters without separators, so 100
// records take 25004 bytes. Binary mode keeps the library from translating bytes of the count that
// look like line ends.
void write_calvex_file(const std::string& path, const std::vector<std::string>& records) {
    std::ofstream f(path, std::ios::binary);
    if (!f) throw std::runtime_error("cannot write " + path);
    const std::uint32_t n = std::uint32_t(records.size());
    // Shifting fixes the byte order as lowest byte first on any machine: 300 records are stored as
    // 2c 01 00 00 in hexadecimal.
    const unsigned char header[4] = {
        static_cast<unsigned char>(n & 0xff), static_cast<unsigned char>((n >> 8) & 0xff),
        static_cast<unsigned char>((n >> 16) & 0xff), static_cast<unsigned char>((n >> 24) & 0xff)};
    f.write(reinterpret_cast<const char*>(header), 4);
    for (const std::string& r : records) {
        std::string padded = r;
        // Pads with blanks, and would cut a longer record without notice; the length check in
        // calvex_records comes before this.
        padded.resize(250, ' ');
        f.write(padded.data(), 250);
    }
    // A failed stream stays failed and ignores later writes, so one test after the loop sees an
    // error from any write call before it.
    if (!f) throw std::runtime_error("cannot write " + path);
}

}  // namespace property_data
