// The kernels of the numerics layer against their definitions value by
// value, on the wide and on the plain path.
#include "common/kernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "common/constants.h"
#include "common/simd.h"

namespace {

using common::simd::ForcedPath;
using common::simd::Path;

// std::max over the quotients, one after the other: the definition.
double largest_relative(const std::vector<double>& a, const std::vector<double>& b) {
    double d = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i)
        d = std::max(d, std::abs(a[i] - b[i]) / std::abs(b[i]));
    return d;
}

// Fields of a length that fills no block, a whole block and several with a
// rest, the largest quotient at the front, inside and in the rest, with a
// quotient 0 / 0 (not a number) and one x / 0 (infinite) among them.
TEST(Kernels, LargestRelativeDifference) {
    struct Case {
        int n;
        int largest_at;
        bool not_a_number, infinite;
    };
    const Case cases[] = {{5, 3, false, false},    {64, 0, false, false}, {64, 63, true, false},
                          {200, 130, false, false}, {200, 197, true, false},
                          {200, 10, false, true}};
    for (const Path path : {Path::wide, Path::plain}) {
        const ForcedPath forced(path);
        for (const Case& c : cases) {
            std::vector<double> a(static_cast<std::size_t>(c.n)), b(a.size());
            for (int i = 0; i < c.n; ++i) {
                b[static_cast<std::size_t>(i)] = -1.0 - 0.37 * i;
                a[static_cast<std::size_t>(i)] = b[static_cast<std::size_t>(i)] * (1.0 + 1e-3 * std::sin(i));
            }
            a[static_cast<std::size_t>(c.largest_at)] = b[static_cast<std::size_t>(c.largest_at)] * 1.5;
            if (c.not_a_number) a[1] = b[1] = 0.0;
            if (c.infinite) a[2] = 1.0, b[2] = 0.0;
            const double full = largest_relative(a, b);
            const char* on = common::simd::wide() ? "wide" : "plain";
            EXPECT_EQ(common::simd::largest_relative_difference(a.data(), b.data(), c.n, HUGE_VAL), full)
                << c.n << " values, " << on;
            // Below the bound: the largest itself; at or above it: a value not
            // below the bound, at most the largest.
            EXPECT_EQ(common::simd::largest_relative_difference(a.data(), b.data(), c.n, full * 1.01),
                      full)
                << on;
            for (const double bound : {full, full / 2.0, 1e-12}) {
                const double v = common::simd::largest_relative_difference(a.data(), b.data(), c.n, bound);
                EXPECT_GE(v, bound) << on;
                EXPECT_LE(v, full) << on;
            }
        }
    }
}

// Lengths that fill no block of four, one and several with a rest; with
// and without the shift, the difference and the store; the largest
// difference at the front, inside and in the rest, a value that is not a
// number in x among them. Starts bit for bit, the largest exactly as
// value after value.
// Fields of a length that fills no block, one and several with a rest, the
// largest at the front, inside and in the rest, with a value that is not a
// number among them; copied or not.
TEST(Kernels, LargestMagnitude) {
    struct Case {
        int n;
        int largest_at;
        bool copied, not_a_number;
    };
    const Case cases[] = {{3, 2, true, false}, {8, 0, false, true}, {13, 12, true, true},
                          {13, 5, false, false}, {40, 39, true, false}};
    for (const Path path : {Path::wide, Path::plain}) {
        const ForcedPath forced(path);
        const char* on = common::simd::wide() ? "wide" : "plain";
        for (const Case& c : cases) {
            const std::size_t n = static_cast<std::size_t>(c.n);
            std::vector<double> x(n);
            for (std::size_t i = 0; i < n; ++i) x[i] = std::sin(0.9 * i) * 3.0;
            x[static_cast<std::size_t>(c.largest_at)] = -5.0;
            if (c.not_a_number) x[1] = std::nan("");
            std::vector<double> copy(n + 1, -1.0);
            const double got =
                common::simd::largest_magnitude(x.data(), c.n, c.copied ? copy.data() : nullptr);
            EXPECT_EQ(got, 5.0) << c.n << " " << on;
            for (std::size_t i = 0; i < n; ++i)
                EXPECT_EQ(std::bit_cast<std::uint64_t>(copy[i]),
                          std::bit_cast<std::uint64_t>(c.copied ? x[i] : -1.0))
                    << c.n << " " << i << " " << on;
            EXPECT_EQ(copy[n], -1.0) << c.n << " " << on;
        }
    }
}

