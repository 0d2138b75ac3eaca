// Tests of the ring-pipe conduction links on the small synthetic grid: each
// kind of link against its formula worked out here (outer region, ring
// region centre to centre, the central pipe, the ring pipes and their pipe
// term, the angular face, a cell below the probe), the freezing-point
// strictness, a conduction check against ln(r2/r1)/(2 pi lambda dz), and the
// reuse of the links in the late iterations of a step.
#include "calvex/ringpipe/ring_pipe_links.h"

#include <gtest/gtest.h>

#include <cmath>

#include "calvex/ringpipe/ring_pipe_link_index.h"
#include "ring_pipe_grid_fixture.h"

namespace calvex::ringpipe {
namespace {

constexpr double PI = double(3.14159f);
constexpr double lam = 2.0, dz = 10.0, t = 0.25;

struct Links : test::RingGrid {
    using RingGrid::RingGrid;
    double G(int j, int i, int k, int s) { return a.LKAUS[LinkIndex(r).ring(j, i, k, s)]; }
    double Go(int i, int k, int s) { return a.LKAUS[LinkIndex(r).outer(i, k, s)]; }
    double R(int i) const { return radius(i); }
    double M(int i) const { return i == 1 ? 0.01 : R(i) - (R(i) - (i == 2 ? 0.025 : R(i - 1))) / 2; }
    double D(int i) const { return R(i) - (i == 1 ? 0.0 : i == 2 ? 0.025 : R(i - 1)); }
    double P() const {
        const double Do = 0.032, s = 0.003;
        return (std::log(2 * std::sqrt(2 * D(3) * M(3) * t) / Do) / lam + std::log(Do / (Do - 2 * s)) / 0.4 +
                1 / (1200 * (Do / 2 - s))) /
               (2 * PI * dz);
    }
};

TEST(RingPipeLinks, EachKindAgainstItsFormula) {
    Links g;
    ring_pipe_links(g.r, g.a);
    const double o = PI * t * 2 * dz;
    struct Case {
        const char* what;
        double got, resistance;
    };
    const double Rp = g.P();
    const Case cases[] = {
        {"outer radial", g.Go(8, 2, 1), std::log(g.M(9) / g.M(8)) / lam / (PI * 2 * dz)},
        {"outer vertical", g.Go(8, 2, 2), dz / (2 * PI * g.M(8) * g.D(8) * lam)},
        {"ring 4 radial", g.G(1, 4, 2, 1), std::log(g.M(5) / g.M(4)) / lam / o},
        {"ring 5 to the first outer ring", g.G(3, 5, 2, 1), std::log(g.M(6) / g.M(5)) / lam / o},
        {"centre: film, wall, inner half of ring 2", g.G(2, 1, 1, 1),
         std::log(g.M(2) / 0.025) / lam / o + std::log(0.025 / 0.02) / 0.4 / o + 1 / (800 * 0.02 * o)},
        {"ring 2 ground position", g.G(1, 2, 1, 1), std::log(g.M(3) / g.M(2)) / lam / o},
        {"ring 2 pipe position", g.G(2, 2, 1, 1), std::log(0.055 / g.M(2)) / lam / o + Rp},
        {"ring-pipe cell radial", g.G(2, 3, 1, 1), std::log(g.M(4) / 0.055) / lam / o + Rp},
        {"ring-3 ground cell radial", g.G(1, 3, 1, 1), std::log(g.M(4) / g.M(3)) / lam / o},
        {"ring 4 angular", g.G(1, 4, 2, 3), t * 2 * PI * g.M(4) / (lam * g.D(4) * dz)},
        {"ring-pipe cell angular", g.G(2, 3, 1, 3), t * 2 * PI * g.M(3) / (lam * g.D(3) * dz) + Rp},
        {"angular into the ring-pipe cell", g.G(1, 3, 1, 3), t * 2 * PI * g.M(3) / (lam * g.D(3) * dz) + Rp},
        {"angular link from ground cell 3 into pipe cell 4", g.G(3, 3, 1, 3), t * 2 * PI * g.M(3) / (lam * g.D(3) * dz) + Rp},
        {"ring 4 vertical", g.G(1, 4, 2, 2), dz / (PI * (g.R(4) * g.R(4) - g.R(3) * g.R(3)) * lam * t)},
        // Layer 4 lies below the probe: ground cells, centre to centre, no pipe.
        {"ring 2 below the probe", g.G(2, 2, 4, 1), std::log(g.M(3) / g.M(2)) / lam / o},
        {"ring 3 below the probe", g.G(2, 3, 4, 1), std::log(g.M(4) / g.M(3)) / lam / o},
        {"ring 3 angular below", g.G(2, 3, 4, 3), t * 2 * PI * g.M(3) / (lam * g.D(3) * dz)},
        {"centre below the probe", g.G(1, 1, 4, 1), std::log(g.M(2) / g.M(1)) / lam / o},
        {"centre vertical below", g.G(1, 1, 4, 2), dz / (PI * 0.02 * 0.02 * lam)},
    };
    for (const Case& c : cases) EXPECT_NEAR(c.got, 1 / c.resistance, 1e-9 / c.resistance) << c.what;
    // The layer below the probe is closed in rings 1..3; the centre's idle angles carry no vertical link.
    EXPECT_EQ(g.G(1, 2, 3, 1), 0.0);
    EXPECT_EQ(g.G(1, 2, 2, 2), 0.0);
    EXPECT_EQ(g.G(2, 1, 4, 2), 0.0);
    // A layer below the probe conducts like the same layer above it.
    for (int s = 1; s <= 3; ++s) EXPECT_NEAR(g.G(3, 4, 4, s), g.G(3, 4, 2, s), 1e-12) << s;
    // The angular direction is closed: cell 4 links to cell 1.
    EXPECT_NEAR(g.G(4, 4, 2, 3), g.G(1, 4, 2, 3), 1e-12);
}

TEST(RingPipeLinks, FreezingPointStrictness) {
    Links g;
    g.a.TAUSIT[g.ring(1, 4, 2)] = 0.0;  // TGEFR = 0: unfrozen in the ring region
    g.a.TAUSIT[g.cell(8, 2)] = 0.0;     // frozen in the outer region
    g.a.TAUSIT[g.ring(2, 4, 2)] = -1.0; // frozen next angular cell
    ring_pipe_links(g.r, g.a);
    const double o = PI * t * 2 * dz;
    EXPECT_NEAR(g.G(1, 4, 2, 1), lam * o / std::log(g.M(5) / g.M(4)), 1e-9);
    const double ro = (std::log(g.R(8) / g.M(8)) / 3.0 + std::log(g.M(9) / g.R(8)) / lam) / (PI * 2 * dz);
    EXPECT_NEAR(g.Go(8, 2, 1), 1 / ro, 1e-9);
    const double arc = 2 * PI * g.M(4);
    EXPECT_NEAR(g.G(1, 4, 2, 3), g.D(4) * dz / (0.5 * t * arc / lam + 0.5 * t * arc / 3.0), 1e-9);
    // Vertical links test both cells with >=: the ring cell at 0 counts as frozen there.
    const double A4 = g.R(4) * g.R(4) - g.R(3) * g.R(3);
    EXPECT_NEAR(g.G(1, 4, 2, 2), 1 / (0.5 * (dz / 3.0 + dz / lam) / (PI * A4 * t)), 1e-9);
}

TEST(RingPipeLinks, GroundRingsConductLikeTheLogFormula) {
    // Between the centres of ring 4 and of the first outer ring the JMA
    // angular paths in parallel and the two rings in series give one layer's
    // resistance ln(r2/r1) / (2 pi lambda dz).
    for (double h : {10.0, 2.5}) {
        Links g(25, 5, 2, h);
        ring_pipe_links(g.r, g.a);
        double R = 0;
        for (int i : {4, 5}) {
            double G = 0;
            for (int j = 1; j <= 4; ++j) G += g.G(j, i, 2, 1);
            R += 1 / G;
        }
        EXPECT_NEAR(R, std::log(g.M(6) / g.M(4)) / (2 * PI * lam * h), 1e-9) << h;
        // One layer's angular conductance is proportional to its height.
        EXPECT_NEAR(g.G(1, 5, 2, 3) / h, g.D(5) * lam / (t * 2 * PI * g.M(5)), 1e-9);
    }
}

TEST(RingPipeLinks, LateIterationsReuseTheLinks) {
    Links g;
    ring_pipe_links(g.r, g.a);
    const double before = g.G(1, 4, 2, 1);
    g.a.TAUSIT[g.ring(1, 4, 2)] = -5.0;  // would freeze the cell
    int AKT = 1;
    TOPOW(g.state, g.a, 3600.0, 6, AKT, 0);  // ITMAXR 10: from iteration 6 on the links stay
    EXPECT_EQ(g.G(1, 4, 2, 1), before);
    EXPECT_EQ(AKT, 1);
    TOPOW(g.state, g.a, 3600.0, 5, AKT, 0);
    EXPECT_NE(g.G(1, 4, 2, 1), before);
    EXPECT_EQ(AKT, 2);
    TOPOW(g.state, g.a, 3600.0, 1, AKT, 0);  // the first iteration does not count
    EXPECT_EQ(AKT, 2);
    g.r.ITMAXR = 3;  // max(ITMAXR - 5, 2): iteration 3 is late
    const double frozen = g.G(1, 4, 2, 1);
    g.a.TAUSIT[g.ring(1, 4, 2)] = 5.0;
    TOPOW(g.state, g.a, 3600.0, 3, AKT, 0);
    EXPECT_EQ(g.G(1, 4, 2, 1), frozen);
}

}  // namespace
}  // namespace calvex::ringpipe
