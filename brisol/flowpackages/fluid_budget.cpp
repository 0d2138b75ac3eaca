// FLUIDBUDGET and TIMESUMMARY.
#include "brisol/flowpackages/fluid_budget.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

#include "brisol/model/listing.h"
#include "common/console.h"
#include "common/edit_format.h"

namespace brisol {

namespace {

// Prints the mass budget of a time step and its time summary. FLUIDBUDGET sums the terms once,
// prints one table layout twice (rates first, then cumulative masses), tests the rates for
// imbalance and appends a row to the unit FLOWRATEUNIT. In BILVAL, columns 0 and 1 are the
// cumulative masses in and out, 2 and 3 the rates in and out; sums, tables and row all rely on
// this order. The caller's HEADERFLAG carries the header state from step to step. TIMESUMMARY uses
// none of this and only converts three times.
constexpr std::string_view RATE_HEAD =
    "(11X,'TIME STEP FLUID MASS budget for entire model',' after STEP ',I8,', TIME STEP ',I5,"
    "' IN STRESS PERIOD ',I3)";
constexpr std::string_view CUM_HEAD =
    "(21X,'TOTAL FLUID MASS budget for entire model',' after STEP ',I8,', TIME STEP ',I5,"
    "' in STRESS PERIOD ',I3)";
constexpr std::string_view TERM = "(37X,A16,': ',1PE15.7,13X,1PE15.7)";
constexpr std::string_view TOTAL = "(30X,'                [TOTAL]: ',1PE15.7,13X,1PE15.7)";
constexpr std::string_view NET = "(40X,'                  NET (IN - OUT): ',1PE15.7)";
constexpr std::string_view DISCREPANCY = "(40X,'           DISCREPANCY (PERCENT): ',G11.3)";
constexpr std::string_view UNBALANCED =
    "(' WARNING: time step',I5,' of stress period',I4,' not balanced, fluid mass discrepancy',"
    "' (PERCENT):',G11.3,' !')";
// Rate discrepancy (percent) above which a step is reported as not balanced.
constexpr double UNBALANCED_PERCENT = 1.0;
// A step's imbalance (in - out) is round-off, not reported, while it stays
// within this share of the run's mean throughput (cumulative in + out over
// twice the elapsed time) or within the absolute floor in kg/s.
constexpr double UNBALANCED_RUN_SHARE = 1.0e-6;
// FLUIDBUDGET multiplies this by SECPERUNIT, because the rates are per model time unit: with 86400
// seconds per unit the floor is 8.64e-5 kg per unit.
constexpr double UNBALANCED_FLOOR_KG_PER_S = 1.0e-9;
constexpr std::string_view FLOWRATE_TITLE =
    "(1X,' mass-flowrate (kg/time):  in   -  out  *** TOTAL CUMULATIVE MASS (kg):  IN  - OUT')";
// A name takes 28 columns, the width of one in/out pair in FLOWRATE_ROW (2 x 14). The repeat
// counts cover 20 terms: 40 = 2 x 20 names, 81 = 1 + 4 x 20 values.
constexpr std::string_view FLOWRATE_NAMES = "(6X,'time',2X,40(6X,A16,6X))";
constexpr std::string_view FLOWRATE_ROW = "(81(1PE12.5,2X))";
constexpr std::string_view SUMMARY_HEAD =
    "(10X,'TIME SUMMARY AT END OF TIME STEP',I5,' IN STRESS PERIOD',I3)";
constexpr std::string_view SUMMARY_PLAIN = "(21X,A,G15.6)";
constexpr std::string_view SUMMARY_TABLE =
    "(27X,'    SECONDS        MINUTES         HOURS',10X,'DAYS           YEARS'/27X,75('-'))";
constexpr std::string_view SUMMARY_ROW = "(1X,A21,5X,5G15.6)";
constexpr std::string_view EXPENSE =
    "(' Total expense (unknowns*solveriterations+coeff.), P= ',1PD14.7,', C= ',1PD14.7)";

// Difference in percent of the mean of in and out: 110 in and 90 out give 100 * 20 / 100 = 20.
// With one side 0 the result is 200 or -200. A sum of 0 returns 0 instead of dividing by it.
double discrepancy(double in, double out) {
    return in + out > 0.0 ? 100.0 * (in - out) / (0.5 * (in + out)) : 0.0;
}

}  // namespace

void FLUIDBUDGET(State& st, int IOUT, int NBIL, const std::array<std::string, 20>& BILNAM,
                 const std::array<std::array<double, 4>, 20>& BILVAL, int KSTP, int KPER,
                 int ISTEP, double TOTIM, int& HEADERFLAG) {
    // NBIL is one more than the number of terms, so with NBIL of 1 or less nothing is written and
    // HEADERFLAG stays as it was. The arrays hold 20 terms, which limits NBIL to 21.
    const int n = NBIL - 1;
    if (n < 1) return;
    double RIN = 0.0, ROUT = 0.0, CIN = 0.0, COUT = 0.0;
    for (int t = 0; t < n; ++t) {
        CIN += BILVAL[std::size_t(t)][0];
        COUT += BILVAL[std::size_t(t)][1];
        RIN += BILVAL[std::size_t(t)][2];
        ROUT += BILVAL[std::size_t(t)][3];
    }
    auto out = [&](const std::string& record) { write_listing(st, IOUT, record); };
    const std::string rule77 = std::string(21, ' ') + std::string(77, '-');
    // The dashes start in columns 55 and 84, over the values that TERM prints in columns 56 to 70
    // and 84 to 98.
    const std::string underline =
        std::string(54, ' ') + std::string(16, '-') + std::string(13, ' ') + std::string(16, '-');
    // Prints one complete table; vin and vout pick the BILVAL columns of the terms, and in and
    // outv must be the sums of those same columns.
    auto part = [&](std::string_view head, const char* captions, int vin, int vout, double in,
                    double outv) {
        out("");
        out("");
        out(common::format_line(head, {ISTEP, KSTP, KPER}));
        out(rule77);
        out("");
        out(captions);
        out(underline);
        for (int t = 0; t < n; ++t)
            out(common::format_line(TERM, {BILNAM[std::size_t(t)],
                                           BILVAL[std::size_t(t)][std::size_t(vin)],
                                           BILVAL[std::size_t(t)][std::size_t(vout)]}));
        out(std::string(28, ' ') + std::string(75, '-'));
        out(common::format_line(TOTAL, {in, outv}));
        out("");
        out(common::format_line(NET, {in - outv}));
        out(common::format_line(DISCREPANCY, {discrepancy(in, outv)}));
        out("");
    };
    const std::string rate_caps =
        std::string(58, ' ') + "IN [kg/time]" + std::string(17, ' ') + "OUT [kg/time]";
    const std::string cum_caps = std::string(58, ' ') + "IN [kg]" + std::string(22, ' ') + "OUT [kg]";
    part(RATE_HEAD, rate_caps.c_str(), 2, 3, RIN, ROUT);
    part(CUM_HEAD, cum_caps.c_str(), 0, 1, CIN, COUT);
    // A step whose rates do not balance after its flow solution is named,
    // unless its imbalance is round-off against the run's throughput or the
    // floor (a model at rest balances flows of 1e-14 to a few per cent).
    const double rate_discrepancy = discrepancy(RIN, ROUT);
    // Mean of the cumulative in and out per time unit: 600 in and 400 out over 10 units give 50,
    // so an imbalance up to 5e-5 counts as round-off. At time 0 only the floor remains.
    const double run_rate = TOTIM > 0.0 ? 0.5 * (CIN + COUT) / TOTIM : 0.0;
    const double noise = std::max(UNBALANCED_RUN_SHARE * run_rate,
                                  UNBALANCED_FLOOR_KG_PER_S * st.STEUERCOM.SECPERUNIT);
    // Both tests must hold: the percentage alone would flag tiny flows, the absolute difference
    // alone would flag large flows that balance well.
    if (std::abs(rate_discrepancy) > UNBALANCED_PERCENT && std::abs(RIN - ROUT) > noise) {
        const std::string warning = common::format_line(UNBALANCED, {KSTP, KPER, rate_discrepancy});
        common::console::write_line(warning);
        out(warning);
    }

    const int unit = st.BILANZCOM.FLOWRATEUNIT;
    if (HEADERFLAG == 0) {
        st.units.write(unit, FLOWRATE_TITLE, std::span<const common::FVal>{});
        std::vector<common::FVal> names;
        // The names appear twice because the row lists the rate pairs of all terms first and then
        // their cumulative pairs, in the same term order.
        for (int pass = 0; pass < 2; ++pass)
            for (int t = 0; t < n; ++t) names.emplace_back(BILNAM[std::size_t(t)]);
        st.units.write(unit, FLOWRATE_NAMES, names);
        HEADERFLAG = -1;
    }
    // The row holds all 4 n values of the n terms.
    std::vector<common::FVal> row;
    row.reserve(std::size_t(1 + 4 * n));
    // The order must match the header: time, rate pairs, cumulative pairs. Three terms give 1 + 12
    // = 13 values.
    row.emplace_back(TOTIM);
    for (int t = 0; t < n; ++t) {
        row.emplace_back(BILVAL[std::size_t(t)][2]);
        row.emplace_back(BILVAL[std::size_t(t)][3]);
    }
    for (int t = 0; t < n; ++t) {
        row.emplace_back(BILVAL[std::size_t(t)][0]);
        row.emplace_back(BILVAL[std::size_t(t)][1]);
    }
    st.units.write(unit, FLOWRATE_ROW, row);
}

void TIMESUMMARY(State& st, int KSTP, int KPER, double DELT, double PERTIM, double TOTIM,
                 int ITMUNI, int IOUT, double EXPENSEP, double EXPENSEC) {
    auto out = [&](const std::string& record) { write_listing(st, IOUT, record); };
    out("0");
    out("");
    out("");
    out(common::format_line(SUMMARY_HEAD, {KSTP, KPER}));
    const char* captions[3] = {"     TIME STEP LENGTH", "   STRESS PERIOD TIME",
                               "TOTAL SIMULATION TIME"};
    const double times[3] = {DELT, PERTIM, TOTIM};
    // Without a known time unit there is no factor to convert with, so the times are printed as
    // they are and the expense line is left out.
    if (ITMUNI < 1 || ITMUNI > 5) {
        for (int r = 0; r < 3; ++r)
            out(common::format_line(SUMMARY_PLAIN, {std::string(captions[r]) + " =", times[r]}));
        return;
    }
    // Seconds per unit for ITMUNI 1 to 5: second, minute, hour, day and year. The year has 365.25
    // days, as in the division below, so a time in years comes back unchanged. For ITMUNI 4 a time
    // of 2 gives 172800 s, 2880 min, 48 h and 2 days.
    const double factor[5] = {1.0, 60.0, 3600.0, 86400.0, 31557600.0};
    // The slash in SUMMARY_TABLE makes two records, captions and rule, which are written one by
    // one.
    for (const std::string& r : common::format_records(SUMMARY_TABLE, {})) out(r);
    for (int r = 0; r < 3; ++r) {
        const double s = times[r] * factor[ITMUNI - 1];
        const double mi = s / 60.0, h = mi / 60.0, d = h / 24.0, y = d / 365.25;
        out(common::format_line(SUMMARY_ROW, {captions[r], s, mi, h, d, y}));
    }
    out(common::format_line(EXPENSE, {EXPENSEP, EXPENSEC}));
}

}  // namespace brisol
