// Density derivatives, specific-heat factors, face values and vector helpers.
#include "brisol/properties/cell_helpers.h"

#include <algorithm>
#include <cmath>

#include "brisol/model/fraction.h"
#include "brisol/properties/gas_properties.h"
#include "brisol/properties/liquid_properties.h"
#include "brisol/properties/property_access.h"
#include "brisol/properties/thermo_tables.h"

namespace brisol {

namespace {

using props::slice_value;

}  // namespace

// Forward difference quotient of the phase density. The cell's pressure is changed in place for
// the second evaluation, so P must be writable and must not be read elsewhere meanwhile. A phase
// letter other than 'l' or 'g' gives 0.
double drhodp(const State& st, PropertyTables& pt, std::span<double> P, int cell,
              std::span<const double> C, char phase) {
    CellPropertyFn fn = nullptr;
    if (phase == 'l') {
        const DensityLaws& L = st.STOFFDAT.LAWS;
        // A pressure range or reference density that makes this product zero or negative switches
        // the liquid's pressure dependence off, and both density calls are saved.
        if ((L.RHP_PMAX - L.RHP_P0) * L.RHP_RHO0 <= 0.0) return 0.0;  // no pressure law
        fn = rhol;
    } else if (phase == 'g') {
        fn = rhog;
    } else {
        return 0.0;
    }
    const double r0 = fn(st, pt, P, cell, C);
    double& p = P[std::size_t(cell - 1)];
    const double saved = p;
    // The step is 1 % of the pressure but at least 1000: 5e6 gives 5e4, while 5e4 gives 1000. The
    // floor keeps the divisor away from 0 at low or zero pressure.
    const double dp = std::max(1000.0, saved / 100.0);
    p = saved + dp;
    const double r1 = fn(st, pt, P, cell, C);
    // The pressure must be put back before returning, or the caller's field would keep the step.
    p = saved;
    return (r1 - r0) / dp;
}

double drhodc(const State& st, PropertyTables& pt, std::span<const double> P, int cell,
              std::span<double> C, int k) {
    const int ncomp = st.STEUERCOM.N_ncomp;
    const int ntot = st.STEUERCOM.N_comptot;
    // The sign of k matters only for temperature, where +ntot asks for the liquid and -ntot for
    // the gas; a component is found by its magnitude.
    const int m = std::abs(k);
    if (k > ncomp && m != ntot) return 0.0;
    CellPropertyFn fn = nullptr;
    if (m >= 1 && m <= ncomp) {
        // The liquid list is asked first, so a component present in both lists yields the liquid
        // derivative. One in neither list leaves fn null and gives 0.
        if (props::in_liquid_list(st, m)) {
            fn = rhol;
        } else if (props::in_gas_list(st, m)) {
            fn = rhog;
        }
    } else if (k > ncomp) {
        fn = rhol;  // temperature, liquid
    } else if (k == -ntot) {
        fn = rhog;  // temperature, gas
    }
    if (fn == nullptr) return 0.0;
    // A reference into C: the stepped value is seen by the density functions and has to be
    // restored afterwards.
    double& value = slice_value(C, m, cell, st.STEUERCOM.NCELL);
    const double saved = value;
    double d = 0.0;
    if (m > ncomp) {
        // Temperature moves by 1 % but at least one degree: 20 gives 1, 250 gives 2.5.
        d = std::max(1.0, saved / 100.0);
    } else {
        const double c0 = st.STOFFDAT.MAXFRAC[0];
        const double cm = st.STOFFDAT.MAXFRAC[std::size_t(m)];
        // The step is 1 % of the value, held between c0 and cm, and at least 1e-4: c0 = 0.01, cm =
        // 0.5 and a value of 0.2 give 0.002.
        d = std::max(1.0E-4, std::max(c0, std::min(saved, cm)) / 100.0);
        // A step that would reach the maximum goes downwards instead. Dividing by the signed d
        // below keeps the sign of the derivative right.
        if (saved + d >= cm) d = -d;
    }
    const double r0 = fn(st, pt, P, cell, C);
    value = saved + d;
    const double r1 = fn(st, pt, P, cell, C);
    value = saved;
    return (r1 - r0) / d;
}

double cpgas(const State& st, PropertyTables& pt, std::span<const double> C, int cell, double T,
             double P, int c) {
    // A component number gives that gas alone; a number above N_ncomp asks for the mean over the
    // gas list, weighted with the cell's values in C.
    if (c <= st.STEUERCOM.N_ncomp) return specific_heat_of_gas(st, pt, c, T, P);
    double sum = 0.0, sumw = 0.0, single = 0.0;
    int ngas = 0;
    for (int g = 1; g <= st.STEUERCOM.N_ncomp; ++g) {
        if (!props::in_gas_list(st, g)) continue;
        const double cp = specific_heat_of_gas(st, pt, g, T, P);
        const double w = slice_value(C, g, cell, st.STEUERCOM.NCELL);
        sum += w * cp;
        sumw += w;
        single = cp;
        ++ngas;
    }
    // Weights 0.6 and 0.2 with heats 1000 and 2000 give 1000/0.8 = 1250. With almost no gas the
    // quotient would be meaningless, so a sole gas supplies its own value and several gases give
    // 0.
    if (sumw > double(1.0E-5f)) return sum / sumw;
    return ngas == 1 ? single : 0.0;
}

double cpcell(const State& st, PropertyTables& pt, int q, std::span<const double> P, int cell,
              std::span<const double> C, std::span<const double> CP) {
    // Components get the neutral factor 1; only temperature needs a specific heat.
    if (q <= st.STEUERCOM.N_ncomp) return 1.0;
    const int N = st.STEUERCOM.NCELL;
    const int ntot = st.STEUERCOM.N_comptot;
    const double value = slice_value(CP, ntot, cell, N);
    const int ivapliq = st.STOFFDAT.ICONTROL;
    const int ivapgas = st.STOFFDAT.IGASPART;
    // Both indices must be set for blending; otherwise the stored heat is returned unchanged.
    if (ivapliq < 1 || ivapgas < 1) return value;
    const double x = clamp01(slice_value(C, ivapliq, cell, N));
    const double T = slice_value(C, ntot, cell, N);
    // Linear blend by the clamped fraction x: x = 0.25 with 4000 stored and 2000 for the gas gives
    // 3500.
    return (1.0 - x) * value + x * cpgas(st, pt, C, cell, T, P[std::size_t(cell - 1)], ivapgas);
}

double cpcellp(const State& st, PropertyTables& pt, int q, std::span<const double> P, int cell,
               std::span<const double> vec, std::span<const double> CP,
               std::span<const double> C) {
    if (q <= st.STEUERCOM.N_ncomp) return 1.0;
    const int ntot = st.STEUERCOM.N_comptot;
    const double value = slice_value(CP, ntot, cell, st.STEUERCOM.NCELL);
    const int ivapliq = st.STOFFDAT.ICONTROL;
    const int ivapgas = st.STOFFDAT.IGASPART;
    if (ivapliq < 1 || ivapgas < 1) return value;
    // Unlike cpcell, fraction and temperature come from `vec`, indexed by quantity for one cell. C
    // is passed on to cpgas, which uses it only for the weights of a gas mean.
    const double x = clamp01(vec[std::size_t(ivapliq - 1)]);
    const double T = vec[std::size_t(ntot - 1)];
    return (1.0 - x) * value + x * cpgas(st, pt, C, cell, T, P[std::size_t(cell - 1)], ivapgas);
}

void FACEVAL6(const State& st, int i, int j, int k, std::span<const double> A,
              std::span<const double> B, std::span<const double> C, double& rowminus,
              double& rowplus, double& colminus, double& colplus, double& layminus,
              double& layplus, double& cellvalue, std::span<const double> R,
              std::span<const double> Q, std::span<const double> L, std::span<const double> D,
              int mode) {
    const int nrow = st.STEUERCOM.NROW;
    const int ncol = st.STEUERCOM.NCOL;
    const int nlay = st.STEUERCOM.NLAY;
    // Zero-based position from 1-based indices, columns running fastest, then rows, then layers.
    auto pos = [&](int ii, int jj, int kk) {
        return std::size_t(kk - 1) * std::size_t(nrow) * std::size_t(ncol) +
               std::size_t(ii - 1) * std::size_t(ncol) + std::size_t(jj - 1);
    };
    const std::size_t m = pos(i, j, k);
    if (mode > 0) {
        // Row faces weight by A, column faces by B, layer faces by C.
        auto row_face = [&](std::size_t n) {
            // The weight follows the cell's own extent across the face: A of 3 and 1 gives 0.75
            // for cell m. The two extents must not add up to 0.
            const double w = A[m] / (A[m] + A[n]);
            return w * B[m] * C[m] + (1.0 - w) * B[n] * C[n];
        };
        auto col_face = [&](std::size_t n) {
            const double w = B[m] / (B[m] + B[n]);
            return w * A[m] * C[m] + (1.0 - w) * A[n] * C[n];
        };
        auto lay_face = [&](std::size_t n) {
            const double w = C[m] / (C[m] + C[n]);
            return w * A[m] * B[m] + (1.0 - w) * A[n] * B[n];
        };
        cellvalue = A[m] * B[m] * C[m];
        // Faces on the grid's edge get 0, and the test also keeps pos() from addressing a cell
        // outside the grid.
        rowminus = i > 1 ? row_face(pos(i - 1, j, k)) : 0.0;
        rowplus = i < nrow ? row_face(pos(i + 1, j, k)) : 0.0;
        colminus = j > 1 ? col_face(pos(i, j - 1, k)) : 0.0;
        colplus = j < ncol ? col_face(pos(i, j + 1, k)) : 0.0;
        layminus = k > 1 ? lay_face(pos(i, j, k - 1)) : 0.0;
        layplus = k < nlay ? lay_face(pos(i, j, k + 1)) : 0.0;
        return;
    }
    // With mode 0 or below, face values are read instead of formed. Each array holds the face
    // towards the higher index, so the minus faces come from the lower neighbour, and the plus
    // faces on the edge return whatever is stored there.
    rowplus = R[m];
    rowminus = i > 1 ? R[pos(i - 1, j, k)] : 0.0;
    colplus = Q[m];
    colminus = j > 1 ? Q[pos(i, j - 1, k)] : 0.0;
    layplus = L[m];
    layminus = k > 1 ? L[pos(i, j, k - 1)] : 0.0;
    // For NPhase 0 the third factor comes from D in place of C.
    cellvalue = st.STEUERCOM.NPhase == 0 ? A[m] * B[m] * D[m] : A[m] * B[m] * C[m];
}

double vabs3(double x, double y, double z) {
    const double r = std::sqrt(x * x + y * y + z * z);
    // A vector of practically no length returns 1, so that a division by the result leaves its
    // components near 0 instead of failing.
    return r < 1.0E-30 ? 1.0 : r;
}

// The square of x, not its fourth power.
double quad(double x) { return x * x; }

}  // namespace brisol
