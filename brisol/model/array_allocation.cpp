// Sizing, allocation and clearing of the model arrays at start-up.
//
// Lengths use N = NCELL, NC = NCELLCOMP, T = N_comptot and A = NROW x NCOL.
// The memory-demand tally adds element counts whatever the element type.
#include "brisol/model/array_allocation.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <tuple>
#include <type_traits>
#include <utility>

#include "brisol/model/face_areas.h"
#include "brisol/model/listing.h"
#include "brisol/model/page_clearing.h"
#include "common/console.h"
#include "common/constants.h"
#include "common/edit_format.h"
#include "common/lower_case.h"
#include "common/same_bits.h"
#include "common/stop.h"
#include "common/utility_routines.h"

namespace brisol {

namespace {

// A run that writes or reads a restart file ('w', 'r'), which saves and restores
// the arrays in full.
bool restart_file_used(const State& state) {
    const std::string& sw = state.NAMENCOM.RESTARTSW;
    const char restart = sw.empty() ? 'n' : common::lower_letter(sw[0]);
    return restart == 'w' || restart == 'r';
}

constexpr std::string_view FMT_MEMORY =
    "(/,'***** A C T U A L   M E M O R Y  demand: ',F6.1,' MBytes')";
constexpr std::string_view FMT_MEMORY_EXCEEDED =
    "(' ERROR: the memory demand of',F12.1,' MBytes exceeds the physical memory of',F10.1,"
    "' MBytes, STOP !')";
constexpr std::string_view FMT_SIZE_EXCEEDED =
    "(' ERROR: the model of',I12,' cells needs arrays of',I14,' elements, more than an INTEGER "
    "counts, STOP !')";

// A large array has its pages made present in one request before it is
// filled, instead of one page fault per page as the fill reaches them
// (where the system offers it; elsewhere the fill alone).
template <class T>
void allocate(std::vector<T>& a, long long length, T value = T{}) {
    const auto n = static_cast<std::size_t>(std::max(length, 1LL));
#ifdef MADV_POPULATE_WRITE
    constexpr std::size_t PAGE = 4096;
    if (n * sizeof(T) >= 64 * PAGE && a.capacity() < n) {
        std::vector<T>().swap(a);
        a.reserve(n);
        const auto begin = reinterpret_cast<std::uintptr_t>(a.data());
        const std::uintptr_t first = (begin + PAGE - 1) & ~(PAGE - 1);
        const std::uintptr_t last = (begin + n * sizeof(T)) & ~(PAGE - 1);
        if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
    }
#endif
    a.assign(n, value);
}

// The whole pages of `a`: [first, last) (its first and last partial pages
// are not among them).
struct WholePages {
    std::uintptr_t first, last;
};
constexpr std::size_t PAGE = 4096;

template <class T>
WholePages whole_pages(const std::vector<T>& a) {
    const auto begin = reinterpret_cast<std::uintptr_t>(a.data());
    const std::uintptr_t first = (begin + PAGE - 1) & ~(PAGE - 1);
    const std::uintptr_t last = (begin + a.size() * sizeof(T)) & ~(PAGE - 1);
    return {first, std::max(first, last)};
}

// Hands the whole pages of `a` that hold zero bytes alone back to the
// system: they read as zero again and take memory only once written (the
// vector's storage is private anonymous memory). A page that is not
// resident is neither read (on a system without a shared zero page a read
// would make it resident) nor handed back. The values stay what they were.
template <class T>
void release_zero_pages(std::vector<T>& a) {
    static const unsigned char zeros[PAGE] = {};
    const auto [first, last] = whole_pages(a);
    std::uintptr_t run = first;  // start of the current run of zero pages
    const auto hand_back = [&run](std::uintptr_t end) {
        if (end > run) ::madvise(reinterpret_cast<void*>(run), end - run, MADV_DONTNEED);
    };
    // Residency, a stretch of pages at a time.
    constexpr std::size_t STRETCH = 512;
    unsigned char resident[STRETCH];
    std::size_t known = 0;  // pages of `resident` that hold the stretch of `p`
    std::uintptr_t stretch = first;
    for (std::uintptr_t p = first; p < last; p += PAGE) {
        const std::size_t k = (p - stretch) / PAGE;
        if (k >= known) {
            stretch = p;
            known = std::min<std::size_t>(STRETCH, (last - p) / PAGE);
            if (::mincore(reinterpret_cast<void*>(p), known * PAGE, resident) != 0)
                std::fill_n(resident, known, 1);
        }
        const bool present = (resident[(p - stretch) / PAGE] & 1) != 0;
        if (present && std::memcmp(reinterpret_cast<const void*>(p), zeros, PAGE) == 0) continue;
        hand_back(p);
        run = p + PAGE;
    }
    hand_back(last);
}

// Allocates `a` cleared and hands its whole pages back at once: an array
// whose start-up writers fill only some of its pages (the rest stay zero,
// release_unwritten_pages) takes memory only for those. Arrays the start-up
// writes in full are allocated as they are: their pages would be cleared twice.
template <class T>
void allocate_unpopulated(std::vector<T>& a, long long length) {
    static_assert(std::is_arithmetic_v<T>);
    allocate(a, length);
    const auto [first, last] = whole_pages(a);
    if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
}

// Shrinks `a` to the one element `value`: its whole pages are handed back
// before its storage is freed, so that they take no memory even where the
// allocator keeps the storage for later requests.
template <class T>
void keep_one_element(std::vector<T>& a, T value) {
    const auto [first, last] = whole_pages(a);
    if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
    std::vector<T>(1, value).swap(a);
}

// The arrays that the time steps alone write, each step in full, in the
// order of FELDDESK::step_array_lengths.
constexpr std::vector<double> FELDDESK::*STEP_ARRAYS[] = {
    &FELDDESK::VXL,     &FELDDESK::VYL,     &FELDDESK::SVALUES, &FELDDESK::SYSVEC8,
    &FELDDESK::SYSVEC2, &FELDDESK::SYSVEC3, &FELDDESK::SYSVEC5};
static_assert(std::size(STEP_ARRAYS) == std::tuple_size_v<decltype(FELDDESK::step_array_lengths)>);

// Step array i (STEP_ARRAYS): where the start-up reads it nowhere
// (FELDDESK::step_arrays_deferred) it holds one element and its length is
// noted, so that its pages neither add to the start-up's peak nor are cleared
// twice; populate_step_arrays allocates it before the first step. Else it is
// allocated here.
void allocate_step_array(FELDDESK& f, std::size_t i, long long length) {
    std::vector<double>& a = f.*STEP_ARRAYS[i];
    if (!f.step_arrays_deferred) {
        allocate(a, length);
        return;
    }
    allocate(a, 1);
    f.step_array_lengths[i] = static_cast<std::size_t>(std::max(length, 1LL));
}

void allocate_text(std::vector<std::string>& a, long long length, std::size_t width) {
    a.assign(static_cast<std::size_t>(std::max(length, 1LL)), std::string(width, ' '));
}

// Full length for an array that holds one element so far (its content is
// cleared); an array already at full length keeps its values.
template <class T>
void grow(std::vector<T>& a, long long length) {
    if (a.size() < std::size_t(std::max(length, 1LL))) allocate(a, length);
}

template <class T>
void clear(std::vector<T>& a) {
    std::fill(a.begin(), a.end(), T{});
}

struct Sizes {
    long long N, NC, T, A, NLAY, NROW, NCOL;
};

Sizes sizes_of(const State& state) {
    const auto& sc = state.STEUERCOM;
    return {sc.NCELL, sc.NCELLCOMP, sc.N_comptot, 1LL * sc.NROW * sc.NCOL,
            sc.NLAY,  sc.NROW,      sc.NCOL};
}

// Sparse-system sizes of a phase model for N cells.
struct SparseSizes {
    long long NMAT, NUNK, NAUX, NFLOWCELL, NFACE;
};

SparseSizes sparse_sizes(int phase, int idual, long long N) {
    if (phase == 0) {
        const long long nunk = (idual + 1) * N;
        return {(3LL * idual + 8) * N + 1, nunk, nunk + 1, N, 3 * N};
    }
    if (phase == 1) return {8 * N + 1, N, N + 1, N, 3 * N};
    return {20 * N + 1, 3 * N, 5 * N, 2 * N, 6 * N};
}

// Terms of the memory-demand tally (element counts of MEMSUM1 and MEMSUM2).
struct Terms {
    double sum1 = 0.0, sum2 = 0.0;
};

Terms common_terms(const STEUERCOM& sc, long long N, long long NC, long long A) {
    const long long T = sc.N_comptot, MAXB = sc.MAXBUDGET;
    return {double(A * (2 * T + 7) + 40 * N + 5 * NC),
            double(10 * MAXB + 10 + 19 * N + 14 * NC + (sc.IHEAT == 1 ? 2 * N : 0))};
}

Terms phase_terms(int phase, const SparseSizes& z, long long N, long long NC) {
    if (phase < 0) return {};
    if (phase == 0)
        return {double(6 * z.NFLOWCELL + z.NMAT + N),
                double(9 * z.NUNK + z.NAUX + 3 * NC + z.NMAT + 9 * N)};
    if (phase == 1) return {0.0, double(8 * N)};
    return {double(6 * z.NFLOWCELL + 5 * N + 2 * z.NMAT),
            double(z.NAUX + 11 * z.NUNK + 27 * N + 3 * (z.NUNK - N) + 3 * (NC + N) + z.NMAT)};
}

void add_terms(FELDDESK& f, const Terms& t) {
    f.MEMSUM1 += t.sum1;
    f.MEMSUM2 += t.sum2;
}

// Physical memory of the machine in megabytes (0 when it cannot be told).
double physical_memory_mb() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long size = ::sysconf(_SC_PAGE_SIZE);
    return pages > 0 && size > 0 ? double(pages) * double(size) / 1.0E6 : 0.0;
}

}  // namespace

