// FREEZELATENT. The heat content of a cell relative to its freezing
// temperature, E = C (T - T_f) + latent, is what the temperature row
// conserves; the phase relation splits it: E >= 0 liquid (latent 0),
// E <= latent_min frozen (latent_min = -3.355e8 J/m3 times the water-filled
// pore volume), in between held at T_f with latent = E. Ice and water share
// the cell's heat capacity.
#include "brisol/flowsolution/freeze_latent.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "brisol/properties/cell_helpers.h"
#include "brisol/properties/liquid_properties.h"

namespace brisol {
namespace {

// The start-up's value, 335500 J/kg of water at 1000 kg/m3, so that a cell
// frozen at the start holds exactly its whole latent heat.
constexpr double LATENT_VOLUME = 335500000.0;  // J/m3
constexpr double NO_FREEZING = -1.0e19;   // freezing temperatures below this: none

}  // namespace

double FREEZELATENT(State& st, PropertyTables& pt, const FreezeArgs& a) {
    const STEUERCOM& sc = st.STEUERCOM;
    auto& sums = st.NAMENCOM.FROSTSUM;
    sums = {0.0, 0.0, 0.0};
    if (sc.NLAY < 1) return 0.0;
    const int NT = sc.N_comptot;
    const std::size_t n = std::size_t(sc.NCELL);
    const std::size_t area_cells = std::size_t(sc.NCOL) * std::size_t(sc.NROW);
    const std::size_t sT = std::size_t(NT - 1) * n;
    double change = 0.0, Hlat = 0.0, Hsens = 0.0, Href = 0.0;
    for (std::size_t m = 0; m < n; ++m) {
        const int c = a.code[m];
        if (c <= 0) continue;
        const double area = a.delr[m] * a.delc[m];
        const double V = area * a.thick[m];
        const double nn = a.theta[m];
        // Water-filled pore fraction; the flow porosity from the porosity-area
        // array; a gas-only model holds no water.
        double th = sc.NPhase >= 2 ? nn * a.sw[m] : nn;
        const double phif = area > 0.0 ? a.S2[m] / area : 0.0;
        if (nn < phif) th += phif - nn;
        if (sc.IDUAL == 1) th += a.thetaim[m];
        if (sc.NPhase == 1) th = 0.0;
        const double Lmin = -LATENT_VOLUME * V * th;
        const double Tf = a.tfreeze[m];
        double& T = a.tcur[m];
        double& L = a.latent[m];
        const double G = a.gain[m];
        a.gain[m] = 0.0;
        a.hold[m] = 0;
        const double C = a.cap[m];
        if (c != 8888 && Tf > NO_FREEZING && Lmin < 0.0 && C > 0.0) {
            // The content the solved row holds, then the split of E.
            const double Ls = G != 0.0 ? L + G * (T - Tf) : L;
            const double E = C * (T - Tf) + Ls;
            double Tn = T;
            if (E >= 0.0) {
                Tn = T + Ls / C;
                L = 0.0;
            } else if (E <= Lmin) {
                Tn = T + (Ls - Lmin) / C;
                L = Lmin;
            } else {
                Tn = Tf;
                L = E;
                a.hold[m] = 1;
            }
            change = std::max(change, std::abs(Tn - T));
            T = Tn;
        }
        // The frost sums.
        const int cell = int(m) + 1;
        const std::size_t kk = m / area_cells;
        const double Cs = a.rhob[kk] * a.cprock[sT + m] +
                          nn * rhol(st, pt, a.pliq, cell, a.ccur_all) *
                              cpcell(st, pt, NT, a.pliq, cell, a.ccur_all, a.cpliq);
        if (T <= Tf) {
            Hlat += L;
            Hsens += (T - Tf) * V * Cs;
            Href += Cs * V * (a.tref[m] - Tf);
        } else if (T < a.tref[m] - 1.0) {
            Href += Cs * V * (a.tref[m] - T);
        }
    }
    sums = {Hlat / 1.0e6, Hsens / 1.0e6, Href / 1.0e6};
    return change;
}

}  // namespace brisol
