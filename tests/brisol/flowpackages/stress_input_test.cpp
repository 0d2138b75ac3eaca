// The steps of the stress-period input that STRESSINPUT performs itself: the
// period record with the first step length, the period banner, the
// calibration points (first period only) and the path-dependent dispersivity.
// Step lengths and distances are worked out by hand.
#include "brisol/flowpackages/stress_input.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "brisol/flowpackages/cal1.h"
#include "brisol/model/value_check.h"
#include "stress_test_support.h"

namespace {

using flowtest::f10;
using flowtest::i10;
using flowtest::StressTest;

// Runs the period-input steps one at a time and then STRESSINPUT as a whole, comparing listing,
// console and model state with expected values. Tests size the model with grid() first, because it
// sets cell counts, IHEAT and NPERmod that some of them then override; those that read a file
// write it with input() before the call. Stops are caught by expect_stop(), so the lines written
// before the stop can be checked. The last part passes stubs in place of five outside calls; they
// log into the shared vector calls, which is cleared before each run.
constexpr int INBAS = 1, CALUNIT = 22;

// One period record and what it must produce: kper is the period number set beforehand, delt the
// first step length, listing the complete output in order.
struct PeriodCase {
    const char* name;
    std::string record;
    int kper;
    double delt;
    std::vector<std::string> listing;
};

// Underlines the period heading exactly. The heading has a leading "1" and 51 blanks, so its text
// starts in column 53 like the dashes, and it is 46 characters long including the four trailing
// blanks.
const std::string PERIOD_RULE = std::string(52, ' ') + std::string(46, '-');

// With a multiplier of 1 the geometric-series formula would be 0 / 0, so the first row needs the
// plain quotient 10 / 4 = 2.5. The second row takes the series.
const PeriodCase kPeriods[] = {
    {"EqualSteps",
     f10({"10.", "4", "1."}),
     1,
     2.5,
     {"1" + std::string(51, ' ') + "STRESS PERIOD NO.   1, LENGTH =   10.00000    ", PERIOD_RULE,
      "", std::string(52, ' ') + "NUMBER OF TIME STEPS =     4", "",
      std::string(53, ' ') + "MULTIPLIER FOR DELT =     1.000", "",
      std::string(50, ' ') + "INITIAL TIME STEP SIZE =   2.500000    "}},
    // 10 x (1 - 1.2) / (1 - 1.2^3) = 2 / 0.728 = 2.7472527...
    {"GrowingSteps",
     f10({"10.", "3", "1.2"}),
     2,
     2.0 / 0.728,
     {"1" + std::string(51, ' ') + "STRESS PERIOD NO.   2, LENGTH =   10.00000    ", PERIOD_RULE,
      "", std::string(52, ' ') + "NUMBER OF TIME STEPS =     3", "",
      std::string(53, ' ') + "MULTIPLIER FOR DELT =     1.200", "",
      std::string(50, ' ') + "INITIAL TIME STEP SIZE =   2.747253    "}},
};

class PeriodRecord : public StressTest, public ::testing::WithParamInterface<PeriodCase> {};

// The step takes the period number from ZEITCOM and the three numbers from the file on unit INBAS,
// so both must be in place before the call.
TEST_P(PeriodRecord, FirstStepLengthAndListing) {
    const PeriodCase& c = GetParam();
    grid(1, 1, 1);
    state.PAKETCOM.INBAS = INBAS;
    input(INBAS, "model.bas", c.record);
    state.ZEITCOM.PERIODNO = c.kper;
    // A left-over time inside the period: the step has to put it back to 0, which would not show
    // if the field already started at 0.
    state.ZEITCOM.PERTIM = 5.0;
    brisol::period_record(state);
    EXPECT_NEAR(state.ZEITCOM.STEPLEN, c.delt, 1e-14);
    // Checks the second period against a decimal as well: 2 / 0.728 = 2.74725275 is about 5e-8
    // from it, inside 1e-7. For period 1 the tolerance of 1 merely lets 2.5 through, which is
    // about 0.25 away.
    EXPECT_NEAR(state.ZEITCOM.STEPLEN, 2.7472527, c.kper == 2 ? 1e-7 : 1.0);
    EXPECT_EQ(state.ZEITCOM.PERTIM, 0.0);
    // The whole listing is compared, so an additional, missing or reordered blank line fails too.
    EXPECT_EQ(listing(), c.listing);
}

INSTANTIATE_TEST_SUITE_P(StressInput, PeriodRecord, ::testing::ValuesIn(kPeriods),
                         [](const auto& info) { return std::string(info.param.name); });

using StressSteps = StressTest;

TEST_F(StressSteps, NoTimeStepStopsNamingThePeriod) {
    grid(1, 1, 1);
    state.PAKETCOM.INBAS = INBAS;
    input(INBAS, "model.bas", f10({"10.", "0", "1."}));
    state.ZEITCOM.PERIODNO = 2;
    const common::Stop stop = expect_stop([&] { brisol::period_record(state); });
    EXPECT_EQ(stop.status, common::EXIT_ERROR);
    EXPECT_EQ(stop.message,
              " ERROR in stress period   2: NSTP =     0, at least one time step is needed !");
    // The message is the sole line: the step count is tested before any of the period heading is
    // written.
    EXPECT_EQ(listing(), std::vector<std::string>{stop.message});
}

// A period length and a step multiplier must be positive numbers.
TEST_F(StressSteps, PeriodLengthOrMultiplierNotPositiveStops) {
    // NaN belongs with the values that are not positive: a test written as "value <= 0" is false
    // for NaN and would let it through, so the condition has to be "not > 0".
    const struct {
        std::vector<const char*> record;
        std::string message;
    } cases[] = {
        {{"0.", "2", "1."}, "period length PERLEN = 0 is not > 0 !"},
        {{"-100.", "2", "1."}, "period length PERLEN = -100 is not > 0 !"},
        {{"NaN", "2", "1."}, "period length PERLEN = NaN is not > 0 !"},
        {{"10.", "2", "0."}, "step multiplier TSMULT = 0 is not > 0 !"},
        {{"10.", "2", "-Inf"}, "step multiplier TSMULT = -Infinity is not > 0 !"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        grid(1, 1, 1);
        state.PAKETCOM.INBAS = INBAS;
        // f10 takes an initializer list, which cannot be built from a vector, hence the three
        // elements one by one.
        input(INBAS, "model.bas", f10({c.record[0], c.record[1], c.record[2]}));
        state.ZEITCOM.PERIODNO = 1;
        const common::Stop stop = expect_stop([&] { brisol::period_record(state); });
        EXPECT_EQ(stop.status, common::EXIT_ERROR);
        // The listing grows from case to case within this test, so the newest line is the one to
        // look at.
        EXPECT_EQ(listing().back(), " ERROR in STRESSINPUT: file " +
                                        brisol::input_file_name(state, INBAS) +
                                        ", record 1: " + c.message);
        // Frees the unit so that the next case can open its own file on it.
        units().close(INBAS);
    }
}

// A period longer than a million years (scaled to the model time unit), a
// multiplier above 100 or one whose power over the steps leaves no first step
// stops the reader; a period of more than 10000 steps runs, and the listing
// and the console say that it will take long.
TEST_F(StressSteps, PeriodBeyondItsBoundsStopsOrIsNamedLong) {
    // The million years count 365 days each: 1000000 x 365 x 86400 = 31536000000000 seconds with a
    // time unit of one second, and 365000000 with a unit of one day. The second row exceeds that
    // by just one day.
    const struct {
        std::vector<const char*> record;
        double secperunit;
        std::string message;  // an ERROR stops, a NOTE runs
    } cases[] = {
        {{"1e300", "2", "1."}, 1.0,
         " ERROR in STRESSINPUT: file @FILE@, record 1: period length PERLEN = 1.000000+300 is "
         "not at most 31536000000000 (a million years) !"},
        {{"365000001.", "2", "1."}, 86400.0,
         " ERROR in STRESSINPUT: file @FILE@, record 1: period length PERLEN = 365000001 is not "
         "at most 365000000 (a million years) !"},
        {{"10.", "2", "2147483648"}, 1.0,
         " ERROR in STRESSINPUT: file @FILE@, record 1: step multiplier TSMULT = 2147483648 is "
         "not at most 100 !"},
        // 100 to the power 200 overflows: the first step would be 0.
        {{"10.", "200", "100."}, 1.0,
         " ERROR in STRESSINPUT: file @FILE@, record 1: first time step length of PERLEN, NSTP "
         "and TSMULT = 0 is not > 0 !"},
        {{"10.", "99999", "1."}, 1.0,
         " NOTE: stress period    1 has      99999 time steps: the run will take long !"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        grid(1, 1, 1);
        state.STEUERCOM.SECPERUNIT = c.secperunit;
        state.PAKETCOM.INBAS = INBAS;
        input(INBAS, "model.bas", f10({c.record[0], c.record[1], c.record[2]}));
        state.ZEITCOM.PERIODNO = 1;
        std::string message = c.message;
        // The path of the input file is known only at run time, so the table holds a placeholder
        // of six characters that is replaced here. The NOTE row has none and stays as it is.
        if (const auto at = message.find("@FILE@"); at != std::string::npos)
            message.replace(at, 6, brisol::input_file_name(state, INBAS));
        // rfind from position 0 matches at the start of the text or not at all, so this is a
        // "starts with" test.
        if (message.rfind(" NOTE", 0) == 0) {
            brisol::period_record(state);
            EXPECT_EQ(state.ZEITCOM.NSTEPS, 99999);
            EXPECT_EQ(console().back(), message);
            // The note is the last console line, but the listing may go on with the period heading
            // after it; it is therefore searched for anywhere in the listing.
            const std::vector<std::string> all = listing();
            EXPECT_NE(std::find(all.begin(), all.end(), message), all.end());
        } else {
            const common::Stop stop = expect_stop([&] { brisol::period_record(state); });
            EXPECT_EQ(stop.status, common::EXIT_ERROR);
            EXPECT_EQ(listing().back(), message);
            EXPECT_EQ(console().back(), message);
        }
        units().close(INBAS);
    }
}

// The number is padded with zeros to three digits, and the closing record holds one blank, unlike
// the two empty ones at the top.
TEST_F(StressSteps, BannerOfPeriodSeven) {
    grid(1, 1, 1);
    state.ZEITCOM.PERIODNO = 7;
    brisol::period_banner(state);
    const std::string plus = std::string(35, ' ') + std::string(62, '+');
    EXPECT_EQ(listing(),
              (std::vector<std::string>{
                  "", "", plus, std::string(55, ' ') + "STRESS PERIOD NO.  007", plus, " "}));
}

// Both calls run without a change of period number: what separates them is ICALSW, which the first
// call clears to 0 so that the second reads and writes nothing.
TEST_F(StressSteps, CalibrationPointsInTheFirstPeriodOnly) {
    grid(2, 3, 4);
    state.PAKETCOM.IUNIT[21] = CALUNIT;
    state.ZEITCOM.ICALSW = 1;
    // The third point lies outside the 2 x 3 x 4 grid and must stay unread: grid() sets NCALPT to
    // 2 by default, so reading ends after two points.
    input(CALUNIT, "model.cal", i10({2, 3, 4}) + i10({1, 1, 2}) + i10({9, 9, 9}));
    brisol::calibration_points_step(state);
    brisol::calibration_points_step(state);
    EXPECT_EQ(listing(),
              (std::vector<std::string>{" CALIBRATION POINTS", " ------------------",
                                        "        2       3       4", "        1       1       2"}));
    // The points are stored one after the other as layer, row, column.
    EXPECT_EQ(state.FELDDESK.CALLIST, (std::vector<double>{2, 3, 4, 1, 1, 2}));
    EXPECT_EQ(state.ZEITCOM.ICALSW, 0);
}

TEST_F(StressSteps, CalibrationPointOutsideTheGridStops) {
    grid(2, 3, 4);
    state.PAKETCOM.IUNIT[21] = CALUNIT;
    state.ZEITCOM.ICALSW = 1;
    // Layer 3 is one beyond the two layers of the grid, while row and column are valid.
    input(CALUNIT, "model.cal", i10({3, 1, 1}));
    const common::Stop stop = expect_stop([&] { brisol::calibration_points_step(state); });
    EXPECT_EQ(stop.status, common::EXIT_ERROR);
    // Index 3 comes after the two heading lines and the point's own line, so the point is listed
    // before it is rejected.
    EXPECT_EQ(listing().at(3),
              " ERROR in CAL1STRESS: entry    1 lies outside the grid (layer, row, column =     3"
              "     1     1)");
}

// One row of three cells: row centre 5, column centres 10, 60 and 200, all at
// z = 0. Source point x0 = 5 (against the row centre), y0 = 10 (against the
// column centres): distances 0, 50 and 190.
class Dispersivity : public StressTest {
  protected:
    void SetUp() override {
        StressTest::SetUp();
        grid(1, 1, 3);
        auto& f = state.FELDDESK;
        f.DELC = {5.0};
        f.DELR = {10.0, 60.0, 200.0};
        f.ALDISP = {-1.0, -1.0, -1.0, 4.0, 4.0, 4.0};
        // Must follow grid(), which sets NPERmod to 3. The array below is sized to match: three
        // cells plus four values for each of two periods make 11 elements.
        state.ZEITCOM.NPERmod = 2;
        f.FELD090.assign(3 + 8, 0.0);
        state.SCHALTER.TRANS = 'y';
    }
    // The four values of period k (value c at element NCELL + (c - 1) x NPERmod + k).
    void pat(int k, double x0, double y0, double z0, double L) {
        const double v[4] = {x0, y0, z0, L};
        // Zero-based, period 1 fills elements 3, 5, 7 and 9, and period 2 fills 4, 6, 8 and 10:
        // the four values of a period are not adjacent.
        for (int c = 1; c <= 4; ++c)
            state.FELDDESK.FELD090[std::size_t(3 + (c - 1) * 2 + k - 1)] = v[c - 1];
    }
};

TEST_F(Dispersivity, ScaledByTheDistanceUpToThePathLength) {
    pat(1, 5.0, 10.0, 0.0, 100.0);
    state.ZEITCOM.PERIODNO = 1;
    brisol::path_dispersivity(state);
    // The first three values are replaced using the 4.0 of the last three: 4 x 0 / 100 = 0, 4 x 50
    // / 100 = 2, and for 190 the distance is capped at the path length, 4 x 100 / 100 = 4. The
    // last three stay unchanged.
    EXPECT_EQ(state.FELDDESK.ALDISP, (std::vector<double>{0.0, 2.0, 4.0, 4.0, 4.0, 4.0}));
    EXPECT_EQ(state.STEUERCOM.PATCURRENT, (std::array<double, 4>{5.0, 10.0, 0.0, 100.0}));
    const std::vector<std::string> expected = {
        "", " Stress =   1 Path dependent dispersivity with maximum path length = 1.000E+02",
        // trailing 2X at the end of a record writes nothing, as gfortran does
        " source point (x,y,z) =  5.000E+00   1.000E+01   0.000E+00"};
    EXPECT_EQ(listing(), expected);
    EXPECT_EQ(console(), expected);

    // A later period with L = 0 keeps the scaling of the earlier one, silently.
    pat(2, 0.0, 0.0, 0.0, 0.0);
    state.ZEITCOM.PERIODNO = 2;
    brisol::path_dispersivity(state);
    EXPECT_EQ(state.FELDDESK.ALDISP, (std::vector<double>{0.0, 2.0, 4.0, 4.0, 4.0, 4.0}));
    EXPECT_EQ(listing().size(), 3u);
}

TEST_F(Dispersivity, TransportOffLeavesThePlaneAlone) {
    pat(1, 5.0, 10.0, 0.0, 100.0);
    state.SCHALTER.TRANS = 'n';
    state.ZEITCOM.PERIODNO = 1;
    brisol::path_dispersivity(state);
    // Cell 2 would become 2.0 if scaling took place, so the -1.0 proves that nothing was done.
    EXPECT_EQ(state.FELDDESK.ALDISP[1], -1.0);
    EXPECT_TRUE(listing().empty());
}

// ---- the calls into other subsystems ----------------------------------------

std::vector<std::string> calls;
// Address of the time argument the restart stub received, used to show that it is the model's own
// field and not a copy.
double* restart_time = nullptr;
// Stands for the restart load: it writes a recognisable time and overwrites the switch, so the 'R'
// that asked for the load is gone from the state afterwards.
void restart(brisol::State& s, int unit, double& time, int& /*step*/) {
    calls.push_back("SAVFILE " + std::to_string(unit));
    restart_time = &time;
    time = 123.0;
    s.NAMENCOM.RESTARTSW = "wwwn";
}
void ssm(brisol::State&, int unit, int, int kper) {
    calls.push_back("SSM1RP " + std::to_string(unit) + " " + std::to_string(kper));
}
void ipins4(brisol::State&, int kper, int) {
    calls.push_back("IPINS4 " + std::to_string(kper));
}
void mean(brisol::State&) {
    calls.push_back("SRCCMEAN");
}
// No row of kCalls expects this entry, so a call to the probe reader would make the comparison
// fail.
void probes(brisol::State&, int, int, int, double) {
    calls.push_back("q3d_lesen");
}

// Settings of one run and the exact sequence of logged calls they must lead to.
struct CallCase {
    const char* name;
    int iheat, ncomp, nwells, jobctl;
    bool ssm;
    std::string restart;
    std::vector<std::string> calls;
};

// Four rows each turn on one condition, heat, a second component, wells or job control 99, and
// each alone must bring IPINS4. The first row has them all off. SRCCMEAN closes each sequence.
const CallCase kCalls[] = {
    {"NothingButTheMeans", 0, 1, 0, 0, false, "nnnn", {"SRCCMEAN"}},
    {"Heat", 1, 1, 0, 0, false, "nnnn", {"IPINS4 2", "SRCCMEAN"}},
    {"TwoComponents", 0, 2, 0, 0, false, "nnnn", {"IPINS4 2", "SRCCMEAN"}},
    {"Wells", 0, 1, 3, 0, false, "nnnn", {"IPINS4 2", "SRCCMEAN"}},
    {"JobControl99", 0, 1, 0, 99, false, "nnnn", {"IPINS4 2", "SRCCMEAN"}},
    {"SourceSinkMixing", 0, 1, 0, 0, true, "nnnn", {"SSM1RP 2029 2", "SRCCMEAN"}},
    {"RestartLoadOnce", 0, 1, 0, 0, false, "Rnnn", {"SAVFILE 5205", "SRCCMEAN"}},
};

class TransportCalls : public StressTest, public ::testing::WithParamInterface<CallCase> {};

TEST_P(TransportCalls, CalledUnderTheirConditions) {
    const CallCase& c = GetParam();
    grid(1, 1, 1);
    auto& sc = state.STEUERCOM;
    // Set after grid(), which turns IHEAT on; without this the row with nothing enabled would also
    // call IPINS4.
    sc.IHEAT = c.iheat;
    sc.N_ncomp = c.ncomp;
    sc.NWELLS = c.nwells;
    sc.JOBCTL = c.jobctl;
    state.ZEITCOM.SSMON = c.ssm;
    state.PAKETCOM.SSMUNIT = 2029;
    state.NAMENCOM.RESTARTSW = c.restart;
    // Neither 0 nor 123, so it shows in both branches below that the field was written.
    state.ZEITCOM.RESTARTTIME = 7.0;
    state.ZEITCOM.PERIODNO = 2;
    state.PAKETCOM.INBAS = INBAS;
    input(INBAS, "model.bas", f10({"10.", "1", "1."}));
    // The log is global and outlives a test, so entries of the previous run have to go first.
    calls.clear();
    restart_time = nullptr;
    // The stubs are matched by position: restart, source-sink mixing, IPINS4, means, probes.
    brisol::STRESSINPUT(state, {restart, ssm, ipins4, mean, probes});
    EXPECT_EQ(calls, c.calls);
    // Looks at the table row and not at the state, whose switch the stub has overwritten by now.
    if (c.restart[0] == 'R') {
        // The saved time goes to RESTARTTIME itself.
        EXPECT_EQ(restart_time, &state.ZEITCOM.RESTARTTIME);
        EXPECT_EQ(state.ZEITCOM.RESTARTTIME, 123.0);
    } else {
        EXPECT_EQ(state.ZEITCOM.RESTARTTIME, 0.0);
    }
    // One step with multiplier 1 takes the whole period of 10, which shows that the period record
    // was read as part of the run.
    EXPECT_EQ(state.ZEITCOM.STEPLEN, 10.0);
}

INSTANTIATE_TEST_SUITE_P(STRESSINPUT, TransportCalls, ::testing::ValuesIn(kCalls),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
