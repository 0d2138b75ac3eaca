// The cell-state exchange around a PHREEQC run. PHREEQC reads SOLUTION
// values in mmol per kg of water and reports totals in mol per kg of water,
// while the transport holds mass fractions per kg of solution: a component
// goes out as m = c / (M (1 - sum c)) and comes back as c = m M / (1 + sum m M),
// the sums over the liquid components, so an unchanged value returns exactly.
// Gas components go out as partial pressures (atm).
#include <algorithm>
#include <cmath>

#include "brisol/model/property_records.h"
#include "brisol/properties/gas_properties.h"
#include "brisol/properties/liquid_properties.h"
#include "brisol/transport/phreeqc_coupling.h"
#include "common/stop.h"

namespace brisol {

namespace {

// Steers both directions of the exchange by mode. Mode 1 fills the PHREEQC arrays from the
// transport fields; any other mode converts those arrays in place and writes the concentrations
// back. New saturation or gas pressure is built in a work field first and reaches the state in
// mode -1 alone. Both directions share the cell list and phase flags in PHRCELLS, so mode 1 comes
// first, and a run takes a single return call, since a second would convert converted values.
constexpr double ATM_PER_PA = 9.869e-6;

// The list is not packed: component m is a member when place m holds its own number, so {1, 0, 3}
// contains 1 and 3 but not 2.
bool in_list(const std::array<int, MAXCOMP>& list, int m) {
    return m >= 1 && m <= MAXCOMP && list[std::size_t(m - 1)] == m;
}

}  // namespace

void PHRSTATE(State& state, int mode, const PhreeqcStateFields& a, int gasswitch) {
    const auto& sc = state.STEUERCOM;
    auto& f = state.FELDDESK;
    auto& z = state.PHRQZAHL;
    PropertyTables& pt = *state.properties;
    const auto& kl = state.KOMPLIST;
    if (mode == 1 && gasswitch == 1) rebuild_phreeqc_cells(state);
    // Read after the rebuild, because the exchange arrays are indexed with this count.
    const int N = sc.n_phreeq;
    const std::size_t NS = std::size_t(N), NC = std::size_t(sc.NCELL);
    const bool immobile = sc.IDUAL == 1;
    VERIFY(f.porosity_per_cell, "PHREEQC state: porosity not held per cell");
    const double smin = double(0.01f);
    auto cell = [&](int n) { return f.PHRCELLS[std::size_t(n - 1)]; };
    // The second half of PHRCELLS flags the phases of a cell: 1 returns liquid components, -1 gas
    // components, 0 both.
    auto g = [&](int n) -> int& { return f.PHRCELLS[NS + std::size_t(n - 1)]; };
    auto CP = [&](int n, int m) -> double& {
        return f.PHRCMOB[std::size_t(m - 1) * NS + std::size_t(n - 1)];
    };
    auto CP0 = [&](int n, int m) -> double& {
        return f.PHRCMOB2[std::size_t(m - 1) * NS + std::size_t(n - 1)];
    };
    auto CPI = [&](int n, int m) -> double& {
        return f.PHRCIMM[std::size_t(m - 1) * NS + std::size_t(n - 1)];
    };
    auto CPI0 = [&](int n, int m) -> double& {
        return f.PHRCIMM2[std::size_t(m - 1) * NS + std::size_t(n - 1)];
    };
    auto at = [&](std::span<double> x, int c, int m) -> double& {
        return x[std::size_t(m - 1) * NC + std::size_t(c - 1)];
    };
    auto M = [&](int m) { return pt.SPECIES.molmasse[std::size_t(pt.SPECIES.NSPECIES + m - 1)]; };
    // A cell beyond the end of the field counts as porosity 0, so PORIMM may be empty.
    auto porosity = [&](std::span<const double> x, int c) {
        return std::size_t(c) <= x.size() ? x[std::size_t(c - 1)] : 0.0;
    };
    auto slr = [&](int c) {
        const int d = std::abs(f.RPDOM[std::size_t(c - 1)]);
        return d >= 1 ? pt.SATTAB.SWRES[std::size_t(d - 1)] : 0.0;
    };
    // Sum of the liquid mass fractions of a cell, for the molality of one of them.
    auto liquid_sum = [&](std::span<double> x, int c) {
        double s = 0.0;
        for (int m = 1; m <= sc.N_ncomp; ++m)
            if (in_list(kl.LIQLIST, m) && at(x, c, m) > 0.0) s += at(x, c, m);
        return s;
    };
    // For a single component with c = 0.1 and M = 0.05 this gives 0.1 / (0.05 * 0.9) = 2.222, and
    // the way back 0.1111 / 1.1111 = 0.1. A sum of 1 or more leaves no water to refer to and
    // yields 0.
    auto molality = [&](double c, double sum, int m) {
        return c > 0.0 && M(m) > 0.0 && sum < 1.0 ? std::max(0.0, c / (M(m) * (1.0 - sum))) : 0.0;
    };

    if (mode == 1) {
        std::fill_n(f.PHRVP.begin(), NS, 1.0);
        // Unless GASMODE is 1 or 2 by the return call, saturation and gas pressure stay as they
        // are.
        z.GASMODE = -1;
        if (gasswitch == 1)
            for (int n = 1; n <= N; ++n) g(n) = sc.NPhase == 0 ? 1 : sc.NPhase == 1 ? -1 : 0;
        if (sc.NPhase >= 2) {
            for (int n = 1; n <= N; ++n) {
                const double sw = a.Sw[std::size_t(cell(n) - 1)];
                double q = 0.0;
                if (sw < 1.0) {
                    // Gas volume per water volume: Sw = 0.8 gives 0.2 / 0.8 = 0.25. A dry cell
                    // would divide by zero and gets the upper limit instead.
                    const double r = sw > 0.0 ? (1.0 - sw) / sw : 0.0;
                    q = sw > 0.0 && r <= 100000.0 ? r : 100000.0;
                }
                if (immobile) {
                    const double pa = porosity(f.FELD106, cell(n)),
                                 pb = porosity(f.PORIMM, cell(n));
                    // Refers the gas of both pore spaces to the mobile one: porosities 0.2 and 0.1
                    // turn 0.25 into 0.3 * 0.25 / 0.2 = 0.375.
                    q = pa > 0.0 ? (pa + pb) * q / pa : q;
                }
                f.PHRVP[std::size_t(n - 1)] = q;
            }
        }
        for (int m = 1; m <= sc.N_ncomp; ++m) {
            const bool liquid = in_list(kl.LIQLIST, m), gas = in_list(kl.GASLIST, m);
            if (!liquid && !gas) continue;
            for (int n = 1; n <= N; ++n) {
                const int c = cell(n);
                const double conc = at(a.C, c, m);
                double w = 0.0;
                if (gas) {
                    if (conc > 0.0 && M(m) > 0.0) {
                        const double rho = a.pgold.size() >= NC && a.Cold.size() >= NC
                                               ? rhog(state, pt, a.pgold, c, a.Cold)
                                               : 1.0;
                        w = std::max(0.0, 0.001 * conc * rho / M(m));
                    }
                } else {
                    w = molality(conc, liquid_sum(a.C, c), m);
                }
                CP(n, m) = CP0(n, m) = w;
                if (immobile && liquid) {
                    CPI(n, m) = molality(at(a.Cim, c, m), liquid_sum(a.Cim, c), m);
                    // The copy shows after the run whether PHREEQC changed the immobile water.
                    CPI0(n, m) = CPI(n, m);
                }
            }
        }
        if (sc.IHEAT > 0)
            for (int n = 1; n <= N; ++n)
                CP(n, sc.N_comptot) = CP0(n, sc.N_comptot) = at(a.C, cell(n), sc.N_comptot);
        if (sc.NPhase >= 1) {
            for (int n = 1; n <= N; ++n) {
                f.PHRPP[std::size_t(n - 1)] = a.pg[std::size_t(cell(n) - 1)] * ATM_PER_PA;
                double s = 0.0;
                for (int m = 1; m <= sc.N_ncomp; ++m)
                    if (in_list(kl.GASLIST, m)) s += CP(n, m);
                // A second pass, as the shares need the full sum: amounts 3 and 1 at 1 atm become
                // 0.75 and 0.25 atm. Density is common to the cell and cancels here.
                for (int m = 1; m <= sc.N_ncomp; ++m)
                    if (in_list(kl.GASLIST, m))
                        CP(n, m) = s > 1e-10 ? CP(n, m) / s * f.PHRPP[std::size_t(n - 1)] : 0.0;
            }
        }
        return;
    }

    // After the run: the work field h holds the new saturation or gas pressure.
    std::span<double> h(f.PHRCELLWK);
    const bool fixed_pressure = sc.NPhase >= 2 && z.GASMODE == 1;
    if (fixed_pressure) {
        std::copy_n(a.Sw.begin(), NC, h.begin());
    } else if (z.GASMODE == 2) {
        std::copy_n(a.pg.begin(), NC, h.begin());
        // Cells without gas (flag 1) keep the old pressure copied above.
        for (int n = 1; n <= N; ++n)
            if (g(n) < 1) h[std::size_t(cell(n) - 1)] = f.PHRPP[std::size_t(n - 1)] / ATM_PER_PA;
    }
    if (fixed_pressure) {
        for (int n = 1; n <= N; ++n) {
            const int c = cell(n);
            double& vp = f.PHRVP[std::size_t(n - 1)];
            if (immobile) {
                const double pa = porosity(f.FELD106, c), pb = porosity(f.PORIMM, c);
                // Takes back the scaling of mode 1 before the ratio is used: 0.375 * 0.2 / 0.3 =
                // 0.25.
                if (pa + pb > 0.0) vp *= pa / (pb + pa);
            }
            // Only a cell more than 0.01 below its residual saturation gets a new value; 1 / (vp +
            // 1) inverts (1 - Sw) / Sw, so vp = 4 gives 0.2.
            if (a.Sw[std::size_t(c - 1)] < slr(c) - smin)
                h[std::size_t(c - 1)] = vp > 0.0 ? 1.0 / (vp + 1.0) : 1.0;
        }
    }
    // A negative total went to PHREEQC as none, so what comes back starts
    // from 0: the mass V R rho (0 - C) that gives is booked with the clipped mass.
    const bool booked = mode == -1 && f.CONC2.size() >= std::size_t(sc.N_ncomp) * NC &&
                        f.DXCELL.size() >= NC && f.DYCELL.size() >= NC && f.THICK.size() >= NC;
    for (int n = 1; n <= N; ++n) {
        const int c = cell(n);
        // Must precede the write-back below, which replaces the negative values that amount and
        // density are computed from.
        if (booked && g(n) >= 0) {
            const std::size_t x = std::size_t(c - 1);
            const double V = f.DXCELL[x] * f.DYCELL[x] * f.THICK[x];
            double rho = 0.0;
            for (int m = 1; m <= sc.N_ncomp; ++m) {
                if (!in_list(kl.LIQLIST, m) || at(a.C, c, m) >= 0.0) continue;
                if (rho == 0.0) rho = rhol(state, pt, a.pw, c, a.C);
                // C is negative, so subtracting adds mass: V = 100, CONC2 = 0.3, rho = 1000 and C
                // = -1e-6 add 0.03.
                state.BILANZCOM.QCLIP[std::size_t(m - 1)] -= V * at(f.CONC2, c, m) * rho * at(a.C, c, m);
            }
        }
        // The sums are completed first because the next loop overwrites CP; a sum formed there
        // would mix molalities with mass fractions.
        double gsum = 0.0, msum = 0.0, misum = 0.0;
        for (int m = 1; m <= sc.N_ncomp; ++m) {
            if (g(n) < 1 && in_list(kl.GASLIST, m)) gsum += CP(n, m) * M(m);
            if (in_list(kl.LIQLIST, m)) {
                msum += std::max(CP(n, m), 0.0) * M(m);
                if (immobile) misum += std::max(CPI(n, m), 0.0) * M(m);
            }
        }
        for (int m = 1; m <= sc.N_ncomp; ++m) {
            if (in_list(kl.LIQLIST, m) && g(n) >= 0) {
                CP(n, m) = std::max(CP(n, m), 0.0) * M(m) / (1.0 + msum);
                at(a.C, c, m) = CP(n, m);
                // Immobile values that PHREEQC left alone are not rewritten, which spares them
                // rounding.
                if (immobile && std::abs(CPI(n, m) - CPI0(n, m)) >= 1e-20) {
                    CPI(n, m) = std::max(CPI(n, m), 0.0) * M(m) / (1.0 + misum);
                    at(a.Cim, c, m) = CPI(n, m);
                }
            } else if (in_list(kl.GASLIST, m) && g(n) < 1) {
                CP(n, m) = M(m) * CP(n, m);
                // Mass share from partial pressures: 0.8 atm at M = 0.028 and 0.2 atm at M = 0.032
                // give 0.0224 / 0.0288 = 0.778 for the first. With practically no gas volume the
                // old fractions stay.
                if (gsum > 0.0 && f.PHRVP[std::size_t(n - 1)] > 1e-5)
                    at(a.C, c, m) = CP(n, m) / gsum;
            }
        }
    }
    if (mode == -1) {
        if (fixed_pressure)
            std::copy_n(h.begin(), NC, a.Sw.begin());
        else if (z.GASMODE == 2)
            std::copy_n(h.begin(), NC, a.pg.begin());
    }
}

void PHRSTATEINI(State& state, int mode) {
    auto& f = state.FELDDESK;
    // Values are matched by position, so their order must follow the members of
    // PhreeqcStateFields.
    PhreeqcStateFields a{f.FELD045, f.FELD018, f.FELD050, f.FELD029, f.FELD024,
                         f.FELD062, f.FELD019, f.HOLD,    f.FELD032};
    PHRSTATE(state, mode, a, 1);
}

}  // namespace brisol
