// A coaxial water probe of 100 m laid out by BOHRGEOM and prepared by IVOR,
// stepped by Feldout for ten days at a fixed demand with the inlet
// temperature controlled by the heat pump: the heat the fluid takes,
// cp m (Tout - Tin), against the demand (5 %) and against the heat the field
// gave (storage of rock, grout, pipes and fluid plus the inflow from the fixed
// surface row), and the ground at about 1 m against the infinite line source.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "calvex/jobinput/fluid_properties.h"
#include "calvex/utube/borehole_layout.h"
#include "calvex/utube/preparation.h"
#include "calvex/utube/time_step.h"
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
        for (int n = 0; n < kSteps; ++n) a.TSTEP[static_cast<std::size_t>(n)] = (n + 1) * kDt;
        a.NSTEP[0] = kSteps;
        a.TPEND[0] = kSteps * kDt;
        // The head code of the first period, as the job's period table gives
        // it: BOHRGEOM writes it to the outlet column, and IVOR keeps that
        // column's flow only when it is not 0.
        a.IPERART[0] = -2;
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

    // One step of six hours; false when the run stopped.
    bool step(int n, int& iteration) {
        TimeStep s;
        s.ISTEP = s.JSTEP = n;
        s.DT = kDt;
        iteration = 1;
        ConsoleScript console("\n\n\n");
        return !test::run_to_stop([&] { Feldout(state, run, a, s, iteration, nph); });
    }

    // The heat capacity C (J/K) the assembly gives active cell (i, k) at the
    // old temperature t0: fluid in the probe columns, rock, grout or pipe
    // elsewhere (no cell of this job freezes).
    double capacity(int i, int k, double t0) {
        const EWSCOM& e = state.ewscom;
        const std::size_t m = a.cell(i, k);
        const double v = 2.0 * e.PI * a.R[m] * a.DR[m] * a.DZ[m];
        if (i <= e.NSAEUL && k <= e.kmai[static_cast<std::size_t>(i - 1)])
            return v * STOFFE(state, 2, t0, run.FLUESSTAB) * STOFFE(state, 3, t0, run.FLUESSTAB);
        return v * a.ROG[m] * a.CGW[m];
    }

    // The heat (J) one step of length dt takes from the field's storage
    // (from t0 to a.TEMP) and the heat it lets in through the faces toward
    // cells of fixed temperature (the surface row), implicit as the step.
    void field_heat(const std::vector<double>& t0, double dt, double& stored, double& boundary) {
        const EWSCOM& e = state.ewscom;
        const std::size_t cells = static_cast<std::size_t>(e.ima * e.kma);
        auto fixed = [&](int i, int k) { return a.ZELLTYP[a.cell(i, k)] < 0; };
        for (int k = 1; k <= e.kma; ++k)
            for (int i = 1; i <= e.ima; ++i) {
                const std::size_t m = a.cell(i, k);
                if (a.ZELLTYP[m] <= 0) continue;
                stored += capacity(i, k, t0[m]) * (t0[m] - a.TEMP[m]);
                auto face = [&](int j, int l, double g) {
                    if (j >= 1 && j <= e.ima && l >= 1 && l <= e.kma && fixed(j, l))
                        boundary += g * (a.TEMP[a.cell(j, l)] - a.TEMP[m]) * dt;
                };
                if (i > 1) face(i - 1, k, a.LEITW[a.cell(i - 1, k)]);
                face(i + 1, k, a.LEITW[m]);
                if (k > 1) face(i, k - 1, a.LEITW[cells + a.cell(i, k - 1)]);
                face(i, k + 1, a.LEITW[cells + m]);
            }
    }

    static constexpr int kSteps = 40;  // ten days
    static constexpr double kDt =
        21600.0;  // s; implicit steps of a day lag the line source by 2-3 %
    static constexpr double kDemand = 3000.0;  // W, 30 W/m
    UTubeRun run;
    UTubeArrays a;
    int nph = 0;
};

// Every step meets the demand at the head; over the ten days the heat the
// fluid carried out equals the heat the field's storage gave (rock, grout,
// pipes and fluid) plus the heat let in by the fixed surface row; the ground
// at about 1 m in the middle layer follows the line source of that layer's
// mean extraction rate.
TEST_F(WaterProbeSteps, FluidHeatBalancesTheDemandTheGroundAndTheLineSource) {
    EWSCOM& e = state.ewscom;
    const std::vector<double> start = a.TEMP;
    double fluid = 0.0;     // J carried out at the head
    double stored = 0.0;    // J taken from the field's storage
    double boundary = 0.0;  // J let in through the fixed cells
    double layer = 0.0;     // J taken by the fluid in the middle layer
    constexpr int kMiddle = 5;
    for (int n = 1; n <= kSteps; ++n) {
        const std::vector<double> before = a.TEMP;
        int iteration = 0;
        ASSERT_TRUE(step(n, iteration)) << n;
        const double tout = a.TEMP[a.cell(e.IAUS, 1)];
        const double tin = a.saeule(19, 1, e.IEIN);
        const double q = 4200.0 * e.MKREIS * (tout - tin);
        fluid += q * kDt;
        field_heat(before, kDt, stored, boundary);
        // The annulus (inflow column) takes the heat of its layer from the
        // grout beside it.
        const int g = e.NSAEUL + 1;
        layer += a.LEITW[a.cell(e.IEIN, kMiddle)] *
                 (a.TEMP[a.cell(g, kMiddle)] - a.TEMP[a.cell(e.IEIN, kMiddle)]) * kDt;
        EXPECT_NEAR(q, kDemand, 0.05 * kDemand)
            << "step " << n << ", Tin " << tin << ", Tout " << tout << ", iterations " << iteration;
    }
    EXPECT_NEAR(stored + boundary, fluid, 0.005 * fluid)
        << "storage " << stored << " J, boundary " << boundary << " J";
    // The ground cell nearest to 1 m in the middle layer against the line
    // source of its rock values.
    int i1 = e.NSAEUL + 1;
    for (int i = e.NSAEUL + 1; i <= e.ima; ++i)
        if (std::abs(a.R[a.cell(i, kMiddle)] - 1.0) < std::abs(a.R[a.cell(i1, kMiddle)] - 1.0))
            i1 = i;
    const std::size_t c = a.cell(i1, kMiddle);
    const double lambda = a.WLG[c];
    const double alpha = lambda / (a.ROG[c] * a.CGW[c]);
    const double r = a.R[c];
    const double t = kSteps * kDt;
    const double q = layer / t / a.DZ[c];  // W/m
    const double drop = q / (4.0 * e.PI * lambda) * -std::expint(-r * r / (4.0 * alpha * t));
    EXPECT_NEAR(start[c] - a.TEMP[c], drop, 0.05 * drop)
        << "r = " << r << " m, q = " << q << " W/m";
}

}  // namespace
}  // namespace calvex
