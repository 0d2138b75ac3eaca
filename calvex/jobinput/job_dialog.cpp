// EWinputdia. Most answers are read as 80-character lines and split into ten
// words by LESWORT80 (a missing word reads "0"); a question that is asked
// again when its answer does not read stops the run instead once console
// input has ended.
#include "calvex/jobinput/job_dialog.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "calvex/jobinput/answer_words.h"
#include "calvex/jobinput/dialog_console.h"
#include "calvex/jobinput/dialog_texts.h"
#include "calvex/jobinput/job_file_layout.h"
#include "calvex/jobinput/stress_periods.h"
#include "calvex/jobinput/value_check.h"
#include "common/console.h"
#include "common/constants.h"
#include "common/lower_case.h"
#include "common/paths.h"
#include "common/stop.h"

namespace calvex {
using common::lower_letter;

namespace console = common::console;
using namespace dialog_texts;

namespace {

constexpr std::string_view kBanner =
    " *****  Dialog - Eingabe für Calvex - U-Rohr/Koaxial/Direktverdampfer  *****";
constexpr std::string_view kSeparators =
    " (Eingabewerte in einer Zeile jeweils durch Komma oder Leerzeichen zu trennen !)";

constexpr std::string_view kNamePrompt = " Name der Anlage  ?";
const Lines kDrivePrompt = {
    " Antriebsart der Wärmepumpe (E/g) = ELEKTRO/gas-diesel), ",
    " Anzahl der gleichartigen Erdwärmesonden (default=1) ",
    " Temperaturverlust im Kopfwärmetauscher (falls vorhanden, default = 0 K) ?",
};
constexpr std::string_view kHeadLossError =
    " Lesefehler bei Temperaturverlust Kopfwärmetauscher: = 0 K gesetzt !";
constexpr std::string_view kProbeNumberPrompt =
    " Nummer der Sonde in 3D-Modellierung (default = 1) ?";
constexpr std::string_view kProbeNumberError =
    " Inputfehler, deshalb: keine 3D-Datenfile-Speicherung ! ";
const Lines kModePrompt = {
    "Monatliche Stressperioden und Belastung nach Diagramm (M) oder ",
    "   Vorgabe aller Werte (v), Thermal Response-Test (t),  für (v): Anzahl Zeitschritte je "
    "Stress ?",
};
constexpr std::string_view kLoadCurvePrompt =
    " Belastung nach Jahresganglinie (J) oder konstant pro Tag (k) ?";
constexpr std::string_view kHoursPerDayPrompt = " Betriebs-Stunden je Tag (0...24)  ?";
constexpr double kFullDay = 23.999988425925928;  // 24 h less one second
constexpr std::string_view kGlycolError =
    "ERROR: in Prozentanteil Ethanol/Glykol in Wasser, wird = 0 gesetzt !";
constexpr std::string_view kResponseTestWaterOnly =
    "Thermal Response Test nur möglich für Wasserzirkulation !";
constexpr std::string_view kCondensationPrompt =
    " Wasser-Zirkulation (E) oder Direktkondensation (d) ?";
const Lines kCirculationPrompt = {
    " Zirkulation in Ringraum  +  Zentralrohr (Z/z) (für Dampf und Wasser) oder",
    "                          +  eingebettetes Rohr im Ringraum (R/r)  (nur für Dampf) oder",
    "                          +  eingebettetes Rohr im Zement/Gestein (G/g), (für Dampf und "
    "Wasser) oder",
    "                          +  im U-Rohr (u)  (für Dampf und Wasser)",
    "     innerhalb der Verdampfer-Rohrtour oder des Bohrloches  ",
    "     (z/r/g/ = Injektion in Ringraum, Z/R/G = Förderung aus Ringraum)",
    "     (u = Einfach-U-Rohr, U = Doppel-U-Rohr, Injektion immer in \"inneres\" Wasserrohr) ",
    "     (für Wasserbetrieb und \"z\": Eingabe der Injektionstiefe in Meter, default: z,0.)  ?",
};
constexpr std::string_view kSurfaceInjection = "  Wasser-Injektion von der Oberfläche aus !";
constexpr std::string_view kNoAnnulusEmbedding =
    "WARNUNG: bei Wasserzirkulation keine Ringraumeinbettung möglich !";

constexpr std::string_view kPowerTitle =
    " ***** Input folgender Werte (durch Komma oder Leerzeichen getrennt):";
const Lines kPowerPromptHeating = {
    " WÄRMEleistung der Anlage (kW), min. Verdampfungs-Injektionstemperatur (°C) und ",
    " Heizungsvorlauf MAX (default:45°C) und Heizungsvorlauf MIN (default:35°C) ?",
};
const Lines kPowerPromptCondensation = {
    " WÄRMEleistung der Anlage (kW, >=0), min.Verdampfungs-Injektionstemperatur (°C) und ",
    " WÄRMEleistung bei Kältebetrieb (kW, >=0), maximale Verdampfungstemperatur (°C)",
    " Max. Temperatur (16°C) Klimaanlage, Abwärme-Einkopplung, kW (default=0) ",
    " Heizungsvorlauf MAX (default:45°C) und Heizungsvorlauf MIN (default: 35°C) ?",
    " (bei Kältebetrieb muss Leistung > 0. sein; falls nur Kälteauszirkulation =1.e-10)",
};
const Lines kPowerPromptCirculation = {
    " WÄRMEleistung der Anlage (kW, >=0), min.Verdampfungs-Injektionstemperatur (°C) und ",
    " WÄRMEleistung bei Kältebetrieb (kW, >=0), maximale Verdampfungstemperatur (°C) und ",
    " Max. Temperatur (16°C) Klimaanlage, Abwärme-Einkopplung, kW (default=0) ",
    " Zirkulationsrate des Wasserkreislaufes (l/s)  und ",
    " Heizungsvorlauf MAX (default:45°C), Heizungsvorlauf bei Kältegewinnung(default:35°C) ?",
    " (bei Kältebetrieb muss Leistung > 0. sein; falls nur Kälteauszirkulation =1.e-10)",
};
constexpr std::string_view kNegativePower =
    " FEHLER: Wärme- und Kälteleistung der Anlage sind >= 0 einzugeben, Eingabe wiederholen !";
constexpr std::string_view kControlPrompt =
    " Zeitsteuerung mit Zielwert: maximale System-Temperatur (T) oder maximale Leistung (l) ?";
constexpr std::string_view kRunTimePrompt = " Gesamtlaufzeit (Tage)   ? ";
constexpr std::string_view kPeriodCountPrompt = " Gesamtzahl von Stressperioden ?";
const Lines kTooManyPeriodsV = {
    " ACHTUNG: Stressperiodenanzahl grössser als 100 !",
    " Verringere Anzahl !",
};
const Lines kTooManyPeriodsT = {
    " ACHTUNG: Stressperiodenanzahl grösser als 100000 !",
    " Verringere Anzahl !",
};
// Limit for mode v in periods(); a thermal response test is measured against MAX_STRESS_PERIODS
// instead.
constexpr int kMaxPeriodsV = 100;
constexpr std::string_view kMeasurementPrompt =
    " Einlesen der Thermal Response-Daten aus der Datei (*.mes) ?";
constexpr std::string_view kCoolingMonthsPrompt1 =
    " dominante Kältelieferung von Monat M1(default=5) bis Monat M2(default=9) ohne Wärmebetrieb ?";
// Stands in for a blank answer in cooling_months(): cooling from month 5 to month 9, the four
// months after it 0.
constexpr std::string_view kCoolingMonthsDefault = "5,9,0,0,0,0";
const Lines kBoreholePrompt = {
    kInputValues,
    "   Bohrlochdurchmesser (mm) ",
    "   Aussendurchmesser Zementiertes Rohr/Verdampferrohr (mm)",
    "   Wanddicke (mm) ? (bei U-Rohr-Wasserzirkulation: Verdampfer=0. ",
};
constexpr const char* kBoreholeEcho =
    "(1X,'Bohrloch-, Verdampfer/zem.Rohr-Durchm, Wand=',3(1P,E10.3,2X))";
const Lines kPipesZWater = {
    "   Aussendurchmesser des U-Rohres oder Zentralrohr, Wanddicke (mm)",
    "   (\"inneres\" U-Rohr ! )",
};
const Lines kPipesRefrigerantOne = {
    "   Aussendurchmesser des Wasserrohres und Wanddicke (mm)",
    "   (\"inneres\" U-Rohr oder Zentralrohr) ?",
};
const Lines kPipesEmbeddedWater = {
    " (\"inneres\" Wasserrohr\" ist immer das eingebettete Rohr im Zement)",
    "   Aussendurchmesser des \"inneren\"  Wasserrohres (eingebettet) und Wanddicke (mm) ",
    "   Aussendurchmesser des \"äusseren\" Wasserrohres und Wanddicke (mm) ?",
};
const Lines kPipesOtherRefrigerant = {
    " (\"inneres Kältemittelrohr\" ist Zentralrohr oder eingebettetes Rohr in Zement/Ringraum)",
    "     Aussendurchmesser des \"inneren\"  Wasserrohres und Wanddicke (mm) ",
    "     Aussendurchmesser des \"äusseren\" Wasserrohres und Wanddicke (mm) ?",
};
constexpr const char* kPipesEcho =
    "(1X,'Radien (m), Fließräume/Wand Innen- + Aussenrohr=',4(1P,E10.3,2X))";
const Lines kGridPrompt = {
    " Gitternetz-Einteilung:",
    "    -  grob (g)       (radial  21 x vertikal  30)",
    "    -  mittelfein (M) (radial  51 x vertikal  50)",
    "    -  fein (f)       (radial 101 x vertikal 100)",
    "    -  Vorgabe (v) ?",
};
const Lines kGridGivenPrompt = {
    "   Anzahl der radialen Zellen bis Modellende (ima) und   Anzahl der vertikalen Zellen bis zur "
    "Sohle der Sonde (Tiefe) und",
    "   Gesamtzahl der vertikalen Zelle bis (default = Tiefe + 20) ?",
};
constexpr const char* kGridEcho =
    "(1X,'Radial = ',I4,', vertikal bis Tiefe = ',I4,', Total-vertikal = ',I4)";
// Words in the order rock() reads them: porosity in percent, density, heat capacity, conductivity.
constexpr std::string_view kRockDefault = "20.,2600.,850.,2.1";
constexpr std::string_view kObservationCountPrompt = " Anzahl von Observationspunkten ?";
constexpr std::string_view kObservationPointPrompt =
    "Observationspunkt: Radius r (m) und Tiefe z (m) ? (ACHTUNG: Tiefe mit Vorzeichen !)";
constexpr std::string_view kCopyError = " ERROR in EWinputdia !";

constexpr double kBottomGradient = double(0.03f);  // K/m below the surface value of 10 °C
constexpr double kMinFilmEfficiency = double(1.0e-5f);
constexpr double kDefaultConductivity = double(2.1f);
constexpr double kFrozenConductivityFactor = double(1.3f);

// Has to look at the line itself: once LESWORT80 has split it, missing words read "0" and a blank
// answer can no longer be told from typed zeros.
bool is_blank(std::string_view text) {
    return common::trim(text).empty();
}

// A word that reads `fallback` when it is blank (or, with `zero_too`, "0").
bool read_with_default(std::string_view word, double& value, double fallback,
                       bool zero_too = false) {
    // Trimming comes first, so that padding around a word neither hides a blank nor spoils the
    // comparison with "0".
    const std::string_view text = common::trim(word);
    // LESWORT80 fills missing words with "0", so zero_too is what lets a missing word take the
    // fallback. A typed "0" takes it too, while "0.0" differs as text and goes on to read_word.
    if (text.empty() || (zero_too && text == "0")) {
        value = fallback;
        return true;
    }
    return read_word(word, value);
}

// Carries the answers from one step to the next. Numbers go straight into State, JobValues and
// EWSCOM, while the letters below decide which later questions are asked and in which form. The
// steps therefore depend on their order: plant_type(), period_mode() and fluid() must run before
// the steps that test plant, mode and medium, and borehole() before water_pipes().
struct Dialog {
    State& state;
    JobValues& job;
    EWSCOM& e;
    // One of k, o, w or h after plant_type(), which turns other letters into h.
    char plant = 'h';
    // 'n' means no circulation question was answered and 'd' direct condensation. The other
    // letters are case-sensitive: by the prompt, z and Z differ in flow direction, u and U in the
    // number of U-tubes.
    char circulation = 'n';
    // m for monthly periods, v for given periods, t for a thermal response test; period_mode()
    // turns other letters into m.
    char mode = 'm';
    char medium = 'p';
    // Control target, t for temperature or l for power. It is handed to write_job_records(), and
    // e.IANTSTEU is kept in step with it as 0 or 1.
    char antsteu = 't';

