// The per-cell property update on a 3 x 3 x 2 grid: code 0 and code 10000
// keep the base permeability, the thermal addition worked out by hand (the
// same in a model in seconds and in days), the pressure multiplier, code -2
// raising the base porosity, the vertical conductance 1/(a + b) and the
// freezing switch of the liquid model.
#include "brisol/control/cell_property_update.h"

#include <gtest/gtest.h>

#include <cmath>

#include "brisol/model/property_records.h"
#include "brisol/model/well_record.h"

#include "control_test_support.h"

namespace {

using brisol_test::ControlTest;

class CellUpdate : public ControlTest {
  protected:
    static constexpr std::size_t n = 18;
    void SetUp() override {
        ControlTest::SetUp();
        fill();
    }
    // The grid's arrays and values, as every test starts from them.
    void fill() {
        auto& s = state();
        s.STEUERZUS.PTFVALUE.fill(0.0);
        s.STEUERZUS.PTFOPTIONS = "     ";
        auto& sc = s.STEUERCOM;
        sc.NCOL = 3, sc.NROW = 3, sc.NLAY = 2, sc.NCELL = int(n);
        sc.NPhase = 0, sc.N_ncomp = 0, sc.IHEAT = 1, sc.N_comptot = 1, sc.NCELLCOMP = int(n);
        sc.JOBCTL = 99;
        s.STOFFDAT.DENS[0] = 1000.0;
        s.STOFFDAT.VISC[0] = 0.001;
        auto& f = s.FELDDESK;
        f.PERM.assign(4 * n, 0.0);
        for (std::size_t x = 0; x < n; ++x) f.PERM[x] = 5e-12, f.PERM[n + x] = 1e-12;
        for (std::size_t x = 0; x < n; ++x) f.PERM[2 * n + x] = 3.0, f.PERM[3 * n + x] = 4.0;
        f.CELLCODES.assign(4 * n, 0);
        f.IBOUND.assign(n, 1);
        f.SC2.assign(2 * n, 0.2);
        f.HNEW.assign(n, 2e5);
        f.CONC.assign(n, 10.0);
        f.STRT.assign(2 * n, 0.0);
        for (std::size_t x = 0; x < n; ++x) f.STRT[n + x] = 10.0;
        f.ZCENTRE.assign(n, -5.0);
        f.THICK.assign(n, 2.0);
        f.VCONT.assign(2 * n, 0.0);
        f.DIFFUS.assign(2 * n, 2.0);
        f.TFREEZE.assign(n, 0.0);
        f.FELD106.assign(n, 0.0);
        f.RPDOM.assign(n, 1);
    }
    brisol::FELDDESK& f() { return state().FELDDESK; }
};

TEST_F(CellUpdate, CodeZeroAndTenThousandKeepTheBasePermeability) {
    f().CELLCODES[2 * n + 4] = 10000;
    brisol::cell_property_update(state());
    for (std::size_t x = 0; x < n; ++x) {
        EXPECT_EQ(f().PERM[x], 1e-12) << x;
        if (x == 4) continue;
        EXPECT_EQ(f().PERM[2 * n + x], 1.0);
        EXPECT_EQ(f().PERM[3 * n + x], 0.0);
    }
    EXPECT_EQ(f().PERM[2 * n + 4], 3.0);  // not evaluated
}

TEST_F(CellUpdate, ThermalAdditionIsTheSameInSecondsAndDays) {
    // dT = 10 - 2 = 8, w = 8 P7 P8 = 8e-4 m, B = P10 w^3/(12 P8)/KF.
    for (double secs : {1.0, 86400.0}) {
        fill();
        state().STEUERCOM.SECPERUNIT = secs;
        state().STEUERZUS.PTFOPTIONS = "t    ";
        auto& P = state().STEUERZUS.PTFVALUE;
        P[6] = 1e-3, P[7] = 0.1, P[8] = 1.0, P[9] = 1.0;  // P7, P8, P9, P10
        f().CELLCODES[2 * n + 4] = 10;
        f().CONC[4] = 2.0;
        f().PERM[2 * n + 4] = 1.0;
        brisol::cell_property_update(state());
        const double w = 8.0 * 1e-3 * 0.1;
        const double B = w * w * w / (12.0 * 0.1) / 1e-12;
        EXPECT_NEAR(f().PERM[3 * n + 4], B, 1e-9 * B);
        EXPECT_NEAR(f().PERM[4], 1e-12 * (1.0 + B), 1e-9 * 1e-12 * B);
    }
    // P8 = 0: no thermal addition (the stored one stays).
    fill();
    state().STEUERZUS.PTFOPTIONS = "t    ";
    state().STEUERZUS.PTFVALUE[6] = 1e-3;
    f().CELLCODES[2 * n + 4] = 10;
    f().CONC[4] = 2.0;
    brisol::cell_property_update(state());
    EXPECT_EQ(f().PERM[3 * n + 4], 4.0);
}

TEST_F(CellUpdate, PressureMultiplierAndBasePorosity) {
    // Liquid model: pS = (0 - (-5)) 9.81 rho + 1e5 Pa = about 1.49 bar; the
    // neighbours' pressure 2 bar exceeds v = max(pS, P2 + 1) with P2 = 0, so
    // co = (2 - pS)/P5 and A = co^2 P4' exp(0).
    state().STEUERZUS.PTFOPTIONS = "p    ";
    auto& P = state().STEUERZUS.PTFVALUE;
    P[4] = 0.1;
    f().CELLCODES[2 * n + 4] = -2;
    f().SC2[4] = 0.3;
    brisol::cell_property_update(state());
    EXPECT_EQ(f().SC2[n + 4], 0.3);  // base porosity raised (code -2)
    EXPECT_EQ(f().PERM[2 * n + 4], 3.0);  // negative code: the pressure part needs FC > 0
    f().CELLCODES[2 * n + 4] = 1;
    brisol::cell_property_update(state());
    const double A = f().PERM[2 * n + 4];
    EXPECT_GT(A, 1.0);
    EXPECT_NEAR(f().PERM[4], 1e-12 * (A + 4.0), 1e-24);
    // pS above pmax: the multiplier stays.
    f().PERM[2 * n + 4] = 3.0;
    for (double& s : f().STRT) s = 0.0;
    for (std::size_t x = 0; x < n; ++x) f().STRT[x] = 100.0;
    brisol::cell_property_update(state());
    EXPECT_EQ(f().PERM[2 * n + 4], 3.0);
}

TEST_F(CellUpdate, VerticalConductanceAndFreezingSwitch) {
    f().VCONT[n + 4] = 1.0;  // recompute the pair of cell 5 and cell 14
    f().CELLCODES[2 * n + 13] = 10000;
    f().CELLCODES[n + 13] = 1;
    f().CONC[13] = -5.0;
    brisol::cell_property_update(state());
    EXPECT_DOUBLE_EQ(f().VCONT[4], 1.0 / (1.0 / 1e-12 + 1.0 / 1e-12));
    EXPECT_EQ(f().VCONT[5], 0.0);
    EXPECT_EQ(f().IBOUND[13], 0);
    EXPECT_EQ(f().CELLCODES[3 * n + 13], 1);
    EXPECT_EQ(state().STEUERZUS.SWITCHCOUNT, 1);
    f().CONC[13] = 5.0;
    brisol::cell_property_update(state());
    EXPECT_EQ(f().IBOUND[13], 1);
    EXPECT_EQ(f().CELLCODES[3 * n + 13], 0);
}

}  // namespace