bool transport_arrays_needed(const State& state) {
    const auto& sc = state.STEUERCOM;
    const auto& sw = state.SCHALTER;
    return sw.TRANS != 'n' || sw.PHREEQCSW != 'n' || sc.IHEAT >= 1 || sc.IDUAL != 0 ||
           sc.N_ncomp > 1 || sc.NPhase != 0;
}

bool shared_solver_vectors(const State& state) {
    return state.STEUERCOM.NPhase == 0 && !transport_arrays_needed(state) && !run_transports(state);
}

bool banded_liquid_rows(const State& state) {
    return shared_solver_vectors(state) && state.SCHALTER.SOLVER == "lbcg";
}

void allocate_component_names(State& state) {
    allocate_text(state.FELDDESK.COMPNAMES, MAXCOMP, 70);
}

void allocate_common_arrays(State& state) {
    auto& f = state.FELDDESK;
    const auto& sc = state.STEUERCOM;
    const auto [N, NC, T, A, NLAY, NROW, NCOL] = sizes_of(state);
    const long long NPER = state.ZEITCOM.NPERmod;
    const long long MAXB = sc.MAXBUDGET;
    const bool transport = transport_arrays_needed(state);
    const auto used = [transport](long long length) { return transport ? length : 1LL; };

    allocate(f.ALDISP, used(2 * N));
    allocate(f.THICK, N);
    allocate(f.FELD116, used(A * T));
    // The second block of the recharge layers serves the recharge package alone.
    allocate_unpopulated(f.IRCH, 2 * A);
    // The base block of the leakance serves the per-cell property update alone.
    allocate_unpopulated(f.VCONT, sc.JOBCTL == 99 ? 2 * N : N);
    f.leakance_per_layer = false;  // until compact_leakance
    allocate(f.FELD065, used(NC));
    allocate(f.FELD064, used(3 * NC));
    allocate_unpopulated(f.CONC, NC);
    allocate(f.FELD062, used(NC));
    // The recharge concentrations are read by the transport and the mixing
    // of the sources alone: a run without them keeps one element (its
    // readers take a missing concentration as 0).
    allocate(f.CRCH, used(A * T));
    allocate(f.DXCELL, N);
    allocate(f.DYCELL, N);
    f.widths_per_cell = true;  // until compact_cell_widths
    allocate(f.DIFFUS, used(NC + N));
    // The evapotranspiration rate, extinction depth and surface of each column
    // with the package (or the source/sink switch that turns it on, later).
    const long long ET = state.PAKETCOM.IUNIT[4] > 0 ? A : 1;
    allocate(f.FELD110, ET);
    allocate(f.FELD109, ET);
    allocate(f.HNEW, N);
    allocate(f.HOLD, N);
    // The base permeability, the pressure and thermal terms and the base
    // porosity serve the per-cell property update (JOBCTL 99) alone, as the
    // base leakance does.
    const bool update = sc.JOBCTL == 99;
    // The base permeability is written in full; the update's blocks in part.
    if (update) allocate_unpopulated(f.PERM, 4 * N); else allocate(f.PERM, N);
    // The third block, the fracture permeability index, and the fourth, the
    // flow codes saved while a cell is frozen, serve the per-cell property
    // update alone.
    allocate_unpopulated(f.CELLCODES, update ? 4 * N : 2 * N);
    // The evapotranspiration layer of each column, with the rate, depth and surface.
    allocate(f.IAREA2, ET);
    allocate(f.FELD105, 13);
    allocate(f.FELD095, 7);
    allocate(f.FELD092, 1);
    allocate(f.FELD107, 1);
    // The twelve neighbour lists of both phases serve the two-phase numbering only.
    allocate(f.ICELL12, sc.NPhase >= 2 ? 12 * N : 1);
    allocate_unpopulated(f.ICELLWK, N);
    allocate(f.STRT, sc.IHEAT >= 1 ? 2 * N : N);
    allocate(f.FELD050, N);
    f.hold_keeps_step_start = f.start_from_heads = false;  // until release_step_start_level
    f.step_start = FELDDESK::StepStart::FELD050;
    allocate(f.FELD049, N);
    // Level 3 of the water pressure is written with the other levels but read nowhere.
    allocate(f.FELD048, 1);
    allocate(f.FELD106, N);
    f.porosity_per_cell = f.sc1_per_cell = f.sc2_per_cell = true;  // until compact_layer_values
    allocate(f.RATE1, used(NC));
    allocate(f.RATE2, used(NC));
    allocate_unpopulated(f.RECH, 2 * A);
    allocate_unpopulated(f.CONC2, NC);
    allocate(f.BULKDENS, NLAY);
    allocate(f.SC1, N);
    if (update) allocate_unpopulated(f.SC2, 2 * N); else allocate(f.SC2, N);
    allocate(f.SORP1, used(NC));
    allocate(f.SORP2, used(NC));
    allocate(f.FELD091, ET);
    allocate_unpopulated(f.FELD090, N + 4 * NPER);
    allocate_unpopulated(f.FELD089, N);
    allocate(f.ZCENTRE, N);
    allocate(f.TRPT, NLAY);
    allocate(f.TRPV, NLAY);
    // The velocities and the solver's rows and vectors below are written by
    // the time steps alone (allocate_step_array).
    f.step_arrays_deferred = step_arrays_deferred(state);
    allocate_step_array(f, 0, N);  // VXL
    allocate(f.DELR, NCOL);
    allocate(f.FELD045, used(NC));
    allocate_step_array(f, 1, N);  // VYL
    allocate_unpopulated(f.VZL, N);
    allocate(f.DELC, NROW);
    // The transport minimum files alone use FELD039: a run without
    // transport keeps one element (a later start time sizes it again).
    allocate(f.FELD039, state.SCHALTER.TRANS == 'y' ? 3 * NC : 1);
    allocate(f.BUFF, NC);
    // Of the two blocks of the interface-conductance arrays only the second
    // is filled and read: they hold that block alone.
    allocate(f.COND1, N);
    allocate(f.COND2, N);
    allocate_unpopulated(f.COND3, N);
    f.faces_from_geometry = false;  // until release_face_areas
    std::vector<std::uint64_t>().swap(f.thin_cells);
    allocate(f.HINPUT, N);
    f.thickness_from_codes = false;  // until release_full_thickness
    allocate(f.LAYINFO, 13 * NLAY);
    allocate(f.TRPY, NLAY);
    allocate_unpopulated(f.FELD128, 2 * N);
    allocate(f.lmphreeq, used(2 * N));
    // No routine reads or writes entries 37 and 36.
    allocate(f.FELD037, 1);
    allocate(f.FELD036, 1);
    allocate(f.PORIMM, used(N));
    // The saved domain codes (block 2) and the Picard flags (block 3) serve
    // the gas and two-phase models: a liquid model holds the domain codes alone.
    allocate(f.RPDOM, sc.NPhase == 0 ? N : 3 * N);
    allocate(f.PHRVALUES, 1);
    allocate_text(f.namephreeq, 1, 100);
    allocate(f.BUDTAB, (3 * T + 12) * (MAXB + 1));
    allocate(f.BUDZONEIDX, MAXB + 1);
    allocate(f.FELD013, 54);
    allocate(f.WELLWORK, 1);

    const long long NH = sc.IHEAT == 1 ? N : 1;
    allocate(f.HEATWK, NH, 0.0);
    allocate(f.TFREEZE, NH, -1.0E20);
    add_terms(f, common_terms(sc, N, NC, A));

    const long long NI = sc.IDUAL == 1 ? NC : 1;
    for (auto* a : {&f.DIMTRANS, &f.CIMM, &f.FELD019, &f.FELD018, &f.FELD017, &f.FELD016})
        allocate(*a, NI);
}

