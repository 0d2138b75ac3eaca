// Layouts that the result tables of technology u and technology r share:
// the step and day rows of water circulation, the day table of <job>.dat,
// the monthly table <job>.kum with its scaling of a short month, and the
// print-level message.
#pragma once

#include <array>
#include <string_view>

#include "common/edit_format.h"

namespace calvex {

inline constexpr std::string_view kWaterRow =
    "(1P,E12.5,1X,7(E9.2,1X),4X,4(E9.2,1X),3(E11.4,1X),2(E8.2,1X),E11.4,1X,4(E8.2,1X))";
/// kWaterRow's 19 fields, as the kept record of the rows forms them.
inline constexpr std::array<common::KeptERecord::Field, 19> kWaterRowFields = {{
    {12, 5, ""}, {9, 2, " "},  {9, 2, " "},  {9, 2, " "},     {9, 2, " "},
    {9, 2, " "}, {9, 2, " "},  {9, 2, " "},  {9, 2, "     "}, {9, 2, " "},
    {9, 2, " "}, {9, 2, " "},  {11, 4, " "}, {11, 4, " "},    {11, 4, " "},
    {8, 2, " "}, {8, 2, " "},  {11, 4, " "}, {8, 2, " "}}};
/// The fields of a row of <job>.dat, (1P,E12.5,2X,5(1P,E11.4,2X)), which
/// ends after its last value.
inline constexpr std::array<common::KeptERecord::Field, 6> kDatRowFields = {{
    {12, 5, ""}, {11, 4, "  "}, {11, 4, "  "}, {11, 4, "  "}, {11, 4, "  "}, {11, 4, "  "}}};
inline constexpr std::string_view kEvaporatorHeader =
    "(3X,A6,3X,'  Leistung,kW Dampf-Temp.,°C  Belastung,% q-dampf,kg/s  q-grenz,kg/s')";
inline constexpr std::string_view kMonthlyHeader =
    "(3X,A6,4X,'Monat',' Waerme,MWh ',' Erdwaerme ',' Kaelte,MWh ',' W-Pumpe,MWh',"
    "'  T-Ansaug',' Tk-Vorlauf,°C')";
inline constexpr std::string_view kMonthlyRow = "(1P,E12.5,2X,I2,2X,4(E11.4,1X),1X,2(E9.2,2X))";
inline constexpr std::string_view kIprintError = " ERROR: \"iprint\" falsch (1,2 oder 3)  !";
inline constexpr std::array<int, 12> kMonthDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

/// Scale of a monthly row of month 1..12 after `elapsed` days: days of the
/// month / elapsed when 0 < elapsed < days - 0.1, else 1 (single precision).
inline double month_scale(int month, double elapsed) {
    const float length = float(kMonthDays[static_cast<std::size_t>(month - 1)]);
    const float e = float(elapsed);
    return e > 0.0f && e < length - 0.1f ? double(length / e) : 1.0;
}

}  // namespace calvex
