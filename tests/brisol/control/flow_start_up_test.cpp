// The flow part of the start-up (steps 1 to 8, 10 and 14 to 20) on the bundled
// example jobs: the real flow packages are called with the control records
// and the arrays of FELDDESK. The job control block that comes between is
// stood in for by the records the example's name.rho gives (one test checks
// the stand-in against the real block). Expected values are worked out by hand from the input files.
#include <algorithm>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "brisol/model/array_allocation.h"
#include "brisol/control/start_up.h"
#include "brisol/input/job_control_blocks.h"
#include "control_test_support.h"

namespace {

using brisol_test::ControlTest;
namespace fs = brisol_test::fs;

class FlowStartUp : public ControlTest {
  protected:
    // Copies the example job into the work directory.
    void copy_example(const std::string& name) {
        const fs::path example = fs::path(SUITE_SOURCE_DIR) / "examples/brisol" / name;
        for (const auto& entry : fs::directory_iterator(example))
            fs::copy_file(entry.path(), dir_ / entry.path().filename());
    }

    // The start-up steps around the job control block; `job_control` sets
    // what IPINS1 would read from name.rho.
    void start_up(const std::function<void(brisol::State&)>& job_control) {
        auto& s = state();
        brisol::open_job(s);
        heading_ = brisol::basic_package_definition(s);
        brisol::allocate_component_names(s);
        job_control(s);
        brisol::grid_sizes(s);
        brisol::flow_package_allocation(s);
        brisol::model_arrays(s);
        brisol::flow_input(s, heading_);
    }

    // The listing records from the first one that starts with `first` on.
    std::vector<std::string> listing_from(const std::string& listing, const std::string& first) {
        state().units.close_all();
        const std::vector<std::string> all = lines_of(read_file(listing));
        for (std::size_t i = 0; i < all.size(); ++i)
            if (all[i].rfind(first, 0) == 0) return {all.begin() + std::ptrdiff_t(i), all.end()};
        ADD_FAILURE() << "no record starts with \"" << first << "\"";
        return {};
    }

    // Linear position of cell (layer k, row i, column j) in a cell array.
    std::size_t at(int k, int i, int j) const {
        const auto& sc = state_->STEUERCOM;
        return std::size_t(((k - 1) * sc.NROW + (i - 1)) * sc.NCOL + (j - 1));
    }

