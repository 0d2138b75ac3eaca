// List-directed input, as Fortran's READ(u,*).
//
// Values are separated by blanks or commas; a slash ends the read and leaves
// the remaining targets unchanged; `r*value` repeats and `r*` skips r targets;
// a record with too few values continues on the next record; reals accept E,
// D and letterless exponents ("4.37906-100"); texts may be quoted; CR before
// the line end is ignored. Each read starts at a new record, as Fortran does.
#pragma once

#include <initializer_list>
#include <span>
#include <string_view>

#include "common/edit_format.h"

namespace common {

/// Reads the targets from records pulled from `source`. Returns IO_OK, IO_END
/// (records ran out before every target had a value) or IO_ERROR (a value
/// that does not fit its target, such as "abc" for an integer).
int read_list(const RecordSource& source, std::span<const ReadTarget> targets);

/// Reads the targets from one text (an internal file of one record).
int read_list(std::string_view record, std::span<const ReadTarget> targets);
int read_list(std::string_view record, std::initializer_list<ReadTarget> targets);

/// Reads a typed answer as read_list does, but a real that is NaN, infinite
/// or too large for a double ("nan", "inf", "1e999") is IO_ERROR like any
/// unreadable value, so that the question is asked again.
int read_answer_list(const RecordSource& source, std::span<const ReadTarget> targets);
int read_answer_list(std::string_view record, std::initializer_list<ReadTarget> targets);

/// Parses one numeric text as a Fortran real (with D and letterless exponents);
/// false when it is not a number.
bool parse_fortran_real(std::string_view text, double& value);

/// parse_fortran_real for a typed answer: false also for NaN, infinity and a
/// value that overflows a double.
bool parse_answer_real(std::string_view text, double& value);

/// Parses one numeric text as a Fortran integer; false when it is not one.
bool parse_fortran_int(std::string_view text, long long& value);

}  // namespace common
