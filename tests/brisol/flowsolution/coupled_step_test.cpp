// The coupled step on single-phase liquid grids of the array table: steady
// rows between fixed heads, a pumping well, recharge and a radial well field
// against Thiem, the part steps of the first step of a run and their
// observation times, and the damping stages of a liquid job that does not
// converge; on a two-phase row whose convergence eps-P decides, the part-step
// proposals after a reduction, the ladder of reductions, the loosening of the
// first part step of a run and the saturation term of the P/C passes.
#include "brisol/flowsolution/coupled_step.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "brisol/flowsolution/saturation_suppression.h"
#include "brisol/flowsolution/unknown_numbering.h"
#include "brisol/model/array_allocation.h"
#include "brisol/model/well_record.h"
#include "two_phase_fixture.h"

namespace brisol::testing {
namespace {

constexpr double K = 1.0E-4;  // conductivity, m/s

class CoupledStepTest : public FlowSolutionTest {
  public:
    // One layer of nrow x ncol cells of dx metres, 10 m thick, confined
    // (flow-mode letter 'c'), centres at z = 0, heads `h0` everywhere; with
    // `heat` a temperature slice follows the component.
    void model(int nrow, int ncol, double dx, double h0, bool heat = false, int nphase = 0) {
        grid(nrow, ncol, 1, nphase);
        auto& sc = st->STEUERCOM;
        sc.IHEAT = heat ? 1 : 0;
        sc.N_comptot = sc.N_ncomp + sc.IHEAT;
        sc.NCELLCOMP = sc.NCELL * sc.N_comptot;
        sc.MAXBUDGET = 0;
        sc.SECPERUNIT = 1.0;
        sc.MAXSUBSTEP = 50;
        sc.MXWELL = 1;
        st->PAKETCOM.IUNIT[1] = 1;
        sc.STEPCONTROL = 1;
        sc.ITERSCHEME = sc.ITERSCHEME0 = 1;
        sc.SUPPRESS = sc.SUPPRESS0 = -1;
        st->ZEITCOM.NPERmod = 1;
        st->SCHALTER.STEPMODE = 'c';
        st->SCHALTER.TRANS = 'n';
        st->SCHALTER.FLOWALL = ' ';
        st->STOFFDAT.COURANT = 0.7;
        st->STOFFDAT.eps_P = 1.0;  // 1e-5 bar
        st->STOFFDAT.EPSTHR[0] = 0.09;
        st->STEUERCOM.NPCIT = -10000;
        allocate_component_names(*st);
        allocate_common_arrays(*st);
        allocate_well_arrays(*st, 1);
        allocate_boundary_lists(*st);
        allocate_phase_arrays(*st);
        auto& f = st->FELDDESK;
        const auto n = std::size_t(sc.NCELL);
        f.DXCELL.assign(n, dx);
        f.DYCELL.assign(n, dx);
        f.THICK.assign(n, 10.0);
        f.ZCENTRE.assign(n, 0.0);
        std::fill(f.PERM.begin(), f.PERM.begin() + std::ptrdiff_t(n), K * ETAW / (RHOW * G));
        std::fill(f.FELD090.begin(), f.FELD090.begin() + std::ptrdiff_t(n), 1.0);
        f.FELD089.assign(n, 1.0);
        std::fill(f.IBOUND.begin(), f.IBOUND.end(), 1);
        std::fill(f.RPDOM.begin(), f.RPDOM.end(), 1);
        for (std::size_t c = 0; c < n; ++c) f.HNEW[c] = pressure(h0);
        f.HOLD = f.HNEW;
        f.HINPUT.assign(n, 10.0);  // the start-up's face sections at full thickness
        work = CoupledStepWork{};
        times.clear();
        relax = -2;
        st->ZEITCOM.STEPCOUNT = 0;
    }
    // The row of `model` as a two-phase model with room to store gas (pore
    // volume factor 0.25 x 1e4 m2): gas at 2.2 bar, saturation 0.5 and the
    // liquid pressure 0.5 bar (the capillary pressure) below the gas, cell 1
    // at both pressures 0.1 bar higher. The first solve of a part step of
    // length dt changes the pressures by about 0.41 Pa x dt for short steps,
    // by 13.0 Pa at 31.6 and 40.9 Pa at 100, so eps-P decides which part
    // steps converge (the saturation and the face flows do not decide).
    void two_phase_row() {
        model(1, 11, 100.0, 15.0, false, 2);
        domain({{0.1, 1.0, 0.0, 1.0}, {0.5, 0.4, 0.2, 0.5}, {1.0, 0.0, 1.0, 0.1}}, 0.1, 0.95);
        ideal_gas_at_zero_degrees(*st);
        auto& f = st->FELDDESK;
        const auto n = std::ptrdiff_t(st->STEUERCOM.NCELL);
        for (auto* level : {&f.HNEW, &f.HOLD}) std::fill(level->begin(), level->begin() + n, 1.7E5);
        for (auto* level : {&f.PGAS, &f.FELD032}) std::fill(level->begin(), level->begin() + n, 2.2E5);
        for (auto* level : {&f.SWAT, &f.FELD027}) std::fill(level->begin(), level->begin() + n, 0.5);
        std::fill(f.FELD025.begin(), f.FELD025.begin() + 2 * n, 0.5);  // both saturation blocks
        f.HNEW[0] = f.HOLD[0] = 1.8E5;
        f.PGAS[0] = f.FELD032[0] = 2.3E5;
        std::fill(f.SC2.begin(), f.SC2.begin() + n, 0.25 * 1.0E4);
        st->STOFFDAT.eps_Sw = 1.0;
        st->STEUERCOM.COUPLTOL = 1.0E20;  // the face flows do not decide
        services.package_updates = [this](double, double dt) { parts.push_back(dt); };
        parts.clear();
    }
    static double pressure(double h) { return 1.0E5 + RHOW * G * h; }
    double head(int i, int j) const {
        const auto& sc = st->STEUERCOM;
        return (st->FELDDESK.HNEW[std::size_t((i - 1) * sc.NCOL + j - 1)] - 1.0E5) / (RHOW * G);
    }
    void fix(int i, int j, double h) {
        const auto c = std::size_t((i - 1) * st->STEUERCOM.NCOL + j - 1);
        st->FELDDESK.IBOUND[c] = -1;
        st->FELDDESK.HNEW[c] = st->FELDDESK.HOLD[c] = pressure(h);
    }
    void well(int i, int j, double q) {
        auto& sc = st->STEUERCOM;
        st->PAKETCOM.WELLON = true;
        sc.NWELLS = 1;
        auto& w = st->FELDDESK.WELLLIST;
        const WellFields wf{sc.N_comptot};
        w[0] = 1, w[1] = i, w[2] = j, w[3] = q * sc.SECPERUNIT;  // the rate as read
        w[std::size_t(wf.WLIMIT() - 1)] = -1.0E30;              // no limit of the well bottom
    }
    // A row of pressure-dependent thickness (mode 'u', specific yield 0.1)
    // between two fixed levels with a well injecting in the middle, iterated
    // up to `stepcontrol` times a part step to the tolerance `eps` (Pa).
    void thickness_row(int stepcontrol, double eps) {
        model(1, 11, 100.0, 1.0);
        fix(1, 1, 3.0);
        fix(1, 11, -2.0);
        well(1, 6, 0.04);
        auto& sc = st->STEUERCOM;
        st->SCHALTER.STEPMODE = 'u';
        sc.COUPLTOL = 1.0E20;
        sc.STEPCONTROL = stepcontrol;
        st->STOFFDAT.eps_P = eps;
        std::fill(st->FELDDESK.SC2.begin(), st->FELDDESK.SC2.begin() + sc.NCELL, 0.1 * 1.0E4);
        relax = 10;
        st->ZEITCOM.STEPCOUNT = 1;
    }
    // Numbers the unknowns and runs the time step ending at `end` of length `len`.
    void step(double end, double len) {
        int count = 0, nggg = 0, nggs = 0;
        number_flow_unknowns(*st, count, nggg, nggs);
        st->ZEITCOM.NUNKL = count, st->ZEITCOM.NUNKG = nggg, st->ZEITCOM.NUNKS = nggs;
        if (work.rhs.empty()) size_coupled_step_work(*st, work);
        st->ZEITCOM.SIMTIME = end;
        st->ZEITCOM.STEPLEN = len;
        st->TEMPKON.STEPLENT = len;
        st->NAMENCOM.ITERLETTERS = "no restrict";
        services.observation = [this](double t) { times.push_back(t); };
        IPS3DM(*st, *pt, work, services, relax, retries);
    }

