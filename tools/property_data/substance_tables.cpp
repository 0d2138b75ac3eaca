// The generated sections of ChemischeSpezies.dat: the p-T table and the
// saturation curve of CO2, the solubility coefficients of CO2 in water and
// the real-gas factor tables of the gases. Temperatures in degrees C are the
// simulator's, T(K) = t + 273.16.
#include <cmath>
#include <fstream>
#include <memory>
#include <stdexcept>

#include "tools/property_data/fluid.h"
#include "tools/property_data/solubility.h"
#include "tools/property_data/table_format.h"
#include "tools/property_data/table_writers.h"

namespace property_data {

namespace {

// The species file is built in memory as one list of lines, to which the helpers append, so their
// call order is the file's order. One CO2 model, with its reference state set first, serves the
// p-T table, the saturation curve and the solubility fits. Each real-gas table loads its own
// model, since Z does not depend on the enthalpy and entropy shifts. Writing is a separate last
// step that takes the finished list.
constexpr double kKelvin = 273.16;

// Fluid cannot be copied, so the model is handed over through a unique_ptr and the caller owns it.
std::unique_ptr<Fluid> load(const std::string& dir, const std::string& name) {
    return std::make_unique<Fluid>(dir + "/" + name + ".json");
}

// Pressures (bar) of the CO2 p-T table.
const std::vector<double> kTableBar = {
    1,  2,  3,  4,  5,  6,  8,   10,  12,  15,  20,  25,  30,  35,  40,  45,  50,  55,  60,  65,
    70, 75, 80, 85, 90, 95, 100, 110, 120, 130, 140, 150, 175, 200, 250, 300, 350, 400, 450, 500};

// Enthalpies are written as the model gives them, so the caller must set the reference state
// beforehand. Temperature is the outer loop and pressure the inner one.
void co2_table(std::vector<std::string>& out, const Fluid& co2) {
    std::vector<double> temperatures;
    for (int t = -50; t <= 150; t += 5) temperatures.push_back(t);
    out.push_back(
        "* co2: T (C), p (bar), heat of vaporisation (kJ/kg), enthalpy of the liquid and");
    out.push_back(
        "*   of the gas (kJ/kg), viscosity of the liquid and of the gas (Pa s), specific");
    out.push_back(
        "*   volume of the liquid (dm3/kg) and of the gas (m3/kg); a phase that does not");
    out.push_back(
        "*   exist at (T, p) takes its saturated state at p (the triple-point liquid below");
    out.push_back(
        "*   the triple-point pressure); above the critical pressure both hold the fluid.");
    out.push_back("#co2  p-T table of carbon dioxide: 0, I, J, Tc (C), pc (bar)");
    // Both counts are one more than the list sizes: 41 temperatures and 40 pressures give 42 and
    // 41, and 41 x 40 = 1640 data rows follow.
    out.push_back(row({0.0, double(temperatures.size() + 1), double(kTableBar.size() + 1),
                       co2.T_critical() - kKelvin, co2.p_critical() / 1e5},
                      8));
    for (double t : temperatures) {
        const double T = t + kKelvin;
        // saturation_T is defined only below the critical temperature, so hotter rows get 0. With
        // Tc near 304.13 K, t = 30 (303.16 K) still has a heat of vaporisation and t = 35 (308.16
        // K) has none. The value depends on T alone and repeats for every pressure.
        const double r = T < co2.T_critical() ? co2.saturation_T(T).hvap() : 0.0;
        for (double bar : kTableBar) {
            const double p = bar * 1e5;
            const FluidState L = phase_state(co2, T, p, Phase::liquid);
            const FluidState V = phase_state(co2, T, p, Phase::vapour);
            // Viscosity takes the temperature of the returned state, not T, because a phase
            // missing at (T, p) is replaced by a saturated state with its own temperature.
            out.push_back(row({t, bar, r / 1000, L.h / 1000, V.h / 1000, co2.viscosity(L.T, L.rho),
                               co2.viscosity(V.T, V.rho), 1000 / L.rho, 1 / V.rho},
                              7));
        }
    }
    out.push_back("#s   co2  saturation curve: rows, then T (C) and p (bar)");
    std::vector<double> Ts;
    // The curve stays inside the range of saturation_T at both ends. The strict upper limit keeps
    // the loop from reaching Tc - 0.1, so the point appended next is no duplicate, and the last
    // interval is at most 2.5 K.
    for (double T = co2.T_triple() + 0.008; T < co2.T_critical() - 0.1; T += 2.5) Ts.push_back(T);
    Ts.push_back(co2.T_critical() - 0.1);
    out.push_back(row({double(Ts.size())}));
    for (double T : Ts) out.push_back(row({T - kKelvin, co2.saturation_T(T).p / 1e5}, 8));
}

// Least-squares power law A = a (p/10 bar)^n in log-log over p0..p1 (bar) of
// the model at T (K); gives the values a at 1 MPa and b at 10 MPa.
void fit_power_law(const Fluid& co2, double T, double p0, double p1, double& a, double& b) {
    // The 41 pressures include both ends and are evenly spaced in log p, so every part of the
    // range weighs equally in the fit. From 5 to 50 bar each step is a factor 10^(1/40), about
    // 1.059.
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    const int n = 41;
    for (int i = 0; i < n; ++i) {
        const double bar = p0 * std::pow(p1 / p0, i / double(n - 1));
        // The CO2 phase is chosen point by point, as one fit can cross saturation: at 10 C that
        // lies near 45 bar, inside the 5 to 50 bar range. Testing T first keeps saturation_T from
        // being called at or above the critical temperature.
        const bool liquid = T < co2.T_critical() && bar * 1e5 > co2.saturation_T(T).p;
        const double x = std::log10(bar / 10);
        const double y = std::log10(1000 * co2_mass_fraction_spycher(T, bar * 1e5, liquid));
        sx += x;
        sy += y;
        sxx += x * x;
        sxy += x * y;
    }
    // The denominator is zero when all x are equal, so p0 and p1 must differ.
    const double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
    const double c = (sy - slope * sx) / n;
    // x is 0 at 10 bar and 1 at 100 bar, so c and c + slope are the logarithms of the two values.
    // With c = 1 and slope = 0.9, a is 10 and b about 79.4.
    a = std::pow(10.0, c);
    b = std::pow(10.0, c + slope);
}

// Solubility rows: at five temperatures two power laws in p, fitted below
// and above one common pressure threshold (a common threshold keeps the two
// rows of an interpolation on the same branch).
constexpr double kSolubilityThresholdBar = 50.0;

void solubility_block(std::vector<std::string>& out, const Fluid& co2) {
    out.push_back("* Solubility of co2 in water (mass fraction x 1000) from Spycher, Pruess and");
    out.push_back(
        "*   Ennis-King (2003), pure water: p threshold (bar), T (C), power laws in p given by");
    out.push_back("*   their values at 1 and 10 MPa, fitted over 5 to 50 bar and 50 to 300 bar;");
    out.push_back("*   row 6: no salting-out (factors 1).");
    out.push_back("#loe  solubility coefficients of co2");
    for (double t : {10.0, 25.0, 40.0, 60.0, 100.0}) {
        const double T = t + kKelvin;
        double a_low, b_low, a_high, b_high;
        // In this fit b_low, the value at 100 bar, is extrapolated beyond the fitted range; in the
        // next one a_high, at 10 bar, is. Both are parameters of a line rather than solubilities
        // at those pressures. The fits are independent, so the two laws need not agree exactly at
        // 50 bar.
        fit_power_law(co2, T, 5.0, kSolubilityThresholdBar, a_low, b_low);
        fit_power_law(co2, T, kSolubilityThresholdBar, 300.0, a_high, b_high);
        out.push_back(row({kSolubilityThresholdBar, t, a_low, b_low, a_high, b_high}, 8));
    }
    out.push_back(row({1.0, 0.0, 1.0, 1.0, 1.0, 1.0}));
}

// One real-gas factor table: row 1 the temperatures (C), rows 2..J the
// pressure (bar) and Z; rows are written over lines of at most ten values.
void realgas_table(std::vector<std::string>& out, const Fluid& f, int code, const char* gas) {
    std::vector<double> T;
    for (int k = 250; k <= 700; k += 10) T.push_back(k);
    const std::vector<double> bars = {0.1, 0.2, 0.5, 1,   2,   5,   10,  20,  30,  40,  50,
                                      60,  70,  80,  90,  100, 120, 140, 160, 180, 200, 250,
                                      300, 350, 400, 500, 600, 700, 800, 900, 1000};
    out.push_back("# " + std::to_string(100 + code) + "  " + gas + ": real-gas factor Z");
    // 31 pressures and 46 temperatures are announced as 32 and 47, counting the heading row and
    // the pressure column.
    out.push_back(row({double(bars.size() + 1), double(T.size() + 1)}));
    auto emit = [&](const std::vector<double>& values) {
        // Splitting restarts with each logical row, so a pressure always begins a new line. A row
        // of 47 values takes five lines, the last holding seven.
        for (std::size_t i = 0; i < values.size(); i += 10) {
            std::vector<double> part(values.begin() + long(i),
                                     values.begin() + long(std::min(values.size(), i + 10)));
            out.push_back(row(part, 7));
        }
    };
    std::vector<double> head = {0.0};
    // The grid is round in kelvin, so the printed temperatures are not: 250 K becomes -23.16. The
    // leading 0 fills the pressure column.
    for (double k : T) head.push_back(k - kKelvin);
    emit(head);
    for (double bar : bars) {
        std::vector<double> r = {bar};
        for (double k : T) {
            const FluidState s = f.state_Tp(k, bar * 1e5);
            // Z = p M / (rho R T); the molar mass turns the mass density into a molar one. The
            // state is the stable phase, so CO2 below its critical temperature drops to the small
            // liquid Z once p exceeds saturation.
            r.push_back(s.p * f.molar_mass() / (s.rho * f.gas_constant() * k));
        }
        emit(r);
    }
}

}  // namespace

std::vector<std::string> species_lines(const std::string& dir, const std::string& general_part) {
    std::ifstream in(general_part);
    if (!in) throw std::runtime_error("cannot open " + general_part);
    const auto co2 = load(dir, "CarbonDioxide");
    // This must precede co2_table, whose enthalpies carry the shift. The reference is 273.15 K,
    // not the 273.16 K that the tables use for t = 0.
    co2->set_reference(273.15, 200e3, 1e3);  // IIR, as in Calvex.stf
    // 24 comment lines, so that the general part keeps its line numbers.
    std::vector<std::string> out = {
        "* ChemischeSpezies.dat: species and gas data of the Brisol simulator, written by",
        "*   tools/property_data/make_property_data: its general block (substance_general_block.dat)",
        "*   and the tables it computes from the reference equations of state.",
        "* Lines beginning with '*' are comments. Units: molar mass g/mol, pressure Pa (gas",
        "*   lines) or bar (tables), temperature K (gas lines) or C (tables, T(K) = t + 273.16),",
        "*   density kg/m3, specific heat kJ/(kg K).",
        "* Molar masses: IUPAC/CIAAW standard atomic weights; air: Lemmon et al. (2000).",
        "* Critical data, acentric factors and the tables of the equations of state:",
        "*   air  E.W. Lemmon et al., J. Phys. Chem. Ref. Data 29 (2000) 331",
        "*   co2  R. Span, W. Wagner, J. Phys. Chem. Ref. Data 25 (1996) 1509",
        "*   n2   R. Span et al., J. Phys. Chem. Ref. Data 29 (2000) 1361",
        "*   ch4  U. Setzmann, W. Wagner, J. Phys. Chem. Ref. Data 20 (1991) 1061",
        "*   o2   R. Schmidt, W. Wagner, Fluid Phase Equilib. 19 (1985) 175",
        "*   h2   J.W. Leachman et al., J. Phys. Chem. Ref. Data 38 (2009) 721",
        "*   h2o  IAPWS-95, W. Wagner, A. Pruss, J. Phys. Chem. Ref. Data 31 (2002) 387",
        "* co2 viscosity: A. Laesecke, C.D. Muzny, J. Phys. Chem. Ref. Data 46 (2017) 013107.",
        "* co2 enthalpies IIR: h = 200 kJ/kg, s = 1 kJ/(kg K) for saturated liquid at 0 C.",
        "* co2 solubility in water: N. Spycher, K. Pruess, J. Ennis-King, Geochim. Cosmochim.",
        "*   Acta 67 (2003) 3015 (pure water).",
        "* Standard densities: normal densities at 0 C and 101.325 kPa (CRC Handbook) scaled",
        "*   to 1.0E5 Pa; h2o: ideal-gas value p M/(R T). Specific heats: ideal-gas values of",
        "*   the Shomate equations (NIST-JANAF 1998); air from N2 0.7812, O2 0.2096, Ar 0.0092.",
        "* Water vapour pressure: IAPWS-IF97 saturation-pressure equation (region 4).",
        "*"};
    for (std::string line; std::getline(in, line);) out.push_back(line);
    out.push_back("##thermo  thermodynamic tables");
    co2_table(out, *co2);
    solubility_block(out, *co2);
    out.push_back("* end of the thermodynamic section");
    out.push_back(
        "##realga  real-gas factor tables: # 100 + table code, then J rows and I columns");
    struct Gas {
        const char* file;
        int code;
        const char* name;
    };
    for (const Gas& g :
         {Gas{"Air", 1, "luft"}, Gas{"CarbonDioxide", 2, "co2"}, Gas{"Nitrogen", 3, "n2"},
          Gas{"Methane", 4, "ch4"}, Gas{"Oxygen", 5, "o2"}, Gas{"Hydrogen", 6, "h2"}}) {
        // The model is freed at the end of each pass, so only one gas is held beside co2. Codes 1
        // to 6 give headings 101 to 106.
        const auto f = load(dir, g.file);
        realgas_table(out, *f, g.code, g.name);
    }
    out.push_back("#eof");
    // Run after the last append, so the copied general lines are checked too.
    check_lengths(out, 200, "species line");
    return out;
}

void write_text_file(const std::string& path, const std::vector<std::string>& lines) {
    // Binary mode keeps each line end a single newline byte on every platform. An existing file is
    // emptied on opening.
    std::ofstream f(path, std::ios::binary);
    if (!f) throw std::runtime_error("cannot write " + path);
    for (const std::string& l : lines) f << l << '\n';
    if (!f) throw std::runtime_error("cannot write " + path);
}

}  // namespace property_data