void size_transport_package_arrays(State& state) {
    auto& f = state.FELDDESK;
    const auto& zc = state.ZEITCOM;
    const auto& pk = state.PAKETCOM;
    const auto [N, NC, T, A, NLAY, NROW, NCOL] = sizes_of(state);
    if (zc.DSPON && pk.DSPUNIT > 0) {
        grow(f.ALDISP, 2 * N);
        grow(f.DIFFUS, NC + N);
    }
    if (zc.RCTON && pk.RCTUNIT > 0)
        for (auto* a : {&f.SORP1, &f.SORP2, &f.RATE1, &f.RATE2}) grow(*a, NC);
    if (zc.SSMON && pk.SSMUNIT > 0) {
        grow(f.FELD116, A * T);
        grow(f.CRCH, A * T);
        for (auto* a : {&f.FELD045, &f.FELD062, &f.FELD065}) grow(*a, NC);
        grow(f.FELD064, 3 * NC);
    }
    if (pk.EVTON) {
        for (auto* a : {&f.FELD110, &f.FELD109, &f.FELD091}) grow(*a, A);
        // The layer of each column starts at 1 (IFILL1), as the full array does.
        if (f.IAREA2.size() < std::size_t(std::max(A, 1LL)))
            allocate(f.IAREA2, A, 1);
    }
}

