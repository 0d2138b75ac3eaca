// Small services Brisol's subsystems share: the NaN test of solver values with
// its report, filling an integer array with ones, and opening a result file
// in the output directory for appending.
#pragma once

#include <span>
#include <string_view>

#include "common/units.h"

namespace common {

/// Where NANCHECK reports: the listing unit and the dry-cell suppression
/// value that the report names (fields of the simulator's control record).
struct NanReport {
    UnitTable& units;
    int LSTUNIT;
    int SUPPRESS;
};

/// Tests one value for NaN: type 1 the integer (never reports), 4 `avalue`,
/// 8 `dvalue`. On a NaN writes " ERROR: NAN in kc-array = ..." to the console
/// and the listing, sets `found` and returns without waiting.
void NANCHECK(const NanReport& report, int type, int count1, int count4, int count8, int ivalue,
              double avalue, double dvalue, std::string_view name, bool& found, int kcindex,
              int number);

/// Array form: tests the first count1 / count4 / count8 elements of the array
/// of the type; reports the first NaN, then pauses for one typed line.
void NANCHECKN(const NanReport& report, int type, int count1, int count4, int count8,
               std::span<const int> iarray, std::span<const double> aarray,
               std::span<const double> darray, std::string_view name, bool& found, int kcindex);

/// Sets the first n*m elements to 1 (nothing when n*m < 1).
void IFILL1(std::span<int> iarray, int n, int m);

/// Opens OUTPATH (up to position NOUTPATH) + name (up to three characters
/// after its first dot) on `unit` for appending, creating it when missing.
/// Returns -1, the status of a read that reached the end of the file.
int OPENAPPEND(UnitTable& units, int unit, std::string_view name, std::string_view OUTPATH,
               int NOUTPATH);

}  // namespace common
