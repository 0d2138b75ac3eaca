// EWinputdiaR. Answers are read as 80-character lines and split into ten
// words (a missing word reads "0"); an answer that does not read is asked
// again, which stops the run once console input has ended. Values out of
// range are corrected where the question names a default.
#include "calvex/ringpipe/ring_pipe_dialog.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "calvex/jobinput/answer_words.h"
#include "calvex/jobinput/dialog_console.h"
#include "calvex/jobinput/dialog_texts.h"
#include "calvex/jobinput/job_dialog.h"
#include "calvex/jobinput/job_error_file.h"
#include "calvex/jobinput/job_file_layout.h"
#include "calvex/ringpipe/ring_pipe_job_file.h"
#include "calvex/ringpipe/ring_pipe_job_texts.h"
#include "common/console.h"
#include "common/lower_case.h"
#include "common/paths.h"
#include "common/stop.h"

namespace calvex::ringpipe {
using common::lower_letter;

namespace console = common::console;
using namespace dialog_texts;
using namespace job_texts;

namespace {

// Texts of the job file; the dialog asks with most of them.
constexpr std::string_view kTitle =
    " *****  Dialog - Eingabe für Calvex - Ringrohr/Wasserzirkulation  *****";
// The opening lines of EWinputdiaR end with this hint; write_ring_job_records does not write it to
// the job file.
constexpr std::string_view kSeparators =
    "(Eingabewerte in einer Zeile jeweils durch Komma oder Leerzeichen zu trennen !)";
constexpr std::string_view kJobName = "***** Jobname";
constexpr std::string_view kProbeLegend =
    " Antrieb(0=E,1=G/D), Anzahl, 3D-File-Nr., Einzugsradius (m), T-Verlust-Kopfwärmetauscher (K) ";
// Three integers of three columns, then capture radius and head loss with one digit before the
// decimal point: 15 m prints as 1.50E+01. The order must match the argument list in
// write_ring_job_records.
constexpr const char* kProbeFormat = "(3(I3,1X),2X,2(1PE9.2,2X))";
// plant_type asks with these lines and write_ring_job_records puts the same lines into the job
// file, so a change to the wording or the number of lines changes both.
const Lines kPlantLines = {
    "",
    " Anlagentyp Flüssigkeits-ZIRKULATION : ",
    "    - Gebäude-Heizung (H) (Default) bzw. Oberflächenheizung (o)  ",
    "    - Klimatisierung (k)  ",
    " + Belastungsstunden/Jahr (Default bei \"h/k\": 2550, bei \"o\": 630)  ?",
    "",
};
const Lines kFluidLines = {"", " Fluid = Wasser und Prozentanteil Ethanol/Glykol im Wasser ?"};
// Medium letter, one blank, then the share in percent: 'w' with 20 % gives "w  2.00E+01".
constexpr const char* kFluidFormat = "(A1,1X,1PE9.2)";
const Lines kInstallationLines = {
    "",
    " Installation: ",
    "   - Wasser-Zirkulation: z = Injektion in Zentralrohr oder I = Injektion in Ringrohre ?",
    "",
};
const Lines kPowerLines = {
    "",
    " ***** Input folgender Werte (durch Komma oder Leerzeichen getrennt):",
    " WÄRMEleistung der Anlage (kW, >=0), minimale Injektionstemperatur (°C), ",
    " KÄLTEleistung (kW, <=0), Max. Temperatur (16 °C) Klimaanlage ",
    " Abwärme-Einkopplung, kW (default=0), Zirkulationsrate des Wasserkreislaufes (l/s)",
    " Heizungsvorlauf MAX (default:45°C), Heizungsvorlauf bei Kältegewinnung(default:35°C) ?",
    " (bei Kältegewinnung muss Kälteleistung < 0. sein)",
};
constexpr std::string_view kStartLine =
    " Betriebsbeginn bei Tag(1...31), Monat(1...12), Jahr (2005...)  ? ";
const Lines kModeLines = {
    "",
    " Monatliche Stressperioden nach Belastungsdiagramm (M) oder Vorgabe aller Werte (v)",
    "  ITSY (=1 für Systemtemp., =0 für Systemdruck",
    "  ANTSTEU=L (Steuerung nach Leistung, ANTSTEU=T (nach Kopftemp.), Betriebsstunden/Tag",
};
const Lines kMonthLines = {
    "", " dominante Kälte von-bis, nächtliche Wärme von-bis, immer Wärme von-bis ?"};
// Every month takes three columns and is followed by a comma, the last one too: "  5,  9,  0,  0,
// 0,  0,".
constexpr const char* kMonthFormat = "(6(I3,','))";
const Lines kRingPipeLines = {
    "",
    kInputValues,
    " Aussendurchmesser der Einzelrohre im Ring und Wanddicke (mm) ",
    " Abstand Bohrlochwand-Ringrohr aussen (mm), Anzahl der Einzelrohre (NROHR) im Ring und "
    "Gesamtwinkelzellen ?",
};
// Kept apart from kRingPipeLines because only the dialog shows this hint; ring_pipes appends it to
// its prompt, while the job file gets the lines without it.
constexpr std::string_view kRingPipeDefault =
    " (Gesamtwinkelzellen = (1,2,3...) x NROHR, (default = 2 x NROHR) )";
const Lines kRockLines = {
    "",
    kInputValues,
    "   Wassergesättigte (totale) Porosität des Gesteins, % (default=20)  ",
    "   Dichte des wassergesättigten Gesteins, kg/m3, (default=2600)  ",
    "   spez.Wärmekapazität des trockenen Gesteins, J/kg/K (default=850)",
    "   Wärmeleitfähigkeit des wassergesättigten Gesteins, W/m/K (default=2.1)  ?",
};
// The count stands in the first three columns and the rest of the record is fixed text, so number
// and explanation share one line.
constexpr const char* kObservationCountFormat =
    "(I3,' = Anzahl Observationspunkte (Nr. / Radius(m) / z-Koord.(m), Winkelzelle')";
constexpr const char* kObservationFormat = "(I2,2X,1PE10.3,2X,1PE10.3,2X,I3)";

// Texts of the dialog only.
constexpr std::string_view kNamePrompt = " Name der Anlage  ?";
constexpr std::string_view kDefaultName = "Name_nicht_vorgegeben";
const Lines kDrivePrompt = {
    " Antriebsart der Wärmepumpe (E/g) = ELEKTRO/gas-diesel), ",
    " Anzahl der gleichartigen Erdwärmesonden (default=1) ",
    " Temperaturverlust im Kopfwärmetauscher (falls vorhanden, default = 0 K) ?",
};
constexpr std::string_view kHeadLossError =
    " Lesefehler bei Temperaturverlust Kopfwärmetauscher: = 0 K gesetzt !";
const Lines kProbePrompt = {
    "",
    " Nummer der Sonde in 3D-Modellierung, geschätzter Einzugsradius (m), (default= 1, 0.) ?",
    "    (Wenn Einzugsradius <= 0., dann Reinzug = Wurzel(2.25*a*t), a=Temperaturleitzahl)",
};
constexpr std::string_view kProbeNumberError =
    "Inputfehler, deshalb: keine 3D-Datenfile-Speicherung ! ";
const Lines kModePrompt = {
    "",
    " Monatliche Stressperioden und Belastung nach Diagramm (M) oder Vorgabe aller Werte (v) ?",
    "     für (v) noch Anzahl Zeitschritte/Stress ?",
};
constexpr std::string_view kLoadPrompt =
    "Belastung nach Jahresganglinie (J) oder konstant pro Tag (k) ?";
constexpr std::string_view kHoursPrompt = "Betriebs-Stunden je Tag (0...24)  ?";
// Stored by load_mode for hours answers from 23.99 upwards, so that a full day stays just below
// 24.
constexpr double kFullDay = 23.999988425925928;  // 24 h less one second
constexpr std::string_view kSharePrompt =
    " Wasserzirkulation mit welchem Prozentanteil Ethanol/Glykol im Wasser (default =20.) ?";
constexpr std::string_view kShareError =
    "ERROR: in Prozentanteil Ethanol/Glykol in Wasser, wird = 20. gesetzt !";
const Lines kPowerPromptO = {
    "",
    " ***** Input folgender Werte (durch Komma oder Leerzeichen getrennt):",
    " WÄRMEleistung der Anlage (kW), minimale Ansaugtemperatur (°C),",
    " Heizungsvorlauf MAX (default:45°C), Heizungsvorlauf bei Kältegewinnung(default:35°C) ?",
};
constexpr std::string_view kPeriodCountPrompt = " Gesamtzahl von Stressperioden ?";
const Lines kTooManyPeriods = {" ACHTUNG: Stressperiodenanzahl grössser als 100 !",
                               " Verringere Anzahl !"};
constexpr const char* kPeriodHeadFormat =
    "(1X,'Stressperiode = ',I4,', Medium = ',A1,', Typ = ',A1)";
const Lines kPeriodPrompt = {
    "  Endzeit (Tage), WÄRME-/KÄLTEleistung, (kW, >0:Wärme, <0:Kälte), min.Injektionstemperatur "
    "(°C)",
    "  Max.Temp. der Klimaanlage (°C), Zirkulationsrate Wasser (l/s) ?",
};
constexpr std::string_view kRunTimePrompt = " Gesamtlaufzeit (Tage)   ? ";
constexpr std::string_view kCoolingMonthsPrompt1 =
    " dominante Kältelieferung von Monat M1(default=5) bis Monat M2(default=9) ohne Wärmebetrieb ?";
// Read in place of a blank answer, through the same word splitting as typed text: May to
// September, the other four months zero.
constexpr std::string_view kCoolingMonthsDefault = "5,9,0,0,0,0";
// Rise of ground temperature in K per metre of depth. Taken from a float literal, it keeps the
// single-precision value, about 0.0299999993; writing plain 0.03 would shift results in the last
// digits. The other double(...f) constants here behave the same way.
constexpr double kBottomGradient = double(0.03f);
constexpr const char* kDepthEcho = "('  Tiefe: ',1PE10.3,',  Temperaturen: ',2(1PE10.3))";
constexpr const char* kBoreholeEcho = "(1X,'Bohrloch, Zentralrohr, Wanddicke=',3(1PE10.3))";
constexpr const char* kRingPipeEcho =
    "(1X,'Aussen-Durchm.(mm), Wanddicke, Abstand, Anzahl =',3(1PE10.3),I3)";
constexpr std::string_view kRingPipeError =
    " ERROR: Abstand Ringrohre-Zentralrohr kleiner als Null !";
const Lines kGridPrompt = {
    "",
    " Gitternetz-Einteilung:",
    "    -  grob (g)       (radial  21 x vertikal  30)",
    "    -  mittelfein (M) (radial  51 x vertikal  50)",
    "    -  fein (f)       (radial 101 x vertikal 100)",
    "    -  Vorgabe (v) ?",
};
const Lines kGridGivenPrompt = {
    " Anzahl der radialen Zellen bis Modellende (ima),",
    " Anzahl der vertikalen Zellen (Schichten) bis Sondensohle (Tiefe),",
    " Gesamtzahl der vertikalen Zellen (Schichten) ?",
};
constexpr const char* kGridEcho =
    "(1X,'Radial = ',I4,', vertikal bis Tiefe = ',I4,', Total-vertikal = ',I4)";
// Same order as the words read in rock(): porosity in percent, density, heat capacity,
// conductivity.
constexpr std::string_view kRockDefault = "20.,2600.,850.,2.1";
constexpr double kDefaultConductivity = double(2.1f);
constexpr double kFrozenFactor = double(1.3f);
constexpr std::string_view kObservationCountPrompt = " Anzahl von Observationspunkten ?";
const Lines kObservationPrompt = {
    "Observationspunkt: Radius r (m), Tiefe z (m), im Ringrohr (j/N) ? ",
    "  (ACHTUNG: Tiefe mit Vorzeichen !,)",
};
constexpr const char* kAngularFormat =
    "(/,'*** ERROR: Anzahl der Winkelzellen JMA zu groß !',/,"
    "'    nrohr, jma, phi-Sondenzelle, phi-Nichtsondenzelle =',2I4,2(1PE10.3),/,"
    "'    Anzahl Nichtsondenzellen wird verringert !')";
constexpr const char* kNewCellsFormat =
    "(' Neue Werte: njrohr, jma =',2I4,', Wenn akzeptiert, ENTER !',/,"
    "'             sonst: Beende Input und ändere Ringrohr- oder Winkelzellenzahl !)')";
constexpr double kLeastFactor = double(1.8f);
constexpr const char* kPipesDoNotFit =
    " passt nicht in das Bohrloch (Rohre x Aussendurchmesser nicht kleiner als der Ringumfang), "
    "Eingabe wiederholen !";
// Tiny power in kW that gives a period with circulation but no load a sign, and with it a heating
// or cooling direction; see periods().
constexpr double kZeroPower = double(1e-5f);
constexpr std::string_view kCopyError = " ERROR: in Datei: ";
// Upper limit for the period count in mode v. periods() uses the count as the row index into the
// period table, so the table must hold at least this many rows.
constexpr int kMaxPeriods = 100;
constexpr int kMaxProbeNumber = 99;
// Checked for a grid typed by the user; the three fixed sizes start at 21 radial cells and need no
// test.
constexpr int kLeastRadialCells = 15;

bool is_blank(std::string_view text) { return common::trim(text).empty(); }

void write_list_line(std::string_view text) { console::write_list({text}); }

// State of one run of the dialog. The answers go straight into the shared run data through these
// references, and later steps read what earlier ones stored: powers() needs the plant letter,
// start_date() and periods() the load mode, ring_pipes() the borehole, observation_points() and
// angular_cells() the ring. The calls in EWinputdiaR must therefore keep their order.
struct Dialog {
    State& state;
    RingPipeRun& run;
    EWSCOMR& r;
    RingPipeJob& job;
    double hours = 0.0;
    // Control letter for the job file; load_mode sets it to 't' and write_job_file hands it on and
    // derives ISTLEIST from it.
    char antsteu = 't';

