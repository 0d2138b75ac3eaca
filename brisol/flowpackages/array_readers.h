// Readers of one layer of a two-dimensional array, or of one vector, from a
// package file in the MODFLOW-88 control-record layout: a constant, formatted
// records on a unit, or one unformatted record, with a multiplier and a print
// code. Each reader describes the input in the listing and, on request,
// prints the values.
//
// Control record: LOCAT (I10; > 0 formatted on unit LOCAT, 0 constant, < 0 one
// unformatted record on unit -LOCAT), CNSTNT (F10.0, integers I10), FMTIN (A20),
// IPRN (I10; negative = no print). LOCAT may only name a unit on which the job
// file list opened a file. Unformatted layers: one header record is skipped,
// the next record holds the layer (see read_unformatted_record). Every real
// value, after its multiplier, must be finite and lie in the reader's range
// and bound (check_input_value names the file, the record and the cell).
#pragma once

#include <span>
#include <string_view>

#include "brisol/model/records.h"
#include "brisol/model/value_check.h"

namespace brisol {

/// Real layer; listing with the layer number when K >= 1; prints with PRTWRAP2D.
/// A value in `range` must also lie within `bound` (a plausible size).
void LESREAL2D(State& state, std::span<double> A, std::string_view ANAME, int NROW, int NCOL, int K,
               int IN, int IOUT, const ValueRange& range = ANY_FINITE,
               const ValueRange& bound = ANY_FINITE);
/// LESREAL2D under the name the block-centred flow package uses.
void LESREAL2DC(State& state, std::span<double> A, std::string_view ANAME, int NROW, int NCOL,
                int K, int IN, int IOUT, const ValueRange& range = ANY_FINITE,
                const ValueRange& bound = ANY_FINITE);
/// Real layer, listing always without the layer number.
void LESREAL2DR(State& state, std::span<double> A, std::string_view ANAME, int NROW, int NCOL,
                int K, int IN, int IOUT, const ValueRange& range = ANY_FINITE,
                const ValueRange& bound = ANY_FINITE);
/// Integer layer; listing with the layer number when K >= 1; own print layouts.
void LESINT2D(State& state, std::span<int> IA, std::string_view ANAME, int NROW, int NCOL, int K,
              int IN, int IOUT);
/// LESINT2D under the name the basic package uses for the boundary codes.
void LESREAL2DB(State& state, std::span<int> IA, std::string_view ANAME, int NROW, int NCOL,
                int K, int IN, int IOUT);
/// Integer layer, listing always without the layer number.
void LESINT2DR(State& state, std::span<int> IA, std::string_view ANAME, int NROW, int NCOL, int K,
               int IN, int IOUT);
/// Vector of N reals (constant or formatted; a negative unit counts as constant).
/// A value in `range` must also lie within `bound`.
void LESREAL1D(State& state, std::span<double> A, std::string_view ANAME, int N, int IN, int IOUT,
               const ValueRange& range = ANY_FINITE, const ValueRange& bound = ANY_FINITE);

/// The printer a real layer reader hands its layer to (PRTWRAP2D or PRTWRAP2DB).
using RealLayerPrinter = void (*)(State&, std::span<const double>, std::string_view, int, int,
                                  int, int, int, int, int);

/// The real layer reader behind the LESREAL2D family, for readers of the same
/// layout that print with their own printer (the initial heads of BAS1READ).
/// `routine` names the reader in error messages. A value in `range` must
/// also lie within `bound`, except, with `codes` (one boundary code per
/// value), a value whose code is 0 (a cell outside the model).
void read_real_layer(State& state, std::span<double> A, std::string_view ANAME, int NROW, int NCOL,
                     int K, int IN, int IOUT, bool with_layer, std::string_view routine,
                     RealLayerPrinter print, const ValueRange& range = ANY_FINITE,
                     const ValueRange& bound = ANY_FINITE, std::span<const int> codes = {});

}  // namespace brisol
