// The field output dialog with its text tables and Tecplot r-z point files.
//
// The dialog keeps the name as typed, in the job directory; an answer longer
// than the name the question allows is refused and asked again, never cut
// into another file's name. A text table of a window without height keeps
// the scale factors 1.
#include "calvex/utube/field_output.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "calvex/jobinput/answer_words.h"
#include "calvex/jobinput/dialog_console.h"
#include "calvex/utube/utube_arrays.h"
#include "common/console.h"
#include "common/edit_format.h"
#include "common/lower_case.h"
#include "common/paths.h"
#include "common/stop.h"

namespace calvex {

namespace {

namespace console = common::console;

// Upper limit for the typed part of a file name. ask_field_name lowers it further when the job
// directory is long, and shows the user the limit that results.
constexpr int FILE_NAME_LENGTH = 20;
// Written to a Tecplot file for an absent cell when no usable value is found further out in its
// layer.
constexpr double kMissing = -1e30;
// The limit lies a factor of ten above kMissing, so a field value marked with about -1e30 is
// recognised without an exact comparison.
constexpr double kMissingBound = double(-1e29f);  // values above it are taken from a neighbour
constexpr double kValidBound = -1e20;             // values above it count in the drawdown test

// These texts are Fortran-style edit formats. The values in the braces of a call fill the
// descriptors (I5, I3, E10.3) in order, so a format and the argument list of its call have to be
// changed together.
constexpr std::string_view kFormQuestion =
    "(1X,'File für ASCII (Excel, Surfer) oder TECPLOT ','nach Stressperiode = ',I5,"
    "' (a/t/n) ? ')";
// Without the outer parentheses of an edit format: the two halves are plain texts that AUSGDIA
// hands to write_list together as one question.
constexpr std::string_view kWindowQuestion1 = " Input Radius-Nr.i (von,bis) und Schicht-Nr.k";
constexpr std::string_view kWindowQuestion2 = "(von,bis): i1,i2,k1,k2 (ENTER = Maximalwerte ?";
constexpr std::string_view kWindowError =
    "(1X,'FEHLER in Bereichsdaten, (i= 1...ima, k=1...kma)     !')";
constexpr std::string_view kRecordQuestion =
    "(1X,'Input Ringraum-Radius-Nr.i (von,bis) ','und Parameter-Nr.j (von,bis):  i1,i2,j1,j2 "
    "(ENTER = Maximalwerte) ? ')";
constexpr std::string_view kRecordError =
    "(1X,'FEHLER in Ringraumdaten, ','(i= 1...iringmax, j=2...25)     !')";

constexpr std::string_view kInjectionPipe =
    "(8X,'Ammoniak-Flüssig-Injektionsrohr, Radius-Nr. =',I3,', Rohrende bei Schicht-Nr. =',I3)";
constexpr std::string_view kHotGas = "(8X,'Ammoniak-Heissgas,               Radius-Nr. =',I3)";
constexpr std::string_view kHotGasPipe =
    "(8X,'Ammoniak-Heissgas im Rohr,       Radius-Nr. =',I3,', Rohrende bei Schicht-Nr. =',I3)";
constexpr std::string_view kColdGas = "(8X,'Ammoniak-Kaltgas,                Radius-Nr. =',I3)";
constexpr std::string_view kFilm = "(8X,'Ammoniak-Film,                   Radius-Nr. =',I3)";
constexpr std::string_view kFilmLate =
    "(8X,'Ammoniak-Film, keine Verdampf.   Radius-Nr. =',I3,', Verdampfungsbeginn bei "
    "Schicht-Nr. =',I3)";
constexpr std::string_view kWaterCooling =
    "(8X,'Wasser-geschlossenere Kreislauf ','mit Klimatisierung, Radius-Nr. =',I3,/,8X,"
    "'T-Klima-Vorlauf=',1P,E10.3,', T-Klima-Rücklauf=',1P,E10.3)";

// Room for radius, height and value, then two scale factors. AUSGRZ fills all five places in the
// first row of a table and just the first three in later rows.
constexpr std::string_view kTableFormat = "(1X,3(1P,E12.5,2X),3X,2(1P,E10.3,1X))";
constexpr std::string_view kRecordHeading = "  Radius,m        z,m         Daten";
// Two coordinates and up to 25 record fields. The widest window the dialog accepts, j = 2 to 26,
// gives exactly 25 values, so a record still fits on one line.
constexpr std::string_view kRecordFormat = "(2(1P,E12.5,2X),2X,25(1P,E10.3,1X))";
constexpr std::string_view kFrostHeading = "     z,m        Aussenradius,m  Frostradius,m";
constexpr std::string_view kFrostFormat = "(3(1P,E10.3,6X))";
// The values are passed in the order zone number, I, K, J. For i = 3 to 12 and k = 1 to 5 the line
// announces I = 10, K = 5, J = 1, and 50 points have to follow.
constexpr std::string_view kZoneFormat =
    "(1X,'ZONE T = \"',I4,1X,' \"',' I = ',I4,' K = ',I4,' J = ',I2,' F = Point')";
constexpr std::string_view kCellFormat = "(3(1X,1P,E12.5))";
constexpr std::string_view kTemperatureVariables = "VARIABLES = \"R\" \"Z\" \"Temperatur, Grd.C\"";
constexpr std::string_view kDrawdownVariables =
    "VARIABLES = \"R\" \"Z\" \"Temperaturabsenkung, K\"";
constexpr std::string_view kRiseVariables = "VARIABLES = \"R\" \"Z\" \"Temperaturerhoehung, K\"";
constexpr std::string_view kKennFormat = "(1P,E9.2)";

// Heading shown before the form question. Any kind other than temperature and drawdown falls to
// the probe record title.
std::string_view title_of(int kind) {
    switch (kind) {
        case FIELD_TEMPERATURE:
            return "Temperatur";
        case FIELD_DRAWDOWN:
            return "Temperatur-Absenkung";
        default:
            return "Ringraum";
    }
}

// Zero-based index of cell (i, k), both counted from 1, with the radius index running fastest.
// With ima = 10, cell (3, 2) is at 1 * 10 + 2 = 12. The stride is the full ima even when a window
// covers fewer columns.
std::size_t at(int i, int k, int ima) {
    return static_cast<std::size_t>(k - 1) * static_cast<std::size_t>(ima) +
           static_cast<std::size_t>(i - 1);
}

// Field f (1..26) of layer k of probe column c.
double saeule(std::span<const double> S, int f, int k, int c, int kma) {
    // The fields of a record lie together, the layers of a column follow one another, then comes
    // the next column. With kma = 10, layer 3 of column 2 is record 2 + 10 * 1 = 12, counted from
    // zero. The stride is kma even for a column that ends higher up.
    return S[static_cast<std::size_t>(f - 1) +
             SAEULE_FIELDS * (static_cast<std::size_t>(k - 1) +
                              static_cast<std::size_t>(kma) * static_cast<std::size_t>(c - 1))];
}

// One legend line: five blanks and the number in parentheses in five columns.
std::string legend(int j, std::string_view text) {
    std::string number = "(" + std::to_string(j) + ")";
    // Padding to five characters keeps the texts aligned: "(2)" gets two blanks and "(26)" one, so
    // both texts start in column 11.
    number.resize(5, ' ');
    return "     " + number + std::string(text);
}

std::string continuation(std::string_view text) {
    // Ten blanks match the five blanks and the five-character number of a legend line, so a
    // continued text starts below the text it belongs to.
    return std::string(10, ' ') + std::string(text);
}

// Prints the meaning of the field numbers j that can be typed in the record window. Some fields
// hold a special value in one column: the lines below 25 name the outermost column by its current
// number, and 26 is listed twice because columns 1 and 2 keep different radii there.
void write_legend(const EWSCOM& e) {
    const std::string twenty(20, ' ');
    std::vector<std::string> lines = {
        "",
        " INFO:  Bedeutung der Parameternummern j :",
        legend(2, "Wanddicke des Rohres, m"),
        legend(3, "Wärmleitfähigkeit des Rohrmaterials, W/(m K)"),
        legend(4, "Absolutdruck p (Pa)"),
        legend(5, "Temperatur (Grad C) "),
        legend(6, "Massenstrom Ammoniak-Flüssig (kg/s, abwärts=positiv, aufwärts=negativ)"),
        legend(7, "Geschwindigkeit, m/s"),
        legend(8, "Dampfstrom-Quelle (kg/s)"),
        legend(9, "Wärmeübergangszahl-innen, W/(m2 K)"),
        legend(10, "Wärmeübergangszahl-aussen, W/(m2 K)"),
        legend(11, "Filmdicke, m"),
        legend(12, "Quellen an Ammoniakdampf, kg/s"),
        legend(13, "Senken an Ammoniakdampf, kg/s"),
        legend(14, "Massenstrom Gas, kg/s, abwärts=positiv"),
        legend(15, "Rohrmaterial außen, - Dichte, kg/m3"),
        legend(16, twenty + "- Spezifische Wärmekapazität, J/(kg K)"),
        legend(17, twenty + "- Wärmeleitfähigkeit, W/(m K)"),
        legend(18, "oberer Elementerand, Massenstrom, kg/s "),
        legend(19, "oberer Elementerand, Temperatur, Grad C"),
        legend(20, "oberer Elementerand, Druck, Pa absolut"),
        legend(21, "unterer Elementerand, Massenstrom, kg/s "),
        legend(22, "unterer Elementerand, Temperatur, Grad C"),
        legend(23, "unterer Elementerand, Druck, Pa absolut"),
        legend(24, "Quelle für Heissdampf, aus Injektionsrohr, kg/s"),
        legend(25, "mittlere Temperatur zwischen Raum iringmax und iringmax+1"),
        continuation("(im äußersten Ringraum, i1 = i2 = " +
                     common::format_line("(I2)", {e.NSAEUL}) + " gespeichert !"),
        continuation("(nach Wärmewiderständen gewogen gemittelt, diese Temperatur ist zum "
                     "Vergleich mit Messwerten geeignet.)"),
        legend(26, "Frostradius in m (jeweils logarithmisch zwischen Zellmittelpunkten gemittelt)"),
        continuation("(im ersten Ringraum, i1 = i2 = 1 gespeichert !)"),
        legend(26, "Kennradius (bei Kenntemperatur = " +
                       common::format_line(kKennFormat, {e.Tkenn}) + "°C), in m "),
        continuation("(im zweiten Ringraum, i1 = i2 = 2 gespeichert !)"),
    };
    for (const std::string& line : lines) console::write_line(line);
}

// The layout lines of the probe columns that apply.
void write_layout(const EWSCOM& e, std::span<const double> S) {
    // A column number of zero means that the probe has no such column. Column numbers count from
    // 1, so the tests for > 0 also keep the number usable as an index.
    if (e.IKMZ > 0) console::write_formatted(kInjectionPipe, {e.IKMZ, e.injection_end_layer});
    if (e.IKM1 > 0) {
        if (e.hot_gas_end_layer > 0) {
            console::write_formatted(kHotGasPipe, {e.IKM1, e.hot_gas_end_layer});
        } else {
            console::write_formatted(kHotGas, {e.IKM1});
        }
    }
    if (e.IKM2 > 0) console::write_formatted(kColdGas, {e.IKM2});
    if (e.IKM3 > 0) {
        // KFILM0 below 1 means that no separate starting layer for evaporation is reported. From 1
        // on, it is printed as the layer where evaporation begins.
        if (e.KFILM0 < 1) {
            console::write_formatted(kFilm, {e.IKM3});
        } else {
            console::write_formatted(kFilmLate, {e.IKM3, e.KFILM0});
        }
    }
    // The water lines need both an inlet and an outlet column and the code -1 in field 1 of the
    // inlet's top layer. The number tests come first because saeule would otherwise index with
    // column 0.
    if (e.IAUS > 0 && e.IEIN > 0 && saeule(S, 1, 1, e.IEIN, e.kma) == -1.0) {
        console::write_formatted(kWaterIn, {e.IEIN});
        // The outlet's code selects the kind of circuit: -2, -3 or -4. The codes are small whole
        // numbers stored as doubles, which are represented exactly, so comparing with == is sound.
        // With another code just the inlet line appears.
        const double code = saeule(S, 1, 1, e.IAUS, e.kma);
        if (code == -2.0) {
            console::write_formatted(kWaterOut, {e.IAUS});
        } else if (code == -3.0) {
            console::write_formatted(kWaterClosed, {e.IAUS});
        } else if (code == -4.0) {
            // Both temperatures come from field 19 of layer 1, the outlet column's first and the
            // inlet column's second, in the order of the two E10.3 places of the format.
            console::write_formatted(kWaterCooling, {e.IAUS, saeule(S, 19, 1, e.IAUS, e.kma),
                                                     saeule(S, 19, 1, e.IEIN, e.kma)});
        }
    }
}

// Lowest layer of the probe as shown in the window question. A film column decides first, through
// its own entry in kmai; without one, IMEDIUM == -1 selects the first column's depth, and
// otherwise the full layer count is taken. IKM3 counts from 1, hence the - 1.
int bottom_layer(const EWSCOM& e) {
    if (e.IKM3 >= 1) return e.kmai[static_cast<std::size_t>(e.IKM3 - 1)];
    return e.IMEDIUM == -1 ? e.kmai[0] : e.kma;
}

// Tells whether a cell exists. A non-zero ZELLTYP settles it; otherwise the per-angle table is
// consulted, which covers just the radii 1 to IRING. The check on i has to precede the index, as a
// larger i would run into the entries of the next layer.
bool present(std::span<const int> ZELLTYP, std::span<const int> per_angle, int JMA, int IRING,
             int i, int k, int ima) {
    if (ZELLTYP[at(i, k, ima)] != 0) return true;
    if (per_angle.empty() || i > IRING) return false;
    // The angle index runs fastest, then the radius, then the layer, and the entry taken is that
    // of the first angle. With JMA = 4 and IRING = 5, cell i = 2, k = 3 gives 4 * (1 + 5 * 2) =
    // 44.
    const std::size_t entry = static_cast<std::size_t>(JMA) *
                              (static_cast<std::size_t>(i - 1) +
                               static_cast<std::size_t>(IRING) * static_cast<std::size_t>(k - 1));
    return per_angle[entry] != 0;
}

// What differs between the two callers of write_tecplot: the grid width, the accuracy for the
// drawdown test and the per-angle cell table. With an empty table, present never reads JMA and
// IRING, so TECRZ passes zeros for them.
struct TecplotGrid {
    int ima = 0;
    double accuracy = 0.0;
    std::span<const int> per_angle;  ///< empty for technology u
    int JMA = 0;
    int IRING = 0;
};

// Writes one zone of the window i1..i2, k1..k2. It opens and closes the unit itself, so the caller
// must not have it open. Time zero starts a new file with its variable line; another time appends
// a further zone to the existing file.
void write_tecplot(State& state, std::string_view name, int unit, int i1, int i2, int k1, int k2,
                   std::span<const double> R, std::span<const double> ZKO, std::span<double> field,
                   double time, std::span<const int> ZELLTYP, int kind, const TecplotGrid& g) {
    common::UnitTable& units = state.units;
    const std::string file(common::trim_right(common::fixed_length(name, 80)));
    if (time == 0.0) {
        units.open_or_stop(unit, file, common::OpenStatus::replace);
        if (kind == FIELD_TEMPERATURE) units.write_list(unit, {kTemperatureVariables});
        if (kind == FIELD_DRAWDOWN) {
            // Counts the valid cells of the window and those of them below the accuracy. If the
            // counts agree, no cell shows a real drawdown and the field is presented as a rise.
            // With an accuracy of 0.01, a window of values around -0.5 is written as +0.5 under
            // the rise title, while a single value of 0.02 keeps the drawdown title.
            int valid = 0, below = 0;
            for (int k = k1; k <= k2; ++k) {
                for (int i = i1; i <= i2; ++i) {
                    const double v = field[at(i, k, g.ima)];
                    if (v > kValidBound) {
                        ++valid;
                        if (v < g.accuracy) ++below;
                    }
                }
            }
            if (below == valid) {
                // The sign is changed in the caller's own array, for the cells of the window
                // alone, and stays changed after the return.
                for (int k = k1; k <= k2; ++k)
                    for (int i = i1; i <= i2; ++i) field[at(i, k, g.ima)] = -field[at(i, k, g.ima)];
                units.write_list(unit, {kRiseVariables});
            } else {
                units.write_list(unit, {kDrawdownVariables});
            }
        }
    } else {
        units.open_or_stop(unit, file, common::OpenStatus::unknown, common::Form::formatted,
                           common::Position::append);
    }
    units.write(unit, kZoneFormat, {1, i2 - i1 + 1, k2 - k1 + 1, 1});
    for (int k = k1; k <= k2; ++k) {
        for (int i = i1; i <= i2; ++i) {
            const std::size_t c = at(i, k, g.ima);
            double value = field[c];
            // An absent cell still needs a row, since the zone promises a full rectangle. It
            // borrows the value of the next cell outwards in the same layer that has a non-zero
            // ZELLTYP and a value above the missing limit. The search stops at i2, so the result
            // depends on the chosen window.
            if (!present(ZELLTYP, g.per_angle, g.JMA, g.IRING, i, k, g.ima)) {
                value = kMissing;
                for (int j = i + 1; j <= i2; ++j) {
                    const std::size_t n = at(j, k, g.ima);
                    if (ZELLTYP[n] != 0 && field[n] > kMissingBound) {
                        value = field[n];
                        break;
                    }
                }
            }
            units.write(unit, kCellFormat, {R[c], ZKO[c], value});
        }
    }
    units.close(unit);
}

}  // namespace

// The file name: the job directory followed by the typed name.
std::string ask_field_name(int first, int KPER, std::string_view job_path) {
    // `first` is the position, counted from 1, at which the typed name begins. For 31, 30
    // characters of job_path are kept and 20 may be typed; for 141, 140 are kept and min(20, 149 -
    // 140) = 9 may be typed. Directory and name together stay within 149 characters.
    const int directory = std::max(first - 1, 0);
    const int longest = std::min(FILE_NAME_LENGTH, 149 - directory);
    for (;;) {
        console::write_formatted(kNameQuestion, {KPER, longest});
        // Trailing blanks are dropped before the length is checked, so they do not count against
        // the limit. Leading blanks stay and do count.
        const std::string answer(common::trim_right(console::read_answer()));
        if (static_cast<int>(answer.size()) > longest) {
            // An answer that is too long gets a message, while a blank one just leads to the
            // question again.
            console::write_formatted(kNameTooLong, {longest});
        } else if (!common::trim(answer).empty()) {
            return std::string(job_path.substr(0, static_cast<std::size_t>(directory))) + answer;
        }
        before_asking_again();
    }
}

// The form of the file: a, t or n (t is a for the probe records).
char ask_field_form(int KPER, int kind) {
    for (;;) {
        console::write_formatted(kFormQuestion, {KPER});
        std::string answer(1, read_letter());
        common::LOWERN(answer, 1);
        const char c = answer[0];
        if (c == 'a' || c == 'n') return c;
        // AUSGDIA does not look at the form when it writes probe records, so both letters lead to
        // the same text table there.
        if (c == 't') return kind == FIELD_PROBE_RECORDS ? 'a' : 't';
        before_asking_again();
    }
}

// Reads four integers from a typed window line: false when a word is no
// integer; a blank line leaves the values (the maxima) as they are.
bool read_field_window(std::array<int, 4>& window) {
    // On failure `window` is left untouched, because the numbers are collected in `typed` and
    // copied after all four have been read. The order and range of the numbers are for the caller
    // to check.
    std::string line = read_answer80();
    common::LOWERN(line, 80);
    if (common::trim(line).empty()) return true;
    Words words;
    LESWORT80(line, words);
    std::array<int, 4> typed{};
    for (std::size_t w = 0; w < 4; ++w)
        if (!read_word(words[w], typed[w])) return false;
    window = typed;
    return true;
}

// Writes the text table to a unit the caller has already opened, and closes it. For probe records
// i1, i2 are probe columns and k1, k2 are field numbers of the record, not layers; for the other
// kinds they are the window of cells. The scale factors are both input and output: a temperature
// table may replace them.
void AUSGRZ(State& state, std::span<const int> ZELLTYP, std::span<const double> R,
            std::span<const double> ZKO, std::span<const double> field, int i1, int i2, int k1,
            int k2, int kind, std::span<const double> SAEULE, int unit, double& radial_scale,
            double& vertical_scale, std::span<const double> RA) {
    const EWSCOM& e = state.ewscom;
    common::UnitTable& units = state.units;
    const int ima = e.ima;
    if (kind == FIELD_PROBE_RECORDS) {
        const int j1 = k1, j2 = k2;
        const bool frost = j1 == 25;
        units.write_record(unit, frost ? kFrostHeading : kRecordHeading);
        std::vector<common::FVal> values;
        for (int i = i1; i <= i2; ++i) {
            units.write_record(unit, "");
            // Each column is listed down to its own depth from kmai, with an empty line ahead of
            // it to separate the blocks.
            for (int k = 1; k <= e.kmai[static_cast<std::size_t>(i - 1)]; ++k) {
                // The cell arrays are indexed with ima and the records with kma, although i and k
                // are the same column and layer in both.
                const std::size_t c = at(i, k, ima);
                if (ZELLTYP[c] == 0) continue;
                values.clear();
                if (frost) {
                    values.emplace_back(ZKO[c]);
                    values.emplace_back(RA[at(e.NSAEUL, k, ima)] +
                                        saeule(SAEULE, 2, k, e.NSAEUL, e.kma));
                } else {
                    values.emplace_back(R[c]);
                    values.emplace_back(ZKO[c]);
                }
                for (int j = j1; j <= j2; ++j) values.emplace_back(saeule(SAEULE, j, k, i, e.kma));
                units.write(unit, frost ? kFrostFormat : kRecordFormat, values);
            }
        }
        units.close(unit);
        return;
    }
    if (kind == FIELD_TEMPERATURE) {
        // Height is taken between the two end layers in column i1. A window of a single layer
        // gives zero, and the division below has to be skipped.
        const double height = ZKO[at(i1, k1, ima)] - ZKO[at(i1, k2, ima)];
        if (height != 0.0) {
            const double ratio = R[at(i2, 1, ima)] / height;
            // The tests are not exclusive: a later match overwrites an earlier one, so their order
            // from mild to extreme matters. A ratio of 0.03 sets 2, then 10, then 20, and ends at
            // 20. Between 0.5 and 5 both factors stay as passed in.
            if (ratio < 0.5) radial_scale = 2.0;
            // The limits are single-precision constants widened to double, which decides cases
            // right on the limit: 0.1f is slightly above 0.1, so a ratio of exactly 0.1 already
            // gets the factor 10.
            if (ratio < double(0.1f)) radial_scale = 10.0;
            if (ratio < double(0.05f)) radial_scale = 20.0;
            if (ratio < double(0.01f)) radial_scale = 100.0;
            if (ratio < double(0.005f)) radial_scale = 200.0;
            if (ratio < double(0.001f)) radial_scale = 1000.0;
            if (ratio > 5.0) vertical_scale = 2.0;
            if (ratio > 10.0) vertical_scale = 10.0;
            if (ratio > 50.0) vertical_scale = 20.0;
            if (ratio > 100.0) vertical_scale = 100.0;
        }
    }
    bool first = true;
    for (int i = i1; i <= i2; ++i) {
        for (int k = k1; k <= k2; ++k) {
            const std::size_t c = at(i, k, ima);
            // Absent cells and cells without a positive radius get no row. Written as a negated
            // comparison, the test also drops a radius that is not a number.
            if (ZELLTYP[c] == 0 || !(R[c] > 0.0)) continue;
            if (first) {
                // The first row written, not necessarily that of cell (i1, k1), also carries the
                // two scale factors, so a reader of the table can undo the scaling of its
                // coordinates.
                units.write(unit, kTableFormat,
                            {R[c] * radial_scale, ZKO[c] * vertical_scale, field[c], radial_scale,
                             vertical_scale});
                first = false;
            } else {
                units.write(unit, kTableFormat,
                            {R[c] * radial_scale, ZKO[c] * vertical_scale, field[c]});
            }
        }
    }
    units.close(unit);
}

// Tecplot output on the grid of ewscom. Without a per-angle table, ZELLTYP alone decides whether a
// cell exists. `field` has to be writable because a drawdown may be turned into a rise.
void TECRZ(State& state, std::string_view name, int unit, int i1, int i2, int k1, int k2,
           std::span<const double> R, std::span<const double> ZKO, std::span<double> field,
           double time, std::span<const int> ZELLTYP, int kind) {
    write_tecplot(state, name, unit, i1, i2, k1, k2, R, ZKO, field, time, ZELLTYP, kind,
                  TecplotGrid{state.ewscom.ima, state.ewscom.GENAU, {}, 0, 0});
}

// The same output with grid sizes and accuracy from ewscomr. A cell with ZELLTYP zero still counts
// as present when its per-angle entry is non-zero.
void TECRZR(State& state, std::string_view name, int unit, int i1, int i2, int k1, int k2,
            std::span<const double> R, std::span<const double> ZKO, std::span<double> field,
            double time, std::span<const int> ZELLTYP, int kind, std::span<const int> per_angle) {
    const EWSCOMR& r = state.ewscomr;
    write_tecplot(state, name, unit, i1, i2, k1, k2, R, ZKO, field, time, ZELLTYP, kind,
                  TecplotGrid{r.ima, r.GENAU, per_angle, r.JMA, r.IRING});
}

// Runs the output dialog for one field. Each turn asks for form, name and window and writes one
// file, so several windows can be saved in a row; the answer n at the form question ends it.
void AUSGDIA(State& state, int KPER, std::span<double> field, std::span<const int> ZELLTYP,
             std::span<const double> RA, std::span<const double> R, std::span<const double> ZKO,
             int kind, std::span<const double>, std::span<const double>,
             std::span<const double> SAEULE, std::string_view job_path) {
    const EWSCOM& e = state.ewscom;
    common::UnitTable& units = state.units;
    for (;;) {
        console::write_line();
        console::write_line(" Nächste Speicherung von " + common::fixed_length(title_of(kind), 30));
        const char form = ask_field_form(KPER, kind);
        if (form == 'n') return;
        const std::string name = ask_field_name(e.LPFAD, KPER, job_path);
        double radial_scale = 1.0, vertical_scale = 1.0;
        if (kind != FIELD_PROBE_RECORDS) {
            std::array<int, 4> w{};
            for (;;) {
                console::write_formatted(kInfoFormat, {e.ima, e.kma});
                console::write_formatted(kOuterSpaceFormat, {e.NSAEUL});
                console::write_formatted(kBottomFormat, {bottom_layer(e)});
                console::write_list({kWindowQuestion1, kWindowQuestion2});
                // The defaults are set again on each attempt, because a blank answer leaves `w` as
                // it is and has to mean the full range, not the rejected numbers of the attempt
                // before.
                radial_scale = vertical_scale = 1.0;
                w = {1, e.ima, 1, e.kma};
                if (!read_field_window(w)) {
                    before_asking_again();
                    continue;
                }
                // The chained limits ensure that both ranges are ordered and inside the grid,
                // which the index functions rely on because they check nothing. A window of one
                // column or one layer is accepted.
                if (1 <= w[0] && w[0] <= w[1] && w[1] <= e.ima && 1 <= w[2] && w[2] <= w[3] &&
                    w[3] <= e.kma)
                    break;
                console::write_formatted(kWindowError, {});
                before_asking_again();
            }
            if (form == 't') {
                // Time 0.0 makes TECRZ start a new file on each turn. It opens and closes the unit
                // itself, unlike the text branch, where the unit is opened here and closed by
                // AUSGRZ.
                TECRZ(state, name, UNIT_FIELD_OUTPUT, w[0], w[1], w[2], w[3], R, ZKO, field, 0.0,
                      ZELLTYP, kind);
            } else {
                units.open_or_stop(UNIT_FIELD_OUTPUT, name, common::OpenStatus::replace);
                AUSGRZ(state, ZELLTYP, R, ZKO, field, w[0], w[1], w[2], w[3], kind, SAEULE,
                       UNIT_FIELD_OUTPUT, radial_scale, vertical_scale, RA);
            }
            continue;
        }
        std::array<int, 4> w{};
        for (;;) {
            units.open_or_stop(UNIT_FIELD_OUTPUT, name, common::OpenStatus::replace);
            console::write_formatted(kInfoFormat, {e.ima, e.kma});
            write_layout(e, SAEULE);
            write_legend(e);
            console::write_formatted(kRecordQuestion, {});
            radial_scale = vertical_scale = 1.0;
            // Here the window means probe columns and field numbers. Field 1, the fluid code, is
            // left out, so the second range begins at 2.
            w = {1, e.NSAEUL, 2, 26};
            if (!read_field_window(w)) {
                before_asking_again();
                continue;
            }
            if (1 <= w[0] && w[0] <= w[1] && w[1] <= e.NSAEUL && 2 <= w[2] && w[2] <= w[3] &&
                w[3] <= 26)
                break;
            console::write_formatted(kRecordError, {});
            before_asking_again();
        }
        AUSGRZ(state, ZELLTYP, R, ZKO, field, w[0], w[1], w[2], w[3], kind, SAEULE,
               UNIT_FIELD_OUTPUT, radial_scale, vertical_scale, RA);
    }
}

}  // namespace calvex
