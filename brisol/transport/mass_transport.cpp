// MASSEQ. Three cell loops (layer, row, column): storage, volume terms and
// conductances; row structure with the dispersion couplings; advection; then
// the stress packages. Off-diagonal slots per mobile row in the order layer
// above, previous row, previous column, next column, next row, layer below,
// and a seventh for the immobile coupling; positions of neighbours that are
// not unknowns stay empty for the compaction.
#include "brisol/transport/mass_transport.h"

#include <algorithm>
#include <array>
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

// Conductance block of a direction: block 1 columns, block 2 rows, block 3 layers.
constexpr int COND_BLOCK[3] = {1, 0, 2};

// What every step of one assembly shares: the component, its phase, the grid
// and the arrays per direction (0 rows, 1 columns, 2 layers).
struct MassFrame {
    const MasseqArgs& a;
    const STEUERCOM& sc;
    const STOFFDAT& sd;
    int k;
    std::size_t n, ncol, nrow, nlay, narea, sk;
    bool liquid, gas, dual, heat;
    double dt, cno, cnoad;
    std::size_t stride[3];
    std::size_t len[3];
    std::span<const double> flow[3];
    std::span<const double> area[3];
    std::span<const double> face[3];
    std::span<const double> R;
    // A fixed liquid: its one density, and each liquid component's.
    FixedLiquid fl;
    std::array<double, MAXCOMP + 1> rhok{};

    MassFrame(const State& st, PropertyTables& pt, const MasseqArgs& args)
        : a(args),
          sc(st.STEUERCOM),
          sd(st.STOFFDAT),
          k(args.k),
          n(std::size_t(sc.NCELL)),
          ncol(std::size_t(sc.NCOL)),
          nrow(std::size_t(sc.NROW)),
          nlay(std::size_t(sc.NLAY)),
          narea(ncol * nrow),
          sk(std::size_t(k - 1) * n),
          liquid(st.KOMPLIST.LIQLIST[std::size_t(k - 1)] == k),
          gas(!liquid && st.KOMPLIST.GASLIST[std::size_t(k - 1)] == k),
          dual(sc.IDUAL == 1 && liquid),
          heat(props::heat_on(st)),
          dt(args.dt),
          cno(sc.cno),
          cnoad(sc.cnoad),
          stride{ncol, 1, narea},
          len{nrow, ncol, nlay},
          flow{args.qr, args.qc, args.ql},
          area{args.far, args.fac, args.fal},
          face{args.fr, args.fc, args.fl},
          R(args.retard.subspan(sk, n)) {
        if (liquid && a.density == &rhol && a.compdensity == &rholk)
            fl = fixed_liquid(st, pt, a.pnew, a.cnew_all);
        if (fl.fixed)
            for (int q = 1; q <= sc.N_ncomp; ++q)
                if (st.KOMPLIST.LIQLIST[std::size_t(q - 1)] == q)
                    rhok[std::size_t(q)] = rholk(st, pt, a.pold, 1, a.cold_all, q);
    }

    // The phase density (the liquid's, of a fixed liquid) and a liquid
    // component's density.
    double density(const State& st, PropertyTables& pt, std::span<const double> P, int cell,
                   std::span<const double> C) const {
        return fl.fixed ? fl.rho : a.density(st, pt, P, cell, C);
    }
    double liquid_density(const State& st, PropertyTables& pt, std::span<const double> P,
                          int cell, std::span<const double> C) const {
        return fl.fixed ? fl.rho : rhol(st, pt, P, cell, C);
    }
    double component_density(const State& st, PropertyTables& pt, int cell, int q) const {
        return fl.fixed ? rhok[std::size_t(q)] : a.compdensity(st, pt, a.pold, cell, a.cold_all, q);
    }

    double& cond(int dir, std::size_t m) const {
        return a.cond[std::size_t(COND_BLOCK[dir]) * n + m];
    }
    double& diag(std::size_t row) const { return a.SA[row]; }
    double maxfrac(int c) const { return sd.MAXFRAC[std::size_t(c)]; }
};

int cell_of(std::size_t m) { return int(m) + 1; }

// One visited cell of the first cell loop: its densities, saturation factors,
// forward face factors, volume and porosity.
struct MassCell {
    std::size_t m, kk, i, j;
    std::size_t pos[3];
    int cell;
    double rho, rhoo, S, So, frp, fcp, flp, vf, V, theta;
};

// Step 1: clear the system, the start vector and the conductances.
void clear_system(const MasseqArgs& a) {
    std::fill(a.rhs.begin(), a.rhs.end(), 0.0);
    std::fill(a.x0.begin(), a.x0.end(), 0.0);
    std::fill(a.SA.begin(), a.SA.end(), 0.0);
    std::fill(a.IA.begin(), a.IA.end(), 0);
    std::fill(a.cond.begin(), a.cond.end(), 0.0);
}

