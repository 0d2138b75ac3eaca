// STOFFHP, INTPOLH and INTPOLA: console-only messages; STOFFHP waits for a
// typed line, INTPOLA pauses like the property library.
#include "calvex/probeheat/further_properties.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>

#include "calvex/jobinput/fluid_properties.h"
#include "calvex/jobinput/job_error_file.h"
#include "common/console.h"

namespace calvex {

namespace {

constexpr std::string_view kStoffhpPressure = "ERROR: in STOFFHP, Druck =0 !";
constexpr std::string_view kIntpolhNothing = "ERROR in INTPOLH: keine Propanenthalpie gefunden !";
constexpr std::string_view kIntpolaOrder = "ERROR in INTPOL, p1>p2 oder T1>T2 !";
constexpr std::string_view kIntpolaSaturation = "ERROR in INTPOL, Tv1>Tv2 !";
constexpr double kMatch = 0.001;  // tolerance of a tabulated temperature or pressure
constexpr double kNoEnthalpy = 500.0;
constexpr int kEnthalpySlot = 8;

struct Bracket {
    int L = 0;
    int U = 0;
};

// The first adjacent keys key(m), key(m+1), m in first..last-1, that enclose
// v in either order (a table in the wrong order shows as key(L) > key(U));
// when none does, the end key twice: the first below it, else the last.
template <class Key>
Bracket enclosing(int first, int last, Key key, double v) {
    for (int m = first; m < last; ++m) {
        const double a = key(m);
        const double b = key(m + 1);
        if (std::min(a, b) <= v && v <= std::max(a, b)) return {m, m + 1};
    }
    if (v < key(first)) return {first, first};
    return {last, last};
}

// Linear between (x1, y1) and (x2, y2) at x, x clamped to the bracket.
double along(double x1, double x2, double y1, double y2, double x) {
    const double d = x2 - x1;
    if (!(d > 0.0)) return y1;
    return y1 + (y2 - y1) / d * std::clamp(x - x1, 0.0, d);
}

// One isotherm of the enthalpy block: the rows at the nearest pressures at
// or below and at or above p.
struct Isotherm {
    bool found = false;
    double p_low = 0, h_low = 0, p_high = 0, h_high = 0;
    double at(double p) const {
        if (p_high != p_low) return h_low + (h_high - h_low) * (p - p_low) / (p_high - p_low);
        return h_low;
    }
};

Isotherm isotherm(const PropertyTable& t, double Tiso, double p) {
    const double inf = std::numeric_limits<double>::infinity();
    double below = -inf;
    double above = inf;
    for (int r = 1; r <= t.rows; ++r) {
        if (std::abs(t.at(r, 1) - Tiso) > kMatch) continue;
        const double pr = t.at(r, 2);
        if (pr <= p) below = std::max(below, pr);
        if (pr >= p) above = std::min(above, pr);
    }
    Isotherm iso;
    bool low = false, high = false;
    for (int r = 1; r <= t.rows; ++r) {
        if (std::abs(t.at(r, 1) - Tiso) > kMatch) continue;
        if (!low && below > -inf && std::abs(t.at(r, 2) - below) <= kMatch) {
            iso.p_low = t.at(r, 2);
            iso.h_low = t.at(r, 3);
            low = true;
        }
        if (!high && above < inf && std::abs(t.at(r, 2) - above) <= kMatch) {
            iso.p_high = t.at(r, 2);
            iso.h_high = t.at(r, 3);
            high = true;
        }
    }
    // A corner missing on one side is taken from the other.
    if (low && !high) {
        iso.p_high = iso.p_low;
        iso.h_high = iso.h_low;
    } else if (high && !low) {
        iso.p_low = iso.p_high;
        iso.h_low = iso.h_high;
    }
    iso.found = low || high;
    return iso;
}

}  // namespace

double STOFFHP(State& state, double T, double p, std::span<const double> STOFFTAB) {
    if (p <= 0.0) {
        common::console::write_line(kStoffhpPressure);
        (void)common::console::read_line();
    }
    const PropertyTable hpr = slot_table(state.stoffdir, STOFFTAB, kEnthalpySlot);
    double h = 0.0;
    INTPOLH(T, p, hpr.values, hpr.rows, hpr.columns, h);
    return h;
}

void INTPOLH(double T, double p, std::span<const double> block, int nrow, int ncol, double& y) {
    const PropertyTable t{block, nrow, ncol};
    double T1 = nrow >= 1 ? t.at(1, 1) : 0.0;
    double T2 = T1;
    bool below = false, above = false;
    for (int r = 1; r <= nrow; ++r) {
        const double Tr = t.at(r, 1);
        if (Tr <= T && (!below || Tr > T1)) {
            T1 = Tr;
            below = true;
        }
        if (Tr >= T && (!above || Tr < T2)) {
            T2 = Tr;
            above = true;
        }
    }
    if (!above) T2 = T1;
    const Isotherm i1 = nrow >= 1 ? isotherm(t, T1, p) : Isotherm{};
    const Isotherm i2 = nrow >= 1 ? isotherm(t, T2, p) : Isotherm{};
    if (!i1.found && !i2.found) {
        common::console::write_line(kIntpolhNothing);
        y = kNoEnthalpy;
        return;
    }
    if (!i1.found) {
        y = i2.at(p);
    } else if (!i2.found || T1 == T2) {
        y = i1.at(p);
    } else {
        y = i1.at(p) + (i2.at(p) - i1.at(p)) * (T - T1) / (T2 - T1);
    }
}

void INTPOLA(State& state, double T, double p, std::span<const double> table, int nrow, int ncol,
             std::span<const double> STOFFTAB, double& y, int iphase) {
    const PropertyTable t{table, nrow, ncol};
    const Bracket cp = enclosing(
        2, ncol, [&](int c) { return t.at(1, c); }, p);
    const Bracket rT = enclosing(
        2, nrow, [&](int r) { return t.at(r, 1); }, T);
    double p1 = t.at(1, cp.L);
    double p2 = t.at(1, cp.U);
    const double T1 = t.at(rT.L, 1);
    const double T2 = t.at(rT.U, 1);
    if (p1 > p2 || T1 > T2) {
        common::console::write_line(kIntpolaOrder);
        pause_for_enter();
    }
    double r = 0.0;
    const double Tv1 = TVAMO(state, p1, STOFFTAB, r);
    const double Tv2 = TVAMO(state, p2, STOFFTAB, r);
    if (Tv2 < Tv1) {
        common::console::write_line(kIntpolaSaturation);
        pause_for_enter();
    }
    const auto on_isotherm = [&](int row) {
        return along(p1, p2, t.at(row, cp.L), t.at(row, cp.U), p);
    };
    if (iphase != 0 && (T1 <= Tv1 || T2 <= Tv2)) {
        y = on_isotherm(rT.U);
        return;
    }
    if (iphase == 0 && (T1 > Tv1 || T2 > Tv2)) {
        y = on_isotherm(rT.L);
        return;
    }
    const double y1 = along(T1, T2, t.at(rT.L, cp.L), t.at(rT.U, cp.L), T);
    const double y2 = along(T1, T2, t.at(rT.L, cp.U), t.at(rT.U, cp.U), T);
    y = along(p1, p2, y1, y2, p);
}

}  // namespace calvex
