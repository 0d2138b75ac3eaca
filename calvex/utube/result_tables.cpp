// The result tables of technology u: ERGWASSER (water or brine circulation),
// ERGDIREKT (refrigerant probes), the thermal-response comparison TRTSUMME,
// the monthly table <job>.kum and the yearly rows of <job>.win.
#include <algorithm>
#include <array>
#include <cmath>
#include <variant>
#include <vector>

#include "calvex/jobinput/dialog_console.h"
#include "calvex/jobinput/fluid_properties.h"
#include "calvex/utube/result_formats.h"
#include "calvex/utube/step_results.h"
#include "common/console.h"
#include "common/constants.h"
#include "common/edit_format.h"
#include "common/stop.h"

namespace calvex {
using common::SECONDS_PER_DAY;

namespace {

namespace console = common::console;

// The single A6 field takes Table::label(), whose two possible texts both have six characters, so
// the columns after it keep their place.
constexpr std::string_view kWaterHeader =
    "(3X,A6,2X,'  Druck,bar  Pgeoth    P-wp     P-total,kW T-kopf  T-Vorlauf,°C',"
    "' P-kaelte,kW Qzirk,l/s  W-total W-erdreich W-Kaelte,MWh FRO-max   RW-1K,m',"
    "'    W-wp,MWh  Arbzahl-tot Arbz-Wae  FRO-GOK,m, Prim-JAZ')";
constexpr std::string_view kDirect1Header =
    "(3X,A6,2X,'  Pdampf,bar Qdampf,kg/s Pgeoth','    P-wp   P-total,kW T-kopf  T-Vorlauf,°C',"
    "' Pgeo-pot,kW Ausl,% ','  W-total   W-erdreich W-Kaelte,MWh FRO-max RW-1K,m',"
    "'   W-wp,MWh  Arbzahl-tot Arbz-Wae  FRO-GOK,m, Prim-JAZ')";
// Takes the 20 values of direct_values without cooling: 1 + 9 + 3 + 2 + 1 + 4. A value added there
// needs a descriptor here and a heading in kDirect1Header.
constexpr std::string_view kDirect1Row =
    "(1P,E12.5,1X,9(E9.2,1X),3(E11.4,1X),2(E8.2,1X),E11.4,1X,4(E8.2,1X))";
constexpr std::string_view kDirect1ConsoleHeader =
    "(3X,A6,2X,'  Pdampf,bar Qdampf,kg/s Pgeoth','    P-wp   P-total,kW T-kopf  T-Vorlauf,°C',"
    "' Pgeo-pot,kW Ausl,% ','   W-total   W-Kaelte,MWh FRO-max,m')";
// 13 values: the first 10 of the file row, then two energies and FRO_max.
constexpr std::string_view kDirect1ConsoleRow = "(1P,E12.5,1X,9(E9.2,1X),2(E11.4,1X),E8.2)";
constexpr std::string_view kDirect2Header =
    "(3X,A6,2X,'  Pdampf,bar Qdampf,kg/s Pgeoth','    P-wp   P-total,kW T-kopf  T-Vorlauf,°C',"
    "' P-kaelte,kW TWkopf Qtirk,l/s ','  Ausl,% ',"
    "'  W-total   W-erdreich W-Kaelte,MWh FRO-max RW-1K,m',"
    "'  W-wp,MWh  Arbzahl-tot Arbz-Wae  FRO-GOK,m, Prim-JAZ')";
// Takes the 22 values of direct_values with cooling, two more than kDirect1Row because three
// cooling values replace Pgeopot.
constexpr std::string_view kDirect2Row =
    "(1P,E12.5,1X,11(E9.2,1X),3(E11.4,1X),2(E8.2,1X),E11.4,1X,4(E8.2,1X))";
constexpr std::string_view kDirect2ConsoleHeader =
    "(3X,A6,2X,'  Pdampf,bar Qdampf,kg/s Pgeoth','    P-wp   P-total,kW  T-kopf T-Vorlauf,°C',"
    "' P-kaelte,kW TWkopf Qzirk,l/s ','  Ausl,% ','  W-total   W-Kaelte,MWh FRO-max,m')";
constexpr std::string_view kDirect2ConsoleRow = "(1P,E12.5,1X,11(E9.2,1X),2(E11.4,1X),E8.2)";
constexpr std::string_view kResponseHeader =
    "(3X,A6,2X,'   T-Out-sim   T-Out-mess  T-Input,°C  P-sim.,kW   P-Mess,kW  Spuelrate,kg/s')";
// TRTSUMME passes seven values, so output ends within the repeated E11.4 group and its last three
// places stay unused.
constexpr std::string_view kResponseRow = "(1P,E12.5,1X,3(E10.3,2X),6(E11.4,1X))";
constexpr std::string_view kResponseSummary =
    "(/,/,' mittl.Temperatur-Fehler= ',1P,E10.3,' °C, treibende T-Diff.= ',E10.3,"
    "' °C, proz.Fehler= ',E10.3,' %',/,' mittl. Leistungs-Fehler= ',E10.3,"
    "' kW, gemessene Leist. = ',E10.3,' kW, proz.Fehler= ',E10.3,' %',/)";
// One year of 365 days in seconds, the unit of StepPlace::time; leap days are not counted.
constexpr double kYear = 31536000.0;
constexpr int UNIT_WIN = 160;

// Bundles the references that the row writers of one call share. It is an aggregate: callers give
// the first five members, while e and units are bound from state and must therefore stay declared
// after it. It owns nothing, so results that outlast the call go into r or e.
struct Table {
    State& state;
    UTubeRun& run;
    UTubeArrays& a;
    ResultState& r;
    const StepPlace& s;
    EWSCOM& e = state.ewscom;
    common::UnitTable& units = state.units;

