// The falling film of the direct evaporator and the liquid pool below it.
// The film runs down the wall of the outer refrigerant column IKM3; the heat
// through slice 1 of LEITW (K/W) evaporates it, and the vapour rises in IKM2
// and IKM1. Mass flows are positive downwards; cells the film or the pool
// take out of the ground-field system get code -99, bridged cells -11.
#include <algorithm>
#include <cmath>
#include <vector>

#include "calvex/jobinput/fluid_properties.h"
#include "calvex/jobinput/refrigerant_properties.h"
#include "calvex/probeheat/probe_grid.h"
#include "calvex/probeheat/refrigerant_side.h"
#include "common/constants.h"
#include "common/stop.h"

namespace calvex {
using common::GRAVITY;
using common::HALF_GRAVITY;

namespace {

constexpr double kNoFilmEnd = -1e10;
constexpr int kSumColumns = 7;
constexpr double kClosedPool = 1e20;  // film factor of a pool layer that takes no heat

// Row `row`, column `col` of the coupling sums table (rows x 7).
double& sums(std::span<double> EWSSUMTAB, int row, int col) {
    const std::size_t rows = EWSSUMTAB.size() / kSumColumns;
    return EWSSUMTAB[static_cast<std::size_t>(col - 1) * rows + static_cast<std::size_t>(row - 1)];
}

// The pool cells are held at their pool temperature; the ground may pass
// them only the heat Q (W) the pool evaporates. The film factors of the pool
// layers (multiplying the wall resistance) share Q over the layers whose wall,
// at the latest iterate, is warmer than the pool; the others are closed.
void pool_wall_share(const EWSCOM& e, int i, int kb, double Q, const CellField<int>& ZELLTYP,
                     const ColumnState<double>& S, const CellField<const double>& LEITW,
                     const CellField<const double>& TRELAX, const CellField<double>& FAKFILM) {
    double open = 0.0;  // W the held pool would take over the bare wall resistances
    for (int k = e.KFILM; k <= kb; ++k)
        if (ZELLTYP(i, k) != 0 && LEITW(i, k) > 0.0)
            open += std::max(0.0, TRELAX(i + 1, k) - S(5, k, i)) / LEITW(i, k);
    for (int k = e.KFILM; k <= kb; ++k) {
        if (ZELLTYP(i, k) == 0) continue;
        const bool warmer = LEITW(i, k) > 0.0 && TRELAX(i + 1, k) > S(5, k, i);
        FAKFILM(i, k) = warmer && Q > 0.0 && open > 0.0 ? open / Q : kClosedPool;
    }
}

}  // namespace

void FILMZELLE(State& state, int mark, int i, std::span<const double> STOFFTAB,
               std::span<int> ZELLTYP_, std::span<double> SAEULE_, std::span<const double> RA_,
               std::span<const double> DZ_, std::span<const double> LEITW_,
               std::span<double> TALT_, double& mpool, double& qpool, std::span<double> TEMP_,
               std::span<double> TITER_, std::span<double> TRELAX_) {
    EWSCOM& e = state.ewscom;
    const CellField<const double> RA{RA_, e.ima}, DZ{DZ_, e.ima}, LEITW{LEITW_, e.ima};
    const CellField<double> TALT{TALT_, e.ima}, TEMP{TEMP_, e.ima}, TITER{TITER_, e.ima},
        TRELAX{TRELAX_, e.ima};
    const CellField<int> ZELLTYP{ZELLTYP_, e.ima};
    const ColumnState<double> S{SAEULE_, e.kma};
    const int kb = e.kmai[static_cast<std::size_t>(i - 1)];

    e.QFILM = 0.0;
    mpool = 0.0;
    qpool = 0.0;
    VERIFY(e.KFILM >= 2, "FILMZELLE: the pool starts above layer 2");
    double p = S(4, e.KFILM - 1, i);
    if (e.KFILM > kb) return;
    for (int k = e.KFILM; k <= kb; ++k) {
        if (ZELLTYP(i, k) == 0) continue;
        double Tk = S(5, k, i);
        const double rho = STOFFA(state, 3, Tk, p, STOFFTAB, 0);
        const double eta = STOFFA(state, 7, Tk, p, STOFFTAB, 0);
        const double lambda = STOFFA(state, 6, Tk, p, STOFFTAB, 0);
        p += DZ(i, k) * HALF_GRAVITY * rho;
        double r = 0.0;
        double pc = p;
        const double Tp = TVAMO(state, pc, STOFFTAB, r) + 2.0;
        double Tw = TALT(i + 1, k);
        const double drho =
            STOFFA(state, 3, Tk, p, STOFFTAB, 0) - STOFFA(state, 3, Tw, p, STOFFTAB, 0);
        double Q = 0.0;
        if (drho > 0.0) {
            const double a = lambda > 0.0 ? eta / rho / lambda : 0.0;
            const double X = rho * GRAVITY * drho / (eta * eta) * a;
            const double alpha =
                double(1.4715f) * lambda * drho * std::pow(X, double(0.333f));
            const double Rt = 1.0 / (2.0 * alpha * RA(i, k) * DZ(i, k) * e.PI) + LEITW(i, k);
            if (alpha > 0.0 && Rt > 0.0) Q = (Tw - Tp) / Rt;
        }
        qpool += Q;
        if (r > 0.0) mpool += Q / r;
        if (mark == 1) {
            for (int c = e.IKM1; c <= e.IKM3; ++c) {
                ZELLTYP(c, k) = -99;
                S(4, k, c) = p;
                S(5, k, c) = Tp;
                TITER(c, k) = TALT(c, k) = TEMP(c, k) = TRELAX(c, k) = Tp;
            }
        }
        p += rho * HALF_GRAVITY * DZ(i, k);
    }
}

namespace {

// One pass of the film along column i: the views of its arrays, the state
// that runs from layer to layer, and the steps of the pass.
struct FilmPass {
    FilmPass(State& st, int column, std::span<const double> table, std::span<int> Z,
             std::span<double> SAEULE, std::span<double> RA_in, std::span<double> DR_in,
             std::span<double> R_in, std::span<const double> DZ_in, std::span<double> TITER_in,
             std::span<const double> ZKO_in, std::span<const double> LEITW_in,
             std::span<double> TALT_in, std::span<double> TEMP_in, std::span<double> FAKFILM_in,
             std::span<double> TRELAX_in, double required, std::span<double> sums_table)
        : state(st), e(st.ewscom), i(column), STOFFTAB(table), ZELLTYP_(Z), SAEULE_(SAEULE),
          RA_(RA_in), DZ_(DZ_in), LEITW_(LEITW_in), TITER_(TITER_in), TALT_(TALT_in),
          TEMP_(TEMP_in), TRELAX_(TRELAX_in), mreq(required), EWSSUMTAB(sums_table),
          RA{RA_in, e.ima}, DR{DR_in, e.ima}, R{R_in, e.ima}, TITER{TITER_in, e.ima},
          TALT{TALT_in, e.ima}, TEMP{TEMP_in, e.ima}, FAKFILM{FAKFILM_in, e.ima},
          DZ{DZ_in, e.ima}, ZKO{ZKO_in, e.ima}, LEITW{LEITW_in, e.ima}, TRELAX{TRELAX_in, e.ima},
          ZELLTYP{Z, e.ima}, S{SAEULE, e.kma} {}

