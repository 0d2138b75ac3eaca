// The well step of the heat equation: ordinary wells carry heat with their
// water (injection counted from the reference temperature, production at the
// cell temperature), heat wells exchange a rate or a conductance-limited rate
// with the cell, and probe wells spread the probe file's layer flows over
// their column, scaled to the ground temperature, capped and limited.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <string_view>

#include "brisol/model/listing.h"
#include "brisol/model/well_record.h"
#include "brisol/properties/cell_helpers.h"
#include "brisol/properties/gas_properties.h"
#include "brisol/properties/liquid_properties.h"
#include "brisol/transport/heat_transport.h"
#include "common/constants.h"
#include "common/stop.h"

namespace brisol {

namespace {

// The rate of a probe well caps its heat (J per model time unit, the unit of
// the probe table); a cut is reported with the share it takes.
constexpr std::string_view FMT_PROBE_CAP =
    "(' WARNING: probe well ',A,' (layer',I4,', row',I4,', column',I4,', stress period',I4,"
    "'): its rate',1PE11.3,' (J per time unit) caps the probe heat of',1PE11.3,' kW, ',0PF5.1,"
    "' % of it cut !')";

}  // namespace

// Radius of the circle with the cell's plan area: a 10 by 10 cell gives about 5.64. Heat wells
// pass 3.1416f and probe wells 3.1415f, so one shared pi would shift results slightly.
double equivalent_radius(double delr, double delc, double pi) { return std::sqrt(delr * delc / pi); }

double heat_well_conductance(double lambda, double dz, double delr, double delc, double rw,
                             double skin) {
    const double re = equivalent_radius(delr, delc, double(3.1416f));
    const double D = std::log(re / rw) + skin - 0.5;
    // With rw near re, D falls to zero or below (re = 5.64, rw = 4, no skin: 0.34 - 0.5 = -0.16)
    // and the quotient would lose its meaning. The negated test also catches the NaN of a negative
    // rw.
    if (!(D > 0.0)) return 1000.0;
    return double(6.2832f) * lambda * dz / D;
}

// lambda = 2, t = 1e8 and C = 2.5e6 give sqrt(180), about 13.4. A result of 0 fails the caller's
// test re < Rinf, so the probe then uses its own cell's temperature.
double influence_radius(double lambda, double t, double C) {
    if (C <= 0.0 || t <= 0.0) return 0.0;
    return std::sqrt(2.25 * lambda * t / C);
}

// Divides the present ground-to-borehole difference by the one in the probe file and holds the
// ratio to 0 to 10. Negative flows take heat from the ground and are tested first, so a mixed pair
// follows the extraction limits; two zero flows give 0.
double probe_scaling(double QH, double QC, double Tg, double TE, double TB, double TB1,
                     double tminp, double tmaxp, double told) {
    const double dTfile = TE - TB;
    double dT = Tg - TB;
    double f = 0.0;
    if (QH < 0.0 || QC < 0.0) {
        const double Tl = tminp + 1.0;
        if (dTfile <= 0.0) {
            // Dividing by a zero or negative file difference would give no usable ratio, so the
            // sign of the present difference picks the factor.
            f = dT > 0.0 ? 10.0 : 0.0;
        } else {
            // The borehole may cool until layer 1 reaches Tl, which puts this layer at TB + Tl -
            // TB1. With TE = 10, TB = TB1 = 2, Tl = -2 and Tg = 4, dT rises from 2 to min(8, 6) =
            // 6 and f from 0.25 to 0.75.
            if (dT < dTfile && Tl < TB1) dT = std::min(dTfile, Tg - (TB + Tl - TB1));
            f = std::clamp(dT / dTfile, 0.0, 10.0);
        }
        if (told <= Tl) f = 0.0;
    } else if (QH > 0.0 || QC > 0.0) {
        // Mirror image for heat put into the ground: the differences are negative here, so max
        // keeps the shifted one from exceeding the file's in size.
        const double Tl = tmaxp - 1.0;
        if (dTfile >= 0.0) {
            f = dT < 0.0 ? 10.0 : 0.0;
        } else {
            if (dT > dTfile && Tl > TB1) dT = std::max(dTfile, Tg - (TB + Tl - TB1));
            f = std::clamp(dT / dTfile, 0.0, 10.0);
        }
        if (told >= Tl) f = 0.0;
    }
    return f;
}

double heat_step_ratio(double q, double dt, double told, double tmin, double tmax,
                       double storage, double volume) {
    if (q == 0.0) return 1.0;
    const double span = q < 0.0 ? std::max(0.0, told + 1.0 - tmin) : std::max(0.0, tmax + 1.0 - told);
    const double E = storage * volume * span;
    // For q = -200, dt = 10 and E = 1000 the step asks for 2000, so the ratio is 1000 / 200 / 10 =
    // 0.5. A cell more than one degree beyond its bound has E = 0 and ends at 0.001.
    double ratio = std::abs(q) * dt <= E ? 1.0 : std::abs(E / q) / dt;
    return std::clamp(ratio, 0.001, 1.0);
}

void heat_well_step(State& st, PropertyTables& pt, const HeateqArgs& a) {
    const STEUERCOM& sc = st.STEUERCOM;
    const int NT = sc.N_comptot;
    const std::size_t n = std::size_t(sc.NCELL);
    const std::size_t ncol = std::size_t(sc.NCOL), nrow = std::size_t(sc.NROW);
    const int nlay = sc.NLAY;
    // Temperature is the last of the NT slices: with NT = 3 and 1000 cells its storage
    // coefficients start at 2000.
    const std::size_t sT = std::size_t(NT - 1) * n;
    const std::span<const double> R = a.retard.subspan(sT, n);
    const double Tr = st.TEMPKON.TREF;
    const double tmin = st.NAMENCOM.TBOUNDHI, tmax = st.NAMENCOM.TBOUNDLO;
    const WellFields wf{NT};
    const std::size_t WL = std::size_t(wf.length());
    const std::size_t block = std::size_t(probe_block_length(nlay, st.STEUERZUS.NLAYCOPY));
    auto index = [&](int lay, int row, int col) {
        return (std::size_t(lay - 1) * nrow + std::size_t(row - 1)) * ncol + std::size_t(col - 1);
    };
    auto is_freezing = [](int c) { return c == -999 || c == -1000; };
    int probeno = 0;
    // Cuts by the caps are reported by the first call of the stress period that meets one.
    const int period = st.ZEITCOM.PERIODNO;
    // Taken once before the loop, because the first cut well sets PROBECAPPERIOD and a fresh test
    // would silence the cut wells after it in this call.
    const bool report_cuts = st.NAMENCOM.PROBECAPPERIOD != period;
    for (int w = 0; w < sc.NWELLS; ++w) {
        const std::span<double> r = a.well.subspan(std::size_t(w) * WL, WL);
        auto f = [&](int field) -> double& { return r[std::size_t(field - 1)]; };
        const int lay = int(f(WellFields::WLAY)), row = int(f(WellFields::WROW)),
                  col = int(f(WellFields::WCOL));
        // Cleared before the position test, so a skipped well keeps no heat from an earlier call.
        f(NT + 15) = 0.0, f(NT + 17) = 0.0;
        // The signs tell the kind of well, the absolute values its position: negative column with
        // a link number for a probe well, negative row for a heat well, both positive for an
        // ordinary well.
        const int L0 = std::abs(lay), I0 = std::abs(row), J0 = std::abs(col);
        if (L0 < 1 || I0 < 1 || J0 < 1 || L0 > nlay || I0 > sc.NROW || J0 > sc.NCOL) continue;
        const std::size_t m = index(L0, I0, J0);
        if (col < 0 && row > 0 && lay > 0 && f(wf.WLINK()) > 0.0) {
            // Probe well: the next probe block in list order.
            VERIFY((std::size_t(probeno) + 1) * block <= a.probe.size(), "probe table too small");
            const std::span<double> pb = a.probe.subspan(std::size_t(probeno) * block, block);
            ++probeno;
            auto val = [&](int L, int k) -> double& { return pb[std::size_t(6 * (L - 1) + k)]; };
            const double re = equivalent_radius(a.delr[m], a.delc[m], double(3.1415f));
            // Slot 0 of the six-value layer rows holds data of the whole probe: pb[12] is val(3,
            // 0), pb[18] val(4, 0), pb[24] val(5, 0). pb[3] is val(1, 3).
            const double tminp = pb[18], tmaxp = pb[24], TB1 = pb[3];
            double FH = 0.0, FC = 0.0;
            for (int L = 1; L <= nlay; ++L) {
                const std::size_t nl = index(L, I0, J0);
                const double To = a.told[nl];
                double Rinf = pb[12];
                if (Rinf <= 0.0 && a.time > 0.0) Rinf = influence_radius(a.lambda[nl], a.time, R[nl]);
                const int code = a.icbund[nl];
                double Tg = To;
                if (code < 1 && !is_freezing(code)) {
                    a.tground[std::size_t(L - 1)] = Tg;
                    continue;
                }
                if (is_freezing(code)) {
                    Tg = a.tfrozen[nl];
                } else if (re < Rinf) {
                    // The weights are squared distances, with re for the cell itself: To = 8 at re
                    // = 2 and one neighbour of 10 at distance 6 give (32 + 360) / 40 = 9.8.
                    double sw = re * re, st_ = To * re * re;
                    // Walk along the row and the column in the four directions.
                    const int di[4] = {-1, 1, 0, 0}, dj[4] = {0, 0, -1, 1};
                    for (int d = 0; d < 4; ++d) {
                        double dist = di[d] != 0 ? a.delr[nl] / 2.0 : a.delc[nl] / 2.0;
                        int ii = I0, jj = J0;
                        while (true) {
                            ii += di[d], jj += dj[d];
                            if (ii < 1 || jj < 1 || ii > sc.NROW || jj > sc.NCOL) break;
                            const std::size_t x = index(L, ii, jj);
                            if (a.icbund[x] == 0) continue;
                            dist += di[d] != 0 ? a.delr[x] / 2.0 : a.delc[x] / 2.0;
                            sw += dist * dist, st_ += a.told[x] * dist * dist;
                            if (dist >= Rinf) break;
                        }
                    }
                    Tg = st_ / sw;
                }
                a.tground[std::size_t(L - 1)] = Tg;
                // This first pass sums what the probe would exchange uncapped; the share s needs
                // the total, so the rows are filled in a second pass.
                const double fl = probe_scaling(val(L, 2), val(L, 4), Tg, val(L, 1), val(L, 3), TB1,
                                                tminp, tmaxp, To);
                FH += fl * val(L, 2), FC += fl * val(L, 4);
            }
            f(WellFields::WQLIQ) = 0.0;
            // A total of -8000 against a rate of 6000 gives s = 0.75, a cut of 25 %. The sign of
            // the rate does not matter, and a zero total skips the division.
            const double s = FH + FC == 0.0 ? 1.0 : std::min(1.0, std::abs(f(WellFields::WQIN) / (FH + FC)));
            // A rate of 0 is reported when the well list is read.
            if (s < 1.0 && report_cuts && f(WellFields::WQIN) != 0.0) {
                st.NAMENCOM.PROBECAPPERIOD = period;
                const std::string name = "ews." + std::to_string(int(f(wf.WLINK())));
                const double kw = std::abs(FH + FC) / sc.SECPERUNIT / 1000.0;
                to_console_then_listing(st, FMT_PROBE_CAP,
                                        {name, lay, row, J0, period, f(WellFields::WQIN), kw,
                                         100.0 * (1.0 - s)});
            }
            // SH and SC carry the file flows of inactive layers down to the next active one: -100
            // in an inactive layer 1 and -200 in layer 2 make layer 2 start from -300.
            double SH = 0.0, SC = 0.0;
            for (int L = 1; L <= nlay; ++L) {
                const std::size_t nl = index(L, I0, J0);
                const int code = a.icbund[nl];
                val(L, 5) = 0.0;
                SH += val(L, 2), SC += val(L, 4);
                if (code < 1 && !is_freezing(code)) continue;
                const double To = a.told[nl];
                const double fl = probe_scaling(SH, SC, a.tground[std::size_t(L - 1)], val(L, 1),
                                                val(L, 3), TB1, tminp, tmaxp, To);
                const double qH = SH * fl * s, qC = SC * fl * s, q = qH + qC;
                f(WellFields::WQLIQ) += q, f(NT + 15) += qH, f(NT + 17) += qC;
                // Heat into the cell is subtracted from the right-hand side, as the conductance
                // terms below show. A freezing cell keeps its q in the well totals, but its row is
                // left alone.
                if (code > 0) a.rhs[nl] -= q;
                if (q != 0.0) {
                    const double V = a.delr[nl] * a.delc[nl] * a.thick[nl];
                    const double ratio = heat_step_ratio(q, a.dt, To, tmin, tmax, R[nl], V);
                    // Both fields hold the largest 1 / ratio met so far; a ratio of 0.5 raises
                    // them to at least 2.
                    st.NAMENCOM.HEATTIME1 = std::max(st.NAMENCOM.HEATTIME1, 1.0 / ratio);
                    st.NAMENCOM.HEATTIME2 = std::max(st.NAMENCOM.HEATTIME2, 1.0 / ratio);
                }
                val(L, 5) = q;
                SH = SC = 0.0;
            }
            continue;
        }
        if (row < 0 && col > 0) {
            // Heat well.
            if (a.icbund[m] < 1) continue;
            const double Tw = f(wf.WLIMIT());
            if (Tw > -1.0e20) {
                const double Cw = heat_well_conductance(a.lambda[m], a.thick[m], a.delr[m],
                                                        a.delc[m], f(wf.WRADIUS()), f(wf.WSKIN()));
                // P is the heat the limit temperature can drive at the current iterate. With Cw =
                // 35, Tw = 30 and a cell at 10, P is 700: a rate of 500 is used as given, one of
                // 900 gives way to the conductance.
                const double P = Cw * (Tw - a.tcur[m]);
                const double Q = f(WellFields::WQIN);
                // Enters Cw (Tw - T) implicitly, with the T part on the diagonal, so the heat
                // follows the new cell temperature.
                auto conductance = [&] {
                    a.SA[m] -= Cw;
                    a.rhs[m] -= Cw * Tw;
                };
                if (Q > 0.0) {
                    if (Q < P) a.rhs[m] -= Q;
                    else if (P > 0.0) conductance();
                    f(NT + 17) = -Q;
                } else {
                    if (Q < 0.0) {
                        if (P < Q) a.rhs[m] -= Q;
                        else if (P < 0.0) conductance();
                    }
                    if (f(WellFields::WQLIQ) < 0.0) f(NT + 15) = -f(WellFields::WQLIQ);
                }
            } else {
                a.rhs[m] -= f(WellFields::WQLIQ);
            }
            continue;
        }
        if (row > 0 && col > 0) {
            // Ordinary well.
            if (a.icbund[m] < 1 || a.ibound[m] <= 0) continue;
            const std::span<const double> comp = r.subspan(std::size_t(wf.WCOMP(1) - 1), std::size_t(NT));
            const double q = f(WellFields::WQLIQ), qg = f(wf.WQGAS());
            const int cell = int(m) + 1;
            if (f(WellFields::WQIN) > 0.0) {
                // Water injected at TREF therefore adds nothing, and colder water lowers the
                // cell's heat.
                const double dT = f(wf.WCOMP(NT)) - Tr;
                if (q > 0.0)
                    a.rhs[m] -= q * dT * rholp(st, pt, common::ATMOSPHERIC_PRESSURE, comp) *
                                cpcellp(st, pt, NT, a.pnew, cell, comp, a.cpliq, a.ccur_all);
                if (qg > 0.0) a.rhs[m] -= dT * rhognp(st, pt, comp) * qg;
            } else if (f(WellFields::WQIN) < 0.0) {
                // Produced heat depends on the unknown cell temperature, so it goes on the
                // diagonal; the negative q makes that entry more negative.
                if (q < 0.0)
                    a.SA[m] += q * rholp(st, pt, common::ATMOSPHERIC_PRESSURE, comp) *
                               cpcell(st, pt, NT, a.pnew, cell, a.ccur_all, a.cpliq);
                if (qg < 0.0)
                    a.SA[m] += qg * rhogn(st, pt, cell, a.ccur_all) *
                               cpgas(st, pt, a.ccur_all, cell, a.tcur[m], a.pgnew[m], NT);
            }
        }
    }
}

}  // namespace brisol
