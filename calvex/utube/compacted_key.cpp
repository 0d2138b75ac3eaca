// The key of the compacted assembly: the layout and the inputs it reads.
#include "calvex/utube/compacted_key.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "common/simd.h"

namespace calvex::assembly {
namespace {

// The record fields of the probe columns 1 .. columns that the assembly of
// a water probe reads: the fluid code (field 1), the wall thickness (2) and
// the flow (6), the inlet temperature aside. Kept (`keep`) or compared with
// those kept (noting a difference in `differs`); true when a fluid code is
// positive.
template <bool keep>
bool read_records(UTubeArrays& a, int columns, double* kept, std::uint64_t& differs) {
    bool refrigerant_state = false;
    std::size_t at = 0;
    for (int col = 1; col <= columns; ++col) {
        const double* record = &a.saeule(1, 1, col);
        for (int k = 1; k <= a.kma; ++k, record += SAEULE_FIELDS, at += 3) {
            const double code = record[0], wall = record[1], flow = record[5];
            refrigerant_state |= static_cast<int>(code) > 0;
            if constexpr (keep) {
                kept[at] = code;
                kept[at + 1] = wall;
                kept[at + 2] = flow;
            } else {
                note(differs, kept[at], code);
                note(differs, kept[at + 1], wall);
                note(differs, kept[at + 2], flow);
            }
        }
    }
    return refrigerant_state;
}

// Which cells of the latest iterate T lie above their layer's freezing
// point, layer by layer: a byte for each four cells (bit l for the l-th),
// then a byte for each cell of the layer's rest; kept (`keep`) or compared
// with those kept.
template <bool keep>
[[gnu::always_inline]] inline void thawed_with(const double* T, const double* TGEFR,
                                               unsigned char* kept, std::size_t w, int kma,
                                               std::uint64_t& differs, common::simd::LaneBits lanes) {
    unsigned changed = 0;
    std::size_t at = 0;
    const auto take = [&](unsigned bits) {
        if constexpr (keep) {
            kept[at] = static_cast<unsigned char>(bits);
        } else {
            changed |= bits ^ kept[at];
        }
        ++at;
    };
    for (int k = 1; k <= kma; ++k) {
        const double tf = TGEFR[k - 1];
        const double* const t = T + static_cast<std::size_t>(k - 1) * w;
        std::size_t i = 0;
        const common::simd::Quad tf4 = common::simd::broadcast4(tf);
        for (; i + 4 <= w; i += 4) take(lanes(common::simd::load4(t + i) > tf4));
        for (; i < w; ++i) take(t[i] > tf ? 1u : 0u);
    }
    differs |= changed;
}


COMMON_SIMD_KERNEL(void, thawed,
                   (bool keep, const double* T, const double* TGEFR, unsigned char* kept,
                    std::size_t w, int kma, std::uint64_t& differs),
                   (keep, T, TGEFR, kept, w, kma, differs),
                   (keep ? thawed_with<true>(T, TGEFR, kept, w, kma, differs, lanes)
                         : thawed_with<false>(T, TGEFR, kept, w, kma, differs, lanes)))

// The inputs of the compacted assembly of a water probe that CompactedRows
// keeps, kept (`keep`) or compared with those kept (true when all are the
// same, bit for bit).
template <bool keep>
bool inputs_with(const EWSCOM& e, UTubeArrays& a, double dt, int KPER, std::span<const double> titer,
                 std::span<const double> STOFFTAB, std::span<const double> FLUESSTAB) {
    CompactedRows& d = a.compacted;
    const std::size_t c = static_cast<std::size_t>(d.cells);
    CompactedRows::Scalars v;
    std::memset(&v, 0, sizeof v);
    v.dt = dt;
    v.PI = e.PI;
    v.THETA = e.THETA;
    v.QMOTOR = e.QMOTOR;
    v.MKREIS = e.MKREIS;
    v.TKLIMAX = e.TKLIMAX;
    v.QSOND = e.QSOND;
    v.CWKREIS = e.CWKREIS;
    v.KUEHLMON = e.KUEHLMON;
    v.AuslastungKaelte = e.AuslastungKaelte;
    v.AuslastungWaerme = e.AuslastungWaerme;
    v.KPER = KPER;
    v.KREISTYP = e.KREISTYP;
    v.NSAEUL = e.NSAEUL;
    v.IAUS = e.IAUS;
    v.IEIN = e.IEIN;
    v.IKM1 = e.IKM1;
    v.IKM2 = e.IKM2;
    v.ITURN = e.ITURN;
    v.kmab = e.kmab;
    v.IMODUS = e.IMODUS;
    v.nstress = e.nstress;
    v.ngg = e.ngg;
    v.IMEDIUM = e.IMEDIUM;
    v.kmai = e.kmai;
    const std::size_t month = static_cast<std::size_t>(e.nstress + KPER - 1);
    v.month = month < a.JAHRMONAT.size() ? a.JAHRMONAT[month] : 0;
    // The outlet's latest temperature enters the air-conditioning limit only.
    if (e.IAUS >= 1 && e.IAUS <= SAEULE_COLUMNS && static_cast<int>(a.saeule(1, 1, e.IAUS)) == -4)
        v.outlet = titer[a.cell(e.IAUS, 1)];
    if (e.IEIN >= 1 && e.IEIN <= SAEULE_COLUMNS && e.ITURN >= 1 && e.ITURN <= a.kma)
        v.inlet = a.saeule(19, e.ITURN, e.IEIN);
    const int columns = std::min(e.NSAEUL + 1, SAEULE_COLUMNS);
    const std::size_t leitw = std::min(a.LEITW.size(), d.kept_LEITW.size());
    // A water probe's assembly reads the refrigerant tables only for a cell
    // of positive fluid code, which ends the comparison below.
    (void)STOFFTAB;
    if constexpr (keep) {
        std::memcpy(&d.scalars, &v, sizeof v);
        std::copy(a.TALT.begin(), a.TALT.begin() + static_cast<std::ptrdiff_t>(c), d.kept_TALT.begin());
        std::copy(a.LEITW.begin(), a.LEITW.begin() + static_cast<std::ptrdiff_t>(leitw),
                  d.kept_LEITW.begin());
        std::copy(a.TGEFR.begin(), a.TGEFR.end(), d.kept_TGEFR.begin());
        d.kept_FLUESSTAB.assign(FLUESSTAB.begin(), FLUESSTAB.end());
    } else {
        if (std::memcmp(&v, &d.scalars, sizeof v) != 0 ||
            std::memcmp(a.TALT.data(), d.kept_TALT.data(), c * sizeof(double)) != 0 ||
            std::memcmp(a.LEITW.data(), d.kept_LEITW.data(), leitw * sizeof(double)) != 0 ||
            std::memcmp(a.TGEFR.data(), d.kept_TGEFR.data(), a.TGEFR.size() * sizeof(double)) != 0 ||
            FLUESSTAB.size() != d.kept_FLUESSTAB.size() ||
            std::memcmp(FLUESSTAB.data(), d.kept_FLUESSTAB.data(), FLUESSTAB.size() * sizeof(double)) != 0)
            return false;
    }
    std::uint64_t differs = 0;
    const bool refrigerant_state = read_records<keep>(a, columns, d.kept_records.data(), differs);
    thawed(keep, titer.data(), a.TGEFR.data(), d.kept_thawed.data(), static_cast<std::size_t>(a.ima),
           a.kma, differs);
    // A positive fluid code: the storage term reads more.
    if (!keep && refrigerant_state) return false;
    for (int q = 0; q < d.known_count; ++q) {
        const double x = titer[static_cast<std::size_t>(d.known[static_cast<std::size_t>(q)])];
        if constexpr (keep) {
            d.kept_known[static_cast<std::size_t>(q)] = x;
        } else {
            note(differs, d.kept_known[static_cast<std::size_t>(q)], x);
        }
    }
    return differs == 0;
}

}  // namespace

CompactedRows::Layout layout_of(const EWSCOM& e) {
    CompactedRows::Layout l;
    l.THETA = e.THETA;
    l.KREISTYP = e.KREISTYP;
    l.NSAEUL = e.NSAEUL;
    l.IAUS = e.IAUS;
    l.IEIN = e.IEIN;
    l.IKM1 = e.IKM1;
    for (std::size_t c = 0; c < l.kmai.size(); ++c) l.kmai[c] = e.kmai[c];
    return l;
}

bool inputs_of(const EWSCOM& e, UTubeArrays& a, double dt, int KPER, std::span<const double> titer,
               std::span<const double> STOFFTAB, std::span<const double> FLUESSTAB, bool keep) {
    return keep ? inputs_with<true>(e, a, dt, KPER, titer, STOFFTAB, FLUESSTAB)
                : inputs_with<false>(e, a, dt, KPER, titer, STOFFTAB, FLUESSTAB);
}

}  // namespace calvex::assembly
