// ERGWASSERR. The row layouts are those of technology u's water tables.
#include "calvex/ringpipe/ring_pipe_tables.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "calvex/jobinput/dialog_console.h"
#include "calvex/utube/result_formats.h"
#include "common/console.h"
#include "common/constants.h"
#include "common/edit_format.h"
#include "common/paths.h"
#include "common/stop.h"

namespace calvex::ringpipe {

namespace {

namespace console = common::console;

// Formats one reported step into rows for the console and the result files. ERGWASSERR writes the
// headers at step 1, then builds its rows through row(): a day line from the SUM fields of the
// record at a day end, a step line from the caller's values, and a monthly line from differences
// against the previous month. The record carries TWINR, WMONVOR and TMONVOR from call to call, so
// steps must arrive in time order.
constexpr std::string_view kHeader =
    "(3X,A6,2X,'  Druck,bar  Pgeoth    P-wp     P-total,kW T-kopf  T-Vorlauf,°C',"
    "' P-kaelte,kW Qspül,l/s  W-total W-erdreich W-Kaelte,MWh FRO-max   RW-1K,m',"
    "'    W-wp,MWh  Arbzahl-tot Arbz-Wae  FRO-GOK,m, Prim-JAZ')";
constexpr std::string_view kLabel = "Zeit,d";
constexpr double kYear = 31536000.0;

// The order of the values must follow the columns of kHeader. Only powers and energies take the
// factor N; pressure, temperatures, circulation, radii and seasonal factors hold for the whole
// field.
std::vector<common::FVal> row(double days, const RingStepValues& v, double N) {
    return {days,          v.pressure,  v.Pgeoth * N, v.Pwp * N,     v.Ptotal * N,
            v.Tkopf,       v.Tvorlauf,  v.Pkaelte * N, v.Qspuel,     v.Wtotal * N,
            v.Werd * N,    v.Wkaelte * N, v.FROmax,   v.RW1K,        v.Wwp * N,
            v.ARBZTOT,     v.ARBZWAE,   v.FROGOK,     v.PRIMJAZ};
}

}  // namespace

void ERGWASSERR(State& state, const RingStepPlace& s, const RingStepValues& v,
                std::string& job_path) {
    EWSCOMR& r = state.ewscomr;
    common::UnitTable& units = state.units;
    r.SEKTAG = common::SECONDS_PER_DAY;
    // A probe count of 0 or less counts as one, so the rows never turn to zero.
    const double N = std::max(1, r.NSONDEN);
    const double days = s.time / r.SEKTAG;
    console::write_line();
    console::write_formatted(kHeader, {kLabel});
    if (s.ITZEIT == 1) {
        if (r.iprint == 1 || r.iprint == 2) {
            units.write(UNIT_RING_ALLE, kHeader, {kLabel});
            units.write(UNIT_RING_TAG, kHeader, {kLabel});
            if (r.IURESR > 0) units.write(r.IURESR, kHeader, {kLabel});
        }
        const std::string plant = state.TEXTTAB.empty() ? "" : state.TEXTTAB[0];
        units.write(UNIT_RING_DAT, "(A80)", {common::fixed_length(plant, 80)});
        units.write_record(UNIT_RING_DAT, "");
        units.write(UNIT_RING_DAT, kEvaporatorHeader, {kLabel});
        // LJOBR counts from 1. The path is padded first because replace() throws when the position
        // lies beyond the end: LJOBR = 5 gives index 4 and a length of at least 8.
        const std::size_t at = static_cast<std::size_t>(std::max(r.LJOBR - 1, 0));
        if (job_path.size() < at + 4) job_path.resize(at + 4, ' ');
        job_path.replace(at, 4, "    ");
        units.write(UNIT_RING_KUM, kMonthlyHeader, {kLabel});
    }
    // Only powers, temperatures and circulation come from the SUM fields, which must be filled
    // before this call; energies, radii and factors stay those of the step.
    if (s.day_end <= 0) {
        RingStepValues d = v;
        d.Pgeoth = r.SUMPGEO;
        d.Pwp = r.SUMPWP;
        d.Ptotal = r.SUMPTOT;
        d.Tkopf = r.SUMTKOPF2;
        d.Tvorlauf = r.SUMTVORL;
        d.Pkaelte = r.SUMPKAELT;
        d.Qspuel = r.SUMQSPUEL;
        const std::vector<common::FVal> line = row(days, d, N);
        units.write(UNIT_RING_TAG, kWaterRow, line);
        // TWINR moves on by 365 days only after a match within 0.01 s, so one missed time ends the
        // yearly lines.
        if (r.IURESR > 0 && std::abs(s.time - r.TWINR) < 0.01) {
            units.write(r.IURESR, kWaterRow, line);
            r.TWINR += kYear;
        }
    }
    const std::vector<common::FVal> line = row(days, v, N);
    units.write(UNIT_RING_ALLE, kWaterRow, line);
    console::write_formatted(kWaterRow, line);
    if (r.iprint < 1 || r.iprint > 4) {
        console::write_line(kIprintError);
        wait_for_enter();
        common::stop_run(common::EXIT_ERROR);
    }
    if (s.KSCHR >= s.period_steps && s.day_end <= 0 && s.month >= 1 && s.month <= 12) {
        const double S = month_scale(s.month, days - r.TMONVOR) * N;
        units.write(UNIT_RING_KUM, kMonthlyRow,
                    {days, s.month, (v.Wtotal - r.WMONVOR[0]) * S, (v.Werd - r.WMONVOR[1]) * S,
                     (v.Wkaelte - r.WMONVOR[2]) * S, (v.Wwp - r.WMONVOR[3]) * S, r.SUMTKOPF,
                     r.SUMTKOPF2});
        // The baseline stays per probe and moves only when a line is written; energy of a period
        // without a line enters the next one.
        r.WMONVOR = {v.Wtotal, v.Werd, v.Wkaelte, v.Wwp};
        r.TMONVOR = days;
    }
}

}  // namespace calvex::ringpipe