// Step 2: face values of the old level.
void old_level_faces(const State& st, PropertyTables& pt, const MassFrame& f) {
    const MasseqArgs& a = f.a;
    AdvFacesArgs faces = masseq_faces(a, f.n);
    if (f.fl.fixed) faces.fixed_density = f.fl.rho;
    if (!a.share_r.empty()) {
        faces.share_r = a.share_r, faces.share_c = a.share_c, faces.share_l = a.share_l;
        faces.share = 2;
    }
    if (a.kept_faces != nullptr && a.kept_faces->recall(st, faces)) return;
    ADVFACES(st, pt, faces);
    if (a.kept_faces != nullptr) a.kept_faces->keep(st, faces);
}

// Step 3.1-3.3: the densities, saturation factors and face factors of a cell.
void cell_level(const State& st, PropertyTables& pt, const MassFrame& f, MassCell& c) {
    const MasseqArgs& a = f.a;
    const std::size_t m = c.m;
    const auto& sat = pt.SATTAB;
    auto swres = [&](std::size_t d) { return d >= 1 && d <= MAXDOMAINS ? sat.SWRES[d - 1] : 0.0; };
    auto swgas = [&](std::size_t d) { return d >= 1 && d <= MAXDOMAINS ? sat.SWGAS[d - 1] : 1.0; };
    c.rho = f.density(st, pt, a.pnew, c.cell, a.cnew_all);
    c.rhoo = f.density(st, pt, a.pold, c.cell, a.iteration <= 0 ? a.cprev_all : a.cold_all);
    const std::size_t d = std::size_t(std::abs(a.rpdom[m]));
    double S = f.sc.NPhase == 1 ? 0.0 : 1.0, So = S;
    if (f.sc.NPhase >= 2) {
        S = a.sw[m], So = a.swold[m];
        if (f.liquid) S = std::max(S, swres(d)), So = std::max(So, swres(d));
        if (f.gas) S = std::min(S, swgas(d)), So = std::min(So, swgas(d));
    }
    c.S = S, c.So = So;
    double frm = 0, frp = 0, fcm = 0, fcp = 0, flm = 0, flp = 0, vf = 0;
    FACEVAL6(st, int(c.i) + 1, int(c.j) + 1, int(c.kk) + 1, a.delr, a.delc, a.thick, frm, frp,
             fcm, fcp, flm, flp, vf, a.far, a.fac, a.fal, a.fcell, 0);
    c.frp = frp, c.fcp = fcp, c.flp = flp, c.vf = vf;
    c.V = a.delr[m] * a.delc[m] * a.thick[m];
    c.theta = a.theta[m];
}

// Step 3.4: phase equilibrium with the linked component of the other phase.
void phase_equilibrium(const State& st, PropertyTables& pt, const MassFrame& f,
                       const MassCell& c) {
    const MasseqArgs& a = f.a;
    const int k = f.k;
    const std::size_t m = c.m, n = f.n;
    const double rho = c.rho;
    if (f.liquid && st.KOMPLIST.GASLIST[std::size_t(k - 1)] < 0) {
        const int jj = -st.KOMPLIST.GASLIST[std::size_t(k - 1)];
        const double K = a.sp1[std::size_t(jj - 1) * n + m];
        if (K != 0.0 && jj < k) {
            const double rg = rhog(st, pt, a.pnew, c.cell, a.cold_all);
            const double ceq = a.ccur_all[std::size_t(jj - 1) * n + m] * rg / K / rho;
            a.cold[m] = std::max(f.maxfrac(0), std::min(f.maxfrac(k), ceq));
        } else if (K != 0.0 && jj > k) {
            f.diag(m) -= (1.0 - c.S) * rho * K * c.theta * c.vf / f.dt;
            a.rhs[m] -= (1.0 - c.So) * rho * a.cold[m] * K * c.theta * c.vf / f.dt;
        }
    } else if (f.gas && st.KOMPLIST.LIQLIST[std::size_t(k - 1)] < 0) {
        const int jj = -st.KOMPLIST.LIQLIST[std::size_t(k - 1)];
        const double K = a.sp1[f.sk + m];
        if (K != 0.0 && jj < k) {
            const double rl = rhol(st, pt, a.pnew, c.cell, a.cold_all);
            const double ceq = K * a.ccur_all[std::size_t(jj - 1) * n + m] * rl / rho;
            a.cold[m] = std::max(f.sd.CSATX, std::min(f.maxfrac(k), ceq));
        }
    }
}