    bool response() const { return e.iprint == 4; }
    std::string_view label() const { return response() ? "t,sec." : "Zeit,d"; }
    // With iprint 4 the time stays in seconds; otherwise it becomes days, matching the unit that
    // label() prints.
    double time() const { return s.time / (response() ? 1.0 : SECONDS_PER_DAY); }
    // A probe count of zero or below counts as one, so that scaling by it cannot blank or negate
    // the results.
    double n() const { return static_cast<double>(std::max(1, e.NSONDEN)); }

    void both(int unit, std::string_view format, std::span<const common::FVal> v) {
        units.write(unit, format, v);
    }

    // The 19 values of a water row; powers and energies count all probes.
    std::array<common::FVal, 19> water_values(const ResultRow& w) const {
        const double N = n();
        // The order is that of kWaterRow and its heading. Powers and energies are multiplied by N;
        // pressure, temperatures, Qzirk, the FRO and RW lengths and the ratios are not. With 3
        // probes and Ptotal 2.0 the row shows 6.0.
        return {time(),          w.pressure,      w.Pgeoth * N,  w.Pwp * N,      w.Ptotal * N,
                w.Tkopf,         w.Tvorlauf,      w.Pkaelte * N, w.Qzirk,        r.W_total * N,
                r.W_erdreich * N, r.W_kaelte * N, r.FRO_max,     r.RW_1K,        r.W_wp * N,
                r.JAZ_total,     r.JAZ_heat,      r.FRO_GOK,     r.JAZ_primary};
    }

    // The console header of the tables, formatted once for the run.
    const std::string& console_header(std::string_view format) {
        // The format text alone is the key of the kept header. The label is not part of it, so the
        // line relies on iprint staying the same during a run.
        if (r.console_header.empty() || r.console_header_format != format) {
            r.console_header = common::format_line(format, {label()});
            r.console_header_format = format;
        }
        return r.console_header;
    }

    // The step row: formed once into the kept records, written to
    // <job>_alle.res and, without flushing, to the console.
    void step_row(std::string_view format, std::span<const common::FVal> v) {
        std::string_view row;
        // The comparison is by text, not by address. If water_row refuses the values, control
        // falls through to the general formatter below, which also serves other layouts.
        if (format == kWaterRow && water_row(v, row)) {
            units.write_record(UNIT_RESULTS_ALL, row);
            common::console::write_line_unflushed(row);
            return;
        }
        const std::size_t n = common::edit_format(format).write_into(v, r.records);
        // The loop follows the returned line count rather than the size of the kept records.
        for (std::size_t i = 0; i < n; ++i) {
            units.write_record(UNIT_RESULTS_ALL, r.records[i]);
            common::console::write_line_unflushed(r.records[i]);
        }
    }

    // The 19 values of a water row in kWaterRow's fields, through the kept
    // record of the rows (its fields formed anew only for values that print
    // otherwise), into `row` until the next row is formed. False when a
    // value is not a real.
    bool water_row(std::span<const common::FVal> v, std::string_view& row) {
        if (v.size() != kWaterRowFields.size()) return false;
        std::array<double, kWaterRowFields.size()> values;
        for (std::size_t i = 0; i < values.size(); ++i) {
            // get_if gives null when the variant holds another type, such as an integer; the
            // caller then formats the row the general way.
            const double* x = std::get_if<double>(&v[i].v);
            if (x == nullptr) return false;
            values[i] = *x;
        }
        row = r.water_record.write(values);
        return true;
    }

