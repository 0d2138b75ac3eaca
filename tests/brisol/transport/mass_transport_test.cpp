// MASSEQ on small boxes of 1 m cells, 0.3 porosity, water of 1000 kg/m3 and
// a tracer that does not change the density: a closed box keeps its mass
// over several solved steps, decay against c/(1 + λΔt), conductances against
// ρ Dm θ by hand, and the row structure of fixed, inactive and immobile cells.
#include "brisol/transport/mass_transport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>
#include <string>
#include <vector>

#include "brisol/model/well_record.h"
#include "brisol/properties/gas_properties.h"
#include "transport_box.h"

namespace brisol_test {
namespace {

using namespace brisol;

TEST(MassTransport, ClosedBoxKeepsItsMass) {
    for (const double cnoad : {0.0, 0.5, 1.0}) {
        SCOPED_TRACE(cnoad);
        // A 2 x 2 box with a circulating flow of 100 kg per time unit.
        Box b(1, 2, 2);
        b.st.STEUERCOM.cnoad = cnoad;
        b.al.assign(4, 0.5), b.dm.assign(4, 1.0e-4);
        b.qc = {100.0, 0.0, -100.0, 0.0};  // (1,1) -> (1,2), (2,2) -> (2,1)
        b.qr = {-100.0, 100.0, 0.0, 0.0};  // (2,1) -> (1,1), (1,2) -> (2,2)
        b.c = {1.0, 0.0, 0.0, 0.0};
        const double m0 = b.mass();
        for (int step = 0; step < 5; ++step) {
            b.assemble();
            b.c = b.solve();
            EXPECT_NEAR(b.mass(), m0, 1e-9 * m0);
        }
        EXPECT_LT(b.c[0], 0.9);  // the tracer has moved
        EXPECT_GT(b.c[1], 0.01);
    }
}

TEST(MassTransport, ExplicitAdvectionLeavesTheMatrixAlone) {
    Box b(1, 1, 3);
    b.st.STEUERCOM.cnoad = 0.0;
    b.qc = {100.0, 100.0, 0.0};
    b.c = {1.0, 0.5, 0.0};
    b.assemble();
    for (std::size_t r = 1; r <= 3; ++r) {
        EXPECT_EQ(b.SA[r - 1], -1000.0 * 0.3) << r;  // the storage alone
        for (int s = 0; s < 6; ++s) EXPECT_EQ(b.slot(r, s), 0.0) << r << s;
    }
    // The middle cell receives 100 x cf(back) and gives 100 x cf(front).
    EXPECT_DOUBLE_EQ(b.rhs[1], -1000.0 * 0.3 * 0.5 - 100.0 * b.fc[0] + 100.0 * b.fc[1]);
}

TEST(MassTransport, FixedNeighbourReceivingTheOutflow) {
    for (const bool outflow : {true, false}) {
        SCOPED_TRACE(outflow);
        Box b(1, 1, 3);
        b.st.STEUERCOM.cnoad = 0.0;
        b.dm.assign(3, 1.0e-3);
        b.icbund[2] = -1;
        b.qc = outflow ? std::vector<double>{10.0, 10.0, 0.0} : std::vector<double>{-10.0, -10.0, 0.0};
        b.c = {0.2, 0.4, 1.0};
        b.assemble();
        const double C = 1000.0 * 1.0e-3 * 0.3;  // ρ Dm θ of 1 m cells side by side
        EXPECT_DOUBLE_EQ(b.cond[1], C);
        EXPECT_DOUBLE_EQ(b.cond[0], C);
        const double storage = -1000.0 * 0.3;
        if (outflow) {
            // No dispersion coupling of the middle cell in the column direction at all.
            EXPECT_EQ(b.slot(2, 2), 0.0);
            EXPECT_EQ(b.slot_column(2, 2), 0);
            EXPECT_DOUBLE_EQ(b.SA[1], storage);
        } else {
            EXPECT_DOUBLE_EQ(b.slot(2, 2), C * 0.5);
            EXPECT_EQ(b.slot_column(2, 2), 1);
            EXPECT_DOUBLE_EQ(b.SA[1], storage - 2.0 * C * 0.5);
        }
        // The first cell keeps its coupling to the middle one either way.
        EXPECT_DOUBLE_EQ(b.slot(1, 3), C * 0.5);
        // A fixed neighbour never takes a matrix position.
        EXPECT_EQ(b.slot_column(2, 3), 0);
        EXPECT_EQ(b.SA[2], 0.0);  // the fixed cell's own row stays empty
    }
}

TEST(MassTransport, FixedPressureCellPassesItsInflowOut) {
    // A row of three cells between fixed pressures: the tracer enters from a
    // fixed value 1 and the last cell, a transport unknown, hands the water
    // it receives to its fixed pressure. It tends to 1 and never exceeds it.
    for (const double cnoad : {0.0, 0.5, 1.0}) {
        SCOPED_TRACE(cnoad);
        Box b(1, 1, 3);
        b.st.STEUERCOM.cnoad = cnoad;
        b.al.assign(3, 0.1), b.dm.assign(3, 1.0e-4);
        b.icbund[0] = -1;
        b.ibound[0] = b.ibound[2] = -1;
        b.qc = {50.0, 50.0, 0.0};
        b.c = {1.0, 0.0, 0.0};
        for (int step = 0; step < 200; ++step) {
            b.step();
            ASSERT_LE(b.c[2], 1.0 + 1e-9) << step;
        }
        EXPECT_NEAR(b.c[1], 1.0, 1e-6);
        EXPECT_NEAR(b.c[2], 1.0, 1e-6);
    }
}

TEST(MassTransport, LayerFacesCoupleLikeRowAndColumnFaces) {
    Box up(2, 1, 1), side(1, 1, 2);
    for (Box* b : {&up, &side}) {
        b->dm.assign(2, 1.0e-5);
        b->assemble();
    }
    const double C = 1000.0 * 1.0e-5 * 0.3;
    EXPECT_DOUBLE_EQ(up.cond[2 * 2 + 0], C);   // block 3: the face towards the layer below
    EXPECT_DOUBLE_EQ(side.cond[0 * 2 + 0], C);  // block 1: the face towards the next column
    EXPECT_DOUBLE_EQ(up.slot(1, 5), side.slot(1, 3));
}

TEST(MassTransport, Recharge) {
    for (const double rate : {2.0, -2.0}) {
        SCOPED_TRACE(rate);
        Box b(1, 1, 1), plain(1, 1, 1);
        b.st.PAKETCOM.RCHON = plain.st.PAKETCOM.RCHON = true;
        b.rech = {rate};
        b.crch = {0.25};
        b.c = plain.c = {0.5};
        b.assemble();
        plain.assemble();
        if (rate > 0) {
            // kg per time unit: 2 m3 of water of 1000 kg/m3 at the mass fraction 0.25.
            EXPECT_DOUBLE_EQ(b.rhs[0], plain.rhs[0] - 2.0 * 0.25 * 1000.0);
            EXPECT_EQ(b.SA[0], plain.SA[0]);
        } else {
            EXPECT_DOUBLE_EQ(b.SA[0], plain.SA[0] - 2.0 * 1000.0);
            EXPECT_EQ(b.rhs[0], plain.rhs[0]);
        }
        // A column of two layers whose recharge enters layer 2; a cell with
        // IBOUND 0 takes none.
        Box col(2, 1, 1), flat(2, 1, 1);
        col.st.PAKETCOM.RCHON = true;
        col.rech = {rate}, col.crch = {0.25}, col.irch = {2};
        col.c = flat.c = {0.5, 0.5};
        col.assemble();
        flat.assemble();
        EXPECT_EQ(col.SA[0], flat.SA[0]);
        EXPECT_EQ(col.rhs[0], flat.rhs[0]);
        EXPECT_NE(col.SA[1] + col.rhs[1], flat.SA[1] + flat.rhs[1]);
        b.ibound = {0};
        b.assemble();
        EXPECT_EQ(b.SA[0], plain.SA[0]);
        EXPECT_EQ(b.rhs[0], plain.rhs[0]);
    }
}

TEST(MassTransport, ImmobileRegionWithoutTransferKeepsItsValue) {
    Box b(1, 1, 2, true);
    b.c = {0.7, 0.1};
    b.cim = {0.2, 0.3};
    b.assemble();
    EXPECT_EQ(b.IA[0], 2 * 2 + 2);
    EXPECT_EQ(b.slot(3, 0), 0.0);     // immobile rows: the coupling only, here 0
    EXPECT_EQ(b.slot_column(3, 0), 1);
    EXPECT_EQ(b.slot_column(1, 6), 3);  // the seventh slot of a mobile row
    const std::vector<double> x = b.solve();
    EXPECT_NEAR(x[2], 0.2, 1e-13);
    EXPECT_NEAR(x[3], 0.3, 1e-13);
}

TEST(MassTransport, FirstOrderDecayOfTheMobilePhase) {
    for (const int sw : {1, 0}) {
        Box b(1, 1, 1);
        b.decay = sw;
        b.rate = {0.1};
        b.c = {1.0};
        for (int step = 1; step <= 3; ++step) {
            b.assemble();
            const double before = b.mass();
            b.c = b.solve();
            EXPECT_NEAR(b.mass(), sw == 1 ? before / 1.1 : before, 1e-12 * before) << step;
        }
    }
}

TEST(MassTransport, CellOutsideTheSystemHasAnEmptyRow) {
    Box b(1, 1, 3);
    b.icbund[1] = 0;
    b.dm.assign(3, 1.0e-3);
    b.c = {1.0, 0.5, 0.0};
    b.assemble();
    EXPECT_EQ(b.SA[1], 0.0);
    EXPECT_EQ(b.IA[2] - b.IA[1], 6);
    for (int s = 0; s < 6; ++s) EXPECT_EQ(b.slot_column(2, s), 0);
    EXPECT_EQ(b.slot_column(1, 3), 0);  // its neighbours do not couple to it
}

}  // namespace
}  // namespace brisol_test

