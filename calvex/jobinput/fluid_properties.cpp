// Liquid and saturation properties of Calvex's circulating fluids.
//
// No operation extrapolates: outside a table the first or last row answers.
// Range problems are reported and never stop the run; only a wrong property
// index returns 0.
#include "calvex/jobinput/fluid_properties.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "calvex/jobinput/job_error_file.h"
#include "calvex/jobinput/value_check.h"
#include "common/console.h"
#include "common/constants.h"
#include "common/stop.h"

namespace calvex {

namespace {

constexpr std::string_view kStoffeRange = " FEHLER in STOFFE, T < -200 oder unendlich  !";
constexpr std::string_view kStoffeIndex = " ERROR in STOFFE, js<2 oder js>5  !";
constexpr std::string_view kTvamoRange = " FEHLER in TVAMO, p < 1. oder > 1000 bar   !";
constexpr std::string_view kPvamoRange = " FEHLER in PVAMO, T < -xmat(2,2) oder > 500.  !";
constexpr std::string_view kStamoRange = " FEHLER in STAMO, p oder T falsch  !";
constexpr std::string_view kIntpolOrder = " ERROR in INTPOL, p1>p2 oder T1>T2  !";
constexpr std::string_view kIntpolSaturation = " ERROR in INTPOL, Tv1>Tv2  !";

struct Rows {
    int L = 1;
    int U = 1;
};

// TVAMO, PVAMO and STAMO: the first m with x(m) < v <= x(m+1); v at or below
// the first key gives 1, 1, above the last key n, n.
Rows bracket_first(std::span<const double> x, double v) {
    const int n = static_cast<int>(x.size());
    if (!(v > x[0])) return {1, 1};
    for (int m = 1; m < n; ++m) {
        if (x[m - 1] < v && v <= x[m]) return {m, m + 1};
    }
    return {n, n};
}

// STOFFE: as bracket_first, but the last m that encloses v.
Rows bracket_last(std::span<const double> x, double v) {
    const int n = static_cast<int>(x.size());
    if (!(v > x[0])) return {1, 1};
    Rows found{n, n};
    for (int m = 1; m < n; ++m) {
        if (x[m - 1] < v && v <= x[m]) found = {m, m + 1};
    }
    return found;
}

// The look-up memory made ready for column x: a column other than the one
// it knows (its place, length or end values) is surveyed anew.
[[gnu::always_inline]] inline void ready_rows(LiquidLookup& memo, std::span<const double> x) {
    const int n = static_cast<int>(x.size());
    if (memo.column != x.data() || memo.rows != n || memo.first != x[0] ||
        memo.last != x[static_cast<std::size_t>(n - 1)]) {
        memo.column = x.data();
        memo.rows = n;
        memo.first = x[0];
        memo.last = x[static_cast<std::size_t>(n - 1)];
        memo.ascending = std::is_sorted(x.begin(), x.end());
        memo.row = 1;
    }
}

// STOFFE's pair through the look-up memory, made ready for x: in a column
// that rises row by row only one pair encloses v, so the pair of the last
// look-up is tried first and otherwise found by halving; any other column is
// scanned as bracket_last does.
[[gnu::always_inline]] inline Rows ready_liquid_rows(LiquidLookup& memo, std::span<const double> x,
                                                     double v) {
    const int n = static_cast<int>(x.size());
    if (!memo.ascending) return bracket_last(x, v);
    if (!(v > x[0])) return {1, 1};
    if (!(v <= x[static_cast<std::size_t>(n - 1)])) return {n, n};
    int m = memo.row;
    if (!(m >= 1 && m < n && x[static_cast<std::size_t>(m - 1)] < v &&
          v <= x[static_cast<std::size_t>(m)])) {
        // The first m (1 .. n - 1) with v <= x(m + 1); x(m) < v then holds.
        int lo = 1, hi = n - 1;
        while (lo < hi) {
            const int mid = (lo + hi) / 2;
            if (v <= x[static_cast<std::size_t>(mid)]) {
                hi = mid;
            } else {
                lo = mid + 1;
            }
        }
        m = lo;
        memo.row = m;
    }
    return {m, m + 1};
}

[[gnu::always_inline]] inline Rows liquid_rows(LiquidLookup& memo, std::span<const double> x,
                                               double v) {
    ready_rows(memo, x);
    return ready_liquid_rows(memo, x, v);
}

// INTPOL: keys key(first..last); the first m with key(m) <= v <= key(m+1);
// below the first key first, first; above the last key last, last.
template <class Key>
Rows bracket_inclusive(int first, int last, Key key, double v) {
    if (v < key(first)) return {first, first};
    for (int m = first; m < last; ++m) {
        if (key(m) <= v && v <= key(m + 1)) return {m, m + 1};
    }
    return {last, last};
}

// Clamped linear interpolation between the rows of a bracket.
double clamped(double xL, double xU, double yL, double yU, double v) {
    const double dx = xU - xL;
    if (dx == 0.0) return yL;
    return yL + (yU - yL) / dx * std::max(0.0, std::min(dx, v - xL));
}

bool is_refrigerant(int medium) {
    return medium >= MEDIUM_PROPANE && medium <= MEDIUM_CO2;
}

PropertyTable saturation_line(const State& state, std::span<const double> tab, int slot,
                              int columns, const char* caller) {
    const PropertyTable line = slot_table(state.stoffdir, tab, slot);
    VERIFY(!line.empty() && line.columns >= columns,
           std::string(caller) + ": the saturation line of the fluid is not loaded");
    return line;
}

}  // namespace

double critical_temperature_celsius(int medium) {
    switch (medium) {
        case MEDIUM_PROPANE:
            return PROPANE_CRITICAL_TK - common::KELVIN_OFFSET_SINGLE;
        case MEDIUM_ETHANE:
            return ETHANE_CRITICAL_TK - common::KELVIN_OFFSET_SINGLE;
        case MEDIUM_CO2:
            return CO2_CRITICAL_TK - common::KELVIN_OFFSET_SINGLE;
        default:
            return AMMONIA_CRITICAL_T;
    }
}

double critical_pressure(int medium) {
    switch (medium) {
        case MEDIUM_PROPANE:
            return PROPANE_CRITICAL_P;
        case MEDIUM_ETHANE:
            return ETHANE_CRITICAL_P;
        case MEDIUM_CO2:
            return CO2_CRITICAL_P;
        default:
            return AMMONIA_CRITICAL_P;
    }
}

int& slot_start(STOFFDIR& dir, int slot) {
    VERIFY(slot >= 1 && slot <= SLOT_COUNT, "property table slot out of range");
    return dir.NANF[static_cast<std::size_t>(slot == 1 ? 0 : slot == 9 ? 1 : slot)];
}

int slot_start(const STOFFDIR& dir, int slot) {
    return slot_start(const_cast<STOFFDIR&>(dir), slot);
}

PropertyTable slot_table(const STOFFDIR& dir, std::span<const double> STOFFTAB, int slot) {
    const int rows = dir.NZEIL[static_cast<std::size_t>(slot - 1)];
    const int columns = dir.NSPALT[static_cast<std::size_t>(slot - 1)];
    if (rows < 1 || columns < 1) return {};
    const std::size_t start = static_cast<std::size_t>(slot_start(dir, slot) - 1);
    const std::size_t size = static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns);
    VERIFY(start + size <= STOFFTAB.size(), "property table slot lies outside STOFFTAB");
    return {STOFFTAB.subspan(start, size), rows, columns};
}

