// The component and heat reader of name.rho (IPINS3) and the reader of the
// PHREEQC names and cell index that runs before its main pass (IPINS3_0).
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "brisol/model/substance_tables.h"
#include "brisol/model/records.h"
#include "brisol/input/component_pass.h"
#include "brisol/model/pending_record_fields.h"

namespace brisol {

/// Reads the component, heat, grid and PHREEQC blocks of name.rho (unit
/// RHOUNIT) in one of three passes: mode 1 the component list and the cell
/// increments dx, dy (the flow grid then takes them); mode 0 every block but
/// dx and dy; mode -1 the temperature cell codes only. The end checks report
/// missing blocks ("DATA NOT EXISTING") and set their defaults. Gas components
/// are looked up in `species` (slots 101 to 200). The arrays follow the
/// argument list of the start-up (see Ipins3Pass for their roles);
/// `pending` and `fields` hold values the control records do not carry yet.
void IPINS3(State& state, const PendingRecordFields& pending, ComponentPassFields& fields,
            SpeciesTables species, int mode, std::span<std::string> names, std::span<double> conc,
            std::span<double> diffus, std::span<double> sorp1, std::span<double> sorp2,
            std::span<double> rate1, std::span<double> rate2, int isothm, int ireact,
            std::string_view rhoname, std::span<double> bulkdens, std::span<double> porimm,
            std::span<double> cimm, std::span<double> dimtrans, std::span<int> lmphreeq,
            std::span<double> phrvalues, std::span<double> work, std::span<std::string> namephreeq,
            std::span<double> zcentre, std::span<double> thick, std::span<int> cellcodes,
            std::span<double> dxcell, std::span<double> dycell, std::span<double> sc1,
            std::span<double> sc2, std::span<int> tcemarker, std::span<double> tfreeze);

/// Reads the PHREEQC names and the PHREEQC cell index of the phr block of
/// name.rho and sets n_phreeq, the number of cells whose index is above 0.
/// A file without any phr data and without an eof header stops the run.
void IPINS3_0(State& state, const PendingRecordFields& pending, std::string_view rhoname,
              std::span<int> lmphreeq, std::span<std::string> namephreeq);

}  // namespace brisol