void size_late_transport_arrays(State& state) {
    auto& f = state.FELDDESK;
    if (!run_transports(state)) return;
    const auto [N, NC, T, A, NLAY, NROW, NCOL] = sizes_of(state);
    grow(f.FELD039, 3 * NC);
    grow(f.ALDISP, 2 * N);
    grow(f.DIFFUS, NC + N);
    grow(f.FELD116, A * T);
    grow(f.CRCH, A * T);
    for (auto* a : {&f.SORP1, &f.SORP2, &f.RATE1, &f.RATE2, &f.FELD045, &f.FELD062, &f.FELD065})
        grow(*a, NC);
    grow(f.FELD064, 3 * NC);
    grow(f.PORIMM, N);
    grow(f.lmphreeq, 2 * N);
    const long long faces = state.STEUERCOM.NPhase >= 1 ? NC + N : NC;
    for (auto* a : {&f.PHASECONC1, &f.PHASECONC2, &f.PHASECONC3}) grow(*a, faces);
    // The transport rows' block of the row storage; the flow rows' part
    // keeps its values (grow would clear it).
    const auto rows = std::size_t(std::max(state.STEUERCOM.NMAT, 1));
    if (f.SVALUES.size() < rows) f.SVALUES.resize(rows, 0.0);
    if (f.ICOLIDX.size() < rows) f.ICOLIDX.resize(rows, 0);
}

void allocate_well_arrays(State& state, int probeperiods) {
    auto& f = state.FELDDESK;
    const auto& sc = state.STEUERCOM;
    const auto& sz = state.STEUERZUS;
    const long long T = sc.N_comptot;
    // The probe tables hold every layer and period a probe file may bring.
    const long long PLAY = std::max(sc.NLAY, sz.NLAYCOPY);
    const long long PBLOCK = probe_block_length(sc.NLAY, sz.NLAYCOPY);  // at least five layers
    const long long PPER = std::max(state.ZEITCOM.NPERmod, probeperiods);
    const bool wells = state.PAKETCOM.IUNIT[1] > 0 && sc.MXWELL > 0;

    if (sz.MAXWELLNO > 0) allocate(f.WELLWORK, 9LL * sz.MAXWELLNO);
    allocate(f.WELLLIST, wells ? (T + 23) * sc.MXWELL : 1);
    if (wells && sc.IHEAT == 1 && sz.NPROBE > 0) {
        allocate(f.PROBEDATA, PBLOCK * sz.NPROBE);
        allocate(f.PROBEPER, 20 * PPER * (sz.NPROBE + 1));
        state.BILANZCOM.PROBEUNIT = 3001;
    } else {
        allocate(f.PROBEDATA, 1);
        allocate(f.PROBEPER, 1);
    }
    if (wells) {
        f.MEMSUM1 +=
            double((T + 23) * sc.MXWELL + (6 * PLAY + 6) * sz.NPROBE + 40 * PPER * (sz.NPROBE + 1));
    }
    clear_without_pages(std::span<int>(f.ICELLWK));
}

void allocate_boundary_lists(State& state) {
    auto& f = state.FELDDESK;
    const auto& sc = state.STEUERCOM;
    const long long T = sc.N_comptot;
    const auto list = [&](std::vector<double>& a, long long per, int count) {
        allocate(a, count > 0 ? per * count : 1);
        if (count > 0) f.MEMSUM1 += double(per * count);
    };
    list(f.GHBLIST, T + 7, sc.MXBND);
    allocate(f.GHBLIST2, sc.MXBND > 0 ? (T + 7) * sc.MXBND : 1);
    if (sc.MXBND > 0) f.MEMSUM1 += double((T + 7) * sc.MXBND);
    list(f.CHDLIST, 15, sc.MXCHD);
    list(f.DRNLIST, T + 7, sc.MXDRN);
    list(f.RIVLIST, T + 7, sc.MXRIVR);
    list(f.CALLIST, 3, sc.NCALPT);
    list(f.BARRIERS, 5, sc.NBARRIER);
}

