// The reaction step with the stand-in PHREEQC: results taken back, a failed
// run that keeps the transported state, the ion-balance limits and the pause.
#include "brisol/flowsolution/reaction_step.h"

#include <gtest/gtest.h>

#include "brisol/transport/phreeqc_template.h"
#include "tests/brisol/transport/phreeqc_fixture.h"

namespace brisol_test {
namespace {

using namespace brisol;

constexpr double M_NA = 0.02298977, M_CL = 0.035453;

struct Step : PhreeqcJob {
    explicit Step(const std::string& name, const std::string& answers = "")
        : PhreeqcJob(name, 2, {"Na", "Cl"}, {M_NA, M_CL}, {"Halite"}, answers) {
        // The xxxx and zzzz marks hold the places of a cell's values: xxxx1 and xxxx2 for the
        // components in the order Na, Cl, zzzz1 for the one phase.
        set_template({"SELECTED_OUTPUT", "-file               temp.sel", "  -high_precision true",
                      "  -percent_error true", "  -totals Na Cl", "  -equilibrium_phases Halite",
                      "SOLUTION 1", "  Na xxxx1", "  Cl xxxx2", "EQUILIBRIUM_PHASES 1",
                      "  Halite 0 zzzz1", "END"});
        auto& f = state.FELDDESK;
        // One block per component with the cells inside it: cell 1 holds 0.01 Na and 0.015 Cl,
        // cell 2 holds 0.02 and 0.03.
        f.CONC = {0.01, 0.02, 0.015, 0.03};
        QP(1, 1) = 0.5;
        QP(2, 1) = 0.25;
        // A run taken in full ends at 2; a failed run and one with a large ion balance error both
        // end at 1.
        state.STEUERCOM.PHRRESULT = 1;
        // The counter drops by one with a run, so 5 keeps a test of a single run clear of the
        // pause.
        state.PHRQZAHL.PHRBREAK = 5;
    }
};

TEST(ReactionStep, ResultsTakenBack) {
    Step job("taken");
    ScopedEnv factor("STANDIN_FACTOR", "2");
    // A copy is needed because reaction_step writes its results into CONC itself.
    const std::vector<double> start = job.state.FELDDESK.CONC;
    reaction_step(job.state, 1.0);
    // PHREEQC doubled the molalities m = c/(M(1 - s)); back c = m M/(1 + sum m M).
    for (int cell = 1; cell <= 2; ++cell) {
        // Sum of both mass fractions of the cell, 0.025 in cell 1. Its Na then becomes 2 x 0.01 /
        // 0.975 = 0.020513 over 1 + 0.05 / 0.975 = 1.051282, which is 0.019512: less than double,
        // because the dissolved mass adds to the total.
        const double s = start[std::size_t(cell - 1)] + start[std::size_t(cell + 1)];
        for (int m = 1; m <= 2; ++m) {
            const double c = start[std::size_t(2 * (m - 1) + cell - 1)];
            EXPECT_NEAR(job.state.FELDDESK.CONC[std::size_t(2 * (m - 1) + cell - 1)],
                        2 * c / (1 - s) / (1 + 2 * s / (1 - s)), 2e-6 * c);  // E12.6 hand-out
        }
    }
    EXPECT_DOUBLE_EQ(job.QP(1, 1), 1.0);
    // The accepted amount is saved too, since a later failed run falls back on this block.
    EXPECT_DOUBLE_EQ(job.state.FELDDESK.PHRVALUES[2], 1.0);  // saved block
    EXPECT_EQ(job.state.STEUERCOM.PHRRESULT, 2);
    EXPECT_EQ(job.state.STEUERCOM.PHRFAILS, 0);
    EXPECT_EQ(job.state.PHRQZAHL.PHRCALLS, 1);
    EXPECT_EQ(job.state.PHRQZAHL.PHRBREAK, 4);
}

TEST(ReactionStep, FailedRunKeepsTheTransportedState) {
    Step job("failed");
    auto& f = job.state.FELDDESK;
    // 0.7 differs from the 0.5 that Step puts in QP, so the check below tells a restored amount
    // from one left untouched.
    f.PHRVALUES[2] = 0.7;  // the saved block of cell 1
    ScopedEnv fail("STANDIN_EXIT", "1");
    const std::vector<double> start = f.CONC;
    // Three different numbers, so that a mix-up of period, step and time would show in the
    // message.
    job.state.ZEITCOM.PERIODNO = 2;
    job.state.NAMENCOM.STEPNO = 3;
    job.state.ZEITCOM.SIMTIME = 1.5;
    reaction_step(job.state, 1.0);
    EXPECT_EQ(f.CONC, start);
    EXPECT_DOUBLE_EQ(job.QP(1, 1), 0.7);
    EXPECT_EQ(job.state.STEUERCOM.PHRFAILS, 1);
    EXPECT_EQ(job.state.STEUERCOM.PHRRESULT, 1);
    // A failed run counts as a call as well.
    EXPECT_EQ(job.state.PHRQZAHL.PHRCALLS, 1);
    const std::string text = job.out.str();
    EXPECT_NE(text.find(" WARNING: PHREEQC not convergent (IPS3DM),    1 times in total\n"
                        " stress =   2, step =    3, time =  1.50000D+00\n"
                        " in cell j,i,k,m =   1    1    1      1 and (maybe) in following cells "
                        "with higher \"m\" !\n"
                        " (ERROR: END/Error of Selected Output of PHREEQC )\n"
                        " Go on without PHREEQC-calculation in this time step ?"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("WARNING: continue with not convergent solution !"), std::string::npos);
}

TEST(ReactionStep, IonBalanceWithinAndAboveTenTimesTheLimit) {
    // Both errors bring the warning and both keep the new concentrations; only the larger one
    // gives up the phase amounts.
    for (const char* pct : {"7", "60"}) {
        SCOPED_TRACE(pct);
        Step job(std::string("ion") + pct);
        auto& f = job.state.FELDDESK;
        f.PHRVALUES[2] = 0.7;
        ScopedEnv error("STANDIN_PCT_ERR", pct);
        ScopedEnv factor("STANDIN_FACTOR", "2");
        const std::vector<double> start = f.CONC;
        reaction_step(job.state, 1.0);
        EXPECT_NE(f.CONC, start);  // the results are taken in both cases
        EXPECT_EQ(job.state.STEUERCOM.PHRRESULT, 1);
        EXPECT_EQ(job.state.STEUERCOM.PHRFAILS, 0);
        EXPECT_NE(job.out.str().find("******** WARNING: PHREEQC has large ion balance error "
                                     "(IPS3DM)  max. error = "),
                  std::string::npos);
        if (std::string(pct) == "7") {
            EXPECT_DOUBLE_EQ(job.QP(1, 1), 1.0);
            EXPECT_DOUBLE_EQ(f.PHRVALUES[2], 1.0);
        } else {
            EXPECT_DOUBLE_EQ(job.QP(1, 1), 0.7);  // restored
        }
    }
}

TEST(ReactionStep, PauseAnswers) {
    struct Case {
        const char* answers;
        int next;
    };
    // The number 1 is taken as the next count; an empty line, text and the end of the input all
    // give 1000000.
    for (const Case& k :
         {Case{"\n", 1000000}, Case{"1\n", 1}, Case{"abc\n", 1000000}, Case{"", 1000000}}) {
        SCOPED_TRACE(k.answers);
        Step job("pause", k.answers);
        job.state.PHRQZAHL.PHRBREAK = 1;  // pauses after this run
        reaction_step(job.state, 1.0);
        EXPECT_EQ(job.state.PHRQZAHL.PHRBREAK, k.next);
        EXPECT_NE(
            job.out.str().find(" ATTENTION: break for PHREQQC-result file storing (to change "
                               "the file names) !\n Total number of PHREEQC-calls =            1"),
            std::string::npos)
            << job.out.str();
    }
}

}  // namespace
}  // namespace brisol_test
