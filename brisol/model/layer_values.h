// LayerValues: a cell array as its readers in the time steps see it: one value
// a cell, or, where every cell of each layer holds its layer's value bit for
// bit (compact_layer_values), one value a layer, element k - 1 for layer k.
// The storage arrays SC1 and SC2, the transport porosity FELD106 and the
// vertical leakance VCONT take this form in runs that never write them after
// the start-up.
#pragma once

#include <algorithm>
#include <cstddef>
#include <span>
#include <vector>

#include "brisol/model/model_arrays.h"
#include "brisol/model/records.h"
#include "common/stop.h"

namespace brisol {

struct LayerValues {
    std::span<const double> values;  ///< per cell, or per layer
    std::size_t plane = 1;           ///< cells of a layer (NROW x NCOL)
    bool per_cell = true;

    LayerValues() = default;
    /// Values held per cell.
    LayerValues(std::span<const double> v) : values(v) {}
    LayerValues(const std::vector<double>& v) : values(v) {}
    LayerValues(std::span<const double> v, std::size_t cells_of_layer, bool cell_by_cell)
        : values(v), plane(std::max<std::size_t>(cells_of_layer, 1)), per_cell(cell_by_cell) {}

    /// `v` on the grid of `sc`, held per cell where `cell_by_cell`, else one value a layer.
    static LayerValues of(const std::vector<double>& v, bool cell_by_cell, const STEUERCOM& sc) {
        const std::size_t n = sc.NCELL > 0 ? std::size_t(sc.NCELL) : 0;
        const LayerValues l(cell_by_cell ? std::span<const double>(v).first(std::min(n, v.size()))
                                         : std::span<const double>(v),
                            std::size_t(std::max(sc.NROW, 1)) * std::size_t(std::max(sc.NCOL, 1)),
                            cell_by_cell);
        VERIFY(l.covers(n), "layer values shorter than the grid");
        return l;
    }

    /// Whether the values reach cell n - 1 (0-based).
    bool covers(std::size_t n) const {
        return n == 0 || (per_cell ? values.size() >= n : values.size() >= (n - 1) / plane + 1);
    }
    bool empty() const { return values.empty(); }
    /// Index into `values` of cell c (0-based).
    std::size_t index(std::size_t c) const { return per_cell ? c : c / plane; }
    /// Index into `values` of cell c (0-based) of layer k (1-based), the layer known.
    std::size_t index(std::size_t c, int k) const { return per_cell ? c : std::size_t(k - 1); }
    /// The value of cell c (0-based).
    double operator[](std::size_t c) const { return values[index(c)]; }
    /// The value of cell c (0-based) of layer k (1-based).
    double at_layer(std::size_t c, int k) const {
        return values[per_cell ? c : std::size_t(k - 1)];
    }
};

/// The value of cell m (1-based).
inline double at(const LayerValues& v, int m) { return v[std::size_t(m - 1)]; }

/// The values of blocks of at most BLOCK cells in cell order, for kernels that
/// read them per cell: a pointer into the array where it is held per cell,
/// else a block of its own filled with a layer's value (filled again only
/// where a block reaches cells of another layer; a block across two layers is
/// filled cell by cell).
template <std::size_t BLOCK>
class LayerValueBlock {
  public:
    explicit LayerValueBlock(const LayerValues& v) : v_(v) {}
    LayerValueBlock(const LayerValueBlock&) = delete;
    LayerValueBlock& operator=(const LayerValueBlock&) = delete;

    /// The values of the `count` cells (at most BLOCK) from cell c (0-based) on.
    const double* at(std::size_t c, std::size_t count) {
        if (v_.per_cell) return v_.values.data() + c;
        if (c >= begin_ && c + count <= end_) return block_;
        return fill(c, count);
    }

  private:
    // Fills the block for cells c to c + count - 1: with one layer's value
    // where they lie in one layer, whose cells it then serves, else cell by cell.
    [[gnu::noinline]] const double* fill(std::size_t c, std::size_t count) {
        const std::size_t first = c / v_.plane, last = (c + count - 1) / v_.plane;
        if (first != last) {
            for (std::size_t b = 0; b < count; ++b) block_[b] = v_[c + b];
            begin_ = end_ = 0;
        } else {
            std::fill_n(block_, BLOCK, v_.values[first]);
            begin_ = first * v_.plane, end_ = begin_ + v_.plane;
        }
        return block_;
    }

    LayerValues v_;
    double block_[BLOCK];
    std::size_t begin_ = 0, end_ = 0;  ///< the cells the block serves where it holds one layer
};

/// SC1, SC2 and FELD106 of `f` as their readers in the time steps take them.
inline LayerValues primary_storage(const FELDDESK& f, const STEUERCOM& sc) {
    return LayerValues::of(f.SC1, f.sc1_per_cell, sc);
}
inline LayerValues pore_storage(const FELDDESK& f, const STEUERCOM& sc) {
    return LayerValues::of(f.SC2, f.sc2_per_cell, sc);
}
inline LayerValues transport_porosity(const FELDDESK& f, const STEUERCOM& sc) {
    return LayerValues::of(f.FELD106, f.porosity_per_cell, sc);
}
/// The vertical leakance VCONT of `f` (FELDDESK::leakance_per_layer).
inline LayerValues vertical_leakance(const FELDDESK& f, const STEUERCOM& sc) {
    return LayerValues::of(f.VCONT, !f.leakance_per_layer, sc);
}

/// The first n values of `v` for a reader that takes them one a cell alone
/// (a run that transports, has heat, a second phase or updates its cells):
/// stops where they are held one a layer.
inline std::span<const double> cell_values(const std::vector<double>& v, bool per_cell,
                                           std::size_t n) {
    VERIFY(per_cell && v.size() >= n, "cell array held one value a layer, read per cell");
    return std::span<const double>(v).first(n);
}

}  // namespace brisol