namespace {

// Log-linear spreading: a cell at d = R/2 gets sqrt(K Kw); a vertical well
// spreads in its layer, a horizontal one along its column.
TEST_F(CellUpdate, SpreadingAroundVerticalAndHorizontalWells) {
    for (double hori : {0.0, 10.0}) {
        fill();
        auto& s = state();
        s.STEUERZUS.PTFVALUE[12] = 2.0;
        s.PAKETCOM.WELLON = true;
        s.STEUERCOM.NWELLS = 1;
        const brisol::WellFields wf{1};
        f().WELLLIST.assign(std::size_t(wf.length()), 0.0);
        wf.at(f().WELLLIST, 1, brisol::WellFields::WLAY) = 1;
        wf.at(f().WELLLIST, 1, brisol::WellFields::WROW) = 2;
        wf.at(f().WELLLIST, 1, brisol::WellFields::WCOL) = 2;
        wf.at(f().WELLLIST, 1, wf.WHORI()) = hori;
        f().DELR = {0.5, 1.5, 2.5};
        f().DELC = {2.5, 1.5, 0.5};
        f().ZCENTRE.assign(n, -0.5);
        for (std::size_t x = 9; x < n; ++x) f().ZCENTRE[x] = -1.5;
        f().CELLCODES[2 * n + 4] = 1;  // the well's cell: K = 1e-12 (3 + 4) = 7e-12
        f().PERM[2 * n + 4] = 100.0, f().PERM[3 * n + 4] = 0.0;
        brisol::cell_property_update(state());
        const double Kw = 1e-10, half = std::sqrt(1e-12 * Kw);
        EXPECT_DOUBLE_EQ(f().PERM[4], Kw);
        if (hori <= 0.0) {
            EXPECT_NEAR(f().PERM[3], half, 1e-9 * half);   // d = 1 of R = 2, same layer
            const double corner = 1e-12 * std::pow(100.0, 1.0 - std::sqrt(2.0) / 2.0);
            EXPECT_NEAR(f().PERM[0], corner, 1e-9 * corner);  // d = sqrt 2
            EXPECT_EQ(f().PERM[13], 1e-12);                // layer below untouched
        } else {
            EXPECT_NEAR(f().PERM[13], half, 1e-9 * half);  // d = 1 below
            EXPECT_EQ(f().PERM[3], 1e-12);
        }
    }
}

}  // namespace

