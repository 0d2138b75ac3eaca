// Liquid-phase property functions.
//
// The components of the liquid phase mix by volume: an ordinary component k
// contributes its saturated-solution density at the reference concentration
// ck, a vaporable component its table density, dissolved carbon dioxide
// replaces the density of the base liquid.
#include "brisol/properties/liquid_properties.h"

#include <algorithm>
#include <cmath>

#include "brisol/model/fraction.h"
#include "brisol/properties/property_access.h"
#include "brisol/properties/thermo_tables.h"
#include "common/constants.h"
#include "common/stop.h"

namespace brisol {

namespace {

using props::in_liquid_list;
using props::law_factor;
using props::slice_value;

// Molar masses of water and carbon dioxide and their difference (g/mol), and
// the Kelvin offset, as the single-precision values of the mixing rule.
constexpr double MW = double(18.01528f);
constexpr double MCO2 = double(44.0095f);
constexpr double MDIFF = double(25.99422f);

double clamp_temperature(double T) { return std::min(std::max(T, -20.0), 500.0); }

// The temperature of a cell for the liquid functions: its slice value held in
// [-20, 500] °C when heat is on, else the job's constant temperature.
double cell_temperature(const State& st, std::span<const double> C, int cell) {
    if (!props::heat_on(st)) return st.TEMPKON.TCONST;
    return clamp_temperature(
        slice_value(C, st.STEUERCOM.N_comptot, cell, st.STEUERCOM.NCELL));
}

bool linked(const State& st, const PropertyTables& pt, int k) {
    return st.STEUERCOM.ICOMPBOTH > 0 && pt.THERMO90.PAIRLINK[std::size_t(k - 1)] > 0;
}

// Sums of the volume mixing over the liquid components; `conc(k)` gives the
// concentration of component k.
struct LiquidSums {
    double h = 0.0;  // inverse density of the base liquid (or of the carbon dioxide water)
    double f = 0.0;  // fractions of the ordinary components
    double g = 0.0;  // their inverse densities
    double m = 0.0;  // fractions of the vaporable components
    double v = 0.0;  // their inverse densities
};

template <class Conc>
LiquidSums liquid_sums(const State& st, PropertyTables& pt, Conc conc, double T, double P,
                       bool with_co2) {
    const STOFFDAT& sd = st.STOFFDAT;
    const double rho0 = sd.DENS[0];
    const double c0 = sd.MAXFRAC[0];
    LiquidSums s;
    s.h = 1.0 / rho0;
    for (int k = 1; k <= st.STEUERCOM.N_ncomp; ++k) {
        if (!in_liquid_list(st, k)) continue;
        const bool co2 = k == sd.ICO2;
        if (co2 && !with_co2) continue;
        const double c = conc(k);
        const double ck = sd.MAXFRAC[std::size_t(k)];
        const double cc = std::min(ck, std::max(c0, c));
        if (co2) {
            s.h = 1.0 / rho_co2_water(std::min(ck, std::max(sd.CSATX, c)), T, P, rho0);
        } else if (linked(st, pt, k)) {
            s.m += cc;
            s.v += cc / STOFFA(st, pt, KIND_LIQUID_DENS, T, P,
                               pt.THERMO90.PAIRLINK[std::size_t(k - 1)]);
        } else if (ck != c0 && ck != 0.0) {
            // A component whose reference concentration equals the base one
            // (or is 0) has no density law and is left out.
            const double rhok = sd.DENS[std::size_t(k)];
            s.f += cc / ck;
            s.g += (cc / ck) / (rho0 + (cc - c0) * (rhok - rho0) / (ck - c0));
        }
    }
    return s;
}

// Inverse density of a mixture with a vaporable component: 1/rho is the sum
// of w/rho over its parts, each mass fraction counted once: the vaporable
// liquid (fractions m, sum v), the ordinary components (shares f, sum g) and
// the base liquid, inverse density h, in the share that is left.
double mixed_inverse_density(const LiquidSums& s, double h) {
    const double l = clamp01(s.m);
    const double n = clamp01(s.f);
    return s.v + s.g + h * std::max(0.0, 1.0 - l - n);
}

double temperature_factor_density(const State& st, double T, double share) {
    const DensityLaws& L = st.STOFFDAT.LAWS;
    return law_factor(T, L.RHT_T0, L.RHT_TMAX, L.RHT_RHO0, L.RHT_RHOMAX, share);
}

double pressure_factor_density(const State& st, double P) {
    const DensityLaws& L = st.STOFFDAT.LAWS;
    return law_factor(P, L.RHP_P0, L.RHP_PMAX, L.RHP_RHO0, L.RHP_RHOMAX);
}

}  // namespace

double rho_co2_water(double w, double T, double P, double rho0) {
    const double TK = std::min(std::max(T + common::KELVIN_OFFSET_SINGLE, -20.0), 500.0);
    const double PM = std::max(P / 1.0E6, 0.01);
    const double x = MW * w / (MCO2 - MDIFF * w);
    const double TK2 = TK * TK;
    const double A = ((((0.0003838402 * TK - 0.5595385) * TK + 304.29268) * TK - 72044.305) * TK +
                      6300338.8) /
                     TK2;
    const double B = ((((-5.7709332E-6 * TK + 0.0082764653) * TK - 4.3813556) * TK + 1014.4907) *
                          TK -
                      86777.045) /
                     TK2;
    const double V = 1.0 + A + PM * B;  // apparent molar volume over the water's molar volume
    const double Vw = 1000.0 * MW / rho0;  // molar volume of the water (cm3/mol)
    return 1000.0 * (MCO2 * x + MW * (1.0 - x)) / (1000.0 * MW * (1.0 - x) / rho0 + x * Vw * V);
}

double rhol(const State& st, PropertyTables& pt, std::span<const double> P, int cell,
            std::span<const double> C) {
    const double rho0 = st.STOFFDAT.DENS[0];
    if (cell <= 0) return rho0;
    const int N = st.STEUERCOM.NCELL;
    const double T = cell_temperature(st, C, cell);
    const double Pm = P[std::size_t(cell - 1)];
    const LiquidSums s =
        liquid_sums(st, pt, [&](int k) { return slice_value(C, k, cell, N); }, T, Pm, true);
    const double inv = s.m > 0.0 ? mixed_inverse_density(s, s.h) : s.h;
    double rho = 1.0 / inv;
    if (props::heat_on(st)) {
        const int ivapliq = st.STOFFDAT.ICONTROL;
        const double wv = ivapliq >= 1 ? clamp01(slice_value(C, ivapliq, cell, N)) : 0.0;
        rho *= temperature_factor_density(st, T, 1.0 - wv);
    }
    return rho * pressure_factor_density(st, Pm);
}

double rhol0(const State& st, PropertyTables& pt, std::span<const double> P, int p,
             std::span<const double> CRCH) {
    const int NA = st.STEUERCOM.NROW * st.STEUERCOM.NCOL;
    const double rho0 = st.STOFFDAT.DENS[0];
    const double T = props::heat_on(st)
                         ? clamp_temperature(slice_value(CRCH, st.STEUERCOM.N_comptot, p, NA))
                         : st.TEMPKON.TCONST;
    const double Pm = P[std::size_t(p - 1)];
    // A run without transport keeps no recharge concentrations: they are 0.
    const auto conc = [&](int k) {
        const std::size_t at = std::size_t(k - 1) * std::size_t(NA) + std::size_t(p - 1);
        return at < CRCH.size() ? CRCH[at] : 0.0;
    };
    const LiquidSums s = liquid_sums(st, pt, conc, T, Pm, false);
    const double inv = s.m > 0.0 ? mixed_inverse_density(s, 1.0 / rho0) : 1.0 / rho0;
    double rho = 1.0 / inv;
    if (props::heat_on(st)) rho *= temperature_factor_density(st, T, 1.0);
    return rho * pressure_factor_density(st, Pm);
}

double rholp(const State& st, PropertyTables& pt, double P, std::span<const double> vec) {
    const double rho0 = st.STOFFDAT.DENS[0];
    const double T = props::heat_on(st)
                         ? clamp_temperature(vec[std::size_t(st.STEUERCOM.N_comptot - 1)])
                         : st.TEMPKON.TCONST;
    const LiquidSums s =
        liquid_sums(st, pt, [&](int k) { return vec[std::size_t(k - 1)]; }, T, P, false);
    const double inv = s.m > 0.0 ? mixed_inverse_density(s, 1.0 / rho0) : 1.0 / rho0;
    double rho = 1.0 / inv;
    if (props::heat_on(st)) {
        const int ivapliq = st.STOFFDAT.ICONTROL;
        const double wv = ivapliq >= 1 ? clamp01(vec[std::size_t(ivapliq - 1)]) : 0.0;
        rho *= temperature_factor_density(st, T, 1.0 - wv);
    }
    return rho * pressure_factor_density(st, P);
}

double rholk(const State& st, PropertyTables& pt, std::span<const double> P, int cell,
             std::span<const double> C, int k) {
    VERIFY(cell >= 1, "rholk: cell number below 1");
    const STOFFDAT& sd = st.STOFFDAT;
    const int N = st.STEUERCOM.NCELL;
    const double T = cell_temperature(st, C, cell);
    const double Pm = P[std::size_t(cell - 1)];
    double rho = sd.DENS[0];
    if (in_liquid_list(st, k)) {
        if (k == sd.ICO2) {
            const double c = slice_value(C, k, cell, N);
            const double ck = sd.MAXFRAC[std::size_t(k)];
            rho = rho_co2_water(std::min(ck, std::max(sd.CSATX, c)), T, Pm, sd.DENS[0]);
        } else {
            rho = sd.DENS[std::size_t(k)];
            if (linked(st, pt, k))
                rho = STOFFA(st, pt, KIND_LIQUID_DENS, T, Pm,
                             pt.THERMO90.PAIRLINK[std::size_t(k - 1)]);
        }
    }
    if (props::heat_on(st)) rho *= temperature_factor_density(st, T, 1.0);
    return rho * pressure_factor_density(st, Pm);
}

double etal(const State& st, PropertyTables& pt, std::span<const double> P, int cell,
            std::span<const double> C) {
    const STOFFDAT& sd = st.STOFFDAT;
    const double eta0 = sd.VISC[0];
    if (cell <= 0) return eta0;
    const int N = st.STEUERCOM.NCELL;
    const double c0 = sd.MAXFRAC[0];
    const double T = cell_temperature(st, C, cell);
    const double Pm = P[std::size_t(cell - 1)];
    auto conc = [&](int k) {
        const double c = slice_value(C, k, cell, N);
        return c < 1.0E-20 ? 0.0 : c;
    };
    double eta = eta0;
    for (int k = 1; k <= st.STEUERCOM.N_ncomp; ++k) {
        if (!in_liquid_list(st, k)) continue;
        const double ck = sd.MAXFRAC[std::size_t(k)];
        if (ck == c0) continue;
        const double cc = std::max(c0, std::min(ck, conc(k)));
        double etak = sd.VISC[std::size_t(k)];
        if (linked(st, pt, k))
            etak = STOFFA(st, pt, KIND_LIQUID_VISC, T, Pm, pt.THERMO90.PAIRLINK[std::size_t(k - 1)]);
        eta += (etak - eta0) / (ck - c0) * (cc - c0);
    }
    const DensityLaws& L = st.STOFFDAT.LAWS;
    if (props::heat_on(st)) {
        const int ivapliq = sd.ICONTROL;
        const double wv = ivapliq >= 1 ? conc(ivapliq) : 0.0;
        eta *= law_factor(T, L.RHT_T0, L.RHT_TMAX, L.RHT_ETA0, L.RHT_ETAMAX, 1.0 - wv);
    }
    return eta * law_factor(Pm, L.RHP_P0, L.RHP_PMAX, L.RHP_ETA0, L.RHP_ETAMAX);
}

namespace {

// A law whose factor is 1 at every value of its variable.
bool law_inactive(double x1, double x2, double y1, double y2) {
    return !(y1 * (x2 - x1) > 0.0) || y1 == y2;
}

}  // namespace

FixedLiquid fixed_liquid(const State& st, PropertyTables& pt, std::span<const double> P,
                         std::span<const double> C) {
    FixedLiquid f;
    const STOFFDAT& sd = st.STOFFDAT;
    const DensityLaws& L = sd.LAWS;
    const int N = st.STEUERCOM.NCELL;
    if (props::heat_on(st) || N < 1 || P.size() < 1 ||
        C.size() < std::size_t(std::max(0, st.STEUERCOM.N_ncomp)) * std::size_t(N))
        return f;
    if (!law_inactive(L.RHP_P0, L.RHP_PMAX, L.RHP_RHO0, L.RHP_RHOMAX) ||
        !law_inactive(L.RHP_P0, L.RHP_PMAX, L.RHP_ETA0, L.RHP_ETAMAX))
        return f;
    const double c0 = sd.MAXFRAC[0];
    for (int k = 1; k <= st.STEUERCOM.N_ncomp; ++k) {
        if (!in_liquid_list(st, k)) continue;
        if (k == sd.ICO2 || linked(st, pt, k)) return f;
        const double ck = sd.MAXFRAC[std::size_t(k)];
        // rhol leaves such a component out; etal adds nothing for it.
        if (!(ck == c0 || ck == 0.0)) return f;
        if (!(ck == c0 || sd.VISC[std::size_t(k)] == sd.VISC[0])) return f;
    }
    f.fixed = true;
    f.rho = rhol(st, pt, P, 1, C);
    f.eta = etal(st, pt, P, 1, C);
    return f;
}

}  // namespace brisol
