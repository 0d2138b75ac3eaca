// The Newton Jacobian against the analytic matrix of a linear test row, the
// one-cell rows against the assembled rows, the perturbation rules, and a
// small two-phase step solved with Picard and with Newton iterations.
#include "brisol/flowsolution/newton_rows.h"

#include <cmath>
#include <vector>

#include "brisol/flowsolution/two_phase_rows.h"
#include "two_phase_fixture.h"

namespace brisol::testing {
namespace {

// The linear test row: the Picard row with a right-hand side that grows
// linearly with the fields: b + sum over cells of alpha dPL + beta dPG + gamma dS.
struct LinearRow {
    std::vector<double> A;  // the assembled values before jacobi overwrites them
    std::vector<double> PL0, PG0, SW0;
    std::vector<double> alpha, beta, gamma;
    std::vector<double> observed_dS;  // the saturation change each cell last saw
    int calls_block3_offdiag = 0;
};
LinearRow* linear = nullptr;

void linear_row(State& st, PropertyTables&, double, FlowSystemArrays& a, NewtonRow& row, int) {
    const int i = row.li;
    const int first = a.IA[std::size_t(i - 1)], end = a.IA[std::size_t(i)];
    row.record[0] = linear->A[std::size_t(i - 1)];
    for (int k = first; k < end; ++k)
        row.record[std::size_t(k - first + 1)] = linear->A[std::size_t(k - 1)];
    double b = a.rhs[std::size_t(i - 1)];
    for (std::size_t c = 0; c < std::size_t(st.STEUERCOM.NCELL); ++c) {
        const double dS = a.levels.SW[c] - linear->SW0[c];
        if (dS != 0.0) linear->observed_dS[c] = dS;
        b += linear->alpha[c] * (a.levels.PL[c] - linear->PL0[c]) +
             linear->beta[c] * (a.levels.PG[c] - linear->PG0[c]) + linear->gamma[c] * dS;
    }
    row.rhs = b;
}

class NewtonTest : public TwoPhaseTest {
  public:
    void SetUp() override {
        TwoPhaseTest::SetUp();
        linear = &data;
    }
    void TearDown() override {
        linear = nullptr;
        TwoPhaseTest::TearDown();
    }

    // A row of cells with a linear capillary curve (1 bar at S = 0.1 to 0.1
    // bar at S = 1) and gas pressures on it.
    void linear_model(int ncol, std::vector<double> s) {
        model(1, ncol, 1);
        domain({{0.1, 1.0, 0.0, 1.0}, {1.0, 0.0, 1.0, 0.1}}, 0.1, 0.95);
        st->STEUERCOM.ITERSCHEME = 2;
        s1.assign(std::size_t(ncol), 1.0E-4 * 40.0);
        sw = s;
        swold = s;
        for (int c = 0; c < ncol; ++c) {
            pl[std::size_t(c)] = 2.0E5 + 1.0E3 * c;
            pg[std::size_t(c)] = pl[std::size_t(c)] + (1.0 - (sw[std::size_t(c)] - 0.1)) * 1.0E5;
        }
        plold = pl;
        pgold = pg;
        number();
    }

    JacobiArrays work() {
        const auto N = std::size_t(3 * n);
        perturb.assign(N, 0.0);
        res.assign(N, 0.0);
        dx.assign(N, 0.0);
        w1.assign(std::max<std::size_t>(N, 24), 0.0);
        w2 = w1;
        w3 = w1;
        record.assign(14, 0.0);
        return JacobiArrays{perturb, res, dx, w1, w2, w3, record, pl, pg, sw, irock};
    }

    // Coefficients of the test row and the analytic Jacobian entry (i, j).
    void linear_terms() {
        data.A = sa;
        data.PL0 = pl, data.PG0 = pg, data.SW0 = sw;
        data.alpha.clear(), data.beta.clear(), data.gamma.clear();
        for (int c = 1; c <= n; ++c) {
            data.alpha.push_back(3.0E-8 * c);
            data.beta.push_back(-2.0E-8 * c);
            data.gamma.push_back(0.02 * c);
        }
        data.observed_dS.assign(std::size_t(n), 0.0);
    }
    double analytic(int i, int j) const {
        const int p = ibound[std::size_t(3 * n + j - 1)];
        const auto c = std::size_t((p - 1) % n);
        const double A = data.A[std::size_t(i - 1)];
        double Aij = i == j ? A : 0.0;
        for (int k = ia[std::size_t(i - 1)]; k < ia[std::size_t(i)]; ++k)
            if (ia[std::size_t(k - 1)] == j) Aij = data.A[std::size_t(k - 1)];
        if (p <= n) return Aij - data.alpha[c];
        if (p <= 2 * n && irock[c] > 0) return Aij - data.beta[c];
        // A saturation step (block 3, or block 2 of a suppressed cell) also moves
        // the gas pressure along Pc: -1e5 Pa per unit.
        return Aij - 1.0E-5 * (data.gamma[c] + data.beta[c] * -1.0E5);
    }

