// Vector kernels over plain arrays, written once for both targets.
#include "common/kernels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/simd.h"

namespace common::simd {
namespace {

// Two sets of lanes, so that the comparisons of neighbouring blocks do not
// wait for each other (the largest value does not depend on the order).
[[gnu::always_inline]] inline double largest_with(const double* x, int n) {
    Quad m = {0.0, 0.0, 0.0, 0.0}, m1 = m;
    int i = 0;
    for (; i + 7 < n; i += 8) {
        m = max4(m, abs4(load4(x + i)));
        m1 = max4(m1, abs4(load4(x + i + 4)));
    }
    for (; i + 3 < n; i += 4) m = max4(m, abs4(load4(x + i)));
    double most = std::max(max_of(m), max_of(m1));
    for (; i < n; ++i) most = std::max(most, std::abs(x[i]));
    return most;
}

[[gnu::always_inline]] inline void step_with(double* x, const double* dx, int n, double& change,
                                             double& xmax, double* copy) {
    const Quad zero = {0.0, 0.0, 0.0, 0.0};
    Quad c = zero, m = zero, c1 = zero, m1 = zero;
    int i = 0;
    for (; i + 7 < n; i += 8) {
        const Quad d = load4(dx + i), v = load4(x + i) + d;
        const Quad d1 = load4(dx + i + 4), v1 = load4(x + i + 4) + d1;
        store4(x + i, v);
        store4(x + i + 4, v1);
        if (copy != nullptr) {
            store4(copy + i, v);
            store4(copy + i + 4, v1);
        }
        c = max4(c, abs4(d));
        m = max4(m, abs4(v));
        c1 = max4(c1, abs4(d1));
        m1 = max4(m1, abs4(v1));
    }
    for (; i + 3 < n; i += 4) {
        const Quad d = load4(dx + i), v = load4(x + i) + d;
        store4(x + i, v);
        if (copy != nullptr) store4(copy + i, v);
        c = max4(c, abs4(d));
        m = max4(m, abs4(v));
    }
    change = std::max(max_of(c), max_of(c1));
    xmax = std::max(max_of(m), max_of(m1));
    for (; i < n; ++i) {
        x[i] += dx[i];
        if (copy != nullptr) copy[i] = x[i];
        change = std::max(change, std::abs(dx[i]));
        xmax = std::max(xmax, std::abs(x[i]));
    }
}

}  // namespace

COMMON_SIMD_KERNEL(double, largest_magnitude, (const double* x, int n), (x, n), largest_with(x, n))
COMMON_SIMD_KERNEL(void, add_step,
                   (double* x, const double* dx, int n, double& change, double& xmax, double* copy),
                   (x, dx, n, change, xmax, copy), step_with(x, dx, n, change, xmax, copy))

long first_not_finite(const double* x, std::size_t n) {
    // A value is not finite when its exponent bits are all set, and then,
    // only then, adding the exponent's lowest bit to them carries into the
    // sign bit. Only a block holding one is searched value by value.
    constexpr PairBits kExponent = {0x7ff0000000000000ULL, 0x7ff0000000000000ULL};
    constexpr PairBits kLowest = {0x0010000000000000ULL, 0x0010000000000000ULL};
    constexpr std::size_t kBlock = 64;
    std::size_t from = 0;
    for (; from + kBlock <= n; from += kBlock) {
        PairBits carry[2] = {{0, 0}, {0, 0}};
        for (std::size_t i = from; i < from + kBlock; i += 4) {
            PairBits v[2];
            std::memcpy(v, x + i, sizeof v);
            carry[0] |= (v[0] & kExponent) + kLowest;
            carry[1] |= (v[1] & kExponent) + kLowest;
        }
        const PairBits both = carry[0] | carry[1];
        if (((both[0] | both[1]) >> 63) != 0) break;
    }
    for (std::size_t i = from; i < n; ++i)
        if (!std::isfinite(x[i])) return static_cast<long>(i);
    return -1;
}

}  // namespace common::simd
