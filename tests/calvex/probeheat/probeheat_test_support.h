// Test helpers for the probe fluid side: the working arrays of a small
// technology-u grid (a water coaxial probe of two columns, ten layers of
// 10 m in the probe and two below), a liquid table of constant properties and
// property tables placed into the slots of STOFFTAB.
#pragma once

#include <span>
#include <vector>

#include "calvex/jobinput/fluid_properties.h"
#include "calvex/probeheat/probe_grid.h"
#include "calvex_test_support.h"

namespace calvex::test {

inline constexpr double kRho = 1000.0;  // kg/m3
inline constexpr double kCp = 4200.0;   // J/(kg K)
inline constexpr double kLambda = 0.6;  // W/(m K)
inline constexpr double kEta = 1e-3;    // Pa s
inline constexpr double kPi = double(3.14159f);

/// Places a table (column by column) into `slot` of STOFFTAB at `start`.
inline void place_table(State& state, std::vector<double>& STOFFTAB, int slot, int start, int rows,
                        int columns, const std::vector<double>& values) {
    slot_start(state.stoffdir, slot) = start;
    state.stoffdir.NZEIL[static_cast<std::size_t>(slot - 1)] = rows;
    state.stoffdir.NSPALT[static_cast<std::size_t>(slot - 1)] = columns;
    for (std::size_t n = 0; n < values.size(); ++n)
        STOFFTAB[static_cast<std::size_t>(start - 1) + n] = values[n];
}

/// The arrays of the grid, each (ima, kma) unless said.
struct ProbeGrid {
    int ima = 6;
    int kma = 12;
    std::vector<double> R, DR, RA, DZ, ZKO, TITER, TALT, TEMP, TLETZT, TRELAX, WLG, WLF, FAKFILM;
    std::vector<int> ZELLTYP;
    std::vector<double> TGEFR, WINKEL;  // per layer
    std::vector<double> SAEULE;         // (26, kma, 6)
    std::vector<double> LEITW;          // (ima, kma, 2)
    std::vector<double> RPAAR;          // (2, kma)
    std::vector<double> QPER = std::vector<double>(100, 0.0);
    std::vector<double> EWSSUMTAB = std::vector<double>(100, 0.0);
    std::vector<int> ROLLE = std::vector<int>(7, 0);
    std::vector<double> FLUESSTAB;
    std::vector<double> STOFFTAB = std::vector<double>(STOFFTAB_SIZE, 0.0);