TEST(Kernels, MovedStart) {
    struct Case {
        int n;
        int largest_at;
        bool shifted, measured, stored, not_a_number;
    };
    const Case cases[] = {{3, 1, true, true, true, false},    {4, 0, true, true, false, false},
                          {13, 12, true, true, true, true},   {13, 5, false, true, true, false},
                          {13, 7, true, false, true, false},  {40, 39, false, true, false, true}};
    for (const Path path : {Path::wide, Path::plain}) {
        const ForcedPath forced(path);
        const char* on = common::simd::wide() ? "wide" : "plain";
        for (const Case& c : cases) {
            const std::size_t n = static_cast<std::size_t>(c.n);
            std::vector<double> first(n), found(n), then(n), x(n);
            for (std::size_t i = 0; i < n; ++i) {
                first[i] = std::sin(0.3 * i) * 7.0;
                found[i] = 1.0 / (i + 1.0);
                then[i] = std::cos(0.7 * i);
                x[i] = first[i] + 1e-3 * std::sin(1.1 * i);
            }
            x[static_cast<std::size_t>(c.largest_at)] += 2.0;
            if (c.not_a_number) x[1] = std::nan("");
            double most = 0.0;
            std::vector<double> start(n);
            for (std::size_t i = 0; i < n; ++i) {
                start[i] = c.shifted ? first[i] + (found[i] - then[i]) : first[i];
                most = std::max(most, std::abs(start[i] - x[i]));
            }
            std::vector<double> to(n, -1.0);
            const double got = common::simd::moved_start(
                first.data(), found.data(), c.shifted ? then.data() : nullptr,
                c.measured ? x.data() : nullptr, c.stored ? to.data() : nullptr, c.n);
            EXPECT_EQ(got, c.measured ? most : 0.0) << c.n << " " << on;
            for (std::size_t i = 0; i < n; ++i)
                EXPECT_EQ(std::bit_cast<std::uint64_t>(to[i]),
                          std::bit_cast<std::uint64_t>(c.stored ? start[i] : -1.0))
                    << c.n << " " << i << " " << on;
        }
    }
}

// The face flows one face after the other, the maxima in that order: the
// definition.
struct Flows {
    std::vector<double> q;
    double qmax = 0.0, change = 0.0;
};
Flows face_flows_one_by_one(const common::simd::FaceFlowsIn& in, std::size_t count,
                            std::size_t step, std::vector<double> q) {
    Flows f;
    for (std::size_t i = 0; i < count; ++i) {
        const double previous = q[i];
        q[i] = 0.0;
        if (in.code[i] == 0 || in.open[i] <= 0.0 || in.code[i + step] == 0) continue;
        const double v = in.scale * (-in.cond[i] * (in.p[i + step] - in.p[i]) - in.grav[i]);
        q[i] = v;
        const double L = std::max(std::abs(v), std::abs(previous));
        f.qmax = std::max(f.qmax, L);
        if (in.measure && L > in.tol) f.change = std::max(f.change, std::abs(v - previous) / L);
    }
    f.q = q;
    return f;
}

