// QFLUXPHASE, VECMIX, VECONEMINUS and WARNNOCONV.
#include "brisol/flowsolution/phase_fluxes.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "brisol/flowsolution/cell_grid.h"
#include "brisol/model/listing.h"
#include "common/console.h"
#include "common/kernels.h"
#include "common/stop.h"

namespace brisol {

void QFLUXPHASE(const State& st, std::span<const int> IBOUND, std::span<const double> PPHASE,
                std::span<double> QROW, std::span<double> QCOL, std::span<double> QLAY,
                std::span<const double> OPENROW, std::span<const double> OPENCOL,
                std::span<const double> OPENLAY, std::span<const double> CFACE,
                std::span<const double> GFACE, std::span<double> QROWOLD, std::span<double> QCOLOLD,
                std::span<double> QLAYOLD, double& QFMAX, double QFTOL, double& QFCHANGE,
                bool level, const std::uint64_t* closed) {
    const CellGrid g(st.STEUERCOM);
    const auto n = std::size_t(g.ncell);
    VERIFY(CFACE.size() >= 3 * n && GFACE.size() >= 3 * n && QROW.size() >= n && QCOL.size() >= n &&
               QLAY.size() >= n && IBOUND.size() >= n && PPHASE.size() >= n,
           "QFLUXPHASE: arrays shorter than the grid");
    // The previous flows are stored where the caller keeps them (empty spans: not kept).
    const bool keep_old = !QROWOLD.empty() || !QCOLOLD.empty() || !QLAYOLD.empty();
    // No sections (empty OPEN spans): every face between cells of non-zero code is open.
    const bool all_open = OPENROW.empty() && OPENCOL.empty() && OPENLAY.empty();
    VERIFY((!keep_old || (QROWOLD.size() >= n && QCOLOLD.size() >= n && QLAYOLD.size() >= n)) &&
               (all_open || (OPENROW.size() >= n && OPENCOL.size() >= n && OPENLAY.size() >= n)),
           "QFLUXPHASE: face arrays shorter than the grid");
    const std::size_t ncol = std::size_t(g.ncol), layer = ncol * std::size_t(g.nrow);
    double* const qr = QROW.data();
    double* const qc = QCOL.data();
    double* const ql = QLAY.data();
    // The previous write-back's flows go to the caller's copies first.
    if (keep_old) {
        std::copy_n(qr, n, QROWOLD.data());
        std::copy_n(qc, n, QCOLOLD.data());
        std::copy_n(ql, n, QLAYOLD.data());
    }
    // The faces of a slice (0 column, 1 row, 2 layer faces) of cells m ..
    // m + count - 1 toward the cells `step` on, by the numerics layer's
    // kernel; a face beyond the grid's edge flows 0. The largest flow and
    // change are maxima, so the faces may be taken in any order; the change
    // is not measured below a threshold of 1e-10 (it is reported as 0).
    const double tol = std::abs(QFTOL);
    double qfmax = 0.0, qfchange = 0.0;
    common::simd::FaceFlowsIn in{IBOUND.data(), nullptr, nullptr, nullptr, PPHASE.data(),
                                 st.STEUERCOM.SECPERUNIT, tol, tol >= 1.0E-10};
    // Level faces take their +0 gravity terms from a block of zeros, open
    // faces without sections their OPEN values from a block of ones, a
    // stretch of faces at a time (the flows do not depend on the order).
    static constexpr std::size_t ZEROS = 2048;
    static constexpr double zeros[ZEROS] = {};
    static const std::array<double, ZEROS> ones = [] {
        std::array<double, ZEROS> a;
        a.fill(1.0);
        return a;
    }();
    // Faces marked closed: the OPEN values of a stretch (0 or 1) in `marked`.
    std::array<double, ZEROS> marked;
    const std::size_t words = (n + 63) / 64;
    auto faces = [&](std::size_t m, std::size_t count, std::size_t step, std::size_t slice,
                     const double* open, double* q) {
        const bool stretches = (level && slice < 2) || all_open;
        for (std::size_t done = 0; done < count;) {
            const std::size_t at = m + done;
            const std::size_t part = stretches ? std::min(ZEROS, count - done) : count;
            in.code = IBOUND.data() + at;
            in.p = PPHASE.data() + at;
            in.open = all_open ? ones.data() : open + at;
            if (all_open && closed) {
                // A stretch without a closed face takes the block of ones.
                const std::uint64_t* const bits = closed + slice * words;
                std::uint64_t any = 0;
                for (std::size_t w = at >> 6; w <= (at + part - 1) >> 6; ++w) any |= bits[w];
                if (any != 0) {
                    for (std::size_t c = at; c < at + part; ++c)
                        marked[c - at] = (bits[c >> 6] >> (c & 63u) & 1u) != 0 ? 0.0 : 1.0;
                    in.open = marked.data();
                }
            }
            in.cond = CFACE.data() + slice * n + at;
            in.grav = level && slice < 2 ? zeros : GFACE.data() + slice * n + at;
            common::simd::face_flows(in, part, step, q + at, qfmax, qfchange);
            done += part;
        }
    };
    for (std::size_t m0 = 0; layer > 0 && m0 < n; m0 += layer) {
        // Faces to the next row, rows 1 .. NROW - 1 of the layer together.
        faces(m0, layer - ncol, ncol, 1, OPENROW.data(), qr);
        std::fill_n(qr + m0 + layer - ncol, ncol, 0.0);
        // Faces to the next column, row by row (the last cell's lies on the edge).
        for (std::size_t r = m0; r < m0 + layer; r += ncol) {
            faces(r, ncol - 1, 1, 0, OPENCOL.data(), qc);
            qc[r + ncol - 1] = 0.0;
        }
    }
    // Faces to the layer below, layers 1 .. NLAY - 1 together.
    if (n > layer) faces(0, n - layer, layer, 2, OPENLAY.data(), ql);
    // The faces below the last layer carry no flow: their places keep the
    // zeros of the allocation untouched (a read alone would make their pages
    // take memory).
    QFMAX = qfmax;
    QFCHANGE = qfchange;
}

void VECMIX(std::span<const double> X1, std::span<const double> X2, double W, std::span<double> X3,
            int N) {
    for (int i = 0; i < N; ++i)
        X3[std::size_t(i)] = W * X1[std::size_t(i)] + (1.0 - W) * X2[std::size_t(i)];
}

void VECONEMINUS(std::span<const double> X, std::span<double> Y, int N) {
    for (int i = 0; i < N; ++i) Y[std::size_t(i)] = 1.0 - X[std::size_t(i)];
}

void WARNNOCONV(State& st, int unit) {
    const std::string records[] = {"  WARNING: continue with not convergent solution !", ""};
    to_console_then_listing(st, unit, records);
}

}  // namespace brisol
