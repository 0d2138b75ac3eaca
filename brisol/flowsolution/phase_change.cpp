// WELLCONC. The latent heat goes to QHEAT (evaporation negative,
// condensation positive); where it reaches a hundredth of the cell's heat
// capacity only as much mass changes phase as the cell's heat between its
// temperature and the saturation temperature pays, so no heat is lost.
#include "brisol/flowsolution/phase_change.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "brisol/model/well_record.h"
#include "brisol/properties/cell_helpers.h"
#include "brisol/properties/gas_properties.h"
#include "brisol/properties/liquid_properties.h"
#include "brisol/properties/property_access.h"
#include "brisol/properties/thermo_tables.h"
#include "common/constants.h"

namespace brisol {

namespace {
constexpr double GAS_PRESSURE_FLOOR = 1.0E4;  // Pa, the pressure rhog holds at least
}  // namespace

void WELLCONC(const State& st, PropertyTables& pt, std::span<double> CPH, std::span<double> SW,
              std::span<const double> DELR, std::span<const double> DELC,
              std::span<const double> BOT, std::span<const double> PORO,
              std::span<const double> PORIM, std::span<double> CIM,
              std::span<double> HNEW, std::span<double> QHEAT,
              std::span<const int> IBOUND, double dt, std::span<const double> WELL,
              std::span<double> PG, std::span<const int> ICODE,
              std::span<const int> IROCK, std::span<double> CONC1,
              std::span<const double> RHOROCK, std::span<const double> CROCK,
              std::span<const double> CLIQ, std::span<double> DP) {
    const STEUERCOM& sc = st.STEUERCOM;
    const int a = st.STOFFDAT.ICONTROL, b = st.STOFFDAT.IGASPART, co2 = st.STOFFDAT.ICO2;
    const int nc = sc.N_comptot;
    const std::size_t n = std::size_t(sc.NCELL), narea = std::size_t(sc.NROW * sc.NCOL);
    const bool dual = sc.IDUAL == 1;
    const int ngas = props::NGASCOMP(st);
    auto slot = [n](std::span<double> C, int q, std::size_t m) -> double& {
        return C[std::size_t(q - 1) * n + m];
    };
    std::fill(QHEAT.begin(), QHEAT.end(), 0.0);

    // Injection wells: the latent heat of the part that changed phase on entry.
    if (st.PAKETCOM.WELLON) {
        const WellFields wf{nc};
        const std::size_t L = std::size_t(wf.length());
        for (int w = 0; w < sc.NWELLS; ++w) {
            const std::span<const double> r = WELL.subspan(std::size_t(w) * L, L);
            auto f = [&](int field) { return r[std::size_t(field - 1)]; };
            const int lay = int(f(WellFields::WLAY)), row = int(f(WellFields::WROW));
            const int col = int(f(WellFields::WCOL));
            if (!(f(WellFields::WQIN) > 0.0) || row <= 0 || col <= 0 || lay == 0) continue;
            if (std::abs(lay) > sc.NLAY || row > sc.NROW || col > sc.NCOL) continue;
            const std::size_t m = std::size_t(std::abs(lay) - 1) * narea +
                                  std::size_t(row - 1) * std::size_t(sc.NCOL) + std::size_t(col - 1);
            if (IBOUND[m] <= 0 || ICODE[m] <= 0) continue;
            const std::span<const double> comp =
                r.subspan(std::size_t(wf.WCOMP(1) - 1), std::size_t(nc));
            const double h = STOFFA(st, pt, 1, f(wf.WCOMP(nc)), HNEW[m], b);
            const double qin = f(WellFields::WQIN);
            if (lay > 0)
                QHEAT[m] -= h * (qin - f(WellFields::WQLIQ)) * f(wf.WCOMP(a)) *
                            rholp(st, pt, common::ATMOSPHERIC_PRESSURE, comp) * dt;
            else
                QHEAT[m] += h * (qin - f(wf.WQGAS())) * f(wf.WCOMP(b)) * rhognp(st, pt, comp) * dt;
        }
    }

    const auto& sat = pt.SATTAB;
    const bool pressures = DP.size() >= n;
    if (pressures) std::fill(DP.begin(), DP.begin() + std::ptrdiff_t(n), 0.0);
    for (std::size_t m = 0; m < n; ++m) {
        if (ICODE[m] <= 0) continue;
        const int cell = int(m) + 1;
        const double T = slot(CONC1, nc, m), p = PG[m];
        const double Tsat = TSAT(st, pt, b, p);
        const double V = DELR[m] * DELC[m] * BOT[m];
        const double phi = PORO[m];
        const double S = SW[m];
        const std::size_t d = std::size_t(std::abs(IROCK[m]));
        const bool known = d >= 1 && d <= std::size_t(MAXDOMAINS);
        const double slres = known ? sat.SWRES[d - 1] : 0.0;
        const double slmax = known ? sat.SWGAS[d - 1] : 1.0;
        const double rhoL = rhol(st, pt, HNEW, cell, CONC1);
        const double rhoG = rhog(st, pt, PG, cell, CONC1);
        const double cG = cpgas(st, pt, CONC1, cell, T, p, nc);
        const double cL = props::heat_on(st) ? cpcell(st, pt, nc, HNEW, cell, CONC1, CLIQ) : 1.0;
        const std::size_t layer = m / narea;
        const double H =
            (RHOROCK[layer] * CROCK[std::size_t(nc - 1) * n + m] + S * rhoL * cL +
             (1.0 - S) * rhoG * cG) *
            V;
        const double h = STOFFA(st, pt, 1, T, p, b);
        // The mass that may change phase: all of it while its latent heat
        // stays below H/100, else as much as the cell's heat between T and
        // Tsat pays (the heat equation then brings the cell towards Tsat).
        auto affordable = [&](double M) {
            if (!(M * h >= H / 100.0) || !(h > 0.0)) return M;
            return std::min(M, H * std::abs(T - Tsat) / h);
        };
        // No change of phase: the vapour follows the saturation alone.
        auto unchanged = [&]() {
            if (S >= sc.SWLIM) slot(CPH, b, m) = 0.0;
            else if (ngas == 1) slot(CPH, b, m) = 1.0;
        };
        // The mobile liquid and the gas before the change, as the inventory
        // books them (with the phase-change concentrations).
        const double ML = std::max(0.0, phi * S * V * rhol(st, pt, HNEW, cell, CPH));
        const double MG = std::max(0.0, phi * (1.0 - S) * V * rhog(st, pt, PG, cell, CPH));
        const double smax = ngas == 1 ? 1.0 : slmax;
        // The saturation at which the liquid holds mass L, and the pressure
        // rise at which the remaining pore volume holds gas mass G.
        auto settle = [&](double L, double G) {
            const double pl0 = HNEW[m], pg0 = PG[m];
            double dp = 0.0, Sn = S;
            for (int it = 0; it < 8; ++it) {
                HNEW[m] = pl0 + dp;
                const double rl = rhol(st, pt, HNEW, cell, CPH);
                Sn = std::clamp(L / (phi * V * rl), slres, smax);
                const double Vg = phi * (1.0 - Sn) * V;
                if (!pressures || !(Vg > 0.0) || !(G > 0.0)) break;
                const double target = G / Vg;
                double pn = pg0 + dp;
                for (int k = 0; k < 60; ++k) {
                    PG[m] = pn;
                    const double r = rhog(st, pt, PG, cell, CPH);
                    if (!(r > 0.0) || std::abs(r - target) <= 1.0E-14 * target) break;
                    const double next = std::max(GAS_PRESSURE_FLOOR, pn * target / r);
                    if (next == pn) break;
                    pn = next;
                }
                const double change = pn - pg0;
                const bool settled = std::abs(change - dp) <= 1.0E-12 * std::max(pg0, 1.0);
                dp = change;
                if (settled) break;
            }
            HNEW[m] = pl0;
            PG[m] = pg0;
            SW[m] = Sn;
            if (pressures) DP[m] = dp;
            return Sn;
        };
        // The least gas mass the pore volume keeps: rhog holds its pressure at
        // GAS_PRESSURE_FLOOR or above.
        auto least_gas = [&]() {
            const double pg0 = PG[m];
            PG[m] = GAS_PRESSURE_FLOOR;
            const double r = rhog(st, pt, PG, cell, CPH);
            PG[m] = pg0;
            return phi * (1.0 - S) * V * r;
        };
        if (T >= Tsat) {
            const double Em = ML * std::max(0.0, slot(CPH, a, m));
            const double Ei =
                dual ? std::max(0.0, PORIM[m] * slot(CIM, a, m) * V * rhol(st, pt, HNEW, cell, CIM))
                     : 0.0;
            if (Em + Ei > 0.0) {
                // The liquid may not fall below its residual saturation.
                const double fit = std::max(0.0, ML - phi * V * slres * rhoL);
                const double share = affordable(Em + Ei) / (Em + Ei);
                const double em = std::min(Em * share, fit), ei = Ei * share;
                const double E = em + ei;
                const double a_left = std::max(0.0, Em - em);
                slot(CPH, a, m) = ML - em > 0.0 ? a_left / (ML - em) : 0.0;
                if (dual) slot(CIM, a, m) *= 1.0 - share;
                slot(CPH, b, m) = ngas == 1 ? 1.0
                                            : std::clamp((slot(CPH, b, m) * MG + E) / (MG + E),
                                                         0.0, 1.0);
                settle(ML - em, MG + E);
                QHEAT[m] -= E * h;
            } else {
                unchanged();
            }
            continue;
        }
        double D = 0.0;
        if (ngas == 1) {
            if (S >= sc.SWLIM) {
                slot(CPH, b, m) = 0.0;
            } else {
                slot(CPH, b, m) = 1.0;
                D = MG;
            }
        } else if (ngas > 1) {
            D = std::min(slot(CPH, b, m) * MG,
                         phi * slot(CPH, b, m) * V * (slmax - S) * rhog(st, pt, HNEW, cell, CPH));
        }
        // The gas keeps at least the mass its floor pressure holds, and the
        // liquid fills at most its largest saturation.
        D = std::min({D, MG - least_gas(), phi * V * smax * rhoL - ML});
        D = affordable(std::max(0.0, D));
        if (D > 0.0) {
            double na = (slot(CPH, a, m) * ML + D) / (ML + D);
            na = std::min(na, co2 > 0 ? 1.0 - slot(CPH, co2, m) : 1.0);
            slot(CPH, a, m) = na;
            if (ngas > 1)
                slot(CPH, b, m) = std::clamp((slot(CPH, b, m) * MG - D) / (MG - D), 0.0, 1.0);
            const double Sn = settle(ML + D, MG - D);
            if (ngas == 1) slot(CPH, b, m) = Sn >= sc.SWLIM ? 0.0 : 1.0;
            QHEAT[m] += D * h;
        } else {
            unchanged();
        }
    }
}

}  // namespace brisol