    // The values of a refrigerant row into `v`, which keeps its storage.
    std::span<const common::FVal> direct_values(const ResultRow& w, bool cooling,
                                                std::vector<common::FVal>& v) const {
        // The returned span views v, so it holds only until v is filled or changed again. The
        // cooling choice must match the row format: 8 + 3 + 1 + 10 = 22 values with cooling, 8 + 1
        // + 1 + 10 = 20 without.
        const double N = n();
        v.clear();
        for (double x : {time(), w.pressure, w.Qdampf * N, w.Pgeoth * N, w.Pwp * N, w.Ptotal * N,
                         w.Tkopf, w.Tvorlauf})
            v.emplace_back(x);
        if (cooling) {
            v.emplace_back(w.Pkaelte * N);
            v.emplace_back(w.TWkopf);
            v.emplace_back(w.Qzirk);
        } else {
            v.emplace_back(w.Pgeopot * N);
        }
        v.emplace_back(r.Ausl);
        for (double x : {r.W_total * N, r.W_erdreich * N, r.W_kaelte * N, r.FRO_max, r.RW_1K,
                         r.W_wp * N, r.JAZ_total, r.JAZ_heat, r.FRO_GOK, r.JAZ_primary})
            v.emplace_back(x);
        return v;
    }
    // Kept from step to step, so that the rows are written without allocating.
    static std::vector<common::FVal>& row_values() {
        thread_local std::vector<common::FVal> v;
        return v;
    }
    // A second buffer is needed because the console row is copied from a span over row_values();
    // assigning a vector from its own elements is not allowed.
    static std::vector<common::FVal>& console_values() {
        thread_local std::vector<common::FVal> v;
        return v;
    }

    [[noreturn]] void iprint_error() {
        console::write_line(kIprintError);
        wait_for_enter();
        common::stop_run(common::EXIT_ERROR);
    }

    // Acts on the first step only. The flag tables governs just the column headings of the result
    // files; the day table and monthly table get theirs in either case.
    void first_step_files(std::string_view header, bool tables) {
        if (s.ISTEP != 1) return;
        if (tables) {
            units.write(UNIT_RESULTS_ALL, header, {label()});
            units.write(UNIT_RESULTS_TAG, header, {label()});
            if (e.IURES > 0 && e.iprint != 4) units.write(e.IURES, header, {label()});
        }
        const std::string plant = state.TEXTTAB.empty() ? "" : state.TEXTTAB[0];
        units.write(UNIT_RESULTS_DAT, "(A80)", {plant});
        units.write_record(UNIT_RESULTS_DAT, "");
        units.write(UNIT_RESULTS_DAT, kEvaporatorHeader, {label()});
        std::string& job = state.job_name;
        // Blanks four characters of the job name in place, from the zero-based position LJOB - 5:
        // LJOB 12 clears positions 7 to 10. An LJOB of 5 or less starts at 0. The name is
        // lengthened first if too short, since replace throws for a start beyond the end, and
        // later readers of state.job_name see the blanks.
        const std::size_t at = static_cast<std::size_t>(std::max(0, e.LJOB - 5));
        if (job.size() < at + 4) job.resize(at + 4, ' ');
        job.replace(at, 4, "    ");
        units.write(UNIT_RESULTS_KUM, kMonthlyHeader, {label()});
    }

    // Writes only when NREST has run down to zero or below. A water row is formed once and the
    // same text goes to both units; it views the kept record, so no other water row may be formed
    // before the writes are done.
    void interval_rows(std::string_view format, std::span<const common::FVal> v) {
        if (s.NREST > 0) return;
        std::string_view row;
        const bool kept = format == kWaterRow && water_row(v, row);
        const auto write = [&](int unit) {
            if (kept) {
                units.write_record(unit, row);
            } else {
                units.write(unit, format, v);
            }
        };
        write(UNIT_RESULTS_TAG);
        // The step must end within 0.01 s of the mark, and the mark advances only on such a hit.
        // With the mark at 31536000, a time of 31536000.004 writes the row and moves the mark to
        // 63072000.
        if (e.IURES > 0 && std::abs(s.time - r.next_year_mark) <= 0.01) {
            write(e.IURES);
            r.next_year_mark += kYear;
        }
    }

