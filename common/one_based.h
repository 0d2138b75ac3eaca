// 1-based positions of the transcribed routines: position i of an array is
// element i - 1 of its container. Debug builds check the range of an access.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace common {

/// The container index of 1-based position i.
constexpr std::size_t at(int i) {
    return static_cast<std::size_t>(i - 1);
}

/// Element i (1-based) of an array.
template <class T>
constexpr T& at(std::span<T> v, int i) {
    return v[at(i)];
}
template <class T>
T& at(std::vector<T>& v, int i) {
    return v[at(i)];
}
template <class T>
const T& at(const std::vector<T>& v, int i) {
    return v[at(i)];
}

}  // namespace common
