// The stages of the band solver that its sources share: the factorization
// (calvex/utube/banded_factor.cpp), the substitutions with the factors
// (calvex/utube/banded_substitution.cpp) and the refinement that drives both
// (calvex/utube/banded_solver.cpp). Included by those sources only.
#pragma once

#include <cstddef>
#include <span>

#include "calvex/utube/banded_solver.h"
#include "common/simd.h"

namespace calvex::band {

inline std::size_t at(int i) {
    return static_cast<std::size_t>(i);
}

using common::simd::Quad;
using common::simd::QuadBits;

// What the first residual of a solve also finds out about the system.
struct Survey {
    bool pattern = true;  ///< the sign pattern of shape_of
    double norm = 0.0;    ///< the largest row sum of |A|
    double bmax = 0.0;    ///< the largest |b(i)|
};

// r = b - A x; returns the largest |r(i)| (not a number when one is not),
// and fills `survey` when given. Each row's products are summed in the order
// of its storage before they are taken from b(i) - A(i, i) x(i): along the
// diagonals of the plan when there is one, otherwise row by row. `padded`:
// the diagonals' copy of x already holds x.
double residual(BandDiagonals* diagonals, int n, std::span<const double> SA,
                std::span<const int> IA, std::span<const double> b, std::span<const double> x,
                std::span<double> r, Survey* survey = nullptr, bool padded = false);

// Examines the pattern IA of n unknowns for the plan by diagonals, unless
// it is the pattern examined last (a nonzero stamp that is the one of the
// pattern examined last names that pattern).
void plan_diagonals(BandDiagonals& d, int n, std::span<const int> IA, long stamp);

// The couplings of the system into the diagonals of the plan for solve
// number `solve`: when the one before filled the values, the first
// `changed` of `rows` (unless -1 of them) are those whose couplings may differ.
void fill_diagonals(BandDiagonals& d, int n, std::span<const double> SA, std::span<const int> IA,
                    long solve, std::span<const int> rows, int changed);

// Columns of G stored a block for a band width: a multiple of four, those
// past the width zero.
inline int stored_columns(int width) {
    return (width + 3) / 4 * 4;
}

// The shape of one substitution pass over blocks of eight rows.
struct PassShape {
    int blocks = 0;   // blocks of eight rows
    int width = 0;    // the band width of the pass
    int columns = 0;  // columns of G stored a block, stored_columns(width)
    int stored = 0;   // values stored a block: 64 of D, 8 a column of G
};

inline PassShape pass_shape(int n, int width) {
    return {(n + 7) / 8, width, stored_columns(width), 64 + 8 * stored_columns(width)};
}

// w(t) of block k: forward 8 k - width + t, backward 8 k + 7 + width - t.
[[gnu::always_inline]] inline std::ptrdiff_t coupled_first(int k, int width, bool backward) {
    return backward ? 8 * std::ptrdiff_t{k} + 7 + width : 8 * std::ptrdiff_t{k} - width;
}

// The residual and correction in f.r: reach zeros before them, and their
// blocks of eight on whole cache lines (a block's stores are then read back
// by the next block without delay).
double* work_of(BandedFactors& f);

// The single-precision values of the substitutions in f.w: reach zeros
// before them, their blocks on whole cache lines.
float* single_work_of(BandedFactors& f);

// x := M^-1 x with the factors of set s; v holds the n values of x (room up
// to the end of the last block), w the substitutions' values between
// `reach` zeros before them and as many after the last block; `magnitude`
// about the largest |x(i)| (it sets the scale of the single-precision
// values).
void apply_padded(const BandFactorSet& s, double* v, float* w, int reach, double magnitude);

// Copies the system into band storage and factors it into set s; false on
// a zero or non-finite pivot or a coupling beyond the storage's reach.
bool factor(BandedFactors& f, BandFactorSet& s, int n, std::span<const double> SA,
            std::span<const int> IA);

}  // namespace calvex::band
