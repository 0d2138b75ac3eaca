// The scan of <job>.inp: header lines "#" + three-letter keyword (any case)
// start blocks, comment lines start with c, C or *, other lines outside a
// block are passed over; "eof" or the end of the file ends the scan. The
// block of a keyword not in the table is passed over line by line.
#include "calvex/jobinput/additional_input_scan.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string_view>
#include <vector>

#include "calvex/jobinput/answer_words.h"
#include "calvex/jobinput/dialog_console.h"
#include "calvex/jobinput/fluid_properties.h"
#include "calvex/jobinput/job_error_file.h"
#include "common/console.h"
#include "common/constants.h"
#include "common/list_input.h"
#include "common/lower_case.h"
#include "common/paths.h"
#include "common/stop.h"

namespace calvex::additional_input {

namespace console = common::console;

namespace {

// One row of the keyword table. The code links the parts of the scan: it selects the case in
// start_block, indexes the read states, and marks entry code - 1 of the driver's block-code list.
struct Block {
    int code;
    std::string_view keyword;
    std::string_view description;
};

// Block codes, keywords and the descriptions the notices print; codes 1, 3,
// 13 and 14 have no keyword, 28 and 29 are the load-profile blocks.
constexpr Block kBlocks[] = {
    {2, "ite", "ite-iteration, implicit-explicit"},
    {4, "wlg", "wlg-Waermeleitfaehigkeit Gestein,ungefroren W/mK)"},
    {5, "wlf", "wlf-Waermeleitfaehigkeit Gestein,gefroren W/mK)"},
    {6, "rog", "rog-Dichte Gestein,ungefroren kg(m3)"},
    {7, "rof", "rof-Dichte Gestein,gefroren kg(m3)"},
    {8, "cgw", "cgw-Spezifische Waerme, Gestein, ungefroren J/kgK)"},
    {9, "cgf", "cgf-Spezifische Waerme, Gestein, gefroren J/kgK)"},
    {10, "tan", "tan-Anfangstemperatur, Grad C)"},
    {11, "zko", "zko-zKoordinate (m), Beginn ab Oberkante"},
    {12, "rad", "rad-Aussen-Radius der Elemente, m"},
    {15, "por", "por-Porositaet des Gesteins"},
    {16, "log", "log-Logische Matrix"},
    {17, "zen", "zen-Zentralraum"},
    {18, "ri1", "ri1-Ringraum 1"},
    {19, "ri2", "ri2-Ringraum 2"},
    {20, "ri3", "ri3-Ringraum 3"},
    {21, "ri4", "ri4-Ringraum 4"},
    {22, "ri5", "ri5-Ringraum 5"},
    {23, "tsy", "tsy-Temperatur System"},
    {24, "lei", "lei-Verdampferleistung"},
    {25, "jet", "jet-Kreislauf-Ethanol"},
    {26, "win", "win-Winkel zur Vertikalen"},
    {27, "fro", "fro-Gefriertemperatur"},
    {30, "pam", "pam-Druck am Kopf, bar"},
    {31, "luf", "luft-Tagesmitteltemperatur"},
    {32, "wtl", "WTL-Wärmetauscher Luft"},
    {33, "ken", "ken-Kenntemperatur"},
    {34, "mat", "mat-Material Rohr"},
    {35, "cop", "cop-Kennlinie Wärmepumpe"},
    {36, "abw", "abw-Abwaerme,kW"},
    {37, "eof", "eof-end of file"},
};

// The names must agree with the table above, and some of their distances matter. The flow spaces
// 17 to 22 must stay consecutive, because the space number is computed from the code, and each
// frozen field must follow its unfrozen one, because take_over_frozen looks at code + 1.
constexpr int kIte = 2, kWlg = 4, kWlf = 5, kRog = 6, kRof = 7, kCgw = 8, kCgf = 9, kTan = 10,
              kZko = 11, kRad = 12, kPor = 15, kLog = 16, kZen = 17, kRi5 = 22, kTsy = 23,
              kLei = 24, kJet = 25, kWin = 26, kFro = 27, kPam = 30, kLuf = 31, kWtl = 32,
              kKen = 33, kMat = 34, kCop = 35, kAbw = 36, kEof = 37;

constexpr std::string_view kFlowSpaceNames[] = {"Zentralraum", "Ringraum 1", "Ringraum 2",
                                                "Ringraum 3",  "Ringraum 4", "Ringraum 5"};

constexpr std::string_view kMissingFile1 = " FEHLER: Zusätzliche Input-Datei ";
constexpr std::string_view kMissingFile2 = " nicht vorhanden      !";
constexpr std::string_view kFatal1 = "#### Fatal ERROR beim Input von ";
constexpr std::string_view kFatal2 = "file   *.add      !###";
constexpr std::string_view kFatalLoop = " Lese-Fehler in loop l =";
constexpr std::string_view kFatalOr = " oder l =";
constexpr std::string_view kFatalBlock = " Input block with #keyword";

constexpr std::string_view kNoticeFormat =
    "(1X,'ACHTUNG: Daten in Feld: ',A50,' überschrieben     !')";
constexpr std::string_view kTakeOverFormat =
    "('          Werte des ungefrorenen Materials auch übernommen für gefrorenes Material !')";
constexpr std::string_view kPamRefusedFormat =
    "(1X,'System-Temperatur vorgegeben, Systemdruck wird NICHT ','eingelesen     !')";
constexpr std::string_view kPamWaterFormat =
    "(1X,'Wasser/Sole ohne Siedelinie, Systemdruck wird NICHT ','eingelesen     !')";
constexpr std::string_view kTsyAfterPamFormat =
    "(1X,'System-Druck auch vorgegeben, er wird NICHT ','eingelesen     !')";
constexpr std::string_view kWtlUnreadable =
    " Fehler bei Einlesen von WTL-Leistung Wärmetauscher Luft, setze =0.!";
constexpr std::string_view kKenUnreadable =
    " ERROR bei Einlesen der Kenntemperatur, Tkenn=0. gesetzt !";
constexpr std::string_view kCopUnreadable =
    " ERROR bei Einlesen der COP-Kennliniendaten, Default gesetzt !";
constexpr std::string_view kGoOn = "  Weiter mit ENTER !";

constexpr std::string_view kAirTemperaturesMissing = "Lufttemperaturen fehlen !";
constexpr std::string_view kExchangerMissingU = "Leistung Luft-Wasser-Wärmetauscher fehlt !";
constexpr std::string_view kExchangerZeroU = "Leistung Luft-Wasser-Wärmetauscher = 0. !";
constexpr std::string_view kExchangerMissingR = "Leistung Wärmetauscher fehlt !";
constexpr std::string_view kExchangerZeroR = "Leistung Wärmetauscher = 0. !";

constexpr std::string_view kMaterialWarningU =
    "(' *** WARNUNG: bei Einlesen der Materialstoffwerte Rohr/Schlauch',/,"
    "' Datei nicht vollständig: Nr., Dichte(kg(m3),spez.Waerme(J/kgK), Waermeleitfaehigkeit "
    "(W/mK)',/,"
    "'    Nr=1, Zeile für: Stahl ',/,'    Nr=2, Zeile für: PE ',/,'    Nr=3, Zeile für: PA ',/,"
    "'    Nr=4, Zeile für: Cu ',/,'    Nr=5, Zeile für: Verfüllmaterial  erforderlich !',/,"
    "' Falls nicht vorhanden, werden Standardwerte genutzt !')";
constexpr std::string_view kMaterialWarningR[] = {
    " *** WARNUNG: bei Einlesen der Materialstoffwerte Rohr/Schlauch ist unerwartet",
    "              das Dateiende erreicht oder ein Lesefehler aufgetreten.",
    "     Es werden Standardwerte benutzt !"};

constexpr int kMaterialLinesU = 10;
constexpr int kMaterialLinesR = 100;
constexpr int kSkipLimit = 1000;
// The defaults are single-precision numbers widened to double, so the value used is about
// 0.94999999 and not 0.95. Dropping the f suffix would change results slightly.
constexpr double kThetaDefaultU = double(0.95f);
constexpr double kThetaDefaultR = 0.5;
constexpr double kEpsiterDefault = double(0.01f);
constexpr std::array<double, 3> kCopDefault = {double(7.935f), double(-0.0845f), 0.0};

// not_read must stay first, since the state array is initialised to zero. A refused block counts
// as not read wherever is_read is asked.
enum class ReadState { not_read, read, refused };

// An unknown keyword gives 0, a code that no table row uses, and the scan then ignores the header.
int code_of(std::string_view keyword) {
    for (const Block& b : kBlocks) {
        if (b.keyword == keyword) return b.code;
    }
    return 0;
}

std::string_view description_of(int code) {
    for (const Block& b : kBlocks) {
        if (b.code == code) return b.description;
    }
    return {};
}

// An integer from a real word, cut towards zero and held within the range of int.
int cut_to_int(double x) {
    // NaN is the only value unequal to itself. It is caught here because converting it to int is
    // undefined, as is converting a number beyond the range of int. So 12.9 gives 12, -3.7 gives
    // -3, and 1e12 gives the largest int.
    if (!(x == x)) return 0;
    return static_cast<int>(std::clamp(std::trunc(x), double(INT_MIN), double(INT_MAX)));
}

class Scanner {
  public:
    // The scanner keeps references to everything it is given, so all of it must outlive the run.
    // Values and arrays are changed in place.
    Scanner(State& state, const Job& job, FieldReaderContext& ctx, Values& values,
            AdditionalInputArrays& arrays)
        : state_(state),
          job_(job),
          ctx_(ctx),
          v_(values),
          a_(arrays),
          units_(state.units),
          unit_(ctx.unit) {}

