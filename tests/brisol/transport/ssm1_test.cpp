// SSM1RP over three stress periods and the end of the file: the recharge
// array, constant-concentration cells set and released, point lines matched to
// the list records (two wells in one cell), the unmatched messages and the
// first-period warning.
#include "brisol/transport/ssm1.h"

#include <algorithm>
#include <string>
#include <vector>

#include "brisol/transport/btn.h"
#include "tests/brisol/flowpackages/flow_test_support.h"

namespace {

using flowtest::FlowTest;
using flowtest::LISTING;

constexpr int UNIT = 2029;
constexpr std::size_t WELL = 24, LIST = 8;  // record lengths with one quantity

std::string point(int k, int i, int j, const char* c, int t) {
    char record[64];
    std::snprintf(record, sizeof record, "%10d%10d%10d%10s%10d\n", k, i, j, c, t);
    return record;
}

class MixingPeriods : public FlowTest {
  protected:
    void SetUp() override {
        FlowTest::SetUp();
        auto& sc = state.STEUERCOM;
        sc.NCOL = 3;
        sc.NROW = 2;
        sc.NLAY = 1;
        sc.NCELL = 6;
        sc.N_comptot = 1;
        sc.NWELLS = 3;
        sc.NBOUND = 1;
        sc.NRIVER = 1;
        sc.NDRAIN = 0;
        state.PAKETCOM.IOUT = LISTING;
        state.PAKETCOM.RCHON = true;
        state.SCHALTER.TRANS = 'y';
        const double w[3][3] = {{1, 1, 2}, {-1, 1, 2}, {1, 2, 3}};  // two wells in cell (1,1,2)
        for (int r = 0; r < 3; ++r)
            std::copy(w[r], w[r] + 3, wells.begin() + std::ptrdiff_t(r * WELL));
        const double g[3] = {-1, 2, 1};  // a gas boundary: negative layer
        std::copy(g, g + 3, ghb.begin());
        const double v[3] = {1, 2, 2};
        std::copy(v, v + 3, rivers.begin());
        icbund = {1, 1, 0, -1, 1, 1};
    }
    void period(int kper) {
        brisol::SSM1RP(state, UNIT, LISTING, kper, crch, cevt, wells, ghb, drains, rivers, {},
                       icbund, cnew, cold, {}, {}, {}, {}, {});
    }
    bool listed(const std::vector<std::string>& records, const std::string& r) {
        return std::find(records.begin(), records.end(), r) != records.end();
    }

