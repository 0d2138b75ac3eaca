// Sparse products, preconditioners, norms and the biconjugate-gradient solvers.
//
// The solvers perform the products and the preconditioner inline on the
// caller's contiguous arrays and allocate nothing: they run for every flow
// iteration and every transport equation of every part time step.
//
// LBCGSOLVE preconditions with M = (P + L) P^-1 (P + U), L and U the strictly
// lower and upper entries of A itself and P the pivots of the modified
// incomplete factorisation: P_i = a_ii - sum over k < i of a_ik (a_ki + f_k) /
// P_k, f_k the other upper entries of row k (the fill that a full
// factorisation would make, kept on the diagonal so that M keeps A's row
// sums). On the seven-point rows of flow and transport this is the modified
// incomplete LU (on a symmetric matrix Cholesky) factorisation. On a
// symmetric matrix the biconjugate-gradient iteration with r~ = r is the
// conjugate-gradient iteration, which then runs without the shadow vectors.
// A symmetric matrix of at most seven-point rows runs in banded form, one
// copy of its entries, the entry to the next row apart, so that each
// triangular sweep carries the coupling to the neighbouring row in a
// register; its iteration (Eisenstat's form) makes two sweeps and no product
// with A, the step x += alpha p sharing its pass with the backward sweep.
#include "brisol/flowsolution/sparse_solver.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "brisol/model/listing.h"
#include "common/console.h"
#include "common/edit_format.h"
#include "common/row_indexed_sparse.h"
#include "common/same_bits.h"
#include "common/stop.h"
#include "common/utility_routines.h"

namespace brisol {

namespace {

constexpr double TINY = 1.0E-100;  // guard of the coefficients beta and alpha

// A storage whose first start pointer is not n + 2 indexes every row wrongly:
// report it, wait for a line and stop.
void check_start_pointer(std::span<const int> IA, int n, const char* routine) {
    if (!IA.empty() && IA[0] == n + 2) return;
    common::console::write_line(std::string(" Mismatch vector IA in ") + routine);
    wait_for_line();
    common::stop_run(common::EXIT_ERROR);
}

inline void product(std::span<const double> SA, std::span<const int> IA, std::span<const double> x,
                    std::span<double> b, int n) {
    common::row_indexed_product(SA, IA, x, b, n);
}

inline void transposed_product(std::span<const double> SA, std::span<const int> IA,
                               std::span<const double> x, std::span<double> b, int n) {
    common::row_indexed_transposed_product(SA, IA, x, b, n);
}

inline double dot(std::span<const double> a, std::span<const double> b, int n) {
    double s = 0.0;
    for (int i = 0; i < n; ++i) s += a[i] * b[i];
    return s;
}

inline double offset_of(std::span<const double> offset, int useOffset, int i) {
    return useOffset > 0 ? offset[i] : 0.0;
}

common::NanReport nan_report(State& st) {
    return common::NanReport{st.units, st.STEUERCOM.LSTUNIT, st.STEUERCOM.SUPPRESS};
}

void check_sizes(int n, std::span<const double> b, std::span<const double> x, const SolverWork& w) {
    const auto need = static_cast<std::size_t>(std::max(n, 0));
    VERIFY(b.size() >= need && x.size() >= need && w.p.size() >= need && w.pt.size() >= need &&
               w.r.size() >= need && w.rt.size() >= need && w.z.size() >= need &&
               w.zt.size() >= need,
           "solver vectors shorter than the system");
}

// What both solvers share: one biconjugate-gradient iteration loop with the
// largest-change test; `itol_test` adds the norm test of LINBCGU (it returns
// true on convergence and may be empty).
template <class NormTest>
void bicg_iterations(State& st, int n, std::span<const double> b, std::span<double> x,
                     std::span<const double> SA, std::span<const int> IA, int& code,
                     const SolverWork& w, double tolAbs, double& xMax, double& dxMax, double xLimit,
                     int itmax, int kc, std::span<const double> offset, int useOffset,
                     const char* nan_name, NormTest itol_test) {
    check_start_pointer(IA, n, "DSPRSAX");
    product(SA, IA, x, w.r, n);
    for (int i = 0; i < n; ++i) {
        w.r[i] = b[i] - w.r[i];
        w.rt[i] = w.r[i];
        w.z[i] = w.r[i] / SA[i];
    }
    const common::NanReport report = nan_report(st);
    double rho_prev = 0.0;
    for (int k = 1;; ++k) {
        for (int i = 0; i < n; ++i) w.zt[i] = w.rt[i] / SA[i];
        const double rho = dot(w.z, w.rt, n);
        if (k == 1) {
            std::copy_n(w.z.begin(), n, w.p.begin());
            std::copy_n(w.zt.begin(), n, w.pt.begin());
        } else {
            const double beta = std::abs(rho_prev) > TINY ? rho / rho_prev : 0.0;
            for (int i = 0; i < n; ++i) {
                w.p[i] = beta * w.p[i] + w.z[i];
                w.pt[i] = beta * w.pt[i] + w.zt[i];
            }
        }
        rho_prev = rho;
        check_start_pointer(IA, n, "DSPRSAX");
        product(SA, IA, w.p, w.z, n);
        const double sigma = dot(w.z, w.pt, n);
        const double alpha = std::abs(sigma) > TINY ? rho / sigma : 0.0;
        check_start_pointer(IA, n, "DSPRSTX");
        transposed_product(SA, IA, w.pt, w.zt, n);
        dxMax = 0.0;
        xMax = 0.0;
        for (int i = 0; i < n; ++i) {
            const double x_old = x[i];
            x[i] = alpha * w.p[i] + x_old;
            bool found = false;
            common::NANCHECK(report, 8, 0, 0, 1, 0, 0.0, x[i], nan_name, found, kc, i + 1);
            if (found) {
                code = -88888;
                return;
            }
            dxMax = std::max(dxMax, std::abs(x[i] - x_old));
            xMax = std::max(xMax, std::abs(x[i] + offset_of(offset, useOffset, i)));
            w.r[i] -= alpha * w.z[i];
            w.rt[i] -= alpha * w.zt[i];
        }
        for (int i = 0; i < n; ++i) w.z[i] = w.r[i] / SA[i];
        const bool converged =
            dxMax < tolAbs || (xMax < xLimit && dxMax < xMax / 100.0) || itol_test(alpha);
        if (k <= itmax) {
            if (converged) {
                code = k;
                return;
            }
            continue;
        }
        code = dxMax <= tolAbs ? itmax + 1 : -itmax;
        return;
    }
}

// Diagonal system: x = b / diag and the largest magnitude of x (+ offset).
void diagonal_solve(int n, std::span<const double> b, std::span<double> x,
                    std::span<const double> SA, double& xMax, std::span<const double> offset,
                    int useOffset) {
    xMax = 0.0;
    for (int i = 0; i < n; ++i) {
        x[i] = b[i] / SA[i];
        xMax = std::max(xMax, std::abs(x[i] + offset_of(offset, useOffset, i)));
    }
}

// Weight of the dropped fill on the pivots: all of it (the modified
// incomplete factorisation, which keeps the row sums of A).
constexpr double FILL_WEIGHT = 1.0;

// What the factorisation learnt of the matrix.
struct Shape {
    bool symmetric = true;  // a_ij = a_ji for every stored entry
    bool ordered = true;    // every row holds its lower entries before its upper ones
};

// Pivots P (stored inverted) of M = (P + L) P^-1 (P + U). A pivot that would
// change sign or shrink below a hundredth of its diagonal (a matrix far from
// an M-matrix) is the diagonal itself, the Jacobi preconditioner of that row.
// The dropped fill of a marked saturation (SolverWork::saturation) is not lumped.
Shape factorise(std::span<const double> SA, std::span<const int> IA, int n,
                const SolverWork& w) {
    Shape shape;
    const std::span<double> pinv = w.pivots;
    const std::span<const unsigned char> marked = w.saturation;
    const bool marks = marked.size() >= std::size_t(std::max(n, 0));
    long long lower = 0, upper = 0;
    for (int i = 0; i < n; ++i) {
        double d = SA[i];
        bool seen_upper = false;
        const bool lumps = !marks || marked[std::size_t(i)] == 0;
        for (int k = IA[i]; k < IA[i + 1]; ++k) {
            const int j = IA[k - 1] - 1;
            if (j > i) {
                seen_upper = true;
                ++upper;
                continue;
            }
            if (j == i) {
                shape.symmetric = shape.ordered = false;
                continue;
            }
            if (seen_upper) shape.ordered = false;
            ++lower;
            // Row j: its entry in column i and the sum of its other upper entries.
            const double a = SA[k - 1];
            double aji = 0.0, fill = 0.0;
            bool found = false;
            for (int kk = IA[j]; kk < IA[j + 1]; ++kk) {
                const int c = IA[kk - 1] - 1;
                if (c == i) {
                    aji = SA[kk - 1];
                    found = true;
                } else if (c > j && lumps && (!marks || marked[std::size_t(c)] == 0)) {
                    fill += SA[kk - 1];
                }
            }
            if (!found || aji != a) shape.symmetric = false;
            d -= a * pinv[j] * (aji + FILL_WEIGHT * fill);
        }
        const double diag = SA[i];
        if (!(d * diag > 0.0) || std::abs(d) < 0.01 * std::abs(diag)) d = diag;
        pinv[i] = 1.0 / d;
    }
    if (lower != upper) shape.symmetric = false;
    return shape;
}

// The magnitudes of the start vector and residual that the end test is
// measured against, row by row: xi = |x_i + offset_i|, aii the diagonal,
// ri the residual.
struct StartSums {
    double xstart = 0.0, dmax = 0.0, rmax = 0.0, rsum = 0.0, rounding = 0.0;

