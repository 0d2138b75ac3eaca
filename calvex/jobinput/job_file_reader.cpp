// LESDIA. The comment records of the job file are skipped by count; value
// records are read free-format or as text split into words. A few records
// have fallbacks for older layouts (the reader steps back and reads again);
// every other value that does not read ends the run.
#include "calvex/jobinput/job_file_reader.h"

#include <algorithm>
#include <cmath>

#include "calvex/jobinput/answer_words.h"
#include "calvex/jobinput/dialog_console.h"
#include "calvex/jobinput/dialog_texts.h"
#include "calvex/jobinput/job_dialog.h"
#include "calvex/jobinput/job_error_file.h"
#include "calvex/jobinput/job_file_lines.h"
#include "calvex/jobinput/stress_periods.h"
#include "common/console.h"
#include "common/list_input.h"
#include "common/lower_case.h"
#include "common/paths.h"
#include "common/stop.h"

namespace calvex {

namespace console = common::console;
using namespace dialog_texts;

namespace {

constexpr const char* kFileMissing = "(1X,'ERROR: File not existing: ',A80)";
const Lines kWrongFile = {
    " ERROR: falsche Datei \" *.dia \", nicht für U-Rohr/Koaxial/Direktverdampfer geeignet !",
    "        (in erster Zeile muss irgendwo stehen:  U-Rohr/Koaxial)",
};
// Either marker in either of the first two records lets the file pass. The comparison is exact in
// case and spacing.
constexpr std::string_view kTitleMarkerU = "U-Rohr/Koaxial";
constexpr std::string_view kTitleMarker2D = "Daten für 2D (r-z)";
constexpr std::string_view kMaterialTitle = "Verwendete Material";
constexpr double kFullDay = 23.999988425925928;  // 24 h less one second
constexpr std::size_t kRecordLength = 200;

constexpr const char* kReadErrorFormat =
    "(1X,'Lesefehler in LESDIA: Datei ',A,', Zeile ',I8,': ',A)";
constexpr const char* kTooManyPeriods = "mehr als 100000 Stressperioden";
constexpr const char* kPeriodEndNotRising = "Endzeit nicht grösser als die der Periode davor";
constexpr const char* kWallTooThick = "Wanddicke nicht kleiner als der halbe Rohrdurchmesser";
constexpr const char* kNegativePlantPower = "negative Wärme- oder Kälteleistung der Anlage";
constexpr const char* kCoolingNotPossible =
    "Kälteleistung (< 0) nur bei Klimatisierung (Anlagentyp k) möglich";
constexpr const char* kGridOutside = "Gitter: ima und kmab mindestens 1, kmab höchstens kma";
constexpr const char* kGridTooFine = "Gitter: ima und kma höchstens 10000";
constexpr const char* kPipeMissing = "Wasserrohr mit Durchmesser oder Wanddicke 0 für diese Zirkulation";
constexpr const char* kObservationWarning =
    "(1X,'WARNUNG: nur ',I2,' von ',I2,' Observationspunkten in ',A,' gefunden, ',"
    "'Anzahl Observationspunkte = ',I2,' !')";
constexpr const char* kMaterialWarning =
    "(1X,'WARNUNG: Materialnummer ',I6,' (erlaubt 1...10) in ',A,', Zeile ',I8,"
    "', Materialblock nicht weiter gelesen !')";

// Echo texts of the reader.
constexpr std::string_view kEchoName = " Name+Antriebsart(0=E, 1=G/D), Anzahl, Temperaturverlust ?";
constexpr const char* kEchoProbe =
    "(' Nummer der Sonde in 3D-Modell = ',I2,', Einzugsradius =',1P,E10.3)";
constexpr std::string_view kEchoNo3D = "***** Keine Speicherung für 3D !";
constexpr std::string_view kEchoHours =
    " Belastungsstunden/Jahr (Default bei \"h/k\": 2550, bei \"o\": 637)  ?";
const Lines kEchoCirculation = {
    "",
    " Zirkulation (E=z/r/g/u/Z/R/G/U) oder Direktkondensation (d) ?",
    "",
    " Zirkulation in Ringraum  +  Zentralrohr (Z/z) (für Dampf und Wasser) oder",
    "                          +  eingebettetes Rohr im Ringraum (R/r)  (nur für Dampf) oder",
    "                          +  eingebettetes Rohr im Zement/Gestein (G/g), (für Dampf und "
    "Wasser) oder",
    " im U-Rohr (U/u),(für Dampf und Wasser, innerhalb der Verdampfer-Rohrtour oder Bohrloch  ?",
    " (z/r/g/ = Injektion in Ringraum, Z/R/G = Förderung aus Ringraum)",
    " (u = Einfach-U-Rohr, U = Doppel-U-Rohr, Injektion immer in \"inneres\" Wasserrohr) ",
    " (für Wasserbetrieb und \"z\": Eingabe der Injektionstiefe in Meter, default: z,0.)  ?",
};
constexpr const char* kEchoCirculationValues = "(A1,2X,1P,E10.3)";
const Lines kEchoPowers = {
    "",
    " ***** Input folgender Werte (durch Komma oder Leerzeichen getrennt):",
    " WÄRMEleistung der Anlage (kW, >=0), minimale Verdampfungstemperatur (°C) und ",
    " WÄRMEleistung bei Kältebetrieb (kW, >=0), maximale Verdampfungstemperatur (°C) und ",
    " Max. Temperatur (16°C) Klimaanlage, Abwärme-Einkopplung, kW (default=0) ",
    " Zirkulationsrate des Wasserkreislaufes (l/s) und ",
    " Heizungsvorlauf MAX (default:45°C), Heizungsvorlauf bei Kältegewinn(default:35 °C) ?",
    " (bei Kältebetrieb muss Leistung > 0. sein; falls nur Kälteauszirkulation =1.e-10)",
};
constexpr std::string_view kGoOn = " Weiter mit ENTER !";
const Lines kEchoMode = {
    "",
    " Monatliche Stressperioden und Belastung nach Diagramm (M) oder Vorgabe aller Werte (v/t)",
    "  ITSY (=1 für Systemtemp., =0 für Systemdruck)",
    "  ANTSTEU= L (Steuerung nach Leistung, ANTSTEU= T (nach System-Temp.), Betriebsstunden/Tag, "
    "Zeitschritte für (v)",
};
constexpr std::string_view kEchoPeriodCount = " Gesamtzahl von Stressperioden ?";
const Lines kEchoPeriodHeader = {
    "  Endzeit, WÄRME-/KÄLTEleistung(>0:Wärme,<0:Kälte), Kopftemp./druck",
    " Max.Temp. der Klimaanlage., Zirkulationsrate Wasser ",
};
constexpr const char* kEchoPeriodRow = "(5(1P,E12.5,2X))";
constexpr std::string_view kEchoRunTime = " Endzeit = ";
constexpr const char* kEchoMonths = "(6(I3,1X))";
const Lines kEchoBorehole = {
    "",
    " Input folgender Werte (durch Komma oder Leerzeichen getrennt):",
    "   Bohrlochdurchmesser (mm) ",
    "   Aussendurchmesser Verdampferrohr/zementiertes Rohr (mm)",
    "   Wanddicke (mm) ? ",
};
constexpr const char* kEchoBoreholeValues =
    "(1X,'Bohrloch-, Verdampfer/zem.Rohr-Durchm, Wand=',3(1P,E10.3,2X))";
const Lines kEchoPipesOne = {
    "   Aussendurchmesser (mm) und Wanddicke (mm) von U-Rohr oder Zentralrohr ",
    "   (\"inneres\" U-Rohr oder Zentralrohr) ",
};
const Lines kEchoPipesK = {
    " (\"inneres\" Wasserrohr\" ist Zentralrohr oder eingebettetes Rohr in Zement/Ringraum)",
    "    Aussendurchmesser des \"inneren\"  Wasserrohres und Wanddicke (mm) ",
    "    Aussendurchmesser des \"äusseren\" Wasserrohres und Wanddicke (mm) ?",
};
const Lines kEchoPipesHO = {
    " (\"inneres\" Wasserrohr\" ist immer das eingebettete Rohr im Zement)",
    "   Aussendurchmesser des \"inneren\" Wasserrohres und Wanddicke (mm) ",
    "   Aussendurchmesser des \"äusseren\" Wasserrohres und Wanddicke (mm) ?",
};
const Lines kEchoPipesRefrigerantOne = {
    "   Aussendurchmesser (mm)  und Wanddicke (mm) des Wasserrohres",
    "   (\"inneres\" U-Rohr oder Zentralrohr) ",
};
constexpr const char* kEchoGrid =
    "(/,1X,'Radial = ',I4,', vertikal bis Tiefe = ',I4,', Total-vertikal = ',I4)";
constexpr std::string_view kEchoObservationCount = "Anzahl Observationspunkte = ";
constexpr const char* kEchoObservation =
    "('  Nr. = ',I2,' Radius = ',1P,E10.3,'  Tiefe = ',1P,E10.3,' m')";

// The job file with the read-error message of this reader.
class JobFile : public JobFileLines {
  public:
    JobFile(common::UnitTable& units, int unit, std::string name)
        : JobFileLines(units, unit, std::move(name), kReadErrorFormat) {}
};

// One letter as a list-directed read of one character gives it.
struct Letter {
    // Starts as one blank, and get() gives a blank for an empty text too, so there is a character
    // to compare in either case.
    std::string text = " ";
    common::ReadTarget target() { return common::ReadTarget(text, 1); }
    char get() const { return text.empty() ? ' ' : text[0]; }
};

// Holds the working state of one pass through the job file. The methods must run in file order,
// since each starts where the one before it stopped and later ones depend on letters set earlier:
// the medium decides the checks in mode_records, and the circulation is needed by period_rows and
// water_pipes_given. Results go straight into `state` and `job` through the references.
struct Reader {
    State& state;
    JobValues& job;
    EWSCOM& e;
    JobFile& file;
    char plant = 'h';
    char medium = 'p';
    char circulation = 'n';
    char mode = 'm';
    char antsteu = 't';
    double hours = -1.0;

