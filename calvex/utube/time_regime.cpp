// ZEITZAEHL and ZEITREGIME. Times are counted in days until the finishing
// pass turns them into seconds (mode t gives seconds from the start).
#include "calvex/utube/time_regime.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "calvex/jobinput/dialog_console.h"
#include "calvex/jobinput/fluid_properties.h"
#include "calvex/jobinput/job_error_file.h"
#include "common/console.h"
#include "common/constants.h"
#include "common/edit_format.h"
#include "common/one_based.h"
#include "common/stop.h"

namespace calvex {
using common::at;
using common::SECONDS_PER_DAY;

namespace {

namespace console = common::console;

constexpr std::array<int, 12> kMonthDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
// These are the days of kMonthDays times 24 (31 * 24 = 744). February has 28 days in both tables,
// so no year here is a leap year.
constexpr std::array<double, 12> kMonthHours = {744, 672, 744, 720, 744, 720,
                                                744, 744, 720, 744, 720, 744};
// A running fraction of exactly 1 would leave an off phase of length 1 - 1 = 0, and steps of zero
// length are rejected by check_time_vector.
constexpr double kFullDayFraction = 0.9999884259259261;  // one second less than a day
constexpr int kMaxYears = 10000;
constexpr int kMaxWalkYears = 100000;
// This matches the largest e that ZEITZAEHL sets (8) and fixes the width of a PhaseTable row, so a
// larger e needs a larger value here.
constexpr int kMaxPhases = 8;

// Daily full load of heating (hours / 24), of surface heating and of cooling
// (hours / 24) per month at load factor 1; 0 where a table has no entry.
const std::array<double, 12> kHeatingTable = {
    double(14.7f) / 24, double(13.7f) / 24, double(10.7f) / 24, double(7.1f) / 24,
    double(2.7f) / 24,  double(1.2f) / 24,  double(1.2f) / 24,  double(1.2f) / 24,
    double(2.0f) / 24,  double(5.7f) / 24,  double(10.9f) / 24, double(13.2f) / 24};
// Unlike the other two tables these values are already fractions of a day, so they are not divided
// by 24.
const std::array<double, 12> kSurfaceTable = {
    double(0.309f), double(0.386f), double(0.023f), double(0.017f), 0, 0, 0, 0, 0,
    double(0.012f), double(0.015f), double(0.133f)};
const std::array<double, 12> kCoolingTable = {0,
                                              0,
                                              0,
                                              0,
                                              double(5.7f) / 24,
                                              double(10.9f) / 24,
                                              double(14.7f) / 24,
                                              double(13.7f) / 24,
                                              double(10.7f) / 24,
                                              double(7.1f) / 24,
                                              0,
                                              0};

// Indexed by IMEDIUM 0..3, in °C. finish keeps head temperatures 10 °C below these values.
constexpr std::array<double, 4> kCriticalT = {132.0, 96.64, 31.94, 31.05};
constexpr std::array<double, 4> kCriticalP = {11280000.0, 4240000.0, 5010200.0, 7383480.0};

constexpr std::string_view kOverlapFormat =
    "('ERROR: Überlappung in Wärmebetrieb bei Kältelieferung (nächtlich bzw. immer) in Monat ',"
    "I2)";
constexpr std::string_view kHoursFormat =
    "('Jahresbetriebsstunden = ',1P,E10.3,' h,  (Standard=2551.)',"
    "', davon wärme-dominant gesteuert = ',E10.3,' h,  kälte-dominant = ',E10.3,' h')";
constexpr std::string_view kNstressError = "  ERROR in ZEITREGIME nstress !";
constexpr std::string_view kCriticalFormat =
    "('WARNUNG: Systemtemperatur zu nahe an kritischer Temperatur ','in ',I4,"
    "' Stressperioden !')";
constexpr std::string_view kCriticalGoOn =
    " Fortsetzung mit Systemtemperatur = kritische Temperatur - 10 °C möglich mit RETURN !";
constexpr std::string_view kTimeVectorFormat =
    "('ERROR: Zeitvektor hat ',I6,' Werte <= vorherige Zeit !')";

// Both ends are included and the range does not wrap over the year end: with lo = 10 and hi = 4 no
// month is in range.
bool in_range(int m, int lo, int hi) {
    return m >= lo && m <= hi;
}

// Writes an empty line and the record on the console and in the error file.
void report(State& state, std::string_view record) {
    write_console_and_error_file(state.units, "");
    write_console_and_error_file(state.units, record);
}

// Appends time values without ever writing beyond the time vector; `wanted`
// counts every value the build asked for.
struct TimeVector {
    // count is the number of values stored and wanted the number asked for. They are equal as long
    // as everything fitted, so wanted > count afterwards tells that TSTEP was too short.
    std::span<double> values;
    int count = 0;
    long long wanted = 0;
    void append(double t) {
        ++wanted;
        if (count < static_cast<int>(values.size())) values[at(++count)] = t;
    }
    double last() const { return count > 0 ? values[at(count)] : 0.0; }
    // Once a value has been dropped, the last stored one belongs to an earlier time, so it is left
    // alone unless wanted equals count.
    void replace_last(double t) {
        if (count > 0 && wanted == count) values[at(count)] = t;
    }
};

using PhaseTable = std::array<std::array<double, kMaxPhases>, 12>;

}  // namespace

void long_run_notice(common::UnitTable& units, long long steps, long long cells, double bound) {
    // The product is formed in double because steps * cells could overflow an integer. The negated
    // test also returns quietly when the bound is not a number.
    if (!(double(steps) * double(cells) > bound)) return;
    write_console_and_error_file(units, "");
    write_console_and_error_file(units, " HINWEIS: Der Job rechnet " + std::to_string(steps) +
                                            " Zeitschritte auf " + std::to_string(cells) +
                                            " Zellen, die Rechnung dauert entsprechend lange !");
}

// Sets the steps per phase d, the phases per day e and an upper bound MAXSTEP for the time steps.
// With mode_flag set, nstress is an input and a period is one phase; otherwise nstress is counted
// here from the calendar. hours_per_day is changed in place from hours to a fraction of a day (12
// becomes 0.5), so a second call with the same variable would divide it again.
void ZEITZAEHL(int start_day, int start_month, double end_time, int& nstress, int& MAXSTEP, int& d,
               int& e, int mode_flag, double& hours_per_day, std::string_view plant_type,
               char mode_letter, int user_steps) {
    if (mode_flag != 0) {
        if (mode_letter == 't') {
            d = 1;
        } else if (nstress <= 5) {
            d = 100;
        } else if (nstress <= 12) {
            d = 50;
        } else if (nstress <= 50) {
            d = 20;
        } else if (nstress <= 120) {
            d = 10;
        } else if (nstress <= 240) {
            d = 5;
        } else if (nstress <= 500) {
            d = 2;
        } else {
            d = 1;
        }
        e = 1;
        // A step count given by the user wins over the graded choice, mode t included. The bound
        // below must therefore come after it: 12 periods with the default d = 50 give 12 * 50 +
        // 1000 = 1600.
        if (user_steps > 0) d = user_steps;
        MAXSTEP = nstress * d + 1000;
        return;
    }
    const char plant = plant_type.empty() ? ' ' : plant_type[0];
    if (plant == 'o') {
        d = 5;
        e = 2;
    } else if (hours_per_day >= 0.0) {
        d = 10;
        e = 2;
        if (hours_per_day >= 23.99) {
            hours_per_day = kFullDayFraction;
        } else {
            // Zero hours become 2.4e-9 / 24 = 1e-10 of a day, so the fraction stays positive and
            // both phases of the day keep a length above zero.
            if (hours_per_day == 0.0) hours_per_day = 2.4e-9;
            hours_per_day /= 24.0;
        }
    } else {
        // Negative hours are left as they are and select eight short phases a day instead of two.
        d = 5;
        e = 8;
    }
    // Steps per day, for example 10 * 2 = 20. It is kept in 64 bits because the products with long
    // run times below can exceed an int.
    const long long s = static_cast<long long>(d) * e;
    VERIFY(start_month >= 1 && start_month <= 12, "start month outside 1..12");
    // Days left in the start month, the start day included: 15 March gives 31 - 15 + 1 = 17. The
    // clamp keeps at least one day for a start day beyond the month's end, such as 29 February (28
    // - 29 + 1 = 0).
    const int g = std::clamp(kMonthDays[at(start_month)] - start_day + 1, 1, 31);
    long long total = 0;
    if (end_time <= g) {
        nstress = 1;
        total = s * static_cast<long long>(std::trunc(end_time));
    } else {
        total = s * g;
        double t = g;
        int periods = 1;
        int month = start_month;
        bool done = false;
        // Continues from the month after the start month; a start in December skips the inner loop
        // and goes on with January. Example with 20 steps a day, start 15 March and 60 days: March
        // ends at 17, April at 47, and May is cut at 60, so there are 3 periods and 20 * (17 + 30
        // + 13) = 1200 steps.
        for (int year = 0; year <= kMaxYears && !done; ++year) {
            for (++month; month <= 12; ++month) {
                const double u = t + kMonthDays[at(month)];
                total += s * static_cast<long long>(std::trunc(std::min(u, end_time) - t));
                ++periods;
                // With >= a job ending exactly on a month's end gets no empty period after it.
                // calendar_walk uses the same test, and both must stay alike for the period counts
                // to agree.
                if (u >= end_time) {
                    done = true;
                    break;
                }
                t = u;
            }
            month = 0;
        }
        nstress = periods;
    }
    // The sum is capped before the cast, since a very long job could exceed the range of int. The
    // 1000 extra steps are a reserve.
    MAXSTEP = static_cast<int>(std::min<long long>(total + 1000, 2000000000LL));
}

namespace {

// ZEITREGIME's steps over the job, the lists and the time vector it fills.
struct Regime {
    State& state;
    JobValues& job;
    TimeRegimeLists& lists;
    int d, e;
    // Members are initialised in the order written, so state and job must stay above the values
    // derived from them. nstress, plant, circulation and the mode flags are fixed at construction
    // and don't follow later changes.
    EWSCOM& w = state.ewscom;
    const int nstress = w.nstress;
    const char plant = job.ANLTYP[0];
    const char circulation = job.ANLTYP[1];
    const bool refrigerant = w.IMEDIUM >= 0 && w.IMEDIUM <= 3;
    const bool monthly = w.IMODUS == 0;
    // A reference, so the limits that months() and load_diagram() change are stored in the job and
    // are the ones calendar_walk reads.
    std::array<int, 6>& M = job.MONATE;  // M1..M6 at [0..5]
    // The stress table is read and written up to this row only, while nstress itself may be larger
    // in a long monthly job.
    const int rows = std::min(nstress, MAX_STRESS_PERIODS);
    TimeVector tv{lists.TSTEP};
    double peak_time = 0.0;

