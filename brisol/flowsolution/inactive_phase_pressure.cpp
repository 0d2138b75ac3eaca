// PCAPFACE and ROCKTABINT. Capillary pressures Pc_d(S) in bar: 0 below the
// two-phase models or without a domain, else the table value, scaled by
// PCSCALE(d) when the scale selector is set. The 'l' weights are the
// single-precision 0.8 and 0.2 (times 1e5), the 'g' weights exact.
#include "brisol/flowsolution/inactive_phase_pressure.h"

#include <algorithm>
#include <cstdlib>

#include "brisol/flowsolution/cell_grid.h"
#include "brisol/properties/saturation_tables.h"
#include "common/constants.h"
#include "common/one_based.h"
#include "common/stop.h"

namespace brisol {
using common::at;
using common::PA_PER_BAR;

namespace {

constexpr double W_NEIGHBOURS_L = 0.800000011920929;  // single-precision 0.8
// This weight already contains the factor from bar to Pa, so it multiplies a capillary pressure in
// bar, while the neighbour weight multiplies a mean that is already in Pa.
constexpr double W_OWN_L = 20000.000298023224;        // single-precision 0.2 times 1e5

}  // namespace

void ROCKTABINT(const PropertyTables& pt, int property, double& result, double S, int d) {
    VERIFY(property == 2, "ROCKTABINT reads the capillary pressure (property 2) only");
    result = table_pc(pt.SATTAB, d, S);
}

void PCAPFACE(State& st, PropertyTables& pt, std::span<double> PL, std::span<double> PL2,
              std::span<double> PL3, std::span<double> PL4, std::span<const int> IBOUNDL,
              std::span<double> PL6, std::span<double> PG, std::span<double> PG8,
              std::span<double> PG9, std::span<double> PG10, std::span<const double> SW,
              std::span<const int> IBOUNDG, std::span<const int> IROCK, std::span<double> PG14,
              std::span<const double> C) {
    const STEUERCOM& sc = st.STEUERCOM;
    const char letter = sc.DOMLETTER;
    if (letter != 'l' && letter != 'g') return;
    const CellGrid g(sc);
    const int n = g.ncell;
    const int k = sc.NTENSID;
    SATTAB& t = pt.SATTAB;
    // The sign of IROCK is dropped here. A cell with 0 has no domain, and pc_bar then gives it a
    // zero capillary pressure.
    auto domain = [&](int m) { return std::abs(IROCK[at(m)]); };
    auto pc_bar = [&](int d, double S) {
        if (sc.NPhase < 2 || d < 1) return 0.0;
        double v = 0.0;
        ROCKTABINT(pt, 2, v, S, d);
        return k > 0 ? v * t.PCSCALE[std::size_t(d - 1)] : v;
    };
    auto set_all = [&](std::initializer_list<std::span<double>> arrays, int m, double v) {
        for (std::span<double> a : arrays)
            if (!a.empty()) a[at(m)] = v;
    };
    for (int m = 1; m <= n; ++m) {
        // The entry behind the domain scales takes cell m's own value of slice k before the first
        // pc_bar call. It keeps that value while the neighbours' capillary pressures are evaluated
        // as well.
        if (k > 0) t.PCSCALE[MAXDOMAINS] = C[std::size_t(k - 1) * std::size_t(n) + at(m)];
        const double S = SW[at(m)];
        const int d = domain(m);
        if (letter == 'l' && S < 1.0 && IBOUNDG[at(m)] < 0) {
            double Smin = 1.0, sum = 0.0;
            int count = 0;
            for (int dir = 1; dir <= 6; ++dir) {
                const int nb = g.neighbour(m, dir);
                // Only neighbours with a positive gas code count, so cells that are themselves
                // filled in by this routine contribute nothing to the mean.
                if (nb == 0 || IBOUNDG[at(nb)] < 1) continue;
                Smin = std::min(Smin, SW[at(nb)]);
                sum += pc_bar(domain(nb), SW[at(nb)]) * PA_PER_BAR;
                ++count;
            }
            // With neighbours at 0.03 and 0.05 bar the mean is 4000 Pa. An own value of 0.06 bar
            // at Smin then gives 4000 * 0.8 + 0.06 * 20000 = 4400 Pa. If the table gives 0.04 bar
            // at the cell's actual S, the cap below lowers this to 4000 Pa.
            double Pc = count == 0 ? pc_bar(d, S) * PA_PER_BAR
                                   : (sum / count) * W_NEIGHBOURS_L + pc_bar(d, Smin) * W_OWN_L;
            if (sc.NPhase >= 2 && d >= 1) {
                if (Pc > pc_bar(d, S) * PA_PER_BAR) Pc = pc_bar(d, S) * PA_PER_BAR;
            } else if (Pc > 0.0) {
                // Without a domain the cell's own capillary pressure is 0, yet neighbours that
                // have a domain can still make the mean positive, so the cap becomes zero.
                Pc = 0.0;
            }
            set_all({PG, PG8, PG9, PG10, PG14}, m, PL[at(m)] + Pc);
        } else if (letter == 'g' && S > 0.0 && IBOUNDL[at(m)] < 0) {
            // A capillary pressure kept at least 1 Pa below the gas pressure p.
            auto limited = [](double pc, double p) { return p - pc < 1.0 ? p - 1.0 : pc; };
            double Smin = 1.0, sum = 0.0;
            int count = 0;
            for (int dir = 1; dir <= 6; ++dir) {
                const int nb = g.neighbour(m, dir);
                if (nb == 0 || IBOUNDL[at(nb)] < 1) continue;
                Smin = std::min(Smin, SW[at(nb)]);
                // Each neighbour is limited by its own gas pressure: with p = 1000 Pa, a capillary
                // pressure of 1200 Pa enters as 999 Pa.
                sum += limited(pc_bar(domain(nb), SW[at(nb)]) * PA_PER_BAR, PG[at(nb)]);
                ++count;
            }
            const double pg = PG[at(m)];
            double Pc = count == 0
                            ? limited(pc_bar(d, S) * PA_PER_BAR, pg)
                            : (sum / count) * 0.8 + limited(pc_bar(d, Smin) * PA_PER_BAR * 0.2, pg);
            // The mean may come from neighbours with a higher gas pressure than this cell. Capping
            // by the cell's own limited value is what keeps pg - Pc from falling below 1 Pa.
            const double own = limited(pc_bar(d, S) * PA_PER_BAR, pg);
            if (Pc > own) Pc = own;
            set_all({PL, PL2, PL3, PL4, PL6}, m, pg - Pc);
        }
    }
}

}  // namespace brisol
