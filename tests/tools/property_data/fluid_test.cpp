// The fluid evaluator against the check states stored with each coefficient
// file (computed elsewhere from the same equations) and against published
// values of the papers, tables and the IAPWS release.
#include "tools/property_data/fluid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

namespace property_data {
namespace {

std::string fluid_file(const std::string& name) {
    return std::string(PROPERTY_DATA_FLUIDS_DIR) + "/" + name + ".json";
}

nlohmann::json states_of(const std::string& name) {
    std::ifstream in(fluid_file(name));
    nlohmann::json j;
    in >> j;
    return j;
}

void expect_rel(double actual, double expected, double tol, const std::string& what) {
    EXPECT_NEAR(actual, expected, tol * std::abs(expected)) << what;
}

class CheckStates : public ::testing::TestWithParam<const char*> {};

// Critical point, triple-point liquid and vapour and the single-phase anchor:
// pressure, density, enthalpy and entropy to 1e-6 relative (molar values of the file).
TEST_P(CheckStates, MatchTheStoredStates) {
    const std::string name = GetParam();
    const Fluid f(fluid_file(name));
    const nlohmann::json j = states_of(name);
    const double M = f.molar_mass();
    // tol_p and tol_rho: see the notes at the calls.
    auto check = [&](const FluidState& s, const nlohmann::json& st, const std::string& what,
                     double tol_p, double tol_rho, double tol_hs) {
        if (tol_p > 0) expect_rel(s.p, st.at("p").get<double>(), tol_p, name + " " + what + " p");
        expect_rel(s.rho / M, st.at("rhomolar").get<double>(), tol_rho, name + " " + what + " rho");
        const double h = st.at("hmolar").get<double>(), sm = st.at("smolar").get<double>();
        // Enthalpies and entropies near zero are compared against a molar scale.
        EXPECT_NEAR(s.h * M, h, tol_hs * std::max(std::abs(h), 1000.0))
            << name << " " << what << " h";
        EXPECT_NEAR(s.s * M, sm, tol_hs * std::max(std::abs(sm), 10.0))
            << name << " " << what << " s";
    };
    // The stored critical pressure is the published, rounded one (up to 2e-4
    // off the equation's own); the stored critical h and s of the fluids with
    // critical-region terms differ from the equation's smooth limit at
    // delta = 1 by 4e-5 (the equation is continuous there, see below).
    const auto& crit = j.at("STATES").at("critical");
    const bool nonanalytic = name == "CarbonDioxide" || name == "Water";
    check(f.state_Trho(crit.at("T").get<double>(), crit.at("rhomolar").get<double>() * M), crit,
          "critical", 2e-4, 1e-6, nonanalytic ? 5e-5 : 1e-6);
    const FluidState above = f.state_Trho(f.T_critical(), f.rho_critical() * (1 + 1e-9));
    const FluidState below = f.state_Trho(f.T_critical(), f.rho_critical() * (1 - 1e-9));
    EXPECT_NEAR(above.h, below.h, 1e-7 * std::abs(above.h) + 1e-3) << name;
    const auto& anchor = j.at("EOS").at("STATES").at("hs_anchor");
    check(f.state_Trho(anchor.at("T").get<double>(), anchor.at("rhomolar").get<double>() * M),
          anchor, "anchor", 1e-6, 1e-6, 1e-6);
    // The anchor again from (T, p): the density root search finds the same state.
    check(f.state_Tp(anchor.at("T").get<double>(), anchor.at("p").get<double>()), anchor,
          "anchor (T, p)", 1e-6, 1e-6, 1e-6);
    if (name == "Air") return;  // pseudo-pure: no true saturation line
    const auto& tl = j.at("STATES").at("triple_liquid");
    const auto& tv = j.at("STATES").at("triple_vapor");
    const Saturation sat = f.saturation_T(tl.at("T").get<double>());
    // Equal Gibbs energy of the two phases, to the last digits.
    const double gL = sat.liquid.h - sat.T * sat.liquid.s, gV = sat.vapour.h - sat.T * sat.vapour.s;
    EXPECT_NEAR(gL, gV, 1e-9 * std::abs(sat.hvap())) << name;
    // The stored triple-point pressure carries the round-off of the liquid
    // side (2e-3 for propane's 1.7e-4 Pa; the stored vapour density and
    // pressure then disagree with the ideal-gas limit); the vapour density
    // agrees to 1e-5 elsewhere.
    expect_rel(sat.p, tv.at("p").get<double>(), name == "n-Propane" ? 2e-3 : 1e-6,
               name + " triple p");
    check(sat.liquid, tl, "triple liquid", 0, 1e-6, 1e-6);
    check(sat.vapour, tv, "triple vapour", 0, name == "n-Propane" ? 2e-3 : 1e-5, 1e-6);
    // Just below the critical point the two phases still separate.
    const Saturation near = f.saturation_T(f.T_critical() * 0.9995);
    EXPECT_GT(near.liquid.rho, 1.02 * near.vapour.rho) << name;
    EXPECT_LT(near.p, f.p_critical()) << name;
    EXPECT_NEAR(near.liquid.s - near.vapour.s, -near.hvap() / near.T, 1e-6 * near.hvap() / near.T)
        << name << ": equal Gibbs energy";
}

INSTANTIATE_TEST_SUITE_P(AllFluids, CheckStates,
                         ::testing::Values("CarbonDioxide", "n-Propane", "Ethane", "Ammonia",
                                           "Water", "Methane", "Nitrogen", "Oxygen", "Hydrogen",
                                           "Air"),
                         [](const auto& info) {
                             std::string n = info.param;
                             n.erase(std::remove(n.begin(), n.end(), '-'), n.end());
                             return n;
                         });

// The published check values of the transport correlations, as listed with
// the coefficient files (CHECK-VALUES.md): viscosity and conductivity at a
// temperature and density, each within the listed relative tolerance or the
// rounding of the published digits.
TEST(TransportCheckValues, MatchThePublishedValues) {
    std::ifstream in(std::string(PROPERTY_DATA_FLUIDS_DIR) + "/CHECK-VALUES.md");
    ASSERT_TRUE(in.good());
    std::map<std::string, std::unique_ptr<Fluid>> fluids;
    int checked = 0;
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> cells;
        std::stringstream ss(line);
        for (std::string cell; std::getline(ss, cell, '|');) {
            const auto b = cell.find_first_not_of(' '), e = cell.find_last_not_of(' ');
            cells.push_back(b == std::string::npos ? "" : cell.substr(b, e - b + 1));
        }
        if (cells.size() < 8 || cells[1].empty() || cells[2] == "T [K]" || cells[2][0] == '-')
            continue;
        const std::string name = cells[1];
        if (!fluids.count(name)) fluids[name] = std::make_unique<Fluid>(fluid_file(name));
        const Fluid& f = *fluids[name];
        const double T = std::stod(cells[2]);
        std::stringstream rho_text(cells[3]);
        double rho = 0.0;
        std::string unit;
        rho_text >> rho >> unit;
        if (unit.find("mol") != std::string::npos) rho *= f.molar_mass();
        const double published = std::stod(cells[5]);
        // The listed tolerance, but not tighter than half a unit of the last
        // printed digit of the published value.
        const auto point = cells[5].find('.');
        const int decimals = point == std::string::npos ? 0 : int(cells[5].size() - point - 1);
        const double tol =
            std::max(std::stod(cells[6]), 0.5 * std::pow(10.0, -decimals) / published);
        const bool viscosity = cells[4].find("\xce\xb7") /* eta in UTF-8 */ != std::string::npos;
        const double value = viscosity ? f.viscosity(T, rho) * 1e6 : f.conductivity(T, rho) * 1e3;
        EXPECT_NEAR(value, published, tol * published + 1e-12) << name << " " << line;
        ++checked;
    }
    EXPECT_GT(checked, 80);
}

// Published values of the equations of state: the verification values of the
// IAPWS-95 release (single phase and saturation), normal boiling points and
// triple-point pressures of the papers, normal densities and saturated-liquid
// densities of the handbooks, and ideal-gas heat capacities at 298.15 K of the
// JANAF tables; each within the uncertainty of the quoted digits.
TEST(PublishedValues, DensityVapourPressureAndHeatCapacity) {
    enum Kind { p_of_T_rho, cv_of_T_rho, psat, rho_liquid, rho_vapour, nbp, rho_Tp, cp0 };
    struct Case {
        const char* fluid;
        Kind kind;
        double T, x;           // K; density (kg/m3) or pressure (Pa) where the kind needs one
        double expected, tol;  // relative, nbp: K
    };
    const Case cases[] = {
        // IAPWS-95 (Wagner and Pruss 2002), verification tables.
        {"Water", p_of_T_rho, 300, 996.556, 0.0992418352e6, 1e-8},
        {"Water", p_of_T_rho, 300, 1005.308, 20.0022515e6, 1e-8},
        {"Water", p_of_T_rho, 500, 0.435, 0.0999679423e6, 1e-8},
        {"Water", p_of_T_rho, 647, 358, 22.0384756e6, 1e-8},
        {"Water", cv_of_T_rho, 300, 996.556, 4130.18112, 1e-8},
        {"Water", psat, 275, 0, 698.451167, 1e-8},
        {"Water", psat, 450, 0, 0.932203564e6, 1e-8},
        {"Water", psat, 625, 0, 16.9082693e6, 1e-8},
        {"Water", rho_liquid, 450, 0, 890.341250, 1e-8},
        {"Water", rho_vapour, 625, 0, 118.290280, 1e-8},
        {"Water", nbp, 0, 0, 373.124, 0.001},
        {"Water", cp0, 298.15, 0, 33.590, 0.003},
        // Carbon dioxide (Span and Wagner 1996).
        {"CarbonDioxide", psat, 216.592, 0, 0.51795e6, 1e-4},
        {"CarbonDioxide", psat, 273.15, 0, 3.4851e6, 1e-4},
        {"CarbonDioxide", rho_Tp, 273.15, 101325, 1.9770, 1e-3},
        {"CarbonDioxide", cp0, 298.15, 0, 37.129, 0.003},
        // Propane (Lemmon et al. 2009), ethane (Buecker and Wagner 2006).
        {"n-Propane", nbp, 0, 0, 231.036, 0.005},
        {"n-Propane", rho_liquid, 298.15, 0, 492.9, 0.003},
        {"n-Propane", cp0, 298.15, 0, 73.6, 0.005},
        {"Ethane", nbp, 0, 0, 184.569, 0.005},
        {"Ethane", rho_Tp, 273.15, 101325, 1.3562, 2e-3},
        {"Ethane", cp0, 298.15, 0, 52.49, 0.005},
        // Ammonia (Gao et al. 2020).
        {"Ammonia", nbp, 0, 0, 239.82, 0.02},  // Tillner-Roth's equation: 0.014 K apart
        {"Ammonia", psat, 273.15, 0, 429.4e3, 1e-3},
        {"Ammonia", rho_liquid, 273.15, 0, 638.6, 1e-3},
        {"Ammonia", cp0, 298.15, 0, 35.65, 0.005},
        // The gases of the real-gas tables: normal boiling points and densities.
        {"Methane", nbp, 0, 0, 111.667, 0.005},
        {"Methane", rho_Tp, 273.15, 101325, 0.7175, 1e-3},
        {"Nitrogen", nbp, 0, 0, 77.355, 0.005},
        {"Nitrogen", rho_Tp, 273.15, 101325, 1.2504, 1e-3},
        {"Oxygen", nbp, 0, 0, 90.188, 0.005},
        {"Oxygen", rho_Tp, 273.15, 101325, 1.4290, 1e-3},
        {"Hydrogen", nbp, 0, 0, 20.369, 0.005},
        {"Hydrogen", rho_Tp, 273.15, 101325, 0.08988, 1e-3},
        {"Air", rho_Tp, 273.15, 101325, 1.2929, 1e-3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fluid) + " kind " + std::to_string(int(c.kind)));
        const Fluid f(fluid_file(c.fluid));
        double value = 0.0;
        switch (c.kind) {
            case p_of_T_rho:
                value = f.state_Trho(c.T, c.x).p;
                break;
            case cv_of_T_rho:
                value = f.state_Trho(c.T, c.x).cv;
                break;
            case psat:
                value = f.saturation_T(c.T).p;
                break;
            case rho_liquid:
                value = f.saturation_T(c.T).liquid.rho;
                break;
            case rho_vapour:
                value = f.saturation_T(c.T).vapour.rho;
                break;
            case nbp:
                value = f.saturation_p(101325).T;
                break;
            case rho_Tp:
                value = f.state_Tp(c.T, c.x).rho;
                break;
            case cp0:
                value = f.state_Tp(c.T, 1e-3).cp * f.molar_mass();
                break;
        }
        if (c.kind == nbp) {
            EXPECT_NEAR(value, c.expected, c.tol);
        } else {
            EXPECT_NEAR(value, c.expected, c.tol * c.expected);
        }
    }
}

}  // namespace
}  // namespace property_data