    State& state;
    EWSCOM& e;
    int i;
    std::span<const double> STOFFTAB;
    std::span<int> ZELLTYP_;
    std::span<double> SAEULE_, RA_;
    std::span<const double> DZ_, LEITW_;
    std::span<double> TITER_, TALT_, TEMP_, TRELAX_;
    double mreq;
    std::span<double> EWSSUMTAB;
    CellField<double> RA, DR, R, TITER, TALT, TEMP, FAKFILM;
    CellField<const double> DZ, ZKO, LEITW, TRELAX;
    CellField<int> ZELLTYP;
    ColumnState<double> S;
    const int c1 = e.IKM1, c2 = e.IKM2;
    const int kb = e.kmai[static_cast<std::size_t>(i - 1)];
    const double pi = e.PI;
    const double MGESAMT = e.FUELLMASSE;

    double mrest = 0.0;  // the fill mass left over, kg
    double Tref = 0.0;   // the reference temperature of the potential heat flow
    double m0 = 0.0;     // the liquid injected at the film start, kg/s
    double ml = 0.0;     // the liquid arriving in the layer
    double r = 0.0;      // the evaporation enthalpy at the layer's pressure
    double lambda_v = 0.0;
    double mout = 0.0;   // the liquid leaving the layer
    bool pool = false;   // the film reached the pool
    std::vector<int> contributing;

