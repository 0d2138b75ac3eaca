// jacobi and its row routines. The rows reuse the terms of FLOWROWLIQ and
// FLOWROWGAS, so that a row evaluated at an unchanged state reproduces the
// assembled row and the difference quotient (F + R) / step is the derivative
// of the residual. Entries of the record follow the compacted storage: the
// diagonal, the stored entries with a column, then the saturation coupling.
#include "brisol/flowsolution/newton_rows.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "brisol/flowsolution/two_phase_terms.h"
#include "brisol/model/listing.h"
#include "brisol/properties/saturation_tables.h"
#include "common/console.h"
#include "common/edit_format.h"
#include "common/stop.h"

namespace brisol {

namespace {

using namespace rowterms;

// Face provider of a Newton row: faces the selectors admit are recomputed
// (the neighbour's code not 0), the others come from the last assembly.
struct NewtonFaces {
    const Ctx& c;
    Phase ph;
    const NewtonRow& row;
    // Advances with every face requested, whether recomputed or stored, so faceC and faceG are
    // filled in the order of the requests.
    int slot = 0;

    PhaseFace operator()(int mlow, int dir, bool prev) {
        const CellGrid& g = c.g;
        const int step = dir == 1 ? g.ncol : dir == 2 ? 1 : g.ncol * g.nrow;
        // A face is named by its lower-numbered cell. For a previous face the row's own cell is
        // the upper one and the neighbour is mlow, otherwise the neighbour lies one step further.
        const int other = prev ? mlow : mlow + step;
        const int sel = dir == 1 ? row.selrow : dir == 2 ? row.selcol : row.sellay;
        const int own = dir == 1 ? row.i : dir == 2 ? row.j : row.k;
        // For a row index of 4, a selector of 4 admits both faces of the direction, 3 only the
        // previous one, 5 only the next one and -4 neither. jacobi relies on this to recompute
        // just the faces that a perturbed cell touches.
        const bool admitted = prev ? (sel > 0 && sel <= own) : sel >= own;
        PhaseFace f;
        if (admitted && c.code(ph, other) != 0) {
            f = phase_face(c, ph, mlow, dir, density(c, ph, mlow), viscosity(c, ph, mlow), false);
        } else {
            f = stored_face(c, ph, mlow, dir);
        }
        if (std::size_t(slot) < row.faceC.size()) row.faceC[std::size_t(slot)] = f.C;
        if (std::size_t(slot) < row.faceG.size()) row.faceG[std::size_t(slot)] = f.G;
        ++slot;
        return f;
    }
};

// The IA range of a row leaves out the diagonal, so a row with a diagonal, four neighbours and a
// coupling has 6 entries against 5 stored. On a mismatch jacobi would multiply coefficients by the
// wrong unknowns, so the run ends here.
void check_length(State& st, const char* routine, const NewtonRow& row, const FlowSystemArrays& a,
                  int entries) {
    const int stored = a.IA[std::size_t(row.li)] - a.IA[std::size_t(row.li - 1)];
    if (stored == entries - 1) return;
    const std::string text = std::string(" ERROR in Jacobi/") + routine + ", li,m,nn,nnmax=";
    common::console::write_line(common::list_directed_line({text, row.li, row.m, entries, stored}));
    (void)st;
    wait_for_line();
    common::stop_run(common::EXIT_ERROR);
}

// Numbers the water unknowns by counting the cells up to m with a positive liquid code. It scans
// from cell 1 on each call.
int water_unknown(const Ctx& c, int m) {
    int L = 0;
    for (int k = 1; k <= m; ++k)
        if (c.liq(k) > 0) ++L;
    return L;
}

}  // namespace

void pknewtonl(State& st, PropertyTables& pt, double dt, FlowSystemArrays& a, NewtonRow& row) {
    const Ctx c(st, pt, dt, a);
    const int m = row.m;
    const CellTerms t = water_cell_terms(c, m);
    double diag = t.diag, rhs = t.rhs;
    Slots s;
    NewtonFaces faces{c, Phase::liquid, row};
    stencil(c, Phase::liquid, m, faces, diag, rhs, s);
    int e = 0;
    row.record[std::size_t(e++)] = diag;
    // Slots without a column are skipped so that the record stays compact and its positions match
    // the IA entries of the row.
    for (std::size_t k = 0; k < 6; ++k)
        if (s.col[k] >= 1) row.record[std::size_t(e++)] = s.val[k];
    if (c.has_saturation(m)) row.record[std::size_t(e++)] = t.coupling;
    check_length(st, "pknewtonl", row, a, e);
    // Boundary terms come after the record is filled, so their diagonal part goes straight into
    // entry 0, while the right side is still gathered in the local rhs.
    auto add = [&](int, double d, double r) {
        row.record[0] += d;
        rhs += r;
    };
    water_boundaries(c, BoundaryForm{true, row.iteration}, m, add);
    row.rhs = rhs;
}

void pknewtong(State& st, PropertyTables& pt, double dt, FlowSystemArrays& a, NewtonRow& row) {
    const Ctx c(st, pt, dt, a);
    const int m = row.m;
    set_krg_scaling(c, m);
    const GasKind kind = gas_kind(c, m);
    const GasCellTerms t = gas_cell_terms(c, m, kind);
    double acc = kind == GasKind::none ? 0.0 : t.acc;
    double rhs = t.rhs;
    Slots s;
    NewtonFaces faces{c, Phase::gas, row};
    stencil(c, Phase::gas, m, faces, acc, rhs, s);
    double diag = 0.0;
    // In a suppressed row the accumulated pressure coefficient does not belong on the diagonal. It
    // goes into slot 6 under the column of the cell's water unknown, and the diagonal comes from
    // the cell terms.
    if (kind == GasKind::suppressed) {
        diag = t.diag;
        s.col[6] = water_unknown(c, m);
        s.val[6] = acc;
    } else if (kind != GasKind::none) {
        diag = acc;
    }
    Slots o;
    const int count = gas_storage_order(s, c.twophase && a.sortgas != 0, o);
    int e = 0, pressure_entry = 0;
    row.record[std::size_t(e++)] = diag;
    for (int k = 0; k < count; ++k) {
        if (o.col[std::size_t(k)] <= 0) continue;
        // Reordering may have moved the slot 6 entry, so it is found again by column and value.
        // Boundary contributions are later added there; in the other kinds pressure_entry stays 0,
        // the diagonal.
        if (kind == GasKind::suppressed && o.col[std::size_t(k)] == s.col[6] &&
            o.val[std::size_t(k)] == acc)
            pressure_entry = e;
        row.record[std::size_t(e++)] = o.val[std::size_t(k)];
    }
    if (kind == GasKind::coupled) row.record[std::size_t(e++)] = t.coupling;
    check_length(st, "pknewtong", row, a, e);
    auto add = [&](int, double d, double r) {
        row.record[std::size_t(pressure_entry)] += d;
        rhs += r;
    };
    gas_boundaries(c, BoundaryForm{true, row.iteration}, m, add, nullptr);
    row.rhs = rhs;
}

void PKNEWTONPC(State& st, PropertyTables& pt, FlowSystemArrays& a, NewtonRow& row) {
    const int n = st.STEUERCOM.NCELL;
    const int m = row.m;
    const int d = a.IROCK[std::size_t(m - 1)];
    // An early return leaves the record as the caller prepared it; jacobi clears it to zero before
    // the call.
    if (a.IBOUND[std::size_t(m - 1)] <= 0 || a.IBOUND[std::size_t(n + m - 1)] <= 0 || d <= 0)
        return;
    const CapillaryTerms t = capillary_terms(st, pt, a.levels.PG[std::size_t(m - 1)], d,
                                             a.levels.SW[std::size_t(m - 1)]);
    row.record[0] = t.diag;
    row.rhs = t.rhs;
    // The two off-diagonal coefficients are constants, so only the diagonal and the right side
    // respond to a change of state. jacobi therefore differentiates just the diagonal of these
    // rows.
    row.record[1] = -1.0;
    row.record[2] = 1.0;
}

void newton_row(State& st, PropertyTables& pt, double dt, FlowSystemArrays& a, NewtonRow& row,
                int block) {
    if (block == 1)
        pknewtonl(st, pt, dt, a, row);
    else if (block == 2)
        pknewtong(st, pt, dt, a, row);
    else
        PKNEWTONPC(st, pt, a, row);
}

// Replaces the assembled coefficients in SA, row by row, with difference quotients. For each
// stored column it perturbs one unknown, has the row rebuilt through the supplied routine, and
// restores the state before the next column. Columns whose unknown is not perturbed keep their
// assembled coefficient.
void jacobi(State& st, PropertyTables& pt, double dt, int iteration, FlowSystemArrays& a,
            JacobiArrays& w, NewtonRowRoutine rows) {
    STEUERCOM& sc = st.STEUERCOM;
    const SATTAB& tab = pt.SATTAB;
    const int N = sc.NCELL;
    const int n = a.ngg;
    const auto bs = std::size_t(3 * N);
    const std::size_t need = std::max<std::size_t>(24, w.record.size());
    VERIFY(w.record.size() >= 14 && w.work1.size() >= need && w.work2.size() >= need &&
               w.work3.size() >= need,
           "jacobi: work vectors or row buffer shorter than 24 entries");
    VERIFY(a.IBOUND.size() >= 5 * bs && w.perturb.size() >= std::size_t(n),
           "jacobi: row table or perturbation vector too short");
    // IBOUND starts with 3N codes, followed by four tables of the same length: position, column,
    // row and layer of each unknown. With N = 100 the column of unknown 1 is at IBOUND[600].
    const std::span<const int> table = std::span<const int>(a.IBOUND).subspan(bs);
    auto pos = [&](int r) { return table[std::size_t(r - 1)]; };
    auto tcol = [&](int r) { return table[bs + std::size_t(r - 1)]; };
    auto trow = [&](int r) { return table[2 * bs + std::size_t(r - 1)]; };
    auto tlay = [&](int r) { return table[3 * bs + std::size_t(r - 1)]; };
    // A position encodes block and cell together: with N = 100, position 250 is cell 50 of block
    // 3.
    auto reduce = [&](int p) { return (p - 1) % N + 1; };
    auto block = [&](int p) { return (p - 1) / N + 1; };
    // The accumulated change is cleared only in the first iteration; later ones continue from the
    // dx they are given.
    if (iteration == 1) std::fill_n(w.dx.begin(), n, 0.0);
    std::fill_n(w.perturb.begin(), n, 0.0);
    const double eps = st.STOFFDAT.eps_P;
    const double satscale = st.STOFFDAT.PSCALE;
    const bool slice3 = w.IROCK.size() >= bs;
    auto xs = [&](int j) { return a.x0[std::size_t(j - 1)] + w.dx[std::size_t(j - 1)]; };
    auto xe = [&](int j) { return xs(j) + w.perturb[std::size_t(j - 1)]; };

    for (int i = 1; i <= n; ++i) {
        const int first = a.IA[std::size_t(i - 1)], end = a.IA[std::size_t(i)];
        // The residual b - A x must be formed from the assembled row before the loop below
        // overwrites its entries in SA.
        double R = a.rhs[std::size_t(i - 1)] - xs(i) * a.SA[std::size_t(i - 1)];
        for (int k = first; k < end; ++k)
            R -= xs(a.IA[std::size_t(k - 1)]) * a.SA[std::size_t(k - 1)];
        w.residual[std::size_t(i - 1)] = R;
        const int p = pos(i);
        const int cell = reduce(p);
        const int ii = trow(i), jj = tcol(i), kk = tlay(i);
        const int entries = block(p) == 3 ? 1 : 1 + (end - first);
        for (int e = 1; e <= entries; ++e) {
            // Entry 1 is the diagonal, and entry e from 2 on belongs to the one-based position
            // first + e - 2 of IA and SA.
            const int j = e == 1 ? i : a.IA[std::size_t(first + e - 2 - 1)];
            const int q = pos(j);
            const int cj = reduce(q);
            const auto ci = std::size_t(cj - 1);
            // The cell's own unknowns affect all its faces, so the plain indices admit them all.
            // For a neighbour only the shared face is admitted: from row 4, column 7, layer 2 to
            // column 8 the selectors are -4, 8 and -2.
            int si = ii, sj = jj, sk = kk;
            if (cj != cell) {
                if (tcol(j) != jj)
                    si = -ii, sj = tcol(j), sk = -kk;
                else if (trow(j) != ii)
                    si = trow(j), sj = -jj, sk = -kk;
                else
                    si = -ii, sj = -jj, sk = tlay(j);
            }
            const double savePL = w.PL[ci], savePG = w.PG[ci], saveSW = w.SW[ci];
            const int d1 = w.IROCK[ci];
            const bool frozen = slice3 && w.IROCK[2 * std::size_t(N) + ci] != 0;
            // After the first iteration a pressure is perturbed only if the cell's liquid or gas
            // pressure has moved by at least eps from its old level.
            const bool pressures_move = iteration == 1 ||
                                        std::abs(w.PL[ci] - a.levels.PLold[ci]) >= eps ||
                                        std::abs(w.PG[ci] - a.levels.PGold[ci]) >= eps;
            double step = 0.0;
            auto perturb_pressure = [&](double& p_) {
                if (!pressures_move || sc.ITERSCHEME == 4 || frozen) return;
                // Relative step with a lower bound: 2e5 Pa and eps = 1 give 20 Pa, while 1000 Pa
                // would give the bound of 10 Pa.
                step = std::max(1.0E-4 * p_, 10.0 * eps);
                p_ += step;
            };
            auto perturb_saturation = [&]() {
                const int d = std::abs(d1);
                if (sc.ITERSCHEME == 3 || frozen || d < 1) return;
                const double S = w.SW[ci];
                const double lo = tab.SWRES[std::size_t(d - 1)], hi = tab.SWGAS[std::size_t(d - 1)];
                // Only a saturation strictly between the domain's two limits is perturbed; at or
                // beyond them the step stays 0.
                if (!(lo < S && S < hi)) return;
                double delta = std::max(1.0E-4 * S, 10.0 * eps * satscale);
                double Sp = S + delta;
                // A step that would reach the upper limit is taken downwards instead. Its sign
                // turns too, so the quotient remains a derivative in the same direction.
                if (S + delta >= hi) {
                    Sp = S - delta;
                    delta = -delta;
                }
                w.SW[ci] = Sp;
                const double Pc = sc.NPhase >= 2 ? pcapsw(st, pt, 0, 0.0, d, Sp) : 0.0;
                // The gas pressure follows the perturbed saturation at fixed liquid pressure, so
                // the derivative includes the capillary effect.
                w.PG[ci] = w.PL[ci] + Pc;
                // The unknown is the saturation divided by satscale, and the step must be in the
                // same units: delta = 5e-5 with satscale = 1e-6 is a step of 50.
                step = delta / satscale;
            };
            switch (block(q)) {
                case 1:
                    perturb_pressure(w.PL[ci]);
                    break;
                case 2:
                    // In block 2 the sign of IROCK tells which unknown the cell carries: positive
                    // a gas pressure, negative a saturation. With 0 nothing is perturbed.
                    if (d1 > 0)
                        perturb_pressure(w.PG[ci]);
                    else if (d1 < 0)
                        perturb_saturation();
                    break;
                default:
                    perturb_saturation();
                    break;
            }
            if (step == 0.0) continue;
            w.perturb[std::size_t(j - 1)] = step;
            sc.EXPENSEP += 1.0;
            std::fill(w.record.begin(), w.record.end(), 0.0);
            std::fill_n(w.work1.begin(), 6, 0.0);
            std::fill_n(w.work2.begin(), 6, 0.0);
            NewtonRow row;
            row.record = w.record;
            row.iteration = iteration;
            row.i = ii, row.j = jj, row.k = kk;
            row.li = i;
            row.m = cell;
            row.selrow = si, row.selcol = sj, row.sellay = sk;
            row.faceC = w.work1;
            row.faceG = w.work2;
            rows(st, pt, dt, a, row, block(p));
            // F has the opposite sign to R, so F + R is the change of A x - b. For a constant
            // coefficient 2, b = 10 and x = 3, R is 4; a step of 0.1 gives F = -3.8 and the
            // quotient 2.
            double F = xe(i) * w.record[0] - row.rhs;
            for (int k = first; k < end; ++k)
                F += xe(a.IA[std::size_t(k - 1)]) * w.record[std::size_t(k - first + 1)];
            const double jac = (F + R) / step;
            // Overwriting SA here does not disturb the remaining columns of the row, because R is
            // already formed and F uses the rebuilt record.
            if (e == 1)
                a.SA[std::size_t(i - 1)] = jac;
            else
                a.SA[std::size_t(first + e - 2 - 1)] = jac;
            w.perturb[std::size_t(j - 1)] = 0.0;
            // All three fields are restored because a saturation step also changes the gas
            // pressure. Any remainder would enter the quotients of later columns and rows.
            w.PL[ci] = savePL;
            w.PG[ci] = savePG;
            w.SW[ci] = saveSW;
        }
    }
}

}  // namespace brisol
