/*
 * Stores one solved system with its solution so that an identical one can be recognised. matches
 * compares a key with the stored copy and counts consecutive misses; keep reads that count to
 * decide whether copying is still worthwhile, so matches has to run first for each system. The
 * vectors grow only in reserve.
 */
#include "brisol/transport/kept_solve.h"

#include <algorithm>
#include <cstring>

#include "common/same_bits.h"

namespace brisol {
namespace {

// Bit-for-bit equality of the first `count` values (a NaN equals itself, -0
// differs from 0: the solver would see different bits).
template <class T>
bool same_bits(std::span<const T> a, const std::vector<T>& b, std::size_t count) {
    return a.size() >= count && b.size() == count &&
           (count == 0 || std::memcmp(a.data(), b.data(), count * sizeof(T)) == 0);
}

using common::same_bits;

}  // namespace

std::size_t read_positions(int last, std::size_t size) {
    // A negative last counts as 0: last 5 gives 6 positions, or 4 when size is 4.
    return std::min(std::size_t(std::max(last, 0)) + 1, size);
}

void KeptSolve::reserve(std::size_t positions, std::size_t rows) {
    SA_.reserve(positions);
    IA_.reserve(positions);
    rhs_.reserve(rows);
    x0_.reserve(rows);
    x_.reserve(rows);
    held_ = false;
}

bool KeptSolve::matches(const SolveKey& key) {
    const std::size_t rows = std::size_t(std::max(n_, 0));
    const std::size_t positions = read_positions(key.last, std::min(key.SA.size(), key.IA.size()));
    // The scalars are compared first, so rows, taken from n_, also fits key.n once the arrays are
    // reached.
    const bool same = held_ && key.q == q_ && key.n == n_ && key.last == last_ &&
                      same_bits(key.tol, tol_) && same_bits(key.soltol, soltol_) &&
                      same_bits(key.rhs, rhs_, rows) && same_bits(key.x0, x0_, rows) &&
                      same_bits(key.SA, SA_, positions) && same_bits(key.IA, IA_, positions);
    misses_ = same ? 0 : misses_ + 1;
    return same;
}

void KeptSolve::keep(const SolveKey& key, std::span<const double> x, int code, double error) {
    held_ = false;
    // The third miss in a row stops here with held_ already cleared, so every later matches fails
    // until restart and another keep.
    if (misses_ > MISSES_KEPT) return;
    const std::size_t rows = std::size_t(std::max(key.n, 0));
    const std::size_t positions = read_positions(key.last, std::min(key.SA.size(), key.IA.size()));
    // Within capacity, the assigns below cannot reallocate.
    if (rows > rhs_.capacity() || rows > x0_.capacity() || rows > x_.capacity() ||
        positions > SA_.capacity() || positions > IA_.capacity() || key.rhs.size() < rows ||
        key.x0.size() < rows || x.size() < rows)
        return;
    SA_.assign(key.SA.begin(), key.SA.begin() + std::ptrdiff_t(positions));
    IA_.assign(key.IA.begin(), key.IA.begin() + std::ptrdiff_t(positions));
    rhs_.assign(key.rhs.begin(), key.rhs.begin() + std::ptrdiff_t(rows));
    x0_.assign(key.x0.begin(), key.x0.begin() + std::ptrdiff_t(rows));
    x_.assign(x.begin(), x.begin() + std::ptrdiff_t(rows));
    q_ = key.q, n_ = key.n, last_ = key.last;
    tol_ = key.tol, soltol_ = key.soltol;
    code_ = code, error_ = error;
    // Set last, once key and solution are both complete.
    held_ = true;
}

}  // namespace brisol
