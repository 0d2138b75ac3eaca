// Dissolved carbon dioxide: solubility from the coefficient table and the
// mass transfer between gas, vaporable liquid and dissolved state per cell.
#include "brisol/properties/dissolved_gas.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "brisol/model/fraction.h"
#include "brisol/properties/gas_properties.h"
#include "brisol/properties/liquid_properties.h"
#include "brisol/properties/property_access.h"
#include "brisol/properties/thermo_tables.h"
#include "common/constants.h"
#include "common/stop.h"

namespace brisol {

namespace {

using props::slice_value;

// Salting-out quantity of a cell: the concentrations of the other liquid
// components, or, when the job has none, one derived from the base density.
double salinity_of_cell(const State& st, std::span<const double> C, int m) {
    const STOFFDAT& sd = st.STOFFDAT;
    double sum = 0.0;
    bool any = false;
    for (int k = 1; k <= st.STEUERCOM.N_ncomp; ++k) {
        if (!props::in_liquid_list(st, k) || k == sd.ICONTROL || k == sd.ICO2) continue;
        // One listed component is enough to set the flag, even at concentration 0, so a job that
        // has such components does not fall back to the density estimate.
        any = true;
        sum += slice_value(C, k, m, st.STEUERCOM.NCELL);
    }
    if (any) return sum;
    const double rho0 = sd.DENS[0];
    // A base density of 1200 kg/m3 gives 200 * 1200 / 1.0E6 = 0.24; the cap of 0.3 takes hold from
    // about 1242 kg/m3, and 1000 or less counts as salt-free.
    return rho0 > 1000.0 ? std::min(0.3, (rho0 - 1000.0) * rho0 / 1.0E6) : 0.0;
}

}  // namespace

// Picks the table rows around T, evaluates a power law in pressure on each, interpolates linearly
// in temperature and then applies the salinity factor. Pressures of 0.1 bar or less return 0
// before any logarithm of Pb is taken.
double co2_solubility(const PropertyTables& pt, double Pb, double T, double salinity) {
    if (!(Pb > double(0.1f) && T > -100.0)) return 0.0;
    const auto& K = pt.THERMO90.SOLCOEF;
    auto tk = [&](int r) { return K[std::size_t(r - 1)][1]; };
    // Row 5 is the default and so serves temperatures above the table, as row 1 serves those below
    // it. With lo equal to hi no interpolation follows and tlo is not read.
    int lo = 5, hi = 5;
    double tlo = 0.0;
    if (T <= tk(1)) {
        lo = hi = 1;
    } else if (T <= tk(5)) {
        for (int k = 1; k <= 4; ++k) {
            if (tk(k) < T && T <= tk(k + 1)) {
                lo = k;
                hi = k + 1;
                tlo = tk(k);
                break;
            }
        }
    }
    const int col1 = K[std::size_t(lo - 1)][0] < Pb ? 5 : 3;   // 1-MPa column
    const int col10 = K[std::size_t(hi - 1)][0] < Pb ? 6 : 4;  // 10-MPa column
    auto A = [&](int r) {
        const double a = K[std::size_t(r - 1)][std::size_t(col1 - 1)];
        const double b = K[std::size_t(r - 1)][std::size_t(col10 - 1)];
        // Coefficients that are not positive give no solubility (no power law).
        if (!(a > 0.0 && b > 0.0)) return 0.0;
        // a is the value at 10 bar and b the one at 100 bar; the constant is ln 10, so the
        // exponent of Pb / 10 is log10(b / a). With a = 20 and b = 60, Pb = 10 returns 20 and Pb =
        // 100 returns 60.
        return std::exp(std::log(a) + std::log(b / a) / 2.302585092994046 * std::log(Pb / 10.0));
    };
    double value = A(lo);
    if (hi != lo) value = A(lo) + (A(hi) - A(lo)) * (T - tlo) / (tk(hi) - tlo);
    // The table values are per thousand: 50 becomes 0.05, and 80 or more is held at 0.08.
    double S = std::min(std::max(value / 1000.0, 0.0), 0.08);
    if (salinity > 0.0) {
        // Row 6 holds the salinity limit and two pairs of factors, one for each side of it. Within
        // a pair D applies at salinity 0 and E at 0.3, with a straight line between: D = 1.0 and E
        // = 0.4 give 0.7 at 0.15.
        const auto& row = K[5];
        const bool low = salinity <= row[0];
        const double D = low ? row[2] : row[4];
        const double E = low ? row[3] : row[5];
        S *= D - (D - E) / double(0.3f) * salinity;
    }
    return S;
}

// Compares the capacity Mmax of each active cell with its dissolved mass Md and splits the
// difference into f, exchanged with the gas, and h, exchanged with the vaporable liquid. Both are
// positive when carbon dioxide dissolves and negative when it is released; the concentrations and
// the saturation are then rewritten from them.
void GASLOES(const State& st, PropertyTables& pt, std::span<double> C, std::span<double> SW,
             std::span<const double> DELR, std::span<const double> DELC,
             std::span<const double> THICK, std::span<const double> PORO,
             std::span<const double> PORIMM, std::span<double> CIMM,
             std::span<const double> PLIQ, std::span<const double> PGAS,
             std::span<const int> ICODE, std::span<const int> IDOM, std::span<const double> CT) {
    const STOFFDAT& sd = st.STOFFDAT;
    const SATTAB& tab = pt.SATTAB;
    const int N = st.STEUERCOM.NCELL;
    const int ntot = st.STEUERCOM.N_comptot;
    const int ico2 = sd.ICO2;
    const int ivapliq = sd.ICONTROL;
    const int ivapgas = sd.IGASPART;
    // ICONTROL is not checked here because a job may lack a vaporable liquid; the accesses to its
    // slice below are guarded by ivapliq >= 1.
    VERIFY(ico2 >= 1 && ivapgas >= 1, "GASLOES needs the carbon dioxide and its gas component");
    const bool dual = st.STEUERCOM.IDUAL == 1;
    const bool heat = props::heat_on(st);
    const double rho0 = sd.DENS[0];
    const double cg = sd.CSATX;
    const double cco2 = sd.MAXFRAC[std::size_t(ico2)];
    const int ngas = props::NGASCOMP(st);
    auto wclamp = [&](double c) { return std::min(cco2, std::max(cg, c)); };

    for (int m = 1; m <= N; ++m) {
        if (ICODE[std::size_t(m - 1)] < 1) continue;
        const std::size_t i = std::size_t(m - 1);
        const double T = heat ? slice_value(C, ntot, m, N) : st.TEMPKON.TCONST;
        const double Pl = PLIQ[i];
        const double S = co2_solubility(pt, Pl / common::PA_PER_BAR, T, salinity_of_cell(st, C, m));
        const double rho_l = rhol(st, pt, PLIQ, m, C);
        const double rho_g = rhog(st, pt, PLIQ, m, C);
        const double V = DELR[i] * DELC[i] * THICK[i];
        const double Vp = PORO[i] * V;
        // Without the dual domain Vim and rho_im are both 0, so the immobile term of X further
        // down vanishes without a test of its own.
        const double Vim = dual ? PORIMM[i] * V : 0.0;
        const double rho_im = dual ? rhol(st, pt, PLIQ, m, CIMM) : 0.0;

        // Tt comes from CT and serves the table lookups and the condensation test, while T comes
        // from C and serves the solubility and the carbon dioxide water density. The two must not
        // be merged, as the arrays can hold different temperatures.
        const double Tt = heat ? slice_value(CT, ntot, m, N) : st.TEMPKON.TCONST;
        const double Sl = SW[i];
        const double cl = ivapliq >= 1 ? slice_value(C, ivapliq, m, N) : 0.0;
        const double xv = clamp01(cl);
        const double rho_v = STOFFA(st, pt, KIND_GAS_DENS, Tt, Pl, ivapgas);
        // Only the magnitude of IDOM selects the domain, and the range check has to come before
        // the two table accesses.
        const int d = std::abs(IDOM[i]);
        VERIFY(d >= 1 && d <= MAXDOMAINS, "GASLOES: domain outside 1 to 100");
        const double slres = tab.SWRES[std::size_t(d - 1)];
        const double slmax = tab.SWGAS[std::size_t(d - 1)];
        const double Sc = std::max(slres, Sl * (1.0 - xv * rho0 / rho_v));

        const double cgas = slice_value(C, ivapgas, m, N);
        // Liquid volume that can take up gas: it grows with the gas volume and is capped by the
        // liquid present. Sl = 0.8, slmax = 0.6 and slres = 0.2 give 0.2 * 2 / 0.8 = 0.5 of Vp, if
        // Sc is at least 0.5.
        const double Vc = (cgas > 0.0 && Sl < 1.0)
                              ? std::min(std::max((1.0 - Sl) * Vp, 0.0) * 2.0 / (slmax + slres), Vp * Sc)
                              : 0.0;
        double Mmax = rho0 * S * Vc;
        if (dual) Mmax += S * Vim * rho0;

        const double c = slice_value(C, ico2, m, N);
        double Md = (c > 0.0 && Sc > 0.0) ? Sl * rho_l * Vp * c : 0.0;
        if (dual) {
            const double cim = slice_value(CIMM, ico2, m, N);
            if (cim > 0.0) Md += rho_im * Vim * cim;
        }
        Md = std::max(Md, 0.0);
        // Positive means room for more dissolved carbon dioxide, negative a surplus to release; a
        // cell exactly in balance is left untouched.
        double delta = std::max(Mmax, 0.0) - Md;
        if (delta == 0.0) continue;

        const double Mg = (cgas > 0.0 && Sl < 1.0)
                              ? std::max((1.0 - Sl) * Vp, 0.0) * rho_g * clamp01(cgas)
                              : 0.0;
        double Ml = (cl > 0.0 && Sc > 0.0) ? std::max(Sl * Vp, 0.0) * rho_l * clamp01(cl) : 0.0;
        if (dual && ivapliq >= 1) {
            const double climm = clamp01(slice_value(CIMM, ivapliq, m, N));
            if (climm > 0.0) Ml += climm * Vim * rho_im;
        }

        double f = 0.0, h = 0.0;
        if (delta > 0.0) {  // undersaturated: take from the gas, then from the vaporable liquid
            f = std::min(delta, Mg);
            // The liquid supplies only what the gas could not: delta = 5 with Mg = 3 and Ml = 1
            // gives f = 3, h = 1 and a delta cut to 4.
            h = std::min(Ml, std::max(0.0, delta - f));
            delta = f + h;
        } else if (TSAT(st, pt, ivapgas, PGAS[i]) < Tt) {  // oversaturated, above condensation
            f = delta;
        } else {
            // The negative h raises the vaporable fraction when it is subtracted from cl below.
            h = delta;
        }
        if (delta == 0.0) continue;  // nothing can be moved

        // Liquid mass of the mobile and immobile pores together. Dividing by it spreads the
        // dissolved mass evenly over both, and turns h from a mass into a mass fraction.
        const double X = rho_l * Sl * Vp + rho_im * Vim;
        double cn = 0.0;
        if (Sc > 0.0 && cl < 1.0 && X > 0.0) {
            cn = std::max(0.0, std::max(0.0, Md + delta) / X);
            h /= X;
        } else {
            h = 0.0;
        }
        // Share of the gas mass that f represents. The divisor goes to 0 as the cell fills with
        // liquid, so from RLIMIT upwards no share is computed.
        const double dg = Sl < st.STEUERCOM.RLIMIT ? f / ((1.0 - Sl) * rho_g * Vp) : 0.0;
        slice_value(C, ico2, m, N) = cn;
        if (dual) slice_value(CIMM, ico2, m, N) = cn;

        // Volume of the exchanged gas as a fraction of the pore volume, with the sign of f:
        // dissolving gas raises the liquid saturation, released gas lowers it.
        double Y = f / STOFFA(st, pt, KIND_GAS_DENS, Tt, PGAS[i], ivapgas) / Vp;
        double W2 = Sc;
        if (std::abs(c - cn) > 1.0E-6) {
            W2 = Sc * rho_co2_water(wclamp(cn), T, Pl, rho0) / rho_co2_water(wclamp(c), T, Pl, rho0);
            Y = Y - Sc + W2;
        }
        double Z = Sl;
        double W = W2;
        const double a = Y + Z;
        if (a > 1.0) {
            // The liquid would overfill the pores, so the change is cut to the space left and the
            // cell ends at saturation 1.
            Y = 1.0 - Z;
            Z = 1.0;
            W = Sc;
        } else if (a <= slres) {
            // The change would bring the liquid down to its residual saturation or below. Z keeps
            // the old Sl, so with Sl = 0.25, slres = 0.2 and Y = -0.1 the saturation stays at
            // 0.25.
            Y = 0.0;
            W = Sc;
        } else {
            Z = a;
        }
        if (W > 0.0 && ivapliq >= 1) slice_value(C, ivapliq, m, N) = clamp01(cl - h);
        const double snew = Y > 0.0 ? std::min(1.0, Z) : std::max(slres, Z);
        SW[i] = snew;
        if (snew < 1.0) {
            if (ngas > 1) {
                double& cv = slice_value(C, ivapgas, m, N);
                // What this component loses is shared equally among the other gas components to
                // hold the sum of the fractions: with three of them and dg = 0.1 the other two
                // gain 0.05 each.
                cv = clamp01(cv - dg);
                for (int g = 1; g <= st.STEUERCOM.N_ncomp; ++g)
                    if (props::in_gas_list(st, g) && g != ivapgas)
                        slice_value(C, g, m, N) += dg / double(ngas - 1);
            } else {
                // A sole gas component makes up the whole gas phase wherever gas remains.
                slice_value(C, ivapgas, m, N) = 1.0;
            }
        }
    }
}

}  // namespace brisol
