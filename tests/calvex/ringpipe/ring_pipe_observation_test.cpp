// The observation file of technology r: the four header records and the
// step lines for one and three points, byte for byte, with points in the
// outer grid, in the angular zone and with an angular cell outside 1..JMA.
#include "calvex/ringpipe/ring_pipe_observation.h"

#include "calvex/ringpipe/ring_pipe_arrays.h"
#include "calvex/utube/observation_file.h"
#include "calvex_test_support.h"

namespace calvex::ringpipe {
namespace {

class RingObservationTest : public test::JobFolderTest {
  protected:
    // ima 15, kma 4, JMA 4, IRING 5; radius 0.1 i m, depth -2 k m; outer
    // temperatures 10 i + k, ring temperatures 100 j + 10 i + k.
    void SetUp() override {
        test::JobFolderTest::SetUp();
        EWSCOMR& r = state.ewscomr;
        r.ima = 15;
        r.kma = 4;
        r.JMA = 4;
        r.IRING = 5;
        r.LJOBR = 9;  // "ring_h2o" + ".sav"
        r.QEISP = 2500.0;
        r.AEIS = 3.25;
        const GridIndex g(r);
        T.assign(g.cells() + g.ring_cells(), 0.0);
        R.assign(g.cells(), 0.0);
        Z.assign(g.cells(), 0.0);
        for (int k = 1; k <= 4; ++k)
            for (int i = 1; i <= 15; ++i) {
                T[g.cell(i, k)] = 10.0 * i + k;
                R[g.cell(i, k)] = 0.1 * i;
                Z[g.cell(i, k)] = -2.0 * k;
                if (i <= 5)
                    for (int j = 1; j <= 4; ++j) T[g.ring(j, i, k)] = 100.0 * j + 10.0 * i + k;
            }
    }
    std::vector<std::string> file() {
        state.units.close(UNIT_OBSERVATION_FILE);
        return test::read_records("ring_h2o.obs");
    }
    State state;
    std::vector<double> T, R, Z;
};

TEST_F(RingObservationTest, OnePointOfTheOuterGrid) {
    EWSCOMR& r = state.ewscomr;
    r.NOBS = 1;
    r.OBSPUNKTR[0] = {12.0, 3.0, 0.0};
    OBSAUSR(state, 0, T, 0.0, "ring_h2o.sav", R, Z);
    OBSAUSR(state, 1, T, 1.5, "ring_h2o.sav", R, Z);
    const std::vector<std::string> lines = file();
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0],
              "  Wenn Observationspunkt innerhalb Winkeldiskretisierung: Daten im Ringrohr oder "
              "Mitte zwischen Ringrohren !");
    EXPECT_EQ(lines[1], " Zeit, Tage oberer_Randfluss, i,k      12., 3.      ");
    EXPECT_EQ(lines[2], " r,z in Meter  Q_in,kW, A_in,m2    1.2E+00,-6.0E+00");
    EXPECT_EQ(lines[3], std::string(165, '-'));
    EXPECT_EQ(lines[4], " 1.50000E+00    2.50E+00  3.25E+00    1.23000E+02");
}

TEST_F(RingObservationTest, ThreePointsInsideAndOutsideTheAngularZone) {
    EWSCOMR& r = state.ewscomr;
    r.NOBS = 3;
    r.OBSPUNKTR[0] = {6.0, 1.0, 0.0};  // outer grid: 61
    r.OBSPUNKTR[1] = {3.0, 2.0, 2.0};  // ring pipe cell: 200 + 30 + 2
    r.OBSPUNKTR[2] = {4.0, 4.0, 9.0};  // angular cell beyond JMA: 0
    OBSAUSR(state, 0, T, 0.0, "ring_h2o.sav", R, Z);
    OBSAUSR(state, 1, T, 2.0, "ring_h2o.sav", R, Z);
    const std::vector<std::string> lines = file();
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[1],
              " Zeit, Tage oberer_Randfluss, i,k       6., 1.            3., 2.            4., 4. "
              "     ");
    EXPECT_EQ(lines[2],
              " r,z in Meter  Q_in,kW, A_in,m2    6.0E-01,-2.0E+00  3.0E-01,-4.0E+00  4.0E-01,"
              "-8.0E+00");
    EXPECT_EQ(lines[4],
              " 2.00000E+00    2.50E+00  3.25E+00    6.10000E+01    2.32000E+02       "
              "0.00000E+00   ");
}

}  // namespace
}  // namespace calvex::ringpipe
