// LESDIAR. Prompt records are skipped by count, value records are read
// free-format or as lower-cased words. The load hours, the months record,
// the ring-pipe record and everything from the observation points on have
// fallbacks of their own; any other value that does not read, and a grid or
// count the model cannot run, stops the run naming the file and the line.
#include "calvex/ringpipe/ring_pipe_job_file.h"

#include "calvex/ringpipe/ring_pipe_arrays.h"
#include "calvex/ringpipe/ring_pipe_job_texts.h"

#include <algorithm>
#include <cmath>

#include "calvex/jobinput/answer_words.h"
#include "calvex/jobinput/dialog_console.h"
#include "calvex/jobinput/dialog_texts.h"
#include "calvex/jobinput/job_dialog.h"
#include "calvex/jobinput/job_file_lines.h"
#include "calvex/jobinput/job_error_file.h"
#include "common/console.h"
#include "common/list_input.h"
#include "common/lower_case.h"
#include "common/paths.h"
#include "common/stop.h"

namespace calvex::ringpipe {

namespace console = common::console;
using namespace dialog_texts;

namespace {

// Reads the job of a ring-pipe run into EWSCOMR and RingPipeJob, checks it, shows it to the user
// and brings it to the units of the model. LESDIAR opens the job and looks for the title marker,
// then runs the steps of Reader one after the other. They share one DiaFile and its read position,
// so each step starts where the one before it stopped and their order is that of the records. The
// echo comes after the reading and also settles the plant letter and the load hours. Unit
// conversion comes last, because the echo prints the values in job units.
constexpr const char* kFileMissing = "(1X,'ERROR: File not existing: ',A80)";
const Lines kWrongFile = {
    " ERROR: falsche Datei \" *.dia \", nicht für Ringrohr/Wasserzirkulation geeignet !",
    "        (in erster Zeile muss irgendwo stehen:  Ringrohr)",
};
// The search is case-sensitive: a title with "ringrohr" in small letters does not mark the file as
// a ring-pipe job.
constexpr std::string_view kTitleMarker = "Ringrohr";
constexpr std::string_view kMaterialMarker = "Verwendete Materialart";
constexpr double kFullDay = 23.999988425925928;  // 24 h less one second
constexpr std::size_t kRecordLength = 200;
constexpr int kMaterialSearchLines = 10;

// Takes the file name, the line number and the message text, in this order; DiaFile hands it to
// its base class for its read errors.
constexpr const char* kReadErrorFormat =
    "(1X,'Lesefehler in LESDIAR: Datei ',A,', Zeile ',I8,': ',A)";
// The number in the text repeats SPDATR_PERIODS, so the two have to change together.
constexpr const char* kTooManyPeriods = "mehr als 100000 Stressperioden";
constexpr const char* kNoPipes = "Anzahl der Einzelrohre NROHR kleiner 1";
// Starts with a blank because it is appended directly to the number of pipes.
constexpr const char* kPipesDoNotFit =
    " passt nicht in das Bohrloch (Rohre x Aussendurchmesser nicht kleiner als der Ringumfang)";
constexpr const char* kFewRadialCells = "ima kleiner 15";
constexpr const char* kNoProbeLayers = "kmab kleiner 1";
constexpr const char* kFewLayers = "kma kleiner kmab";
constexpr const char* kProbeNumber = "3D-File-Nr. grösser 99";
constexpr const char* kPeriodEndNotRising = "Endzeit nicht grösser als die der Periode davor";
constexpr const char* kWallTooThick = "Wanddicke nicht kleiner als der halbe Rohrdurchmesser";
constexpr const char* kAngularWarning =
    "(1X,'WARNUNG: Gesamtwinkelzellen JMA =',I5,' kein Vielfaches von NROHR =',I4,"
    "', JMA =',I5,' gesetzt !')";
constexpr const char* kMaterialWarning =
    "(1X,'WARNUNG: Materialnummer ',I6,' (erlaubt 1...10) in ',A,', Zeile ',I8,"
    "', Materialblock wird nicht verwendet !')";

// Echo texts and formats.
constexpr std::string_view kEchoJobName = "   Jobname";
constexpr std::string_view kEchoNo3D = "***** Keine Speicherung für 3D !";
constexpr std::string_view kEchoProbeHeader =
    "  Antrieb(0=E,1=G/D), Anzahl, 3D-File-Nr., Einzugsradius (m), T-Verlust-Kopfwärmetauscher "
    "(K) ";
constexpr const char* kEchoProbe = "(10X,I3,9X,I3,8X,I3,8X,1PE9.2,16X,1PE9.2)";
const Lines kEchoPlant = {
    " Anlagentyp Flüssigkeits-ZIRKULATION : ",
    "    - Gebäude-Heizung (H) (Default) bzw. Oberflächenheizung (o)  ",
    "    - Klimatisierung (k)  ",
    " + Belastungsstunden/Jahr (Default bei \"h/k\": 2550, bei \"o\": 637.)  ?",
};
constexpr std::string_view kPause = "#####  Weiter mit ENTER  #####";
constexpr std::string_view kEchoFluid =
    " Fluid = Wasser mit Prozentanteil Ethanol/Glykol im Wasser ?";
const Lines kEchoInstallation = {
    " Installation: ",
    "   - Direktverdampfung in Ringrohren (= r), wird automatisch gesetzt",
    "   - Wasser-Zirkulation: z = Injektion in Zentralrohr oder i = Injektion in Ringrohre ?",
};
const Lines kEchoPowers = {
    " ***** Input folgender Werte (durch Komma oder Leerzeichen getrennt):",
    " WÄRMEleistung der Anlage (kW, >=0), minimale Injektionstemperatur (°C), ",
    " KÄLTEleistung (kW, <=0), Max. Temperatur (16°C) Klimaanlage ",
    " Abwärme-Einkopplung, kW (default=0), Zirkulationsrate des Wasserkreislaufes (l/s)",
    " Heizungsvorlauf MAX (default:45°C), Heizungsvorlauf bei Kältegewinnung(default:35°C) ?",
    " (bei Kältegewinnung muss Kälteleistung < 0. sein)",
};
const Lines kEchoMode = {
    " Monatliche Stressperioden nach Belastungsdiagramm (M) oder Vorgabe aller Werte (v)",
    "  ITSY (=1 für Systemtemp., =0 für Systemdruck), für(v): innstp=Anzahl Zeitschritte/stress)",
    "  ANTSTEU=L (Steuerung nach Leistung, ANTSTEU=T (nach Kopftemp.), Betriebsstunden/Tag",
};
constexpr const char* kEchoMonths = "(6(I3,1X))";
const Lines kEchoRingPipes = {
    kInputValues,
    " Aussendurchmesser der Einzelrohre im Ring und Wanddicke (mm) ",
    " Abstand Bohrloch-Ringrohr aussen (mm),Anzahl der Einzelrohre im Ring und "
    "Gesamtwinkelzellen ?",
};
const Lines kEchoRock = {
    kInputValues,
    "   Wassergesättigte (totale) Porosität des Gesteins, % (default=20)  ",
    "   Dichte des wassergesättigten Gesteins, kg/m3, (default=2600)  ",
    "   spez.Wärmekapazität des trockenen Gesteins, J/kg/K (default=850)",
    "   Wärmeleitfähigkeit des wassergefüllten Gesteins, W/m/K (default=2.1)  ?",
};
constexpr const char* kEchoObservationCount = "(I3,' = Anzahl Observationspunkte')";
constexpr const char* kEchoObservation =
    "(' Nr. =',I2,', Radius = ',1PE10.3,', Tiefe = ',1PE10.3,', Winkelzelle = ',I3)";

// The job file read record by record, counting the records for the messages.
// The job file with the read-error message of this reader; the end of the
// file while passing over records or reading words stops the run.
class DiaFile : public JobFileLines {
  public:
    DiaFile(common::UnitTable& units, int unit, std::string name)
        : JobFileLines(units, unit, std::move(name), kReadErrorFormat) {}
    void words(Words& words) { require(JobFileLines::words(words)); }
    void skip(int count) { require(JobFileLines::skip(count)); }
};

// A one-character answer as a target for the free-format read. It starts as a blank, and an empty
// text also counts as a blank, so get() has a character to return in either case.
struct Letter {
    std::string text = " ";
    common::ReadTarget target() { return common::ReadTarget(text, 1); }
    char get() const { return text.empty() ? ' ' : text[0]; }
};

// The state the reading steps share. antsteu and hours are kept here because the echo needs them
// as read, while the records only hold what is derived from them: ISTLEIST from the letter, BELSTO
// or BELSTH from the hours.
struct Reader {
    State& state;
    RingPipeJob& job;
    EWSCOMR& r;
    DiaFile& file;
    char antsteu = 't';
    double hours = -1.0;

