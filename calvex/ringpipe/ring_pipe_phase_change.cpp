// Phase change of technology r. A freezing or thawing cell is held at the
// freezing temperature (its flag is negative, a fixed cell of the system)
// while the heat flowing in fills or empties its latent-heat store.
#include "calvex/ringpipe/ring_pipe_phase_change.h"

#include <algorithm>

#include "calvex/ringpipe/ring_pipe_link_index.h"
#include "common/constants.h"
#include "common/one_based.h"

namespace calvex::ringpipe {
using common::at;

namespace {

// Settles what a finished temperature step means for ice and pore water. One routine books the
// heat that surface ice cells pass down to layer 2 and switches those cells between held and free.
// The other walks the ground cells, sums the heat arriving from their neighbours and hands it to a
// common store routine, which may pin or release the cell. A store runs from 0 (thawed) down to a
// negative limit (fully frozen). Both routines need the new temperatures in TAUS and those of the
// step before in TAUSALT.
bool ground_cell(int flag) { return flag > 0 || flag == -999 || flag == -1000; }

constexpr double kFreezeShare = double(0.18611111f);  // latent heat per m3 of pore water, 3.6e9 J per 670 MJ

// Steps 1 to 5 of the store of one cell with new temperature Tn.
void store_step(int& flag, double& Tn, double To, double Tf, double Lmax, double& S, double Qin,
                double GENAU) {
    // A cell at or below freezing with its store at the limit is fully frozen, so a held cell is
    // released by making its flag positive. The next block does the same for a fully thawed one.
    if (Tn <= Tf && S <= Lmax) {
        S = Lmax;
        if (flag == -999) flag = 999;
        if (flag == -1000) flag = 1000;
    }
    if (Tn >= Tf && S >= 0.0) {
        S = 0.0;
        if (flag == -999) flag = 999;
        if (flag == -1000) flag = 1000;
    }
    // Crossing the freezing point with latent heat left to exchange pins the cell. Without pore
    // water Lmax is 0, the store stays 0 and neither branch applies.
    if (Tn < Tf && To >= Tf && S > Lmax) {
        flag = -999;
        Tn = Tf;
    } else if (Tn > Tf && To <= Tf && S < 0.0) {
        flag = -1000;
        Tn = Tf;
    }
    // Example with Lmax = -100: a cell pinned at S = 0 that receives -30 stays held at -30; a
    // further -80 gives -110, so the flag becomes 999 and the store is cut back to -100 below.
    if (flag == -999 || flag == -1000) {
        S += Qin;
        if (S < Lmax) flag = 999;
        if (S > 0.0) flag = 1000;
    }
    if (Tn < Tf - GENAU || S < Lmax) {
        S = Lmax;
    } else if (Tn > Tf + GENAU || S > 0.0) {
        S = 0.0;
    }
}

}  // namespace

void surface_ice_cells(EWSCOMR& r, RingPipeArrays& a, double DT, double& QEISSUM) {
    const GridIndex g(r);
    const double PI = r.PI;
    // Flow and area are totals of this step alone and are cleared even when there is no ice cell
    // to visit, whereas QEISSUM keeps growing.
    r.QEISP = 0.0;
    r.AEIS = 0.0;
    if (r.iringmax >= r.ima || r.kma < 2) return;
    for (int i = r.iringmax + 1; i <= r.ima; ++i) {
        const std::size_t top = g.cell(i, 1), low = g.cell(i, 2);
        int& flag = a.IFAUS[top];
        if (flag == -8888 && ground_cell(a.IFAUS[low])) {
            // Heat counts only downwards; a warmer layer 2 gives 0, not a negative flow.
            const double dT = std::max(0.0, a.TAUS[top] - a.TAUS[low]);
            const double Tf = a.TGEFR[1];
            const double l2 = a.TAUSALT[low] < Tf - double(0.1f) ? a.LAMF[low] : a.LAMU[low];
            // Two half cells in series. With both conductivities 2 and both heights 0.5 this gives
            // 8 / 2 = 4 W/(m2 K).
            const double G = 2.0 * l2 * a.LAMU[top] / (l2 * a.DZ[top] + a.LAMU[top] * a.DZ[low]);
            const double area = 2.0 * PI * a.RMITTE[low] * a.DRAD[low];
            double E = DT * area * dT * G / common::JOULE_PER_MWH;
            const double L = a.PORR[low] * PI * kFreezeShare * a.RMITTE[low] * a.DRAD[low] * a.DZ[low];
            // When layer 2 passed its freezing point during the step, the latent heat of its pore
            // water is added on freezing and taken off on thawing.
            if (a.TAUS[low] < Tf - r.GENAU && a.TAUSALT[low] > Tf) {
                E += L;
            } else if (a.TAUS[low] > Tf && a.TAUSALT[low] < Tf - r.GENAU) {
                E -= L;
            }
            QEISSUM += E;
            const double flow = DT > 0.0 ? E * common::JOULE_PER_MWH / DT : 0.0;
            r.QEISP += flow;
            r.AEIS += area;
            // A positive flag frees the cell, so its temperature can move from the next step on;
            // the other branch holds it again once it has warmed to TEISMAX.
            if (flow / area > 100.0) flag = 8888;
        } else if (flag == 8888 && ground_cell(a.IFAUS[low]) && a.TAUS[top] >= a.TEISMAX[at(i)]) {
            a.TAUS[top] = a.TEISMAX[at(i)];
            flag = -8888;
        }
    }
}

void freezing_and_thawing(const EWSCOMR& r, RingPipeArrays& a, double DT) {
    const GridIndex g(r);
    const LinkIndex L(r);
    const int IRING = r.IRING, JMA = r.JMA, kma = r.kma;
    const double PI = r.PI;
    const auto link = [&](std::size_t p) { return a.LKAUS[p]; };
    // The order of the loops affects the result: store_step may set TAUS of a cell back to Tf, and
    // cells visited later see that value as their neighbour.
    for (int k = 1; k <= kma; ++k) {
        const double Tf = a.TGEFR[at(k)];
        // The heat of one neighbour cell q through conductance G.
        const auto heat = [&](std::size_t q, double G) {
            // The neighbour counts with the mean of its old and new temperature, measured against
            // Tf because the cell itself is held there. Inactive neighbours give nothing.
            return a.IFAUS[q] != 0 ? ((a.TAUS[q] + a.TAUSALT[q]) / 2.0 - Tf) * G : 0.0;
        };
        for (int i = r.ima; i >= r.iringmax + 1; --i) {
            const std::size_t c = g.cell(i, k);
            double& Qin = a.QLATA[g.latent_outer(i, k, 2)];
            int& flag = a.IFAUS[c];
            // A freed ice cell has a positive flag and would pass as ground, so it is excluded by
            // number.
            if (!ground_cell(flag) || flag == 8888) {
                Qin = 0.0;
                continue;
            }
            double sum = 0.0;
            if (i < r.ima) sum += heat(g.cell(i + 1, k), link(L.outer(i, k, 1)));
            // Where the angular rings border directly on the outer region, the inner neighbour is
            // a whole circle of JMA cells, each with its own link.
            if (i == r.iringmax + 1 && IRING >= 1 && i - 1 == IRING) {
                for (int j = 1; j <= JMA; ++j) sum += heat(g.ring(j, IRING, k), link(L.ring(j, IRING, k, 1)));
            } else if (i > 1) {
                sum += heat(g.cell(i - 1, k), link(L.outer(i - 1, k, 1)));
            }
            // A link belongs to the cell with the lower index, so the link upwards is read from
            // layer k - 1 and the one downwards from layer k.
            if (k > 1) sum += heat(g.cell(i, k - 1), link(L.outer(i, k - 1, 2)));
            if (k < kma) sum += heat(g.cell(i, k + 1), link(L.outer(i, k, 2)));
            Qin = DT * sum;
            // The 6.7e8 already contains the factor 2 of the ring volume 2 PI r dr dz, which
            // leaves 3.35e8 J per m3 of pore water.
            const double Lmax = -a.PORR[c] * 6.7e8 * PI * a.RMITTE[c] * a.DRAD[c] * a.DZ[c];
            store_step(flag, a.TAUS[c], a.TAUSALT[c], Tf, Lmax, a.QLATA[g.latent_outer(i, k, 1)], Qin, r.GENAU);
        }
        for (int i = IRING; i >= 2; --i) {
            const std::size_t c = g.cell(i, k);
            for (int j = 1; j <= JMA; ++j) {
                // The ring pipes hold the circulating water, not pore water.
                if (i == r.NKOL && r.njrohr > 0 && j % r.njrohr == 0) continue;
                const std::size_t q = g.ring(j, i, k);
                double& Qin = a.QLATA[g.latent_ring(j, i, k, 2)];
                int& flag = a.IFAUS[q];
                if (!ground_cell(flag) || flag == 8888) {
                    Qin = 0.0;
                    continue;
                }
                // The angle closes on itself: with JMA = 12, cell 1 has the neighbours 12 and 2.
                const int jp = j == 1 ? JMA : j - 1, jn = j == JMA ? 1 : j + 1;
                // Ring 1 is a single cell, so all angles of ring 2 share its temperature, but each
                // uses its own link to it.
                double sum = heat(i == 2 ? g.ring(1, 1, k) : g.ring(j, i - 1, k), link(L.ring(j, i - 1, k, 1)));
                sum += heat(i == IRING ? g.cell(IRING + 1, k) : g.ring(j, i + 1, k), link(L.ring(j, i, k, 1)));
                if (k > 1) sum += heat(g.ring(j, i, k - 1), link(L.ring(j, i, k - 1, 2)));
                if (k < kma) sum += heat(g.ring(j, i, k + 1), link(L.ring(j, i, k, 2)));
                // With one angular cell the neighbour on both sides would be the cell itself.
                if (JMA > 1) {
                    sum += heat(g.ring(jn, i, k), link(L.ring(j, i, k, 3)));
                    sum += heat(g.ring(jp, i, k), link(L.ring(jp, i, k, 3)));
                }
                Qin = DT * sum;
                const double Lmax =
                    -a.PORR[c] * 6.7e8 * PI * a.RMITTE[c] * a.DRAD[c] * a.DZ[c] * a.PHIANT[at(j)];
                store_step(flag, a.TAUS[q], a.TAUSALT[q], Tf, Lmax, a.QLATA[g.latent_ring(j, i, k, 1)], Qin,
                           r.GENAU);
            }
        }
    }
}

}  // namespace calvex::ringpipe