    void bridge_from(int to, int from, int k) {
        TITER(to, k) = TITER(from, k);
        TEMP(to, k) = TEMP(from, k);
        TALT(to, k) = TALT(from, k);
    }
    void take_out(int c, int k, double Tsat) {
        ZELLTYP(c, k) = -99;
        TITER(c, k) = TEMP(c, k) = TALT(c, k) = Tsat;
    }

    // Entry: the sums cleared, the results reset, the film start's flow.
    void enter(double& Tsat_last, std::span<double> FAKFILM_) {
        VERIFY(e.kmab == kb, "film: the film column does not reach the probe bottom kmab");
        VERIFY(EWSSUMTAB.size() / kSumColumns >= static_cast<std::size_t>(kb + 1),
               "film: the coupling sums table has fewer rows than the film column");
        for (int row = 1; row <= kb + 1; ++row)
            sums(EWSSUMTAB, row, 2) = sums(EWSSUMTAB, row, 4) = 0.0;
        e.KFILM = e.KFILMPOT;
        e.KFILMEND = 0;
        e.ZFILMEND = kNoFilmEnd;
        e.LFILM = e.LFILMREQ = e.MREST = e.QIST = e.QFILM = e.QWAND = 0.0;
        mrest = MGESAMT;
        Tref = e.TVMIN;
        m0 = S(18, e.KFILM0 + 1, i);
        ml = m0;
        r = 0.0;
        {
            double p1 = S(4, 1, i);
            Tsat_last = TVAMO(state, p1, STOFFTAB, r);
        }
        std::fill(FAKFILM_.begin(), FAKFILM_.end(), 1.0);
    }

    // Vapour balance of the middle column in layer k; `rebuild` the second
    // run after the inner column turned, which leaves IKM1's sources alone.
    void middle_balance(int k, bool rebuild) {
        const bool film_zone = e.KFILMEND < 1 || k <= e.KFILMEND || k <= e.KFILM0 || (rebuild && k == 1);
        const int pass_limit = rebuild ? e.KFILM - 1 : kb;
        if (film_zone) {
            const double e3 = S(8, k, e.IKM3);
            const double e1 = S(8, k, c1);
            if (e3 >= 0.0 && e1 < 0.0) {
                S(12, k, c2) = -e.FKERN * e1;
                if (!rebuild) S(13, k, c1) = e1;
            } else if (e3 < 0.0) {
                S(12, k, c2) = -e3;
                S(13, k, c2) = e.FKERN * e3;
                if (!rebuild) S(12, k, c1) = -e.FKERN * e3;
            }
            if (k == 1) S(18, 1, c2) = 0.0;
            S(21, k, c2) = std::max(0.0, S(18, k, c2) + S(12, k, c2) + S(13, k, c2));
            if (((k == 1 && !rebuild) || k < pass_limit) && k < e.kma) S(18, k + 1, c2) = S(21, k, c2);
        } else {
            S(13, k, c2) = -e.FKERN * S(18, k, c2);
            S(12, k, c1) = -S(13, k, c2);
            S(21, k, c2) = S(18, k, c2) + S(12, k, c2) + S(13, k, c2);
            if (k < pass_limit) S(18, k + 1, c2) = S(21, k, c2);
            if (!rebuild && e.KREISTYP == 5) ZELLTYP(c2, k) = ZELLTYP(c1, k) = -11;
        }
        S(14, k, c2) = (S(18, k, c2) + S(21, k, c2)) / 2.0;
    }

    // The wetting factor of layer k by the inclination.
    double wetting(int k, std::span<const double> WINKEL) const {
        const double theta = WINKEL[static_cast<std::size_t>(k - 1)];
        double phi = 1.0;
        if (theta != 0.0 && k > kb / 10)
            phi = theta > 4.5 ? 0.01 : std::clamp(cos_degrees(20.0 * theta), 0.01, 1.0);
        return phi * e.FILMEFF;
    }

