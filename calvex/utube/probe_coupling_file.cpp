// Name and header of the probe coupling file ews.<n>.
#include "calvex/utube/probe_coupling_file.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "calvex/jobinput/dialog_console.h"
#include "calvex/jobinput/job_error_file.h"
#include "common/constants.h"
#include "common/edit_format.h"

namespace calvex {

namespace {

// The first header line ends in fixed text that names its columns; a change to the values written
// must be matched there.
constexpr std::string_view kHeader1Format =
    "(I5,',',I4,',',4(1P,D12.5,',',1X),'    nstress, kmab, Einzgsradius(m), dz1(m), Tminn, "
    "Tmaxx,  Zyk*** ?')";
// The repeat count holds 1000 layers on one line. More values would start a further record, since
// a Fortran format is used again from its last group.
constexpr std::string_view kHeader2Format = "('  Zeit/z',6X,1000(1P,D12.5,2X))";
constexpr std::string_view kHeader3Format = "('  T-E/°C',6X,1000(1P,D12.5,2X))";

// Every number of the probe file is followed by two blanks, the last one of
// a line included (the reader counts columns).
std::string with_trailing_blanks(std::string line) {
    line.append(2, ' ');
    return line;
}

void write_line(common::UnitTable& units, int unit, std::string_view format,
                const std::vector<common::FVal>& values) {
    // A format can yield several records, and each of them gets the two blanks.
    for (const std::string& r : common::format_records(format, values))
        units.write_record(unit, with_trailing_blanks(r));
}


}  // namespace

std::string coupling_file_name(int n) {
    // A number outside 0 to 99 is dropped and leaves the bare name: 7 gives ews.7, while 100 gives
    // ews. without a number.
    if (n >= 0 && n <= 99) return "ews." + std::to_string(n);
    return "ews.";
}

void write_coupling_header(State& state, const UTubeArrays& a) {
    EWSCOM& e = state.ewscom;
    common::UnitTable& units = state.units;
    units.open_or_stop(UNIT_COUPLING_FILE, coupling_file_name(e.NSONDE3D),
                       common::OpenStatus::replace);
    // The file stays open, and EWSAUSGABE writes its blocks to the unit kept here. The header must
    // therefore be written before the first period ends.
    e.IUEWS = UNIT_COUPLING_FILE;
    const int g = e.NSAEUL + 1;
    // Height of the top layer in the first ground column, or 0 when the grid has no ground column
    // or no layer.
    const double dz1 = g <= e.ima && e.kma >= 1 ? a.DZ[a.cell(g, 1)] : 0.0;
    units.write(e.IUEWS, kHeader1Format, {e.nstress, e.kmab, e.REINZUG, dz1, e.Tminn, e.Tmaxx});
    std::vector<common::FVal> z, t;
    for (int k = 1; k <= e.kmab; ++k) {
        // Depths come from the first ground column but temperatures from the outermost column,
        // which lies farthest from the probe.
        z.emplace_back(g <= e.ima ? a.ZKO[a.cell(g, k)] : 0.0);
        t.emplace_back(e.ima >= 1 ? a.TEMP[a.cell(e.ima, k)] : 0.0);
    }
    write_line(units, e.IUEWS, kHeader2Format, z);
    write_line(units, e.IUEWS, kHeader3Format, t);
}

}  // namespace calvex

