// The last transport solve, kept with the system it solved. The solver's
// answer depends on nothing but its inputs: a system bit for bit the one kept
// (same quantity, unknowns, tolerances, matrix, right-hand side and start
// values) has the kept solution and outcome, and need not be solved again.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace brisol {

/// The inputs of one transport solve: the key of a kept solve.
struct SolveKey {
    int q = 0;             ///< quantity
    int n = 0;             ///< unknowns (rows)
    int last = 0;          ///< last used matrix position L (1-based)
    double tol = 0.0;      ///< largest-change target of the solver
    double soltol = 0.0;   ///< absolute tolerance of the solver
    std::span<const double> SA;   ///< matrix values, positions 1..L + 1 read
    std::span<const int> IA;      ///< row pointers and columns, positions 1..L + 1 read
    std::span<const double> rhs;  ///< right-hand side, n values read
    std::span<const double> x0;   ///< start values (offset), n values read
};

/// One kept solve: its key (copied) and its solution and outcome. Sized once
/// by `reserve`; `keep` then copies without allocating. A system that differs
/// from the kept one MISSES_KEPT times in a row, since the last `restart`,
/// changes with its own values: the solves after it are not kept (nor copied).
class KeptSolve {
public:
    static constexpr int MISSES_KEPT = 2;
    /// Room for systems of up to `positions` matrix positions and `rows` rows.
    void reserve(std::size_t positions, std::size_t rows);
    /// Whether `key` is bit for bit the key of the kept solve (counted as a
    /// miss when not).
    bool matches(const SolveKey& key);
    /// Keeps the solve of `key`: its solution x (key.n values), the solver's
    /// code and error; nothing after too many misses, or for a key larger than
    /// the room reserved.
    void keep(const SolveKey& key, std::span<const double> x, int code, double error);
    /// No solve kept.
    void forget() { held_ = false; }
    /// An iteration starts: its solves are kept again.
    void restart() { misses_ = 0; }
    /// The kept solution (n values), code and error.
    std::span<const double> x() const { return x_; }
    int code() const { return code_; }
    double error() const { return error_; }

private:
    bool held_ = false;
    int q_ = 0, n_ = 0, last_ = 0, code_ = 0, misses_ = 0;
    double tol_ = 0.0, soltol_ = 0.0, error_ = 0.0;
    std::vector<double> SA_, rhs_, x0_, x_;
    std::vector<int> IA_;
};

/// The positions of a system with last used position L that the solver reads
/// (L + 1, the row pointer after the last row included), within `size`.
std::size_t read_positions(int last, std::size_t size);

}  // namespace brisol
