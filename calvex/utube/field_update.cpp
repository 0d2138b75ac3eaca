// Compaction, residual and field update of the ground-field system; all in
// place in the storage of the assembly (1-based positions: p is p - 1).
#include "calvex/utube/field_update.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <utility>

#include "common/console.h"
#include "common/simd.h"
#include "common/stop.h"

namespace calvex {
namespace {

void wait_for_line() {
    (void)common::console::read_line();
}

// Drops out-of-range columns and sums repeated ones of row j (entries from
// `start` to before `end`), writing from w on; returns the next free position.
int compact_row(std::span<int> IA, std::span<double> SA, int start, int end, int ngg, int w) {
    for (int p = start; p < end; ++p) {
        const int c = IA[p - 1];
        if (c < 1 || c > ngg) continue;
        double v = SA[p - 1];
        for (int q = p + 1; q < end; ++q) {
            if (IA[q - 1] == c) {
                v += SA[q - 1];
                IA[q - 1] = -1;
            }
        }
        SA[w - 1] = v;
        IA[w - 1] = c;
        ++w;
    }
    return w;
}

// Moves the entry with the largest remaining column to the end, repeatedly.
void sort_row(std::span<int> IA, std::span<double> SA, int start, int end) {
    for (int last = end - 1; last > start; --last) {
        int big = start;
        for (int p = start + 1; p <= last; ++p) {
            if (IA[p - 1] > IA[big - 1]) big = p;
        }
        std::swap(IA[big - 1], IA[last - 1]);
        std::swap(SA[big - 1], SA[last - 1]);
    }
}

}  // namespace

void VERDI(std::span<int> IA, std::span<double> SA, std::span<double> XVEK, std::span<double> BVEK,
           std::span<const int> ZELLTYP, int ima, int kma, int ngg) {
    const int cells = ima * kma;
    int m = 0;
    for (int b = 1; b <= cells; ++b) {
        if (ZELLTYP[b - 1] <= 0) continue;
        ++m;
        XVEK[m - 1] = XVEK[b - 1];
        BVEK[m - 1] = BVEK[b - 1];
        SA[m - 1] = SA[b - 1];
        IA[m - 1] = IA[b - 1];
    }
    IA[m] = IA[cells - 1] + 5;
    if (m != ngg) {
        common::console::write_list({"VERDI - ERROR, ma >< ngg, ma=", m, "  ngg=", ngg});
        wait_for_line();
    }
    int w = ngg + 2;
    for (int j = 1; j <= ngg; ++j) {
        const int start = IA[j - 1];
        const int end = IA[j];
        IA[j - 1] = w;
        w = compact_row(IA, SA, start, end, ngg, w);
    }
    IA[ngg] = w;
    for (int j = 1; j <= ngg; ++j) sort_row(IA, SA, IA[j - 1], IA[j]);
}

void size_compaction_plan(CompactionPlan& plan, int ima, int kma) {
    const int cells = std::max(ima * kma, 0);
    const std::size_t c = static_cast<std::size_t>(cells);
    plan.cells = cells;
    plan.n = 0;
    plan.key.assign(7 * c + 1, 0);
    plan.unknown_cell.assign(c, 0);
    plan.row_start.assign(c + 1, 0);
    plan.column.assign(5 * c, 0);
    plan.first.assign(5 * c, 0);
    plan.count.assign(5 * c, 0);
    plan.source.assign(5 * c, 0);
    plan.compacted_ia.assign(6 * c + 1, 0);
    plan.values.assign(5 * c, 0.0);
}

namespace {

// The key of a pattern: the active mask, then the index vector of the
// full-grid storage (row starts and the columns of the five slots per cell).
bool key_matches(const CompactionPlan& plan, std::span<const int> IA,
                 std::span<const int> ZELLTYP) {
    const std::size_t cells = static_cast<std::size_t>(plan.cells);
    if (std::memcmp(IA.data(), plan.key.data() + cells, (6 * cells + 1) * sizeof(int)) != 0)
        return false;
    int differs = 0;
    for (std::size_t b = 0; b < cells; ++b) differs |= plan.key[b] ^ (ZELLTYP[b] > 0 ? 1 : 0);
    return differs == 0;
}

// Works out what VERDI does with the pattern in IA; false (no plan) when
// the active cells do not number ngg.
bool make_plan(CompactionPlan& plan, std::span<const int> IA, std::span<const int> ZELLTYP,
               int ngg) {
    const int cells = plan.cells;
    const std::size_t c = static_cast<std::size_t>(cells);
    plan.n = 0;
    for (std::size_t b = 0; b < c; ++b) plan.key[b] = ZELLTYP[b] > 0 ? 1 : 0;
    std::copy(IA.begin(), IA.begin() + static_cast<std::ptrdiff_t>(6 * c + 1),
              plan.key.begin() + static_cast<std::ptrdiff_t>(c));
    int m = 0;
    for (int b = 1; b <= cells; ++b)
        if (ZELLTYP[static_cast<std::size_t>(b - 1)] > 0)
            plan.unknown_cell[static_cast<std::size_t>(m++)] = b;
    if (m != ngg) return false;
    int entries = 0, sources = 0;
    for (int j = 1; j <= m; ++j) {
        const int b = plan.unknown_cell[static_cast<std::size_t>(j - 1)];
        // VERDI's row j runs to the row start of the next active cell.
        const int start = IA[static_cast<std::size_t>(b - 1)];
        const int end =
            j < m ? IA[static_cast<std::size_t>(plan.unknown_cell[static_cast<std::size_t>(j)] - 1)]
                  : IA[c - 1] + 5;
        const int row = entries;
        plan.row_start[static_cast<std::size_t>(j - 1)] = row;
        for (int p = start; p < end; ++p) {
            const int col = IA[static_cast<std::size_t>(p - 1)];
            if (col < 1 || col > ngg) continue;
            bool repeated = false;
            for (int e = row; e < entries; ++e)
                if (plan.column[static_cast<std::size_t>(e)] == col) repeated = true;
            if (repeated) continue;
            // A first occurrence and the later ones of its column, in order.
            plan.column[static_cast<std::size_t>(entries)] = col;
            plan.first[static_cast<std::size_t>(entries)] = sources;
            for (int q = p; q < end; ++q)
                if (IA[static_cast<std::size_t>(q - 1)] == col)
                    plan.source[static_cast<std::size_t>(sources++)] = q;
            plan.count[static_cast<std::size_t>(entries)] =
                sources - plan.first[static_cast<std::size_t>(entries)];
            ++entries;
        }
        // Ascending columns, as VERDI sorts them.
        for (int e = row + 1; e < entries; ++e)
            for (int f = e; f > row && plan.column[static_cast<std::size_t>(f - 1)] >
                                           plan.column[static_cast<std::size_t>(f)];
                 --f) {
                std::swap(plan.column[static_cast<std::size_t>(f - 1)],
                          plan.column[static_cast<std::size_t>(f)]);
                std::swap(plan.first[static_cast<std::size_t>(f - 1)],
                          plan.first[static_cast<std::size_t>(f)]);
                std::swap(plan.count[static_cast<std::size_t>(f - 1)],
                          plan.count[static_cast<std::size_t>(f)]);
            }
    }
    plan.row_start[static_cast<std::size_t>(m)] = entries;
    // The compacted rows are written in place: each must end before the
    // full-grid slots of the next unknown's row, and hold at most eight entries.
    int w = m + 2;
    for (int j = 1; j <= m; ++j) {
        const int length = plan.row_start[static_cast<std::size_t>(j)] -
                           plan.row_start[static_cast<std::size_t>(j - 1)];
        if (length > 8) return false;
        w += length;
        if (j < m &&
            w > IA[static_cast<std::size_t>(plan.unknown_cell[static_cast<std::size_t>(j)] - 1)])
            return false;
    }
    // The compacted index vector: row starts, then the columns row by row.
    w = m + 2;
    for (int j = 1; j <= m; ++j) {
        plan.compacted_ia[static_cast<std::size_t>(j - 1)] = w;
        for (int e = plan.row_start[static_cast<std::size_t>(j - 1)];
             e < plan.row_start[static_cast<std::size_t>(j)]; ++e)
            plan.compacted_ia[static_cast<std::size_t>(w++ - 1)] =
                plan.column[static_cast<std::size_t>(e)];
    }
    plan.compacted_ia[static_cast<std::size_t>(m)] = w;
    plan.n = m;
    plan.made = ++plan.stamps;
    return true;
}

// Whether the plan serves the pattern in IA, made again when the pattern
// changed; false when VERDI has to compact.
bool plan_serves(CompactionPlan& plan, std::span<const int> IA, std::span<const int> ZELLTYP,
                 int ima, int kma, int ngg) {
    if (plan.cells != ima * kma) return false;
    if (plan.n == ngg && key_matches(plan, IA, ZELLTYP)) return true;
    return make_plan(plan, IA, ZELLTYP, ngg);
}

// Compacts by the plan: the unknowns' diagonal, start and right-hand side
// moved to the front, the summed entries written behind them with the
// plan's index vector. With `subtract`, BVEK := BVEK - A XVEK row by row as
// residual forms it.
void compact_by_plan(CompactionPlan& plan, std::span<int> IA, std::span<double> SA,
                     std::span<double> XVEK, std::span<double> BVEK, bool subtract) {
    const int n = plan.n;
    double* const sa = SA.data();
    double* const x = XVEK.data();
    double* const b = BVEK.data();
    const int* const cell = plan.unknown_cell.data();
    for (int j = 0; j < n; ++j) {
        const std::size_t from = static_cast<std::size_t>(cell[j] - 1);
        x[j] = x[from];
        b[j] = b[from];
        sa[j] = sa[from];
    }
    // The entries are summed into the work space first: a row's compacted
    // place may overlap the full-grid positions of its own entries.
    const int* const first = plan.first.data();
    const int* const count = plan.count.data();
    const int* const source = plan.source.data();
    const int* const column = plan.column.data();
    const int* const row_start = plan.row_start.data();
    double* const value = plan.values.data();
    const int entries = row_start[n];
    for (int e = 0; e < entries; ++e) {
        const int* src = source + first[e];
        double v = sa[src[0] - 1];
        for (int q = 1; q < count[e]; ++q) v += sa[src[q] - 1];
        value[e] = v;
    }
    if (subtract) {
        for (int j = 0; j < n; ++j) {
            double r = b[j];
            r -= sa[j] * x[j];
            for (int e = row_start[j]; e < row_start[j + 1]; ++e) r -= value[e] * x[column[e] - 1];
            b[j] = r;
        }
    }
    std::copy(value, value + entries, sa + n + 1);
    std::copy(plan.compacted_ia.begin(),
              plan.compacted_ia.begin() + static_cast<std::ptrdiff_t>(n + 1 + entries),
              IA.begin());
}

}  // namespace

bool plan_matches(const CompactionPlan& plan, std::span<const int> IA,
                  std::span<const int> ZELLTYP, int ngg) {
    return plan.cells > 0 && static_cast<std::size_t>(plan.cells) <= ZELLTYP.size() &&
           plan.n == ngg && key_matches(plan, IA, ZELLTYP);
}

void compact_system(CompactionPlan& plan, std::span<int> IA, std::span<double> SA,
                    std::span<double> XVEK, std::span<double> BVEK, std::span<const int> ZELLTYP,
                    int ima, int kma, int ngg) {
    if (!plan_serves(plan, IA, ZELLTYP, ima, kma, ngg)) {
        plan.n = 0;
        VERDI(IA, SA, XVEK, BVEK, ZELLTYP, ima, kma, ngg);
        return;
    }
    compact_by_plan(plan, IA, SA, XVEK, BVEK, false);
}

void compact_system_residual(CompactionPlan& plan, std::span<int> IA, std::span<double> SA,
                             std::span<double> XVEK, std::span<double> BVEK,
                             std::span<const int> ZELLTYP, int ima, int kma, int ngg) {
    if (!plan_serves(plan, IA, ZELLTYP, ima, kma, ngg)) {
        plan.n = 0;
        VERDI(IA, SA, XVEK, BVEK, ZELLTYP, ima, kma, ngg);
        residual(IA, SA, XVEK, BVEK, ngg);
        return;
    }
    compact_by_plan(plan, IA, SA, XVEK, BVEK, true);
}

void residual(std::span<const int> IA, std::span<const double> SA, std::span<const double> XVEK,
              std::span<double> BVEK, int ngg) {
    for (int j = 1; j <= ngg; ++j) {
        BVEK[j - 1] -= SA[j - 1] * XVEK[j - 1];
        for (int p = IA[j - 1]; p < IA[j]; ++p) BVEK[j - 1] -= SA[p - 1] * XVEK[IA[p - 1] - 1];
    }
}

namespace {

// What FELDNEU reads and where it writes, and the clipping it reports.
struct Update {
    const int* Z;
    const int* mark;
    const double* x;
    const double* dx;
    const double* previous;
    double* T;
    int iteration;
    int ima;
    double Tminn, Tmaxx;
    FieldUpdate& r;
    double* copy;    // the field as the update leaves it, every cell (update_cells_copying)
    double warmest;  // the highest freezing point of the iterate's readers
};

// What the copying update finds of the field it leaves against the one it
// replaced: the known cells bit for bit alike, and every unknown's new and
// old temperature above `warmest`.
struct Unchanged {
    long long known_bits = 0;  // OR of the known cells' bit differences
    bool warm = true;
};

// Cell n, unknown j of the system: its new temperature within the bounds,
// and the largest change and the first cell it occurs at.
inline void update_cell(const Update& u, std::size_t n, int& j, double& delta, long& where) {
    double t = u.x[j] + u.dx[j];
    ++j;
    if (t < u.Tminn || t > u.Tmaxx) {
        FieldUpdate& r = u.r;
        const int i = static_cast<int>(n % static_cast<std::size_t>(u.ima)) + 1;
        const int k = static_cast<int>(n / static_cast<std::size_t>(u.ima)) + 1;
        ++r.clipped;
        r.clip_iteration = u.iteration;
        if (t < u.Tminn) {
            if (t < r.lowest) {
                r.lowest = t;
                r.ilow = i;
                r.klow = k;
            }
            t = u.Tminn;
        } else {
            if (t > r.highest) {
                r.highest = t;
                r.ihigh = i;
                r.khigh = k;
            }
            t = u.Tmaxx;
        }
    }
    u.T[n] = t;
    const double change = std::abs(t - u.previous[n]);
    if (change > delta && u.Z[n] == u.mark[n]) {
        delta = change;
        where = static_cast<long>(n);
    }
}

// The cells 0 .. cells - 1 in order (layer by layer, as they lie), eight
// cells at a time where all eight are unknowns whose new values lie within
// the bounds (elsewhere one cell goes alone and the next eight start behind
// it): each lane the arithmetic of update_cell, the lanes whose change
// exceeds the largest so far taken in the cells' order. Returns the
// unknowns counted.
// With Copy, each cell's value goes to u.copy as well (the unknowns' after
// their previous values are read, so that u.copy may be u.previous), and
// `unchanged` gathers what Unchanged reports.
template <bool Copy>
[[gnu::always_inline]] inline int update_with(const Update& u, std::size_t cells,
                                              double& delta_out, long& where_out,
                                              Unchanged& unchanged,
                                              common::simd::LaneBits lanes) {
    using namespace common::simd;
    const int* const Z = u.Z;
    const double* const x = u.x;
    const double* const dx = u.dx;
    const double* const previous = u.previous;
    double* const T = u.T;
    const Quad lo = broadcast4(u.Tminn), hi = broadcast4(u.Tmaxx);
    const QuadInts none = {0, 0, 0, 0};
    int j = 0;
    double delta = delta_out;
    long where = where_out;
    double* const copy = u.copy;
    const Quad warmest = broadcast4(u.warmest);
    QuadBits warm = {-1, -1, -1, -1};
    long long known_bits = 0;
    bool warm_one = true;
    // One cell alone: an unknown updated, a known one kept; with Copy, its
    // value copied.
    const auto one = [&](std::size_t m) __attribute__((always_inline)) {
        if (!Copy) {
            if (Z[m] > 0) update_cell(u, m, j, delta, where);
            return;
        }
        const double p = previous[m];
        if (Z[m] > 0) {
            update_cell(u, m, j, delta, where);
            warm_one = warm_one && T[m] > u.warmest && p > u.warmest;
        } else {
            known_bits |= std::bit_cast<long long>(T[m]) ^ std::bit_cast<long long>(p);
        }
        copy[m] = T[m];
    };
    std::size_t n = 0;
    while (n + 8 <= cells) {
        const QuadInts z0 = load_ints4(Z + n), z1 = load_ints4(Z + n + 4);
        if (lanes(widen((z0 > none) & (z1 > none))) != 0xF) {
            one(n);
            ++n;
            continue;
        }
        const Quad t0 = load4(x + j) + load4(dx + j);
        const Quad t1 = load4(x + j + 4) + load4(dx + j + 4);
        const QuadBits inside = (t0 >= lo) & (t0 <= hi) & (t1 >= lo) & (t1 <= hi);
        if (lanes(inside) != 0xF) {
            one(n);
            ++n;
            continue;
        }
        j += 8;
        store4(T + n, t0);
        store4(T + n + 4, t1);
        const Quad p0 = load4(previous + n), p1 = load4(previous + n + 4);
        const Quad c0 = abs4(t0 - p0);
        const Quad c1 = abs4(t1 - p1);
        if (Copy) {
            warm = warm & (t0 > warmest) & (t1 > warmest) & (p0 > warmest) & (p1 > warmest);
            store4(copy + n, t0);
            store4(copy + n + 4, t1);
        }
        const Quad largest = broadcast4(delta);
        const QuadBits larger0 = c0 > largest, larger1 = c1 > largest;
        if (lanes(larger0 | larger1) != 0) {
            const QuadBits same0 = widen(z0 == load_ints4(u.mark + n));
            const QuadBits same1 = widen(z1 == load_ints4(u.mark + n + 4));
            const unsigned larger = lanes(larger0 & same0) | lanes(larger1 & same1) << 4;
            for (int l = 0; l < 8; ++l) {
                const double change = l < 4 ? c0[l] : c1[l - 4];
                if ((larger >> l & 1) != 0 && change > delta) {
                    delta = change;
                    where = static_cast<long>(n) + l;
                }
            }
        }
        n += 8;
    }
    for (; n < cells; ++n) one(n);
    delta_out = delta;
    where_out = where;
    if (Copy) {
        unchanged.known_bits |= known_bits;
        unchanged.warm = unchanged.warm && warm_one && lanes(warm) == 0xF;
    }
    return j;
}

COMMON_SIMD_KERNEL(int, update_cells,
                   (const Update& u, std::size_t cells, double& delta, long& where,
                    Unchanged& unchanged),
                   (u, cells, delta, where, unchanged),
                   update_with<false>(u, cells, delta, where, unchanged, lanes))

COMMON_SIMD_KERNEL(int, update_cells_copying,
                   (const Update& u, std::size_t cells, double& delta, long& where,
                    Unchanged& unchanged),
                   (u, cells, delta, where, unchanged),
                   update_with<true>(u, cells, delta, where, unchanged, lanes))

}  // namespace

namespace {

// FELDNEU, and with `copy` not null the copying update (see
// update_field_copying).
FieldUpdate field_update(std::span<const int> ZELLTYP, std::span<double> TEMP,
                         std::span<const double> TITER, std::span<const double> XVEK,
                         std::span<const double> DXVEK, std::span<const int> IMARKE, int iteration,
                         int ima, int kma, int ngg, double Tminn, double Tmaxx, double* copy,
                         double warmest, Unchanged& unchanged) {
    FieldUpdate r;
    r.lowest = Tminn;
    r.highest = Tmaxx;
    const Update u{ZELLTYP.data(), IMARKE.data(), XVEK.data(), DXVEK.data(), TITER.data(),
                   TEMP.data(),    iteration,     ima,         Tminn,        Tmaxx,
                   r,              copy,          warmest};
    const std::size_t cells =
        ima > 0 && kma > 0 ? static_cast<std::size_t>(ima) * static_cast<std::size_t>(kma) : 0;
    double delta = 0.0;
    long where = -1;  // the cell of the largest change; -1: none
    const int j = copy != nullptr ? update_cells_copying(u, cells, delta, where, unchanged)
                                  : update_cells(u, cells, delta, where, unchanged);
    r.delta = delta;
    r.counted = j;
    if (where >= 0) {
        r.idelta = static_cast<int>(where % ima) + 1;
        r.kdelta = static_cast<int>(where / ima) + 1;
    }
    if (j != ngg) {
        common::console::write_list({" Zaehl-Fehler in feldout "});
        common::console::write_list({"  ngg=", ngg});
        common::console::write_list({"  m=", j});
        wait_for_line();
    }
    return r;
}

}  // namespace

FieldUpdate FELDNEU(std::span<const int> ZELLTYP, std::span<double> TEMP,
                    std::span<const double> TITER, std::span<const double> XVEK,
                    std::span<const double> DXVEK, std::span<const int> IMARKE, int iteration,
                    int ima, int kma, int ngg, double Tminn, double Tmaxx) {
    Unchanged unused;
    return field_update(ZELLTYP, TEMP, TITER, XVEK, DXVEK, IMARKE, iteration, ima, kma, ngg, Tminn,
                        Tmaxx, nullptr, 0.0, unused);
}

FieldUpdate update_field_copying(std::span<const int> ZELLTYP, std::span<double> TEMP,
                                 std::span<const double> TITER, std::span<const double> XVEK,
                                 std::span<const double> DXVEK, std::span<const int> IMARKE,
                                 int iteration, int ima, int kma, int ngg, double Tminn,
                                 double Tmaxx, std::span<double> copy, double warmest,
                                 bool& unchanged) {
    VERIFY(ima >= 0 && kma >= 0 &&
               copy.size() >= static_cast<std::size_t>(ima) * static_cast<std::size_t>(kma),
           "update_field_copying: the copy does not hold the grid");
    Unchanged found;
    const FieldUpdate r = field_update(ZELLTYP, TEMP, TITER, XVEK, DXVEK, IMARKE, iteration, ima,
                                       kma, ngg, Tminn, Tmaxx, copy.data(), warmest, found);
    unchanged = found.known_bits == 0 && found.warm;
    return r;
}

void NANZAEHL(double x, int& count) {
    if (std::isnan(x)) ++count;
}

}  // namespace calvex