void allocate_phase_arrays(State& state) {
    auto& f = state.FELDDESK;
    auto& sc = state.STEUERCOM;
    auto& sz = state.STEUERZUS;
    const auto [N, NC, T, A, NLAY, NROW, NCOL] = sizes_of(state);
    const int d = sc.IDUAL;
    const int phase = sc.NPhase;

    if (phase >= 0) {
        // Sparse-system sizes of the phase model (they fit INTEGER: the grid
        // check of the start-up stops before allocating otherwise).
        const SparseSizes z = sparse_sizes(phase, d, N);
        sc.NMAT = static_cast<int>(z.NMAT);
        sc.NUNK = static_cast<int>(z.NUNK);
        sc.NAUX = static_cast<int>(z.NAUX);
        sc.NFLOWCELL = static_cast<int>(z.NFLOWCELL);
        sz.NFACE = static_cast<int>(z.NFACE);
        sz.NFACE2 = sz.NFACE;
        sc.ISYSMODE = 0;
        const long long NMAT = sc.NMAT, NUNK = sc.NUNK, NAUX = sc.NAUX, NFC = sc.NFLOWCELL;
        const bool two = phase >= 2;
        const bool gas = phase >= 1;

        const bool transport = transport_arrays_needed(state);
        allocate_unpopulated(f.FACE1, sz.NFACE);
        allocate_unpopulated(f.FACE2, sz.NFACE2);
        // The rows of a liquid model of one porosity hold the diagonal, the
        // start pointer and six neighbour slots a cell (7 N + 1 positions);
        // the further block of NMAT serves the transport rows alone, which a
        // transport start time adds later (size_late_transport_arrays). Rows
        // written into the solver's banded arrays leave the diagonals alone.
        const bool banded = banded_liquid_rows(state);
        const long long rows = phase == 0 && !transport ? 7 * N + 1 : NMAT;
        allocate_step_array(f, 2, banded ? N : rows);  // SVALUES
        allocate(f.ICOLIDX, banded ? 1 : rows);
        // The right-hand side and the solver's search direction, residual
        // and preconditioned residual of a liquid run that shares its solver
        // vectors live in other arrays.
        const bool shared = shared_solver_vectors(state);
        for (std::size_t i = 3; i < std::size(STEP_ARRAYS); ++i)  // SYSVEC8, 2, 3, 5
            allocate_step_array(f, i, NUNK);
        for (auto* a : {&f.SYSVEC7, &f.SYSVEC1, &f.SYSVEC4}) allocate(*a, shared ? 1 : NUNK);
        // The second half of SYSVEC6 is the shadow search direction of the
        // biconjugate-gradient iteration: a liquid run without transport
        // solves symmetric systems only and holds the first half alone.
        allocate(f.SYSVEC6, shared ? 1 : phase == 0 && !transport ? NUNK : 2 * NUNK);
        allocate(f.SYSAUX, shared ? 1 : two ? 2 * NUNK : NAUX);
        // The liquid rows read their neighbours' rows from the row of each
        // cell at the grid's offsets: one list of N; the gas rows read six
        // neighbour lists; the two-phase rows the twelve of ICELL12.
        if (gas && !two)
            allocate_unpopulated(f.IFACE6, 6 * NFC);
        else
            allocate(f.IFACE6, two ? 1 : N);
        allocate(f.IBOUND, two ? 5 * NUNK : (gas ? 2 * N : N));
        for (auto* a : {&f.PHASECONC1, &f.PHASECONC2, &f.PHASECONC3})
            allocate(*a, transport ? (gas ? NC + N : NC) : 1);
        for (auto* a :
             {&f.PGAS, &f.FELD032, &f.FELD031, &f.FELD030, &f.FELD029, &f.VXG, &f.VYG, &f.VZG})
            allocate(*a, gas ? N : 1);
        for (auto* a : {&f.SWAT, &f.FELD026, &f.FELD027, &f.FELD024}) allocate(*a, two ? N : 1);
        allocate(f.FELD025, two ? 2 * N : 1);
        // The previous face flows are read by no routine: one element.
        allocate(f.FELD035, 1);

        add_terms(f, phase_terms(phase, z, N, NC));
    }
    for (auto* a : {&f.PHASECONC1, &f.PHASECONC2, &f.PHASECONC3}) clear(*a);
    common::IFILL1(f.IRCH, sc.NCOL, sc.NROW);
    if (f.IAREA2.size() >= std::size_t(std::max(A, 1LL))) common::IFILL1(f.IAREA2, sc.NCOL, sc.NROW);
}

void allocate_phreeqc_names(State& state) {
    // The component pass reads NPHREEQ names from the phr block whenever
    // PHREEQC is on, also with one component or transport off.
    const int nphreeq = state.PHRQZAHL.NPHREEQ;
    if (state.SCHALTER.PHREEQCSW == 'y' && nphreeq > 1)
        allocate_text(state.FELDDESK.namephreeq, nphreeq, 100);
}

void allocate_phreeqc_arrays(State& state) {
    auto& f = state.FELDDESK;
    const auto& sc = state.STEUERCOM;
    const auto& pz = state.PHRQZAHL;
    const long long N = sc.NCELL, T = sc.N_comptot, NP = sc.n_phreeq;
    const long long MXSEL = pz.MXSELCOL, NPHREEQ = pz.NPHREEQ;
    const bool full = state.SCHALTER.PHREEQCSW == 'y' && sc.N_ncomp > 1 && NP > 0;
    const bool immobile = full && sc.IDUAL == 1;

    allocate(f.PHRCMOB, full ? T * NP : 1);
    allocate(f.PHRCMOB2, full ? T * NP : 1);
    allocate(f.PHRCELLWK, full ? N : 1);
    const bool lines = full && state.PAKETCOM.PHRUNIT > 0 && sc.NPHRLINE > 0;
    allocate_text(f.PHRLINES, lines ? 2LL * sc.NPHRLINE : 1, 100);
    allocate(f.SELVALUE, full ? MXSEL : 1);
    allocate_text(f.SELNAME, full ? MXSEL : 1, 20);
    allocate(f.PHRCELLS, full ? 2 * NP : 1);
    allocate(f.PHRPP, full ? NP : 1);
    allocate(f.PHRVP, full ? NP : 1);
    allocate(f.SELINDEX, full ? MXSEL : 1);
    if (full && NPHREEQ > 0) allocate(f.PHRVALUES, 2 * NPHREEQ * NP);
    allocate(f.PHRCIMM, immobile ? T * NP : 1);
    allocate(f.PHRCIMM2, immobile ? T * NP : 1);
    allocate(f.SELVALIMM, immobile ? MXSEL : 1);

    if (lines) f.MEMSUM2 += double(100LL * sc.NPHRLINE);
    if (full) {
        f.MEMSUM1 += double(N + 7 * NP);
        f.MEMSUM2 +=
            double(100 * NPHREEQ + N + (NPHREEQ + MXSEL) * NP + 2 * T * (sc.IDUAL + 1) * NP);
    }
    if (immobile) f.MEMSUM2 += double(NP * MXSEL);
    clear(f.PHRVALUES);
    for (auto& name : f.namephreeq) name.assign(100, ' ');
}

