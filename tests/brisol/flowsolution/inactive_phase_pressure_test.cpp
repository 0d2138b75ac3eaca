// PCAPFACE on a row of three cells whose middle cell has the inactive phase:
// the edge cases of both dominating phases, with the exact constants.
#include "brisol/flowsolution/inactive_phase_pressure.h"

#include <vector>

#include "flowsolution_fixture.h"

namespace brisol::testing {
namespace {

class InactivePhaseTest : public FlowSolutionTest {
  public:
    void SetUp() override {
        FlowSolutionTest::SetUp();
        grid(1, 3, 1, 2);
        // Pc 1 bar at S = 0.1, 0.5 bar at 0.5, 0.1 bar at 1.
        domain({{0.1, 1.0, 0.0, 1.0}, {0.5, 0.4, 0.2, 0.5}, {1.0, 0.0, 1.0, 0.1}}, 0.1, 0.95);
    }
    void run() {
        copy_l.assign(3, 0.0);
        copy_g.assign(3, 0.0);
        PCAPFACE(*st, *pt, pl, copy_l, {}, {}, liq, {}, pg, copy_g, {}, {}, sw, gas, irock, {},
                 conc);
    }
    std::vector<double> pl{2.0E5, 2.0E5, 2.0E5}, pg{3.0E5, 3.0E5, 3.0E5}, sw{1.0, 0.5, 1.0},
        conc{0.0, 0.0, 0.0}, copy_l, copy_g;
    std::vector<int> liq{1, 1, 1}, gas{1, -1, 1}, irock{1, 1, 1};
};

TEST_F(InactivePhaseTest, LiquidDominated) {
    struct Case {
        const char* what;
        char letter;
        int nphase;
        double s, s_nb;
        std::vector<int> gas;
        std::vector<int> irock;
        double pc;  // expected gas pressure of cell 2 minus its liquid pressure; < 0: untouched
    };
    const double mixed = 0.1E5 * 0.800000011920929 + 0.1 * 20000.000298023224;
    const Case cases[] = {
        {"other letters change nothing", 'n', 2, 0.5, 1.0, {1, -1, 1}, {1, 1, 1}, -1.0},
        {"saturation 1 is not touched", 'l', 2, 1.0, 1.0, {1, -1, 1}, {1, 1, 1}, -1.0},
        {"0.8 of the neighbours at S = 1, 0.2 of its own at 1",
         'l',
         2,
         0.5,
         1.0,
         {1, -1, 1},
         {1, 1, 1},
         mixed},
        {"capped by its own Pc at its saturation",
         'l',
         2,
         0.6,
         0.5,
         {1, -1, 1},
         {1, 1, 1},
         (0.5 - 0.1 * 0.8) * 1.0E5},
        {"no active neighbour: its own table value",
         'l',
         2,
         0.5,
         1.0,
         {0, -1, -1},
         {1, 1, 1},
         0.5E5},
        {"single-phase numbering: no capillary pressure",
         'l',
         1,
         0.5,
         1.0,
         {1, -1, 1},
         {1, 1, 1},
         0.0},
        {"domain 0: a positive mixed value becomes 0",
         'l',
         2,
         0.5,
         1.0,
         {1, -1, 1},
         {1, 0, 1},
         0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        st->STEUERCOM.DOMLETTER = c.letter;
        st->STEUERCOM.NPhase = c.nphase;
        sw = {c.s_nb, c.s, c.s_nb};
        gas = c.gas;
        irock = c.irock;
        pg = {3.0E5, 3.0E5, 3.0E5};
        run();
        if (c.pc < 0.0) {
            EXPECT_EQ(pg[1], 3.0E5);
        } else {
            // 1e-6 Pa tells the single-precision weights from exact ones.
            EXPECT_NEAR(pg[1], pl[1] + c.pc, 1e-6);
            EXPECT_EQ(copy_g[1], pg[1]);
        }
        EXPECT_EQ(pg[0], 3.0E5);
        EXPECT_EQ(pl, (std::vector<double>{2.0E5, 2.0E5, 2.0E5}));
    }
}

TEST_F(InactivePhaseTest, GasDominated) {
    st->STEUERCOM.DOMLETTER = 'g';
    liq = {1, -1, 1};
    gas = {1, 1, 1};
    run();
    EXPECT_NEAR(pl[1], 3.0E5 - (0.1E5 * 0.8 + 0.1 * 1.0E5 * 0.2), 1e-6);
    EXPECT_EQ(copy_l[1], pl[1]);
    EXPECT_EQ(pg[1], 3.0E5);
    // A gas pressure below the capillary pressures: the liquid pressure stays at 1 Pa.
    pl = {2.0E5, 2.0E5, 2.0E5};
    pg = {3.0E3, 3.0E3, 3.0E3};
    run();
    EXPECT_EQ(pl[1], 1.0);
    // No saturation: not touched.
    pl = {2.0E5, 2.0E5, 2.0E5};
    sw[1] = 0.0;
    run();
    EXPECT_EQ(pl[1], 2.0E5);
}

TEST_F(InactivePhaseTest, TableReader) {
    double v = 0.0;
    ROCKTABINT(*pt, 2, v, 0.3, 1);
    EXPECT_DOUBLE_EQ(v, 0.75);
    ROCKTABINT(*pt, 2, v, 0.05, 1);
    EXPECT_EQ(v, 1.0);
}

}  // namespace
}  // namespace brisol::testing