    double& period(std::span<double> list, int p) { return list[at(p)]; }

    // The months of the cooling plant put in order; a heating month that
    // overlaps a cooling delivery is reported.
    void months() {
        // The tiny heating power keeps the period load different from zero, so that finish still
        // gives code -2 for a medium that is not a refrigerant.
        if (plant == 'h' && w.QHEIZ <= 0.0) w.QHEIZ = 1e-20;
        if (!(w.QKAELTE > 1.0)) return;
        // An entry of 0 means not set and is left so. The starts of the two delivery ranges, M3
        // and M5, are raised to the start M1 of the cooling season: with M1 = 4, M3 = 2 becomes 4.
        if (M[0] > 0) {
            if (M[2] > 0 && M[2] < M[0]) M[2] = M[0];
            if (M[4] > 0 && M[4] < M[0]) M[4] = M[0];
        }
        if (M[1] > 0 && M[3] > 0 && M[3] > M[1]) M[3] = M[1];
        // Looks for a month lying in both M3..M4 and M5..M6. With 5..8 and 7..9 month 7 is
        // reported; the loop then ends, so NWARN rises by one however many months overlap.
        if (M[2] > 0 && M[4] > 0 && M[3] >= M[2]) {
            for (int m = M[2]; m <= M[3]; ++m) {
                if (in_range(m, M[4], M[5])) {
                    report(state, common::format_line(kOverlapFormat, {m}));
                    ++w.NWARN;
                    break;
                }
            }
        }
    }

