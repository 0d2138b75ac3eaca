// ZEITREGIMER. Times are built in days and turned into seconds at the end;
// every write into the per-period arrays and into ZEITV is bounded by the
// counts of the step counting, which the regime must reproduce.
#include "calvex/ringpipe/ring_pipe_time_regime.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "calvex/jobinput/dialog_console.h"
#include "calvex/jobinput/fluid_properties.h"
#include "calvex/jobinput/job_error_file.h"
#include "calvex/utube/time_regime.h"
#include "common/console.h"
#include "common/constants.h"
#include "common/edit_format.h"
#include "common/one_based.h"
#include "common/stop.h"

namespace calvex::ringpipe {
using common::at;

namespace {

namespace console = common::console;

// Builds the time axis of a run and the load, inlet value and operation code of each period.
// ZEITREGIMER adjusts the month ranges, then value_mode takes the periods from the job's table or
// monthly_mode walks the calendar with daily pause and operation profiles; finish runs last,
// because it turns the days both modes wrote into seconds and derives the codes from their loads.
// All of them work through one Regime, whose references write straight into the run's arrays.
// February has 28 days in every year.
constexpr std::array<int, 12> kMonthDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
constexpr std::array<double, 12> kMonthHours = {744, 672, 744, 720, 744, 720,
                                                744, 744, 720, 744, 720, 744};
constexpr int kMaxSegments = 8;
constexpr int kMaxYears = 100000;
constexpr int FLAG_LAW = 28, FLAG_LAK = 29;
// Stands for a share that was not given. It lies below kShareFloor, so such a month fails the
// share tests, yet it is not zero.
constexpr double kUnset = 1e-5;
constexpr double kShareFloor = 2e-5;
constexpr double kNoCooling = double(0.001f);

// Operating share of each month, January first. Multiplied by kMonthHours they add up to 2551 h,
// the standard year by which monthly_mode divides BELSTH.
const std::array<double, 12> kHeatingShares = {
    double(0.6125f), double(0.5708333f), double(0.4458333f), double(0.2958333f),
    double(0.1125f), double(0.05f),      double(0.05f),      double(0.05f),
    double(0.0833333f), double(0.2375f), double(0.4541667f), double(0.55f)};
const std::array<double, 12> kSurfaceShares = {
    double(0.309f), double(0.386f), double(0.023f), double(0.017f), 0, 0, 0, 0, 0,
    double(0.012f), double(0.015f), double(0.133f)};
const std::array<double, 12> kCoolingShares = {0,
                                               0,
                                               0,
                                               0,
                                               double(0.2375f),
                                               double(0.4541667f),
                                               double(0.6125f),
                                               double(0.5708333f),
                                               double(0.4458333f),
                                               double(0.2958333f),
                                               0,
                                               0};

constexpr const char* kOverlapFormat =
    "(/,' ERROR: Überlappung in Wärmebetrieb bei Kältelieferung (nächtlich bzw. immer) in Monat "
    "',I2)";
constexpr const char* kHoursFormat =
    "(/,1X,'Jahresbetriebsstunden = ',1PE10.3,' h,  (Standard=2551.)',', davon wärme-dominant "
    "gesteuert = ',1PE10.3,' h,  kälte-dominant = ',1PE10.3,' h',/)";
constexpr std::string_view kNstressError = "  ERROR in ZEITREGIME nstress !";
constexpr const char* kTimeVectorFormat =
    "(/,1X,'ERROR: Zeitvektor hat ',I6,' Werte <= vorherige Zeit !')";
constexpr const char* kPeriodEndFormat =
    "(1X,'ERROR in ZEITREGIME: Endzeit ',1PE12.5,' d der Stressperiode ',I6,"
    "' nicht grösser als die vorherige !')";
constexpr std::string_view kPressureRefused =
    " ERROR in ZEITREGIME: ITSY = 0 (Systemdruck) ist bei Ringrohr/Wasserzirkulation nicht "
    "möglich, ITSY = 1 setzen !";

bool in_range(int m, int lo, int hi) { return m >= lo && m <= hi; }

[[noreturn]] void nstress_error() {
    console::write_line(kNstressError);
    common::stop_run(common::EXIT_ERROR);
}

// ZEITV filled in days, never beyond the counted steps.
struct Times {
    std::span<double> values;
    int count = 0;
    // The span ends at the counted steps, so one time too many stops the run instead of writing
    // past ZEITV.
    void append(double t) {
        if (count >= static_cast<int>(values.size())) nstress_error();
        values[static_cast<std::size_t>(count++)] = t;
    }
};

using Profile = std::array<std::array<double, kMaxSegments>, 12>;

// Working state of one call. The reference members alias the caller's record, job and arrays, so
// changes remain after the call; only times and periods are its own.
struct Regime {
    State& state;
    RingPipeRun& run;
    EWSCOMR& r;
    RingPipeJob& job;
    RingPipeArrays& a;
    int nstress;
    int NZYK;
    int SCHRITTZ;
    Times times;
    int periods = 0;

