// KMSAEULE and SAEULBIL. Volumes of the refrigerant space run from the
// inner radius ri (the pipe or water circuit inside it) to the outer face of
// the column; heads are vapour or liquid density times g/2 per half cell.
#include <algorithm>
#include <cmath>

#include "calvex/jobinput/fluid_properties.h"
#include "calvex/jobinput/refrigerant_properties.h"
#include "calvex/probeheat/probe_grid.h"
#include "calvex/probeheat/refrigerant_side.h"
#include "common/constants.h"

namespace calvex {
using common::GRAVITY;
using common::HALF_GRAVITY;

namespace {

// Computes pressures, liquid level and pool temperature of the refrigerant columns. KMSAEULE
// starts from the saturation pressure of the coldest or warmest layer, works up and down from
// there adding the vapour's weight, and stores the results in SAEULE. The fill mass that the
// vapour does not account for then gives the liquid level KSPIEGEL. SAEULBIL gives the layers from
// kf to KFILM - 1 one common temperature, mixed from saturation values already held in SAEULE and
// the previous TALT. Both take geometry and column indices from EWSCOM, so these must be set
// beforehand.
constexpr double kSqrt2 = 1.4142135623730951;

// Inner radius of the refrigerant space in layer k (the column at rest).
double column_inner_radius(const EWSCOM& e, CellField<const double> RA,
                           ColumnState<double> S, int k) {
    // Two equal circles of radius r cover the area of one circle of radius sqrt(2) r, so r = 0.010
    // counts as 0.01414. This case is tested first and wins over the single inner pipe.
    if (e.IAUS > 0 && e.IEIN > 0) return kSqrt2 * (RA(e.IAUS, k) + S(2, k, e.IAUS));
    if (e.IKM1 >= 2) return RA(e.IKM1 - 1, k) + S(2, k, e.IKM1 - 1);
    return 0.0;
}

}  // namespace

void KMSAEULE(State& state, std::span<const double> STOFFTAB, std::span<double> SAEULE_,
              std::span<const double> RA_, std::span<const double> DZ_, std::span<double> TALT_,
              double& T, int extreme) {
    EWSCOM& e = state.ewscom;
    const CellField<const double> RA{RA_, e.ima}, DZ{DZ_, e.ima};
    const CellField<double> TALT{TALT_, e.ima};
    const ColumnState<double> S{SAEULE_, e.kma};
    const int c = e.IKM3;
    const int n = e.kmai[static_cast<std::size_t>(c - 1)];

    // a stays 0 when no layer lies beyond the T passed in; T is then left as it came and its
    // pressure is taken as the top of layer 1.
    int a = 0;
    for (int k = 1; k <= n; ++k) {
        const bool beyond = extreme == 0 ? TALT(c, k) < T : TALT(c, k) > T;
        if (beyond) {
            T = TALT(c, k);
            a = k;
        }
    }
    const double p0 = PVAMO(state, T, STOFFTAB);
    S(20, std::max(a, 1), c) = p0;

    double M = 0.0;
    double r = 0.0;
    const auto area = [&](int k) {
        const double ri = column_inner_radius(e, RA, S, k);
        return RA(c, k) * RA(c, k) - ri * ri;
    };
    // Vapour density at the running pressure; the cell's values and its mass.
    const auto visit = [&](int k, double& p) {
        const double rho = STOFFA(state, 3, TALT(c, k), p, STOFFTAB, 1);
        S(5, k, c) = TALT(c, k);
        M += e.PI * DZ(c, k) * rho * area(k);
        return DZ(c, k) * HALF_GRAVITY * rho;
    };
    // Here p enters as the pressure at the upper face of the layer and leaves as that of the lower
    // face, which is the next layer's upper face. TVAMO gets copies, so the running p is not
    // affected.
    const auto sweep_down = [&](int from, double p) {
        for (int k = from; k <= n; ++k) {
            const double head = visit(k, p);
            S(20, k, c) = p;
            S(4, k, c) = p + head;
            double face = p + 2.0 * head;
            S(23, k, c) = face;
            S(22, k, c) = TVAMO(state, face, STOFFTAB, r);
            double top = p;
            S(19, k, c) = TVAMO(state, top, STOFFTAB, r);
            p += 2.0 * head;
        }
    };
    if (a >= 1) {
        double p = p0;
        for (int k = a; k >= 1; --k) {
            const double head = visit(k, p);
            S(4, k, c) = p;
            double below = p + head;
            double above = p - head;
            S(23, k, c) = below;
            S(20, k, c) = above;
            S(22, k, c) = TVAMO(state, below, STOFFTAB, r);
            S(19, k, c) = TVAMO(state, above, STOFFTAB, r);
            p -= head;
        }
        // The upward loop must run first: its first pass stores the lower face pressure of layer
        // a, from which the downward sweep continues.
        sweep_down(a + 1, S(23, a, c));
    } else {
        sweep_down(1, p0);
    }

    // Only the value 1 leaves KSPIEGEL untouched; another nonzero value also looks for the warmest
    // layer but still sets the level.
    if (extreme == 1) return;
    e.KSPIEGEL = n + 1;
    if (M < e.FUELLMASSE) {
        double rest = e.FUELLMASSE - M;
        // Liquid fills whole layers from the bottom up, and the layer that uses up the rest is the
        // level. With a rest of 5 and 2 per layer, the rest goes 3, 1, -1 and the level is n - 2.
        for (int k = n; k >= 1; --k) {
            const double rho_l = STOFFA(state, 3, TALT(c, k), S(4, k, c), STOFFTAB, 0);
            rest -= e.PI * DZ(c, k) * rho_l * area(k);
            if (rest <= 0.0) {
                e.KSPIEGEL = k;
                break;
            }
        }
    }
}

void SAEULBIL(State& state, std::span<const double> STOFFTAB, std::span<int> ZELLTYP_,
              std::span<double> SAEULE_, std::span<const double> RA_, std::span<double> TITER_,
              std::span<double> TALT_, double dt, std::span<double> TEMP_,
              std::span<const double> DZ_, int kf, int direction, std::span<const double> ZKO_) {
    EWSCOM& e = state.ewscom;
    const CellField<const double> RA{RA_, e.ima}, DZ{DZ_, e.ima}, ZKO{ZKO_, e.ima};
    const CellField<double> TITER{TITER_, e.ima}, TALT{TALT_, e.ima}, TEMP{TEMP_, e.ima};
    const CellField<int> ZELLTYP{ZELLTYP_, e.ima};
    const ColumnState<double> S{SAEULE_, e.kma};
    const int c1 = e.IKM1, c2 = e.IKM2, c3 = e.IKM3;
    const int kb = e.kmai[static_cast<std::size_t>(c3 - 1)];
    if (e.KFILM - 1 < kf) return;  // no layer to write

    double Tm = 0.0;
    double V = 0.0;
    // The mean leaves out layer kf: with kf = 4 and KFILM = 8 it covers layers 5 to 7 and divides
    // by 3. With no layer below kf, V stays 0, x stays 1 and the result is Tf whatever Tm holds.
    if (kf < e.KFILM - 1) {
        for (int k = kf + 1; k <= e.KFILM - 1; ++k) {
            double ri = 0.0;
            if (c3 >= 4) {
                ri = RA(c3 - 3, k) + S(2, k, c3 - 3);
                if (e.KREISTYP == 5) ri *= kSqrt2;
            }
            Tm += TALT(c3, k);
            V += e.PI * DZ(c3, k) * (RA(c3, k) * RA(c3, k) - ri * ri);
        }
        Tm /= e.KFILM - 1 - kf;
    }

    double Tf = 0.0;
    double p = 0.0;
    double x = 1.0;
    if (direction == 1) {
        Tf = S(22, kf, c2);
        double T = (S(22, kf, c1) + Tf) / 2.0;
        p = (S(4, kf, c1) + S(4, kb, c1)) / 2.0;
        const double rho = STOFFA(state, 3, T, p, STOFFTAB, 1);
        if (V > 0.0) x = S(21, kf, c2) / rho * dt / V;
    } else {
        Tf = S(22, kf, c3);
        double T = (Tf + S(22, kf, c1)) / 2.0;
        const double rho1 = STOFFA(state, 3, T, S(4, kf, c2), STOFFTAB, 0);
        p = 0.5 * (rho1 * GRAVITY * (ZKO(1, kf) - ZKO(1, kb)) + S(4, kf, c1));
        const double rho = STOFFA(state, 3, T, p, STOFFTAB, 0);
        if (V > 0.0) x = S(21, kf, c3) / rho * dt / V;
    }
    // y is the share of the pool volume renewed in dt; a negative flow counts as none and more
    // than one filling as one.
    const double y = std::min(1.0, std::max(0.0, x));
    double Tp = Tf + (Tm - Tf) * (1.0 - y);
    // Tf is the floor. With Tf = 2, Tm = 6 and y = 0.25 the pool gets 5; with Tm = -2 it gets 2 at
    // once.
    Tp = std::max(Tf, std::min(Tm, Tp));

    const bool water_circuit = e.IAUS > 0 && e.IEIN > 0;
    // Layer kf is written too, although it had no part in the mean or the volume.
    for (int k = kf; k <= e.KFILM - 1; ++k) {
        if (water_circuit) {
            double T = Tp;
            const double lambda = STOFFA(state, 6, T, p, STOFFTAB, direction == 1 ? 1 : 0);
            for (int c : {c1, c2, c3}) {
                ZELLTYP(c, k) = -11;
                S(3, k, c) = lambda;
            }
        }
        for (int c : {c3, c2, c1}) {
            S(5, k, c) = Tp;
            S(22, k, c) = Tp;
            TITER(c, k) = TALT(c, k) = TEMP(c, k) = Tp;
            ZELLTYP(c, k) = -11;
        }
        S(19, k, c1) = Tp;
    }
}

}  // namespace calvex