    CoupledStepWork work;
    CoupledStepServices services;
    std::vector<double> times;
    std::vector<double> parts;  // part-step lengths at the start of each part step
    int relax = -2, retries = 0;
};

TEST_F(CoupledStepTest, SteadyRowBetweenFixedHeadsIsLinear) {
    model(1, 11, 100.0, 15.0);
    fix(1, 1, 20.0);
    fix(1, 11, 10.0);
    step(1.0E4, 1.0E4);
    for (int j = 1; j <= 11; ++j) EXPECT_NEAR(head(1, j), 21.0 - j, 1.0E-4) << j;
    // The constant-head flow: K A dh/dx = 1e-4 x 1000 m2 x 0.01 = 1e-3 m3/s, 1 kg/s.
    const auto& qcol = st->FELDDESK.VXL;
    for (std::size_t c = 0; c < 10; ++c) EXPECT_NEAR(qcol[c] * 1.0, 1.0, 1.0E-5) << c;
    EXPECT_EQ(st->ZEITCOM.STEPCOUNT, 3);  // the first part step at 1/100, then the rest
    EXPECT_EQ(relax, 11);
}

TEST_F(CoupledStepTest, PumpingWellBetweenEqualHeadsAndTheJobInDays) {
    auto job = [&](double spu) {
        model(1, 11, 100.0, 20.0);
        st->STEUERCOM.SECPERUNIT = spu;
        fix(1, 1, 20.0);
        fix(1, 11, 20.0);
        well(1, 6, -0.002);
        step(1.0E4 / spu, 1.0E4 / spu);
        std::vector<double> h;
        for (int j = 1; j <= 11; ++j) h.push_back(head(1, j));
        return h;
    };
    const std::vector<double> seconds = job(1.0);
    for (int j = 1; j <= 11; ++j)
        EXPECT_NEAR(seconds[std::size_t(j - 1)], 20.0 - (5 - std::abs(j - 6)), 1.0E-4) << j;
    const std::vector<double> days = job(86400.0);
    for (std::size_t j = 0; j < 11; ++j) EXPECT_NEAR(days[j], seconds[j], 1.0E-6) << j;
    // Face flows per model time unit: 86400 times those of the job in seconds.
    EXPECT_NEAR(st->FELDDESK.VXL[0], 86400.0, 0.5);
}

// A well asked for 0.01 m3/s in column 6 of a row between heads of 20 m,
// limited to a well head of 18 m (radius 0.1 m, no skin): its index is
// WI = 2 pi K b / (ln(rE / rw) - 0.5) with rE = 100 / sqrt(3.1416), and the
// five faces of 1e-3 m2/s on each side give h6 = (8e-3 + 18 WI) / (4e-4 + WI).
// The flow rows take the head-controlled term, mark the well to keep its
// conductance, and the well terms renewed after the accepted solution give the
// limited rate WI (18 - h6) at the new heads, with the mark cleared.
TEST_F(CoupledStepTest, HeadLimitedWellRenewsItsTermsAfterTheSolution) {
    model(1, 11, 100.0, 20.0);
    fix(1, 1, 20.0);
    fix(1, 11, 20.0);
    well(1, 6, -0.01);
    const WellFields wf{st->STEUERCOM.N_comptot};
    auto& list = st->FELDDESK.WELLLIST;
    wf.at(list, 1, wf.WLIMIT()) = 18.0;
    wf.at(list, 1, wf.WRADIUS()) = 0.1;
    const double rE = 100.0 / std::sqrt(3.1416);
    const double WI = 2.0 * 3.1416 * K * 10.0 / (std::log(rE / 0.1) - 0.5);
    const double h6 = (8.0E-3 + 18.0 * WI) / (4.0E-4 + WI);
    relax = 10;
    st->ZEITCOM.STEPCOUNT = 3;
    step(1.0E4, 1.0E4);
    EXPECT_NEAR(head(1, 6), h6, 1.0E-4);
    for (int j = 1; j <= 6; ++j)
        EXPECT_NEAR(head(1, j), 20.0 - (20.0 - h6) * (j - 1) / 5.0, 1.0E-4) << j;
    EXPECT_NEAR(wf.at(list, 1, WellFields::WQLIQ), -WI * (head(1, 6) - 18.0) * (1.0 + 1.0E-9), 1.0E-6 * WI);
    EXPECT_EQ(wf.at(list, 1, wf.WKEEP()), 0.0);
}

TEST_F(CoupledStepTest, RechargeBetweenEqualHeadsIsAParabola) {
    model(1, 11, 100.0, 20.0);
    fix(1, 1, 20.0);
    fix(1, 11, 20.0);
    st->PAKETCOM.RCHON = true;
    // 1e-8 m/s on 100 m x 100 m columns, per model time unit.
    std::fill(st->FELDDESK.RECH.begin(), st->FELDDESK.RECH.begin() + 11, 1.0E-8 * 1.0E4);
    step(1.0E4, 1.0E4);
    for (int j = 1; j <= 11; ++j)
        EXPECT_NEAR(head(1, j), 20.0 + 0.05 * (j - 1) * (11 - j), 1.0E-4) << j;
}

// 41 x 41 cells of 10 m with 20 m on the outer ring and a well of 0.01 m3/s
// in the centre: the centre lies Q/(4C) below its neighbours, and the heads
// between 50 m and 100 m follow Thiem, Q ln(r2/r1)/(2 pi T).
TEST_F(CoupledStepTest, WellFieldFollowsThiem) {
    model(41, 41, 10.0, 20.0);
    for (int i = 1; i <= 41; ++i)
        for (int j = 1; j <= 41; ++j)
            if (i == 1 || j == 1 || i == 41 || j == 41) fix(i, j, 20.0);
    well(21, 21, -0.01);
    step(1.0E4, 1.0E4);
    const double C = K * 10.0;  // conductance of a face between 10 m cells
    EXPECT_NEAR(head(21, 20) - head(21, 21), 0.01 / (4.0 * C), 1.0E-3);
    const double thiem = 0.01 * std::log(2.0) / (2.0 * M_PI * K * 10.0);
    EXPECT_NEAR(thiem, 1.1032, 1.0E-4);
    const double d = head(21, 31) - head(21, 26);
    EXPECT_NEAR(d, thiem, 0.02 * thiem);
}

// Four steps of 100 s in factor 2: the first part step of the run covers
// 1/100 of the first step, the rest of it follows in one part step, and every
// later step is one part step; an observation row after each.
TEST_F(CoupledStepTest, FirstStepOfTheRunAndObservationTimes) {
    model(1, 11, 100.0, 15.0);
    fix(1, 1, 20.0);
    fix(1, 11, 10.0);
    double end = 0.0, len = 100.0 / 15.0;
    for (int s = 1; s <= 4; ++s, len *= 2.0) {
        end += len;
        step(end, len);
        if (s == 1) {
            EXPECT_NEAR(st->TEMPKON.STEPLENT, len * 0.99, 1.0E-9);
        }
    }
    const std::vector<double> expected{100.0 / 1500.0, 100.0 / 15.0, 20.0, 700.0 / 15.0, 100.0};
    ASSERT_EQ(times.size(), expected.size());
    for (std::size_t i = 0; i < times.size(); ++i) EXPECT_NEAR(times[i], expected[i], 1.0E-9) << i;
    for (int j = 1; j <= 11; ++j) EXPECT_NEAR(head(1, j), 21.0 - j, 1.0E-4) << j;
}

// The flow-at-all-steps letter 's' of a steady state: the rows take a step a
// million times the proposal, the time bookkeeping the proposal itself.
TEST_F(CoupledStepTest, SteadyStateLetterKeepsTheTimeOfTheProposal) {
    model(1, 11, 100.0, 15.0);
    fix(1, 1, 20.0);
    fix(1, 11, 10.0);
    // Storage b Ss SF2 = 1e-4 (Ss = 1e-5 1/m, the SF1 / b of the start-up):
    // one second alone would leave the heads near 15 m.
    st->FELDDESK.SC1.assign(st->FELDDESK.SC1.size(), 1.0E-5 * 1.0E4);
    st->FELDDESK.SC2.assign(st->FELDDESK.SC2.size(), 1.0);
    st->SCHALTER.FLOWALL = 's';
    relax = 10;
    st->ZEITCOM.STEPCOUNT = 5;
    step(1.0, 1.0);
    ASSERT_EQ(times.size(), 1u);
    EXPECT_DOUBLE_EQ(times[0], 1.0);
    EXPECT_DOUBLE_EQ(st->ZEITCOM.PERTIM, 1.0);
    for (int j = 1; j <= 11; ++j) EXPECT_NEAR(head(1, j), 21.0 - j, 1.0E-3) << j;
}

// Transport on a steady row between 20 m and 10 m: 1e-3 m3/s through pore
// volumes of 0.3 x 1e4 m2 x 10 m gives the Courant step 0.7 x 3e4 / 1e-3 =
// 2.1e7 s. A step of 3.15 times that is cut into 4 equal part steps (the
// proposal far shorter than the last length restarts the part step with an
// even division), each observed; a step of 1.05 times it stays one part step.
TEST_F(CoupledStepTest, CourantLimitDividesTheStepEvenly) {
    struct Case { double factor; int parts; };
    for (const Case c : {Case{3.15, 4}, Case{1.05, 1}}) {
        model(1, 11, 100.0, 15.0);
        fix(1, 1, 20.0);
        fix(1, 11, 10.0);
        auto& f = st->FELDDESK;
        std::fill(f.SC2.begin(), f.SC2.end(), 0.3 * 1.0E4);
        std::fill(f.FELD106.begin(), f.FELD106.end(), 0.3);
        for (int m = 1; m <= 11; ++m) f.CELLCODES[std::size_t(m - 1)] = m;
        st->SCHALTER.TRANS = 'y';
        st->STEUERCOM.TSTEPCTL = 0.0;
        relax = 10;
        st->ZEITCOM.STEPCOUNT = 3;
        st->ZEITCOM.PERTIM = 0.0;
        const double L = c.factor * 2.1E7;
        step(L, L);
        ASSERT_EQ(times.size(), std::size_t(c.parts)) << c.factor;
        for (int k = 1; k <= c.parts; ++k)
            EXPECT_NEAR(times[std::size_t(k - 1)], L * k / c.parts, 1.0E-9 * L) << c.factor << " " << k;
        EXPECT_NEAR(st->ZEITCOM.PERTIM, L, 1.0E-9 * L) << c.factor;
        for (int j = 1; j <= 11; ++j) EXPECT_NEAR(head(1, j), 21.0 - j, 1.0E-4) << j;
    }
}

// The P/C iteration of a transport run with the coupled iteration on: the
// convergence sum counts 1 for a pressure change above 10 eps-P, 100 for a
// concentration change above 10 eps-C (1e-3 here) and 1000 for a temperature
// change above 5 eps-T (0.01 here) against the pass copies. The transport
// stand-in moves cell 6 of the component or of the temperature by the listed
// amount in each pass; the first pass always repeats (the heads move from
// 15 m to the steady row).
TEST_F(CoupledStepTest, PassesOfTheCoupledIterationByTheirChanges) {
    struct Case { std::vector<double> moves; int passes; bool warned; bool heat = false; };
    for (const Case& c : {Case{{0.0, 0.0}, 2, false}, Case{{0.0, 0.1, 0.005}, 3, false},
                          Case{{0.5, 0.2, 0.1, 0.05, 0.02}, 5, true},
                          Case{{0.0, 0.1, 0.04}, 3, false, true},
                          Case{{0.0, 0.06, 0.06, 0.06, 0.06}, 5, true, true}}) {
        model(1, 11, 100.0, 15.0, c.heat);
        fix(1, 1, 20.0);
        fix(1, 11, 10.0);
        auto& f = st->FELDDESK;
        for (int m = 1; m <= 11; ++m)
            f.CELLCODES[std::size_t(m - 1)] = f.CELLCODES[std::size_t(m + 10)] = m;
        st->STOFFDAT.EPS[1] = 0.01;
        st->SCHALTER.TRANS = 'y';
        size_late_transport_arrays(*st);  // the arrays of a run that transports
        st->STEUERCOM.TSTEPCTL = 0.0;
        st->STEUERCOM.STEPCONTROL = 5;  // the limit of the P/C passes
        st->STEUERCOM.NPCIT = 0;
        st->STOFFDAT.EPSMIN = 1.0E-3;
        relax = 10;
        st->ZEITCOM.STEPCOUNT = 3;
        int passes = 0;
        services.transport = [&](CoupledStepState&) {
            const double d = passes < int(c.moves.size()) ? c.moves[std::size_t(passes)] : 0.0;
            f.CONC[c.heat ? 16 : 5] += d;
            ++passes;
            return false;
        };
        const std::size_t before = console().size();
        step(100.0, 100.0);
        services.transport = nullptr;
        EXPECT_EQ(passes, c.passes) << c.passes << " " << c.heat;
        EXPECT_EQ(st->STEUERCOM.NPCIT, c.passes);
        const std::string out = console().substr(before);
        EXPECT_EQ(count_of(out, "WARNING: NO CONVERGENCE IN PRESSURE/CONCENTRATION-ITERATION, IT =  5"),
                  c.warned ? 1 : 0)
            << out;
        EXPECT_EQ(count_of(out, "CONVERGENT P/C-IT ="), c.warned ? 0 : 1) << out;
        for (int j = 1; j <= 11; ++j) EXPECT_NEAR(head(1, j), 21.0 - j, 1.0E-4) << j;
    }
}

// A liquid job in the mode 'u' that cannot converge in one inner iteration:
// medium, then strong damping, then it goes on with the warning; the part
// step is never reduced.
TEST_F(CoupledStepTest, LiquidDampingStagesNeverReduceThePartStep) {
    model(1, 11, 100.0, 15.0);
    fix(1, 1, 20.0);
    fix(1, 11, 10.0);
    st->SCHALTER.STEPMODE = 'u';
    st->STEUERCOM.COUPLTOL = 1.0E20;
    st->STOFFDAT.eps_P = 1.0E-30;  // never met
    relax = 10;
    st->ZEITCOM.STEPCOUNT = 3;
    step(100.0, 100.0);
    const std::string out = console();
    EXPECT_EQ(count_of(out, ">> medium damping !"), 1);
    EXPECT_EQ(count_of(out, ">> strong damping !"), 1);
    EXPECT_EQ(count_of(out, ">> go on but WARNING !"), 1);
    EXPECT_EQ(count_of(out, "Time step reduction"), 0);
    EXPECT_EQ(times.size(), 1u);
}

// A liquid run without transport keeps no copy of its iteration base (the
// old level or the iterate, which nothing writes before the write-back):
// the iterations of a row of pressure-dependent thickness with a well (moved
// starts, iterates measured against iterates) and of the damping ladder
// (the base back at the old level after iterates) give the bits and the
// console of a run with the copy. Regression guard of the base without a copy.
TEST_F(CoupledStepTest, IterationBaseWithoutACopyGivesTheBitsOfTheCopy) {
    struct Case {
        const char* name;
        bool ladder;
    };
    const Case cases[] = {{"thickness iteration", false}, {"damping ladder", true}};
    auto run = [&](bool ladder, bool copy) {
        thickness_row(ladder ? 1 : 50, ladder ? 1.0E-30 : 1.0E-2);
        auto& sc = st->STEUERCOM;
        sc.EPSW3 = 0.0, sc.EXPENSEP = 0.0;  // what the run before left
        work = CoupledStepWork{};
        size_coupled_step_work(*st, work);
        EXPECT_EQ(work.plit.size(), 1u);
        if (copy) work.plit.assign(std::size_t(sc.NCELL), 0.0);
        const std::size_t before = console().size();
        std::vector<double> levels;
        double end = 0.0, len = 2000.0;
        for (int s = 0; s < 4; ++s, len *= 1.5) {
            end += len;
            step(end, len);
            levels.insert(levels.end(), st->FELDDESK.HNEW.begin(), st->FELDDESK.HNEW.end());
        }
        // The console without its CPU times.
        std::string out;
        std::istringstream lines(console().substr(before));
        for (std::string line; std::getline(lines, line);)
            if (line.find("CPU-step") == std::string::npos) out += line + '\n';
        return std::pair{levels, out};
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [own, own_console] = run(c.ladder, false);
        const auto [copied, copied_console] = run(c.ladder, true);
        ASSERT_EQ(own.size(), copied.size());
        EXPECT_EQ(std::memcmp(own.data(), copied.data(), own.size() * sizeof(double)), 0);
        EXPECT_EQ(own_console, copied_console);
        if (c.ladder) {
            EXPECT_GT(count_of(own_console, ">> strong damping !"), 0);
        }
    }
}

// A row of pressure-dependent thickness (mode 'u', water table inside the
// cells, specific yield 0.1) with a well injecting in the middle over five
// growing steps: the flow iteration, started from the last step's change and
// ended by its contraction, stays within its tolerance (1 Pa) of the
// iteration run to 1e-4 Pa at every cell and step, while the well cell rises
// by decimetres.
TEST_F(CoupledStepTest, ThicknessIterationStaysWithinItsToleranceOfTheConvergedOne) {
    auto run = [&](double eps) {
        thickness_row(50, eps);
        std::vector<double> heads;
        double end = 0.0, len = 2000.0;
        for (int s = 0; s < 5; ++s, len *= 1.5) {
            end += len;
            step(end, len);
            for (int j = 1; j <= 11; ++j) heads.push_back(head(1, j));
        }
        return heads;
    };
    const std::vector<double> loose = run(1.0), tight = run(1.0E-4);
    ASSERT_EQ(loose.size(), tight.size());
    for (std::size_t i = 0; i < loose.size(); ++i)
        EXPECT_NEAR(loose[i], tight[i], 1.0 / (RHOW * G)) << i;
    EXPECT_GT(loose[loose.size() - 6] - 1.0, 0.2);
}

// Reduction lines of the console: the reduction, the new length and the substeps.
std::vector<std::string> reductions(const std::string& out) {
    std::vector<std::string> r;
    const std::string key = "*** Time step reduction=";
    for (std::size_t at = out.find(key); at != std::string::npos; at = out.find(key, at + 1))
        r.push_back(out.substr(at + key.size(), out.find(", iteration", at) - at - key.size()));
    return r;
}

// A two-phase part step that converges at a third of its length: the part
// step of 100 is reduced once by sqrt(10) and accepted at 31.6; STEPCONTROL
// proposes 25 (the step in 4 equal parts not longer than 31.6), which the
// 10 % rule turns into 31.6 / 3 (m = NKEEP = 3) and a restart; the three kept
// part steps follow at that length. Then 57.8 remain, at least 4 times the
// last length, and the next part step takes 3.1622777 times it (33.3), which
// is also the limit STEPCONTROL now keeps: it proposes half of the rest (28.9),
// and the 10 % rule halves the part step. The second half, against the rest
// in equal parts (13.7), is halved once more: three part steps of a quarter.
// Without a reduction in force the rest below 10 times the last length is
// taken whole (16.2): the row's flows are far too small for a Courant limit.
// The part steps cover the step.
TEST_F(CoupledStepTest, SquareRootOfTenAfterAReductionWithFourTimesTheLengthLeft) {
    two_phase_row();
    st->STOFFDAT.eps_P = 20.0;
    relax = 10;
    st->ZEITCOM.STEPCOUNT = 3;
    step(100.0, 100.0);
    EXPECT_EQ(reductions(console()),
              std::vector<std::string>{" 3.162E-01, time step=  3.162E+01, substeps=    3"});
    const double third = 100.0 / std::sqrt(10.0) / 3.0, longer = double(3.1622777f) * third;
    const double rest = 100.0 - 4.0 * third - 5.0 * longer / 4.0;
    const std::vector<double> expected{100.0,  third,        third,        third,
                                       third,  longer,       longer / 2.0, longer / 2.0,
                                       longer / 4.0, longer / 4.0, longer / 4.0, rest};
    ASSERT_EQ(parts.size(), expected.size());
    for (std::size_t i = 0; i < parts.size(); ++i) EXPECT_NEAR(parts[i], expected[i], 1.0E-6) << i;
    EXPECT_NEAR(st->ZEITCOM.PERTIM, 100.0, 1.0E-9);
}

// A two-phase part step that never converges: divided by sqrt(10) four times,
// then by 10 up to the 12th reduction, the substeps (a running product of the
// factors) clamped to the 50 part steps of the job; then the suppression of
// the water-filled cell 11 is switched off once (the pass starts again with
// the suppression lifted). Part steps of 1e-8 would divide the step into
// 1e10, more than 2^31: instead of going on with the warning the run stops,
// naming the cause and cell 11, whose gas is at its residual saturation.
TEST_F(CoupledStepTest, TwoPhaseLadderOfStepReductions) {
    two_phase_row();
    auto& f = st->FELDDESK;
    const std::size_t n = 11;
    f.SWAT[10] = f.FELD027[10] = f.FELD025[10] = f.FELD025[n + 10] = 0.97;
    f.HNEW[10] = f.HOLD[10] = 2.2E5 - 0.124E5;  // the capillary pressure at 0.97
    st->STOFFDAT.eps_P = 1.0E-30;  // never met
    st->STEUERCOM.SUPPRESS0 = 1;
    relax = 10;
    st->ZEITCOM.STEPCOUNT = 3;
    st->STEUERCOM.SUPPRESS = 1;
    SATSUPPRESS(*st, *pt, 1);
    ASSERT_EQ(f.IBOUND[n + 10], -999);  // the gas variable of cell 11 suppressed
    const std::string out = expect_stop([&] { step(100.0, 100.0); });
    const std::vector<std::string> expected{
        " 3.162E-01, time step=  3.162E+01, substeps=    3",
        " 3.162E-01, time step=  1.000E+01, substeps=   30",
        " 3.162E-01, time step=  3.162E+00, substeps=   50",
        " 3.162E-01, time step=  1.000E+00, substeps=   50",
        " 1.000E-01, time step=  1.000E-01, substeps=   50",
        " 1.000E-01, time step=  1.000E-02, substeps=   50",
        " 1.000E-01, time step=  1.000E-03, substeps=   50",
        " 1.000E-01, time step=  1.000E-04, substeps=   50",
        " 1.000E-01, time step=  1.000E-05, substeps=   50",
        " 1.000E-01, time step=  1.000E-06, substeps=   50",
        " 1.000E-01, time step=  1.000E-07, substeps=   50",
        " 1.000E-01, time step=  1.000E-08, substeps=   50"};
    EXPECT_EQ(reductions(out), expected) << out;
    EXPECT_EQ(count_of(out, " WARNING: NO CONVERGENCE IN PRESSURE ITERATION, time step = 1.000E-08, drysup=     1\n"
                            " WARNING: Continued, but NO CONVERGENCE IN PRESSURE ITERATION, time =  0.000E+00, "
                            "time step = 1.000E-08\n drysup=     1, Continue with changed drysup !\n"),
              1)
        << out;
    EXPECT_EQ(count_of(out, "Continue with changed drysup !"), 1);
    EXPECT_EQ(st->STEUERCOM.SUPPRESS, -1);
    EXPECT_EQ(f.IBOUND[n + 10], 1);  // the changed suppression took effect
    EXPECT_EQ(st->ZEITCOM.NUNKG, 11);
    // The solver's own tolerance has followed eps-P down to 1e-32 Pa by then,
    // which no change of a double meets: the last solves report the failure.
    const std::string tail =
        " WARNING: NO CONVERGENCE IN PRESSURE ITERATION, time step = 1.000E-08, drysup=    -1\n"
        " ERROR: the two-phase pressure solution does not converge at time 0.0000E+00, part time "
        "step 1.000E-08\n gas at its residual saturation (Sw at or above 1 - Sgr), without "
        "mobility, in      1 cells, first cell k, i, j =    1    1   11\n";
    const std::size_t stop = out.find(tail);
    EXPECT_NE(stop, std::string::npos) << out;
    EXPECT_EQ(out.find("Number of subtime steps too large"), std::string::npos);
    EXPECT_EQ(out.find("continue with not convergent solution"), std::string::npos);
    EXPECT_NE(out.find(" No step reduction mends this: the run stops.", stop), std::string::npos);
}

// The first part step of a two-phase run that never converges: the part step
// starts at 1/100 of the step and each failure loosens the tolerance once
// more and starts again at a tenth of the length, down to 1e-9 of the step;
// with the counter at -10 the question is shown, the closed input answers
// it, and the part step goes on with the warning and counts as accepted.
TEST_F(CoupledStepTest, FirstStepLooseningEndsAtMinusTenOnClosedInput) {
    two_phase_row();
    st->STOFFDAT.eps_P = 1.0E-30;  // never met, even loosened 1e10 times
    struct FirstPartStepDone {};
    double first = 0.0;
    services.part_end = [&](double dt) {
        first = dt;
        throw FirstPartStepDone{};
    };
    EXPECT_THROW(step(100.0, 100.0), FirstPartStepDone);
    const std::string out = console();
    std::vector<double> expected;
    for (int r = -2; r >= -9; --r) expected.push_back(100.0 * std::pow(10.0, r));
    ASSERT_EQ(parts.size(), expected.size()) << out;
    for (std::size_t i = 0; i < parts.size(); ++i) EXPECT_NEAR(parts[i], expected[i], 1.0E-9 * expected[i]);
    EXPECT_EQ(count_of(out, " WARNING: NO CONVERGENCE IN PRESSURE ITERATION, starting time step reduced ! ("), 8);
    EXPECT_EQ(count_of(out, " WARNING: NO CONVERGENCE IN PRESSURE ITERATION, starting time step reduced ! ( "
                            "1.000E-07), drysup=    -1\n      STOP it or Continue and check the next time step "
                            "results !\n WARNING: Continued, but NO CONVERGENCE IN PRESSURE ITERATION, time =  "
                            "0.000E+00, time step = 1.000E-07, drysup=    -1\n"),
              1)
        << out;
    EXPECT_EQ(count_of(out, "Time step reduction"), 0);
    EXPECT_DOUBLE_EQ(first, 1.0E-7);
    EXPECT_EQ(relax, 11);  // 10 once accepted, + 1 for the longer proposal not taken
}

// The P/C passes of a two-phase run with the coupled iteration on: the part
// step of 100 (the whole step: its flows set no Courant limit) changes the
// pressures by 40.9 Pa (below 10 eps-P, 100 Pa) and the saturation by more
// than 1e-7 and less than 1e-5 against the pass copies. With eps-Sw = eps-P x
// 1e-9 that is above 10 eps-Sw (1e-7) and the pass is repeated; with x 1e-7
// (10 eps-Sw = 1e-5) the first pass converges.
TEST_F(CoupledStepTest, SaturationChangeKeepsTheCoupledIterationGoing) {
    for (const auto& [factor, passes] : {std::pair{1.0E-9, 2}, std::pair{1.0E-7, 1}}) {
        two_phase_row();
        st->STOFFDAT.eps_P = 10.0;
        st->STOFFDAT.eps_Sw = factor;
        st->STEUERCOM.STEPCONTROL = 5;  // the limit of the inner and the P/C iterations
        st->STEUERCOM.NPCIT = 0;
        relax = 10;
        st->ZEITCOM.STEPCOUNT = 3;
        const std::size_t before = console().size();
        step(100.0, 100.0);
        const std::string out = console().substr(before);
        EXPECT_EQ(parts, (std::vector<double>{100.0})) << out;
        EXPECT_EQ(count_of(out, " CONVERGENT P/C-IT =  " + std::to_string(passes)), 1) << out;
        EXPECT_EQ(count_of(out, "\n P/C-IT =  1"), passes - 1) << out;
        EXPECT_EQ(st->STEUERCOM.NPCIT, passes);
    }
}

// The suppression of a pass set-up: the gas and saturation unknowns of the
// water-filled cell 11 stay suppressed under Picard iteration (31 unknowns in
// the first report); Newton iteration lifts every suppression while the part
// step is longer than the flow's own Courant limit, which the time-step
// control has not set before its first call in the step (33).
TEST_F(CoupledStepTest, NewtonLiftsTheSuppressionAboveTheFlowCourantLimit) {
    for (const auto& [scheme, unknowns] : {std::pair{1, 31}, std::pair{2, 33}}) {
        SCOPED_TRACE(scheme);
        two_phase_row();
        auto& f = st->FELDDESK;
        const std::size_t n = 11;
        f.SWAT[10] = f.FELD027[10] = f.FELD025[10] = f.FELD025[n + 10] = 0.97;
        f.HNEW[10] = f.HOLD[10] = 2.2E5 - 0.124E5;  // the capillary pressure at 0.97
        st->STOFFDAT.eps_P = 1.0E6;  // every pass converges
        st->STEUERCOM.SUPPRESS0 = st->STEUERCOM.SUPPRESS = 1;
        st->STEUERCOM.ITERSCHEME0 = scheme;
        relax = 10;
        st->ZEITCOM.STEPCOUNT = 3;
        const std::size_t before = console().size();
        step(40.0, 40.0);
        const std::string out = console().substr(before);
        const std::string line = " Total unknowns in all phases  =";
        const std::size_t at = out.find(line);
        ASSERT_NE(at, std::string::npos) << out;
        EXPECT_EQ(std::stoi(out.substr(at + line.size(), 8)), unknowns) << out;
    }
}


// Gas-density evaluations without gas content are reported once at the end
// of the part step that counted them, and the counter starts again at 0.
TEST_F(CoupledStepTest, GasContentWarningAtTheEndOfAPartStep) {
    model(1, 11, 100.0, 15.0);
    fix(1, 1, 20.0);
    fix(1, 11, 10.0);
    relax = 10;
    st->ZEITCOM.STEPCOUNT = 3;
    pt->NGASEMPTY = 3;
    step(100.0, 100.0);
    const std::string out = console();
    EXPECT_EQ(count_of(out, "**** WARNING: in Gas-functions \"rhog\", \"etag\" total gas content "
                            "<= 0. in       3 cells !"),
              1)
        << out;
    EXPECT_EQ(pt->NGASEMPTY, 0);
}

// Dry-cell check of two columns of three layers (10 m thick; dry at a
// saturated thickness of 0.0999 m, 0.01 in single precision x 10 m): column 1 loses its two upper cells,
// so its uppermost active layer moves from 1 to 3; column 2 loses only its
// middle cell and keeps layer 1. Once wet again the cells are switched on and
// the layers come back from the input numbers (recharge option 1: layer 1,
// which block 2 does not hold). Without recharge the layer numbers stay
// untouched. The marks are read from the first marked cell on.
TEST_F(CoupledStepTest, DryCellsMoveTheUppermostActiveLayerDown) {
    struct Case {
        bool recharge;
        int option;
    };
    for (const auto [recharge, option] : {Case{true, 3}, Case{true, 1}, Case{false, 3}}) {
        grid(1, 2, 3);
        st->STEUERZUS.dry_cells_marked = false;
        st->PAKETCOM.NRCHOP = option;
        auto& sc = st->STEUERCOM;
        sc.IHEAT = 0;
        sc.MAXBUDGET = 0;
        st->ZEITCOM.NPERmod = 1;
        allocate_component_names(*st);
        allocate_common_arrays(*st);
        allocate_phase_arrays(*st);
        st->PAKETCOM.RCHON = recharge;
        auto& f = st->FELDDESK;
        std::fill(f.IBOUND.begin(), f.IBOUND.end(), 1);
        f.THICK.assign(6, 10.0);
        f.HINPUT = {0.0, 10.0, 0.0999, 0.0, 10.0, 10.0};
        for (int m = 1; m <= 6; ++m) f.CELLCODES[std::size_t(m - 1)] = m;
        // Current and input numbers of both columns; option 1 stores no input numbers.
        const int input = option == 1 ? 9 : 1;
        f.IRCH = {1, 1, input, input};
        EXPECT_EQ(dry_cell_check(*st), 3) << recharge;
        EXPECT_TRUE(st->STEUERZUS.dry_cells_marked);
        EXPECT_EQ(std::vector<int>(f.CELLCODES.begin(), f.CELLCODES.begin() + 6),
                  (std::vector<int>{-1, 2, -3, -4, 5, 6}));
        EXPECT_EQ(f.IRCH, recharge ? (std::vector<int>{3, 1, input, input})
                                   : (std::vector<int>{1, 1, input, input}));
        f.HINPUT.assign(6, 10.0);
        EXPECT_EQ(dry_cell_check(*st), 3) << recharge;
        EXPECT_EQ(std::vector<int>(f.CELLCODES.begin(), f.CELLCODES.begin() + 6),
                  (std::vector<int>{1, 2, 3, 4, 5, 6}));
        EXPECT_EQ(f.IRCH, (std::vector<int>{1, 1, input, input}));
        EXPECT_EQ(dry_cell_check(*st), 0) << "the records are cleared";
    }
}

}  // namespace
}  // namespace brisol::testing