    void add(double xi, double aii, double ri) {
        xstart = std::max(xstart, xi);
        dmax = std::max(dmax, std::abs(aii));
        rmax = std::max(rmax, std::abs(ri));
        rsum += std::abs(ri);
        rounding += std::abs(aii) * std::max(xi, 1.0);
    }
};

// A symmetric matrix in the work's banded arrays, one copy of its entries:
// up to two entries above the diagonal besides a_i,i+1 (`further`, its first
// 2 n values, with their 0-based columns in `further_column`), the pivots P
// (not inverted, the next n values; a kernel forms 1 / P_i where it reads
// it, the bits a stored inverse would hold, off the chain of dependent rows)
// and the entry a_i,i+1 of each row (the last n values). An entry below the
// diagonal other than a_i,i-1 is the upper entry of its column's row:
// `further_column` holds besides the upper columns, for two slots of each
// row, 2 j + s, the slot s of row j holding it (FurtherColumns). An empty
// upper slot holds 0 and column n - 1, an empty lower slot
// names slot 0 of row n - 1 (which has no entry above the diagonal, so that
// it reads 0 times a value the sweeps keep finite). `next` holds the vector
// w = (P + U) p of the iteration: the caller may use it between solves,
// while the factorisation stays for the next solve (rows_of_kept_shape). The
// seven-point rows of single-phase flow fit.
constexpr int BAND_SLOTS = 2;

struct Banded {
    const double* diag;
    const double* next;
    const double* fu;  // upper pairs
    FurtherColumns col;  // their columns; lower pairs: 2 j + slot of the upper pair of row j
    const double* P;   // pivots
    double* w;         // (P + U) p
    int n;
};

Banded banded_of(std::span<const double> SA, const SolverWork& w, int n) {
    const std::size_t nn = std::size_t(std::max(n, 0));
    const std::size_t half = std::size_t(BAND_SLOTS) * nn;
    return {SA.data(),
            w.further.data() + half + nn,
            w.further.data(),
            FurtherColumns{w.further_column.data(), nn},
            w.further.data() + half,
            w.next.data(),
            n};
}

// The second upper column and lower slot of row i where its range is known
// (FurtherColumns): UP2, LOW2 that the row lies where they are stored.
template <bool UP2>
[[gnu::always_inline]] inline int upper1_of(const Banded& m, std::size_t i) {
    return UP2 ? m.col.v[m.col.n + i] : int(m.col.n) - 1;
}
template <bool LOW2>
[[gnu::always_inline]] inline unsigned lower1_of(const Banded& m, std::size_t i) {
    return LOW2 ? unsigned(m.col.v[3 * m.col.n + i]) : unsigned(2 * (m.col.n - 1));
}

// Calls row.template operator()<UP2, LOW2>(i) for the rows in increasing
// order (or, with `down`, in decreasing order), UP2 and LOW2 telling whether
// the row's second upper column and lower slot are stored: the kernels read
// them without a test a row.
template <bool down = false, class Row>
[[gnu::always_inline]] inline void each_banded_row(const Banded& m, Row&& row) {
    const int n = m.n;
    const int ue = std::clamp(m.col.upper_end(), 0, n), lb = std::clamp(m.col.lower_begin(), 0, n);
    const auto range = [&]<bool UP2, bool LOW2>(int begin, int end) __attribute__((always_inline)) {
        if constexpr (down)
            for (int i = end - 1; i >= begin; --i) row.template operator()<UP2, LOW2>(i);
        else
            for (int i = begin; i < end; ++i) row.template operator()<UP2, LOW2>(i);
    };
    const int a = std::min(ue, lb), b = std::max(ue, lb);
    if constexpr (down) {
        range.template operator()<false, true>(b, n);
        if (ue > lb)
            range.template operator()<true, true>(a, b);
        else
            range.template operator()<false, false>(a, b);
        range.template operator()<true, false>(0, a);
    } else {
        range.template operator()<true, false>(0, a);
        if (ue > lb)
            range.template operator()<true, true>(a, b);
        else
            range.template operator()<false, false>(a, b);
        range.template operator()<false, true>(b, n);
    }
}

// The lower entry of slot k of row i and the row it couples to.
// (The lower slots are not negative: as unsigned, their indices need no
// sign extension.)
inline unsigned lower_slot(const Banded& m, std::size_t i, int k) {
    return unsigned(k == 0 ? m.col.lower0(i) : m.col.lower1(i));
}
inline double lower_value(const Banded& m, std::size_t i, int k) {
    return m.fu[lower_slot(m, i, k)];
}
inline std::size_t lower_row(const Banded& m, std::size_t i, int k) {
    return lower_slot(m, i, k) >> 1;
}

// One row of the forward substitution y = (P + L)^-1 v: row i's lower
// couplings read y of the rows before it (in y), its west coupling the
// previous row's value `prev`; `west` moves on to row i's coupling.
template <bool LOW2>
[[gnu::always_inline]] inline double lower_step(const Banded& m, std::size_t si, double v,
                                                const double* y, double& west, double& prev) {
    const unsigned l0 = lower_slot(m, si, 0), l1 = lower1_of<LOW2>(m, si);
    const double t = v - (m.fu[l0] * y[l0 >> 1] + m.fu[l1] * y[l1 >> 1]);
    const double pv = 1.0 / m.P[si];
    const double yi = pv * t - (pv * west) * prev;
    prev = yi;
    west = m.next[si];
    return yi;
}

using common::same_bits;

// The leading rows of SA and IA whose entries stand where the banded arrays
// place them (lower slots, a_i,i-1, a_i,i+1, upper slots, in this order),
// formed into the arrays as factorise_banded forms them, writing only the
// values that change: a confined model with a constant time step hands the
// same matrix to every solve, the iterations of a nonlinear one the same
// rows with other values. A row is taken when its columns are those of its
// slots, its values pass the tests of factorise_banded and its slots hold
// what factorise_banded leaves (empty slots last, columns in range, an
// upper slot's column other than the other's, so that a lower entry's slot
// is the one holding its column). The rows above it are taken already:
// whatever else the arrays held, a row is only taken as it would be formed.
// Adds the row's entries below and above the diagonal to `lower` and `upper`.
[[gnu::noinline]] int rows_of_kept_shape(const double* sa, const int* ia, int n, double* next,
                                         double* fu, const FurtherColumns& cols, double* P,
                                         long long& lower, long long& upper) {
    const int last = n - 1;
    const int empty_lower = 2 * last;
    const auto keep = [](double& slot, double v) {
        if (!same_bits(slot, v)) slot = v;
    };
    for (int i = 0; i < n; ++i) {
        const std::size_t si = std::size_t(i) * BAND_SLOTS;
        int k = ia[i] - 1;
        const int end = ia[i + 1] - 1;
        // The row's next entry in column j, with a value that is stored (non-zero).
        double a = 0.0;
        const auto take = [&](int j) {
            if (k == end || ia[k] != j + 1) return false;
            a = sa[k++];
            return a != 0.0;
        };
        const std::size_t ri = std::size_t(i);
        const int l0 = cols.lower0(ri), l1 = cols.lower1(ri), c0 = cols.upper0(ri),
                  c1 = cols.upper1(ri);
        // The column of upper slot l (2 j + s).
        const auto cu = [&](int l) {
            return (l & 1) ? cols.upper1(std::size_t(l >> 1)) : cols.upper0(std::size_t(l >> 1));
        };
        const bool east_slot = !same_bits(next[i], 0.0);
        const bool upper0 = !same_bits(fu[si], 0.0), upper1 = !same_bits(fu[si + 1], 0.0);
        const unsigned lower_end = unsigned(std::max(2 * i - 2, 0));  // slots of rows j < i - 1
        double d = sa[i];
        int below = 0, above = 0;
        if (l0 != empty_lower) {
            const int j = l0 >> 1;
            if (unsigned(l0) >= lower_end || !take(j) || cu(l0) != i || fu[l0] != a) return i;
            d -= a * (1.0 / P[j]) * (a + FILL_WEIGHT * (next[j] + fu[l0 ^ 1]));
            ++below;
            if (l1 != empty_lower) {
                const int j1 = l1 >> 1;
                if (unsigned(l1) >= lower_end || j1 == j || !take(j1) || cu(l1) != i ||
                    fu[l1] != a)
                    return i;
                d -= a * (1.0 / P[j1]) * (a + FILL_WEIGHT * (next[j1] + fu[l1 ^ 1]));
                ++below;
            }
        } else if (l1 != empty_lower) {
            return i;
        }
        if (i > 0 && !same_bits(next[i - 1], 0.0)) {
            if (!take(i - 1) || next[i - 1] != a) return i;
            d -= a * (1.0 / P[i - 1]) * (a + FILL_WEIGHT * (fu[si - 2] + fu[si - 1]));
            ++below;
        }
        double east = 0.0, u0 = 0.0, u1 = 0.0;
        if (east_slot) {
            if (i == last || !take(i + 1)) return i;
            east = a, ++above;
        }
        if (upper0) {
            if (c0 <= i + 1 || c0 > last || !take(c0)) return i;
            u0 = a, ++above;
            if (upper1) {
                if (c1 <= i + 1 || c1 > last || c1 == c0 || !take(c1)) return i;
                u1 = a, ++above;
            } else if (c1 != last) {
                return i;
            }
        } else if (c0 != last || c1 != last || upper1) {
            return i;
        }
        if (k != end) return i;
        const double diag = sa[i];
        if (!(d * diag > 0.0) || std::abs(d) < 0.01 * std::abs(diag)) d = diag;
        keep(next[i], east);
        keep(fu[si], u0);
        keep(fu[si + 1], u1);
        keep(P[i], d);
        lower += below;
        upper += above;
    }
    return n;
}

// The pivots of a matrix whose entries off the diagonal are those the banded
// arrays hold (a factorisation of the same entries with other diagonals):
// each row's pivot formed from its diagonal as rows_of_kept_shape forms it.
[[gnu::noinline]] void pivots_of_kept_entries(const double* sa, int n, const SolverWork& w) {
    const auto need = std::size_t(n);
    double* fu = w.further.data();
    double* P = fu + BAND_SLOTS * need;
    const double* next = P + need;
    const FurtherColumns cols{w.further_column.data(), need};
    const int empty_lower = 2 * (n - 1);
    double west_inverse = 0.0;  // the previous row's inverse pivot
    for (int i = 0; i < n; ++i) {
        const std::size_t si = std::size_t(i) * BAND_SLOTS;
        const int l0 = cols.lower0(std::size_t(i)), l1 = cols.lower1(std::size_t(i));
        double d = sa[i];
        if (l0 != empty_lower) {
            const int j = l0 >> 1;
            const double a = fu[l0];
            d -= a * (1.0 / P[j]) * (a + FILL_WEIGHT * (next[j] + fu[l0 ^ 1]));
            if (l1 != empty_lower) {
                const int j1 = l1 >> 1;
                const double a1 = fu[l1];
                d -= a1 * (1.0 / P[j1]) * (a1 + FILL_WEIGHT * (next[j1] + fu[l1 ^ 1]));
            }
        }
        if (i > 0 && !same_bits(next[i - 1], 0.0)) {
            const double a = next[i - 1];
            d -= a * west_inverse * (a + FILL_WEIGHT * (fu[si - 2] + fu[si - 1]));
        }
        const double diag = sa[i];
        if (!(d * diag > 0.0) || std::abs(d) < 0.01 * std::abs(diag)) d = diag;
        if (!same_bits(P[i], d)) P[i] = d;
        west_inverse = 1.0 / d;
    }
}

// Gathers the matrix into the banded arrays and forms the pivots of its
// incomplete factorisation as `factorise` does; the rows that keep the
// arrays' shape are formed in place (rows_of_kept_shape). Entries of value 0 are left out. False, with the arrays of no use, when the work has no room for them
// or the matrix is not symmetric or holds more entries than the slots.
// `slot_order` tells whether every row's entries below the diagonal came in
// the order of its slots (lower slots, then a_i,i-1), the order in which
// pivots_of_kept_entries forms the pivots.
[[gnu::noinline]] bool factorise_banded(std::span<const double> SA, std::span<const int> IA, int n,
                      const SolverWork& w, bool& slot_order) {
    slot_order = true;
    const auto need = std::size_t(std::max(n, 0));
    if (n < 1 || n > std::numeric_limits<int>::max() / 2 - 1 || w.next.size() < need ||
        w.further.size() < 2 * BAND_SLOTS * need ||
        w.further_column.size() < 2 * BAND_SLOTS * need + 2)
        return false;
    double* fu = w.further.data();
    double* P = fu + BAND_SLOTS * need;
    double* next = P + need;
    const FurtherColumns cols{w.further_column.data(), need};
    const int last = n - 1;
    const int empty_lower = 2 * last;  // slot 0 of the last row: always empty
    // Non-zero entries above and below the diagonal; each one below has
    // met its partner above (same value, distinct for distinct entries).
    // A row's slots are gathered in registers and stored once; the rows
    // below read them back.
    const double* sa = SA.data();
    const int* ia = IA.data();
    const auto rows = unsigned(n);
    long long lower = 0, upper = 0;
    const int from = rows_of_kept_shape(sa, ia, n, next, fu, cols, P, lower, upper);
    cols.restart_at(from);
    for (int i = from; i < n; ++i) {
        const std::size_t si = std::size_t(i);
        double east = 0.0, u0 = 0.0, u1 = 0.0;
        int c0 = last, c1 = last, l0 = empty_lower, l1 = empty_lower;
        int nu = 0, nl = 0;
        bool west = false;
        double d = sa[i];
        for (int k = ia[i] - 1, end = ia[i + 1] - 1; k < end; ++k) {
            const int j = ia[k] - 1;
            const double a = sa[k];
            if (unsigned(j) >= rows) return false;
            if (j > i) {
                if (a == 0.0) continue;
                ++upper;
                if (j == i + 1) {
                    if (east != 0.0) return false;
                    east = a;
                } else if (nu == 0) {
                    u0 = a, c0 = j, nu = 1;
                } else if (nu == 1 && c0 != j) {
                    u1 = a, c1 = j, nu = 2;
                } else {
                    return false;
                }
                continue;
            }
            if (j == i) return false;
            if (a == 0.0) continue;
            ++lower;
            // Row j's entry in column i (it must be a) and its other upper entries.
            const double* uj = fu + std::size_t(j) * BAND_SLOTS;
            const int ujc[2] = {cols.upper0(std::size_t(j)), cols.upper1(std::size_t(j))};
            double fill = 0.0;
            if (j == i - 1) {
                if (west || next[j] != a) return false;
                west = true;
                fill = uj[0] + uj[1];
            } else {
                if (nl == BAND_SLOTS || (nl == 1 && (l0 >> 1) == j)) return false;
                if (west) slot_order = false;
                int slot = 0;
                if (ujc[0] == i && uj[0] == a)
                    fill = next[j] + uj[1];
                else if (ujc[1] == i && uj[1] == a)
                    fill = next[j] + uj[0], slot = 1;
                else
                    return false;
                (nl == 0 ? l0 : l1) = 2 * j + slot, ++nl;
            }
            d -= a * (1.0 / P[j]) * (a + FILL_WEIGHT * fill);
        }
        next[i] = east;
        fu[si * BAND_SLOTS] = u0, fu[si * BAND_SLOTS + 1] = u1;
        cols.store(si, c0, c1, l0, l1);
        const double diag = sa[i];
        if (!(d * diag > 0.0) || std::abs(d) < 0.01 * std::abs(diag)) d = diag;
        P[i] = d;
    }
    // Every entry below met its own partner above: with as many above as
    // below, every entry above has its partner too.
    return lower == upper;
}

static_assert(BAND_SLOTS == 2, "the kernels below write out two slots each way");

// The start of the iteration in one pass: r = b - A x and then s =
// (P + L)^-1 r in its place, s_i = P_i^-1 (r_i - sum over j < i of a_ij s_j),
// adding the magnitudes of x and r to `sums`. The entry to the previous row
// is the previous row's `next`, its product with x carried over from there,
// its coupling to s in a register, so that a row waits for its predecessor
// by one product.
[[gnu::noinline]] void banded_start(const Banded& m, const double* b, const double* x,
                                    std::span<const double> offset, int useOffset, double* s,
                                    StartSums& sums) {
    const int n = m.n;
    double ax_west = 0.0;            // a_i,i-1 x_i-1
    double yprev = 0.0, west = 0.0;  // s_i-1 and a_i,i-1
    s[n - 1] = 0.0;                  // what the empty lower slots read until the last row
    // The sums in registers: the stores into s might otherwise alias them.
    StartSums local = sums;
    each_banded_row(m, [&]<bool UP2, bool LOW2>(int i) __attribute__((always_inline)) {
        const std::size_t si = std::size_t(i);
        const double* ui = m.fu + si * BAND_SLOTS;
        const int uc[2] = {m.col.upper0(si), upper1_of<UP2>(m, si)};
        const unsigned l0 = lower_slot(m, si, 0), l1 = lower1_of<LOW2>(m, si);
        const double xi = x[i];
        double ax = m.diag[i] * xi + ax_west;
        ax += ui[0] * x[uc[0]] + ui[1] * x[uc[1]] + m.fu[l0] * x[l0 >> 1] + m.fu[l1] * x[l1 >> 1];
        if (i + 1 < n) ax += m.next[i] * x[i + 1];
        ax_west = m.next[i] * xi;
        const double ri = b[i] - ax;
        local.add(std::abs(xi + offset_of(offset, useOffset, i)), m.diag[i], ri);
        s[i] = lower_step<LOW2>(m, si, ri, s, west, yprev);
    });
    sums = local;
}

// The conjugate-gradient iteration on the banded arrays runs in Eisenstat's
// form, two sweeps an iteration and no product with A: with A = (P + L) +
// (P + U) + (D - 2 P), s = (P + L)^-1 r, z = (P + U)^-1 P s = M^-1 r and
// w = (P + U) p, the step's q = A p gives g = (P + L)^-1 q = p + h,
// h = (P + L)^-1 (w + (D - 2 P) p), and r . z = s . P s, p . q = w . g. The
// iterates are those of the plain iteration, up to rounding.

// The backward sweep: with `step`, first x += alpha p and s -= alpha (p + h)
// row by row (the step of the iteration before); then z = (P + U)^-1 P s
// into h, z_i = s_i - P_i^-1 sum over j > i of a_ij z_j. Returns s . P s;
// dxMax the largest change of x, NaN when an unknown became NaN.
template <bool step>
[[gnu::noinline]] double banded_backward(const Banded& m, double alpha, const double* p,
                                         double* x, double* s, double* h, double& dxMax) {
    double rho = 0.0, znext = 0.0, dx = 0.0;
    bool nan = false;
    // Row i; its a_i,i+1 is `next` (0 for the last row).
    each_banded_row<true>(m, [&]<bool UP2, bool LOW2>(int i) __attribute__((always_inline)) {
        double si = s[i];
        if constexpr (step) {
            const double pi = p[i];
            const double x_old = x[i];
            const double xi = alpha * pi + x_old;
            x[i] = xi;
            nan |= std::isnan(xi);
            dx = std::max(dx, std::abs(xi - x_old));
            si -= alpha * (pi + h[i]);
            s[i] = si;
        }
        const double* ui = m.fu + std::size_t(i) * BAND_SLOTS;
        const int uc[2] = {m.col.upper0(std::size_t(i)), upper1_of<UP2>(m, std::size_t(i))};
        const double t = ui[0] * h[uc[0]] + ui[1] * h[uc[1]];
        const double pv = 1.0 / m.P[i];
        const double zi = (si - pv * t) - (pv * m.next[i]) * znext;
        h[i] = zi;
        znext = zi;
        rho += (m.P[i] * si) * si;
    });
    dxMax = nan ? std::numeric_limits<double>::quiet_NaN() : dx;
    return rho;
}

// The forward sweep: p = z + beta p (z held in h; with `first`, p = z),
// w = P s + beta w, and then h = (P + L)^-1 (w + (D - 2 P) p) in place of z.
// Returns w . (p + h), the step's p . A p.
template <bool first>
[[gnu::noinline]] double banded_forward_step(const Banded& m, double beta, const double* s,
                                             double* p, double* h) {
    double* w = m.w;
    double sigma = 0.0, hprev = 0.0, west = 0.0;
    each_banded_row(m, [&]<bool UP2, bool LOW2>(int i) __attribute__((always_inline)) {
        const std::size_t si = std::size_t(i);
        const double Pi = m.P[i];
        double pi = h[i], wi = Pi * s[i];
        if constexpr (!first) {
            pi += beta * p[i];
            wi += beta * w[i];
        }
        p[i] = pi;
        w[i] = wi;
        const double v = wi + (m.diag[i] - 2.0 * Pi) * pi;
        const double hi = lower_step<LOW2>(m, si, v, h, west, hprev);
        h[i] = hi;
        sigma += wi * (pi + hi);
    });
    return sigma;
}

// The residual r = (P + L) s of the rows, formed row by row for the end
// test: true in `rows` when every row's |r_i| lies below `limit` or
// `rowlimit` times its diagonal, in `sum` when besides the residuals' sum
// lies below `sumlimit` (tested only with `summed`). The pass ends at the
// first row out of balance, where neither can hold.
[[gnu::noinline]] void banded_balance(const Banded& m, const double* s, double limit,
                                      double rowlimit, bool summed, double sumlimit, bool& rows,
                                      bool& sum) {
    const int n = m.n;
    rows = sum = false;
    double total = 0.0, west = 0.0;  // a_i,i-1 s_i-1
    for (int i = 0; i < n; ++i) {
        const std::size_t si = std::size_t(i);
        const double r = m.P[i] * s[i] + west +
                         (lower_value(m, si, 0) * s[lower_row(m, si, 0)] +
                          lower_value(m, si, 1) * s[lower_row(m, si, 1)]);
        west = m.next[i] * s[i];
        const double ri = std::abs(r);
        if ((ri > limit) & (ri > rowlimit * std::abs(m.diag[i]))) return;
        total += r;
    }
    rows = true;
    sum = !summed || std::abs(total) <= sumlimit;
}

// z = M^-1 r: forward through the lower entries, back through the upper
// ones; returns z . r (the back sweep forms it on the way).
double precondition(std::span<const double> SA, std::span<const int> IA, int n,
                    std::span<const double> pinv, std::span<const double> r, std::span<double> z,
                    bool ordered) {
    const double* sa = SA.data();
    const int* ia = IA.data();
    const double* pv = pinv.data();
    double* zz = z.data();
    for (int i = 0; i < n; ++i) {
        double s = r[i];
        const int end = ia[i + 1] - 1;
        if (ordered) {
            for (int k = ia[i] - 1; k < end; ++k) {
                const int j = ia[k] - 1;
                if (j > i) break;
                s -= sa[k] * zz[j];
            }
        } else {
            for (int k = ia[i] - 1; k < end; ++k) {
                const int j = ia[k] - 1;
                if (j < i) s -= sa[k] * zz[j];
            }
        }
        zz[i] = s * pv[i];
    }
    double zr = 0.0;
    for (int i = n - 1; i >= 0; --i) {
        double s = 0.0;
        const int begin = ia[i] - 1;
        if (ordered) {
            for (int k = ia[i + 1] - 2; k >= begin; --k) {
                const int j = ia[k] - 1;
                if (j < i) break;
                s += sa[k] * zz[j];
            }
        } else {
            for (int k = begin; k < ia[i + 1] - 1; ++k) {
                const int j = ia[k] - 1;
                if (j > i) s += sa[k] * zz[j];
            }
        }
        zz[i] -= s * pv[i];
        zr += zz[i] * r[i];
    }
    return zr;
}

// q = A p; returns q . p.
double product_dot(std::span<const double> SA, std::span<const int> IA, int n,
                   std::span<const double> p, std::span<double> q) {
    const double* sa = SA.data();
    const int* ia = IA.data();
    const double* pp = p.data();
    double qp = 0.0;
    for (int i = 0; i < n; ++i) {
        double s = sa[i] * pp[i];
        const int end = ia[i + 1] - 1;
        for (int k = ia[i] - 1; k < end; ++k) s += sa[k] * pp[ia[k] - 1];
        q[i] = s;
        qp += s * pp[i];
    }
    return qp;
}

// z = M^-T r = (P + L^T)^-1 P (P + U^T)^-1 r, by columns (z starts as r):
// forward through the upper entries, then back through the lower ones.
void precondition_transposed(std::span<const double> SA, std::span<const int> IA, int n,
                             std::span<const double> pinv, std::span<const double> r,
                             std::span<double> z) {
    std::copy_n(r.begin(), n, z.begin());
    for (int i = 0; i < n; ++i) {
        z[i] *= pinv[i];
        const double zi = z[i];
        for (int k = IA[i]; k < IA[i + 1]; ++k) {
            const int j = IA[k - 1] - 1;
            if (j > i) z[j] -= SA[k - 1] * zi;
        }
    }
    for (int i = n - 1; i >= 0; --i) {
        const double zi = z[i];
        for (int k = IA[i]; k < IA[i + 1]; ++k) {
            const int j = IA[k - 1] - 1;
            if (j < i) z[j] -= SA[k - 1] * zi * pinv[j];
        }
    }
}

// x += alpha p and r -= alpha q; returns the largest change of x, NaN when
// an unknown became NaN.
double update(int n, double alpha, std::span<const double> p, std::span<const double> q,
              std::span<double> x, std::span<double> r) {
    double dxMax = 0.0;
    bool nan = false;
    for (int i = 0; i < n; ++i) {
        const double x_old = x[i];
        const double xi = alpha * p[i] + x_old;
        x[i] = xi;
        nan |= std::isnan(xi);
        dxMax = std::max(dxMax, std::abs(xi - x_old));
        r[i] -= alpha * q[i];
    }
    return nan ? std::numeric_limits<double>::quiet_NaN() : dxMax;
}

// The largest magnitude of x (plus the offset when it is used).
double magnitude(int n, std::span<const double> x, std::span<const double> offset,
                 int useOffset) {
    double m = 0.0;
    for (int i = 0; i < n; ++i) m = std::max(m, std::abs(x[i] + offset_of(offset, useOffset, i)));
    return m;
}

// True when every row's residual lies below `limit` or `rowlimit` times its diagonal.
bool rows_balanced(int n, std::span<const double> r, std::span<const double> SA, double limit,
                   double rowlimit) {
    bool unbalanced = false;
    for (int i = 0; i < n; ++i) {
        const double ri = std::abs(r[i]);
        unbalanced |= (ri > limit) & (ri > rowlimit * std::abs(SA[i]));
    }
    return !unbalanced;
}

// True when the residuals' sum, what the rows together leave unbalanced,
// lies below `limit`.
bool sum_balanced(int n, std::span<const double> r, double limit) {
    double sum = 0.0;
    for (int i = 0; i < n; ++i) sum += r[std::size_t(i)];
    return std::abs(sum) <= limit;
}

// What the end test measures against, from the start vector and residual.
struct EndLimits {
    double rlimit = 0.0, rowlimit = 0.0, sumlimit = 0.0, xstart = 0.0;
};

EndLimits end_limits(const StartSums& s, double tolAbs, double throughput) {
    EndLimits e;
    e.xstart = s.xstart;
    // The residual of a row is small enough below the start residual's
    // largest value times the reduction, where the rows' rounding (a relative
    // 1e-13 of the unknowns' magnitude) hides it, or below the flow that a
    // tenth of the change tolerance in the row's own unknown drives.
    e.rlimit = std::max(SOLVER_RESIDUAL_REDUCTION * s.rmax,
                        1.0E-13 * s.dmax * std::max(s.xstart, 1.0));
    e.rowlimit = SOLVER_ROW_RESIDUAL * tolAbs;
    // The residuals' sum is the system's imbalance (the face terms of a
    // symmetric system cancel in it): small against the throughput, the
    // caller's or half the start residual's magnitudes, or down to the rows'
    // rounding.
    e.sumlimit =
        std::max(SOLVER_SUM_RESIDUAL * std::max(0.5 * s.rsum, throughput), 1.0E-13 * s.rounding);
    return e;
}

// The change test of an iteration and the magnitude of x it needs: the
// magnitude moves by at most the change of each iteration, so that it is
// formed anew only where it may have fallen below the bound.
struct ChangeTest {
    double xmax_known = 0.0, drift = 0.0;

