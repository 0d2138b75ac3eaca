// <job>.dia: comment records (the dialog's question texts, skipped by count
// when the file is read), fixed-layout value records and free-format value
// records.
#include "calvex/jobinput/job_file_layout.h"

#include <charconv>
#include <string_view>
#include <variant>

#include "common/paths.h"

namespace calvex {

namespace {

using Lines = std::initializer_list<std::string_view>;

// LESDIA accepts a file only if one of its first two records holds "U-Rohr/Koaxial" or its 2D
// marker. This title carries the first of them, so that part of the text must stay as it is.
constexpr std::string_view kTitle =
    " *****  Im Dialog gespeicherte - Daten für Calvex - U-Rohr/Koaxial/Direktverdampfer  *****";
// One record only: LESDIA reads the title and this line as its two header records and expects the
// name record right behind them.
constexpr std::string_view kNameComment =
    " Name+Antriebsart der Wärmepumpe (0=Elektro,1=Gas/Diesel), Sondenanzahl, Temperaturverlust ?";
// The first comma of the record separates the name from the numbers, and name_record splits there.
// The record has 25 + 2 + 5 + 5 + 10 = 47 characters, which fits the 80 that the reader takes.
constexpr const char* kNameFormat = "(A25,', ',2(I4,1X),1P,E10.3)";
// The reader takes two values from this record with a list-directed read and stops there, so the
// explaining text behind them does no harm.
constexpr const char* kProbeFormat1 =
    "(I1,',',1P,E10.3,'   Nummer der Sonde in 3D-Modellierung, Einzugsradius (m)  ')";
constexpr const char* kProbeFormat2 =
    "(I2,',',1P,E10.3,'   Nummer der Sonde in 3D-Modellierung, Einzugsradius (m)  ')";
// The number of lines is part of the file format: plant_record passes over exactly six records. A
// line added or removed here or in the lists below needs the same change in the matching skip
// call, or the reader takes a question text for values. A string split over two source lines is
// still one record.
const Lines kPlantComments = {
    "",
    " Anlagentyp DIREKT - VERDAMPFUNG und/oder WASSER-ZIRKULATION : ",
    "    - Gebäude-Heizung (H) - Dampf- oder Wasserzirkulation ",
    "    - Klimatisierung (k) -  Dampf- und/oder Wasserzirkulation",
    "    - Oberflächen-, Weichen-, Bahnsteigheizung (o) - ohne Wasserzirkulation",
    " + Belastungsstunden/Jahr (Default bei \"h/k\": 2550, bei \"o\": 637.)  ?",
};
constexpr const char* kPlantFormat = "(A1,', ',1P,E10.3)";
const Lines kMediumComments = {
    "",
    " Zirkulations-Medium: - Propan      (P) und Gesamtfüllmasse (Zahlenwert in kg) oder",
    "                            - Ethan       (e) und Gesamtfüllmasse (Zahlenwert in kg) oder",
    "                            - Co2         (c) und Gesamtfüllmasse (Zahlenwert in kg) oder",
    "                            - Ammoniak    (a) und Gesamtfüllmasse (Zahlenwert in kg) oder",
    "                            - Wasser      (w) und Prozentanteil Ethanol/Glykol im Wasser ?",
};
constexpr const char* kMediumFormat = "(A1,1X,1P,E10.3)";
const Lines kCirculationComments = {
    "",
    " Zirkulation in Ringraum  +  Zentralrohr (Z/z) (für Dampf und Wasser) oder",
    "                          +  eingebettetes Rohr im Ringraum (R/r)  (nur für Dampf) oder",
    "                          +  eingebettetes Rohr im Zement/Gestein (G/g), (für Dampf und "
    "Wasser) oder",
    "       im U-Rohr (u)  (für Dampf und Wasser, innerhalb der Verdampfer-Rohrtour oder Bohrloch  "
    "?",
    "       (z/r/g/ = Injektion in Ringraum, z-inject, Z/R/G = Förderung aus Ringraum !)",
    "       (u = Einfach-U-Rohr, U = Doppel-U-Rohr, Injektion immer in \"inneres\" Wasserrohr) ?",
};
constexpr const char* kCirculationFormat = "(A1,', ',1P,E10.3)";
const Lines kPowerComments = {
    " ***** Input folgender Werte (durch Komma oder Leerzeichen getrennt):",
    " WÄRMEleistung der Anlage (kW, >=0), min. Verdampfungs-/Injektionstemperatur (°C) und ",
    " WÄRMEleistung bei Kältebetrieb (kW, >=0), maximale Verdampfungstemperatur (°C) und ",
    " Max. Temperatur (16°C) Klimaanlage, Abwärme-Einkopplung, kW (default=0) ",
    " Zirkulationsrate des Wasserkreislaufes (l/s)  und ",
    " Heizungsvorlauf MAX (default:45°C) und Heizungsvorlauf bei Kältegewinn(default:35°C) ?",
};
// The slashes spread the nine values over five records with 2, 2, 2, 1 and 2 values; power_records
// gathers them again in a single read. E9.2 under 1P keeps three significant digits, so 12.345 is
// stored as 1.23E+01.
constexpr const char* kPowerFormat =
    "(2(1P,E9.2,2X),/,2(1P,E9.2,2X),/,2(1P,E9.2,2X),/,1P,E10.3,/,2(1P,E9.2,2X))";
const Lines kStartComments = {
    "",
    " Betriebsbeginn bei Tag(1...31), Monat(1...12), Jahr (2014...)  ? ",
};
const Lines kModeComments = {
    "",
    " Monatliche Stressperioden und Belastung nach Diagramm (M) oder Vorgabe aller Werte (v/t)",
    "  ITSY (=1 für Systemtemp., =0 für Systemdruck)",
    "  ANTSTEU=L (Steuerung nach Leistung, ANTSTEU=T (nach Kopftemp.), Betriebsstunden/Tag",
};
// The period count has four columns; a count of thermal response test points
// that does not fit them gets six, so that the record still reads back.
constexpr const char* kPeriodCountFormat = "(I4,2X,1P,E12.5,2X,A1,2X,I6)";
constexpr const char* kPeriodCountFormatWide = "(I6,2X,1P,E12.5,2X,A1,2X,I6)";
const Lines kPeriodCommentsV = {
    " Daten je vorgegebene Stressperiode ",
    " Endzeit (Tage), WÄRME/KÄLTEleistung (kW,>0:Wärme, <0:Kälte), Kopftemperatur (°C)",
    "  Max.Temp.der Klimaanlage(°C), Zirkulationsrate Wasser (l/s) ?",
};
const Lines kPeriodCommentsT = {
    " Daten je vorgegebene Stressperiode ",
    " Endzeit(sec), WÄRME/KÄLTEleistung (kW,>0:Wärme, <0:Kälte), T-input (°C)",
    "  T-output(°C), Zirkulationsrate Wasser (l/s) ?",
};
constexpr const char* kPeriodFormat = "(5(1P,E12.5,2X))";
const Lines kMonthComments = {
    "",
    " dominante Kälte von-bis, nächtliche Wärme von-bis, immer Wärme von-bis ?",
};
// Each month is followed by a comma, the last one too, so the record for 5 and 9 starts with "  5,
// 9,".
constexpr const char* kMonthFormat = "(6(I3,','))";
const Lines kDepthComments = {
    "",
    " Input folgender Werte (durch Komma oder Leerzeichen getrennt):",
    "   Verdampferlänge (Tiefe) der Sonde (m) ? ",
    "   Erdtemperatur in ca. 2 m Tiefe = Erdoberfläche, °C (default=10)",
    "   Erdtemperatur am Ende des Verdampferrohres=Endteufe, °C (default=0.03*Tiefe)",
    "   Filmeffizienz (default=100 %)  ?",
};
constexpr std::string_view kGridComment = " Gitterdimension: ima, kmab, kma";
const Lines kBoreholeComments = {
    "",
    " Input folgender Werte (durch Komma oder Leerzeichen getrennt):",
    "   Bohrlochdurchmesser (mm) ",
    "   Aussendurchmesser Zementiertes Rohr/Verdampferrohr (mm)",
    "   Wanddicke (mm) ? (bei U-Rohr-Wasserzirkulation: Verdampfer=0. ",
};
const Lines kPipeComments = {
    "",
    " Input folgender Werte (durch Komma oder Leerzeichen getrennt):",
    "    Aussendurchmesser des \"inneren\" Wasserrohres und Wanddicke (mm) ",
    "    Aussendurchmesser des \"äusseren\" Wasserrohres und Wanddicke (mm) ?",
};
const Lines kRockComments = {
    "",
    " Input folgender Werte (durch Komma oder Leerzeichen getrennt):",
    "   Wassergesättigte (totale) Porosität des Gesteins, % (default=20)  ",
    "   Dichte des wassergesättigten Gesteins, kg/m3, (default=2600)  ",
    "   spez.Wärmekapazität des trockenen Gesteins, J/kg/K (default=850)",
    "   Wärmeleitfähigkeit des wassergesättigten Gesteins, W/m/K (default=2.1)  ?",
};
const Lines kFrozenRockComments = {
    "",
    " Input für gefrorenes Gestein (durch Komma oder Leerzeichen getrennt):",
    "   Dichte des wassergesättigten Gesteins, kg/m3, (default=ungefroren)  ",
    "   spez.Wärmekapazität des trockenen Gesteins, J/kg/K (default=ungefroren)",
    "   Wärmeleitfähigkeit des wassergesättigten Gesteins, W/m/K (default=ungefroren*1.3) ?",
};
// Written on the same record behind the count. The reader asks for one integer there and does not
// use the text.
constexpr std::string_view kObservationCountText =
    " = Anzahl Observationspunkte (Nr. / Radius(m), z-Koord.(m)";
constexpr const char* kObservationFormat = "(I2,2X,1P,E10.3,2X,1P,E10.3)";

// A real in its shortest exact form, with a point or an exponent.
std::string real_text(double x) {
    // The shortest exact form of a double has at most 24 characters, so the conversion cannot run
    // out of room and its error code is not looked at.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, x);
    std::string text(buffer, result.ptr);
    // A whole number comes out without a point, so 2550.0 gives "2550" and becomes "2550.", which
    // still reads as a real. The letter n in the search set keeps "inf" and "nan" from getting a
    // point.
    if (text.find_first_of(".eEn") == std::string::npos) text += '.';
    return text;
}

void write_lines(common::UnitTable& units, int unit, Lines lines) {
    for (std::string_view line : lines) units.write_record(unit, line);
}

}  // namespace

// The blank goes in front of each item, so a record starts with one and the items 1 and 2.5 give "
// 1 2.5". Text is added without quotes, so a text with blanks inside reads back as several words.
std::string free_format_record(std::initializer_list<common::FVal> items) {
    std::string record;
    for (const common::FVal& item : items) {
        record += ' ';
        if (const auto* i = std::get_if<std::int64_t>(&item.v)) {
            record += std::to_string(*i);
        } else if (const auto* d = std::get_if<double>(&item.v)) {
            record += real_text(*d);
        } else if (const auto* s = std::get_if<std::string_view>(&item.v)) {
            record += *s;
        } else {
            // The one kind left is a logical value; std::get throws if the variant holds anything
            // else.
            record += std::get<bool>(item.v) ? 'T' : 'F';
        }
    }
    return record;
}

// The order of the blocks here is the order of the calls in LESDIA, with each comment list
// matching one skip and each value record one read. Both sides must change together. Values are
// turned back from the stored units to those of the questions: radii in m to diameters in mm, the
// porosity to percent, the circulation rate to l/s.
void write_job_records(common::UnitTable& units, int unit, const State& state, const JobValues& job,
                       char antsteu) {
    const EWSCOM& e = state.ewscom;
    // The parameter is a reference so that the view points at the caller's own character. A copy
    // would be gone before the record is written.
    auto letter = [](const char& c) { return std::string_view(&c, 1); };

    units.write_record(unit, kTitle);
    units.write_record(unit, kNameComment);
    std::string name = common::fixed_length(state.TEXTTAB.at(0), 25);
    for (char& c : name) {
        // name_record splits at the first comma, so "Haus 3, Nord" is stored as "Haus 3  Nord".
        // Otherwise "Nord" would be read as the drive number.
        if (c == ',') c = ' ';
    }
    units.write(unit, kNameFormat, {name, e.IANTRIEB, e.NSONDEN, e.DTKOPF});
    units.write(unit, e.NSONDE3D <= 9 ? kProbeFormat1 : kProbeFormat2, {e.NSONDE3D, e.REINZUG});

    write_lines(units, unit, kPlantComments);
    const char plant = job.ANLTYP[0];
    const double hours = plant == 'o' ? job.BSTDO : job.BSTDHK;
    units.write(unit, kPlantFormat, {letter(plant), hours});

    write_lines(units, unit, kMediumComments);
    // One field serves two meanings: the fill mass of a refrigerant or, with medium w, the
    // percentage that medium_record copies to PGLYKOL.
    units.write(unit, kMediumFormat, {letter(job.MEDBUCH), e.FUELLMASSE});

    write_lines(units, unit, kCirculationComments);
    units.write(unit, kCirculationFormat, {letter(job.ANLTYP[1]), e.ZINJ});

    write_lines(units, unit, kPowerComments);
    // The rate is stored divided by 1000, so 0.0005 goes out as 0.5 l/s, and power_records divides
    // again on reading.
    units.write(unit, kPowerFormat,
                {e.QHEIZ, e.TVMIN, e.QKAELTE, e.TVMAX, e.TKLIMAX, e.QABWAERME,
                 1000.0 * e.ZIRKRATE, e.TVORLMAX, e.TVORLMIN});

    write_lines(units, unit, kStartComments);
    units.write_record(unit, free_format_record({job.TAG, job.MONAT, job.JAHR}));

    write_lines(units, unit, kModeComments);
    // mode_records splits this record into words at fixed places, so its four items must keep
    // their order and the blanks between them.
    units.write_record(
        unit, free_format_record({letter(job.MODBUCH), e.ITSY, letter(antsteu), e.BETRSTD}));
    // Four columns hold -999 to 9999. A number that does not fit its columns would be written as
    // asterisks and could not be read back.
    const bool wide = e.nstress > 9999 || e.nstress < -999;
    units.write(unit, wide ? kPeriodCountFormatWide : kPeriodCountFormat,
                {e.nstress, job.TLAUF, letter(job.SPSCHALT), e.NZSCHRITT});

    // period_rows tests the same two letters before it skips the three comment lines and reads the
    // rows. In the other modes neither the comment lines nor the rows may appear.
    if (job.MODBUCH == 'v' || job.MODBUCH == 't') {
        write_lines(units, unit, job.MODBUCH == 'v' ? kPeriodCommentsV : kPeriodCommentsT);
        for (int i = 1; i <= e.nstress; ++i) {
            units.write(unit, kPeriodFormat,
                        {job.stress(i, 1), job.stress(i, 2), job.stress(i, 3), job.stress(i, 4),
                         job.stress(i, 5)});
        }
    }

    write_lines(units, unit, kMonthComments);
    const auto& M = job.MONATE;
    units.write(unit, kMonthFormat, {M[0], M[1], M[2], M[3], M[4], M[5]});

    write_lines(units, unit, kDepthComments);
    units.write_record(unit, free_format_record({job.LSONDE, job.TOBEN, job.TUNTEN, e.FILMEFF}));
    units.write_record(unit, free_format_record({kGridComment}));
    units.write_record(unit, free_format_record({e.ima, e.kmab, e.kma}));

    write_lines(units, unit, kBoreholeComments);
    // The stored pipe radius is the inner one, so the wall is added before doubling. An inner
    // radius of 0.027 m with a wall of 0.003 m gives 60 mm and 3 mm, the inverse of the sums in
    // geometry_records.
    units.write_record(
        unit, free_format_record(
                  {2000.0 * job.RBOHR, 2000.0 * (job.RROHR + job.DWROHR), 1000.0 * job.DWROHR}));
    write_lines(units, unit, kPipeComments);
    units.write_record(
        unit, free_format_record({2000.0 * (job.RINNEN + job.DWINNEN), 1000.0 * job.DWINNEN,
                                  2000.0 * (job.RAUSSEN + job.DWAUSSEN), 1000.0 * job.DWAUSSEN}));

    write_lines(units, unit, kRockComments);
    units.write_record(unit,
                       free_format_record({100.0 * job.GPOROS, job.GDICHTE, job.GCP, job.GLAMBDA}));
    write_lines(units, unit, kFrozenRockComments);
    units.write_record(unit, free_format_record({job.GDICHTEF, job.GCPF, job.GLAMBDAF}));

    // This empty record is the single one that observation_points skips before it reads the count.
    units.write_record(unit, "");
    units.write_record(unit, free_format_record({e.NOBS, kObservationCountText}));
    for (int i = 1; i <= e.NOBS; ++i) {
        const auto& point = e.OBSPKT[static_cast<std::size_t>(i - 1)];
        // Points are numbered from 1 in the file but stored from index 0.
        units.write(unit, kObservationFormat, {i, point[0], point[1]});
    }
}

}  // namespace calvex