void allocate_dissolved_gas(State& state, bool full) {
    auto& f = state.FELDDESK;
    allocate(f.DISSGAS, full ? state.STEUERCOM.NCELL : 1);
    if (full) f.MEMSUM2 += double(state.STEUERCOM.NCELL);
}

void release_unwritten_pages(State& state) {
    auto& f = state.FELDDESK;
    // The flows, face areas and face terms below the last layer and the
    // gravity terms of level faces are stored as zero only where another
    // value lies (QFLUXPHASE, TRANSPART, FLOWROW1PH).
    for (auto* a : {&f.CONC, &f.CONC2, &f.VCONT, &f.PERM, &f.SC1, &f.SC2, &f.FELD089, &f.FELD090,
                    &f.FELD106, &f.STRT, &f.RECH, &f.VZL, &f.COND3, &f.FACE1, &f.FACE2})
        release_zero_pages(*a);
    // The flow numbering (NUMUNK) stores its zeros the same way.
    for (auto* a : {&f.FELD128, &f.CELLCODES, &f.IRCH, &f.IAREA2, &f.IFACE6})
        release_zero_pages(*a);
}

void clear_cell_codes(State& state) {
    clear_without_pages(std::span<int>(state.FELDDESK.CELLCODES));
}

void release_zero_pages_of(std::vector<int>& a) { release_zero_pages(a); }

bool step_arrays_deferred(const State& state) {
    return shared_solver_vectors(state) && !restart_file_used(state);
}

void populate_step_arrays(State& state) {
    auto& f = state.FELDDESK;
    if (!f.step_arrays_deferred) return;
    for (std::size_t i = 0; i < std::size(STEP_ARRAYS); ++i) {
        std::vector<double>& a = f.*STEP_ARRAYS[i];
        if (a.size() < f.step_array_lengths[i])
            allocate(a, static_cast<long long>(f.step_array_lengths[i]));
    }
    f.step_arrays_deferred = false;
}

void release_start_up_scratch(State& state) {
    auto& w = state.FELDDESK.ICELLWK;
    std::fill(w.begin(), w.end(), 0);
    release_zero_pages(w);
}

bool widths_by_row_and_column(const State& state) {
    return shared_solver_vectors(state) && state.STEUERCOM.JOBCTL != 99;
}

void compact_cell_widths(State& state) {
    auto& f = state.FELDDESK;
    const auto& sc = state.STEUERCOM;
    if (!f.widths_per_cell || !widths_by_row_and_column(state) || sc.NCELL <= 0) return;
    const std::size_t n = std::size_t(sc.NCELL), ncol = std::size_t(sc.NCOL);
    const std::size_t nrow = std::size_t(sc.NROW);
    if (f.DXCELL.size() < n || f.DYCELL.size() < n || ncol * nrow == 0) return;
    // Cell c lies in column c % ncol and row c / ncol % nrow; the first row
    // of the first layer holds each column's width, the first column of the
    // first layer each row's.
    const auto same = common::same_bits;
    for (std::size_t c = 0; c < n; ++c)
        if (!same(f.DYCELL[c], f.DYCELL[c % ncol]) ||
            !same(f.DXCELL[c], f.DXCELL[c / ncol % nrow * ncol]))
            return;
    std::vector<double> rows(nrow);
    std::vector<double> columns(f.DYCELL.begin(), f.DYCELL.begin() + std::ptrdiff_t(ncol));
    for (std::size_t i = 0; i < nrow; ++i) rows[i] = f.DXCELL[i * ncol];
    f.DXCELL.swap(rows);
    f.DYCELL.swap(columns);
    f.widths_per_cell = false;
}

bool storage_by_layer(const State& state) {
    return shared_solver_vectors(state) && state.STEUERCOM.JOBCTL != 99 &&
           !restart_file_used(state);
}

namespace {

// Where every cell of each of the first `read` layers holds the bits of the
// layer's first cell, `a` keeps one value a layer (the layers from `read` on
// take 0 unread: reading them would make their pages resident; its pages are
// handed back before its storage is freed). False where it stays per cell.
bool keep_one_value_a_layer(std::vector<double>& a, std::size_t plane, std::size_t nlay,
                            std::size_t read) {
    if (plane == 0 || a.size() < plane * nlay) return false;
    // Every value of a layer has the bits of the one before it.
    for (std::size_t k = 0; k < read; ++k) {
        const double* layer = a.data() + k * plane;
        if (std::memcmp(layer, layer + 1, (plane - 1) * sizeof(double)) != 0) return false;
    }
    std::vector<double> layers(nlay, 0.0);
    for (std::size_t k = 0; k < read; ++k) layers[k] = a[k * plane];
    const auto [first, last] = whole_pages(a);
    if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
    a.swap(layers);
    return true;
}

}  // namespace

void compact_layer_values(State& state) {
    auto& f = state.FELDDESK;
    const auto& sc = state.STEUERCOM;
    if (!storage_by_layer(state) || sc.NCELL <= 0 || sc.NLAY <= 0) return;
    const std::size_t nlay = std::size_t(sc.NLAY);
    const std::size_t plane = std::size_t(std::max(sc.NROW, 1)) * std::size_t(std::max(sc.NCOL, 1));
    if (plane * nlay != std::size_t(sc.NCELL)) return;
    for (auto [a, per_cell] : {std::pair{&f.SC1, &f.sc1_per_cell},
                               std::pair{&f.SC2, &f.sc2_per_cell},
                               std::pair{&f.FELD106, &f.porosity_per_cell}})
        if (*per_cell && keep_one_value_a_layer(*a, plane, nlay, nlay)) *per_cell = false;
}

