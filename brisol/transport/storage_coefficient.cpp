// COMPMASS: storage coefficients of a component or of the temperature.
#include "brisol/transport/storage_coefficient.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "brisol/properties/cell_helpers.h"
#include "brisol/properties/gas_properties.h"
#include "brisol/properties/liquid_properties.h"
#include "brisol/properties/property_access.h"

namespace brisol {

// Computes, per active cell, how much of a component or of heat is stored per unit change of its
// variable, and writes it to `retard`. COMPMASS picks one of three balances, for heat, a gas
// component or a liquid component, from phase saturations, densities and porosity. sorption_term
// adds the slope of the isotherm to the liquid balance: constant for type 1, Freundlich for 2,
// Langmuir for 3. For type 2 a zero x returns 0, as the power is infinite there when k2 < 1. With
// rhob 1600, k1 0.1, k2 0.5 and x 0.25 it gives 160.
double sorption_term(int isotherm, double rhob, double k1, double k2, double x) {
    switch (isotherm) {
    case 1: return rhob * k1;
    case 2: return x > 0.0 ? rhob * k1 * k2 * std::pow(x, k2 - 1.0) : 0.0;
    case 3: return rhob * k1 * k2 / ((1.0 + k2 * x) * (1.0 + k2 * x));
    default: return 0.0;
    }
}

void COMPMASS(const State& st, PropertyTables& pt, int c, std::span<const double> theta,
              std::span<const double> conc, std::span<const int> icbund, int isotherm,
              std::span<const double> sp1, std::span<const double> sp2,
              std::span<const double> sw, std::span<const double> thetaim,
              std::span<const double> pliq, std::span<const double> pgas,
              std::span<const double> rhob, std::span<const double> transfer,
              std::span<const int> rpdom, std::span<double> retard) {
    const STEUERCOM& sc = st.STEUERCOM;
    const std::size_t n = std::size_t(sc.NCELL);
    const std::size_t layer_cells = std::size_t(sc.NROW) * std::size_t(sc.NCOL);
    const bool heat = c > sc.N_ncomp;
    const bool gas_list = props::in_gas_list(st, c);
    const bool liquid_list = props::in_liquid_list(st, c);
    // A component in neither phase list leaves without writing, so its part of `retard` keeps the
    // values it had.
    if (!heat && !gas_list && !liquid_list) return;
    const bool dual = sc.IDUAL == 1;
    const int link = st.KOMPLIST.SOLIDLIST[std::size_t(c - 1)];
    const std::size_t slice = std::size_t(c - 1) * n;
    const auto& sat = pt.SATTAB;
    // A fixed liquid has its one density in every cell.
    const FixedLiquid fl = sc.NPhase == 1 ? FixedLiquid{} : fixed_liquid(st, pt, pliq, conc);
    auto liquid_density = [&](int cell) { return fl.fixed ? fl.rho : rhol(st, pt, pliq, cell, conc); };
    for (std::size_t m = 0; m < n; ++m) {
        if (icbund[m] == 0) continue;
        const int cell = int(m) + 1;
        const std::size_t v = slice + m;
        const double T = props::heat_on(st) ? conc[std::size_t(sc.N_comptot - 1) * n + m]
                                            : st.TEMPKON.TCONST;
        // The defaults describe a fully liquid cell. In the last branch below s stays 1, so the
        // gas term of the heat balance vanishes although rg and cg are 0.
        double rl = 0.0, rg = 0.0, sl = 1.0, sx = 1.0, s = 1.0, cg = 0.0;
        if (sc.NPhase >= 2) {
            rl = liquid_density(cell);
            rg = rhog(st, pt, pgas, cell, conc);
            const std::size_t d = std::size_t(std::abs(rpdom[m]));
            // An unknown domain number falls back to the limits 0 and 1, which also keeps the
            // subscripts d - 1 inside the tables.
            const bool known = d >= 1 && d <= std::size_t(MAXDOMAINS);
            const double swmin = known ? sat.SWRES[d - 1] : 0.0;
            const double swmax = known ? sat.SWGAS[d - 1] : 1.0;
            // The limits keep a phase's storage from vanishing. With SWRES 0.2 a saturation of
            // 0.05 counts as 0.2 for liquid components; with SWGAS 0.9 a saturation of 0.97 leaves
            // gas components 0.1 of the pore space. Heat uses the plain saturation s.
            sl = std::max(swmin, std::min(sw[m], 1.0));
            sx = std::min(swmax, std::max(sw[m], 0.0));
            s = std::min(std::max(sw[m], 0.0), 1.0);
            if (heat) cg = cpgas(st, pt, conc, cell, T, pgas[m], sc.N_comptot);
        } else if (sc.NPhase == 1) {
            rg = rhog(st, pt, pgas, cell, conc);
            sl = sx = s = 0.0;
            if (heat) cg = cpgas(st, pt, conc, cell, T, pgas[m], sc.N_comptot);
        } else {
            rl = liquid_density(cell);
        }
        // Bulk density is stored per layer: with 3 rows and 4 columns, cell index 25 gives layer
        // index 2.
        const std::size_t k = m / layer_cells;
        double r = 0.0;
        if (heat) {
            // Liquid specific heat, mixed with the companion gas's by the
            // controlling component's fraction when both are named.
            const double cl = cpcell(st, pt, c, pliq, cell, conc, sp1);
            r = (s * rl * cl + (1.0 - s) * rg * cg) * theta[m] + rhob[k] * sp2[v];
            if (dual) r += rl * cl * thetaim[m];
        } else if (gas_list) {
            r = (1.0 - sx) * theta[m];
        } else {
            r = sl * theta[m];
            // With a non-zero transfer coefficient in a dual-porosity run, the immobile water and
            // the sorption are both left out of this coefficient. Otherwise the immobile water
            // counts as in equilibrium and is added whole.
            if (!(dual && transfer[v] != 0.0)) {
                if (dual) r += thetaim[m];
                r += sorption_term(isotherm, rhob[k], sp1[v], sp2[v], rl * conc[v]);
            }
        }
        retard[v] = r;
        // A negative link names a second component that shares this coefficient: -4 copies r into
        // the block of component 4 for the same cell.
        if (link < 0) retard[std::size_t(-link - 1) * n + m] = r;
    }
}

}  // namespace brisol