    void run() {
        // The number of passes is bounded. The pass number l counts passes and not file lines,
        // since blocks read their own lines in between; it serves only to locate a fatal error in
        // the message.
        for (int l = 1; l <= SCAN_PASSES; ++l) {
            std::string line;
            const int status = units_.read_record(unit_, line);
            if (status == common::IO_END) break;
            if (status != common::IO_OK) fatal_read_error(l);
            // An empty line is treated as a blank one, which avoids reading a first character that
            // does not exist.
            const char first = line.empty() ? ' ' : line[0];
            if (first != '#') continue;  // comment lines and lines outside a block
            // Only three characters after "#" count, and a shorter header is padded: "#TSY values"
            // becomes "tsy", and "#ab" becomes "ab " with a trailing blank, which matches no
            // keyword.
            std::string keyword = common::fixed_length(std::string_view(line).substr(1), 3);
            common::LOWERN(keyword, 3);
            const int code = code_of(keyword);
            if (code == kEof) break;
            // Nothing has to be skipped explicitly for an unknown keyword: its data lines do not
            // start with "#", so the test above passes over them one by one until the next header.
            if (code == 0) continue;
            if (!start_block(code, keyword, l)) break;
        }
        // Every normal end of the loop comes here: eof, the end of the file, a block that met the
        // end, or the last pass. Only a fatal read error bypasses the closing work and the close
        // of the unit.
        end_processing();
        units_.close(unit_);
    }

