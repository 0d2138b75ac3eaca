// Face cross-sections (m2) of the cells toward the next row, the next column
// and the layer below: the arithmetic mean of the two cells' sections,
// weighted by their extents, or the harmonic mean over their distances and
// conductivities where cell increments make the sections differ by more than
// 10 %. FaceAreas hands them to their readers from the arrays COND1..3 or,
// where those are not held, forms them from the geometry at full thickness or
// at the saturated thicknesses TRANSPART last formed.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>

#include "brisol/model/cell_widths.h"
#include "brisol/model/model_arrays.h"
#include "brisol/model/records.h"
#include "common/stop.h"

namespace brisol {

/// A cell's extent over its conductivity (0 where the conductivity is not positive).
inline double distance_over_k(double extent, double k) {
    return k > 0.0 ? extent / k : 0.0;
}

/// Mean of the cross-sections a, an of a face; e, en the extents and k, kn
/// the conductivities of the two cells (their distances over conductivity,
/// formed only where the harmonic mean needs them), w the weight of the
/// cell's own section.
inline double face_mean(double a, double an, double w, double e, double k, double en, double kn,
                        bool harmonic) {
    if (harmonic && std::abs(a - an) > 0.1 * std::max(a, an)) {
        const double d = distance_over_k(e, k), dn = distance_over_k(en, kn);
        const double denominator = (a > 0.0 ? d / a : 0.0) + (an > 0.0 ? dn / an : 0.0);
        return denominator > 0.0 ? (d + dn) / denominator : 0.0;
    }
    return w * a + (1.0 - w) * an;
}

/// Weight of a cell's own section: its extent over the two extents (1 where both are 0).
inline double face_weight(double own, double other) {
    const double sum = own + other;
    return sum > 0.0 ? own / sum : 1.0;
}

/// The face cross-sections of a liquid as TRANSPART forms them: at full
/// thickness (cell thickness dz, weight 1), or, where `h` is given, at the
/// saturated thicknesses h of the flow-mode letter 'u', the weights turned
/// where a cell is thin (below dz). 0 where either cell's code is 0 and for a
/// face on the grid's edge or below the last layer. Cells c are 0-based.
struct FormedFaces {
    CellWidths widths;
    std::span<const double> dz;   ///< cell thickness (THICK)
    std::span<const double> K;    ///< conductivity of the harmonic mean (PERM)
    std::span<const int> codes;   ///< liquid codes (IBOUND)
    std::size_t nrow = 0, ncol = 0, nlay = 0;
    bool harmonic = false;        ///< cell increments were read (NINCREMENT >= 1)
    /// Saturated thickness of each active cell (HINPUT; empty: full thickness).
    std::span<const double> h{};
    /// One bit a cell, bit c % 64 of word c / 64: the cell is thin
    /// (FELDDESK::thin_cells); read where h is given.
    std::span<const std::uint64_t> thin{};

    bool is_thin(std::size_t c) const { return (thin[c >> 6] >> (c & 63u) & 1u) != 0; }

    /// The geometry of `f` on the grid of `sc`.
    static FormedFaces of(const FELDDESK& f, const STEUERCOM& sc) {
        const std::size_t n = sc.NCELL > 0 ? std::size_t(sc.NCELL) : 0;
        VERIFY(f.THICK.size() >= n && f.PERM.size() >= n && f.IBOUND.size() >= n,
               "face geometry shorter than the grid");
        return {CellWidths::of(f, sc),
                std::span<const double>(f.THICK).first(n),
                std::span<const double>(f.PERM).first(n),
                std::span<const int>(f.IBOUND).first(n),
                std::size_t(std::max(sc.NROW, 1)),
                std::size_t(std::max(sc.NCOL, 1)),
                std::size_t(std::max(sc.NLAY, 1)),
                sc.NINCREMENT >= 1,
                f.thin_cells.empty() ? std::span<const double>()
                                     : std::span<const double>(f.HINPUT).first(n),
                f.thin_cells};
    }

