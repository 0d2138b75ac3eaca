// LayerValues and LayerValueBlock against the values spread over every cell:
// each cell's value, and the blocks of cells that storage kernels read, on
// layers smaller and larger than a block, in order and out of order.
#include "brisol/model/layer_values.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <string>
#include <vector>

namespace {

TEST(LayerValueBlock, BlocksOfValuesPerLayerAreThoseOfValuesPerCell) {
    constexpr std::size_t BLOCK = 64;
    struct Grid {
        std::size_t plane, nlay;
    };
    // Layers smaller than a block (several in one block), of a block's size,
    // larger, with blocks across layers; a single layer.
    for (const Grid g : {Grid{10, 9}, Grid{64, 3}, Grid{70, 4}, Grid{300, 2}, Grid{150, 1}}) {
        SCOPED_TRACE(std::to_string(g.plane) + " x " + std::to_string(g.nlay));
        const std::size_t n = g.plane * g.nlay;
        std::vector<double> layers, cells(n);
        for (std::size_t k = 0; k < g.nlay; ++k)
            layers.push_back(k == 1 ? -0.0 : 0.1 * double(k + 1));
        for (std::size_t c = 0; c < n; ++c) cells[c] = layers[c / g.plane];
        const brisol::LayerValues compact(layers, g.plane, false), per_cell(cells);
        const auto bits = [](double x) { return std::bit_cast<std::uint64_t>(x); };
        ASSERT_TRUE(compact.covers(n));
        EXPECT_FALSE(compact.covers(n + g.plane));
        for (std::size_t c = 0; c < n; ++c) {
            ASSERT_EQ(bits(compact[c]), bits(cells[c])) << c;
            ASSERT_EQ(bits(compact.at_layer(c, int(c / g.plane) + 1)), bits(cells[c])) << c;
        }
        // The blocks in cell order, then a few starting anywhere.
        std::vector<std::size_t> starts;
        for (std::size_t c = 0; c < n; c += BLOCK) starts.push_back(c);
        for (std::size_t c : {n / 3, std::size_t(5), n - 1, std::size_t(0), g.plane - 1})
            starts.push_back(c);
        brisol::LayerValueBlock<BLOCK> blocks(compact), cell_blocks(per_cell);
        for (const std::size_t c : starts) {
            const std::size_t count = std::min(BLOCK, n - c);
            const double* b = blocks.at(c, count);
            EXPECT_EQ(cell_blocks.at(c, count), cells.data() + c);
            for (std::size_t i = 0; i < count; ++i)
                ASSERT_EQ(bits(b[i]), bits(cells[c + i])) << c << " + " << i;
        }
    }
}

// A reader that takes values per cell alone stops on values held one a layer.
TEST(LayerValues, CellValuesStopOnValuesHeldOneALayer) {
    const std::vector<double> v(6, 0.25);
    EXPECT_EQ(brisol::cell_values(v, true, 6).size(), 6u);
    try {
        (void)brisol::cell_values(std::vector<double>(2, 0.25), false, 6);
        FAIL() << "no stop";
    } catch (const common::Stop& stop) {
        EXPECT_EQ(stop.status, common::EXIT_ERROR);
        EXPECT_NE(stop.message.find("one value a layer"), std::string::npos) << stop.message;
    }
}

}  // namespace