  private:
    bool is_read(int code) const { return state_of(code) == ReadState::read; }
    ReadState& state_of(int code) { return read_state_[static_cast<std::size_t>(code)]; }
    ReadState state_of(int code) const { return read_state_[static_cast<std::size_t>(code)]; }

    // A block is recorded twice: in the scanner's own state, which controls the notices and
    // cross-checks, and in the list the driver sees. Block 23 puts 23 at index 22.
    void mark(int code) {
        state_of(code) = ReadState::read;
        a_.block_codes[static_cast<std::size_t>(code - 1)] = code;
    }

    // Runs the block of `code`; false when the block met the end of the file
    // in a way that ends the scan.
    bool start_block(int code, const std::string& keyword, int l) {
        // The refusal must be tested before mark, or a refused pressure block would appear as read
        // in both records. Returning true lets the scan go on, and it passes over the block's data
        // lines.
        if (code == kPam && refuse_pressure()) return true;
        // The mark is set before the data are read, so a block that falls back to defaults, such
        // as an unreadable ken or cop line, still counts as read and is noticed at the end.
        mark(code);
        const int kma = ctx_.kma;
        switch (code) {
            case kIte:
                read_iteration(l);
                break;
            case kWlg:
                FELDIK(ctx_, a_.conductivity, 0.0, "Waermeleitf.ungefroren", keyword,
                       Range::material);
                break;
            case kWlf:
                FELDIK(ctx_, a_.conductivity_frozen, 0.0, "Waermeleitf., gefroren", keyword,
                       Range::material);
                break;
            case kRog:
                FELDIK(ctx_, a_.density, 0.0, "Dichte-Gestein, ungefroren", keyword,
                       Range::material);
                break;
            case kRof:
                FELDIK(ctx_, a_.density_frozen, 0.0, "Dichte-Gestein, gefroren", keyword,
                       Range::material);
                break;
            case kCgw:
                FELDIK(ctx_, a_.specific_heat, 0.0, "Spez.Waerme, ungefroren", keyword,
                       Range::material);
                break;
            case kCgf:
                FELDIK(ctx_, a_.specific_heat_frozen, 0.0, "Spez.Waerme, gefroren", keyword,
                       Range::material);
                break;
            case kTan:
                FELDIK(ctx_, a_.initial_temperature, -1e10, "Anfangstemperatur", keyword,
                       Range::celsius);
                break;
            case kZko:
                FELDKOORD(ctx_, a_.z, a_.radii, "z-Koordinate, m", 'z');
                break;
            case kRad:
                FELDKOORD(ctx_, a_.z, a_.radii, "Aussenradien", 'r');
                break;
            case kPor:
                FELDIK(ctx_, a_.porosity, 0.0, "Porositaet", keyword, Range::fraction);
                break;
            case kLog:
                FELDIKI(ctx_, a_.cell_types, "Logische Matrix");
                break;
            case kTsy:
                // The notice does not stop the block: the temperatures are then read into the same
                // array that the pressure block has filled, and end_processing drops the pressure
                // block's read state.
                if (is_read(kPam)) console::write_formatted(kTsyAfterPamFormat, {});
                FELD1D(ctx_, a_.system_temperature, "T-System", ctx_.nstress, Range::celsius);
                break;
            case kLei:
                FELD1D(ctx_, a_.evaporator_power, "Leistung-Verdampfer", ctx_.nstress, Range::amount);
                // The file gives kW and the driver expects W, so 12.5 becomes 12500. The factor
                // must be applied exactly once per block read.
                times_1000(a_.evaporator_power, ctx_.nstress);
                break;
            case kJet:
                FELD1DI(ctx_, a_.ethanol_index, "Index-Ethanol", ctx_.nstress);
                break;
            case kWin:
                FELD1D(ctx_, a_.angle, "Winkel zur Vertikalen", kma, Range::amount);
                break;
            case kFro:
                FELD1D(ctx_, a_.freezing_temperature, "Gefriertemperatur", kma, Range::celsius);
                break;
            case kPam:
                read_pressure();
                break;
            case kLuf:
                read_air_temperatures();
                break;
            case kWtl:
                read_air_exchanger(l);
                break;
            case kKen:
                if (units_.read_list(unit_, {v_.Tkenn}) != common::IO_OK) {
                    // A failed list read may have left the variable changed, so the default is set
                    // explicitly before the value is checked.
                    v_.Tkenn = 0.0;
                    console::write_list({kKenUnreadable});
                }
                check(v_.Tkenn, Range::celsius, "Kenntemperatur");
                break;
            case kMat:
                // The material block is the only one that can return false and so end the scan,
                // because it may run into the end of the file while looking for its own end.
                return job_.technology == Technology::u ? read_materials_u(l) : read_materials_r(l);
            case kCop:
                if (units_.read_list(unit_, {v_.KENNWP[0], v_.KENNWP[1], v_.KENNWP[2]}) !=
                    common::IO_OK) {
                    // All three coefficients are reset together, so that values read before the
                    // failure are not mixed with default ones.
                    v_.KENNWP = kCopDefault;
                    console::write_list({kCopUnreadable});
                }
                for (double c : v_.KENNWP) check(c, Range::amount, "COP-Kennlinie");
                break;
            case kAbw: {
                // The length depends on the technology: one value per stress period for u, 12
                // values for r. The same n must be used for reading and for scaling.
                const int n = job_.technology == Technology::u ? ctx_.nstress : 12;
                FELD1D(ctx_, a_.waste_heat, "Abwaerme", n, Range::amount);
                times_1000(a_.waste_heat, n);
                break;
            }
            default:
                // The six flow-space blocks share one reader, and the code gives the space number:
                // ri2 has code 19, so N = 3 and the name at index 2 is "Ringraum 2".
                if (code >= kZen && code <= kRi5) {
                    const int N = code - kZen + 1;
                    FELDSCHICHT(ctx_, N, a_.flow_spaces, kFlowSpaceNames[N - 1]);
                }
                break;
        }
        return true;
    }