    // Meaningful from fluid() on; before that medium still holds its initial 'p' and this returns
    // false.
    bool water() const { return medium == 'w'; }

    void plant_name();
    void drive();
    void drive_answer();
    void probe_number();
    void plant_type();
    void period_mode();
    void fluid();
    void circulation_question();
    void powers();
    void start_date();
    void control_target();
    void periods();
    void cooling_months();
    void probe_length();
    void borehole();
    void water_pipes();
    void grid();
    void rock();
    void observation_points();
    void write_job_file();
};

// Step 1: the plant name, as typed; some installations are recognised by it.
void Dialog::plant_name() {
    console::write_line(kNamePrompt);
    state.TEXTTAB[0] = read_answer80();
    // The search runs on a lower-case copy, so TEXTTAB keeps the spelling that was typed.
    const std::string name = common::lower_copy(state.TEXTTAB[0]);
    const auto contains = [&name](std::string_view text) {
        return name.find(text) != std::string::npos;
    };
    if (contains("marbekon")) e.IANLSW = 1;
    // IANLSW is not reset here, so a value that was already nonzero on entry also lets the size
    // ranges be looked up.
    if (e.IANLSW != 0) {
        if (contains("6-12")) e.IANLSW = 6;
        // Tested last, so it wins when the name contains size ranges from both lines.
        if (contains("14-20") || contains("16/19")) e.IANLSW = 14;
    }
}

// Step 2: heat-pump drive (any d or g means gas/diesel, any e electric),
// number of probes and head loss; the answer stays in TEXTTAB line 2.
void Dialog::drive() {
    // Each pass runs the whole of drive_answer(), which resets its three fields first, so nothing
    // from a rejected answer survives into the next one.
    for (;;) {
        drive_answer();
        // The count multiplies every power of the tables.
        if (e.NSONDEN > MAX_PROBE_COUNT) {
            console::write_line(" FEHLER: Sondenanzahl = " + std::to_string(e.NSONDEN) +
                                " (erlaubt: 1 bis " + std::to_string(MAX_PROBE_COUNT) +
                                "), Eingabe wiederholen !");
        } else if (typed_in_range({{e.DTKOPF, Range::amount, "Temperaturverlust"}})) {
            return;
        }
        before_asking_again();
    }
}

// Reads one answer and repairs what it can: a missing count becomes 1 and a negative head loss 0.
// What remains out of range is left for drive() to reject.
void Dialog::drive_answer() {
    write_lines(kDrivePrompt);
    std::string& line = state.TEXTTAB[1];
    line = read_answer80();
    common::LOWER80(line);
    e.IANTRIEB = 0;
    e.NSONDEN = 0;
    e.DTKOPF = 0.0;
    // The letters are searched in the whole line, not just in its first word, and an e cancels a d
    // or g. "gas" gives 1, while "diesel" gives 0 at this point because it contains an e; the
    // first letter settles that further down.
    if (line.find_first_of("dg") != std::string::npos) e.IANTRIEB = 1;
    if (e.IANTRIEB == 1 && line.find('e') != std::string::npos) e.IANTRIEB = 0;
    // Remembers the result of the letter search for the notice below; the later correction by the
    // first letter does not change it.
    const bool note = e.IANTRIEB == 1;
    const bool blank = is_blank(line);
    Words words;
    LESWORT80(line, words);
    char first = ' ';
    // The chain stops at the first word that does not read, so the count is read only after the
    // letter, and the head loss only after the count. The result for the head loss is not tested,
    // so a bad third word does not repeat the question.
    if (!blank && read_word(words[0], first) && read_word(words[1], e.NSONDEN)) {
        read_word(words[2], e.DTKOPF);
    }
    if (note) {
        console::write_line();
        write_lines(kGasDieselNote);
    }
    // The first letter has the last word over the search of the whole line. "g,2,1e-1" was set
    // back to 0 by the e of the exponent and becomes 1 again here.
    if (first == 'd' || first == 'g') e.IANTRIEB = 1;
    // Covers a missing count, which reads 0, as well as negative ones; a larger count brings up
    // the notice.
    if (e.NSONDEN <= 1) {
        e.NSONDEN = 1;
    } else {
        write_lines(kProbeCountNotice);
    }
    if (e.DTKOPF < 0.0) {
        console::write_line(kHeadLossError);
        e.DTKOPF = 0.0;
    }
}

// Step 3: number of the probe in the 3D model and its capture radius; a
// blank answer means no probe file for the 3D model.
void Dialog::probe_number() {
    for (;;) {
        console::write_line();
        console::write_line(kProbeNumberPrompt);
        // Reset on each pass, because the blank and unreadable answers below return with these
        // values.
        e.NSONDE3D = 0;
        e.REINZUG = 0.0;
        std::string& line = state.TEXTTAB[2];
        line = read_answer80();
        if (is_blank(line)) return;
        Words words;
        LESWORT80(line, words);
        // An unreadable number is not asked again: the step ends with 0, as for a blank answer. An
        // unreadable or out-of-range radius, in contrast, repeats the question.
        if (!read_word(words[0], e.NSONDE3D)) {
            console::write_line(kProbeNumberError);
            e.NSONDE3D = 0;
            return;
        }
        if (read_word(words[1], e.REINZUG) &&
            typed_in_range({{e.REINZUG, Range::amount, "Einzugsradius"}}))
            return;
        before_asking_again();
    }
}

// Step 4: plant type and annual full-load hours (outside the range: default).
void Dialog::plant_type() {
    double hours = 0.0;
    ask_words(true, kPlantPrompt, true,
              [&](const Words& w) { return read_word(w[0], plant) && read_word(w[1], hours); });
    // An unknown letter is not an error but means plant type h.
    if (plant != 'k' && plant != 'o' && plant != 'w') plant = 'h';
    job.ANLTYP[0] = plant;
    job.BSTDKUEHL = 1918.0;
    // Type o has its own field and a lower limit than the other types. 1600 hours are replaced by
    // 637 for type o but kept for type h, whose limit is 4100.
    if (plant == 'o') {
        job.BSTDO = hours;
        if (hours <= 0.0 || hours > 1575.0) {
            // The warning has to come before the default is stored if it is to stand next to the
            // value typed; hours itself is not changed.
            console::write_formatted(kHoursWarningO, {hours});
            job.BSTDO = 637.0;
        }
    } else {
        job.BSTDHK = hours;
        if (hours <= 0.0 || hours > 4100.0) {
            console::write_formatted(kHoursWarningHK, {hours});
            job.BSTDHK = 2550.0;
        }
    }
}

// Step 5: period mode; monthly periods load by the annual curve or by a
// constant number of hours per day.
void Dialog::period_mode() {
    e.IANTSTEU = 0;
    e.IMODUS = 0;
    antsteu = 't';
    e.ITSY = 1;
    // Stays at -1 unless a constant daily load is chosen. That branch always leaves a positive
    // number, so the sign tells the two cases apart.
    e.BETRSTD = -1.0;
    e.NZSCHRITT = 0;
    ask_words(true, kModePrompt, true, [&](const Words& w) {
        // Only mode v needs the second word, the number of time steps; for the other modes
        // NZSCHRITT stays 0 whatever follows the letter.
        mode = w[0][0];
        return mode != 'v' || read_word(w[1], e.NZSCHRITT);
    });
    if (mode == 't') {
        // A response test is run on a single probe, so this overrides the count typed in drive().
        e.NSONDEN = 1;
    } else if (mode != 'v') {
        // Letters other than v and t end up here, so the load question below is put for monthly
        // periods only.
        mode = 'm';
        console::write_line(kLoadCurvePrompt);
        if (lower_letter(read_letter()) == 'k') {
            for (;;) {
                console::write_line(kHoursPerDayPrompt);
                if (read_free({e.BETRSTD}) == common::IO_OK) break;
                before_asking_again();
            }
            // Keeps the hours strictly between 0 and 24: an entry of 24 or 30 becomes kFullDay,
            // and an entry of 0 or below becomes 1.0e-10 on the next line.
            if (e.BETRSTD >= 23.99) e.BETRSTD = kFullDay;
            if (e.BETRSTD <= 0.0) e.BETRSTD = 1.0e-10;
        }
    }
    job.MODBUCH = mode;
    // Cleared here because fluid() fills it next, with a mass or, for water, with the glycol
    // percentage.
    e.FUELLMASSE = 0.0;
}

// Step 6: the circulating fluid with its glycol share (water) or fill mass.
void Dialog::fluid() {
    ask_words(true, kMediumPrompt, true, [&](const Words& w) {
        if (!read_word(w[0], medium)) return false;
        if (medium == 'w') {
            double percent = 0.0;
            // An unreadable glycol share is reported and taken as 0, whereas an unreadable fill
            // mass further down repeats the question.
            if (!read_word(w[1], percent)) {
                console::write_line(kGlycolError);
                percent = 0.0;
            }
            // Out-of-range shares are moved to the nearest limit without a message: 120 becomes
            // 100 and -5 becomes 0.
            percent = std::clamp(percent, 0.0, 100.0);
            state.stoffdir.PGLYKOL = percent;
            // For water this field carries the glycol percentage, not a mass; whoever reads it
            // must look at the medium first.
            e.FUELLMASSE = percent;
            return true;
        }
        // Unknown letters mean medium p. This has to happen before the mass is read, since the
        // second word is then a mass.
        if (medium != 'e' && medium != 'c' && medium != 'a') medium = 'p';
        double mass = 0.0;
        if (!read_word(w[1], mass)) return false;
        e.FUELLMASSE = std::max(mass, 0.0);
        if (!typed_in_range({{e.FUELLMASSE, Range::amount_not_negative, "Füllmasse"}}))
            return false;
        // Refrigerants get a fixed 10 percent here; the user is not asked for it.
        state.stoffdir.PGLYKOL = 10.0;
        return true;
    });
    // The message does not change the mode: the dialog goes on with mode t and the refrigerant,
    // and periods() then takes the measured times as days.
    if (mode == 't' && !water()) {
        console::pause(kResponseTestWaterOnly);
    }
    // IMEDIUM holds the medium as a number, with -1 for water, and MEDBUCH below holds the same
    // choice as a letter. Both must stay in step.
    switch (medium) {
        case 'w':
            e.IMEDIUM = -1;
            break;
        case 'a':
            e.IMEDIUM = 0;
            break;
        case 'e':
            e.IMEDIUM = 2;
            break;
        case 'c':
            e.IMEDIUM = 3;
            break;
        default:
            e.IMEDIUM = 1;
            break;
    }
    job.MEDBUCH = medium;
}

// Steps 7 and 8: water circulation (which pipes, and the injection depth) or
// direct condensation; plant o has no water loop.
void Dialog::circulation_question() {
    // Remains 'n' for plant o and for plants h and w running on a refrigerant.
    circulation = 'n';
    if (plant != 'o') {
        // Water goes straight to the pipe question. With a refrigerant only plant k can reach it,
        // by answering the condensation question with something other than d.
        bool ask = water();
        if (!water() && plant == 'k') {
            console::write_line();
            console::write_line(kCondensationPrompt);
            if (lower_letter(read_letter()) == 'd') {
                circulation = 'd';
            } else {
                ask = true;
            }
        }
        if (ask) {
            constexpr std::string_view taken = "zZrRgGuU";
            ask_words(true, kCirculationPrompt, false, [&](const Words& w) {
                circulation = w[0][0];
                // Set inside the check so that each new attempt starts without an injection depth
                // left from a rejected one.
                e.ZINJ = 0.0;
                e.ITURN = 1;
                // The depth is read only for a lower-case z with water. Without a usable one the
                // message goes to the screen and to the error file, which EWinputdia() must have
                // opened before this step.
                if (circulation == 'z' && water() &&
                    (word_is_blank(w[1]) || !read_word(w[1], e.ZINJ))) {
                    console::write_line(kSurfaceInjection);
                    state.units.write_record(UNIT_ERROR_FILE, kSurfaceInjection);
                }
                return taken.find(circulation) != std::string_view::npos;
            });
            if (water() && (circulation == 'r' || circulation == 'R')) {
                console::write_line(kNoAnnulusEmbedding);
                // Replaces the embedding in the annulus by embedding in the cement. The case of
                // the letter is kept because it carries the flow direction.
                circulation = circulation == 'r' ? 'g' : 'G';
            }
        }
    }
    job.ANLTYP[1] = circulation;
}

// Step 9: powers and temperatures of the plant; the form depends on plant
// and medium. Missing values read 0, the flow temperatures default to 45/35.
void Dialog::powers() {
    // The heating form asks for neither value and the condensation form has no circulation rate,
    // so both need a defined 0 before the range check and the job file.
    e.QABWAERME = 0.0;
    e.ZIRKRATE = 0.0;
    // Plant o and a refrigerant plant h take the short form of four values. Plants k and w, and h
    // with water, take a longer one.
    const bool heating_only = plant == 'o' || (plant == 'h' && !water());
    // Can be true only for plant k, the one case in which circulation_question() offers direct
    // condensation.
    const bool condensation = !heating_only && circulation == 'd';
    std::vector<std::string_view> prompt = {"", kPowerTitle};
    const Lines form = heating_only   ? kPowerPromptHeating
                       : condensation ? kPowerPromptCondensation
                                      : kPowerPromptCirculation;
    prompt.insert(prompt.end(), form.begin(), form.end());

    for (;;) {
        for (std::string_view line : prompt) console::write_line(line);
        std::string line = read_answer80();
        Words w;
        LESWORT80(line, w);
        bool ok = false;
        if (heating_only) {
            ok = read_word(w[0], e.QHEIZ) && read_word(w[1], e.TVMIN) &&
                 read_with_default(w[2], e.TVORLMAX, 45.0, true) &&
                 read_with_default(w[3], e.TVORLMIN, 35.0, true);
        } else {
            ok = read_word(w[0], e.QHEIZ) && read_word(w[1], e.TVMIN) &&
                 read_word(w[2], e.QKAELTE) && read_word(w[3], e.TVMAX) &&
                 read_with_default(w[4], e.TKLIMAX, 16.0) &&
                 read_with_default(w[5], e.QABWAERME, 0.0);
            // The first six words are the same in both longer forms. The circulation form has the
            // rate in word 6 and the flow temperatures in words 7 and 8; without the rate k stays
            // 6 and the temperatures are words 6 and 7.
            int k = 6;
            if (ok && !condensation) ok = read_with_default(w[k++], e.ZIRKRATE, 0.0);
            ok = ok && read_with_default(w[k], e.TVORLMAX, 45.0, true) &&
                 read_with_default(w[k + 1], e.TVORLMIN, 35.0, true);
        }
        // The cooling power is tested in the heating form as well, although that form does not
        // read it; this works because EWinputdia() set it to 0 beforehand.
        if (ok && (e.QHEIZ < 0.0 || e.QKAELTE < 0.0)) {
            // Both are amounts: a sign would turn into the other operation.
            console::write_line(kNegativePower);
            ok = false;
        }
        // The range check runs only if the words were readable and the signs right, so a rejected
        // answer gets one kind of message at a time.
        ok = ok && typed_in_range({{e.QHEIZ, Range::amount, "Wärmeleistung"},
                                   {e.TVMIN, Range::celsius, "minimale Verdampfungstemperatur"},
                                   {e.QKAELTE, Range::amount, "Kälteleistung"},
                                   {e.TVMAX, Range::celsius, "maximale Verdampfungstemperatur"},
                                   {e.TKLIMAX, Range::celsius, "Max. Temperatur Klimaanlage"},
                                   {e.QABWAERME, Range::amount, "Abwärme"},
                                   {e.ZIRKRATE, Range::amount_not_negative, "Zirkulationsrate"},
                                   {e.TVORLMAX, Range::celsius, "Heizungsvorlauf MAX"},
                                   {e.TVORLMIN, Range::celsius, "Heizungsvorlauf MIN"}});
        if (ok) break;
        before_asking_again();
    }
    // Conversions and the widening of the temperature range wait until the answer is accepted;
    // inside the loop a repeated question would apply them to rejected values too.
    if (heating_only) {
        e.TVMAX = 0.0;
        e.QKAELTE = 0.0;
        e.Tminn = std::min(e.Tminn, e.TVMIN);
        e.Tmaxx = std::max(e.Tmaxx, e.TVMIN);
    } else {
        // Litres per second become m³/s, for example 0.5 l/s becomes 0.0005.
        e.ZIRKRATE /= 1000.0;
        // Tminn and Tmaxx are widened, not set, so they must hold sensible values on entry. With
        // TVMIN = -5 and TKLIMAX = 16 the range covers at least -5 to 16 °C afterwards.
        e.Tminn = std::min({e.Tminn, e.TVMIN, e.TKLIMAX});
        e.Tmaxx = std::max({e.Tmaxx, e.TVMIN, e.TKLIMAX});
    }
}

// Step 10: start of operation (monthly periods only).
void Dialog::start_date() {
    // The zeros stay for modes v and t, which have no calendar start.
    job.TAG = job.MONAT = job.JAHR = 0;
    if (mode != 'm') return;
    ask_words(true, {kStartPrompt}, false, [&](const Words& w) {
        return read_word(w[0], job.TAG) && read_word(w[1], job.MONAT) && read_word(w[2], job.JAHR);
    });
    // Readable but impossible dates are corrected without asking again: day 40 becomes 1, month 13
    // becomes 1 and year 0 becomes 2014.
    if (job.TAG < 1 || job.TAG > 31) job.TAG = 1;
    if (job.MONAT < 1 || job.MONAT > 12) job.MONAT = 1;
    if (job.JAHR <= 0) job.JAHR = 2014;
}

// Step 11: what a refrigerant plant is controlled by.
void Dialog::control_target() {
    // Water plants keep the temperature target and IANTSTEU = 0 that period_mode() has set.
    if (water()) return;
    console::write_line(kControlPrompt);
    antsteu = lower_letter(read_letter()) == 'l' ? 'l' : 't';
    if (antsteu == 'l') e.IANTSTEU = 1;
}

// Steps 12 and 13: run length (mode m) or the stress periods (modes v, t).
// A thermal response test takes at most the rows of the period table.
void Dialog::periods() {
    if (mode == 'm') {
        ask_words(false, {kRunTimePrompt}, false, [&](const Words& w) {
            return read_word(w[0], job.TLAUF) &&
                   typed_in_range({{job.TLAUF, Range::days, "Gesamtlaufzeit"}});
        });
        // IMODUS records where the periods come from: 0 for a plain run length, 1 for periods
        // given in the dialog, -1 for measured data.
        e.IMODUS = 0;
    } else {
        if (mode == 't') {
            // A response test is controlled by power whatever control_target() has stored, so this
            // has to run after that step.
            antsteu = 'l';
            e.IANTSTEU = 1;
        }
        for (;;) {
            console::write_line(kPeriodCountPrompt);
            // The count needs its own loop because it can fail in two ways, unreadable or above
            // the limit of the mode, and both ask again.
            if (read_free({e.nstress}) != common::IO_OK) {
                before_asking_again();
                continue;
            }
            if (mode == 'v' && e.nstress > kMaxPeriodsV) {
                // The table could hold more rows, but given periods stop at 100; 100 itself is
                // accepted.
                write_lines(kTooManyPeriodsV);
            } else if (mode == 't' && e.nstress > MAX_STRESS_PERIODS) {
                write_lines(kTooManyPeriodsT);
            } else {
                break;
            }
            before_asking_again();
        }
        // The branch for mode v uses the count as typed here, while the test branch looks at
        // e.nstress after STRESSDIA has run, so a count changed there is respected.
        const int last = e.nstress;
        if (mode == 't') {
            console::write_line(kMeasurementPrompt);
            const std::string name = read_free_word();
            common::check_name_length(name, 80, "Thermal Response-Daten");
            e.IMODUS = -1;
            STRESSDIA(state, job, name);
            // The run lasts until the last measured time (s for water, days
            // for a refrigerant).
            const double end = e.nstress >= 1 ? job.stress(e.nstress, 1) : 0.0;
            // TLAUF is in days for both media: a last measured time of 172800 s with water gives 2
            // days.
            job.TLAUF = water() ? end / common::SECONDS_PER_DAY : end;
        } else {
            e.IMODUS = 1;
            STRESSEIN(state, job);
            // Column 1 of the last row gives the end of the run. With a count below 1 there is no
            // such row and the length is 0.
            job.TLAUF = last >= 1 ? job.stress(last, 1) : 0.0;
        }
    }
    job.SPSCHALT = 'n';
}

// Step 14: cooling months of an air-conditioning plant.
void Dialog::cooling_months() {
    // Leaving here keeps the zero months that EWinputdia() has set.
    if (plant != 'k' || mode == 'v') return;
    // The threshold lies well above the 1.e-10 that the power prompt asks for when cold is only
    // circulated out, so such a plant gets the short question with two months.
    const bool night_heating = e.QKAELTE > 0.001;
    std::vector<std::string_view> prompt = {""};
    if (night_heating) {
        prompt.insert(prompt.end(), kCoolingMonthsPrompt3.begin(), kCoolingMonthsPrompt3.end());
    } else {
        prompt.push_back(kCoolingMonthsPrompt1);
    }
    auto& M = job.MONATE;
    for (;;) {
        for (std::string_view line : prompt) console::write_line(line);
        // Clears the months of a rejected answer; the loop for the extra months below can stop
        // early and relies on the rest being 0.
        M = {};
        std::string line = read_answer80();
        // Replaced before the split, since afterwards a blank line would read as months 0 and 0,
        // which means no cooling period. The text is padded to the 80 characters of a normal
        // answer.
        if (is_blank(line)) line = common::fixed_length(kCoolingMonthsDefault, 80);
        Words w;
        LESWORT80(line, w);
        if (read_word(w[0], M[0]) && read_word(w[1], M[1])) {
            if (night_heating) {
                // Reading stops at the first month that does not read, without a new question; the
                // months after it stay 0.
                for (int k = 2; k < 6 && read_word(w[k], M[k]); ++k) {
                }
            }
            break;
        }
        before_asking_again();
    }
    // A first month below 1 switches the period off, and an end before the start is raised to the
    // start. "0,9" becomes 0,0 and "9,5" becomes 9,9, so a period cannot run across the turn of
    // the year.
    if (M[0] < 1) M[0] = M[1] = 0;
    if (M[1] < M[0]) M[1] = M[0];
    if (night_heating) {
        if (M[2] < 1) M[2] = M[3] = 0;
        if (M[3] < M[2]) M[3] = M[2];
        // Unlike in the two pairs before, a start of 0 leaves the end as it is: "0,7" stays 0 and
        // 7.
        if (M[4] <= 0) M[4] = 0;
        if (M[5] < M[4]) M[5] = M[4];
    }
}

// Step 15: probe length, ground temperatures at the top and at the bottom,
// film efficiency.
void Dialog::probe_length() {
    ask_words(true, kDepthPrompt, false, [&](const Words& w) {
        // The length has no default and must be above 0; a missing word reads 0 and so repeats the
        // question.
        if (!(read_word(w[0], job.LSONDE) && read_word(w[1], job.TOBEN) &&
              read_word(w[2], job.TUNTEN) && read_word(w[3], e.FILMEFF) && job.LSONDE > 0.0))
            return false;
        // Zero stands for "not given", so ground temperatures of 0 °C or below cannot be entered.
        if (job.TOBEN <= 0.0) job.TOBEN = 10.0;
        // The default for the bottom starts from 10 °C and not from the typed TOBEN: a probe of
        // 100 m gets about 13 °C, even if 12 °C was given for the top.
        if (job.TUNTEN <= 0.0) job.TUNTEN = 10.0 + kBottomGradient * job.LSONDE;
        return typed_in_range({{job.LSONDE, Range::length, "Verdampferlänge"},
                               {job.TOBEN, Range::celsius, "Erdtemperatur oben"},
                               {job.TUNTEN, Range::celsius, "Erdtemperatur unten"}});
    });
    // A missing film efficiency reads 0 and thus becomes 100; so does a value above 100.
    if (e.FILMEFF < kMinFilmEfficiency || e.FILMEFF > 100.0) e.FILMEFF = 100.0;
    if (plant == 'w') e.FILMEFF = 100.0;
    // Printed after the defaults are filled in, so the user sees the values that will be used.
    console::write_formatted(kDepthEcho, {job.LSONDE, job.TOBEN, job.TUNTEN, e.FILMEFF});
}

// Step 16: borehole diameter and the cemented or evaporator pipe (mm).
void Dialog::borehole() {
    double D = 0.0, Dp = 0.0, s = 0.0;
    ask_words(true, kBoreholePrompt, false, [&](const Words& w) {
        return read_word(w[0], D) && read_word(w[1], Dp) && read_word(w[2], s) && D > 0.0 &&
               typed_in_range({{D, Range::length, "Bohrlochdurchmesser"},
                               {Dp, Range::length_or_zero, "Aussendurchmesser Rohr"},
                               {s, Range::length_or_zero, "Wanddicke"}});
    });
    // Echoes the three numbers in mm as typed, before the wall of an absent pipe is dropped.
    console::write_formatted(kBoreholeEcho, {D, Dp, s});
    // Millimetres of diameter become metres of radius, 150 mm giving 0.075 m. water_pipes()
    // compares its outer pipe with this value, so this step must come first.
    job.RBOHR = D / 2000.0;
    // A diameter of 0 means there is no such pipe. Its wall must then be 0 too, or the inner
    // radius on the next line would be negative.
    if (Dp <= 0.0) s = 0.0;
    // RROHR is the inner radius: a pipe of 63 mm with a 3 mm wall gives (31.5 - 3) / 1000 = 0.0285
    // m.
    job.RROHR = (0.5 * Dp - s) / 1000.0;
    job.DWROHR = s / 1000.0;
}

// Step 17: the water pipes (outer diameter and wall, mm, inner pipe first),
// for air conditioning and for heating with water only.
void Dialog::water_pipes() {
    // Other plants keep the zero radii and walls from EWinputdia().
    if (!(plant == 'k' || (plant == 'h' && water()))) return;
    Lines text;
    int count = 4;
    // Selects the test that the four numbers must pass after the range check.
    enum class Check {
        all_positive,
        embedded_water,
        embedded_refrigerant
    } check = Check::all_positive;
    // Chooses the prompt, how many words are read and the test, from medium and circulation. The
    // order of the branches matters: the last two take whatever the more specific ones before them
    // left over.
    if (water() && circulation == 'u') {
        text = kUtubeWaterPipes;
    } else if (water() && (circulation == 'z' || circulation == 'Z')) {
        text = kPipesZWater;
        // Only the inner pipe is asked for; the outer values stay 0 and so do RAUSSEN and
        // DWAUSSEN.
        count = 2;
    } else if (!water() && circulation == 'd') {
        text = kPipesRefrigerantOne;
        count = 2;
    } else if (!water() && circulation == 'u') {
        text = kPipesRefrigerantOne;
    } else if (water()) {
        text = kPipesEmbeddedWater;
        check = Check::embedded_water;
    } else {
        text = kPipesOtherRefrigerant;
        check = Check::embedded_refrigerant;
    }
    std::vector<std::string_view> prompt = {"", kInputValues};
    prompt.insert(prompt.end(), text.begin(), text.end());

    std::array<double, 4> v{};
    for (;;) {
        for (std::string_view line : prompt) console::write_line(line);
        std::string line = read_answer80();
        Words w;
        LESWORT80(line, w);
        // Values that are not asked for must be 0, since the range check and the conversion after
        // the loop use all four.
        v = {};
        bool ok = true;
        for (int k = 0; k < count && ok; ++k) ok = read_word(w[k], v[k]);
        ok = ok && typed_in_range({{v[0], Range::length_or_zero, "Aussendurchmesser inneres Wasserrohr"},
                                   {v[1], Range::length_or_zero, "Wanddicke inneres Wasserrohr"},
                                   {v[2], Range::length_or_zero, "Aussendurchmesser äusseres Wasserrohr"},
                                   {v[3], Range::length_or_zero, "Wanddicke äusseres Wasserrohr"}});
        if (ok) {
            switch (check) {
                case Check::all_positive:
                    // Looks at the first count values only; with two values the zeros of the outer
                    // pipe would otherwise fail the test.
                    ok =
                        std::all_of(v.begin(), v.begin() + count, [](double x) { return x > 0.0; });
                    break;
                case Check::embedded_water:
                    // The inner pipe must keep an open bore, both walls must be present, and the
                    // outer pipe must fit into the borehole. 32 and 2.9 mm leave a bore radius of
                    // 13.1 mm; an outer pipe of 110 mm has a radius of 0.055 m and fits a 150 mm
                    // hole of 0.075 m.
                    ok = v[0] / 2000.0 - v[1] / 1000.0 > 0.0 && v[1] > 0.0 && v[3] > 0.0 &&
                         v[2] / 2000.0 < job.RBOHR;
                    break;
                case Check::embedded_refrigerant:
                    // Only the inner pipe is tested here; the outer one has passed no more than
                    // the range check.
                    ok = v[0] / 2000.0 - v[1] / 1000.0 > 0.0 && v[1] > 0.0;
                    break;
            }
        }
        if (ok) break;
        before_asking_again();
    }
    // The walls are converted first because each radius subtracts its wall: 32 mm with a 2.9 mm
    // wall gives RINNEN = 0.016 - 0.0029 = 0.0131 m.
    job.DWINNEN = v[1] / 1000.0;
    job.RINNEN = v[0] / 2000.0 - job.DWINNEN;
    job.DWAUSSEN = v[3] / 1000.0;
    job.RAUSSEN = v[2] / 2000.0 - job.DWAUSSEN;
    console::write_formatted(kPipesEcho, {2000.0 * job.RINNEN, 1000.0 * job.DWINNEN,
                                          2000.0 * job.RAUSSEN, 1000.0 * job.DWAUSSEN});
}

// Step 18: the ground grid, one of three sizes or given.
void Dialog::grid() {
    console::write_line();
    write_lines(kGridPrompt);
    // The three fixed grids have 20 layers below the probe, for example 50 - 30 for g. Any letter
    // other than g, f and v gives the medium grid.
    switch (lower_letter(read_letter())) {
        case 'g':
            e.ima = 21;
            e.kmab = 30;
            e.kma = 50;
            break;
        case 'f':
            e.ima = 101;
            e.kmab = 100;
            e.kma = 120;
            break;
        case 'v':
            for (;;) {
                write_lines(kGridGivenPrompt);
                // The grid needs at least one radial column and one probe layer,
                // and arrays that this machine can hold.
                if (read_free({e.ima, e.kmab, e.kma}) == common::IO_OK && e.ima >= 1 && e.kmab >= 1) {
                    // Ensures at least one layer below the probe. It comes before the size
                    // estimate, so that the estimate is made with the final kma.
                    if (e.kma <= e.kmab) e.kma = e.kmab + 1;
                    const double mb = utube_grid_megabytes(e.ima, e.kma);
                    if (mb > machine_megabytes())
                        console::write_line(" FEHLER: " +
                                            grid_too_large("Gitter ima = " + std::to_string(e.ima) +
                                                               ", kma = " + std::to_string(e.kma),
                                                           mb) +
                                            ", Eingabe wiederholen !");
                    else if (e.ima > kGridCountMax || e.kma > kGridCountMax)
                        console::write_line(
                            " FEHLER: Gitter: ima und kma höchstens 10000, Eingabe wiederholen !");
                    else
                        break;
                }
                before_asking_again();
            }
            // The break inside the loop only leaves the for; this one ends the case and keeps a
            // given grid from being overwritten by the medium one below.
            break;
        default:
            e.ima = 51;
            e.kmab = 50;
            e.kma = 70;
            break;
    }
    console::write_formatted(kGridEcho, {e.ima, e.kmab, e.kma});
}

// Step 19: unfrozen and frozen rock; blank answers take the defaults.
void Dialog::rock() {
    // Held in percent for the range check; GPOROS is stored as a fraction further down.
    double porosity = 0.0;
    ask_words(
        true, kRockPrompt, false,
        [&](const Words& w) {
            if (!(read_word(w[0], porosity) && read_word(w[1], job.GDICHTE) &&
                  read_word(w[2], job.GCP) && read_word(w[3], job.GLAMBDA)))
                return false;
            // A porosity of 0 is valid and kept, so only negative values take the default. For the
            // other three values 0 counts as missing: an answer of just "15" gives 15, 2600, 850
            // and 2.1.
            if (porosity < 0.0) porosity = 20.0;
            if (job.GDICHTE <= 0.0) job.GDICHTE = 2600.0;
            if (job.GCP <= 0.0) job.GCP = 850.0;
            if (job.GLAMBDA <= 0.0) job.GLAMBDA = kDefaultConductivity;
            return typed_in_range({{porosity, Range::percent, "Porosität"},
                                   {job.GDICHTE, Range::material, "Dichte des Gesteins"},
                                   {job.GCP, Range::material, "spez.Wärmekapazität des Gesteins"},
                                   {job.GLAMBDA, Range::material, "Wärmeleitfähigkeit des Gesteins"}});
        },
        kRockDefault);
    // Done after the question is settled: 20 percent becomes 0.2.
    job.GPOROS = porosity / 100.0;

    Lines f = kFrozenRockPrompt;
    for (;;) {
        console::write_line();
        for (std::string_view line : f) console::write_line(line);
        std::string line = read_answer80();
        // A blank answer derives the frozen rock from the unfrozen: same density and heat
        // capacity, conductivity times 1.3, so 2.1 becomes about 2.73. This is why the unfrozen
        // rock has to be complete first.
        if (is_blank(line)) {
            job.GDICHTEF = job.GDICHTE;
            job.GCPF = job.GCP;
            job.GLAMBDAF = kFrozenConductivityFactor * job.GLAMBDA;
            return;
        }
        Words w;
        LESWORT80(line, w);
        if (read_word(w[0], job.GDICHTEF) && read_word(w[1], job.GCPF) &&
            read_word(w[2], job.GLAMBDAF)) {
            // Once something is typed, missing values take the fixed defaults and not those of the
            // unfrozen rock. The factor 1.3 is not applied either.
            if (job.GDICHTEF <= 0.0) job.GDICHTEF = 2600.0;
            if (job.GCPF <= 0.0) job.GCPF = 850.0;
            if (job.GLAMBDAF <= 0.0) job.GLAMBDAF = kDefaultConductivity;
            if (typed_in_range(
                    {{job.GDICHTEF, Range::material, "Dichte des gefrorenen Gesteins"},
                     {job.GCPF, Range::material, "spez.Wärmekapazität des gefrorenen Gesteins"},
                     {job.GLAMBDAF, Range::material, "Wärmeleitfähigkeit des gefrorenen Gesteins"}}))
                break;
        }
        before_asking_again();
    }
}

// Step 20: observation points (radius and signed depth), at most 20; a
// count below 1 asks no points and is kept as typed.
void Dialog::observation_points() {
    ask_words(
        true, {kObservationCountPrompt}, false,
        [&](const Words& w) { return read_word(w[0], e.NOBS); }, "0");
    // A larger count is cut without a message, which also keeps the index into OBSPKT within the
    // permitted number of points.
    e.NOBS = std::min(e.NOBS, MAX_OBSERVATION_POINTS);
    // A count of 0 or below skips the loop.
    for (int i = 1; i <= e.NOBS; ++i) {
        auto& point = e.OBSPKT[static_cast<std::size_t>(i - 1)];
        for (;;) {
            console::write_line(kObservationPointPrompt);
            std::string line = read_answer80();
            // A blank line must be caught before the split, or it would read as a point at radius
            // 0 and depth 0.
            if (!is_blank(line)) {
                Words w;
                LESWORT80(line, w);
                if (read_word(w[0], point[0]) && read_word(w[1], point[1]) &&
                    typed_in_range({{point[0], Range::length_or_zero, "Radius des Observationspunktes"},
                                    {point[1], Range::amount, "Tiefe des Observationspunktes"}}))
                    break;
            }
            before_asking_again();
        }
    }
}

// Writes the job file: the records go to <job>_temporaer.dia (unit IUDIA + 1),
// which is then copied record by record, 200 characters each, to <job>.dia
// (unit IUDIA). The temporary file stays on disk.
void Dialog::write_job_file() {
    common::UnitTable& units = state.units;
    // IUDIA is still the raised unit from EWinputdia() here; the number is saved because IUDIA
    // itself is lowered again before the copy.
    const int temporary = e.IUDIA;
    write_job_records(units, temporary, state, job, antsteu);
    // The unit stands behind the last record after writing, so the copy must start from the
    // beginning again.
    units.rewind(temporary);
    std::string& name = state.job_name;
    const std::string dia = job_file_name(state, ".dia");
    // job_file_name() has put ".dia" over the first 4 of the 14 characters of "_temporaer.dia";
    // this blanks the 10 left over. With LJOB = 5, "haus.diaporaer.dia" becomes "haus.dia" and
    // blanks.
    name.replace(static_cast<std::size_t>(e.LJOB - 1 + 4), 10, 10, ' ');
    // Undoes the increment of EWinputdia(), so callers find IUDIA as they passed it, now connected
    // to the finished job file.
    e.IUDIA -= 1;
    units.open_or_stop(e.IUDIA, dia, common::OpenStatus::replace);
    std::string record;
    for (;;) {
        const int status = units.read_record(temporary, record);
        if (status == common::IO_END) break;
        // A read error ends the copy after a message; the records copied up to then remain in the
        // job file.
        if (status != common::IO_OK) {
            console::pause(kCopyError);
            break;
        }
        units.write_record(e.IUDIA, common::fixed_length(record, JOB_RECORD_LENGTH));
    }
    // Only the temporary unit is closed; the job file stays open on IUDIA when the dialog returns.
    units.close(temporary);
}

}  // namespace

// Puts the extension into state.job_name and returns the name up to its end, so each call also
// changes the shared name. LJOB is the 1-based position where the extension starts and must be at
// least 1, otherwise the unsigned index wraps around.
std::string job_file_name(State& state, std::string_view extension) {
    std::string& name = state.job_name;
    const std::size_t at = static_cast<std::size_t>(state.ewscom.LJOB - 1);
    // Lengthens a short name with blanks so that the replacement fits; a longer name is not
    // shortened.
    if (name.size() < at + extension.size()) name.resize(at + extension.size(), ' ');
    name.replace(at, extension.size(), extension);
    // Cuts off what a longer earlier extension has left behind the new one; job_name itself still
    // contains that rest.
    return name.substr(0, at + extension.size());
}

// Replaces an error file of the same name. It has to run before records are written to
// UNIT_ERROR_FILE, as circulation_question() may do.
void open_error_file(State& state) {
    state.units.open_or_stop(UNIT_ERROR_FILE, job_file_name(state, ".err"),
                             common::OpenStatus::replace);
}

// Runs the whole dialog: checks the tables, opens the error file and the temporary file, clears
// values that some steps skip, asks the questions in order and finally writes the job file. On
// return state and job hold the answers and the job file is open on IUDIA.
void EWinputdia(State& state, JobValues& job) {
    EWSCOM& e = state.ewscom;
    // Checked up front because periods() accepts as many as MAX_STRESS_PERIODS rows for a response
    // test before the table is filled.
    VERIFY(job.STRESSW.size() >= static_cast<std::size_t>(MAX_STRESS_PERIODS) * STRESS_COLUMNS,
           "the period table is not allocated");
    VERIFY(state.TEXTTAB.size() >= 3, "TEXTTAB is not allocated");
    open_error_file(state);
    const std::string temporary = job_file_name(state, "_temporaer.dia");
    // The temporary file takes the next unit number, leaving the original one free for the final
    // job file; write_job_file() counts back down.
    e.IUDIA += 1;
    state.units.open_or_stop(e.IUDIA, temporary, common::OpenStatus::replace);
    console::write_line(kBanner);
    console::write_line(kSeparators);
    // Needed before powers(), which tests the cooling power even in the form that does not ask for
    // it.
    e.QKAELTE = e.QHEIZ = 0.0;
    // water_pipes() returns early for some plants, and these zeros are then what remains for the
    // pipes.
    job.RROHR = job.RINNEN = job.DWINNEN = job.RAUSSEN = job.DWAUSSEN = 0.0;
    job.TAG = job.MONAT = 0;
    job.MONATE = {};

    // Only the three references are given; the letters start with their defaults and are replaced
    // as the steps run.
    Dialog dialog{state, job, e};
    // The order is fixed by what the steps read from each other and by the console, which expects
    // the answers in this sequence. A step moved ahead of its source would work with default
    // letters or an unset borehole radius.
    dialog.plant_name();
    dialog.drive();
    dialog.probe_number();
    dialog.plant_type();
    dialog.period_mode();
    dialog.fluid();
    dialog.circulation_question();
    dialog.powers();
    dialog.start_date();
    dialog.control_target();
    dialog.periods();
    dialog.cooling_months();
    dialog.probe_length();
    dialog.borehole();
    dialog.water_pipes();
    dialog.grid();
    dialog.rock();
    dialog.observation_points();
    // Must come last, because it writes out what the steps before it have collected.
    dialog.write_job_file();
}

}  // namespace calvex