    // The periods given value by value: e * d equal steps each.
    void value_by_value() {
        w.KUEHLMON.fill(0.0);
        w.AuslastungKaelte.fill(1.0);
        double previous = 0.0;
        for (int p = 1; p <= nstress; ++p) {
            // JAHRMONAT has two halves, the year at p and the month at nstress + p, so it must
            // hold 2 * nstress values. Periods beyond the stress table still get this entry, but
            // no load and no times.
            lists.JAHRMONAT[at(p)] = 1;
            lists.JAHRMONAT[at(nstress + p)] = 1;
            if (p > rows) continue;
            period(lists.TPEND, p) = job.stress(p, 1);
            period(lists.QPER, p) = job.stress(p, 2);
            period(lists.TKOPF, p) = job.stress(p, 3);
            period(lists.TVORLAUF, p) = w.TVORLMAX;
            // A refrigerant period without load but with a positive value in column 5 gets a tiny
            // negative load. finish tests the sign, so a 'k' plant then takes code -4 instead of
            // -3. The list and the table are changed together to stay equal.
            if (refrigerant && job.stress(p, 2) == 0.0 && job.stress(p, 5) > 0.0) {
                period(lists.QPER, p) = -1e-20;
                job.stress(p, 2) = -1e-20;
            }
            lists.NSTEP[at(p)] = e * d;
            if (d > 0 && e > 0) {
                const double end = lists.TPEND[at(p)];
                // Periods ending at day 10 and day 30 with e * d = 20 get steps of 0.5 and 1 day.
                // An end not later than the one before gives a step of zero or less, which
                // check_time_vector catches.
                const double step = (end - previous) / (e * d);
                double t = p == 1 ? 0.0 : previous;
                for (int j = 1; j <= e * d; ++j) {
                    t += step;
                    tv.append(t);
                }
            }
            previous = lists.TPEND[at(p)];
        }
        // 0 marks that no phase list was written; calendar_walk sets 1 after filling PHASENLISTE.
        w.IPHLISTE = 0;
        if (tv.wanted > tv.count) console::write_line(kNstressError);
    }

