// Evaporation and condensation of the vaporable component in two-phase runs
// with heat: the liquid form a (STOFFDAT.ICONTROL) and its vapour b
// (STOFFDAT.IGASPART). Latent heat of the injection wells' flashed or
// condensed share, then per cell the whole liquid-held a evaporates once the
// cell reaches b's saturation temperature, or vapour condenses below it. Each
// phase keeps its mass: the liquid loses or gains the moved mass alone, and
// the gas holds the rest at the pressure at which its volume holds it.
#pragma once

#include <span>

#include "brisol/model/property_records.h"
#include "brisol/model/records.h"

namespace brisol {

/// WELLCONC: changes CPH (slots a and b), SW and writes QHEAT (the heat
/// source of each cell in this step, J, cleared first) and DP (the rise of
/// the gas and liquid pressure, Pa, at which the changed gas volume holds the
/// gas mass, 0 where nothing changed phase). HNEW and PG are left as they
/// came (they are varied only while the pressure is sought). Cell arrays hold
/// NCELL values, concentration arrays N_comptot slices; RHOROCK one value per
/// layer; CROCK and CLIQ are read in their temperature slots. dt is the step
/// length. In dual-domain runs the immobile water keeps its share of a: it
/// reaches the mobile water by the exchange.
void WELLCONC(const State& st, PropertyTables& pt, std::span<double> CPH, std::span<double> SW,
              std::span<const double> DELR, std::span<const double> DELC,
              std::span<const double> BOT, std::span<const double> PORO,
              std::span<const double> PORIM, std::span<double> CIM,
              std::span<double> HNEW, std::span<double> QHEAT,
              std::span<const int> IBOUND, double dt, std::span<const double> WELL,
              std::span<double> PG, std::span<const int> ICODE,
              std::span<const int> IROCK, std::span<double> CONC1,
              std::span<const double> RHOROCK, std::span<const double> CROCK,
              std::span<const double> CLIQ, std::span<double> DP);

}  // namespace brisol
