// The kernels of the numerics layer against their definitions value by
// value, on the wide and on the plain path.
#include "common/kernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "common/simd.h"

namespace {

using common::simd::ForcedPath;
using common::simd::Path;

// std::max over the quotients, one after the other: the definition.
double largest_relative(const std::vector<double>& a, const std::vector<double>& b) {
    double d = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i)
        d = std::max(d, std::abs(a[i] - b[i]) / std::abs(b[i]));
    return d;
}

// Fields of a length that fills no block, a whole block and several with a
// rest, the largest quotient at the front, inside and in the rest, with a
// quotient 0 / 0 (not a number) and one x / 0 (infinite) among them.
TEST(Kernels, LargestRelativeDifference) {
    struct Case {
        int n;
        int largest_at;
        bool not_a_number, infinite;
    };
    const Case cases[] = {{5, 3, false, false},    {64, 0, false, false}, {64, 63, true, false},
                          {200, 130, false, false}, {200, 197, true, false},
                          {200, 10, false, true}};
    for (const Path path : {Path::wide, Path::plain}) {
        const ForcedPath forced(path);
        for (const Case& c : cases) {
            std::vector<double> a(static_cast<std::size_t>(c.n)), b(a.size());
            for (int i = 0; i < c.n; ++i) {
                b[static_cast<std::size_t>(i)] = -1.0 - 0.37 * i;
                a[static_cast<std::size_t>(i)] = b[static_cast<std::size_t>(i)] * (1.0 + 1e-3 * std::sin(i));
            }
            a[static_cast<std::size_t>(c.largest_at)] = b[static_cast<std::size_t>(c.largest_at)] * 1.5;
            if (c.not_a_number) a[1] = b[1] = 0.0;
            if (c.infinite) a[2] = 1.0, b[2] = 0.0;
            const double full = largest_relative(a, b);
            const char* on = common::simd::wide() ? "wide" : "plain";
            EXPECT_EQ(common::simd::largest_relative_difference(a.data(), b.data(), c.n, HUGE_VAL), full)
                << c.n << " values, " << on;
            // Below the bound: the largest itself; at or above it: a value not
            // below the bound, at most the largest.
            EXPECT_EQ(common::simd::largest_relative_difference(a.data(), b.data(), c.n, full * 1.01),
                      full)
                << on;
            for (const double bound : {full, full / 2.0, 1e-12}) {
                const double v = common::simd::largest_relative_difference(a.data(), b.data(), c.n, bound);
                EXPECT_GE(v, bound) << on;
                EXPECT_LE(v, full) << on;
            }
        }
    }
}

}  // namespace
