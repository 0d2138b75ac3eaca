// ZeroPageTable: a fixed-size table of numbers in pages of its own; and the
// store that leaves pages of zeros untouched.
//
// The property library's large stores (thousands of places, of which a job
// fills a few or none) start as zero pages the system maps on demand: only
// the pages a job writes become resident. Filling with zero hands the pages
// back (they read as zero again). The element type is a number type whose
// zero is all zero bytes.
#pragma once
#include <sys/mman.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>

namespace brisol {

template <class T, std::size_t N>
class ZeroPageTable {
    static_assert(std::is_arithmetic_v<T> && N > 0);

public:
    ZeroPageTable() {
        void* p = ::mmap(nullptr, BYTES, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) throw std::bad_alloc();
        values_ = static_cast<T*>(p);
    }
    ~ZeroPageTable() { ::munmap(values_, BYTES); }
    ZeroPageTable(const ZeroPageTable&) = delete;
    ZeroPageTable& operator=(const ZeroPageTable&) = delete;

    static constexpr std::size_t size() { return N; }
    T* data() { return values_; }
    const T* data() const { return values_; }
    T* begin() { return values_; }
    T* end() { return values_ + N; }
    const T* begin() const { return values_; }
    const T* end() const { return values_ + N; }
    T& operator[](std::size_t i) { return values_[i]; }
    const T& operator[](std::size_t i) const { return values_[i]; }

    /// Every place to `value`; zero releases the pages instead of writing them.
    void fill(T value) {
        if (value == T{} && !std::signbit(double(value)) &&
            ::madvise(values_, BYTES, MADV_DONTNEED) == 0)
            return;
        std::fill(begin(), end(), value);
    }

private:
    static constexpr std::size_t BYTES = N * sizeof(T);
    T* values_ = nullptr;
};

/// Stores `value` in `slot` unless both are zero bytes alone (+0): a page of
/// zeros that its writer meets with zeros only is then read, never written,
/// and takes no memory once handed back (release_unwritten_pages). The slot
/// holds `value` afterwards in every case.
inline void store_keeping_zero_pages(double& slot, double value) {
    if ((std::bit_cast<std::uint64_t>(value) | std::bit_cast<std::uint64_t>(slot)) != 0)
        slot = value;
}
inline void store_keeping_zero_pages(int& slot, int value) {
    if ((value | slot) != 0) slot = value;
}

}  // namespace brisol