PropertyTable liquid_table(const STOFFDIR& dir, std::span<const double> FLUIDTAB) {
    if (dir.NZEILFL < 1 || dir.NSPALTFL < 1) return {};
    const std::size_t size =
        static_cast<std::size_t>(dir.NZEILFL) * static_cast<std::size_t>(dir.NSPALTFL);
    VERIFY(size <= FLUIDTAB.size(), "the liquid table lies outside FLUIDTAB");
    return {FLUIDTAB.first(size), dir.NZEILFL, dir.NSPALTFL};
}

void note_liquid_range(State& state, double T) {
    if (state.liquid_range.met) return;
    state.liquid_range = {true, T};
}

void check_liquid_range(State& state, int period, int step) {
    if (!state.liquid_range.met) return;
    write_console_and_error_file(state.units, "");
    write_console_and_error_file(
        state.units, " FEHLER: Temperatur der Zirkulationsflüssigkeit = " +
                         value_text(state.liquid_range.T) + " °C im Zeitschritt " +
                         std::to_string(step) + " der Stressperiode " + std::to_string(period) +
                         " liegt ausserhalb der Stofftabelle (-200 bis 1e10 °C), die Rechnung wird "
                         "abgebrochen !");
    common::stop_run(common::EXIT_ERROR);
}

