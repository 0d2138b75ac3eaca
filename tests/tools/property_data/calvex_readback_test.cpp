// The shipped data/Calvex.stf read back by Calvex's own property readers
// (LESSTF1 for ammonia, LESSTF2 for the others): saturation pressure and
// temperature, heat of vaporisation and the densities of both phases at -10
// and +10 degrees C as the fluid library answers them, against the evaluator.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "calvex/jobinput/fluid_properties.h"
#include "calvex/jobinput/refrigerant_properties.h"
#include "common/constants.h"
#include "tests/calvex/jobinput/fluid_test_support.h"
#include "tools/property_data/fluid.h"

namespace calvex {
namespace {

// The technology-u records of data/Calvex.stf (those after the marker).
std::vector<std::string> technology_u_records() {
    std::ifstream in(std::string(SUITE_SOURCE_DIR) + "/data/Calvex.stf", std::ios::binary);
    EXPECT_TRUE(in.good());
    unsigned char head[4] = {};
    in.read(reinterpret_cast<char*>(head), 4);
    const std::uint32_t n = head[0] | head[1] << 8 | head[2] << 16 | std::uint32_t(head[3]) << 24;
    std::vector<std::string> records;
    std::string record(PROPERTY_RECORD_LENGTH, ' ');
    for (std::uint32_t i = 0; i < n && in.read(record.data(), PROPERTY_RECORD_LENGTH); ++i)
        records.push_back(record);
    std::size_t marker = 0;
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (records[i].find("###2D-Daten") != std::string::npos) marker = i + 1;
    }
    EXPECT_GT(marker, 0u);
    return {records.begin() + long(marker), records.end()};
}

// The fluid of a coefficient file; refrigerants in the IIR reference state of the tables.
std::unique_ptr<property_data::Fluid> fluid(const std::string& name) {
    auto f = std::make_unique<property_data::Fluid>(std::string(PROPERTY_DATA_FLUIDS_DIR) + "/" +
                                                    name + ".json");
    if (name != "Water") f->set_reference(273.15, 200e3, 1e3);
    return f;
}

struct Case {
    int medium;
    const char* file;
    // Bounds of the table interpolation (relative). Ammonia: -10 and +10 C are
    // rows of its lines, so only the printed digits differ. The others: the
    // saturation pressure and heat of vaporisation are interpolated between
    // boiling-line rows 0.5 to 0.7 K apart (below 3e-5 and 6e-6); the
    // densities come from 20-row blocks whose pressure step (1 to 5 bar)
    // brackets the saturation pressure, one side holding the saturated state
    // at its own pressure (below 0.9 % liquid, 1.2 % vapour).
    double tol_p, tol_r, tol_liquid, tol_vapour;
};

class CalvexReadBack : public test::FluidJobTest, public ::testing::WithParamInterface<Case> {};

TEST_P(CalvexReadBack, SaturationAndDensitiesMatchTheEvaluator) {
    const Case c = GetParam();
    ASSERT_FALSE(load(c.medium, technology_u_records()).has_value());
    const auto f = fluid(c.file);
    const std::span<const double> tab = arrays.STOFFTAB;
    for (double t : {-10.0, 10.0}) {
        SCOPED_TRACE(std::string(c.file) + " at " + std::to_string(t) + " C");
        const property_data::Saturation sat = f->saturation_T(t + common::KELVIN_OFFSET_SINGLE);
        double p = PVAMO(state, t, tab);
        EXPECT_NEAR(p, sat.p, c.tol_p * sat.p);
        double r = 0.0;
        p = sat.p;
        EXPECT_NEAR(TVAMO(state, p, tab, r), t, 0.01);
        EXPECT_NEAR(r, sat.hvap(), c.tol_r * sat.hvap());
        double T = t;
        double liquid = 0.0, vapour = 0.0;
        if (c.medium == MEDIUM_AMMONIA) {
            liquid = STAMO(state, 3, T, p, tab, 0);
            vapour = STAMO(state, 3, T, p, tab, 1);
        } else {
            liquid = STOFFA(state, 3, T, p, tab, 0);
            vapour = STOFFA(state, 3, T, p, tab, 1);
        }
        EXPECT_NEAR(liquid, sat.liquid.rho, c.tol_liquid * sat.liquid.rho);
        EXPECT_NEAR(vapour, sat.vapour.rho, c.tol_vapour * sat.vapour.rho);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Refrigerants, CalvexReadBack,
    ::testing::Values(Case{MEDIUM_AMMONIA, "Ammonia", 1e-7, 1e-7, 1e-7, 1e-7},
                      Case{MEDIUM_PROPANE, "n-Propane", 5e-5, 1e-5, 0.01, 0.015},
                      Case{MEDIUM_ETHANE, "Ethane", 5e-5, 1e-5, 0.01, 0.015},
                      Case{MEDIUM_CO2, "CarbonDioxide", 5e-5, 1e-5, 0.01, 0.015}),
    [](const auto& info) {
        const std::string name = info.param.file;
        return name == "n-Propane" ? std::string("Propane") : name;
    });

// The liquid table of the water/brine loop holds water from IAPWS-95 and its
// transport correlations at 2 bar.
using CalvexLiquidTable = test::FluidJobTest;

TEST_F(CalvexLiquidTable, HoldsWaterFromTheEvaluator) {
    state.stoffdir.PGLYKOL = 0.0;
    ASSERT_FALSE(load(MEDIUM_WATER, technology_u_records()).has_value());
    const auto water = fluid("Water");
    for (double t : {-10.0, 10.0}) {
        const double T = t + common::KELVIN_OFFSET_SINGLE;
        const property_data::FluidState s = water->state_Tp(T, 2e5, property_data::Phase::liquid);
        EXPECT_NEAR(STOFFE(state, 2, t, arrays.FLUIDTAB), s.rho, 1e-6 * s.rho);
        EXPECT_NEAR(STOFFE(state, 3, t, arrays.FLUIDTAB), s.cp, 1e-6 * s.cp);
        const double lambda = water->conductivity(T, s.rho), eta = water->viscosity(T, s.rho);
        EXPECT_NEAR(STOFFE(state, 4, t, arrays.FLUIDTAB), lambda, 1e-6 * lambda);
        EXPECT_NEAR(STOFFE(state, 5, t, arrays.FLUIDTAB), eta, 1e-6 * eta);
    }
}

// The generalized real-gas grids as the propane reader stores them (reduced
// pressures and temperatures turned into Pa and degrees C with 42.4 bar and
// 369.8 K): Z0 + omega Z1 agrees with propane's reference equation within the
// accuracy of the corresponding-states method (2.5 %, reached near Tr = 1.1,
// pr = 2) from 1.1 to 2 times the critical temperature.
TEST_F(CalvexLiquidTable, RealGasGridsOfPropaneFollowItsEquationOfState) {
    ASSERT_FALSE(load(MEDIUM_PROPANE, technology_u_records()).has_value());
    const PropertyTable z0 = slot_table(state.stoffdir, arrays.STOFFTAB, 2);
    const PropertyTable z1 = slot_table(state.stoffdir, arrays.STOFFTAB, 3);
    ASSERT_FALSE(z0.empty());
    ASSERT_EQ(z0.rows, z1.rows);
    const auto propane = fluid("n-Propane");
    int checked = 0;
    for (int r = 2; r <= z0.rows; ++r) {
        const double T = z0.at(r, 1) + common::KELVIN_OFFSET_SINGLE;
        for (int c = 2; c <= z0.columns; ++c) {
            const double p = z0.at(1, c);
            if (T < 1.1 * 369.8 || T > 2.0 * 369.8 || p > 5 * 42.4e5) continue;
            const property_data::FluidState s = propane->state_Tp(T, p);
            const double Z = p * propane->molar_mass() / (s.rho * propane->gas_constant() * T);
            EXPECT_NEAR(z0.at(r, c) + propane->acentric() * z1.at(r, c), Z, 0.025 * Z)
                << T << " K, " << p << " Pa";
            ++checked;
        }
    }
    EXPECT_GT(checked, 50);
}

// Where a point of the CO2 table lies beyond the saturation line of a
// column's phase, that column holds the saturated state at the point's
// pressure: no liquid lighter and no vapour denser than saturation (a
// metastable state would be), and every value a finite number.
TEST_F(CalvexLiquidTable, Co2TableHoldsNoMetastableState) {
    ASSERT_FALSE(load(MEDIUM_CO2, technology_u_records()).has_value());
    const PropertyTable t = slot_table(state.stoffdir, arrays.STOFFTAB, 6);
    ASSERT_EQ(t.rows % 20, 0);
    const auto co2 = fluid("CarbonDioxide");
    for (int r = 1; r <= t.rows; ++r) {
        for (int c = 1; c <= t.columns; ++c) ASSERT_TRUE(std::isfinite(t.at(r, c)));
        const double p = t.at(r, 2);
        if (p >= co2->p_critical()) continue;
        const property_data::Saturation sat = co2->saturation_p(p);
        EXPECT_GE(t.at(r, 3), sat.liquid.rho * (1 - 1e-6)) << t.at(r, 1) << " C, " << p << " Pa";
        EXPECT_LE(t.at(r, 4), sat.vapour.rho * (1 + 1e-6)) << t.at(r, 1) << " C, " << p << " Pa";
    }
}

}  // namespace
}  // namespace calvex