    bool passes(int n, std::span<const double> x, std::span<const double> offset, int useOffset,
                double dxMax, double tolAbs, double xLimit) {
        drift += dxMax;
        if (xLimit > 0.0 && xmax_known - drift < xLimit) {
            xmax_known = magnitude(n, x, offset, useOffset);
            drift = 0.0;
        }
        const bool relative = drift == 0.0 && xmax_known < xLimit && dxMax < xmax_known / 100.0;
        return dxMax < tolAbs || relative;
    }
    double xmax(int n, std::span<const double> x, std::span<const double> offset,
                int useOffset) const {
        return drift == 0.0 ? xmax_known : magnitude(n, x, offset, useOffset);
    }
};

// Reports the first unknown that became NaN and sets code -88888.
void report_nan(State& st, int n, std::span<const double> x, std::span<const double> offset,
                int useOffset, int kc, int& code, double& xMax) {
    int at = 0;
    while (!std::isnan(x[std::size_t(at)])) ++at;
    bool found = false;
    common::NANCHECK(nan_report(st), 8, 0, 0, 1, 0, 0.0, x[std::size_t(at)], "vector_x", found, kc,
                     at + 1);
    xMax = magnitude(n, x, offset, useOffset);
    code = -88888;
}

// The conjugate-gradient iteration of LBCGSOLVE on the banded arrays
// (factorised by factorise_banded), in Eisenstat's form. The vectors: x,
// s = (P + L)^-1 r in r, p, and z or h in z.
void banded_iterations(State& st, int n, std::span<const double> b, std::span<double> x,
                       std::span<const double> SA, int& code, const SolverWork& w, double tolAbs,
                       double& xMax, double& dxMax, double xLimit, int itmax, int kc,
                       std::span<const double> offset, int useOffset) {
    const Banded m = banded_of(SA, w, n);
    double* s = w.r.data();
    double* p = w.p.data();
    double* h = w.z.data();
    StartSums sums;
    banded_start(m, b.data(), x.data(), offset, useOffset, s, sums);
    const EndLimits e = end_limits(sums, tolAbs, w.throughput);
    h[n - 1] = 0.0;  // what the empty slots of the last row read in the first sweep
    double rho = banded_backward<false>(m, 0.0, p, x.data(), s, h, dxMax);
    ChangeTest change_test{e.xstart, 0.0};
    double rho_prev = 0.0;
    for (int k = 1;; ++k) {
        const double beta = k == 1 ? 0.0 : std::abs(rho_prev) > TINY ? rho / rho_prev : 0.0;
        const double sigma = k == 1 ? banded_forward_step<true>(m, 0.0, s, p, h)
                                    : banded_forward_step<false>(m, beta, s, p, h);
        rho_prev = rho;
        const double alpha = std::abs(sigma) > TINY ? rho / sigma : 0.0;
        // The step runs in the backward sweep of the next preconditioning
        // (of no use only after the last iteration).
        rho = banded_backward<true>(m, alpha, p, x.data(), s, h, dxMax);
        if (std::isnan(dxMax)) {
            report_nan(st, n, x, offset, useOffset, kc, code, xMax);
            return;
        }
        const bool last = k > itmax;
        // The residual is tested where the change test passes (or at the
        // end); the symmetric system also closes its summed residual before
        // it ends early.
        const bool change = change_test.passes(n, x, offset, useOffset, dxMax, tolAbs, xLimit);
        bool balanced = false, summed = false;
        if (change || last)
            banded_balance(m, s, e.rlimit, e.rowlimit, change, e.sumlimit, balanced, summed);
        const bool closed = change && balanced && summed;
        if (closed || last) {
            xMax = change_test.xmax(n, x, offset, useOffset);
            code = !last ? k : (dxMax <= tolAbs && balanced ? itmax + 1 : -itmax);
            return;
        }
    }
}

// The preconditioned (bi)conjugate-gradient iteration of LBCGSOLVE on the
// row storage.
void row_iterations(State& st, int n, std::span<const double> b, std::span<double> x,
                    std::span<const double> SA, std::span<const int> IA, int& code,
                    const SolverWork& w, double tolAbs, double& xMax, double& dxMax,
                    double xLimit, int itmax, int kc, std::span<const double> offset,
                    int useOffset) {
    VERIFY(w.pivots.size() >= std::size_t(n), "solver pivots shorter than the system");
    const Shape shape = factorise(SA, IA, n, w);
    product(SA, IA, x, w.r, n);
    StartSums sums;
    for (int i = 0; i < n; ++i) {
        w.r[i] = b[i] - w.r[i];
        sums.add(std::abs(x[i] + offset_of(offset, useOffset, i)), SA[i], w.r[i]);
    }
    const EndLimits e = end_limits(sums, tolAbs, w.throughput);
    const bool cg = shape.symmetric;
    // The shadow vectors serve a non-symmetric system only.
    VERIFY(cg || (w.pt.size() >= std::size_t(n) && w.rt.size() >= std::size_t(n) &&
                  w.zt.size() >= std::size_t(n)),
           "solver shadow vectors shorter than the system");
    if (!cg) std::copy_n(w.r.begin(), n, w.rt.begin());
    double rho = precondition(SA, IA, n, w.pivots, w.r, w.z, shape.ordered);
    ChangeTest change_test{e.xstart, 0.0};
    double rho_prev = 0.0;
    for (int k = 1;; ++k) {
        if (!cg) {
            precondition_transposed(SA, IA, n, w.pivots, w.rt, w.zt);
            rho = dot(w.z, w.rt, n);
        }
        const double beta = k == 1 ? 0.0 : std::abs(rho_prev) > TINY ? rho / rho_prev : 0.0;
        if (k == 1)
            std::copy_n(w.z.begin(), n, w.p.begin());
        else
            for (int i = 0; i < n; ++i) w.p[i] = beta * w.p[i] + w.z[i];
        if (!cg) {
            if (k == 1)
                std::copy_n(w.zt.begin(), n, w.pt.begin());
            else
                for (int i = 0; i < n; ++i) w.pt[i] = beta * w.pt[i] + w.zt[i];
        }
        rho_prev = rho;
        check_start_pointer(IA, n, "DSPRSAX");
        double sigma = product_dot(SA, IA, n, w.p, w.z);
        if (!cg) {
            sigma = dot(w.z, w.pt, n);
            check_start_pointer(IA, n, "DSPRSTX");
            transposed_product(SA, IA, w.pt, w.zt, n);
        }
        const double alpha = std::abs(sigma) > TINY ? rho / sigma : 0.0;
        dxMax = update(n, alpha, w.p, w.z, x, w.r);
        if (std::isnan(dxMax)) {
            report_nan(st, n, x, offset, useOffset, kc, code, xMax);
            return;
        }
        if (!cg)
            for (int i = 0; i < n; ++i) w.rt[i] -= alpha * w.zt[i];
        const bool last = k > itmax;
        // The residual is tested where the change test passes (or at the end).
        const bool change = change_test.passes(n, x, offset, useOffset, dxMax, tolAbs, xLimit);
        const bool balanced = (change || last) && rows_balanced(n, w.r, SA, e.rlimit, e.rowlimit);
        // A symmetric system also closes its summed residual before it ends early.
        const bool closed = change && balanced && (!cg || sum_balanced(n, w.r, e.sumlimit));
        if (closed || last) {
            xMax = change_test.xmax(n, x, offset, useOffset);
            code = !last ? k : (dxMax <= tolAbs && balanced ? itmax + 1 : -itmax);
            return;
        }
        rho = precondition(SA, IA, n, w.pivots, w.r, w.z, shape.ordered);
    }
}

// The preconditioned (bi)conjugate-gradient iteration of LBCGSOLVE: the
// banded kernels serve a symmetric matrix whose rows fit their slots
// (single-phase flow); any other matrix takes its row storage.
void preconditioned_iterations(State& st, int n, std::span<const double> b, std::span<double> x,
                               std::span<const double> SA, std::span<const int> IA, int& code,
                               const SolverWork& w, double tolAbs, double& xMax, double& dxMax,
                               double xLimit, int itmax, int kc, std::span<const double> offset,
                               int useOffset) {
    FactorNote* const note = w.factored;
    if (w.banded_entries) {
        // The caller's entries stand in the banded arrays: the pivots of
        // their diagonals, unless the matrix is the one factorised last.
        VERIFY(w.saturation.empty() && w.next.size() >= std::size_t(n) &&
                   w.further.size() >= 2 * BAND_SLOTS * std::size_t(n) &&
                   w.further_column.size() >= 2 * BAND_SLOTS * std::size_t(n) + 2,
               "banded solver arrays shorter than the system");
        if (!(note && w.matrix != 0 && note->matrix == w.matrix))
            pivots_of_kept_entries(SA.data(), n, w);
        if (note) *note = FactorNote{w.matrix, w.offdiagonal};
        banded_iterations(st, n, b, x, SA, code, w, tolAbs, xMax, dxMax, xLimit, itmax, kc, offset,
                          useOffset);
        return;
    }
    check_start_pointer(IA, n, "DSPRSAX");
    bool banded = false;
    if (w.saturation.empty() && note && w.matrix != 0 && note->matrix == w.matrix) {
        banded = true;
    } else if (w.saturation.empty() && note && w.offdiagonal != 0 &&
               note->offdiagonal == w.offdiagonal) {
        pivots_of_kept_entries(SA.data(), n, w);
        note->matrix = w.matrix;
        banded = true;
    } else {
        bool slot_order = false;
        banded = w.saturation.empty() && factorise_banded(SA, IA, n, w, slot_order);
        if (note) *note = banded ? FactorNote{w.matrix, slot_order ? w.offdiagonal : 0} : FactorNote{};
    }
    if (banded)
        banded_iterations(st, n, b, x, SA, code, w, tolAbs, xMax, dxMax, xLimit, itmax, kc, offset,
                          useOffset);
    else
        row_iterations(st, n, b, x, SA, IA, code, w, tolAbs, xMax, dxMax, xLimit, itmax, kc, offset,
                       useOffset);
}

}  // namespace

BandedEntries banded_entries(std::span<double> further, std::span<int> further_column, int n) {
    const auto rows = std::size_t(std::max(n, 0));
    if (n < 1 || n > std::numeric_limits<int>::max() / 2 - 1 ||
        further.size() < 2 * BAND_SLOTS * rows ||
        further_column.size() < 2 * BAND_SLOTS * rows + 2)
        return {};
    return {further.data(), FurtherColumns{further_column.data(), rows},
            further.data() + (BAND_SLOTS + 1) * rows, n};
}

void banded_entries_product(std::span<const double> diag, const BandedEntries& e,
                            std::span<const double> x, std::span<double> b, int n) {
    VERIFY(e.n == n && diag.size() >= std::size_t(std::max(n, 0)) &&
               x.size() >= std::size_t(std::max(n, 0)) && b.size() >= std::size_t(std::max(n, 0)),
           "banded product: arrays shorter than the system");
    // An empty slot holds 0 and a column in range: its term adds 0 (at most
    // turning a row's -0 into +0).
    const double* xv = x.data();
    for (int i = 0; i < n; ++i) {
        const std::size_t si = std::size_t(i) * BAND_SLOTS;
        const unsigned l0 = unsigned(e.columns.lower0(std::size_t(i))),
                       l1 = unsigned(e.columns.lower1(std::size_t(i)));
        double s = diag[std::size_t(i)] * xv[i];
        s += e.upper[l0] * xv[l0 >> 1];
        s += e.upper[l1] * xv[l1 >> 1];
        if (i > 0) s += e.east[i - 1] * xv[i - 1];
        if (i + 1 < n) s += e.east[i] * xv[i + 1];
        s += e.upper[si] * xv[unsigned(e.columns.upper0(std::size_t(i)))];
        s += e.upper[si + 1] * xv[unsigned(e.columns.upper1(std::size_t(i)))];
        b[std::size_t(i)] = s;
    }
}

void DSPRSAX(std::span<const double> SA, std::span<const int> IA, std::span<const double> x,
             std::span<double> b, int n, int /*nmax*/) {
    check_start_pointer(IA, n, "DSPRSAX");
    product(SA, IA, x, b, n);
}

void DSPRSTX(std::span<const double> SA, std::span<const int> IA, std::span<const double> x,
             std::span<double> b, int n, int /*nmax*/) {
    check_start_pointer(IA, n, "DSPRSTX");
    transposed_product(SA, IA, x, b, n);
}

void BCGMATVEC(int n, std::span<const double> x, std::span<double> b, int transposed,
               std::span<const int> IA, std::span<const double> SA, int nmax) {
    if (transposed != 0)
        DSPRSTX(SA, IA, x, b, n, nmax);
    else
        DSPRSAX(SA, IA, x, b, n, nmax);
}

void BCGPRECOND(int n, std::span<const double> b, std::span<double> x, std::span<const double> SA) {
    for (int i = 0; i < n; ++i) x[i] = b[i] / SA[i];
}

double VNORM(int n, std::span<const double> x, int itol) {
    if (n <= 0) return 0.0;
    if (std::abs(itol) > 3) {
        double m = 0.0;
        for (int i = 0; i < n; ++i) m = std::max(m, std::abs(x[i]));
        return m;
    }
    return std::sqrt(dot(x, x, n));
}

void LBCGSOLVE(State& st, int n, std::span<const double> b, std::span<double> x,
               std::span<const double> SA, std::span<const int> IA, int& code,
               const SolverWork& work, double tolAbs, double& xMax, double& dxMax, double xLimit,
               int L, int /*nmax*/, int itmax, int kc, std::span<const double> offset,
               int useOffset) {
    const auto need = static_cast<std::size_t>(std::max(n, 0));
    VERIFY(b.size() >= need && x.size() >= need, "solver vectors shorter than the system");
    code = 0;
    xMax = 0.0;
    if (n + 1 >= L) {
        diagonal_solve(n, b, x, SA, xMax, offset, useOffset);
        dxMax = 0.0;
        code = 1;
        return;
    }
    VERIFY(work.p.size() >= need && work.r.size() >= need && work.z.size() >= need,
           "solver vectors shorter than the system");
    preconditioned_iterations(st, n, b, x, SA, IA, code, work, tolAbs, xMax, dxMax, xLimit, itmax,
                              kc, offset, useOffset);
}

void LINBCGU(State& st, int n, std::span<const double> b, std::span<double> x,
             std::span<const double> SA, std::span<const int> IA, int& code, const SolverWork& work,
             double tolAbs, double tol, double& xMax, double& dxMax, double xLimit, int L,
             int /*nmax*/, int itmax, int kc, std::span<const double> offset, int useOffset,
             int itol, int& dryflag, double& err) {
    err = 0.0;
    code = 0;
    xMax = 0.0;
    dxMax = 0.0;
    if (n < 1) return;
    check_sizes(n, b, x, work);
    const STEUERCOM& sc = st.STEUERCOM;
    bool any_rhs = false;
    for (int i = 0; i < n; ++i) {
        if (std::abs(b[i]) > 1.0E-25) any_rhs = true;
        if (std::abs(SA[i]) >= 1.0E-25 || std::abs(b[i]) <= 1.0E-25) continue;
        const std::string record = common::format_line(
            "(A,I5,A,I8,A,1PE12.4,A,1PE12.4,A,I3)",
            {"***** ERROR in SOLVER LINBCGU, kc-array = ", kc, " active cell number= ", i + 1,
             " Main diagonal = ", SA[i], ", right hand side = ", b[i],
             ", dry cell suppression = ", sc.SUPPRESS});
        to_console_then_listing(st, record);
        if (sc.NPhase >= 2 && sc.SUPPRESS > 0 && dryflag == 0) {
            dryflag = -sc.SUPPRESS;
            const char* repeat = " Repeat solving with changed dry cell suppression !";
            to_console_then_listing(st, repeat);
            code = -77777;
            return;
        }
        code = -1;
        wait_for_line();
        return;
    }
    if (!any_rhs) {
        std::fill_n(x.begin(), n, 0.0);
        code = 1;
        return;
    }
    if (n + 1 >= L) {
        diagonal_solve(n, b, x, SA, xMax, offset, 0);
        code = 1;
        return;
    }
    // Reference norms of the chosen test: of b (itol 1), of the preconditioned
    // b (itol 2 and |itol| >= 3); any other itol has none and no norm test.
    double bnrm = 0.0;
    const int mode = std::abs(itol);
    if (mode == 1) {
        bnrm = VNORM(n, b, itol);
    } else if (mode >= 2) {
        BCGPRECOND(n, b, work.z, SA);
        bnrm = VNORM(n, work.z, itol);
    }
    double znrm = 0.0;
    auto norm_test = [&](double alpha) {
        if (bnrm <= 0.0) return false;
        if (mode == 1) {
            err = VNORM(n, work.r, itol) / bnrm;
        } else if (mode == 2) {
            err = VNORM(n, work.z, itol) / bnrm;
        } else {
            const double zm1nrm = znrm;
            znrm = VNORM(n, work.z, itol);
            if (std::abs(zm1nrm - znrm) > 1.0E-14 * znrm) {
                const double dxnrm = std::abs(alpha) * VNORM(n, work.p, itol);
                err = znrm / std::abs(zm1nrm - znrm) * dxnrm;
                const double xnrm = VNORM(n, x, itol);
                if (err <= 0.5 * xnrm)
                    err /= xnrm;
                else
                    err = znrm / bnrm;
            } else {
                err = znrm / bnrm;
            }
        }
        return err <= tol;
    };
    if (mode >= 3) {
        // The norm of the preconditioned start residual opens the change test.
        check_start_pointer(IA, n, "DSPRSAX");
        product(SA, IA, x, work.r, n);
        for (int i = 0; i < n; ++i) work.zt[i] = (b[i] - work.r[i]) / SA[i];
        znrm = VNORM(n, work.zt, itol);
    }
    bicg_iterations(st, n, b, x, SA, IA, code, work, tolAbs, xMax, dxMax, xLimit, itmax, kc, offset,
                    useOffset, "vector x", norm_test);
}

}  // namespace brisol
