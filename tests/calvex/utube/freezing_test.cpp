// Tests of the end-of-step update of the ground cells: the latent heat and
// the temperature of a cell in phase change keeping the heat the solve left
// it, the account of a cell held at the freezing point, the heat inflow of
// every cell of a wide grid, and the surface cells with their strict
// 100 W/m2 test and the faces their heat flow counts.
#include "calvex/utube/freezing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "calvex/utube/cell_types.h"
#include "common/simd.h"

#include "utube_test_support.h"

namespace calvex {
namespace {

class FreezingTest : public ::testing::Test {
  protected:
    // ima x kma ground cells of 1 m (R, DR, DZ), porosity 0.2, conductances
    // of 1 W/K on every face, freezing point 0 °C, all at `t`; 6.7 MJ/(m3 K)
    // frozen and thawed, so that a cell's latent heat is 10 K of its
    // sensible heat.
    void grid(int ima, int kma, double t) {
        e.ima = ima;
        e.kma = kma;
        e.NSAEUL = 0;
        e.nstress = 1;
        e.NBAND = 6;
        e.PI = double(3.14159f);
        e.GENAU = 0.01;
        allocate_utube_arrays(e, a);
        for (auto* v : {&a.R, &a.DR, &a.DZ}) std::fill(v->begin(), v->end(), 1.0);
        std::fill(a.POR.begin(), a.POR.end(), 0.2);
        for (auto* v : {&a.CGW, &a.CGF}) std::fill(v->begin(), v->end(), 3350.0);
        for (auto* v : {&a.ROG, &a.ROF}) std::fill(v->begin(), v->end(), 2000.0);
        std::fill(a.LEITW.begin(), a.LEITW.end(), 1.0);
        std::fill(a.ZELLTYP.begin(), a.ZELLTYP.end(), 1);
        for (auto* v : {&a.TEMP, &a.TITER, &a.TALT, &a.TLETZT, &a.TEMP0})
            std::fill(v->begin(), v->end(), t);
        std::fill(a.TGEFR.begin(), a.TGEFR.end(), 0.0);
    }
    void set(int i, int k, double t) { a.TEMP[a.cell(i, k)] = a.TITER[a.cell(i, k)] = t; }
    int& code(int i, int k) { return a.ZELLTYP[a.cell(i, k)]; }
    double& H(int i, int k) { return a.EISDAT[a.cell(i, k)]; }

