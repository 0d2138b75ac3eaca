// The NaN and Infinity stops of technology u's step loop: a value of the
// field, the probe columns, the inlet or the result row that is no number
// stops the run with status 1 naming it; a step of numbers passes.
#include "calvex/utube/step_check.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "calvex/utube/step_results.h"
#include "calvex_test_support.h"

namespace calvex {
namespace {

using test::ConsoleScript;
using test::run_to_stop;

// A quiet NaN passes through arithmetic without trapping and compares unequal even to itself.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double INF = std::numeric_limits<double>::infinity();

// A grid of 4 radial cells and 3 layers with two probe columns.
struct Step {
    State state;
    UTubeArrays a;
    ResultState r;
    StepPlace place;
    // Fills in finite values, so that each check passes until a case spoils one of them.
    Step() {
        EWSCOM& e = state.ewscom;
        // The grid size is held in both the state and the arrays; the two must agree with each
        // other and with the 4 · 3 = 12 cells of NZELLEN and TEMP.
        e.ima = a.ima = 4;
        e.kma = a.kma = 3;
        e.NZELLEN = 12;
        a.TEMP.assign(12, 10.0);
        a.SAEULE.assign(static_cast<std::size_t>(SAEULE_FIELDS) * 3 * SAEULE_COLUMNS, 0.0);
        // Ten rows by seven columns, so the zero-based index 10 * 2 + 3 = 23 is row 4 of column 3,
        // as the message of the last case counts them.
        a.EWSSUMTAB.assign(10 * 7, 0.0);
        e.TEIN = 4.0;
        e.QIST = 1500.0;
        r.step.Ptotal = 2.0;
        r.W_total = 1.2;
        // check_step_results takes period and step from here, the other checks as the arguments 3
        // and 5; both must match the numbers in the expected messages.
        place.KPER = 3;
        place.JSTEP = 5;
    }
};

TEST(UTubeStepCheck, ValueThatIsNoNumberStopsNamingIt) {
    const struct {
        const char* name;
        // Kept apart from the check so that the same check can run before and after the value is
        // spoiled.
        std::function<void(Step&)> spoil;
        std::function<void(Step&)> check;
        // A part of the expected console text, not all of it: the probe column case ends before
        // the column and the value.
        const char* message;
    } cases[] = {
        {"ground cell", [](Step& s) { s.a.TEMP[s.a.cell(3, 2)] = NaN; },
         [](Step& s) { check_step_field(s.state, s.a, 3, 5); },
         " FEHLER: Erdreichtemperatur TEMP der Zelle (i=3, k=2) = NaN im Zeitschritt 5 der "
         "Stressperiode 3, die Rechnung liefert dort keine Zahl und wird abgebrochen !"},
        {"probe column", [](Step& s) { s.a.saeule(19, 3, 2) = -INF; },
         [](Step& s) { check_step_field(s.state, s.a, 3, 5); },
         " FEHLER: Sondenwert SAEULE (Wert 19, Schicht k=3, "},
        {"inlet temperature", [](Step& s) { s.state.ewscom.TEIN = INF; },
         [](Step& s) { check_step_field(s.state, s.a, 3, 5); },
         " FEHLER: Eintrittstemperatur TEIN = Infinity im Zeitschritt 5 der Stressperiode 3"},
        {"heat flow", [](Step& s) { s.state.ewscom.QIST = NaN; },
         [](Step& s) { check_step_field(s.state, s.a, 3, 5); },
         " FEHLER: Entzugsleistung QIST (W) = NaN im Zeitschritt 5"},
        {"result row power", [](Step& s) { s.r.step.Ptotal = NaN; },
         [](Step& s) { check_step_results(s.state, s.r, s.place); },
         "(kW) = NaN im Zeitschritt 5 der Stressperiode 3"},
        {"run sum", [](Step& s) { s.r.W_total = INF; },
         [](Step& s) { check_step_results(s.state, s.r, s.place); },
         " gesamt (MWh) = Infinity im Zeitschritt 5 der Stressperiode 3"},
        // The sums are stored column by column, 10 rows each.
        {"probe file sums", [](Step& s) { s.a.EWSSUMTAB[10 * 2 + 3] = NaN; },
         [](Step& s) { check_period_sums(s.state, s.a, 3, 5); },
         " der Sondendatei EWSSUMTAB (Zeile 4, Spalte 3) = NaN im Zeitschritt 5 der "
         "Stressperiode 3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each case, so a spoiled value cannot stop the next one.
        Step s;
        ConsoleScript console("");
        // This first run shows that the later stop comes from the spoiled value and not from the
        // setup.
        EXPECT_FALSE(run_to_stop([&] { c.check(s); })) << "a step of numbers passes";
        c.spoil(s);
        const auto stop = run_to_stop([&] { c.check(s); });
        // Ends the whole test if there was no stop, because the next line dereferences it; the
        // remaining cases are then not run.
        ASSERT_TRUE(stop);
        EXPECT_EQ(stop->status, common::EXIT_ERROR);
        EXPECT_NE(console.output().find(c.message), std::string::npos) << console.output();
    }
}

}  // namespace
}  // namespace calvex
