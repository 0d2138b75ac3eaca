// Austauschsel: the reader of PHREEQC's selected output temp.sel (unit 8003,
// opened by the caller). It maps the header's columns to the components and
// the additional PHREEQC quantities and walks the rows solution by solution.
#pragma once

#include <string>
#include <string_view>

#include "brisol/model/records.h"

namespace brisol {

/// Reader state held by the caller: mode 1 parses the header, 2 keeps the
/// column map; keep 0 reads the rows of the next solution, non-zero uses the
/// current row. The header flag is PHRQZAHL.SELHEADER (0: read the header line).
struct SelReadState {
    int mode = 1;
    int keep = 0;
    std::string last_row;  ///< last row of the group read last
};

/// Gas values of the row: pressure (atm), total moles and volume.
struct SelGasValues {
    double pressure = 0.0;
    double moles = 0.0;
    double volume = 0.0;
};

/// Hands `value` the column of `code` (m > 0 component m, -W additional
/// quantity W) from the last row of the next solution group; a code without
/// a column leaves `value` as it was. `expected` > 0: the group must carry that
/// solution number (else the counting message and c = 1); with `skip_lower`
/// groups of lower numbers are passed over first. Solution numbers run
/// 1..`nsolutions`. c: 0 read, -1 empty file or early end, 1 read error, a
/// wrong solution number or a header without the column of a component or
/// quantity (that result cannot be taken as a whole).
void Austauschsel(State& state, double& value, int code, SelReadState& rs, SelGasValues& gas,
                  int& c, int nsolutions, int expected = 0, bool skip_lower = false);

/// Parses a header line of temp.sel into SELNAME, SELNCOL, SELINDEX and the
/// pct_err and pressure columns (PHRQZAHL). Names are matched on their first
/// six characters without regard to case; each component or quantity without
/// a column is reported. Returns the number of names without a column.
int parse_selected_header(State& state, std::string_view header);

}  // namespace brisol