    void allocate() {
        const std::size_t n = static_cast<std::size_t>(ima * kma);
        for (auto* v : {&R, &DR, &RA, &DZ, &ZKO, &TITER, &TALT, &TEMP, &TLETZT, &TRELAX, &WLG, &WLF,
                        &FAKFILM})
            v->assign(n, 0.0);
        ZELLTYP.assign(n, 0);
        TGEFR.assign(static_cast<std::size_t>(kma), -50.0);
        WINKEL.assign(static_cast<std::size_t>(kma), 0.0);
        SAEULE.assign(static_cast<std::size_t>(SAEULE_RECORD * kma * 6), 0.0);
        LEITW.assign(2 * n, 0.0);
        RPAAR.assign(static_cast<std::size_t>(2 * kma), 0.0);
    }
    double& at(std::vector<double>& f, int i, int k) { return CellField<double>{f, ima}(i, k); }
    int& type(int i, int k) { return CellField<int>{ZELLTYP, ima}(i, k); }
    double& s(int f, int k, int c) { return ColumnState<double>{SAEULE, kma}(f, k, c); }
    double& leitw(int i, int k, int slice) { return FaceTable{LEITW, ima, kma}(i, k, slice); }
    double& rpaar(int j, int k) { return CellField<double>{RPAAR, 2}(j, k); }
    /// Every cell of every field `f` set to v.
    void fill(std::vector<double>& f, double v) { std::fill(f.begin(), f.end(), v); }
};

/// A water coaxial probe (type 2): column 1 the central pipe (IAUS, the
/// liquid rises), column 2 the annulus (IEIN), ten probe layers of 10 m;
/// column 3 the backfill ring, columns 4 to 6 the ground.
inline void coaxial_probe(State& state, ProbeGrid& g, double T = 10.0) {
    EWSCOM& e = state.ewscom;
    e.ima = g.ima;
    e.kma = g.kma;
    e.kmab = 10;
    e.NSAEUL = 2;
    e.kmai = {10, 10, 0, 0, 0};
    e.KREISTYP = 2;
    e.IAUS = 1;
    e.IEIN = 2;
    e.ITURN = 1;
    e.IMEDIUM = MEDIUM_WATER;
    e.PI = kPi;
    e.NROLLE = 7;
    e.TVMIN = -5.0;
    g.allocate();
    const double ra[] = {0.02, 0.05, 0.07, 0.2, 0.6, 2.0};
    const double inner[] = {0.0, 0.023, 0.055, 0.07, 0.2, 0.6};
    for (int k = 1; k <= g.kma; ++k) {
        for (int i = 1; i <= g.ima; ++i) {
            const auto c = static_cast<std::size_t>(i - 1);
            g.at(g.RA, i, k) = ra[c];
            g.at(g.DR, i, k) = ra[c] - inner[c];
            g.at(g.R, i, k) = i == 1 ? ra[0] / 2.0 : (ra[c] + inner[c]) / 2.0;
            g.at(g.DZ, i, k) = 10.0;
            g.at(g.ZKO, i, k) = -5.0 - 10.0 * (k - 1);
            g.type(i, k) = i <= 2 && k > 10 ? 0 : 1;
            g.at(g.WLG, i, k) = 2.0;
            g.at(g.WLF, i, k) = 3.0;
        }
    }
    for (auto* f : {&g.TITER, &g.TALT, &g.TEMP, &g.TLETZT, &g.TRELAX}) g.fill(*f, T);
    for (int k = 1; k <= g.kma; ++k) {
        g.s(1, k, 1) = -2.0;
        g.s(1, k, 2) = -1.0;
        g.s(2, k, 1) = 0.003;
        g.s(2, k, 2) = 0.005;
        g.s(17, k, 1) = 0.4;
        g.s(17, k, 2) = 0.4;
    }
    g.ROLLE = {1, 2, 0, 0, 0, 0, 0};
    state.stoffdir.NZEILFL = 2;
    state.stoffdir.NSPALTFL = 5;
    g.FLUESSTAB = {-50.0, 50.0, kRho, kRho, kCp, kCp, kLambda, kLambda, kEta, kEta};
    g.FLUESSTAB.resize(200, 0.0);
}

/// CO2 property tables: a boiling line (slot 1) at -40, 0 and 30 °C with
/// 1.0, 3.5 and 7.2 MPa and evaporation enthalpies 320, 230 and 60 kJ/kg, and
/// a block table (slot 6) of constant liquid and vapour densities.
inline void co2_tables(State& state, std::vector<double>& STOFFTAB, double rho_l, double rho_v) {
    state.ewscom.IMEDIUM = MEDIUM_CO2;
    state.ewscom.SIGMA = {0.02, 0.02, 0.02, 0.00434};
    const std::vector<double> line = {-40.0, 0.0, 30.0, 1.0e6, 3.5e6, 7.2e6, 0,
                                      0,     0,   0,    0,     0,     0,     0,
                                      0,     0,   0,    0,     3.2e5, 2.3e5, 0.6e5};
    place_table(state, STOFFTAB, 1, 1, 3, 7, line);
    const int rows = 40;
    std::vector<double> blocks(static_cast<std::size_t>(rows * 11), 1.0);
    for (int r = 1; r <= rows; ++r) {
        const auto at = [&](int c) -> double& {
            return blocks[static_cast<std::size_t>((c - 1) * rows + (r - 1))];
        };
        at(1) = r <= 20 ? -50.0 : 100.0;
        at(2) = 6e5 + 5e5 * ((r - 1) % 20);
        at(3) = rho_l;
        at(4) = rho_v;
    }
    place_table(state, STOFFTAB, 6, 1001, rows, 11, blocks);
}

/// Sets column `column` of the CO2 block table (slot 6) to v in every row:
/// 3/4 density, 6/7 specific heat, 8/9 viscosity, 10/11 conductivity of
/// liquid/vapour.
inline void co2_property(State& state, std::vector<double>& STOFFTAB, int column, double v) {
    const int rows = state.stoffdir.NZEIL[5];
    const auto start = static_cast<std::size_t>(slot_start(state.stoffdir, 6) - 1);
    for (int r = 0; r < rows; ++r)
        STOFFTAB[start + static_cast<std::size_t>((column - 1) * rows + r)] = v;
}

/// A CO2 evaporator of type 3 on the same grid: columns 1 to 3 the
/// refrigerant columns (codes 2, 3, 1; column 3 holds the film), column 4 the
/// first ground column.
inline void evaporator_probe(State& state, ProbeGrid& g) {
    coaxial_probe(state, g);
    co2_tables(state, g.STOFFTAB, 900.0, 90.0);
    EWSCOM& e = state.ewscom;
    e.KREISTYP = 3;
    e.NSAEUL = 3;
    e.kmai = {10, 10, 10, 0, 0};
    e.IAUS = e.IEIN = 0;
    e.IKM1 = 1;
    e.IKM2 = 2;
    e.IKM3 = 3;
    const double codes[] = {2.0, 3.0, 1.0};
    for (int k = 1; k <= 10; ++k) {
        for (int c = 1; c <= 3; ++c) {
            g.s(1, k, c) = codes[c - 1];
            g.type(c, k) = 1;
        }
    }
    g.ROLLE = {0, 0, 0, 3, 2, 0, 1};
}

/// Film data of the evaporator: film from the head (KFILM0 0), no pool
/// level (KFILMPOT 11), 100 m potential length from the head at 0 m, full
/// film efficiency, half the vapour passed on to the inner column, TVMIN -20 °C.
inline void film_settings(EWSCOM& e) {
    e.KFILM0 = 0;
    e.KFILMPOT = 11;
    e.LFILMPOT = 100.0;
    e.ZKOPF = 0.0;
    e.FILMEFF = 1.0;
    e.FKERN = 0.5;
    e.TVMIN = -20.0;
}

}  // namespace calvex::test
