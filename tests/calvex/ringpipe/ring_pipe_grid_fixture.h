// A small synthetic ring-pipe grid: ima 15 (five ring-region rings of four
// angular cells, two ring pipes), kma layers of which kmab hold the probe,
// real radii around a 0.076 m borehole, water of constant properties and
// the flags of the borehole layout (top layer fixed outside the borehole,
// the layer below the probe closed in rings 1..3).
#pragma once

#include <cmath>

#include "calvex/model/calvex_records.h"
#include "calvex/ringpipe/ring_pipe_arrays.h"

namespace calvex::test {

// The constructor works in order of dependence: counts, derived sizes, arrays of those sizes, then
// cell values, flags, pipe records and the water table. A test can overwrite single entries
// afterwards, finding them with cell() and ring().
struct RingGrid {
    State state;
    ringpipe::RingPipeArrays a;
    // Alias into this object's own state. In a copied RingGrid it would still refer to the state
    // of the source, so build each grid in place.
    EWSCOMR& r = state.ewscomr;

    explicit RingGrid(int istroem = 25, int kma = 5, int kmab = 2, double dz = 10.0) {
        r.ima = 15;
        r.kma = kma;
        r.kmab = kmab;
        r.JMA = 4;
        r.NROHR = 2;
        r.njrohr = 2;
        r.NKOL = 3;
        r.IRROHR = 3;
        r.IZROHR = 1;
        r.ISTROEM = istroem;
        r.IKOLP = istroem == 25 ? 1 : 3;
        r.IKOLM = istroem == 25 ? 3 : 1;
        r.PI = double(3.14159f);
        r.RRING = 0.055;
        r.ITMAXR = 10;
        r.GENAU = 1e-3;
        r.SEKTAG = 86400;
        // Has to follow the counts above and precede everything below: IRING is not set by hand
        // here, yet the flag loops and the array sizes depend on it.
        ringpipe::derive_sizes(r);
        for (int i = 0; i < r.IRING; ++i) r.kmai[static_cast<std::size_t>(i)] = kmab;
        ringpipe::allocate_ring_pipe_arrays(r, a);
        const ringpipe::GridIndex g(r);
        for (int k = 1; k <= kma; ++k) {
            for (int i = 1; i <= r.ima; ++i) {
                const std::size_t c = g.cell(i, k);
                // Ring 2 starts at 0.025 m instead of radius(1) = 0.02 m, because the 0.005 m wall
                // of the central pipe is no part of it: DRAD = 0.015 m, RMITTE = 0.0325 m.
                const double inner = i == 1 ? 0.0 : i == 2 ? 0.025 : radius(i - 1);
                a.RAUSS[c] = radius(i);
                a.DRAD[c] = radius(i) - inner;
                a.RMITTE[c] = radius(i) - a.DRAD[c] / 2;
                a.DZ[c] = dz;
                a.LAMU[c] = 2.0;
                a.LAMF[c] = 3.0;
                a.DICHTU[c] = 2000;
                a.SPWU[c] = 1000;
                a.DICHTF[c] = 2100;
                a.SPWF[c] = 900;
                a.PORR[c] = 0.2;
                // Ring-region cells get 0 here because their flags are kept per angular cell, set
                // in the next loop.
                a.IFAUS[c] = i <= r.IRING ? 0 : k == 1 ? -8888 : 1;
                a.ZMITTE[g.depth(i, k)] = -dz * (k - 0.5);
            }
            for (int i = 1; i <= r.IRING; ++i)
                for (int j = 1; j <= r.JMA; ++j) a.IFAUS[g.ring(j, i, k)] = layout_flag(j, i, k);
        }
        for (std::size_t c = 0; c < a.TAUS.size(); ++c) a.TAUS[c] = a.TAUSALT[c] = a.TAUSIT[c] = 5.0;
        a.PHIANT.assign(4, 0.25);
        FlrecView f = a.flrec(kma);
        for (int k = 1; k <= kmab; ++k) {
            f(2, k, 1) = 0.005;    // central pipe wall
            f(17, k, 1) = 0.4;
            f(10, k, 1) = 800;
            f(15, k, 1) = 950;
            f(16, k, 1) = 1900;
            f(7, k, 3) = 0.032;    // ring pipes
            f(2, k, 3) = 0.003;
            f(17, k, 3) = 0.4;
            f(10, k, 3) = 1200;
            f(15, k, 3) = 950;
            f(16, k, 3) = 1900;
        }
        state.stoffdir.NZEILFL = 2;
        state.stoffdir.NSPALTFL = 5;
        // Stored column by column: the temperatures -50 and 150, then each property twice, so
        // interpolating between the two rows gives the same value at any temperature.
        a.STOFFR = {-50, 150, 1000, 1000, 4000, 4000, 0.6, 0.6, 1e-3, 1e-3};
    }
    static double radius(int i) { return i == 1 ? 0.02 : i == 2 ? 0.04 : 0.076 * std::pow(1.5, i - 3); }
    int layout_flag(int j, int i, int k) const {
        // Tested first, so that the j = 1 cell of ring 1 is closed below the probe too; with kmab
        // = 2 this is layer 3.
        if (k == r.kmab + 1 && i <= r.NKOL) return 0;
        if (i == 1) return j == 1 ? 1 : 0;
        if (i > r.NKOL + 1 && k == 1) return -8888;
        return 1;
    }
    std::size_t cell(int i, int k) const { return ringpipe::GridIndex(r).cell(i, k); }
    std::size_t ring(int j, int i, int k) const { return ringpipe::GridIndex(r).ring(j, i, k); }
};

}  // namespace calvex::test
