// Well index, WELLLAYER and the total wells WELLPMEAN.
#include "brisol/flowsolution/well_terms.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "brisol/model/listing.h"
#include "brisol/properties/gas_properties.h"
#include "brisol/properties/liquid_properties.h"
#include "brisol/properties/saturation_tables.h"
#include "brisol/properties/thermo_tables.h"
#include "common/console.h"
#include "common/constants.h"
#include "common/edit_format.h"
#include "common/stop.h"

namespace brisol {
using common::ATMOSPHERIC_PRESSURE;
using common::GRAVITY;
using common::HALF_GRAVITY;
using common::PA_PER_BAR;

namespace {

constexpr const char* FMT_SHORT_WELL =
    "(' WARNING: production well',I5,' at cell k, i, j =',3I5,' delivers',1P,E10.3,"
    "' kg of water and',E10.3,' kg of gas per time unit of the',E10.3,' kg its rate asks',/,"
    "'          at Sw =',0P,F6.3,': each phase is taken at the rate times its relative"
    " permeability')";
const double PI = double(3.1416f);
const double TWOPI = double(6.2832f);

// Linear cell number (1-based) of column j, row i, layer k.
int cell_of(const STEUERCOM& sc, int j, int i, int k) {
    // The arguments have to be positive: the signs of layer and row in a well record mark its kind
    // and are removed first. With NROW 10 and NCOL 20, layer 2, row 3, column 4 is (1 * 10 + 2) *
    // 20 + 4 = 244.
    return ((k - 1) * sc.NROW + (i - 1)) * sc.NCOL + j;
}

// One well row as the total wells see it.
struct MemberRow {
    int t = 0;        // total-well number (may be negative)
    int cell = 0;     // linear cell number
    bool heat = false;
    bool gas = false;
    bool active = false;
};

// Reads the kind from the signs of a record: a negative row marks a heat well, a negative layer a
// gas well. The total-well number keeps its sign, which the passes of WELLPMEAN evaluate. A record
// without a total well or without a usable cell comes back inactive with cell 0, so callers test
// active before they use the cell.
MemberRow member_row(const State& st, const WellFields& wf, std::span<double> WELL, int n,
                     std::span<const int> IBOUND, std::span<const int> ICODE) {
    const STEUERCOM& sc = st.STEUERCOM;
    MemberRow m;
    m.t = int(wf.at(WELL, n, wf.WTOTNO()));
    const int k = int(wf.at(WELL, n, WellFields::WLAY));
    const int i = int(wf.at(WELL, n, WellFields::WROW));
    const int j = int(wf.at(WELL, n, WellFields::WCOL));
    if (m.t == 0 || j < 1 || i == 0 || k == 0) return m;
    m.cell = cell_of(sc, j, std::abs(i), std::abs(k));
    const auto c = std::size_t(m.cell - 1);
    const auto ncell = std::size_t(sc.NCELL);
    m.heat = i < 0;
    m.gas = k < 0;
    if (m.heat)
        m.active = sc.IHEAT > 0 && ICODE[ncell + c] > 0;
    else
        m.active = IBOUND[(sc.NPhase == 1 ? ncell : 0) + c] > 0;
    return m;
}

}  // namespace

double WELLLAYER(const State& st, int j, int i, int k, std::span<const double> HY,
                 std::span<const double> BOT, const LayerValues& Vcont) {
    if (k <= 1) return 1.0;
    const STEUERCOM& sc = st.STEUERCOM;
    const auto c = std::size_t(cell_of(sc, j, i, k) - 1);
    const auto u_cell = std::size_t(cell_of(sc, j, i, k - 1) - 1);
    const double Kc = HY[c], dz = BOT[c];
    const double Ku = HY[u_cell], dzu = BOT[u_cell];
    // u becomes the vertical resistance between the two cell centres, half of either thickness
    // over its conductivity; a layer without conductivity adds nothing. Two layers 10 m thick with
    // conductivity 2 give 2.5 + 2.5 = 5.
    double u = Ku > 0.0 ? 0.5 * dzu / Ku : 0.0;
    if (Kc > 0.0) u += 0.5 * dz / Kc;
    double Kv = Kc;
    if (u > 0.0) {
        // Vcont times u compares the given vertical conductance with the one the horizontal
        // conductivities would give, and Kc turns this ratio into Kv. Vcont 0.2 with u = 5 gives a
        // ratio of 1 and so Kv = Kc. A difference below a tenth of Kc counts as none.
        Kv = Vcont.values[Vcont.index(u_cell, k - 1)] * Kc * u;
        if (std::abs(Kv - Kc) < Kc / 10.0) Kv = Kc;
    }
    return Kv > Kc ? std::sqrt(Kc / Kv) : 1.0;
}

WellIndex well_index(double K, double DELR, double DELC, double BOT, double WLIMIT, double WSKIN,
                     double WRADIUS, double WHORI, double beta) {
    WellIndex w;
    // A limit at or below -1.0E20 means that none is given; the index is then returned as
    // constructed, before the radius is looked at.
    if (WLIMIT <= -1.0E20) return w;
    // The cell is replaced by a circle of equal area: 100 m by 100 m gives rE = 56.4 m. With a
    // radius of 0.1 m and no skin, a vertical well then has F = 6.34 - 0.5 = 5.84.
    w.rE = std::sqrt(DELC * DELR / PI);
    w.radius = WRADIUS;
    if (WRADIUS <= 0.0) {  // no logarithm of a borehole without a radius
        w.bad = true;
        return w;
    }
    if (WHORI <= 0.0) {
        w.F = std::log(w.rE / WRADIUS) + WSKIN - 0.5;
    } else {
        // A horizontal well of length L drains an ellipse with half axis a. The lines below reduce
        // it to the radius of a vertical well of equal effect, which goes into the same logarithm,
        // so radius returns this equivalent value and not WRADIUS. a is at least L / 2; the min
        // keeps rounding from pushing the root's argument below 0.
        const double L = WHORI;
        const double a = (L / 2.0) * std::sqrt(0.5 + std::sqrt(0.25 + std::pow(w.rE / (2.0 * L), 4)));
        double R = (1.0 + std::sqrt(1.0 - std::min(1.0, std::pow(L / (2.0 * a), 2)))) * a / w.rE;
        if (R > 0.0)
            R = std::pow(2.0 * WRADIUS / (beta * BOT), beta * BOT / L) * (L / 2.0) / R;
        w.radius = R;
        w.F = std::log(w.rE / R) + WSKIN;
    }
    // Written as a negation so that a NaN counts as bad too. A strongly negative skin also ends
    // here: with a logarithm of 6.34, a skin below -5.84 makes F negative for a vertical well, and
    // the index would change its sign.
    if (!(w.F > 0.0)) {
        w.bad = true;
        return w;
    }
    w.WI = K * TWOPI * BOT / w.F;
    return w;
}

std::string well_index_error_record(int n, const WellIndex& w, double WSKIN) {
    return common::format_line("(A,I4,A,1PE10.3,A,1PE10.3,A,1PE10.3)",
                               {" ERROR in well-no=", n, ", rE=", w.rE, ", rB=", w.radius,
                                ", skin=", WSKIN});
}

// Mode 0 sums the total rates, mode 1 shares them out among the rows, and mode -1 books the
// resulting rates and volumes. Mode 1 does not sum the total rates itself and depends on an
// earlier mode 0 call. It also has to follow the treatment of the well rows, because it reads
// their WBOTTOM and WCONDL and scales their WQLIQ and WQGAS.
void WELLPMEAN(State& st, PropertyTables& pt, int mode, std::span<double> WELLWORK,
               std::span<double> WELL, std::span<const double> SW, std::span<const int> IROCK,
               std::span<const double> BOT, std::span<const double> HNEW,
               std::span<const double> PG, std::span<const double> CONC,
               std::span<const int> IBOUND, std::span<const int> ICODE,
               std::span<const double> TOP, std::span<const double> HEATCOND,
               std::span<const double> HY, double dt) {
    STEUERCOM& sc = st.STEUERCOM;
    const WellFields wf{sc.N_comptot};
    const int capacity = int(WELLWORK.size() / 9);
    auto rec = [&](int t, int f) -> double& {
        VERIFY(t >= 1 && t <= capacity, "WELLPMEAN: total-well number beyond the records");
        return WELLWORK[std::size_t(t - 1) * 9 + std::size_t(f - 1)];
    };
    auto fld = [&](int n, int f) -> double& { return wf.at(WELL, n, f); };

    if (mode == -1) {
        for (int n = 1; n <= sc.NWELLS; ++n) {
            const int t = std::abs(int(fld(n, wf.WTOTNO())));
            if (t == 0) continue;
            const double ql = fld(n, WellFields::WQLIQ), qg = fld(n, wf.WQGAS());
            rec(t, TQLIQ) += ql;
            rec(t, TQGAS) += qg;
            rec(t, TVLIQ) += ql * dt;
            rec(t, TVGAS) += qg * dt;
        }
        return;
    }

    if (capacity > 0) {
        // Mode 0 clears fields 1 to 7 of a record; mode 1 starts at 2 and leaves field 1 standing.
        // Fields 8 and 9 are not touched in either mode.
        for (int t = 1; t <= capacity; ++t)
            for (int f = (mode == 0 ? 1 : 2); f <= 7; ++f) rec(t, f) = 0.0;
        if (mode == 0) sc.NTOTWELL = 0;
    }
    const auto ncell = std::size_t(sc.NCELL);
    auto pressure = [&](const MemberRow& m) {
        const auto c = std::size_t(m.cell - 1);
        // The driving value depends on the kind of row: gas pressure, temperature from the last
        // quantity's slice, or liquid pressure. The passes below treat all three alike as p.
        if (m.gas) return PG[c];
        if (m.heat) return CONC[std::size_t(sc.N_comptot - 1) * ncell + c];
        return HNEW[c];
    };
    auto khkr = [&](int n, const MemberRow& m) {
        const auto c = std::size_t(m.cell - 1);
        const double kh = (m.heat ? HEATCOND[c] : HY[c]) * BOT[c];
        double kr = 1.0;
        // Relative permeability applies to producing rows of the two-phase models; an injecting
        // row is not reduced. The sign comes from WQIN, which pass 3 overwrites, so the share of a
        // row has to be formed before it is stored.
        if (sc.NPhase >= 2 && !m.heat && fld(n, WellFields::WQIN) < 0.0) {
            const int d = std::abs(IROCK[c]);
            kr = m.gas ? krg(st, pt, d, SW[c]) : krl(st, pt, d, SW[c]);
        }
        return kh * kr;
    };

    // Pass 1: total rates and well-bottom pressures.
    for (int n = 1; n <= sc.NWELLS; ++n) {
        const MemberRow m = member_row(st, wf, WELL, n, IBOUND, ICODE);
        if (m.t == 0 || !m.active) continue;
        const int t = std::abs(m.t);
        if (mode == 0) {
            rec(t, TQTOTAL) += fld(n, WellFields::WQIN);
            sc.NTOTWELL = std::max(sc.NTOTWELL, t);
        }
        // A row with a negative number adds its rate only: it carries no
        // pressure, so it must not dilute the mean.
        if (m.t < 0) continue;
        const double wb = fld(n, wf.WBOTTOM());
        if (wb > -1.0E20) {
            double p = wb;
            // The liquid model keeps the well bottom of a liquid row as a head, which becomes a
            // pressure here so that the mean can be compared with p. A bottom 10 m above TOP at
            // 1000 kg/m3 lies about 98 kPa above the atmosphere.
            if (sc.NPhase == 0 && !m.gas && !m.heat) {
                const auto c = std::size_t(m.cell - 1);
                const std::span<const double> comp(&fld(n, wf.WCOMP(1)), std::size_t(sc.N_comptot));
                const double rho = rholp(st, pt, HNEW[c], comp);
                p = (wb - TOP[c]) * GRAVITY * rho + ATMOSPHERIC_PRESSURE;
            }
            rec(t, TPMEAN) += p;
            rec(t, TNMEMB) += 1.0;
        }
    }
    // A total well none of whose members has a bottom value gets -1.0E30, which the tests against
    // -1.0E20 below recognise.
    for (int t = 1; t <= std::min(sc.NTOTWELL, capacity); ++t)
        rec(t, TPMEAN) = rec(t, TNMEMB) > 0.0 ? rec(t, TPMEAN) / rec(t, TNMEMB) : -1.0E30;

    auto mean_of = [&](int n, int t) {
        // Without a mean the row's own limit takes its place. That limit can itself be missing,
        // and then the passes below weigh the row without a pressure difference.
        const double pm = rec(t, TPMEAN);
        return pm <= -1.0E20 ? fld(n, wf.WLIMIT()) : pm;
    };
    // Pass 2: sums of the flow potentials.
    for (int n = 1; n <= sc.NWELLS; ++n) {
        const MemberRow m = member_row(st, wf, WELL, n, IBOUND, ICODE);
        if (m.t <= 0 || !m.active) continue;
        const double pm = mean_of(n, m.t), p = pressure(m);
        const double cond = fld(n, wf.WCONDL());
        if (cond > 0.0 && pm > -1.0E20) rec(m.t, TCSUM) += cond * (pm - p);
        const double term = khkr(n, m);
        rec(m.t, TKSUM) += pm > -1.0E20 ? term * (pm - p) : term;
    }
    if (mode != 1) return;
    // Pass 3: shares of the total rate.
    for (int n = 1; n <= sc.NWELLS; ++n) {
        const MemberRow m = member_row(st, wf, WELL, n, IBOUND, ICODE);
        if (m.t <= 0 || !m.active) continue;
        const int t = m.t;
        const double q0 = fld(n, WellFields::WQIN);
        const double pm = mean_of(n, t), p = pressure(m);
        const double tcsum = rec(t, TCSUM), tksum = rec(t, TKSUM);
        double q;
        // A share is the row's term over the sum of terms. With a total of -100, conductances 2
        // and 3 and a difference of -10 for both, tcsum is -50; the first row gets -100 * 2 / -50
        // * -10 = -40 and the second -60. The conductances of the well rows come first; khkr
        // serves when they give no sum.
        if (tcsum != 0.0 && tcsum > -1.0E20) {
            q = rec(t, TQTOTAL) * fld(n, wf.WCONDL()) / tcsum;
            if (pm > -1.0E20) q *= pm - p;
        } else if (tksum == 0.0) {
            q = 0.0;
        } else {
            // Normalised by the sum also for rows with a well-bottom value.
            q = rec(t, TQTOTAL) * khkr(n, m) / tksum;
            if (pm > -1.0E20) q *= pm - p;
        }
        fld(n, WellFields::WQIN) = q;
        // The phase rates follow the new rate in proportion. A row that asked for 0 has no ratio,
        // so its phase rates stay as they are.
        if (q0 != 0.0) {
            fld(n, WellFields::WQLIQ) *= q / q0;
            fld(n, wf.WQGAS()) *= q / q0;
        }
    }
}


void boundary_terms(State& st, PropertyTables& pt, std::span<const double> TOP,
                    std::span<const double> HNEW, std::span<const int> IBOUND,
                    std::span<const double> CONC, std::span<double> DRAI,
                    std::span<double> RIVR, std::span<double> BNDS, std::span<const int> ICODE,
                    std::span<const int> IROCK, std::span<const double> SW,
                    std::span<double> PG, std::span<double> PGREF,
                    std::span<const double> SWREF, std::span<double> BNDSB) {
    const STEUERCOM& sc = st.STEUERCOM;
    const int nc = sc.N_comptot;
    const auto ncell = std::size_t(sc.NCELL);
    const bool two = sc.NPhase >= 2;
    // Drains, rivers and general boundaries share one record length. Their quantities start after
    // field 6, those of rivers after field 7.
    const std::size_t len = std::size_t(7 + nc);
    auto at = [&](std::span<double> L, int r, int f) -> double& {
        return L[std::size_t(r - 1) * len + std::size_t(f - 1)];
    };
    auto conc = [&](int c, std::size_t cell0) { return CONC[std::size_t(c - 1) * ncell + cell0]; };
    // Cell values of a liquid row: head, capillary head and liquid kr.
    struct Cell {
        bool use = false;
        std::size_t c = 0;
        double h = 0.0, hc = 0.0, kr = 1.0;
        bool transport = false;
    };
    auto liquid_cell = [&](std::span<double> L, int r) {
        Cell x;
        const int k = int(at(L, r, 1)), i = int(at(L, r, 2)), j = int(at(L, r, 3));
        if (k <= 0) return x;
        const int cell = cell_of(sc, j, i, k);
        x.c = std::size_t(cell - 1);
        if (IBOUND[x.c] <= 0) return x;
        x.use = true;
        x.transport = ICODE[x.c] != 0;
        const double rho = x.transport ? rhol(st, pt, HNEW, cell, CONC) : st.STOFFDAT.DENS[0];
        x.h = (HNEW[x.c] - ATMOSPHERIC_PRESSURE) / rho / GRAVITY + TOP[x.c];
        if (two) {
            const int d = std::abs(IROCK[x.c]);
            // This entry is shared and holds the concentration of the cell treated last, so it is
            // set anew before the capillary and permeability laws are evaluated for this cell.
            if (sc.NTENSID > 0) pt.SATTAB.PCSCALE[MAXDOMAINS] = conc(sc.NTENSID, x.c);
            x.hc = pcapsw(st, pt, 1, PG[x.c], d, SW[x.c]) / rho / GRAVITY;
            x.kr = krl(st, pt, d, SW[x.c]);
        }
        return x;
    };
    auto store_outflow = [&](std::span<double> L, int r, int first, int upto, const Cell& x,
                             double flow) {
        if (!x.transport || flow >= 0.0) return;
        for (int c = 1; c <= upto; ++c)
            if (st.KOMPLIST.LIQLIST[std::size_t(c - 1)] > 0) at(L, r, first + c) = conc(c, x.c);
    };

    if (st.PAKETCOM.DRAINON) {
        for (int r = 1; r <= sc.NDRAIN; ++r) {
            const Cell x = liquid_cell(DRAI, r);
            if (!x.use) continue;
            // A drain takes water and never gives any. C = 2, head 5 and level 3 without capillary
            // head give -4; head 2 would give +2 and is cut to 0 below.
            double q = -at(DRAI, r, 5) * (x.h - (at(DRAI, r, 4) - x.hc));
            if (two) q *= x.kr;
            const double flow = std::min(0.0, q);
            at(DRAI, r, 6) = flow;
            store_outflow(DRAI, r, 6, nc, x, flow);
        }
    }
    if (st.PAKETCOM.RIVERON) {
        for (int r = 1; r <= sc.NRIVER; ++r) {
            const Cell x = liquid_cell(RIVR, r);
            if (!x.use) continue;
            const double C = at(RIVR, r, 5), stage = at(RIVR, r, 4), bottom = at(RIVR, r, 6);
            // There are three ranges. With C = 2, stage 10, bottom 8 and no capillary head, a head
            // of 11 gives -2, a head of 9 gives 2, and a head of 7 gives 2 * (10 - 8) = 4, a
            // constant seepage however deep the head falls. krl reduces the outflow alone.
            const double stage1 = stage - x.hc, bottom1 = bottom - x.hc;
            double flow;
            if (x.h > stage1)
                flow = C * (stage1 - x.h) * (two ? x.kr : 1.0);
            else if (x.h > bottom1)
                flow = C * (stage1 - x.h);
            else
                flow = C * (stage - bottom);
            at(RIVR, r, 7) = flow;
            store_outflow(RIVR, r, 7, nc, x, flow);
        }
    }
    if (!st.PAKETCOM.GHBON) return;
    for (int r = 1; r <= sc.NBOUND; ++r) {
        const int k = int(at(BNDS, r, 1));
        if (k > 0) {
            const Cell x = liquid_cell(BNDS, r);
            if (!x.use) continue;
            const double C = at(BNDS, r, 5), head = at(BNDS, r, 4), head1 = head - x.hc;
            // Outflow is measured against the boundary head lowered by the capillary head, inflow
            // against the full head.
            double flow = x.h > head1 ? C * (head1 - x.h) : C * (head - x.h);
            if (two && flow < 0.0) flow *= x.kr;
            at(BNDS, r, 6) = flow;
            store_outflow(BNDS, r, 6, sc.N_ncomp, x, flow);
        } else if (k < 0) {
            const int cell = cell_of(sc, int(at(BNDS, r, 3)), int(at(BNDS, r, 2)), -k);
            const auto c = std::size_t(cell - 1);
            const double head = at(BNDS, r, 4);
            // The entered value counts in bar above an atmosphere of 1 bar. An entry of 4 against
            // a cell at 6 bar gives (4 + 1 - 6) * C = -C below, an outflow.
            const double pB = (head + 1.0) * PA_PER_BAR;
            const double pg0 = PG[c], pref0 = PGREF[c];
            // rhog and etag take the pressure from the array, so the mean of cell and boundary is
            // written there for the four calls and the old values are put back. Leaving in between
            // would keep altered pressures in the model.
            PG[c] = (pg0 + pB) / 2.0;
            PGREF[c] = (pref0 + pB) / 2.0;
            const double rho1 = rhog(st, pt, PG, cell, CONC), rho2 = rhog(st, pt, PGREF, cell, CONC);
            const double eta1 = etag(st, pt, PG, cell, CONC), eta2 = etag(st, pt, PGREF, cell, CONC);
            PG[c] = pg0;
            PGREF[c] = pref0;
            double C = at(BNDSB, r, 5) * rho1 / rho2 * eta1 / eta2;
            if (two) {
                const int d = std::abs(IROCK[c]);
                double kr = krg(st, pt, d, SWREF[c]);
                // Without mobile gas at SWREF the divisor would be 0; with 1 in its place the
                // conductance is scaled by the present krg alone.
                if (!(kr > 0.0)) kr = 1.0;
                C *= krg(st, pt, d, SW[c]) / kr;
            }
            at(BNDS, r, 5) = C;
            at(BNDSB, r, 5) = C;
            const double flow = (head + 1.0 - PG[c] / PA_PER_BAR) * C;
            at(BNDS, r, 6) = flow;
            if (flow < 0.0)
                for (int q = 1; q <= sc.N_ncomp; ++q)
                    if (st.KOMPLIST.GASLIST[std::size_t(q - 1)] > 0)
                        at(BNDS, r, 6 + q) = conc(q, c);
        }
    }
}


void warn_short_production_wells(State& st, PropertyTables& pt, std::span<int> MARKS) {
    STEUERCOM& sc = st.STEUERCOM;
    if (!st.PAKETCOM.WELLON || sc.NPhase < 2) return;
    const WellFields wf{sc.N_comptot};
    FELDDESK& f = st.FELDDESK;
    const std::span<double> WELL(f.WELLLIST);
    const std::size_t area = std::size_t(sc.NROW) * std::size_t(sc.NCOL);
    for (int n = 1; n <= sc.NWELLS && std::size_t(n) <= MARKS.size(); ++n) {
        if (std::size_t(n) * std::size_t(wf.length()) > WELL.size()) break;
        const int k = int(wf.at(WELL, n, WellFields::WLAY)), i = int(wf.at(WELL, n, WellFields::WROW));
        const int j = int(wf.at(WELL, n, WellFields::WCOL));
        const double Q = wf.at(WELL, n, WellFields::WQIN);
        if (k < 1 || i < 1 || j < 1 || !(Q < 0.0)) continue;
        // MARKS holds the stress period of a well's last warning, so a well is reported at most
        // once per period. Its length also bounds the loop.
        if (MARKS[std::size_t(n - 1)] == st.ZEITCOM.PERIODNO) continue;
        const int cell = cell_of(sc, j, i, k);
        const auto c = std::size_t(cell - 1);
        if (f.IBOUND[c] <= 0) continue;
        const std::span<const double> comp(&wf.at(WELL, n, wf.WCOMP(1)), std::size_t(sc.N_comptot));
        const double rho0 = rholp(st, pt, ATMOSPHERIC_PRESSURE, comp);
        const double water = std::fabs(wf.at(WELL, n, WellFields::WQLIQ)) * rho0;
        const double gas = std::fabs(wf.at(WELL, n, wf.WQGAS())) * rhogn(st, pt, cell, f.CONC);
        const double asked = std::fabs(Q) * rho0;
        // Water and gas are compared as mass, since their volumes do not add up. For 100 kg asked,
        // 7 kg of water and 2 kg of gas give a warning; 12 kg together do not.
        if (water + gas >= 0.1 * asked) continue;
        MARKS[std::size_t(n - 1)] = st.ZEITCOM.PERIODNO;
        // The cell number is taken apart again: with 10 rows and 20 columns, c = 243 gives layer
        // 243 / 200 + 1 = 2, row 43 / 20 + 1 = 3 and column 43 % 20 + 1 = 4.
        to_console_then_listing(
            st, FMT_SHORT_WELL,
            {n, int(c / area) + 1, int(c % area) / sc.NCOL + 1, int(c % area) % sc.NCOL + 1, water,
             gas, asked, f.SWAT[c]});
    }
}

namespace {

// The arrays of one WELLTERMS call and what every row shares.
struct WellCall {
    // WELLTERMS fills this struct by position, so the order of the members has to match its
    // initialiser. The spans refer to the caller's arrays; a write through them changes the model.
    State& st;
    PropertyTables& pt;
    const WellFields wf;
    const int nc;
    const std::size_t ncell;
    const int nph;
    const bool two, heat;
    const int ivl, ivg;
    const bool doublets;
    int ngas = 0;
    int refresh;
    std::span<const double> TOP;
    std::span<double> HNEW;
    std::span<const int> IBOUND;
    std::span<double> CONC, CONC1, CONC2, CONC3;
    std::span<const int> ICODE;
    std::span<double> WELL;
    CellWidths widths;
    std::span<const double> BOT, HSAT;
    std::span<const int> IROCK;
    std::span<const double> SW;
    std::span<double> PG;
    std::span<const double> HY;
    std::span<const int> ISUPP;
    std::span<const double> HEATCOND;
    LayerValues Vcont;
    std::span<double> DOUBLET;
    std::span<int> ERRPERIOD;