    // Meaningful only after medium_record, which sets IMEDIUM to -1 for medium w and to 0 through
    // 3 for the refrigerants.
    bool water() const { return e.IMEDIUM < 0; }
    bool water_pipes_given(double D1, double s1, double D2, double s2) const;

    void name_record();
    void probe_record();
    void plant_record();
    void medium_record();
    void circulation_record();
    void power_records();
    void mode_records();
    void period_rows();
    void month_record();
    void geometry_records();
    void observation_points();
    void material_block();
    void echo();
};

// Steps 4 and 5: the name record, whole in TEXTTAB line 1; the values after
// its first comma go to line 2 and are split.
void Reader::name_record() {
    std::string& line1 = state.TEXTTAB[0];
    file.require(file.text(line1, 80));
    const std::size_t comma = line1.find(',');
    std::string& line2 = state.TEXTTAB[1];
    // Without a comma the whole record is split, so its first three words must then be the
    // numbers. For "Haus, 0 2 1.5" the second line holds " 0 2 1.5", which gives drive 0, two
    // probes and a loss of 1.5.
    line2 = common::fixed_length(comma == std::string::npos ? line1 : line1.substr(comma + 1), 80);
    Words w;
    LESWORT80(line2, w);
    file.require(read_word(w[0], e.IANTRIEB) && read_word(w[1], e.NSONDEN) &&
                 read_word(w[2], e.DTKOPF));
    file.check({{e.DTKOPF, Range::amount, "Temperaturverlust", 2}});
    // The drive is electric or gas/diesel; the count multiplies every power.
    if (e.IANTRIEB < 0 || e.IANTRIEB > 1)
        file.fail("Antriebsart = " + std::to_string(e.IANTRIEB) + " (erlaubt: 0 oder 1)", file.line());
    if (e.NSONDEN < 1 || e.NSONDEN > MAX_PROBE_COUNT)
        file.fail("Sondenanzahl = " + std::to_string(e.NSONDEN) + " (erlaubt: 1 bis " +
                      std::to_string(MAX_PROBE_COUNT) + ")",
                  file.line());
    if (e.DTKOPF < 0.0) e.DTKOPF = 0.0;
    if (e.NSONDEN > 1) {
        write_lines(kProbeCountNotice);
        // The gas/diesel note below has its own wait, so pausing here only for the electric drive
        // leaves one stop and not two.
        if (e.IANTRIEB == 0) wait_for_enter();
    }
    if (e.IANTRIEB == 1) {
        console::write_line();
        write_lines(kGasDieselNote);
        wait_for_enter();
    }
    // The search runs on a lower-case copy, so the name in TEXTTAB keeps its spelling for the
    // echo.
    const std::string name = common::lower_copy(line1);
    const auto contains = [&name](std::string_view text) {
        return name.find(text) != std::string::npos;
    };
    if (contains("marbekon")) e.IANLSW = 1;
    // The size marks count only when IANLSW is already non-zero, from its preset or from the line
    // above. If marks of both groups occur, the later test wins and 14 remains.
    if (e.IANLSW != 0) {
        if (contains("6-12")) e.IANLSW = 6;
        if (contains("14-20") || contains("16/19")) e.IANLSW = 14;
    }
}

// Step 6: probe number and capture radius; a file without this record (its
// name record followed by the empty record) reads as probe 0.
void Reader::probe_record() {
    if (file.free({e.NSONDE3D, e.REINZUG}) != common::IO_OK) {
        // In a file without this record the read passes the empty line, fails on the text of the
        // next comment line and has used two records. Going back two puts the file before the
        // empty line again, where plant_record expects to skip six. Both values are set afterwards
        // because the failed read may have changed them.
        file.back(2);
        e.NSONDE3D = 0;
        e.REINZUG = 0.0;
        return;
    }
    file.check({{e.REINZUG, Range::amount, "Einzugsradius", 1}});
}

// Step 7: plant letter and annual hours (placed in the echo).
void Reader::plant_record() {
    file.require(file.skip(6));
    Words w;
    file.require(file.words(w));
    // words() has lower-cased the record, so the plant letter needs to be compared in lower case
    // only.
    file.require(read_word(w[0], plant) && read_word(w[1], hours));
    file.check({{hours, Range::finite, "Belastungsstunden"}});
    job.ANLTYP[0] = plant;
    job.BSTDKUEHL = 1918.0;
    // Stands in for hours that are zero or negative. For plant o the 3140 lies above the limit of
    // 1575 in echo(), which then puts 637 into BSTDO.
    if (hours <= 0.0) hours = plant == 'o' ? 3140.0 : 2551.0;
}

// Step 8: medium letter (as written) and fill mass or glycol percentage.
void Reader::medium_record() {
    file.require(file.skip(6));
    Letter letter;
    // Read with free() and not words(), so the letter keeps its case.
    file.require(file.free({letter.target(), e.FUELLMASSE}));
    medium = letter.get();
    // Water carries the glycol share (0..100 %), a refrigerant its fill mass.
    file.check({{e.FUELLMASSE, medium == 'w' ? Range::percent : Range::amount_not_negative,
                 medium == 'w' ? "Glykolanteil" : "Füllmasse", 1}});
    job.MEDBUCH = medium;
    if (medium == 'w') {
        // The percentage stays in FUELLMASSE as well, which is the field that write_job_records
        // puts into the medium record.
        state.stoffdir.PGLYKOL = e.FUELLMASSE;
        e.IMEDIUM = -1;
        return;
    }
    state.stoffdir.PGLYKOL = 10.0;
    switch (medium) {
        case 'a':
            e.IMEDIUM = 0;
            break;
        case 'e':
            e.IMEDIUM = 2;
            break;
        case 'c':
            e.IMEDIUM = 3;
            break;
        // Other letters, p and P among them, select 1.
        default:
            e.IMEDIUM = 1;
            break;
    }
}

// Step 9: circulation letter (case counts) and injection depth.
void Reader::circulation_record() {
    file.require(file.skip(7));
    // The depth starts at 0.0 because the fallback below reads the letter alone.
    e.ZINJ = 0.0;
    e.ITURN = 1;
    Letter letter;
    if (file.free({letter.target(), e.ZINJ}) != common::IO_OK) {
        // With only a letter in the record, the read goes on to the next line, the first of the
        // power questions, and fails on its text. Two records are used up by then, so two are
        // given back and the letter is read by itself.
        file.back(2);
        file.require(file.free({letter.target()}));
    }
    circulation = letter.get();
    job.ANLTYP[1] = circulation;
    file.check({{e.ZINJ, Range::amount, "Injektionstiefe", 1}});
}

// Step 10: powers and temperatures; the flow temperatures default to 45/35.
void Reader::power_records() {
    file.require(file.skip(6));
    // Noted before the read because the nine values can cover several records and line() would
    // then name the last one.
    const int first = file.line() + 1;
    const int status = file.free({e.QHEIZ, e.TVMIN, e.QKAELTE, e.TVMAX, e.TKLIMAX,
                                  e.QABWAERME, e.ZIRKRATE, e.TVORLMAX, e.TVORLMIN});
    // Both powers are amounts; the sign of a period's power says heating or cooling.
    if (e.QHEIZ < 0.0 || e.QKAELTE < 0.0) file.fail(kNegativePlantPower, first);
    if (status == common::IO_OK) {
        // A negative second flow temperature takes over the first, while zero falls through to the
        // default. With 50 and -1 both are 50; with 50 and 0 the second becomes 35.
        if (e.TVORLMIN < 0.0) e.TVORLMIN = e.TVORLMAX;
    } else {
        // Without flow temperatures the read runs through the empty line and fails on the
        // start-date question. Stepping back over these two lets mode_records skip them as usual.
        file.back(2);
    }
    if (e.TVORLMIN <= 0.0) e.TVORLMIN = 35.0;
    if (e.TVORLMAX <= 0.0) e.TVORLMAX = 45.0;
    // The replacements come before the range check, so an entry such as -999 for the air
    // conditioning turns into 12 and does not end the run.
    if (e.TKLIMAX < -100.0) e.TKLIMAX = 12.0;
    // The circulation rate as the file gives it, l/s.
    file.check({{e.QHEIZ, Range::amount, "Wärmeleistung"},
                {e.TVMIN, Range::celsius, "minimale Verdampfungstemperatur"},
                {e.QKAELTE, Range::amount, "Kälteleistung"},
                {e.TVMAX, Range::celsius, "maximale Verdampfungstemperatur"},
                {e.TKLIMAX, Range::celsius, "Max. Temperatur Klimaanlage"},
                {e.QABWAERME, Range::amount, "Abwärme"},
                {e.ZIRKRATE, Range::amount_not_negative, "Zirkulationsrate"},
                {e.TVORLMAX, Range::celsius, "Heizungsvorlauf MAX"},
                {e.TVORLMIN, Range::celsius, "Heizungsvorlauf bei Kältegewinn"}});
    // From l/s to m3/s, after the check, whose message should show the number as it stands in the
    // file. An entry of 0.5 is kept as 0.0005.
    e.ZIRKRATE /= 1000.0;
    // Tminn and Tmaxx only ever widen here and in period_rows, starting from the values the driver
    // preset. The limit of the air conditioning counts only for plant k or with water.
    e.Tminn = std::min(e.Tminn, e.TVMIN);
    e.Tmaxx = std::max(e.Tmaxx, e.TVMIN);
    if (plant == 'k' || medium == 'w') {
        e.Tminn = std::min(e.Tminn, e.TKLIMAX);
        e.Tmaxx = std::max(e.Tmaxx, e.TKLIMAX);
    }
}

// Steps 11 to 13: start date, period mode with control letter and hours per
// day, and the period-count record.
void Reader::mode_records() {
    file.require(file.skip(2));
    file.require(file.free({job.TAG, job.MONAT, job.JAHR}));

    file.require(file.skip(4));
    Words w;
    file.require(file.words(w));
    // Only the first character of the word is used, already in lower case, so M and m are the same
    // mode.
    mode = w[0][0];
    job.MODBUCH = mode;
    file.require(read_word(w[1], e.ITSY));
    // The head values of the periods are temperatures (1) or, for a refrigerant,
    // pressures whose saturation temperature the run takes (0); water has no
    // saturation table.
    if (e.ITSY != 0 && e.ITSY != 1)
        file.fail("ITSY = " + std::to_string(e.ITSY) + " (erlaubt: 0 oder 1)", file.line());
    if (e.ITSY == 0 && medium == 'w')
        file.fail("ITSY = 0 (erlaubt bei Wasser: 1, Systemtemperatur)", file.line());
    antsteu = w[2][0];
    // Hours that do not read, or are zero or negative, become -1. The finite check comes before
    // the cap below, so an infinite entry is refused and not turned into a full day.
    if (!read_word(w[3], e.BETRSTD) || e.BETRSTD <= 0.0) e.BETRSTD = -1.0;
    file.check({{e.BETRSTD, Range::finite, "Betriebsstunden/Tag"}});
    if (e.BETRSTD >= 23.99) e.BETRSTD = kFullDay;
    e.IMODUS = mode == 'v' ? 1 : mode == 't' ? -1 : 0;
    // Mode t works with a single probe whatever number the name record gave.
    if (mode == 't') e.NSONDEN = 1;
    e.IANTSTEU = antsteu == 'l' ? 1 : 0;

    file.require(file.words(w));
    file.require(read_word(w[0], e.nstress) && read_word(w[1], job.TLAUF));
    job.SPSCHALT = w[2][0];
    file.require(read_word(w[3], e.NZSCHRITT));
    // The period table has room for this many rows, as LESDIA checks at its start, so the limit
    // must be tested before period_rows stores anything.
    if (e.nstress > MAX_STRESS_PERIODS) file.fail(kTooManyPeriods, file.line());
    // The monthly periods run for the total run time.
    file.check({{job.TLAUF, mode == 'v' || mode == 't' ? Range::amount : Range::days,
                 "Gesamtlaufzeit"}});
}

// Step 14: the period rows of modes v and t, without a limit of 100.
void Reader::period_rows() {
    // Only these two modes have the three comment lines and the rows. Skipping in another mode
    // would run into the month question.
    if (mode != 'v' && mode != 't') return;
    file.require(file.skip(3));
    // Decides whether the head values may widen the temperature range: with water they do in every
    // case, with a refrigerant only for a circulation other than n and d.
    const bool range = medium == 'w' || (circulation != 'n' && circulation != 'd');
    // A measured response test gives its times in seconds; column 3 is a
    // pressure (bar) when the head pressure is given.
    const Range end = mode == 't' && medium == 'w' ? Range::seconds : Range::days;
    const Range head = e.ITSY == 0 ? Range::gauge_bar : Range::celsius;
    for (int i = 1; i <= e.nstress; ++i) {
        file.require(file.free({job.stress(i, 1), job.stress(i, 2), job.stress(i, 3),
                                job.stress(i, 4), job.stress(i, 5)}));
        file.check({{job.stress(i, 1), end, "Endzeit"},
                    {job.stress(i, 2), Range::amount, "Leistung"},
                    {job.stress(i, 3), head, "Kopftemperatur/-druck"},
                    {job.stress(i, 4), Range::celsius, "Max.Temp. der Klimaanlage"},
                    {job.stress(i, 5), Range::amount_not_negative, "Zirkulationsrate"}});
        // End times must rise strictly, so a row that repeats the 30 of the row before is refused.
        // The message names the line that held the end time, even if the row went on over further
        // records.
        if (i > 1 && !(job.stress(i, 1) > job.stress(i - 1, 1)))
            file.fail(kPeriodEndNotRising, file.line_of(0));
        if (mode == 'v' && cooling_without_meaning(plant, job.stress(i, 2)))
            file.fail(kCoolingNotPossible, file.line());
        if (range) {
            e.Tminn = std::min(e.Tminn, job.stress(i, 3));
            e.Tmaxx = std::max(e.Tmaxx, job.stress(i, 3));
            // A negative power means cooling, and only then does the fourth column count towards
            // the highest temperature.
            if (job.stress(i, 2) < 0.0) e.Tmaxx = std::max(e.Tmaxx, job.stress(i, 4));
        }
    }
}

// Step 15: the six month numbers; an older file has only the first two.
void Reader::month_record() {
    file.require(file.skip(2));
    auto& M = job.MONATE;
    // Cleared first because the fallback fills only the first two months.
    M[2] = M[3] = M[4] = M[5] = 0;
    if (file.free({M[0], M[1], M[2], M[3], M[4], M[5]}) != common::IO_OK) {
        // A record with two months makes the read go on through the empty line and fail on the
        // text of the depth question. That is three records, which are given back before the two
        // months are read alone.
        file.back(3);
        file.require(file.free({M[0], M[1]}));
    }
}

// Steps 16 to 21: probe, grid, borehole, water pipes and rock, as written.
void Reader::geometry_records() {
    file.require(file.skip(6));
    file.require(file.free({job.LSONDE, job.TOBEN, job.TUNTEN, e.FILMEFF}));
    file.check({{job.LSONDE, Range::length, "Verdampferlänge"},
                {job.TOBEN, Range::celsius, "Erdtemperatur oben"},
                {job.TUNTEN, Range::celsius, "Erdtemperatur unten"},
                {e.FILMEFF, Range::efficiency, "Filmeffizienz"}});
    file.require(file.skip(1));
    file.require(file.free({e.ima, e.kmab, e.kma}));
    // At least one radial and one vertical cell are needed, and the part down to the probe's depth
    // cannot have more layers than the whole grid.
    if (e.ima < 1 || e.kmab < 1 || e.kmab > e.kma) file.fail(kGridOutside, file.line());
    // A grid whose arrays this machine cannot hold is refused before any is allocated.
    if (const double mb = utube_grid_megabytes(e.ima, e.kma); mb > machine_megabytes())
        file.fail(grid_too_large("Gitter ima = " + std::to_string(e.ima) + ", kma = " +
                                     std::to_string(e.kma),
                                 mb),
                  file.line());
    // Comes after the memory test, so a grid that breaks both limits is reported by its size in
    // megabytes.
    if (e.ima > kGridCountMax || e.kma > kGridCountMax) file.fail(kGridTooFine, file.line());

    double D = 0.0, Dp = 0.0, s = 0.0;
    file.require(file.skip(5));
    file.require(file.free({D, Dp, s}));
    file.check({{D, Range::length, "Bohrlochdurchmesser"},
                {Dp, Range::length_or_zero, "Aussendurchmesser Rohr"},
                {s, Range::length_or_zero, "Wanddicke"}});
    // The strict comparison keeps the inner radius above zero: 60 mm with a 30 mm wall is refused.
    // A diameter of 0 is let through, and line_of(2) names the line of the wall value.
    if (Dp > 0.0 && !(2.0 * s < Dp)) file.fail(kWallTooThick, file.line_of(2));
    job.RBOHR = D / 2000.0;
    job.DWROHR = s / 1000.0;
    // The file gives outer diameters, the run keeps inner radii. With 60 mm outside and 3 mm wall
    // this is 0.030 - 0.003 = 0.027 m.
    job.RROHR = Dp / 2000.0 - job.DWROHR;

    double D1 = 0.0, s1 = 0.0, D2 = 0.0, s2 = 0.0;
    file.require(file.skip(4));
    file.require(file.free({D1, s1, D2, s2}));
    file.check({{D1, Range::length_or_zero, "Aussendurchmesser inneres Wasserrohr"},
                {s1, Range::length_or_zero, "Wanddicke inneres Wasserrohr"},
                {D2, Range::length_or_zero, "Aussendurchmesser äusseres Wasserrohr"},
                {s2, Range::length_or_zero, "Wanddicke äusseres Wasserrohr"}});
    if (D1 > 0.0 && !(2.0 * s1 < D1)) file.fail(kWallTooThick, file.line_of(1));
    if (D2 > 0.0 && !(2.0 * s2 < D2)) file.fail(kWallTooThick, file.line_of(3));
    // Runs after the wall tests, so what is caught here is a pipe left at zero size, not one with
    // too thick a wall.
    if (!water_pipes_given(D1, s1, D2, s2)) file.fail(kPipeMissing, file.line_of(0));
    job.DWINNEN = s1 / 1000.0;
    job.RINNEN = D1 / 2000.0 - job.DWINNEN;
    job.DWAUSSEN = s2 / 1000.0;
    job.RAUSSEN = D2 / 2000.0 - job.DWAUSSEN;

    double porosity = 0.0;
    file.require(file.skip(6));
    file.require(file.free({porosity, job.GDICHTE, job.GCP, job.GLAMBDA}));
    file.check({{porosity, Range::percent, "Porosität"},
                {job.GDICHTE, Range::material, "Dichte des Gesteins"},
                {job.GCP, Range::material, "spez.Wärmekapazität des Gesteins"},
                {job.GLAMBDA, Range::material, "Wärmeleitfähigkeit des Gesteins"}});
    // The file gives percent, the run keeps a fraction: 20 becomes 0.2.
    job.GPOROS = porosity / 100.0;
    file.require(file.skip(5));
    file.require(file.free({job.GDICHTEF, job.GCPF, job.GLAMBDAF}));
    file.check({{job.GDICHTEF, Range::material, "Dichte des gefrorenen Gesteins"},
                {job.GCPF, Range::material, "spez.Wärmekapazität des gefrorenen Gesteins"},
                {job.GLAMBDAF, Range::material, "Wärmeleitfähigkeit des gefrorenen Gesteins"}});
}

// The water pipes that the dialog asks (plant k, or heating with water) with
// the sizes it takes: the pipes the circulation flows through have a bore and
// a wall.
bool Reader::water_pipes_given(double D1, double s1, double D2, double s2) const {
    // echo() turns unknown plant letters into h only later, so the mapping is done here on a copy.
    // The letter w is kept apart and, like o, needs no pipes.
    char p = common::lower_letter(plant);
    if (p != 'k' && p != 'o' && p != 'w') p = 'h';
    if (!(p == 'k' || (p == 'h' && water()))) return true;
    // A pipe counts as given only if both bore and wall are above zero. For 40 mm with a 3.7 mm
    // wall the bore radius is 20 - 3.7 = 16.3 mm.
    const bool inner = D1 / 2.0 - s1 > 0.0 && s1 > 0.0;
    const bool outer = D2 / 2.0 - s2 > 0.0 && s2 > 0.0;
    const char c = circulation;
    // Water in z or Z needs only the inner pipe, and so does a refrigerant with d. Circulation u,
    // and water in the remaining circulations, need both pipes. What is left is a refrigerant in
    // another circulation, which needs the inner one.
    if (water() && (c == 'z' || c == 'Z')) return inner;
    if (!water() && c == 'd') return inner;
    if (c == 'u' || water()) return inner && outer;
    return inner;
}

// Writes a warning to the console and to <job>.err and counts it.
void warn(State& state, const std::string& text) {
    write_console_and_error_file(state.units, text);
    ++state.ewscom.NWARN;
}

// Step 22: the observation points. The count becomes the number of points
// actually read, so that no point is left without coordinates.
void Reader::observation_points() {
    e.NOBS = 0;
    int status = file.skip(1);
    // At the end of the file there is no material block to look for either, so the method is left
    // at once with no points.
    if (status == common::IO_END) return;
    if (status == common::IO_OK) {
        int count = 0;
        status = file.free({count});
        if (status == common::IO_END) return;
        if (status == common::IO_OK && count > 0) {
            // OBSPKT has a fixed number of places, so a larger count is cut before the loop writes
            // to it.
            count = std::min(count, MAX_OBSERVATION_POINTS);
            int read = 0;
            for (int i = 1; i <= count; ++i) {
                int number = 0;
                auto& point = e.OBSPKT[static_cast<std::size_t>(i - 1)];
                double r = 0.0, z = 0.0;
                if (file.free({number, r, z}) != common::IO_OK) break;
                file.check({{r, Range::length_or_zero, "Radius des Observationspunktes", 1},
                            {z, Range::amount, "Tiefe des Observationspunktes", 2}});
                // Stored only after a full read and a passed check. If the third of five rows does
                // not read, NOBS becomes 2 and the warning names 2 of 5.
                point = {r, z};
                read = i;
            }
            e.NOBS = read;
            if (read < count) {
                warn(state,
                     common::format_line(kObservationWarning, {read, count, file.name(), read}));
            }
        }
    }
    // Reached also when the count was zero or did not read, because the material block does not
    // depend on the points.
    material_block();
}

// Step 23: the material block appended by the material dialog, found by its
// title within the next ten records. A material number outside 1 to 10 ends
// the block like a row that does not read, with a warning.
void Reader::material_block() {
    std::string record;
    for (int k = 0; k < 10; ++k) {
        // A file without the block ends here quietly, and the material table keeps what it had.
        if (file.text(record, kRecordLength) != common::IO_OK) return;
        if (record.find(kMaterialTitle) == std::string::npos) continue;
        // Passes over the one heading line between the title and the rows.
        if (file.text(record, kRecordLength) != common::IO_OK) return;
        MATTAB& table = e.mattab;
        for (int row = 0; row < 3; ++row) {
            int space = 0, number = 0;
            std::array<double, 3> values{};
            std::string name;
            if (file.free({space, number, values[0], values[1], values[2],
                           common::ReadTarget(name, MATERIAL_NAME_LENGTH)}) != common::IO_OK) {
                // Rows already stored stay in the table when a later one does not read.
                return;
            }
            // The number is used as an index below, so it must be tested before anything is
            // stored. A bad number only warns and ends the block, while a property out of range in
            // check() stops the run.
            if (number < 1 || number > MATERIAL_COUNT) {
                warn(state,
                     common::format_line(kMaterialWarning, {number, file.name(), file.line()}));
                return;
            }
            file.check({{values[0], Range::material, "Dichte des Materials", 2},
                        {values[1], Range::material, "spez.Wärme des Materials", 3},
                        {values[2], Range::material, "Wärmeleitfähigkeit des Materials", 4}});
            // `numbers` is filled by row of the block, `rows` and `names` by material number. If
            // the first row has number 4, then numbers[0] is 4 and its properties go to rows[3].
            table.numbers[static_cast<std::size_t>(row)] = number;
            table.rows[static_cast<std::size_t>(number - 1)] = values;
            table.names[static_cast<std::size_t>(number - 1)] = name;
        }
        return;
    }
}

// The echo of every block, under the reader's own prompt texts.
void Reader::echo() {
    // E1, E2: name and probe.
    console::write_list({kEchoName});
    const std::string_view name = common::trim_right(state.TEXTTAB[0]);
    console::write_list({name.empty() ? std::string_view(" ") : name});
    if (e.NSONDE3D > 0) {
        console::write_formatted(kEchoProbe, {e.NSONDE3D, e.REINZUG});
    } else {
        console::write_list({kEchoNo3D});
    }

    // E3: plant letter and hours; any letter other than k and o means h.
    console::write_line();
    auto prompt = kPlantPrompt.begin();
    // The first four lines come from the dialog's prompt; the reader adds its own line about the
    // hours in place of the rest.
    write_lines({prompt[0], prompt[1], prompt[2], prompt[3]});
    console::write_line(kEchoHours);
    if (plant != 'k' && plant != 'o') plant = 'h';
    job.ANLTYP[0] = plant;
    console::write_list({std::string_view(&plant, 1), hours});
    if (plant == 'o') {
        job.BSTDO = hours;
        // Hours outside the limits are shown in the warning and replaced by the default in `job`:
        // above 1575 for plant o by 637, above 4100 otherwise by 2550. The member `hours` keeps
        // the value from the file.
        if (hours <= 0.0 || hours > 1575.0) {
            console::write_formatted(kHoursWarningO, {hours});
            job.BSTDO = 637.0;
            wait_for_enter();
        }
    } else {
        job.BSTDHK = hours;
        if (hours <= 0.0 || hours > 4100.0) {
            console::write_formatted(kHoursWarningHK, {hours});
            job.BSTDHK = 2550.0;
        }
    }

    // E4, E5: medium and circulation.
    write_lines(kMediumPrompt);
    console::write_list(
        {std::string_view(&medium, 1), medium == 'w' ? state.stoffdir.PGLYKOL : e.FUELLMASSE});
    if (plant == 'k' || water()) {
        write_lines(kEchoCirculation);
        console::write_formatted(kEchoCirculationValues,
                                 {std::string_view(&circulation, 1), e.ZINJ});
    }

    // E6: powers.
    write_lines(kEchoPowers);
    console::write_list({e.QHEIZ, e.TVMIN, e.QKAELTE, e.TVMAX, e.TKLIMAX, e.QABWAERME,
                         1000.0 * e.ZIRKRATE, e.TVORLMAX, e.TVORLMIN});
    console::pause(kGoOn);

    // E7 to E10: start, mode, periods, months.
    console::write_line(kStartPrompt);
    console::write_list({job.TAG, job.MONAT, job.JAHR});
    write_lines(kEchoMode);
    console::write_list({std::string_view(&mode, 1), e.ITSY, std::string_view(&antsteu, 1),
                         e.BETRSTD, e.NZSCHRITT});
    // With given periods the rows are listed; otherwise the total run time stands for them, and
    // plant k also shows its months.
    const bool periods = mode == 'v' || mode == 't';
    if (periods) {
        console::write_line(kEchoPeriodCount);
        console::write_list({e.nstress});
        write_lines(kEchoPeriodHeader);
        for (int i = 1; i <= e.nstress; ++i) {
            console::write_formatted(kEchoPeriodRow,
                                     {job.stress(i, 1), job.stress(i, 2), job.stress(i, 3),
                                      job.stress(i, 4), job.stress(i, 5)});
        }
        console::pause(kGoOn);
    } else {
        console::write_list({kEchoRunTime, job.TLAUF});
    }
    if (plant == 'k' && !periods) {
        write_lines(kCoolingMonthsPrompt3);
        const auto& M = job.MONATE;
        console::write_formatted(kEchoMonths, {M[0], M[1], M[2], M[3], M[4], M[5]});
    }

    // E11 to E14: probe, borehole, water pipes, grid.
    write_lines(kDepthPrompt);
    console::write_formatted(kDepthEcho, {job.LSONDE, job.TOBEN, job.TUNTEN, e.FILMEFF});
    write_lines(kEchoBorehole);
    console::write_formatted(
        kEchoBoreholeValues,
        {2000.0 * job.RBOHR, 2000.0 * (job.RROHR + job.DWROHR), 1000.0 * job.DWROHR});
    // Assigning an initializer_list copies no strings, only a reference to the array behind it.
    // That works here because the lists are constants that outlive this method.
    Lines pipes;
    // Stays 0 for a refrigerant with a plant other than k, and the pipe block is then left out.
    // Otherwise it tells whether one pipe (2) or both pipes (4) are shown.
    int pipe_values = 0;
    if (water()) {
        if (circulation == 'u') {
            pipes = kUtubeWaterPipes;
            pipe_values = 4;
        } else if (circulation == 'd' || circulation == 'z' || circulation == 'Z') {
            pipes = kEchoPipesOne;
            pipe_values = 2;
        } else {
            pipes = plant == 'k' ? kEchoPipesK : kEchoPipesHO;
            pipe_values = 4;
        }
    } else if (plant == 'k') {
        if (circulation == 'u' || circulation == 'd') {
            pipes = kEchoPipesRefrigerantOne;
            pipe_values = 2;
        } else {
            pipes = kEchoPipesK;
            pipe_values = 4;
        }
    }
    if (pipe_values > 0) {
        console::write_line();
        console::write_line(kInputValues);
        write_lines(pipes);
        // Back to the outer diameter in mm, as in the file: (0.0163 + 0.0037) * 2000 = 40.
        const double D1 = 2000.0 * (job.RINNEN + job.DWINNEN), s1 = 1000.0 * job.DWINNEN;
        const double D2 = 2000.0 * (job.RAUSSEN + job.DWAUSSEN), s2 = 1000.0 * job.DWAUSSEN;
        if (pipe_values == 4) {
            console::write_list({D1, s1, D2, s2});
        } else {
            console::write_list({D1, s1});
        }
    }
    console::write_formatted(kEchoGrid, {e.ima, e.kmab, e.kma});
    console::pause(kGoOn);

    // E15, E16: rock and observation points.
    write_lines(kRockPrompt);
    console::write_list({100.0 * job.GPOROS, job.GDICHTE, job.GCP, job.GLAMBDA});
    write_lines(kFrozenRockPrompt);
    console::write_list({job.GDICHTEF, job.GCPF, job.GLAMBDAF});
    if (e.NOBS > 0) {
        console::write_line();
        console::write_list({kEchoObservationCount, e.NOBS});
        for (int i = 1; i <= e.NOBS; ++i) {
            const auto& point = e.OBSPKT[static_cast<std::size_t>(i - 1)];
            console::write_formatted(kEchoObservation, {i, point[0], point[1]});
        }
    }
}

}  // namespace

// Opens the error file and the job file, checks the header, then lets the Reader go through the
// file once from top to bottom. Problems that cannot be passed over end the program inside this
// call, so a return means that the file was accepted.
void LESDIA(State& state, JobValues& job) {
    EWSCOM& e = state.ewscom;
    // The rows are written straight into this table, so it must already have its full size for the
    // largest period count that mode_records lets through.
    VERIFY(job.STRESSW.size() >= static_cast<std::size_t>(MAX_STRESS_PERIODS) * STRESS_COLUMNS,
           "the period table is not allocated");
    // name_record uses two lines: the record itself and the part behind its comma.
    VERIFY(state.TEXTTAB.size() >= 2, "TEXTTAB is not allocated");
    job.RINNEN = job.DWINNEN = job.RAUSSEN = job.DWAUSSEN = 0.0;
    e.QKAELTE = 0.0;
    job.TAG = job.MONAT = job.JAHR = 0;
    job.RROHR = 0.0;
    e.QHEIZ = 0.0;

    // Opened before anything is read, so that the warnings about observation points and materials
    // find the file open.
    open_error_file(state);
    const std::string dia = job_file_name(state, ".dia");
    if (!common::UnitTable::exists(dia)) {
        // Cut to the 80 characters that the format's A80 field shows.
        console::write_formatted(kFileMissing, {std::string_view(state.job_name).substr(0, 80)});
        wait_for_enter();
        common::stop_run(common::EXIT_ERROR);
    }
    state.units.open_or_stop(e.IUDIA, dia, common::OpenStatus::old_file);
    JobFile file(state.units, e.IUDIA, dia);

    std::string record1, record2;
    // The status is not needed: a record that cannot be read comes back blank, has no marker and
    // leads to the wrong-file message. These two reads also use up the title and the comment line
    // in front of the name record.
    file.text(record1, 200);
    file.text(record2, 200);
    const auto marked = [](const std::string& r) {
        return r.find(kTitleMarkerU) != std::string::npos ||
               r.find(kTitleMarker2D) != std::string::npos;
    };
    if (!marked(record1) && !marked(record2)) {
        write_lines(kWrongFile);
        wait_for_enter();
        common::stop_run(common::EXIT_ERROR);
    }

    Reader reader{state, job, e, file};
    reader.name_record();
    reader.probe_record();
    reader.plant_record();
    reader.medium_record();
    reader.circulation_record();
    reader.power_records();
    reader.mode_records();
    reader.period_rows();
    reader.month_record();
    reader.geometry_records();
    reader.observation_points();
    // Last, because it shows values from all the steps before it and corrects the plant letter and
    // the hours.
    reader.echo();
}

}  // namespace calvex
