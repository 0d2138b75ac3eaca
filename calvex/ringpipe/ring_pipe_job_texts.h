// Texts and value formats of the ring-pipe job file <job>.dia that the
// dialog writes and the reader repeats in its echo.
#pragma once

#include <initializer_list>
#include <string_view>

#include "calvex/jobinput/dialog_texts.h"

namespace calvex::ringpipe::job_texts {

using Lines = std::initializer_list<std::string_view>;

inline constexpr const char* kPowerValues = "(2(1PE9.2,2X))";
inline constexpr const char* kModeValues = "(A1,2X,I3,2X,I6)";
inline constexpr const char* kControlValues = "(A1,2X,1PE12.5)";
inline constexpr std::string_view kPeriodCount = "Anzahl Stressperioden, Zeitende, typprint innstp";
inline constexpr const char* kPeriodCountValues = "(I4,2X,1PE12.5,2X,A1,2X,I6)";
inline const Lines kPeriodHeader = {
    "Daten je vorgegebene Stressperiode ",
    " Endzeit (Tage), WÄRME/KÄLTEleistung (kW,>0:Wärme, <0:Kälte), Kopftemperatur (°C)",
    "  Max.Temp.der Klimaanlage(°C), Zirkulationsrate Wasser (l/s) ?",
};
/// Five reals of 12 columns: period rows, depth, borehole and rock records.
inline constexpr const char* kValues = "(5(1PE12.5,2X))";
inline const Lines kDepthPrompt = {
    dialog_texts::kInputValues,
    "   Sondenlänge (Tiefe) (m) ? ",
    "   Erdtemperatur in ca. 2 m Tiefe = Erdoberfläche, °C (default=10)",
    "   Erdtemperatur auf Sondensohle, °C (default=10+0.03*Tiefe) ?",
};
inline constexpr std::string_view kGrid = " Gitterdimension: ima, kmab, kma";
inline const Lines kBoreholePrompt = {
    dialog_texts::kInputValues,
    "   Bohrlochdurchmesser (mm), Aussendurchmesser Zentralrohr (mm), Wanddicke (mm) ? ",
};
inline constexpr const char* kRingPipeValues = "(3(1PE12.5,2X),2I4)";

}  // namespace calvex::ringpipe::job_texts