// A temperature that is not a number answers with the first row's value.
double STOFFE(State& state, int js, double T, std::span<const double> liq) {
    if (T < -200.0 || T > 1e10) {
        write_console_and_error_file(state.units, kStoffeRange);
        note_liquid_range(state, T);
    }
    if (js < 2 || js > 5) {
        common::console::write_line(kStoffeIndex);
        pause_for_enter();
        return 0.0;
    }
    const PropertyTable table = liquid_table(state.stoffdir, liq);
    VERIFY(!table.empty() && table.columns >= js, "STOFFE: the liquid table is not loaded");
    const Rows b = liquid_rows(state.liquid_lookup, table.column(1), T);
    return clamped(table.at(b.L, 1), table.at(b.U, 1), table.at(b.L, js), table.at(b.U, js), T);
}

namespace {

// The four properties at T from the loaded liquid table, the look-up memory
// made ready for its temperature column.
[[gnu::always_inline]] inline LiquidProperties interpolated(LiquidLookup& memo,
                                                            const PropertyTable& table,
                                                            std::span<const double> x, double T) {
    const Rows b = ready_liquid_rows(memo, x, T);
    const double xL = table.at(b.L, 1);
    const double xU = table.at(b.U, 1);
    const auto at = [&](int js) {
        return clamped(xL, xU, table.at(b.L, js), table.at(b.U, js), T);
    };
    return {at(2), at(3), at(4), at(5)};
}

}  // namespace

LiquidProperties liquid_properties(State& state, double T, std::span<const double> liq) {
    if (T < -200.0 || T > 1e10) {
        return {STOFFE(state, 2, T, liq), STOFFE(state, 3, T, liq), STOFFE(state, 4, T, liq),
                STOFFE(state, 5, T, liq)};
    }
    const PropertyTable table = liquid_table(state.stoffdir, liq);
    VERIFY(!table.empty() && table.columns >= 5, "STOFFE: the liquid table is not loaded");
    const std::span<const double> x = table.column(1);
    ready_rows(state.liquid_lookup, x);
    return interpolated(state.liquid_lookup, table, x, T);
}

void liquid_rows(State& state, std::span<const double> T, LiquidRows& out,
                 std::span<const double> liq) {
    VERIFY(T.size() <= static_cast<std::size_t>(LiquidRows::size),
           "liquid_rows: more temperatures than rows");
    PropertyTable table;
    std::span<const double> x;
    for (std::size_t j = 0; j < T.size(); ++j) {
        const double t = T[j];
        if (t < -200.0 || t > 1e10) {
            const LiquidProperties q = liquid_properties(state, t, liq);
            out.tL[j] = out.tU[j] = 0.0;
            out.lo[0][j] = q.rho;
            out.lo[1][j] = q.cp;
            out.lo[2][j] = q.lambda;
            out.lo[3][j] = q.eta;
            for (int p = 0; p < 4; ++p) out.hi[p][j] = out.lo[p][j];
            continue;
        }
        if (x.empty()) {
            table = liquid_table(state.stoffdir, liq);
            VERIFY(!table.empty() && table.columns >= 5, "STOFFE: the liquid table is not loaded");
            x = table.column(1);
            ready_rows(state.liquid_lookup, x);
        }
        const Rows b = ready_liquid_rows(state.liquid_lookup, x, t);
        out.tL[j] = table.at(b.L, 1);
        out.tU[j] = table.at(b.U, 1);
        for (int p = 0; p < 4; ++p) {
            out.lo[p][j] = table.at(b.L, p + 2);
            out.hi[p][j] = table.at(b.U, p + 2);
        }
    }
}

