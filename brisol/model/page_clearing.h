// Clearing an array without making its pages resident.
#pragma once
#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <type_traits>

namespace brisol {

/// Sets every element of `a` to zero without making its pages resident: its
/// whole pages are handed back (they read as zero and take memory once
/// written), the partial first and last pages are written. `a` lies in
/// private anonymous memory (a vector's storage).
template <class T>
void clear_without_pages(std::span<T> a) {
    static_assert(std::is_arithmetic_v<T>);
    constexpr std::uintptr_t PAGE = 4096;
    auto* const begin = reinterpret_cast<unsigned char*>(a.data());
    auto* const end = begin + a.size_bytes();
    const std::uintptr_t first = (reinterpret_cast<std::uintptr_t>(begin) + PAGE - 1) & ~(PAGE - 1);
    const std::uintptr_t last = reinterpret_cast<std::uintptr_t>(end) & ~(PAGE - 1);
    if (last <= first || ::madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED) != 0) {
        std::fill(a.begin(), a.end(), T{});
        return;
    }
    std::fill(begin, reinterpret_cast<unsigned char*>(first), static_cast<unsigned char>(0));
    std::fill(reinterpret_cast<unsigned char*>(last), end, static_cast<unsigned char>(0));
}

}  // namespace brisol
