// QFLUXPHASE, VECMIX, VECONEMINUS and WARNNOCONV.
#include "brisol/flowsolution/phase_fluxes.h"

#include <algorithm>
#include <cmath>

#include "brisol/flowsolution/cell_grid.h"
#include "brisol/model/listing.h"
#include "common/console.h"
#include "common/stop.h"

namespace brisol {

void QFLUXPHASE(const State& st, std::span<const int> IBOUND, std::span<const double> PPHASE,
                std::span<double> QROW, std::span<double> QCOL, std::span<double> QLAY,
                std::span<const double> OPENROW, std::span<const double> OPENCOL,
                std::span<const double> OPENLAY, std::span<const double> CFACE,
                std::span<const double> GFACE, std::span<double> QROWOLD, std::span<double> QCOLOLD,
                std::span<double> QLAYOLD, double& QFMAX, double QFTOL, double& QFCHANGE) {
    const CellGrid g(st.STEUERCOM);
    const auto n = std::size_t(g.ncell);
    VERIFY(CFACE.size() >= 3 * n && GFACE.size() >= 3 * n && QROW.size() >= n && QCOL.size() >= n &&
               QLAY.size() >= n && IBOUND.size() >= n && PPHASE.size() >= n,
           "QFLUXPHASE: arrays shorter than the grid");
    // The previous flows are stored where the caller keeps them (empty spans: not kept).
    const bool keep_old = !QROWOLD.empty() || !QCOLOLD.empty() || !QLAYOLD.empty();
    VERIFY((!keep_old || (QROWOLD.size() >= n && QCOLOLD.size() >= n && QLAYOLD.size() >= n)) &&
               OPENROW.size() >= n && OPENCOL.size() >= n && OPENLAY.size() >= n,
           "QFLUXPHASE: face arrays shorter than the grid");
    const double spu = st.STEUERCOM.SECPERUNIT;
    // The maxima gather in locals, which the stores of the flows cannot move.
    double qfmax = 0.0, qfchange = 0.0;
    const double tol = std::abs(QFTOL);
    const int* const code = IBOUND.data();
    const double* const P = PPHASE.data();
    const double* const C = CFACE.data();
    const double* const G = GFACE.data();
    // The flow of one face of cell m toward nb (slice 0 column, 1 row, 2
    // layer faces); `q` is the face's slot, whose value of the previous
    // write-back goes to `qold` first. A closed face flows 0. The largest
    // flow and change are maxima, so the faces may be taken in any order.
    auto face = [&](std::size_t m, std::size_t nb, std::size_t slice, const double* open,
                    double* q, double* qold) __attribute__((always_inline)) {
        const double previous = q[m];
        if (keep_old) qold[m] = previous;
        q[m] = 0.0;
        if (code[m] == 0 || open[m] <= 0.0 || code[nb] == 0) return;
        const double v = spu * (-C[slice * n + m] * (P[nb] - P[m]) - G[slice * n + m]);
        q[m] = v;
        const double L = std::max(std::abs(v), std::abs(previous));
        qfmax = std::max(qfmax, L);
        // The quotient is formed only where it may exceed the largest so far
        // (a change below that times the flow, less its rounding, cannot).
        const double d = std::abs(v - previous);
        if (L > tol && d > qfchange * L * (1.0 - 1.0E-12)) qfchange = std::max(qfchange, d / L);
    };
    // A face beyond the grid's edge flows 0 (its previous value still moves to `qold`).
    auto edge = [&](std::size_t m, double* q, double* qold) {
        if (keep_old) qold[m] = q[m];
        q[m] = 0.0;
    };
    // Each row of cells in three sweeps: faces to the next row, the next
    // column (the last cell's lies on the edge) and the layer below.
    const std::size_t ncol = std::size_t(g.ncol), layer = ncol * std::size_t(g.nrow);
    double* const qr = QROW.data();
    double* const qc = QCOL.data();
    double* const ql = QLAY.data();
    double* const qro = QROWOLD.data();
    double* const qco = QCOLOLD.data();
    double* const qlo = QLAYOLD.data();
    std::size_t m0 = 0;
    for (int k = 1; k <= g.nlay; ++k)
        for (int i = 1; i <= g.nrow; ++i, m0 += ncol) {
            const std::size_t m1 = m0 + ncol;
            if (i < g.nrow)
                for (std::size_t m = m0; m < m1; ++m) face(m, m + ncol, 1, OPENROW.data(), qr, qro);
            else
                for (std::size_t m = m0; m < m1; ++m) edge(m, qr, qro);
            if (ncol > 0) {
                for (std::size_t m = m0; m + 1 < m1; ++m)
                    face(m, m + 1, 0, OPENCOL.data(), qc, qco);
                edge(m1 - 1, qc, qco);
            }
            if (k < g.nlay)
                for (std::size_t m = m0; m < m1; ++m)
                    face(m, m + layer, 2, OPENLAY.data(), ql, qlo);
            else
                for (std::size_t m = m0; m < m1; ++m) edge(m, ql, qlo);
        }
    QFMAX = qfmax;
    QFCHANGE = tol < 1.0E-10 ? 0.0 : qfchange;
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
