// FREEZELATENT. The net heat inflow w of a cell at its freezing temperature
// (conduction, advection with the latent heat of the water carried, heat
// wells, ordinary wells, probe wells), the start and end of freezing and
// thawing, the accumulation of w dt, the clamp of the content and the sums.
#include "brisol/flowsolution/freeze_latent.h"

#include <cmath>
#include <cstddef>

#include "brisol/model/well_record.h"
#include "brisol/properties/cell_helpers.h"
#include "brisol/properties/liquid_properties.h"

namespace brisol {
namespace {

constexpr double LATENT_VOLUME = 3.35e8;  // J/m3
constexpr double LATENT_MASS = 335500.0;  // J/kg
constexpr double TOL = double(0.01f);

}  // namespace

void FREEZELATENT(State& st, PropertyTables& pt, const FreezeArgs& a) {
    const STEUERCOM& sc = st.STEUERCOM;
    auto& sums = st.NAMENCOM.FROSTSUM;
    sums = {0.0, 0.0, 0.0};
    if (sc.NLAY < 1) return;
    const int NT = sc.N_comptot;
    const std::size_t n = std::size_t(sc.NCELL);
    const std::size_t ncol = std::size_t(sc.NCOL), nrow = std::size_t(sc.NROW);
    const std::size_t nlay = std::size_t(sc.NLAY);
    const std::size_t sT = std::size_t(NT - 1) * n;
    const std::size_t stride[3] = {ncol, 1, ncol * nrow};
    const std::size_t len[3] = {nrow, ncol, nlay};
    const std::span<const double> flow[3] = {a.qr, a.qc, a.ql};
    const std::span<const double> face[3] = {a.fr, a.fc, a.fl};
    const WellFields wf{NT};
    const std::size_t WL = std::size_t(wf.length());
    const std::size_t block =
        std::size_t(probe_block_length(sc.NLAY, st.STEUERZUS.NLAYCOPY));
    auto wfield = [&](int w, int field) { return a.well[std::size_t(w) * WL + std::size_t(field - 1)]; };
    auto is_probe = [&](int w) {
        return wfield(w, 3) < 0 && wfield(w, 2) > 0 && wfield(w, 1) > 0 && wfield(w, wf.WLINK()) > 0;
    };
    double Hlat = 0.0, Hsens = 0.0, Href = 0.0;
    for (std::size_t kk = 0; kk < nlay; ++kk)
        for (std::size_t i = 0; i < nrow; ++i)
            for (std::size_t j = 0; j < ncol; ++j) {
                const std::size_t m = (kk * nrow + i) * ncol + j;
                const std::size_t pos[3] = {i, j, kk};
                const double area = a.delr[m] * a.delc[m];
                const double V = area * a.thick[m];
                const double nn = a.theta[m];
                // Step 1: water-filled pore fraction; the flow porosity from
                // the porosity-area array.
                double th = sc.NPhase >= 2 ? nn * a.sw[m] : nn;
                const double phif = area > 0.0 ? a.S2[m] / area : 0.0;
                if (nn < phif) th += phif - nn;
                if (sc.IDUAL == 1) th += a.thetaim[m];
                const double Lmin = -LATENT_VOLUME * V * th;
                const double Tf = a.tfreeze[m];
                double& T = a.tcur[m];
                double& L = a.latent[m];
                int& c = a.code[m];
                if (c == -999 || c == -1000 || (c > 0 && c != 8888)) {
                    // Step 2a: net heat inflow at the freezing temperature.
                    const double cw = a.cpliq[sT + m];
                    double w = 0.0;
                    const int order[6][2] = {{0, 1}, {0, 0}, {1, 1}, {1, 0}, {2, 1}, {2, 0}};
                    for (const auto& o : order) {
                        const int dir = o[0];
                        const bool back = o[1] == 1;
                        if (back ? pos[dir] == 0 : pos[dir] + 1 >= len[dir]) continue;
                        const std::size_t nb = back ? m - stride[dir] : m + stride[dir];
                        if (a.code[nb] == 0) continue;
                        const std::size_t fm = back ? nb : m;
                        w += (a.tcur[nb] - Tf) * a.cond[std::size_t(dir) * n + fm];
                        const double Tfd = face[dir][fm];
                        if (Tfd >= Tf) {
                            const double e = ((Tfd - Tf) * cw + LATENT_MASS) * flow[dir][fm];
                            w += back ? e : -e;
                        }
                    }
                    // Step 2b: wells of the cell and probe wells of its column.
                    if (st.PAKETCOM.WELLON) {
                        int probeno = 0;
                        for (int wl = 0; wl < sc.NWELLS; ++wl) {
                            const int lay = int(wfield(wl, 1)), row = int(wfield(wl, 2)),
                                      col = int(wfield(wl, 3));
                            const bool probe = is_probe(wl);
                            if (probe) ++probeno;
                            if (lay <= 0) continue;
                            if (probe && row == int(i) + 1 && -col == int(j) + 1) {
                                const std::size_t b = std::size_t(probeno - 1) * block;
                                if (b + block <= a.probe.size())
                                    w += a.probe[b + 6 * kk + 5];
                                continue;
                            }
                            if (lay != int(kk) + 1 || std::abs(row) != int(i) + 1 ||
                                std::abs(col) != int(j) + 1)
                                continue;
                            if (row < 0 && col > 0) {
                                w += wfield(wl, WellFields::WQLIQ);
                            } else if (row > 0 && col > 0) {
                                // Water of an ordinary well, like a face.
                                const double Q = wfield(wl, WellFields::WQLIQ);
                                const double Tin = Q > 0.0 ? wfield(wl, wf.WCOMP(NT)) : T;
                                if (Q != 0.0 && Tin >= Tf) {
                                    const double rho = rhol(st, pt, a.pliq, int(m) + 1, a.ccur_all);
                                    w += rho * Q * ((Tin - Tf) * cw + LATENT_MASS);
                                }
                            }
                        }
                    }
                    // Step 2c: completion.
                    if (T <= Tf && Lmin >= L) {
                        L = Lmin;
                        if (c == -999) c = 999;
                        if (c == -1000) c = 1000;
                    } else if (T >= Tf && L >= 0.0) {
                        L = 0.0;
                        if (c == -999) c = 999;
                        if (c == -1000) c = 1000;
                    }
                    // Step 2d: start.
                    const double To = a.told[m];
                    if (T < Tf && Tf <= To && Lmin < L) {
                        c = -999, T = Tf;
                    } else if (T > Tf && Tf >= To && L < 0.0) {
                        c = -1000, T = Tf;
                    }
                    // Step 2e: accumulation.
                    if (c == -999 || c == -1000) {
                        L += a.dt * w;
                        if (L < Lmin) c = 999;
                        if (L > 0.0) c = 1000;
                    }
                }
                // Step 3: clamp.
                if (T < Tf - TOL || L < Lmin) L = Lmin;
                else if (T > Tf + TOL) L = 0.0;
                else if (L > 0.0) L = 0.0;
                // Step 4: sums.
                const int cell = int(m) + 1;
                const double C = a.rhob[kk] * a.cprock[sT + m] +
                                 nn * rhol(st, pt, a.pliq, cell, a.ccur_all) *
                                     cpcell(st, pt, NT, a.pliq, cell, a.ccur_all, a.cpliq);
                if (T <= Tf) {
                    Hlat += L;
                    Hsens += (T - Tf) * V * C;
                    Href += C * V * (a.tref[m] - Tf);
                } else if (T < a.tref[m] - 1.0) {
                    Href += C * V * (a.tref[m] - T);
                }
            }
    sums = {Hlat / 1.0e6, Hsens / 1.0e6, Href / 1.0e6};
}

}  // namespace brisol
