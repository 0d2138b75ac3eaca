// PGASMIN. The gas mass (1 - S) rho of a raised cell stays: S' = 1 - (1 - S)
// rho_old / rho_new when the density grows.
#include "brisol/flowsolution/minimum_gas_pressure.h"

#include <algorithm>
#include <cstdlib>

#include "brisol/model/listing.h"
#include "brisol/properties/gas_properties.h"
#include "brisol/properties/saturation_tables.h"
#include "common/console.h"
#include "common/constants.h"

namespace brisol {

namespace {

constexpr double PFLOOR = 100.0;  // Pa
constexpr const char* NO_WAT_TABLE =
    " WARNING: no vapour pressure table (wat) in ChemischeSpezies.dat, minimum gas pressure = "
    "100 Pa !";

// Vapour pressure (Pa) at T from the table; the end rows outside it.
double vapour_pressure(const SpeciesData& sp, double T) {
    // Rows hold temperature and pressure, and the search needs them in ascending temperature. At
    // least one row must exist, which the caller ensures by testing NWAT first.
    const auto& w = sp.WATPSAT;
    const int nw = sp.NWAT;
    if (T < w[0][0]) return w[0][1];
    if (T > w[std::size_t(nw - 1)][0]) return w[std::size_t(nw - 1)][1];
    double c = w[std::size_t(nw - 1)][1];
    for (int k = 0; k + 1 < nw; ++k) {
        const auto& a = w[std::size_t(k)];
        const auto& b = w[std::size_t(k + 1)];
        if (a[0] <= T && T <= b[0]) {
            // Linear between the rows: (20, 2300) and (30, 4300) give 3300 Pa at T = 25. Two rows
            // with equal temperature would divide by zero, so the first one's pressure is taken.
            c = b[0] == a[0] ? a[1] : a[1] + (T - a[0]) * (b[1] - a[1]) / (b[0] - a[0]);
            break;
        }
    }
    return std::max(c, PFLOOR);
}

}  // namespace

void PGASMIN(State& st, PropertyTables& pt, std::span<double> PL, std::span<double> PG,
             std::span<double> SW, std::span<const double> C, std::span<const int> IROCK,
             std::span<double> PLc, std::span<double> PGc, std::span<double> SWc,
             std::span<const int> IBOUND, std::span<const int> TFLAG) {
    const STEUERCOM& sc = st.STEUERCOM;
    const int n = sc.NCELL;
    const SpeciesData& sp = pt.SPECIES;
    if (sp.NWAT <= 0 && st.STEUERZUS.NOWATWARN == 0) {
        st.STEUERZUS.NOWATWARN = 1;
        to_console_then_listing(st, NO_WAT_TABLE);
    }
    // A cell's temperature is the last concentration slice, which is read only if that slice
    // exists beyond the N_ncomp ones. Otherwise TCONST applies.
    const bool own_temperature = st.SCHALTER.TRANS == 'y' && sc.N_comptot > sc.N_ncomp;
    const int k = sc.NTENSID;
    auto value = [&](int q, std::size_t c) { return C[std::size_t(q - 1) * std::size_t(n) + c]; };
    for (std::size_t c = 0; c < std::size_t(n); ++c) {
        if (IBOUND[c] <= 0) continue;
        const double T =
            own_temperature && TFLAG[c] != 0 ? value(sc.N_comptot, c) : st.TEMPKON.TCONST;
        const double pmin = sp.NWAT > 0 ? vapour_pressure(sp, T) : PFLOOR;
        const double pg = PG[c];
        // Written as a negation so that a NaN on either side also leaves the cell unchanged.
        if (!(pmin > pg)) continue;
        const int m = int(c) + 1;
        // rhog takes the pressure from the array, so PG[c] is set to the new and then the old
        // value for the two densities and restored afterwards. The old density is evaluated at no
        // less than 100 Pa.
        PG[c] = pmin;
        const double rho_new = rhog(st, pt, PG, m, C);
        PG[c] = std::max(pg, PFLOOR);
        const double rho_old = rhog(st, pt, PG, m, C);
        PG[c] = pg;
        const double S = SW[c];
        // With S = 0.6 and a density that doubles, the gas share 0.4 shrinks to 0.2 and Sp becomes
        // 0.8. A density that does not grow leaves S as it was.
        const double Sp = rho_new > rho_old ? 1.0 - (1.0 - S) * rho_old / rho_new : S;
        pt.SATTAB.PCSCALE[MAXDOMAINS] = k > 0 ? value(k, c) : 0.0;
        const int d = std::abs(IROCK[c]);
        double Pc = 0.0;
        if (sc.NPhase >= 2 && d != 0) {
            Pc = table_pc(pt.SATTAB, d, Sp);
            if (k > 0) Pc *= pt.SATTAB.PCSCALE[std::size_t(d - 1)];
        }
        // The capillary pressure is converted from bar to Pa. The floor of 1 Pa keeps the liquid
        // pressure positive where Pc exceeds the raised gas pressure.
        const double pl = std::max(pmin - Pc * common::PA_PER_BAR, 1.0);
        PG[c] = PGc[c] = pmin;
        SW[c] = SWc[c] = Sp;
        PL[c] = PLc[c] = pl;
    }
}

}  // namespace brisol
