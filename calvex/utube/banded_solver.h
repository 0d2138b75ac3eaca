// The ground field's system solved directly. The compacted system numbers
// its unknowns layer by layer, so every coupling lies within ima places of
// the diagonal: the system is copied into band storage and factored by
// elimination without pivoting. A factorization serves the following solves
// as the preconditioner of an iterative refinement while it still contracts.
// A few sets of factors are kept, so that a run switching between kinds of
// system (the pump running and standing) takes each kind's own factors back.
#pragma once

#include <array>
#include <span>
#include <vector>

namespace calvex {

/// One factorization M = L D U' (L unit lower, D the pivots, U' unit upper),
/// kept in single precision for substitutions a block of eight rows at a
/// time (in single precision too). Per block of the forward pass: the
/// inverse of L's diagonal block, then that inverse times L's blocks to the
/// left, column by column, the farthest first; per block of the backward
/// pass: the inverse of U''s diagonal block times D^-1, then that inverse
/// times U''s blocks to the right, the farthest first. The triangular
/// blocks are stored whole, by columns of eight.
struct BandFactorSet {
    int n = 0;                          ///< order of the factored system; 0 while there is none
    int lower = 0;                      ///< band width of the factors below the diagonal
    int upper = 0;                      ///< band width above the diagonal
    std::vector<float> forward;         ///< 64 + 8 lower (up to a multiple of 4) values a block
    std::vector<float> backward;        ///< 64 + 8 upper (up to a multiple of 4) values a block
    std::vector<int> forward_skipped;   ///< leading zero columns of each block's couplings, by fours
    std::vector<int> backward_skipped;  ///< the same, backward
    double inverse_norm = 0.0;          ///< largest |M^-1 (1, ..., 1)|
    bool sign_pattern = false;          ///< M's couplings all of the sign opposite to its diagonal
    bool contracting = false;           ///< the factors are M itself or have contracted since
    std::vector<double> SA;             ///< M in row-indexed storage, to tell which set lies nearer
    std::vector<int> IA;
};

/// The couplings of a pattern by their distance from the diagonal, for
/// residuals whose inner loop runs along the diagonals (contiguous loads).
/// It takes patterns whose rows all hold their columns in one order, rising
/// or falling, within the reach of the storage and on few diagonals; a
/// row's products are then summed in the order of its storage, as before.
/// The values lie group by group of 16 rows, each group holding the
/// diagonals its rows have couplings on, 16 values each.
struct BandDiagonals {
    static constexpr int kMost = 16;   ///< diagonals at most
    static constexpr int kGroup = 16;  ///< rows of a group
    int n = 0;                         ///< order of the pattern examined; 0 while none
    bool usable = false;               ///< the pattern examined is of this form
    int count = 0;                     ///< its diagonals
    int reach = 0;                     ///< zeros on either side of `x`, the farthest diagonal
    std::array<int, kMost> offset{};   ///< column - row of each, in the order of the rows' storage
    std::vector<int> IA;               ///< the pattern examined, IA(1 .. IA(n + 1) - 1)
    std::vector<int> place;            ///< element of `values` of each coupling, in storage order
    std::vector<int> lists;            ///< the diagonals of each group, in the order of `offset`
    std::vector<int> list_offset;      ///< the offset of each diagonal of `lists`
    std::vector<int> list_start;       ///< each group's first in `lists` (and the end of the last)
    std::vector<int> value_start;      ///< each group's first element of `values`
    std::vector<double> values;        ///< the couplings, 0 where a row of a group has none
    std::vector<double> x;  ///< the unknowns between zeros, as far as the reach on either side
    long pattern = 0;       ///< the stamp of the pattern examined (BandedFactors::pattern), 0: none
    /// The couplings `values` holds, in storage order, while `filled` is
    /// true: a fill stores only those that differ from them.
    std::vector<double> couplings;
    bool filled = false;
    long filled_at = 0;  ///< the solve whose system they are (BandedFactors::solves)
};

/// The sets of factors and the work space of the solves, sized once per
/// grid.
struct BandedFactors {
    static constexpr int kSets = 4;
    int capacity = 0;  ///< unknowns the storage holds
    int reach = 0;     ///< band width below and above the diagonal the storage holds
    std::array<BandFactorSet, kSets> sets;
    std::array<long, kSets> last_use{};  ///< solve count at which each set last solved a system
    long solves = 0;                     ///< solves so far
    std::vector<double> r;               ///< residual and correction of a refinement step
    std::vector<float> w;                ///< the substitutions' values, in single precision
    std::vector<double> band;            ///< the band of the system being factored, row by row
    BandDiagonals diagonals;             ///< the pattern of the systems solved, by diagonals
    int factorizations = 0;              ///< factorizations made so far (for the tests)
    /// The last solve took the set it tried first, factored nothing and
    /// accepted its solution by the residual tests: the same call again
    /// would return that solution as it stands, with that set.
    bool settled = false;
    int settled_set = 0;
    /// The last solve returned x as it came: its first residual accepted
    /// it (or it was the promised repeat of a settled solve).
    bool x_as_given = false;
    /// The last solve took the set it tried first (settled_set), factored
    /// nothing, and its first residual found the system's row-sum norm,
    /// largest |b(i)| and sign pattern as these three hold them: the same
    /// system again would take that set first and find the same.
    bool first_set_kept = false;
    double kept_norm = 0.0, kept_bmax = 0.0;
    bool kept_pattern = false;
    /// Set by the one who forms the systems, nonzero: the stamp of the
    /// pattern that IA holds, a stamp naming one pattern only. A solve whose
    /// stamp is that of the pattern examined last takes it as that pattern
    /// without comparing the two (the debug build compares them all the
    /// same). 0: IA is compared.
    long pattern = 0;
    /// Set by the one who forms the systems, 0 or more: the rows (from 0)
    /// outside which the couplings are bit for bit those of the system of
    /// the last solve, the first changed_count of changed_rows; a fill then
    /// compares the couplings of those rows alone (the debug build checks
    /// all). -1: not known.
    std::vector<int> changed_rows;
    int changed_count = -1;
};

/// Sizes the storage for systems of up to `cells` unknowns whose couplings
/// lie within `reach` places of the diagonal.
void size_banded_factors(BandedFactors& f, int cells, int reach);

/// Solves A x = b for the system of n unknowns in row-indexed storage
/// (positions 1 .. n the diagonal, IA(1) = n + 2), x holding the start on
/// entry. Done when a refinement step changes no unknown by more than tol
/// and the steps contract, when the residual bounds the error within tol,
/// or when it has come down to the round-off of forming b - A x
/// (normwise backward error 1e-14). The set whose matrix has the diagonal
/// nearest to A's is tried first; when it does not contract, the set whose
/// matrix lies nearest to A as a whole, and otherwise A is factored into the
/// set used longest ago. False when the system cannot
/// be solved this way (a zero or non-finite pivot, couplings beyond the
/// band, no contraction even with fresh factors), with x left as it came out.
/// `repeated` tells that SA, IA, b and x are those the last call took and
/// returned: when that call settled, this one returns x as it stands; when
/// it kept the set it tried first, this one takes that set again with the
/// survey of its first residual.
bool solve_banded(BandedFactors& f, int n, std::span<const double> SA, std::span<const int> IA,
                  std::span<const double> b, std::span<double> x, double tol,
                  bool repeated = false);

/// x := M^-1 x with the factors of f.sets[set] (x holding its n values), in
/// the work space of f, by the kernels of the run's path (common/simd.h):
/// fused multiply-adds on the wide one, products and sums rounded apart on
/// the plain one.
void apply_band_factors(BandedFactors& f, int set, std::span<double> x);

}  // namespace calvex
