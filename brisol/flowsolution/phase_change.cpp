// WELLCONC. A latent heat below a hundredth of the cell's heat capacity goes
// to QHEAT (evaporation negative, condensation positive); a larger one sets
// the cell to the saturation temperature instead.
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

void WELLCONC(const State& st, PropertyTables& pt, std::span<double> CPH, std::span<double> SW,
              std::span<const double> DELR, std::span<const double> DELC,
              std::span<const double> BOT, std::span<const double> PORO,
              std::span<const double> PORIM, std::span<double> CIM,
              std::span<const double> HNEW, std::span<double> QHEAT,
              std::span<const int> IBOUND, double dt, std::span<const double> WELL,
              std::span<const double> PG, std::span<const int> ICODE,
              std::span<const int> IROCK, std::span<double> CONC1,
              std::span<const double> RHOROCK, std::span<const double> CROCK,
              std::span<const double> CLIQ) {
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
    for (std::size_t m = 0; m < n; ++m) {
        if (ICODE[m] <= 0) continue;
        const int cell = int(m) + 1;
        const double T = slot(CONC1, nc, m), p = PG[m];
        const double Tsat = TSAT(st, pt, b, p);
        const double V = DELR[m] * DELC[m] * BOT[m];
        const double phi = PORO[m];
        double S = SW[m];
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
        const double rhoI = dual ? rhol(st, pt, HNEW, cell, CIM) : 0.0;
        auto book = [&](double Q, double sign) {
            if (Q < H / 100.0) {
                QHEAT[m] += sign * Q;
            } else {
                slot(CONC1, nc, m) = Tsat;
                slot(CPH, nc, m) = Tsat;
            }
        };
        // No change of phase: the vapour follows the saturation alone.
        auto unchanged = [&]() {
            if (S >= sc.SWLIM) slot(CPH, b, m) = 0.0;
            else if (ngas == 1) slot(CPH, b, m) = 1.0;
        };
        if (T >= Tsat) {
            double E = phi * S * slot(CPH, a, m) * V * rhol(st, pt, HNEW, cell, CPH);
            if (dual) E += PORIM[m] * slot(CIM, a, m) * V * rhoI;
            if (E > 0.0) {
                slot(CPH, a, m) = 0.0;
                if (dual) slot(CIM, a, m) = 0.0;
                const double G = std::max(0.0, (1.0 - S) * phi * V * rhoG);
                const double Q = E * STOFFA(st, pt, 1, T, p, b);
                const double rho7 = STOFFA(st, pt, 7, T, p, b);
                S = std::max(slres, S - E / (phi * V * rho7));
                SW[m] = S;
                slot(CPH, b, m) =
                    ngas == 1 ? 1.0 : std::clamp((slot(CPH, b, m) * G + E) / (E + G), 0.0, 1.0);
                book(Q, -1.0);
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
                D = (1.0 - S) * phi * slot(CPH, b, m) * V * STOFFA(st, pt, 7, T, p, b);
            }
        } else if (ngas > 1) {
            D = phi * slot(CPH, b, m) * V * (slmax - S) * rhog(st, pt, HNEW, cell, CPH);
        }
        if (D > 0.0) {
            const double L = std::max(0.0, phi * S * V * rhoL);
            const double LI = dual ? PORIM[m] * V * rhoI : 0.0;
            double na = (slot(CPH, a, m) * L + D + LI * (dual ? slot(CIM, a, m) : 0.0)) / (L + D + LI);
            na = std::min(na, co2 > 0 ? 1.0 - slot(CPH, co2, m) : 1.0);
            slot(CPH, a, m) = na;
            if (dual) slot(CIM, a, m) = na;
            const double Q = D * STOFFA(st, pt, 1, T, p, b);
            const double rho7 = STOFFA(st, pt, 7, T, p, b);
            const double dS = (D - LI * (dual ? slot(CIM, a, m) : 0.0)) / rho7 / V / phi;
            if (ngas == 1) {
                S = std::min(1.0, S + dS);
                slot(CPH, b, m) = S >= sc.SWLIM ? 0.0 : 1.0;
            } else {
                S = std::min(slmax, S + dS);
            }
            SW[m] = S;
            book(Q, 1.0);
        } else {
            unchanged();
        }
    }
}

}  // namespace brisol
