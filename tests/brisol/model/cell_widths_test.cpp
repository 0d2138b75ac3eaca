// CellWidths and CellWidthBlocks against the widths spread over every cell:
// each cell's widths, and the blocks of cells that storage kernels read, on
// grids narrower and wider than a block, in order and out of order.
#include "brisol/model/cell_widths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <string>
#include <vector>

namespace {

TEST(CellWidthBlocks, BlocksOfWidthsPerRowAndColumnAreThoseOfWidthsPerCell) {
    constexpr std::size_t BLOCK = 64;
    struct Grid {
        std::size_t ncol, nrow, nlay;
    };
    // Narrower than a block; a block's width; wider, with blocks across rows
    // and layers; a single row.
    for (const Grid g : {Grid{10, 7, 3}, Grid{64, 3, 2}, Grid{70, 4, 2}, Grid{300, 3, 2},
                         Grid{150, 1, 3}}) {
        SCOPED_TRACE(std::to_string(g.ncol) + " x " + std::to_string(g.nrow));
        const std::size_t n = g.ncol * g.nrow * g.nlay;
        std::vector<double> rows, columns, dx(n), dy(n);
        for (std::size_t i = 0; i < g.nrow; ++i) rows.push_back(3.0 + 0.5 * double(i));
        for (std::size_t j = 0; j < g.ncol; ++j) columns.push_back(1.0 + 0.25 * double(j));
        for (std::size_t c = 0; c < n; ++c)
            dx[c] = rows[c / g.ncol % g.nrow], dy[c] = columns[c % g.ncol];
        const brisol::CellWidths compact{rows, columns, g.ncol, g.nrow, false};
        const brisol::CellWidths cells{dx, dy, g.ncol, g.nrow, true};
        for (std::size_t c = 0; c < n; ++c) {
            ASSERT_EQ(compact.dx(c), dx[c]) << c;
            ASSERT_EQ(compact.dy(c), dy[c]) << c;
        }
        // The blocks in cell order, then a few starting anywhere.
        std::vector<std::size_t> starts;
        for (std::size_t c = 0; c < n; c += BLOCK) starts.push_back(c);
        for (std::size_t c : {n / 3, std::size_t(5), n - 1, std::size_t(0), g.ncol - 1})
            starts.push_back(c);
        brisol::CellWidthBlocks<BLOCK> blocks(compact), per_cell(cells);
        for (const std::size_t c : starts) {
            const std::size_t count = std::min(BLOCK, n - c);
            const double *bx = nullptr, *by = nullptr, *px = nullptr, *py = nullptr;
            blocks.at(c, count, bx, by);
            per_cell.at(c, count, px, py);
            EXPECT_EQ(px, dx.data() + c);
            const auto bits = [](double x) { return std::bit_cast<std::uint64_t>(x); };
            for (std::size_t b = 0; b < count; ++b) {
                ASSERT_EQ(bits(bx[b]), bits(dx[c + b])) << c << " + " << b;
                ASSERT_EQ(bits(by[b]), bits(dy[c + b])) << c << " + " << b;
            }
        }
    }
}

}  // namespace
