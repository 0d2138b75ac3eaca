// feldoutps and STATECOPY. The two-phase write-back follows the numbering of
// the unknowns: liquid pressures, then gas unknowns (the saturation of a cell
// with both codes above 0 and a negative domain), then saturations.
#include "brisol/flowsolution/write_back.h"

#include <algorithm>
#include <cmath>

#include "brisol/flowsolution/cell_grid.h"
#include "brisol/flowsolution/unknown_numbering.h"
#include "brisol/model/listing.h"
#include "common/console.h"
#include "common/edit_format.h"
#include "common/one_based.h"
#include "common/stop.h"

namespace brisol {
using common::at;

namespace {

// Domain code of a phase that has no unknown of its own in a cell: the two-phase branch of
// feldoutps then gives it the pressure of the other phase.
constexpr int SUPPRESSED_PHASE = -999;

// The comparison is strict, so among equal changes the first cell visited gives the sign. Both
// results must start at zero, which feldoutps ensures by resetting changes first.
void track(double v, double iterate, double& largest, double& with_sign) {
    const double d = v - iterate;
    if (std::abs(d) > largest) {
        largest = std::abs(d);
        with_sign = d;
    }
}

}  // namespace

void feldoutps(State& st, int mode, int nL, int nG, int nS, std::span<const double> x,
               std::span<double> PL, std::span<double> PG, std::span<double> SW,
               std::span<const int> IBOUND, std::span<const double> PLit,
               std::span<const double> PGit, std::span<const double> SWit,
               std::span<const double> x0, std::span<const int> IROCK, std::span<double> acc,
               FlowChanges& changes, LowPressureRecord& low) {
    VERIFY(mode == 0, "feldoutps is defined for mode 0 only");
    const STEUERCOM& sc = st.STEUERCOM;
    const CellGrid g(sc);
    const int n = g.ncell;
    changes = FlowChanges{};
    low = LowPressureRecord{};
    const bool twoph = sc.NPhase >= 2;
    const bool newton = twoph && sc.ITERSCHEME > 1;
    int j = 0;
    // Hands out the unknowns strictly in sequence, so the loops below must visit the cells in the
    // order in which they were numbered. A Newton call also adds x into acc and may therefore run
    // once per unknown: acc 0.5, x 0.2 and x0 1.0 leave acc at 0.7 and return 1.7.
    auto next = [&]() {
        ++j;
        const auto i = std::size_t(j - 1);
        if (newton) {
            acc[i] += x[i];
            return acc[i] + x0[i];
        }
        return x[i] + x0[i];
    };
    // Counts each low cell but keeps the position of the first. It must follow next() for the same
    // cell, because j is stored as the number of the unknown.
    auto record_low = [&](int m) {
        if (++low.count > 1) return;
        low.layer = g.layer(m);
        low.row = g.row(m);
        low.column = g.column(m);
        low.cell = m;
        low.unknown = j;
    };
    auto liq = [&](int m) { return IBOUND[std::size_t(m - 1)]; };
    auto gas = [&](int m) { return IBOUND[std::size_t(n + m - 1)]; };

    if (sc.NPhase == 0) {
        // An empty PLit: the base is the iterate PL holds before the write.
        const std::span<const double> base = PLit.empty() ? std::span<const double>(PL) : PLit;
        for (int m = 1; m <= n; ++m) {
            if (liq(m) <= 0) continue;
            const double v = next();
            // base may be PL itself, so the old value has to be read before the write; otherwise
            // the measured change would be zero.
            const double b = base[at(m)];
            PL[at(m)] = v;
            track(v, b, changes.dPL, changes.signedPL);
        }
    } else if (sc.NPhase == 1) {
        for (int m = 1; m <= n; ++m) {
            if (liq(m) <= 0) continue;
            const double v = next();
            PG[at(m)] = v;
            if (v < 10.0) record_low(m);
            track(v, PGit[at(m)], changes.dPG, changes.signedPG);
        }
    } else {
        for (int m = 1; m <= n; ++m) {
            if (liq(m) <= 0) continue;
            const double v = next();
            PL[at(m)] = v;
            // The liquid pressure is a provisional gas pressure. The gas loop overwrites it where
            // gas pressure is an unknown; a cell whose gas unknown is the saturation keeps it.
            PG[at(m)] = v;
            track(v, PLit[at(m)], changes.dPL, changes.signedPL);
        }
        for (int m = 1; m <= n; ++m) {
            if (gas(m) < 1) {
                if (gas(m) == SUPPRESSED_PHASE) PG[at(m)] = PL[at(m)];
                continue;
            }
            const double v = next();
            if (liq(m) > 0 && IROCK[at(m)] < 0) {
                // The saturation unknown is solved in scaled form: with PSCALE 1e-5, an unknown of
                // 30000 becomes a saturation of 0.3. The pressure tested below is the one set by
                // the liquid loop.
                SW[at(m)] = v * st.STOFFDAT.PSCALE;
                if (PG[at(m)] < 10.0) record_low(m);
                track(SW[at(m)], SWit[at(m)], changes.dS, changes.signedS);
            } else {
                PG[at(m)] = v;
                if (v < 10.0) record_low(m);
                track(v, PGit[at(m)], changes.dPG, changes.signedPG);
            }
            if (liq(m) == SUPPRESSED_PHASE) PL[at(m)] = PG[at(m)];
        }
        for (int m = 1; m <= n; ++m) {
            // Cells with a negative domain received their saturation in the gas loop and must not
            // take a second unknown here.
            if (gas(m) <= 0 || liq(m) <= 0 || IROCK[at(m)] <= 0) continue;
            SW[at(m)] = next() * st.STOFFDAT.PSCALE;
            track(SW[at(m)], SWit[at(m)], changes.dS, changes.signedS);
        }
    }
    // A mismatch means that values may have gone to the wrong cells. The fields are already
    // overwritten at this point, so the run ends instead of returning.
    if (nL + nG + nS != j) {
        common::console::write_line(" Zaehl-Fehler in feldoutps ");
        common::console::write_line(
            common::format_line("(A,I8,A,I8)", {"  ngg=", nL + nG + nS, "  m=", j}));
        wait_for_line();
        common::stop_run(common::EXIT_ERROR);
    }
}

void STATECOPY(const State& st, std::span<double> PLit, std::span<double> PGit,
               std::span<double> SWit, std::span<const double> PLold, std::span<const double> PGold,
               std::span<const double> SWold, std::span<double> x, std::span<double> acc,
               std::span<double> C2, std::span<const double> Cold, std::span<double> PL,
               std::span<double> PG, std::span<double> SW, std::span<double> C) {
    const STEUERCOM& sc = st.STEUERCOM;
    const auto n = std::size_t(sc.NCELL);
    // Both the iterate and the new level take the old values, so the first change measured after
    // the restart is against the old level. The spans must hold at least NCELL values.
    std::copy_n(PLold.begin(), n, PLit.begin());
    std::copy_n(PLold.begin(), n, PL.begin());
    if (sc.NPhase > 0) {
        std::copy_n(PGold.begin(), n, PGit.begin());
        std::copy_n(PGold.begin(), n, PG.begin());
    }
    if (sc.NPhase > 1) {
        std::copy_n(SWold.begin(), n, SWit.begin());
        std::copy_n(SWold.begin(), n, SW.begin());
        const auto N = std::size_t(unknown_block_size(sc));
        std::fill_n(x.begin(), N, 0.0);
        // feldoutps adds each Newton increment to acc, so sums left from the abandoned attempt
        // would otherwise enter the restarted step.
        if (sc.ITERSCHEME > 1) std::fill_n(acc.begin(), N, 0.0);
    }
    if (st.SCHALTER.TRANS == 'y') {
        const auto nc = std::size_t(sc.NCELLCOMP);
        std::copy_n(Cold.begin(), nc, C2.begin());
        std::copy_n(Cold.begin(), nc, C.begin());
    }
}

}  // namespace brisol
