// Per-cell property update. The thermal addition B = P10 w^3/(12 P8)/KF is
// formed with the permeability in m² and needs P8 > 0; the vertical
// conductance of a pair is 1/(a + b) with a, b the half-cell resistances.
#include "brisol/control/cell_property_update.h"

#include <algorithm>
#include <cmath>

#include "brisol/control/porosity_change.h"
#include "brisol/model/property_records.h"
#include "brisol/model/well_record.h"
#include "brisol/properties/liquid_properties.h"
#include "common/constants.h"
#include "common/stop.h"

namespace brisol {

namespace {

// Fractured permeability spreads log-linearly from a well's cell over the
// radius R = P(13): in its layer for a vertical well, along its column for a
// horizontal one. Cells and wells with K <= 0 have no logarithm: skipped.
void spread_around_wells(State& state) {
    const auto& sc = state.STEUERCOM;
    auto& f = state.FELDDESK;
    const std::size_t n = std::size_t(sc.NCELL);
    const std::size_t layer = std::size_t(sc.NROW) * std::size_t(sc.NCOL);
    const double R = state.STEUERZUS.PTFVALUE[12];
    const WellFields wf{sc.N_comptot};
    const auto cell = [&](int k, int i, int j) {
        return std::size_t(k - 1) * layer + std::size_t(i - 1) * std::size_t(sc.NCOL) +
               std::size_t(j - 1);
    };
    // The result falls from Kw at d = 0 to the cell's own K at d = R: with K = 1e-15, Kw = 1e-13
    // and d = R/2 the logarithm lies halfway and gives 1e-14. std::max keeps K where the well's
    // cell is the less permeable one, so spreading never lowers a cell.
    const auto raise = [&](std::size_t cc, double d, double Kw) {
        double& K = f.PERM[cc];
        if (K <= 0.0) return;
        K = std::max(K, std::exp(std::log(K) + (1.0 - d / R) * (std::log(Kw) - std::log(K))));
    };
    for (int w = 1; w <= sc.NWELLS; ++w) {
        const int k = std::abs(int(wf.at(f.WELLLIST, w, WellFields::WLAY)));
        const int i = std::abs(int(wf.at(f.WELLLIST, w, WellFields::WROW)));
        const int j = std::abs(int(wf.at(f.WELLLIST, w, WellFields::WCOL)));
        // The abs above drops the sign of a stored index; this range check must come before
        // cell(), which forms an array position without checking.
        if (k < 1 || k > sc.NLAY || i < 1 || i > sc.NROW || j < 1 || j > sc.NCOL) continue;
        const std::size_t cw = cell(k, i, j);
        const int fc = f.CELLCODES[2 * n + cw];
        // Kw is the current value, so a well whose cell was raised by an earlier well spreads that
        // raised value; where radii overlap, the order of the well list matters.
        const double Kw = f.PERM[cw];
        if (f.IBOUND[cw] == 0 || fc == 0 || fc >= 10000 || Kw <= 0.0) continue;
        if (wf.at(f.WELLLIST, w, wf.WHORI()) <= 0.0) {
            for (int ii = 1; ii <= sc.NROW; ++ii)
                for (int jj = 1; jj <= sc.NCOL; ++jj) {
                    const std::size_t cc = cell(k, ii, jj);
                    if (cc == cw || f.IBOUND[cc] == 0) continue;
                    const double d = std::hypot(f.DELR[std::size_t(jj - 1)] - f.DELR[std::size_t(j - 1)],
                                                f.DELC[std::size_t(ii - 1)] - f.DELC[std::size_t(i - 1)]);
                    if (d < R) raise(cc, d, Kw);
                }
        } else {
            for (int kk = 1; kk <= sc.NLAY; ++kk) {
                const std::size_t cc = cell(kk, i, j);
                if (cc == cw || f.IBOUND[cc] == 0) continue;
                const double d = std::fabs(f.ZCENTRE[cc] - f.ZCENTRE[cw]);
                if (d < R) raise(cc, d, Kw);
            }
        }
    }
}

}  // namespace

// Works on blocks of n cells: PERM holds the working K, the reference K0, the pressure factor A
// and the thermal addition B. In each active cell K is rebuilt from K0, so changes do not pile up
// in K from call to call, while A and B stay stored until a condition below sets them again.
// Layers are the outermost loop because the vertical conductance needs the finished K of the layer
// above.
void cell_property_update(State& state) {
    flow_inputs_changed(state);  // permeabilities, porosities and leakances change
    auto& sc = state.STEUERCOM;
    auto& f = state.FELDDESK;
    auto& zu = state.STEUERZUS;
    PropertyTables& pt = *state.properties;
    const std::string& opts = state.STEUERZUS.PTFOPTIONS;
    const auto has = [&](char c) { return opts.find(c) != std::string::npos; };
    const std::size_t n = std::size_t(sc.NCELL);
    VERIFY(f.RPDOM.size() >= n, "cell property update: rock-type domains not held per cell");
    VERIFY(f.sc1_per_cell && f.sc2_per_cell && f.porosity_per_cell,
           "cell property update: storage or porosity not held per cell");
    VERIFY(!f.leakance_per_layer, "cell property update: the leakance is held one value a layer");
    const std::size_t layer = std::size_t(sc.NROW) * std::size_t(sc.NCOL);
    // Temperature is the last component of CONC: with N_comptot = 3 its block starts at 2n. The
    // max keeps the offset at 0 when there are no components.
    const std::size_t tslice = std::size_t(std::max(sc.N_comptot - 1, 0)) * n;
    const auto& P = zu.PTFVALUE;  // P[i - 1] is P(i)
    const bool gasblock = sc.NPhase > 0 && f.IBOUND.size() >= 2 * n;
    for (int k = 1; k <= sc.NLAY; ++k)
        for (int i = 1; i <= sc.NROW; ++i)
            for (int j = 1; j <= sc.NCOL; ++j) {
                const std::size_t x = std::size_t(k - 1) * layer +
                                      std::size_t(i - 1) * std::size_t(sc.NCOL) +
                                      std::size_t(j - 1);
                state.ZEITCOM.CELLNO = int(x) + 1;
                double& K = f.PERM[x];
                const double K0 = f.PERM[n + x];
                double& A = f.PERM[2 * n + x];
                double& B = f.PERM[3 * n + x];
                const int FC = f.CELLCODES[2 * n + x];
                if (f.IBOUND[x] != 0) {
                    // Code 0 drops any earlier opening and takes storage back from the second
                    // block of SC2; codes from 10000 on restore K alone and leave A and B as they
                    // are.
                    if (FC == 0) {
                        A = 1.0, B = 0.0, K = K0;
                        f.SC2[x] = f.SC2[n + x];
                    } else if (FC >= 10000) {
                        K = K0;
                    } else {
                        const double T = sc.IHEAT > 0 ? f.CONC[tslice + x] : 0.0;
                        // Positive when the cell is colder than its value in the second block of
                        // STRT. Without heat transport the large negative number stands in for a
                        // difference, so that the thermal threshold P(9) is not passed.
                        const double dT = sc.IHEAT > 0 ? f.STRT[n + x] - T : -1e10;
                        // The pressure that can open the cell is the highest of its own phases and
                        // of the active lateral neighbours in the same layer, so a cell beside a
                        // high-pressure one can open before its own pressure has risen.
                        double pmax = sc.NPhase == 1 ? f.PGAS[x] : f.HNEW[x];
                        if (sc.NPhase >= 2) pmax = std::max(pmax, f.PGAS[x]);
                        const auto neighbour = [&](int ii, int jj) {
                            if (ii < 1 || ii > sc.NROW || jj < 1 || jj > sc.NCOL) return;
                            const std::size_t y = std::size_t(k - 1) * layer +
                                                  std::size_t(ii - 1) * std::size_t(sc.NCOL) +
                                                  std::size_t(jj - 1);
                            if (f.IBOUND[y] > 0) pmax = std::max(pmax, f.HNEW[y]);
                        };
                        neighbour(i - 1, j), neighbour(i + 1, j), neighbour(i, j - 1),
                            neighbour(i, j + 1);
                        const double fk = (FC < 100 || (FC >= 1000 && FC <= 1099)) ? 1.0 : P[10];
                        if (FC >= 1000 && state.ZEITCOM.PORCOUNT == -1 &&
                            (f.IBOUND[x] > 0 || (gasblock && f.IBOUND[n + x] > 0))) {
                            // The call gets copies of the cell number, the indices and P(12), so
                            // the loop counters and the parameter table cannot be changed by it.
                            int c = int(x) + 1, kk = k, ii = i, jj = j;
                            double m = P[11];
                            PORCHANGE(state, c, kk, ii, jj, f.SC2, m, f.HNEW, f.HOLD, f.PGAS,
                                      f.FELD032, f.SWAT, f.FELD027, f.SC1, f.DXCELL, f.DYCELL,
                                      f.CONC, f.RPDOM);
                        }
                        const double KF = fk * K0;
                        const double z = f.ZCENTRE[x];
                        // With NPhase = 0 STRT counts as a head: 1000 m above the cell centre at
                        // 1000 kg/m³ gives about 9.9e6 Pa, or 99 bar. Otherwise STRT is taken as
                        // the pressure itself. Both pressures are in bar from here on, as P(2),
                        // P(3) and P(5) must be.
                        double pS = sc.NPhase == 0
                                        ? (f.STRT[x] - z) * common::GRAVITY *
                                                  rhol(state, pt, f.HNEW, int(x) + 1, f.CONC) +
                                              common::ATMOSPHERIC_PRESSURE
                                        : f.STRT[x];
                        pS /= common::PA_PER_BAR;
                        pmax /= common::PA_PER_BAR;
                        const double dz = P[0] - z;
                        const double p4 = P[3] > 0.0 ? P[3] : 1.0;
                        if (has('p') && FC > 0 && KF > 0.0 && !(FC == 100 && has('k'))) {
                            const double cp = pS > pmax ? std::exp(-P[5] * (pS - pmax)) : 1.0;
                            // The opening pressure is the larger of the initial pressure and a
                            // limit growing with depth below P(1): P(2) = 1, P(3) = 0.15 and dz =
                            // 2000 give 302 bar.
                            const double v = std::max(pS, P[1] + 1.0 + P[2] * dz);
                            const double co = (P[4] > 0.0 && pmax > v) ? (pmax - v) / P[4] : 1.0;
                            // With v = 302, pmax = 330 and P(5) = 10, co is 2.8 and the square
                            // makes A = 7.84 p4. At co <= 1 A is not touched, so an opened cell
                            // keeps its last factor when the pressure falls.
                            if (co > 1.0) A = co * co * p4 * cp;
                        }
                        if (has('t') && FC > 0 && FC != 100 && KF > 0.0 && dT > P[8] &&
                            P[6] > 0.0 && P[7] > 0.0) {
                            // dT = 50, P(7) = 1e-5 and P(8) = 1 give w = 5e-4, and with P(10) = 1
                            // the term before the division by KF is about 1.04e-11. Dividing by KF
                            // here cancels against K = KF * (A + B), so the thermal share of K
                            // does not depend on KF.
                            const double w = dT * P[6] * P[7];
                            B = P[9] * w * w * w / (12.0 * P[7]) / KF;
                        }
                        // The second block of SC2 keeps the largest storage value seen so far for
                        // code -2.
                        if (FC == -2) f.SC2[n + x] = std::max(f.SC2[n + x], f.SC2[x]);
                        K = KF * (A + B);
                    }
                }
                // Activity switch by freezing.
                if (sc.IHEAT > 0 && (FC == 0 || FC >= 10000)) {
                    const double T = f.CONC[tslice + x];
                    const double Tsw = f.TFREEZE[x];
                    // Holds the activity code of a cell switched off here, 0 if none. A negative
                    // value means that the gas phase was switched off too, and its magnitude is
                    // then the gas code.
                    int& saved = f.CELLCODES[3 * n + x];
                    int* gascode = gasblock ? &f.IBOUND[n + x] : nullptr;
                    double& lambda = f.DIFFUS[tslice + x];
                    const double lambda0 = f.DIFFUS[tslice + n + x];
                    if (FC == 0 && saved != 0) {
                        f.IBOUND[x] = std::abs(saved);
                        if (sc.NPhase >= 2 && saved < 0 && gascode) *gascode = -saved;
                        saved = 0;
                        ++zu.SWITCHCOUNT;
                        lambda = lambda0;
                    } else if (FC >= 10000 && f.CELLCODES[n + x] > 0 && T > -1000.0) {
                        if (sc.NPhase == 0) {
                            // One degree on each side of Tsw stops a cell from toggling: with Tsw
                            // = 0 it goes off below -1, comes back above 1 and stays as it is in
                            // between. Requiring a saved code keeps cells that are inactive for
                            // other reasons switched off.
                            if (T < Tsw - 1.0 && f.IBOUND[x] > 0) {
                                saved = f.IBOUND[x], f.IBOUND[x] = 0, ++zu.SWITCHCOUNT;
                            } else if (T > Tsw + 1.0 && f.IBOUND[x] == 0 && saved > 0) {
                                f.IBOUND[x] = saved, saved = 0, ++zu.SWITCHCOUNT;
                            }
                        } else if (sc.NPhase >= 2) {
                            const int d = std::max(f.RPDOM[x], 1);
                            const double swres = pt.SATTAB.SWRES[std::size_t(d - 1)];
                            const double swgas = pt.SATTAB.SWGAS[std::size_t(d - 1)];
                            const double sw = f.SWAT[x];
                            // Only a cell with water above the residual saturation freezes; the
                            // gas phase is closed along with it only from the saturation swgas
                            // upwards.
                            if (T < Tsw - 1.0 && f.IBOUND[x] > 0 && sw > swres) {
                                saved = f.IBOUND[x];
                                f.IBOUND[x] = 0;
                                if (gascode && *gascode > 0 && sw >= swgas)
                                    saved = -*gascode, *gascode = 0;
                                ++zu.SWITCHCOUNT;
                            } else if (T > Tsw + 1.0 && f.IBOUND[x] == 0 && saved != 0) {
                                const bool negative = saved < 0;
                                f.IBOUND[x] = std::abs(saved);
                                if (gascode && *gascode == 0 && negative) *gascode = -saved;
                                saved = 0;
                                ++zu.SWITCHCOUNT;
                            }
                        }
                        const double V = f.FELD106[x];
                        if (V > 0.0) {
                            if (T < Tsw - 1.0)
                                lambda = std::max(1.0, std::min(std::exp(V), 1.4)) * lambda0;
                            else if (T > Tsw + 1.0)
                                lambda = lambda0;
                        }
                    }
                }
                // Vertical conductance between the cell above and this one.
                if (k >= 2) {
                    const std::size_t u = x - layer;
                    // VCONT[u] joins cell u to the one below it; a zero in the second block leaves
                    // the pair unchanged. Two cells 10 m thick with K = 1e-14 and 1e-13 have half
                    // resistances 5e14 and 5e13, which gives about 1.8e-15.
                    if (f.VCONT[n + u] != 0.0) {
                        const double a = f.PERM[u] > 0.0 ? 0.5 * f.THICK[u] / f.PERM[u] : 0.0;
                        const double b = K > 0.0 ? 0.5 * f.THICK[x] / K : 0.0;
                        f.VCONT[u] = a + b > 0.0 ? 1.0 / (a + b) : 0.0;
                    }
                }
            }
    // Runs after the loop, which would otherwise overwrite raised cells it had yet to visit. P(13)
    // > 0 also keeps the division by R defined.
    if (P[12] > 0.0 && state.PAKETCOM.WELLON && sc.NWELLS > 0) spread_around_wells(state);
}

}  // namespace brisol
