// Tests of the head conditions of a time step: the cold-outflow counter of
// the value-by-value mode, the circulation control of the water circuit with
// its reports, and the alternation of rest and operating phases.
#include "calvex/utube/head_conditions.h"

#include <gtest/gtest.h>

#include "utube_test_support.h"

namespace calvex {
namespace {

using test::ConsoleScript;
using test::contains;

class HeadTest : public test::UTubeJobTest {
  protected:
    // A coaxial water probe of three layers: inflow column 1, rising column 2.
    void SetUp() override {
        UTubeJobTest::SetUp();
        EWSCOM& e = state.ewscom;
        e.ima = 4, e.kma = 3, e.kmab = 3, e.nstress = 1, e.NBAND = 6, e.NROLLE = 7;
        e.NSAEUL = 2, e.IEIN = 1, e.IAUS = 2, e.ITURN = 1, e.KREISTYP = 2;
        e.kmai = {3, 3, 0, 0, 0};
        e.SEKTAG = 86400.0;
        allocate_utube_arrays(e, a);
        liquid = test::liquid_table(state, 1000.0);
        step.FLUESSTAB = liquid;
        step.time = 86400.0;
    }
    double& head(int f, int k, int c) { return a.saeule(f, k, c); }

    UTubeArrays a;
    std::vector<double> liquid;
    HeadStep step;
};

TEST_F(HeadTest, FourthColdStepStopsTheCirculation) {
    EWSCOM& e = state.ewscom;
    e.IMODUS = 1;
    e.QSOND = 50.0;
    e.MWASSER = 0.5;
    e.TEIN = 5.0;
    e.KOPFCODE = -2;
    int nph = 0;
    const double temps[] = {4.8, 6.0, 4.8, 4.8, 4.8, 6.0};
    const double flows[] = {0.5, 0.5, 0.5, 0.5, 0.0, 0.5};  // the fourth cold one stops it
    for (int s = 0; s < 6; ++s) {
        head(19, 1, e.IAUS) = temps[s];
        EXPECT_EQ(head_conditions(state, a, step, nph), -2);
        EXPECT_EQ(e.MKREIS, flows[s]) << s;
        EXPECT_EQ(head(18, 1, e.IEIN), flows[s]);
        EXPECT_EQ(head(18, 1, e.IAUS), -flows[s]);
        EXPECT_EQ(head(19, 1, e.IEIN), 5.0);
        EXPECT_EQ(e.ZSTEUER, -99);
    }
    EXPECT_EQ(e.NTIEF, 4);
    // An injection below the head enters at its layer without a flow.
    e.ITURN = 2;
    head_conditions(state, a, step, nph);
    EXPECT_EQ(head(18, 2, e.IEIN), 0.0);
    EXPECT_EQ(head(19, 2, e.IEIN), 5.0);
}

TEST_F(HeadTest, CirculationControl) {
    EWSCOM& e = state.ewscom;
    struct Case {
        int code, zsteuer;
        double tout, tin, mnom, mwasser, mkreis;
        double after;
        const char* report;  // start of the report's second sentence, or empty
    };
    const Case cases[] = {
        {-4, 0, 14.0, 0.0, 2.0, 2.0, 2.0, 4.0 / 7.0, "Zirkulationsrate verkleinert wegen zu hoher Vorlauf"},
        {-4, 0, 17.0, 0.0, 2.0, 2.0, 2.0, 2.0, ""},      // above TKLIMAX: no control
        {-4, -6, 17.0, 0.0, 2.0, 2.0, 2.0, 2.0 * double(0.1f), "Zirkulationsrate verkleinert"},
        {-2, 0, 20.0, 5.0, 1.0, 1.0, 1.0, 1.5, "Zirkulationsrate vergrößert"},
        {-2, 0, 17.0, 5.0, 1.0, 1.0, 1.0, 1.0, ""},      // spread 12 exactly
        {-2, 0, 6.0, 5.0, 1.0, 1.0, 1.0, 1.0 / 3.0, "Zirkulationsrate verkleinert wegen zu geringer"},
        {-2, 0, 5.1, 5.0, 1.0, 1.0, 1.0, double(0.1f), "Zirkulationsrate verkleinert wegen zu geringer"},
        {-2, 12, 10.0, 5.0, 1.0, 1.0, 1.0, 0.5, ""},     // raised to below the nominal rate
        {-3, 0, 20.0, 5.0, 1.0, 1.0, 1.0, 1.0, ""},
    };
    for (const Case& c : cases) {
        e.TKLIMAX = 16.0;
        e.ZSTEUER = c.zsteuer;
        e.MNOM = c.mnom;
        e.MWASSER = c.mwasser;
        e.MKREIS = c.mkreis;
        a.TEMP[a.cell(e.IAUS, 1)] = c.tout;
        head(19, 1, e.IEIN) = c.tin;
        const int nwarn = e.NWARN;
        ConsoleScript console("");
        circulation_control(state, a, liquid, c.code, 86400.0);
        EXPECT_NEAR(e.MKREIS, c.after, 1e-15) << c.code << " " << c.tout;
        const bool reported = *c.report != '\0';
        EXPECT_EQ(e.NWARN, nwarn + (reported ? 1 : 0)) << c.code << " " << c.tout;
        if (reported) {
            EXPECT_TRUE(contains(console.output(), c.report)) << console.output();
            EXPECT_EQ(e.MWASSER, e.MKREIS) << "the changed rate holds for the period";
        }
    }
    const auto err = error_file();
    EXPECT_TRUE(test::any_line_is(
        err, " Taustritt= 1.40E+01, Tmax= 1.60E+01, neue Zirkulationsrate= 5.71E-01 l/s"));
    EXPECT_TRUE(test::any_line_is(
        err, " Taustritt= 2.00E+01, Tmin= 5.00E+00, neue Zirkulationsrate= 1.50E+00 l/s"));
}

TEST_F(HeadTest, RestAndOperatingPhasesAlternate) {
    EWSCOM& e = state.ewscom;
    e.IMODUS = 0;
    e.IPHLISTE = 1;
    e.IPHPOS = 1;
    a.PHASENLISTE[0] = 2.0;
    a.JAHRMONAT[1] = 3;
    a.TKOPF[1] = 0.0;  // no gating
    e.KOPFCODE = -2;
    e.MWASSER = 0.5;
    e.MNOM = 0.5;
    e.QSOND = 1000.0;
    e.TEIN = 4.0;
    e.ZSTEUER = 0;
    e.monthly_value = 7.0;
    step.period_flow = 0.3;
    step.phases = 2;
    step.steps_per_phase = 3;
    a.TEMP[a.cell(2, 1)] = 8.0;  // spread 4 K: no control
    head(19, 1, e.IEIN) = 4.0;
    const int codes[] = {-3, -2, -3, -2};
    for (int phase = 0; phase < 4; ++phase) {
        int nph = 0;
        const int c = head_conditions(state, a, step, nph);
        EXPECT_EQ(c, codes[phase]) << phase;
        EXPECT_EQ(head(1, 1, e.IAUS), codes[phase]);
        EXPECT_EQ(e.MKREIS, phase % 2 == 0 ? 0.0 : 0.5);
        EXPECT_EQ(head(18, 1, e.IEIN), e.MKREIS);
        EXPECT_EQ(nph, 1);
        EXPECT_EQ(e.IPHLISTE, phase % 2 == 0 ? -1 : 1);
        EXPECT_EQ(e.KUEHLMON[2], 7.0);
        if (phase % 2 == 0) {
            EXPECT_EQ(e.NSTARTVERT, 1);
            EXPECT_EQ(e.ZSTEUER, -99);
            e.NSTARTVERT = 0;
            e.ZSTEUER = 0;
        }
    }
}

// A phase start clears the sums of every step; the gated sums and the rate
// only without gating (g <= 0) or early in the day, NTAGSCHRITT <= (e - 3) d.
// A step inside a phase clears nothing.
TEST_F(HeadTest, PhaseStartClearsTheIntervalSums) {
    EWSCOM& e = state.ewscom;
    e.IMODUS = 0;
    e.KOPFCODE = -2;
    e.ZSTEUER = -99;
    a.JAHRMONAT[1] = 1;
    step.phases = 5;
    step.steps_per_phase = 2;  // (e - 3) d = 4
    struct Case {
        double gate;
        int NTAGSCHRITT, NPHSCHRITT;
        bool first, gated;  // cleared
    };
    const Case cases[] = {
        {0.0, 9, 0, true, true},     {-1.0, 9, 0, true, true}, {1.0, 4, 0, true, true},
        {1.0, 5, 0, true, false},    {1.0, 9, 0, true, false}, {0.0, 3, 2, false, false},
    };
    for (const Case& c : cases) {
        ResultState r;
        r.sum1.fill(1.0);
        r.sum2.fill(2.0);
        r.sum3 = 3.0;
        r.n1 = r.n2 = r.n3 = 4;
        a.TKOPF[1] = c.gate;
        step.NTAGSCHRITT = c.NTAGSCHRITT;
        step.results = &r;
        int nph = c.NPHSCHRITT;
        head_conditions(state, a, step, nph);
        const std::string where = "g " + std::to_string(c.gate) + ", step " +
                                  std::to_string(c.NTAGSCHRITT) + ", nph " + std::to_string(c.NPHSCHRITT);
        EXPECT_EQ(r.sum1[0] + r.sum1[4] + r.n1, c.first ? 0.0 : 6.0) << where;
        EXPECT_EQ(r.sum2[0] + r.sum2[2] + r.n2, c.gated ? 0.0 : 8.0) << where;
        EXPECT_EQ(r.sum3 + r.n3, c.gated ? 0.0 : 7.0) << where;
    }
    // The value-by-value mode has no interval sums to clear.
    e.IMODUS = 1;
    ResultState r;
    r.n1 = 4;
    step.results = &r;
    int nph = 0;
    head_conditions(state, a, step, nph);
    EXPECT_EQ(r.n1, 4);
}

}  // namespace
}  // namespace calvex
