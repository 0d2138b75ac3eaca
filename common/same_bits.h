// Bitwise equality of two numbers, the test of kept results: -0 and +0, and
// two NaNs of different payloads, are different values there.
#pragma once

#include <bit>
#include <cstdint>

namespace common {

inline bool same_bits(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

}  // namespace common
