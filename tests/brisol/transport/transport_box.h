// A box of 1 m cells for the transport assembly tests: 0.3 porosity, water of
// 1000 kg/m3 and one tracer that does not change the density, every array
// MASSEQ takes, the numbering of the cells that are unknowns, and a solve of
// the assembled system (its empty positions dropped) with LBCGSOLVE.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "brisol/flowsolution/sparse_solver.h"
#include "brisol/transport/mass_transport.h"

namespace brisol_test {

// The signature is that of the density callback MASSEQ takes. Its arguments stay unnamed because
// the value does not depend on pressure or concentration, and 1000 has to agree with DENS and with
// the factor in mass().
inline double water(const brisol::State&, brisol::PropertyTables&, std::span<const double>, int,
                    std::span<const double>) {
    return 1000.0;
}
inline double water_k(const brisol::State&, brisol::PropertyTables&, std::span<const double>, int,
                      std::span<const double>, int) {
    return 1000.0;
}

// A test changes the public arrays after construction and then calls step(). Cell m is (layer *
// nrow + row) * ncol + column, all from 0. Matrix rows follow the cells, row m for the mobile and
// n + m for the immobile value, while matrix columns hold the numbers given by number().
struct Box {
    brisol::State st;
    int nlay, nrow, ncol;
    std::size_t n, rows;
    bool dual;
    std::vector<double> ones, zero, theta, al, dm, retard, c, cim, rhs, SA, x0, qr, qc, ql, fr, fc,
        fl, p, zc, cond, rate, transfer, thetaim, rech, crch, sp1, trpt, trpv, rhob, none;
    std::vector<int> IA, icbund, supp, ibound, nbr, irch, izero, rpdom, unknown;
    int decay = 0, isotherm = 0, imoffset = 0;
    double dt = 1.0;
    Box(int nlay_, int nrow_, int ncol_, bool dual_ = false)
        : nlay(nlay_), nrow(nrow_), ncol(ncol_), dual(dual_) {
        brisol::preset_records(st);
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
                        &fc, &fl, &p, &zc, &rate, &transfer, &thetaim, &sp1})
            v->assign(n, 0.0);
        // A storage coefficient equal to the porosity means no sorption; a test with sorption has
        // to replace retard.
        ones.assign(n, 1.0), theta.assign(n, 0.3), retard.assign(n, 0.3), p.assign(n, 1.0e5);
        thetaim.assign(n, 0.1);
        trpt.assign(std::size_t(nlay), 0.1), trpv.assign(std::size_t(nlay), 0.1);
        rhob.assign(std::size_t(nlay), 1600.0);
        // The integer division gives the layer from 0, so the centres lie at 0.5, -0.5, -1.5 and
        // so on downwards.
        for (std::size_t m = 0; m < n; ++m) zc[m] = -double(m / std::size_t(nrow * ncol)) + 0.5;
        rhs.assign(rows, 0.0), x0.assign(rows, 0.0);
        // Each row has its diagonal and seven further positions, plus one spare entry after the
        // diagonals: rows + 1 + 7 * rows.
        SA.assign(rows * 8 + 1, 0.0), IA.assign(rows * 8 + 1, 0);
        cond.assign(3 * n, 0.0);
        icbund.assign(n, 1), supp.assign(n, 0), ibound.assign(n, 1), rpdom.assign(n, 1);
        rech.assign(std::size_t(nrow * ncol), 0.0), crch.assign(std::size_t(nrow * ncol), 0.0);
        irch.assign(std::size_t(nrow * ncol), 1), izero.assign(std::size_t(nrow * ncol), 0);
        nbr.assign(6 * n, 0), unknown.assign(n, 0);
    }
    // Unknown numbers of the cells in the system and the six neighbour lists.
    void number() {
        // Fixed cells get 0 and the others count from 1 in cell order, so icbund of -1, 1, 1, -1
        // gives 0, 1, 2, 0.
        int count = 0;
        for (std::size_t m = 0; m < n; ++m)
            unknown[m] = icbund[m] > 0 && supp[m] >= 0 ? ++count : 0;
        // The immobile unknowns follow all mobile ones: with 80 mobile unknowns, the cell numbered
        // 5 has its immobile value at number 85.
        imoffset = count;
        const int row = ncol, lay = nrow * ncol;
        for (int k = 0; k < nlay; ++k)
            for (int i = 0; i < nrow; ++i)
                for (int j = 0; j < ncol; ++j) {
                    const int m = (k * nrow + i) * ncol + j;
                    auto u = [&](int x) { return unknown[std::size_t(x)]; };
                    const std::size_t s = std::size_t(m);
                    // Six slices of n entries: previous and next row, previous and next column,
                    // layer above and below. An entry is 0 both at the edge of the box and beside
                    // a cell that is no unknown.
                    nbr[0 * n + s] = i > 0 ? u(m - row) : 0;
                    nbr[1 * n + s] = i + 1 < nrow ? u(m + row) : 0;
                    nbr[2 * n + s] = j > 0 ? u(m - 1) : 0;
                    nbr[3 * n + s] = j + 1 < ncol ? u(m + 1) : 0;
                    nbr[4 * n + s] = k > 0 ? u(m - lay) : 0;
                    nbr[5 * n + s] = k + 1 < nlay ? u(m + lay) : 0;
                }
    }
    // The old, current and new concentrations all refer to c, so a step is one assembly from the
    // values of the previous step, without iteration.
    brisol::MasseqArgs args() {
        brisol::MasseqArgs a;
        a.dt = dt, a.diffus = dm, a.altrans = al, a.trpt = trpt, a.trpv = trpv;
        a.theta = theta, a.delr = ones, a.delc = ones, a.thick = ones, a.retard = retard;
        a.cold = c, a.rhs = rhs, a.SA = SA, a.IA = IA, a.qr = qr, a.qc = qc, a.ql = ql;
        a.icbund = icbund, a.fr = fr, a.fc = fc, a.fl = fl, a.supp = supp, a.ibound = ibound;
        a.pnew = p, a.pold = p, a.ccur = c, a.imoffset = imoffset;
        a.rech = rech, a.irch = irch, a.crch = crch, a.evtr = zero, a.evtc = zero, a.ievt = izero;
        a.riv = none, a.well = none, a.ghb = none, a.drn = none;
        a.isotherm = isotherm, a.rhob = rhob, a.sp1 = sp1, a.sp2 = zero, a.rate = rate;
        a.surf = zero, a.exdp = zero, a.decay = decay, a.zcentre = zc;
        a.far = ones, a.fac = ones, a.fal = ones, a.fcell = ones, a.cond = cond, a.allong = al;
        a.nbr = nbr, a.x0 = x0, a.k = 1, a.cold_all = c, a.density = water, a.heatflag = 0;
        a.crch_all = crch, a.sw = ones, a.swold = ones, a.thetaim = thetaim;
        a.transfer = transfer, a.cimold_all = cim, a.cnew_all = c, a.ccur_all = c;
        a.rpdom = rpdom, a.cimdens_all = cim, a.cimcur = cim, a.compdensity = water_k;
        a.cprev_all = c, a.iteration = 1;
        return a;
    }
    void assemble() {
        // The numbering has to come before args(), which copies imoffset by value. Repeating it
        // here picks up changes a test made to icbund or supp.
        number();
        MASSEQ(st, *st.properties, args());
    }
    // Off-diagonal slot s of row r (1-based row).
    double slot(std::size_t r, int s) { return SA[std::size_t(IA[r - 1] - 1 + s)]; }
    // IA holds the 1-based row starts first and the column numbers behind them; s counts from 0. A
    // column of 0 marks an empty position.
    int slot_column(std::size_t r, int s) { return IA[std::size_t(IA[r - 1] - 1 + s)]; }
    // Solves the rows of the unknowns (empty positions dropped); returns every
    // row's new value, the start value where a row is not an unknown.
    std::vector<double> solve() {
        // Rows are picked by cell but columns are copied unchanged, so this list must keep the
        // order of number(): mobile unknowns first, then the immobile ones.
        std::vector<std::size_t> keep;
        for (std::size_t m = 0; m < n; ++m)
            if (unknown[m] > 0) keep.push_back(m);
        if (dual)
            for (std::size_t m = 0; m < n; ++m)
                if (unknown[m] > 0) keep.push_back(n + m);
        const std::size_t nu = keep.size();
        std::vector<double> sa(nu + 1 + 8 * nu, 0.0), b(nu), x(nu);
        std::vector<int> ia(nu + 1 + 8 * nu, 0);
        // Positions are 1-based: nu diagonals, one spare entry, then the off-diagonals. With 80
        // unknowns the first one goes to position 82, which is index 81.
        int w = int(nu) + 2;
        for (std::size_t r = 0; r < nu; ++r) {
            const std::size_t old = keep[r];
            sa[r] = SA[old], b[r] = rhs[old], x[r] = x0[old];
            ia[r] = w;
            // The end of a row is the start of the next, so the last row reads the closing pointer
            // behind the row starts.
            for (int q = IA[old]; q < IA[old + 1]; ++q)
                if (IA[std::size_t(q - 1)] > 0) {
                    sa[std::size_t(w - 1)] = SA[std::size_t(q - 1)];
                    ia[std::size_t(w - 1)] = IA[std::size_t(q - 1)];
                    ++w;
                }
        }
        // Closes the last row; w is now one past the last filled position, hence the w - 1 in the
        // call below.
        ia[nu] = w;
        std::vector<std::vector<double>> work(7, std::vector<double>(nu));
        brisol::SolverWork sw{work[0], work[1], work[2], work[3], work[4], work[5], work[6]};
        std::vector<double> offset(nu, 0.0);
        int code = 0;
        double xmax = 0, dxmax = 0;
        brisol::LBCGSOLVE(st, int(nu), b, x, sa, ia, code, sw, 1.0e-15, xmax, dxmax, 0.0, w - 1,
                          int(sa.size()), 2000, 0, offset, 0);
        // A failed check is recorded but does not stop the test, so the values are returned even
        // then.
        EXPECT_GT(code, 0);
        std::vector<double> all(x0.begin(), x0.end());
        for (std::size_t r = 0; r < nu; ++r) all[keep[r]] = x[r];
        return all;
    }
    // One step: assemble and solve, the new mobile (and immobile) values kept.
    void step() {
        assemble();
        const std::vector<double> all = solve();
        for (std::size_t m = 0; m < n; ++m) {
            // Cells that are no unknowns keep their value; otherwise the start value from x0 would
            // overwrite a fixed concentration.
            if (unknown[m] == 0) continue;
            c[m] = all[m];
            if (dual) cim[m] = all[n + m];
        }
    }
    // Mobile mass in cells of 1 m3, fixed cells included and immobile mass left out. A cell with c
    // = 1 and storage coefficient 0.3 counts 300 kg.
    double mass() const {
        double s = 0.0;
        for (std::size_t m = 0; m < n; ++m) s += 1000.0 * retard[m] * c[m];
        return s;
    }
};

}  // namespace brisol_test
