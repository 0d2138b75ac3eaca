// TRANSPART: the horizontal faces of a partly saturated cell shrink with its
// saturated thickness h = clamp((p - 1e5) / (rho g) + dz / 2, 0, dz), mixed
// over the two time levels with the time weighting; the vertical faces keep
// the horizontal cell areas. Faces are arithmetic means of the two
// cross-sections unless cell increments make them differ by more than 10 %.
#include "brisol/flowsolution/face_sections.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cmath>

#include "brisol/flowsolution/cell_grid.h"
#include "brisol/model/face_areas.h"
#include "brisol/properties/liquid_properties.h"
#include "brisol/properties/liquid_storage.h"
#include "brisol/properties/saturation_tables.h"
#include "common/same_bits.h"
#include "common/stop.h"

namespace brisol {

namespace {

using common::same_bits;

}  // namespace

void TRANSPART(const State& st, PropertyTables& pt, const CellWidths& widths,
               std::span<const double> dz,
               std::span<const double> A, std::span<const double> P, std::span<double> arow,
               std::span<double> acol, std::span<double> alay, std::span<const int> densflag,
               std::span<const int> IBOUND, std::span<double> heff, std::span<const double> Pold,
               std::span<const double> B, int switch_, std::span<const double> SW,
               std::span<const int> IROCK, std::span<const double> K, int nincrement,
               FaceSectionsKept* kept, std::span<std::uint64_t> thin) {
    const CellGrid g(st.STEUERCOM);
    const auto n = std::size_t(g.ncell);
    // No face arrays: their readers form the faces (FELDDESK::thin_cells).
    const bool faces_formed = arow.empty() && acol.empty() && alay.empty();
    VERIFY(dz.size() >= n && P.size() >= n && Pold.size() >= n &&
               (faces_formed || (arow.size() >= n && acol.size() >= n && alay.size() >= n)) &&
               densflag.size() >= n && IBOUND.size() >= n && K.size() >= n,
           "TRANSPART: cell arrays shorter than the grid");
    const double theta = switch_ < 0 ? 1.0 : st.STEUERCOM.TWFACTOR;
    const bool full = !(st.SCHALTER.STEPMODE == 'u' && switch_ == 0);
    const bool harmonic = nincrement >= 1;
    const double rho0 = st.STOFFDAT.DENS[0];
    const bool twoph = st.STEUERCOM.NPhase >= 2;
    // An empty heff: a liquid at full thickness whose readers take the
    // thickness from the codes (FELDDESK::thickness_from_codes); it is not written.
    const bool writes_heff = !heff.empty();
    VERIFY(writes_heff ? heff.size() >= n : full && !twoph,
           "TRANSPART: saturated thicknesses shorter than the grid");
    // The formed faces take the thicknesses as stored: a weighting within
    // 0..1 keeps them within 0..dz, which the store's bound to 0 leaves as they are.
    VERIFY(!faces_formed || (writes_heff && !twoph && theta >= 0.0 && theta <= 1.0 &&
                             thin.size() >= (n + 63) / 64),
           "TRANSPART: faces formed where read without saturated thicknesses");

    const FixedLiquid fixed = full ? FixedLiquid{} : fixed_liquid(st, pt, P, A);
    const double* const dzv = dz.data();
    const double* const Kv = K.data();
    const double* const DX = widths.DXCELL.data();
    const double* const DY = widths.DYCELL.data();
    const int* const ib = IBOUND.data();
    double* const ar = arow.data();
    double* const ac = acol.data();
    double* const al = alay.data();
    double* const he = heff.data();
    // Saturated thickness of cell i (0-based), mixed over the two time levels.
    auto saturated = [&](std::size_t i) __attribute__((always_inline)) {
        const int m = int(i) + 1;
        const bool own = densflag[i] != 0;
        const double rhoa = !own ? rho0 : fixed.fixed ? fixed.rho : rhol(st, pt, P, m, A);
        const double rhob = !own ? rho0 : fixed.fixed ? fixed.rho : rhol(st, pt, P, m, B);
        return theta * liquid_saturated_thickness(dzv[i], P[i], rhoa) +
               (1.0 - theta) * liquid_saturated_thickness(dzv[i], Pold[i], rhob);
    };
    // A fixed liquid's thicknesses are formed once per cell beforehand (in
    // heff, which each cell's own value replaces once its faces are formed:
    // a cell is the neighbour of earlier cells only); otherwise each use forms them.
    const bool formed = !full && fixed.fixed;
    // Thicknesses between 0 and dz (a weight within 0..1) are stored in heff
    // as formed, so that the next call can tell which of them changed.
    const bool keeping = kept && formed && !twoph && theta >= 0.0 && theta <= 1.0 &&
                         kept->cells.size() >= n;
    const bool valid = keeping && kept->inputs == st.flow_inputs.generation &&
                       kept->nincrement == nincrement && kept->switch_ == switch_;
    unsigned char* const mark = keeping ? kept->cells.data() : nullptr;
    if (keeping) {
        for (std::size_t i = 0; i < n; ++i) {
            const double h = saturated(i);
            const unsigned char active = ib[i] != 0 ? 4 : 0;
            const bool code = !valid || (mark[i] & 4) != active;
            const bool changed = code || active == 0 || !same_bits(h, he[i]);
            mark[i] = static_cast<unsigned char>(active | (code ? 2 : 0) | (changed ? 1 : 0));
            he[i] = h;
        }
    } else if (formed) {
        for (std::size_t i = 0; i < n; ++i) he[i] = saturated(i);
    }
    if (kept) kept->inputs = 0, kept->marked = false;

    if (faces_formed) {
        // The thicknesses and the thin cells' bits alone, for every cell.
        for (std::size_t w0 = 0; w0 < n; w0 += 64) {
            const std::size_t end = std::min(n, w0 + 64);
            std::uint64_t word = 0;
            for (std::size_t i = w0; i < end; ++i) {
                const double h = full ? dzv[i] : formed ? he[i] : saturated(i);
                word |= std::uint64_t(h < dzv[i]) << (i - w0);
                he[i] = ib[i] != 0 ? std::max(h, 0.0) : 0.0;
            }
            thin[w0 / 64] = word;
        }
        if (keeping) {
            kept->inputs = st.flow_inputs.generation;
            kept->nincrement = nincrement;
            kept->switch_ = switch_;
            kept->marked = valid;
        }
        return;
    }

    // PER_CELL: the widths are held per cell (CellWidths::per_cell), else per
    // row and column.
    auto cells = [&]<bool FULL, bool FORMED, bool KEPT, bool PER_CELL>()
                     __attribute__((always_inline)) {
        auto thickness = [&](std::size_t i) __attribute__((always_inline)) {
            if constexpr (FULL) return dzv[i];
            else if constexpr (FORMED) return he[i];
            else return saturated(i);
        };
        // Cells in cell order, the position in the grid counted along.
        std::size_t i = 0;
        for (int k = 1; k <= g.nlay; ++k)
        for (int r = 1; r <= g.nrow; ++r) {
        // The widths of row r and of the next row where they are held per row.
        const double dx_row = PER_CELL ? 0.0 : DX[r - 1];
        const double dx_next = PER_CELL || r == g.nrow ? 0.0 : DX[r];
        // The extents of cell m (0-based) of row r (or of the next row:
        // `next`) and of column `column`.
        const auto dx = [&](std::size_t m, bool next) __attribute__((always_inline)) {
            return PER_CELL ? DX[m] : next ? dx_next : dx_row;
        };
        const auto dy = [&](std::size_t m, int column) __attribute__((always_inline)) {
            return DY[PER_CELL ? m : std::size_t(column - 1)];
        };
        for (int c = 1; c <= g.ncol; ++c, ++i) {
            if (ib[i] == 0) {
                ar[i] = ac[i] = 0.0;
                if (writes_heff) he[i] = 0.0;
                if (k < g.nlay) al[i] = 0.0;
                continue;
            }
            const double h = thickness(i);
            int s = FULL ? 1 : (h < dzv[i] ? -1 : 0);

            // One horizontal face toward neighbour nb: `across` and
            // `across_nb` are the extents that make the cross-sections,
            // `along` and `along_nb` the distance weights.
            auto horizontal = [&](std::size_t nb, double across, double across_nb, double along,
                                  double along_nb) __attribute__((always_inline)) {
                double hn = dzv[nb];
                if (!FULL && s < 1) {
                    hn = thickness(nb);
                    if (hn < dzv[nb]) --s;
                }
                const double a = h * across;
                const double an = hn * across_nb;
                double w = face_weight(along, along_nb);
                if (s < 0) w = 1.0 - w;
                double F = face_mean(a, an, w, along, Kv[i], along_nb, Kv[nb], harmonic);
                if (s == -2) s = -1;
                if (switch_ < 1 && ib[nb] == 0) F = 0.0;
                return std::max(F, 0.0);
            };
            // Kept faces: the face to the next row follows the two cells'
            // thicknesses and codes, the face to the next column besides
            // them the next row's thickness (through s), the face below the
            // codes alone.
            const std::size_t below = i + std::size_t(g.ncol) * std::size_t(g.nrow);
            bool row_face = true, column_face = true, layer_face = true;
            if constexpr (KEPT) {
                const unsigned row_marks = r < g.nrow ? mark[i + std::size_t(g.ncol)] : 0u;
                const unsigned column_marks = c < g.ncol ? mark[i + 1] : 0u;
                column_face = ((mark[i] | row_marks | column_marks) & 1u) != 0;
                row_face = column_face || ((mark[i] | row_marks) & 1u) != 0;
                layer_face = ((mark[i] | (k < g.nlay ? mark[below] : 0u)) & 2u) != 0;
            }
            const std::size_t next_row = i + std::size_t(g.ncol);
            if (row_face)
                ar[i] = r < g.nrow ? horizontal(next_row, dy(i, c), dy(next_row, c), dx(i, false),
                                                dx(next_row, true))
                                   : 0.0;
            if (column_face)
                ac[i] = c < g.ncol ? horizontal(i + 1, dx(i, false), dx(i + 1, false), dy(i, c),
                                                dy(i + 1, c + 1))
                                   : 0.0;
            if (k == g.nlay) {
                // The last layer has no face below: its places are neither
                // read nor written and keep the zeros of their allocation (a
                // read alone would make their pages take memory).
            } else if (layer_face) {
                const std::size_t nb = below;
                const double a = dx(i, false) * dy(i, c);
                const double an = dx(nb, false) * dy(nb, c);
                const double w = face_weight(dzv[i], dzv[nb]);
                double F = face_mean(a, an, w, dzv[i], Kv[i], dzv[nb], Kv[nb], harmonic);
                if (switch_ < 1 && ib[nb] == 0) F = 0.0;
                al[i] = std::max(F, 0.0);
            }
            if (twoph)
                he[i] = krl(st, pt, std::abs(IROCK[i]), SW[i]) * dzv[i];
            else if (writes_heff)
                he[i] = std::max(h, 0.0);
        }
        }
    };
    const auto widths_in = [&]<bool FULL, bool FORMED, bool KEPT>()
                               __attribute__((always_inline)) {
        if (widths.per_cell)
            cells.template operator()<FULL, FORMED, KEPT, true>();
        else
            cells.template operator()<FULL, FORMED, KEPT, false>();
    };
    if (full)
        widths_in.template operator()<true, false, false>();
    else if (valid)
        widths_in.template operator()<false, true, true>();
    else if (formed)
        widths_in.template operator()<false, true, false>();
    else
        widths_in.template operator()<false, false, false>();
    if (keeping) {
        kept->inputs = st.flow_inputs.generation;
        kept->nincrement = nincrement;
        kept->switch_ = switch_;
        kept->marked = valid;
    }
}

}  // namespace brisol
