// Tests of the ground load of the heat pump against hand calculations with a
// constant and a linear COP curve (COP = c1 + c2 dT): the air-conditioning
// share, no lift, the clamp of a positive load, the three-evaluation case,
// the drive factors and a small lift; the connection's temperature loss
// TVERLUST raises the first lift and every later one.
#include "calvex/ringpipe/ring_pipe_heat_pump.h"

#include <gtest/gtest.h>

namespace calvex::ringpipe {
namespace {

TEST(LASTCOP, HandCalculations) {
    struct Case {
        const char* name;
        int IMODUS, IANTRIEB;
        double FWP;
        std::array<double, 3> curve;
        double QB, TV, TS, want_PANTR, want_QERD;
    };
    const std::array<double, 3> constant = {4.0, 0.0, 0.0};
    const std::array<double, 3> linear = {1.0, 0.1, 0.0};
    // TKLIMAX 16 °C, MZIRK = M = 0.5 kg/s, CP 4000 J/(kg K), TVERLUST 2 K:
    // the evaporator cools by -QERD / 2000 K.
    const Case cases[] = {
        {"probe warmer than the air conditioning", 0, 0, 1.0, constant, -5000, 35, 20, 0, 0},
        {"constant COP: two evaluations", 1, 0, 1.0, constant, -5000, 35, 5, 5000.0 / 3, -5000},
        {"no lift: load less the air-conditioning share", 0, 0, 1.0, constant, -5000, 3, 5, 0,
         -5000 + 22000},
        {"positive load clamped to 0", 1, 0, 1.0, constant, 3000, 35, 5, 0, 0},
        // Lift 35 + 2 - 5 = 32 K gives COP 4.2, then 32 + 2.5 = 34.5 K gives
        // 4.45 (a change above 1 %), and the third evaluation repeats it: the
        // temperature loss raises every lift.
        {"linear COP: three evaluations", 1, 0, 1.0, linear, -5000, 35, 5, 5000 / 3.45, -5000},
        {"COP below the drive factor", 1, 0, 5.0, constant, -5000, 35, 5, 0, -5000},
        {"gas drive ignores FWP", 1, 1, 5.0, constant, -5000, 35, 5, 5000.0 / 3, -5000},
        // Lift 6 + 2 - 5 = 3 K (COP 1.3), then 3.25 K (COP 1.325, 1.9 % more).
        {"small lift, loss kept", 1, 0, 1.0, linear, -500, 6, 5, 500 / 0.325, -500},
    };
    for (const Case& c : cases) {
        EWSCOMR r;
        r.IMODUS = c.IMODUS;
        r.IANTRIEB = c.IANTRIEB;
        r.FWP = c.FWP;
        r.KENNWPR = c.curve;
        r.TKLIMAX = 16;
        r.MZIRK = 0.5;
        r.TVERLUST = 2;
        double PANTR = -1, QERD = -1;
        LASTCOP(r, PANTR, c.QB, c.TV, c.TS, 4000, 0.5, QERD);
        EXPECT_NEAR(PANTR, c.want_PANTR, 1e-9) << c.name;
        EXPECT_NEAR(QERD, c.want_QERD, 1e-9) << c.name;
    }
}

}  // namespace
}  // namespace calvex::ringpipe
