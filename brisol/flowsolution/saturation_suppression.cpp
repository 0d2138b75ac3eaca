// SATSUPPRESS. Codes: -999 the phase's variable suppressed, 999 a suppression
// lifted by a boundary. Each call with a positive switch first lifts every
// suppression and then rebuilds it, so a cell stays suppressed only while it
// meets the criterion.
#include "brisol/flowsolution/saturation_suppression.h"

#include <cstdlib>

#include "brisol/flowsolution/cell_grid.h"

namespace brisol {

namespace {

constexpr int SUPPRESSED = -999;
// Positive, so a lifted cell passes the > 0 tests for an active cell, which SUPPRESSED fails.
constexpr int LIFTED = 999;
constexpr double QTOL = 1.0E-10;

}  // namespace

// A positive ISUPP marks suppressed gas and acts on IBOUNDG, a negative one marks suppressed
// liquid and acts on IBOUNDL; only positive markers are set here. NSUPCHG is not cleared, so a
// cell lifted and suppressed again in one call adds 2.
void SATSUPPRESS(State& st, const PropertyTables& pt, int IDRYSUP, std::span<int> IBOUNDL,
                 std::span<int> ISUPP, std::span<double> SW, std::span<int> IBOUNDG,
                 std::span<const double>, std::span<const double>, std::span<const double>,
                 std::span<const double> QGROW, std::span<const double> QGCOL,
                 std::span<const double> QGLAY, std::span<int> IROCK, std::span<const int> IRCH,
                 std::span<const double> WELL, std::span<const double> RIVR,
                 std::span<const double> BNDS) {
    if (IDRYSUP == 0) return;
    STEUERCOM& sc = st.STEUERCOM;
    const PAKETCOM& pk = st.PAKETCOM;
    const CellGrid g(sc);
    const int n = g.ncell;
    const SATTAB& t = pt.SATTAB;
    const double seps = t.SATMARGIN;
    auto at = [](auto v, int m) -> auto& {
        return v[std::size_t(m - 1)];
    };

    // 1. Lift every suppression and count the active cells.
    sc.NLIQACT = 0;
    sc.NGASACT = 0;
    for (int m = 1; m <= n; ++m) {
        if (at(ISUPP, m) > 0 && at(IBOUNDG, m) == SUPPRESSED) {
            at(ISUPP, m) = 0;
            at(IBOUNDG, m) = 1;
            ++sc.NSUPCHG;
        }
        if (at(ISUPP, m) < 0 && at(IBOUNDL, m) == SUPPRESSED) {
            at(IBOUNDL, m) = 1;
            at(ISUPP, m) = 0;
            ++sc.NSUPCHG;
        }
        // Counted before the new markers are applied, so cells suppressed further down in this
        // call are still included.
        if (at(IBOUNDL, m) > 0) ++sc.NLIQACT;
        if (at(IBOUNDG, m) > 0) ++sc.NGASACT;
    }
    if (IDRYSUP < 0) return;

    // 2. Mark the water-filled cells without gas inflow; clamp the saturations.
    const int layer = g.ncol * g.nrow;
    for (int m = 1; m <= n; ++m) {
        if (at(IBOUNDL, m) <= 0 && at(IBOUNDG, m) <= 0) continue;
        const int d = std::abs(at(IROCK, m));
        double& S = at(SW, m);
        // A cell whose gas variable is fixed or inactive has nothing to suppress.
        bool candidate = d >= 1 && at(IBOUNDL, m) > 0 && at(IBOUNDG, m) > 0 &&
                         S >= t.SWGAS[std::size_t(d - 1)] - seps;
        // With SWGAS 0.95 and a margin of 0.001, S = 0.96 qualifies and 0.94 does not; d >= 1 is
        // tested first because it guards the index d - 1.
        if (candidate) {
            struct Side {
                int nb;
                double q;  // gas flow stored at the lower cell of the face
                bool from_previous;
            };
            // A face's flow is stored at its lower-index cell, so flows from previous cells are
            // read one row, column or layer back. All six entries are evaluated, hence the guards
            // for cells in the first row, column or layer.
            const Side sides[6] = {
                {g.neighbour(m, 1), g.row(m) > 1 ? at(QGROW, m - g.ncol) : 0.0, true},
                {g.neighbour(m, 2), at(QGROW, m), false},
                {g.neighbour(m, 3), g.column(m) > 1 ? at(QGCOL, m - 1) : 0.0, true},
                {g.neighbour(m, 4), at(QGCOL, m), false},
                {g.neighbour(m, 5), g.layer(m) > 1 ? at(QGLAY, m - layer) : 0.0, true},
                {g.neighbour(m, 6), at(QGLAY, m), false}};
            for (const Side& sd : sides) {
                if (sd.nb == 0 || at(IBOUNDG, sd.nb) == 0) continue;
                // A flow of 2e-6 stored at m - ncol enters m, while the same value stored at m
                // leaves it; one inflow rules the cell out.
                if (sd.from_previous ? sd.q > QTOL : sd.q < -QTOL) candidate = false;
            }
        }
        // A candidate keeps its saturation even at 1; another cell that full is pulled back to 1 -
        // seps, which leaves it some gas volume.
        if (candidate)
            at(ISUPP, m) = 1;
        else if (S >= 1.0)
            S = 1.0 - seps;
        if (S <= 0.0) S = seps;
    }

    // 3. Apply the markers.
    for (int m = 1; m <= n; ++m) {
        if (at(ISUPP, m) > 0) {
            at(IBOUNDG, m) = SUPPRESSED;
            ++sc.NSUPCHG;
        } else if (at(ISUPP, m) < 0) {
            const int areal = (g.row(m) - 1) * g.ncol + g.column(m);
            // A single-layer grid takes layer 1 without reading IRCH. Recharge feeds the liquid,
            // so it lifts the suppression instead of letting it be applied.
            const int rchlay = g.nlay == 1 ? 1 : at(IRCH, areal);
            if (pk.RCHON && g.layer(m) == rchlay) {
                at(IBOUNDL, m) = LIFTED;
                at(ISUPP, m) = 0;
            } else {
                at(IBOUNDL, m) = SUPPRESSED;
                ++sc.NSUPCHG;
            }
        }
    }

    // 4. Boundaries feeding the suppressed phase lift the suppression.
    const int nc = sc.N_comptot;
    // Returns 0 for a record outside the grid, which callers skip. With 4 rows and 5 columns,
    // layer -2, row 1, column 3 gives (1 * 4 + 0) * 5 + 3 = 23.
    auto cell_of = [&](std::span<const double> rec) {
        const int k = std::abs(int(rec[0])), i = int(rec[1]), j = int(rec[2]);
        if (k == 0 || i <= 0 || j <= 0 || k > g.nlay || i > g.nrow || j > g.ncol) return 0;
        return ((k - 1) * g.nrow + (i - 1)) * g.ncol + j;
    };
    // A second record in the same cell finds the marker cleared and does nothing, so the change is
    // counted once.
    auto lift = [&](int m, std::span<int> codes, bool gas) {
        const bool marked = gas ? at(ISUPP, m) > 0 : at(ISUPP, m) < 0;
        if (!marked || at(codes, m) != SUPPRESSED) return;
        at(codes, m) = LIFTED;
        at(ISUPP, m) = 0;
        ++sc.NSUPCHG;
    };
    // IROCK needs 2 n entries here: its second slice holds the domain to put back, which happens
    // even where nothing was lifted.
    auto restore_domain = [&](int m) {
        const int saved = IROCK[std::size_t(n + m - 1)];
        if (saved > 0) at(IROCK, m) = saved;
    };
    if (pk.WELLON) {
        const auto len = std::size_t(23 + nc);
        for (int w = 0; w < sc.NWELLS; ++w) {
            const std::span<const double> rec = WELL.subspan(std::size_t(w) * len, len);
            const int m = cell_of(rec);
            if (m == 0) continue;
            if (rec[4] > 0.0) lift(m, IBOUNDL, false);
            if (rec[std::size_t(5 + nc)] > 0.0) lift(m, IBOUNDG, true);
        }
    }
    const auto len7 = std::size_t(7 + nc);
    if (pk.RIVERON) {
        for (int e = 0; e < sc.NRIVER; ++e) {
            const int m = cell_of(RIVR.subspan(std::size_t(e) * len7, len7));
            if (m == 0) continue;
            lift(m, IBOUNDL, false);
            restore_domain(m);
        }
    }
    if (pk.GHBON) {
        for (int e = 0; e < sc.NBOUND; ++e) {
            const std::span<const double> rec = BNDS.subspan(std::size_t(e) * len7, len7);
            const int m = cell_of(rec);
            if (m == 0) continue;
            // The sign of the layer entry picks the phase, positive for liquid and negative for
            // gas; it is not 0, since cell_of found a cell.
            lift(m, rec[0] > 0.0 ? IBOUNDL : IBOUNDG, rec[0] < 0.0);
            restore_domain(m);
        }
    }
}

void SATSUPPRESS(State& st, const PropertyTables& pt, int IDRYSUP) {
    FELDDESK& f = st.FELDDESK;
    const std::size_t n = std::size_t(st.STEUERCOM.NCELL);
    const std::span<int> codes(f.IBOUND);
    // IBOUND holds the liquid codes in its first n places and the gas codes in the next n; RPDOM
    // goes in whole because restore_domain reads its second slice.
    SATSUPPRESS(st, pt, IDRYSUP, codes.subspan(0, n),
                std::span<int>(f.FELD128).subspan(0, n), f.SWAT, codes.subspan(n, n), f.VYL, f.VXL,
                f.VZL, f.VYG, f.VXG, f.VZG, f.RPDOM, f.IRCH, f.WELLLIST, f.RIVLIST, f.GHBLIST);
}

}  // namespace brisol
