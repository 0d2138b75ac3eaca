// Position of a linear cell number in the grid and its six neighbours, in the
// order previous row, next row, previous column, next column, layer above,
// layer below (cells numbered from 1, column fastest, then row, then layer).
#pragma once

#include "brisol/model/records.h"

namespace brisol {

struct CellGrid {
    int ncol = 0;
    int nrow = 0;
    int nlay = 0;
    int ncell = 0;

    explicit CellGrid(const STEUERCOM& sc)
        : ncol(sc.NCOL), nrow(sc.NROW), nlay(sc.NLAY), ncell(sc.NCOL * sc.NROW * sc.NLAY) {}

    int layer(int m) const { return (m - 1) / (ncol * nrow) + 1; }
    int row(int m) const { return ((m - 1) / ncol) % nrow + 1; }
    int column(int m) const { return (m - 1) % ncol + 1; }

    /// Cell number of the neighbour in direction d (1..6), 0 outside the grid.
    int neighbour(int m, int d) const {
        switch (d) {
            case 1:
                return row(m) > 1 ? m - ncol : 0;
            case 2:
                return row(m) < nrow ? m + ncol : 0;
            case 3:
                return column(m) > 1 ? m - 1 : 0;
            case 4:
                return column(m) < ncol ? m + 1 : 0;
            case 5:
                return layer(m) > 1 ? m - ncol * nrow : 0;
            case 6:
                return layer(m) < nlay ? m + ncol * nrow : 0;
            default:
                return 0;
        }
    }
};

}  // namespace brisol
