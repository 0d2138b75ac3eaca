// Sizes, allocation and memory demand of the ring-pipe work arrays.
#include "calvex/ringpipe/ring_pipe_arrays.h"

#include <algorithm>
#include <limits>

#include "common/stop.h"

namespace calvex::ringpipe {

namespace {

// The count is clamped before the cast to size_t, where a negative value would wrap to a huge
// size. Because assign replaces the old contents, a repeated call leaves no earlier values behind.
template <class T>
void allocate(std::vector<T>& v, long long n) {
    v.assign(static_cast<std::size_t>(std::max(n, 0LL)), T{});
}

}  // namespace

// RROHRZELLE reserves this many positions per block and finds its second block with it, and
// ring_grid_sizes repeats the formula as u, so the three must change together. With JMA = 12 and
// NROHR = 4 the result is 6.
int u_turn_positions(const EWSCOMR& r) { return std::max(r.JMA / 2, r.NROHR); }

RingGridSizes ring_grid_sizes(long long ima, long long kma, long long JMA, long long NROHR) {
    RingGridSizes z;
    ima = std::max(ima, 0LL), kma = std::max(kma, 0LL), JMA = std::max(JMA, 0LL);
    // Integer division puts a third of the rings, at most 10, into the ring region: ima = 20 gives
    // 6, ima = 40 gives 10, and below 3 there is no ring region.
    z.IRING = std::min(ima / 3, 10LL);
    const long long iring = z.IRING;
    z.NCELLK = iring * JMA + ima - iring;
    // NVEKR exceeds NCELLK * kma by iring * kma, because the outer part keeps a slot for every (i,
    // k), the angularly divided rings included. For ima = 20, kma = 10 and JMA = 12, NCELLK is 86
    // and NVEKR is 200 + 720 = 920.
    z.NVEKR = ima * kma + iring * JMA * kma;
    z.NMAXR = 5 * ima * kma + iring * JMA * (JMA + 8) * kma + 1;
    // The row layout of the assembly: JMA + 6 positions for the cells of the
    // rings and of the first ring outside, 4 beyond; the u-turns of every
    // angular cell of the centre column twice.
    const long long u = std::max(JMA / 2, NROHR);
    const long long beyond = std::max(ima - iring - 1, 0LL);
    // With at least one ring this is the highest end pointer the row layout in RROHRZELLE can
    // reach, which is checked there against NMAXR. In the same example with NROHR = 4 it is 922 +
    // 13660 + 144 = 14726, so the first estimate of 15401 stands.
    const long long laid_out = z.NVEKR + 2 +
                               kma * (iring * JMA * (JMA + 6) + (JMA + 6) + 4 * beyond) +
                               2 * JMA * u;
    z.NMAXR = std::max(z.NMAXR, laid_out);
    z.NNBR = iring > 0 ? 4 * ima * kma + (iring + 1) * JMA * (JMA + 6) * kma + 1 : 4 * ima * kma + 1;
    // The grid's terms of memory_demand.
    const double Ni = double(z.NNBR) + 2.0 * double(z.NVEKR) + double(z.NMAXR);
    const double Nr = double(z.NMAXR) + 14.0 * double(ima * kma) + 18.0 * double(z.NVEKR) +
                      3.0 * double(iring) * double(kma + 1) * double(JMA) +
                      26.0 * double(kma) * double(iring);
    z.megabytes = (4.0 * Ni + 8.0 * Nr) / 1.0e6;
    constexpr long long most = std::numeric_limits<int>::max();
    // IA is allocated with NMAXR + NVEKR entries, so their sum is tested and not just each size.
    z.fits = z.NMAXR + z.NVEKR <= most && z.NNBR <= most && ima * kma <= most;
    return z;
}

std::string ring_grid_text(const EWSCOMR& r) {
    return "Gitter ima = " + std::to_string(r.ima) + ", kma = " + std::to_string(r.kma) +
           ", Winkelzellen JMA = " + std::to_string(r.JMA);
}

void derive_sizes(EWSCOMR& r) {
    const RingGridSizes z = ring_grid_sizes(r.ima, r.kma, r.JMA, r.NROHR);
    // The check comes before the sizes are narrowed to int and before the int product NZELL.
    VERIFY(z.fits, "derive_sizes: grid beyond the index range of the storage");
    r.IRING = static_cast<int>(z.IRING);
    r.NZELL = r.ima * r.kma;
    r.NCELLK = static_cast<int>(z.NCELLK);
    r.NVEKR = static_cast<int>(z.NVEKR);
    r.NMAXR = static_cast<int>(z.NMAXR);
    r.NNBR = static_cast<int>(z.NNBR);
    r.iringmax = std::max(r.iringmax, r.IRING);
}

int ewssum_rows(const EWSCOMR& r) { return std::max(r.kmab + 1, 10); }

int flrec_spaces(const EWSCOMR& r) { return std::max(r.iringmax, FLOW_SPACES_READ); }

void allocate_ring_pipe_arrays(const EWSCOMR& r, RingPipeArrays& a) {
    // Widening the first factor makes the whole product long long. derive_sizes has to run first,
    // since IRING, NVEKR, NMAXR and NNBR are read from the record here.
    const long long cells = static_cast<long long>(r.ima) * r.kma;
    const long long ring = static_cast<long long>(r.JMA) * r.IRING * r.kma;
    const long long nv = r.NVEKR, ns = r.nstress, nz = r.NZSMAX;
    allocate(a.LAMU, cells);
    allocate(a.LAMF, cells);
    allocate(a.DICHTU, cells);
    allocate(a.DICHTF, cells);
    allocate(a.SPWU, cells);
    allocate(a.SPWF, cells);
    allocate(a.RAUSS, cells);
    allocate(a.RMITTE, cells);
    allocate(a.DRAD, cells);
    allocate(a.ZMITTE, static_cast<long long>(r.ima) * (r.kma + 1));
    allocate(a.DZ, cells);
    allocate(a.TPEREND, ns);
    allocate(a.A, r.NMAXR);
    allocate(a.IA, static_cast<long long>(r.NMAXR) + nv);
    allocate(a.X, nv);
    allocate(a.solver_work, 6 * nv);
    allocate(a.TAUS, nv);
    allocate(a.TAUSALT, nv);
    allocate(a.TAUSIT, nv);
    allocate(a.LKAUS, 2 * cells + 3 * ring);
    allocate(a.PORR, cells);
    allocate(a.IFAUS, nv);
    allocate(a.X0, nv);
    allocate(a.NBAUS, r.NNBR);
    allocate(a.FLREC, static_cast<long long>(FLREC_VALUES) * r.kma * flrec_spaces(r));
    allocate(a.PERWERT, 2 * ns);
    allocate(a.QPER, ns + 3000);
    allocate(a.QLATA, 2 * nv);
    allocate(a.TAUSV, nv);
    allocate(a.IBETR, ns);
    allocate(a.WINKEL, r.kma);
    allocate(a.TGEFR, r.kma);
    allocate(a.PHIANT, r.JMA);
    allocate(a.B, nv);
    allocate(a.QABWPER, ns);
    std::fill(a.QABWPER.begin(), a.QABWPER.end(), r.QABW);
    allocate(a.QABWMON, 12);
    allocate(a.ZYKTAB, 102 * ns);
    allocate(a.NSCHRP, ns);
    allocate(a.day_factor, ns);
    allocate(a.segment_steps, ns);
    allocate(a.TANF, nv);
    allocate(a.TSUMW, r.NZELL);
    allocate(a.ZEITV, nz);
    allocate(a.day_days, nz);
    allocate(a.day_values, 3 * nz);
    allocate(a.TAUSIT0, nv);
    allocate(a.flow_temperature, ns);
    allocate(a.MONPER, 2 * ns);
    allocate(a.EWSSUM, 7LL * ewssum_rows(r));
    allocate(a.NTEMP, r.kmab);
    allocate(a.TEISMAX, r.ima);
}

// Assigning an empty object releases the storage, which clear() would keep as capacity; iterators
// and spans into the old vectors become invalid.
void free_ring_pipe_arrays(RingPipeArrays& a) { a = RingPipeArrays{}; }

// Ni and Nr + 530000 are taken in single precision, as the demand has
// always been reported.
double memory_demand(const EWSCOMR& r, int lines) {
    const long long ima = r.ima, kma = r.kma, nv = r.NVEKR, ns = r.nstress;
    const long long Ni = r.NNBR + 2 * nv + 7 * ns + r.NMAXR;
    const long long Nr = 5LL * r.NZSMAX + 7LL * r.kmab + REFRIGERANT_TABLE_SIZE +
                         LIQUID_TABLE_SIZE + r.NMAXR + 14 * ima * kma + 18 * nv +
                         3LL * r.IRING * (kma + 1) * r.JMA + 26 * kma * r.iringmax + 109 * ns + 7;
    // A float holds every whole number exactly only up to 16777216, so larger counts may be
    // rounded here.
    const double ni = double(float(Ni));
    const double nr = double(float(Nr + 530000));
    return (2000.0 * lines + 4.0 * ni + 8.0 * nr) / 1000000.0;
}

}  // namespace calvex::ringpipe
