// Water probes of 100 m laid out by BOHRGEOM and prepared by IVOR, stepped by
// Feldout at a fixed demand with the inlet temperature controlled by the heat
// pump: coaxial, U-tube and embedded-pipe layouts. The heat the fluid takes,
// cp m (Tout - Tin), against the demand (5 %) and against the heat the field
// gave (storage of rock, grout, pipes and fluid plus the inflow from the fixed
// surface row); the ground at about 1 m against the infinite line source; with
// the ground held at one temperature the outlet against the counterflow
// solution of the layer conductances and its continuous closed form; an
// injection at depth and a step that cannot converge.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "calvex/jobinput/fluid_properties.h"
#include "calvex/probeheat/probe_fluid.h"
#include "calvex/utube/borehole_layout.h"
#include "calvex/utube/cell_types.h"
#include "calvex/utube/preparation.h"
#include "calvex/utube/probe_update.h"
#include "calvex/utube/time_step.h"
#include "calvex/utube/utube_driver.h"
#include "common/console.h"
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
        e.kma = e.kmab + layers_below();
        run.job.ANLTYP = letters();
        if (letters()[1] == 'u' || letters()[1] == 'U') {  // legs of 16 mm, walls of 3 mm
            run.job.RINNEN = run.job.RAUSSEN = 0.016;
            run.job.DWINNEN = run.job.DWAUSSEN = 0.003;
        }
        e.ZINJ = injection_depth();
        e.PI = double(3.14159f);
        e.nstress = 1;
        e.MAXSTEP = kSteps;
        e.NZELLEN = e.ima * e.kma;
        allocate_utube_arrays(e, a);
        for (int n = 0; n < kSteps; ++n) a.TSTEP[static_cast<std::size_t>(n)] = (n + 1) * kDt;
        a.NSTEP[0] = kSteps;
        a.TPEND[0] = grid_time();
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
        e.ITMAXA = 0;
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

    virtual std::string letters() const { return "hz"; }
    virtual double injection_depth() const { return 0.0; }
    virtual int layers_below() const { return 6; }
    // The run length the grid's outer radius is laid out for, s.
    virtual double grid_time() const { return kSteps * kDt; }

    // One step of six hours (or dt); false when the run stopped. The console
    // output of the step goes to `shown`.
    bool step(int n, int& iteration, double dt = kDt, std::string* shown = nullptr) {
        TimeStep s;
        s.ISTEP = s.JSTEP = n;
        s.DT = dt;
        iteration = 1;
        ConsoleScript console("\n\n\n");
        const bool done = !test::run_to_stop([&] { Feldout(state, run, a, s, iteration, nph); });
        if (shown != nullptr) *shown = console.output();
        return done;
    }

    // The outlet and the inlet temperature of the circuit.
    double tout() const { return a.TEMP[a.cell(state.ewscom.IAUS, 1)]; }
    double tin() const { return a.saeule(19, state.ewscom.ITURN, state.ewscom.IEIN); }

    // The heat capacity C (J/K) the assembly gives active cell (i, k) at the
    // old temperature t0: fluid in the probe columns, rock, grout or pipe
    // elsewhere (no cell of this job freezes).
    double capacity(int i, int k, double t0) {
        const EWSCOM& e = state.ewscom;
        const std::size_t m = a.cell(i, k);
        const double v = 2.0 * e.PI * a.R[m] * a.DR[m] * a.DZ[m];
        const double water = STOFFE(state, 2, t0, run.FLUESSTAB) * STOFFE(state, 3, t0, run.FLUESSTAB);
        if (i <= e.NSAEUL && k <= e.kmai[static_cast<std::size_t>(i - 1)]) return v * water;
        if (std::abs(e.KREISTYP) == 25 && i == e.NSAEUL + 1) {
            // The backfill column of a U-tube holds the water of both legs.
            auto outer = [&](int c) { return a.RA[a.cell(c, k)] + a.saeule(2, k, c); };
            const double ra = a.RA[a.cell(1, k)] * a.RA[a.cell(1, k)] +
                              a.RA[a.cell(2, k)] * a.RA[a.cell(2, k)];
            const double rb = a.RA[m] * a.RA[m];
            const double vn = v - e.PI * a.DZ[m] * (outer(1) * outer(1) + outer(2) * outer(2));
            return vn * (water * ra + a.ROG[m] * a.CGW[m] * (rb - ra)) / rb;
        }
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


// The layouts by their plant letters: coaxial (z), U-tube (u) and embedded
// pipe (g), the capital letter producing from the other column.
class WaterProbeLayouts : public WaterProbeSteps, public ::testing::WithParamInterface<const char*> {
  protected:
    std::string letters() const override { return GetParam(); }
};

int layout_code(const std::string& letters) {
    const int sign = letters[1] >= 'a' ? 1 : -1;
    switch (letters[1] | 0x20) {
        case 'z': return 2 * sign;
        case 'u': return 25 * sign;
        default: return 28 * sign;
    }
}

// Twelve steps of six hours: every step converges in its first pass (no repeated pass
// without probe update), meets the demand at the head, and the heat the
// fluid carried out equals the heat the field gave.
TEST_P(WaterProbeLayouts, EveryStepConvergesMeetsTheDemandAndBalances) {
    EWSCOM& e = state.ewscom;
    ASSERT_EQ(e.KREISTYP, layout_code(GetParam()));
    e.ITMAXA = 1;  // the iteration lines show the pass flag
    double fluid = 0.0, stored = 0.0, boundary = 0.0;
    constexpr int kDays = 12;  // steps of six hours
    for (int n = 1; n <= kDays; ++n) {
        const std::vector<double> before = a.TEMP;
        int iteration = 0;
        std::string shown;
        ASSERT_TRUE(step(n, iteration, kDt, &shown)) << n;
        EXPECT_EQ(shown.find("AKT= 1"), std::string::npos) << "step " << n << "\n" << shown;
        EXPECT_LT(iteration, e.ITMAX) << "step " << n;
        const double q = 4200.0 * e.MKREIS * (tout() - tin());
        fluid += q * kDt;
        field_heat(before, kDt, stored, boundary);
        EXPECT_NEAR(q, kDemand, 0.05 * kDemand)
            << "step " << n << ", Tin " << tin() << ", Tout " << tout();
    }
    EXPECT_NEAR(stored + boundary, fluid, 0.005 * fluid)
        << "storage " << stored << " J, boundary " << boundary << " J";
    EXPECT_EQ(e.NWARN, 0);
}

// A regression guard: the probe update of a first iteration leaves out the
// single pass of the fluid columns where the full pass repeats it, and gives
// bit for bit what it gives after that single pass.
TEST_P(WaterProbeLayouts, FullPassAloneGivesWhatItGivesAfterTheSinglePass) {
    int iteration = 0;
    ASSERT_TRUE(step(1, iteration));
    ASSERT_TRUE(step(2, iteration));
    EWSCOM& e = state.ewscom;
    ProbeUpdateStep s{kDt, 1, 3, 3 * kDt, 1, "hu", run.STOFFTAB, run.FLUESSTAB};
    a.TITER = a.TEMP;
    const UTubeArrays start = a;
    const EWSCOM start_e = e;
    int IAKT = 0;
    probe_update(state, a, s, a.TITER, IAKT);
    const UTubeArrays alone = a;
    const double TMAXS = e.TMAXS;

    a = start;
    e = start_e;
    std::fill(a.ROLLE.begin(), a.ROLLE.end(), 0);
    for (int c = 1; c <= e.NSAEUL; ++c) {
        const int h = static_cast<int>(a.saeule(1, 1, c));
        if (h < -1) a.ROLLE[0] = c;
        if (h == -1) a.ROLLE[1] = c;
    }
    const std::size_t cells = static_cast<std::size_t>(e.ima * e.kma);
    SONDFLUID(state, s.DT, a.TITER, s.STOFFTAB, s.FLUESSTAB, a.SAEULE, a.DZ, a.ZELLTYP, a.R, a.DR,
              a.RA, a.ZKO, std::span<const double>(a.LEITW).first(2 * cells), a.ROLLE, a.TALT,
              a.QPER, s.JSTEP, s.time, a.TEMP, a.TLETZT, a.WINKEL, s.KPER, a.FAKFILM, IAKT,
              FLUID_SINGLE_PASS, s.plant, a.TRELAX, a.EWSSUMTAB);
    probe_update(state, a, s, a.TITER, IAKT);
    EXPECT_EQ(a.SAEULE, alone.SAEULE);
    EXPECT_EQ(a.LEITW, alone.LEITW);
    EXPECT_EQ(a.TITER, alone.TITER);
    EXPECT_EQ(a.TALT, alone.TALT);
    EXPECT_EQ(a.ZELLTYP, alone.ZELLTYP);
    EXPECT_EQ(a.FAKFILM, alone.FAKFILM);
    EXPECT_EQ(e.TMAXS, TMAXS);
    EXPECT_EQ(IAKT, 0);
}

INSTANTIATE_TEST_SUITE_P(Letters, WaterProbeLayouts,
                         ::testing::Values("hz", "hZ", "hu", "hU", "hg", "hG"));

// Steady states of the probe alone: every cell outside the probe columns is
// held at 12 °C (code -1), the circuit at 0.5 kg/s and 3 kW. The outlet of
// the converged field against the counterflow of the layer conductances the
// step used (ten upwind layers per column, vertical conduction included),
// worked out here by elimination (within a millikelvin), and its continuous
// closed form (2 %); the heat the held cells give against the fluid's.
class CounterflowSteadyState : public WaterProbeLayouts {
  protected:
    static constexpr double kGround = 12.0;
    void hold_ground() {
        EWSCOM& e = state.ewscom;
        for (int k = 1; k <= e.kma; ++k)
            for (int i = 1; i <= e.ima; ++i) {
                const std::size_t m = a.cell(i, k);
                for (auto* t : {&a.TEMP, &a.TEMP0, &a.TALT, &a.TITER, &a.TLETZT, &a.TRELAX})
                    (*t)[m] = kGround;
                if (!probe_cell(i, k) && a.ZELLTYP[m] != 0) a.ZELLTYP[m] = -1;
            }
        a.IMARKE = a.ZELLTYP;
        NACHBARTAB(e, a);
        e.GENAU = 1e-6;
    }
    bool probe_cell(int i, int k) const {
        const EWSCOM& e = state.ewscom;
        return i <= e.NSAEUL && k <= e.kmai[static_cast<std::size_t>(i - 1)];
    }
    double radial(int i, int k) const { return a.LEITW[a.cell(i, k)]; }
    double vertical(int i, int k) const {
        return a.LEITW[static_cast<std::size_t>(state.ewscom.NZELLEN) + a.cell(i, k)];
    }
    double rpaar(int i, int k) const {
        return a.LEITW[2 * static_cast<std::size_t>(state.ewscom.NZELLEN) +
                       static_cast<std::size_t>(2 * (k - 1) + i - 1)];
    }
    // Coaxial: the annulus (column 2) touches the ground, the central pipe
    // the annulus; U-tube: each leg the ground through its RPAAR; pipe set
    // in cement: each column the backfill through its own slice.
    double to_ground(int i, int k) const {
        switch (std::abs(state.ewscom.KREISTYP)) {
            case 25: return rpaar(i, k);
            case 28: return radial(i, k);
            default: return i == 2 ? radial(2, k) : 0.0;
        }
    }
    double between(int k) const {
        return std::abs(state.ewscom.KREISTYP) == 2 ? radial(1, k) : 0.0;
    }

    // The outlet of the discrete counterflow: one balance per probe cell,
    // upwind heat transport cw m, the inflow at tin in the top cell of IEIN
    // and the turn from the bottom cell of IEIN into that of IAUS.
    double discrete_outlet(double tin) const {
        const EWSCOM& e = state.ewscom;
        const int K = e.kmab, n = 2 * K;
        const double C = 4200.0 * e.MKREIS;
        std::vector<double> A(static_cast<std::size_t>(n * n), 0.0), b(static_cast<std::size_t>(n), 0.0);
        auto idx = [&](int i, int k) { return (i == e.IEIN ? 0 : K) + k - 1; };
        auto at = [&](int r, int c) -> double& { return A[static_cast<std::size_t>(r * n + c)]; };
        auto link = [&](int r, int c, double g) {  // conduction between two unknowns
            at(r, r) -= g;
            at(r, c) += g;
        };
        for (int i : {e.IEIN, e.IAUS})
            for (int k = 1; k <= K; ++k) {
                const int r = idx(i, k);
                const double g = to_ground(i, k);
                at(r, r) -= g;
                b[static_cast<std::size_t>(r)] -= g * kGround;
                const int other = i == 1 ? 2 : 1;
                link(r, idx(other, k), between(k));
                if (k > 1) link(r, idx(i, k - 1), vertical(i, k - 1));
                if (k < K) link(r, idx(i, k + 1), vertical(i, k));
                if (k == K) {  // the cell below the probe is held
                    at(r, r) -= vertical(i, K);
                    b[static_cast<std::size_t>(r)] -= vertical(i, K) * kGround;
                }
                at(r, r) -= C;  // outflow
                if (i == e.IEIN) {
                    if (k == 1) b[static_cast<std::size_t>(r)] -= C * tin;
                    else at(r, idx(i, k - 1)) += C;
                } else {
                    at(r, k == K ? idx(e.IEIN, K) : idx(i, k + 1)) += C;
                }
            }
        // Gaussian elimination with partial pivoting.
        for (int c = 0; c < n; ++c) {
            int p = c;
            for (int r = c + 1; r < n; ++r)
                if (std::abs(at(r, c)) > std::abs(at(p, c))) p = r;
            for (int j = 0; j < n; ++j) std::swap(at(c, j), at(p, j));
            std::swap(b[static_cast<std::size_t>(c)], b[static_cast<std::size_t>(p)]);
            for (int r = c + 1; r < n; ++r) {
                const double f = at(r, c) / at(c, c);
                for (int j = c; j < n; ++j) at(r, j) -= f * at(c, j);
                b[static_cast<std::size_t>(r)] -= f * b[static_cast<std::size_t>(c)];
            }
        }
        std::vector<double> x(static_cast<std::size_t>(n));
        for (int r = n - 1; r >= 0; --r) {
            double sum = b[static_cast<std::size_t>(r)];
            for (int j = r + 1; j < n; ++j) sum -= at(r, j) * x[static_cast<std::size_t>(j)];
            x[static_cast<std::size_t>(r)] = sum / at(r, r);
        }
        return x[static_cast<std::size_t>(idx(e.IAUS, 1))];
    }

    // The continuous counterflow over the probe length H with the mean
    // conductances per metre, without vertical conduction: theta = T - Tg
    // obeys C theta' = M theta (down the inflow column, up the outflow
    // column), closed by theta_in(H) = theta_out(H).
    double closed_outlet(double tin) const {
        const EWSCOM& e = state.ewscom;
        const int K = e.kmab;
        double H = 0.0, gin = 0.0, gout = 0.0, g12 = 0.0;
        for (int k = 1; k <= K; ++k) {
            H += a.DZ[a.cell(1, k)];
            gin += to_ground(e.IEIN, k);
            gout += to_ground(e.IAUS, k);
            g12 += between(k);
        }
        gin /= H, gout /= H, g12 /= H;
        const double C = 4200.0 * e.MKREIS;
        // d/dz (theta_in, theta_out) = B (theta_in, theta_out)
        const double b11 = -(gin + g12) / C, b12 = g12 / C;
        const double b21 = -g12 / C, b22 = (gout + g12) / C;
        // exp(B H) by the eigenvalues of the 2 x 2 matrix (real, as det B < 0).
        const double tr = b11 + b22, det = b11 * b22 - b12 * b21;
        const double d = std::sqrt(tr * tr / 4.0 - det);
        const double l1 = tr / 2.0 + d, l2 = tr / 2.0 - d;
        const double e1 = std::exp(l1 * H), e2 = std::exp(l2 * H);
        // exp(BH) = (e1 (B - l2) - e2 (B - l1)) / (l1 - l2)
        auto E = [&](double bij, bool diag) {
            return (e1 * (bij - (diag ? l2 : 0.0)) - e2 * (bij - (diag ? l1 : 0.0))) / (l1 - l2);
        };
        const double E11 = E(b11, true), E12 = E(b12, false), E21 = E(b21, false), E22 = E(b22, true);
        // theta(H) = E (theta_in0, x): E11 t + E12 x = E21 t + E22 x
        const double t = tin - kGround;
        const double x = (E11 - E21) * t / (E22 - E12);
        return kGround + x;
    }
};

TEST_P(CounterflowSteadyState, OutletMatchesTheCounterflowOfTheLayerConductances) {
    EWSCOM& e = state.ewscom;
    hold_ground();
    double last = 0.0;
    for (int n = 1; n <= 24; ++n) {
        int iteration = 0;
        ASSERT_TRUE(step(n, iteration, 3600.0)) << n;
        last = tout();
    }
    int iteration = 0;
    ASSERT_TRUE(step(25, iteration, 3600.0));
    ASSERT_NEAR(tout(), last, 1e-4) << "not yet steady";
    const double q = 4200.0 * e.MKREIS * (tout() - tin());
    EXPECT_NEAR(q, kDemand, 0.05 * kDemand);
    // The heat the held cells give the probe equals the heat the fluid takes.
    double given = 0.0;
    for (int i : {e.IEIN, e.IAUS})
        for (int k = 1; k <= e.kmab; ++k) {
            const double t = a.TEMP[a.cell(i, k)];
            given += to_ground(i, k) * (kGround - t);
            if (k == e.kmab) given += vertical(i, k) * (kGround - t);
        }
    EXPECT_NEAR(given, q, 1e-4 * q);
    const double discrete = discrete_outlet(tin());
    EXPECT_NEAR(tout(), discrete, 0.001) << "Tin " << tin();
    const double closed = closed_outlet(tin());
    EXPECT_NEAR(tout() - tin(), closed - tin(), 0.02 * std::abs(closed - tin()))
        << "Tin " << tin() << ", Tout " << tout() << ", closed form " << closed;
}

INSTANTIATE_TEST_SUITE_P(Letters, CounterflowSteadyState,
                         ::testing::Values("hz", "hZ", "hu", "hU", "hg", "hG"));

// The borehole resistance of the single (u) and the double U-tube (U) in the
// same borehole, with the same pipes and the same total flow: every cell
// outside the borehole is held at 12 °C, the probe runs to its steady state,
// and R_b = (wall temperature - mean fluid temperature) / heat per metre, the
// wall lying half a ground cell inside the held nodes. Its pipe share is the
// part between the fluid and the backfill core beside the legs.
class BoreholeResistance : public CounterflowSteadyState {
  protected:
    std::string letters() const override { return layout; }

    struct Resistance {
        double borehole = 0.0, pipes = 0.0;  // m K/W
    };

    Resistance steady_resistance() {
        EWSCOM& e = state.ewscom;
        int V = 1;
        while (V < e.ima && a.RA[a.cell(V + 1, 1)] <= run.job.RBOHR + 1e-12) ++V;
        for (int k = 1; k <= e.kma; ++k)
            for (int i = V + 1; i <= e.ima; ++i) {
                const std::size_t m = a.cell(i, k);
                for (auto* t : {&a.TEMP, &a.TEMP0, &a.TALT, &a.TITER, &a.TLETZT, &a.TRELAX})
                    (*t)[m] = kGround;
                if (a.ZELLTYP[m] != 0) a.ZELLTYP[m] = -1;
            }
        a.IMARKE = a.ZELLTYP;
        NACHBARTAB(e, a);
        e.GENAU = 1e-6;
        double last = 0.0;
        for (int n = 1; n < kSteps; ++n) {
            int iteration = 0;
            EXPECT_TRUE(step(n, iteration, 3600.0)) << n;
            last = tout();
        }
        int iteration = 0;
        EXPECT_TRUE(step(kSteps, iteration, 3600.0));
        EXPECT_NEAR(tout(), last, 1e-4) << "not yet steady";
        double H = 0.0, fluid = 0.0, core = 0.0;
        for (int k = 1; k <= e.kmab; ++k) {
            const double dz = a.DZ[a.cell(1, k)];
            H += dz;
            fluid += dz * 0.5 * (a.TEMP[a.cell(e.IEIN, k)] + a.TEMP[a.cell(e.IAUS, k)]);
            core += dz * a.TEMP[a.cell(e.NSAEUL + 1, k)];
        }
        const double q = 4200.0 * e.MKREIS * (tout() - tin()) / H;  // W/m taken from the ground
        const double half =
            std::log(a.R[a.cell(V + 1, 1)] / run.job.RBOHR) / (2.0 * e.PI * run.job.GLAMBDA);
        return {(kGround - fluid / H) / q - half, (core - fluid) / H / q};
    }
    std::string layout = "hu";
};

TEST_F(BoreholeResistance, DoubleUTubeLegsConductThroughBothPipes) {
    const Resistance single = steady_resistance();
    TearDown();
    layout = "hU";
    SetUp();
    ASSERT_EQ(state.ewscom.KREISTYP, -25);
    const Resistance twin = steady_resistance();
    // Each leg of the double U-tube is two pipes side by side, each with half
    // the flow: half the resistance of one pipe, its film a little weaker.
    EXPECT_GT(twin.pipes, 0.45 * single.pipes);
    EXPECT_LT(twin.pipes, 0.6 * single.pipes);
    // The backfill between the legs and the wall is the same for both.
    EXPECT_NEAR(single.borehole - single.pipes, twin.borehole - twin.pipes, 0.01 * single.borehole);
    EXPECT_LT(twin.borehole, single.borehole - 0.4 * single.pipes);
}

// The circulation enters the annulus at 45 m (layer 5): the layers above it
// carry no flow, the layers from it down the whole circulation. Without the
// inlet control the step runs all its iterations twice; the first step of
// the run then reports that the inlet temperature did not converge, later
// steps end quietly; the fluid's heat still balances the field's.
class InjectionAtDepth : public WaterProbeSteps {
  protected:
    double injection_depth() const override { return 45.0; }
};

TEST_F(InjectionAtDepth, CarriesTheCirculationFromItsLayerDownAndRunsAllIterations) {
    EWSCOM& e = state.ewscom;
    ASSERT_EQ(e.ITURN, 5);
    e.ITMAXA = 1;
    double fluid = 0.0, stored = 0.0, boundary = 0.0;
    for (int n = 1; n <= 2; ++n) {
        const std::vector<double> before = a.TEMP;
        const int nwarn = e.NWARN;
        int iteration = 0;
        std::string shown;
        ASSERT_TRUE(step(n, iteration, kDt, &shown)) << n;
        EXPECT_NE(shown.find("It= 100 AKT= 1"), std::string::npos) << n;
        const bool reported =
            shown.find("ERROR: Keine Konvergenz der Injektionstemperatur !") != std::string::npos;
        EXPECT_EQ(reported, n == 1) << n;
        EXPECT_EQ(e.NWARN, nwarn + (n == 1 ? 1 : 0)) << n;
        for (int k = 1; k <= e.kmab; ++k)
            EXPECT_EQ(a.saeule(6, k, e.IEIN), k < 5 ? 0.0 : e.MKREIS) << k;
        fluid += 4200.0 * e.MKREIS * (tout() - tin()) * kDt;
        field_heat(before, kDt, stored, boundary);
    }
    EXPECT_GT(fluid, 0.0);
    EXPECT_NEAR(stored + boundary, fluid, 0.005 * fluid);
    const auto err = error_file();
    EXPECT_TRUE(test::any_line_is(err, " ERROR: Keine Konvergenz der Injektionstemperatur !"));
}

// Value by value, an air-conditioning period (head code -4) gives the
// inflow the temperature at which the air conditioning returns the water
// (its highest flow temperature): the heat pump's inlet control has nothing
// to set, each step ends when the field has converged, and the heat the
// fluid carried into the ground balances the field's.
TEST_F(WaterProbeSteps, AirConditioningStepEndsWhenTheFieldConverges) {
    EWSCOM& e = state.ewscom;
    e.KOPFCODE = -4;
    a.saeule(1, 1, e.IAUS) = -4.0;
    a.saeule(1, e.ITURN, e.IEIN) = -1.0;
    e.TKLIMAX = 16.0;
    e.QSOND = e.QNENN = -kDemand;
    double fluid = 0.0, stored = 0.0, boundary = 0.0;
    for (int n = 1; n <= 4; ++n) {
        const std::vector<double> before = a.TEMP;
        int iteration = 0;
        ASSERT_TRUE(step(n, iteration)) << n;
        EXPECT_LT(iteration, 20) << "step " << n;
        EXPECT_NEAR(e.cooled_inflow, e.TKLIMAX, 0.01) << "step " << n;
        fluid += 4200.0 * e.MKREIS * (tout() - e.cooled_inflow) * kDt;
        field_heat(before, kDt, stored, boundary);
    }
    EXPECT_LT(fluid, 0.0);
    EXPECT_NEAR(stored + boundary, fluid, 0.005 * std::abs(fluid));
}

// The finite line source of q W/m from the surface down to H, the surface
// held at the start temperature (a sink mirrored above it): the drop at
// radius r and depth z after t seconds, by Simpson's rule along the line.
double finite_line_source(double q, double lambda, double alpha, double H, double r, double z,
                          double t) {
    const double s = 2.0 * std::sqrt(alpha * t);
    auto f = [&](double h) {
        const double below = std::hypot(r, z - h), above = std::hypot(r, z + h);
        return std::erfc(below / s) / below - std::erfc(above / s) / above;
    };
    constexpr int kIntervals = 4000;  // 2.5 cm along 100 m
    const double dh = H / kIntervals;
    double sum = f(0.0) + f(H);
    for (int j = 1; j < kIntervals; ++j) sum += (j % 2 == 1 ? 4.0 : 2.0) * f(j * dh);
    return q / (4.0 * double(3.14159f) * lambda) * sum * dh / 3.0;
}

// A U-tube whose last probe layer is the grid's last layer (kma = kmab)
// turns its circulation at the probe bottom as the same probe with six
// ground layers below it does: ten days at 3 kW meet the demand in every
// step, the fluid's heat balances the field's, the outlets of both grids
// agree, and the ground at about 1 m in the middle layer follows the finite
// line source of that layer's rate through the borehole wall.
class BottomTurn : public WaterProbeSteps {
  protected:
    std::string letters() const override { return "hu"; }
    int layers_below() const override { return below; }

    struct Outcome {
        double tout = 0.0;     // outlet after ten days, °C
        double drop = 0.0;     // drop of the ground cell nearest 1 m in layer 5, K
        double line = 0.0;     // the finite line source there, K
    };

    Outcome ten_days() {
        EWSCOM& e = state.ewscom;
        EXPECT_EQ(e.kma, e.kmab + below);
        const std::vector<double> start = a.TEMP;
        constexpr int kMiddle = 5;
        const int g = e.NSAEUL + 1;  // the borehole wall lies between g and g + 1
        double fluid = 0.0, stored = 0.0, boundary = 0.0, layer = 0.0;
        for (int n = 1; n <= kSteps; ++n) {
            const std::vector<double> before = a.TEMP;
            int iteration = 0;
            EXPECT_TRUE(step(n, iteration)) << n;
            EXPECT_LT(iteration, e.ITMAX) << "step " << n;
            const double q = 4200.0 * e.MKREIS * (tout() - tin());
            EXPECT_NEAR(q, kDemand, 0.05 * kDemand) << "step " << n;
            fluid += q * kDt;
            field_heat(before, kDt, stored, boundary);
            layer += a.LEITW[a.cell(g, kMiddle)] *
                     (a.TEMP[a.cell(g + 1, kMiddle)] - a.TEMP[a.cell(g, kMiddle)]) * kDt;
        }
        EXPECT_NEAR(stored + boundary, fluid, 0.005 * fluid)
            << "storage " << stored << " J, boundary " << boundary << " J, kma " << e.kma;
        int i1 = e.NSAEUL + 1;
        for (int i = e.NSAEUL + 1; i <= e.ima; ++i)
            if (std::abs(a.R[a.cell(i, kMiddle)] - 1.0) < std::abs(a.R[a.cell(i1, kMiddle)] - 1.0))
                i1 = i;
        const std::size_t c = a.cell(i1, kMiddle);
        const double H = run.job.LSONDE, t = kSteps * kDt;
        const double alpha = a.WLG[c] / (a.ROG[c] * a.CGW[c]);
        Outcome o;
        o.tout = tout();
        o.drop = start[c] - a.TEMP[c];
        o.line = finite_line_source(layer / t / a.DZ[c], a.WLG[c], alpha, H, a.R[c], -a.ZKO[c], t);
        return o;
    }
    int below = 0;
};

TEST_F(BottomTurn, LastLayerOfTheGridTurnsTheCirculation) {
    ASSERT_EQ(state.ewscom.kma, state.ewscom.kmab);
    const Outcome flat = ten_days();
    TearDown();
    below = 6;
    SetUp();
    const Outcome deep = ten_days();
    EXPECT_NEAR(flat.tout, deep.tout, 0.01);
    for (const Outcome& o : {flat, deep}) EXPECT_NEAR(o.drop, o.line, 0.05 * o.line);
}

// Two or three iterations cannot bring the first step of a coaxial probe
// within the accuracy bound: the repeated pass ends with the message. With two
// iterations both solve the same system (the inlet control starts in the
// second), so the last change is tiny; with three the third follows the
// controlled inlet temperature, a change of more than ten times the bound,
// which adds the advice to take shorter steps and a pause. A later step of
// the run ends quietly.
class StepThatCannotConverge : public WaterProbeSteps {
  protected:
    void run_two_steps(int itmax, bool advice) {
        EWSCOM& e = state.ewscom;
        e.ITMAX = itmax;
        int iteration = 0;
        std::string shown;
        ASSERT_TRUE(step(1, iteration, kDt, &shown));
        EXPECT_NE(shown.find("ERROR: Keine Konvergenz der Injektionstemperatur !"),
                  std::string::npos);
        EXPECT_EQ(shown.find(common::console::utf8_to_cp1252(
                      " Wähle kleinere Zeitschritte oder größere Genauigkeitsschranke !")) !=
                      std::string::npos,
                  advice)
            << shown;
        EXPECT_EQ(e.NWARN, 1);
        const auto err = error_file();
        EXPECT_TRUE(test::any_line_is(err, " ERROR: Keine Konvergenz der Injektionstemperatur !"));
        ASSERT_TRUE(step(2, iteration, kDt, &shown));
        EXPECT_EQ(shown.find("Keine Konvergenz"), std::string::npos);
        EXPECT_EQ(e.NWARN, 1);
    }
};

TEST_F(StepThatCannotConverge, NearTheBoundOnlyTheMessage) {
    run_two_steps(2, false);
}

TEST_F(StepThatCannotConverge, FarAboveTheBoundAlsoTheAdvice) {
    run_two_steps(3, true);
}

// The surface sums against the field's own faces: from a field at one
// temperature the probe draws heat for ten days; the heat the held surface
// cells let in through every face toward the active cells (down into the
// ground and sideways into the top cells of the borehole), worked out here
// from the faces the steps used, equals ENERGSUM, and that of the last step
// QOBERFL of the observation file.
TEST_F(WaterProbeSteps, SurfaceSumsTakeEveryFaceOfTheHeldCells) {
    EWSCOM& e = state.ewscom;
    for (auto* t : {&a.TEMP, &a.TEMP0, &a.TALT, &a.TITER, &a.TLETZT, &a.TRELAX})
        std::fill(t->begin(), t->end(), 10.0);
    double boundary = 0.0, last = 0.0;
    for (int n = 1; n <= kSteps; ++n) {
        const std::vector<double> before = a.TEMP;
        int iteration = 0;
        ASSERT_TRUE(step(n, iteration)) << n;
        double stored = 0.0, step_boundary = 0.0;
        field_heat(before, kDt, stored, step_boundary);
        boundary += step_boundary;
        last = step_boundary / kDt;
    }
    // The top cells of the borehole take a good share sideways.
    double sideways = 0.0;
    for (int i = e.NSAEUL + 1; i < e.ima; ++i)
        if (a.ZELLTYP[a.cell(i, 1)] > 0 && a.ZELLTYP[a.cell(i + 1, 1)] < 0)
            sideways += a.LEITW[a.cell(i, 1)] * (a.TEMP[a.cell(i + 1, 1)] - a.TEMP[a.cell(i, 1)]);
    ASSERT_GT(sideways, 0.05 * last);
    EXPECT_NEAR(run.ENERGSUM * 3.6e9, boundary, 1e-6 * boundary);
    EXPECT_NEAR(e.QOBERFL, last, 1e-6 * last);
}

// The surface sums in the job's own field, which warms with depth, on the
// grid of a 30-year run (50 m wide): the held surface cells take heat from
// the warmer ground below them (about 500 W here) as well as give heat to
// the ground near the probe and to the borehole's top cells. ENERGSUM counts
// every face with its sign (the faces the steps used, worked out here), and
// the heat the fluid carried out equals the heat the field's storage gave
// plus ENERGSUM.
class SurfaceInAGradient : public WaterProbeSteps {
  protected:
    double grid_time() const override { return 30.0 * 365.0 * 86400.0; }
};

TEST_F(SurfaceInAGradient, SumsKeepTheSignOfEveryFace) {
    EWSCOM& e = state.ewscom;
    ASSERT_GT(a.RA[a.cell(e.ima, 1)], 40.0);
    ASSERT_GT(a.TEMP[a.cell(e.ima, 2)], a.TEMP[a.cell(e.ima, 1)]);
    double fluid = 0.0, stored = 0.0, boundary = 0.0, upward = 0.0;
    const std::size_t cells = static_cast<std::size_t>(e.NZELLEN);
    for (int n = 1; n <= kSteps; ++n) {
        const std::vector<double> before = a.TEMP;
        int iteration = 0;
        ASSERT_TRUE(step(n, iteration)) << n;
        fluid += 4200.0 * e.MKREIS * (tout() - tin()) * kDt;
        field_heat(before, kDt, stored, boundary);
        for (int i = e.NSAEUL + 1; i <= e.ima; ++i) {
            const std::size_t top = a.cell(i, 1), below = a.cell(i, 2);
            upward += std::max(0.0, a.LEITW[cells + top] * (a.TEMP[below] - a.TEMP[top])) * kDt;
        }
    }
    ASSERT_GT(upward, 0.1 * fluid);
    EXPECT_NEAR(run.ENERGSUM * 3.6e9, boundary, 1e-6 * std::abs(boundary));
    EXPECT_NEAR(stored + run.ENERGSUM * 3.6e9, fluid, 0.005 * fluid)
        << "storage " << stored << " J, surface " << run.ENERGSUM * 3.6e9 << " J";
}

// A step in whose first iteration cells of the field pass the freezing
// point is iterated again on their frozen faces and storage terms: its
// second iteration, which repeats the first where nothing froze, forms them
// anew and does not end the step.
TEST_F(WaterProbeSteps, CellsFreezingInTheFirstIterationAreIteratedAgain) {
    EWSCOM& e = state.ewscom;
    // Frozen rock conducts twice as well and stores half the heat; the
    // freezing point lies just below the coldest cell at the start.
    double coldest = HUGE_VAL;
    for (std::size_t m = 0; m < a.TEMP.size(); ++m) {
        a.WLF[m] = 2.0 * a.WLG[m];
        a.CGF[m] = 0.5 * a.CGW[m];
        if (a.ZELLTYP[m] > 0) coldest = std::min(coldest, a.TEMP[m]);
    }
    std::fill(a.TGEFR.begin(), a.TGEFR.end(), coldest - 0.01);
    e.IMODUS = -1;  // the inlet as it stands: no control iterates it
    int iteration = 0;
    ASSERT_TRUE(step(1, iteration));
    EXPECT_GE(iteration, 3);
    EXPECT_LT(iteration, e.ITMAX);
}

// Without load and with the circulation off, a field at one temperature
// stays at it, probe columns included, to the solver's tolerance.
TEST_F(WaterProbeSteps, UniformFieldWithoutLoadStaysUniform) {
    EWSCOM& e = state.ewscom;
    for (auto* t : {&a.TEMP, &a.TEMP0, &a.TALT, &a.TITER, &a.TLETZT, &a.TRELAX})
        std::fill(t->begin(), t->end(), 10.0);
    e.QSOND = e.QNENN = 0.0;
    e.MKREIS = e.MWASSER = e.MNOM = 0.0;
    for (int n = 1; n <= 4; ++n) {
        int iteration = 0;
        ASSERT_TRUE(step(n, iteration)) << n;
    }
    for (int k = 1; k <= e.kma; ++k)
        for (int i = 1; i <= e.ima; ++i)
            EXPECT_NEAR(a.TEMP[a.cell(i, k)], 10.0, e.GENAU / 100.0) << i << " " << k;
}

// The fluid side of an outer iteration that repeats the one before but for
// the iterate and TEMP (the solve in between moved both in every cell):
// repeat_fluid_side writes, from its copies alone, the probe columns that
// the full fluid side writes, bit for bit, for coaxial, U-tube and double
// U-tube probes, the head codes of the heat pump (-2), of a circuit whose
// inflow takes the outlet (-3) and of the air conditioning (-4), and with a
// cell of each water column out of the march. An injection at depth and an
// inflow column of another role take the full fluid side: it writes nothing.
struct RepeatCase {
    const char* name;
    const char* letters;
    int head;         // head code of the outlet column
    double depth;     // injection depth, m
    bool hole;        // a middle cell of both water columns is no unknown
    bool other_role;  // the inflow column carries a positive code
    bool taken;       // repeat_fluid_side writes the fluid side
};

class RepeatedFluidSide : public WaterProbeSteps,
                          public ::testing::WithParamInterface<RepeatCase> {
  protected:
    std::string letters() const override { return GetParam().letters; }
    double injection_depth() const override { return GetParam().depth; }
};

TEST_P(RepeatedFluidSide, CopiesWriteWhatTheFullFluidSideWrites) {
    const RepeatCase& c = GetParam();
    EWSCOM& e = state.ewscom;
    int iteration = 0;
    ASSERT_TRUE(step(1, iteration));
    a.saeule(1, 1, e.IAUS) = c.head;
    const int middle = e.kmab / 2;
    if (c.hole) {
        a.ZELLTYP[a.cell(e.IAUS, middle)] = 0;
        a.ZELLTYP[a.cell(e.IEIN, middle + 1)] = 0;
    }
    // The first iteration: its fluid side on the iterate TEMP.
    std::copy(a.TEMP.begin(), a.TEMP.end(), a.TITER.begin());
    ProbeUpdateStep ps{kDt, 1, 2, 2 * kDt, 1, letters(), run.STOFFTAB, run.FLUESSTAB};
    int IAKT = 0;
    ASSERT_FALSE(test::run_to_stop([&] { probe_fluid_side(state, a, ps, a.TITER, IAKT); }));
    // Its solve: the iterate and TEMP move apart, each cell by its own amount.
    for (std::size_t m = 0; m < a.TEMP.size(); ++m) {
        a.TITER[m] += 0.25 + 1e-3 * static_cast<double>(m);
        a.TEMP[m] -= 0.5 + 2e-3 * static_cast<double>(m);
    }
    // An inflow column of another role (after the first fluid side, which
    // would march a refrigerant column there).
    if (c.other_role) a.saeule(1, 1, e.IEIN) = 3.0;
    const std::vector<double> first = a.SAEULE;
    const std::vector<int> roles = a.ROLLE;
    ps.iteration = 2;
    bool taken = false;
    ASSERT_FALSE(test::run_to_stop([&] { taken = repeat_fluid_side(state, a, ps, a.TITER, IAKT); }));
    ASSERT_EQ(taken, c.taken);
    const std::vector<double> copied = a.SAEULE;
    const double tmaxs = e.TMAXS;
    const int iterv = e.ITERV;
    if (!taken) {
        EXPECT_EQ(0, std::memcmp(copied.data(), first.data(), first.size() * sizeof(double)))
            << "a probe it does not take: nothing written";
        return;
    }
    EXPECT_NE(0, std::memcmp(copied.data(), first.data(), first.size() * sizeof(double)))
        << "the copies take the new iterate";
    a.SAEULE = first;
    e.TMAXS = -1e3;
    e.ITERV = -7;
    ASSERT_FALSE(test::run_to_stop([&] { probe_fluid_side(state, a, ps, a.TITER, IAKT); }));
    for (std::size_t v = 0; v < copied.size(); ++v)
        ASSERT_EQ(std::bit_cast<std::uint64_t>(copied[v]), std::bit_cast<std::uint64_t>(a.SAEULE[v]))
            << "field " << v % 26 + 1 << ", layer " << v / 26 % static_cast<std::size_t>(e.kma) + 1
            << ", column " << v / (26 * static_cast<std::size_t>(e.kma)) + 1;
    EXPECT_EQ(a.ROLLE, roles);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(e.TMAXS), std::bit_cast<std::uint64_t>(tmaxs));
    EXPECT_EQ(e.ITERV, iterv);
}

INSTANTIATE_TEST_SUITE_P(
    Probes, RepeatedFluidSide,
    ::testing::Values(RepeatCase{"coaxial", "hz", -2, 0.0, false, false, true},
                      RepeatCase{"u_tube", "hu", -2, 0.0, false, false, true},
                      RepeatCase{"double_u_tube", "hU", -2, 0.0, false, false, true},
                      RepeatCase{"coaxial_outlet_inflow", "hz", -3, 0.0, false, false, true},
                      RepeatCase{"u_tube_air_conditioning", "hu", -4, 0.0, false, false, true},
                      RepeatCase{"coaxial_cells_out", "hz", -2, 0.0, true, false, true},
                      RepeatCase{"u_tube_outlet_inflow_cells_out", "hu", -3, 0.0, true, false,
                                 true},
                      RepeatCase{"injection_at_depth", "hz", -2, 45.0, false, false, false},
                      RepeatCase{"inflow_of_another_role", "hz", -2, 0.0, false, true, false}),
    [](const ::testing::TestParamInfo<RepeatCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace calvex