bool leakance_by_layer(const State& state) {
    return state.STEUERCOM.JOBCTL != 99 && !restart_file_used(state);
}

void compact_leakance(State& state) {
    auto& f = state.FELDDESK;
    const auto& sc = state.STEUERCOM;
    if (f.leakance_per_layer || !leakance_by_layer(state) || sc.NCELL <= 0 || sc.NLAY <= 0)
        return;
    const std::size_t nlay = std::size_t(sc.NLAY);
    const std::size_t plane = std::size_t(std::max(sc.NROW, 0)) * std::size_t(std::max(sc.NCOL, 0));
    if (plane * nlay != std::size_t(sc.NCELL)) return;
    // The last layer keeps the zeros of its allocation: no face lies below it.
    if (keep_one_value_a_layer(f.VCONT, plane, nlay, nlay - 1)) f.leakance_per_layer = true;
}

void release_uniform_start_values(State& state) {
    auto& strt = state.FELDDESK.STRT;
    const auto& sc = state.STEUERCOM;
    if (sc.IHEAT >= 1 || sc.JOBCTL == 99 || strt.size() < 2) return;
    // Every value has the bits of the one before it.
    if (std::memcmp(strt.data(), strt.data() + 1, (strt.size() - 1) * sizeof(double)) == 0)
        keep_one_element(strt, strt.front());
}

void release_full_thickness(State& state) {
    auto& f = state.FELDDESK;
    const auto& sc = state.STEUERCOM;
    if (!shared_solver_vectors(state) || state.SCHALTER.STEPMODE == 'u' || sc.JOBCTL == 99 ||
        restart_file_used(state) || f.thickness_from_codes || sc.NCELL <= 0)
        return;
    const std::size_t n = std::size_t(sc.NCELL);
    if (f.HINPUT.size() < n || f.THICK.size() < n || f.IBOUND.size() < n) return;
    for (std::size_t c = 0; c < n; ++c)
        if (!common::same_bits(f.HINPUT[c], f.IBOUND[c] != 0 ? f.THICK[c] : 0.0)) return;
    keep_one_element(f.HINPUT, 0.0);
    f.thickness_from_codes = true;
}

void release_face_areas(State& state) {
    auto& f = state.FELDDESK;
    const auto& sc = state.STEUERCOM;
    // A run of the flow-mode letter 'u' forms its faces at the saturated
    // thicknesses HINPUT and the thin cells' bits, which TRANSPART writes
    // from here on; at the start-up they are THICK and none.
    const bool saturated = state.SCHALTER.STEPMODE == 'u';
    if (!shared_solver_vectors(state) || sc.JOBCTL == 99 || restart_file_used(state) ||
        f.faces_from_geometry || (saturated ? f.thickness_from_codes : !f.thickness_from_codes) ||
        sc.NCELL <= 0)
        return;
    const std::size_t n = std::size_t(sc.NCELL);
    if (f.COND1.size() < n || f.COND2.size() < n || f.COND3.size() < n ||
        (saturated && f.HINPUT.size() < n))
        return;
    if (saturated) f.thin_cells.assign((n + 63) / 64, 0);
    if (!face_areas_formed_alike(f, sc, !saturated)) {
        std::vector<std::uint64_t>().swap(f.thin_cells);
        return;
    }
    keep_one_element(f.COND1, 0.0);
    keep_one_element(f.COND2, 0.0);
    keep_one_element(f.COND3, 0.0);
    f.faces_from_geometry = true;
}

bool face_areas_formed_alike(const FELDDESK& f, const STEUERCOM& sc, bool all_open) {
    const FormedFaces formed = FormedFaces::of(f, sc);
    const std::size_t ncol = formed.ncol, nrow = formed.nrow, plane = ncol * nrow;
    const auto same = common::same_bits;
    std::size_t c = 0;
    for (std::size_t k = 0; k < formed.nlay; ++k)
    for (std::size_t i = 0; i < nrow; ++i)
    for (std::size_t j = 0; j < ncol; ++j, ++c) {
        const double dx = formed.dx(c, i), dy = formed.dy(c, j);
        const bool row_inside = i + 1 < nrow, column_inside = j + 1 < ncol;
        const bool layer_inside = k + 1 < formed.nlay;
        const double row = row_inside ? formed.horizontal(c, c + ncol, dy, formed.dy(c + ncol, j),
                                                          dx, formed.dx(c + ncol, i + 1))
                                      : 0.0;
        const double column = column_inside
                                  ? formed.horizontal(c, c + 1, dx, formed.dx(c + 1, i), dy,
                                                      formed.dy(c + 1, j + 1), row_inside)
                                  : 0.0;
        if (!same(f.COND1[c], row) || !same(f.COND2[c], column)) return false;
        if (layer_inside &&
            !same(f.COND3[c], formed.vertical(c, c + plane, dx * dy,
                                              formed.dx(c + plane, i) * formed.dy(c + plane, j))))
            return false;
        // Every face between two cells of non-zero code has a section.
        if (all_open && f.IBOUND[c] != 0 &&
            ((row_inside && f.IBOUND[c + ncol] != 0 && !(row > 0.0)) ||
             (column_inside && f.IBOUND[c + 1] != 0 && !(column > 0.0)) ||
             (layer_inside && f.IBOUND[c + plane] != 0 && !(f.COND3[c] > 0.0))))
            return false;
    }
    return true;
}

