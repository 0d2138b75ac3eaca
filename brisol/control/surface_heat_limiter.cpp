// Surface heat-flux limiter: q = (T1 - T2) C with the harmonic conductance C
// of the two half cells, per model time unit; above 1.1 units per second the
// surface conductivity is set so that q/s becomes 1/1.2, below 0.9 a limited
// cell is released at a period's first step (half-way, or fully within 10 %).
#include "brisol/control/surface_heat_limiter.h"

#include <algorithm>
#include <cmath>

namespace brisol {

void surface_heat_limiter(State& state) {
    const auto& sc = state.STEUERCOM;
    auto& f = state.FELDDESK;
    if (sc.NLAY < 2) return;
    const std::size_t n = std::size_t(sc.NCELL);
    const std::size_t layer = std::size_t(sc.NROW) * std::size_t(sc.NCOL);
    const std::size_t tslice = std::size_t(std::max(sc.N_comptot - 1, 0)) * n;
    const double s = sc.SECPERUNIT;
    const double low = double(0.9f) * s, high = double(1.1f) * s;
    int* heatcode = f.CELLCODES.data() + n;
    for (std::size_t c1 = 0; c1 < layer; ++c1) {
        const std::size_t c2 = c1 + layer;
        const double d1 = f.THICK[c1], d2 = f.THICK[c2];
        if (!(f.ZCENTRE[c1] + 0.5 * d1 >= 0.0) || heatcode[c1] >= 0) continue;
        if (!(heatcode[c2] > 0 || heatcode[c2] == -999 || heatcode[c2] == -1000)) continue;
        double& l1 = f.DIFFUS[tslice + c1];
        const double l2 = f.DIFFUS[tslice + c2];
        const double C = 2.0 * l1 * l2 / (l1 * d2 + d1 * l2);
        const double q = (f.CONC[tslice + c1] - f.CONC[tslice + c2]) * C;
        if (q < 0.0) {
            heatcode[c1] = -777;
        } else if (q > 0.0 && q < low) {
            if (heatcode[c1] == -777 && state.NAMENCOM.STEPNO == 1) {
                heatcode[c1] = -1;
                if (l2 / 10.0 > std::fabs(l2 - l1)) l1 = l2;
                else l1 = l1 + 0.5 * (l2 - l1);
            }
        } else if (q > high) {
            heatcode[c1] = -777;
            if (C > 0.0) {
                l1 = 0.5 * d1 / (double(1.2f) * std::fabs(q / s) / C - 0.5 * d2 / l2);
                l1 = std::max(l1, l2 / 100.0);
            } else {
                l1 = 0.0;
            }
        }
    }
}

}  // namespace brisol