    /// The face of cell c toward its neighbour nb in the next row or column,
    /// the extents known: `across`, `across_nb` make the two sections with the
    /// thicknesses, `along`, `along_nb` weigh them. At saturated thicknesses
    /// the weights turn where c or nb is thin, and for a face to the next
    /// column also where the cell in the next row is (`row_next`: it exists),
    /// as TRANSPART carries its count of thin cells from one face to the next.
    [[gnu::always_inline]] double horizontal(std::size_t c, std::size_t nb, double across,
                                             double across_nb, double along, double along_nb,
                                             bool row_next = false) const {
        if (codes[c] == 0) return 0.0;
        if (h.empty())
            return closed(nb, face_mean(dz[c] * across, dz[nb] * across_nb,
                                        face_weight(along, along_nb), along, K[c], along_nb,
                                        K[nb], harmonic));
        if (codes[nb] == 0) return 0.0;
        return open_saturated(c, nb, across, across_nb, along, along_nb,
                              is_thin(c) || is_thin(nb) || (row_next && is_thin(c + ncol)));
    }
    /// The face at saturated thicknesses between cells c and nb of non-zero
    /// code, `turned` where horizontal turns its weights.
    [[gnu::always_inline]] double open_saturated(std::size_t c, std::size_t nb, double across,
                                                 double across_nb, double along,
                                                 double along_nb, bool turned) const {
        double w = face_weight(along, along_nb);
        if (turned) w = 1.0 - w;
        return std::max(face_mean(h[c] * across, h[nb] * across_nb, w, along, K[c], along_nb,
                                  K[nb], harmonic),
                        0.0);
    }
    /// The face below cell c toward cell nb, the cells' horizontal areas known.
    [[gnu::always_inline]] double vertical(std::size_t c, std::size_t nb, double area,
                                           double area_nb) const {
        if (codes[c] == 0) return 0.0;
        return closed(nb, face_mean(area, area_nb, face_weight(dz[c], dz[nb]), dz[c], K[c], dz[nb],
                                    K[nb], harmonic));
    }
    double row(std::size_t c) const {
        const std::size_t j = c % ncol, i = c / ncol % nrow;
        if (i + 1 >= nrow) return 0.0;
        const std::size_t nb = c + ncol;
        return horizontal(c, nb, dy(c, j), dy(nb, j), dx(c, i), dx(nb, i + 1));
    }
    double column(std::size_t c) const {
        const std::size_t j = c % ncol, i = c / ncol % nrow;
        if (j + 1 >= ncol) return 0.0;
        const std::size_t nb = c + 1;
        return horizontal(c, nb, dx(c, i), dx(nb, i), dy(c, j), dy(nb, j + 1), i + 1 < nrow);
    }
    double layer(std::size_t c) const {
        const std::size_t plane = ncol * nrow;
        if (c / plane + 1 >= nlay) return 0.0;
        const std::size_t j = c % ncol, i = c / ncol % nrow, nb = c + plane;
        return vertical(c, nb, dx(c, i) * dy(c, j), dx(nb, i) * dy(nb, j));
    }
    /// The extents of cell c (0-based) of row i and column j (0-based).
    double dx(std::size_t c, std::size_t i) const { return widths.DXCELL[widths.per_cell ? c : i]; }
    double dy(std::size_t c, std::size_t j) const { return widths.DYCELL[widths.per_cell ? c : j]; }

  private:
    // A face toward a cell of code 0 is closed; a negative mean is 0.
    double closed(std::size_t nb, double F) const {
        if (codes[nb] == 0) F = 0.0;
        return std::max(F, 0.0);
    }
};

/// The face cross-sections as their readers take them: from COND1 (next
/// row), COND2 (next column) and COND3 (layer below) where they are held,
/// else formed (FELDDESK::faces_from_geometry). Cells c are 0-based.
struct FaceAreas {
    std::span<const double> ROW, COL, LAY;  ///< the held arrays (empty where formed)
    FormedFaces formed{};
    bool held = true;

    double row(std::size_t c) const { return held ? ROW[c] : formed.row(c); }
    double column(std::size_t c) const { return held ? COL[c] : formed.column(c); }
    /// The face below cell c; the places of the last layer hold 0.
    double layer(std::size_t c) const { return held ? LAY[c] : formed.layer(c); }

    /// The faces of `f` on the grid of `sc`.
    static FaceAreas of(const FELDDESK& f, const STEUERCOM& sc) {
        const std::size_t n = sc.NCELL > 0 ? std::size_t(sc.NCELL) : 0;
        FaceAreas a;
        a.held = !f.faces_from_geometry;
        if (a.held) {
            VERIFY(f.COND1.size() >= n && f.COND2.size() >= n && f.COND3.size() >= n,
                   "face areas shorter than the grid");
            a.ROW = std::span<const double>(f.COND1).first(n);
            a.COL = std::span<const double>(f.COND2).first(n);
            a.LAY = std::span<const double>(f.COND3).first(n);
            return a;
        }
        a.formed = FormedFaces::of(f, sc);
        return a;
    }
};

}  // namespace brisol
