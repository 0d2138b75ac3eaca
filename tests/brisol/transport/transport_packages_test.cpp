// The advection, sink and source mixing, dispersion and reaction packages:
// their records, listing lines and the start-up steps around them.
#include "brisol/transport/transport_packages.h"

#include <algorithm>
#include <string>
#include <vector>

#include "tests/brisol/flowpackages/flow_test_support.h"

namespace {

using flowtest::FlowTest;
using flowtest::LISTING;

// The number also appears in the expected listing line, so both have to change together.
constexpr int UNIT = 2026;

class TransportPackages : public FlowTest {
  protected:
    void SetUp() override {
        FlowTest::SetUp();
        // The definition routines get no listing unit as an argument; this lets their lines reach
        // the listing the tests read.
        state.PAKETCOM.IOUT = LISTING;
    }
};

TEST_F(TransportPackages, AdvectionInBothLayoutsAndTheDefault) {
    // The shell layout puts a title line before the record and has the Courant number in its last
    // column; the plain layout has it in the second.
    struct Case {
        int shell;
        std::string records;
    };
    const Case cases[] = {
        {0, "         0      0.75\n"},
        {1, "advection package of the shell\nMOC                1         2      0.75\n"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shell);
        input(UNIT, "model.adv", c.records);
        // The listing grows over both cases, so the comparison starts at the lines written from
        // here on.
        const std::size_t before = listing().size();
        double courant = 0, limit = 0;
        brisol::ADV1ALLOC(state, UNIT, LISTING, courant, limit, c.shell);
        EXPECT_EQ(courant, 0.75);
        EXPECT_EQ(limit, 0.75);
        EXPECT_EQ(
            listing_from(before),
            (std::vector<std::string>{
                " ADV1 -- ADVECTION PACKAGE, VER 1.8, OCTOBER 1992, INPUT READ FROM UNIT 2026",
                " COURANT NUMBER ALLOWED IN SOLVING THE ADVECTION TERM = 0.750    "}));
        // Frees the unit for the next case, which connects its own file to the same number.
        units().close(UNIT);
    }
    // Advection off (or without a file): 0.7 in both places, nothing read.
    state.ZEITCOM.ADVON = false;
    state.PAKETCOM.ADVUNIT = UNIT;
    brisol::advection_definition(state);
    // This is 0.7 rounded to single precision; the exact comparison would fail against the double
    // 0.7.
    EXPECT_EQ(state.ZEITCOM.COURANTADV, 0.699999988079071);
    EXPECT_EQ(state.STOFFDAT.COURANT, 0.699999988079071);
    state.ZEITCOM.ADVON = true;
    state.PAKETCOM.ADVUNIT = 0;
    // Cleared so that the check below cannot pass on the value left by the call before.
    state.ZEITCOM.COURANTADV = 0;
    brisol::advection_definition(state);
    EXPECT_EQ(state.ZEITCOM.COURANTADV, 0.699999988079071);
}

TEST_F(TransportPackages, SinkSourceMixingSwitches) {
    auto& pk = state.PAKETCOM;
    auto& sc = state.STEUERCOM;
    // Only recharge in the file, wells in the flow model: both on, only RECHARGE listed.
    input(2029, "model.ssm", "     T\n        25\n");
    state.ZEITCOM.SSMON = true;
    pk.SSMUNIT = 2029;
    pk.WELLON = pk.GHBON = pk.SOURCE7ON = true;
    // Wells of the flow model keep WELLON set although the file does not name them. With MXWELL at
    // 0, as in the last call of this test, the same switch is cleared.
    sc.MXWELL = 3;
    brisol::sink_source_definition(state);
    EXPECT_TRUE(pk.WELLON);
    EXPECT_TRUE(pk.RCHON);
    EXPECT_FALSE(pk.GHBON);
    EXPECT_FALSE(pk.SOURCE7ON);
    EXPECT_EQ(state.ZEITCOM.MXSS, 25);
    EXPECT_EQ(listing(), (std::vector<std::string>{
                             " SSM1 -- SINK & SOURCE MIXING PACKAGE, VER 1.8, OCTOBER 1992, INPUT "
                             "READ FROM UNIT 2029",
                             " MAJOR STRESS COMPONENTS PRESENT IN THE FLOW MODEL:", "  1  RECHARGE",
                             " MAXIMUM NUMBER OF POINT SINKS/SOURCES =      25",
                             " MAXIMUM NUMBER OF Pelko-LAKES               =       0"}));
    // No package, no switch, lake nodes: RIVER or LAKE numbered 1 without the
    // heading, nothing read, maximum 0.
    const std::size_t before = listing().size();
    state.ZEITCOM.SSMON = false;
    sc.MXWELL = 0;
    pk.RIVERON = false;
    // The outputs start at values other than the expected 0, which shows that the call sets them.
    // The four lake nodes alone must switch RIVERON on.
    int mxss = 17, npelko = 5, pelko = 0, lakes = 4;
    brisol::SSM1AL(state, -1, LISTING, mxss, npelko, pelko, lakes);
    EXPECT_TRUE(pk.RIVERON);
    EXPECT_EQ(mxss, 0);
    EXPECT_EQ(npelko, 0);
    EXPECT_EQ(listing_from(before),
              (std::vector<std::string>{"  1  RIVER or LAKE",
                                        " MAXIMUM NUMBER OF POINT SINKS/SOURCES =       0",
                                        " MAXIMUM NUMBER OF Pelko-LAKES               =       0"}));
    // The river switch keeps its value; the others are cleared.
    pk.WELLON = pk.DRAINON = true;
    // Without lake nodes RIVERON can only stay true because the call before left it so; the order
    // of the two calls matters.
    lakes = 0;
    brisol::SSM1AL(state, -1, LISTING, mxss, npelko, pelko, lakes);
    EXPECT_TRUE(pk.RIVERON);
    EXPECT_FALSE(pk.WELLON || pk.DRAINON);
}

TEST_F(TransportPackages, DispersionSpreadsTheDiffusionCoefficientOfEachLayer) {
    // Two layers of 2 x 3 cells.
    input(2027, "model.dsp",
          "         0      10.0\n         0       5.0\n       103\n0.1 0.2\n         0      0.01\n"
          "       103\n1.0E-10 1.0E-9\n");
    // Room for two slices of 12 cells, filled with -1 so that a write beyond the first slice shows
    // up. The work array has one value per layer.
    std::vector<double> al(12), trpt(2), trpv(2), diffus(12 + 12, -1.0), work(2);
    // The sizes go in as columns, rows, layers. In the file a record starting with 0 gives one
    // constant, while 103 is followed by a list with one value per layer.
    brisol::DSPREAD(state, 2027, LISTING, 3, 2, 2, al, trpt, trpv, diffus, work);
    EXPECT_EQ(al, (std::vector<double>{10, 10, 10, 10, 10, 10, 5, 5, 5, 5, 5, 5}));
    EXPECT_EQ(trpt, (std::vector<double>{0.1, 0.2}));
    EXPECT_EQ(trpv, (std::vector<double>{0.01, 0.01}));
    // Cells 0 to 5 form the first layer and 6 to 11 the second, each taking the single coefficient
    // of its layer.
    for (int n = 0; n < 6; ++n) EXPECT_EQ(diffus[std::size_t(n)], 1.0e-10);
    for (int n = 6; n < 12; ++n) EXPECT_EQ(diffus[std::size_t(n)], 1.0e-9);
    EXPECT_EQ(diffus[12], -1.0);  // the next slice is not touched
    // The comparison covers the heading alone; its underline has 21 dashes, the length of the
    // title.
    const std::vector<std::string> all = listing();
    EXPECT_EQ(std::vector<std::string>(all.begin(), all.begin() + 5),
              (std::vector<std::string>{"", "", " DISPERSION PARAMETERS",
                                        " " + std::string(21, '-'), ""}));
}

TEST_F(TransportPackages, ReactionsWithSorptionType4AndRateConstantsOnOneCell) {
    // The first record belongs to RCT1ALLOC and the five constants to RCT1READ, which continues on
    // the same unit. The two calls therefore have to run in this order on one open file.
    input(2028, "model.rc3",
          "         4         1\n         0    1800.0\n         0    2.0E-4\n         0       0.5\n"
          "         0    1.0E-6\n         0    2.0E-7\n");
    int isothm = 0, ireact = 0;
    brisol::RCT1ALLOC(state, 2028, LISTING, isothm, ireact, -1);
    // Type 4 comes back unchanged, while the listing reports no sorption isotherm for it.
    EXPECT_EQ(isothm, 4);
    EXPECT_EQ(ireact, 1);
    // A salt switch of -1 lists dissolution without permeability change but leaves SOURCE8ON off;
    // a positive one turns it on.
    EXPECT_FALSE(state.PAKETCOM.SOURCE8ON);
    EXPECT_EQ(
        listing(),
        (std::vector<std::string>{
            " RCT1 -- CHEMICAL REACTIONS PACKAGE, VER 1.8, OCTOBER 1992, INPUT READ FROM UNIT 2028",
            " NO SORPTION ISOTHERM IS SIMULATED",
            " FIRST-ORDER RATE REACTION [DECAY OR BIODEGRADATION] IS SIMULATED",
            "  Salt dissolution without permeability change is simulated"}));
    // A one-cell column: the per-layer values have a work array of their own,
    // so the retardation factor R = 1 stays.
    std::vector<double> bulk(1), sp1(1), sp2(1), rc1(1), rc2(1), work(4), retardation(1, 1.0);
    brisol::RCT1READ(state, 2028, LISTING, 1, 1, 1, isothm, ireact, bulk, sp1, sp2, rc1, rc2, work);
    // The constants arrive in file order: bulk density, two sorption values, two rate constants.
    EXPECT_EQ(bulk[0], 1800.0);
    EXPECT_EQ(sp1[0], 2.0e-4);
    EXPECT_EQ(sp2[0], 0.5);
    EXPECT_EQ(rc1[0], 1.0e-6);
    EXPECT_EQ(rc2[0], 2.0e-7);
    EXPECT_EQ(retardation[0], 1.0);

    // The salt switch of the job file: positive switches salt dissolution on.
    for (const auto& [isalt, line, on] :
         {std::tuple{1, "  Salt dissolution with permeability change is simulated", true},
          std::tuple{0, "  NO salt dissolution is simulated", false}}) {
        // The unit is still open from the part above or from the previous pass and must be closed
        // before a new file takes it.
        units().close(2028);
        input(2028, "model.rc3", "         1         0\n");
        brisol::RCT1ALLOC(state, 2028, LISTING, isothm, ireact, isalt);
        // The pass with 0 follows the one with 1, so it also shows that the call clears a switch
        // that was on.
        EXPECT_EQ(state.PAKETCOM.SOURCE8ON, on);
        const std::vector<std::string> all = listing();
        // The listing still holds the lines of earlier calls, so the checks count back from its
        // end: sorption, reaction, salt.
        EXPECT_EQ(all[all.size() - 3], " TYPE OF SORPTION SELECTED IS [LINEAR]");
        EXPECT_EQ(all[all.size() - 2], " NO FIRST-ORDER RATE REACTION IS SIMULATED");
        EXPECT_EQ(all.back(), line);
    }
}

}  // namespace
