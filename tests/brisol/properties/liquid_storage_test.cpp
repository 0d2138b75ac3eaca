// fixed_storage against liquid_storage_terms cell by cell, on both paths:
// the same bits for cells full (also a whole block of four), partly full in the elastic blend, in the
// water-table range, dry and without thickness, and for the cells past the
// last whole block of four.
#include "brisol/properties/liquid_storage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "common/constants.h"
#include "common/simd.h"

namespace brisol {
namespace {

bool same_bits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(FixedStorage, MatchesTheCellRoutineOnBothPaths) {
    constexpr double P0 = common::ATMOSPHERIC_PRESSURE, rho = 998.2, g = common::GRAVITY;
    // Thickness (m) and the old level (m above mid-cell) of each cell.
    struct Cell {
        double dz, level;
    };
    const Cell cells[] = {
        {10.0, 40.0},  {6.0, 20.0},   {2.5, 1.3},    {1.0, 0.5 + 1e-9},  // a whole block full
        {10.0, 40.0},  {10.0, 5.0},   {10.0, 4.9},   {10.0, 4.6},  {10.0, 4.5},
        {10.0, 4.0},   {10.0, 0.0},   {10.0, -5.0},  {10.0, -9.0}, {0.0, 1.0},
        {2.5, 1.25},   {2.5, 1.2},    {7.0, 3.45},   {3.0, -0.3},  {1.0, 0.5 + 1e-13},
    };
    std::vector<double> S1, S2, dc, dr, dz, po, btw;
    for (std::size_t i = 0; i < std::size(cells); ++i) {
        const double e = 1.0 + 0.1 * double(i);
        dc.push_back(25.0 * e), dr.push_back(40.0 / e);
        S1.push_back(1.0E-4 * dc.back() * dr.back());
        S2.push_back(0.2 * dc.back() * dr.back() / e);
        dz.push_back(cells[i].dz);
        po.push_back(P0 + cells[i].level * rho * g);
        btw.push_back(0.9 * cells[i].dz);
    }
    for (const double dt : {1.0, 86400.0 * 3.5}) {
        const FixedStorageIn in{S1.data(), S2.data(), dc.data(), dr.data(), dz.data(), po.data(),
                                btw.data(), 1000.0,   rho,       dt};
        for (const auto path : {common::simd::Path::wide, common::simd::Path::plain}) {
            const common::simd::ForcedPath forced(path);
            for (const int count : {int(std::size(cells)), 4, 3}) {
                std::vector<double> diag(static_cast<std::size_t>(count)), rhs = diag, ws = diag;
                EXPECT_EQ(fixed_storage(in, count, diag.data(), rhs.data(), ws.data()), count);
                for (int i = 0; i < count; ++i) {
                    double d, r, s, w;
                    const auto u = std::size_t(i);
                    liquid_storage_terms(S1[u], S2[u], 1000.0, dc[u], dr[u], rho, rho, 0.0, dz[u],
                                         po[u], btw[u], dt, d, r, s, w);
                    EXPECT_TRUE(same_bits(diag[u], d) && same_bits(rhs[u], r) && same_bits(ws[u], s))
                        << "cell " << i << " of " << count << ", dt " << dt << ": " << diag[u]
                        << " " << d << ", " << rhs[u] << " " << r << ", " << ws[u] << " " << s;
                }
            }
        }
    }
}

}  // namespace
}  // namespace brisol
