// HEATEQ. A first cell loop for storage, volume terms, sources of the
// column and conductances; a coupling loop for conduction and dispersion; an
// advection loop for the liquid and then the gas; then wells, drains, rivers
// and boundaries. Slots per row in the order layer above, previous row,
// previous column, next column, next row, layer below.
#include "brisol/transport/heat_transport.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "brisol/properties/cell_helpers.h"
#include "brisol/properties/gas_properties.h"
#include "brisol/properties/liquid_properties.h"
#include "brisol/properties/thermo_tables.h"
#include "brisol/transport/advective_faces.h"
#include "brisol/transport/row_coupling.h"
#include "common/constants.h"

namespace brisol {
namespace {

// The float is widened on purpose, so the constant is slightly above 0.1 and the comparisons with
// it keep single-precision limits.
constexpr double TENTH = double(0.1f);


// Liquid saturations (new, old) as the heat balance uses them.
void saturations(const State& st, const HeateqArgs& a, std::size_t m, double& S, double& So) {
    // A single-phase run ignores the saturation arrays: np 0 gives 1 for both levels and np 1
    // gives 0. With two phases a value such as 1.02 is cut to 1, so the gas share 1 - S cannot
    // become negative.
    const int np = st.STEUERCOM.NPhase;
    if (np == 0) S = So = 1.0;
    else if (np == 1) S = So = 0.0;
    else S = std::clamp(a.sw[m], 0.0, 1.0), So = std::clamp(a.swold[m], 0.0, 1.0);
}

// What every step of one assembly shares: the grid, the phases, the arrays
// per direction (0 rows, 1 columns, 2 layers) and the temperature slices.
struct HeatFrame {
    // Held by reference, as are sc and sd, so the arguments and the state must outlive the frame.
    const HeateqArgs& a;
    const STEUERCOM& sc;
    const STOFFDAT& sd;
    // Number of the last component, which is the temperature. Component numbers count from 1, so
    // its slice starts at (NT - 1) * n: with NT = 3 and n = 100 at element 200.
    int NT;
    std::size_t n, ncol, nrow, nlay, narea, sT;
    int np;
    bool liquid_on, gas_on;
    double dt, cno, cnoad;
    // Distance in the flat cell index to the next cell of a direction; `len` holds the cell count
    // that bounds it.
    std::size_t stride[3];
    std::size_t len[3];
    std::span<const double> lflow[3];
    std::span<const double> gflow[3];
    // Activity codes for the gas; the liquid's codes stand in when no separate array is passed.
    std::span<const int> gcode;
    std::span<const double> R, cpl, cps;
    bool vaporable;
    // The gas uses the second block of n IBOUND entries when there is one, otherwise it shares the
    // liquid's block.
    std::span<const int> ibl, ibg;

    // Members are initialised in the order of their declaration, and several use earlier ones
    // (narea needs ncol and nrow, sT needs NT and n, ibg needs ibl). Keep that order when adding
    // or moving a field.
    HeatFrame(const State& st, const HeateqArgs& args)
        : a(args),
          sc(st.STEUERCOM),
          sd(st.STOFFDAT),
          NT(sc.N_comptot),
          n(std::size_t(sc.NCELL)),
          ncol(std::size_t(sc.NCOL)),
          nrow(std::size_t(sc.NROW)),
          nlay(std::size_t(sc.NLAY)),
          narea(ncol * nrow),
          sT(std::size_t(NT - 1) * n),
          np(sc.NPhase),
          liquid_on(np != 1),
          gas_on(np >= 1),
          dt(args.dt),
          cno(sc.cno),
          cnoad(sc.cnoad),
          stride{ncol, 1, narea},
          len{nrow, ncol, nlay},
          lflow{args.qr, args.qc, args.ql},
          gflow{args.gqr, args.gqc, args.gql},
          gcode(args.icbund_gas.empty() ? args.icbund : args.icbund_gas),
          R(args.retard.subspan(sT, n)),
          cpl(args.cpliq),
          cps(args.cprock.subspan(sT, n)),
          vaporable(sd.ICONTROL > 0 && sd.IGASPART > 0),
          ibl(args.ibound.subspan(0, n)),
          ibg(args.ibound.size() >= 2 * n ? args.ibound.subspan(n, n) : ibl) {}

