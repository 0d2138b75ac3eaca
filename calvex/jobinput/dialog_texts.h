// Question texts, notices and formats of the technology-u job dialog that the
// job-file reader repeats in its echo.
#pragma once

#include <initializer_list>
#include <string_view>

namespace calvex::dialog_texts {

using Lines = std::initializer_list<std::string_view>;

// Shared first element of kDepthPrompt and kRockPrompt, so it has to stay defined above both; a
// change of wording shows in each.
inline constexpr std::string_view kInputValues =
    " Input folgender Werte (durch Komma oder Leerzeichen getrennt):";

// Adjacent literals without a comma join into one, so these four literals make three lines; a
// comma after the first would split the sentence and add a line.
inline const Lines kGasDieselNote = {
    "*** ACHTUNG: Bei Gas/Dieselantrieb wird die Motorabwärme zur Erhöhung der Temperatur nach "
    "der Wärmepumpe eingesetzt (ca. 5...15 K)",
    " Wähle die Kondensationstemperatur = Heizungsvorlauf geringer (5...15 K) und ",
    " prüfe, ob sich gewünschte Temperatur T-Vorlauf einstellt !  Weiter mit ENTER ",
};

inline const Lines kProbeCountNotice = {
    " *****   ACHTUNG: Sondenanzahl grösser als 1 !",
    " ALLE Eingabewerte gelten stets nur für eine einzige Sonde,",
    " die Ausgabeleistungen/Wärme/Kaeltemengen gelten immer für alle Sonden !",
    " Weiter mit ENTER !",
};

/// The plant question; the reader's echo repeats its first four lines.
inline const Lines kPlantPrompt = {
    " Anlagentyp DIREKT - VERDAMPFUNG und/oder WASSER-ZIRKULATION : ",
    "    - Gebäude-Heizung (H) - Dampf- oder Wasserzirkulation ",
    "    - Klimatisierung (k) -  Dampf- und/oder Wasserzirkulation",
    "    - Oberflächen-, Weichen-, Bahnsteigheizung (o) - ohne Wasserzirkulation",
    " + Belastungsstunden/Jahr (Default bei \"h/k\": 2550, bei \"o\": 637.)  ?",
};
// A Fortran format taking one value, the hours: quoted parts are literal, / starts a new line, and
// 1P with E10.3 prints 1600 as 1.600E+03. The limit and the 637 h are mere wording here, so they
// must be kept in step with the check itself and with the default in kPlantPrompt.
inline constexpr const char* kHoursWarningO =
    "(1X,'WARNUNG: Belastungsstunden = ',1P,E10.3,', (kleiner 1575 und grösser 0 !)',/,"
    "' Standard 637 h gewählt !')";
// Same layout and single value as kHoursWarningO, for plant types h and k with their default of
// 2550 h.
inline constexpr const char* kHoursWarningHK =
    "(1X,'WARNUNG: Belastungsstunden = ',1P,E10.3,', (kleiner 4101 und grösser 0 !)',/,"
    "' Standard 2550 h gewählt !')";

// The letter decides what the number means: a total fill mass in kg for p, e, c and a, but a
// percentage of ethanol/glycol for w.
inline const Lines kMediumPrompt = {
    " Verdampfer- oder Zirkulations-Medium: ",
    "  - Propan      (P) und Gesamtfüllmasse (Zahlenwert in kg) oder",
    "  - Ethan       (e) und Gesamtfüllmasse (Zahlenwert in kg) oder",
    "  - Co2         (c) und Gesamtfüllmasse (Zahlenwert in kg) oder",
    "  - Ammoniak    (a) und Gesamtfüllmasse (Zahlenwert in kg) oder",
    "  - Wasser      (w) und Prozentanteil Ethanol/Glykol im Wasser ?",
};

inline constexpr std::string_view kStartPrompt =
    " Betriebsbeginn bei Tag(1...31), Monat(1...12), Jahr (2014...)  ? ";

inline const Lines kCoolingMonthsPrompt3 = {
    " dominante Kältelieferung von Monat M1(default=5) bis Monat M2(default=9) ohne Wärmebetrieb",
    " mit nächtlichem Wärmebetrieb von Monat M3 bis Monat M4 (in jeweils 25% der Laufzeit)",
    " immer mit Wärmebetrieb, aber nur von Monat M5 bis Monat M6 ?",
};

inline const Lines kDepthPrompt = {
    kInputValues,
    "   Verdampferlänge (Tiefe) der Sonde (m) ? ",
    "   Erdtemperatur in ca. 2 m Tiefe = Erdoberfläche, °C (default=10)",
    "   Erdtemperatur am Ende des Verdampferrohres=Endteufe, °C (default=0.03*Tiefe)",
    "   Filmeffizienz (default=100 %)  ?",
};
// Takes four values in the order kDepthPrompt asks for them: depth, two temperatures, film
// efficiency. The repeated group 2(...) consumes both temperatures.
inline constexpr const char* kDepthEcho =
    "('  Tiefe: ',1P,E10.3,',  Temperaturen: ',2(1P,E10.3,2X),/,'  Filmeffizienz: ',1P,E10.3,' %')";

/// The water-pipe question of a U-tube with water (without its first line).
inline const Lines kUtubeWaterPipes = {
    " (erster U-Rohrschenkel = \"inneres\" Wasserrohr, zweiter U-Rohrschenkel = \"äußeres\" "
    "Wasserrohr)",
    "    Aussendurchmesser des \"inneren\"  Wasserrohres und Wanddicke (mm) ",
    "    Aussendurchmesser des \"äusseren\" Wasserrohres und Wanddicke (mm) ?",
};

inline const Lines kRockPrompt = {
    kInputValues,
    "   Wassergesättigte (totale) Porosität des Gesteins, % (default=20)  ",
    "   Dichte des wassergesättigten Gesteins, kg/m3, (default=2600)  ",
    "   spez.Wärmekapazität des trockenen Gesteins, J/kg/K (default=850)",
    "   Wärmeleitfähigkeit des wassergesättigten Gesteins, W/m/K (default=2.1)  ?",
};
// Porosity is not asked again, so this takes three values where kRockPrompt takes four. The
// defaults build on the unfrozen answers: a conductivity of 2.1 gives 2.1*1.3 = 2.73 W/m/K.
inline const Lines kFrozenRockPrompt = {
    " Input für gefrorenes Gestein (durch Komma oder Leerzeichen getrennt):",
    "   Dichte des wassergesättigten Gesteins, kg/m3, (default=ungefroren)  ",
    "   spez.Wärmekapazität des trockenen Gesteins, J/kg/K (default=ungefroren)",
    "   Wärmeleitfähigkeit des wassergesättigten Gesteins, W/m/K (default=ungefroren*1.3) ?",
};

}  // namespace calvex::dialog_texts
