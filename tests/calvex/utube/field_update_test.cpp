// Tests of the compaction of the full-grid system (VERDI), the residual, the
// field update with clipping and largest change (FELDNEU), the copying field
// update and NANZAEHL.
#include "calvex/utube/field_update.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "calvex/utube/cell_types.h"
#include "calvex_test_support.h"
#include "common/simd.h"

namespace calvex {
namespace {

using test::ConsoleScript;
using test::contains;

// A 3 x 3 grid with cells 2 and 5 inactive: seven unknowns. Full-grid storage,
// row n starting at 11 + 5 (n - 1); slot columns hold repeats, 0, -1 and 8
// (above ngg); the slots of the inactive rows, as the assembly leaves them,
// hold no valid column.
struct Fixture {
    static constexpr int ima = 3, kma = 3, cells = 9;
    std::vector<int> ZELLTYP = {1, 0, 2, 1, -1, 3, 1, 1, 1};
    std::vector<int> IA;
    std::vector<double> SA;
    std::vector<double> X, B;
    Fixture() {
        const int slots[9][5][2] = {
            {{3, 1}, {0, 9}, {2, 2}, {3, 5}, {-1, 9}},  // 0.5 written as 5 / 10
            {{0, 99}, {-1, 99}, {0, 99}, {-1, 99}, {0, 99}},
            {{8, 9}, {1, 40}, {0, 0}, {0, 0}, {0, 0}},
            {{0, 0}, {0, 0}, {-1, 1}, {0, 0}, {0, 0}},
            {{-1, 99}, {-1, 99}, {0, 0}, {0, 0}, {0, 0}},
            {{5, 10}, {3, 20}, {5, 30}, {5, 40}, {7, 50}},
            {{4, 10}, {-1, 9}, {6, 20}, {0, 0}, {0, 0}},
            {{7, 10}, {5, 20}, {0, 0}, {0, 0}, {0, 0}},
            {{6, 30}, {0, 0}, {0, 0}, {0, 0}, {0, 0}},
        };
        IA.assign(6 * cells + 1, 0);
        SA.assign(6 * cells + 1, 0.0);
        for (int n = 0; n < cells; ++n) {
            SA[n] = 100.0 + n;
            IA[n] = cells + 2 + 5 * n;
            for (int s = 0; s < 5; ++s) {
                IA[IA[n] - 1 + s] = slots[n][s][0];
                SA[IA[n] - 1 + s] = slots[n][s][1] / 10.0;
            }
        }
        for (int n = 0; n < cells; ++n) {
            X.push_back(10.0 * (n + 1));
            B.push_back(-1.0 * (n + 1));
        }
    }
};

TEST(VERDI, CompactsSumsDropsAndSorts) {
    Fixture f;
    VERDI(f.IA, f.SA, f.X, f.B, f.ZELLTYP, f.ima, f.kma, 7);
    EXPECT_EQ(std::vector<int>(f.IA.begin(), f.IA.begin() + 8),
              (std::vector<int>{9, 11, 12, 12, 15, 17, 19, 20}));
    EXPECT_EQ(std::vector<int>(f.IA.begin() + 8, f.IA.begin() + 19),
              (std::vector<int>{2, 3, 1, 3, 5, 7, 4, 6, 5, 7, 6}));
    const std::vector<double> values = {0.2, 0.6, 4.0, 2.0, 8.0, 5.0, 1.0, 2.0, 2.0, 1.0, 3.0};
    for (int p = 0; p < 11; ++p) EXPECT_DOUBLE_EQ(f.SA[8 + p], values[p]) << p + 9;
    EXPECT_EQ(std::vector<double>(f.SA.begin(), f.SA.begin() + 7),
              (std::vector<double>{100, 102, 103, 105, 106, 107, 108}));
    EXPECT_EQ(std::vector<double>(f.X.begin(), f.X.begin() + 7),
              (std::vector<double>{10, 30, 40, 60, 70, 80, 90}));
    EXPECT_EQ(std::vector<double>(f.B.begin(), f.B.begin() + 7),
              (std::vector<double>{-1, -3, -4, -6, -7, -8, -9}));

    // Residual, row by row by hand: B - diag X - sum of the couplings.
    residual(f.IA, f.SA, f.X, f.B, 7);
    const std::vector<double> want = {
        -1 - 100 * 10.0 - 0.2 * 30 - 0.6 * 40,
        -3 - 102 * 30.0 - 4.0 * 10,
        -4 - 103 * 40.0,
        -6 - 105 * 60.0 - 2.0 * 40 - 8.0 * 70 - 5.0 * 90,
        -7 - 106 * 70.0 - 1.0 * 60 - 2.0 * 80,
        -8 - 107 * 80.0 - 2.0 * 70 - 1.0 * 90,
        -9 - 108 * 90.0 - 3.0 * 80,
    };
    for (int j = 0; j < 7; ++j) EXPECT_NEAR(f.B[j], want[j], 1e-9) << j + 1;
}

TEST(VERDI, CountMismatchIsReportedWithAPause) {
    Fixture f;
    ConsoleScript console("\n");
    VERDI(f.IA, f.SA, f.X, f.B, f.ZELLTYP, f.ima, f.kma, 6);
    EXPECT_TRUE(contains(console.output(), "VERDI - ERROR, ma >< ngg, ma=")) << console.output();
    EXPECT_TRUE(contains(console.output(), "7")) << console.output();
    EXPECT_TRUE(contains(console.output(), "  ngg=")) << console.output();
    EXPECT_EQ(console.unread_lines(), 0);
    EXPECT_EQ(f.IA[6], 16);  // six rows: entries of columns above 6 dropped
}

// The compaction by a plan against VERDI itself, value for value: the plan
// made, used again for new values of the same pattern, made anew when a
// column changes; with the residual formed in the same pass, against VERDI
// followed by the residual.
TEST(VERDI, CompactionByPlanEqualsVerdi) {
    CompactionPlan plan;
    size_compaction_plan(plan, Fixture::ima, Fixture::kma);
    auto expect_same = [&](const Fixture& f, bool with_residual, const char* what) {
        Fixture want = f, got = f;
        VERDI(want.IA, want.SA, want.X, want.B, want.ZELLTYP, f.ima, f.kma, 7);
        if (with_residual) {
            residual(want.IA, want.SA, want.X, want.B, 7);
            compact_system_residual(plan, got.IA, got.SA, got.X, got.B, got.ZELLTYP, f.ima, f.kma,
                                    7);
        } else {
            compact_system(plan, got.IA, got.SA, got.X, got.B, got.ZELLTYP, f.ima, f.kma, 7);
        }
        EXPECT_EQ(plan.n, 7) << what << ": compacted by the plan";
        const int end = want.IA[7] - 1;
        EXPECT_EQ(std::vector<int>(got.IA.begin(), got.IA.begin() + end),
                  std::vector<int>(want.IA.begin(), want.IA.begin() + end))
            << what;
        EXPECT_EQ(std::vector<double>(got.SA.begin(), got.SA.begin() + end),
                  std::vector<double>(want.SA.begin(), want.SA.begin() + end))
            << what;
        EXPECT_EQ(std::vector<double>(got.X.begin(), got.X.begin() + 7),
                  std::vector<double>(want.X.begin(), want.X.begin() + 7))
            << what;
        EXPECT_EQ(std::vector<double>(got.B.begin(), got.B.begin() + 7),
                  std::vector<double>(want.B.begin(), want.B.begin() + 7))
            << what;
    };
    Fixture f;
    expect_same(f, false, "first");
    for (int p = 0; p < 6 * Fixture::cells + 1; ++p) f.SA[p] *= 1.0 + 0.01 * p;
    expect_same(f, false, "new values");
    expect_same(f, true, "with the residual");
    f.IA[f.IA[6] - 1 + 1] = 7;  // row 7 (cell 7) now also couples to unknown 7 itself
    expect_same(f, true, "pattern changed");
}

// 2 x 2 grid, cell (2, 1) inactive; bounds 0 and 10.
TEST(FELDNEU, ClipsBoundsAndFindsLargestChange) {
    const std::vector<int> zelltyp = {1, 0, 1, 2};
    const std::vector<int> imarke = {1, 0, 1, 1};  // (2, 2) changed type: no Delta
    const std::vector<double> titer = {7.0, 0.0, 3.0, -40.0};
    const std::vector<double> x = {9.0, -1.0, 6.0};
    const std::vector<double> dx = {1.0, -2.0, 6.0};  // 10 (bound), -3, 12
    std::vector<double> temp = {0.0, 55.0, 0.0, 0.0};
    ConsoleScript console("");
    const FieldUpdate r = FELDNEU(zelltyp, temp, titer, x, dx, imarke, 4, 2, 2, 3, 0.0, 10.0);
    EXPECT_EQ(temp, (std::vector<double>{10.0, 55.0, 0.0, 10.0}));
    EXPECT_EQ(r.delta, 3.0);  // (1, 1) and (1, 2) tie: the earlier cell
    EXPECT_EQ(r.idelta, 1);
    EXPECT_EQ(r.kdelta, 1);
    EXPECT_EQ(r.clipped, 2);
    EXPECT_EQ(r.clip_iteration, 4);
    EXPECT_EQ(r.lowest, -3.0);
    EXPECT_EQ(r.ilow, 1);
    EXPECT_EQ(r.klow, 2);
    EXPECT_EQ(r.highest, 12.0);
    EXPECT_EQ(r.ihigh, 2);
    EXPECT_EQ(r.khigh, 2);
    EXPECT_EQ(r.counted, 3);
    EXPECT_EQ(console.output(), "");

    // Nothing clipped: results start afresh; a count mismatch is reported.
    const std::vector<double> inside = {1.0, 1.0, 1.0};
    const std::vector<double> none = {0.0, 0.0, 0.0};
    ConsoleScript again("\n");
    const FieldUpdate q =
        FELDNEU(zelltyp, temp, titer, inside, none, imarke, 5, 2, 2, 4, 0.0, 10.0);
    EXPECT_EQ(q.clipped, 0);
    EXPECT_EQ(q.clip_iteration, 0);
    EXPECT_EQ(q.lowest, 0.0);
    EXPECT_EQ(q.highest, 10.0);
    EXPECT_EQ(q.ilow + q.klow + q.ihigh + q.khigh, 0);
    EXPECT_EQ(q.delta, 6.0);
    EXPECT_EQ(q.counted, 3);  // against ngg 4: reported
    EXPECT_TRUE(contains(again.output(), " Zaehl-Fehler in feldout ")) << again.output();
    EXPECT_TRUE(contains(again.output(), "  ngg=")) << again.output();
    EXPECT_TRUE(contains(again.output(), "  m=")) << again.output();
    EXPECT_EQ(again.unread_lines(), 0);
}

// Three layers of 13 cells, against the update cell by cell in order: cells
// that are no unknowns amid the others, values clipped to either bound and
// one that is not a number (kept, no change counted), equal largest changes
// (the earlier cell), a larger change at a cell whose type changed (not
// counted) and the largest one late among its neighbours.
TEST(FELDNEU, EveryCellOfAWideGridInOrder) {
    const int ima = 13, kma = 3, cells = ima * kma;
    const double Tminn = -20.0, Tmaxx = 30.0, nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<int> zelltyp(cells, 1), imarke(cells, 1);
    for (int n : {0, 1, 2, 17, 30}) zelltyp[static_cast<std::size_t>(n)] = n == 17 ? -999 : 0;
    zelltyp[25] = 999;
    imarke[9] = 3;  // its change of 15 K is not counted
    std::vector<double> titer(cells), temp(cells, -1.0);
    for (int n = 0; n < cells; ++n) titer[static_cast<std::size_t>(n)] = 10.0 + std::sin(n);
    titer[5] = -18.0;             // clipped to the lower bound: a change of 2 K
    titer[22] = 29.0;             // and to the upper one: 1 K
    titer[27] = titer[34] = 12.0;  // the same change of 7.5 K
    std::vector<double> x, dx;
    for (int n = 0; n < cells; ++n) {
        if (zelltyp[static_cast<std::size_t>(n)] <= 0) continue;
        const double t = titer[static_cast<std::size_t>(n)];
        x.push_back(t);
        dx.push_back(n == 9    ? 15.0
                     : n == 5  ? -45.0
                     : n == 22 ? 55.0
                     : n == 14 ? nan
                     : n == 27 || n == 34 ? 7.5
                                          : 0.1 * std::cos(3.0 * n));
    }
    const int ngg = static_cast<int>(x.size());
    std::vector<double> expected = temp;
    double delta = 0.0;
    int where = -1;
    for (int n = 0, j = 0; n < cells; ++n) {
        const std::size_t c = static_cast<std::size_t>(n);
        if (zelltyp[c] <= 0) continue;
        const std::size_t u = static_cast<std::size_t>(j++);
        const double t = std::clamp(x[u] + dx[u], Tminn, Tmaxx);
        expected[c] = n == 14 ? nan : t;
        if (n != 14 && zelltyp[c] == imarke[c] && std::abs(t - titer[c]) > delta) {
            delta = std::abs(t - titer[c]);
            where = n;
        }
    }
    ASSERT_EQ(where, 27) << "the fixture's largest change";
    ConsoleScript console("");
    const FieldUpdate r =
        FELDNEU(zelltyp, temp, titer, x, dx, imarke, 3, ima, kma, ngg, Tminn, Tmaxx);
    for (int n = 0; n < cells; ++n) {
        const std::size_t c = static_cast<std::size_t>(n);
        if (n == 14) {
            EXPECT_TRUE(std::isnan(temp[c]));
        } else {
            EXPECT_EQ(temp[c], expected[c]) << n;
        }
    }
    EXPECT_EQ(r.delta, delta);
    EXPECT_EQ(r.idelta, 27 % ima + 1);
    EXPECT_EQ(r.kdelta, 27 / ima + 1);
    EXPECT_EQ(r.clipped, 2);
    EXPECT_EQ(r.clip_iteration, 3);
    EXPECT_EQ(r.ilow, 5 + 1);
    EXPECT_EQ(r.klow, 1);
    EXPECT_EQ(r.ihigh, 22 % ima + 1);
    EXPECT_EQ(r.khigh, 2);
    EXPECT_EQ(r.counted, ngg);
    EXPECT_EQ(console.output(), "");
}

// Layers of 21 cells (two blocks of eight and a rest, blocks across the
// layers' ends), known cells amid the unknowns, on both kernel paths, with
// the copy apart and in TITER's place: the copying update writes TEMP and
// reports as FELDNEU does, copies every cell of TEMP, and reports the field
// unchanged on a warm ground, where iterate_differs agrees, and not where a
// known cell moved by a bit, an unknown crossed a freezing point either way
// or is not a number (where iterate_differs may say either).
TEST(UpdateFieldCopying, IsFELDNEUWithACopyAndFindsWhatIterateDiffersFinds) {
    const int ima = 21, kma = 3, cells = ima * kma;
    const std::vector<double> TGEFR = {0.0, -0.5, -2.0};
    const double warmest = 0.0, Tminn = -20.0, Tmaxx = 30.0;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        int cell;          // the cell the case changes (-1: none)
        double old_value;  // its TITER value (NaN: as the fixture has it)
        double change;     // its correction (NaN: as the fixture has it)
        bool known_moves;  // TEMP of the known cell differs by a bit from TITER
        bool unchanged;
    };
    const Case cases[] = {
        {"warm ground", -1, nan, nan, false, true},
        {"a clipped cell", 30, nan, 60.0, false, true},
        {"a known cell moved by a bit", 7, nan, nan, true, false},
        {"an unknown frozen in the step", 40, nan, -12.0, false, false},
        {"an unknown thawed in the step", 25, -1.0, 6.0, false, false},
        {"an unknown at its freezing point", 12, 0.0, 3.0, false, false},
        {"a correction not a number", 50, nan, nan, false, false},
    };
    for (const auto path : {common::simd::Path::wide, common::simd::Path::plain}) {
        const common::simd::ForcedPath forced(path);
        for (const Case& c : cases) {
            for (const bool in_place : {false, true}) {
                std::vector<int> zelltyp(cells, 1), imarke(cells, 1);
                for (int n : {0, 7, 21, 41, 62})
                    zelltyp[static_cast<std::size_t>(n)] = n == 41 ? -3 : 0;
                std::vector<double> titer(cells), temp(cells);
                for (int n = 0; n < cells; ++n) {
                    titer[static_cast<std::size_t>(n)] = 8.0 + std::sin(n);
                    temp[static_cast<std::size_t>(n)] = titer[static_cast<std::size_t>(n)];
                }
                if (c.cell >= 0 && !std::isnan(c.old_value))
                    titer[static_cast<std::size_t>(c.cell)] = c.old_value;
                if (c.known_moves)
                    temp[static_cast<std::size_t>(c.cell)] =
                        std::nextafter(titer[static_cast<std::size_t>(c.cell)], 100.0);
                std::vector<double> x, dx;
                for (int n = 0; n < cells; ++n) {
                    if (zelltyp[static_cast<std::size_t>(n)] <= 0) continue;
                    x.push_back(titer[static_cast<std::size_t>(n)]);
                    dx.push_back(n == c.cell && !c.known_moves
                                     ? (std::isnan(c.change) ? nan : c.change)
                                     : 0.05 * std::cos(n));
                }
                const int ngg = static_cast<int>(x.size());
                const std::string at = std::string(c.name) + (in_place ? ", in place" : ", apart") +
                                       (path == common::simd::Path::wide ? ", wide" : ", plain");
                std::vector<double> want_temp = temp;
                const FieldUpdate want = FELDNEU(zelltyp, want_temp, titer, x, dx, imarke, 2, ima,
                                                 kma, ngg, Tminn, Tmaxx);
                std::vector<double> old = titer, apart(cells, -7.0);
                bool unchanged = !c.unchanged;
                const FieldUpdate got = update_field_copying(
                    zelltyp, temp, old, x, dx, imarke, 2, ima, kma, ngg, Tminn, Tmaxx,
                    in_place ? std::span<double>(old) : std::span<double>(apart), warmest,
                    unchanged);
                const std::vector<double>& copy = in_place ? old : apart;
                for (int n = 0; n < cells; ++n) {
                    const std::size_t m = static_cast<std::size_t>(n);
                    EXPECT_EQ(std::memcmp(&temp[m], &want_temp[m], sizeof(double)), 0)
                        << at << ", " << n;
                    EXPECT_EQ(std::memcmp(&copy[m], &temp[m], sizeof(double)), 0)
                        << at << ", " << n;
                }
                EXPECT_EQ(got.delta, want.delta) << at;
                EXPECT_EQ(got.idelta, want.idelta) << at;
                EXPECT_EQ(got.kdelta, want.kdelta) << at;
                EXPECT_EQ(got.clipped, want.clipped) << at;
                EXPECT_EQ(got.highest, want.highest) << at;
                EXPECT_EQ(got.ihigh, want.ihigh) << at;
                EXPECT_EQ(got.counted, want.counted) << at;
                EXPECT_EQ(unchanged, c.unchanged) << at;
                if (unchanged) {
                    EXPECT_FALSE(iterate_differs(zelltyp.data(), temp.data(), titer.data(),
                                                 TGEFR.data(), ima, kma))
                        << at;
                }
            }
        }
    }
}

TEST(NANZAEHL, CountsOnlyNotANumber) {
    int count = 2;
    NANZAEHL(std::numeric_limits<double>::quiet_NaN(), count);
    EXPECT_EQ(count, 3);
    NANZAEHL(std::numeric_limits<double>::infinity(), count);
    NANZAEHL(-std::numeric_limits<double>::infinity(), count);
    NANZAEHL(1.5, count);
    EXPECT_EQ(count, 3);
}

}  // namespace
}  // namespace calvex