namespace {

// The freezing switch of the two-phase model: a cell with mobile water loses
// its liquid code (kept in SAVEDCODE); with immobile gas (Sw >= SWGAS) also its
// gas code, saved negative. Thawing, and a code of 0 later, restore both.
TEST_F(CellUpdate, FreezingSwitchOfTheTwoPhaseModel) {
    for (double sw : {0.5, 0.97}) {
        SCOPED_TRACE(sw);
        fill();
        auto& s = state();
        s.STEUERCOM.NPhase = 2;
        s.STEUERZUS.SWITCHCOUNT = 0;
        s.properties->SATTAB.SWRES[0] = 0.2;
        s.properties->SATTAB.SWGAS[0] = 0.95;
        f().IBOUND.assign(2 * n, 1);
        f().SWAT.assign(n, sw);
        f().PGAS.assign(n, 2e5);
        f().CELLCODES[2 * n + 13] = 10000;
        f().CELLCODES[n + 13] = 1;
        f().CONC[13] = -5.0;
        const bool immobile = sw >= 0.95;
        brisol::cell_property_update(s);
        EXPECT_EQ(f().IBOUND[13], 0);
        EXPECT_EQ(f().IBOUND[n + 13], immobile ? 0 : 1);
        EXPECT_EQ(f().CELLCODES[3 * n + 13], immobile ? -1 : 1);
        if (immobile) {
            // A code of 0 releases the cell: both codes back from SAVEDCODE.
            f().CELLCODES[2 * n + 13] = 0;
        } else {
            f().CONC[13] = 5.0;
        }
        brisol::cell_property_update(s);
        EXPECT_EQ(f().IBOUND[13], 1);
        EXPECT_EQ(f().IBOUND[n + 13], 1);
        EXPECT_EQ(f().CELLCODES[3 * n + 13], 0);
        EXPECT_EQ(s.STEUERZUS.SWITCHCOUNT, 2);
    }
}

}  // namespace