    // The load diagram of the monthly mode: the daily full-load fractions of
    // heating and cooling per month, the cooling power of the heating
    // months; the heating flow temperature of each month.
    void load_diagram(bool law_read, bool lak_read, std::array<double, 12>& flow_temperature) {
        // A month a read block left at 0 or below counts as unread (1e-5),
        // so that no phase of a day gets a negative length.
        auto& AW = w.AuslastungWaerme;
        auto& AK = w.AuslastungKaelte;
        if (!law_read) AW.fill(1e-5);
        for (double& f : AW) f = f > 0.0 ? f : 1e-5;
        if (!lak_read) AK.fill(1e-5);
        for (double& f : AK) f = f > 0.0 ? f : 1e-5;
        w.KUEHLMON.fill(0.0);

        // The heating table summed over the days of the year gives 2551 hours, so that many hours
        // mean factor 1. The caps keep the largest fraction below a full day: 1.632 * 14.7 / 24 =
        // 0.9996 and 2.55 * 0.386 = 0.984.
        const double fH = std::min(1.632, job.BSTDHK / 2551.0);
        const double fC = std::min(1.632, job.BSTDKUEHL / 1918.0);
        const double fO = std::min(2.55, job.BSTDO / 637.0);
        // From here on the job fields hold load factors instead of hours, so a second pass over
        // the same job would divide them again.
        job.BSTDHK = fH;
        job.BSTDKUEHL = fC;
        job.BSTDO = fO;
        const double day_fraction = w.BETRSTD;

        if (!law_read) {
            // A positive fraction from BETRSTD applies to the whole year alike; otherwise the
            // monthly table is scaled by the load factor.
            for (int m = 1; m <= 12; ++m)
                AW[at(m)] = day_fraction <= 0.0 ? fH * kHeatingTable[at(m)] : day_fraction;
        }
        for (int m = 1; m <= 12; ++m)
            flow_temperature[at(m)] = in_range(m, M[0], M[1]) ? w.TVORLMIN : w.TVORLMAX;
        // The surface table has zeros from May to September, hence the floor of 1e-5. Setting
        // M1..M2 to 5..9 makes calendar_walk give those months no load. The flow temperatures
        // above were already chosen with the job's own months.
        if (plant == 'o' && !law_read) {
            const double a = std::max(0.0, w.BETRSTD);
            for (int m = 1; m <= 12; ++m)
                AW[at(m)] = a > 0.0 ? std::max(1e-5, a) : std::max(1e-5, fO * kSurfaceTable[at(m)]);
            M[0] = 5;
            M[1] = 9;
        }
        if (plant == 'k') {
            if (!lak_read) {
                // The limits are cut to 1..12 so that unset or odd months can't index outside the
                // tables. A month without a table entry keeps its 1e-5.
                for (int m = std::max(1, M[0]); m <= std::min(12, M[1]); ++m) {
                    if (day_fraction <= 0.0) {
                        if (kCoolingTable[at(m)] > 0.0) AK[at(m)] = fC * kCoolingTable[at(m)];
                    } else {
                        AK[at(m)] = day_fraction;
                    }
                }
            }
            const double P = std::abs(w.QKAELTE) <= 0.001 ? 0.0 : std::abs(w.QKAELTE);
            // 2e-5 lies just above the 1e-5 of an unread month, so only real entries count. In the
            // cooling season 1e20 acts as no limit. In other months the cooling power is scaled by
            // the ratio of running times: AK = 0.1, AW = 0.4 and P = 5 give 0.25 * 1000 * 5 =
            // 1250.
            for (int m = 1; m <= 12; ++m) {
                if (in_range(m, M[0], M[1])) {
                    if (AK[at(m)] > 2e-5) w.KUEHLMON[at(m)] = 1e20;
                } else if (AW[at(m)] > 2e-5) {
                    w.KUEHLMON[at(m)] = std::min(1.0, AK[at(m)] / AW[at(m)]) * 1000.0 * P;
                }
            }
        }
    }

