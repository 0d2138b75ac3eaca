// BCF2BUDGET and BCF2FACEQ. Storage is booked as the flow rows hold it, over
// the pore volume (SC2 x thickness): the single-phase liquid rows' storage
// routine, the two-phase rows' pressure and saturation terms, and for the gas
// model the gas rows' pressure term over gas-filled pores.
#include "brisol/flowpackages/bcf2_budget.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "brisol/model/budget_zones.h"
#include "brisol/model/fraction.h"
#include "brisol/properties/cell_helpers.h"
#include "brisol/properties/gas_properties.h"
#include "brisol/properties/liquid_properties.h"
#include "brisol/properties/liquid_storage.h"
#include "common/constants.h"
#include "common/kernels.h"
#include "common/one_based.h"
#include "common/stop.h"

namespace brisol {
using common::at;
using common::GRAVITY;

namespace {

constexpr double WS_TABLE = double(0.95f);
// BCF2FACEQ caps its zones at this number because BSUM is laid out with nine zones per quantity; a
// tenth zone would land on the first zone of the next quantity.
constexpr int MAXZONES = 9;

// Mass (kg) taken into storage by cell m over the step: what its rows solve,
// the storage form taken at the new level as the rows take it at the iterate.
// A fixed liquid (`fl`) takes its one density in place of the cell evaluations.
double stored_mass(State& st, PropertyTables& pt, char phase, BCF2BudgetArrays& a, int m,
                   const FixedLiquid& fl) {
    const STEUERCOM& sc = st.STEUERCOM;
    const bool trans = st.SCHALTER.TRANS == 'y';
    const double rho0 = st.STOFFDAT.DENS[0];
    const double dz = at(a.THICK, m), S1 = at(a.SC1, m), S2 = at(a.SC2, m);
    const double area = a.widths.dx(std::size_t(m - 1)) * a.widths.dy(std::size_t(m - 1));
    const std::span<const double> Pold(a.Pold.data(), a.Pold.size());
    const double p = at(a.P, m), p_old = at(Pold, m);
    // Density of cell m for a given pressure and concentration array. Passing old pressures with
    // new concentrations isolates the density change caused by transport alone, which the trans
    // term below relies on.
    const auto liquid = [&](std::span<const double> P, std::span<const double> C) {
        return fl.fixed ? fl.rho : rhol(st, pt, P, m, C);
    };
    if (phase == 'l' && sc.NPhase == 0) {
        const double rho = liquid(a.P, a.C);
        const double rho_old = liquid(Pold, a.Cold);
        const double b = liquid_saturated_thickness(dz, p_old, rho_old);
        // The density derivative counts only where the cell was nearly full at the old level; a
        // cell with a falling water table stores by draining, not by compression. The dz test
        // comes before b / dz, so a cell of zero thickness never divides by zero.
        const double drho = !fl.fixed && dz > 0.0 && std::clamp(b / dz, 0.0, 1.0) > WS_TABLE
                                ? drhodp(st, pt, a.Pold, m, a.C, 'l')
                                : 0.0;
        const double btw = a.hsat(m);
        // Row form over a step of one second: rhs - diag p is the mass stored.
        const LiquidStorage s = liquid_storage_at(p, S1, S2, rho0, a.widths.dx(std::size_t(m - 1)),
                                                  a.widths.dy(std::size_t(m - 1)),
                                                  rho, rho_old, drho, dz, p_old, btw, 1.0);
        double stored = s.rhs - s.diag * p;
        // Storage above is formed from pressure; this adds the density change at the old pressure
        // as concentrations go from C's old to its new values. For a fixed liquid both densities
        // are the same and the term is zero.
        if (trans) stored += (liquid(Pold, a.C) - rho_old) * S2 * btw;
        return stored;
    }
    if (phase == 'l') {
        // In the gas model (NPhase 1) the pores hold no liquid, so a liquid call books nothing.
        if (sc.NPhase < 2) return 0.0;
        const double S = at(a.SW, m), So = at(a.SWold, m);
        const double rho = rhol(st, pt, a.P, m, a.C);
        const double rho_old = rhol(st, pt, Pold, m, a.Cold);
        const double rbar = 0.5 * (rho + rho_old);
        // Mass stored per unit of pore volume and pressure: the skeleton part, with S1 divided by
        // the cell area and by rho0 times g, plus the liquid's own compressibility. S1 must
        // already be multiplied by the area, as BCF2READ leaves it in transient runs.
        const double E =
            S1 / (rho0 * GRAVITY * area) * rbar + drhodp(st, pt, a.Pold, m, a.Cold, 'l');
        double stored = dz * S2 * 0.5 * (S + So) * E * (p - p_old);
        // The saturation change is booked only where the other phase is active too. An empty
        // IBOUNDOTHER also leaves it out, and the pressure term then stands alone.
        if (!a.IBOUNDOTHER.empty() && at(a.IBOUNDOTHER, m) >= 1)
            stored += rbar * dz * S2 * (S - So);
        if (trans) stored += (rhol(st, pt, Pold, m, a.C) - rho_old) * clamp01(So) * S2 * dz;
        return stored;
    }
    if (phase != 'g') return 0.0;
    const double rho_old = rhog(st, pt, Pold, m, a.Cold);
    // The gas model's pores hold gas only.
    const double S = sc.NPhase < 2 ? 0.0 : at(a.SW, m), So = sc.NPhase < 2 ? 0.0 : at(a.SWold, m);
    double stored = 0.0;
    // Cells with IROCK 0 skip the pressure and saturation terms but still get the transport term
    // below. An empty IROCK means that no cell is skipped.
    if (a.IROCK.empty() || at(a.IROCK, m) != 0) {
        const double rbar = 0.5 * (rhog(st, pt, a.P, m, a.C) + rho_old);
        const double Eg =
            (1.0 - 0.5 * (S + So)) *
            (S1 / (rho0 * GRAVITY * area) * rbar + drhodp(st, pt, a.Pold, m, a.Cold, 'g')) * dz *
            S2;
        stored = Eg * (p - p_old);
        // The sign is opposite to the liquid's, since gas leaves the pores that liquid fills. With
        // saturation rising from 0.3 to 0.4, the liquid gains a tenth of the pore volume times its
        // mean density and the gas loses a tenth times its own.
        if (!a.IBOUNDOTHER.empty() && at(a.IBOUNDOTHER, m) > 0) stored -= rbar * dz * S2 * (S - So);
    }
    if (trans) stored += (rhog(st, pt, Pold, m, a.C) - rho_old) * clamp01(1.0 - So) * dz * S2;
    return stored;
}

// Fluid masses (kg) of cell m: mobile liquid, immobile liquid, gas.
void cell_masses(State& st, PropertyTables& pt, char phase, BCF2BudgetArrays& a, int m,
                 double M[3], const FixedLiquid& fl) {
    const STEUERCOM& sc = st.STEUERCOM;
    M[0] = M[1] = M[2] = 0.0;
    const double dz = at(a.THICK, m), S2 = at(a.SC2, m);
    const bool dens = at(a.densflag, m) != 0;
    if (phase == 'l') {
        // A cell whose densflag is 0 is weighed with the reference density, even when the liquid
        // is fixed at another one. The gas branch does not look at this flag.
        const double rn = !dens ? st.STOFFDAT.DENS[0] : fl.fixed ? fl.rho : rhol(st, pt, a.P, m, a.C);
        if (sc.NPhase == 0) {
            // Both choices give pore volume per unit of thickness: porosity times cell area, or
            // SC2 where no porosity array is given. Multiplying by hsat leaves out the pores above
            // the water table.
            const double pore =
                a.PORO.empty() ? S2
                               : at(a.PORO, m) * a.widths.dy(std::size_t(m - 1)) *
                                     a.widths.dx(std::size_t(m - 1));
            M[0] = rn * pore * a.hsat(m);
        } else if (sc.NPhase >= 2) {
            M[0] = dz * S2 * at(a.SWINV, m) * rn;
            if (sc.IDUAL == 1) {
                // IMFRAC is a fraction of the bulk volume, not of the pores, so it is multiplied
                // by area times thickness without SC2. The immobile mass, weighed at its own
                // concentration CIM, is then taken out of M[0], so that M[0] + M[1] remains the
                // total liquid of the cell.
                const double V =
                    a.widths.dy(std::size_t(m - 1)) * a.widths.dx(std::size_t(m - 1)) * dz;
                M[1] = at(a.IMFRAC, m) * V * (fl.fixed ? fl.rho : rhol(st, pt, a.P, m, a.CIM));
                M[0] -= M[1];
            }
        }
    } else if (phase == 'g') {
        const double rn = rhog(st, pt, a.P, m, a.C);
        const double s = sc.NPhase == 1 ? 0.0 : clamp01(at(a.SWINV, m));
        M[2] = (1.0 - s) * rn * S2 * dz;
    }
}

// Adds one cell's masses to each inventory zone (positive ZONEFLAG) that contains it, and to
// record nz + 1, which takes every cell passed in and so holds the whole model. The loop does not
// stop at the first match, so a cell may count in several zones. Without zones the whole-model
// record is record 1.
void add_masses(State& st, BCF2BudgetArrays& a, int m, const double M[3]) {
    const int nz = st.STEUERCOM.MAXBUDGET, T = st.STEUERCOM.N_comptot;
    const int code = at(a.ZONECODE, m);
    for (int z = 1; z <= nz + 1; ++z) {
        if (z <= nz && !(at(a.ZONEFLAG, z) > 0 && cell_in_zone(code, z))) continue;
        for (int s = 0; s < 3; ++s) zone_value(a.BUDTAB, T, z, s + 1) += M[s];
    }
}

}  // namespace

// CSUM holds three directions for each zone and quantity, so its size limits how many quantities
// can be averaged. With 270 entries and 9 zones, 270 / 27 gives 10; any quantity beyond that gets
// the marker -1.0E30 in BCF2FACEQ. The early return also prevents a division by zero.
int budget_quantities(const State& st, std::size_t ZCAP) {
    const int nz = st.STEUERCOM.MAXBUDGET;
    if (nz < 1) return 0;
    return std::min(st.STEUERCOM.N_comptot, int(ZCAP / std::size_t(3 * nz)));
}

// Sums storage changes and inventories over the active cells, then books the storage and
// constant-head terms and hands over to BCF2FACEQ. Mode 1 updates the inventories alone. NBIL is
// the one-based number of the next free budget entry and must be at least 1 on entry.
void BCF2BUDGET(State& st, PropertyTables& pt, int mode, char phase, BudgetTable table,
                BCF2BudgetArrays& a, double DELT, int KSTP, int KPER) {
    const STEUERCOM& sc = st.STEUERCOM;
    const int n = sc.NCELL;
    double STIN = 0.0, STOUT = 0.0;
    const FixedLiquid fl = phase == 'l' ? fixed_liquid(st, pt, a.P, a.C) : FixedLiquid{};
    // The fluid held in the cells goes to the zone inventories also in a
    // steady state; only the storage change is a transient term.
    if (phase == 'l' && sc.NPhase == 0 && fl.fixed && sc.MAXBUDGET == 0) {
        // A fixed liquid without budget zones: the same terms in one pass
        // through local pointers, the whole model's inventory summed in place.
        const auto N = std::size_t(std::max(n, 0));
        // The loops below index raw pointers without the bounds handling of at(), so each array
        // they read is checked here first. HSAT and PORO may be empty because both have a
        // substitute.
        VERIFY(a.IBOUND.size() >= N && a.THICK.size() >= N && a.SC1.covers(N) &&
                   a.SC2.covers(N) &&
                   a.P.size() >= N && a.Pold.size() >= N &&
                   (a.HSAT.empty() || a.HSAT.size() >= N) &&
                   a.densflag.size() >= N && (a.PORO.empty() || a.PORO.covers(N)),
               "BCF2BUDGET: cell arrays shorter than the grid");
        const int* ib = a.IBOUND.data();
        const double* dzv = a.THICK.data();
        const double* pv = a.P.data();
        // Active cells alone are summed: an empty HSAT is their THICK.
        const double *po = a.Pold.data(), *hs = a.HSAT.empty() ? dzv : a.HSAT.data();
        const bool poro = !a.PORO.empty();
        const int* dens = a.densflag.data();
        const bool trans = st.SCHALTER.TRANS == 'y';
        const bool storage = mode == 0 && sc.ISS == 0;
        const double rho0 = st.STOFFDAT.DENS[0], rho = fl.rho;
        const int T = sc.N_comptot;
        // The sums start from what the record already holds, so this path accumulates across calls
        // just as add_masses does. With MAXBUDGET 0 the whole model is record 1.
        double M0 = zone_value(a.BUDTAB, T, 1, 1), M1 = zone_value(a.BUDTAB, T, 1, 2),
               M2 = zone_value(a.BUDTAB, T, 1, 3);
        bool any = false;
        // The storage terms in the form of the old level come from
        // fixed_storage by blocks of cells; a cell whose new level splits the
        // form (storage_splits) takes liquid_storage_at. The sums then take
        // the block's terms in cell order, one loop for each use of the
        // storage, the pore volumes and the transport term.
        constexpr std::size_t BLOCK = 64;
        double block_diag[BLOCK], block_rhs[BLOCK], block_ws[BLOCK];
        CellWidthBlocks<BLOCK> block_widths(a.widths);
        LayerValueBlock<BLOCK> block_s1(a.SC1), block_s2(a.SC2), block_poro(a.PORO);
        // Gives the same result as stored_mass for a fixed liquid: density derivative 0, equal old
        // and new densities and a step of one second, so that rhs minus diag times p is a mass.
        const auto split = [&](std::size_t c, double s1c, double s2c, double dcc,
                               double drc) __attribute__((noinline)) {
            const LiquidStorage ls = liquid_storage_at(pv[c], s1c, s2c, rho0, dcc, drc,
                                                       rho, rho, 0.0, dzv[c], po[c], hs[c], 1.0);
            return ls.rhs - ls.diag * pv[c];
        };
        // The three switches are template parameters, so each combination gets its own loop
        // without testing them per cell. With STORAGE false the block arrays are never filled and
        // must not be read.
        const auto blocks = [&]<bool STORAGE, bool PORO, bool TRANS>() {
            for (std::size_t c0 = 0; c0 < N; c0 += BLOCK) {
                // The last block may be short: 150 cells run as 64, 64 and 22.
                const std::size_t nb = std::min(BLOCK, N - c0);
                const double *dcb = nullptr, *drb = nullptr;
                block_widths.at(c0, nb, dcb, drb);
                const double* s2 = block_s2.at(c0, nb);
                const double* s1 = STORAGE ? block_s1.at(c0, nb) : nullptr;
                const double* porob = PORO ? block_poro.at(c0, nb) : nullptr;
                // One bit per cell of the block, so BLOCK cannot grow beyond 64 without a wider
                // mask.
                std::uint64_t splits = 0;
                if constexpr (STORAGE) {
                    const FixedStorageIn in{s1, s2, dcb, drb, dzv + c0, po + c0,
                                            hs + c0, rho0,    rho,     1.0};
                    fixed_storage(in, int(nb), block_diag, block_rhs, block_ws);
                    splits = common::simd::storage_splits(ib + c0, dzv + c0, po + c0, block_ws,
                                                          pv + c0, rho, int(nb));
                }
                for (std::size_t b = 0; b < nb; ++b) {
                    const std::size_t c = c0 + b;
                    // Storage terms were computed for the whole block, inactive cells included;
                    // this test keeps those values out of the sums.
                    if (ib[c] <= 0) continue;
                    any = true;
                    if constexpr (STORAGE) {
                        double stored = ((splits >> b) & 1u) != 0
                                            ? split(c, s1[b], s2[b], dcb[b], drb[b])
                                            : block_rhs[b] - block_diag[b] * pv[c];
                        // Counterpart of the transport term in stored_mass, where both densities
                        // are the fixed one; for finite values it adds zero.
                        if constexpr (TRANS) stored += (rho - rho) * s2[b] * hs[c];
                        // In the budget, mass released from storage is an inflow. A cell that
                        // stores -5 kg adds 5 to STIN, and one that stores 3 kg adds 3 to STOUT,
                        // so both sums stay non-negative.
                        const double dM = -stored;
                        if (dM >= 0.0)
                            STIN += dM;
                        else
                            STOUT -= dM;
                    }
                    const double rn = dens[c] == 0 ? rho0 : rho;
                    const double pore = PORO ? porob[b] * drb[b] * dcb[b] : s2[b];
                    M0 += rn * pore * hs[c];
                }
            }
        };
        const auto with_storage = [&]<bool STORAGE>() {
            if (poro) {
                if (trans) blocks.template operator()<STORAGE, true, true>();
                else blocks.template operator()<STORAGE, true, false>();
            } else {
                if (trans) blocks.template operator()<STORAGE, false, true>();
                else blocks.template operator()<STORAGE, false, false>();
            }
        };
        if (storage) with_storage.template operator()<true>();
        else with_storage.template operator()<false>();
        // The immobile liquid and the gas of a single-phase cell are 0; adding
        // 0 once stands for adding it per cell.
        if (any) {
            M1 += 0.0;
            M2 += 0.0;
        }
        zone_value(a.BUDTAB, T, 1, 1) = M0;
        zone_value(a.BUDTAB, T, 1, 2) = M1;
        zone_value(a.BUDTAB, T, 1, 3) = M2;
    } else {
        for (int m = 1; m <= n; ++m) {
            // Constant-head cells (negative IBOUND) are passed over as well as no-flow cells, so
            // neither storage nor inventory includes them.
            if (at(a.IBOUND, m) <= 0) continue;
            if (mode == 0 && sc.ISS == 0) {
                const double dM = -stored_mass(st, pt, phase, a, m, fl);
                if (dM >= 0.0)
                    STIN += dM;
                else
                    STOUT -= dM;
            }
            double M[3];
            cell_masses(st, pt, phase, a, m, M, fl);
            add_masses(st, a, m, M);
        }
    }
    // Everything after this point divides by DELT or writes to the budget table, which an
    // inventory-only call does not need.
    if (mode == 1) return;

    auto& sv = table.BILVAL[std::size_t(table.NBIL - 1)];
    // The first two values run on over the steps as masses; the last two are replaced each time by
    // this step's mean rates.
    sv[0] += STIN;
    sv[1] += STOUT;
    sv[2] = STIN / DELT;
    sv[3] = STOUT / DELT;
    table.BILNAM[std::size_t(table.NBIL - 1)] = phase == 'l'   ? "LIQUID:  STORAGE"
                                                : phase == 'g' ? "   GAS:  STORAGE"
                                                               : "         STORAGE";
    ++table.NBIL;

    double CHIN = 0.0, CHOUT = 0.0;
    // CHMASS holds the masses that entered and left during the step, so 30 kg over 10 s is booked
    // as 3 kg/s. Without it, or in a steady state, the rates come from the current face flows.
    if (sc.ISS == 0 && a.CHMASS.size() >= 2 && DELT > 0.0) {
        // A step of several part steps moves its mass at several rates.
        CHIN = a.CHMASS[0] / DELT;
        CHOUT = a.CHMASS[1] / DELT;
    } else {
        constant_head_flows(st, a, CHIN, CHOUT);
    }
    add_budget_term(table,
                    phase == 'l'   ? "L:_CONSTANT HEAD"
                    : phase == 'g' ? "G:_CONSTANT HEAD"
                                   : "   CONSTANT HEAD",
                    CHIN, CHOUT, DELT);
    BCF2FACEQ(st, phase, a, DELT, KSTP, KPER);
}

// Finds the exchange between constant-head cells and the rest of the model from the six face flows
// of each such cell. Faces towards no-flow cells or other constant-head cells are left out,
// because only flow to or from active cells changes the balance.
void constant_head_flows(const State& st, const BCF2BudgetArrays& a, double& CHIN, double& CHOUT) {
    const STEUERCOM& sc = st.STEUERCOM;
    const int ncol = sc.NCOL, nrow = sc.NROW, nlay = sc.NLAY, n = sc.NCELL;
    CHIN = CHOUT = 0.0;
    const int layer = ncol * nrow;
    for (int m = 1; m <= n; ++m) {
        if (at(a.IBOUND, m) >= 0) continue;
        // Recovers column, row and layer from the one-based cell number. With 10 columns and 5
        // rows, cell 63 is column 3, row 2, layer 2.
        const int j = (m - 1) % ncol + 1, i = (m - 1) / ncol % nrow + 1, k = (m - 1) / layer + 1;
        auto face = [&](bool inside, int nb, double q) {
            // The order of the tests matters: at the grid edge nb is not a neighbour and may lie
            // outside IBOUND.
            if (!inside || at(a.IBOUND, nb) <= 0) return;
            if (q > 0.0)
                CHIN += q;
            else if (q < 0.0)
                CHOUT -= q;
        };
        face(j < ncol, m + 1, j < ncol ? at(a.QCOL, m) : 0.0);
        // A face flow is stored with the lower-numbered cell, so the faces on the low side are
        // read from the neighbour and reversed; q is then positive when water or gas leaves the
        // constant-head cell. The edge test is repeated here because arguments are evaluated
        // before face can reject them.
        face(j > 1, m - 1, j > 1 ? -at(a.QCOL, m - 1) : 0.0);
        face(i < nrow, m + ncol, i < nrow ? at(a.QROW, m) : 0.0);
        face(i > 1, m - ncol, i > 1 ? -at(a.QROW, m - ncol) : 0.0);
        face(k < nlay, m + layer, k < nlay ? at(a.QLAY, m) : 0.0);
        face(k > 1, m - layer, k > 1 ? -at(a.QLAY, m - layer) : 0.0);
    }
}

// Sums face flows, and with transport the concentrations they carry, over the zones with a
// negative ZONEFLAG, then turns the sums into flow-weighted means. BSUM and CSUM are added to, not
// cleared, here.
void BCF2FACEQ(State& st, char phase, BCF2BudgetArrays& a, double DELT, int KSTP, int KPER) {
    const STEUERCOM& sc = st.STEUERCOM;
    const int nz = std::min(sc.MAXBUDGET, MAXZONES), T = sc.N_comptot, n = sc.NCELL;
    if (nz < 1) return;
    bool any = false;
    for (int z = 1; z <= nz; ++z) any = any || at(a.ZONEFLAG, z) < 0;
    if (!any) return;
    const bool trans = st.SCHALTER.TRANS == 'y';
    const bool liquid = phase == 'l';
    const int NQ = budget_quantities(st, a.CSUM.size());
    const double unit = st.STEUERCOM.CONCFACT;
    auto B = [&](int k, int z) -> double& { return a.BSUM[std::size_t((k - 1) * 9 + z - 1)]; };
    auto S = [&](int z, int c, int d) -> double& {
        // Zone is the outermost index, then quantity, then direction (1 row, 2 column, 3 layer).
        // With NQ 4, zone 2, quantity 3, direction 1 is entry 18.
        return a.CSUM[std::size_t(((z - 1) * NQ + c - 1) * 3 + d - 1)];
    };
    auto face_conc = [&](std::span<const double> F, int c, int m) {
        return F[std::size_t(c - 1) * std::size_t(n) + std::size_t(m - 1)];
    };
    auto rec = [&](int z, int slot) -> double& { return zone_value(a.BUDTAB, T, z, slot); };
    auto carried = [&](int c) {
        if (liquid) return st.KOMPLIST.LIQLIST[std::size_t(c - 1)] == c;
        return c > sc.N_ncomp || st.KOMPLIST.GASLIST[std::size_t(c - 1)] == c;
    };
    const bool first_step = KSTP == 1 && KPER == 1;
    const int b0 = liquid ? 0 : 3;  // B1..B3 liquid, B4..B6 gas; slots 1..3 / 4..6

    for (int m = 1; m <= n; ++m) {
        const int code = at(a.ZONECODE, m);
        // Unlike the inventories, this pass keeps constant-head cells, since flow crosses their
        // faces too.
        if (at(a.IBOUND, m) == 0 || code <= 0) continue;
        for (int z = 1; z <= nz; ++z) {
            if (!(at(a.ZONEFLAG, z) < 0 && cell_in_zone(code, z))) continue;
            // Row and layer flows are reversed, so they count as positive towards lower row and
            // layer numbers.
            double qr = -at(a.QROW, m), qc = at(a.QCOL, m), ql = -at(a.QLAY, m);
            // Magnitudes are summed as weights so that opposite flows do not cancel. Flows of 2
            // and -1 carrying concentrations 1 and 4 give (2 + 4) / 3 = 2.
            B(b0 + 1, z) += std::abs(qr);
            B(b0 + 2, z) += std::abs(qc);
            B(b0 + 3, z) += std::abs(ql);
            rec(z, b0 + 1) += qc;
            rec(z, b0 + 2) += qr;
            rec(z, b0 + 3) += ql;
            // In the very first step the rates above are kept, but the running totals and
            // concentration sums below receive zero.
            if (first_step) qr = qc = ql = 0.0;
            rec(z, b0 + 7) += qc * DELT;
            rec(z, b0 + 8) += qr * DELT;
            rec(z, b0 + 9) += ql * DELT;
            if (!trans) continue;
            for (int c = 1; c <= NQ; ++c) {
                if (!carried(c)) continue;
                const double fr = face_conc(a.CROW, c, m), fc = face_conc(a.CCOL, c, m),
                             fl = face_conc(a.CLAY, c, m);
                S(z, c, 1) += fr * std::abs(qr);
                S(z, c, 2) += fc * std::abs(qc);
                S(z, c, 3) += fl * std::abs(ql);
                if (liquid && c == st.STOFFDAT.ICO2) {
                    // Slots 4 to 6 and 10 to 12 are the ones a gas call uses for its flow rates
                    // and totals, so changing the slot layout affects both phases.
                    rec(z, 4) += qc * fc;
                    rec(z, 5) += qr * fr;
                    rec(z, 6) += ql * fl;
                    rec(z, 10) += qc * fc * DELT;
                    rec(z, 11) += qr * fr * DELT;
                    rec(z, 12) += ql * fl * DELT;
                }
            }
        }
    }
    if (!trans) return;

    for (int zz = 1; zz <= nz; ++zz) {
        if (at(a.ZONEFLAG, zz) >= 0) continue;
        // The means are formed for the zone the switch names; one outside
        // the zones has no record and no sums.
        const int z = -at(a.ZONEFLAG, zz);
        if (z > nz) continue;
        // Means follow the twelve flow slots, three per quantity: quantity 1 takes 13 to 15,
        // quantity 2 takes 16 to 18.
        auto mean_slot = [&](int c, int d) -> double& { return rec(z, 12 + 3 * (c - 1) + d); };
        for (int c = 1; c <= sc.N_ncomp; ++c) {
            if (c > NQ) {
                for (int d = 1; d <= 3; ++d) mean_slot(c, d) = -1.0E30;
                continue;
            }
            if (!carried(c)) continue;
            double v[3];
            for (int d = 1; d <= 3; ++d) {
                v[d - 1] = S(z, c, d);
                const double mag = B(b0 + d, z);
                if (liquid) {
                    // Without noticeable flow the sum is left undivided, which avoids dividing by
                    // zero.
                    if (mag > 1.0E-20) v[d - 1] /= mag;
                    v[d - 1] /= unit;
                } else if (mag > 1.0E-20) {
                    v[d - 1] = v[d - 1] / mag / unit;
                }
            }
            // The sums are ordered row, column, layer while the record wants column first, hence
            // the swap of v[0] and v[1].
            mean_slot(c, 1) = v[1];  // column, row, layer
            mean_slot(c, 2) = v[0];
            mean_slot(c, 3) = v[2];
        }
        // Quantity T has a mean of its own only when it lies beyond the components. In a two-phase
        // run the liquid call leaves it to the gas call, which divides by the flows of both
        // phases.
        if (T <= sc.N_ncomp || (liquid && sc.NPhase >= 2)) continue;
        if (T > NQ) {
            for (int d = 1; d <= 3; ++d) mean_slot(T, d) = -1.0E30;
            continue;
        }
        double v[3];
        for (int d = 1; d <= 3; ++d) {
            // This changes BSUM in place: afterwards entries 1 to 3 hold liquid plus gas. Liquid 2
            // and gas 3 give a divisor of 5, so the liquid sums must be in place before the gas
            // call.
            if (!liquid) B(d, z) += B(d + 3, z);
            v[d - 1] = S(z, T, d);
            if (B(d, z) > 1.0E-20) v[d - 1] /= B(d, z);
        }
        mean_slot(T, 1) = v[1];
        mean_slot(T, 2) = v[0];
        mean_slot(T, 3) = v[2];
    }
}

}  // namespace brisol
