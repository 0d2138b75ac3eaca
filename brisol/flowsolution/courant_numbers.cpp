// Courant numbers of the cells and the Courant suppression codes: the flow
// step of each phase, the transport step of the components, the probe-well
// heat limit, and the input, zero and velocity suppression of cells.
#include <algorithm>
#include <cmath>
#include <string>

#include "brisol/flowsolution/cell_grid.h"
#include "brisol/flowsolution/step_control.h"
#include "brisol/properties/gas_properties.h"
#include "brisol/properties/liquid_properties.h"
#include "brisol/properties/property_access.h"

namespace brisol {
namespace {

// Works out how quickly liquid and gas pass through the pore volume of each cell and derives from
// that the part time step the run may take. COURANTNUM puts the shared inputs into one
// CourantFrame and runs its steps in a fixed order over an eight-slice work array: volume flows
// are summed first, then converted in place into steps and Courant numbers that the later steps
// read. Suppression codes in ICOUR are not cleared here, so a call starts from the codes it is
// handed, while ZMARK is scratch. CourantLimit carries interim values between the steps and
// returns the final limit in C.
constexpr double QMIN = 1.0E-25;

// View of the flat work array as slices of n cells, with slice and cell both counted from 1. With
// n = 100, W(3, 1) is element 200. Slices 1 and 8 end up with the retarded liquid and gas steps, 2
// and 7 with the larger throughflow of each phase. Slices 3 to 6 hold liquid inflow, liquid
// outflow, gas inflow and gas outflow, first as flows and later as Courant numbers.
struct Work {
    std::span<double> w;
    std::size_t n;
    double& operator()(int slice, int m) const {
        return w[std::size_t(slice - 1) * n + std::size_t(m - 1)];
    }
};

// Quantities numbered above N_ncomp count as carried by the liquid even when the liquid list does
// not name them.
bool carried_liquid(const State& st, int c) {
    return props::in_liquid_list(st, c) || c > st.STEUERCOM.N_ncomp;
}

// Quotient that a zero denominator turns into 0.
double ratio(double a, double b) { return b > 0.0 ? a / b : 0.0; }

// Concentration tolerance of quantity c.
double tolerance(const State& st, int c) {
    // The tolerance is relative to the reference concentration of the quantity: EPS 0.01 and
    // REFCONC 50 let values differ by 0.5 before they count as different.
    return st.STOFFDAT.EPS[std::size_t(c - 1)] * st.STOFFDAT.REFCONC[std::size_t(c - 1)];
}

// Boundary mark of a cell: +5000 for an inflow entry, -5000 for an outflow entry.
void boundary_mark(std::span<int> ICOUR, int m, bool inflow) {
    // The two tests keep repeated entries from stacking. A cell with code 17 and two inflow
    // entries gets 5017, not 10017, and an outflow entry after them returns it to 17. Among
    // several entries of such a cell the last one processed therefore decides.
    int& code = ICOUR[std::size_t(m - 1)];
    if (inflow && code < 5000) code += 5000;
    if (!inflow && code >= 5000) code -= 5000;
}

// What every step of one call shares: the interval, the run's phases, the
// cell arrays and the widths of the boundary lists.
struct CourantFrame {
    // The frame holds references to the state, the tables and the array bundle, so it must not
    // outlive the call that built it.
    State& st;
    PropertyTables& pt;
    const CourantArrays& a;
    // Members are initialised in the order of declaration: N needs g, the phase flags need np, the
    // record widths need T and W needs N. Moving one of them ahead of its source would read an
    // uninitialised value.
    const CellGrid g;
    const int N, T, np;
    const bool liquid_run, gas_run, two, trans;
    const double DT, CRALLOW, COURSUP;
    const std::size_t ww, wb;
    const Work W;

    // The record widths follow the number of transported quantities: with T = 4 a well record has
    // 27 values and a record of the other boundary lists 11. A changed record layout has to be
    // matched here, because the list readers compute their offsets from these widths.
    CourantFrame(State& s, PropertyTables& p, const CourantArrays& arrays, double dt)
        : st(s),
          pt(p),
          a(arrays),
          g(s.STEUERCOM),
          N(g.ncell),
          T(s.STEUERCOM.N_comptot),
          np(s.STEUERCOM.NPhase),
          liquid_run(np == 0),
          gas_run(np == 1),
          two(np >= 2),
          trans(s.SCHALTER.TRANS == 'y'),
          DT(dt),
          CRALLOW(s.STOFFDAT.COURANT),
          COURSUP(s.STEUERCOM.TSTEPCTL),
          ww(std::size_t(23 + T)),
          wb(std::size_t(7 + T)),
          W{arrays.WORK, std::size_t(N)} {}

