// Assembly of the ring-pipe system. Off-diagonal positions of a row are laid
// out by the kind of cell; entries whose neighbour has no equation keep
// value 0 and column 0, which the time step drops before solving.
#include "calvex/ringpipe/ring_pipe_assembly.h"

#include <algorithm>
#include <cmath>

#include "calvex/jobinput/fluid_properties.h"
#include "calvex/ringpipe/ring_pipe_link_index.h"
#include "calvex/ringpipe/ring_pipe_numbering.h"
#include "common/one_based.h"
#include "common/stop.h"

namespace calvex::ringpipe {
using common::at;

// Averages the volumetric heat capacity at TAUSALT and TAUSIT and multiplies it by a volume, for
// one of three kinds of cell: central pipe, ring pipe or plain ground. RROHRZELLE and
// borehole_fluid_heat both use it, so a change here reaches the solve and the heat books.
double cell_heat_capacity(State& state, RingPipeArrays& a, int j, int i, int k) {
    const EWSCOMR& r = state.ewscomr;
    const GridIndex g(r);
    const FlrecView f = a.flrec(r.kma);
    const std::size_t c = g.cell(i, k);
    const bool ring = i <= r.IRING;
    const std::size_t q = ring ? g.ring(j, i, k) : c;
    const double PI = r.PI;
    const double t = ring && i > 1 ? a.PHIANT[at(j)] : 1.0;
    const double V = 2.0 * PI * a.RMITTE[c] * a.DRAD[c] * a.DZ[c] * t;
    const auto ground = [&](double T) {
        return T > a.TGEFR[at(k)] ? a.DICHTU[c] * a.SPWU[c] : a.DICHTF[c] * a.SPWF[c];
    };
    const auto liquid = [&](double T) {
        return STOFFE(state, 2, T, a.STOFFR) * STOFFE(state, 3, T, a.STOFFR);
    };
    // Below kmai(i) the cells of the pipe rings are treated as plain ground.
    const bool column = ring && (i == r.IKOLM || i == r.IKOLP) && k <= r.kmai[at(i)];
    // Every njrohr-th angular cell holds a pipe, for example j = 3, 6, 9, 12 with njrohr = 3 and
    // JMA = 12. The test for 0 comes first to keep the modulo from dividing by zero.
    const bool pipe = r.njrohr > 0 && j % r.njrohr == 0;
    const double T0 = a.TAUSALT[q], T = a.TAUSIT[q];
    if (column && i == 1) {
        // Fluid and pipe wall of the central pipe; the wall belongs to no ring.
        const double R = a.RAUSS[c], s = f(2, k, 1);
        const double wall = f(15, k, 1) * f(16, k, 1);
        const double all = PI * (R + s) * (R + s), fl = PI * R * R;
        const auto rhoc = [&](double Tx) { return (liquid(Tx) * fl + wall * (all - fl)) / all; };
        // The volume comes from the pipe's own radii, not from V, because the wall reaches beyond
        // RAUSS. R = 0.016 and s = 0.002 make the wall 68/324, about 21 %, of the area.
        return all * a.DZ[c] * 0.5 * (rhoc(T0) + rhoc(T));
    }
    if (column && i == r.NKOL && pipe) {
        const double Do = f(7, k, i), s = f(2, k, i);
        const double Af = PI * (Do / 2.0 - s) * (Do / 2.0 - s), Ap = PI * (Do / 2.0) * (Do / 2.0);
        const double Ac = 2.0 * PI * a.RMITTE[c] * a.DRAD[c] * t;
        const double wall = f(15, k, i) * f(16, k, i);
        const auto rhoc = [&](double Tx) {
            // Ground fills what the pipe leaves of the cell's cross-section. In a cell smaller
            // than the pipe that share would be negative, so the mean over the pipe alone is taken
            // and still applied to V.
            return Ac > Ap ? (liquid(Tx) * Af + wall * (Ap - Af) + ground(Tx) * (Ac - Ap)) / Ac
                           : (liquid(Tx) * Af + wall * (Ap - Af)) / Ap;
        };
        return V * 0.5 * (rhoc(T0) + rhoc(T));
    }
    return V * 0.5 * (ground(T0) + ground(T));
}

double circuit_specific_heat(State& state, FlrecView f, std::span<const double> liquid) {
    const EWSCOMR& r = state.ewscomr;
    if (r.IKOLM < 1 || r.IKOLP < 1) return 0.0;
    const auto cp = [&](double T) {
        return STOFFE(state, 3, std::max(r.TINJMIN, std::min(1000.0, T)), liquid);
    };
    return (cp(f(19, 1, r.IKOLP)) + cp(f(19, 1, r.IKOLM))) / 2.0;
}

// The fluid's heat is found as the remainder of the energy balance, without using any flow rate.
// TAUS must therefore hold the new field and TAUSALT still the old one.
double borehole_fluid_heat(State& state, RingPipeArrays& a, double DT) {
    const EWSCOMR& r = state.ewscomr;
    const GridIndex g(r);
    const LinkIndex L(r);
    const int top = std::min(r.kmab, r.kma), rings = std::min(r.NKOL, r.IRING);
    if (rings < 1 || top < 1) return 0.0;
    const auto pos = [&](int j, int i, int k) { return i <= r.IRING ? g.ring(j, i, k) : g.cell(i, k); };
    // A cell of the set: solved (flag 1 or more), inside the wall, down to
    // the probe bottom; the central pipe is its first angular cell.
    const auto solved = [&](int j, int i, int k) {
        return i >= 1 && i <= rings && k >= 1 && k <= top && (i > 1 || j == 1) &&
               a.IFAUS[pos(j, i, k)] >= 1;
    };
    const auto link = [&](int j, int i, int k, int s) { return a.LKAUS[L.ring(j, i, k, s)]; };
    double heat = 0.0;
    // Conduction from neighbour (jn, in, kn) through G into cell q.
    const auto from = [&](std::size_t q, int jn, int in, int kn, double G) {
        // A neighbour inside the set is skipped because the two cells of such a pair would add
        // equal and opposite flows. The bounds are tested first, before an index is formed.
        if (in < 1 || in > r.ima || kn < 1 || kn > r.kma || solved(jn, in, kn)) return;
        const std::size_t n = pos(jn, in, kn);
        // Flag 0 exchanges no heat, as in the link step of RROHRZELLE. G = 2 W/K with the
        // neighbour at 10 °C and the cell at 4 °C adds 12 W.
        if (a.IFAUS[n] != 0) heat += G * (a.TAUS[n] - a.TAUS[q]);
    };
    for (int k = 1; k <= top; ++k) {
        for (int i = 1; i <= rings; ++i) {
            for (int j = 1; j <= (i == 1 ? 1 : r.JMA); ++j) {
                if (!solved(j, i, k)) continue;
                const std::size_t q = pos(j, i, k);
                heat -= cell_heat_capacity(state, a, j, i, k) * (a.TAUS[q] - a.TAUSALT[q]) / DT;
                // A link is stored at one of its two cells: 1 outward, 2 downward, 3 to the next
                // angular cell. The link upward is therefore read from layer k - 1.
                if (k > 1) from(q, j, i, k - 1, link(j, i, k - 1, 2));
                if (k < r.kma) from(q, j, i, k + 1, link(j, i, k, 2));
                if (i == 1) {
                    for (int jj = 1; jj <= r.JMA; ++jj) from(q, jj, 2, k, link(jj, 1, k, 1));
                    continue;
                }
                // Ring 2 borders the single central cell, so the neighbour is j = 1 while the link
                // keeps this cell's own j.
                from(q, i == 2 ? 1 : j, i - 1, k, link(j, i - 1, k, 1));
                if (r.JMA > 1) {
                    from(q, j == 1 ? r.JMA : j - 1, i, k, link(j == 1 ? r.JMA : j - 1, i, k, 3));
                    from(q, j == r.JMA ? 1 : j + 1, i, k, link(j, i, k, 3));
                }
                from(q, i == r.IRING ? 1 : j, i + 1, k, link(j, i, k, 1));
            }
        }
    }
    return heat * DT;
}

// Works in three passes: lay out the row pointers, write storage and conduction for each active
// cell, then add the circulation. The order matters, because conduction assigns off-diagonal
// values and column numbers, and the circulation adds to them. Heat leaving a cell counts negative
// on the diagonal, heat arriving from a neighbour positive beside it.
void RROHRZELLE(State& state, RingPipeArrays& a, double DT, int ISTATUS, double inflow_cap) {
    const EWSCOMR& r = state.ewscomr;
    const GridIndex g(r);
    const LinkIndex L(r);
    const NeighbourIndex nb(r);
    const FlrecView f = a.flrec(r.kma);
    const int IRING = r.IRING, JMA = r.JMA, ima = r.ima, kma = r.kma, NVEKR = r.NVEKR;
    const std::size_t NMAXR = static_cast<std::size_t>(r.NMAXR);
    std::fill_n(a.A.begin(), NMAXR, 0.0);
    std::fill_n(a.IA.begin(), NMAXR, 0);
    std::fill_n(a.B.begin(), static_cast<std::size_t>(NVEKR), 0.0);
    std::fill_n(a.X0.begin(), static_cast<std::size_t>(NVEKR), 0.0);
    const auto A = [&](int p) -> double& { return a.A[at(p)]; };
    const auto IA = [&](int p) -> int& { return a.IA[at(p)]; };
    const auto B = [&](int p) -> double& { return a.B[at(p)]; };
    const auto cells_in = [&](int i) { return i <= IRING ? JMA : 1; };
    const auto pos = [&](int j, int i, int k) { return i <= IRING ? g.ring(j, i, k) : g.cell(i, k); };
    const auto flag = [&](int j, int i, int k) { return a.IFAUS[pos(j, i, k)]; };

    // Row layout.
    IA(1) = NVEKR + 2;
    int row = 0;
    for (int k = 1; k <= kma; ++k)
        for (int i = 1; i <= ima; ++i)
            for (int j = 1; j <= cells_in(i); ++j) {
                ++row;
                // The central cell needs all JMA + 6: above, below, four unused between them and
                // one for each cell of ring 2. Rows of rings 2 to IRING get the same length,
                // although conduction uses only their first six.
                int n = i <= IRING + 1 ? JMA + 6 : 4;
                if (i == 1 && k == r.kmai[0]) n += u_turn_positions(r);
                if (i == 1 && k == 1) n += u_turn_positions(r);  // the closed loop's return
                IA(row + 1) = IA(row) + n;
            }
    VERIFY(static_cast<std::size_t>(IA(row + 1)) <= NMAXR, "RROHRZELLE: sparse storage too short");

    // Conduction: G to an active neighbour as an entry, to a fixed one into B.
    const auto link = [&](int rr, int p, double G, int nflag, int eq, double Tn) {
        // A fixed neighbour moves to the right-hand side: G = 2 and Tn = 10 put -2 on the diagonal
        // and -20 into B. Flag 0 matches neither branch, so no heat crosses that face.
        if (nflag >= 1) {
            A(rr) -= G;
            A(p) = G;
            IA(p) = eq;
        } else if (nflag < 0) {
            A(rr) -= G;
            B(rr) -= G * Tn;
        }
    };
    const auto ring_link = [&](int j, int i, int k, int s) { return a.LKAUS[L.ring(j, i, k, s)]; };
    const auto outer_link = [&](int i, int k, int s) { return a.LKAUS[L.outer(i, k, s)]; };

    row = 0;
    for (int k = 1; k <= kma; ++k) {
        for (int i = 1; i <= ima; ++i) {
            for (int j = 1; j <= cells_in(i); ++j) {
                const int rr = ++row;
                const std::size_t q = pos(j, i, k);
                const double T0 = a.TAUSALT[q];
                a.X0[at(rr)] = T0;
                // The centre is one cell whose equation stands in the row of j = 1; the rows of
                // the other j stay without one.
                const int fl = i == 1 ? (j == 1 ? flag(1, 1, k) : 0) : flag(j, i, k);
                if (fl < 1) continue;
                const double C = cell_heat_capacity(state, a, j, i, k);
                A(rr) = -C / DT;
                B(rr) = -C / DT * T0;
                const int p0 = IA(rr);
                const auto T = [&](int jj, int ii, int kk) { return a.TAUSIT[pos(jj, ii, kk)]; };
                if (i == 1) {
                    const auto s = [&](int n) { return a.NBAUS[nb.ring(1, 1, k, n)]; };
                    // Above goes to p0 and below to p0 + 5, here as in rings 2 to IRING, so the
                    // circulation can address both kinds of row alike. At k = 1 position p0 stays
                    // free for the closed loop.
                    if (k > 1) link(rr, p0, ring_link(1, 1, k - 1, 2), flag(1, 1, k - 1), s(1), T(1, 1, k - 1));
                    if (k < kma) link(rr, p0 + 5, ring_link(1, 1, k, 2), flag(1, 1, k + 1), s(6), T(1, 1, k + 1));
                    for (int jj = 1; jj <= JMA; ++jj)
                        link(rr, p0 + 5 + jj, ring_link(jj, 1, k, 1), flag(jj, 2, k), s(6 + jj), T(jj, 2, k));
                } else if (i <= IRING) {
                    const auto s = [&](int n) { return a.NBAUS[nb.ring(j, i, k, n)]; };
                    const int jp = j == 1 ? JMA : j - 1, jn = j == JMA ? 1 : j + 1;
                    if (k > 1) link(rr, p0, ring_link(j, i, k - 1, 2), flag(j, i, k - 1), s(1), T(j, i, k - 1));
                    const int ji = i == 2 ? 1 : j;
                    link(rr, p0 + 1, ring_link(j, i - 1, k, 1), flag(ji, i - 1, k), s(2), T(ji, i - 1, k));
                    if (JMA > 1) {
                        link(rr, p0 + 2, ring_link(jp, i, k, 3), flag(jp, i, k), s(3), T(jp, i, k));
                        link(rr, p0 + 3, ring_link(j, i, k, 3), flag(jn, i, k), s(4), T(jn, i, k));
                    }
                    if (i + 1 <= ima) {
                        const int jo = i == IRING ? 1 : j;
                        link(rr, p0 + 4, ring_link(j, i, k, 1), flag(jo, i + 1, k), s(5), T(jo, i + 1, k));
                    }
                    if (k < kma) link(rr, p0 + 5, ring_link(j, i, k, 2), flag(j, i, k + 1), s(6), T(j, i, k + 1));
                } else if (i == IRING + 1) {
                    const auto s = [&](int n) { return a.NBAUS[nb.ring(1, i, k, n)]; };
                    if (k > 1) link(rr, p0, outer_link(i, k - 1, 2), flag(1, i, k - 1), s(1), T(1, i, k - 1));
                    // This ring uses positions p0 + 2 and p0 + 3 but neighbour numbers 5 and 6 of
                    // the ring numbering. p0 + 1 stays empty, since the inner side consists of the
                    // JMA cells that follow.
                    if (i < ima) link(rr, p0 + 2, outer_link(i, k, 1), flag(1, i + 1, k), s(5), T(1, i + 1, k));
                    if (k < kma) link(rr, p0 + 3, outer_link(i, k, 2), flag(1, i, k + 1), s(6), T(1, i, k + 1));
                    for (int jj = 1; jj <= JMA && IRING >= 1; ++jj)
                        link(rr, p0 + 3 + jj, ring_link(jj, IRING, k, 1), flag(jj, IRING, k), s(6 + jj),
                             T(jj, IRING, k));
                } else {
                    const auto s = [&](int n) { return a.NBAUS[nb.outer(i, k, n)]; };
                    if (k > 1) link(rr, p0, outer_link(i, k - 1, 2), flag(1, i, k - 1), s(1), T(1, i, k - 1));
                    link(rr, p0 + 1, outer_link(i - 1, k, 1), flag(1, i - 1, k), s(2), T(1, i - 1, k));
                    if (i < ima) link(rr, p0 + 2, outer_link(i, k, 1), flag(1, i + 1, k), s(3), T(1, i + 1, k));
                    if (k < kma) link(rr, p0 + 3, outer_link(i, k, 2), flag(1, i, k + 1), s(4), T(1, i, k + 1));
                }
            }
        }
    }

    // Circulation: the centre column first, then the ring pipes.
    const auto raw = [&](int j, int i, int k) { return (k - 1) * r.NCELLK + (i - 1) * JMA + j; };
    const double cw = circuit_specific_heat(state, f, a.STOFFR);
    for (const int c : {std::min(r.IKOLM, r.IKOLP), std::max(r.IKOLM, r.IKOLP)}) {
        if (c < 1 || c > IRING || r.njrohr < 1) continue;
        const double share = c == 1 ? 1.0 : r.NROHR;
        const int kb = r.kmai[at(c)];
        for (int j = c == 1 ? 1 : r.njrohr; j <= (c == 1 ? 1 : JMA); j += c == 1 ? 1 : r.njrohr) {
            for (int k = 1; k <= kb; ++k) {
                if (flag(j, c, k) < 1) continue;
                const int rr = raw(j, c, k), p0 = IA(rr);
                const double mt = f(18, k, c) / share, mb = f(21, k, c) / share;
                const double ct = cw, cb = cw;
                // The flow through the cell's bottom decides the direction, positive being
                // downward, and multiplying by s turns a flow of that direction into an amount. At
                // zero flow no circulation term is written.
                const double s = mb > 0.0 ? 1.0 : mb < 0.0 ? -1.0 : 0.0;
                if (s > 0.0) {
                    if (k == 1) {
                        if (ISTATUS != -3) {
                            B(rr) -= f(19, 1, c) * s * mt * ct;
                        } else if (!std::isnan(inflow_cap)) {
                            B(rr) -= inflow_cap * s * mt * ct;
                        } else {
                            // The return column's top cells feed this cell:
                            // after the head's waste heat, at their iterate.
                            B(rr) -= r.QABW0 / share;
                            if (r.IKOLM == 1) {
                                // The top layer has no neighbour above, so conduction left p0
                                // unused and it can hold the entry for the central pipe's top
                                // cell.
                                A(p0) += s * mt * ct;
                                IA(p0) = equation_number(r, a, 1, 1, 1);
                            } else {
                                // The return entries stand behind the JMA + 6 regular positions,
                                // and behind the u-turn block too when this row holds both. With
                                // JMA = 12 and 6 u-turn positions the offset is 18, or 24 for kb =
                                // 1.
                                int p = p0 + JMA + 6 + (kb == 1 ? u_turn_positions(r) : 0);
                                for (int jr = r.njrohr; jr <= JMA; jr += r.njrohr) {
                                    A(p) += s * mt * ct / r.NROHR;
                                    IA(p) = equation_number(r, a, jr, r.NKOL, 1);
                                    ++p;
                                }
                            }
                        }
                        if (k == kb || (k < kma && flag(j, c, k + 1) != 0)) A(rr) -= s * mb * cb;
                    } else {
                        // The conduction link to the cell above has already set the column number
                        // at p0, so only the value is added to.
                        if (flag(j, c, k - 1) >= 1) A(p0) += s * mt * ct;
                        A(rr) -= s * mb * cb;
                    }
                } else if (s < 0.0) {
                    if (k == kb) {
                        if (k == 1 || flag(j, c, k - 1) != 0) A(rr) -= s * mt * ct;
                        if (c == 1) {
                            // Water rising in the centre comes from the ring pipes at the same
                            // layer, each weighted 1 / NROHR. p advances only for pipes with an
                            // equation, so the entries stay packed.
                            int p = p0 + JMA + 6;
                            for (int jp = r.njrohr; jp <= JMA; jp += r.njrohr) {
                                if (flag(jp, r.NKOL, k) < 1) continue;
                                A(p) += s * mb * cb / r.NROHR;
                                IA(p) = a.NBAUS[nb.ring(jp, 1, k, 5)];
                                ++p;
                            }
                        } else if (flag(1, 1, k) >= 1) {
                            // Conduction ends at p0 + 5 in this row, which leaves p0 + 6 for the
                            // water arriving from the central pipe.
                            A(p0 + 6) += s * mb * cb;
                            IA(p0 + 6) = a.NBAUS[nb.ring(j, r.NKOL, k, 7)];
                        }
                    } else {
                        if (flag(j, c, k + 1) >= 1) A(p0 + 5) += s * mb * cb;
                        A(rr) -= s * mt * ct;
                    }
                }
            }
        }
    }
}

// T must be laid out like TAUS, with the ring part behind the outer cells. For ring pipes with
// njrohr = 3 and JMA = 12 the mean runs over j = 3, 6, 9, 12.
double return_top_temperature(const EWSCOMR& r, const std::vector<double>& T) {
    const GridIndex g(r);
    if (r.IKOLM == 1 || r.njrohr < 1) return T[g.ring(1, 1, 1)];
    double sum = 0.0;
    int n = 0;
    for (int j = r.njrohr; j <= r.JMA; j += r.njrohr, ++n) sum += T[g.ring(j, r.NKOL, 1)];
    return n > 0 ? sum / n : T[g.ring(r.njrohr, r.NKOL, 1)];
}

double loop_head_heat(State& state, RingPipeArrays& a, double inflow_cap) {
    const EWSCOMR& r = state.ewscomr;
    // kNoInflowCap is NaN, which compares unequal even to itself, so it is tested with isnan and
    // not with ==.
    if (std::isnan(inflow_cap)) return r.QABW0;
    const double m = std::abs(r.MZIRK);
    // TAUS supplies the return temperature, so the solve has to come first. A flow of 0.5 kg/s at
    // 4000 J/(kg K), a cap of 8 °C and a return of 5 °C give 6000 W; a return above the cap makes
    // the result negative.
    return m * circuit_specific_heat(state, a.flrec(r.kma), a.STOFFR) *
           (inflow_cap - return_top_temperature(r, a.TAUS));
}

}  // namespace calvex::ringpipe
