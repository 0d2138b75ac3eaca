// EWSSUMMER and EWSAUSGABER. The drive power enters the probe file in W, as
// every other total, although the step results hand it over in kW.
#include "calvex/ringpipe/ring_pipe_probe_sums.h"

#include <algorithm>
#include <cmath>

#include "calvex/jobinput/dialog_console.h"
#include "calvex/ringpipe/ring_pipe_arrays.h"
#include "calvex/ringpipe/ring_pipe_link_index.h"
#include "calvex/utube/probe_coupling_file.h"
#include "common/stop.h"

namespace calvex::ringpipe {

// Works as a pair of calls on the same arrays: mode 0 writes the conducted heat of each layer as
// an unscaled weight into columns 2 and 6, with the totals in row kmab + 1; a call with another
// mode then scales these weights to the step's powers and integrates them over dt. Mode 0 has to
// come first in a step.
void EWSSUMMER(State& state, int mode, std::span<const int> cells, std::span<const double> links,
               std::span<const double> temperatures, std::span<double> EWSSUM, double Pe,
               double dt, double Pd, double Ptot, double ARBZTOT, std::span<int> NTEMP) {
    EWSCOMR& r = state.ewscomr;
    const int n = r.kmab;
    if (n < 9) {
        warn_few_layers(state.units);
        ++r.NWARNR;
        wait_for_enter();
    }
    auto S = [&](int row, int column) -> double& { return sums_entry(EWSSUM, n, row, column); };
    if (mode == 0) {
        const LinkIndex L(r);
        const GridIndex& g = L.g;
        VERIFY(r.NKOL + 1 <= r.IRING && n <= r.kma, "probe layers or rings outside the grid");
        // A power below 1 W in magnitude (QGEOR and Pe are in kW) gets the factor 0, so its
        // weights vanish and no layer receives a share of it.
        const double fh = std::abs(1000.0 * r.QGEOR) >= 1.0 ? 1.0 : 0.0;
        const double fk = std::abs(1000.0 * Pe) >= 1.0 ? 1.0 : 0.0;
        const int group = std::max(r.njrohr, 1);
        S(n + 1, 2) = S(n + 1, 6) = 0.0;
        for (int k = 1; k <= n; ++k) {
            S(k, 2) = S(k, 6) = 0.0;
            double Q = 0.0, sample = 0.0;
            for (int j = 1; j <= r.JMA; ++j) {
                const std::size_t in = g.ring(j, r.NKOL, k), out = g.ring(j, r.NKOL + 1, k);
                if (cells[in] == 0 || cells[out] == 0) continue;
                Q += (temperatures[out] - temperatures[in]) * links[L.ring(j, r.NKOL, k, 1)];
                // The last cell of each group of njrohr angular cells is sampled. Sum and count
                // run on over the steps of the period, whereas columns 2 and 6 start afresh with
                // each mode 0 call.
                if (j % group == 0 && (fh > 0.0 || fk > 0.0) && r.IMODUS < 1) {
                    sample += temperatures[in];
                    ++NTEMP[static_cast<std::size_t>(k - 1)];
                }
            }
            S(k, 3) += sample;
            // Q is positive where heat flows inward from ring NKOL + 1. With IMODUS above 0 such a
            // layer weighs in both columns.
            if (Q < 0.0) {
                S(k, 6) = Q * fk;
                S(n + 1, 6) += Q * fk;
            } else {
                S(k, 2) = Q * fh;
                S(n + 1, 2) += Q * fh;
                if (r.IMODUS > 0) {
                    S(k, 6) = Q * fk;
                    S(n + 1, 6) += Q * fk;
                }
            }
        }
        return;
    }
    // Weights of 300 and 100 with QGEOR = 2 kW give rh = 2000 / 400 = 5, hence 1500 W and 500 W. A
    // zero total gives the factor 0 instead of a division by zero.
    const double rh = S(n + 1, 2) == 0.0 ? 0.0 : 1000.0 * r.QGEOR / S(n + 1, 2);
    const double rk = S(n + 1, 6) == 0.0 ? 0.0 : 1000.0 * Pe / S(n + 1, 6);
    for (int k = 1; k <= n; ++k) {
        S(k, 1) += S(k, 2) * rh * dt;
        S(k, 5) += S(k, 6) * rk * dt;
    }
    S(1, 7) += 1000.0 * r.QGEOR * dt;
    if (r.IMODUS < 1) S(2, 7) += 1000.0 * Pe * dt;
    S(3, 7) += 1000.0 * Pd * dt;
    S(4, 7) += (std::abs(r.QMOTOR) < 1.0 ? 0.0 : r.QMOTOR) * dt;
    S(5, 7) += (std::abs(r.QLUFT) < 1.0 ? 0.0 : r.QLUFT) * dt;
    S(6, 7) += 1000.0 * Ptot * dt;
    // Assigned, not added: ARBZTOT replaces the previous value, which is why EWSAUSGABER leaves
    // row 7 out when it divides by the period length.
    S(7, 7) = ARBZTOT;
    S(8, 7) += r.QERD * dt;
}

void EWSAUSGABER(State& state, double t, double& tprev, std::span<double> EWSSUM,
                 std::span<int> NTEMP, std::span<const int> MONPER, int KPER) {
    EWSCOMR& r = state.ewscomr;
    const int n = r.kmab;
    if (n < 10) {
        refuse_period_block(state.units, t);
        ++r.NWARNR;
        return;
    }
    if (r.NSONDE3D < 1 || !state.units.is_open(r.IUEWSR)) return;
    auto S = [&](int row, int column) -> double& { return sums_entry(EWSSUM, n, row, column); };
    const double span = t - tprev;
    tprev = t;
    // A period of no length keeps its plain sums, as there is nothing to divide by.
    if (span > 0.0) {
        for (int k = 1; k <= n; ++k) {
            S(k, 1) /= span;
            S(k, 5) /= span;
            const int samples = NTEMP[static_cast<std::size_t>(k - 1)];
            if (samples > 0) S(k, 4) = S(k, 3) / samples;
        }
        for (int total : {1, 2, 3, 4, 5, 6, 8}) S(total, 7) /= span;
    }
    for (int k = 1; k <= n; ++k) {
        S(n + 1, 1) += S(k, 1);
        S(n + 1, 5) += S(k, 5);
    }
    S(9, 7) = S(10, 7) = 0.0;
    if (r.IALLEW == 0) {
        // Column 2 starts after nstress values: nstress = 12 and KPER = 3 give index 14. An index
        // past the end yields month 0 and leaves both factors at 0.
        const std::size_t at = static_cast<std::size_t>(r.nstress + KPER - 1);
        const int m = at < MONPER.size() ? MONPER[at] : 0;
        if (m >= 1 && m <= 12) {
            const std::size_t i = static_cast<std::size_t>(m - 1);
            if (S(1, 7) != 0.0) S(9, 7) = r.MONTAB1[i];
            if (S(2, 7) != 0.0) S(10, 7) = r.MONTAB2[i] * (r.IHEIZN > 0 ? 0.75 : 1.0);
        }
    } else {
        if (S(1, 7) != 0.0) S(9, 7) = 1.0;
        if (S(2, 7) != 0.0) S(10, 7) = 1.0;
    }
    write_period_block(state.units, r.IUEWSR, t, EWSSUM, n);
    // The next period adds onto these arrays, so they must be zero before its first step.
    std::fill(EWSSUM.begin(), EWSSUM.end(), 0.0);
    std::fill(NTEMP.begin(), NTEMP.end(), 0);
}

void EWSAUSGABER(State& state, RingPipeRun& run) {
    RingPipeArrays& a = run.a;
    EWSAUSGABER(state, run.loop.previous_time, run.loop.previous_period_end, a.EWSSUM, a.NTEMP,
                a.MONPER, run.loop.KPER);
}

}  // namespace calvex::ringpipe
