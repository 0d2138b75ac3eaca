// MASSEQ on small boxes of 1 m cells, 0.3 porosity, water of 1000 kg/m3 and
// a tracer that does not change the density: a closed box keeps its mass
// over several solved steps, decay against c/(1 + λΔt), conductances against
// ρ Dm θ by hand, and the row structure of fixed, inactive and immobile cells.
#include "brisol/transport/mass_transport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numeric>
#include <vector>

#include "brisol/flowsolution/sparse_solver.h"

namespace brisol_test {
namespace {

using namespace brisol;

double water(const State&, PropertyTables&, std::span<const double>, int, std::span<const double>) {
    return 1000.0;
}
double water_k(const State&, PropertyTables&, std::span<const double>, int,
               std::span<const double>, int) {
    return 1000.0;
}

struct Box {
    State st;
    std::size_t n, rows;
    bool dual;
    std::vector<double> ones, zero, theta, al, dm, retard, c, cim, rhs, SA, x0, qr, qc, ql, fr, fc,
        fl, p, zc, cond, rate, transfer, thetaim, rech, crch, well, none;
    std::vector<int> IA, icbund, supp, ibound, nbr, irch, izero, rpdom;
    int decay = 0;
    double dt = 1.0;
    Box(int nlay, int nrow, int ncol, bool dual_ = false) : dual(dual_) {
        preset_records(st);
        auto& sc = st.STEUERCOM;
        sc.NLAY = nlay, sc.NROW = nrow, sc.NCOL = ncol;
        sc.NCELL = nlay * nrow * ncol;
        sc.N_ncomp = sc.N_comptot = 1;
        sc.IHEAT = 0;
        sc.IDUAL = dual ? 1 : 0;
        sc.NPhase = 0;
        sc.cno = 0.5, sc.cnoad = 0.5;
        st.KOMPLIST.LIQLIST[0] = 1;
        st.STOFFDAT.DENS[0] = st.STOFFDAT.DENS[1] = 1000.0;
        st.STOFFDAT.MAXFRAC[1] = 0.0;  // no density dependence on the tracer
        n = std::size_t(sc.NCELL);
        rows = dual ? 2 * n : n;
        for (auto* v : {&ones, &zero, &theta, &al, &dm, &retard, &c, &cim, &qr, &qc, &ql, &fr,
                        &fc, &fl, &p, &zc, &rate, &transfer, &thetaim})
            v->assign(n, 0.0);
        ones.assign(n, 1.0), theta.assign(n, 0.3), retard.assign(n, 0.3), p.assign(n, 1.0e5);
        thetaim.assign(n, 0.1);
        for (std::size_t m = 0; m < n; ++m) zc[m] = -double(m / std::size_t(nrow * ncol)) + 0.5;
        rhs.assign(rows, 0.0), x0.assign(rows, 0.0);
        SA.assign(rows * 8 + 1, 0.0), IA.assign(rows * 8 + 1, 0);
        cond.assign(3 * n, 0.0);
        icbund.assign(n, 1), supp.assign(n, 0), ibound.assign(n, 1), rpdom.assign(n, 1);
        rech.assign(std::size_t(nrow * ncol), 0.0), crch.assign(std::size_t(nrow * ncol), 0.0);
        irch.assign(std::size_t(nrow * ncol), 1), izero.assign(std::size_t(nrow * ncol), 0);
        // Neighbour unknowns: every cell is an unknown with its own number.
        nbr.assign(6 * n, 0);
        for (int k = 0; k < nlay; ++k)
            for (int i = 0; i < nrow; ++i)
                for (int j = 0; j < ncol; ++j) {
                    const std::size_t m = std::size_t((k * nrow + i) * ncol + j);
                    const int num = int(m) + 1;
                    const int row = ncol, lay = nrow * ncol;
                    if (i > 0) nbr[0 * n + m] = num - row;
                    if (i + 1 < nrow) nbr[1 * n + m] = num + row;
                    if (j > 0) nbr[2 * n + m] = num - 1;
                    if (j + 1 < ncol) nbr[3 * n + m] = num + 1;
                    if (k > 0) nbr[4 * n + m] = num - lay;
                    if (k + 1 < nlay) nbr[5 * n + m] = num + lay;
                }
    }
    MasseqArgs args() {
        MasseqArgs a;
        a.dt = dt, a.diffus = dm, a.altrans = al, a.trpt = std::span(ones).first(1);
        a.trpv = std::span(ones).first(1);
        a.theta = theta, a.delr = ones, a.delc = ones, a.thick = ones, a.retard = retard;
        a.cold = c, a.rhs = rhs, a.SA = SA, a.IA = IA, a.qr = qr, a.qc = qc, a.ql = ql;
        a.icbund = icbund, a.fr = fr, a.fc = fc, a.fl = fl, a.supp = supp, a.ibound = ibound;
        a.pnew = p, a.pold = p, a.ccur = c, a.imoffset = int(n);
        a.rech = rech, a.irch = irch, a.crch = crch, a.evtr = zero, a.evtc = zero, a.ievt = izero;
        a.riv = none, a.well = none, a.ghb = none, a.drn = none;
        a.isotherm = 0, a.rhob = ones, a.sp1 = zero, a.sp2 = zero, a.rate = rate;
        a.surf = zero, a.exdp = zero, a.decay = decay, a.zcentre = zc;
        a.far = ones, a.fac = ones, a.fal = ones, a.fcell = ones, a.cond = cond, a.allong = al;
        a.nbr = nbr, a.x0 = x0, a.k = 1, a.cold_all = c, a.density = water, a.heatflag = 0;
        a.crch_all = crch, a.sw = ones, a.swold = ones, a.thetaim = thetaim;
        a.transfer = transfer, a.cimold_all = cim, a.cnew_all = c, a.ccur_all = c;
        a.rpdom = rpdom, a.cimdens_all = cim, a.cimcur = cim, a.compdensity = water_k;
        a.cprev_all = c, a.iteration = 1;
        return a;
    }
    void assemble() { MASSEQ(st, *st.properties, args()); }
    // Off-diagonal slot s of row r (1-based row).
    double slot(std::size_t r, int s) { return SA[std::size_t(IA[r - 1] - 1 + s)]; }
    int slot_column(std::size_t r, int s) { return IA[std::size_t(IA[r - 1] - 1 + s)]; }
    // Drops the empty positions (all cells are unknowns) and solves for the new level.
    std::vector<double> solve() {
        std::vector<double> sa(rows), x(x0);
        std::vector<int> ia(rows + 1);
        ia[0] = int(rows) + 2;
        sa.resize(rows + 1 + 8 * rows), ia.resize(rows + 1 + 8 * rows);
        std::copy(SA.begin(), SA.begin() + std::ptrdiff_t(rows), sa.begin());
        int w = int(rows) + 2;
        for (std::size_t i = 0; i < rows; ++i) {
            ia[i] = w;
            for (int q = IA[i]; q < IA[i + 1]; ++q)
                if (IA[std::size_t(q - 1)] > 0) {
                    sa[std::size_t(w - 1)] = SA[std::size_t(q - 1)];
                    ia[std::size_t(w - 1)] = IA[std::size_t(q - 1)];
                    ++w;
                }
        }
        ia[rows] = w;
        std::vector<std::vector<double>> work(6, std::vector<double>(rows));
        SolverWork sw{work[0], work[1], work[2], work[3], work[4], work[5]};
        std::vector<double> offset(rows, 0.0);
        int code = 0;
        double xmax = 0, dxmax = 0;
        LBCGSOLVE(st, int(rows), rhs, x, sa, ia, code, sw, 1.0e-15, xmax, dxmax, 0.0, w - 1,
                  int(sa.size()), 2000, 0, offset, 0);
        EXPECT_GT(code, 0);
        return x;
    }
    double mass() const {
        double s = 0.0;
        for (std::size_t m = 0; m < n; ++m) s += 1000.0 * retard[m] * c[m];
        return s;
    }
};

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
            EXPECT_DOUBLE_EQ(b.rhs[0], plain.rhs[0] - 2.0 * 0.25);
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
