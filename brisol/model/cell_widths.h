// CellWidths: the cell widths DXCELL (extent toward the next row) and DYCELL
// (extent toward the next column) as their readers in the time steps see them:
// one value a cell, or, where every cell of a row has its row's width and
// every cell of a column its column's (compact_cell_widths), one value a row
// (DXCELL) and one a column (DYCELL).
#pragma once

#include <algorithm>
#include <cstddef>
#include <span>

#include "brisol/model/records.h"
#include "common/stop.h"

namespace brisol {

struct CellWidths {
    std::span<const double> DXCELL;  ///< per cell, or per row (element i - 1 for row i)
    std::span<const double> DYCELL;  ///< per cell, or per column (element j - 1 for column j)
    std::size_t ncol = 1, nrow = 1;
    bool per_cell = true;

    /// The widths of `f` on the grid of `sc`: per cell unless FELDDESK::widths_per_cell is off.
    static CellWidths of(const FELDDESK& f, const STEUERCOM& sc) {
        CellWidths w{f.DXCELL, f.DYCELL, std::size_t(sc.NCOL > 0 ? sc.NCOL : 1),
                     std::size_t(sc.NROW > 0 ? sc.NROW : 1), f.widths_per_cell};
        const std::size_t n = sc.NCELL > 0 ? std::size_t(sc.NCELL) : 0;
        VERIFY(w.per_cell ? w.DXCELL.size() >= n && w.DYCELL.size() >= n
                          : w.DXCELL.size() >= w.nrow && w.DYCELL.size() >= w.ncol,
               "cell widths shorter than the grid");
        return w;
    }

    /// Index into DXCELL of cell c (0-based) of row i (1-based).
    std::size_t row_index(std::size_t c, int i) const { return per_cell ? c : std::size_t(i - 1); }
    /// Index into DYCELL of cell c (0-based) of column j (1-based).
    std::size_t column_index(std::size_t c, int j) const {
        return per_cell ? c : std::size_t(j - 1);
    }
    /// The widths of `count` cells in cell order from cell c (0-based) on,
    /// where they are held per row and column: the rows' widths filled and
    /// the columns' copied in runs along the rows.
    void spread(std::size_t c, std::size_t count, double* dx, double* dy) const {
        std::size_t j = c % ncol, i = c / ncol % nrow;
        for (std::size_t b = 0; b < count;) {
            const std::size_t run = std::min(count - b, ncol - j);
            std::fill_n(dx + b, run, DXCELL[i]);
            std::copy_n(DYCELL.data() + j, run, dy + b);
            b += run, j = 0, i = i + 1 < nrow ? i + 1 : 0;
        }
    }
    /// DXCELL of cell c (0-based), its row found from c.
    double dx(std::size_t c) const { return DXCELL[per_cell ? c : c / ncol % nrow]; }
    /// DYCELL of cell c (0-based), its column found from c.
    double dy(std::size_t c) const { return DYCELL[per_cell ? c : c % ncol]; }
};

/// The widths of blocks of at most BLOCK cells in cell order, for kernels
/// that read them per cell: pointers into the arrays where they are held per
/// cell. Else, on a grid of at least BLOCK columns, slices of two blocks of
/// its own: BLOCK copies of a row's width followed by BLOCK of the next row's
/// (filled when a block reaches a row they do not hold), and the last BLOCK
/// columns' widths followed by the first BLOCK's, so that a block that runs
/// from one row into the next reads both in one slice; a block within a row
/// reads the columns' widths in place. A narrower grid spreads each block
/// (CellWidths::spread).
template <std::size_t BLOCK>
class CellWidthBlocks {
  public:
    explicit CellWidthBlocks(const CellWidths& widths) : w_(widths) {
        if (w_.per_cell || w_.ncol < BLOCK) return;
        std::copy_n(w_.DYCELL.data() + (w_.ncol - BLOCK), BLOCK, wrap_);
        std::copy_n(w_.DYCELL.data(), BLOCK, wrap_ + BLOCK);
    }
    CellWidthBlocks(const CellWidthBlocks&) = delete;
    CellWidthBlocks& operator=(const CellWidthBlocks&) = delete;

    /// DXCELL and DYCELL of the `count` cells (at most BLOCK) from cell c (0-based) on.
    [[gnu::noinline]] void at(std::size_t c, std::size_t count, const double*& dx,
                              const double*& dy) {
        if (w_.per_cell) {
            dx = w_.DXCELL.data() + c, dy = w_.DYCELL.data() + c;
            return;
        }
        if (w_.ncol < BLOCK) {
            w_.spread(c, count, dx_, wrap_);
            dx = dx_, dy = wrap_;
            return;
        }
        // The column and row of cell c: those after the last block where it follows it.
        std::size_t j = next_j_, i = next_i_;
        if (c != next_c_) j = c % w_.ncol, i = c / w_.ncol % w_.nrow;
        const std::size_t first = w_.ncol - j;  // the cells of the block in row i
        next_c_ = c + count;
        next_j_ = first > count ? j + count : count - first;
        next_i_ = first > count ? i : i + 1 < w_.nrow ? i + 1 : 0;
        if (first >= count && i == row_ + 1 && row_ != NO_ROW) {
            dx = rows_ + BLOCK, dy = w_.DYCELL.data() + j;
            return;
        }
        if (i != row_) {
            const double v = w_.DXCELL[i], next = w_.DXCELL[i + 1 < w_.nrow ? i + 1 : 0];
            for (std::size_t b = 0; b < BLOCK; ++b) rows_[b] = v;
            for (std::size_t b = 0; b < BLOCK; ++b) rows_[BLOCK + b] = next;
            row_ = i;
        }
        if (first >= count)
            dx = rows_, dy = w_.DYCELL.data() + j;
        else
            dx = rows_ + (BLOCK - first), dy = wrap_ + (BLOCK - first);
    }

  private:
    static constexpr std::size_t NO_ROW = ~std::size_t(0);
    const CellWidths& w_;
    std::size_t row_ = NO_ROW;  ///< the row whose width the first half of rows_ holds
    std::size_t next_c_ = NO_ROW, next_i_ = 0, next_j_ = 0;  ///< the cell after the last block
    double rows_[2 * BLOCK];
    double wrap_[2 * BLOCK];
    double dx_[BLOCK];
};

}  // namespace brisol
