// Small helpers shared by the property routines: cell values of the
// concentration arrays, phase membership of a component, the correction
// factor of the pressure and temperature laws.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "brisol/model/records.h"
#include "brisol/model/property_records.h"

namespace brisol::props {

/// Value of quantity k (1-based) in cell m (1-based) of an array of slices of n cells.
inline double slice_value(std::span<const double> C, int k, int m, int n) {
    return C[std::size_t(k - 1) * std::size_t(n) + std::size_t(m - 1)];
}
inline double& slice_value(std::span<double> C, int k, int m, int n) {
    return C[std::size_t(k - 1) * std::size_t(n) + std::size_t(m - 1)];
}

inline bool heat_on(const State& st) { return st.STEUERCOM.IHEAT > 0; }

/// Mass component k is carried in the liquid phase (the temperature slot is not a component).
inline bool in_liquid_list(const State& st, int k) {
    return k >= 1 && k <= st.STEUERCOM.N_ncomp && st.KOMPLIST.LIQLIST[k - 1] == k;
}

/// Mass component k is carried in the gas phase.
inline bool in_gas_list(const State& st, int k) {
    return k >= 1 && k <= st.STEUERCOM.N_ncomp && st.KOMPLIST.GASLIST[k - 1] == k;
}

/// Number of components carried in the gas phase (KOMPLIST.NGASCOMP, set by
/// the component reader with the lists).
inline int NGASCOMP(const State& st) { return st.KOMPLIST.NGASCOMP; }

/// Job data of component k from the "rho" block (k = 0: the base liquid).
inline double comp_dens(const State& st, int k) { return st.STOFFDAT.DENS[std::size_t(k)]; }
inline double comp_visc(const State& st, int k) { return st.STOFFDAT.VISC[std::size_t(k)]; }
inline double comp_conc(const State& st, int k) { return st.STOFFDAT.MAXFRAC[std::size_t(k)]; }

/// Correction factor of a pressure or temperature law: 1 + (y2 - y1) / y1 /
/// (x2 - x1) (min(max(x, x1), x2) - x1), the increment scaled by `share`;
/// 1 when y1 (x2 - x1) is not positive.
inline double law_factor(double x, double x1, double x2, double y1, double y2,
                         double share = 1.0) {
    if (!(y1 * (x2 - x1) > 0.0)) return 1.0;
    double xc = x < x1 ? x1 : x;
    if (xc > x2) xc = x2;
    return 1.0 + share * ((y2 - y1) / y1 / (x2 - x1) * (xc - x1));
}

}  // namespace brisol::props
