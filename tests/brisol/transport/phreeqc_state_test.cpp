// PHRSTATE: molalities out and mass fractions back (a brine worked out by
// hand, an exact round trip), the gas-volume ratios and the saturation and
// gas-pressure updates of the edge cases.
#include <gtest/gtest.h>

#include "tests/brisol/transport/phreeqc_fixture.h"

namespace brisol_test {
namespace {

using namespace brisol;

// Both directions of PHRSTATE are tested without starting a program. A call with mode 1 fills CP,
// PHRVP and PHRPP from the fields; the test then puts in what a run would have left, and a second
// call with mode -1 or 0 writes back into the same fields. Arrays are laid out with the cells
// running fastest, so component 2 of cell 1 follows component 1 of the last cell.
constexpr double M_NA = 0.02298977, M_CL = 0.035453;  // kg/mol

// What PHRSTATE writes through this bundle has to show up in f, since the tests read the results
// there.
PhreeqcStateFields fields(FELDDESK& f) {
    return {f.CONC, f.CIMM, f.HNEW, f.PGAS, f.SWAT, f.FELD062, f.FELD019, f.HOLD, f.FELD032};
}

TEST(PhreeqcState, BrineGoesOutAsMolalityAndComesBackExactly) {
    PhreeqcJob job("brine", 2, {"Na", "Cl"}, {M_NA, M_CL});
    auto& f = job.state.FELDDESK;
    // 26 % sodium chloride by mass; cell 2 fresh water with a trace.
    f.CONC = {0.26 * M_NA / (M_NA + M_CL), 1.0e-6, 0.26 * M_CL / (M_NA + M_CL), 2.0e-6};
    // Keeps a copy, as the write-back goes into the same array.
    const std::vector<double> start = f.CONC;
    PHRSTATE(job.state, 1, fields(f), 1);
    // m = 0.26 / ((M_Na + M_Cl) 0.74) = 6.0120 mol/kgw for both ions.
    EXPECT_NEAR(job.CP(1, 1), 6.012, 5e-4);
    EXPECT_NEAR(job.CP(1, 2), 6.012, 5e-4);
    EXPECT_DOUBLE_EQ(job.CP(1, 1), job.CP(1, 2));
    // The water is what the mass fractions leave over, here 1 - 1.0e-6 - 2.0e-6.
    EXPECT_NEAR(job.CP(2, 1), 1.0e-6 / M_NA / (1 - 3.0e-6), 1e-15);
    // Cleared so that the values compared below can only come from the write-back.
    f.CONC.assign(4, 0.0);
    PHRSTATE(job.state, -1, fields(f), 2);
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(f.CONC[i], start[i], 1e-15 * (1 + start[i])) << i;
}

TEST(PhreeqcState, EdgeCases) {
    struct Case {
        const char* what;
        std::function<void(PhreeqcJob&)> setup;
        // Below 0 it is a code for the preparation chosen in the loop: -1 fixed pressure, -2 fixed
        // volume, -3 a gas-model cell. 100 prepares like -1 but writes back with mode 0, as 0
        // itself means no second call.
        int after;  // 0: only mode 1; else the mode after the run
        std::function<void(PhreeqcJob&)> check;
    };
    const std::vector<Case> cases = {
        {"dry cell ratio 100000, saturated 0, half 1",
         [](PhreeqcJob& j) {
             // The ratio is gas to water, (1 - S) / S: 0.5 gives 1 and full saturation gives 0. A
             // dry cell would divide by zero and gets 100000 instead.
             j.state.FELDDESK.SWAT = {0.0, 1.0, 0.5};
         },
         0,
         [](PhreeqcJob& j) {
             EXPECT_EQ(j.state.FELDDESK.PHRVP, (std::vector<double>{100000.0, 0.0, 1.0}));
             EXPECT_EQ(j.state.PHRQZAHL.GASMODE, -1);
         }},
        {"gas pressure in atm, no gas: partial pressure 0",
         [](PhreeqcJob& j) {
             j.state.FELDDESK.PGAS = {1.0e5, 2.0e5, 3.0e5};
             j.state.KOMPLIST.GASLIST[1] = 2;
             j.state.KOMPLIST.LIQLIST[1] = 0;
         },
         0,
         [](PhreeqcJob& j) {
             EXPECT_DOUBLE_EQ(j.state.FELDDESK.PHRPP[1], 2.0e5 * 9.869e-6);
             EXPECT_EQ(j.CP(2, 2), 0.0);
         }},
        {"fixed pressure: only cells below Slr - Smin take 1/(1 + VP)",
         [](PhreeqcJob& j) {
             // With 0.3 as the residual saturation, 0.1 lies well below it, 0.5 above it and 0.295
             // only 0.005 below it, which is too close to count.
             j.state.FELDDESK.SWAT = {0.1, 0.5, 0.295};
             j.state.properties->SATTAB.SWRES[0] = 0.3;
         },
         -1,
         [](PhreeqcJob& j) {
             EXPECT_DOUBLE_EQ(j.state.FELDDESK.SWAT[0], 1.0 / (9.0 + 1.0));
             EXPECT_DOUBLE_EQ(j.state.FELDDESK.SWAT[1], 0.5);
             EXPECT_DOUBLE_EQ(j.state.FELDDESK.SWAT[2], 0.295);  // within Smin of Slr
         }},
        {"after the start-up run (mode 0) saturations stay",
         [](PhreeqcJob& j) {
             j.state.FELDDESK.SWAT = {0.1, 0.5, 0.5};
             j.state.properties->SATTAB.SWRES[0] = 0.3;
         },
         0 + 100, [](PhreeqcJob& j) { EXPECT_DOUBLE_EQ(j.state.FELDDESK.SWAT[0], 0.1); }},
        {"fixed volume: the gas pressure comes from PP",
         [](PhreeqcJob& j) {
             j.state.FELDDESK.PGAS = {1.0e5, 1.0e5, 1.0e5};
         },
         -2, [](PhreeqcJob& j) { EXPECT_NEAR(j.state.FELDDESK.PGAS[1], 2.0e5, 1e-6); }},
        {"liquid components of a gas-model cell are not written back",
         [](PhreeqcJob& j) { j.state.FELDDESK.CONC = {0.01, 0.01, 0.01, 0.0, 0.0, 0.0}; }, -3,
         [](PhreeqcJob& j) { EXPECT_EQ(j.state.FELDDESK.CONC[1], 0.0); }},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        PhreeqcJob job("edge", 3, {"Na", "CO2"}, {M_NA, 0.044});
        auto& f = job.state.FELDDESK;
        job.state.STEUERCOM.NPhase = 2;
        k.setup(job);
        PHRSTATE(job.state, 1, fields(f), 1);
        if (k.after == -1 || k.after == 100) {
            job.state.PHRQZAHL.GASMODE = 1;
            // A ratio of 9 parts gas to 1 part water corresponds to a saturation of 1 / (1 + 9) =
            // 0.1.
            for (auto& v : f.PHRVP) v = 9.0;
            PHRSTATE(job.state, k.after == 100 ? 0 : -1, fields(f), 2);
        } else if (k.after == -2) {
            job.state.PHRQZAHL.GASMODE = 2;
            // The middle value is 2.0e5 in atm, 1.9738, so cell 2 has to come back as 2.0e5, twice
            // its starting pressure.
            f.PHRPP = {1.0, 2.0e5 * 9.869e-6, 1.0};
            PHRSTATE(job.state, -1, fields(f), 2);
        } else if (k.after == -3) {
            // The gas-model entries follow those of the three cells, so cell 2 is at 3 + 2 - 1 =
            // 4.
            f.PHRCELLS[3 + 1] = -1;  // cell 2 of the gas model
            f.CONC.assign(6, 0.0);
            PHRSTATE(job.state, -1, fields(f), 2);
        }
        k.check(job);
    }
}

}  // namespace
}  // namespace brisol_test
