// Tests of the neighbour search and tables on small layouts (compression,
// bridged cells, the bottom turn and the head closure of the circuit, the
// extra neighbours of the U-tube and the probe types 7, 8 and 28), and of the
// ground face conductances: steady radial conduction between two known
// temperatures against the logarithmic profile, and the vertical series; the
// ground faces kept until a cell's freezing state or being a cell changes.
#include "calvex/utube/cell_types.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "calvex/utube/sparse_solver.h"
#include "common/simd.h"

namespace calvex {
namespace {

// Working arrays of an ima x kma grid with the cell types given row by row.
UTubeArrays grid(int ima, int kma, const std::vector<int>& types) {
    UTubeArrays a;
    a.ima = ima;
    a.kma = kma;
    const auto nz = static_cast<std::size_t>(ima * kma);
    a.ZELLTYP = types;
    a.NACHBAR.assign(5 * nz, 0);
    a.NINAKTIV.assign(nz, 0);
    a.SAEULE.assign(static_cast<std::size_t>(SAEULE_FIELDS * kma * SAEULE_COLUMNS), 0.0);
    for (auto* v : {&a.WLG, &a.WLF, &a.RA, &a.R, &a.DR, &a.DZ}) v->assign(nz, 0.0);
    a.LEITW.assign(2 * nz, 0.0);
    a.TGEFR.assign(static_cast<std::size_t>(kma), -100.0);
    return a;
}

TEST(NACHBARIN, SearchesOverBridgedCells) {
    struct Case {
        std::vector<int> layer;
        int i;
        bool inward;
        int want;
    };
    const Case cases[] = {
        {{1, -11, -11, 1}, 4, true, 1},  // to an active cell
        {{-999, -11, 1}, 3, true, 1},    // a known-temperature cell ends it too
        {{0, -11, -11, 1}, 4, true, 0},  // to a code-0 cell
        {{-11, -11, 1}, 3, true, -99},   // to the edge
        {{1, 1}, 1, true, 0},            // i = 1
        {{1, -11, -11, 5}, 1, false, 4},
        {{1, -11, 0, 1}, 1, false, 0},
        {{1, -11, -11}, 1, false, -99},
        {{1, 1, 1}, 3, false, 0},  // i = ima
    };
    for (const Case& c : cases) {
        const int ima = static_cast<int>(c.layer.size());
        const int got =
            c.inward ? NACHBARIN(c.i, 1, c.layer, ima) : NACHBARAUS(c.i, 1, c.layer, ima);
        EXPECT_EQ(got, c.want) << c.i << " " << c.inward;
    }
}

struct Layout {
    std::string name;
    int ima, kma;
    std::vector<int> types;
    int kreistyp, nsaeul, iaus, iein;
    std::array<int, 5> kmai;
    std::array<int, 6> head_codes;  // field 1 of layer 1 of columns 1 .. 6
    int ngg;
    // (i, k) and the five entries: upper, inner, outer, lower, additional
    std::vector<std::pair<std::pair<int, int>, std::array<int, 5>>> cells;
};

// The one-layer probes below end in the grid's only layer: the outlet
// column's cell there still takes the circulation turning from the inflow
// column (entry 4).
TEST(NACHBARTAB, TablesOfSmallLayouts) {
    const Layout layouts[] = {
        {"two inactive cells first: cell 3 is unknown 1",
         3,
         2,
         {0, -5, 1, 1, 1, 1},
         0,
         0,
         0,
         0,
         {},
         {},
         4,
         {{{3, 1}, {-1, -1, -1, 4, -1}},
          {{1, 2}, {-1, -1, 3, -1, -1}},
          {{2, 2}, {-1, 2, 4, -1, -1}}}},
        {"bridged cells are stepped over",
         5,
         1,
         {1, -11, -11, 1, 1},
         0,
         0,
         0,
         0,
         {},
         {},
         3,
         {{{1, 1}, {-1, -1, 2, -1, -1}}, {{4, 1}, {-1, 1, 3, -1, -1}}}},
        {"a known-temperature cell is no table entry",
         3,
         1,
         {1, -1000, 1},
         0,
         0,
         0,
         0,
         {},
         {},
         2,
         {{{1, 1}, {-1, -1, -1, -1, -1}}, {{3, 1}, {-1, -1, -1, -1, -1}}}},
        {"coaxial -2: the bottom turn from column 1 into column 2",
         3,
         3,
         {1, 1, 1, 1, 1, 1, 1, 1, 1},
         -2,
         2,
         2,
         1,
         {2, 2},
         {-1, -2},
         9,
         {{{1, 1}, {-1, -1, 2, 4, -1}}, {{2, 2}, {2, 4, 6, 4, -1}}, {{1, 2}, {1, -1, 5, 7, -1}}}},
        {"the circuit closed over the head",
         3,
         3,
         {1, 1, 1, 1, 1, 1, 1, 1, 1},
         -2,
         2,
         2,
         1,
         {2, 2},
         {-1, -3},
         9,
         {{{1, 1}, {2, -1, 2, 4, -1}}, {{2, 1}, {-1, 1, 3, 5, -1}}}},
        {"U-tube 25: the first backfill column touches both pipes",
         4,
         1,
         {1, 1, 1, 1},
         25,
         2,
         2,
         1,
         {1, 1},
         {-1, -2},
         4,
         {{{1, 1}, {-1, -1, 3, -1, -1}},
          {{2, 1}, {-1, -1, 3, 1, -1}},
          {{3, 1}, {-1, 2, 4, -1, 1}},
          {{4, 1}, {-1, 3, -1, -1, -1}}}},
        {"type 7",
         5,
         1,
         {1, 1, 1, 1, 1},
         7,
         3,
         1,
         2,
         {1, 1, 1},
         {-2, -1},
         5,
         {{{1, 1}, {-1, -1, 3, 2, 2}},
          {{2, 1}, {-1, 1, -1, -1, -1}},
          {{3, 1}, {-1, 2, 4, -1, -1}},
          {{4, 1}, {-1, 2, 5, -1, -1}}}},
        {"type 8",
         5,
         1,
         {1, 1, 1, 1, 1},
         8,
         3,
         1,
         2,
         {1, 1, 1},
         {-2, -1},
         5,
         {{{1, 1}, {-1, -1, 3, 2, -1}},
          {{2, 1}, {-1, -1, 3, -1, -1}},
          {{3, 1}, {-1, 2, 4, -1, -1}},
          {{4, 1}, {-1, 3, 5, -1, 2}}}},
        {"type 28",
         4,
         1,
         {1, 1, 1, 1},
         28,
         2,
         1,
         2,
         {1, 1},
         {-2, -1},
         4,
         {{{1, 1}, {-1, -1, 3, 2, -1}},
          {{2, 1}, {-1, -1, 3, -1, -1}},
          {{3, 1}, {-1, 2, 4, -1, 1}}}},
    };
    for (const Layout& l : layouts) {
        UTubeArrays a = grid(l.ima, l.kma, l.types);
        EWSCOM e;
        e.KREISTYP = l.kreistyp;
        e.NSAEUL = l.nsaeul;
        e.IAUS = l.iaus;
        e.IEIN = l.iein;
        e.kmai = l.kmai;
        for (int c = 1; c <= SAEULE_COLUMNS; ++c) a.saeule(1, 1, c) = l.head_codes[c - 1];
        NACHBARTAB(e, a);
        EXPECT_EQ(e.ngg, l.ngg) << l.name;
        for (const auto& [cell, want] : l.cells) {
            const int n = (cell.second - 1) * l.ima + cell.first;
            for (int s = 1; s <= 5; ++s) {
                EXPECT_EQ(a.NACHBAR[nachbar_index(s, n, l.ima * l.kma)], want[s - 1])
                    << l.name << ": cell (" << cell.first << ", " << cell.second << ") entry " << s;
            }
        }
    }
}

// Radial cells between 0.1 m and 10 m, logarithmic spacing, one layer of
// 2 m and conductivity 2.5; the end cells are known at 0 and 10 °C. The
// nodal balance with the face resistances of LEITWERT, solved, gives
// 10 ln(r / 0.1) / ln 100 at every node, since each resistance is the exact
// one of a cylinder shell.
TEST(LEITWERT, SteadyRadialConductionIsLogarithmic) {
    const int ima = 9;
    std::vector<int> types(ima, 1);
    types[0] = types[ima - 1] = -1000;
    UTubeArrays a = grid(ima, 1, types);
    EWSCOM e;
    e.PI = double(3.14159f);
    std::vector<double> t(ima, 5.0);
    for (int i = 0; i < ima; ++i) {
        a.R[i] = 0.1 * std::pow(100.0, i / double(ima - 1));
        a.RA[i] = 0.1 * std::pow(100.0, (i + 0.3) / double(ima - 1));  // off-centre faces
        a.DZ[i] = 2.0;
        a.WLG[i] = 2.5;
        a.WLF[i] = 99.0;  // never frozen here
    }
    LEITWERT(e, a, t);
    // Conductances between cells i and i + 1.
    std::vector<double> g(ima - 1);
    for (int i = 0; i + 1 < ima; ++i) {
        g[i] = 1.0 / a.LEITW[i];
        EXPECT_NEAR(a.LEITW[i], std::log(a.R[i + 1] / a.R[i]) / (2 * e.PI * 2.5 * 2.0), 1e-14);
    }
    const int n = ima - 2;
    std::vector<double> sa(static_cast<std::size_t>(n + 1 + 2 * n), 0.0);
    std::vector<int> ia(sa.size(), 0);
    std::vector<double> b(n, 0.0), x(n, 0.0), block(6 * n);
    int pos = n + 2;
    for (int j = 1; j <= n; ++j) {  // unknown j is cell j + 1
        sa[j - 1] = -(g[j - 1] + g[j]);
        ia[j - 1] = pos;
        if (j > 1) {
            sa[pos - 1] = g[j - 1];
            ia[pos - 1] = j - 1;
            ++pos;
        }
        if (j < n) {
            sa[pos - 1] = g[j];
            ia[pos - 1] = j + 1;
            ++pos;
        }
    }
    ia[n] = pos;
    sa[n] = 1.0;
    b[n - 1] = -g[n] * 10.0;  // the known 10 °C at the outer end; 0 °C gives nothing
    int iter = 0;
    double xmax = 0, dxmax = 0;
    LINBCGUS(n, b, x, 1, sa, ia, iter, solver_work(block, n), 1e-12, xmax, dxmax);
    ASSERT_GT(iter, 0);
    for (int j = 1; j <= n; ++j) {
        EXPECT_NEAR(x[j - 1], 10.0 * std::log(a.R[j] / 0.1) / std::log(100.0), 1e-9) << j;
    }
    EXPECT_NEAR(x[3], 5.0, 1e-9);  // r = 1 m
}

TEST(LEITWERT, VerticalSeriesAndFrozenSides) {
    // One ground column over two layers: R 1, DR 0.5, DZ 2 and 3.
    UTubeArrays a = grid(2, 2, {1, 1, 1, 1});
    EWSCOM e;
    e.PI = double(3.14159f);
    e.NSAEUL = 1;
    for (int c = 0; c < 4; ++c) {
        a.R[c] = 1.0 + c % 2;
        a.RA[c] = 1.5 + c % 2;
        a.DR[c] = 0.5;
        a.DZ[c] = c < 2 ? 2.0 : 3.0;
        a.WLG[c] = c < 2 ? 1.5 : 9.0;
        a.WLF[c] = 3.0;
    }
    a.WLG[1] = 0.0;  // column 2, layer 1: no conductivity of its own
    a.TGEFR = {0.0, -5.0};
    const std::vector<double> t = {7.0, 7.0, 8.0, -1.0};
    LEITWERT(e, a, t);
    // Column 2, layer 1 over layer 2: the upper cell has lambda 0, so G = 0.
    EXPECT_EQ(a.LEITW[4 + 1], 0.0);
    // Column 1 is a probe column: left alone.
    EXPECT_EQ(a.LEITW[4 + 0], 0.0);
    a.WLG[1] = 1.5;
    LEITWERT(e, a, t);
    // The lower cell is frozen by the upper layer's freezing point (0 >= -1,
    // its own layer's -5 would not freeze it): lambda 1.5 over 3. Series of
    // the two half cells: 1 / (2 / (2 * 1.5 * A) + 3 / (2 * 3 * A)),
    // A = 2 pi R DR = 2 pi.
    const double area = 2.0 * e.PI * 2.0 * 0.5;
    EXPECT_NEAR(a.LEITW[4 + 1], 1.0 / (2.0 / (2 * 1.5 * area) + 3.0 / (2 * 3.0 * area)), 1e-12);
    EXPECT_EQ(a.LEITW[4 + 3], 0.0);  // the bottom layer has no cell below
    EXPECT_EQ(a.LEITW[1], 0.0);      // the outermost column has no outer face
}

TEST(LEITWERT, OneSideWithoutConductivity) {
    UTubeArrays a = grid(2, 1, {1, 1});
    EWSCOM e;
    e.PI = double(3.14159f);
    a.R = {1.0, 3.0};
    a.RA = {2.0, 4.0};
    a.DZ = {1.0, 1.0};
    a.WLG = {2.0, 0.0};
    a.WLF = {2.0, 0.0};
    LEITWERT(e, a, std::vector<double>{5.0, 5.0});
    EXPECT_NEAR(a.LEITW[0], std::log(2.0) / 2.0 / (e.PI * 2.0), 1e-15);
    a.ZELLTYP[1] = 0;  // no outer cell: no face
    LEITWERT(e, a, std::vector<double>{5.0, 5.0});
    EXPECT_EQ(a.LEITW[0], 0.0);
}

// A grid of ima x kma cells for the face tests, the first two columns the
// probe's: radii growing by 0.37 m a column, layers 1 m thick, WLG 2 and
// WLF 3, the kept-face tables empty.
UTubeArrays face_grid(EWSCOM& e, int ima, int kma) {
    const auto nz = static_cast<std::size_t>(ima * kma);
    UTubeArrays a = grid(ima, kma, std::vector<int>(nz, 1));
    a.tables.face_key.assign(nz, 0);
    a.tables.faces.assign(2 * nz, 0.0);
    a.tables.conductances.assign(nz, 0.0);
    e.PI = double(3.14159f);
    e.NSAEUL = 2;
    for (std::size_t c = 0; c < nz; ++c) {
        const double i = static_cast<double>(c % static_cast<std::size_t>(ima));
        a.R[c] = 0.1 + 0.37 * i;
        a.RA[c] = 0.3 + 0.37 * i;
        a.DR[c] = 0.37;
        a.DZ[c] = 1.0;
        a.WLG[c] = 2.0;
        a.WLF[c] = 3.0;
    }
    return a;
}

// The ground faces kept by the probe update against LEITWERT, bit for bit,
// through a sequence of changes on 11 columns (two probe columns, nine ground
// columns a layer: four cells at a time and one more) and three layers:
// nothing changed (the kept faces, written over a scribbled LEITW), a cell
// freezing, one of the ninth column freezing, a cell frozen only for the
// face above, a cell thawing, a cell that stops being one, other probe
// columns. A change forms the faces anew; the kept radial faces also come as
// conductances.
TEST(GroundFaces, KeptUntilTheFreezingStateOrTheCellsChange) {
    const int ima = 11, kma = 3;
    const auto nz = static_cast<std::size_t>(ima * kma);
    EWSCOM e;
    UTubeArrays a = face_grid(e, ima, kma);
    for (std::size_t c = 0; c < nz; ++c) {
        a.DZ[c] = 1.0 + 0.25 * static_cast<double>(c / ima);
        a.WLG[c] = 2.0 + 0.1 * std::sin(static_cast<double>(c));
        a.WLF[c] = 3.0 + 0.1 * std::cos(static_cast<double>(c));
    }
    a.TGEFR = {0.0, -1.0, 0.0};
    std::vector<double> t(nz, 5.0);
    const auto at = [&](int i, int k) { return a.cell(i, k); };
    struct Change {
        const char* what;
        std::function<void()> apply;
        bool kept;  // the faces come from what was kept
    };
    const Change changes[] = {
        {"first", [] {}, false},
        {"nothing changed", [] {}, true},
        {"a cell freezing", [&] { t[at(4, 2)] = -3.0; }, false},
        {"a cell of the ninth ground column freezing", [&] { t[at(11, 3)] = -0.5; }, false},
        {"nothing changed again", [] {}, true},
        {"a cell frozen for the face above only", [&] { t[at(7, 2)] = -0.5; }, false},
        {"a cell thawing", [&] { t[at(4, 2)] = 2.0; }, false},
        {"a warmer cell, not frozen still", [&] { t[at(8, 1)] = 9.0; }, true},
        {"a cell that stops being one", [&] { a.ZELLTYP[at(9, 2)] = 0; }, false},
        {"other probe columns", [&] { e.NSAEUL = 1; }, false},
        {"nothing changed at last", [] {}, true},
    };
    for (const Change& c : changes) {
        c.apply();
        UTubeArrays want = a;
        LEITWERT(e, want, t);
        for (std::size_t n = 0; n < 2 * nz; ++n) a.LEITW[n] = -7.0;  // scribbled
        const bool kept = update_ground_conductances(e, a, t);
        EXPECT_EQ(kept, c.kept) << c.what;
        for (int k = 1; k <= kma; ++k)
            for (int i = e.NSAEUL + 1; i <= ima; ++i) {
                const std::size_t m = at(i, k);
                const double R = want.LEITW[m];
                // Kept faces come as conductances, the ones formed anew as resistances.
                const double radial = kept && R > 0.0 ? 1.0 / R : R;
                EXPECT_EQ(a.LEITW[m], radial) << c.what << ", cell " << i << ", " << k;
                // LEITWERT forms no vertical face of a cell that is none.
                if (a.ZELLTYP[m] != 0) {
                    EXPECT_EQ(a.LEITW[nz + m], want.LEITW[nz + m])
                        << c.what << ", cell " << i << ", " << k;
                }
            }
        update_ground_faces(e, a, t);
        for (int k = 1; k <= kma; ++k)
            for (int i = e.NSAEUL + 1; i <= ima; ++i) {
                EXPECT_EQ(a.LEITW[at(i, k)], want.LEITW[at(i, k)])
                    << c.what << ", resistance " << i << ", " << k;
            }
    }
}

// A freezing cell in each ground column of layers of 3 to 9 ground cells
// (none, one or two blocks of four, with and without a rest taken again),
// on both kernel paths: the kept faces serve until the cell freezes, then
// the faces are formed anew (equal to LEITWERT's), and kept again after.
TEST(GroundFaces, EachGroundColumnOnBothPaths) {
    const int kma = 2;
    for (const auto path : {common::simd::Path::wide, common::simd::Path::plain}) {
        const common::simd::ForcedPath forced(path);
        for (const int ground : {3, 4, 5, 7, 8, 9}) {
            const int ima = ground + 2;
            const auto nz = static_cast<std::size_t>(ima * kma);
            for (int col = 3; col <= ima; ++col) {
                EWSCOM e;
                UTubeArrays a = face_grid(e, ima, kma);
                a.TGEFR = {0.0, 0.0};
                std::vector<double> t(nz, 5.0);
                const std::string at =
                    "ground " + std::to_string(ground) + ", column " + std::to_string(col);
                for (const auto& [T, kept] : {std::pair{5.0, false}, std::pair{5.0, true},
                                              std::pair{-1.0, false}, std::pair{-1.0, true}}) {
                    t[a.cell(col, 2)] = T;
                    UTubeArrays want = a;
                    LEITWERT(e, want, t);
                    EXPECT_EQ(update_ground_conductances(e, a, t), kept) << at << ", T " << T;
                    for (int k = 1; k <= kma; ++k)
                        for (int i = 3; i <= ima; ++i) {
                            const double R = want.LEITW[a.cell(i, k)];
                            EXPECT_EQ(a.LEITW[a.cell(i, k)], kept && R > 0.0 ? 1.0 / R : R)
                                << at << ", T " << T << ", cell " << i << ", " << k;
                        }
                }
            }
        }
    }
}

// Each cell of grids whose layers fill no block of four, one, one with a
// rest and several with a rest, on both kernel paths: a known cell (type 0
// or below) differs by its last bit; an unknown cell by its side of its own
// layer's freezing point or of the layer above's (reaching the point itself
// counts as below), not by a change on the same sides.
TEST(IterateDiffers, EachCellOnBothPaths) {
    const std::vector<double> TGEFR = {0.0, -0.5, -2.0};
    const int kma = 3;
    for (const auto path : {common::simd::Path::wide, common::simd::Path::plain}) {
        const common::simd::ForcedPath forced(path);
        for (const std::size_t w : {3u, 4u, 7u, 21u}) {
            const std::size_t n = w * kma;
            std::vector<int> Z(n);
            std::vector<double> T0(n);
            for (std::size_t c = 0; c < n; ++c) {
                Z[c] = c % 3 == 0 ? 0 : c % 3 == 1 ? -1 : 1;
                T0[c] = 5.0 + 0.1 * static_cast<double>(c);
            }
            EXPECT_FALSE(iterate_differs(Z.data(), T0.data(), T0.data(), TGEFR.data(), w, kma));
            for (std::size_t c = 0; c < n; ++c) {
                const std::size_t k = c / w;  // 0-based layer
                const double above = k > 0 ? TGEFR[k - 1] : TGEFR[k];
                std::vector<double> T = T0;
                const auto differs = [&](double t) {
                    T[c] = t;
                    return iterate_differs(Z.data(), T.data(), T0.data(), TGEFR.data(), w, kma);
                };
                const std::string at = "w=" + std::to_string(w) + " cell " + std::to_string(c);
                if (Z[c] <= 0) {
                    EXPECT_TRUE(differs(std::nextafter(T0[c], 100.0))) << at;
                } else {
                    EXPECT_FALSE(differs(T0[c] + 3.0)) << at;
                    EXPECT_TRUE(differs(TGEFR[k])) << at;
                    EXPECT_TRUE(differs(std::min(TGEFR[k], above) - 1.0)) << at;
                    if (above != TGEFR[k]) {
                        EXPECT_TRUE(differs(0.5 * (above + TGEFR[k]))) << at;
                    }
                }
            }
        }
    }
}

TEST(VERTLEIT, RaisesVerticalAndCutsRadial) {
    UTubeArrays a = grid(3, 3, {1, 1, 1, 1, 1, 1, 1, -1000, 1});
    EWSCOM e;
    e.IKM3 = 1;
    e.NSAEUL = 1;
    e.kmai = {3, 0, 0, 0, 0};
    e.NVERT = 0;
    e.LVERT = 0.0;
    VERTLEIT(e, a);
    EXPECT_EQ(e.NVERT, 0);
    e.LVERT = 4.0;  // G = 0.5 * 4 * 3 = 6
    a.LEITW[9 + 1] = 1.0;
    a.LEITW[9 + 4] = 10.0;
    a.LEITW[9 + 7] = 2.0;
    VERTLEIT(e, a);
    EXPECT_EQ(a.LEITW[9 + 1], 6.0);
    EXPECT_EQ(a.LEITW[9 + 4], 10.0);
    EXPECT_EQ(a.LEITW[9 + 7], 2.0);  // cell (2, 3) is not active
    EXPECT_EQ(a.LEITW[0], 1e20);
    EXPECT_EQ(a.LEITW[3], 1e20);
    EXPECT_EQ(a.LEITW[6], 0.0);
    EXPECT_EQ(e.NVERT, 1);
}

}  // namespace
}  // namespace calvex
