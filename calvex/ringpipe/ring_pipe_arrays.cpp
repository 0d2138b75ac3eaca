// Sizes, allocation and memory demand of the ring-pipe work arrays.
#include "calvex/ringpipe/ring_pipe_arrays.h"

#include <algorithm>

namespace calvex::ringpipe {

namespace {

template <class T>
void allocate(std::vector<T>& v, long long n) {
    v.assign(static_cast<std::size_t>(std::max(n, 0LL)), T{});
}

}  // namespace

void derive_sizes(EWSCOMR& r) {
    const long long ima = r.ima, kma = r.kma, jma = r.JMA;
    r.IRING = std::min(r.ima / 3, 10);
    const long long iring = r.IRING;
    r.NZELL = static_cast<int>(ima * kma);
    r.NCELLK = static_cast<int>(iring * jma + ima - iring);
    r.NVEKR = static_cast<int>(ima * kma + iring * jma * kma);
    r.NMAXR = static_cast<int>(5 * ima * kma + iring * jma * (jma + 8) * kma + 1);
    r.NNBR = static_cast<int>(iring > 0 ? 4 * ima * kma + (iring + 1) * jma * (jma + 6) * kma + 1
                                        : 4 * ima * kma + 1);
    r.iringmax = std::max(r.iringmax, r.IRING);
}

int ewssum_rows(const EWSCOMR& r) { return std::max(r.kmab + 1, 10); }

int flrec_spaces(const EWSCOMR& r) { return std::max(r.iringmax, FLOW_SPACES_READ); }

void allocate_ring_pipe_arrays(const EWSCOMR& r, RingPipeArrays& a) {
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

void free_ring_pipe_arrays(RingPipeArrays& a) { a = RingPipeArrays{}; }

// Ni and Nr + 530000 are taken in single precision, as the demand has
// always been reported.
double memory_demand(const EWSCOMR& r, int lines) {
    const long long ima = r.ima, kma = r.kma, nv = r.NVEKR, ns = r.nstress;
    const long long Ni = r.NNBR + 2 * nv + 7 * ns + r.NMAXR;
    const long long Nr = 5LL * r.NZSMAX + 7LL * r.kmab + REFRIGERANT_TABLE_SIZE +
                         LIQUID_TABLE_SIZE + r.NMAXR + 14 * ima * kma + 18 * nv +
                         3LL * r.IRING * (kma + 1) * r.JMA + 26 * kma * r.iringmax + 109 * ns + 7;
    const double ni = double(float(Ni));
    const double nr = double(float(Nr + 530000));
    return (2000.0 * lines + 4.0 * ni + 8.0 * nr) / 1000000.0;
}

}  // namespace calvex::ringpipe
