// WEL1BUDGET, DRN1BUDGET, RCH1BUDGET, RIV1BUDGET, GHB1BUDGET.
#include "brisol/flowpackages/package_budgets.h"

#include <cstdlib>

#include "brisol/model/well_record.h"
#include "brisol/properties/gas_properties.h"
#include "brisol/properties/liquid_properties.h"
#include "common/constants.h"

namespace brisol {

namespace {

// Gives the 1-based cell number, column fastest, then row, then layer. With NCOL = 10 and NROW =
// 5, column 3, row 2, layer 2 is 3 + (1 * 5 + 1) * 10 = 63. Callers subtract 1 to index an array,
// so an index of 0 must be caught before the call.
int cell_of(const STEUERCOM& sc, int j, int i, int k) {
    return j + ((k - 1) * sc.NROW + i - 1) * sc.NCOL;
}

// The sign of the mass rate picks the sum, and outflow is stored as a positive amount: m = -4
// raises POUT by 4. Zero and NaN fail both tests and change nothing.
void book(double m, double& PIN, double& POUT) {
    if (m > 0.0) PIN += m;
    else if (m < 0.0) POUT -= m;
}

// Field f (1-based) of item r of a boundary list with 7 + N_comptot reals.
double item(const State& st, std::span<const double> L, int r, int f) {
    // With N_comptot = 2 an item is 9 reals long, so field 4 of item 3 sits at 2 * 9 + 3 = 21.
    return L[std::size_t(r - 1) * std::size_t(7 + st.STEUERCOM.N_comptot) + std::size_t(f - 1)];
}

// Views the N_comptot composition values of item r without copying them. They begin at field 7 in
// drain and head-dependent rows, but at field 8 in river rows, where field 7 holds the flow.
std::span<const double> item_conc(const State& st, std::span<const double> L, int r, int first) {
    const std::size_t len = std::size_t(7 + st.STEUERCOM.N_comptot);
    return L.subspan(std::size_t(r - 1) * len + std::size_t(first - 1),
                     std::size_t(st.STEUERCOM.N_comptot));
}

}  // namespace

// NBIL is the 1-based row to fill and must lie within 1 to 20 on entry. The table is passed by
// value but holds references, so the raised count reaches the caller. Cumulative values belong to
// a row, not to a name, so the terms must come in the same order in each step.
void add_budget_term(BudgetTable t, const char* name, double PIN, double POUT, double DELT) {
    auto& v = t.BILVAL[std::size_t(t.NBIL - 1)];
    v[2] = PIN;
    v[3] = POUT;
    v[0] += PIN * DELT;
    v[1] += POUT * DELT;
    t.BILNAM[std::size_t(t.NBIL - 1)] = name;
    ++t.NBIL;
}

void WEL1BUDGET(State& st, PropertyTables& pt, int NWELLS, std::span<const double> WELL,
                std::span<const int> IBOUND, double DELT, BudgetTable table,
                std::span<const double> HNEW, std::span<const double> PG,
                std::span<const double> CONC) {
    (void)PG;
    const STEUERCOM& sc = st.STEUERCOM;
    const WellFields wf{sc.N_comptot};
    const std::size_t len = std::size_t(wf.length());
    auto fld = [&](int n, int f) { return WELL[std::size_t(n - 1) * len + std::size_t(f - 1)]; };
    auto comp = [&](int n) {
        return WELL.subspan(std::size_t(n - 1) * len + std::size_t(wf.WCOMP(1) - 1),
                            std::size_t(sc.N_comptot));
    };
    double PIN = 0.0, POUT = 0.0;
    for (int n = 1; n <= NWELLS; ++n) {
        const int k = std::abs(int(fld(n, WellFields::WLAY)));
        const int i = int(fld(n, WellFields::WROW)), j = int(fld(n, WellFields::WCOL));
        // Rows without a full cell position are passed over before cell_of turns them into a wrong
        // or negative index. The layer may be negative; its absolute value is used.
        if (i < 0 || j < 0 || k == 0 || i == 0 || j == 0) continue;
        double q = fld(n, WellFields::WQLIQ);
        // Injected and withdrawn liquid alike take the density of the well's own composition at
        // atmospheric pressure. A zero rate needs no density and skips the call.
        if (q != 0.0) q *= rholp(st, pt, common::ATMOSPHERIC_PRESSURE, comp(n));
        if (IBOUND[std::size_t(cell_of(sc, j, i, k) - 1)] > 0) book(q, PIN, POUT);
    }
    add_budget_term(table, "    Liqu\xED" "d-WELLS", PIN, POUT, DELT);
    (void)HNEW;
    // A model without a gas phase adds one row to the table here, others two, which shifts the
    // rows of the terms that follow.
    if (sc.NPhase == 0) return;
    PIN = POUT = 0.0;
    // The gas flags start NCELL entries into IBOUND when both blocks are present. With a single
    // block the offset is 0 and the liquid flags decide for gas as well.
    const std::size_t gas_block =
        IBOUND.size() >= 2 * std::size_t(sc.NCELL) ? std::size_t(sc.NCELL) : 0;
    for (int n = 1; n <= NWELLS; ++n) {
        const int k = std::abs(int(fld(n, WellFields::WLAY)));
        const int i = int(fld(n, WellFields::WROW)), j = int(fld(n, WellFields::WCOL));
        // Heat and probe wells carry no gas, as in the liquid term.
        if (i <= 0 || j <= 0 || k == 0) continue;
        const int cell = cell_of(sc, j, i, k);
        double q = fld(n, wf.WQGAS());
        // Injected gas has the composition given for the well, while withdrawn gas has the density
        // found for the cell from CONC.
        q *= q > 0.0 ? rhognp(st, pt, comp(n)) : rhogn(st, pt, cell, CONC);
        if (IBOUND[gas_block + std::size_t(cell - 1)] > 0) book(q, PIN, POUT);
    }
    add_budget_term(table, "       Gas-WELLS", PIN, POUT, DELT);
}

void DRN1BUDGET(State& st, PropertyTables& pt, int NDRAIN, std::span<const double> DRAI,
                std::span<const int> IBOUND, double DELT, BudgetTable table,
                std::span<const double> HNEW, std::span<const double> HEAD) {
    const STEUERCOM& sc = st.STEUERCOM;
    double POUT = 0.0;
    for (int r = 1; r <= NDRAIN; ++r) {
        const auto c = std::size_t(cell_of(sc, int(item(st, DRAI, r, 3)), int(item(st, DRAI, r, 2)),
                                           int(item(st, DRAI, r, 1))) - 1);
        // HEAD is compared with the drain level in field 4, whereas HNEW goes to the density call
        // as the pressure. The negated comparison also skips a NaN head.
        if (IBOUND[c] <= 0 || !(HEAD[c] > item(st, DRAI, r, 4))) continue;
        // Field 6 is the drain flow, negative when leaving the cell, so subtracting gives a
        // positive sum: -2 at density 1000 adds 2000.
        POUT -= item(st, DRAI, r, 6) * rholp(st, pt, HNEW[c], item_conc(st, DRAI, r, 7));
    }
    add_budget_term(table, "_         DRAINS", 0.0, POUT, DELT);
}

void RCH1BUDGET(State& st, PropertyTables& pt, int NRCHOP, std::span<const double> RECH,
                std::span<const int> IRCH, std::span<const int> IBOUND, double DELT,
                BudgetTable table, std::span<const double> HNEW, std::span<const double> CONC,
                std::span<const double> CRCH) {
    const STEUERCOM& sc = st.STEUERCOM;
    double PIN = 0.0, POUT = 0.0;
    // A fixed liquid has its one density for the recharge and the cells alike.
    const FixedLiquid fl = fixed_liquid(st, pt, HNEW, CONC);
    for (int i = 1; i <= sc.NROW; ++i)
        for (int j = 1; j <= sc.NCOL; ++j) {
            // Number of the column's cell in layer 1, which also serves as the index into the
            // arrays kept per row and column.
            const int top = j + (i - 1) * sc.NCOL;
            int cell = 0;
            if (NRCHOP == 1) {
                cell = top;
            } else if (NRCHOP == 2) {
                const int k = IRCH[std::size_t(top - 1)];
                // A layer index outside 1 to NLAY leaves cell at 0, and the column is then
                // skipped.
                if (k >= 1 && k <= sc.NLAY) cell = cell_of(sc, j, i, k);
            } else if (NRCHOP == 3) {
                // The search ends at the first active cell from the top: flags 0, 0, 1 select
                // layer 3. A column with no active cell keeps 0.
                for (int k = 1; k <= sc.NLAY && cell == 0; ++k)
                    if (IBOUND[std::size_t(cell_of(sc, j, i, k) - 1)] > 0) cell = cell_of(sc, j, i, k);
            }
            // The test for 0 must come first, since it keeps cell - 1 from being used as an index.
            if (cell == 0 || IBOUND[std::size_t(cell - 1)] <= 0) continue;
            const double r = RECH[std::size_t(top - 1)];
            // Water coming in has the composition in CRCH, looked up by column; water drawn out
            // has that of the receiving cell.
            const double rho = fl.fixed ? fl.rho
                               : r >= 0.0 ? rhol0(st, pt, HNEW, top, CRCH)
                                          : rhol(st, pt, HNEW, cell, CONC);
            // RECH already includes the cell area, multiplied in when the stress period was read,
            // so only the density is missing.
            book(r * rho, PIN, POUT);
        }
    add_budget_term(table, "_       RECHARGE", PIN, POUT, DELT);
}

void RIV1BUDGET(State& st, PropertyTables& pt, int NRIVER, std::span<const double> RIVR,
                std::span<const int> IBOUND, double DELT, BudgetTable table,
                std::span<const double> HNEW, std::span<const double> HEAD,
                std::span<const double> CONC) {
    const STEUERCOM& sc = st.STEUERCOM;
    double PIN = 0.0, POUT = 0.0;
    for (int r = 1; r <= NRIVER; ++r) {
        const int cell = cell_of(sc, int(item(st, RIVR, r, 3)), int(item(st, RIVR, r, 2)),
                                 int(item(st, RIVR, r, 1)));
        const auto c = std::size_t(cell - 1);
        if (IBOUND[c] <= 0) continue;
        const double q = item(st, RIVR, r, 7);
        // The head against the bottom in field 6 decides the density, not the sign of the flow.
        const double rho = HEAD[c] > item(st, RIVR, r, 6)
                               ? rhol(st, pt, HNEW, cell, CONC)
                               : rholp(st, pt, HNEW[c], item_conc(st, RIVR, r, 8));
        book(q * rho, PIN, POUT);
    }
    add_budget_term(table, "   RIVER LEAKAGE", PIN, POUT, DELT);
}

void GHB1BUDGET(State& st, PropertyTables& pt, int NBOUND, std::span<const double> BNDS,
                std::span<const int> IBOUND, double DELT, BudgetTable table,
                std::span<const double> HNEW, std::span<const double> CONC) {
    const STEUERCOM& sc = st.STEUERCOM;
    double PIN = 0.0, POUT = 0.0;
    for (int r = 1; r <= NBOUND; ++r) {
        // The sign of the layer tells the phase: 3 is a liquid row in layer 3, -3 a gas row in the
        // same layer. Rows with 0 are skipped.
        const int layer = int(item(st, BNDS, r, 1));
        if (layer == 0) continue;
        const int cell = cell_of(sc, int(item(st, BNDS, r, 3)), int(item(st, BNDS, r, 2)),
                                 std::abs(layer));
        const auto c = std::size_t(cell - 1);
        if (IBOUND[c] <= 0) continue;
        const double q = item(st, BNDS, r, 6);
        const std::span<const double> comp = item_conc(st, BNDS, r, 7);
        double m;
        // Liquid entering takes the boundary's composition at the cell pressure, liquid leaving
        // takes the cell's own.
        if (layer > 0)
            m = q > 0.0 ? q * rholp(st, pt, HNEW[c], comp) : q * rhol(st, pt, HNEW, cell, CONC);
        else
            m = q * rhognp(st, pt, comp);
        book(m, PIN, POUT);
    }
    add_budget_term(table, " HEAD_DEP BOUNDS", PIN, POUT, DELT);
}

}  // namespace brisol