    double& F(int n, int f) const { return wf.at(WELL, n, f); }
    // The saturated thickness of cell c; an empty HSAT: BOT where the code is
    // not 0, else 0 (the full thickness the face sections would have stored).
    double hsat(std::size_t c) const {
        if (!HSAT.empty()) return HSAT[c];
        return IBOUND[c] != 0 ? BOT[c] : 0.0;
    }
    double& slice(std::span<double> A, int q, std::size_t c) const {
        return A[std::size_t(q - 1) * ncell + c];
    }
    void set_four(int q, std::size_t c, double v) const {
        // All four concentration arrays get the value, so that none of them keeps a different one
        // for this cell.
        for (std::span<double> A : {CONC, CONC1, CONC2, CONC3}) slice(A, q, c) = v;
    }
};

// One active row after its set-up: cell, kind, index, rate and the values
// of the cell it acts on.
struct WellRow {
    int n = 0, cell = 0, d = 1;
    std::size_t c = 0;
    bool liquid = false, heatwell = false;
    double T = 0.0, WI = 0.0, Q = 0.0, p = 0.0, slres = 0.0, slmax = 0.0;
    bool keep = false;
    std::span<const double> comp;
};

// Steps 2 to 4: set-up of row n, its kind, its geometric index and whether
// its cell is active. False when the row does not act (step 10 done).
bool well_row(const WellCall& w, int n, WellRow& r) {
    State& st = w.st;
    const STEUERCOM& sc = st.STEUERCOM;
    const WellFields& wf = w.wf;
    const int nph = w.nph;
    const bool two = w.two;
    const int k = int(w.F(n, WellFields::WLAY)), i = int(w.F(n, WellFields::WROW));
    const int j = int(w.F(n, WellFields::WCOL));
    if (j <= 0 || k == 0 || i == 0) {
        // With refresh on, each exit that skips the row clears WKEEP, so that an old conductance
        // is not reused when the cell becomes active again.
        if (w.refresh > 0) w.F(n, wf.WKEEP()) = 0.0;
        return false;
    }
    const int cell = cell_of(sc, j, std::abs(i), std::abs(k));
    const auto c = std::size_t(cell - 1);
    // Raises a head limit to at least the middle of the cell: TOP 100 and BOT 10 turn a limit of
    // 80 into 95. Heat rows hold a temperature here and gas rows outside the liquid model a
    // pressure, so both are passed over, as is a missing limit.
    if (i > 0 && (nph == 0 || k > 0) && w.F(n, wf.WLIMIT()) > -1.0E19)
        w.F(n, wf.WLIMIT()) = std::max(w.F(n, wf.WLIMIT()), w.TOP[c] - 0.5 * w.BOT[c]);
    const double T = w.heat ? w.slice(w.CONC, w.nc, c) : st.TEMPKON.TCONST;
    // Cleared before kind and activity are known, so a row that does not act reports no flow and
    // no bottom value. WCONDL and WCONDG are left alone, because a kept conductance is read from
    // them.
    w.F(n, WellFields::WQLIQ) = 0.0;
    w.F(n, wf.WQGAS()) = 0.0;
    w.F(n, wf.WBOTTOM()) = -1.0E30;
    const int d = two ? std::abs(w.IROCK[c]) : 1;
    const bool liquid = k >= 1 && i >= 1 && nph != 1;
    const bool heatwell = k >= 1 && i <= -1;
    const bool gaswell = k <= -1 && i >= 1 && nph != 0;
    if (!liquid && !heatwell && !gaswell) {
        if (w.refresh > 0) w.F(n, wf.WKEEP()) = 0.0;
        return false;
    }
    // Geometric index (every row of these kinds, active or not). A run
    // without heat keeps no conductivities: its heat rows take 0.
    const double K = !heatwell ? w.HY[c] : c < w.HEATCOND.size() ? w.HEATCOND[c] : 0.0;
    const double beta = w.F(n, wf.WHORI()) > 0.0
                            ? WELLLAYER(st, j, std::abs(i), std::abs(k), w.HY, w.BOT, w.Vcont)
                            : 1.0;
    const WellIndex wi = well_index(K, w.widths.dy(c), w.widths.dx(c), w.BOT[c],
                                    w.F(n, wf.WLIMIT()),
                                    w.F(n, wf.WSKIN()), w.F(n, wf.WRADIUS()), w.F(n, wf.WHORI()),
                                    beta);
    if (wi.bad && w.ERRPERIOD[std::size_t(n - 1)] != st.ZEITCOM.PERIODNO) {
        // Once per row and stress period, without a pause: the row runs with WI = 0.
        w.ERRPERIOD[std::size_t(n - 1)] = st.ZEITCOM.PERIODNO;
        const std::string record = well_index_error_record(n, wi, w.F(n, wf.WSKIN()));
        to_console_then_listing(st, record);
    }
    double WI = wi.WI;
    // The index was formed with the full thickness; in the liquid model a vertical well is scaled
    // to the saturated part. With 4 m of 10 m saturated, 0.4 of WI remains.
    if (liquid && nph == 0 && w.F(n, wf.WHORI()) <= 0.0 && w.BOT[c] != 0.0)
        WI *= w.hsat(c) / w.BOT[c];
    // Conductances from a permeability are per model time unit.
    if (!heatwell) WI *= sc.SECPERUNIT;
    // Activity.
    bool active;
    if (heatwell) {
        // A cell held at its freezing temperature while its pore water
        // freezes or thaws (codes -999, -1000) goes on exchanging heat
        // with its well: the phase change balances what the well takes.
        const int code = w.ICODE[w.ncell + c];
        active = w.heat && (code > 0 || code == -999 || code == -1000);
    } else if (liquid) {
        const int code = w.IBOUND[c];
        // In the two-phase models a cell with code -999 can still serve a well: ISUPP below 0
        // admits liquid wells here, ISUPP above 0 gas wells further down.
        active = code > 0 || (two && code == -999 && w.ISUPP[c] < 0);
    } else {
        const bool one_slice = nph == 1 && w.IBOUND.size() < 2 * w.ncell;
        const int code = w.IBOUND[(one_slice ? 0 : w.ncell) + c];
        active = code > 0 || (two && code == -999 && w.ISUPP[c] > 0);
    }
    if (!active) {
        if (w.refresh > 0) w.F(n, wf.WKEEP()) = 0.0;
        return false;
    }
    r.n = n, r.cell = cell, r.c = c, r.d = d;
    r.liquid = liquid, r.heatwell = heatwell;
    r.T = T, r.WI = WI;
    r.Q = w.F(n, WellFields::WQIN);
    r.keep = w.F(n, wf.WKEEP()) > 0.0;
    r.comp = std::span<const double>(&w.F(n, wf.WCOMP(1)), std::size_t(w.nc));
    r.p = liquid || heatwell ? w.HNEW[c] : w.PG[c];
    r.slres = w.pt.SATTAB.SWRES[std::size_t(d - 1)];
    r.slmax = w.pt.SATTAB.SWGAS[std::size_t(d - 1)];
    return true;
}

// Step 9b: phase change after a liquid injection.
void liquid_phase_change(const WellCall& w, const WellRow& r) {
    State& st = w.st;
    PropertyTables& pt = w.pt;
    const WellFields& wf = w.wf;
    const int n = r.n, ivl = w.ivl, ivg = w.ivg;
    const std::size_t c = r.c;
    const double T = r.T, p = r.p;
    const std::span<const double> comp = r.comp;
    if (!(w.heat && ivl > 0 && ivg > 0 && w.ICODE[c] > 0)) return;
    const double Tsat = TSAT(st, pt, ivg, w.PG[c]);
    const double densA = st.STOFFDAT.DENS[std::size_t(ivl)];
    const double densB = st.STOFFDAT.DENS[std::size_t(ivg)];
    if (T > Tsat) {
        // The bottom pressure belongs to the full injected rate, so it has to be set before WQLIQ
        // is reduced below.
        if (w.F(n, wf.WCONDL()) > 0.0)
            w.F(n, wf.WBOTTOM()) = p + w.F(n, WellFields::WQLIQ) *
                                           rholp(st, pt, ATMOSPHERIC_PRESSURE, comp) /
                                           w.F(n, wf.WCONDL());
        // x is the share of quantity ivl in the injected fluid, and this share turns to gas by the
        // ratio of the densities. WQLIQ 1 with densities 1000 and 0.8 and x = 1 gives 1250 of gas
        // and leaves no liquid.
        const double x = std::clamp(comp[std::size_t(ivl - 1)], 0.0, 1.0);
        w.F(n, wf.WQGAS()) = w.F(n, WellFields::WQLIQ) * densA / densB * x;
        if (w.F(n, wf.WQGAS()) > 0.0) {
            // WPHASECHG counts evaporations upward, and gas_injection counts condensations
            // downward. A row that has begun in one direction is not counted in the other.
            if (w.F(n, wf.WPHASECHG()) >= 0.0) w.F(n, wf.WPHASECHG()) += 1.0;
            w.set_four(ivg, c, comp[std::size_t(ivg - 1)]);
        }
        w.F(n, WellFields::WQLIQ) *= 1.0 - x;
    } else if (w.F(n, wf.WPHASECHG()) > 0.0 && T > Tsat - 1.0) {
        // After an evaporation, a cell less than 1 degree below saturation is put at Tsat - 1,
        // which keeps its temperature from hovering at the phase boundary.
        w.set_four(w.nc, c, Tsat - 1.0);
    }
}

// Step 5: liquid production, with the gas co-production of the two-phase
// models, then the doublet shut-off of step 11.
void liquid_production(const WellCall& w, const WellRow& r) {
    State& st = w.st;
    PropertyTables& pt = w.pt;
    const WellFields& wf = w.wf;
    const int n = r.n, nph = w.nph, d = r.d, cell = r.cell;
    const std::size_t c = r.c;
    const double WI = r.WI, Q = r.Q, p = r.p, T = r.T;
    const bool keep = r.keep;
    const std::span<const double> comp = r.comp;
    const std::span<const double> TOP = w.TOP, BOT = w.BOT, SW = w.SW;
    const std::span<double> HNEW = w.HNEW, PG = w.PG, CONC = w.CONC;
    auto F = [&](int row, int f) -> double& { return w.F(row, f); };
    // Without an index no pressure limits the rate. The liquid model reduces it by the dry part of
    // the cell: Q = -50 with 4 m of 10 m saturated gives -20. The two-phase models take each phase
    // at the rate times its relative permeability.
    if (WI <= 0.0) {
        if (nph == 0) {
            const double ratio = BOT[c] != 0.0 ? w.hsat(c) / BOT[c] : 1.0;
            F(n, WellFields::WQLIQ) = Q * (ratio < 1.0 ? ratio : 1.0);
        } else {
            if (SW[c] > r.slres) F(n, WellFields::WQLIQ) = Q * std::min(1.0, krl(st, pt, d, SW[c]));
            if (SW[c] < r.slmax)
                F(n, wf.WQGAS()) = Q * rhog(st, pt, PG, cell, CONC) / rhogn(st, pt, cell, CONC) *
                                   std::min(1.0, krg(st, pt, d, SW[c]));
        }
        F(n, wf.WBOTTOM()) = F(n, wf.WLIMIT());
    } else if (nph == 0 && w.hsat(c) <= 0.0) {
        F(n, wf.WCONDL()) = WI;
    } else {
        const double eta = etal(st, pt, HNEW, cell, CONC);
        const double rho1 = rhol(st, pt, HNEW, cell, CONC);
        const double pLim = rho1 * GRAVITY * (F(n, wf.WLIMIT()) - TOP[c]) + ATMOSPHERIC_PRESSURE;
        // rhol reads the pressure from HNEW, so the mean is placed there for one call and p is put
        // back at once; without that the solution itself would be changed.
        HNEW[c] = (pLim + p) / 2.0;
        const double rho2 = rhol(st, pt, HNEW, cell, CONC);
        HNEW[c] = p;
        const double rhoM = (rho1 + rho2) / 2.0;
        const double kr = nph == 0 ? 1.0 : krl(st, pt, d, SW[c]);
        const double C = keep ? F(n, wf.WCONDL()) : WI / eta * rhoM * kr;
        const double rho0 = rholp(st, pt, ATMOSPHERIC_PRESSURE, comp);
        // qPot is the rate the well yields at its limit, negative while the cell pressure lies
        // above it. Q = -50 with qPot = -80 is met in full, Q = -100 is cut to -80, and with a
        // qPot of 0 or more nothing is produced.
        const double qPot = (pLim - p) * C / rho0;
        double hW;
        if (Q > qPot) {
            F(n, WellFields::WQLIQ) = Q;
            hW = (p - ATMOSPHERIC_PRESSURE + Q * rho0 / C) / rhoM / GRAVITY + TOP[c];
        } else {
            F(n, WellFields::WQLIQ) = qPot < 0.0 ? qPot : 0.0;
            hW = F(n, wf.WLIMIT());
        }
        if (nph == 0) {
            F(n, wf.WBOTTOM()) = hW;
        } else {
            // In the two-phase models the bottom value is a pressure: p less the drawdown the
            // actual rate needs, but not below the pressure of the limit.
            double wb = rho0 * GRAVITY * (F(n, wf.WLIMIT()) - TOP[c]) + ATMOSPHERIC_PRESSURE;
            if (F(n, WellFields::WQLIQ) < 0.0)
                wb = std::max(wb, p + F(n, WellFields::WQLIQ) * rho0 / C);
            F(n, wf.WBOTTOM()) = wb;
        }
        F(n, wf.WCONDL()) = C;
        if (w.two) {  // gas co-production
            // The gas is driven by the bottom pressure just stored, taken as at least atmospheric,
            // so this step has to follow the liquid one. A gas flow toward the cell is dropped.
            const double pW = std::max(ATMOSPHERIC_PRESSURE, F(n, wf.WBOTTOM()));
            const double kg = krg(st, pt, d, SW[c]);
            const double pg = PG[c];
            PG[c] = (pW + pg) / 2.0;
            const double rhoG = rhog(st, pt, PG, cell, CONC);
            const double etaG = etag(st, pt, PG, cell, CONC);
            PG[c] = pg;
            const double CG = keep ? F(n, wf.WCONDG()) : WI * kg * rhoG / etaG;
            const double qG = (pW - pg) * CG / rhogn(st, pt, cell, CONC);
            if (qG < 0.0) F(n, wf.WQGAS()) = qG;
            F(n, wf.WCONDG()) = CG;
        }
    }
    // Doublet shut-off of a cooled production well.
    if (w.doublets && F(n, wf.WLINK()) > 0.0 && F(n, wf.WTSTOP()) >= T) {
        F(n, WellFields::WQLIQ) = 0.0;
        F(n, wf.WCONDL()) = 0.0;
        const int link = int(F(n, wf.WLINK()));
        if (link >= 1 && std::size_t(link) <= w.DOUBLET.size())
            w.DOUBLET[std::size_t(link - 1)] = link;
    }
}

// Step 6: liquid injection or no rate, then the phase change of step 9b.
void liquid_injection(const WellCall& w, const WellRow& r) {
    State& st = w.st;
    PropertyTables& pt = w.pt;
    const WellFields& wf = w.wf;
    const int n = r.n, nph = w.nph, cell = r.cell, nc = w.nc;
    const std::size_t c = r.c;
    const double WI = r.WI, Q = r.Q, p = r.p;
    const bool keep = r.keep;
    const std::span<const double> comp = r.comp;
    const std::span<const double> TOP = w.TOP;
    const std::span<double> HNEW = w.HNEW, CONC = w.CONC;
    auto F = [&](int row, int f) -> double& { return w.F(row, f); };
    if (Q == 0.0) {
        F(n, wf.WBOTTOM()) =
            nph == 0 ? (p - ATMOSPHERIC_PRESSURE) / rhol(st, pt, HNEW, cell, CONC) / GRAVITY + TOP[c]
                     : p;
    } else if (WI <= 0.0) {
        F(n, WellFields::WQLIQ) = Q;
        F(n, wf.WCONDL()) = WI;
        liquid_phase_change(w, r);
    } else {
        const double lim = F(n, wf.WLIMIT());
        // The limit is a head, and its pressure depends on the density of the well fluid, which
        // depends on pressure. rhoW at p gives a first value, rhoW2 at the mean of that and p
        // improves it; HALF_GRAVITY times their sum is gravity times the mean density.
        const double rhoW = rholp(st, pt, p, comp);
        const double pA = ((lim - TOP[c]) * GRAVITY * rhoW + ATMOSPHERIC_PRESSURE + p) / 2.0;
        const double rhoW2 = rholp(st, pt, pA, comp);
        const double pLim = (lim - TOP[c]) * HALF_GRAVITY * (rhoW + rhoW2) + ATMOSPHERIC_PRESSURE;
        const double pM = (p + pLim) / 2.0;
        // The well fluid's viscosity: the cell law evaluated with the well
        // composition at the mean pressure (the cell is put back after).
        double saved[64];
        VERIFY(nc <= 64, "WELLTERMS: too many quantities");
        for (int q = 1; q <= nc; ++q) saved[q - 1] = w.slice(CONC, q, c);
        // This overwrites the model's own concentrations, so nothing may leave the function before
        // they are restored. The temperature is held between -20 and 500 for the viscosity law.
        // The buffer has 64 places, which the check on nc guards.
        for (int q = 1; q <= nc; ++q) w.slice(CONC, q, c) = comp[std::size_t(q - 1)];
        if (w.heat) w.slice(CONC, nc, c) = std::clamp(comp[std::size_t(nc - 1)], -20.0, 500.0);
        HNEW[c] = pM;
        const double etaW = etal(st, pt, HNEW, cell, CONC);
        HNEW[c] = p;
        for (int q = 1; q <= nc; ++q) w.slice(CONC, q, c) = saved[q - 1];
        const double rhoM = rholp(st, pt, pM, comp);
        const double C = keep ? F(n, wf.WCONDL()) : WI * rhoM / etaW;
        const double rho0 = rholp(st, pt, ATMOSPHERIC_PRESSURE, comp);
        const double qPot = (pLim - p) * C / rho0;
        double pW = p;
        // Q = 50 with qPot = 80 is taken in full, Q = 100 is cut to 80. When the cell pressure has
        // reached the limit, WQLIQ stays 0 and the bottom value is that of the cell.
        if (qPot >= Q) {
            F(n, WellFields::WQLIQ) = Q;
            pW = p + Q * rho0 / C;
        } else if (qPot > 0.0) {
            F(n, WellFields::WQLIQ) = qPot;
            pW = pLim;
        }
        F(n, wf.WBOTTOM()) = nph == 0 ? (pW - ATMOSPHERIC_PRESSURE) / rhoW / GRAVITY + TOP[c] : pW;
        F(n, wf.WCONDL()) = C;
        liquid_phase_change(w, r);
    }
}

// Step 7: heat well; the rate is a heat rate, the limit a temperature.
void heat_well(const WellCall& w, const WellRow& r) {
    const WellFields& wf = w.wf;
    const int n = r.n;
    const double WI = r.WI, Q = r.Q, T = r.T;
    auto F = [&](int row, int f) -> double& { return w.F(row, f); };
    if (Q == 0.0) {
        F(n, wf.WBOTTOM()) = T;
    } else if (WI <= 0.0) {
        F(n, WellFields::WQLIQ) = Q;
        F(n, wf.WBOTTOM()) = T;
        F(n, wf.WCONDL()) = WI;
    } else {
        const double C = w.refresh > 0 ? F(n, wf.WCONDL()) : WI;
        const double TLim = F(n, wf.WLIMIT());
        // With T = 50, a limit of 60 and C = 10, qPot is 100: a rate of 40 is taken in full at a
        // bottom temperature of 54, a rate of 200 is cut to 100 at 60. A limit on the wrong side
        // of T for the sign of Q gives no heat flow.
        const double qPot = (TLim - T) * C;
        double q = 0.0, wb = T;
        if (Q < 0.0) {
            if (Q > qPot) q = Q, wb = T + Q / C;
            else if (qPot < 0.0) q = qPot, wb = TLim;
        } else {
            if (qPot > Q) q = Q, wb = T + Q / C;
            else if (qPot > 0.0) q = qPot, wb = TLim;
        }
        F(n, WellFields::WQLIQ) = q;
        F(n, wf.WBOTTOM()) = wb;
        F(n, wf.WCONDL()) = C;
    }
}

// Step 8a: gas production, with the liquid co-production of the two-phase models.
void gas_production(const WellCall& w, const WellRow& r) {
    State& st = w.st;
    PropertyTables& pt = w.pt;
    const WellFields& wf = w.wf;
    const int n = r.n, nph = w.nph, d = r.d, cell = r.cell;
    const std::size_t c = r.c;
    const double WI = r.WI, Q = r.Q, p = r.p;
    const bool keep = r.keep;
    const std::span<const double> comp = r.comp, SW = w.SW;
    const std::span<double> HNEW = w.HNEW, PG = w.PG, CONC = w.CONC;
    auto F = [&](int row, int f) -> double& { return w.F(row, f); };
    if (WI <= 0.0) {
        F(n, wf.WQGAS()) = nph == 1 ? Q : Q * std::min(1.0, krg(st, pt, d, SW[c]));
        F(n, wf.WBOTTOM()) = F(n, wf.WLIMIT());
    } else {
        const double pLim = F(n, wf.WLIMIT());
        const double kr = nph == 1 ? 1.0 : krg(st, pt, d, SW[c]);
        PG[c] = (pLim + p) / 2.0;
        const double etaG = etag(st, pt, PG, cell, CONC);
        const double rhoG = rhog(st, pt, PG, cell, CONC);
        PG[c] = p;
        const double CG = keep ? F(n, wf.WCONDG()) : WI / etaG * kr * rhoG;
        const double rgn = rhogn(st, pt, cell, CONC);
        const double qPot = (pLim - p) * CG / rgn;
        if (Q > qPot) {
            F(n, wf.WQGAS()) = Q;
            // A kept conductance can be positive while krg is 0 now; the limit is then reported
            // instead of a computed pressure.
            F(n, wf.WBOTTOM()) = kr <= 0.0 ? pLim : p + Q * rgn / CG;
        } else if (qPot < 0.0) {
            F(n, wf.WQGAS()) = qPot;
            F(n, wf.WBOTTOM()) = pLim;
        } else {
            F(n, wf.WBOTTOM()) = p;
        }
        F(n, wf.WCONDG()) = CG;
        if (w.two) {
            const double C = keep ? F(n, wf.WCONDL())
                                  : WI / etal(st, pt, HNEW, cell, CONC) *
                                        rhol(st, pt, HNEW, cell, CONC) * krl(st, pt, d, SW[c]);
            // The liquid is driven by the bottom pressure set above against the cell's liquid
            // pressure. A positive result is dropped, so a gas production well does not inject
            // liquid.
            const double qL = (F(n, wf.WBOTTOM()) - HNEW[c]) * C /
                              rholp(st, pt, ATMOSPHERIC_PRESSURE, comp);
            if (qL < 0.0) F(n, WellFields::WQLIQ) = qL;
            F(n, wf.WCONDL()) = C;
        }
    }
}

// Step 8b: gas injection, then the phase change of step 9c.
void gas_injection(const WellCall& w, const WellRow& r) {
    State& st = w.st;
    PropertyTables& pt = w.pt;
    const WellFields& wf = w.wf;
    const int n = r.n, nc = w.nc, ivl = w.ivl, ivg = w.ivg;
    const std::size_t c = r.c;
    const double WI = r.WI, Q = r.Q, p = r.p, T = r.T;
    const bool keep = r.keep;
    const std::span<const double> comp = r.comp;
    auto F = [&](int row, int f) -> double& { return w.F(row, f); };
    double etaS = 0.0;
    if (WI <= 0.0) {
        F(n, wf.WQGAS()) = Q;
        F(n, wf.WBOTTOM()) = F(n, wf.WLIMIT());
        F(n, wf.WCONDG()) = WI;
    } else {
        const double pLim = F(n, wf.WLIMIT());
        const double rgnp = rhognp(st, pt, comp);
        double pM = (p + pLim) / 2.0;
        etaS = etagp(st, pt, pM, comp) * rgnp / rhogp(st, pt, pM, comp);
        // C0 = WI / etaS is already a standard-volume conductance, so the
        // rates compare with the pressure difference times C directly.
        const double C0 = keep ? F(n, wf.WCONDG()) : WI / etaS;
        const double qPot = (pLim - p) * C0;
        if (qPot > Q) {
            F(n, wf.WQGAS()) = Q;
            double pA = pLim, pW = pLim, C = C0;
            // X is the conductance without the gas properties, so the loop can form C anew for
            // each trial pressure.
            const double X = C0 * etaS;
            // pW depends on C, and C on the mean of cell and well pressure, so both are iterated.
            // pA moves half the way to each new pW, which damps swings, and the loop ends once
            // they differ by less than 1 percent of pW. After 100 passes the last pair is used as
            // it stands.
            for (int it = 1; it <= 100; ++it) {
                pM = (pA + p) / 2.0;
                etaS = rgnp / rhogp(st, pt, pM, comp) * etagp(st, pt, pM, comp);
                C = X / etaS;
                pW = p + Q / C;
                if (std::abs(pW - pA) < double(0.01f) * pW) break;
                pA = (pA + pW) / 2.0;
            }
            F(n, wf.WBOTTOM()) = pW;
            F(n, wf.WCONDG()) = C;
        } else {
            if (qPot > 0.0) {
                F(n, wf.WQGAS()) = qPot;
                F(n, wf.WBOTTOM()) = pLim;
            } else {
                F(n, wf.WBOTTOM()) = p;
            }
            F(n, wf.WCONDG()) = C0;
        }
    }
    // Step 9c: phase change after a gas injection.
    if (w.heat && ivl > 0 && ivg > 0 && w.ICODE[c] > 0) {
        const double Tsat = TSAT(st, pt, ivg, w.PG[c]);
        const double densA = st.STOFFDAT.DENS[std::size_t(ivl)];
        const double densB = st.STOFFDAT.DENS[std::size_t(ivg)];
        if (Tsat > T) {
            // The counterpart of liquid_phase_change: the bottom pressure belongs to the full gas
            // rate, so it comes before WQGAS is reduced. With densities 0.8 and 1000 and y = 1, a
            // gas rate of 1250 condenses to 1 of liquid.
            if (F(n, wf.WCONDG()) > 0.0) F(n, wf.WBOTTOM()) = p + F(n, wf.WQGAS()) / F(n, wf.WCONDG());
            const double y = std::clamp(comp[std::size_t(ivg - 1)], 0.0, 1.0);
            F(n, WellFields::WQLIQ) = F(n, wf.WQGAS()) * densB / densA * y;
            if (F(n, WellFields::WQLIQ) > 0.0) {
                if (F(n, wf.WPHASECHG()) <= 0.0) F(n, wf.WPHASECHG()) -= 1.0;
                w.set_four(ivl, c, comp[std::size_t(ivl - 1)]);
            }
            F(n, wf.WQGAS()) *= 1.0 - y;
        } else if (w.ngas == 1) {
            // With a single gas quantity in the model, the cell takes over the injected
            // concentration. After a condensation, a cell less than 1 degree above saturation is
            // put at Tsat + 1, the mirror image of the step after an evaporation.
            if (F(n, wf.WQGAS()) > 0.0) w.set_four(ivg, c, comp[std::size_t(ivg - 1)]);
            if (Tsat + 1.0 > T && F(n, wf.WPHASECHG()) < 0.0) w.set_four(nc, c, Tsat + 1.0);
        }
    }
}

}  // namespace

void WELLTERMS(State& st, PropertyTables& pt, std::span<const double> TOP,
               std::span<double> HNEW, std::span<const int> IBOUND, std::span<double> CONC,
               std::span<double> DRAI, std::span<double> RIVR, std::span<double> BNDS,
               std::span<const int> ICODE, std::span<double> WELL, std::span<double> CONC1,
               std::span<double> CONC2, const CellWidths& widths, std::span<const double> BOT,
               std::span<const double> HSAT, std::span<const int> IROCK,
               std::span<const double> SW, std::span<double> PG, std::span<double> PGREF,
               std::span<const double> HY, std::span<const double> SWREF,
               std::span<double> BNDSB, std::span<double> CONC3, std::span<const int> ISUPP,
               std::span<const double> HEATCOND, int refresh, std::span<double> WELLWORK,
               const LayerValues& Vcont, std::span<double> DOUBLET,
               std::span<int> ERRPERIOD) {
    STEUERCOM& sc = st.STEUERCOM;
    const int nph = sc.NPhase;
    const bool heat = sc.IHEAT > 0;
    WellCall w{st,    pt,   WellFields{sc.N_comptot}, sc.N_comptot, std::size_t(sc.NCELL),
               nph,   nph >= 2, heat, st.STOFFDAT.ICONTROL, st.STOFFDAT.IGASPART,
               st.SCHALTER.TRANS == 'y' && heat, 0, refresh, TOP, HNEW, IBOUND, CONC, CONC1,
               CONC2, CONC3, ICODE, WELL, widths, BOT, HSAT, IROCK, SW, PG, HY, ISUPP,
               HEATCOND, Vcont, DOUBLET, ERRPERIOD};
    // 1. Preparation.
    std::fill(DOUBLET.begin(), DOUBLET.end(), 0.0);
    for (int q = 1; q <= w.nc; ++q)
        if (st.KOMPLIST.GASLIST[std::size_t(q - 1)] > 0) ++w.ngas;

    if (st.PAKETCOM.WELLON) {
        for (int n = 1; n <= sc.NWELLS; ++n) {
            WellRow r;
            // A gas row with rate 0 matches none of the branches below and keeps the zero rates
            // and the -1.0E30 bottom value of its set-up.
            if (!well_row(w, n, r)) continue;  // 2 to 4.
            if (r.liquid && r.Q < 0.0) liquid_production(w, r);  // 5, 11.
            else if (r.liquid) liquid_injection(w, r);           // 6, 9b.
            else if (r.heatwell) heat_well(w, r);                // 7.
            else if (r.Q < 0.0) gas_production(w, r);            // 8a.
            else if (r.Q > 0.0) gas_injection(w, r);             // 8b, 9c.
            // A kept conductance thus serves one refreshing call. While refresh is 0 the flag
            // stays, and the conductance holds over further calls.
            if (refresh > 0) w.F(n, w.wf.WKEEP()) = 0.0;        // 10.
        }
        // 11. The doublet partners of cooled production wells shut off.
        if (w.doublets && sc.NWELLS > 0)
            for (int n = 1; n <= sc.NWELLS && std::size_t(n) <= DOUBLET.size(); ++n)
                if (int(DOUBLET[std::size_t(n - 1)]) == n) {
                    w.F(n, WellFields::WQLIQ) = 0.0;
                    w.F(n, w.wf.WCONDL()) = 0.0;
                }
        // 12. Total wells.
        if (sc.NTOTWELL > 0 && sc.NWELLS > 0)
            WELLPMEAN(st, pt, 1, WELLWORK, WELL, SW, IROCK, BOT, HNEW, PG, CONC, IBOUND, ICODE, TOP,
                      HEATCOND, HY, 0.0);
    }
    // Runs without wells too, and after them, because a phase change in a well row can alter the
    // cell concentrations and temperature that the boundary densities read.
    boundary_terms(st, pt, TOP, HNEW, IBOUND, CONC, DRAI, RIVR, BNDS, ICODE, IROCK, SW, PG, PGREF,
                   SWREF, BNDSB);
}

}  // namespace brisol
