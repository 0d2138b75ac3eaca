// A small MODFLOW-88 style model (basic, block-centred flow, drain and barrier
// files, initial heads on a separate unit) read in the start-up order and
// echoed into the listing. The listing is compared byte for byte with
// fixtures/flow_model/expected.lst (checked by hand against the listing
// layouts when it was made; a regression guard since), and the geometry that
// results is checked by hand.
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "brisol/flowpackages/bas1.h"
#include "brisol/flowpackages/bcf2.h"
#include "brisol/flowpackages/drn1.h"
#include "brisol/flowpackages/grid_geometry.h"
#include "brisol/flowpackages/hfb1.h"
#include "flow_test_support.h"

namespace {

using flowtest::FlowTest;
using flowtest::LISTING;

const flowtest::fs::path FIXTURE = flowtest::fs::path(TEST_SOURCE_DIR) / "fixtures" / "flow_model";

std::string file_text(const flowtest::fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

using FlowModel = FlowTest;

TEST_F(FlowModel, ReadAndEchoedInStartUpOrder) {
    // The units the job file list gives the model files.
    constexpr int INBAS = 1, IBCF = 11, IDRN = 13, IHFB = 18, IHEADS = 33;
    input(INBAS, "model.bas", file_text(FIXTURE / "model.bas"));
    input(IBCF, "model.bcf", file_text(FIXTURE / "model.bcf"));
    input(IDRN, "model.drn", file_text(FIXTURE / "model.drn"));
    input(IHFB, "model.hfb", file_text(FIXTURE / "model.hfb"));
    input(IHEADS, "heads.dat", file_text(FIXTURE / "heads.dat"));

    std::string heading;
    int NPERmod = 0, ITMUNI = 0, NCOL = 0, NROW = 0, NLAY = 0, NODES = 0;
    double TOTIM = -1.0, SECPERUNIT = 0.0;
    std::array<int, 24> IUNIT{};
    brisol::BAS1DEF(state, heading, NPERmod, ITMUNI, TOTIM, NCOL, NROW, NLAY, NODES, INBAS,
                    LISTING, IUNIT, SECPERUNIT);
    state.STEUERCOM.NCOL = NCOL;
    state.STEUERCOM.NROW = NROW;
    state.STEUERCOM.NLAY = NLAY;
    ASSERT_EQ(NODES, 24);
    EXPECT_EQ(SECPERUNIT, 86400.0);

    int ISTRT = 0;
    brisol::BAS1ALLOC(state, INBAS, ISTRT, LISTING);
    int ISS = 0, IBCFCB = 0, IWDFLG = 0, KB = 0, KT = 0;
    double HDRY = 0.0;
    char FLOWMODE = 'c';
    std::array<int, 200> LAYCON{};
    brisol::BCF2ALLOC(state, IUNIT[0], ISS, LISTING, IBCFCB, IWDFLG, NLAY, KB, KT, HDRY, FLOWMODE,
                      0, LAYCON);
    int NDRAIN = 0, MXDRN = 0, IDRNCB = 0, NHFB = 0;
    brisol::DRN1ALLOC(state, NDRAIN, MXDRN, IUNIT[2], LISTING, IDRNCB);
    brisol::HFB1ALLOC(state, NHFB, IUNIT[15], LISTING);

    const std::size_t n = std::size_t(NODES), nlay = std::size_t(NLAY);
    const std::size_t nrow = std::size_t(NROW), ncol = std::size_t(NCOL);
    const std::size_t nbar = std::size_t(5 * NHFB);
    std::vector<int> IBOUND(n), IOFLG(13 * nlay);
    std::vector<double> HNEW(n), STRT(n), HOLD(n), SC1(n), HY(n), TRAN(n), VCONT(n), DELR(n),
        DELC(n), BOT(n), TOP(n), SC2(n), TRPY(nlay), CCFAC(n), CRFAC(n), YROW(nrow), XCOL(ncol),
        BARRIERS(nbar);
    double HNOFLO = 0.0;
    int IHEDFM = 0, IDDNFM = 0, IHEDUN = 0, IDDNUN = 0;
    const std::array<int, 9> printunits{};
    std::array<int, 200> NBARLAY{};
    brisol::BAS1READ(state, IBOUND, HNEW, STRT, HOLD, ISTRT, INBAS, heading, NCOL, NROW, NLAY,
                     NODES, IOFLG, IUNIT[11], LISTING, HNOFLO, IBOUND, 0,
                     {IHEDFM, IDDNFM, IHEDUN, IDDNUN, printunits});
    brisol::BCF2READ(state, IBOUND, HNEW, SC1, HY, TRAN, VCONT, DELR, DELC, BOT, TOP, SC2, TRPY,
                     IUNIT[0], ISS, NCOL, NROW, NLAY, LISTING, IWDFLG, LAYCON);
    brisol::HFB1READ(state, BARRIERS, IUNIT[15], NLAY, LISTING, NHFB, LAYCON, NBARLAY);
    brisol::DZCHECK(state, YROW, XCOL, DELC, DELR, HY, CCFAC, CRFAC, TRPY, TOP, BOT, BARRIERS, NHFB,
                    LISTING, IBOUND, NBARLAY);

    EXPECT_EQ(listing(), flowtest::file_records(FIXTURE / "expected.lst"));
    EXPECT_EQ(console(), std::vector<std::string>{" MODEL TIME UNIT IS DAYS"});

    // By hand: the cell (1,3,4) has no conductance and is eliminated; the
    // no-flow cell keeps the no-flow head; start heads kept.
    auto at = [&](int k, int i, int j) { return std::size_t(((k - 1) * NROW + (i - 1)) * NCOL + (j - 1)); };
    EXPECT_EQ(IBOUND[at(1, 3, 4)], 0);
    EXPECT_EQ(HNEW[at(1, 3, 4)], 888.8800048828125);
    EXPECT_EQ(HNEW[at(1, 2, 2)], 999.99);
    EXPECT_EQ(STRT, HOLD);
    EXPECT_EQ(HOLD[at(2, 3, 4)], 99.8);
    // Layer 1 from 100 down to 80, layer 2 (variable thickness) 30 below it.
    EXPECT_EQ(TOP[at(1, 1, 1)], 90.0);
    EXPECT_EQ(BOT[at(1, 1, 1)], 20.0);
    EXPECT_EQ(TOP[at(2, 1, 1)], 65.0);
    EXPECT_EQ(BOT[at(2, 1, 1)], 30.0);
    // Storage capacities: coefficient x DELR x DELC.
    EXPECT_DOUBLE_EQ(SC1[at(1, 1, 2)], 1.0E-4 * 20.0 * 50.0);
    // Coordinates: rows of 50 (from the outer edge of row 3), columns 10 20 20 10.
    EXPECT_EQ(YROW, (std::vector<double>{125.0, 75.0, 25.0}));
    EXPECT_EQ(XCOL, (std::vector<double>{5.0, 20.0, 40.0, 55.0}));
    // Barrier in layer 1 between (2,2) and (2,3): DELR 20, HY 5: T = 0.25,
    // factor 0.01 / 0.26; in layer 2 between rows 1 and 2 of column 4:
    // DELC 50, HY 2: T = 0.04, factor 0.001 / 0.041.
    EXPECT_NEAR(CRFAC[at(1, 2, 2)], 0.01 / 0.26, 1e-15);
    EXPECT_NEAR(CCFAC[at(2, 1, 4)], 0.001 / 0.041, 1e-15);
}

}  // namespace