    // The heat into the film of layer k from the next column outward and
    // from a water circuit inside the probe (W); the contributing columns
    // remembered.
    double heat_into_film(int k, double Tsat, double phi) {
        contributing.clear();
        const bool end_known = e.KFILMEND >= 1;
        double Q = 0.0;
        if (k > e.KFILM0 && LEITW(i, k) > 0.0) {
            const double Rt = LEITW(i, k);
            const double Tw = TRELAX(i + 1, k);
            if (!end_known && ml > 0.0) {
                Q = (Tw - Tsat) / Rt * phi;
                e.QWAND += Q;
                e.QFILM += (Tw - Tref) / Rt * phi;
            } else if (end_known && k > e.KFILMEND) {
                e.QWAND += e.FILMEFF * phi * (Tw - TALT(i, k)) / Rt;
                e.QFILM += (Tw - Tref) / Rt * phi;
            }
            contributing.push_back(e.IKM3);
        }
        // A water circuit inside the probe also gives off heat to the film.
        const auto water_column = [&](int c, int remembered) {
            if (c < 1 || !(LEITW(c, k) > 0.0) || k <= e.KFILM0) return;
            const double dQ = (TRELAX(c, k) - Tsat) / LEITW(c, k) * phi;
            const double dQref = (TRELAX(c, k) - Tref) / LEITW(c, k) * phi;
            if (!end_known && ml > 0.0) {
                Q += dQ;
                e.QWAND += dQ;
                e.QFILM += dQref;
            } else if (end_known) {
                e.QFILM += dQref;
            }
            contributing.push_back(remembered);
        };
        const int low = std::min(e.IAUS, e.IEIN);
        const int high = std::max(e.IAUS, e.IEIN);
        if (e.KREISTYP == 5 && e.QSOND != 0.0) {
            if (high > 0) water_column(high, high);
            if (low > 0) water_column(low + 1, low);
        } else if (std::abs(e.KREISTYP) == 6 && e.QSOND != 0.0 && low >= 1) {
            water_column(low, low);
        }
        return Q;
    }

    // The pool reached in layer k: FILMZELLE computes it, and the film ends
    // with the liquid the pool evaporates (mev).
    void reach_pool(double& mev) {
        double mpool = 0.0;
        double qpool = 0.0;
        FILMZELLE(state, 1, i, STOFFTAB, ZELLTYP_, SAEULE_, RA_, DZ_, LEITW_, TALT_, mpool, qpool,
                  TEMP_, TITER_, TRELAX_);
        e.LFILMREQ = e.LFILM = e.LFILMPOT;
        pool = true;
        e.KFILMEND = kb;
        mev = std::min(ml, std::max(0.0, std::min(mreq, mpool)));
        pool_wall_share(e, i, kb, r * mev, ZELLTYP, S, LEITW, TRELAX, FAKFILM);
    }

    // The film of layer k above the pool: evaporation sources, film
    // properties and pool level, film thickness and film end, the cell
    // codes, and the middle column's vapour balance.
    void film_layer(int k, double p, double Tsat, double me, double mev) {
        S(8, k, i) = 0.0;
        S(8, k, c1) = 0.0;
        if (mev > 0.0) {
            S(8, k, i) = -mev;
            S(8, k, c2) = mev;
        } else {
            S(8, k, c1) = mev;
            S(8, k, c2) = -mev;
        }
        S(6, k, i) = mout;
        const double mm = (ml + mout) / 2.0;

        double Tl = std::min(TALT(i, k), Tsat - 0.1);
        const double rho_l = STOFFA(state, 3, Tl, p, STOFFTAB, 0);
        const double eta_l = STOFFA(state, 7, Tl, p, STOFFTAB, 0);
        double Tvap = Tsat + 0.1;
        lambda_v = STOFFA(state, 6, Tvap, p, STOFFTAB, 1);
        S(3, k, c2) = S(3, k, c1) = lambda_v;
        if (MGESAMT > 0.0) {
            // The liquid level follows the fill mass left over; the pool
            // never reaches above layer 2.
            double n = (kb - e.KFILMPOT + 1) * mrest / MGESAMT;
            n = std::max(0.0, n);
            const int layers = static_cast<int>(std::ceil(n - 0.5));
            e.KFILM = std::max(2, kb - layers + 1);
        }

        if (k <= e.KFILM0) {
            S(5, k, i) = TITER(i, k);
        } else {
            double delta = 0.0;
            if (mm > 0.0) {
                delta = std::max(
                    0.0, std::pow(3.0 * mm * eta_l / (rho_l * GRAVITY * rho_l * pi * RA(i, k)),
                                  double(0.3333f)));
                S(7, k, i) = mm / (2.0 * rho_l * delta * pi * (RA(i, k) - delta / 2.0));
            }
            double share = 1.0;
            if (mout <= 0.0 && mev > 0.0 && e.ZFILMEND == kNoFilmEnd) {
                share = me == 0.0 ? 1.0 : std::min(1.0, std::max(1e-20, ml / me));
                e.ZFILMEND = ZKO(i, k) + DZ(i, k) / 2.0 - DZ(i, k) * share;
                e.LFILMREQ = e.LFILM = e.ZKOPF - e.ZFILMEND;
                e.KFILMEND = k;
            }
            S(11, k, i) = delta;
            RA(c2, k) = RA(i, k) - delta;
            DR(i, k) = delta;
            R(i, k) = RA(i, k) - delta / 2.0;
            S(3, k, i) = 0.0;
            cell_codes(k, Tsat, mev, delta, share);
        }
        middle_balance(k, false);
    }

