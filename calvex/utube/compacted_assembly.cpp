// The compacted assembly: the rows of plain ground cells formed straight in
// their compacted places from the plan the compaction of the full-grid
// system used, the others each formed on its own and put in its compacted
// place by the plan (through full-grid storage where one does not fit); a
// water probe's assembly that would read what the last one read leaves the
// system as it stands.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "calvex/utube/assembly_rows.h"
#include "calvex/utube/compacted_key.h"
#include "calvex/utube/field_update.h"
#include "calvex/utube/system_assembly.h"
#include "common/same_bits.h"
#include "common/simd.h"
#include "common/stop.h"

namespace calvex {
namespace assembly {
namespace {

// How a face of a direct row enters it.
enum : unsigned char {
    kNone = 0,     // no coupling
    kEntry = 1,    // a compacted entry
    kDropped = 2,  // a coupling on the diagonal whose column the compaction drops
    kKnown = 3     // the neighbour's known temperature on the right-hand side
};

// The faces of a direct row as one key, l0 in the lowest byte.
constexpr std::uint32_t links_key(unsigned char l0, unsigned char l1, unsigned char l2,
                                  unsigned char l3) {
    return std::uint32_t{l0} | std::uint32_t{l1} << 8 | std::uint32_t{l2} << 16 |
           std::uint32_t{l3} << 24;
}

// The faces of a plain row in the order the diagonal takes them (inner,
// outer, upper, lower) and the storage slot of each.
constexpr int kFaceSlot[4] = {2, 3, 0, 4};

// Works out how each row outside the direct ones is formed on its own: the
// couplings of the grid pass by the recipe of its column (the neighbours'
// types telling a compacted entry from a known temperature), whether it is
// a probe column's row, its slots' columns in the plan and the slot of each
// compacted entry. False when a row does not fit: THETA not 1, more than
// eight couplings, or an entry that sums a position outside the row's slots.
bool make_straight_rows(const EWSCOM& e, UTubeArrays& a) {
    CompactedRows& d = a.compacted;
    const CompactionPlan& plan = a.compaction;
    if (e.THETA != 1.0) return false;
    const std::size_t c = static_cast<std::size_t>(d.cells);
    const std::size_t w = static_cast<std::size_t>(a.ima);
    const CouplingRecipe& recipe = a.couplings;
    const int* const Z = a.ZELLTYP.data();
    const int* const NB = a.NACHBAR.data();
    for (int r = 0; r < d.grid_rows; ++r) {
        CompactedRows::GridRow& g = d.grid[static_cast<std::size_t>(r)];
        const std::size_t m = static_cast<std::size_t>(g.m);
        const int i = g.i, k = g.k;
        const std::size_t slots = c + 1 + 5 * m;  // slot 0, from 0
        const int probe_cells = i <= e.NSAEUL ? e.kmai[static_cast<std::size_t>(i - 1)] : 0;
        g.probe_cell = i <= e.NSAEUL && k <= probe_cells;
        g.transport = i <= std::min(e.NSAEUL, SAEULE_COLUMNS) && k <= std::min(probe_cells, a.kma);
        g.water_at = (i - 1) * a.kma + (k - 1);
        g.link_count = 0;
        const auto add = [&](int slot, int entry, std::size_t nb, std::size_t face, bool vertical) {
            const int z = Z[nb];
            const bool coupled = z > 0 || (z == BRIDGED_CELL && !vertical);
            const bool known = !coupled && z < 0 && z != BRIDGED_CELL;
            if (!coupled && !known) return true;
            if (g.link_count >= static_cast<int>(g.links.size())) return false;
            CompactedRows::GridRow::Link& l = g.links[static_cast<std::size_t>(g.link_count++)];
            l.slot = slot;
            l.column = coupled ? NB[static_cast<std::size_t>(entry - 1) * c + m] : 0;
            l.g = static_cast<int>(face);
            l.nb = static_cast<int>(nb);
            l.known = known;
            l.vertical = vertical;
            return true;
        };
        if (!g.plain) {
            const std::size_t layer = static_cast<std::size_t>(k - 1) * w;
            const std::size_t pairs = 2 * c + 2 * static_cast<std::size_t>(k - 1);
            for (int x = recipe.first[static_cast<std::size_t>(i - 1)];
                 x < recipe.first[static_cast<std::size_t>(i)]; ++x) {
                const CouplingRecipe::Link& l = recipe.links[static_cast<std::size_t>(x)];
                const std::size_t face = l.rpaar ? pairs + static_cast<std::size_t>(l.face_column - 1)
                                                 : layer + static_cast<std::size_t>(l.face_column - 1);
                if (!add(l.slot, l.entry, layer + static_cast<std::size_t>(l.column - 1), face, false))
                    return false;
            }
            if (k > 1 && !add(0, 1, m - w, c + m - w, true)) return false;
            if (k < a.kma && !add(4, 4, m + w, c + m, true)) return false;
        }
        for (int s = 0; s < 5; ++s)
            g.expected[static_cast<std::size_t>(s)] = plan.key[c + slots + static_cast<std::size_t>(s)];
        const int j = g.j;
        g.entries = plan.row_start[static_cast<std::size_t>(j + 1)] - plan.row_start[static_cast<std::size_t>(j)];
        if (g.entries > 5) return false;
        std::size_t summed = 0;
        g.summed = false;
        for (int q = 0; q < g.entries; ++q) {
            const std::size_t x = static_cast<std::size_t>(plan.row_start[static_cast<std::size_t>(j)] + q);
            g.entry_count[static_cast<std::size_t>(q)] = static_cast<unsigned char>(plan.count[x]);
            g.summed = g.summed || plan.count[x] != 1;
            for (int t = 0; t < plan.count[x]; ++t) {
                const int slot = plan.source[static_cast<std::size_t>(plan.first[x] + t)] -
                                 static_cast<int>(slots) - 1;
                if (slot < 0 || slot > 4 || summed >= g.entry_slots.size()) return false;
                g.entry_slots[summed++] = static_cast<unsigned char>(slot);
            }
        }
    }
    return true;
}

// Works out the compacted rows from the plan that the compaction of the
// full-grid system just used: its key holds that system's pattern.
void make_compacted_rows(const EWSCOM& e, UTubeArrays& a) {
    CompactedRows& d = a.compacted;
    const CompactionPlan& plan = a.compaction;
    d.n = 0;
    const int cells = a.ima * a.kma;
    if (plan.n <= 0 || plan.n != e.ngg || plan.cells != cells || d.cells != cells) return;
    const std::size_t c = static_cast<std::size_t>(cells);
    const std::size_t w = static_cast<std::size_t>(a.ima);
    std::fill(d.unknown.begin(), d.unknown.begin() + static_cast<std::ptrdiff_t>(c), -1);
    d.run_count = 0;
    for (int j = 0; j < plan.n; ++j) {
        const int m = plan.unknown_cell[static_cast<std::size_t>(j)] - 1;
        d.unknown[static_cast<std::size_t>(m)] = j;
        CompactedRows::Run* const last =
            d.run_count > 0 ? &d.runs[static_cast<std::size_t>(d.run_count - 1)] : nullptr;
        if (last != nullptr && last->m + last->count == m) {
            ++last->count;
        } else {
            d.runs[static_cast<std::size_t>(d.run_count++)] = CompactedRows::Run{j, m, 1};
        }
    }
    const PlainTest plain{e, a};
    d.direct_rows = 0;
    d.grid_rows = 0;
    for (int k = 1; k <= a.kma; ++k) {
        for (int i = 1; i <= a.ima; ++i) {
            const std::size_t m = a.cell(i, k);
            const int j = d.unknown[m];
            if (j < 0) continue;
            const bool is_plain = plain(m, i, k);
            if (is_plain) {
                // Direct when every entry of the compacted row is one slot of
                // the row's own, in the order upper, inner, outer, lower.
                CompactedRows::Direct r;
                r.m = static_cast<int>(m);
                r.j = j;
                r.k = k;
                r.surface = k == 1 && a.ZELLTYP[m] == kSurfaceCell;
                const std::size_t slots = c + 1 + 5 * m;  // slot 0, from 0
                const int* const Z = a.ZELLTYP.data();
                for (int f = 0; f < 4; ++f) {
                    const int slot = kFaceSlot[f];
                    const bool radial = f < 2;
                    const bool inside = f == 0 ? i >= 2 : f == 1 ? i < a.ima : f == 2 ? k > 1 : k < a.kma;
                    r.link[f] = kNone;
                    r.entry[f] = -1;
                    r.column[f] = 0;
                    if (!inside) continue;
                    const std::size_t nb = f == 0 ? m - 1 : f == 1 ? m + 1 : f == 2 ? m - w : m + w;
                    const int z = Z[nb];
                    const bool coupled = radial ? z > 0 || z == BRIDGED_CELL : z > 0;
                    const bool known = radial ? !coupled && z < 0 : !coupled && z < 0 && z != BRIDGED_CELL;
                    if (known) r.link[f] = kKnown;
                    if (!coupled) continue;
                    const int col = plan.key[c + slots + static_cast<std::size_t>(slot)];
                    r.link[f] = col >= 1 && col <= plan.n ? kEntry : kDropped;
                    r.column[f] = col;
                }
                bool direct = true;
                int last = -1;
                for (int x = plan.row_start[static_cast<std::size_t>(j)];
                     x < plan.row_start[static_cast<std::size_t>(j + 1)] && direct; ++x) {
                    const int slot =
                        plan.source[static_cast<std::size_t>(plan.first[static_cast<std::size_t>(x)])] -
                        static_cast<int>(slots) - 1;
                    const int order = slot == 0 ? 0 : slot == 2 ? 1 : slot == 3 ? 2 : slot == 4 ? 3 : -1;
                    const int f = order == 0 ? 2 : order == 1 ? 0 : order == 2 ? 1 : 3;
                    direct = plan.count[static_cast<std::size_t>(x)] == 1 && order > last &&
                             r.link[f] == kEntry &&
                             r.column[f] == plan.column[static_cast<std::size_t>(x)];
                    r.entry[f] = x;
                    last = order;
                }
                for (int f = 0; f < 4; ++f) direct = direct && (r.link[f] != kEntry || r.entry[f] >= 0);
                r.faces = links_key(r.link[0], r.link[1], r.link[2], r.link[3]);
                if (direct) {
                    r.interior = !r.surface;
                    for (int f = 0; f < 4; ++f) r.interior = r.interior && r.link[f] == kEntry;
                    d.direct[static_cast<std::size_t>(d.direct_rows++)] = r;
                    continue;
                }
            }
            CompactedRows::GridRow& g = d.grid[static_cast<std::size_t>(d.grid_rows++)];
            g = CompactedRows::GridRow{};
            g.m = static_cast<int>(m);
            g.j = j;
            g.i = i;
            g.k = k;
            g.plain = is_plain;
        }
    }
    // The groups of four interior rows side by side; the other direct rows
    // one by one. Where the rows behind a group end in two or three that
    // make no group of their own, a group that takes in the last of those
    // before them forms them (the rows formed twice get the same values).
    d.group_count = 0;
    d.single_count = 0;
    int group_end = -1;  // the row behind the last group
    for (int r = 0; r < d.direct_rows;) {
        const auto fits = [&](int q) {
            if (q + 3 >= d.direct_rows) return false;
            const CompactedRows::Direct& f = d.direct[static_cast<std::size_t>(q)];
            for (int l = 0; l < 4; ++l) {
                const CompactedRows::Direct& x = d.direct[static_cast<std::size_t>(q + l)];
                const int e0 = f.entry[2] + 4 * l;
                if (!x.interior || x.m != f.m + l || x.j != f.j + l || x.k != f.k ||
                    x.entry[2] != e0 || x.entry[0] != e0 + 1 || x.entry[1] != e0 + 2 ||
                    x.entry[3] != e0 + 3 || x.column[0] - 1 != x.j - 1 || x.column[1] - 1 != x.j + 1 ||
                    x.j - (x.column[2] - 1) != f.j - (f.column[2] - 1) ||
                    (x.column[3] - 1) - x.j != (f.column[3] - 1) - f.j)
                    return false;
            }
            return true;
        };
        const auto group = [&](int q) {
            const CompactedRows::Direct& f = d.direct[static_cast<std::size_t>(q)];
            d.groups[static_cast<std::size_t>(d.group_count++)] = CompactedRows::Group{
                q, f.j - (f.column[2] - 1), (f.column[3] - 1) - f.j, f.m, f.j, f.k, f.entry[2]};
            r = group_end = q + 4;
        };
        if (fits(r)) {
            group(r);
        } else if (r == group_end && fits(r - 1)) {
            group(r - 1);
        } else if (r == group_end && fits(r - 2)) {
            group(r - 2);
        } else {
            d.single[static_cast<std::size_t>(d.single_count++)] = r;
            ++r;
        }
    }
    // The direct rows left one by one, each taken into the four rows from
    // it (or from one to three before it) that make a mixed group holding
    // the most of those rows, when that is at least two (a group costs
    // about two single rows); the rest stay single.
    const auto mixed_fits = [&](int q, CompactedRows::MixedGroup& out) {
        if (q < 0 || q + 3 >= d.direct_rows) return false;
        const CompactedRows::Direct& f = d.direct[static_cast<std::size_t>(q)];
        out = CompactedRows::MixedGroup{};
        out.r = q;
        out.m = f.m;
        out.j = f.j;
        out.k = f.k;
        bool has_up = false, has_down = false;
        for (int l = 0; l < 4; ++l) {
            const CompactedRows::Direct& x = d.direct[static_cast<std::size_t>(q + l)];
            if (x.surface || x.m != f.m + l || x.j != f.j + l) return false;
            if (x.k != f.k) {
                if (x.k != f.k + 1 || out.next != 4) return false;
                out.next = l;
            } else if (out.next != 4) {
                return false;
            }
            for (int face = 0; face < 4; ++face) {
                const unsigned char bit = static_cast<unsigned char>(1u << l);
                if (x.link[face] != kNone) out.present[face] |= bit;
                if (x.link[face] == kKnown) out.known[face] |= bit;
                if (x.link[face] == kEntry) out.entry[face] |= bit;
            }
            if (x.link[0] == kEntry && x.column[0] - 1 != x.j - 1) return false;
            if (x.link[1] == kEntry && x.column[1] - 1 != x.j + 1) return false;
            if (x.link[2] == kEntry) {
                const int up = x.j - (x.column[2] - 1);
                if (has_up && up != out.up) return false;
                out.up = up;
                has_up = true;
            }
            if (x.link[3] == kEntry) {
                const int down = (x.column[3] - 1) - x.j;
                if (has_down && down != out.down) return false;
                out.down = down;
                has_down = true;
            }
        }
        for (int face = 0; face < 4; ++face)
            if (out.known[face] != 0) out.known_faces |= static_cast<unsigned char>(1u << face);
        // Every load of the group inside its field (the cell fields and the
        // unknowns hold `cells` values).
        const long cm = static_cast<long>(c), m0 = f.m, j0 = f.j, wl = static_cast<long>(w);
        const bool inside = m0 >= 1 && j0 >= 1 && j0 + 4 < cm && j0 - out.up >= 0 &&
                            j0 + 3 + out.down < cm && (out.known[1] == 0 || m0 + 4 < cm) &&
                            (out.known[2] == 0 || m0 - wl >= 0) &&
                            (out.known[3] == 0 || m0 + 3 + wl < cm);
        return inside;
    };
    d.mixed_count = 0;
    int singles = 0;
    int covered = -1;  // the last row of the last mixed group
    for (int s = 0; s < d.single_count; ++s) {
        const int r = d.single[static_cast<std::size_t>(s)];
        if (r <= covered) continue;
        int best = -1, most = 1;
        CompactedRows::MixedGroup& g = d.mixed[static_cast<std::size_t>(d.mixed_count)];
        for (int q = r; q >= r - 3; --q) {
            if (!mixed_fits(q, g)) continue;
            int held = 0;
            for (int t = s; t < d.single_count && d.single[static_cast<std::size_t>(t)] <= q + 3; ++t)
                ++held;
            if (held > most) {
                best = q;
                most = held;
            }
        }
        if (best < 0) {
            d.single[static_cast<std::size_t>(singles++)] = r;
            continue;
        }
        mixed_fits(best, g);
        ++d.mixed_count;
        covered = best + 3;
    }
    d.single_count = singles;
    // The transport terms read the latest temperature of a bridged cell
    // above or below a probe cell as well as that of a known one.
    d.known_count = 0;
    for (std::size_t m = 0; m < c; ++m)
        if (a.ZELLTYP[m] < 0) d.known[static_cast<std::size_t>(d.known_count++)] = static_cast<int>(m);
    d.straight = make_straight_rows(e, a);
    d.inputs_kept = false;
    d.group_faces_kept = false;
    std::copy(a.ZELLTYP.begin(), a.ZELLTYP.begin() + static_cast<std::ptrdiff_t>(c), d.ZELLTYP.begin());
    d.capacities_formed = false;
    d.layout = layout_of(e);
    d.tables = a.tables.built;
    d.n = plan.n;
    d.plan = plan.made;
}

// The storage terms C of the direct rows, formed when the rows were worked
// out and again when PI changed: the arithmetic of PlainRows::capacity
// (before its division by the step length) for each of the three cases. The
// geometry and rock values of plain ground cells stay for the run (only the
// probe's own cells change their widths), which the debug build checks.
void form_capacities(UTubeArrays& a, double pi) {
    CompactedRows& d = a.compacted;
    const std::size_t c = static_cast<std::size_t>(d.cells);
    const std::vector<double>* const fields[7] = {&a.R, &a.DR, &a.DZ, &a.CGW, &a.ROG, &a.CGF, &a.ROF};
    const bool same = d.capacities_formed &&
                      std::bit_cast<std::uint64_t>(pi) == std::bit_cast<std::uint64_t>(d.capacity_pi);
    if (common::simd::verify_caches()) {
        for (std::size_t f = 0; f < 7 && same; ++f)
            for (int r = 0; r < d.direct_rows; ++r) {
                const std::size_t m = static_cast<std::size_t>(d.direct[static_cast<std::size_t>(r)].m);
                VERIFY(std::bit_cast<std::uint64_t>((*fields[f])[m]) ==
                           std::bit_cast<std::uint64_t>(d.capacity_inputs[f * c + m]),
                       "form_capacities: the geometry or rock values of a plain ground cell changed");
            }
    }
    if (same) return;
    for (std::size_t f = 0; f < 7; ++f)
        std::copy(fields[f]->begin(), fields[f]->begin() + static_cast<std::ptrdiff_t>(c),
                  d.capacity_inputs.begin() + static_cast<std::ptrdiff_t>(f * c));
    for (int r = 0; r < d.direct_rows; ++r) {
        const std::size_t m = static_cast<std::size_t>(d.direct[static_cast<std::size_t>(r)].m);
        const double v = 2.0 * pi * a.R[m] * a.DR[m] * a.DZ[m];
        const double thawed = a.CGW[m] * a.ROG[m];
        const double frozen = a.CGF[m] * a.ROF[m];
        double* const C = d.capacity.data() + static_cast<std::size_t>(r);
        C[0] = v * (frozen + frozen) / 2.0;
        C[c] = v * (thawed + frozen) / 2.0;
        C[2 * c] = v * (thawed + thawed) / 2.0;
    }
    d.capacity_pi = pi;
    d.capacities_formed = true;
    d.capacity_dt_kept = {false, false};
}

// The storage terms of the direct rows over the step length dt, in the
// planes of CompactedRows::capacity: kept for the last two step lengths
// (compared bit for bit) while the storage terms stay, else divided anew
// into the slot not used last. The debug build (and CALVEX_VERIFY_CACHES=1)
// checks a kept slot against the division.
const double* capacities_over(CompactedRows& d, double dt) {
    const std::size_t c = static_cast<std::size_t>(d.cells);
    const std::size_t rows = static_cast<std::size_t>(d.direct_rows);
    for (int s = 0; s < 2; ++s) {
        const std::size_t u = static_cast<std::size_t>(s);
        if (!d.capacity_dt_kept[u] || !common::same_bits(d.capacity_dt[u], dt)) continue;
        d.capacity_dt_last = s;
        const double* const P = d.capacity_over_dt.data() + 3 * c * u;
        if (common::simd::verify_caches()) {
            for (std::size_t plane = 0; plane < 3; ++plane)
                for (std::size_t r = 0; r < rows; ++r)
                    VERIFY(common::same_bits(P[plane * c + r], d.capacity[plane * c + r] / dt),
                           "capacities_over: a kept storage term over the step length differs");
        }
        return P;
    }
    const int s = 1 - d.capacity_dt_last;
    const std::size_t u = static_cast<std::size_t>(s);
    double* const P = d.capacity_over_dt.data() + 3 * c * u;
    for (std::size_t plane = 0; plane < 3; ++plane)
        for (std::size_t r = 0; r < rows; ++r) P[plane * c + r] = d.capacity[plane * c + r] / dt;
    d.capacity_dt[u] = dt;
    d.capacity_dt_kept[u] = true;
    d.capacity_dt_last = s;
    return P;
}

using namespace common::simd;  // the vector types and their helpers

// The storage terms over the step length of four direct rows from `C` (the
// rows' both-frozen, one-thawed and both-thawed planes, c apart) by whether
// each row is thawed at its iterate and at its old temperature.
[[gnu::always_inline]] inline Quad group_capacity(const double* C, std::size_t c,
                                                  const QuadBits& thawed,
                                                  const QuadBits& thawed0) {
    const Quad both_frozen = load4(C), one = load4(C + c), neither = load4(C + 2 * c);
    return (thawed & thawed0) ? neither : (thawed | thawed0) ? one : both_frozen;
}

// Whether four rows' faces (inner, outer, upper, lower conductances as read)
// are bit for bit those kept at f (16 values), the key of their couplings;
// keep_faces keeps them there.
[[gnu::always_inline]] inline bool faces_stand(const double* f, const Quad& inner,
                                               const Quad& outer, const Quad& upper,
                                               const Quad& lower) {
    return !any((load_bits4(f) ^ bits_of(inner)) | (load_bits4(f + 4) ^ bits_of(outer)) |
                (load_bits4(f + 8) ^ bits_of(upper)) | (load_bits4(f + 12) ^ bits_of(lower)));
}
[[gnu::always_inline]] inline void keep_faces(double* f, const Quad& inner, const Quad& outer,
                                              const Quad& upper, const Quad& lower) {
    store4(f, inner);
    store4(f + 4, outer);
    store4(f + 8, upper);
    store4(f + 12, lower);
}

// The groups of four direct rows side by side: the arithmetic of each lane
// is that of the single row below (so the same values), the four rows'
// entries written row after row; `capacity` holds the storage terms over
// the step length.
// A group whose four faces' conductances (LEITW, as read) are bit for bit
// those kept in `faces` (16 a group) when `kept` leaves its couplings as
// they stand (`verify`: checked against those it would write); the others
// write theirs and keep their faces.
template <bool compare>
[[gnu::always_inline]] inline void groups_with(const CompactedRows& d, double* entries, double* SA,
                                               double* X, double* B, const double* L,
                                               const double* T, const double* T0, const double* TF,
                                               const double* capacity, std::size_t c,
                                               std::size_t w, double* faces, bool kept,
                                               bool verify, std::uint64_t& differs,
                                               std::uint64_t& coupled) {
    const Quad zero = {0.0, 0.0, 0.0, 0.0};
    QuadBits changed = {0, 0, 0, 0};
    const auto put = [&](double* p, const Quad& q) {
        if constexpr (compare) changed |= load_bits4(p) ^ bits_of(q);
        store4(p, q);
    };
    // The couplings compared with those they replace whether or not the
    // system is.
    QuadBits moved = {0, 0, 0, 0};
    const auto put_coupling = [&](double* p, const Quad& q) {
        moved |= load_bits4(p) ^ bits_of(q);
        store4(p, q);
    };
    for (int g = 0; g < d.group_count; ++g) {
        const CompactedRows::Group& group = d.groups[static_cast<std::size_t>(g)];
        const std::size_t m = static_cast<std::size_t>(group.m);
        const std::size_t j = static_cast<std::size_t>(group.j);
        const double tf = TF[group.k - 1];
        const Quad freezing = broadcast4(tf);
        const Quad t = load4(T + m), t0 = load4(T0 + m);
        const QuadBits thawed = t > freezing, thawed0 = t0 > freezing;
        const Quad cap = group_capacity(capacity + static_cast<std::size_t>(group.r), c, thawed,
                                        thawed0);
        Quad diagonal = -cap;
        const Quad rhs = -cap * t0;
        const Quad g0 = load4(L + m - 1), g1 = load4(L + m);
        const Quad v2 = load4(L + c + m - w), v3 = load4(L + c + m);
        const Quad g2 = zero < v2 ? v2 : zero;
        const Quad g3 = zero < v3 ? v3 : zero;
        diagonal -= g0;
        diagonal -= g1;
        diagonal -= g2;
        diagonal -= g3;
        put(SA + j, diagonal);
        const Quad x = load4(X + j), xu = load4(X + j - static_cast<std::size_t>(group.up));
        const Quad xi = load4(X + j - 1), xo = load4(X + j + 1);
        const Quad xd = load4(X + j + static_cast<std::size_t>(group.down));
        Quad b = rhs;
        b -= diagonal * x;
        b -= g2 * xu;
        b -= g0 * xi;
        b -= g1 * xo;
        b -= g3 * xd;
        put(B + j, b);
        double* const f = faces + 16 * static_cast<std::size_t>(g);
        const bool stand = kept && faces_stand(f, g0, g1, v2, v3);
        if (stand && !verify) continue;
        // Row l's entries are upper, inner, outer, lower: lane l of g2, g0, g1, g3.
        const Quad a01 = shuffle<0, 4, 1, 5>(g2, g0), b01 = shuffle<0, 4, 1, 5>(g1, g3);
        const Quad a23 = shuffle<2, 6, 3, 7>(g2, g0), b23 = shuffle<2, 6, 3, 7>(g1, g3);
        const Quad e0 = shuffle<0, 1, 4, 5>(a01, b01), e1 = shuffle<2, 3, 6, 7>(a01, b01);
        const Quad e2 = shuffle<0, 1, 4, 5>(a23, b23), e3 = shuffle<2, 3, 6, 7>(a23, b23);
        double* const e = entries + group.entry;
        if (stand) {
            VERIFY(!any((load_bits4(e) ^ bits_of(e0)) | (load_bits4(e + 4) ^ bits_of(e1)) |
                        (load_bits4(e + 8) ^ bits_of(e2)) | (load_bits4(e + 12) ^ bits_of(e3))),
                   "direct_groups: the couplings of a group whose faces stayed differ");
            continue;
        }
        put_coupling(e, e0);
        put_coupling(e + 4, e1);
        put_coupling(e + 8, e2);
        put_coupling(e + 12, e3);
        keep_faces(f, g0, g1, v2, v3);
    }
    const std::uint64_t entries_moved =
        static_cast<std::uint64_t>(moved[0] | moved[1] | moved[2] | moved[3]);
    coupled |= entries_moved;
    if constexpr (compare)
        differs |= entries_moved |
                   static_cast<std::uint64_t>(changed[0] | changed[1] | changed[2] | changed[3]);
}

// The groups in the wider registers of processors that have them (the same
// operations: the same values).
COMMON_SIMD_KERNEL(void, direct_groups,
                   (bool compare, const CompactedRows& d, double* entries, double* SA, double* X,
                    double* B, const double* L, const double* T, const double* T0, const double* TF,
                    const double* capacity, std::size_t c, std::size_t w, double* faces, bool kept,
                    bool verify, std::uint64_t& differs, std::uint64_t& coupled),
                   (compare, d, entries, SA, X, B, L, T, T0, TF, capacity, c, w, faces, kept,
                    verify, differs, coupled),
                   (compare ? groups_with<true>(d, entries, SA, X, B, L, T, T0, TF, capacity, c, w,
                                                faces, kept, verify, differs, coupled)
                            : groups_with<false>(d, entries, SA, X, B, L, T, T0, TF, capacity, c,
                                                 w, faces, kept, verify, differs, coupled)))

// Lane l of mask b: all bits where bit l of b is set.
alignas(32) constexpr long long kLaneMasks[16][4] = {
    {0, 0, 0, 0},     {-1, 0, 0, 0},     {0, -1, 0, 0},     {-1, -1, 0, 0},
    {0, 0, -1, 0},    {-1, 0, -1, 0},    {0, -1, -1, 0},    {-1, -1, -1, 0},
    {0, 0, 0, -1},    {-1, 0, 0, -1},    {0, -1, 0, -1},    {-1, -1, 0, -1},
    {0, 0, -1, -1},   {-1, 0, -1, -1},   {0, -1, -1, -1},   {-1, -1, -1, -1}};
[[gnu::always_inline]] inline Quad masked(const Quad& q, unsigned char b) {
    return reinterpret_cast<Quad>(bits_of(q) & load_bits4(kLaneMasks[b]));
}

// The mixed groups of four direct rows side by side: the arithmetic of each
// lane is that of the single row below with its faces (a face a row does
// not have, or whose neighbour is not known, or which is no entry, takes
// +0, which leaves a value as it is, bit for bit); a group's couplings kept
// as the groups' are, by `faces` (16 a group) and `kept`.
template <bool compare>
[[gnu::always_inline]] inline void mixed_with(const CompactedRows& d, double* entries, double* SA,
                                              double* X, double* B, const double* L,
                                              const double* T, const double* T0, const double* TF,
                                              const double* capacity, std::size_t c,
                                              std::size_t w, double* faces, bool kept,
                                              bool verify, std::uint64_t& differs,
                                              std::uint64_t& coupled) {
    const Quad zero = {0.0, 0.0, 0.0, 0.0};
    QuadBits changed = {0, 0, 0, 0};
    const auto put = [&](double* p, const Quad& q) {
        if constexpr (compare) changed |= load_bits4(p) ^ bits_of(q);
        store4(p, q);
    };
    std::uint64_t moved = 0;
    for (int g = 0; g < d.mixed_count; ++g) {
        const CompactedRows::MixedGroup& group = d.mixed[static_cast<std::size_t>(g)];
        const std::size_t m = static_cast<std::size_t>(group.m);
        const std::size_t j = static_cast<std::size_t>(group.j);
        Quad freezing = broadcast4(TF[group.k - 1]);
        if (group.next != 4) {
            const QuadBits later = load_bits4(kLaneMasks[(0xF << group.next) & 0xF]);
            freezing = later ? broadcast4(TF[group.k]) : freezing;
        }
        const Quad t = load4(T + m), t0 = load4(T0 + m);
        const QuadBits thawed = t > freezing, thawed0 = t0 > freezing;
        const Quad cap = group_capacity(capacity + static_cast<std::size_t>(group.r), c, thawed,
                                        thawed0);
        Quad diagonal = -cap;
        Quad rhs = -cap * t0;
        const Quad r0 = load4(L + m - 1), r1 = load4(L + m);
        const Quad v2 = load4(L + c + m - w), v3 = load4(L + c + m);
        const Quad g0 = masked(r0, group.present[0]);
        const Quad g1 = masked(r1, group.present[1]);
        const Quad g2 = masked(zero < v2 ? v2 : zero, group.present[2]);
        const Quad g3 = masked(zero < v3 ? v3 : zero, group.present[3]);
        diagonal -= g0;
        diagonal -= g1;
        diagonal -= g2;
        diagonal -= g3;
        if (group.known_faces != 0) {
            if (group.known_faces & 1) rhs -= masked(g0 * load4(T + m - 1), group.known[0]);
            if (group.known_faces & 2) rhs -= masked(g1 * load4(T + m + 1), group.known[1]);
            if (group.known_faces & 4) rhs -= masked(g2 * load4(T + m - w), group.known[2]);
            if (group.known_faces & 8) rhs -= masked(g3 * load4(T + m + w), group.known[3]);
        }
        put(SA + j, diagonal);
        const Quad x = load4(X + j), xu = load4(X + j - static_cast<std::size_t>(group.up));
        const Quad xi = load4(X + j - 1), xo = load4(X + j + 1);
        const Quad xd = load4(X + j + static_cast<std::size_t>(group.down));
        Quad b = rhs;
        b -= diagonal * x;
        b -= masked(g2 * xu, group.entry[2]);
        b -= masked(g0 * xi, group.entry[0]);
        b -= masked(g1 * xo, group.entry[1]);
        b -= masked(g3 * xd, group.entry[3]);
        put(B + j, b);
        double* const f = faces + 16 * static_cast<std::size_t>(g);
        const bool stand = kept && faces_stand(f, r0, r1, v2, v3);
        if (stand && !verify) continue;
        // Each row's entries in the order of their columns: upper, inner,
        // outer, lower.
        const Quad gs[4] = {g0, g1, g2, g3};
        for (int l = 0; l < 4; ++l) {
            const CompactedRows::Direct& row = d.direct[static_cast<std::size_t>(group.r + l)];
            for (int face : {2, 0, 1, 3}) {
                if (row.link[face] != kEntry) continue;
                double& at = entries[row.entry[face]];
                const double v = gs[face][l];
                if (stand) {
                    VERIFY(std::bit_cast<std::uint64_t>(at) == std::bit_cast<std::uint64_t>(v),
                           "mixed_groups: the couplings of a group whose faces stayed differ");
                    continue;
                }
                note(moved, at, v);
                at = v;
            }
        }
        if (stand) continue;
        keep_faces(f, r0, r1, v2, v3);
    }
    coupled |= moved;
    if constexpr (compare)
        differs |= moved | static_cast<std::uint64_t>(changed[0] | changed[1] | changed[2] | changed[3]);
}

// The mixed groups in the wider registers of processors that have them (the
// same operations: the same values).
COMMON_SIMD_KERNEL(void, mixed_groups,
                   (bool compare, const CompactedRows& d, double* entries, double* SA, double* X,
                    double* B, const double* L, const double* T, const double* T0, const double* TF,
                    const double* capacity, std::size_t c, std::size_t w, double* faces, bool kept,
                    bool verify, std::uint64_t& differs, std::uint64_t& coupled),
                   (compare, d, entries, SA, X, B, L, T, T0, TF, capacity, c, w, faces, kept,
                    verify, differs, coupled),
                   (compare ? mixed_with<true>(d, entries, SA, X, B, L, T, T0, TF, capacity, c, w,
                                               faces, kept, verify, differs, coupled)
                            : mixed_with<false>(d, entries, SA, X, B, L, T, T0, TF, capacity, c,
                                                w, faces, kept, verify, differs, coupled)))

// A direct row outside the groups whose faces enter as l0 .. l3 (inner,
// outer, upper, lower) and which takes no surface inflow: the arithmetic of
// the general single row below with its face tests made at compile time. A
// face the row does not have takes no term (the general row subtracts +0,
// which leaves a value as it is, bit for bit).
template <unsigned char l0, unsigned char l1, unsigned char l2, unsigned char l3, class Put,
          class PutCoupling>
[[gnu::always_inline]] inline void linked_row(const CompactedRows::Direct& row, double cap,
                                              const double* L, const double* T, const double* T0,
                                              double* SA, double* X, double* B, double* entries,
                                              std::size_t c, std::size_t w, Put put,
                                              PutCoupling put_coupling) {
    constexpr unsigned char link[4] = {l0, l1, l2, l3};
    const std::size_t m = static_cast<std::size_t>(row.m);
    const std::size_t j = static_cast<std::size_t>(row.j);
    double diagonal = -cap;
    double rhs = -cap * T0[m];
    double g[4] = {0.0, 0.0, 0.0, 0.0};
    if constexpr (l0 != kNone) g[0] = L[m - 1];
    if constexpr (l1 != kNone) g[1] = L[m];
    if constexpr (l2 != kNone) g[2] = std::max(0.0, L[c + m - w]);
    if constexpr (l3 != kNone) g[3] = std::max(0.0, L[c + m]);
    const std::size_t nb[4] = {m - 1, m + 1, m - w, m + w};
#pragma GCC unroll 4
    for (int f = 0; f < 4; ++f)
        if (link[f] != kNone) diagonal -= g[f];
#pragma GCC unroll 4
    for (int f = 0; f < 4; ++f)
        if (link[f] == kKnown) rhs -= g[f] * T[nb[f]];
    put(SA[j], diagonal);
    double b = rhs;
    b -= diagonal * X[j];
    // The entries in the order of their columns: upper, inner, outer, lower.
    constexpr int order[4] = {2, 0, 1, 3};
#pragma GCC unroll 4
    for (int o = 0; o < 4; ++o) {
        const int f = order[o];
        if (link[f] != kEntry) continue;
        put_coupling(entries[row.entry[f]], g[f]);
        b -= g[f] * X[row.column[f] - 1];
    }
    put(B[j], b);
}

// The direct rows into the compacted storage (`compare`: noting in
// `differs` whether a value changed), noting in `coupled` whether a
// coupling changed.
template <bool compare>
void direct_rows(UTubeArrays& a, const PlainRows& plain, const double* T, double dt,
                 std::uint64_t& differs, std::uint64_t& coupled) {
    CompactedRows& d = a.compacted;
    const CompactionPlan& plan = a.compaction;
    const int n = plan.n;
    const std::size_t c = static_cast<std::size_t>(d.cells);
    double* const SA = a.SA.data();
    double* const X = a.XVEK.data();
    double* const B = a.BVEK.data();
    double* const entries = SA + n + 1;
    const double* const L = a.LEITW.data();
    const double* const T0 = a.TALT.data();
    const double* const TF = a.TGEFR.data();
    // The storage terms over the step length, C / dt.
    const double* const capacity = capacities_over(a.compacted, dt);
    const std::size_t w = static_cast<std::size_t>(a.ima);
    const auto put = [&](double& at, double v) {
        if constexpr (compare) note(differs, at, v);
        at = v;
    };
    const auto put_coupling = [&](double& at, double v) {
        note(coupled, at, v);
        if constexpr (compare) note(differs, at, v);
        at = v;
    };
    // The groups' couplings stand where the last assembly of these rows
    // wrote them while IA holds the plan's index vector.
    const bool kept = d.group_faces_kept && d.ia_plan == plan.made;
    direct_groups(compare, d, SA + n + 1, SA, X, B, L, T, T0, TF, capacity, c, w,
                  d.group_faces.data(), kept, common::simd::verify_caches(), differs, coupled);
    mixed_groups(compare, d, SA + n + 1, SA, X, B, L, T, T0, TF, capacity, c, w,
                 d.mixed_faces.data(), kept, common::simd::verify_caches(), differs, coupled);
    d.group_faces_kept = true;
    for (int s = 0; s < d.single_count; ++s) {
        const int r = d.single[static_cast<std::size_t>(s)];
        const CompactedRows::Direct& row = d.direct[static_cast<std::size_t>(r)];
        const std::size_t m = static_cast<std::size_t>(row.m);
        const double tf = TF[row.k - 1];
        const double cap = capacity[static_cast<std::size_t>(r) +
                                    c * static_cast<std::size_t>((T[m] > tf ? 1 : 0) + (T0[m] > tf ? 1 : 0))];
        const std::size_t j = static_cast<std::size_t>(row.j);
        double diagonal = -cap;
        double rhs = -cap * T0[m];
        const double g0 = L[m - 1];
        const double g1 = L[m];
        if (row.interior) {
            // All four faces compacted entries, no surface inflow.
            const double g2 = std::max(0.0, L[c + m - w]);
            const double g3 = std::max(0.0, L[c + m]);
            diagonal -= g0;
            diagonal -= g1;
            diagonal -= g2;
            diagonal -= g3;
            put(SA[j], diagonal);
            double b = rhs;
            b -= diagonal * X[j];
            put_coupling(entries[row.entry[2]], g2);
            put_coupling(entries[row.entry[0]], g0);
            put_coupling(entries[row.entry[1]], g1);
            put_coupling(entries[row.entry[3]], g3);
            b -= g2 * X[row.column[2] - 1];
            b -= g0 * X[row.column[0] - 1];
            b -= g1 * X[row.column[1] - 1];
            b -= g3 * X[row.column[3] - 1];
            put(B[j], b);
            continue;
        }
        if (!row.surface) {
            // The faces of the rows at the grid's edges and below the known
            // top layer, one function each.
            const std::uint32_t key = row.faces;
            const auto linked = [&]<unsigned char f0, unsigned char f1, unsigned char f2,
                                    unsigned char f3>() {
                linked_row<f0, f1, f2, f3>(row, cap, L, T, T0, SA, X, B, entries, c, w, put,
                                           put_coupling);
            };
            if (key == links_key(kEntry, kNone, kEntry, kEntry)) {
                linked.template operator()<kEntry, kNone, kEntry, kEntry>();
                continue;
            }
            if (key == links_key(kNone, kEntry, kEntry, kEntry)) {
                linked.template operator()<kNone, kEntry, kEntry, kEntry>();
                continue;
            }
            if (key == links_key(kEntry, kEntry, kKnown, kEntry)) {
                linked.template operator()<kEntry, kEntry, kKnown, kEntry>();
                continue;
            }
            if (key == links_key(kEntry, kEntry, kEntry, kNone)) {
                linked.template operator()<kEntry, kEntry, kEntry, kNone>();
                continue;
            }
        }
        if (row.surface) rhs -= 10.0 * 2.0 * plain.pi * a.R[m] * a.DR[m];
        // Each face's conductance, +0 where the row has no face (subtracting
        // +0 leaves a value as it is, bit for bit); a neighbour's temperature
        // read only where it is a known one, its index the row's own else.
        const unsigned char* const link = row.link;
        const double g[4] = {link[0] != kNone ? g0 : 0.0, link[1] != kNone ? g1 : 0.0,
                             link[2] != kNone ? std::max(0.0, L[c + m - w]) : 0.0,
                             link[3] != kNone ? std::max(0.0, L[c + m]) : 0.0};
        diagonal -= g[0];
        diagonal -= g[1];
        diagonal -= g[2];
        diagonal -= g[3];
        const std::size_t nb[4] = {m - 1, m + 1, m - w, m + w};
        for (int f = 0; f < 4; ++f) {
            const bool known = link[f] == kKnown;
            rhs -= known ? g[f] * T[known ? nb[f] : m] : 0.0;
        }
        put(SA[j], diagonal);
        double b = rhs;
        b -= diagonal * X[j];
        // The entries in the order of their columns: upper, inner, outer, lower.
        for (int f : {2, 0, 1, 3}) {
            if (row.link[f] != kEntry) continue;
            put_coupling(entries[row.entry[f]], g[f]);
            b -= g[f] * X[row.column[f] - 1];
        }
        put(B[j], b);
    }
}

// The transport terms of a row of the inflow column outside the turn layer
// or of the rising column while the circuit carries heat with one specific
// heat `cw` (`circuit`): the arithmetic of Assembly::inflow_column and
// Assembly::rising_column for that case, added to the row's values v. False
// (nothing added) for the other rows, which transport_row forms.
[[gnu::always_inline]] inline bool water_circuit_row(const Assembly& s,
                                                     const CompactedRows::GridRow& g,
                                                     CompactedRows::RowValues& v, double cw,
                                                     bool circuit) {
    const EWSCOM& e = s.e;
    const UTubeArrays& a = s.a;
    const int i = g.i, k = g.k;
    if (!circuit || (i != e.IEIN && i != e.IAUS) || (i == e.IEIN && k == e.ITURN)) return false;
    const std::size_t m = static_cast<std::size_t>(g.m);
    const std::size_t w = static_cast<std::size_t>(s.ima);
    const int* const Z = a.ZELLTYP.data();
    const double* const T = s.titer.data();
    const int last = e.kmai[static_cast<std::size_t>(i - 1)];
    const auto flow = [&](int l) { return a.saeule(6, l, i); };
    const int n = g.m + 1;
    if (i == e.IEIN) {
        if (k >= 2) {
            const double G = cw * flow(k - 1);
            const int above = Z[m - w];
            if (above > 0) {
                v.slot[0] += G;
                v.column[0] = a.NACHBAR[nachbar_index(1, n, s.cells)];
            } else if (above < 0) {
                v.rhs -= G * T[m - w];
            }
        }
        if (k < last) {
            if (Z[m + w] != 0) v.diagonal -= cw * flow(k);
        } else {
            v.diagonal -= cw * flow(k);
        }
        return true;
    }
    if (k == 1 || Z[m - w] != 0) v.diagonal += cw * flow(k);
    if (k < last) {
        const double G = cw * flow(k + 1);
        const int below = Z[m + w];
        if (below > 0) {
            v.slot[4] += -G;
            v.column[4] = a.NACHBAR[nachbar_index(4, n, s.cells)];
        } else if (below < 0) {
            v.rhs += G * T[m + w];
        }
    } else if (e.IEIN > 0 && s.code(1, e.IEIN) == -1) {
        v.slot[4] += -cw * flow(k);
        v.column[4] = a.NACHBAR[nachbar_index(4, n, s.cells)];
    }
    return true;
}

// The rows outside the direct ones, each formed on its own as the grid pass
// and the transport pass of SYSTEMAUFBAU form it (the same operations in the
// same order: the same values) and put straight into its compacted place:
// first every row's storage and couplings, in the order of the unknowns,
// then row by row the transport terms and the compaction. False when a
// row's pattern is not the plan's.
template <bool compare>
bool straight_rows(Assembly& s, UTubeArrays& a, const PlainRows& plain, int KPER,
                   std::uint64_t& differs) {
    CompactedRows& d = a.compacted;
    const CompactionPlan& plan = a.compaction;
    const EWSCOM& e = s.e;
    const int n = plan.n;
    double* const SA = a.SA.data();
    double* const X = a.XVEK.data();
    double* const B = a.BVEK.data();
    double* const entries = SA + n + 1;
    const double* const L = a.LEITW.data();
    const double* const T = s.titer.data();
    const double* const T0 = a.TALT.data();
    const int* const Z = a.ZELLTYP.data();
    const double dt = s.dt;
    const auto put = [&](double& at, double v) {
        if constexpr (compare) note(differs, at, v);
        at = v;
    };
    const Assembly::LiquidReach& reach = *s.reach;
    // The column beside the probe columns holds the pipes (Assembly::storage).
    const bool filled_column = std::abs(e.KREISTYP) == 25;
    for (int r = 0; r < d.grid_rows; ++r) {
        const CompactedRows::GridRow& g = d.grid[static_cast<std::size_t>(r)];
        CompactedRows::RowValues& v = d.formed[static_cast<std::size_t>(r)];
        const std::size_t m = static_cast<std::size_t>(g.m);
        if (g.plain) {
            PlainRows::Row row;
            plain.values(m, g.i, g.k, plain.capacity(m, a.TGEFR[static_cast<std::size_t>(g.k - 1)]), row);
            v.diagonal = row.diagonal;
            v.rhs = row.rhs;
            for (std::size_t t = 0; t < 5; ++t) {
                v.slot[t] = row.s[t];
                v.column[t] = row.c[t];
            }
            v.code = 0;
            continue;
        }
        // The storage term: a probe column's cell of the liquid by the
        // liquid's properties at its old temperature, the others as
        // Assembly::storage gives them.
        s.i = g.i;
        s.k = g.k;
        s.n = g.m + 1;
        bool surface = false;
        double C;
        v.code = g.probe_cell ? s.code(g.k, g.i) : 0;
        if (g.probe_cell && v.code <= 0) {
            const double volume = 2.0 * e.PI * a.R[m] * a.DR[m] * a.DZ[m];
            const auto [rho, cp] = s.liquid_pair_old(m, static_cast<std::size_t>(g.water_at), reach);
            C = volume * rho * cp;
        } else if (filled_column && g.i == e.NSAEUL + 1) {
            C = s.filled_storage(m, static_cast<std::size_t>(g.water_at), reach);
        } else {
            C = s.storage(surface);
        }
        const double cap = C / dt;
        if (m < a.storage_capacity.size()) a.storage_capacity[m] = C;
        double diagonal = -cap;
        double rhs = -cap * T0[m];
        if (surface && g.k == 1 && Z[m] == kSurfaceCell) rhs -= 10.0 * 2.0 * e.PI * a.R[m] * a.DR[m];
        v.slot = {0.0, 0.0, 0.0, 0.0, 0.0};
        v.column = {0, 0, 0, 0, 0};
        for (int q = 0; q < g.link_count; ++q) {
            const CompactedRows::GridRow::Link& l = g.links[static_cast<std::size_t>(q)];
            const double face = L[l.g];
            const double conductance = l.vertical ? std::max(0.0, face) : face;
            diagonal -= conductance;
            if (l.known) {
                rhs -= conductance * T[l.nb];
            } else {
                v.slot[static_cast<std::size_t>(l.slot)] = conductance;
                v.column[static_cast<std::size_t>(l.slot)] = l.column;
            }
        }
        v.diagonal = diagonal;
        v.rhs = rhs;
    }
    const int* const row_start = plan.row_start.data();
    const int* const column = plan.column.data();
    // The water circuit's specific heat, one for every cell of the loop.
    const double circuit = e.CWKREIS;
    const bool circuit_columns = circuit > 0.0;
    for (int r = 0; r < d.grid_rows; ++r) {
        const CompactedRows::GridRow& g = d.grid[static_cast<std::size_t>(r)];
        CompactedRows::RowValues& v = d.formed[static_cast<std::size_t>(r)];
        if (g.transport && v.code != 0 &&
            !water_circuit_row(s, g, v, circuit, circuit_columns)) {
            s.i = g.i;
            s.k = g.k;
            s.n = g.m + 1;
            s.row_slots = v.slot.data();
            s.row_columns = v.column.data();
            s.row_diagonal = &v.diagonal;
            s.row_rhs = &v.rhs;
            s.transport_row(KPER);
        }
        // The row's pattern against the plan's, five columns at once.
        const std::array<int, 5>& x = v.column;
        const std::array<int, 5>& y = g.expected;
        if ((x[0] ^ y[0]) | (x[1] ^ y[1]) | (x[2] ^ y[2]) | (x[3] ^ y[3]) | (x[4] ^ y[4])) return false;
        const std::size_t j = static_cast<std::size_t>(g.j);
        const double diagonal = v.diagonal;
        put(SA[j], diagonal);
        double b = v.rhs;
        b -= diagonal * X[j];
        const int x0 = row_start[j];
        if (!g.summed) {
            for (int q = 0; q < g.entries; ++q) {
                const double value = v.slot[g.entry_slots[static_cast<std::size_t>(q)]];
                put(entries[x0 + q], value);
                b -= value * X[column[x0 + q] - 1];
            }
        } else {
            std::size_t p = 0;
            for (int q = 0; q < g.entries; ++q) {
                // The slots of an entry summed in the plan's order.
                double value = v.slot[g.entry_slots[p++]];
                for (int t = 1; t < g.entry_count[static_cast<std::size_t>(q)]; ++t)
                    value += v.slot[g.entry_slots[p++]];
                put(entries[x0 + q], value);
                b -= value * X[column[x0 + q] - 1];
            }
        }
        put(B[j], b);
    }
    return true;
}

template <bool compare>
bool rows_in_place(Assembly& s, UTubeArrays& a, double dt, int KPER, std::uint64_t& differs,
                   std::uint64_t& coupled);

// The compacted system formed in place: the direct rows straight into their
// places, the others through full-grid storage and compacted by the plan
// (`compare`: noting in `differs` whether a value changed; in `coupled`
// whether a coupling of a direct row did). False when the pattern of those
// others is not the plan's.
template <bool compare>
bool form_in_place(State& state, UTubeArrays& a, double dt, std::span<const double> STOFFTAB,
                   std::span<const double> FLUESSTAB, int KPER, std::span<const double> titer,
                   std::uint64_t& differs, std::uint64_t& coupled) {
    EWSCOM& e = state.ewscom;
    CompactedRows& d = a.compacted;
    const CompactionPlan& plan = a.compaction;
    const int cells = a.ima * a.kma;
    Assembly s{state,
               e,
               a,
               STOFFTAB,
               FLUESSTAB,
               titer,
               a.ima,
               a.kma,
               cells,
               d.SA.data(),
               d.IA.data(),
               d.B.data(),
               &a.properties};
    s.dt = dt;
    a.properties.table.use(FLUESSTAB);
    prepare_couplings(e, a.couplings, s.ima, s.kma);
    e.QKLIMA = 0.0;
    const int n = d.n;
    double* const X = a.XVEK.data();
    // The start: the old temperatures of the unknowns (compared until one
    // differs).
    const double* const T0 = a.TALT.data();
    for (int r = 0; r < d.run_count; ++r) {
        const CompactedRows::Run& run = d.runs[static_cast<std::size_t>(r)];
        double* const x = X + run.j;
        const double* const t0 = T0 + run.m;
        const std::size_t bytes = static_cast<std::size_t>(run.count) * sizeof(double);
        if constexpr (compare) {
            if (differs == 0) differs |= std::memcmp(x, t0, bytes) != 0 ? 1u : 0u;
        }
        std::memcpy(x, t0, bytes);
    }
    if (common::simd::verify_caches()) {
        for (int j = 0; j < n; ++j)
            VERIFY(std::bit_cast<std::uint64_t>(X[j]) ==
                       std::bit_cast<std::uint64_t>(T0[plan.unknown_cell[static_cast<std::size_t>(j)] - 1]),
                   "form_in_place: the runs of unknowns miss an unknown");
    }
    // A start that differs makes the system another: the rows are formed
    // without comparing them (their couplings still noted in `coupled`).
    if constexpr (compare) {
        if (differs != 0) return rows_in_place<false>(s, a, dt, KPER, differs, coupled);
    }
    return rows_in_place<compare>(s, a, dt, KPER, differs, coupled);
}

// The rows of form_in_place once the start stands in XVEK.
template <bool compare>
bool rows_in_place(Assembly& s, UTubeArrays& a, double dt, int KPER, std::uint64_t& differs,
                   std::uint64_t& coupled) {
    EWSCOM& e = s.e;
    CompactedRows& d = a.compacted;
    const CompactionPlan& plan = a.compaction;
    const std::size_t c = static_cast<std::size_t>(s.cells);
    const int n = d.n;
    double* const SA = a.SA.data();
    double* const X = a.XVEK.data();
    double* const B = a.BVEK.data();
    double* const entries = SA + n + 1;
    const auto put = [&](double& at, double v) {
        if constexpr (compare) note(differs, at, v);
        at = v;
    };
    const PlainRows plain = plain_rows(s, dt);
    // The direct rows: the arithmetic of PlainRows::values, the residual
    // as the compaction forms it.
    form_capacities(a, e.PI);
    direct_rows<compare>(a, plain, s.titer.data(), dt, differs, coupled);
    // The liquid properties' reach, the same for every row of the assembly.
    const Assembly::LiquidReach reach = s.liquid_reach();
    s.reach = &reach;
    if (d.straight) return straight_rows<compare>(s, a, plain, KPER, differs);
    // The other rows through the full-grid storage, as SYSTEMAUFBAU forms them.
    for (int r = 0; r < d.grid_rows; ++r) {
        const CompactedRows::GridRow& g = d.grid[static_cast<std::size_t>(r)];
        const std::size_t m = static_cast<std::size_t>(g.m);
        const int i = g.i;
        const int k = g.k;
        const std::size_t slots = c + 1 + 5 * m;
        d.IA[m] = static_cast<int>(slots) + 1;
        if (g.plain) {
            plain.row(m, slots, i, k, plain.capacity(m, a.TGEFR[static_cast<std::size_t>(k - 1)]));
            continue;
        }
        s.i = i;
        s.k = k;
        s.n = static_cast<int>(m) + 1;
        for (std::size_t p = slots; p < slots + 5; ++p) {
            d.SA[p] = 0.0;
            d.IA[p] = 0;
        }
        s.grid_row(slots);
    }
    s.transport(KPER);
    // Their pattern must be the plan's; then they are compacted as the plan
    // compacts them, row by row as each is found to be (a row's entries sum
    // its own slots; a pattern that is not the plan's leaves the system to
    // the full path, which forms all of it anew).
    const int* const key = plan.key.data() + c;
    const int* const row_start = plan.row_start.data();
    const int* const first = plan.first.data();
    const int* const count = plan.count.data();
    const int* const source = plan.source.data();
    const int* const column = plan.column.data();
    for (int r = 0; r < d.grid_rows; ++r) {
        const CompactedRows::GridRow& g = d.grid[static_cast<std::size_t>(r)];
        const std::size_t m = static_cast<std::size_t>(g.m);
        const std::size_t slots = c + 1 + 5 * m;
        const int* const ia = d.IA.data() + slots;
        const int* const expected = key + slots;
        if ((ia[0] ^ expected[0]) | (ia[1] ^ expected[1]) | (ia[2] ^ expected[2]) |
            (ia[3] ^ expected[3]) | (ia[4] ^ expected[4]))
            return false;
        const std::size_t j = static_cast<std::size_t>(g.j);
        const double diagonal = d.SA[m];
        put(SA[j], diagonal);
        double b = d.B[m];
        b -= diagonal * X[j];
        for (int x = row_start[j]; x < row_start[j + 1]; ++x) {
            const int* src = source + first[x];
            double v = d.SA[static_cast<std::size_t>(src[0] - 1)];
            for (int q = 1; q < count[x]; ++q) v += d.SA[static_cast<std::size_t>(src[q] - 1)];
            put(entries[x], v);
            b -= v * X[column[x] - 1];
        }
        put(B[j], b);
    }
    return true;
}

// The plan and the rows trade places with those kept before them. The
// arrays' IA stays what it is, and neither side's system stands in SA.
void trade_patterns(UTubeArrays& a) {
    const long ia = a.compacted.ia_plan;
    std::swap(a.compaction, a.before.plan);
    std::swap(a.compacted, a.before.rows);
    const long stamps = std::max(a.compaction.stamps, a.before.plan.stamps);
    a.compaction.stamps = a.before.plan.stamps = stamps;
    a.compacted.ia_plan = a.before.rows.ia_plan = ia;
    a.compacted.inputs_kept = a.before.rows.inputs_kept = false;
    a.compacted.group_faces_kept = a.before.rows.group_faces_kept = false;
}

// Whether the rows serve the assembly: worked out from `plan`, for the
// neighbour tables NACHBAR holds, the layout and the cell types.
bool rows_serve(const EWSCOM& e, const UTubeArrays& a, const CompactedRows& d,
                const CompactionPlan& plan) {
    const int cells = a.ima * a.kma;
    return d.n > 0 && d.n == e.ngg && d.plan == plan.made && plan.n == d.n && d.cells == cells &&
           d.tables == a.tables.built && d.layout == layout_of(e) &&
           std::memcmp(a.ZELLTYP.data(), d.ZELLTYP.data(),
                       static_cast<std::size_t>(cells) * sizeof(int)) == 0;
}

}  // namespace
}  // namespace assembly

using assembly::form_in_place;
using assembly::rows_serve;
using assembly::trade_patterns;
using assembly::inputs_of;
using assembly::layout_of;
using assembly::make_compacted_rows;

bool assemble_compacted(State& state, UTubeArrays& a, double dt, std::span<const double> STOFFTAB,
                        std::span<const double> FLUESSTAB, int KPER,
                        std::span<const double> TITER, bool compare, bool keep_inputs) {
    EWSCOM& e = state.ewscom;
    CompactedRows& d = a.compacted;
    const CompactionPlan& plan = a.compaction;
    // The full path: the full-grid system compacted, and the rows worked out
    // anew from the plan it used.
    const auto full = [&] {
        SYSTEMAUFBAU(state, a, dt, STOFFTAB, FLUESSTAB, KPER, TITER);
        // A pattern the plan does not serve: the plan and its rows are kept
        // in place of those before them, whose plan serves it or is made
        // anew in their place.
        if (!plan_matches(a.compaction, a.IA, a.ZELLTYP, e.ngg)) trade_patterns(a);
        compact_system_residual(a.compaction, a.IA, a.SA, a.XVEK, a.BVEK, a.ZELLTYP, a.ima, a.kma,
                                e.ngg);
        d.ia_plan = plan.n > 0 ? plan.made : 0;
        a.band.pattern = d.ia_plan;
        a.band.changed_count = -1;
        make_compacted_rows(e, a);
        return false;
    };
    const std::span<const double> titer = TITER.empty() ? std::span<const double>(a.TITER) : TITER;
    // The rows and the plan made before the last ones are taken back when
    // they serve (the neighbour tables they were worked out with taken back).
    bool taken_back = false;
    if (!rows_serve(e, a, d, plan)) {
        if (!rows_serve(e, a, a.before.rows, a.before.plan)) return full();
        trade_patterns(a);
        taken_back = true;
    }
    // A water probe's assembly that would read what the last one read leaves
    // the system as that one formed it (the debug build forms it all the
    // same and checks that it is).
    const bool water = e.IMEDIUM < 0;
    bool unchanged = compare && water && d.inputs_kept &&
                     inputs_of(e, a, dt, KPER, titer, STOFFTAB, FLUESSTAB, false);
    if (unchanged && !common::simd::verify_caches()) {
        e.QKLIMA = d.QKLIMA;
        e.cooled_inflow = d.cooled_inflow;
        a.band.changed_count = 0;
        return true;
    }
    // The couplings of the direct rows stand where the last system's stood
    // while IA holds the plan's index vector.
    const bool same_places = d.ia_plan == plan.made;
    std::uint64_t differs = 0, coupled = 0;
    if (!(compare ? form_in_place<true>(state, a, dt, STOFFTAB, FLUESSTAB, KPER, titer, differs, coupled)
                  : form_in_place<false>(state, a, dt, STOFFTAB, FLUESSTAB, KPER, titer, differs,
                                         coupled)))
        return full();
    const int n = d.n;
    // The index vector of the compacted system, unless IA holds the plan's.
    const std::size_t stored = static_cast<std::size_t>(n) + 1 +
                               static_cast<std::size_t>(plan.row_start[static_cast<std::size_t>(n)]);
    if (common::simd::verify_caches()) {
        VERIFY(d.ia_plan != plan.made ||
                   std::equal(plan.compacted_ia.begin(),
                              plan.compacted_ia.begin() + static_cast<std::ptrdiff_t>(stored), a.IA.begin()),
               "assemble_compacted: IA was written outside the assembly");
    }
    if (d.ia_plan != plan.made) {
        std::copy(plan.compacted_ia.begin(),
                  plan.compacted_ia.begin() + static_cast<std::ptrdiff_t>(stored), a.IA.begin());
        d.ia_plan = plan.made;
        differs = 1;
    }
    if (taken_back && common::simd::verify_caches()) {
        // The system of the rows taken back against the full path, which
        // finds the plan taken back serving its pattern.
        UTubeArrays::PatternBefore& b = a.before;
        const std::size_t un = static_cast<std::size_t>(n);
        std::copy_n(a.SA.begin(), stored, b.SA.begin());
        std::copy_n(a.IA.begin(), stored, b.IA.begin());
        std::copy_n(a.BVEK.begin(), un, b.B.begin());
        std::copy_n(a.XVEK.begin(), un, b.X.begin());
        const double qklima = e.QKLIMA, given = e.cooled_inflow;
        const long made = plan.made;
        full();
        // Position n, between the diagonal and the entries, holds the other
        // solver's step factor, which the solve sets.
        VERIFY(plan.made == made && e.ngg == n &&
                   std::memcmp(a.SA.data(), b.SA.data(), un * sizeof(double)) == 0 &&
                   std::memcmp(a.SA.data() + un + 1, b.SA.data() + un + 1,
                               (stored - un - 1) * sizeof(double)) == 0 &&
                   std::equal(a.IA.begin(), a.IA.begin() + static_cast<std::ptrdiff_t>(stored),
                              b.IA.begin()) &&
                   std::memcmp(a.BVEK.data(), b.B.data(), un * sizeof(double)) == 0 &&
                   std::memcmp(a.XVEK.data(), b.X.data(), un * sizeof(double)) == 0 &&
                   std::bit_cast<std::uint64_t>(e.QKLIMA) == std::bit_cast<std::uint64_t>(qklima) &&
                   std::bit_cast<std::uint64_t>(e.cooled_inflow) ==
                       std::bit_cast<std::uint64_t>(given),
               "assemble_compacted: the plan and rows taken back form another system");
    }
    // The solver takes the plan for the stamp of the pattern, and the rows
    // through the full-grid storage for those whose couplings may differ
    // from the last system's while the faces stay.
    a.band.pattern = d.ia_plan;
    a.band.changed_count = -1;
    if (same_places && coupled == 0 &&
        static_cast<std::size_t>(d.grid_rows) <= a.band.changed_rows.size()) {
        for (int r = 0; r < d.grid_rows; ++r)
            a.band.changed_rows[static_cast<std::size_t>(r)] = d.grid[static_cast<std::size_t>(r)].j;
        a.band.changed_count = d.grid_rows;
    }
    const bool same = compare && differs == 0;
    if (common::simd::verify_caches()) {
        VERIFY(!unchanged || same, "assemble_compacted: the same inputs gave another system");
    }
    unchanged = false;
    d.inputs_kept = water && keep_inputs;
    if (d.inputs_kept) {
        inputs_of(e, a, dt, KPER, titer, STOFFTAB, FLUESSTAB, true);
        d.QKLIMA = e.QKLIMA;
        d.cooled_inflow = e.cooled_inflow;
    }
    return same;
}

}  // namespace calvex
