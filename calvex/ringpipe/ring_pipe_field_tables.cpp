// AUSGDIAR and AUSGRZR. The scale factors of a window of one layer stay 1,
// since its aspect ratio has no height to divide by. The field name is a
// typed name in the job directory; a longer one than the question allows is
// refused and asked again. The Tecplot form passes IFAUS as the cell table.
#include "calvex/ringpipe/ring_pipe_field_tables.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "calvex/ringpipe/ring_pipe_arrays.h"
#include "calvex/jobinput/dialog_console.h"
#include "calvex/utube/field_output.h"
#include "common/console.h"
#include "common/edit_format.h"
#include "common/paths.h"

namespace calvex::ringpipe {

namespace {

// Stores a temperature field or the ring-space records after a period, asking at the console for
// form, file name and window. AUSGDIAR repeats these questions until the answer is n; a grid
// window goes to TECRZR for form t and to AUSGRZR otherwise, a record window to AUSGRZR. The two
// routines share the output unit in State: AUSGDIAR opens it for the text tables, AUSGRZR writes
// and closes it, so the next round can open it again. The short overload cuts the arrays of the
// run to the grid cells first.
constexpr std::string_view kTableFormat = "(1X,3(1P,E12.5,2X),3X,2(1P,E10.3,1X))";
constexpr std::string_view kRecordHeading = "  Radius,m        z,m         Daten";
constexpr std::string_view kRecordFormat = "(2(1P,E12.5,2X),2X,25(1P,E10.3,1X))";
constexpr std::string_view kFrostHeading = "     z,m        Aussenradius,m  Frostradius,m";
constexpr std::string_view kFrostFormat = "(3(1P,E10.3,6X))";

// Picks the stretch for a window whose ratio of radius to height is g. Later tests overwrite
// earlier ones, so their order from mild to extreme must stay: g = 0.03 passes the tests for 0.5,
// 0.1 and 0.05 and ends with c = 20, and g = 60 ends with d = 20. From 0.5 to 5 neither changes,
// so the caller must have set both beforehand.
void scales(double g, double& c, double& d) {
    if (g < 0.5) c = 2.0;
    if (g < double(0.1f)) c = 10.0;
    if (g < double(0.05f)) c = 20.0;
    if (g < double(0.01f)) c = 100.0;
    if (g < double(0.005f)) c = 200.0;
    if (g < double(0.001f)) c = 1000.0;
    if (g > 5.0) d = 2.0;
    if (g > 10.0) d = 10.0;
    if (g > 50.0) d = 20.0;
    if (g > 100.0) d = 100.0;
}

}  // namespace

// The bounds are one-based, inclusive and not checked here, so the caller must keep them inside
// the grid or the record values. The unit must be open on entry.
void AUSGRZR(State& state, std::span<const double> field, std::span<const double> RMITTE,
             std::span<const double> ZMITTE, int i1, int i2, int k1, int k2, int kind,
             std::span<const double> FLREC, int unit, double& c, double& d,
             std::span<const double> RAUSS) {
    const EWSCOMR& r = state.ewscomr;
    const GridIndex g(r);
    common::UnitTable& units = state.units;
    if (kind == 7) {
        // Turns one-based value, layer and space into a flat index: values vary fastest, then
        // layers, then spaces. With kma = 20, value 5 of layer 2 in space 3 lies at (2 * 20 + 1) *
        // FLREC_VALUES + 4.
        auto f = [&](int e, int k, int space) {
            return FLREC[(static_cast<std::size_t>(space - 1) * static_cast<std::size_t>(r.kma) +
                          static_cast<std::size_t>(k - 1)) *
                             FLREC_VALUES +
                         static_cast<std::size_t>(e - 1)];
        };
        // For kind 7 the two layer arguments carry the range of record values; the layers follow
        // from kmai below.
        const int j1 = k1, j2 = k2;
        bool headed = false;
        std::vector<common::FVal> values;
        for (int i = i1; i <= i2; ++i) {
            units.write_record(unit, "");
            // A space is written down to its own last layer, at most kma. One without layers still
            // leaves its blank line but does not use up the heading.
            const int n = std::min(r.kmai[static_cast<std::size_t>(i - 1)], r.kma);
            if (n <= 0) continue;
            if (!headed) units.write_record(unit, j1 == 25 ? kFrostHeading : kRecordHeading);
            headed = true;
            for (int k = 1; k <= n; ++k) {
                values.clear();
                if (j1 == 25) {
                    values.emplace_back(ZMITTE[g.depth(i, k)]);
                    values.emplace_back(RAUSS[g.cell(r.iringmax, k)] + f(2, k, r.iringmax));
                } else {
                    values.emplace_back(RMITTE[g.cell(i, k)]);
                    values.emplace_back(ZMITTE[g.depth(i, k)]);
                }
                // The full range 2 to 26 makes 25 numbers, just what kRecordFormat holds after
                // radius and depth, so it fits on one line.
                for (int j = j1; j <= j2; ++j) values.emplace_back(f(j, k, i));
                units.write(unit, j1 == 25 ? kFrostFormat : kRecordFormat, values);
            }
        }
        units.close(unit);
        return;
    }
    // Depths are negative downwards, so the difference from k1 to k2 is positive. A ring radius of
    // 2 m over 100 m gives 0.02, hence c = 20 while d stays as it was. Equal layers would divide
    // by zero.
    if (kind == 9 && k1 != k2)
        scales(RMITTE[g.cell(i2, 1)] / (ZMITTE[g.depth(i1, k1)] - ZMITTE[g.depth(i1, k2)]), c, d);
    bool first = true;
    for (int i = i1; i <= i2; ++i) {
        for (int k = k1; k <= k2; ++k) {
            const std::size_t x = g.cell(i, k);
            // Cells without a positive centre radius are left out; the negated test drops a NaN as
            // well.
            if (!(RMITTE[x] > 0.0)) continue;
            // The factors stand once, in the first record really written, so that a reader can
            // divide the scaled coordinates back. Tying them to the first cell of the window would
            // lose them when that cell is skipped.
            if (first) {
                units.write(unit, kTableFormat, {c * RMITTE[x], d * ZMITTE[x], field[x], c, d});
                first = false;
            } else {
                units.write(unit, kTableFormat, {c * RMITTE[x], d * ZMITTE[x], field[x]});
            }
        }
    }
    units.close(unit);
}

}  // namespace calvex::ringpipe

