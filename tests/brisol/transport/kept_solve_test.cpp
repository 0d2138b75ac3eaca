// The kept transport solve: a system bit for bit the kept one matches it and
// has its solution (LBCGSOLVE from the same inputs gives the same bits, which
// is what a match stands for); a change of any input, down to the sign of a
// zero, does not match; a system beyond the room reserved is not kept, nor
// one after too many misses in a row until the next restart.
#include "brisol/transport/kept_solve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

#include "brisol/flowsolution/sparse_solver.h"
#include "brisol/model/records.h"

namespace brisol_test {
namespace {

using namespace brisol;

// Five rows of an upwind transport row set: storage 2 on the diagonal plus
// the outflow 1, the inflow -1 from the previous row and a dispersive -0.25
// both ways; row storage with the couplings after position n + 1.
struct System {
    int n = 5, last = 0;
    std::vector<double> SA, rhs, x0;
    std::vector<int> IA;
    System() {
        SA.assign(std::size_t(n) + 1, 0.0);
        IA.assign(std::size_t(n) + 1, 0);
        for (int r = 0; r < n; ++r) {
            SA[std::size_t(r)] = 3.5;
            IA[std::size_t(r)] = int(SA.size()) + 1;
            for (int c : {r - 1, r + 1}) {
                if (c < 0 || c >= n) continue;
                SA.push_back(c < r ? -1.25 : -0.25);
                IA.push_back(c + 1);
            }
        }
        IA[std::size_t(n)] = int(SA.size()) + 1;
        last = int(SA.size());
        rhs = {2.0, 0.5, 0.25, 0.0, 0.0};
        x0 = {0.1, 0.0, 0.0, 0.0, 0.0};
    }
    SolveKey key(int q = 1, double tol = 1.0e-6, double soltol = 1.0e-12) const {
        return SolveKey{q, n, last, tol, soltol, SA, IA, rhs, x0};
    }
};

struct Solved {
    std::vector<double> x;
    int code = 0;
    double error = 0.0;
};

// LBCGSOLVE as the transport pass calls it: x from 0, the start values as the
// offset, work vectors holding anything (here NaN).
Solved solve(const System& s, const SolveKey& k) {
    State st;
    preset_records(st);
    const std::size_t n = std::size_t(s.n);
    std::vector<std::vector<double>> work(7, std::vector<double>(n, std::nan("")));
    const SolverWork w{work[0], work[1], work[2], work[3], work[4], work[5], work[6]};
    Solved out;
    out.x.assign(n, 0.0);
    double xMax = 0.0;
    LBCGSOLVE(st, s.n, s.rhs, out.x, s.SA, s.IA, out.code, w, k.soltol, xMax, out.error, k.tol,
              s.last, int(s.SA.size()), 2000, 0, s.x0, 1);
    return out;
}

bool same_bits(const std::vector<double>& a, std::span<const double> b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

TEST(KeptSolve, TheSameSystemMatchesAndHasTheSolutionTheSolverGivesAgain) {
    const System s;
    KeptSolve kept;
    kept.reserve(s.SA.size(), std::size_t(s.n));
    EXPECT_FALSE(kept.matches(s.key()));
    const Solved first = solve(s, s.key());
    ASSERT_GT(first.code, 0);
    kept.keep(s.key(), first.x, first.code, first.error);
    ASSERT_TRUE(kept.matches(s.key()));
    const Solved again = solve(s, s.key());
    EXPECT_TRUE(same_bits(again.x, kept.x()));
    EXPECT_EQ(kept.code(), again.code);
    EXPECT_EQ(std::memcmp(&again.error, &first.error, sizeof(double)), 0);
    EXPECT_NE(first.x[0], s.x0[0]);  // a solve that moved the values
}

TEST(KeptSolve, AnyChangedInputDoesNotMatch) {
    struct Case {
        const char* what;
        std::function<void(System&)> change;
        int q = 1;
        double tol = 1.0e-6, soltol = 1.0e-12;
    };
    const std::vector<Case> cases = {
        {"another quantity", [](System&) {}, 2},
        {"a looser largest-change target", [](System&) {}, 1, 1.0e-5},
        {"a looser solver tolerance", [](System&) {}, 1, 1.0e-6, 1.0e-11},
        {"one unknown fewer", [](System& s) { s.n = 4; }},
        {"another last position", [](System& s) { --s.last; }},
        {"a diagonal", [](System& s) { s.SA[2] = std::nextafter(3.5, 4.0); }},
        {"the last coupling", [](System& s) { s.SA.back() = -0.5; }},
        {"a column", [](System& s) { s.IA[std::size_t(s.n) + 2] = 4; }},
        {"a row pointer", [](System& s) { s.IA[1] += 1; }},
        {"the last right-hand side", [](System& s) { s.rhs[4] = -0.0; }},
        {"a start value", [](System& s) { s.x0[3] = 1.0e-300; }},
    };
    const System base;
    for (const Case& c : cases) {
        KeptSolve kept;
        kept.reserve(base.SA.size(), std::size_t(base.n));
        kept.keep(base.key(), std::vector<double>(std::size_t(base.n), 0.0), 3, 0.0);
        System s;
        c.change(s);
        EXPECT_FALSE(kept.matches(s.key(c.q, c.tol, c.soltol))) << c.what;
    }
}

TEST(KeptSolve, ASystemBeyondTheRoomIsNotKeptAndForgetDropsTheKeptOne) {
    const System s;
    const std::vector<double> x(std::size_t(s.n), 0.0);
    for (const bool wide : {false, true}) {
        KeptSolve kept;
        kept.reserve(wide ? s.SA.size() : s.SA.size() - 1, std::size_t(s.n));
        kept.keep(s.key(), x, 2, 0.0);
        EXPECT_EQ(kept.matches(s.key()), wide);
        kept.forget();
        EXPECT_FALSE(kept.matches(s.key()));
    }
}

TEST(KeptSolve, AfterTooManyMissesInARowNothingIsKeptUntilTheRestart) {
    const System s;
    const std::vector<double> x(std::size_t(s.n), 0.0);
    for (int misses = 1; misses <= KeptSolve::MISSES_KEPT + 1; ++misses) {
        KeptSolve kept;
        kept.reserve(s.SA.size(), std::size_t(s.n));
        for (int q = 1; q <= misses; ++q) {  // another quantity each time
            EXPECT_FALSE(kept.matches(s.key(q)));
            kept.keep(s.key(q), x, 2, 0.0);
        }
        EXPECT_EQ(kept.matches(s.key(misses)), misses <= KeptSolve::MISSES_KEPT) << misses;
        kept.restart();
        kept.keep(s.key(misses), x, 2, 0.0);
        EXPECT_TRUE(kept.matches(s.key(misses))) << misses;
    }
}

}  // namespace
}  // namespace brisol_test
