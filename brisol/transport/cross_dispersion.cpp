// DISPTENSOR. Directions: 0 rows (i), 1 columns (j), 2 layers (k); a face
// flow stored at a cell is the flow towards its neighbour of the next higher
// index. Cells whose values vary by no more than EPS x CREF / 100 within their
// 3 x 3 x 3 block carry no cross flow.
#include "brisol/transport/cross_dispersion.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "brisol/properties/cell_helpers.h"

namespace brisol {

namespace {

// Harmonic mean of two dispersivities or ratios; 0 when either is not positive.
double harmonic(double a, double b) { return a > 0 && b > 0 ? 2 * a * b / (a + b) : 0.0; }

}  // namespace

// A code of 1050 is left out at levels 2 and 3, a code of 150 at level 3 alone. Any other level
// leaves out nothing, and negative codes pass here, so callers test for them separately.
bool level_gated(const State& state, int sup, int level) {
    return (level == 3 && sup > 100) ||
           (state.SCHALTER.DISPLETTER != 'i' && level == 2 && sup > 1000);
}

// Works cell by cell because the level in DISPTENSOR is tested against a cell's own code alone:
// leaving a cell out does not alter the terms of its neighbours, which still read its values and
// flows. The totals fixin, fixout and runmax are not recomputed here.
void CROSSREGATE(const State& state, std::span<const int> ICB, std::span<const int> SUP,
                 std::span<double> IMPL, std::span<double> RHS, double theta, int from, int level) {
    const std::size_t n = std::size_t(state.STEUERCOM.NCELL);
    for (std::size_t m = 0; m < n; ++m) {
        if (ICB[m] <= 0 || SUP[m] < 0) continue;
        // Cells already left out at `from` hold zero terms, so only the newly excluded ones are
        // rewritten.
        if (!level_gated(state, SUP[m], level) || level_gated(state, SUP[m], from)) continue;
        // DISPTENSOR's gated cell: N = 0, on a right-hand side it cleared.
        IMPL[m] = theta * 0.0;
        // Assigned, not subtracted: anything besides the cross term that was added to RHS in the
        // meantime would be lost.
        RHS[m] = 0.0 + (1 - theta) * 0.0;
    }
}

// Each cell is evaluated on its own from the six faces around it, so an interior face is computed
// once from either side. fixin and fixout restart at zero with each call, whereas runmax carries
// on from the caller's value.
void DISPTENSOR(State& state, const CrossDispersionFields& f, std::span<double> IMPL,
                std::span<double> RHS, double& fixin, double& fixout, int iter, double theta,
                double& runmax, bool temperature, int q, int level,
                const DensityFunction& density) {
    const STEUERCOM& sc = state.STEUERCOM;
    const std::array<int, 3> dim = {sc.NROW, sc.NCOL, sc.NLAY};
    const std::array<std::span<const double>, 3> flow = {f.QROW, f.QCOL, f.QLAY};
    const std::array<std::span<const double>, 3> size = {f.DI, f.DJ, f.DK};
    fixin = fixout = 0.0;
    // EPS acts as a percentage of CREF: EPS = 1 and CREF = 50 give a threshold of 0.5. q counts
    // from 1.
    const double t = state.STOFFDAT.EPS[std::size_t(q - 1)] * state.STOFFDAT.CREF[std::size_t(q - 1)] / 100;
    using Pos = std::array<int, 3>;  // i, j, k from 1
    auto inside = [&](const Pos& p) {
        for (int d = 0; d < 3; ++d)
            if (p[d] < 1 || p[d] > dim[d]) return false;
        return true;
    };
    auto at = [&](const Pos& p) {
        return std::size_t(p[1] - 1) + std::size_t(p[0] - 1) * std::size_t(sc.NCOL) +
               std::size_t(p[2] - 1) * std::size_t(sc.NCOL) * std::size_t(sc.NROW);
    };
    auto shifted = [](Pos p, int d, int s) {
        p[d] += s;
        return p;
    };
    for (int k = 1; k <= sc.NLAY; ++k)
        for (int i = 1; i <= sc.NROW; ++i)
            for (int j = 1; j <= sc.NCOL; ++j) {
                const Pos pc = {i, j, k};
                const std::size_t n = at(pc);
                // Inactive, fixed and suppressed cells keep whatever IMPL and RHS held before the
                // call.
                if (f.ICB[n] <= 0 || f.SUP[n] < 0) continue;
                const double cc = f.C[n];
                bool gated = cc <= 0 || level_gated(state, f.SUP[n], level);
                if (!gated) {
                    bool varies = false;
                    for (int dk = -1; dk <= 1 && !varies; ++dk)
                        for (int di = -1; di <= 1 && !varies; ++di)
                            for (int dj = -1; dj <= 1 && !varies; ++dj) {
                                const Pos p = {i + di, j + dj, k + dk};
                                if (!inside(p)) continue;
                                const std::size_t m = at(p);
                                // Fixed neighbours do not count as variation; a cell that differs
                                // from them alone stays gated.
                                if (f.ICB[m] > 0 && f.SUP[m] >= 0 && std::abs(cc - f.C[m]) > t)
                                    varies = true;
                            }
                    gated = !varies;
                }
                double N = 0.0;
                if (!gated) {
                    std::array<double, 6> area{};  // row-, row+, col-, col+, lay-, lay+
                    double volume = 0.0;
                    FACEVAL6(state, i, j, k, f.DI, f.DJ, f.DK, area[0], area[1], area[2], area[3],
                             area[4], area[5], volume, {}, {}, {}, {}, 1);
                    const int cell = int(n) + 1;
                    const double rc = density(f.P, cell, f.CALL);
                    for (int d = 0; d < 3; ++d) {
                        std::array<double, 2> F{};  // lower and upper face
                        for (int side = 0; side < 2; ++side) {
                            const int s = side == 0 ? -1 : 1;
                            const Pos pn = shifted(pc, d, s);
                            if (!inside(pn)) continue;
                            const std::size_t m = at(pn);
                            // A fixed neighbour (code < 0) still gives a face flow; an inactive
                            // one leaves F at 0.
                            if (f.ICB[m] == 0 || f.SUP[m] < 0) continue;
                            const double A = area[std::size_t(2 * d + side)];
                            // The flow is stored at the lower-index cell of the face: the
                            // neighbour for the lower face, this cell for the upper one.
                            const double qn = flow[d][side == 0 ? m : n];
                            const double vn = A > 0 ? qn / A / rc : 0.0;
                            std::array<double, 3> v{};
                            v[d] = vn;
                            for (int e = 0; e < 3; ++e) {
                                if (e == d) continue;
                                const double sum_area = area[std::size_t(2 * e)] + area[std::size_t(2 * e + 1)];
                                double S = flow[e][n];
                                if (pc[e] > 1)
                                    S += flow[e][m] + flow[e][at(shifted(pc, e, -1))] +
                                         flow[e][at(shifted(pn, e, -1))];
                                // S sums four face flows but sum_area covers two faces, hence the
                                // 0.5: four flows q through faces of area A give 0.5 * 4q / 2A = q
                                // / A.
                                v[e] = sum_area > 0 ? 0.5 * S / sum_area / rc : 0.0;
                            }
                            const double vabs = vabs3(v[0], v[1], v[2]);
                            const double aL = harmonic(f.ALL[n], f.ALL[m]);
                            const double aT = harmonic(f.ALT[n], f.ALT[m]);
                            const double cn = f.C[m];
                            const double sc_n = size[d][n], sn_n = size[d][m];
                            // Linear interpolation to the face, so the smaller cell, whose centre
                            // is nearer, weighs more: sizes 1 (here) and 3 (neighbour) give (cn +
                            // 3 cc) / 4.
                            const double cf = (sc_n * cn + sn_n * cc) / (sc_n + sn_n);
                            double sumflow = 0.0;
                            for (int e = 0; e < 3; ++e) {
                                if (e == d) continue;
                                double r = 0.0;
                                // Across a layer face the two cells lie in different layers, so
                                // their vertical ratios are averaged; otherwise both share layer k
                                // and the ratio depends on whether e is vertical.
                                if (d == 2)
                                    r = harmonic(f.TRPV[std::size_t(k - 1)], f.TRPV[std::size_t(pn[2] - 1)]);
                                else
                                    r = e == 2 ? f.TRPV[std::size_t(k - 1)] : f.TRPT[std::size_t(k - 1)];
                                const double Cd = (aL - r * aT) * vn * v[e] / vabs * A;
                                // Value at an end of the face: along the diagonal from `diag` to `other`.
                                auto end_value = [&](const Pos& diag, std::size_t other) {
                                    // Without a usable diagonal cell the end takes the face value,
                                    // so two such ends cancel to a zero gradient.
                                    if (!inside(diag) || f.ICB[at(diag)] == 0) return cf;
                                    const std::size_t a = at(diag);
                                    const double da = 0.5 * std::hypot(size[d][a], size[e][a]);
                                    const double db = 0.5 * std::hypot(size[d][other], size[e][other]);
                                    return (f.C[a] * db + f.C[other] * da) / (da + db);
                                };
                                double cplus = 0.0, cminus = 0.0;
                                // The sign of Cd picks the pair of cells interpolated at each end;
                                // in both branches cplus belongs to the higher-index end along e
                                // and cminus to the lower.
                                if (Cd > 0) {
                                    cminus = end_value(shifted(pn, e, -1), n);
                                    cplus = end_value(shifted(pc, e, 1), m);
                                } else {
                                    cplus = end_value(shifted(pn, e, 1), n);
                                    cminus = end_value(shifted(pc, e, -1), m);
                                }
                                sumflow += Cd * (cplus - cminus) / size[e][n];
                            }
                            const double rn = density(f.P, int(m) + 1, f.CALL);
                            double Fface = 0.5 * (rc + rn) * sumflow;
                            // Turns the mass-based flow into a heat flow; CP is read for
                            // temperature alone.
                            if (temperature) Fface *= 0.5 * (f.CP[n] + f.CP[m]);
                            F[std::size_t(side)] = Fface;
                        }
                        const Pos lo = shifted(pc, d, -1), hi = shifted(pc, d, 1);
                        const bool lo_fixed = inside(lo) && f.ICB[at(lo)] < 0;
                        const bool hi_fixed = inside(hi) && f.ICB[at(hi)] < 0;
                        const double qlo = inside(lo) ? flow[d][at(lo)] : 0.0;
                        const double qhi = inside(hi) ? flow[d][n] : 0.0;
                        // Where the phase flows into a fixed cell, the face copies the opposite
                        // one, so this direction adds nothing to N. This must precede the totals
                        // below, which use the replaced values.
                        if (qlo < 0 && lo_fixed) F[0] = F[1];
                        if (qhi > 0 && hi_fixed) F[1] = F[0];
                        N += F[0] - F[1];
                        // Signs run opposite to N: F[0] = -2 at a fixed lower cell adds 2 to fixin
                        // but lowers N by 2. fixin thus gathers non-negative amounts and fixout
                        // non-positive ones.
                        if (lo_fixed) (F[0] <= 0 ? fixin : fixout) += -F[0];
                        if (hi_fixed) (F[1] > 0 ? fixin : fixout) += F[1];
                    }
                }
                IMPL[n] = theta * N;
                // The explicit share enters once; repeating it in later iterations would count it
                // again. IMPL is overwritten each time. With theta = 0.5, N = 4 and RHS = 0, both
                // become 2 and runmax sees 4.
                if (iter == 1) RHS[n] += (1 - theta) * N;
                runmax = std::max(runmax, std::abs(RHS[n] + theta * N));
            }
}

}  // namespace brisol