    // The phases of a day of each month, off and on in turn, normalized to
    // a day; the annual operating hours reported. Returns the largest
    // heating phase.
    double day_phases(PhaseTable& heating, PhaseTable& cooling, int phases) {
        const auto& AW = w.AuslastungWaerme;
        const auto& AK = w.AuslastungKaelte;
        if (e >= 2) {
            // Odd phases are off, even ones on. With e = 8 and AW = 0.4 there are n = 4 pairs of
            // 0.15 off and 0.1 on, which add up to 1.
            const int n = phases / 2;
            for (int m = 1; m <= 12; ++m) {
                for (int k = 1; k <= n; ++k) {
                    heating[at(m)][at(2 * k - 1)] = (1.0 - AW[at(m)]) / n;
                    heating[at(m)][at(2 * k)] = AW[at(m)] / n;
                    cooling[at(m)][at(2 * k - 1)] = (1.0 - AK[at(m)]) / n;
                    cooling[at(m)][at(2 * k)] = AK[at(m)] / n;
                }
            }
        }

        double cooling_hours = 0.0;
        double heating_hours = 0.0;
        for (int m = 1; m <= 12; ++m) {
            // Each month counts once, by the cooling fraction in the season of a 'k' plant and by
            // the heating fraction otherwise. January at 14.7 / 24 gives 744 * 0.6125 = 455.7 h.
            if (plant == 'k' && in_range(m, M[0], M[1])) {
                cooling_hours += kMonthHours[at(m)] * AK[at(m)];
            } else {
                heating_hours += kMonthHours[at(m)] * AW[at(m)];
            }
        }
        report(state, common::format_line(kHoursFormat, {heating_hours + cooling_hours,
                                                         heating_hours, cooling_hours}));
        write_console_and_error_file(state.units, "");

        double peak = 0.0;
        // Removes rounding so that the phases of a day add up to one day and the walk doesn't
        // drift against the calendar. A row without any length is skipped to avoid dividing by
        // zero.
        for (PhaseTable* table : {&heating, &cooling}) {
            for (int m = 1; m <= 12; ++m) {
                double sum = 0.0;
                for (int k = 1; k <= phases; ++k) sum += (*table)[at(m)][at(k)];
                if (sum <= 0.0) continue;
                for (int k = 1; k <= phases; ++k) (*table)[at(m)][at(k)] /= sum;
            }
        }
        for (int m = 1; m <= 12; ++m)
            for (int k = 2; k <= phases; k += 2) peak = std::max(peak, heating[at(m)][at(k)]);
        return peak;
    }