// Runs of faces that fill no block, one and several with a rest, toward the
// next cell and one further on; closed by either cell's code or by the face
// (an OPEN value that is not a number leaves it open), with a pressure that
// is not a number, the largest change at the front, inside and in the rest,
// measured above a threshold or not at all. The flows are compared bit for
// bit, the maxima exactly.
TEST(Kernels, FaceFlows) {
    struct Case {
        std::size_t count, step, largest_at;
        double tol;
        bool measure;
    };
    const Case cases[] = {{3, 1, 2, 0.5, true},  {4, 1, 0, 0.5, true},   {13, 5, 7, 0.5, true},
                          {70, 1, 68, 0.5, true}, {70, 5, 33, 100.0, true}, {70, 1, 33, 0.5, false}};
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const Path path : {Path::wide, Path::plain}) {
        const ForcedPath forced(path);
        const char* on = common::simd::wide() ? "wide" : "plain";
        for (const Case& c : cases) {
            const std::size_t n = c.count + c.step;
            std::vector<int> code(n, 1);
            std::vector<double> open(n, 1.0), cond(n), grav(n), p(n), q(n);
            for (std::size_t i = 0; i < n; ++i) {
                cond[i] = 1.0 + 0.1 * double(i % 7);
                grav[i] = 0.01 * std::cos(double(i));
                p[i] = 100.0 - 3.0 * std::sin(0.7 * double(i));
                q[i] = (i % 3 == 0 ? -1.0 : 1.0) * 2.0 * std::sin(0.3 * double(i));
            }
            q[c.largest_at] = 1.0E-3;  // a flow from next to nothing: the change is close to 1
            if (c.count > 10) {
                code[1] = 0;       // the face's own cell inactive
                code[9] = 0;       // a neighbour inactive (closes face 9 - step too)
                open[4] = 0.0;     // closed faces
                open[5] = -1.0;
                open[6] = nan;     // open
                p[8] = nan;        // its flows not a number, passed over by the maxima
            }
            const common::simd::FaceFlowsIn in{code.data(), open.data(), cond.data(), grav.data(),
                                               p.data(), 86400.0, c.tol, c.measure};
            const Flows want = face_flows_one_by_one(in, c.count, c.step, q);
            double qmax = 0.0, change = 0.0;
            common::simd::face_flows(in, c.count, c.step, q.data(), qmax, change);
            for (std::size_t i = 0; i < c.count; ++i)
                EXPECT_EQ(std::bit_cast<std::uint64_t>(q[i]), std::bit_cast<std::uint64_t>(want.q[i]))
                    << "face " << i << " of " << c.count << ", " << on;
            EXPECT_EQ(qmax, want.qmax) << c.count << " faces, " << on;
            EXPECT_EQ(change, want.change) << c.count << " faces, " << on;
            if (c.measure) {
                EXPECT_GT(change, 0.99) << on;
            } else {
                EXPECT_EQ(change, 0.0) << on;
            }
        }
    }
}

// Codes against kept signs: equal, and one cell changed in sign (on, off,
// to a fixed head) at the front, inside a block, at a block's end and in
// the rest, over lengths that fill no block, one and several with a rest.
TEST(Kernels, SignsDiffer) {
    struct Case {
        std::size_t n, at;
        int code;
    };
    const Case cases[] = {{5, 4, 0},    {16, 0, -1},  {16, 15, 3},  {50, 17, 0},
                          {50, 48, -2}, {50, 49, 0},  {64, 31, -1}, {1, 0, 0}};
    for (const Path path : {Path::wide, Path::plain}) {
        const ForcedPath forced(path);
        const char* on = common::simd::wide() ? "wide" : "plain";
        for (const Case& c : cases) {
            std::vector<int> code(c.n);
            std::vector<signed char> sign(c.n);
            for (std::size_t i = 0; i < c.n; ++i) {
                code[i] = i % 7 == 3 ? 0 : i % 5 == 1 ? -1 - int(i % 3) : 1 + int(i % 4);
                sign[i] = static_cast<signed char>((code[i] > 0) - (code[i] < 0));
            }
            EXPECT_FALSE(common::simd::signs_differ(code.data(), sign.data(), c.n)) << c.n << on;
            // A change of the value alone keeps its sign.
            code[c.at] = code[c.at] > 0 ? code[c.at] + 5 : code[c.at] < 0 ? code[c.at] - 5 : 0;
            EXPECT_FALSE(common::simd::signs_differ(code.data(), sign.data(), c.n)) << c.n << on;
            if (sign[c.at] == (c.code > 0) - (c.code < 0)) code[c.at] = c.code == 0 ? 1 : 0;
            else code[c.at] = c.code;
            EXPECT_TRUE(common::simd::signs_differ(code.data(), sign.data(), c.n))
                << c.n << " values, cell " << c.at << ", " << on;
        }
    }
}