namespace calvex::ringpipe {

namespace {

namespace console = common::console;

constexpr std::string_view kFormTitleRz[] = {"Temperatur-Absenkung", "Temperatur, 2D (r,z)"};
constexpr std::string_view kWindowQuestion1 = " Input Radius-Nr.i (von,bis) und Schicht-Nr.k ";
constexpr std::string_view kWindowQuestion2 = " (von,bis): i1,i2,k1,k2 ? (ENTER = Maximalwerte)";
constexpr std::string_view kWindowError =
    " FEHLER in Bereichsdaten, (i= 1...ima, k=1...kma)     !";
constexpr std::string_view kRecordQuestion =
    " Input Ringraum-Radius-Nr.i (von,bis) und Parameter-Nr.j (von,bis):  i1,i2,j1,j2 ? "
    "(ENTER = Maximalwerte) ";
constexpr std::string_view kRecordError =
    " FEHLER in Ringraumdaten, (i= 1...iringmax, j=2...25)     !";
constexpr std::string_view kWaterCooling =
    "(8X,'Wasser-geschlossener Kreislauf ','mit Klimatisierung, Radius-Nr. =',I3,/,8X,"
    "'T-Klima-Vorlauf=',1P,E10.3,', T-Klima-Rücklauf=',1P,E10.3)";

// The meaning of the record values 2 to 26.
void write_legend(const EWSCOMR& r) {
    const std::vector<std::string> lines = {
        "",
        " INFO:  Bedeutung der Parameternummern j :",
        "     (2)  Wanddicke des Rohres, m",
        "     (3)  Wärmeleitfähigkeit des Rohrmaterials, W/(m K)",
        "     (4)  Absolutdruck, Pa",
        "     (5)  Temperatur, Grad C",
        "     (6)  Massenstrom Flüssigkeit, kg/s (abwärts=positiv)",
        "     (7)  Aussendurchmesser des Einzelrohres, m",
        "     (8)  Dampfstrom, kg/s (abwärts=positiv)",
        "     (9)  Wärmeübergangszahl-innen, W/(m2 K)",
        "     (10) Wärmeübergangszahl-aussen, W/(m2 K)",
        "     (11) oberer Elementerand, Dampf-Massenstrom, kg/s",
        "     (12) unterer Elementerand, Dampf-Massenstrom, kg/s",
        "     (13) Verhältnis Dampfstrom / Gesamtmassenstrom in der Zelle",
        "     (14) Wärme, W (Entzug negativ)",
        "     (15) Rohrmaterial außen, - Dichte, kg/m3",
        "     (16)                     - Spezifische Wärmekapazität, J/(kg K)",
        "     (17)                     - Wärmeleitfähigkeit, W/(m K)",
        "     (18) oberer Elementerand, Massenstrom Flüssigkeit, kg/s",
        "     (19) oberer Elementerand, Temperatur, Grad C",
        "     (20) oberer Elementerand, Druck, Pa absolut",
        "     (21) unterer Elementerand, Massenstrom Flüssigkeit, kg/s",
        "     (22) unterer Elementerand, Temperatur, Grad C",
        "     (23) unterer Elementerand, Druck, Pa absolut",
        "     (24) Materialcode",
        "     (25) mittlere Temperatur zwischen Raum iringmax und iringmax+1",
        "          (im äußersten Ringraum, i1 = i2 = " + common::format_line("(I2)", {r.iringmax}) +
            " gespeichert !)",
        "     (26) Frostradius in m (im ersten Ringraum, i1 = i2 = 1 gespeichert !)",
        "     (26) Kennradius (bei Kenntemperatur = " + common::format_line("(1P,E9.2)", {r.Tkenn}) +
            "°C), in m (im zweiten Ringraum, i1 = i2 = 2 gespeichert !)",
    };
    for (const std::string& line : lines) console::write_line(line);
}

}  // namespace

void AUSGDIAR(State& state, int KPER, std::span<double> field, std::span<const double> RAUSS,
              std::span<const double> RMITTE, std::span<const double> ZMITTE,
              std::span<const double> FLREC, std::span<const int> IFAUS,
              std::span<const int> IFRING, int kind, std::string_view job_path) {
    const EWSCOMR& r = state.ewscomr;
    common::UnitTable& units = state.units;
    const std::string_view title = kind == 7 ? "Ringraum" : kFormTitleRz[kind == 9 ? 1 : 0];
    auto f = [&](int e, int k, int space) {
        return FLREC[(static_cast<std::size_t>(space - 1) * static_cast<std::size_t>(r.kma) +
                      static_cast<std::size_t>(k - 1)) *
                         FLREC_VALUES +
                     static_cast<std::size_t>(e - 1)];
    };
    for (;;) {
        console::write_line();
        console::write_line(" Nächste Speicherung von " + common::fixed_length(title, 30));
        const char form = ask_field_form(KPER, kind);
        if (form == 'n') return;
        const std::string name = ask_field_name(r.IJOBANF, KPER, job_path);
        // Set anew each round, because scales() leaves them alone at moderate ratios and the
        // stretch of a former window would otherwise carry over.
        double c = 1.0, d = 1.0;
        std::array<int, 4> w{};
        if (kind != 7) {
            for (;;) {
                console::write_formatted(kInfoFormat, {r.ima, r.kma});
                console::write_formatted(kOuterSpaceFormat, {r.NKOL});
                console::write_formatted(kBottomFormat, {r.kmai[0]});
                console::write_line(kWindowQuestion1);
                console::write_line(kWindowQuestion2);
                // The full window is restored before each reading, so ENTER means the maximum even
                // after a refused answer. The chained test then keeps both ranges ascending and
                // inside the grid, on which the indices in AUSGRZR depend.
                w = {1, r.ima, 1, r.kma};
                const bool readable = read_field_window(w);
                if (readable && 1 <= w[0] && w[0] <= w[1] && w[1] <= r.ima && 1 <= w[2] &&
                    w[2] <= w[3] && w[3] <= r.kma)
                    break;
                if (readable) console::write_line(kWindowError);
                before_asking_again();
            }
            // TECRZR is handed the name along with the unit; only the text table needs the unit
            // opened here.
            if (form == 't') {
                TECRZR(state, name, UNIT_FIELD_OUTPUT, w[0], w[1], w[2], w[3], RMITTE, ZMITTE,
                       field, 0.0, IFAUS, kind, IFRING);
            } else {
                units.open_or_stop(UNIT_FIELD_OUTPUT, name, common::OpenStatus::replace);
                AUSGRZR(state, field, RMITTE, ZMITTE, w[0], w[1], w[2], w[3], kind, FLREC,
                        UNIT_FIELD_OUTPUT, c, d, RAUSS);
            }
            continue;
        }
        // Here the file is opened before the window is asked, outside the question loop, so a
        // refused window does not open it twice. Form t has no branch of its own for kind 7.
        units.open_or_stop(UNIT_FIELD_OUTPUT, name, common::OpenStatus::replace);
        for (;;) {
            console::write_formatted(kInfoFormat, {r.ima, r.kma});
            // Both columns must be tested first, since space 0 would turn into a huge unsigned
            // index. Value 1 of layer 1 is a marker: materials() stores -1 in the injection column
            // and -2 in the return column. Small whole numbers are exact in a double, so comparing
            // with == works.
            if (r.IKOLP > 0 && r.IKOLM > 0 && f(1, 1, r.IKOLP) == -1.0) {
                console::write_formatted(kWaterIn, {r.IKOLP});
                const double code = f(1, 1, r.IKOLM);
                if (code == -2.0) console::write_formatted(kWaterOut, {r.IKOLM});
                if (code == -3.0) console::write_formatted(kWaterClosed, {r.IKOLM});
                if (code == -4.0)
                    console::write_formatted(kWaterCooling,
                                             {r.IKOLM, f(19, 1, r.IKOLM), f(19, 1, r.IKOLP)});
            }
            write_legend(r);
            console::write_line(kRecordQuestion);
            w = {1, r.iringmax, 2, 26};
            const bool readable = read_field_window(w);
            if (readable && 1 <= w[0] && w[0] <= w[1] && w[1] <= r.iringmax && 2 <= w[2] &&
                w[2] <= w[3] && w[3] <= 26)
                break;
            if (readable) console::write_line(kRecordError);
            before_asking_again();
        }
        AUSGRZR(state, field, RMITTE, ZMITTE, w[0], w[1], w[2], w[3], kind, FLREC,
                UNIT_FIELD_OUTPUT, c, d, RAUSS);
    }
}

void AUSGDIAR(State& state, RingPipeRun& run, int kind) {
    RingPipeArrays& a = run.a;
    const std::size_t cells = static_cast<std::size_t>(std::max(state.ewscomr.NZELL, 0));
    std::span<double> field = kind == 6 ? std::span<double>(a.A).first(cells)
                                        : std::span<double>(a.TAUS).first(cells);
    // IFAUS holds the NZELL grid cells first and the ring-region cells behind them, hence the two
    // spans cut from it in the call.
    std::span<const int> flags(a.IFAUS);
    AUSGDIAR(state, run.loop.KPER, field, a.RAUSS, a.RMITTE, a.ZMITTE, a.FLREC,
             flags.first(cells), flags.subspan(cells), kind, state.job_name);
}

}  // namespace calvex::ringpipe