// Step 3.5: storage, the density's dependence on the component, its change
// in time, with the saturation and with the temperature, and mobile decay.
void storage_terms(const State& st, PropertyTables& pt, const MassFrame& f, const MassCell& c) {
    const MasseqArgs& a = f.a;
    const STOFFDAT& sd = f.sd;
    const STEUERCOM& sc = f.sc;
    const int k = f.k;
    const std::size_t m = c.m, n = f.n;
    const int cell = c.cell;
    const double rho = c.rho, rhoo = c.rhoo, S = c.S, So = c.So, V = c.V, dt = f.dt;
    const std::span<const double> R = f.R;
    const bool liquid = f.liquid, gas = f.gas;
    const double cold = a.cold[m], ccur = a.ccur[m];
    // Storage.
    const double A = (rho + rhoo) / 2.0 * R[m] * V / dt;
    f.diag(m) -= A;
    a.rhs[m] -= A * cold;
    // Dependence of the density on the component.
    if (liquid) {
        const double rk = f.component_density(st, pt, cell, k);
        const auto tabled = [&](int q) {
            return sd.ICONTROL > 0 && pt.THERMO90.PAIRLINK[std::size_t(q - 1)] > 0;
        };
        double s = 0.0;
        if (tabled(k)) s = 1.0 / rk;
        else if (f.maxfrac(k) > 0.0) s = 1.0 / (f.maxfrac(k) * rk);
        if (st.KOMPLIST.NLIQCOMP > 1 && k != sd.ICO2) {
            double r = 0.0, sigma = 0.0;
            for (int q = 1; q <= sc.N_ncomp; ++q) {
                if (q == k || st.KOMPLIST.LIQLIST[std::size_t(q - 1)] != q) continue;
                const double rc = f.component_density(st, pt, cell, q);
                if (tabled(q)) {
                    r = 1.0 / rc;
                } else if (f.maxfrac(q) > 0.0) {
                    s -= 1.0 / (rc * f.maxfrac(q));
                    sigma += a.cold_all[std::size_t(q - 1) * n + m] / f.maxfrac(q);
                }
            }
            sigma = std::clamp(sigma, 0.0, 1.0);
            s -= (1.0 - sigma) * r;
        }
        const double rl = f.liquid_density(st, pt, a.pold, cell, a.cold_all);
        const double B = s * rl * rl * R[m] * V * (ccur + cold) / (2.0 * dt);
        f.diag(m) += B;
        a.rhs[m] += B * cold;
    } else if (gas) {
        double s = 1.0 / a.compdensity(st, pt, a.pold, cell, a.cold_all, k);
        for (int q = 1; q <= sc.N_ncomp; ++q)
            if (q != k && st.KOMPLIST.GASLIST[std::size_t(q - 1)] == q)
                s -= 1.0 / a.compdensity(st, pt, a.pold, cell, a.cold_all, q);
        const double rg = rhog(st, pt, a.pold, cell, a.cold_all);
        const double B = s * rg * rg * R[m] * V * (ccur + cold) / (2.0 * dt);
        f.diag(m) += B;
        a.rhs[m] += B * cold;
    }
    // Density change in time, saturation change, temperature change.
    const double r1 = f.density(st, pt, a.pnew, cell, a.cold_all);
    const double r0 = f.density(st, pt, a.pold, cell, a.cold_all);
    a.rhs[m] += (r1 - r0) * R[m] * (ccur + cold) / 2.0 * V / dt;
    if (sc.NPhase >= 2) {
        double mean = (S + So) / 2.0;
        if (mean < 1.0e-4) mean = 1.0e30;
        const double t = (rho + rhoo) / 4.0 * (S - So) * (ccur + cold) * V * R[m] / (mean * dt);
        a.rhs[m] += liquid ? t : -t;
    }
    if (f.heat) {
        const int q = liquid ? sc.N_comptot : -sc.N_comptot;
        const double drdt = drhodc(st, pt, a.pnew, cell, a.cold_all, q);
        const std::size_t tm = std::size_t(sc.N_comptot - 1) * n + m;
        a.rhs[m] += drdt * (a.cnew_all[tm] - a.cprev_all[tm]) * R[m] * (ccur + cold) / 2.0 * V / dt;
    }
    // First-order decay of the mobile phase, implicit like the storage.
    if (a.decay == 1) {
        const double lambda = a.rate[f.sk + m];
        const double rdec = R[m] - (f.dual && a.transfer[m] == 0.0 ? a.thetaim[m] : 0.0);
        f.diag(m) -= lambda * (rho + rhoo) / 2.0 * rdec * V;
    }
}

