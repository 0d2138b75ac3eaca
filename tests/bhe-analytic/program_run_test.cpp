// The run's grids and the curves and legends of the graph.
#include "bhe-analytic/program_run.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "common/stop.h"
#include "test_support.h"

namespace {

using bhe::ANAPARAM;

// Pads to 40 characters, the width at which the legend texts are compared. The text may not be
// longer than that: the unsigned difference would wrap to a huge count and the string constructor
// would throw.
std::string common_pad(const std::string& text) { return text + std::string(40 - text.size(), ' '); }

TEST(Zeitgitter, GridsEndExactlyAtTheirLastValue) {
    ANAPARAM p;
    p.CHOICE = 'l';
    p.TMIN = 0;
    p.DT = 4 * 86400.0;
    p.TMAX = 10 * 86400.0;  // not a multiple of the step
    // Four times are the steps at 0, 4 and 8 days plus the end at 10, so the last interval is 2
    // days instead of 4. The radii end likewise at 2.5 instead of 3.075, while the depths fit
    // their step evenly.
    p.NT = 4;
    p.RMIN = 0.075;
    p.DR = 1;
    p.RMAX = 2.5;
    p.NR = 4;
    p.ZMIN = -1;
    p.DZ = 0.5;
    p.ZMAX = 0;
    p.NZ = 3;
    // The result is stored column by column: NT rows, and NR + 1 columns because the first holds
    // the times.
    std::vector<double> time(4), radii(4), depths(3), result(4 * 5, 0.0);
    bhe::ZEITGITTER(p, time, radii, depths, result);
    EXPECT_EQ(time, (std::vector<double>{0, 4 * 86400.0, 8 * 86400.0, 10 * 86400.0}));
    EXPECT_EQ(radii, (std::vector<double>{0.075, 1.075, 2.075, 2.5}));
    EXPECT_EQ(depths, (std::vector<double>{-1, -0.5, 0}));
    // The first NT entries are column 1, where the times stand in days although the grid itself is
    // in seconds.
    EXPECT_EQ(std::vector<double>(result.begin(), result.begin() + 4), (std::vector<double>{0, 4, 8, 10}));
}

TEST(Zeitgitter, ChekalyukHasTheBoreholeRadiusAsItsOneRadius) {
    ANAPARAM p;
    p.CHOICE = 't';
    p.RB = 0.075;
    p.NT = 1;
    // Starts at 5 so that the 1 expected below can only come from the call, which changes the
    // caller's parameters. The buffers are sized for the 5.
    p.NR = 5;
    std::vector<double> time(1), radii(5), depths(1), result(6);
    bhe::ZEITGITTER(p, time, radii, depths, result);
    EXPECT_EQ(p.NR, 1);
    EXPECT_EQ(radii[0], 0.075);
}

// A result that is not a finite number never reaches a table or the picture:
// the run stops with status 1, naming the time (days, column 1) and the
// column of the first one.
TEST(RequireFiniteResults, StopsAtTheFirstValueThatIsNoNumber) {
    ANAPARAM p;
    p.NT = 3;
    p.NR = 1;
    std::vector<double> result = {0, 1, 2, 4.5, 4.2, 4.0};  // days, then kW
    const std::vector<double> field(1, 0.0);
    EXPECT_NO_THROW(bhe::require_finite_results(p, result, field));
    for (double bad : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
        // With three rows per column, index 4 is row 2 of column 2. Its time is result[1] = 1 day,
        // hence the 1.000E+00 and the column 2 in the message.
        result[4] = bad;
        try {
            bhe::require_finite_results(p, result, field);
            ADD_FAILURE() << "no stop for " << bad;
        } catch (const common::Stop& stop) {
            EXPECT_EQ(stop.status, common::EXIT_ERROR);
            // The literal is split after \xFC because the f that follows is a hex digit and would
            // be read as part of the escape.
            EXPECT_EQ(stop.message,
                      " FEHLER: Ergebnis nicht endlich bei t =  1.000E+00 Tage, Spalte 2, Eingaben "
                      "pr\xFC" "fen !");
        }
    }
    // Makes the table finite again, so that the stop below can only come from the field.
    result[4] = 4.2;
    const std::vector<double> bad_field = {1.0, std::nan("")};
    EXPECT_THROW(bhe::require_finite_results(p, result, bad_field), common::Stop);
}

// A run of more than 5E6 time points times grid points is named a long one
// on the console, once; a smaller one is not: the U-tube over 99999 days in
// steps of a day evaluates its profile of 101 depths at 100000 times.
TEST(LongRunNotice, NamesARunBeyondTheWork) {
    // The points depend on the choice: 101 for 'u' and 'k' whatever NR and NZ are, NR for 'q', NR
    // times NZ for 'l' and 1 for 't'. The 'q' case with 50 radii gives 100000 * 50 = 5E6, exactly
    // the limit, and is not named; the comparison is therefore strict.
    const struct {
        char choice;
        int NT, NR, NZ;
        long long points;
        bool named;
    } cases[] = {{'u', 100000, 3, 0, 101, true},     {'k', 100000, 3, 0, 101, true},
                 {'u', 366, 3, 0, 101, false},       {'q', 100000, 100, 0, 100, true},
                 {'q', 100000, 50, 0, 50, false},    {'l', 366, 100, 1000, 100000, true},
                 {'l', 366, 10, 11, 110, false},     {'t', 100000, 1, 0, 1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(1, c.choice) + " " + std::to_string(c.NT));
        ANAPARAM p;
        p.CHOICE = c.choice;
        p.NT = c.NT;
        p.NR = c.NR;
        p.NZ = c.NZ;
        EXPECT_EQ(bhe::grid_points(p), c.points);
        // Created anew in each pass, so the output checked below holds the text of this case
        // alone.
        bhe_test::ScriptedConsole console("");
        bhe::long_run_notice(p);
        const std::string text = " HINWEIS: Die Lösung rechnet " + std::to_string(c.NT) +
                                 " Zeitpunkte auf " + std::to_string(c.points) +
                                 " Gitterpunkten, die Rechnung dauert entsprechend lange !";
        EXPECT_EQ(console.output().find(text) != std::string::npos, c.named) << console.output();
        if (!c.named) {
            EXPECT_EQ(console.output(), "");
        }
    }
}

TEST(Legende, CurvesLeaveOutTimeZero) {
    struct Case {
        char choice;
        int nr;
        int ncol, ncurve;
        std::string legend1, legend2;
    };
    for (const Case& c : std::vector<Case>{
             {'t', 1, 1, 1, "Leistung,kW", ""},
             {'q', 1, 1, 1, "Temp.\xB0" "C,in Radius 1 ---,2ooo", ""},
             {'q', 2, 2, 2, "Temp.\xB0" "C,in Radius 1 ---,2ooo", ""},
             {'u', 3, 2, 2, "P,kW----, Kopf-Temp.,\xB0" "C ooo", "Sohlentemperatur"},
             {'l', 4, 2, 2, "Temp.\xB0" "C,in Radius 1---, 2 oooo", "Temp.\xB0" "C,in Radius 3---, 4 oooo"},
         }) {
        SCOPED_TRACE(testing::Message() << c.choice << c.nr);
        ANAPARAM p;
        p.CHOICE = c.choice;
        p.NT = 3;
        p.NR = c.nr;
        // Row j, column k holds 10 k + j; column 1 the days 0, 1, 2.
        std::vector<double> result(3 * (c.nr + 1));
        for (int k = 1; k <= c.nr + 1; ++k)
            for (int j = 1; j <= 3; ++j) result[(k - 1) * 3 + (j - 1)] = k == 1 ? j - 1 : 10 * k + j;
        // The row of day 0 is dropped, so plot point j comes from row j + 1 of the result and
        // three times leave two points.
        const bhe::GraphCurves g = bhe::LEGENDE(p, result);
        EXPECT_EQ(g.NCOL, c.ncol);
        EXPECT_EQ(g.NCURVE, c.ncurve);
        ASSERT_EQ(g.NPLOT, 2);
        EXPECT_EQ(g.PLOTX, (std::vector<double>{1, 2}));
        // Both indices count from 1 and the curve index runs fastest: with two columns, curve 2 at
        // point 2 is element 1 + 2 * 1 = 3.
        const auto y1 = [&](int col, int j) { return g.PLOTY1[(col - 1) + g.NCOL * (j - 1)]; };
        const auto y2 = [&](int col, int j) { return g.PLOTY2[(col - 1) + g.NCOL * (j - 1)]; };
        // From three value columns on, each curve pairs two neighbouring ones, PLOTY2 taking the
        // first and PLOTY1 the second: curve 1 has columns 2 and 3 (22 and 32 at point 1), curve 2
        // columns 4 and 5. With NR = 3 there is no column 5, so both arrays hold column 4, which
        // gives 43 instead of 53.
        if (c.nr > 2) {
            EXPECT_EQ(y2(1, 1), 22);
            EXPECT_EQ(y1(1, 1), 32);
            EXPECT_EQ(y2(2, 2), 43);
            EXPECT_EQ(y1(2, 2), c.nr > 3 ? 53 : 43);
        } else {
            // With one or two value columns nothing is paired: curve 1 has column 2 in both
            // arrays, 23 being its row 3, and a second curve takes column 3.
            EXPECT_EQ(y2(1, 2), 23);
            EXPECT_EQ(y1(1, 2), 23);
            if (c.nr == 2) {
                EXPECT_EQ(y1(2, 1), 32);
            }
        }
        // The legends follow from the parameters alone, without the result; 'q' has the same text
        // for one radius and for two.
        const auto legend = bhe::legend_texts(p);
        EXPECT_EQ(legend[0], common_pad(c.legend1));
        EXPECT_EQ(legend[1], common_pad(c.legend2));
    }
}

TEST(Legende, EndTimeZeroGivesNoPoints) {
    ANAPARAM p;
    p.CHOICE = 't';
    // The only time is 0, and leaving it out empties the plot; the curves must then be empty
    // rather than an error.
    p.NT = 1;
    p.NR = 1;
    const std::vector<double> result = {0, 0};
    const bhe::GraphCurves g = bhe::LEGENDE(p, result);
    EXPECT_EQ(g.NPLOT, 0);
    EXPECT_TRUE(g.PLOTX.empty());
}

}  // namespace
