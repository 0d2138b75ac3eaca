// The fixed slot layout of a transport row and the conduction or dispersion
// coupling of one face, shared by the mass and the heat equation: a
// neighbour that is an unknown gets its slot, a fixed one enters the
// diagonal and the right-hand side only, weighted in time by cno.
#pragma once

#include <cstddef>
#include <span>

namespace brisol {

/// Slot s of a row: its direction (0 rows, 1 columns, 2 layers), whether the
/// neighbour lies behind the cell, and its block of the neighbour lists.
inline constexpr int SLOT_DIR[6] = {2, 0, 1, 1, 0, 2};
inline constexpr bool SLOT_BACK[6] = {true, true, true, false, false, false};
inline constexpr int SLOT_NBR[6] = {4, 0, 2, 3, 1, 5};

/// Adds the coupling of cell m with neighbour nb (code `nbcode`) through
/// conductance C in slot `slot` of the row starting at `base`; `vold` holds
/// the old-level values, `nbr` the six neighbour-unknown blocks of n cells.
inline void couple_face(std::span<double> SA, std::span<int> IA, std::span<double> rhs,
                        std::span<const int> nbr, std::size_t n, std::size_t m, std::size_t nb,
                        int nbcode, int base, int slot, double C, double cno,
                        std::span<const double> vold) {
    const double d = vold[nb] - vold[m];
    if (nbcode > 0) {
        const std::size_t p = std::size_t(base - 1 + slot);
        SA[p] += C * cno;
        IA[p] = nbr[std::size_t(SLOT_NBR[slot]) * n + m];
        SA[m] -= C * cno;
        rhs[m] -= d * C * (1.0 - cno);
    } else if (nbcode < 0) {
        SA[m] -= C * cno;
        rhs[m] += C * (-vold[nb] * cno - d * (1.0 - cno));
    }
}

}  // namespace brisol
