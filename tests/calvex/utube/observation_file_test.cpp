// Tests of the observation file <job>.obs: header lines, step lines with the
// surface heat flow in kW, the name beside the restart file, and no file
// without observation points. Expected lines from gfortran, with the blanks
// the record keeps behind the last point.
#include "calvex/utube/observation_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "utube_test_support.h"

namespace calvex {
namespace {

// Runs OBSAUS on a grid of 15 columns by 40 layers and compares the records it writes with fixed
// text. The fixture fills flat arrays in which column i of layer k sits at (k - 1) * IMA + i - 1,
// and the tests enter their points in ewscom before the first call. A call with 0 as second
// argument writes the three header records and each later call with 1 adds one step record, so the
// header call comes first.
constexpr int IMA = 15, KMA = 40;

class ObservationFileTest : public test::UTubeJobTest {
  protected:
    void SetUp() override {
        UTubeJobTest::SetUp();
        EWSCOM& e = state.ewscom;
        e.ima = IMA;
        e.kma = KMA;
        e.LJOB += 4;  // behind the fluid suffix
        restart = "job_pro.sav";
        TEMP.assign(IMA * KMA, 0.0);
        R.assign(IMA * KMA, 0.0);
        ZKO.assign(IMA * (KMA + 1), 0.0);
        for (int k = 1; k <= KMA; ++k) {
            for (int i = 1; i <= IMA; ++i) {
                const std::size_t c = static_cast<std::size_t>((k - 1) * IMA + i - 1);
                R[c] = 0.125 * i - 0.25;
                ZKO[c] = -1.0 * k + 0.5;
                TEMP[c] = 10.0 + i * 0.1 + k * 0.01;
            }
        }
    }
    // p counts from 1 and also becomes NOBS, so points are entered in ascending order. i and k are
    // cell indices held as doubles, not metres.
    void point(int p, double i, double k) {
        state.ewscom.OBSPKT[static_cast<std::size_t>(p - 1)] = {i, k};
        state.ewscom.NOBS = p;
    }
    std::vector<std::string> observation_file() {
        // The unit stays open between steps, so its records are flushed before the file is read by
        // name.
        state.units.flush(UNIT_OBSERVATION_FILE);
        return test::read_records("job_pro.obs");
    }
    std::string restart;
    std::vector<double> TEMP, R, ZKO;
};

TEST_F(ObservationFileTest, OnePointGivesTheHeaderAndTheStepLines) {
    point(1, 12.0, 30.0);
    // Index 29 * 15 + 11 is column 12 of layer 30, the cell of point 1. Its radius 0.125 * 12 -
    // 0.25 = 1.25 prints as 1.2E+00, its depth -29.5 as -3.0E+01.
    TEMP[29 * IMA + 11] = 11.25;
    OBSAUS(state, 0, TEMP, 0.0, restart, R, ZKO);
    state.ewscom.QOBERFL = 2500.0;
    state.ewscom.AOBERFL = 0.75;
    OBSAUS(state, 1, TEMP, 1.5, restart, R, ZKO);
    const std::vector<std::string> lines = observation_file();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], " Zeit, Tage oberer_Randfluss, i,k      12.,  30.    ");
    EXPECT_EQ(lines[1], " r,z in Meter  Q_in,kW, A_in,m2    1.2E+00,-3.0E+01");
    EXPECT_EQ(lines[2], std::string(165, '-'));
    EXPECT_EQ(lines[3], " 1.50000E+00    2.50E+00  7.50E-01    1.12500E+01");
    EXPECT_EQ(lines[3].substr(15, 9), " 2.50E+00");
}

TEST_F(ObservationFileTest, FurtherPointsFollowInTheirFields) {
    point(1, 12.0, 30.0);
    point(2, 3.0, 1.0);
    TEMP[29 * IMA + 11] = 11.25;
    TEMP[2] = -3.5;
    OBSAUS(state, 0, TEMP, 0.0, restart, R, ZKO);
    state.ewscom.QOBERFL = 2500.0;
    state.ewscom.AOBERFL = 0.75;
    OBSAUS(state, 1, TEMP, 1.5, restart, R, ZKO);
    // A second step adds one record and no new header: 3 + 2 = 5 lines.
    OBSAUS(state, 1, TEMP, 2.0, restart, R, ZKO);
    const std::vector<std::string> lines = observation_file();
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], " Zeit, Tage oberer_Randfluss, i,k      12.,  30.          3.,   1.    ");
    EXPECT_EQ(lines[1], " r,z in Meter  Q_in,kW, A_in,m2    1.2E+00,-3.0E+01  1.2E-01,-5.0E-01");
    EXPECT_EQ(lines[3], " 1.50000E+00    2.50E+00  7.50E-01    1.12500E+01   -3.50000E+00   ");
    EXPECT_EQ(lines[4].substr(0, 12), " 2.00000E+00");
}

TEST_F(ObservationFileTest, NoPointsNoFile) {
    OBSAUS(state, 0, TEMP, 0.0, restart, R, ZKO);
    OBSAUS(state, 1, TEMP, 1.0, restart, R, ZKO);
    EXPECT_FALSE(state.units.is_open(UNIT_OBSERVATION_FILE));
    EXPECT_FALSE(std::filesystem::exists("job_pro.obs"));
}

}  // namespace
}  // namespace calvex