// Step 6, first cell loop: the immobile region's exchange, storage,
// sorption, pressure and temperature terms and decay of a cell.
void immobile_terms(const State& st, PropertyTables& pt, const MassFrame& f, const MassCell& c) {
    const MasseqArgs& a = f.a;
    const STEUERCOM& sc = f.sc;
    const std::size_t m = c.m, n = f.n, sk = f.sk;
    const int cell = c.cell;
    const double V = c.V, dt = f.dt;
    const double ccur = a.ccur[m];
    const std::size_t im = n + m;
    const double alpha = a.transfer[m];
    const double rhoi = f.liquid_density(st, pt, a.pnew, cell, a.cimold_all);
    const double E = (c.rho + rhoi) / 2.0 * alpha;
    f.diag(m) -= E * V;
    const double cimold = a.cimold_all[sk + m];
    const double tim = a.thetaim[m];
    if (alpha != 0.0) {
        const double ci = a.cimcur[m];
        const double rim =
            tim + sorption_term(a.isotherm, a.rhob[c.kk], a.sp1[sk + m], a.sp2[sk + m], rhoi * ci);
        f.diag(im) -= (E + rhoi * rim / dt) * V;
        a.rhs[im] -= cimold * rhoi * rim * V / dt;
        const double drdp = drhodp(st, pt, a.pnew, cell, a.cimold_all, 'l');
        a.rhs[m] += drdp * V * ci * (a.pnew[m] - a.pold[m]) / dt;
        if (f.heat && a.stepmarker > 0.0) {
            const double drdt = drhodc(st, pt, a.pnew, cell, a.cimdens_all, sc.N_comptot);
            const std::size_t tm = std::size_t(sc.N_comptot - 1) * n + m;
            a.rhs[im] += drdt * V * tim * ci * (a.cold_all[tm] - a.cnew_all[tm]) / a.stepmarker;
        }
    } else {
        f.diag(im) -= rhoi * tim * V / dt;
        a.rhs[im] -= cimold * rhoi * tim * V / dt;
        const double drdp = drhodp(st, pt, a.pnew, cell, a.cimdens_all, 'l');
        a.rhs[m] += ccur * drdp * V * (a.pnew[m] - a.pold[m]) / dt;
    }
    if (a.decay == 1) f.diag(im) -= a.rate[sk + m] * rhoi * V * tim;
    a.x0[im] = cimold;
}

// Step 3.5: recharge and evapotranspiration of a cell in their layer.
void recharge_and_evapotranspiration(const State& st, PropertyTables& pt, const MassFrame& f,
                                     const MassCell& c) {
    const MasseqArgs& a = f.a;
    const std::size_t m = c.m, kk = c.kk;
    const int cell = c.cell;
    const double ccur = a.ccur[m];
    const std::size_t ij = c.i * f.ncol + c.j;
    const bool top = f.nlay == 1;
    // Recharge.
    if (st.PAKETCOM.RCHON && f.liquid && a.ibound[m] != 0 &&
        (top ? kk == 0 : int(kk) + 1 == a.irch[ij])) {
        const double rr = a.rech[ij];
        if (rr <= 0.0) {
            f.diag(m) += rr * a.fcell[m] / a.thick[m] * c.rho;
        } else {
            // The entering water's mass, as the flow rows and the budget book it.
            double in = rr * a.crch[ij] * rhol0(st, pt, a.pnew, int(ij) + 1, a.crch_all);
            if (a.heatflag != 0) in *= a.sp1[f.sk + m];
            a.rhs[m] -= in;
        }
    }
    // Evapotranspiration.
    if (st.PAKETCOM.EVTON && f.liquid && a.ibound[m] != 0 &&
        (top ? kk == 0 : int(kk) + 1 == a.ievt[ij])) {
        const double rhoe = f.density(st, pt, a.pnew, cell, a.cold_all);
        const double h = a.pnew[m] / rhoe / common::GRAVITY + a.zcentre[m];
        const double s = a.surf[ij], x = a.exdp[ij], E = a.evtr[ij];
        double q = 0.0;
        if (h > s) q = E;
        else if (h > s - x) q = (h - s + x) * E / x;
        if (q < 0.0) a.rhs[m] -= q * rhoe * std::min(ccur, a.evtc[ij]);
    }
}