    // Reports a problem the run can go on with and counts it in NWARNR; problems that must end the
    // run go through file.fail or file.require instead. The text also goes to the error file,
    // which LESDIAR opens before the first step.
    void warn(const std::string& text) {
        write_console_and_error_file(state.units, text);
        ++r.NWARNR;
    }

    void probe_records();
    void plant_and_fluid();
    void powers();
    void date_and_mode();
    void periods_and_months();
    void geometry();
    void observation_points();
    void material_block();
    void echo();
};

// Steps 4 and 5: plant name (its first word), probe values, plant letter and
// load hours.
void Reader::probe_records() {
    std::string name;
    file.require(file.free({common::ReadTarget(name, TEXTTAB_WIDTH)}));
    state.TEXTTAB[0] = common::fixed_length(name, TEXTTAB_WIDTH);
    // The skip counts in all steps are the numbers of prompt records between the value records. A
    // prompt line added to or removed from the job layout needs its count changed here, or the
    // following reads land on the wrong record.
    file.skip(2);
    file.require(file.free({r.IANTRIEB, r.NSONDEN, r.NSONDE3D, r.REINZUG, r.TVERLUST}));
    if (r.NSONDE3D > 99) file.fail(kProbeNumber, file.line());
    // The last number of an entry is the zero-based place of the value in the list just read:
    // REINZUG is the fourth of five values and so has 3, TVERLUST has 4. Reordering a read list
    // means changing these numbers too.
    file.check({{r.REINZUG, Range::amount, "Einzugsradius", 3},
                {r.TVERLUST, Range::amount, "T-Verlust-Kopfwärmetauscher", 4}});
    // Low values are repaired silently and high ones stop the run: a drive of -1 becomes 0 and a
    // count of 0 becomes 1, whereas a drive of 2 or a count above MAX_PROBE_COUNT is refused.
    if (r.IANTRIEB < 0) r.IANTRIEB = 0;
    if (r.NSONDEN <= 0) r.NSONDEN = 1;
    // The drive is electric or gas/diesel; the count multiplies every power.
    if (r.IANTRIEB > 1)
        file.fail("Antriebsart = " + std::to_string(r.IANTRIEB) + " (erlaubt: 0 oder 1)", file.line());
    if (r.NSONDEN > MAX_PROBE_COUNT)
        file.fail("Sondenanzahl = " + std::to_string(r.NSONDEN) + " (erlaubt: 1 bis " +
                      std::to_string(MAX_PROBE_COUNT) + ")",
                  file.line());
    if (r.NSONDEN > 1) write_lines(kProbeCountNotice);
    if (r.IANTRIEB == 1) {
        console::write_line();
        write_lines(kGasDieselNote);
        wait_for_enter();
    }
    file.skip(6);
    Words w;
    file.words(w);
    char plant = ' ';
    read_word(w[0], plant);
    job.ANLTYP[0] = plant;
    // Hours that do not read become -1, which the test below turns into a default, so this word
    // may be missing without stopping the run.
    if (!read_word(w[1], hours)) hours = -1.0;
    file.check({{hours, Range::finite, "Belastungsstunden"}});
    job.BELSTX = 1918.0;
    if (hours <= 0.0) hours = plant == 'o' ? 3140.0 : 2551.0;
}

// Steps 6 and 7: the medium is always water with the given share.
void Reader::plant_and_fluid() {
    file.skip(2);
    Letter medium;
    // The letter has to be read to reach the share behind it in the list; its value is not used,
    // since the medium is set to w below.
    file.require(file.free({medium.target(), r.PROZGLY}));
    file.check({{r.PROZGLY, Range::finite, "Glykolanteil", 1}});
    job.MEDIUMR = 'w';
    r.IMEDIUMR = -1;
    // The share is held twice: PROZGLY in the record for the echo, PGLYKOL in the part of the
    // state named stoffdir. A later change to one does not reach the other.
    state.stoffdir.PGLYKOL = r.PROZGLY;
    file.skip(4);
    Letter injection;
    file.require(file.free({injection.target()}));
    job.ANLTYP[1] = injection.get();
}

// Step 8: powers and temperatures with their defaults.
void Reader::powers() {
    file.skip(7);
    file.require(file.free({r.QHEIZ, r.TINJMIN}));
    file.check({{r.QHEIZ, Range::amount, "Wärmeleistung"},
                {r.TINJMIN, Range::celsius, "minimale Injektionstemperatur"}});
    file.require(file.free({r.QKUEHL, r.TKLIMAX}));
    // Values below -100 °C stand for the default of the air conditioning.
    file.check({{r.QKUEHL, Range::amount, "Kälteleistung"},
                {r.TKLIMAX, Range::amount, "Max. Temperatur Klimaanlage"}});
    // The plain amount check above lets a marker such as -999 through; only a value that is meant
    // as a temperature is held to the Celsius range. The negated comparison also sends a value
    // that is not a number into this check.
    if (!(r.TKLIMAX < -100.0))
        file.check({{r.TKLIMAX, Range::celsius, "Max. Temperatur Klimaanlage", 1}});
    file.require(file.free({r.QABW, r.ZIRKRATE}));
    file.check({{r.QABW, Range::amount, "Abwärme"},
                {r.ZIRKRATE, Range::amount_not_negative, "Zirkulationsrate"}});
    file.require(file.free({r.TVORLMAX, r.TVORLKG}));
    // 0 or less takes the defaults of the flow temperatures.
    file.check({{r.TVORLMAX, Range::amount, "Heizungsvorlauf MAX"},
                {r.TVORLKG, Range::amount, "Heizungsvorlauf bei Kältegewinnung"}});
    if (r.TVORLMAX > 0.0)
        file.check({{r.TVORLMAX, Range::celsius, "Heizungsvorlauf MAX", 0}});
    if (r.TVORLKG > 0.0)
        file.check({{r.TVORLKG, Range::celsius, "Heizungsvorlauf bei Kältegewinnung", 1}});
    // A missing flow temperature is filled from what is given. With both at 0 they become 45 and
    // 35 °C; with a maximum of 50 and no second value both are 50; with only the second value
    // given, say 30, the maximum becomes 45 and the 30 stays.
    if (r.TVORLKG <= 0.0) {
        if (r.TVORLMAX <= 0.0) {
            r.TVORLMAX = 45.0;
            r.TVORLKG = 35.0;
        } else {
            r.TVORLKG = r.TVORLMAX;
        }
    } else if (r.TVORLMAX <= 0.0) {
        r.TVORLMAX = 45.0;
    }
    // Has to come before the temperature limits below: a marker of -999 would otherwise become the
    // lowest temperature in TMINR.
    if (r.TKLIMAX < -100.0) r.TKLIMAX = 16.0;
    // Widens the temperature range of the record without narrowing it; the period rows of mode v
    // widen it further in periods_and_months.
    r.TMINR = std::min({r.TMINR, r.TINJMIN, r.TKLIMAX});
    r.TMAXR = std::max({r.TMAXR, r.TINJMIN, r.TKLIMAX});
    r.TKLIMAX2 = r.TKLIMAX;
}

// Steps 9 to 11: start date, load mode, control and the period-count record.
void Reader::date_and_mode() {
    file.skip(2);
    file.require(file.free({job.ITAG0, job.IMON0, job.IJAHR0}));
    file.skip(4);
    Words w;
    file.words(w);
    read_word(w[0], job.MODBUCH);
    file.require(read_word(w[1], r.ITSY));
    file.words(w);
    read_word(w[0], antsteu);
    file.require(read_word(w[1], r.BETRSTD));
    file.check({{r.BETRSTD, Range::finite, "Betriebsstunden/Tag"}});
    // Daily hours from 23.99 up, also values above 24, take the one constant just below 24, and 0
    // or less becomes the marker -1. Values in between stay as read.
    if (r.BETRSTD >= 23.99) {
        r.BETRSTD = kFullDay;
    } else if (r.BETRSTD <= 0.0) {
        r.BETRSTD = -1.0;
    }
    r.IALLEW = job.MODBUCH == 'v' ? 1 : 0;
    r.ISTLEIST = antsteu == 'l' ? 1 : 0;

    file.skip(2);
    file.words(w);
    file.require(read_word(w[0], r.nstress) && read_word(w[1], job.TLAUF));
    // The period table has a fixed size, and its accessor does no bounds check, so a larger count
    // must stop here before the rows are read. A count of 0 or less reads no rows.
    if (r.nstress > SPDATR_PERIODS) file.fail(kTooManyPeriods, file.line());
    // The monthly periods run for the total run time.
    file.check(
        {{job.TLAUF, job.MODBUCH == 'v' ? Range::amount : Range::days, "Gesamtlaufzeit"}});
    read_word(w[2], job.typprint);
    // The fourth word is optional: left blank it gives 0 time steps, but a word that is there and
    // does not read stops the run.
    r.innstp = 0;
    if (!word_is_blank(w[3])) file.require(read_word(w[3], r.innstp));
}

// Steps 12 and 13: the period rows of mode v and the months record, which
// in an older file holds only M1 and M2 (its read then runs into the next
// prompt and is repeated on the months record alone).
void Reader::periods_and_months() {
    if (job.MODBUCH == 'v') {
        file.skip(4);
        // The third column is a pressure when ITSY is 0 and a temperature otherwise, so only the
        // temperature is held to the Celsius range.
        const Range head = r.ITSY == 0 ? Range::amount : Range::celsius;
        for (int i = 1; i <= r.nstress; ++i) {
            file.require(file.free({job.spdatr(1, i), job.spdatr(2, i), job.spdatr(3, i),
                                    job.spdatr(4, i), job.spdatr(5, i)}));
            file.check({{job.spdatr(1, i), Range::days, "Endzeit"},
                        {job.spdatr(2, i), Range::amount, "Leistung"},
                        {job.spdatr(3, i), head, "Kopftemperatur/-druck"},
                        {job.spdatr(4, i), Range::celsius, "Max.Temp. der Klimaanlage"},
                        {job.spdatr(5, i), Range::amount_not_negative, "Zirkulationsrate"}});
            // End times must rise strictly, as an equal one would give a period of no length: 30,
            // 60, 60 is refused at the third row. The first row has no predecessor to compare
            // with.
            if (i > 1 && !(job.spdatr(1, i) > job.spdatr(1, i - 1)))
                file.fail(kPeriodEndNotRising, file.line_of(0));
            r.TMINR = std::min(r.TMINR, job.spdatr(3, i));
            r.TMAXR = std::max(r.TMAXR, job.spdatr(3, i));
            // A negative power is cooling, and only then does the air-conditioning maximum of the
            // row count for the upper limit.
            if (job.spdatr(2, i) < 0.0) r.TMAXR = std::max(r.TMAXR, job.spdatr(4, i));
        }
    }
    file.skip(2);
    auto& M = job.MONKG;
    M[2] = M[3] = M[4] = M[5] = 0;
    const int start = file.line();
    const int status = file.free({M[0], M[1], M[2], M[3], M[4], M[5]});
    // Only a value that does not read leads to the second attempt; the end of the file goes to
    // require and stops the run.
    if (status == common::IO_ERROR) {
        file.back_to(start);
        // The failed read may already have filled some of the later months before it met the text,
        // so they are cleared again.
        M[2] = M[3] = M[4] = M[5] = 0;
        file.require(file.free({M[0], M[1]}));
    } else {
        file.require(status);
    }
}

// Steps 14 to 17: probe, grid, borehole, ring pipes and rock.
void Reader::geometry() {
    file.skip(5);
    file.require(file.free({job.SONDL, job.TOBER, job.TSOHLE}));
    file.check({{job.SONDL, Range::length, "Sondenlänge"},
                {job.TOBER, Range::celsius, "Erdtemperatur oben"},
                {job.TSOHLE, Range::celsius, "Erdtemperatur auf Sondensohle"}});
    file.skip(2);
    file.require(file.free({r.ima, r.kmab, r.kma}));
    if (r.ima < 15) file.fail(kFewRadialCells, file.line());
    if (r.kmab < 1) file.fail(kNoProbeLayers, file.line());
    if (r.kma < r.kmab) file.fail(kFewLayers, file.line());

    double D = 0.0, Dz = 0.0, w = 0.0;
    file.skip(3);
    file.require(file.free({D, Dz, w}));
    file.check({{D, Range::length, "Bohrlochdurchmesser"},
                {Dz, Range::length, "Aussendurchmesser Zentralrohr"},
                {w, Range::length_or_zero, "Wanddicke Zentralrohr"}});
    // Keeps the inner radius worked out below above zero. An outer diameter of 40 mm with a wall
    // of 3 mm gives 0.020 - 0.003 = 0.017 m; a wall of 20 mm would give 0 and is refused. Both
    // values are still in mm here.
    if (!(2.0 * w < Dz)) file.fail(kWallTooThick, file.line_of(2));
    job.RBOHR = D / 2000.0;
    job.DWZENT = w / 1000.0;
    job.RZENTI = Dz / 2000.0 - job.DWZENT;

    // Three text reads pass the four prompt records; a value of the ring-pipe
    // record that does not read leaves it and the later ones as they were.
    std::string text;
    for (int i = 0; i < 3; ++i) file.require(file.free({common::ReadTarget(text, 80)}));
    // The status is dropped on purpose, and the checks below judge what was stored. LESDIAR sets
    // NROHR and JMA to 0 beforehand, so a pipe count that was not read is refused, and a missing
    // JMA takes its smallest allowed value.
    file.free({job.DAEINZ, job.DWEINZ, job.DRING, r.NROHR, r.JMA});
    // Kept because the later messages about pipe count, fit and grid size belong to this record.
    const int ring_line = file.line();
    file.check({{job.DAEINZ, Range::length, "Aussendurchmesser der Einzelrohre"},
                {job.DWEINZ, Range::length_or_zero, "Wanddicke der Einzelrohre"},
                {job.DRING, Range::length_or_zero, "Abstand Bohrlochwand-Ringrohr"}});
    if (!(2.0 * job.DWEINZ < job.DAEINZ)) file.fail(kWallTooThick, file.line_of(1));
    job.DAEINZ /= 1000.0;
    job.DWEINZ /= 1000.0;
    job.DRING /= 1000.0;
    if (r.NROHR < 1) file.fail(kNoPipes, ring_line);
    // Needs the lengths in metres and DRING still as read, the distance from the borehole wall, so
    // it must run before convert_job_units. With RBOHR 0.075, DRING 0.005 and pipes of 0.032 m the
    // ring has 6.283 x 0.070 = 0.4398 m: 13 pipes take 0.416 m and fit, 14 take 0.448 m and do
    // not.
    if (!ring_pipes_fit(job, r.NROHR))
        file.fail("Anzahl der Einzelrohre NROHR = " + std::to_string(r.NROHR) + kPipesDoNotFit,
                  ring_line);
    // Gives at least two angular cells for each pipe, and after the rounding below the same whole
    // number njrohr for each. With 5 pipes, JMA = 3 is raised to 10 without a warning, while JMA =
    // 12 gives njrohr = 2 and is cut to 10 with one. NROHR is at least 1 here, so the division is
    // defined.
    if (r.JMA < 2 * r.NROHR) r.JMA = 2 * r.NROHR;
    r.njrohr = r.JMA / r.NROHR;
    if (r.JMA != r.NROHR * r.njrohr) {
        warn(common::format_line(kAngularWarning, {r.JMA, r.NROHR, r.NROHR * r.njrohr}));
        r.JMA = r.NROHR * r.njrohr;
    }
    // A grid whose arrays this machine cannot hold is refused before any is allocated.
    if (const RingGridSizes z = ring_grid_sizes(r.ima, r.kma, r.JMA, r.NROHR);
        !z.fits || z.megabytes > machine_megabytes())
        file.fail(grid_too_large(ring_grid_text(r), z.megabytes), ring_line);

    double porosity = 0.0;
    file.skip(6);
    file.require(file.free({porosity, job.ROGU, job.CGU, job.WLGU}));
    file.check({{porosity, Range::percent, "Porosität"},
                {job.ROGU, Range::material, "Dichte des Gesteins"},
                {job.CGU, Range::material, "spez.Wärmekapazität des Gesteins"},
                {job.WLGU, Range::material, "Wärmeleitfähigkeit des Gesteins"}});
    // The job gives percent and the record holds a fraction: 20 becomes 0.2.
    job.PORG = porosity / 100.0;
    file.skip(5);
    file.require(file.free({job.ROGF, job.CGF, job.WLGF}));
    file.check({{job.ROGF, Range::material, "Dichte des gefrorenen Gesteins"},
                {job.CGF, Range::material, "spez.Wärmekapazität des gefrorenen Gesteins"},
                {job.WLGF, Range::material, "Wärmeleitfähigkeit des gefrorenen Gesteins"}});
}

// Step 18: the observation points; the end of the file or a value that does
// not read ends the reading.
void Reader::observation_points() {
    r.NOBS = 0;
    std::string raw;
    // Passes the prompt record in front of the count. A job that ends here is complete: it has no
    // observation points and names no materials.
    if (file.text(raw, 1) != common::IO_OK) return;
    const int status = file.free({r.NOBS});
    if (status == common::IO_END) return;
    if (status == common::IO_OK) {
        // Limits the count to the places in OBSPUNKTR, so the loop cannot write past the array; a
        // negative count becomes 0.
        r.NOBS = std::clamp(r.NOBS, 0, RING_OBSERVATION_POINTS);
        for (int i = 1; i <= r.NOBS; ++i) {
            // The number in the record is read but not used: the points are stored in the order of
            // their records.
            int number = 0;
            auto& p = r.OBSPUNKTR[static_cast<std::size_t>(i - 1)];
            const int point = file.free({number, p[0], p[1], p[2]});
            if (point == common::IO_END) return;
            // A point that does not read ends only the points; the search for the material block
            // still follows. The end of the file returns at once, as nothing can come after it.
            if (point != common::IO_OK) break;
            file.check({{p[0], Range::length_or_zero, "Radius des Observationspunktes", 1},
                        {p[1], Range::amount, "Tiefe des Observationspunktes", 2},
                        {p[2], Range::finite, "Winkelzelle des Observationspunktes", 3}});
        }
    } else {
        r.NOBS = 0;
    }
    material_block();
}

// Step 19: the material block, found by its marker within the next ten
// records. A material number outside 1..10 drops the whole block with a
// warning, so that the geometry set-up's defaults apply.
void Reader::material_block() {
    std::string record;
    for (int k = 0; k < kMaterialSearchLines; ++k) {
        if (file.text(record, 80) != common::IO_OK) return;
        if (record.find(kMaterialMarker) == std::string::npos) continue;
        // Passes the one record that stands between the marker and the three material rows.
        if (file.text(record, kRecordLength) != common::IO_OK) return;
        for (int row = 0; row < 3; ++row) {
            int number = 0;
            std::array<double, 4> values{};
            std::string name;
            // A row that does not read, or the end of the file, leaves the block without a
            // warning, and the rows stored before it stay in force.
            if (file.free({number, values[0], values[1], values[2], values[3],
                           common::ReadTarget(name, MATERIAL_NAME_LENGTH)}) != common::IO_OK)
                return;
            if (number < 1 || number > RING_MATERIALS) {
                warn(common::format_line(kMaterialWarning, {number, file.name(), file.line()}));
                // Clears the choice of all three rows, including those already accepted. Their
                // values stay in MATDATR and MATNAMR, but MATNRR no longer refers to them.
                r.MATNRR = {0, 0, 0};
                return;
            }
            file.check({{values[0], Range::material, "Dichte des Materials", 1},
                        {values[1], Range::material, "spez.Wärme des Materials", 2},
                        {values[2], Range::material, "Wärmeleitfähigkeit des Materials", 3},
                        {values[3], Range::not_negative, "Rauhigkeit des Materials", 4}});
            // Two different indices: the row says where the material is used, the number says
            // which material it is. Number 7 in the first row sets MATNRR[0] to 7 and puts its
            // values in MATDATR[6], so two rows with the same number share one entry and the later
            // row's values win.
            r.MATNRR[static_cast<std::size_t>(row)] = number;
            r.MATDATR[static_cast<std::size_t>(number - 1)] = values;
            r.MATNAMR[static_cast<std::size_t>(number - 1)] =
                common::fixed_length(name, MATERIAL_NAME_LENGTH);
        }
    }
}

// Step 20: the echo of the job as read, with its three pauses.
void Reader::echo() {
    console::write_line(kEchoJobName);
    console::write_list({common::trim_right(state.TEXTTAB[0])});
    if (r.NSONDE3D <= 0) console::write_line(kEchoNo3D);
    console::write_line();
    console::write_line(kEchoProbeHeader);
    console::write_formatted(kEchoProbe,
                             {r.IANTRIEB, r.NSONDEN, r.NSONDE3D, r.REINZUG, r.TVERLUST});

    console::write_line();
    write_lines(kEchoPlant);
    // A reference, so that the letter set below also changes ANLTYP in the job. The echo is
    // therefore a needed step of the input and not just output.
    char& plant = job.ANLTYP[0];
    console::write_list({std::string_view(&plant, 1), hours});
    // The letter is printed as read first; then any letter but k and o becomes h, the default
    // plant.
    if (plant != 'k' && plant != 'o') plant = 'h';
    console::write_line();
    console::pause(kPause);
    // Only the hours of the plant at hand are set, BELSTO for o and BELSTH for h and k. Hours
    // outside the limits give way to the default with a message: 1600 becomes 637 for plant o but
    // is kept as 1600 for h and k.
    if (plant == 'o') {
        job.BELSTO = hours;
        if (hours <= 0.0 || hours > 1575.0) {
            console::write_formatted(kHoursWarningO, {hours});
            job.BELSTO = 637.0;
            wait_for_enter();
        }
    } else {
        job.BELSTH = hours;
        if (hours <= 0.0 || hours > 4100.0) {
            console::write_formatted(kHoursWarningHK, {hours});
            job.BELSTH = 2550.0;
        }
    }

    console::write_line();
    console::write_line(kEchoFluid);
    console::write_list({std::string_view(&job.MEDIUMR, 1), r.PROZGLY});
    console::write_line();
    write_lines(kEchoInstallation);
    console::write_list({std::string_view(&job.ANLTYP[1], 1)});

    console::write_line();
    write_lines(kEchoPowers);
    console::write_formatted(job_texts::kPowerValues, {r.QHEIZ, r.TINJMIN});
    console::write_formatted(job_texts::kPowerValues, {r.QKUEHL, r.TKLIMAX});
    console::write_formatted(job_texts::kPowerValues, {r.QABW, r.ZIRKRATE});
    console::write_formatted(job_texts::kPowerValues, {r.TVORLMAX, r.TVORLKG});
    console::write_line();
    console::pause(kPause);

    console::write_line();
    console::write_line(kStartPrompt);
    console::write_list({job.ITAG0, job.IMON0, job.IJAHR0});
    console::write_line();
    write_lines(kEchoMode);
    console::write_formatted(job_texts::kModeValues,
                             {std::string_view(&job.MODBUCH, 1), r.ITSY, r.innstp});
    console::write_formatted(job_texts::kControlValues, {std::string_view(&antsteu, 1), r.BETRSTD});
    console::write_line();
    console::write_line(job_texts::kPeriodCount);
    console::write_formatted(job_texts::kPeriodCountValues,
                             {r.nstress, job.TLAUF, std::string_view(&job.typprint, 1), r.innstp});
    if (job.MODBUCH == 'v') {
        console::write_line();
        write_lines(job_texts::kPeriodHeader);
        for (int i = 1; i <= r.nstress; ++i) {
            console::write_formatted(job_texts::kValues,
                                     {job.spdatr(1, i), job.spdatr(2, i), job.spdatr(3, i),
                                      job.spdatr(4, i), job.spdatr(5, i)});
        }
    }
    // The months matter to the user only for a cooling plant whose periods are not all given, so
    // other jobs do not show them, though the record is read for each job.
    if (plant == 'k' && job.MODBUCH != 'v' && job.MODBUCH != 't') {
        console::write_line();
        write_lines(kCoolingMonthsPrompt3);
        const auto& M = job.MONKG;
        console::write_formatted(kEchoMonths, {M[0], M[1], M[2], M[3], M[4], M[5]});
    }

    console::write_line();
    write_lines(job_texts::kDepthPrompt);
    console::write_list({job.SONDL, job.TOBER, job.TSOHLE});
    console::write_line();
    console::write_line(job_texts::kGrid);
    console::write_list({r.ima, r.kmab, r.kma});
    console::write_line();
    write_lines(job_texts::kBoreholePrompt);
    // Turns the stored metres back into the millimetres of the job. The outer diameter is rebuilt
    // from inner radius and wall: 2000 x (0.017 + 0.003) = 40 mm.
    console::write_list(
        {2000.0 * job.RBOHR, 2000.0 * (job.RZENTI + job.DWZENT), 1000.0 * job.DWZENT});
    console::write_line();
    write_lines(kEchoRingPipes);
    // DRING is still the distance from the borehole wall here; after convert_job_units this line
    // would print a circle diameter under the heading of a distance.
    console::write_formatted(job_texts::kRingPipeValues, {1000.0 * job.DAEINZ, 1000.0 * job.DWEINZ,
                                                   1000.0 * job.DRING, r.NROHR, r.JMA});
    console::write_line();
    console::pause(kPause);

    console::write_line();
    write_lines(kEchoRock);
    console::write_list({100.0 * job.PORG, job.ROGU, job.CGU, job.WLGU});
    console::write_line();
    write_lines(kFrozenRockPrompt);
    console::write_list({job.ROGF, job.CGF, job.WLGF});
    console::write_line();
    console::write_formatted(kEchoObservationCount, {r.NOBS});
    for (int i = 1; i <= r.NOBS; ++i) {
        const auto& p = r.OBSPUNKTR[static_cast<std::size_t>(i - 1)];
        // The cell is stored as a double. It is cut to a whole number and limited before the cast,
        // because converting a double outside the range of int is undefined; 2.7 is shown as 2.
        const double cell = std::clamp(std::trunc(p[2]), -999.0, 999.0);
        console::write_formatted(kEchoObservation, {i, p[0], p[1], static_cast<int>(cell)});
    }
}

}  // namespace

// Brings l/s to m3/s and kW to W, and turns DRING from a wall distance into the diameter of the
// circle through the pipe centres. With RBOHR 0.075, DAEINZ 0.032 and DRING 0.005 m that is 2 x
// (0.075 - 0.016 - 0.005) = 0.108 m. It works in place and must run exactly once per job, as a
// second call would scale everything again. The rows of SPDATR keep their job units.
void convert_job_units(EWSCOMR& r, RingPipeJob& job) {
    r.ZIRKRATE /= 1000.0;
    r.QHEIZ *= 1000.0;
    r.QKUEHL *= 1000.0;
    r.QABW *= 1000.0;
    job.DRING = 2.0 * (job.RBOHR - job.DAEINZ / 2.0 - job.DRING);
}

void LESDIAR(State& state, RingPipeJob& job) {
    EWSCOMR& r = state.ewscomr;
    // The table must be allocated by the caller at full size, because the rows are written through
    // an accessor without a bounds check.
    VERIFY(job.SPDATR.size() >= static_cast<std::size_t>(SPDATR_PERIODS) * SPDATR_COLUMNS,
           "the period table is not allocated");
    VERIFY(!state.TEXTTAB.empty(), "TEXTTAB is not allocated");
    VERIFY(r.LJOBR == state.ewscom.LJOB, "the job name positions differ");

    // Comes first so that later warnings have an error file to go to.
    open_error_file(state);
    const std::string dia = job_file_name(state, ".dia");
    if (!common::UnitTable::exists(dia)) {
        console::write_formatted(kFileMissing, {std::string_view(state.job_name).substr(0, 80)});
        wait_for_enter();
        common::stop_run(common::EXIT_ERROR);
    }
    state.units.open_or_stop(r.IUDIAR, dia, common::OpenStatus::old_file);
    // Values of an earlier job must not survive here, since the ring-pipe record may leave both
    // counts untouched when it does not read.
    r.JMA = 0;
    r.NROHR = 0;
    DiaFile file(state.units, r.IUDIAR, dia);

    bool marked = false;
    // All three records are read even when the marker is found in the first, so that probe_records
    // starts at the fourth record in any case. A file that is too short simply yields no marker
    // and is refused below.
    for (int i = 0; i < 3; ++i) {
        std::string record;
        file.text(record, kRecordLength);
        if (record.find(kTitleMarker) != std::string::npos) marked = true;
    }
    if (!marked) {
        write_lines(kWrongFile);
        wait_for_enter();
        common::stop_run(common::EXIT_ERROR);
    }

    // The order of the calls is the order of the records in the file. The echo needs all values in
    // job units, and the conversion therefore follows it.
    Reader reader{state, job, r, file};
    reader.probe_records();
    reader.plant_and_fluid();
    reader.powers();
    reader.date_and_mode();
    reader.periods_and_months();
    reader.geometry();
    reader.observation_points();
    reader.echo();
    convert_job_units(r, job);
}

}  // namespace calvex::ringpipe
