// The evaporation iteration of a refrigerant probe between two passes of the
// fluid column: the evaporation temperature by bisection between the ground
// bracket and the film results, the mass flow at TVMIN once the bisection
// falls below it, direct condensation towards the mean probe temperature,
// and at ITMAX passes a last pass interpolated from the pass history.
#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

#include "calvex/jobinput/job_error_file.h"
#include "calvex/probeheat/probe_grid.h"
#include "calvex/probeheat/refrigerant_side.h"
#include "common/console.h"
#include "common/constants.h"
#include "common/edit_format.h"
#include "common/stop.h"

namespace calvex {

namespace {

// A Fortran format with three numeric fields. `history_step` must pass the values in this order:
// time in days, film load in percent, evaporation deficit in percent.
constexpr std::string_view kPoorConvergence =
    "(/,1X,'**** Optimierung der Leistung konvergiert schlecht ***!',/,' Zeit= ',1P,E12.5,"
    "' d, Auslastung= ',1P,E10.3,' %, Verdampfungsdefizit= ',1P,E10.3,' %',/,"
    "'********  Eventuell bessere Konvergenz mit kleinerer Nenn-Wärmeleistung !',/)";

// Half the height of the lowest cell of the film column.
double half_bottom_cell(const EWSCOM& e, std::span<const double> DZ_) {
    const CellField<const double> DZ{DZ_, e.ima};
    // Columns and layers count from 1 but `kmai` is indexed from 0, hence `IKM3 - 1`. The result
    // serves as the film length tolerance of the iteration.
    return DZ(e.IKM3, e.kmai[static_cast<std::size_t>(e.IKM3 - 1)]) / 2.0;
}

// Steps 2.1 to 2.4: ends the call (true) or moves Tv by bisection.
bool bisect(EWSCOM& e, EvaporationPass& pass, double h) {
    const double TVMIN = e.TVMIN;
    // Without mass flow there is nothing to iterate, so the call ends with Tv and the bracket
    // untouched.
    if (std::abs(e.MVERD) < 1e-10) return true;
    // Settled when the film reaches the potential length to within h, no liquid is left, and the
    // mass flow is within 1 % of the required one. A larger flow also passes if Tv already sits at
    // TVMIN.
    if (e.LFILMREQ >= e.LFILMPOT - h && e.MREST <= 0.0 &&
        (std::abs(e.MVERD - pass.mreq) < e.MVERD / 100.0 ||
         (e.MVERD > pass.mreq && std::abs(pass.Tv - TVMIN) < 0.1)))
        return true;
    // The film dried out within the available length, so Tv may rise and becomes the lower bound.
    // The `max` keeps the bracket from widening again.
    if (e.LFILMREQ > 0.0 && e.LFILMREQ <= e.LFILMPOT && e.MREST <= 0.0)
        pass.Tal = std::max(pass.Tal, pass.Tv);
    // Liquid left at the bottom means Tv was too high to evaporate it all, so it becomes the upper
    // bound.
    if (e.MVERD > 0.0 && e.MREST > 0.0) pass.Thi = std::min(pass.Thi, pass.Tv);
    // Keeps the upper bound 10 K below the medium's limit. `IMEDIUM` is used directly as the
    // index, so it must not be negative here.
    pass.Thi = std::min(pass.Thi, e.TGRENZ[static_cast<std::size_t>(e.IMEDIUM)] - 10.0);
    const double Tnew = (pass.Tal + pass.Thi) / 2.0;
    // With Tal = -10, Thi = -3 and TVMIN = -5 the midpoint is -6.5, below -5.1, so from the second
    // pass on the bracket is flagged -1 and Tv is held at -5.
    if (e.ITERV >= 2 && Tnew <= TVMIN - 0.1) pass.bracket = -1;
    pass.Tv = std::max(Tnew, TVMIN);
    pass.code = -1;
    return false;
}

// One pass of the history: what the evaporation iteration left behind.
struct HistoryEntry {
    // Same order as the four values stored per pass in QPER: film length, mass flow, evaporation
    // temperature, liquid left over.
    double L, m, Tv, rest;
};

}  // namespace

// Moves Tv by scaling its distance from the mean film column temperature Tm, and changes the mass
// flow only where Tv alone cannot settle the pass. A code of 0 or more ends the call; a negative
// one goes on to the limit check.
PassUpdate update_direct_condensation(State& state, EvaporationPass& pass,
                                      std::span<const double> TALT_) {
    EWSCOM& e = state.ewscom;
    const CellField<const double> TALT{TALT_, e.ima};
    const int n = e.kmai[static_cast<std::size_t>(e.IKM3 - 1)];
    double Tm = 0.0;
    for (int k = 1; k <= n; ++k) Tm += TALT(e.IKM3, k);
    if (n > 0) Tm /= n;
    const double TVMAX = e.TVMAX;
    if (e.MREST > 0.0) {
        if (pass.Tv >= TVMAX) {
            pass.Tv = TVMAX;
            // Tv cannot rise further, so the flow gives way, by at most 20 % per pass: flow 1.0
            // with 0.5 left over becomes 0.8, not 0.5.
            e.MVERD = std::max(0.8 * e.MVERD, e.MVERD - e.MREST);
            pass.code = -1;
        } else {
            // The step away from Tm grows up to 100-fold when hardly any
            // liquid condenses; it stops at the lowest evaporation temperature.
            pass.Tv = std::max(
                e.TVMIN,
                std::min(TVMAX, Tm - (Tm - pass.Tv) * e.MVERD /
                                        std::max(0.01 * e.MVERD, e.MVERD - e.MREST)));
            pass.code = -2;
        }
    } else if (pass.Tv < TVMAX) {
        if (pass.mreq > e.MVERD) {
            const double x = e.LFILM / e.LFILMPOT * pass.mreq / e.MVERD;
            // The flow grows by the unused film length but never beyond `mreq`. With flow 0.8,
            // `mreq` 1.0 and half the film used, x is 0.625 and 0.8 / 0.625 = 1.28 is cut to 1.0.
            e.MVERD = std::min(pass.mreq, e.MVERD / std::min(x, 1.0));
            // Uses the flow just updated, so the order of these lines matters. In the same example
            // y is 0.5 and Tv moves halfway towards Tm; from 0.97 upwards Tv goes to TVMAX
            // instead.
            const double y = std::min(1.0, pass.mreq / e.MVERD * e.LFILM / e.LFILMPOT);
            pass.Tv = y < 0.97 ? Tm - (Tm - pass.Tv) * y : TVMAX;
        } else if (pass.mreq == e.MVERD) {
            pass.Tv = std::max(e.TVMIN, Tm - (Tm - pass.Tv) * e.LFILM / e.LFILMPOT);
        }
        pass.code = 0;
    } else if (std::abs(pass.Tv - pass.Tlo) < 0.1) {
        // At TVMAX with no liquid left, the call ends once Tv has stayed within 0.1 K of the
        // previous pass; otherwise `code` keeps its incoming value.
        pass.code = 1;
    }
    pass.Tlo = pass.Tv;
    return pass.code >= 0 ? PassUpdate::end_call : PassUpdate::limit_check;
}

// One bisection step. `bisect` has already set Tv to TVMIN when it flags -1, so the switch to mass
// flow iteration needs only the flags and the counter.
PassUpdate update_bisection(State& state, EvaporationPass& pass, std::span<const double> DZ,
                            int& /*IAKT*/) {
    EWSCOM& e = state.ewscom;
    if (bisect(e, pass, half_bottom_cell(e, DZ))) return PassUpdate::end_call;
    if (pass.bracket == -1) {
        // Below TVMIN: hold it and iterate the mass flow from a fresh count.
        e.IFMIN = 1;
        e.ITERV = 0;
        // Must return to 0, since `history_step` interpolates at ITMAX only with an unused bracket
        // flag.
        pass.bracket = 0;
        return PassUpdate::next_pass;
    }
    return PassUpdate::limit_check;
}

// Iterates the mass flow while Tv stays fixed. A required film length within h of the potential
// length counts as converged.
PassUpdate update_mass_flow(State& state, EvaporationPass& pass, std::span<const double> DZ,
                            int& IAKT) {
    EWSCOM& e = state.ewscom;
    const double h = half_bottom_cell(e, DZ);
    if (std::abs(e.MVERD) <= 1e-10) return PassUpdate::end_call;
    if (e.LFILMREQ > e.LFILMPOT + h) {
        // The film is too long: drop the liquid that did not evaporate, and never ask for more
        // than `mreq`.
        e.MVERD = std::min(e.MVERD - e.MREST, pass.mreq);
        pass.code = -1;
        return PassUpdate::limit_check;
    }
    if (e.LFILMREQ <= e.LFILMPOT - h) {
        if (e.MVERD > pass.mreq) {
            // The film has length to spare but the flow exceeds the requirement, so it falls back
            // to `mreq` and another pass checks it.
            e.MVERD = pass.mreq;
            pass.code = -3;
            return PassUpdate::limit_check;
        }
        if (std::abs(e.MVERD - pass.mreq) >= 0.01 * pass.mreq) {
            e.LFILMREQ = e.LFILMPOT;
            e.MVERD -= e.MREST;
        }
    }
    IAKT = 1;
    e.IKONV = 1;
    return PassUpdate::end_call;
}

// Lets passes below ITMAX go on, at ITMAX picks a final Tv or mass flow from the stored passes,
// and after that final pass ends the iteration, with a warning if the film is still too long.
PassUpdate history_step(State& state, EvaporationPass& pass, std::span<const double> QPER,
                        std::span<const double> DZ, double time) {
    EWSCOM& e = state.ewscom;
    const double h = half_bottom_cell(e, DZ);
    if (e.ITERV >= 1 && e.ITERV <= e.ITMAX - 1) {
        e.TVLAST = pass.Tv;
        return PassUpdate::next_pass;
    }
    if (e.ITERV == e.ITMAX && pass.bracket == 0) {
        const bool mass_mode = e.IFMIN == 1;
        const double pot = e.LFILMPOT;
        std::vector<HistoryEntry> list;
        for (int n = 1; n <= e.ITERV; ++n) {
            // Four values per pass follow the first `nstress` entries: with `nstress` = 10, pass 3
            // occupies indices 18 to 21.
            const std::size_t at =
                static_cast<std::size_t>(e.nstress) + 4 * static_cast<std::size_t>(n - 1);
            VERIFY(at + 4 <= QPER.size(), "history_step: the pass history lies beyond QPER");
            const HistoryEntry entry{QPER[at], QPER[at + 1], QPER[at + 2], QPER[at + 3]};
            // Passes without a film or without net evaporation say nothing about the film length
            // and would distort the interpolation.
            if (entry.L > 0.0 && entry.m - entry.rest > 0.0) list.push_back(entry);
        }
        // The pair search below needs ascending film lengths; the stable sort keeps equal lengths
        // in pass order.
        std::stable_sort(list.begin(), list.end(),
                         [](const HistoryEntry& a, const HistoryEntry& b) { return a.L < b.L; });
        const auto f = [&](const HistoryEntry& x) { return mass_mode ? x.m : x.Tv; };
        // The largest flow whose film still fitted, used as a lower limit for the mass flow
        // result.
        double mmax = 0.0;
        for (const HistoryEntry& x : list)
            if (x.L <= pot) mmax = std::max(mmax, x.m);
        const auto apply = [&](double result) {
            if (mass_mode) {
                e.MVERD = std::max(result, mmax);
            } else {
                pass.Tv = std::max(result, e.TVMIN);
            }
        };
        if (list.empty()) {
            if (mass_mode) {
                e.MVERD = std::max(0.0, mmax);
            } else {
                pass.Tv = e.TVMIN;
            }
        } else {
            std::size_t pair = list.size();
            for (std::size_t n = 0; n + 1 < list.size(); ++n) {
                // Since the list is sorted, at most one neighbouring pair encloses the potential
                // length.
                if (list[n].L <= pot && list[n + 1].L > pot) {
                    pair = n;
                    break;
                }
            }
            if (pair < list.size()) {
                const HistoryEntry& a = list[pair];
                const HistoryEntry& b = list[pair + 1];
                pass.Tal = a.Tv;
                pass.Thi = b.Tv;
                if (a.L == b.L) {
                    apply(f(a));
                } else if (!mass_mode) {
                    // Linear in film length: Tv = -4 at length 40 and -1 at 60 give -2.5 for a
                    // potential length of 50, unless TVMIN is higher.
                    pass.Tv =
                        std::max(e.TVMIN, f(a) + (f(b) - f(a)) * (pot - a.L) / (b.L - a.L));
                } else {
                    // If the longer film carried more flow, the fitting pass's flow is kept;
                    // otherwise it is scaled by length, 0.10 at length 40 becoming 0.125 for 50.
                    e.MVERD = f(b) > f(a) ? std::max(mmax, f(a)) : std::max(mmax, f(a) * pot / a.L);
                }
            } else if (list.back().L < pot - h) {
                pass.Tal = list.back().Tv;
                apply(f(list.back()));
            } else if (list.front().L > pot) {
                pass.Thi = list.front().Tv;
                apply(f(list.front()));
            } else {
                // The longest film fits to within h, so Tv stays as it is, or the flow is set to
                // `mreq`.
                apply(mass_mode ? pass.mreq : pass.Tv);
            }
        }
        // Marks the history as used, so the next call at ITMAX ends the iteration instead of
        // interpolating again.
        pass.bracket = 1;
        return PassUpdate::next_pass;
    }
    // The pass after the history step: the iteration ends here.
    if (pass.bracket == 1 && e.LFILMREQ <= e.LFILMPOT + h) return PassUpdate::end_call;
    const double load = e.LFILMPOT != 0.0 ? e.LFILM / e.LFILMPOT * 100.0 : 0.0;
    // A vanishing flow is replaced by 1e20, which makes the deficit practically zero instead of
    // dividing by zero.
    const double deficit = e.MREST / (e.MVERD < 1e-15 ? 1e20 : e.MVERD) * 100.0;
    const std::vector<common::FVal> values{time / common::SECONDS_PER_DAY, load, deficit};
    write_console_and_error_file(state.units, kPoorConvergence, values);
    return PassUpdate::end_call;
}

// Runs `bisect` on separate variables instead of a caller's `EvaporationPass`: `code` is 0 when
// settled and -1 when Tv was moved. Returns the pass count relative to about half of ITMAX.
double TVBISEKT(State& state, double& Tv, double mreq, double h, double& Tal, double& Thi,
                int& code, int& bracket) {
    EWSCOM& e = state.ewscom;
    EvaporationPass pass;
    pass.Tv = Tv;
    pass.mreq = mreq;
    pass.Tal = Tal;
    pass.Thi = Thi;
    pass.bracket = 0;
    code = bisect(e, pass, h) ? 0 : -1;
    Tv = pass.Tv;
    Tal = pass.Tal;
    Thi = pass.Thi;
    bracket = pass.bracket;
    // The divisor never falls below 2. ITMAX = 20 gives 9, so pass 3 returns about 0.333, computed
    // in single precision.
    const int n = e.ITMAX / 2 < 3 ? 2 : e.ITMAX / 2 - 1;
    return static_cast<double>(static_cast<float>(e.ITERV) / static_cast<float>(n));
}

}  // namespace calvex