// Ammonia: temperature and the difference of the dew-line and boiling-line
// enthalpies at the bracketing rows; the other refrigerants read the
// evaporation enthalpy from column 7 of the boiling line. Water/brine has no
// saturation line: -273.16 with r = 0.
double saturation_temperature(const State& state, int medium, double p, std::span<const double> tab,
                              double& r) {
    r = 0.0;
    if (medium == MEDIUM_AMMONIA) {
        if (p > AMMONIA_CRITICAL_P) return AMMONIA_CRITICAL_T;
        const PropertyTable boiling = saturation_line(state, tab, 1, 4, "TVAMO");
        const PropertyTable dew = saturation_line(state, tab, 2, 4, "TVAMO");
        VERIFY(dew.rows == boiling.rows, "TVAMO: boiling and dew line differ in length");
        const Rows b = bracket_first(boiling.column(2), p);
        const double pL = boiling.at(b.L, 2);
        const double pU = boiling.at(b.U, 2);
        r = clamped(pL, pU, dew.at(b.L, 4) - boiling.at(b.L, 4),
                    dew.at(b.U, 4) - boiling.at(b.U, 4), p);
        return clamped(pL, pU, boiling.at(b.L, 1), boiling.at(b.U, 1), p);
    }
    if (is_refrigerant(medium)) {
        if (p >= critical_pressure(medium)) return critical_temperature_celsius(medium);
        const PropertyTable boiling = saturation_line(state, tab, 1, 7, "TVAMO");
        const Rows b = bracket_first(boiling.column(2), p);
        const double pL = boiling.at(b.L, 2);
        const double pU = boiling.at(b.U, 2);
        r = clamped(pL, pU, boiling.at(b.L, 7), boiling.at(b.U, 7), p);
        return clamped(pL, pU, boiling.at(b.L, 1), boiling.at(b.U, 1), p);
    }
    return -common::KELVIN_OFFSET_SINGLE;
}

double TVAMO(State& state, double& p, std::span<const double> tab, double& r) {
    if (std::isnan(p)) p = 1e8;
    double pl = p;
    if (pl < 1e5 || pl > 1e8) {
        write_error_file(state.units, kTvamoRange);
        pl = std::clamp(pl, 1e5, 1e8);
    }
    return saturation_temperature(state, state.ewscom.IMEDIUM, pl, tab, r);
}

// A temperature that is not a number is reported and answered for 500.
double PVAMO(State& state, double T, std::span<const double> tab) {
    double Tl = T;
    if (std::isnan(T) || T < -500.0 || T > 500.0) {
        write_error_file(state.units, kPvamoRange);
        Tl = std::isnan(T) ? 500.0 : std::clamp(T, -100.0, 500.0);
    }
    const int medium = state.ewscom.IMEDIUM;
    if (is_refrigerant(medium)) {
        if (Tl >= critical_temperature_celsius(medium)) return critical_pressure(medium);
    } else if (Tl > AMMONIA_CRITICAL_T) {
        return AMMONIA_CRITICAL_P;
    }
    const PropertyTable boiling = saturation_line(state, tab, 1, 2, "PVAMO");
    const Rows b = bracket_first(boiling.column(1), Tl);
    return clamped(boiling.at(b.L, 1), boiling.at(b.U, 1), boiling.at(b.L, 2), boiling.at(b.U, 2),
                   Tl);
}

