// BETRIEBSPKT on a coaxial water probe: the heat demanded from the probe by
// the drive, the air exchanger, a negative demand and the circulation-rate
// warning (values worked out by hand from the COP curve).
#include "calvex/utube/operating_point.h"

#include <gtest/gtest.h>

#include "calvex/utube/plant_curves.h"
#include "utube_test_support.h"

namespace calvex {
namespace {

using test::contains;

class OperatingPointTest : public test::UTubeJobTest {
  protected:
    void SetUp() override {
        UTubeJobTest::SetUp();
        EWSCOM& e = state.ewscom;
        test::coaxial_loop(e);
        e.IMODUS = 0;
        e.XANTRIEB = 1.0;
        e.ETAGAS = 0.9;
        e.ZIRKRATE = 0.5;
        e.WTLTEMP = -5.0;
        e.TLUFT = -1e10;
        allocate_utube_arrays(e, a);
        a.TKOPF[0] = -3.0;
        a.QPER[0] = 10000.0;
        a.TVORLAUF[0] = 45.0;
        a.IPERART[0] = -2;
    }
    OperatingPoint point() {
        test::ConsoleScript console("");
        const OperatingPoint op = BETRIEBSPKT(state, run, a, 1, "hz", 0.0);
        output = console.output();
        return op;
    }
    UTubeRun run;
    UTubeArrays a;
    std::string output;
};

TEST_F(OperatingPointTest, ProbeDemandByDriveAirAndSign) {
    const double cop48 = COPKENN(state.ewscom.KENNWP, 48.0);  // 45 - (-3)
    EXPECT_NEAR(cop48, double(7.935f) + double(-0.0845f) * 48.0, 1e-12);
    struct Case {
        const char* name;
        int drive;
        double Tf, QLUFT, TLUFT, WTLKAP, QSOND;
    };
    const double fixed = COPKENN(state.ewscom.KENNWP, 398.0);
    const Case cases[] = {
        {"electric", 0, 45.0, 0.0, -1e10, 0.0, (cop48 - 1.0) * 10000.0 / cop48},
        // At 395 °C the gas drive gives no usable engine heat: as electric.
        {"gas at 395", 1, 395.0, 0.0, -1e10, 0.0, (fixed - 1.0) * 10000.0 / fixed},
        {"electric at 395", 0, 395.0, 0.0, -1e10, 0.0, (fixed - 1.0) * 10000.0 / fixed},
        // The air takes 1000 W/K over 10 - (-3) K: more than the demand.
        {"air covers", 0, 45.0, 0.0, 10.0, 1000.0, 0.0},
        // The air power of the last step exceeds the demand: water keeps QNENN.
        {"negative", 0, 45.0, 20000.0, -1e10, 0.0, 10000.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EWSCOM& e = state.ewscom;
        e.IANTRIEB = c.drive;
        e.QLUFT = c.QLUFT;
        e.TLUFT = c.TLUFT;
        e.WTLKAP = c.WTLKAP;
        a.TVORLAUF[0] = c.Tf;
        a.QPER[0] = 10000.0;
        const OperatingPoint op = point();
        EXPECT_NEAR(e.QSOND, c.QSOND, 1e-9);
        EXPECT_EQ(e.QNENN, 10000.0);
        EXPECT_EQ(op.floor, -3.0) << "max(WTLTEMP, TVMIN)";
        EXPECT_EQ(e.TVMIN, -3.0);
        if (c.WTLKAP > 0.0) {
            EXPECT_EQ(a.QPER[0], 0.0) << "the period's load is taken by the air";
            EXPECT_EQ(e.TLUFTSTART, -3.0);
        } else {
            EXPECT_EQ(e.TLUFTSTART, -1e10);
        }
        EXPECT_EQ(output, "") << "no warning";
    }
    // Water outlet column: the head code of the period, the circulation rate
    // out of the annulus and into the pipe at the period's floor.
    EXPECT_EQ(a.saeule(1, 1, 2), -2.0);
    EXPECT_EQ(a.saeule(18, 1, 2), -0.5);
    EXPECT_EQ(a.saeule(18, 1, 1), 0.5);
    EXPECT_EQ(a.saeule(19, 1, 1), -3.0);
    EXPECT_EQ(a.saeule(18, 10, 2), -0.5) << "copied down the column";
    EXPECT_EQ(state.ewscom.KOPFCODE, -2);
    EXPECT_EQ(state.ewscom.MWASSER, 0.5);
}

TEST_F(OperatingPointTest, CirculationRateAbove100Warns) {
    state.ewscom.ZIRKRATE = -150.0;
    point();
    const std::string warning =
        " ACHTUNG: Zirkulationsrate -1.500E+02 größer als 100 kg/s, Wenn nicht OK, Stop !";
    EXPECT_TRUE(contains(output, warning + "\n")) << output;
    EXPECT_EQ(error_file().back(), warning);
    EXPECT_EQ(state.ewscom.MWASSER, -150.0) << "the run goes on with the rate";
}

}  // namespace
}  // namespace calvex
