// LayerValues: a cell array as its readers in the time steps see it, one
// value a cell or, where every cell of each layer holds the same bits
// (compact_leakance), one value a layer: element k - 1 for layer k.
#pragma once

#include <cstddef>
#include <span>

#include "brisol/model/records.h"
#include "common/stop.h"

namespace brisol {

struct LayerValues {
    std::span<const double> values;  ///< per cell, or per layer
    std::size_t plane = 1;           ///< cells of a layer (NROW x NCOL)
    bool per_layer = false;

    /// `values` on the grid of `sc`, one value a layer where `per_layer`.
    static LayerValues of(std::span<const double> values, bool per_layer, const STEUERCOM& sc) {
        const std::size_t plane = std::size_t(sc.NROW > 0 ? sc.NROW : 1) *
                                  std::size_t(sc.NCOL > 0 ? sc.NCOL : 1);
        const std::size_t n = sc.NCELL > 0 ? std::size_t(sc.NCELL) : 0;
        const std::size_t nlay = std::size_t(sc.NLAY > 0 ? sc.NLAY : 1);
        VERIFY(values.size() >= (per_layer ? nlay : n), "layer values shorter than the grid");
        return {values.first(per_layer ? nlay : n), plane, per_layer};
    }
    /// The vertical leakance VCONT of `f` (FELDDESK::leakance_per_layer).
    static LayerValues leakance(const FELDDESK& f, const STEUERCOM& sc) {
        return of(f.VCONT, f.leakance_per_layer, sc);
    }

    /// Index into `values` of cell c (0-based).
    std::size_t index(std::size_t c) const { return per_layer ? c / plane : c; }
    /// Index into `values` of cell c (0-based) of layer k (1-based), the layer known.
    std::size_t index(std::size_t c, int k) const { return per_layer ? std::size_t(k - 1) : c; }
    double operator[](std::size_t c) const { return values[index(c)]; }
};

}  // namespace brisol
