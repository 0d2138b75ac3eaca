// A fixture job of three stress periods (every well kind with a probe file,
// drains, lake rows before the river reaches, head-dependent boundaries,
// cyclic recharge to the highest active cells, evapotranspiration, constant
// heads in line and block form, calibration points) read by the start-up's
// flow part and then period by period by STRESSINPUT. The listing from the
// first period on is compared byte for byte with
// fixtures/stress_periods/expected.lst, which was checked by eye against the
// listing layouts when it was made (a regression guard since); the stored
// values that matter are checked by hand.
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "brisol/control/start_up.h"
#include "brisol/flowpackages/stress_input.h"
#include "brisol/model/well_record.h"
#include "stress_test_support.h"

namespace {

namespace fs = flowtest::fs;
const fs::path FIXTURE = fs::path(TEST_SOURCE_DIR) / "fixtures" / "stress_periods";

std::string file_text(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The routines of other subsystems, recorded instead of run.
std::vector<std::string> calls;
void no_restart(brisol::State&, int, double&, int&) {
    calls.push_back("SAVFILE");
}
void no_ssm(brisol::State&, int, int, int kper) {
    calls.push_back("SSM1RP " + std::to_string(kper));
}
void no_ipins4(brisol::State&, int kper, int) {
    calls.push_back("IPINS4 " + std::to_string(kper));
}
void no_mean(brisol::State&) {
    calls.push_back("SRCCMEAN");
}
void no_probes(brisol::State&, int, int, int kper, double) {
    calls.push_back("q3d_lesen " + std::to_string(kper));
}

class StressPeriods : public flowtest::FlowTest {
  protected:
    void open_model_files() {
        const std::pair<int, const char*> files[] = {
            {1, "model.bas"},  {11, "model.bcf"}, {12, "model.wel"}, {13, "model.drn"},
            {14, "model.riv"}, {15, "model.evt"}, {17, "model.ghb"}, {18, "model.rch"},
            {20, "name.ch"},   {22, "model.cal"}, {590, "model.lak"}};
        for (const auto& [unit, name] : files) input(unit, name, file_text(FIXTURE / name));
        std::ofstream(dir() / "ews.3", std::ios::binary) << file_text(FIXTURE / "ews.3");
        ASSERT_EQ(
            units().open(3001, (dir() / "ews_total.dat").string(), common::OpenStatus::replace), 0);
        ASSERT_EQ(
            units().open(3002, (dir() / "ews_alle.dat").string(), common::OpenStatus::replace), 0);
    }

    // The flow part of the start-up, with the job control values of a
    // liquid model with one component and heat.
    void start_up() {
        auto& s = state;
        s.PAKETCOM.INBAS = 1;
        s.PAKETCOM.IOUT = flowtest::LISTING;
        s.STEUERCOM.LSTUNIT = flowtest::LISTING;
        s.PAKETCOM.LAKEUNIT = 590;
        s.NAMENCOM.INPATH = dir().string() + "/";
        s.STEUERCOM.NINPATH = int(s.NAMENCOM.INPATH.size()) + 1;
        const std::string heading = brisol::basic_package_definition(s);
        brisol::allocate_component_names(s);
        s.STEUERCOM.N_ncomp = 1;
        s.STEUERCOM.IHEAT = 1;
        s.STEUERCOM.N_comptot = 2;
        s.STEUERCOM.IDUAL = 0;
        s.STEUERCOM.NPhase = 0;
        s.SCHALTER.TRANS = 'y';
        s.STOFFDAT.DENS[0] = 1000.0;
        brisol::grid_sizes(s);
        brisol::flow_package_allocation(s);
        brisol::model_arrays(s);
        brisol::flow_input(s, heading);
    }
};

TEST_F(StressPeriods, ThreePeriodsReadInTheirOrder) {
    open_model_files();
    start_up();
    auto& sc = state.STEUERCOM;
    auto& zc = state.ZEITCOM;
    auto& f = state.FELDDESK;
    ASSERT_EQ(state.BILANZCOM.PROBEUNIT, 3001);
    ASSERT_EQ(sc.MXWELL, 6);
    ASSERT_TRUE(units().is_open(7003));
    sc.NLAKE = 2;  // the lake rows come first in the river list
    const std::size_t first = listing().size();

    brisol::StressServices services{no_restart, no_ssm, no_ipins4, no_mean, no_probes};
    calls.clear();
    for (int kper = 1; kper <= 3; ++kper) {
        zc.PERIODNO = kper;
        state.STEUERZUS.SWITCHCOUNT = 0;  // cleared by the time-step driver at every step
        brisol::STRESSINPUT(state, services);
        if (kper == 1) {
            const brisol::WellFields w{2};
            EXPECT_EQ(w.at(f.WELLLIST, 1, w.WHORI()), 50.0);  // max(DELR 10, DELC 50) of its cell
            EXPECT_EQ(w.at(f.WELLLIST, 2, w.WLAY), -2.0);
            EXPECT_EQ(w.at(f.WELLLIST, 3, w.WROW), -2.0);
            EXPECT_EQ(w.at(f.WELLLIST, 4, w.WLINK()), 2.0);
            EXPECT_EQ(w.at(f.WELLLIST, 5, w.WCOL), -4.0);
            EXPECT_EQ(w.at(f.WELLLIST, 5, w.WLINK()), 3.0);
            EXPECT_EQ(sc.NTOTWELL, 2);
            EXPECT_EQ(zc.STEPLEN, 365.25 / 2);
        }
    }
    EXPECT_EQ(calls, (std::vector<std::string>{"IPINS4 1", "SRCCMEAN", "q3d_lesen 1", "IPINS4 2",
                                               "SRCCMEAN", "q3d_lesen 2", "IPINS4 3", "SRCCMEAN",
                                               "q3d_lesen 3"}));
    EXPECT_NEAR(zc.STEPLEN, 730.5, 0.0);
    EXPECT_EQ(sc.NRIVER, 4);
    EXPECT_EQ(sc.NDRAIN, 0);
    EXPECT_EQ(sc.NBOUND, 1);
    EXPECT_EQ(sc.NCHDS, 2);
    EXPECT_EQ(sc.NWELLS, 1);

    const std::vector<std::string> all = listing();
    const std::vector<std::string> from_first(all.begin() + std::ptrdiff_t(first), all.end());
    EXPECT_EQ(from_first, flowtest::file_records(FIXTURE / "expected.lst"));

    // Values behind the listing, by hand: reach 3 raised to its bottom, the
    // cyclic base recharge 2e-8 x 10 x 50 of column 1 (restored into block 1
    // by the reuse of period 3).
    EXPECT_EQ(f.RIVLIST[std::size_t(2 * 9 + 3)], 99.0);
    EXPECT_EQ(f.RECH[0], f.RECH[12]);
    EXPECT_DOUBLE_EQ(f.RECH[12], 2.0E-8 * 10.0 * 50.0);
    EXPECT_EQ(zc.INRECH, -99);
}

}  // namespace