// Step 4: dispersion conductances of the cell's forward faces.
void forward_conductances(const State& st, PropertyTables& pt, const MassFrame& f,
                          const MassCell& c) {
    const MasseqArgs& a = f.a;
    const std::size_t m = c.m, kk = c.kk;
    const double rho = c.rho, theta = c.theta;
    for (int dir = 0; dir < 3; ++dir) {
        if (c.pos[dir] + 1 >= f.len[dir]) continue;
        const std::size_t nb = m + f.stride[dir];
        if (a.icbund[nb] == 0) continue;
        // Velocities at the face (divided by the cell's density).
        auto fv = [&](int d2, std::size_t q) {
            const double ar = f.area[d2][q];
            return ar > 0.0 ? f.flow[d2][q] / ar / rho : 0.0;
        };
        double v[3];
        v[dir] = fv(dir, m);
        for (int t = 0; t < 3; ++t) {
            if (t == dir) continue;
            double sum = fv(t, m);
            if (c.pos[t] > 0) sum += fv(t, m - f.stride[t]) + fv(t, nb) + fv(t, nb - f.stride[t]);
            v[t] = 0.25 * sum;
        }
        const double vabs = vabs3(v[0], v[1], v[2]);
        const double nf = (theta + a.theta[nb]) / 2.0;
        const double th = a.trpt[kk], tv = a.trpv[kk];
        const std::size_t kn = dir == 2 ? kk + 1 : kk;
        double D[2] = {0.0, 0.0};
        const std::size_t cells[2] = {m, nb};
        if (dir < 2) {
            const double fr = dir == 0 ? c.frp : c.fcp;
            const int other = dir == 0 ? 1 : 0;
            for (int q = 0; q < 2; ++q) {
                const std::size_t x = cells[q];
                const double w = dir == 0 ? a.delr[x] : a.delc[x];
                D[q] = (a.diffus[x] * nf +
                        (a.allong[x] * v[dir] * v[dir] +
                         (th * v[other] * v[other] + tv * v[2] * v[2]) * a.altrans[x]) /
                            vabs) *
                       fr / w;
            }
        } else {
            const double half = (a.zcentre[m] - a.zcentre[nb]) / 2.0;
            for (int q = 0; q < 2; ++q) {
                const std::size_t x = cells[q];
                double h = half;
                if (std::abs(a.thick[x] - half) < 0.001 * a.thick[m]) h = a.thick[x];
                if (h <= 0.0) continue;
                const double tvc = a.trpv[q == 0 ? kk : kn];
                D[q] = (a.diffus[x] * nf +
                        (a.allong[x] * v[2] * v[2] +
                         tvc * (v[0] * v[0] + v[1] * v[1]) * a.altrans[x]) /
                            vabs) *
                       c.flp / h;
            }
        }
        if (D[0] + D[1] > 0.0) {
            const double rnb = f.density(st, pt, a.pnew, int(nb) + 1, a.cnew_all);
            const double harmonic = D[0] * D[1] / (D[0] + D[1]);
            f.cond(dir, m) = (rho + rnb) / 2.0 * (dir < 2 ? 2.0 * harmonic : harmonic);
        }
    }
}

// Step 3: storage, volume terms and conductances, cell by cell.
void cell_terms(const State& st, PropertyTables& pt, const MassFrame& f) {
    const MasseqArgs& a = f.a;
    for (std::size_t kk = 0; kk < f.nlay; ++kk)
        for (std::size_t i = 0; i < f.nrow; ++i)
            for (std::size_t j = 0; j < f.ncol; ++j) {
                const std::size_t m = (kk * f.nrow + i) * f.ncol + j;
                if (a.icbund[m] == 0 || a.supp[m] < 0) continue;
                MassCell c{};
                c.m = m, c.kk = kk, c.i = i, c.j = j;
                c.pos[0] = i, c.pos[1] = j, c.pos[2] = kk;
                c.cell = cell_of(m);
                cell_level(st, pt, f, c);
                if (a.icbund[m] > 0 && f.sc.N_ncomp > 1) phase_equilibrium(st, pt, f, c);
                if (a.icbund[m] > 0) {
                    storage_terms(st, pt, f, c);
                    if (f.dual) immobile_terms(st, pt, f, c);
                    a.x0[m] = a.cold[m];
                    recharge_and_evapotranspiration(st, pt, f, c);
                }
                forward_conductances(st, pt, f, c);
            }
}

// The mobile-immobile coupling alpha V (rho_m + rho_i) / 2 of a cell.
double immobile_coupling(const State& st, PropertyTables& pt, const MassFrame& f,
                         std::size_t m) {
    const MasseqArgs& a = f.a;
    const int cell = cell_of(m);
    const double V = a.delr[m] * a.delc[m] * a.thick[m];
    const double rm = f.liquid_density(st, pt, a.pnew, cell, a.cnew_all);
    const double ri = f.liquid_density(st, pt, a.pnew, cell, a.cimdens_all);
    return a.transfer[m] * V * (rm + ri) / 2.0;
}