    // The calendar walk: period 1 from the start day to the end of its
    // month, then month by month; each period's steps, d per phase, day
    // after day through its pattern.
    void calendar_walk(const PhaseTable& heating, const PhaseTable& cooling, int phases,
                       double peak, const std::array<double, 12>& flow_temperature) {
        const int start_month = job.MONAT;
        VERIFY(start_month >= 1 && start_month <= 12, "start month outside 1..12");
        const double end_time = job.TLAUF;
        int month = start_month;
        int year = job.JAHR;
        double previous = 0.0;
        int p = 0;
        std::size_t list_position = 0;
        // The same remainder of the start month as in ZEITZAEHL; if the two differed, the walk
        // would no longer match nstress and MAXSTEP.
        const double first_length = std::clamp(kMonthDays[at(start_month)] - job.TAG + 1, 1, 31);
        for (int guard = 0; guard < kMaxWalkYears * 12; ++guard) {
            ++p;
            const double length_of_month = p == 1 ? first_length : kMonthDays[at(month)];
            const double end = std::min(previous + length_of_month, end_time);
            const bool last = previous + length_of_month >= end_time;
            // Periods beyond nstress are counted but not stored, which keeps the lists within
            // bounds and lets the check after the loop see the difference.
            if (p <= nstress) {
                lists.JAHRMONAT[at(p)] = year;
                lists.JAHRMONAT[at(nstress + p)] = month;
                const double days = end - previous;
                // Whole days only, as in ZEITZAEHL's count: 30 days with e = 2 and d = 10 give 600
                // steps.
                const int steps = e * d * static_cast<int>(std::trunc(days));
                lists.NSTEP[at(p)] = steps;
                period(lists.TPEND, p) = end;
                period(lists.TVORLAUF, p) = flow_temperature[at(month)];
                const bool cooling_month = in_range(month, M[0], M[1]);
                const auto& pattern =
                    plant == 'k' && cooling_month ? cooling[at(month)] : heating[at(month)];
                double load = w.QHEIZ;
                if (plant == 'o') {
                    load = cooling_month ? 0.0 : w.QHEIZ;
                } else if (plant == 'k' && cooling_month) {
                    const bool night = in_range(month, M[2], M[3]);
                    // In the cooling season the load is negative. Outside both delivery ranges, or
                    // when there is no heating power, it is only -1e-20: practically nothing, but
                    // the sign still leads finish to the cooling code.
                    if (in_range(month, M[4], M[5]) || night) {
                        const double Pk =
                            w.QHEIZ > 0.0 ? std::max(1e-20, std::abs(w.QKAELTE)) : 1e-20;
                        load = -Pk;
                    } else {
                        load = -1e-20;
                    }
                    // The second half of TKOPF, at nstress + p, records the month of a night
                    // delivery; the head temperatures themselves stand in the first half.
                    if (night) lists.TKOPF[at(nstress + p)] = month;
                }
                period(lists.QPER, p) = load;

                // Steps of d per phase, day after day through the pattern.
                double t = previous;
                // t starts again from the exact period end before, so rounding in the summed steps
                // doesn't carry over from month to month.
                int made = 0;
                bool done = false;
                // A backstop of ten days beyond the period's length; normally the step count ends
                // the loop.
                const long long max_days = static_cast<long long>(days) + 10;
                for (long long day = 0; day < max_days && !done; ++day) {
                    for (int k = 1; k <= phases && !done; ++k) {
                        // A phase is split into d equal steps: an off phase of 0.6 day with d = 10
                        // gives steps of 0.06 day, the on phase of 0.4 day steps of 0.04.
                        const double step = pattern[at(k)] / d;
                        int j = 0;
                        // j is kept outside the loop because j == d afterwards tells a completed
                        // phase from one cut short by the period's end.
                        while (j < d) {
                            ++j;
                            t += step;
                            tv.append(t);
                            ++made;
                            if (made >= steps) {
                                done = true;
                                break;
                            }
                            // The first period is tested after each step, later ones after a whole
                            // day. If the end is reached before the step count, the last time is
                            // set exactly on the period end, where the next period begins.
                            if (p == 1 && t >= end) {
                                tv.replace_last(end);
                                done = true;
                                break;
                            }
                        }
                        // The end of an operating phase of the peak day fraction.
                        if (j == d && k % 2 == 0 &&
                            std::abs(heating[at(month)][at(k)] - peak) <= peak / 1000)
                            peak_time = t;
                    }
                    if (!done && p > 1 && t >= end) {
                        tv.replace_last(end);
                        done = true;
                    }
                }
                if (list_position + 2 + static_cast<std::size_t>(phases) <=
                    lists.PHASENLISTE.size()) {
                    // One record per period: whole days, e, then the phase lengths, so 10 values
                    // with e = 8. A record that no longer fits is left out as a whole.
                    lists.PHASENLISTE[list_position++] = std::trunc(days);
                    lists.PHASENLISTE[list_position++] = e;
                    for (int k = 1; k <= phases; ++k)
                        lists.PHASENLISTE[list_position++] = pattern[at(k)];
                }
            }
            previous = end;
            if (last) break;
            if (++month > 12) {
                month = 1;
                ++year;
            }
        }
        // Reports a walk that disagrees with the given nstress, or a time vector too short for it.
        // The run goes on with what was stored.
        if (p != nstress || tv.wanted > tv.count) console::write_line(kNstressError);
        w.IPHLISTE = 1;
        // peak_time is overwritten at each match, so this is the end of the latest peak phase, in
        // days from the start until ZEITREGIME converts it.
        w.TSPITZE = peak_time;
    }