// The copy holds the codes, and the value is found where it stands once: at
// the front, inside a block, at a block's end and in the rest, over lengths
// that fill no block, one and several with a rest; absent, it is not found.
TEST(Kernels, CopyFinding) {
    struct Case {
        std::size_t n, at;
    };
    const Case cases[] = {{5, 4}, {16, 0}, {16, 15}, {50, 17}, {50, 47}, {50, 49}, {64, 31}, {1, 0}};
    constexpr int value = -11;
    for (const Path path : {Path::wide, Path::plain}) {
        const ForcedPath forced(path);
        const char* on = common::simd::wide() ? "wide" : "plain";
        for (const Case& c : cases) {
            std::vector<int> from(c.n);
            for (std::size_t i = 0; i < c.n; ++i)
                from[i] = i % 7 == 3 ? 0 : i % 5 == 1 ? -1 - int(i % 3) : 1 + int(i % 4);
            std::vector<int> to(c.n + 1, 99);
            EXPECT_FALSE(common::simd::copy_finding(from.data(), to.data(), c.n, value)) << c.n << on;
            EXPECT_TRUE(std::equal(from.begin(), from.end(), to.begin())) << c.n << on;
            EXPECT_EQ(to[c.n], 99) << c.n << on;  // nothing written past the end
            from[c.at] = value;
            EXPECT_TRUE(common::simd::copy_finding(from.data(), to.data(), c.n, value))
                << c.n << " values, cell " << c.at << ", " << on;
            EXPECT_TRUE(std::equal(from.begin(), from.end(), to.begin())) << c.n << on;
        }
        int none = 7;
        EXPECT_FALSE(common::simd::copy_finding(&none, &none + 1, 0, 7)) << on;
    }
}

// The bounds of rows against the running bounds value by value: rows
// shorter than a block, of a whole block, with a rest; the least and the
// largest at a row's start, in its rest and in the last row; a NaN passed
// over; cells between the rows (the stride) left out; no rows at all.
TEST(Kernels, RowsRange) {
    struct Case {
        std::size_t stride, count, rows;
    };
    const Case cases[] = {{21, 17, 50}, {8, 4, 3}, {7, 5, 2}, {5, 3, 4}, {3, 1, 2}, {12, 9, 1},
                          {14, 12, 3},  {8, 8, 2},  {6, 6, 0}, {4, 0, 3}};
    for (const Path path : {Path::wide, Path::plain}) {
        const ForcedPath forced(path);
        const char* on = common::simd::wide() ? "wide" : "plain";
        for (const Case& c : cases) {
            std::vector<double> x(c.stride * c.rows + 1, -1.0E9);  // the gaps hold outliers
            for (std::size_t r = 0; r < c.rows; ++r)
                for (std::size_t i = 0; i < c.count; ++i)
                    x[r * c.stride + i] = std::sin(0.37 * double(r * c.count + i)) * 10.0;
            if (c.rows > 0 && c.count > 0) {
                x[0] = -20.0;
                x[(c.rows - 1) * c.stride + c.count - 1] = 30.0;
                if (c.count > 2) x[c.stride * (c.rows / 2) + 1] = std::nan("");
            }
            double lo = HUGE_VAL, hi = -HUGE_VAL;
            for (std::size_t r = 0; r < c.rows; ++r)
                for (std::size_t i = 0; i < c.count; ++i) {
                    const double t = x[r * c.stride + i];
                    lo = t < lo ? t : lo;
                    hi = t > hi ? t : hi;
                }
            double l = 0.0, h = 0.0;
            common::simd::rows_range(x.data(), c.stride, c.count, c.rows, l, h);
            EXPECT_EQ(std::bit_cast<std::uint64_t>(l), std::bit_cast<std::uint64_t>(lo))
                << c.count << "x" << c.rows << " " << on;
            EXPECT_EQ(std::bit_cast<std::uint64_t>(h), std::bit_cast<std::uint64_t>(hi))
                << c.count << "x" << c.rows << " " << on;
        }
    }
}

