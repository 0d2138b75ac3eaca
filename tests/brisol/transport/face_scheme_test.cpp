// PARA: every scheme and both blends on a uniform and on a stretched
// stencil at Péclet numbers on both sides of the switch points 1, 2.72 and 5
// (values worked out from the scheme formulas by a separate script, with the
// single-precision constants), and the edge cases of the face scheme.
#include "brisol/transport/face_scheme.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "common/stop.h"

namespace brisol_test {
namespace {

using namespace brisol;

// Positions along one axis with the flow running towards +x: xf is the face, x0 the centre just
// upstream of it, x1 and x2 the centres further upstream, xd the centre downstream. Both stencils
// below put x0 at 0 and the face at 0.5.
struct Stencil {
    double xf, x0, x1, x2, xd;
};
const Stencil UNIFORM{0.5, 0.0, -1.0, -2.0, 1.0};     // cells of 1 m
const Stencil STRETCHED{0.5, 0.0, -1.5, -4.0, 1.25};  // cells of 1, 2, 3 m behind, 1.5 m ahead
// Values at x0, x1, x2 and xd. Read along the flow the order is c2, c1, c0, cd, so the first set
// below is 0.2, 0.3, 0.5, 0.8.
struct Values {
    double c0, c1, c2, cd;
};
// Rising along the flow (two shapes), and rising upstream but falling downstream.
const Values VALUES[] = {{0.5, 0.3, 0.2, 0.8}, {0.5, 0.45, 0.2, 0.8}, {0.6, 0.5, 0.45, 0.3}};

// One expected result: values is an index into VALUES, and mode is what PARA leaves behind after
// being entered with 3.
struct Case {
    const char* stencil;
    int values;
    double cnoad, pe;
    int mode;  // returned
    double cf;
};
// The rows with cnoad 0.25 and 0.75 are the means of the schemes on either side: for uniform,
// values 0, Pe 0.5 the mean of 0.54707 and 0.62 is 0.58354, and at Pe 4 the mean of 0.64098 and
// 0.69468 is 0.66783. Values 2 peak at x0, so the face takes c0 = 0.6 in each of their rows, up to
// the last digit.
const Case CASES[] = {
        {"uniform", 0, 0.0, 0.5, 3, 0.5470744267770127},
        {"uniform", 0, 0.0, 2.0, 3, 0.5814072342958402},
        {"uniform", 0, 0.0, 4.0, 3, 0.5901090361421089},
        {"uniform", 0, 0.0, 10.0, 3, 0.5960593613691119},
        {"uniform", 0, 0.25, 0.5, 3, 0.5835372133885064},
        {"uniform", 0, 0.25, 2.0, 3, 0.6007036171479201},
        {"uniform", 0, 0.25, 4.0, 3, 0.6155436869256801},
        {"uniform", 0, 0.25, 10.0, 3, 0.6263687840608112},
        {"uniform", 0, 0.5, 0.5, 3, 0.62},
        {"uniform", 0, 0.5, 2.0, 3, 0.62},
        {"uniform", 0, 0.5, 4.0, 3, 0.6409783377092512},
        {"uniform", 0, 0.5, 10.0, 3, 0.6566782067525105},
        {"uniform", 0, 0.75, 0.5, 3, 0.62},
        {"uniform", 0, 0.75, 2.0, 3, 0.62},
        {"uniform", 0, 0.75, 4.0, 3, 0.6678278867544261},
        {"uniform", 0, 0.75, 10.0, 3, 0.6914850938817461},
        {"uniform", 0, 1.0, 0.5, 3, 0.62},
        {"uniform", 0, 1.0, 2.0, 3, 0.62},
        {"uniform", 0, 1.0, 4.0, 3, 0.6946774357996011},
        {"uniform", 0, 1.0, 10.0, 3, 0.7262919810109816},
        {"uniform", 1, 0.0, 0.5, 2, 0.527479183421257},
        {"uniform", 1, 0.0, 2.0, 2, 0.528096677716417},
        {"uniform", 1, 0.0, 4.0, 2, 0.528915663623969},
        {"uniform", 1, 0.0, 10.0, 2, 0.5313432845381008},
        {"uniform", 1, 0.25, 0.5, 2, 0.5351681631391999},
        {"uniform", 1, 0.25, 2.0, 2, 0.5354769102867799},
        {"uniform", 1, 0.25, 4.0, 2, 0.5381328814193436},
        {"uniform", 1, 0.25, 10.0, 2, 0.5408096234137179},
        {"uniform", 1, 0.5, 0.5, 2, 0.5428571428571428},
        {"uniform", 1, 0.5, 2.0, 2, 0.5428571428571428},
        {"uniform", 1, 0.5, 4.0, 2, 0.5473500992147181},
        {"uniform", 1, 0.5, 10.0, 2, 0.550275962289335},
        {"uniform", 1, 0.75, 0.5, 2, 0.5428571428571428},
        {"uniform", 1, 0.75, 2.0, 2, 0.5428571428571428},
        {"uniform", 1, 0.75, 4.0, 2, 0.5710827557593219},
        {"uniform", 1, 0.75, 10.0, 2, 0.5902737136019258},
        {"uniform", 1, 1.0, 0.5, 2, 0.5428571428571428},
        {"uniform", 1, 1.0, 2.0, 2, 0.5428571428571428},
        {"uniform", 1, 1.0, 4.0, 2, 0.5948154123039258},
        {"uniform", 1, 1.0, 10.0, 2, 0.6302714649145168},
        {"uniform", 2, 0.0, 0.5, 2, 0.6},
        {"uniform", 2, 0.0, 2.0, 2, 0.6},
        {"uniform", 2, 0.0, 4.0, 2, 0.6},
        {"uniform", 2, 0.0, 10.0, 2, 0.6},
        {"uniform", 2, 0.25, 0.5, 2, 0.6},
        {"uniform", 2, 0.25, 2.0, 2, 0.6},
        {"uniform", 2, 0.25, 4.0, 2, 0.6},
        {"uniform", 2, 0.25, 10.0, 2, 0.6000000000000001},
        {"uniform", 2, 0.5, 0.5, 2, 0.6},
        {"uniform", 2, 0.5, 2.0, 2, 0.6},
        {"uniform", 2, 0.5, 4.0, 2, 0.6},
        {"uniform", 2, 0.5, 10.0, 2, 0.6000000000000001},
        {"uniform", 2, 0.75, 0.5, 2, 0.6},
        {"uniform", 2, 0.75, 2.0, 2, 0.6},
        {"uniform", 2, 0.75, 4.0, 2, 0.6},
        {"uniform", 2, 0.75, 10.0, 2, 0.6000000000000001},
        {"uniform", 2, 1.0, 0.5, 2, 0.6},
        {"uniform", 2, 1.0, 2.0, 2, 0.6},
        {"uniform", 2, 1.0, 4.0, 2, 0.6},
        {"uniform", 2, 1.0, 10.0, 2, 0.6000000000000001},
        {"stretched", 0, 0.0, 0.5, 3, 0.5371559258978885},
        {"stretched", 0, 0.0, 2.0, 3, 0.5662396708870755},
        {"stretched", 0, 0.0, 4.0, 3, 0.5749508214021235},
        {"stretched", 0, 0.0, 10.0, 3, 0.582439456319809},
        {"stretched", 0, 0.25, 0.5, 3, 0.5721493915203728},
        {"stretched", 0, 0.25, 2.0, 3, 0.5866912640149664},
        {"stretched", 0, 0.25, 4.0, 3, 0.5966738410881625},
        {"stretched", 0, 0.25, 10.0, 3, 0.6032387894062078},
        {"stretched", 0, 0.5, 0.5, 3, 0.6071428571428572},
        {"stretched", 0, 0.5, 2.0, 3, 0.6071428571428572},
        {"stretched", 0, 0.5, 4.0, 3, 0.6183968607742014},
        {"stretched", 0, 0.5, 10.0, 3, 0.6240381224926066},
        {"stretched", 0, 0.75, 0.5, 3, 0.6071428571428572},
        {"stretched", 0, 0.75, 2.0, 3, 0.6071428571428572},
        {"stretched", 0, 0.75, 4.0, 3, 0.650150915641942},
        {"stretched", 0, 0.75, 10.0, 3, 0.6698656145524668},
        {"stretched", 0, 1.0, 0.5, 3, 0.6071428571428572},
        {"stretched", 0, 1.0, 2.0, 3, 0.6071428571428572},
        {"stretched", 0, 1.0, 4.0, 3, 0.6819049705096826},
        {"stretched", 0, 1.0, 10.0, 3, 0.715693106612327},
        {"stretched", 1, 0.0, 0.5, 2, 0.5232543249965574},
        {"stretched", 1, 0.0, 2.0, 2, 0.5237851670825415},
        {"stretched", 1, 0.0, 4.0, 2, 0.5244897967562085},
        {"stretched", 1, 0.0, 10.0, 2, 0.5265822793061755},
        {"stretched", 1, 0.25, 0.5, 2, 0.529919845425108},
        {"stretched", 1, 0.25, 2.0, 2, 0.5301852664681},
        {"stretched", 1, 0.25, 4.0, 2, 0.5319593778293782},
        {"stretched", 1, 0.25, 10.0, 2, 0.5337905306034907},
        {"stretched", 1, 0.5, 0.5, 2, 0.5365853658536586},
        {"stretched", 1, 0.5, 2.0, 2, 0.5365853658536586},
        {"stretched", 1, 0.5, 4.0, 2, 0.5394289589025478},
        {"stretched", 1, 0.5, 10.0, 2, 0.5409987819008057},
        {"stretched", 1, 0.75, 0.5, 2, 0.5365853658536586},
        {"stretched", 1, 0.75, 2.0, 2, 0.5365853658536586},
        {"stretched", 1, 0.75, 4.0, 2, 0.5614176239325557},
        {"stretched", 1, 0.75, 10.0, 2, 0.5790140516469607},
        {"stretched", 1, 1.0, 0.5, 2, 0.5365853658536586},
        {"stretched", 1, 1.0, 2.0, 2, 0.5365853658536586},
        {"stretched", 1, 1.0, 4.0, 2, 0.5834062889625636},
        {"stretched", 1, 1.0, 10.0, 2, 0.6170293213931157},
        {"stretched", 2, 0.0, 0.5, 2, 0.6},
        {"stretched", 2, 0.0, 2.0, 2, 0.6},
        {"stretched", 2, 0.0, 4.0, 2, 0.6},
        {"stretched", 2, 0.0, 10.0, 2, 0.6},
        {"stretched", 2, 0.25, 0.5, 2, 0.6},
        {"stretched", 2, 0.25, 2.0, 2, 0.6},
        {"stretched", 2, 0.25, 4.0, 2, 0.6},
        {"stretched", 2, 0.25, 10.0, 2, 0.6000000000000001},
        {"stretched", 2, 0.5, 0.5, 2, 0.6},
        {"stretched", 2, 0.5, 2.0, 2, 0.6},
        {"stretched", 2, 0.5, 4.0, 2, 0.6},
        {"stretched", 2, 0.5, 10.0, 2, 0.6000000000000001},
        {"stretched", 2, 0.75, 0.5, 2, 0.6},
        {"stretched", 2, 0.75, 2.0, 2, 0.6},
        {"stretched", 2, 0.75, 4.0, 2, 0.6},
        {"stretched", 2, 0.75, 10.0, 2, 0.6000000000000001},
        {"stretched", 2, 1.0, 0.5, 2, 0.6},
        {"stretched", 2, 1.0, 2.0, 2, 0.6},
        {"stretched", 2, 1.0, 4.0, 2, 0.6},
        {"stretched", 2, 1.0, 10.0, 2, 0.6000000000000001},
};

// Runs PARA once on a stencil and returns the face value. mode and pe are references because PARA
// can change both, so callers set them anew before each call.
double run_para(State& st, double cnoad, int& mode, const Stencil& s, const Values& v,
                double& pe) {
    // PARA reads cnoad from the state, not from an argument, so it has to be stored before the
    // call.
    st.STEUERCOM.cnoad = cnoad;
    // A start value outside the range of the expected results, so a call that leaves cf unwritten
    // fails the comparison.
    double cf = -1.0;
    PARA(st, mode, s.xf, s.x0, s.x1, s.x2, s.xd, v.c0, v.c1, v.c2, v.cd, pe, cf);
    return cf;
}

// Checks every row of CASES from the same starting mode, comparing the face value and the mode
// handed back.
TEST(FaceScheme, SchemesAndBlendsOnTwoStencils) {
    State st;
    for (const Case& c : CASES) {
        SCOPED_TRACE(std::string(c.stencil) + " values " + std::to_string(c.values) + " cnoad " +
                     std::to_string(c.cnoad) + " Pe " + std::to_string(c.pe));
        // Any name other than "uniform" selects STRETCHED, so a new stencil needs its own branch
        // here.
        const Stencil& s = std::string(c.stencil) == "uniform" ? UNIFORM : STRETCHED;
        // Reset for each row: a row that ends in mode 2 would otherwise lower the start of the
        // next.
        int mode = 3;
        // A copy, since the row is const and PARA writes to its Péclet argument.
        double pe = c.pe;
        // The tolerance absorbs last-digit differences such as 0.6 against 0.6000000000000001.
        // This call must come before the mode check, which reads what it leaves in mode.
        EXPECT_NEAR(run_para(st, c.cnoad, mode, s, VALUES[c.values], pe), c.cf, 1e-14);
        EXPECT_EQ(mode, c.mode);
    }
}

// Covers degenerate inputs with results known without the table, first for all schemes and blends,
// then for single schemes.
TEST(FaceScheme, EdgeCases) {
    State st;
    const Values rising = VALUES[0];
    for (const double cnoad : {0.0, 0.25, 0.5, 0.75, 1.0}) {
        SCOPED_TRACE(cnoad);
        // Below all the switch points, between 2.72 and 5, and far above them; the two results
        // checked here must not depend on Pe.
        for (const double pe : {0.1, 3.0, 1e10}) {
            // Mode 1 returns the upstream value.
            int mode = 1;
            double p = pe;
            // Compared exactly: c0 has to come through without any rounding.
            EXPECT_EQ(run_para(st, cnoad, mode, UNIFORM, rising, p), 0.5);
            EXPECT_EQ(mode, 1);
            // A uniform field returns its value.
            mode = 3;
            p = pe;
            // With four equal values both slopes are 0 and their ratio would be 0/0; the result
            // must still be exactly 0.7, not NaN.
            EXPECT_EQ(run_para(st, cnoad, mode, STRETCHED, {0.7, 0.7, 0.7, 0.7}, p), 0.7);
        }
        // An extremum at x1 lowers mode 3 to 2 and returns 2.
        int mode = 3;
        double pe = 2.0;
        // Along the flow the values are 0.2, 0.9, 0.5, 0.8, so the slope changes sign at x1. Only
        // the mode matters here, and the face value is dropped.
        run_para(st, cnoad, mode, UNIFORM, {0.5, 0.9, 0.2, 0.8}, pe);
        EXPECT_EQ(mode, 2);
        // A negative Péclet number comes back positive and counts as its absolute value.
        int m1 = 3, m2 = 3;
        // Each call gets its own mode and Péclet variable, because C++ does not fix which argument
        // of EXPECT_EQ is evaluated first.
        double neg = -4.0, pos = 4.0;
        EXPECT_EQ(run_para(st, cnoad, m1, STRETCHED, rising, neg),
                  run_para(st, cnoad, m2, STRETCHED, rising, pos));
        EXPECT_EQ(neg, 4.0);
    }
    // Scheme B at Pe 2: no damping, the limited value c0 + r/(1 + r)(cd - c0), r = su/sd.
    int mode = 2;
    double pe = 2.0;
    // The points are 1 m apart, so the slopes equal the differences: r = 0.2 / 0.3 = 2/3, r/(1 +
    // r) = 0.4 and the face value is 0.5 + 0.4 x 0.3 = 0.62, as in the table. On STRETCHED the
    // differences would have to be divided by 1.5 and 1.25 first.
    const double r = (0.5 - 0.3) / (0.8 - 0.5);
    EXPECT_NEAR(run_para(st, 0.5, mode, UNIFORM, rising, pe), 0.5 + r / (1 + r) * 0.3, 1e-15);
    // Scheme A with cd = c0: the face takes c0 in mode 2.
    mode = 2;
    // The downstream slope is 0 here, so a ratio su/sd would divide by zero; the result has to be
    // c0 exactly.
    EXPECT_EQ(run_para(st, 0.0, mode, UNIFORM, {0.5, 0.3, 0.2, 0.5}, pe), 0.5);
    // Scheme C rising downstream at Pe 10: D = 1 and F = 2 ln 10, so cf is the limited value.
    mode = 2;
    pe = 10.0;
    // 2/3 x 4.60517 = 3.07011, and 3.07011/4.07011 x 0.3 = 0.22629, which gives 0.72629, the
    // table's value for cnoad 1 at Pe 10.
    const double rc = r * 2.0 * std::log(10.0);
    EXPECT_NEAR(run_para(st, 1.0, mode, UNIFORM, rising, pe), 0.5 + rc / (1 + rc) * 0.3, 1e-15);
    // Coincident upstream points: scheme B falls back to upwind.
    mode = 3;
    pe = 2.0;
    // x0 and x1 are both 0 while c0 and c1 differ, so the upstream slope would be 0.2 over a zero
    // distance. The result is c0, and the mode drops from 3 straight to 1, the upstream mode
    // checked above.
    EXPECT_EQ(run_para(st, 0.5, mode, {0.5, 0.0, 0.0, -1.0, 1.0}, rising, pe), 0.5);
    EXPECT_EQ(mode, 1);
}

// An out-of-range cnoad must end in a common::Stop; the try block, unlike EXPECT_THROW, lets the
// test inspect its status and message.
TEST(FaceScheme, CnoadOutsideZeroToOneStops) {
    State st;
    // NaN compares false with both limits, so a plain test for < 0 or > 1 would let it pass; it
    // has to stop as well.
    for (const double cnoad : {1.5, -0.1, std::nan("")}) {
        int mode = 3;
        double pe = 1.0;
        try {
            run_para(st, cnoad, mode, UNIFORM, VALUES[0], pe);
            // Reached only if PARA returns normally. The failure is not fatal, so the remaining
            // values are still tried.
            ADD_FAILURE() << "no stop for " << cnoad;
        } catch (const common::Stop& stop) {
            EXPECT_EQ(stop.status, common::EXIT_ERROR);
            // The text is matched character for character, including the leading space and the two
            // spaces after "or".
            EXPECT_EQ(stop.message, " Error in PARA: cnoad < 0 or  > 1 !");
        }
    }
}

}  // namespace
}  // namespace brisol_test
