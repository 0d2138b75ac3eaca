// Fixture of the two-phase and gas rows: a small grid with every array of the
// flow system, water of constant density, an ideal gas of constant viscosity
// (rho = p RHOG / 1e5 at 0 °C), one rock-type domain and the numbering,
// assembly, solve and write-back of one flow iteration.
#pragma once

#include <cmath>
#include <vector>

#include "brisol/flowsolution/flow_system.h"
#include "brisol/flowsolution/newton_rows.h"
#include "brisol/flowsolution/sparse_solver.h"
#include "brisol/flowsolution/unknown_numbering.h"
#include "brisol/flowsolution/write_back.h"
#include "flowsolution_fixture.h"

namespace brisol::testing {

inline constexpr double G = 9.8100004196167;
inline constexpr double RHOW = 1000.0;
inline constexpr double ETAW = 1.0E-3;
inline constexpr double RHOG = 1.25;  // gas density at 1 bar and 0 °C
inline constexpr double ETAG = 1.8E-5;

/// Gas of the fixture: ideal, of constant viscosity, at 0 °C; saturation
/// unknowns scaled by 1e-5.
inline void ideal_gas_at_zero_degrees(State& st) {
    st.TEMPKON.TCONST = 0.0;
    st.STOFFDAT.RHOGAS0 = RHOG;
    st.STOFFDAT.ETASATX = ETAG;
    st.STEUERZUS.ZCONST = 1.0;
    st.STOFFDAT.PSCALE = 1.0E-5;
}

class TwoPhaseTest : public FlowSolutionTest {
  public:
    // Cells 10 m along rows (toward the next column), 4 m toward the next
    // row, 2 m thick, centres at z = 0, k = 1e-12 m2, porosity 0.25.
    void model(int nrow, int ncol, int nlay, int nphase = 2) {
        grid(nrow, ncol, nlay, nphase);
        STEUERCOM& sc = st->STEUERCOM;
        sc.MAXITER = 20;
        ideal_gas_at_zero_degrees(*st);
        st->STOFFDAT.eps_P = 1.0;
        domain({{0.1, 1.0, 0.0, 1.0}, {0.5, 0.4, 0.2, 0.5}, {1.0, 0.0, 1.0, 0.1}}, 0.1, 0.95);
        n = sc.NCELL;
        const auto N = std::size_t(n);
        delc.assign(N, 4.0);
        delr.assign(N, 10.0);
        thick.assign(N, 2.0);
        z.assign(N, 0.0);
        for (int m = 1; m <= n; ++m) z[std::size_t(m - 1)] = -2.0 * ((m - 1) / (sc.NCOL * sc.NROW));
        perm.assign(N, 1.0E-12);
        plold.assign(N, 2.0E5);
        pl = plold;
        pgold.assign(N, 2.2E5);
        pg = pgold;
        swold.assign(N, 0.5);
        sw = swold;
        conc.assign(N, 0.0);
        fy.assign(N, 1.0);
        fx.assign(N, 1.0);
        fz.assign(N, 1.0E-12 / 2.0);
        ay.assign(N, 10.0 * 2.0);
        ax.assign(N, 4.0 * 2.0);
        az.assign(N, 40.0);
        btw.assign(N, 2.0);
        s1.assign(N, 0.0);
        s2.assign(N, 0.25 * 40.0);
        ibound.assign(15 * N, 0);
        for (std::size_t c = 0; c < 2 * N; ++c) ibound[c] = 1;
        irock.assign(3 * N, 1);
        for (std::size_t c = 2 * N; c < 3 * N; ++c) irock[c] = 0;
        flag.assign(N, 0);
        lists.assign(12 * N, 0);
        offsets.assign(3 * N, 0);
        sa.assign(20 * N + 1, 0.0);
        ia.assign(20 * N + 1, 0);
        rhs.assign(3 * N, 0.0);
        x0.assign(3 * N, 0.0);
        cf.assign(6 * N, 0.0);
        gf.assign(6 * N, 0.0);
        rhsout.assign(3 * N, 0.0);
        residual.assign(3 * N, 0.0);
        rho.assign(N, 0.0);
        eta.assign(N, 0.0);
        areal.assign(N, 0.0);
        arealint.assign(N, 1);
        const int nc = sc.N_comptot;
        well.assign(std::size_t(23 + nc), 0.0);
        drain.assign(std::size_t(7 + nc), 0.0);
        river.assign(std::size_t(7 + nc), 0.0);
        ghb.assign(std::size_t(7 + nc), 0.0);
    }