    void vertical_conductance() {
        // If one of these conditions fails, LVERT keeps its earlier value instead of being reset.
        if (!(e.IKM3 > 0 && e.IKM3 == e.NSAEUL && e.QIST > 0.0 && e.NVERT < 0)) return;
        const int cells = e.kmai[static_cast<std::size_t>(e.IKM3 - 1)];
        // Finds the lowest temperature in the first part of column IKM3, starting from Tkopf, and
        // the highest in the rest. With 10 cells, j = 1 to 4 feed low and 5 to 10 feed high.
        double low = r.step.Tkopf, high = -1e10;
        for (int j = 1; j <= cells; ++j) {
            const double t = a.TEMP[a.cell(e.IKM3, j)];
            if (j < cells / 2) low = std::min(low, t);
            else high = std::max(high, t);
        }
        // For QIST 2, high 14 and low 10 this gives 500. Without a positive difference it gives 0,
        // which also avoids a division by zero.
        e.LVERT = high > low ? 1000.0 * e.QIST / (high - low) : 0.0;
    }

    void monthly_row() {
        if (s.JSTEP != s.period_steps || s.NREST > 0) return;
        // The months of the periods are read from behind the first nstress entries: nstress 12 and
        // KPER 3 give index 14. An index past the end counts as month 0.
        const std::size_t i = static_cast<std::size_t>(e.nstress + s.KPER - 1);
        const int month = i < a.JAHRMONAT.size() ? a.JAHRMONAT[i] : 0;
        // Leaving here does not move the month marks, so the next row that is written covers this
        // period's energy and time as well.
        if (month < 1 || month > 12) return;
        // Joins the short-month scale and the probe count. April with 15 days elapsed scales by 30
        // / 15 = 2; with 3 probes F is 6, and an energy gain of 4 prints as 24.
        const double F = month_scale(month, (s.time - r.month_time) / SECONDS_PER_DAY) * n();
        const std::array<double, 4> now{r.W_total, r.W_erdreich, r.W_kaelte, r.W_wp};
        units.write(UNIT_RESULTS_KUM, kMonthlyRow,
                    {time(), month, (now[0] - r.month_energy[0]) * F,
                     (now[1] - r.month_energy[1]) * F, (now[2] - r.month_energy[2]) * F,
                     (now[3] - r.month_energy[3]) * F, r.interval.Tkopf, r.interval.TWkopf});
        // The unscaled totals are kept, so the stretching of a short month does not leak into the
        // next difference.
        r.month_energy = now;
        r.month_time = s.time;
    }
};

}  // namespace

// Sets the simulated head temperature against the values of stress columns 3 to 5, writes one row
// per call and, after the last step of the last period, the summary. The sums build up in
// r.TRTSUMME across calls, so r must persist through the run.
void TRTSUMME(State& state, UTubeRun& run, ResultState& r, const StepPlace& s) {
    EWSCOM& e = state.ewscom;
    const JobValues& job = run.job;
    const double Tin = job.stress(s.KPER, 3), Tout = job.stress(s.KPER, 4);
    const double flow = job.stress(s.KPER, 5), Tsim = r.step.Tkopf;
    double Psim = 0.0, Pmeas = 0.0;
    // An entry of exactly 999.99 leaves both powers at 0 and adds nothing to the sums; the row is
    // still written.
    if (Tout != 999.99) {
        auto cp = [&](double t) { return STOFFE(state, 3, t, run.FLUESSTAB); };
        Psim = (cp(Tsim) + cp(Tin)) / 2.0 * (Tsim - Tout) * flow / 1000.0;
        // The property is averaged over both end temperatures. With 4000 at each end, a difference
        // of 5 and a flow of 0.5 the result is 10.
        Pmeas = (cp(Tout) + cp(Tin)) / 2.0 * (Tout - Tin) * flow / 1000.0;
        // Only the last step of a period is summed, so a period counts once however many steps it
        // has.
        if (s.JSTEP >= s.period_steps) {
            r.TRTSUMME[0] += (Tsim - Tout) * (Tsim - Tout);
            r.TRTSUMME[1] += (Tin - Tout) * (Tin - Tout);
            r.TRTSUMME[2] += Psim * Psim;
            r.TRTSUMME[3] += Pmeas * Pmeas;
        }
    }
    // The named list keeps its backing array alive to the end of the function, which the span
    // taken from it below needs. Time is written in seconds here, without Table::time().
    const std::initializer_list<common::FVal> row{s.time, Tsim, Tout, Tin, Psim, Pmeas, flow};
    if (s.NREST <= 0) state.units.write(UNIT_RESULTS_TAG, kResponseRow, row);
    state.units.write(UNIT_RESULTS_ALL, kResponseRow, row);
    const std::size_t lines =
        common::edit_format(kResponseRow)
            .write_into(std::span<const common::FVal>(row.begin(), row.size()), r.records);
    for (std::size_t i = 0; i < lines; ++i) common::console::write_line_unflushed(r.records[i]);
    if (s.KPER >= e.nstress && s.JSTEP >= s.period_steps) {
        const double N = std::max(1, e.nstress);
        std::array<double, 4> q{};
        // Root mean square over the periods: differences of 3 and 4 in two periods give sqrt(25 /
        // 2), about 3.54.
        for (std::size_t i = 0; i < 4; ++i) q[i] = std::sqrt(r.TRTSUMME[i] / N);
        // The floor keeps the percentages finite when a reference sum is zero.
        q[1] = std::max(q[1], 1e-12);
        q[3] = std::max(q[3], 1e-12);
        // From here on r.TRTSUMME holds the means, no longer running sums, so nothing may be added
        // to it afterwards.
        r.TRTSUMME = q;
        const std::initializer_list<common::FVal> v{q[0], q[1], q[0] / q[1] * 100.0,
                                                    q[2], q[3], q[2] / q[3] * 100.0};
        common::console::write_formatted(kResponseSummary, v);
        state.units.write(UNIT_RESULTS_ALL, kResponseSummary, v);
        state.units.write(UNIT_RESULTS_TAG, kResponseSummary, v);
    }
}

void ERGWASSER(State& state, UTubeRun& run, UTubeArrays& a, ResultState& r, const StepPlace& s) {
    Table t{state, run, a, r, s};
    const int iprint = state.ewscom.iprint;
    if (iprint < 1 || iprint > 4) t.iprint_error();
    console::write_line_unflushed(t.console_header(kWaterHeader));
    t.first_step_files(kWaterHeader, iprint != 3);
    // Both rows share one kept record, so the interval row must be written out before step_row
    // forms the next. The temporary arrays live until the end of each call, long enough for the
    // spans.
    t.interval_rows(kWaterRow, t.water_values(r.interval));
    t.step_row(kWaterRow, t.water_values(r.step));
    if (iprint == 4) TRTSUMME(state, run, r, s);
    t.vertical_conductance();
    t.monthly_row();
}

void ERGDIREKT(State& state, UTubeRun& run, UTubeArrays& a, ResultState& r, const StepPlace& s) {
    Table t{state, run, a, r, s};
    const int iprint = state.ewscom.iprint;
    // Unlike ERGWASSER, this table has no level 3 and stops on it.
    if (iprint != 1 && iprint != 2 && iprint != 4) t.iprint_error();
    const bool cooling = iprint == 2;
    if (iprint == 4) {
        console::write_line_unflushed(t.console_header(kResponseHeader));
        t.first_step_files(kResponseHeader, true);
        // At level 4 the comparison row replaces the refrigerant row, whereas ERGWASSER writes it
        // in addition to its own.
        TRTSUMME(state, run, r, s);
    } else {
        console::write_line_unflushed(
            t.console_header(cooling ? kDirect2ConsoleHeader : kDirect1ConsoleHeader));
        t.first_step_files(cooling ? kDirect2Header : kDirect1Header, true);
        const std::string_view format = cooling ? kDirect2Row : kDirect1Row;
        t.interval_rows(format, t.direct_values(r.interval, cooling, Table::row_values()));
        // Refills the buffer that the interval row used, which is why that row has to be written
        // first.
        const std::span<const common::FVal> row =
            t.direct_values(r.step, cooling, Table::row_values());
        state.units.write(UNIT_RESULTS_ALL, format, row);
        std::vector<common::FVal>& shown = Table::console_values();
        // Takes the values from the time up to Ausl, 12 with cooling and 10 without. The three
        // appended below bring the row to the 15 or 13 values of the console format, leaving out
        // W_erdreich and the later columns.
        shown.assign(row.begin(), row.begin() + (cooling ? 12 : 10));
        const double N = t.n();
        shown.emplace_back(r.W_total * N);
        shown.emplace_back(r.W_kaelte * N);
        shown.emplace_back(r.FRO_max);
        const std::size_t lines =
            common::edit_format(cooling ? kDirect2ConsoleRow : kDirect1ConsoleRow)
                .write_into(shown, r.records);
        for (std::size_t i = 0; i < lines; ++i) console::write_line_unflushed(r.records[i]);
    }
    t.vertical_conductance();
    t.monthly_row();
}

}  // namespace calvex