// Heads against the cell formula, bit for bit: blocks with inactive and
// marked cells, a rest past the last block, with and without marks.
TEST(Kernels, LiquidHeads) {
    constexpr double p0 = 101325.0, plain = 998.2 * 9.81, coded = 1012.5 * 9.81, hno = -999.0;
    for (const Path path : {Path::wide, Path::plain}) {
        const ForcedPath forced(path);
        const char* on = common::simd::wide() ? "wide" : "plain";
        for (const std::size_t n : {std::size_t(3), std::size_t(8), std::size_t(13)}) {
            std::vector<int> code(n), marks(n);
            std::vector<double> z(n), p(n), h(n, 7.0);
            for (std::size_t i = 0; i < n; ++i) {
                code[i] = i % 5 == 2 ? 0 : i % 3 == 1 ? -int(i) - 1 : int(i) + 1;
                marks[i] = i % 4 == 3 ? 2 : 0;
                z[i] = -12.5 + 0.37 * double(i);
                p[i] = p0 + 1.0E5 * (1.0 + 0.1 * double(i)) / 3.0;
            }
            for (const bool marked : {true, false}) {
                common::simd::liquid_heads(code.data(), marked ? marks.data() : nullptr, z.data(),
                                           p.data(), p0, plain, coded, hno, h.data(), n);
                for (std::size_t i = 0; i < n; ++i) {
                    const double weight = marked && marks[i] != 0 ? coded : plain;
                    const double want = code[i] == 0 ? hno : (p[i] - p0) / weight + z[i];
                    EXPECT_EQ(std::bit_cast<std::uint64_t>(h[i]), std::bit_cast<std::uint64_t>(want))
                        << "cell " << i << " of " << n << (marked ? ", marked, " : ", ") << on;
                }
            }
        }
    }
}

// The split cells against their definition: old levels in the elastic and
// the water-table range, iterates on both sides of the top and of the old
// level, cells inactive or without thickness, 64 cells and a rest; the
// range from ws and from a flag bit.
TEST(Kernels, StorageSplits) {
    constexpr double p0 = common::ATMOSPHERIC_PRESSURE, g = common::GRAVITY;
    constexpr double rho = 998.2, table = 0.949999988079071;
    for (const Path path : {Path::wide, Path::plain}) {
        const ForcedPath forced(path);
        const char* on = common::simd::wide() ? "wide" : "plain";
        for (const int n : {64, 7, 2}) {
            const auto N = std::size_t(n);
            std::vector<int> code(N);
            std::vector<double> dz(N), po(N), ws(N), p(N);
            for (std::size_t i = 0; i < N; ++i) {
                code[i] = i % 11 == 5 ? 0 : i % 13 == 7 ? -1 : 1;
                dz[i] = i % 17 == 9 ? 0.0 : 2.0 + double(i % 5);
                const double top = p0 + rho * g * dz[i] / 2.0;
                ws[i] = i % 3 == 0 ? 1.0 : i % 3 == 1 ? 0.97 : 0.5;
                po[i] = top + (ws[i] > table ? 3000.0 : -8000.0) * (i % 2 == 0 ? 1.0 : 0.1);
                const double steps[] = {-9000.0, -500.0, 0.0, 400.0, 6000.0};
                p[i] = (i % 4 == 0 ? po[i] : top) + steps[i % 5];
            }
            std::uint64_t want = 0;
            for (std::size_t i = 0; i < N; ++i) {
                const double top = p0 + rho * g * dz[i] / 2.0;
                const bool split = ws[i] > table ? p[i] < std::min(po[i], top) : p[i] > top;
                if (code[i] > 0 && dz[i] > 0.0 && split) want |= std::uint64_t(1) << i;
            }
            EXPECT_NE(want, 0u);
            EXPECT_EQ(common::simd::storage_splits(code.data(), dz.data(), po.data(), ws.data(),
                                                   p.data(), rho, n),
                      want)
                << n << " cells, " << on;
            // The same range from a flag bit (other bits set beside it).
            std::vector<unsigned char> flags(N);
            for (std::size_t i = 0; i < N; ++i)
                flags[i] = static_cast<unsigned char>((ws[i] > table ? 0x80 : 0) | (i % 3 == 2 ? 0x41 : 0));
            EXPECT_EQ(common::simd::storage_splits_flagged(code.data(), dz.data(), po.data(),
                                                           flags.data(), 0x80, p.data(), rho, n),
                      want)
                << n << " cells, flagged, " << on;
        }
    }
}