    // A value of a one-line block or a material line against its range.
    void check(double value, Range range, std::string_view what) {
        check_block_value(units_, unit_, job_.technology == Technology::u ? "LESINP" : "LESINPR",
                          value, range, what);
    }

    void check_material(double density, double heat, double conductivity) {
        check(density, Range::material, "Dichte des Materials");
        check(heat, Range::material, "spez.Wärme des Materials");
        check(conductivity, Range::material, "Wärmeleitfähigkeit des Materials");
    }

    // The span is not checked against n, so the caller must pass a vector with at least n entries.
    static void times_1000(std::span<double> vector, int n) {
        for (int i = 0; i < n; ++i) vector[static_cast<std::size_t>(i)] *= 1000.0;
    }

    // The single data line of ite and wtl: its first 80 characters split into
    // words. A line that cannot be read is fatal.
    Words data_words(int l) {
        std::string line;
        if (units_.read_record(unit_, line) != common::IO_OK) fatal_read_error(l);
        // The line is cut or padded to the fixed answer length, so LESWORT80 gets the same length
        // whatever the file contains.
        line = common::fixed_length(line, ANSWER_LENGTH);
        Words words;
        LESWORT80(line, words);
        return words;
    }

    void read_iteration(int l) {
        const Words words = data_words(l);
        double w1 = 0.0;
        double w2 = 0.0;
        double w3 = 0.0;
        // All three words are required. Unlike the wtl block, which falls back to zeros, a missing
        // or unreadable word here stops the run.
        if (!read_word(words[0], w1) || !read_word(words[1], w2) || !read_word(words[2], w3))
            fatal_read_error(l);
        check(w2, Range::amount, "Genauigkeit der Iteration");
        // The iteration limit is read as a real number and then cut, so "25.9" gives 25. A result
        // of 0 or less is replaced by 10 in end_processing.
        v_.ITMAX = cut_to_int(w1);
        v_.GENAU = w2;
        // The limits 0 and 1 themselves are accepted; a factor such as 1.2 is replaced by the
        // default of the technology. The one word then sets both weighting factors.
        if (w3 > 1.0 || w3 < 0.0)
            w3 = job_.technology == Technology::u ? kThetaDefaultU : kThetaDefaultR;
        v_.FKERN = w3;
        v_.THETA0 = w3;
        if (job_.technology == Technology::r) v_.FIMPL = 1.0;
    }

