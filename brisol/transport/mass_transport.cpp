// MASSEQ. Three cell loops (layer, row, column): storage, volume terms and
// conductances; row structure with the dispersion couplings; advection; then
// the stress packages. Off-diagonal slots per mobile row in the order layer
// above, previous row, previous column, next column, next row, layer below,
// and a seventh for the immobile coupling; positions of neighbours that are
// not unknowns stay empty for the compaction.
#include "brisol/transport/mass_transport.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "brisol/model/well_record.h"
#include "brisol/properties/cell_helpers.h"
#include "brisol/properties/gas_properties.h"
#include "brisol/properties/liquid_properties.h"
#include "brisol/properties/property_access.h"
#include "brisol/transport/advective_faces.h"
#include "brisol/transport/row_coupling.h"
#include "brisol/transport/storage_coefficient.h"
#include "common/constants.h"

namespace brisol {
namespace {

// Slot s: its direction (0 rows, 1 columns, 2 layers), whether the neighbour
// lies behind the cell, and its block of the neighbour lists.
// Conductance block of a direction: block 1 columns, block 2 rows, block 3 layers.
constexpr int COND_BLOCK[3] = {1, 0, 2};

}  // namespace

void MASSEQ(const State& st, PropertyTables& pt, const MasseqArgs& a) {
    const STEUERCOM& sc = st.STEUERCOM;
    const STOFFDAT& sd = st.STOFFDAT;
    const int k = a.k;
    const std::size_t n = std::size_t(sc.NCELL);
    const std::size_t ncol = std::size_t(sc.NCOL), nrow = std::size_t(sc.NROW);
    const std::size_t nlay = std::size_t(sc.NLAY), narea = ncol * nrow;
    const std::size_t sk = std::size_t(k - 1) * n;
    const bool liquid = st.KOMPLIST.LIQLIST[std::size_t(k - 1)] == k;
    const bool gas = !liquid && st.KOMPLIST.GASLIST[std::size_t(k - 1)] == k;
    const bool dual = sc.IDUAL == 1 && liquid;
    const bool heat = props::heat_on(st);
    const double dt = a.dt, cno = sc.cno, cnoad = sc.cnoad;
    const std::size_t stride[3] = {ncol, 1, narea};
    const std::size_t len[3] = {nrow, ncol, nlay};
    const std::span<const double> flow[3] = {a.qr, a.qc, a.ql};
    const std::span<const double> area[3] = {a.far, a.fac, a.fal};
    const std::span<const double> face[3] = {a.fr, a.fc, a.fl};
    auto cond = [&](int dir, std::size_t m) -> double& {
        return a.cond[std::size_t(COND_BLOCK[dir]) * n + m];
    };
    auto cell_of = [](std::size_t m) { return int(m) + 1; };
    auto maxfrac = [&](int c) { return sd.MAXFRAC[std::size_t(c)]; };
    const auto& sat = pt.SATTAB;
    auto swres = [&](std::size_t d) { return d >= 1 && d <= MAXDOMAINS ? sat.SWRES[d - 1] : 0.0; };
    auto swgas = [&](std::size_t d) { return d >= 1 && d <= MAXDOMAINS ? sat.SWGAS[d - 1] : 1.0; };

    // Step 1: clear.
    std::fill(a.rhs.begin(), a.rhs.end(), 0.0);
    std::fill(a.x0.begin(), a.x0.end(), 0.0);
    std::fill(a.SA.begin(), a.SA.end(), 0.0);
    std::fill(a.IA.begin(), a.IA.end(), 0);
    std::fill(a.cond.begin(), a.cond.end(), 0.0);

    // Step 2: face values of the old level.
    const AdvFacesArgs faces{a.delr,  a.delc,    a.thick,  a.cold,   a.fr,     a.fc,
                             a.fl,    a.icbund,  a.qr,     a.qc,     a.ql,     a.allong,
                             a.trpt,  a.trpv,    a.diffus, a.retard.subspan(sk, n),
                             a.theta, a.allong,  a.supp,   a.ibound, a.density, a.cold_all,
                             a.pnew,  a.icbund,  a.heatflag};
    ADVFACES(st, pt, faces);

    const std::span<const double> R = a.retard.subspan(sk, n);
    auto diag = [&](std::size_t row) -> double& { return a.SA[row]; };

    // Step 3: storage, volume terms and conductances.
    for (std::size_t kk = 0; kk < nlay; ++kk)
        for (std::size_t i = 0; i < nrow; ++i)
            for (std::size_t j = 0; j < ncol; ++j) {
                const std::size_t m = (kk * nrow + i) * ncol + j;
                if (a.icbund[m] == 0 || a.supp[m] < 0) continue;
                const int cell = cell_of(m);
                const std::size_t pos[3] = {i, j, kk};
                const double rho = a.density(st, pt, a.pnew, cell, a.cnew_all);
                const double rhoo = a.density(st, pt, a.pold, cell,
                                              a.iteration <= 0 ? a.cprev_all : a.cold_all);
                const std::size_t d = std::size_t(std::abs(a.rpdom[m]));
                double S = sc.NPhase == 1 ? 0.0 : 1.0, So = S;
                if (sc.NPhase >= 2) {
                    S = a.sw[m], So = a.swold[m];
                    if (liquid) S = std::max(S, swres(d)), So = std::max(So, swres(d));
                    if (gas) S = std::min(S, swgas(d)), So = std::min(So, swgas(d));
                }
                double frm = 0, frp = 0, fcm = 0, fcp = 0, flm = 0, flp = 0, vf = 0;
                FACEVAL6(st, int(i) + 1, int(j) + 1, int(kk) + 1, a.delr, a.delc, a.thick, frm,
                         frp, fcm, fcp, flm, flp, vf, a.far, a.fac, a.fal, a.fcell, 0);
                const double V = a.delr[m] * a.delc[m] * a.thick[m];
                const double theta = a.theta[m];
                if (a.icbund[m] > 0 && sc.N_ncomp > 1) {
                    // Phase equilibrium with the linked component of the other phase.
                    if (liquid && st.KOMPLIST.GASLIST[std::size_t(k - 1)] < 0) {
                        const int jj = -st.KOMPLIST.GASLIST[std::size_t(k - 1)];
                        const double K = a.sp1[std::size_t(jj - 1) * n + m];
                        if (K != 0.0 && jj < k) {
                            const double rg = rhog(st, pt, a.pnew, cell, a.cold_all);
                            const double ceq = a.ccur_all[std::size_t(jj - 1) * n + m] * rg / K / rho;
                            a.cold[m] = std::max(maxfrac(0), std::min(maxfrac(k), ceq));
                        } else if (K != 0.0 && jj > k) {
                            diag(m) -= (1.0 - S) * rho * K * theta * vf / dt;
                            a.rhs[m] -= (1.0 - So) * rho * a.cold[m] * K * theta * vf / dt;
                        }
                    } else if (gas && st.KOMPLIST.LIQLIST[std::size_t(k - 1)] < 0) {
                        const int jj = -st.KOMPLIST.LIQLIST[std::size_t(k - 1)];
                        const double K = a.sp1[sk + m];
                        if (K != 0.0 && jj < k) {
                            const double rl = rhol(st, pt, a.pnew, cell, a.cold_all);
                            const double ceq = K * a.ccur_all[std::size_t(jj - 1) * n + m] * rl / rho;
                            a.cold[m] = std::max(sd.CSATX, std::min(maxfrac(k), ceq));
                        }
                    }
                }
                const double cold = a.cold[m], ccur = a.ccur[m];
                if (a.icbund[m] > 0) {
                    // Storage.
                    const double A = (rho + rhoo) / 2.0 * R[m] * V / dt;
                    diag(m) -= A;
                    a.rhs[m] -= A * cold;
                    // Dependence of the density on the component.
                    if (liquid) {
                        const double rk = a.compdensity(st, pt, a.pold, cell, a.cold_all, k);
                        const auto tabled = [&](int c) {
                            return sd.ICONTROL > 0 && pt.THERMO90.PAIRLINK[std::size_t(c - 1)] > 0;
                        };
                        double s = 0.0;
                        if (tabled(k)) s = 1.0 / rk;
                        else if (maxfrac(k) > 0.0) s = 1.0 / (maxfrac(k) * rk);
                        if (st.KOMPLIST.NLIQCOMP > 1 && k != sd.ICO2) {
                            double r = 0.0, sigma = 0.0;
                            for (int c = 1; c <= sc.N_ncomp; ++c) {
                                if (c == k || st.KOMPLIST.LIQLIST[std::size_t(c - 1)] != c) continue;
                                const double rc = a.compdensity(st, pt, a.pold, cell, a.cold_all, c);
                                if (tabled(c)) {
                                    r = 1.0 / rc;
                                } else if (maxfrac(c) > 0.0) {
                                    s -= 1.0 / (rc * maxfrac(c));
                                    sigma += a.cold_all[std::size_t(c - 1) * n + m] / maxfrac(c);
                                }
                            }
                            sigma = std::clamp(sigma, 0.0, 1.0);
                            s -= (1.0 - sigma) * r;
                        }
                        const double rl = rhol(st, pt, a.pold, cell, a.cold_all);
                        const double B = s * rl * rl * R[m] * V * (ccur + cold) / (2.0 * dt);
                        diag(m) += B;
                        a.rhs[m] += B * cold;
                    } else if (gas) {
                        double s = 1.0 / a.compdensity(st, pt, a.pold, cell, a.cold_all, k);
                        for (int c = 1; c <= sc.N_ncomp; ++c)
                            if (c != k && st.KOMPLIST.GASLIST[std::size_t(c - 1)] == c)
                                s -= 1.0 / a.compdensity(st, pt, a.pold, cell, a.cold_all, c);
                        const double rg = rhog(st, pt, a.pold, cell, a.cold_all);
                        const double B = s * rg * rg * R[m] * V * (ccur + cold) / (2.0 * dt);
                        diag(m) += B;
                        a.rhs[m] += B * cold;
                    }
                    // Density change in time, saturation change, temperature change.
                    const double r1 = a.density(st, pt, a.pnew, cell, a.cold_all);
                    const double r0 = a.density(st, pt, a.pold, cell, a.cold_all);
                    a.rhs[m] += (r1 - r0) * R[m] * (ccur + cold) / 2.0 * V / dt;
                    if (sc.NPhase >= 2) {
                        double mean = (S + So) / 2.0;
                        if (mean < 1.0e-4) mean = 1.0e30;
                        const double t = (rho + rhoo) / 4.0 * (S - So) * (ccur + cold) * V * R[m] /
                                         (mean * dt);
                        a.rhs[m] += liquid ? t : -t;
                    }
                    if (heat) {
                        const int q = liquid ? sc.N_comptot : -sc.N_comptot;
                        const double drdt = drhodc(st, pt, a.pnew, cell, a.cold_all, q);
                        const std::size_t tm = std::size_t(sc.N_comptot - 1) * n + m;
                        a.rhs[m] += drdt * (a.cnew_all[tm] - a.cprev_all[tm]) * R[m] *
                                    (ccur + cold) / 2.0 * V / dt;
                    }
                    // First-order decay of the mobile phase, implicit like the storage.
                    if (a.decay == 1) {
                        const double lambda = a.rate[sk + m];
                        const double rdec =
                            R[m] - (dual && a.transfer[m] == 0.0 ? a.thetaim[m] : 0.0);
                        diag(m) -= lambda * (rho + rhoo) / 2.0 * rdec * V;
                    }
                    // Immobile region.
                    if (dual) {
                        const std::size_t im = n + m;
                        const double alpha = a.transfer[m];
                        const double rhoi = rhol(st, pt, a.pnew, cell, a.cimold_all);
                        const double E = (rho + rhoi) / 2.0 * alpha;
                        diag(m) -= E * V;
                        const double cimold = a.cimold_all[sk + m];
                        const double tim = a.thetaim[m];
                        if (alpha != 0.0) {
                            const double ci = a.cimcur[m];
                            const double rim =
                                tim + sorption_term(a.isotherm, a.rhob[kk], a.sp1[sk + m],
                                                    a.sp2[sk + m], rhoi * ci);
                            diag(im) -= (E + rhoi * rim / dt) * V;
                            a.rhs[im] -= cimold * rhoi * rim * V / dt;
                            const double drdp = drhodp(st, pt, a.pnew, cell, a.cimold_all, 'l');
                            a.rhs[m] += drdp * V * ci * (a.pnew[m] - a.pold[m]) / dt;
                            if (heat && a.stepmarker > 0.0) {
                                const double drdt =
                                    drhodc(st, pt, a.pnew, cell, a.cimdens_all, sc.N_comptot);
                                const std::size_t tm = std::size_t(sc.N_comptot - 1) * n + m;
                                a.rhs[im] += drdt * V * tim * ci *
                                             (a.cold_all[tm] - a.cnew_all[tm]) / a.stepmarker;
                            }
                        } else {
                            diag(im) -= rhoi * tim * V / dt;
                            a.rhs[im] -= cimold * rhoi * tim * V / dt;
                            const double drdp = drhodp(st, pt, a.pnew, cell, a.cimdens_all, 'l');
                            a.rhs[m] += ccur * drdp * V * (a.pnew[m] - a.pold[m]) / dt;
                        }
                        if (a.decay == 1) diag(im) -= a.rate[sk + m] * rhoi * V * tim;
                        a.x0[im] = cimold;
                    }
                    a.x0[m] = cold;
                    const std::size_t ij = i * ncol + j;
                    const bool top = nlay == 1;
                    // Recharge.
                    if (st.PAKETCOM.RCHON && liquid && a.ibound[m] != 0 &&
                        (top ? kk == 0 : int(kk) + 1 == a.irch[ij])) {
                        const double rr = a.rech[ij];
                        if (rr <= 0.0) {
                            diag(m) += rr * a.fcell[m] / a.thick[m] * rho;
                        } else {
                            // The entering water's mass, as the flow rows and the budget book it.
                            double in =
                                rr * a.crch[ij] * rhol0(st, pt, a.pnew, int(ij) + 1, a.crch_all);
                            if (a.heatflag != 0) in *= a.sp1[sk + m];
                            a.rhs[m] -= in;
                        }
                    }
                    // Evapotranspiration.
                    if (st.PAKETCOM.EVTON && liquid && a.ibound[m] != 0 &&
                        (top ? kk == 0 : int(kk) + 1 == a.ievt[ij])) {
                        const double rhoe = a.density(st, pt, a.pnew, cell, a.cold_all);
                        const double h = a.pnew[m] / rhoe / common::GRAVITY + a.zcentre[m];
                        const double s = a.surf[ij], x = a.exdp[ij], E = a.evtr[ij];
                        double q = 0.0;
                        if (h > s) q = E;
                        else if (h > s - x) q = (h - s + x) * E / x;
                        if (q < 0.0) a.rhs[m] -= q * rhoe * std::min(ccur, a.evtc[ij]);
                    }
                }
                // Dispersion conductances of the forward faces.
                for (int dir = 0; dir < 3; ++dir) {
                    if (pos[dir] + 1 >= len[dir]) continue;
                    const std::size_t nb = m + stride[dir];
                    if (a.icbund[nb] == 0) continue;
                    // Velocities at the face (divided by the cell's density).
                    auto fv = [&](int d2, std::size_t c) {
                        const double ar = area[d2][c];
                        return ar > 0.0 ? flow[d2][c] / ar / rho : 0.0;
                    };
                    double v[3];
                    v[dir] = fv(dir, m);
                    for (int t = 0; t < 3; ++t) {
                        if (t == dir) continue;
                        double sum = fv(t, m);
                        if (pos[t] > 0)
                            sum += fv(t, m - stride[t]) + fv(t, nb) + fv(t, nb - stride[t]);
                        v[t] = 0.25 * sum;
                    }
                    const double vabs = vabs3(v[0], v[1], v[2]);
                    const double nf = (theta + a.theta[nb]) / 2.0;
                    const double th = a.trpt[kk], tv = a.trpv[kk];
                    const std::size_t kn = dir == 2 ? kk + 1 : kk;
                    double D[2] = {0.0, 0.0};
                    const std::size_t cells[2] = {m, nb};
                    if (dir < 2) {
                        const double f = dir == 0 ? frp : fcp;
                        const int other = dir == 0 ? 1 : 0;
                        for (int c = 0; c < 2; ++c) {
                            const std::size_t x = cells[c];
                            const double w = dir == 0 ? a.delr[x] : a.delc[x];
                            D[c] = (a.diffus[x] * nf +
                                    (a.allong[x] * v[dir] * v[dir] +
                                     (th * v[other] * v[other] + tv * v[2] * v[2]) * a.altrans[x]) /
                                        vabs) *
                                   f / w;
                        }
                    } else {
                        const double half = (a.zcentre[m] - a.zcentre[nb]) / 2.0;
                        for (int c = 0; c < 2; ++c) {
                            const std::size_t x = cells[c];
                            double h = half;
                            if (std::abs(a.thick[x] - half) < 0.001 * a.thick[m]) h = a.thick[x];
                            if (h <= 0.0) continue;
                            const double tvc = a.trpv[c == 0 ? kk : kn];
                            D[c] = (a.diffus[x] * nf +
                                    (a.allong[x] * v[2] * v[2] +
                                     tvc * (v[0] * v[0] + v[1] * v[1]) * a.altrans[x]) /
                                        vabs) *
                                   flp / h;
                        }
                    }
                    if (D[0] + D[1] > 0.0) {
                        const double rnb = a.density(st, pt, a.pnew, int(nb) + 1, a.cnew_all);
                        const double harmonic = D[0] * D[1] / (D[0] + D[1]);
                        cond(dir, m) = (rho + rnb) / 2.0 * (dir < 2 ? 2.0 * harmonic : harmonic);
                    }
                }
            }

    // The mobile-immobile coupling alpha V (rho_m + rho_i) / 2 of a cell.
    auto immobile_coupling = [&](std::size_t m) {
        const int cell = cell_of(m);
        const double V = a.delr[m] * a.delc[m] * a.thick[m];
        const double rm = rhol(st, pt, a.pnew, cell, a.cnew_all);
        const double ri = rhol(st, pt, a.pnew, cell, a.cimdens_all);
        return a.transfer[m] * V * (rm + ri) / 2.0;
    };

    // Step 5: row structure and dispersion couplings.
    a.IA[0] = int((dual ? 2 : 1) * n) + 2;
    int active = 0;
    for (std::size_t kk = 0; kk < nlay; ++kk)
        for (std::size_t i = 0; i < nrow; ++i)
            for (std::size_t j = 0; j < ncol; ++j) {
                const std::size_t m = (kk * nrow + i) * ncol + j;
                const int base = a.IA[m];
                if (a.icbund[m] <= 0 || a.supp[m] < 0) {
                    a.IA[m + 1] = base + 6;
                    continue;
                }
                ++active;
                const std::size_t pos[3] = {i, j, kk};
                // A direction loses both couplings when the phase flows out
                // into a fixed-value neighbour through either of its faces.
                bool skip[3] = {false, false, false};
                for (int dir = 0; dir < 3; ++dir) {
                    const std::size_t s = stride[dir];
                    if (pos[dir] > 0 && a.icbund[m - s] < 0 && flow[dir][m - s] < 0.0) skip[dir] = true;
                    if (pos[dir] + 1 < len[dir] && a.icbund[m + s] < 0 && flow[dir][m] > 0.0)
                        skip[dir] = true;
                }
                for (int slot = 0; slot < 6; ++slot) {
                    const int dir = SLOT_DIR[slot];
                    const bool back = SLOT_BACK[slot];
                    if (back ? pos[dir] == 0 : pos[dir] + 1 >= len[dir]) continue;
                    if (skip[dir]) continue;
                    const std::size_t nb = back ? m - stride[dir] : m + stride[dir];
                    if (a.supp[nb] < 0) continue;
                    couple_face(a.SA, a.IA, a.rhs, a.nbr, n, m, nb, a.icbund[nb], base, slot,
                                cond(dir, back ? nb : m), cno, a.cold);
                }
                if (dual) {
                    const std::size_t p = std::size_t(base - 1 + 6);
                    a.SA[p] = immobile_coupling(m);
                    a.IA[p] = a.imoffset + active;
                    a.IA[m + 1] = base + 7;
                } else {
                    a.IA[m + 1] = base + 6;
                }
            }
    // The immobile rows: one slot each, the coupling to the mobile unknown.
    if (dual) {
        int count = 0;
        for (std::size_t m = 0; m < n; ++m) {
            const std::size_t row = n + m;
            const int base = a.IA[row];
            a.IA[row + 1] = base + 1;
            if (a.icbund[m] <= 0 || a.supp[m] < 0) continue;
            ++count;
            a.SA[std::size_t(base - 1)] = immobile_coupling(m);
            a.IA[std::size_t(base - 1)] = count;
        }
    }

    // Step 7: advection, the face value implicit by cnoad as the interpolation
    // between the two current values that reproduces it, explicit by 1 - cnoad.
    for (std::size_t kk = 0; kk < nlay; ++kk)
        for (std::size_t i = 0; i < nrow; ++i)
            for (std::size_t j = 0; j < ncol; ++j) {
                const std::size_t m = (kk * nrow + i) * ncol + j;
                if (a.icbund[m] <= 0 || a.supp[m] < 0) continue;
                const std::size_t pos[3] = {i, j, kk};
                const int base = a.IA[m];
                double net_out = 0.0;  // phase mass flow leaving through the faces
                for (int slot = 0; slot < 6; ++slot) {
                    const int dir = SLOT_DIR[slot];
                    const bool back = SLOT_BACK[slot];
                    if (back ? pos[dir] == 0 : pos[dir] + 1 >= len[dir]) continue;
                    const std::size_t nb = back ? m - stride[dir] : m + stride[dir];
                    if (a.icbund[nb] == 0) continue;
                    const std::size_t fm = back ? nb : m;
                    const double F = flow[dir][fm], cf = face[dir][fm];
                    net_out += back ? -F : F;
                    const double c = a.ccur[m], cn = a.ccur[nb];
                    double w = 0.5;
                    if (std::abs(c - cn) > 1.0e-10) w = back ? (cf - cn) / (c - cn) : (cf - c) / (cn - c);
                    w = std::clamp(w, 0.0, 1.0);
                    const std::size_t p = std::size_t(base - 1 + slot);
                    const int column = a.nbr[std::size_t(SLOT_NBR[slot]) * n + m];
                    if (back) {
                        diag(m) += cnoad * F * w;
                        if (a.icbund[nb] > 0) {
                            a.SA[p] += cnoad * F * (1.0 - w);
                            if (cnoad != 0.0) a.IA[p] = column;
                        } else {
                            a.rhs[m] -= a.cold[nb] * cnoad * F * (1.0 - w);
                        }
                        a.rhs[m] -= (1.0 - cnoad) * F * cf;
                    } else {
                        diag(m) -= cnoad * F * (1.0 - w);
                        if (a.icbund[nb] > 0) {
                            a.SA[p] -= cnoad * F * w;
                            if (cnoad != 0.0) a.IA[p] = column;
                        } else {
                            a.rhs[m] += a.cold[nb] * cnoad * F * w;
                        }
                        a.rhs[m] += (1.0 - cnoad) * F * cf;
                    }
                }
                // A fixed-pressure cell that is a transport unknown receives the
                // phase that its fixed pressure takes out of the model: that water
                // leaves with the cell's own mass fraction, else the component
                // would pile up there beyond every inflowing value.
                if (a.ibound[m] < 0 && net_out < 0.0) diag(m) += net_out;
            }

    // Step 8: the stress packages.
    const int nc = sc.N_comptot;
    auto cell_index = [&](int lay, int row, int col, std::size_t& m) {
        if (lay < 1 || row < 1 || col < 1 || lay > sc.NLAY || row > sc.NROW || col > sc.NCOL)
            return false;
        m = (std::size_t(lay - 1) * nrow + std::size_t(row - 1)) * ncol + std::size_t(col - 1);
        return a.ibound[m] != 0 && a.icbund[m] > 0 && a.supp[m] >= 0;
    };
    if (st.PAKETCOM.WELLON) {
        const WellFields wf{nc};
        const std::size_t L = std::size_t(wf.length());
        for (int w = 0; w < sc.NWELLS; ++w) {
            const std::span<const double> r = a.well.subspan(std::size_t(w) * L, L);
            auto f = [&](int field) { return r[std::size_t(field - 1)]; };
            const int lay = std::abs(int(f(WellFields::WLAY)));
            std::size_t m = 0;
            if (lay == 0 || !cell_index(lay, int(f(WellFields::WROW)), int(f(WellFields::WCOL)), m))
                continue;
            const double Q = f(WellFields::WQIN), Ql = f(WellFields::WQLIQ), Qg = f(wf.WQGAS());
            const double cin = f(wf.WCOMP(k));
            const std::span<const double> comp = r.subspan(std::size_t(wf.WCOMP(1) - 1), std::size_t(nc));
            if (Q < 0.0) {
                if (liquid && Ql < 0.0)
                    diag(m) += Ql * rholp(st, pt, common::ATMOSPHERIC_PRESSURE, comp);
                if (gas && Qg < 0.0) diag(m) += Qg * rhogn(st, pt, cell_of(m), a.cnew_all);
            } else if (Q > 0.0) {
                if (liquid && Ql > 0.0)
                    a.rhs[m] -= Ql * cin * rholp(st, pt, common::ATMOSPHERIC_PRESSURE, comp);
                if (gas && Qg > 0.0) {
                    const double rgi = rhognp(st, pt, comp);
                    a.rhs[m] -= Qg * cin * rgi;
                    if (a.excluded > 0) a.rhs[m] -= (1.0 - cin) * Qg * rgi;
                }
            }
        }
    }
    const std::size_t LL = std::size_t(nc) + 7;
    auto list_cell = [&](std::span<const double> r, std::size_t& m) {
        return cell_index(std::abs(int(r[0])), int(r[1]), int(r[2]), m);
    };
    if (st.PAKETCOM.DRAINON && liquid) {
        for (int d = 0; d < sc.NDRAIN; ++d) {
            const std::span<const double> r = a.drn.subspan(std::size_t(d) * LL, LL);
            std::size_t m = 0;
            if (!list_cell(r, m)) continue;
            const double q = r[5];
            if (q < 0.0) diag(m) += q * a.density(st, pt, a.pnew, cell_of(m), a.cnew_all);
        }
    }
    if (st.PAKETCOM.RIVERON && liquid) {
        for (int d = 0; d < sc.NRIVER; ++d) {
            const std::span<const double> r = a.riv.subspan(std::size_t(d) * LL, LL);
            std::size_t m = 0;
            if (!list_cell(r, m)) continue;
            const double q = r[6];
            if (q > 0.0) {
                const double rr = rholp(st, pt, a.pnew[m], r.subspan(7, std::size_t(nc)));
                a.rhs[m] -= q * r[std::size_t(6 + k)] * rr;
            } else {
                diag(m) += q * a.density(st, pt, a.pnew, cell_of(m), a.cnew_all);
            }
        }
    }
    if (st.PAKETCOM.GHBON) {
        for (int d = 0; d < sc.NBOUND; ++d) {
            const std::span<const double> r = a.ghb.subspan(std::size_t(d) * LL, LL);
            std::size_t m = 0;
            if (!list_cell(r, m)) continue;
            const double q = r[5], ck = r[std::size_t(5 + k)];
            if (r[0] < 0.0 && gas) {
                const double rgb = sd.RHOGAS0;
                if (q <= 0.0) {
                    diag(m) += q * rgb;
                } else {
                    a.rhs[m] -= ck * q * rgb;
                    if (a.excluded > 0) a.rhs[m] -= q * rgb * (1.0 - ck);
                }
            } else if (r[0] > 0.0 && liquid) {
                if (q > 0.0)
                    a.rhs[m] -= q * ck * rholp(st, pt, a.pnew[m], r.subspan(6, std::size_t(nc)));
                else
                    diag(m) += q * rhol(st, pt, a.pnew, cell_of(m), a.cnew_all);
            }
        }
    }
}

}  // namespace brisol