    void name_and_drive();
    void drive_answer();
    void probe_number();
    void plant_type();
    void load_mode();
    void share_and_injection();
    void powers();
    void start_date();
    void periods();
    void cooling_months();
    void probe_length();
    void borehole();
    void ring_pipes();
    void grid();
    void rock();
    void observation_points();
    void angular_cells();
    void write_job_file();
};

// Steps 4 and 5: the plant name and the drive line, both kept as typed.
void Dialog::name_and_drive() {
    write_list_line(kNamePrompt);
    // Slot 0 takes the plant name and slot 1 the drive line; both are blanked at full width first.
    // Slot 2 belongs to probe_number.
    state.TEXTTAB[0] = std::string(TEXTTAB_WIDTH, ' ');
    state.TEXTTAB[1] = std::string(TEXTTAB_WIDTH, ' ');
    std::string name = read_answer80();
    if (is_blank(name)) name = std::string(kDefaultName);
    state.TEXTTAB[0] = common::fixed_length(name, TEXTTAB_WIDTH);
    for (;;) {
        // Presets, reads and corrects all three drive values anew on every pass, so nothing of a
        // refused answer survives. It leaves a count of at least 1, which is why the test below
        // needs just the upper limit.
        drive_answer();
        // The count multiplies every power of the tables.
        if (r.NSONDEN > MAX_PROBE_COUNT) {
            console::write_line(" FEHLER: Sondenanzahl = " + std::to_string(r.NSONDEN) +
                                " (erlaubt: 1 bis " + std::to_string(MAX_PROBE_COUNT) +
                                "), Eingabe wiederholen !");
        } else if (typed_in_range({{r.TVERLUST, Range::amount, "T-Verlust-Kopfwärmetauscher"}})) {
            return;
        }
        before_asking_again();
    }
}

// Reads drive type, probe count and head loss from one line. The drive is searched for as a letter
// anywhere in the line: d or g gives 1, an e resets it to 0, and a first word starting with g or d
// has the last say. "elektro,3" thus gives drive 0 and three probes.
void Dialog::drive_answer() {
    write_lines(kDrivePrompt);
    std::string line = read_answer80();
    // Stored before the line is lowered, so the table keeps the user's own spelling.
    state.TEXTTAB[1] = common::fixed_length(line, TEXTTAB_WIDTH);
    common::LOWER80(line);
    r.IANTRIEB = 0;
    r.NSONDEN = 0;
    // A negative loss means "not read". With the answer "e" the missing words read as 0, so the
    // loss becomes 0 without a message; a blank line or an unreadable count leaves -1 and leads to
    // the message below.
    r.TVERLUST = -1.0;
    if (line.find_first_of("dg") != std::string::npos) r.IANTRIEB = 1;
    if (line.find('e') != std::string::npos) r.IANTRIEB = 0;
    const bool note = r.IANTRIEB == 1;
    if (!is_blank(line)) {
        Words w;
        LESWORT80(line, w);
        char first = ' ';
        if (read_word(w[0], first)) {
            if (first == 'g' || first == 'd') r.IANTRIEB = 1;
            // The loss is tried only after the count has read; otherwise it stays at -1.
            if (read_word(w[1], r.NSONDEN)) read_word(w[2], r.TVERLUST);
        }
    }
    if (note) {
        console::write_line();
        write_lines(kGasDieselNote);
    }
    // Zero, negative and missing counts all become one probe. The notice on several probes appears
    // from two upwards.
    if (r.NSONDEN < 2) {
        r.NSONDEN = 1;
    } else {
        write_lines(kProbeCountNotice);
    }
    // Catches the preset as well as a negative number typed by the user; both end as 0 K.
    if (r.TVERLUST < 0.0) {
        console::write_line(kHeadLossError);
        r.TVERLUST = 0.0;
    }
}

// Step 6: probe number of the 3D model (1..99) and capture radius.
void Dialog::probe_number() {
    for (;;) {
        write_lines(kProbePrompt);
        // Reset on every pass, so a blank answer leaves number 0 and radius 0, whatever was typed
        // before.
        r.NSONDE3D = 0;
        r.REINZUG = 0.0;
        // A reference into the table: the answer is stored as it is read, also when it is refused
        // and overwritten by the next one.
        std::string& line = state.TEXTTAB[2];
        line = read_answer80();
        if (is_blank(line)) return;
        Words w;
        // The words are split from a copy so that the stored line stays as typed.
        std::string copy = line;
        LESWORT80(copy, w);
        // An unreadable number does not repeat the question: it is reported, number 0 is kept and
        // the radius is not read.
        if (!read_word(w[0], r.NSONDE3D)) {
            write_list_line(kProbeNumberError);
            r.NSONDE3D = 0;
            return;
        }
        if (r.NSONDE3D <= kMaxProbeNumber) {
            // The result of this read is not tested; the range check alone decides whether the
            // question comes again.
            read_word(w[1], r.REINZUG);
            if (typed_in_range({{r.REINZUG, Range::amount, "Einzugsradius"}})) return;
        }
        before_asking_again();
    }
}

// Step 7: plant type and full-load hours.
void Dialog::plant_type() {
    char plant = 'h';
    ask_words(false, kPlantLines, true,
              [&](const Words& w) { return read_word(w[0], plant) && read_word(w[1], hours); });
    // Any letter other than k or o counts as building heating, so the later steps meet just h, k
    // or o.
    if (plant != 'k' && plant != 'o') plant = 'h';
    job.ANLTYP[0] = plant;
    job.BELSTX = 1918.0;
    if (plant == 'o') {
        // Accepted hours for o are above 0 and up to 1575. A missing word reads as 0 and so also
        // gets the default. The warning is printed before the value is replaced, to show what was
        // typed.
        if (hours <= 0.0 || hours > 1575.0) {
            console::write_formatted(kHoursWarningO, {hours});
            hours = 637.0;
        }
        job.BELSTO = hours;
    } else {
        // For h and k the upper limit is 4100: "k,5000" prints a warning with 5000 and goes on
        // with 2550. The hours land in BELSTH, and in BELSTO for o; write_ring_job_records chooses
        // between them by the same letter.
        if (hours <= 0.0 || hours > 4100.0) {
            console::write_formatted(kHoursWarningHK, {hours});
            hours = 2550.0;
        }
        job.BELSTH = hours;
    }
}

// Step 8: monthly periods (with the annual curve or hours per day) or all
// values given.
void Dialog::load_mode() {
    // Presets for answers that end the step early. periods() sets IALLEW to 1 later in mode v, and
    // BETRSTD stays at -1 unless constant daily operation is chosen.
    r.IALLEW = 0;
    r.ISTLEIST = 0;
    antsteu = 't';
    r.ITSY = 1;
    r.BETRSTD = -1.0;
    r.innstp = 0;
    ask_words(false, kModePrompt, true, [&](const Words& w) {
        char mode = 'm';
        // The result is not tested: MODBUCH takes whatever letter is there, and anything but v
        // becomes m below.
        read_word(w[0], mode);
        job.MODBUCH = mode;
        // The number of time steps belongs to mode v. If it is missing it reads as 0 and is
        // accepted; a word that is no number repeats the question.
        if (mode != 'v' || is_blank(w[1])) return true;
        return read_word(w[1], r.innstp);
    });
    // With all values given, each period brings its own power, so neither the annual curve nor the
    // daily hours are asked for.
    if (job.MODBUCH == 'v') return;
    job.MODBUCH = 'm';
    console::write_line(std::string(" ") + std::string(kLoadPrompt));
    // Anything but k means the annual curve, including an empty answer; BETRSTD then keeps -1.
    if (lower_letter(read_letter()) != 'k') return;
    for (;;) {
        console::write_line(std::string(" ") + std::string(kHoursPrompt));
        if (read_free({r.BETRSTD}) == common::IO_OK) break;
        before_asking_again();
    }
    // Daily hours end up above 0 and below 24. Zero or less becomes 1e-10 and not 0 or a negative
    // number, so constant operation remains distinct from the -1 of the annual curve.
    if (r.BETRSTD >= 23.99) {
        r.BETRSTD = kFullDay;
    } else if (r.BETRSTD <= 0.0) {
        r.BETRSTD = 1e-10;
    }
}

// Steps 9 and 10: ethanol/glycol share and injection point.
void Dialog::share_and_injection() {
    r.PROZGLY = 0.0;
    // No question changes this letter; it goes into the period headings and the job file.
    job.MEDIUMR = 'w';
    console::write_line(kSharePrompt);
    std::string line = read_answer80();
    common::LOWER80(line);
    double share = 0.0;
    Words w;
    if (!is_blank(line)) LESWORT80(line, w);
    // The blank test must come first: for a blank line the words were never split, and the short
    // circuit keeps them from being read.
    if (is_blank(line) || !read_word(w[0], share)) {
        write_list_line(kShareError);
        share = 20.0;
    }
    // Limits a typed share to a valid percentage without asking again: 120 becomes 100, -5 becomes
    // 0.
    share = std::clamp(share, 0.0, 100.0);
    r.PROZGLY = share;
    // The share is held in two places. The job file takes the one in r, so both must be changed
    // together.
    state.stoffdir.PGLYKOL = share;
    r.IMEDIUMR = -1;

    write_lines(kInstallationLines);
    const char inlet = lower_letter(read_letter());
    // Injection into the central pipe needs an explicit z; any other letter selects the ring
    // pipes.
    job.ANLTYP[1] = inlet == 'z' ? 'z' : 'i';
}

// Step 11: powers and temperatures (kW, °C, l/s as entered).
void Dialog::powers() {
    // The o question below does not ask for these four, so they must not keep values from before.
    r.ZIRKRATE = r.QABW = r.TKLIMAX = r.QKUEHL = 0.0;
    // Reads a flow temperature and puts in the default for 0. Since a missing word reads as 0,
    // "12,-2" for an o plant gives 45 and 35 °C; a typed 0 is treated the same way. The default is
    // in place before the range check runs.
    const auto flow = [](std::string_view word, double& value, double fallback) {
        if (!read_word(word, value)) return false;
        if (value == 0.0) value = fallback;
        return true;
    };
    if (job.ANLTYP[0] == 'o') {
        ask_words(false, kPowerPromptO, false, [&](const Words& w) {
            return read_word(w[0], r.QHEIZ) && read_word(w[1], r.TINJMIN) &&
                   flow(w[2], r.TVORLMAX, 45.0) && flow(w[3], r.TVORLKG, 35.0) &&
                   typed_in_range({{r.QHEIZ, Range::amount, "Wärmeleistung"},
                                   {r.TINJMIN, Range::celsius, "minimale Injektionstemperatur"},
                                   {r.TVORLMAX, Range::celsius, "Heizungsvorlauf MAX"},
                                   {r.TVORLKG, Range::celsius, "Heizungsvorlauf bei Kältegewinnung"}});
        });
        r.QKUEHL = 0.0;
        r.TKLIMAX2 = 0.0;
        // TMINR and TMAXR are running extremes over the temperatures entered. The dialog just
        // widens them here and in periods(), never narrows them.
        r.TMINR = std::min(r.TMINR, r.TINJMIN);
        r.TMAXR = std::max(r.TMAXR, r.TINJMIN);
        return;
    }
    // Eight words in fixed order. The lambda stops at the first one that does not read, and a
    // false result has the whole line asked again.
    ask_words(false, kPowerLines, false, [&](const Words& w) {
        return read_word(w[0], r.QHEIZ) && read_word(w[1], r.TINJMIN) &&
               read_word(w[2], r.QKUEHL) && read_word(w[3], r.TKLIMAX) &&
               read_word(w[4], r.QABW) && read_word(w[5], r.ZIRKRATE) &&
               flow(w[6], r.TVORLMAX, 45.0) && flow(w[7], r.TVORLKG, 35.0) &&
               typed_in_range({{r.QHEIZ, Range::amount, "Wärmeleistung"},
                               {r.TINJMIN, Range::celsius, "minimale Injektionstemperatur"},
                               {r.QKUEHL, Range::amount, "Kälteleistung"},
                               {r.TKLIMAX, Range::celsius, "Max. Temperatur Klimaanlage"},
                               {r.QABW, Range::amount, "Abwärme"},
                               {r.ZIRKRATE, Range::amount_not_negative, "Zirkulationsrate"},
                               {r.TVORLMAX, Range::celsius, "Heizungsvorlauf MAX"},
                               {r.TVORLKG, Range::celsius, "Heizungsvorlauf bei Kältegewinnung"}});
    });
    r.TKLIMAX2 = r.TKLIMAX;
    // The air-conditioning limit counts as well: with -3 °C injection and 16 °C limit, TMINR ends
    // at -3 or lower and TMAXR at 16 or higher.
    r.TMINR = std::min({r.TMINR, r.TINJMIN, r.TKLIMAX});
    r.TMAXR = std::max({r.TMAXR, r.TINJMIN, r.TKLIMAX});
}

// Step 12: start of operation (monthly periods only).
void Dialog::start_date() {
    // Mode v counts time in days from the start and needs no calendar date; the zeros set in
    // EWinputdiaR then go into the job file.
    if (job.MODBUCH == 'v') return;
    ask_words(true, {kStartLine}, false, [&](const Words& w) {
        return read_word(w[0], job.ITAG0) && read_word(w[1], job.IMON0) &&
               read_word(w[2], job.IJAHR0);
    });
    // Day, month and year are corrected one by one without a new question: "35,13,0" becomes 1, 1,
    // 2014.
    if (job.ITAG0 < 1 || job.ITAG0 > 31) job.ITAG0 = 1;
    if (job.IMON0 < 1 || job.IMON0 > 12) job.IMON0 = 1;
    if (job.IJAHR0 < 1) job.IJAHR0 = 2014;
}

// Step 14: the periods of mode v value by value, or the run time.
void Dialog::periods() {
    job.typprint = 'n';
    // Monthly periods need no table here; the total run time in days is enough.
    if (job.MODBUCH != 'v') {
        ask_words(false, {kRunTimePrompt}, false, [&](const Words& w) {
            return read_word(w[0], job.TLAUF) &&
                   typed_in_range({{job.TLAUF, Range::days, "Gesamtlaufzeit"}});
        });
        r.IALLEW = 0;
        return;
    }
    r.IALLEW = 1;
    for (;;) {
        console::write_line(kPeriodCountPrompt);
        // The count must read and lie within 1 to 100 before the loops below use it as an index
        // limit.
        if (read_free({r.nstress}) == common::IO_OK && r.nstress >= 1 && r.nstress <= kMaxPeriods)
            break;
        if (r.nstress > kMaxPeriods) write_lines(kTooManyPeriods);
        before_asking_again();
    }
    // Columns and periods count from 1. The columns are end time, power, lowest injection
    // temperature, air-conditioning limit and circulation rate.
    for (int i = 1; i <= r.nstress; ++i)
        for (int c = 1; c <= SPDATR_COLUMNS; ++c) job.spdatr(c, i) = 0.0;
    for (int i = 1; i <= r.nstress; ++i) {
        // End time of the previous period, or 0 for the first; the lower limit for the next end
        // time.
        const double before = i == 1 ? 0.0 : job.spdatr(1, i - 1);
        std::array<double, SPDATR_COLUMNS> v{};
        for (;;) {
            console::write_formatted(kPeriodHeadFormat, {i, std::string_view(&job.MEDIUMR, 1),
                                                         std::string_view(&job.ANLTYP[0], 1)});
            write_lines(kPeriodPrompt);
            std::string line = read_answer80();
            Words w;
            LESWORT80(line, w);
            bool ok = true;
            // Stops at the first word that fails, and the range check is then skipped too.
            for (int c = 0; c < SPDATR_COLUMNS && ok; ++c)
                ok = read_word(w[static_cast<std::size_t>(c)], v[static_cast<std::size_t>(c)]);
            ok = ok && typed_in_range({{v[0], Range::days, "Endzeit"},
                                       {v[1], Range::amount, "Leistung"},
                                       {v[2], Range::celsius, "Kopftemperatur"},
                                       {v[3], Range::celsius, "Max.Temp. der Klimaanlage"},
                                       {v[4], Range::amount_not_negative, "Zirkulationsrate"}});
            // End times must rise strictly: after a period ending at day 30, another 30 is asked
            // again, and the first period must end after day 0. Each period thus has a positive
            // length.
            if (ok && v[0] > before) break;
            before_asking_again();
        }
        r.TMINR = std::min(r.TMINR, v[2]);
        r.TMAXR = std::max(r.TMAXR, v[2]);
        // No power but running circulation: the tiny power takes its sign from the two
        // temperatures. Injection 5 °C with limit 16 °C gives -1e-5, hence cooling. If both are
        // equal, the second test also applies and the sign is negative. Without circulation the
        // power stays exactly 0.
        if (v[1] == 0.0 && v[4] != 0.0) {
            if (v[2] >= v[3]) v[1] = kZeroPower;
            if (v[2] <= v[3]) v[1] = -kZeroPower;
        }
        // Must follow the sign correction, so that a circulating period turned into cooling also
        // brings its limit into TMAXR.
        if (v[1] < 0.0) r.TMAXR = std::max(r.TMAXR, v[3]);
        // The words count from 0, the table columns from 1.
        for (int c = 1; c <= SPDATR_COLUMNS; ++c) job.spdatr(c, i) = v[static_cast<std::size_t>(c - 1)];
    }
    r.ITSY = 1;
    // Since the end times rise, the last one is the total run time.
    job.TLAUF = job.spdatr(1, r.nstress);
}

// Step 15: the cooling months of an air-conditioning plant.
void Dialog::cooling_months() {
    // In all other cases the months stay at the zeros set in EWinputdiaR.
    if (job.ANLTYP[0] != 'k' || job.MODBUCH == 'v') return;
    std::vector<std::string_view> prompt = {""};
    if (r.QKUEHL > 0.001) {
        prompt.insert(prompt.end(), kCoolingMonthsPrompt3.begin(), kCoolingMonthsPrompt3.end());
    } else {
        prompt.push_back(kCoolingMonthsPrompt1);
    }
    auto& M = job.MONKG;
    for (;;) {
        for (std::string_view line : prompt) console::write_line(line);
        // Clears what a refused answer may have left, because later words are not read in every
        // case.
        M = {};
        std::string line = read_answer80();
        // Padded to 80 characters like a typed line, so the default takes the same way through
        // LESWORT80.
        if (is_blank(line)) line = common::fixed_length(kCoolingMonthsDefault, 80);
        Words w;
        LESWORT80(line, w);
        // The first two months must read, otherwise the question is repeated. The remaining four
        // are optional.
        if (read_word(w[0], M[0]) && read_word(w[1], M[1])) {
            if (r.QKUEHL < 0.0) {
                // The condition does all the work, hence the empty body. Reading ends at the first
                // blank or unreadable word and does not lead to a new question.
                for (std::size_t k = 2; k < 6 && !is_blank(w[k]) && read_word(w[k], M[k]); ++k) {
                }
            }
            break;
        }
        before_asking_again();
    }
    // A start month below 1 switches the pair off as a whole, so no end month remains without a
    // start.
    if (M[0] < 1) M[0] = M[1] = 0;
    // An end before the start is raised to the start: "7,3" becomes July alone.
    if (M[1] < M[0]) M[1] = M[0];
    if (r.QKUEHL < 0.0) {
        if (M[2] < 1) M[2] = M[3] = 0;
        if (M[3] < M[2]) M[3] = M[2];
        if (M[4] < 1) M[4] = 0;
        if (M[5] < M[4]) M[5] = M[4];
    }
}

// Step 16: probe length and ground temperatures.
void Dialog::probe_length() {
    ask_words(
        true, kDepthPrompt, false,
        [&](const Words& w) {
            // The length must be above 0; a missing word reads as 0 and therefore repeats the
            // question. It has to be read first because the default for the bottom temperature
            // depends on it.
            if (!(read_word(w[0], job.SONDL) && job.SONDL > 0.0 && read_word(w[1], job.TOBER) &&
                  read_word(w[2], job.TSOHLE)))
                return false;
            // Defaults are set before the range check, which so tests the values that will be
            // used. Without a bottom temperature, a probe of 100 m gets 10 + 0.03 * 100 = 13 °C.
            if (job.TOBER <= 0.0) job.TOBER = 10.0;
            if (job.TSOHLE <= 0.0) job.TSOHLE = 10.0 + kBottomGradient * job.SONDL;
            return typed_in_range({{job.SONDL, Range::length, "Sondenlänge"},
                                   {job.TOBER, Range::celsius, "Erdtemperatur oben"},
                                   {job.TSOHLE, Range::celsius, "Erdtemperatur auf Sondensohle"}});
        });
    // Prints the values after correction, so the user sees which defaults were taken.
    console::write_formatted(kDepthEcho, {job.SONDL, job.TOBER, job.TSOHLE});
}

// Step 17: borehole and central pipe (mm).
void Dialog::borehole() {
    double D = 0.0, Dz = 0.0, s = 0.0;
    ask_words(
        true, kBoreholePrompt, false,
        [&](const Words& w) {
            // All three must be positive; a missing one reads as 0 and is refused.
            return read_word(w[0], D) && read_word(w[1], Dz) && read_word(w[2], s) && D > 0.0 &&
                   Dz > 0.0 && s > 0.0 &&
                   typed_in_range({{D, Range::length, "Bohrlochdurchmesser"},
                                   {Dz, Range::length, "Aussendurchmesser Zentralrohr"}});
        });
    console::write_formatted(kBoreholeEcho, {D, Dz, s});
    // From diameter in mm to radius in m: 200 mm gives 0.1 m.
    job.RBOHR = D / 2000.0;
    // RZENTI is the inner radius of the central pipe: 63 mm outside with a 5 mm wall gives (31.5 -
    // 5) / 1000 = 0.0265 m. The outer radius is RZENTI + DWZENT, as used in ring_pipes() and when
    // writing the job file.
    job.RZENTI = (Dz / 2.0 - s) / 1000.0;
    job.DWZENT = s / 1000.0;
}

// Step 18: the ring pipes; the central pipe must stay inside the ring.
void Dialog::ring_pipes() {
    std::vector<std::string_view> prompt(kRingPipeLines.begin(), kRingPipeLines.end());
    prompt.push_back(kRingPipeDefault);
    for (;;) {
        for (std::string_view line : prompt) console::write_line(line);
        std::string line = read_answer80();
        Words w;
        LESWORT80(line, w);
        double d = 0.0, s = 0.0, a = 0.0;
        int n = 0, cells = 0;
        // At least one pipe is required, which also keeps the division by n below from failing. A
        // missing cell count reads as 0 and is raised below.
        if (!(read_word(w[0], d) && read_word(w[1], s) && read_word(w[2], a) &&
              read_word(w[3], n) && read_word(w[4], cells)) ||
            a < 0.0 || n < 1) {
            before_asking_again();
            continue;
        }
        // Two cells per pipe is the minimum: one for the pipe and one for the gap. angular_cells()
        // divides by the number of gap cells, which would be 0 with one cell per pipe.
        if (cells < 2 * n) cells = 2 * n;
        r.NROHR = n;
        // Whole cells per pipe; a remainder is dropped. With 4 pipes and 10 cells this gives 2 per
        // pipe, and JMA becomes 8 below.
        r.njrohr = cells / n;
        // Stored before the geometry is tested because both tests work on the job data. A refused
        // answer is overwritten on the next pass.
        job.DAEINZ = d / 1000.0;
        job.DWEINZ = s / 1000.0;
        job.DRING = a / 1000.0;
        console::write_formatted(kRingPipeEcho, {d, s, a, n});
        // Compares the outer radius of the central pipe with the inner edge of the ring. Borehole
        // radius 0.1 m, gap 0.005 m and pipe 0.032 m leave 0.063 m, so a central pipe of 0.0315 m
        // fits; touching is allowed.
        if (job.RZENTI + job.DWZENT > job.RBOHR - job.DRING - job.DAEINZ) {
            console::write_line(kRingPipeError);
            before_asking_again();
            continue;
        }
        // Second test, along the circumference: the pipes side by side must take less than the
        // ring's circle.
        if (!ring_pipes_fit(job, n)) {
            console::write_line(" FEHLER: Anzahl der Einzelrohre NROHR = " + std::to_string(n) +
                                kPipesDoNotFit);
            before_asking_again();
            continue;
        }
        // Built from the product, so JMA is a multiple of NROHR and the division in
        // observation_points() has no remainder.
        r.JMA = r.njrohr * r.NROHR;
        return;
    }
}

// Step 19: the ground grid, one of three sizes or given.
void Dialog::grid() {
    write_lines(kGridPrompt);
    switch (lower_letter(read_letter())) {
        // In all three fixed sizes kma is kmab plus 20, that is 20 layers below the probe bottom.
        case 'g':
            r.ima = 21;
            r.kmab = 30;
            r.kma = 50;
            break;
        case 'f':
            r.ima = 101;
            r.kmab = 100;
            r.kma = 120;
            break;
        case 'v':
            for (;;) {
                write_lines(kGridGivenPrompt);
                // A given grid needs at least 15 radial cells, one layer down to the probe bottom,
                // and a total no smaller than that.
                if (read_free({r.ima, r.kmab, r.kma}) == common::IO_OK &&
                    r.ima >= kLeastRadialCells && r.kmab >= 1 && r.kma >= r.kmab)
                    break;
                before_asking_again();
            }
            break;
        // Any other letter, an empty answer included, selects the medium grid.
        default:
            r.ima = 51;
            r.kmab = 50;
            r.kma = 70;
            break;
    }
    console::write_formatted(kGridEcho, {r.ima, r.kmab, r.kma});
}

// Steps 20 and 21: unfrozen and frozen rock; blank answers take defaults,
// and so does a value of 0 or less; a value above 0 must lie within its range.
void Dialog::rock() {
    // Values of 0 or less are replaced by defaults later, so the range check must not refuse them;
    // it sees 1 in their place. The stored value itself is not changed here.
    const auto given = [](double v) { return v <= 0.0 ? 1.0 : v; };
    double porosity = 0.0;
    ask_words(
        false, kRockLines, false,
        [&](const Words& w) {
            return read_word(w[0], porosity) && read_word(w[1], job.ROGU) &&
                   read_word(w[2], job.CGU) && read_word(w[3], job.WLGU) &&
                   typed_in_range({{given(porosity), Range::percent, "Porosität"},
                                   {given(job.ROGU), Range::material, "Dichte des Gesteins"},
                                   {given(job.CGU), Range::material,
                                    "spez.Wärmekapazität des Gesteins"},
                                   {given(job.WLGU), Range::material,
                                    "Wärmeleitfähigkeit des Gesteins"}});
        },
        kRockDefault);
    // Must come before the frozen rock question, which takes these values as its defaults.
    if (job.ROGU <= 0.0) job.ROGU = 2600.0;
    if (job.CGU <= 0.0) job.CGU = 850.0;
    if (job.WLGU <= 0.0) job.WLGU = kDefaultConductivity;
    if (porosity < 0.0) porosity = 20.0;
    // Percent to fraction, 20 to 0.2; write_ring_job_records multiplies by 100 again.
    job.PORG = porosity / 100.0;

    for (;;) {
        console::write_line();
        write_lines(kFrozenRockPrompt);
        std::string line = read_answer80();
        // A blank line takes density and heat capacity over from the unfrozen rock and raises the
        // conductivity by 30 %: 2.1 becomes 2.73 W/m/K.
        if (is_blank(line)) {
            job.ROGF = job.ROGU;
            job.CGF = job.CGU;
            job.WLGF = kFrozenFactor * job.WLGU;
            return;
        }
        Words w;
        LESWORT80(line, w);
        if (read_word(w[0], job.ROGF) && read_word(w[1], job.CGF) && read_word(w[2], job.WLGF) &&
            typed_in_range(
                {{given(job.ROGF), Range::material, "Dichte des gefrorenen Gesteins"},
                 {given(job.CGF), Range::material, "spez.Wärmekapazität des gefrorenen Gesteins"},
                 {given(job.WLGF), Range::material,
                  "Wärmeleitfähigkeit des gefrorenen Gesteins"}}))
            break;
        before_asking_again();
    }
    // The same defaults value by value, for answers that give just some of the three.
    if (job.ROGF <= 0.0) job.ROGF = job.ROGU;
    if (job.CGF <= 0.0) job.CGF = job.CGU;
    if (job.WLGF <= 0.0) job.WLGF = kFrozenFactor * job.WLGU;
}

// Step 22: observation points with their angular cell.
void Dialog::observation_points() {
    for (;;) {
        ask_words(
            true, {kObservationCountPrompt}, false,
            [&](const Words& w) { return read_word(w[0], r.NOBS); }, "0");
        // A count above the limit is cut without a message. With 0 or less the loop below does not
        // run and the step ends.
        r.NOBS = std::min(r.NOBS, RING_OBSERVATION_POINTS);
        bool restart = false;
        for (int i = 1; i <= r.NOBS && !restart; ++i) {
            auto& p = r.OBSPUNKTR[static_cast<std::size_t>(i - 1)];
            for (;;) {
                for (std::string_view line : kObservationPrompt) write_list_line(line);
                std::string line = read_answer80();
                // A blank line or a value out of range repeats the question for this point alone.
                if (is_blank(line)) {
                    before_asking_again();
                    continue;
                }
                Words w;
                LESWORT80(line, w);
                // Unreadable coordinates go further back: restart ends the point loop and the
                // count is asked for again, so all points are entered anew.
                if (!read_word(w[0], p[0]) || !read_word(w[1], p[1])) {
                    before_asking_again();
                    restart = true;
                    break;
                }
                if (!typed_in_range({{p[0], Range::length_or_zero, "Radius des Observationspunktes"},
                                     {p[1], Range::amount, "Tiefe des Observationspunktes"}})) {
                    before_asking_again();
                    continue;
                }
                char inside = 'n';
                // A missing word reads as "0" and so means "not in the ring pipe".
                read_word(w[2], inside);
                // Angular cells belonging to one pipe. ring_pipes() must have run, otherwise NROHR
                // is still 0.
                const int per_pipe = r.JMA / r.NROHR;
                // A point in the pipe gets the last cell of the pipe's share, a point outside gets
                // half of it: with 4 cells per pipe that is 4 or 2, with 3 cells 3 or 1. A single
                // cell gives 0 for a point outside.
                p[2] = inside == 'j' || inside == 'J' ? per_pipe : per_pipe < 2 ? 0 : per_pipe / 2;
                break;
            }
        }
        if (!restart) return;
    }
}

// Step 23: cells between the pipes narrower than a tenth of a pipe cell.
void Dialog::angular_cells() {
    // Share of the full circle taken by one pipe. One cell per pipe has this width.
    const double phiP = job.DAEINZ / (RING_CIRCLE * (job.RBOHR - job.DRING));
    // What the pipes leave of the circle, divided among the other njrohr - 1 cells per pipe. With
    // 4 pipes, phiP = 0.2 and njrohr = 12 this is 0.2 / 44, about 0.0045.
    const double phiN = (1.0 - r.NROHR * phiP) / (r.NROHR * r.njrohr - r.NROHR);
    if (!(phiN < phiP / 10.0)) return;
    for (const std::string& line :
         common::format_records(kAngularFormat, {r.NROHR, r.JMA, phiP, phiN}))
        write_console_and_error_file(state.units, line);
    // The cell count per pipe at which a gap cell is exactly a tenth of a pipe cell. In the
    // example c = 1 + 10 * 0.2 / 0.8 = 3.5, so 3 cells remain and a gap cell grows to 0.2 / 8 =
    // 0.025, above the limit of 0.02. Cutting off the fraction keeps the result on the permitted
    // side.
    const double c = 1.0 + 10.0 * (1.0 - r.NROHR * phiP) / (phiP * r.NROHR);
    r.njrohr = c < kLeastFactor ? 1 : static_cast<int>(c);
    for (const std::string& line :
         common::format_records(kNewCellsFormat, {r.njrohr, r.NROHR * r.njrohr}))
        write_console_and_error_file(state.units, line);
    // Halts so the user can accept the new numbers or end the run, as the message offers.
    wait_for_enter();
}

// Steps 24 to 26: the job file through the temporary file.
void Dialog::write_job_file() {
    common::UnitTable& units = state.units;
    // EWinputdiaR raised IUDIAR by one for the temporary file; the number is kept here because
    // IUDIAR is set back below.
    const int temporary = r.IUDIAR;
    write_ring_job_records(state, job, temporary, antsteu);
    r.JMA = r.NROHR * r.njrohr;
    r.ISTLEIST = antsteu == 'l' ? 1 : 0;
    // The unit was just written to and must be read from its first record.
    units.rewind(temporary);
    // Back to the caller's unit number. The .dia file is opened with replace only now, after all
    // answers are in, so a dialog that stops earlier leaves an existing job file as it was.
    r.IUDIAR -= 1;
    const std::string dia = job_file_name(state, ".dia");
    units.open_or_stop(r.IUDIAR, dia, common::OpenStatus::replace);
    std::string record;
    for (;;) {
        const int status = units.read_record(temporary, record);
        if (status == common::IO_END) break;
        // A read error is shown and ends the copying; the records copied up to then remain in the
        // job file.
        if (status != common::IO_OK) {
            console::pause(std::string(kCopyError) + common::fixed_length(state.job_name, 50));
            break;
        }
        // Brings all records to the same length, whatever length they had in the temporary file.
        units.write_record(r.IUDIAR, common::fixed_length(record, JOB_RECORD_LENGTH));
    }
    units.close(temporary);
}

}  // namespace

// Writes the job as a fixed sequence of text and value records to an open unit. The order is the
// layout of the file, so a step must not be moved. It expects the values as the dialog leaves
// them, lengths in m and powers as entered, and must run before convert_job_units.
void write_ring_job_records(State& state, const RingPipeJob& job, int unit, char antsteu) {
    const EWSCOMR& r = state.ewscomr;
    common::UnitTable& units = state.units;
    const auto lines = [&](Lines text) {
        for (std::string_view line : text) units.write_record(unit, line);
    };
    // The view points at the character itself, without a copy, so it may not outlive it.
    const auto letter = [](const char& c) { return std::string_view(&c, 1); };
    units.write_record(unit, kTitle);
    units.write_record(unit, "");
    units.write_record(unit, kJobName);
    // The name is the one typed line that goes into the file as text; drive and probe answers are
    // written from the values read.
    units.write(unit, "(A80)", {std::string_view(state.TEXTTAB.at(0))});
    lines({"", kProbeLegend});
    units.write(unit, kProbeFormat, {r.IANTRIEB, r.NSONDEN, r.NSONDE3D, r.REINZUG, r.TVERLUST});
    lines(kPlantLines);
    const char plant = job.ANLTYP[0];
    // Picks the hours that plant_type() filled for this letter.
    units.write_record(unit,
                       free_format_record({letter(plant), plant == 'o' ? job.BELSTO : job.BELSTH}));
    lines(kFluidLines);
    units.write(unit, kFluidFormat, {letter(job.MEDIUMR), r.PROZGLY});
    lines(kInstallationLines);
    units.write_record(unit, free_format_record({letter(job.ANLTYP[1])}));
    lines(kPowerLines);
    // The eight values of powers() go out as four records of two. An o plant writes zeros for
    // those it was not asked for.
    units.write(unit, kPowerValues, {r.QHEIZ, r.TINJMIN});
    units.write(unit, kPowerValues, {r.QKUEHL, r.TKLIMAX});
    units.write(unit, kPowerValues, {r.QABW, r.ZIRKRATE});
    units.write(unit, kPowerValues, {r.TVORLMAX, r.TVORLKG});
    lines({"", kStartLine});
    units.write_record(unit, free_format_record({job.ITAG0, job.IMON0, job.IJAHR0}));
    lines(kModeLines);
    units.write(unit, kModeValues, {letter(job.MODBUCH), r.ITSY});
    units.write(unit, kControlValues, {letter(antsteu), r.BETRSTD});
    units.write_record(unit, free_format_record({}));
    units.write_record(unit, free_format_record({kPeriodCount}));
    units.write(unit, kPeriodCountValues, {r.nstress, job.TLAUF, letter(job.typprint), r.innstp});
    // The period table exists in the file in mode v alone; its rows count from 1 to nstress.
    if (job.MODBUCH == 'v') {
        units.write_record(unit, "");
        lines(kPeriodHeader);
        for (int i = 1; i <= r.nstress; ++i)
            units.write(unit, kValues,
                        {job.spdatr(1, i), job.spdatr(2, i), job.spdatr(3, i), job.spdatr(4, i),
                         job.spdatr(5, i)});
    }
    lines(kMonthLines);
    const auto& M = job.MONKG;
    // Written in every case; six zeros where no cooling months were asked for.
    units.write(unit, kMonthFormat, {M[0], M[1], M[2], M[3], M[4], M[5]});
    units.write_record(unit, "");
    lines(kDepthPrompt);
    units.write(unit, kValues, {job.SONDL, job.TOBER, job.TSOHLE});
    units.write_record(unit, free_format_record({}));
    units.write_record(unit, free_format_record({kGrid}));
    units.write_record(unit, free_format_record({r.ima, r.kmab, r.kma}));
    units.write_record(unit, "");
    lines(kBoreholePrompt);
    // Reverses the conversion in borehole(): 2000 * (0.0265 + 0.005) gives the typed 63 mm again.
    units.write(unit, kValues,
                {2000.0 * job.RBOHR, 2000.0 * (job.RZENTI + job.DWZENT), 1000.0 * job.DWZENT});
    lines(kRingPipeLines);
    // Lengths back to mm; the last value is the total number of angular cells, not the cells per
    // pipe.
    units.write(unit, kRingPipeValues,
                {1000.0 * job.DAEINZ, 1000.0 * job.DWEINZ, 1000.0 * job.DRING, r.NROHR, r.JMA});
    lines(kRockLines);
    units.write(unit, kValues, {100.0 * job.PORG, job.ROGU, job.CGU, job.WLGU});
    units.write_record(unit, "");
    lines(kFrozenRockPrompt);
    units.write(unit, kValues, {job.ROGF, job.CGF, job.WLGF});
    units.write_record(unit, free_format_record({}));
    units.write(unit, kObservationCountFormat, {r.NOBS});
    for (int i = 1; i <= r.NOBS; ++i) {
        const auto& p = r.OBSPUNKTR[static_cast<std::size_t>(i - 1)];
        // The cell number is held as a floating-point value beside radius and depth and must
        // become an integer for the I3 field.
        units.write(unit, kObservationFormat,
                    {i, p[0], p[1], static_cast<int>(std::trunc(p[2]))});
    }
}

// Runs the whole dialog: resets the job, opens the error file and a temporary job file, asks step
// by step, then writes the job file and converts the units. The period table and TEXTTAB must have
// been allocated by the caller.
void EWinputdiaR(State& state, RingPipeRun& run) {
    EWSCOMR& r = state.ewscomr;
    RingPipeJob& job = run.job;
    VERIFY(job.SPDATR.size() >= static_cast<std::size_t>(SPDATR_PERIODS) * SPDATR_COLUMNS,
           "the period table is not allocated");
    // Slots 0 to 2 hold the name, the drive line and the probe line.
    VERIFY(state.TEXTTAB.size() >= 3, "TEXTTAB is not allocated");
    VERIFY(r.LJOBR == state.ewscom.LJOB, "the job name positions differ");
    // Steps that are skipped leave these values untouched, so the zeros here are what the job file
    // shows for them, as with the start date in mode v.
    r.QHEIZ = r.QKUEHL = 0.0;
    r.JMA = r.NROHR = 0;
    job.ITAG0 = job.IMON0 = job.IJAHR0 = 0;
    job.DRING = job.DAEINZ = job.DWEINZ = job.RZENTI = 0.0;
    job.MONKG = {};
    // The temporary file takes the next unit number; write_job_file sets IUDIAR back.
    r.IUDIAR += 1;
    // Opened before the first question because angular_cells() may write to it.
    open_error_file(state);
    state.units.open_or_stop(r.IUDIAR, job_file_name(state, "_temporaer.dia"),
                             common::OpenStatus::replace);
    console::write_line(kTitle);
    console::write_line(std::string(" ") + std::string(kSeparators));

    // hours and antsteu are left out and take their member defaults.
    Dialog d{state, run, r, job};
    // Fixed order: later steps build on earlier answers, and the job file is written when all of
    // them are in.
    d.name_and_drive();
    d.probe_number();
    d.plant_type();
    d.load_mode();
    d.share_and_injection();
    d.powers();
    d.start_date();
    d.periods();
    d.cooling_months();
    d.probe_length();
    d.borehole();
    d.ring_pipes();
    d.grid();
    d.rock();
    d.observation_points();
    d.angular_cells();
    d.write_job_file();
    // Last, because the job file is to hold the units in which the user entered the values.
    convert_job_units(r, job);
}

}  // namespace calvex::ringpipe