    void read_air_exchanger(int l) {
        const Words words = data_words(l);
        double w1 = 0.0;
        double w2 = 0.0;
        if (!read_word(words[0], w1) || !read_word(words[1], w2)) {
            console::write_list({kWtlUnreadable});
            // Both values are cleared, even if the first word could be read. With a capacity of 0
            // and a luf block, end_processing adds its warning about the zero capacity.
            v_.WTLKAP = 0.0;
            v_.WTLTEMP = 0.0;
            return;
        }
        check(w1, Range::amount_not_negative, "Leistung Wärmetauscher Luft");
        check(w2, Range::celsius, "Temperatur Wärmetauscher Luft");
        // The checks above see the value as written in the file, in kW; the stored capacity is in
        // W.
        v_.WTLKAP = w1 * 1000.0;
        v_.WTLTEMP = w2;
    }

    void read_air_temperatures() {
        FELD1D(ctx_, v_.TLUFTMON, "Lufttemperatur", 12, Range::celsius);
        // The month is used as an index just below, so a value outside 1 to 12 would read beyond
        // the twelve monthly temperatures.
        VERIFY(a_.start_month >= 1 && a_.start_month <= 12, "start month outside 1..12");
        // The air temperature at the start is that of the starting month: month 10 takes the entry
        // at index 9.
        v_.TLUFT = v_.TLUFTMON[static_cast<std::size_t>(a_.start_month - 1)];
    }

    // A pam block after a tsy block is refused for a refrigerant; for water or
    // brine, which has no saturation line, a pam block is always refused. A
    // refused block counts as neither read nor noticed; the scan passes over
    // its lines.
    bool refuse_pressure() {
        // A negative medium number marks water or brine. It is tested first, so such a job gets
        // this notice even when a tsy block has been read as well.
        if (job_.medium < 0) {
            console::write_formatted(kPamWaterFormat, {});
        } else if (is_read(kTsy)) {
            console::write_formatted(kPamRefusedFormat, {});
        } else {
            return false;
        }
        // An earlier pressure block that was accepted keeps its state: in the order pam, tsy, pam
        // the second pam is refused without erasing the first.
        if (!is_read(kPam)) state_of(kPam) = ReadState::refused;
        return true;
    }

    // Head pressures in bar; each period the block lists gets the saturation
    // temperature at that pressure, the others keep their temperatures.
    void read_pressure() {
        const int n = ctx_.nstress;
        // The work vector starts with the present temperatures only to give it values of the right
        // length. They are not pressures, and entries that the block does not list are never
        // converted, thanks to the marks in given.
        std::vector<double> pressure(a_.system_temperature.begin(),
                                     a_.system_temperature.begin() + n);
        std::vector<unsigned char> given(static_cast<std::size_t>(n), 0);
        FELD1D_marked(ctx_, pressure, given, "P-System", n, Range::length);
        for (int i = 0; i < n; ++i) {
            if (!given[static_cast<std::size_t>(i)]) continue;
            // The conversion needs Pa, so 3 bar become 300000. The pressure is a variable of its
            // own, and r only takes up the further result of TVAMO, which is not used here.
            double p = pressure[static_cast<std::size_t>(i)] * common::PA_PER_BAR;
            double r = 0.0;
            a_.system_temperature[static_cast<std::size_t>(i)] = TVAMO(state_, p, a_.STOFFTAB, r);
        }
    }

