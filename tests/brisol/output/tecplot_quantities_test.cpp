// Quantities of the flow kinds on a 2 x 2 x 2 grid with known face flows,
// compared with hand-worked values.
#include "brisol/output/tecplot_quantities.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

namespace brisol {
namespace {

constexpr int CELLS = 8;

struct Fields {
    std::vector<int> codes = std::vector<int>(CELLS, 1);
    std::vector<double> one = std::vector<double>(CELLS, 1.0);
    std::vector<double> ar = one, ac = one, al = one;
    std::vector<double> pl = std::vector<double>(CELLS, 2e5), pg = std::vector<double>(CELLS, 1e6);
    std::vector<double> sw = std::vector<double>(CELLS, 0.5), h = std::vector<double>(CELLS, 10.0);
    std::vector<double> qlr = std::vector<double>(CELLS, 0.0), qlc = qlr, qll = qlr;
    std::vector<double> qgr = qlr, qgc = qlr, qgl = qlr;
    std::vector<double> start = std::vector<double>(2 * CELLS, 12.0);
    std::vector<double> phi = std::vector<double>(CELLS, 0.2), dz{2, 2, 2, 2, 4, 4, 4, 4};
    std::vector<double> kh = std::vector<double>(CELLS, 1e-12), kv = std::vector<double>(CELLS, 2e-13);
    TecplotFields f;
    TecplotFields& make() {
        f = {2, 2, 2, codes, ar, ac, al, pl, pg, sw, h, h, qlr, qlc, qll, qgr, qgc, qgl, start, {},
             kh, LayerValues{kv}, dz, phi, 86400.0, [](int) { return 1000.0; }, [](int) { return 2.0; }};
        return f;
    }
};

double at(const std::vector<double>& w, int block, int m) { return w[block * CELLS + m - 1]; }

TEST(TecplotQuantitiesTest, VelocitiesPointTowardsRowOneAndUpwardsAndZeroAreaGivesZero) {
    Fields d;
    d.qlr[0] = 2000.0;   // cell 1 to row 2: away from row 1
    d.qlc[0] = 3000.0;   // cell 1 to column 2
    d.qll[0] = 4000.0;   // cell 1 to layer 2: downwards
    d.ac[1] = 0.0;       // cell 2: no column face
    d.qlc[1] = 5000.0;
    d.codes[7] = 0;
    std::vector<double> w(6 * CELLS);
    ASSERT_EQ(tecplot_quantities(1, d.make(), w), 6);
    EXPECT_DOUBLE_EQ(at(w, 1, 1), 2.0);   // drawdown 12 - 10
    EXPECT_DOUBLE_EQ(at(w, 3, 1), 3.0);   // Wy
    EXPECT_DOUBLE_EQ(at(w, 4, 1), -2.0);  // Wx
    EXPECT_DOUBLE_EQ(at(w, 5, 1), -4.0);  // Wz
    EXPECT_EQ(at(w, 3, 2), 0.0);
    for (int b = 0; b < 6; ++b) EXPECT_EQ(at(w, b, 8), -1e30);
}

TEST(TecplotQuantitiesTest, GasEnergyAndFixedCellSaturationOfTheTwoPhaseKind) {
    Fields d;
    d.pg[1] = 1e5;
    d.codes[0] = -1;          // fixed cell 1, inflow from cell 2 (column) and cell 3 (row)
    d.sw[1] = 0.2;
    d.sw[2] = 0.8;
    d.qlc[0] = -1.0;          // 1 kg in from cell 2
    d.qgr[0] = -3.0;          // 3 kg in from cell 3
    d.codes[3] = -1;          // fixed cell 4 without inflow keeps its own
    d.sw[3] = 0.3;
    d.qlr[1] = -2.0;          // outflow of cell 4 towards cell 2 is not inflow
    std::vector<double> w(12 * CELLS);
    ASSERT_EQ(tecplot_quantities(2, d.make(), w), 12);
    EXPECT_NEAR(at(w, 4, 5), 0.238693, 5e-7);
    EXPECT_EQ(at(w, 4, 2), 0.0);
    EXPECT_DOUBLE_EQ(at(w, 3, 1), (1.0 * 0.2 + 3.0 * 0.8) / 4.0);
    EXPECT_DOUBLE_EQ(at(w, 3, 4), 0.3);
}

// The files reuse one row for every cell: a cell without a face area gets 0
// there, not the velocity of the cell written before it.
TEST(TecplotQuantitiesTest, CellRowsTakeNothingFromTheCellBefore) {
    Fields d;
    d.qlc[0] = 3000.0;  // cell 1: column velocity 3 (the Wy quantity)
    d.ac[1] = 0.0;      // cell 2: no column face
    d.qlc[1] = 5000.0;
    d.codes[2] = 0;     // cell 3 passive
    const TecplotFields& f = d.make();
    ASSERT_EQ(tecplot_quantity_count(1), 6);
    std::vector<double> blocks(6 * CELLS), row(6);
    tecplot_quantities(1, f, blocks);
    for (int m : {1, 2, 3, 4}) {
        tecplot_cell_quantities(1, f, m, row);
        for (int b = 0; b < 6; ++b) EXPECT_EQ(row[std::size_t(b)], at(blocks, b, m)) << m << " " << b;
    }
    tecplot_cell_quantities(1, f, 1, row);
    tecplot_cell_quantities(1, f, 2, row);
    EXPECT_EQ(row[3], 0.0);
}

// Layer-face areas that end with the layers above the last give the rows of
// areas that are zero in the last layer: the last layer's are not read.
TEST(TecplotQuantitiesTest, LayerFacesOfTheLayersAboveTheLastSuffice) {
    Fields full, upper;
    for (Fields* d : {&full, &upper}) {
        d->qll = {4000.0, -1000.0, 0.0, 2500.0, 7.0, 7.0, 7.0, 7.0};
        d->qlc[1] = 3000.0;
    }
    std::fill(full.al.begin() + 4, full.al.end(), 0.0);
    upper.al.resize(4);
    std::vector<double> a(6 * CELLS), b(a.size());
    ASSERT_EQ(tecplot_quantities(1, full.make(), a), 6);
    ASSERT_EQ(tecplot_quantities(1, upper.make(), b), 6);
    EXPECT_EQ(a, b);
    EXPECT_DOUBLE_EQ(at(b, 5, 1), -4.0);
    EXPECT_EQ(at(b, 5, 5), 0.0);
}

// Start values of one element (every cell starts from the same value) give
// the quantities of the same value in every cell, bit for bit.
TEST(TecplotQuantitiesTest, OneStartValueServesEveryCell) {
    for (int kind : {1, 11, 2}) {
        Fields full, one;
        for (Fields* d : {&full, &one}) {
            d->h = {10.0, 11.0, 9.5, 10.0, 12.5, 10.0, 8.0, 10.25};
            d->pl[3] = 3e5, d->pg[6] = 2e6;
        }
        full.start = std::vector<double>(CELLS, 12.0);
        one.start = {12.0};
        const int nvar = tecplot_quantity_count(kind);
        std::vector<double> a(std::size_t(nvar) * CELLS), b(a.size());
        ASSERT_EQ(tecplot_quantities(kind, full.make(), a), nvar);
        ASSERT_EQ(tecplot_quantities(kind, one.make(), b), nvar);
        for (std::size_t i = 0; i < a.size(); ++i)
            EXPECT_EQ(std::bit_cast<std::uint64_t>(a[i]), std::bit_cast<std::uint64_t>(b[i]))
                << kind << " " << i;
    }
}

TEST(TecplotQuantitiesTest, VerticalPermeabilityUsesTheMeanThicknessBelowTheTopLayer) {
    Fields d;
    std::vector<double> w(2 * CELLS);
    ASSERT_EQ(tecplot_quantities(5, d.make(), w), 2);
    EXPECT_DOUBLE_EQ(at(w, 0, 1), 1e-12 * 1e15 / 86400.0);
    EXPECT_DOUBLE_EQ(at(w, 1, 1), 2e-13 * 1e15 / 86400.0 * 2.0);
    EXPECT_DOUBLE_EQ(at(w, 1, 5), 2e-13 * 1e15 / 86400.0 * 3.0);
}

// The leakance held one value a layer (layer 1 3e-13, layer 2 2e-13) gives
// every cell the vertical permeability of the same values held per cell, bit
// for bit: the cells of layer 2 read the second value, not the first.
TEST(TecplotQuantitiesTest, LeakancePerLayerReadsAsPerCell) {
    Fields per_cell, per_layer;
    std::fill_n(per_cell.kv.begin(), 4, 3e-13);
    const std::vector<double> layers{3e-13, 2e-13};
    std::vector<double> a(2 * CELLS), b(2 * CELLS);
    ASSERT_EQ(tecplot_quantities(5, per_cell.make(), a), 2);
    TecplotFields& f = per_layer.make();
    f.leak_v = LayerValues{layers, 4, false};
    ASSERT_EQ(tecplot_quantities(5, f, b), 2);
    EXPECT_DOUBLE_EQ(at(a, 1, 5), 2e-13 * 1e15 / 86400.0 * 3.0);
    for (std::size_t i = 0; i < a.size(); ++i)
        EXPECT_EQ(std::bit_cast<std::uint64_t>(a[i]), std::bit_cast<std::uint64_t>(b[i])) << i;
}

TEST(TecplotQuantitiesTest, LabelsStandAtTheirColumns) {
    const std::string t = tecplot_labels(4);
    EXPECT_EQ(t.size(), 230u);
    EXPECT_EQ(t.substr(0, 56), std::string(56, ' '));
    EXPECT_EQ(t.substr(56, 16), "\"Temperature,\xB0" "C\"");
    EXPECT_EQ(t.substr(73, 20), "\"Temperature drop,K\"");
    EXPECT_EQ(tecplot_labels(2).substr(208, 13), "\"Hydr-Head,m\"");
}

}  // namespace
}  // namespace brisol
