// Conduction links of the ring-pipe grid. Links are summed as resistances
// (K/W) and handed on as conductances (W/K). Ring-region radial links run
// from cell centre to cell centre; the cells below the probe bottom are
// ground cells with the ground formulas.
#include "calvex/ringpipe/ring_pipe_links.h"

#include <algorithm>
#include <cmath>

#include "calvex/ringpipe/ring_pipe_assembly.h"
#include "calvex/ringpipe/ring_pipe_fluid.h"
#include "calvex/ringpipe/ring_pipe_link_index.h"
#include "calvex/ringpipe/ring_pipe_numbering.h"
#include "common/one_based.h"

namespace calvex::ringpipe {
using common::at;

namespace {

// x / lambda, or nothing when the conductivity is not positive.
double over(double x, double lambda) { return lambda > 0.0 ? x / lambda : 0.0; }

// Bundles what both region passes need. It holds references to the caller's records and arrays and
// must not outlive them; its const methods still give write access to the links.
struct Grid {
    const EWSCOMR& r;
    RingPipeArrays& a;
    GridIndex g;
    LinkIndex L;
    FlrecView f;
    Grid(const EWSCOMR& rr, RingPipeArrays& aa) : r(rr), a(aa), g(rr), L(rr), f(aa.flrec(rr.kma)) {}

