// Tests of the ring-pipe system assembly and the phase-change bookkeeping on
// the small synthetic grid: row sizes (with the U-turn room of the centre
// row when every angle is a pipe), heat capacities, a fixed neighbour moving
// into the right side, and the freeze and thaw paths of a cell.
#include "calvex/ringpipe/ring_pipe_assembly.h"

#include <gtest/gtest.h>

#include <algorithm>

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
        EXPECT_EQ(size(1, 1, 1), 10);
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