    // Both tables are stored column by column with nstress rows, counted from 1: with nstress =
    // 10, PERWERT(3, 2) is element 2 + 1 * 10 = 12.
    double& PERWERT(int p, int c) { return a.PERWERT[at(p) + at(c) * at(nstress + 1)]; }
    int& MONPER(int p, int c) { return a.MONPER[at(p) + at(c) * at(nstress + 1)]; }

    void check_period(int p) {
        if (p > nstress || p > static_cast<int>(a.TPEREND.size())) nstress_error();
    }

    void value_mode();
    void monthly_mode();
    void finish();
};

void Regime::value_mode() {
    r.WMONAT.fill(0.0);
    r.MONTAB2.fill(1.0);
    if (r.ITSY == 0) {
        write_console_and_error_file(state.units, kPressureRefused);
        wait_for_enter();
        common::stop_run(common::EXIT_ERROR);
    }
    const int n = NZYK * SCHRITTZ;
    double previous = 0.0;
    for (int p = 1; p <= nstress; ++p) {
        MONPER(p, 1) = MONPER(p, 2) = 1;
        const double end = job.spdatr(1, p);
        // Written as a negation so that a NaN end time is refused too. Equal ends are refused
        // because they would give steps of zero length.
        if (!(end > previous)) {
            console::write_formatted(kPeriodEndFormat, {end, p});
            wait_for_enter();
            common::stop_run(common::EXIT_ERROR);
        }
        a.TPEREND[at(p)] = end;
        a.flow_temperature[at(p)] = r.TVORLMAX;
        a.QPER[at(p)] = 1000.0 * job.spdatr(2, p);
        PERWERT(p, 1) = job.spdatr(3, p);
        PERWERT(p, 2) = 0.0;
        a.NSCHRP[at(p)] = n;
        // With no cycles or no steps n is 0, and the test avoids the division by it. The last step
        // takes the end itself, so rounding of j * step cannot shift the period boundary.
        if (SCHRITTZ > 0 && NZYK > 0) {
            const double step = (end - previous) / n;
            for (int j = 1; j <= n; ++j) times.append(j == n ? end : previous + j * step);
        }
        previous = end;
    }
    periods = nstress;
    r.IZYKL = 0;
}

void Regime::monthly_mode() {
    auto& M = job.MONKG;  // M1..M6 at [0..5]
    const char plant = job.ANLTYP[0];
    const bool law = run.keywords[at(FLAG_LAW)] > 0;
    const bool lak = run.keywords[at(FLAG_LAK)] > 0;
    auto& T1 = r.MONTAB1;
    auto& T2 = r.MONTAB2;
    // A month a law/lak block left out (<= 0) counts as one not given.
    if (!law) T1.fill(kUnset);
    // After this pass every share is above zero, which keeps the later quotients T2 / T1 finite.
    for (double& v : T1) v = v > 0.0 ? v : kUnset;
    if (!lak) T2.fill(kUnset);
    for (double& v : T2) v = v > 0.0 ? v : kUnset;
    r.WMONAT.fill(0.0);
    // The caps keep the scaled shares below 1: 0.6125 * 1.632 = 0.9996 for heating and cooling,
    // 0.386 * 2.55 = 0.984 for the surface table.
    const double fh = std::min(1.632, job.BELSTH / 2551.0);
    const double fx = std::min(1.632, job.BELSTX / 1918.0);
    const double fo = std::min(2.55, job.BELSTO / 637.0);
    // From here these job fields hold factors instead of hours; a second pass over the same job
    // would divide them again.
    job.BELSTH = fh;
    job.BELSTX = fx;
    job.BELSTO = fo;

    if (!law) {
        for (int m = 1; m <= 12; ++m)
            T1[at(m)] = r.BETRSTD > 0.0 ? r.BETRSTD : fh * kHeatingShares[at(m)];
    }
    // Filled from the month range as given, before plant 'o' replaces it below. A range does not
    // wrap over the year end: with M[0] > M[1] no month lies in it.
    std::array<double, 12> flow{};
    for (int m = 1; m <= 12; ++m)
        flow[at(m)] = in_range(m, M[0], M[1]) ? r.TVORLKG : r.TVORLMAX;
    // The surface table has zero months, hence the floor at kUnset. Months 5 to 9 become the range
    // in which the calendar walk sets the load of this plant to zero.
    if (plant == 'o' && !law) {
        for (int m = 1; m <= 12; ++m)
            T1[at(m)] =
                std::max(kUnset, r.BETRSTD > 0.0 ? r.BETRSTD : fo * kSurfaceShares[at(m)]);
        M[0] = 5;
        M[1] = 9;
    }
    if (plant == 'k' && !lak && M[1] >= M[0]) {
        for (int m = std::max(1, M[0]); m <= std::min(12, M[1]); ++m)
            T2[at(m)] = r.BETRSTD > 0.0 ? r.BETRSTD : fx * kCoolingShares[at(m)];
    }
    if (plant == 'k') {
        const double cooling = std::abs(r.QKUEHL) <= kNoCooling ? 0.0 : std::abs(r.QKUEHL);
        for (int m = 1; m <= 12; ++m) {
            if (!in_range(m, M[0], M[1])) {
                // The floor guards the quotient. Shares T1 = 0.5 and T2 = 0.25 give half of 1000 *
                // cooling; a cooling share above the heating share is capped at the full value.
                if (T1[at(m)] > kShareFloor)
                    r.WMONAT[at(m)] = std::min(1.0, T2[at(m)] / T1[at(m)]) * 1000.0 * cooling;
            } else if (T2[at(m)] > kShareFloor) {
                r.WMONAT[at(m)] = 1e20;
            }
        }
    }

    // Daily profiles: pause, operation, pause, ... scaled to one day.
    const int segments = std::clamp(NZYK, 1, kMaxSegments);
    Profile heating{}, cooling{};
    for (int m = 1; m <= 12; ++m) {
        if (segments == 1) {
            heating[at(m)][0] = cooling[at(m)][0] = 1.0;
            continue;
        }
        // Integer division gives the number of operating segments, the even ones. With a share of
        // 0.4, four segments become 0.3, 0.2, 0.3, 0.2. Three become 0.6, 0.4, 0.6 with the sum
        // 1.6, which the scaling below turns into 0.375, 0.25, 0.375.
        const double half = segments / 2;
        for (int k = 1; k <= segments; ++k) {
            const bool operating = k % 2 == 0;
            heating[at(m)][at(k)] = (operating ? T1[at(m)] : 1.0 - T1[at(m)]) / half;
            cooling[at(m)][at(k)] = (operating ? T2[at(m)] : 1.0 - T2[at(m)]) / half;
        }
        for (Profile* profile : {&heating, &cooling}) {
            double sum = 0.0;
            for (int k = 1; k <= segments; ++k) sum += (*profile)[at(m)][at(k)];
            if (sum > 0.0)
                for (int k = 1; k <= segments; ++k) (*profile)[at(m)][at(k)] /= sum;
        }
    }
    // Longest heating operation segment of the year. With a single segment it stays 0, and the
    // walk then leaves TWINR alone.
    double peak = 0.0;
    if (segments > 1)
        for (int m = 1; m <= 12; ++m)
            for (int k = 2; k <= segments; k += 2) peak = std::max(peak, heating[at(m)][at(k)]);

    // Each month counts once: by its cooling share inside the cooling range of plant 'k',
    // otherwise by its heating share.
    double H = 0.0, K = 0.0;
    for (int m = 1; m <= 12; ++m) {
        if (plant == 'k' && in_range(m, M[0], M[1])) {
            K += T2[at(m)] * kMonthHours[at(m)];
        } else {
            H += T1[at(m)] * kMonthHours[at(m)];
        }
    }
    write_console_and_error_file(state.units, kHoursFormat, {H + K, H, K});

    // The calendar walk.
    const int start_month = job.IMON0 >= 1 && job.IMON0 <= 12 ? job.IMON0 : 1;
    int month = start_month;
    int year = job.IJAHR0;
    double previous = 0.0;
    std::size_t position = 0;
    // The first period covers the rest of the starting month, the start day included: ITAG0 = 10
    // in January leaves 31 - 10 + 1 = 22 days. A start day past the month's end still gives one
    // day.
    const double first = std::max(1, std::min(31, kMonthDays[at(month)] - job.ITAG0 + 1));
    for (int p = 1; p <= kMaxYears * 12; ++p) {
        check_period(p);
        // The run's end cuts the last period short, and reaching it is what ends the loop.
        const double end = std::min(previous + (p == 1 ? first : kMonthDays[at(month)]), job.TLAUF);
        const bool cooling_month = in_range(month, M[0], M[1]);
        const bool k_cooling = plant == 'k' && cooling_month;
        const auto& profile = k_cooling ? cooling[at(month)] : heating[at(month)];
        MONPER(p, 1) = year;
        MONPER(p, 2) = month;
        a.TPEREND[at(p)] = end;
        a.flow_temperature[at(p)] = flow[at(month)];
        // Steps are laid out for whole days only. A period shorter than one day gets none, though
        // it still counts as a period.
        const double whole_days = std::trunc(end - previous);
        const int steps = static_cast<int>(whole_days) * segments * SCHRITTZ;
        a.NSCHRP[at(p)] = steps;

        double t = previous;
        for (int day = 0; day < static_cast<int>(whole_days); ++day) {
            for (int k = 1; k <= segments; ++k) {
                for (int j = 1; j <= SCHRITTZ; ++j) {
                    t += profile[at(k)] / SCHRITTZ;
                    times.append(t);
                }
                // Each match overwrites the one before, so TWINR ends as the last time in the run,
                // in days, at which a longest heating segment closes. The tolerance of 0.1 %
                // absorbs rounding in the scaled profiles.
                if (k % 2 == 0 && peak > 0.0 &&
                    std::abs(heating[at(month)][at(k)] - peak) < peak / 1000.0)
                    r.TWINR = t;
            }
        }
        // Moves the last step onto the period end, which removes the summed rounding and takes in
        // a broken day: from day 31 to 40.5 nine days are laid out, and the last time goes from 40
        // to 40.5.
        if (steps > 0) times.values[static_cast<std::size_t>(times.count - 1)] = end;

        // Sign rule: a heating load is positive, a cooling load negative. finish() picks the
        // operation code by this sign.
        double load = r.QHEIZ;
        PERWERT(p, 2) = 0.0;
        if (k_cooling) {
            load = -std::abs(r.QKUEHL);
            // The sign of the month tells the two ranges apart. In a month lying in both, the
            // second assignment wins.
            if (in_range(month, M[2], M[3])) PERWERT(p, 2) = month;
            if (in_range(month, M[4], M[5])) PERWERT(p, 2) = -month;
        } else if (plant != 'k') {
            if (plant == 'o' && cooling_month) load = 0.0;
            const double t1 = T1[at(month)], t2 = T2[at(month)];
            // When cooling needs more than heating over the month, its load is spread over the
            // heating hours. With QKUEHL = 3000, t2 = 0.2, QHEIZ = 1000 and t1 = 0.4, 600 exceeds
            // 400 and the load becomes 0.5 * 3000 = 1500, which over a share of 0.4 gives the same
            // 600.
            if (std::abs(r.QKUEHL) * t2 > r.QHEIZ * t1 && t1 > kShareFloor && r.QHEIZ > 1.0)
                load = std::min(1.0, t2 / t1) * std::abs(r.QKUEHL);
        }
        a.QPER[at(p)] = load;

        // One record per period, packed without gaps: whole days, number of segments, then the
        // segment lengths as fractions of a day. A reader needs the segment number to find the
        // next record.
        const std::size_t record = 2 + static_cast<std::size_t>(segments);
        if (position + record > a.ZYKTAB.size()) nstress_error();
        a.ZYKTAB[position++] = whole_days;
        a.ZYKTAB[position++] = segments;
        for (int k = 1; k <= segments; ++k) a.ZYKTAB[position++] = profile[at(k)];

        previous = end;
        periods = p;
        if (end >= job.TLAUF) break;
        if (++month > 12) {
            month = 1;
            ++year;
        }
    }
    // Too many periods already stop in check_period; this catches too few, which would leave the
    // tail of the period arrays unfilled.
    if (periods != nstress) nstress_error();
    r.IZYKL = 1;
}

void Regime::finish() {
    const char plant = job.ANLTYP[0];
    const bool monthly = r.IALLEW == 0;
    run.total_steps = times.count;
    const double rho = STOFFE(state, 2, r.TINJMIN, a.STOFFR);
    // ZIRKRATE is changed in place, so finish() may run only once per reading of the job. The
    // table values of the other mode take an extra factor 0.001.
    r.ZIRKRATE *= rho;
    const bool k_plant = plant == 'k' && job.ANLTYP[1] != 'd';
    for (int p = 1; p <= nstress; ++p) {
        a.TPEREND[at(p)] *= common::SECONDS_PER_DAY;
        if (monthly) {
            job.spdatr(5, p) = r.ZIRKRATE;
            PERWERT(p, 1) = r.TINJMIN;
        } else {
            job.spdatr(5, p) = 0.001 * rho * job.spdatr(5, p);
        }
        r.TMINR = std::min(r.TMINR, PERWERT(p, 1));
        r.TMAXR = std::max(r.TMAXR, PERWERT(p, 1));

        const double Q = a.QPER[at(p)];
        int code = 0;
        // Plants other than 'k', and 'k' with second letter 'd', know only load (-2) or standstill
        // (0).
        if (!k_plant) {
            // This is why ZEITREGIMER lifts a missing heating load of plant 'h' to 1e-20: the load
            // stays nonzero and gives -2 instead of 0.
            code = Q != 0.0 ? -2 : 0;
        } else if (Q >= 0.0) {
            // A load of exactly zero lands here, also the -0.0 that a QKUEHL of 0 produces. In
            // monthly mode it gives -2, and a heating month with a cooling share above the floor
            // gives -4.
            if (!monthly) {
                code = Q != 0.0 ? -2 : 0;
            } else {
                const int m = MONPER(p, 2);
                code = Q > 0.0 && r.MONTAB2[at(m)] > kShareFloor ? -4 : -2;
            }
        } else if (Q > -1e-5 && r.QABW != 0.0) {
            code = -3;
        } else {
            code = -4;
        }
        a.IBETR[at(p)] = code;
        a.day_factor[at(p)] = job.typprint == 'j' ? 0 : NZYK;
        a.segment_steps[at(p)] = SCHRITTZ;
    }

    // The first time is compared with 0, so it must be positive. The finding is reported and,
    // after the pause, the run goes on.
    int not_increasing = 0;
    double before = 0.0;
    for (int i = 0; i < times.count; ++i) {
        if (times.values[static_cast<std::size_t>(i)] <= before) ++not_increasing;
        before = times.values[static_cast<std::size_t>(i)];
    }
    if (not_increasing >= 1) {
        write_console_and_error_file(state.units, kTimeVectorFormat, {not_increasing});
        wait_for_enter();
    }
    for (int i = 0; i < times.count; ++i)
        times.values[static_cast<std::size_t>(i)] *= common::SECONDS_PER_DAY;
    // TWINR is still in days of the whole run here. ERGWASSERR later compares the result with step
    // end times and moves it on year by year.
    r.TWINR = peak_time_in_year(r.TWINR);
}

}  // namespace

void ZEITREGIMER(State& state, RingPipeRun& run) {
    EWSCOMR& r = state.ewscomr;
    RingPipeJob& job = run.job;
    RingPipeArrays& a = run.a;
    VERIFY(a.PERWERT.size() >= 2 * static_cast<std::size_t>(std::max(r.nstress, 0)) &&
               a.ZEITV.size() >= static_cast<std::size_t>(std::max(r.NZSMAX, 0)),
           "ZEITREGIMER: the period arrays are not allocated");
    // first() limits the times to NZSMAX entries even if ZEITV is longer; the VERIFY above makes
    // sure that many exist.
    Regime g{state, run, r, job, a, r.nstress, run.loop.NZYK, r.SCHRITTZ,
             Times{std::span<double>(a.ZEITV).first(static_cast<std::size_t>(r.NZSMAX))}};

    if (job.ANLTYP[0] == 'h' && r.QHEIZ <= 0.0) r.QHEIZ = 1e-20;
    auto& M = job.MONKG;
    // A bound of 0 counts as not given and is left alone. Starts before the cooling range are
    // raised to M[0] and the end M[3] is lowered to M[1]: with M[0] = 5, a start of 3 becomes 5.
    if (r.QKUEHL > 1.0) {
        if (M[2] > 0 && M[2] < M[0]) M[2] = M[0];
        if (M[4] > 0 && M[4] < M[0]) M[4] = M[0];
        if (M[3] > 0 && M[1] > 0 && M[1] < M[3]) M[3] = M[1];
        // Runs after the bounds are adjusted, so months cut off above raise no warning. The first
        // shared month is reported and counted once, and the run continues.
        if (M[2] > 0 && M[4] > 0 && M[2] <= M[3]) {
            for (int m = M[2]; m <= M[3]; ++m) {
                if (in_range(m, M[4], M[5])) {
                    write_console_and_error_file(state.units, kOverlapFormat, {m});
                    ++r.NWARNR;
                    break;
                }
            }
        }
    }
    if (r.IALLEW != 0) {
        g.value_mode();
    } else {
        g.monthly_mode();
    }
    g.finish();
}

}  // namespace calvex::ringpipe
