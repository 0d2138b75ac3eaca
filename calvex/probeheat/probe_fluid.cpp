// SONDFLUID: the fluid state of the probe columns for one outer iteration.
// A water probe makes one pass: the circulation is imposed at the head,
// copied down the water cells and WUEFLUID marches the two water columns. A
// refrigerant probe makes passes of injection, vapour column, film and
// vapour sides, moved between passes by the evaporation iteration until the
// film just fits its potential length.
#include "calvex/probeheat/probe_fluid.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "calvex/jobinput/fluid_properties.h"
#include "calvex/jobinput/job_error_file.h"
#include "calvex/jobinput/refrigerant_properties.h"
#include "calvex/probeheat/probe_grid.h"
#include "calvex/probeheat/refrigerant_side.h"
#include "common/constants.h"
#include "common/stop.h"

namespace calvex {
using common::HALF_GRAVITY;

namespace {

// Put into ZFILMEND before the roles run in each pass, so a film end left by the previous pass
// cannot be taken for the current one.
constexpr double kNoFilmEnd = -1e10;
constexpr std::string_view kStoffaRange = " FEHLER in STOFFA, p oder T falsch  !";

// Highest TALT of column c over layers 1 .. n; -1e20 when n is 0.
double highest(CellField<const double> T, int c, int n) {
    double t = -1e20;
    for (int k = 1; k <= n; ++k) t = std::max(t, T(c, k));
    return t;
}

}  // namespace

// One turn of the loop sets the head values, initialises the cells, then runs the columns in the
// order of their roles. TITER, TALT, TEMP and ZELLTYP are changed along the way, so a later pass
// starts from what the earlier one left in them. The loop ends in one of three ways: the return
// for a water probe or a single pass, a set IAKT from the second pass on, or an update that
// answers end_call. The first way also skips the bridging of cells at the exit.
void SONDFLUID(State& state, double dt, std::span<double> TITER_, std::span<const double> STOFFTAB,
               std::span<const double> FLUESSTAB, std::span<double> SAEULE_,
               std::span<const double> DZ_, std::span<int> ZELLTYP_, std::span<double> R_,
               std::span<double> DR_, std::span<double> RA_, std::span<const double> ZKO_,
               std::span<const double> LEITW, std::span<const int> ROLLE, std::span<double> TALT_,
               std::span<double> QPER, int JSTEP, double time, std::span<double> TEMP_,
               std::span<const double> TLETZT_, std::span<const double> WINKEL, int KPER,
               std::span<double> FAKFILM, int& IAKT, int mode, std::string_view letters,
               std::span<double> TRELAX, std::span<double> EWSSUMTAB) {
    EWSCOM& e = state.ewscom;
    const int ima = e.ima;
    const int kma = e.kma;
    const CellField<double> TITER{TITER_, ima}, TALT{TALT_, ima}, TEMP{TEMP_, ima};
    // TALT_read is a second view of the storage behind TALT, const because highest takes a const
    // field. It sees what earlier passes wrote to TALT.
    const CellField<const double> DZ{DZ_, ima}, DR{DR_, ima}, TLETZT{TLETZT_, ima},
        TALT_read{TALT_, ima};
    const CellField<int> ZELLTYP{ZELLTYP_, ima};
    const ColumnState<double> S{SAEULE_, kma};
    // An absent column has number 0 and gets 0 layers here, so loops over its layers do not run
    // and the table is not read at index -1.
    const auto kmai = [&](int c) { return c >= 1 ? e.kmai[static_cast<std::size_t>(c - 1)] : 0; };
    const int type = std::abs(e.KREISTYP);
    // With fewer than two letters this is a blank, which matches neither d nor e in the tests
    // below.
    const char circulation = letters.size() >= 2 ? letters[1] : ' ';
    const bool refrigerant = e.IMEDIUM >= 0;
    const bool water_circuit = e.IAUS >= 1 && e.IEIN >= 1;
    const double TVMIN = e.TVMIN;

    e.ITERV = 0;
    EvaporationPass pass;
    pass.Tv = pass.Tlo = pass.Thi = pass.Tal = TVMIN;
    double p0 = 0.0;
    int passes = 0;

    for (;;) {
        ++passes;
        if (!refrigerant) {
            // Water or brine: the circulation imposed at the head.
            if (e.MKREIS > 0.0 && mode == FLUID_FULL && e.IFMIN == 0) {
                e.TMAXS = highest(TALT_read, e.NSAEUL + 1, kmai(e.NSAEUL));
            } else {
                e.TMAXS = TVMIN;
            }
            if (water_circuit) {
                // With ITURN from 2 the inflow is written at layer ITURN, and the cell
                // initialisation copies it from there downward. With ITURN 3, layers 3 and below
                // carry MWASSER while layers 1 and 2 are set to 0.
                if (type == 2 && e.ITURN >= 2) {
                    S(18, e.ITURN, e.IEIN) = e.MWASSER;
                } else {
                    S(18, 1, e.IEIN) = e.MWASSER;
                }
                // The two columns of the circuit carry the same flow with opposite signs: positive
                // in IEIN, negative in IAUS.
                S(18, 1, e.IAUS) = -e.MWASSER;
            }
        } else {
            // Refrigerant: brackets, start state of the columns, head pressure
            // and injection.
            if (e.ITERV == 0 && e.MKM != 0.0) {
                pass.Tal = pass.Tv = pass.Thi = TVMIN;
                if (mode == FLUID_FULL && e.IFMIN == 0) {
                    pass.Thi = highest(TALT_read, e.IKM3 + 1, kmai(e.NSAEUL));
                    const int low = std::min(e.IAUS, e.IEIN);
                    if (low >= 1)
                        pass.Thi = std::max(pass.Thi, highest(TALT_read, low, kmai(e.NSAEUL)));
                    pass.Thi =
                        std::min(pass.Thi, e.TGRENZ[static_cast<std::size_t>(e.IMEDIUM)] - 10.0);
                    pass.Tlo = TVMIN;
                }
            } else if (e.ITERV == 0) {
                pass.Thi = TVMIN;
            }
            // ITERV still holds the count of finished passes here, so this acts at the start of
            // the second pass. If Tv has come down to TVMIN it cannot go lower. IFMIN then hands
            // the iteration from update_bisection to update_mass_flow, and MVERD is no longer
            // reset to the required flow.
            if (e.ITERV >= 1 && e.IFMIN == 0 && e.ITERV == 1 && TVMIN >= pass.Tv) e.IFMIN = 1;
            if (e.ITERV == 0) pass.Tlo = pass.Tv = TVMIN;
            ++e.ITERV;
            const bool first = e.ITERV == 1;
            e.KSPIEGEL = kma;
            // Thi is raised first so that TVMIN <= Tal <= Thi holds after both lines. This also
            // catches the -1e20 that highest gives for a column without layers: Thi then becomes
            // TVMIN.
            pass.Thi = std::max(TVMIN, pass.Thi);
            pass.Tal = std::min(std::max(TVMIN, pass.Tal), pass.Thi);

            // The refrigerant columns start each pass from the iterate: the temperature of a cell
            // goes into fields 5, 19 and 22, and the pressure PVAMO gives for it into field 4.
            if (e.IKM1 >= 1) {
                for (int c = e.IKM1; c <= e.IKM3; ++c) {
                    for (int k = 1; k <= kmai(c); ++k) {
                        const double T = TITER(c, k);
                        S(5, k, c) = T;
                        S(4, k, c) = PVAMO(state, T, STOFFTAB);
                        S(19, k, c) = T;
                        S(22, k, c) = T;
                    }
                }
            }
            // The liquid line of direct condensation (role 6) has no pressure
            // of its own; the storage term of the assembly reads one there.
            const int liquid_line = e.NROLLE >= 6 && ROLLE.size() >= 6 ? ROLLE[5] : 0;
            if (liquid_line >= 1 && liquid_line <= e.NSAEUL) {
                for (int k = 1; k <= kmai(liquid_line); ++k)
                    S(4, k, liquid_line) = PVAMO(state, TITER(liquid_line, k), STOFFTAB);
            }
            // KMSAEULE works on a copy of Tv, and its result becomes both the temperature of the
            // pass and the lower bracket. It runs in the first pass only, because later passes
            // take Tv from the update between passes.
            const auto column_at_rest = [&] {
                double T = pass.Tv;
                KMSAEULE(state, STOFFTAB, SAEULE_, RA_, DZ_, TALT_, T, 0);
                pass.Tv = T;
                pass.Tlo = T;
            };
            if (e.QSOND >= 0.0 || type > 4) {
                if (water_circuit) {
                    S(6, 1, e.IAUS) = S(18, 1, e.IAUS) = -e.MKREIS;
                    S(6, 1, e.IEIN) = S(18, 1, e.IEIN) = e.MKREIS;
                    S(19, 1, e.IEIN) = TALT(e.IEIN, 1);
                }
                if (first && e.IFMIN == 0) column_at_rest();
            } else if (circulation == 'd' && first && e.IFMIN == 0) {
                // Injected vapour condenses at or above its injection
                // temperature: a colder cell of the column does not lower it.
                column_at_rest();
                pass.Tv = pass.Tlo = std::max(pass.Tv, TVMIN);
            }

            // The head pressure follows from Tv and is common to the three refrigerant columns.
            // TVAMO is called here for r alone; the temperature it returns is dropped.
            p0 = PVAMO(state, pass.Tv, STOFFTAB);
            double p = p0;
            double r = 0.0;
            (void)TVAMO(state, p, STOFFTAB, r);
            if (e.IKM1 >= 1) {
                S(20, 1, e.IKM1) = p0;
                S(20, 1, e.IKM2) = p0;
                S(20, 1, e.IKM3) = p0;
            }
            // The required mass flow is the probe's heat rate divided by the heat r taken up or
            // given off per unit mass: 2000 W at an r of 200000 J/kg gives 0.01 kg/s. Without a
            // positive r or MKM it is 0, which also avoids a division by zero.
            pass.mreq = r > 0.0 && e.MKM > 0.0 ? std::abs(e.QSOND / r) : 0.0;
            if (e.IFMIN == 0 || first) e.MVERD = pass.mreq;
            // The flow enters at the head of IKM3 when QSOND is positive, or when it is negative
            // and the type is above 4. Otherwise a negative QSOND sends it into IKM1. The heat
            // balance after the roles looks at these same two head values to choose its last flag.
            if (e.IKM1 >= 1) {
                if (e.QSOND > 0.0 && e.MKM > 0.0) {
                    S(18, 1, e.IKM3) = e.MVERD;
                } else if (e.QSOND < 0.0) {
                    if (type > 4 && e.MKM > 0.0) {
                        S(18, 1, e.IKM3) = e.MVERD;
                    } else if (e.MVERD > 0.0) {
                        S(18, 1, e.IKM1) = e.MVERD;
                    }
                }
            }
            e.MREST = 0.0;
        }

        // Cell initialisation, column by column from the top down.
        for (int X = 1; X <= e.NSAEUL; ++X) {
            for (int k = 1; k <= e.kmab; ++k) {
                S(5, k, X) = TITER(X, k);
                const double code = S(1, k, X);
                if (code > 0.0 && e.IKM1 >= 1) {
                    // The flows and coefficients of the refrigerant columns are cleared so that
                    // values of the last pass do not carry over. Field 18 is cleared for IKM1 and
                    // IKM2 but not for IKM3, whose head value was set above and is tested further
                    // down.
                    for (int c = e.IKM1; c <= e.IKM3; ++c) {
                        for (int f : {6, 7, 8, 12, 13, 14, 21}) S(f, k, c) = 0.0;
                    }
                    S(18, k, e.IKM1) = 0.0;
                    S(18, k, e.IKM2) = 0.0;
                } else if (code < 0.0) {
                    if (X == e.IEIN) {
                        const int from = e.ITURN >= 2 && k >= e.ITURN ? e.ITURN : 1;
                        S(18, k, X) = S(18, from, X);
                        S(6, k, X) = S(21, k, X) = S(18, k, X);
                        S(22, k, X) = TEMP(X, k);
                        // Layer 1 is left out because its field 19 holds the temperature entering
                        // at the head, which is set elsewhere.
                        if (k > 1) S(19, k, X) = TEMP(X, k);
                    } else if (X == e.IAUS) {
                        S(6, k, X) = S(18, k, X) = S(21, k, X) = S(18, 1, X);
                        S(19, k, X) = S(22, k, X) = TEMP(X, k);
                    }
                    // Injection at depth: the layers above the inflow carry nothing.
                    if (!refrigerant && e.ITURN > 1 && X == e.IEIN && k < e.ITURN)
                        S(6, k, X) = S(18, k, X) = S(21, k, X) = 0.0;
                }
                if (e.IKM3 > 0) {
                    e.ZFILMEND = kNoFilmEnd;
                    e.QFILM = e.MREST = e.LFILM = 0.0;
                    e.QIST = e.QWAND = 0.0;
                    if (X >= e.IKM1 && X <= e.IKM3) {
                        // A cell bridged earlier is opened again with its temperatures from
                        // TLETZT, since this pass may have flow where the last one had none. The
                        // next test closes it again if the head of IKM3 carries no flow, and then
                        // gives it the temperatures of the column just outside the probe. The
                        // order matters: reversed, the cells just closed would be reopened.
                        if (ZELLTYP(X, k) < -10) {
                            ZELLTYP(X, k) = 9;
                            TALT(X, k) = TITER(X, k) = TEMP(X, k) = TLETZT(X, k);
                        }
                        if (std::abs(S(18, 1, e.IKM3)) < 1e-20) {
                            ZELLTYP(X, k) = -11;
                            TALT(X, k) = TALT(e.NSAEUL + 1, k);
                            TEMP(X, k) = TEMP(e.NSAEUL + 1, k);
                        }
                    }
                }
            }
        }

        // The roles of the columns.
        int film_end = 0;
        // Roles run in rising number, so the vapour column of role 4 and its film are finished
        // before the columns of roles 5 and 7 are computed.
        for (int role = 1; role <= e.NROLLE && role <= static_cast<int>(ROLLE.size()); ++role) {
            const int c = ROLLE[static_cast<std::size_t>(role - 1)];
            if (c < 1 || c > e.NSAEUL) continue;
            if (role == 1 || role == 2) {
                WUEFLUID(state, c, FLUESSTAB, R_, DR_, TITER_, ZELLTYP_, DZ_, RA_, SAEULE_, TALT_,
                         ZKO_, WINKEL);
            } else if (role == 4) {
                // The vapour column at rest above the film, then the film.
                double Tv = pass.Tv;
                double pv = p0;
                // The density is taken once, at the head state, and used for the whole column.
                const double rho_v = STOFFA(state, 3, Tv, pv, STOFFTAB, 1);
                double r = 0.0;
                for (int k = 1; k <= kmai(c); ++k) {
                    const double lean = cos_degrees(WINKEL[static_cast<std::size_t>(k - 1)]);
                    if (k == 1) {
                        S(4, 1, c) = S(20, 1, c) + rho_v * HALF_GRAVITY * lean * DZ(c, 1);
                    } else {
                        // Pressure grows from cell centre to cell centre, which is half of each of
                        // the two heights, hence HALF_GRAVITY times their sum. The first cell adds
                        // only its own upper half. With density 10 and vertical cells 2 m high,
                        // layer 1 adds 10 * 2 * HALF_GRAVITY, about 98 Pa, and layer 2 adds 10 * 4
                        // * HALF_GRAVITY, about 196 Pa.
                        S(4, k, c) = S(4, k - 1, c) +
                                     rho_v * HALF_GRAVITY * lean * (DZ(c, k) + DZ(c, k - 1));
                        if (JSTEP == 1 && KPER == 1) {
                            for (int cc = c; cc >= std::max(1, c - 2); --cc) {
                                S(9, k, cc) = 0.0;
                                S(10, k, cc) = 0.0;
                            }
                        }
                    }
                    double p = S(4, k, c);
                    S(5, k, c) = TVAMO(state, p, STOFFTAB, r);
                    S(4, k, c) = p;
                }
                film_end = -1;
                if (e.QSOND >= 0.0 || circulation == 'e') {
                    // The flow into the first film layer is capped at MFLUT, and NFLUT counts how
                    // often that happened. A negative NFLUT or an MFLUT near zero switches the cap
                    // off. The reference writes straight into SAEULE, so film already sees the
                    // capped flow.
                    if (e.IKM1 > 0 && e.QSOND > 0.0 && e.NFLUT >= 0 && e.MFLUT > 1e-10) {
                        double& injected = S(18, e.KFILM0 + 1, c);
                        if (injected > e.MFLUT) {
                            injected = e.MFLUT;
                            ++e.NFLUT;
                        }
                    }
                    e.IFILM = c;
                    double Tsat_last = 0.0;
                    film(state, c, STOFFTAB, ZELLTYP_, SAEULE_, RA_, DR_, R_, DZ_, TITER_, ZKO_,
                         LEITW, TALT_, TEMP_, FAKFILM, WINKEL, film_end, Tsat_last, TRELAX,
                         pass.mreq, EWSSUMTAB);
                    for (int k = 1; k <= kmai(e.IKM3); ++k) {
                        if (ZELLTYP(e.IKM3, k) == 0) continue;
                        double& p = S(4, k, e.IKM3);
                        double& T = S(5, k, e.IKM3);
                        // A comparison with NaN is false, so the range test below could not catch
                        // one. NaN is replaced by the upper limits themselves, which the strict
                        // comparisons accept without a message.
                        if (std::isnan(p)) p = 1e8;
                        if (std::isnan(T)) T = 500.0;
                        if (p < 1e5 || p > 1e8 || T < -500.0 || T > 500.0)
                            write_error_file(state.units, kStoffaRange);
                        S(9, k, e.IKM3) = 0.0;
                        S(10, k, e.IKM3) = 0.0;
                    }
                    // The film took up heat and left no liquid, so Tv becomes a lower bound for
                    // the following passes. The maximum keeps the bracket from moving back down.
                    if (e.QFILM > 0.0 && e.MREST <= 0.0) pass.Tlo = std::max(pass.Tlo, pass.Tv);
                } else if (circulation == 'd' && e.QFILM > 0.0 && e.MREST <= 0.0) {
                    pass.Tlo = std::max(pass.Tlo, pass.Tv);
                }
            } else if (role == 5 || role == 7) {
                WUEKM(state, c, STOFFTAB, R_, DR_, RA_, TITER_, ZELLTYP_, SAEULE_, DZ_, ZKO_, ROLLE,
                      WINKEL, TALT_);
            }
        }

        // End of the pass.
        if (mode == FLUID_SINGLE_PASS || !refrigerant) return;
        if (film_end > 0 && e.IKM1 >= 1) {
            if ((e.QSOND > 0.0 || (e.QSOND < 0.0 && circulation == 'e')) &&
                S(18, 1, e.IKM3) > 0.0) {
                SAEULBIL(state, STOFFTAB, ZELLTYP_, SAEULE_, RA_, TITER_, TALT_, dt, TEMP_, DZ_,
                         film_end, 1, ZKO_);
            } else if (e.QSOND < 0.0 && S(18, 1, e.IKM1) > 0.0) {
                SAEULBIL(state, STOFFTAB, ZELLTYP_, SAEULE_, RA_, TITER_, TALT_, dt, TEMP_, DZ_,
                         film_end, 0, ZKO_);
            }
        }
        if (e.ITERV >= 1) {
            // The pass with number ITERV owns four entries behind the first nstress. With nstress
            // 10, the third pass writes entries 18 to 21, so QPER must hold at least 22.
            const std::size_t at =
                static_cast<std::size_t>(e.nstress) + 4 * static_cast<std::size_t>(e.ITERV - 1);
            VERIFY(at + 4 <= QPER.size(), "SONDFLUID: the pass history lies beyond QPER");
            QPER[at] = e.LFILMREQ;
            QPER[at + 1] = e.MVERD;
            QPER[at + 2] = pass.Tv;
            QPER[at + 3] = e.MREST;
        }
        // The first pass goes through the update even if IAKT is already set on entry. When an
        // update sets IAKT, one more pass runs with the final values and the loop ends here.
        if (IAKT != 0 && passes > 1) break;

        // Update between passes: the evaporation iteration moves the values of
        // the next pass or ends the call.
        PassUpdate next = PassUpdate::end_call;
        if (circulation == 'd') {
            next = update_direct_condensation(state, pass, TALT_);
        } else if (e.QSOND != 0.0) {
            next = e.IFMIN == 0 ? update_bisection(state, pass, DZ_, IAKT)
                                : update_mass_flow(state, pass, DZ_, IAKT);
        }
        // This comes before the test for end_call because history_step may itself answer with
        // end_call.
        if (next == PassUpdate::limit_check) next = history_step(state, pass, QPER, DZ_, time);
        if (next == PassUpdate::end_call) break;
    }

    // Exit: cells of the role columns without radial width are bridged.
    for (int role = 1; role <= e.NROLLE && role <= static_cast<int>(ROLLE.size()); ++role) {
        const int c = ROLLE[static_cast<std::size_t>(role - 1)];
        if (c < 1 || c > e.NSAEUL) continue;
        for (int k = 1; k <= kma; ++k) {
            // Cells marked -99 keep their mark; the others without width become -11, the same code
            // that cells without film flow receive above.
            if (DR(c, k) <= 0.0 && ZELLTYP(c, k) != -11 && ZELLTYP(c, k) != -99)
                ZELLTYP(c, k) = -11;
        }
    }
}

}  // namespace calvex

