// Vector kernels over plain arrays, each compiled for the wide registers and
// for the baseline (common/simd.h): the path of the run picks one; both give
// the same values.
#pragma once

#include <cstddef>

namespace common::simd {

/// The largest |x(i)|, i < n (a value that is not a number is passed over).
double largest_magnitude(const double* x, int n);
double largest_magnitude_wide(const double* x, int n);
double largest_magnitude_plain(const double* x, int n);

/// x += dx over n values; `change` the largest |dx(i)| and `xmax` the
/// largest |x(i)| after it; the new x also into `copy` when not null.
void add_step(double* x, const double* dx, int n, double& change, double& xmax, double* copy);
void add_step_wide(double* x, const double* dx, int n, double& change, double& xmax, double* copy);
void add_step_plain(double* x, const double* dx, int n, double& change, double& xmax, double* copy);

/// The largest |a(i) - b(i)| / |b(i)|, i < n (a quotient that is not a
/// number is passed over), while it stays below `bound`; once the largest
/// so far reaches `bound` (the values are taken by blocks), that largest so
/// far, which is then at least `bound`.
double largest_relative_difference(const double* a, const double* b, int n, double bound);
double largest_relative_difference_wide(const double* a, const double* b, int n, double bound);
double largest_relative_difference_plain(const double* a, const double* b, int n, double bound);

/// The index of the first value of x(0 .. n-1) that is not finite (a NaN or
/// an Infinity), -1 when all are. Blocks of values are tested without a
/// branch on their exponent bits.
long first_not_finite(const double* x, std::size_t n);
long first_not_finite_wide(const double* x, std::size_t n);
long first_not_finite_plain(const double* x, std::size_t n);

}  // namespace common::simd
