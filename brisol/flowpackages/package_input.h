// Shared helpers of the flow package readers: linear cell numbers, reads that
// stop the run on a failure, the check of the data unit that an array control
// record names, and the record layout of unformatted array files.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "brisol/model/records.h"
#include "common/edit_format.h"
#include "common/units.h"

namespace brisol {

/// Single-precision constants of the flow packages, widened as the results need them.
inline constexpr double HNEW_ELIMINATED = double(888.88f);  ///< head of an eliminated cell

/// 0-based position of cell (layer k, row i, column j; all 1-based) in a cell
/// array: column fastest, then row, then layer.
inline std::size_t cell_index(int NCOL, int NROW, int k, int i, int j) {
    return (std::size_t(k - 1) * std::size_t(NROW) + std::size_t(i - 1)) * std::size_t(NCOL) +
           std::size_t(j - 1);
}

/// Stops the run after a failed read of a package file: writes " ERROR in
/// <routine>: end of file on unit  nn" (or "unreadable record") to the listing
/// and the console and stops with status 1.
[[noreturn]] void stop_on_read_error(State& state, int IOUT, std::string_view routine, int unit,
                                     int status);

/// Stops with "<routine>: no file is open on unit nn" when `unit` is not open.
void require_open_unit(State& state, int IOUT, std::string_view routine, int unit);

/// Reads the next record of a formatted package unit; stops on end of file or error.
std::string read_package_record(State& state, int IOUT, std::string_view routine, int unit);

/// Formatted read from a package unit; stops on end of file or error.
void read_package_values(State& state, int IOUT, std::string_view routine, int unit,
                         std::string_view format, std::span<const common::ReadTarget> targets);
void read_package_values(State& state, int IOUT, std::string_view routine, int unit,
                         std::string_view format,
                         std::initializer_list<common::ReadTarget> targets);

/// Writes one record of the format without values (texts, blanks, '/').
void write_text(State& state, int unit, std::string_view format);

/// An array control record may only name a unit on which the job file list
/// opened a file of the form the read needs (binary for an unformatted read).
/// Otherwise writes the reader's message with the record to the listing and
/// the console and stops with status 1.
void check_data_unit(State& state, int IOUT, std::string_view routine, std::string_view label,
                     int unit, std::string_view record,
                     common::Form form = common::Form::formatted);

/// The format text of an array control record, checked before any read to be
/// an input format for the array's values; a text that is not one stops the run
/// with the reader's message naming the array and the unit, the record echoed.
std::string check_data_format(State& state, int IOUT, std::string_view routine,
                              std::string_view label, int unit, std::string_view format,
                              common::InputKind kind, std::string_view record);

/// Reads one record of an unformatted (binary) unit. A record is a 4-byte
/// little-endian length n, n bytes of data and the length n again, as
/// sequential unformatted Fortran files store it. Returns IO_OK, IO_END when the
/// file ends before the record, IO_ERROR for a damaged record.
int read_unformatted_record(common::UnitTable& units, int unit, std::vector<unsigned char>& data);

}  // namespace brisol