    double cell(const std::vector<double>& v, int i, int k) const { return v[g.cell(i, k)]; }
    // Ring 1 is one full-circle cell stored at j = 1, so whatever angle is asked for there is
    // mapped to that entry.
    int ring_flag(int j, int i, int k) const { return a.IFAUS[g.ring(i == 1 ? 1 : j, i, k)]; }
    double ring_T(int j, int i, int k) const { return a.TAUSIT[g.ring(i == 1 ? 1 : j, i, k)]; }
    double TGEFR(int k) const { return a.TGEFR[at(k)]; }
    // Ground conductivity of (i,k) at T; `at_equal` counts T = TGEFR(k') as frozen.
    double lambda(int i, int k, double T, int kf, bool at_equal) const {
        // The conductivities belong to cell (i,k), but the threshold is that of layer kf. With
        // TGEFR = 0 and T = 0 the result is LAMF when at_equal is set and LAMU when it is not.
        const bool frozen = at_equal ? TGEFR(kf) >= T : TGEFR(kf) > T;
        return frozen ? cell(a.LAMF, i, k) : cell(a.LAMU, i, k);
    }
    double area(int i, int k) const {
        // The factor pi is left out here; vertical() puts it back.
        const double ro = cell(a.RAUSS, i, k), ri = ro - cell(a.DRAD, i, k);
        return ro * ro - ri * ri;
    }
    double& ring_link(int j, int i, int k, int s) const { return a.LKAUS[L.ring(j, i, k, s)]; }
};

// Vertical resistance between two stacked cells of areas LA, LB (multiples of pi).
double vertical(double PI, double dzA, double dzB, double dA, double dB, double LA, double LB,
                double M) {
    // Two half cells in series on one denominator: 0.5*dzA/(PI*LA*dA*M) + 0.5*dzB/(PI*LB*dB*M).
    // Heights of 2, areas of 1, conductivities of 2 and M = 1 give 1/pi. A zero area, conductivity
    // or M makes the denominator zero, and the returned 0 means no link.
    const double den = PI * dA * LA * LB * dB * M;
    return den > 0.0 ? 0.5 * (dzB * dA * LA + dzA * LB * dB) / den : 0.0;
}

void ring_region(const Grid& G) {
    const EWSCOMR& r = G.r;
    RingPipeArrays& a = G.a;
    const FlrecView& f = G.f;
    const double PI = r.PI;
    // The links are cleared in a pass of their own because a ring-pipe cell also adds its pipe
    // term to links of its neighbours. Clearing cell by cell in the main loop could wipe a term
    // that was added early.
    for (int i = 1; i <= r.IRING; ++i)
        for (int k = 1; k <= r.kma; ++k)
            for (int j = 1; j <= r.JMA; ++j)
                for (int s = 1; s <= 3; ++s) G.ring_link(j, i, k, s) = 0.0;

    for (int i = 1; i <= r.IRING; ++i) {
        for (int k = 1; k <= r.kma; ++k) {
            const bool fluid = k <= r.kmai[at(i)];
            const double RA = G.cell(a.RAUSS, i, k), RM = G.cell(a.RMITTE, i, k);
            const double DR = G.cell(a.DRAD, i, k), DZ = G.cell(a.DZ, i, k);
            int count = 0;
            for (int j = 1; j <= r.JMA; ++j) {
                // Every njrohr-th angle holds a pipe: with JMA = 12 and njrohr = 3 these are j =
                // 3, 6, 9 and 12. The count moves on before inactive cells are skipped, so it
                // stays in step with j.
                const bool pipe = ++count == r.njrohr;
                if (pipe) count = 0;
                if (G.ring_flag(j, i, k) == 0) continue;
                const double t = a.PHIANT[at(j)];
                const double T = G.ring_T(j, i, k);
                const double l = G.lambda(i, k, T, k, false);
                const bool outer_is_ring = i < r.IRING;
                // Beyond ring IRING the neighbour is a single cell without angles, so its flag and
                // temperature are read through the outer index.
                const int nflag = outer_is_ring ? G.ring_flag(j, i + 1, k) : a.IFAUS[G.g.cell(i + 1, k)];
                const double Tn = outer_is_ring ? G.ring_T(j, i + 1, k) : a.TAUSIT[G.g.cell(i + 1, k)];
                const double ln = G.lambda(i + 1, k, Tn, k, false);
                const double RMn = G.cell(a.RMITTE, i + 1, k);
                // This is 2*pi times the mean height of both cells times the angle share t, the
                // divisor of the radial terms. Two heights of 2 with t = 0.25 give pi.
                const double o = PI * t * (G.cell(a.DZ, i + 1, k) + DZ);
                const bool ring_pipe = fluid && pipe && i == r.IRROHR;
                const double P = ring_pipe ? pipe_term(r, a, j, k) : 0.0;

                if (nflag != 0) {
                    double R = 0.0;
                    // Ground formula: from the cell centre to the shared face RA in this cell's
                    // conductivity, then on to the next centre in the neighbour's.
                    if (!fluid || i > r.NKOL) {
                        R = (over(std::log(RA / RM), l) + over(std::log(RMn / RA), ln)) / o;
                    } else if (i == r.IRROHR) {
                        R = over(std::log(RMn / RA), ln) / o;
                        if (pipe) {
                            // At a pipe angle the path starts on the pipe circle RRING instead of
                            // the cell centre, and it also crosses the pipe term.
                            R += over(std::log(RA / r.RRING), l) / o + P;
                            double& inner = G.ring_link(j, i - 1, k, 1);
                            // The inward link was summed when column i - 1 had its turn and now
                            // takes the same pipe term. A 0 there means no link and must stay 0,
                            // since adding P would create one.
                            if (inner > 0.0) inner += P;
                        } else {
                            R += over(std::log(RA / RM), l) / o;
                        }
                    } else if (i == r.NKOL - 1) {
                        R = over(std::log(RA / RM), l) / o +
                            over(std::log((pipe ? r.RRING : RMn) / RA), ln) / o;
                    } else if (i <= r.IZROHR) {
                        const double DRn = G.cell(a.DRAD, i + 1, k);
                        // The fluid adds no half cell of its own: the path is the inner half of
                        // the next cell, the pipe wall of thickness s and the film at RA.
                        R = over(std::log(RMn / (RMn - 0.5 * DRn)), ln) / o;
                        const double s = f(2, k, r.IZROHR), lw = f(17, k, r.IZROHR);
                        const double alpha = f(10, k, r.IZROHR);
                        if (lw > 0.0 && s > 0.0) R += std::log((s + RA) / RA) / lw / o;
                        if (alpha > 0.0) R += 1.0 / (alpha * RA * o);
                    }
                    G.ring_link(j, i, k, 1) += R;
                }

                if (k < r.kma && G.ring_flag(j, i, k + 1) != 0) {
                    const double DZb = G.cell(a.DZ, i, k + 1);
                    const double Tb = G.ring_T(j, i, k + 1);
                    const double Ak = G.area(i, k), Ab = G.area(i, k + 1);
                    double R = 0.0;
                    if (fluid && i == r.IZROHR) {
                        const auto column = [&](int kk, double wall_share) {
                            const double s = f(2, kk, i), R0 = G.cell(a.RAUSS, i, kk);
                            const double Ai = G.area(i, kk);
                            const double wall = (R0 + wall_share * s) * (R0 + wall_share * s) - R0 * R0;
                            const double LA = Ai + wall;
                            // Mean conductivity of fluid and pipe wall weighted by area: a fluid
                            // area of 3 at 0.6 and a wall area of 1 at 0.4 give (1.8 + 0.4) / 4 =
                            // 0.55.
                            return std::pair{LA, LA > 0.0 ? (f(3, kk, i) * Ai + f(17, kk, i) * wall) / LA : 0.0};
                        };
                        const auto [LA, dA] = column(k, 1.0);
                        const auto [LB, dB] = column(k + 1, 0.5);
                        // Vertically the column counts as one full circle, so j = 1 carries the
                        // whole link; M = 0 leaves the other angles without one.
                        R = vertical(PI, DZ, DZb, dA, dB, LA, LB, j == 1 ? 1.0 : 0.0);
                    } else if (fluid && i == r.IRROHR) {
                        const auto part = [&](int kk, double Tc, double Ai) {
                            double pipe_part = 0.0, ro = 0.0;
                            if (pipe) {
                                ro = f(7, kk, i) / 2.0;
                                const double ri = ro - f(2, kk, i);
                                pipe_part = f(3, kk, i) * ri * ri + f(17, kk, i) * (ro * ro - ri * ri);
                            }
                            const double ground = std::max(0.0, Ai - ro * ro) * t * G.lambda(i, kk, Tc, kk, true);
                            return Ai > 0.0 ? (pipe_part + ground) / Ai : 0.0;
                        };
                        R = vertical(PI, DZ, DZb, part(k, T, Ak), part(k + 1, Tb, Ab), Ak, Ab, t);
                    } else {
                        const double M = i == 1 ? (j == 1 ? 1.0 : 0.0) : t;
                        // Both cells are judged by the threshold of the upper layer k, and a
                        // temperature equal to it counts as frozen, unlike in the radial links.
                        R = vertical(PI, DZ, DZb, G.lambda(i, k, T, k, true), G.lambda(i, k + 1, Tb, k, true),
                                     Ak, Ab, M);
                    }
                    G.ring_link(j, i, k, 2) += R;
                }

                if (i > 1 && r.JMA > 1) {
                    // Each cell owns the link to the next angle, and the link of j = JMA closes
                    // the circle back to j = 1.
                    const int jn = j == r.JMA ? 1 : j + 1;
                    if (G.ring_flag(jn, i, k) != 0) {
                        const double dn = G.TGEFR(k) > G.ring_T(jn, i, k) ? G.cell(a.LAMF, i, k) : l;
                        const double arc = 2.0 * PI * RM;
                        const double F = DR * DZ;
                        // Two half arcs in series through the face DR * DZ. With arc = 3, both
                        // shares 0.25, both conductivities 2 and F = 0.1 this is (0.1875 + 0.1875)
                        // / 0.1 = 3.75 K/W.
                        double R = F > 0.0 ? (over(0.5 * t * arc, l) + over(0.5 * a.PHIANT[at(jn)] * arc, dn)) / F
                                           : 0.0;
                        if (ring_pipe) {
                            R += P;
                            // The pipe term also lies on the path to the previous angle. For j = 1
                            // that is the link of JMA, whose own part is added later, hence the +=
                            // below.
                            G.ring_link(j == 1 ? r.JMA : j - 1, i, k, 3) += P;
                        }
                        G.ring_link(j, i, k, 3) += R;
                    }
                }
            }
        }
    }
}

void outer_region(const Grid& G) {
    const EWSCOMR& r = G.r;
    RingPipeArrays& a = G.a;
    const double PI = r.PI;
    for (int k = 1; k <= r.kma; ++k) {
        for (int i = r.iringmax + 1; i <= r.ima; ++i) {
            const std::size_t c = G.g.cell(i, k);
            // Cleared before the flag test, so that a cell that has become inactive does not keep
            // the conductance of an earlier call.
            a.LKAUS[G.L.outer(i, k, 1)] = 0.0;
            a.LKAUS[G.L.outer(i, k, 2)] = 0.0;
            if (a.IFAUS[c] == 0) continue;
            const double l1 = G.lambda(i, k, a.TAUSIT[c], k, true);
            if (i < r.ima && a.IFAUS[G.g.cell(i + 1, k)] != 0) {
                const double l2 = G.lambda(i + 1, k, a.TAUSIT[G.g.cell(i + 1, k)], k, true);
                const double RA = a.RAUSS[c];
                a.LKAUS[G.L.outer(i, k, 1)] =
                    (over(std::log(RA / a.RMITTE[c]), l1) + over(std::log(G.cell(a.RMITTE, i + 1, k) / RA), l2)) /
                    (PI * (a.DZ[c] + G.cell(a.DZ, i + 1, k)));
            }
            if (k < r.kma && a.IFAUS[G.g.cell(i, k + 1)] != 0) {
                const std::size_t b = G.g.cell(i, k + 1);
                const double l2 = G.lambda(i, k + 1, a.TAUSIT[b], k, true);
                // The sum of both RMITTE * DRAD products stands for the mean of the two ring
                // areas, and l1 * l2 brings the two half heights to one denominator.
                const double D = 2.0 * PI * (a.RMITTE[c] * a.DRAD[c] + a.RMITTE[b] * a.DRAD[b]) * l1 * l2;
                a.LKAUS[G.L.outer(i, k, 2)] = D > 0.0 ? (a.DZ[b] * l1 + a.DZ[c] * l2) / D : 0.0;
            }
        }
    }
}

void reciprocal(const EWSCOMR& r, RingPipeArrays& a) {
    const LinkIndex L(r);
    const std::size_t n = std::min(a.LKAUS.size(), 2 * L.g.cells() + 3 * L.g.ring_cells());
    // Works in place, so it must run exactly once after both regions are summed; a second run
    // would turn the conductances back into resistances. A 0 stays 0 and still means no link.
    for (std::size_t p = 0; p < n; ++p)
        if (a.LKAUS[p] > 0.0) a.LKAUS[p] = 1.0 / a.LKAUS[p];
}

}  // namespace

double pipe_term(const EWSCOMR& r, RingPipeArrays& a, int j, int k) {
    const GridIndex g(r);
    const FlrecView f = a.flrec(r.kma);
    const int i = r.IRROHR;
    const std::size_t c = g.cell(i, k);
    const double t = a.PHIANT[at(j)];
    const double l = a.TGEFR[at(k)] > a.TAUSIT[g.ring(j, i, k)] ? a.LAMF[c] : a.LAMU[c];
    const double Do = f(7, k, i), s = f(2, k, i), lw = f(17, k, i), alpha = f(10, k, i);
    double P = 0.0;
    // The cell's share is replaced by a circle of equal area with radius sqrt(2 * DRAD * RMITTE *
    // t). For DRAD = 0.04, RMITTE = 0.08, t = 0.25 and Do = 0.04 the radius is 0.04, twice that of
    // the pipe, which gives ln 2. A circle smaller than the pipe would give a negative logarithm
    // and counts as 0.
    if (l > 0.0 && Do > 0.0)
        P += std::max(0.0, std::log(2.0 * std::sqrt(2.0 * a.DRAD[c] * a.RMITTE[c] * t) / Do)) / l;
    if (lw > 0.0 && Do - 2.0 * s > 0.0) P += std::log(Do / (Do - 2.0 * s)) / lw;
    if (alpha > 0.0 && Do / 2.0 - s > 0.0) P += 1.0 / (alpha * (Do / 2.0 - s));
    return P / (2.0 * r.PI * a.DZ[c]);
}

void ring_pipe_links(const EWSCOMR& r, RingPipeArrays& a) {
    const Grid G(r, a);
    ring_region(G);
    outer_region(G);
    reciprocal(r, a);
}

void TOPOW(State& state, RingPipeArrays& a, double DT, int IT, int& AKT, int ISTATUS, double inflow_cap) {
    EWSCOMR& r = state.ewscomr;
    // Late iterations keep the links, so that cells switching between frozen and unfrozen no
    // longer change the coefficients. With ITMAXR = 20 the last update is at iteration 15. AKT = 0
    // forces the update at each iteration, and the count below leaves it at 0.
    if (!(AKT > 0 && IT > std::max(r.ITMAXR - 5, 2))) {
        if (AKT > 0 && IT > 1) ++AKT;
        if (r.QSTRESS != 0.0) {
            FlrecView f = a.flrec(r.kma);
            const double m = r.MZIRK;
            // The two fluid columns carry the same rate with opposite signs, entered at the top
            // layer and at each column's own bottom layer. With QSTRESS = 0 these fields are left
            // as they are.
            for (const auto& [c, sign] : {std::pair{r.IKOLM, -1.0}, std::pair{r.IKOLP, 1.0}}) {
                f(18, 1, c) = f(6, 1, c) = sign * m;
                f(21, r.kmai[at(c)], c) = sign * m;
            }
        }
        WUEFLUIDR(state, a);
        ring_pipe_links(r, a);
    }
    // Numbering and assembly run in every call, also when the links are kept.
    number_ring_cells(r, a, state.units);
    RROHRZELLE(state, a, DT, ISTATUS, inflow_cap);
}

}  // namespace calvex::ringpipe
