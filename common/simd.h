// The numerics layer of the vector kernels: the vector types, their load,
// store, magnitude and extreme helpers, and the one switch between the wide
// kernels (x86-64 with AVX2 and FMA) and the plain ones (every processor).
// A kernel is written once as an always-inline body over these types and
// compiled for both targets (COMMON_SIMD_KERNEL); no intrinsics header is
// needed, so the plain path builds on any processor GCC or Clang knows.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

// The targets of the wide kernels: AVX2, and AVX2 with FMA for the kernels
// that call fused multiply-adds themselves (the compiler would otherwise
// fuse a product and a sum the plain kernel rounds twice).
#if defined(__x86_64__)
#define COMMON_SIMD_WIDE __attribute__((target("avx2")))
#define COMMON_SIMD_FUSED __attribute__((target("avx2,fma")))
#else
#define COMMON_SIMD_WIDE
#define COMMON_SIMD_FUSED
#endif

namespace common::simd {

using Quad = double __attribute__((vector_size(32)));
using QuadBits = long long __attribute__((vector_size(32)));
using QuadInts = int __attribute__((vector_size(16)));
using Pair = double __attribute__((vector_size(16)));

// The same at any address of their elements, and read or written under any
// type (as the compilers' own intrinsics headers declare theirs).
using QuadAt = double __attribute__((vector_size(32), aligned(8), may_alias));
using QuadBitsAt = long long __attribute__((vector_size(32), aligned(8), may_alias));
using QuadIntsAt = int __attribute__((vector_size(16), aligned(4), may_alias));
using PairAt = double __attribute__((vector_size(16), aligned(8), may_alias));

/// The kernels of a run: wide (the processor's AVX2 and FMA instructions) or
/// plain (the baseline instructions).
enum class Path { wide, plain };

/// Whether the processor has the wide registers (x86-64 with AVX2 and FMA).
bool wide_capable();

/// The path of the run, found once: wide where the processor is capable,
/// unless the environment variable CALVEX_PLAIN_KERNELS is 1.
Path path();
inline bool wide() {
    return path() == Path::wide;
}

/// Whether a kept result (a cached system, factors, a skipped step) is
/// verified at each reuse against what forming it anew gives, and the
/// promises of its callers checked: always in the debug build, in a release
/// build when the environment variable CALVEX_VERIFY_CACHES is 1 (found once).
bool verify_caches();

/// For tests: the path is `p` while the object lives (plain stays plain on
/// a processor that is not capable of the wide one).
class ForcedPath {
  public:
    explicit ForcedPath(Path p);
    ~ForcedPath();
    ForcedPath(const ForcedPath&) = delete;
    ForcedPath& operator=(const ForcedPath&) = delete;