// A field of cells none of which may switch, then one cell changed at a time
// (in a block of 16 and in the rest): a dried mark, a wet cell at or below
// the fraction of its thickness; the same changes on a cell that is
// inactive or has code 0, or (the level) on a dry cell, switch nothing.
TEST(Kernels, DryCellsMaySwitch) {
    struct Case {
        std::size_t at;
        int ibound, code, mark;
        double head;
        bool may;
    };
    const Case cases[] = {{3, 1, 1, -2, 5.0, true},   {21, 1, -1, -2, 5.0, true},
                          {17, 1, 1, 0, 0.1, true},   {40, 1, 4, 0, 0.05, true},
                          {5, 0, 1, -2, 0.0, false},  {18, 1, 0, -2, 0.0, false},
                          {9, 1, -1, 0, 0.0, false},  {41, 1, 1, 0, 0.1 + 1e-12, false}};
    constexpr std::size_t n = 42;
    for (const Path path : {Path::wide, Path::plain}) {
        const ForcedPath forced(path);
        const char* on = common::simd::wide() ? "wide" : "plain";
        for (const Case& c : cases) {
            std::vector<int> ibound(n, 1), code(n), mark(n, 0);
            std::vector<double> head(n, 3.0), thick(n, 10.0);
            for (std::size_t i = 0; i < n; ++i) code[i] = i % 3 == 0 ? -int(i) - 1 : int(i) + 1;
            EXPECT_FALSE(common::simd::dry_cells_may_switch(ibound.data(), code.data(), mark.data(),
                                                            head.data(), thick.data(), 0.01, n));
            ibound[c.at] = c.ibound, code[c.at] = c.code, mark[c.at] = c.mark;
            head[c.at] = c.head;
            EXPECT_EQ(common::simd::dry_cells_may_switch(ibound.data(), code.data(), mark.data(),
                                                         head.data(), thick.data(), 0.01, n),
                      c.may)
                << "cell " << c.at << ", " << on;
            // Without marks (null): the same answer where the case marks no cell.
            if (c.mark == 0) {
                EXPECT_EQ(common::simd::dry_cells_may_switch(ibound.data(), code.data(), nullptr,
                                                             head.data(), thick.data(), 0.01, n),
                          c.may)
                    << "cell " << c.at << ", no marks, " << on;
            }
        }
    }
}

