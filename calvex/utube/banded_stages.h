// The stages of the band solver that its sources share: the factorization
// (calvex/utube/banded_factor.cpp), the substitutions with the factors
// (calvex/utube/banded_substitution.cpp) and the refinement that drives both
// (calvex/utube/banded_solver.cpp). Included by those sources only.
#pragma once

#include <cstddef>
#include <span>

#include "calvex/utube/banded_solver.h"

namespace calvex::band {

inline std::size_t at(int i) {
    return static_cast<std::size_t>(i);
}

// Whether the processor has the wide registers (and fused multiply-adds).
inline bool wide() {
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
}
inline bool wide_fused() {
    static const bool fma = wide() && __builtin_cpu_supports("fma");
    return fma;
}

// The shape of one substitution pass over blocks of eight rows.
struct PassShape {
    int blocks = 0;  // blocks of eight rows
    int width = 0;   // the band width of the pass
    int stored = 0;  // values stored a block: 48 of D, 8 a column of G
};

inline PassShape pass_shape(int n, int width) {
    return {(n + 7) / 8, width, 48 + 8 * width};
}

// v(t) of block k: forward 8 k - width + t, backward 8 k + 7 + width - t.
[[gnu::always_inline]] inline std::ptrdiff_t coupled_first(int k, int width, bool backward) {
    return backward ? 8 * std::ptrdiff_t{k} + 7 + width : 8 * std::ptrdiff_t{k} - width;
}

// The residual and correction in f.r: reach zeros before them, and their
// blocks of eight on whole cache lines (a block's stores are then read back
// by the next block without delay).
double* work_of(BandedFactors& f);

// x := M^-1 x with the factors of set s; v holds the n values of x between
// `reach` zeros before them and as many (and those up to the end of the
// last block) after them, which the substitutions read.
void apply_padded(const BandFactorSet& s, double* v, int reach,
                  BandKernel kernel = BandKernel::wide);

// Copies the system into band storage and factors it into set s; false on
// a zero or non-finite pivot or a coupling beyond the storage's reach.
bool factor(BandedFactors& f, BandFactorSet& s, int n, std::span<const double> SA,
            std::span<const int> IA);

}  // namespace calvex::band
