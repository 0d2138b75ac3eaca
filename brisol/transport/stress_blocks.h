// The stress blocks of name.rho: IPINS4 finds the block of a stress period
// and hands its sub-blocks to the field reader FELDIN8S (recharge and
// evapotranspiration concentrations), the record readers SSMSTRESS and
// SSMSTRESSWEL (boundary, drain, river and well records) and PTFREAD (the
// parameters of the permeability change).
#pragma once

#include <span>
#include <string_view>

#include "brisol/model/cell_widths.h"
#include "brisol/model/records.h"

namespace brisol {

/// Block-form lines "k1 k2 i1 i2 j1 j2 value" up to "ende": value x factor
/// into rows i1..i2, columns j1..j2 of the layer-sized slice (bounds kept
/// inside the grid). A line that cannot be read is reported and stores nothing.
void FELDIN8S(State& state, std::span<double> slice, double unused, std::string_view title,
              int unit, int component, double factor);

/// Record lines "k i j c2 .. cN" up to "ende": each line goes to the first
/// unmarked record of its cell; concentrations x factor, temperatures as read
/// (they widen the run's temperature range). `given` returns the records that
/// received a line. A title beginning with "Well" reads well lines (see SSMSTRESSWEL).
void SSMSTRESS(State& state, std::span<double> list, int reclen, int count,
               std::string_view title, int unit, std::span<double> work, int first,
               double factor, int& given, int ncomp, int KPER, const CellWidths& widths,
               std::span<const double> conc,
               std::span<int> marker);

/// Well lines "k i j c2 .. cN p skin rw": as SSMSTRESS, and the bottom-hole
/// pressure (bar to Pa for a gas well), skin and radius with the skin check
/// against the cell's equivalent radius; a probe-well line ("ews.") marks its
/// record and changes none of its fields.
void SSMSTRESSWEL(State& state, std::span<double> list, int reclen, int count,
                  std::string_view title, int unit, std::span<double> work, int first,
                  double factor, int& given, int ncomp, int KPER, const CellWidths& widths,
                  std::span<const double> conc,
                  std::span<int> marker);

/// Lines "p P1..P6 P7", "t T1..T4", "k K1 K2" (or "n ...") up to "ende" into
/// STEUERZUS.PTFVALUE.
void PTFREAD(State& state, std::string_view title, int unit, int& row, int IOUT);

/// The stress block of period KPER from name.rho (unit 600), with the checks
/// of the first period. Lists are record-major (reclen doubles per record),
/// CRCH and CEVT hold one NCOL x NROW slice per quantity, FRAC is the fracture
/// permeability index per cell, `widths` the cell widths (DXCELL, DYCELL).
void IPINS4(State& state, int KPER, int NPERmod, std::span<double> WELLS,
            std::span<double> BNDS, std::span<double> DRAI, std::span<double> RIVR,
            std::span<double> CRCH, std::span<double> CEVT, std::span<const double> unused9,
            std::string_view rhoname, std::span<double> work, std::span<int> FRAC,
            const CellWidths& widths, std::span<const double> CONC, std::span<int> iwork);

}  // namespace brisol
