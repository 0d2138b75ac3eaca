// Allocation of the working arrays of technology u.
#include "calvex/utube/utube_arrays.h"

#include <algorithm>
#include <cstring>

#include "common/simd.h"
#include "common/stop.h"

namespace calvex {

namespace {

// Since assign overwrites existing contents as well as resizing, a repeated allocation leaves no
// values of an earlier run. The extent comes in as long long and is clamped before the cast,
// because a negative count cast to size_t would become a huge one.
template <typename T>
void allocate(std::vector<T>& v, long long extent, T value = T{}) {
    v.assign(static_cast<std::size_t>(std::max(extent, 0LL)), value);
}

}  // namespace

void allocate_utube_arrays(const EWSCOM& e, UTubeArrays& a) {
    a.ima = e.ima;
    a.kma = e.kma;
    // The cast widens the product before it is formed; ima * kma in int could overflow on a large
    // grid.
    const long long nz = static_cast<long long>(e.ima) * e.kma;
    const long long kma = e.kma;
    const long long ns = e.nstress;
    const long long band = e.NBAND;
    const long long steps = e.MAXSTEP;
    for (auto* v : {&a.WLG,   &a.WLF, &a.ROG,  &a.ROF,    &a.CGW,   &a.CGF,   &a.RA,
                    &a.R,     &a.DR,  &a.DZ,   &a.BVEK,   &a.DXVEK, &a.TEMP,  &a.TALT,
                    &a.TITER, &a.POR, &a.XVEK, &a.TLETZT, &a.TEMP0, &a.TRELAX})
        allocate(*v, nz);
    allocate(a.ZKO, static_cast<long long>(e.ima) * (kma + 1));
    allocate(a.TPEND, ns);
    // Row-indexed storage needs the diagonals, one separating entry and the off-diagonals: 200
    // cells with a band of 5 take 200 + 1 + 800 = 1001 places, in the values and in the index
    // vector alike.
    allocate(a.SA, band * nz + 1);
    allocate(a.IA, band * nz + 1);
    allocate(a.LINWORK, (band + 1) * nz);
    // Two slices of nz face conductances come first, then the 2 * kma values of RPAAR.
    allocate(a.LEITW, 2 * (nz + kma));
    allocate(a.ZELLTYP, nz);
    allocate(a.NACHBAR, (band - 1) * nz);
    allocate(a.NINAKTIV, nz);
    allocate(a.SAEULE, static_cast<long long>(SAEULE_FIELDS) * SAEULE_COLUMNS * kma);
    allocate(a.TKOPF, 2 * ns);
    allocate(a.QPER, ns + 3000);
    allocate(a.ABWAERME, ns, e.QABWAERME);
    allocate(a.EISDAT, 2 * nz);
    allocate(a.storage_capacity, nz);
    allocate(a.solved_temperature, nz);
    allocate(a.IPERART, ns);
    allocate(a.WINKEL, kma);
    allocate(a.TGEFR, kma);
    allocate(a.IMARKE, nz);
    allocate(a.ROLLE, static_cast<long long>(e.NROLLE));
    allocate(a.PHASENLISTE, 102 * ns);
    allocate(a.NSTEP, ns);
    allocate(a.NPSTEP, ns);
    allocate(a.NPHASE, ns);
    allocate(a.TSTEP, steps);
    allocate(a.SCHRITTERG, steps);
    allocate(a.SCHRITTERG3, 3 * steps);
    allocate(a.TVORLAUF, ns);
    allocate(a.JAHRMONAT, 2 * ns);
    // One row per probe layer and the sum row, at least the ten rows the
    // coupling file's writer addresses.
    allocate(a.EWSSUMTAB, std::max<long long>(e.kmab + 1, 10) * 7);
    allocate(a.FAKFILM, nz);
    // Every coupling of the compacted system lies within ima unknowns.
    size_banded_factors(a.band, static_cast<int>(std::max(nz, 0LL)), e.ima);
    size_compaction_plan(a.compaction, e.ima, e.kma);
    // Assigning a fresh record also drops its vectors, so it has to come before they are sized. It
    // clears the counts, stamps and kept flags, so that no key of an earlier grid can match.
    a.compacted = CompactedRows{};
    a.compacted.cells = static_cast<int>(std::max(nz, 0LL));
    allocate(a.compacted.ZELLTYP, nz);
    allocate(a.compacted.unknown, nz);
    a.compacted.runs.assign(static_cast<std::size_t>(std::max(nz, 0LL)), CompactedRows::Run{});
    a.compacted.direct.assign(static_cast<std::size_t>(std::max(nz, 0LL)), CompactedRows::Direct{});
    // Groups of four rows may share rows, so nz / 4 would not be a sure bound. 200 cells get 101
    // groups, and with 16 faces each 1616 conductances.
    a.compacted.groups.assign(static_cast<std::size_t>(std::max(nz, 0LL) / 2 + 1), {});
    a.compacted.group_faces.assign(16 * a.compacted.groups.size(), 0.0);
    // The zeroed faces are no key: the couplings must be written once before they can be compared.
    a.compacted.group_faces_kept = false;
    a.compacted.mixed.assign(static_cast<std::size_t>(std::max(nz, 0LL) + 1), {});
    a.compacted.mixed_faces.assign(16 * a.compacted.mixed.size(), 0.0);
    allocate(a.compacted.single, nz);
    a.compacted.grid.assign(static_cast<std::size_t>(std::max(nz, 0LL)), CompactedRows::GridRow{});
    a.compacted.formed.assign(static_cast<std::size_t>(std::max(nz, 0LL)), CompactedRows::RowValues{});
    allocate(a.compacted.SA, 6 * nz + 2);
    allocate(a.compacted.IA, 6 * nz + 2);
    allocate(a.compacted.B, nz);
    a.properties = PropertyMemo{};
    // Blank entries carry step -1 while the memo's step starts at 0, so an empty entry differs
    // from a kept one even where the temperature bits are 0.
    a.properties.entries.assign(512, PropertyMemo::Entry{});
    a.properties.cells.assign(2 * static_cast<std::size_t>(std::max(nz, 0LL)), PropertyMemo::Entry{});
    allocate(a.compacted.capacity, 3 * nz);
    // Three planes for each of the two step lengths kept.
    allocate(a.compacted.capacity_over_dt, 6 * nz);
    allocate(a.compacted.kept_TALT, nz);
    allocate(a.compacted.kept_LEITW, 2 * (nz + kma));
    allocate(a.compacted.kept_records, 3 * SAEULE_COLUMNS * kma);
    allocate(a.compacted.kept_TGEFR, kma);
    allocate(a.compacted.kept_known, nz);
    allocate(a.compacted.kept_thawed, nz);
    allocate(a.compacted.known, nz);
    allocate(a.compacted.capacity_inputs, 7 * nz);
    a.first_iteration = FirstIteration{};
    allocate(a.first_iteration.T, nz);
    allocate(a.first_iteration.ZELLTYP, nz);
    allocate(a.first_iteration.LEITW, 2 * (nz + kma));
    allocate(a.first_iteration.SAEULE, static_cast<long long>(SAEULE_FIELDS) * SAEULE_COLUMNS * kma);
    allocate(a.first_iteration.ROLLE, static_cast<long long>(e.NROLLE));
    a.inlet_response = InletResponse{};
    allocate(a.inlet_response.dx, nz);
    allocate(a.inlet_response.before, nz);
    for (CycleStart* c : {&a.cycle_start, &a.cycle_start_moved}) {
        *c = CycleStart{};
        // One row of nz values for each step of the ring: 200 cells take 65 * 200 = 13000.
        allocate(c->found, CycleStart::kDepth * nz);
        allocate(c->first, CycleStart::kDepth * nz);
    }
    a.tables = CellTableCache{};
    allocate(a.tables.neighbour_key, nz + SAEULE_COLUMNS * kma + 16);
    allocate(a.tables.face_key, nz);
    allocate(a.tables.faces, 2 * nz);
    allocate(a.tables.conductances, nz);
    allocate(a.tables.before.key, nz + SAEULE_COLUMNS * kma + 16);
    allocate(a.tables.before.NACHBAR, (band - 1) * nz);
    allocate(a.tables.before.NINAKTIV, nz);
    allocate(a.tables.check_NACHBAR, (band - 1) * nz);
    allocate(a.tables.check_NINAKTIV, nz);
    a.before = UTubeArrays::PatternBefore{};
    // Copied only now that the plan and the rows have their full size, so both sets have equal
    // storage when they trade places. Taken earlier, the copies would lack the later arrays.
    a.before.plan = a.compaction;
    a.before.rows = a.compacted;
    allocate(a.before.SA, band * nz + 1);
    allocate(a.before.IA, band * nz + 1);
    allocate(a.before.B, nz);
    allocate(a.before.X, nz);
}

namespace {

// Verifying, TLETZT is kept as well: TALT has to hold its values.
void verify_alias(const UTubeArrays& a) {
    // The comparison is by bits, so 0.0 and -0.0 count as different and a NaN equals its own copy.
    const std::size_t n = std::min(a.TALT.size(), a.TLETZT.size());
    VERIFY(std::memcmp(a.TALT.data(), a.TLETZT.data(), n * sizeof(double)) == 0,
           "TALT was written while it stood for TLETZT");
}

}  // namespace

// The reference may be to TALT itself, so it shows the old values only until TALT is next written;
// fetch it again after keep_last_step_temperature().
const std::vector<double>& last_step_temperature(const UTubeArrays& a) {
    if (!a.tletzt_in_talt) return a.TLETZT;
    if (!common::simd::verify_caches()) return a.TALT;
    verify_alias(a);
    return a.TLETZT;
}

// Does nothing once TLETZT holds its own values, so a second call cannot copy a TALT already
// overwritten.
void keep_last_step_temperature(UTubeArrays& a) {
    if (!a.tletzt_in_talt) return;
    // Checked before the copy, which would make the two equal and hide a stray write.
    if (common::simd::verify_caches()) verify_alias(a);
    const std::size_t n = std::min(a.TALT.size(), a.TLETZT.size());
    std::copy_n(a.TALT.begin(), n, a.TLETZT.begin());
    // Cleared after the copy; from here on last_step_temperature() reads TLETZT and TALT is free
    // to change.
    a.tletzt_in_talt = false;
}

}  // namespace calvex
