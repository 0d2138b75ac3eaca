// Printers of one layer of a two-dimensional real array in the listing: twelve
// fixed print layouts, each under lines of column numbers and a line of dots.
#pragma once

#include <span>
#include <string_view>

#include "brisol/model/records.h"

namespace brisol {

/// The empty record, the column-number lines (N1 to N2, S leading blanks, P
/// numbers per line, D characters per number) and the line of dots that stand
/// above a printed layer.
void PRTCOLNUM(State& state, int N1, int N2, int S, int P, int D, int IOUT);

/// Wrap print of one layer (NCOL x NROW values, row after row) in print code
/// IPRN (1 to 12; any other value prints as 12). A layer number ILAY above 0
/// writes a page header naming TEXT (16 characters); 0 writes none.
void PRTWRAP2D(State& state, std::span<const double> BUF, std::string_view TEXT, int KSTP,
               int KPER, int NCOL, int NROW, int ILAY, int IPRN, int IOUT);

/// The same printer under the name the basic package read uses.
void PRTWRAP2DB(State& state, std::span<const double> BUF, std::string_view TEXT, int KSTP,
                int KPER, int NCOL, int NROW, int ILAY, int IPRN, int IOUT);

}  // namespace brisol
