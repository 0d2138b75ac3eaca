// PORCHANGE: with the total compressibility ct = cl + cg + cs of the cell the
// pressure change dp = (1 - m)/(m ct) keeps m (1 + ct dp) = 1, so the fluid
// mass stays what it was; mobile gas keeps its mass through the saturation.
#include "brisol/control/porosity_change.h"

#include <algorithm>

#include "brisol/model/listing.h"
#include "brisol/model/property_records.h"
#include "brisol/properties/cell_helpers.h"
#include "brisol/properties/gas_properties.h"
#include "brisol/properties/liquid_properties.h"
#include "common/console.h"
#include "common/constants.h"
#include "common/edit_format.h"

namespace brisol {

namespace {

constexpr std::string_view FMT_WARN_TWO_PHASE =
    "(/,' WARNING in porosity change, too big change in pressure or saturation, k,i,j =',3I4,/,"
    "'    multiplier,   dp-min ,   dp-max ,  dSw-min ,   dSw-max ',/,'   ',5(1P,E10.3,1X),/)";
constexpr std::string_view FMT_WARN =
    "(/,' WARNING in porosity change, too big change in pressure, k,i,j =',3I4,/,"
    "'         multiplier, dp-min, dp-max =',3(1P,E10.3,1X),/)";

}  // namespace

// Works in place on element c - 1 and sets the previous levels along with the current ones. NPhase
// 0 leaves the gas arrays untouched, 1 takes no liquid density, and from 2 on the saturation takes
// part. m is a divisor and must not be zero.
void PORCHANGE(State& state, int& c, int& k, int& i, int& j, std::span<double> sc2, double& m,
               std::span<double> pl, std::span<double> pl_prev, std::span<double> pg,
               std::span<double> pg_prev, std::span<double> sw, std::span<double> sw_prev,
               std::span<const double> sc1, std::span<const double> dx,
               std::span<const double> dy, std::span<double> conc, std::span<const int> rpdom) {
    PropertyTables& pt = *state.properties;
    const int nphase = state.STEUERCOM.NPhase;
    const std::size_t x = std::size_t(c - 1);
    // Keeps pressure times porosity constant: m = 0.8 raises 100000 Pa to 125000 Pa. The gas
    // density and limits below already see this value.
    if (nphase == 1) pg[x] = pg[x] / m;
    double s = 1.0;
    int domain = 0;
    if (nphase >= 2) {
        s = sw[x];
        domain = rpdom[x];
    }
    const double w1 = dx[x], w2 = dy[x];
    // Divides out the cell area and converts storage per head into storage per pressure.
    const double cs = sc1[x] / (state.STOFFDAT.DENS[0] * common::GRAVITY * w1 * w2);
    const double cl =
        nphase != 1 ? drhodp(state, pt, pl, c, conc, 'l') / rhol(state, pt, pl, c, conc) * s : 0.0;
    const double cg = nphase != 0
                          ? drhodp(state, pt, pg, c, conc, 'g') / rhog(state, pt, pg, c, conc) *
                                (1.0 - s)
                          : 0.0;
    const double ct = cg + cl + cs;
    // With m = 0.8 and ct = 1e-5 per Pa, dp is 25000 Pa; without compressibility the pressure
    // stays.
    const double dp = ct > 0.0 ? (1.0 - m) / (m * ct) : 0.0;
    // Taken before sc2 is scaled, because phi1 below applies m itself.
    const double phi = sc2[x] / (w1 * w2);
    int flag = 0;
    double dpmin = 0.0, dpmax = 0.0, dswmin = 0.0, dswmax = 0.0;
    // Only flags a fall below 1000 Pa or a rise above ten times the old pressure; dp is not cut.
    const auto limits = [&](double p) {
        if (dp < 0.0 && p + dp < 1000.0) ++flag, dpmin = std::min(dpmin, dp);
        if (dp > 0.0 && p + dp > 10.0 * p) ++flag, dpmax = std::max(dpmax, dp);
    };
    if (nphase != 1) limits(pl[x]);
    if (nphase > 0) limits(pg[x]);
    sc2[x] *= m;
    const double pg_old = nphase > 0 ? pg[x] : 0.0;
    if (nphase == 0) {
        pl[x] = pl[x] + dp;
        pl_prev[x] = pl[x];
    } else {
        // Both phases take the gas pressure plus dp, so an earlier difference between pl and pg is
        // lost.
        const double p = pg[x] + dp;
        pg[x] = pg_prev[x] = pl_prev[x] = pl[x] = p;
    }
    if (nphase >= 2 && domain >= 1) {
        const double swres = pt.SATTAB.SWRES[std::size_t(domain - 1)];
        const double swgas = pt.SATTAB.SWGAS[std::size_t(domain - 1)];
        // At or above SWGAS the saturation stays as it is.
        if (swgas > s) {
            const double pnew = pg[x];
            // rhog reads its pressure from pg, so the old value goes back in for one call and the
            // new one must be restored before the next.
            pg[x] = pg_old;
            const double rhog0 = rhog(state, pt, pg, c, conc);
            pg[x] = pnew;
            const double rhog1 = rhog(state, pt, pg, c, conc);
            const double phi1 = m * phi * (1.0 + cs * dp);
            // Gas mass balance: s = 0.6, equal densities and phi1 = 0.8 phi give sg1 = 0.5, hence
            // sw1 = 0.5.
            const double sg1 = (1.0 - s) * phi * rhog0 / (rhog1 * phi1);
            const double dsw = (1.0 - s) - sg1;
            const double sw1 = s + dsw;
            if (dsw < 0.0 && sw1 + dsw < swres) ++flag, dswmin = dsw;
            if (dsw > 0.0 && sw1 + dsw > swgas) ++flag, dswmax = dsw;
            // Where this clamp acts, the gas mass is no longer kept exactly.
            sw[x] = sw_prev[x] = std::max(swres, std::min(swgas, sw1));
        }
    }
    if (flag > 0) {
        int& count = state.ZEITCOM.PORCOUNT;
        ++count;
        if (count == 0) {
            const std::string text =
                nphase >= 2 ? common::format_line(FMT_WARN_TWO_PHASE,
                                                  {k, i, j, m, dpmin, dpmax, dswmin, dswmax})
                            : common::format_line(FMT_WARN, {k, i, j, m, dpmin, dpmax});
            to_console_then_listing(state, text);
        }
    }
}

}  // namespace brisol
