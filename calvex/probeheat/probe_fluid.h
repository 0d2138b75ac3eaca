// The fluid side of the probe columns in one outer iteration of a
// technology-u time step: the fluid column SONDFLUID (pressures, temperatures
// and mass flows of every probe cell, the evaporation passes of a refrigerant
// probe), the liquid heat transfer WUEFLUID of a water column and the
// borehole resistances BOHRWIDER of the cross-section.
//
// Cell fields are (ima, kma) spans stored layer by layer, SAEULE is
// (26, kma, columns), LEITW (ima, kma, 2) and RPAAR (2, kma).
#pragma once

#include <span>
#include <string_view>

#include "calvex/model/calvex_records.h"
#include "calvex/probeheat/probe_grid.h"

namespace calvex {

/// SONDFLUID's mode: one initial pass, or the full evaporation iteration.
inline constexpr int FLUID_SINGLE_PASS = -1;
inline constexpr int FLUID_FULL = 0;

/// The fluid state of every probe column for one outer iteration. Water
/// probes make one pass (circulation imposed at the head, WUEFLUID for the
/// two water columns); refrigerant probes run their passes with the film and
/// the vapour columns, and in mode 0 the evaporation iteration between them,
/// writing four values per pass into QPER behind its first nstress entries.
/// JSTEP and KPER are the step within the period and the period; `time` the
/// time in s; IAKT is set to 1 when the evaporation iteration converged;
/// `letters` the two plant letters (second: d direct condensation, e water
/// circuit). FAKFILM (ima, kma) holds the film's conductance factors.
void SONDFLUID(State& state, double dt, std::span<double> TITER, std::span<const double> STOFFTAB,
               std::span<const double> FLUESSTAB, std::span<double> SAEULE,
               std::span<const double> DZ, std::span<int> ZELLTYP, std::span<double> R,
               std::span<double> DR, std::span<double> RA, std::span<const double> ZKO,
               std::span<const double> LEITW, std::span<const int> ROLLE, std::span<double> TALT,
               std::span<double> QPER, int JSTEP, double time, std::span<double> TEMP,
               std::span<const double> TLETZT, std::span<const double> WINKEL, int KPER,
               std::span<double> FAKFILM, int& IAKT, int mode, std::string_view letters,
               std::span<double> TRELAX, std::span<double> EWSSUMTAB);

/// SONDFLUID's full pass of a water probe repeated on the inputs of the
/// last one but the iterate and TEMP, for a probe whose columns have the
/// roles of a water circuit (IAUS rising, IEIN falling, no other role) and
/// whose inflow enters at the head (ITURN at most 1): it writes only what the
/// pass takes from the iterate TITER, TEMP and the old temperatures TALT (the
/// fields 5, 19 and 22 and ITERV and TMAXS), leaving the values the pass
/// works out from the cell memo, the flows and the head as the last pass
/// left them. The caller makes sure that nothing else changed since and that
/// the last pass evaluated no cell whose property lookup reports.
void SONDFLUID_repeated(State& state, std::span<const double> TITER, std::span<double> SAEULE,
                        std::span<const int> ZELLTYP, std::span<const double> TALT,
                        std::span<const double> TEMP);

/// Velocity, pressures and wall heat transfer coefficients of the water
/// column i: IAUS marched from the head down, IEIN from the bottom up, the
/// liquid properties at TALT (STOFFE), those of the bottom cell of IAUS at
/// the TALT of the bottom cell of IEIN (the turning point). Writes SAEULE.
void WUEFLUID(State& state, int i, std::span<const double> FLUESSTAB, std::span<const double> R,
              std::span<const double> DR, std::span<const double> TITER,
              std::span<const int> ZELLTYP, std::span<const double> DZ, std::span<const double> RA,
              std::span<double> SAEULE, std::span<const double> TALT,
              std::span<const double> ZKO, std::span<const double> WINKEL);

/// The thermal network of the borehole cross-section: radial resistances
/// (K/W) from each probe column to the next outward in slice 1 of LEITW,
/// vertical conductances (W/K) in slice 2, the U-tube leg resistances in
/// RPAAR, the nucleate-boiling superheat in the film column. Both tables are
/// cleared for the probe columns first. With `without_film` 0 a refrigerant
/// probe's film factors FAKFILM are applied.
void BOHRWIDER(State& state, std::span<const int> ZELLTYP, std::span<const double> WLG,
               std::span<const double> WLF, std::span<const double> RA, std::span<const double> R,
               std::span<const double> DR, std::span<const double> DZ,
               std::span<const double> TITER, std::span<const double> TGEFR,
               std::span<double> LEITW, std::span<const double> SAEULE,
               std::span<const double> STOFFTAB, int without_film, std::span<const double> FAKFILM,
               std::span<const double> TRELAX, std::span<double> RPAAR);

/// The bottom turn of the circuit: the layer of column IAUS that takes the
/// liquid turning from the bottom of IEIN (0: none) and that liquid's old
/// temperature.
struct BottomTurn {
    int layer = 0;
    double T = 0.0;
};

/// The writes of WUEFLUID at the turning point and the head of the circuit
/// (fields 19 and 22 of the columns IEIN and IAUS from the iterate and the
/// old temperatures); nothing without both columns.
BottomTurn turn_and_head_writes(const EWSCOM& e, CellField<const double> TITER,
                                ColumnState<double> S, CellField<const double> TALT);

}  // namespace calvex
