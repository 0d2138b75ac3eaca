// Gas-phase property functions.
//
// The gas phase is the job's default gas with the gas components mixed in by
// their contents. With real gases each component's density follows its
// real-gas factor; with ideal gases the mixture follows the ideal-gas law
// with the job's constant factor. In the liquid-oil model the second phase is
// oil, whose density and viscosity follow the pressure and temperature laws.
#include "brisol/properties/gas_properties.h"

#include <algorithm>
#include <cmath>

#include "brisol/properties/property_access.h"
#include "brisol/properties/real_gas.h"
#include "common/constants.h"

namespace brisol {

namespace {

using props::in_gas_list;
using props::law_factor;
using props::slice_value;

// The value is used as stored, whereas the liquid functions hold theirs in [-20, 500] °C.
double cell_gas_temperature(const State& st, std::span<const double> C, int cell) {
    if (!props::heat_on(st)) return st.TEMPKON.TCONST;
    return slice_value(C, st.STEUERCOM.N_comptot, cell, st.STEUERCOM.NCELL);
}

double vector_gas_temperature(const State& st, std::span<const double> vec) {
    if (!props::heat_on(st)) return st.TEMPKON.TCONST;
    return vec[std::size_t(st.STEUERCOM.N_comptot - 1)];
}

// Gas content of a component of concentration c: 1 when it is the only gas
// component, else its concentration above the offset cg, up to ck.
double content(const State& st, int ngas, int k, double c) {
    if (ngas == 1) return 1.0;
    const double cg = st.STOFFDAT.CSATX;
    const double ck = st.STOFFDAT.MAXFRAC[std::size_t(k)];
    // With cg = 0.01 and ck = 0.8, a concentration of 0.3 counts as 0.29, one of 0.9 as 0.79 and
    // one below 0.01 as 0.
    return std::max(cg, std::min(ck, c)) - cg;
}

// A negative IREALGAS counts as real gas here, but rhogk then uses ZCONST for the mixture and
// gas_viscosity returns the default viscosity. The phase test keeps the oil model out of the
// real-gas branches.
bool real_gas(const State& st) {
    return st.STEUERCOM.IREALGAS != 0 && st.STEUERCOM.NPhase < 3;
}

// Factor on the oil's base density, the product of a temperature law, applied only with heat on,
// and a pressure law. Both callers pass a pressure already raised to at least 1.0E4 Pa.
double oil_density_factors(const State& st, const PropertyTables& /*pt*/, double T, double P) {
    const DensityLaws& L = st.STOFFDAT.LAWS;
    double f = 1.0;
    if (props::heat_on(st))
        f *= law_factor(T, L.RHT_T0, L.RHT_TMAX, L.RHT_OILRHO0, L.RHT_OILRHOMAX);
    return f * law_factor(P, L.RHP_P0, L.RHP_PMAX, L.RHP_OILRHO0, L.RHP_OILRHOMAX);
}

// The gas density; `conc(k)` gives the concentration of component k,
// `point` selects the point-form rules (weights held at 0 or above, no count).
template <class Conc>
double gas_density(const State& st, PropertyTables& pt, double P, double T, Conc conc, bool point) {
    const double rhod = st.STOFFDAT.RHOGAS0;
    const double zconst = st.STEUERZUS.ZCONST;
    const int ngas = props::NGASCOMP(st);
    // The floor keeps the pressure positive, so the inverse densities below stay finite even when
    // a cell's pressure is 0 or negative.
    const double Pe = std::max(P, 1.0E4);
    const double TK = T + common::KELVIN_OFFSET;
    // g is an inverse density throughout, because the parts mix by volume: their mass shares over
    // their densities add up.
    double g = 1.0 / rhod;
    if (real_gas(st)) {
        // Takes the default gas from standard conditions (1.0E5 Pa, 273.16 K) to the actual state
        // with the constant factor; the components below use their own factors instead.
        g = g / (Pe / 1.0E5 * 273.16 / TK / zconst);
        double m = 0.0, o = 0.0;
        for (int k = 1; k <= st.STEUERCOM.N_ncomp; ++k) {
            if (!in_gas_list(st, k)) continue;
            const double u = content(st, ngas, k, conc(k));
            const auto& gas = pt.SPECIES.GASDATA[std::size_t(k)];
            const double Zk = ZGTAB(st, pt, k, Pe, TK, gas);
            m += u;
            // Adds the volume of this component's share at its own density, so o / m is the mean
            // inverse density of the listed components, whatever their contents add up to.
            o += u / (Pe / 1.0E5 * 273.16 * gas[GAS_RHONORM] / (Zk * TK));
        }
        double r = std::min(m, 1.0);
        if (point) r = std::max(r, 0.0);
        // The default gas fills the share the components leave: m = 0.25 mixes 0.75 of it with
        // 0.25 of their mean. Contents adding up to more than 1 displace it entirely, and without
        // any content it stands alone, which also avoids dividing by m = 0.
        return m > 0.0 ? 1.0 / (g * (1.0 - r) + (o / m) * r) : 1.0 / g;
    }
    // Here the mixing is done with standard densities, and pressure and temperature are applied
    // once to the result. With RHOGAS0 = 1.2 and one content of 0.5 at density 2.0, g is 0.5 / 1.2
    // + 0.5 / 2.0 = 0.667, so rho is 1.5 before scaling.
    if (st.SCHALTER.TRANS == 'y') {
        double s = 0.0, t = 0.0;
        for (int k = 1; k <= st.STEUERCOM.N_ncomp; ++k) {
            if (!in_gas_list(st, k)) continue;
            const double u = content(st, ngas, k, conc(k));
            s += u / st.STOFFDAT.DENS[std::size_t(k)];
            t += u;
        }
        if (t > 0.0) {
            double l = std::min(t, 1.0);
            if (point) l = std::max(l, 0.0);
            g = g * (1.0 - l) + (s / t) * l;
        } else if (!point && ngas > 1) {
            // Counts evaluations that found several gas components but no content in them; g then
            // stays that of the default gas. The point form leaves the counter alone.
            ++pt.NGASEMPTY;
        }
    }
    double rho = 1.0 / g;
    // Ideal-gas scaling from the standard state: at 2.0E5 Pa, 273.16 K and ZCONST = 1 the density
    // doubles. The oil model takes its own laws instead, and NPhase above 3 leaves the density
    // unscaled.
    if (st.STEUERCOM.NPhase < 3) return Pe * rho / 1.0E5 * 273.16 / TK / zconst;
    if (st.STEUERCOM.NPhase == 3) rho *= oil_density_factors(st, pt, T, Pe);
    return rho;
}

// Same volume mixing as gas_density but without pressure, temperature or real-gas factor. The
// branches differ in the source of the component densities: GASDATA for real gases, DENS
// otherwise.
template <class Conc>
double standard_density(const State& st, const PropertyTables& pt, Conc conc) {
    const double rhod = st.STOFFDAT.RHOGAS0;
    const int ngas = props::NGASCOMP(st);
    double s = 0.0, t = 0.0;
    if (real_gas(st)) {
        for (int k = 1; k <= st.STEUERCOM.N_ncomp; ++k) {
            if (!in_gas_list(st, k)) continue;
            const double u = content(st, ngas, k, conc(k));
            s += u;
            t += u / pt.SPECIES.GASDATA[std::size_t(k)][GAS_RHONORM];
        }
    } else if (st.SCHALTER.TRANS != 'n') {
        for (int k = 1; k <= st.STEUERCOM.N_ncomp; ++k) {
            if (!in_gas_list(st, k)) continue;
            const double u = content(st, ngas, k, conc(k));
            s += u;
            t += u / st.STOFFDAT.DENS[std::size_t(k)];
        }
    }
    // Limits the share to [0, 1] while t / s remains a mean over the full contents. With no
    // content at all the default gas density is returned and the division by s is skipped.
    const double b = std::min(std::max(s, 0.0), 1.0);
    return s > 0.0 ? 1.0 / ((1.0 - b) / rhod + (t / s) * b) : rhod;
}

// Herning-Zipperer mixing of the viscosities with the square roots of the
// component densities; in the liquid-oil model the oil viscosity laws.
template <class Conc>
double gas_viscosity(const State& st, const PropertyTables& /*pt*/, double P, double T, Conc conc) {
    const double etad = st.STOFFDAT.ETASATX;
    const double rhod = st.STOFFDAT.RHOGAS0;
    const int nphase = st.STEUERCOM.NPhase;
    if (nphase <= 2) {
        // Only a positive IREALGAS together with transport leads to mixing; otherwise the phase
        // has the default viscosity whatever its composition.
        if (st.STEUERCOM.IREALGAS <= 0 || st.SCHALTER.TRANS != 'y') return etad;
        const int ngas = props::NGASCOMP(st);
        double A = 0.0, W = 0.0, B = 0.0;
        int lastk = 0;
        for (int k = 1; k <= st.STEUERCOM.N_ncomp; ++k) {
            if (!in_gas_list(st, k)) continue;
            const double u = content(st, ngas, k, conc(k));
            const double root = std::sqrt(st.STOFFDAT.DENS[std::size_t(k)]);
            // A collects content times root density times viscosity and B content times root
            // density; their quotient is the mixture viscosity, so heavier components weigh more.
            A += u * root * st.STOFFDAT.VISC[std::size_t(k)];
            W += u;
            B += u * root;
            lastk = k;
        }
        if (W > 0.0) {
            // The default gas enters with the share 1 - g and its own root density. Contents 0.5
            // and 0, with density 4 and viscosity 2.0E-5 for the first, and a default gas of
            // density 1 and viscosity 1.0E-5 give 2.5E-5 / 1.5 = 1.67E-5.
            const double g = std::min(W, 1.0);
            const double rd = std::sqrt(rhod);
            const double weight = B / W * g + (1.0 - g) * rd;
            // Gas components without a standard density weigh nothing: the default gas.
            if (!(weight > 0.0)) return etad;
            return (A / W * g + etad * (1.0 - g) * rd) / weight;
        }
        return lastk > 0 ? st.STOFFDAT.VISC[std::size_t(lastk)] : 0.0;
    }
    // From here on only the oil model is left to treat; NPhase above 3 keeps the constant
    // viscosity.
    if (nphase != 3) return etad;
    const DensityLaws& L = st.STOFFDAT.LAWS;
    double eta = etad;
    if (props::heat_on(st))
        eta *= law_factor(T, L.RHT_T0, L.RHT_TMAX, L.RHT_OILETA0, L.RHT_OILETAMAX);
    // The pressure is held at RHP_PMAX from above as well, whereas the oil density gets only the
    // lower bound before its law.
    const double Pl = std::min(std::max(P, 1.0E4), L.RHP_PMAX);
    return eta * law_factor(Pl, L.RHP_P0, L.RHP_PMAX, L.RHP_OILETA0, L.RHP_OILETAMAX);
}

}  // namespace

double rhog(const State& st, PropertyTables& pt, std::span<const double> P, int cell,
            std::span<const double> C) {
    const int N = st.STEUERCOM.NCELL;
    auto conc = [&](int k) {
        const double c = slice_value(C, k, cell, N);
        // Tiny and negative concentrations, such as a transport step can leave behind, count as 0.
        // The point forms take their vector as given.
        return c < 1.0E-20 ? 0.0 : c;
    };
    return gas_density(st, pt, P[std::size_t(cell - 1)], cell_gas_temperature(st, C, cell), conc,
                       false);
}

double rhogp(const State& st, PropertyTables& pt, double P, std::span<const double> vec) {
    auto conc = [&](int k) { return vec[std::size_t(k - 1)]; };
    return gas_density(st, pt, P, vector_gas_temperature(st, vec), conc, true);
}

// Gives component k its own density when it is a gas component and transport is on; otherwise it
// falls back to the default gas density, and with real gases corrects that by a factor averaged
// over the cell's components.
double rhogk(const State& st, PropertyTables& pt, std::span<const double> P, int cell,
             std::span<const double> C, int k) {
    const STOFFDAT& sd = st.STOFFDAT;
    const int N = st.STEUERCOM.NCELL;
    const double T = cell_gas_temperature(st, C, cell);
    const double TK = T + common::KELVIN_OFFSET;
    const double Pe = std::max(P[std::size_t(cell - 1)], 1.0E4);
    const bool own = st.SCHALTER.TRANS == 'y' && in_gas_list(st, k);
    double rho = sd.RHOGAS0;
    if (real_gas(st)) {
        if (own) {
            const auto& gas = pt.SPECIES.GASDATA[std::size_t(k)];
            return Pe / 1.0E5 * 273.16 * gas[GAS_RHONORM] / (TK * ZGTAB(st, pt, k, Pe, TK, gas));
        }
        const int ngas = props::NGASCOMP(st);
        double sw = 0.0, sz = 0.0;
        for (int i = 1; i <= st.STEUERCOM.N_ncomp; ++i) {
            if (!in_gas_list(st, i)) continue;
            // Weights the factors by the plain concentrations, not by content(), so the offset
            // CSATX plays no part here. A single gas component gets weight 1 and is used even at
            // concentration 0.
            const double w = ngas == 1 ? 1.0 : slice_value(C, i, cell, N);
            sz += w * ZGTAB(st, pt, i, Pe, T + common::KELVIN_OFFSET_SINGLE,
                            pt.SPECIES.GASDATA[std::size_t(i)]);
            sw += w;
        }
        // Without weights the mixture is taken as ideal.
        double Zm = sw > 0.0 ? sz / sw : 1.0;
        // This replaces the averaged factor for the mixture only; a component with its own density
        // has already returned with its ZGTAB factor.
        if (st.STEUERCOM.IREALGAS < 0) Zm = st.STEUERZUS.ZCONST;
        return rho * Pe / 1.0E5 * 273.16 / TK / Zm;
    }
    // Only the standard density depends on the component here; the scaling to the cell's state
    // below is the same as for the default gas.
    if (own) rho = sd.DENS[std::size_t(k)];
    if (st.STEUERCOM.NPhase < 3) return rho * Pe / 1.0E5 * 273.16 / TK / st.STEUERZUS.ZCONST;
    if (st.STEUERCOM.NPhase == 3) rho *= oil_density_factors(st, pt, T, Pe);
    return rho;
}

double rhogn(const State& st, PropertyTables& pt, int cell, std::span<const double> C) {
    const int N = st.STEUERCOM.NCELL;
    auto conc = [&](int k) {
        const double c = slice_value(C, k, cell, N);
        return c < 1.0E-20 ? 0.0 : c;
    };
    return standard_density(st, pt, conc);
}

double rhognp(const State& st, PropertyTables& pt, std::span<const double> vec) {
    // Reads the vector unfiltered, component k at index k - 1, where rhogn first sets values below
    // 1.0E-20 to 0.
    return standard_density(st, pt, [&](int k) { return vec[std::size_t(k - 1)]; });
}

double etag(const State& st, PropertyTables& pt, std::span<const double> P, int cell,
            std::span<const double> C) {
    const int N = st.STEUERCOM.NCELL;
    auto conc = [&](int k) {
        const double c = slice_value(C, k, cell, N);
        return c < 1.0E-20 ? 0.0 : c;
    };
    // Pressure and temperature matter only in the oil model; in the gas models gas_viscosity uses
    // just the concentrations.
    return gas_viscosity(st, pt, P[std::size_t(cell - 1)], cell_gas_temperature(st, C, cell), conc);
}

double etagp(const State& st, PropertyTables& pt, double P, std::span<const double> vec) {
    return gas_viscosity(st, pt, P, vector_gas_temperature(st, vec),
                         [&](int k) { return vec[std::size_t(k - 1)]; });
}

}  // namespace brisol