    FlowSystemArrays arrays() {
        FlowSystemArrays f;
        f.geometry = {{delc, delr}, thick, z, perm};
        f.levels = {plold, pl, pgold, pg, swold, sw, conc, conc};
        f.faces = {fy, fx, fz, ay, ax, az, btw};
        f.area = {areal, arealint, conc, arealint, areal, areal, areal, flag};
        f.S1 = s1;
        f.S2 = s2;
        f.lists = {well, drain, river, ghb};
        f.IBOUND = ibound;
        f.IROCK = std::span<const int>(irock).subspan(0, std::size_t(n));
        f.neighbours = lists;
        f.SA = sa;
        f.IA = ia;
        f.rhs = rhs;
        f.x0 = x0;
        f.CF = cf;
        f.GF = gf;
        f.rhsout = rhsout;
        f.residual = residual;
        f.rho = rho;
        f.eta = eta;
        return f;
    }

    // Numbers the unknowns of the current codes and builds `a`.
    void number() {
        a = arrays();
        int nggg = 0, nggs = 0;
        const auto N = std::size_t(n);
        if (st->STEUERCOM.NPhase >= 2) {
            NUMUNK(*st, a.nL, ibound, std::span<int>(lists).subspan(0, 6 * N), offsets, 1, {}, nggg,
                   nggs, std::span<int>(lists).subspan(6 * N),
                   std::span<int>(ibound).subspan(3 * N), irock, 0);
        } else {
            NUMUNK(*st, a.nL, ibound, lists, offsets, 1, {}, nggg, nggs, {}, {}, {}, 0);
        }
        a.nG = nggg;
        a.nS = nggs;
    }

    // Assembles and compacts the system at the current fields.
    void assemble(double dt) {
        const int nL = a.nL, nG = a.nG, nS = a.nS;
        a = arrays();
        a.nL = nL, a.nG = nG, a.nS = nS;
        FLOWSYSTEM(*st, *pt, dt, a);
        ASSERT_EQ(st->STEUERCOM.IRETRYFLOW, 0);
    }

    // Solves the compacted system for b and writes the solution back; returns
    // the largest pressure change.
    double solve_and_write(std::span<const double> b, std::vector<double>& acc) {
        const auto N = std::size_t(a.ngg);
        std::vector<std::vector<double>> w(7, std::vector<double>(N));
        const SolverWork work{w[0], w[1], w[2], w[3], w[4], w[5], w[6]};
        std::vector<double> x(N, 0.0);
        int code = 0;
        double xMax = 0.0, dxMax = 0.0;
        LBCGSOLVE(*st, a.ngg, b, x, sa, ia, code, work, 1.0E-10, xMax, dxMax, 0.0, a.last,
                  int(sa.size()), 2000, 0, x0, 1);
        EXPECT_GE(code, 1);
        FlowChanges changes;
        LowPressureRecord low;
        const std::vector<double> plit = pl, pgit = pg, swit = sw;
        acc.resize(std::max(acc.size(), N), 0.0);
        feldoutps(*st, 0, a.nL, a.nG, a.nS, x, pl, pg, sw, ibound, plit, pgit, swit, x0, irock, acc,
                  changes, low);
        return std::max(changes.dPL, changes.dPG);
    }

    // Value of the compacted matrix at (row i, column j), 1-based; 0 if absent.
    double entry(int i, int j) const {
        if (i == j) return sa[std::size_t(i - 1)];
        for (int k = ia[std::size_t(i - 1)]; k < ia[std::size_t(i)]; ++k)
            if (ia[std::size_t(k - 1)] == j) return sa[std::size_t(k - 1)];
        return 0.0;
    }

    int n = 0;
    std::vector<double> delc, delr, thick, z, perm, plold, pl, pgold, pg, swold, sw, conc, fy, fx,
        fz, ay, ax, az, btw, s1, s2, sa, rhs, x0, cf, gf, rhsout, residual, rho, eta, areal, well, drain,
        river, ghb;
    std::vector<int> ibound, irock, flag, lists, offsets, ia, arealint;
    FlowSystemArrays a;
};

}  // namespace brisol::testing