namespace brisol_test {
namespace {

// The stress packages on one cell at c = 0.5: each term against the same
// assembly without it (water 1000 kg/m3 for every entering fluid).
TEST(MassTransport, SourcesAndSinks) {
    struct Case {
        const char* what;
        std::function<void(State&)> on;
        std::vector<double> well, drn, riv, ghb;
        double ddiag, drhs;
    };
    const int W = WellFields{1}.length();
    auto well = [W](double q, double ql, double cin) {
        std::vector<double> r(std::size_t(W), 0.0);
        r[0] = 1, r[1] = 1, r[2] = 1, r[3] = q, r[4] = ql, r[5] = cin;
        return r;
    };
    const std::vector<double> none;
    const std::vector<Case> cases = {
        {"injection well", [](State& s) { s.PAKETCOM.WELLON = true; }, well(2.0, 2.0, 0.25), none,
         none, none, 0.0, -2.0 * 0.25 * 1000.0},
        {"production well", [](State& s) { s.PAKETCOM.WELLON = true; }, well(-2.0, -2.0, 0.0),
         none, none, none, -2.0 * 1000.0, 0.0},
        {"probe well (negative column)", [](State& s) { s.PAKETCOM.WELLON = true; },
         [&] { auto r = well(2.0, 2.0, 0.25); r[2] = -1; return r; }(), none, none, none, 0.0, 0.0},
        {"drain", [](State& s) { s.PAKETCOM.DRAINON = true; s.STEUERCOM.NDRAIN = 1; }, none,
         {1, 1, 1, 0, 0, -3.0, 0.0, 0.0}, none, none, -3.0 * 1000.0, 0.0},
        {"gaining river", [](State& s) { s.PAKETCOM.RIVERON = true; s.STEUERCOM.NRIVER = 1; },
         none, none, {1, 1, 1, 0, 0, 0, 4.0, 0.1}, none, 0.0, -4.0 * 0.1 * 1000.0},
        {"losing river", [](State& s) { s.PAKETCOM.RIVERON = true; s.STEUERCOM.NRIVER = 1; },
         none, none, {1, 1, 1, 0, 0, 0, -4.0, 0.1}, none, -4.0 * 1000.0, 0.0},
        {"boundary inflow", [](State& s) { s.PAKETCOM.GHBON = true; s.STEUERCOM.NBOUND = 1; },
         none, none, none, {1, 1, 1, 0, 0, 1.5, 0.2, 0.0}, 0.0, -1.5 * 0.2 * 1000.0},
        {"boundary outflow", [](State& s) { s.PAKETCOM.GHBON = true; s.STEUERCOM.NBOUND = 1; },
         none, none, none, {1, 1, 1, 0, 0, -1.5, 0.2, 0.0}, -1.5 * 1000.0, 0.0},
        {"gas boundary and a liquid component", [](State& s) {
             s.PAKETCOM.GHBON = true;
             s.STEUERCOM.NBOUND = 1;
         },
         none, none, none, {-1, 1, 1, 0, 0, -1.5, 0.2, 0.0}, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Box b(1, 1, 1), plain(1, 1, 1);
        b.c = plain.c = {0.5};
        c.on(b.st);
        b.st.STEUERCOM.NWELLS = c.well.empty() ? 0 : 1;
        b.number();
        MasseqArgs a = b.args();
        a.well = c.well, a.drn = c.drn, a.riv = c.riv, a.ghb = c.ghb;
        MASSEQ(b.st, *b.st.properties, a);
        plain.assemble();
        EXPECT_NEAR(b.SA[0] - plain.SA[0], c.ddiag, 1e-9);
        EXPECT_NEAR(b.rhs[0] - plain.rhs[0], c.drhs, 1e-9);
    }
}

// Evapotranspiration of at most 2 per time unit from the water table
// h = p / (rho g) + z = 1e5 / (1000 x 9.81) + 0.5 m below a surface at 20 m
// with an extinction depth of 20 m: rate (h - 20 + 20) / 20 x (-2), removing
// the cell's mass fraction up to the limit 0.3.
TEST(MassTransport, Evapotranspiration) {
    Box b(1, 1, 1), plain(1, 1, 1);
    b.c = plain.c = {0.5};
    b.st.PAKETCOM.EVTON = true;
    std::vector<double> evtr{-2.0}, evtc{0.3}, surf{20.0}, exdp{20.0};
    std::vector<int> ievt{1};
    b.number();
    MasseqArgs a = b.args();
    a.evtr = evtr, a.evtc = evtc, a.surf = surf, a.exdp = exdp, a.ievt = ievt;
    MASSEQ(b.st, *b.st.properties, a);
    plain.assemble();
    const double h = 1.0e5 / 1000.0 / double(9.81f) + 0.5;
    const double q = h / 20.0 * -2.0;
    EXPECT_NEAR(b.rhs[0] - plain.rhs[0], -q * 1000.0 * 0.3, 1e-9);
    EXPECT_EQ(b.SA[0], plain.SA[0]);
}

}  // namespace
}  // namespace brisol_test

namespace brisol_test {
namespace {

// Component 2 (liquid) linked to the gas component 1 solved before it: its
// old level becomes c(1) rho_g / K / rho, K the partition coefficient of 1.
// Component 1 linked to a later liquid component 2 gets the implicit term
// -(1 - S) rho K theta V / dt on its diagonal instead.
TEST(MassTransport, PhaseEquilibriumOfLinkedComponents) {
    Box b(1, 1, 1);
    auto& sc = b.st.STEUERCOM;
    sc.N_ncomp = sc.N_comptot = 2;
    sc.NPhase = 2;
    auto& kl = b.st.KOMPLIST;
    kl.GASLIST[0] = 1, kl.LIQLIST[0] = 0;
    kl.LIQLIST[1] = 2, kl.GASLIST[1] = -1;
    b.st.STOFFDAT.MAXFRAC[2] = 1.0;
    b.st.STOFFDAT.RHOGAS0 = 1.2;
    b.st.STEUERZUS.ZCONST = 1.0;
    std::vector<double> c{0.3, 0.05}, retard{0.3, 0.3}, sp1{2.0, 0.0}, zero2{0.0, 0.0}, sw{0.6};
    b.number();
    MasseqArgs a = b.args();
    a.k = 2, a.cold = std::span(c).subspan(1, 1), a.ccur = a.cold;
    a.cold_all = c, a.cnew_all = c, a.ccur_all = c, a.cprev_all = c, a.retard = retard;
    a.sp1 = sp1, a.sp2 = zero2, a.rate = zero2, a.cimold_all = zero2, a.cimdens_all = zero2;
    a.crch_all = zero2, a.sw = sw, a.swold = sw;
    const double rg = rhog(b.st, *b.st.properties, b.p, 1, c);
    ASSERT_GT(rg, 0.1);
    MASSEQ(b.st, *b.st.properties, a);
    EXPECT_NEAR(c[1], 0.3 * rg / 2.0 / 1000.0, 1e-15);
    // The liquid component 1 with the later gas component 2.
    kl.LIQLIST[0] = 1, kl.GASLIST[0] = -2, kl.GASLIST[1] = 2, kl.LIQLIST[1] = 0;
    c = {0.05, 0.3};
    sp1 = {0.0, 3.0};  // the partition coefficient of the gas component 2
    a.k = 1, a.cold = std::span(c).subspan(0, 1), a.ccur = a.cold;
    MASSEQ(b.st, *b.st.properties, a);
    const double storage = -1000.0 * 0.3;
    EXPECT_NEAR(b.SA[0], storage - (1.0 - 0.6) * 1000.0 * 3.0 * 0.3 * 1.0 / 1.0, 1e-9);
    EXPECT_EQ(c[0], 0.05);
}

}  // namespace
}  // namespace brisol_test

namespace brisol_test {
namespace {

// Fully implicit advection without dispersion along a row of 1 m cells
// between a fixed inlet at 1 and a fixed outlet: the face values come from
// the old level, the implicit weights from the iterate. Where the iterate's
// two values put the face value at the downstream cell (the front moved on
// by the exact Courant-1 step, or an even old level under a falling iterate)
// the unlimited rows lose their diagonal; the limited rows stay diagonally
// dominant and, at the iterate, carry the same flows as the unlimited ones.
TEST(MassTransport, ImplicitAdvectionRowsStayDiagonallyDominant) {
    struct Case {
        const char* what;
        double cnoad, flow;  // the storage is 300 kg per time unit
        std::vector<double> old, iterate;
    };
    const std::vector<Case> cases = {
        {"front moved on by the Courant-1 step", 1.0, 300.0, {1, 1, 1, 1, 0, 0, 0, 0, 0, 0},
         {1, 1, 1, 1, 1, 0, 0, 0, 0, 0}},
        {"even old level, falling iterate", 1.0, 300.0, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         {1, 0.4, 0.16, 0.064, 0.0256, 0.01, 0.004, 0.0016, 0.0006, 0}},
        {"half implicit at Courant 2", 0.5, 600.0, {1, 1, 1, 1, 0, 0, 0, 0, 0, 0},
         {1, 1, 1, 1, 1, 1, 0, 0, 0, 0}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const std::size_t n = k.old.size();
        Box b(1, 1, int(n));
        b.st.STEUERCOM.cno = 1.0, b.st.STEUERCOM.cnoad = k.cnoad;
        b.icbund.front() = b.icbund.back() = -1;
        b.qc.assign(n, k.flow);
        b.qc.back() = 0.0;
        b.c = k.old;
        b.number();
        std::vector<double> iterate = k.iterate, share(n, 0.0);
        struct Rows {
            std::vector<double> SA, rhs;
            std::vector<int> IA;
        };
        auto rows = [&](bool limited) {
            MasseqArgs a = b.args();
            a.ccur = iterate, a.ccur_all = iterate;
            if (limited) a.downshare = share;
            MASSEQ(b.st, *b.st.properties, a);
            return Rows{b.SA, b.rhs, b.IA};
        };
        // Per unknown row: |diagonal| - sum |couplings|, and the residual at the iterate.
        auto judge = [&](const Rows& r, std::vector<double>& margin, std::vector<double>& residual) {
            margin.assign(n, 0.0), residual.assign(n, 0.0);
            for (std::size_t m = 1; m + 1 < n; ++m) {
                margin[m] = std::abs(r.SA[m]);
                residual[m] = r.SA[m] * iterate[m] - r.rhs[m];
                for (int p = r.IA[m]; p < r.IA[m + 1]; ++p) {
                    const int col = r.IA[std::size_t(p - 1)];
                    if (col == 0) continue;
                    margin[m] -= std::abs(r.SA[std::size_t(p - 1)]);
                    residual[m] += r.SA[std::size_t(p - 1)] * iterate[std::size_t(col)];  // unknown u: cell u
                }
            }
        };
        std::vector<double> m0, r0, m1, r1;
        judge(rows(false), m0, r0);
        judge(rows(true), m1, r1);
        EXPECT_LT(*std::min_element(m0.begin(), m0.end()), -100.0);  // the fault the case shows
        for (std::size_t m = 1; m + 1 < n; ++m) {
            SCOPED_TRACE("cell " + std::to_string(m));
            EXPECT_GE(m1[m], -1e-9);
            EXPECT_NEAR(r1[m], r0[m], 1e-9);
        }
    }
}

}  // namespace
}  // namespace brisol_test
