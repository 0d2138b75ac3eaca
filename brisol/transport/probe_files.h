// The probe file reader: at the start of every stress period each probe well's
// file ews.<n> (unit 7000 + n) is read for the header, the probe layers and
// the period's block, its flows are mapped onto the model layers of the
// well's column into the probe table, and its period totals into PROBEPER.
#pragma once

#include <string_view>

#include "brisol/model/records.h"

namespace brisol::probes {

inline constexpr std::string_view FMT_Q3D_FEW =
    "(/,'*** ERROR in file ',A6,', number of EWS-stress periods < Job stress periods,',' \"Zyklus\" "
    "not activated !',/,' If you want REPEATING the file, input \"y\" !  (but check the file before "
    "continuing)')";
inline constexpr std::string_view FMT_Q3D_FATAL =
    "(/,' FATALE ERROR in file ',A6,', NOT enough stress periods without activated \"ZYKLUS\" !')";
inline constexpr std::string_view FMT_Q3D_ERROR = "(' ERROR in q3d_lesen, file = ',A6,', time = ',1PE12.5)";
inline constexpr std::string_view FMT_Q3D_REPEAT =
    "(' WARNING in files \"ews.xx\", rate/temperature data will be repeated !')";
inline constexpr std::string_view FMT_Q3D_VALUES = "(14X,1000(1PD12.5,2X))";
inline constexpr std::string_view FMT_Q3D_LINE_A = "(1001(1PD12.5,2X))";

/// q3d_lesen: fills PROBEDATA and the period-KPER entries of PROBEPER. The
/// stress-period input calls it through its services, which the time-step
/// driver binds to this routine.
void q3d_lesen(State& st, int IOUT, int NPERmod, int KPER, double PERLEN);

}  // namespace brisol::probes
