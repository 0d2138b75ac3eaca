// COMPMASS on one cell of 0.3 porosity: sorption types against their
// formulas worked out here, the saturation limits of the two-phase model,
// gas-list components, the heat pseudo-component, the dual region and the
// third-list link.
#include "brisol/transport/storage_coefficient.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "brisol/properties/liquid_properties.h"

namespace brisol_test {
namespace {

using namespace brisol;

// Components 1 (liquid), 2 (gas), 3 (liquid); one cell; water 1000 kg/m3.
struct Cell {
    State st;
    int isotherm = 0;
    // conc, sp1, sp2 and retard hold one entry per quantity, so quantity c sits at index c - 1;
    // the fourth is the temperature, with 4180 and 800 as the two factors of the heat formula.
    // retard starts at -1, a value no table case expects, so an entry that COMPMASS leaves alone
    // stays recognisable.
    std::vector<double> theta{0.3}, conc{0.0, 0.0, 0.0, 20.0}, sp1{0.0, 0.0, 0.0, 4180.0},
        sp2{0.0, 0.0, 0.0, 800.0}, sw{1.0}, thetaim{0.1}, pliq{1.0e5}, pgas{1.0e5},
        rhob{1600.0}, transfer{0.0, 0.0, 0.0, 0.0}, retard = std::vector<double>(4, -1.0);
    std::vector<int> icbund{1}, rpdom{1};
    Cell() {
        preset_records(st);
        auto& sc = st.STEUERCOM;
        sc.NLAY = sc.NROW = sc.NCOL = sc.NCELL = 1;
        sc.N_ncomp = 3;
        sc.N_comptot = 4;
        sc.IHEAT = 1;
        sc.IDUAL = 0;
        sc.NPhase = 0;
        sc.NCELLCOMP = 4;
        // Lists are indexed by quantity and hold its number; an entry set to 0 takes the quantity
        // out. Component 2 is entered in the gas list alone, so the cases can run it against the
        // liquid components.
        st.KOMPLIST.LIQLIST[0] = 1;
        st.KOMPLIST.GASLIST[1] = 2;
        st.KOMPLIST.LIQLIST[2] = 3;
        st.KOMPLIST.LIQLIST[3] = 4;  // the temperature is entered as liquid
        for (int k = 0; k <= 3; ++k) st.STOFFDAT.DENS[std::size_t(k)] = 1000.0;
        for (int k = 0; k <= 3; ++k) st.STOFFDAT.MAXFRAC[std::size_t(k)] = 1.0;
        st.STOFFDAT.VISC[0] = 0.001;
        st.STOFFDAT.RHOGAS0 = 1.2;
        st.STEUERZUS.ZCONST = 1.0;
        // Limits for the two-phase cases: a dry cell still counts 0.2, giving 0.2 * 0.3 = 0.06,
        // and a gas component at saturation 0.95 is worked out with 0.9, giving 0.1 * 0.3 = 0.03.
        st.properties->SATTAB.SWRES[0] = 0.2;
        st.properties->SATTAB.SWGAS[0] = 0.9;
    }
    // c counts from 1. The whole retard vector stays in the Cell, so a test can also look at
    // entries other than the one returned.
    double run(int c) {
        COMPMASS(st, *st.properties, c, theta, conc, icbund, isotherm, sp1, sp2, sw, thetaim, pliq,
                 pgas, rhob, transfer, rpdom, retard);
        return retard[std::size_t(c - 1)];
    }
    // Takes the density from rhol with the cell's own pressure and concentrations, so expected
    // values follow any conc a case sets.
    double rho() { return rhol(st, *st.properties, pliq, 1, conc); }
};

TEST(StorageCoefficient, Table) {
    struct Case {
        const char* what;
        int c;
        std::function<void(Cell&)> setup;
        // A function instead of a number, because some results need the density of the cell after
        // its setup has run.
        std::function<double(Cell&)> expected;
    };
    // Adds 1600 * 1.0e-4 = 0.16 to the porosity 0.3, hence the 0.46 below.
    const auto linear = [](Cell& k) { k.isotherm = 1, k.sp1[0] = 1.0e-4; };
    const std::vector<Case> cases = {
        {"no sorption", 1, [](Cell&) {}, [](Cell&) { return 0.3; }},
        {"linear sorption", 1, linear, [](Cell&) { return 0.3 + 1600.0 * 1.0e-4; }},
        {"linear is 0.46", 1, linear, [](Cell&) { return 0.46; }},
        {"Freundlich with exponent 1 is linear", 1,
         [](Cell& k) { k.isotherm = 2, k.sp1[0] = 1.0e-4, k.sp2[0] = 1.0, k.conc[0] = 0.01; },
         [](Cell&) { return 0.46; }},
        {"Freundlich", 1,
         [](Cell& k) { k.isotherm = 2, k.sp1[0] = 1.0e-4, k.sp2[0] = 0.5, k.conc[0] = 0.01; },
         [](Cell& k) { return 0.3 + 1600.0 * 1.0e-4 * 0.5 / std::sqrt(k.rho() * 0.01); }},
        {"Freundlich at zero concentration", 1,
         [](Cell& k) { k.isotherm = 2, k.sp1[0] = 1.0e-4, k.sp2[0] = 0.5; },
         [](Cell&) { return 0.3; }},
        {"Freundlich at a negative concentration", 1,
         [](Cell& k) { k.isotherm = 2, k.sp1[0] = 1.0e-4, k.sp2[0] = 0.5, k.conc[0] = -1e-9; },
         [](Cell&) { return 0.3; }},
        {"Langmuir", 1,
         [](Cell& k) { k.isotherm = 3, k.sp1[0] = 1.0e-4, k.sp2[0] = 0.01, k.conc[0] = 0.1; },
         [](Cell& k) {
             // With a density near 1000, d is about 1 + 0.01 * 1000 * 0.1 = 2, and the sorbed part
             // is about 0.0016 / 4 = 0.0004.
             const double d = 1.0 + 0.01 * k.rho() * 0.1;
             return 0.3 + 1600.0 * 1.0e-4 * 0.01 / (d * d);
         }},
        {"gas-list component of a liquid model", 2, [](Cell&) {}, [](Cell&) { return 0.0; }},
        {"two-phase liquid component in a dry cell keeps Swmin", 1,
         [](Cell& k) { k.st.STEUERCOM.NPhase = 2, k.sw[0] = 0.0; },
         [](Cell&) { return 0.2 * 0.3; }},
        {"two-phase liquid component, saturation above 1", 1,
         [](Cell& k) { k.st.STEUERCOM.NPhase = 2, k.sw[0] = 1.2; },
         [](Cell&) { return 0.3; }},
        {"two-phase gas component", 2, [](Cell& k) { k.st.STEUERCOM.NPhase = 2, k.sw[0] = 0.6; },
         [](Cell&) { return (1.0 - 0.6) * 0.3; }},
        {"two-phase gas component, saturation above Swmax", 2,
         [](Cell& k) { k.st.STEUERCOM.NPhase = 2, k.sw[0] = 0.95; },
         [](Cell&) { return (1.0 - 0.9) * 0.3; }},
        {"gas-only model: gas component", 2, [](Cell& k) { k.st.STEUERCOM.NPhase = 1; },
         [](Cell&) { return 0.3; }},
        {"gas-only model: liquid component", 1, [](Cell& k) { k.st.STEUERCOM.NPhase = 1; },
         [](Cell&) { return 0.0; }},
        {"heat in a liquid model", 4, [](Cell&) {},
         [](Cell& k) { return k.rho() * 4180.0 * 0.3 + 1600.0 * 800.0; }},
        {"heat with the dual region", 4, [](Cell& k) { k.st.STEUERCOM.IDUAL = 1; },
         [](Cell& k) { return k.rho() * 4180.0 * 0.4 + 1600.0 * 800.0; }},
        {"dual region without transfer: immobile porosity and sorption", 1,
         [&](Cell& k) { linear(k), k.st.STEUERCOM.IDUAL = 1; },
         [](Cell&) { return 0.3 + 0.1 + 0.16; }},
        {"dual region with transfer: the mobile part alone", 1,
         [&](Cell& k) { linear(k), k.st.STEUERCOM.IDUAL = 1, k.transfer[0] = 1.0e-3; },
         [](Cell&) { return 0.3; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new Cell for each case keeps the phase, dual-region and sorption settings of one case
        // out of the next.
        Cell k;
        c.setup(k);
        const double r = k.run(c.c);
        // The tolerance grows with the result, since the heat cases reach about 2.5e6 while the
        // others stay below 1.
        EXPECT_NEAR(r, c.expected(k), 1e-12 * std::max(1.0, std::abs(r)));
        // An infinite r would make the tolerance above infinite as well and pass it, so finiteness
        // needs its own check.
        EXPECT_TRUE(std::isfinite(r));
    }
}

TEST(StorageCoefficient, ThirdListLinkAndCellsOutsideTheSystem) {
    Cell k;
    // The minus sign marks the link. Running component 1 must then also fill entry 3, which would
    // otherwise still be -1.
    k.st.KOMPLIST.SOLIDLIST[0] = -3;  // component 3 holds the sorbed form of 1
    k.run(1);
    EXPECT_EQ(k.retard[2], 0.3);
    Cell off;
    // icbund 0 puts the cell outside the system, so its entry must keep the starting -1.
    off.icbund[0] = 0;
    off.run(1);
    EXPECT_EQ(off.retard[0], -1.0);
    // A quantity in no list is left alone.
    Cell none;
    // Component 1 was only ever entered in the liquid list, so clearing that entry leaves it in no
    // list at all.
    none.st.KOMPLIST.LIQLIST[0] = 0;
    none.run(1);
    EXPECT_EQ(none.retard[0], -1.0);
}

}  // namespace
}  // namespace brisol_test
