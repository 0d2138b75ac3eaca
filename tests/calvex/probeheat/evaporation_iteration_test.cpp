// The updates of the evaporation iteration between two passes, as one table
// of cases worked out by hand; the history step at the iteration limit with
// its warning; the bisection step TVBISEKT and its progress ratio.
#include <gtest/gtest.h>

#include <functional>

#include "calvex/probeheat/refrigerant_side.h"
#include "probeheat_test_support.h"

namespace calvex {
namespace {

// An evaporator with TVMIN -20 °C, TVMAX 30 °C, a potential film length of
// 100 m and a lowest film cell of 10 m (h = 5 m), in its first pass.
void prepare(State& state, test::ProbeGrid& g, EvaporationPass& pass) {
    // The fixture is filled first, so the settings below stand whatever it has written to the same
    // fields.
    test::evaporator_probe(state, g);
    EWSCOM& e = state.ewscom;
    e.TVMIN = -20.0;
    e.TVMAX = 30.0;
    e.LFILMPOT = 100.0;
    e.ITMAX = 10;
    e.ITERV = 1;
    e.nstress = 2;
    // Tv starts midway between Tal and Thi, so one bisection step moves it by 2.5 K: to -12.5
    // upward or -17.5 downward. MVERD equals mreq, so a case that wants a surplus or a shortfall
    // has to change one of them.
    pass.Tv = -15.0;
    pass.Tal = -20.0;
    pass.Thi = -10.0;
    pass.Tlo = -20.0;
    pass.mreq = 0.01;
    e.MVERD = 0.01;
}

// Gives the history and TVBISEKT tests the starting pass that the table below builds for each of
// its cases. IAKT stays outside the pass because the update functions take it as a separate
// argument.
class EvaporationIterationTest : public test::JobFolderTest {
  protected:
    void SetUp() override {
        JobFolderTest::SetUp();
        prepare(state, g, pass);
    }
    State state;
    test::ProbeGrid g;
    EvaporationPass pass;
    int IAKT = 0;
};

// Picks the function under test and, in the loop, also the starting IFMIN and the extra check on
// Tlo.
enum class Update { bisection, mass_flow, condensation };

TEST(EvaporationIteration, UpdatesBetweenPasses) {
    // One row: set changes only what differs from prepare, and the remaining fields are the state
    // expected after a single update. The IAKT column is checked against e.IKONV as well, so the
    // two must agree.
    struct Case {
        const char* name;
        Update update;
        std::function<void(EWSCOM&, EvaporationPass&)> set;
        PassUpdate next;
        double Tv, MVERD;
        int IAKT, ITERV, IFMIN;
    };
    const Case cases[] = {
        {"nothing to evaporate (MKM 0)", Update::bisection,
         [](EWSCOM& e, EvaporationPass& p) { e.MVERD = p.mreq = 0.0; }, PassUpdate::end_call,
         -15.0, 0.0, 0, 1, 0},
        {"film fits at once", Update::bisection,
         [](EWSCOM& e, EvaporationPass&) { e.LFILMREQ = 96.0; }, PassUpdate::end_call, -15.0, 0.01,
         0, 1, 0},
        {"film fits, too little demand met: bisect upward", Update::bisection,
         [](EWSCOM& e, EvaporationPass&) {
             // A film of 80 m is 20 m short of the potential length, outside the tolerance of 5 m,
             // and MVERD is above mreq, so Tv goes halfway to Thi.
             e.LFILMREQ = 80.0;
             e.MVERD = 0.02;
         },
         PassUpdate::limit_check, (-15.0 - 10.0) / 2.0, 0.02, 0, 1, 0},
        {"film too short: bisect downward", Update::bisection,
         [](EWSCOM& e, EvaporationPass&) {
             // The length alone would fit, since 100 m is the potential length. The liquid left
             // over in MREST is what sends Tv halfway down to Tal.
             e.LFILMREQ = 100.0;
             e.MREST = 0.001;
         },
         PassUpdate::limit_check, (-20.0 - 15.0) / 2.0, 0.01, 0, 1, 0},
        {"below TVMIN in the first pass: held at TVMIN", Update::bisection,
         [](EWSCOM& e, EvaporationPass& p) {
             e.TVMIN = -5.0;
             p.Tv = p.Tal = p.Thi = -5.0;
         },
         PassUpdate::limit_check, -5.0, 0.01, 0, 1, 0},
        {"below TVMIN - 0.1 later: mass-flow mode", Update::bisection,
         [](EWSCOM& e, EvaporationPass& p) {
             // Differs from the case before in ITERV only. With the second pass the update sets
             // IFMIN to 1 and ITERV back to 0, so the iteration starts again on the mass flow,
             // with Tv kept at -5.
             e.TVMIN = -5.0;
             e.ITERV = 2;
             p.Tv = p.Tal = p.Thi = -5.0;
         },
         PassUpdate::next_pass, -5.0, 0.01, 0, 0, 1},
        {"mass flow: film too long", Update::mass_flow,
         [](EWSCOM& e, EvaporationPass&) {
             // 106 m is just beyond 100 + 5 m, so the unevaporated rest comes off the flow: 0.012
             // - 0.003 = 0.009. The neighbouring case with 104 m ends the call instead.
             e.LFILMREQ = 106.0;
             e.MVERD = 0.012;
             e.MREST = 0.003;
         },
         PassUpdate::limit_check, -15.0, 0.009, 0, 1, 1},
        {"mass flow: film within its length", Update::mass_flow,
         [](EWSCOM& e, EvaporationPass&) { e.LFILMREQ = 104.0; }, PassUpdate::end_call, -15.0,
         0.01, 1, 1, 1},
        {"mass flow: too short, above demand", Update::mass_flow,
         [](EWSCOM& e, EvaporationPass&) {
             // The surplus is cut straight back to the demand: 0.015 becomes mreq = 0.01, and the
             // iteration goes on.
             e.LFILMREQ = 90.0;
             e.MVERD = 0.015;
         },
         PassUpdate::limit_check, -15.0, 0.01, 0, 1, 1},
        {"mass flow: too short, below demand", Update::mass_flow,
         [](EWSCOM& e, EvaporationPass&) {
             // Below the demand the rest still comes off, 0.008 - 0.001 = 0.007, but the call ends
             // with IAKT at 1.
             e.LFILMREQ = 90.0;
             e.MVERD = 0.008;
             e.MREST = 0.001;
         },
         PassUpdate::end_call, -15.0, 0.007, 1, 1, 1},
        {"condensation, liquid left at TVMAX", Update::condensation,
         [](EWSCOM& e, EvaporationPass& p) {
             // Tv already stands at TVMAX and cannot rise, so the flow gives way, by half of the
             // rest: 0.01 - 0.004 / 2 = 0.008.
             p.Tv = 30.0;
             e.MREST = 0.004;
         },
         PassUpdate::limit_check, 30.0, 0.008, 0, 1, 0},
        {"condensation, liquid left below TVMAX", Update::condensation,
         [](EWSCOM& e, EvaporationPass& p) {
             // Below TVMAX the temperature gives way and the flow stays. The distance of Tv from
             // the 10 °C in TALT grows by the ratio of total to condensed flow: 10 + 10 * 0.01 /
             // 0.008 = 22.5.
             p.Tv = 20.0;
             e.MREST = 0.002;
         },
         PassUpdate::limit_check, 10.0 + 10.0 * 0.01 / 0.008, 0.01, 0, 1, 0},
        {"condensation, film half used", Update::condensation,
         [](EWSCOM& e, EvaporationPass& p) {
             // Half of the 100 m is used, so half of the 10 K above the TALT temperature is
             // enough: 10 + 10 * 0.5 = 15.
             p.Tv = 20.0;
             e.LFILM = 50.0;
         },
         PassUpdate::end_call, 15.0, 0.01, 0, 1, 0},
    };
    // Every case gets its own state, grid and pass, so no update can carry over into the next row.
    for (const Case& c : cases) {
        State state;
        test::ProbeGrid g;
        EvaporationPass pass;
        int IAKT = 0;
        prepare(state, g, pass);
        EWSCOM& e = state.ewscom;
        e.IFMIN = c.update == Update::mass_flow ? 1 : 0;
        // This sets the 10 °C from which the condensation cases measure their temperature
        // difference.
        g.fill(g.TALT, 10.0);
        c.set(e, pass);
        PassUpdate next = PassUpdate::end_call;
        switch (c.update) {
            case Update::bisection: next = update_bisection(state, pass, g.DZ, IAKT); break;
            case Update::mass_flow: next = update_mass_flow(state, pass, g.DZ, IAKT); break;
            case Update::condensation: next = update_direct_condensation(state, pass, g.TALT); break;
        }
        EXPECT_EQ(next, c.next) << c.name;
        EXPECT_NEAR(pass.Tv, c.Tv, 1e-12) << c.name;
        EXPECT_NEAR(e.MVERD, c.MVERD, 1e-15) << c.name;
        EXPECT_EQ(IAKT, c.IAKT) << c.name;
        EXPECT_EQ(e.IKONV, c.IAKT) << c.name;
        EXPECT_EQ(e.ITERV, c.ITERV) << c.name;
        EXPECT_EQ(e.IFMIN, c.IFMIN) << c.name;
        if (c.update == Update::condensation) {
            EXPECT_EQ(pass.Tlo, pass.Tv) << c.name;
        }
    }
}

// History of three passes at the limit: sorted by film length, the pair
// around the potential length brackets the last evaporation temperature.
TEST_F(EvaporationIterationTest, HistoryStepInterpolatesTheLastPass) {
    EWSCOM& e = state.ewscom;
    e.ITMAX = 3;
    // After two leading values come four per pass: film length, mass flow, evaporation temperature
    // and liquid left over. The later blocks are therefore copied in from index 2.
    const double history[] = {0,     0,    120.0, 0.01, -12.0, 0.001, 80.0, 0.01,
                              -16.0, 0.0,  90.0,  0.01, -14.0, 0.0};
    std::copy(std::begin(history), std::end(history), g.QPER.begin());
    e.ITERV = 2;
    EXPECT_EQ(history_step(state, pass, g.QPER, g.DZ, 0.0), PassUpdate::next_pass);
    EXPECT_EQ(e.TVLAST, -15.0);
    e.ITERV = 3;
    EXPECT_EQ(history_step(state, pass, g.QPER, g.DZ, 0.0), PassUpdate::next_pass);
    // Sorted, the lengths are 80, 90 and 120 m. The potential 100 m lies a third of the way from
    // 90 m (-14 °C) to 120 m (-12 °C), which gives about -13.33 °C, with those two temperatures as
    // the new bracket.
    EXPECT_NEAR(pass.Tv, -14.0 + 2.0 * 10.0 / 30.0, 1e-12);
    EXPECT_EQ(pass.Tal, -14.0);
    EXPECT_EQ(pass.Thi, -12.0);
    EXPECT_EQ(pass.bracket, 1);

    // Mass-flow mode: the largest flow whose film fitted wins.
    pass.bracket = 0;
    e.IFMIN = 1;
    // The flow 0.012 is the largest, but its film of 120 m is too long and leaves liquid over. Of
    // the other two, 0.008 beats 0.006.
    const double flows[] = {80.0, 0.008, -20.0, 0.0, 120.0, 0.012, -20.0, 0.002, 70.0, 0.006, -20.0, 0.0};
    std::copy(std::begin(flows), std::end(flows), g.QPER.begin() + 2);
    EXPECT_EQ(history_step(state, pass, g.QPER, g.DZ, 0.0), PassUpdate::next_pass);
    EXPECT_EQ(e.MVERD, 0.008);

    // Every film short of the potential length: the longest one is taken.
    pass.bracket = 0;
    e.IFMIN = 0;
    // The last entry has the highest temperature but no film length. The choice goes by length, so
    // 70 m wins with -14 °C.
    const double short_films[] = {60.0, 0.01, -16.0, 0.0, 70.0, 0.01, -14.0, 0.0, 0.0, 0.01, -13.0, 0.0};
    std::copy(std::begin(short_films), std::end(short_films), g.QPER.begin() + 2);
    history_step(state, pass, g.QPER, g.DZ, 0.0);
    EXPECT_EQ(pass.Tv, -14.0);
    EXPECT_EQ(pass.Tal, -14.0);

    // No usable pass: back to TVMIN.
    pass.bracket = 0;
    std::fill(g.QPER.begin(), g.QPER.end(), 0.0);
    history_step(state, pass, g.QPER, g.DZ, 0.0);
    EXPECT_EQ(pass.Tv, -20.0);
}

TEST_F(EvaporationIterationTest, PassAfterTheHistoryEndsWithTheWarningWhenStillPoor) {
    EWSCOM& e = state.ewscom;
    state.units.open(UNIT_ERROR_FILE, "job.err", common::OpenStatus::replace);
    e.ITMAX = 3;
    // ITERV is one past ITMAX and bracket is 1: the state in which the pass that follows the
    // history step arrives.
    e.ITERV = 4;
    pass.bracket = 1;
    e.LFILMREQ = 105.0;  // within the tolerance h = 5 m: quiet
    {
        test::ConsoleScript console("");
        EXPECT_EQ(history_step(state, pass, g.QPER, g.DZ, 172800.0), PassUpdate::end_call);
        EXPECT_EQ(console.output(), "");
    }
    e.LFILMREQ = 106.0;
    e.LFILM = 50.0;
    e.MVERD = 0.01;
    e.MREST = 0.001;
    test::ConsoleScript console("");
    EXPECT_EQ(history_step(state, pass, g.QPER, g.DZ, 172800.0), PassUpdate::end_call);
    // Closed before job.err is read back. The exact list also shows that the quiet call above
    // wrote no record.
    state.units.close(UNIT_ERROR_FILE);
    // The figures follow from the inputs: 172800 s are 2 days, 50 m of 100 m are 50 %, and 0.001
    // of 0.01 is 10 %.
    const std::vector<std::string> expected = {
        "",
        " **** Optimierung der Leistung konvergiert schlecht ***!",
        " Zeit=  2.00000E+00 d, Auslastung=  5.000E+01 %, Verdampfungsdefizit=  1.000E+01 %",
        "********  Eventuell bessere Konvergenz mit kleinerer Nenn-Wärmeleistung !",
        "",
    };
    EXPECT_EQ(test::read_records("job.err"), expected);
    EXPECT_TRUE(test::contains(console.output(), expected[2]));
    EXPECT_EQ(e.NWARN, 0);  // not counted

    // Without the history step's switch the end is always reported.
    pass.bracket = 0;
    e.LFILMREQ = 90.0;
    // A vanishing flow is not used as divisor: dividing by it would give 1E+15 %, while the
    // expected 1E-21 % equals 100 * 0.001 / 1e20.
    e.MVERD = 1e-16;
    test::ConsoleScript again("");
    history_step(state, pass, g.QPER, g.DZ, 0.0);
    EXPECT_TRUE(test::contains(again.output(), "Verdampfungsdefizit=  1.000E-21 %"));
}

TEST_F(EvaporationIterationTest, TvbisektBisectsAndReportsItsProgress) {
    EWSCOM& e = state.ewscom;
    e.LFILMREQ = 80.0;
    e.MVERD = 0.02;
    double Tv = -15.0, Tal = -20.0, Thi = -10.0;
    // Both start at a value that is not expected back, so the checks prove that TVBISEKT writes
    // them.
    int code = 5, bracket = 5;
    e.ITERV = 2;
    EXPECT_EQ(TVBISEKT(state, Tv, 0.01, 5.0, Tal, Thi, code, bracket), 2.0 / 4.0);
    EXPECT_EQ(Tv, -12.5);
    // Going upward, the old Tv becomes the lower bound Tal, and the new Tv is the middle of -15
    // and -10.
    EXPECT_EQ(Tal, -15.0);
    EXPECT_EQ(code, -1);
    EXPECT_EQ(bracket, 0);
    e.ITMAX = 4;
    e.ITERV = 3;
    e.MVERD = 0.0;
    // With nothing evaporating the code is 0 instead of -1, yet the ratio is still returned, and
    // it may exceed 1.
    EXPECT_EQ(TVBISEKT(state, Tv, 0.01, 5.0, Tal, Thi, code, bracket), 1.5);
    EXPECT_EQ(code, 0);
}

}  // namespace
}  // namespace calvex
