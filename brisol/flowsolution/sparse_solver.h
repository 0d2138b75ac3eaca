// Row-indexed sparse storage and the preconditioned biconjugate-gradient
// solver of every linear system of the coupled step.
//
// Storage (1-based in the comments, element [k - 1] holds position k): SA(1..n)
// the diagonal, IA(1) = n + 2, IA(i)..IA(i + 1) - 1 the off-diagonal entries of
// row i with their values in SA and their column numbers in IA.
#pragma once

#include <algorithm>
#include <cstddef>
#include <span>

#include "brisol/model/records.h"

namespace brisol {

/// What the banded arrays of a solver's work hold: the factorisation of the
/// matrix of generation `matrix`, whose entries off the diagonal are those
/// of generation `offdiagonal` (the caller's generations; 0: not known).
struct FactorNote {
    unsigned long long matrix = 0;
    unsigned long long offdiagonal = 0;
};

/// The caller's work vectors of the solver (n doubles each; the SYSVEC vectors).
struct SolverWork {
    std::span<double> p;       ///< search direction
    std::span<double> pt;      ///< shadow search direction
    std::span<double> r;       ///< residual
    std::span<double> rt;      ///< shadow residual
    std::span<double> z;       ///< preconditioned residual; A p during a step
    std::span<double> zt;      ///< preconditioned shadow residual; A^T p~ during a step
    /// Inverse pivots of the incomplete factorisation on the row storage
    /// (the banded arrays hold their own pivots): may be empty where the
    /// caller writes banded entries (banded_entries).
    std::span<double> pivots;
    /// A symmetric system in banded form, which the conjugate-gradient
    /// iteration reads in place of the row storage: up to two entries above
    /// the diagonal besides a_i,i+1 (the first 2 n values of `further`,
    /// their 0-based columns in `further_column`, which then names for up to
    /// two entries below the diagonal the upper entries that hold them, as
    /// FurtherColumns lays them out), the pivots and the entries a_i,i+1
    /// (the other 2 n values of `further`),
    /// and a vector of the iteration (`next`, n values, free between
    /// solves). A solve whose rows have the last one's shape forms their
    /// factorisation in place and keeps what did not change (whatever the
    /// arrays held, the factorisation is the one formed anew). The
    /// seven-point rows of single-phase flow fit; too short for a system:
    /// unused.
    std::span<double> next = {};
    std::span<double> further = {};
    std::span<int> further_column = {};
    /// Throughput (the rows' unit) that the summed residual is measured
    /// against besides the start residual's; 0 where the caller has none.
    double throughput = 0.0;
    /// Two-phase flow systems: per unknown, non-zero where it is the
    /// saturation that a gas row without capillary pressure solves for. The
    /// factorisation drops the fill of such a column or row without lumping it
    /// into a pivot: its storage coupling, lumped into the pressure pivots,
    /// left them far from the pressure rows' own scale and the iteration
    /// without convergence. Empty: no such unknowns.
    std::span<const unsigned char> saturation = {};
    /// Generations of the matrix handed to the solve and of its entries off
    /// the diagonal (0: not known; a caller moves them on whenever they may
    /// change), and where the solver notes what its banded arrays hold (null:
    /// not noted). A solve of the matrix noted takes the factorisation as it
    /// stands; one of the entries off the diagonal noted forms the pivots
    /// alone; any other forms the factorisation and notes its own.
    unsigned long long matrix = 0;
    unsigned long long offdiagonal = 0;
    FactorNote* factored = nullptr;
    /// The caller wrote the matrix's entries off the diagonal into the
    /// banded arrays itself (BandedEntries): SA holds the n diagonals alone
    /// and IA is not read. The solve forms the pivots unless the matrix is
    /// the one noted.
    bool banded_entries = false;
};

/// The further columns of a banded system of n rows in a solver's
/// `further_column` (4 n + 2 values): the first upper entry's column of each
/// row, the second's, the first lower slot's and the second's (n each), and
/// two row bounds. Rows from the first bound on hold no second upper entry
/// and rows before the second bound no second lower one: those slots are
/// empty and their values neither stored nor read, so that the pages of a
/// model's last layer (no entry below it) and first layer (none above it)
/// are never written. An empty upper column is n - 1 (a second upper column
/// n - 1 is read as such and not stored either), an empty lower slot 2 (n - 1).
struct FurtherColumns {
    int* v = nullptr;
    std::size_t n = 0;
    int& upper_end() const { return v[4 * n]; }
    int& lower_begin() const { return v[4 * n + 1]; }
    int upper0(std::size_t i) const { return v[i]; }
    int upper1(std::size_t i) const {
        return int(i) < upper_end() ? v[n + i] : int(n) - 1;
    }
    int lower0(std::size_t i) const { return v[2 * n + i]; }
    int lower1(std::size_t i) const {
        return int(i) >= lower_begin() ? v[3 * n + i] : 2 * (int(n) - 1);
    }
    /// Row i's columns, rows 0..i-1 stored before it (row 0 starts anew).
    void store(std::size_t i, int c0, int c1, int l0, int l1) const {
        const int last = int(n) - 1;
        if (i == 0) upper_end() = 0, lower_begin() = int(n);
        v[i] = c0;
        v[2 * n + i] = l0;
        if (c1 != last) {
            for (std::size_t k = std::size_t(std::max(upper_end(), 0)); k < i; ++k) v[n + k] = last;
            v[n + i] = c1;
            upper_end() = int(i) + 1;
        }
        if (lower_begin() == int(n) && l1 != 2 * last) lower_begin() = int(i);
        if (int(i) >= lower_begin()) v[3 * n + i] = l1;
    }
    /// Rows from `from` on are stored anew, the rows before them stand as
    /// they were read.
    void restart_at(int from) const {
        upper_end() = std::clamp(upper_end(), 0, from);
        lower_begin() = lower_begin() < from ? std::max(lower_begin(), 0) : int(n);
    }
};

/// The entries off the diagonal of a symmetric system of at most seven-point
/// rows in a solver's banded arrays (SolverWork::further, further_column),
/// for a caller that writes them row by row (put_banded_row): per row two
/// entries above the diagonal besides a_i,i+1 (`upper`, their 0-based
/// columns in `columns`, n - 1 where empty), for two entries below the
/// diagonal besides a_i,i-1 the upper entry of its column's row that holds
/// it (the lower slots of `columns`: 2 j + s for slot s of row j; 2 (n - 1)
/// where empty) and a_i,i+1 (`east`). Every empty value is 0. Null where the
/// arrays are shorter than n rows need.
struct BandedEntries {
    double* upper = nullptr;
    FurtherColumns columns;
    double* east = nullptr;
    int n = 0;
};
BandedEntries banded_entries(std::span<double> further, std::span<int> further_column, int n);

/// One row of the system on its way into BandedEntries: its entries are
/// added in increasing column order (add_lower, then add_upper) and stored
/// with store_banded_row. `fits` turns false where they do not fit: a
/// column out of range or on the wrong side, more than two further entries
/// either way, or an entry below the diagonal without its equal partner
/// above it; `unpaired` counts the entries above the diagonal less those
/// below.
struct BandedRow {
    int i = 0, n = 0;
    double east = 0.0, u0 = 0.0, u1 = 0.0;
    int c0 = 0, c1 = 0, l0 = 0, l1 = 0;
    int nu = 0, nl = 0;
    int unpaired = 0;
    bool fits = true;
    BandedRow(const BandedEntries& b, int row)
        : i(row), n(b.n), c0(b.n - 1), c1(b.n - 1), l0(2 * (b.n - 1)), l1(2 * (b.n - 1)) {}
};

/// Entry a of column j < i of the row.
[[gnu::always_inline]] inline void add_lower(const BandedEntries& b, BandedRow& r, int j, double a) {
    --r.unpaired;
    if (!(unsigned(j) < unsigned(r.i))) {
        r.fits = false;
        return;
    }
    if (j == r.i - 1) {
        r.fits &= b.east[j] == a;
        return;
    }
    const std::size_t sj = 2 * std::size_t(j);
    int slot;
    if (b.columns.upper0(std::size_t(j)) == r.i && b.upper[sj] == a)
        slot = int(sj);
    else if (b.columns.upper1(std::size_t(j)) == r.i && b.upper[sj + 1] == a)
        slot = int(sj) + 1;
    else
        slot = -1;
    r.fits &= slot >= 0 && r.nl < 2;
    (r.nl == 0 ? r.l0 : r.l1) = slot;
    ++r.nl;
}

/// Entry a of column j > i of the row.
[[gnu::always_inline]] inline void add_upper(BandedRow& r, int j, double a) {
    ++r.unpaired;
    r.fits &= j > r.i && j < r.n;
    if (j == r.i + 1) {
        r.fits &= r.east == 0.0;
        r.east = a;
    } else if (r.nu == 0) {
        r.u0 = a, r.c0 = j, r.nu = 1;
    } else {
        r.fits &= r.nu == 1;
        r.u1 = a, r.c1 = j, r.nu = 2;
    }
}

/// Stores the row (rows 0..i-1 stored before it); false where it does not
/// fit (nothing is then stored).
[[gnu::always_inline]] inline bool store_banded_row(const BandedEntries& b, const BandedRow& r) {
    if (!r.fits) return false;
    const std::size_t si = 2 * std::size_t(r.i);
    b.east[r.i] = r.east;
    b.upper[si] = r.u0, b.upper[si + 1] = r.u1;
    b.columns.store(std::size_t(r.i), r.c0, r.c1, r.l0, r.l1);
    return true;
}

/// Row i of the system into `b`: its `count` entries off the diagonal with
/// 0-based columns `col` in increasing order and values `v` (none 0), after
/// rows 0..i-1; `unpaired` gains the row's entries above the diagonal less
/// those below (0 after the last row: every entry above has its partner).
/// False where they do not fit (as BandedRow tells).
inline bool put_banded_row(const BandedEntries& b, int i, const int* col, const double* v,
                           int count, long long& unpaired) {
    BandedRow r(b, i);
    for (int e = 0; e < count; ++e) {
        const int j = col[e];
        if (j < i)
            add_lower(b, r, j, v[e]);
        else
            add_upper(r, j, v[e]);
    }
    unpaired += r.unpaired;
    return store_banded_row(b, r);
}

/// b = A x over the n rows of a matrix whose diagonal is `diag` and whose
/// entries off the diagonal lie in `e`: each row's sum in increasing column
/// order, the diagonal first (the order of row_indexed_product; an empty
/// slot's 0 term may turn a row's -0 into +0).
void banded_entries_product(std::span<const double> diag, const BandedEntries& e,
                            std::span<const double> x, std::span<double> b, int n);

/// The solver's end test asks besides the change test that every row's
/// residual |b - A x| lies below SOLVER_RESIDUAL_REDUCTION times the start
/// residual's largest value, or below the flow that SOLVER_ROW_RESIDUAL times
/// the change tolerance in the row's own unknown drives (|a_ii| tolAbs / 10).
inline constexpr double SOLVER_RESIDUAL_REDUCTION = 1.0E-5;
inline constexpr double SOLVER_ROW_RESIDUAL = 0.1;
/// A symmetric system (its face terms cancel when the rows are summed) also
/// asks, before it ends early, that the sum of its residuals, the imbalance of
/// the whole system that the budget books as its discrepancy, lie below
/// SOLVER_SUM_RESIDUAL times the throughput: the larger of the caller's
/// (SolverWork) and the start residual's (half the sum of its magnitudes: the
/// flows that drive the solution from its start vector); or below the rows'
/// rounding.
inline constexpr double SOLVER_SUM_RESIDUAL = 5.0E-5;

/// b = A x over n rows; stops the run when IA(1) is not n + 2.
void DSPRSAX(std::span<const double> SA, std::span<const int> IA, std::span<const double> x,
             std::span<double> b, int n, int nmax);

/// b = A^T x over n rows; stops the run when IA(1) is not n + 2.
void DSPRSTX(std::span<const double> SA, std::span<const int> IA, std::span<const double> x,
             std::span<double> b, int n, int nmax);

/// DSPRSTX when `transposed` is non-zero, else DSPRSAX.
void BCGMATVEC(int n, std::span<const double> x, std::span<double> b, int transposed,
               std::span<const int> IA, std::span<const double> SA, int nmax);

/// x(i) = b(i) / SA(i), i = 1..n.
void BCGPRECOND(int n, std::span<const double> b, std::span<double> x, std::span<const double> SA);

/// |itol| > 3: the largest |x(i)|; otherwise the Euclidean norm (0 for n <= 0).
double VNORM(int n, std::span<const double> x, int itol);

/// Solves A x = b from the start vector x, preconditioned with the incomplete
/// factorisation (P + L) P^-1 (P + U) of A's own entries (conjugate gradients
/// when A is symmetric, else biconjugate gradients). Converged when the
/// largest change dxMax < tolAbs, or xMax < xLimit and dxMax < xMax / 100,
/// and the residual is down (see SOLVER_RESIDUAL_REDUCTION). code:
/// iterations k, itmax + 1 (the last iteration ended with dxMax <= tolAbs and
/// the residual down), -itmax, or
/// -88888 (an unknown became NaN; reported naming equation kc). L = IA(n + 1) - 1.
void LBCGSOLVE(State& st, int n, std::span<const double> b, std::span<double> x,
               std::span<const double> SA, std::span<const int> IA, int& code,
               const SolverWork& work, double tolAbs, double& xMax, double& dxMax, double xLimit,
               int L, int nmax, int itmax, int kc, std::span<const double> offset, int useOffset);

/// Variant with a selectable convergence norm itol (1, 2, |itol| >= 3) and its
/// tolerance tol, besides the largest-change test of LBCGSOLVE; err is its
/// error estimate. A zero diagonal beside a non-zero right-hand side gives
/// -77777 (dry-cell flag set, two-phase models) or -1; an all-zero right-hand
/// side gives x = 0 and code 1.
void LINBCGU(State& st, int n, std::span<const double> b, std::span<double> x,
             std::span<const double> SA, std::span<const int> IA, int& code, const SolverWork& work,
             double tolAbs, double tol, double& xMax, double& dxMax, double xLimit, int L, int nmax,
             int itmax, int kc, std::span<const double> offset, int useOffset, int itol,
             int& dryflag, double& err);

}  // namespace brisol