void release_step_start_level(State& state) {
    auto& f = state.FELDDESK;
    const auto& sc = state.STEUERCOM;
    f.hold_keeps_step_start = f.start_from_heads = false;
    f.step_start = FELDDESK::StepStart::FELD050;
    if (!shared_solver_vectors(state) || sc.JOBCTL == 99 || state.PAKETCOM.IUNIT[19] > 0 ||
        sc.NCELL <= 0)
        return;
    const std::size_t n = std::size_t(sc.NCELL);
    if (f.HOLD.size() < n || f.FELD050.size() < n ||
        std::memcmp(f.HOLD.data(), f.FELD050.data(), n * sizeof(double)) != 0)
        return;
    const auto [first, last] = whole_pages(f.FELD050);
    if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
    f.hold_keeps_step_start = true;
    f.step_start = FELDDESK::StepStart::HOLD;
    if (f.IBOUND.size() < n || f.ZCENTRE.size() < n || f.BUFF.size() < n ||
        (f.STRT.size() != 1 && f.STRT.size() < n))
        return;
    for (std::size_t c = 0; c < n; ++c)
        if (!common::same_bits(f.HOLD[c], start_level_from_heads(state, c))) return;
    f.start_from_heads = true;
}

double start_level_from_heads(const State& state, std::size_t c) {
    const auto& f = state.FELDDESK;
    if (f.IBOUND[c] == 0) return state.STEUERCOM.HNOFLO;
    const double h = f.STRT.size() == 1 ? f.STRT[0] : f.STRT[c];
    return state.STOFFDAT.DENS[0] * common::GRAVITY * (h - f.ZCENTRE[c]) +
           common::ATMOSPHERIC_PRESSURE;
}

std::span<double> liquid_step_start(FELDDESK& felddesk) {
    switch (felddesk.step_start) {
    case FELDDESK::StepStart::HOLD: return felddesk.HOLD;
    case FELDDESK::StepStart::BUFF: return felddesk.BUFF;
    case FELDDESK::StepStart::HEADS: return {};
    case FELDDESK::StepStart::FELD050: break;
    }
    return felddesk.FELD050;
}

void keep_step_start_level(FELDDESK& felddesk, std::size_t n) {
    if (felddesk.step_start != FELDDESK::StepStart::HOLD) return;
    if (felddesk.start_from_heads) {
        felddesk.step_start = FELDDESK::StepStart::HEADS;
        return;
    }
    VERIFY(felddesk.HOLD.size() >= n && felddesk.FELD050.size() >= n,
           "start-of-step level: arrays shorter than the grid");
    std::copy_n(felddesk.HOLD.begin(), n, felddesk.FELD050.begin());
    felddesk.step_start = FELDDESK::StepStart::FELD050;
}

void form_step_start_level(State& state) {
    auto& f = state.FELDDESK;
    if (f.step_start != FELDDESK::StepStart::HEADS) return;
    const std::size_t n = std::size_t(std::max(state.STEUERCOM.NCELL, 0));
    VERIFY(f.start_from_heads && f.BUFF.size() >= n, "start-of-step level: not formed from the heads");
    for (std::size_t c = 0; c < n; ++c) f.BUFF[c] = start_level_from_heads(state, c);
    f.step_start = FELDDESK::StepStart::BUFF;
}

void hold_next_step_start(FELDDESK& felddesk) {
    std::copy(felddesk.HNEW.begin(), felddesk.HNEW.end(), felddesk.HOLD.begin());
    felddesk.step_start = FELDDESK::StepStart::HOLD;
    felddesk.start_from_heads = false;
}

void release_rock_domains(State& state) {
    auto& rpdom = state.FELDDESK.RPDOM;
    if (!shared_solver_vectors(state) || state.STEUERCOM.JOBCTL == 99 || rpdom.size() < 2) return;
    for (const int d : rpdom)
        if (d != 1) return;
    keep_one_element(rpdom, 1);
}

std::span<double> saturated_thickness(FELDDESK& felddesk) {
    if (felddesk.thickness_from_codes) return {};
    return felddesk.HINPUT;
}

double memory_demand_mb(const FELDDESK& felddesk) {
    return (felddesk.MEMSUM1 + felddesk.MEMSUM2) * 8.0 / 1.0E6 + 2.0;
}

void check_grid_and_memory(State& state, long long ncell, long long ncellcomp) {
    const auto& sc = state.STEUERCOM;
    const SparseSizes z = sparse_sizes(sc.NPhase, sc.IDUAL, ncell);
    const long long area = 1LL * sc.NROW * sc.NCOL;
    const Terms common = common_terms(sc, ncell, ncellcomp, area);
    const Terms phase = phase_terms(sc.NPhase, z, ncell, ncellcomp);
    FELDDESK planned;
    planned.MEMSUM1 = state.FELDDESK.MEMSUM1 + common.sum1 + phase.sum1;
    planned.MEMSUM2 = state.FELDDESK.MEMSUM2 + common.sum2 + phase.sum2;
    const double demand = memory_demand_mb(planned);
    const double physical = physical_memory_mb();
    const auto stop = [&](std::string_view format, std::initializer_list<common::FVal> values) {
        auto records = common::format_records(FMT_MEMORY, {demand});
        for (const auto& r : common::format_records(format, values)) records.push_back(r);
        to_console_then_listing(state, state.PAKETCOM.IOUT, records);
        common::stop_run(common::EXIT_ERROR);
    };
    if (physical > 0.0 && demand > physical)
        stop(FMT_MEMORY_EXCEEDED, {demand, physical});
    const long long largest = std::max({ncellcomp, sc.NPhase >= 0 ? z.NMAT : 0LL, 2 * area});
    if (largest > std::numeric_limits<int>::max())
        stop(FMT_SIZE_EXCEEDED, {ncell, largest});
}

void memory_demand_message(State& state) {
    const auto records = common::format_records(FMT_MEMORY, {memory_demand_mb(state.FELDDESK)});
    to_console_then_listing(state, state.PAKETCOM.IOUT, records);
}

}  // namespace brisol
