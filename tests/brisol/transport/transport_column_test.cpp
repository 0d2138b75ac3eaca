// One-dimensional columns solved step by step with MASSEQ and LBCGSOLVE
// against closed forms: a conservative tracer entering a uniform flow
// (Ogata-Banks), the same with linear sorption of retardation 2 (storage
// coefficients from COMPMASS), and diffusion from a fixed cell into a resting
// column, in a row of one layer and in a column turned upright, against
// erfc(x / (2 sqrt(D t))).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "brisol/transport/storage_coefficient.h"
#include "transport_box.h"

namespace brisol_test {
namespace {

using namespace brisol;

// Ogata-Banks: C/C0 at x and t for velocity v and dispersion D.
double ogata_banks(double x, double t, double v, double D) {
    const double s = 2.0 * std::sqrt(D * t);
    return 0.5 * (std::erfc((x - v * t) / s) + std::exp(v * x / D) * std::erfc((x + v * t) / s));
}

// A row of 82 cells: cell 1 fixed at 1 feeds 80 cells, the last cell (fixed
// at 0) takes the outflow. Darcy flux 0.3 m per day (pore velocity 1 m/d),
// dispersivity 1 m; steps of 0.25 d; returns the values after t days.
std::vector<double> tracer_column(double t, double kd) {
    Box b(1, 1, 82);
    b.dt = 0.25;
    b.icbund.front() = b.icbund.back() = -1;
    b.c.front() = 1.0;
    b.al.assign(b.n, 1.0);
    b.qc.assign(b.n, 0.3 * 1000.0);
    b.qc.back() = 0.0;
    b.isotherm = kd > 0.0 ? 1 : 0;
    b.sp1.assign(b.n, kd);
    COMPMASS(b.st, *b.st.properties, 1, b.theta, b.c, b.icbund, b.isotherm, b.sp1, b.zero,
             b.ones, b.thetaim, b.p, b.p, b.rhob, b.transfer, b.rpdom, b.retard);
    const int steps = int(std::lround(t / b.dt));
    for (int s = 0; s < steps; ++s) b.step();
    return b.c;
}

TEST(TransportColumn, ConservativeTracerAgainstOgataBanks) {
    const double t = 40.0;
    const std::vector<double> c = tracer_column(t, 0.0);
    double worst = 0.0;
    for (int j = 1; j <= 80; ++j) {
        const double x = j - 0.5;  // from the face where the tracer enters
        worst = std::max(worst, std::abs(c[std::size_t(j)] - ogata_banks(x, t, 1.0, 1.0)));
    }
    EXPECT_LT(worst, 0.02);
    EXPECT_NEAR(c[40], ogata_banks(39.5, t, 1.0, 1.0), 0.02);  // at the front
}

TEST(TransportColumn, LinearSorptionRetardsTheFrontByTwo) {
    const double t = 40.0;
    // rho_b K1 = theta gives the retardation 1 + rho_b K1 / theta = 2.
    const std::vector<double> c = tracer_column(t, 0.3 / 1600.0);
    double worst = 0.0;
    for (int j = 1; j <= 80; ++j) {
        const double x = j - 0.5;
        worst = std::max(worst, std::abs(c[std::size_t(j)] - ogata_banks(x, t, 0.5, 0.5)));
    }
    EXPECT_LT(worst, 0.02);
    EXPECT_NEAR(c[20], ogata_banks(19.5, t, 0.5, 0.5), 0.02);
}

// Diffusion 0.5 m2/d from a fixed cell of value 1 into 40 resting cells.
std::vector<double> diffusion(bool upright, double t) {
    Box b(upright ? 42 : 1, 1, upright ? 1 : 42);
    b.dt = 0.25;
    b.dm.assign(b.n, 0.5);
    b.icbund.front() = -1;
    b.c.front() = 1.0;
    const int steps = int(std::lround(t / b.dt));
    for (int s = 0; s < steps; ++s) b.step();
    return b.c;
}

TEST(TransportColumn, DiffusionInARowAndInAnUprightColumn) {
    const double t = 20.0, D = 0.5;
    const std::vector<double> row = diffusion(false, t), column = diffusion(true, t);
    double worst = 0.0;
    for (std::size_t j = 1; j <= 30; ++j) {
        const double x = double(j);  // from the centre of the fixed cell
        worst = std::max(worst, std::abs(row[j] - std::erfc(x / (2.0 * std::sqrt(D * t)))));
        EXPECT_NEAR(column[j], row[j], 1e-12) << j;
    }
    EXPECT_LT(worst, 0.02);
}

}  // namespace
}  // namespace brisol_test
