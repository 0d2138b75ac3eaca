// Well index, WELLLAYER and the total wells WELLPMEAN.
#include "brisol/flowsolution/well_terms.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "brisol/properties/liquid_properties.h"
#include "brisol/properties/saturation_tables.h"
#include "common/edit_format.h"
#include "common/stop.h"

namespace brisol {

namespace {

const double G = double(9.81f);
const double PI = double(3.1416f);
const double TWOPI = double(6.2832f);

// Linear cell number (1-based) of column j, row i, layer k.
int cell_of(const STEUERCOM& sc, int j, int i, int k) {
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
                 std::span<const double> BOT, std::span<const double> Vcont) {
    if (k <= 1) return 1.0;
    const STEUERCOM& sc = st.STEUERCOM;
    const auto c = std::size_t(cell_of(sc, j, i, k) - 1);
    const auto u_cell = std::size_t(cell_of(sc, j, i, k - 1) - 1);
    const double Kc = HY[c], dz = BOT[c];
    const double Ku = HY[u_cell], dzu = BOT[u_cell];
    double u = Ku > 0.0 ? 0.5 * dzu / Ku : 0.0;
    if (Kc > 0.0) u += 0.5 * dz / Kc;
    double Kv = Kc;
    if (u > 0.0) {
        Kv = Vcont[u_cell] * Kc * u;
        if (std::abs(Kv - Kc) < Kc / 10.0) Kv = Kc;
    }
    return Kv > Kc ? std::sqrt(Kc / Kv) : 1.0;
}

WellIndex well_index(double K, double DELR, double DELC, double BOT, double WLIMIT, double WSKIN,
                     double WRADIUS, double WHORI, double beta) {
    WellIndex w;
    if (WLIMIT <= -1.0E20) return w;
    w.rE = std::sqrt(DELC * DELR / PI);
    w.radius = WRADIUS;
    if (WRADIUS <= 0.0) {  // no logarithm of a borehole without a radius
        w.bad = true;
        return w;
    }
    if (WHORI <= 0.0) {
        w.F = std::log(w.rE / WRADIUS) + WSKIN - 0.5;
    } else {
        const double L = WHORI;
        const double a = (L / 2.0) * std::sqrt(0.5 + std::sqrt(0.25 + std::pow(w.rE / (2.0 * L), 4)));
        double R = (1.0 + std::sqrt(1.0 - std::min(1.0, std::pow(L / (2.0 * a), 2)))) * a / w.rE;
        if (R > 0.0)
            R = std::pow(2.0 * WRADIUS / (beta * BOT), beta * BOT / L) * (L / 2.0) / R;
        w.radius = R;
        w.F = std::log(w.rE / R) + WSKIN;
    }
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
        for (int t = 1; t <= capacity; ++t)
            for (int f = (mode == 0 ? 1 : 2); f <= 7; ++f) rec(t, f) = 0.0;
        if (mode == 0) sc.NTOTWELL = 0;
    }
    const auto ncell = std::size_t(sc.NCELL);
    auto pressure = [&](const MemberRow& m) {
        const auto c = std::size_t(m.cell - 1);
        if (m.gas) return PG[c];
        if (m.heat) return CONC[std::size_t(sc.N_comptot - 1) * ncell + c];
        return HNEW[c];
    };
    auto khkr = [&](int n, const MemberRow& m) {
        const auto c = std::size_t(m.cell - 1);
        const double kh = (m.heat ? HEATCOND[c] : HY[c]) * BOT[c];
        double kr = 1.0;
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
            if (sc.NPhase == 0 && !m.gas && !m.heat) {
                const auto c = std::size_t(m.cell - 1);
                const std::span<const double> comp(&fld(n, wf.WCOMP(1)), std::size_t(sc.N_comptot));
                const double rho = rholp(st, pt, HNEW[c], comp);
                p = (wb - TOP[c]) * G * rho + 100000.0;
            }
            rec(t, TPMEAN) += p;
            rec(t, TNMEMB) += 1.0;
        }
    }
    for (int t = 1; t <= std::min(sc.NTOTWELL, capacity); ++t)
        rec(t, TPMEAN) = rec(t, TNMEMB) > 0.0 ? rec(t, TPMEAN) / rec(t, TNMEMB) : -1.0E30;

    auto mean_of = [&](int n, int t) {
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
        if (q0 != 0.0) {
            fld(n, WellFields::WQLIQ) *= q / q0;
            fld(n, wf.WQGAS()) *= q / q0;
        }
    }
}

}  // namespace brisol
