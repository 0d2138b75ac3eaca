// Budget-zone series: headings by zone kind, phase model and transport
// switch; rows with values of magnitude below 1e-20 written as 0.
#include "brisol/output/zonebudget.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "brisol/model/array_allocation.h"
#include "common/edit_format.h"
#include "common/paths.h"

namespace brisol {
namespace {

// The I3 field receives the negative zone flag itself, not the zone's position.
constexpr const char* FMT_BOUND_HEAD_T =
    "(' ** BOUNDARY-BUDGET ',I3,': MASS RATE (kg/time) AND MASS (kg) OF FLUIDS ACROSS CELL "
    "BOUNDARIES ','(i+1/2, j+1/2, k+1/2), MEAN CONCENTRATIONS/TEMPERATURE (Cy,Cx,Cz) ****')";
constexpr const char* FMT_BOUND_HEAD =
    "(' ** BOUNDARY-BUDGET ',I3,': MASS RATE (kg/time) AND MASS (kg) OF FLUIDS ACROSS CELL "
    "BOUNDARIES ','(i+1/2, j+1/2, k+1/2) ****')";
constexpr const char* FMT_BOUND_COLS =
    "('       Time         Qy-liquid    Qx-liquid           Qz-liquid      Qy-gas         ','   "
    "Qx-gas          Qz-gas      cum.Qy-liquid   cum.Qx-liquid  cum.Qz-liquid    ',' "
    "cum.Qy-gas      cum.Qx-gas      cum.Qz-gas')";
constexpr const char* FMT_ZONE_HEAD =
    "(' ** BUDGET ',I1,': TOTAL MASS OF FLUIDS, COMPONENTS AND HEAT (kg or MJ), Budget_0 = "
    "Total Model ****')";
// Fifteen fields suffice for the rows that use this format; the longest have 13 values, such as
// time plus 12 flows.
constexpr const char* FMT_ROW = "(15(1P,E15.8,1X))";
// Time and the 12 fluid values take the 13 wide fields, and the values per quantity follow in
// 13-character columns that match the labels of boundary_columns.
constexpr const char* FMT_ROW_LONG = "(13(1P,E15.8,1X),300(1P,E12.5,1X))";

constexpr const char* COLS_T =
    "       Time       MobileLiquid    Immob.Liquid        Gas          Mob.Comp.       "
    " Immob.Comp.     Adsorbed      MobileGas       DissolvedGas    LiquifiedGas"
    "        Heat";
constexpr const char* COLS_FLUID = "       Time       MobileLiquid    Immob.Liquid        Gas";

// Column line of a boundary-budget zone with transport: fixed titles, then
// three 13-character labels per quantity, in the narrowest width that holds it.
std::string boundary_columns(std::span<const std::string> names, int ntot) {
    // The three fixed parts take 84+79+46 = 209 characters, against 13*16 = 208 for the numeric
    // fields under them, so the component labels start about where their values do.
    std::string line = common::fixed_length(
        "       Time         Qy-liquid    Qx-liquid           Qz-liquid      Qy-gas         ", 84);
    line += common::fixed_length(
        "   Qx-gas          Qz-gas      cum.Qy-liquid   cum.Qx-liquid  cum.Qz-liquid  ", 79);
    line += common::fixed_length(" cum.Qy-gas      cum.Qx-gas   cum.Qz-gas, C/T:", 46);
    for (int c = 1; c <= ntot; ++c) {
        // Quantities beyond the end of `names` get a blank name, so the column count still follows
        // ntot.
        const std::string n = common::fixed_length(
            std::size_t(c) <= names.size() ? names[std::size_t(c - 1)] : std::string(), 10);
        line += "y_" + n + " x_" + n + " z_" + n + " ";
    }
    // The line is brought to 4300 characters, then measured without its trailing blanks to choose
    // the width.
    line = common::fixed_length(line, 4300);
    const std::size_t last = line.find_last_not_of(' ');
    const std::size_t used = last == std::string::npos ? 0 : last + 1;
    std::size_t width = 4300;
    for (std::size_t w : {300, 400, 500, 600, 700, 800, 900, 999}) {
        // The text must be shorter than the width, except that 999 characters still fit 999. Three
        // quantities with full 10-character names use 325 characters and get 400; from 1000 on the
        // width stays 4300.
        if (used < (w == 999 ? 1000 : w)) {
            width = w;
            break;
        }
    }
    return line.substr(0, width);
}

}  // namespace

double zone_boundary_heat(const State& state, std::span<const int> zonecode,
                          std::span<const double> T1, std::span<const double> T2,
                          std::span<const double> KT, std::span<const int> TCODE) {
    const auto& sc = state.STEUERCOM;
    const int nrow = sc.NROW, ncol = sc.NCOL, nlay = sc.NLAY;
    const std::size_t n = std::size_t(std::max(0, sc.NCELL));
    // All three blocks of KT must be present; a shorter array means no coefficients yet and gives
    // no heat flow.
    if (KT.size() < 3 * n) return 0.0;
    const auto cell = [&](int k, int i, int j) { return ((k - 1) * nrow + (i - 1)) * ncol + j; };
    const auto tmean = [&](int m) { return 0.5 * (T1[std::size_t(m - 1)] + T2[std::size_t(m - 1)]); };
    const auto coeff = [&](int m, int d) { return KT[std::size_t(d) * n + std::size_t(m - 1)]; };
    double sum = 0.0;
    for (int k = 1; k <= nlay; ++k)
        for (int i = 1; i <= nrow; ++i)
            for (int j = 1; j <= ncol; ++j) {
                const int m = cell(k, i, j);
                if (zonecode[std::size_t(m - 1)] != 1) continue;
                const auto add = [&](bool inside, int n, double K) {
                    // Heat into the zone counts positive, so a warmer neighbour adds. Between two
                    // cells of zone 1 with codes above 0 the face is visited from both sides and
                    // the two terms cancel, leaving the exchange with cells outside the zone.
                    if (inside && TCODE[std::size_t(n - 1)] > 0) sum += (tmean(n) - tmean(m)) * K;
                };
                // The coefficient of a face belongs to its lower-index cell: towards a lower
                // neighbour it is read there, towards a higher one at m.
                if (i > 1) add(true, cell(k, i - 1, j), coeff(cell(k, i - 1, j), 0));
                if (i < nrow) add(true, cell(k, i + 1, j), coeff(m, 0));
                if (j > 1) add(true, cell(k, i, j - 1), coeff(cell(k, i, j - 1), 1));
                if (j < ncol) add(true, cell(k, i, j + 1), coeff(m, 1));
                if (k > 1) add(true, cell(k - 1, i, j), coeff(cell(k - 1, i, j), 2));
                if (k < nlay) add(true, cell(k + 1, i, j), coeff(m, 2));
            }
    // J per time unit over seconds per time unit gives W, and 1000 makes it kW: a sum of 8.64e7
    // with 86400 s per unit is 1 kW.
    return sum / sc.SECPERUNIT / 1000.0;
}

void ZONEBUDGET(State& state, double time, std::span<double> BUDTAB, int /*listunit*/,
                int /*idissgas*/, int unit0, std::span<const int> zonecode,
                std::span<const int> zoneflags, std::span<const std::string> names,
                std::span<const double> T1, std::span<const double> T2,
                std::span<const double> KT, std::span<const int> TCODE, double SWMEAN) {
    auto& sc = state.STEUERCOM;
    auto& bil = state.BILANZCOM;
    const bool trans = state.SCHALTER.TRANS == 'y';
    const bool twophase = sc.NPhase >= 2;
    const int ntot = sc.N_comptot;
    const int nz = sc.MAXBUDGET;
    // Twelve fluid values plus three per quantity; with ntot = 3 a record has 21 values and zone 2
    // starts at index 21.
    const std::size_t len = std::size_t(12 + 3 * ntot);
    // Position nz+1 stands for the whole model: it has no entry in zoneflags, counts as an
    // ordinary zone with flag 1, and writes to unit0 itself, while zone z writes to unit0+z.
    const auto flag = [&](int z) { return z <= nz ? zoneflags[std::size_t(z - 1)] : 1; };
    const auto unit = [&](int z) { return unit0 + (z <= nz ? z : 0); };

    // Headings are written only while the state is 0; it is set to 1 after the first rows.
    if (bil.ZONEBUDSTATE == 0) {
        // A run whose transport starts later is titled for the rows it then
        // writes; its rows before the start hold the fluid columns alone.
        const bool titled = run_transports(state);
        for (int z = 1; z <= nz + 1; ++z) {
            const int f = flag(z), u = unit(z);
            // A negative flag marks a boundary-budget zone, which reports flows across faces
            // instead of an inventory. A zone with flag 0 gets no heading.
            if (z <= nz && f < 0) {
                state.units.write(u, titled ? FMT_BOUND_HEAD_T : FMT_BOUND_HEAD, {f});
                if (titled)
                    state.units.write_record(u, boundary_columns(names, ntot));
                else
                    state.units.write(u, FMT_BOUND_COLS, {});
            } else if (z > nz || f != 0) {
                state.units.write(u, FMT_ZONE_HEAD, {z <= nz ? z : 0});
                std::string cols = titled ? COLS_T : COLS_FLUID;
                if (titled && z == 1) cols += "   Q-Boundary-source/sink,kW";
                if (twophase) cols += titled ? "     Sw-mean" : "         Sw-mean";
                state.units.write_record(u, cols);
            }
        }
    }

    const bool heat = ntot > sc.N_ncomp;
    // Formed once ahead of the loop, since only the row of zone 1 shows it.
    const double Q = trans && heat ? zone_boundary_heat(state, zonecode, T1, T2, KT, TCODE) : 0.0;

    std::vector<common::FVal> row;
    for (int z = 1; z <= nz + 1; ++z) {
        const std::span<double> rec = BUDTAB.subspan(std::size_t(z - 1) * len, len);
        // The small values are zeroed in BUDTAB itself, not in a copy, so a cumulative value below
        // 1e-20 also restarts from 0.
        for (double& v : rec)
            if (std::abs(v) < 1.0e-20) v = 0.0;
        const int f = flag(z);
        const bool boundary = z <= nz && f < 0;
        const auto values = [&](std::size_t n) {
            for (std::size_t v = 0; v < n; ++v) row.emplace_back(rec[v]);
        };
        // Resets the row to the time alone; the branches below append to it in column order.
        row.assign(1, time);
        const char* format = FMT_ROW;
        if (trans) {
            // The choice follows the present transport switch, so rows before a later transport
            // start take the shorter fluid forms.
            if (boundary) {
                values(len);
                if (twophase) row.emplace_back(SWMEAN);
                format = FMT_ROW_LONG;
            } else if (twophase && z > nz) {
                values(11);
                row.emplace_back(SWMEAN);
                format = FMT_ROW_LONG;
            } else {
                values(10);
                if (z == 1) row.emplace_back(Q);
                if (twophase) row.emplace_back(SWMEAN);
            }
        } else if (boundary) {
            // Six rates, then the six cumulative masses, in the order of FMT_BOUND_COLS.
            values(12);
        } else {
            values(3);
            if (z > nz && twophase) row.emplace_back(SWMEAN);
        }
        state.units.write(unit(z), format, row);
    }

    bil.ZONEBUDSTATE = 1;
    // Clearing waits until the rows are written. Indices 6 to 11 of a boundary zone are its
    // running totals and must survive to the next call; everything else starts again from 0.
    for (int z = 1; z <= nz + 1; ++z) {
        const std::span<double> rec = BUDTAB.subspan(std::size_t(z - 1) * len, len);
        const bool boundary = z <= nz && flag(z) < 0;
        for (std::size_t v = 0; v < len; ++v)
            if (!(boundary && v >= 6 && v < 12)) rec[v] = 0.0;
    }
}

}  // namespace brisol
