// SIEDEN and FILMKOND. Pressures run down the pool by half-cell heads of the
// liquid (rho_l g/2 dz); heat flows cross the radial resistance of slice 1
// of LEITW (K/W) between the column and the next one outward.
#include "calvex/probeheat/boiling_condensation.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "calvex/jobinput/fluid_properties.h"
#include "calvex/jobinput/job_error_file.h"
#include "calvex/jobinput/refrigerant_properties.h"
#include "calvex/probeheat/probe_grid.h"
#include "common/constants.h"
#include "common/edit_format.h"

namespace calvex {
using common::GRAVITY;
using common::HALF_GRAVITY;

namespace {

// Stays in ZFILMEND only when no vapour enters and no layer below KFILM0 gives off heat to the
// wall.
constexpr double kNoFilmEnd = -1e10;
constexpr std::string_view kSiedenWarning =
    "(' WARNUNG: Keine Konvergenz in SIEDEN, qmax, qmaxi =',1P,E10.3,1P,E10.3,' kW')";

// Property j of the liquid from STOFFA; here j = 3 serves as the density and j = 7 as the
// viscosity in the film equation.
double liquid(State& state, int j, double T, double p, std::span<const double> STOFFTAB) {
    return STOFFA(state, j, T, p, STOFFTAB, 0);
}

}  // namespace

// Balances the boiling pool, layers KFILM to kmai(i). A first walk estimates the heat inflow, then
// walks on the stored state repeat until two successive totals agree. The last total divided by
// the latent heat gives mpool. The walk writes cells only with mark 1; the results and QFILM are
// written either way.
void SIEDEN(State& state, int mark, int i, std::span<const double> STOFFTAB,
            std::span<int> ZELLTYP_, std::span<double> SAEULE_, std::span<const double> DZ_,
            std::span<double> TITER_, std::span<const double> LEITW_, std::span<double> TALT_,
            double& mpool, double& qpool, double T0, std::span<const double> TRELAX_, double Tref) {
    EWSCOM& e = state.ewscom;
    const int ima = e.ima;
    const CellField<int> ZELLTYP{ZELLTYP_, ima};
    const CellField<double> TITER{TITER_, ima}, TALT{TALT_, ima};
    const CellField<const double> DZ{DZ_, ima}, TRELAX{TRELAX_, ima}, LEITW{LEITW_, ima};
    const ColumnState<double> S{SAEULE_, e.kma};
    const int kb = e.kmai[static_cast<std::size_t>(i - 1)];

    mpool = 0.0;
    qpool = 0.0;
    const double p0 = PVAMO(state, T0, STOFFTAB);
    double r = 0.0;

    // Heat flow into the pool layers at the local saturation temperature
    // (and at Tref). The liquid density of a layer is taken at its top: at
    // the cell's temperature, or at saturation in the first estimate.
    struct Walk {
        double Q = 0, Qref = 0, p = 0;
    };
    // Goes down layer by layer, adding half the liquid head before and half after the saturation
    // temperature is taken, so Tsat belongs to the layer centre. With 600 kg/m3 and a 1 m layer
    // each half adds about 2943 Pa. If KFILM lies below kb, no layer is visited and Q stays 0.
    const auto walk = [&](double p, bool estimate, bool take_out) {
        Walk w;
        for (int k = e.KFILM; k <= kb; ++k) {
            double pt = p;
            const double T = estimate ? TVAMO(state, pt, STOFFTAB, r) : S(5, k, i);
            const double rho = liquid(state, 3, T, p, STOFFTAB);
            p += rho * HALF_GRAVITY * DZ(i, k);
            const double Tsat = TVAMO(state, p, STOFFTAB, r);
            const double Rt = LEITW(i, k);
            if (Rt > 0.0) {
                // Only a neighbour warmer than saturation feeds the pool; a colder one counts as
                // zero and does not offset the inflow of other layers.
                w.Q += std::max(0.0, (TRELAX(i + 1, k) - Tsat) / Rt);
                w.Qref += std::max(0.0, (TRELAX(i + 1, k) - Tref) / Rt);
            }
            if (take_out) {
                // Pool cells are pinned to saturation. The next pass reads its density temperature
                // from S(5), so these writes feed the iteration.
                for (int c = e.IKM1; c <= e.IKM3; ++c) {
                    ZELLTYP(c, k) = -99;
                    S(4, k, c) = p;
                    S(5, k, c) = Tsat;
                    TITER(c, k) = Tsat;
                    TALT(c, k) = Tsat;
                }
            }
            p += rho * HALF_GRAVITY * DZ(i, k);
        }
        w.p = p;
        return w;
    };

    double Qmax = walk(p0, true, false).Q;
    double p_start = p0;
    if (e.KFILM > 1) {
        const int kl = e.KFILM - 1;
        // Centre pressure of the layer above plus its lower half head gives the pressure at the
        // top of the pool.
        p_start = S(4, kl, i) +
                  liquid(state, 3, S(5, kl, i), S(4, kl, i), STOFFTAB) * HALF_GRAVITY * DZ(i, kl);
    }
    Walk w;
    const int passes = std::max(1, e.ITMAX);
    for (int n = 1; n <= passes; ++n) {
        w = walk(p_start, false, mark == 1);
        // The 10 W limit lets small or zero loads converge, where 10 percent of Qmax would be too
        // tight. From 5000 W to 4600 W the change of 400 W is below 500 W and ends the loop.
        if (std::abs(Qmax - w.Q) < 10.0 || std::abs(Qmax - w.Q) < 0.1 * Qmax) break;
        if (n == passes) {
            // The run continues after the warning with the values of the last pass.
            write_console_and_error_file(
                state.units, common::format_line(kSiedenWarning, {w.Q / 1000.0, Qmax / 1000.0}));
        }
        Qmax = w.Q;
    }
    // This call is made for r alone: mpool needs the latent heat at the pressure of the pool
    // bottom.
    double p_last = w.p;
    (void)TVAMO(state, p_last, STOFFTAB, r);
    mpool = w.Q > 0.0 && r > 0.0 ? w.Q / r : 0.0;
    qpool = r * mpool;
    // Adds to the running sum. FILMKOND sets QFILM to zero at its start, so calling it afterwards
    // drops this share.
    e.QFILM += w.Qref;
}

// Marches down the column, condensing vapour from c1 on the wall side of column i. Each layer
// hands its outflow S(21) to the next layer as inflow S(18), so the layers must run from top to
// bottom.
void FILMKOND(State& state, int i, std::span<const double> STOFFTAB, std::span<int> ZELLTYP_,
              std::span<double> SAEULE_, std::span<double> RA_, std::span<double> DR_,
              std::span<double> R_, std::span<const double> DZ_, std::span<double> TITER_,
              std::span<const double> ZKO_, std::span<const double> LEITW_, std::span<double> TALT_,
              std::span<double> TEMP_, std::span<const double> WINKEL, int& layer_out) {
    EWSCOM& e = state.ewscom;
    const int ima = e.ima;
    const CellField<int> ZELLTYP{ZELLTYP_, ima};
    const CellField<double> RA{RA_, ima}, DR{DR_, ima}, R{R_, ima}, TITER{TITER_, ima},
        TALT{TALT_, ima}, TEMP{TEMP_, ima};
    const CellField<const double> DZ{DZ_, ima}, ZKO{ZKO_, ima}, LEITW{LEITW_, ima};
    const ColumnState<double> S{SAEULE_, e.kma};
    const int kb = e.kmai[static_cast<std::size_t>(i - 1)];
    const int c1 = e.IKM1;
    const int c2 = e.IKM2;

    e.ZFILMEND = kNoFilmEnd;
    e.QWAND = e.QIST = e.QFILM = e.MREST = e.LFILM = 0.0;
    e.KFILMEND = 0;
    // Must be read before the march, which overwrites S(18) of column c1 layer by layer.
    const double m0 = S(18, e.KFILM0 + 1, c1);
    double m = m0;
    S(18, 1, i) = 0.0;
    S(18, 1, c2) = 0.0;

    const auto take_temperatures = [&](int to, int from, int k) {
        TITER(to, k) = TITER(from, k);
        TALT(to, k) = TALT(from, k);
        TEMP(to, k) = TEMP(from, k);
    };

    for (int k = 1; k <= kb; ++k) {
        double p = S(4, k, c1);
        double r = 0.0;
        const double Tsat = TVAMO(state, p, STOFFTAB, r);
        const double theta = WINKEL[static_cast<std::size_t>(k - 1)];
        double phi = 1.0;
        // The angle reduces the heat transfer except in the top tenth of the layers. An angle of 3
        // gives cos 30° = 0.87; above 9 the cosine would turn negative, so the floor 0.1 applies
        // directly.
        if (theta != 0.0 && k > kb / 10) {
            phi = theta > 9.0 ? 0.1 : std::clamp(cos_degrees(10.0 * theta), 0.1, 1.0);
        }

        // Heat given off by the condensing vapour into the wall.
        const bool end_known = e.KFILMEND >= 1;
        double Qc = 0.0;
        const double Rt = LEITW(i, k);
        if (k > e.KFILM0 && Rt > 0.0) {
            Qc = (Tsat - TALT(i + 1, k)) / Rt * phi * e.FILMEFF;
            e.QFILM += Qc;
            if (!end_known && m > 0.0) {
                e.QWAND += Qc;
            } else if (end_known && k > e.KFILMEND) {
                e.QWAND += phi * e.FILMEFF * std::max(0.0, (TALT(i, k) - TALT(i + 1, k)) / Rt);
            }
        }

        // Condensed mass flow, at most the vapour that arrives.
        const double mc =
            r > 0.0 && Qc > 0.0 && m > 0.0 ? m * std::min(1.0, std::max(0.0, Qc / r / m)) : 0.0;
        e.QIST -= r * mc;
        const double m_in = m;
        m = m_in - mc;
        e.MREST = m;
        S(8, k, i) = mc;
        S(8, k, c2) = mc;
        S(21, k, i) = S(18, k, i) + mc;
        if (k < kb) S(18, k + 1, i) = S(21, k, i);
        S(6, k, i) = (S(18, k, i) + mc) / 2.0;

        // Condensate film below the film start.
        if (k > e.KFILM0) {
            double pl = p;
            // Holds the property temperature at least 0.1 K below saturation.
            const double Tl = std::min(TALT(i, k), Tsat - 0.1);
            const double rho = liquid(state, 3, Tl, pl, STOFFTAB);
            const double eta = liquid(state, 7, Tl, pl, STOFFTAB);
            const double mean = S(6, k, i);
            double delta = 0.0;
            if (mean > 0.0) {
                // Cube-root law of a laminar falling film: eight times the flow doubles the
                // thickness.
                delta = std::max(
                    0.0,
                    std::pow(3.0 * mean * eta / (rho * GRAVITY * rho * RA(i, k) * e.PI), 0.3333));
            }
            if (delta > 0.0)
                S(7, k, i) = mean / (2.0 * rho * delta * (RA(i, k) - delta / 2.0) * e.PI);
            S(11, k, i) = delta;
            // The film takes its thickness from the outer edge of c2. RA(i, k) itself is not
            // changed, so repeated calls do not shrink the column further.
            RA(c2, k) = RA(i, k) - delta;
            DR(i, k) = delta;
            R(i, k) = RA(i, k) - delta / 2.0;
            if (m_in > 0.0 && delta > 0.0) {
                for (int c : {i, c2}) {
                    ZELLTYP(c, k) = -99;
                    TITER(c, k) = TALT(c, k) = TEMP(c, k) = Tsat;
                }
            } else {
                ZELLTYP(i, k) = -11;
                take_temperatures(c2, c1, k);
            }
        } else {
            S(5, k, i) = TITER(i, k);
        }

        // Film end where the vapour runs out.
        if (m <= 0.0 && Qc > 0.0 && !end_known && k > e.KFILM0) {
            // Fraction of the layer needed to condense the remaining vapour. With 0.002 kg/s left
            // and Qc / r = 0.005 kg/s it is 0.4; a 1 m layer centred at -10.5 m then ends the film
            // at -10.4 m.
            const double share = r > 0.0 ? std::min(1.0, std::max(0.0, m_in / (Qc / r))) : 1.0;
            e.ZFILMEND = ZKO(i, k) + DZ(i, k) / 2.0 - DZ(i, k) * share;
            e.LFILM = e.ZKOPF - e.ZFILMEND;
            e.KFILMEND = k;
        }
        // Overrides the cell type set above. Without any vapour at the start, column i takes the
        // temperatures of its outer neighbour in every layer.
        if ((end_known && k > e.KFILMEND) || m0 <= 0.0) {
            ZELLTYP(i, k) = -11;
            if (m0 <= 0.0) {
                TITER(i, k) = TITER(i + 1, k);
                TALT(i, k) = TALT(i + 1, k);
            }
        }

        // Vapour balance of the two inner columns.
        const double s = S(8, k, c2);
        // c1 loses the condensed mass s, while c2 gains s and passes on FKERN times s. With FKERN
        // = 1 the flow in c2 stays zero.
        S(12, k, c2) = s;
        S(13, k, c2) = -e.FKERN * s;
        S(12, k, c1) = 0.0;
        S(13, k, c1) = -s;
        for (int c : {c1, c2}) {
            S(21, k, c) = S(18, k, c) + S(12, k, c) + S(13, k, c);
            S(14, k, c) = (S(18, k, c) + S(21, k, c)) / 2.0;
            if (k < kb) S(18, k + 1, c) = S(21, k, c);
        }
    }

    if (e.KFILMEND == 0 && m0 > 0.0) {
        // Vapour left at the bottom puts the film end at the lower edge of the last layer.
        e.ZFILMEND = ZKO(i, kb) - DZ(i, kb) / 2.0;
        e.LFILM = e.ZKOPF - e.ZFILMEND;
    }
    double previous = std::abs(S(18, 1, c1));
    for (int k = 1; k <= kb; ++k) {
        // Read before the clearing below, so the next layer still averages with the true outflow.
        const double here = std::abs(S(21, k, c1));
        // Flow below a thousandth of the inlet counts as none: for 0.02 kg/s the limit is 0.00002
        // kg/s.
        const bool no_flow = (here + previous) / 2.0 < std::abs(m0) / 1000.0;
        previous = here;
        if (k > e.KFILMEND || std::abs(m0) < 1e-10 || no_flow) {
            for (int c : {c1, c2}) {
                S(14, k, c) = S(18, k, c) = S(21, k, c) = 0.0;
                ZELLTYP(c, k) = -11;
            }
            // Once layer_out holds 1 or more, from the caller or from a layer above, deeper layers
            // leave it alone.
            if (layer_out < 1) layer_out = k - 1;
        }
    }
}

}  // namespace calvex
