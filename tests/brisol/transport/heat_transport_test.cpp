// HEATEQ: the conductance of a resting fluid by hand, an insulated box that
// keeps its heat, no coupling towards a fixed cell that receives the outflow,
// thermal dispersion of a flowing liquid, and conduction from a fixed-temperature
// cell into a resting column against the erfc solution along a row and down
// a column of layers; the thousandfold storage of the boiling control and
// the gas-only and liquid-only phase models.
#include <gtest/gtest.h>

#include <cmath>

#include "brisol/properties/cell_helpers.h"
#include "brisol/properties/gas_properties.h"
#include "brisol/properties/liquid_properties.h"

#include "tests/brisol/transport/heat_box.h"

namespace {

using brisol_test::HeatBox;

TEST(Heateq, RestingFluidConductanceByHand) {
    struct Case {
        int dir;  // 0 row face, 1 column face, 2 layer face
        double w1, w2, expect;
    } cases[] = {{0, 1.0, 2.0, 12.0 / 7.0}, {1, 1.0, 2.0, 12.0 / 7.0}, {0, 1.0, 1.0, 2.4},
                 {1, 1.0, 1.0, 2.4},         {2, 1.0, 1.0, 2.4}};
    for (const Case& cs : cases) {
        HeatBox b(cs.dir == 2 ? 2 : 1, cs.dir == 0 ? 2 : 1, cs.dir == 1 ? 2 : 1);
        b.lambda = {2.0, 3.0};
        std::vector<double> w = {cs.w1, cs.w2};
        if (cs.dir == 0) b.dr = w;
        if (cs.dir == 1) b.dcw = w;
        if (cs.dir == 2) b.dzz = w, b.zc = {0.5, -0.5};
        b.heat_assemble();
        EXPECT_NEAR(b.cond[std::size_t(cs.dir) * b.n], cs.expect, 1e-12) << cs.dir;
        // The coupling enters both rows with the fully implicit weight.
        EXPECT_NEAR(b.SA[0], -cs.expect - b.retard[0] / b.dt, 1e-9);
    }
}

double heat(const HeatBox& b) {
    double s = 0.0;
    for (std::size_t m = 0; m < b.n; ++m) s += b.retard[m] * b.c[m];
    return s;
}

TEST(Heateq, InsulatedBoxKeepsItsHeat) {
    HeatBox b(2, 3, 3);
    for (std::size_t m = 0; m < b.n; ++m) b.c[m] = 5.0 + double(m % 7) * 3.0;
    b.lambda[4] = 0.5, b.lambda[11] = 7.0;
    b.dt = 3.0e5;
    const double h0 = heat(b);
    for (int s = 0; s < 5; ++s) b.heat_step();
    EXPECT_NEAR(heat(b), h0, 1e-8 * h0);
    EXPECT_GT(b.c[0], 5.0);  // heat moved
}

TEST(Heateq, FixedNeighbourReceivingOutflowHasNoCoupling) {
    HeatBox b(1, 1, 3);
    b.icbund[2] = -1;
    b.c = {20.0, 20.0, 10.0};
    b.qc = {1.0, 1.0, 0.0};  // flow towards the fixed cell
    b.heat_assemble();
    // Row 2: the conduction to cell 3 is absent, only the advective outflow
    // (implicit, upstream weight) and the coupling with cell 1 remain.
    const double K = b.cond[b.n + 1];
    EXPECT_GT(K, 0.0);
    const double storage = b.retard[1] / b.dt;
    const double Kleft = b.cond[b.n + 0];
    const double rhs_expect = -storage * 20.0;
    EXPECT_NEAR(b.rhs[1], rhs_expect, 1e-6);
    // Without the flow the fixed cell couples.
    b.qc = {0.0, 0.0, 0.0};
    b.heat_assemble();
    EXPECT_NEAR(b.SA[1], -storage - Kleft - K, 1e-9);
    EXPECT_NEAR(b.rhs[1], -storage * 20.0 - K * 10.0, 1e-6);
}

TEST(Heateq, LiquidOnlyModelAddsThermalDispersion) {
    // A flowing liquid adds (rho c) alpha |v| to the conduction.
    for (int np : {0}) {
        HeatBox b(1, 1, 2);
        b.st.STEUERCOM.NPhase = np;
        b.al.assign(b.n, 1.0);
        b.qc = {1000.0, 0.0};  // 1 m/time unit of water
        b.heat_assemble();
        const double K = b.cond[b.n];
        EXPECT_NEAR(K, 2.0 + 4.2e6 * 1.0, 1e-6);  // lambda + (rho c) alpha v
    }
}

// Conduction from a fixed-temperature cell into a resting column of 0.25 m
// cells against T0 + dT erfc(x / (2 sqrt(kappa t))), x measured from the
// fixed cell's face, on which its very large conductivity puts its temperature.
void conduction_column(int dir) {
    const int N = 120;
    const double dx = 0.25;
    HeatBox b(dir == 2 ? N : 1, dir == 0 ? N : 1, dir == 1 ? N : 1);
    std::vector<double> w(b.n, dx);
    if (dir == 0) b.dr = w;
    if (dir == 1) b.dcw = w;
    if (dir == 2) b.dzz = w;
    for (std::size_t m = 0; m < b.n; ++m) b.zc[m] = -(double(m) + 0.5) * dx;
    const double C = b.retard[0], kappa = 2.0 / C;
    b.c.assign(b.n, 10.0);
    b.icbund[0] = -1, b.c[0] = 30.0;
    b.lambda[0] = 1.0e9;
    b.dt = 1.0e4;
    const int steps = 400;
    for (int s = 0; s < steps; ++s) b.heat_step();
    const double t = b.dt * steps;
    double worst = 0.0;
    for (std::size_t m = 1; m < 40; ++m) {
        const double x = (double(m) - 0.5) * dx;
        const double T = 10.0 + 20.0 * std::erfc(x / (2.0 * std::sqrt(kappa * t)));
        worst = std::max(worst, std::abs(b.c[m] - T));
    }
    EXPECT_LT(worst, 0.05) << "direction " << dir;
}

TEST(Heateq, ConductionAlongARowAgainstErfc) { conduction_column(0); }
TEST(Heateq, ConductionAlongAColumnAgainstErfc) { conduction_column(1); }
TEST(Heateq, ConductionDownALayerColumnAgainstErfc) { conduction_column(2); }

// A heat box with components before the temperature: the arrays of all
// quantities hold one slice per component (of value `value[c]`) and the box's
// own temperature slice last.
struct ComponentHeatBox : HeatBox {
    std::vector<double> value, r_all, cpl_all, cpr_all, old_all, cur_all;
    std::vector<double> gq, gnone, gfr_, gfc_, gfl_;  ///< gas flows of the column faces, faces
    ComponentHeatBox(std::vector<double> comps, int np, int nlay_, int nrow_, int ncol_)
        : HeatBox(nlay_, nrow_, ncol_), value(std::move(comps)) {
        auto& sc = st.STEUERCOM;
        sc.N_ncomp = int(value.size());
        sc.N_comptot = sc.N_ncomp + 1;
        sc.NPhase = np;
        st.KOMPLIST.LIQLIST[std::size_t(sc.N_ncomp)] = sc.N_comptot;
        for (auto* v : {&gq, &gnone, &gfr_, &gfc_, &gfl_}) v->assign(n, 0.0);
        // An ideal gas of 1.29 kg/m3 at 1e5 Pa and 0 °C.
        st.STOFFDAT.RHOGAS0 = 1.29, st.STEUERZUS.ZCONST = 1.0, sc.IREALGAS = 0;
        for (std::size_t k = 1; k <= value.size(); ++k) st.STOFFDAT.DENS[k] = 1.29;
    }
    brisol::HeateqArgs args_all() {
        r_all = all(value, n, retard), cpl_all = all(value, n, cpl), cpr_all = all(value, n, cpr);
        old_all = all(value, n, c), cur_all = all(value, n, tcur);
        brisol::HeateqArgs a = heat_args();
        a.retard = r_all, a.cpliq = cpl_all, a.cprock = cpr_all;
        a.cold_all = old_all, a.ccur_all = cur_all;
        a.gqr = gnone, a.gqc = gq, a.gql = gnone, a.gfr = gfr_, a.gfc = gfc_, a.gfl = gfl_;
        return a;
    }
    static std::vector<double> all(const std::vector<double>& v, std::size_t n,
                                   const std::vector<double>& temperature) {
        std::vector<double> out;
        for (double x : v) out.insert(out.end(), n, x);
        out.insert(out.end(), temperature.begin(), temperature.end());
        return out;
    }
    void assemble_all() {
        number();
        for (std::size_t m = 0; m < n; ++m)
            if (tcur[m] == 0.0) tcur[m] = c[m];
        brisol::HEATEQ(st, *st.properties, args_all());
    }
    double conc(int q, std::size_t m) const { return cur_all[std::size_t(q - 1) * n + m]; }
};

// Boiling and condensation control of one cell of a two-phase run: water as
// component 1 (liquid form) and vapour as component 2, boiling at 100 °C at
// the cell's 1e5 Pa. A saturation change of more than a tenth of the old one
// within 2 K of boiling stores a thousand times the cell's heat capacity
// C = n (S (rho c)l + (1 - S) (rho c)g) + rho_b c_s and moves the latent heat
// and the temperatures; a cell far from boiling that still holds the other
// form goes to 100 °C with 1000 C and loses that form.
TEST(Heateq, BoilingControlStoresAThousandfold) {
    struct Case {
        const char* name;
        double S, So, T, g, water;
        bool thousand;
        double T_after, g_after, water_after;
    } cases[] = {
        {"drying near boiling", 0.5, 0.8, 99.5, 0.0, 0.0, true, 99.5, 0.0, 0.0},
        {"drying, latent heat taken", 0.5, 0.8, 99.95, -5.0, 0.0, true, 100.95, 0.0, 0.0},
        {"drying, latent heat given", 0.5, 0.8, 99.5, 5.0, 0.0, true, 100.0, 5.0, 0.0},
        {"wetting, latent heat given", 0.8, 0.5, 100.05, 5.0, 0.0, true, 99.05, 0.0, 0.0},
        {"small change", 0.78, 0.8, 99.5, 0.0, 0.0, false, 99.5, 0.0, 0.0},
        {"hot cell holding water", 0.78, 0.8, 103.0, 0.0, 0.5, true, 100.0, 0.0, 0.0},
    };
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.name);
        ComponentHeatBox b({cs.water, 1.0 - cs.water}, 2, 1, 1, 1);
        auto& sd = b.st.STOFFDAT;
        sd.ICONTROL = 1, sd.IGASPART = 2;
        b.st.KOMPLIST.LIQLIST[0] = 1, b.st.KOMPLIST.GASLIST[1] = 2;
        auto& th = b.st.properties->THERMO90;
        th.SATN[1] = 2, th.SATFIRST[1] = 1;
        th.SATTHERM[0] = 99.0, th.SATTHERM[1] = 101.0, th.SATTHERM[2] = 0.9e5, th.SATTHERM[3] = 1.1e5;
        std::vector<double> S{cs.S}, So{cs.So};
        b.c = {cs.T}, b.tcur = {cs.T}, b.latent = {cs.g};
        b.number();
        brisol::HeateqArgs a = b.args_all();
        a.sw = S, a.swold = So;
        // The heat capacity before the control from the property routines.
        auto& st = b.st;
        auto& pt = *st.properties;
        const double rl = brisol::rhol(st, pt, b.p, 1, b.cur_all);
        const double cl = brisol::cpcell(st, pt, 3, b.p, 1, b.cur_all, b.cpl_all);
        const double rg = brisol::rhog(st, pt, b.p, 1, b.cur_all);
        const double cg = brisol::cpgas(st, pt, b.cur_all, 1, cs.T, b.p[0], 3);
        const double C = 0.3 * (cs.S * rl * cl + (1.0 - cs.S) * rg * cg) + 2000.0 * 1000.0;
        brisol::HEATEQ(st, pt, a);
        const double storage = (cs.thousand ? 1000.0 * C : b.retard[0]) / b.dt;
        EXPECT_NEAR(b.SA[0], -storage, 1e-4 * storage);
        EXPECT_DOUBLE_EQ(b.c[0], cs.T_after);
        EXPECT_DOUBLE_EQ(b.tcur[0], cs.T_after);
        EXPECT_DOUBLE_EQ(b.latent[0], cs.g_after);
        EXPECT_DOUBLE_EQ(b.conc(1, 0), cs.water_after);
    }
}

