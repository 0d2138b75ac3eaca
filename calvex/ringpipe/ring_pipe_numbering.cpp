// Equation numbers of the ring-pipe grid. A cell with raw number K becomes
// equation K - I(K), I(K) being the inactive cells up to K.
#include "calvex/ringpipe/ring_pipe_numbering.h"

#include <algorithm>

#include "calvex/jobinput/job_error_file.h"
#include "common/console.h"
#include "common/edit_format.h"

namespace calvex::ringpipe {
namespace {

constexpr const char* kCentreColumnError = "(' ERROR in TOPOW: in column ',I3,' angle j > 1 !')";

// A cell takes part in the system when its flag is positive; ring 1 is one
// full-circle cell, entry j = 1.
bool cell_active(const EWSCOMR& r, const RingPipeArrays& a, int j, int i, int k) {
    const GridIndex g(r);
    // Only a positive flag gives an equation, while the link code accepts any flag other than 0.
    // For outer cells j is ignored.
    if (i > r.IRING) return a.IFAUS[g.cell(i, k)] > 0;
    return (i > 1 || j == 1) && a.IFAUS[g.ring(j, i, k)] > 0;
}

}  // namespace

int equation_number(const EWSCOMR& r, const RingPipeArrays& a, int j, int i, int k) {
    // Equations start at 1, so 0 can stand for a cell without one.
    if (!cell_active(r, a, j, i, k)) return 0;
    int n = 0;
    // Walks the cells in the same order as number_ring_cells (layer, ring, angle) and counts the
    // active ones up to the cell asked for, which gives the same K - I(K) without needing IA. The
    // cost grows with the position of the cell in the grid.
    for (int kk = 1; kk <= k; ++kk)
        for (int ii = 1; ii <= r.ima; ++ii)
            for (int jj = 1; jj <= (ii <= r.IRING ? r.JMA : 1); ++jj) {
                if (cell_active(r, a, jj, ii, kk)) ++n;
                if (kk == k && ii == i && (ii > r.IRING || jj == j)) return n;
            }
    return n;
}

void number_ring_cells(EWSCOMR& r, RingPipeArrays& a, common::UnitTable& units) {
    const GridIndex g(r);
    const NeighbourIndex nb(r);
    const int IRING = r.IRING, JMA = r.JMA, ima = r.ima, kma = r.kma, NCELLK = r.NCELLK;
    // A cell takes part in the system when its flag is positive; ring 1 is
    // one full-circle cell, entry j = 1.
    const auto outer_active = [&](int i, int k) { return a.IFAUS[g.cell(i, k)] > 0; };
    const auto ring_active = [&](int j, int i, int k) {
        return (i > 1 || j == 1) && a.IFAUS[g.ring(j, i, k)] > 0;
    };
    // A cell of ring i <= IRING at angle j, or of an outer ring (j ignored).
    const auto active = [&](int j, int i, int k) {
        return i <= IRING ? ring_active(j, i, k) : outer_active(i, k);
    };
    // An entry of 0 means no neighbour, and the code below only fills in those that exist.
    std::fill(a.NBAUS.begin(), a.NBAUS.end(), 0);

    int K = 0, inactive = 0;
    r.N = 0;
    for (int k = 1; k <= kma; ++k) {
        for (int i = 1; i <= ima; ++i) {
            for (int j = 1; j <= (i <= IRING ? JMA : 1); ++j) {
                // K counts inactive cells and the unused angles of ring 1 too. Each layer
                // therefore has the same number of raw cells, which lets a step of NCELLK reach
                // the cell above or below: IRING = 3, JMA = 4 and ima = 10 make 12 + 7 = 19.
                ++K;
                if (active(j, i, k)) {
                    ++r.N;
                } else {
                    ++inactive;
                }
                // For the sequence active, inactive, active this stores 0, 1, 1, and raw number 3
                // becomes equation 2.
                a.IA[K - 1] = inactive;
                // Ring 1 may be active at j = 1 only. Other angles flagged there are reported and,
                // after ENTER, still treated as inactive.
                if (i == 1 && j > 1 && k >= 2 && k <= r.kmab && a.IFAUS[g.ring(j, 1, k)] > 0) {
                    write_console_and_error_file(units,
                                                 common::format_line(kCentreColumnError, {1}));
                    (void)common::console::read_line();
                }
            }
        }
    }

    K = 0;
    for (int k = 1; k <= kma; ++k) {
        for (int i = 1; i <= ima; ++i) {
            for (int j = 1; j <= (i <= IRING ? JMA : 1); ++j) {
                ++K;
                if (!active(j, i, k)) continue;
                const bool up = k > 1 && active(j, i, k - 1);
                const bool down = k < kma && active(j, i, k + 1);
                // Outer cells use four slots: above, inward, outward, below. The ring cells use a
                // wider layout with 1 above, 2 inward, 3 and 4 along the circle, 5 outward and 6
                // below.
                if (i > IRING + 1) {
                    if (up) a.NBAUS[nb.outer(i, k, 1)] = K - NCELLK;
                    if (outer_active(i - 1, k)) a.NBAUS[nb.outer(i, k, 2)] = K - 1;
                    if (i < ima && outer_active(i + 1, k)) a.NBAUS[nb.outer(i, k, 3)] = K + 1;
                    if (down) a.NBAUS[nb.outer(i, k, 4)] = K + NCELLK;
                } else if (i == IRING + 1) {
                    if (up) a.NBAUS[nb.ring(1, i, k, 1)] = K - NCELLK;
                    if (i < ima && outer_active(i + 1, k)) a.NBAUS[nb.ring(1, i, k, 5)] = K + 1;
                    if (down) a.NBAUS[nb.ring(1, i, k, 6)] = K + NCELLK;
                    // The first outer cell touches all JMA cells of ring IRING, kept from slot 7
                    // on. With JMA = 4 and K = 13 they are the raw numbers 9 to 12.
                    for (int f = 1; f <= JMA; ++f) {
                        if (IRING >= 1 && ring_active(f, IRING, k))
                            a.NBAUS[nb.ring(1, i, k, 6 + f)] = K - JMA + f - 1;
                    }
                } else if (i == 1) {
                    if (j > 1) continue;
                    if (up) a.NBAUS[nb.ring(1, 1, k, 1)] = K - NCELLK;
                    if (down) a.NBAUS[nb.ring(1, 1, k, 6)] = K + NCELLK;
                    // Likewise the centre cell touches all cells of ring 2: K = 1 and JMA = 4 give
                    // 5 to 8.
                    for (int f = 1; f <= JMA; ++f) {
                        if (active(f, 2, k)) a.NBAUS[nb.ring(1, 1, k, 6 + f)] = K + JMA + f - 1;
                    }
                } else {
                    if (up) a.NBAUS[nb.ring(j, i, k, 1)] = K - NCELLK;
                    // All angles of ring 2 share the centre cell: with JMA = 4, raw number 7 is j
                    // = 3 and leads to 7 - 4 - 2 = 1.
                    const int inner = i == 2 ? K - JMA - (j - 1) : K - JMA;
                    if (active(i == 2 ? 1 : j, i - 1, k)) a.NBAUS[nb.ring(j, i, k, 2)] = inner;
                    const int jp = j == 1 ? JMA : j - 1;
                    const int jn = j == JMA ? 1 : j + 1;
                    // K - j is the raw number just before the first angle of this ring, so adding
                    // jp or jn also works across the closing of the circle.
                    if (ring_active(jp, i, k)) a.NBAUS[nb.ring(j, i, k, 3)] = K - j + jp;
                    if (ring_active(jn, i, k)) a.NBAUS[nb.ring(j, i, k, 4)] = K - j + jn;
                    if (i < IRING) {
                        a.NBAUS[nb.ring(j, i, k, 5)] = K + JMA;
                    } else if (i + 1 <= ima && outer_active(i + 1, k)) {
                        // Each angle of the last ring leads to the same outer cell: K = 11 with j
                        // = 3 and JMA = 4 gives 13.
                        a.NBAUS[nb.ring(j, i, k, 5)] = K + JMA - j + 1;
                    }
                    if (down) a.NBAUS[nb.ring(j, i, k, 6)] = K + NCELLK;
                }
            }
        }
    }

    // The U-turn at the probe bottom, recorded at the return column.
    const int NKOL = r.NKOL;
    if (NKOL >= 1 && NKOL <= IRING && r.njrohr > 0) {
        // The sign of ISTROEM decides which column's bottom layer holds the turn, column 1 for -25
        // and column NKOL for 25.
        const int kb = r.ISTROEM == -25 ? r.kmai[0] : r.kmai[static_cast<std::size_t>(NKOL - 1)];
        if (kb >= 1 && kb <= kma && (r.ISTROEM == 25 || r.ISTROEM == -25)) {
            const int centre = (kb - 1) * NCELLK + 1;
            for (int j = r.njrohr; j <= JMA; j += r.njrohr) {
                if (!ring_active(j, NKOL, kb)) continue;
                const int pipe = centre + (NKOL - 1) * JMA + j - 1;
                if (r.ISTROEM == -25) {
                    // Ring 1 does not use slot 5 otherwise, so its entries by angle are free to
                    // hold the pipe cells. With centre = 1, NKOL = 3, JMA = 4 and j = 2 the pipe
                    // cell is 1 + 8 + 1 = 10.
                    a.NBAUS[nb.ring(j, 1, kb, 5)] = pipe;
                } else {
                    a.NBAUS[nb.ring(j, NKOL, kb, 7)] = centre;
                }
            }
        }
    }

    // Has to come last: the entries above, those of the turn included, are raw numbers, and some
    // point to cells further on, so IA must be complete. Raw number 10 with 3 inactive cells up to
    // it becomes equation 7.
    for (int& idx : a.NBAUS) {
        if (idx > 0) idx = std::max(0, idx - a.IA[static_cast<std::size_t>(idx - 1)]);
    }
}

}  // namespace calvex::ringpipe