// Cells below their bottoms against the definition: levels above, at and
// below the bottom and not a number, inactive cells and negative codes
// left out, blocks and a rest.
TEST(Kernels, CellsBelowBottoms) {
    constexpr double p0 = common::ATMOSPHERIC_PRESSURE, weight = 998.2 * common::GRAVITY;
    for (const Path path : {Path::wide, Path::plain}) {
        const ForcedPath forced(path);
        const char* on = common::simd::wide() ? "wide" : "plain";
        for (const std::size_t n : {std::size_t(3), std::size_t(16), std::size_t(29)}) {
            std::vector<int> ib(n), code(n);
            std::vector<double> p(n), thick(n);
            int want = 0;
            for (std::size_t i = 0; i < n; ++i) {
                ib[i] = i % 7 == 4 ? 0 : i % 9 == 5 ? -1 : 1;
                code[i] = i % 5 == 3 ? -2 : int(i);
                thick[i] = 2.0 + double(i % 4);
                const double levels[] = {1.0, 0.0, -1.0, -10.0, std::nan("")};
                const double level = levels[i % 5] - 0.5 * thick[i];
                p[i] = i % 5 == 1 ? p0 - 0.5 * thick[i] * weight : p0 + level * weight;
                const bool below = !((p[i] - p0) / weight + 0.5 * thick[i] >= 0.0);
                want += int(ib[i] > 0 && code[i] >= 0 && below);
            }
            EXPECT_EQ(common::simd::cells_below_bottoms(ib.data(), code.data(), p.data(),
                                                        thick.data(), p0, weight, n),
                      want)
                << n << " cells, " << on;
        }
    }
}

// The liquid's flow values of a pipe cell, one cell alone: the definition
// pipe_flow and pipe_film keep lane by lane.
struct PipeCell {
    double T, tL, tU, lo[4], hi[4], m, A, d, dz, gravity, inner;
};
double clamped_between(const PipeCell& c, int p) {
    const double dx = c.tU - c.tL;
    if (dx == 0.0) return c.lo[p];
    return c.lo[p] + (c.hi[p] - c.lo[p]) / dx * std::max(0.0, std::min(dx, c.T - c.tL));
}

