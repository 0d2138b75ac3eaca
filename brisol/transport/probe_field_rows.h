// Pieces of the well step of the transport budget: the heat of a produced or
// injected water flow booked into the well accumulators with the heat-pump
// share of a heat-pump well, and the rows of ews_total.dat and ews_alle.dat.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "brisol/model/records.h"

namespace brisol {

inline constexpr std::string_view FMT_EWS_TOTAL = "(1PE13.6,2X,9(1PE10.3,1X))";
inline constexpr std::string_view FMT_EWS_ALLE = "(1PE13.6,5X,199(5(1PE10.3,1X),2X))";

/// COP of a heat pump that cools produced water of T below T0 + Tr.
double heat_pump_cop(double T, double T0, double Tr);

/// Books the heat flow P (W) of well component c over DELT time units of
/// `seconds` s into QWIN/EWIN (P > 0) or QWOUT/EWOUT (P <= 0) and the well's
/// rate and energy fields (out: fields 15+N, 16+N; in: 17+N, 18+N). A
/// heat-pump well (`pump`) producing water below T0 + Tr takes the booking
/// back and, with a COP above 1, books the pump's heat and electricity;
/// returns 1 when it counts as a heat-pump well, else 0.
int book_well_heat(BILANZCOM& b, int c, double P, double seconds, double DELT, bool pump,
                   double T, double T0, double Tr, double& rate_out, double& energy_out,
                   double& rate_in, double& energy_in);

/// The row of ews_total.dat: time and the nine field values.
std::string ews_total_row(double time, std::span<const double> nine);

/// The row of ews_alle.dat: time and five result values per probe well.
std::string ews_alle_row(double time, std::span<const double> values);

}  // namespace brisol