namespace calvex {

namespace {

// One value more than the other lines allow for, because the time leads the layer values.
constexpr std::string_view kLineAFormat = "(1001(1P,D12.5,2X))";
constexpr std::string_view kLineBFormat = "('  T-B/°C',6X,1000(1P,D12.5,2X))";
constexpr std::string_view kLineCFormat = "('  Kaelte',6X,1000(1P,D12.5,2X))";
constexpr std::string_view kLineDFormat = "('  Gesamt...',3X,10(1P,D12.5,2X))";
constexpr std::string_view kFewLayersFormat =
    "(/,' Zeit: ',1P,E10.3,' d, EWS-Datei kann nur geschrieben werden für mehr als 9 Schichten "
    "!',/)";
constexpr std::string_view kFewLayersSumming[] = {
    "", "", " WARNUNG: Anzahl EWS-Schichten < 9 in Calvex !",
    "          Dabei wird EWS-Datei falsch geschrieben, erhöhe Schichtanzahl in EWS-Programm !",
    "", ""};

}  // namespace

void warn_few_layers(common::UnitTable& units) {
    for (std::string_view line : kFewLayersSumming) write_console_and_error_file(units, line);
}

void refuse_period_block(common::UnitTable& units, double time) {
    write_console_and_error_file(units, kFewLayersFormat, {time / common::SECONDS_PER_DAY});
}

void write_period_block(common::UnitTable& units, int unit, double time,
                        std::span<const double> sums, int kmab) {
    auto S = [&](int row, int column) {
        // Must be the same layout as in sums_entry: columns one after another, with at least 10
        // rows because column 7 holds ten values. For kmab = 12 there are 13 rows, and S(2, 4) is
        // element 3 * 13 + 1 = 40.
        const std::size_t rows = static_cast<std::size_t>(std::max(kmab + 1, 10));
        return sums[static_cast<std::size_t>(column - 1) * rows + static_cast<std::size_t>(row - 1)];
    };
    std::vector<common::FVal> a{time}, b, c, d;
    for (int k = 1; k <= kmab + 1; ++k) {
        a.emplace_back(S(k, 1));
        // Column 4 has no total, so a 0 fills the last place and the line keeps as many layer
        // places as the other two.
        b.emplace_back(k <= kmab ? S(k, 4) : 0.0);
        c.emplace_back(S(k, 5));
    }
    for (int r = 1; r <= 10; ++r) d.emplace_back(S(r, 7));
    write_line(units, unit, kLineAFormat, a);
    write_line(units, unit, kLineBFormat, b);
    write_line(units, unit, kLineCFormat, c);
    write_line(units, unit, kLineDFormat, d);
}

double& sums_entry(std::span<double> EWSSUMTAB, int kmab, int row, int column) {
    const std::size_t rows = static_cast<std::size_t>(std::max(kmab + 1, 10));
    return EWSSUMTAB[static_cast<std::size_t>(column - 1) * rows + static_cast<std::size_t>(row - 1)];
}

void EWSSUMME(State& state, int mode, std::span<const int> ZELLTYP, std::span<const double> LEITW,
              std::span<const double> TEMP, std::span<double> EWSSUMTAB, double cooling,
              double DT, double drive, double P, double total_factor,
              std::span<const double> RPAAR) {
    EWSCOM& e = state.ewscom;
    const int n = e.kmab;
    // Only a warning: after it is confirmed, the sums are still gathered and booked.
    if (n < 9) {
        warn_few_layers(state.units);
        ++e.NWARN;
        wait_for_enter();
    }
    auto S = [&](int row, int column) -> double& { return sums_entry(EWSSUMTAB, n, row, column); };
    // Cells lie layer by layer with ima columns each; the spans passed in must have this order.
    auto cell = [&](int i, int k) {
        return static_cast<std::size_t>(k - 1) * static_cast<std::size_t>(e.ima) +
               static_cast<std::size_t>(i - 1);
    };
    const int type = std::abs(e.KREISTYP);
    // Mode 0 computes the shares of the present step in columns 2, 4 and 6 and starts them from
    // zero. A call with another mode books them into 1, 3, 5 and 7, so mode 0 has to come first in
    // each step.
    if (mode == 0) {
        // Heat the fluid gave to the ground is no heating share (a cooling
        // step books it as its cooling power).
        const double heating = e.QIST * 1000.0 >= 1.0 ? 1.0 : 0.0;
        const double cool = std::abs(cooling * 1000.0) >= 1.0 ? 1.0 : 0.0;
        for (int k = 1; k <= n; ++k) S(k, 2) = S(k, 4) = S(k, 6) = 0.0;
        S(n + 1, 2) = S(n + 1, 6) = 0.0;
        const int g = e.NSAEUL + 1;
        // In these types the last two probe columns both matter, so p names the first of the pair;
        // otherwise it is the last probe column.
        const int p = type == 7 || type == 8 || type > 24 ? e.NSAEUL - 1 : e.NSAEUL;
        // Without a probe or ground column the shares stay at the zeros just set, and the later
        // booking then adds nothing to the layers.
        if (p < 1 || g > e.ima) return;
        for (int k = 1; k <= std::min(n, e.kma); ++k) {
            if (ZELLTYP[cell(p, k)] == 0 || ZELLTYP[cell(g, k)] == 0) continue;
            const double Tg = TEMP[cell(g, k)];
            double D = 0.0, T = 0.0;
            if (type == 28 || type == 7 || type == 8) {
                D = (Tg - TEMP[cell(p, k)]) * LEITW[cell(p, k)] +
                    (Tg - TEMP[cell(p + 1, k)]) * LEITW[cell(p + 1, k)];
                T = TEMP[cell(p, k)];
            } else if (type == 25) {
                // RPAAR holds two factors per layer, one for each column of the pair: layer 3 uses
                // the elements 4 and 5.
                const std::size_t r = 2 * static_cast<std::size_t>(k - 1);
                D = (Tg - TEMP[cell(p, k)]) * RPAAR[r] + (Tg - TEMP[cell(p + 1, k)]) * RPAAR[r + 1];
                T = 0.5 * (TEMP[cell(e.IAUS, k)] + TEMP[cell(e.IEIN, k)]);
            } else if (type != 0) {
                D = (Tg - TEMP[cell(p, k)]) * LEITW[cell(p, k)];
                T = TEMP[cell(p, k)];
            }
            S(k, 4) = T;
            // Positive D means the ground is warmer and gives heat to the probe. Each layer goes
            // by its own sign to column 2 or column 6, and row n + 1 collects the total of the
            // column.
            if (D >= 0.0) {
                S(k, 2) = D * heating;
                S(n + 1, 2) += S(k, 2);
            } else {
                S(k, 6) = D * cool;
                S(n + 1, 6) += S(k, 6);
            }
        }
        return;
    }
    const double Qw = e.QIST * 1000.0, Kw = cooling * 1000.0;
    // Scales the shares so that the layers together give the actual power. Shares of 30 and 10
    // with Qw = 2000 give h = 50 and thus 1500 and 500. A zero total books nothing to the layers.
    const double h = S(n + 1, 2) == 0.0 ? 0.0 : Qw / S(n + 1, 2);
    // The total of column 6 is negative or zero, so the scaled shares take the sign of the cooling
    // power.
    const double c = S(n + 1, 6) == 0.0 ? 0.0 : Kw / S(n + 1, 6);
    for (int k = 1; k <= n; ++k) {
        S(k, 1) += S(k, 2) * h * DT;
        S(k, 5) += S(k, 6) * c * DT;
    }
    if (e.IMEDIUM < 0 || std::abs(Qw) + std::abs(cooling) > 1.0) {
        for (int k = 1; k <= n; ++k) S(k, 3) += S(k, 4);
        // Counts the steps whose temperatures were added; EWSAUSGABE divides by it. Steps enter
        // the mean equally, whatever their length.
        S(n + 1, 3) += 1.0;
    }
    const double motor = std::abs(e.QMOTOR) < 1.0 ? 0.0 : e.QMOTOR;
    const double air = std::abs(e.QLUFT) < 1.0 ? 0.0 : e.QLUFT;
    S(1, 7) += Qw * DT;
    S(2, 7) += Kw * DT;
    S(3, 7) += drive * DT;
    S(4, 7) += motor * DT;
    S(5, 7) += air * DT;
    S(6, 7) += P * 1000.0 * DT;
    // Assigned, not added up, which is why EWSAUSGABE leaves row 7 out when it divides by the
    // period length.
    S(7, 7) = total_factor;
}

void EWSAUSGABE(State& state, double TVOR, double& TPERVOR, std::span<double> EWSSUMTAB,
                std::span<const int> JAHRMONAT, int KPER) {
    EWSCOM& e = state.ewscom;
    const int n = e.kmab;
    // This return and the next leave TPERVOR and the sums untouched, so neither a new period
    // starts nor is anything cleared.
    if (n < 10) {
        refuse_period_block(state.units, TVOR);
        ++e.NWARN;
        return;
    }
    if (e.NSONDE3D < 1) return;
    auto S = [&](int row, int column) -> double& { return sums_entry(EWSSUMTAB, n, row, column); };
    const double T = TVOR - TPERVOR;
    TPERVOR = TVOR;
    // Dividing by the period length turns the sums over time into mean values. For a period
    // without length they are written undivided.
    if (T > 0.0) {
        for (int k = 1; k <= n; ++k) {
            S(k, 1) /= T;
            S(k, 5) /= T;
        }
        // Without a counted step, column 4 keeps the temperatures of the latest mode 0 call
        // instead of a mean.
        if (S(n + 1, 3) > 0.0)
            for (int k = 1; k <= n; ++k) S(k, 4) = S(k, 3) / S(n + 1, 3);
        for (int r : {1, 2, 3, 4, 5, 6, 8}) S(r, 7) /= T;
    }
    // Row n + 1 of columns 1 and 5 is not booked during the steps; the totals are formed here from
    // the layer means.
    S(n + 1, 1) = 0.0;
    S(n + 1, 5) = 0.0;
    for (int k = 1; k <= n; ++k) {
        S(n + 1, 1) += S(k, 1);
        S(n + 1, 5) += S(k, 5);
    }
    int month = 0;
    const std::size_t at = static_cast<std::size_t>(e.nstress + KPER - 1);
    // A negative index becomes very large in the unsigned cast, so this one test covers both ends;
    // the month then stays 0.
    if (at < JAHRMONAT.size()) month = JAHRMONAT[at];
    S(9, 7) = 0.0;
    S(10, 7) = 0.0;
    if (e.IMODUS == 0) {
        if (month >= 1 && month <= 12) {
            const std::size_t m = static_cast<std::size_t>(month - 1);
            // A factor is given only when its kind of power occurred in the period. Without a
            // valid month both stay 0, and for other values of IMODUS the factor is 1.
            if (S(1, 7) != 0.0) S(9, 7) = e.AuslastungWaerme[m];
            if (S(2, 7) != 0.0) S(10, 7) = e.AuslastungKaelte[m];
        }
    } else {
        if (S(1, 7) != 0.0) S(9, 7) = 1.0;
        if (S(2, 7) != 0.0) S(10, 7) = 1.0;
    }
    write_period_block(state.units, e.IUEWS, TVOR, EWSSUMTAB, n);
    // Clears every column after writing, so the next period starts from empty sums and a zero step
    // count.
    std::fill(EWSSUMTAB.begin(), EWSSUMTAB.end(), 0.0);
}

}  // namespace calvex