// The interpolation factor is the square root of the product of the pressure
// and the temperature fractions between the bracketing rows.
double STAMO(State& state, int j, double T, double p, std::span<const double> tab, int iphase) {
    if (p < 0.001 || p > 1e10 || T < -200.0 || T > 1e10)
        write_console_and_error_file(state.units, kStamoRange);
    VERIFY(j >= 3 && j <= 7, "STAMO: property index outside 3..7");
    static constexpr int kColumn[8] = {0, 0, 0, 3, 4, 6, 8, 9};
    const int c = kColumn[j];
    const PropertyTable line = saturation_line(state, tab, iphase == 0 ? 1 : 2, 9, "STAMO");
    const Rows b = bracket_first(line.column(1), T);
    const auto fraction = [&](int column, double v) {
        const double low = line.at(b.L, column);
        const double d = line.at(b.U, column) - low;
        return d > 0.0 ? std::clamp((v - low) / d, 0.0, 1.0) : 0.0;
    };
    const double fp = fraction(2, p);
    const double fT = fraction(1, T);
    const double yL = line.at(b.L, c);
    return yL + (line.at(b.U, c) - yL) * std::sqrt(fp * fT);
}

// Row 1 of the grid holds the temperatures (from column 2), column 1 the
// pressures (from row 2). A corner beyond the saturation temperature of its
// pressure row is replaced by the saturated value of the asked phase.
void INTPOL(State& state, double T, double p, std::span<const double> grid, int nrow, int ncol,
            std::span<const double> tab, double& y, int iphase, int j) {
    VERIFY(nrow >= 2 && ncol >= 2, "INTPOL: the p-T grid is not loaded");
    const PropertyTable g{
        grid.first(static_cast<std::size_t>(nrow) * static_cast<std::size_t>(ncol)), nrow, ncol};
    const Rows rp = bracket_inclusive(
        2, nrow, [&](int r) { return g.at(r, 1); }, p);
    const Rows cT = bracket_inclusive(
        2, ncol, [&](int c) { return g.at(1, c); }, T);
    double p1 = g.at(rp.L, 1);
    double p2 = g.at(rp.U, 1);
    const double T1 = g.at(1, cT.L);
    const double T2 = g.at(1, cT.U);
    if (p1 > p2 || T1 > T2) {
        common::console::write_line(kIntpolOrder);
        pause_for_enter();
    }
    double y11 = g.at(rp.L, cT.L);
    double y12 = g.at(rp.L, cT.U);
    double y21 = g.at(rp.U, cT.L);
    double y22 = g.at(rp.U, cT.U);

    double r = 0.0;
    const double Tv1 = TVAMO(state, p1, tab, r);
    const double Tv2 = TVAMO(state, p2, tab, r);
    if (Tv1 > Tv2) {
        common::console::write_line(kIntpolSaturation);
        pause_for_enter();
    }
    if (iphase == 0) {
        if (T1 >= Tv2) {
            y21 = y22 = STAMO(state, j, Tv2, p2, tab, 0);
        } else if (T2 >= Tv2) {
            y22 = STAMO(state, j, Tv2, p2, tab, 0);
        }
        if (T1 >= Tv1) {
            y11 = y12 = STAMO(state, j, Tv1, p1, tab, 0);
        } else if (T2 >= Tv1) {
            y12 = STAMO(state, j, Tv1, p1, tab, 0);
        }
    } else {
        if (Tv2 >= T2) {
            y21 = y22 = STAMO(state, j, Tv2, p2, tab, 1);
        } else if (Tv2 >= T1) {
            y21 = STAMO(state, j, Tv2, p2, tab, 1);
        }
        if (Tv1 >= T2) {
            y11 = y12 = STAMO(state, j, Tv1, p1, tab, 1);
        } else if (Tv1 >= T1) {
            y11 = STAMO(state, j, Tv1, p1, tab, 1);
        }
    }

    double y1 = y11;
    double y2 = y21;
    const double dT = T2 - T1;
    if (dT > 0.0) {
        const double f = std::max(0.0, std::min(dT, T - T1));
        y1 = y11 + (y12 - y11) / dT * f;
        y2 = y21 + (y22 - y21) / dT * f;
    }
    const double dp = p2 - p1;
    y = dp > 0.0 ? y1 + (y2 - y1) / dp * std::max(0.0, std::min(dp, p - p1)) : y1;
}

}  // namespace calvex
