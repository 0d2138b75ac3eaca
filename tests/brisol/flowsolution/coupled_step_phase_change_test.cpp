// The state a phase-changing two-phase run adopts at the start of a part
// step: saturations from the first block of FELD025, concentrations from the
// second slice of FELD064; other runs keep their state.
#include "brisol/flowsolution/coupled_step.h"

#include <utility>
#include <vector>

#include "flowsolution_fixture.h"

namespace brisol::testing {
namespace {

class PhaseChangeStateTest : public FlowSolutionTest {
  protected:
    void model(int nphase, int igaspart) {
        grid(1, 2, 1, nphase);
        st->STEUERCOM.NCELLCOMP = 4;  // two quantities of two cells
        st->STOFFDAT.IGASPART = igaspart;
        FELDDESK& f = st->FELDDESK;
        f.SWAT = {0.5, 0.5};
        f.FELD027 = {0.5, 0.5};
        f.FELD025 = {0.3, 0.9, 0.5, 0.5};
        f.CONC = {1.0, 1.0, 1.0, 1.0};
        f.FELD064 = {1.0, 1.0, 1.0, 1.0, 0.1, 0.2, 0.3, 0.4, 1.0, 1.0, 1.0, 1.0};
        w.swit = {0.5, 0.5};
    }
    CoupledStepWork w;
};

TEST_F(PhaseChangeStateTest, TwoPhaseRunWithAVaporableComponentAdoptsTheCopies) {
    model(2, 2);
    adopt_phase_change_state(*st, w);
    const FELDDESK& f = st->FELDDESK;
    for (const std::vector<double>* s : {&f.SWAT, &f.FELD027, &std::as_const(w.swit)})
        EXPECT_EQ(*s, (std::vector<double>{0.3, 0.9}));
    EXPECT_EQ(f.CONC, (std::vector<double>{0.1, 0.2, 0.3, 0.4}));
    EXPECT_EQ(f.FELD064[0], 1.0);  // the pass copy stays
}

TEST_F(PhaseChangeStateTest, OtherRunsKeepTheirState) {
    for (auto [nphase, igaspart] : {std::pair{2, 0}, std::pair{1, 2}, std::pair{0, 2}}) {
        SCOPED_TRACE(nphase);
        model(nphase, igaspart);
        adopt_phase_change_state(*st, w);
        EXPECT_EQ(st->FELDDESK.SWAT, (std::vector<double>{0.5, 0.5}));
        EXPECT_EQ(st->FELDDESK.CONC, (std::vector<double>{1.0, 1.0, 1.0, 1.0}));
    }
}

}  // namespace
}  // namespace brisol::testing