    // The monthly mode: load diagram, day phases and the calendar walk.
    void monthly_periods(bool law_read, bool lak_read) {
        std::array<double, 12> flow_temperature{};
        // Must come first: it fills the running fractions that day_phases splits and may change
        // the months that the later steps test.
        load_diagram(law_read, lak_read, flow_temperature);
        PhaseTable heating{};
        PhaseTable cooling{};
        const int phases = std::min(e, kMaxPhases);
        const double peak = day_phases(heating, cooling, phases);
        calendar_walk(heating, cooling, phases, peak, flow_temperature);
    }

    // The finishing pass: units, head temperatures (bounded below the
    // critical point of a refrigerant) and head-condition codes.
    void finish(std::span<const double> STOFFTAB, std::span<const double> FLUESSTAB) {
        const double rho = STOFFE(state, 2, w.TVMIN, FLUESSTAB);
        // Scaled once before the loop, because the monthly mode copies the finished value into
        // column 5 of each stress row.
        w.ZIRKRATE *= rho;
        int limited = 0;
        const bool k_plant = plant == 'k' && circulation != 'd' && circulation != 'D';
        for (int p = 1; p <= std::min(nstress, static_cast<int>(lists.TPEND.size())); ++p) {
            // A negative IMODUS means the times are already in seconds. check_time_vector applies
            // the same condition to TSTEP, and the two must agree or ends and steps would be in
            // different units.
            if (w.IMODUS >= 0) period(lists.TPEND, p) *= SECONDS_PER_DAY;
            period(lists.QPER, p) *= 1000.0;
            if (monthly) {
                if (p <= rows) job.stress(p, 5) = w.ZIRKRATE;
                period(lists.TKOPF, p) = w.TVMIN;
            } else if (p <= rows) {
                job.stress(p, 5) *= 0.001 * rho;
                if (w.ITSY == 0) {
                    // With ITSY 0 the head value is a pressure in bar counted from 1 bar, turned
                    // into Pa and then into a temperature by TVAMO: 4 becomes 5 bar.
                    double pressure = (lists.TKOPF[at(p)] + 1.0) * common::PA_PER_BAR;
                    double r = 0.0;
                    period(lists.TKOPF, p) = TVAMO(state, pressure, STOFFTAB, r);
                }
            }
            if (refrigerant) {
                // refrigerant guarantees an index of 0..3. A critical temperature of 31.05 gives a
                // bound of 21.05 °C. It is applied before Tminn and Tmaxx are updated, so these
                // see the limited value.
                const double bound = w.TKRIT[static_cast<std::size_t>(w.IMEDIUM)] - 10.0;
                if (lists.TKOPF[at(p)] > bound) {
                    period(lists.TKOPF, p) = bound;
                    ++limited;
                }
            }
            w.Tminn = std::min(w.Tminn, lists.TKOPF[at(p)]);
            w.Tmaxx = std::max(w.Tmaxx, lists.TKOPF[at(p)]);

            const double L = lists.QPER[at(p)];
            const int month = lists.JAHRMONAT[at(nstress + p)];
            const bool cooling_load = monthly && L > 0.0 && month >= 1 && month <= 12 &&
                                      w.AuslastungKaelte[at(month)] > 2e-5;
            int code = 0;
            // The sign of the load decides first, so the tiny negative loads set earlier count as
            // cooling here. A refrigerant outside this kind of plant keeps code 0.
            if (k_plant) {
                if (L < 0.0 || cooling_load) {
                    code = -4;
                } else if (refrigerant) {
                    code = -3;
                } else {
                    code = monthly || L > 0.0 ? -2 : 0;
                }
            } else if (!refrigerant) {
                code = L != 0.0 ? -2 : 0;
            }
            lists.IPERART[at(p)] = code;
            lists.NPHASE[at(p)] = job.SPSCHALT == 'j' ? 0 : e;
            lists.NPSTEP[at(p)] = d;
        }

        if (limited > 0) {
            report(state, common::format_line(kCriticalFormat, {limited}));
            write_console_and_error_file(state.units, kCriticalGoOn);
            wait_for_enter();
        }
    }