    // The cell codes of the film column and the vapour columns in layer k.
    void cell_codes(int k, double Tsat, double mev, double delta, double share) {
        if (ml <= 0.0) {
            ZELLTYP(i, k) = -11;
            bridge_from(i, c2, k);
            if (delta == 0.0) S(3, k, i) = lambda_v;
        } else if (delta > 0.0 && mev == 0.0) {
            ZELLTYP(i, k) = -11;
            bridge_from(i, i + 1, k);
        } else if (delta > 0.0) {
            take_out(i, k, Tsat);
            take_out(c2, k, Tsat);
            if (mev > 0.0 && share < 1.0)
                for (int c : contributing) FAKFILM(c, k) = 1.0 / share;
            if (mev < 0.0) take_out(c1, k, Tsat);
        }
        if (std::abs(S(18, k, c2)) <= 1e-10) {
            ZELLTYP(c2, k) = -11;
            bridge_from(c2, c1, k);
            S(3, k, c2) = lambda_v;
        }
    }

    // The end of layer k: a film cell without injection bridged, the
    // layer's end temperatures kept, a bridged film cell at its outer
    // neighbour's temperature.
    void end_of_layer(int k) {
        if (m0 < 1e-50) {
            ZELLTYP(i, k) = -11;
            TITER(i, k) = TITER(i + 1, k);
            TALT(i, k) = TALT(i + 1, k);
            S(3, k, i) = lambda_v;
        }
        S(9, k, i) = S(10, k, i) = 0.0;
        for (int c : {i, c2, c1}) S(22, k, c) = TITER(c, k);
        if (ZELLTYP(i, k) == -11) {
            TITER(i, k) = TITER(i + 1, k);
            TALT(i, k) = TALT(i + 1, k);
            S(3, k, i) = lambda_v;
            S(5, k, i) = TITER(i + 1, k);
        }
        ml = mout;
    }

    // Layer k from the head down (steps of the layer loop).
    void layer(int k, double& Tsat_last, std::span<const double> WINKEL) {
        double p = S(4, k, i);
        const double Tsat = TVAMO(state, p, STOFFTAB, r);
        if (k > 1) Tref += Tsat - Tsat_last;
        Tsat_last = Tsat;
        if (e.KFILM0 > 0 && k == e.KFILM0 + 1) ml = m0 = S(18, k, i);

        const double phi = wetting(k, WINKEL);
        const double Q = heat_into_film(k, Tsat, phi);

        double me = 0.0;
        double mev = 0.0;
        if (r > 0.0) {
            me = Q / r;
            mev = std::max(-ml, std::min(ml, me));
        }

        const double ri = i > 3 ? RA(i - 3, k) + S(2, k, i - 3) : 0.0;
        const double V = pi * DZ(i, k) * (RA(i, k) * RA(i, k) - ri * ri);
        double Tv = Tsat;
        const double rho_v = STOFFA(state, 3, Tv, p, STOFFTAB, 1);
        mrest = mrest - m0 + ml - rho_v * V;

        if (MGESAMT > 0.0 && k >= e.KFILM && mrest > 0.0 && (ml > 0.0 || mreq > m0))
            reach_pool(mev);

        const double Qev = r * mev;
        sums(EWSSUMTAB, k, 2) = Qev;
        sums(EWSSUMTAB, kb + 1, 2) += Qev;
        sums(EWSSUMTAB, k, 4) = Tsat;
        e.QIST += Qev;
        mout = std::max(0.0, ml - mev);
        e.MREST = mout;

        if (pool) {
            if (mev > 0.0) S(8, k, i) = -mev;
            if (k > 1) S(12, k - 1, c1) -= S(8, k, e.IKM3);
        } else {
            film_layer(k, p, Tsat, me, mev);
        }
        end_of_layer(k);
    }

