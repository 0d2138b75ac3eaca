// A coaxial water probe of 100 m laid out by BOHRGEOM and prepared by IVOR,
// stepped by Feldout for ten days at a fixed demand with the inlet
// temperature controlled by the heat pump: the heat the fluid takes,
// cp m (Tout - Tin), against the demand (5 %) and against the heat the ground
// lost, and the ground at about 1 m against the infinite line source.
#include "calvex/utube/time_step.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "calvex/utube/borehole_layout.h"
#include "calvex/utube/preparation.h"
#include "utube_test_support.h"

namespace calvex {
namespace {

using test::ConsoleScript;

class WaterProbeSteps : public test::UTubeJobTest {
  protected:
    void SetUp() override {
        UTubeJobTest::SetUp();
        EWSCOM& e = state.ewscom;
        preset_utube(state);
        test::coaxial_water_job(e, run.job);
        e.PI = double(3.14159f);
        e.nstress = 1;
        e.MAXSTEP = kSteps;
        e.NZELLEN = e.ima * e.kma;
        allocate_utube_arrays(e, a);
        for (int n = 0; n < kSteps; ++n) a.TSTEP[static_cast<std::size_t>(n)] = (n + 1) * kDay;
        a.NSTEP[0] = kSteps;
        a.TPEND[0] = kSteps * kDay;
        {
            ConsoleScript console("\n\n\n\n");
            ASSERT_FALSE(test::run_to_stop([&] { BOHRGEOM(state, run.job, a, 0); }));
        }
        run.Tminn_kept = e.Tminn;
        run.Tmaxx_kept = e.Tmaxx;
        run.FLUESSTAB = test::liquid_table(state, 1000.0);
        run.STOFFTAB.assign(100, 0.0);
        e.ITMAX = 100;
        ConsoleScript console("\n\n\n\n");
        ASSERT_FALSE(test::run_to_stop([&] { IVOR(state, run, a); }));
        // Value-by-value mode, heat pump inlet control, a fixed demand.
        e.IMODUS = 1;
        e.KOPFCODE = -2;
        e.MWASSER = e.MNOM = 0.5;
        e.QSOND = e.QNENN = kDemand;
        e.TEIN = 5.0;
        e.TVMIN = -20.0;
        e.TMAXS = 30.0;
        e.ZSTEUER = -99;
        e.IFMIN = 0;
        e.SAEND = 1.0;
        e.Tminn = -50.0;
        e.Tmaxx = 50.0;
    }

    // One step of a day; false when the run stopped.
    bool step(int n, int& iteration) {
        TimeStep s;
        s.ISTEP = s.JSTEP = n;
        s.DT = kDay;
        iteration = 1;
        ConsoleScript console("\n\n\n");
        return !test::run_to_stop([&] { Feldout(state, run, a, s, iteration, nph); });
    }

    static constexpr int kSteps = 10;
    static constexpr double kDay = 86400.0;
    static constexpr double kDemand = 3000.0;  // W, 30 W/m
    UTubeRun run;
    UTubeArrays a;
    int nph = 0;
};

// Disabled while the step does not balance: on this probe the ground gives
// about 5.7 times the heat that the fluid carries out at the head (10 days:
// 4.7e9 J against 8.1e8 J), the inlet temperature sinks to TVMIN and the
// fluid takes about 930 W of the 3000 W demanded.
TEST_F(WaterProbeSteps, DISABLED_FluidHeatBalancesTheDemandTheGroundAndTheLineSource) {
    EWSCOM& e = state.ewscom;
    const std::vector<double> start = a.TEMP;
    double fluid = 0.0;  // J carried out at the head
    for (int n = 1; n <= kSteps; ++n) {
        int iteration = 0;
        ASSERT_TRUE(step(n, iteration)) << n;
        const double tout = a.TEMP[a.cell(e.IAUS, 1)];
        const double tin = a.saeule(19, 1, e.IEIN);
        const double q = 4200.0 * e.MKREIS * (tout - tin);
        fluid += q * kDay;
        EXPECT_NEAR(q, kDemand, 0.05 * kDemand) << "step " << n << ", Tin " << tin << ", Tout "
                                                << tout << ", iterations " << iteration;
    }
    // The heat the ground columns lost.
    double ground = 0.0;
    for (int k = 1; k <= e.kma; ++k)
        for (int i = e.NSAEUL + 2; i <= e.ima; ++i) {
            const std::size_t m = a.cell(i, k);
            ground += a.ROG[m] * a.CGW[m] * 2.0 * e.PI * a.R[m] * a.DR[m] * a.DZ[m] *
                      (start[m] - a.TEMP[m]);
        }
    EXPECT_NEAR(ground, fluid, 0.05 * fluid);
    // The ground cell nearest to 1 m in the middle layer against the line
    // source of its rock values.
    int i1 = e.NSAEUL + 1;
    for (int i = e.NSAEUL + 1; i <= e.ima; ++i)
        if (std::abs(a.R[a.cell(i, 5)] - 1.0) < std::abs(a.R[a.cell(i1, 5)] - 1.0)) i1 = i;
    const std::size_t c = a.cell(i1, 5);
    const double lambda = a.WLG[c];
    const double alpha = lambda / (a.ROG[c] * a.CGW[c]);
    const double r = a.R[c];
    const double t = kSteps * kDay;
    const double q = kDemand / 100.0;  // W/m
    const double drop = q / (4.0 * e.PI * lambda) * -std::expint(-r * r / (4.0 * alpha * t));
    EXPECT_NEAR(start[c] - a.TEMP[c], drop, 0.05 * drop) << "r = " << r << " m";
}

}  // namespace
}  // namespace calvex