    // The time vector must increase step by step (a step of zero or
    // negative length would divide by zero later); then into seconds.
    void check_time_vector() {
        // Starting from 0 also requires the first time to be positive. The whole vector is counted
        // before stopping, so the message gives the full number: 1, 3, 2, 2.5 counts one value.
        int not_increasing = 0;
        double before = 0.0;
        for (int i = 1; i <= tv.count; ++i) {
            if (lists.TSTEP[at(i)] <= before) ++not_increasing;
            before = lists.TSTEP[at(i)];
        }
        if (not_increasing > 0) {
            report(state, common::format_line(kTimeVectorFormat, {not_increasing}));
            wait_for_enter();
            common::stop_run(common::EXIT_ERROR);
        }
        if (w.IMODUS >= 0) {
            for (int i = 1; i <= tv.count; ++i) lists.TSTEP[at(i)] *= SECONDS_PER_DAY;
        }
        lists.time_values = tv.count;
    }
};

}  // namespace

// Expects d, e and nstress as ZEITZAEHL gives them. The order matters: months() settles the month
// limits first, the critical data must be in place before finish bounds the temperatures, and the
// time vector is checked in its original unit before it is converted. Job and state are converted
// in place, so the call is not repeatable on the same data.
void ZEITREGIME(State& state, JobValues& job, int d, int e, TimeRegimeLists& lists,
                std::span<const double> STOFFTAB, std::span<const double> FLUESSTAB,
                std::span<const int> block_codes) {
    // A list of codes too short to hold the entry counts as a block that was not read.
    const bool law_read = block_codes.size() > 27 && block_codes[27] > 0;
    const bool lak_read = block_codes.size() > 28 && block_codes[28] > 0;
    Regime r{state, job, lists, d, e};
    r.months();
    state.ewscom.TKRIT = kCriticalT;
    state.ewscom.PKRIT = kCriticalP;
    std::fill(lists.TSTEP.begin(), lists.TSTEP.end(), 0.0);
    if (!r.monthly) {
        r.value_by_value();
    } else {
        r.monthly_periods(law_read, lak_read);
    }
    r.finish(STOFFTAB, FLUESSTAB);
    r.check_time_vector();
    state.ewscom.TSPITZE = peak_time_in_year(state.ewscom.TSPITZE);
}

// Brings a time from the job's start into one year and into seconds: 400 days become 35 days or
// 3024000 s. Values below 365 are just converted.
double peak_time_in_year(double days) {
    if (days >= 365.0) {
        int reductions = 0;
        while (!(days > 0.0 && days < 365.0)) {
            days -= 365.0;
            // An exact multiple of 365 steps over zero and would go on falling, since the loop
            // wants a value above 0; the limit ends it with 0.
            if (++reductions > 1000) {
                days = 0.0;
                break;
            }
        }
    }
    return days * SECONDS_PER_DAY;
}

}  // namespace calvex
