// feldout: the phase classes and their rules on a column of four cells, the
// largest change, excluded cells, quantities without system cells and the
// counting check.
#include "brisol/flowsolution/transport_write_back.h"

#include <functional>
#include <vector>

#include "flowsolution_fixture.h"

namespace brisol::testing {
namespace {

// Fixture of the feldout tests. SetUp lays out the column and its lists, a test changes single
// inputs, and write() passes the lot to feldout, whose results land in field, prev, dmax and
// dsigned. x and x0 hold one entry per system cell, while the other arrays hold one per grid cell,
// so a case that takes a cell out of the system also shortens x and x0.
class TransportWriteBackTest : public FlowSolutionTest {
  public:
    // Four cells, two components (1 liquid, 2 gas) and the temperature.
    void SetUp() override {
        FlowSolutionTest::SetUp();
        grid(4, 1, 1, 2);
        auto& sc = st->STEUERCOM;
        sc.N_ncomp = 2;
        sc.N_comptot = 3;
        st->KOMPLIST.LIQLIST = {};
        st->KOMPLIST.GASLIST = {};
        // Entry q - 1 of a list holds q when component q occurs in that phase: 1 is in the liquid
        // only, 2 in the gas only.
        st->KOMPLIST.LIQLIST[0] = 1;
        st->KOMPLIST.GASLIST[1] = 2;
        st->KOMPLIST.NGASCOMP = 1;
        // The -9 marks cells that feldout leaves unwritten. With x0 at 0 the written value is x
        // itself; otherwise it is the sum, e.g. 10 + 0.1 = 10.1.
        x = {0.1, 0.2, 0.3, 0.4}, x0 = {0.0, 0.0, 0.0, 0.0}, field = {-9, -9, -9, -9};
        prev = {0.1, 0.1, 0.1, 0.1}, sw = {0.5, 0.5, 0.5, 0.5};
        code = {1, 1, 1, 1}, excl = {0, 0, 0, 0};
    }
    // A negative ngg stands for the length of x, the count that matches the system;
    // CountOtherThanTheSystemStops passes its own.
    void write(int q, int phaserule = 0, int ngg = -1) {
        feldout(*st, 0, ngg < 0 ? int(x.size()) : ngg, x, field, code, prev, excl, x0, dmax,
                dsigned, q, sw, phaserule);
    }
    std::vector<double> x, x0, field, prev, sw;
    std::vector<int> code, excl;
    // SetUp does not reset these two, so a later case in a loop starts with the values of the one
    // before, and the 0 expected without system cells has to come from feldout.
    double dmax = -1.0, dsigned = -1.0;
};

TEST_F(TransportWriteBackTest, PhaseClasses) {
    struct Case {
        const char* what;
        int q, nphase;
        std::function<void(TransportWriteBackTest&)> setup;
        int expected;
    };
    const std::vector<Case> cases = {
        {"liquid component", 1, 2, [](auto&) {}, 1},
        {"only gas component", 2, 2, [](auto&) {}, 2},
        {"vapour as the only gas component", 2, 2, [](auto& t) { t.st->STOFFDAT.IGASPART = 2; }, -2},
        {"vapour beside another gas component", 2, 2,
         [](auto& t) { t.st->STOFFDAT.IGASPART = 2, t.st->KOMPLIST.GASLIST[0] = 1, t.st->KOMPLIST.NGASCOMP = 2; }, 0},
        {"CO2", 2, 3, [](auto& t) { t.st->STOFFDAT.ICO2 = 2; }, 0},
        {"temperature", 3, 2, [](auto& t) { t.st->KOMPLIST.LIQLIST[2] = 3; }, 0},
        {"liquid model", 1, 0, [](auto&) {}, 0},
        {"gas model", 2, 1, [](auto&) {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        // Has to follow SetUp, which asks for a grid of two phases.
        st->STEUERCOM.NPhase = c.nphase;
        c.setup(*this);
        EXPECT_EQ(transport_phase_class(*st, c.q, 0), c.expected);
        // With the last argument 1, every quantity falls into class 0, whatever its lists say.
        EXPECT_EQ(transport_phase_class(*st, c.q, 1), 0);
    }
}

TEST_F(TransportWriteBackTest, RulesOfThePhaseClasses) {
    struct Case {
        const char* what;
        int q, phaserule;
        std::function<void(TransportWriteBackTest&)> setup;
        // Both are expected results: where a phase rule sets a cell to a fixed value, prev takes
        // it too, and the cell adds nothing to the largest change.
        std::vector<double> field, prev;
        // The signed change keeps the first of equal magnitudes: 0.75, 0.25, 0.75 against 0.5 give
        // +0.25, -0.25, +0.25, and +0.25 stays.
        double dmax, dsigned;
    };
    const std::vector<Case> cases = {
        {"values below 1e-99 become 0", 1, 0,
         [](auto& t) { t.x = {1.0e-100, -1.0e-100, 0.2, 0.05}, t.prev = {0, 0, 0, 0.2}; },
         {0.0, 0.0, 0.2, 0.05}, {0, 0, 0, 0.2}, 0.2, 0.2},
        {"the first cell of the largest change", 1, 0,
         [](auto& t) { t.x = {0.75, 0.25, 0.75, 0.5}, t.prev = {0.5, 0.5, 0.5, 0.5}; },
         {0.75, 0.25, 0.75, 0.5}, {0.5, 0.5, 0.5, 0.5}, 0.25, 0.25},
        {"only gas component: 1 below saturation 0.999999, else 0", 2, 0,
         [](auto& t) { t.sw = {0.5, 0.999999, 0.9999995, 1.0}; }, {1.0, 1.0, 0.0, 0.0},
         {1.0, 1.0, 0.0, 0.0}, 0.0, 0.0},
        {"vapour alone: clamped, 0 at saturation 1", 2, 0,
         [](auto& t) {
             t.st->STOFFDAT.IGASPART = 2;
             // One cell for each branch: below 0, above 1, saturation 1, and a plain value. The
             // largest change uses the clamped value, 1.0 - 0.1 = 0.9 in the second cell.
             t.x = {-0.2, 1.3, 0.5, 0.5}, t.sw = {0.5, 0.5, 1.0, 0.2};
         },
         {0.0, 1.0, 0.0, 0.5}, {0.1, 0.1, 0.0, 0.1}, 0.9, 0.9},
        {"vapour alone with the phase-rule switch 1", 2, 1,
         [](auto& t) {
             t.st->STOFFDAT.IGASPART = 2;
             // Same input as the case before; unclamped, the second cell now changes by 1.3 - 0.1
             // = 1.2.
             t.x = {-0.2, 1.3, 0.5, 0.5}, t.sw = {0.5, 0.5, 1.0, 0.2};
         },
         {-0.2, 1.3, 0.5, 0.5}, {0.1, 0.1, 0.1, 0.1}, 1.2, 1.2},
        {"liquid component in a cell of negative saturation", 1, 0,
         [](auto& t) { t.sw = {0.5, -0.1, 0.5, 0.5}; }, {0.1, 0.0, 0.3, 0.4},
         {0.1, 0.0, 0.1, 0.1}, 0.3, 0.3},
        {"excluded cells are skipped for a component", 1, 0,
         [](auto& t) { t.excl = {0, -1, 0, 0}, t.x = {0.1, 0.2, 0.3}, t.x0 = {0, 0, 0}; },
         {0.1, -9.0, 0.2, 0.3}, {0.1, 0.1, 0.1, 0.1}, 0.2, 0.2},
        {"excluded cells are written for the temperature", 3, 0,
         [](auto& t) { t.excl = {0, -1, 0, 0}, t.x0 = {10, 10, 10, 10}; },
         {10.1, 10.2, 10.3, 10.4}, {0.1, 0.1, 0.1, 0.1}, 10.3, 10.3},
        {"cells outside the system", 1, 0,
         [](auto& t) { t.code = {0, -1, 1, 2}, t.x = {0.2, 0.3}, t.x0 = {0, 0}; },
         {-9.0, -9.0, 0.2, 0.3}, {0.1, 0.1, 0.1, 0.1}, 0.2, 0.2},
        {"no system cell", 1, 0, [](auto& t) { t.code = {0, 0, 0, 0}, t.x = {}, t.x0 = {}; },
         {-9.0, -9.0, -9.0, -9.0}, {0.1, 0.1, 0.1, 0.1}, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        c.setup(*this);
        // Called after the setup, since the default count is taken from the x of the case.
        write(c.q, c.phaserule);
        for (std::size_t m = 0; m < 4; ++m) {
            EXPECT_NEAR(field[m], c.field[m], 1e-15) << m;
            EXPECT_NEAR(prev[m], c.prev[m], 1e-15) << m;
        }
        EXPECT_NEAR(dmax, c.dmax, 1e-15);
        EXPECT_NEAR(dsigned, c.dsigned, 1e-15);
        EXPECT_EQ(console(), "");
    }
}

TEST_F(TransportWriteBackTest, CountOtherThanTheSystemStops) {
    set_input("\n");
    // Five unknowns are announced but only four cells belong to the system; the message shows both
    // numbers.
    EXPECT_EQ(expect_stop([&] { write(1, 0, 5); }),
              " Zaehl-Fehler in feldout \n   ngg=           5   m=           4\n");
    // The stop has consumed the newline supplied above.
    EXPECT_EQ(input.peek(), EOF);
}

}  // namespace
}  // namespace brisol::testing
