// Positions of the conduction links of the ring-pipe grid in their shared
// array: radial and vertical links of the outer region, then the angular
// links of the ring region.
#pragma once

#include <cstddef>

#include "calvex/model/calvex_records.h"
#include "calvex/ringpipe/ring_pipe_arrays.h"

namespace calvex::ringpipe {

/// 0-based positions of LKAUS(i,k,s) (s = 1 radial, 2 vertical) and
/// LKRING(j,i,k,s) (s = 3 angular) in the shared link array.
struct LinkIndex {
    GridIndex g;
    explicit LinkIndex(const EWSCOMR& r) : g(r) {}
    std::size_t outer(int i, int k, int s) const {
        return g.cell(i, k) + static_cast<std::size_t>(s - 1) * g.cells();
    }
    std::size_t ring(int j, int i, int k, int s) const {
        return 2 * g.cells() + (g.ring(j, i, k) - g.cells()) +
               static_cast<std::size_t>(s - 1) * g.ring_cells();
    }
};

}  // namespace calvex::ringpipe