    EWSCOM e;
    UTubeArrays a;
};

// The step end sums the borehole's latent heat again only where the
// freezing state reports a change: a report of none has to leave TEMP,
// TITER and the latent heats bit for bit (and `before` unwritten), and every
// change is reported, TITER as it was found in `before`.
TEST_F(FreezingTest, ReportsWhetherItChangedACell) {
    struct Case {
        const char* what;
        double T, H;  // cell (2, 2): its temperature and latent heat; the others at 5 °C, thawed
        bool changes;
    };
    const Case cases[] = {
        {"warm ground, thawed", 5.0, 0.0, false},
        {"below freezing, thawed: starts to freeze", -1.0, 0.0, true},
        {"above freezing with ice left: thaws", 1.0, -1.0, true},
    };
    for (const Case& c : cases) {
        grid(3, 3, 5.0);
        set(2, 2, c.T);
        H(2, 2) = c.H;
        const std::vector<double> T = a.TEMP, Ti = a.TITER;
        const std::vector<double> latent(a.EISDAT.begin(), a.EISDAT.begin() + 9);
        std::vector<double> before(9, -7.0);
        const bool changed = freezing_state(e, a, 1.0, false, before);
        EXPECT_EQ(changed, c.changes) << c.what;
        EXPECT_EQ(before, changed ? Ti : std::vector<double>(9, -7.0)) << c.what;
        if (!changed) {
            EXPECT_EQ(a.TEMP, T) << c.what;
            EXPECT_EQ(a.TITER, Ti) << c.what;
            EXPECT_EQ(std::vector<double>(a.EISDAT.begin(), a.EISDAT.begin() + 9), latent)
                << c.what;
        }
    }
}

TEST_F(FreezingTest, LatentHeatAccount) {
    grid(3, 3, -10.0);
    const double L = latent_heat(e, a, a.cell(2, 2));
    EXPECT_DOUBLE_EQ(L, e.PI * 670e6 * 0.2);
    std::fill(a.EISDAT.begin(), a.EISDAT.begin() + 9, -L);  // frozen ground at -10 °C
    // A freezing cell held at 0 °C with cold neighbours: 4 faces x -10 K x
    // 1 W/K x 1 s; what its account cannot take cools it.
    code(2, 2) = FREEZING;
    set(2, 2, 0.0);
    H(2, 2) = -L + 1.0;
    freezing_state(e, a, 1.0);
    EXPECT_EQ(a.EISDAT[9 + a.cell(2, 2)], -40.0) << "slice 2: the heat inflow of the step";
    EXPECT_EQ(H(2, 2), -L);
    EXPECT_EQ(code(2, 2), FROZEN);
    const double C = freezing_capacity(e, a, a.cell(2, 2), 2, 0.0);
    EXPECT_DOUBLE_EQ(C, 2.0 * e.PI * 6.7e6);
    EXPECT_DOUBLE_EQ(a.TEMP[a.cell(2, 2)], -39.0 / C);
    // Accumulating within the margin keeps it held at the freezing point.
    code(2, 2) = FREEZING;
    H(2, 2) = -0.5 * L;
    set(2, 2, 0.3);
    freezing_state(e, a, 1.0);
    EXPECT_EQ(code(2, 2), FREEZING);
    EXPECT_EQ(H(2, 2), -0.5 * L - 40.0);
    EXPECT_EQ(a.TEMP[a.cell(2, 2)], 0.0);
    EXPECT_EQ(a.TITER[a.cell(2, 2)], 0.0);
}

// The heat inflow of the step into each cell of three layers of 13 cells,
// against the sum over its faces of (T(neighbour) - TGEFR) G DT: unequal
// temperatures and conductances, a cell that is no cell at all (no face
// toward it), a bridged cell stepped over to the cell beyond it (the face
// next to that cell), a cell the update leaves out (inflow 0).
TEST_F(FreezingTest, HeatInflowOfEveryCellOfAWideGrid) {
    const int ima = 13, kma = 3;
    grid(ima, kma, 5.0);
    const std::size_t cells = static_cast<std::size_t>(ima * kma);
    for (std::size_t n = 0; n < cells; ++n) {
        a.TITER[n] = a.TEMP[n] = a.TLETZT[n] = 4.0 + 3.0 * std::sin(0.9 * static_cast<double>(n));
        a.LEITW[n] = 1.0 + 0.5 * std::cos(1.7 * static_cast<double>(n));          // radial
        a.LEITW[cells + n] = 0.7 + 0.3 * std::sin(2.3 * static_cast<double>(n));  // vertical
    }
    for (std::size_t k = 0; k < 3; ++k) a.TGEFR[k] = -0.5 * static_cast<double>(k);
    code(6, 2) = 0;             // no cell
    code(9, 1) = BRIDGED_CELL;  // (8, 1) and (10, 1) couple over it
    code(3, 3) = -1000000;      // left out
    const double DT = 2.0;
    const auto T = [&](int i, int k) { return a.TITER[a.cell(i, k)]; };
    const auto radial = [&](int i, int k) { return a.LEITW[a.cell(i, k)]; };
    const auto vertical = [&](int i, int k) { return a.LEITW[cells + a.cell(i, k)]; };
    std::vector<double> expected(cells, 0.0);
    for (int k = 1; k <= kma; ++k) {
        const double tf = a.TGEFR[static_cast<std::size_t>(k - 1)];
        for (int i = 1; i <= ima; ++i) {
            const int z = code(i, k);
            if (z <= 0) continue;
            double q = 0.0;
            int in = i - 1, out = i + 1;
            if (in >= 1 && code(in, k) == BRIDGED_CELL) --in;
            if (out <= ima && code(out, k) == BRIDGED_CELL) ++out;
            if (in >= 1 && code(in, k) != 0) q += (T(in, k) - tf) * radial(in, k);
            if (out <= ima && code(out, k) != 0) q += (T(out, k) - tf) * radial(out - 1, k);
            if (k > 1 && code(i, k - 1) != 0) q += (T(i, k - 1) - tf) * vertical(i, k - 1);
            if (k < kma && code(i, k + 1) != 0) q += (T(i, k + 1) - tf) * vertical(i, k);
            expected[a.cell(i, k)] = q * DT;
        }
    }
    freezing_state(e, a, DT);
    for (int k = 1; k <= kma; ++k)
        for (int i = 1; i <= ima; ++i)
            EXPECT_EQ(a.EISDAT[cells + a.cell(i, k)], expected[a.cell(i, k)]) << i << ", " << k;
}

TEST_F(FreezingTest, CellAtTheFreezingPointWithoutHeatFlowStaysAsItIs) {
    grid(3, 3, 0.0);
    freezing_state(e, a, 100.0);
    for (int n = 0; n < 9; ++n) {
        EXPECT_EQ(a.ZELLTYP[static_cast<std::size_t>(n)], 1);
        EXPECT_EQ(a.EISDAT[static_cast<std::size_t>(n)], 0.0);
    }
}

// A cell the solve took past the freezing point: its latent heat takes the
// sensible heat beyond 0 °C, down to -L (frozen) or up to 0 (thawed), and
// C T + H stays what the solve left (C = L / 10 K). Cell (2, 2) of 3 x 3, the
// step's old temperature TALT on the other side of 0 °C where it changes.
TEST_F(FreezingTest, PhaseChangeKeepsTheHeatTheSolveLeft) {
    struct Case {
        const char* what;
        double T, H, old;  // the solved temperature, the latent heat (share of L), TALT
        double T_after, H_after;
    };
    const Case cases[] = {
        {"starts to freeze", -2.0, 0.0, 1.0, 0.0, -0.2},
        {"freezes completely within the step", -15.0, 0.0, 1.0, -5.0, -1.0},
        {"goes on freezing at 0 °C", -3.0, -0.5, 0.0, 0.0, -0.8},
        {"ends freezing within the step", -3.0, -0.9, 0.0, -2.0, -1.0},
        {"starts to thaw", 4.0, -1.0, -1.0, 0.0, -0.6},
        {"thaws completely within the step", 25.0, -1.0, -1.0, 15.0, 0.0},
        {"goes on thawing at 0 °C", 1.0, -0.3, 0.0, 0.0, -0.2},
        {"thawed and warm", 5.0, 0.0, 6.0, 5.0, 0.0},
        {"frozen and cold", -5.0, -1.0, -6.0, -5.0, -1.0},
        {"at 0 °C amid its phase change", 0.0, -0.4, 0.0, 0.0, -0.4},
    };
    for (const Case& c : cases) {
        grid(3, 3, c.old);
        const std::size_t n = a.cell(2, 2);
        const double L = latent_heat(e, a, n);
        if (c.old < 0.0)  // frozen ground around it
            std::fill(a.EISDAT.begin(), a.EISDAT.begin() + 9, -L);
        set(2, 2, c.T);
        a.TLETZT[n] = c.old;
        H(2, 2) = c.H * L;
        const double C = freezing_capacity(e, a, n, 2, c.T);
        ASSERT_NEAR(L / C, 10.0, 1e-12);
        const double heat = C * c.T + c.H * L;
        freezing_state(e, a, 3600.0);
        EXPECT_NEAR(a.TEMP[n], c.T_after, 1e-12) << c.what;
        EXPECT_EQ(a.TITER[n], a.TEMP[n]) << c.what;
        EXPECT_NEAR(H(2, 2) / L, c.H_after, 1e-12) << c.what;
        EXPECT_GE(H(2, 2), -L) << c.what;
        EXPECT_LE(H(2, 2), 0.0) << c.what;
        EXPECT_NEAR(C * a.TEMP[n] + H(2, 2), heat, 1e-9 * L) << c.what << ": the cell's heat";
        EXPECT_EQ(code(2, 2), 1) << c.what << ": the cell stays in the system";
        // The other cells stay as they were (at TALT, thawed or frozen).
        for (int k = 1; k <= 3; ++k) {
            for (int i = 1; i <= 3; ++i) {
                if (i != 2 || k != 2) {
                    EXPECT_EQ(a.TEMP[a.cell(i, k)], c.old) << c.what;
                }
            }
        }
    }
}

// The storage term of a column linked to the probe by links of its own (the
// U-tube's backfill beside both pipes) is the one its last assembly formed;
// a plain ground column's the mean rule at the temperature and at TALT.
TEST_F(FreezingTest, CapacityOfTheColumnBesideTheProbe) {
    grid(3, 1, 2.0);
    a.CGF[a.cell(2, 1)] = 1675.0;  // half the heat capacity when frozen
    a.couplings.plain = {0, 1, 0, 1};
    a.storage_capacity[a.cell(2, 1)] = 1234.5;
    EXPECT_EQ(freezing_capacity(e, a, a.cell(2, 1), 2, -1.0), 1234.5);
    const double v = 2.0 * e.PI;
    EXPECT_DOUBLE_EQ(freezing_capacity(e, a, a.cell(3, 1), 3, -1.0), v * 6.7e6);
    a.couplings.plain = {0, 1, 1, 1};
    EXPECT_DOUBLE_EQ(freezing_capacity(e, a, a.cell(2, 1), 2, -1.0), v * (3.35e6 + 6.7e6) / 2.0);
    EXPECT_DOUBLE_EQ(freezing_capacity(e, a, a.cell(2, 1), 2, 1.0), v * 6.7e6);
}

// A cell that comes near freezing after a long warm spell is still caught
// when only the layers whose state the inflows can change are formed: each
// case ends as the update of every cell ends it (codes, latent heat, held
// temperatures), with the code it names, amid its layer and as its last
// cell. The warm steps before leave every cell and its inflow as they were.
// 13 x 3 cells at 5 °C, TGEFR 0 °C.
TEST_F(FreezingTest, ACellNearFreezingAfterAWarmSpellIsCaught) {
    struct Case {
        const char* what;
        double T, before, neighbours;  // cell (7, 2), its TLETZT, its neighbours' TITER
        double H;                      // its latent heat as a share of L (-0.0: the bits)
        int code, expected;
        double DT;
    };
    const Case cases[] = {
        {"just below freezing, above it the step before", -0.5, 5.0, -5.0, 0.0, 1, 1, 1.0},
        {"at the freezing point itself", 0.0, 5.0, -5.0, 0.0, 1, 1, 1.0},
        {"warm again after a step below freezing", 1.0, -1.0, 5.0, -1.0, FROZEN, FROZEN, 1.0},
        {"warm, latent heat still drawn", 3.0, 3.0, 5.0, -0.5, THAWED, THAWED, 1e8},
        {"warm, latent heat -0", 3.0, 3.0, 5.0, -0.0, 1, 1, 1.0},
        {"held while freezing", 0.0, 0.0, -5.0, -0.5, FREEZING, FREEZING, 1.0},
        {"held while thawing, warm as a restart file may hold it", 3.0, 3.0, 5.0, 0.0, THAWING,
         THAWED, 1.0},
    };
    const int ima = 13, kma = 3;
    const std::size_t cells = static_cast<std::size_t>(ima * kma);
    // Cell (7, 2) amid its layer, (13, 2) its last cell; on both kernel paths.
    for (const auto path : {common::simd::Path::wide, common::simd::Path::plain}) {
        const common::simd::ForcedPath forced(path);
        for (const int i : {7, 13})
            for (const Case& c : cases) {
                grid(ima, kma, 5.0);
                std::fill(a.EISDAT.begin() + static_cast<std::ptrdiff_t>(cells), a.EISDAT.end(),
                          7.0);
                for (int step = 0; step < 100; ++step) freezing_state(e, a, 3600.0, false);
                for (std::size_t n = 0; n < cells; ++n) {
                    ASSERT_EQ(a.ZELLTYP[n], 1) << c.what;
                    ASSERT_EQ(a.EISDAT[n], 0.0) << c.what;
                    ASSERT_EQ(a.EISDAT[cells + n], 7.0)
                        << c.what << ": the inflows of warm layers stay";
                }
                const std::size_t n = a.cell(i, 2);
                const double L = latent_heat(e, a, n);
                set(i, 2, c.T);
                a.TLETZT[n] = c.before;
                for (const auto& [j, k] :
                     {std::pair{i - 1, 2}, std::pair{i + 1, 2}, std::pair{i, 1}, std::pair{i, 3}})
                    if (j <= ima) a.TITER[a.cell(j, k)] = c.neighbours;
                H(i, 2) = c.H * L;
                code(i, 2) = c.code;
                UTubeArrays every = a;
                freezing_state(e, every, c.DT, true);
                freezing_state(e, a, c.DT, false);
                EXPECT_EQ(code(i, 2), c.expected) << c.what << ", cell " << i;
                EXPECT_EQ(a.ZELLTYP, every.ZELLTYP) << c.what << ", cell " << i;
                EXPECT_EQ(a.TEMP, every.TEMP) << c.what << ", cell " << i;
                EXPECT_EQ(a.TITER, every.TITER) << c.what << ", cell " << i;
                for (std::size_t m = 0; m < cells; ++m)
                    EXPECT_EQ(std::signbit(a.EISDAT[m]), std::signbit(every.EISDAT[m]))
                        << c.what << ", cell " << i << ": " << m;
                EXPECT_EQ(std::vector<double>(a.EISDAT.begin(), a.EISDAT.begin() + cells),
                          std::vector<double>(every.EISDAT.begin(), every.EISDAT.begin() + cells))
                    << c.what << ", cell " << i;
                for (int m = 1; m <= ima; ++m)
                    EXPECT_EQ(a.EISDAT[cells + a.cell(m, 2)], every.EISDAT[cells + a.cell(m, 2)])
                        << c.what << ", cell " << i << ": the inflows of the layer formed, " << m;
            }
    }
}

TEST_F(FreezingTest, SurfaceCellsSwitchByTheirHeatFlux) {
    // A held surface cell 100 K above the cell below, conductivity 1 and
    // heights of 1 m: K = 1 W/(m2 K), so the flux is 100 W/m2 exactly.
    grid(2, 2, 0.0);
    std::fill(a.WLG.begin(), a.WLG.end(), 1.0);
    std::fill(a.WLF.begin(), a.WLF.end(), 1.0);
    code(1, 1) = SURFACE_HELD;
    code(2, 1) = SURFACE_HELD;
    set(1, 1, 100.0);
    set(2, 1, 100.001);
    double energy = 0.0;
    EXPECT_FALSE(surface_cells(e, a, 3600.0, energy)) << "no temperature written";
    EXPECT_EQ(code(1, 1), SURFACE_HELD) << "exactly 100 W/m2 does not free the cell";
    EXPECT_EQ(code(2, 1), SURFACE_FREE);
    const double area = 2.0 * e.PI;
    EXPECT_DOUBLE_EQ(e.AOBERFL, 2.0 * area);
    EXPECT_NEAR(e.QOBERFL, (100.0 + 100.001) * area, 1e-9);
    EXPECT_NEAR(energy, e.QOBERFL * 3600.0 / 3.6e9, 1e-15);
    // A free cell that reaches its limit temperature is held again.
    a.TEMP0[a.cell(2, 1)] = 50.0;
    EXPECT_TRUE(surface_cells(e, a, 3600.0, energy)) << "the held cell's temperature written";
    EXPECT_EQ(code(2, 1), SURFACE_HELD);
    EXPECT_EQ(a.TEMP[a.cell(2, 1)], 50.0);
    // A cell below that is no ground (a bridged cell) leaves the surface alone.
    code(1, 2) = -11;
    set(1, 1, 500.0);
    EXPECT_FALSE(surface_cells(e, a, 3600.0, energy));
    EXPECT_EQ(code(1, 1), SURFACE_HELD);
}

// A held surface cell passes heat down to the ground and sideways to the
// active top cell beside it (the borehole's): both count in QOBERFL and
// ENERGSUM. Column 1 is active at 4 °C, columns 2 and 3 held at 10 °C, the
// layer below at 8 °C; K = 1 W/(m2 K) on 2 pi m2, 1 W/K sideways.
TEST_F(FreezingTest, HeldCellsCountEveryFaceToActiveCells) {
    grid(3, 2, 8.0);
    std::fill(a.WLG.begin(), a.WLG.end(), 1.0);
    std::fill(a.WLF.begin(), a.WLF.end(), 1.0);
    set(1, 1, 4.0);
    for (int i = 2; i <= 3; ++i) {
        code(i, 1) = SURFACE_HELD;
        set(i, 1, 10.0);
    }
    double energy = 0.0;
    surface_cells(e, a, 3600.0, energy);
    const double down = 2.0 * 2.0 * e.PI;        // 2 K on each held cell
    const double sideways = 1.0 * (10.0 - 4.0);  // only cell 2 borders an active cell
    EXPECT_NEAR(e.QOBERFL, 2.0 * down + sideways, 1e-12);
    EXPECT_NEAR(energy, e.QOBERFL * 3600.0 / 3.6e9, 1e-15);
    EXPECT_DOUBLE_EQ(e.AOBERFL, 2.0 * 2.0 * e.PI) << "the area is that of the faces down";
    EXPECT_EQ(code(2, 1), SURFACE_HELD) << "the switch looks at the flux down only";
}

}  // namespace
}  // namespace calvex
