// The ground-surface heat-flux limiter against a hand calculation (two cells
// of 1 m with conductivity 2 and 20/10 °C: C = 2, q = 20, the limited
// conductivity 0.5 / (1.2 q / C - 0.25) = 0.0425532 and q/s = 1/1.2 after it),
// its marks and releases, and the output-control flags of every step.
#include "brisol/control/step_output_control.h"
#include "brisol/control/surface_heat_limiter.h"

#include <gtest/gtest.h>

#include <vector>

#include "brisol/model/records.h"

namespace {

// One column of two layers, heat as the only quantity.
struct Column {
    brisol::State s;
    Column(double t1, double t2, double lambda1, double lambda2) {
        auto& sc = s.STEUERCOM;
        sc.NCOL = sc.NROW = 1;
        sc.NLAY = 2;
        sc.NCELL = 2;
        sc.N_ncomp = 0;
        sc.IHEAT = 1;
        sc.N_comptot = 1;
        sc.SECPERUNIT = 1.0;
        auto& f = s.FELDDESK;
        f.THICK = {1.0, 1.0};
        f.ZCENTRE = {-0.5, -1.5};
        f.CONC = {t1, t2};
        f.DIFFUS = {lambda1, lambda2, 0.0, 0.0};
        f.CELLCODES = {1, 1, -5, 1, 0, 0, 0, 0};
    }
    int& code() { return s.FELDDESK.CELLCODES[2]; }
    double lambda() const { return s.FELDDESK.DIFFUS[0]; }
    double flux() const {
        const auto& f = s.FELDDESK;
        const double l1 = f.DIFFUS[0], l2 = f.DIFFUS[1];
        return (f.CONC[0] - f.CONC[1]) * 2.0 * l1 * l2 / (l1 + l2);
    }
};

TEST(SurfaceHeatLimiter, LimitsTheFluxToOneOverOnePointTwo) {
    Column col(20.0, 10.0, 2.0, 2.0);
    brisol::surface_heat_limiter(col.s);
    EXPECT_EQ(col.code(), -777);
    EXPECT_NEAR(col.lambda(), 0.0425532, 1e-7);
    EXPECT_NEAR(col.flux(), 1.0 / 1.2, 1e-7);
    // Within 0.9 .. 1.1 per second nothing changes any more.
    const double limited = col.lambda();
    brisol::surface_heat_limiter(col.s);
    EXPECT_EQ(col.lambda(), limited);
}

TEST(SurfaceHeatLimiter, UpwardFluxMarksAndNonSurfaceCellsAreSkipped) {
    Column up(10.0, 20.0, 2.0, 2.0);
    brisol::surface_heat_limiter(up.s);
    EXPECT_EQ(up.code(), -777);
    EXPECT_EQ(up.lambda(), 2.0);
    Column deep(20.0, 10.0, 2.0, 2.0);
    deep.s.FELDDESK.ZCENTRE = {-1.5, -2.5};
    brisol::surface_heat_limiter(deep.s);
    EXPECT_EQ(deep.code(), -5);
    Column positive(20.0, 10.0, 2.0, 2.0);
    positive.code() = 1;
    brisol::surface_heat_limiter(positive.s);
    EXPECT_EQ(positive.lambda(), 2.0);
}

TEST(SurfaceHeatLimiter, ReleaseAtAPeriodsFirstStep) {
    struct Case {
        double lambda1, expected;
        int stepno, code;
    } cases[] = {
        {1.0, 1.5, 1, -1},     // half-way towards the cell below
        {1.9, 2.0, 1, -1},     // within 10 %: all the way
        {1.0, 1.0, 2, -777},   // not the first step: kept
    };
    for (const auto& c : cases) {
        Column col(10.1, 10.0, c.lambda1, 2.0);
        col.code() = -777;
        col.s.NAMENCOM.STEPNO = c.stepno;
        brisol::surface_heat_limiter(col.s);
        EXPECT_EQ(col.code(), c.code) << c.lambda1;
        EXPECT_DOUBLE_EQ(col.lambda(), c.expected) << c.lambda1;
    }
}

TEST(OutputControl, BudgetsAfterEveryStepNoOtherOutput) {
    for (int conv : {0, 1}) {
        for (int step : {1, 5}) {
            int nsteps = 5, stepno = step, convflag = conv, nlay = 1, iout = 3;
            int budflag = -1, cbcflag = -1, hdflag = -1, ocunit = 12;
            std::vector<int> flags(1, 7);
            brisol::OCDEFAULT(nsteps, stepno, convflag, flags, nlay, budflag, cbcflag, hdflag,
                              ocunit, iout);
            EXPECT_EQ(budflag, (conv == 0 || step == 5) ? 1 : 0);
            EXPECT_EQ(cbcflag, 0);
            EXPECT_EQ(hdflag, 0);
            EXPECT_EQ(ocunit, 0);
            EXPECT_EQ(flags[0], 7);
        }
    }
}

}  // namespace