// Cells between their rows, at a row, below the first row (tL = tU), with
// the liquid standing, laminar, at the Blasius bound and turbulent, in a
// pipe and in an annulus; counts that fill no block, one and several with
// a rest.
TEST(Kernels, PipeFlowAndFilm) {
    constexpr double standing = 1e-5;
    const PipeCell water = {8.0, 5.0, 10.0, {1000.0, 4200.0, 0.57, 1.52e-3},
                            {999.7, 4192.0, 0.58, 1.31e-3}, 0.3, 6.9e-4, 2.96e-2, 2.0, 9.8, 0.0};
    std::vector<PipeCell> cells;
    const double flows[] = {0.3, 0.0, -0.05, 1e-9, 0.0815, 0.9, 2.0};
    for (int i = 0; i < 13; ++i) {
        PipeCell c = water;
        c.m = flows[i % 7];
        c.T = 5.0 + 0.37 * double(i);
        if (i == 3) c.T = 5.0;                  // at the row below
        if (i == 5) c.tU = c.tL;                // below the first row: its values
        if (i % 4 == 1) c.inner = 1.0;          // an annulus
        if (i % 3 == 2) c.gravity = -c.gravity;  // against gravity
        c.dz = 1.0 + 0.25 * double(i % 5);
        cells.push_back(c);
    }
    // The Reynolds number of the fourth flow at the Blasius bound itself.
    {
        PipeCell& c = cells[4];
        c.tU = c.tL;
        c.m = 2300.0 * c.lo[3] * c.A / c.d;
    }
    for (const Path path : {Path::wide, Path::plain}) {
        const ForcedPath forced(path);
        const char* on = common::simd::wide() ? "wide" : "plain";
        for (const int n : {3, 4, 13}) {
            const int lanes = (n + 3) & ~3;
            std::vector<double> T(lanes), tL(lanes), tU(lanes), m(lanes), A(lanes), d(lanes);
            std::vector<double> dz(lanes), gravity(lanes), inner(lanes);
            std::vector<std::vector<double>> lo(4, std::vector<double>(lanes)), hi = lo, q = lo;
            std::vector<double> v(lanes), Re(lanes), Pr(lanes), friction(lanes), Nu(lanes);
            std::vector<double> dp(lanes), S3(lanes), S9(lanes), S10(lanes);
            for (int i = 0; i < lanes; ++i) {
                const PipeCell& c = cells[static_cast<std::size_t>(i < n ? i : 0)];
                T[i] = c.T, tL[i] = c.tL, tU[i] = c.tU, m[i] = c.m, A[i] = c.A, d[i] = c.d;
                dz[i] = c.dz, gravity[i] = c.gravity, inner[i] = c.inner;
                for (int p = 0; p < 4; ++p) lo[p][i] = c.lo[p], hi[p][i] = c.hi[p];
                Nu[i] = 3.66 + double(i);
            }
            const common::simd::PipeFlowIn in{
                T.data(),
                tL.data(),
                tU.data(),
                {lo[0].data(), lo[1].data(), lo[2].data(), lo[3].data()},
                {hi[0].data(), hi[1].data(), hi[2].data(), hi[3].data()},
                m.data(),
                A.data(),
                d.data()};
            common::simd::pipe_flow(in, {{q[0].data(), q[1].data(), q[2].data(), q[3].data()},
                                         v.data(), Re.data(), Pr.data(), friction.data()},
                                    n);
            const common::simd::PipeFilmIn film{q[0].data(), q[2].data(), v.data(), friction.data(),
                                                Nu.data(),   dz.data(),   d.data(), gravity.data(),
                                                inner.data()};
            common::simd::pipe_film(film, {dp.data(), S3.data(), S9.data(), S10.data()}, n,
                                    standing);
            const auto same = [](double a, double b) {
                return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
            };
            for (int i = 0; i < n; ++i) {
                const PipeCell& c = cells[static_cast<std::size_t>(i)];
                double want[4];
                for (int p = 0; p < 4; ++p) want[p] = clamped_between(c, p);
                const double rho = want[0], cp = want[1], lambda = want[2], eta = want[3];
                const double wv = std::abs(c.m / rho / c.A);
                const double wRe = rho * wv * c.d / eta;
                const double wf = wRe >= 2300.0 ? 0.3164 / std::sqrt(std::sqrt(wRe))
                                  : wRe > 0.0   ? 64.0 / wRe
                                                : 0.0;
                const double wdp = rho * (wv * wv / 2.0 * wf * (c.dz / 2.0) / c.d + c.gravity);
                const double alpha = lambda * Nu[i] / c.d;
                const bool flows_on = wv > standing;
                for (int p = 0; p < 4; ++p)
                    EXPECT_TRUE(same(q[p][i], want[p])) << i << " " << p << ", " << on;
                EXPECT_TRUE(same(v[i], wv)) << i << ", " << on;
                EXPECT_TRUE(same(Re[i], wRe)) << i << ", " << on;
                EXPECT_TRUE(same(Pr[i], eta * cp / lambda)) << i << ", " << on;
                EXPECT_TRUE(same(friction[i], wf)) << i << ", " << on;
                EXPECT_TRUE(same(dp[i], wdp)) << i << ", " << on;
                EXPECT_TRUE(same(S3[i], flows_on ? 0.0 : lambda)) << i << ", " << on;
                EXPECT_TRUE(same(S10[i], flows_on ? alpha : 0.0)) << i << ", " << on;
                EXPECT_TRUE(same(S9[i], flows_on && c.inner != 0.0 ? alpha : 0.0))
                    << i << ", " << on;
            }
            if (n == 13) {
                EXPECT_EQ(S3[1], q[2][1]) << "standing liquid conducts, " << on;
                EXPECT_EQ(q[0][5], cells[5].lo[0]) << on;
            }
        }
    }
}

}  // namespace