    // Material lines of technology u: "n density heat conductivity name", at
    // most ten; a header ends them and is left for the scan. An unreadable
    // line, or one whose number lies outside 1..10, ends them with the
    // warning. After ten lines or an unreadable one the rest of the block is
    // passed over.
    bool read_materials_u(int l) {
        // The lines are collected in a copy, and the shared table is changed in one place after
        // the loop.
        MATTAB work = *job_.mattab;
        bool at_header = false;
        bool at_end = false;
        int lines = 0;
        while (lines < kMaterialLinesU) {
            std::string record;
            const int status = units_.read_record(unit_, record);
            if (status == common::IO_END) {
                at_end = true;
                break;
            }
            if (status == common::IO_OK && !record.empty() && record[0] == '#') {
                // Stepping back one record lets run read the header again and start the block it
                // names. Without this the next block would be lost.
                units_.backspace(unit_);
                at_header = true;
                break;
            }
            // These are declared anew for each line, so no value of the line before can slip into
            // the next material.
            int n = 0;
            double density = 0.0, heat = 0.0, conductivity = 0.0;
            std::string name;
            const int read =
                status == common::IO_OK
                    ? read_continued(record, {n, density, heat, conductivity,
                                              common::ReadTarget(name, MATERIAL_NAME_LENGTH)})
                    : common::IO_ERROR;
            // The file ended before the list of values was complete. The incomplete material is
            // dropped and the scan will end, without the warning.
            if (read == common::IO_END) {
                at_end = true;
                break;
            }
            if (read != common::IO_OK || n < 1 || n > MATERIAL_COUNT) {
                console::write_formatted(kMaterialWarningU, {});
                wait_for_enter();
                break;
            }
            check_material(density, heat, conductivity);
            // Materials are numbered from 1, so number 5 goes to index 4. If a number occurs
            // twice, the later line wins.
            work.rows[static_cast<std::size_t>(n - 1)] = {density, heat, conductivity};
            work.names[static_cast<std::size_t>(n - 1)] = name;
            ++lines;
        }
        // Every way out of the loop passes here, so materials read before a bad line or the end of
        // the file are kept. Only rows and names are copied back.
        job_.mattab->rows = work.rows;
        job_.mattab->names = work.names;
        // at_header and at_end are never both set. A header lets the scan go on and the end of the
        // file stops it; in the remaining cases, ten lines or a bad one, there may be lines left
        // over to pass.
        if (at_header || at_end) return !at_end;
        return skip_to_header(l);
    }