    std::vector<double> crch = std::vector<double>(6), cevt = std::vector<double>(6, -5.0),
                        wells = std::vector<double>(3 * WELL), ghb = std::vector<double>(LIST),
                        drains = std::vector<double>(LIST), rivers = std::vector<double>(LIST),
                        cnew = std::vector<double>(6), cold = std::vector<double>(6);
    std::vector<int> icbund;
};

TEST_F(MixingPeriods, ThreePeriodsAndTheEndOfTheFile) {
    input(UNIT, "model.ssm",
          // Period 1: recharge 1000 g/kg, seven points.
          "         0\n         0    1000.0" + std::string(20, ' ') + "        -1\n         8\n" +
              point(1, 1, 1, "1000.0", 1) + point(1, 1, 2, "100.0", 2) +
              point(1, 1, 2, "200.0", 2) + point(1, 1, 2, "300.0", 2) + point(1, 2, 1, "50.0", 5) +
              point(1, 1, 3, "10.0", 3) + point(1, 1, 1, "10.0", 4) + point(1, 1, 3, "0.0", 2) +
              // Period 2: recharge reused, no points; then constant heads outside and on a passive
              // cell.
              "        -1\n         0\n" +
              // Period 3: recharge reused, points reused.
              "        -1\n        -1\n");
    period(1);
    EXPECT_EQ(crch, std::vector<double>(6, 1.0));
    EXPECT_EQ(cevt, std::vector<double>(6, -5.0));  // evapotranspiration is off
    EXPECT_EQ(icbund[0], brisol::ICBUND_CONSTANT);
    EXPECT_EQ(cnew[0], 1.0000000474974513);
    EXPECT_EQ(cold[0], 1.0000000474974513);
    EXPECT_EQ(wells[5], 100.0 * double(0.001f));
    EXPECT_EQ(wells[WELL + 5], 200.0 * double(0.001f));  // the second well of the cell
    EXPECT_EQ(wells[2 * WELL + 5], 0.0);
    EXPECT_EQ(ghb[6], 50.0 * double(0.001f));
    EXPECT_EQ(rivers[7], 0.0);  // (1,1,1) matches no river record
    EXPECT_EQ(state.ZEITCOM.NSS, 8);
    std::vector<std::string> all = listing();
    EXPECT_TRUE(
        listed(all, " CONCENTRATION OF RECHARGE FLUXES WILL BE READ IN STRESS PERIOD    1"));
    EXPECT_TRUE(listed(all, "       NO    LAYER   ROW   COLUMN   CONCENTRATION       TYPE"));
    EXPECT_TRUE(
        listed(all, "       1       1       1       1       1.000000         CONSTANT HEAD  "));
    EXPECT_TRUE(
        listed(all, "       5       1       2       1      0.5000000E-01     HEAD DEP BOUND "));
    // The third well line finds both records of the cell taken.
    const std::vector<std::string> well_error{
        "", " ERROR in SSM1RP: difference in flow-WELL and transport-WELL, nwells =    3",
        " layer k =   1  row i =   1  column j =   2"};
    EXPECT_NE(std::search(all.begin(), all.end(), well_error.begin(), well_error.end()), all.end());
    EXPECT_TRUE(listed(
        all, " ERROR in SSM1RP: difference in flow-RIVER and transport-RIVER, nriver =    1"));
    EXPECT_EQ(std::count(all.begin(), all.end(), well_error[1]),
              1);  // the well line with c = 0: no message
    EXPECT_TRUE(std::none_of(all.begin(), all.end(), [](const std::string& r) {
        return r.find("DRAIN") != std::string::npos && r.find("ERROR") != std::string::npos;
    }));
    // First period, fewer matched lines than flow records: the warning.
    const std::vector<std::string> warning{
        "***** WARNING: In file name.ss3 / name.ssm less sources/sinks than in flow-data !",
        "     Wells    - flow:    3,  transport:    2",
        "     GHB      - flow:    1,  transport:    1",
        "     River    - flow:    1,  transport:    0",
        "     Drain    - flow:    0,  transport:    0",
        " CHECK it at minimum for the first stress period  or go on !"};
    EXPECT_NE(std::search(all.begin(), all.end(), warning.begin(), warning.end()), all.end());
    EXPECT_NE(std::search(console().begin(), console().end(), warning.begin(), warning.end()),
              console().end());

    // Period 2: n = 0 releases the constant-concentration cell.
    std::size_t before = listing().size();
    period(2);
    EXPECT_EQ(icbund[0], 1);
    EXPECT_EQ(state.ZEITCOM.NSS, 0);
    EXPECT_EQ(listing_from(before),
              (std::vector<std::string>{
                  "", " CONCENTRATION OF RECHARGE FLUXES REUSED FROM LAST STRESS PERIOD", "",
                  " NO. OF POINT SINKS/SOURCES OF SPECIFIED CONCENTRATIONS =    0 IN STRESS PERIOD "
                  "   2"}));
    // Period 3: n < 0 keeps everything, a set constant cell included.
    icbund[4] = brisol::ICBUND_CONSTANT;
    before = listing().size();
    period(3);
    EXPECT_EQ(icbund[4], brisol::ICBUND_CONSTANT);
    EXPECT_EQ(listing_from(before).back(),
              " POINT SINKS/SOURCES OF SPECIFIED CONCENTRATION REUSED FROM LAST STRESS PERIOD");
    // The end of the file: nothing is read or changed.
    before = listing().size();
    period(4);
    EXPECT_EQ(listing().size(), before);
    EXPECT_EQ(crch, std::vector<double>(6, 1.0));
}

TEST_F(MixingPeriods, ConstantHeadsOutsideTheGridOrOnPassiveCellsAndOtherTypes) {
    state.STEUERCOM.SHELLMODE = 1;
    state.PAKETCOM.RCHON = false;
    input(UNIT, "model.ssm",
          "         4\n" + point(1, 3, 1, "5.0", 1) + point(1, 1, 3, "5.0", 1) +
              point(1, 2, 1, "7.0", 1) + point(1, 2, 2, "9.0", 7));
    cnew[3] = cold[3] = -1.0;
    period(2);
    EXPECT_EQ(cnew[3],
              7.0 * double(1.0e-6f));  // a fixed-value cell takes the value, keeps its code
    EXPECT_EQ(cold[3], 7.0 * double(1.0e-6f));
    EXPECT_EQ(icbund[3], -1);
    EXPECT_EQ(icbund[2], 0);
    const std::vector<std::string> all = listing();
    const std::vector<std::string> outside{
        "", " ERROR in SSM1RP: constant head  line outside the grid, not applied:",
        "  layer k =   1  row i =   3  column j =   1"};
    const std::vector<std::string> passive{
        "", " ERROR in SSM1RP: constant head  boundary at the passive cell:",
        "  layer k =   1  row i =   1  column j =   3"};
    EXPECT_NE(std::search(all.begin(), all.end(), outside.begin(), outside.end()), all.end());
    EXPECT_NE(std::search(all.begin(), all.end(), passive.begin(), passive.end()), all.end());
    EXPECT_TRUE(
        listed(all, "       4       1       2       2      0.9000000E-05                    "));
    // Not the first period: no warning.
    EXPECT_FALSE(listed(all, " CHECK it at minimum for the first stress period  or go on !"));
}

}  // namespace
