// Tests of the ring-pipe system assembly and the phase-change bookkeeping on
// the small synthetic grid: row sizes (with the U-turn room of the centre
// row when every angle is a pipe), heat capacities, a fixed neighbour moving
// into the right side, the circulation entries of both flow arrangements
// (open and closed loop), and the freeze and thaw paths of a cell, which
// leave the ring pipes out.
#include "calvex/ringpipe/ring_pipe_assembly.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "calvex/ringpipe/ring_pipe_link_index.h"
#include "calvex/ringpipe/ring_pipe_links.h"
#include "calvex/ringpipe/ring_pipe_numbering.h"
#include "calvex/ringpipe/ring_pipe_phase_change.h"
#include "ring_pipe_grid_fixture.h"

namespace calvex::ringpipe {
namespace {

constexpr double PI = double(3.14159f);

int raw(const EWSCOMR& r, int j, int i, int k) {
    return (k - 1) * r.NCELLK + (i <= r.IRING ? (i - 1) * r.JMA + j : r.IRING * r.JMA + i - r.IRING);
}

TEST(RingPipeAssembly, RowSizesAndTheUTurnRoom) {
    for (int nrohr : {2, 4}) {
        test::RingGrid g;
        g.r.NROHR = nrohr;
        g.r.njrohr = 4 / nrohr;
        ring_pipe_links(g.r, g.a);
        number_ring_cells(g.r, g.a, g.state.units);
        RROHRZELLE(g.state, g.a, 3600, 0);
        const auto size = [&](int j, int i, int k) {
            const int q = raw(g.r, j, i, k);
            return g.a.IA[static_cast<std::size_t>(q)] - g.a.IA[static_cast<std::size_t>(q - 1)];
        };
        EXPECT_EQ(g.a.IA[0], g.r.NVEKR + 2);
        EXPECT_EQ(size(2, 3, 1), 10);
        EXPECT_EQ(size(1, 6, 1), 10);
        EXPECT_EQ(size(1, 7, 1), 4);
        EXPECT_EQ(size(1, 1, 1), 10 + nrohr) << "room for the closed loop's return from every ring pipe";
        EXPECT_EQ(size(1, 1, 2), 10 + nrohr) << "room for every ring pipe";
    }
}

TEST(RingPipeAssembly, HeatCapacitiesAndFixedNeighbours) {
    test::RingGrid g;
    const double dz = 10, r1 = 0.02, s = 0.005;
    // Centre cell: fluid and wall over the volume of both.
    const double all = PI * (r1 + s) * (r1 + s), fl = PI * r1 * r1;
    const double rhoc = (4e6 * fl + 950 * 1900 * (all - fl)) / all;
    EXPECT_NEAR(cell_heat_capacity(g.state, g.a, 1, 1, 1), rhoc * all * dz, 1e-6 * rhoc * all * dz);
    // A ground cell at the freezing temperature is frozen.
    g.a.TAUSALT[g.cell(8, 2)] = g.a.TAUSIT[g.cell(8, 2)] = 0.0;
    const double V = 2 * PI * g.a.RMITTE[g.cell(8, 2)] * g.a.DRAD[g.cell(8, 2)] * dz;
    EXPECT_NEAR(cell_heat_capacity(g.state, g.a, 1, 8, 2), V * 2100 * 900, 1e-6 * V * 2100 * 900);
    // Ring-pipe cell larger than its pipe: fluid, wall and ground by area.
    const double Do = 0.032, Af = PI * (Do / 2 - 0.003) * (Do / 2 - 0.003), Ap = PI * Do * Do / 4;
    const double Ac = 2 * PI * g.a.RMITTE[g.cell(3, 1)] * g.a.DRAD[g.cell(3, 1)] * 0.25;
    const double want = (4e6 * Af + 950 * 1900 * (Ap - Af) + 2e6 * (Ac - Ap)) / Ac * Ac * dz;
    EXPECT_NEAR(cell_heat_capacity(g.state, g.a, 2, 3, 1), want, 1e-6 * want);
    // The fixed top cell above (8,2) enters the right side, with no entry.
    g.a.TAUSIT[g.cell(8, 1)] = 7.0;
    ring_pipe_links(g.r, g.a);
    number_ring_cells(g.r, g.a, g.state.units);
    RROHRZELLE(g.state, g.a, 3600, 0);
    const int q = raw(g.r, 1, 8, 2);
    const double G = g.a.LKAUS[LinkIndex(g.r).outer(8, 1, 2)];
    const double C = cell_heat_capacity(g.state, g.a, 1, 8, 2);
    EXPECT_NEAR(g.a.B[static_cast<std::size_t>(q - 1)], -C / 3600 * 0.0 - G * 7.0, 1e-9);
    EXPECT_EQ(g.a.IA[static_cast<std::size_t>(g.a.IA[static_cast<std::size_t>(q - 1)] - 1)], 0);
}

// Equation number of an active cell (its row after compaction).
int equation(const test::RingGrid& g, int j0, int i0, int k0) {
    int n = 0;
    for (int k = 1; k <= g.r.kma; ++k)
        for (int i = 1; i <= g.r.ima; ++i)
            for (int j = 1; j <= (i <= g.r.IRING ? g.r.JMA : 1); ++j) {
                if (i == 1 && j > 1) continue;
                if (g.a.IFAUS[i <= g.r.IRING ? g.ring(j, i, k) : g.cell(i, k)] <= 0) continue;
                ++n;
                if (j == j0 && i == i0 && k == k0) return n;
            }
    return 0;
}

TEST(RingPipeAssembly, RingPipeCellSmallerThanItsPipe) {
    test::RingGrid g;
    const double dz = 10, Do = 0.07, s = 0.003;
    for (int k = 1; k <= g.r.kmab; ++k) g.a.flrec(g.r.kma)(7, k, 3) = Do;
    const double Af = PI * (Do / 2 - s) * (Do / 2 - s), Ap = PI * Do * Do / 4;
    const double Ac = 2 * PI * g.a.RMITTE[g.cell(3, 1)] * g.a.DRAD[g.cell(3, 1)] * 0.25;
    ASSERT_GT(Ap, Ac);
    const double want = (4e6 * Af + 950 * 1900 * (Ap - Af)) / Ap * Ac * dz;  // fluid and wall only
    EXPECT_NEAR(cell_heat_capacity(g.state, g.a, 2, 3, 1), want, 1e-6 * want);
}

// The circulation changes exactly the entries of the fluid cells: inflow at
// the top of the injection column (in the closed loop entries for the return
// column's top cells, solved together with them, and the waste heat), the
// flow between layers, and the U-turn feeding the return column's bottom cells.
TEST(RingPipeAssembly, AdvectionAndUTurnEntriesOfBothArrangements) {
    for (int istroem : {25, -25}) {
        for (int istatus : {0, -3}) {
            test::RingGrid g(istroem);
            g.r.QABW0 = 100.0;
            const GridIndex gi(g.r);
            const int P = g.r.IKOLP, M = g.r.IKOLM, kb = g.r.kmab;
            const double Tin = 12.0, m = 0.2, mc = m * 4000;
            ring_pipe_links(g.r, g.a);
            number_ring_cells(g.r, g.a, g.state.units);
            RROHRZELLE(g.state, g.a, 3600, istatus);
            const std::vector<double> A0 = g.a.A, B0 = g.a.B;
            const std::vector<int> IA0 = g.a.IA;
            FlrecView f = g.a.flrec(g.r.kma);
            for (int k = 1; k <= kb; ++k) {
                f(18, k, P) = f(21, k, P) = m;
                f(18, k, M) = f(21, k, M) = -m;
                f(19, k, P) = f(22, k, P) = f(19, k, M) = f(22, k, M) = 6.0;
            }
            f(19, 1, P) = Tin;
            RROHRZELLE(g.state, g.a, 3600, istatus);

            std::map<int, double> dA, dB;
            std::map<int, int> column;
            const auto cells = [&](int c) { return c == 1 ? std::vector<int>{1} : std::vector<int>{2, 4}; };
            const auto p0 = [&](int row) { return IA0[static_cast<std::size_t>(row - 1)]; };
            for (int j : cells(P)) {
                const double q = mc / static_cast<double>(cells(P).size());
                const int top = raw(g.r, j, P, 1), bottom = raw(g.r, j, P, kb);
                if (istatus == -3) {
                    // The return column's top cells at their iterate, and the waste heat.
                    dB[top] -= g.r.QABW0 / static_cast<double>(cells(P).size());
                    if (P == 1) {
                        int p = p0(top) + g.r.JMA + 6;
                        for (int jr : {2, 4}) {
                            dA[p] += q / 2;
                            column[p++] = equation(g, jr, 3, 1);
                        }
                    } else {
                        dA[p0(top)] += q;
                        column[p0(top)] = equation(g, 1, 1, 1);
                    }
                } else {
                    dB[top] -= Tin * q;
                }
                dA[top] -= q;
                dA[p0(bottom)] += q;  // inflow from the cell above
                dA[bottom] -= q;
            }
            for (int j : cells(M)) {
                const double q = mc / static_cast<double>(cells(M).size());
                const int top = raw(g.r, j, M, 1), bottom = raw(g.r, j, M, kb);
                dA[bottom] -= q;
                dA[p0(top) + 5] += q;  // inflow from the cell below
                dA[top] -= q;
                if (M == 1) {
                    int p = p0(bottom) + g.r.JMA + 6;
                    for (int jp : {2, 4}) {
                        dA[p] += q / 2;
                        column[p++] = equation(g, jp, 3, kb);
                    }
                } else {
                    dA[p0(bottom) + 6] += q;
                    column[p0(bottom) + 6] = equation(g, 1, 1, kb);
                }
            }
            const std::string where = std::to_string(istroem) + " " + std::to_string(istatus);
            for (int p = 1; p < g.a.IA[static_cast<std::size_t>(g.r.NCELLK * g.r.kma)]; ++p) {
                const std::size_t u = static_cast<std::size_t>(p - 1);
                EXPECT_NEAR(g.a.A[u] - A0[u], dA.count(p) ? dA[p] : 0.0, 1e-9) << where << " position " << p;
                EXPECT_EQ(g.a.IA[u], column.count(p) ? column[p] : IA0[u]) << where << " position " << p;
            }
            for (int p = 1; p <= g.r.NCELLK * g.r.kma; ++p) {
                const std::size_t u = static_cast<std::size_t>(p - 1);
                EXPECT_NEAR(g.a.B[u] - B0[u], dB.count(p) ? dB[p] : 0.0, 1e-9) << where << " row " << p;
            }
        }
    }
}

TEST(RingPipePhaseChange, FreezeAndThawPaths) {
    struct Case {
        double To, Tn;
        int flag;
        double store;
        int flag_after;
        double Tn_after;
    };
    test::RingGrid probe;
    const std::size_t c = probe.cell(8, 3);
    const double Lmax = -0.2 * 6.7e8 * PI * probe.a.RMITTE[c] * probe.a.DRAD[c] * 10.0;
    const Case cases[] = {
        {1.0, -1.0, 1, 0.0, -999, 0.0},          // starts to freeze, held at TGEFR
        {-1.0, 1.0, 1, Lmax, -1000, 0.0},        // starts to thaw
        {-1.0, -2.0, -999, Lmax * 1.01, 999, -2.0},  // store past Lmax: frozen
        {1.0, 2.0, -1000, 1.0, 1000, 2.0},       // store back at 0: thawed
        {5.0, 4.0, 1, 0.0, 1, 4.0},              // nothing happens above TGEFR
    };
    for (const Case& t : cases) {
        test::RingGrid g;
        ring_pipe_links(g.r, g.a);
        // Neighbours at the freezing temperature bring no heat.
        std::fill(g.a.TAUS.begin(), g.a.TAUS.end(), 0.0);
        std::fill(g.a.TAUSALT.begin(), g.a.TAUSALT.end(), 0.0);
        g.a.TAUSALT[c] = t.To;
        g.a.TAUS[c] = t.Tn;
        g.a.IFAUS[c] = t.flag;
        g.a.QLATA[GridIndex(g.r).latent_outer(8, 3, 1)] = t.store;
        freezing_and_thawing(g.r, g.a, 3600);
        EXPECT_EQ(g.a.IFAUS[c], t.flag_after) << t.To << " " << t.Tn;
        EXPECT_EQ(g.a.TAUS[c], t.Tn_after) << t.To << " " << t.Tn;
    }
}

// Water below the freezing point of the ground stays as it is in every ring
// pipe (angular cells 2 and 4 of ring 3 here); the backfill between them
// starts to freeze.
TEST(RingPipePhaseChange, RingPipesStayOutOfTheGroundsFreezing) {
    struct Case {
        int j;
        int flag_after;
        double Tn_after;
    };
    const Case cases[] = {{1, -999, 0.0}, {2, 1, -0.6}, {3, -999, 0.0}, {4, 1, -0.6}};
    for (const Case& t : cases) {
        test::RingGrid g;
        ring_pipe_links(g.r, g.a);
        std::fill(g.a.TAUS.begin(), g.a.TAUS.end(), 0.0);
        std::fill(g.a.TAUSALT.begin(), g.a.TAUSALT.end(), 0.0);
        const std::size_t q = g.ring(t.j, g.r.NKOL, 2);
        g.a.TAUSALT[q] = 0.5;
        g.a.TAUS[q] = -0.6;
        freezing_and_thawing(g.r, g.a, 3600);
        EXPECT_EQ(g.a.IFAUS[q], t.flag_after) << "angular cell " << t.j;
        EXPECT_EQ(g.a.TAUS[q], t.Tn_after) << "angular cell " << t.j;
    }
}

TEST(RingPipePhaseChange, SurfaceIceSwitchesBothWays) {
    test::RingGrid g;
    g.r.GENAU = 0.1;
    const std::size_t top = g.cell(8, 1), low = g.cell(8, 2);
    g.a.TAUS[top] = 600.0;  // 0.2 W/(m2 K) over 595 K: above 100 W/m2
    double sum = 0;
    surface_ice_cells(g.r, g.a, 3600, sum);
    EXPECT_EQ(g.a.IFAUS[top], 8888);
    EXPECT_GT(sum, 0.0);
    EXPECT_GT(g.r.QEISP, 0.0);
    g.a.TEISMAX[7] = 20.0;
    surface_ice_cells(g.r, g.a, 3600, sum);
    EXPECT_EQ(g.a.IFAUS[top], -8888);
    EXPECT_EQ(g.a.TAUS[top], 20.0);
    (void)low;
    g.r.iringmax = g.r.ima;  // no surface cells
    surface_ice_cells(g.r, g.a, 3600, sum);
    EXPECT_EQ(g.r.QEISP, 0.0);
    EXPECT_EQ(g.r.AEIS, 0.0);
}

}  // namespace
}  // namespace calvex::ringpipe