// Gas only (NPhase 1): liquid flows carry nothing, the gas flow F of one
// face adds c_g alpha F to its conductance; liquid only (NPhase 0): gas flows
// carry nothing. One gas component of mass fraction 1, cells of 1 m.
TEST(Heateq, GasOnlyAndLiquidOnlyModels) {
    for (const int np : {1, 0}) {
        SCOPED_TRACE(np);
        ComponentHeatBox b({1.0}, np, 1, 1, 2);
        if (np == 1) b.st.KOMPLIST.GASLIST[0] = 1;
        else b.st.KOMPLIST.LIQLIST[0] = 1;
        b.al.assign(b.n, 1.0);
        b.c = {20.0, 10.0};
        b.assemble_all();
        const std::vector<double> SA0 = b.SA, rhs0 = b.rhs;
        const double K0 = b.cond[b.n];
        EXPECT_NEAR(K0, 2.0, 1e-12);  // conduction alone
        // The flow of the phase the model does not have changes nothing.
        std::vector<double>& other = np == 1 ? b.qc : b.gq;
        other = {500.0, 0.0};
        b.assemble_all();
        EXPECT_EQ(b.SA, SA0);
        EXPECT_EQ(b.rhs, rhs0);
        other = {0.0, 0.0};
        if (np == 0) continue;
        // A gas flow of 3 kg per time unit through the column face.
        b.gq = {3.0, 0.0};
        b.assemble_all();
        auto& pt = *b.st.properties;
        const double cg0 = brisol::cpgas(b.st, pt, b.cur_all, 1, 20.0, b.p[0], 2);
        const double cg1 = brisol::cpgas(b.st, pt, b.cur_all, 2, 10.0, b.p[1], 2);
        const double rg0 = brisol::rhog(b.st, pt, b.p, 1, b.cur_all);
        const double rg1 = brisol::rhog(b.st, pt, b.p, 2, b.cur_all);
        ASSERT_GT(cg0 * rg0, 0.0);
        // Velocity 3 / rho_g of the first cell, face heat capacity the mean.
        const double K = 2.0 + (rg0 * cg0 + rg1 * cg1) / 2.0 * 1.0 * 3.0 / rg0;
        EXPECT_NEAR(b.cond[b.n], K, 1e-9 * K);
        EXPECT_NE(b.SA, SA0);  // advection of the gas heat
    }
}

}  // namespace