// Step 5: row structure and dispersion couplings; then the immobile rows,
// one slot each, the coupling to the mobile unknown.
void row_structure(const State& st, PropertyTables& pt, const MassFrame& f) {
    const MasseqArgs& a = f.a;
    const std::size_t n = f.n;
    a.IA[0] = int((f.dual ? 2 : 1) * n) + 2;
    int active = 0;
    for (std::size_t kk = 0; kk < f.nlay; ++kk)
        for (std::size_t i = 0; i < f.nrow; ++i)
            for (std::size_t j = 0; j < f.ncol; ++j) {
                const std::size_t m = (kk * f.nrow + i) * f.ncol + j;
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
                    const std::size_t s = f.stride[dir];
                    if (pos[dir] > 0 && a.icbund[m - s] < 0 && f.flow[dir][m - s] < 0.0)
                        skip[dir] = true;
                    if (pos[dir] + 1 < f.len[dir] && a.icbund[m + s] < 0 && f.flow[dir][m] > 0.0)
                        skip[dir] = true;
                }
                for (int slot = 0; slot < 6; ++slot) {
                    const int dir = SLOT_DIR[slot];
                    const bool back = SLOT_BACK[slot];
                    if (back ? pos[dir] == 0 : pos[dir] + 1 >= f.len[dir]) continue;
                    if (skip[dir]) continue;
                    const std::size_t nb = back ? m - f.stride[dir] : m + f.stride[dir];
                    if (a.supp[nb] < 0) continue;
                    couple_face(a.SA, a.IA, a.rhs, a.nbr, n, m, nb, a.icbund[nb], base, slot,
                                f.cond(dir, back ? nb : m), f.cno, a.cold);
                }
                if (f.dual) {
                    const std::size_t p = std::size_t(base - 1 + 6);
                    a.SA[p] = immobile_coupling(st, pt, f, m);
                    a.IA[p] = a.imoffset + active;
                    a.IA[m + 1] = base + 7;
                } else {
                    a.IA[m + 1] = base + 6;
                }
            }
    if (f.dual) {
        int count = 0;
        for (std::size_t m = 0; m < n; ++m) {
            const std::size_t row = n + m;
            const int base = a.IA[row];
            a.IA[row + 1] = base + 1;
            if (a.icbund[m] <= 0 || a.supp[m] < 0) continue;
            ++count;
            a.SA[std::size_t(base - 1)] = immobile_coupling(st, pt, f, m);
            a.IA[std::size_t(base - 1)] = count;
        }
    }
}

// The largest downstream share each row's outflow faces may take in the
// implicit advection. The downstream share w of an outflow F moves cnoad F w
// off the row's diagonal and as much onto its downstream neighbour's position
// (into a fixed value only the first); an inflow's share takes as much from
// the diagonal as from the upstream coupling. The row stays diagonally
// dominant while the outflows' sums stay within the margin that storage and
// the other terms leave. Near Courant 1 the iterate's interpolation reaches
// the downstream ends (the old level's face value is the downstream cell's
// new value), where the rows lose their diagonal altogether.
void outflow_shares(const MassFrame& f) {
    const MasseqArgs& a = f.a;
    const double cnoad = f.cnoad;
    for (std::size_t kk = 0; kk < f.nlay; ++kk)
        for (std::size_t i = 0; i < f.nrow; ++i)
            for (std::size_t j = 0; j < f.ncol; ++j) {
                const std::size_t m = (kk * f.nrow + i) * f.ncol + j;
                if (a.icbund[m] <= 0 || a.supp[m] < 0) continue;
                const std::size_t pos[3] = {i, j, kk};
                const int base = a.IA[m];
                double margin = -f.diag(m);
                for (int p = base; p < a.IA[m + 1]; ++p)
                    margin -= std::abs(a.SA[std::size_t(p - 1)]);
                double net_out = 0.0, erode = 0.0;
                for (int slot = 0; slot < 6; ++slot) {
                    const int dir = SLOT_DIR[slot];
                    const bool back = SLOT_BACK[slot];
                    if (back ? pos[dir] == 0 : pos[dir] + 1 >= f.len[dir]) continue;
                    const std::size_t nb = back ? m - f.stride[dir] : m + f.stride[dir];
                    if (a.icbund[nb] == 0) continue;
                    const double F = f.flow[dir][back ? nb : m];
                    const double out = back ? -F : F;
                    net_out += out;
                    if (out > 0.0) erode += a.icbund[nb] > 0 ? 2.0 * out : out;
                }
                margin += cnoad * net_out;
                if (a.ibound[m] < 0 && net_out < 0.0) margin -= net_out;
                double share = 1.0;
                if (erode > 0.0 && margin < cnoad * erode)
                    share = margin > 0.0 ? margin / (cnoad * erode) : 0.0;
                a.downshare[m] = share;
            }
}

