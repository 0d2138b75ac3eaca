// The fluid side of the probe that the probe update calls: the fluid columns
// (SONDFLUID) and the borehole resistances (BOHRWIDER). Until the probe-heat
// library is part of the build they stop the run naming themselves.
#pragma once

#include <span>
#include <string>

#include "calvex/model/calvex_records.h"

namespace calvex {

/// The state of the fluid in every probe column for one iteration; mode -1
/// one initial pass, 0 the full iteration. Arguments in the order of the
/// fluid column's table (cell fields ima x kma).
void SONDFLUID(State& state, double DT, std::span<double> TITER, std::span<const double> STOFFTAB,
               std::span<const double> FLUESSTAB, std::span<double> SAEULE,
               std::span<const double> DZ, std::span<int> ZELLTYP, std::span<const double> R,
               std::span<double> DR, std::span<const double> RA, std::span<const double> ZKO,
               std::span<double> LEITW, std::span<const int> ROLLE, std::span<double> TALT,
               std::span<const double> TKOPF, std::span<double> QPER, int JSTEP, double time,
               std::span<double> TEMP, std::span<double> TLETZT, std::span<const double> WINKEL,
               std::span<const double> WLG, std::span<const double> WLF,
               std::span<const double> TGEFR, int KPER, std::span<double> FAKFILM, int iteration,
               int& IAKT, int mode, const std::string& plant, std::span<double> TRELAX,
               std::span<double> EWSSUMTAB);

/// The borehole resistances of the probe cells (slice 1 of LEITW and RPAAR
/// as resistances, K/W); mode 1 before and 0 after the fluid columns.
void BOHRWIDER(State& state, double DT, std::span<int> ZELLTYP, std::span<const double> WLG,
               std::span<const double> WLF, std::span<const double> ROG,
               std::span<const double> ROF, std::span<const double> CGW,
               std::span<const double> CGF, std::span<const double> RA,
               std::span<const double> R, std::span<const double> DR,
               std::span<const double> DZ, std::span<double> SA, std::span<int> IA,
               std::span<double> BVEK, std::span<double> TALT, std::span<double> TITER,
               std::span<const double> TGEFR, std::span<double> LEITW, std::span<double> XVEK,
               std::span<double> SAEULE, std::span<const double> STOFFTAB,
               std::span<const double> FLUESSTAB, std::span<const int> ROLLE, int mode,
               std::span<double> FAKFILM, std::span<double> TRELAX, std::span<double> RPAAR);

}  // namespace calvex