    // The first n entries of SA are the diagonal. Rows carry a negative storage term, so heat
    // entering at a known temperature is subtracted from the right-hand side, and heat leaving at
    // the unknown temperature makes the diagonal more negative.
    double& diag(std::size_t row) const { return a.SA[row]; }
    // Three blocks of n values, one per direction; entry m belongs to the face between m and its
    // next cell in that direction.
    double& cond(int dir, std::size_t m) const { return a.cond[std::size_t(dir) * n + m]; }
};

// The property functions take cell numbers that count from 1, while the loops here count from 0.
int cell_of(std::size_t m) { return int(m) + 1; }

// Heat capacity per unit volume of the liquid at the new level.
double rcl(const State& st, PropertyTables& pt, const HeatFrame& f, std::size_t m) {
    // An absent phase contributes zero, so callers may add both phases without a test.
    if (!f.liquid_on) return 0.0;
    const HeateqArgs& a = f.a;
    const int c = cell_of(m);
    return rhol(st, pt, a.pnew, c, a.ccur_all) * cpcell(st, pt, f.NT, a.pnew, c, a.ccur_all, f.cpl);
}

// Heat capacity per unit volume of the gas at the new level.
double rcg(const State& st, PropertyTables& pt, const HeatFrame& f, std::size_t m) {
    if (!f.gas_on) return 0.0;
    const HeateqArgs& a = f.a;
    const int c = cell_of(m);
    return rhog(st, pt, a.pgnew, c, a.ccur_all) *
           cpgas(st, pt, a.ccur_all, c, a.tcur[m], a.pgnew[m], f.NT);
}

// One visited cell of the first cell loop: saturations, volume, porosity,
// the phase densities and heat capacities at the new and the old level.
struct HeatCell {
    std::size_t m, kk, i, j;
    // Position in the order row, column, layer, which matches `stride` and `len` of the frame.
    std::size_t pos[3];
    int cell;
    double S, So, V, nn;
    double rhol_n, cl, rhol_o, clo, rhog_n, cg, rhog_o, cgo;
    // rcg_mean is the average of the old and the new level, while rcl_c and rcg_c belong to the
    // new level alone.
    double rcl_c, rcg_c, rcg_mean;
};

// Step 1: clear the system, the start vector and the conductances.
void clear_system(State& st, const HeateqArgs& a) {
    std::fill(a.rhs.begin(), a.rhs.end(), 0.0);
    std::fill(a.x0.begin(), a.x0.end(), 0.0);
    std::fill(a.SA.begin(), a.SA.end(), 0.0);
    // Slots that the later steps skip keep column index 0 and value 0.
    std::fill(a.IA.begin(), a.IA.end(), 0);
    std::fill(a.cond.begin(), a.cond.end(), 0.0);
    st.NAMENCOM.HEATTIME1 = 1.0;
}

// Step 2: face temperatures of the old level, for the liquid and the gas.
void old_level_face_temperatures(State& st, PropertyTables& pt, const HeatFrame& hf) {
    // The face arrays handed over here are read again in phase_advection. This must run before the
    // cell loop, because phase_change_control may overwrite `told`, and the face values are meant
    // for the temperatures before that change.
    const HeateqArgs& a = hf.a;
    const std::span<const double> R = hf.R;
    if (hf.liquid_on) {
        const AdvFacesArgs f{a.delr, a.delc,   a.thick, a.told,   a.fr,   a.fc,   a.fl,
                             a.icbund, a.qr,   a.qc,    a.ql,     a.allong, a.trpt, a.trpv,
                             a.lambda, R,      a.theta, a.allong, a.supp, hf.ibl, rhol,
                             a.cold_all, a.pnew, a.icbund, 1};
        ADVFACES(st, pt, f);
    }
    if (hf.gas_on) {
        const AdvFacesArgs f{a.delr, a.delc,   a.thick, a.told,   a.gfr,  a.gfc,  a.gfl,
                             hf.gcode, a.gqr,  a.gqc,   a.gql,    a.allong, a.trpt, a.trpv,
                             a.lambda, R,      a.theta, a.allong, a.supp, hf.ibg, rhog,
                             a.cold_all, a.pgnew, hf.gcode, 1};
        ADVFACES(st, pt, f);
    }
}

// Step 3: the saturations, densities and heat capacities of a cell.
void cell_level(State& st, PropertyTables& pt, const HeatFrame& f, HeatCell& c) {
    const HeateqArgs& a = f.a;
    const std::size_t m = c.m;
    const int cell = c.cell;
    const int NT = f.NT;
    double S = 1.0, So = 1.0;
    saturations(st, a, m, S, So);
    c.S = S, c.So = So;
    c.V = a.delr[m] * a.delc[m] * a.thick[m];
    c.nn = a.theta[m];
    // Zeros stay in place for a phase that is switched off, so its products drop out of the sums
    // in storage_terms.
    double rhol_n = 0, cl = 0, rhol_o = 0, clo = 0, rhog_n = 0, cg = 0, rhog_o = 0, cgo = 0;
    if (f.liquid_on) {
        rhol_n = rhol(st, pt, a.pnew, cell, a.ccur_all);
        cl = cpcell(st, pt, NT, a.pnew, cell, a.ccur_all, f.cpl);
        rhol_o = rhol(st, pt, a.pold, cell, a.cold_all);
        clo = cpcell(st, pt, NT, a.pold, cell, a.cold_all, f.cpl);
    }
    if (f.gas_on) {
        rhog_n = rhog(st, pt, a.pgnew, cell, a.ccur_all);
        cg = cpgas(st, pt, a.ccur_all, cell, a.tcur[m], a.pgnew[m], NT);
        rhog_o = rhog(st, pt, a.pgold, cell, a.cold_all);
        cgo = cpgas(st, pt, a.cold_all, cell, a.told[m], a.pgold[m], NT);
    }
    c.rhol_n = rhol_n, c.cl = cl, c.rhol_o = rhol_o, c.clo = clo;
    c.rhog_n = rhog_n, c.cg = cg, c.rhog_o = rhog_o, c.cgo = cgo;
    c.rcl_c = rhol_n * cl, c.rcg_c = rhog_n * cg;
    // Feeds the saturation term of storage_terms, where it is set against the liquid's mean over
    // the same two levels.
    c.rcg_mean = (rhog_o * cgo + c.rcg_c) / 2.0;
}

// Step 3: boiling and condensation control of a cell with a vaporable
// component; returns the storage coefficient it uses (C and Rm updated).
void phase_change_control(State& st, PropertyTables& pt, const HeatFrame& f, const HeatCell& c,
                          double& C, double& Rm) {
    const HeateqArgs& a = f.a;
    const STOFFDAT& sd = f.sd;
    const std::size_t m = c.m, n = f.n;
    const double S = c.S, So = c.So;
    // Saturation temperature at the cell's gas pressure, the reference for each test below.
    const double Ts = TSAT(st, pt, sd.IGASPART, a.pgnew[m]);
    // Acts when the saturation moved by more than a tenth of its old value while the temperature
    // lies within 2 degrees of Ts. With So = 0.5, S = 0.44 qualifies, since 0.06 exceeds 0.05.
    if (std::abs(S - So) > So / 10.0 && std::abs(a.tcur[m] - Ts) < 2.0) {
        // A capacity a thousand times larger all but pins the cell to its old temperature for this
        // step. It also replaces the coefficient from the retardation slice.
        C *= 1000.0;
        Rm = C;
        double& g = a.latent[m];
        const double To = a.told[m];
        double Tn = To;
        // The liquid shrinks. A negative latent term has the opposite sign to this direction and
        // is dropped, and an old temperature close to or above Ts is pushed up one degree: with Ts
        // = 100, 99.95 becomes 100.95. A positive term lifts the temperature to at least Ts.
        if (S < So) {
            if (g < 0.0) {
                g = 0.0;
                if (To >= Ts - TENTH) Tn = To + 1.0;
            } else if (g > 0.0) {
                Tn = std::max(To, Ts);
            }
        } else {
            // Mirror case for a growing liquid: a positive term is dropped and 100.05 becomes
            // 99.05 at Ts = 100, while a negative term caps the temperature at Ts.
            if (g > 0.0) {
                g = 0.0;
                if (To <= Ts + TENTH) Tn = To - 1.0;
            } else if (g < 0.0) {
                Tn = std::min(To, Ts);
            }
        }
        // Both levels are overwritten in the caller's arrays, so the storage term and the start
        // vector built afterwards refer to the shifted temperature.
        a.told[m] = a.tcur[m] = Tn;
    }
    const std::size_t il = std::size_t(sd.ICONTROL - 1) * n + m;
    const std::size_t ig = std::size_t(sd.IGASPART - 1) * n + m;
    // Tests the old temperature as the block above may have left it. `hot` and `cold` exclude each
    // other, so at most one of the two component entries is cleared.
    const bool hot = a.told[m] > Ts + 2.0 && a.ccur_all[il] > 0.1;
    const bool cold = a.told[m] < Ts - 2.0 && a.ccur_all[ig] > 0.1;
    if (hot || cold) {
        a.told[m] = a.tcur[m] = Ts;
        Rm = 1000.0 * C;
        // Later property calls for this cell read the zeroed entry; the values already kept in
        // HeatCell do not change.
        a.ccur_all[hot ? il : ig] = 0.0;
    }
}

// Step 3: storage, the fluids' density change with temperature, the
// saturation change and the latent heat of a cell.
void storage_terms(State& st, PropertyTables& pt, const HeatFrame& f, const HeatCell& c) {
    const HeateqArgs& a = f.a;
    const std::size_t m = c.m, kk = c.kk;
    const int cell = c.cell, NT = f.NT;
    const double S = c.S, So = c.So, V = c.V, nn = c.nn, dt = f.dt;
    const double cl = c.cl, clo = c.clo, cg = c.cg, cgo = c.cgo;
    // Bulk capacity per unit volume: the pore share of both fluids weighted by saturation, plus
    // the solid's bulk density times its heat capacity. It goes into the balance only through
    // phase_change_control; otherwise Rm comes from the retardation slice.
    double C = nn * (S * c.rcl_c + (1.0 - S) * c.rcg_c) + a.rhob[kk] * f.cps[m];
    double Rm = f.R[m];
    if (f.vaporable) phase_change_control(st, pt, f, c, C, Rm);
    // Read after phase_change_control, which may have replaced the old temperature.
    const double To = a.told[m];
    // Storage.
    f.diag(m) -= Rm * V / dt;
    // Together with the diagonal this is backward Euler storage. With Rm * V / dt = 50 and To = 20
    // the row holds -50 and -1000, so without other terms the solution stays at 20.
    a.rhs[m] -= Rm * To * V / dt;
    // Density change of the fluids with temperature.
    double Gd = 0.0;
    // The mean heat capacity times the mean saturation: the divisor 4 holds both halvings.
    if (f.liquid_on)
        Gd += (cl + clo) / 4.0 * (S + So) * drhodc(st, pt, a.pold, cell, a.cold_all, NT);
    if (f.gas_on)
        Gd += (cgo + cg) / 2.0 * (1.0 - (S + So) / 2.0) *
              drhodc(st, pt, a.pgold, cell, a.cold_all, -NT);
    // Enters the diagonal and the right-hand side in the same form as storage, so it cancels when
    // the temperature does not change.
    const double Y = nn * V * Gd / dt;
    f.diag(m) -= Y;
    a.rhs[m] -= To * Y;
    // Heat the cell takes up per degree over the step, from the storage and density terms alone.
    if (!a.ice_cap.empty()) a.ice_cap[m] = Rm * V + Y * dt;
    // Heat stored because liquid replaces gas, or the reverse, at the mean of current and old
    // temperature. It uses the current iterate and so stays on the right-hand side.
    if (f.np >= 2)
        a.rhs[m] += (((c.rhol_o * clo + c.rcl_c) / 2.0 - c.rcg_mean) / 2.0) * (S - So) * nn *
                    (a.tcur[m] + To) * V / dt;
    // Latent heat of the phase change.
    if (f.vaporable && !a.latent.empty() && a.latent[m] != 0.0) a.rhs[m] -= a.latent[m] / dt;
    a.x0[m] = To;
}

// Step 3: recharge and evapotranspiration of a cell in their layer.
void recharge_and_evapotranspiration(State& st, PropertyTables& pt, const HeatFrame& f,
                                     const HeatCell& c) {
    const HeateqArgs& a = f.a;
    const std::size_t m = c.m, kk = c.kk;
    const int cell = c.cell;
    const std::size_t ij = c.i * f.ncol + c.j;
    // True for a single-layer grid, where the layer arrays irch and ievt are not consulted.
    // Otherwise they give the receiving layer, counted from 1.
    const bool top = f.nlay == 1;
    // Recharge.
    if (st.PAKETCOM.RCHON && a.ibound[m] != 0 && (top ? kk == 0 : int(kk) + 1 == a.irch[ij])) {
        const double r = a.rech[ij];
        // Incoming water brings its own temperature and density, so it is a known source. A
        // negative rate takes heat at the cell's unknown temperature and goes to the diagonal.
        if (r > 0.0)
            a.rhs[m] -= r * a.trch[ij] * rhol0(st, pt, a.pnew, int(ij) + 1, a.crch_all) *
                        f.cpl[f.sT + m];
        else
            f.diag(m) += r * a.fcell[m] / a.thick[m] * c.rcl_c;
    }
    // Evapotranspiration.
    if (st.PAKETCOM.EVTON && a.ibound[m] != 0 && (top ? kk == 0 : int(kk) + 1 == a.ievt[ij])) {
        const double rhoe = rhol(st, pt, a.pnew, cell, a.cold_all);
        // Head in the cell: pressure turned into a column of its own liquid, added to the centre
        // height.
        const double h = a.pnew[m] / rhoe / common::GRAVITY + a.zcentre[m];
        const double s = a.surf[ij], x = a.exdp[ij], E = a.evtr[ij];
        // The full rate applies above the surface `s` and falls linearly to zero at depth `x`.
        // With E = -4, s = 10 and x = 2, a head of 9 gives -2, and 8 or less gives 0. Extraction
        // rates are negative, so a positive one has no effect, and the heat taken uses a
        // temperature capped by evtt.
        double q = 0.0;
        if (h > s) q = E;
        else if (h > s - x) q = (h - s + x) * E / x;
        if (q < 0.0) a.rhs[m] -= q * c.rcl_c * std::min(a.tcur[m], a.evtt[ij]);
    }
}

// Step 3.11: conduction and dispersion conductances of the forward faces.
void forward_conductances(State& st, PropertyTables& pt, const HeatFrame& f, const HeatCell& c) {
    const HeateqArgs& a = f.a;
    const std::size_t m = c.m, kk = c.kk;
    // Turns the mass flows through the three forward faces into volume flux per unit area. A
    // density of zero, as passed for an absent phase, yields zero velocity instead of a division
    // by zero.
    auto vel = [&](const std::span<const double> q[3], double rho, double v[3]) {
        v[0] = v[1] = v[2] = 0.0;
        if (rho <= 0.0) return;
        v[0] = q[0][m] / (a.delc[m] * a.thick[m]) / rho;
        v[1] = q[1][m] / (a.delr[m] * a.thick[m]) / rho;
        v[2] = q[2][m] / (a.delr[m] * a.delc[m]) / rho;
    };
    double vl[3], vg[3];
    vel(f.lflow, f.liquid_on ? c.rhol_n : 0.0, vl);
    vel(f.gflow, f.gas_on ? c.rhog_n : 0.0, vg);
    const double al_ = vabs3(vl[0], vl[1], vl[2]), ag_ = vabs3(vg[0], vg[1], vg[2]);
    for (int dir = 0; dir < 3; ++dir) {
        // Just the forward faces are computed, so a face is handled once; row_structure finds the
        // backward ones in the neighbour's entry.
        if (c.pos[dir] + 1 >= f.len[dir]) continue;
        const std::size_t nb = m + f.stride[dir];
        if (a.icbund[nb] == 0) continue;
        const double rclf = f.liquid_on ? (rcl(st, pt, f, nb) + c.rcl_c) / 2.0 : 0.0;
        const double rcgf = f.gas_on ? (rcg(st, pt, f, nb) + c.rcg_c) / 2.0 : 0.0;
        const std::size_t cells[2] = {m, nb};
        double K[2] = {0.0, 0.0};
        // Dispersion part of cell x with the ratios of layer kl.
        auto disp = [&](std::size_t x, const double v[3], double vabs, std::size_t kl) {
            // Dispersivities come from cell x, velocities from cell m for both halves of the face.
            const double aL = a.allong[x], aT = a.altrans[x];
            const double th = a.trpt[kl], tv = a.trpv[kl];
            double r = 0.0;
            // The longitudinal part acts along the flow component in `dir`, the transverse part on
            // the other two. With v = (3, 4, 0), aL = 10, aT = 1 and th = 1, the row direction
            // gives (90 + 16) / 5 = 21.2.
            if (dir == 0) r = aL * v[0] * v[0] + aT * (th * v[1] * v[1] + tv * v[2] * v[2]);
            else if (dir == 1) r = aL * v[1] * v[1] + aT * (th * v[0] * v[0] + tv * v[2] * v[2]);
            else r = aL * v[2] * v[2] + aT * tv * (v[0] * v[0] + v[1] * v[1]);
            return r / vabs;
        };
        if (dir < 2) {
            const double A = dir == 0 ? a.delc[m] * a.thick[m] : a.delr[m] * a.thick[m];
            for (int q = 0; q < 2; ++q) {
                const std::size_t x = cells[q];
                const double w = dir == 0 ? a.delr[x] : a.delc[x];
                K[q] = A * (a.lambda[x] + rclf * disp(x, vl, al_, kk) + rcgf * disp(x, vg, ag_, kk)) /
                       w;
            }
            // Each K is taken over the full cell width, so the factor 2 restores the half widths
            // in series: 6 and 3 give 4. The test avoids 0/0 when neither half conducts.
            if (K[0] + K[1] > 0.0) f.cond(dir, m) = 2.0 * K[0] * K[1] / (K[0] + K[1]);
        } else {
            // Layer face: halves over half-lengths, each with the
            // vertical ratio of its own layer.
            const double A = a.delr[m] * a.delc[m];
            const double h = (a.zcentre[m] - a.zcentre[nb]) / 2.0;
            // Replaces the half distance by a layer thickness when the two differ by less than a
            // thousandth of this cell's thickness, which removes rounding noise.
            double L0 = std::abs(h - a.thick[nb]) < a.thick[m] / 1000.0 ? a.thick[nb] : h;
            double L1 = std::abs(h - a.thick[m]) < a.thick[m] / 1000.0 ? a.thick[m] : h;
            const double L[2] = {L0, L1};
            const std::size_t lay[2] = {kk, kk + 1};
            for (int q = 0; q < 2; ++q) {
                // A half without positive length keeps K = 0, and the face then has no
                // conductance.
                if (L[q] <= 0.0) continue;
                const std::size_t x = cells[q];
                K[q] = A *
                       (a.lambda[x] + rclf * disp(x, vl, al_, lay[q]) +
                        rcgf * disp(x, vg, ag_, lay[q])) /
                       L[q];
            }
            // No factor 2 here, because the lengths are already half distances: two halves of 3 in
            // series give 1.5.
            if (K[0] + K[1] > 0.0) f.cond(dir, m) = K[0] * K[1] / (K[0] + K[1]);
        }
    }
}

// Step 3: storage, volume terms, sources of the column, conductances, cell by cell.
void cell_terms(State& st, PropertyTables& pt, const HeatFrame& f) {
    const HeateqArgs& a = f.a;
    for (std::size_t kk = 0; kk < f.nlay; ++kk)
        for (std::size_t i = 0; i < f.nrow; ++i)
            for (std::size_t j = 0; j < f.ncol; ++j) {
                // Columns run fastest, then rows, then layers: with 10 rows and 20 columns, layer
                // 1, row 2, column 3 (from 0) is cell 243.
                const std::size_t m = (kk * f.nrow + i) * f.ncol + j;
                if (a.icbund[m] == 0) continue;
                HeatCell c{};
                c.m = m, c.kk = kk, c.i = i, c.j = j;
                c.pos[0] = i, c.pos[1] = j, c.pos[2] = kk;
                c.cell = cell_of(m);
                cell_level(st, pt, f, c);
                // Fixed-temperature cells (negative code) get no balance terms but still need
                // their forward conductances, since an active neighbour behind the face reads
                // them.
                if (a.icbund[m] > 0) {
                    storage_terms(st, pt, f, c);
                    recharge_and_evapotranspiration(st, pt, f, c);
                }
                forward_conductances(st, pt, f, c);
            }
}

// Step 4: row structure, conduction and dispersion couplings.
void row_structure(const HeatFrame& f) {
    const HeateqArgs& a = f.a;
    // Row pointers count from 1 and the off-diagonals follow the diagonal after one spare entry.
    // With n = 4 the first row starts at 6, which is element 5 of SA, and the next at 12.
    a.IA[0] = int(f.n) + 2;
    for (std::size_t kk = 0; kk < f.nlay; ++kk)
        for (std::size_t i = 0; i < f.nrow; ++i)
            for (std::size_t j = 0; j < f.ncol; ++j) {
                const std::size_t m = (kk * f.nrow + i) * f.ncol + j;
                const int base = a.IA[m];
                // Six slots are reserved for inactive and fixed cells too, and the pointer is set
                // before the skip, so the chain of row starts never breaks.
                a.IA[m + 1] = base + 6;
                if (a.icbund[m] <= 0) continue;
                const std::size_t pos[3] = {i, j, kk};
                for (int slot = 0; slot < 6; ++slot) {
                    const int dir = SLOT_DIR[slot];
                    const bool back = SLOT_BACK[slot];
                    if (back ? pos[dir] == 0 : pos[dir] + 1 >= f.len[dir]) continue;
                    const std::size_t nb = back ? m - f.stride[dir] : m + f.stride[dir];
                    // A face is stored at its lower-index cell, which is the neighbour for a
                    // backward slot.
                    const std::size_t fm = back ? nb : m;
                    if (a.icbund[nb] < 0) {
                        // Outflow into a fixed-temperature cell: no coupling.
                        const double ql = f.liquid_on ? f.lflow[dir][fm] : 0.0;
                        const double qg = f.gas_on ? f.gflow[dir][fm] : 0.0;
                        // Flows are positive towards the higher index, so a negative flow through
                        // a backward face leaves this cell.
                        if (back ? (ql < 0.0 || qg < 0.0) : (ql > 0.0 || qg > 0.0)) continue;
                    }
                    couple_face(a.SA, a.IA, a.rhs, a.nbr, f.n, m, nb, a.icbund[nb], base, slot,
                                f.cond(dir, fm), f.cno, a.told);
                }
            }
}

// Step 5: advection by one phase (0 liquid, 1 gas).
void phase_advection(State& st, PropertyTables& pt, const HeatFrame& f, int phase) {
    const HeateqArgs& a = f.a;
    const std::size_t n = f.n;
    const int NT = f.NT;
    const double cnoad = f.cnoad;
    const std::span<const double>* flow = phase == 0 ? f.lflow : f.gflow;
    const std::span<double> face[3] = {phase == 0 ? a.fr : a.gfr, phase == 0 ? a.fc : a.gfc,
                                       phase == 0 ? a.fl : a.gfl};
    const std::span<const int> ib = phase == 0 ? f.ibl : f.ibg;
    auto cp = [&](std::size_t x) {
        const int c = cell_of(x);
        return phase == 0 ? cpcell(st, pt, NT, a.pnew, c, a.ccur_all, f.cpl)
                          : cpgas(st, pt, a.ccur_all, c, a.tcur[x], a.pgnew[x], NT);
    };
    for (std::size_t kk = 0; kk < f.nlay; ++kk)
        for (std::size_t i = 0; i < f.nrow; ++i)
            for (std::size_t j = 0; j < f.ncol; ++j) {
                const std::size_t m = (kk * f.nrow + i) * f.ncol + j;
                // The gas activity code is tested for both phases, so a cell the gas code excludes
                // gets no liquid advection either.
                if (a.icbund[m] <= 0 || f.gcode[m] <= 0 || ib[m] == 0) continue;
                const std::size_t pos[3] = {i, j, kk};
                const int base = a.IA[m];
                double net_in = 0.0;  // phase mass flow entering through the faces
                for (int slot = 0; slot < 6; ++slot) {
                    const int dir = SLOT_DIR[slot];
                    const bool back = SLOT_BACK[slot];
                    if (back ? pos[dir] == 0 : pos[dir] + 1 >= f.len[dir]) continue;
                    const std::size_t nb = back ? m - f.stride[dir] : m + f.stride[dir];
                    if (a.icbund[nb] == 0) continue;
                    const std::size_t fm = back ? nb : m;
                    // Positive when the phase enters cell m, whichever side the face is on.
                    const double in = back ? flow[dir][fm] : -flow[dir][fm];
                    if (in == 0.0) continue;
                    net_in += in;
                    // The heat capacity comes from the cell the flow leaves.
                    const double F = in * cp(in > 0.0 ? nb : m);
                    const double Tf = face[dir][fm];
                    const double T = a.tcur[m], Tn = a.tcur[nb];
                    // Writes the old-level face temperature as w * T + (1 - w) * Tn: with T = 20,
                    // Tn = 10 and Tf = 13, w is 0.3. Nearly equal temperatures take 0.5 to avoid
                    // dividing by zero, and the clamp keeps both weights between 0 and 1.
                    double w = 0.5;
                    if (std::abs(T - Tn) > 1.0e-10) w = (Tf - Tn) / (T - Tn);
                    w = std::clamp(w, 0.0, 1.0);
                    // The implicit share cnoad goes to the matrix and the rest uses Tf directly.
                    // Continuing with F = 100 and cnoad = 0.5, the diagonal gains 15, the
                    // neighbour 35, and the right-hand side loses 650.
                    f.diag(m) += cnoad * w * F;
                    if (a.icbund[nb] > 0) {
                        const std::size_t p = std::size_t(base - 1 + slot);
                        a.SA[p] += cnoad * (1.0 - w) * F;
                        // The column index is written here as well, since the conduction step may
                        // have skipped this slot.
                        a.IA[p] = a.nbr[std::size_t(SLOT_NBR[slot]) * n + m];
                    } else {
                        // A fixed neighbour has no unknown, so its known temperature moves to the
                        // right-hand side.
                        a.rhs[m] -= cnoad * (1.0 - w) * F * a.told[nb];
                    }
                    a.rhs[m] -= (1.0 - cnoad) * F * Tf;
                }
                // A fixed-pressure cell that is a temperature unknown gives
                // the phase its fixed pressure takes out of the model away
                // at its own temperature, else the heat carried in would
                // be lost from the balance.
                if (ib[m] < 0 && net_in > 0.0) f.diag(m) -= net_in * cp(m);
            }
}

// Steps 7 to 9: drains, rivers, head-dependent boundaries.
void list_package_terms(State& st, PropertyTables& pt, const HeatFrame& f) {
    const HeateqArgs& a = f.a;
    const STEUERCOM& sc = f.sc;
    const int NT = f.NT;
    // Record length of the drain, river and boundary lists: seven values plus one per component.
    const std::size_t LL = std::size_t(NT) + 7;
    auto list_cell = [&](std::span<const double> r, std::size_t& m) {
        // The sign of the layer number is a flag, which the head-dependent boundaries use below to
        // mark a gas entry.
        const int lay = std::abs(int(r[0])), row = int(r[1]), col = int(r[2]);
        // Records that point outside the grid are skipped without a message.
        if (lay < 1 || row < 1 || col < 1 || lay > sc.NLAY || row > sc.NROW || col > sc.NCOL)
            return false;
        m = (std::size_t(lay - 1) * f.nrow + std::size_t(row - 1)) * f.ncol + std::size_t(col - 1);
        return a.ibound[m] != 0 && a.icbund[m] > 0;
    };
    if (st.PAKETCOM.DRAINON && sc.NDRAIN > 0)
        for (int d = 0; d < sc.NDRAIN; ++d) {
            const std::span<const double> r = a.drn.subspan(std::size_t(d) * LL, LL);
            std::size_t m = 0;
            // Drains can only remove heat, at the cell's own temperature.
            if (list_cell(r, m) && r[5] < 0.0) f.diag(m) += r[5] * rcl(st, pt, f, m);
        }
    if (st.PAKETCOM.RIVERON)
        for (int d = 0; d < sc.NRIVER; ++d) {
            const std::span<const double> r = a.riv.subspan(std::size_t(d) * LL, LL);
            std::size_t m = 0;
            if (!list_cell(r, m)) continue;
            const double q = r[6];
            // River component values start at index 7 and the last is the temperature: with NT = 3
            // they fill 7 to 9. Inflow uses the river's own temperature and composition for the
            // density, while the heat capacity is the cell's.
            if (q > 0.0)
                a.rhs[m] -= q * r[std::size_t(6 + NT)] *
                            rholp(st, pt, a.pnew[m], r.subspan(7, std::size_t(NT))) *
                            cpcell(st, pt, NT, a.pnew, cell_of(m), a.ccur_all, f.cpl);
            else
                f.diag(m) += q * rcl(st, pt, f, m);
        }
    if (st.PAKETCOM.GHBON)
        for (int d = 0; d < sc.NBOUND; ++d) {
            const std::span<const double> r = a.ghb.subspan(std::size_t(d) * LL, LL);
            std::size_t m = 0;
            if (!list_cell(r, m)) continue;
            // Boundary records hold the rate one place earlier than river records, so their
            // component values start at 6 and the temperature sits at 5 + NT.
            const double q = r[5], Tb = r[std::size_t(5 + NT)];
            if (r[0] < 0.0) {
                // Gas entries count only when GASLIST holds the temperature component at its own
                // place. Their heat uses the constant CPGASBOUND without a density factor.
                if (st.KOMPLIST.GASLIST[std::size_t(NT - 1)] != NT) continue;
                if (q <= 0.0) f.diag(m) += q * f.sd.CPGASBOUND;
                else a.rhs[m] -= q * Tb * f.sd.CPGASBOUND;
            } else if (q > 0.0) {
                a.rhs[m] -= q * Tb * rholp(st, pt, a.pnew[m], r.subspan(6, std::size_t(NT))) *
                            cpcell(st, pt, NT, a.pnew, cell_of(m), a.ccur_all, f.cpl);
            } else {
                f.diag(m) += q * rcl(st, pt, f, m);
            }
        }
}

// Step 10: the latent heat of freezing pore water as storage. A cell in
// phase change takes an apparent capacity a thousand times its row's
// diagonal, which holds it near T_f while its content takes the heat.
void freezing_storage(const HeatFrame& f) {
    const HeateqArgs& a = f.a;
    const double dt = f.dt;
    for (std::size_t m = 0; m < f.n; ++m) {
        if (a.icbund[m] <= 0) continue;
        double G = 0.0;
        if (a.ice_hold[m] == 1) {
            // Scaled by the diagonal as it stands now, so this step has to follow all others that
            // change it. With a diagonal of -50 and dt = 10, G is 500000 and the diagonal becomes
            // -50050.
            G = 1.0e3 * std::abs(f.diag(m)) * dt;
            f.diag(m) -= G / dt;
            a.x0[m] = a.tfrozen[m];
        }
        a.ice_gain[m] = G;
        // The G part balances the enlarged diagonal at tfrozen, which draws the solution there.
        // The change in ice content enters for each active cell, held or not.
        a.rhs[m] += (a.ice[m] - a.ice_old[m] - (G != 0.0 ? G * a.tfrozen[m] : 0.0)) / dt;
    }
}

}  // namespace

// The order matters: face temperatures precede the cell loop, which may alter `told`; the row
// structure needs the conductances of that loop and sets the row pointers that advection uses;
// freezing comes last because it scales with the finished diagonal.
void HEATEQ(State& st, PropertyTables& pt, const HeateqArgs& a) {
    const HeatFrame f(st, a);
    clear_system(st, a);                    // 1.
    old_level_face_temperatures(st, pt, f);  // 2.
    cell_terms(st, pt, f);                  // 3.
    row_structure(f);                       // 4.
    // 5. Advection by the liquid, then by the gas.
    if (f.liquid_on) phase_advection(st, pt, f, 0);
    if (f.gas_on) phase_advection(st, pt, f, 1);
    // 6. Wells, heat wells and probe wells.
    if (st.PAKETCOM.WELLON && f.sc.NWELLS > 0) heat_well_step(st, pt, a);
    list_package_terms(st, pt, f);  // 7 to 9.
    if (!a.ice.empty()) freezing_storage(f);  // 10.
}

}  // namespace brisol