// Step 7: advection, the face value implicit by cnoad as the interpolation
// between the two current values that reproduces it, explicit by 1 - cnoad;
// the downstream share of a face limited by the outflow shares of the cell
// upstream of it (the same weight in both rows keeps the face's mass).
void advection_couplings(const MassFrame& f) {
    const MasseqArgs& a = f.a;
    const std::size_t n = f.n;
    const double cnoad = f.cnoad;
    const bool limited = !a.downshare.empty() && cnoad != 0.0;
    if (limited) outflow_shares(f);
    for (std::size_t kk = 0; kk < f.nlay; ++kk)
        for (std::size_t i = 0; i < f.nrow; ++i)
            for (std::size_t j = 0; j < f.ncol; ++j) {
                const std::size_t m = (kk * f.nrow + i) * f.ncol + j;
                if (a.icbund[m] <= 0 || a.supp[m] < 0) continue;
                const std::size_t pos[3] = {i, j, kk};
                const int base = a.IA[m];
                double net_out = 0.0;  // phase mass flow leaving through the faces
                for (int slot = 0; slot < 6; ++slot) {
                    const int dir = SLOT_DIR[slot];
                    const bool back = SLOT_BACK[slot];
                    if (back ? pos[dir] == 0 : pos[dir] + 1 >= f.len[dir]) continue;
                    const std::size_t nb = back ? m - f.stride[dir] : m + f.stride[dir];
                    if (a.icbund[nb] == 0) continue;
                    const std::size_t fm = back ? nb : m;
                    const double F = f.flow[dir][fm], cf = f.face[dir][fm];
                    net_out += back ? -F : F;
                    const double c = a.ccur[m], cn = a.ccur[nb];
                    double w = 0.5;
                    if (std::abs(c - cn) > 1.0e-10) w = back ? (cf - cn) / (c - cn) : (cf - c) / (cn - c);
                    w = std::clamp(w, 0.0, 1.0);
                    // The upstream cell of the face, and w as the downstream share.
                    const std::size_t up = (F > 0.0) == back ? nb : m;
                    if (limited && F != 0.0 && a.icbund[up] > 0 && a.supp[up] >= 0) {
                        // The share beyond the limit enters with the iterate's
                        // values: at the iterate the face carries what it did.
                        const bool down_is_w = F > 0.0;
                        const double d = std::min(down_is_w ? w : 1.0 - w, a.downshare[up]);
                        const double limited_w = down_is_w ? d : 1.0 - d;
                        a.rhs[m] -= cnoad * F * (w - limited_w) * (c - cn);
                        w = limited_w;
                    }
                    const std::size_t p = std::size_t(base - 1 + slot);
                    const int column = a.nbr[std::size_t(SLOT_NBR[slot]) * n + m];
                    if (back) {
                        f.diag(m) += cnoad * F * w;
                        if (a.icbund[nb] > 0) {
                            a.SA[p] += cnoad * F * (1.0 - w);
                            if (cnoad != 0.0) a.IA[p] = column;
                        } else {
                            a.rhs[m] -= a.cold[nb] * cnoad * F * (1.0 - w);
                        }
                        a.rhs[m] -= (1.0 - cnoad) * F * cf;
                    } else {
                        f.diag(m) -= cnoad * F * (1.0 - w);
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
                if (a.ibound[m] < 0 && net_out < 0.0) f.diag(m) += net_out;
            }
}

// The cell of a list record (layer, row, column) when it is inside the grid
// and takes part in the flow and the transport.
bool package_cell(const MassFrame& f, int lay, int row, int col, std::size_t& m) {
    const MasseqArgs& a = f.a;
    if (lay < 1 || row < 1 || col < 1 || lay > f.sc.NLAY || row > f.sc.NROW || col > f.sc.NCOL)
        return false;
    m = (std::size_t(lay - 1) * f.nrow + std::size_t(row - 1)) * f.ncol + std::size_t(col - 1);
    return a.ibound[m] != 0 && a.icbund[m] > 0 && a.supp[m] >= 0;
}

// Step 8: the wells.
void well_terms(const State& st, PropertyTables& pt, const MassFrame& f) {
    const MasseqArgs& a = f.a;
    const int nc = f.sc.N_comptot, k = f.k;
    const WellFields wf{nc};
    const std::size_t L = std::size_t(wf.length());
    for (int w = 0; w < f.sc.NWELLS; ++w) {
        const std::span<const double> r = a.well.subspan(std::size_t(w) * L, L);
        auto fld = [&](int field) { return r[std::size_t(field - 1)]; };
        const int lay = std::abs(int(fld(WellFields::WLAY)));
        std::size_t m = 0;
        if (lay == 0 ||
            !package_cell(f, lay, int(fld(WellFields::WROW)), int(fld(WellFields::WCOL)), m))
            continue;
        const double Q = fld(WellFields::WQIN), Ql = fld(WellFields::WQLIQ), Qg = fld(wf.WQGAS());
        const double cin = fld(wf.WCOMP(k));
        const std::span<const double> comp = r.subspan(std::size_t(wf.WCOMP(1) - 1), std::size_t(nc));
        if (Q < 0.0) {
            if (f.liquid && Ql < 0.0)
                f.diag(m) += Ql * rholp(st, pt, common::ATMOSPHERIC_PRESSURE, comp);
            if (f.gas && Qg < 0.0) f.diag(m) += Qg * rhogn(st, pt, cell_of(m), a.cnew_all);
        } else if (Q > 0.0) {
            if (f.liquid && Ql > 0.0)
                a.rhs[m] -= Ql * cin * rholp(st, pt, common::ATMOSPHERIC_PRESSURE, comp);
            if (f.gas && Qg > 0.0) {
                const double rgi = rhognp(st, pt, comp);
                a.rhs[m] -= Qg * cin * rgi;
                if (a.excluded > 0) a.rhs[m] -= (1.0 - cin) * Qg * rgi;
            }
        }
    }
}

// Step 8: drains, rivers and head-dependent boundaries.
void list_package_terms(const State& st, PropertyTables& pt, const MassFrame& f) {
    const MasseqArgs& a = f.a;
    const int nc = f.sc.N_comptot, k = f.k;
    const std::size_t LL = std::size_t(nc) + 7;
    auto list_cell = [&](std::span<const double> r, std::size_t& m) {
        return package_cell(f, std::abs(int(r[0])), int(r[1]), int(r[2]), m);
    };
    if (st.PAKETCOM.DRAINON && f.liquid) {
        for (int d = 0; d < f.sc.NDRAIN; ++d) {
            const std::span<const double> r = a.drn.subspan(std::size_t(d) * LL, LL);
            std::size_t m = 0;
            if (!list_cell(r, m)) continue;
            const double q = r[5];
            if (q < 0.0) f.diag(m) += q * f.density(st, pt, a.pnew, cell_of(m), a.cnew_all);
        }
    }
    if (st.PAKETCOM.RIVERON && f.liquid) {
        for (int d = 0; d < f.sc.NRIVER; ++d) {
            const std::span<const double> r = a.riv.subspan(std::size_t(d) * LL, LL);
            std::size_t m = 0;
            if (!list_cell(r, m)) continue;
            const double q = r[6];
            if (q > 0.0) {
                const double rr = rholp(st, pt, a.pnew[m], r.subspan(7, std::size_t(nc)));
                a.rhs[m] -= q * r[std::size_t(6 + k)] * rr;
            } else {
                f.diag(m) += q * f.density(st, pt, a.pnew, cell_of(m), a.cnew_all);
            }
        }
    }
    if (st.PAKETCOM.GHBON) {
        for (int d = 0; d < f.sc.NBOUND; ++d) {
            const std::span<const double> r = a.ghb.subspan(std::size_t(d) * LL, LL);
            std::size_t m = 0;
            if (!list_cell(r, m)) continue;
            const double q = r[5], ck = r[std::size_t(5 + k)];
            if (r[0] < 0.0 && f.gas) {
                const double rgb = f.sd.RHOGAS0;
                if (q <= 0.0) {
                    f.diag(m) += q * rgb;
                } else {
                    a.rhs[m] -= ck * q * rgb;
                    if (a.excluded > 0) a.rhs[m] -= q * rgb * (1.0 - ck);
                }
            } else if (r[0] > 0.0 && f.liquid) {
                if (q > 0.0)
                    a.rhs[m] -= q * ck * rholp(st, pt, a.pnew[m], r.subspan(6, std::size_t(nc)));
                else
                    f.diag(m) += q * f.liquid_density(st, pt, a.pnew, cell_of(m), a.cnew_all);
            }
        }
    }
}

}  // namespace

AdvFacesArgs masseq_faces(const MasseqArgs& a, std::size_t n) {
    const std::size_t sk = std::size_t(a.k - 1) * n;
    return AdvFacesArgs{a.delr,  a.delc,   a.thick,  a.cold,   a.fr,     a.fc,
                        a.fl,    a.icbund, a.qr,     a.qc,     a.ql,     a.allong,
                        a.trpt,  a.trpv,   a.diffus, a.retard.subspan(sk, n),
                        a.theta, a.allong, a.supp,   a.ibound, a.density, a.cold_all,
                        a.pnew,  a.icbund, a.heatflag};
}

void MASSEQ(const State& st, PropertyTables& pt, const MasseqArgs& a) {
    const MassFrame f(st, pt, a);
    clear_system(a);
    old_level_faces(st, pt, f);
    cell_terms(st, pt, f);
    row_structure(st, pt, f);
    advection_couplings(f);
    if (st.PAKETCOM.WELLON) well_terms(st, pt, f);
    list_package_terms(st, pt, f);
}

}  // namespace brisol