    // Material lines of technology r: "n density heat conductivity roughness
    // name", at most 100, comment lines c and C; the end of the file, an
    // unreadable line or a number outside 1..10 gives the warning. A change of
    // material 10 gives the cells of the borehole (radial cells 1 to one beyond
    // the wall cell, layers 1 to kmab) its values.
    bool read_materials_r(int l) {
        auto& rows = *job_.MATDATR;
        auto& names = *job_.MATNAMR;
        auto work_rows = rows;
        auto work_names = names;
        // Comment lines and incomplete last lines also use up one of the 100 passes, since
        // continue still advances the counter.
        for (int lines = 0; lines < kMaterialLinesR; ++lines) {
            std::string record;
            const int status = units_.read_record(unit_, record);
            if (status == common::IO_OK && !record.empty() &&
                (record[0] == 'c' || record[0] == 'C'))
                continue;
            if (status == common::IO_OK && !record.empty() && record[0] == '#') {
                units_.backspace(unit_);
                break;
            }
            int n = 0;
            double density = 0.0, heat = 0.0, conductivity = 0.0, roughness = 0.0;
            std::string name;
            const int read =
                status == common::IO_OK
                    ? read_continued(record, {n, density, heat, conductivity, roughness,
                                              common::ReadTarget(name, MATERIAL_NAME_LENGTH)})
                    : status;
            if (read == common::IO_END && status == common::IO_OK)
                continue;  // the next read meets the end
            // Here the end of the file also leads to the warning, because read then carries the
            // status of the failed record read. Materials accepted before it are still kept.
            if (read != common::IO_OK || n < 1 || n > RING_MATERIALS) {
                for (std::string_view text : kMaterialWarningR) console::write_line(text);
                wait_for_enter();
                break;
            }
            check_material(density, heat, conductivity);
            check(roughness, Range::amount_not_negative, "Rauhigkeit des Materials");
            work_rows[static_cast<std::size_t>(n - 1)] = {density, heat, conductivity, roughness};
            work_names[static_cast<std::size_t>(n - 1)] = name;
        }
        // The comparison must come before the tables are assigned, while rows still holds the old
        // values. Index 9 is material 10. Any of its four values counts, the roughness included,
        // but a new name alone does not.
        int changed = 0;
        for (std::size_t c = 0; c < 4; ++c) {
            if (work_rows[9][c] != rows[9][c]) ++changed;
        }
        rows = work_rows;
        names = work_names;
        if (changed > 0 && ctx_.kmab >= 1) {
            const std::array<double, 4>& m = rows[9];
            // The range ends one cell beyond the wall but never beyond the grid: 30 radial cells
            // and wall cell 8 give 9, and wall cell 30 gives 30.
            const int last = std::min(ctx_.ima, job_.wall_cell + 1);
            for (int k = 1; k <= std::min(ctx_.kmab, ctx_.kma); ++k) {
                for (int i = 1; i <= last; ++i) {
                    // The radial index runs fastest: with 30 radial cells, layer 3 and cell 2 are
                    // found at 2 * 30 + 1 = 61.
                    const std::size_t c =
                        static_cast<std::size_t>(k - 1) * static_cast<std::size_t>(ctx_.ima) +
                        static_cast<std::size_t>(i - 1);
                    // Frozen and unfrozen fields get the same values. Blocks act in file order, so
                    // this overwrites what earlier rock blocks gave these cells, and a later rock
                    // block can overwrite it again.
                    a_.conductivity[c] = a_.conductivity_frozen[c] = m[2];
                    a_.density[c] = a_.density_frozen[c] = m[0];
                    a_.specific_heat[c] = a_.specific_heat_frozen[c] = m[1];
                }
            }
        }
        // This also works when the loop has already stopped at a header: the header was stepped
        // back over, so it is read once more, stepped back over again, and left for the scan.
        return skip_to_header(l);
    }

    // The first line has already been taken from the file to look at its first character, so it is
    // handed to the list reader from memory. Further lines come from the unit, which lets the
    // values of one material continue over several lines.
    int read_continued(const std::string& record,
                       std::initializer_list<common::ReadTarget> targets) {
        bool first = true;
        const common::RecordSource source = [&](std::string& out) {
            if (first) {
                first = false;
                out = record;
                return true;
            }
            return units_.read_record(unit_, out) == common::IO_OK;
        };
        return common::read_list(
            source, std::span<const common::ReadTarget>(targets.begin(), targets.size()));
    }

    // Passes over lines up to the next header, which is left for the scan;
    // false at the end of the file (which ends the scan).
    bool skip_to_header(int l) {
        // If no header comes within the limit, the result is still true. The main loop then passes
        // over the remaining lines itself, as lines outside a block.
        for (int n = 0; n < kSkipLimit; ++n) {
            std::string record;
            const int status = units_.read_record(unit_, record);
            if (status == common::IO_END) return false;
            if (status != common::IO_OK) fatal_read_error(l);
            if (!record.empty() && record[0] == '#') {
                units_.backspace(unit_);
                return true;
            }
        }
        return true;
    }

    void warn(std::string_view text) {
        // The text goes to the console and the error file alike, and the count in NWARN is
        // returned to the caller with the other values.
        write_console_and_error_file(units_, common::list_directed_line({text}));
        ++v_.NWARN;
    }

    // Frozen rock fields that the file does not give take the unfrozen values.
    void take_over_frozen(int code) {
        // The loop treats all three pairs, whichever unfrozen block caused the call. Repeating it
        // for the next such block does no harm, since it copies the same unfrozen values again.
        const std::size_t cells =
            static_cast<std::size_t>(ctx_.ima) * static_cast<std::size_t>(ctx_.kma);
        const struct {
            int frozen;
            std::span<double> from, to;
        } pairs[] = {{kWlf, a_.conductivity, a_.conductivity_frozen},
                     {kRof, a_.density, a_.density_frozen},
                     {kCgf, a_.specific_heat, a_.specific_heat_frozen}};
        for (const auto& pair : pairs) {
            // A frozen field that the file gives itself is left alone, wherever its block stands
            // in the file. This is why the copying waits until the whole file has been read.
            if (is_read(pair.frozen)) continue;
            std::copy(pair.from.begin(), pair.from.begin() + static_cast<std::ptrdiff_t>(cells),
                      pair.to.begin());
            // The driver's list shows the copied field as overridden, but the scanner's state
            // stays not_read, so no notice claims that its block was read.
            a_.block_codes[static_cast<std::size_t>(pair.frozen - 1)] = pair.frozen;
        }
        const std::string line = common::format_line(kTakeOverFormat, {});
        write_error_file(units_, line);
        // The frozen partner has the next code: 4 and 5, 6 and 7, 8 and 9. The line always goes to
        // the error file, but to the console only when this partner was not given.
        if (!is_read(code + 1)) console::write_line(line);
    }