    std::string heading_;
};

// aquifer.rho: one tracer, transport on, no heat, one region, liquid model,
// step-control letter c.
void aquifer_job_control(brisol::State& s) {
    s.STEUERCOM.N_ncomp = 1;
    s.STEUERCOM.IHEAT = 0;
    s.STEUERCOM.N_comptot = 1;
    s.STEUERCOM.IDUAL = 0;
    s.STEUERCOM.NPhase = 0;
    s.SCHALTER.TRANS = 'y';
    s.SCHALTER.FLOWALL = 't';
    s.SCHALTER.STEPMODE = 'c';
}

// The real job control block of aquifer.rho sets what the stand-in above sets.
TEST_F(FlowStartUp, JobControlBlockOfTheExampleMatchesTheStandIn) {
    copy_example("drained_aquifer");
    set_answers("\n\n\n\n");
    auto& s = state();
    ASSERT_EQ(run([&] {
                  brisol::open_job(s);
                  heading_ = brisol::basic_package_definition(s);
                  brisol::allocate_component_names(s);
                  brisol::IPINS1(s, s.ZEITCOM.rhoname, s.FELDDESK.COMPNAMES);
              }),
              -1)
        << stop_message_;
    EXPECT_EQ(s.STEUERCOM.N_ncomp, 1);
    EXPECT_EQ(s.STEUERCOM.IHEAT, 0);
    EXPECT_EQ(s.STEUERCOM.N_comptot, 1);
    EXPECT_EQ(s.STEUERCOM.IDUAL, 0);
    EXPECT_EQ(s.STEUERCOM.NPhase, 0);
    EXPECT_EQ(s.SCHALTER.TRANS, 'y');
    EXPECT_EQ(s.SCHALTER.FLOWALL, 't');
    EXPECT_EQ(s.SCHALTER.STEPMODE, 'c');
}

// Regression guard of the listing: golden/drained_aquifer_flow.lst was checked
// record by record against the package layouts when it was made. The arrays
// are checked by hand below.
TEST_F(FlowStartUp, DrainedAquiferIsReadAndEchoedIntoTheListing) {
    copy_example("drained_aquifer");
    set_answers("\n\n\n\n");
    ASSERT_EQ(run([&] { start_up(aquifer_job_control); }), -1) << stop_message_;
    const auto& s = state();
    const auto& sc = s.STEUERCOM;
    const auto& f = s.FELDDESK;

    EXPECT_EQ(listing_from("aquifer.lst", "0Two-layer"),
              lines_of(read_file(fs::path(TEST_SOURCE_DIR) / "golden/drained_aquifer_flow.lst")));
    EXPECT_TRUE(output_has(" MODEL TIME UNIT IS DAYS\n"));

    // Basic package definition and options.
    EXPECT_EQ(heading_.size(), 128u);
    EXPECT_EQ(sc.NCELL, 30);
    EXPECT_EQ(sc.ITMUNI, 4);
    EXPECT_EQ(sc.SECPERUNIT, 86400.0);
    EXPECT_EQ(s.ZEITCOM.NPERmod, 1);
    EXPECT_EQ(s.ZEITCOM.ISTRT, 1);
    // Block-centred flow options: transient, the flow-mode letter untouched,
    // HDRY and the layer types kept in the records.
    EXPECT_EQ(sc.ISS, 0);
    EXPECT_EQ(s.SCHALTER.STEPMODE, 'c');
    EXPECT_EQ(s.SCHALTER.FLOWALL, 't');
    EXPECT_EQ(s.ZEITCOM.HDRY, -1.0E30);
    EXPECT_EQ(sc.LAYCON[0], 3);
    EXPECT_EQ(sc.LAYCON[1], 3);
    EXPECT_EQ(sc.LAYCON[2], 0);
    EXPECT_EQ(sc.MXDRN, 2);
    EXPECT_EQ(sc.NDRAIN, 0);
    EXPECT_TRUE(s.PAKETCOM.IUNIT[2] > 0);
    EXPECT_EQ(sc.NBARRIER, 2);
    EXPECT_EQ(f.BARRIERS.size(), 10u);
    EXPECT_EQ(f.DRNLIST.size(), std::size_t(2 * (1 + 7)));

    // Boundary codes: the no-flow cell as read, the cell without conductances
    // eliminated; heads: HNOFLO at the no-flow cell, 888.88 at the eliminated one.
    EXPECT_EQ(f.IBOUND.size(), 30u);
    EXPECT_EQ(f.IBOUND[at(1, 1, 1)], -1);
    EXPECT_EQ(f.IBOUND[at(1, 3, 2)], 0);
    EXPECT_EQ(f.IBOUND[at(1, 3, 5)], 0);
    EXPECT_EQ(f.IBOUND[at(2, 3, 5)], 1);
    EXPECT_EQ(sc.HNOFLO, -999.99);
    EXPECT_EQ(f.HNEW[at(1, 3, 2)], -999.99);
    EXPECT_EQ(f.HNEW[at(1, 3, 5)], double(888.88f));
    EXPECT_EQ(f.HNEW[at(1, 2, 3)], 12.0);
    EXPECT_EQ(f.HNEW[at(2, 2, 4)], 10.3);
    EXPECT_EQ(f.HOLD[at(1, 3, 2)], 12.0);
    EXPECT_TRUE(std::equal(f.HOLD.begin(), f.HOLD.end(), f.STRT.begin()));
    // Default output control: print head, print drawdown (start heads kept).
    EXPECT_EQ(std::vector<int>(f.LAYINFO.begin(), f.LAYINFO.begin() + 8),
              (std::vector<int>{1, 1, 1, 1, 0, 0, 0, 0}));
    EXPECT_EQ(s.BILANZCOM.IHEDFM, 0);

    // Widths along rows (DELR) in DYCELL, along columns (DELC) in DXCELL.
    EXPECT_EQ(f.DYCELL[at(2, 3, 2)], 20.0);
    EXPECT_EQ(f.DYCELL[at(1, 1, 5)], 10.0);
    EXPECT_EQ(f.DXCELL[at(2, 1, 1)], 50.0);
    // Storage capacities: coefficient x DELR x DELC.
    EXPECT_DOUBLE_EQ(f.SC1[at(1, 1, 2)], 1.0E-4 * 20.0 * 50.0);
    EXPECT_DOUBLE_EQ(f.SC1[at(2, 1, 1)], 1.0E-5 * 10.0 * 50.0);
    EXPECT_DOUBLE_EQ(f.SC2[at(1, 1, 1)], 0.2 * 10.0 * 50.0);
    // Leakance cleared at the no-flow cell.
    EXPECT_EQ(f.VCONT[at(1, 3, 2)], 0.0);
    EXPECT_EQ(f.VCONT[at(1, 3, 3)], 0.01);
    // Layer 1 from 10 down to 0, layer 2 (20 m thick) below it: centre and thickness.
    EXPECT_EQ(f.ZCENTRE[at(1, 2, 2)], 5.0);
    EXPECT_EQ(f.THICK[at(1, 2, 2)], 10.0);
    EXPECT_EQ(f.ZCENTRE[at(2, 2, 2)], -10.0);
    EXPECT_EQ(f.THICK[at(2, 2, 2)], 20.0);
    // Row centres from the outer edge of row 3, column centres from column 1.
    EXPECT_EQ(f.DELC, (std::vector<double>{125.0, 75.0, 25.0}));
    EXPECT_EQ(f.DELR, (std::vector<double>{5.0, 20.0, 40.0, 60.0, 75.0}));
    // Barrier 1, layer 1 between columns 2 and 3 of row 1: DELR 20, HY 5 on
    // both sides, T = 2 x 5 x 5 / (20 x 5 + 20 x 5) = 0.25, factor
    // 0.01 / (0.01 + 0.25) on the column connection (FELD089).
    EXPECT_NEAR(f.FELD089[at(1, 1, 2)], 0.01 / 0.26, 1e-15);
    EXPECT_EQ(f.FELD089[at(1, 2, 2)], 1.0);
    // Barrier 2, layer 2 between rows 3 and 2 of column 4 (stored as 2, 4, 3, 4):
    // DELC 50, HY 2, T = 2 x 2 x 2 / (50 x 2 + 50 x 2) = 0.04, factor
    // 0.002 / 0.042 on the row connection (FELD090).
    EXPECT_NEAR(f.FELD090[at(2, 2, 4)], 0.002 / 0.042, 1e-15);
    EXPECT_EQ(f.FELD090[at(2, 1, 4)], 1.0);
    EXPECT_EQ(std::vector<double>(f.BARRIERS.begin() + 5, f.BARRIERS.end()),
              (std::vector<double>{2.0, 4.0, 3.0, 4.0, 0.002}));
    EXPECT_EQ(sc.NBARLAY[0], 1);
    EXPECT_EQ(sc.NBARLAY[1], 1);
}

// Two-phase models: the gas block of IBOUND holds the liquid codes after the
// block-centred flow package has eliminated the cell without conductances
// (1,3,5) and the thickness check has deactivated the cell whose top is
// lowered to its bottom (1,2,3).
TEST_F(FlowStartUp, GasBlockTakesTheCodesAfterEliminationAndThicknessCheck) {
    copy_example("drained_aquifer");
    std::string bcf = read_file("aquifer.bcf");
    const std::string top = "         0      10.0                            -1\n";
    ASSERT_NE(bcf.find(top), std::string::npos);
    bcf.replace(bcf.find(top), top.size(),
                "        11       1.0(5F10.0)                    -1\n"
                "      10.0      10.0      10.0      10.0      10.0\n"
                "      10.0      10.0       0.0      10.0      10.0\n"
                "      10.0      10.0      10.0      10.0      10.0\n");
    write_file("aquifer.bcf", bcf);
    set_answers("\n\n\n\n");
    ASSERT_EQ(run([&] {
                  start_up([](brisol::State& s) {
                      aquifer_job_control(s);
                      s.STEUERCOM.NPhase = 2;
                  });
              }),
              -1)
        << stop_message_;
    const auto& f = state().FELDDESK;
    const std::size_t n = std::size_t(state().STEUERCOM.NCELL);
    ASSERT_GE(f.IBOUND.size(), 2 * n);
    EXPECT_EQ(f.IBOUND[at(1, 3, 5)], 0);
    EXPECT_EQ(f.IBOUND[at(1, 2, 3)], 0);
    EXPECT_TRUE(std::equal(f.IBOUND.begin(), f.IBOUND.begin() + std::ptrdiff_t(n),
                           f.IBOUND.begin() + std::ptrdiff_t(n)));
}

// liquid_column.rho: one tracer, no heat, one region, liquid, letter c.
// Its block-centred flow file is steady state: the flow-at-all-steps letter
// becomes 's' (the flow-mode letter stays 'c'), no storage is read or formed, and without a barrier package the
// geometry still runs.
TEST_F(FlowStartUp, SteadyStateSetsTheFlowAtAllStepsLetter) {
    copy_example("liquid_column");
    set_answers("\n\n\n\n");
    ASSERT_EQ(run([&] { start_up(aquifer_job_control); }), -1) << stop_message_;
    const auto& s = state();
    const auto& f = s.FELDDESK;
    EXPECT_EQ(s.STEUERCOM.ISS, 1);
    EXPECT_EQ(s.SCHALTER.STEPMODE, 'c');
    EXPECT_EQ(s.SCHALTER.FLOWALL, 's');
    EXPECT_EQ(s.STEUERCOM.NBARRIER, 0);
    EXPECT_EQ(f.BARRIERS.size(), 1u);
    EXPECT_EQ(f.SC1, std::vector<double>(5, 0.0));
    EXPECT_EQ(f.IBOUND, (std::vector<int>{-1, 1, 1, 1, -1}));
    EXPECT_EQ(f.HNEW, (std::vector<double>{10.0, 9.9, 9.8, 9.7, 9.5}));
    // Top 20, bottom -10.
    EXPECT_EQ(f.ZCENTRE, std::vector<double>(5, 5.0));
    EXPECT_EQ(f.THICK, std::vector<double>(5, 30.0));
    EXPECT_EQ(f.DELR, (std::vector<double>{5.0, 15.0, 25.0, 35.0, 45.0}));
    EXPECT_EQ(f.DELC, (std::vector<double>{5.0}));
    const auto listing = listing_from("column.lst", "0BCF2");
    ASSERT_GE(listing.size(), 3u);
    EXPECT_EQ(listing[1], " STEADY-STATE SIMULATION");
    EXPECT_EQ(listing[2], " WETTING CAPABILITY of FL-algorithm IS ACTIVE");
}

}  // namespace