  private:
    int saved_;
};

[[gnu::always_inline]] inline Quad load4(const double* p) {
    return *reinterpret_cast<const QuadAt*>(p);
}
[[gnu::always_inline]] inline QuadBits load_bits4(const double* p) {
    return *reinterpret_cast<const QuadBitsAt*>(p);
}
[[gnu::always_inline]] inline QuadBits load_bits4(const long long* p) {
    return *reinterpret_cast<const QuadBitsAt*>(p);
}
[[gnu::always_inline]] inline QuadInts load_ints4(const int* p) {
    return *reinterpret_cast<const QuadIntsAt*>(p);
}
[[gnu::always_inline]] inline void store_ints4(int* p, const QuadInts& v) {
    *reinterpret_cast<QuadIntsAt*>(p) = v;
}
[[gnu::always_inline]] inline Pair load2(const double* p) {
    return *reinterpret_cast<const PairAt*>(p);
}
[[gnu::always_inline]] inline void store2(double* p, const Pair& v) {
    *reinterpret_cast<PairAt*>(p) = v;
}
[[gnu::always_inline]] inline void store4(double* p, const Quad& v) {
    *reinterpret_cast<QuadAt*>(p) = v;
}
[[gnu::always_inline]] inline void store4(long long* p, const QuadBits& v) {
    *reinterpret_cast<QuadBitsAt*>(p) = v;
}
[[gnu::always_inline]] inline Quad broadcast4(double v) {
    return Quad{v, v, v, v};
}
[[gnu::always_inline]] inline QuadBits bits_of(const Quad& v) {
    return reinterpret_cast<QuadBits>(v);
}
[[gnu::always_inline]] inline Quad abs4(const Quad& v) {
    return reinterpret_cast<Quad>(reinterpret_cast<QuadBits>(v) & 0x7fffffffffffffffLL);
}
/// std::max(m, v) (std::min(m, v)) lane by lane: a v that is not a number
/// leaves m.
[[gnu::always_inline]] inline Quad max4(const Quad& m, const Quad& v) {
    return m < v ? v : m;
}
[[gnu::always_inline]] inline Quad min4(const Quad& m, const Quad& v) {
    return v < m ? v : m;
}
[[gnu::always_inline]] inline double max_of(const Quad& m) {
    return std::max(std::max(m[0], m[1]), std::max(m[2], m[3]));
}
[[gnu::always_inline]] inline double min_of(const Quad& m) {
    return std::min(std::min(m[0], m[1]), std::min(m[2], m[3]));
}
/// Whether a lane of the mask (or of the bits) is not zero.
[[gnu::always_inline]] inline bool any(const QuadBits& m) {
    return (m[0] | m[1] | m[2] | m[3]) != 0;
}
/// The lanes of a comparison's mask as bits 0 .. 3.
[[gnu::always_inline]] inline unsigned lane_bits(const QuadBits& m) {
    return static_cast<unsigned>((m[0] & 1) | (m[1] & 2) | (m[2] & 4) | (m[3] & 8));
}
/// lane_bits by the wide registers' movemask instruction (lane_bits itself
/// off x86-64). A kernel takes the one of its target as an argument
/// (`lanes`, see COMMON_SIMD_KERNEL): called through it, the instruction is
/// inlined where the target allows it.
#if defined(__x86_64__)
[[gnu::always_inline]] COMMON_SIMD_WIDE inline unsigned lane_bits_wide(const QuadBits& m) {
    return static_cast<unsigned>(_mm256_movemask_pd(reinterpret_cast<__m256d>(m)));
}
#else
[[gnu::always_inline]] inline unsigned lane_bits_wide(const QuadBits& m) {
    return lane_bits(m);
}
#endif
using LaneBits = unsigned (*)(const QuadBits&);

/// Four single-precision values at any address (as QuadAt).
using FloatsAt = float __attribute__((vector_size(16), aligned(4), may_alias));

/// The value at p in all four lanes; splat4_wide by the wide registers' one
/// broadcast from memory (the generic form takes a duplication and a lane
/// permutation there). Passed to a kernel as lane_bits is.
[[gnu::always_inline]] inline Quad splat4(const double* p) {
    return broadcast4(*p);
}
#if defined(__x86_64__)
[[gnu::always_inline]] COMMON_SIMD_WIDE inline Quad splat4_wide(const double* p) {
    return reinterpret_cast<Quad>(_mm256_broadcast_sd(p));
}
#else
[[gnu::always_inline]] inline Quad splat4_wide(const double* p) {
    return splat4(p);
}
#endif
using Splat4 = Quad (*)(const double*);

/// The square roots of the four lanes, each correctly rounded (as
/// std::sqrt); sqrt4_wide by the wide registers' one instruction. Passed to
/// a kernel as widen4 is.
[[gnu::always_inline]] inline Quad sqrt4(const Quad& v) {
    return Quad{__builtin_sqrt(v[0]), __builtin_sqrt(v[1]), __builtin_sqrt(v[2]),
                __builtin_sqrt(v[3])};
}
#if defined(__x86_64__)
[[gnu::always_inline]] COMMON_SIMD_WIDE inline Quad sqrt4_wide(const Quad& v) {
    return reinterpret_cast<Quad>(_mm256_sqrt_pd(reinterpret_cast<__m256d>(v)));
}
#else
[[gnu::always_inline]] inline Quad sqrt4_wide(const Quad& v) {
    return sqrt4(v);
}
#endif
using Sqrt4 = Quad (*)(const Quad&);

/// Eight single-precision values, and four, from any address (as QuadAt).
using Octet = float __attribute__((vector_size(32)));
using OctetAt = float __attribute__((vector_size(32), aligned(4), may_alias));
using Floats4 = float __attribute__((vector_size(16)));
[[gnu::always_inline]] inline Octet load8f(const float* p) {
    return *reinterpret_cast<const OctetAt*>(p);
}
[[gnu::always_inline]] inline void store8f(float* p, const Octet& v) {
    *reinterpret_cast<OctetAt*>(p) = v;
}
/// Four double-precision values rounded to single precision, stored at p.
[[gnu::always_inline]] inline void narrow_store4(float* p, const Quad& v) {
    *reinterpret_cast<FloatsAt*>(p) = __builtin_convertvector(v, Floats4);
}

/// The single-precision value at p in all eight lanes; splat8f_wide by the
/// wide registers' one broadcast from memory. Passed to a kernel as
/// splat4 is.
[[gnu::always_inline]] inline Octet splat8f(const float* p) {
    const float v = *p;
    return Octet{v, v, v, v, v, v, v, v};
}
#if defined(__x86_64__)
[[gnu::always_inline]] COMMON_SIMD_WIDE inline Octet splat8f_wide(const float* p) {
    return reinterpret_cast<Octet>(_mm256_broadcast_ss(p));
}
#else
[[gnu::always_inline]] inline Octet splat8f_wide(const float* p) {
    return splat8f(p);
}
#endif
using Splat8f = Octet (*)(const float*);

/// Lane l of v in all eight lanes, for a v whose two halves are alike
/// (half_of): one shuffle within the halves.
using OctetInts = int __attribute__((vector_size(32)));
template <int l>
[[gnu::always_inline]] inline Octet lane_of_halves(const Octet& v) {
    static_assert(l >= 0 && l < 4);
#if defined(__clang__)
    return __builtin_shufflevector(v, v, l, l, l, l, l + 4, l + 4, l + 4, l + 4);
#else
    return __builtin_shuffle(v, OctetInts{l, l, l, l, l + 4, l + 4, l + 4, l + 4});
#endif
}
/// The low (h = 0) or high (h = 1) four lanes of v in both halves.
template <int h>
[[gnu::always_inline]] inline Octet half_of(const Octet& v) {
    static_assert(h == 0 || h == 1);
#if defined(__clang__)
    return __builtin_shufflevector(v, v, 4 * h, 4 * h + 1, 4 * h + 2, 4 * h + 3, 4 * h, 4 * h + 1,
                                   4 * h + 2, 4 * h + 3);
#else
    return __builtin_shuffle(v, OctetInts{4 * h, 4 * h + 1, 4 * h + 2, 4 * h + 3, 4 * h,
                                          4 * h + 1, 4 * h + 2, 4 * h + 3});
#endif
}
/// The low (h = 0) or high (h = 1) four lanes of v widened to double
/// precision; widen_half_wide by the wide registers' one conversion
/// instruction (the generic conversion takes two halves there). Passed to a
/// kernel as lane_bits is.
template <int h>
[[gnu::always_inline]] inline Quad widen_half(const Octet& v) {
    static_assert(h == 0 || h == 1);
    return __builtin_convertvector(
        __builtin_shufflevector(v, v, 4 * h, 4 * h + 1, 4 * h + 2, 4 * h + 3), Quad);
}
#if defined(__x86_64__)
template <int h>
[[gnu::always_inline]] COMMON_SIMD_WIDE inline Quad widen_half_wide(const Octet& v) {
    static_assert(h == 0 || h == 1);
    const __m256 m = reinterpret_cast<__m256>(v);
    return reinterpret_cast<Quad>(
        _mm256_cvtps_pd(h == 0 ? _mm256_castps256_ps128(m) : _mm256_extractf128_ps(m, 1)));
}
#else
template <int h>
[[gnu::always_inline]] inline Quad widen_half_wide(const Octet& v) {
    return widen_half<h>(v);
}
#endif
using WidenHalf = Quad (*)(const Octet&);

/// Lanes i0 .. i3 of the eight lanes of a and b (a's first).
template <int i0, int i1, int i2, int i3>
[[gnu::always_inline]] inline Quad shuffle(const Quad& a, const Quad& b) {
#if defined(__clang__)
    return __builtin_shufflevector(a, b, i0, i1, i2, i3);
#else
    return __builtin_shuffle(a, b, QuadBits{i0, i1, i2, i3});
#endif
}
/// A mask of four ints widened to four 64-bit lanes.
[[gnu::always_inline]] inline QuadBits widen(const QuadInts& m) {
    return __builtin_convertvector(m, QuadBits);
}

}  // namespace common::simd

/// Defines name_wide (compiled for the wide registers), name_plain (for the
/// baseline) and name (which takes the run's path) from one expression
/// `body` over the parameters `params`; `args` names them for the call.
/// The body is an always-inline function written over the vector types; it
/// may pass `lanes` (the LaneBits of its target) on.
#define COMMON_SIMD_KERNEL(ret, name, params, args, body) \
    COMMON_SIMD_KERNEL_ON(COMMON_SIMD_WIDE, ret, name, params, args, body)
/// The same with the wide target `target` (COMMON_SIMD_FUSED).
#define COMMON_SIMD_KERNEL_ON(target, ret, name, params, args, body)          \
    target ret name##_wide params {                                          \
        [[maybe_unused]] const ::common::simd::LaneBits lanes =              \
            ::common::simd::lane_bits_wide;                                  \
        return body;                                                         \
    }                                                                        \
    [[maybe_unused]] ret name##_plain params {                               \
        [[maybe_unused]] const ::common::simd::LaneBits lanes =              \
            ::common::simd::lane_bits;                                       \
        return body;                                                         \
    }                                                                        \
    [[maybe_unused]] ret name params {                                       \
        return ::common::simd::wide() ? name##_wide args : name##_plain args; \
    }
