// Face flows of a phase by hand, the relative-change measure, and the vector
// helpers.
#include "brisol/flowsolution/phase_fluxes.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "flowsolution_fixture.h"

namespace brisol::testing {
namespace {

class FluxTest : public FlowSolutionTest {
  public:
    // A 2 x 2 x 2 grid: column-face conductance 2, row 3, layer 5; gravity
    // terms 0.1, 0.2, 0.3 (column, row, layer blocks).
    void SetUp() override {
        FlowSolutionTest::SetUp();
        grid(2, 2, 2);
        code.assign(8, 1);
        open.assign(8, 1.0);
        cface.assign(24, 0.0);
        gface.assign(24, 0.0);
        for (int m = 0; m < 8; ++m) {
            cface[std::size_t(m)] = 2.0, cface[std::size_t(8 + m)] = 3.0,
            cface[std::size_t(16 + m)] = 5.0;
            gface[std::size_t(m)] = 0.1, gface[std::size_t(8 + m)] = 0.2,
            gface[std::size_t(16 + m)] = 0.3;
        }
        for (auto* v : {&qrow, &qcol, &qlay, &orow, &ocol, &olay}) v->assign(8, 0.0);
    }
    void run(double tol) {
        QFLUXPHASE(*st, code, p, qrow, qcol, qlay, open, open, open, cface, gface, orow, ocol, olay,
                   qfmax, tol, qfchange);
    }
    // Pressures and face terms of n cells that vary from cell to cell and
    // face to face, some gravity terms 0.
    void varied_pressures_and_faces(std::size_t n) {
        p.resize(n);
        cface.resize(3 * n);
        gface.resize(3 * n);
        for (std::size_t m = 0; m < n; ++m) {
            p[m] = 1.0E5 + std::fmod(37.0 * double(m), 101.0);
            for (std::size_t s = 0; s < 3; ++s) {
                cface[s * n + m] = 1.0E-6 * double(1 + (m + s) % 7);
                gface[s * n + m] = 1.0E-3 * double((m + s) % 3);
            }
        }
    }
    // The face flows, their largest value and change as bits, for comparisons bit for bit.
    std::vector<std::uint64_t> flow_bits() const {
        std::vector<double> all = qrow;
        all.insert(all.end(), qcol.begin(), qcol.end());
        all.insert(all.end(), qlay.begin(), qlay.end());
        all.push_back(qfmax);
        all.push_back(qfchange);
        std::vector<std::uint64_t> bits(all.size());
        std::memcpy(bits.data(), all.data(), all.size() * sizeof(double));
        return bits;
    }
    std::vector<int> code;
    std::vector<double> p, open, cface, gface, qrow, qcol, qlay, orow, ocol, olay;
    double qfmax = -1.0, qfchange = -1.0;
};

TEST_F(FluxTest, FlowsByHand) {
    st->STEUERCOM.SECPERUNIT = 10.0;
    p = {100.0, 100.0, 80.0, 70.0, 100.0, 90.0, 80.0, 70.0};
    run(0.0);
    // Equal pressures (cells 1 and 2): the negative gravity term, per model time unit.
    EXPECT_DOUBLE_EQ(qcol[0], 10.0 * -0.1);
    EXPECT_DOUBLE_EQ(qrow[0], 10.0 * (-3.0 * (80.0 - 100.0) - 0.2));
    EXPECT_DOUBLE_EQ(qlay[1], 10.0 * (-5.0 * (90.0 - 100.0) - 0.3));
    EXPECT_DOUBLE_EQ(qcol[2], 10.0 * (-2.0 * (70.0 - 80.0) - 0.1));
    // Last column, row and layer carry nothing.
    EXPECT_EQ(qcol[1], 0.0);
    EXPECT_EQ(qrow[2], 0.0);
    EXPECT_EQ(qlay[4], 0.0);
    EXPECT_DOUBLE_EQ(qfmax, 10.0 * (3.0 * 30.0 - 0.2));  // row face of cell 2
    EXPECT_EQ(qfchange, 0.0);                            // threshold 0: no change measured
}

TEST_F(FluxTest, RelativeChangesAndClosedFaces) {
    p.assign(8, 100.0);
    p[1] = 99.0;  // column face of cell 1: -2 x (-1) - 0.1 = 1.9
    run(1.0);
    EXPECT_EQ(orow, std::vector<double>(8, 0.0));
    EXPECT_DOUBLE_EQ(qcol[0], 1.9);
    EXPECT_EQ(qfchange, 1.0);  // from cleared flows every face above 1 changes fully
    // Second call: the 1.9 face changes to 2.9, faces of 0.1 to 0.3 stay below the threshold.
    p[1] = 98.5;
    run(1.0);
    EXPECT_DOUBLE_EQ(ocol[0], 1.9);
    EXPECT_DOUBLE_EQ(qcol[0], 2.9);
    EXPECT_DOUBLE_EQ(qfchange, 1.0 / 2.9);
    // Closing faces: a code of 0 and an OPEN value of 0.
    code[1] = 0;
    open[2] = 0.0;
    run(1.0);
    EXPECT_EQ(qcol[0], 0.0);
    EXPECT_EQ(qlay[1], 0.0);
    EXPECT_EQ(qcol[2], 0.0);
    EXPECT_EQ(qrow[2], 0.0);
    EXPECT_EQ(qfchange, 0.0);  // closed faces are not measured; the open ones kept their flows
}

// Each face of a 9 x 6 x 3 grid against its cell-by-cell formula: the edges
// of every row and column carry nothing, the faces below the last layer are
// left as they stand, a closed face (an inactive cell on either side, an OPEN
// value of 0) carries nothing and is left out of the maxima, the previous
// flows move to the caller's copies.
TEST_F(FluxTest, EveryFaceOfALargerGrid) {
    const int ncol = 9, nrow = 6, nlay = 3, n = ncol * nrow * nlay;
    grid(nrow, ncol, nlay);
    st->STEUERCOM.SECPERUNIT = 3600.0;
    code.assign(n, 1);
    open.assign(n, 1.0);
    p.resize(n);
    cface.resize(3 * n);
    gface.resize(3 * n);
    for (int m = 0; m < n; ++m) {
        p[std::size_t(m)] = 1.0E5 + 50.0 * std::sin(0.37 * m);
        for (int s = 0; s < 3; ++s) {
            cface[std::size_t(s * n + m)] = 1.0 + 0.25 * s + 0.01 * (m % 5);
            gface[std::size_t(s * n + m)] = 0.1 * s * std::cos(m);
        }
    }
    code[20] = 0;
    code[70] = 0;
    open[33] = 0.0;
    std::vector<double> old_row(n), old_col(n), old_lay(n);
    for (auto* v : {&qrow, &qcol, &qlay}) v->assign(std::size_t(n), 0.0);
    for (int m = 0; m < n; ++m)
        qrow[std::size_t(m)] = 0.5 * m, qcol[std::size_t(m)] = -0.25 * m, qlay[std::size_t(m)] = 1.0;
    old_row = qrow, old_col = qcol, old_lay = qlay;
    for (auto* v : {&orow, &ocol, &olay}) v->assign(std::size_t(n), -9.0);
    run(0.5);
    EXPECT_EQ(orow, old_row);
    EXPECT_EQ(ocol, old_col);
    EXPECT_EQ(olay, old_lay);
    double most = 0.0, change = 0.0;
    auto check = [&](const std::vector<double>& q, const std::vector<double>& old, int m,
                     bool inside, int nb, int slice) {
        const std::size_t c = std::size_t(m);
        if (!inside && slice == 2) {
            // Below the last layer: no face, its value is neither written nor read.
            EXPECT_EQ(q[c], old[c]) << "cell " << m;
            return;
        }
        if (!inside || code[c] == 0 || open[c] <= 0.0 || code[std::size_t(nb)] == 0) {
            EXPECT_EQ(q[c], 0.0) << "slice " << slice << ", cell " << m;
            return;
        }
        const double v = 3600.0 * (-cface[std::size_t(slice * n) + c] * (p[std::size_t(nb)] - p[c]) -
                                   gface[std::size_t(slice * n) + c]);
        EXPECT_EQ(q[c], v) << "slice " << slice << ", cell " << m;
        const double L = std::max(std::abs(v), std::abs(old[c]));
        most = std::max(most, L);
        if (L > 0.5) change = std::max(change, std::abs(v - old[c]) / L);
    };
    for (int k = 0; k < nlay; ++k)
        for (int i = 0; i < nrow; ++i)
            for (int j = 0; j < ncol; ++j) {
                const int m = (k * nrow + i) * ncol + j;
                check(qcol, old_col, m, j + 1 < ncol, m + 1, 0);
                check(qrow, old_row, m, i + 1 < nrow, m + ncol, 1);
                check(qlay, old_lay, m, k + 1 < nlay, m + ncol * nrow, 2);
            }
    EXPECT_EQ(qfmax, most);
    EXPECT_EQ(qfchange, change);
    EXPECT_GT(change, 0.0);
}

TEST_F(FluxTest, VectorHelpersAndTheWarning) {
    std::vector<double> x1 = {1.0, 2.0}, x2 = {3.0, 6.0}, x3 = {-1.0, -1.0};
    VECMIX(x1, x2, 0.25, x3, 2);
    EXPECT_EQ(x3, (std::vector<double>{2.5, 5.0}));
    VECMIX(x1, x1, 1.0, x3, 2);
    EXPECT_EQ(x3, x1);
    VECMIX(x2, x2, 1.0, x3, 0);
    EXPECT_EQ(x3, x1);
    VECONEMINUS(x1, x3, 2);
    EXPECT_EQ(x3, (std::vector<double>{0.0, -1.0}));
    VECONEMINUS(x2, x3, -1);
    EXPECT_EQ(x3, (std::vector<double>{0.0, -1.0}));

    open_listing();
    WARNNOCONV(*st, 7);
    const std::string text = "  WARNING: continue with not convergent solution !\n\n";
    EXPECT_EQ(console(), text);
    EXPECT_EQ(listing_text(), text);
}

// Level faces (the gravity terms of the column and row faces +0): the flows,
// largest flow and change of a grid larger than the block of zeros equal
// those formed over zeros in GFACE, bit for bit, and the column and row
// blocks of GFACE are not read (values there change nothing).
TEST_F(FluxTest, LevelFacesGiveTheFlowsOfZeroGravityTerms) {
    grid(60, 50, 2);  // 2950 row faces a layer: more than one block of zeros
    const std::size_t n = 6000;
    code.assign(n, 1);
    code[17] = 0;
    open.assign(n, 1.0);
    p.resize(n);
    cface.resize(3 * n);
    for (std::size_t m = 0; m < n; ++m) {
        p[m] = 1.0E5 + std::fmod(37.0 * double(m), 101.0);
        cface[m] = 1.0E-6 * double(1 + m % 7);
        cface[n + m] = 2.0E-6 * double(1 + m % 5);
        cface[2 * n + m] = 3.0E-6;
    }
    auto flows = [&](bool level, double horizontal) {
        gface.assign(3 * n, horizontal);
        for (std::size_t m = 0; m < n; ++m) gface[2 * n + m] = 1.0E-3 * double(m % 3);
        for (auto* v : {&qrow, &qcol, &qlay}) v->assign(n, 0.5);
        qfmax = qfchange = 0.0;
        QFLUXPHASE(*st, code, p, qrow, qcol, qlay, open, open, open, cface, gface, {}, {}, {},
                   qfmax, 1.0E-12, qfchange, level);
        return flow_bits();
    };
    const auto want = flows(false, 0.0);
    EXPECT_EQ(flows(true, 0.0), want);
    EXPECT_EQ(flows(true, 4.0), want);
    EXPECT_NE(flows(false, 4.0), want);  // the terms count where they are read
}

// Without sections (empty OPEN spans) every face between cells of non-zero
// code is open: the flows, their largest value and change are those of
// sections that are all positive, bit for bit, over more than one block of
// faces, with and without level faces.
TEST_F(FluxTest, FacesWithoutSectionsAreOpenBetweenCodedCells) {
    grid(60, 50, 2);
    const std::size_t n = 6000;
    code.assign(n, 1);
    code[17] = 0, code[3100] = -1, code[4000] = 0;
    open.assign(n, 0.5);
    varied_pressures_and_faces(n);
    auto flows = [&](bool sections, bool level) {
        for (auto* v : {&qrow, &qcol, &qlay}) v->assign(n, 0.5);
        qfmax = qfchange = 0.0;
        const std::span<const double> o = sections ? std::span<const double>(open)
                                                   : std::span<const double>();
        QFLUXPHASE(*st, code, p, qrow, qcol, qlay, o, o, o, cface, gface, {}, {}, {}, qfmax,
                   1.0E-12, qfchange, level);
        return flow_bits();
    };
    for (const bool level : {false, true}) {
        SCOPED_TRACE(level);
        const auto want = flows(true, level);
        EXPECT_EQ(flows(false, level), want);
    }
}

// Faces marked closed (one bit a face, column, row and layer slices) give
// the flows, their largest value and change of sections that are 0 at those
// faces and positive elsewhere, bit for bit: closed faces whose previous
// flows are not 0, over more than one block of faces (a block without a
// closed face among them), with and without level faces.
TEST_F(FluxTest, FacesMarkedClosedAreThoseOfSectionsOfZero) {
    grid(60, 50, 2);
    const std::size_t n = 6000, words = (n + 63) / 64;
    code.assign(n, 1);
    code[17] = 0, code[3100] = -1;
    varied_pressures_and_faces(n);
    // Closed faces: column faces 5 and 70, row face 130, layer face 2999.
    std::vector<double> ocol_(n, 0.7), orow_(n, 0.7), olay_(n, 0.7);
    std::vector<std::uint64_t> closed(3 * words, 0);
    const auto close = [&](std::size_t slice, std::size_t m, std::vector<double>& o) {
        o[m] = 0.0;
        closed[slice * words + m / 64] |= std::uint64_t(1) << (m % 64);
    };
    close(0, 5, ocol_), close(0, 70, ocol_), close(1, 130, orow_), close(2, 2999, olay_);
    auto flows = [&](bool sections, bool level) {
        for (auto* v : {&qrow, &qcol, &qlay}) v->assign(n, 0.5);
        qfmax = qfchange = 0.0;
        const auto o = [&](const std::vector<double>& v) {
            return sections ? std::span<const double>(v) : std::span<const double>();
        };
        QFLUXPHASE(*st, code, p, qrow, qcol, qlay, o(orow_), o(ocol_), o(olay_), cface, gface,
                   {}, {}, {}, qfmax, 1.0E-12, qfchange, level,
                   sections ? nullptr : closed.data());
        return flow_bits();
    };
    for (const bool level : {false, true}) {
        SCOPED_TRACE(level);
        const auto want = flows(true, level);
        EXPECT_EQ(flows(false, level), want);
        EXPECT_EQ(qcol[5], 0.0);
    }
}

}  // namespace
}  // namespace brisol::testing
