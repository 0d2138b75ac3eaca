// The probe coupling file ews.<n>: a file of two periods written by the
// header routine and EWSAUSGABE from a hand-filled sums table compared with
// the golden file that Brisol's reader tests read too; names and notices.
#include "calvex/utube/probe_coupling_file.h"

#include <gtest/gtest.h>

#include "tests/support/test_files.h"
#include "utube_test_support.h"

namespace calvex {
namespace {

class CouplingFileTest : public test::UTubeJobTest {
  protected:
    // nstress 2, kmab 10, ground column 2 of 3, dz1 10 m, nodes -5 .. -95 m,
    // start temperatures 10.0, 10.3, ..., 12.7 °C in column ima.
    void make_grid(int kmab) {
        EWSCOM& e = state.ewscom;
        e.nstress = 2;
        e.kmab = kmab;
        e.kma = kmab;
        e.ima = 3;
        e.NSAEUL = 1;
        e.REINZUG = 5.0;
        e.Tminn = -1.0;
        e.Tmaxx = 17.0;
        e.NSONDE3D = 7;
        e.IMODUS = 1;
        a.ima = 3;
        a.kma = kmab;
        a.DZ.assign(static_cast<std::size_t>(3 * kmab), 10.0);
        a.ZKO.assign(static_cast<std::size_t>(3 * (kmab + 1)), 0.0);
        a.TEMP.assign(static_cast<std::size_t>(3 * kmab), 0.0);
        for (int k = 1; k <= kmab; ++k) {
            a.ZKO[a.cell(2, k)] = -5.0 - 10.0 * (k - 1);
            a.TEMP[a.cell(3, k)] = 10.0 + 0.3 * (k - 1);
        }
        sums.assign(static_cast<std::size_t>(std::max(kmab + 1, 10)) * 7, 0.0);
        JAHRMONAT = {1, 1, 1, 1};
    }
    double& S(int row, int column) { return sums_entry(sums, state.ewscom.kmab, row, column); }

    // One period of length T: layer flows q0 + dq (k - 1) W and temperatures
    // t0 + 0.1 (k - 1) °C as period sums of one counted step, and totals.
    void fill(double T, double q0, double dq, double t0, bool heating,
              const std::array<double, 8>& totals) {
        for (int k = 1; k <= 10; ++k) {
            S(k, heating ? 1 : 5) = (q0 + dq * (k - 1)) * T;
            S(k, 3) = t0 + 0.1 * (k - 1);
        }
        S(11, 3) = 1.0;
        for (int r = 1; r <= 8; ++r) S(r, 7) = r == 7 ? totals[6] : totals[r - 1] * T;
    }

    UTubeArrays a;
    std::vector<double> sums;
    std::vector<int> JAHRMONAT;
};

TEST_F(CouplingFileTest, TwoPeriodsGiveTheGoldenFile) {
    make_grid(10);
    write_coupling_header(state, a);
    double TPERVOR = 0.0;
    fill(2.592e6, 150.0, 10.0, 7.0, true, {1950, 0, 500, 0, 0, 2450, 4.9, 0});
    EWSAUSGABE(state, 2.592e6, TPERVOR, sums, JAHRMONAT, 1);
    EXPECT_EQ(TPERVOR, 2.592e6);
    fill(5.184e6 - 2.592e6, -100.0, -10.0, 14.0, false, {0, -1450, 300, 0, 0, 0, 4.9, 0});
    EWSAUSGABE(state, 5.184e6, TPERVOR, sums, JAHRMONAT, 2);
    state.units.close(UNIT_COUPLING_FILE);
    const std::string golden =
        test_files::read_file(std::filesystem::path(SUPPORT_DIR) / "ews.7");
    EXPECT_EQ(test_files::read_file("ews.7"), golden);
    EXPECT_NE(golden.find("T-E/\xB0" "C"), std::string::npos);
}

TEST_F(CouplingFileTest, NamesAndRerunOverwrites) {
    EXPECT_EQ(coupling_file_name(7), "ews.7");
    EXPECT_EQ(coupling_file_name(42), "ews.42");
    EXPECT_EQ(coupling_file_name(100), "ews.");
    make_grid(10);
    test_files::write_file("ews.7", std::string(5000, '#'));
    write_coupling_header(state, a);
    state.units.close(UNIT_COUPLING_FILE);
    EXPECT_EQ(test_files::read_file("ews.7").find('#'), std::string::npos);
}

TEST_F(CouplingFileTest, NineLayersGiveTheNoticeAndNoBlock) {
    make_grid(9);
    write_coupling_header(state, a);
    double TPERVOR = 0.0;
    EWSAUSGABE(state, 86400.0, TPERVOR, sums, JAHRMONAT, 1);
    state.units.close(UNIT_COUPLING_FILE);
    EXPECT_EQ(state.ewscom.NWARN, 1);
    const auto err = error_file();
    ASSERT_GE(err.size(), 2u);
    EXPECT_EQ(err[1],
              " Zeit:  1.000E+00 d, EWS-Datei kann nur geschrieben werden für mehr als 9 "
              "Schichten !");
    EXPECT_EQ(test::read_records("ews.7").size(), 3u);
}

}  // namespace
}  // namespace calvex
