// The layer array readers of the MT3D-style transport input and their printers.
//
// Each reader takes one array A(JJ, II) (column fastest) from a control record
// (I10 read code, constant in 10 columns, A20 format text, I10 print code) and
// the records it names: 0 constant, 101 blocks, 102 zones, 103 free format,
// negative unformatted on unit -code, any other positive code formatted on the
// input unit. It echoes the input to the listing and prints the array on request.
#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "brisol/model/records.h"
#include "brisol/model/value_check.h"
#include "common/edit_format.h"

namespace brisol {

/// Zone limits of the real and the integer readers.
inline constexpr int NZMAX_REAL = 200;
inline constexpr int NZMAX_INT = 20;

/// Reads a real array of II rows of JJ values; K > 0 names the layer in the
/// listing. Prints through PRTLAYT when the print code is 0 or more. Every
/// value, after the multiplier, must be finite and lie in `range`; else the
/// run stops with the message naming the file, the array, the cell and the value.
void RARRAY(State& state, std::span<double> A, std::string_view ANAME, int II, int JJ, int K,
            int IN, int IOUT, const ValueRange& range = ANY_FINITE);

/// RARRAY's twin for the initial concentrations (prints through PRTLAYT2).
void RARRAYINI(State& state, std::span<double> A, std::string_view ANAME, int II, int JJ, int K,
               int IN, int IOUT, const ValueRange& range = ANY_FINITE);

/// Reads a 32-bit integer array; prints in its own integer layouts.
void IARRAY(State& state, std::span<int> A, std::string_view ANAME, int II, int JJ, int K, int IN,
            int IOUT);

/// Prints one real array (NCOL x NROW) in print code IPRN (-12..12; 0 prints
/// as 12; negative prints in strips); a positive ILAY writes the layer heading
/// first, naming the first 16 characters of ANAME.
void PRTLAYT(State& state, std::span<const double> A, std::string_view ANAME, int NTRANS, int KSTP,
             int KPER, int NCOL, int NROW, int ILAY, int IPRN, int IOUT);

/// PRTLAYT's twin, the printer of the initial concentrations.
void PRTLAYT2(State& state, std::span<const double> A, std::string_view ANAME, int NTRANS, int KSTP,
              int KPER, int NCOL, int NROW, int ILAY, int IPRN, int IOUT);

/// The integer printer with the layer headings of PRTLAYT (no reader calls it):
/// codes 0..5 (above 5 as 0) select the layout, always in wrap form.
void print_integer_layer(State& state, std::span<const int> A, std::string_view ANAME, int NTRANS,
                         int KSTP, int KPER, int NCOL, int NROW, int ILAY, int IPRN, int IOUT);

/// True when every element of A(NCOL, NROW, NLAY) lies within the
/// single-precision 1e-5 of the first; an empty array is uniform.
bool ARRCONST(std::span<const double> A, int NCOL, int NROW, int NLAY);

/// Stops the run after a failed read of a transport file: the reader, the
/// array or record, the file and the line to the listing and the console.
[[noreturn]] void stop_on_transport_read(State& state, int IOUT, std::string_view routine,
                                         std::string_view what, int unit, int status);

/// The next record of a transport file; stops on end of file or error.
std::string read_transport_record(State& state, int IOUT, std::string_view routine,
                                  std::string_view what, int unit);

/// Reads the next record of a transport file with a fixed-field format;
/// stops with the reader's message when it cannot be read.
void read_transport_fields(State& state, int IOUT, std::string_view routine, int unit,
                           std::string_view what, std::string_view format,
                           std::initializer_list<common::ReadTarget> targets);

/// Reads logical fields of `width` columns from the next record (a blank
/// field is false); stops with the reader's message on a field that is no logical.
void read_transport_logicals(State& state, int IOUT, std::string_view routine, int unit,
                             std::string_view what, std::span<bool* const> targets,
                             std::size_t width);

/// Writes the message to the listing and stops the run with it (status 1).
[[noreturn]] void stop_transport_input(State& state, int IOUT, const std::string& message);

}  // namespace brisol