    // Completion: totals and a film down to the bottom.
    void totals() {
        e.QIST = std::max(0.0, e.QIST);
        e.MREST = std::max(0.0, mout);
        if (!pool && e.QIST > 0.0 && e.KFILMEND < 1 && m0 > 0.0) {
            e.ZFILMEND = ZKO(i, kb) - DZ(i, kb) / 2.0;
            e.LFILM = e.ZKOPF - e.ZFILMEND;
            e.LFILMREQ = (e.MREST / std::max(1e-10, m0) + 1.0) * e.LFILM;
            e.KFILMEND = kb;
        }
    }

    // The vapour that reaches the bottom of the film zone in the middle
    // column turns into the inner column there (its bottom face), so that
    // all evaporated vapour rises to the head; the middle column is rebuilt
    // when the inner one takes vapour.
    void turn_into_inner_column() {
        if (e.KFILM >= 2) S(21, e.KFILM - 1, c1) = -S(21, e.KFILM - 1, c2);
        int counted = 0;
        for (int k = e.KFILM - 1; k >= 1; --k) {
            const double d = S(12, k, c1) + S(13, k, c1);
            S(18, k, c1) = S(21, k, c1) - d;
            if (S(18, k, c1) > 0.0) {
                S(8, k, c1) = 0.0;
                ++counted;
            }
            if (k > 1) S(21, k - 1, c1) = S(18, k, c1);
            S(14, k, c1) = (S(18, k, c1) + S(21, k, c1)) / 2.0;
        }
        if (counted > 0) {
            for (int k = 1; k <= e.KFILM - 1; ++k)
                for (int f : {12, 13, 14, 18, 21}) S(f, k, c2) = 0.0;
            for (int k = 1; k <= e.KFILM - 1; ++k) middle_balance(k, true);
        }
    }

    // The vapour cells without flow between the film end and the pool are
    // bridged.
    void bridge_flowless_vapour_cells(int& layer_out) {
        double a1 = S(18, 1, c1);
        double a2 = S(18, 1, c2);
        for (int k = 1; k <= kb; ++k) {
            if (k <= e.KFILM0 || k <= e.KFILMEND || k >= e.KFILM) continue;
            const double s = (std::abs(a1) + std::abs(S(14, k, c1)) + std::abs(a2) +
                              std::abs(S(14, k, c2))) /
                             2.0;
            if (s < std::abs(m0 * double(0.0001f))) {
                for (int c : {c1, c2}) {
                    S(14, k, c) = S(18, k, c) = S(21, k, c) = 0.0;
                    S(3, k, c) = lambda_v;
                    ZELLTYP(c, k) = -11;
                    TITER(c, k) = TITER(i, k);
                }
                if (layer_out < 0) layer_out = std::max(1, k - 1);
            }
            a1 = S(14, k, c1);
            a2 = S(14, k, c2);
        }
    }
};

}  // namespace

void film(State& state, int i, std::span<const double> STOFFTAB, std::span<int> ZELLTYP_,
          std::span<double> SAEULE_, std::span<double> RA_, std::span<double> DR_,
          std::span<double> R_, std::span<const double> DZ_, std::span<double> TITER_,
          std::span<const double> ZKO_, std::span<const double> LEITW_, std::span<double> TALT_,
          std::span<double> TEMP_, std::span<double> FAKFILM_, std::span<const double> WINKEL,
          int& layer_out, double& Tsat_last, std::span<double> TRELAX_, double mreq,
          std::span<double> EWSSUMTAB) {
    FilmPass f(state, i, STOFFTAB, ZELLTYP_, SAEULE_, RA_, DR_, R_, DZ_, TITER_, ZKO_, LEITW_, TALT_,
               TEMP_, FAKFILM_, TRELAX_, mreq, EWSSUMTAB);
    f.enter(Tsat_last, FAKFILM_);
    for (int k = 1; k <= f.kb && !f.pool; ++k) f.layer(k, Tsat_last, WINKEL);
    f.totals();
    f.turn_into_inner_column();
    f.bridge_flowless_vapour_cells(layer_out);
}

}  // namespace calvex
