// The component loop of a P/C pass with stand-in services that record what
// the loop asks for: skips, the complement pair, the solve tries and the
// failure ladder of the part step, the cascades, TRANS 'n'; and the sorbed
// third-list values, the single-gas shortcut and the gas normalisation on
// cells against their formulas.
#include "brisol/flowsolution/transport_pass.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "brisol/flowsolution/phase_fluxes.h"
#include "brisol/properties/liquid_properties.h"
#include "flowsolution_fixture.h"

namespace brisol::testing {
namespace {

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

class TransportPassTest : public FlowSolutionTest {
  public:
    void SetUp() override {
        FlowSolutionTest::SetUp();
        PropertyTest::grid(1, 3, 1, 2, false);
        auto& sc = st->STEUERCOM;
        sc.MAXITER = 4;
        sc.MAXSUBSTEP = 20;
        st->SCHALTER.TRANS = 'y';
        st->KOMPLIST.LIQLIST = {};
        st->KOMPLIST.GASLIST = {};
        st->KOMPLIST.LIQLIST[0] = 1;
        st->KOMPLIST.LIQLIST[1] = 2;
        st->KOMPLIST.BOUNDLIST.fill(1);  // no range check
        st->STOFFDAT.EPS[0] = st->STOFFDAT.EPS[1] = 1.0e-6;
        st->FELDDESK.COMPNAMES = {"salt", "tracer"};
        c1 = {0.1, 0.2, 0.3}, c2 = {0.0, 0.0, 0.0};
        log.clear();
        sv.storage = [this](int q) { log.push_back("storage " + std::to_string(q)); };
        sv.number_components = [this] { return 3; };
        sv.number_temperature = [](int&) { return 0; };
        sv.take_old_level = [this] { log.push_back("old level"); };
        sv.phase_change = [] {};
        sv.single_gas = [this](int q) { log.push_back("single gas " + std::to_string(q)); };
        sv.third_list = [this](int q) { log.push_back("third " + std::to_string(q)); };
        sv.assemble = [this](int q, int) { log.push_back("assemble " + std::to_string(q)); };
        sv.cross = [this](int, int, double w, int level, bool call) {
            weights.push_back(call ? w : -level);
        };
        sv.compact = [](int, int&) { return 0; };
        sv.solve = [this](int q, int, double, double) {
            log.push_back("solve " + std::to_string(q));
            return TransportSolve{solver_code, 1.0e-9};
        };
        sv.write_back = [this](int q, int) {
            if (q == 1) for (double& v : c1) v += 0.01;
            log.push_back("write " + std::to_string(q));
            return change;
        };
        sv.complement = [this] {
            VECONEMINUS(c1, c2, 3);
            log.push_back("complement");
        };
        sv.range = [](int, int) { return RangeResult{}; };
        sv.clip = [this](int q) { log.push_back("clip " + std::to_string(q)); };
        sv.renew_copy = [](int) {};
        sv.freeze = [] {};
        sv.normalise_gas = [] {};
        sv.restore = [this] { log.push_back("restore"); };
    }
    TransportOutcome pass() {
        CoupledStepState cs{dtpart, nkeep, nlower, critproc};
        cs.IREPORT = ireport;
        cs.leading = leading, cs.complement = complement, cs.negupwind = negupwind;
        cs.soltol = soltol;
        const TransportOutcome out = transport_pass(*st, cs, sv);
        noconv += cs.noconv;
        return out;
    }
    int count(const std::string& what) const { return int(std::count(log.begin(), log.end(), what)); }
    TransportServices sv;
    std::vector<std::string> log;
    std::vector<double> c1, c2, weights, soltol = std::vector<double>(2, 1.0);
    double dtpart = 1.0, change = 0.0;
    int negupwind = 1, ireport = 1, nkeep = 1, nlower = 0, solver_code = 5, leading = 0, complement = 0, noconv = 0;
    std::string critproc;
};

TEST_F(TransportPassTest, TransOffTouchesNothing) {
    st->SCHALTER.TRANS = 'n';
    EXPECT_EQ(pass(), TransportOutcome::done);
    EXPECT_TRUE(log.empty());
}

TEST_F(TransportPassTest, NocompIsNeverTransported) {
    st->FELDDESK.COMPNAMES[1] = std::string("nocomp") + std::string(64, ' ');
    EXPECT_EQ(pass(), TransportOutcome::done);
    EXPECT_EQ(count("assemble 1"), 1);
    EXPECT_EQ(count("assemble 2"), 0);
    EXPECT_EQ(count("storage 2"), 1);  // the storage coefficients of every quantity
    EXPECT_EQ(count("old level"), 1);
}

TEST_F(TransportPassTest, ComplementFollowsEverySolveOfTheLeadingComponent) {
    leading = 1, complement = 2;
    change = 1.0e30;  // above every acceptance bound: the whole error cascade
    st->SCHALTER.DISPLETTER = 'i';
    ireport = 0;
    EXPECT_EQ(pass(), TransportOutcome::done);
    EXPECT_EQ(count("assemble 2"), 0);
    int writes = 0;
    for (std::size_t i = 0; i < log.size(); ++i)
        if (log[i] == "write 1") {
            ++writes;
            ASSERT_LT(i + 1, log.size());
            EXPECT_EQ(log[i + 1], "complement");
        }
    EXPECT_GT(writes, 1);
    for (std::size_t m = 0; m < 3; ++m) EXPECT_DOUBLE_EQ(c2[m], 1.0 - c1[m]);
    // The error cascade: 0.5 half-implicit, then 0.25, then explicit, then left out.
    EXPECT_EQ(weights.front(), 0.5);
    EXPECT_NE(std::find(weights.begin(), weights.end(), 0.25), weights.end());
    EXPECT_NE(std::find(weights.begin(), weights.end(), -4.0), weights.end());
    EXPECT_TRUE(contains(console(), " Now ACCEPTION of the erroneous concentrations !"));
}

// The temperature of a freezing run is solved again while the phase relation
// moves a temperature by more than 1e-6 K; after 50 solves the part step is
// shortened as for a failed solve.
TEST_F(TransportPassTest, FreezingSolvesTheTemperatureAgainUntilThePhaseRelationHolds) {
    struct Case {
        const char* what;
        std::vector<double> moves;  // what the phase relation moves, solve by solve
        int solves;
        TransportOutcome outcome;
    } cases[] = {
        {"settles at the third solve", {0.5, 2.0e-3, 0.0}, 3, TransportOutcome::done},
        {"settles within the tolerance", {1.0e-7}, 1, TransportOutcome::done},
        {"never settles", {0.5}, 50, TransportOutcome::reduced},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        auto& sc = st->STEUERCOM;
        sc.N_ncomp = 1, sc.N_comptot = 2;
        st->STOFFDAT.EPS[1] = 1.0e-3;
        sv.number_temperature = [](int&) { return 3; };
        std::size_t call = 0;
        sv.latent = [&] {
            const double m = c.moves[std::min(call, c.moves.size() - 1)];
            ++call;
            return m;
        };
        EXPECT_EQ(pass(), c.outcome);
        EXPECT_EQ(count("solve 2"), c.solves);
        EXPECT_EQ(count("assemble 2"), c.solves);
        EXPECT_EQ(int(call), c.solves);
        EXPECT_EQ(count("restore"), c.outcome == TransportOutcome::reduced ? 1 : 0);
        if (c.outcome == TransportOutcome::reduced) {
            EXPECT_DOUBLE_EQ(dtpart, 0.1);
            EXPECT_TRUE(contains(console(), " WARNING: NO CONVERGENCE IN CONCENTRATION ITERATION, Comp.=  2\n"));
        }
    }
}

TEST_F(TransportPassTest, FailingSolvesShortenThePartStep) {
    solver_code = -100;
    // Tries 0, 1 and 2, then the reduction: 10 first, the square root of 10 later.
    EXPECT_EQ(pass(), TransportOutcome::reduced);
    EXPECT_EQ(count("solve 1"), 3);
    EXPECT_DOUBLE_EQ(dtpart, 0.1);
    EXPECT_EQ(nlower, 1);
    EXPECT_EQ(nkeep, 10);
    EXPECT_EQ(critproc, "solverC-red");
    EXPECT_EQ(count("restore"), 1);
    const std::string out = console();
    EXPECT_TRUE(contains(out, " WARNING: Accuracy decreasing IN CONCENTRATION SOLVER, ite= 1,  TOLc="));
    EXPECT_TRUE(contains(out, " WARNING: NO CONVERGENCE IN CONCENTRATION ITERATION, Comp.=  1\n"));
    EXPECT_TRUE(contains(out, "\n *** Time step reduction= 1.000E-01, time step=  1.000E-01, substeps=   10, iteration type= 1, drysup=     0\n Last Solver: It=   -100, err= 1.000E-09, max.nonlinearity error: 0.000E+00\n"));
    for (int r = 2; r <= 10; ++r) {
        EXPECT_EQ(pass(), TransportOutcome::reduced) << r;
        EXPECT_EQ(nlower, r);
    }
    EXPECT_NEAR(dtpart, 0.1 / std::pow(std::sqrt(10.0), 9), 1e-15);
    EXPECT_EQ(nkeep, 3);
    // The eleventh failure goes on with the warning, component after component.
    EXPECT_EQ(pass(), TransportOutcome::done);
    EXPECT_EQ(noconv, 2);
    EXPECT_TRUE(contains(console(),
                         " WARNING: Continued, but NO CONVERGENCE IN CONCENTRATION ITERATION, time = "));
    solver_code = -88888;
    nlower = 0;
    EXPECT_EQ(pass(), TransportOutcome::reduced);
    EXPECT_EQ(critproc, "solverC-NaN");
}

TEST_F(TransportPassTest, SingleGasAndThirdListComponentsAreNotSolved) {
    st->STEUERCOM.NPhase = 2;
    st->KOMPLIST.LIQLIST[1] = -1;
    st->KOMPLIST.GASLIST[1] = 2;
    st->KOMPLIST.NGASCOMP = 1;
    EXPECT_EQ(pass(), TransportOutcome::done);
    EXPECT_EQ(count("single gas 2"), 1);
    EXPECT_EQ(count("assemble 2"), 0);
    st->KOMPLIST.GASLIST[1] = 0;
    st->KOMPLIST.NGASCOMP = 0;
    st->KOMPLIST.SOLIDLIST[1] = 2;
    log.clear();
    pass();
    EXPECT_EQ(count("third 2"), 1);
    EXPECT_EQ(count("assemble 2"), 0);
}

TEST_F(TransportPassTest, RangeCheckedComponents) {
    st->KOMPLIST.BOUNDLIST[0] = 0;
    // A clean check: clipped after the first solve.
    EXPECT_EQ(pass(), TransportOutcome::done);
    EXPECT_EQ(count("solve 1"), 1);
    EXPECT_EQ(count("clip 1"), 1);
    EXPECT_EQ(count("clip 2"), 0);
    // Never clean: the bounds cascade to its acceptance.
    log.clear();
    ireport = 0;
    sv.range = [](int, int) {
        RangeResult r;
        r.outside = 2, r.marked = 1, r.col = 3, r.row = 1, r.lay = 1;
        r.value = -0.01, r.lower = 0.0, r.upper = 0.5;
        return r;
    };
    EXPECT_EQ(pass(), TransportOutcome::done);
    EXPECT_EQ(count("solve 1"), 4 * 4);  // four rounds of the maximum iterations
    EXPECT_EQ(count("clip 1"), 0);
    const std::string out = console();
    EXPECT_TRUE(contains(out, " WARNING: After full iteration: most-nonadmissible concentration at time =  0.00000E+00\n"
                              " j,i,k, c, cnmin/max =    3    1    1  -1.00000E-02  0.00000E+00  5.00000E-01 , Comp.=  1\n"
                              " Now neglecting cross dispersion in NON-ADMISSIBLE, SUPPRESSED cells only !\n\n"));
    EXPECT_TRUE(contains(out, " Now ACCEPTION of the nonadmissible concentrations !\n"));
    EXPECT_TRUE(contains(out, "  WARNING: continue with not convergent solution !\n"));
    EXPECT_TRUE(contains(out, "Solver-C: IT-c=  1 It-s=      5 dC-max= 0.00000E+00 error= 1.00000E-09, Comp.=  1, NEGconc.=      2, delta-NEG.UPWIND in     1 cells"));
}

// A non-admissible solve that changed nothing (its largest change within the
// solver's closure) and marked no further cell: iterating on would solve the
// same system again, so each stage of the bounds cascade takes one solve, and
// the stages after the first reuse the system assembled before, with only
// their cross dispersion new.
TEST_F(TransportPassTest, BoundsCascadeGoesOnAtOnceAfterASolveThatChangedNothing) {
    st->KOMPLIST.BOUNDLIST[0] = 0;
    st->STEUERCOM.MAXITER = 20;
    sv.range = [](int, int) {
        RangeResult r;
        r.outside = 1, r.col = 1, r.row = 1, r.lay = 1, r.value = 0.2, r.upper = 0.1;
        return r;
    };
    sv.reuse = [this](int q) { log.push_back("reuse " + std::to_string(q)); };
    change = 1.0e-12;  // below the solver's achieved error of 1e-9
    EXPECT_EQ(pass(), TransportOutcome::done);
    EXPECT_EQ(count("solve 1"), 4);  // one per stage, then the acceptance
    EXPECT_EQ(count("assemble 1"), 1);
    EXPECT_EQ(count("reuse 1"), 3);
    EXPECT_EQ(count("clip 1"), 0);
    // Levels 1 to 3 of the cross dispersion, then none at all (level 4);
    // the last entry is the second component's one solve.
    EXPECT_EQ(weights, (std::vector<double>{0.0, 0.0, 0.0, -4.0, 0.0}));
    // A change above the solver's closure iterates on within the stage.
    log.clear();
    weights.clear();
    change = 1.0e-6;
    EXPECT_EQ(pass(), TransportOutcome::done);
    EXPECT_EQ(count("solve 1"), 4 * 20);
    EXPECT_EQ(count("reuse 1"), 0);
}

// A stage whose cross dispersion cannot move any value beyond the closure of
// the last solve (settled) keeps that solve's values: the stage is reported
// and the cascade goes on without solving, and the cross terms booked are
// those of the solve that made the values. A stage that can move them solves.
TEST_F(TransportPassTest, SettledStagesOfTheBoundsCascadeAreNotSolvedAgain) {
    st->KOMPLIST.BOUNDLIST[0] = 0;
    st->STEUERCOM.MAXITER = 20;
    ireport = 0;
    sv.range = [](int, int) {
        RangeResult r;
        r.outside = 1, r.col = 1, r.row = 1, r.lay = 1, r.value = 0.2, r.upper = 0.1;
        return r;
    };
    sv.reuse = [this](int q) { log.push_back("reuse " + std::to_string(q)); };
    std::vector<double> closures;
    bool settles = true;
    sv.settled = [&](int, double closure) {
        closures.push_back(closure);
        return settles;
    };
    sv.keep_solved_cross = [this](int q) { log.push_back("keep cross " + std::to_string(q)); };
    change = 1.0e-12;
    EXPECT_EQ(pass(), TransportOutcome::done);
    EXPECT_EQ(count("solve 1"), 1);
    EXPECT_EQ(count("reuse 1"), 3);
    EXPECT_EQ(count("keep cross 1"), 3);
    EXPECT_EQ(closures, (std::vector<double>{1.0e-9, 1.0e-9, 1.0e-9}));  // the solve's error
    const std::string out = console();
    for (const char* stage : {" Now neglecting cross dispersion in NON-ADMISSIBLE, SUPPRESSED cells only !\n",
                              " Now neglecting cross dispersion in ALL UPWIND-WEIGHTED cells !\n",
                              " Now FULL NEGLECTING of cross dispersion in all cells !\n",
                              " Now ACCEPTION of the nonadmissible concentrations !\n"})
        EXPECT_TRUE(contains(out, stage)) << stage;
    // Nothing settles: one solve a stage, as without the test.
    log.clear();
    settles = false;
    EXPECT_EQ(pass(), TransportOutcome::done);
    EXPECT_EQ(count("solve 1"), 4);
    EXPECT_EQ(count("keep cross 1"), 0);
}

TEST_F(TransportPassTest, TotalNegativeUpwindRepeatsThePass) {
    negupwind = 0;
    ireport = 0;
    st->KOMPLIST.BOUNDLIST[0] = 0;  // only the first component is clipped
    int calls = 0;
    sv.range = [&calls](int, int mode) {
        RangeResult r;
        if (mode > 100) r.marked = mode == 101 ? 1 : 0, r.outside = 3;
        ++calls;
        return r;
    };
    EXPECT_EQ(pass(), TransportOutcome::done);
    EXPECT_EQ(count("assemble 1"), 2);
    EXPECT_EQ(count("clip 1"), 1);
    EXPECT_EQ(count("clip 2"), 0);
    EXPECT_EQ(calls, 2 + 2 + 2);  // before the first pass, after each of the two passes
    const std::string out = console();
    EXPECT_TRUE(contains(out, " ----- All components with TOTAL NEGATIVE UPWIND suppression \n"));
    EXPECT_TRUE(contains(out, "                    IT =   1, NEGconc.=      6, delta-Total NEG.UPWIND in      2 cells\n"));
    EXPECT_TRUE(contains(out, " ----- Component   1   salt                          ,  Number of Unknowns =       3   ---------\n"));
}

TEST_F(TransportPassTest, ThirdListValuesFollowTheirIsotherm) {
    st->STEUERCOM.NPhase = 0;
    st->KOMPLIST.LIQLIST[1] = -1;  // component 2 holds the sorbed form of 1
    st->KOMPLIST.SOLIDLIST[1] = 2;
    std::vector<double> conc{0.01, 0.02, 0.0, 9, 9, 9}, cim(6, 0.0), sp1{0, 0, 0, 2e-4, 2e-4, 2e-4},
        sp2{0, 0, 0, 0.5, 0.5, 0.5}, rate{0, 0, 0, 0.1, 0.1, 0.1}, p(3, 1.0e5);
    std::vector<int> code{1, -1, 0};
    const double rho = rhol(*st, *pt, p, 1, conc);
    struct Case { int isotherm, kinetic; double first, second; };
    const Case cases[] = {
        {1, 0, 0.01 * 2e-4 * rho, 0.02 * 2e-4 * rho},
        {2, 0, 2e-4 * std::sqrt(0.01), 2e-4 * std::sqrt(0.02)},
        {3, 0, 2e-4 * 0.01 * rho / (0.5 * 0.01 * rho + 1), 2e-4 * 0.02 * rho / (0.5 * 0.02 * rho + 1)},
        {1, 1, 0.01 * 2e-4 * rho / (2.0 * 0.1 + 1.0), 0.02 * 2e-4 * rho},  // only active cells
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.isotherm);
        conc[3] = conc[4] = conc[5] = 9.0;
        third_list_values(*st, *pt, 2, c.isotherm, c.kinetic, 2.0, conc, cim, sp1, sp2, rate, p,
                          code, {});
        EXPECT_NEAR(conc[3], c.first, 1e-15);
        EXPECT_NEAR(conc[4], c.second, 1e-15);
        EXPECT_EQ(conc[5], 9.0);  // no transport code
    }
    // A PHREEQC cell keeps its value.
    conc[3] = 9.0;
    third_list_values(*st, *pt, 2, 1, 0, 2.0, conc, cim, sp1, sp2, rate, p, code,
                      std::vector<int>{1, 0, 0});
    EXPECT_EQ(conc[3], 9.0);
}

TEST_F(TransportPassTest, SingleGasAndNormalisedGasValues) {
    st->STEUERCOM.NPhase = 2;
    st->KOMPLIST.LIQLIST = {};
    st->KOMPLIST.GASLIST[0] = 1, st->KOMPLIST.GASLIST[1] = 2;
    st->KOMPLIST.NGASCOMP = 2;
    std::vector<double> conc{0.2, 0.5, 0.3, 0.6, 0.5, 0.7}, sw{0.5, 1.0, 0.5};
    std::vector<int> code{1, 1, 0};
    double dt = 1.0;
    normalise_gas_values(*st, conc, {}, sw, code, dt);
    EXPECT_DOUBLE_EQ(conc[0], 0.25);
    EXPECT_DOUBLE_EQ(conc[3], 0.75);
    EXPECT_EQ(conc[1], 0.0);  // full of liquid: the gas components vanish
    EXPECT_EQ(conc[4], 0.0);
    EXPECT_EQ(conc[2], 0.3);  // outside the transport
    EXPECT_EQ(dt, -1.0);
    single_gas_values(*st, 1, conc, sw, code);
    EXPECT_EQ(conc[0], 1.0);
    EXPECT_EQ(conc[1], 0.0);
    EXPECT_EQ(conc[2], 0.3);
}

}  // namespace
}  // namespace brisol::testing
