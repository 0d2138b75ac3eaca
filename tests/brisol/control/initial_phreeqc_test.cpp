// The initial PHREEQC equilibration of the start-up with the stand-in PHREEQC:
// the level-4 state goes out, the results come back into every level, cells
// without transport leave the PHREEQC cells with their start values.
#include <gtest/gtest.h>

#include "brisol/control/closing_start_up.h"
#include "tests/brisol/transport/phreeqc_fixture.h"

namespace brisol_test {
namespace {

using namespace brisol;

TEST(InitialPhreeqc, EquilibrationTakesResultsIntoEveryLevel) {
    PhreeqcJob job("initial", 3, {"Na", "Cl"}, {0.02299, 0.03545}, {"Halite"}, "2\n");
    auto& f = job.state.FELDDESK;
    job.set_template({"SELECTED_OUTPUT", "-file               temp.sel", "  -high_precision true",
                      "  -totals Na Cl", "  -equilibrium_phases Halite", "SOLUTION 1", "  Na xxxx1",
                      "  Cl xxxx2", "EQUILIBRIUM_PHASES 1", "  Halite 0 zzzz1", "END"});
    f.CELLCODES = {1, 0, 1};  // cell 2 takes no part in the transport
    f.FELD045 = {0.01, 0.02, 0.03, 0.015, 0.025, 0.035};
    f.CONC = f.FELD065 = f.FELD064 = std::vector<double>(6, 0.0);
    // Start values of Halite per PHREEQC cell, then their saved block.
    f.PHRVALUES = {0.1, 0.2, 0.3, 0.0, 0.0, 0.0};
    ScopedEnv factor("STANDIN_FACTOR", "2");
    initial_phreeqc(job.state);
    EXPECT_EQ(job.state.STEUERCOM.n_phreeq, 2);
    EXPECT_EQ(f.lmphreeq[1], 0);
    EXPECT_EQ(job.state.STEUERCOM.PHRRESULT, 2) << job.out.str();
    // Halite doubled for cells 1 and 3 (start values 0.1 and 0.3), saved too.
    EXPECT_DOUBLE_EQ(f.PHRVALUES[0], 0.2);
    EXPECT_DOUBLE_EQ(f.PHRVALUES[1], 0.6);
    EXPECT_DOUBLE_EQ(f.PHRVALUES[2], 0.2);
    EXPECT_DOUBLE_EQ(f.PHRVALUES[3], 0.6);
    // Cell 1's Na: the molality doubled and back, in every level.
    const double s = 0.01 + 0.015;  // Na and Cl of cell 1
    const double expected = 2 * 0.01 / (1 - s) / (1 + 2 * s / (1 - s));
    for (const auto* level : {&f.CONC, &f.FELD062, &f.FELD065, &f.FELD064})
        EXPECT_NEAR((*level)[0], expected, 2e-6 * expected);
    EXPECT_DOUBLE_EQ(f.CONC[1], 0.02);          // cell 2 untouched
    EXPECT_EQ(job.state.PHRQZAHL.PHRBREAK, 2);  // asked after the first run
    EXPECT_EQ(job.state.PHRQZAHL.PHRCALLS, 1);
}

}  // namespace
}  // namespace brisol_test
