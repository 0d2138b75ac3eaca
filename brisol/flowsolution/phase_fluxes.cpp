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
    const double spu = st.STEUERCOM.SECPERUNIT;
    std::copy_n(QROW.begin(), n, QROWOLD.begin());
    std::copy_n(QCOL.begin(), n, QCOLOLD.begin());
    std::copy_n(QLAY.begin(), n, QLAYOLD.begin());
    std::fill_n(QROW.begin(), n, 0.0);
    std::fill_n(QCOL.begin(), n, 0.0);
    std::fill_n(QLAY.begin(), n, 0.0);
    QFMAX = 0.0;
    QFCHANGE = 0.0;
    const double tol = std::abs(QFTOL);
    auto face = [&](std::size_t m, std::size_t nb, std::size_t slice, std::span<const double> open,
                    std::span<double> q, std::span<const double> qold) {
        if (open[m] <= 0.0 || IBOUND[nb] == 0) return;
        const double v =
            spu * (-CFACE[slice * n + m] * (PPHASE[nb] - PPHASE[m]) - GFACE[slice * n + m]);
        q[m] = v;
        const double L = std::max(std::abs(v), std::abs(qold[m]));
        QFMAX = std::max(QFMAX, L);
        if (L > tol) QFCHANGE = std::max(QFCHANGE, std::abs(v - qold[m]) / L);
    };
    for (int c = 1; c <= g.ncell; ++c) {
        const auto m = std::size_t(c - 1);
        if (IBOUND[m] == 0) continue;
        if (g.row(c) < g.nrow) face(m, m + std::size_t(g.ncol), 1, OPENROW, QROW, QROWOLD);
        if (g.column(c) < g.ncol) face(m, m + 1, 0, OPENCOL, QCOL, QCOLOLD);
        if (g.layer(c) < g.nlay)
            face(m, m + std::size_t(g.ncol * g.nrow), 2, OPENLAY, QLAY, QLAYOLD);
    }
    if (tol < 1.0E-10) QFCHANGE = 0.0;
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
