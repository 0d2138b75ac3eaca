// BOHRWIDER: the thermal network of the borehole cross-section, layer by
// layer: the radial resistance from the fluid of each probe column to the
// next column outward (film, standing fluid, pipe wall, first half cell of
// the backfill, frozen or not), the vertical conductance through each probe
// column, the U-tube leg resistances and the nucleate-boiling superheat.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "calvex/jobinput/fluid_properties.h"
#include "calvex/jobinput/refrigerant_properties.h"
#include "calvex/probeheat/probe_fluid.h"
#include "calvex/probeheat/probe_grid.h"
#include "common/constants.h"

namespace calvex {
using common::GRAVITY;

namespace {

constexpr double kLn15 = 0.40546509623527527;
constexpr double kDoubleUTube = double(1.8455f);
constexpr double kSingleUTube = double(1.789f);
constexpr double kDeparture = double(0.511f);
constexpr double kClosedFilm = 1e20;  // K/W: the film column exchanges nothing
constexpr int kBoilingIterations = 1000;

// Surface tension of the refrigerant at T (°C), N/m.
double surface_tension(const EWSCOM& e, double T) {
    if (e.IMEDIUM == MEDIUM_PROPANE) return (double(-0.1227f) * T + double(10.078f)) / 1000.0;
    return e.SIGMA[static_cast<std::size_t>(e.IMEDIUM)];
}

// Superheat (K) that nucleate boiling needs at the wall of a cell at T0 and
// p, iterated at the mean of the fluid and the wall temperature. Returns
// false where the superheat is not defined (no evaporation enthalpy, no
// departure diameter or no vapour density).
bool boiling_superheat(State& state, double T0, double p, std::span<const double> STOFFTAB,
                       double& superheat) {
    double pr = p;
    double r = 0.0;
    (void)TVAMO(state, pr, STOFFTAB, r);
    if (r <= 0.0) return false;
    double T = T0;
    double dTb = 0.0;
    for (int n = 1; n <= kBoilingIterations; ++n) {
        const double sigma = surface_tension(state.ewscom, T);
        double Tl = T, pl = p, Tv = T, pv = p;
        const double rho_l = STOFFA(state, 3, Tl, pl, STOFFTAB, 0);
        const double rho_v = STOFFA(state, 3, Tv, pv, STOFFTAB, 1);
        const double db = sigma > 0.0 && rho_l > rho_v
                              ? kDeparture * std::sqrt(2.0 * sigma / (GRAVITY * (rho_l - rho_v)))
                              : 0.0;
        if (db <= 0.0 || rho_v <= 0.0) return false;
        const double TK = T + common::KELVIN_OFFSET_SINGLE;
        const double x = 8.0 * sigma * TK * TK / (rho_v * r * db);
        if (std::abs(dTb - x) <= 0.01 * dTb) {
            dTb = x;
            break;
        }
        T = T0 - (dTb + x) / 2.0;
        dTb = x;
    }
    superheat = dTb;
    return true;
}

// log(num / den) for place `site` (0 to 3) of cell (j, k), from the memo when
// num and den are those it holds (bit for bit).
[[gnu::always_inline]] inline double memo_log(LogMemo& memo, int j, int k, int site, double num,
                                              double den) {
    const std::size_t at =
        4 * (static_cast<std::size_t>(j - 1) * static_cast<std::size_t>(memo.kma) +
             static_cast<std::size_t>(k - 1)) +
        static_cast<std::size_t>(site);
    if (j < 1 || k < 1 || k > memo.kma || at >= memo.entries.size()) return std::log(num / den);
    LogMemo::Entry& e = memo.entries[at];
    if (!(e.valid && std::bit_cast<std::uint64_t>(e.num) == std::bit_cast<std::uint64_t>(num) &&
          std::bit_cast<std::uint64_t>(e.den) == std::bit_cast<std::uint64_t>(den))) {
        e.num = num;
        e.den = den;
        e.log_x = std::log(num / den);
        e.valid = true;
    }
    return e.log_x;
}

}  // namespace

void BOHRWIDER(State& state, std::span<const int> ZELLTYP_, std::span<const double> WLG_,
               std::span<const double> WLF_, std::span<const double> RA_,
               std::span<const double> R_, std::span<const double> DR_, std::span<const double> DZ_,
               std::span<const double> TITER_, std::span<const double> TGEFR,
               std::span<double> LEITW_, std::span<const double> SAEULE_,
               std::span<const double> STOFFTAB, int without_film, std::span<const double> FAKFILM_,
               std::span<const double> TRELAX_, std::span<double> RPAAR_) {
    EWSCOM& e = state.ewscom;
    const int ima = e.ima;
    const int kma = e.kma;
    const CellField<const int> ZELLTYP{ZELLTYP_, ima};
    const CellField<const double> WLG{WLG_, ima}, WLF{WLF_, ima}, RA{RA_, ima}, R{R_, ima},
        DR{DR_, ima}, DZ{DZ_, ima}, TITER{TITER_, ima}, FAKFILM{FAKFILM_, ima},
        TRELAX{TRELAX_, ima};
    const FaceTable LEITW{LEITW_, ima, kma};
    const CellField<double> RPAAR{RPAAR_, 2};
    const ColumnState<const double> S{SAEULE_, kma};
    const auto kmai = [&](int c) { return e.kmai[static_cast<std::size_t>(c - 1)]; };
    const auto tgefr = [&](int k) { return TGEFR[static_cast<std::size_t>(k - 1)]; };
    const int type = std::abs(e.KREISTYP);
    const int water_low = std::min(e.IAUS, e.IEIN);
    const int water_high = std::max(e.IAUS, e.IEIN);
    LogMemo& logs = state.borehole_logs;

    for (int j = 1; j <= e.NSAEUL; ++j) {
        for (int k = 1; k <= kma; ++k) {
            LEITW(j, k, 1) = 0.0;
            LEITW(j, k, 2) = 0.0;
        }
    }
    std::fill(RPAAR_.begin(), RPAAR_.end(), 0.0);

    for (int j = 1; j <= e.NSAEUL; ++j) {
        // The mean conductivity of the layer below the last vertical face
        // (and its inner radius), which the next face takes as its own.
        int below_layer = 0;
        double below_lambda = 0.0, below_Ri = 0.0;
        for (int k = 1; k <= kmai(j); ++k) {
            const double N = e.PI * (DZ(j, k) + DZ(j + 1, k));
            const double w = S(2, k, j);
            const double lambda_s = S(3, k, j);
            const double lambda_w = S(17, k, j);
            if (ZELLTYP(j, k) != 0) {
                // Half cell of the backfill or ground outside the outermost column.
                if (j == e.NSAEUL) {
                    const double lambda_b =
                        tgefr(k) >= TITER(j + 1, k) ? WLF(j + 1, k) : WLG(j + 1, k);
                    if (lambda_b > 0.0 && type != 25) {
                        const double half =
                            memo_log(logs, j, k, 0, R(j + 1, k), R(j + 1, k) - DR(j + 1, k) / 2.0) /
                            (lambda_b * N);
                        LEITW(j, k, 1) = half;
                        if (type == 7 || type == 8 || type == 28) LEITW(j - 1, k, 1) += half;
                        if (type == 8 || type == 28) LEITW(j, k, 1) += kLn15 / (lambda_b * N);
                    }
                }
                if (type == 25) LEITW(j, k, 1) = 0.0;

                // Own column: pipe wall, standing fluid, outer-wall film.
                double m = 0.0;
                if (lambda_w > 0.0 && w > 0.0)
                    m = memo_log(logs, j, k, 1, RA(j, k) + w, RA(j, k)) / (lambda_w * N);
                if (lambda_s > 0.0 && RA(j, k) > R(j, k))
                    m += memo_log(logs, j, k, 2, RA(j, k), R(j, k)) / (lambda_s * N);
                if (S(10, k, j) > 0.0) m += 1.0 / (S(10, k, j) * RA(j, k) * N);

                // The next column's side of the face: its inner-wall film and
                // standing fluid.
                if (j < e.NSAEUL) {
                    double o = 0.0;
                    const double alpha_i = S(9, k, j + 1);
                    if (alpha_i > 0.0) o = 1.0 / (alpha_i * (RA(j + 1, k) - DR(j + 1, k)) * N);
                    const double lambda_n = S(3, k, j + 1);
                    if (lambda_n > 0.0 && R(j + 1, k) - DR(j + 1, k) / 2.0 > 1e-5)
                        o += memo_log(logs, j, k, 3, R(j + 1, k),
                                      R(j + 1, k) - DR(j + 1, k) / 2.0) /
                             (lambda_n * N);
                    if (e.KREISTYP == 5) {
                        if (j == water_high && water_low >= 1) LEITW(water_low, k, 1) += o;
                        m += o;
                    } else if (type != 7) {
                        m += o;
                    }
                }

                // Water pipe embedded in the annulus: its outer-wall film.
                if (type == 7 && j == e.NSAEUL && water_low >= 1) {
                    const double alpha_o = S(10, k, water_low);
                    if (alpha_o > 0.0) m += 1.0 / (alpha_o * (RA(j, k) + w) * N);
                }

                if (type == 25 && (j == 1 || j == 2)) {
                    // A leg of the double U-tube is two pipes side by side, each
                    // with half the flow (and its own film): they conduct in
                    // parallel, so the leg has half the resistance of one pipe.
                    if (e.KREISTYP == -25) m /= 2.0;
                    RPAAR(j, k) = m * (e.KREISTYP == -25 ? kDoubleUTube : kSingleUTube) / e.PI;
                } else {
                    LEITW(j, k, 1) += m;
                }

                // Nucleate boiling in the film column of a heat-extracting probe.
                if (j == e.IKM3 && e.QSOND > 0.0 && LEITW(j, k, 1) > 0.0 && S(4, k, j) > 1e5 &&
                    S(5, k, j) > -30.0) {
                    double dTb = 0.0;
                    if (boiling_superheat(state, S(5, k, j), S(4, k, j), STOFFTAB, dTb)) {
                        double p = S(4, k, j);
                        double r = 0.0;
                        const double dT = TRELAX(j, k) - TVAMO(state, p, STOFFTAB, r);
                        if (dT > 0.0) LEITW(j, k, 1) = (dTb + dT) / dT * LEITW(j, k, 1);
                    }
                }
            }

            // Vertical conductance through the column to the layer below.
            if (k < kma && ZELLTYP(j, k + 1) != 0) {
                const auto mean_conductivity = [&](int kk, double& Ri)
                                                   __attribute__((always_inline)) {
                    const double ra = RA(j, kk);
                    const double wk = S(2, kk, j);
                    const double a1 = ra * ra - (ra - DR(j, kk)) * (ra - DR(j, kk));
                    const double a2 = (ra + wk / 2.0) * (ra + wk / 2.0) - ra * ra;
                    double num = S(3, kk, j) * a1 + S(17, kk, j) * a2;
                    double den = a1 + a2;
                    Ri = ra - DR(j, kk);
                    if (j > 1) {
                        const double ri = RA(j - 1, kk);
                        const double wi = S(2, kk, j - 1);
                        num += ((ri + wi) * (ri + wi) - (ri + wi / 2.0) * (ri + wi / 2.0)) *
                               S(17, kk, j - 1);
                        den += (ri + wi) * (ri + wi) - (ri - wi / 2.0) * (ri - wi / 2.0);
                        Ri = ra - DR(j, kk) - wi / 2.0;
                    }
                    return den > 0.0 ? num / den : 0.0;
                };
                double Ri = below_Ri;
                const double lambda = below_layer == k ? below_lambda : mean_conductivity(k, Ri);
                const double lambda_below = mean_conductivity(k + 1, below_Ri);
                below_layer = k + 1;
                below_lambda = lambda_below;
                const double den = lambda * DZ(j, k + 1) + lambda_below * DZ(j, k);
                const double outer = RA(j, k) + w / 2.0;
                LEITW(j, k, 2) =
                    den > 0.0 ? 2.0 * e.PI * lambda * lambda_below * (outer * outer - Ri * Ri) / den
                              : 0.0;
            }
        }
    }

    // Film factors of a refrigerant probe, or the closed film column when
    // the plant is off.
    if (e.IMEDIUM >= 0 && without_film == 0) {
        for (int j = 1; j <= e.NSAEUL; ++j) {
            for (int k = 1; k <= kmai(j); ++k) {
                if (std::abs(e.QSOND) > 1.0) {
                    if (j == e.IKM3) LEITW(j, k, 1) *= FAKFILM(j, k);
                    if (j == water_high) LEITW(j, k, 1) *= FAKFILM(j, k);
                    if (j == water_low) LEITW(j, k, 1) *= FAKFILM(j, k);
                } else if (j == e.IKM3) {
                    LEITW(j, k, 1) = kClosedFilm;
                }
            }
        }
    }
}

}  // namespace calvex
