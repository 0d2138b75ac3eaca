// FLOWSYSTEM and FLOWROW1PH. Rows read (sum of inflows) - (storage change) = 0
// in kg/s; a face flow into cell m from n is C (p_n - p_m) + G, with the face
// conductance C and gravity term G stored once, at the lower-numbered cell.
// Fixed-pressure neighbours move their old-level pressure to the right-hand side.
#include "brisol/flowsolution/flow_system.h"

#include <algorithm>
#include <cmath>

#include "brisol/flowsolution/cell_grid.h"
#include "brisol/flowsolution/face_sections.h"
#include "brisol/flowsolution/two_phase_rows.h"
#include "brisol/flowsolution/unknown_numbering.h"
#include "brisol/properties/cell_helpers.h"
#include "brisol/properties/liquid_properties.h"
#include "brisol/properties/liquid_storage.h"
#include "brisol/properties/saturation_tables.h"
#include "common/one_based.h"
#include "common/stop.h"

namespace brisol {
using common::at;

namespace {

constexpr double G = 9.8100004196167;              // single-precision 9.81
constexpr double P0_OVER_G = 10193.679482422209;   // 1e5 / g
constexpr double WS_TABLE = 0.949999988079071;     // single-precision 0.95

double saturated_fraction(double b, double dz) {
    return dz > 0.0 ? std::clamp(b / dz, 0.0, 1.0) : 0.0;
}

// Cell of a list record (layer, row, column stored as reals); 0 when a
// layer or row is not positive (switched off).
int list_cell(const CellGrid& g, std::span<const double> rec) {
    const int k = int(rec[0]), i = int(rec[1]), j = int(rec[2]);
    if (k <= 0 || i <= 0 || j <= 0) return 0;
    VERIFY(k <= g.nlay && i <= g.nrow && j <= g.ncol, "list entry outside the grid");
    return ((k - 1) * g.nrow + (i - 1)) * g.ncol + j;
}

}  // namespace

void FLOWROW1PH(State& st, PropertyTables& pt, double dt, FlowSystemArrays& a) {
    const STEUERCOM& sc = st.STEUERCOM;
    const CellGrid g(sc);
    const int n = g.ncell;
    const int nc = sc.N_comptot;
    const double spu = sc.SECPERUNIT;
    const double rho0 = st.STOFFDAT.DENS[0];
    const FlowGeometry& geo = a.geometry;
    FlowLevels& lv = a.levels;
    const FaceFactors& f = a.faces;
    const AreaInput& ar = a.area;
    const std::span<const int> code(a.IBOUND.data(), std::size_t(n));
    const std::span<double> Cx = a.CF.subspan(0, std::size_t(n));
    const std::span<double> Cy = a.CF.subspan(std::size_t(n), std::size_t(n));
    const std::span<double> Cz = a.CF.subspan(std::size_t(2 * n), std::size_t(n));
    const std::span<double> Gx = a.GF.subspan(0, std::size_t(n));
    const std::span<double> Gy = a.GF.subspan(std::size_t(n), std::size_t(n));
    const std::span<double> Gz = a.GF.subspan(std::size_t(2 * n), std::size_t(n));
    const std::span<const double> pl(lv.PL.data(), lv.PL.size());
    const std::span<const double> plold(lv.PLold.data(), lv.PLold.size());

    // Density and viscosity of the iterate, evaluated once per cell: each
    // face and list term of the cell reads them.
    VERIFY(a.rho.size() >= std::size_t(n) && a.eta.size() >= std::size_t(n),
           "FLOWROW1PH: cell work shorter than the grid");
    for (int m = 1; m <= n; ++m) {
        if (at(code, m) == 0) continue;
        at(a.rho, m) = rhol(st, pt, pl, m, lv.C);
        at(a.eta, m) = etal(st, pt, pl, m, lv.C);
    }
    const std::span<const double> rho_cell = a.rho, eta_cell = a.eta;
    auto rho_of = [&](int m) { return at(rho_cell, m); };
    auto eta_of = [&](int m) { return at(eta_cell, m); };
    // Horizontal face: permeabilities in series over the extents `ext`.
    auto horizontal = [&](int m, int nb, std::span<const double> ext, double fm, double am,
                          double rho, double eta, double& C, double& Gv) {
        const double rn = rho_of(nb), en = eta_of(nb);
        const double em = at(ext, m), enb = at(ext, nb);
        const double rbar = (rho * em + rn * enb) / (em + enb);
        const double ebar = (eta * em + en * enb) / (em + enb);
        const double km = at(geo.PERM, m), kn = at(geo.PERM, nb);
        const double D = em * kn + km * enb;
        if (D > 0.0) C = fm * am * 2.0 * km * kn * (rbar / ebar) / D;
        Gv = (at(geo.ZCENTRE, nb) - at(geo.ZCENTRE, m)) * G * C * rbar;
    };

    // Pass 1: cell terms and face values, cells in cell order.
    int m = 0;
    for (int k = 1; k <= g.nlay; ++k)
    for (int i = 1; i <= g.nrow; ++i)
    for (int j = 1; j <= g.ncol; ++j) {
        ++m;
        if (at(code, m) == 0) continue;
        const double rho = rho_of(m);
        const double rho_old = rhol(st, pt, plold, m, lv.Cold);
        const double eta = eta_of(m);
        if (at(code, m) > 0) {
            const double p_old = at(plold, m);
            const double dz = at(geo.THICK, m);
            const double z = at(geo.ZCENTRE, m);
            const double btw = at(f.btw, m);
            const double S2 = at(a.S2, m);
            double drho = 0.0;
            if (saturated_fraction(liquid_saturated_thickness(dz, p_old, rho_old), dz) > WS_TABLE)
                drho = drhodp(st, pt, lv.PLold, m, lv.C, 'l');
            const LiquidStorage s =
                liquid_storage(at(a.S1, m), S2, rho0, at(geo.DELC, m), at(geo.DELR, m), rho,
                               rho_old, drho, dz, p_old, btw, dt);
            double diag = s.diag;
            double r = s.rhs;
            at(a.x0, m) = p_old;
            if (st.SCHALTER.TRANS == 'y')
                r += (rhol(st, pt, plold, m, lv.C) - rho_old) * S2 * btw / dt;
            const int areal = (i - 1) * g.ncol + j;
            if (st.PAKETCOM.RCHON) {
                const int layer = g.nlay < 2 ? 1 : at(ar.IRCH, areal);
                if (layer == k) {
                    const double R = at(ar.RECH, areal) / spu;
                    const double dens = (R > 0.0 && at(ar.densflag, m) != 0)
                                            ? rhol0(st, pt, pl, areal, ar.CRCH)
                                            : rho;
                    r -= R * dens;
                }
            }
            if (st.PAKETCOM.EVTON) {
                const int layer = g.nlay < 2 ? 1 : at(ar.IEVT, areal);
                if (layer == k) {
                    const double surf = at(ar.SURF, areal);
                    const double X = at(ar.EXDP, areal);
                    const double Em = at(ar.EVTR, areal) / spu;
                    const double h = (at(pl, m) - 1.0E5) / (rho * G) + z;
                    if (h > surf) {
                        r += rho0 * Em;
                    } else if (h > surf - X) {
                        diag -= rho0 * Em / (X * rho * G);
                        r -= rho0 * Em * (surf - X - z + P0_OVER_G / rho) / X;
                    }
                }
            }
            at(a.SA, m) = diag;
            at(a.rhs, m) = r;
        }
        if (i < g.nrow && at(code, m + g.ncol) != 0)
            horizontal(m, m + g.ncol, geo.DELC, at(f.fy, m), at(f.ay, m), rho, eta, at(Cy, m),
                       at(Gy, m));
        if (j < g.ncol && at(code, m + 1) != 0)
            horizontal(m, m + 1, geo.DELR, at(f.fx, m), at(f.ax, m), rho, eta, at(Cx, m),
                       at(Gx, m));
        if (k < g.nlay && at(code, m + g.ncol * g.nrow) != 0) {
            const int nb = m + g.ncol * g.nrow;
            const double rn = rho_of(nb), en = eta_of(nb);
            const double dm = at(geo.THICK, m), dn = at(geo.THICK, nb);
            const double rbar = (rho * dm + rn * dn) / (dm + dn);
            const double ebar = (eta * dm + en * dn) / (dm + dn);
            at(Cz, m) = at(f.fz, m) * at(f.az, m) * rbar / ebar;
            at(Gz, m) = (at(geo.ZCENTRE, nb) - at(geo.ZCENTRE, m)) * G * at(Cz, m) * rbar;
        }
    }

    // Pass 2: rows. Slots q..q+5: layer above, previous row, previous column,
    // next column, next row, layer below. Cells in cell order, the position
    // in the grid counted along (no divisions per cell).
    at(a.IA, 1) = n + 2;
    VERIFY(a.neighbours.size() >= std::size_t(6 * n), "FLOWROW1PH: neighbour lists too short");
    const int* lists = a.neighbours.data();
    const int* ib = a.IBOUND.data();
    const double* po = plold.data();
    double* SA = a.SA.data();
    int* IA = a.IA.data();
    const int layer_cells = g.ncol * g.nrow;
    // One direction's two faces of cell c (0-based): the face to the next
    // cell (stored at c) and the face to the previous cell (stored there).
    auto faces = [&](int c, int q, double& diag, double& r, const double* Cv, const double* Gv,
                     int step, bool has_prev, bool has_next, int prev_slot, int next_slot,
                     int prev_list, int next_list) {
        diag -= Cv[c];
        r -= Gv[c];
        if (has_prev) {
            const int nb = c - step;
            diag -= Cv[nb];
            r += Gv[nb];
            SA[q + prev_slot - 1] = Cv[nb];
            IA[q + prev_slot - 1] = lists[(prev_list - 1) * n + c];
            if (ib[nb] < 0) r -= Cv[nb] * po[nb];
        }
        if (has_next) {
            const int nb = c + step;
            SA[q + next_slot - 1] = Cv[c];
            IA[q + next_slot - 1] = lists[(next_list - 1) * n + c];
            if (ib[nb] < 0) r -= Cv[c] * po[nb];
        }
    };
    int c = 0;
    for (int k = 1; k <= g.nlay; ++k) {
        for (int i = 1; i <= g.nrow; ++i) {
            for (int j = 1; j <= g.ncol; ++j, ++c) {
                const int q = IA[c];
                IA[c + 1] = q + 6;
                if (ib[c] <= 0) continue;
                double diag = SA[c];
                double r = a.rhs[std::size_t(c)];
                faces(c, q, diag, r, Cy.data(), Gy.data(), g.ncol, i > 1, i < g.nrow, 1, 4, 1, 2);
                faces(c, q, diag, r, Cx.data(), Gx.data(), 1, j > 1, j < g.ncol, 2, 3, 3, 4);
                faces(c, q, diag, r, Cz.data(), Gz.data(), layer_cells, k > 1, k < g.nlay, 0, 5,
                      5, 6);
                SA[c] = diag;
                a.rhs[std::size_t(c)] = r;
            }
        }
    }

    // Pass 3: wells, drains, rivers, head-dependent boundaries.
    const PAKETCOM& pk = st.PAKETCOM;
    if (pk.WELLON && sc.NWELLS > 0) {
        const auto len = std::size_t(23 + nc);
        for (int w = 0; w < sc.NWELLS; ++w) {
            const std::span<double> rec = a.lists.WELL.subspan(std::size_t(w) * len, len);
            const int m = list_cell(g, rec);
            if (m == 0 || at(code, m) <= 0) continue;
            const double rho_inj = rholp(st, pt, 1.0E5, rec.subspan(5, std::size_t(nc)));
            const double qr = rec[4] / spu * rho_inj;
            const double PI = rec[std::size_t(11 + nc)] / spu;
            if (PI > 0.0) {
                // Head-controlled only where the head flow cannot deliver the
                // rate asked for (the well terms have already cut the current
                // rate down to the head flow of the previous pressures).
                const double rho_w = rhol(st, pt, plold, m, lv.C);
                const double pw =
                    rho_w * G * (rec[std::size_t(6 + nc)] - at(geo.ZCENTRE, m)) + 1.0E5;
                double qh = PI * (pw - at(pl, m));
                if (std::abs(qh) < 1.0E-20) qh = 0.0;
                const double qask =
                    std::abs(rec[3]) > std::abs(rec[4]) ? rec[3] / spu * rho_inj : qr;
                if ((qh < 0.0 && qask < qh) || (qh > 0.0 && qask > qh)) {
                    at(a.SA, m) -= PI;
                    at(a.rhs, m) -= PI * pw;
                    rec[std::size_t(20 + nc)] += 1.0;
                    ++a.headwells;
                    continue;
                }
            }
            at(a.rhs, m) -= qr;
        }
    }
    // A package term C (H - h) in pressure form, times the density.
    auto head_term = [&](int m, double C, double H, double rho) {
        at(a.SA, m) -= C / G;
        at(a.rhs, m) += C * ((at(geo.ZCENTRE, m) - H) * rho - P0_OVER_G);
    };
    const auto len7 = std::size_t(7 + nc);
    auto for_list = [&](bool on, int count, std::span<const double> list7, auto body) {
        if (!on || count <= 0) return;
        for (int e = 0; e < count; ++e) {
            const std::span<const double> rec = list7.subspan(std::size_t(e) * len7, len7);
            const int m = list_cell(g, rec);
            if (m == 0 || at(code, m) <= 0) continue;
            const double rho = rho_of(m);
            const double ho = (at(plold, m) - 1.0E5) / (rho * G) + at(geo.ZCENTRE, m);
            body(m, rec, rho, ho);
        }
    };
    for_list(pk.DRAINON, sc.NDRAIN, a.lists.DRAI,
             [&](int m, std::span<const double> rec, double rho, double ho) {
                 if (rec[3] < ho) head_term(m, rec[4] / spu, rec[3], rho);
             });
    for_list(pk.RIVERON, sc.NRIVER, a.lists.RIVR,
             [&](int m, std::span<const double> rec, double rho, double ho) {
                 const double s = rec[3], Cr = rec[4] / spu, rb = rec[5];
                 if (ho <= s && ho < rb)
                     at(a.rhs, m) -= (s - rb) * Cr * rho;
                 else
                     head_term(m, Cr, s, rho);
             });
    for_list(pk.GHBON, sc.NBOUND, a.lists.BNDS,
             [&](int m, std::span<const double> rec, double rho, double) {
                 head_term(m, rec[4] / spu, rec[3], rho);
             });
}

CapillaryTerms capillary_terms(const State& st, const PropertyTables& pt, double pg, int d,
                               double Sw) {
    const double Pc = pcapsw(st, pt, 0, pg, d, Sw);
    const double s = std::max(1.0E-10, -dpcapds(st, pt, d, Sw));
    CapillaryTerms t;
    t.diag = st.STOFFDAT.PSCALE * s;
    if (s > 1.0E-10) t.rhs = Pc + Sw * s;
    return t;
}

void capillary_rows(const State& st, const PropertyTables& pt, FlowSystemArrays& a) {
    const STEUERCOM& sc = st.STEUERCOM;
    const int n = sc.NCELL;
    // L and T are the liquid and gas unknown numbers of the cell: the running
    // counts of cells with a liquid and with a gas code above 0.
    int L = 0, T = 0;
    for (int m = 1; m <= n; ++m) {
        const int r = 2 * n + m;
        const bool liq = at(a.IBOUND, m) > 0;
        const bool gas = at(a.IBOUND, n + m) > 0;
        if (liq) ++L;
        if (gas) ++T;
        const int d = at(a.IROCK, m);
        if (liq && gas && d > 0) {
            at(a.x0, r) = at(a.levels.SWold, m) / st.STOFFDAT.PSCALE;
            const CapillaryTerms t =
                capillary_terms(st, pt, at(a.levels.PG, m), d, at(a.levels.SW, m));
            at(a.SA, r) = t.diag;
            at(a.rhs, r) = t.rhs;
            const int k = at(a.IA, r);
            at(a.SA, k) = -1.0;
            at(a.IA, k) = L;
            at(a.SA, k + 1) = 1.0;
            at(a.IA, k + 1) = a.nL + T;
        }
        at(a.IA, r + 1) = at(a.IA, r) + 2;
    }
}

void FLOWSYSTEM(State& st, PropertyTables& pt, double dt, FlowSystemArrays& a) {
    STEUERCOM& sc = st.STEUERCOM;
    const int n = sc.NCELL;
    std::fill(a.rhs.begin(), a.rhs.end(), 0.0);
    std::fill(a.SA.begin(), a.SA.end(), 0.0);
    std::fill(a.IA.begin(), a.IA.end(), 0);
    std::fill(a.CF.begin(), a.CF.end(), 0.0);
    std::fill(a.GF.begin(), a.GF.end(), 0.0);
    std::fill(a.x0.begin(), a.x0.end(), 0.0);
    pt.SATTAB.PCSCALE[MAXDOMAINS] = 0.0;  // the value krg reads, set per cell by the gas rows
    switch (sc.NPhase) {
        case 0: {
            const FlowGeometry& geo = a.geometry;
            TRANSPART(st, pt, geo.DELC, geo.DELR, geo.THICK, a.levels.C, a.levels.PL, a.faces.ay,
                      a.faces.ax, a.faces.az, a.area.densflag, a.IBOUND, a.faces.btw,
                      a.levels.PLold, a.levels.Cold, 0, a.levels.SW, a.IROCK, geo.PERM,
                      sc.NINCREMENT);
            FLOWROW1PH(st, pt, dt, a);
            sc.EXPENSEP += n;
            break;
        }
        case 1:
            FLOWROWGAS(st, pt, dt, a, 0);
            sc.EXPENSEP += n;
            break;
        default: {
            FLOWROWLIQ(st, pt, dt, a);
            FLOWROWGAS(st, pt, dt, a, 1);
            capillary_rows(st, pt, a);
            sc.EXPENSEP += 2 * n;
            break;
        }
    }
    if (st.SCHALTER.SOLVER != "lbcg") return;
    a.ngg = a.nL + a.nG + a.nS;
    VERDIL(st, a.SA, a.IA, a.IBOUND, a.ngg, a.rhs, {}, 7, a.x0, 1, a.last, 1, a.nL, a.nG, a.nS,
           a.IROCK, 0, a.rhsout, a.neighbours, {}, a.IBOUND, a.residual);
}

}  // namespace brisol