namespace calvex {

// TALT stays unchanged. The temperature that replaces the old one in the bottom cell of IAUS is
// returned instead, and the caller has to put it in wherever it reads that cell.
BottomTurn turn_and_head_writes(const EWSCOM& e, CellField<const double> TITER,
                                ColumnState<double> S, CellField<const double> TALT) {
    BottomTurn turn;
    if (e.IAUS < 1 || e.IEIN < 1) return turn;
    const auto kmai = [&](int c) { return e.kmai[static_cast<std::size_t>(c - 1)]; };
    const int kb_ein = kmai(e.IEIN);
    const int kb_aus = kmai(e.IAUS);
    if (kb_ein >= 1) S(22, kb_ein, e.IEIN) = TITER(e.IEIN, kb_ein);
    S(19, 1, e.IAUS) = TITER(e.IAUS, 1);
    if (kb_ein >= 1 && kb_aus >= 1) {
        S(22, kb_aus, e.IAUS) = TALT(e.IEIN, kb_ein);
        turn.T = TALT(e.IEIN, kb_ein);
        turn.layer = kb_aus;
    }
    // The substitution matters at the head only if IAUS has a single layer: its top cell is then
    // also its bottom cell and holds the liquid turning from IEIN.
    const auto old_T = [&](int c, int k) { return c == e.IAUS && k == turn.layer ? turn.T : TALT(c, k); };
    // With code -3 at the head of IAUS the circuit is closed on itself: the old temperature
    // leaving at the top of IAUS enters at the top of IEIN.
    if (static_cast<int>(S(1, 1, e.IAUS)) == -3) S(19, 1, e.IEIN) = old_T(e.IAUS, 1);
    return turn;
}

namespace {

// The writes of WUEFLUID for column i that take their values from the
// iterate and the old temperatures, in WUEFLUID's order: the head values and
// the fields 19 and 22 of the march. What the march takes from the cell
// memo and the flows is left as it stands.
void water_column_copies(EWSCOM& e, int i, CellField<const double> TITER,
                         CellField<const int> ZELLTYP, ColumnState<double> S,
                         CellField<const double> TALT_field) {
    const auto kmai = [&](int c) { return e.kmai[static_cast<std::size_t>(c - 1)]; };
    const BottomTurn turn = turn_and_head_writes(e, TITER, S, TALT_field);
    const int turn_layer = turn.layer;
    const double turn_T = turn.T;
    const int kb = kmai(i);
    if (kb < 1) return;
    const int turn_k = i == e.IAUS ? turn_layer : 0;
    // Reads the bottom cell of IAUS as the liquid coming from IEIN, and other cells from the old
    // field.
    const auto old_T = [&](int k) { return k == turn_k ? turn_T : TALT_field(i, k); };
    if (static_cast<int>(S(1, 1, i)) < -1) {
        // Gives the write after the loop a defined value even if the loop skips every cell.
        double last_T = old_T(kb);
        // The old temperature of a cell goes into its own field 22 and into field 19 of the cell
        // below. With old temperatures 10, 11 and 12, field 22 becomes 10, 11, 12 and field 19 of
        // layers 2 and 3 becomes 10 and 11. Field 19 of layer 1 keeps the head value. Cells with a
        // type of 0 or less pass nothing on.
        for (int k = 1; k <= kb; ++k) {
            if (ZELLTYP(i, k) <= 0) continue;
            const double T = old_T(k);
            S(22, k, i) = T;
            last_T = T;
            if (k < kb) S(19, k + 1, i) = T;
        }
        S(22, kb, e.IEIN) = last_T;
    } else {
        // Here the values move upward: with 10, 11 and 12, field 19 of layers 2 and 3 becomes 11
        // and 12, and so does field 22 of layers 1 and 2. The loop stops at 2 because layer 1 has
        // no cell above it.
        for (int k = kb; k >= 2; --k) {
            if (ZELLTYP(i, k) <= 0) continue;
            const double T = old_T(k);
            S(19, k, i) = T;
            S(22, k - 1, i) = T;
        }
    }
}

}  // namespace

// Follows the order of the full pass, since later writes replace earlier ones: fields 19 and 22
// first receive TEMP, then the old temperatures from water_column_copies. Cells that the second
// step skips keep TEMP. The flows in fields 6, 18 and 21 are not touched.
void SONDFLUID_repeated(State& state, std::span<const double> TITER_, std::span<double> SAEULE_,
                        std::span<const int> ZELLTYP_, std::span<const double> TALT_,
                        std::span<const double> TEMP_) {
    EWSCOM& e = state.ewscom;
    const int ima = e.ima;
    const CellField<const double> TITER{TITER_, ima}, TALT{TALT_, ima}, TEMP{TEMP_, ima};
    const CellField<const int> ZELLTYP{ZELLTYP_, ima};
    const ColumnState<double> S{SAEULE_, e.kma};
    const auto kmai = [&](int c) { return e.kmai[static_cast<std::size_t>(c - 1)]; };
    e.ITERV = 0;
    // The same choice as in the full pass, without its test of the mode because this function
    // stands in for the full mode alone.
    e.TMAXS = e.MKREIS > 0.0 && e.IFMIN == 0 ? highest(TALT, e.NSAEUL + 1, kmai(e.NSAEUL))
                                             : e.TVMIN;
    for (int X = 1; X <= e.NSAEUL; ++X) {
        for (int k = 1; k <= e.kmab; ++k) {
            S(5, k, X) = TITER(X, k);
            if (!(S(1, k, X) < 0.0)) continue;
            if (X == e.IEIN) {
                S(22, k, X) = TEMP(X, k);
                if (k > 1) S(19, k, X) = TEMP(X, k);
            } else if (X == e.IAUS) {
                S(19, k, X) = S(22, k, X) = TEMP(X, k);
            }
        }
    }
    // IAUS has to come before IEIN. Both calls write field 22 in the bottom cell of IEIN, so the
    // second call decides the value that remains.
    water_column_copies(e, e.IAUS, TITER, ZELLTYP, S, TALT);
    water_column_copies(e, e.IEIN, TITER, ZELLTYP, S, TALT);
}

}  // namespace calvex
