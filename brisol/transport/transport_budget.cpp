// Transport budget of one quantity and phase. Inflow entries hold positive,
// outflow entries negative amounts, in kg (or J) per model time unit; the
// exchange with fixed cells is also summed into QFIXIN/QFIXOUT (MW for heat).
#include "brisol/transport/transport_budget.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

#include "brisol/model/well_record.h"
#include "brisol/properties/cell_helpers.h"
#include "brisol/properties/gas_properties.h"
#include "brisol/properties/liquid_properties.h"
#include "brisol/transport/probe_field_rows.h"
#include "common/constants.h"

namespace brisol {
using common::JOULE_PER_MWH;

namespace {

// Sums what one quantity gains and loses in one phase and adds it to the budget records and totals
// in BILANZCOM. SSMPHASE walks over the cells, calls ssm_wells, and then books drains, rivers and
// head-dependent boundaries; ssm_wells ends with ssm_probe_results, which writes the probe rows
// once per stress period. A gas heat call (offset above 1) books only the exchange with fixed
// cells. Where a quantity is handled in two phases, the liquid call must come first, because it
// clears the rates to which the gas call adds. The probe results also need the ewsper entries of
// the earlier periods.
constexpr int CHDCODE = -999999991;

// The budget records of the call: inflow and outflow, mass or heat kind.
struct Records {
    // References into TRANSBIL, so a booking changes the shared record at once. Entries used here:
    // 0 constant head, 1 wells, 2 drains, 3 rivers, 4 head-dependent boundaries, 5 other fixed
    // cells, 6 recharge, 7 evapotranspiration, 8 decay, 18 storage, 20 well heat above the base
    // temperature, 21 gas of wells.
    std::array<double, 22>& in;
    std::array<double, 22>& out;
};

Records records(State& st, bool heat) {
    auto& t = st.BILANZCOM.TRANSBIL;
    return heat ? Records{t[4], t[5]} : Records{t[0], t[1]};
}

// The cell values of quantity vector of cell m (0-based) from the "all" array.
void cell_vector(std::span<const double> all, std::size_t n, std::size_t m, int nc,
                 std::array<double, MAXCOMP>& v) {
    // The array holds one whole slice of n cells after another: with n = 1000, the third quantity
    // of cell 4 is at 2004.
    for (int q = 0; q < nc; ++q) v[std::size_t(q)] = all[std::size_t(q) * n + m];
}

}  // namespace

// Tells whether an earlier call for the same quantity has already cleared and filled the rates. It
// is false for a component held by the gas alone, whose gas call is the first one and has to clear
// them itself.
bool second_phase_call(const State& st, const SsmPhaseArgs& a) {
    if (a.phase != 'g') return false;
    if (a.offset > 1) return true;  // the gas heat pass follows the liquid heat call
    const auto k0 = std::size_t(a.c - 1);
    return a.c > st.STEUERCOM.N_ncomp || st.KOMPLIST.LIQLIST[k0] == a.c ||
           st.KOMPLIST.SOLIDLIST[k0] == a.c;
}

// Runs in one of three forms. A normal call does sections 1 to 9 and the totals; with fixed_only
// just the exchange with fixed cells enters the records, and the totals are left out; with an
// offset above 1 section 10 and the totals are done. Sin and Sout collect the fixed-cell exchange
// as positive amounts for both directions.
void SSMPHASE(State& st, PropertyTables& pt, const SsmPhaseArgs& a) {
    const STEUERCOM& sc = st.STEUERCOM;
    BILANZCOM& b = st.BILANZCOM;
    const int c = a.c;
    const auto k0 = std::size_t(c - 1);
    const bool heat = c > sc.N_ncomp;
    const Records R = records(st, heat);
    const auto n = std::size_t(sc.NCELL);
    const int ncol = sc.NCOL, nrow = sc.NROW, nlay = sc.NLAY;
    // Axis 0 steps between rows, axis 1 between columns, axis 2 between layers. With 10 columns
    // and 20 rows the steps are 10, 1 and 200, so cell 215 lies in layer 1, row 1, column 5,
    // counted from 0. The arrays flow, face and disp follow the same order of axes.
    const std::size_t stride[3] = {std::size_t(ncol), 1, std::size_t(ncol) * std::size_t(nrow)};
    const std::span<const double> C = a.conc.subspan(k0 * n, n);
    const std::span<const double> flow[3] = {a.qr, a.qc, a.ql};
    const std::span<const double> face[3] = {a.fr, a.fc, a.fl};
    const std::span<const double> disp[3] = {a.dr, a.dc, a.dl};
    // A gas call that follows another phase must not clear the rates, or the share booked before
    // would be lost.
    if (!second_phase_call(st, a)) b.QFIXIN[k0] = b.QFIXOUT[k0] = 0.0;
    // A fixed liquid has its one density in every cell.
    const FixedLiquid fixed = a.density == &rhol && !a.fixed_only
                                  ? fixed_liquid(st, pt, a.pressure, a.conc)
                                  : FixedLiquid{};
    // The fixed value replaces the call only where the density function is rhol itself; the gas
    // density still has to be found cell by cell. The cell number passed on counts from 1, m from
    // 0.
    auto density = [&](int cell) {
        return fixed.fixed ? fixed.rho : a.density(st, pt, a.pressure, cell, a.conc);
    };
    double Sin = 0.0, Sout = 0.0;
    // Cells with the code CHDCODE are booked as constant head, other fixed cells under entry 5.
    auto entry_of = [&](std::size_t m) { return a.icbund[m] == CHDCODE ? 0 : 5; };
    // Neighbour of cell m (0-based) along axis ax in direction dir (-1, +1); false off the grid.
    auto neighbour = [&](std::size_t m, int ax, int dir, std::size_t& o) {
        const std::size_t pos[3] = {(m / std::size_t(ncol)) % std::size_t(nrow),
                                    m % std::size_t(ncol), m / stride[2]};
        const std::size_t len[3] = {std::size_t(nrow), std::size_t(ncol), std::size_t(nlay)};
        // Without the edge tests a step would land in a cell that is no neighbour: with 10
        // columns, cell 20 minus 1 is the last cell of the row before. On a false return o is left
        // as it was.
        if (dir < 0 && pos[ax] == 0) return false;
        if (dir > 0 && pos[ax] + 1 >= len[ax]) return false;
        o = dir < 0 ? m - stride[ax] : m + stride[ax];
        return true;
    };
    // Advective exchange with a fixed neighbour (sections 7 and 10).
    auto book_advective = [&](int e, int dir, double F, double q) {
        if (dir < 0) {
            if (q <= 0.0) R.out[std::size_t(e)] += F, Sout -= F;
            else R.in[std::size_t(e)] += F, Sin += F;
        } else {
            if (q >= 0.0) R.out[std::size_t(e)] -= F, Sout += F;
            else R.in[std::size_t(e)] -= F, Sin -= F;
        }
    };

    if (a.offset <= 1) {
        // Heat counts as carried by the liquid without a look at LIQLIST, which is asked for
        // components only.
        const bool inliq = a.phase == 'l' && (heat || st.KOMPLIST.LIQLIST[k0] == c);
        // 1. Storage change of the step, as the coupled step left it.
        if (!a.fixed_only) {
                R.in[18] += st.STOFFDAT.STORIN[k0];
                R.out[18] += st.STOFFDAT.STOROUT[k0];
            }
            for (std::size_t m = 0; m < n; ++m) {
                // Only transport unknowns are visited and fixed cells appear as their neighbours,
                // so a face between the two is booked once, from the side of the unknown.
                if (a.icbund[m] <= 0) continue;
                const int cell = int(m) + 1;
                // In a fixed_only pass the property calls are saved; the sections that use rho and
                // cp are skipped there, so the zeros enter no sum.
                const double rho = a.fixed_only ? 0.0 : density(cell);
                const double cp = a.fixed_only ? 0.0 : cpcell(st, pt, c, a.pressure, cell, a.conc, a.sp1);
                const std::size_t kk = m / stride[2];
                const std::size_t ij = m % stride[2];
                // 3. Decay: V R C k with the cell's density, as the mobile rows remove it.
                if (a.decay == 1 && !heat && !a.fixed_only) {
                    const double V = a.delr[m] * a.delc[m] * a.thick[m];
                    const double d = V * rho * a.retard[k0 * n + m] * C[m] * a.rate[k0 * n + m];
                    // A negative d is a gain and is booked as a positive inflow: d = -3 adds 3 to
                    // the inflow entry.
                    if (d >= 0.0) R.out[8] -= d;
                    else R.in[8] -= d;
                }
                // 4. Dispersive exchange with fixed neighbours.
                for (int ax = 0; ax < 3; ++ax) {
                    for (int dir : {-1, 1}) {
                        std::size_t o = 0;
                        if (!neighbour(m, ax, dir, o) || a.icbund[o] >= 0) continue;
                        const int e = entry_of(o);
                        const std::size_t fm = dir < 0 ? o : m;  // the face is stored at the lower cell
                        double K = disp[ax][fm];
                        double dC = C[m] - C[o];
                        const double q = flow[ax][fm];
                        const bool towards = dir < 0 ? q < 0.0 : q > 0.0;
                        std::size_t p = 0;
                        // Where the flow leaves towards the fixed cell, the gradient and
                        // coefficient of the face behind cell m are used instead, if there is a
                        // cell p that is not inactive. With C[p] = 10 and C[m] = 8 the amount is 2
                        // K out, whatever value the fixed cell has.
                        if (towards && neighbour(m, ax, -dir, p) && a.icbund[p] != 0) {
                            K = disp[ax][dir < 0 ? m : p];
                            dC = C[p] - C[m];
                        }
                        const double F = K * dC;
                        if (dC >= 0.0) R.out[std::size_t(e)] -= F, Sout += F;
                        else R.in[std::size_t(e)] -= F, Sin -= F;
                    }
                }
                // With a single layer the layer arrays irch and ievt are not read; otherwise they
                // hold layer numbers from 1, hence the kk + 1 below.
                const bool top = nlay == 1;
                // Sections 5, 6 and the fixed-pressure outflow (not in a fixed-value pass).
                if (!a.fixed_only) {
                // 5. Recharge.
                if (inliq && st.PAKETCOM.RCHON && a.ibound[m] != 0 &&
                    (top ? kk == 0 : int(kk) + 1 == a.irch[ij])) {
                    const double q = a.rech[ij];
                    if (q > 0.0) {
                        // Water coming in has the density and value of the recharge, taken from
                        // crch; water leaving by a negative rate takes those of the cell.
                        double F = rhol0(st, pt, a.pressure, int(ij) + 1, a.crch) * q *
                                   a.crch[k0 * stride[2] + ij];
                        if (heat) F *= a.sp1[k0 * n + m];
                        R.in[6] += F;
                    } else {
                        R.out[6] += rho * cp * q * C[m];
                    }
                }
                // 6. Evapotranspiration: only a negative rate books, as a positive amount.
                if (inliq && st.PAKETCOM.EVTON && (top ? kk == 0 : int(kk) + 1 == a.ievt[ij])) {
                    // Leaving the cell here drops nothing further down: the fixed-pressure outflow
                    // needs a negative ibound, and section 7 skips cells with ibound 0.
                    if (a.ibound[m] == 0) continue;
                    const double h = a.pressure[m] / (rho * common::GRAVITY) + a.zcentre[m];
                    const double rhoe = heat ? rho * a.sp1[k0 * n + m] : rho;
                    const double S = a.surf[ij], X = a.exdp[ij], E = a.evtr[ij];
                    double q = 0.0;
                    // Full rate above the surface S, falling linearly to 0 at depth X. With S =
                    // 100, X = 2 and h = 99 half of E remains. For X = 0 the second test cannot be
                    // true once the first has failed, so there is no division by 0.
                    if (h > S) q = E;
                    else if (h > S - X) q = (h - S + X) * E / X;
                    if (q < 0.0) R.in[7] -= rhoe * q * std::min(C[m], a.cevt[k0 * stride[2] + ij]);
                }
                // A fixed-pressure cell that is a transport unknown passes the phase
                // its pressure takes out of the model on with its own value, as the
                // transport equation removes it: booked as constant head.
                if (a.ibound[m] < 0) {
                    double net_out = 0.0;
                    for (int ax = 0; ax < 3; ++ax)
                        for (int dir : {-1, 1}) {
                            std::size_t o = 0;
                            if (!neighbour(m, ax, dir, o) || a.icbund[o] == 0) continue;
                            // Counts flow out of the cell as positive on both sides. With 5
                            // entering and 3 leaving through the faces net_out is -2, and the
                            // missing 2 is what the fixed pressure takes out.
                            net_out += dir < 0 ? -flow[ax][o] : flow[ax][m];
                        }
                    if (net_out < 0.0) {
                        const double F = -net_out * cp * C[m];
                        R.out[0] -= F, Sout += F;
                    }
                }
            }
            // 7. Advective exchange with fixed neighbours: every face the transport
            // rows carry, of a fixed-pressure cell too and with a fixed-value cell
            // whatever its pressure code (a block of fixed values reaching into
            // the model, a fixed-head column only partly of fixed values).
            if (a.ibound[m] == 0) continue;
            for (int ax = 0; ax < 3; ++ax) {
                for (int dir : {-1, 1}) {
                    std::size_t o = 0;
                    if (!neighbour(m, ax, dir, o) || a.icbund[o] >= 0 || a.ibound[o] == 0) continue;
                    const std::size_t fm = dir < 0 ? o : m;
                    // The specific-heat factor is that of the fixed cell for both flow directions,
                    // while the transported value is the one on the face.
                    const double cpo = cpcell(st, pt, c, a.pressure, int(o) + 1, a.conc, a.sp1);
                    const double q = flow[ax][fm];
                    book_advective(entry_of(o), dir, cpo * q * face[ax][fm], q);
                }
            }
        }
        // A fixed_only pass ends before the wells and the totals, so its Sin and Sout are dropped
        // and only the budget records keep the exchange.
        if (a.fixed_only) return;
        // 8. Wells.
        if (st.PAKETCOM.WELLON) ssm_wells(st, pt, a);
        // 9. Drains, rivers, head-dependent boundaries.
        const auto len = std::size_t(7 + sc.N_comptot);
        std::array<double, MAXCOMP> v{};
        auto list_cell = [&](std::span<const double> L, int r, std::size_t& m) {
            const double* x = &L[std::size_t(r - 1) * len];
            // The sign of the layer is dropped because it marks a gas row in the boundary list.
            // Empty rows and cells off the grid are refused before m is formed, and inactive or
            // fixed cells afterwards.
            const int k = std::abs(int(x[0])), i = int(x[1]), j = int(x[2]);
            if (k < 1 || k > nlay || i < 1 || i > nrow || j < 1 || j > ncol) return false;
            m = (std::size_t(k - 1) * std::size_t(nrow) + std::size_t(i - 1)) * std::size_t(ncol) +
                std::size_t(j - 1);
            return a.ibound[m] != 0 && a.icbund[m] > 0;
        };
        // Density and specific-heat factor of the cell of a list row.
        auto cell_factors = [&](std::size_t m) {
            const int cell = int(m) + 1;
            return std::pair{density(cell),
                             cpcell(st, pt, c, a.pressure, cell, a.conc, a.sp1)};
        };
        auto at = [&](std::span<const double> L, int r, int f) {
            return L[std::size_t(r - 1) * len + std::size_t(f - 1)];
        };
        if (inliq && st.PAKETCOM.DRAINON) {
            for (int r = 1; r <= sc.NDRAIN; ++r) {
                std::size_t m = 0;
                if (!list_cell(a.drain, r, m)) continue;
                const auto [rho, cp] = cell_factors(m);
                R.out[2] += at(a.drain, r, 6) * rho * cp * C[m];  // booked whatever its sign
            }
        }
        if (inliq && st.PAKETCOM.RIVERON) {
            for (int r = 1; r <= sc.NRIVER; ++r) {
                std::size_t m = 0;
                if (!list_cell(a.river, r, m)) continue;
                const auto [rho, cp] = cell_factors(m);
                const double Q = at(a.river, r, 7);
                if (Q > 0.0) {
                    // Water from the river brings its own composition, from field 8 on, which sets
                    // its density at the pressure of the cell; the specific-heat factor stays that
                    // of the cell.
                    for (int q = 1; q <= sc.N_comptot; ++q) v[std::size_t(q - 1)] = at(a.river, r, 7 + q);
                    const std::span<const double> vec(v.data(), std::size_t(sc.N_comptot));
                    R.in[3] += Q * at(a.river, r, 7 + c) * rholp(st, pt, a.pressure[m], vec) * cp;
                } else {
                    R.out[3] += C[m] * Q * rho * cp;
                }
            }
        }
        if (inliq && st.PAKETCOM.GHBON) {
            for (int r = 1; r <= sc.NBOUND; ++r) {
                std::size_t m = 0;
                if (!list_cell(a.ghb, r, m)) continue;
                const bool gas = at(a.ghb, r, 1) < 0.0;
                const auto [rho, cp] = cell_factors(m);
                const double Q = at(a.ghb, r, 6);
                if (Q > 0.0) {
                    // A gas row uses RHOGAS0 alone in place of the density and the specific-heat
                    // factor, for inflow and outflow alike.
                    double factor = st.STOFFDAT.RHOGAS0;
                    if (!gas) {
                        for (int q = 1; q <= sc.N_comptot; ++q) v[std::size_t(q - 1)] = at(a.ghb, r, 6 + q);
                        const std::span<const double> vec(v.data(), std::size_t(sc.N_comptot));
                        factor = rholp(st, pt, a.pressure[m], vec) * cp;
                    }
                    R.in[4] += Q * at(a.ghb, r, 6 + c) * factor;
                } else {
                    R.out[4] += C[m] * Q * (gas ? st.STOFFDAT.RHOGAS0 : rho * cp);
                }
            }
        }
    } else {
        // 10. Gas-phase heat exchange with fixed cells.
        for (std::size_t m = 0; m < n; ++m) {
            if (a.icbund[m] <= 0 || a.ibound[m] == 0) continue;
            for (int ax = 0; ax < 3; ++ax) {
                for (int dir : {-1, 1}) {
                    std::size_t o = 0;
                    if (!neighbour(m, ax, dir, o) || a.icbund[o] >= 0 || a.ibound[o] == 0) continue;
                    const std::size_t fm = dir < 0 ? o : m;
                    const double f = face[ax][fm], q = flow[ax][fm];
                    // The specific heat is evaluated at the face temperature f and in the cell
                    // that stores the face, which for a lower neighbour is the fixed cell itself.
                    const double g = cpgas(st, pt, a.conc, int(fm) + 1, f, a.PG[fm], c);
                    book_advective(entry_of(o), dir, q * f * g, q);
                }
            }
        }
        if (a.fixed_only) return;
    }
    // 11. Totals of the exchange with fixed cells.
    if (heat) {
        // Sin is in J per time unit. With days, 8.64E10 becomes 1 MW in QFIXIN, and a step of 2
        // days adds 172800 MJ to EFIXIN. The sums are added to, so that the gas pass joins the
        // liquid one.
        b.QFIXIN[k0] += Sin / 1.0E6 / sc.SECPERUNIT;
        b.QFIXOUT[k0] += Sout / 1.0E6 / sc.SECPERUNIT;
        b.EFIXIN[k0] += Sin * a.DELT / 1.0E6;
        b.EFIXOUT[k0] += Sout * a.DELT / 1.0E6;
    } else {
        b.QFIXIN[k0] += Sin;
        b.QFIXOUT[k0] += Sout;
        b.EFIXIN[k0] += Sin * a.DELT;
        b.EFIXOUT[k0] += Sout * a.DELT;
    }
}

// Takes each well by the signs of its row and column: both positive is a flow well, a negative row
// a heat well, a negative column a probe. Flow wells are booked for components and heat, the other
// two for heat only. Results also go back into the well record, where rates are overwritten and
// energies add up over the steps.
void ssm_wells(State& st, PropertyTables& pt, const SsmPhaseArgs& a) {
    const STEUERCOM& sc = st.STEUERCOM;
    BILANZCOM& b = st.BILANZCOM;
    const int c = a.c, nc = sc.N_comptot;
    const auto k0 = std::size_t(c - 1);
    const bool heat = c > sc.N_ncomp;
    const Records R = records(st, heat);
    const auto n = std::size_t(sc.NCELL);
    const WellFields wf{nc};
    const double secs = sc.SECPERUNIT, DELT = a.DELT;
    const double T0 = st.TEMPKON.TWELLBASE, Tr = st.TEMPKON.TREF;
    const std::span<const double> C = a.conc.subspan(k0 * n, n);
    if (!second_phase_call(st, a)) b.QWIN[k0] = b.QWOUT[k0] = 0.0;
    // These are cleared in every call, whatever the quantity or phase, so they hold the result of
    // the latest call only.
    b.HPQ = b.HPPEL = b.HPCOP = 0.0;
    b.NHPWELL = 0;
    const bool inliq = a.phase == 'l' && st.KOMPLIST.LIQLIST[k0] == c;
    const bool ingas = a.phase == 'g' && st.KOMPLIST.GASLIST[k0] == c;
    std::array<double, MAXCOMP> cellv{};
    const std::span<const double> cvec(cellv.data(), std::size_t(nc));
    int probe = 0;
    for (int w = 1; w <= sc.NWELLS; ++w) {
        auto F = [&](int f) -> double& { return wf.at(a.well, w, f); };
        const int k = int(F(WellFields::WLAY)), i = int(F(WellFields::WROW));
        const int j = int(F(WellFields::WCOL));
        if (k == 0 || i == 0 || j == 0) continue;
        // The signs are removed before the index is formed, as they mark the kind of well. The
        // position itself must lie inside the grid, since it is not tested here.
        const std::size_t m =
            (std::size_t(std::abs(k) - 1) * std::size_t(sc.NROW) + std::size_t(std::abs(i) - 1)) *
                std::size_t(sc.NCOL) + std::size_t(std::abs(j) - 1);
        const int cell = int(m) + 1;
        const std::span<const double> wvec(&F(wf.WCOMP(1)), std::size_t(nc));
        const double q = F(WellFields::WQLIQ), qg = F(wf.WQGAS());
        // A cell with fixed pressure (negative ibound) does not count as regular, so a flow well
        // there books nothing.
        const bool regular = a.icbund[m] >= 1 && a.ibound[m] >= 1 && i > 0 && j > 0;
        if (regular && !heat) {
            cell_vector(a.conc, n, m, nc, cellv);
            // mass is negative here. With q = -10, density 1000 and C = 0.002 it is -20: the
            // record gets -20, while QWOUT and EWOUT grow by positive amounts.
            auto book_out = [&](int e, double mass) {
                R.out[std::size_t(e)] += mass;
                b.QWOUT[k0] -= mass;
                b.EWOUT[k0] -= mass * DELT;
            };
            auto book_in = [&](int e, double mass) {
                R.in[std::size_t(e)] += mass;
                b.QWIN[k0] += mass;
                b.EWIN[k0] += mass * DELT;
            };
            if (inliq && q > 0.0) book_in(1, q * rholp(st, pt, a.pressure[m], wvec) * wvec[k0]);
            if (inliq && q < 0.0) book_out(1, q * rholp(st, pt, a.pressure[m], cvec) * C[m]);
            if (ingas && qg > 0.0) book_in(21, rhognp(st, pt, wvec) * qg * wvec[k0]);
            if (ingas && qg < 0.0) book_out(21, qg * rhogn(st, pt, cell, a.conc) * C[m]);
            // For the quantity IGASPART the content of quantity ICO2 in the pumped liquid is
            // booked as well, under the gas entry 21. ICO2 counts from 1, and 0 turns this off.
            const int co2 = st.STOFFDAT.ICO2;
            if (co2 > 0 && c == st.STOFFDAT.IGASPART && q < 0.0 && a.phase == 'l')
                book_out(21, q * rholp(st, pt, a.pressure[m], cvec) * a.conc[std::size_t(co2 - 1) * n + m]);
        } else if (regular && heat) {
            cell_vector(a.conc, n, m, nc, cellv);
            const bool pump = F(wf.WLINK()) < 0.0;
            double& r_out = F(nc + 15);
            double& e_out = F(nc + 16);
            double& r_in = F(nc + 17);
            double& e_in = F(nc + 18);
            if (q < 0.0) {
                const double T = C[m];
                const double mass = rholp(st, pt, a.pressure[m], cvec) *
                                    cpcell(st, pt, c, a.pressure, cell, a.conc, a.sp1) * q;
                R.out[1] += T * mass;
                R.out[20] += (T - T0) * mass;
                // Three reference levels are in use. With T = 60, T0 = 20 and Tr = 10, entry 1
                // takes 60 times mass, entry 20 takes 40 times mass, and the power P is 30 times
                // mass per second.
                const double P = mass * (T - T0 - Tr) / secs;
                b.NHPWELL += book_well_heat(b, c, P, secs, DELT, pump, T, T0, Tr, r_out, e_out,
                                            r_in, e_in);
            } else if (q > 0.0) {
                const double Tin = wvec[k0];
                const double mass = rholp(st, pt, a.pressure[m], wvec) *
                                    cpcellp(st, pt, c, a.pressure, cell, wvec, a.sp1, a.conc) * q;
                R.in[1] += Tin * mass;
                R.in[20] += (Tin - T0) * mass;
                const double P = mass * (Tin - Tr - T0) / secs;
                book_well_heat(b, c, P, secs, DELT, false, Tin, T0, Tr, r_out, e_out, r_in, e_in);
            }
            // The gas heat is booked in this same call, because the gas heat pass does not reach
            // the wells.
            if (qg != 0.0) {  // the heat of the gas flow
                const double T = qg < 0.0 ? C[m] : wvec[k0];
                const double dens = qg < 0.0 ? rhogn(st, pt, cell, a.conc) : rhognp(st, pt, wvec);
                const double mass = dens * cpgas(st, pt, a.conc, cell, T, a.PG[m], c) * qg;
                auto& rec = qg < 0.0 ? R.out : R.in;
                rec[21] += T * mass;
                rec[20] += (T - T0) * mass;
                const double P = mass * (T - Tr - T0) / secs, E = P * secs * DELT;
                // Here the sign of P decides, not the flow direction: gas pumped out below T0 + Tr
                // gives a positive P and counts as heat in. Unlike the mass branch, the outgoing
                // sums stay negative.
                b.QWIN[k0] += std::max(P, 0.0) / 1.0E6;
                b.QWOUT[k0] += std::min(P, 0.0) / 1.0E6;
                b.EWIN[k0] += std::max(E, 0.0) / JOULE_PER_MWH;
                b.EWOUT[k0] += std::min(E, 0.0) / JOULE_PER_MWH;
                if (P > 0.0) r_in = P, e_in += E;
                else if (P < 0.0) r_out = P, e_out += E;
            }
        } else if (heat && k > 0) {
            // A heat well's cell in phase change (codes -999, -1000) still gives
            // the well its heat, out of the latent heat of the pore water.
            const int code = a.icbund_heat[m];
            const bool heatwell = i < 0 && j > 0 && (code > 0 || code == -999 || code == -1000);
            const bool bhe = i > 0 && j < 0;
            if (!heatwell && !bhe) continue;
            if (q != 0.0) {
                // For these wells q is already heat per time unit, so no density or specific heat
                // enters and entries 1 and 20 get the same amount. With days, q = -8.64E10 is -1E6
                // W and adds -1 to QWOUT.
                const double r = q / secs;
                auto& rec = q < 0.0 ? R.out : R.in;
                rec[1] += q;
                rec[20] += q;
                if (q < 0.0) {
                    b.QWOUT[k0] += r / 1.0E6;
                    b.EWOUT[k0] += r * secs * DELT / JOULE_PER_MWH;
                } else {
                    b.QWIN[k0] += r / 1.0E6;
                    b.EWIN[k0] += r * secs * DELT / JOULE_PER_MWH;
                }
                if (heatwell) {
                    F(nc + (q < 0.0 ? 15 : 17)) = r;
                    F(nc + (q < 0.0 ? 16 : 18)) += r * secs * DELT;
                }
            }
            if (bhe && F(wf.WLINK()) > 0.0 && a.probes > 0) {
                // Probes are numbered by their order in the well list, so that order must match
                // the order of the probe slots in ewsper.
                ++probe;
                if (probe > a.probes || a.kper < 1) continue;
                const std::size_t slots = std::size_t(2 * a.probes + 2);
                double* m2 = &a.ewsper[((std::size_t(a.kper - 1) * slots) +
                                        std::size_t(a.probes + probe)) * 10];
                // The rate fields of a probe are read here and not set. They are per model time
                // unit, so DELT alone makes them amounts, whereas the heat wells above hold rates
                // per second.
                m2[0] += DELT * F(nc + 15);
                m2[1] += DELT * F(nc + 17);
                if (F(nc + 17) != 0.0) F(nc + 18) += DELT * F(nc + 17);
                if (F(nc + 15) != 0.0) F(nc + 16) += DELT * F(nc + 15);
            }
        }
    }
    // HPCOP is a sum up to here and becomes the mean over the NHPWELL wells counted; with none it
    // stays 0.
    if (b.NHPWELL > 0) b.HPCOP /= double(b.NHPWELL);
    ssm_probe_results(st, a);
}

// Works only for heat in the last step of a period, after ssm_wells has added that step to the
// probe slots. It derives the results of each probe, adds them to the total slot and writes both
// rows. The total slot is added to and not cleared, so it must start at zero and the period must
// be closed only once.
void ssm_probe_results(State& st, const SsmPhaseArgs& a) {
    const bool heat = a.c > st.STEUERCOM.N_ncomp;
    if (!heat || a.probeunit <= 0 || a.probes <= 0 || a.kstp != a.nstp || a.kper < 1) return;
    const double secs = st.STEUERCOM.SECPERUNIT;

    // 12. Probe results of the period.
    const int W = a.probes;
    const std::size_t slots = std::size_t(2 * W + 2);
    // Both numbers count from 1 and a slot has 10 values. With 3 probes a period has 8 slots: 1 to
    // 3 are the inputs, 5 to 7 the results, 8 the total; slot 4 is not used here.
    auto slot = [&](int k, int s) { return &a.ewsper[(std::size_t(k - 1) * slots + std::size_t(s - 1)) * 10]; };
    // Turns the heat of a period in J into its mean power in kW: for 30 days X is 2.592E9, so
    // 2.592E10 J gives 10 kW.
    const double X = 1000.0 * a.perlen * secs;
    double sumH = 0.0, sumC = 0.0, sumA = 0.0;
    int nH = 0, nC = 0, nA = 0;
    double* t = slot(a.kper, 2 * W + 2);
    for (int p = 1; p <= W; ++p) {
        const double* f = slot(a.kper, p);
        double* m = slot(a.kper, W + 1 + p);
        double hf = 0.0, cf = 0.0;
        if (f[0] >= 0.0) {
            if (f[1] > 0.0) {
                m[2] = f[2];
                if (f[9] > 0.0) cf = 1.0 / f[9], sumC += cf, ++nC, sumA += cf, ++nA;
            }
        } else {
            // Scales f[2] by the part of f[0] that was reached: f[0] = -100 and m[0] = -80 give
            // 0.8. A probe that took up heat instead has a negative ratio, which is cut to 0.
            const double ratio = std::max(0.0, m[0] / f[0]);
            m[2] = ratio * f[2];
            if (f[8] > 0.0) hf = 1.0 / f[8], sumH += hf, ++nH, sumA += hf, ++nA;
        }
        m[5] = m[3] - m[0] + m[4];
        if (m[0] < 0.0) m[5] += m[2];
        // Entry 6 is left out because it is a ratio, which cannot be summed; it is formed anew
        // from the totals below.
        for (int e : {0, 1, 2, 3, 4, 5, 7}) t[e] += m[e];
        const double heatp = m[5] / X, cold = (m[7] - m[1]) / X, power = m[2] / X;
        m[6] = power > 0.0 ? (heatp - cold) / power : 0.0;
        double cumH = 0.0, cumC = 0.0;
        // The sums start at period 1 each time, so the slots of earlier periods have to be kept
        // unchanged.
        for (int k = 1; k <= a.kper; ++k) {
            const double* mk = slot(k, W + 1 + p);
            cumH += mk[5] / JOULE_PER_MWH;
            cumC += (mk[7] - mk[1]) / JOULE_PER_MWH;
        }
        double* r = &a.work[std::size_t(p - 1) * 5];
        r[0] = hf * heatp, r[1] = cumH, r[2] = cf * cold, r[3] = cumC, r[4] = m[6];
    }
    // 13. The field totals and the rows.
    const double mH = nH > 0 ? sumH / nH : 0.0, mC = nC > 0 ? sumC / nC : 0.0;
    const double mA = nA > 0 ? sumA / nA : 0.0;
    const double heatflux = mH * t[5] / X, coldflux = mC * (t[7] - t[1]) / X;
    const double powerflux = mA * t[2] / X;
    double heatcum = 0.0, coldcum = 0.0, powercum = 0.0;
    for (int k = 1; k <= a.kper; ++k) {
        const double* tk = slot(k, 2 * W + 2);
        heatcum += tk[5] / JOULE_PER_MWH;
        coldcum += (tk[7] - tk[1]) / JOULE_PER_MWH;
        powercum += tk[2] / JOULE_PER_MWH;
    }
    // The ratio of this period alone; coptotal uses the sums since period 1. Without positive
    // power both are 0.
    const double copstress = powerflux > 0.0 ? (heatflux - coldflux) / powerflux : 0.0;
    const double coptotal = powercum > 0.0 ? (heatcum - coldcum) / powercum : 0.0;
    t[6] = coptotal;
    const double work = mA > 0.0 ? 100.0 / mA : mA;
    const double nine[9] = {heatflux, heatcum, coldflux, coldcum, powerflux,
                            powercum, copstress, coptotal, work};
    st.units.write_record(a.probeunit, ews_total_row(a.time, nine));
    st.units.write_record(a.probeunit + 1,
                          ews_alle_row(a.time, a.work.subspan(0, std::size_t(5 * W))));
}

}  // namespace brisol
