// Heat of well water in the budget accumulators (MW and MWh) and the probe
// field rows. The heat-pump constants are single precision as in the budget.
#include "brisol/transport/probe_field_rows.h"

#include <algorithm>
#include <vector>

#include "common/constants.h"
#include "common/edit_format.h"

namespace brisol {
using common::JOULE_PER_MWH;

// Books well heat and derives the heat-pump share from a COP that falls linearly with the
// temperature lift, so a lift of 30 gives 8.86 - 3.102 = 5.758. The booking works on running sums,
// so each well and time step must be booked once; the row functions only format values.
double heat_pump_cop(double T, double T0, double Tr) {
    return double(8.86f) - (T0 + Tr - T) * double(0.1034f);
}

int book_well_heat(BILANZCOM& b, int c, double P, double seconds, double DELT, bool pump,
                   double T, double T0, double Tr, double& rate_out, double& energy_out,
                   double& rate_in, double& energy_in) {
    const std::size_t k = std::size_t(c - 1);
    const double E = P * seconds * DELT;
    if (P <= 0.0) {
        // The caller's rate is replaced, while its energy is added up.
        b.QWOUT[k] += P / 1.0e6, b.EWOUT[k] += E / JOULE_PER_MWH;
        rate_out = P, energy_out += E;
    } else {
        b.QWIN[k] += P / 1.0e6, b.EWIN[k] += E / JOULE_PER_MWH;
        rate_in = P, energy_in += E;
    }
    if (!pump || !(T < T0 + Tr)) return 0;
    const double cop = heat_pump_cop(T, T0, Tr);
    if (P > 0.0) b.EWIN[k] -= E / JOULE_PER_MWH, b.QWIN[k] -= P / 1.0e6;
    // Guards the division by cop - 1 below; the injection booking has already been taken back
    // here.
    if (!(cop > 1.0)) return 0;
    // P = 10000 W at COP 5 needs 2500 W of electricity, and the pump delivers 12500 W.
    const double pel = std::max(0.0, P / (cop - 1.0));
    b.HPPEL += pel / 1.0e6;
    b.HPCOP += cop;
    b.HPQ -= (P + pel) / 1.0e6;
    b.HPE -= (P + pel) * seconds * DELT / JOULE_PER_MWH;
    b.HPEEL += pel * seconds * DELT / JOULE_PER_MWH;
    // The ratio of the summed energies weights each step's COP by its electricity.
    if (b.HPEEL > 0.0) b.HPCOPT = -b.HPE / b.HPEEL;
    return 1;
}

std::string ews_total_row(double time, std::span<const double> nine) {
    std::vector<common::FVal> v{time};
    for (double x : nine) v.push_back(x);
    return common::format_line(FMT_EWS_TOTAL, v);
}

std::string ews_alle_row(double time, std::span<const double> values) {
    std::vector<common::FVal> v{time};
    for (double x : values) v.push_back(x);
    return common::format_line(FMT_EWS_ALLE, v);
}

}  // namespace brisol