    void end_processing() {
        // Given temperatures take precedence over pressures, so a pressure block read earlier gets
        // no notice. This must happen before the loop that prints the notices.
        if (is_read(kTsy)) state_of(kPam) = ReadState::not_read;
        const bool u = job_.technology == Technology::u;
        int notices = 0;
        // The notices come in ascending order of the codes, not in the order of the file.
        for (int code = 1; code <= BLOCK_KEYWORDS; ++code) {
            if (!is_read(code)) continue;
            write_console_and_error_file(
                units_, common::format_line(kNoticeFormat,
                                            {common::fixed_length(description_of(code), 50)}));
            ++notices;
            if (code == kWlg || code == kRog || code == kCgw) take_over_frozen(code);
            if (code == kLuf) {
                // Air temperatures and the air heat exchanger belong together. A luf block is
                // warned about when wtl is missing or has no positive capacity, and a wtl block
                // when luf is missing, so a run gets at most one of these warnings.
                if (!is_read(kWtl)) {
                    warn(u ? kExchangerMissingU : kExchangerMissingR);
                } else if (v_.WTLKAP <= 0.0) {
                    warn(u ? kExchangerZeroU : kExchangerZeroR);
                }
            }
            if (code == kWtl && !is_read(kLuf)) warn(kAirTemperaturesMissing);
        }
        // The run pauses only when notices were printed, so a file without a recognised block does
        // not hold it up.
        if (notices > 0) {
            console::write_list({kGoOn});
            wait_for_enter();
        }
        // These defaults apply even without an ite block, to the values the caller passed in. An
        // accuracy of exactly 0 is kept, while an iteration limit of 0 is not.
        if (v_.GENAU < 0.0) v_.GENAU = kEpsiterDefault;
        if (v_.ITMAX <= 0) v_.ITMAX = 10;
    }

    State& state_;
    const Job& job_;
    FieldReaderContext& ctx_;
    Values& v_;
    AdditionalInputArrays& a_;
    common::UnitTable& units_;
    int unit_;
    // One entry more than the highest code lets codes be used directly as indices; entry 0 stays
    // unused. The empty braces set all entries to not_read.
    std::array<ReadState, BLOCK_KEYWORDS + 1> read_state_{};
};

}  // namespace

void open_file(State& state, int ljob, int unit) {
    std::string& name = state.job_name;
    // LJOB counts characters from 1 and the string from 0. With LJOB = 10 the extension goes to
    // indices 9 to 12.
    const std::size_t at = static_cast<std::size_t>(ljob - 1);
    // A name that is too short is extended with blanks first, so that four characters exist to be
    // replaced.
    if (name.size() < at + 4) name.resize(at + 4, ' ');
    name.replace(at, 4, ".inp");
    // The file name ends right after the extension, which leaves out the blanks that pad the job
    // name to its fixed length.
    const std::string file = name.substr(0, at + 4);
    if (state.units.open(unit, file, common::OpenStatus::old_file) != 0) {
        console::write_list({kMissingFile1, file, kMissingFile2});
        wait_for_enter();
        common::stop_run(common::EXIT_ERROR);
    }
}

void fatal_read_error(int l) {
    console::write_list({kFatal1, kFatal2});
    // Both l and l - 1 are printed, so that the user looks at two neighbouring passes of the scan.
    console::write_list({kFatalLoop, l, kFatalOr, l - 1, kFatalBlock});
    wait_for_enter();
    // Callers rely on this not returning: they go on to use the line or the words as if they had
    // been read.
    common::stop_run(common::EXIT_ERROR);
}

void scan(State& state, const Job& job, FieldReaderContext& ctx, Values& values,
          AdditionalInputArrays& arrays) {
    // mark writes into the list without a check of its own, so the length is verified once, before
    // the first block.
    VERIFY(arrays.block_codes.size() >= static_cast<std::size_t>(BLOCK_CODE_COUNT),
           "block-code list too short");
    Scanner(state, job, ctx, values, arrays).run();
}

}  // namespace calvex::additional_input
