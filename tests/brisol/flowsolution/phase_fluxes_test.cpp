// Face flows of a phase by hand, the relative-change measure, and the vector
// helpers.
#include "brisol/flowsolution/phase_fluxes.h"

#include <vector>

#include "flowsolution_fixture.h"

namespace brisol::testing {
namespace {

class FluxTest : public FlowSolutionTest {
  public:
    // A 2 x 2 x 2 grid: column-face conductance 2, row 3, layer 5; gravity
    // terms 0.1, 0.2, 0.3 (column, row, layer blocks).
    void SetUp() override {
        FlowSolutionTest::SetUp();
        grid(2, 2, 2);
        code.assign(8, 1);
        open.assign(8, 1.0);
        cface.assign(24, 0.0);
        gface.assign(24, 0.0);
        for (int m = 0; m < 8; ++m) {
            cface[std::size_t(m)] = 2.0, cface[std::size_t(8 + m)] = 3.0,
            cface[std::size_t(16 + m)] = 5.0;
            gface[std::size_t(m)] = 0.1, gface[std::size_t(8 + m)] = 0.2,
            gface[std::size_t(16 + m)] = 0.3;
        }
        for (auto* v : {&qrow, &qcol, &qlay, &orow, &ocol, &olay}) v->assign(8, 0.0);
    }
    void run(double tol) {
        QFLUXPHASE(*st, code, p, qrow, qcol, qlay, open, open, open, cface, gface, orow, ocol, olay,
                   qfmax, tol, qfchange);
    }
    std::vector<int> code;
    std::vector<double> p, open, cface, gface, qrow, qcol, qlay, orow, ocol, olay;
    double qfmax = -1.0, qfchange = -1.0;
};

TEST_F(FluxTest, FlowsByHand) {
    st->STEUERCOM.SECPERUNIT = 10.0;
    p = {100.0, 100.0, 80.0, 70.0, 100.0, 90.0, 80.0, 70.0};
    run(0.0);
    // Equal pressures (cells 1 and 2): the negative gravity term, per model time unit.
    EXPECT_DOUBLE_EQ(qcol[0], 10.0 * -0.1);
    EXPECT_DOUBLE_EQ(qrow[0], 10.0 * (-3.0 * (80.0 - 100.0) - 0.2));
    EXPECT_DOUBLE_EQ(qlay[1], 10.0 * (-5.0 * (90.0 - 100.0) - 0.3));
    EXPECT_DOUBLE_EQ(qcol[2], 10.0 * (-2.0 * (70.0 - 80.0) - 0.1));
    // Last column, row and layer carry nothing.
    EXPECT_EQ(qcol[1], 0.0);
    EXPECT_EQ(qrow[2], 0.0);
    EXPECT_EQ(qlay[4], 0.0);
    EXPECT_DOUBLE_EQ(qfmax, 10.0 * (3.0 * 30.0 - 0.2));  // row face of cell 2
    EXPECT_EQ(qfchange, 0.0);                            // threshold 0: no change measured
}

TEST_F(FluxTest, RelativeChangesAndClosedFaces) {
    p.assign(8, 100.0);
    p[1] = 99.0;  // column face of cell 1: -2 x (-1) - 0.1 = 1.9
    run(1.0);
    EXPECT_EQ(orow, std::vector<double>(8, 0.0));
    EXPECT_DOUBLE_EQ(qcol[0], 1.9);
    EXPECT_EQ(qfchange, 1.0);  // from cleared flows every face above 1 changes fully
    // Second call: the 1.9 face changes to 2.9, faces of 0.1 to 0.3 stay below the threshold.
    p[1] = 98.5;
    run(1.0);
    EXPECT_DOUBLE_EQ(ocol[0], 1.9);
    EXPECT_DOUBLE_EQ(qcol[0], 2.9);
    EXPECT_DOUBLE_EQ(qfchange, 1.0 / 2.9);
    // Closing faces: a code of 0 and an OPEN value of 0.
    code[1] = 0;
    open[2] = 0.0;
    run(1.0);
    EXPECT_EQ(qcol[0], 0.0);
    EXPECT_EQ(qlay[1], 0.0);
    EXPECT_EQ(qcol[2], 0.0);
    EXPECT_EQ(qrow[2], 0.0);
    EXPECT_EQ(qfchange, 0.0);  // closed faces are not measured; the open ones kept their flows
}

TEST_F(FluxTest, VectorHelpersAndTheWarning) {
    std::vector<double> x1 = {1.0, 2.0}, x2 = {3.0, 6.0}, x3 = {-1.0, -1.0};
    VECMIX(x1, x2, 0.25, x3, 2);
    EXPECT_EQ(x3, (std::vector<double>{2.5, 5.0}));
    VECMIX(x1, x1, 1.0, x3, 2);
    EXPECT_EQ(x3, x1);
    VECMIX(x2, x2, 1.0, x3, 0);
    EXPECT_EQ(x3, x1);
    VECONEMINUS(x1, x3, 2);
    EXPECT_EQ(x3, (std::vector<double>{0.0, -1.0}));
    VECONEMINUS(x2, x3, -1);
    EXPECT_EQ(x3, (std::vector<double>{0.0, -1.0}));

    open_listing();
    WARNNOCONV(*st, 7);
    const std::string text = "  WARNING: continue with not convergent solution !\n\n";
    EXPECT_EQ(console(), text);
    EXPECT_EQ(listing_text(), text);
}

}  // namespace
}  // namespace brisol::testing
