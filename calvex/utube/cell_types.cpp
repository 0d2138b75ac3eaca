// Neighbour search and tables of the radial-vertical grid and the face
// conductances of its ground part. Cell n = (k - 1) ima + i (1-based).
#include "calvex/utube/cell_types.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "common/simd.h"
#include "common/stop.h"

namespace calvex {
namespace {

// Links the active cells of the grid to their neighbours and forms the heat-flow terms between
// ground cells, keeping both for reuse. NACHBARTAB finds the links as full grid numbers and
// compresses them; update_neighbour_tables calls it when neither of two kept table sets matches
// the present inputs. The two ground-face updates share ground_faces, which compares freezing keys
// and then copies kept faces or runs LEITWERT. VERTLEIT has to follow the face pass, because a
// conductance it raised in a ground column is overwritten by the next one. The state shared
// between calls lies in a.tables, LEITW and the counter NVERT.
struct Grid {
    const UTubeArrays& a;
    int ima, kma, cells;
    int num(int i, int k) const { return (k - 1) * ima + i; }
    int type(int i, int k) const { return a.ZELLTYP[a.cell(i, k)]; }
    // Neighbour links need a code above 0, whereas LEITWERT asks only for a code other than 0, so
    // a ground cell with a negative code still conducts but has no row.
    bool active(int i, int k) const { return type(i, k) > 0; }
};

// Fluid code (field 1) of probe column c at layer k.
int fluid_code(UTubeArrays& a, int k, int c) {
    // The record field is a double and is cut to an integer here; the neighbour key uses the same
    // cast, so it compares exactly the codes the search sees.
    return static_cast<int>(a.saeule(1, k, c));
}

// Full grid numbers, with -1 for no neighbour; NACHBARTAB compresses them afterwards. The extra
// entry takes a second radial link where a cell touches two columns on one side.
struct Entries {
    int upper = -1, inner = -1, outer = -1, lower = -1, extra = -1;
};

int upper_neighbour(const EWSCOM& e, UTubeArrays& a, const Grid& g, int i, int k) {
    const int n = g.num(i, k);
    // One layer up is ima numbers back: with ima 10, cell (3, 2) is number 13 and looks to number
    // 3. An inactive cell above gives -1, not a search further up.
    if (k > 1) return g.active(i, k - 1) ? n - g.ima : -1;
    if (i <= e.NSAEUL && e.IAUS > 0 && i == e.IEIN && g.active(e.IAUS, 1) &&
        fluid_code(a, 1, e.IAUS) == -3 && fluid_code(a, 1, i) == -1) {
        return g.num(e.IAUS, 1);  // the circuit closed over the head
    }
    return -1;
}

// The link follows the probe type, since neighbouring column numbers need not touch inside the
// probe. Each choice has its counterpart in outer_neighbour: with lo 1, hi 2, NSAEUL 2 and type 7,
// columns 2 and 3 both look inward to column 1, and column 1 looks outward to both. Changing one
// side alone would leave a link that runs one way.
void inner_neighbour(const EWSCOM& e, const Grid& g, int i, int k, Entries& r) {
    if (i <= 1) return;
    const int n = g.num(i, k);
    const int p = g.type(i - 1, k);
    const int t = std::abs(e.KREISTYP);
    const int n_probe = e.NSAEUL;
    const int lo = std::min(e.IAUS, e.IEIN), hi = std::max(e.IAUS, e.IEIN);
    if (p > 0) {
        if (t < 5 || t == 6 || i > n_probe + 1) {
            r.inner = n - 1;
            return;
        }
        const bool first_backfill = i == n_probe + 1;
        if (e.KREISTYP == 5 || e.KREISTYP == 25) {
            if (i != e.IAUS && i != e.IEIN) r.inner = n - 1;
            if ((i == e.IKM1 && e.IAUS > 0 && e.IEIN > 0) || (e.KREISTYP == 25 && first_backfill)) {
                // These offsets reach the columns lo and hi when i equals lo + hi. With columns 1
                // and 2 and i = 3, n - hi is column 1 and n - lo is column 2.
                r.extra = n - hi;
                r.inner = n - lo;
            }
        } else if (t == 7) {
            r.inner = first_backfill ? n - 2 : n - 1;
        } else if (t > 7) {
            if (first_backfill) {
                // The first column beyond the probe touches both circuit columns here, and column
                // hi gets no inner link, so the two are not joined radially.
                r.extra = n - 2;
                r.inner = n - 1;
            } else if (i != hi) {
                r.inner = n - 1;
            }
        }
    } else if (p == BRIDGED_CELL) {
        const int m = NACHBARIN(i, k, g.a.ZELLTYP, g.ima);
        // The test m > 0 rejects both failure results, 0 and -99. With i = 5 and columns 4 and 3
        // bridged, m is 2 and the link is n - 3.
        if (m > 0 && m < i && g.active(m, k)) r.inner = n - (i - m);
    }
}

// Mirrors inner_neighbour seen from the inner cell. For types 5, 25 and those above 7 the
// innermost circuit column skips its partner with n + 2; for type 7 it keeps the partner as the
// extra link, and column hi has no outer link.
void outer_neighbour(const EWSCOM& e, const Grid& g, int i, int k, Entries& r) {
    if (i >= g.ima) return;
    const int n = g.num(i, k);
    const int q = g.type(i + 1, k);
    const int t = std::abs(e.KREISTYP);
    const int lo = std::min(e.IAUS, e.IEIN), hi = std::max(e.IAUS, e.IEIN);
    if (q > 0) {
        if (t < 5 || t == 6 || i > e.NSAEUL + 1) {
            r.outer = n + 1;
        } else if (t == 5 || t == 25) {
            r.outer = i == 1 ? n + 2 : n + 1;
        } else if (t == 7) {
            if (i == lo) {
                r.extra = n + 1;
                r.outer = n + 2;
            } else if (i != hi) {
                r.outer = n + 1;
            }
        } else {
            r.outer = i == lo ? n + 2 : n + 1;
        }
    } else if (q == BRIDGED_CELL) {
        const int m = NACHBARAUS(i, k, g.a.ZELLTYP, g.ima);
        if (m > i && g.active(m, k)) r.outer = n + (m - i);
    }
}

int lower_neighbour(const EWSCOM& e, UTubeArrays& a, const Grid& g, int i, int k) {
    const int n = g.num(i, k);
    int lower = k < g.kma && g.active(i, k + 1) ? n + g.ima : -1;
    // The order of the two tests matters: kmai is indexed only after i is known to be a probe
    // column. From here on the tests can replace the plain downward link, and a later match
    // overrides an earlier one.
    if (i > e.NSAEUL || k != e.kmai[static_cast<std::size_t>(i - 1)]) return lower;
    // The last cell of a probe column: the bottom turns of the circuit, also
    // where the probe reaches the grid's last layer.
    if (e.IEIN > 0 && i == e.IAUS && fluid_code(a, 1, i) < -1 && fluid_code(a, 1, e.IEIN) == -1 &&
        g.active(e.IEIN, k)) {
        lower = n + (e.IEIN - e.IAUS);
    }
    const int own = fluid_code(a, k, i);
    // This test and the next join columns IKM2 and IKM1 at the bottom in both directions: code 3
    // looks to code 2 on its left, code 2 to code 3 on its right. The bounds on i are tested
    // before the neighbouring record is read.
    if (own == 3 && i == e.IKM2 && i > 1 && fluid_code(a, k, i - 1) == 2 && g.active(i - 1, k)) {
        lower = n - 1;
    }
    if (own == 2 && i == e.IKM1 && i < SAEULE_COLUMNS && fluid_code(a, k, i + 1) == 3 &&
        g.active(i + 1, k)) {
        lower = n + 1;
    }
    return lower;
}

// The end value is included, so the loop stops one step past it. The start must not lie beyond the
// end, or the loop would miss its stop; both callers return early at the grid edge for this
// reason.
int search(int from, int to, int step, int k, std::span<const int> ZELLTYP, int ima) {
    for (int m = from; m != to + step; m += step) {
        const int z = ZELLTYP[static_cast<std::size_t>((k - 1) * ima + m - 1)];
        if (z == 0) return 0;
        if (z != BRIDGED_CELL) return m;
    }
    return -99;
}

// Conductivity of cell (i, k), frozen when TGEFR of `layer` is at least its
// temperature.
double conductivity(const UTubeArrays& a, std::span<const double> T, int i, int k, int layer) {
    const std::size_t c = a.cell(i, k);
    return a.TGEFR[static_cast<std::size_t>(layer - 1)] >= T[c] ? a.WLF[c] : a.WLG[c];
}

}  // namespace

int NACHBARIN(int i, int k, std::span<const int> ZELLTYP, int ima) {
    if (i < 2) return 0;
    return search(i - 1, 1, -1, k, ZELLTYP, ima);
}

int NACHBARAUS(int i, int k, std::span<const int> ZELLTYP, int ima) {
    if (i >= ima) return 0;
    return search(i + 1, ima, 1, k, ZELLTYP, ima);
}

void NACHBARTAB(EWSCOM& e, UTubeArrays& a) {
    // Cleared first, so that tables built by a direct call are not taken for those of the stored
    // key. update_neighbour_tables sets it again once the key is written.
    a.tables.neighbours_valid = false;
    a.tables.built = ++a.tables.stamps;
    const Grid g{a, a.ima, a.kma, a.ima * a.kma};
    int inactive = 0;
    for (int n = 1; n <= g.cells; ++n) {
        for (int s = 1; s <= 5; ++s) a.NACHBAR[nachbar_index(s, n, g.cells)] = -1;
        if (a.ZELLTYP[static_cast<std::size_t>(n - 1)] < 1) ++inactive;
        // Counts the inactive cells up to and including n, so an active cell's compressed number
        // is n - NINAKTIV(n). Types 1, -11, 5, 1 give counts 0, 1, 1, 1, and cell 4 becomes 3. The
        // counts must be complete before the next pass, as lower neighbours lie ahead of n.
        a.NINAKTIV[static_cast<std::size_t>(n - 1)] = inactive;
    }
    int active = 0;
    for (int k = 1; k <= g.kma; ++k) {
        for (int i = 1; i <= g.ima; ++i) {
            if (!g.active(i, k)) continue;
            ++active;
            Entries r;
            r.upper = upper_neighbour(e, a, g, i, k);
            inner_neighbour(e, g, i, k, r);
            outer_neighbour(e, g, i, k, r);
            r.lower = lower_neighbour(e, a, g, i, k);
            const int n = g.num(i, k);
            const int values[5] = {r.upper, r.inner, r.outer, r.lower, r.extra};
            for (int s = 1; s <= 5; ++s) {
                int v = values[s - 1];
                if (v > 0) v = std::max(0, v - a.NINAKTIV[static_cast<std::size_t>(v - 1)]);
                a.NACHBAR[nachbar_index(s, n, g.cells)] = v;
            }
        }
    }
    e.ngg = active;
}

namespace {

// The inputs of NACHBARTAB: the cell types, field 1 of every probe-column
// record, the layout; written into `key` (which has room for them).
void neighbour_inputs(const EWSCOM& e, const UTubeArrays& a, std::span<int> key) {
    // The order is cell types, fluid codes column by column, then 13 layout values.
    // neighbour_key_matches walks the same order, so an input added here must also be added there
    // and to the size in update_neighbour_tables.
    std::size_t at = 0;
    for (int z : a.ZELLTYP) key[at++] = z;
    for (int c = 1; c <= SAEULE_COLUMNS; ++c)
        for (int k = 1; k <= a.kma; ++k) key[at++] = static_cast<int>(a.saeule(1, k, c));
    for (int v : {e.NSAEUL, e.IAUS, e.IEIN, e.KREISTYP, e.IKM1, e.IKM2, e.kmai[0], e.kmai[1],
                  e.kmai[2], e.kmai[3], e.kmai[4], a.ima, a.kma})
        key[at++] = v;
}

}  // namespace

namespace {

// Whether `key` holds the inputs NACHBARTAB would read now (compared in
// place).
bool neighbour_key_matches(const EWSCOM& e, UTubeArrays& a, std::span<const int> key) {
    std::size_t at = a.ZELLTYP.size();
    if (!std::equal(a.ZELLTYP.begin(), a.ZELLTYP.end(), key.begin())) return false;
    int differs = 0;
    for (int c = 1; c <= SAEULE_COLUMNS; ++c) {
        // Steps through the layers by pointer, relying on the records of one column lying
        // SAEULE_FIELDS doubles apart. Differences gather by exclusive or, so one unequal code
        // leaves a nonzero bit that later equal ones cannot clear.
        const double* record = &a.saeule(1, 1, c);
        for (int k = 1; k <= a.kma; ++k, record += SAEULE_FIELDS)
            differs |= key[at++] ^ static_cast<int>(*record);
    }
    if (differs != 0) return false;
    const int tail[13] = {e.NSAEUL,  e.IAUS,    e.IEIN,    e.KREISTYP, e.IKM1, e.IKM2, e.kmai[0],
                          e.kmai[1], e.kmai[2], e.kmai[3], e.kmai[4],  a.ima,  a.kma};
    return std::equal(tail, tail + 13, key.begin() + static_cast<std::ptrdiff_t>(at));
}

// The current neighbour tables and the kept ones trade places.
void trade_neighbour_tables(UTubeArrays& a) {
    // Key, tables, count, stamp and valid flag have to move together, or a key would vouch for the
    // wrong tables. The count in e is not touched, so a caller that goes on using the traded
    // tables sets e.ngg itself.
    CellTableCache& t = a.tables;
    CellTableCache::Kept& b = t.before;
    std::swap(t.neighbour_key, b.key);
    std::swap(a.NACHBAR, b.NACHBAR);
    std::swap(a.NINAKTIV, b.NINAKTIV);
    std::swap(t.neighbour_ngg, b.ngg);
    std::swap(t.built, b.built);
    std::swap(t.neighbours_valid, b.valid);
}

}  // namespace

void update_neighbour_tables(EWSCOM& e, UTubeArrays& a) {
    CellTableCache& t = a.tables;
    const std::size_t size =
        a.ZELLTYP.size() + SAEULE_COLUMNS * static_cast<std::size_t>(a.kma) + 13;
    // Without room for the key nothing can be compared, so the tables are built on every call and
    // stay marked as not valid.
    if (t.neighbour_key.size() < size) {
        NACHBARTAB(e, a);
        return;
    }
    if (t.neighbours_valid && neighbour_key_matches(e, a, t.neighbour_key)) {
        e.ngg = t.neighbour_ngg;
        return;
    }
    CellTableCache::Kept& b = t.before;
    const bool room = b.key.size() >= size && b.NACHBAR.size() == a.NACHBAR.size() &&
                      b.NINAKTIV.size() == a.NINAKTIV.size() &&
                      t.check_NACHBAR.size() == a.NACHBAR.size() &&
                      t.check_NINAKTIV.size() == a.NINAKTIV.size();
    // With two sets kept, inputs that switch back and forth between two states need no rebuilding:
    // each switch trades the sets.
    if (room && b.valid && neighbour_key_matches(e, a, b.key)) {
        // The tables before the last: taken back, with their stamp.
        trade_neighbour_tables(a);
        e.ngg = t.neighbour_ngg;
        if (common::simd::verify_caches()) {
            std::copy(a.NACHBAR.begin(), a.NACHBAR.end(), t.check_NACHBAR.begin());
            std::copy(a.NINAKTIV.begin(), a.NINAKTIV.end(), t.check_NINAKTIV.begin());
            // The check rebuild takes a new stamp and clears the valid flag. Both are put back, so
            // the check leaves the same cache state as a run without it.
            const long built = t.built;
            NACHBARTAB(e, a);
            VERIFY(e.ngg == t.neighbour_ngg &&
                       std::equal(a.NACHBAR.begin(), a.NACHBAR.end(), t.check_NACHBAR.begin()) &&
                       std::equal(a.NINAKTIV.begin(), a.NINAKTIV.end(), t.check_NINAKTIV.begin()),
                   "update_neighbour_tables: the tables taken back differ from those made anew");
            t.built = built;
            t.neighbours_valid = true;
        }
        return;
    }
    // The last tables are kept in place of those before them.
    if (t.neighbours_valid && room) trade_neighbour_tables(a);
    NACHBARTAB(e, a);
    neighbour_inputs(e, a, t.neighbour_key);
    t.neighbour_ngg = e.ngg;
    t.neighbours_valid = true;
}

namespace {
bool ground_faces(EWSCOM& e, UTubeArrays& a, std::span<const double> T, bool inverted);
}  // namespace

void update_ground_faces(EWSCOM& e, UTubeArrays& a, std::span<const double> T) {
    ground_faces(e, a, T, false);
}

bool update_ground_conductances(EWSCOM& e, UTubeArrays& a, std::span<const double> T) {
    return ground_faces(e, a, T, true);
}

namespace {

using namespace common::simd;  // the vector types and their helpers

// Per cell: no cell at all (1), frozen for its own layer (2), frozen for the
// layer above (4), the tests LEITWERT makes.
inline long long face_key_of(int z, double t, double own, double above) {
    // For z = 5, t = 0, own = 0 and above = -1 the key is 2: a temperature equal to the freezing
    // point counts as frozen. As long as a cell's key holds, LEITWERT picks the same
    // conductivities for it.
    return (z == 0 ? 1 : 0) | (own >= t ? 2 : 0) | (above >= t ? 4 : 0);
}

// The keys of the ground cells (columns first + 1 .. w of every layer)
// written over the kept ones, four cells at a time (a layer's last four
// taken again where its ground cells are not a multiple of four: their keys
// are written again as they stand); true when one changed.
[[gnu::always_inline]] inline bool face_keys_with(const int* Z, const double* T,
                                                  const double* TGEFR, long long* face_key,
                                                  std::size_t first, std::size_t w, int kma) {
    QuadBits changed = {0, 0, 0, 0};
    long long changed_one = 0;
    for (int k = 1; k <= kma; ++k) {
        const auto [own, above] = layer_freezing(TGEFR, k);
        const Quad own4 = broadcast4(own), above4 = broadcast4(above);
        const std::size_t layer = static_cast<std::size_t>(k - 1) * w;
        std::size_t c = layer + first;
        const auto quad = [&](std::size_t at) __attribute__((always_inline)) {
            const Quad t = load4(T + at);
            const QuadBits none = widen(load_ints4(Z + at) == QuadInts{0, 0, 0, 0});
            // A vector comparison fills a lane with all ones or all zeros, so masking with 1, 2
            // and 4 gives the same key as face_key_of. The comparison with the old key must come
            // before the store.
            const QuadBits key = (none & 1) | ((own4 >= t) & 2) | ((above4 >= t) & 4);
            changed |= key ^ load_bits4(face_key + at);
            store4(face_key + at, key);
        };
        // With 5 probe columns and w = 15, quads start at columns 5, 9 and 11 (from 0), so columns
        // 11 and 12 are done twice. A layer with fewer than four ground cells goes one by one,
        // since a quad ending at the layer's edge would reach into the probe columns.
        if (c + 4 <= layer + w) {
            for (; c + 4 <= layer + w; c += 4) quad(c);
            if (c < layer + w) quad(layer + w - 4);
            continue;
        }
        for (; c < layer + w; ++c) {
            const long long key = face_key_of(Z[c], T[c], own, above);
            changed_one |= key ^ face_key[c];
            face_key[c] = key;
        }
    }
    return (changed[0] | changed[1] | changed[2] | changed[3] | changed_one) != 0;
}

// The kept radial and vertical faces of the ground cells into LEITW, layer by layer.
[[gnu::always_inline]] inline void kept_faces_with(double* L, const double* radial,
                                                   const double* vertical, std::size_t cells,
                                                   std::size_t first, std::size_t w, int kma) {
    for (int k = 1; k <= kma; ++k) {
        const std::size_t layer = static_cast<std::size_t>(k - 1) * w;
        std::size_t c = layer + first;
        const auto quad = [&](std::size_t at) __attribute__((always_inline)) {
            store4(L + at, load4(radial + at));
            // The vertical source is the start of a two-slice array, hence the offset by cells on
            // both sides; the radial source is read from its start and may be either kept form.
            store4(L + cells + at, load4(vertical + cells + at));
        };
        if (c + 4 <= layer + w) {
            // A layer's last four taken again where its ground cells are
            // not a multiple of four.
            for (; c + 4 <= layer + w; c += 4) quad(c);
            if (c < layer + w) quad(layer + w - 4);
            continue;
        }
        for (; c < layer + w; ++c) {
            L[c] = radial[c];
            L[cells + c] = vertical[cells + c];
        }
    }
}

COMMON_SIMD_KERNEL(bool, face_keys,
                   (const int* Z, const double* T, const double* TGEFR, long long* face_key,
                    std::size_t first, std::size_t w, int kma),
                   (Z, T, TGEFR, face_key, first, w, kma),
                   face_keys_with(Z, T, TGEFR, face_key, first, w, kma))
COMMON_SIMD_KERNEL(void, kept_faces,
                   (double* L, const double* radial, const double* vertical, std::size_t cells,
                    std::size_t first, std::size_t w, int kma),
                   (L, radial, vertical, cells, first, w, kma),
                   kept_faces_with(L, radial, vertical, cells, first, w, kma))

// Four cells at a time; the test of iterate_differs.
[[gnu::always_inline]] inline bool iterate_differs_with(const int* Z, const double* T,
                                                        const double* T0, const double* TGEFR,
                                                        std::size_t w, int kma) {
    QuadBits d = {0, 0, 0, 0};
    long long d1 = 0;
    for (int k = 1; k <= kma; ++k) {
        const auto [own, above] = layer_freezing(TGEFR, k);
        const Quad own4 = broadcast4(own), above4 = broadcast4(above);
        const std::size_t layer = static_cast<std::size_t>(k - 1) * w;
        std::size_t c = layer;
        for (; c + 4 <= layer + w; c += 4) {
            const Quad t = load4(T + c), t0 = load4(T0 + c);
            const QuadBits known = widen(load_ints4(Z + c) <= QuadInts{0, 0, 0, 0});
            // For ordinary numbers t > own is just the opposite of own >= t; the two part only for
            // a NaN. With both freezing points at 0, a change from 2.5 to 3.0 is no difference in
            // an unknown cell, but it is one where the code is 0 or below.
            const QuadBits side = ((own4 >= t) ^ (own4 >= t0)) | ((t > own4) ^ (t0 > own4)) |
                                  ((above4 >= t) ^ (above4 >= t0));
            d |= ((load_bits4(T + c) ^ load_bits4(T0 + c)) & known) | (side & ~known);
        }
        for (; c < layer + w; ++c) {
            const double t = T[c], t0 = T0[c];
            if (Z[c] <= 0) {
                d1 |= std::bit_cast<long long>(t) ^ std::bit_cast<long long>(t0);
            } else {
                d1 |= static_cast<long long>(((own >= t) != (own >= t0)) ||
                                             ((t > own) != (t0 > own)) ||
                                             ((above >= t) != (above >= t0)));
            }
        }
    }
    return (d[0] | d[1] | d[2] | d[3] | d1) != 0;
}

COMMON_SIMD_KERNEL(bool, iterate_differs_in,
                   (const int* Z, const double* T, const double* T0, const double* TGEFR,
                    std::size_t w, int kma),
                   (Z, T, T0, TGEFR, w, kma), iterate_differs_with(Z, T, T0, TGEFR, w, kma))

// update_ground_faces; with `inverted` the radial slice of a cache hit as
// conductances. True on a cache hit.
bool ground_faces(EWSCOM& e, UTubeArrays& a, std::span<const double> T, bool inverted) {
    CellTableCache& t = a.tables;
    const int ima = a.ima, kma = a.kma;
    const std::size_t cells = static_cast<std::size_t>(ima) * static_cast<std::size_t>(kma);
    if (t.face_key.size() < cells || t.faces.size() < 2 * cells || t.conductances.size() < cells) {
        LEITWERT(e, a, T);
        return false;
    }
    const std::size_t first = static_cast<std::size_t>(std::clamp(e.NSAEUL, 0, ima));
    const std::size_t w = static_cast<std::size_t>(ima);
    // Runs ahead of the validity test because it also records the new keys. Skipping it while the
    // faces are not valid would leave old keys beside the faces formed below.
    const bool keys_changed =
        face_keys(a.ZELLTYP.data(), T.data(), a.TGEFR.data(), t.face_key.data(), first, w, kma);
    if (t.faces_valid && t.faces_columns == e.NSAEUL && !keys_changed) {
        const double* const radial = inverted ? t.conductances.data() : t.faces.data();
        kept_faces(a.LEITW.data(), radial, t.faces.data(), cells, first, w, kma);
        // Repeats what LEITWERT would have done to NVERT: it clears the counter when it forms at
        // least one vertical face, which any_vertical remembers from the last full pass.
        if (t.any_vertical && e.NVERT > 0 && e.IKM3 > 0 && e.IKM3 == e.NSAEUL) e.NVERT = 0;
        return true;
    }
    LEITWERT(e, a, T);
    t.any_vertical = false;
    for (int k = 1; k < kma && !t.any_vertical; ++k)
        for (int i = e.NSAEUL + 1; i <= ima; ++i)
            if (a.ZELLTYP[a.cell(i, k)] != 0 && a.ZELLTYP[a.cell(i, k + 1)] != 0) {
                t.any_vertical = true;
                break;
            }
    for (int k = 1; k <= kma; ++k)
        for (int i = e.NSAEUL + 1; i <= ima; ++i) {
            const std::size_t c = a.cell(i, k);
            // Copied before VERTLEIT can raise anything, so a later cache hit restores the plain
            // faces. LEITW itself keeps resistances on this path, which the false result tells the
            // caller.
            t.faces[c] = a.LEITW[c];
            t.faces[cells + c] = a.LEITW[cells + c];
            const double R = a.LEITW[c];
            // A resistance of 0 means no connection and stays 0 instead of being divided; 0.25 K/W
            // becomes 4 W/K.
            t.conductances[c] = R > 0.0 ? 1.0 / R : R;
        }
    t.faces_columns = e.NSAEUL;
    t.faces_valid = true;
    return false;
}

}  // namespace

void LEITWERT(EWSCOM& e, UTubeArrays& a, std::span<const double> T) {
    a.tables.faces_valid = false;
    const int ima = a.ima, kma = a.kma;
    const std::size_t cells = static_cast<std::size_t>(ima) * static_cast<std::size_t>(kma);
    for (int k = 1; k <= kma; ++k) {
        for (int i = e.NSAEUL + 1; i <= ima; ++i) {
            const std::size_t c = a.cell(i, k);
            double& radial = a.LEITW[c];
            double& vertical = a.LEITW[cells + c];
            if (a.ZELLTYP[c] == 0) {
                radial = 0.0;
                continue;
            }
            radial = 0.0;
            if (i < ima && a.ZELLTYP[a.cell(i + 1, k)] != 0) {
                const std::size_t o = a.cell(i + 1, k);
                const double l1 = conductivity(a, T, i, k, k);
                const double l2 = conductivity(a, T, i + 1, k, k);
                double sum = 0.0;
                // Two cylindrical shells in series, from R to RA and from RA to the next R. The
                // sum of both heights times PI stands for 2 PI times their mean. With both radius
                // ratios 2, both conductivities 2 and heights of 1, the result is 0.693 / 6.283,
                // about 0.11 K/W. A conductivity of 0 adds no term.
                if (l1 > 0.0) sum += std::log(a.RA[c] / a.R[c]) / l1;
                if (l2 > 0.0) sum += std::log(a.R[o] / a.RA[c]) / l2;
                radial = sum / (e.PI * (a.DZ[c] + a.DZ[o]));
            }
            vertical = 0.0;
            if (k < kma && a.ZELLTYP[a.cell(i, k + 1)] != 0) {
                const std::size_t b = a.cell(i, k + 1);
                const double l1 = conductivity(a, T, i, k, k);
                // The lower cell is tested against the freezing point of layer k, not its own.
                // That is why the face keys also carry a bit for the layer above.
                const double l2 = conductivity(a, T, i, k + 1, k);
                const double d = l1 * a.DZ[b] + l2 * a.DZ[c];
                // Both conductivities at 0 would give 0 / 0; the face then stays at 0. With R
                // times DR 0.5 in both cells, conductivities 2 and heights 1, d is 4 and the
                // conductance is 2 PI, about 6.28 W/K.
                if (d > 0.0) {
                    vertical = 2.0 * e.PI * (a.R[c] * a.DR[c] + a.R[b] * a.DR[b]) * l1 * l2 / d;
                }
                // With IKM3 at the last probe column, the faces formed here replace those VERTLEIT
                // raised, so its count starts again.
                if (e.NVERT > 0 && e.IKM3 > 0 && e.IKM3 == e.NSAEUL) e.NVERT = 0;
            }
        }
    }
}

void VERTLEIT(EWSCOM& e, UTubeArrays& a) {
    if (e.LVERT <= 0.0) return;
    const int c = e.IKM3;
    // IKM3 must be at least 1 whenever LVERT is above 0, as it indexes kmai here.
    const int d = e.kmai[static_cast<std::size_t>(c - 1)];
    const double g = 0.5 * e.LVERT * d;
    const std::size_t cells = static_cast<std::size_t>(a.ima) * static_cast<std::size_t>(a.kma);
    for (int k = 1; k <= d; ++k) {
        if (a.ZELLTYP[a.cell(c + 1, k)] <= 0) continue;
        double& vertical = a.LEITW[cells + a.cell(c + 1, k)];
        // A floor, not an addition: with LVERT 0.2 and d 10, g is 1.0, so 0.7 becomes 1.0 and 1.4
        // stays. Repeating the call on the same faces changes nothing but NVERT.
        vertical = std::max(g, vertical);
        a.LEITW[a.cell(c, k)] = 1e20;
    }
    ++e.NVERT;
}

bool iterate_differs(const int* Z, const double* T, const double* T0, const double* TGEFR,
                     std::size_t w, int kma) {
    return iterate_differs_in(Z, T, T0, TGEFR, w, kma);
}

}  // namespace calvex