    int icode(int m, int slice = 1) const { return a.ICODE[std::size_t(slice - 1) * N + m - 1]; }
    int ib(int m) const { return a.IBOUND[std::size_t(m - 1)]; }
    // Only a two-phase run has a second IBOUND slice for the gas; the other runs use their single
    // slice for whichever phase they model.
    int ibg(int m) const { return two ? a.IBOUND[std::size_t(N + m - 1)] : ib(m); }
    double conc(int c, int m) const { return a.CONC[std::size_t(c - 1) * N + m - 1]; }
    int cell(int k, int i, int j) const { return (k - 1) * g.nrow * g.ncol + (i - 1) * g.ncol + j; }
    std::size_t areal(int m) const { return std::size_t((g.row(m) - 1) * g.ncol + g.column(m) - 1); }
    // With a single layer IRCH is not read, and recharge goes to layer 1.
    int rech_layer(int m) const { return g.nlay == 1 ? 1 : a.IRCH[areal(m)]; }
    // Entry pos (from 1) of record e of a boundary list of records of `width` values.
    static double at(std::span<const double> list, std::size_t width, int e, int pos) {
        return list[std::size_t(e) * width + std::size_t(pos - 1)];
    }
    // Cell of a list record, 0 outside the grid.
    int grid_cell(double k, double i, double j) const {
        // The sign of the layer is dropped because a negative layer marks a gas entry in the
        // head-dependent list. Row and column keep their sign, so a negative one yields 0, which
        // callers must test before using the result as a cell.
        const int kk = std::abs(int(k)), ii = int(i), jj = int(j);
        if (kk < 1 || kk > g.nlay || ii < 1 || ii > g.nrow || jj < 1 || jj > g.ncol) return 0;
        return cell(kk, ii, jj);
    }
};

// 2. Flow balance of each cell: inflows and outflows of each phase.
void flow_balance(const CourantFrame& f, CourantLimit& lim) {
    State& st = f.st;
    PropertyTables& pt = f.pt;
    const CourantArrays& a = f.a;
    const CellGrid& g = f.g;
    const Work& W = f.W;
    const auto& pk = st.PAKETCOM;
    for (int m = 1; m <= f.N; ++m) {
        // Clearing comes before the activity test, so a skipped cell cannot carry values over from
        // an earlier call. Later code treats a zero step in slice 1 or 8 as no value.
        for (int s = 1; s <= 8; ++s) W(s, m) = 0.0;
        // A two-phase run selects cells by the liquid boundary code, a single-phase run with
        // transport by the transport code, and a single-phase run without transport takes all
        // cells. NACTIVE counts exactly these.
        const bool evaluated = f.two ? f.ib(m) > 0 : (!f.trans || f.icode(m) > 0);
        if (!evaluated) continue;
        ++lim.NACTIVE;
        if (!f.gas_run && pk.RCHON && f.rech_layer(m) == g.layer(m)) {
            const double r = a.RECH[f.areal(m)];
            if (r > 0.0) W(3, m) += r;
            if (r < 0.0) W(4, m) += r;
        }
        auto faces = [&](std::span<const double> QR, std::span<const double> QC,
                         std::span<const double> QZ, double rho, int in, int out) {
            // An empty span or a density that is not positive leaves the flow slices as they are.
            // Otherwise each face flow is divided by the density in this cell, also for faces
            // shared with a neighbour.
            if (QR.empty() || rho <= 0.0) return;
            // Inflow and outflow are summed apart and outflow keeps its negative sign, which is
            // why later steps take its absolute value. A cell receiving 6 and 4 and losing 9 ends
            // with 10 and -9, not with a net 1.
            auto enter = [&](double q) {  // q > 0 enters the cell
                if (q > 0.0) W(in, m) += q;
                if (q < 0.0) W(out, m) += q;
            };
            // A face flow is stored with the cell before the face and is positive towards the next
            // row, column or layer. The stored value of the previous cell thus enters here, while
            // the cell's own value leaves and is negated below. The first row, column and layer
            // have no previous cell, so the tests also prevent an index below the array.
            if (g.row(m) > 1) enter(QR[std::size_t(m - g.ncol - 1)] / rho);
            if (g.column(m) > 1) enter(QC[std::size_t(m - 2)] / rho);
            if (g.layer(m) > 1) enter(QZ[std::size_t(m - g.ncol * g.nrow - 1)] / rho);
            enter(-QR[std::size_t(m - 1)] / rho);
            enter(-QC[std::size_t(m - 1)] / rho);
            enter(-QZ[std::size_t(m - 1)] / rho);
        };
        if (!f.gas_run) faces(a.QLROW, a.QLCOL, a.QLLAY, rhol(st, pt, a.PL, m, a.CONC), 3, 4);
        if (f.np >= 1) faces(a.QGROW, a.QGCOL, a.QGLAY, rhog(st, pt, a.PG, m, a.CONC), 5, 6);
    }
}

// 3. Boundary flows of wells, drains, rivers and head-dependent boundaries,
// with the boundary marks of their cells.
void boundary_flows(const CourantFrame& f) {
    State& st = f.st;
    PropertyTables& pt = f.pt;
    const CourantArrays& a = f.a;
    const Work& W = f.W;
    const auto& sc = st.STEUERCOM;
    const auto& pk = st.PAKETCOM;
    const int T = f.T, np = f.np;
    const std::size_t ww = f.ww, wb = f.wb;
    const auto at = CourantFrame::at;
    if (pk.WELLON) {
        for (int e = 0; e < sc.NWELLS; ++e) {
            // Records with layer 0 or without a positive row and column are passed over; probe
            // wells, which carry a negative column, are dealt with in probe_heat_limit.
            if (at(a.WELL, ww, e, 1) == 0.0 || at(a.WELL, ww, e, 2) <= 0.0 ||
                at(a.WELL, ww, e, 3) <= 0.0)
                continue;
            const int m = f.grid_cell(at(a.WELL, ww, e, 1), at(a.WELL, ww, e, 2), at(a.WELL, ww, e, 3));
            if (m == 0 || f.icode(m) <= 0) continue;
            // The fourth value decides the direction, and the fifth is added with its own sign to
            // the slice chosen that way. A fourth value of exactly 0 counts as outflow.
            const bool inflow = at(a.WELL, ww, e, 4) > 0.0;
            const double q = at(a.WELL, ww, e, 5);
            W(inflow ? 3 : 4, m) += q;
            if (np >= 1) {
                const auto comps = a.WELL.subspan(std::size_t(e) * ww + 5, std::size_t(T));
                const double rg = rhog(st, pt, a.PG, m, a.CONC);
                // The gas rate is converted to a volume at the conditions of the cell by the ratio
                // of the density of the well's own gas composition to the gas density in the cell.
                // With densities 1.2 and 2.4 a rate of 10 becomes 5. A cell gas density that is
                // not positive makes the contribution 0 through ratio.
                const double qg = at(a.WELL, ww, e, 6 + T) * ratio(rhognp(st, pt, comps), rg);
                W(inflow ? 5 : 6, m) += qg;
            }
            boundary_mark(a.ICOUR, m, inflow);
        }
    }
    if (pk.DRAINON && np != 1) {
        for (int e = 0; e < sc.NDRAIN; ++e) {
            const int m = f.grid_cell(at(a.DRAI, wb, e, 1), at(a.DRAI, wb, e, 2), at(a.DRAI, wb, e, 3));
            if (m == 0 || f.icode(m) <= 0) continue;
            const double q = at(a.DRAI, wb, e, 6);
            // Only a drain that is taking water counts; one at zero flow leaves both the balance
            // and the mark of its cell alone.
            if (q < 0.0) {
                W(4, m) += q;
                boundary_mark(a.ICOUR, m, false);
            }
        }
    }
    if (pk.RIVERON && np != 1) {
        for (int e = 0; e < sc.NRIVER; ++e) {
            const int m = f.grid_cell(at(a.RIVR, wb, e, 1), at(a.RIVR, wb, e, 2), at(a.RIVR, wb, e, 3));
            if (m == 0 || f.icode(m) <= 0) continue;
            const double q = at(a.RIVR, wb, e, 7);
            // A river at zero flow adds nothing to the balance but falls on the outflow side, so
            // unlike an idle drain it removes an inflow mark set earlier.
            W(q <= 0.0 ? 4 : 3, m) += q;
            boundary_mark(a.ICOUR, m, q > 0.0);
        }
    }
    if (pk.GHBON && np != 1) {
        for (int e = 0; e < sc.NBOUND; ++e) {
            const double layer = at(a.BNDS, wb, e, 1);
            if (layer == 0.0) continue;
            const int m = f.grid_cell(layer, at(a.BNDS, wb, e, 2), at(a.BNDS, wb, e, 3));
            if (m == 0) continue;
            const double q = at(a.BNDS, wb, e, 6);
            // The sign of the layer selects the phase: negative entries go to the gas slices,
            // positive ones to the liquid slices. Each kind has its own test of whether the cell
            // takes part.
            if (layer < 0.0) {
                if (f.icode(m) <= 0 && f.ibg(m) <= 0) continue;
                const double rg = rhog(st, pt, a.PG, m, a.CONC);
                const auto comps = a.BNDS.subspan(std::size_t(e) * wb + 6, std::size_t(T));
                // Outgoing gas has the composition of the cell and incoming gas that of the
                // boundary record, so the density used for the conversion depends on the direction
                // of flow.
                const double rn = q <= 0.0 ? rhogn(st, pt, m, a.CONC) : rhognp(st, pt, comps);
                W(q <= 0.0 ? 6 : 5, m) += q * ratio(rn, rg);
            } else {
                if (f.icode(m) <= 0 && !(f.two && f.ib(m) > 0)) continue;
                W(q <= 0.0 ? 4 : 3, m) += q;
            }
            boundary_mark(a.ICOUR, m, q > 0.0);
        }
    }
}

// 4. Flow Courant steps of each cell, its retarded steps and its Courant
// numbers of inflow and outflow.
void flow_courant_steps(const CourantFrame& f, StepControlValues& v, CourantLimit& lim) {
    State& st = f.st;
    PropertyTables& pt = f.pt;
    const CourantArrays& a = f.a;
    const CellGrid& g = f.g;
    const Work& W = f.W;
    const auto& sc = st.STEUERCOM;
    const auto& sat = pt.SATTAB;
    const int N = f.N, T = f.T, np = f.np;
    const bool liquid_run = f.liquid_run, gas_run = f.gas_run, two = f.two;
    const double DT = f.DT, CRALLOW = f.CRALLOW;
    // The limit starts at the full interval and is lowered by the cells, so with no limiting flow
    // it stays DT and no critical cell is recorded.
    lim.CSTEP = DT;
    v.QMAXFLOW = 0.0;
    double qgmax = 0.0;
    const int ngascomp = props::NGASCOMP(st);
    for (int m = 1; m <= N; ++m) {
        double SLF = 1.0, SLG = 1.0;
        // SLF is the liquid share of the pore space and 1 - SLG the gas share. A liquid run gets 1
        // and 0, a gas run 0 and 1.
        if (gas_run) SLF = SLG = 0.0;
        if (two) {
            const double S = a.SW[std::size_t(m - 1)];
            const std::size_t r = std::size_t(std::max(1, std::abs(a.IROCK[std::size_t(m - 1)])) - 1);
            // The bounds keep either share from vanishing and forcing the step towards zero. With
            // SWRES 0.10, SWGAS 0.95 and a margin of 0.01, a saturation of 0.05 is taken as 0.11
            // for the liquid, and a saturation of 1 leaves the gas a share of 0.06.
            SLF = std::max(sat.SWRES[r] + sat.SATMARGIN, std::min(S, 1.0));
            SLG = std::min(std::max(S, 0.0), sat.SWGAS[r] - sat.SATMARGIN);
        }
        const double poro = a.PORO[std::size_t(m - 1)];
        double RL = 1.0, RG = 1.0;
        if (st.SCHALTER.TRANS != 'n' && (f.icode(m, 1) > 0 || f.icode(m, 2) > 0)) {
            const double Sx = gas_run ? 0.0 : (liquid_run ? 1.0 : a.SW[std::size_t(m - 1)]);
            for (int c = 1; c <= T; ++c) {
                const std::size_t at = std::size_t(c - 1) * std::size_t(N) + std::size_t(m - 1);
                // A quantity for which SORB has no entry counts as unsorbed, which leaves the
                // retardation factors at their minimum of 1.
                const double K = at < a.SORB.size() ? a.SORB[at] : 0.0;
                if (carried_liquid(st, c) && K > 0.0 && Sx > 0.0) {
                    // The largest factor among the carried quantities stands for the cell. K = 0.6
                    // with saturation 0.5 and porosity 0.3 gives 0.6 / 0.15 = 4.
                    RL = std::max(RL, ratio(K, Sx * poro));
                } else if (props::in_gas_list(st, c) && K > 0.0 && ngascomp > 1) {
                    // The gas factor uses the gas-filled part of the pores. Where the liquid fills
                    // them completely that part would be zero, so the whole porosity is used
                    // instead.
                    RG = std::max(RG, np <= 1 || Sx >= 1.0 ? ratio(K, poro)
                                                           : ratio(K, poro * (1.0 - Sx)));
                }
            }
        }
        if (f.ib(m) <= 0) continue;
        // The larger of inflow and outflow counts, not their sum, because water that passes
        // through a cell would otherwise be counted twice. Both are kept in slices 2 and 7, since
        // the flow slices are overwritten further down.
        const double QL = std::max(W(3, m), std::fabs(W(4, m)));
        const double QG = std::max(W(5, m), std::fabs(W(6, m)));
        W(2, m) = QL;
        W(7, m) = QG;
        v.QMAXFLOW = std::max(v.QMAXFLOW, QL);
        qgmax = std::max(qgmax, QG);
        lim.C = DT;
        // A cell without a storage factor (a confined or steady-state layer)
        // takes its pore volume per area from the transport porosity, so
        // that the transport limit built on the flow step stays in force.
        double pv = a.PVF[std::size_t(m - 1)] * a.BOT[std::size_t(m - 1)];
        if (pv <= 0.0) pv = poro * a.BOT[std::size_t(m - 1)] * a.widths.dy(std::size_t(m - 1)) *
                            a.widths.dx(std::size_t(m - 1));
        double DTL = DT, DTG = DT;
        auto take = [&](double dt, const char* name) {
            // The strict comparison keeps the first cell in case of a tie, and within a two-phase
            // cell the liquid ahead of the gas. The name and the cell must change together with
            // the step, as they are reported as its cause.
            if (dt < lim.CSTEP) {
                lim.CSTEP = dt;
                v.ICRITCELL = {g.row(m), g.column(m), g.layer(m), 0};
                v.SAVEDPROC = name;
            }
        };
        // A cell without any pore volume sets no flow limit. Two-phase cells
        // limit by the volume of the phase, as the gas step does: a flow too
        // small to pass it sets no limit.
        if (!gas_run && QL > QMIN && pv > 0.0) {
            // The step is the time in which the flow exchanges the allowed fraction of the mobile
            // volume. With CRALLOW 1, a pore volume of 50 and a flow of 10 it is 5, and in a
            // two-phase cell that is half liquid 2.5. The QMIN test keeps the division away from a
            // vanishing flow.
            DTL = std::min(DT, CRALLOW * pv * (two ? SLF : 1.0) / QL);
            take(DTL, "flow-liquid");
        }
        if (gas_run && QG > QMIN && pv > 0.0) {
            DTG = std::min(DT, CRALLOW * pv / QG);
            take(DTG, "flow-gas   ");
        }
        if (two && QG > QMIN && f.ibg(m) > 0 && pv > 0.0) {
            DTG = std::min(DT, CRALLOW * pv * (1.0 - SLG) / QG);
            take(DTG, "flow-gas   ");
        }
        // Sorption slows the concentration front, so the transport step is longer by the
        // retardation factor and may exceed DT: a flow step of 5 with a factor of 4 gives 20.
        W(1, m) = DTL * RL;
        W(8, m) = DTG * RG;
        const double V = a.widths.dy(std::size_t(m - 1)) * a.widths.dx(std::size_t(m - 1)) *
                         a.BOT[std::size_t(m - 1)];
        const double dl = SLF * poro * RL * V;
        if (gas_run || RL * SLF * V <= 0.0) {
            W(3, m) = W(4, m) = 0.0;
        } else {
            // From here on slices 3 and 4 are Courant numbers for the whole of DT and no longer
            // flows. An inflow of 10 over DT = 8 into a retarded volume of 200 gives 0.4. Outflow
            // loses its sign, so the two can be compared directly.
            W(3, m) = ratio(W(3, m) * DT, dl);
            W(4, m) = ratio(std::fabs(W(4, m)) * DT, dl);
        }
        const double dg = (1.0 - SLG) * poro * RG * V;
        if (liquid_run || RG * (1.0 - SLG) * V <= 0.0) {
            W(5, m) = W(6, m) = 0.0;
        } else {
            W(5, m) = ratio(W(5, m) * DT, dg);
            W(6, m) = ratio(std::fabs(W(6, m)) * DT, dg);
        }
    }
    // Under the other iteration schemes DTFLOWLIM keeps the value it came with, and final_limit
    // relies on that.
    if (two && sc.ITERSCHEME <= 1) v.DTFLOWLIM = lim.CSTEP;
}

// 5. Courant suppression, first part: the codes of the cells renewed, and
// with a negative COURSUP cells without a concentration difference around
// them suppressed. NZ counts the suppressed cells.
void suppression_codes(const CourantFrame& f, StepControlValues& v, int& NZ) {
    State& st = f.st;
    const CourantArrays& a = f.a;
    const CellGrid& g = f.g;
    const auto& pk = st.PAKETCOM;
    const int N = f.N, T = f.T;
    const double COURSUP = f.COURSUP;
    auto carried = [&](int c) { return carried_liquid(st, c) || props::in_gas_list(st, c); };
    for (int m = 1; m <= N; ++m) {
        if (f.icode(m) <= 0) continue;
        int& code = a.ICOUR[std::size_t(m - 1)];
        const bool was_negative = code < 0;
        // NZ first counts every negative code and is then reduced for each cell released below, so
        // it must follow each change of sign.
        if (code < 0) ++NZ;
        // Codes left by earlier calls are brought back to their base value, and the order matters:
        // 1117 becomes 117 here and 17 two lines down, so a cell marked for its velocity last time
        // is judged afresh.
        if (code >= 1000 && code <= 1130) code -= 1000;
        if (code >= 2000 && code <= 2130) code -= 2000;
        if (code >= 20 && code <= 130) code = 17;
        if (code == -17) code = 17, --NZ;
        if (code == -7) code = 7, --NZ;
        if (code == 7) ++v.NSUPIN;
        int& mark = a.ZMARK[std::size_t(m - 1)];
        if (COURSUP < 0.0) {
            // The search ends at the first quantity that differs. Recharge whose concentration
            // differs from the cell is tested first and gives a cell of code 17 the stronger mark
            // -9; a difference to a neighbour gives 9.
            for (int c = 1; c <= T && mark == 0; ++c) {
                if (!carried(c)) continue;
                const double tol = tolerance(st, c);
                // A run without transport keeps no recharge concentrations: 0.
                const std::size_t rc = std::size_t(c - 1) * g.nrow * g.ncol + f.areal(m);
                if (pk.RCHON && carried_liquid(st, c) && f.rech_layer(m) == g.layer(m) &&
                    a.RECH[f.areal(m)] > 0.0 &&
                    std::fabs((rc < a.CRCH.size() ? a.CRCH[rc] : 0.0) - f.conc(c, m)) > tol) {
                    mark = (code == 17 || code == -17) ? -9 : 9;
                    break;
                }
                for (int dk = -1; dk <= 1 && mark == 0; ++dk)
                    for (int di = -1; di <= 1 && mark == 0; ++di)
                        for (int dj = -1; dj <= 1 && mark == 0; ++dj) {
                            const int k = g.layer(m) + dk, i = g.row(m) + di, j = g.column(m) + dj;
                            if (k < 1 || k > g.nlay || i < 1 || i > g.nrow || j < 1 || j > g.ncol)
                                continue;
                            const int o = f.cell(k, i, j);
                            // Neighbours with a negative transport code still count, as only code
                            // 0 excludes a cell from the comparison. The centre cell is compared
                            // with itself, which can never exceed the tolerance.
                            if (f.icode(o) != 0 && std::fabs(f.conc(c, o) - f.conc(c, m)) > tol)
                                mark = 9;
                        }
            }
        }
        bool newly = false;
        if (COURSUP < 0.0) {
            // A cell with no difference around it is suppressed as -1, except for codes 17 and 7.
            // A cell at 0 in uniform surroundings thus becomes -1, and in a later call a neighbour
            // beyond the tolerance sets mark 9 and returns it to 0.
            if (mark == 0 && code >= 0 && code != 17 && code != 7) {
                code = -1, ++NZ, newly = true;
            } else if (mark == -9 && (code == 17 || code == -17)) {
                if (code == -17) --NZ;
                code = 27;
            } else if (mark == 9 && (code == -17 || code == -1)) {
                code = code == -17 ? 17 : 0;
                --NZ;
            }
            // The mark is cleared so that inflow_release finds only the -9 marks it sets itself.
            if (mark != 0) mark = 0;
        }
        if (was_negative != newly) ++v.NCHANGE;
    }
}

// 5. Courant suppression, second part (negative COURSUP): cells whose
// inflow differs from their concentration, and the suppressed cells of the
// 3 x 3 x 3 block around each, are released.
void inflow_release(const CourantFrame& f, StepControlValues& v, int& NZ) {
    State& st = f.st;
    const CourantArrays& a = f.a;
    const CellGrid& g = f.g;
    const auto& sc = st.STEUERCOM;
    const auto& pk = st.PAKETCOM;
    const int N = f.N, T = f.T;
    const std::size_t ww = f.ww, wb = f.wb;
    const auto at = CourantFrame::at;
    // Changes that alter the number of suppressed cells go through here, so that the code, NZ and
    // NCHANGE stay in step.
    auto change = [&](int m, int to, int dz, bool counted = true) {
        a.ICOUR[std::size_t(m - 1)] = to;
        NZ += dz;
        if (counted) ++v.NCHANGE;
    };
    // One differing quantity is enough to mark the cell. `from` is the position of the first
    // concentration in the record, which is 6 for wells, 8 for rivers and 7 for head-dependent
    // boundaries.
    auto inflow_mark = [&](int m, std::span<const double> list, std::size_t width, int e, int from,
                           bool gas_too) {
        if (m == 0 || f.icode(m) <= 0) return;
        for (int c = 1; c <= T; ++c) {
            const bool ok = carried_liquid(st, c) || (gas_too && props::in_gas_list(st, c));
            if (!ok) continue;
            if (std::fabs(at(list, width, e, from + c - 1) - f.conc(c, m)) > tolerance(st, c))
                a.ZMARK[std::size_t(m - 1)] = -9;
        }
    };
    if (pk.WELLON)
        for (int e = 0; e < sc.NWELLS; ++e)
            if (at(a.WELL, ww, e, 4) > 0.0 && at(a.WELL, ww, e, 2) > 0.0 &&
                at(a.WELL, ww, e, 3) > 0.0)
                inflow_mark(f.grid_cell(at(a.WELL, ww, e, 1), at(a.WELL, ww, e, 2),
                                        at(a.WELL, ww, e, 3)),
                            a.WELL, ww, e, 6, true);
    if (pk.RIVERON)
        for (int e = 0; e < sc.NRIVER; ++e)
            if (at(a.RIVR, wb, e, 7) > 0.0)
                inflow_mark(f.grid_cell(at(a.RIVR, wb, e, 1), at(a.RIVR, wb, e, 2),
                                        at(a.RIVR, wb, e, 3)),
                            a.RIVR, wb, e, 8, false);
    if (pk.GHBON)
        for (int e = 0; e < sc.NBOUND; ++e)
            if (at(a.BNDS, wb, e, 6) > 0.0)
                inflow_mark(f.grid_cell(at(a.BNDS, wb, e, 1), at(a.BNDS, wb, e, 2),
                                        at(a.BNDS, wb, e, 3)),
                            a.BNDS, wb, e, 7, false);
    auto release = [&](int o) {
        int& code = a.ICOUR[std::size_t(o - 1)];
        if (code == -17) change(o, 17, -1);
        else if (code == -1) change(o, 0, -1);
        else if (code == -7) change(o, 7, -1), ++v.NSUPIN;
    };
    // This sweep runs only after all three lists have set their marks. A cell already released as
    // a neighbour is no longer negative when its own turn comes, so NZ is not lowered twice for
    // it.
    for (int m = 1; m <= N; ++m) {
        if (f.icode(m) <= 0 || a.ZMARK[std::size_t(m - 1)] != -9) continue;
        const int code = a.ICOUR[std::size_t(m - 1)];
        // A cell of code 7 keeps its code and does not release its neighbours either.
        if (code == 7) continue;
        if (code == -17) change(m, 27, -1);
        else if (code == 17) a.ICOUR[std::size_t(m - 1)] = 27;
        else if (code == -1) change(m, 0, -1);
        else if (code == -7) change(m, 7, -1), ++v.NSUPIN;
        // The suppressed cells of the 3 x 3 x 3 block around the inflow are released.
        for (int dk = -1; dk <= 1; ++dk)
            for (int di = -1; di <= 1; ++di)
                for (int dj = -1; dj <= 1; ++dj) {
                    const int k = g.layer(m) + dk, i = g.row(m) + di, j = g.column(m) + dj;
                    if ((dk == 0 && di == 0 && dj == 0) || k < 1 || k > g.nlay || i < 1 ||
                        i > g.nrow || j < 1 || j > g.ncol)
                        continue;
                    const int o = f.cell(k, i, j);
                    if (f.icode(o) > 0) release(o);
                }
    }
}

// 6. Transport limit: the controlling cell of the retarded steps, and the
// velocity suppression of cells whose Courant number exceeds the limit.
void transport_limit(const CourantFrame& f, StepControlValues& v, CourantLimit& lim, int NZ,
                     std::string& crit) {
    State& st = f.st;
    const CourantArrays& a = f.a;
    const CellGrid& g = f.g;
    const Work& W = f.W;
    const int N = f.N, np = f.np;
    const double DT = f.DT, CRALLOW = f.CRALLOW, COURSUP = f.COURSUP;
    const int ngascomp = props::NGASCOMP(st);
    v.NSUPVEL = 0;
    if (COURSUP != 0.0) v.NSUPZERO = std::max(NZ, 0);
    v.QMAXFLOW = 0.0;
    double QTHRU = 0.0;
    if (np <= 1) lim.C = DT;
    crit = v.SAVEDPROC;
    int NCONC = 0;
    for (int m = 1; m <= N; ++m) {
        if (f.icode(m) <= 0) continue;
        const double CS = lim.CSTEP;
        // A zero slice means that the cell got no step of its own in flow_courant_steps; it then
        // takes the current limit and cannot lower it.
        const double A = W(1, m) > 0.0 ? W(1, m) : lim.CSTEP;
        const double B = W(8, m) > 0.0 ? W(8, m) : lim.C;
        double thru = std::max(W(2, m), 0.0), cin = W(3, m), cout = W(4, m);
        // A liquid run has no gas values: its retarded liquid step may
        // exceed the gas default DT without the (zero) gas numbers taking over.
        if (np >= 1 && B < A) thru = std::max(W(7, m), 0.0), cin = W(5, m), cout = W(6, m);
        // The Courant number of the cell is that of its stronger direction, taken from the phase
        // with the shorter retarded step.
        const double CM = std::max(cin, cout);
        v.COURTOT = std::max(v.COURTOT, CM);
        QTHRU = std::max(QTHRU, thru);
        const int code = a.ICOUR[std::size_t(m - 1)];
        if ((A < CS || B < CS) && (code == 0 || (code > 16 && std::fabs(COURSUP) < CRALLOW))) {
            ++NCONC;
            v.QMAXFLOW = thru;
            v.COUREFF = CM;
            if (A < CS) lim.CSTEP = A, crit = "conc-liquid";
            if (ngascomp > 1 && B < lim.CSTEP) lim.CSTEP = B, crit = "conc-gas   ";
            v.ICRITCELL = {g.row(m), g.column(m), g.layer(m), 0};
        }
    }
    if (NCONC > 0) {
        v.COUREFF *= lim.CSTEP / DT;
        v.COURTOT *= lim.CSTEP / DT;
    }
    if (v.ISTEP > 0) {
        double VMIN = DT;
        int count = 0;
        for (int m = 1; m <= N; ++m) {
            int& code = a.ICOUR[std::size_t(m - 1)];
            if (f.icode(m) <= 0 || (code != 17 && code != 27)) continue;
            const double A = W(1, m) > 0.0 ? W(1, m) : lim.CSTEP;
            const double CV = std::max({W(3, m), W(5, m), W(4, m), W(6, m)});
            // The Courant numbers were formed for DT and are scaled to the step found so far. With
            // CV = 4, DT = 8 and a step of 2 the value is 1, which CRALLOW = 1 accepts as code 17;
            // a step of 3 gives 1.5 and code 117.
            if (CV * lim.CSTEP / DT <= CRALLOW) {
                code = 17;
            } else {
                code = 117;
                ++count;
                // VMIN starts at DT, so IVELCELL changes only if some suppressed cell has a
                // retarded step shorter than the interval; otherwise it keeps its earlier content.
                if (A < VMIN) VMIN = A, v.IVELCELL = {g.row(m), g.column(m), g.layer(m)};
            }
        }
        v.NSUPVEL = count;
    }
}

// 8. The probe-well heat limit: a part step takes no more heat from a cell
// than brings its temperature to the run's range, 1 K widened.
void probe_heat_limit(const CourantFrame& f, double& L) {
    State& st = f.st;
    const CourantArrays& a = f.a;
    const CellGrid& g = f.g;
    const auto& sc = st.STEUERCOM;
    const int N = f.N, T = f.T;
    const double DT = f.DT, CRALLOW = f.CRALLOW;
    const std::size_t ww = f.ww;
    const auto at = CourantFrame::at;
    // The run's temperature range, widened by every probe file read.
    const double TBLOW = st.NAMENCOM.TBOUNDHI, TBHIGH = st.NAMENCOM.TBOUNDLO;
    int block = 0;
    for (int e = 0; e < sc.NWELLS; ++e) {
        const double col = at(a.WELL, ww, e, 3);
        // The negative column identifies a probe well; row and layer must be positive.
        if (!(col < 0.0 && at(a.WELL, ww, e, 2) > 0.0 && at(a.WELL, ww, e, 1) > 0.0)) continue;
        const int i = int(at(a.WELL, ww, e, 2)), j = std::abs(int(col));
        for (int l = 1; l <= g.nlay; ++l) {
            // PROBEHEAT holds six values per layer and nlay layers per probe, with the probes in
            // the order of the well list. With 10 layers, layer 3 of the second probe starts at (1
            // * 10 + 2) * 6 = 72.
            const std::size_t rec = (std::size_t(block) * std::size_t(g.nlay) + std::size_t(l - 1)) * 6;
            // The last value read is rec + 4, so the array must hold at least rec + 5 values; a
            // shorter one ends the loop for this probe.
            if (rec + 5 > a.PROBEHEAT.size() || i > g.nrow || j > g.ncol) break;
            const int m = f.cell(l, i, j);
            const int hc = f.icode(m, 2);
            if (!(hc > 0 || hc == -999 || hc == -1000)) continue;
            const double Tm = f.conc(T, m);
            const double QH = a.PROBEHEAT[rec + 2] + a.PROBEHEAT[rec + 4];
            if (QH == 0.0) continue;
            // The temperature change still open to the cell depends on the direction of the heat.
            // With QH negative, Tm = 12 and TBLOW = 5 it is 8; a cell already beyond the widened
            // range gets 0.
            const double DTR = QH < 0.0 ? std::max(0.0, Tm + 1.0 - TBLOW)
                                        : std::max(0.0, TBHIGH + 1.0 - Tm);
            // Without room for a change the quotient below would push the step to zero, so a
            // hundredth of the interval is used as the cap instead.
            if (DTR <= 0.001) {
                L = std::min(L, DT / 100.0);
            } else {
                const std::size_t atc = std::size_t(T - 1) * std::size_t(N) + std::size_t(m - 1);
                const std::size_t x = std::size_t(m - 1);
                // H is the heat the cell can exchange within the allowed change: capacity times
                // volume times CRALLOW times DTR. A capacity of 2, a volume of 100, CRALLOW 1 and
                // DTR 8 give 1600, and a heat rate of 400 then limits the step to 4.
                const double H = (atc < a.SORB.size() ? a.SORB[atc] : 0.0) * a.widths.dy(x) *
                                 a.widths.dx(x) * a.BOT[x] * CRALLOW * DTR;
                if (H < L * std::fabs(QH)) L = H / std::fabs(QH);
            }
        }
        // The block advances for every probe well, including one whose layers were all skipped,
        // because its values still occupy their place in PROBEHEAT.
        ++block;
    }
}

// 8. The final limit of the part time step.
double final_limit(const CourantFrame& f, const StepControlValues& v, const CourantLimit& lim) {
    const State& st = f.st;
    const auto& sc = st.STEUERCOM;
    const double DT = f.DT;
    double L;
    if (f.np <= 1) {
        // Without transport lim.C still holds DT at this point, so a single-phase flow run is not
        // limited by Courant numbers.
        L = f.trans ? lim.CSTEP : lim.C;
    } else if (f.trans) {
        // DTFLOWLIM takes part because the iteration schemes above 1 maintain it outside
        // flow_courant_steps; under the others it equals the flow step found there.
        L = std::min({DT, lim.CSTEP, v.DTFLOWLIM});
    } else if (sc.ITERSCHEME >= 2 && sc.ITERSCHEME <= 4 && v.NLOWER < 1) {
        // In these schemes the current Courant step is left out as long as NLOWER is below 1, and
        // DTFLOWLIM alone bounds the interval.
        L = std::min(DT, v.DTFLOWLIM);
    } else {
        L = std::min(DT, lim.CSTEP);
    }
    if (f.trans && st.STEUERZUS.NPROBE > 0 && st.PAKETCOM.WELLON && props::heat_on(st) &&
        sc.NWELLS > 0 && !f.a.PROBEHEAT.empty())
        probe_heat_limit(f, L);
    return L;
}

}  // namespace

void COURANTNUM(State& st, PropertyTables& pt, double DT, StepControlValues& v, CourantLimit& lim,
                const CourantArrays& a) {
    const CourantFrame f(st, pt, a, DT);
    // A reference, so assigning crit changes ITERLETTERS in the state. Its old content is saved
    // before the steps run and returns at the end if no flow step falls below DT.
    std::string& crit = st.NAMENCOM.ITERLETTERS;

    // 1. Preparation.
    v.SAVEDPROC = crit;
    lim.C = DT;
    if (f.np <= 1 && v.IFIXSTEP != 0 && v.DTPART <= 0.0) v.DTPART = DT;
    v.NCHANGE = 0;
    lim.NACTIVE = 0;

    // These three calls depend on their order: the first clears the slices, the second adds the
    // boundary flows to them, and the third replaces the flows by Courant numbers. A flow added
    // after that would be mixed with numbers of another unit.
    flow_balance(f, lim);        // 2.
    boundary_flows(f);           // 3.
    flow_courant_steps(f, v, lim);  // 4.

    // 5. Courant suppression.
    int NZ = 0;
    if (f.trans && f.COURSUP != 0.0) {
        v.NSUPIN = 0;
        // The marks must be zero before suppression_codes, which searches the surroundings of a
        // cell only while its mark is 0.
        std::fill(a.ZMARK.begin(), a.ZMARK.end(), 0);
        suppression_codes(f, v, NZ);
        if (f.COURSUP < 0.0) inflow_release(f, v, NZ);
    }

    if (f.trans) {
        transport_limit(f, v, lim, NZ, crit);  // 6.
    } else {
        // 7. Without transport.
        v.COUREFF = v.COURTOT = f.CRALLOW;
        crit = v.SAVEDPROC;
    }

    // Until here lim.C was the default step of the interval; final_limit reads it in that sense
    // before the result replaces it for the caller.
    lim.C = final_limit(f, v, lim);  // 8.
    st.STEUERCOM.EXPENSEP += 3.0 * f.N;
}

}  // namespace brisol
