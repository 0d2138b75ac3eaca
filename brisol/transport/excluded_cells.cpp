// SUPPFILL: cells visited layer by layer, row by row, column fastest; the
// field is updated in place, so in mode 1 a later cell already sees the new
// values of earlier filled neighbours.
#include "brisol/transport/excluded_cells.h"

#include <cmath>
#include <cstddef>

namespace brisol {

void SUPPFILL(const State& st, std::span<double> field, std::span<const double> fr,
              std::span<const double> fc, std::span<const double> fl,
              std::span<const double> qr, std::span<const double> qc,
              std::span<const double> ql, std::span<const int> ibound, int /*q*/, int mode,
              std::span<const int> code, std::span<const double> gqr,
              std::span<const double> gqc, std::span<const double> gql) {
    const STEUERCOM& sc = st.STEUERCOM;
    const std::size_t ncol = std::size_t(sc.NCOL), nrow = std::size_t(sc.NROW);
    const std::size_t nlay = std::size_t(sc.NLAY);
    const std::size_t sr = ncol, sl = ncol * nrow;  // strides of a row and a layer
    const bool both = mode == 1 && sc.NPhase >= 2;
    for (std::size_t k = 0; k < nlay; ++k)
        for (std::size_t i = 0; i < nrow; ++i)
            for (std::size_t j = 0; j < ncol; ++j) {
                const std::size_t m = k * sl + i * sr + j;
                if (code[m] >= 0 || ibound[m] >= 0) continue;
                double inflow = 0.0, carried = 0.0, through = 0.0;
                bool any = false;
                // One face: its flow (positive towards the higher index), the
                // neighbour, whether it lies behind the cell, the face value.
                auto face = [&](std::span<const double> f, std::span<const double> g,
                                std::span<const double> fv, bool exists, std::size_t nb,
                                bool back) {
                    const std::size_t at = back ? nb : m;
                    double flow = 0.0;
                    if (!back || exists) flow = f[at] + (both ? g[at] : 0.0);
                    through += std::abs(flow);
                    const bool enters = back ? flow > 0.0 : flow < 0.0;
                    if (!enters || !exists || code[nb] <= 0) return;
                    const double v = mode == 0 ? fv[at] : field[nb];
                    inflow += std::abs(flow);
                    carried += std::abs(flow) * v;
                    any = true;
                };
                face(qr, gqr, fr, i > 0, i > 0 ? m - sr : m, true);
                face(qr, gqr, fr, i + 1 < nrow, i + 1 < nrow ? m + sr : m, false);
                face(qc, gqc, fc, j > 0, j > 0 ? m - 1 : m, true);
                face(qc, gqc, fc, j + 1 < ncol, j + 1 < ncol ? m + 1 : m, false);
                face(ql, gql, fl, k > 0, k > 0 ? m - sl : m, true);
                face(ql, gql, fl, k + 1 < nlay, k + 1 < nlay ? m + sl : m, false);
                if (!any) continue;
                if (mode == 0) {
                    if (inflow > 1.0e-10 && inflow > through * 0.5 / 10.0)
                        field[m] = carried / inflow;
                } else if (inflow > 0.0) {
                    field[m] = carried / inflow;
                }
            }
}

}  // namespace brisol
