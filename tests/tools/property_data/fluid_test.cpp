// The fluid evaluator against the check states stored with each coefficient
// file (computed elsewhere from the same equations) and against published
// values of the papers, tables and the IAPWS release.
#include "tools/property_data/fluid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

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
        EXPECT_NEAR(s.h * M, h, tol_hs * std::max(std::abs(h), 1000.0)) << name << " " << what << " h";
        EXPECT_NEAR(s.s * M, sm, tol_hs * std::max(std::abs(sm), 10.0)) << name << " " << what << " s";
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

}  // namespace
}  // namespace property_data
