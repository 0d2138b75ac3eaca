// MASSINVENT. Each liquid component's immobile mass counts once: in its own
// immobile region, or without one as the dual-domain term over the cell
// volume. The adsorbed-storage rate uses the storage coefficient of the
// component it books.
#include "brisol/output/mass_inventory.h"

#include <algorithm>
#include <cmath>

#include "brisol/model/budget_zones.h"
#include "brisol/model/fraction.h"
#include "brisol/properties/cell_helpers.h"
#include "brisol/properties/gas_properties.h"
#include "brisol/properties/liquid_properties.h"
#include "brisol/transport/storage_coefficient.h"

namespace brisol {

namespace {

// Books a storage change q (positive: into storage) of term t: IN grows by
// -q when q < 0, OUT decreases by q otherwise. Returns the column used.
int book(BILANZCOM& b, int t, int in_col, double q) {
    // The minus sign keeps IN positive and OUT negative: q = -3 raises in_col by 3, while q = 3
    // lowers the column after it by 3.
    const int col = q < 0.0 ? in_col : in_col + 1;
    transport_budget(b, t, col) -= q;
    return col;
}

}  // namespace

// Both t and c count from 1 and are not checked. The returned reference lets callers update the
// record in place; t = 2, c = 9 reaches TRANSBIL[4][1].
double& transport_budget(BILANZCOM& b, int t, int c) {
    const std::size_t i = std::size_t(t - 1);
    if (c <= 4) return b.TRANSCUM[std::size_t(c - 1)][i];
    if (c <= 10) return b.TRANSBIL[std::size_t(c - 5)][i];
    return b.TRANSHEATPREV[std::size_t(c - 11)][i];
}

// Relates the net of both sides to their mean size, so a positive result means IN is larger: in =
// 10, out = -9 gives 100 * 1 / 9.5, about 10.5 percent.
double budget_discrepancy(double in, double out) {
    const double sum = std::abs(in) + std::abs(out);
    return sum == 0.0 ? 0.0 : 100.0 * (in + out) / (0.5 * sum);
}

// The previous column receives the unblended v, so the next blend starts from the rate as booked.
// With f = 0.6, v = 10 and previous = 5 the value becomes 8 and previous becomes 10; f = 1 keeps
// the value and only refills previous.
void weight_budget_term(BILANZCOM& b, int t, double f) {
    for (int c : {5, 6, 9, 10}) {
        double& value = transport_budget(b, t, c);
        double& previous = transport_budget(b, t, c + 2);
        const double v = value;
        value = f * v + (1.0 - f) * previous;
        previous = v;
    }
}

// The steps after the cell loop depend on their order: weighting, change of heat rates to MJ,
// cumulative sums, totals. Each reads what the one before it left in the table.
void MASSINVENT(State& st, PropertyTables& pt, int mode, const MassInventArrays& a, int IDISSGAS,
                int IBOTH, int STEPINDEX, double DELT, MassTotals& totals) {
    const STEUERCOM& sc = st.STEUERCOM;
    BILANZCOM& bil = st.BILANZCOM;
    const int n = sc.NCELL, nc = sc.N_ncomp, T = sc.N_comptot;
    const int layer_cells = sc.NROW * sc.NCOL;
    const bool after = mode == 0;
    const bool dual = sc.IDUAL == 1;
    const bool gasheat = sc.NPhase == 1 || sc.NPhase == 2;
    const int nz = sc.MAXBUDGET;
    const KOMPLIST& kl = st.KOMPLIST;
    auto cell = [](std::span<const double> v, int m) { return v[std::size_t(m - 1)]; };
    // Component slices follow each other in blocks of n cells: with n = 100, q = 2 and m = 5 the
    // index is 104.
    auto slice = [&](std::span<const double> v, int q, int m) {
        return v[std::size_t(q - 1) * std::size_t(n) + std::size_t(m - 1)];
    };

    for (int m = 1; m <= n; ++m) {
        // The index is the value number of the zone record, so slots 0 to 3 stay unused.
        double buf[11] = {};
        const double V = cell(a.DX, m) * cell(a.DY, m) * cell(a.DZ, m);
        // NPhase 0 keeps the pores full of liquid and 1 empties them of it; the saturation arrays
        // are read only from 2 on.
        double S = 1.0, So = 1.0, St = 1.0;
        if (sc.NPhase == 1)
            S = So = St = 0.0;
        else if (sc.NPhase >= 2)
            S = cell(a.S, m), So = cell(a.So, m), St = cell(a.St, m);
        const double phi = cell(a.PORO, m);
        const double phim = dual ? cell(a.PORIM, m) : 0.0;
        const double rhob = a.BULKDENS[std::size_t((m - 1) / layer_cells)];
        for (int q = 1; q <= T; ++q) {
            if (q <= nc) {
                if (a.CODES[std::size_t(m - 1)] <= 0) continue;
                const bool liq = kl.LIQLIST[std::size_t(q - 1)] == q;
                const bool gas = kl.GASLIST[std::size_t(q - 1)] == q;
                const double Cn = slice(a.Cn, q, m), Co = slice(a.Co, q, m);
                const double R = slice(a.R, q, m);
                const bool separate = dual && liq && slice(a.EXCH, q, m) != 0.0;
                double phiS = phi * S, phiSo = phi * So;
                // Immobile pores without their own exchange are stored at the mobile
                // concentration: phi = 0.3, S = 0.5 and phim = 0.1 give phiS = 0.25. A separate
                // region stays out because it is booked on its own below.
                if (dual && liq && !separate) phiS += phim, phiSo += phim;
                double rn = 0.0, ro = 0.0;
                if (liq) {
                    rn = rhol(st, pt, a.PL, m, a.Cn);
                    ro = rhol(st, pt, a.PL, m, a.Co);
                    const double r = (phiS * rn * Cn - phiSo * Co * ro) * V / DELT;
                    const double mass = phi * V * St * rn * Cn;
                    // The inventory takes the transport-step saturation St, while the rate r
                    // compares the end and start levels.
                    buf[q == IDISSGAS ? 8 : q == IBOTH ? 9 : 4] += mass;
                    if (dual && !separate) {
                        const double cim = slice(a.CIMn, q, m) < 1.0E-5 ? 0.0 : slice(a.CIMn, q, m);
                        buf[5] += V * phim * rhol(st, pt, a.PL, m, a.CIMn) * cim;
                    }
                    // Storage beyond the liquid-filled porosity is the sorbed share: R = 0.45 with
                    // phiS = 0.3 leaves 0.15. Tiny or negative remainders count as none.
                    double f = std::max(0.0, R - phiS);
                    if (f < 1.0E-10) f = 0.0;
                    if (sc.NPhase == 0 && after && !separate) buf[6] += V * rn * Cn * f;
                    if (after) {
                        // The sorbed change goes to the side chosen by r, whatever its own sign;
                        // that is why the column is returned.
                        const int col = book(bil, 19, 5, r);
                        if (!separate)
                            transport_budget(bil, 20, col) -=
                                (Cn - Co) * V * (R - phiS) * rn / DELT;
                    }
                } else if (gas) {
                    // A component in both lists has already taken the liquid branch, so its gas
                    // share is not counted here.
                    rn = rhog(st, pt, a.PG, m, a.Cn);
                    ro = rhog(st, pt, a.PGold, m, a.Co);
                    const double r = (rn * (1.0 - S) * Cn - Co * (1.0 - So) * ro) * phi * V / DELT;
                    buf[7] += phi * V * clamp01(1.0 - St) * rn * Cn;
                    if (after) book(bil, 19, 5, r);
                }
                // This test stands outside the branches above, so a component also in the solid
                // list adds to its liquid or gas mass.
                if (kl.SOLIDLIST[std::size_t(q - 1)] == q) buf[6] += rhob * V * Cn;
                if (separate) {
                    // The immobile water's solute, and what its sorption term
                    // (the immobile rows' storage beyond phi_im) holds.
                    const double cimn = slice(a.CIMn, q, m), cimo = slice(a.CIMo, q, m);
                    // The densities rn and ro are set at this point because separate requires a
                    // liquid component.
                    const double rim = V * phim * (rn * cimn - cimo * ro) / DELT;
                    const std::size_t v = std::size_t(q - 1) * std::size_t(n) + std::size_t(m - 1);
                    const double W = a.SP1.empty() ? 0.0
                                                   : sorption_term(st.ZEITCOM.ISOTHM, rhob, a.SP1[v],
                                                                   a.SP2[v], rn * cimn);
                    buf[5] += phim * V * rn * cimn;
                    if (after) {
                        book(bil, 19, 5, rim);
                        book(bil, 20, 5, V * W * (rn * cimn - cimo * ro) / DELT);
                        buf[6] += V * rn * W * cimn;
                    }
                }
            } else {
                // Cells held at their freezing temperature (-999 freezing, -1000
                // thawing) keep their heat: the step that holds them there changes it.
                const int code = a.CODES[std::size_t(n + m - 1)];
                if (code <= 0 && code != -999 && code != -1000) continue;
                const double Tn = slice(a.Cn, q, m), To = slice(a.Co, q, m);
                const double cln =
                    rhol(st, pt, a.PL, m, a.Cn) * cpcell(st, pt, q, a.PL, m, a.Cn, a.CPW);
                const double clo =
                    rhol(st, pt, a.PLold, m, a.Co) * cpcell(st, pt, q, a.PLold, m, a.Co, a.CPW);
                double cgn = 0.0, cgo = 0.0;
                if (gasheat) {
                    cgn =
                        rhog(st, pt, a.PG, m, a.Cn) * cpgas(st, pt, a.Cn, m, Tn, cell(a.PG, m), q);
                    cgo = rhog(st, pt, a.PGold, m, a.Co) *
                          cpgas(st, pt, a.Co, m, To, cell(a.PGold, m), q);
                }
                // Heat capacity of the pore fluid per bulk volume. Fn and Fo serve the storage
                // rate, Ft the inventory; without gasheat the gas share adds nothing.
                double Fn = phi * (clamp01(S) * cln + (1.0 - clamp01(S)) * cgn);
                double Ft = phi * (clamp01(St) * cln + (1.0 - clamp01(St)) * cgn);
                double Fo = phi * (clamp01(So) * clo + (1.0 - clamp01(So)) * cgo);
                // Immobile pores count as liquid-filled at any saturation.
                if (dual) {
                    Fn += cln * phim;
                    Ft += cln * phim;
                    Fo += clo * phim;
                }
                const double cm = slice(a.CPM, q, m);
                // Fluid and matrix are booked apart. For the matrix, rhob = 1800, V = 10, a rise
                // of 0.5, cm = 800 and DELT = 100 give 72000 J per time unit, which lowers OUT.
                if (after) {
                    book(bil, 19, 9, (Fn * Tn - Fo * To) * V / DELT);
                    book(bil, 20, 9, rhob * V * (Tn - To) * cm / DELT);
                }
                buf[10] += V * Tn * (Ft + rhob * cm) / 1.0E6;
            }
        }
        const int code = a.ZONECODE[std::size_t(m - 1)];
        // Record nz + 1 takes every cell; the others need a set flag and a matching zone code.
        // Values are added to what BUDTAB already holds.
        for (int z = 1; z <= nz + 1; ++z) {
            if (z <= nz && !(a.ZONEFLAG[std::size_t(z - 1)] > 0 && cell_in_zone(code, z))) continue;
            for (int v = 4; v <= 10; ++v) zone_value(a.BUDTAB, T, z, v) += buf[v];
        }
    }
    // The pore water's latent heat (0 liquid, negative frozen) is part of the
    // fluid's heat: its change since the last inventory is fluid storage, so
    // that the heat a freezing or thawing cell exchanges is booked.
    if (T > nc && !a.LATENT.empty()) {
        // This runs in both modes, since the mode 1 call sets the level for the first difference.
        // A fall from -2.0E6 to -5.0E6 J over DELT = 100 books 30000 as IN: freezing releases
        // heat.
        double latent = 0.0;
        for (int m = 1; m <= n; ++m) latent += cell(a.LATENT, m);
        if (after) book(bil, 19, 9, (latent - bil.LATENTPREV) / DELT);
        bil.LATENTPREV = latent;
    }
    if (!after) return;

    // Time weighting: term 1 with cnoad, then terms 1 to 18, 21, 22 with cno.
    weight_budget_term(bil, 1, STEPINDEX == 0 ? 1.0 : sc.cnoad);
    // Terms 19 and 20 are skipped because they are already differences over the whole step. Term 1
    // passes through a second time here.
    for (int t = 1; t <= 22; ++t)
        if (t != 19 && t != 20) weight_budget_term(bil, t, STEPINDEX == 0 ? 1.0 : sc.cno);

    // Dividing after the weighting leaves the previous heat rates in columns 11 and 12 in J, the
    // unit of the newly booked heat storage.
    for (int t = 1; t <= 22; ++t) {
        transport_budget(bil, t, 9) /= 1.0E6;
        transport_budget(bil, t, 10) /= 1.0E6;
        // The offset pairs mass sums 1 and 2 with rates 5 and 6, and heat sums 3 and 4 with rates
        // 9 and 10.
        for (int c = 1; c <= 4; ++c)
            transport_budget(bil, t, c) += transport_budget(bil, t, c + (c <= 2 ? 4 : 6)) * DELT;
    }

    totals = MassTotals{};
    // Term 21 is weighted and accumulated like the others but stays out of the mass totals; the
    // heat totals below end at term 20.
    for (int t = 1; t <= 22; ++t) {
        if (t == 21) continue;
        totals.RATEIN += transport_budget(bil, t, 5);
        totals.RATEOUT += transport_budget(bil, t, 6);
        totals.CUMIN += transport_budget(bil, t, 1);
        totals.CUMOUT += transport_budget(bil, t, 2);
    }
    totals.CUMDISC = budget_discrepancy(totals.CUMIN, totals.CUMOUT);
    totals.RATEDISC = budget_discrepancy(totals.RATEIN, totals.RATEOUT);
    if (T > nc) {
        for (int t = 1; t <= 20; ++t) {
            totals.HRATEIN += transport_budget(bil, t, 9);
            totals.HRATEOUT += transport_budget(bil, t, 10);
            totals.HCUMIN += transport_budget(bil, t, 3);
            totals.HCUMOUT += transport_budget(bil, t, 4);
        }
        totals.HCUMDISC = budget_discrepancy(totals.HCUMIN, totals.HCUMOUT);
        totals.HRATEDISC = budget_discrepancy(totals.HRATEIN, totals.HRATEOUT);
    }
}

}  // namespace brisol
