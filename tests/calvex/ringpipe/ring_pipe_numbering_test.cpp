// Tests of the equation numbering on a tiny grid (ima 15, so five ring-region
// rings of four angular cells, three layers): raw numbers with every cell
// active, the shift past one inactive cell, the fans, the U-turn slots of both
// flow arrangements and the centre-column check.
#include "calvex/ringpipe/ring_pipe_numbering.h"

#include <gtest/gtest.h>

#include <string>

#include "calvex_test_support.h"

namespace calvex::ringpipe {
namespace {

struct Grid {
    EWSCOMR r;
    RingPipeArrays a;
    Grid(int istroem) {
        r.ima = 15;
        r.kma = 3;
        r.kmab = 2;
        r.JMA = 4;
        r.NROHR = 2;
        r.njrohr = 2;
        r.NKOL = 3;
        r.ISTROEM = istroem;
        derive_sizes(r);
        for (int i = 0; i < r.IRING; ++i) r.kmai[static_cast<std::size_t>(i)] = r.kmab;
        a.IFAUS.assign(static_cast<std::size_t>(r.NVEKR), 1);
        a.NBAUS.assign(static_cast<std::size_t>(r.NNBR), -7);
        a.IA.assign(static_cast<std::size_t>(r.NMAXR), 0);
        // The centre column is one cell per layer.
        const GridIndex g(r);
        for (int k = 1; k <= r.kma; ++k)
            for (int j = 2; j <= r.JMA; ++j) a.IFAUS[g.ring(j, 1, k)] = 0;
    }
    // Raw number of cell (j, i, k), worked out from the visiting order.
    int raw(int j, int i, int k) const {
        const int in_layer = i <= r.IRING ? (i - 1) * r.JMA + j : r.IRING * r.JMA + (i - r.IRING);
        return (k - 1) * r.NCELLK + in_layer;
    }
    // Equation number of cell (j, i, k): the three idle centre angles of
    // every layer started are no cells.
    int eq(int j, int i, int k) const { return raw(j, i, k) - 3 * (k - 1) - (i > 1 || j > 1 ? 3 : 0); }
    int outer(int i, int k, int s) const { return a.NBAUS[NeighbourIndex(r).outer(i, k, s)]; }
    int ring(int j, int i, int k, int s) const { return a.NBAUS[NeighbourIndex(r).ring(j, i, k, s)]; }
    void number() {
        common::UnitTable units;
        number_ring_cells(r, a, units);
    }
};

TEST(RingPipeNumbering, AllActiveKeepsRawNumbers) {
    Grid t(25);
    ASSERT_EQ(t.r.IRING, 5);
    ASSERT_EQ(t.r.NCELLK, 30);
    t.number();
    EXPECT_EQ(t.r.N, 3 * 30 - 3 * 3);  // ring 1 is one cell per layer
    // Positive flags at the idle centre angles make no cells; in the probe
    // layers below the top they are reported.
    Grid all(25);
    const GridIndex g(all.r);
    for (int k = 1; k <= 3; ++k)
        for (int j = 2; j <= 4; ++j) all.a.IFAUS[g.ring(j, 1, k)] = 1;
    test::ConsoleScript console("");
    all.number();
    EXPECT_EQ(all.r.N, 81);
    const std::string msg = " ERROR in TOPOW: in column   1 angle j > 1 !";
    std::size_t count = 0;
    for (std::size_t p = console.output().find(msg); p != std::string::npos;
         p = console.output().find(msg, p + 1))
        ++count;
    EXPECT_EQ(count, 3u);  // layer 2 only
    const std::size_t before = console.output().size();
    t.number();
    EXPECT_EQ(console.output().size(), before) << "the layout's flags raise no message";
    const Grid& u = t;
    // An outer cell.
    EXPECT_EQ(u.outer(8, 2, 1), u.eq(1, 8, 1));
    EXPECT_EQ(u.outer(8, 2, 2), u.eq(1, 7, 2));
    EXPECT_EQ(u.outer(8, 2, 3), u.eq(1, 9, 2));
    EXPECT_EQ(u.outer(8, 2, 4), u.eq(1, 8, 3));
    EXPECT_EQ(u.outer(15, 2, 3), 0);  // the last ring has no outer neighbour
    EXPECT_EQ(u.outer(8, 1, 1), 0);
    EXPECT_EQ(u.outer(8, 3, 4), 0);
    // The first outer ring with its fan into ring 5.
    EXPECT_EQ(u.ring(1, 6, 2, 1), u.eq(1, 6, 1));
    EXPECT_EQ(u.ring(1, 6, 2, 5), u.eq(1, 7, 2));
    EXPECT_EQ(u.ring(1, 6, 2, 6), u.eq(1, 6, 3));
    for (int j = 1; j <= 4; ++j) EXPECT_EQ(u.ring(1, 6, 2, 6 + j), u.eq(j, 5, 2)) << j;
    // The centre cell with its fan into ring 2.
    EXPECT_EQ(u.ring(1, 1, 2, 1), u.eq(1, 1, 1));
    EXPECT_EQ(u.ring(1, 1, 2, 6), u.eq(1, 1, 3));
    for (int j = 1; j <= 4; ++j) EXPECT_EQ(u.ring(1, 1, 2, 6 + j), u.eq(j, 2, 2)) << j;
    // Ring cells: the closed angular direction, the centre as inner neighbour
    // of ring 2, the first outer cell as outer neighbour of ring 5.
    EXPECT_EQ(u.ring(1, 2, 2, 2), u.eq(1, 1, 2));
    EXPECT_EQ(u.ring(3, 2, 2, 2), u.eq(1, 1, 2));
    EXPECT_EQ(u.ring(1, 2, 2, 3), u.eq(4, 2, 2));
    EXPECT_EQ(u.ring(1, 2, 2, 4), u.eq(2, 2, 2));
    EXPECT_EQ(u.ring(4, 3, 2, 4), u.eq(1, 3, 2));
    EXPECT_EQ(u.ring(2, 3, 2, 2), u.eq(2, 2, 2));
    EXPECT_EQ(u.ring(2, 3, 2, 5), u.eq(2, 4, 2));
    EXPECT_EQ(u.ring(3, 5, 2, 5), u.eq(1, 6, 2));
    EXPECT_EQ(u.ring(3, 5, 2, 1), u.eq(3, 5, 1));
    EXPECT_EQ(u.ring(3, 5, 2, 6), u.eq(3, 5, 3));
}

TEST(RingPipeNumbering, InactiveCellShiftsTheFollowingNumbers) {
    Grid t(25);
    const GridIndex g(t.r);
    t.a.IFAUS[g.ring(3, 4, 2)] = 0;
    t.number();
    EXPECT_EQ(t.r.N, 81 - 1);
    // Inactive cells before raw number K: three idle centre angles per layer
    // started, plus the switched-off cell.
    const auto eq = [&](int j, int i, int k) {
        int before = 3 * (k - 1) + (i > 1 || j > 1 ? 3 : 0);
        if (k > 2 || (k == 2 && (i > 4 || (i == 4 && j > 3)))) ++before;
        return t.raw(j, i, k) - before;
    };
    EXPECT_EQ(t.ring(2, 4, 2, 4), 0);  // its neighbours have no link to it
    EXPECT_EQ(t.ring(4, 4, 2, 3), 0);
    EXPECT_EQ(t.ring(3, 5, 2, 2), 0);
    EXPECT_EQ(t.ring(3, 4, 1, 6), 0);
    EXPECT_EQ(t.ring(3, 4, 3, 1), 0);
    EXPECT_EQ(t.ring(2, 4, 2, 3), eq(1, 4, 2));
    EXPECT_EQ(t.ring(4, 4, 2, 5), eq(4, 5, 2));
    EXPECT_EQ(t.ring(1, 6, 2, 6 + 2), eq(2, 5, 2));
    EXPECT_EQ(t.outer(8, 2, 4), eq(1, 8, 3));
    EXPECT_EQ(t.outer(8, 3, 1), eq(1, 8, 2));
    EXPECT_EQ(t.ring(1, 1, 2, 1), eq(1, 1, 1));
    EXPECT_EQ(t.ring(1, 2, 2, 2), eq(1, 1, 2));
}

TEST(RingPipeNumbering, UTurnSlotsOfBothArrangements) {
    for (int istroem : {25, -25}) {
        Grid t(istroem);
        t.number();
        const auto eq = [&](int j, int i, int k) {
            return t.raw(j, i, k) - 3 * (k - 1) - (i > 1 || j > 1 ? 3 : 0);
        };
        for (int j = 1; j <= 4; ++j) {
            const bool pipe = j % 2 == 0;
            if (istroem == -25) {
                EXPECT_EQ(t.ring(j, 1, 2, 5), pipe ? eq(j, 3, 2) : 0) << j;
                EXPECT_EQ(t.ring(j, 3, 2, 7), 0) << j;
            } else {
                EXPECT_EQ(t.ring(j, 3, 2, 7), pipe ? eq(1, 1, 2) : 0) << j;
                EXPECT_EQ(t.ring(j, 1, 2, 5), 0) << j;
            }
            EXPECT_EQ(t.ring(j, 1, 1, 5), 0) << j;  // only at the probe bottom
        }
    }
}

}  // namespace
}  // namespace calvex::ringpipe