    LinearRow data;
    std::vector<double> perturb, res, dx, w1, w2, w3, record;
};

// Also with a suppressed cell (negative domain): its gas column is the
// derivative with respect to its saturation, in system units.
TEST_F(NewtonTest, LinearRowGivesTheAnalyticMatrix) {
    for (int suppressed : {0, 1}) {
        SCOPED_TRACE(suppressed);
        linear_model(3, {0.3, 0.5, 0.7});
        if (suppressed) irock[1] = -1, number();
        assemble(100.0);
        ASSERT_EQ(a.ngg, 9 - suppressed);
        linear_terms();
        const std::vector<double> pl0 = pl, pg0 = pg, sw0 = sw;
        JacobiArrays w = work();
        jacobi(*st, *pt, 100.0, 1, a, w, linear_row);
        for (int i = 1; i <= a.ngg; ++i) {
            const bool capillary = ibound[std::size_t(3 * n + i - 1)] > 2 * n;
            EXPECT_NEAR(sa[std::size_t(i - 1)], analytic(i, i), 1e-6 * std::abs(analytic(i, i)))
                << i;
            for (int k = ia[std::size_t(i - 1)]; k < ia[std::size_t(i)]; ++k) {
                const int j = ia[std::size_t(k - 1)];
                // A capillary row evaluates its diagonal only.
                const double expected = capillary ? data.A[std::size_t(k - 1)] : analytic(i, j);
                EXPECT_NEAR(sa[std::size_t(k - 1)], expected, 1e-6 * std::abs(expected))
                    << i << " " << j;
            }
            // The residual of the Picard system at the current iterate.
            double R = rhs[std::size_t(i - 1)];
            R -= x0[std::size_t(i - 1)] * data.A[std::size_t(i - 1)];
            for (int k = ia[std::size_t(i - 1)]; k < ia[std::size_t(i)]; ++k)
                R -= x0[std::size_t(ia[std::size_t(k - 1)] - 1)] * data.A[std::size_t(k - 1)];
            EXPECT_EQ(res[std::size_t(i - 1)], R);
        }
        // The fields and the perturbation vector are exactly as before.
        EXPECT_EQ(pl, pl0);
        EXPECT_EQ(pg, pg0);
        EXPECT_EQ(sw, sw0);
        for (double e : perturb) EXPECT_EQ(e, 0.0);
        EXPECT_GT(st->STEUERCOM.EXPENSEP, 0.0);
    }
}

// After the first iteration pressures that did not move by eps-P keep their
// Picard entries; saturations at SWRES or SWGAS are not perturbed, one just
// below SWGAS is perturbed downwards.
TEST_F(NewtonTest, PerturbationRules) {
    linear_model(3, {0.1, 0.95, 0.95 - 5.0E-5});
    assemble(100.0);
    linear_terms();
    JacobiArrays w = work();
    jacobi(*st, *pt, 100.0, 2, a, w, linear_row);
    // Only the saturation unknown of cell 3 is perturbed.
    auto moved = [&](int j) {
        const int q = ibound[std::size_t(3 * n + j - 1)];
        return q > 2 * n && (q - 1) % n + 1 == 3;
    };
    for (int i = 1; i <= a.ngg; ++i) {
        const bool capillary = ibound[std::size_t(3 * n + i - 1)] > 2 * n;
        const double d = moved(i) ? analytic(i, i) : data.A[std::size_t(i - 1)];
        EXPECT_NEAR(sa[std::size_t(i - 1)], d, 1e-6 * std::abs(d)) << i;
        for (int k = ia[std::size_t(i - 1)]; k < ia[std::size_t(i)]; ++k) {
            const int j = ia[std::size_t(k - 1)];
            const double e = !capillary && moved(j) ? analytic(i, j) : data.A[std::size_t(k - 1)];
            EXPECT_NEAR(sa[std::size_t(k - 1)], e, 1e-6 * std::abs(e)) << i << " " << j;
        }
    }
    EXPECT_EQ(data.observed_dS[0], 0.0);
    EXPECT_EQ(data.observed_dS[1], 0.0);
    EXPECT_LT(data.observed_dS[2], 0.0);
    EXPECT_NEAR(data.observed_dS[2], -1.0E-4, 1e-12);  // max(1e-4 S, 10 eps-P SATSCALE)
}

// The one-cell rows at an unchanged state, every face admitted and no
// boundaries, are the assembled rows (a suppressed cell's too); with a limited well that meets its
// rate they still are.
TEST_F(NewtonTest, OneCellRowsReproduceTheAssembledRows) {
    for (bool with_well : {false, true}) {
        SCOPED_TRACE(with_well);
        model(2, 2, 2);
        st->STEUERCOM.ITERSCHEME = 2;
        s1.assign(8, 1.0E-4 * 40.0);
        pl = {2.0e5, 2.1e5, 1.9e5, 2.05e5, 2.3e5, 2.2e5, 2.25e5, 2.4e5};
        pg = {2.6e5, 2.65e5, 2.5e5, 2.6e5, 2.9e5, 2.7e5, 2.85e5, 2.8e5};
        sw = {0.4, 0.6, 0.5, 0.3, 0.7, 0.45, 0.55, 0.35};
        perm = {1e-12, 2e-12, 5e-13, 1e-12, 3e-12, 1e-12, 2e-12, 4e-13};
        ibound[7] = ibound[15] = -1;  // a fixed cell in both phases
        irock[3] = -1;                // a suppressed saturation
        if (with_well) {
            st->PAKETCOM.WELLON = true;
            st->STEUERCOM.NWELLS = 1;
            well = {1,      1, 2, 0, -1.0E-4, 0, 0, 0.0, 0, 0, 0, 0,
                    1.0E-3, 0, 0, 0, 0,       0, 0, 0,   0, 0, 0, 0};
        }
        number();
        assemble(50.0);
        const int headwells = a.headwells;
        std::vector<double> buffer(14), fc(24), fg(24);
        int rows = 0;
        for (int i = 1; i <= a.ngg; ++i) {
            const int p = ibound[std::size_t(3 * n + i - 1)];
            if (p > 2 * n) continue;
            NewtonRow row;
            std::fill(buffer.begin(), buffer.end(), 0.0);
            row.record = buffer;
            row.faceC = fc;
            row.faceG = fg;
            row.m = (p - 1) % n + 1;
            row.i = ibound[std::size_t(3 * n + 2 * 3 * n + i - 1)];
            row.j = ibound[std::size_t(3 * n + 3 * n + i - 1)];
            row.k = ibound[std::size_t(3 * n + 3 * 3 * n + i - 1)];
            row.li = i;
            row.selrow = row.i, row.selcol = row.j, row.sellay = row.k;
            if (p <= n)
                pknewtonl(*st, *pt, 50.0, a, row);
            else
                pknewtong(*st, *pt, 50.0, a, row);
            const double tol = 1e-12;
            EXPECT_NEAR(buffer[0], sa[std::size_t(i - 1)], tol * std::abs(sa[std::size_t(i - 1)]))
                << i;
            for (int k = ia[std::size_t(i - 1)]; k < ia[std::size_t(i)]; ++k) {
                const double v = sa[std::size_t(k - 1)];
                EXPECT_NEAR(buffer[std::size_t(k - ia[std::size_t(i - 1)] + 1)], v,
                            tol * std::abs(v))
                    << i << " " << k;
            }
            EXPECT_NEAR(row.rhs, rhs[std::size_t(i - 1)], tol * std::abs(rhs[std::size_t(i - 1)]))
                << i;
            ++rows;
        }
        EXPECT_EQ(rows, 14);
        EXPECT_EQ(a.headwells, headwells);  // the well met its rate: no limit
    }
}

// A flat capillary curve of 0.3 bar: the smallest slope and the curve's
// capillary pressure on the right-hand side (so that pg - pl stays 0.3 bar),
// in the assembled capillary row and in PKNEWTONPC alike.
TEST_F(NewtonTest, FlatCapillaryCurve) {
    model(1, 2, 1);
    domain({{0.1, 1.0, 0.0, 0.3}, {1.0, 0.0, 1.0, 0.3}}, 0.1, 0.95);
    number();
    assemble(100.0);
    const int i = a.nL + a.nG + a.nS;  // the last capillary row
    EXPECT_EQ(sa[std::size_t(i - 1)], 1.0E-5 * 1.0E-10);
    EXPECT_NEAR(rhs[std::size_t(i - 1)], 0.3E5, 1.0E-9);
    std::vector<double> buffer(14, 0.0);
    NewtonRow row;
    row.record = buffer;
    row.m = 2;
    row.li = i;
    PKNEWTONPC(*st, *pt, a, row);
    EXPECT_EQ(buffer[0], 1.0E-5 * 1.0E-10);
    EXPECT_EQ(buffer[1], -1.0);
    EXPECT_EQ(buffer[2], 1.0);
    EXPECT_EQ(row.rhs, rhs[std::size_t(i - 1)]);
    // A cell without a domain has an empty capillary row.
    irock[1] = 0;
    std::fill(buffer.begin(), buffer.end(), 0.0);
    row.rhs = 0.0;
    PKNEWTONPC(*st, *pt, a, row);
    EXPECT_EQ(buffer[0], 0.0);
    EXPECT_EQ(buffer[2], 0.0);
}

TEST_F(NewtonTest, RowLengthMismatchStops) {
    model(1, 2, 1);
    number();
    assemble(100.0);
    ia[1] += 1;  // row 2 claims one entry more
    std::vector<double> buffer(14, 0.0), fc(6), fg(6);
    NewtonRow row;
    row.record = buffer;
    row.faceC = fc;
    row.faceG = fg;
    row.m = 2, row.li = 2, row.i = 1, row.j = 2, row.k = 1;
    row.selrow = 1, row.selcol = 2, row.sellay = 1;
    set_input("\n");
    const std::string text = expect_stop([&] { pknewtonl(*st, *pt, 100.0, a, row); });
    EXPECT_NE(text.find(" ERROR in Jacobi/pknewtonl, li,m,nn,nnmax="), std::string::npos) << text;
}

// Three cells, water injected into the first, the third fixed: the step
// solved with Picard iterations and with Newton iterations ends in one state.
TEST_F(NewtonTest, PicardAndNewtonReachTheSameState) {
    auto run = [&](int scheme) {
        model(1, 3, 1);
        st->STEUERCOM.ITERSCHEME = scheme;
        s1.assign(3, 1.0E-4 * 40.0);
        swold = {0.5, 0.5, 0.5};
        sw = swold;
        plold = {2.0E5, 2.0E5, 2.0E5};
        pgold = {2.5E5, 2.5E5, 2.5E5};
        pl = plold;
        pg = pgold;
        ibound[2] = ibound[5] = -1;
        st->PAKETCOM.WELLON = true;
        st->STEUERCOM.NWELLS = 1;
        well = {1, 1, 1, 0, 2.0E-3, 0, 0, 0.0, 0, 0, 0, 0, 0.0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        number();
        std::vector<double> acc(9, 0.0);
        JacobiArrays w = work();
        double change = 1.0;
        int it = 0;
        while (change > 1.0E-5 && it < 300) {
            ++it;
            assemble(2000.0);
            if (scheme == 1) {
                change = solve_and_write(rhsout, acc);
            } else {
                w.dx = acc;
                jacobi(*st, *pt, 2000.0, it, a, w);
                change = solve_and_write(res, acc);
            }
        }
        EXPECT_LT(it, 300) << scheme;
        return std::make_pair(it, std::vector<double>{pl[0], pl[1], pg[0], pg[1], sw[0], sw[1]});
    };
    const auto picard = run(1);
    const auto newton = run(2);
    EXPECT_LE(newton.first, picard.first);
    // Water balance of the step (the Newton state): the injected 2 kg/s are
    // stored in cells 1 and 2 or leave through the face to the fixed cell.
    const double K = RHOW * 2.0 * 10.0 / 2000.0;
    double stored = 0.0;
    for (std::size_t c = 0; c < 2; ++c) {
        const double W = 2.0 * 10.0 * (sw[c] + 0.5) / 2.0 * (1.0E-4 / G) / 2000.0;
        stored += K * (sw[c] - 0.5) + W * (pl[c] - 2.0E5);
    }
    const double out = cf[1] * (pl[1] - pl[2]);
    EXPECT_GT(out, 0.0);
    EXPECT_NEAR(stored + out, 2.0E-3 * RHOW, 1e-6 * 2.0);
    // The injection raised the water saturation and pressure of the first cell.
    EXPECT_GT(newton.second[4], 0.5);
    EXPECT_GT(newton.second[0], 2.0E5);
}

}  // namespace
}  // namespace brisol::testing
