// The equation numbering of the ring-pipe grid: raw numbers layer by layer,
// ring by ring, angle by angle; the neighbour numbers of every active cell
// (fans between the centre cell, the ring region and the first outer ring,
// and the U-turn at the probe bottom), shifted past the inactive cells.
#pragma once

#include <cstddef>

#include "calvex/model/ring_pipe_records.h"
#include "calvex/ringpipe/ring_pipe_arrays.h"
#include "common/units.h"

namespace calvex::ringpipe {

/// 0-based positions of NBAUS(i,k,s) (s = 1..4) and NBRING(j,i,k,s)
/// (i = 1..IRING+1, s = 1..JMA+6) in the shared neighbour array.
struct NeighbourIndex {
    int ima = 0, kma = 0, JMA = 0, IRING = 0;

    explicit NeighbourIndex(const EWSCOMR& r) : ima(r.ima), kma(r.kma), JMA(r.JMA), IRING(r.IRING) {}
    std::size_t outer(int i, int k, int s) const {
        return static_cast<std::size_t>((i - 1) + ima * ((k - 1) + kma * (s - 1)));
    }
    std::size_t ring(int j, int i, int k, int s) const {
        return static_cast<std::size_t>(4 * ima * kma) +
               static_cast<std::size_t>((j - 1) + JMA * ((i - 1) + (IRING + 1) * ((k - 1) + kma * (s - 1))));
    }
};

/// Numbers the active cells (r.N), writes the neighbour numbers into a.NBAUS
/// and uses a.IA as scratch for the inactive count of every raw number. Only
/// entry j = 1 of ring 1 is a cell; a positive flag at j > 1 of ring 1 in
/// layers 2..kmab is reported (" ERROR in TOPOW: ...") on the console and in
/// <job>.err, with a pause.
void number_ring_cells(EWSCOMR& r, RingPipeArrays& a, common::UnitTable& units);

/// The equation number of cell (j, i, k) (j ignored beyond IRING) under the
/// flags of a: the active cells counted in raw order up to it; 0 when the
/// cell itself is not active.
int equation_number(const EWSCOMR& r, const RingPipeArrays& a, int j, int i, int k);

}  // namespace calvex::ringpipe
